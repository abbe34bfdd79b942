/*
 * Builds locations that pair a catalog key with a path, from a path, from both, or from a key
 * alone. A key made from a path carries the path's text as its value, which lets the factory turn
 * it back without a running service.
 */
#include "vx/framework/VXPhotoLocation.h"

#include <QFileInfo>

#include <string>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

// Item types of catalog keys.
constexpr int kItemFolder = 1;
constexpr int kItemPhoto = 2;

} // namespace

VXPhotoLocation* VXPhotoLocation::createWithPath(const VXQtPath& path) {
    const bool folder = path.isFolder();
    return new VXPhotoLocation(
        VXExploreKey(path.toString(), VXExploreKey::kOriginClient, folder ? kItemFolder : kItemPhoto), path);
}

VXPhotoLocation* VXPhotoLocation::createWithKey(const VXExploreKey& key, const VXQtPath& path) {
    return new VXPhotoLocation(key, path);
}

// Key and path must agree: a key of type 2 with a folder path is not a file.
bool VXPhotoLocation::isFile() const {
    if (mKey.itemType() != 0 && mKey.itemType() != kItemPhoto && mKey.itemType() != 7 && mKey.itemType() != 6)
        return false;
    return !mPath.isFolder();
}

bool VXPhotoLocation::isRaw() const {
    // DNG counts: it pairs with a JPEG and keeps a sidecar as any raw does.
    return mPath.isRawPhoto();
}

VXResult VXPhotoLocationFactory::initialize(const VXExploreKey& key, VXPhotoLocation** outLocation) {
    if (!outLocation) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *outLocation = nullptr;
    if (!key.isValid()) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    VXQtPath path;
    // A running service resolves keys of every origin, and its error is final: the branch below is
    // not tried after it.
    if (VXExploreService* service = VXExploreService::sharedInstance(); service && !service->isShutDown()) {
        if (VXResult err = service->pathForKey(key, &path)) return VXLogEvent(err, __FILE__, __LINE__);
    } else if (key.origin() == VXExploreKey::kOriginClient) {
        // A client key with value "/a/b" and type 1 becomes the folder path "/a/b"; any other type
        // gives a non-folder path.
        path = VXQtPath(key.value(), key.itemType() == kItemFolder);
    } else {
        return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    }
    *outLocation = VXPhotoLocation::createWithKey(key, path);
    return kVXNoErr;
}
