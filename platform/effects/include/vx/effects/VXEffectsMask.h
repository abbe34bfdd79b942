#pragma once
// Local adjustments: a bundle's result mixed over its input through a mask's
// coverage, a blend mode, an opacity and the blending options' limits.
//
// Coverage (0 ... 1 a pixel, at the render's scale) comes from the mask's
// sources, united (the larger value wins): a painted bitmap (8-bit coverage
// kept at its own resolution over the photo at 100 %, sampled bilinearly) and
// gradients (linear: full at the start point, none at the end; radial: an
// ellipse, full inside its inner part and fading over its feather). A mask
// without any source covers everything. The luminosity and colour-range
// restrictions then multiply it (the input's luminance; closeness to a
// colour within a tolerance), the feather blurs it, levels and window shape
// it, invert turns it over, and density scales it.
//
// Blending works on the encoded samples of the input (the base) and the
// bundle's result (the top): out = base + (blend(base, top) - base) * w, with
// w = coverage x opacity x the blending options' weight of the base pixel.
// Coverage 0 (or opacity 0) gives the base's samples exactly; full weight
// with the normal mode gives the top's exactly. Transparency is the base's.

#include <cstdint>
#include <memory>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/effects/VXEffectsMaskLine.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/imaging/VXImage.h"

struct VXEffectsMaskGradient {
    int32_t kind = 0; // 0 linear, 1 radial
    // Linear, in 100 % coordinates: full at (x0, y0), none at (x1, y1).
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Radial: centre and radii at 100 %, feather 0 ... 1 (the outer part of
    // the radius that fades), inverted: covers the outside instead.
    double cx = 0, cy = 0, rx = 0, ry = 0, feather = 0.5;
    bool inverted = false;
    // Relative: every coordinate and radius is a share of the photo's width
    // (x) or height (y) at 100 % (VXEffectsMaskSettings::width100), so the
    // gradient fits a photo of any size; without that size it covers nothing.
    bool relative = false;
    // Radial: the ellipse turned clockwise by this many degrees about its
    // centre (in 100 % pixels, after a relative gradient is placed).
    double angle = 0;
    // How much of its coverage the gradient gives (0 ... 1).
    double opacity = 1;
};

// A mask bug: a gradient the user places and shapes on the photo, in 100 %
// coordinates. Kinds: 0 linear (full on the side the rotated "up" points
// to, none on the other, across a band from `bottom` below the centre line
// to `top` above it), 1 mirrored (full along the centre line, none at
// `top` above and `bottom` below it) and 2 elliptical (full inside the
// ellipse of radii rx, ry, fading over its outer `feather` part). The
// rotation (radians) turns the shape clockwise about the centre. For the
// bands the feather is the part of the band that fades (1 all of it, 0 a
// hard edge at its middle). Inverted covers the rest instead; opacity
// scales the result.
struct VXEffectsMaskBug {
    int32_t kind = 2;
    double cx = 0, cy = 0;
    double rx = 0, ry = 0;
    double top = 0, bottom = 0;
    double rotation = 0;
    double feather = 0.5;
    double opacity = 1;
    bool inverted = false;
};
// The coverage (0 ... 1) one bug gives the 100 % point (x, y).
double VXEffectsMaskBugCoverage(const VXEffectsMaskBug& bug, double x, double y);

// A painted bitmap's bytes. Copies share one buffer (the settings
// dictionary, the settings a render reads and an undo step's masks hold the
// same 24 MB, not a copy each); a change first takes a buffer of its own.
class VXEffectsMaskBytes {
public:
    using Buffer = std::shared_ptr<const std::vector<uint8_t>>;
    VXEffectsMaskBytes() = default;
    explicit VXEffectsMaskBytes(Buffer buffer) : mBuffer(std::move(buffer)) {}
    explicit VXEffectsMaskBytes(std::vector<uint8_t>&& bytes) { adopt(std::move(bytes)); }
    bool empty() const { return size() == 0; }
    size_t size() const { return mBuffer ? mBuffer->size() : 0; }
    const uint8_t* data() const { return mBuffer ? mBuffer->data() : nullptr; }
    uint8_t operator[](size_t i) const { return (*mBuffer)[i]; }
    uint8_t& operator[](size_t i) { return own()[i]; }
    void assign(size_t n, uint8_t value) { adopt(std::vector<uint8_t>(n, value)); }
    void assign(const uint8_t* first, const uint8_t* last) { adopt(std::vector<uint8_t>(first, last)); }
    void resize(size_t n) { own().resize(n); }
    // The shared buffer (null when there is none).
    const Buffer& buffer() const { return mBuffer; }

private:
    void adopt(std::vector<uint8_t>&& bytes) {
        auto fresh = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
        mWritable = fresh.get();
        mBuffer = std::move(fresh);
    }
    std::vector<uint8_t>& own() {
        // A buffer made here and held by nobody else changes in place.
        if (!mWritable || mBuffer.use_count() > 1)
            adopt(mBuffer ? std::vector<uint8_t>(*mBuffer) : std::vector<uint8_t>());
        return *mWritable;
    }
    Buffer mBuffer;
    std::vector<uint8_t>* mWritable = nullptr; // mBuffer's vector when this made it
};

struct VXEffectsMaskSettings {
    // A painted bitmap (width x height 8-bit coverage values) placed at
    // (bitmapX, bitmapY) in 100 % coordinates with `bitmapScale` bitmap
    // pixels to one 100 % pixel. Empty: no bitmap.
    VXEffectsMaskBytes bitmap;
    int32_t bitmapWidth = 0, bitmapHeight = 0;
    double bitmapX = 0, bitmapY = 0, bitmapScale = 1;
    std::vector<VXEffectsMaskGradient> gradients;
    // The photo's size at 100 %, which relative gradients are placed on.
    double width100 = 0, height100 = 0;
    // Bugs (at most six a mask), united with the other sources.
    std::vector<VXEffectsMaskBug> bugs;
    // Line masks, applied in order after the sources above: paint in
    // unites, paint out takes away (VXEffectsMaskLine.h).
    std::vector<VXEffectsMaskLine> lines;
    // Restrictions.
    bool luminosity = false;
    bool colorRange = false;
    float color[3] = {0, 0, 0}; // encoded 0 ... 1
    float tolerance = 40;       // 1 ... 100
    // Shaping, in the masking controls' units (0 ... 100).
    float density = 100, feather = 0;
    float levelsLow = 0, levelsMiddle = 50, levelsHigh = 100;
    float windowLow = 0, windowHigh = 100;
    bool inverted = false;
    // A mask that could not be read: coverage 0 everywhere.
    bool unreadable = false;
    // Without any source (bitmap, gradient, bug) and any restriction the
    // mask covers nothing instead of everything (a local adjustment's).
    bool emptyCoversNothing = false;
    float scale = 1; // the render scale
};

// Coverage of every pixel of `bounds` (render coordinates, row by row) for
// the input image `input` (luminosity and colour range read it; it may be
// null without them). 1002 without memory; 1005 for bad arguments.
VXResult VXEffectsRenderMaskCoverage(const VXEffectsMaskSettings& settings, VXImageRef input,
                                     const VXRect& bounds, std::vector<float>* coverage);
// True when the settings cover everything fully (no source, no restriction,
// neutral shaping): the mix needs no coverage.
bool VXEffectsMaskCoversAll(const VXEffectsMaskSettings& settings);

// The blending options' limits (the options area's "Apply To" choice and
// protections); the defaults limit nothing.
struct VXEffectsBlendLimits {
    // 0 all, 1 highlights, 2 midtones, 3 shadows, 4 reds, 5 greens, 6 blues,
    // 7 magentas, 8 cyans, 9 yellows, 10 flesh colours, 11 vivid colours,
    // 12 neutrals, 13 a picked colour (applyColor).
    int32_t applyType = 0;
    float applyRange = 0.5f; // 0 ... 1: how wide the range is
    float applyColor[3] = {0, 0, 0};
    float protectHighlights = 0, protectShadows = 0; // 0 ... 100
    float protectSkin = 0;                           // 0 ... 1
};
// The weight (0 ... 1) the limits give a base pixel (encoded 0 ... 1).
double VXEffectsBlendLimitWeight(const VXEffectsBlendLimits& limits, const double rgb[3],
                                 int32_t colorPlanes);
// One pixel of a blend mode (the document's blend codes, kVXBlendNormal 0
// ... kVXBlendPassThrough 25): the blended colour of base and top (encoded
// 0 ... 1, three planes; grey images use the first).
void VXEffectsBlendPixel(int32_t mode, const double base[3], const double top[3], double out[3]);
// The same for `n` pixels, each three values one after the other in base,
// top and out.
void VXEffectsBlendPixels(int32_t mode, const double* base, const double* top, double* out, size_t n);

// Writes `output` (the base's format and bounds) from `base` and `top` (same
// format and bounds): the mix above. `coverage` is null (everything covered)
// or one value a pixel of the bounds. The dissolve mode picks pixels by the
// weight (a fixed pattern in image coordinates). 1005 for mismatched images
// or an unknown mode.
VXResult VXEffectsBlendThroughMask(VXImageRef base, VXImageRef top, const float* coverage, float opacity,
                                   int32_t blendMode, const VXEffectsBlendLimits& limits, VXImageRef output,
                                   const VXEffectsRenderOptions& options);
inline VXResult VXEffectsBlendThroughMask(VXImageRef base, VXImageRef top, const float* coverage,
                                          float opacity, int32_t blendMode,
                                          const VXEffectsBlendLimits& limits, VXImageRef output) {
    return VXEffectsBlendThroughMask(base, top, coverage, opacity, blendMode, limits, output,
                                     VXEffectsGetDefaultRenderOptions());
}
