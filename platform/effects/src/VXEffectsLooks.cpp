/*
 * Renders a set of photo looks, from vignette and split tone to noise reduction, lens blur, flare
 * and portrait retouch. Most effects share one pattern: the settings are copied and forced into
 * range, a margin says how far around a tile pixels are read, and a lambda given to
 * VXEffectsRenderColorAreas changes the tile's float planes in place. Where a row kernel exists it
 * runs first and returns how many pixels it did; the scalar loop goes on from there, so a formula
 * changed here has to match the kernel's. The neutral tests tell a caller that a setting changes
 * nothing.
 */
#include "vx/effects/VXEffectsLooks.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "VXEffectsLocal.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsCreative.h"
#include "vx/effects/VXEffectsMask.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// std::clamp in its place would let a NaN through into the planes.
float clamp01(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; // NaN gives 0
}
// Brings a setting into range. A NaN or infinite value becomes the fallback, which is not clamped
// itself and so has to be a valid setting already: finite(2, -1, 1) gives 1, finite(NaN, 0, 1,
// 0.5) gives 0.5.
float finite(float v, float lo, float hi, float fallback = 0) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}
float luma(float r, float g, float b) {
    return kVXEffectsLuma[0] * r + kVXEffectsLuma[1] * g + kVXEffectsLuma[2] * b;
}
// A smooth ramp from 0 at e0 to 1 at e1. Equal or reversed edges become a hard step at e0, which
// also keeps the division away from a zero span. With edges 0.5 and 1, x = 0.75 gives t = 0.5 and
// a result of 0.25 * 2 = 0.5.
float smoothstep(float e0, float e1, float x) {
    if (e1 <= e0) return x >= e0 ? 1.0f : 0.0f;
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
// A NaN or infinite setting counts as zero, in step with finite(), which turns it into its default
// fallback of 0. The neutral tests and the renderers thus agree on such input.
bool nonZero(float v) {
    return std::isfinite(v) && v != 0;
}
// Each channel is repaired alone: a colour with one NaN keeps its other two channels and takes
// just that one from the fallback.
void clampColor(float c[3], const float fallback[3]) {
    for (int32_t k = 0; k < 3; ++k)
        c[k] = std::isfinite(c[k]) ? clamp01(c[k]) : fallback[k];
}

// One pixel of a document blend mode on floats.
void blend(int32_t mode, const float base[3], const float top[3], float out[3]) {
    // The inputs are copied before anything is written, so out may be the same array as base or
    // top. Levels outside 0 ... 1 are cut in the copies, and the blend result is therefore made
    // from the cut level while the caller still holds the full one.
    double b[3], t[3], o[3];
    for (int32_t c = 0; c < 3; ++c) {
        b[c] = clamp01(base[c]);
        t[c] = clamp01(top[c]);
    }
    VXEffectsBlendPixel(mode, b, t, o);
    for (int32_t c = 0; c < 3; ++c)
        out[c] = float(o[c]);
}

// Mode numbers in the form VXEffectsBlendPixel takes them; they have to agree with its numbering.
constexpr int32_t kBlendMultiply = 1, kBlendScreen = 2, kBlendOverlay = 3, kBlendDarken = 4,
                  kBlendLighten = 5, kBlendSoftLight = 9, kBlendColor = 14;

} // namespace

// ---- the graduated placement -------------------------------------------------------------

float VXEffectsGraduatedCoverage(const VXEffectsGraduated& g, const VXRect& frame, int32_t x, int32_t y) {
    // A distance that is not finite becomes -1, which covers the whole frame.
    const float distance = finite(g.distance, -1, 1, -1);
    if (distance <= -1.0f) return 1.0f; // "All"
    const double a = double(finite(g.angle, -3600, 3600, -90)) * kPi / 180.0;
    const double dx = std::cos(a), dy = std::sin(a);
    const double w = std::max(1, frame.width), h = std::max(1, frame.height);
    // Half the frame's extent along the direction. Dividing by it puts t near -1 and 1 at the
    // outermost corners whatever the angle. At -90 degrees the direction is (0, -1), so in a frame
    // 100 high the top row lies 49.5 along it and gets t = 0.99: the cover grows towards the top.
    const double half = 0.5 * (std::fabs(dx) * w + std::fabs(dy) * h);
    const double px = x + 0.5 - (frame.x + 0.5 * w), py = y + 0.5 - (frame.y + 0.5 * h);
    const float t = float((px * dx + py * dy) / std::max(half, 0.5));
    // t spans 2 across the frame, hence the factor: a transition of 0.5 gives a ramp 1 wide, from
    // distance - 0.5 to distance + 0.5. A ramp below 1e-4 is treated as a hard edge.
    const float ramp = 2.0f * finite(g.transition, 0, 1, 0.5f);
    if (ramp < 1e-4f) return t >= distance ? 1.0f : 0.0f;
    return smoothstep(distance - 0.5f * ramp, distance + 0.5f * ramp, t);
}

// ---- vignette --------------------------------------------------------------------------------

namespace {
// The centre may lie outside the frame, as far as one frame size before it and one after it. A
// mode beyond either end of the range becomes the normal one.
VXEffectsVignette vignetteClamped(const VXEffectsVignette& raw) {
    VXEffectsVignette s = raw;
    s.brightness = finite(s.brightness, -1, 1);
    s.midpoint = finite(s.midpoint, 0, 1, 0.5f);
    s.feather = finite(s.feather, 0, 1, 0.5f);
    s.roundness = finite(s.roundness, -1, 1);
    s.highlights = finite(s.highlights, 0, 1);
    s.centerX = finite(s.centerX, -1, 2, 0.5f);
    s.centerY = finite(s.centerY, -1, 2, 0.5f);
    if (s.mode < kVXEffectsVignetteNormal || s.mode > kVXEffectsVignettePriority)
        s.mode = kVXEffectsVignetteNormal;
    return s;
}
} // namespace

bool VXEffectsVignetteIsNeutral(const VXEffectsVignette& s) {
    // Brightness scales the weight of each mode, so at 0 the shape, the mode and the highlights
    // setting have nothing to act on.
    return !nonZero(s.brightness);
}

// Measures the pixel's distance from the centre in units of the shape's half axes and ramps it
// from 0 in the middle to 1 outside. The settings are clamped here again because this can be
// called with raw ones; the renderer passes clamped ones, which a second clamp leaves as they are.
float VXEffectsVignetteWeight(const VXEffectsVignette& raw, int32_t x, int32_t y) {
    const VXEffectsVignette s = vignetteClamped(raw);
    const double w = std::max(1, s.frame.width), h = std::max(1, s.frame.height);
    const double hw = 0.5 * w, hh = 0.5 * h;
    const double dx = x + 0.5 - (s.frame.x + s.centerX * w), dy = y + 0.5 - (s.frame.y + s.centerY * h);
    // Round: both axes the frame's mean half size, so the iso-lines are
    // circles; 0 an ellipse in the frame; below 0 a superellipse that
    // reaches the frame's rectangle at -1.
    const double m = std::sqrt(0.5 * (hw * hw + hh * hh));
    // Positive roundness pulls both half axes towards m. For a frame 400 by 200 the half axes are
    // 200 and 100 and m is about 158, so at roundness 1 both are 158 and at 0 they stay 200 and
    // 100.
    const double round = std::max(0.0f, s.roundness);
    const double ax = hw + (m - hw) * round, ay = hh + (m - hh) * round;
    // The exponent goes from 2, an ellipse, to 16 at roundness -1, where the distance is close to
    // the larger of u and v and its outline close to a rectangle. Exactly 2 takes the plain square
    // root and spares the pow calls.
    const double p = 2.0 + 14.0 * std::max(0.0f, -s.roundness);
    const double u = std::fabs(dx) / ax, v = std::fabs(dy) / ay;
    const double d = p == 2.0 ? std::sqrt(u * u + v * v) : std::pow(std::pow(u, p) + std::pow(v, p), 1.0 / p);
    // At midpoint and feather 0.5, inner is 0.7 and width 0.5, so the ramp runs from 0.45 to 0.95
    // of the half axes. The least width of 0.05 keeps the two edges apart even with no feather.
    const float inner = 0.25f + 0.9f * s.midpoint, width = 0.05f + 0.9f * s.feather;
    return smoothstep(std::max(0.0f, inner - 0.5f * width), inner + 0.5f * width, float(d));
}

VXResult VXEffectsVignetteRender(VXImageRef input, VXImageRef output, const VXEffectsVignette& raw,
                                 const VXEffectsRenderOptions& options) {
    const VXEffectsVignette s = vignetteClamped(raw);
    const float b = s.brightness;
    const float target = b < 0 ? 0.0f : 1.0f;
    const float top[3] = {target, target, target};
    // The normal mode of round and elliptic shapes runs on vector lanes:
    // the weight's terms as VXEffectsVignetteWeight makes them.
    const bool rows = s.mode != kVXEffectsVignetteSoft && s.mode != kVXEffectsVignetteSubtle &&
                      s.mode != kVXEffectsVignettePriority && !(s.roundness < 0);
    // The shape and the ramp are worked out as in VXEffectsVignetteWeight. A change to one has to
    // be made in the other too, or pixels done by the kernel and those done by the scalar loop
    // would differ within a row.
    const double fw = std::max(1, s.frame.width), fh = std::max(1, s.frame.height);
    const double hw = 0.5 * fw, hh = 0.5 * fh, m = std::sqrt(0.5 * (hw * hw + hh * hh));
    const double round = std::max(0.0f, s.roundness);
    const double ax = hw + (m - hw) * round, ay = hh + (m - hh) * round;
    const float inner = 0.25f + 0.9f * s.midpoint, width = 0.05f + 0.9f * s.feather;
    // Holds what is the same for the whole image. Each row below works on its own copy and fills
    // in v2 there, so the captured struct stays as built whatever order the tiles come in.
    vxeffects::VignetteRow row{
        s.frame.x + s.centerX * fw, ax,           0,     std::max(0.0f, inner - 0.5f * width),
        inner + 0.5f * width,       std::fabs(b), target};
    return VXEffectsRenderColorAreas(
        input, output, 0, options, [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
            float *r = t->plane(0), *g = t->plane(1), *bl = t->plane(2);
            for (int32_t y = 0; y < t->rect.height; ++y) {
                int32_t x = 0;
                if (rows) {
                    vxeffects::VignetteRow here = row;
                    const double v = std::fabs(t->rect.y + y + 0.5 - (s.frame.y + s.centerY * fh)) / ay;
                    here.v2 = v * v;
                    const size_t at = size_t(y) * size_t(t->rect.width);
                    // The kernel returns how many pixels it did from the row's start, and the loop
                    // below continues there. For the modes and shapes it does not take, x stays 0
                    // and the loop does the whole row.
                    x = int32_t(vxeffects::vignetteRows(here, t->rect.x, r + at, g + at, bl + at,
                                                        size_t(t->rect.width)));
                }
                for (; x < t->rect.width; ++x) {
                    const size_t i = size_t(y) * size_t(t->rect.width) + size_t(x);
                    float k = VXEffectsVignetteWeight(s, t->rect.x + x, t->rect.y + y) * std::fabs(b);
                    // Inside the ramp's inner edge the weight is 0, and such a pixel keeps its
                    // exact level.
                    if (k <= 0) continue;
                    float c[3] = {r[i], g[i], bl[i]};
                    switch (s.mode) {
                    case kVXEffectsVignetteSoft: {
                        // A gamma: black and white stay, the tones between move.
                        const float e = 1.0f + 2.0f * k;
                        // Brightening applies the same power to the inverted level. At k = 1 the
                        // exponent is 3: 0.5 becomes 0.125 when darkening and 1 - 0.125 = 0.875
                        // when brightening.
                        for (float& v : c)
                            v = b < 0 ? std::pow(clamp01(v), e) : 1.0f - std::pow(clamp01(1.0f - v), e);
                        break;
                    }
                    case kVXEffectsVignetteSubtle: {
                        float o[3];
                        // Soft light with pure black or white is the full effect; k then mixes the
                        // pixel towards it, so the change still fades with the weight.
                        blend(kBlendSoftLight, c, top, o);
                        for (int32_t q = 0; q < 3; ++q)
                            c[q] += k * (o[q] - c[q]);
                        break;
                    }
                    case kVXEffectsVignettePriority: {
                        // An exposure in linear light: the hue stays; the
                        // highlights slider spares bright pixels of a
                        // darkening vignette.
                        if (b < 0 && s.highlights > 0)
                            k *= 1.0f - s.highlights * smoothstep(0.5f, 1.0f, luma(c[0], c[1], c[2]));
                        // The exposure is at most three stops down or one and a half up: at k = 1
                        // a darkening vignette multiplies the linear light by 2^-3 = 0.125.
                        const float gain = std::exp2((b < 0 ? -3.0f : 1.5f) * k);
                        for (float& v : c)
                            v = std::pow(std::pow(clamp01(v), 2.2f) * gain, 1.0f / 2.2f);
                        // A brightened channel can pass 1. Dividing all three by the largest keeps
                        // their ratios, where cutting each alone would shift the hue.
                        const float mx = std::max({c[0], c[1], c[2]});
                        if (mx > 1.0f)
                            for (float& v : c)
                                v /= mx;
                        break;
                    }
                    default:
                        for (float& v : c)
                            v += k * (target - v);
                        break;
                    }
                    r[i] = c[0];
                    g[i] = c[1];
                    bl[i] = c[2];
                }
            }
            return kVXNoErr;
        });
}

// ---- split tone -------------------------------------------------------------------------------

bool VXEffectsSplitToneIsNeutral(const VXEffectsSplitTone& s) {
    return !(finite(s.hiliteAmount, 0, 1) > 0) && !(finite(s.shadowAmount, 0, 1) > 0);
}

void VXEffectsSplitToneApply(const VXEffectsSplitTone& raw, float* r, float* g, float* b, size_t n) {
    VXEffectsSplitTone s = raw;
    const float hiDefault[3] = {1.0f, 0.78f, 0.45f}, shDefault[3] = {0.25f, 0.45f, 0.75f};
    clampColor(s.hiliteColor, hiDefault);
    clampColor(s.shadowColor, shDefault);
    const float ha = finite(s.hiliteAmount, 0, 1), sa = finite(s.shadowAmount, 0, 1);
    // The balance moves the pivot between 0.15 and 0.85. At 0.5 the pivot is 0.5, and the
    // highlight weight climbs from 0 at luma 0.15 to 1 at 0.85.
    const float pivot = 0.15f + 0.7f * finite(s.balance, 0, 1, 0.5f);
    const int32_t style = s.style >= 0 && s.style <= 6 ? s.style : kVXEffectsSplitToneClassic;
    static constexpr int32_t kModes[6] = {
        0, kBlendColor, kBlendLighten, kBlendDarken, kBlendMultiply, kBlendScreen};
    size_t i = 0;
    // The colour style has no kernel call: i stays 0 and the loop below does all n pixels.
    if (style != kVXEffectsSplitToneColor) {
        vxeffects::SplitToneRow row{ha, sa, pivot, {}, {}, style == kVXEffectsSplitToneClassic};
        if (style != kVXEffectsSplitToneClassic && style != kVXEffectsSplitToneNormal)
            row.mode = kModes[style];
        std::copy_n(s.hiliteColor, 3, row.hilite);
        std::copy_n(s.shadowColor, 3, row.shadow);
        i = vxeffects::splitToneRows(row, r, g, b, n);
    }
    for (; i < n; ++i) {
        float c[3] = {r[i], g[i], b[i]};
        const float y = clamp01(luma(c[0], c[1], c[2]));
        // Highlights above the pivot, shadows below, overlapping softly.
        const float wh = smoothstep(pivot - 0.35f, pivot + 0.35f, y);
        // Before the amounts, the two weights share one unit. At the pivot each side has half, so
        // with both amounts at 1 and the factor 0.5 used below, each colour moves the pixel by a
        // quarter.
        const float weights[2] = {ha * wh, sa * (1.0f - wh)};
        const float* colors[2] = {s.hiliteColor, s.shadowColor};
        // Both colours add to out, but each blend is measured against the untouched pixel in c, so
        // the shadow colour does not work on the highlight colour's result.
        float out[3] = {c[0], c[1], c[2]};
        for (int32_t k = 0; k < 2; ++k) {
            if (weights[k] <= 0) continue;
            const float* col = colors[k];
            if (style == kVXEffectsSplitToneClassic) {
                // Chroma moved toward the colour's, luminance kept.
                const float lc = luma(col[0], col[1], col[2]);
                for (int32_t q = 0; q < 3; ++q)
                    out[q] += 0.5f * weights[k] * (col[q] - lc);
                continue;
            }
            float mixed[3];
            if (style == kVXEffectsSplitToneNormal) {
                for (int32_t q = 0; q < 3; ++q)
                    mixed[q] = col[q];
            } else {
                blend(kModes[style], c, col, mixed);
            }
            for (int32_t q = 0; q < 3; ++q)
                out[q] += 0.5f * weights[k] * (mixed[q] - c[q]);
        }
        // The sums go back without a clamp, so a strong tint on a bright or dark pixel can leave 0
        // ... 1 here.
        r[i] = out[0];
        g[i] = out[1];
        b[i] = out[2];
    }
}

// ---- photo filter --------------------------------------------------------------------------------

namespace {
// Gives the filter at full strength for one pixel; the renderer mixes towards it by cover and
// amount. A mode without a case of its own gets the overlay.
void photoFilterColor(int32_t mode, const float base[3], const float col[3], float out[3]) {
    switch (mode) {
    case kVXEffectsPhotoSubtle:
        blend(kBlendSoftLight, base, col, out);
        return;
    case kVXEffectsPhotoCleanHighlights:
        blend(kBlendColor, base, col, out);
        return;
    case kVXEffectsPhotoCleanShadows: {
        blend(kBlendMultiply, base, col, out);
        // A multiply darkens, so the result is scaled back to the pixel's own luma: from 0.4 down
        // to 0.2 gives k = 2. Near black there is no usable ratio, and the multiply's result is
        // kept as it is.
        const float want = luma(base[0], base[1], base[2]), have = luma(out[0], out[1], out[2]);
        if (have > 1e-6f) {
            const float k = want / have;
            for (int32_t q = 0; q < 3; ++q)
                out[q] *= k;
        }
        return;
    }
    default:
        blend(kBlendOverlay, base, col, out);
        return;
    }
}

float blueness(float r, float g, float b) {
    // How much a colour is sky blue, 0 ... 1, in the stack's wide working
    // colours: there a clear sky's hue lies about 225 ... 245 degrees and its
    // saturation is about a third (sRGB's 210 degrees and a half), so hues
    // from about 195 to 260 count, and a third of saturation counts fully.
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const float d = mx - mn;
    // A near grey has no reliable hue and would divide by almost nothing. The second test limits
    // the hue formula below to colours whose largest channel is blue, the one case it holds for.
    if (d < 1e-4f || mx != b) return 0;
    const float hue = 60.0f * (4.0f + (r - g) / d); // 180 ... 300 with blue the largest
    // Saturation, the fade out above 250 degrees and the fade in up to 210 are multiplied. For
    // (0.4, 0.5, 0.8), d is 0.4 and the hue 60 * (4 - 0.25) = 225; three times the saturation is
    // 1.5, cut to 1, and both hue ramps give 1, so the result is 1.
    return std::min(1.0f, 3.0f * d / std::max(mx, 1e-4f)) * (1.0f - smoothstep(250.0f, 270.0f, hue)) *
           smoothstep(185.0f, 210.0f, hue);
}
} // namespace

bool VXEffectsPhotoFilterIsNeutral(const VXEffectsPhotoFilter& s) {
    // The second amount counts for the two-colour type alone, since the renderer reads it there
    // and nowhere else. Mode and placement do not matter: they shape changes that the amounts, the
    // saturation and the polarizer scale.
    const bool two = s.type == kVXEffectsPhotoBiColor;
    return !(finite(s.amount1, 0, 1) > 0) && !(two && finite(s.amount2, 0, 1) > 0) &&
           !nonZero(s.saturation) && !(finite(s.polarizer, 0, 1) > 0);
}

VXResult VXEffectsPhotoFilterRender(VXImageRef input, VXImageRef output, const VXEffectsPhotoFilter& raw,
                                    const VXEffectsRenderOptions& options) {
    VXEffectsPhotoFilter s = raw;
    const float c1[3] = {0.93f, 0.55f, 0.13f}, c2[3] = {0.2f, 0.45f, 0.9f};
    clampColor(s.color1, c1);
    clampColor(s.color2, c2);
    s.amount1 = finite(s.amount1, 0, 1);
    s.amount2 = finite(s.amount2, 0, 1);
    s.saturation = finite(s.saturation, -1, 1);
    s.polarizer = finite(s.polarizer, 0, 1);
    s.radialSize = finite(s.radialSize, 0, 1, 0.5f);
    s.radialTransition = finite(s.radialTransition, 0, 1, 0.5f);
    if (s.type == 3) s.type = kVXEffectsPhotoCenter; // converted radials
    if (s.type != kVXEffectsPhotoGraduated && s.type != kVXEffectsPhotoBiColor &&
        s.type != kVXEffectsPhotoCenter)
        s.type = kVXEffectsPhotoSolid;
    const double w = std::max(1, s.frame.width), h = std::max(1, s.frame.height);
    // Without the polarizer the filter runs on vector lanes (but for the
    // clean highlights' colour blend): the cover's terms as the loop below
    // makes them.
    const bool rows = s.mode != kVXEffectsPhotoCleanHighlights && !(s.polarizer > 0);
    vxeffects::PhotoFilterRow row{};
    row.mode = s.mode;
    row.shape = vxeffects::PhotoFilterRow::kSolid;
    std::copy_n(s.color1, 3, row.color);
    row.amount = s.amount1;
    row.saturation = s.saturation;
    row.twoColours = s.type == kVXEffectsPhotoBiColor;
    std::copy_n(s.color2, 3, row.color2);
    row.amount2 = s.amount2;
    const float distance = finite(s.placement.distance, -1, 1, -1);
    // The graduated and the two-colour type share one linear ramp. At a distance of -1 the shape
    // stays solid, which matches the cover of 1 from VXEffectsGraduatedCoverage and leaves the
    // second colour a weight of 1 - 1 = 0.
    if ((s.type == kVXEffectsPhotoGraduated || row.twoColours) && distance > -1.0f) {
        row.shape = vxeffects::PhotoFilterRow::kGraduated;
        const double a = double(finite(s.placement.angle, -3600, 3600, -90)) * kPi / 180.0;
        row.dx = std::cos(a);
        row.dy = std::sin(a);
        row.scale = std::max(0.5 * (std::fabs(row.dx) * w + std::fabs(row.dy) * h), 0.5);
        row.gx = s.frame.x + 0.5 * w;
        row.gy = s.frame.y + 0.5 * h;
        const float ramp = 2.0f * finite(s.placement.transition, 0, 1, 0.5f);
        // Equal edges stand for the hard step that VXEffectsGraduatedCoverage makes below the same
        // limit of 1e-4.
        row.e0 = ramp < 1e-4f ? distance : distance - 0.5f * ramp;
        row.e1 = ramp < 1e-4f ? distance : distance + 0.5f * ramp;
    } else if (s.type == kVXEffectsPhotoCenter) {
        row.shape = vxeffects::PhotoFilterRow::kCentre;
        row.cx = s.frame.x + s.centerX * w;
        row.hw = 0.5 * w;
        const float half = 0.5f * s.radialTransition;
        row.e0 = s.radialSize - half;
        row.e1 = s.radialSize + half;
        row.outside = s.radialDirection == 0;
    }
    return VXEffectsRenderColorAreas(
        input, output, 0, options, [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
            float *r = t->plane(0), *g = t->plane(1), *b = t->plane(2);
            for (int32_t y = 0; y < t->rect.height; ++y) {
                int32_t x = 0;
                if (rows) {
                    vxeffects::PhotoFilterRow here = row;
                    // The vertical part of the centre shape's distance is the same along a row, so
                    // it is worked out once here; the scalar loop has the same term as v * v.
                    const double v = (t->rect.y + y + 0.5 - (s.frame.y + s.centerY * h)) / (0.5 * h);
                    here.v2 = v * v;
                    const size_t at = size_t(y) * size_t(t->rect.width);
                    x = int32_t(vxeffects::photoFilterRows(here, t->rect.x, t->rect.y + y, r + at, g + at,
                                                           b + at, size_t(t->rect.width)));
                }
                for (; x < t->rect.width; ++x) {
                    const size_t i = size_t(y) * size_t(t->rect.width) + size_t(x);
                    const int32_t px = t->rect.x + x, py = t->rect.y + y;
                    float cover = 1.0f;
                    if (s.type == kVXEffectsPhotoGraduated || s.type == kVXEffectsPhotoBiColor) {
                        cover = VXEffectsGraduatedCoverage(s.placement, s.frame, px, py);
                    } else if (s.type == kVXEffectsPhotoCenter) {
                        const double u = (px + 0.5 - (s.frame.x + s.centerX * w)) / (0.5 * w);
                        const double v = (py + 0.5 - (s.frame.y + s.centerY * h)) / (0.5 * h);
                        // The 0.5 under the root puts d = 1 at the frame's corners when the centre
                        // is in the middle (u and v both 1). The middle of an edge then lies at
                        // about 0.71.
                        const float d = float(std::sqrt(0.5 * (u * u + v * v)));
                        const float half = 0.5f * s.radialTransition;
                        const float inside = 1.0f - smoothstep(s.radialSize - half, s.radialSize + half, d);
                        // Direction 0 filters outside the radius, and another value filters inside
                        // it.
                        cover = s.radialDirection == 0 ? 1.0f - inside : inside;
                    }
                    const float base[3] = {r[i], g[i], b[i]};
                    float out[3] = {base[0], base[1], base[2]};
                    float f[3];
                    const float k1 = cover * s.amount1;
                    if (k1 > 0) {
                        photoFilterColor(s.mode, base, s.color1, f);
                        for (int32_t q = 0; q < 3; ++q)
                            out[q] += k1 * (f[q] - base[q]);
                    }
                    if (s.type == kVXEffectsPhotoBiColor) {
                        // The second colour takes what the first leaves. At a cover of 0.3 with
                        // both amounts at 1 the two mix in by 0.3 and 0.7, each measured against
                        // the untouched base.
                        const float k2 = (1.0f - cover) * s.amount2;
                        if (k2 > 0) {
                            photoFilterColor(s.mode, base, s.color2, f);
                            for (int32_t q = 0; q < 3; ++q)
                                out[q] += k2 * (f[q] - base[q]);
                        }
                    }
                    // With two colours the whole frame is filtered, so saturation and polarizer
                    // act everywhere; with the other types they follow the cover.
                    const float where = s.type == kVXEffectsPhotoBiColor ? 1.0f : cover;
                    float sat = s.saturation * where;
                    if (s.polarizer > 0) {
                        // Sky blues deepen and gain colour.
                        const float p = s.polarizer * where * blueness(out[0], out[1], out[2]);
                        // At p = 1 the colour is scaled to 0.65 and the saturation gains 0.6.
                        // Blueness was measured on the filtered colour in out, so a warm filter
                        // that turns a sky away from blue also weakens this step.
                        for (float& v : out)
                            v *= 1.0f - 0.35f * p;
                        sat += 0.6f * p;
                    }
                    if (sat != 0) VXEffectsApplySaturation(sat, &out[0], &out[1], &out[2], 1);
                    r[i] = out[0];
                    g[i] = out[1];
                    b[i] = out[2];
                }
            }
            return kVXNoErr;
        });
}

// ---- vintage ----------------------------------------------------------------------------------------

namespace {
// The vintage curves on one encoded level: faded blacks and dimmed whites,
// warm mid reds, a touch of green, blue raised in the shadows and lowered
// in the highlights (a yellowed print).
inline float vintageComposite(float v) {
    // Black lands on 0.07 and white on 0.93, which is what flattens the print's range.
    return 0.07f + 0.86f * v;
}
// The bump is 1 at v = 0.5 and 0 at both ends, so red gains 0.07 and green 0.02 in the mid tones
// while black and white hold. Blue is a straight line from 0.12 to 0.88 that leaves 0.5 where it
// is.
inline float vintageChannel(int32_t c, float v) {
    const float bump = 4.0f * v * (1.0f - v);
    switch (c) {
    case 0:
        return v + 0.07f * bump;
    case 1:
        return v + 0.02f * bump;
    default:
        return 0.12f + 0.76f * v;
    }
}
} // namespace

bool VXEffectsVintageIsNeutral(const VXEffectsVintage& s) {
    // The curves are not looked at here: they act through the amount, so at amount 0 they change
    // nothing.
    return !(finite(s.amount, 0, 1) > 0) && !nonZero(s.saturation) && !(finite(s.grainAmount, 0, 1) > 0);
}

VXResult VXEffectsVintageRender(VXImageRef input, VXImageRef output, const VXEffectsVintage& raw,
                                const VXEffectsRenderOptions& options) {
    VXEffectsVintage s = raw;
    s.amount = finite(s.amount, 0, 1);
    s.saturation = finite(s.saturation, -1, 1);
    s.grainAmount = finite(s.grainAmount, 0, 1);
    s.grainSize = finite(s.grainSize, 0.5f, 2.0f, 1.0f);
    // Curves of their own only when all four are there.
    const bool own = s.curves[0].size() >= 2 && s.curves[1].size() >= 2 && s.curves[2].size() >= 2 &&
                     s.curves[3].size() >= 2;
    // Without saturation or grain each channel follows its own level alone:
    // the curves go through tables.
    if (s.saturation == 0 && !(s.grainAmount > 0))
        return VXEffectsRenderChannelLevels(
            input, output, options, [&](float* r, float* g, float* b, size_t n) {
                if (!(s.amount > 0)) return;
                // Each channel has to follow from its own level in this callback. Mixing r, g and
                // b of one index would break the use of the results as per-channel tables.
                float* p[3] = {r, g, b};
                // The kernel is handed the amount but no curves. With curves of their own done is
                // therefore 0 and the loop below does every level.
                const size_t done = own ? 0 : vxeffects::vintageRows(s.amount, r, g, b, n);
                for (int32_t c = 0; c < 3; ++c)
                    for (size_t i = done; i < n; ++i) {
                        const float v = clamp01(p[c][i]);
                        if (own) {
                            // Curve 0 is sampled first and its result goes into the channel's own
                            // curve, 1 for red to 3 for blue. Both paths of this renderer have to
                            // keep that order, because sampling the other way round gives another
                            // level.
                            const float curved =
                                VXEffectsSampleCurve(s.curves[1 + c], VXEffectsSampleCurve(s.curves[0], v));
                            p[c][i] = v + s.amount * (curved - v);
                        } else {
                            p[c][i] = v + s.amount * (vintageComposite(vintageChannel(c, v)) - v);
                        }
                    }
            });
    return VXEffectsRenderColorAreas(
        input, output, 0, options, [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
            const size_t n = t->count();
            float* p[3] = {t->plane(0), t->plane(1), t->plane(2)};
            if (s.amount > 0 && own)
                for (int32_t c = 0; c < 3; ++c)
                    for (size_t i = 0; i < n; ++i) {
                        const float v = clamp01(p[c][i]);
                        const float curved =
                            VXEffectsSampleCurve(s.curves[1 + c], VXEffectsSampleCurve(s.curves[0], v));
                        p[c][i] = v + s.amount * (curved - v);
                    }
            else if (s.amount > 0) {
                const size_t done = vxeffects::vintageRows(s.amount, p[0], p[1], p[2], n);
                for (int32_t c = 0; c < 3; ++c)
                    for (size_t i = done; i < n; ++i) {
                        const float v = clamp01(p[c][i]);
                        p[c][i] = v + s.amount * (vintageComposite(vintageChannel(c, v)) - v);
                    }
            }
            // Saturation comes after the curves and before the grain, so the grain is laid on last
            // and is not saturated itself.
            VXEffectsApplySaturation(s.saturation, p[0], p[1], p[2], n);
            if (s.grainAmount > 0) {
                // Anchored to the image at 100 %.
                VXEffectsAddTileGrain(t, s.grainAmount, (s.grainSize - 0.5f) / 2.0f, s.scale, s.grainSeed);
            }
            return kVXNoErr;
        });
}

// ---- noise reduction --------------------------------------------------------------------------------

namespace {
constexpr int32_t kNoiseLevels = 4;
// Shrink thresholds of the four bands at full strength (encoded levels):
// about three deviations of a sigma-10 (8-bit) white noise in each band.
constexpr float kNoiseShrink[kNoiseLevels] = {0.10f, 0.025f, 0.01f, 0.005f};

// The blur width is in render pixels: 6 at full amount and scale 1, 3 at half scale, so a smaller
// preview blurs the same share of the picture. The amount is read as it stands, so callers clamp
// it first.
float noiseChromaSigma(const VXEffectsNoiseReduction& s) {
    return 6.0f * s.colorAmount * (s.scale > 0 ? s.scale : 1.0f);
}

// One à trous smoothing step (B3 spline, holes of `step`) of a plane,
// edges repeating their last pixel.
void atrousSmooth(const std::vector<float>& in, std::vector<float>* out, int32_t w, int32_t h, int32_t step) {
    // The weights add up to 1, so a flat area keeps its level. Rows are smoothed into a temporary
    // plane and that plane down its columns. The five taps lie `step` apart: at step 8 they span
    // 33 pixels.
    static constexpr float k[5] = {1.0f / 16, 4.0f / 16, 6.0f / 16, 4.0f / 16, 1.0f / 16};
    std::vector<float> rows(in.size());
    for (int32_t y = 0; y < h; ++y) {
        const float* src = in.data() + size_t(y) * size_t(w);
        float* dst = rows.data() + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x) {
            float acc = 0;
            for (int32_t j = -2; j <= 2; ++j)
                acc += k[j + 2] * src[std::clamp(x + j * step, 0, w - 1)];
            dst[x] = acc;
        }
    }
    // Filled with zeros first, because the column pass adds its five weighted rows into it.
    out->assign(in.size(), 0.0f);
    for (int32_t y = 0; y < h; ++y) {
        float* dst = out->data() + size_t(y) * size_t(w);
        for (int32_t j = -2; j <= 2; ++j) {
            const float* src = rows.data() + size_t(std::clamp(y + j * step, 0, h - 1)) * size_t(w);
            for (int32_t x = 0; x < w; ++x)
                dst[x] += k[j + 2] * src[x];
        }
    }
}

// Pulls a value towards zero by t instead of cutting it off, so there is no jump at the threshold.
// With t = 0.1, 0.25 becomes 0.15 and 0.08 becomes 0; with t = 0 the value is returned unchanged.
float softShrink(float v, float t) {
    if (v > t) return v - t;
    if (v < -t) return v + t;
    return 0;
}
} // namespace

bool VXEffectsNoiseReductionIsNeutral(const VXEffectsNoiseReduction& s) {
    return !(finite(s.lumaAmount, 0, 1) > 0) && !(finite(s.colorAmount, 0, 1) > 0) && s.view == 0;
}

int32_t VXEffectsNoiseReductionReach(const VXEffectsNoiseReduction& raw) {
    VXEffectsNoiseReduction s = raw;
    s.colorAmount = finite(s.colorAmount, 0, 1);
    int32_t reach = 0;
    // The steps 1, 2, 4 and 8 each read two steps to either side, 2 * 15 = 30 pixels together, and
    // one more is added for the edge gradient's neighbours: 31. A change to the number of levels
    // carries over through the constant.
    if (finite(s.lumaAmount, 0, 1) > 0 || s.view != 0) reach += 2 * ((1 << kNoiseLevels) - 1) + 1;
    if (s.colorAmount > 0) reach += VXEffectsGaussianReach(noiseChromaSigma(s));
    return reach;
}

VXResult VXEffectsNoiseReductionRender(VXImageRef input, VXImageRef output,
                                       const VXEffectsNoiseReduction& raw,
                                       const VXEffectsRenderOptions& options) {
    VXEffectsNoiseReduction s = raw;
    s.lumaAmount = finite(s.lumaAmount, 0, 1);
    s.colorAmount = finite(s.colorAmount, 0, 1);
    s.detailAmount = finite(s.detailAmount, 0, 1);
    if (s.view < 0 || s.view > kVXEffectsNoiseViewEdges) s.view = kVXEffectsNoiseViewNone;
    const int32_t margin = VXEffectsNoiseReductionReach(s);
    return VXEffectsRenderColorAreas(
        input, output, margin, options, [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
            const int32_t w = t->rect.width, h = t->rect.height;
            const size_t n = t->count();
            float *r = t->plane(0), *g = t->plane(1), *b = t->plane(2);
            // Luma and colour go separate ways: the bands work on y, the blur on the differences r
            // - y, g - y and b - y, and the last loop adds them together again. With neither
            // changed the sum gives the pixel back but for rounding.
            std::vector<float> y(n);
            for (size_t i = 0; i < n; ++i)
                y[i] = luma(r[i], g[i], b[i]);
            std::vector<float> yOut = y;
            std::vector<float> edges;
            if (s.lumaAmount > 0 || s.view != 0) {
                // The wavelet bands, shrunk, summed over the coarsest level.
                std::vector<float> c = y, next;
                // Each band is a level minus its smoothed version. Unshrunk, the bands and the
                // coarsest level add up to y again, so when a view is chosen with a luma amount of
                // 0, yOut stays y but for rounding.
                std::vector<float> sum(n, 0.0f);
                std::vector<float> firstSmooth;
                for (int32_t level = 0; level < kNoiseLevels; ++level) {
                    atrousSmooth(c, &next, w, h, 1 << level);
                    // The first smoothing is kept aside because the edge search below reads it,
                    // and by then the working planes hold coarser levels.
                    if (level == 0) firstSmooth = next;
                    const float th = s.lumaAmount * kNoiseShrink[level];
                    for (size_t i = 0; i < n; ++i)
                        sum[i] += softShrink(c[i] - next[i], th);
                    // The smoothed plane becomes the next level's input. After the last round c
                    // holds the coarsest level, which the sum below needs.
                    c.swap(next);
                }
                for (size_t i = 0; i < n; ++i)
                    yOut[i] = c[i] + sum[i];
                // Edges: the gradient of the first smoothing.
                edges.assign(n, 0.0f);
                for (int32_t yy = 0; yy < h; ++yy)
                    for (int32_t xx = 0; xx < w; ++xx) {
                        const auto at = [&](int32_t qx, int32_t qy) {
                            return firstSmooth[size_t(std::clamp(qy, 0, h - 1)) * size_t(w) +
                                               size_t(std::clamp(qx, 0, w - 1))];
                        };
                        const float gx = at(xx + 1, yy) - at(xx - 1, yy),
                                    gy = at(xx, yy + 1) - at(xx, yy - 1);
                        // The gradient is a difference across two pixels: up to 0.03 it counts as
                        // noise, from 0.12 on as a full edge.
                        edges[size_t(yy) * size_t(w) + size_t(xx)] =
                            smoothstep(0.03f, 0.12f, std::sqrt(gx * gx + gy * gy));
                    }
                // Gives the original luma back at edges. On a full edge with a detail amount of 1
                // the smoothing is undone entirely; flat areas, where the edge value is 0, stay
                // smoothed.
                if (s.detailAmount > 0)
                    for (size_t i = 0; i < n; ++i)
                        yOut[i] += s.detailAmount * edges[i] * (y[i] - yOut[i]);
            }
            // These two views put one plane into all three channels and leave before the colour
            // work, which they do not show.
            if (s.view == kVXEffectsNoiseViewLuma || s.view == kVXEffectsNoiseViewEdges) {
                const std::vector<float>& shown = s.view == kVXEffectsNoiseViewLuma ? yOut : edges;
                for (size_t i = 0; i < n; ++i)
                    r[i] = g[i] = b[i] = shown[i];
                return kVXNoErr;
            }
            std::vector<float> cr(n), cg(n), cb(n);
            for (size_t i = 0; i < n; ++i) {
                cr[i] = r[i] - y[i];
                cg[i] = g[i] - y[i];
                cb[i] = b[i] - y[i];
            }
            if (s.colorAmount > 0) {
                const double sigma = noiseChromaSigma(s);
                VXEffectsGaussianPlane(cr.data(), w, h, sigma);
                VXEffectsGaussianPlane(cg.data(), w, h, sigma);
                VXEffectsGaussianPlane(cb.data(), w, h, sigma);
            }
            for (size_t i = 0; i < n; ++i) {
                r[i] = yOut[i] + cr[i];
                g[i] = yOut[i] + cg[i];
                b[i] = yOut[i] + cb[i];
            }
            return kVXNoErr;
        });
}

// ---- lens blur ----------------------------------------------------------------------------------------

namespace {
// The aperture as one run of pixels per row, so that a prefix sum gives a row's total in two reads
// however wide it is. This relies on the shape having no gaps within a row. The count is what a
// sum is divided by; it is at least 1, because the middle pixel belongs to the shape at any
// radius.
struct LensSpans {
    int32_t reach = 0;
    std::vector<int32_t> x0, x1; // per row dy = -reach ... reach; x0 > x1 for an empty row
    double count = 0;
};

// Besides the ranges, the number of blades is held to 3 ... 11 and a scale that is not a positive
// finite number becomes 1. The helpers below rely on this and do not test again.
VXEffectsLensBlur lensClamped(const VXEffectsLensBlur& raw) {
    VXEffectsLensBlur s = raw;
    s.radius = finite(s.radius, 0, 100);
    s.curvature = finite(s.curvature, -1, 1);
    s.opticQuality = finite(s.opticQuality, -1, 1);
    s.blooming = finite(s.blooming, 0, 10, 1);
    s.brightness = finite(s.brightness, -1, 1);
    s.contrast = finite(s.contrast, -1, 1);
    s.grainAmount = finite(s.grainAmount, 0, 1);
    s.rotation = finite(s.rotation, -3600, 3600);
    s.sides = std::clamp(s.sides, 3, 11);
    if (!(s.scale > 0) || !std::isfinite(s.scale)) s.scale = 1;
    return s;
}

// The radius in whole render pixels: 10.4 at a scale of 0.5 is 5.2 and gives 5. It expects
// settings from lensClamped, since a NaN must not reach the rounding.
int32_t lensReach(const VXEffectsLensBlur& s) {
    return std::clamp(int32_t(std::lround(s.radius * s.scale)), 0, 4000);
}

// The aperture of radius R: a polygon of `sides` blades whose edges bend
// toward the circle with the curvature, as row spans.
LensSpans lensSpans(const VXEffectsLensBlur& s, double radius) {
    LensSpans out;
    out.reach = int32_t(std::ceil(radius));
    const int32_t R = out.reach;
    // Start above end marks a row as empty; the first pixel found in a row replaces both.
    out.x0.assign(size_t(2 * R + 1), 1);
    out.x1.assign(size_t(2 * R + 1), 0);
    const double n = s.sides, sector = 2.0 * kPi / n;
    // A curvature of -1 gives 0, straight blades, and 1 gives 1, a full circle; 0 lies half way
    // between the two.
    const double round = 0.5 * (double(s.curvature) + 1.0);
    const double rot = double(s.rotation) * kPi / 180.0 - kPi / 2.0; // a blade tip points up
    for (int32_t dy = -R; dy <= R; ++dy)
        for (int32_t dx = -R; dx <= R; ++dx) {
            const double d = std::sqrt(double(dx) * dx + double(dy) * dy);
            double limit = radius;
            if (d > 0) {
                double phi = std::atan2(double(dy), double(dx)) - rot;
                // fmod keeps the sign of its input, so a negative rest is moved up by one sector
                // to bring phi into 0 ... sector.
                phi = std::fmod(phi, sector);
                if (phi < 0) phi += sector;
                // The distance to a regular polygon's edge within one sector. At a tip, phi = 0,
                // it is the full radius; in the middle of an edge it is radius * cos(pi / n), for
                // six blades and a radius of 10 about 8.66.
                const double polygon = radius * std::cos(kPi / n) / std::cos(phi - kPi / n);
                limit = polygon + round * (radius - polygon);
            }
            // The small tolerance lets pixels that lie exactly on the outline count in spite of
            // rounding.
            if (d > limit + 1e-9) continue;
            const size_t row = size_t(dy + R);
            if (out.x0[row] > out.x1[row]) {
                out.x0[row] = dx;
                out.x1[row] = dx;
            } else {
                out.x0[row] = std::min(out.x0[row], dx);
                out.x1[row] = std::max(out.x1[row], dx);
            }
        }
    for (size_t row = 0; row < out.x0.size(); ++row)
        if (out.x1[row] >= out.x0[row]) out.count += out.x1[row] - out.x0[row] + 1;
    return out;
}

// Sums of the aperture over a plane (prefix sums per row, rows padded by
// the reach with their edge pixel), for the rectangle `inner` of the area.
void spanSum(const std::vector<double>& prefix, int32_t w, int32_t h, int32_t pad, const LensSpans& sp,
             int32_t ix, int32_t iy, int32_t iw, int32_t ih, std::vector<double>* out) {
    // A prefix row holds one leading zero and then the running sums of the padded row, so the sum
    // over a span is the entry after its end minus the entry at its start. The pad has to be at
    // least the aperture's reach, or these indexes would leave the row.
    const size_t stride = size_t(w) + 2 * size_t(pad) + 1;
    out->assign(size_t(iw) * size_t(ih), 0.0);
    const int32_t R = sp.reach;
    for (int32_t y = 0; y < ih; ++y) {
        double* dst = out->data() + size_t(y) * size_t(iw);
        for (int32_t dy = -R; dy <= R; ++dy) {
            const size_t row = size_t(dy + R);
            if (sp.x1[row] < sp.x0[row]) continue;
            // Rows above and below the area repeat the edge row, as the padding does to the left
            // and right.
            const int32_t sy = std::clamp(iy + y + dy, 0, h - 1);
            const double* p = prefix.data() + size_t(sy) * stride;
            const int32_t a = sp.x0[row] + pad, b = sp.x1[row] + pad + 1;
            for (int32_t x = 0; x < iw; ++x)
                dst[x] += p[ix + x + b] - p[ix + x + a];
        }
    }
}
} // namespace

bool VXEffectsLensBlurIsNeutral(const VXEffectsLensBlur& raw) {
    const VXEffectsLensBlur s = lensClamped(raw);
    // Blooming and optic quality are left out because they act only once the reach is 1 or more.
    return lensReach(s) < 1 && s.brightness == 0 && s.contrast == 0 && !(s.grainAmount > 0);
}

int32_t VXEffectsLensBlurReach(const VXEffectsLensBlur& raw) {
    return lensReach(lensClamped(raw));
}

// Gives the outer disc as a square of weights that add up to 1, 2 * reach + 1 on a side and row
// after row. The inner disc that the optic quality mixes in is not part of it. A reach of 0 gives
// a single weight of 1.
std::vector<float> VXEffectsLensBlurAperture(const VXEffectsLensBlur& raw) {
    const VXEffectsLensBlur s = lensClamped(raw);
    const int32_t R = lensReach(s);
    const LensSpans sp = lensSpans(s, R);
    const int32_t side = 2 * sp.reach + 1;
    std::vector<float> k(size_t(side) * size_t(side), 0.0f);
    for (int32_t row = 0; row < side; ++row)
        for (int32_t dx = sp.x0[size_t(row)]; dx <= sp.x1[size_t(row)]; ++dx)
            k[size_t(row) * size_t(side) + size_t(dx + sp.reach)] = float(1.0 / sp.count);
    return k;
}

namespace {
// The apertures of every whole radius 1 ... R (and their inner rings) for a
// blur whose radius follows a depth map.
struct LensApertures {
    std::vector<LensSpans> outer, inner;
};

// The index is the radius itself, so slot 0 stays empty, and inner discs start at 2, as they do
// for a fixed radius. All shapes are built before the tiles are rendered, and the tiles only read
// them.
LensApertures lensApertures(const VXEffectsLensBlur& s, int32_t R, bool twoRings) {
    LensApertures a;
    a.outer.resize(size_t(R) + 1);
    a.inner.resize(size_t(R) + 1);
    for (int32_t k = 1; k <= R; ++k) {
        a.outer[size_t(k)] = lensSpans(s, k);
        if (twoRings && k >= 2) a.inner[size_t(k)] = lensSpans(s, 0.6 * k);
    }
    return a;
}

// The aperture's sum at one pixel (px, py of the area) from the row prefix
// sums of the area (rows padded by `pad`).
double spanSumAt(const std::vector<double>& prefix, int32_t w, int32_t h, int32_t pad, const LensSpans& sp,
                 int32_t px, int32_t py) {
    // The same sum as spanSum, for one pixel. It serves the depth map, where neighbouring pixels
    // have different radii and cannot share one pass per row of the aperture.
    const size_t stride = size_t(w) + 2 * size_t(pad) + 1;
    const int32_t R = sp.reach;
    double sum = 0;
    for (int32_t dy = -R; dy <= R; ++dy) {
        const size_t row = size_t(dy + R);
        if (sp.x1[row] < sp.x0[row]) continue;
        const double* p = prefix.data() + size_t(std::clamp(py + dy, 0, h - 1)) * stride;
        sum += p[px + sp.x1[row] + pad + 1] - p[px + sp.x0[row] + pad];
    }
    return sum;
}
} // namespace

VXResult VXEffectsLensBlurRender(VXImageRef input, VXImageRef output, const VXEffectsLensBlur& raw,
                                 const VXEffectsRenderOptions& options) {
    const VXEffectsLensBlur s = lensClamped(raw);
    const VXRect inB = VXImageGetBounds(input);
    // Radii bounded by the image.
    const int32_t R = std::min(lensReach(s), std::max(inB.width, inB.height));
    const LensSpans outer = lensSpans(s, R);
    const bool twoRings = R >= 2 && s.opticQuality != 0;
    // The inner disc has 0.6 of the radius. At an optic quality of 1 its mean makes up 30 % of the
    // result; at -1 the two means are weighted 1.3 and -0.3, which thins out the middle of the
    // blur disc.
    const LensSpans inner = twoRings ? lensSpans(s, 0.6 * R) : LensSpans{};
    // Creamy: the inner disc weighs more; rims: less (weights stay positive).
    const double innerWeight = 0.3 * double(s.opticQuality);
    const bool bloom = s.blooming > 0 && R >= 1;
    const bool byDepth = s.depth != nullptr;
    const LensApertures apertures = byDepth ? lensApertures(s, R, twoRings) : LensApertures{};
    // The depth at an image pixel (0 outside the map; NaN as 0).
    const auto depthAt = [&](int32_t x, int32_t y) -> float {
        const VXRect& d = s.depthBounds;
        if (x < d.x || y < d.y || x >= d.x + d.width || y >= d.y + d.height) return 0.0f;
        const float v = s.depth[size_t(y - d.y) * size_t(d.width) + size_t(x - d.x)];
        return v > 0 ? std::min(v, 1.0f) : 0.0f;
    };
    return VXEffectsRenderColorAreas(
        input, output, R, options, [&](const VXRect& tile, VXEffectsColorTile* t, int32_t) -> VXResult {
            const int32_t w = t->rect.width, h = t->rect.height;
            // Where the tile begins inside the larger area that was read. Blurred values are made
            // for the tile alone; the border around it is there to be read.
            const int32_t ix = tile.x - t->rect.x, iy = tile.y - t->rect.y;
            const size_t n = t->count();
            std::vector<float> depth;
            if (byDepth) {
                depth.resize(size_t(tile.width) * size_t(tile.height));
                for (int32_t y = 0; y < tile.height; ++y)
                    for (int32_t x = 0; x < tile.width; ++x)
                        depth[size_t(y) * size_t(tile.width) + size_t(x)] = depthAt(tile.x + x, tile.y + y);
            }
            std::vector<float> boost;
            if (bloom) {
                // Highlights carry more light than their encoded level says.
                boost.resize(n);
                // The boost is 1 up to luma 0.7 and grows to 1 + 1.5 * blooming at white, so with
                // blooming 1 a white pixel counts 2.5 times. It comes from the luma and is shared
                // by the three channels, which keeps a highlight's colour.
                for (size_t i = 0; i < n; ++i) {
                    const float y = luma(t->plane(0)[i], t->plane(1)[i], t->plane(2)[i]);
                    boost[i] = 1.0f + s.blooming * smoothstep(0.7f, 1.0f, y) * 1.5f;
                }
            }
            std::vector<double> prefix((size_t(w) + 2 * size_t(R) + 1) * size_t(h));
            std::vector<double> sumOuter, sumInner;
            std::vector<float> result[3];
            for (int32_t c = 0; c < 3; ++c) {
                const float* p = t->plane(c);
                if (R >= 1) {
                    const size_t stride = size_t(w) + 2 * size_t(R) + 1;
                    for (int32_t y = 0; y < h; ++y) {
                        double* pre = prefix.data() + size_t(y) * stride;
                        const float* row = p + size_t(y) * size_t(w);
                        double acc = 0;
                        pre[0] = 0;
                        // Runs over the row and R pixels beyond each end, repeating the edge
                        // pixel. The span sums then need no bounds test along x.
                        for (int32_t x = -R; x < w + R; ++x) {
                            const int32_t sx = std::clamp(x, 0, w - 1);
                            double v = row[sx];
                            if (bloom) {
                                // With bloom the mean is taken in linear light, power 2.2, and
                                // turned back by 1 / 2.2 after the division. The two powers belong
                                // together in the fixed and the depth path alike.
                                v = std::pow(std::max(0.0, v), 2.2) *
                                    boost[size_t(y) * size_t(w) + size_t(sx)];
                            }
                            acc += v;
                            pre[size_t(x + R + 1)] = acc;
                        }
                    }
                    // One radius for the whole tile allows the sums to be made in one go. With a
                    // depth map they are made pixel by pixel further down, from the same prefix
                    // rows.
                    if (!byDepth) {
                        spanSum(prefix, w, h, R, outer, ix, iy, tile.width, tile.height, &sumOuter);
                        if (twoRings)
                            spanSum(prefix, w, h, R, inner, ix, iy, tile.width, tile.height, &sumInner);
                    }
                }
                // The blur of whole radius k at a pixel of the tile (k 0: the
                // pixel itself).
                const auto blurOfRadius = [&](int32_t k, int32_t x, int32_t y) -> double {
                    const double own = p[size_t(y + iy) * size_t(w) + size_t(x + ix)];
                    if (k < 1) return own;
                    const LensSpans& o = apertures.outer[size_t(k)];
                    double v = spanSumAt(prefix, w, h, R, o, x + ix, y + iy) / o.count;
                    const LensSpans& in = apertures.inner[size_t(k)];
                    if (twoRings && k >= 2)
                        v = (1.0 - innerWeight) * v +
                            innerWeight * spanSumAt(prefix, w, h, R, in, x + ix, y + iy) / in.count;
                    return bloom ? std::pow(std::max(0.0, v), 1.0 / 2.2) : v;
                };
                std::vector<float>& res = result[c];
                res.resize(size_t(tile.width) * size_t(tile.height));
                for (int32_t y = 0; y < tile.height; ++y)
                    for (int32_t x = 0; x < tile.width; ++x) {
                        const size_t o = size_t(y) * size_t(tile.width) + size_t(x);
                        double v;
                        if (byDepth) {
                            // With R = 10 a depth of 0.37 gives a radius of 3.7: the blurs of 3
                            // and 4 pixels are mixed by 0.3 and 0.7. The blur thus grows without
                            // steps as the depth does.
                            const double radius = double(R) * depth[o];
                            const int32_t k = std::min(int32_t(radius), R);
                            const double f = radius - k;
                            v = blurOfRadius(k, x, y);
                            if (f > 0 && k < R) v += f * (blurOfRadius(k + 1, x, y) - v);
                        } else if (R < 1) {
                            v = p[size_t(y + iy) * size_t(w) + size_t(x + ix)];
                        } else {
                            v = sumOuter[o] / outer.count;
                            if (twoRings)
                                v = (1.0 - innerWeight) * v + innerWeight * sumInner[o] / inner.count;
                            if (bloom) v = std::pow(std::max(0.0, v), 1.0 / 2.2);
                        }
                        res[o] = float(v);
                    }
            }
            // The pixels a depth of 0 keeps as they are.
            std::vector<float> kept;
            // Taken while the planes still hold the input; the write-back, the tone and the grain
            // below all change them.
            if (byDepth) kept.assign(t->planes.begin(), t->planes.end());
            // Back into the tile's part of the area, then tone and grain.
            for (int32_t c = 0; c < 3; ++c) {
                float* p = t->plane(c);
                for (int32_t y = 0; y < tile.height; ++y)
                    for (int32_t x = 0; x < tile.width; ++x) {
                        float v = result[c][size_t(y) * size_t(tile.width) + size_t(x)];
                        if (s.contrast != 0) v = VXEffectsApplyContrast(clamp01(v), s.contrast);
                        // Moves a level by at most a quarter of the way to white, or to black when
                        // negative. At brightness 1, 0.4 becomes 0.4 + 0.25 * 0.6 = 0.55; at -1 it
                        // becomes 0.3.
                        if (s.brightness != 0) v += 0.25f * s.brightness * (s.brightness > 0 ? 1.0f - v : v);
                        p[size_t(y + iy) * size_t(w) + size_t(x + ix)] = v;
                    }
            }
            if (s.grainAmount > 0) VXEffectsAddTileGrain(t, s.grainAmount, 0.25f, s.scale, s.grainSeed);
            // Runs after the grain, so pixels in focus get their input back without tone or grain.
            // That includes pixels outside the depth map, whose depth is read as 0.
            if (byDepth)
                for (int32_t y = 0; y < tile.height; ++y)
                    for (int32_t x = 0; x < tile.width; ++x) {
                        if (depth[size_t(y) * size_t(tile.width) + size_t(x)] > 0) continue;
                        const size_t i = size_t(y + iy) * size_t(w) + size_t(x + ix);
                        for (int32_t c = 0; c < 3; ++c)
                            t->plane(c)[i] = kept[size_t(c) * n + i];
                    }
            return kVXNoErr;
        });
}

// ---- replace colour -----------------------------------------------------------------------------------

namespace {
// Hue comes out in degrees, saturation and value in 0 ... 1 for channels in that range. A grey
// gets hue 0 for want of a real one, so callers have to weigh the saturation before they trust the
// hue.
void toHSV(float r, float g, float b, float* h, float* s, float* v) {
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    *v = mx;
    *s = mx > 1e-6f ? d / mx : 0.0f;
    if (d <= 1e-6f) {
        *h = 0;
        return;
    }
    float hue;
    if (mx == r)
        hue = (g - b) / d;
    else if (mx == g)
        hue = 2.0f + (b - r) / d;
    else
        hue = 4.0f + (r - g) / d;
    hue *= 60.0f;
    // Red as the largest channel with blue above green gives a negative hue: (1, 0, 0.5) gives
    // -30, which is 330.
    if (hue < 0) hue += 360.0f;
    *h = hue;
}

void fromHSV(float h, float s, float v, float* r, float* g, float* b) {
    // Hues past either end are brought back, so a caller may add a turn without wrapping it.
    h = std::fmod(h, 360.0f);
    if (h < 0) h += 360.0f;
    const float c = v * s, hp = h / 60.0f, x = c * (1.0f - std::fabs(std::fmod(hp, 2.0f) - 1.0f));
    float rgb[3] = {0, 0, 0};
    // A tiny negative hue plus 360 can round to exactly 360 and give sextant 6; the minimum keeps
    // the table index at 5.
    const int32_t k = std::min(5, int32_t(hp));
    // One row for each 60 degrees: the channel that gets the largest part, the one in between and
    // the one left at zero. Row 1, from yellow to green, is {1, 0, 2}: green leads and red fades.
    static constexpr int32_t kSlot[6][3] = {{0, 1, 2}, {1, 0, 2}, {1, 2, 0}, {2, 1, 0}, {2, 0, 1}, {0, 2, 1}};
    rgb[kSlot[k][0]] = c;
    rgb[kSlot[k][1]] = x;
    rgb[kSlot[k][2]] = 0;
    const float m = v - c;
    *r = rgb[0] + m;
    *g = rgb[1] + m;
    *b = rgb[2] + m;
}

constexpr float kGreySaturation = 0.06f;

// What the pixel loop needs, worked out once for a call: both colours in hue, saturation and
// value, the hue window in degrees, the amount and whether the source is a grey.
struct ReplaceColorSetup {
    float hs, ss, vs, hd, sd, vd, window, amount;
    bool greySource;
};

ReplaceColorSetup replaceSetup(const VXEffectsReplaceColor& raw) {
    ReplaceColorSetup k{};
    float src[3], dst[3];
    const float zero[3] = {0, 0, 0};
    for (int32_t c = 0; c < 3; ++c) {
        src[c] = raw.source[c];
        dst[c] = raw.dest[c];
    }
    clampColor(src, zero);
    clampColor(dst, zero);
    toHSV(src[0], src[1], src[2], &k.hs, &k.ss, &k.vs);
    toHSV(dst[0], dst[1], dst[2], &k.hd, &k.sd, &k.vd);
    const float range = finite(raw.range, 0, 1, 0.5f);
    // The window is the hue distance allowed on either side of the source: 10 degrees at range 0,
    // 35 at 0.5 and 60 at 1.
    k.window = 10.0f + 50.0f * range;
    k.amount = finite(raw.amount, 0, 1, 1);
    k.greySource = k.ss < kGreySaturation;
    if (k.sd < kGreySaturation) k.hd = k.hs; // a grey destination keeps the hue and drops the colour
    return k;
}

float replaceWeight(const ReplaceColorSetup& k, float h, float s, float v) {
    if (k.greySource) {
        // Greys only, of a similar value.
        const float ws = 1.0f - smoothstep(0.5f * kGreySaturation, kGreySaturation, s);
        // The range widens the value window as well. At a window of 60 the weight is full up to a
        // difference of 0.3 and gone at 0.6; at a window of 10 these limits are about 0.13 and
        // 0.27.
        const float wv = 1.0f - smoothstep(0.1f + 0.2f * (k.window / 60.0f), 0.2f + 0.4f * (k.window / 60.0f),
                                           std::fabs(v - k.vs));
        return ws * wv;
    }
    float dh = std::fabs(h - k.hs);
    // Takes the shorter way round the circle: hues 350 and 10 are 20 apart, not 340.
    if (dh > 180.0f) dh = 360.0f - dh;
    if (dh >= k.window) return 0;
    const float wh = 1.0f - smoothstep(0.5f * k.window, k.window, dh);
    // Near greys and near blacks have hues that jump with the least noise, so they fade out of the
    // selection even when their hue happens to match.
    const float ws = smoothstep(0.5f * kGreySaturation, 2.0f * kGreySaturation, s);
    const float wv = smoothstep(0.02f, 0.08f, v);
    return wh * ws * wv;
}
} // namespace

bool VXEffectsReplaceColorIsNeutral(const VXEffectsReplaceColor& s) {
    if (!(finite(s.amount, 0, 1, 1) > 0)) return true;
    for (int32_t c = 0; c < 3; ++c)
        if (s.source[c] != s.dest[c]) return false;
    return true;
}

float VXEffectsReplaceColorWeight(const VXEffectsReplaceColor& s, float r, float g, float b) {
    const ReplaceColorSetup k = replaceSetup(s);
    float h, sat, v;
    toHSV(clamp01(r), clamp01(g), clamp01(b), &h, &sat, &v);
    return replaceWeight(k, h, sat, v) * k.amount;
}

void VXEffectsReplaceColorApply(const VXEffectsReplaceColor& s, float* r, float* g, float* b, size_t n) {
    const ReplaceColorSetup k = replaceSetup(s);
    float dh = k.hd - k.hs;
    // The turn goes the shorter way. From 350 to 10 the difference is -340, which becomes 20, so a
    // pixel with half the weight turns by 10 degrees instead of swinging through the other hues.
    if (dh > 180.0f) dh -= 360.0f;
    if (dh < -180.0f) dh += 360.0f;
    const vxeffects::ReplaceColorRow row{k.hs, k.ss,     k.vs,     k.hd, k.sd,
                                         k.vd, k.window, k.amount, dh,   k.greySource};
    for (size_t i = vxeffects::replaceColorRows(row, r, g, b, n); i < n; ++i) {
        float h, sat, v;
        toHSV(clamp01(r[i]), clamp01(g[i]), clamp01(b[i]), &h, &sat, &v);
        const float w = replaceWeight(k, h, sat, v) * k.amount;
        if (w <= 0) continue; // untouched: every byte stays
        // A grey source has no hue to turn from, so its pixels take the destination's hue at once
        // while saturation and value follow the weight.
        const float h2 = k.greySource ? k.hd : h + w * dh;
        // The difference between the two colours is added instead of the destination being put in.
        // With a source saturation of 0.8 and a destination of 0.5, a pixel at 0.6 goes to 0.3,
        // and the shading within the object survives.
        const float s2 = clamp01(sat + w * (k.sd - k.ss));
        const float v2 = clamp01(v + w * (k.vd - k.vs));
        fromHSV(h2, s2, v2, &r[i], &g[i], &b[i]);
    }
}

// ---- lens flare -----------------------------------------------------------------------------------------

namespace {
struct FlareGeometry {
    double lx, ly, cx, cy, shortSide, core;
};

// The light and the camera centre may lie far outside the frame, up to ten frame sizes. A style
// other than 1 becomes 0, so the light function has two cases to tell apart.
VXEffectsLensFlare flareClamped(const VXEffectsLensFlare& raw) {
    VXEffectsLensFlare s = raw;
    s.style = s.style == 1 ? 1 : 0;
    s.intensity = finite(s.intensity, 0, 1, 0.5f);
    s.effectSize = finite(s.effectSize, 0, 1, 0.5f);
    s.amount1 = finite(s.amount1, 0, 1, 0.5f);
    s.shadowFade = finite(s.shadowFade, 0, 1, 0);
    s.bloom = finite(s.bloom, 0, 1, 0);
    s.rays = std::clamp(s.rays, 0, 100);
    s.lightX = finite(s.lightX, -10, 10, 0.3f);
    s.lightY = finite(s.lightY, -10, 10, 0.3f);
    s.cameraX = finite(s.cameraX, -10, 10, 0.5f);
    s.cameraY = finite(s.cameraY, -10, 10, 0.5f);
    return s;
}

FlareGeometry flareGeometry(const VXEffectsLensFlare& s) {
    FlareGeometry g{};
    const double w = std::max(1, s.frame.width), h = std::max(1, s.frame.height);
    g.lx = s.frame.x + s.lightX * w;
    g.ly = s.frame.y + s.lightY * h;
    g.cx = s.frame.x + s.cameraX * w;
    g.cy = s.frame.y + s.cameraY * h;
    g.shortSide = std::min(w, h);
    // The core is 1.5 % to 6.5 % of the frame's short side: with a short side of 1000 and an
    // effect size of 0.5 it is 40 pixels.
    g.core = g.shortSide * (0.015 + 0.05 * s.effectSize);
    return g;
}

// The ghosts: places along light -> camera centre (1 the centre, 2 the
// light's mirror), radii as fractions of the core, colours.
struct Ghost {
    double t, radius;
    float color[3];
};
constexpr Ghost kGhosts[] = {
    {0.45, 1.2, {0.35f, 0.6f, 1.0f}}, {0.8, 0.6, {0.5f, 1.0f, 0.5f}}, {1.25, 2.0, {1.0f, 0.7f, 0.3f}},
    {1.6, 0.9, {0.8f, 0.4f, 1.0f}},   {1.9, 3.0, {0.4f, 0.8f, 0.9f}},
};
} // namespace

bool VXEffectsLensFlareIsNeutral(const VXEffectsLensFlare& s) {
    // The defaults are the ones flareClamped uses, so a NaN intensity counts as 0.5 here too.
    // Rays, rings and ghosts are left out because the intensity scales them all.
    return !(finite(s.intensity, 0, 1, 0.5f) > 0) && !(finite(s.shadowFade, 0, 1, 0) > 0) &&
           !(finite(s.bloom, 0, 1, 0) > 0);
}

std::vector<VXEffectsPoint> VXEffectsLensFlareGhosts(const VXEffectsLensFlare& raw) {
    const VXEffectsLensFlare s = flareClamped(raw);
    const FlareGeometry g = flareGeometry(s);
    std::vector<VXEffectsPoint> out;
    // With the light at (100, 100) and the camera centre at (300, 200), the first ghost, t = 0.45,
    // lies at (190, 145). The places come back whatever the style is, although the light function
    // draws ghosts for style 1 alone.
    for (const Ghost& ghost : kGhosts)
        out.push_back(VXEffectsPoint{g.lx + ghost.t * (g.cx - g.lx), g.ly + ghost.t * (g.cy - g.ly)});
    return out;
}

// Adds the light of one pixel to out instead of setting it, so the caller has to start from zeros,
// as the renderer does. The settings are clamped and the geometry made anew on each call, so raw
// ones may be passed.
void VXEffectsLensFlareLight(const VXEffectsLensFlare& raw, int32_t x, int32_t y, float out[3]) {
    const VXEffectsLensFlare s = flareClamped(raw);
    const FlareGeometry g = flareGeometry(s);
    const double px = x + 0.5 - g.lx, py = y + 0.5 - g.ly;
    const double d = std::sqrt(px * px + py * py);
    // The core: a bright disc with a soft glow around it.
    const double core = std::exp(-(d * d) / (2.0 * g.core * g.core));
    // The glow falls off exponentially and so has a longer tail than the core's bell curve. At the
    // light itself core and glow add up to 1.35.
    const double glow = 0.35 * std::exp(-d / (g.shortSide * (0.08 + 0.2 * s.effectSize)));
    double light = core + glow;
    double warm = 0.0;
    if (s.style == 0) {
        if (s.rays > 0 && d > 0) {
            const double theta = std::atan2(py, px);
            // The half angle makes the cosine's magnitude peak once for each ray around the
            // circle, and the power of 60 narrows each peak to a thin spoke. With 8 rays, cos(4
            // theta) peaks every 45 degrees.
            const double spoke = std::pow(std::fabs(std::cos(0.5 * s.rays * theta)), 60.0);
            // The rays start outside the core, so the light itself stays the brightest point.
            const double start = 1.0 - std::exp(-(d * d) / (2.0 * g.core * g.core));
            light += s.amount1 * spoke * start * std::exp(-d / (g.shortSide * (0.1 + 0.3 * s.effectSize)));
        }
    } else {
        for (const Ghost& ghost : kGhosts) {
            const double gx = x + 0.5 - (g.lx + ghost.t * (g.cx - g.lx));
            const double gy = y + 0.5 - (g.ly + ghost.t * (g.cy - g.ly));
            const double r = g.core * ghost.radius;
            const double e = std::sqrt(gx * gx + gy * gy) / r;
            // At 1.2 radii the disc's soft edge has reached 0, so leaving out what lies beyond
            // changes nothing.
            if (e >= 1.2) continue;
            // A disc a little brighter at its rim, soft at the edge.
            const double disc = (1.0 - smoothstep(0.85f, 1.2f, float(e))) * (0.6 + 0.4 * e * e);
            const double k = 0.25 * s.amount1 * disc;
            out[0] += float(k * ghost.color[0]);
            out[1] += float(k * ghost.color[1]);
            out[2] += float(k * ghost.color[2]);
        }
        if (s.rings) {
            const double ring = g.shortSide * (0.25 + 0.2 * s.effectSize);
            const double w = g.shortSide * 0.012;
            // A thin ring about the light, 25 % to 45 % of the short side away. Its light is kept
            // apart from the core's because the sums below give it a stronger orange tint.
            warm = 0.12 * std::exp(-((d - ring) * (d - ring)) / (2.0 * w * w));
        }
    }
    out[0] += float(light + warm);
    out[1] += float(light * 0.95 + warm * 0.7);
    out[2] += float(light * 0.85 + warm * 0.4);
}

VXResult VXEffectsLensFlareRender(VXImageRef input, VXImageRef output, const VXEffectsLensFlare& raw,
                                  const VXEffectsRenderOptions& options) {
    const VXEffectsLensFlare s = flareClamped(raw);
    return VXEffectsRenderColorAreas(
        input, output, 0, options, [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
            for (int32_t y = 0; y < t->rect.height; ++y)
                for (int32_t x = 0; x < t->rect.width; ++x) {
                    const size_t i = size_t(y) * size_t(t->rect.width) + size_t(x);
                    float* px[3] = {t->plane(0) + i, t->plane(1) + i, t->plane(2) + i};
                    // The order matters: the bloom raises the highlights, the fade lifts the
                    // shadows, and the light is then screened over the pixel as both have left it.
                    if (s.bloom > 0) {
                        // The brightest highlights, by their luminance, raised in
                        // linear light up to three times: they clip as overexposed.
                        const float k = s.bloom * smoothstep(0.6f, 0.95f, luma(*px[0], *px[1], *px[2]));
                        if (k > 0)
                            for (float* v : px)
                                *v = std::pow(clamp01(std::pow(clamp01(*v), 2.2f) * (1.0f + 2.0f * k)),
                                              1.0f / 2.2f);
                    }
                    if (s.shadowFade > 0)
                        // A matte: black lifted to a quarter at full fade, less
                        // towards white, which stays.
                        for (float* v : px) {
                            // Squaring keeps the lift in the shadows. At full fade 0 becomes 0.25,
                            // 0.5 becomes 0.5625, and 1 stays.
                            const float d = 1.0f - clamp01(*v);
                            *v += 0.25f * s.shadowFade * d * d;
                        }
                    if (!(s.intensity > 0)) continue;
                    float light[3] = {0, 0, 0};
                    VXEffectsLensFlareLight(s, t->rect.x + x, t->rect.y + y, light);
                    for (int32_t c = 0; c < 3; ++c) {
                        // The factor 2 makes an intensity of 0.5 show the light as it was
                        // computed. The upper limit of 1 keeps the screen below within range, so
                        // added light does not darken a pixel.
                        const float l = clamp01(light[c] * s.intensity * 2.0f);
                        if (l <= 0) continue;
                        // Screened in linear light.
                        const float base = std::pow(clamp01(*px[c]), 2.2f);
                        *px[c] = std::pow(1.0f - (1.0f - base) * (1.0f - l), 1.0f / 2.2f);
                    }
                }
            return kVXNoErr;
        });
}

// ---- sunshine
// ----------------------------------------------------------------------------------------------

namespace {
double sunshineSigma(const VXEffectsSunshine& s) {
    // The glow's blur runs from 4 to 24 pixels at scale 1 and shrinks with the render's scale. The
    // setting is brought into range here because the reach function passes raw ones.
    return (4.0 + 20.0 * double(finite(s.glow, 0, 1, 0.5f))) * double(s.scale > 0 ? s.scale : 1.0f);
}
} // namespace

bool VXEffectsSunshineIsNeutral(const VXEffectsSunshine& s) {
    return !(finite(s.amount, 0, 1, 1) > 0);
}

int32_t VXEffectsSunshineReach(const VXEffectsSunshine& s) {
    // Without glow the renderer skips the blur and reads each pixel alone, so no margin is asked
    // for.
    return finite(s.glow, 0, 1, 0.5f) > 0 ? VXEffectsGaussianReach(sunshineSigma(s)) : 0;
}

VXResult VXEffectsSunshineRender(VXImageRef input, VXImageRef output, const VXEffectsSunshine& raw,
                                 const VXEffectsRenderOptions& options) {
    VXEffectsSunshine s = raw;
    s.amount = finite(s.amount, 0, 1, 1);
    s.warmth = finite(s.warmth, 0, 1, 0.5f);
    s.saturation = finite(s.saturation, 0, 1, 0.5f);
    s.glow = finite(s.glow, 0, 1, 0.5f);
    s.fade = finite(s.fade, 0, 1, 0.25f);
    const int32_t margin = VXEffectsSunshineReach(s);
    const double sigma = sunshineSigma(s);
    return VXEffectsRenderColorAreas(
        input, output, margin, options, [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
            const size_t n = t->count();
            float *r = t->plane(0), *g = t->plane(1), *b = t->plane(2);
            // The glow: the highlights above about two thirds, blurred.
            std::vector<float> glow[3];
            if (s.glow > 0) {
                // All three glow planes are made before the loop below writes to the tile. Each
                // needs the untouched r, g and b for its luma mask.
                for (int32_t c = 0; c < 3; ++c) {
                    glow[c].resize(n);
                    const float* p = t->plane(c);
                    for (size_t i = 0; i < n; ++i) {
                        const float y = luma(r[i], g[i], b[i]);
                        glow[c][i] = clamp01(p[i]) * smoothstep(0.55f, 0.95f, y);
                    }
                    VXEffectsGaussianPlane(glow[c].data(), t->rect.width, t->rect.height, sigma);
                }
            }
            for (size_t i = 0; i < n; ++i) {
                float c[3] = {r[i], g[i], b[i]};
                const float y = clamp01(luma(c[0], c[1], c[2]));
                // Warm midtones: red up, blue down, most at middle grey.
                const float mid = 4.0f * y * (1.0f - y);
                const float lift = s.amount * mid;
                // At amount 1, warmth 1 and a luma of 0.5 the offsets are +0.12 for red, +0.05 for
                // green and -0.04 for blue. They fade to nothing at black and white.
                c[0] += lift * (0.04f + 0.08f * s.warmth);
                c[1] += lift * (0.03f + 0.02f * s.warmth);
                c[2] += lift * (0.02f - 0.06f * s.warmth);
                VXEffectsApplySaturation(0.35f * s.amount * s.saturation, &c[0], &c[1], &c[2], 1);
                for (int32_t q = 0; q < 3; ++q) {
                    if (s.glow > 0) {
                        const float top = clamp01(glow[q][i] * 0.8f * s.amount);
                        // A screen, which approaches 1 without passing it: 0.5 under a glow of 0.4
                        // becomes 1 - 0.5 * 0.6 = 0.7.
                        c[q] = 1.0f - (1.0f - clamp01(c[q])) * (1.0f - top);
                    }
                    // Raised blacks.
                    c[q] = c[q] + s.amount * s.fade * 0.12f * (1.0f - clamp01(c[q])) * (1.0f - y);
                }
                r[i] = c[0];
                g[i] = c[1];
                b[i] = c[2];
            }
            return kVXNoErr;
        });
}

// ---- portrait enhancer ---------------------------------------------------------------------------

namespace {
// Declared ahead because portraitOf and the renderer use them before their bodies, some of which
// stand in the second unnamed namespace further down. Within one source file both blocks are the
// same namespace.
VXEffectsPortraitFace portraitFaceOf(const VXEffectsPortraitFace& raw);
void portraitSkin(const VXEffectsPortraitEnhancer& s, VXEffectsColorTile* t);
void portraitSkinView(const VXEffectsPortraitEnhancer& s, VXEffectsColorTile* t);
void portraitFeatures(const VXEffectsPortraitEnhancer& s, VXEffectsColorTile* t);
void portraitFace(const VXEffectsPortraitEnhancer& s, VXEffectsColorTile* t);
// The helpers below rely on settings that have been through here: finite, in range and with a
// positive scale. Doing it twice changes nothing, which matters because the public functions call
// one another with settings already treated.
VXEffectsPortraitEnhancer portraitOf(const VXEffectsPortraitEnhancer& raw) {
    VXEffectsPortraitEnhancer s = raw;
    s.blemishes = finite(s.blemishes, 0, 1, 0.5f);
    s.smoothing = finite(s.smoothing, 0, 1, 0.2f);
    s.shine = finite(s.shine, 0, 1, 0);
    s.skinRange = finite(s.skinRange, 0, 2, 1);
    const float fallback[3] = {192.0f / 255.0f, 100.0f / 255.0f, 57.0f / 255.0f};
    for (int32_t k = 0; k < 3; ++k)
        s.skinColor[k] = std::isfinite(s.skinColor[k]) ? clamp01(s.skinColor[k]) : fallback[k];
    if (!(s.scale > 0) || !std::isfinite(s.scale)) s.scale = 1;
    s.face = portraitFaceOf(s.face);
    s.eyeBrightness = finite(s.eyeBrightness, 0, 1, 0);
    s.eyeWhitening = finite(s.eyeWhitening, 0, 1, 0);
    s.teethWhitening = finite(s.teethWhitening, 0, 1, 0);
    s.lipVibrance = finite(s.lipVibrance, -1, 1, 0);
    s.eyeDetail = finite(s.eyeDetail, 0, 1, 0);
    s.darkCircles = finite(s.darkCircles, 0, 1, 0);
    s.browEnhance = finite(s.browEnhance, 0, 1, 0);
    s.lipBrightness = finite(s.lipBrightness, -1, 1, 0);
    s.lipHue = finite(s.lipHue, -1, 1, 0);
    s.method = s.method == 1 ? 1 : 0;
    s.amount = finite(s.amount, 0, 1, 1);
    s.evenness = finite(s.evenness, 0, 1, 0);
    s.radiusHi = finite(s.radiusHi, 0, 1, 0.5f);
    s.radiusLo = finite(s.radiusLo, 0, 1, 0.5f);
    s.texture = finite(s.texture, 0, 1, 0.5f);
    s.fillLight = finite(s.fillLight, -1, 1, 0);
    s.slimFace = finite(s.slimFace, 0, 1, 0);
    s.leftEyeSize = finite(s.leftEyeSize, 0, 1, 0);
    s.rightEyeSize = finite(s.rightEyeSize, 0, 1, 0);
    return s;
}
// Frequency separation: the fine texture is what a blur of this reach takes
// away; the tones beneath are evened over the wider one.
double portraitFineSigma(const VXEffectsPortraitEnhancer& s) {
    // The texture blur is 1 to 4 pixels wide at scale 1, the tone blur below 2 to 12. Both follow
    // the render's scale.
    return (1.0 + 3.0 * double(s.radiusHi)) * double(s.scale);
}
double portraitToneSigma(const VXEffectsPortraitEnhancer& s) {
    return (2.0 + 10.0 * double(s.radiusLo)) * double(s.scale);
}
// The texture's blur (smoothing) and the surroundings a spot or a shine is
// compared with, in pixels at the render's scale.
double portraitTextureSigma(const VXEffectsPortraitEnhancer& s) {
    return (1.5 + 4.5 * double(s.smoothing)) * double(s.scale);
}
double portraitSurroundSigma(const VXEffectsPortraitEnhancer& s) {
    // Spots, shine and evenness share one blur of the surroundings, so the strongest of the three
    // sets its width.
    return (3.0 + 6.0 * double(std::max({s.blemishes, s.shine, s.evenness}))) * double(s.scale);
}
// What the chosen method changes besides blemishes and shine.
bool portraitSmooths(const VXEffectsPortraitEnhancer& s) {
    // In the second method a texture of 0.5 means a gain of 1, which lays the fine texture back
    // just as it was. With no tone radius either, the skin would come out unchanged.
    return s.method == 1 ? (s.radiusLo > 0 || s.texture != 0.5f) : s.smoothing > 0;
}
bool portraitEvens(const VXEffectsPortraitEnhancer& s) {
    return s.method == 0 && s.evenness > 0;
}
double portraitGuideSigma(const VXEffectsPortraitEnhancer& s) {
    return 2.5 * double(s.scale);
}
// These tests decide which stages run, and the reach is built on them too. They have to follow
// what the stages do: a stage that gains a new setting is skipped for that setting until its test
// knows about it.
bool portraitSkinIsNeutral(const VXEffectsPortraitEnhancer& s) {
    return !s.skinOn || !(s.skinRange > 0) || !(s.amount > 0) ||
           (!(s.blemishes > 0) && !portraitSmooths(s) && !(s.shine > 0) && !portraitEvens(s));
}
bool portraitEyesAreNeutral(const VXEffectsPortraitEnhancer& s) {
    return !s.face.placed || !s.eyesOn || !(s.face.leftEyePlaced || s.face.rightEyePlaced) ||
           (!(s.eyeBrightness > 0) && !(s.eyeWhitening > 0) && !(s.eyeDetail > 0) && !(s.darkCircles > 0) &&
            !(s.browEnhance > 0) && !s.redEyeRemoval);
}
// The blur the iris detail is drawn out of, in render pixels.
double portraitIrisSigma(const VXEffectsPortraitEnhancer& s) {
    // Follows the face's width in pixels instead of the scale: a face 300 wide gives 0.8 + 3.6 =
    // 4.4.
    return 0.8 + 0.012 * double(s.face.width);
}
bool portraitMouthIsNeutral(const VXEffectsPortraitEnhancer& s) {
    return !s.face.placed || !s.mouthOn || !s.face.mouthPlaced ||
           (!(s.teethWhitening > 0 && !s.face.mouthClosed) && s.lipVibrance == 0 && s.lipBrightness == 0 &&
            s.lipHue == 0);
}
bool portraitFaceIsNeutral(const VXEffectsPortraitEnhancer& s) {
    const VXEffectsPortraitFace& f = s.face;
    return !f.placed || !s.faceOn ||
           (s.fillLight == 0 && !(s.slimFace > 0) && !(f.leftEyePlaced && s.leftEyeSize > 0) &&
            !(f.rightEyePlaced && s.rightEyeSize > 0));
}
// The warps. Slimming: inside an ellipse over the cheeks and the jaw a
// pixel takes its colour from further out, by a weight that falls smoothly
// to nothing at the ellipse's edge (the map stays one to one for every
// amount the slider gives). An eye: inside a circle about its centre a
// pixel takes its colour from nearer the centre, most at the middle.
struct PortraitWarp {
    bool slim = false;
    double cx = 0, cy = 0, rx = 0, ry = 0, slimAmount = 0;
    double ux = 1, uy = 0; // across the face (along the eye line)
    struct Eye {
        bool on = false;
        double x = 0, y = 0, radius = 0, amount = 0;
    } eyes[2];
    double reach = 0; // the farthest a colour is taken from
};
PortraitWarp portraitWarpOf(const VXEffectsPortraitEnhancer& s) {
    PortraitWarp w;
    if (portraitFaceIsNeutral(s)) return w;
    const VXEffectsPortraitFace& f = s.face;
    if (s.slimFace > 0) {
        w.slim = true;
        // Across the face: along the eye line when both eyes are placed;
        // down the face: from the eyes towards the mouth.
        double vx = 0, vy = 1;
        if (f.leftEyePlaced && f.rightEyePlaced) {
            const double ex = f.rightEye[0] - f.leftEye[0], ey = f.rightEye[1] - f.leftEye[1];
            const double length = std::hypot(ex, ey);
            if (length > 1e-6) {
                // A unit vector along the eye line, and beside it the same vector turned by a
                // quarter. Level eyes give (1, 0) and (0, 1), which points down the picture.
                w.ux = ex / length;
                w.uy = ey / length;
                vx = -w.uy;
                vy = w.ux;
                if (f.mouthPlaced) {
                    const double mx =
                        (f.mouthLeft[0] + f.mouthRight[0]) / 2 - (f.leftEye[0] + f.rightEye[0]) / 2;
                    const double my =
                        (f.mouthLeft[1] + f.mouthRight[1]) / 2 - (f.leftEye[1] + f.rightEye[1]) / 2;
                    // A negative product means the mouth lies on the other side of the eye line,
                    // as in a picture stored upside down. The direction is then reversed, or the
                    // ellipse would sit on the forehead.
                    if (mx * vx + my * vy < 0) {
                        vx = -vx;
                        vy = -vy;
                    }
                }
            }
        }
        // From just below the eyes to below the chin.
        w.cx = f.x + f.width * 0.5 + vx * f.height * 0.28;
        w.cy = f.y + f.height * 0.5 + vy * f.height * 0.28;
        w.rx = f.width * 0.75;
        w.ry = f.height * 0.42;
        w.slimAmount = 0.2 * s.slimFace;
        // The sideways shift is the distance across the face times slimAmount times a weight of at
        // most 1, so it cannot pass this product inside the ellipse.
        w.reach = std::max(w.reach, w.rx * w.slimAmount);
    }
    const float* centres[2] = {f.leftEye, f.rightEye};
    const bool placed[2] = {f.leftEyePlaced, f.rightEyePlaced};
    const float sizes[2] = {s.leftEyeSize, s.rightEyeSize};
    for (int32_t k = 0; k < 2; ++k) {
        if (!placed[k] || !(sizes[k] > 0)) continue;
        PortraitWarp::Eye& e = w.eyes[k];
        e.on = true;
        e.x = centres[k][0];
        e.y = centres[k][1];
        e.radius = std::max(f.width, f.height) * 0.16;
        e.amount = 0.25 * sizes[k];
        // An eye moves a source point by less than its radius times the amount, since the distance
        // stays below the radius and the weight is at most 1.
        w.reach = std::max(w.reach, e.radius * e.amount);
    }
    return w;
}
// A backward map: for a pixel of the result it gives the place its colour is read from. Outside
// both shapes the coordinates come back exactly as given, and portraitFace tests for that.
void portraitWarpSource(const PortraitWarp& w, double x, double y, double* sx, double* sy) {
    // Slimming of the result, then the eyes enlarged beneath it.
    if (w.slim) {
        const double dx = x - w.cx, dy = y - w.cy;
        // The offset in the face's own axes, a across it and b down it. Only a is stretched below,
        // so a tilted face is slimmed along its own width.
        const double a = dx * w.ux + dy * w.uy, b = -dx * w.uy + dy * w.ux;
        const double r2 = (a / w.rx) * (a / w.rx) + (b / w.ry) * (b / w.ry);
        if (r2 < 1) {
            // The weight is 1 in the middle and meets 0 without a kink at the edge. At r2 = 0.5 it
            // is 0.25, so full slimming stretches a by 1 + 0.2 * 0.25 = 1.05 there.
            const double k = (1 - r2) * (1 - r2);
            const double stretched = a * (1 + w.slimAmount * k);
            x = w.cx + stretched * w.ux - b * w.uy;
            y = w.cy + stretched * w.uy + b * w.ux;
        }
    }
    for (const PortraitWarp::Eye& e : w.eyes) {
        if (!e.on) continue;
        const double dx = x - e.x, dy = y - e.y;
        const double u = (dx * dx + dy * dy) / (e.radius * e.radius);
        if (u >= 1) continue;
        // A factor below 1 reads from nearer the centre, which enlarges. At full size it is 0.75
        // in the middle, where the eye appears a third larger, and returns to 1 at the circle.
        const double k = 1 - e.amount * (1 - u) * (1 - u);
        x = e.x + dx * k;
        y = e.y + dy * k;
    }
    *sx = x;
    *sy = y;
}
int32_t portraitWarpReach(const PortraitWarp& w) {
    // Two pixels more than the farthest shift leave room for rounding and the bilinear neighbours.
    // Without a warp the result is 0, so the tiles do not grow.
    return w.reach > 0 ? int32_t(std::ceil(w.reach)) + 2 : 0;
}
// A soft ellipse: 1 inside, falling to 0 over the outer `feather` share of
// its radii.
float portraitEllipse(double dx, double dy, double rx, double ry, double feather) {
    // Written as a negation so that a NaN radius is caught together with zero and negative ones.
    if (!(rx > 0 && ry > 0)) return 0;
    const double r = std::sqrt((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry));
    // Full cover lasts up to r = 1 - feather: with a feather of 0.6 that is the inner 0.4 of the
    // radii.
    const double c = feather > 0 ? std::clamp((1 - r) / feather, 0.0, 1.0) : (r <= 1 ? 1.0 : 0.0);
    return float(c * c * (3 - 2 * c));
}
// The eyes and the mouth of a face: an eye is an ellipse about its centre a
// little wider than tall, the mouth one over its corners and the lips.
struct PortraitShapes {
    float left = 0, right = 0, mouth = 0; // the cover of each at a pixel
    // About the placed eyes: the middle (iris and pupil), the shadow
    // beneath (the eye itself left out) and the brow band above.
    float iris = 0, under = 0, brow = 0;
};
PortraitShapes portraitShapes(const VXEffectsPortraitFace& f, float x, float y) {
    PortraitShapes out;
    if (!f.placed) return out;
    // The shapes lie along the eye line and the mouth's corners (a tilted
    // head, a photo stored sideways).
    auto along = [](double ax, double ay, double bx, double by, double dx, double dy, double* u, double* v) {
        // Turns an offset into u along the line from a to b and v across it. Two points that
        // nearly coincide give no direction, and the picture's own axes are used.
        const double length = std::hypot(bx - ax, by - ay);
        const double cx = length > 1e-6 ? (bx - ax) / length : 1.0,
                     cy = length > 1e-6 ? (by - ay) / length : 0.0;
        *u = dx * cx + dy * cy;
        *v = -dx * cy + dy * cx;
    };
    const double eyeRx = f.width * 0.12, eyeRy = f.height * 0.08;
    auto eye = [&](const float* centre) {
        // A single placed eye gives no line to lie along, so these plain offsets stand unless both
        // eyes are placed.
        double u = x - centre[0], v = y - centre[1];
        if (f.leftEyePlaced && f.rightEyePlaced)
            along(f.leftEye[0], f.leftEye[1], f.rightEye[0], f.rightEye[1], x - centre[0], y - centre[1], &u,
                  &v);
        return portraitEllipse(u, v, eyeRx, eyeRy, 0.6);
    };
    if (f.leftEyePlaced) out.left = eye(f.leftEye);
    if (f.rightEyePlaced) out.right = eye(f.rightEye);
    // The areas about an eye, across the eye line (v grows downwards).
    auto around = [&](const float* centre, float cover) {
        double u = x - centre[0], v = y - centre[1];
        if (f.leftEyePlaced && f.rightEyePlaced)
            along(f.leftEye[0], f.leftEye[1], f.rightEye[0], f.rightEye[1], x - centre[0], y - centre[1], &u,
                  &v);
        // Both eyes write to the same three fields, so the larger cover wins. The shadow is
        // centred 1.9 eye heights below the eye and the brow 2.6 above: for a face 200 high eyeRy
        // is 16, and they lie about 30 below and 42 above.
        out.iris = std::max(out.iris, portraitEllipse(u, v, eyeRy * 0.9, eyeRy * 0.9, 0.5));
        out.under = std::max(out.under, portraitEllipse(u, v - eyeRy * 1.9, eyeRx * 1.05, eyeRy * 1.0, 0.8) *
                                            (1.0f - cover));
        out.brow = std::max(out.brow, portraitEllipse(u, v + eyeRy * 2.6, eyeRx * 1.5, eyeRy * 1.0, 0.6));
    };
    if (f.leftEyePlaced) around(f.leftEye, out.left);
    if (f.rightEyePlaced) around(f.rightEye, out.right);
    if (f.mouthPlaced) {
        // Half the distance between the corners, plus 4 % of the face's width so that the corners
        // themselves are covered.
        const double half =
            std::hypot(f.mouthRight[0] - f.mouthLeft[0], f.mouthRight[1] - f.mouthLeft[1]) / 2.0 +
            f.width * 0.04;
        const double mx = (f.mouthLeft[0] + f.mouthRight[0]) / 2.0,
                     my = (f.mouthLeft[1] + f.mouthRight[1]) / 2.0;
        double u = 0, v = 0;
        along(f.mouthLeft[0], f.mouthLeft[1], f.mouthRight[0], f.mouthRight[1], x - mx, y - my, &u, &v);
        out.mouth = portraitEllipse(u, v, half, f.height * 0.09, 0.6);
    }
    return out;
}
VXEffectsPortraitFace portraitFaceOf(const VXEffectsPortraitFace& raw) {
    VXEffectsPortraitFace f = raw;
    auto ok = [](float v) { return std::isfinite(v); };
    // Bad numbers clear the flag instead of being repaired. Later code therefore has to look at
    // the flags before it reads a position or a size.
    if (!(f.width > 0 && f.height > 0 && ok(f.width) && ok(f.height) && ok(f.x) && ok(f.y))) f.placed = false;
    f.leftEyePlaced = f.leftEyePlaced && ok(f.leftEye[0]) && ok(f.leftEye[1]);
    f.rightEyePlaced = f.rightEyePlaced && ok(f.rightEye[0]) && ok(f.rightEye[1]);
    f.mouthPlaced = f.mouthPlaced && ok(f.mouthLeft[0]) && ok(f.mouthLeft[1]) && ok(f.mouthRight[0]) &&
                    ok(f.mouthRight[1]);
    return f;
}
} // namespace

float VXEffectsPortraitFeatureCover(const VXEffectsPortraitFace& raw, float x, float y) {
    const PortraitShapes c = portraitShapes(portraitFaceOf(raw), x, y);
    // The parts left uncovered are multiplied, so overlapping shapes do not add up past 1: two
    // covers of 0.5 give 0.75.
    return 1.0f - (1.0f - c.left) * (1.0f - c.right) * (1.0f - c.mouth);
}

bool VXEffectsPortraitEnhancerIsNeutral(const VXEffectsPortraitEnhancer& raw) {
    const VXEffectsPortraitEnhancer s = portraitOf(raw);
    // The skin view replaces the picture by a mask and so is not neutral, even with all retouching
    // off.
    return !s.showSkin && portraitSkinIsNeutral(s) && portraitEyesAreNeutral(s) &&
           portraitMouthIsNeutral(s) && portraitFaceIsNeutral(s);
}

void VXEffectsPortraitWarpSource(const VXEffectsPortraitEnhancer& raw, float x, float y, float* sx,
                                 float* sy) {
    double ox = x, oy = y;
    portraitWarpSource(portraitWarpOf(portraitOf(raw)), x, y, &ox, &oy);
    *sx = float(ox);
    *sy = float(oy);
}

// Says how far around a tile the renderer reads. The stages work on one another's results, so the
// margins of the warp and the iris blur are added to the skin's instead of taking the larger.
int32_t VXEffectsPortraitEnhancerReach(const VXEffectsPortraitEnhancer& raw) {
    const VXEffectsPortraitEnhancer s = portraitOf(raw);
    // The eyes' and the mouth's retouch and the face's light look at each
    // pixel alone; the skin's blurs read around the warped pixels.
    int32_t warp = portraitWarpReach(portraitWarpOf(s));
    // The iris detail reads a small blur round each pixel.
    if (!portraitEyesAreNeutral(s) && s.eyeDetail > 0) warp += VXEffectsGaussianReach(portraitIrisSigma(s));
    // The skin view reads the colour around each pixel only.
    if (s.showSkin) return VXEffectsGaussianReach(portraitGuideSigma(s));
    if (portraitSkinIsNeutral(s)) return warp;
    double sigma = std::max({portraitTextureSigma(s), portraitSurroundSigma(s), portraitGuideSigma(s)});
    if (s.method == 1) sigma = std::max({sigma, portraitFineSigma(s), portraitToneSigma(s)});
    return warp + VXEffectsGaussianReach(sigma);
}

float VXEffectsPortraitEnhancerSkinWeight(const VXEffectsPortraitEnhancer& raw, const float rgb[3]) {
    const VXEffectsPortraitEnhancer s = portraitOf(raw);
    if (!(s.skinRange > 0)) return 0;
    const float sum = rgb[0] + rgb[1] + rgb[2];
    const float skinSum = s.skinColor[0] + s.skinColor[1] + s.skinColor[2];
    // Near black the shares below would be divided by almost nothing, so such a colour is not
    // taken for skin.
    if (!(sum > 1e-4f) || !(skinSum > 1e-4f)) return 0;
    // Chromaticity: the colour without its brightness.
    const float dr = rgb[0] / sum - s.skinColor[0] / skinSum, dg = rgb[1] / sum - s.skinColor[1] / skinSum;
    const float d = std::sqrt(dr * dr + dg * dg);
    // At a range of 1 the weight is full up to a distance of 0.035 from the skin's chromaticity
    // and gone at 0.07. A colour half as bright has the same shares and so the same distance.
    const float tolerance = 0.07f * s.skinRange;
    const float near = 1.0f - smoothstep(0.5f * tolerance, tolerance, d);
    // Shadows too dark to tell skin from hair or cloth stay as they are.
    return near * smoothstep(0.04f, 0.15f, luma(rgb[0], rgb[1], rgb[2]));
}

VXResult VXEffectsPortraitEnhancerRender(VXImageRef input, VXImageRef output,
                                         const VXEffectsPortraitEnhancer& raw,
                                         const VXEffectsRenderOptions& options) {
    const VXEffectsPortraitEnhancer s = portraitOf(raw);
    const int32_t margin = VXEffectsPortraitEnhancerReach(s);
    return VXEffectsRenderColorAreas(input, output, margin, options,
                                     [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
                                         if (s.showSkin) {
                                             portraitSkinView(s, t);
                                             return kVXNoErr;
                                         }
                                         // The order counts: light and warp come first, so the
                                         // skin weights are taken from the pixels as they then
                                         // stand, and the eyes and the mouth are retouched on top
                                         // of the smoothed skin.
                                         if (!portraitFaceIsNeutral(s)) portraitFace(s, t);
                                         if (!portraitSkinIsNeutral(s)) portraitSkin(s, t);
                                         if (!portraitEyesAreNeutral(s) || !portraitMouthIsNeutral(s))
                                             portraitFeatures(s, t);
                                         return kVXNoErr;
                                     });
}

namespace {

// The skin weight of each pixel of an area: what the skin retouch takes.
std::vector<float> portraitSkinWeights(const VXEffectsPortraitEnhancer& s, const VXEffectsColorTile* t) {
    const size_t n = t->count();
    const float* p[3] = {t->plane(0), t->plane(1), t->plane(2)};
    std::vector<float> guide[3], weight(n);
    // Skin is told by the colour around a pixel (a spot or a shine
    // inside the skin is still skin), and only where the pixel itself
    // is not far from skin tones (the skin's edge stays where it is).
    for (int32_t c = 0; c < 3; ++c) {
        guide[c].assign(p[c], p[c] + n);
        VXEffectsGaussianPlane(guide[c].data(), t->rect.width, t->rect.height, portraitGuideSigma(s));
    }
    VXEffectsPortraitEnhancer loose = s;
    // The pixel's own test allows three times the range, up to 2, and serves as a plain yes or no;
    // the graded weight comes from the blurred surroundings.
    loose.skinRange = std::min(2.0f, 3.0f * s.skinRange);
    for (size_t i = 0; i < n; ++i) {
        const float c[3] = {p[0][i], p[1][i], p[2][i]};
        const float around[3] = {guide[0][i], guide[1][i], guide[2][i]};
        weight[i] = VXEffectsPortraitEnhancerSkinWeight(s, around) *
                    (VXEffectsPortraitEnhancerSkinWeight(loose, c) > 0 ? 1.0f : 0.0f);
        // The eyes and the mouth keep their detail.
        if (s.face.placed && weight[i] > 0) {
            // The index is turned back into image coordinates at the pixel's centre, because the
            // face is given in those. Without the tile's origin the features would land elsewhere
            // in each tile.
            const float x = float(t->rect.x) + float(i % size_t(t->rect.width)) + 0.5f;
            const float y = float(t->rect.y) + float(i / size_t(t->rect.width)) + 0.5f;
            weight[i] *= 1.0f - VXEffectsPortraitFeatureCover(s.face, x, y);
        }
    }
    return weight;
}

// The skin selection shown in grey (in place): white is skin.
void portraitSkinView(const VXEffectsPortraitEnhancer& s, VXEffectsColorTile* t) {
    const std::vector<float> weight = portraitSkinWeights(s, t);
    for (int32_t c = 0; c < 3; ++c) {
        float* p = t->plane(c);
        for (size_t i = 0; i < weight.size(); ++i)
            p[i] = weight[i];
    }
}

// The skin retouch of one area (in place).
void portraitSkin(const VXEffectsPortraitEnhancer& s, VXEffectsColorTile* t) {
    const double textureSigma = portraitTextureSigma(s), surroundSigma = portraitSurroundSigma(s);
    const size_t n = t->count();
    float* p[3] = {t->plane(0), t->plane(1), t->plane(2)};
    std::vector<float> texture[3], surround[3];
    const std::vector<float> weight = portraitSkinWeights(s, t);
    // The skin around a pixel: a blur of the skin alone (weighted by
    // the skin weight), so the colours beside the skin never bleed
    // into it.
    auto skinBlur = [&](std::vector<float>* out, double sigma) {
        // The weighted colour is blurred and then divided by the blurred weight. Skin of 0.8
        // beside cloth of weight 0 stays 0.8, where a plain blur would mix the two. With hardly
        // any skin within reach the divisor is useless, and the pixel's own colour is taken.
        std::vector<float> w = weight;
        VXEffectsGaussianPlane(w.data(), t->rect.width, t->rect.height, sigma);
        for (int32_t c = 0; c < 3; ++c) {
            out[c].resize(n);
            for (size_t i = 0; i < n; ++i)
                out[c][i] = p[c][i] * weight[i];
            VXEffectsGaussianPlane(out[c].data(), t->rect.width, t->rect.height, sigma);
            for (size_t i = 0; i < n; ++i)
                out[c][i] = w[i] > 1e-4f ? out[c][i] / w[i] : p[c][i];
        }
    };
    const bool separate = s.method == 1 && portraitSmooths(s);
    std::vector<float> fine[3], tones[3];
    if (separate) {
        skinBlur(fine, portraitFineSigma(s));
        if (s.radiusLo > 0) skinBlur(tones, portraitToneSigma(s));
    } else if (s.method == 0 && s.smoothing > 0) {
        skinBlur(texture, textureSigma);
    }
    const bool evens = portraitEvens(s);
    if (s.blemishes > 0 || s.shine > 0 || evens) skinBlur(surround, surroundSigma);
    // A texture of 0.5 lays the fine detail back as it was, 0 leaves it out and 1 doubles it.
    const float gain = 2.0f * s.texture;
    // The blurs and the weights are complete before this loop starts, so writing in place does not
    // feed a changed pixel into its neighbours.
    for (size_t i = 0; i < n; ++i) {
        const float w = weight[i] * s.amount;
        if (!(w > 0)) continue;
        float c[3] = {p[0][i], p[1][i], p[2][i]};
        const float y = luma(c[0], c[1], c[2]);
        if (separate) {
            // The tones beneath (or the skin without its fine texture)
            // with the texture laid back on top; a step far larger than
            // skin tones (an edge in the face) is kept.
            const std::vector<float>* base = s.radiusLo > 0 ? tones : fine;
            const float by = luma(base[0][i], base[1][i], base[2][i]);
            const float keep = 1.0f - smoothstep(0.05f, 0.15f, std::fabs(by - y));
            const float k = w * keep;
            for (int32_t q = 0; q < 3; ++q) {
                // With a pixel of 0.62, a fine blur of 0.60 and a base of 0.55, a gain of 1 gives
                // 0.57: the tone moves while the 0.02 of texture stays.
                const float result = base[q][i] + gain * (c[q] - fine[q][i]);
                c[q] += (result - c[q]) * k;
            }
        } else if (s.method == 0 && s.smoothing > 0) {
            // Texture within skin tones is evened; an edge (a step
            // far larger than skin texture) is kept.
            const float ty = luma(texture[0][i], texture[1][i], texture[2][i]);
            const float step = std::fabs(ty - y);
            const float keep = 1.0f - smoothstep(0.04f, 0.12f, step);
            // The smoothing setting acts twice: it widens the blur through the sigma and scales
            // how far the pixel moves towards it.
            const float k = s.smoothing * w * keep;
            for (int32_t q = 0; q < 3; ++q)
                c[q] += (texture[q][i] - c[q]) * k;
        }
        if (s.blemishes > 0 || s.shine > 0) {
            // The comparison uses y, the luma from before the smoothing, so a spot is judged by
            // its original depth even when the step above has already softened it.
            const float sy = luma(surround[0][i], surround[1][i], surround[2][i]);
            // A spot darker than the skin around it is lifted to it.
            const float dark = s.blemishes > 0 ? smoothstep(0.01f, 0.08f, sy - y) * s.blemishes : 0.0f;
            // A bright shine is toned down towards the skin around it.
            const float bright =
                s.shine > 0 ? smoothstep(0.02f, 0.1f, y - sy) * smoothstep(0.45f, 0.8f, y) * s.shine : 0.0f;
            // A pixel is either darker or brighter than its surroundings, so at most one of the
            // two terms is above 0.
            const float k = std::min(1.0f, dark + bright) * w;
            for (int32_t q = 0; q < 3; ++q)
                c[q] += (surround[q][i] - c[q]) * k;
        }
        if (evens) {
            // The hue of the skin around, at this pixel's own lightness.
            const float sy = luma(surround[0][i], surround[1][i], surround[2][i]);
            if (sy > 1e-4f) {
                const float cy = luma(c[0], c[1], c[2]);
                // Scaling the surroundings by cy / sy gives them this pixel's luma. With sy = 0.5
                // and cy = 0.4 the factor is 0.8, and the mix changes the colour but not the
                // lightness.
                const float k = s.evenness * w;
                for (int32_t q = 0; q < 3; ++q)
                    c[q] += (surround[q][i] * (cy / sy) - c[q]) * k;
            }
        }
        p[0][i] = c[0];
        p[1][i] = c[1];
        p[2][i] = c[2];
    }
}

// The eyes' and the mouth's retouch of one area (in place).
void portraitFeatures(const VXEffectsPortraitEnhancer& s, VXEffectsColorTile* t) {
    const bool eyes = !portraitEyesAreNeutral(s), mouth = !portraitMouthIsNeutral(s);
    const size_t n = t->count();
    float* p[3] = {t->plane(0), t->plane(1), t->plane(2)};
    const size_t width = size_t(t->rect.width);
    // The iris detail is what a small blur takes away.
    std::vector<float> soft[3];
    if (eyes && s.eyeDetail > 0)
        for (int32_t c = 0; c < 3; ++c) {
            // Blurred copies made before the loop, which writes to the planes in place.
            soft[c].assign(p[c], p[c] + n);
            VXEffectsGaussianPlane(soft[c].data(), t->rect.width, t->rect.height, portraitIrisSigma(s));
        }
    // The lips' hue turns about the grey axis.
    const double angle = double(s.lipHue) * 30.0 * 3.14159265358979 / 180.0;
    const float cosA = float(std::cos(angle)), sinA = float(std::sin(angle));
    const float third = (1.0f - cosA) / 3.0f, root = sinA / std::sqrt(3.0f);
    // A rotation about the axis on which r, g and b are equal. Each row adds up to cosA + 3 *
    // third = 1, so greys stay as they are. The full setting turns by 30 degrees, and 0 gives the
    // identity.
    const float turn[3][3] = {{cosA + third, third - root, third + root},
                              {third + root, cosA + third, third - root},
                              {third - root, third + root, cosA + third}};
    for (size_t i = 0; i < n; ++i) {
        const float x = float(t->rect.x) + float(i % width) + 0.5f;
        const float y = float(t->rect.y) + float(i / width) + 0.5f;
        const PortraitShapes shape = portraitShapes(s.face, x, y);
        const float eye = eyes ? std::max(shape.left, shape.right) : 0.0f;
        const float lips = mouth ? shape.mouth : 0.0f;
        // The shadow and brow bands lie beside the eyes' own ellipses, so they need a test of
        // their own to get past the early exit below.
        const bool about = eyes && (shape.under > 0 || shape.brow > 0);
        if (!(eye > 0) && !(lips > 0) && !about) continue;
        float c[3] = {p[0][i], p[1][i], p[2][i]};
        // Saturation, luma and the whiteness made from them describe the pixel as it came in. The
        // steps below change c but go on using these values.
        const float hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
        const float saturation = hi > 1e-4f ? (hi - lo) / hi : 0.0f;
        const float l = luma(c[0], c[1], c[2]);
        // Whites (of the eyes, the teeth): bright, pale and not of the
        // skin's colour (pale skin round them stays as it is); they lose
        // their cast and gain a little light.
        const float white = smoothstep(0.3f, 0.6f, l) * (1.0f - smoothstep(0.12f, 0.3f, saturation)) *
                            (1.0f - VXEffectsPortraitEnhancerSkinWeight(s, c));
        if (eye > 0) {
            if (s.eyeBrightness > 0) {
                const float k = 1.0f + 0.35f * s.eyeBrightness * eye;
                for (float& v : c)
                    v = std::min(1.0f, v * k);
            }
            if (s.eyeWhitening > 0) {
                const float k = s.eyeWhitening * eye * white;
                // All three channels move towards one grey a little brighter than the pixel's
                // current luma, which takes out a colour cast and lightens at the same time.
                const float target = std::min(1.0f, luma(c[0], c[1], c[2]) * 1.08f);
                for (float& v : c)
                    v += (target - v) * k;
            }
            if (s.eyeDetail > 0 && shape.iris > 0) {
                // The detail is the difference between the untouched plane and its blur, not taken
                // from c, so the brightening above does not enter into it.
                const float k = 1.5f * s.eyeDetail * shape.iris * eye;
                for (int32_t q = 0; q < 3; ++q)
                    c[q] = std::clamp(c[q] + (p[q][i] - soft[q][i]) * k, 0.0f, 1.0f);
            }
            if (s.redEyeRemoval && shape.iris > 0) {
                // A red pupil: red far above green and blue, not skin.
                const float other = std::max(c[1], c[2]);
                const float red = smoothstep(0.08f, 0.25f, c[0] - other) *
                                  (1.0f - VXEffectsPortraitEnhancerSkinWeight(s, c)) * shape.iris * eye;
                // Red is brought just below the larger of the other two. Under a full mask a pupil
                // of (0.8, 0.2, 0.2) gets a red of 0.18.
                c[0] += (other * 0.9f - c[0]) * red;
            }
        }
        if (about && shape.under > 0 && s.darkCircles > 0) {
            // The shadow's darker tones are lifted, the light ones kept.
            const float k = s.darkCircles * shape.under * (1.0f - smoothstep(0.55f, 0.9f, l));
            // At most 22 % of the way to white, by a step that shrinks as a channel nears 1.
            for (float& v : c)
                v = std::min(1.0f, v + (1.0f - v) * 0.22f * k);
        }
        if (about && shape.brow > 0 && s.browEnhance > 0) {
            // The brows' dark hairs, not the skin between them.
            const float hair = 1.0f - smoothstep(0.15f, 0.5f, l);
            // Dark pixels in the brow band count in full up to a luma of 0.15 and not at all from
            // 0.5, and the darkening is at most 40 %.
            const float k = s.browEnhance * shape.brow * hair;
            for (float& v : c)
                v *= 1.0f - 0.4f * k;
        }
        if (lips > 0) {
            if (s.teethWhitening > 0 && !s.face.mouthClosed) {
                // The lips and the teeth share one mouth shape; the whiteness factor is what
                // singles out the teeth here, and the redness singles out the lips below.
                const float k = s.teethWhitening * lips * white;
                const float target = std::min(1.0f, l * 1.1f);
                for (float& v : c)
                    v += (target - v) * k;
            }
            if (s.lipVibrance != 0) {
                // Lips: red over green and blue.
                const float red = smoothstep(0.04f, 0.16f, c[0] - std::max(c[1], c[2]));
                // Spreads the channels about their luma: a setting of 1 makes the differences 1.8
                // times as large on full red lips, and -1 leaves 0.2 of them, nearly grey.
                const float k = 1.0f + 0.8f * s.lipVibrance * lips * red;
                const float m = luma(c[0], c[1], c[2]);
                for (float& v : c)
                    v = std::clamp(m + (v - m) * k, 0.0f, 1.0f);
            }
            if (s.lipBrightness != 0 || s.lipHue != 0) {
                // Measured again because the vibrance step may have changed how far red stands
                // above the others.
                const float red = smoothstep(0.04f, 0.16f, c[0] - std::max(c[1], c[2])) * lips;
                if (s.lipHue != 0 && red > 0) {
                    float turned[3];
                    for (int32_t q = 0; q < 3; ++q)
                        turned[q] = turn[q][0] * c[0] + turn[q][1] * c[1] + turn[q][2] * c[2];
                    // Mixed by the redness, so pale teeth inside the mouth's ellipse keep their
                    // hue.
                    for (int32_t q = 0; q < 3; ++q)
                        c[q] = std::clamp(c[q] + (turned[q] - c[q]) * red, 0.0f, 1.0f);
                }
                if (s.lipBrightness != 0 && red > 0) {
                    // Lighter towards white (so bright lips do not clip),
                    // darker towards black.
                    const float k = 0.35f * s.lipBrightness * red;
                    for (float& v : c)
                        v = std::clamp(k > 0 ? v + (1.0f - v) * k : v * (1.0f + k), 0.0f, 1.0f);
                }
            }
        }
        p[0][i] = c[0];
        p[1][i] = c[1];
        p[2][i] = c[2];
    }
}

// The face section of one area (in place): the face's light first, then the
// warps, which read the lit area (so the light moves with the face).
void portraitFace(const VXEffectsPortraitEnhancer& s, VXEffectsColorTile* t) {
    const VXEffectsPortraitFace& f = s.face;
    const size_t n = t->count();
    const int32_t width = t->rect.width, height = t->rect.height;
    float* p[3] = {t->plane(0), t->plane(1), t->plane(2)};
    if (s.fillLight != 0) {
        const double cx = f.x + f.width * 0.5, cy = f.y + f.height * 0.55;
        const double rx = f.width * 0.55, ry = f.height * 0.65;
        VXEffectsPortraitEnhancer loose = s;
        // A wider skin range than the retouch uses, so that unevenly lit skin still counts as skin
        // for the light.
        loose.skinRange = std::min(2.0f, 3.0f * s.skinRange);
        for (size_t i = 0; i < n; ++i) {
            const float x = float(t->rect.x) + float(i % size_t(width)) + 0.5f;
            const float y = float(t->rect.y) + float(i / size_t(width)) + 0.5f;
            const float mask = portraitEllipse(x - cx, y - cy, rx, ry, 0.4);
            if (!(mask > 0)) continue;
            float c[3] = {p[0][i], p[1][i], p[2][i]};
            // Hair and what shows round the face take less of it.
            const float k =
                s.fillLight * mask * (0.35f + 0.65f * VXEffectsPortraitEnhancerSkinWeight(loose, c));
            const float l = clamp01(luma(c[0], c[1], c[2]));
            // The ratio below divides by the luma, so black pixels are left out; they would gain
            // nothing anyway.
            if (!(l > 1e-4f)) continue;
            // Most in the midtones, so highlights do not clip and shadows
            // do not block.
            const float lit = std::clamp(l + 0.9f * k * l * (1.0f - l), 0.0f, 1.0f);
            // One ratio for all three channels keeps the hue. With l = 0.5 and k = 1 the lit level
            // is 0.5 + 0.9 * 0.25 = 0.725 and the ratio 1.45.
            const float ratio = lit / l;
            for (int32_t q = 0; q < 3; ++q)
                p[q][i] = std::clamp(c[q] * ratio, 0.0f, 1.0f);
        }
    }
    const PortraitWarp warp = portraitWarpOf(s);
    if (!(warp.reach > 0)) return;
    // Only the part of the area the warps reach changes.
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    auto cover = [&](double cx, double cy, double rx, double ry) {
        x0 = std::min(x0, cx - rx);
        y0 = std::min(y0, cy - ry);
        x1 = std::max(x1, cx + rx);
        y1 = std::max(y1, cy + ry);
    };
    // The ellipse may lie tilted along the eye line, so a square of its larger radius is taken,
    // which holds it at any angle.
    if (warp.slim) cover(warp.cx, warp.cy, std::max(warp.rx, warp.ry), std::max(warp.rx, warp.ry));
    for (const PortraitWarp::Eye& e : warp.eyes)
        if (e.on) cover(e.x, e.y, e.radius, e.radius);
    // From image coordinates to indexes of this area, cut to its size. A tile away from the face
    // ends up with an empty range and returns before the copy is made.
    const int32_t ax0 = std::max(0, int32_t(std::floor(x0)) - t->rect.x);
    const int32_t ay0 = std::max(0, int32_t(std::floor(y0)) - t->rect.y);
    const int32_t ax1 = std::min(width, int32_t(std::ceil(x1)) - t->rect.x + 1);
    const int32_t ay1 = std::min(height, int32_t(std::ceil(y1)) - t->rect.y + 1);
    if (ax0 >= ax1 || ay0 >= ay1) return;
    // The warp reads from places the loop may already have written, so it needs the area as it
    // was, with the light applied.
    const std::vector<float> source = t->planes;
    for (int32_t yy = ay0; yy < ay1; ++yy) {
        for (int32_t xx = ax0; xx < ax1; ++xx) {
            const double px = double(t->rect.x) + xx + 0.5, py = double(t->rect.y) + yy + 0.5;
            double sx = px, sy = py;
            portraitWarpSource(warp, px, py, &sx, &sy);
            // Outside the warps the map hands back the same numbers, so the exact comparison holds
            // and these pixels are not resampled.
            if (sx == px && sy == py) continue;
            // Bilinear, in the area's pixels (pixel centres at + 0.5),
            // held at its edges (beyond the warp's reach of every tile).
            const double fx = std::clamp(sx - t->rect.x - 0.5, 0.0, double(width - 1));
            const double fy = std::clamp(sy - t->rect.y - 0.5, 0.0, double(height - 1));
            // The left neighbour is held one short of the last column. At the far edge fx = width
            // - 1 gives ix = width - 2 and a weight of 1, which is the last pixel; an area one
            // pixel wide uses column 0 for both.
            const int32_t ix = std::min(int32_t(fx), width - 2 < 0 ? 0 : width - 2);
            const int32_t iy = std::min(int32_t(fy), height - 2 < 0 ? 0 : height - 2);
            const int32_t jx = std::min(ix + 1, width - 1), jy = std::min(iy + 1, height - 1);
            const float wx = float(fx - ix), wy = float(fy - iy);
            const size_t out = size_t(yy) * size_t(width) + size_t(xx);
            for (int32_t q = 0; q < 3; ++q) {
                const float* src = source.data() + size_t(q) * n;
                const float a = src[size_t(iy) * width + ix], b = src[size_t(iy) * width + jx];
                const float c = src[size_t(jy) * width + ix], d = src[size_t(jy) * width + jx];
                p[q][out] = (a + (b - a) * wx) * (1 - wy) + (c + (d - c) * wx) * wy;
            }
        }
    }
}

} // namespace
