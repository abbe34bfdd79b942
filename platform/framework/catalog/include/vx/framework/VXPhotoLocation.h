#pragma once
// Where a photo is: its catalog key and its file path. Modules and the module
// switch pass photos around as locations; a location is reference counted
// (one reference for its creator) and never changes once made.

#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class VXPhotoLocation : public CBaseCore {
public:
    // A location for a file path; its key is the client-folder key of the
    // path (a photo, or a folder when the path names one).
    static VXPhotoLocation* createWithPath(const VXQtPath& path);
    static VXPhotoLocation* createWithKey(const VXExploreKey& key, const VXQtPath& path);

    VXExploreKey key() const { return mKey; }
    VXQtPath path() const { return mPath; }
    // A location that can be opened: it has a path.
    bool isValid() const { return !mPath.isEmpty(); }
    // A photo or a video, not a folder or an album.
    bool isFile() const;
    // A camera raw file (by its extension).
    bool isRaw() const;
    // The file name shown to the user.
    QString name() const { return mPath.filename(); }

private:
    VXPhotoLocation(const VXExploreKey& key, const VXQtPath& path) : mKey(key), mPath(path) {}
    VXExploreKey mKey;
    VXQtPath mPath;
};

namespace VXPhotoLocationFactory {
// A location for a catalog key: the catalog service resolves it; without a
// service, a client-folder key (whose text is the path) still gives its
// location. 0 and a location with one reference, 1016 for an empty key or
// one the service does not know, 1063 for a catalog key without a service.
VXResult initialize(const VXExploreKey& key, VXPhotoLocation** outLocation);
} // namespace VXPhotoLocationFactory
