#pragma once
// Moves albums under another album or to the top level, undoably. The
// parents the albums had before the command's first redo are remembered,
// so any number of undo and redo cycles put them back there. Moving an
// album into itself or into one of its own sub-albums does nothing for it.

#include <QList>
#include <QMap>
#include <QUndoCommand>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class IBRController;
class VXExploreAlbum;
class VXExploreBaseItem;
class VXExploreService;

class BRUndoCmdMoveAlbum : public QUndoCommand {
public:
    // An empty target key moves to the top level.
    BRUndoCmdMoveAlbum(IBRController* controller, const VXExploreKey& targetKey,
                       const QList<VXExploreKey>& keys);
    ~BRUndoCmdMoveAlbum() override;

    // False without a catalog, a target album or keys.
    bool prepare();
    void redo() override;
    void undo() override;
    VXResult result() const { return mResult; }

private:
    VXResult moveItem(VXExploreAlbum* destination, VXExploreBaseItem* item);
    bool wouldNestInItself(const VXExploreBaseItem* item) const;

    IBRController* mController = nullptr;
    VXExploreService* mService = nullptr;
    VXExploreKey mTargetKey;
    VXExploreAlbum* mTarget = nullptr;
    QList<VXExploreKey> mKeys;
    QMap<VXExploreKey, VXExploreKey> mOldParents;
    VXResult mResult = kVXNoErr;
};
