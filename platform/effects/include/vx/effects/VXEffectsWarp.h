#pragma once
// Projective geometry of an image: 3 x 3 homographies (row-major, acting on
// (x, y, 1) in image coordinates, pixel centres at half units) and one
// bicubic resampling of an image through one. The output keeps its own
// bounds; output pixels whose source lies outside the input become
// transparent (all samples 0), or black without transparency.

#include <array>
#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/effects/VXEffectsLinear.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/imaging/VXImage.h"

struct VXEffectsHomography {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};

    static VXEffectsHomography translation(double dx, double dy);
    static VXEffectsHomography scaling(double sx, double sy);
    // Turns by `degrees` counter-clockwise as seen on screen (y down).
    static VXEffectsHomography rotation(double degrees);
    // The map taking the four `from` points to the four `to` points (x, y
    // pairs in the same order); false when no projective map does (three
    // points on a line, or a quadrilateral that crosses itself).
    static bool fromQuad(const double from[8], const double to[8], VXEffectsHomography* out);

    // this applied after `first`.
    VXEffectsHomography operator*(const VXEffectsHomography& first) const;
    bool inverse(VXEffectsHomography* out) const;
    // False for a point sent to infinity.
    bool map(double x, double y, double* outX, double* outY) const;
    bool isIdentity() const;
    bool isFinite() const;
};

// True when the four corners (top-left, top-right, bottom-right,
// bottom-left; x, y pairs) make a convex quadrilateral of some area.
bool VXEffectsQuadIsConvex(const double corners[8]);

// Fills `output` (same planes and depth as `input`) with the input sampled
// at outputToInput(p) for each output pixel centre p. 1005 for mismatched
// images or a map that is not finite.
VXResult VXEffectsWarpPerspective(VXImageRef input, VXImageRef output,
                                  const VXEffectsHomography& outputToInput,
                                  const VXEffectsRenderOptions& options);
inline VXResult VXEffectsWarpPerspective(VXImageRef input, VXImageRef output,
                                         const VXEffectsHomography& outputToInput) {
    return VXEffectsWarpPerspective(input, output, outputToInput, VXEffectsGetDefaultRenderOptions());
}

// The same, except that an output pixel the map takes outside the input
// keeps what `output` already holds: a fill laid there first (the photo a
// stack falls back on) instead of black.
VXResult VXEffectsWarpPerspectiveOver(VXImageRef input, VXImageRef output,
                                      const VXEffectsHomography& outputToInput,
                                      const VXEffectsRenderOptions& options);
inline VXResult VXEffectsWarpPerspectiveOver(VXImageRef input, VXImageRef output,
                                             const VXEffectsHomography& outputToInput) {
    return VXEffectsWarpPerspectiveOver(input, output, outputToInput, VXEffectsGetDefaultRenderOptions());
}

// Manual lens corrections, about the image's centre with radii in units of
// half its diagonal (so a preview matches the full size):
// - distortion `amount` -1 ... 1: each output pixel takes the input at
//   radius r (1 + 0.25 amount r^2), so a positive amount straightens barrel
//   distortion and a negative one pincushion (bicubic; uncovered pixels as
//   VXEffectsWarpPerspective leaves them);
// - vignette `amount` -1 ... 1: linear light times 2^(amount w(r)), w rising
//   smoothly from 0 at the midpoint radius (0.5 - 0.4 midpoint, midpoint
//   -1 ... 1) to 1 at the corners: a positive amount lifts dark corners.
// Zero amounts copy the input. 1005 for mismatched images.
VXResult VXEffectsLensDistortion(VXImageRef input, VXImageRef output, float amount,
                                 const VXEffectsRenderOptions& options);
VXResult VXEffectsLensVignette(VXImageRef input, VXImageRef output, float amount, float midpoint,
                               const VXEffectsToneCurve& curve, const VXEffectsRenderOptions& options);
// Defringe: the purple (blue to magenta) and green colour fringes that lenses
// leave along high-contrast edges lose their colour. A pixel counts as
// fringe by its hue (purple 225 ... 345 degrees, green 75 ... 165) and by a
// strong luminance edge within `kDefringeRadius` pixels at 100 % (times
// `scale`); it is drawn towards the grey of its own luminance by `purple`
// or `green` (0 ... 1) times those weights. Colours away from edges keep.
// Transparency is copied; both amounts 0 copy the input. 1005 for
// mismatched images.
constexpr int32_t kVXEffectsDefringeRadius = 4;
// Hot pixels: a sample brighter than all eight of its neighbours in its plane
// by more than an eighth of the range, and more than twice their median,
// takes that median (an isolated bright point: a sensor's stuck photosite;
// two touching bright pixels are detail and stay). Transparency is copied.
// 1005 for mismatched images.
VXResult VXEffectsRemoveHotPixels(VXImageRef input, VXImageRef output, const VXEffectsRenderOptions& options);
VXResult VXEffectsLensDefringe(VXImageRef input, VXImageRef output, float purple, float green, float scale,
                               const VXEffectsToneCurve& curve, const VXEffectsRenderOptions& options);
