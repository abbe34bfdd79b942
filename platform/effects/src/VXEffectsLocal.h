#pragma once
// Private to the effects: the blurs the local passes share. Box passes in
// fixed point, so every pixel's sum is exact and independent of where a pass
// began (tiles of any size give the same bytes); edges are clamped.

#include <algorithm>
#include <cmath>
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

// Values in lo ... hi as integers of 2^28 steps and back: a window's sum of
// such integers is exact, so a box pass gives the same bytes wherever it
// begins. The rounding is lround's (halves up, every value here being at
// least 0), in steps that vector kernels repeat exactly.
struct BoxFixing {
    double lo, hi, scale;
    // 1 / scale when scale is a power of two (dividing by it is then the
    // same as multiplying by this), else 0.
    double exactInverse;
    BoxFixing(float l, float h)
        : lo(l), hi(h), scale(double(1 << 28) / std::max(1e-6, double(h) - double(l))),
          exactInverse(powerOfTwo(scale) ? 1.0 / scale : 0.0) {}
    static bool powerOfTwo(double v) {
        int e = 0;
        return std::frexp(v, &e) == 0.5;
    }
    int32_t in(float v) const {
        const double c = std::clamp(std::isfinite(v) ? double(v) : lo, lo, hi);
        const double x = (c - lo) * scale;
        const int32_t t = int32_t(x);
        return t + int32_t(x - double(t) >= 0.5);
    }
    float out(int32_t v) const { return float(double(v) / scale + lo); }
    // A window's rounded mean, (sum + window / 2) / window in integers, is
    // double(sum + window / 2) / window plus this bias, truncated: with sums
    // below 2^48 and windows up to 2^19 the product's error stays under
    // 2^-23, and a quotient's fraction lies at least 1 / window from the next
    // integer, so the truncation gives the exact integer quotient.
    static constexpr double kMeanBias = 1.0 / double(1 << 20);
};

// The widest radius the row-by-row passes take: a window of 2r + 1 values of
// at most 2^28 sums in 32 bits.
constexpr int32_t kSmallBoxRadius = 3;

// Row kernels of the small passes (vector builds give the portable bytes).
namespace boxrows {
void fix(const float* in, size_t n, const BoxFixing& f, int32_t* out);
void unfix(const int32_t* in, size_t n, const BoxFixing& f, float* out);
// out[i]: the rounded mean of in[i] ... in[i + 2r] (in holds n + 2r values).
void across(const int32_t* in, size_t n, int32_t r, int32_t* out);
// out[i]: the rounded mean of rows[0][i] ... rows[2r][i].
void down(const int32_t* const* rows, int32_t r, size_t n, int32_t* out);
// out[i] = clamp(in[i], lo, hi) squared.
void square(const float* in, size_t n, float lo, float hi, float* out);
// From the window means of I and I²: a (into squareToA) and b (into
// meanToB) of the guided filter.
void guidedCoefficients(float* meanToB, float* squareToA, size_t n, float eps);
// plane[i] = a[i] * clamp(plane[i], lo, hi) + b[i].
void guidedApply(const float* a, const float* b, size_t n, float lo, float hi, float* plane);
} // namespace boxrows

// `passes` box passes of radius r over a plane of w x h values, each value
// clamped to lo ... hi first (three passes approach a Gaussian). r <= 0
// leaves the plane alone.
void blurPlane(std::vector<float>& plane, int32_t w, int32_t h, int32_t r, int32_t passes = 3,
               float lo = 0.0f, float hi = 64.0f);

// A guided filter of `guide` by itself (edge-preserving smoothing): box
// radius r, regularisation eps (in the guide's units squared).
void guidedFilter(std::vector<float>& plane, int32_t w, int32_t h, int32_t r, float eps, float lo, float hi);

// The perspective warp's source: the output-to-input homography (row by
// row, centres at half units) and the input's bounds.
struct WarpWindow {
    double m[9];
    int32_t x, y, width, height;
};
// A run of output pixels' bicubic windows: for each, whether the window of 4
// x 4 taps lies wholly inside the source (else 0: the pixel is left to the
// caller), its top left tap and the weights of its columns and rows.
struct WarpTaps {
    static constexpr size_t kPixels = 64;
    int32_t inside[kPixels], left[kPixels], top[kPixels];
    float wx[4][kPixels], wy[4][kPixels];
};
// Pixels x0 ... x0 + n - 1 (n at most WarpTaps::kPixels) of output row y.
void warpTapsRow(const WarpWindow& s, int32_t x0, int32_t y, size_t n, WarpTaps* out);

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

// A curve of `points` samples over 0 ... 1, with one more (the last
// repeated) after them, read with linear interpolation at each of `n`
// values (clamped to 0 ... 1, NaN as 0) in place: whole vectors; answers
// how many (from the first; 0 when the portable loops are forced).
size_t curveRows(const float* table, int32_t points, float* x, size_t n);

// The split tone's classic and normal styles and those of the separable
// blend modes (not the colour blend) on `n` pixels in place: amounts, pivot and colours as the look has
// clamped them. Whole vectors with the portable loop's floats; answers how many (from the first; 0 when the
// portable loops are forced).
struct SplitToneRow {
    float hiliteAmount, shadowAmount, pivot;
    float hilite[3], shadow[3];
    bool classic; // else normal
    // Or, above 0, the blend mode the colours are laid on with (multiply,
    // screen, darken or lighten).
    int32_t mode = 0;
};
size_t splitToneRows(const SplitToneRow& s, float* r, float* g, float* b, size_t n);

// The normal vignette of round or elliptic shape (roundness 0 ... 1) on
// `n` pixels of one row in place, the first at image column x0: each mixed
// toward `target` by `amount` times the vignette's weight there (a
// smoothstep from e0 to e1 of the distance sqrt(u^2 + v^2), u = |x + 0.5 -
// cx| / ax, v2 = v^2 the row's). Whole vectors with the portable loop's
// floats; answers how many (from the first; 0 when the portable loops are
// forced).
struct VignetteRow {
    double cx, ax, v2;
    float e0, e1, amount, target;
};
size_t vignetteRows(const VignetteRow& s, int32_t x0, float* r, float* g, float* b, size_t n);

// The photo filter of one or two colours without the polarizer, in its
// strong (overlay), subtle (soft light) and clean-shadows (multiply, the
// luminance kept) modes, on `n` pixels of image row y in place, the first
// at column x0: each mixed toward the filtered colour by `amount` times the
// cover, then its saturation moved by `saturation` times the cover. The
// cover: 1 (solid, or a graduated placement over all); graduated, the
// smoothstep from e0 to e1 (a step at e0 when e1 <= e0) of t = (px dx + py
// dy) / scale, px and py from the centre (gx, gy); centred, from the
// smoothstep from e0 to e1 of sqrt((u^2 + v^2) / 2), u = (x + 0.5 - cx) /
// hw, v2 the row's v^2, inside or outside. Whole vectors with the portable
// loop's floats; answers how many (from the first; 0 when the portable
// loops are forced).
struct PhotoFilterRow {
    enum Shape : int32_t { kSolid, kGraduated, kCentre };
    int32_t mode, shape;
    float color[3], amount, saturation;
    // Two colours: the second mixed in by amount2 times 1 - the cover, and
    // the saturation moved everywhere.
    bool twoColours;
    float color2[3], amount2;
    double gx, gy, dx, dy, scale; // graduated
    double cx, hw, v2;            // centred
    float e0, e1;
    bool outside; // centred: the cover lies outside the circle
};
size_t photoFilterRows(const PhotoFilterRow& s, int32_t x0, int32_t y, float* r, float* g, float* b,
                       size_t n);

// Replace colour on `n` pixels in place: the source's and destination's
// hue (degrees), saturation and value, the hue window, the amount, the hue
// turn and whether the source is a grey, as the look works them out. Whole
// vectors with the portable loop's floats; answers how many (from the
// first; 0 when the portable loops are forced).
struct ReplaceColorRow {
    float hs, ss, vs, hd, sd, vd, window, amount, turn;
    bool greySource;
};
size_t replaceColorRows(const ReplaceColorRow& s, float* r, float* g, float* b, size_t n);

// The saturation step of the looks on `n` pixels in place: each colour
// moved from its luminance by the factor k (1 + the saturation). And the
// vintage look's own curves on three rows of `n` samples each (clamped to
// 0 ... 1, NaN as 0), mixed in by `amount`. Whole vectors with the
// portable loops' floats; answer how many (from the first; 0 when the
// portable loops are forced).
size_t saturationRows(float k, float* r, float* g, float* b, size_t n);
size_t vintageRows(float amount, float* r, float* g, float* b, size_t n);

// The dissolve mode's fixed pattern: a threshold 0 ... 1 for each pixel of
// image coordinates (a pixel shows the top where the weight passes it).
double dissolveThreshold(int32_t x, int32_t y);

} // namespace vxeffects
