#pragma once
// The undoable change of a container's user order after photos were dragged
// to a new place in a grid or the filmstrip. The order lives in the
// container's catalog item (folder or album) as a position per child; the
// command reads the item when it is prepared, moves the dragged photos
// before or after the drop target (as the grid shows them, so a descending
// sort is honoured), writes the item back and has the grid re-sorted. Undo
// puts back the order as it was before the drag. When the grid was sorted
// by something else, or the container had no order yet, the first apply
// first stores the order the user saw, so undo returns to that.
//
// The thread base is never started: undo and redo call run directly on the
// thread that drives the undo stack (the GUI thread). The browse plug-in's
// undo stack owns the command once it is pushed.

#include <QList>
#include <QMap>
#include <QThread>
#include <QUndoCommand>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class BRGridControllerBase;
class IBRController;
class VXExploreBaseItem;
class VXExploreResultView;
class VXExploreService;

class BRSetItemGridOrderUndoCmd : public QThread, public QUndoCommand {
    Q_OBJECT
public:
    BRSetItemGridOrderUndoCmd(IBRController* browseController, BRGridControllerBase* gridController,
                              const VXExploreKey& containerKey, const VXExploreKey& targetKey,
                              bool insertAfter, const QList<VXExploreKey>& movedKeys, bool switchToUserOrder,
                              bool descending);
    // Releases the container item and the catalog service.
    ~BRSetItemGridOrderUndoCmd() override;

    // Reads the container and its stored order; must answer 0 before the
    // command is pushed. 1005 for an empty container key, 1016 when the
    // catalog has no such item, 1063 without a catalog.
    VXResult prepare();

    void undo() override;
    void redo() override;

    VXResult result() const { return mResult; }
    // The order undo puts back (child key -> position).
    QMap<VXExploreKey, int32_t> savedOrder() const { return mSavedOrder; }

    // The new order of a container's children: the stored order listed by
    // position (ties between keys that share a position broken by key, so
    // no child is lost), reversed for a descending grid, the moved keys
    // taken out and put back before or after the target (at the front for
    // an empty target). Empty with *targetMissing set when the target is
    // not in the list (a drop onto one of the moved photos).
    static QList<VXExploreKey> reorderedKeys(const QMap<VXExploreKey, int32_t>& order,
                                             const QList<VXExploreKey>& movedKeys, const VXExploreKey& target,
                                             bool insertAfter, bool descending, bool* targetMissing);

protected:
    // The work of both directions (mUndoing tells which).
    void run() override;

private:
    VXResult apply();
    VXResult restore();
    // A full order from the keys the grid shows (each grouped JPEG right
    // after its raw photo), read back into mSavedOrder. Under the item lock.
    VXResult seedOrder(VXExploreResultView* view);
    void afterRun();

    VXExploreKey mTargetKey;
    bool mInsertAfter = false;
    QList<VXExploreKey> mMovedKeys;
    VXExploreKey mContainerKey;
    bool mSwitchToUserOrder = false;
    bool mDescending = false;
    IBRController* mBrowseController = nullptr;
    BRGridControllerBase* mGridController = nullptr;
    bool mUndoing = false;
    int32_t mResult = 0;
    VXExploreService* mService = nullptr;
    VXExploreBaseItem* mContainer = nullptr;
    QMap<VXExploreKey, int32_t> mSavedOrder;
};
