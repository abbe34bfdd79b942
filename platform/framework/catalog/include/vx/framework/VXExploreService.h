#pragma once
// The catalog service as the rest of the application reaches it: one shared
// object per process, installed by whoever starts the catalog (none is
// installed until then, and callers treat that as "no catalog service").
// The operations are the ones callers use so far; the catalog over SQLite
// implements them.

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class VXExploreService : public CBaseCore {
public:
    // The shared service, not retained; null when none is installed.
    static VXExploreService* sharedInstance();
    // Installs a service (retained) in place of the previous one (released);
    // null removes it.
    static void setSharedInstance(VXExploreService* service);

    // True once the service has been shut down; it answers nothing then.
    virtual bool isShutDown() const { return false; }
    // Makes sure the catalog knows the photo at a path; found tells whether
    // it gave an item.
    virtual VXResult discoverPhoto(const VXQtPath& path, bool* found) = 0;
    // The key of the item at a path.
    virtual VXResult keyFromPath(const VXQtPath& path, VXExploreKey* key) = 0;
    // The path of the item of a key; 1016 when it has none.
    virtual VXResult pathForKey(const VXExploreKey& key, VXQtPath* path) = 0;
    // A photo or a video (as opposed to a folder or an album).
    virtual bool isPhotoAnalog(const VXExploreKey& key) const = 0;

protected:
    ~VXExploreService() override = default;
};
