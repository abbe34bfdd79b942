/*
 * Answers questions about catalog items and paths straight from the item or Qt, and turns to the
 * catalog service just for a version that has no path of its own. One reference on that service is
 * held from construction to destruction; a null service is accepted and that lookup is then
 * skipped.
 */
#include "vx/framework/IVXExploreToolsForFilter.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <atomic>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

VXExploreToolsForFilterImpl::VXExploreToolsForFilterImpl(VXExploreService* core, bool flag)
    : mCore(core), mFlag(flag) {
    if (mCore) mCore->AddRef();
}

VXExploreToolsForFilterImpl::~VXExploreToolsForFilterImpl() {
    if (mCore) mCore->Release();
}

bool VXExploreToolsForFilterImpl::isVolumeOnline(const VXQtPath& path) {
    if (path.isEmpty()) return false;
    QStorageInfo volume(path.toString());
    return volume.isValid() && volume.isReady();
}

VXResult VXExploreToolsForFilterImpl::registerItem(VXExploreBaseItem* item) {
    return item ? kVXNoErr : VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
}

VXResult VXExploreToolsForFilterImpl::makePath(VXExploreBaseItem* item, VXQtPath* path) {
    if (!item || !path) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *path = item->path();
    // Without a service, or when no photo comes back, the path stays empty and the result is still
    // kVXNoErr, so callers must test the path too.
    if (path->isEmpty() && item->type() == kVXExploreItemVersion && mCore) {
        VXExplorePhoto* source = nullptr;
        const QString original = static_cast<VXExploreVersion*>(item)->original();
        if (VXResult err = mCore->readPhotoCopy(original, &source, false)) return err;
        if (source) {
            *path = source->path();
            source->Release();
        }
    }
    return kVXNoErr;
}

bool VXExploreToolsForFilterImpl::isLocal(VXExploreBaseItem* item) {
    return item && !item->isNimbrelObject();
}

VXResult VXExploreToolsForFilterImpl::editSettingsMask(VXExploreBaseItem* item, int32_t* mask) {
    if (mask) *mask = 0;
    static std::atomic<bool> logged{false};
    // exchange returns the previous value, so one call per process logs, even when several threads
    // arrive together.
    if (!logged.exchange(true))
        VXLogWithParams(kVXLogInfo, "VXExploreService", kVXErrNotSupported,
                        "Edit-settings masks need the application's tools for filter; none were given.");
    (void)item;
    return kVXErrNotSupported;
}
