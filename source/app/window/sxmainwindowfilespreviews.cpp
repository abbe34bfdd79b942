// After a save: when the written file is a photo of the catalog (a photo
// saved in place by the resize module, or written back for a host), the
// browse module shows the saved pixels at once in its grid and disk caches
// instead of waiting for the file watcher and a new render of the file.

#include "SXDoc.h"
#include "sxbrowseservices.h"
#include "sxmainwindowfiles.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreService.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFHost.h"

void SXMainWindowFiles::refreshBrowsePreviews(SXDoc* doc, const VXQtPath& path, const QString& displayName) {
    auto* host = dynamic_cast<KMFHost*>(mWindow.data());
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXDocRef handle = doc ? doc->document() : nullptr;
    if (!host || !catalog || !handle) return;
    // A new file is not catalogued yet: the catalog renders it when it
    // finds it.
    VXExploreKey key;
    QString guid;
    if (catalog->keyFromPath(path, &key) != kVXNoErr || !key.isValid()) return;
    if (!catalog->isPhotoAnalog(key) || catalog->guidForKey(key, &guid) != kVXNoErr || guid.isEmpty()) return;
    SXBrowseServices* services = host->browseServices();
    if (!services) return;
    // The composite the writer used when the document has one, else the
    // visible layers flattened.
    VXImageOwner image;
    if (VXImageRef composite = VXDocGetCompositeImage(handle))
        image.reset(VXImageRetain(composite));
    else if (VXResult err = doc->createCompositePixels(nullptr, image.out()); err != kVXNoErr) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return;
    }
    // The browse services log what fails; the save itself stands.
    services->updatePreviewsForEdit(guid, image, doc->colorProfile(), displayName);
}
