/*
 * Moves albums by changing three records: the new parent's list, the old parent's list and the
 * moved album's own membership. prepare() has to succeed first, since it takes the service and
 * reads the target that redo() uses. redo() and undo() both go through moveItem(), which notes
 * each album's first parent in mOldParents; undo() then passes that parent as the destination. A
 * null destination stands for the top level.
 */
#include "brundocmdmovealbum.h"

#include <QCoreApplication>

#include "bralbumcmdsupport.h"
#include "ibrcontroller.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"

namespace {

constexpr const char* kMoveAlbumSource = "source/common/plugin/brundocmdmovealbum";

#define FAIL(code) BRAlbumCmd::logFailure((code), kMoveAlbumSource, __LINE__)

} // namespace

BRUndoCmdMoveAlbum::BRUndoCmdMoveAlbum(IBRController* controller, const VXExploreKey& targetKey,
                                       const QList<VXExploreKey>& keys)
    : mController(controller), mTargetKey(targetKey), mKeys(keys) {
    setText(QCoreApplication::translate("BRUndoCmdMoveAlbum", "Move Album"));
}

BRUndoCmdMoveAlbum::~BRUndoCmdMoveAlbum() {
    if (mTarget) mTarget->Release();
    if (mService) mService->Release();
}

bool BRUndoCmdMoveAlbum::prepare() {
    if (!mService) mService = VXExploreService::sharedInstanceAddRef();
    if (!mService) return false;
    if (mTargetKey.isValid()) {
        if (mTarget) mTarget->Release();
        mTarget = nullptr;
        if (VXResult err = mService->readAlbumCopy(mTargetKey, &mTarget)) FAIL(err);
        // A failed read was only logged and leaves mTarget null, so it ends here too, as does a
        // smart album, which cannot be a target. An empty target key skips this block.
        if (!mTarget || mTarget->type() != kVXExploreItemStaticAlbum) return false;
    }
    return !mKeys.isEmpty();
}

bool BRUndoCmdMoveAlbum::wouldNestInItself(const VXExploreBaseItem* item) const {
    // The target, or an album above it, is the item: the move would make a
    // cycle.
    if (!mTarget || !BRAlbumCmd::isAlbum(item)) return false;
    QString walk = mTarget->guid();
    // Climbs from the target by parent guid. Moving A under C, where C is in B and B is in A,
    // visits C, B, then A and answers true. The guard ends the climb if the stored parents already
    // form a loop.
    for (int guard = 0; !walk.isEmpty() && guard < 10000; ++guard) {
        if (walk == item->guid()) return true;
        VXExploreBaseItem* up = nullptr;
        if (mService->readCopy(walk, kVXExploreReadWithoutChildren, &up) != kVXNoErr || !up) return false;
        walk = up->parentGuid();
        up->Release();
    }
    return false;
}

VXResult BRUndoCmdMoveAlbum::moveItem(VXExploreAlbum* destination, VXExploreBaseItem* item) {
    // Changes only the copy in memory: the caller holds the destination's lock and writes it
    // afterwards. The old parent and the item are written here.
    if (destination) destination->addItem(item->key());
    VXExploreKey current;
    if (BRAlbumCmd::isAlbum(item)) {
        VXExploreItemLocker lock(item);
        const QList<VXExploreKey> membership = item->albumMembership();
        if (!membership.isEmpty()) current = membership.first();
        item->clearAlbumMembership();
        if (destination) item->addAlbumMembership(destination->key(), destination->guid());
    }
    // Skipped when the album already sits in the destination, where removal would take it out of
    // the list it belongs in. No old parent is noted then, so undo leaves it alone.
    if (current.isValid() && (!destination || current.value() != destination->guid())) {
        // Only the first parent is kept. A moved from P to T notes P; undo calls this with P as
        // destination while A's current parent is T. Overwriting would note T, and the next undo
        // would put A back into T.
        if (!mOldParents.contains(item->key())) mOldParents.insert(item->key(), current);
        BRAlbumCmd::ItemRef parent;
        if (VXResult err = mService->readCopy(current, 0, &parent.item)) return FAIL(err);
        if (BRAlbumCmd::isAlbum(parent.item)) {
            {
                VXExploreItemLocker lock(parent.item);
                static_cast<VXExploreAlbum*>(parent.item)->removeItem(item->key(), item->guid());
            }
            if (VXResult err = BRAlbumCmd::writeItem(mService, parent.item, QString())) return FAIL(err);
        }
    } else if (!current.isValid() && !mOldParents.contains(item->key())) {
        // At the top level before its first move: undo brings it back there.
        mOldParents.insert(item->key(), VXExploreKey());
    }
    if (VXResult err = BRAlbumCmd::writeItem(mService, item, QString())) return FAIL(err);
    return kVXNoErr;
}

void BRUndoCmdMoveAlbum::redo() {
    if (!mService) {
        mResult = FAIL(kVXErrCatalogUnavailable);
        return;
    }
    // A target deleted since prepare: nothing moves (its albums would hang
    // from an album that is gone).
    if (mTarget && (mResult = mService->exists(mTarget->key()))) {
        FAIL(mResult);
        return;
    }
    mResult = kVXNoErr;
    {
        VXExploreItemLocker lock(mTarget);
        for (const VXExploreKey& key : mKeys) {
            BRAlbumCmd::ItemRef ref;
            if ((mResult = mService->readCopy(key, kVXExploreReadWithoutChildren, &ref.item))) {
                FAIL(mResult);
                break;
            }
            if (!ref.item) continue;
            if (mTarget && ref.item->guid() == mTarget->guid()) continue;
            if (wouldNestInItself(ref.item)) continue;
            if ((mResult = moveItem(mTarget, ref.item))) break;
        }
    }
    if (mResult) return;
    if (mTarget) {
        // Written once, after the loop and outside its lock, however many albums were added.
        mResult = FAIL(mService->update(mTarget, kVXExploreWriteAlbum, QString()));
        if (!mResult && mController) mController->locationChanged();
    } else if (mController) {
        mController->locationChanged();
    }
}

void BRUndoCmdMoveAlbum::undo() {
    if (!mService) {
        mResult = FAIL(kVXErrCatalogUnavailable);
        return;
    }
    mResult = kVXNoErr;
    for (const VXExploreKey& key : mKeys) {
        BRAlbumCmd::ItemRef ref;
        if ((mResult = mService->readCopy(key, kVXExploreReadWithoutChildren, &ref.item))) {
            FAIL(mResult);
            return;
        }
        // Albums that redo passed over have no entry. An entry with an empty key is different: it
        // means the top level.
        if (!ref.item || !mOldParents.contains(ref.item->key())) continue;
        const VXExploreKey oldParent = mOldParents.value(ref.item->key());
        if (oldParent.isValid()) {
            VXExploreAlbum* parent = nullptr;
            if ((mResult = mService->readAlbumCopy(oldParent, &parent))) {
                FAIL(mResult);
                return;
            }
            if (!parent) {
                mResult = FAIL(kVXErrNotFound);
                return;
            }
            {
                VXExploreItemLocker lock(parent);
                mResult = moveItem(parent, ref.item);
            }
            if (!mResult) mResult = FAIL(mService->update(parent, kVXExploreWriteAlbum, QString()));
            // Comes before mResult is tested, so the parent is released on failure as well.
            parent->Release();
        } else {
            mResult = moveItem(nullptr, ref.item);
        }
        if (mResult) return;
    }
    if (mController) mController->locationChanged();
}

// FAIL is this file's own: a unity build compiles the next file in the same unit.
#undef FAIL
