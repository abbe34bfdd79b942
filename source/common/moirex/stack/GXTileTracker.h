#pragma once
// Which 512-pixel tiles of the resized preview are already rendered, at which
// magnification. The progressive preview asks it for the dirty tiles of the
// visible region and its background job marks tiles clean as it finishes
// them. A tile is identified by its exact row, column and magnification (no
// hash: two different tiles must never share a key, or a dirty tile would be
// taken for clean for good).
//
// No lock of its own: the document-size bundle uses it only under its mutex,
// from the thread that renders the stack and from the resize job's thread.

#include <QString>
#include <cstdint>
#include <deque>
#include <set>
#include <tuple>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/imaging/VXImagingTypes.h"

class GXTileTracker : public CBaseCore {
public:
    static constexpr int32_t kTileSize = 512;

    struct Tile {
        int32_t column = 0;
        int32_t row = 0;
        friend bool operator==(const Tile&, const Tile&) = default;
    };

    GXTileTracker() = default;

    bool isDirty(int32_t row, int32_t column, float magnification) const;
    void mark(int32_t row, int32_t column, float magnification, bool dirty);
    // The tiles an integer rectangle touches: rows from top to bottom, and
    // within a row columns from left to right. An origin left of or above 0
    // starts at column or row 0.
    static std::vector<Tile> tileRange(const VXRect& rect);
    // Appends the rectangle of every dirty tile of the range, in its order.
    void collectDirty(const VXRect& rect, float magnification, std::deque<VXRect>* queue) const;
    void markRect(const VXRect& rect, float magnification, bool dirty);
    static Tile tileOf(const VXRect& rect);
    static VXRect tileRect(int32_t row, int32_t column);
    void clear() { mClean.clear(); }
    size_t cleanCount() const { return mClean.size(); }
    // A diagnostic grid of the tiles of `rect`: 'c' clean, 'd' dirty.
    QString dump(const VXRect& rect, float magnification) const;

protected:
    ~GXTileTracker() override = default;

private:
    // (row, column, magnification) of every clean tile. Magnifications
    // compare exactly: a tile rendered at one zoom says nothing of another.
    std::set<std::tuple<int32_t, int32_t, float>> mClean;
};
