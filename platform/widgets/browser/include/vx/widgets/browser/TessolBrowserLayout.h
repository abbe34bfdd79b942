#pragma once
// The geometry of a thumbnail grid: cells of one size in rows, left to
// right then top to bottom, with a margin around the grid and spacing
// between cells. The column count is fixed or follows the viewport's width.
// A plain value: the controller asks it where cell i lies, which cell a point
// hits, and which cells a viewport rectangle shows.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

class TessolBrowserLayout {
public:
    // Cell sizes are kept between these (logical pixels).
    static constexpr int32_t kMinCellSize = 16;
    static constexpr int32_t kMaxCellSize = 4096;

    // The size the cells are drawn at: the size asked for, with rows that
    // fill (setFillRows) narrower to share the row, or fixed columns' share
    // of the width.
    QSize cellSize() const;
    QSize askedCellSize() const { return mCellSize; }
    // Sizes outside the bounds are brought into them.
    void setCellSize(const QSize& size);
    // Rows that fill the width (no fixed columns, vertical only): when the
    // room a row leaves after its cells would be more than half a cell, the
    // row takes one cell more and every cell narrows (its shape kept) to
    // share the width, never below kFillMinPercent of the asked size. So a
    // narrow window shows two columns rather than one beside an empty
    // strip almost a cell wide.
    void setFillRows(bool on) { mFillRows = on; }
    bool fillRows() const { return mFillRows; }
    static constexpr int32_t kFillMinPercent = 75;
    int32_t spacing() const { return mSpacing; }
    void setSpacing(int32_t spacing) { mSpacing = spacing < 0 ? 0 : spacing; }
    int32_t margin() const { return mMargin; }
    void setMargin(int32_t margin) { mMargin = margin < 0 ? 0 : margin; }
    int32_t viewportWidth() const { return mViewportWidth; }
    void setViewportWidth(int32_t width) { mViewportWidth = width < 0 ? 0 : width; }
    // 0: as many columns as the viewport's width holds (at least one).
    // A fixed count shares the viewport's width: the cells narrow or widen
    // (their shape kept) so the columns fill it, and the count stops at what
    // the width holds at kMinCellSize. Without a width (not shown yet) the
    // asked size holds.
    int32_t fixedColumns() const { return mFixedColumns; }
    void setFixedColumns(int32_t columns) { mFixedColumns = columns < 0 ? 0 : columns; }
    int32_t count() const { return mCount; }
    // One row that grows sideways (filmstrips) instead of rows that fill
    // the viewport's width.
    bool horizontal() const { return mHorizontal; }
    void setHorizontal(bool on) { mHorizontal = on; }
    void setCount(int32_t count) { mCount = count < 0 ? 0 : count; }

    int32_t columns() const;
    int32_t rows() const;
    // The step from one cell to the next.
    int32_t columnStep() const { return cellSize().width() + mSpacing; }
    int32_t rowStep() const { return cellSize().height() + mSpacing; }
    // The whole grid: at least the viewport's width.
    QSize contentSize() const;
    // Where cell i lies; an empty rectangle outside 0 ... count - 1.
    QRect cellRect(int32_t index) const;
    int32_t rowOf(int32_t index) const;
    int32_t columnOf(int32_t index) const;
    // The cell under a point, or -1 (spacing, margin, past the last cell).
    int32_t indexAt(const QPoint& point) const;
    // The cells a rectangle (in grid coordinates) touches, widened by
    // `extraRows` rows above and below (columns left and right when
    // horizontal): first and last index (last < first
    // when none).
    void indexRange(const QRect& rect, int32_t extraRows, int32_t* first, int32_t* last) const;

private:
    QSize mCellSize{160, 160};
    int32_t mSpacing = 8;
    int32_t mMargin = 8;
    int32_t mViewportWidth = 0;
    int32_t mFixedColumns = 0;
    int32_t mCount = 0;
    bool mHorizontal = false;
    bool mFillRows = false;
    // The columns of a filled row and their cell width; false when the row
    // is not filled (the asked size holds).
    bool filledRow(int32_t* columns, int32_t* cellWidth) const;
    // The cell width of fixed columns that share the viewport's width; false
    // when the asked size holds.
    bool fittedColumns(int32_t* cellWidth) const;
};
