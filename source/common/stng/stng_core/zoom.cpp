// The fractal zoom core: tables, working images, the block pass and the
// per-block interpolation and refinement.

#include "stng_core/zoom.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "scale_manager.h"
#include "stng_core/scalecopier.h"
#include "stng_core/simd_dispatch.h"
#include "stng_core/zoom_kernels.h"

namespace stng {

namespace {

// Walks rings of growing distance |dy| + |dx| = d, each clockwise from straight above: (-d, 0) to
// (0, d), then (d, 0), then (0, -d), then back up to (-d + 1, -1). A ring holds 4d offsets, so
// rings 1 to 7 give 112 and ring 8 adds the 16 that still fit. The position in this table breaks
// ties in the search, so reordering it changes the output image.
constexpr std::array<DomainOffset, kDomainOffsetCount> MakeDomainOffsets() {
    std::array<DomainOffset, kDomainOffsetCount> t{};
    int n = 0;
    auto add = [&](int dy, int dx) {
        // The bound cuts ring 8 short: the loops offer 144 offsets and those past the table's end
        // are dropped. The rest of ring 8, from (8, 0) on, is therefore not searched.
        if (n < kDomainOffsetCount) t[size_t(n++)] = DomainOffset{int8_t(dy), int8_t(dx)};
    };
    for (int d = 1; d <= 8; ++d) {
        for (int k = 0; k <= d; ++k)
            add(-d + k, k);
        for (int k = 1; k <= d; ++k)
            add(k, d - k);
        for (int k = 1; k <= d; ++k)
            add(d - k, -k);
        for (int k = 1; k <= d - 1; ++k)
            add(-k, -d + k);
    }
    return t;
}

constexpr std::array<DomainOffset, kDomainOffsetCount> kOffsets = MakeDomainOffsets();

struct OffsetBounds {
    int minDy, maxDy, minDx, maxDx;
};
// Gives dy from -8 to 7 and dx from -7 to 8. The box is lopsided because the table ends inside
// ring 8, after its upper right and most of its lower right side. BlockPass uses it to tell with
// one test per axis whether all candidates of a block lie inside the image.
constexpr OffsetBounds MakeOffsetBounds() {
    OffsetBounds b{0, 0, 0, 0};
    for (const DomainOffset& o : kOffsets) {
        b.minDy = std::min(b.minDy, int(o.dy));
        b.maxDy = std::max(b.maxDy, int(o.dy));
        b.minDx = std::min(b.minDx, int(o.dx));
        b.maxDx = std::max(b.maxDx, int(o.dx));
    }
    return b;
}
constexpr OffsetBounds kOffsetBounds = MakeOffsetBounds();
static_assert(kOffsets[38].dy == -2 && kOffsets[38].dx == -2,
              "the centred domain block is the 39th candidate");
static_assert(kOffsets[127].dy == 7 && kOffsets[127].dx == 1, "ring 8 ends the table at (7, 1)");

// The search window of the vector path: per row dy of the candidates, the
// span of their dx, and each cell's place in ring order. Every span is
// contiguous (the one position inside a span that is not a candidate, (0, 0),
// has no rank).
struct SearchWindow {
    kernels::ZoomWindowRow rows[kernels::kZoomWindowRows];
    int8_t ranks[kernels::kZoomWindowRows * kernels::kZoomWindowStride]; // candidate of each cell, or -1
};
// Turns the ring table into rows for the vector kernel. A row's span runs from its smallest to its
// largest dx, and the rank table maps a cell back to its index in kOffsets, so the kernel can scan
// by rows and still prefer the candidate the ring order puts first.
constexpr SearchWindow MakeSearchWindow() {
    SearchWindow w{};
    for (int r = 0; r < kernels::kZoomWindowRows; ++r) {
        const int dy = kernels::kZoomWindowTop + r;
        // Start values outside the range of any dx, so the first candidate found in the row
        // replaces both. A row without candidates keeps n at 0 and becomes an empty span.
        int lo = 99, hi = -99, n = 0;
        for (const DomainOffset& o : kOffsets)
            if (o.dy == dy) {
                lo = std::min(lo, int(o.dx));
                hi = std::max(hi, int(o.dx));
                ++n;
            }
        w.rows[r] =
            n ? kernels::ZoomWindowRow{int8_t(lo), int8_t(hi - lo + 1)} : kernels::ZoomWindowRow{0, 0};
    }
    // Cells start at -1 and only real candidates get a rank, which leaves the centre (0, 0)
    // unranked although row dy = 0 spans it. Ranks go up to 127, the largest value int8_t holds,
    // so the candidate table cannot grow without a wider type here.
    for (int8_t& rank : w.ranks)
        rank = -1;
    for (int k = 0; k < kDomainOffsetCount; ++k)
        w.ranks[(kOffsets[size_t(k)].dy - kernels::kZoomWindowTop) * kernels::kZoomWindowStride +
                kOffsets[size_t(k)].dx - kernels::kZoomWindowLeft] = int8_t(k);
    return w;
}
constexpr SearchWindow kSearchWindow = MakeSearchWindow();
// Checks at compile time that each row has at most 16 cells and room for 16 from its first one
// within the stride, and that the window's rows match the table's dy range. The spans must add up
// to 129 positions, the 128 candidates and (0, 0); a gap in any row would raise that sum.
constexpr bool SearchWindowHoldsTheTable() {
    int positions = 0;
    for (const kernels::ZoomWindowRow& r : kSearchWindow.rows) {
        if (r.count > 16 || r.first - kernels::kZoomWindowLeft < 0 ||
            r.first - kernels::kZoomWindowLeft + 16 > kernels::kZoomWindowStride)
            return false;
        positions += r.count;
    }
    return kOffsetBounds.minDy == kernels::kZoomWindowTop &&
           kOffsetBounds.maxDy == kernels::kZoomWindowTop + kernels::kZoomWindowRows - 1 &&
           positions == kDomainOffsetCount + 1; // the candidates and (0, 0)
}
static_assert(SearchWindowHoldsTheTable(), "the score table holds every candidate");

// Totals shared by all threads. The block pass counts in a local ZoomCounters and adds it here
// once at its end.
struct AtomicCounters {
    std::atomic<uint64_t> blocks{0}, textured{0}, scored{0}, completed{0}, fallback{0}, fazooSamples{0},
        fazooEdges{0};
};
// A function-local static, so it is constructed on first use, and C++ makes that construction
// thread-safe.
AtomicCounters& Counters() {
    static AtomicCounters c;
    return c;
}
// Read once at the start of a block pass to choose its instantiation. Relaxed order is enough
// because no other data is published through the flag.
std::atomic<bool> gCounting{false};

template <typename T> constexpr int64_t TypeMin() {
    return std::is_signed_v<T> ? int64_t(std::numeric_limits<T>::min()) : 0;
}
template <typename T> constexpr int64_t TypeMax() {
    return int64_t(std::numeric_limits<T>::max());
}

template <typename W> inline W Abs(W v) {
    return v < 0 ? -v : v;
}

} // namespace

// The table for other translation units. It is filled from compile-time constants, so it is ready
// before any dynamic initialisation runs, whatever the order of the units.
const DomainOffset kDomainOffsets[kDomainOffsetCount] = {
#define O(i) kOffsets[i]
    O(0),   O(1),   O(2),   O(3),   O(4),   O(5),   O(6),   O(7),   O(8),   O(9),   O(10),  O(11),  O(12),
    O(13),  O(14),  O(15),  O(16),  O(17),  O(18),  O(19),  O(20),  O(21),  O(22),  O(23),  O(24),  O(25),
    O(26),  O(27),  O(28),  O(29),  O(30),  O(31),  O(32),  O(33),  O(34),  O(35),  O(36),  O(37),  O(38),
    O(39),  O(40),  O(41),  O(42),  O(43),  O(44),  O(45),  O(46),  O(47),  O(48),  O(49),  O(50),  O(51),
    O(52),  O(53),  O(54),  O(55),  O(56),  O(57),  O(58),  O(59),  O(60),  O(61),  O(62),  O(63),  O(64),
    O(65),  O(66),  O(67),  O(68),  O(69),  O(70),  O(71),  O(72),  O(73),  O(74),  O(75),  O(76),  O(77),
    O(78),  O(79),  O(80),  O(81),  O(82),  O(83),  O(84),  O(85),  O(86),  O(87),  O(88),  O(89),  O(90),
    O(91),  O(92),  O(93),  O(94),  O(95),  O(96),  O(97),  O(98),  O(99),  O(100), O(101), O(102), O(103),
    O(104), O(105), O(106), O(107), O(108), O(109), O(110), O(111), O(112), O(113), O(114), O(115), O(116),
    O(117), O(118), O(119), O(120), O(121), O(122), O(123), O(124), O(125), O(126), O(127),
#undef O
};

// ---------------------------------------------------------------------------
// Counters
// ---------------------------------------------------------------------------

void SetZoomCounting(bool on) {
    gCounting.store(on, std::memory_order_relaxed);
}
bool ZoomCountingEnabled() {
    return gCounting.load(std::memory_order_relaxed);
}

// Each total is loaded on its own, so a read made while passes are finishing can mix the totals of
// different moments.
ZoomCounters ReadZoomCounters() {
    AtomicCounters& c = Counters();
    ZoomCounters r;
    r.blocks = c.blocks.load();
    r.texturedBlocks = c.textured.load();
    r.candidatesScored = c.scored.load();
    r.candidatesCompleted = c.completed.load();
    r.fallbackBlocks = c.fallback.load();
    r.fazooSamples = c.fazooSamples.load();
    r.fazooEdgeSamples = c.fazooEdges.load();
    return r;
}

void ResetZoomCounters() {
    AtomicCounters& c = Counters();
    c.blocks = 0;
    c.textured = 0;
    c.scored = 0;
    c.completed = 0;
    c.fallback = 0;
    c.fazooSamples = 0;
    c.fazooEdges = 0;
}

// Adds the sums of a finished pass. The totals do not depend on each other, so relaxed additions
// lose nothing.
void AddZoomCounters(const ZoomCounters& n) {
    AtomicCounters& c = Counters();
    c.blocks.fetch_add(n.blocks, std::memory_order_relaxed);
    c.textured.fetch_add(n.texturedBlocks, std::memory_order_relaxed);
    c.scored.fetch_add(n.candidatesScored, std::memory_order_relaxed);
    c.completed.fetch_add(n.candidatesCompleted, std::memory_order_relaxed);
    c.fallback.fetch_add(n.fallbackBlocks, std::memory_order_relaxed);
    c.fazooSamples.fetch_add(n.fazooSamples, std::memory_order_relaxed);
    c.fazooEdges.fetch_add(n.fazooEdgeSamples, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Thresholds scaled to the sample range
// ---------------------------------------------------------------------------

namespace {

// Converts a threshold given for 8-bit samples to a plane's range, in proportion to span / 255 or
// to its square. For 0 to 65535 the factor is 257, so a threshold of 10 becomes 2570 in linear
// units and 660490 in squared units. An empty or reversed range, like a span of exactly 255,
// returns the threshold unchanged.
int64_t ScaleThreshold(int64_t threshold, int32_t minValue, int32_t maxValue, int power) {
    const int64_t span = int64_t(maxValue) - int64_t(minValue);
    if (span <= 0 || span == 255) return threshold;
    double factor = double(span) / 255.0;
    if (power == 2) factor *= factor;
    const double scaled = std::round(double(threshold) * factor);
    // Far beyond any measure of these widths; keeps the conversion defined.
    constexpr double kLimit = 4.0e18;
    return int64_t(std::clamp(scaled, -kLimit, kLimit));
}

} // namespace

int64_t ZoomScaleLinearThreshold(int64_t threshold, int32_t minValue, int32_t maxValue) {
    return ScaleThreshold(threshold, minValue, maxValue, 1);
}

int64_t ZoomScaleSquaredThreshold(int64_t threshold, int32_t minValue, int32_t maxValue) {
    return ScaleThreshold(threshold, minValue, maxValue, 2);
}

// ---------------------------------------------------------------------------
// Doubling helpers
// ---------------------------------------------------------------------------

template <typename T> int32_t ZoomPlaneOf(const ImageView& view, ZoomPlane<T>& plane) {
    plane = ZoomPlane<T>{};
    plane.rows = view.Height();
    plane.columns = view.Width();
    if (view.ComponentSizeInBytes() != sizeof(T) || view.BytesPerPixel() != sizeof(T))
        return kZoomStatusUnsupportedView;
    const ptrdiff_t stride = view.RowStride();
    // The stride is divided by the sample size below, so a remainder would make the rows drift.
    if (stride % ptrdiff_t(sizeof(T)) != 0) return kZoomStatusUnsupportedView;
    // An empty plane is a success without an address: the plane keeps its cleared base, and
    // callers must test its size before reading.
    if (plane.rows == 0 || plane.columns == 0) return kStatusOK;
    uint8_t* first = view.RowAddress(0, 0);
    if (!first) return kScaleStatusNoSource;
    if (reinterpret_cast<uintptr_t>(first) % alignof(T) != 0) return kZoomStatusUnsupportedView;
    plane.base = reinterpret_cast<T*>(first);
    plane.stride = stride / ptrdiff_t(sizeof(T));
    return kStatusOK;
}

// Repeats each source sample as a 2 × 2 group. It copies bytes and steps by the views' own pixel
// size, so unlike the plane helpers it needs neither aligned samples nor single-sample pixels. The
// destination must already be twice the source's size, which is not checked here.
template <typename T> int32_t ZoomReplicateDouble(const ImageView& source, const ImageView& destination) {
    const int32_t rows = source.Height();
    const int32_t columns = source.Width();
    if (rows == 0 || columns == 0) return kStatusOK;
    if (source.ComponentSizeInBytes() != sizeof(T) || destination.ComponentSizeInBytes() != sizeof(T))
        return kZoomStatusUnsupportedView;
    const ptrdiff_t sstep = source.BytesPerPixel();
    const ptrdiff_t dstep = destination.BytesPerPixel();
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s = source.RowAddress(0, y);
        uint8_t* d0 = destination.RowAddress(0, 2 * y);
        uint8_t* d1 = destination.RowAddress(0, 2 * y + 1);
        if (!s || !d0 || !d1) return kScaleStatusNoSource;
        for (int32_t x = 0; x < columns; ++x, s += sstep) {
            T v;
            std::memcpy(&v, s, sizeof v);
            std::memcpy(d0, &v, sizeof v);
            std::memcpy(d0 + dstep, &v, sizeof v);
            std::memcpy(d1, &v, sizeof v);
            std::memcpy(d1 + dstep, &v, sizeof v);
            d0 += 2 * dstep;
            d1 += 2 * dstep;
        }
    }
    return kStatusOK;
}

// Doubles the source rows y0 to y1 - 1 and columns x0 to x1 - 1. The sample at (y, x) lands
// unchanged at (2y, 2x), and the other three of its group average it with its right, lower and
// diagonal neighbours. Samples outside the region are read as neighbours but nothing outside the
// doubled region is written, so regions can be done separately.
template <typename T>
void ZoomBilinearRegion(const ZoomPlane<T>& s, const ZoomPlane<T>& d, int32_t y0, int32_t y1, int32_t x0,
                        int32_t x1) {
    using W = std::conditional_t<sizeof(T) == 4, int64_t, int32_t>;
    const int32_t lastRow = s.rows - 1;
    const int32_t lastColumn = s.columns - 1;
    for (int32_t y = y0; y < y1; ++y) {
        const T* r0 = s.Row(y);
        // The last row serves as its own lower neighbour, so nothing below the image is read.
        const T* r1 = s.Row(std::min(y + 1, lastRow));
        T* d0 = d.Row(2 * y);
        T* d1 = d.Row(2 * y + 1);
        const int32_t inner = std::min(x1, lastColumn);
        int32_t x = x0;
        for (; x < inner; ++x) {
            // W is 64 bits wide for 32-bit samples, whose sum of four would overflow 32 bits. With
            // a = 10, b = 13, c = 20 and e = 24 the group becomes 10, 12, 15 and 17.
            const W a = r0[x], b = r0[x + 1], c = r1[x], e = r1[x + 1];
            d0[2 * x] = T(a);
            d0[2 * x + 1] = T((a + b + 1) >> 1);
            d1[2 * x] = T((a + c + 1) >> 1);
            d1[2 * x + 1] = T((a + b + c + e + 2) >> 2);
        }
        for (; x < x1; ++x) { // the last column: its right neighbour is itself
            const W a = r0[x], c = r1[x];
            d0[2 * x] = T(a);
            d0[2 * x + 1] = T(a);
            d1[2 * x] = T((a + c + 1) >> 1);
            d1[2 * x + 1] = T((a + c + 1) >> 1);
        }
    }
}

template <typename T> void ZoomBilinearDouble(const ZoomPlane<T>& s, const ZoomPlane<T>& d) {
    ZoomBilinearRegion(s, d, 0, s.rows, 0, s.columns);
}

// Doubles only a border, width source samples deep, as four strips that do not overlap. In an
// image too small for two strips the later ones shrink or vanish: with 6 rows and width 4 the top
// strip takes rows 0 to 3, the bottom strip rows 4 and 5, and the side strips are empty.
template <typename T>
void ZoomBilinearDoubleFrame(const ZoomPlane<T>& s, const ZoomPlane<T>& d, int32_t width) {
    const int32_t rows = s.rows, columns = s.columns;
    const int32_t top = std::min(width, rows);
    const int32_t bottom = std::max(top, rows - width);
    ZoomBilinearRegion(s, d, 0, top, 0, columns);
    ZoomBilinearRegion(s, d, bottom, rows, 0, columns);
    const int32_t left = std::min(width, columns);
    const int32_t right = std::max(left, columns - width);
    ZoomBilinearRegion(s, d, top, bottom, 0, left);
    ZoomBilinearRegion(s, d, top, bottom, right, columns);
}

// ---------------------------------------------------------------------------
// ZOOM<T>
// ---------------------------------------------------------------------------

template <typename T>
ZOOM<T>::ZOOM(int32_t penalty)
    : mPenalty(penalty ? 1 : 0), mSmoothedStore(int16_t(sizeof(T) * 8)), mMeansStore(int16_t(sizeof(T) * 8)),
      mPenaltyStore(int16_t(sizeof(Penalty) * 8)) {}

template <typename T> ZOOM<T>::~ZOOM() {
    Release();
}

// The two centre pointers point into the middle of the tables, so they must be cleared with them.
// Clearing the valid flag makes SetContrast fill a new contrast table even if the factor is the
// same.
template <typename T> void ZOOM<T>::FreeTables() {
    mContrastTable.reset();
    mClampTable.reset();
    mSquareTable.reset();
    mClampCentre = nullptr;
    mSquareCentre = nullptr;
    mContrastValid = false;
}

// Gives back the working images, tables and scratch rows. The option pointer, the penalty choice
// and the count of table builds stay, so the object can zoom again and builds what it needs then.
template <typename T> void ZOOM<T>::Release() {
    mSmoothedStore.Deallocate();
    mMeansStore.Deallocate();
    mPenaltyStore.Deallocate();
    mSmoothed = ImageView();
    mBlockMeans = ImageView();
    mPenaltyMap = ImageView();
    FreeTables();
    mHaveTables = false;
    mMinValue = 0;
    mMaxValue = 0;
    mClampLimit = 0;
    mTableBits = 0;
    mRowSums = {};
    mColumnMax = {};
    mColumnMin = {};
    mGridMax = {};
    mGridMin = {};
    mFinishModes = {};
    mPenaltyScratch = {};
    mRowBlockMeans = {};
    mRowBlockMeasures = {};
}

// Reserves the working images for rect ahead of the run. The build steps reserve again for their
// actual source, so Zoom does not depend on this call. On failure, the stores reserved before it
// keep their memory until Release.
template <typename T> int32_t ZOOM<T>::Prepare(const Rect& rect) {
    mSmoothedStore.SetComponentSize(int16_t(sizeof(T) * 8));
    if (int32_t status = mSmoothedStore.Reserve(rect)) return status;
    mMeansStore.SetComponentSize(int16_t(sizeof(T) * 8));
    if (int32_t status = mMeansStore.Reserve(rect)) return status;
    if (mPenalty) {
        mPenaltyStore.SetComponentSize(int16_t(sizeof(Penalty) * 8));
        if (int32_t status = mPenaltyStore.Reserve(rect)) return status;
    }
    return kStatusOK;
}

// Copies the options into members once per run, so the block loops test plain fields. Without
// options set on the object it takes a snapshot of the global ones.
template <typename T> void ZOOM<T>::LoadOptions() {
    const ScaleGlobalOptions* o = mOptions;
    if (!o) {
        mOwnSnapshot = SnapshotGlobalOptions();
        o = &mOwnSnapshot;
    }
    mBusyOption = o->zoomBusyThreshold;
    // Scaled with the range of the tables held so far, which may belong to an earlier plane. Zoom
    // computes it again from the current plane after SetupTables.
    mBusyThreshold = mHaveTables ? ZoomScaleSquaredThreshold(mBusyOption, mMinValue, mMaxValue) : mBusyOption;
    // The shift multiplies a gradient: negative shifts are not defined and
    // more than 16 only saturates every output.
    const int32_t shift = mComponent == 0 ? o->zoomLumaGradientShift : o->zoomChromaGradientShift;
    mGradientShift = std::clamp(shift, 0, 16);
    // The share of the remaining error that a back-projection pass corrects: smoothness 0 gives
    // 1.0, smoothness 25 gives 0.75. Zero also has its own flag, so that RefineBlock can stay in
    // integers.
    mSmoothFactor = 1.0f - float(o->zoomSmoothness) / 100.0f;
    mSmoothnessZero = o->zoomSmoothness == 0;
    mBrightnessCopy = o->zoomBrightnessCopy != 0;
    mBackProjection = o->zoomBackProjectionClamp != 0;
    mGradientCorrection = o->zoomGradientCorrection != 0;
    mGreyDebugFill = o->zoomGreyDebugFill != 0;
    mDirectional = o->zoomDirectionalInterpolation != 0;
    mOptionContrast = o->zoomContrastFactor;
}

// Builds the lookup tables for a sample range, or keeps those it has when the new range lies
// inside the recorded one; the wider range then still sets the clamping limits. After a failed
// allocation the object holds no tables and an empty range, so the next call tries again.
template <typename T> int32_t ZOOM<T>::SetupTables(int32_t minValue, int32_t maxValue) {
    // The recorded range never leaves what T holds.
    minValue = int32_t(std::max<int64_t>(minValue, TypeMin<T>()));
    maxValue = int32_t(std::min<int64_t>(maxValue, TypeMax<T>()));
    if (HasTables() && minValue >= mMinValue && maxValue <= mMaxValue) return kStatusOK;
    mMinValue = 0;
    mMaxValue = 0;
    mHaveTables = false;
    FreeTables();
    // Taken in 64 bits, because the absolute value of the smallest 32-bit integer does not fit 32.
    const int64_t magnitude = std::max(Abs<int64_t>(minValue), Abs<int64_t>(maxValue));
    int32_t bits = 1;
    // Finds the bits needed for the largest magnitude, at most 16: 255 gives 8 and 1023 gives 10.
    // A negative minimum adds one more bit below.
    while (bits < 16 && (int64_t(1) << bits) <= magnitude)
        ++bits;
    mTableBits = int16_t(bits + (minValue < 0 ? 1 : 0));
    if constexpr (kContrastTable) {
        // Tables cover every value T can hold, so a sample above the store's
        // declared range still indexes inside them.
        const int16_t typeBits = int16_t(sizeof(T) * 8);
        mTableBits = std::max(mTableBits, typeBits);
        const size_t entries = size_t(1) << mTableBits;
        mContrastTable.reset(new (std::nothrow) T[entries]);
        mContrastBase = 0;
        if (!mContrastTable) return kStatusNoMemory;
    }
    if constexpr (kSquareAndClampTables) {
        // Four times the value count, indexed from -limit to limit - 1. With 8 table bits that is
        // 1024 entries for -512 to 511. The search looks up (s - m) + M - S, which for 8-bit
        // samples stays within -510 to 510.
        const size_t entries = size_t(1) << (mTableBits + 2);
        mClampTable.reset(new (std::nothrow) T[entries]);
        mSquareTable.reset(new (std::nothrow) int32_t[entries]);
        if (!mClampTable || !mSquareTable) {
            FreeTables();
            return kStatusNoMemory;
        }
    }
    mMinValue = minValue;
    mMaxValue = maxValue;
    mClampLimit = int32_t(1) << (mTableBits + 1);
    if constexpr (kSquareAndClampTables) {
        const int32_t limit = mClampLimit;
        // Points at the entry for zero, so a negative difference can be used directly as an index.
        T* clamp = mClampTable.get() + limit;
        int32_t* square = mSquareTable.get() + limit;
        for (int32_t d = -limit; d < limit; ++d) {
            square[d] = d * d;
            clamp[d] = T(d < minValue ? minValue : (d >= maxValue ? maxValue : d));
        }
        mClampCentre = clamp;
        mSquareCentre = square;
    }
    // Set last, after the tables are filled, so HasTables cannot vouch for a half-built set.
    mHaveTables = true;
    ++mTableBuilds;
    return kStatusOK;
}

// Stores the factor and, for types with a contrast table, fills it with floor(v · factor + 0.5)
// limited to T's range: with 0.75, the value 101 gives 76. SetupTables has to come first, since
// without a table the call only records the factor.
template <typename T> void ZOOM<T>::SetContrast(float factor) {
    // A factor that is not a number (a broken options record) scales nothing.
    if (!std::isfinite(factor)) factor = 1.0f;
    mContrastFactor = factor;
    if constexpr (kContrastTable) {
        if (!mContrastTable) return;
        const uint32_t bits = std::bit_cast<uint32_t>(factor);
        // Refilled only when the factor differs from the one it holds.
        if (mContrastValid && bits == mContrastBits) return;
        // Runs over all values the table bits allow, not just the plane's range, so Contrast needs
        // no bounds check.
        const int64_t last = (int64_t(1) << mTableBits) - 1;
        for (int64_t v = 0; v <= last; ++v) {
            const float scaled = std::floor(float(v) * factor + 0.5f);
            const int64_t value = std::clamp<float>(scaled, float(TypeMin<T>()), float(TypeMax<T>()));
            mContrastTable[size_t(v)] = T(value);
        }
        mContrastBits = bits;
        mContrastValid = true;
    }
}

// Scales one sample by the contrast factor. The table form requires v to be a value T can hold.
// The computed form multiplies in float but limits in double, because float cannot hold the
// largest 32-bit integer exactly.
template <typename T> typename ZOOM<T>::Wide ZOOM<T>::Contrast(Wide v) const {
    if constexpr (kContrastTable) {
        return mContrastTable[size_t(v - mContrastBase)];
    } else {
        const double scaled = std::floor(double(float(v) * mContrastFactor) + 0.5);
        return Wide(std::clamp<double>(scaled, double(TypeMin<T>()), double(TypeMax<T>())));
    }
}

// The table form does no bounds check: d must lie from -mClampLimit to mClampLimit - 1. Callers
// with larger values use ClampLimited.
template <typename T> typename ZOOM<T>::Wide ZOOM<T>::ClampValue(Wide d) const {
    if constexpr (kSquareAndClampTables) {
        return mClampCentre[d];
    } else {
        return d < mMinValue ? Wide(mMinValue) : (d > mMaxValue ? Wide(mMaxValue) : d);
    }
}

// Limits the index to the table before the lookup. The gradient interpolation needs this: at shift
// 16 an 8-bit gradient of 255 in both directions gives an offset of 522240, far past the 512
// entries on each side.
template <typename T> typename ZOOM<T>::Wide ZOOM<T>::ClampLimited(Wide v) const {
    if constexpr (kSquareAndClampTables) {
        v = std::clamp<Wide>(v, -mClampLimit, mClampLimit - 1);
        return mClampCentre[v];
    } else {
        return ClampValue(v);
    }
}

// The square of a difference. The table form has the same index range as ClampValue and does not
// check it.
template <typename T> typename ZOOM<T>::Wide ZOOM<T>::Square(Wide d) const {
    if constexpr (kSquareAndClampTables) {
        return mSquareCentre[d];
    } else {
        return d * d;
    }
}

// Doubles one plane, choosing the method by its shorter side: nothing for 0, repeated samples for
// 1, bilinear for 2 to 16, and the fractal search from 17 on. The destination must be exactly
// twice the source in both directions. The order of the steps matters: options, then tables, then
// the threshold for this plane, then the frame and the blocks.
template <typename T> int32_t ZOOM<T>::Zoom(const ImageView& source, const ImageView& destination) {
    const int32_t rows = source.Height();
    const int32_t columns = source.Width();
    if (rows == 0 || columns == 0) return kStatusOK;
    if (destination.Height() != 2 * rows || destination.Width() != 2 * columns) return kZoomStatusGeometry;
    const int32_t n = std::min(rows, columns);
    if (n == 1) {
        if (int32_t status = ZoomReplicateDouble<T>(source, destination)) return status;
        return kStatusOK;
    }
    ZoomPlane<T> s, d;
    if (int32_t status = ZoomPlaneOf(source, s)) return status;
    if (int32_t status = ZoomPlaneOf(destination, d)) return status;
    if (n <= 16) {
        ZoomBilinearDouble(s, d);
        return kStatusOK;
    }
    LoadOptions();
    const ImageStore* store = source.Storage();
    const int32_t minValue = store ? store->MinSampleValue() : 0;
    const int32_t maxValue = store ? store->MaxSampleValue() : 0;
    if (SetupTables(minValue, maxValue) != kStatusOK) return kStatusNoMemory;
    // The texture measure is in squared sample units of this plane.
    mBusyThreshold = ZoomScaleSquaredThreshold(mBusyOption, minValue, maxValue);
    // The block pass starts at output row and column 2 and stops 2 samples before the far edge for
    // an even size, 4 for an odd one. This border fills what it leaves out and must run first,
    // since the blocks then overwrite its inner part.
    ZoomBilinearDoubleFrame(s, d, 4);
    if (int32_t status = ZoomFractal(source, destination)) return status;
    return kStatusOK;
}

// Each value averages a source sample with its right, lower and diagonal neighbours. Taking every
// second value from any start position then gives the image halved at that position, so one
// working image holds the halved form of all 8 × 8 blocks at once.
template <typename T> int32_t ZOOM<T>::BuildSmoothed(const ImageView& source) {
    ZoomPlane<T> s;
    if (int32_t status = ZoomPlaneOf(source, s)) return status;
    const int32_t rows = s.rows, columns = s.columns;
    const ImageStore* store = source.Storage();
    mSmoothedStore.SetComponentSize(store ? store->ComponentSize() : int16_t(sizeof(T) * 8));
    if (int32_t status = mSmoothedStore.Reserve(Rect{0, 0, rows, columns})) return status;
    mSmoothed = ImageView(Rect{0, 0, rows, columns}, &mSmoothedStore);
    if (rows == 0 || columns == 0) return kStatusOK;
    using W = std::conditional_t<sizeof(T) == 4, int64_t, int32_t>;
    // The working image is packed: its stride is the column count, whatever the source's stride
    // is. The later steps index it that way.
    T* out = reinterpret_cast<T*>(mSmoothedStore.Buffer());
    for (int32_t y = 0; y + 1 < rows; ++y) {
        const T* r0 = s.Row(y);
        const T* r1 = s.Row(y + 1);
        T* o = out + ptrdiff_t(y) * columns;
        for (int32_t x = 0; x + 1 < columns; ++x)
            o[x] = T((W(r0[x]) + r0[x + 1] + r1[x] + r1[x + 1] + 2) >> 2);
        // The right column has no right neighbour and averages only downwards. The last row
        // averages only sideways, and the bottom-right corner keeps its own value.
        o[columns - 1] = T((W(r0[columns - 1]) + r1[columns - 1] + 1) >> 1);
    }
    const T* last = s.Row(rows - 1);
    T* o = out + ptrdiff_t(rows - 1) * columns;
    for (int32_t x = 0; x + 1 < columns; ++x)
        o[x] = T((W(last[x]) + last[x + 1] + 1) >> 1);
    o[columns - 1] = last[columns - 1];
    return kStatusOK;
}

// Stores at each position the mean of the 8 × 8 block starting there, taken from the 16 smoothed
// samples of its halved form. It needs BuildSmoothed to have run. Positions where no full block
// fits are left unwritten, so they must not be read.
template <typename T> int32_t ZOOM<T>::BuildBlockMeans() {
    const int32_t rows = mSmoothed.Height(), columns = mSmoothed.Width();
    mMeansStore.SetComponentSize(mSmoothedStore.ComponentSize());
    if (int32_t status = mMeansStore.Reserve(Rect{0, 0, rows, columns})) return status;
    mBlockMeans = ImageView(Rect{0, 0, rows, columns}, &mMeansStore);
    if (rows < 8 || columns < 8) return kStatusOK;
    if (mRowSums.size() < size_t(columns)) mRowSums.resize(size_t(columns));
    const T* S = reinterpret_cast<const T*>(mSmoothedStore.Buffer());
    T* M = reinterpret_cast<T*>(mMeansStore.Buffer());
    const ptrdiff_t stride = columns;
    using Sum = ColumnSum;
    Sum* sums = mRowSums.data();
    // Sums four alternate rows per column first and then four alternate columns of those sums, so
    // the blocks of a row share the vertical additions. A sum of 1000 gives (1000 + 8) >> 4 = 63.
    for (int32_t y = 0; y <= rows - 8; ++y) {
        const T* s0 = S + y * stride;
        for (int32_t x = 0; x < columns; ++x)
            sums[x] =
                Sum(Sum(s0[x]) + Sum(s0[x + 2 * stride]) + Sum(s0[x + 4 * stride]) + Sum(s0[x + 6 * stride]));
        T* m = M + y * stride;
        for (int32_t x = 0; x <= columns - 8; ++x)
            m[x] = T(Sum(sums[x] + sums[x + 2] + sums[x + 4] + sums[x + 6] + 8) >> 4);
    }
    return kStatusOK;
}

// Rates how much contrast a block loses when it is halved. The greatest distance from the block's
// mean is taken over its 64 source samples and over its 16 smoothed ones, and the drop between the
// two is squared. Such a block can match in its halved form yet bring back unwanted detail at full
// size. It reads the smoothed image and the means, so both must be built for this source first.
template <typename T> int32_t ZOOM<T>::ComputePenalty(const ImageView& source) {
    ZoomPlane<T> s;
    if (int32_t status = ZoomPlaneOf(source, s)) return status;
    const int32_t rows = s.rows, columns = s.columns;
    mPenaltyStore.SetComponentSize(int16_t(sizeof(Penalty) * 8));
    if (int32_t status = mPenaltyStore.Reserve(Rect{0, 0, rows, columns})) return status;
    mPenaltyMap = ImageView(Rect{0, 0, rows, columns}, &mPenaltyStore);
    if (rows == 0 || columns == 0) return kStatusOK;
    Penalty* P = reinterpret_cast<Penalty*>(mPenaltyStore.Buffer());
    const ptrdiff_t stride = columns;
    // Positions where no 8x8 block fits hold 0; the others are all written below.
    if (rows < 8 || columns < 8) {
        std::fill(P, P + ptrdiff_t(rows) * stride, Penalty(0));
        return kStatusOK;
    }
    for (int32_t y = 0; y <= rows - 8; ++y)
        std::fill(P + y * stride + columns - 7, P + (y + 1) * stride, Penalty(0));
    std::fill(P + ptrdiff_t(rows - 7) * stride, P + ptrdiff_t(rows) * stride, Penalty(0));
    const T* S = reinterpret_cast<const T*>(mSmoothedStore.Buffer());
    const T* M = reinterpret_cast<const T*>(mMeansStore.Buffer());
    const size_t n = size_t(columns);
    if constexpr (sizeof(T) <= 2) {
        if (!simd::PortableForced()) {
            // One scratch buffer of four rows for the kernel. It only grows, so later planes of
            // the same or a smaller width reuse it.
            if (mPenaltyScratch.size() < 4 * n) mPenaltyScratch.resize(4 * n);
            for (int32_t y = 0; y <= rows - 8; ++y)
                kernels::ZoomPenaltyRow(s.Row(y), s.stride, S + y * stride, M + y * stride, stride,
                                        columns - 7, mPenaltyScratch.data(), P + y * stride);
            return kStatusOK;
        }
    }
    // The four rows are resized together, so the size of one stands for all of them.
    if (mColumnMax.size() < n) {
        mColumnMax.resize(n);
        mColumnMin.resize(n);
        mGridMax.resize(n);
        mGridMin.resize(n);
    }
    T* cmax = mColumnMax.data();
    T* cmin = mColumnMin.data();
    T* gmax = mGridMax.data();
    T* gmin = mGridMin.data();
    constexpr uint64_t kPenaltyMax = std::numeric_limits<Penalty>::max();
    for (int32_t y = 0; y <= rows - 8; ++y) {
        // Per column: the extremes of the 8 source samples of the block
        // rows, and of the 4 smoothed samples the halved block keeps.
        for (int32_t x = 0; x < columns; ++x) {
            T hi = s.Row(y)[x], lo = hi;
            for (int32_t k = 1; k < 8; ++k) {
                const T v = s.Row(y + k)[x];
                hi = std::max(hi, v);
                lo = std::min(lo, v);
            }
            cmax[x] = hi;
            cmin[x] = lo;
            const T* g = S + y * stride + x;
            T ghi = g[0], glo = g[0];
            for (int32_t k = 1; k < 4; ++k) {
                const T v = g[2 * k * stride];
                ghi = std::max(ghi, v);
                glo = std::min(glo, v);
            }
            gmax[x] = ghi;
            gmin[x] = glo;
        }
        const T* m = M + y * stride;
        Penalty* p = P + y * stride;
        // Combines the column extremes across the block: 8 neighbouring columns for the source,
        // every second one of the same 8 for the smoothed samples.
        for (int32_t x = 0; x <= columns - 8; ++x) {
            T hi = cmax[x], lo = cmin[x];
            for (int32_t l = 1; l < 8; ++l) {
                hi = std::max(hi, cmax[x + l]);
                lo = std::min(lo, cmin[x + l]);
            }
            T ghi = gmax[x], glo = gmin[x];
            for (int32_t l = 1; l < 4; ++l) {
                ghi = std::max(ghi, gmax[x + 2 * l]);
                glo = std::min(glo, gmin[x + 2 * l]);
            }
            const int64_t mean = m[x];
            const int64_t raw = std::max(Abs<int64_t>(int64_t(hi) - mean), Abs<int64_t>(int64_t(lo) - mean));
            const int64_t down =
                std::max(Abs<int64_t>(int64_t(ghi) - mean), Abs<int64_t>(int64_t(glo) - mean));
            // Source extremes 20 and 200 with mean 100 give a distance of 100. Smoothed extremes
            // 40 and 170 give 70, so the drop is 30 and the penalty 900. When the smoothed samples
            // reach as far as the source or farther, the penalty is 0.
            const int64_t dd = std::max<int64_t>(0, raw - down);
            // D can reach 2^32 for 32-bit samples: saturate instead of wrapping.
            const uint64_t sq = dd > 0xFFFFFFFFll ? ~uint64_t(0) : uint64_t(dd) * uint64_t(dd);
            p[x] = Penalty(std::min<uint64_t>(sq, kPenaltyMax));
        }
    }
    return kStatusOK;
}

// Builds the inputs of the block pass in the order they depend on each other: smoothed image,
// means, then the penalty that reads both. The working images share one packed stride, while
// source and destination keep their own.
template <typename T> int32_t ZOOM<T>::ZoomFractal(const ImageView& source, const ImageView& destination) {
    SetContrast(mOptionContrast);
    if (int32_t status = BuildSmoothed(source)) return status;
    if (int32_t status = BuildBlockMeans()) return status;
    if (mPenalty)
        if (int32_t status = ComputePenalty(source)) return status;
    ZoomPlane<T> s, d;
    if (int32_t status = ZoomPlaneOf(source, s)) return status;
    if (int32_t status = ZoomPlaneOf(destination, d)) return status;
    const T* S = reinterpret_cast<const T*>(mSmoothedStore.Buffer());
    const T* M = reinterpret_cast<const T*>(mMeansStore.Buffer());
    if (mPenalty)
        return ZoomBlocksWithPenalty(s.base, d.base, S, M, s.columns, s.rows, s.stride, d.stride, s.columns,
                                     reinterpret_cast<const Penalty*>(mPenaltyStore.Buffer()));
    return ZoomBlocks(s.base, d.base, S, M, s.columns, s.rows, s.stride, d.stride, s.columns);
}

// Chooses the counting or plain form of the pass once, so the inner loops carry no counting test.
// The counting form also uses the portable search.
template <typename T>
int32_t ZOOM<T>::ZoomBlocks(const T* source, T* destination, const T* smoothed, const T* means,
                            int32_t columns, int32_t rows, ptrdiff_t sourceStride,
                            ptrdiff_t destinationStride, ptrdiff_t meansStride) {
    if (ZoomCountingEnabled())
        BlockPass<false, true>(source, destination, smoothed, means, columns, rows, sourceStride,
                               destinationStride, meansStride, nullptr);
    else
        BlockPass<false, false>(source, destination, smoothed, means, columns, rows, sourceStride,
                                destinationStride, meansStride, nullptr);
    return kStatusOK;
}

// As ZoomBlocks, with the penalty map added to the scores. In this form flat blocks take the
// gradient interpolation even when the grey fill or directional option is on.
template <typename T>
int32_t ZOOM<T>::ZoomBlocksWithPenalty(const T* source, T* destination, const T* smoothed, const T* means,
                                       int32_t columns, int32_t rows, ptrdiff_t sourceStride,
                                       ptrdiff_t destinationStride, ptrdiff_t meansStride,
                                       const Penalty* penalty) {
    if (ZoomCountingEnabled())
        BlockPass<true, true>(source, destination, smoothed, means, columns, rows, sourceStride,
                              destinationStride, meansStride, penalty);
    else
        BlockPass<true, false>(source, destination, smoothed, means, columns, rows, sourceStride,
                               destinationStride, meansStride, penalty);
    return kStatusOK;
}

// Moves a 4 × 4 source block in steps of 2 and writes the 4 × 4 output samples that double its
// centre 2 × 2. The block at row 4, column 6 has its centre in rows 5 and 6 and columns 7 and 8,
// and fills output rows 10 to 13 and columns 14 to 17. A flat block is interpolated. A textured
// one is replaced by the centre of the 8 × 8 block whose halved form matches it best, then refined
// against the source.
template <typename T>
template <bool kWithPenalty, bool kCount>
void ZOOM<T>::BlockPass(const T* src, T* dst, const T* S, const T* M, int32_t columns, int32_t rows,
                        ptrdiff_t ss, ptrdiff_t ds, ptrdiff_t ms, const Penalty* P) {
    ZoomCounters counts;
    // Candidate positions as offsets in the working images (all share ms).
    ptrdiff_t linear[kDomainOffsetCount];
    // Positions in the smoothed image, means and penalty map, all of which have stride ms. The
    // source has its own stride and is addressed by row and column instead.
    for (int k = 0; k < kDomainOffsetCount; ++k)
        linear[k] = ptrdiff_t(kOffsets[size_t(k)].dy) * ms + kOffsets[size_t(k)].dx;
    const Wide busy = Wide(std::clamp<int64_t>(mBusyThreshold, std::numeric_limits<Wide>::min(),
                                               std::numeric_limits<Wide>::max()));
    const int32_t lastY = rows - 8, lastX = columns - 8;
    const ptrdiff_t ms2 = 2 * ms, ms4 = 4 * ms, ms6 = 6 * ms;
    // The vector search for 8- and 16-bit samples, unless the portable loops
    // are forced or the candidates are counted (the counts describe the
    // portable search's early exits).
    constexpr bool kVectorSearch = sizeof(T) <= 2 && !kCount;
    const bool vectors = kVectorSearch && !simd::PortableForced();
    // Interpolation and refinement run as one vector pass per block row;
    // 16-bit samples only while the gradient fits 32 bits.
    const bool finishVectors =
        sizeof(T) <= 2 && !simd::PortableForced() && (sizeof(T) == 1 || mGradientShift <= 13);
    kernels::ZoomFinishSettings finish;
    finish.minValue = mMinValue;
    finish.maxValue = mMaxValue;
    // The limit of 13 for 16-bit samples comes from 32-bit arithmetic. At shift 13 two gradients
    // of 65535 add up to 1073725440, which leaves room for the sample's own term. At shift 14 they
    // give 2147450880, and adding 64 · 65535 + 32 passes the 32-bit maximum.
    finish.gradientShift = mGradientShift;
    finish.gradientCorrection = mGradientCorrection;
    finish.backProjection = mBackProjection;
    finish.smoothnessZero = mSmoothnessZero;
    finish.smoothFactor = mSmoothFactor;
    if (finishVectors && mFinishModes.size() < size_t(columns)) mFinishModes.resize(size_t(columns));
    uint8_t* modes = mFinishModes.data();
    // For 20 columns this is 18 centre samples in 9 blocks, the same number the loop over j visits
    // (0 to 16). For 21 columns it is again 18 and 9.
    const int32_t centres = 2 * ((columns - 2) / 2); // centre samples 1 .. centres of a block row
    const int32_t blocksPerRow = centres / 2;
    if (finishVectors && mRowBlockMeans.size() < size_t(blocksPerRow)) {
        mRowBlockMeans.resize(size_t(blocksPerRow));
        mRowBlockMeasures.resize(size_t(blocksPerRow));
    }
    int32_t* blockMeans = mRowBlockMeans.data();
    auto* blockMeasures = mRowBlockMeasures.data();

    for (int32_t i = 0; i < rows - 3; i += 2) {
        const T* srow = src + ptrdiff_t(i) * ss;
        T* drow = dst + ptrdiff_t(2 * i + 2) * ds;
        // True when the whole window fits vertically, that is for i from 8 to lastY - 7. Together
        // with the same test for columns it lets most blocks of a large image skip the check of
        // each candidate.
        const bool rowInside = i + kOffsetBounds.minDy >= 0 && i + kOffsetBounds.maxDy <= lastY;
        if constexpr (sizeof(T) <= 2) {
            if (finishVectors) kernels::ZoomBlockStats(srow, ss, blocksPerRow, blockMeans, blockMeasures);
        }
        for (int32_t j = 0; j < columns - 3; j += 2) {
            const T* b = srow + j;
            T* out = drow + 2 * j + 2;
            Wide m, var;
            Wide a[16];
            if (finishVectors) {
                // The block's mean and measure from the row's vector pass;
                // the block less its mean only where it is searched.
                m = Wide(blockMeans[j / 2]);
                var = Wide(blockMeasures[j / 2]);
                if (var > busy)
                    for (int r = 0; r < 4; ++r)
                        for (int c = 0; c < 4; ++c)
                            a[r * 4 + c] = Wide(b[r * ss + c]) - m;
            } else {
                Wide v[16];
                Wide sum = 0;
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c) {
                        v[r * 4 + c] = b[r * ss + c];
                        sum += v[r * 4 + c];
                    }
                // Rounded mean and rounded mean squared deviation. Eight samples of 100 and eight
                // of 110 give mean 105, squares adding up to 400 and a measure of 25. The row's
                // vector pass has to round the same way, or the two paths would sort blocks
                // differently.
                m = (sum + 8) >> 4;
                var = 0;
                for (int k = 0; k < 16; ++k) {
                    a[k] = v[k] - m;
                    var += Square(a[k]);
                }
                var = (var + 8) >> 4;
            }
            if constexpr (kCount) ++counts.blocks;

            // The threshold itself counts as flat, so a uniform block is not searched even with a
            // threshold of 0.
            if (var <= busy) {
                // Blocks written right here are marked to be kept, so the finishing pass at the
                // end of the row does not change them.
                uint8_t mode = kernels::kZoomFinishKeep;
                if (!kWithPenalty && mGreyDebugFill)
                    MarkFlatBlock(out, ds);
                else if (!kWithPenalty && mDirectional)
                    InterpolateDirectional(b, ss, out, ds);
                else if (finishVectors)
                    mode = kernels::kZoomFinishInterpolate;
                else
                    InterpolateGradient(b + ss + 1, ss, out, ds);
                // A block covers two centre columns. The modes are indexed by source column, so
                // block j fills j + 1 and j + 2.
                if (finishVectors) modes[j + 1] = modes[j + 2] = mode;
                continue;
            }
            if constexpr (kCount) ++counts.texturedBlocks;

            // Search, nearest candidates first.
            const bool inside = rowInside && j + kOffsetBounds.minDx >= 0 && j + kOffsetBounds.maxDx <= lastX;
            const ptrdiff_t base = ptrdiff_t(i) * ms + j;
            // The highest value stands for no match yet, and bestK stays at -1 until a candidate
            // has been accepted.
            Wide best = std::numeric_limits<Wide>::max();
            int bestK = -1;
            Wide bestO = 0;
            bool searched = false;
            if constexpr (kVectorSearch) {
                searched = vectors;
            }
            if (searched) {
                // Every candidate scored in full by the vector kernel, the
                // first best in ring order kept: the same scores and the same
                // choice as the search below.
                if constexpr (kVectorSearch) {
                    int32_t range[16];
                    for (int k = 0; k < 16; ++k)
                        range[k] = int32_t(a[k]);
                    const Penalty* penalty = nullptr;
                    if constexpr (kWithPenalty) penalty = P + base;
                    // Near the image's edges the window's rows are cut to
                    // the positions inside it.
                    kernels::ZoomWindowRow cut[kernels::kZoomWindowRows];
                    const kernels::ZoomWindowRow* rowsToSearch = kSearchWindow.rows;
                    if (!inside) {
                        // Cuts each row to the columns where an 8 × 8 block still fits. With j = 4
                        // and lastX = 10, the row dy = 0 shrinks from -7 to 8 down to -4 to 6.
                        // Rows above or below the image become empty.
                        for (int r = 0; r < kernels::kZoomWindowRows; ++r) {
                            const int32_t Y = i + kernels::kZoomWindowTop + r;
                            const int32_t lo = std::max<int32_t>(kSearchWindow.rows[r].first, -j);
                            const int32_t hi = std::min<int32_t>(
                                kSearchWindow.rows[r].first + kSearchWindow.rows[r].count - 1, lastX - j);
                            const bool empty = Y < 0 || Y > lastY || hi < lo;
                            cut[r] = empty ? kernels::ZoomWindowRow{0, 0}
                                           : kernels::ZoomWindowRow{int8_t(lo), int8_t(hi - lo + 1)};
                        }
                        rowsToSearch = cut;
                    }
                    const int64_t key = kernels::ZoomSearchWindow(S + base, M + base, penalty, ms, range,
                                                                  rowsToSearch, kSearchWindow.ranks);
                    // The key holds the score above the candidate's rank in the low 7 bits, so the
                    // smallest key is the lowest score and, among equals, the earliest candidate.
                    // Score 300 at rank 38 is 300 · 128 + 38 = 38438. A negative key means the
                    // window held no candidate.
                    if (key >= 0) {
                        bestK = int(key & 127);
                        best = Wide(key >> 7);
                        // The brightness offset: how much brighter the block is than the chosen
                        // one on average.
                        bestO = m - Wide(M[base + linear[bestK]]);
                    }
                }
            } else {
                // Scores the candidates one at a time. All terms are squares or penalties and thus
                // not negative, so a candidate can be dropped as soon as its partial score reaches
                // the best. Equality drops it too, which keeps the nearer of two equal matches.
                for (int k = 0; k < kDomainOffsetCount; ++k) {
                    if (!inside) {
                        const int32_t Y = i + kOffsets[size_t(k)].dy, X = j + kOffsets[size_t(k)].dx;
                        if (Y < 0 || Y > lastY || X < 0 || X > lastX) continue;
                    }
                    if constexpr (kCount) ++counts.candidatesScored;
                    const ptrdiff_t pos = base + linear[k];
                    Wide score = 0;
                    if constexpr (kWithPenalty) {
                        // The penalty comes first because it costs one read and can rule out a
                        // candidate before any sample is compared.
                        score = Wide(P[pos]);
                        if (score >= best) continue;
                    }
                    // s - S - o with o = m - M: (s - m) + M - S. Rows are taken in
                    // pairs: fewer unpredictable branches for the same early exit.
                    const Wide mean = M[pos];
                    const T* d0 = S + pos;
                    {
                        {
                            const T* d1 = d0 + ms2;
                            // Weights the squared differences by place: the inner four count
                            // fully, the edges half and the corners a quarter, since only the
                            // centre of the block is written. If all 16 differences are 4, each
                            // half adds 72 and the score is 144. The pairs are rounded together,
                            // so regrouping the terms would change scores and break agreement with
                            // the vector kernel.
                            const Wide t0 = Square(a[0] + mean - d0[0]), t1 = Square(a[1] + mean - d0[2]);
                            const Wide t2 = Square(a[2] + mean - d0[4]), t3 = Square(a[3] + mean - d0[6]);
                            const Wide u0 = Square(a[4] + mean - d1[0]), u1 = Square(a[5] + mean - d1[2]);
                            const Wide u2 = Square(a[6] + mean - d1[4]), u3 = Square(a[7] + mean - d1[6]);
                            score +=
                                ((t1 + t2 + 1) >> 1) + ((t0 + t3 + 2) >> 2) + ((u0 + u3 + 1) >> 1) + u1 + u2;
                            if (score >= best) continue;
                        }
                        {
                            // The last two rows of the halved block, with the weights of the first
                            // two mirrored.
                            const T* d2 = d0 + ms4;
                            const T* d3 = d0 + ms6;
                            const Wide t0 = Square(a[8] + mean - d2[0]), t1 = Square(a[9] + mean - d2[2]);
                            const Wide t2 = Square(a[10] + mean - d2[4]), t3 = Square(a[11] + mean - d2[6]);
                            const Wide u0 = Square(a[12] + mean - d3[0]), u1 = Square(a[13] + mean - d3[2]);
                            const Wide u2 = Square(a[14] + mean - d3[4]), u3 = Square(a[15] + mean - d3[6]);
                            score +=
                                ((t0 + t3 + 1) >> 1) + t1 + t2 + ((u1 + u2 + 1) >> 1) + ((u0 + u3 + 2) >> 2);
                            if (score >= best) continue;
                        }
                    }
                    if constexpr (kCount) ++counts.candidatesCompleted;
                    best = score;
                    bestK = k;
                    bestO = m - mean;
                }
            }
            // An 18 × 18 source shows when the fallback is needed. Its last block starts at 14, 14
            // and lastY and lastX are 10, so a candidate would need dy and dx of -4 or less. The
            // nearest such offset, (-4, -4), is in the part of ring 8 that the table leaves out.
            // The block at 10, 10 is used instead.
            int32_t Yb, Xb;
            if (bestK >= 0) {
                Yb = i + kOffsets[size_t(bestK)].dy;
                Xb = j + kOffsets[size_t(bestK)].dx;
            } else {
                // No candidate lies inside the image (the bottom-right block of
                // an even-sized source): the centred block, held inside.
                Yb = std::clamp(i - 2, 0, lastY);
                Xb = std::clamp(j - 2, 0, lastX);
                bestO = m - Wide(M[ptrdiff_t(Yb) * ms + Xb]);
                if constexpr (kCount) ++counts.fallbackBlocks;
            }

            // Copy the centre of the chosen domain block. 8-bit samples in
            // a vector kernel (the contrast table's float steps, lane by lane).
            const T* centre = src + ptrdiff_t(Yb + 2) * ss + (Xb + 2);
            // The match was made against the halved block, but the samples are copied at full
            // size. The middle 2 × 2 of the halved form covers the middle 4 × 4 of the source
            // block, starting 2 rows and columns in, and this is where the doubled detail comes
            // from.
            if (sizeof(T) == 1 && mBrightnessCopy && finishVectors) {
                if constexpr (sizeof(T) == 1)
                    kernels::ZoomContrastCopy(centre, ss, out, ds, mContrastFactor, int32_t(bestO), mMinValue,
                                              mMaxValue);
            } else if (mBrightnessCopy) {
                // Contrast first, then the brightness offset, then the limits. With factor 1, a
                // block mean of 90 and a chosen mean of 100, the offset is -10 and a sample of 120
                // becomes 110.
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        out[r * ds + c] = T(ClampValue(Contrast(Wide(centre[r * ss + c])) + bestO));
            } else {
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        out[r * ds + c] = centre[r * ss + c];
            }
            if (finishVectors)
                modes[j + 1] = modes[j + 2] = kernels::kZoomFinishRefine;
            else
                RefineBlock(b + ss + 1, ss, out, ds);
        }
        // Finishes the two centre rows of this block row. For i = 4 these are source rows 5 and 6,
        // written to output rows 10 to 13. It has to follow the loop over j, since refinement
        // starts from the samples copied there.
        if constexpr (sizeof(T) <= 2) {
            // Each block's steps read the source and write its own output
            // block only, so they may wait for the end of the row.
            if (finishVectors && centres > 0)
                for (int32_t y = i + 1; y <= i + 2; ++y)
                    kernels::ZoomFinishRow(src + ptrdiff_t(y) * ss + 1, ss, dst + ptrdiff_t(2 * y) * ds + 2,
                                           ds, modes + 1, centres, finish);
        }
    }
    // One addition per pass keeps the shared atomics out of the block loop.
    if constexpr (kCount) AddZoomCounters(counts);
}

// Doubles the centre 2 × 2 of a flat block from the slope at each sample. The differences between
// opposite neighbours are multiplied by 2^shift and divided by 64, and the 32 in the base rounds.
// At shift 3, a sample of 100 with 90 above, 110 below and equal sides gives 98 in its upper pair
// and 103 in its lower pair.
template <typename T>
void ZOOM<T>::InterpolateGradient(const T* centre, ptrdiff_t ss, T* out, ptrdiff_t ds) const {
    const Wide scale = Wide(1) << mGradientShift;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            const T* p = centre + a * ss + b;
            const Wide c = p[0], u = p[-ss], w = p[ss], l = p[-1], r = p[1];
            const Wide gy = (w - u) * scale, gx = (r - l) * scale;
            const Wide base = 64 * c + 32;
            T* o = out + 2 * a * ds + 2 * b;
            o[0] = T(ClampLimited((base - gy - gx) >> 6));
            o[1] = T(ClampLimited((base - gy + gx) >> 6));
            o[ds] = T(ClampLimited((base + gy - gx) >> 6));
            o[ds + 1] = T(ClampLimited((base + gy + gx) >> 6));
        }
}

// Finds which diagonal of the block changes least and splits the centre square along it into two
// triangles, each interpolated linearly from its three corners. The corner samples A, B, C and E
// reappear unchanged at the output block's corners. It reads the whole 4 × 4 block, starting at
// corner.
template <typename T>
void ZOOM<T>::InterpolateDirectional(const T* corner, ptrdiff_t ss, T* out, ptrdiff_t ds) const {
    using W = int64_t;
    auto n = [&](int r, int c) -> W { return corner[r * ss + c]; };
    static constexpr int kCells[8][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}};
    int mainVotes = 0, antiVotes = 0;
    // Each listed 2 × 2 cell votes for the diagonal with the smaller difference, and equal
    // differences count for the anti-diagonal. With eight votes a 4 to 4 tie is possible, and the
    // test below then takes the main diagonal.
    for (const auto& cell : kCells) {
        const int r = cell[0], c = cell[1];
        const W mainDiff = Abs<W>(n(r, c) - n(r + 1, c + 1));
        const W antiDiff = Abs<W>(n(r, c + 1) - n(r + 1, c));
        if (mainDiff < antiDiff)
            ++mainVotes;
        else
            ++antiVotes;
    }
    const W A = n(1, 1), B = n(1, 2), C = n(2, 1), E = n(2, 2);
    for (int p = 0; p < 4; ++p)
        for (int q = 0; q < 4; ++q) {
            W o;
            // The weights are not negative and add up to 3 in each formula, so a result cannot
            // leave the range of its three samples and needs no clamping. For p = q = 1 in the
            // upper triangle, 30, 60 and 90 give 60.
            if (antiVotes > mainVotes) {
                if (p + q > 3)
                    o = ((3 - p) * B + (3 - q) * C + (p + q - 3) * E) / 3;
                else
                    o = ((3 - p - q) * A + q * B + p * C) / 3;
            } else {
                if (q < p)
                    o = ((3 - p) * A + (p - q) * C + q * E) / 3;
                else
                    o = ((3 - q) * A + (q - p) * B + p * E) / 3;
            }
            out[p * ds + q] = T(o);
        }
}

// Shows which blocks were judged flat by filling them with one constant, 128 for each sample type.
template <typename T> void ZOOM<T>::MarkFlatBlock(T* out, ptrdiff_t ds) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r * ds + c] = T(128);
}

namespace {

// The correction of one direction of the gradient-consistency step: g the
// source's central difference, m the output group's step. Halves and eighths
// truncate toward zero, as the float products they stand for.
template <typename W> inline W GradientStep(W g, W m) {
    const W sg = g < 0 ? -1 : 1;
    const W sm = m < 0 ? -1 : 1;
    const W am = Abs(m), ag = Abs(g);
    // The caller adds the result on one side and subtracts it on the other, so the step m changes
    // by twice as much. For g = -8 and m = 20 this returns 10, which levels the step to 0.
    if (sg != sm) return sm * (am >> 1);
    // Too steep a step is brought down to the source's: g = 8 and m = 20 return 6, leaving 20 - 12
    // = 8. Too shallow a step is raised only by a quarter of the gap: g = 20 and m = 4 return -2,
    // which makes it 8.
    if (am >= ag) return sg * ((am - ag) >> 1);
    return -sg * ((ag - am) >> 3);
}

} // namespace

// Adjusts the four output samples of each centre sample in two optional stages. The first brings
// their steps closer to the source's gradient, the second brings their mean back to the source
// sample. The order matters, since the first stage can be limited by clamping and so shift the
// mean.
template <typename T> void ZOOM<T>::RefineBlock(const T* centre, ptrdiff_t ss, T* out, ptrdiff_t ds) const {
    using F = std::conditional_t<sizeof(T) == 4, double, float>;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            const T* p = centre + a * ss + b;
            const Wide c = p[0], u = p[-ss], w = p[ss], l = p[-1], r = p[1];
            T* o = out + 2 * a * ds + 2 * b;
            Wide o00 = o[0], o01 = o[1], o10 = o[ds], o11 = o[ds + 1];
            if (mGradientCorrection) {
                // Both corrections are computed from the samples as they were, before either is
                // applied.
                const Wide h = GradientStep<Wide>(r - l, ((o01 + o11 + 1) >> 1) - ((o00 + o10 + 1) >> 1));
                const Wide v = GradientStep<Wide>(w - u, ((o10 + o11 + 1) >> 1) - ((o00 + o01 + 1) >> 1));
                // For 8-bit samples each correction is at most 127, so the sums stay within -254
                // to 509 and inside the clamp table.
                const Wide n00 = ClampValue(o00 + h + v), n01 = ClampValue(o01 - h + v);
                const Wide n10 = ClampValue(o10 + h - v), n11 = ClampValue(o11 - h - v);
                o00 = n00, o01 = n01, o10 = n10, o11 = n11;
            }
            if (mBackProjection) {
                // The source sample and its eight neighbours bound the result, so the correction
                // cannot push an output sample beyond its surroundings.
                Wide lo = c, hi = c;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const Wide q = p[dy * ss + dx];
                        lo = std::min(lo, q);
                        hi = std::max(hi, q);
                    }
                // Moves all four samples by the same step until their mean meets c. With c = 100
                // and samples 90, 94, 98, 102, the mean is 96 and the full step is 4; at
                // smoothness 25 the steps are 3 and then 1. The limits can stop the mean from ever
                // reaching c, which is why the passes are capped.
                for (int pass = 0; pass < 10; ++pass) {
                    const Wide x = c - ((o00 + o01 + o10 + o11 + 2) >> 2);
                    Wide step;
                    if (mSmoothnessZero)
                        step = x >= 0 ? x : x + 1; // trunc(x + 0.5)
                    else
                        step = Wide(F(x) * F(mSmoothFactor) + F(0.5));
                    o00 = std::min(std::max(o00 + step, lo), hi);
                    o01 = std::min(std::max(o01 + step, lo), hi);
                    o10 = std::min(std::max(o10 + step, lo), hi);
                    o11 = std::min(std::max(o11 + step, lo), hi);
                    // Tested after the limits are applied, so samples whose mean is already right
                    // are still held between lo and hi.
                    if (step == 0) break;
                }
            }
            o[0] = T(o00);
            o[1] = T(o01);
            o[ds] = T(o10);
            o[ds + 1] = T(o11);
        }
}

// The template bodies are defined in this source file, so the sample types used elsewhere must be
// instantiated here. A new sample type needs its own line below.
#define ZOOM_INSTANTIATE(T)                                                                                  \
    template class ZOOM<T>;                                                                                  \
    template int32_t ZoomPlaneOf<T>(const ImageView&, ZoomPlane<T>&);                                        \
    template int32_t ZoomReplicateDouble<T>(const ImageView&, const ImageView&);                             \
    template void ZoomBilinearRegion<T>(const ZoomPlane<T>&, const ZoomPlane<T>&, int32_t, int32_t, int32_t, \
                                        int32_t);                                                            \
    template void ZoomBilinearDouble<T>(const ZoomPlane<T>&, const ZoomPlane<T>&);                           \
    template void ZoomBilinearDoubleFrame<T>(const ZoomPlane<T>&, const ZoomPlane<T>&, int32_t);

ZOOM_INSTANTIATE(uint8_t)
ZOOM_INSTANTIATE(uint16_t)
ZOOM_INSTANTIATE(int32_t)

} // namespace stng
