// The perspective warp's row kernel (each output pixel's source position
// through the homography, whether its bicubic window lies inside the
// source, and the window's weights), compiled once per instruction set (see
// the engine's stng_core/simd_dispatch.h for the rules it follows: the
// portable loop's arithmetic in its order, dispatch once per row).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VXEffectsWarpKernels.cpp" // this very file
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "VXEffectsLocal.h"
#include "stng_core/simd_dispatch.h"

#include <algorithm>
#include <cmath>

// Compiled once although the file is included once per target.
#ifndef VXEFFECTS_WARP_KERNELS_ONCE
#define VXEFFECTS_WARP_KERNELS_ONCE
namespace vxeffectswarp {

using vxeffects::WarpTaps;
using vxeffects::WarpWindow;

// Catmull-Rom weights of the four taps around a fraction t.
inline void cubicWeights(float t, float w[4]) {
    const float t2 = t * t, t3 = t2 * t;
    w[0] = -0.5f * t3 + t2 - 0.5f * t;
    w[1] = 1.5f * t3 - 2.5f * t2 + 1;
    w[2] = -1.5f * t3 + 2 * t2 + 0.5f * t;
    w[3] = 0.5f * t3 - 0.5f * t2;
}

void tapsPortable(const WarpWindow& s, int32_t x0, int32_t y, size_t from, size_t n, WarpTaps* out) {
    const double* m = s.m;
    const double yc = double(y) + 0.5;
    for (size_t k = from; k < n; ++k) {
        out->inside[k] = 0;
        const double xc = double(x0 + int32_t(k)) + 0.5;
        const double w = m[6] * xc + m[7] * yc + m[8];
        if (!(std::fabs(w) > 1e-12)) continue;
        const double u = (m[0] * xc + m[1] * yc + m[2]) / w;
        const double v = (m[3] * xc + m[4] * yc + m[5]) / w;
        if (!(std::isfinite(u) && std::isfinite(v))) continue;
        if (!(u >= s.x && v >= s.y && u <= s.x + s.width && v <= s.y + s.height)) continue;
        const double sx = u - 0.5 - s.x, sy = v - 0.5 - s.y;
        const int32_t ix = int32_t(std::floor(sx)), iy = int32_t(std::floor(sy));
        const int32_t left = ix - 1, top = iy - 1;
        if (!(left >= 0 && top >= 0 && left + 3 < s.width && top + 3 < s.height)) continue;
        out->inside[k] = 1;
        out->left[k] = left;
        out->top[k] = top;
        float wx[4], wy[4];
        cubicWeights(float(sx - double(ix)), wx);
        cubicWeights(float(sy - double(iy)), wy);
        for (int i = 0; i < 4; ++i) {
            out->wx[i][k] = wx[i];
            out->wy[i][k] = wy[i];
        }
    }
}

} // namespace vxeffectswarp
#endif

HWY_BEFORE_NAMESPACE();
namespace vxeffectswarp {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <class D, class V> HWY_INLINE void weightsVec(D d, V t, V w[4]) {
    const auto t2 = hn::Mul(t, t), t3 = hn::Mul(t2, t);
    auto c = [&](float k) { return hn::Set(d, k); };
    w[0] = hn::Sub(hn::Add(hn::Mul(c(-0.5f), t3), t2), hn::Mul(c(0.5f), t));
    w[1] = hn::Add(hn::Sub(hn::Mul(c(1.5f), t3), hn::Mul(c(2.5f), t2)), c(1.0f));
    w[2] = hn::Add(hn::Add(hn::Mul(c(-1.5f), t3), hn::Mul(c(2.0f), t2)), hn::Mul(c(0.5f), t));
    w[3] = hn::Sub(hn::Mul(c(0.5f), t3), hn::Mul(c(0.5f), t2));
}

void WarpTapsRowKernel(const WarpWindow& s, int32_t x0, int32_t y, size_t n, WarpTaps* out) {
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> df;
    const hn::Rebind<int32_t, decltype(dd)> di;
    const size_t lanes = hn::Lanes(dd);
    const double* m = s.m;
    const double yc = double(y) + 0.5;
    // The parts of each sum that do not change along the row, in the
    // portable loop's order: (m0 x + m1 y) + m2.
    const auto m0 = hn::Set(dd, m[0]), m3 = hn::Set(dd, m[3]), m6 = hn::Set(dd, m[6]);
    const auto m1y = hn::Set(dd, m[1] * yc), m4y = hn::Set(dd, m[4] * yc), m7y = hn::Set(dd, m[7] * yc);
    const auto m2 = hn::Set(dd, m[2]), m5 = hn::Set(dd, m[5]), m8 = hn::Set(dd, m[8]);
    const auto tiny = hn::Set(dd, 1e-12), half = hn::Set(dd, 0.5);
    const auto lox = hn::Set(dd, s.x), loy = hn::Set(dd, s.y);
    const auto hix = hn::Set(dd, double(s.x + s.width)), hiy = hn::Set(dd, double(s.y + s.height));
    const auto one = hn::Set(di, 1);
    const auto onePix = hn::Set(dd, 1.0);
    const auto lastX = hn::Set(dd, double(s.width - 3)), lastY = hn::Set(dd, double(s.height - 3));
    const auto step = hn::Iota(dd, 0.0);
    size_t k = 0;
    for (; k + lanes <= n; k += lanes) {
        const auto xc = hn::Add(hn::Add(hn::Set(dd, double(x0 + int32_t(k))), step), half);
        const auto w = hn::Add(hn::Add(hn::Mul(m6, xc), m7y), m8);
        const auto u = hn::Div(hn::Add(hn::Add(hn::Mul(m0, xc), m1y), m2), w);
        const auto v = hn::Div(hn::Add(hn::Add(hn::Mul(m3, xc), m4y), m5), w);
        auto ok = hn::And(hn::Gt(hn::Abs(w), tiny), hn::And(hn::IsFinite(u), hn::IsFinite(v)));
        ok = hn::And(
            ok, hn::And(hn::And(hn::Ge(u, lox), hn::Ge(v, loy)), hn::And(hn::Le(u, hix), hn::Le(v, hiy))));
        // Off the source the position may not be a number: 0 there.
        const auto sx = hn::IfThenElseZero(ok, hn::Sub(hn::Sub(u, half), lox));
        const auto sy = hn::IfThenElseZero(ok, hn::Sub(hn::Sub(v, half), loy));
        const auto fx = hn::Floor(sx), fy = hn::Floor(sy);
        // left = ix - 1 and top = iy - 1 from 0 to width - 4 and height - 4.
        const auto window = hn::And(hn::And(hn::Ge(fx, onePix), hn::Ge(fy, onePix)),
                                    hn::And(hn::Le(fx, lastX), hn::Le(fy, lastY)));
        const auto inside = hn::And(ok, window);
        hn::StoreU(hn::DemoteTo(di, hn::IfThenElseZero(inside, hn::Set(dd, 1.0))), di, out->inside + k);
        hn::StoreU(hn::Sub(hn::DemoteTo(di, fx), one), di, out->left + k);
        hn::StoreU(hn::Sub(hn::DemoteTo(di, fy), one), di, out->top + k);
        hn::Vec<decltype(df)> wx[4], wy[4];
        weightsVec(df, hn::DemoteTo(df, hn::Sub(sx, fx)), wx);
        weightsVec(df, hn::DemoteTo(df, hn::Sub(sy, fy)), wy);
        for (int i = 0; i < 4; ++i) {
            hn::StoreU(wx[i], df, out->wx[i] + k);
            hn::StoreU(wy[i], df, out->wy[i] + k);
        }
    }
    tapsPortable(s, x0, y, k, n, out);
}

} // namespace HWY_NAMESPACE
} // namespace vxeffectswarp
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxeffectswarp {
HWY_EXPORT(WarpTapsRowKernel);
} // namespace vxeffectswarp

namespace vxeffects {

void warpTapsRow(const WarpWindow& s, int32_t x0, int32_t y, size_t n, WarpTaps* out) {
    n = std::min(n, WarpTaps::kPixels);
    if (stng::simd::PortableForced()) return vxeffectswarp::tapsPortable(s, x0, y, 0, n, out);
    HWY_DYNAMIC_DISPATCH(vxeffectswarp::WarpTapsRowKernel)(s, x0, y, n, out);
}

} // namespace vxeffects
#endif
