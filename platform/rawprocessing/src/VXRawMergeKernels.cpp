// The HDR merge's vector kernels (the alignment's bitmap comparison and the
// radiance merge), one build per instruction set, dispatched once per row.
// Integer counts give the portable loop's numbers; the radiance merge does
// the portable loop's float arithmetic in its order (no fused multiply-add:
// the file is built with -ffp-contract=off), so every build gives its bytes.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VXRawMergeKernels.cpp" // this very file
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "VXRawMergeKernels.h"
#include "stng_core/simd_dispatch.h"

// Compiled once although the file is included once per target.
#ifndef VXRAWMERGE_KERNELS_ONCE
#define VXRAWMERGE_KERNELS_ONCE
namespace vxrawmerge {

void radianceRowPortable(const RadianceRow& row, size_t from, size_t to, float* out) {
    const float steps = float(row.weightSteps);
    for (size_t x = from; x < to; ++x) {
        float r = 0, g = 0, b = 0, wsum = 0;
        for (int i = 0; i < row.frames; ++i) {
            const float z = row.display[i][x];
            // Clipped values keep a weight of 0 (the table's steps would
            // round some of them inside).
            if (!(z < row.clipHigh) || !(z > row.clipLow)) continue;
            const float wt = row.weights[int(z * steps + 0.5f)];
            if (wt <= 0) continue;
            const float* l = row.linear[i] + 3 * x;
            r += l[0] * wt;
            g += l[1] * wt;
            b += l[2] * wt;
            wsum += wt * row.relative[i];
        }
        float* o = out + 3 * x;
        if (wsum > 0) {
            const float k = 1.0f / wsum;
            o[0] = r * k;
            o[1] = g * k;
            o[2] = b * k;
        } else {
            const int pick = row.display[row.darkest][x] >= row.clipHigh ? row.darkest : row.brightest;
            const float* l = row.linear[pick] + 3 * x;
            for (int c = 0; c < 3; ++c)
                o[c] = l[c] * row.inverse[pick];
        }
    }
}

} // namespace vxrawmerge
#endif

HWY_BEFORE_NAMESPACE();
namespace vxrawmerge {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

uint64_t CountDisagreementsKernel(const uint8_t* above, const uint8_t* usable, const uint8_t* otherAbove,
                                  const uint8_t* otherUsable, size_t n) {
    const hn::ScalableTag<uint8_t> d8;
    const hn::Repartition<uint64_t, decltype(d8)> d64;
    const size_t lanes = hn::Lanes(d8);
    auto sum = hn::Zero(d64);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto differ = hn::Xor(hn::LoadU(d8, above + i), hn::LoadU(d8, otherAbove + i));
        const auto both = hn::And(hn::LoadU(d8, usable + i), hn::LoadU(d8, otherUsable + i));
        sum = hn::Add(sum, hn::SumsOf8(hn::And(differ, both)));
    }
    uint64_t total = hn::GetLane(hn::SumOfLanes(d64, sum));
    for (; i < n; ++i)
        total += uint64_t((above[i] ^ otherAbove[i]) & usable[i] & otherUsable[i]);
    return total;
}

void RadianceRowKernel(const RadianceRow& row, size_t n, float* out) {
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    const size_t lanes = hn::Lanes(d);
    const auto zero = hn::Zero(d);
    const auto one = hn::Set(d, 1.0f);
    const auto half = hn::Set(d, 0.5f);
    const auto steps = hn::Set(d, float(row.weightSteps));
    const auto lo = hn::Set(d, row.clipLow), hi = hn::Set(d, row.clipHigh);
    const auto invDark = hn::Set(d, row.inverse[row.darkest]);
    const auto invBright = hn::Set(d, row.inverse[row.brightest]);
    size_t x = 0;
    for (; x + lanes <= n; x += lanes) {
        auto r = zero, g = zero, b = zero, wsum = zero;
        for (int i = 0; i < row.frames; ++i) {
            const auto z = hn::LoadU(d, row.display[i] + x);
            const auto seen = hn::And(hn::Lt(z, hi), hn::Gt(z, lo));
            // Places the table does not weigh read its first entry, unused.
            const auto index = hn::IfThenElseZero(hn::RebindMask(di, seen),
                                                  hn::ConvertTo(di, hn::Add(hn::Mul(z, steps), half)));
            const auto wt = hn::GatherIndex(d, row.weights, index);
            const auto use = hn::And(seen, hn::Gt(wt, zero));
            decltype(r) lr, lg, lb;
            hn::LoadInterleaved3(d, row.linear[i] + 3 * x, lr, lg, lb);
            r = hn::IfThenElse(use, hn::Add(r, hn::Mul(lr, wt)), r);
            g = hn::IfThenElse(use, hn::Add(g, hn::Mul(lg, wt)), g);
            b = hn::IfThenElse(use, hn::Add(b, hn::Mul(lb, wt)), b);
            wsum = hn::IfThenElse(use, hn::Add(wsum, hn::Mul(wt, hn::Set(d, row.relative[i]))), wsum);
        }
        const auto merged = hn::Gt(wsum, zero);
        const auto k = hn::Div(one, wsum);
        const auto dark = hn::Ge(hn::LoadU(d, row.display[row.darkest] + x), hi);
        decltype(r) dr, dg, db, br, bg, bb;
        hn::LoadInterleaved3(d, row.linear[row.darkest] + 3 * x, dr, dg, db);
        hn::LoadInterleaved3(d, row.linear[row.brightest] + 3 * x, br, bg, bb);
        const auto fr = hn::IfThenElse(dark, hn::Mul(dr, invDark), hn::Mul(br, invBright));
        const auto fg = hn::IfThenElse(dark, hn::Mul(dg, invDark), hn::Mul(bg, invBright));
        const auto fb = hn::IfThenElse(dark, hn::Mul(db, invDark), hn::Mul(bb, invBright));
        hn::StoreInterleaved3(hn::IfThenElse(merged, hn::Mul(r, k), fr),
                              hn::IfThenElse(merged, hn::Mul(g, k), fg),
                              hn::IfThenElse(merged, hn::Mul(b, k), fb), d, out + 3 * x);
    }
    radianceRowPortable(row, x, n, out);
}

} // namespace HWY_NAMESPACE
} // namespace vxrawmerge
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxrawmerge {
HWY_EXPORT(CountDisagreementsKernel);
HWY_EXPORT(RadianceRowKernel);

void radianceRow(const RadianceRow& row, size_t n, float* out) {
    if (stng::simd::PortableForced()) return radianceRowPortable(row, 0, n, out);
    HWY_DYNAMIC_DISPATCH(RadianceRowKernel)(row, n, out);
}

uint64_t countDisagreements(const uint8_t* above, const uint8_t* usable, const uint8_t* otherAbove,
                            const uint8_t* otherUsable, size_t n) {
    return HWY_DYNAMIC_DISPATCH(CountDisagreementsKernel)(above, usable, otherAbove, otherUsable, n);
}

} // namespace vxrawmerge
#endif
