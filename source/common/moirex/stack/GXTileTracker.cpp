/*
 * Keeps a set of clean tiles in which absence means dirty, so a new or cleared tracker reports
 * every tile dirty at every magnification. Pixel rectangles become tile indexes in tileRange;
 * collecting, marking and dumping all walk that list, so they agree on which tiles a rectangle
 * touches.
 */
#include "GXTileTracker.h"

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"

namespace {

// The index of the tile holding coordinate v, in single precision as the
// preview computes its tiles; never below 0.
int32_t firstIndex(int32_t v) {
    return std::max(0, int32_t(float(v) * (1.0f / GXTileTracker::kTileSize)));
}

int32_t lastIndex(int32_t start, int32_t length) {
    // The end is exclusive: from 0, length 512 gives ceil(1.0) - 1 = tile 0, while length 513
    // gives tile 1. Adding in 64 bits keeps start + length from overflowing.
    const float end = std::ceil(float(int64_t(start) + length) / float(GXTileTracker::kTileSize));
    return std::max(0, int32_t(end - 1.0f));
}

} // namespace

bool GXTileTracker::isDirty(int32_t row, int32_t column, float magnification) const {
    return mClean.find({row, column, magnification}) == mClean.end();
}

void GXTileTracker::mark(int32_t row, int32_t column, float magnification, bool dirty) {
    // Erasing an absent key or inserting a present one changes nothing, so repeated marks are
    // harmless.
    if (dirty)
        mClean.erase({row, column, magnification});
    else
        mClean.insert({row, column, magnification});
}

std::vector<GXTileTracker::Tile> GXTileTracker::tileRange(const VXRect& rect) {
    std::vector<Tile> tiles;
    const int32_t c0 = firstIndex(rect.x), c1 = lastIndex(rect.x, rect.width);
    const int32_t r0 = firstIndex(rect.y), r1 = lastIndex(rect.y, rect.height);
    // A zero length starting on a later tile edge ends here: 512 with length 0 gives first 1 and
    // last 0.
    if (c0 > c1 || r0 > r1) return tiles;
    tiles.reserve(size_t(c1 - c0 + 1) * size_t(r1 - r0 + 1));
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
            tiles.push_back(Tile{c, r});
    return tiles;
}

void GXTileTracker::collectDirty(const VXRect& rect, float magnification, std::deque<VXRect>* queue) const {
    VX_SOFT_ASSERT(queue, return );
    // Whole tiles are queued, even where they reach past the rectangle. Entries already in the
    // queue are kept and not compared, so collecting twice queues a dirty tile twice.
    for (const Tile& t : tileRange(rect))
        if (isDirty(t.row, t.column, magnification)) queue->push_back(tileRect(t.row, t.column));
}

void GXTileTracker::markRect(const VXRect& rect, float magnification, bool dirty) {
    for (const Tile& t : tileRange(rect))
        mark(t.row, t.column, magnification, dirty);
}

GXTileTracker::Tile GXTileTracker::tileOf(const VXRect& rect) {
    return Tile{firstIndex(rect.x), firstIndex(rect.y)};
}

VXRect GXTileTracker::tileRect(int32_t row, int32_t column) {
    return VXRect{column * kTileSize, row * kTileSize, kTileSize, kTileSize};
}

QString GXTileTracker::dump(const VXRect& rect, float magnification) const {
    QString text = QStringLiteral("GXTileTracker at %1 (c clean, d dirty)\n").arg(double(magnification));
    if (mClean.empty()) return text + QStringLiteral("   all dirty\n");
    const std::vector<Tile> tiles = tileRange(rect);
    if (tiles.empty()) return text;
    // Row-major order puts the top-left tile first and the bottom-right last, so these two give
    // the grid's width.
    const int32_t columns = tiles.back().column - tiles.front().column + 1;
    const QString border = QStringLiteral("+") + QString(columns, QLatin1Char('-')) + QStringLiteral("+\n");
    text += border;
    for (size_t i = 0; i < tiles.size(); i += size_t(columns)) {
        text += QLatin1Char('|');
        for (int32_t c = 0; c < columns; ++c) {
            const Tile& t = tiles[i + size_t(c)];
            text += isDirty(t.row, t.column, magnification) ? QLatin1Char('d') : QLatin1Char('c');
        }
        text += QStringLiteral("|\n");
    }
    return text + border;
}
