/*
 * Snapshots an item's float parameters, paired with mKeys by index, for one later restore.
 */
#include "vxeffectspaneautomemory.h"

#include "vx/framework/VXCoreStackNode.h"

void VXEffectsPaneAutoMemory::remember(const VXCoreStackItem* item) {
    if (!item) return;
    mValues.clear();
    for (const QByteArray& key : mKeys)
        mValues.push_back(item->paramFloat(key.constData()));
    mHeld = true;
}

bool VXEffectsPaneAutoMemory::restore(VXCoreStackItem* item) {
    if (!mHeld || !item) return false;
    // The snapshot is spent: another restore writes nothing and returns false until remember runs
    // again.
    mHeld = false;
    for (int i = 0; i < mKeys.size() && size_t(i) < mValues.size(); ++i)
        item->setParamFloat(mKeys[i].constData(), mValues[size_t(i)]);
    return true;
}
