#pragma once
// The browse module's handler of in-place edits of grid cells: the rating
// stars, colour label, like/dislike and rotate controls a cell draws. An
// edit on a cell acts on the grid's selection when the cell is selected,
// else on the cell's photo alone; rating, label and like state go to the
// grid's owner as undoable metadata edits, rotation to the grid's
// rotateKeys. The selection-and-metadata work completes the edit messages.
//
// GUI thread only.

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class BRGridControllerBase;

class BRItemEditHandler : public QObject {
    Q_OBJECT
public:
    // Rotation directions (as the owner's rotate takes them).
    static constexpr int32_t kRotateClockwise = 2;
    static constexpr int32_t kRotateCounterClockwise = 3;

    explicit BRItemEditHandler(BRGridControllerBase* grid);
    ~BRItemEditHandler() override;

    BRGridControllerBase* grid() const { return mGrid; }
    // The keys an edit on the cell of `key` acts on.
    QList<VXExploreKey> targetKeys(const VXExploreKey& key) const;

    // Each answers whether the owner applied the edit (false without a
    // grid, owner or valid key; a rating outside 0..5, a like state other
    // than 0, 1 or 2, or an unknown label name is refused).
    bool setRating(const VXExploreKey& key, int32_t rating);
    bool setColorLabel(const VXExploreKey& key, const QString& label);
    bool setLikeState(const VXExploreKey& key, int32_t likeState);
    // The grid's rotateKeys result; 1005 for an invalid key or direction.
    VXResult rotate(const VXExploreKey& key, int32_t direction);

private:
    BRGridControllerBase* mGrid;
};
