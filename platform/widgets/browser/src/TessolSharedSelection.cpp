#include "vx/widgets/browser/TessolSharedSelection.h"

#include "vx/widgets/browser/TessolBrowserController.h"

VXSharedSelection::~VXSharedSelection() {
    // A grid that outlives the model's selection must not reach it again.
    const QList<TessolBrowserController*> attached = std::exchange(mControllers, {});
    for (TessolBrowserController* c : attached)
        c->forgetSharedSelection(this);
    mBus.clear();
}

void VXSharedSelection::attach(TessolBrowserController* controller) {
    if (!controller || mControllers.contains(controller)) return;
    mControllers.append(controller);
}

void VXSharedSelection::detach(TessolBrowserController* controller) {
    mControllers.removeAll(controller);
}

void VXSharedSelection::publish(TessolBrowserController* origin, const QList<VXExploreKey>& keys,
                                const VXExploreKey& current) {
    if (mPublishing) return;
    if (keys == mKeys && current == mCurrent) return;
    mPublishing = true;
    mKeys = keys;
    mKeySet = std::set<VXExploreKey>(keys.begin(), keys.end());
    mCurrent = current;
    // A grid that goes away while the others follow leaves the list; the
    // copy keeps the walk safe and the check skips it.
    const QList<TessolBrowserController*> targets = mControllers;
    for (TessolBrowserController* c : targets) {
        if (c == origin || !mControllers.contains(c)) continue;
        c->applySharedSelection(mKeys, mCurrent);
    }
    mPublishing = false;
    VXSelectionChangeMsg message;
    message.origin = origin;
    message.selectedCount = int32_t(mKeys.size());
    message.currentKey = mCurrent;
    mBus.post(message);
}
