// One photograph at 8 and at 16 bits goes through the same paths of the
// power-of-two scalers: their thresholds are 8-bit figures scaled to the
// sample range, so a 16-bit block is textured (fractal zoom) or an edge (fast
// fractal zoom) exactly when its 8-bit twin is, and the 16-bit result brought
// back to 8 bits stays within a level of the 8-bit one.
//
// The results cannot agree sample for sample, and the fractal zoom's cannot
// all stay within a level: the block search compares means and halved
// samples that 16 bits carry with 8 more bits, so near ties between candidate
// blocks fall differently, and the copy of a chosen block differs by up to
// a level (contrast scaling and offset rounded at each width). The
// refinement then turns such sub-level differences into several levels: its
// gradient step flattens or steepens a 2x2 group by the sign of the group's
// own step (0 counting as rising), and its back-projection rounds half
// toward zero and clamps on every pass. On the photograph at x2 (quality 15),
// of 1002 textured blocks that choose the same domain at both widths, 642
// differ by more than a level after refinement, 1 with both steps off. So
// the fractal zoom and the reduction scaler built on it are held to most
// samples within a level and a small mean difference; the fast fractal zoom,
// which has no search, to nearly all.

#include <gtest/gtest.h>

#include "stng_core/fazoo.h"
#include "stng_core/zoom.h"
#include "zoom_test_support.h"

using namespace stng;
using namespace zoomtest;

namespace {

Picture To16(const Picture& p) {
    Picture q = p;
    q.bytes = 2;
    for (uint16_t& v : q.samples)
        v = uint16_t(v * 257);
    return q;
}

Picture To8(const Picture& p) {
    Picture q = p;
    q.bytes = 1;
    for (uint16_t& v : q.samples)
        v = uint16_t((v + 128) / 257);
    return q;
}

// Smooth shading, a soft-edged disc, a band of ripples, a hard diagonal edge
// and a level of grain: the mix of flat and textured blocks a photograph has.
Picture DepthScene(int w, int h) {
    Picture p = MakePicture(w, h, 1, 1);
    uint32_t state = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 60.0 + 90.0 * y / h + 30.0 * x / w;
            const double r = std::hypot(x - 0.35 * w, y - 0.4 * h);
            v += 70.0 / (1.0 + std::exp((r - 0.22 * h) / 1.5));
            if (y > 0.7 * h) v += 18.0 * std::sin(x * 1.3 + y * 0.4);
            if (x > 0.6 * w && y < 0.55 * h && x - 0.6 * w > y * 0.5) v = 0.6 * v + 40.0;
            state = state * 1664525u + 1013904223u;
            v += double((state >> 24) % 3) - 1.0;
            p.at(x, y, 0) = uint16_t(std::clamp(std::lround(v), 0L, 255L));
        }
    return p;
}

Picture Source(bool scene) {
    return scene ? DepthScene(128, 96) : PhotoFixture(1, 1);
}

struct Counted {
    Result result;
    ZoomCounters counts;
};

Counted ResizeCounting(const Picture& src, int factor, int quality) {
    SetZoomCounting(true);
    ResetZoomCounters();
    Counted c{Resize(src, src.width * factor, src.height * factor, {quality, 1, false}), {}};
    c.counts = ReadZoomCounters();
    SetZoomCounting(false);
    return c;
}

struct DepthCase {
    const char* name;
    bool scene; // the generated scene, else the photograph fixture
    int quality;
    int factor;
};

const DepthCase kDepthCases[] = {
    {"photo_q15_x2", false, 15, 2}, {"photo_q32_x2", false, 32, 2}, {"photo_q0_x2", false, 0, 2},
    {"scene_q15_x2", true, 15, 2},  {"scene_q32_x2", true, 32, 2},  {"scene_q0_x2", true, 0, 2},
    {"photo_q15_x4", false, 15, 4}, {"photo_q32_x4", false, 32, 4}, {"photo_q0_x4", false, 0, 4},
    {"scene_q15_x4", true, 15, 4},  {"scene_q32_x4", true, 32, 4},  {"scene_q0_x4", true, 0, 4},
};

class FractalDepthPaths : public ::testing::TestWithParam<DepthCase> {};
class FractalDepthPicture : public ::testing::TestWithParam<DepthCase> {};

std::string CaseName(const ::testing::TestParamInfo<DepthCase>& i) {
    return i.param.name;
}

} // namespace

TEST(FractalDepthThresholds, ScaleWithTheSampleRange) {
    struct Row {
        int64_t threshold;
        int32_t minValue, maxValue;
        int64_t linear, squared;
    };
    const Row rows[] = {
        {25, 0, 255, 25, 25},                // 8 bits: as set
        {25, 0, 65535, 6425, 1651225},       // 16 bits: x257, x257^2
        {10, 0, 4095, 161, 2579},            // 12 bits: x4095/255
        {25, 0, 0, 25, 25},                  // no range (no store): as set
        {25, -65535, 65535, 12850, 6604900}, // 17-bit signed: the span is 131070
        {-3, 0, 65535, -771, -198147},       // a negative option stays negative
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ZoomScaleLinearThreshold(r.threshold, r.minValue, r.maxValue), r.linear) << r.maxValue;
        EXPECT_EQ(ZoomScaleSquaredThreshold(r.threshold, r.minValue, r.maxValue), r.squared) << r.maxValue;
    }
    const FazooThresholds eight = FazooThresholdsFor(0, 255);
    EXPECT_EQ(eight.least, 10);
    EXPECT_EQ(eight.strengthDivisor, 64);
    const FazooThresholds sixteen = FazooThresholdsFor(0, 65535);
    EXPECT_EQ(sixteen.least, 2570);
    EXPECT_EQ(sixteen.strengthDivisor, 64 * 257);
}

TEST(FractalDepthThresholds, FastZoomClassifiesBothWidthsAlike) {
    // Samples on multiples of 4 levels: every line threshold (a quarter of a
    // range, or the least step) and every strength scale exactly by 257, so
    // the maps of the 16-bit twin equal the 8-bit ones entry for entry.
    const Picture photo = PhotoFixture(1, 1);
    const int rows = photo.height, columns = photo.width;
    SimpleImageStore s8(8, size_t(rows) * columns), s16(16, size_t(rows) * columns);
    SimpleImageStore d8(8, size_t(4) * rows * columns), d16(16, size_t(4) * rows * columns);
    for (SimpleImageStore* s : {&s8, &s16, &d8, &d16})
        ASSERT_EQ(s->Allocate(), 0);
    auto* p8 = reinterpret_cast<uint8_t*>(s8.Buffer());
    auto* p16 = reinterpret_cast<uint16_t*>(s16.Buffer());
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const int v = photo.at(x, y, 0) & ~3;
            p8[y * columns + x] = uint8_t(v);
            p16[y * columns + x] = uint16_t(v * 257);
        }
    const Rect src{0, 0, rows, columns}, dst{0, 0, 2 * rows, 2 * columns};
    FAZOO<uint8_t> f8;
    FAZOO<uint16_t> f16;
    ASSERT_EQ(f8.Zoom(ImageView(src, &s8), ImageView(dst, &d8)), 0);
    ASSERT_EQ(f16.Zoom(ImageView(src, &s16), ImageView(dst, &d16)), 0);
    const size_t n = size_t(rows - 4) * size_t(columns - 4);
    size_t edges = 0;
    for (size_t k = 0; k < n; ++k) {
        ASSERT_EQ(f16.ClassMap()[k], f8.ClassMap()[k]) << k;
        ASSERT_EQ(f16.StrengthMap()[k], f8.StrengthMap()[k]) << k;
        edges += f8.StrengthMap()[k] != 0;
    }
    EXPECT_GT(edges, n / 20) << "the photograph has edges";
    EXPECT_LT(edges, n / 2) << "and smooth parts";
}

TEST_P(FractalDepthPaths, SixteenBitsTakeTheEightBitPaths) {
    const DepthCase c = GetParam();
    const Picture src8 = Source(c.scene);
    const Counted r8 = ResizeCounting(src8, c.factor, c.quality);
    const Counted r16 = ResizeCounting(To16(src8), c.factor, c.quality);
    ASSERT_EQ(r8.result.runError, 0);
    ASSERT_EQ(r16.result.runError, 0);
    // The number of blocks searched (fractal zoom) or of samples drawn as an
    // edge (fast fractal zoom) out of all. The first doubling reads the same
    // picture at both widths; a second one reads two slightly different
    // enlargements, so its counts may part a little more.
    const bool fast = c.quality == 32;
    const double paths8 = double(fast ? r8.counts.fazooEdgeSamples : r8.counts.texturedBlocks);
    const double paths16 = double(fast ? r16.counts.fazooEdgeSamples : r16.counts.texturedBlocks);
    const double all = double(fast ? r8.counts.fazooSamples : r8.counts.blocks);
    EXPECT_EQ(fast ? r16.counts.fazooSamples : r16.counts.blocks,
              fast ? r8.counts.fazooSamples : r8.counts.blocks);
    ASSERT_GT(paths8, 0.0);
    EXPECT_LT(paths8, 0.8 * all) << "the picture has flat parts";
    EXPECT_NEAR(paths16 / paths8, 1.0, c.factor == 2 ? 0.02 : 0.05) << paths16 << " against " << paths8;
}

// One doubling: a second one enlarges two slightly different pictures.
TEST_P(FractalDepthPicture, SixteenBitsGiveTheEightBitPicture) {
    const DepthCase c = GetParam();
    const Picture src8 = Source(c.scene);
    const Result r8 = Resize(src8, src8.width * 2, src8.height * 2, {c.quality, 1, false});
    const Result r16 = Resize(To16(src8), src8.width * 2, src8.height * 2, {c.quality, 1, false});
    ASSERT_EQ(r8.runError, 0);
    ASSERT_EQ(r16.runError, 0);
    const Picture back = To8(r16.picture);
    const Differences d = Compare(back, r8.picture);
    size_t within = 0;
    for (size_t i = 0; i < back.samples.size(); ++i)
        within += std::abs(int(back.samples[i]) - int(r8.picture.samples[i])) <= 1;
    // Measured: fast fractal 99.8 % (photograph) and 100 % (scene) within a
    // level, mean 0.03 and 0.015; fractal and reduction 91.4 % to 94.3 %,
    // mean 0.28 to 0.63.
    const bool fast = c.quality == 32;
    const double share = double(within) / double(back.samples.size());
    EXPECT_GE(share, fast ? 0.99 : 0.9) << "samples within one 8-bit level";
    EXPECT_LE(d.meanAbs, fast ? 0.1 : 0.75);
}

INSTANTIATE_TEST_SUITE_P(Pictures, FractalDepthPaths, ::testing::ValuesIn(kDepthCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Pictures, FractalDepthPicture, ::testing::ValuesIn(kDepthCases, kDepthCases + 6),
                         CaseName);
