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

// Pixels 0 ... n - 1 of packed three-sample rows, a block of lanes of
// pixels at a time in doubles (the portable loop's operations on each
// sample), the tail as the portable loop. The block's samples are taken as
// they lie, three vectors of them, each lane given its pixel's coverage by
// a lookup (no samples moved apart and back). The portable loop's clamp is
// left out: for 0 < a < 1 the mix d + (s - d) a, each step rounded, stays
// between d and s, both levels; where a <= 0 or a >= 1 the lane is chosen
// from d or s instead.
void CopyRow3Kernel(uint16_t* dst, const uint16_t* src, const float* coverage, size_t n, double opacity) {
    const hn::ScalableTag<double> d;
    const hn::Rebind<int32_t, decltype(d)> di;
    const hn::Rebind<uint16_t, decltype(d)> du;
    const hn::Rebind<float, decltype(d)> df;
    const size_t lanes = hn::Lanes(d);
    // Sample k of a block belongs to its pixel k / 3.
    HWY_ALIGN int64_t pixelOf[3 * hn::MaxLanes(d)];
    for (size_t k = 0; k < 3 * lanes; ++k)
        pixelOf[k] = int64_t(k / 3);
    const auto in0 = hn::SetTableIndices(d, pixelOf), in1 = hn::SetTableIndices(d, pixelOf + lanes);
    const auto in2 = hn::SetTableIndices(d, pixelOf + 2 * lanes);
    const auto o = hn::Set(d, opacity), zero = hn::Zero(d), one = hn::Set(d, 1.0);
    const auto half = hn::Set(d, 0.5);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto a = hn::Mul(hn::PromoteTo(d, hn::LoadU(df, coverage + i)), o);
        const auto none = hn::Le(a, zero);
        if (hn::AllTrue(d, none)) continue;
        const auto whole = hn::Ge(a, one);
        if (hn::AllTrue(d, whole)) {
            // Every pixel of the block takes its source's samples.
            std::copy_n(src + 3 * i, 3 * lanes, dst + 3 * i);
            continue;
        }
        // Whether some pixel of the block stays or takes its source.
        const bool ends = !hn::AllFalse(d, hn::Or(none, whole));
        const auto mix = [&](const auto& pixel, size_t at) {
            const auto ap = hn::TableLookupLanes(a, pixel);
            const auto dd = hn::PromoteTo(d, hn::PromoteTo(di, hn::LoadU(du, dst + at)));
            const auto ss = hn::PromoteTo(d, hn::PromoteTo(di, hn::LoadU(du, src + at)));
            const auto v = hn::Add(dd, hn::Mul(hn::Sub(ss, dd), ap));
            const auto t = hn::Trunc(v);
            auto r = hn::IfThenElse(hn::Ge(hn::Sub(v, t), half), hn::Add(t, one), t);
            if (ends) r = hn::IfThenElse(hn::Le(ap, zero), dd, hn::IfThenElse(hn::Ge(ap, one), ss, r));
            hn::StoreU(hn::DemoteTo(du, hn::DemoteTo(di, r)), du, dst + at);
        };
        mix(in0, 3 * i);
        mix(in1, 3 * i + lanes);
        mix(in2, 3 * i + 2 * lanes);
    }
    for (; i < n; ++i) // the tail, the portable steps
        mixPixel(dst + 3 * i, src + 3 * i, coverage[i], 3, opacity);
}

} // namespace HWY_NAMESPACE
} // namespace vxeffectsretouch
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxeffectsretouch {
HWY_EXPORT(CopyRow3Kernel);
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
    HWY_DYNAMIC_DISPATCH(vxeffectsretouch::CopyRow3Kernel)
    (dst + size_t(x0) * 3, src + size_t(x0) * 3, coverage + x0, size_t(x1 - x0), opacity);
}
#endif
