#pragma once
// The selection of a grid of cells, by position: plain, Ctrl and Shift
// clicks, the arrow, page and Home/End keys (with Shift to extend), select
// all. It keeps the anchor (where a Shift range starts) and the current
// cell (the most-selected one, which the keys move). Positions are valid
// from 0 to count - 1; the controller maps keys to positions and shifts
// positions when cells are added or removed.

#include <QSet>
#include <Qt>

#include <cstdint>
#include <vector>

class TessolBrowserSelection {
public:
    int32_t count() const { return mCount; }
    // A smaller count drops selected positions past its end.
    void setCount(int32_t count);

    // A click on a cell: none selects only it; Ctrl toggles it; Shift
    // selects the range from the anchor (replacing the rest; Ctrl+Shift adds
    // the range). Positions outside the grid are ignored. True when the
    // selection changed.
    bool click(int32_t index, Qt::KeyboardModifiers modifiers);
    // Moves the current cell by `delta` (clamped to the grid); Shift extends
    // from the anchor, else the new cell is the only one selected. With no
    // current cell the move starts at the first (delta > 0) or last cell.
    bool move(int32_t delta, bool extend);
    // Moves the current cell to a position (Home/End, a page step).
    bool moveTo(int32_t index, bool extend);
    bool selectAll();
    bool clear();
    // Sets one position's state without touching the anchor.
    bool setSelected(int32_t index, bool selected);
    // Makes a selected or unselected position the current one.
    void setCurrent(int32_t index);

    bool isSelected(int32_t index) const { return mSelected.contains(index); }
    int32_t selectedCount() const { return int32_t(mSelected.size()); }
    // Selected positions, lowest first.
    std::vector<int32_t> selectedIndexes() const;
    int32_t current() const { return mCurrent; }
    int32_t anchor() const { return mAnchor; }

    // Cells inserted before `index` (count of them): positions move along.
    void insertAt(int32_t index, int32_t n);
    // Cells removed: the given positions leave, later positions move up.
    void removeAt(const std::vector<int32_t>& sortedIndexes);

private:
    bool selectRange(int32_t from, int32_t to, bool add);

    QSet<int32_t> mSelected;
    int32_t mCount = 0;
    int32_t mAnchor = -1;
    int32_t mCurrent = -1;
};
