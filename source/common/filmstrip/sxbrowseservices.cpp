/*
 * Forwards other modules' requests to the browse plug-in or its controller, and keeps no state of
 * its own beyond two option flags. The plug-in and controller are looked up again on each call,
 * since either may not exist yet. Grid questions then answer false, while the preview calls tell a
 * missing plug-in from a missing controller. Failures from the browse module are logged here,
 * except a cancellation, which goes back to the caller unlogged.
 */
#include "sxbrowseservices.h"

#include <atomic>

#include "brcontroller.h"
#include "brplugin.h"
#include "brviewlocation.h"
#include "vx/core/VXLog.h"
#include "vx/imaging/VXImage.h"
#include "brgridcontroller.h"
#include "sxutils.h"

namespace {

BRController* browseController() {
    BRPlugin* plugin = BRPlugin::existingInstance();
    return plugin ? plugin->controller() : nullptr;
}

} // namespace

bool SXBrowseServices::gridContainsKey(const VXExploreKey& key) {
    BRController* controller = browseController();
    if (!controller || !key.isValid()) return false;
    TessolBrowserController* grid = controller->gridController();
    return grid && grid->gridKeysContains(key);
}

// The key may be the shown location itself, such as the open folder, or an item inside it. The
// location is compared first, and the grid is searched when it does not match or there is no
// location.
bool SXBrowseServices::isInCurrentView(const VXExploreKey& key) {
    BRController* controller = browseController();
    if (!controller || !key.isValid()) return false;
    if (BRViewLocation* location = controller->viewLocation())
        if (location->key() == key) return true;
    return gridContainsKey(key);
}

void SXBrowseServices::options(bool& a, bool& b) {
    a = mOptionA;
    b = mOptionB;
}

void SXBrowseServices::setOptions(bool a, bool b) {
    mOptionA = a;
    mOptionB = b;
}

void SXBrowseServices::magicAndFitSizes(QSize& magic, QSize& fit) {
    SXUtils::getMagicAndFitSizes(&magic, &fit);
}

VXResult SXBrowseServices::readCachedPreview(const VXExploreKey& key, int32_t previewType, int32_t level,
                                             const QString& variant, VXImage** image) {
    if (!image) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *image = nullptr;
    // The output is already null here, so a caller that ignores the result still finds no stale
    // image after this or a later early return.
    if (!key.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    BRPlugin* plugin = BRPlugin::existingInstance();
    if (!plugin) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    BRController* controller = plugin->controller();
    if (!controller) return kVXNoErr; // no browse module yet: no image
    VXResult err = controller->readCachedPreview(key, previewType, level, variant, image);
    if (err && err != kVXErrCancelled) return VXLogEvent(err, __FILE__, __LINE__);
    return err;
}

VXResult SXBrowseServices::renderPreviewForPath(const QString& path, VXImage** output, int32_t argument,
                                                const QString& text) {
    if (!output || path.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    *output = nullptr;
    BRPlugin* plugin = BRPlugin::existingInstance();
    if (!plugin) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const VXResult err = plugin->renderPreviewForPath(path, output, argument, text);
    if (err && err != kVXErrCancelled) return VXLogEvent(err, __FILE__, __LINE__);
    return err;
}

VXResult SXBrowseServices::updatePreviewsForEdit(const QString& photoId, VXImage* image,
                                                 VXColorProfile* profile, const QString& text) {
    if (photoId.isEmpty() || !image) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    BRPlugin* plugin = BRPlugin::existingInstance();
    if (!plugin) return kVXNoErr; // no browse module: it keeps no previews to refresh
    const VXResult err = plugin->updatePreviewsForEdit(photoId, image, profile, text);
    if (err && err != kVXErrCancelled) return VXLogEvent(err, __FILE__, __LINE__);
    return err;
}

// A new photo takes the same route as an edited one, with an empty text. Without a plug-in, valid
// arguments therefore give success and nothing is passed on.
VXResult SXBrowseServices::storePreview(const QString& guid, VXImage* image, VXColorProfile* profile,
                                        const VXRect& bounds) {
    if (guid.isEmpty() || !image || bounds.width <= 0 || bounds.height <= 0)
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    return updatePreviewsForEdit(guid, image, profile, QString());
}
