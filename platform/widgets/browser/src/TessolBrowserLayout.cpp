/*
 * Works out where the cells of a browser grid lie and which cells a point or rectangle touches.
 * The column count comes first, from a single row, a fixed count or the viewport width; the cell
 * size follows from it, and rows, content size and hit tests are derived from both. Nothing is
 * cached: each query computes from the current members, so a changed setting takes effect at the
 * next call.
 */
#include "vx/widgets/browser/TessolBrowserLayout.h"

#include <algorithm>

void TessolBrowserLayout::setCellSize(const QSize& size) {
    mCellSize = QSize(std::clamp(size.width(), kMinCellSize, kMaxCellSize),
                      std::clamp(size.height(), kMinCellSize, kMaxCellSize));
}

// The result is at least 1 in each branch, because rowOf, columnOf and rows divide or take
// remainders by it, even for an empty grid.
int32_t TessolBrowserLayout::columns() const {
    if (mHorizontal) return std::max(1, mCount);
    if (mFixedColumns > 0) {
        if (mViewportWidth <= 0) return mFixedColumns;
        // More columns than fit at the smallest cell would reach past the
        // viewport's edge, where nothing scrolls to them: the count stops
        // at what the width holds.
        const int32_t room = mViewportWidth - 2 * mMargin + mSpacing;
        return std::clamp(room / (kMinCellSize + mSpacing), 1, mFixedColumns);
    }
    // filledRow is tried first, since it may squeeze in one more column than the nominal cell
    // width allows.
    int32_t filled = 0, width = 0;
    if (filledRow(&filled, &width)) return filled;
    // n cells take n * width + (n - 1) * spacing between the margins.
    const int32_t room = mViewportWidth - 2 * mMargin + mSpacing;
    return std::max(1, room / columnStep());
}

// Shrinks the cells to fit one more column when over half a step would stay empty. With a viewport
// of 1000, margin and spacing 10 and cells 200 wide, room is 990, step 210 and fit 4, leaving 150.
// Twice 150 exceeds 210, so five columns are tried: 990 / 5 - 10 = 188. The five cells and four
// gaps take 980, just what lies between the margins.
bool TessolBrowserLayout::filledRow(int32_t* columns, int32_t* cellWidth) const {
    if (!mFillRows || mHorizontal || mFixedColumns > 0 || mViewportWidth <= 0) return false;
    const int32_t room = mViewportWidth - 2 * mMargin + mSpacing;
    const int32_t step = mCellSize.width() + mSpacing;
    const int32_t fit = std::max(1, room / step);
    if (2 * (room - fit * step) <= step) return false;
    const int32_t width = room / (fit + 1) - mSpacing;
    // A row that would shrink the cells below kFillMinPercent of their set width, or below the
    // smallest cell, is given up and the nominal size stays. In the example above 188 is 94
    // percent of 200.
    if (width * 100 < mCellSize.width() * kFillMinPercent || width < kMinCellSize) return false;
    *columns = fit + 1;
    *cellWidth = width;
    return true;
}

bool TessolBrowserLayout::fittedColumns(int32_t* cellWidth) const {
    if (mFixedColumns <= 0 || mHorizontal || mViewportWidth <= 0) return false;
    // columns() is called with a fixed count here, so it returns before it needs columnStep(), and
    // the size calculation does not call itself.
    const int32_t room = mViewportWidth - 2 * mMargin + mSpacing;
    *cellWidth = std::clamp(room / columns() - mSpacing, kMinCellSize, kMaxCellSize);
    return true;
}

QSize TessolBrowserLayout::cellSize() const {
    int32_t fitted = 0;
    // The height follows the width in the same proportion, multiplied in 64 bits: a 200 by 150
    // cell fitted to 100 becomes 75 high before clamping.
    if (fittedColumns(&fitted))
        return QSize(fitted, std::clamp(int32_t(int64_t(mCellSize.height()) * fitted / mCellSize.width()),
                                        kMinCellSize, kMaxCellSize));
    int32_t columns = 0, width = 0;
    if (!filledRow(&columns, &width)) return mCellSize;
    return QSize(width, std::max(kMinCellSize, mCellSize.height() * width / mCellSize.width()));
}

int32_t TessolBrowserLayout::rows() const {
    // Rounds up so that a part-filled last row counts: 10 items in 4 columns give 13 / 4 = 3 rows,
    // and no items give 0.
    const int32_t c = columns();
    return (mCount + c - 1) / c;
}

QSize TessolBrowserLayout::contentSize() const {
    const int32_t c = columns();
    const int32_t r = rows();
    const QSize cell = cellSize();
    const int32_t w = 2 * mMargin + c * cell.width() + (c - 1) * mSpacing;
    // Without rows only the margins remain; the general formula would subtract one spacing.
    const int32_t h = r == 0 ? 2 * mMargin : 2 * mMargin + r * cell.height() + (r - 1) * mSpacing;
    return QSize(std::max(w, mViewportWidth), h);
}

int32_t TessolBrowserLayout::rowOf(int32_t index) const {
    return index < 0 ? -1 : index / columns();
}

int32_t TessolBrowserLayout::columnOf(int32_t index) const {
    return index < 0 ? -1 : index % columns();
}

QRect TessolBrowserLayout::cellRect(int32_t index) const {
    if (index < 0 || index >= mCount) return {};
    return QRect(mMargin + columnOf(index) * columnStep(), mMargin + rowOf(index) * rowStep(),
                 cellSize().width(), cellSize().height());
}

int32_t TessolBrowserLayout::indexAt(const QPoint& point) const {
    const int32_t x = point.x() - mMargin;
    const int32_t y = point.y() - mMargin;
    // Tested before dividing, because integer division rounds toward zero and a point just inside
    // the margin would otherwise hit the first row or column.
    if (x < 0 || y < 0) return -1;
    const int32_t col = x / columnStep();
    const int32_t row = y / rowStep();
    // A remainder at or past the cell's size means the point is in the spacing after that cell.
    if (col >= columns() || x % columnStep() >= cellSize().width() || y % rowStep() >= cellSize().height())
        return -1;
    // 64 bits, since a point far below the content gives a large row number.
    const int64_t index = int64_t(row) * columns() + col;
    return index < mCount ? int32_t(index) : -1;
}

// Gives the inclusive range of indexes in the rows the rectangle touches, widened by extraRows on
// both sides. An empty result is first 0 and last -1, so a loop from first to last runs zero
// times.
void TessolBrowserLayout::indexRange(const QRect& rect, int32_t extraRows, int32_t* first,
                                     int32_t* last) const {
    *first = 0;
    *last = -1;
    if (mCount == 0 || rect.isEmpty()) return;
    // In a single row the same steps run along x, and extraRows counts columns.
    if (mHorizontal) {
        const int32_t left = rect.left() - mMargin;
        const int32_t right = rect.right() - mMargin;
        int32_t firstCol = left <= 0 ? 0 : left / columnStep();
        if (left > 0 && left % columnStep() >= cellSize().width()) ++firstCol;
        int32_t lastCol = right < 0 ? -1 : right / columnStep();
        if (lastCol < firstCol) {
            if (extraRows <= 0) return;
            lastCol = firstCol - 1;
        }
        firstCol = std::max(0, firstCol - extraRows);
        lastCol = std::min(mCount - 1, lastCol + extraRows);
        if (lastCol < firstCol) return;
        *first = firstCol;
        *last = lastCol;
        return;
    }
    const int32_t top = rect.top() - mMargin;
    const int32_t bottom = rect.bottom() - mMargin;
    int32_t firstRow = top <= 0 ? 0 : top / rowStep();
    // A top edge in the spacing below a row starts at the next row.
    if (top > 0 && top % rowStep() >= cellSize().height()) ++firstRow;
    int32_t lastRow = bottom < 0 ? -1 : bottom / rowStep();
    // The rectangle lies wholly in a gap or above the first row. Between rows 2 and 3, firstRow is
    // 3 and lastRow 2; with one extra row the range becomes rows 2 to 3.
    if (lastRow < firstRow) {
        if (extraRows <= 0) return;
        lastRow = firstRow - 1;
    }
    firstRow = std::max(0, firstRow - extraRows);
    lastRow = std::min(rows() - 1, lastRow + extraRows);
    // A rectangle far below the last row ends here, as lastRow was cut to the final row.
    if (lastRow < firstRow) return;
    const int32_t c = columns();
    *first = firstRow * c;
    *last = std::min(mCount - 1, int32_t(std::min<int64_t>(int64_t(lastRow + 1) * c - 1, INT32_MAX)));
    if (*last < *first) {
        *first = 0;
        *last = -1;
    }
}
