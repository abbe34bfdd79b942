#pragma once
// Retouching of a photo's pixels under a brush stroke: the stroke's
// coverage from its dabs (the mask brushes' dab kernel), blending another
// set of pixels in under that coverage (clone from an offset, erase back to
// an earlier version), and healing: a source patch found near the region
// by its surroundings and blended in the gradient domain, so that its
// texture replaces the region's while its colour meets the edge.
//
// Pixels are 16-bit interleaved, `planes` a pixel of which the first
// `colorPlanes` are colour (a transparency plane after them is never
// changed). Rectangles are in the pixels' own coordinates. Any thread; no
// state.

#include <cstdint>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/effects/VXEffectsMaskBrush.h"

struct VXEffectsRetouchRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// The rectangle the dabs reach (each at its radius, rounded out), clipped to
// 0, 0, width, height; empty when they miss it.
VXEffectsRetouchRect VXEffectsRetouchBounds(const std::vector<VXEffectsBrushDab>& dabs, int32_t width,
                                            int32_t height);

// The coverage 0 ... 1 of each pixel (centres at half units) of `rect`: the
// strongest dab there (dab weight times its opacity), so overlapping dabs
// of one stroke never build up beyond the brush's opacity.
void VXEffectsRetouchCoverage(const std::vector<VXEffectsBrushDab>& dabs, const VXEffectsRetouchRect& rect,
                              std::vector<float>* coverage);
// Rows firstRow ... endRow - 1 of that coverage into `coverage` (the whole
// rectangle's, row 0 first; those rows cleared to 0 beforehand), the same
// values: bands of rows may be worked out side by side. With `fullAt` above
// 0 (a copy stroke's opacity), a pixel whose coverage times `fullAt` has
// reached 1 may keep that coverage where a later dab would raise it: for a
// copy, whose mix takes the source there either way.
void VXEffectsRetouchCoverageRows(const std::vector<VXEffectsBrushDab>& dabs,
                                  const VXEffectsRetouchRect& rect, int32_t firstRow, int32_t endRow,
                                  float* coverage, double fullAt = 0);

// A stroke's coverage worked out dab by dab while the stroke is painted:
// after any number of dabs it holds the values VXEffectsRetouchCoverage
// gives for all of them at once (the strongest dab at each pixel, bit for
// bit: a dab's weights do not depend on the others), over an area that
// grows with the stroke and never reaches left of or above 0, where every
// stroke's rectangle is clipped. Each row also knows the span of pixels
// the dabs reached (outside it the coverage is 0) and a run of pixels at
// full coverage (1 or more; a mix at full opacity copies them without
// looking at their coverage). A stroke whose area
// would pass kMaxPixels stops being worked out (`complete` turns false).
class VXEffectsRetouchCoverageCanvas {
public:
    static constexpr int64_t kMaxPixels = int64_t(16) << 20;

    void clear();
    void addDab(const VXEffectsBrushDab& dab);
    // The dabs added, in order.
    const std::vector<VXEffectsBrushDab>& dabs() const { return mDabs; }
    // True while every dab added is in the coverage.
    bool complete() const { return mComplete; }
    // The area held (pixels' coordinates); outside it the coverage is 0.
    const VXEffectsRetouchRect& area() const { return mArea; }
    // Row y's coverage from the area's left edge; y inside the area.
    const float* row(int32_t y) const { return mCoverage.data() + size_t(y - mArea.y) * size_t(mArea.width); }
    // The columns first ... end - 1 of row y that a dab reached (first >=
    // end: none); y inside the area.
    void span(int32_t y, int32_t* first, int32_t* end) const {
        *first = mFirst[size_t(y - mArea.y)];
        *end = mEnd[size_t(y - mArea.y)];
    }
    // Columns first ... end - 1 of row y, all at full coverage (first >=
    // end: none known); y inside the area. Not always every full pixel of
    // the row: the widest run through the dabs' centres.
    void fullRun(int32_t y, int32_t* first, int32_t* end) const {
        *first = mFullFirst[size_t(y - mArea.y)];
        *end = mFullEnd[size_t(y - mArea.y)];
    }

private:
    bool grow(const VXEffectsRetouchRect& need);
    std::vector<VXEffectsBrushDab> mDabs;
    VXEffectsRetouchRect mArea;
    std::vector<float> mCoverage;
    std::vector<int32_t> mFirst, mEnd;
    std::vector<int32_t> mFullFirst, mFullEnd;
    bool mComplete = true;
};

// dst = dst + (src - dst) * coverage * opacity, per colour plane, for
// `count` pixels; where coverage times opacity is 1 the source is copied
// exactly. 1005 for null buffers or planes out of range.
VXResult VXEffectsRetouchBlend(uint16_t* dst, const uint16_t* src, const float* coverage, size_t count,
                               int32_t planes, int32_t colorPlanes, double opacity);

// Pixels x0 ... x1 - 1 of a row mixed towards their source (a copy stroke:
// clone, stamp, erase): with a = coverage[x] * opacity (in doubles), a
// pixel stays where a <= 0, takes its source's colour samples where a >= 1,
// and otherwise each colour sample becomes d + (s - d) a held to 0 ...
// 65535 and rounded to the nearest level (halves up). `dst`, `src` and
// `coverage` start at pixel 0 of their rows, `planes` samples a pixel of
// which the first `colorPlanes` are colour. Vector builds chosen at run
// time give the bytes of the portable loop.
void VXEffectsRetouchCopyRow(uint16_t* dst, const uint16_t* src, const float* coverage, int32_t x0,
                             int32_t x1, int32_t planes, int32_t colorPlanes, double opacity);
void VXEffectsRetouchCopyRowPortable(uint16_t* dst, const uint16_t* src, const float* coverage, int32_t x0,
                                     int32_t x1, int32_t planes, int32_t colorPlanes, double opacity);

// The offset (dx, dy) of the source patch for healing the region (coverage
// above zero inside `rect` of an image `width` x `height`): among offsets
// within `searchRadius` pixels (at least the region's size away, so the
// source does not overlap it), the one whose ring of pixels around the
// region best matches the region's own ring (sum of squared differences)
// and whose inside holds no more detail than that ring (a line or an edge
// inside the source would be carried into the region), searched on a
// coarse grid and then refined. False when no offset keeps
// the source inside the image.
bool VXEffectsHealFindSource(const uint16_t* image, int32_t width, int32_t height, int32_t planes,
                             int32_t colorPlanes, const VXEffectsRetouchRect& rect, const float* coverage,
                             int32_t searchRadius, int32_t* outDx, int32_t* outDy);

// Heals `rect` of `image` in place from the pixels at (dx, dy) from it: the
// source's texture (the source less its smooth course, without what stands
// out of the surroundings' grain: edges, highlights) plus the smooth
// (harmonic) correction that takes it to the region's own colours at its
// edge, so the patch's level follows the surroundings whatever the source's
// is; blended in under the coverage at `opacity`. A source that differs from
// the region and its ring by one amount in each colour leaves the region as
// it is. (0, 0): filled from the edge alone. 1005 for bad arguments or a
// source outside the image.
//
// The correction is found by multigrid cycles over the whole region, to
// within a small fraction of a level of the membrane's exact solution;
// `converged` instead relaxes it at full resolution until it no longer
// moves (many times slower: the reference the fast solve is measured
// against in tests and benches).
VXResult VXEffectsHealRegion(uint16_t* image, int32_t width, int32_t height, int32_t planes,
                             int32_t colorPlanes, const VXEffectsRetouchRect& rect, const float* coverage,
                             int32_t dx, int32_t dy, double opacity, bool converged = false);

// Whether VXEffectsHealRegion with the same arguments would leave every
// pixel as it is, told without solving (a read of the region, its ring and
// the source): true when it would refuse them (bad arguments, a source
// outside the image, no covered pixel), at no opacity, or when the source
// differs from the region and its ring by the same amount in each colour
// plane (a flat area, a source that repeats the region), whose correction
// is that amount everywhere. False when the heal may change something.
bool VXEffectsHealLeavesRegion(const uint16_t* image, int32_t width, int32_t height, int32_t planes,
                               int32_t colorPlanes, const VXEffectsRetouchRect& rect, const float* coverage,
                               int32_t dx, int32_t dy, double opacity);
