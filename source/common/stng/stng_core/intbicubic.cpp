// The fixed-point bicubic and fast bicubic scalers.

#include "stng_core/intbicubic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "stng_core/bicubic.h"
#include "stng_core/resample_kernels.h"
#include "stng_core/simd_dispatch.h"

namespace stng {

namespace {

constexpr const char* kIntBicubicSource = "stng/stng_core/intbicubic";

} // namespace

// ===========================================================================
// Frame
// ===========================================================================

template <typename T, typename A>
IntegerFilterScaleCopierTemplate<T, A>::IntegerFilterScaleCopierTemplate()
    : ScaleWorkingMemory<A>(kIntBicubicSource) {}

template <typename T, typename A>
IntegerFilterScaleCopierTemplate<T, A>::~IntegerFilterScaleCopierTemplate() = default;

// Turns a source-to-destination ratio into the factor applied to kernel distances. Shrinking 400
// samples to 100 has scale 4 and gives 0.25, which spreads the kernel over four times as many
// source samples; enlarging gives 1 and leaves the kernel at its own width.
template <typename T, typename A>
float IntegerFilterScaleCopierTemplate<T, A>::FilterScale(float scale) const {
    const double inverse = 1.0 / double(scale);
    return inverse < 1.0 ? float(inverse) : 1.0f;
}

// Half-width of the window in source samples, growing with the shrink to match FilterScale: at
// scale 4 it is 8, and 8 × 0.25 is a kernel distance of 2. When enlarging it stays at 2.
template <typename T, typename A> float IntegerFilterScaleCopierTemplate<T, A>::Support(float scale) const {
    const float widened = scale * 2.0f;
    return widened > 2.0f ? widened : 2.0f;
}

template <typename T, typename A>
void IntegerFilterScaleCopierTemplate<T, A>::ComputeWeights(int32_t&, int32_t&, float, float) {}

template <typename T, typename A>
int32_t IntegerFilterScaleCopierTemplate<T, A>::ReserveTemporary(const Rect& rect) {
    return this->GrowTemporary(rect);
}

template <typename T, typename A> int32_t IntegerFilterScaleCopierTemplate<T, A>::ReserveWeights() {
    // At least taps -2..2 (the doubling edges read -1..2); never more than
    // the longer source line, since every window is cut to its line.
    const double widthReach = std::ceil(double(Support(mWidthScale)));
    const double heightReach = std::ceil(double(Support(mHeightScale)));
    double reach = std::max(widthReach, heightReach);
    const double longest = std::max<double>(2.0, double(std::max(mSourceWidth, mSourceHeight)));
    // The negated test also replaces a reach that is not a number. Shrinking a 10 by 10 source to
    // a single pixel asks for a reach of 20, which is cut to 10.
    if (!(reach <= longest)) reach = longest;
    return ReserveWeightTable(size_t(std::max(reach, 2.0)));
}

// Fills the weights of one window, tap k going to mWeightCentre[k]. The caller's range must
// contain tap 0, since the clamps below need a lower bound no higher than the upper one. On return
// first <= 0 <= last, so a window has at least one tap.
template <typename T, typename A>
void IntegerFilterScaleCopierTemplate<T, A>::Weights(int32_t& first, int32_t& last, float frac,
                                                     float filterScale, int32_t lowest, int32_t highest) {
    const int32_t radius = int32_t((mWeightCapacity - 1) / 2);
    first = std::max(first, -radius);
    last = std::min(last, radius);
    // Cleared first because a kernel may leave taps unwritten, and the table still holds the
    // previous window's values.
    for (int32_t k = first; k <= last; ++k)
        mWeightCentre[k] = 0;
    ComputeWeights(first, last, frac, filterScale);
    // A kernel may only narrow the window, and never past the table.
    first = std::clamp(first, std::max(lowest, -radius), 0);
    last = std::clamp(last, 0, std::min(highest, radius));
}

// Computes the window and weights of every output along one axis and keeps them for later copies.
// The start, count, offset and weights arrays hold each window at its own length; the padded
// arrays repeat them at one common length, so that the row loops can run a fixed tap count. A
// failed allocation clears the table and returns kStatusNoMemory.
template <typename T, typename A>
int32_t IntegerFilterScaleCopierTemplate<T, A>::BuildTaps(IntegerTapTable<A>& table, int32_t outputs,
                                                          int32_t extent, double scale, float filterScale) {
    // The weight capacity belongs in the key because Weights cuts windows to it: the same sizes
    // with a larger table could give wider windows.
    const TapTableKey key{outputs, extent, scale, double(filterScale), mWeightCapacity};
    if (table.key == key) return kStatusOK;
    // A table of the key built before takes the place of the current one,
    // which is kept in its stead.
    for (IntegerTapTable<A>& spare : mSpareTaps)
        if (spare.key == key) {
            std::swap(table, spare);
            return kStatusOK;
        }
    const float support = Support(float(scale));
    try {
        // An empty key marks a table with nothing worth keeping. When the spare list is full, its
        // front entry is dropped to make room.
        if (table.key != TapTableKey{}) {
            if (mSpareTaps.size() == kSpareTapTables) mSpareTaps.erase(mSpareTaps.begin());
            mSpareTaps.push_back(std::move(table));
            table = IntegerTapTable<A>{};
        }
        // The key stays empty until all arrays are filled and is set as the last step, so a build
        // that stops halfway cannot match a later request.
        table.key = {};
        table.start.resize(size_t(outputs));
        table.count.resize(size_t(outputs));
        table.offset.resize(size_t(outputs));
        table.weights.clear();
        for (int32_t m = 0; m < outputs; ++m) {
            const TapWindow window = MakeTapWindow(OutputPosition(m, scale), double(support), extent);
            int32_t first = window.first;
            int32_t last = window.last;
            Weights(first, last, float(window.frac), filterScale, window.first, window.last);
            table.start[size_t(m)] = window.t + first;
            table.count[size_t(m)] = last - first + 1;
            table.offset[size_t(m)] = table.weights.size();
            for (int32_t k = first; k <= last; ++k)
                table.weights.push_back(mWeightCentre[k]);
        }
        int32_t n = 0;
        for (int32_t m = 0; m < outputs; ++m)
            n = std::max(n, table.count[size_t(m)]);
        n = std::min(n, extent);
        table.paddedCount = n;
        table.paddedStart.resize(size_t(outputs));
        table.paddedWeights.assign(size_t(outputs) * size_t(n), A(0));
        for (int32_t m = 0; m < outputs; ++m) {
            const int32_t start = table.start[size_t(m)];
            // A window near the end of the line is moved back so that n samples from its padded
            // start still lie in the line. With extent 10, n = 4 and a window of 2 taps at 8, the
            // padded start is 6 and the real weights go to slots 2 and 3; slots 0 and 1 stay 0 and
            // add nothing.
            const int32_t padded = std::max(0, std::min(start, extent - n));
            table.paddedStart[size_t(m)] = padded;
            const A* w = table.weights.data() + table.offset[size_t(m)];
            A* to = table.paddedWeights.data() + size_t(m) * size_t(n) + size_t(start - padded);
            for (int32_t k = 0; k < table.count[size_t(m)]; ++k)
                to[k] = w[k];
        }
        MarkRepeatedWeights(table.paddedWeights.data(), outputs, n, table.repeats);
        if (HasVectorLoops()) {
            if constexpr (sizeof(A) < sizeof(int32_t))
                table.paddedWeightsWide.assign(table.paddedWeights.begin(), table.paddedWeights.end());
            table.weightsByTap.resize(size_t(outputs) * size_t(n));
            // Transposed so that one tap of all outputs lies together: with 100 outputs and 4
            // taps, tap 2 of output 7 moves from index 30 to 207, next to tap 2 of output 8.
            for (int32_t m = 0; m < outputs; ++m)
                for (int32_t k = 0; k < n; ++k)
                    table.weightsByTap[size_t(k) * size_t(outputs) + size_t(m)] =
                        int32_t(table.paddedWeights[size_t(m) * size_t(n) + size_t(k)]);
        }
        table.key = key;
    } catch (const std::bad_alloc&) {
        table.Clear();
        return kStatusNoMemory;
    }
    return kStatusOK;
}

template <typename T, typename A>
int32_t IntegerFilterScaleCopierTemplate<T, A>::Prepare(const Rect& sourceRect, const Rect& destinationRect) {
    const int32_t status = ReserveTemporary(Rect{0, 0, destinationRect.Width(), sourceRect.Height()});
    return status;
}

// Drops the tap tables as well as the buffers, so the next DoCopy sizes and builds everything
// again. It checks sizes and keys itself and needs no call to Prepare.
template <typename T, typename A> void IntegerFilterScaleCopierTemplate<T, A>::Release() {
    this->ReleaseWorkingMemory();
    mRowTaps.Clear();
    mColumnTaps.Clear();
    mSpareTaps = {};
    mRowSums = {};
    mRowSamples = {};
    mRowBlock = {};
}

// ---------------------------------------------------------------------------
// First pass
// ---------------------------------------------------------------------------

namespace {

// The largest sum of |weight| over `windows` windows of `taps` weights each,
// laid out one after the other.
template <typename A> int64_t MaxWeightMagnitude(const A* weights, int32_t windows, int32_t taps) {
    int64_t widest = 0;
    for (int32_t m = 0; m < windows; ++m) {
        int64_t total = 0;
        for (int32_t k = 0; k < taps; ++k) {
            const int64_t w = weights[size_t(m) * size_t(taps) + size_t(k)];
            total += w < 0 ? -w : w;
        }
        widest = std::max(widest, total);
    }
    return widest;
}

// Whether every sum of a window of weights whose magnitudes add up to
// `weights` over values of magnitude at most `values`, plus the rounding
// bias, stays inside signed 32 bits.
inline bool SumsFit32(int64_t weights, int64_t values, int32_t bits) {
    // Because magnitudes are added, the bound also covers partial sums in whatever order a loop
    // forms them. With 12 bits, weights adding up to 5120 over 16-bit samples reach 5120 × 65535 +
    // 2048 = 335541248, which fits; a total of 32769 would not. The range check on bits comes
    // first so that the shifts are defined.
    return bits >= 1 && bits <= 30 && weights * values + (int64_t(1) << (bits - 1)) < (int64_t(1) << 31) - 1;
}

// One source row through the padded windows: out[m] = round(Σ_k w[m][k] ·
// row[start[m] + k]) for every output, N taps each (a template argument for
// the usual counts, so the sum unrolls). Samples one T apart when kContiguous.
template <typename T, typename A, typename Sum, int N, bool kContiguous>
void AlongRowFixed(const uint8_t* row, ptrdiff_t step, int32_t outputs, const int32_t* start,
                   const A* weights, int32_t bits, A* __restrict out) {
    const ptrdiff_t s = kContiguous ? ptrdiff_t(sizeof(T)) : step;
    for (int32_t m = 0; m < outputs; ++m) {
        const uint8_t* p = row + ptrdiff_t(start[m]) * s;
        const A* w = weights + size_t(m) * N;
        // For example, weights -512, 2560, 2560, -512 over samples 0, 0, 255, 255 add up to
        // 522240, which 12 bits round to 128.
        Sum acc = 0;
        for (int k = 0; k < N; ++k)
            acc += Sum(w[k]) * Sum(LoadSample<T>(p + k * s));
        out[m] = A(RoundShift(acc, bits));
    }
}

template <typename T, typename A, typename Sum, bool kContiguous>
void AlongRowAny(const uint8_t* row, ptrdiff_t step, int32_t outputs, const int32_t* start, const A* weights,
                 int32_t taps, int32_t bits, A* __restrict out) {
    const ptrdiff_t s = kContiguous ? ptrdiff_t(sizeof(T)) : step;
    for (int32_t m = 0; m < outputs; ++m) {
        const uint8_t* p = row + ptrdiff_t(start[m]) * s;
        const A* w = weights + size_t(m) * size_t(taps);
        Sum acc = 0;
        for (int32_t k = 0; k < taps; ++k)
            acc += Sum(w[k]) * Sum(LoadSample<T>(p + ptrdiff_t(k) * s));
        out[m] = A(RoundShift(acc, bits));
    }
}

template <typename T, typename A, typename Sum, bool kContiguous>
void AlongRow(const uint8_t* row, ptrdiff_t step, int32_t outputs, const int32_t* start, const A* weights,
              int32_t taps, int32_t bits, A* out) {
    switch (taps) {
    case 1:
        AlongRowFixed<T, A, Sum, 1, kContiguous>(row, step, outputs, start, weights, bits, out);
        break;
    case 2:
        AlongRowFixed<T, A, Sum, 2, kContiguous>(row, step, outputs, start, weights, bits, out);
        break;
    case 3:
        AlongRowFixed<T, A, Sum, 3, kContiguous>(row, step, outputs, start, weights, bits, out);
        break;
    case 4:
        AlongRowFixed<T, A, Sum, 4, kContiguous>(row, step, outputs, start, weights, bits, out);
        break;
    case 5:
        AlongRowFixed<T, A, Sum, 5, kContiguous>(row, step, outputs, start, weights, bits, out);
        break;
    case 6:
        AlongRowFixed<T, A, Sum, 6, kContiguous>(row, step, outputs, start, weights, bits, out);
        break;
    default:
        AlongRowAny<T, A, Sum, kContiguous>(row, step, outputs, start, weights, taps, bits, out);
        break;
    }
}

} // namespace

// First pass: scales each source row to the destination width and writes the rows one after the
// other into the temporary. Apart from doubling, the branches form the same weighted sums and
// differ in how they load and group samples; the scalar loop at the end serves whatever the
// earlier ones turn away.
template <typename T, typename A>
int32_t IntegerFilterScaleCopierTemplate<T, A>::ScaleAlongRows(const ImageView& source) {
    // Marks the largest temporary value as unknown. Without the reset, ScaleAcrossRows could take
    // a bound left by an earlier component or copy, which need not hold for these samples.
    mTemporaryBound = -1;
    // DoCopy builds no row tap table for a scale of 0.5, so this branch must come before mRowTaps
    // is read.
    if (mWidthScale == 0.5f) return DoubleAlongRows(source);
    const int32_t rows = source.Height();
    const int32_t outputs = mDestinationWidth;
    const uint8_t* top = source.RowAddress(0, 0);
    if (!top) return kScaleStatusNoSource;
    const ptrdiff_t rowStride = source.RowStride();
    const ptrdiff_t step = source.BytesPerPixel();
    A* temp = reinterpret_cast<A*>(mTemporaryStore->Buffer());
    const int32_t taps = mRowTaps.paddedCount;
    const int32_t* start = mRowTaps.paddedStart.data();
    const A* weights = mRowTaps.paddedWeights.data();
    const bool contiguous = step == ptrdiff_t(sizeof(T));
    if constexpr (std::is_same_v<T, uint16_t>) {
        // 16-bit samples shrinking: the same block of rows with lanes across
        // them, in 32-bit sums wherever no window can pass 2^31.
        const int64_t widest = MaxWeightMagnitude(mRowTaps.paddedWeights.data(), outputs, taps);
        if (!simd::PortableForced() && mWidthScale > 1.0f && contiguous &&
            SumsFit32(widest, 65535, mFractionBits)) {
            // The largest magnitude a first-pass value can have, kept so that the second pass need
            // not scan the temporary. With 12 bits and weights adding up to 5120 it is (335541248
            // >> 12) + 1 = 81920, above 65535 because negative weights let values overshoot.
            mTemporaryBound = ((widest * 65535 + (int64_t(1) << (mFractionBits - 1))) >> mFractionBits) + 1;
            const int32_t width = source.Width();
            const size_t block = kernels::IntegerRowBlock();
            if (mRowBlock.size() < size_t(width) * block) {
                try {
                    mRowBlock.resize(size_t(width) * block);
                } catch (const std::bad_alloc&) {
                    return kStatusNoMemory;
                }
            }
            int32_t* samples = mRowBlock.data();
            const ptrdiff_t rowSamples = rowStride / ptrdiff_t(sizeof(T));
            // The last block holds what is left: with a block of 8, 20 rows go as 8, 8 and 4.
            // Sample x of row l is stored at x * block + l, so the same column of neighbouring
            // rows lies together.
            for (int32_t j = 0; j < rows; j += int32_t(block)) {
                const int32_t count = std::min(int32_t(block), rows - j);
                const uint8_t* first = top + ptrdiff_t(j) * rowStride;
                int32_t done = 0;
                if (count == int32_t(block))
                    done = kernels::WidenBlockOfWords(reinterpret_cast<const uint16_t*>(first), rowSamples,
                                                      width, samples);
                for (int32_t l = 0; l < count; ++l) {
                    const uint8_t* row = first + ptrdiff_t(l) * rowStride;
                    for (int32_t x = done; x < width; ++x)
                        samples[size_t(x) * block + size_t(l)] =
                            int32_t(LoadSample<T>(row + ptrdiff_t(x) * step));
                }
                kernels::IntegerAlongRows(samples, count, outputs, start, weights, mRowTaps.repeats.data(),
                                          taps, mFractionBits, temp + size_t(j) * size_t(outputs),
                                          size_t(outputs));
            }
            return kStatusOK;
        }
    }
    if constexpr (HasVectorLoops()) {
        if (!simd::PortableForced() && mWidthScale > 1.0f) {
            // Shrinking: windows wider than a vector, so a block of rows at
            // a time with lanes across the rows (the same sums).
            const int32_t width = source.Width();
            const size_t block = kernels::IntegerRowBlock();
            if (mRowBlock.size() < size_t(width) * block) {
                try {
                    mRowBlock.resize(size_t(width) * block);
                } catch (const std::bad_alloc&) {
                    return kStatusNoMemory;
                }
            }
            int32_t* samples = mRowBlock.data();
            for (int32_t j = 0; j < rows; j += int32_t(block)) {
                const int32_t count = std::min(int32_t(block), rows - j);
                const uint8_t* first = top + ptrdiff_t(j) * rowStride;
                int32_t done = 0;
                if constexpr (std::is_same_v<T, uint8_t>)
                    if (step == 1 && count == int32_t(block))
                        done = kernels::WidenBlockOfBytes(first, rowStride, width, samples);
                for (int32_t l = 0; l < count; ++l) {
                    const uint8_t* row = first + ptrdiff_t(l) * rowStride;
                    // One byte is read per sample, so this branch suits 8-bit samples only; the
                    // step may exceed 1 when components are interleaved.
                    for (int32_t x = done; x < width; ++x)
                        samples[size_t(x) * block + size_t(l)] = int32_t(row[ptrdiff_t(x) * step]);
                }
                kernels::IntegerAlongRows(samples, count, outputs, start, mRowTaps.paddedWeightsWide.data(),
                                          mRowTaps.repeats.data(), taps, mFractionBits,
                                          temp + size_t(j) * size_t(outputs), size_t(outputs));
            }
            return kStatusOK;
        }
        if (!simd::PortableForced()) {
            // The row widened once, then every window gathered from it: the
            // same products and sums as below.
            const int32_t width = source.Width();
            int32_t* widened = mRowSamples.data();
            for (int32_t j = 0; j < rows; ++j) {
                const uint8_t* row = top + ptrdiff_t(j) * rowStride;
                for (int32_t x = 0; x < width; ++x)
                    widened[x] = int32_t(row[ptrdiff_t(x) * step]);
                kernels::IntegerAlongRow(widened, outputs, start, mRowTaps.weightsByTap.data(), taps,
                                         mFractionBits, temp + size_t(j) * size_t(outputs));
            }
            return kStatusOK;
        }
    }
    for (int32_t j = 0; j < rows; ++j) {
        const uint8_t* row = top + ptrdiff_t(j) * rowStride;
        // Overshoot stays: clamping waits for the destination.
        A* out = temp + size_t(j) * size_t(outputs);
        if (contiguous)
            AlongRow<T, A, Sum, true>(row, step, outputs, start, weights, taps, mFractionBits, out);
        else
            AlongRow<T, A, Sum, false>(row, step, outputs, start, weights, taps, mFractionBits, out);
    }
    return kStatusOK;
}

// Prepares the midpoint weights for outputs whose four taps, -1..2, would leave the line. low
// serves the point after sample 0, high the points after the last two samples, sample 0 excluded.
// With an extent of 5, low starts from taps 0..2, high[0] (sample 3) from -1..1 and high[1]
// (sample 4) from -1..0; an extent of 1 fills low alone, with tap 0.
template <typename T, typename A>
void IntegerFilterScaleCopierTemplate<T, A>::DoublingEdges(int32_t extent, float filterScale,
                                                           DoublingEdge& low, DoublingEdge high[2]) {
    auto fill = [&](DoublingEdge& e, int32_t first, int32_t last) {
        const int32_t lowest = first, highest = last;
        Weights(first, last, 0.5f, filterScale, lowest, highest);
        e.first = first;
        e.last = last;
        for (int32_t t = -1; t <= 2; ++t)
            e.w[t + 1] = (t >= first && t <= last) ? mWeightCentre[t] : A(0);
    };
    fill(low, 0, std::min(2, extent - 1));
    const int32_t from = std::max(1, extent - 2);
    for (int32_t k = from; k <= extent - 1; ++k)
        fill(high[k - from], -1, extent - 1 - k);
}

// Doubles the width without a tap table: even outputs are the source samples themselves and odd
// outputs lie halfway between two neighbours. It writes outputs 0..2W - 1 of each row, so it
// relies on the destination being twice as wide as the source, as a width scale of 0.5 means.
template <typename T, typename A>
int32_t IntegerFilterScaleCopierTemplate<T, A>::DoubleAlongRows(const ImageView& source) {
    const int32_t W = source.Width();
    const int32_t rows = source.Height();
    const uint8_t* top = source.RowAddress(0, 0);
    if (!top) return kScaleStatusNoSource;
    const ptrdiff_t rowStride = source.RowStride();
    const ptrdiff_t step = source.BytesPerPixel();
    const size_t tempRow = size_t(mDestinationWidth);
    A* temp = reinterpret_cast<A*>(mTemporaryStore->Buffer());
    const int32_t b = mFractionBits;

    // Edge weights once per copy, not per row.
    DoublingEdge low, high[2];
    DoublingEdges(W, mWidthFilterScale, low, high);
    const int32_t highFrom = std::max(1, W - 2);

    for (int32_t j = 0; j < rows; ++j) {
        const uint8_t* row = top + ptrdiff_t(j) * rowStride;
        auto S = [&](int32_t k) { return Sum(LoadSample<T>(row + ptrdiff_t(k) * step)); };
        A* out = temp + size_t(j) * tempRow;
        auto edge = [&](const DoublingEdge& e, int32_t k) {
            Sum acc = 0;
            for (int32_t t = e.first; t <= e.last; ++t)
                acc += Sum(e.At(t)) * S(k + t);
            return A(RoundShift(acc, b));
        };
        // Away from the ends the midpoint uses weights -1, 5, 5, -1 over 8, with 4 added to round.
        // Samples 0, 255, 255, 0 give 2554 >> 3 = 319, above the 8-bit range; A holds it and the
        // second pass clamps it. Near the ends a neighbour is missing, so the edge weights are
        // used.
        for (int32_t k = 0; k < W; ++k) {
            out[2 * k] = A(S(k));
            if (k == 0)
                out[1] = edge(low, 0);
            else if (k >= highFrom)
                out[2 * k + 1] = edge(high[k - highFrom], k);
            else
                out[2 * k + 1] = A((5 * S(k) + 5 * S(k + 1) - S(k - 1) - S(k + 2) + 4) >> 3);
        }
    }
    return kStatusOK;
}

// ---------------------------------------------------------------------------
// Second pass
// ---------------------------------------------------------------------------

template <typename T, typename A>
int32_t IntegerFilterScaleCopierTemplate<T, A>::ScaleAcrossRows(const ImageView& destination) {
    // As in the first pass, a scale of 0.5 has no tap table. Otherwise each destination row is a
    // weighted sum of whole temporary lines, so the windows can stay unpadded and each row runs
    // its own tap count.
    if (mHeightScale == 0.5f) return DoubleAcrossRows(destination);
    const int32_t rows = destination.Height();
    const int32_t columns = destination.Width();
    const size_t tempRow = size_t(mDestinationWidth);
    if (!destination.RowAddress(0, 0)) return kScaleStatusNoSource;
    const ptrdiff_t step = destination.BytesPerPixel();
    const A* temp = reinterpret_cast<const A*>(mTemporaryStore->Buffer());
    Sum* sums = mRowSums.data();
    const bool vector = HasVectorLoops() && step == ptrdiff_t(sizeof(T)) && !simd::PortableForced();
    if constexpr (std::is_same_v<T, uint16_t>) {
        // 16-bit samples: 32-bit sums wherever the largest first-pass value
        // times the largest window cannot pass 2^31.
        if (step == ptrdiff_t(sizeof(T)) && !simd::PortableForced() && columns > 0) {
            int64_t widest = 0;
            for (int32_t r = 0; r < rows; ++r)
                widest = std::max(
                    widest, MaxWeightMagnitude(mColumnTaps.weights.data() + mColumnTaps.offset[size_t(r)], 1,
                                               mColumnTaps.count[size_t(r)]));
            // The first pass's bound, else the largest value it left.
            int64_t largest = mTemporaryBound;
            // A negative bound means the first pass could not give one, so all the values it left
            // are scanned, source height times destination width of them.
            if (largest < 0) {
                const A* end = temp + size_t(mSourceHeight) * tempRow;
                for (const A* t = temp; t < end; ++t)
                    largest = std::max(largest, *t < 0 ? -int64_t(*t) : int64_t(*t));
            }
            // With a largest value of 81920 and weights of 5120 the product is 419430400, inside
            // 32 bits. When the test fails, the general loop below takes over with Sum.
            if (SumsFit32(widest, largest, mFractionBits)) {
                for (int32_t r = 0; r < rows; ++r)
                    kernels::IntegerAcrossRows(
                        temp + size_t(mColumnTaps.start[size_t(r)]) * tempRow, tempRow, columns,
                        mColumnTaps.weights.data() + mColumnTaps.offset[size_t(r)],
                        mColumnTaps.count[size_t(r)], mFractionBits, mMinimumSample, mMaximumSample,
                        reinterpret_cast<uint16_t*>(destination.RowAddress(0, r)));
                return kStatusOK;
            }
        }
    }
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t taps = mColumnTaps.count[size_t(r)];
        const A* w = mColumnTaps.weights.data() + mColumnTaps.offset[size_t(r)];
        const A* first = temp + size_t(mColumnTaps.start[size_t(r)]) * tempRow;
        if constexpr (HasVectorLoops()) {
            if (vector) {
                kernels::IntegerAcrossRows(first, tempRow, columns, w, taps, mFractionBits, mMinimumSample,
                                           mMaximumSample, destination.RowAddress(0, r));
                continue;
            }
        }
        // The sums gather over all taps of one destination row, so they must start at 0 for each
        // row. Taps run outside and columns inside, which reads each temporary line straight
        // through.
        for (int32_t c = 0; c < columns; ++c)
            sums[c] = 0;
        for (int32_t k = 0; k < taps; ++k) {
            const A* line = first + size_t(k) * tempRow;
            const Sum wk = Sum(w[k]);
            for (int32_t c = 0; c < columns; ++c)
                sums[c] += wk * Sum(line[c]);
        }
        uint8_t* out = destination.RowAddress(0, r);
        // Clamping waits until after the second sum, so that overshoot from the first pass can
        // still cancel against negative weights here.
        for (int32_t c = 0; c < columns; ++c)
            StoreSample<T>(out + ptrdiff_t(c) * step, Clamp(Sum(RoundShift(sums[c], mFractionBits))));
    }
    return kStatusOK;
}

// Doubles the height as DoubleAlongRows doubles the width, reading the temporary: line k goes to
// row 2k, and row 2k + 1 lies halfway to line k + 1. The copied lines are clamped too, because the
// first pass may have left values outside the sample range.
template <typename T, typename A>
int32_t IntegerFilterScaleCopierTemplate<T, A>::DoubleAcrossRows(const ImageView& destination) {
    const int32_t R = mSourceHeight;
    const int32_t columns = destination.Width();
    const size_t tempRow = size_t(mDestinationWidth);
    if (!destination.RowAddress(0, 0)) return kScaleStatusNoSource;
    const ptrdiff_t step = destination.BytesPerPixel();
    const A* temp = reinterpret_cast<const A*>(mTemporaryStore->Buffer());
    const int32_t b = mFractionBits;

    DoublingEdge low, high[2];
    DoublingEdges(R, mHeightFilterScale, low, high);
    const int32_t highFrom = std::max(1, R - 2);
    auto line = [&](int32_t k) { return temp + size_t(k) * tempRow; };

    for (int32_t k = 0; k < R; ++k) {
        const A* here = line(k);
        uint8_t* even = destination.RowAddress(0, 2 * k);
        uint8_t* odd = destination.RowAddress(0, 2 * k + 1);
        for (int32_t c = 0; c < columns; ++c)
            StoreSample<T>(even + ptrdiff_t(c) * step, Clamp(Sum(here[c])));
        const DoublingEdge* e = k == 0 ? &low : (k >= highFrom ? &high[k - highFrom] : nullptr);
        if (e) {
            for (int32_t c = 0; c < columns; ++c) {
                Sum acc = 0;
                for (int32_t t = e->first; t <= e->last; ++t)
                    acc += Sum(e->At(t)) * Sum(line(k + t)[c]);
                StoreSample<T>(odd + ptrdiff_t(c) * step, Clamp(Sum(RoundShift(acc, b))));
            }
        } else {
            const A* before = line(k - 1);
            const A* next = line(k + 1);
            const A* after = line(k + 2);
            for (int32_t c = 0; c < columns; ++c) {
                const Sum v = (5 * Sum(here[c]) + 5 * Sum(next[c]) - Sum(before[c]) - Sum(after[c]) + 4) >> 3;
                StoreSample<T>(odd + ptrdiff_t(c) * step, Clamp(v));
            }
        }
    }
    return kStatusOK;
}

// ---------------------------------------------------------------------------
// Copy
// ---------------------------------------------------------------------------

template <typename T, typename A>
int32_t IntegerFilterScaleCopierTemplate<T, A>::DoCopy(const ImageView& source,
                                                       const ImageView& destination) {
    const uint16_t components = std::min(source.SamplesPerPixel(), destination.SamplesPerPixel());
    const int32_t sw = source.Width();
    const int32_t sh = source.Height();
    const int32_t dw = destination.Width();
    const int32_t dh = destination.Height();
    // An empty destination succeeds before the source is looked at. Past this test dw and dh are
    // not 0, so the divisions below are defined.
    if (components == 0 || dw == 0 || dh == 0) return kStatusOK;
    if (sw == 0 || sh == 0 || !HasSamples(source, components) || !HasSamples(destination, components))
        return kScaleStatusNoSource;

    mSourceWidth = sw;
    mSourceHeight = sh;
    mDestinationWidth = dw;
    // Source over destination: above 1 shrinks, below 1 enlarges. Doubling gives exactly 0.5 in
    // float, so the passes can compare with ==.
    mWidthScale = float(sw) / float(dw);
    mHeightScale = float(sh) / float(dh);
    mWidthFilterScale = FilterScale(mWidthScale);
    mHeightFilterScale = FilterScale(mHeightScale);

    constexpr int32_t typeMax = int32_t(std::numeric_limits<T>::max());
    // Output is clamped to the source's range, cut to what T can hold: a source reporting 0..4095
    // in 16-bit samples limits overshoot to 4095. A range whose end falls below its start
    // collapses to lo.
    const int32_t lo = std::max(source.MinSampleValue(), 0);
    const int32_t hi = std::min(source.MaxSampleValue(), typeMax);
    mMinimumSample = lo;
    mMaximumSample = hi < lo ? lo : hi;

    int32_t status = ReserveTemporary(Rect{0, 0, dw, sh});
    if (status != kStatusOK) return status;
    try {
        if (mRowSums.size() < size_t(dw)) mRowSums.resize(size_t(dw));
        if (HasVectorLoops() && mRowSamples.size() < size_t(sw) + kernels::kRowPadding)
            mRowSamples.resize(size_t(sw) + kernels::kRowPadding);
    } catch (const std::bad_alloc&) {
        return kStatusNoMemory;
    }
    // Needs the scales and source size set above, and has to run before BuildTaps, which uses
    // mWeightCapacity in its key and to limit windows. The doubling edges use the same weights, so
    // this runs even when neither tap table is built.
    status = ReserveWeights();
    if (status != kStatusOK) return status;
    if (mWidthScale != 0.5f) {
        status = BuildTaps(mRowTaps, dw, sw, double(sw) / double(dw), mWidthFilterScale);
        if (status != kStatusOK) return status;
    }
    if (mHeightScale != 0.5f) {
        status = BuildTaps(mColumnTaps, dh, sh, double(sh) / double(dh), mHeightFilterScale);
        if (status != kStatusOK) return status;
    }

    // Each component becomes a one-sample view, so both passes read sample 0. The temporary is
    // shared: the second pass has to use it up before the next component overwrites it. If a pass
    // fails, components already done stay written.
    for (uint16_t i = 0; i < components; ++i) {
        const ImageView s(source, 1, &i);
        const ImageView d(destination, 1, &i);
        status = ScaleAlongRows(s);
        if (status == kStatusOK) status = ScaleAcrossRows(d);
        if (status != kStatusOK) {
            return status;
        }
    }
    return kStatusOK;
}

// ===========================================================================
// Weights
// ===========================================================================

template <typename T, typename A>
void IntegerBicubicScaleCopierTemplate<T, A>::ComputeWeights(int32_t& first, int32_t& last, float frac,
                                                             float filterScale) {
    A* w = this->mWeightCentre;
    // Dividing by the sum over the taps actually present keeps a window cut at the end of the line
    // near full weight, instead of darkening the edge.
    float sum = 0.0f;
    for (int32_t k = first; k <= last; ++k)
        sum += BicubicKernel<float>(std::fabs((float(k) - frac) * filterScale));
    for (int32_t k = first; k <= last; ++k) {
        if (sum != 0.0f) {
            const float value = BicubicKernel<float>(std::fabs((float(k) - frac) * filterScale));
            // floor takes each fraction downward, so the total may end a little under 4096: three
            // equal taps become 1365 each, 4095 together.
            w[k] = A(std::floor(value / sum * 4096.0f));
        } else {
            w[k] = 0;
        }
    }
    // Zero weights at the ends are trimmed to shorten the loops; tap 0 stays even if it is 0.
    while (first < 0 && w[first] == 0)
        ++first;
    while (last > 0 && w[last] == 0)
        --last;
}

// The window stays at two samples each side whatever the scale, which keeps the cost per output
// flat. FilterScale still applies: at scale 4 a tap two samples away is weighed at a kernel
// distance of 0.5.
template <typename T, typename A> float IntegerFastBicubicScaleCopierTemplate<T, A>::Support(float) const {
    return 2.0f;
}

template <typename T, typename A>
void IntegerFastBicubicScaleCopierTemplate<T, A>::ComputeWeights(int32_t& first, int32_t& last, float frac,
                                                                 float filterScale) {
    A* w = this->mWeightCentre;
    float sum = 0.0f;
    for (int32_t k = first; k <= last; ++k)
        sum += FastBicubicKernel<float>(std::fabs((float(k) - frac) * filterScale));
    int32_t total = 0;
    for (int32_t k = first; k <= last; ++k) {
        if (sum != 0.0f) {
            const float value = FastBicubicKernel<float>(std::fabs((float(k) - frac) * filterScale));
            w[k] = A(std::floor(value / sum * 4096.0f + 0.5f));
        } else {
            w[k] = 0;
        }
        total += int32_t(w[k]);
    }
    // The rounding error goes to the last tap, so that the total is kIntegerWeightOne and flat
    // areas keep their value: three equal taps of 1365 become 1365, 1365 and 1366. When the kernel
    // sum was 0, the last tap receives the whole weight. This must precede the trimming, which has
    // to see the final last weight.
    if (total != kIntegerWeightOne && last >= first)
        w[last] = A(int32_t(w[last]) + (kIntegerWeightOne - total));
    while (first < 0 && w[first] == 0)
        ++first;
    while (last > 0 && w[last] == 0)
        --last;
}

// The member definitions live in this source file, so a further sample type needs its own lines
// here to link. 8-bit samples pair with int16_t, wide enough for overshoot such as 319; 16-bit
// samples need int32_t, since their overshoot can pass 65535 or fall below 0.
template class IntegerFilterScaleCopierTemplate<uint8_t, int16_t>;
template class IntegerFilterScaleCopierTemplate<uint16_t, int32_t>;
template class IntegerBicubicScaleCopierTemplate<uint8_t, int16_t>;
template class IntegerBicubicScaleCopierTemplate<uint16_t, int32_t>;
template class IntegerFastBicubicScaleCopierTemplate<uint8_t, int16_t>;
template class IntegerFastBicubicScaleCopierTemplate<uint16_t, int32_t>;

} // namespace stng
