#pragma once
// Snapshots of stack groups for undo: for each group, its bundles in order.
// A bundle the group cannot lose (fixed) is kept as its class identifier and
// settings ("permanent": restoring reloads the settings into the bundle of
// that class); any other bundle is kept as a copy of itself, inserted again
// at its index on restore.
//
// Each item also holds the live bundle it was taken from (`original`), and
// each group the live group, so a restore can put those very objects back
// (PCStackDocCtrlr::applySnapShot): undo steps recorded before on those
// bundles go on acting on the bundles the panes show. A group that was not
// in the stack when the snapshot was taken is recorded as absent.

#include <QString>
#include <vector>

#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXCoreStackNode.h"

class PCStackSnapShotItem : public CBaseCore {
public:
    PCStackSnapShotItem() = default;
    bool permanent() const { return mPermanent; }
    const QString& classID() const { return mClassID; }
    // The bundle's unique identifier when taken: a permanent item is put
    // back into that bundle.
    const QString& uniqueID() const { return mUniqueID; }
    int32_t index() const { return mIndex; }
    // The bundle's settings when taken.
    CFDictionaryRef info() const { return mInfo.get(); }
    // The copy of a bundle that is not permanent (borrowed), else null.
    VXCoreStackBundle* bundle() const { return mBundle; }
    // The live bundle the item was taken from (borrowed; the item holds a
    // reference).
    VXCoreStackBundle* original() const { return mOriginal; }

    // Records `bundle` at `index`; 1005 for null; settings and copy failures
    // pass up.
    VXResult load(VXCoreStackBundle* bundle, int32_t index);

protected:
    ~PCStackSnapShotItem() override;

    bool mPermanent = false;
    QString mClassID;
    QString mUniqueID;
    int32_t mIndex = -1;
    CFRef<CFDictionaryRef> mInfo;
    VXCoreStackBundle* mBundle = nullptr;
    VXCoreStackBundle* mOriginal = nullptr;
};

class PCStackSnapShotGroup : public CBaseCore {
public:
    PCStackSnapShotGroup() = default;
    // Records the group's bundles (replacing what was recorded). 1005 for a
    // null group.
    VXResult load(VXCoreStackGroup* group);
    // Records that the stack had no group of the class.
    void loadAbsent(const QString& classID);
    const QString& classID() const { return mClassID; }
    const std::vector<PCStackSnapShotItem*>& items() const { return mItems; }
    // False for a group recorded as absent.
    bool present() const { return mPresent; }
    bool enabled() const { return mEnabled; }
    // The live group recorded (borrowed; held), null when absent.
    VXCoreStackGroup* group() const { return mGroup; }

protected:
    ~PCStackSnapShotGroup() override;
    void clear();

    QString mClassID;
    std::vector<PCStackSnapShotItem*> mItems;
    bool mPresent = false;
    bool mEnabled = true;
    VXCoreStackGroup* mGroup = nullptr;
};

class PCStackSnapShot : public CBaseCore {
public:
    PCStackSnapShot() = default;
    // Retained.
    void addGroup(PCStackSnapShotGroup* group);
    const std::vector<PCStackSnapShotGroup*>& groups() const { return mGroups; }
    // The target bundle when taken (its unique identifier; empty for none).
    const QString& targetBundleID() const { return mTargetBundleID; }
    void setTargetBundleID(const QString& id) { mTargetBundleID = id; }
    // Set on the snapshot a reset takes of the part it resets (whoever
    // restores can tell it from one taken before a merge); restoring does
    // the same either way.
    bool resetPart() const { return mResetPart; }
    void setResetPart(bool on) { mResetPart = on; }

protected:
    ~PCStackSnapShot() override;

    std::vector<PCStackSnapShotGroup*> mGroups;
    QString mTargetBundleID;
    bool mResetPart = false;
};
using PCStackSnapShotOwner = VXHandle<PCStackSnapShot*, VXCoreRelease<PCStackSnapShot>>;
