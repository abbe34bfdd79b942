#pragma once
// The fractal zoom core ZOOM<T>: doubles one component plane of R x C
// samples into 2R x 2C samples.
//
// Textured 4x4 source blocks (range blocks, overlapping by 2) are rebuilt from
// the nearest similar 8x8 block of the same source (domain block): the detail
// the larger block shows at full resolution becomes the detail of the smaller
// block at twice the resolution. Candidates are compared at half size through
// a 2x2-smoothed copy of the source with each block's mean removed, nearest
// first, and abandoned as soon as their running error passes the best one;
// where the processor has vectors (zoom_kernels.h), every candidate of a block
// is scored in full at once instead and the first best taken in ring order,
// which chooses the same block.
// The chosen domain's centre is copied with the contrast factor and the
// brightness offset, then each 2x2 output group is corrected against the
// source's gradient and pulled back toward its source sample. Flat blocks are
// interpolated along the local gradient. Images whose smaller side is at most
// 16 samples, and a frame of 4 samples along every edge, are doubled
// bilinearly; a side of 1 sample is replicated.
//
// Widths. For 8-bit samples every sum, square and score fits signed 32 bits,
// and squares, clamping and contrast scaling are lookups in small tables
// (1024 entries for the square and clamp tables, 256 for the contrast
// table). For 16- and 32-bit samples a squared difference alone can pass
// 2^32, so those instantiations sum, square and score in 64 bits and compute
// squares and clamps directly (a 64-bit square table of 2^18 or 2^19 entries
// would be megabytes per worker and slower than the multiply); the penalty
// map holds 32-bit values, saturated, instead of 16-bit ones that would wrap.
// 16-bit samples keep the contrast table (65536 entries); 32-bit samples scale
// contrast arithmetically, as their range does not fit a table.
//
// Sample ranges. The busy threshold is an 8-bit figure (0..255 samples); a
// plane of another range gets it scaled to its own span, squared as the
// texture measure is, so one photograph takes the same paths at 8 and at 16
// bits. The fast zoom scales its thresholds the same way (linearly).
//
// Options. A core reads the zoom options from the job's snapshot handed in by
// SetOptions; without one it takes a snapshot of the process-wide options at
// the start of each Zoom. Options never change in the middle of a doubling.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "scale_api.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"

namespace stng {

// Internal statuses of the zoom cores (besides kStatusNoMemory, 1).
enum : int32_t {
    // A view whose samples are not of the core's width or not adjacent along
    // a row, or whose row stride is not a whole number of samples (-18006).
    kZoomStatusUnsupportedView = kStatusViewMismatch,
    // A destination that is not exactly twice the source (-18051); the
    // two-times frame reports the same number for a factor it cannot reach.
    kZoomStatusGeometry = kStatusNotPowerOfTwo,
};

// ---------------------------------------------------------------------------
// Candidate domain offsets: 128 (dy, dx) added to a range block's top-left
// corner, by ring |dy| + |dx| = 1 .. 7 complete, then the first 16 of ring 8.
// Each ring starts d rows up and runs clockwise.
// ---------------------------------------------------------------------------
struct DomainOffset {
    int8_t dy;
    int8_t dx;
};
inline constexpr int kDomainOffsetCount = 128;
extern const DomainOffset kDomainOffsets[kDomainOffsetCount];

// ---------------------------------------------------------------------------
// Counters for the benchmark: how many range blocks were textured and how
// many candidates were scored. Off by default; when off the block pass runs
// a build without any counting in its loops.
// ---------------------------------------------------------------------------
struct ZoomCounters {
    uint64_t blocks = 0;              // range blocks of the fractal pass
    uint64_t texturedBlocks = 0;      // of which searched
    uint64_t candidatesScored = 0;    // candidates inside the image whose score was begun
    uint64_t candidatesCompleted = 0; // of which not abandoned early
    uint64_t fallbackBlocks = 0;      // textured blocks with no candidate inside the image
    uint64_t fazooSamples = 0;        // interior samples of the fast zoom
    uint64_t fazooEdgeSamples = 0;    // of which with a non-zero edge strength
};
void SetZoomCounting(bool on);
bool ZoomCountingEnabled();
ZoomCounters ReadZoomCounters();
void ResetZoomCounters();
// Adds a core's counts to the process-wide totals (one atomic add per field).
void AddZoomCounters(const ZoomCounters& counts);

// ---------------------------------------------------------------------------
// Thresholds given for 8-bit samples, scaled to a plane whose samples span
// [minValue, maxValue]: by span / 255 for a linear measure, by (span / 255)^2
// for a squared one, rounded to the nearest integer. A span of 255 (and an
// empty one, a view without memory) keeps the threshold as it is.
// ---------------------------------------------------------------------------
int64_t ZoomScaleLinearThreshold(int64_t threshold, int32_t minValue, int32_t maxValue);
int64_t ZoomScaleSquaredThreshold(int64_t threshold, int32_t minValue, int32_t maxValue);

// ---------------------------------------------------------------------------
// Doubling helpers shared by the fractal and the fast zoom. Planes are
// addressed by their first sample and a row stride in samples.
// ---------------------------------------------------------------------------
template <typename T> struct ZoomPlane {
    T* base = nullptr;
    ptrdiff_t stride = 0; // samples from one row to the next (negative when stored bottom-up)
    int32_t rows = 0;
    int32_t columns = 0;
    T* Row(int32_t y) const { return base + ptrdiff_t(y) * stride; }
};

// The plane of sample 0 of a one-component view, in image row order. 0, or
// kScaleStatusNoSource (no memory behind the view) or
// kZoomStatusUnsupportedView (samples not T-wide and adjacent).
template <typename T> int32_t ZoomPlaneOf(const ImageView& view, ZoomPlane<T>& plane);

// d[2y+a][2x+b] = s[y][x]. Follows each view's own sample step and row order.
template <typename T> int32_t ZoomReplicateDouble(const ImageView& source, const ImageView& destination);

// The bilinear doubling of the source samples in rows [y0, y1) and columns
// [x0, x1): d[2y][2x] = s, d[2y][2x+1] = (s + r + 1) >> 1, d[2y+1][2x] =
// (s + w + 1) >> 1, d[2y+1][2x+1] = (s + r + w + q + 2) >> 2, where a
// neighbour past the last column or row is the sample's own column or row.
template <typename T>
void ZoomBilinearRegion(const ZoomPlane<T>& s, const ZoomPlane<T>& d, int32_t y0, int32_t y1, int32_t x0,
                        int32_t x1);
// The whole source.
template <typename T> void ZoomBilinearDouble(const ZoomPlane<T>& s, const ZoomPlane<T>& d);
// Only the outputs of the top and bottom `width` rows and of the left and
// right `width` columns of the rows between.
template <typename T>
void ZoomBilinearDoubleFrame(const ZoomPlane<T>& s, const ZoomPlane<T>& d, int32_t width);

// ---------------------------------------------------------------------------
// ZOOM<T>, T = uint8_t, uint16_t, int32_t (components of 1, 2 and 4 bytes).
// ---------------------------------------------------------------------------
template <typename T> class ZOOM {
public:
    // Sums, squares and scores: exact in 32 bits for 8-bit samples only.
    using Wide = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;
    // The penalty of a domain block: D * D, at most 65025 for 8-bit samples;
    // wider samples saturate at 2^32 - 1.
    using Penalty = std::conditional_t<sizeof(T) == 1, uint16_t, uint32_t>;
    // Squares, clamps and (below 32 bits) contrast scaling by table.
    static constexpr bool kSquareAndClampTables = sizeof(T) == 1;
    static constexpr bool kContrastTable = sizeof(T) <= 2;

    // penalty 1: the FractalScalerWithPenalty variant.
    explicit ZOOM(int32_t penalty);
    virtual ~ZOOM();

    ZOOM(const ZOOM&) = delete;
    ZOOM& operator=(const ZOOM&) = delete;

    // Fills the penalty map from the source, the smoothed image and the block
    // means (only with the penalty).
    virtual int32_t ComputePenalty(const ImageView& source);
    // The block pass with the penalty added to every candidate's score.
    virtual int32_t ZoomBlocksWithPenalty(const T* source, T* destination, const T* smoothed, const T* means,
                                          int32_t columns, int32_t rows, ptrdiff_t sourceStride,
                                          ptrdiff_t destinationStride, ptrdiff_t meansStride,
                                          const Penalty* penalty);
    // The block pass without penalty.
    virtual int32_t ZoomBlocks(const T* source, T* destination, const T* smoothed, const T* means,
                               int32_t columns, int32_t rows, ptrdiff_t sourceStride,
                               ptrdiff_t destinationStride, ptrdiff_t meansStride);

    // Reserves the working stores for sources up to the rectangle's size
    // (the largest doubling source of the job).
    int32_t Prepare(const Rect& rect);
    // Doubles a one-component R x C source into a one-component 2R x 2C
    // destination, writing every destination sample.
    int32_t Zoom(const ImageView& source, const ImageView& destination);
    // Frees the working stores and tables and forgets the recorded range.
    void Release();

    // The options to read (the job's snapshot, which outlives the core);
    // null: the process-wide options at each Zoom.
    void SetOptions(const ScaleGlobalOptions* options) { mOptions = options; }
    // Reads the options into the per-call settings (Zoom does it first).
    // The busy threshold is scaled to the range the tables were last built
    // for (8-bit units until then); Zoom scales it to its source's range.
    void LoadOptions();
    void SetComponent(int16_t component) { mComponent = component; }
    int16_t Component() const { return mComponent; }
    int32_t HasPenalty() const { return mPenalty; }

    // --- steps of a fractal doubling, public for the tests ---
    // Builds the tables for [min, max] unless they already cover it. 0 or 1.
    int32_t SetupTables(int32_t minValue, int32_t maxValue);
    void SetContrast(float factor);
    int32_t BuildSmoothed(const ImageView& source);
    int32_t BuildBlockMeans();
    int32_t ZoomFractal(const ImageView& source, const ImageView& destination);
    // The four 2x2 output groups of one block (out = d[2i+2][2j+2]).
    void InterpolateGradient(const T* centre, ptrdiff_t sourceStride, T* out,
                             ptrdiff_t destinationStride) const;
    void InterpolateDirectional(const T* corner, ptrdiff_t sourceStride, T* out,
                                ptrdiff_t destinationStride) const;
    void MarkFlatBlock(T* out, ptrdiff_t destinationStride) const;
    void RefineBlock(const T* centre, ptrdiff_t sourceStride, T* out, ptrdiff_t destinationStride) const;

    // --- table and working-image access for the tests ---
    bool HasTables() const { return mHaveTables; }
    int32_t MinValue() const { return mMinValue; }
    int32_t MaxValue() const { return mMaxValue; }
    int16_t TableBits() const { return mTableBits; }
    int32_t ClampLimit() const { return mClampLimit; }
    uint32_t TableBuilds() const { return mTableBuilds; }
    // contrast(v), clamp(d), sq(d) as the block pass sees them.
    Wide Contrast(Wide v) const;
    Wide ClampValue(Wide d) const;
    Wide Square(Wide d) const;
    // Raw table entries (8-bit tables; index as in the block pass).
    int32_t SquareTableEntry(int32_t d) const { return mSquareCentre[d]; }
    T ClampTableEntry(int32_t d) const { return mClampCentre[d]; }
    T ContrastTableEntry(int32_t v) const { return mContrastTable[v - mContrastBase]; }
    const ImageView& Smoothed() const { return mSmoothed; }
    const ImageView& BlockMeans() const { return mBlockMeans; }
    const ImageView& PenaltyMap() const { return mPenaltyMap; }

protected:
    template <bool kWithPenalty, bool kCount>
    void BlockPass(const T* source, T* destination, const T* smoothed, const T* means, int32_t columns,
                   int32_t rows, ptrdiff_t sourceStride, ptrdiff_t destinationStride, ptrdiff_t meansStride,
                   const Penalty* penalty);
    void FreeTables();
    // clamp(v) with v first limited to the table's index range.
    Wide ClampLimited(Wide v) const;

    int32_t mPenalty;
    TemporaryImageStore mSmoothedStore;
    TemporaryImageStore mMeansStore;
    TemporaryImageStore mPenaltyStore;
    ImageView mSmoothed;
    ImageView mBlockMeans;
    ImageView mPenaltyMap;
    int32_t mMinValue = 0;
    int32_t mMaxValue = 0;
    int16_t mTableBits = 0;
    int32_t mClampLimit = 0;
    std::unique_ptr<T[]> mContrastTable;
    std::unique_ptr<T[]> mClampTable;
    std::unique_ptr<int32_t[]> mSquareTable;
    const T* mClampCentre = nullptr;        // entry 0 of the clamp table
    const int32_t* mSquareCentre = nullptr; // entry 0 of the square table
    int32_t mContrastBase = 0;              // sample value of the contrast table's first entry
    uint32_t mContrastBits = 0;             // the factor the contrast table holds (as bits)
    bool mContrastValid = false;
    float mContrastFactor = 1.0f; // for 32-bit samples
    uint32_t mTableBuilds = 0;
    bool mHaveTables = false;
    int16_t mComponent = -1;

    // Settings of the call in progress.
    const ScaleGlobalOptions* mOptions = nullptr;
    ScaleGlobalOptions mOwnSnapshot{};
    int64_t mBusyOption = 25;    // as set, for 8-bit samples
    int64_t mBusyThreshold = 25; // scaled to the range of the plane in hand
    int32_t mGradientShift = 3;
    float mSmoothFactor = 1.0f;
    bool mSmoothnessZero = true;
    bool mBrightnessCopy = true;
    bool mBackProjection = true;
    bool mGradientCorrection = true;
    bool mGreyDebugFill = false;
    bool mDirectional = false;
    float mOptionContrast = 0.875f;

    // Rows of partial sums for the block means and the penalty window
    // extremes; they only grow.
    // Column sums of four smoothed samples and the mean's sum of four of
    // them: at most 16 times the largest sample, so 16 bits for 8-bit
    // samples and 32 for 16-bit ones (narrow lanes vectorise twice as wide).
    using ColumnSum =
        std::conditional_t<sizeof(T) == 1, uint16_t, std::conditional_t<sizeof(T) == 2, uint32_t, Wide>>;
    std::vector<ColumnSum> mRowSums;
    std::vector<T> mColumnMax;
    std::vector<T> mColumnMin;
    std::vector<T> mGridMax;
    std::vector<T> mGridMin;
    // What the finishing kernel does with each centre sample of a block row.
    std::vector<uint8_t> mFinishModes;
    // Column extremes of the penalty kernel.
    std::vector<T> mPenaltyScratch;
    // Means and texture measures of the blocks of a block row.
    std::vector<int32_t> mRowBlockMeans;
    std::vector<std::conditional_t<sizeof(T) == 1, int32_t, double>> mRowBlockMeasures;
};

extern template class ZOOM<uint8_t>;
extern template class ZOOM<uint16_t>;
extern template class ZOOM<int32_t>;

} // namespace stng
