// The sharpening filters' row kernels, compiled once per instruction set
// (see the engine's stng_core/simd_dispatch.h for the rules they follow:
// the portable loop's bytes, dispatch once per row). Every build, AVX-512
// included, is checked against the portable loops by the sharpening tests.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VXEffectsSharpenKernels.cpp" // this very file
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "stng_core/simd_dispatch.h"
#include "vx/effects/VXEffectsSharpenRows.h"

#include <algorithm>
#include <cmath>

// Compiled once although the file is included once per target.
#ifndef VXEFFECTS_SHARPEN_KERNELS_ONCE
#define VXEFFECTS_SHARPEN_KERNELS_ONCE
namespace vxeffectssharpen {

// The widest radius the vector kernels take. Their means are float
// products: a window's sum (below 2^24) is exact in a float, and the
// product's error (at most 65535.5 x 2^-23, plus half a step of the
// rounding's sum) stays below 1 / (2 (2r + 1)), the least distance of a
// mean plus a half from a whole number, for r up to 16; so the truncation
// gives the double mean's sample. The pass across adds its 2r + 1 taps one
// by one, which pays up to about 8.
constexpr int32_t kVectorDownRadius = 16;
constexpr int32_t kVectorAcrossRadius = 8;

// Sample i of a row blurred across, its window summed directly (clamped
// at the row's ends): what the running sums give there.
inline uint16_t windowMean(const uint16_t* src, int32_t w, size_t p, size_t i, int32_t r, double norm) {
    const int32_t x = int32_t(i / p);
    const size_t c = i % p;
    int32_t sum = 0;
    for (int32_t k = -r; k <= r; ++k)
        sum += src[size_t(std::clamp(x + k, 0, w - 1)) * p + c];
    return VXEffectsBoxMean(sum, norm);
}

// One row's pass across over P interleaved planes, the first CP of them
// colour: running sums of the clamped neighbours.
template <int32_t P, int32_t CP> void acrossRow(const uint16_t* src, int32_t w, int32_t r, uint16_t* dst) {
    const double norm = 1.0 / double(2 * r + 1);
    int32_t sum[CP];
    for (int32_t c = 0; c < CP; ++c) {
        sum[c] = 0;
        for (int32_t k = -r; k <= r; ++k)
            sum[c] += src[size_t(std::clamp(k, 0, w - 1)) * P + c];
    }
    for (int32_t x = 0; x < w; ++x) {
        const uint16_t* add = src + size_t(std::min(x + r + 1, w - 1)) * P;
        const uint16_t* sub = src + size_t(std::max(x - r, 0)) * P;
        uint16_t* d = dst + size_t(x) * P;
        for (int32_t c = 0; c < CP; ++c) {
            d[c] = VXEffectsBoxMean(sum[c], norm);
            sum[c] += int32_t(add[c]) - int32_t(sub[c]);
        }
        for (int32_t c = CP; c < P; ++c)
            d[c] = src[size_t(x) * P + c];
    }
}

void copyOtherPlanes(const uint16_t* src, int32_t w, int32_t p, int32_t cp, uint16_t* dst) {
    for (int32_t x = 0; x < w; ++x)
        for (int32_t c = cp; c < p; ++c)
            dst[size_t(x) * p + c] = src[size_t(x) * p + c];
}

} // namespace vxeffectssharpen
#endif

HWY_BEFORE_NAMESPACE();
namespace vxeffectssharpen {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The rounded means of window sums (r at most kVectorDownRadius).
template <class DI>
HWY_INLINE hn::Vec<hn::Rebind<uint16_t, DI>> meansOf(DI di, hn::Vec<DI> sum,
                                                     hn::Vec<hn::Rebind<float, DI>> norm) {
    const hn::Rebind<float, DI> df;
    const hn::Rebind<uint16_t, DI> d16;
    const auto m = hn::Add(hn::Mul(hn::ConvertTo(df, sum), norm), hn::Set(df, 0.5f));
    return hn::DemoteTo(d16, hn::ConvertTo(di, m));
}

void AcrossRowKernel(const uint16_t* src, int32_t w, int32_t planes, int32_t cp, int32_t r, uint16_t* dst) {
    const hn::ScalableTag<int32_t> di;
    const hn::Rebind<uint16_t, decltype(di)> d16;
    const hn::Rebind<float, decltype(di)> df;
    const size_t lanes = hn::Lanes(di), p = size_t(planes), n = size_t(w) * p;
    const double norm = 1.0 / double(2 * r + 1);
    const auto normF = hn::Set(df, float(norm));
    // Samples from `begin` to `end` have their whole window inside the row.
    const size_t begin = size_t(std::min(r, w)) * p, end = w > r ? size_t(w - r) * p : 0;
    size_t i = 0;
    for (; i < begin; ++i)
        dst[i] = windowMean(src, w, p, i, r, norm);
    for (; i + lanes <= end; i += lanes) {
        const uint16_t* at = src + i - size_t(r) * p;
        auto sum = hn::PromoteTo(di, hn::LoadU(d16, at));
        for (int32_t k = 1; k <= 2 * r; ++k)
            sum = hn::Add(sum, hn::PromoteTo(di, hn::LoadU(d16, at + size_t(k) * p)));
        hn::StoreU(meansOf(di, sum, normF), d16, dst + i);
    }
    for (; i < n; ++i)
        dst[i] = windowMean(src, w, p, i, r, norm);
    if (cp < planes) copyOtherPlanes(src, w, planes, cp, dst);
}

void DownRowKernel(int32_t* sums, const uint16_t* add, const uint16_t* sub, size_t n, int32_t r,
                   uint16_t* dst) {
    const hn::ScalableTag<int32_t> di;
    const hn::Rebind<uint16_t, decltype(di)> d16;
    const hn::Rebind<float, decltype(di)> df;
    const size_t lanes = hn::Lanes(di);
    const double norm = 1.0 / double(2 * r + 1);
    const auto normF = hn::Set(df, float(norm));
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        auto s = hn::LoadU(di, sums + i);
        if (add) {
            s = hn::Add(s, hn::Sub(hn::PromoteTo(di, hn::LoadU(d16, add + i)),
                                   hn::PromoteTo(di, hn::LoadU(d16, sub + i))));
            hn::StoreU(s, di, sums + i);
        }
        hn::StoreU(meansOf(di, s, normF), d16, dst + i);
    }
    for (; i < n; ++i) {
        if (add) sums[i] += int32_t(add[i]) - int32_t(sub[i]);
        dst[i] = VXEffectsBoxMean(sums[i], norm);
    }
}

void AddDetailRowKernel(uint16_t* s, const uint16_t* b, size_t n, double gain, double threshold) {
    const hn::ScalableTag<double> dd;
    const hn::Rebind<int32_t, decltype(dd)> di;
    const hn::Rebind<uint16_t, decltype(dd)> d16;
    const size_t lanes = hn::Lanes(dd);
    const auto g = hn::Set(dd, gain), limit = hn::Set(dd, threshold);
    const auto zero = hn::Zero(dd), top = hn::Set(dd, 65535.0), half = hn::Set(dd, 0.5);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto vs = hn::PromoteTo(di, hn::LoadU(d16, s + i));
        const auto vb = hn::PromoteTo(di, hn::LoadU(d16, b + i));
        const auto own = hn::PromoteTo(dd, vs);
        const auto d = hn::PromoteTo(dd, hn::Sub(vs, vb));
        const auto sharpened = hn::Add(hn::Min(hn::Max(hn::Add(own, hn::Mul(d, g)), zero), top), half);
        // A kept sample is whole, so the truncation gives it back.
        const auto v = hn::IfThenElse(hn::Le(hn::Abs(d), limit), own, sharpened);
        hn::StoreU(hn::DemoteTo(d16, hn::DemoteTo(di, v)), d16, s + i);
    }
    if (i < n) VXEffectsAddDetailRowPortable(s + i, b + i, n - i, gain, threshold);
}

void ProgressiveDetailRowKernel(uint16_t* s, const uint16_t* f, const uint16_t* g, size_t n, double detail,
                                double amount, double smoothing) {
    const hn::ScalableTag<double> dd;
    const hn::Rebind<int32_t, decltype(dd)> di;
    const hn::Rebind<uint16_t, decltype(dd)> d16;
    const size_t lanes = hn::Lanes(dd);
    const auto fineWeight = hn::Set(dd, detail),
               coarseWeight = hn::Set(dd, std::max(0.0, 1.0 - 0.5 * detail));
    const auto gain = hn::Set(dd, amount), smooth = hn::Set(dd, smoothing);
    const auto zero = hn::Zero(dd), top = hn::Set(dd, 65535.0), half = hn::Set(dd, 0.5);
    const auto promote = [&](const uint16_t* at) {
        return hn::PromoteTo(dd, hn::PromoteTo(di, hn::LoadU(d16, at)));
    };
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto own = promote(s + i);
        const auto dFine = hn::Sub(own, promote(f + i)), dCoarse = hn::Sub(own, promote(g + i));
        auto d = hn::Add(hn::Mul(dFine, fineWeight), hn::Mul(dCoarse, coarseWeight));
        if (smoothing > 0) {
            const auto a = hn::Abs(dCoarse);
            d = hn::IfThenElse(hn::Lt(a, smooth), hn::Mul(d, hn::Div(a, smooth)), d);
        }
        const auto v = hn::Add(hn::Min(hn::Max(hn::Add(own, hn::Mul(d, gain)), zero), top), half);
        hn::StoreU(hn::DemoteTo(d16, hn::DemoteTo(di, v)), d16, s + i);
    }
    if (i < n) VXEffectsProgressiveDetailRowPortable(s + i, f + i, g + i, n - i, detail, amount, smoothing);
}

} // namespace HWY_NAMESPACE
} // namespace vxeffectssharpen
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxeffectssharpen {
HWY_EXPORT(AcrossRowKernel);
HWY_EXPORT(DownRowKernel);
HWY_EXPORT(AddDetailRowKernel);
HWY_EXPORT(ProgressiveDetailRowKernel);
} // namespace vxeffectssharpen

void VXEffectsBoxAcrossRowPortable(const uint16_t* src, int32_t w, int32_t p, int32_t cp, int32_t r,
                                   uint16_t* dst) {
    using namespace vxeffectssharpen;
    if (p == 3 && cp == 3) return acrossRow<3, 3>(src, w, r, dst);
    if (p == 4 && cp == 3) return acrossRow<4, 3>(src, w, r, dst);
    if (p == 4 && cp == 4) return acrossRow<4, 4>(src, w, r, dst);
    if (p == 1 && cp == 1) return acrossRow<1, 1>(src, w, r, dst);
    if (p == 2 && cp == 1) return acrossRow<2, 1>(src, w, r, dst);
    const double norm = 1.0 / double(2 * r + 1);
    for (int32_t c = 0; c < cp; ++c) {
        int32_t sum = 0;
        for (int32_t k = -r; k <= r; ++k)
            sum += src[size_t(std::clamp(k, 0, w - 1)) * p + c];
        for (int32_t x = 0; x < w; ++x) {
            dst[size_t(x) * p + c] = VXEffectsBoxMean(sum, norm);
            sum += int32_t(src[size_t(std::min(x + r + 1, w - 1)) * p + c]) -
                   int32_t(src[size_t(std::max(x - r, 0)) * p + c]);
        }
    }
    copyOtherPlanes(src, w, p, cp, dst);
}

void VXEffectsBoxAcrossRow(const uint16_t* src, int32_t width, int32_t planes, int32_t colorPlanes, int32_t r,
                           uint16_t* dst) {
    if (stng::simd::PortableForced() || r > vxeffectssharpen::kVectorAcrossRadius)
        return VXEffectsBoxAcrossRowPortable(src, width, planes, colorPlanes, r, dst);
    HWY_DYNAMIC_DISPATCH(vxeffectssharpen::AcrossRowKernel)(src, width, planes, colorPlanes, r, dst);
}

void VXEffectsBoxDownRowPortable(int32_t* sums, const uint16_t* add, const uint16_t* sub, size_t n, int32_t r,
                                 uint16_t* dst) {
    const double norm = 1.0 / double(2 * r + 1);
    if (add)
        for (size_t i = 0; i < n; ++i)
            sums[i] += int32_t(add[i]) - int32_t(sub[i]);
    for (size_t i = 0; i < n; ++i)
        dst[i] = VXEffectsBoxMean(sums[i], norm);
}

void VXEffectsBoxDownRow(int32_t* sums, const uint16_t* add, const uint16_t* sub, size_t n, int32_t r,
                         uint16_t* dst) {
    if (stng::simd::PortableForced() || r > vxeffectssharpen::kVectorDownRadius)
        return VXEffectsBoxDownRowPortable(sums, add, sub, n, r, dst);
    HWY_DYNAMIC_DISPATCH(vxeffectssharpen::DownRowKernel)(sums, add, sub, n, r, dst);
}

void VXEffectsAddDetailRowPortable(uint16_t* s, const uint16_t* b, size_t n, double gain, double threshold) {
    for (size_t i = 0; i < n; ++i) {
        const double d = double(int32_t(s[i]) - int32_t(b[i]));
        const uint16_t sharpened = uint16_t(std::min(std::max(double(s[i]) + d * gain, 0.0), 65535.0) + 0.5);
        s[i] = std::fabs(d) <= threshold ? s[i] : sharpened;
    }
}

void VXEffectsAddDetailRow(uint16_t* s, const uint16_t* b, size_t n, double gain, double threshold) {
    // Lanes would order a gain that is not a number differently.
    if (stng::simd::PortableForced() || !std::isfinite(gain))
        return VXEffectsAddDetailRowPortable(s, b, n, gain, threshold);
    HWY_DYNAMIC_DISPATCH(vxeffectssharpen::AddDetailRowKernel)(s, b, n, gain, threshold);
}

void VXEffectsProgressiveDetailRowPortable(uint16_t* s, const uint16_t* f, const uint16_t* g, size_t n,
                                           double detail, double amount, double smoothing) {
    for (size_t i = 0; i < n; ++i) {
        const double dFine = double(s[i]) - f[i], dCoarse = double(s[i]) - g[i];
        double d = dFine * detail + dCoarse * std::max(0.0, 1.0 - 0.5 * detail);
        // Flat areas (little coarse detail) are left smooth.
        if (smoothing > 0 && std::fabs(dCoarse) < smoothing) d *= std::fabs(dCoarse) / smoothing;
        const double v = double(s[i]) + d * amount;
        s[i] = !(v > 0) ? 0 : v >= 65535.0 ? 65535 : uint16_t(v + 0.5);
    }
}

void VXEffectsProgressiveDetailRow(uint16_t* s, const uint16_t* f, const uint16_t* g, size_t n, double detail,
                                   double amount, double smoothing) {
    if (stng::simd::PortableForced() || !std::isfinite(detail) || !std::isfinite(amount) ||
        !std::isfinite(smoothing))
        return VXEffectsProgressiveDetailRowPortable(s, f, g, n, detail, amount, smoothing);
    HWY_DYNAMIC_DISPATCH(vxeffectssharpen::ProgressiveDetailRowKernel)(s, f, g, n, detail, amount, smoothing);
}
#endif
