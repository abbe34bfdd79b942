// The HDR merge's vector kernels (the alignment's bitmap comparison, the
// radiance merge and the ghost judging), one build per instruction set,
// dispatched once per row.
// Integer counts give the portable loop's numbers; the radiance merge does
// the portable loop's float arithmetic in its order (no fused multiply-add:
// the file is built with -ffp-contract=off), so every build gives its bytes.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here once for each instruction set, so the name must be
// defined before that header is reached. The undef above it lets the definition be repeated on
// each of those passes.
#define HWY_TARGET_INCLUDE "VXRawMergeKernels.cpp" // this very file
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>

#include "VXRawMergeKernels.h"
#include "stng_core/simd_dispatch.h"

// Compiled once although the file is included once per target.
#ifndef VXRAWMERGE_KERNELS_ONCE
#define VXRAWMERGE_KERNELS_ONCE
namespace vxrawmerge {

// Merges pixels from up to to, three floats each in linear and out. The weighted light is divided
// by the weighted sum of the frames' relative factors, so frames of different exposure agree. With
// linear 0.2 and 0.8, relative 1 and 4 and weights 1 and 0.5, r is 0.2 + 0.4 = 0.6, wsum is 1 + 2
// = 3 and the result is 0.2. RadianceRowKernel also calls this for the pixels left after its last
// full vector.
void radianceRowPortable(const RadianceRow& row, size_t from, size_t to, float* out) {
    const float steps = float(row.weightSteps);
    for (size_t x = from; x < to; ++x) {
        float r = 0, g = 0, b = 0, wsum = 0;
        for (int i = 0; i < row.frames; ++i) {
            const float z = row.display[i][x];
            // Clipped values keep a weight of 0 (the table's steps would
            // round some of them inside).
            if (!(z < row.clipHigh) || !(z > row.clipLow)) continue;
            // Adding 0.5 before the cut to int rounds to the nearest entry: with 255 steps, z =
            // 0.5 gives 128. The clip test has to come first, because it also turns away NaN,
            // which has no valid int value.
            const float wt = row.weights[int(z * steps + 0.5f)];
            if (wt <= 0) continue;
            const float* l = row.linear[i] + 3 * x;
            r += l[0] * wt;
            g += l[1] * wt;
            b += l[2] * wt;
            wsum += wt * row.relative[i];
        }
        float* o = out + 3 * x;
        // wsum stays 0 when no frame gave a usable weight, so this test also guards the division.
        if (wsum > 0) {
            const float k = 1.0f / wsum;
            o[0] = r * k;
            o[1] = g * k;
            o[2] = b * k;
        } else {
            // With nothing to average, one frame supplies the pixel, scaled only by its inverse.
            // If even the darkest frame is clipped high, that frame is taken; otherwise the
            // brightest one is.
            const int pick = row.display[row.darkest][x] >= row.clipHigh ? row.darkest : row.brightest;
            const float* l = row.linear[pick] + 3 * x;
            for (int c = 0; c < 3; ++c)
                o[c] = l[c] * row.inverse[pick];
        }
    }
}

// Marks with 255 the pixels where the other frame disagrees with the kept one. Colour is tried
// first and settles the pixel; the light test runs only when colour found nothing. Nothing here
// writes 0, so marks already in map survive and the caller must supply an initialised map.
void ghostRowPortable(const GhostRow& row, size_t from, size_t to, uint8_t* map) {
    const float steps = float(row.weightSteps);
    auto weightAt = [&](float z) {
        if (!(z < row.clipHigh) || !(z > row.clipLow)) return 0.0f;
        return row.weights[int(z * steps + 0.5f)];
    };
    for (size_t x = from; x < to; ++x) {
        const float zb = row.keepDisplay[x], zi = row.otherDisplay[x];
        // Channels both frames hold well, with a margin for the cameras'
        // colour processing.
        bool colour = false;
        for (size_t c = 0; c < 3 && !colour; ++c) {
            const float a = row.otherLinear[3 * x + c], b = row.keepLinear[3 * x + c];
            // Both lights must lie in 0.02 to 0.9. This also keeps the divisor below at 0.02 or
            // more.
            if (a < 0.02f || a > 0.9f || b < 0.02f || b > 0.9f) continue;
            // The tolerance grows as the darker of the two lights falls. With stops 0.5 and noise
            // 0.01, a smaller light of 0.1 allows 0.5 + 0.25 + 0.1 = 0.85.
            colour = std::abs(row.otherRgb[3 * x + c] - row.keepRgb[3 * x + c]) >
                     row.stops + 0.25f + row.noise / std::min(a, b);
        }
        if (colour) {
            map[x] = 255;
            continue;
        }
        // A clipped or barely weighted pixel in the other frame is no evidence about light, so it
        // leaves the map as it was.
        if (weightAt(zi) < 0.05f) continue;
        // The floor of 0.01 bounds the noise term: with noise 0.01 and a display value of 0.002 it
        // adds 1, not 5.
        const float allow = row.stops + row.noise / std::max(std::min(zi, zb), 0.01f);
        // A clipped kept pixel shows only that the light was at least that strong, so the test is
        // one-sided: just an other frame that is too dark counts. The reference is the larger of
        // whiteMeanLog and the pixel's own log.
        if (zb >= row.clipHigh) {
            if (std::max(row.whiteMeanLog, row.keepLog[x]) - row.otherLog[x] > allow) map[x] = 255;
            continue;
        }
        // The high end was handled above, so this drops kept pixels at or below clipLow and those
        // whose table weight is zero.
        if (weightAt(zb) <= 0) continue;
        if (std::abs(row.otherLog[x] - row.keepLog[x]) > allow) map[x] = 255;
    }
}

// Blends the kept frame into radiance in place, with inverse bringing its linear values to the
// radiance scale. The soft mask is steepened by 1.5 and capped: 0.4 gives 60% kept frame and 40%
// earlier radiance, and from about 0.67 the kept frame replaces it fully.
void ghostBlendRowPortable(const float* soft, const float* keepDisplay, const float* keepLinear,
                           float inverse, float clipHigh, size_t from, size_t to, float* radiance) {
    for (size_t x = from; x < to; ++x) {
        const float a = std::min(1.0f, soft[x] * 1.5f);
        // Where the kept frame is clipped it has no true value to offer, so the merged radiance
        // stays.
        if (a <= 0 || !(keepDisplay[x] < clipHigh)) continue;
        for (size_t c = 0; c < 3; ++c)
            radiance[3 * x + c] = radiance[3 * x + c] * (1.0f - a) + keepLinear[3 * x + c] * (inverse * a);
    }
}

} // namespace vxrawmerge
#endif

HWY_BEFORE_NAMESPACE();
namespace vxrawmerge {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Adds up the bytes where the two bitmaps differ and both are usable. The total is a number of
// pixels when the masks hold 0 or 1, since byte values are summed, not tested for non-zero.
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
        // SumsOf8 adds each group of eight bytes into a 64-bit lane, so long rows cannot overflow
        // a byte-wide counter.
        sum = hn::Add(sum, hn::SumsOf8(hn::And(differ, both)));
    }
    uint64_t total = hn::GetLane(hn::SumOfLanes(d64, sum));
    for (; i < n; ++i)
        total += uint64_t((above[i] ^ otherAbove[i]) & usable[i] & otherUsable[i]);
    return total;
}

// Does radianceRowPortable's work on a vector of pixels at a time. Lanes cannot branch separately,
// so each continue and if of that loop becomes a mask, and both outcomes are computed before one
// is selected. A change to the arithmetic or its order in either function must be made in both.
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
            // The gather reads memory for every lane, including clipped ones, which is why their
            // index was forced to 0 first. An index made from NaN or an out-of-range value could
            // read outside the table.
            const auto wt = hn::GatherIndex(d, row.weights, index);
            const auto use = hn::And(seen, hn::Gt(wt, zero));
            decltype(r) lr, lg, lb;
            hn::LoadInterleaved3(d, row.linear[i] + 3 * x, lr, lg, lb);
            // Unused lanes keep their old sum instead of adding light times zero, because an
            // infinite or NaN light times zero is NaN and would spoil the sum.
            r = hn::IfThenElse(use, hn::Add(r, hn::Mul(lr, wt)), r);
            g = hn::IfThenElse(use, hn::Add(g, hn::Mul(lg, wt)), g);
            b = hn::IfThenElse(use, hn::Add(b, hn::Mul(lb, wt)), b);
            wsum = hn::IfThenElse(use, hn::Add(wsum, hn::Mul(wt, hn::Set(d, row.relative[i]))), wsum);
        }
        const auto merged = hn::Gt(wsum, zero);
        // Lanes with wsum 0 divide by zero here; their results are dropped by the merged mask when
        // storing.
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
    // Fewer than one vector of pixels remains. The portable loop finishes them, so no load or
    // store reaches past n.
    radianceRowPortable(row, x, n, out);
}

// Evaluates the colour and light tests for every lane and joins them with Or, which gives the same
// marks as the portable loop's early exits. The comparisons are phrased to match that loop for NaN
// as well, so swapping Not(Lt) for Ge, or the operands of smaller and larger, can change results.
void GhostRowKernel(const GhostRow& row, size_t n, uint8_t* map) {
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    const hn::Rebind<uint8_t, decltype(d)> d8;
    const size_t lanes = hn::Lanes(d);
    using V = hn::Vec<decltype(d)>;
    const V zero = hn::Zero(d);
    const auto half = hn::Set(d, 0.5f);
    const auto steps = hn::Set(d, float(row.weightSteps));
    const auto lo = hn::Set(d, row.clipLow), hi = hn::Set(d, row.clipHigh);
    const auto low = hn::Set(d, 0.02f), high = hn::Set(d, 0.9f);
    const auto colourAllow = hn::Set(d, row.stops + 0.25f);
    const auto stops = hn::Set(d, row.stops);
    const auto noise = hn::Set(d, row.noise);
    const auto floor = hn::Set(d, 0.01f);
    const auto seenWeight = hn::Set(d, 0.05f);
    const auto whiteMeanLog = hn::Set(d, row.whiteMeanLog);
    const auto mark = hn::Set(di, 255);
    // The table's weight where a display value is inside the clipping
    // points, else 0 (those places read the table's first entry, unused).
    auto weightAt = [&](V z) {
        const auto inside = hn::And(hn::Lt(z, hi), hn::Gt(z, lo));
        const auto index = hn::IfThenElseZero(hn::RebindMask(di, inside),
                                              hn::ConvertTo(di, hn::Add(hn::Mul(z, steps), half)));
        return hn::IfThenElseZero(inside, hn::GatherIndex(d, row.weights, index));
    };
    // std::min's and std::max's choice (the first unless the second is
    // less / the first less), NaN included.
    auto smaller = [](V a, V b) { return hn::IfThenElse(hn::Lt(b, a), b, a); };
    auto larger = [](V a, V b) { return hn::IfThenElse(hn::Lt(a, b), b, a); };
    size_t x = 0;
    for (; x + lanes <= n; x += lanes) {
        V ar, ag, ab, br, bg, bb, cr, cg, cb, kr, kg, kb;
        hn::LoadInterleaved3(d, row.otherLinear + 3 * x, ar, ag, ab);
        hn::LoadInterleaved3(d, row.keepLinear + 3 * x, br, bg, bb);
        hn::LoadInterleaved3(d, row.otherRgb + 3 * x, cr, cg, cb);
        hn::LoadInterleaved3(d, row.keepRgb + 3 * x, kr, kg, kb);
        // A channel counts unless one of its lights is out of range (NaN
        // is not, as in the portable loop).
        auto differs = [&](V a, V b, V c, V k) {
            const auto out =
                hn::Or(hn::Or(hn::Lt(a, low), hn::Gt(a, high)), hn::Or(hn::Lt(b, low), hn::Gt(b, high)));
            const auto beyond =
                hn::Gt(hn::Abs(hn::Sub(c, k)), hn::Add(colourAllow, hn::Div(noise, smaller(a, b))));
            // AndNot inverts its first argument: the channel differs where it is not out and is
            // beyond the tolerance.
            return hn::AndNot(out, beyond);
        };
        const auto colour =
            hn::Or(hn::Or(differs(ar, br, cr, kr), differs(ag, bg, cg, kg)), differs(ab, bb, cb, kb));
        const auto zb = hn::LoadU(d, row.keepDisplay + x), zi = hn::LoadU(d, row.otherDisplay + x);
        const auto ol = hn::LoadU(d, row.otherLog + x), bl = hn::LoadU(d, row.keepLog + x);
        // Negated less-than mirrors the portable skip, which a NaN weight would not trigger.
        const auto seen = hn::Not(hn::Lt(weightAt(zi), seenWeight));
        const auto allow = hn::Add(stops, hn::Div(noise, larger(smaller(zi, zb), floor)));
        const auto clipped = hn::Ge(zb, hi);
        const auto belowWhite = hn::Gt(hn::Sub(larger(whiteMeanLog, bl), ol), allow);
        const auto kept = hn::Gt(weightAt(zb), zero);
        const auto apart = hn::And(kept, hn::Gt(hn::Abs(hn::Sub(ol, bl)), allow));
        // The clipped mask chooses between the one-sided and two-sided tests, and seen gates both.
        // The colour mask is joined afterwards because it does not depend on seen.
        const auto light = hn::And(seen, hn::Or(hn::And(clipped, belowWhite), hn::AndNot(clipped, apart)));
        const auto marked = hn::RebindMask(di, hn::Or(colour, light));
        // The mark is a 32-bit 255, the largest value a byte holds, so narrowing leaves it
        // unchanged.
        const auto bytes = hn::DemoteTo(d8, hn::IfThenElseZero(marked, mark));
        // Or-ing into the loaded bytes keeps earlier marks, where a plain store would clear them.
        hn::StoreU(hn::Or(hn::LoadU(d8, map + x), bytes), d8, map + x);
    }
    ghostRowPortable(row, x, n, map);
}

// Vector form of ghostBlendRowPortable, updating radiance in place and leaving the last partial
// vector to that function.
void GhostBlendRowKernel(const float* soft, const float* keepDisplay, const float* keepLinear, float inverse,
                         float clipHigh, size_t n, float* radiance) {
    const hn::ScalableTag<float> d;
    using V = hn::Vec<decltype(d)>;
    const size_t lanes = hn::Lanes(d);
    const V zero = hn::Zero(d), one = hn::Set(d, 1.0f), grow = hn::Set(d, 1.5f);
    const V inv = hn::Set(d, inverse), hi = hn::Set(d, clipHigh);
    size_t x = 0;
    for (; x + lanes <= n; x += lanes) {
        const V v = hn::Mul(hn::LoadU(d, soft + x), grow);
        // std::min(1, v): v unless it is not less than 1.
        const V a = hn::IfThenElse(hn::Lt(v, one), v, one);
        const auto blend = hn::AndNot(hn::Le(a, zero), hn::Lt(hn::LoadU(d, keepDisplay + x), hi));
        // With no lane to blend, radiance would be stored back unchanged, so the loads and the
        // store are skipped.
        if (hn::AllFalse(d, blend)) continue;
        // inverse is multiplied by a before the light, as the portable loop's brackets do; another
        // grouping could round differently.
        const V keep = hn::Sub(one, a), take = hn::Mul(inv, a);
        V r, g, b, kr, kg, kb;
        hn::LoadInterleaved3(d, radiance + 3 * x, r, g, b);
        hn::LoadInterleaved3(d, keepLinear + 3 * x, kr, kg, kb);
        r = hn::IfThenElse(blend, hn::Add(hn::Mul(r, keep), hn::Mul(kr, take)), r);
        g = hn::IfThenElse(blend, hn::Add(hn::Mul(g, keep), hn::Mul(kg, take)), g);
        b = hn::IfThenElse(blend, hn::Add(hn::Mul(b, keep), hn::Mul(kb, take)), b);
        hn::StoreInterleaved3(r, g, b, d, radiance + 3 * x);
    }
    ghostBlendRowPortable(soft, keepDisplay, keepLinear, inverse, clipHigh, x, n, radiance);
}

} // namespace HWY_NAMESPACE
} // namespace vxrawmerge
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxrawmerge {
// HWY_EXPORT builds the table of per-target versions that HWY_DYNAMIC_DISPATCH picks from. It
// belongs in the HWY_ONCE part, in the namespace enclosing HWY_NAMESPACE, so that it is defined a
// single time and after the kernels.
HWY_EXPORT(CountDisagreementsKernel);
HWY_EXPORT(RadianceRowKernel);
HWY_EXPORT(GhostRowKernel);
HWY_EXPORT(GhostBlendRowKernel);

// When the portable path is forced, the whole row from 0 to n goes through the scalar loop;
// otherwise the best target the CPU supports is chosen at run time. ghostRow and radianceRow
// follow the same pattern.
void ghostBlendRow(const float* soft, const float* keepDisplay, const float* keepLinear, float inverse,
                   float clipHigh, size_t n, float* radiance) {
    if (stng::simd::PortableForced())
        return ghostBlendRowPortable(soft, keepDisplay, keepLinear, inverse, clipHigh, 0, n, radiance);
    HWY_DYNAMIC_DISPATCH(GhostBlendRowKernel)(soft, keepDisplay, keepLinear, inverse, clipHigh, n, radiance);
}

void ghostRow(const GhostRow& row, size_t n, uint8_t* map) {
    if (stng::simd::PortableForced()) return ghostRowPortable(row, 0, n, map);
    HWY_DYNAMIC_DISPATCH(GhostRowKernel)(row, n, map);
}

void radianceRow(const RadianceRow& row, size_t n, float* out) {
    if (stng::simd::PortableForced()) return radianceRowPortable(row, 0, n, out);
    HWY_DYNAMIC_DISPATCH(RadianceRowKernel)(row, n, out);
}

// Goes straight to dispatch: the sum is integer only, so the order and width of the additions
// cannot alter it.
uint64_t countDisagreements(const uint8_t* above, const uint8_t* usable, const uint8_t* otherAbove,
                            const uint8_t* otherUsable, size_t n) {
    return HWY_DYNAMIC_DISPATCH(CountDisagreementsKernel)(above, usable, otherAbove, otherUsable, n);
}

} // namespace vxrawmerge
#endif
