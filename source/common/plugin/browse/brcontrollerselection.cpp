// The browse controller's selection queries: which keys a command acts on.
// The grid controller owns the selection; every query reads it afresh.

#include "brcontroller.h"
#include "brgridcontroller.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"

QList<VXExploreKey> BRController::selectedKeys(bool all) {
    if (!mGridController) return {};
    return all ? mGridController->selectionKeys() : mGridController->supportedSelectionKeys(true);
}

QList<VXExploreKey> BRController::supportedSelectionKeys() {
    if (!mGridController) return {};
    return mGridController->supportedSelectionKeys(false);
}

VXExploreKey BRController::mostSelectedKey() {
    return mGridController ? mGridController->mostSelectedKey() : VXExploreKey();
}

VXExploreKey BRController::detailCurrentKey() {
    // The detail view's iterator is the one that knows its photo; without
    // one the grid selection answers.
    return VXExploreKey();
}

QList<VXExploreKey> BRController::targetKeys(bool all, bool withGroups) {
    QList<VXExploreKey> keys;
    // The detail view acts on the photo it shows (see detailCurrentKey);
    // compare on the grid's most selected photo.
    const VXExploreKey detailKey = mDetailViewShown ? detailCurrentKey() : VXExploreKey();
    if (detailKey.isValid()) {
        keys.append(detailKey);
    } else if (mCompareViewShown) {
        const VXExploreKey key = mostSelectedKey();
        if (key.isValid()) keys.append(key);
    } else {
        keys = selectedKeys(all);
    }
    if (withGroups && isGroupingEnabled() && mGridController && !keys.isEmpty()) {
        for (const VXExploreKey& partner : mGridController->groupedJpgKeysForRawKeys(keys))
            if (partner.isValid() && !keys.contains(partner)) keys.append(partner);
    }
    return keys;
}

QStringList BRController::targetGuids(bool all, bool withGroups) {
    QStringList guids;
    const QList<VXExploreKey> keys = targetKeys(all, withGroups);
    if (keys.isEmpty() || !mCatalog) return guids;
    const VXResult err = mCatalog->guidsForKeys(keys, &guids);
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return guids;
}
