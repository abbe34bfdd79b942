#pragma once
// Two frames of copiers that filter while they copy:
//
// - FilterScaleCopierTemplate<T, A>: the separable two-pass resampler behind
//   the floating-point bicubic scalers (bicubic.h). The first pass filters
//   along each source row into a temporary image of source height ×
//   destination width, the second filters across its rows into the
//   destination. The first pass reads consecutive samples of a source row
//   for each tap window; the second combines whole temporary rows, so its
//   loop over the columns runs in vector registers. The kernel is left to the
//   subclasses.
//
// - FilterCopier: the finishing filters (sharpening, film grain, watermark)
//   that run on a scaled cell. Each reads a source view and writes a
//   destination view of the same size, never in place, and takes its settings
//   from the global options when it runs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "stng_core/imagecopier.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"
#include "stng_core/scalecopier.h"

namespace stng {

// ===========================================================================
// Two-pass resampling frame
// ===========================================================================

// The window of source samples one output position reads: the output sits at
// source position t + frac, and taps first..last (relative to t, first ≤ 0 ≤
// last) are the source samples t + first .. t + last it may read.
struct TapWindow {
    int32_t t = 0;
    int32_t first = 0;
    int32_t last = 0;
    double frac = 0.0;
};

// The window for an output sitting at source position `position` (≥ 0) of a
// source line of `extent` samples (≥ 1), with a kernel radius of `support`
// source samples: first = -floor(support - frac), last = floor(frac +
// support), both cut to the line. The position is held inside the line
// (0 .. extent - 1, a position past the last sample sits on it), so a window
// always holds at least tap 0.
TapWindow MakeTapWindow(double position, double support, int32_t extent);

// Source position of output sample `index` for `scale` = source extent /
// destination extent. Output 0 sits on source sample 0 (no half-sample
// offset). Formed as a product, not a running sum, so long lines do not drift.
inline double OutputPosition(int64_t index, double scale) {
    return double(index) * scale;
}

// repeats[m] = 1 where position m's `taps` padded weights equal position
// m − 1's (0 for the first position), for passes that share weight loads
// between neighbours.
template <typename A>
void MarkRepeatedWeights(const A* padded, int32_t outputs, int32_t taps, std::vector<uint8_t>& repeats) {
    repeats.assign(size_t(outputs > 0 ? outputs : 0), 0);
    for (int32_t m = 1; m < outputs; ++m)
        repeats[size_t(m)] =
            std::equal(padded + size_t(m) * size_t(taps), padded + size_t(m + 1) * size_t(taps),
                       padded + size_t(m - 1) * size_t(taps));
}

// What a tap table was built for: the same outputs over the same extent at
// the same ratio and filter scale with the same weight table give the same
// table, so a copier running cell after cell of one job builds it once.
struct TapTableKey {
    int32_t outputs = -1;
    int32_t extent = -1;
    double scale = 0;
    double filterScale = 0;
    size_t capacity = 0;
    bool operator==(const TapTableKey&) const = default;
};

// Per output position of one axis: the first source sample it reads, how many
// taps, and the weights already multiplied by the window's normaliser, packed
// one position after the other. Built once per copy and axis (or kept from
// the last copy when its key is the same), shared by every component and
// every row or column of the pass; the vectors keep their capacity between
// copies.
template <typename A> struct TapTable {
    std::vector<int32_t> start; // first source sample read
    std::vector<int32_t> count; // taps
    std::vector<size_t> offset; // where the position's weights begin in `weights`
    std::vector<A> weights;
    int32_t maxCount = 0;
    // The same windows widened to maxCount taps each (zero weights, the
    // start moved left near the end of the line), for loops that run the same
    // number of taps for every position.
    std::vector<int32_t> paddedStart;
    std::vector<A> paddedWeights; // maxCount per position
    int32_t paddedCount = 0;
    // The padded weights stored tap by tap (tap k of every position, then
    // tap k + 1), for vector loops whose lanes run across positions.
    std::vector<A> weightsByTap;

    TapTableKey key; // what the table holds; the default matches nothing
    // repeats[m] != 0: position m has position m − 1's padded weights.
    std::vector<uint8_t> repeats;

    void Clear() {
        start = {};
        count = {};
        offset = {};
        weights = {};
        repeats = {};
        key = {};
        maxCount = 0;
        paddedStart = {};
        paddedWeights = {};
        paddedCount = 0;
        weightsByTap = {};
    }
};

// The working memory of a two-pass resampler, shared by the floating-point
// (FilterScaleCopierTemplate) and fixed-point (IntegerFilterScaleCopierTemplate)
// frames: the temporary image between the passes and the kernel's weight
// table. Both only grow, so a copier that scales many cells of one job
// allocates once; Release frees both. Failures are returned as statuses
// (the job logs them). A is the type of the temporary samples and of the
// weights.
template <typename A> class ScaleWorkingMemory {
public:
    size_t TemporaryCapacity() const { return mTemporaryCapacity; }
    size_t WeightCapacity() const { return mWeightCapacity; }

    // Makes the weight table hold 2F + 1 entries for a radius of F taps and
    // points the centre at entry F; a larger table is kept as it is. 0, or
    // kStatusNoMemory.
    int32_t ReserveWeightTable(size_t radius);

protected:
    explicit ScaleWorkingMemory(const char* logFile) : mLogFile(logFile) {}
    ~ScaleWorkingMemory() = default;

    // Grows the temporary image to the rectangle's area of A samples (never
    // shrinks it). 0, kStatusNoMemory or the store's own failure.
    int32_t GrowTemporary(const Rect& rect);
    // Frees the temporary image and the weight table.
    void ReleaseWorkingMemory();

    const char* mLogFile;
    size_t mTemporaryCapacity = 0;
    std::unique_ptr<SimpleImageStore> mTemporaryStore;
    size_t mWeightCapacity = 0;
    std::unique_ptr<A[]> mWeights;
    A* mWeightCentre = nullptr;
};

extern template class ScaleWorkingMemory<float>;
extern template class ScaleWorkingMemory<double>;
extern template class ScaleWorkingMemory<int16_t>;
extern template class ScaleWorkingMemory<int32_t>;

// T: the sample type (uint8_t, uint16_t, int32_t for component widths 1, 2,
// 4). A: the arithmetic of positions, weights and sums (float for 8-bit
// samples, double otherwise); the temporary image holds A.
template <typename T, typename A>
class FilterScaleCopierTemplate : public AnyScaleImageCopier, public ScaleWorkingMemory<A> {
public:
    using Sample = T;
    using Arithmetic = A;
    using Memory = ScaleWorkingMemory<A>;
    using Memory::ReserveWeightTable;
    using Memory::TemporaryCapacity;
    using Memory::WeightCapacity;

    FilterScaleCopierTemplate();
    ~FilterScaleCopierTemplate() override;

    // Resamples every component the two views share (Copy has already made
    // the counts equal). 0, kStatusNoMemory (1) when working memory cannot be
    // had, kScaleStatusNoSource when a non-empty destination has no source
    // samples to read. Nothing is written to the destination on failure.
    int32_t DoCopy(const ImageView& source, const ImageView& destination) override;
    // Reserves the temporary image for a copy between these sizes:
    // destination width × source height samples of A.
    int32_t Prepare(const Rect& sourceRect, const Rect& destinationRect) override;
    // Frees the temporary image, the weight table and the tap tables.
    void Release() override;
    bool IsDeletable() const override { return true; }
    bool NeedsPrepare() const override { return true; }

    // min(1, 1 / scale): how much the kernel is stretched when shrinking.
    virtual A FilterScale(A scale) const;
    // Kernel radius in source samples: max(2, 2 × scale).
    virtual A Support(A scale) const;
    // Fills the weight table for taps first..last around a fraction, sets the
    // normaliser and may narrow the window. The frame computes nothing.
    virtual void ComputeWeights(int32_t& first, int32_t& last, A frac, A filterScale);

    // Inspection (tests and diagnostics).
    A Weight(int32_t tap) const { return mWeightCentre[tap]; }
    A Normaliser() const { return mNormaliser; }
    A WidthScale() const { return mWidthScale; }
    A HeightScale() const { return mHeightScale; }
    A MinimumSample() const { return mMinimumSample; }
    A MaximumSample() const { return mMaximumSample; }
    const TapTable<A>& RowTaps() const { return mRowTaps; }
    const TapTable<A>& ColumnTaps() const { return mColumnTaps; }

protected:
    // First pass: every source row of component 0 of `source` resampled to
    // the destination width, into the temporary image (row j = source row j).
    virtual int32_t ScaleAlongRows(const ImageView& source);
    // Second pass: the temporary image resampled to the destination height,
    // rounded and clamped into component 0 of `destination`.
    virtual int32_t ScaleAcrossRows(const ImageView& destination);
    // Grows the temporary image to the rectangle's area (never shrinks it).
    virtual int32_t ReserveTemporary(const Rect& rect);
    // Makes the weight table large enough for both axes of the current copy.
    virtual int32_t ReserveWeights();

    // Builds the tap table of one axis: `outputs` positions over a source
    // line of `extent` samples.
    int32_t BuildTaps(TapTable<A>& table, int32_t outputs, int32_t extent, double scale, A filterScale);
    // Whether vector loops exist for this member (8-bit samples in float,
    // 16-bit in double; 32-bit samples take the portable loops).
    static constexpr bool HasVectorLoops() {
        return (std::is_same_v<T, uint8_t> && std::is_same_v<A, float>) ||
               (std::is_same_v<T, uint16_t> && std::is_same_v<A, double>);
    }
    // Equal sizes: a clamped sample copy of component 0.
    void CopySameSize(const ImageView& source, const ImageView& destination) const;

    using Memory::mTemporaryCapacity;
    using Memory::mTemporaryStore;
    using Memory::mWeightCapacity;
    using Memory::mWeightCentre;
    using Memory::mWeights;
    ImageView mTemporaryView;
    A mNormaliser = 0;
    A mWidthScale = 0;
    A mHeightScale = 0;
    A mWidthFilterScale = 0;
    A mHeightFilterScale = 0;
    A mMaximumSample = 0;
    A mMinimumSample = 0;
    TapTable<A> mRowTaps;       // first pass: one entry per destination column
    TapTable<A> mColumnTaps;    // second pass: one entry per destination row
    std::vector<A> mRowSums;    // second pass: the sums of one destination row
    std::vector<A> mRowSamples; // first pass: one source row widened to A (vector loops)
    std::vector<A> mRowBlock;   // first pass when shrinking: a block of rows, lanes across rows
    int32_t mSourceWidth = 0;
    int32_t mSourceHeight = 0;
};

// Sample ranges of the three widths, used when a view carries no store size.
template <typename T> struct SampleLimits;
template <> struct SampleLimits<uint8_t> { static constexpr int32_t kMin = 0, kMax = 255; };
template <> struct SampleLimits<uint16_t> { static constexpr int32_t kMin = 0, kMax = 65535; };
template <> struct SampleLimits<int32_t> { static constexpr int32_t kMin = -2147483647, kMax = 2147483647; };

extern template class FilterScaleCopierTemplate<uint8_t, float>;
extern template class FilterScaleCopierTemplate<uint16_t, double>;
extern template class FilterScaleCopierTemplate<int32_t, double>;

// ===========================================================================
// Finishing filters
// ===========================================================================

using FilterKind = int32_t;

enum : FilterKind {
    kSharpenFilter = 0,   // SharpenFilterTemplate<T>
    kNoiseFilter = 1,     // NoiseFilterTemplate<T> (film grain)
    kWatermarkFilter = 2, // WatermarkFilterTemplate<T>
};

class FilterCopier : public ImageCopier {
public:
    // Does nothing and reports success: a filter is driven through Copy.
    int32_t DoCopy(const ImageView& source, const ImageView& destination) override;
    int32_t Prepare(const Rect& sourceRect, const Rect& destinationRect) override;
    void Release() override;
    // Makes both views expose the smaller sample count (their first samples;
    // sizes are left alone, ApplyFilter cuts them) and calls ApplyFilter.
    int32_t Copy(const ImageView& source, const ImageView& destination) override;
    // The owner deletes a filter after use.
    bool IsDeletable() const override { return true; }
    bool NeedsPrepare() const override { return false; }

    // The job's snapshot of the options: the filters read their settings
    // from it when they run (the process-wide object when given none).
    void SetOptions(const ScaleGlobalOptions* options) override { mOptions = options; }
    // Names the cell about to be filtered within its job (any value unique
    // to the cell). Filters whose output varies from cell to cell (film
    // grain) mix it into what they draw; the others ignore it.
    virtual void SetCell(uint64_t cellKey) { (void)cellKey; }

    // The filter proper: writes only the destination. 0 on success.
    virtual int32_t ApplyFilter(const ImageView& source, const ImageView& destination) = 0;

    // Rules every filter applies:
    // Both views cut to their common width, height and sample count (each the
    // top-left part, first samples); destination samples outside stay untouched.
    static void CutToCommonArea(ImageView& source, ImageView& destination);
    // Samples filtered: 0 to 3 when a view has exactly four, else sample 0 only.
    static uint16_t FilteredSampleCount(uint16_t samplesPerPixel) { return samplesPerPixel == 4 ? 4 : 1; }
    // Copies samples first..count-1 unchanged from source to destination (the
    // samples a filter does not filter). Views already cut to the common area.
    static int32_t CopyUnfilteredSamples(const ImageView& source, const ImageView& destination,
                                         uint16_t first);

protected:
    const ScaleGlobalOptions& Options() const { return CopierOptions(mOptions); }

    const ScaleGlobalOptions* mOptions = nullptr;
};

// A new filter of the kind for the component width in bytes (1, 2, 4), with
// component index -1; null for any other kind or width (the job reports
// -18004). The caller owns and deletes it. A filter is made whatever its
// option says; the job runs it only when the option is on.
FilterCopier* CreateFilter(FilterKind kind, uint16_t componentBytes);

// The same, by name.
inline FilterCopier* CreateSharpenFilter(uint16_t componentBytes) {
    return CreateFilter(kSharpenFilter, componentBytes);
}
inline FilterCopier* CreateNoiseFilter(uint16_t componentBytes) {
    return CreateFilter(kNoiseFilter, componentBytes);
}
inline FilterCopier* CreateWatermarkFilter(uint16_t componentBytes) {
    return CreateFilter(kWatermarkFilter, componentBytes);
}

} // namespace stng
