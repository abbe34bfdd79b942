// The fast edge-directed two-times interpolator.

#include "stng_core/fazoo.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "stng_core/fazoo_kernels.h"
#include "stng_core/simd_dispatch.h"
#include "stng_core/zoom.h"

namespace stng {

// Indexed by the four flatness bits ClassifyLine builds (8 for a-b, 4 for b-c, 2 for c-d, 1 for
// d-e). Three entries are not final: 10 means the differences alone do not decide, and 6 and 7
// become 1 and 0 with a heavier weight.
const uint8_t kFazooClassTable[16] = {10, 10, 1, 1, 0, 0, 2, 8, 10, 10, 1, 6, 0, 7, 9, 2};

namespace {

// Inlined into the row loop: two calls per sample are most of the first pass.
[[gnu::always_inline]] inline FazooLineClass ClassifyLine(int32_t a, int32_t b, int32_t c, int32_t d,
                                                          int32_t e, int32_t least) {
    // The flatness threshold adapts to the line: a quarter of the range of the three middle
    // samples, but at least `least`, so small variations count as flat.
    const int32_t lo = std::min({b, c, d});
    const int32_t hi = std::max({b, c, d});
    const bool monotone = b != d && ((b <= c && c <= d) || (d <= c && c <= b));
    const int32_t t = std::max((hi - lo) >> 2, least);
    // For 10, 10, 10, 90, 90 and least 10, t is 20; only c-d is not flat, so the index is 8 + 4 +
    // 1 = 13 and the table gives 7. That ends as class 0 with weight 3 * 80 = 240.
    const int32_t index = 8 * (std::abs(a - b) < t) + 4 * (std::abs(b - c) < t) + 2 * (std::abs(c - d) < t) +
                          (std::abs(d - e) < t);
    int32_t cls = kFazooClassTable[index];
    if (cls == 10) {
        if (!monotone) {
            cls = 4;
        } else {
            // A monotone line is class 3, with no weight, if an outer sample carries the slope on
            // by more than a quarter of the middle rise. Otherwise it is class 5, with double
            // weight. For 35, 40, 60, 80, 85, q is 10 and neither end goes beyond 30 or 90, so it
            // is class 5 with weight 80.
            const int32_t q = (d - b) >> 2;
            if (q > 0)
                cls = (a < b - q || e > d + q) ? 3 : 5;
            else
                cls = (a > b - q || e < d + q) ? 3 : 5;
        }
    }
    int32_t weight = std::abs(d - b);
    switch (cls) {
    case 3:
        weight = 0;
        break;
    case 5:
        weight *= 2;
        break;
    case 6:
        // 6 and 7 are the cases where both samples beyond the step are flat too. Folding them into
        // 1 and 0 lets Interpolate treat them as ordinary side classes; only the weight records
        // the cleaner step.
        cls = 1;
        weight *= 3;
        break;
    case 7:
        cls = 0;
        weight *= 3;
        break;
    default:
        break;
    }
    // The class is at most 9 here, so it fits the four bits ClassifyRow gives it.
    return {cls, weight};
}

} // namespace

FazooLineClass FazooClassifyLine(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t least) {
    return ClassifyLine(a, b, c, d, e, least);
}

// Scales the limits 10 and 64 to the store's sample range. The divisor is kept at 1 or more
// because ClassifyRow divides by it.
FazooThresholds FazooThresholdsFor(int32_t minValue, int32_t maxValue) {
    FazooThresholds t;
    t.least = int32_t(ZoomScaleLinearThreshold(10, minValue, maxValue));
    t.strengthDivisor = int32_t(std::max<int64_t>(1, ZoomScaleLinearThreshold(64, minValue, maxValue)));
    return t;
}

template <typename T> FAZOO<T>::~FAZOO() {
    FreeMaps();
}

// Resets the capacity along with the pointers, so ReserveMaps cannot take freed maps for usable
// ones.
template <typename T> void FAZOO<T>::FreeMaps() {
    delete[] mClassMap;
    delete[] mStrengthMap;
    mClassMap = nullptr;
    mStrengthMap = nullptr;
    mMapCapacity = 0;
}

// Grows only, and does not keep the old contents: the maps are refilled by Classify for each zoom.
// On failure both maps are null and the capacity is 0, never one map without the other.
template <typename T> int32_t FAZOO<T>::ReserveMaps(size_t n) {
    if (mMapCapacity >= n) return kStatusOK;
    FreeMaps();
    if (n > std::numeric_limits<uint32_t>::max()) return kStatusNoMemory;
    mClassMap = new (std::nothrow) uint8_t[n];
    mStrengthMap = new (std::nothrow) uint8_t[n];
    if (!mClassMap || !mStrengthMap) {
        FreeMaps();
        return kStatusNoMemory;
    }
    mMapCapacity = uint32_t(n);
    return kStatusOK;
}

// `row` is column 0 of the source row, while entry k of the maps describes column k + 2. The row
// needs count + 4 samples and two rows above and below it, as both lines reach two samples each
// way.
template <typename T>
void FAZOO<T>::ClassifyRow(const T* row, uint8_t* classes, uint8_t* strengths, ptrdiff_t stride,
                           int32_t count) {
    const int32_t limit = mStrengthLimit;
    const int32_t least = mThresholds.least;
    const int32_t divisor = mThresholds.strengthDivisor;
    // The vector kernel does the row, or nothing when it is shorter than a
    // vector; the loop below is the reference it matches.
    int32_t done = 0;
    if (!simd::PortableForced())
        done = kernels::FazooClassifyRow(
            row, stride, count, kernels::FazooClassifySettings{least, divisor, limit}, classes, strengths);
    for (int32_t k = done; k < count; ++k) {
        const T* p = row + 2 + k;
        const FazooLineClass h = ClassifyLine(p[-2], p[-1], p[0], p[1], p[2], least);
        // Vertical line: from two rows below up to two rows above.
        const FazooLineClass v =
            ClassifyLine(p[2 * stride], p[stride], p[0], p[-stride], p[-2 * stride], least);
        // Weights are never negative, so the division rounds down like the
        // shift it stands for at 8 bits.
        const int32_t sum = h.weight + v.weight;
        // The strength is about one and a half times the scaled weight, capped at the limit. A sum
        // of 240 with divisor 64 gives t = 3 and strength 3 + 1 = 4.
        const int32_t t = divisor == 64 ? sum >> 6 : sum / divisor;
        // Horizontal class in the high four bits, vertical in the low four; Interpolate unpacks
        // them the same way.
        classes[k] = uint8_t(h.lineClass * 16 + v.lineClass);
        strengths[k] = uint8_t(std::min(limit, t + t / 2));
    }
}

// Fills both maps for the interior samples. The maps must already hold (rows - 4) * (columns - 4)
// entries, which Zoom reserves first.
template <typename T> void FAZOO<T>::Classify(const ImageView& source) {
    if (const ImageStore* store = source.Storage())
        mThresholds = FazooThresholdsFor(store->MinSampleValue(), store->MaxSampleValue());
    else
        mThresholds = FazooThresholds{};
    ZoomPlane<T> s;
    if (ZoomPlaneOf(source, s) != kStatusOK) return;
    const int32_t width = s.columns - 4;
    if (s.rows < 5 || width <= 0) return;
    for (int32_t y = 2; y <= s.rows - 3; ++y) {
        // The maps are packed without padding and start at source row 2, so Interpolate must use
        // the same offset and width.
        const size_t at = size_t(y - 2) * size_t(width);
        ClassifyRow(s.Row(y), mClassMap + at, mStrengthMap + at, s.stride, width);
    }
}

namespace {

// Inclusive bounds within which the correction may move one quadrant's estimate.
struct Range {
    int32_t lo, hi;
};
inline Range RangeOf(int32_t a, int32_t b, int32_t c) {
    return {std::min({a, b, c}), std::max({a, b, c})};
}

} // namespace

// Turns each interior sample into a 2 by 2 output block, mixing a sharpening filter and an edge
// estimate by the strength Classify stored. Classify must have run on the same source.
template <typename T> void FAZOO<T>::Interpolate(const ImageView& source, const ImageView& destination) {
    const ImageStore* store = source.Storage();
    const int64_t typeMax = std::numeric_limits<T>::max();
    // The store's range is cut down to what T can hold, so clamped results survive the final cast.
    mMinValue = store ? int32_t(std::max<int64_t>(0, store->MinSampleValue())) : 0;
    mMaxValue = store ? int32_t(std::min<int64_t>(typeMax, store->MaxSampleValue())) : 0;
    ZoomPlane<T> s, d;
    if (ZoomPlaneOf(source, s) != kStatusOK || ZoomPlaneOf(destination, d) != kStatusOK) return;
    const int32_t width = s.columns - 4;
    if (s.rows < 5 || width <= 0) return;
    const int32_t minV = mMinValue, maxV = mMaxValue;
    auto clampRange = [&](int32_t v) { return std::min(std::max(v, minV), maxV); };
    auto avg = [](int32_t p, int32_t q) { return (p + q + 1) >> 1; };
    const ptrdiff_t ss = s.stride;
    const bool vectors = !simd::PortableForced();
    for (int32_t y = 2; y <= s.rows - 3; ++y) {
        const T* row = s.Row(y);
        T* d0 = d.Row(2 * y);
        T* d1 = d.Row(2 * y + 1);
        const uint8_t* classes = mClassMap + size_t(y - 2) * size_t(width);
        const uint8_t* strengths = mStrengthMap + size_t(y - 2) * size_t(width);
        int32_t done = 0;
        // The kernel's pointers start at the first interior sample: column 2 in the source, column
        // 4 in the output. The loop below goes on after the columns it reports done.
        if (vectors)
            done = kernels::FazooInterpolateRow(row + 2, ss, classes, strengths, width, minV, maxV, d0 + 4,
                                                d1 + 4);
        for (int32_t x = 2 + done; x <= s.columns - 3; ++x) {
            const T* p = row + x;
            const int32_t c = p[0];
            const int32_t l = p[-1], r = p[1], u = p[-ss], w = p[ss];
            const int32_t cls = classes[x - 2];
            const int32_t hc = cls >> 4, vc = cls & 15;
            const int32_t e = strengths[x - 2];

            int32_t fUL = 0, fUR = 0, fLL = 0, fLR = 0;
            // From strength 8 on, only the edge estimate is used, so the filter is skipped. Its
            // weights are 14 + 2 * 3 - 2 * 2 = 16, so a flat area keeps its value: at 100, 1608 >>
            // 4 is 100.
            if (e < 8) {
                int32_t fu = u, fw = w, fl = l, fr = r;
                // A neighbour on the far side of an edge is replaced by the sample itself, which
                // keeps the other side's value out of the filter.
                if (vc == kFazooFirstSide) fu = c;
                if (vc == kFazooSecondSide) fw = c;
                if (hc == kFazooFirstSide) fr = c;
                if (hc == kFazooSecondSide) fl = c;
                const int32_t c14 = 14 * c + 8;
                fUL = clampRange((3 * (fu + fl) - 2 * (fw + fr) + c14) >> 4);
                fUR = clampRange((3 * (fu + fr) - 2 * (fw + fl) + c14) >> 4);
                fLL = clampRange((3 * (fw + fl) - 2 * (fu + fr) + c14) >> 4);
                fLR = clampRange((3 * (fw + fr) - 2 * (fu + fl) + c14) >> 4);
            }
            int32_t eUL = 0, eUR = 0, eLL = 0, eLR = 0;
            if (e > 0) {
                int32_t ul = p[-ss - 1], ur = p[-ss + 1], bl = p[ss - 1], br = p[ss + 1];
                eUL = avg(avg(l, u), ul);
                eUR = avg(avg(u, r), ur);
                eLL = avg(avg(l, w), bl);
                eLR = avg(avg(w, r), br);
                // What the four estimates need on average for their mean to return to the source
                // sample. Estimates 10, 10, 10 and 50 have mean 20; for a sample of 24 the
                // correction is 4.
                int32_t correction = c - ((eUL + eUR + eLL + eLR + 2) >> 2);
                if (correction != 0) {
                    Range rLL, rLR, rUL, rUR;
                    if (vc == kFazooNoTransition || hc == kFazooNoTransition) {
                        rLL = rLR = rUL = rUR = Range{minV, maxV};
                    } else {
                        // Across both edges: the diagonal neighbour does not
                        // bound its quadrant, the sample itself does.
                        if (vc <= 1 && hc <= 1) {
                            if (vc == 0 && hc == 0) ur = c;
                            if (vc == 0 && hc == 1) ul = c;
                            if (vc == 1 && hc == 0) br = c;
                            if (vc == 1 && hc == 1) bl = c;
                        }
                        rLL = RangeOf(l, w, bl);
                        rLR = RangeOf(w, r, br);
                        rUL = RangeOf(l, u, ul);
                        rUR = RangeOf(u, r, ur);
                    }
                    // Adds the correction to all four estimates, clips each to its range and
                    // shares out again what was clipped. If one of four cannot take a correction
                    // of 4, the excess 4 gives a second pass with 1. After the first pass all
                    // estimates lie in range, so the correction shrinks each time and the loop
                    // ends.
                    for (;;) {
                        int32_t excess = 0;
                        auto apply = [&](int32_t& est, const Range& rg) {
                            int32_t v = est + correction;
                            if (v > rg.hi) {
                                excess += v - rg.hi;
                                v = rg.hi;
                            }
                            if (v < rg.lo) {
                                excess += v - rg.lo;
                                v = rg.lo;
                            }
                            est = v;
                        };
                        apply(eLL, rLL);
                        apply(eLR, rLR);
                        apply(eUL, rUL);
                        apply(eUR, rUR);
                        // The whole correction was clipped, so another pass would change nothing.
                        if (excess == 4 * correction) break;
                        correction = excess / 4;
                        if (correction == 0) break;
                    }
                }
            }
            int32_t oUL, oUR, oLL, oLR;
            if (e == 0) {
                oUL = fUL, oUR = fUR, oLL = fLL, oLR = fLR;
            } else if (e >= 8) {
                oUL = eUL, oUR = eUR, oLL = eLL, oLR = eLR;
            } else {
                // Blends in eighths of the strength: from 100 towards 120 at strength 4 gives 100
                // + (84 >> 3) = 110.
                oUL = fUL + (((eUL - fUL) * e + 4) >> 3);
                oUR = fUR + (((eUR - fUR) * e + 4) >> 3);
                oLL = fLL + (((eLL - fLL) * e + 4) >> 3);
                oLR = fLR + (((eLR - fLR) * e + 4) >> 3);
            }
            d0[2 * x] = T(oUL);
            d0[2 * x + 1] = T(oUR);
            d1[2 * x] = T(oLL);
            d1[2 * x + 1] = T(oLR);
        }
    }
}

// Chooses the method by the smaller side: 1 replicates, 2 to 5 is bilinear, and from 6 on the
// edge-directed passes run. An empty source succeeds without looking at the destination.
template <typename T> int32_t FAZOO<T>::Zoom(const ImageView& source, const ImageView& destination) {
    const int32_t rows = source.Height(), columns = source.Width();
    if (rows == 0 || columns == 0) return kStatusOK;
    if (destination.Height() != 2 * rows || destination.Width() != 2 * columns) return kZoomStatusGeometry;
    const int32_t m = std::min(rows, columns);
    if (m == 1) return ZoomReplicateDouble<T>(source, destination);
    ZoomPlane<T> s, d;
    if (int32_t status = ZoomPlaneOf(source, s)) return status;
    if (int32_t status = ZoomPlaneOf(destination, d)) return status;
    if (m <= 5) {
        ZoomBilinearDouble(s, d);
        return kStatusOK;
    }
    // Reserved before the first write, so running out of memory here leaves the destination
    // untouched. Widening each factor first keeps the product out of 32-bit arithmetic.
    if (ReserveMaps(size_t(rows - 4) * size_t(columns - 4)) != kStatusOK) return kStatusNoMemory;
    // Interpolate begins at source row and column 2 and stops as far from the other end, so the
    // border of the output has to come from here.
    ZoomBilinearDoubleFrame(s, d, 2);
    Classify(source);
    // Counting reads the strength map, so it must follow Classify. A zero strength means the
    // sample takes the filter result alone.
    if (ZoomCountingEnabled()) {
        ZoomCounters counts;
        const size_t n = size_t(rows - 4) * size_t(columns - 4);
        counts.fazooSamples = n;
        for (size_t k = 0; k < n; ++k)
            counts.fazooEdgeSamples += mStrengthMap[k] != 0;
        AddZoomCounters(counts);
    }
    Interpolate(source, destination);
    return kStatusOK;
}

// The member templates are defined in this source, so other sources can link only against these
// two sample types.
template class FAZOO<uint8_t>;
template class FAZOO<uint16_t>;

} // namespace stng
