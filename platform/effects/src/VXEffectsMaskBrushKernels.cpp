// The brush dab's weights and blend along a row, compiled once per
// instruction set (see the engine's stng_core/simd_dispatch.h for the rules:
// the portable loop's arithmetic in its order, dispatch once per row). Every
// build, AVX-512 included, is checked byte for byte against the portable
// loops by the mask brush tests.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VXEffectsMaskBrushKernels.cpp" // this very file
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "stng_core/simd_dispatch.h"
#include "vx/effects/VXEffectsMaskBrush.h"

#include <algorithm>
#include <cmath>

#ifndef VXEFFECTS_MASK_BRUSH_KERNELS_ONCE
#define VXEFFECTS_MASK_BRUSH_KERNELS_ONCE
namespace vxeffectsbrush {

// The raised cosine 0.5 (1 + cos(pi t)) over t in 0 ... 1 as
// 0.5 - 0.5 sin(pi/2 u), u = 2t - 1, by its odd series to u^9 (within
// 1e-4 of the cosine: far below one coverage level).
constexpr float kS1 = 1.5707963f, kS3 = -0.6459641f, kS5 = 0.0796926f, kS7 = -0.0046818f, kS9 = 0.0001604f;

struct Shape {
    float radius2, inner, invSpan, opacity;
};

Shape shapeOf(const VXEffectsBrushDab& dab) {
    const double r = dab.radius;
    const double feather = dab.feather < 0 ? 0.0 : (dab.feather > 1 ? 1.0 : dab.feather);
    const double inner = r * (1.0 - feather);
    const double span = r - inner > 1e-9 ? r - inner : 1e-9;
    const double opacity = dab.opacity < 0 ? 0.0 : (dab.opacity > 1 ? 1.0 : dab.opacity);
    return Shape{float(r * r), float(inner), float(1.0 / span), float(opacity)};
}

inline float weight(const Shape& s, float dx, float dy2) {
    const float d2 = dx * dx + dy2;
    if (!(d2 < s.radius2)) return 0.0f;
    const float d = __builtin_sqrtf(d2);
    float t = (d - s.inner) * s.invSpan;
    t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    const float u = t * 2.0f - 1.0f;
    const float u2 = u * u;
    float p = kS9;
    p = p * u2 + kS7;
    p = p * u2 + kS5;
    p = p * u2 + kS3;
    p = p * u2 + kS1;
    return (0.5f - 0.5f * (p * u)) * s.opacity;
}

inline uint8_t blend(uint8_t px, float w, float goal) {
    const float v = px;
    return uint8_t(v + (goal - v) * w + 0.5f);
}

inline float held(float v) {
    return v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
}

} // namespace vxeffectsbrush
#endif

HWY_BEFORE_NAMESPACE();
namespace vxeffectsbrush {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Pixels `start` … `start + n` of the row (out[0] is pixel `start`).
void DabWeightRowKernel(const Shape& s, float dx0, float dy2, float* out, size_t start, size_t n) {
    const hn::ScalableTag<float> d;
    const size_t lanes = hn::Lanes(d);
    const auto r2 = hn::Set(d, s.radius2), inner = hn::Set(d, s.inner), inv = hn::Set(d, s.invSpan);
    const auto op = hn::Set(d, s.opacity), y2 = hn::Set(d, dy2), x0 = hn::Set(d, dx0);
    const auto zero = hn::Zero(d), one = hn::Set(d, 1.0f), two = hn::Set(d, 2.0f), half = hn::Set(d, 0.5f);
    const auto c1 = hn::Set(d, kS1), c3 = hn::Set(d, kS3), c5 = hn::Set(d, kS5), c7 = hn::Set(d, kS7),
               c9 = hn::Set(d, kS9);
    const auto iota = hn::Iota(d, 0.0f);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto dx = hn::Add(x0, hn::Add(hn::Set(d, float(start + i)), iota));
        const auto d2 = hn::Add(hn::Mul(dx, dx), y2);
        const auto inside = hn::Lt(d2, r2);
        auto t = hn::Mul(hn::Sub(hn::Sqrt(d2), inner), inv);
        t = hn::Min(hn::Max(t, zero), one); // as the portable clamp: t is never NaN
        const auto u = hn::Sub(hn::Mul(t, two), one);
        const auto u2 = hn::Mul(u, u);
        auto p = hn::Add(hn::Mul(c9, u2), c7);
        p = hn::Add(hn::Mul(p, u2), c5);
        p = hn::Add(hn::Mul(p, u2), c3);
        p = hn::Add(hn::Mul(p, u2), c1);
        const auto w = hn::Mul(hn::Sub(half, hn::Mul(half, hn::Mul(p, u))), op);
        hn::StoreU(hn::IfThenElseZero(inside, w), d, out + i);
    }
    for (; i < n; ++i) // the tail, same arithmetic
        out[i] = weight(s, dx0 + float(start + i), dy2);
}

void BlendRowKernel(const uint8_t* px, const float* w, const float* goals, float goal, uint8_t* out,
                    size_t n) {
    const hn::ScalableTag<float> d;
    const hn::Rebind<int32_t, decltype(d)> di;
    const hn::Rebind<uint8_t, decltype(d)> du;
    const size_t lanes = hn::Lanes(d);
    const auto half = hn::Set(d, 0.5f), zero = hn::Zero(d), top = hn::Set(d, 255.0f);
    const auto fixed = hn::Set(d, goal);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto v = hn::ConvertTo(d, hn::PromoteTo(di, hn::LoadU(du, px + i)));
        const auto g = goals ? hn::Min(hn::Max(hn::LoadU(d, goals + i), zero), top) : fixed;
        const auto r = hn::Add(hn::Add(v, hn::Mul(hn::Sub(g, v), hn::LoadU(d, w + i))), half);
        hn::StoreU(hn::DemoteTo(du, hn::ConvertTo(di, r)), du, out + i);
    }
    for (; i < n; ++i) // the tail, same arithmetic
        out[i] = blend(px[i], w[i], goals ? held(goals[i]) : goal);
}

} // namespace HWY_NAMESPACE
} // namespace vxeffectsbrush
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxeffectsbrush {
HWY_EXPORT(DabWeightRowKernel);
HWY_EXPORT(BlendRowKernel);
} // namespace vxeffectsbrush

void VXEffectsBrushBlendRowPortable(const uint8_t* px, const float* w, const float* goals, float goal,
                                    uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i)
        out[i] = vxeffectsbrush::blend(px[i], w[i], goals ? vxeffectsbrush::held(goals[i]) : goal);
}

void VXEffectsBrushBlendRow(const uint8_t* px, const float* w, const float* goals, float goal, uint8_t* out,
                            size_t n) {
    if (stng::simd::PortableForced()) return VXEffectsBrushBlendRowPortable(px, w, goals, goal, out, n);
    HWY_DYNAMIC_DISPATCH(vxeffectsbrush::BlendRowKernel)(px, w, goals, goal, out, n);
}

void VXEffectsBrushDabWeightRowPortable(const VXEffectsBrushDab& dab, double dx0, double dy, float* out,
                                        size_t n) {
    const vxeffectsbrush::Shape s = vxeffectsbrush::shapeOf(dab);
    const float x0 = float(dx0), dy2 = float(dy) * float(dy);
    for (size_t i = 0; i < n; ++i)
        out[i] = vxeffectsbrush::weight(s, x0 + float(i), dy2);
}

namespace {

void dabWeightRun(const vxeffectsbrush::Shape& s, float dx0, float dy2, float* out, size_t start, size_t n) {
    if (n == 0) return;
    HWY_DYNAMIC_DISPATCH(vxeffectsbrush::DabWeightRowKernel)(s, dx0, dy2, out, start, n);
}

} // namespace

void VXEffectsBrushDabWeightRow(const VXEffectsBrushDab& dab, double dx0, double dy, float* out, size_t n) {
    if (stng::simd::PortableForced()) return VXEffectsBrushDabWeightRowPortable(dab, dx0, dy, out, n);
    const vxeffectsbrush::Shape s = vxeffectsbrush::shapeOf(dab);
    const float x0 = float(dx0), dy2 = float(dy) * float(dy);
    // Well inside the inner circle (a pixel's margin beyond any rounding)
    // the bell is flat: those weights are the centre's, without a root.
    const double inner = double(s.inner) - 1.0;
    const double reach = inner > std::fabs(dy) ? std::sqrt(inner * inner - dy * dy) - 1.0 : -1.0;
    if (reach > 0) {
        const double first = std::ceil(-reach - dx0), last = std::floor(reach - dx0);
        if (first <= last && last >= 0 && first < double(n)) {
            const size_t a = size_t(std::max(0.0, first)), b = size_t(std::min(double(n), last + 1.0));
            dabWeightRun(s, x0, dy2, out, 0, a);
            std::fill(out + a, out + b, vxeffectsbrush::weight(s, 0.0f, 0.0f));
            dabWeightRun(s, x0, dy2, out + b, b, n - b);
            return;
        }
    }
    dabWeightRun(s, x0, dy2, out, 0, n);
}
#endif
