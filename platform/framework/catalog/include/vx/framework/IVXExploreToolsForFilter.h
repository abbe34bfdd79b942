#pragma once
// What the catalog asks the application while it evaluates search criteria
// and smart albums: the tools object answers questions only the application
// can (the kinds of edit settings a photo carries). The catalog makes tools
// through the factory it was given and releases them when done.

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class VXExploreBaseItem;
class VXExploreService;

class IVXExploreToolsForFilter : public CBaseCore {
public:
    virtual bool isVolumeOnline(const VXQtPath& path) = 0;
    virtual VXResult registerItem(VXExploreBaseItem* item) = 0;
    virtual VXResult makePath(VXExploreBaseItem* item, VXQtPath* path) = 0;
    virtual bool isLocal(VXExploreBaseItem* item) = 0;
    // The edit-settings mask of a photo (2 none, 8 develop, 16 effects, 32
    // portrait, 64 crop, 128 retouching, 256 local adjustments, 512 text).
    virtual VXResult editSettingsMask(VXExploreBaseItem* item, int32_t* mask) = 0;
};

// The catalog's own answers; an application's tools derive from it and
// supply editSettingsMask.
class VXExploreToolsForFilterImpl : public IVXExploreToolsForFilter {
public:
    VXExploreToolsForFilterImpl(VXExploreService* core, bool flag);
    bool isVolumeOnline(const VXQtPath& path) override;
    VXResult registerItem(VXExploreBaseItem* item) override;
    VXResult makePath(VXExploreBaseItem* item, VXQtPath* path) override;
    bool isLocal(VXExploreBaseItem* item) override;
    // Without the application's answer: 1025.
    VXResult editSettingsMask(VXExploreBaseItem* item, int32_t* mask) override;

protected:
    ~VXExploreToolsForFilterImpl() override;
    VXExploreService* mCore; // retained
    bool mFlag;
    bool mApplicationTools = false;
};

class IVXExploreToolsForFilterFactory : public CBaseCore {
public:
    // A new tools object with one reference for the caller; null only when
    // memory runs out.
    virtual IVXExploreToolsForFilter* create(VXExploreService* core, bool flag) = 0;
};
