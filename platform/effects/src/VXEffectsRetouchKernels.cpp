// The copy strokes' mix along a row (clone, stamp and erase), compiled once
// per instruction set (see the engine's stng_core/simd_dispatch.h for the
// rules: the portable loop's arithmetic in its order, dispatch once per
// row). Every build is checked byte for byte against the portable loop by
// the retouch tests.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VXEffectsRetouchKernels.cpp" // this very file
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "stng_core/simd_dispatch.h"
#include "vx/effects/VXEffectsRetouch.h"

#include <algorithm>
#include <array>
#include <cmath>

#ifndef VXEFFECTS_RETOUCH_KERNELS_ONCE
#define VXEFFECTS_RETOUCH_KERNELS_ONCE
namespace vxeffectsretouch {

// Rounds a level at least 0 to the nearest (halves up, as lround).
inline uint16_t roundedLevel(double v) {
    const int32_t t = int32_t(v);
    return uint16_t(t + int32_t(v - double(t) >= 0.5));
}

// One pixel of the mix (the portable loop's steps).
inline void mixPixel(uint16_t* dp, const uint16_t* sp, float coverage, int32_t colorPlanes, double opacity) {
    const double a = double(coverage) * opacity;
    if (a <= 0) return;
    if (a >= 1.0) {
        std::copy_n(sp, colorPlanes, dp);
        return;
    }
    for (int32_t p = 0; p < colorPlanes; ++p)
        dp[p] = roundedLevel(std::clamp(dp[p] + (double(sp[p]) - double(dp[p])) * a, 0.0, 65535.0));
}

} // namespace vxeffectsretouch
#endif

HWY_BEFORE_NAMESPACE();
namespace vxeffectsretouch {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Lane k of the j-th of a block's three sample vectors holds a sample of
// pixel (j lanes + k) / 3: the lookups that hand each lane its pixel's
// coverage.
template <class D> auto SamplePixels(D d) {
    using TI = hwy::MakeSigned<hn::TFromD<D>>;
    HWY_ALIGN TI pixelOf[3 * hn::MaxLanes(d)];
    const size_t lanes = hn::Lanes(d);
    for (size_t k = 0; k < 3 * lanes; ++k)
        pixelOf[k] = TI(k / 3);
    using Indices = decltype(hn::SetTableIndices(d, pixelOf));
    return std::array<Indices, 3>{hn::SetTableIndices(d, pixelOf), hn::SetTableIndices(d, pixelOf + lanes),
                                  hn::SetTableIndices(d, pixelOf + 2 * lanes)};
}

// A row's blocks of lanes pixels, their coverage from load(first pixel):
// blocks at no coverage are passed by, blocks at full coverage take their
// source's samples, the others go to mix(first pixel, coverage, ends),
// ends telling whether some pixel of the block stays or takes its source.
// Returns the first pixel of the tail.
template <class D, class Load, class Mix>
size_t MixBlocks(D d, uint16_t* dst, const uint16_t* src, size_t n, const Load& load, const Mix& mix) {
    const size_t lanes = hn::Lanes(d);
    const auto zero = hn::Zero(d), one = hn::Set(d, 1);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto a = load(i);
        const auto none = hn::Le(a, zero);
        if (hn::AllTrue(d, none)) continue;
        const auto whole = hn::Ge(a, one);
        if (hn::AllTrue(d, whole)) {
            std::copy_n(src + 3 * i, 3 * lanes, dst + 3 * i);
            continue;
        }
        mix(i, a, !hn::AllFalse(d, hn::Or(none, whole)));
    }
    return i;
}

// Samples in doubles: d + (s - d) a rounded to the nearest level, halves
// up, the portable loop's steps but its clamp (for 0 < a < 1 the mix, each
// step rounded, stays between d and s, both levels); with `ends`, d where
// a <= 0 and s where a >= 1.
template <class D, class V> V MixInDoubles(D d, V dd, V ss, V a, bool ends) {
    const auto v = hn::Add(dd, hn::Mul(hn::Sub(ss, dd), a));
    const auto t = hn::Trunc(v);
    const auto one = hn::Set(d, 1.0);
    auto r = hn::IfThenElse(hn::Ge(hn::Sub(v, t), hn::Set(d, 0.5)), hn::Add(t, one), t);
    if (ends) r = hn::IfThenElse(hn::Le(a, hn::Zero(d)), dd, hn::IfThenElse(hn::Ge(a, one), ss, r));
    return r;
}

// Pixels 0 ... n - 1 of packed three-sample rows, a block of lanes of
// pixels at a time in doubles (the portable loop's operations on each
// sample), the tail as the portable loop. The block's samples are taken as
// they lie, three vectors of them, each lane given its pixel's coverage by
// a lookup (no samples moved apart and back).
void CopyRow3Kernel(uint16_t* dst, const uint16_t* src, const float* coverage, size_t n, double opacity) {
    const hn::ScalableTag<double> d;
    const hn::Rebind<int32_t, decltype(d)> di;
    const hn::Rebind<uint16_t, decltype(d)> du;
    const hn::Rebind<float, decltype(d)> df;
    const size_t lanes = hn::Lanes(d);
    const auto pixels = SamplePixels(d);
    const auto o = hn::Set(d, opacity);
    const auto load = [&](size_t i) { return hn::Mul(hn::PromoteTo(d, hn::LoadU(df, coverage + i)), o); };
    const auto mix = [&](size_t i, auto a, bool ends) {
        for (size_t j = 0; j < 3; ++j) {
            const size_t at = 3 * i + j * lanes;
            const auto dd = hn::PromoteTo(d, hn::PromoteTo(di, hn::LoadU(du, dst + at)));
            const auto ss = hn::PromoteTo(d, hn::PromoteTo(di, hn::LoadU(du, src + at)));
            const auto r = MixInDoubles(d, dd, ss, hn::TableLookupLanes(a, pixels[j]), ends);
            hn::StoreU(hn::DemoteTo(du, hn::DemoteTo(di, r)), du, dst + at);
        }
    };
    for (size_t i = MixBlocks(d, dst, src, n, load, mix); i < n; ++i) // the tail, the portable steps
        mixPixel(dst + 3 * i, src + 3 * i, coverage[i], 3, opacity);
}

// The same mix at opacity 1 in floats, twice the lanes: with a = c, a
// float, the portable loop's v = d + (s - d) c in doubles is the exact
// x = d + (s - d) c (the product has at most 41 bits) rounded once, within
// 2^-37 of x. The floats' d + (s - d) c (one rounding with a fused
// multiply-add, two without) is within 2^-9 (2^-8) of x, below 65536. A
// level is the nearest one to v (halves up), so where the floats' mix lies
// further than that from every half level, x and v lie between the same two
// half levels as it does and round to its level. Samples whose mix lies
// nearer are mixed in doubles as the portable loop mixes them.
void CopyRow3OpaqueKernel(uint16_t* dst, const uint16_t* src, const float* coverage, size_t n) {
#if HWY_TARGET == HWY_SCALAR
    // One lane has no halves to mix in doubles: the scalar target (the
    // fallback GCC before 12.3 builds) takes the portable steps throughout.
    for (size_t i = 0; i < n; ++i)
        mixPixel(dst + 3 * i, src + 3 * i, coverage[i], 3, 1.0);
#else
    const hn::ScalableTag<float> df;
    const hn::Half<decltype(df)> dfh;
    const hn::Rebind<int32_t, decltype(df)> di;
    const hn::Half<decltype(di)> dih;
    const hn::Rebind<uint16_t, decltype(df)> du;
    const hn::Rebind<double, decltype(dih)> dd;
    const size_t lanes = hn::Lanes(df);
    const auto pixels = SamplePixels(df);
    const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), half = hn::Set(df, 0.5f);
    // How near a half level the floats' mix may lie (its bound and room for
    // the doubles' 2^-37).
    const auto near =
        hn::Set(df, HWY_NATIVE_FMA ? 0.001953125f + 0.000244140625f : 0.00390625f + 0.000244140625f);
    const auto inDoubles = [&](auto dv, auto sv, auto cv) {
        return hn::DemoteTo(
            dih, MixInDoubles(dd, hn::PromoteTo(dd, dv), hn::PromoteTo(dd, sv), hn::PromoteTo(dd, cv), true));
    };
    const auto load = [&](size_t i) { return hn::LoadU(df, coverage + i); };
    const auto mix = [&](size_t i, auto c, bool ends) {
        for (size_t j = 0; j < 3; ++j) {
            const size_t at = 3 * i + j * lanes;
            const auto cp = hn::TableLookupLanes(c, pixels[j]);
            const auto dv = hn::PromoteTo(di, hn::LoadU(du, dst + at));
            const auto sv = hn::PromoteTo(di, hn::LoadU(du, src + at));
            const auto fd = hn::ConvertTo(df, dv);
            const auto v = hn::MulAdd(hn::ConvertTo(df, hn::Sub(sv, dv)), cp, fd);
            const auto t = hn::Trunc(v);
            const auto f = hn::Sub(v, t);
            auto doubtful = hn::Le(hn::Abs(hn::Sub(f, half)), near);
            if (ends) doubtful = hn::AndNot(hn::Or(hn::Le(cp, zero), hn::Ge(cp, one)), doubtful);
            hn::Vec<decltype(di)> out;
            if (hn::AllFalse(df, doubtful)) {
                auto r = hn::IfThenElse(hn::Ge(f, half), hn::Add(t, one), t);
                if (ends)
                    r = hn::IfThenElse(hn::Le(cp, zero), fd,
                                       hn::IfThenElse(hn::Ge(cp, one), hn::ConvertTo(df, sv), r));
                out = hn::ConvertTo(di, r);
            } else {
                out = hn::Combine(
                    di, inDoubles(hn::UpperHalf(dih, dv), hn::UpperHalf(dih, sv), hn::UpperHalf(dfh, cp)),
                    inDoubles(hn::LowerHalf(dih, dv), hn::LowerHalf(dih, sv), hn::LowerHalf(dfh, cp)));
            }
            hn::StoreU(hn::DemoteTo(du, out), du, dst + at);
        }
    };
    for (size_t i = MixBlocks(df, dst, src, n, load, mix); i < n; ++i) // the tail, the portable steps
        mixPixel(dst + 3 * i, src + 3 * i, coverage[i], 3, 1.0);
#endif
}

} // namespace HWY_NAMESPACE
} // namespace vxeffectsretouch
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxeffectsretouch {
HWY_EXPORT(CopyRow3Kernel);
HWY_EXPORT(CopyRow3OpaqueKernel);
} // namespace vxeffectsretouch

void VXEffectsRetouchCopyRowPortable(uint16_t* dst, const uint16_t* src, const float* coverage, int32_t x0,
                                     int32_t x1, int32_t planes, int32_t colorPlanes, double opacity) {
    for (int32_t x = x0; x < x1; ++x)
        vxeffectsretouch::mixPixel(dst + size_t(x) * size_t(planes), src + size_t(x) * size_t(planes),
                                   coverage[x], colorPlanes, opacity);
}

void VXEffectsRetouchCopyRow(uint16_t* dst, const uint16_t* src, const float* coverage, int32_t x0,
                             int32_t x1, int32_t planes, int32_t colorPlanes, double opacity) {
    if (x1 <= x0) return;
    if (stng::simd::PortableForced() || planes != 3 || colorPlanes != 3)
        return VXEffectsRetouchCopyRowPortable(dst, src, coverage, x0, x1, planes, colorPlanes, opacity);
    if (opacity == 1.0)
        return HWY_DYNAMIC_DISPATCH(vxeffectsretouch::CopyRow3OpaqueKernel)(
            dst + size_t(x0) * 3, src + size_t(x0) * 3, coverage + x0, size_t(x1 - x0));
    HWY_DYNAMIC_DISPATCH(vxeffectsretouch::CopyRow3Kernel)
    (dst + size_t(x0) * 3, src + size_t(x0) * 3, coverage + x0, size_t(x1 - x0), opacity);
}
#endif
