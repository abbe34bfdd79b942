/*
 * Records the state of edit stacks at one moment: an item holds one bundle's settings, a group
 * holds the items of one stack group or marks it as absent, and a document snapshot pairs a
 * document stack with an image stack. The objects are reference counted, and whatever keeps a list
 * of them releases its entries on destruction. Loading runs downwards, from a group through one
 * new item per bundle.
 */
#include "vx/framework/PCStackSnapShot.h"

#include "VXCoreStackCF.h"
#include "vx/framework/PCStackDocSnapShot.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackCtrlr.h"

PCStackSnapShotItem::~PCStackSnapShotItem() {
    VXCoreRelease(mBundle);
    VXCoreRelease(mOriginal);
}

VXResult PCStackSnapShotItem::load(VXCoreStackBundle* bundle, int32_t index) {
    if (!bundle) return VX_LOG_EVENT(kVXErrInternal);
    CFMutableDictionaryRef info = nullptr;
    VXResult err = bundle->createInfoUndo(&info);
    if (err) return err;
    mInfo.reset(info);
    mClassID = bundle->classID();
    mUniqueID = bundle->uniqueID();
    mIndex = index;
    mPermanent = bundle->isFixed();
    // Retained before the old original is released, so loading the same bundle a second time
    // cannot drop its last reference in between.
    VXCoreRetain(bundle);
    VXCoreRelease(mOriginal);
    mOriginal = bundle;
    VXCoreRelease(mBundle);
    mBundle = nullptr;
    if (!mPermanent) {
        // A bundle that may be removed is kept as a copy made from its
        // settings, so later edits of the live bundle do not reach it.
        VXCoreStackNode* node = nullptr;
        err = VXCoreStackNode::createNodeOfType(kVXCoreStackNodeBundle, mClassID, &node);
        if (err) return err;
        mBundle = static_cast<VXCoreStackBundle*>(node);
        mBundle->setDisplayName(bundle->displayName());
        mBundle->setDefaultEnabled(bundle->defaultEnabled());
        err = mBundle->loadInfo(nullptr, mInfo.get());
        if (err) return err;
    }
    return kVXNoErr;
}

PCStackSnapShotGroup::~PCStackSnapShotGroup() {
    clear();
}

void PCStackSnapShotGroup::clear() {
    for (PCStackSnapShotItem* item : mItems)
        item->Release();
    mItems.clear();
    VXCoreRelease(mGroup);
    mGroup = nullptr;
    mPresent = false;
}

void PCStackSnapShotGroup::loadAbsent(const QString& classID) {
    clear();
    mClassID = classID;
}

VXResult PCStackSnapShotGroup::load(VXCoreStackGroup* group) {
    if (!group) return VX_LOG_EVENT(kVXErrInternal);
    clear();
    mClassID = group->classID();
    mPresent = true;
    mEnabled = group->enabled();
    mGroup = VXCoreRetain(group);
    for (int32_t i = 0; i < group->bundleCount(); ++i) {
        auto* item = new PCStackSnapShotItem();
        // Stored before it is loaded, so that after a failed load the group already owns the item
        // and clear() releases it. The group then holds the items up to and including the one that
        // failed.
        mItems.push_back(item);
        const VXResult err = item->load(group->bundleAtIndex(i), i);
        if (err) return err;
    }
    return kVXNoErr;
}

PCStackSnapShot::~PCStackSnapShot() {
    for (PCStackSnapShotGroup* group : mGroups)
        group->Release();
}

void PCStackSnapShot::addGroup(PCStackSnapShotGroup* group) {
    // The list takes a reference of its own; the caller still releases the one it holds, as
    // addAbsentGroups() does.
    if (group) mGroups.push_back(VXCoreRetain(group));
}

PCStackDocSnapShot::PCStackDocSnapShot()
    : mDocStack(new PCStackSnapShot()), mImageStack(new PCStackSnapShot()) {}

PCStackDocSnapShot::~PCStackDocSnapShot() {
    mDocStack->Release();
    mImageStack->Release();
}

QStringList PCStackDocSnapShot::groupIDs() const {
    QStringList ids;
    for (PCStackSnapShotGroup* group : mImageStack->groups())
        ids << group->classID();
    return ids;
}

void PCStackDocSnapShot::addAbsentGroups(const QStringList& groupIDs) {
    QStringList recorded = this->groupIDs();
    for (const QString& id : groupIDs) {
        if (id.isEmpty() || recorded.contains(id)) continue;
        // Noted at once so that a repeated ID adds one group only: with A recorded, the list A, B,
        // B adds just B.
        recorded << id;
        auto* absent = new PCStackSnapShotGroup();
        absent->loadAbsent(id);
        mImageStack->addGroup(absent);
        absent->Release();
    }
}
