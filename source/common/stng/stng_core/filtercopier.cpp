// The two-pass resampling frame and the finishing-filter frame.

#include "stng_core/filtercopier.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "stng_core/noisefiltertemplate.h"
#include "stng_core/resample_kernels.h"
#include "stng_core/simd_dispatch.h"
#include "stng_core/sharpenfiltertemplate.h"
#include "stng_core/watermarkfiltertemplate.h"

namespace stng {

namespace {

constexpr const char* kFilterCopierSource = "stng/stng_core/filtercopier";

// Logs the code against this file and line and evaluates to it.

// floor(x + 0.5) limited to [lo, hi] (integers); x not above lo, a NaN
// included, gives lo. The sum is widened to double before the half is added,
// so an 8-bit result rounds the same whatever A is. Written without branches
// so the row loop vectorises; for unsigned samples lo ≥ 0, so the truncation
// after clamping is already the floor.
template <typename T> inline T RoundAndClampBranchless(double x, double lo, double hi) {
    x += 0.5;
    x = x > lo ? x : lo; // a NaN fails the test and becomes lo
    x = x < hi ? x : hi;
    // Every sample range lies inside ±(2^31 − 1), so the clamped value
    // converts to a 32-bit integer, which the vector units can do.
    if constexpr (std::is_signed_v<T>) {
        int32_t i = int32_t(x);
        i -= double(i) > x ? 1 : 0;
        return T(i);
    } else {
        return T(int32_t(x));
    }
}

// ---------------------------------------------------------------------------
// Inner loops. The temporary image is row-major: row j holds source row j
// resampled to the destination width. The tap count is a template argument
// for the usual counts so the sums unroll.
// ---------------------------------------------------------------------------

// First pass, one source row: out[m] = Σ_k row[start[m] + k] × w[m][k] for
// every output m. Every window has the same N taps here (shorter ones are
// padded with zero weights, which add exact zeros), so the loop has no
// branch per output; the row stays in cache and the output is written front
// to back. kContiguous fixes the source step to one sample.
template <typename T, typename A, int N, bool kContiguous>
void AlongRowFixed(const uint8_t* row, ptrdiff_t step, int32_t outputs, const int32_t* start,
                   const A* weights, A* __restrict out) {
    const ptrdiff_t s = kContiguous ? ptrdiff_t(sizeof(T)) : step;
    for (int32_t m = 0; m < outputs; ++m) {
        const uint8_t* p = row + ptrdiff_t(start[m]) * s;
        const A* w = weights + size_t(m) * N;
        A acc = 0;
        for (int k = 0; k < N; ++k)
            acc += A(LoadSample<T>(p + k * s)) * w[k];
        out[m] = acc;
    }
}

template <typename T, typename A>
void AlongRowAny(const uint8_t* row, ptrdiff_t step, int32_t outputs, const int32_t* start, const A* weights,
                 int32_t taps, A* __restrict out) {
    for (int32_t m = 0; m < outputs; ++m) {
        const uint8_t* p = row + ptrdiff_t(start[m]) * step;
        const A* w = weights + size_t(m) * size_t(taps);
        A acc = 0;
        for (int32_t k = 0; k < taps; ++k)
            acc += A(LoadSample<T>(p + ptrdiff_t(k) * step)) * w[k];
        out[m] = acc;
    }
}

template <typename T, typename A, bool kContiguous>
void AlongRow(const uint8_t* row, ptrdiff_t step, int32_t outputs, const int32_t* start, const A* weights,
              int32_t taps, A* out) {
    switch (taps) {
    case 1:
        AlongRowFixed<T, A, 1, kContiguous>(row, step, outputs, start, weights, out);
        break;
    case 2:
        AlongRowFixed<T, A, 2, kContiguous>(row, step, outputs, start, weights, out);
        break;
    case 3:
        AlongRowFixed<T, A, 3, kContiguous>(row, step, outputs, start, weights, out);
        break;
    case 4:
        AlongRowFixed<T, A, 4, kContiguous>(row, step, outputs, start, weights, out);
        break;
    case 5:
        AlongRowFixed<T, A, 5, kContiguous>(row, step, outputs, start, weights, out);
        break;
    case 6:
        AlongRowFixed<T, A, 6, kContiguous>(row, step, outputs, start, weights, out);
        break;
    default:
        AlongRowAny<T, A>(row, step, outputs, start, weights, taps, out);
        break;
    }
}

// Second pass, one destination row: acc[c] = Σ_k temp[start + k][c] × w[k]
// for every column c. Every operand is a contiguous row, so the loop over c
// runs in vector registers.
template <typename A, int N>
void AcrossRowsFixed(const A* temp, size_t tempRow, int32_t columns, const A* weights, A* __restrict acc) {
    const A* __restrict r[N];
    A w[N];
    for (int k = 0; k < N; ++k) {
        r[k] = temp + size_t(k) * tempRow;
        w[k] = weights[k];
    }
    for (int32_t c = 0; c < columns; ++c) {
        A sum = 0;
        for (int k = 0; k < N; ++k)
            sum += r[k][c] * w[k];
        acc[c] = sum;
    }
}

template <typename A>
void AcrossRowsAny(const A* temp, size_t tempRow, int32_t columns, const A* weights, int32_t taps,
                   A* __restrict acc) {
    // Tap by tap over the whole row, adding in increasing tap order.
    for (int32_t c = 0; c < columns; ++c)
        acc[c] = 0;
    for (int32_t k = 0; k < taps; ++k) {
        const A* __restrict row = temp + size_t(k) * tempRow;
        const A w = weights[k];
        for (int32_t c = 0; c < columns; ++c)
            acc[c] += row[c] * w;
    }
}

template <typename A>
void AcrossRowsSums(const A* temp, size_t tempRow, int32_t columns, const A* weights, int32_t taps, A* acc) {
    switch (taps) {
    case 1:
        AcrossRowsFixed<A, 1>(temp, tempRow, columns, weights, acc);
        break;
    case 2:
        AcrossRowsFixed<A, 2>(temp, tempRow, columns, weights, acc);
        break;
    case 3:
        AcrossRowsFixed<A, 3>(temp, tempRow, columns, weights, acc);
        break;
    case 4:
        AcrossRowsFixed<A, 4>(temp, tempRow, columns, weights, acc);
        break;
    case 5:
        AcrossRowsFixed<A, 5>(temp, tempRow, columns, weights, acc);
        break;
    default:
        AcrossRowsAny<A>(temp, tempRow, columns, weights, taps, acc);
        break;
    }
}

// The row of sums rounded, clamped and stored, one destination step apart.
template <typename T, typename A>
void StoreRow(const A* acc, int32_t columns, uint8_t* out, ptrdiff_t step, double lo, double hi) {
    if (step == ptrdiff_t(sizeof(T))) {
        for (int32_t c = 0; c < columns; ++c)
            StoreSample<T>(out + ptrdiff_t(c) * ptrdiff_t(sizeof(T)),
                           RoundAndClampBranchless<T>(double(acc[c]), lo, hi));
    } else {
        for (int32_t c = 0; c < columns; ++c)
            StoreSample<T>(out + ptrdiff_t(c) * step, RoundAndClampBranchless<T>(double(acc[c]), lo, hi));
    }
}

} // namespace

// ===========================================================================
// Windows
// ===========================================================================

TapWindow MakeTapWindow(double position, double support, int32_t extent) {
    TapWindow w;
    if (extent < 1) return w;
    double whole = std::floor(position);
    int64_t t;
    if (!(whole >= 0.0)) { // negative or NaN: sit on the first sample
        t = 0;
        position = 0.0;
    } else if (whole >= double(extent - 1)) {
        // On or past the last sample. Enlarging puts the last outputs up to
        // one sample beyond it (output 0 sits on sample 0, there is no
        // half-sample offset); they take the last sample rather than an
        // extrapolation through the kernel's cut negative lobe, which would
        // overshoot the data and turn back on a ramp.
        t = extent - 1;
        position = double(t);
    } else {
        t = int64_t(whole);
    }
    w.t = int32_t(t);
    w.frac = position - double(t);
    // The radius can exceed any line (a huge reduction): work in 64 bits and
    // cut to the line before narrowing to 32.
    const double lowReach = std::floor(support - w.frac);
    const double highReach = std::floor(w.frac + support);
    int64_t first = lowReach > double(extent) ? -int64_t(extent) : -int64_t(lowReach);
    int64_t last = highReach > double(extent) ? int64_t(extent) : int64_t(highReach);
    if (t + first < 0) first = -t;
    if (t + last > int64_t(extent) - 1) last = int64_t(extent) - 1 - t;
    if (first > 0) first = 0; // a support below zero still reads tap 0
    if (last < 0) last = 0;
    w.first = int32_t(first);
    w.last = int32_t(last);
    return w;
}

// ===========================================================================
// ScaleWorkingMemory
// ===========================================================================

template <typename A> int32_t ScaleWorkingMemory<A>::GrowTemporary(const Rect& rect) {
    const size_t area = rect.IsEmpty() ? 0 : size_t(rect.Area());
    if (!mTemporaryStore) {
        mTemporaryStore.reset(new (std::nothrow) SimpleImageStore(int16_t(sizeof(A) * 8), area));
        mTemporaryCapacity = 0;
        if (!mTemporaryStore) {
            return kStatusNoMemory;
        }
    }
    if (mTemporaryCapacity >= area && (area == 0 || mTemporaryStore->Buffer())) return kStatusOK;
    mTemporaryStore->SetLength(area);
    const int32_t status = mTemporaryStore->Allocate();
    if (status != kStatusOK) {
        mTemporaryCapacity = 0;
        return status;
    }
    mTemporaryCapacity = area;
    return kStatusOK;
}

template <typename A> int32_t ScaleWorkingMemory<A>::ReserveWeightTable(size_t radius) {
    if (radius > (std::numeric_limits<size_t>::max() / sizeof(A) - 1) / 2) {
        return kStatusNoMemory;
    }
    const size_t entries = 2 * radius + 1;
    if (mWeights && mWeightCapacity >= entries) {
        // Keep the larger table; the centre stays at its own middle, so taps
        // -F'..F' of the larger radius stay addressable.
        return kStatusOK;
    }
    mWeights.reset();
    mWeightCentre = nullptr;
    mWeightCapacity = 0;
    mWeights.reset(new (std::nothrow) A[entries]);
    if (!mWeights) {
        return kStatusNoMemory;
    }
    std::fill_n(mWeights.get(), entries, A(0));
    mWeightCapacity = entries;
    mWeightCentre = mWeights.get() + radius;
    return kStatusOK;
}

template <typename A> void ScaleWorkingMemory<A>::ReleaseWorkingMemory() {
    mTemporaryStore.reset();
    mTemporaryCapacity = 0;
    mWeights.reset();
    mWeightCentre = nullptr;
    mWeightCapacity = 0;
}

template class ScaleWorkingMemory<float>;
template class ScaleWorkingMemory<double>;
template class ScaleWorkingMemory<int16_t>;
template class ScaleWorkingMemory<int32_t>;

// ===========================================================================
// FilterScaleCopierTemplate
// ===========================================================================

template <typename T, typename A>
FilterScaleCopierTemplate<T, A>::FilterScaleCopierTemplate() : ScaleWorkingMemory<A>(kFilterCopierSource) {}

template <typename T, typename A> FilterScaleCopierTemplate<T, A>::~FilterScaleCopierTemplate() = default;

template <typename T, typename A> A FilterScaleCopierTemplate<T, A>::FilterScale(A scale) const {
    // The reciprocal in double, then narrowed.
    const double inverse = 1.0 / double(scale);
    return inverse < 1.0 ? A(inverse) : A(1);
}

template <typename T, typename A> A FilterScaleCopierTemplate<T, A>::Support(A scale) const {
    const A widened = scale * A(2);
    return widened > A(2) ? widened : A(2);
}

template <typename T, typename A>
void FilterScaleCopierTemplate<T, A>::ComputeWeights(int32_t&, int32_t&, A, A) {}

template <typename T, typename A>
int32_t FilterScaleCopierTemplate<T, A>::ReserveTemporary(const Rect& rect) {
    return this->GrowTemporary(rect);
}

template <typename T, typename A> int32_t FilterScaleCopierTemplate<T, A>::ReserveWeights() {
    // The radius of either axis, never more than the longer source line: a
    // window is always cut to its line, so a huge reduction of a short line
    // needs no huge table.
    const double widthReach = std::ceil(double(Support(mWidthScale)));
    const double heightReach = std::ceil(double(Support(mHeightScale)));
    double reach = std::max(widthReach, heightReach);
    const double longest = double(std::max(mSourceWidth, mSourceHeight));
    if (!(reach <= longest)) reach = longest;
    return ReserveWeightTable(size_t(reach < 0 ? 0 : reach));
}

template <typename T, typename A>
int32_t FilterScaleCopierTemplate<T, A>::BuildTaps(TapTable<A>& table, int32_t outputs, int32_t extent,
                                                   double scale, A filterScale) {
    const TapTableKey key{outputs, extent, scale, double(filterScale), mWeightCapacity};
    if (table.key == key) return kStatusOK;
    const A support = Support(A(scale));
    const int32_t radius = int32_t((mWeightCapacity - 1) / 2);
    try {
        table.key = {};
        table.start.resize(size_t(outputs));
        table.count.resize(size_t(outputs));
        table.offset.resize(size_t(outputs));
        table.weights.clear();
        table.maxCount = 0;
        for (int32_t m = 0; m < outputs; ++m) {
            const TapWindow window = MakeTapWindow(OutputPosition(m, scale), double(support), extent);
            int32_t first = window.first;
            int32_t last = window.last;
            mNormaliser = 0;
            ComputeWeights(first, last, A(window.frac), filterScale);
            // A kernel may only narrow the window, and never past the table.
            first = std::clamp(first, std::max(window.first, -radius), 0);
            last = std::clamp(last, 0, std::min(window.last, radius));
            const int32_t taps = last - first + 1;
            table.start[size_t(m)] = window.t + first;
            table.count[size_t(m)] = taps;
            table.offset[size_t(m)] = table.weights.size();
            for (int32_t k = first; k <= last; ++k)
                table.weights.push_back(mWeightCentre[k] * mNormaliser);
            table.maxCount = std::max(table.maxCount, taps);
        }
        // The same windows, every one widened to maxCount taps with zero
        // weights and moved left where it would pass the end of the line.
        const int32_t n = table.maxCount;
        table.paddedCount = n;
        table.paddedStart.resize(size_t(outputs));
        table.paddedWeights.assign(size_t(outputs) * size_t(n), A(0));
        for (int32_t m = 0; m < outputs; ++m) {
            const int32_t start = table.start[size_t(m)];
            const int32_t padded = std::max(0, std::min(start, extent - n));
            table.paddedStart[size_t(m)] = padded;
            const A* w = table.weights.data() + table.offset[size_t(m)];
            A* to = table.paddedWeights.data() + size_t(m) * size_t(n) + size_t(start - padded);
            for (int32_t k = 0; k < table.count[size_t(m)]; ++k)
                to[k] = w[k];
        }
        MarkRepeatedWeights(table.paddedWeights.data(), outputs, n, table.repeats);
        table.weightsByTap.resize(size_t(outputs) * size_t(n));
        for (int32_t m = 0; m < outputs; ++m)
            for (int32_t k = 0; k < n; ++k)
                table.weightsByTap[size_t(k) * size_t(outputs) + size_t(m)] =
                    table.paddedWeights[size_t(m) * size_t(n) + size_t(k)];
        table.key = key;
    } catch (const std::bad_alloc&) {
        table.Clear();
        return kStatusNoMemory;
    }
    return kStatusOK;
}

template <typename T, typename A>
int32_t FilterScaleCopierTemplate<T, A>::Prepare(const Rect& sourceRect, const Rect& destinationRect) {
    // Temporary image: one row per destination column, one entry per source row.
    const Rect temporary{0, 0, destinationRect.Width(), sourceRect.Height()};
    const int32_t status = ReserveTemporary(temporary);
    return status;
}

template <typename T, typename A> void FilterScaleCopierTemplate<T, A>::Release() {
    mTemporaryView = ImageView();
    this->ReleaseWorkingMemory();
    mRowTaps.Clear();
    mColumnTaps.Clear();
    mRowSums = {};
    mRowSamples = {};
    mRowBlock = {};
}

template <typename T, typename A>
void FilterScaleCopierTemplate<T, A>::CopySameSize(const ImageView& source,
                                                   const ImageView& destination) const {
    const int32_t width = destination.Width();
    const int32_t height = destination.Height();
    const ptrdiff_t sourceStep = source.BytesPerPixel();
    const ptrdiff_t destinationStep = destination.BytesPerPixel();
    const T lo = T(mMinimumSample);
    const T hi = T(mMaximumSample);
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* s = source.RowAddress(0, r);
        uint8_t* d = destination.RowAddress(0, r);
        for (int32_t c = 0; c < width; ++c) {
            T v = LoadSample<T>(s + ptrdiff_t(c) * sourceStep);
            v = v < lo ? lo : (v > hi ? hi : v);
            StoreSample<T>(d + ptrdiff_t(c) * destinationStep, v);
        }
    }
}

template <typename T, typename A>
int32_t FilterScaleCopierTemplate<T, A>::ScaleAlongRows(const ImageView& source) {
    const int32_t rows = source.Height();
    const int32_t outputs = mTemporaryView.Width();
    const size_t tempRow = size_t(outputs);
    const uint8_t* top = source.RowAddress(0, 0);
    if (!top || !mTemporaryStore || !mTemporaryStore->Buffer()) return kScaleStatusNoSource;
    if (outputs == 0) return kStatusOK;
    // Image row order whatever the memory order: RowStride is negative for
    // rows stored bottom-up.
    const ptrdiff_t rowStride = source.RowStride();
    const ptrdiff_t step = source.BytesPerPixel();
    A* temp = reinterpret_cast<A*>(mTemporaryStore->Buffer());
    const int32_t taps = mRowTaps.paddedCount;
    const int32_t* start = mRowTaps.paddedStart.data();
    const A* weights = mRowTaps.paddedWeights.data();
    const bool contiguous = step == ptrdiff_t(sizeof(T));
    // Double lanes are only 4 wide: 4 outputs of an enlargement read more
    // samples than one vector holds, and would need gathers.
    const bool blocks = mWidthScale > A(1) || std::is_same_v<A, double>;
    if (HasVectorLoops() && !simd::PortableForced() && blocks) {
        // Shrinking (or double samples): a block of rows at a time, lanes
        // across the rows (the same products and sums).
        const int32_t width = source.Width();
        const size_t block = kernels::ResampleRowBlock(A());
        if (mRowBlock.size() < size_t(width) * block) {
            try {
                mRowBlock.resize(size_t(width) * block);
            } catch (const std::bad_alloc&) {
                return kStatusNoMemory;
            }
        }
        A* samples = mRowBlock.data();
        for (int32_t j = 0; j < rows; j += int32_t(block)) {
            const int32_t count = std::min(int32_t(block), rows - j);
            const uint8_t* first = top + ptrdiff_t(j) * rowStride;
            if (count == int32_t(block)) {
                int32_t x = 0;
                if constexpr (std::is_same_v<T, uint8_t>)
                    if (step == 1) x = kernels::WidenBlockOfBytes(first, rowStride, width, samples);
                if constexpr (std::is_same_v<T, uint16_t>)
                    if (step == 2 && rowStride % 2 == 0)
                        x = kernels::WidenBlockOfWords(reinterpret_cast<const uint16_t*>(first),
                                                       rowStride / 2, width, samples);
                // Written front to back; the rows are read side by side.
                for (; x < width; ++x) {
                    const uint8_t* p = first + ptrdiff_t(x) * step;
                    A* to = samples + size_t(x) * block;
                    for (size_t l = 0; l < block; ++l)
                        to[l] = A(LoadSample<T>(p + ptrdiff_t(l) * rowStride));
                }
            } else {
                for (int32_t l = 0; l < count; ++l) {
                    const uint8_t* row = first + ptrdiff_t(l) * rowStride;
                    for (int32_t x = 0; x < width; ++x)
                        samples[size_t(x) * block + size_t(l)] = A(LoadSample<T>(row + ptrdiff_t(x) * step));
                }
            }
            kernels::ResampleAlongRows(samples, count, outputs, start, weights, mRowTaps.repeats.data(), taps,
                                       temp + size_t(j) * tempRow, tempRow);
        }
        return kStatusOK;
    }
    if (HasVectorLoops() && !simd::PortableForced()) {
        // The row widened to A once, then every output's window gathered
        // from it: the same products and sums as below.
        const int32_t width = source.Width();
        A* widened = mRowSamples.data();
        for (int32_t j = 0; j < rows; ++j) {
            const uint8_t* row = top + ptrdiff_t(j) * rowStride;
            if (contiguous) // a constant step, which the compiler vectorises
                for (int32_t x = 0; x < width; ++x)
                    widened[x] = A(LoadSample<T>(row + ptrdiff_t(x) * ptrdiff_t(sizeof(T))));
            else
                for (int32_t x = 0; x < width; ++x)
                    widened[x] = A(LoadSample<T>(row + ptrdiff_t(x) * step));
            kernels::ResampleAlongRow(widened, outputs, start, mRowTaps.weightsByTap.data(), taps,
                                      temp + size_t(j) * tempRow);
        }
        return kStatusOK;
    }
    for (int32_t j = 0; j < rows; ++j) {
        const uint8_t* row = top + ptrdiff_t(j) * rowStride;
        A* out = temp + size_t(j) * tempRow;
        if (contiguous)
            AlongRow<T, A, true>(row, step, outputs, start, weights, taps, out);
        else
            AlongRow<T, A, false>(row, step, outputs, start, weights, taps, out);
    }
    return kStatusOK;
}

template <typename T, typename A>
int32_t FilterScaleCopierTemplate<T, A>::ScaleAcrossRows(const ImageView& destination) {
    const int32_t rows = destination.Height();
    const int32_t columns = destination.Width();
    const size_t tempRow = size_t(mTemporaryView.Width());
    if (!destination.RowAddress(0, 0) || !mTemporaryStore || !mTemporaryStore->Buffer())
        return kScaleStatusNoSource;
    if (mRowSums.size() < size_t(columns)) return kStatusNoMemory;
    const ptrdiff_t step = destination.BytesPerPixel();
    const A* temp = reinterpret_cast<const A*>(mTemporaryStore->Buffer());
    A* sums = mRowSums.data();
    const double lo = double(mMinimumSample);
    const double hi = double(mMaximumSample);
    const bool vector = HasVectorLoops() && step == ptrdiff_t(sizeof(T)) && !simd::PortableForced();
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t taps = mColumnTaps.count[size_t(r)];
        const A* weights = mColumnTaps.weights.data() + mColumnTaps.offset[size_t(r)];
        const A* first = temp + size_t(mColumnTaps.start[size_t(r)]) * tempRow;
        if constexpr (HasVectorLoops()) {
            if (vector) {
                kernels::ResampleAcrossRows(first, tempRow, columns, weights, taps, lo, hi,
                                            destination.RowAddress(0, r));
                continue;
            }
        }
        AcrossRowsSums<A>(first, tempRow, columns, weights, taps, sums);
        // Row r of the view, wherever the view's memory puts it.
        StoreRow<T, A>(sums, columns, destination.RowAddress(0, r), step, lo, hi);
    }
    return kStatusOK;
}

template <typename T, typename A>
int32_t FilterScaleCopierTemplate<T, A>::DoCopy(const ImageView& source, const ImageView& destination) {
    const uint16_t components = std::min(source.SamplesPerPixel(), destination.SamplesPerPixel());
    const int32_t sourceWidth = source.Width();
    const int32_t sourceHeight = source.Height();
    const int32_t destinationWidth = destination.Width();
    const int32_t destinationHeight = destination.Height();
    if (components == 0 || destinationWidth == 0 || destinationHeight == 0) return kStatusOK;
    // Nothing to resample from, or no memory behind a view: refuse rather
    // than leave the destination as it was and report success.
    if (sourceWidth == 0 || sourceHeight == 0 || !HasSamples(source, components) ||
        !HasSamples(destination, components))
        return kScaleStatusNoSource;

    mSourceWidth = sourceWidth;
    mSourceHeight = sourceHeight;
    mWidthScale = A(sourceWidth) / A(destinationWidth);
    mHeightScale = A(sourceHeight) / A(destinationHeight);
    mWidthFilterScale = FilterScale(mWidthScale);
    mHeightFilterScale = FilterScale(mHeightScale);

    // The source's range, never wider than T holds (a store that claims more
    // bits than its samples have would otherwise wrap on the store).
    const int32_t storeMin = source.MinSampleValue();
    const int32_t storeMax = source.MaxSampleValue();
    const int32_t lo = std::max(storeMin, SampleLimits<T>::kMin);
    const int32_t hi = std::min(storeMax, SampleLimits<T>::kMax);
    mMinimumSample = A(lo);
    mMaximumSample = A(hi < lo ? lo : hi);

    if (sourceWidth == destinationWidth && sourceHeight == destinationHeight) {
        // Scale 1 on both axes: every window is the single centre tap.
        for (uint16_t i = 0; i < components; ++i) {
            const ImageView s(source, 1, &i);
            const ImageView d(destination, 1, &i);
            CopySameSize(s, d);
        }
        return kStatusOK;
    }

    int32_t status = ReserveTemporary(Rect{0, 0, destinationWidth, sourceHeight});
    if (status != kStatusOK) return status;
    // Row-major: one row per source row, one entry per destination column.
    mTemporaryView = ImageView(Rect{0, 0, sourceHeight, destinationWidth}, mTemporaryStore.get());
    try {
        if (mRowSums.size() < size_t(destinationWidth)) mRowSums.resize(size_t(destinationWidth));
        if (HasVectorLoops() && mRowSamples.size() < size_t(sourceWidth) + kernels::kRowPadding)
            mRowSamples.resize(size_t(sourceWidth) + kernels::kRowPadding);
    } catch (const std::bad_alloc&) {
        return kStatusNoMemory;
    }

    status = ReserveWeights();
    if (status != kStatusOK) return status;
    const double widthRatio = double(sourceWidth) / double(destinationWidth);
    const double heightRatio = double(sourceHeight) / double(destinationHeight);
    status = BuildTaps(mRowTaps, destinationWidth, sourceWidth, widthRatio, mWidthFilterScale);
    if (status != kStatusOK) return status;
    status = BuildTaps(mColumnTaps, destinationHeight, sourceHeight, heightRatio, mHeightFilterScale);
    if (status != kStatusOK) return status;

    // Components one after the other through the same temporary image.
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

template class FilterScaleCopierTemplate<uint8_t, float>;
template class FilterScaleCopierTemplate<uint16_t, double>;
template class FilterScaleCopierTemplate<int32_t, double>;

// ===========================================================================
// FilterCopier
// ===========================================================================

int32_t FilterCopier::DoCopy(const ImageView&, const ImageView&) {
    return kStatusOK;
}

int32_t FilterCopier::Prepare(const Rect&, const Rect&) {
    return kStatusOK;
}

void FilterCopier::Release() {}

int32_t FilterCopier::Copy(const ImageView& source, const ImageView& destination) {
    const uint16_t n = std::min(source.SamplesPerPixel(), destination.SamplesPerPixel());
    const ImageView src = source.SamplesPerPixel() == n
                              ? source
                              : source.OffsetView(Rect{0, 0, source.Height(), source.Width()}, n);
    const ImageView dst =
        destination.SamplesPerPixel() == n
            ? destination
            : destination.OffsetView(Rect{0, 0, destination.Height(), destination.Width()}, n);
    return ApplyFilter(src, dst);
}

void FilterCopier::CutToCommonArea(ImageView& source, ImageView& destination) {
    const int32_t width = std::min(source.Width(), destination.Width());
    const int32_t height = std::min(source.Height(), destination.Height());
    const uint16_t count = std::min(source.SamplesPerPixel(), destination.SamplesPerPixel());
    source = ImageView::CopyIfSameSize(source, width, height, count);
    destination = ImageView::CopyIfSameSize(destination, width, height, count);
}

int32_t FilterCopier::CopyUnfilteredSamples(const ImageView& source, const ImageView& destination,
                                            uint16_t first) {
    const uint16_t count = std::min(source.SamplesPerPixel(), destination.SamplesPerPixel());
    if (first >= count) return kStatusOK;
    uint16_t indices[kMaxComponents];
    const uint16_t rest = uint16_t(count - first);
    for (uint16_t i = 0; i < rest; ++i)
        indices[i] = uint16_t(first + i);
    const ImageView s(source, rest, indices);
    const ImageView d(destination, rest, indices);
    ImageCopier* copier = GetImageCopier(d.ComponentSizeInBytes());
    const int32_t status = copier->Copy(s, d);
    ReleaseCopier(copier);
    return status;
}

namespace {

template <template <typename> class Filter> FilterCopier* MakeFilter(uint16_t componentBytes) {
    switch (componentBytes) {
    case 1:
        return new (std::nothrow) Filter<uint8_t>();
    case 2:
        return new (std::nothrow) Filter<uint16_t>();
    case 4:
        return new (std::nothrow) Filter<int32_t>();
    default:
        return nullptr;
    }
}

} // namespace

FilterCopier* CreateFilter(FilterKind kind, uint16_t componentBytes) {
    switch (kind) {
    case kSharpenFilter:
        return MakeFilter<SharpenFilterTemplate>(componentBytes);
    case kNoiseFilter:
        return MakeFilter<NoiseFilterTemplate>(componentBytes);
    case kWatermarkFilter:
        return MakeFilter<WatermarkFilterTemplate>(componentBytes);
    default:
        return nullptr;
    }
}

} // namespace stng
