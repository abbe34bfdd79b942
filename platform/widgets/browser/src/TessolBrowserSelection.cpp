/*
 * Tracks which cells of a grid are selected, with an anchor from which ranges extend and a current
 * cell that the keyboard moves. Mouse clicks and key moves change the three together, while
 * insertAt and removeAt renumber them when the grid's items shift. Indexes run from 0 to mCount -
 * 1 and -1 stands for no anchor or no current cell, so the count has to be set before anything can
 * be selected.
 */
#include "vx/widgets/browser/TessolBrowserSelection.h"

#include <algorithm>

// Shrinking drops the indexes past the new end, while growing leaves the selection as it is. A
// negative count is treated as 0.
void TessolBrowserSelection::setCount(int32_t count) {
    mCount = std::max(0, count);
    for (auto it = mSelected.begin(); it != mSelected.end();) {
        if (*it >= mCount)
            it = mSelected.erase(it);
        else
            ++it;
    }
    if (mAnchor >= mCount) mAnchor = -1;
    if (mCurrent >= mCount) mCurrent = -1;
}

// Takes the ends in either order and includes both: 7 to 3 selects 3 through 7. It does not check
// them against mCount; click and moveTo pass values already in range.
bool TessolBrowserSelection::selectRange(int32_t from, int32_t to, bool add) {
    const QSet<int32_t> before = mSelected;
    if (!add) mSelected.clear();
    const int32_t lo = std::min(from, to), hi = std::max(from, to);
    for (int32_t i = lo; i <= hi; ++i)
        mSelected.insert(i);
    return mSelected != before;
}

bool TessolBrowserSelection::click(int32_t index, Qt::KeyboardModifiers modifiers) {
    if (index < 0 || index >= mCount) return false;
    const bool ctrl = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = modifiers & Qt::ShiftModifier;
    bool changed = false;
    // The anchor stays put so that the range can be redrawn: with anchor 2, a Shift click on 5
    // selects 2 to 5 and a following one on 3 selects 2 to 3. Without an anchor the click is
    // handled as if Shift were not held.
    if (shift && mAnchor >= 0) {
        changed = selectRange(mAnchor, index, ctrl);
        changed |= mCurrent != index;
        mCurrent = index;
        return changed;
    }
    if (ctrl) {
        if (mSelected.contains(index)) {
            mSelected.remove(index);
            if (mCurrent == index) mCurrent = -1;
        } else {
            mSelected.insert(index);
            mCurrent = index;
        }
        // Set even when the cell was just deselected, so a later Shift click extends from the cell
        // last clicked.
        mAnchor = index;
        return true;
    }
    // Compared before the set is cleared, since afterwards the old state is gone.
    changed = !(mSelected.size() == 1 && mSelected.contains(index)) || mCurrent != index;
    mSelected.clear();
    mSelected.insert(index);
    mAnchor = mCurrent = index;
    return changed;
}

bool TessolBrowserSelection::moveTo(int32_t index, bool extend) {
    if (mCount == 0) return false;
    // The empty grid has to return first, because clamp needs an upper bound not below the lower
    // one.
    index = std::clamp(index, 0, mCount - 1);
    if (extend) {
        // The first extending move fixes the anchor at the cell it starts from; later ones reuse
        // it.
        if (mAnchor < 0) mAnchor = mCurrent >= 0 ? mCurrent : index;
        bool changed = selectRange(mAnchor, index, false);
        changed |= mCurrent != index;
        mCurrent = index;
        return changed;
    }
    const bool changed = !(mSelected.size() == 1 && mSelected.contains(index)) || mCurrent != index;
    mSelected.clear();
    mSelected.insert(index);
    mAnchor = mCurrent = index;
    return changed;
}

bool TessolBrowserSelection::move(int32_t delta, bool extend) {
    if (mCount == 0) return false;
    // With no current cell a forward move starts at the first cell and a backward move at the
    // last.
    if (mCurrent < 0) return moveTo(delta >= 0 ? 0 : mCount - 1, extend);
    // A step past the grid's ends keeps the current cell (no wrap).
    const int64_t target = int64_t(mCurrent) + delta;
    // Larger jumps stop at the end instead: with 10 cells and current 8, a delta of 4 gives 12 and
    // lands on 9, while a delta of 1 from 9 does nothing.
    if (target < 0 || target >= mCount) {
        if (std::abs(delta) == 1) return false;
        return moveTo(target < 0 ? 0 : mCount - 1, extend);
    }
    return moveTo(int32_t(target), extend);
}

bool TessolBrowserSelection::selectAll() {
    if (mCount == 0) return false;
    // Comparing sizes is enough, as the set holds no duplicates and no index outside the grid.
    const bool changed = mSelected.size() != mCount;
    for (int32_t i = 0; i < mCount; ++i)
        mSelected.insert(i);
    if (mCurrent < 0) mCurrent = 0;
    if (mAnchor < 0) mAnchor = mCurrent;
    return changed;
}

bool TessolBrowserSelection::clear() {
    const bool changed = !mSelected.isEmpty();
    mSelected.clear();
    mAnchor = mCurrent = -1;
    return changed;
}

bool TessolBrowserSelection::setSelected(int32_t index, bool selected) {
    if (index < 0 || index >= mCount) return false;
    if (selected) {
        if (mSelected.contains(index)) return false;
        mSelected.insert(index);
        if (mCurrent < 0) mCurrent = index;
        if (mAnchor < 0) mAnchor = index;
        return true;
    }
    if (!mSelected.remove(index)) return false;
    // The current cell moves to the highest index still selected, or to none.
    if (mCurrent == index) {
        const std::vector<int32_t> rest = selectedIndexes();
        mCurrent = rest.empty() ? -1 : rest.back();
    }
    return true;
}

// Accepts -1 to clear both markers, and leaves the selected set alone.
void TessolBrowserSelection::setCurrent(int32_t index) {
    if (index < -1 || index >= mCount) return;
    mCurrent = index;
    mAnchor = index;
}

std::vector<int32_t> TessolBrowserSelection::selectedIndexes() const {
    std::vector<int32_t> out(mSelected.begin(), mSelected.end());
    // QSet has no order; setSelected relies on the sorting to find the highest index at the back.
    std::sort(out.begin(), out.end());
    return out;
}

// Indexes at or after the insertion point move up by n: with 2 cells inserted at 3, the set 1, 3,
// 5 becomes 1, 5, 7. The new cells start unselected.
void TessolBrowserSelection::insertAt(int32_t index, int32_t n) {
    if (n <= 0) return;
    QSet<int32_t> moved;
    for (int32_t i : mSelected)
        moved.insert(i >= index ? i + n : i);
    mSelected = moved;
    if (mAnchor >= index) mAnchor += n;
    if (mCurrent >= index) mCurrent += n;
    mCount += n;
}

// The list must be ascending for the binary search and free of duplicates, since its size is taken
// off the count. Removing 2 and 5 from a selection of 1, 2, 6 leaves 1 and 4: 2 is dropped and 6
// has two removed positions before it.
void TessolBrowserSelection::removeAt(const std::vector<int32_t>& sortedIndexes) {
    if (sortedIndexes.empty()) return;
    auto shift = [&](int32_t i) -> int32_t {
        // -1 for a removed position, else the position less the removed ones before it.
        auto it = std::lower_bound(sortedIndexes.begin(), sortedIndexes.end(), i);
        if (it != sortedIndexes.end() && *it == i) return -1;
        return i - int32_t(it - sortedIndexes.begin());
    };
    QSet<int32_t> moved;
    for (int32_t i : mSelected) {
        const int32_t j = shift(i);
        if (j >= 0) moved.insert(j);
    }
    mSelected = moved;
    mAnchor = mAnchor >= 0 ? shift(mAnchor) : -1;
    mCurrent = mCurrent >= 0 ? shift(mCurrent) : -1;
    mCount = std::max(0, mCount - int32_t(sortedIndexes.size()));
}
