#pragma once
// The browse module's handler of in-place edits of grid cells: the rating
// stars, colour label, like/dislike and rotate controls a cell draws. The
// engine hands it the keys an edit acts on (the grid's selection when the
// clicked cell is selected, else the cell's photo); rating, label and like
// state go to the grid's owner as undoable metadata edits, rotation to the
// grid's rotateKeys. The selection-and-metadata work completes the edit
// messages.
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

    // The engine's edits: the set fields of the record (rating 0..5, like
    // state 0..2, a colour label name of the grid's menu or empty to
    // clear) each go to the owner; 1005 for a field out of range (nothing
    // is changed), 1025 without grid or owner, 1001 when the owner refused
    // an edit.
    VXResult applyMetadata(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit,
                           bool option) override;
    VXResult rotateItems(const QList<VXExploreKey>& keys, bool clockwise) override;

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
