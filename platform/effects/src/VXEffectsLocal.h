#pragma once
// Private to the effects: the blurs the local passes share. Box passes in
// fixed point, so every pixel's sum is exact and independent of where a pass
// began (tiles of any size give the same bytes); edges are clamped.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vx/imaging/VXImage.h"

namespace vxeffects {

// A local pass renders `output` from `input`: the same planes and
// transparency, the output's bounds inside the input's.
inline bool renderPairFits(VXImageRef input, VXImageRef output) {
    return input && output && VXImageGetNumPlanes(input) == VXImageGetNumPlanes(output) &&
           VXImageGetTransparency(input) == VXImageGetTransparency(output) &&
           VXRectContains(VXImageGetBounds(input), VXImageGetBounds(output));
}

// `passes` box passes of radius r over a plane of w x h values, each value
// clamped to lo ... hi first (three passes approach a Gaussian). r <= 0
// leaves the plane alone.
void blurPlane(std::vector<float>& plane, int32_t w, int32_t h, int32_t r, int32_t passes = 3,
               float lo = 0.0f, float hi = 64.0f);

// A guided filter of `guide` by itself (edge-preserving smoothing): box
// radius r, regularisation eps (in the guide's units squared).
void guidedFilter(std::vector<float>& plane, int32_t w, int32_t h, int32_t r, float eps, float lo, float hi);

// Rows of `n` interleaved pixels of 3 or 4 planes (red, green, blue and,
// with 4, transparency) to three rows of encoded samples (level / full)
// and back (clamped to 0 ... 1, NaN as 0, rounded half up; transparency
// left as it is). The vector builds give the portable loop's bytes.
void readRGBRow(const uint16_t* s, size_t n, int32_t planes, float* r, float* g, float* b);
void readRGBRow(const uint8_t* s, size_t n, int32_t planes, float* r, float* g, float* b);
void writeRGBRow(const float* r, const float* g, const float* b, size_t n, int32_t planes, uint16_t* d);
void writeRGBRow(const float* r, const float* g, const float* b, size_t n, int32_t planes, uint8_t* d);

// Tetrahedral lookups in a 3D table of `size` points a side, four floats a
// point (red fastest), over the input domain lo ... hi: the colours of whole
// vectors, in place, with the portable lookup's floats; answers how many
// (from the first; 0 when the portable loops are forced).
size_t lookupTableRows(const float* points, int32_t size, const float lo[3], const float hi[3], float* r,
                       float* g, float* b, size_t n);

// The dissolve mode's fixed pattern: a threshold 0 ... 1 for each pixel of
// image coordinates (a pixel shows the top where the weight passes it).
double dissolveThreshold(int32_t x, int32_t y);

} // namespace vxeffects
