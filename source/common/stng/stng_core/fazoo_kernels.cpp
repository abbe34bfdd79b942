// The fast fractal zoom's vector loops, compiled once per instruction set.

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each instruction set being compiled, so
// the path has to name this very file and be set before that header is included. Every pass over
// the file meets this define again, hence the #undef in front of it.
#define HWY_TARGET_INCLUDE "stng_core/fazoo_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "stng_core/fazoo_kernels.h"
#include "stng_core/simd_dispatch.h"

// Functions from here to HWY_AFTER_NAMESPACE are compiled with the instructions of the current
// target. HWY_NAMESPACE has a different name in each pass, which keeps the repeated definitions
// from colliding.
HWY_BEFORE_NAMESPACE();
namespace stng {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using kernels::FazooClassifySettings;

using DI = hn::ScalableTag<int32_t>;
using VI = hn::Vec<DI>;

// The class table of the core (4 bits of "neighbour differences below the
// threshold" → class), packed a nibble per entry: entries 0-7 in the first
// word, 8-15 in the second, so that a lane's lookup is one variable shift.
constexpr uint32_t kFazooTableLow = 0x820011AAu;  // 10, 10, 1, 1, 0, 0, 2, 8
// Nibbles are read from the low end: entry 8 is the last hex digit and entry 15 the first. Entry
// 10 stands for "undecided", while 6 and 7 are the triple-weight forms of classes 1 and 0;
// ClassifyLines resolves all three before it returns.
constexpr uint32_t kFazooTableHigh = 0x297061AAu; // 10, 10, 1, 6, 0, 7, 9, 2

// The class and weight of one line per lane. The class is one of 0 to 5, 8 or 9, so it fits the
// four bits ClassifyRowT packs it into, and the weight is at most three times the difference
// between b and d.
struct LineLanes {
    VI lineClass;
    VI weight;
};

// One line of five samples (a, b, c, d, e) per lane: the core's line
// classification, with every branch turned into a select.
HWY_INLINE LineLanes ClassifyLines(DI di, VI a, VI b, VI c, VI d, VI e, VI least, VI tableLow, VI tableHigh) {
    const hn::RebindToUnsigned<DI> du;
    const VI lo = hn::Min(hn::Min(b, c), d);
    const VI hi = hn::Max(hn::Max(b, c), d);
    // b <= c <= d or d <= c <= b, b != d (no integer <= in every target).
    const auto monotone = hn::And(hn::Ne(b, d), hn::Or(hn::Not(hn::Or(hn::Gt(b, c), hn::Gt(c, d))),
                                                       hn::Not(hn::Or(hn::Gt(d, c), hn::Gt(c, b)))));
    // The threshold follows the local contrast: a quarter of the spread of b, c and d, but at
    // least `least`, so faint noise does not count as an edge. The outer samples a and e have no
    // say in it.
    const VI t = hn::Max(hn::ShiftRight<2>(hn::Sub(hi, lo)), least);
    const VI zero = hn::Zero(di);
    // One bit per pair of neighbours that are close: 8 for a-b, 4 for b-c, 2 for c-d, 1 for d-e.
    // For 10, 10, 10, 90, 90 the threshold is max(80 >> 2, 10) = 20, only c-d differs, and the
    // index is 8 + 4 + 1 = 13.
    const VI index = hn::Or(hn::Or(hn::IfThenElseZero(hn::Lt(hn::Abs(hn::Sub(a, b)), t), hn::Set(di, 8)),
                                   hn::IfThenElseZero(hn::Lt(hn::Abs(hn::Sub(b, c)), t), hn::Set(di, 4))),
                            hn::Or(hn::IfThenElseZero(hn::Lt(hn::Abs(hn::Sub(c, d)), t), hn::Set(di, 2)),
                                   hn::IfThenElseZero(hn::Lt(hn::Abs(hn::Sub(d, e)), t), hn::Set(di, 1))));
    const VI word = hn::IfThenElse(hn::Gt(index, hn::Set(di, 7)), tableHigh, tableLow);
    // Four bits per entry within the chosen word: index 13 takes the high word, shifts it by (13 &
    // 7) * 4 = 20 and yields class 7.
    const auto shift = hn::BitCast(du, hn::ShiftLeft<2>(hn::And(index, hn::Set(di, 7))));
    VI cls = hn::And(hn::BitCast(di, hn::BitCast(du, word) >> shift), hn::Set(di, 15));

    // Class 10: no clear pattern. A monotone line whose outer samples carry
    // on past b and d is a ramp (3, no weight), one with flat outer sides a
    // step (5, double weight); anything else is a peak or a pit (4).
    const VI q = hn::ShiftRight<2>(hn::Sub(d, b));
    const VI bq = hn::Sub(b, q), dq = hn::Add(d, q);
    const auto rising = hn::Or(hn::Lt(a, bq), hn::Gt(e, dq));
    const auto falling = hn::Or(hn::Gt(a, bq), hn::Lt(e, dq));
    const auto up = hn::Gt(q, zero);
    const auto ramp = hn::Or(hn::And(up, rising), hn::AndNot(up, falling));
    const VI undecided =
        hn::IfThenElse(monotone, hn::IfThenElse(ramp, hn::Set(di, 3), hn::Set(di, 5)), hn::Set(di, 4));
    // Has to come before the masks below, because an undecided lane can turn into class 3 or 5,
    // whose weights differ from the plain step.
    cls = hn::IfThenElse(hn::Eq(cls, hn::Set(di, 10)), undecided, cls);

    const VI step = hn::Abs(hn::Sub(d, b));
    const auto is3 = hn::Eq(cls, hn::Set(di, 3));
    const auto is5 = hn::Eq(cls, hn::Set(di, 5));
    const auto is6 = hn::Eq(cls, hn::Set(di, 6));
    const auto is7 = hn::Eq(cls, hn::Set(di, 7));
    VI weight = hn::IfThenElse(is5, hn::Add(step, step), step);
    // Classes 6 and 7 have one large difference with the other three pairs close, the clearest
    // edge pattern, so they count three times. In the example above the weight is 3 * 80 = 240.
    weight = hn::IfThenElse(hn::Or(is6, is7), hn::Add(hn::Add(step, step), step), weight);
    weight = hn::IfThenZeroElse(is3, weight);
    // With the extra weight applied, 6 and 7 fold into the plain side classes 1 and 0. The masks
    // were taken earlier, so these rewrites cannot disturb each other.
    cls = hn::IfThenElse(is6, hn::Set(di, 1), cls);
    cls = hn::IfThenZeroElse(is7, cls);
    return {cls, weight};
}

// Runs ClassifyLines along the row and along the column for each sample and packs both results
// into the two byte maps. T is rebound to the lane count of the 32-bit vector, so one narrow load
// fills exactly one vector of int32 lanes.
template <typename T>
int32_t ClassifyRowT(const T* row, ptrdiff_t stride, int32_t count, const FazooClassifySettings& settings,
                     uint8_t* classes, uint8_t* strengths) {
    const DI di;
    const hn::Rebind<T, DI> dt;
    const hn::Rebind<uint8_t, DI> d8;
    const hn::Rebind<float, DI> df;
    const int32_t lanes = int32_t(hn::Lanes(di));
    // Besides leaving short rows to the caller, this keeps count - lanes from going negative in
    // the loop below.
    if (count < lanes) return 0;
    const VI least = hn::Set(di, settings.least);
    const VI limit = hn::Set(di, settings.strengthLimit);
    const VI tableLow = hn::Set(di, int32_t(kFazooTableLow));
    const VI tableHigh = hn::Set(di, int32_t(kFazooTableHigh));
    // The weight sum is never negative, so for a divisor of 64 the shift gives the same result as
    // the division.
    const bool shift = settings.strengthDivisor == 64;
    const auto divisor = hn::Set(df, float(settings.strengthDivisor));
    auto load = [&](const T* p) { return hn::PromoteTo(di, hn::LoadU(dt, p)); };
    for (int32_t k = 0;; k += lanes) {
        // With 10 samples and 4 lanes, k runs 0, 4 and then 6 instead of 8, so nothing past the
        // row's last sample is classified or stored.
        if (k + lanes > count) k = count - lanes; // the last vector overlaps the one before
        const T* p = row + 2 + k;
        const VI c = load(p);
        const LineLanes h = ClassifyLines(di, load(p - 2), load(p - 1), c, load(p + 1), load(p + 2), least,
                                          tableLow, tableHigh);
        // The column is fed from below to above: b is the row at +stride and d the one at -stride.
        // Vertical class 0 therefore means that the row above lies across an edge, which
        // InterpolateRowT relies on when it replaces u for class 0 and w for class 1.
        const LineLanes v = ClassifyLines(di, load(p + 2 * stride), load(p + stride), c, load(p - stride),
                                          load(p - 2 * stride), least, tableLow, tableHigh);
        const VI sum = hn::Add(h.weight, v.weight);
        // The sum stays below 2^24, so the float quotient truncated is the
        // integer quotient.
        const VI t =
            shift ? hn::ShiftRight<6>(sum) : hn::ConvertTo(di, hn::Div(hn::ConvertTo(df, sum), divisor));
        // One and a half times the raw strength, capped. A sum of 240 gives 3 + 1 = 4; a sum of
        // 384 gives 6 + 3 = 9, which is cut to a limit of 8.
        const VI strength = hn::Min(limit, hn::Add(t, hn::ShiftRight<1>(t)));
        const VI cls = hn::Add(hn::ShiftLeft<4>(h.lineClass), v.lineClass);
        hn::StoreU(hn::DemoteTo(d8, cls), d8, classes + k);
        hn::StoreU(hn::DemoteTo(d8, strength), d8, strengths + k);
        if (k + lanes >= count) break;
    }
    return count;
}

int32_t ClassifyRow8(const uint8_t* row, ptrdiff_t stride, int32_t count,
                     const FazooClassifySettings& settings, uint8_t* classes, uint8_t* strengths) {
    return ClassifyRowT(row, stride, count, settings, classes, strengths);
}
int32_t ClassifyRow16(const uint16_t* row, ptrdiff_t stride, int32_t count,
                      const FazooClassifySettings& settings, uint8_t* classes, uint8_t* strengths) {
    return ClassifyRowT(row, stride, count, settings, classes, strengths);
}

// Lanes of the sample range [lo, hi] an estimate is held to.
struct RangeLanes {
    VI lo, hi;
};
HWY_INLINE RangeLanes RangeOf(VI a, VI b, VI c) {
    return {hn::Min(hn::Min(a, b), c), hn::Max(hn::Max(a, b), c)};
}

// Turns each sample into a 2x2 group, the upper pair in d0 and the lower in d1. Unlike
// ClassifyRowT, which skips two columns itself, s already points at the first sample to do, and
// its index k matches the map entries directly.
template <typename T>
int32_t InterpolateRowT(const T* s, ptrdiff_t ss, const uint8_t* classes, const uint8_t* strengths,
                        int32_t count, int32_t minValue, int32_t maxValue, T* d0, T* d1) {
    const DI di;
    const hn::Rebind<T, DI> dt;
    const hn::Rebind<uint8_t, DI> d8;
    const int32_t lanes = int32_t(hn::Lanes(di));
    if (count < lanes) return 0;
    const VI minV = hn::Set(di, minValue), maxV = hn::Set(di, maxValue);
    const VI zero = hn::Zero(di), one = hn::Set(di, 1), two = hn::Set(di, 2), three = hn::Set(di, 3);
    const VI four = hn::Set(di, 4), eight = hn::Set(di, 8);
    // DemoteTo saturates, so masking first is what makes an out-of-range value wrap like a cast:
    // 300 becomes 44 in a byte, not 255.
    const VI typeMask = hn::Set(di, int32_t(sizeof(T) == 1 ? 0xFF : 0xFFFF));
    auto load = [&](const T* p) { return hn::PromoteTo(di, hn::LoadU(dt, p)); };
    auto clampRange = [&](VI v) { return hn::Min(hn::Max(v, minV), maxV); };
    auto avg = [&](VI p, VI q) { return hn::ShiftRight<1>(hn::Add(hn::Add(p, q), one)); };
    auto times3 = [&](VI v) { return hn::Add(hn::Add(v, v), v); };
    // The output's low bits, as the portable loop's cast keeps them.
    auto narrow = [&](VI v) { return hn::DemoteTo(dt, hn::And(v, typeMask)); };
    for (int32_t k = 0;; k += lanes) {
        if (k + lanes > count) k = count - lanes; // the last vector overlaps the one before
        const T* p = s + k;
        const VI c = load(p), l = load(p - 1), r = load(p + 1), u = load(p - ss), w = load(p + ss);
        const VI cls = hn::PromoteTo(di, hn::LoadU(d8, classes + k));
        const VI e = hn::PromoteTo(di, hn::LoadU(d8, strengths + k));
        const VI hc = hn::ShiftRight<4>(cls), vc = hn::And(cls, hn::Set(di, 15));
        const auto v0 = hn::Eq(vc, zero), v1 = hn::Eq(vc, one), h0 = hn::Eq(hc, zero), h1 = hn::Eq(hc, one);

        // The flat prediction: a neighbour across an edge is replaced by the
        // sample itself.
        const VI fu = hn::IfThenElse(v0, c, u), fw = hn::IfThenElse(v1, c, w);
        const VI fr = hn::IfThenElse(h0, c, r), fl = hn::IfThenElse(h1, c, l);
        // 14 * c plus the rounding half of 16. With 3 for each near neighbour and -2 for each far
        // one the weights add up to 16, so a flat area of 100 gives (600 - 400 + 1408) >> 4 = 100.
        const VI c14 = hn::Add(hn::Sub(hn::ShiftLeft<4>(c), hn::Add(c, c)), eight);
        auto flat = [&](VI near1, VI near2, VI far1, VI far2) {
            const VI n = times3(hn::Add(near1, near2));
            const VI f = hn::Add(far1, far2);
            return clampRange(hn::ShiftRight<4>(hn::Add(hn::Sub(n, hn::Add(f, f)), c14)));
        };
        const VI fUL = flat(fu, fl, fw, fr), fUR = flat(fu, fr, fw, fl);
        const VI fLL = flat(fw, fl, fu, fr), fLR = flat(fw, fr, fu, fl);

        // The edge estimate, corrected to keep the group's mean at the sample.
        VI ul = load(p - ss - 1), ur = load(p - ss + 1), bl = load(p + ss - 1), br = load(p + ss + 1);
        // Half the diagonal and a quarter of each adjacent side neighbour, rounded up at both
        // steps. The sample c itself is absent and enters only through the correction.
        VI eUL = avg(avg(l, u), ul), eUR = avg(avg(u, r), ur);
        VI eLL = avg(avg(l, w), bl), eLR = avg(avg(w, r), br);
        VI correction =
            hn::Sub(c, hn::ShiftRight<2>(hn::Add(hn::Add(hn::Add(eUL, eUR), hn::Add(eLL, eLR)), two)));
        // Lanes of strength 0 are left out because the blend ignores their edge estimate.
        auto active = hn::And(hn::Gt(e, zero), hn::Ne(correction, zero));
        if (!hn::AllFalse(di, active)) {
            // Class 4 in either direction marks a peak or a pit, where the outputs may have to
            // pass the neighbours to keep the mean; such lanes are held only to the full sample
            // range.
            const auto full = hn::Or(hn::Eq(vc, four), hn::Eq(hc, four));
            // A diagonal whose two adjacent neighbours both lie across an edge is replaced by c.
            // The estimates above have already used the real diagonal, so this alters only the
            // ranges below.
            ur = hn::IfThenElse(hn::And(v0, h0), c, ur);
            ul = hn::IfThenElse(hn::And(v0, h1), c, ul);
            br = hn::IfThenElse(hn::And(v1, h0), c, br);
            bl = hn::IfThenElse(hn::And(v1, h1), c, bl);
            auto bounded = [&](RangeLanes rg) {
                return RangeLanes{hn::IfThenElse(full, minV, rg.lo), hn::IfThenElse(full, maxV, rg.hi)};
            };
            const RangeLanes rLL = bounded(RangeOf(l, w, bl)), rLR = bounded(RangeOf(w, r, br));
            const RangeLanes rUL = bounded(RangeOf(l, u, ul)), rUR = bounded(RangeOf(u, r, ur));
            // Lanes keep passing until their correction is spent or fits.
            do {
                VI excess = zero;
                // Adds the correction to one estimate, cuts it to its range and collects what was
                // cut off, positive above and negative below. Finished lanes keep their estimate
                // through the `active` select.
                auto apply = [&](VI& est, const RangeLanes& rg) {
                    VI v = hn::Add(est, correction);
                    const auto over = hn::Gt(v, rg.hi);
                    excess = hn::Add(excess, hn::IfThenElseZero(over, hn::Sub(v, rg.hi)));
                    v = hn::IfThenElse(over, rg.hi, v);
                    const auto under = hn::Lt(v, rg.lo);
                    excess = hn::Add(excess, hn::IfThenElseZero(under, hn::Sub(v, rg.lo)));
                    v = hn::IfThenElse(under, rg.lo, v);
                    est = hn::IfThenElse(active, v, est);
                };
                apply(eLL, rLL);
                apply(eLR, rLR);
                apply(eUL, rUL);
                apply(eUR, rUR);
                // An excess of four times the correction means the four estimates took up none of
                // it on balance, so the lane stops. This must be compared before the correction is
                // overwritten. If a correction of 10 leaves an excess of 6, the next pass spreads
                // 6 / 4 = 1, and a remainder below 4 is dropped.
                const auto fits = hn::Eq(excess, hn::ShiftLeft<2>(correction));
                // excess / 4, rounded toward zero.
                correction =
                    hn::ShiftRight<2>(hn::Add(excess, hn::IfThenElseZero(hn::Lt(excess, zero), three)));
                active = hn::AndNot(hn::Or(fits, hn::Eq(correction, zero)), active);
            } while (!hn::AllFalse(di, active));
        }

        // The blend by the strength: 0 is flat, 8 the edge estimate.
        const auto isFlat = hn::Eq(e, zero), isEdge = hn::Gt(e, hn::Set(di, 7));
        // Rounded mix in eighths: flat 80, edge 100 and strength 4 give 80 + ((20 * 4 + 4) >> 3) =
        // 90.
        auto blend = [&](VI f, VI est) {
            const VI mix = hn::Add(f, hn::ShiftRight<3>(hn::Add(hn::Mul(hn::Sub(est, f), e), four)));
            return hn::IfThenElse(isFlat, f, hn::IfThenElse(isEdge, est, mix));
        };
        const VI oUL = blend(fUL, eUL), oUR = blend(fUR, eUR), oLL = blend(fLL, eLL), oLR = blend(fLR, eLR);
        // Left and right outputs alternate in memory, two per source sample, so the offset is 2 *
        // k and stays right when the last vector is moved back.
        hn::StoreInterleaved2(narrow(oUL), narrow(oUR), dt, d0 + 2 * k);
        hn::StoreInterleaved2(narrow(oLL), narrow(oLR), dt, d1 + 2 * k);
        if (k + lanes >= count) break;
    }
    return count;
}

// Plain functions around the template, one per sample width, because the export macros below take
// a function name.
int32_t InterpolateRow8(const uint8_t* s, ptrdiff_t ss, const uint8_t* classes, const uint8_t* strengths,
                        int32_t count, int32_t minValue, int32_t maxValue, uint8_t* d0, uint8_t* d1) {
    return InterpolateRowT(s, ss, classes, strengths, count, minValue, maxValue, d0, d1);
}
int32_t InterpolateRow16(const uint16_t* s, ptrdiff_t ss, const uint8_t* classes, const uint8_t* strengths,
                         int32_t count, int32_t minValue, int32_t maxValue, uint16_t* d0, uint16_t* d1) {
    return InterpolateRowT(s, ss, classes, strengths, count, minValue, maxValue, d0, d1);
}

} // namespace HWY_NAMESPACE
} // namespace stng
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace stng {

// Builds a table of the per-target versions of the function. It belongs in the HWY_ONCE part,
// which is compiled a single time, after every target's version has been declared.
HWY_EXPORT(ClassifyRow8);
HWY_EXPORT(ClassifyRow16);
HWY_EXPORT(InterpolateRow8);
HWY_EXPORT(InterpolateRow16);

namespace kernels {

// The pointer type of the row selects the overload, and the dispatch then calls the version for
// the best instruction set the processor supports. The return value is passed on unchanged, so the
// caller has to handle 0.
int32_t FazooClassifyRow(const uint8_t* row, ptrdiff_t stride, int32_t count,
                         const FazooClassifySettings& settings, uint8_t* classes, uint8_t* strengths) {
    return HWY_DYNAMIC_DISPATCH(ClassifyRow8)(row, stride, count, settings, classes, strengths);
}
int32_t FazooClassifyRow(const uint16_t* row, ptrdiff_t stride, int32_t count,
                         const FazooClassifySettings& settings, uint8_t* classes, uint8_t* strengths) {
    return HWY_DYNAMIC_DISPATCH(ClassifyRow16)(row, stride, count, settings, classes, strengths);
}

int32_t FazooInterpolateRow(const uint8_t* s, ptrdiff_t sourceStride, const uint8_t* classes,
                            const uint8_t* strengths, int32_t count, int32_t minValue, int32_t maxValue,
                            uint8_t* d0, uint8_t* d1) {
    return HWY_DYNAMIC_DISPATCH(InterpolateRow8)(s, sourceStride, classes, strengths, count, minValue,
                                                 maxValue, d0, d1);
}
int32_t FazooInterpolateRow(const uint16_t* s, ptrdiff_t sourceStride, const uint8_t* classes,
                            const uint8_t* strengths, int32_t count, int32_t minValue, int32_t maxValue,
                            uint16_t* d0, uint16_t* d1) {
    return HWY_DYNAMIC_DISPATCH(InterpolateRow16)(s, sourceStride, classes, strengths, count, minValue,
                                                  maxValue, d0, d1);
}

} // namespace kernels
} // namespace stng

#endif // HWY_ONCE
