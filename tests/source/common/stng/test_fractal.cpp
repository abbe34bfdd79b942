// The power-of-two scalers: the two-times frame, the fractal zoom core (its
// tables, block search, interpolation and refinement), the fast fractal zoom,
// and both through the handle interface at every factor.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <tuple>
#include <utility>

#include "stng_core/fazoo.h"
#include "stng_core/scalecopier.h"
#include "stng_core/zoom.h"
#include "stng_core/zoomtemplate.h"
#include "zoom_test_support.h"

using namespace stng;
using namespace zoomtest;

namespace {

// One component plane in its own store.
template <typename T> struct Plane {
    SimpleImageStore store;
    // The view refers to the store by address, so a copied Plane would still have its view on the
    // original's samples. Build one in place and keep it alive as long as a scaler uses its view.
    ImageView view;
    int rows, columns;
    // The rectangle is top, left, bottom, right, so rows come before columns everywhere here. The
    // default sample size is the full unsigned width of T; the cast to size_t comes before the
    // product so that the count isn't computed in int.
    Plane(int r, int c, int16_t bits = int16_t(sizeof(T) * 8))
        : store(bits, size_t(r) * c), rows(r), columns(c) {
        EXPECT_EQ(store.Allocate(), 0);
        view = ImageView(Rect{0, 0, r, c}, &store);
        // Every sample starts as 0x5A (90), so an output that a doubling leaves unwritten keeps a
        // known value and shows up in the comparisons, instead of holding whatever was in memory.
        for (int y = 0; y < r; ++y)
            for (int x = 0; x < c; ++x)
                at(y, x) = T(0x5A);
    }
    T& at(int y, int x) { return reinterpret_cast<T*>(store.Buffer())[size_t(y) * columns + x]; }
    T at(int y, int x) const { return reinterpret_cast<const T*>(store.Buffer())[size_t(y) * columns + x]; }
    T* data() { return reinterpret_cast<T*>(store.Buffer()); }
};

// A linear congruential generator, so one seed gives the same noise on every machine. The low bits
// of such a generator repeat after short periods, hence the shift by 8. That leaves 24 bits, so
// maxValue has to stay below 2^24 for the whole range to be reached; 65535 is the largest used
// here.
template <typename T> void FillNoise(Plane<T>& p, uint32_t seed, int maxValue) {
    uint32_t s = seed * 747796405u + 1u;
    for (int y = 0; y < p.rows; ++y)
        for (int x = 0; x < p.columns; ++x) {
            s = s * 1664525u + 1013904223u;
            p.at(y, x) = T((s >> 8) % uint32_t(maxValue + 1));
        }
}

// Reference bilinear doubling of one output sample.
template <typename T> int64_t BilinearAt(const Plane<T>& s, int oy, int ox) {
    // An even output coordinate lies on a source sample and an odd one halfway to the next. Past
    // the last row or column the neighbour is clamped to the edge sample, so the last odd output
    // repeats the one before it. Halves round up: 0 and 10 give (0 + 10 + 1) >> 1 = 5, and 0, 10,
    // 20, 30 give 62 >> 2 = 15.
    const int y = oy / 2, x = ox / 2, a = oy & 1, b = ox & 1;
    const int y1 = std::min(y + 1, s.rows - 1), x1 = std::min(x + 1, s.columns - 1);
    const int64_t v = s.at(y, x), r = s.at(y, x1), w = s.at(y1, x), q = s.at(y1, x1);
    if (!a && !b) return v;
    if (!a) return (v + r + 1) >> 1;
    if (!b) return (v + w + 1) >> 1;
    return (v + r + w + q + 2) >> 2;
}

// The fixed starting point for the tests that drive the core directly, so that their worked
// numbers don't depend on the library's own defaults. A gradient shift of s weighs the central
// difference by 2^s / 64: 3 gives 1/8 and 5 gives 1/2.
ScaleGlobalOptions DefaultOptions() {
    ScaleGlobalOptions o{};
    o.zoomBrightnessCopy = 1;
    o.zoomBackProjectionClamp = 1;
    o.zoomGradientCorrection = 1;
    o.zoomGreyDebugFill = 0;
    o.zoomDirectionalInterpolation = 0;
    o.zoomLumaGradientShift = 3;
    o.zoomChromaGradientShift = 3;
    o.zoomContrastFactor = 0.875f;
    o.zoomBusyThreshold = 25;
    o.zoomSmoothness = 0;
    o.reductionStepsPerOctave = 2;
    return o;
}

// A core with 8-bit tables built and the given options loaded.
struct Core8 {
    // Constructed without the penalty. The refinement tests call single steps such as RefineBlock
    // without a Zoom before them, so the tables and options have to be loaded here first.
    ZOOM<uint8_t> zoom{0};
    ScaleGlobalOptions options = DefaultOptions();
    Core8() { Load(); }
    // To be called again after each change to options, before the next step is run: the core takes
    // the values over in LoadOptions. SetupTables can be repeated freely, since it keeps tables
    // that already cover the range.
    void Load() {
        zoom.SetOptions(&options);
        zoom.LoadOptions();
        EXPECT_EQ(zoom.SetupTables(0, 255), 0);
    }
};

} // namespace

// ===========================================================================
// Tables
// ===========================================================================

TEST(ZoomTables, DomainOffsetsRunRingByRingClockwise) {
    // Pairs are {dy, dx}. A ring holds the offsets with the same |dy| + |dx|; it starts at the top
    // and runs through right, bottom and left. These 14 entries cover ring 1 (4 offsets), ring 2
    // (8) and the first two of ring 3.
    const std::pair<int, int> head[] = {{-1, 0}, {0, 1}, {1, 0},  {0, -1}, {-2, 0},  {-1, 1}, {0, 2},
                                        {1, 1},  {2, 0}, {1, -1}, {0, -2}, {-1, -1}, {-3, 0}, {-2, 1}};
    for (size_t k = 0; k < std::size(head); ++k) {
        EXPECT_EQ(kDomainOffsets[k].dy, head[k].first) << k;
        EXPECT_EQ(kDomainOffsets[k].dx, head[k].second) << k;
    }
    // Rings 1 to 3 hold 4 + 8 + 12 = 24 offsets, so ring 4 starts at index 24 and (-2, -2), its
    // fifteenth entry, is at 24 + 14 = 38.
    EXPECT_EQ(kDomainOffsets[38].dy, -2); // the centred block, 39th
    EXPECT_EQ(kDomainOffsets[38].dx, -2);
    // Ring 8: (-8,0) (-7,1) ... (0,8) (1,7) ... (7,1), and nothing more.
    for (int k = 0; k <= 8; ++k) {
        // Rings 1 to 7 hold 4 x (1 + ... + 7) = 112 offsets, so ring 8 starts at index 112. This
        // first quarter runs from the top, (-8, 0), to the right end, (0, 8), at index 120.
        EXPECT_EQ(kDomainOffsets[112 + k].dy, -8 + k);
        EXPECT_EQ(kDomainOffsets[112 + k].dx, k);
    }
    // The second quarter starts at k = 1 because (0, 8) was already checked at index 120. It stops
    // at (7, 1), one short of the bottom end.
    for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(kDomainOffsets[120 + k].dy, k);
        EXPECT_EQ(kDomainOffsets[120 + k].dx, 8 - k);
    }
    // Two rules for the whole table: no offset occurs twice, and the distance never falls from one
    // entry to the next, so nearer blocks come before farther ones.
    std::set<std::pair<int, int>> seen;
    int ring = 1;
    for (const DomainOffset& o : kDomainOffsets) {
        const int d = std::abs(o.dy) + std::abs(o.dx);
        EXPECT_GE(d, ring);
        ring = d;
        EXPECT_TRUE(seen.insert({o.dy, o.dx}).second) << int(o.dy) << "," << int(o.dx);
    }
    // The block's own place is not among the offsets, and neither is (8, 0), with which ring 8
    // would go on.
    EXPECT_EQ(seen.count({0, 0}), 0u);
    EXPECT_EQ(seen.count({8, 0}), 0u);
}

TEST(ZoomTables, EightBitTablesHoldTheirExactValues) {
    ZOOM<uint8_t> z(0);
    ASSERT_EQ(z.SetupTables(0, 255), 0);
    EXPECT_EQ(z.TableBits(), 8);
    EXPECT_EQ(z.ClampLimit(), 512);
    // Both tables accept negative indices, from -512 up to 511 for 8-bit samples. That leaves room
    // for intermediate values outside 0..255: -1 clamps to 0 and 256 to 255.
    for (int d = -512; d < 512; ++d) {
        EXPECT_EQ(z.SquareTableEntry(d), d * d);
        EXPECT_EQ(z.ClampTableEntry(d), d < 0 ? 0 : (d > 255 ? 255 : d));
    }
    z.SetContrast(0.875f);
    // The products are rounded to the nearest level with halves going up: 4 x 0.875 = 3.5 gives 4,
    // 100 gives 87.5 and so 88, 255 gives 223.125 and so 223. The factor 0.875 is exact in binary,
    // so the float products are exact too.
    const std::pair<int, int> spots[] = {{0, 0}, {1, 1},    {2, 2},     {3, 3},
                                         {4, 4}, {100, 88}, {128, 112}, {255, 223}};
    for (auto [v, want] : spots)
        EXPECT_EQ(z.ContrastTableEntry(v), want) << v;
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(z.ContrastTableEntry(v), int(std::floor(float(v) * 0.875f + 0.5f))) << v;
    // 255 x 0.5 = 127.5 rounds to 128; a table left from the earlier factor would still answer
    // 223.
    z.SetContrast(0.5f);
    EXPECT_EQ(z.ContrastTableEntry(255), 128); // refilled for the new factor
}

TEST(ZoomTables, RangesRebuildOnlyWhenNotCovered) {
    // TableBuilds counts real constructions, which tells a kept table from one rebuilt with the
    // same contents. One core is taken through the ranges in turn, so the order of these calls
    // matters.
    ZOOM<uint16_t> z(0);
    ASSERT_EQ(z.SetupTables(0, 4095), 0); // 12-bit samples
    EXPECT_EQ(z.TableBuilds(), 1u);
    EXPECT_EQ(z.MaxValue(), 4095);
    ASSERT_EQ(z.SetupTables(0, 4095), 0);
    EXPECT_EQ(z.TableBuilds(), 1u);
    ASSERT_EQ(z.SetupTables(0, 65535), 0); // 16-bit after 12-bit: rebuilt
    EXPECT_EQ(z.TableBuilds(), 2u);
    EXPECT_EQ(z.TableBits(), 16);
    ASSERT_EQ(z.SetupTables(0, 4095), 0); // inside the recorded range: kept
    EXPECT_EQ(z.TableBuilds(), 2u);
    // The narrower request leaves the recorded range at 0..65535. A core that served 16-bit
    // samples therefore doesn't go back to a limit of 4095 when 12-bit samples follow.
    EXPECT_EQ(z.MaxValue(), 65535);
    // Release drops the recorded coverage along with the tables, so the same range that was
    // covered a moment ago has to be built again.
    z.Release();
    EXPECT_FALSE(z.HasTables());
    ASSERT_EQ(z.SetupTables(0, 65535), 0);
    EXPECT_EQ(z.TableBuilds(), 3u);

    ZOOM<int32_t> s(0); // 17-bit signed samples
    // A negative sample size stands for signed samples. The range is symmetric, -65535 to 65535,
    // and its 131071 values need 17 bits.
    ASSERT_EQ(s.SetupTables(ImageStore::MinSampleValue(-17), ImageStore::MaxSampleValue(-17)), 0);
    EXPECT_EQ(s.MinValue(), -65535);
    EXPECT_EQ(s.MaxValue(), 65535);
    EXPECT_EQ(s.TableBits(), 17);
    EXPECT_EQ(s.ClampValue(-70000), -65535);
    EXPECT_EQ(s.ClampValue(70000), 65535);
}

// ===========================================================================
// Fallback doublings and the frame band
// ===========================================================================

TEST(ZoomCore, TinySourcesReplicateOrDoubleBilinearly) {
    // 1 x C and R x 1: replication.
    for (auto [r, c] : {std::pair{1, 40}, std::pair{40, 1}, std::pair{1, 1}}) {
        // A side of 1 has no second sample to interpolate towards, so each sample simply becomes a
        // 2 x 2 group. The penalty is requested here, and still no tables are built on this path.
        Plane<uint8_t> s(r, c), d(2 * r, 2 * c);
        FillNoise(s, 3, 255);
        ZOOM<uint8_t> z(1);
        ASSERT_EQ(z.Zoom(s.view, d.view), 0);
        for (int y = 0; y < 2 * r; ++y)
            for (int x = 0; x < 2 * c; ++x)
                EXPECT_EQ(d.at(y, x), s.at(y / 2, x / 2));
        EXPECT_FALSE(z.HasTables());
    }
    // The worked 2 x 2 example.
    Plane<uint8_t> s(2, 2), d(4, 4);
    // The output at (1, 1) is the mean of all four samples, (0 + 10 + 20 + 30 + 2) >> 2 = 15.
    // There is no neighbour past the edge, so column 3 repeats column 2 and row 3 repeats row 2.
    s.at(0, 0) = 0, s.at(0, 1) = 10, s.at(1, 0) = 20, s.at(1, 1) = 30;
    ZOOM<uint8_t> z(0);
    ASSERT_EQ(z.Zoom(s.view, d.view), 0);
    const int want[4][4] = {{0, 5, 10, 10}, {10, 15, 20, 20}, {20, 25, 30, 30}, {20, 25, 30, 30}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(d.at(y, x), want[y][x]) << y << "," << x;
    // Smaller side up to 16: bilinear everywhere, no tables.
    Plane<uint16_t> s16(16, 100), d16(32, 200);
    // 16 is the last size that stays bilinear, and it is the smaller side that decides: 100
    // columns don't help. The next test starts at 17, the first size with a block pass.
    FillNoise(s16, 5, 65535);
    ZOOM<uint16_t> z16(0);
    ASSERT_EQ(z16.Zoom(s16.view, d16.view), 0);
    EXPECT_FALSE(z16.HasTables());
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(d16.at(y, x), BilinearAt(s16, y, x)) << y << "," << x;
}

TEST(ZoomCore, FractalPathKeepsTheBilinearFrameAndRewritesTheRest) {
    // 17 is the smallest side that reaches the block pass. With the 3 extra columns each source
    // has one odd and one even side, so both widths of the frame are met in one picture.
    for (int size : {17, 20, 33}) {
        Plane<uint8_t> s(size, size + 3), d(2 * size, 2 * (size + 3));
        FillNoise(s, uint32_t(size), 255);
        ZOOM<uint8_t> z(0);
        ScaleGlobalOptions o = DefaultOptions();
        z.SetOptions(&o);
        ASSERT_EQ(z.Zoom(s.view, d.view), 0);
        EXPECT_TRUE(z.HasTables());
        // Blocks of 4 x 4 outputs start at output 2, and whole blocks only are laid. For a side of
        // 20, 40 - 2 - 2 = 36 outputs make 9 blocks and leave 2 at the far end; for 17, 34 - 2 - 4
        // = 28 make 7 blocks and leave 4.
        auto tail = [](int n) { return (n % 2) ? 4 : 2; };
        int differing = 0;
        for (int y = 0; y < d.rows; ++y)
            for (int x = 0; x < d.columns; ++x) {
                const bool frame =
                    y < 2 || x < 2 || y >= d.rows - tail(size) || x >= d.columns - tail(size + 3);
                // Outputs outside the blocks must equal the bilinear reference exactly. Inside
                // them a single sample may agree with it by chance, so there the differences are
                // only counted.
                if (frame)
                    ASSERT_EQ(d.at(y, x), BilinearAt(s, y, x)) << size << ": " << y << "," << x;
                else
                    differing += d.at(y, x) != BilinearAt(s, y, x);
            }
        EXPECT_GT(differing, d.rows * d.columns / 4) << "the block pass rewrites the interior";
    }
}

// Both sides must double exactly: 20 x 20 into 40 x 39 is refused with its own status rather than
// cropped. The second call has the right geometry, so only the sample width can be the reason for
// its refusal.
TEST(ZoomCore, WrongGeometryAndUnsupportedViewsAreRefused) {
    Plane<uint8_t> s(20, 20), d(40, 39), wide(40, 40);
    ZOOM<uint8_t> z(0);
    EXPECT_EQ(z.Zoom(s.view, d.view), kZoomStatusGeometry);
    ZOOM<uint16_t> z16(0); // 8-bit samples given to the 16-bit core
    EXPECT_EQ(z16.Zoom(s.view, wide.view), kZoomStatusUnsupportedView);
}

// ===========================================================================
// Block pass
// ===========================================================================

TEST(ZoomBlocks, RampIsNeverSearchedAndComesFromTheGradient) {
    Plane<uint8_t> s(24, 40), d(48, 80), expect(48, 80);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            s.at(y, x) = uint8_t(50 + x);
    // Counting is switched on outside the core object, and the counters add up over calls. Hence
    // the order: switch on, reset, zoom, read, switch off, so that other tests neither count nor
    // disturb these figures.
    SetZoomCounting(true);
    ResetZoomCounters();
    ZOOM<uint8_t> z(0);
    ScaleGlobalOptions o = DefaultOptions();
    z.SetOptions(&o);
    ASSERT_EQ(z.Zoom(s.view, d.view), 0);
    const ZoomCounters n = ReadZoomCounters();
    SetZoomCounting(false);
    // A side of n gives n / 2 - 1 blocks: 24 rows give 11 and 40 columns 19. No block is textured,
    // so not one candidate is scored.
    EXPECT_EQ(n.blocks, uint64_t(11 * 19));
    EXPECT_EQ(n.texturedBlocks, 0u);
    EXPECT_EQ(n.candidatesScored, 0u);
    // Each interior output is the centre sample -/+ 1/8 of its central
    // difference (2): c - 0.25 and c + 0.25 round to c.
    for (int y = 2; y < 46; ++y)
        for (int x = 2; x < 78; ++x)
            EXPECT_EQ(d.at(y, x), s.at(y / 2, x / 2)) << y << "," << x;
}

TEST(ZoomBlocks, BusyThresholdIsExclusive) {
    // A checkerboard of amplitude a: every 4x4 block has the texture
    // measure a*a/4 exactly (36 for a = 12).
    Plane<uint8_t> s(20, 20), d(40, 40);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            s.at(y, x) = uint8_t(100 + ((x + y) & 1) * 12);
    // Runs one zoom at the given threshold and returns how many blocks it sent to the search. The
    // reset inside keeps the two calls apart; the caller has to switch counting on beforehand.
    auto textured = [&](int threshold) {
        ZOOM<uint8_t> z(0);
        ScaleGlobalOptions o = DefaultOptions();
        o.zoomBusyThreshold = threshold;
        z.SetOptions(&o);
        ResetZoomCounters();
        EXPECT_EQ(z.Zoom(s.view, d.view), 0);
        return ReadZoomCounters().texturedBlocks;
    };
    SetZoomCounting(true);
    // A block is textured only if its measure is greater than the threshold. With 36 against 36
    // none is, and with 35 all 9 x 9 blocks are.
    EXPECT_EQ(textured(36), 0u);
    EXPECT_EQ(textured(35), uint64_t(9 * 9));
    SetZoomCounting(false);
}

TEST(ZoomBlocks, OnlyTheBottomRightBlockOfAnEvenSourceFallsBack) {
    // On a side of 20 the last block covers source samples 17 and 18, and its surround ends at 19,
    // the last sample. On a side of 21 the last block lies in the same place but sample 20 is left
    // over beyond it. The sizes 20 and 34 against 21 cover both cases.
    for (auto [size, fallbacks] : {std::pair{20, 1}, std::pair{21, 0}, std::pair{34, 1}}) {
        Plane<uint8_t> s(size, size), d(2 * size, 2 * size);
        FillNoise(s, 11, 255);
        SetZoomCounting(true);
        ResetZoomCounters();
        ZOOM<uint8_t> z(1);
        ScaleGlobalOptions o = DefaultOptions();
        z.SetOptions(&o);
        ASSERT_EQ(z.Zoom(s.view, d.view), 0);
        const ZoomCounters n = ReadZoomCounters();
        SetZoomCounting(false);
        EXPECT_EQ(n.texturedBlocks, n.blocks) << "noise is textured everywhere";
        EXPECT_EQ(n.fallbackBlocks, uint64_t(fallbacks)) << size;
        // More candidates are scored than completed, so some are given up before their score is
        // finished. Equal counts would mean that this early exit no longer works.
        EXPECT_GT(n.candidatesScored, n.candidatesCompleted);
    }
}

TEST(ZoomBlocks, PenaltyMapOfAnIsolatedSpike) {
    Plane<uint8_t> s(20, 20), d(40, 40);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            s.at(y, x) = 100;
    // The spike lies inside the 8 x 8 block at (0, 0), whose mean is (63 x 100 + 164) / 64 = 101.
    // Averaged down by two, the spike's group is (300 + 164) / 4 = 116. The penalty is the square
    // of what the averaging loses: (63 - 15)^2 = 2304.
    s.at(3, 5) = 164;
    ZOOM<uint8_t> z(1);
    ScaleGlobalOptions o = DefaultOptions();
    z.SetOptions(&o);
    ASSERT_EQ(z.Zoom(s.view, d.view), 0);
    const ImageView& p = z.PenaltyMap();
    // The map for 8-bit samples has 16-bit entries, enough for the largest square, 255 x 255 =
    // 65025, and one entry per source sample, so a row is 20 entries long.
    auto P = [&](int y, int x) {
        return reinterpret_cast<const uint16_t*>(p.Storage()->ComponentBase(0))[y * 20 + x];
    };
    EXPECT_EQ(P(0, 0), 2304); // mean 101, raw 63, halved 116 - 101 = 15: 48 * 48
    EXPECT_EQ(P(10, 10), 0);  // flat
    // An 8 x 8 block starting at row or column 13 or later would reach past the 20 samples (12 + 8
    // = 20 just fits). Those entries are zero instead of being left unset.
    for (int k = 0; k < 20; ++k)
        for (int e = 13; e < 20; ++e) {
            EXPECT_EQ(P(e, k), 0);
            EXPECT_EQ(P(k, e), 0);
        }
}

TEST(ZoomBlocks, SixteenBitPenaltyAndScoresDoNotWrap) {
    // The same spike at full 16-bit contrast: D = 49151, D * D = 2415820801,
    // beyond 16 and 31 bits.
    Plane<uint16_t> s(20, 20), d(40, 40);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            s.at(y, x) = 0;
    // Worked as above: the mean is 65535 / 64 = 1024, the raw deviation 64511 and the halved one
    // 16384 - 1024 = 15360, which leaves 64511 - 15360 = 49151. Its square still fits an unsigned
    // 32-bit entry but would turn negative in a signed one.
    s.at(3, 5) = 65535;
    ZOOM<uint16_t> z(1);
    ScaleGlobalOptions o = DefaultOptions();
    z.SetOptions(&o);
    ASSERT_EQ(z.Zoom(s.view, d.view), 0);
    const auto* P = reinterpret_cast<const uint32_t*>(z.PenaltyMap().Storage()->ComponentBase(0));
    EXPECT_EQ(P[0], 2415820801u);

    // A 16-bit image that is an 8-bit one times 257 zooms to the 8-bit
    // result times 257: the core scales the busy threshold (an 8-bit figure,
    // the same option for both) to the 16-bit range itself. With samples in
    // steps of 64 every mean, square and rounded pair scales exactly, so the
    // search makes the same choices - but only when its squares and scores
    // (up to 16 x 98688^2 here) are not wrapped to 32 bits. Back-projection
    // works to the nearest level of each width, which does not scale: it is
    // off here.
    for (int penalty : {0, 1}) {
        Plane<uint8_t> s8(40, 48), d8(80, 96);
        Plane<uint16_t> w16(40, 48), e16(80, 96);
        FillNoise(s8, 21, 3);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) {
                // The 8-bit sample has to be scaled first, because the next line reads it back.
                // Noise of 0 to 3 becomes 0, 64, 128 or 192, and the 16-bit picture gets up to 192
                // x 257 = 49344.
                s8.at(y, x) = uint8_t(s8.at(y, x) * 64);
                w16.at(y, x) = uint16_t(s8.at(y, x) * 257);
            }
        ScaleGlobalOptions o8 = DefaultOptions(), o16 = DefaultOptions();
        o8.zoomBrightnessCopy = o16.zoomBrightnessCopy = 0; // contrast rounding differs between widths
        o8.zoomBackProjectionClamp = o16.zoomBackProjectionClamp = 0;
        ZOOM<uint8_t> a(penalty);
        ZOOM<uint16_t> b(penalty);
        a.SetOptions(&o8);
        b.SetOptions(&o16);
        ASSERT_EQ(a.Zoom(s8.view, d8.view), 0);
        ASSERT_EQ(b.Zoom(w16.view, e16.view), 0);
        // Counts outputs more than 16 levels away from 257 times the 8-bit result. One 8-bit level
        // is 257 here, so rounding inside the 16-bit core passes, but a different choice in the
        // search would not.
        int far = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 96; ++x)
                far += std::abs(int(e16.at(y, x)) - int(d8.at(y, x)) * 257) > 16;
        EXPECT_EQ(far, 0) << "penalty " << penalty;
    }
}

TEST(ZoomBlocks, ThirtyTwoBitSamplesZoomWithoutOverflow) {
    SimpleImageStore ss(-32, 30 * 30), ds(-32, 60 * 60);
    ASSERT_EQ(ss.Allocate(), 0);
    ASSERT_EQ(ds.Allocate(), 0);
    auto* sp = reinterpret_cast<int32_t*>(ss.Buffer());
    // The largest product, 6 x 300000000, still fits 32 bits. Two samples can differ by
    // 1800000000, so their squares, and the sum of a few samples, need wider arithmetic inside the
    // core.
    for (int i = 0; i < 900; ++i)
        sp[i] = (i % 7) * 300000000 - 900000000; // up to ±9e8
    ZOOM<int32_t> z(1);
    ScaleGlobalOptions o = DefaultOptions();
    z.SetOptions(&o);
    ASSERT_EQ(z.Zoom(ImageView(Rect{0, 0, 30, 30}, &ss), ImageView(Rect{0, 0, 60, 60}, &ds)), 0);
    auto* dp = reinterpret_cast<int32_t*>(ds.Buffer());
    for (int i = 0; i < 3600; ++i) {
        EXPECT_GE(dp[i], -900000000);
        EXPECT_LE(dp[i], 900000000);
    }
    // A constant stays constant on every path.
    for (int i = 0; i < 900; ++i)
        sp[i] = 1000000;
    // The same core runs again, with the tables and maps of the first picture still in place. A
    // constant result shows that nothing of the earlier picture leaks into this one.
    ASSERT_EQ(z.Zoom(ImageView(Rect{0, 0, 30, 30}, &ss), ImageView(Rect{0, 0, 60, 60}, &ds)), 0);
    for (int i = 0; i < 3600; ++i)
        ASSERT_EQ(dp[i], 1000000);
}

// ===========================================================================
// Interpolation and refinement
// ===========================================================================

TEST(ZoomRefine, GradientInterpolation) {
    Core8 core;
    std::array<uint8_t, 16> n{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            n[r * 4 + c] = uint8_t(10 * c); // vertically constant
    std::array<uint8_t, 16> out{};
    // The pointer names the centre at (1, 1), not the corner of the array: the step reads one row
    // and column before it and two after. The 4 x 4 output holds one 2 x 2 group for each of the
    // four centres.
    core.zoom.InterpolateGradient(n.data() + 5, 4, out.data(), 4);
    // Centre 20 between 10 and 30: 18 | 23 in both rows of its group.
    EXPECT_EQ(out[2], 18);
    // Outputs 2, 3, 6 and 7 are the group of centre (1, 2). Its central difference is 30 - 10 =
    // 20, an eighth of which is 2.5, so 17.5 and 22.5 round up to 18 and 23.
    EXPECT_EQ(out[3], 23);
    EXPECT_EQ(out[6], 18);
    EXPECT_EQ(out[7], 23);
    // A constant neighbourhood writes the constant.
    n.fill(77);
    core.zoom.InterpolateGradient(n.data() + 5, 4, out.data(), 4);
    for (uint8_t v : out)
        EXPECT_EQ(v, 77);
    // A steeper shift (chroma: the core was never given component 0).
    core.options.zoomChromaGradientShift = 5;
    // Without this call the core would go on with the shift of 3 and give 18 and 23 again.
    core.Load();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            n[r * 4 + c] = uint8_t(10 * c);
    core.zoom.InterpolateGradient(n.data() + 5, 4, out.data(), 4);
    EXPECT_EQ(out[2], 10); // 20 - 20 * 32 / 64
    EXPECT_EQ(out[3], 30);
}

TEST(ZoomRefine, DirectionalInterpolation) {
    Core8 core;
    std::array<uint8_t, 16> n{}, out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            n[r * 4 + c] = uint8_t(10 * (r + c));
    // This step takes the top left corner of the 4 x 4 neighbourhood, unlike the gradient one. The
    // output's corners are the four centres themselves: 20 at (1, 1), 30 at (1, 2), 40 at (2, 2).
    // Between 20 and 30 the row moves in thirds, and 23.3 and 26.7 come out as 23 and 26.
    core.zoom.InterpolateDirectional(n.data(), 4, out.data(), 4);
    EXPECT_EQ(out[0], 20);
    EXPECT_EQ(out[1], 23);
    EXPECT_EQ(out[2], 26);
    EXPECT_EQ(out[3], 30);
    EXPECT_EQ(out[15], 40);
    // Main-diagonal structure (n = 10 * |r - c|): splits along a-e.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            n[r * 4 + c] = uint8_t(10 * std::abs(r - c));
    // The centres at (1, 1) and (2, 2) are 0 and the other two are 10. A split along the other
    // diagonal would pull the middle of the block towards 10.
    core.zoom.InterpolateDirectional(n.data(), 4, out.data(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(out[k * 5], 0) << "the a-e diagonal stays at its corners' value";
    // The debug fill writes 128 over the whole block, whatever was interpolated into it before.
    core.zoom.MarkFlatBlock(out.data(), 4);
    for (uint8_t v : out)
        EXPECT_EQ(v, 128);
}

TEST(ZoomRefine, BackProjectionSteps) {
    Core8 core;
    // Switched off so that only the back-projection acts on the group; otherwise both corrections
    // would run in the same RefineBlock call.
    core.options.zoomGradientCorrection = 0;
    core.Load();
    // 4x4 source; the group under test belongs to centre (1,1) = 100 with a
    // wide neighbourhood so lo and hi never bind.
    std::array<uint8_t, 16> n{};
    // The eight neighbours of centre (1, 1) hold both 0 and 255, so the limits are the full range.
    // The centre itself is set afterwards, since the loop writes 0 at index 5.
    for (int k = 0; k < 16; ++k)
        n[k] = uint8_t(k % 2 ? 0 : 255);
    n[5] = 100;
    struct Case {
        int start, want;
    };
    // The group moves half the way from its value to the centre's 100, with halves rounding up: 99
    // gives 99.5 and so 100, 101 gives 100.5 and so stays 101, 102 gives 101. A correction rounded
    // the other way would fail on 99 or 101.
    for (Case c : {Case{99, 100}, Case{101, 101}, Case{102, 101}, Case{100, 100}}) {
        std::array<uint8_t, 16> out;
        out.fill(uint8_t(c.start));
        core.zoom.RefineBlock(n.data() + 5, 4, out.data(), 4);
        // Indices 0, 1, 4 and 5 are the 2 x 2 group that belongs to centre (1, 1); the other three
        // groups have centres of their own.
        EXPECT_EQ(out[0], c.want) << c.start;
        EXPECT_EQ(out[1], c.want);
        EXPECT_EQ(out[4], c.want);
        EXPECT_EQ(out[5], c.want);
    }
    // Smoothness 100: nothing is corrected.
    core.options.zoomSmoothness = 100;
    core.Load();
    std::array<uint8_t, 16> out;
    out.fill(90);
    core.zoom.RefineBlock(n.data() + 5, 4, out.data(), 4);
    EXPECT_EQ(out[0], 90);
    // The result stays inside the 3x3 neighbourhood's range.
    core.options.zoomSmoothness = 0;
    core.Load();
    // Half the way from 200 to 70 would be 135, far above the neighbourhood. The 3 x 3 samples
    // range from 60 to 70, so the result is held at 70.
    n.fill(60);
    n[5] = 70;
    out.fill(200);
    core.zoom.RefineBlock(n.data() + 5, 4, out.data(), 4);
    for (int k : {0, 1, 4, 5})
        EXPECT_EQ(out[size_t(k)], 70);
}

TEST(ZoomRefine, GradientCorrectionFlattensAStepAgainstTheSource) {
    Core8 core;
    // With back-projection off, the only thing that can move the group is the check of its slope
    // against the source's.
    core.options.zoomBackProjectionClamp = 0;
    core.Load();
    std::array<uint8_t, 16> n{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            n[r * 4 + c] = uint8_t(10 + 10 * c); // rises to the right
    std::array<uint8_t, 16> out{};
    out[0] = out[4] = 30; // the group falls to the right
    out[1] = out[5] = 10;
    core.zoom.RefineBlock(n.data() + 5, 4, out.data(), 4);
    // The source rises to the right while the group falls from 30 to 10. The contradicting step is
    // removed instead of reversed: both columns become the group's mean, (30 + 10) / 2 = 20.
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[4], out[5]);
    EXPECT_EQ(out[0], 20);
}

// ===========================================================================
// Fast fractal zoom
// ===========================================================================

TEST(Fazoo, LineClassesAndTable) {
    const uint8_t table[16] = {10, 10, 1, 1, 0, 0, 2, 8, 10, 10, 1, 6, 0, 7, 9, 2};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(kFazooClassTable[k], table[k]);
    struct Case {
        std::array<int, 5> line;
        int cls, weight;
    };
    // Each line is five samples in a row, with the one being classified in the middle. The third
    // and fourth cases mirror each other: the step of 190 lies after the centre in one and before
    // it in the other, and counts three times, 570, in both. The last case has a step of 80
    // counted twice.
    const Case cases[] = {
        {{30, 30, 30, 30, 30}, 2, 0},     // flat
        {{10, 20, 30, 40, 50}, 3, 0},     // steady ramp
        {{10, 10, 10, 200, 200}, 0, 570}, // edge on the second side: first side only, three times
        {{10, 10, 200, 200, 200}, 1, 570}, {{0, 50, 10, 60, 0}, 4, 10}, // no monotone transition
        {{0, 0, 40, 80, 80}, 5, 160},                                   // a clean step across c, doubled
    };
    for (const Case& c : cases) {
        const FazooLineClass r = FazooClassifyLine(c.line[0], c.line[1], c.line[2], c.line[3], c.line[4]);
        EXPECT_EQ(r.lineClass, c.cls) << c.line[0] << " " << c.line[1] << " " << c.line[2];
        EXPECT_EQ(r.weight, c.weight) << c.line[0] << " " << c.line[1] << " " << c.line[2];
    }
}

TEST(Fazoo, UniformRampAndEdge) {
    // One object serves three pictures of different sizes, so the maps also have to be refitted
    // and refilled from call to call.
    FAZOO<uint8_t> f;
    {
        Plane<uint8_t> s(8, 8), d(16, 16);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                s.at(y, x) = 77;
        ASSERT_EQ(f.Zoom(s.view, d.view), 0);
        // The maps leave out a border of two samples on each side, so an 8 x 8 source has 4 x 4 =
        // 16 entries. The high half of the byte is the horizontal class and the low half the
        // vertical one; 2 in both means flat in both directions.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(f.ClassMap()[k], 0x22);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(d.at(y, x), 77);
    }
    {
        Plane<uint8_t> s(8, 10), d(16, 20);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
                s.at(y, x) = uint8_t(10 * x);
        ASSERT_EQ(f.Zoom(s.view, d.view), 0);
        // The sample 30 at column 3: class 3 horizontally, 2 vertically, strength 0.
        EXPECT_EQ(f.ClassMap()[1], 0x32);
        EXPECT_EQ(f.StrengthMap()[1], 0);
        // Output rows 6 and 7 and columns 6 and 7 come from source sample (3, 3), which is 30. The
        // two columns lie three levels to either side of it, in the direction of the ramp, and the
        // rows agree because nothing changes vertically.
        for (int r : {6, 7}) {
            EXPECT_EQ(d.at(r, 6), 27);
            EXPECT_EQ(d.at(r, 7), 33);
        }
    }
    {
        Plane<uint8_t> s(8, 10), d(16, 20);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
                s.at(y, x) = x < 5 ? 10 : 200;
        ASSERT_EQ(f.Zoom(s.view, d.view), 0);
        // The last 10 before the edge, at column 4 (map column 2).
        EXPECT_EQ(f.ClassMap()[2], 0x02);
        // The horizontal line around this sample is 10 10 10 200 200, the edge case of the test
        // above: class 0 with weight 570. The sample is thus continued from its own side of the
        // edge.
        EXPECT_EQ(f.StrengthMap()[2], 8);
        for (int r : {6, 7}) {
            // Both outputs stay near 10 instead of moving towards 200 as a bilinear doubling
            // would, whose second column would be 105. This keeps the edge sharp.
            EXPECT_EQ(d.at(r, 8), 10);
            EXPECT_EQ(d.at(r, 9), 11);
        }
    }
}

TEST(Fazoo, SmallSourcesAndMapSizes) {
    FAZOO<uint16_t> f;
    {
        Plane<uint16_t> s(6, 6), d(12, 12);
        FillNoise(s, 2, 65535);
        ASSERT_EQ(f.Zoom(s.view, d.view), 0);
        // A 6 x 6 source leaves 2 x 2 samples inside the border of two, hence 4 map entries. Those
        // samples cover outputs 4 to 7 in each direction; everything around them is the bilinear
        // doubling.
        EXPECT_EQ(f.MapCapacity(), 4u);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                if (y < 4 || y >= 8 || x < 4 || x >= 8) {
                    ASSERT_EQ(d.at(y, x), BilinearAt(s, y, x));
                }
    }
    {
        // A fresh object, because f already holds maps and its capacity wouldn't show whether this
        // source asked for any. A smaller side of 5 is doubled bilinearly throughout and needs
        // none.
        FAZOO<uint16_t> g;
        Plane<uint16_t> s(5, 100), d(10, 200);
        FillNoise(s, 4, 65535);
        ASSERT_EQ(g.Zoom(s.view, d.view), 0);
        EXPECT_EQ(g.MapCapacity(), 0u);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 200; ++x)
                ASSERT_EQ(d.at(y, x), BilinearAt(s, y, x));
    }
    {
        Plane<uint16_t> s(1, 40), d(2, 80);
        FillNoise(s, 6, 65535);
        ASSERT_EQ(f.Zoom(s.view, d.view), 0);
        for (int x = 0; x < 80; ++x)
            EXPECT_EQ(d.at(1, x), s.at(0, x / 2));
    }
    FazooTemplate<uint8_t> a, b;
    // From 4 to 16 takes two doublings, and the maps are sized for the larger source, the 8 x 8
    // picture between them: (8 - 4) x (8 - 4) = 16. The second template has a side of 3 in its
    // only doubling, so it reserves nothing.
    ASSERT_EQ(a.Prepare(Rect{0, 0, 4, 4}, Rect{0, 0, 16, 16}), 0);
    EXPECT_EQ(a.Core().MapCapacity(), 16u);
    ASSERT_EQ(b.Prepare(Rect{0, 0, 3, 50}, Rect{0, 0, 6, 100}), 0);
    EXPECT_EQ(b.Core().MapCapacity(), 0u);
    a.Release();
    EXPECT_EQ(a.Core().MapCapacity(), 0u);
}

// ===========================================================================
// Two-times frame
// ===========================================================================

namespace {

// Records every doubling the driver asks for; doubles by replication.
class RecordingZoom : public Zoom2XCopierTemplate<uint8_t> {
public:
    // What one doubling was asked to do. The two store pointers are only compared to see which
    // buffer was read and written; the sizes and the component are those of the doubling's source.
    struct Step {
        const ImageStore* from;
        const ImageStore* to;
        int rows, columns;
        uint16_t component;
    };
    std::vector<Step> steps;
    // The base class calls this once per doubling and component. Replication makes the final
    // picture easy to predict, so a step that reads the wrong buffer or runs out of order shows in
    // the output as well as in the record.
    int32_t Zoom2X(const ImageView& s, const ImageView& d) override {
        steps.push_back({s.Storage(), d.Storage(), s.Height(), s.Width(), s.Component(0)});
        return ZoomReplicateDouble<uint8_t>(s, d);
    }
};

} // namespace

TEST(TwoTimesFrame, FindsTheDoublingsOrRefuses) {
    struct Case {
        int sR, sC, dR, dC, n;
    };
    // The result is the number of doublings if both sides grow by the same power of two, 0 if
    // neither side grows, and -1 otherwise. A side that grows while the other shrinks or stays, as
    // in 10 x 10 to 12 x 8, is refused, and so is growth from an empty source.
    const Case cases[] = {
        {10, 10, 20, 20, 1},  {10, 10, 40, 40, 2},  {10, 10, 80, 80, 3}, {10, 7, 80, 56, 3},
        {10, 10, 30, 30, -1}, {10, 10, 20, 40, -1}, {10, 10, 5, 5, 0},   {10, 10, 10, 10, 0},
        {10, 10, 10, 20, -1}, {10, 10, 12, 8, -1},  {0, 0, 10, 10, -1},  {0, 0, 0, 0, 0},
        {10, 10, 10, 6, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scale2xImageCopier::FindDoublings(c.sR, c.sC, c.dR, c.dC), c.n)
            << c.sR << "x" << c.sC << " -> " << c.dR << "x" << c.dC;
    // 200 x 0.70710677 is 141.4, which becomes 141.
    const Rect a = ScaleRect(Rect{0, 0, 200, 200}, 0.70710677f);
    EXPECT_EQ(a, (Rect{0, 0, 141, 141}));
    EXPECT_EQ(ScaleRect(Rect{0, 0, 3, 5}, 2.0f), (Rect{0, 0, 6, 10}));
}

TEST(TwoTimesFrame, StepsAlternateSoTheLastLandsInTheDestination) {
    // The source has one component more than the destination, and it must be ignored. The
    // destination is large enough for the biggest case, 6 x 8 by 5 x 8 samples per component.
    PlanarImageStore src(4, 8, 6 * 5), dst(3, 8, size_t(48 * 40));
    ASSERT_EQ(src.Allocate(), 0);
    ASSERT_EQ(dst.Allocate(), 0);
    for (uint16_t c = 0; c < 4; ++c)
        for (int i = 0; i < 30; ++i)
            src.ComponentBase(c)[i] = uint8_t(c * 50 + i);
    for (auto [n, expected] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 3}}) {
        RecordingZoom z;
        const int f = 1 << n;
        ASSERT_EQ(z.Prepare(Rect{0, 0, 6, 5}, Rect{0, 0, 6 * f, 5 * f}), 0);
        // One doubling goes straight to the destination and needs no buffer. With more, the buffer
        // holds one plane of half the final size per side, the largest intermediate picture: 24 x
        // 20 for three doublings.
        EXPECT_EQ(z.WorkingStore().Capacity(), n >= 2 ? size_t(6 * f / 2) * size_t(5 * f / 2) : 0u);
        ASSERT_EQ(z.Copy(ImageView(Rect{0, 0, 6, 5}, &src), ImageView(Rect{0, 0, 6 * f, 5 * f}, &dst)), 0);
        ASSERT_EQ(int(z.steps.size()), 3 * expected) << "three components (the destination has three)";
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < n; ++r) {
                // The record runs through all doublings of one component before the next, hence
                // the index. The target alternates backwards from the end: with three doublings
                // the destination, the buffer, the destination; with two the buffer, then the
                // destination. A fixed order from the start would leave some results in the
                // buffer.
                const RecordingZoom::Step& s = z.steps[size_t(c * n + r)];
                EXPECT_EQ(s.rows, 6 << r);
                EXPECT_EQ(s.to == &dst, ((n - r) & 1) == 1) << "n " << n << " step " << r;
                if (r == 0) {
                    EXPECT_EQ(s.from, &src);
                    EXPECT_EQ(s.component, c);
                }
            }
        for (uint16_t c = 0; c < 3; ++c)
            for (int y = 0; y < 6 * f; ++y)
                for (int x = 0; x < 5 * f; ++x)
                    ASSERT_EQ(dst.ComponentBase(c)[y * 5 * f + x], uint8_t(c * 50 + (y / f) * 5 + x / f));
        z.Release();
        EXPECT_EQ(z.WorkingStore().Capacity(), 0u);
    }
}

TEST(TwoTimesFrame, EqualOrSmallerDestinationReceivesTheSource) {
    // Formerly the destination kept whatever it held.
    SimpleImageStore src(8, 20 * 20), dst(8, 20 * 20);
    ASSERT_EQ(src.Allocate(), 0);
    ASSERT_EQ(dst.Allocate(), 0);
    for (int i = 0; i < 400; ++i)
        src.Buffer()[i] = uint8_t(i * 7);
    for (auto [r, c] : {std::pair{20, 20}, std::pair{20, 14}, std::pair{9, 20}}) {
        // Refilled for every size, so a sample that Copy leaves out keeps 0xEE instead of a
        // correct value from the size before.
        std::memset(dst.Buffer(), 0xEE, 400);
        FractalZoomTemplate<uint8_t> z(1);
        ASSERT_EQ(z.Prepare(Rect{0, 0, 20, 20}, Rect{0, 0, r, c}), 0);
        ASSERT_EQ(z.Copy(ImageView(Rect{0, 0, 20, 20}, &src), ImageView(Rect{0, 0, r, c}, &dst)), 0);
        // The destination receives the top left part of the source, unscaled. The two stores have
        // different row lengths, c and 20, so a copy that ignores this fails on the narrower size.
        for (int y = 0; y < r; ++y)
            for (int x = 0; x < c; ++x)
                ASSERT_EQ(dst.Buffer()[y * c + x], src.Buffer()[y * 20 + x]);
        z.Release();
    }
    // An enlargement that isn't a power of two, or one that differs between the sides, gives an
    // error from Copy itself, even though Prepare was never called.
    FractalZoomTemplate<uint8_t> z(0);
    EXPECT_EQ(z.Copy(ImageView(Rect{0, 0, 10, 10}, &src), ImageView(Rect{0, 0, 30, 30}, &dst)),
              kScale2xStatusNotPowerOfTwo);
    EXPECT_EQ(z.Copy(ImageView(Rect{0, 0, 10, 10}, &src), ImageView(Rect{0, 0, 10, 20}, &dst)),
              kScale2xStatusNotPowerOfTwo);
}

TEST(TwoTimesFrame, FactoryMakesTheLeaves) {
    // The second argument is the sample width in bytes. The factory hands over ownership, so each
    // copier is given back through ReleaseCopier.
    for (ScalerType t : {kFractalScaler, kFractalScalerWithPenalty})
        for (uint16_t w : {1, 2, 4}) {
            ImageCopier* c = CreateScaleCopier(t, w);
            ASSERT_NE(c, nullptr);
            EXPECT_TRUE(c->IsDeletable());
            EXPECT_TRUE(c->NeedsPrepare());
            ReleaseCopier(c);
        }
    ImageCopier* p = CreateScaleCopier(kFractalScalerWithPenalty, 2);
    // The cast relies on the factory returning the 16-bit leaf for a width of 2; the type and the
    // width in the call above must stay in step with it.
    EXPECT_EQ(static_cast<FractalZoomTemplate<uint16_t>*>(p)->Core().HasPenalty(), 1);
    ReleaseCopier(p);
    p = CreateScaleCopier(kFractalScaler, 2);
    EXPECT_EQ(static_cast<FractalZoomTemplate<uint16_t>*>(p)->Core().HasPenalty(), 0);
    ReleaseCopier(p);
    for (uint16_t w : {1, 2}) {
        ImageCopier* f = CreateScaleCopier(kFazooScaler, w);
        ASSERT_NE(f, nullptr);
        ReleaseCopier(f);
    }
    // The fast fractal zoom exists for 1 and 2 bytes only. For 4 the factory returns null, so its
    // callers have to check.
    EXPECT_EQ(CreateScaleCopier(kFazooScaler, 4), nullptr);
}

TEST(TwoTimesFrame, ComponentIndexChoosesTheGradientShift) {
    // Under the reduction scaler the core learns the component: 0 takes the
    // luma shift, any other the chroma shift.
    Plane<uint8_t> s(20, 20), d0(40, 40), d1(40, 40);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            s.at(y, x) = uint8_t(40 + 5 * x);
    ScaleGlobalOptions o = DefaultOptions();
    // With a shift of 6 the difference counts in full (64 / 64), against an eighth for the chroma
    // shift. The high busy threshold keeps the ramp out of the block search, so every block comes
    // from the gradient, where the shift acts. On this ramp the difference is 10: offsets of 10
    // against 1.25.
    o.zoomLumaGradientShift = 6;
    o.zoomBusyThreshold = 1000;
    FractalZoomTemplate<uint8_t> z(0);
    z.SetOptions(&o);
    z.SetComponentIndex(0);
    ASSERT_EQ(z.Copy(s.view, d0.view), 0);
    z.SetComponentIndex(1);
    ASSERT_EQ(z.Copy(s.view, d1.view), 0);
    EXPECT_NE(std::memcmp(d0.data(), d1.data(), 1600), 0);
    EXPECT_EQ(z.Core().Component(), 1);
}

// ===========================================================================
// Through the handle interface
// ===========================================================================

namespace {

struct Shape {
    int channels, bytes;
};

// The mean of every f x f group, rounded.
Picture BoxDown(const Picture& p, int f) {
    // Works on exact multiples only; a remainder at the right or bottom edge would be dropped.
    // Adding half the group size before dividing rounds to nearest, so with f = 2 a sum of 10
    // gives 12 / 4 = 3.
    Picture r = MakePicture(p.width / f, p.height / f, p.channels, p.bytes);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            for (int c = 0; c < p.channels; ++c) {
                int64_t sum = 0;
                for (int v = 0; v < f; ++v)
                    for (int u = 0; u < f; ++u)
                        sum += p.at(x * f + u, y * f + v, c);
                r.at(x, y, c) = uint16_t((sum + f * f / 2) / (f * f));
            }
    return r;
}

} // namespace

class ZoomEndToEnd : public ::testing::TestWithParam<std::tuple<int, Shape>> {};

TEST_P(ZoomEndToEnd, EveryFactorGivesASensibleImage) {
    const auto [quality, shape] = GetParam();
    // Both sides are odd, so the frame at the far edges has its wider form in the first doubling.
    const Picture src = Textured(61, 47, shape.channels, shape.bytes, 7);
    struct Size {
        int w, h;
    };
    // Factors 2, 4, 8 and 3, then an uneven enlargement, one side shrinking, equal size, and one
    // side growing alone. The last ones cannot be reached by doublings, or need none.
    const Size sizes[] = {{122, 94},  {244, 188}, {488, 376}, {183, 141},
                          {150, 100}, {61, 40},   {61, 47},   {90, 47}};
    for (const Size& s : sizes) {
        const Result zoom = Resize(src, s.w, s.h, {quality, 1, false});
        ASSERT_EQ(zoom.setupError, 0) << s.w << "x" << s.h;
        ASSERT_EQ(zoom.runError, 0) << s.w << "x" << s.h;
        const Result cubic = Resize(src, s.w, s.h, {16, 1, false});
        ASSERT_EQ(cubic.runError, 0);
        // Near the bicubic enlargement of the same image (noise is enlarged
        // differently by every method), not equal to it once the size grows.
        EXPECT_GT(PSNR(zoom.picture, cubic.picture), 20.0) << s.w << "x" << s.h;
        // An exact enlargement averages back to its source.
        const int f = s.w / src.width;
        // The division truncates, so the product is checked: 150 / 61 gives 2, but 2 x 61 isn't
        // 150 and the size is skipped. 183 x 141 passes with a factor of 3, and f > 1 leaves out
        // the equal size.
        if (s.w == f * src.width && s.h == f * src.height && f > 1) {
            const double back = PSNR(BoxDown(zoom.picture, f), src);
            EXPECT_GT(back, quality == 15 ? 34.0 : 30.0) << s.w << "x" << s.h;
        }
        // Below twice the width the two methods may well agree, so a difference is only demanded
        // from there on.
        if (s.w >= 2 * src.width) {
            EXPECT_NE(zoom.picture, cubic.picture);
        }
        // The same image from four workers, tile by tile.
        const Result parallel = Resize(src, s.w, s.h, {quality, 4, true});
        ASSERT_EQ(parallel.runError, 0);
        EXPECT_EQ(parallel.picture, zoom.picture) << s.w << "x" << s.h;
    }
    // Equal size: the source comes back (grey is scaled as it is).
    if (shape.channels == 1) {
        EXPECT_EQ(Resize(src, 61, 47, {quality, 1, false}).picture, src);
    }
    // One side shrinking: the power-of-two step copies, bicubic shrinks.
    EXPECT_EQ(Resize(src, 61, 30, {quality, 2, false}).picture, Resize(src, 61, 30, {16, 2, false}).picture);
}

INSTANTIATE_TEST_SUITE_P(QualitiesAndFormats, ZoomEndToEnd,
                         ::testing::Combine(::testing::Values(15, 32),
                                            ::testing::Values(Shape{1, 1}, Shape{3, 1}, Shape{1, 2},
                                                              Shape{3, 2})),
                         [](const ::testing::TestParamInfo<ZoomEndToEnd::ParamType>& i) {
                             // The test framework accepts only letters, digits and underscores in
                             // these names, and they have to be unique; the parts joined here give
                             // names such as Q15RGB8 and Q32Gray16.
                             const Shape s = std::get<1>(i.param);
                             return 'Q' + std::to_string(std::get<0>(i.param)) +
                                    (s.channels == 3 ? "RGB" : "Gray") + std::to_string(8 * s.bytes);
                         });

TEST(ZoomEndToEndTiny, SmallSidesTakeTheSafePaths) {
    // The sizes lie around the points where the paths change: a side of 1, sides below the fast
    // zoom's 6, and 16 against 17 for the fractal core.
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 40}, {16, 16}, {17, 17}, {5, 6}};
    for (int quality : {15, 32})
        for (int bytes : {1, 2})
            for (auto [w, h] : sizes)
                for (int f : {2, 4, 8}) {
                    // A constant picture must come back as exactly the same constant, whichever
                    // path a size takes. This also holds through the three-channel processing,
                    // where a rounding error of one level would show.
                    const Picture flat = Constant(w, h, 3, bytes, bytes == 2 ? 40000 : 140);
                    const Result r = Resize(flat, w * f, h * f, {quality, 1, false});
                    ASSERT_EQ(r.setupError, 0);
                    ASSERT_EQ(r.runError, 0);
                    EXPECT_EQ(r.picture, Constant(w * f, h * f, 3, bytes, bytes == 2 ? 40000 : 140))
                        << quality << " " << w << "x" << h << " x" << f;
                    const Picture tex = Textured(w, h, 1, bytes, 3);
                    // One column more than the exact factor forces a resize after or instead of
                    // the doublings. Only success is asked for here, not particular samples.
                    EXPECT_EQ(Resize(tex, w * f + 1, h * f, {quality, 1, false}).runError, 0);
                }
}

TEST(ZoomEndToEndTiny, TwelveBitGreyStaysInItsRange) {
    // ColorGray_12 is scaled as it is, 12-bit samples in 16-bit words: the
    // cores clamp to 0..4095, not to the word.
    Picture src = Textured(50, 40, 1, 2, 8);
    for (uint16_t& v : src.samples)
        v = uint16_t(v >> 4);
    // One sample is set to the very top of the range, so there is a bright spot next to which an
    // enlargement could overshoot 4095.
    src.samples[0] = 4095;
    for (int quality : {15, 32})
        for (int f : {2, 4}) {
            const Result r = Resize(src, 50 * f, 40 * f, {quality, 1, false, kScaleFormatGray12});
            ASSERT_EQ(r.runError, 0);
            uint16_t top = 0;
            for (uint16_t v : r.picture.samples)
                top = std::max(top, v);
            EXPECT_LE(top, 4095) << quality << " x" << f;
            EXPECT_GT(PSNR(BoxDown(r.picture, f), src), 30.0) << quality << " x" << f;
        }
}

// ===========================================================================
// Options: each switch changes the output where it should, and a job keeps
// the options it was set up with.
// ===========================================================================

namespace {

// Doubles the picture on one worker with exactly these options, so two results can differ only
// through the options or the quality.
Picture ZoomWith(const ScaleGlobalOptions& o, int quality, const Picture& src) {
    return Resize(src, src.width * 2, src.height * 2, {quality, 1, false, -1, &o}).picture;
}

} // namespace

TEST(ZoomOptions, EverySwitchIsHonoured) {
    const ScaleGlobalOptions base = stng::DefaultScaleOptions();
    const Picture src = Textured(48, 40, 3, 1, 9);
    const Picture ref15 = ZoomWith(base, 15, src);
    // One option changed on its own, with whether it must alter the output at quality 15. An
    // expected false is tested as strictly as a true.
    struct Flip {
        const char* name;
        void (*apply)(ScaleGlobalOptions&);
        bool changesPenaltyVariant;
    };
    const Flip flips[] = {
        {"brightness copy", [](ScaleGlobalOptions& o) { o.zoomBrightnessCopy = 0; }, true},
        {"back projection", [](ScaleGlobalOptions& o) { o.zoomBackProjectionClamp = 0; }, true},
        {"gradient correction", [](ScaleGlobalOptions& o) { o.zoomGradientCorrection = 0; }, true},
        {"contrast", [](ScaleGlobalOptions& o) { o.zoomContrastFactor = 0.6f; }, true},
        {"busy threshold", [](ScaleGlobalOptions& o) { o.zoomBusyThreshold = 400; }, true},
        {"smoothness", [](ScaleGlobalOptions& o) { o.zoomSmoothness = 60; }, true},
        {"chroma shift", [](ScaleGlobalOptions& o) { o.zoomChromaGradientShift = 5; }, true},
        // Only the plain fractal scaler consults these two, and the job's
        // copier never gives its core component 0, so the luma shift is the
        // reduction scaler's.
        {"grey debug fill", [](ScaleGlobalOptions& o) { o.zoomGreyDebugFill = 1; }, false},
        {"directional", [](ScaleGlobalOptions& o) { o.zoomDirectionalInterpolation = 1; }, false},
        {"luma shift", [](ScaleGlobalOptions& o) { o.zoomLumaGradientShift = 6; }, false},
    };
    for (const Flip& f : flips) {
        // Each case starts from a new copy of the defaults, so an earlier change can't hide the
        // effect of a later one.
        ScaleGlobalOptions o = base;
        f.apply(o);
        EXPECT_EQ(ZoomWith(o, 15, src) != ref15, f.changesPenaltyVariant) << f.name;
        // The fast fractal zoom reads none of them.
        EXPECT_EQ(ZoomWith(o, 32, src), ZoomWith(base, 32, src)) << f.name;
    }

    // The plain fractal scaler (type 4) through the copier: the two flat-block
    // switches change its output.
    ImageCopier* plain = CreateScaleCopier(kFractalScaler, 1);
    Plane<uint8_t> s(40, 48), d(80, 96), e(80, 96);
    // Both kinds of block are needed: the two switches act on flat blocks only, while the textured
    // half keeps the search in use as well.
    for (int y = 0; y < 40; ++y) // smooth on the left (flat blocks), textured on the right
        for (int x = 0; x < 48; ++x)
            s.at(y, x) = uint8_t(x < 24 ? 60 + x + y / 3 : src.at(x, y, 0));
    ScaleGlobalOptions o = base;
    // The copier keeps the address and reads the options at each Copy. The loop below relies on
    // this: it rewrites o and never calls SetOptions again, so o has to outlive the copier's use
    // of it.
    plain->SetOptions(&o);
    ASSERT_EQ(plain->Copy(s.view, d.view), 0);
    // The plus turns each lambda into a plain function pointer. Without it the two would have
    // different types and couldn't stand in one braced list.
    for (auto flip : {+[](ScaleGlobalOptions& x) { x.zoomGreyDebugFill = 1; },
                      +[](ScaleGlobalOptions& x) { x.zoomDirectionalInterpolation = 1; }}) {
        o = base;
        flip(o);
        ASSERT_EQ(plain->Copy(s.view, e.view), 0);
        EXPECT_NE(std::memcmp(d.data(), e.data(), 80 * 96), 0);
    }
    plain->Release();
    ReleaseCopier(plain);
}

TEST(ZoomOptions, AJobKeepsTheOptionsItWasSetUpWith) {
    OptionsScope scope;
    ScaleGlobalOptions o = scope.Current();
    const Picture src = Textured(40, 30, 1, 1, 4);
    // The reference is made with the same options that are in force when the job is set up below.
    const Picture before = ZoomWith(o, 15, src);

    ScaleHandle h = 0;
    ASSERT_EQ(stng::ScaleCreateWithProcessors(&h, 2), 0);
    ScaleParameterRecord p{};
    p.size = sizeof p;
    p.srcWidth = 40;
    p.srcHeight = 30;
    p.dstWidth = 80;
    p.dstHeight = 60;
    p.mode = kScaleFormatGray8 | kScaleRowsTopDown | kScaleLayoutInterleaved;
    p.quality = 15;
    // The options are taken over at this point. Moving the change below to before this call would
    // make the comparison with the reference fail.
    ASSERT_EQ(ScaleSetup(h, &p), 0);
    // Changed between set-up and run: must not reach the running job.
    ScaleGlobalOptions changed = o;
    // Several options that affect quality 15 are changed at once, and strongly, so even a job that
    // picked up only some of them would give a different picture.
    changed.zoomBrightnessCopy = 0;
    changed.zoomContrastFactor = 0.3f;
    changed.zoomBusyThreshold = 1;
    changed.zoomSmoothness = 90;
    scope.Set(changed);
    std::vector<uint8_t> in(40 * 30), out(80 * 60);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            in[size_t(y * 40 + x)] = uint8_t(src.at(x, y, 0));
    ASSERT_EQ(RunWholeBuffers(h, in.data(), 40, out.data(), 80), 0);
    ASSERT_EQ(ScaleFinish(h), 0);
    ASSERT_EQ(ScaleDestroy(h), 0);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(out[size_t(y * 80 + x)], before.at(x, y, 0)) << y << "," << x;
    // Shows that the changed options do make a difference for this source. Otherwise the
    // comparison above would also pass for a job that read them late.
    EXPECT_NE(ZoomWith(changed, 15, src), before);
}
