// The small box passes' row kernels (values to fixed point and back, a
// window's rounded mean along a row and down rows, the guided filter's
// per-pixel steps), compiled once per instruction set (see the engine's
// stng_core/simd_dispatch.h for the rules they follow: the portable loop's
// arithmetic in its order, dispatch once per row).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VXEffectsLocalKernels.cpp" // this very file
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "VXEffectsLocal.h"
#include "stng_core/simd_dispatch.h"

#include <algorithm>
#include <cmath>

// Compiled once although the file is included once per target.
#ifndef VXEFFECTS_LOCAL_KERNELS_ONCE
#define VXEFFECTS_LOCAL_KERNELS_ONCE
namespace vxeffectslocal {

using vxeffects::BoxFixing;

// A window's rounded mean, (sum + half) / window in integers, as a
// multiplication (exact for these windows: see BoxFixing).
inline int32_t meanOf(int32_t sum, int32_t half, double inverse) {
    return int32_t(double(sum + half) * inverse + BoxFixing::kMeanBias);
}

void fixPortable(const float* in, size_t n, const BoxFixing& f, int32_t* out) {
    for (size_t i = 0; i < n; ++i)
        out[i] = f.in(in[i]);
}

void unfixPortable(const int32_t* in, size_t n, const BoxFixing& f, float* out) {
    for (size_t i = 0; i < n; ++i)
        out[i] = f.out(in[i]);
}

void acrossPortable(const int32_t* in, size_t n, int32_t r, int32_t* out) {
    const int32_t half = r;
    const double inverse = 1.0 / double(2 * r + 1);
    for (size_t i = 0; i < n; ++i) {
        int32_t sum = 0;
        for (int32_t k = 0; k <= 2 * r; ++k)
            sum += in[i + size_t(k)];
        out[i] = meanOf(sum, half, inverse);
    }
}

void downPortable(const int32_t* const* rows, int32_t r, size_t n, int32_t* out) {
    const int32_t half = r;
    const double inverse = 1.0 / double(2 * r + 1);
    for (size_t i = 0; i < n; ++i) {
        int32_t sum = 0;
        for (int32_t k = 0; k <= 2 * r; ++k)
            sum += rows[k][i];
        out[i] = meanOf(sum, half, inverse);
    }
}

void squarePortable(const float* in, size_t n, float lo, float hi, float* out) {
    for (size_t i = 0; i < n; ++i) {
        const float v = std::clamp(in[i], lo, hi);
        out[i] = v * v;
    }
}

// var = max(0, mean(I²) - mean(I)²), a = var / (var + eps), b = (1 - a) mean.
void coefficientsPortable(float* meanToB, float* squareToA, size_t n, float eps) {
    for (size_t i = 0; i < n; ++i) {
        const float m = meanToB[i];
        const float var = std::max(0.0f, squareToA[i] - m * m);
        const float a = var / (var + eps);
        squareToA[i] = a;
        meanToB[i] = (1.0f - a) * m;
    }
}

void applyPortable(const float* a, const float* b, size_t n, float lo, float hi, float* plane) {
    for (size_t i = 0; i < n; ++i)
        plane[i] = a[i] * std::clamp(plane[i], lo, hi) + b[i];
}

} // namespace vxeffectslocal
#endif

HWY_BEFORE_NAMESPACE();
namespace vxeffectslocal {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Lanes run in doubles, with the int32 and float rows at the same count.
using DD = hn::ScalableTag<double>;
using DI = hn::Rebind<int32_t, DD>;
using DF = hn::Rebind<float, DD>;
// Full vectors of sums.
using DS = hn::ScalableTag<int32_t>;

// The rounded mean of a window of 2R + 1 sums in integers: (sum + R) /
// (2R + 1) as a multiplication by ceil(2^s / (2R + 1)) and a shift by s, with
// s large enough that the multiplier's excess times any sum below 2^31 stays
// under 2^s (so the shift gives the exact quotient, as the portable loop's).
template <int32_t R> struct WindowDivisor {
    static constexpr uint64_t d = 2 * R + 1;
    static constexpr int s = 31 + (d <= 4 ? 2 : d <= 8 ? 3 : 4);
    static constexpr uint64_t m = ((uint64_t(1) << s) + d - 1) / d;
    static_assert(m < (uint64_t(1) << 32) && ((m * d - (uint64_t(1) << s)) << 31) < (uint64_t(1) << s));
};

// A single lane cannot be taken apart into 64-bit halves: on the scalar
// target (the fallback GCC before 12.3 builds instead of the emulated 128-bit
// one) the windows' means are the portable loops'.
#if HWY_TARGET != HWY_SCALAR
template <int32_t R> HWY_INLINE hn::Vec<DS> meanVec(hn::Vec<DS> sum) {
    using W = WindowDivisor<R>;
    const DS ds;
    const hn::RebindToUnsigned<DS> du;
    const hn::Repartition<uint64_t, DS> dw;
    const auto n = hn::BitCast(du, hn::Add(sum, hn::Set(ds, R)));
    const auto m = hn::Set(du, uint32_t(W::m));
    // Each 64-bit lane's even half, then its odd half.
    const auto even = hn::ShiftRight<W::s>(hn::MulEven(n, m));
    const auto odd = hn::ShiftLeft<32>(
        hn::ShiftRight<W::s>(hn::MulEven(hn::BitCast(du, hn::ShiftRight<32>(hn::BitCast(dw, n))), m)));
    return hn::BitCast(ds, hn::Or(even, odd));
}
#endif

// std::clamp(v, lo, hi) as it reads: lo below lo, else hi above hi (NaN
// passes).
template <class D, class V> HWY_INLINE V clampVec(D, V v, V lo, V hi) {
    return hn::IfThenElse(hn::Lt(v, lo), lo, hn::IfThenElse(hn::Lt(hi, v), hi, v));
}

// A range from 0 in steps of a power of two: every step of the doubles'
// arithmetic is exact in floats too (a float times a power of two, its whole
// part and fraction), and a sum of at most 2^31 back to a float is one
// rounding either way, so whole float vectors give the same bytes
// (steps no finer than 2^-100 keep every value a normal float).
inline bool floatsExact(const BoxFixing& f) {
    return f.lo == 0.0 && f.exactInverse >= 0x1p-100;
}

void FixRowKernel(const float* in, size_t n, const BoxFixing& f, int32_t* out) {
    size_t i = 0;
    if (floatsExact(f)) {
        const hn::ScalableTag<float> df;
        const hn::RebindToSigned<decltype(df)> di;
        const size_t lanes = hn::Lanes(df);
        const auto lo = hn::Zero(df), hi = hn::Set(df, float(f.hi)), scale = hn::Set(df, float(f.scale));
        const auto half = hn::Set(df, 0.5f), one = hn::Set(df, 1.0f);
        for (; i + lanes <= n; i += lanes) {
            auto v = hn::LoadU(df, in + i);
            v = clampVec(df, hn::IfThenElse(hn::IsFinite(v), v, lo), lo, hi);
            const auto x = hn::Mul(v, scale);
            const auto t = hn::Trunc(x);
            const auto up = hn::IfThenElse(hn::Ge(hn::Sub(x, t), half), hn::Add(t, one), t);
            hn::StoreU(hn::ConvertTo(di, up), di, out + i);
        }
        return fixPortable(in + i, n - i, f, out + i);
    }
    const DD dd;
    const DI di;
    const DF df;
    const size_t lanes = hn::Lanes(dd);
    const auto lo = hn::Set(dd, f.lo), hi = hn::Set(dd, f.hi), scale = hn::Set(dd, f.scale);
    const auto half = hn::Set(dd, 0.5), one = hn::Set(dd, 1.0);
    for (; i + lanes <= n; i += lanes) {
        auto v = hn::PromoteTo(dd, hn::LoadU(df, in + i));
        v = clampVec(dd, hn::IfThenElse(hn::IsFinite(v), v, lo), lo, hi);
        const auto x = hn::Mul(hn::Sub(v, lo), scale);
        const auto t = hn::Trunc(x);
        const auto up = hn::IfThenElse(hn::Ge(hn::Sub(x, t), half), hn::Add(t, one), t);
        hn::StoreU(hn::DemoteTo(di, up), di, out + i);
    }
    fixPortable(in + i, n - i, f, out + i);
}

void UnfixRowKernel(const int32_t* in, size_t n, const BoxFixing& f, float* out) {
    size_t i = 0;
    if (floatsExact(f)) {
        const hn::ScalableTag<float> df;
        const hn::RebindToSigned<decltype(df)> di;
        const size_t lanes = hn::Lanes(df);
        const auto inverse = hn::Set(df, float(f.exactInverse));
        for (; i + lanes <= n; i += lanes)
            hn::StoreU(hn::Mul(hn::ConvertTo(df, hn::LoadU(di, in + i)), inverse), df, out + i);
        return unfixPortable(in + i, n - i, f, out + i);
    }
    const DD dd;
    const DI di;
    const DF df;
    const size_t lanes = hn::Lanes(dd);
    const auto lo = hn::Set(dd, f.lo), scale = hn::Set(dd, f.scale), inverse = hn::Set(dd, f.exactInverse);
    if (f.exactInverse != 0.0) {
        for (; i + lanes <= n; i += lanes) {
            const auto v = hn::Add(hn::Mul(hn::PromoteTo(dd, hn::LoadU(di, in + i)), inverse), lo);
            hn::StoreU(hn::DemoteTo(df, v), df, out + i);
        }
    }
    for (; i + lanes <= n; i += lanes) {
        const auto v = hn::Add(hn::Div(hn::PromoteTo(dd, hn::LoadU(di, in + i)), scale), lo);
        hn::StoreU(hn::DemoteTo(df, v), df, out + i);
    }
    unfixPortable(in + i, n - i, f, out + i);
}

template <int32_t R> void across(const int32_t* in, size_t n, int32_t* out) {
#if HWY_TARGET == HWY_SCALAR
    acrossPortable(in, n, R, out);
#else
    const DS ds;
    const size_t lanes = hn::Lanes(ds);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        auto sum = hn::LoadU(ds, in + i);
        for (int32_t k = 1; k <= 2 * R; ++k)
            sum = hn::Add(sum, hn::LoadU(ds, in + i + size_t(k)));
        hn::StoreU(meanVec<R>(sum), ds, out + i);
    }
    acrossPortable(in + i, n - i, R, out + i);
#endif
}

void AcrossRowKernel(const int32_t* in, size_t n, int32_t r, int32_t* out) {
    switch (r) {
    case 1:
        return across<1>(in, n, out);
    case 2:
        return across<2>(in, n, out);
    case 3:
        return across<3>(in, n, out);
    default:
        return acrossPortable(in, n, r, out);
    }
}

template <int32_t R> void down(const int32_t* const* rows, size_t n, int32_t* out) {
#if HWY_TARGET == HWY_SCALAR
    downPortable(rows, R, n, out);
#else
    const DS ds;
    const size_t lanes = hn::Lanes(ds);
    const int32_t* row[2 * R + 1];
    for (int32_t k = 0; k <= 2 * R; ++k)
        row[k] = rows[k];
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        auto sum = hn::LoadU(ds, row[0] + i);
        for (int32_t k = 1; k <= 2 * R; ++k)
            sum = hn::Add(sum, hn::LoadU(ds, row[k] + i));
        hn::StoreU(meanVec<R>(sum), ds, out + i);
    }
    const int32_t* rest[2 * vxeffects::kSmallBoxRadius + 1];
    for (int32_t k = 0; k <= 2 * R; ++k)
        rest[k] = rows[k] + i;
    downPortable(rest, R, n - i, out + i);
#endif
}

void DownRowKernel(const int32_t* const* rows, int32_t r, size_t n, int32_t* out) {
    switch (r) {
    case 1:
        return down<1>(rows, n, out);
    case 2:
        return down<2>(rows, n, out);
    case 3:
        return down<3>(rows, n, out);
    default:
        return downPortable(rows, r, n, out);
    }
}

void SquareRowKernel(const float* in, size_t n, float lo, float hi, float* out) {
    const hn::ScalableTag<float> d;
    const size_t lanes = hn::Lanes(d);
    const auto vlo = hn::Set(d, lo), vhi = hn::Set(d, hi);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto v = clampVec(d, hn::LoadU(d, in + i), vlo, vhi);
        hn::StoreU(hn::Mul(v, v), d, out + i);
    }
    squarePortable(in + i, n - i, lo, hi, out + i);
}

void CoefficientsRowKernel(float* meanToB, float* squareToA, size_t n, float eps) {
    const hn::ScalableTag<float> d;
    const size_t lanes = hn::Lanes(d);
    const auto zero = hn::Zero(d), one = hn::Set(d, 1.0f), e = hn::Set(d, eps);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto m = hn::LoadU(d, meanToB + i);
        const auto diff = hn::Sub(hn::LoadU(d, squareToA + i), hn::Mul(m, m));
        const auto var = hn::IfThenElse(hn::Lt(zero, diff), diff, zero); // std::max(0, diff)
        const auto a = hn::Div(var, hn::Add(var, e));
        hn::StoreU(a, d, squareToA + i);
        hn::StoreU(hn::Mul(hn::Sub(one, a), m), d, meanToB + i);
    }
    coefficientsPortable(meanToB + i, squareToA + i, n - i, eps);
}

void ApplyRowKernel(const float* a, const float* b, size_t n, float lo, float hi, float* plane) {
    const hn::ScalableTag<float> d;
    const size_t lanes = hn::Lanes(d);
    const auto vlo = hn::Set(d, lo), vhi = hn::Set(d, hi);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto v = clampVec(d, hn::LoadU(d, plane + i), vlo, vhi);
        hn::StoreU(hn::Add(hn::Mul(hn::LoadU(d, a + i), v), hn::LoadU(d, b + i)), d, plane + i);
    }
    applyPortable(a + i, b + i, n - i, lo, hi, plane + i);
}

} // namespace HWY_NAMESPACE
} // namespace vxeffectslocal
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxeffectslocal {
HWY_EXPORT(FixRowKernel);
HWY_EXPORT(UnfixRowKernel);
HWY_EXPORT(AcrossRowKernel);
HWY_EXPORT(DownRowKernel);
HWY_EXPORT(SquareRowKernel);
HWY_EXPORT(CoefficientsRowKernel);
HWY_EXPORT(ApplyRowKernel);
} // namespace vxeffectslocal

namespace vxeffects::boxrows {

void fix(const float* in, size_t n, const BoxFixing& f, int32_t* out) {
    if (stng::simd::PortableForced()) return vxeffectslocal::fixPortable(in, n, f, out);
    HWY_DYNAMIC_DISPATCH(vxeffectslocal::FixRowKernel)(in, n, f, out);
}

void unfix(const int32_t* in, size_t n, const BoxFixing& f, float* out) {
    if (stng::simd::PortableForced()) return vxeffectslocal::unfixPortable(in, n, f, out);
    HWY_DYNAMIC_DISPATCH(vxeffectslocal::UnfixRowKernel)(in, n, f, out);
}

void across(const int32_t* in, size_t n, int32_t r, int32_t* out) {
    if (stng::simd::PortableForced()) return vxeffectslocal::acrossPortable(in, n, r, out);
    HWY_DYNAMIC_DISPATCH(vxeffectslocal::AcrossRowKernel)(in, n, r, out);
}

void down(const int32_t* const* rows, int32_t r, size_t n, int32_t* out) {
    if (stng::simd::PortableForced()) return vxeffectslocal::downPortable(rows, r, n, out);
    HWY_DYNAMIC_DISPATCH(vxeffectslocal::DownRowKernel)(rows, r, n, out);
}

void square(const float* in, size_t n, float lo, float hi, float* out) {
    if (stng::simd::PortableForced()) return vxeffectslocal::squarePortable(in, n, lo, hi, out);
    HWY_DYNAMIC_DISPATCH(vxeffectslocal::SquareRowKernel)(in, n, lo, hi, out);
}

void guidedCoefficients(float* meanToB, float* squareToA, size_t n, float eps) {
    if (stng::simd::PortableForced()) return vxeffectslocal::coefficientsPortable(meanToB, squareToA, n, eps);
    HWY_DYNAMIC_DISPATCH(vxeffectslocal::CoefficientsRowKernel)(meanToB, squareToA, n, eps);
}

void guidedApply(const float* a, const float* b, size_t n, float lo, float hi, float* plane) {
    if (stng::simd::PortableForced()) return vxeffectslocal::applyPortable(a, b, n, lo, hi, plane);
    HWY_DYNAMIC_DISPATCH(vxeffectslocal::ApplyRowKernel)(a, b, n, lo, hi, plane);
}

} // namespace vxeffects::boxrows
#endif
