#include "vx/effects/VXEffectsHDRLook.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "VXEffectsLocal.h"
#include "vx/core/VXLog.h"

namespace {

// Lengths at 100 %: the base's scale (wide: the range compression follows
// large areas), clarity's (mid-sized structure), grunge's (fine texture)
// and the glow's spread.
constexpr float kBaseRadius = 40.0f;
constexpr float kLookClarityRadius = 10.0f;
constexpr float kGrungeRadius = 3.0f;
constexpr float kGlowRadius = 16.0f;
// Log luminance is kept in -14 ... 5 (a ten-thousandth of white to 32 times
// white).
constexpr float kLogLo = -14.0f, kLogHi = 5.0f;
constexpr float kAnchor = -2.4739f; // log2 of middle grey
// The edge-aware smoothing's regularisation (log2 units squared): texture
// whose spread is well below this is smoothed, edges well above it stay.
constexpr float kEdgeEps = 0.02f;

float clampLook(float v, float lo, float hi) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f;
}

int32_t scaled(float radius, float scale) {
    return std::max(1, int32_t(std::lround(radius * scale)));
}

} // namespace

VXEffectsHDRLookSettings VXEffectsHDRLookClamped(const VXEffectsHDRLookSettings& s) {
    VXEffectsHDRLookSettings c = s;
    c.compression = clampLook(s.compression, 0, 1);
    for (float* v : {&c.detail, &c.clarity, &c.hilights, &c.shadows, &c.vibrance, &c.glow, &c.grunge})
        *v = clampLook(*v, -1, 1);
    c.scale = std::isfinite(s.scale) && s.scale > 0 ? s.scale : 1.0f;
    return c;
}

bool VXEffectsHDRLookIsNeutral(const VXEffectsHDRLookSettings& raw) {
    const VXEffectsHDRLookSettings s = VXEffectsHDRLookClamped(raw);
    return s.compression == 0 && s.detail == 0 && s.clarity == 0 && s.hilights == 0 && s.shadows == 0 &&
           s.vibrance == 0 && s.glow == 0 && s.grunge == 0;
}

int32_t VXEffectsHDRLookReach(const VXEffectsHDRLookSettings& raw) {
    const VXEffectsHDRLookSettings s = VXEffectsHDRLookClamped(raw);
    // Each guided layer reads two box radii (the clarity and grunge layers
    // are given three, as when they were blurs: a wider margin changes no
    // pixel); the glow works on the toned result.
    const int32_t logReach =
        std::max({2 * scaled(kBaseRadius, s.scale), 3 * scaled(kLookClarityRadius, s.scale),
                  3 * scaled(kGrungeRadius, s.scale)});
    return logReach + (s.glow != 0 ? 3 * scaled(kGlowRadius, s.scale) : 0);
}

VXResult VXEffectsHDRLookRender(VXImageRef input, VXImageRef output, const VXEffectsHDRLookSettings& raw,
                                const VXEffectsToneCurve& curve, const VXEffectsRenderOptions& options) {
    if (!vxeffects::renderPairFits(input, output)) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect inB = VXImageGetBounds(input), outB = VXImageGetBounds(output);
    const VXEffectsHDRLookSettings s = VXEffectsHDRLookClamped(raw);
    const float* luma = curve.lumaWeights();
    const int32_t rBase = scaled(kBaseRadius, s.scale), rClarity = scaled(kLookClarityRadius, s.scale);
    const int32_t rGrunge = scaled(kGrungeRadius, s.scale), rGlow = scaled(kGlowRadius, s.scale);
    const int32_t reach = VXEffectsHDRLookReach(s);
    // A worker holds its tile's whole area (the tile and the look's wide
    // margin) in a dozen or so float planes. On a photo not much larger
    // than a few tiles those areas overlap over most of it, and all the
    // workers at once held several times the photo's own planes (a 1 MP
    // merge's save: about 80 MB of tiles on 15 workers). The workers are
    // limited so that their areas together stay within twice the photo's
    // (at least one); a large photo keeps them all. Tiles do not depend on
    // each other: the same pixels on any number of workers.
    VXEffectsRenderOptions o = options;
    {
        const int64_t tw = o.tileWidth > 0 ? std::min(o.tileWidth, outB.width) : outB.width;
        const int64_t th = std::min(std::max(1, o.tileHeight), outB.height);
        const double area = double(std::min<int64_t>(tw + 2 * int64_t(reach), inB.width)) *
                            double(std::min<int64_t>(th + 2 * int64_t(reach), inB.height));
        const double photo = double(outB.width) * double(outB.height);
        const int32_t fit = int32_t(std::clamp(std::floor(2.0 * photo / std::max(1.0, area)), 1.0, 1024.0));
        const int32_t asked = o.threads > 0 ? o.threads : VXEffectsWorkerCount();
        o.threads = std::max(1, std::min(asked, fit));
    }
    return VXEffectsRenderTiles(outB, inB, reach, o, [&](const VXRect& tile, const VXRect& area, int32_t) {
        VXEffectsLinearTile t;
        if (VXResult err = VXEffectsDecodeTile(input, area, curve, &t)) return err;
        const int32_t w = area.width, h = area.height;
        const size_t n = size_t(w) * size_t(h);
        const bool colour = t.colorPlanes >= 3;
        float* pr = t.plane(0);
        float* pg = colour ? t.plane(1) : pr;
        float* pb = colour ? t.plane(2) : pr;
        try {
            std::vector<float> y(n), logY(n);
            for (size_t i = 0; i < n; ++i) {
                y[i] = colour ? luma[0] * pr[i] + luma[1] * pg[i] + luma[2] * pb[i] : pr[i];
                logY[i] = std::clamp(std::log2(std::max(y[i], 0.0f) + 1e-4f), kLogLo, kLogHi);
            }
            // Every layer the look lifts or compresses is split off by
            // edge-aware smoothing: across an edge stronger than about
            // half a stop the smooth layer keeps the edge, so the edge
            // goes with the base (compressed with it) and no rim of
            // lifted or lowered light forms on either side of it.
            std::vector<float> base = logY, mid = logY, fine = logY;
            vxeffects::guidedFilter(base, w, h, rBase, kEdgeEps, kLogLo, kLogHi);
            if (s.clarity != 0) vxeffects::guidedFilter(mid, w, h, rClarity, kEdgeEps, kLogLo, kLogHi);
            if (s.grunge != 0) vxeffects::guidedFilter(fine, w, h, rGrunge, kEdgeEps, kLogLo, kLogHi);
            for (size_t i = 0; i < n; ++i) {
                float b = base[i];
                const float large = logY[i] - b;
                // Range compression about middle grey, eased out towards
                // white so that white stays white: pulling white itself
                // down would turn blown sky into a flat grey. Light
                // beyond white (a merge pushed up) comes back towards it.
                const float keep = 1.0f - 0.75f * s.compression;
                const float t = std::clamp((b - kAnchor) / -kAnchor, 0.0f, 1.0f);
                const float toWhite = t * t * t * t;
                if (b <= 0.0f)
                    b = (kAnchor + (b - kAnchor) * keep) * (1.0f - toWhite) + b * toWhite;
                else
                    b *= keep;
                // Then the base bent: shadows lift below the anchor,
                // highlights come down above it (and white stays).
                const float below = std::clamp((kAnchor - b) / 6.0f, 0.0f, 1.0f);
                const float above = std::clamp((b - kAnchor) / 3.0f, 0.0f, 1.0f);
                b += 2.0f * s.shadows * below * (1.0f - below) * 4.0f * 0.5f;
                b -= 1.5f * s.hilights * above * (1.0f - toWhite);
                float l = b + large * (1.0f + 1.5f * s.detail);
                if (s.clarity != 0) l += 1.2f * s.clarity * (logY[i] - mid[i]);
                if (s.grunge != 0) l += 2.5f * s.grunge * (logY[i] - fine[i]);
                const float ny = std::max(0.0f, std::exp2(std::clamp(l, kLogLo, kLogHi)) - 1e-4f);
                const float gain = y[i] > 1e-6f ? ny / y[i] : 1.0f;
                pr[i] *= gain;
                if (colour) {
                    pg[i] *= gain;
                    pb[i] *= gain;
                    // Vibrance, and grunge's duller colour.
                    const float k = s.vibrance * 0.6f - std::max(0.0f, s.grunge) * 0.5f;
                    if (k != 0) {
                        const float hi = std::max({pr[i], pg[i], pb[i]}),
                                    lo = std::min({pr[i], pg[i], pb[i]});
                        const float sat = hi > 0 ? std::clamp((hi - lo) / hi, 0.0f, 1.0f) : 0.0f;
                        const float f = 1.0f + k * (k > 0 ? 1.0f - sat : 1.0f);
                        const float yy = luma[0] * pr[i] + luma[1] * pg[i] + luma[2] * pb[i];
                        pr[i] = yy + (pr[i] - yy) * f;
                        pg[i] = yy + (pg[i] - yy) * f;
                        pb[i] = yy + (pb[i] - yy) * f;
                    }
                }
            }
            if (s.glow != 0) {
                // The highlights, blurred, screened back over the image.
                for (int32_t c = 0; c < (colour ? 3 : 1); ++c) {
                    float* p = t.plane(c);
                    std::vector<float> bright(n);
                    for (size_t i = 0; i < n; ++i)
                        bright[i] = std::clamp(p[i] - 0.25f, 0.0f, 1.0f) / 0.75f;
                    vxeffects::blurPlane(bright, w, h, rGlow, 3, 0.0f, 1.0f);
                    const float g = 0.6f * s.glow;
                    for (size_t i = 0; i < n; ++i) {
                        const float v = std::clamp(p[i], 0.0f, 1.0f);
                        // The glow softens the light where it is: the
                        // highlights and the bright half of the
                        // midtones take all of it, shadows none, so the
                        // shadows beside a bright edge stay dark.
                        const float own = g * bright[i] * std::clamp((v - 0.1f) / 0.3f, 0.0f, 1.0f);
                        p[i] = g > 0 ? 1.0f - (1.0f - v) * (1.0f - own) : v * (1.0f + own);
                    }
                }
            }
        } catch (const std::bad_alloc&) {
            return VX_LOG_EVENT(kVXErrNoMemory);
        }
        return VXEffectsEncodeTile(t, tile, curve, input, output);
    });
}
