// The per-pixel looks' vector loops, compiled once per instruction set (see
// the engine's stng_core/simd_dispatch.h for the rules they follow: the
// portable loop's arithmetic in its order, dispatch once per row). Every
// build, AVX-512 included, is checked against the portable loops by the
// looks' tests.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VXEffectsLooksKernels.cpp" // this very file
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "VXEffectsLocal.h"
#include "stng_core/simd_dispatch.h"
#include "vx/effects/VXEffectsCreative.h"

HWY_BEFORE_NAMESPACE();
namespace vxeffectslooks {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <class D> HWY_INLINE hn::Vec<D> clamp01(D d, hn::Vec<D> v) {
    const auto one = hn::Set(d, 1.0f);
    return hn::IfThenElse(hn::Gt(v, hn::Zero(d)), hn::IfThenElse(hn::Lt(v, one), v, one), hn::Zero(d));
}

size_t SplitToneKernel(const vxeffects::SplitToneRow& s, float* r, float* g, float* b, size_t n) {
    const hn::ScalableTag<float> d;
    const size_t lanes = hn::Lanes(d);
    const auto l0 = hn::Set(d, kVXEffectsLuma[0]), l1 = hn::Set(d, kVXEffectsLuma[1]),
               l2 = hn::Set(d, kVXEffectsLuma[2]);
    const float e0 = s.pivot - 0.35f, e1 = s.pivot + 0.35f;
    const auto low = hn::Set(d, e0), span = hn::Set(d, e1 - e0);
    const auto one = hn::Set(d, 1.0f), two = hn::Set(d, 2.0f), three = hn::Set(d, 3.0f),
               half = hn::Set(d, 0.5f);
    const auto hiAmount = hn::Set(d, s.hiliteAmount), shAmount = hn::Set(d, s.shadowAmount);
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
            const auto toSh =
                s.classic ? hn::Set(d, s.shadow[q] - ls) : hn::Sub(hn::Set(d, s.shadow[q]), c[q]);
            auto out = hn::IfThenElse(useHi, hn::Add(c[q], hn::Mul(kHi, toHi)), c[q]);
            out = hn::IfThenElse(useSh, hn::Add(out, hn::Mul(kSh, toSh)), out);
            hn::StoreU(out, d, planes[q] + i);
        }
    }
    return i;
}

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
        const auto dx = hn::Sub(hn::Add(hn::Iota(dd, double(x0) + double(i)), halfPixel), cx);
        const auto u = hn::Div(hn::Abs(dx), ax);
        const auto dist = hn::DemoteTo(d, hn::Sqrt(hn::Add(hn::Mul(u, u), v2)));
        const auto t = clamp01(d, hn::Div(hn::Sub(dist, low), span));
        const auto k = hn::Mul(hn::Mul(hn::Mul(t, t), hn::Sub(three, hn::Mul(two, t))), amount);
        const auto under = hn::Gt(k, hn::Zero(d));
        for (float* plane : planes) {
            const auto c = hn::LoadU(d, plane + i);
            hn::StoreU(hn::IfThenElse(under, hn::Add(c, hn::Mul(k, hn::Sub(target, c))), c), d, plane + i);
        }
    }
    return i;
}

} // namespace HWY_NAMESPACE
} // namespace vxeffectslooks
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxeffectslooks {
HWY_EXPORT(SplitToneKernel);
HWY_EXPORT(VignetteKernel);
} // namespace vxeffectslooks

namespace vxeffects {

size_t splitToneRows(const SplitToneRow& s, float* r, float* g, float* b, size_t n) {
    if (stng::simd::PortableForced()) return 0;
    return HWY_DYNAMIC_DISPATCH(vxeffectslooks::SplitToneKernel)(s, r, g, b, n);
}

size_t vignetteRows(const VignetteRow& s, int32_t x0, float* r, float* g, float* b, size_t n) {
    if (stng::simd::PortableForced()) return 0;
    return HWY_DYNAMIC_DISPATCH(vxeffectslooks::VignetteKernel)(s, x0, r, g, b, n);
}

} // namespace vxeffects
#endif
