// The per-pixel looks' vector loops, compiled once per instruction set (see
// the engine's stng_core/simd_dispatch.h for the rules they follow: the
// portable loop's arithmetic in its order, dispatch once per row). Every
// build, AVX-512 included, is checked against the portable loops by the
// looks' tests.
#undef HWY_TARGET_INCLUDE
// Highway's foreach_target.h includes this name again for each further target, so it has to follow
// the file if that is renamed. Code outside the HWY_ONCE block is compiled on each of those passes
// and must tolerate the repetition.
#define HWY_TARGET_INCLUDE "VXEffectsLooksKernels.cpp" // this very file
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "VXEffectsLocal.h"
#include "stng_core/simd_dispatch.h"
#include "vx/effects/VXEffectsCreative.h"
#include "vx/effects/VXEffectsLooks.h"

// Code between this and HWY_AFTER_NAMESPACE is built with the current target's instruction set
// enabled. A vector helper placed outside the pair would lack those attributes and could fail to
// inline into the kernels.
HWY_BEFORE_NAMESPACE();
namespace vxeffectslooks {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Built from comparisons rather than Min and Max so that NaN has one outcome: it fails the
// greater-than-zero test and becomes 0.
template <class D> HWY_INLINE hn::Vec<D> clamp01(D d, hn::Vec<D> v) {
    const auto one = hn::Set(d, 1.0f);
    return hn::IfThenElse(hn::Gt(v, hn::Zero(d)), hn::IfThenElse(hn::Lt(v, one), v, one), hn::Zero(d));
}

// smoothstep(e0, e1, x) of the looks (a step at e0 when e1 <= e0).
template <class D> HWY_INLINE hn::Vec<D> smoothstep(D d, float e0, float e1, hn::Vec<D> x) {
    // The edges are plain floats, the same for all lanes, so an ordinary branch serves. It also
    // keeps a zero or negative width out of the division below.
    if (e1 <= e0) return hn::IfThenElse(hn::Ge(x, hn::Set(d, e0)), hn::Set(d, 1.0f), hn::Zero(d));
    // With e0 = 0.15, e1 = 0.85 and x = 0.325, t is 0.25 and the result 0.25 * 0.25 * (3 - 0.5) =
    // 0.15625.
    const auto t = clamp01(d, hn::Div(hn::Sub(x, hn::Set(d, e0)), hn::Set(d, e1 - e0)));
    return hn::Mul(hn::Mul(t, t), hn::Sub(hn::Set(d, 3.0f), hn::Mul(hn::Set(d, 2.0f), t)));
}

// The split tone laid on by a blend mode: the blend in doubles, as the
// document's blend modes are, a float for each of their lanes.
size_t SplitToneBlendKernel(const vxeffects::SplitToneRow& s, float* r, float* g, float* b, size_t n) {
    // The double vector sets the step and the float tag is rebound to the same lane count, so
    // PromoteTo and DemoteTo map lane for lane. A full-width float tag here would hold twice as
    // many lanes as one double vector.
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> d;
    const size_t lanes = hn::Lanes(dd);
    const auto l0 = hn::Set(d, kVXEffectsLuma[0]), l1 = hn::Set(d, kVXEffectsLuma[1]),
               l2 = hn::Set(d, kVXEffectsLuma[2]);
    const auto one = hn::Set(d, 1.0f), half = hn::Set(d, 0.5f);
    const auto oneD = hn::Set(dd, 1.0);
    // Index 0 is the highlight and 1 the shadow; weights[] below follows the same order.
    const float* colours[2] = {s.hilite, s.shadow};
    double top[2][3];
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t q = 0; q < 3; ++q) {
            const float c = colours[k][q];
            // The scalar twin of clamp01, NaN to 0 included, done once per call because the tint
            // is the same for the whole row.
            top[k][q] = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
        }
    float* planes[3] = {r, g, b};
    size_t i = 0;
    // Only whole vectors are processed. With 4 lanes and n = 10 the loop stops at i = 8, and
    // pixels 8 and 9 keep their input.
    for (; i + lanes <= n; i += lanes) {
        const hn::Vec<decltype(d)> c[3] = {hn::LoadU(d, r + i), hn::LoadU(d, g + i), hn::LoadU(d, b + i)};
        // Separate Mul and Add in this grouping, not MulAdd: a fused step rounds once instead of
        // twice and would drift from the portable arithmetic.
        const auto y = clamp01(d, hn::Add(hn::Add(hn::Mul(l0, c[0]), hn::Mul(l1, c[1])), hn::Mul(l2, c[2])));
        // The highlight share rises over 0.35 either side of the pivot, and the shadow takes the
        // remainder. With a pivot of 0.5, a luma of 0.15 is all shadow, 0.85 all highlight, and
        // 0.5 gives each half.
        const auto wh = smoothstep(d, s.pivot - 0.35f, s.pivot + 0.35f, y);
        const hn::Vec<decltype(d)> weights[2] = {hn::Mul(hn::Set(d, s.hiliteAmount), wh),
                                                 hn::Mul(hn::Set(d, s.shadowAmount), hn::Sub(one, wh))};
        hn::Vec<decltype(d)> out[3] = {c[0], c[1], c[2]};
        for (int32_t k = 0; k < 2; ++k) {
            // A zero, negative or NaN weight selects the old value, so such a lane passes through
            // unchanged.
            const auto used = hn::Gt(weights[k], hn::Zero(d));
            // Half the weight is applied, so an amount of 1 goes halfway to the blend. Multiply
            // with c = 0.8 and a tint of 0.5 gives 0.4, and the pixel ends at 0.8 + 0.5 * (0.4 -
            // 0.8) = 0.6.
            const auto kw = hn::Mul(half, weights[k]);
            for (int32_t q = 0; q < 3; ++q) {
                // Only the blend's input is clamped. The difference below is taken from the
                // unclamped c[q], so an input outside 0 to 1 is pulled toward the blend but not
                // cut off first.
                const auto bq = hn::PromoteTo(dd, clamp01(d, c[q]));
                const auto t = hn::Set(dd, top[k][q]);
                hn::Vec<decltype(dd)> v;
                switch (s.mode) {
                case 1: // multiply
                    v = hn::Mul(bq, t);
                    break;
                case 2: // screen
                    v = hn::Sub(oneD, hn::Mul(hn::Sub(oneD, bq), hn::Sub(oneD, t)));
                    break;
                case 4: // darken
                    v = hn::Min(bq, t);
                    break;
                // Takes mode 3 and any other positive mode without a case above; modes of 0 or
                // less do not get here from SplitToneKernel.
                default: // lighten
                    v = hn::Max(bq, t);
                    break;
                }
                const auto mixed = hn::DemoteTo(d, v);
                // Both tints are blended against the source c[q] and their shifts added up in
                // out[q]. Feeding out[q] into the second blend would make the result depend on the
                // order of the two.
                out[q] = hn::IfThenElse(used, hn::Add(out[q], hn::Mul(kw, hn::Sub(mixed, c[q]))), out[q]);
            }
        }
        for (int32_t q = 0; q < 3; ++q)
            hn::StoreU(out[q], d, planes[q] + i);
    }
    return i;
}

size_t SplitToneKernel(const vxeffects::SplitToneRow& s, float* r, float* g, float* b, size_t n) {
    // A positive mode goes to the double-precision blend, whose smaller step can leave a different
    // tail, so its count is returned as it is.
    if (s.mode > 0) return SplitToneBlendKernel(s, r, g, b, n);
    const hn::ScalableTag<float> d;
    const size_t lanes = hn::Lanes(d);
    const auto l0 = hn::Set(d, kVXEffectsLuma[0]), l1 = hn::Set(d, kVXEffectsLuma[1]),
               l2 = hn::Set(d, kVXEffectsLuma[2]);
    const float e0 = s.pivot - 0.35f, e1 = s.pivot + 0.35f;
    // The same ramp as smoothstep, with its constants set once outside the loop. The edges lie
    // about 0.7 apart, so the step case is not needed.
    const auto low = hn::Set(d, e0), span = hn::Set(d, e1 - e0);
    const auto one = hn::Set(d, 1.0f), two = hn::Set(d, 2.0f), three = hn::Set(d, 3.0f),
               half = hn::Set(d, 0.5f);
    const auto hiAmount = hn::Set(d, s.hiliteAmount), shAmount = hn::Set(d, s.shadowAmount);
    // The tint's own luma, subtracted below so that classic adds only the tint's departure from
    // grey. Normal mode does not read it.
    const float lh = s.classic ? kVXEffectsLuma[0] * s.hilite[0] + kVXEffectsLuma[1] * s.hilite[1] +
                                     kVXEffectsLuma[2] * s.hilite[2]
                               : 0.0f;
    const float ls = s.classic ? kVXEffectsLuma[0] * s.shadow[0] + kVXEffectsLuma[1] * s.shadow[1] +
                                     kVXEffectsLuma[2] * s.shadow[2]
                               : 0.0f;
    float* planes[3] = {r, g, b};
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const hn::Vec<decltype(d)> c[3] = {hn::LoadU(d, r + i), hn::LoadU(d, g + i), hn::LoadU(d, b + i)};
        const auto y = clamp01(d, hn::Add(hn::Add(hn::Mul(l0, c[0]), hn::Mul(l1, c[1])), hn::Mul(l2, c[2])));
        const auto t = clamp01(d, hn::Div(hn::Sub(y, low), span));
        const auto wh = hn::Mul(hn::Mul(t, t), hn::Sub(three, hn::Mul(two, t)));
        const auto wHi = hn::Mul(hiAmount, wh), wSh = hn::Mul(shAmount, hn::Sub(one, wh));
        const auto kHi = hn::Mul(half, wHi), kSh = hn::Mul(half, wSh);
        const auto useHi = hn::Gt(wHi, hn::Zero(d)), useSh = hn::Gt(wSh, hn::Zero(d));
        for (int32_t q = 0; q < 3; ++q) {
            // Classic moves the chroma toward the colour's (luminance
            // kept), normal mixes the colour in.
            const auto toHi =
                s.classic ? hn::Set(d, s.hilite[q] - lh) : hn::Sub(hn::Set(d, s.hilite[q]), c[q]);
            // Taken from the source c[q], not from the highlight's result, so in normal mode too
            // the two shifts are independent and simply add.
            const auto toSh =
                s.classic ? hn::Set(d, s.shadow[q] - ls) : hn::Sub(hn::Set(d, s.shadow[q]), c[q]);
            // In normal mode with a highlight weight of 1, c = 0.2 and a tint of 1.0 give 0.2 +
            // 0.5 * 0.8 = 0.6. A lane whose weight is not above zero keeps c.
            auto out = hn::IfThenElse(useHi, hn::Add(c[q], hn::Mul(kHi, toHi)), c[q]);
            out = hn::IfThenElse(useSh, hn::Add(out, hn::Mul(kSh, toSh)), out);
            hn::StoreU(out, d, planes[q] + i);
        }
    }
    return i;
}

// Only the horizontal distance varies along a row; the vertical part arrives already squared in
// v2. x0 is the column of r[0], so a row may be handed over in pieces.
size_t VignetteKernel(const vxeffects::VignetteRow& s, int32_t x0, float* r, float* g, float* b, size_t n) {
    // The distances in doubles, a float for each of their lanes.
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> d;
    const size_t lanes = hn::Lanes(dd);
    const auto cx = hn::Set(dd, s.cx), ax = hn::Set(dd, s.ax), v2 = hn::Set(dd, s.v2),
               halfPixel = hn::Set(dd, 0.5);
    const auto low = hn::Set(d, s.e0), span = hn::Set(d, s.e1 - s.e0), amount = hn::Set(d, s.amount);
    const auto two = hn::Set(d, 2.0f), three = hn::Set(d, 3.0f), target = hn::Set(d, s.target);
    float* planes[3] = {r, g, b};
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        // Distances are measured from pixel centres, hence the half. Each vector restarts from x0
        // + i instead of adding a step to the last one, so no rounding error builds up along the
        // row.
        const auto dx = hn::Sub(hn::Add(hn::Iota(dd, double(x0) + double(i)), halfPixel), cx);
        const auto u = hn::Div(hn::Abs(dx), ax);
        // With cx = 49.5, ax = 50 and column 89, dx is 40 and u is 0.8; a v2 of 0.36 then gives a
        // distance of exactly 1.
        const auto dist = hn::DemoteTo(d, hn::Sqrt(hn::Add(hn::Mul(u, u), v2)));
        const auto t = clamp01(d, hn::Div(hn::Sub(dist, low), span));
        // For that distance of 1, edges of 0.5 and 1.5 give t = 0.5 and an eased 0.5. An amount of
        // 0.4 makes k = 0.2, and with a target of 0 a value of 0.6 becomes 0.48.
        const auto k = hn::Mul(hn::Mul(hn::Mul(t, t), hn::Sub(three, hn::Mul(two, t))), amount);
        const auto under = hn::Gt(k, hn::Zero(d));
        for (float* plane : planes) {
            const auto c = hn::LoadU(d, plane + i);
            hn::StoreU(hn::IfThenElse(under, hn::Add(c, hn::Mul(k, hn::Sub(target, c))), c), d, plane + i);
        }
    }
    return i;
}

// Each vector goes through four steps: the cover from the shape, the first colour by cover, the
// second by what the cover leaves, then saturation on the sum. The stores come last, since the
// luma and both blends need all three source planes.
size_t PhotoFilterKernel(const vxeffects::PhotoFilterRow& s, int32_t x0, int32_t y, float* r, float* g,
                         float* b, size_t n) {
    // The blend in doubles, as the document's blend modes are; a float for
    // each of their lanes.
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> d;
    const size_t lanes = hn::Lanes(dd);
    const auto halfPixel = hn::Set(dd, 0.5), oneD = hn::Set(dd, 1.0), twoD = hn::Set(dd, 2.0);
    const auto one = hn::Set(d, 1.0f), zero = hn::Zero(d);
    const auto l0 = hn::Set(d, kVXEffectsLuma[0]), l1 = hn::Set(d, kVXEffectsLuma[1]),
               l2 = hn::Set(d, kVXEffectsLuma[2]);
    const auto luma = [&](hn::Vec<decltype(d)> cr, hn::Vec<decltype(d)> cg, hn::Vec<decltype(d)> cb) {
        return hn::Add(hn::Add(hn::Mul(l0, cr), hn::Mul(l1, cg)), hn::Mul(l2, cb));
    };
    double tops[2][3];
    for (int32_t q = 0; q < 3; ++q) {
        const float c = s.color[q], c2 = s.color2[q];
        // Row 0 holds the first colour and row 1 the second, each clamped as the blend formulas
        // expect inputs from 0 to 1.
        tops[0][q] = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
        tops[1][q] = c2 > 0.0f ? (c2 < 1.0f ? c2 : 1.0f) : 0.0f;
    }
    // The vertical half of the projection on the gradient's direction (dx, dy), constant along a
    // row and so computed once.
    const double pyTerm = (double(y) + 0.5 - s.gy) * s.dy;
    float* planes[3] = {r, g, b};
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto x = hn::Add(hn::Iota(dd, double(x0) + double(i)), halfPixel);
        // Stays 1 for any shape other than the two below, so the filter then covers the whole row
        // evenly.
        auto cover = one;
        if (s.shape == vxeffects::PhotoFilterRow::kGraduated) {
            // The pixel's offset from (gx, gy) projected on (dx, dy), in units of scale, which
            // must not be zero. The cover grows from e0 to e1 along that direction.
            const auto t = hn::Div(
                hn::Add(hn::Mul(hn::Sub(x, hn::Set(dd, s.gx)), hn::Set(dd, s.dx)), hn::Set(dd, pyTerm)),
                hn::Set(dd, s.scale));
            cover = smoothstep(d, s.e0, s.e1, hn::DemoteTo(d, t));
        } else if (s.shape == vxeffects::PhotoFilterRow::kCentre) {
            const auto u = hn::Div(hn::Sub(x, hn::Set(dd, s.cx)), hn::Set(dd, s.hw));
            // Halving the sum puts distance 1 where both u and the vertical term are 1, the corner
            // of the box, while the middle of a side lies at about 0.707.
            const auto dist = hn::DemoteTo(
                d, hn::Sqrt(hn::Mul(hn::Set(dd, 0.5), hn::Add(hn::Mul(u, u), hn::Set(dd, s.v2)))));
            const auto inside = hn::Sub(one, smoothstep(d, s.e0, s.e1, dist));
            cover = s.outside ? hn::Sub(one, inside) : inside;
        }
        const hn::Vec<decltype(d)> base[3] = {hn::LoadU(d, r + i), hn::LoadU(d, g + i), hn::LoadU(d, b + i)};
        // The base laid under a colour by the mode.
        const auto filtered = [&](const double top[3], hn::Vec<decltype(d)> f[3]) {
            for (int32_t q = 0; q < 3; ++q) {
                const auto bq = hn::PromoteTo(dd, clamp01(d, base[q]));
                const auto t = hn::Set(dd, top[q]);
                hn::Vec<decltype(dd)> v;
                if (s.mode == kVXEffectsPhotoSubtle) {
                    // The tint is one number for all lanes, so this is a plain branch; only the
                    // test on the base further down needs a mask. At 0.5 the factor 1 - 2t is zero
                    // and the base comes back unchanged. A base of 0.4 with a tint of 0.25 gives
                    // 0.4 - 0.5 * 0.4 * 0.6 = 0.28.
                    if (top[q] <= 0.5) {
                        v = hn::Sub(bq,
                                    hn::Mul(hn::Mul(hn::Sub(oneD, hn::Mul(twoD, t)), bq), hn::Sub(oneD, bq)));
                    } else {
                        const auto poly = hn::Mul(
                            hn::Add(hn::Mul(hn::Sub(hn::Mul(hn::Set(dd, 16.0), bq), hn::Set(dd, 12.0)), bq),
                                    hn::Set(dd, 4.0)),
                            bq);
                        // The polynomial replaces the square root for dark bases, where the root
                        // is too steep. Both give 0.5 at a base of 0.25, so the curve has no jump
                        // there.
                        const auto dk = hn::IfThenElse(hn::Le(bq, hn::Set(dd, 0.25)), poly, hn::Sqrt(bq));
                        v = hn::Add(bq, hn::Mul(hn::Sub(hn::Mul(twoD, t), oneD), hn::Sub(dk, bq)));
                    }
                } else if (s.mode == kVXEffectsPhotoCleanShadows) {
                    v = hn::Mul(bq, t);
                } else {
                    // The base, not the tint, picks the half: with a tint of 0.8, a base of 0.25
                    // gives 0.4 and one of 0.75 gives 0.9. halfPixel serves here merely as the
                    // constant 0.5.
                    v = hn::IfThenElse(
                        hn::Lt(bq, halfPixel), hn::Mul(hn::Mul(twoD, bq), t),
                        hn::Sub(oneD, hn::Mul(hn::Mul(twoD, hn::Sub(oneD, bq)), hn::Sub(oneD, t))));
                }
                f[q] = hn::DemoteTo(d, v);
            }
            // Multiplying darkens, so the result is scaled back to the base's luma: a wanted 0.5
            // against 0.25 doubles all three channels. That may push a channel past 1, and nothing
            // clamps it here. A product too near black to scale is kept, and its divisor becomes
            // 1.
            if (s.mode == kVXEffectsPhotoCleanShadows) {
                const auto want = luma(base[0], base[1], base[2]), have = luma(f[0], f[1], f[2]);
                const auto restore = hn::Gt(have, hn::Set(d, 1e-6f));
                const auto k = hn::Div(want, hn::IfThenElse(restore, have, one));
                for (int32_t q = 0; q < 3; ++q)
                    f[q] = hn::IfThenElse(restore, hn::Mul(f[q], k), f[q]);
            }
        };
        hn::Vec<decltype(d)> f[3], out[3];
        filtered(tops[0], f);
        // The first colour's share. With a cover of 0.3 it gets 0.3 of amount, and the second
        // colour below gets 0.7 of amount2.
        const auto k1 = hn::Mul(cover, hn::Set(d, s.amount));
        const auto mixes = hn::Gt(k1, zero);
        for (int32_t q = 0; q < 3; ++q)
            out[q] = hn::IfThenElse(mixes, hn::Add(base[q], hn::Mul(k1, hn::Sub(f[q], base[q]))), base[q]);
        if (s.twoColours) {
            // The second colour where the first is not.
            filtered(tops[1], f);
            const auto k2 = hn::Mul(hn::Sub(one, cover), hn::Set(d, s.amount2));
            const auto second = hn::Gt(k2, zero);
            for (int32_t q = 0; q < 3; ++q)
                out[q] = hn::IfThenElse(second, hn::Add(out[q], hn::Mul(k2, hn::Sub(f[q], base[q]))), out[q]);
        }
        if (s.saturation != 0) {
            // With two colours the filter reaches the whole picture, so the saturation does too;
            // with one it follows the cover. A cover of 0.5 and a saturation of -0.4 give -0.2, so
            // k is 0.8.
            const auto sat = hn::Mul(hn::Set(d, s.saturation), s.twoColours ? one : cover);
            // Limits k to 0 through 2: at 0 the pixel becomes its own luma, at 2 its distance from
            // grey doubles.
            const auto k = hn::Add(one, hn::Min(hn::Max(sat, hn::Set(d, -1.0f)), one));
            const auto moves = hn::Ne(sat, zero);
            const auto lum = luma(out[0], out[1], out[2]);
            for (auto& oq : out)
                oq = hn::IfThenElse(moves, hn::Add(lum, hn::Mul(hn::Sub(oq, lum), k)), oq);
        }
        for (int32_t q = 0; q < 3; ++q)
            hn::StoreU(out[q], d, planes[q] + i);
    }
    return i;
}

// Works on clamped copies in hue, saturation and value, weighs how closely each pixel matches the
// source colour, moves the three by that weight and converts back. The untouched planes stay in
// own[] for the lanes that do not match.
size_t ReplaceColorKernel(const vxeffects::ReplaceColorRow& s, float* r, float* g, float* b, size_t n) {
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    const size_t lanes = hn::Lanes(d);
    const auto zero = hn::Zero(d), one = hn::Set(d, 1.0f), tiny = hn::Set(d, 1e-6f);
    const auto full = hn::Set(d, 360.0f), halfTurn = hn::Set(d, 180.0f), sixty = hn::Set(d, 60.0f);
    constexpr float kGrey = 0.06f; // the look's grey saturation
    float* planes[3] = {r, g, b};
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const hn::Vec<decltype(d)> own[3] = {hn::LoadU(d, r + i), hn::LoadU(d, g + i), hn::LoadU(d, b + i)};
        const auto cr = clamp01(d, own[0]), cg = clamp01(d, own[1]), cb = clamp01(d, own[2]);
        // Hue, saturation and value.
        const auto mx = hn::Max(hn::Max(cr, cg), cb), mn = hn::Min(hn::Min(cr, cg), cb);
        const auto span = hn::Sub(mx, mn);
        const auto v = mx;
        // Vector code computes both sides of a choice, so the divisor is replaced by 1 in the
        // lanes where it would be near zero.
        const auto sat =
            hn::IfThenElse(hn::Gt(mx, tiny), hn::Div(span, hn::IfThenElse(hn::Gt(mx, tiny), mx, one)), zero);
        const auto grey = hn::Le(span, tiny);
        const auto safe = hn::IfThenElse(grey, one, span);
        // When channels tie for the maximum, red is tested before green. (0.2, 0.6, 0.4) has a
        // span of 0.4 and gives 2 + 0.2 / 0.4 = 2.5, or 150 degrees.
        auto hue = hn::IfThenElse(hn::Eq(mx, cr), hn::Div(hn::Sub(cg, cb), safe),
                                  hn::IfThenElse(hn::Eq(mx, cg),
                                                 hn::Add(hn::Set(d, 2.0f), hn::Div(hn::Sub(cb, cr), safe)),
                                                 hn::Add(hn::Set(d, 4.0f), hn::Div(hn::Sub(cr, cg), safe))));
        hue = hn::Mul(hue, sixty);
        // Only the red case goes negative, when blue exceeds green: (0.8, 0.2, 0.6) gives -40,
        // which becomes 320.
        hue = hn::IfThenElse(hn::Lt(hue, zero), hn::Add(hue, full), hue);
        const auto h = hn::IfThenElse(grey, zero, hue);
        // The weight.
        hn::Vec<decltype(d)> weight;
        // A grey source has no usable hue, so it is matched on low saturation and nearness in
        // value instead. The window then widens the value range: at 60 the match is full within
        // 0.3 and gone at 0.6.
        if (s.greySource) {
            const auto ws = hn::Sub(one, smoothstep(d, 0.5f * kGrey, kGrey, sat));
            const auto wv =
                hn::Sub(one, smoothstep(d, 0.1f + 0.2f * (s.window / 60.0f), 0.2f + 0.4f * (s.window / 60.0f),
                                        hn::Abs(hn::Sub(v, hn::Set(d, s.vs)))));
            weight = hn::Mul(ws, wv);
        } else {
            auto dh = hn::Abs(hn::Sub(h, hn::Set(d, s.hs)));
            // Takes the shorter way round the circle: hues of 10 and 350 differ by 340, which
            // becomes 20.
            dh = hn::IfThenElse(hn::Gt(dh, halfTurn), hn::Sub(full, dh), dh);
            // The match is full up to half the window and falls to zero at its edge. The two ramps
            // below fade out near-grey and near-black pixels, whose hue is unreliable.
            const auto wh = hn::Sub(one, smoothstep(d, 0.5f * s.window, s.window, dh));
            const auto ws = smoothstep(d, 0.5f * kGrey, 2.0f * kGrey, sat);
            const auto wv = smoothstep(d, 0.02f, 0.08f, v);
            weight = hn::IfThenElse(hn::Ge(dh, hn::Set(d, s.window)), zero, hn::Mul(hn::Mul(wh, ws), wv));
        }
        const auto w = hn::Mul(weight, hn::Set(d, s.amount));
        const auto moves = hn::Gt(w, zero);
        // Skips the store altogether; the loop header still advances i, so these pixels count as
        // done.
        if (hn::AllFalse(d, moves)) continue; // untouched: every byte stays
        // Grey pixels have no hue to turn from, so they take the target's hue outright, whatever
        // the weight. Others are turned by their share of turn.
        auto h2 = s.greySource ? hn::Set(d, s.hd) : hn::Add(h, hn::Mul(w, hn::Set(d, s.turn)));
        // Saturation and value are shifted by the difference between target and source, not set,
        // which keeps the shading. A pixel at 0.5 with ss = 0.6, sd = 0.8 and full weight goes to
        // 0.7.
        const auto s2 = clamp01(d, hn::Add(sat, hn::Mul(w, hn::Set(d, s.sd - s.ss))));
        const auto v2 = clamp01(d, hn::Add(v, hn::Mul(w, hn::Set(d, s.vd - s.vs))));
        // Back to red, green and blue. The hue lies within (-360, 720):
        // its remainder of a full turn is exact as one subtraction.
        h2 = hn::IfThenElse(hn::Ge(h2, full), hn::Sub(h2, full), h2);
        h2 = hn::IfThenElse(hn::Lt(h2, zero), hn::Add(h2, full), h2);
        const auto c = hn::Mul(v2, s2), hp = hn::Div(h2, sixty);
        // The integer conversion truncates, so rem is hp modulo 2, hp being zero or more. For 150
        // degrees hp is 2.5, pairs 1, rem 0.5, and x is half of c.
        const auto pairs = hn::ConvertTo(d, hn::ConvertTo(di, hn::Mul(hp, hn::Set(d, 0.5f))));
        const auto rem = hn::Sub(hp, hn::Mul(pairs, hn::Set(d, 2.0f)));
        const auto x = hn::Mul(c, hn::Sub(one, hn::Abs(hn::Sub(rem, one))));
        // A tiny negative hue plus 360 can round to 360 exactly, making hp 6. The limit puts it in
        // slot 5, where x is 0 and the result is pure red, as for hue 0.
        const auto k = hn::Min(hn::ConvertTo(di, hp), hn::Set(di, 5));
        const auto is = [&](int32_t slot) { return hn::RebindMask(d, hn::Eq(k, hn::Set(di, slot))); };
        const auto k0 = is(0), k1 = is(1), k2 = is(2), k3 = is(3), k4 = is(4);
        // Slots 0 ... 5: (c, x, 0), (x, c, 0), (0, c, x), (0, x, c), (x, 0, c), (c, 0, x).
        const auto nr = hn::IfThenElse(
            k0, c, hn::IfThenElse(k1, x, hn::IfThenElse(hn::Or(k2, k3), zero, hn::IfThenElse(k4, x, c))));
        const auto ng = hn::IfThenElse(hn::Or(k0, k3), x, hn::IfThenElse(hn::Or(k1, k2), c, zero));
        // Slots 0 and 1 are already taken by the outer choice, so the negated mask adds just slot
        // 5 to slot 2.
        const auto nb =
            hn::IfThenElse(hn::Or(k0, k1), zero, hn::IfThenElse(hn::Or(k2, hn::Not(hn::Or(k3, k4))), x, c));
        // Lifts the three channels so that the largest equals v2. Hue 150, saturation 2/3 and
        // value 0.6 give c = 0.4, x = 0.2, m = 0.2 and so (0.2, 0.6, 0.4) again.
        const auto m = hn::Sub(v2, c);
        const hn::Vec<decltype(d)> made[3] = {hn::Add(nr, m), hn::Add(ng, m), hn::Add(nb, m)};
        for (int32_t q = 0; q < 3; ++q)
            hn::StoreU(hn::IfThenElse(moves, made[q], own[q]), d, planes[q] + i);
    }
    return i;
}

// Scales each channel's distance from the pixel's luma: 0 gives grey, 1 leaves the colour as it
// was but for rounding, and more strengthens it. Results are not clamped.
size_t SaturationKernel(float factor, float* r, float* g, float* b, size_t n) {
    const hn::ScalableTag<float> d;
    const size_t lanes = hn::Lanes(d);
    const auto k = hn::Set(d, factor);
    const auto l0 = hn::Set(d, kVXEffectsLuma[0]), l1 = hn::Set(d, kVXEffectsLuma[1]),
               l2 = hn::Set(d, kVXEffectsLuma[2]);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        // All three channels are loaded before the first store, since the luma needs their old
        // values.
        const auto cr = hn::LoadU(d, r + i), cg = hn::LoadU(d, g + i), cb = hn::LoadU(d, b + i);
        const auto y = hn::Add(hn::Add(hn::Mul(l0, cr), hn::Mul(l1, cg)), hn::Mul(l2, cb));
        hn::StoreU(hn::Add(y, hn::Mul(hn::Sub(cr, y), k)), d, r + i);
        hn::StoreU(hn::Add(y, hn::Mul(hn::Sub(cg, y), k)), d, g + i);
        hn::StoreU(hn::Add(y, hn::Mul(hn::Sub(cb, y), k)), d, b + i);
    }
    return i;
}

size_t VintageKernel(float amount, float* r, float* g, float* b, size_t n) {
    const hn::ScalableTag<float> d;
    const size_t lanes = hn::Lanes(d);
    const auto a = hn::Set(d, amount), one = hn::Set(d, 1.0f), four = hn::Set(d, 4.0f);
    // The print's curves: warm mid reds, a touch of green, blue raised in the
    // shadows and lowered in the highlights, then faded blacks and dimmed
    // whites.
    const auto bumpRed = hn::Set(d, 0.07f), bumpGreen = hn::Set(d, 0.02f);
    const auto blueLow = hn::Set(d, 0.12f), blueSlope = hn::Set(d, 0.76f);
    const auto fadeLow = hn::Set(d, 0.07f), fadeSlope = hn::Set(d, 0.86f);
    float* planes[3] = {r, g, b};
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        for (int32_t c = 0; c < 3; ++c) {
            // The mix below also starts from this clamped value, so out-of-range input is cut to 0
            // through 1 even with an amount of 0.
            const auto v = clamp01(d, hn::LoadU(d, planes[c] + i));
            hn::Vec<decltype(d)> channel;
            if (c == 2) {
                channel = hn::Add(blueLow, hn::Mul(blueSlope, v));
            } else {
                // The bump is 0 at both ends and 1 at v = 0.5, so black and white stay put at this
                // step. Mid red goes to 0.57, then fades to 0.07 + 0.86 * 0.57 = 0.5602.
                const auto bump = hn::Mul(hn::Mul(four, v), hn::Sub(one, v));
                channel = hn::Add(v, hn::Mul(c == 0 ? bumpRed : bumpGreen, bump));
            }
            const auto curved = hn::Add(fadeLow, hn::Mul(fadeSlope, channel));
            hn::StoreU(hn::Add(v, hn::Mul(a, hn::Sub(curved, v))), d, planes[c] + i);
        }
    return i;
}

} // namespace HWY_NAMESPACE
} // namespace vxeffectslooks
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxeffectslooks {
// Makes the table of per-target versions that HWY_DYNAMIC_DISPATCH picks from.
// SplitToneBlendKernel needs no entry, because SplitToneKernel calls it within the same target.
HWY_EXPORT(SplitToneKernel);
HWY_EXPORT(VignetteKernel);
HWY_EXPORT(PhotoFilterKernel);
HWY_EXPORT(ReplaceColorKernel);
HWY_EXPORT(SaturationKernel);
HWY_EXPORT(VintageKernel);
} // namespace vxeffectslooks

namespace vxeffects {

// Returns how many leading pixels were done, in place; those from there to n still hold their
// input. The count varies with the CPU's vector width and may be 0, so it must not be taken for n.
size_t splitToneRows(const SplitToneRow& s, float* r, float* g, float* b, size_t n) {
    // Reports nothing done and leaves the planes alone, so the whole row is left to the portable
    // loop.
    if (stng::simd::PortableForced()) return 0;
    return HWY_DYNAMIC_DISPATCH(vxeffectslooks::SplitToneKernel)(s, r, g, b, n);
}

size_t vignetteRows(const VignetteRow& s, int32_t x0, float* r, float* g, float* b, size_t n) {
    if (stng::simd::PortableForced()) return 0;
    return HWY_DYNAMIC_DISPATCH(vxeffectslooks::VignetteKernel)(s, x0, r, g, b, n);
}

// x0 and y are the position of the first pixel. If a row is split, x0 must advance with the
// pointers or the graduated and centre shapes will shift.
size_t photoFilterRows(const PhotoFilterRow& s, int32_t x0, int32_t y, float* r, float* g, float* b,
                       size_t n) {
    if (stng::simd::PortableForced()) return 0;
    return HWY_DYNAMIC_DISPATCH(vxeffectslooks::PhotoFilterKernel)(s, x0, y, r, g, b, n);
}

size_t replaceColorRows(const ReplaceColorRow& s, float* r, float* g, float* b, size_t n) {
    if (stng::simd::PortableForced()) return 0;
    return HWY_DYNAMIC_DISPATCH(vxeffectslooks::ReplaceColorKernel)(s, r, g, b, n);
}

// k is the factor itself, with 1 as neutral, unlike PhotoFilterRow's saturation, where 0 is
// neutral.
size_t saturationRows(float k, float* r, float* g, float* b, size_t n) {
    if (stng::simd::PortableForced()) return 0;
    return HWY_DYNAMIC_DISPATCH(vxeffectslooks::SaturationKernel)(k, r, g, b, n);
}

size_t vintageRows(float amount, float* r, float* g, float* b, size_t n) {
    if (stng::simd::PortableForced()) return 0;
    return HWY_DYNAMIC_DISPATCH(vxeffectslooks::VintageKernel)(amount, r, g, b, n);
}

} // namespace vxeffects
#endif
