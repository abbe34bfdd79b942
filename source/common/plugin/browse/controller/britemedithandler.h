#pragma once
// The browse module's handler of in-place edits of grid cells: the rating
// stars, colour label, like/dislike and rotate controls a cell draws. The
// engine hands it the keys an edit acts on (the grid's selection when the
// clicked cell is selected, else the cell's photo); the metadata edit goes
// whole to the grid's onItemsEdited (the owner's editMetadataAndRefresh,
// one undoable edit), rotation to the grid's rotateKeys. The start and end
// of an in-place edit and check marks are accepted and need nothing; every
// other request is not supported (1025).
//
// Reference counted (the grid holds it); GUI thread only.

#include <QList>
#include <QString>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/browser/TessolBrowserItemEditHandler.h"

class BRGridControllerBase;

class BRItemEditHandler : public TessolBrowserItemEditHandler {
public:
    // Rotation directions (as the owner's rotate takes them).
    static constexpr int32_t kRotateClockwise = 2;
    static constexpr int32_t kRotateCounterClockwise = 3;

    explicit BRItemEditHandler(BRGridControllerBase* grid);

    BRGridControllerBase* grid() const { return mGrid; }
    // The grid goes away first: later edits are refused.
    void detach() { mGrid = nullptr; }
    // The keys an edit on the cell of `key` acts on.
    QList<VXExploreKey> targetKeys(const VXExploreKey& key) const;

    // The engine's edit: the record (rating 0..5, like state 0..2, a colour
    // label name of the grid's menu, "None" or empty to clear) goes to the
    // grid's onItemsEdited with the option, and its result comes back; 0
    // and nothing for no keys, 1005 for a field out of range (nothing is
    // changed), 1025 without grid or owner.
    VXResult applyMetadata(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit,
                           bool option) override;
    // The grid's rotateKeys with direction 2 (clockwise) or 3.
    VXResult rotateItems(const QList<VXExploreKey>& keys, bool clockwise) override;
    // Accepted; nothing to do.
    VXResult beginItemEdit() override { return kVXNoErr; }
    VXResult setItemsChecked(const QList<VXExploreKey>&, bool) override { return kVXNoErr; }
    VXResult endItemEdit() override { return kVXNoErr; }

    // The same for the cell of one key. Each answers whether the owner
    // applied the edit.
    bool setRating(const VXExploreKey& key, int32_t rating);
    bool setColorLabel(const VXExploreKey& key, const QString& label);
    // The owner gets the like state as the catalog's user flag (0, 2, 4).
    bool setLikeState(const VXExploreKey& key, int32_t likeState);
    // The grid's rotateKeys result; 1005 for an invalid key or direction.
    VXResult rotate(const VXExploreKey& key, int32_t direction);

protected:
    ~BRItemEditHandler() override;

private:
    BRGridControllerBase* mGrid;
};
