// Brush work on a bundle's mask: the dab kernels by kind and mode, strokes
// as one undo step each that change only the pixels they touched (in the
// mask and in the render), and the whole-mask refinements.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "StackTestSupport.h"
#include "simd_test_support.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/effects/VXEffectsMaskBrush.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/moduleframework/KMFUndoStack.h"

using namespace stacktest;

namespace {

constexpr int32_t kW = 64, kH = 48;

// Covered on the left half, not on the right.
std::vector<uint8_t> halfMask() {
    std::vector<uint8_t> m(size_t(kW) * kH);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            m[size_t(y) * kW + x] = x < kW / 2 ? 255 : 0;
    return m;
}

bool inside(const VXRect& r, int32_t x, int32_t y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// A paint row by the bell's own formula in double precision: the reference
// the vector rows keep within one level of (they weigh the feathered ring
// from fitted pieces, without a root).
std::vector<uint8_t> exactPaintRow(const VXEffectsBrushDab& dab, double dx0, double dy, float goal,
                                   std::vector<uint8_t> px) {
    for (size_t i = 0; i < px.size(); ++i) {
        const double w = VXEffectsBrushDabWeight(dab, std::hypot(dx0 + double(i), dy));
        const double v = px[i];
        px[i] = uint8_t(std::clamp(std::floor(v + (goal - v) * w + 0.5), 0.0, 255.0));
    }
    return px;
}

// The largest difference in levels between two rows of the same length.
int32_t largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int32_t most = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        most = std::max(most, std::abs(int32_t(a[i]) - int32_t(b[i])));
    return most;
}

// [first, end) of the pixels `after` changed from `before` (first == n: none).
std::pair<size_t, size_t> changedSpan(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
    const size_t n = before.size();
    size_t first = n, end = n;
    for (size_t i = 0; i < n; ++i)
        if (before[i] != after[i]) {
            if (first == n) first = i;
            end = i + 1;
        }
    return {first, end};
}

// A stack with one visible grain bundle whose mask is `mask`.
struct MaskRig {
    VXImageOwner image{makeImage(kW, kH, 3, 0, [](int32_t, int32_t, int32_t) { return 30000; })};
    VXCoreStackCtrlrOwner ctrlr{makeStack(image.get(), {kTestGrain})};
    VXCoreStackBundle* bundle = nullptr;

    explicit MaskRig(const std::vector<uint8_t>& mask) {
        auto* grain =
            static_cast<VXCoreStackBundleFilmGrain*>(ctrlr.get()->groupAtIndex(0)->bundleAtIndex(0));
        grain->setEnabled(true);
        grain->setGrainAmount(0.8f);
        grain->setGrainSize(1.0f);
        bundle = grain;
        VXCoreStackMaskBitmap bitmap{mask, kW, kH};
        EXPECT_EQ(kVXNoErr, VXCoreStackWriteMaskBitmap(ctrlr.get(), bundle, bitmap));
    }
    std::vector<uint8_t> mask() const {
        VXCoreStackMaskBitmap b;
        EXPECT_EQ(kVXNoErr, VXCoreStackReadMaskBitmap(ctrlr.get(), bundle, &b));
        return b.data;
    }
    CFRef<CFDictionaryRef> maskInfo() const {
        CFMutableDictionaryRef info = nullptr;
        bundle->maskGroup()->createInfo(&info);
        return CFRef<CFDictionaryRef>(info);
    }
    std::vector<uint16_t> render() {
        VXCoreStackCreateImageParams params(1.0f, "test");
        VXCoreImage* out = nullptr;
        EXPECT_EQ(kVXNoErr, ctrlr.get()->createImage(params, &out));
        VXCoreImageOwner owner(out);
        return out ? samples(out->vxImage()) : std::vector<uint16_t>();
    }
};

} // namespace

TEST(MaskBrushKernels, EachKindAndModeChangesOnlyUnderTheDab) {
    struct Case {
        const char* what;
        int32_t kind;
        uint32_t mode;
        double amount;
        double x; // dab centre (y is the middle row)
        // The pixel at (probe, 24) before and after: lower, higher or same.
        int32_t probe;
        int32_t direction; // -1 lowered, +1 raised
    };
    const Case cases[] = {
        {"paint in", kVXBrushKindPaint, kVXBrushModeIn, 0, 44, 44, +1},
        {"paint out", kVXBrushKindPaint, kVXBrushModeOut, 0, 20, 20, -1},
        {"paint erase", kVXBrushKindPaint, kVXBrushModeErase, 0, 20, 20, -1},
        {"chisel out erodes the edge", kVXBrushKindChisel, kVXBrushModeOut, 3, 32, 30, -1},
        {"chisel in grows the edge", kVXBrushKindChisel, kVXBrushModeIn, 3, 32, 33, +1},
        {"blur softens the edge inside", kVXBrushKindBlur, kVXBrushModeOut, 2, 32, 31, -1},
        {"blur softens the edge outside", kVXBrushKindBlur, kVXBrushModeIn, 2, 32, 32, +1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> m = halfMask();
        const std::vector<uint8_t> before = m;
        VXEffectsBrushDab dab;
        dab.x = c.x;
        dab.y = 24;
        dab.radius = 8;
        dab.feather = 0.25;
        VXRect touched{};
        ASSERT_EQ(kVXNoErr, VXEffectsApplyBrushDab(m.data(), kW, kH, c.kind, c.mode, c.amount, dab,
                                                   before.data(), &touched));
        const int32_t b = before[24 * kW + c.probe], a = m[24 * kW + c.probe];
        EXPECT_TRUE(c.direction < 0 ? a < b : a > b) << b << " -> " << a;
        ASSERT_GT(touched.width, 0);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const bool changed = m[size_t(y) * kW + x] != before[size_t(y) * kW + x];
                if (changed) {
                    ASSERT_TRUE(inside(touched, x, y)) << x << "," << y;
                    ASSERT_LT(std::hypot(x + 0.5 - dab.x, y + 0.5 - dab.y), dab.radius) << x << "," << y;
                }
            }
    }
}

TEST(MaskBrushKernels, TheRowWeightsFollowTheDabsBellOnEveryPath) {
    struct Case {
        double radius, feather, opacity, dx0, dy;
    };
    const Case cases[] = {
        {250, 0.5, 0.5, -251.3, 17.5},
        {8, 0.25, 1, -8.5, 0.5},
        {3, 0, 1, -3.2, 2.9},
        {40, 1, 0.7, -41, 39.9},
        {1, 0.5, 1, -1.5, 0.5},
        // Rows across a wide flat centre (a hard brush), one that starts
        // inside it, and one that ends inside it.
        {40, 0, 0.8, -40.7, 0.25},
        {100, 0.3, 1, -10.5, 3},
        {100, 0.3, 1, -201.2, -60.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        VXEffectsBrushDab dab;
        dab.radius = c.radius, dab.feather = c.feather, dab.opacity = c.opacity;
        const size_t n = size_t(2 * c.radius + 3);
        std::vector<float> portable(n);
        VXEffectsBrushDabWeightRowPortable(dab, c.dx0, c.dy, portable.data(), n);
        stng::testing::ForEachKernelPath([&](const char*) {
            std::vector<float> fast(n);
            VXEffectsBrushDabWeightRow(dab, c.dx0, c.dy, fast.data(), n);
            EXPECT_EQ(portable, fast) << "the vector build differs from the portable loop";
        });
        for (size_t i = 0; i < n; ++i) {
            const double d = std::hypot(c.dx0 + double(i), c.dy);
            EXPECT_NEAR(VXEffectsBrushDabWeight(dab, d), portable[i], 2e-4) << i;
        }
    }
}

TEST(MaskBrushKernels, TheRowBlendGivesThePortableBytesAndRoundsToTheNearestLevel) {
    const size_t n = 37; // vector widths and a tail
    std::vector<uint8_t> px(n);
    std::vector<float> w(n), goals(n);
    for (size_t i = 0; i < n; ++i) {
        px[i] = uint8_t((i * 53) % 256);
        w[i] = float(i % 11) / 10.0f;
        goals[i] = float(i * 9) - 40.0f; // below 0 and above 255 are held to the levels
    }
    for (const bool fromRow : {false, true})
        for (const float goal : {0.0f, 255.0f}) {
            SCOPED_TRACE(fromRow ? "goals row" : "fixed goal");
            std::vector<uint8_t> portable(n);
            const float* g = fromRow ? goals.data() : nullptr;
            VXEffectsBrushBlendRowPortable(px.data(), w.data(), g, goal, portable.data(), n);
            stng::testing::ForEachKernelPath([&](const char*) {
                std::vector<uint8_t> fast(n);
                VXEffectsBrushBlendRow(px.data(), w.data(), g, goal, fast.data(), n);
                EXPECT_EQ(portable, fast) << "the vector build differs from the portable loop";
            });
            for (size_t i = 0; i < n; ++i) {
                const double to = fromRow ? std::clamp(double(goals[i]), 0.0, 255.0) : goal;
                EXPECT_NEAR(px[i] + (to - px[i]) * w[i], portable[i], 0.5 + 1e-3) << i;
            }
        }
}

// A paint row in one pass gives the bytes of the weights and the blend taken
// apart, and the span of the pixels it changed, on every path: soft and
// hard dabs, rows shorter than a vector, rows already at the goal in part
// (those pixels stay) or whole (nothing changes).
TEST(MaskBrushKernels, APaintRowIsItsWeightsAndBlendInOnePass) {
    struct Case {
        double radius, feather, opacity, dx0, dy;
        size_t n;
        int fill; // 0 a ramp, 1 the ramp with a run at the goal, 2 all at the goal
    };
    const Case cases[] = {
        {250, 0.5, 0.5, -251.3, 17.5, 505, 0},
        {250, 0.5, 0.5, -251.3, 17.5, 505, 1},
        {40, 0, 0.8, -40.7, 0.25, 83, 1},
        {8, 0.25, 1, -8.5, 0.5, 19, 0},
        {3, 0, 1, -3.2, 2.9, 9, 0},
        {1, 0.5, 1, -1.5, 0.5, 1, 0},
        {100, 0.3, 1, -10.5, 3, 17, 0},
        {100, 0.3, 1, -201.2, -60.5, 205, 2},
        {60, 1, 0.02, -61, 59.5, 125, 0}, // faint at the rim: most pixels keep their level
    };
    for (const Case& c : cases)
        for (const float goal : {0.0f, 255.0f}) {
            SCOPED_TRACE(testing::Message()
                         << c.radius << " dx0 " << c.dx0 << " goal " << goal << " fill " << c.fill);
            VXEffectsBrushDab dab;
            dab.radius = c.radius, dab.feather = c.feather, dab.opacity = c.opacity;
            std::vector<uint8_t> px(c.n);
            for (size_t i = 0; i < c.n; ++i) {
                px[i] = uint8_t((i * 37 + 11) % 256);
                if (c.fill == 2 || (c.fill == 1 && i >= c.n / 4 && i < c.n / 2)) px[i] = uint8_t(goal);
            }
            std::vector<float> w(c.n);
            VXEffectsBrushDabWeightRowPortable(dab, c.dx0, c.dy, w.data(), c.n);
            std::vector<uint8_t> expected(c.n);
            VXEffectsBrushBlendRowPortable(px.data(), w.data(), nullptr, goal, expected.data(), c.n);
            size_t first = c.n, end = c.n;
            for (size_t i = 0; i < c.n; ++i)
                if (expected[i] != px[i]) {
                    if (first == c.n) first = i;
                    end = i + 1;
                }
            if (c.fill == 2) EXPECT_EQ(first, c.n);
            const std::vector<uint8_t> exact = exactPaintRow(dab, c.dx0, c.dy, goal, px);
            stng::testing::ForEachKernelPath([&](const char*) {
                std::vector<uint8_t> row = px;
                size_t gotFirst = 0, gotEnd = 0;
                VXEffectsBrushPaintRow(dab, c.dx0, c.dy, goal, row.data(), c.n, &gotFirst, &gotEnd);
                if (stng::simd::PortableForced()) {
                    EXPECT_EQ(row, expected);
                    EXPECT_EQ(gotFirst, first);
                    EXPECT_EQ(gotEnd, end);
                }
                // The vector rows weigh the ring from fitted pieces: within
                // one level of the bell, the span their own.
                EXPECT_LE(largestDifference(row, exact), 1);
                EXPECT_EQ(std::make_pair(gotFirst, gotEnd), changedSpan(px, row));
                if (c.fill == 2) EXPECT_EQ(gotFirst, c.n);
            });
        }
}

// Every row of a dab at a few sub-pixel places, over levels near both goals
// and far from them: the vector rows leave out work where it cannot change
// a level (the flat centre, the rim's test, the faint outer edge, a dab too
// faint to move anything) and weigh the ring from fitted pieces; each row
// stays within one level of the bell's formula and reports its own span,
// and the portable loop is unchanged.
TEST(MaskBrushKernels, EveryRowOfADabStaysWithinALevelOfTheBellWhereverItFalls) {
    struct Shape {
        double radius, feather, opacity;
    };
    // The feathers near 0.95 are the ring fit's worst.
    const Shape shapes[] = {{40, 0.5, 0.5},   {30, 0.25, 0.03}, {25, 1, 1},     {50, 0.1, 0.8},
                            {60, 0.5, 0.001}, {90, 0.95, 1},    {70, 0.8, 0.6}, {120, 0.9, 1}};
    for (const Shape& sh : shapes)
        for (const double phase : {0.0, 0.3, 0.77})
            for (const float goal : {0.0f, 255.0f}) {
                VXEffectsBrushDab dab;
                dab.radius = sh.radius, dab.feather = sh.feather, dab.opacity = sh.opacity;
                const size_t n = size_t(2 * sh.radius + 4);
                const double dx0 = -sh.radius - 1.5 - phase;
                for (double dy = -sh.radius - 1; dy <= sh.radius + 1; dy += 0.53) {
                    SCOPED_TRACE(testing::Message()
                                 << sh.radius << "/" << sh.feather << "/" << sh.opacity << " phase " << phase
                                 << " goal " << goal << " dy " << dy);
                    std::vector<uint8_t> px(n);
                    for (size_t i = 0; i < n; ++i) {
                        const uint32_t hash = uint32_t(i * 2654435761u) ^ uint32_t((dy + 100) * 977);
                        // Runs a level or two off the goal, runs at it, and levels anywhere.
                        const int32_t off = int32_t(hash % 5);
                        px[i] = (i / 16) % 3 == 0   ? uint8_t(goal > 0 ? 255 - off : off)
                                : (i / 16) % 3 == 1 ? uint8_t(goal)
                                                    : uint8_t(hash >> 8);
                    }
                    std::vector<uint8_t> expected = px;
                    size_t first = 0, end = 0;
                    VXEffectsBrushPaintRowPortable(dab, dx0, dy, goal, expected.data(), n, &first, &end);
                    const std::vector<uint8_t> exact = exactPaintRow(dab, dx0, dy, goal, px);
                    stng::testing::ForEachKernelPath([&](const char*) {
                        std::vector<uint8_t> row = px;
                        size_t gotFirst = 0, gotEnd = 0;
                        VXEffectsBrushPaintRow(dab, dx0, dy, goal, row.data(), n, &gotFirst, &gotEnd);
                        if (stng::simd::PortableForced()) {
                            EXPECT_EQ(row, expected);
                            EXPECT_EQ(gotFirst, first);
                            EXPECT_EQ(gotEnd, end);
                        }
                        EXPECT_LE(largestDifference(row, exact), 1);
                        EXPECT_EQ(std::make_pair(gotFirst, gotEnd), changedSpan(px, row));
                    });
                }
            }
}

// The fitted ring at full contrast (a dab of full opacity over levels at
// the far end from its goal, where a weight's error moves most): over the
// feathers 0.02 ... 1 and radii from a few pixels to a wide brush, at
// sub-pixel places, no byte is more than one level from the bell's formula.
TEST(MaskBrushKernels, TheFittedRingStaysWithinALevelOfTheBellForEveryFeather) {
    int32_t most = 0;
    size_t differing = 0, pixels = 0;
    for (int f = 1; f <= 50; ++f)
        for (const double radius : {6.0, 33.0, 250.0, 700.0})
            for (const float goal : {0.0f, 255.0f}) {
                VXEffectsBrushDab dab;
                dab.radius = radius, dab.feather = f / 50.0, dab.opacity = 1;
                const size_t n = size_t(2 * radius + 4);
                const double dx0 = -radius - 1.5 - 0.37 * (f % 3);
                const std::vector<uint8_t> px(n, uint8_t(255 - goal));
                const double rowStep = std::max(1.0, radius / 24);
                for (double dy = 0.21; dy < radius; dy += rowStep) {
                    const std::vector<uint8_t> exact = exactPaintRow(dab, dx0, dy, goal, px);
                    stng::testing::ForEachKernelPath([&](const char*) {
                        std::vector<uint8_t> row = px;
                        size_t first = 0, end = 0;
                        VXEffectsBrushPaintRow(dab, dx0, dy, goal, row.data(), n, &first, &end);
                        const int32_t d = largestDifference(row, exact);
                        EXPECT_LE(d, 1) << "feather " << dab.feather << " radius " << radius << " dy " << dy;
                        most = std::max(most, d);
                        for (size_t i = 0; i < n; ++i)
                            differing += row[i] != exact[i];
                        pixels += n;
                    });
                }
            }
    RecordProperty("largest_difference_levels", most);
    RecordProperty("differing_pixels_per_million", int(1e6 * double(differing) / double(pixels)));
}

// Chisel and blur dabs give the portable bytes on every path; paint dabs,
// whose ring the vector builds weigh from fitted pieces, stay within one
// level of them.
TEST(MaskBrushKernels, EveryKindOfDabGivesTheSameBytesOnEveryPath) {
    constexpr int32_t w = 300, h = 200;
    std::vector<uint8_t> start(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            start[size_t(y) * w + x] = uint8_t(x < 150 ? 255 : (x * 7 + y * 3) % 256);
    for (const int32_t kind : {kVXBrushKindPaint, kVXBrushKindChisel, kVXBrushKindBlur})
        for (const uint32_t mode : {kVXBrushModeIn, kVXBrushModeOut, kVXBrushModeErase}) {
            SCOPED_TRACE(kind * 10 + int(mode & 0xff));
            const auto produce = [&] {
                std::vector<uint8_t> m = start;
                // A wide soft dab across the edge, a hard one, one off the corner.
                const VXEffectsBrushDab dabs[] = {
                    {150.3, 100.7, 80, 0.5, 0.6}, {40.5, 60.25, 25, 0, 1}, {295.9, 2.2, 30, 1, 0.8}};
                for (const VXEffectsBrushDab& dab : dabs)
                    VXEffectsApplyBrushDab(m.data(), w, h, kind, mode, 3, dab, start.data(), nullptr);
                return m;
            };
            if (kind != kVXBrushKindPaint) {
                stng::testing::ExpectSameOnEveryPath(produce);
                continue;
            }
            std::vector<uint8_t> portable;
            {
                stng::testing::ScopedKernelPath scope(0);
                portable = produce();
            }
            stng::testing::ForEachKernelPath(
                [&](const char*) { EXPECT_LE(largestDifference(produce(), portable), 1); });
        }
}

TEST(MaskBrushKernels, ErasingABlurTakesItBackAndBadArgumentsChangeNothing) {
    std::vector<uint8_t> m = halfMask();
    const std::vector<uint8_t> before = m;
    VXEffectsBrushDab dab;
    dab.x = 32, dab.y = 24, dab.radius = 10, dab.feather = 0;
    ASSERT_EQ(kVXNoErr, VXEffectsApplyBrushDab(m.data(), kW, kH, kVXBrushKindBlur, kVXBrushModeOut, 3, dab,
                                               before.data(), nullptr));
    EXPECT_NE(before, m);
    ASSERT_EQ(kVXNoErr, VXEffectsApplyBrushDab(m.data(), kW, kH, kVXBrushKindBlur, kVXBrushModeErase, 3, dab,
                                               before.data(), nullptr));
    EXPECT_EQ(before, m);

    VXEffectsBrushDab bad = dab;
    bad.radius = std::nan("");
    EXPECT_EQ(1005, VXEffectsApplyBrushDab(m.data(), kW, kH, kVXBrushKindBlur, kVXBrushModeOut, 3, bad,
                                           nullptr, nullptr));
    EXPECT_EQ(1005, VXEffectsApplyBrushDab(nullptr, kW, kH, kVXBrushKindPaint, kVXBrushModeIn, 0, dab,
                                           nullptr, nullptr));
    EXPECT_EQ(1005, VXEffectsApplyBrushDab(m.data(), kW, kH, 7, kVXBrushModeIn, 0, dab, nullptr, nullptr));
    EXPECT_EQ(1005, VXEffectsBlurMaskBitmap(m.data(), 0, kH, 2));
    EXPECT_EQ(1005, VXEffectsChiselMaskBitmap(m.data(), kW, kH, -1, true));
    EXPECT_EQ(before, m);
}

// Within a stroke a pixel takes the most weight any dab gives it, over its
// level before the stroke: dabs on the same spot are one dab, a stroke at
// half opacity stays at half however often it passes, painting out goes
// back down from the levels the stroke found, and a new stroke (another
// object, or reset()) lays over what the last one left. A chisel or blur
// dab acts on the bitmap as it stands; bad arguments change nothing.
TEST(MaskBrushKernels, AStrokeTakesEachPixelsMostWeightNotTheirSum) {
    VXEffectsBrushDab dab;
    dab.x = 32, dab.y = 24, dab.radius = 12, dab.feather = 0.5, dab.opacity = 0.5;
    for (uint8_t start : {uint8_t(0), uint8_t(100)}) {
        SCOPED_TRACE(int(start));
        std::vector<uint8_t> once(size_t(kW) * kH, start), many = once, apart = once;
        ASSERT_EQ(kVXNoErr, VXEffectsApplyBrushDab(once.data(), kW, kH, kVXBrushKindPaint, kVXBrushModeIn, 1,
                                                   dab, nullptr, nullptr));
        VXEffectsBrushStroke stroke;
        for (int i = 0; i < 10; ++i) {
            VXRect touched{};
            ASSERT_EQ(kVXNoErr, stroke.addDab(many.data(), kW, kH, kVXBrushKindPaint, kVXBrushModeIn, 1, dab,
                                              nullptr, &touched));
            // The first dab changes its footprint; the others nothing.
            EXPECT_EQ(i == 0, touched.width > 0) << i;
        }
        EXPECT_EQ(once, many);
        EXPECT_EQ(start + (255 - start + 1) / 2, many[size_t(24) * kW + 32]);
        // Dabs one after another along a row: the middle of their run stays
        // at the half-opacity level, as a single dab's middle does.
        VXEffectsBrushStroke along;
        for (double x = 14; x <= 50; x += 1.5) {
            VXEffectsBrushDab d = dab;
            d.x = x;
            ASSERT_EQ(kVXNoErr, along.addDab(apart.data(), kW, kH, kVXBrushKindPaint, kVXBrushModeIn, 1, d,
                                             nullptr, nullptr));
        }
        for (int32_t x = 20; x <= 44; ++x)
            EXPECT_EQ(many[size_t(24) * kW + 32], apart[size_t(24) * kW + x]) << x;
        // Painting out in the same stroke starts over from where it is.
        ASSERT_EQ(kVXNoErr, along.addDab(apart.data(), kW, kH, kVXBrushKindPaint, kVXBrushModeOut, 1, dab,
                                         nullptr, nullptr));
        EXPECT_LT(apart[size_t(24) * kW + 32], many[size_t(24) * kW + 32]);
        // A second stroke lays over the first.
        VXEffectsBrushStroke second;
        ASSERT_EQ(kVXNoErr, second.addDab(many.data(), kW, kH, kVXBrushKindPaint, kVXBrushModeIn, 1, dab,
                                          nullptr, nullptr));
        EXPECT_GT(many[size_t(24) * kW + 32], once[size_t(24) * kW + 32]);
    }
    // Blur dabs add up: a second blurs further.
    std::vector<uint8_t> m = halfMask(), twice = m;
    VXEffectsBrushStroke blur;
    dab.opacity = 1;
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(kVXNoErr, blur.addDab(twice.data(), kW, kH, kVXBrushKindBlur, kVXBrushModeOut, 2, dab,
                                        nullptr, nullptr));
    ASSERT_EQ(kVXNoErr, VXEffectsApplyBrushDab(m.data(), kW, kH, kVXBrushKindBlur, kVXBrushModeOut, 2, dab,
                                               nullptr, nullptr));
    EXPECT_NE(m, twice);
    const std::vector<uint8_t> before = m;
    VXEffectsBrushDab bad = dab;
    bad.radius = std::nan("");
    EXPECT_EQ(1005,
              blur.addDab(m.data(), kW, kH, kVXBrushKindPaint, kVXBrushModeIn, 1, bad, nullptr, nullptr));
    EXPECT_EQ(1005,
              blur.addDab(nullptr, kW, kH, kVXBrushKindPaint, kVXBrushModeIn, 1, dab, nullptr, nullptr));
    EXPECT_EQ(1005, blur.addDab(m.data(), kW, kH, 7, kVXBrushModeIn, 1, dab, nullptr, nullptr));
    EXPECT_EQ(before, m);
}

// Wide blurs run as three boxes: a step edge comes out as the Gaussian's
// own profile (within a few levels), and both dimensions are blurred alike.
TEST(MaskBrushEntire, AWideBlurFollowsTheGaussianProfile) {
    constexpr int w = 1200, h = 1200;
    for (double sigma : {6.0, 25.0, 100.0}) {
        SCOPED_TRACE(sigma);
        std::vector<uint8_t> across(size_t(w) * 8), down(size_t(8) * h);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < w; ++x)
                across[size_t(y) * w + x] = x < w / 2 ? 255 : 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 8; ++x)
                down[size_t(y) * 8 + x] = y < h / 2 ? 255 : 0;
        ASSERT_EQ(kVXNoErr, VXEffectsBlurMaskBitmap(across.data(), w, 8, sigma));
        ASSERT_EQ(kVXNoErr, VXEffectsBlurMaskBitmap(down.data(), 8, h, sigma));
        int worst = 0;
        for (int x = 0; x < w; ++x) {
            // The edge lies between pixels w/2 - 1 and w/2; the borders
            // repeat, so only the part the edge reaches is compared.
            if (std::abs(x + 0.5 - w / 2) > 2.5 * sigma || x < 3 * sigma || w - x < 3 * sigma) continue;
            const double expect = 255.0 * 0.5 * std::erfc((x + 0.5 - w / 2) / (sigma * std::sqrt(2.0)));
            worst = std::max(worst, int(std::lround(std::fabs(across[size_t(3) * w + x] - expect))));
            EXPECT_NEAR(across[size_t(3) * w + x], down[size_t(x) * 8 + 3], 1);
        }
        EXPECT_LE(worst, 5);
    }
}

TEST(MaskBrushStroke, AStrokeIsOneStepThatChangesOnlyWhatItTouched) {
    struct Case {
        const char* what;
        int32_t kind;
        uint32_t mode;
        double amount;
        const char* text;
    };
    const Case cases[] = {
        {"chisel", kVXBrushKindChisel, kVXBrushModeOut, 3, "Chisel Brush Stroke"},
        {"blur", kVXBrushKindBlur, kVXBrushModeOut, 2, "Blur Brush Stroke"},
        {"paint", kVXBrushKindPaint, kVXBrushModeIn, 0, "Mask Brush Stroke"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MaskRig rig(halfMask());
        const std::vector<uint8_t> maskBefore = rig.mask();
        const CFRef<CFDictionaryRef> infoBefore = rig.maskInfo();
        const std::vector<uint16_t> renderBefore = rig.render();
        KMFUndoStack undo;
        VXCoreStackMaskStroke stroke;
        VXCoreStackCtrlr* edits = rig.ctrlr.get();
        ASSERT_EQ(kVXNoErr, edits->beginStroke(stroke, rig.bundle, c.kind, c.mode, c.amount));
        for (double y = 16; y <= 32; y += 4) {
            VXEffectsBrushDab dab;
            dab.x = 34, dab.y = y, dab.radius = 5, dab.feather = 0.3;
            ASSERT_EQ(kVXNoErr, edits->addToStroke(stroke, dab));
        }
        // Another stack cannot add to or end this one's stroke.
        MaskRig other(halfMask());
        EXPECT_EQ(kVXErrBadArgument, other.ctrlr.get()->addToStroke(stroke, VXEffectsBrushDab{}));
        VXCoreStackCmd* foreign = nullptr;
        EXPECT_EQ(kVXErrBadArgument, other.ctrlr.get()->endStroke(stroke, &foreign));
        EXPECT_EQ(nullptr, foreign);
        EXPECT_TRUE(stroke.active());
        const VXRect touched = stroke.touched();
        VXCoreStackCmd* command = nullptr;
        ASSERT_EQ(kVXNoErr, edits->endStroke(stroke, &command));
        ASSERT_NE(nullptr, command);
        EXPECT_FALSE(stroke.active());
        undo.push(command);
        ASSERT_EQ(1, undo.count());
        EXPECT_EQ(QString::fromLatin1(c.text), undo.undoText());

        // Only the touched pixels of the mask, and of the render, changed.
        const std::vector<uint8_t> maskAfter = rig.mask();
        const std::vector<uint16_t> renderAfter = rig.render();
        EXPECT_NE(maskBefore, maskAfter);
        int32_t renderChanges = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const size_t i = size_t(y) * kW + x;
                if (maskAfter[i] != maskBefore[i]) ASSERT_TRUE(inside(touched, x, y)) << x << "," << y;
                for (int32_t p = 0; p < 3; ++p)
                    if (renderAfter[i * 3 + p] != renderBefore[i * 3 + p]) {
                        ++renderChanges;
                        ASSERT_NE(maskAfter[i], maskBefore[i])
                            << "render changed where the mask did not at " << x << "," << y;
                    }
            }
        EXPECT_GT(renderChanges, 0);

        // Undo gives the mask back byte for byte; redo the stroke's.
        undo.undo();
        EXPECT_TRUE(CFEqual(infoBefore.get(), rig.maskInfo().get()));
        EXPECT_EQ(maskBefore, rig.mask());
        EXPECT_EQ(renderBefore, rig.render());
        undo.redo();
        EXPECT_EQ(maskAfter, rig.mask());
    }
}

TEST(MaskBrushStroke, StrokesHandTheirBitmapOverAndEachStepKeepsItsOwnMask) {
    MaskRig rig(halfMask());
    const std::vector<uint8_t> before = rig.mask();
    KMFUndoStack undo;
    std::vector<std::vector<uint8_t>> after;
    for (double x : {20.0, 24.0}) { // the second stroke over the first one's pixels
        VXCoreStackMaskStroke stroke;
        ASSERT_EQ(kVXNoErr, stroke.begin(rig.ctrlr.get(), rig.bundle, kVXBrushKindPaint, kVXBrushModeOut, 0));
        VXEffectsBrushDab dab;
        dab.x = x, dab.y = 24, dab.radius = 6, dab.feather = 0.5, dab.opacity = 0.5;
        ASSERT_EQ(kVXNoErr, stroke.addDab(dab));
        ASSERT_EQ(kVXNoErr, stroke.flush()); // a flush during the stroke, as the view asks
        dab.y = 28;
        ASSERT_EQ(kVXNoErr, stroke.addDab(dab));
        VXCoreStackCmd* command = nullptr;
        ASSERT_EQ(kVXNoErr, stroke.end(&command));
        ASSERT_NE(nullptr, command);
        undo.push(command);
        after.push_back(rig.mask());
        // The mask's settings read the bytes the settings dictionary holds.
        const CFRef<CFDictionaryRef> info = rig.maskInfo();
        auto bitmap = CFDictionaryRef(CFDictionaryGetValue(info.get(), CFSTR("MaskBitmap")));
        ASSERT_TRUE(bitmap);
        auto data = CFDataRef(CFDictionaryGetValue(bitmap, CFSTR("Data")));
        ASSERT_TRUE(data);
        EXPECT_EQ(CFDataGetBytePtr(data), rig.bundle->maskGroup()->maskSettings()->bitmap.data());
    }
    ASSERT_NE(after[0], after[1]);
    ASSERT_NE(before, after[0]);
    // Every step gives back the mask it saw, however the buffers are shared.
    undo.undo();
    EXPECT_EQ(after[0], rig.mask());
    undo.undo();
    EXPECT_EQ(before, rig.mask());
    undo.redo();
    EXPECT_EQ(after[0], rig.mask());
    undo.redo();
    EXPECT_EQ(after[1], rig.mask());
}

TEST(MaskBrushStroke, AStrokeThatChangesNothingOrIsLeftPushesNoStep) {
    MaskRig rig(halfMask());
    const std::vector<uint8_t> before = rig.mask();
    VXCoreStackMaskStroke stroke;
    // Painting in where everything is covered changes nothing.
    ASSERT_EQ(kVXNoErr, stroke.begin(rig.ctrlr.get(), rig.bundle, kVXBrushKindPaint, kVXBrushModeIn, 0));
    VXEffectsBrushDab dab;
    dab.x = 8, dab.y = 24, dab.radius = 4;
    ASSERT_EQ(kVXNoErr, stroke.addDab(dab));
    VXCoreStackCmd* command = reinterpret_cast<VXCoreStackCmd*>(1);
    ASSERT_EQ(kVXNoErr, stroke.end(&command));
    EXPECT_EQ(nullptr, command);

    // A stroke whose step cannot be handed over puts the mask back.
    ASSERT_EQ(kVXNoErr, stroke.begin(rig.ctrlr.get(), rig.bundle, kVXBrushKindPaint, kVXBrushModeOut, 0));
    ASSERT_EQ(kVXNoErr, stroke.addDab(dab));
    ASSERT_EQ(kVXNoErr, stroke.flush());
    EXPECT_NE(before, rig.mask());
    EXPECT_NE(kVXNoErr, stroke.end(nullptr));
    EXPECT_EQ(before, rig.mask());

    // An open stroke destroyed with its owner is taken back too.
    {
        VXCoreStackMaskStroke left;
        ASSERT_EQ(kVXNoErr, left.begin(rig.ctrlr.get(), rig.bundle, kVXBrushKindPaint, kVXBrushModeOut, 0));
        ASSERT_EQ(kVXNoErr, left.addDab(dab));
        ASSERT_EQ(kVXNoErr, left.flush());
    }
    EXPECT_EQ(before, rig.mask());
    EXPECT_NE(kVXNoErr, stroke.begin(nullptr, rig.bundle, kVXBrushKindPaint, kVXBrushModeOut, 0));
}

TEST(MaskBrushEntire, BlurAndChiselTheWholeMaskAsOneStep) {
    struct Case {
        int32_t kind;
        uint32_t mode;
        const char* text;
        int32_t probe;     // x on the middle row
        int32_t direction; // -1 lowered, +1 raised
    };
    const Case cases[] = {
        {kVXBrushKindBlur, kVXBrushModeOut, "Blur Entire Mask", 31, -1},
        {kVXBrushKindChisel, kVXBrushModeOut, "Chisel Entire Mask", 30, -1},
        {kVXBrushKindChisel, kVXBrushModeIn, "Chisel Entire Mask", 33, +1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MaskRig rig(halfMask());
        const std::vector<uint8_t> before = rig.mask();
        // The refined bitmap alone changes nothing; the step writes those bytes.
        VXCoreStackMaskBitmap made;
        ASSERT_EQ(
            kVXNoErr,
            c.kind == kVXBrushKindChisel
                ? VXCoreStackMaskBundleChisel::makeChiselMask(rig.ctrlr.get(), rig.bundle, 4, c.mode, &made)
                : VXCoreStackMaskBundleBlur::makeBlurMask(rig.ctrlr.get(), rig.bundle, 4, &made));
        EXPECT_EQ(before, rig.mask());
        KMFUndoStack undo;
        VXCoreStackCmd* command = nullptr;
        ASSERT_EQ(kVXNoErr,
                  c.kind == kVXBrushKindChisel
                      ? VXCoreStackMaskBundleChisel::chiselEntireImage(rig.ctrlr.get(), rig.bundle, 4, c.mode,
                                                                       &command)
                      : VXCoreStackMaskBundleBlur::blurEntireImage(rig.ctrlr.get(), rig.bundle, 4, &command));
        ASSERT_NE(nullptr, command);
        undo.push(command);
        EXPECT_EQ(QString::fromLatin1(c.text), undo.undoText());
        const std::vector<uint8_t> after = rig.mask();
        EXPECT_EQ(made.data, after);
        const int32_t b = before[24 * kW + c.probe], a = after[24 * kW + c.probe];
        EXPECT_TRUE(c.direction < 0 ? a < b : a > b) << b << " -> " << a;
        // Far from the edge nothing changes.
        EXPECT_EQ(before[24 * kW + 2], after[24 * kW + 2]);
        EXPECT_EQ(before[24 * kW + 60], after[24 * kW + 60]);
        undo.undo();
        EXPECT_EQ(before, rig.mask());
    }
    // No stack or no target: -1, nothing to push.
    VXCoreStackCmd* none = reinterpret_cast<VXCoreStackCmd*>(1);
    EXPECT_EQ(-1, VXCoreStackMaskBundleBlur::blurEntireImage(nullptr, nullptr, 4, &none));
    EXPECT_EQ(nullptr, none);
    none = reinterpret_cast<VXCoreStackCmd*>(1);
    MaskRig rig(halfMask());
    EXPECT_EQ(-1, VXCoreStackMaskBundleChisel::chiselEntireImage(rig.ctrlr.get(), nullptr, 4, kVXBrushModeOut,
                                                                 &none));
    EXPECT_EQ(nullptr, none);
}

TEST(MaskBrushStroke, AStrokeOnALuminosityMaskBakesItThenChangesTheEdge) {
    // Dark on the left, bright on the right: the luminosity mask covers the
    // right side. A blur or chisel across the edge must change the mask
    // there, as one step, and leave the coverage elsewhere as it was.
    struct Case {
        const char* what;
        int32_t kind;
        bool entire;
    };
    const Case cases[] = {
        {"blur stroke", kVXBrushKindBlur, false},
        {"chisel stroke", kVXBrushKindChisel, false},
        {"blur entire mask", kVXBrushKindBlur, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VXImageOwner image(
            makeImage(kW, kH, 3, 0, [](int32_t x, int32_t, int32_t) { return x < kW / 2 ? 6000 : 60000; }));
        VXCoreStackCtrlrOwner ctrlr(makeStack(image.get(), {kTestGrain}));
        VXCoreStackBundle* bundle = ctrlr.get()->groupAtIndex(0)->bundleAtIndex(0);
        bundle->setEnabled(true);
        ASSERT_EQ(kVXNoErr, ctrlr.get()->makeLuminosityMask(bundle));
        CFMutableDictionaryRef raw = nullptr;
        bundle->maskGroup()->createInfo(&raw);
        const CFRef<CFDictionaryRef> infoBefore(raw);

        VXCoreStackMaskBitmap before;
        ASSERT_EQ(kVXNoErr, VXCoreStackReadMaskBitmap(ctrlr.get(), bundle, &before));
        const uint8_t dark = before.data[24 * kW + 4], bright = before.data[24 * kW + 60];
        ASSERT_LT(int(dark) + 100, int(bright)) << "the luminosity is read into the bitmap";

        VXCoreStackCmd* command = nullptr;
        if (c.entire) {
            ASSERT_EQ(kVXNoErr, VXCoreStackMaskBundleBlur::blurEntireImage(ctrlr.get(), bundle, 3, &command));
        } else {
            VXCoreStackMaskStroke stroke;
            ASSERT_EQ(kVXNoErr, stroke.begin(ctrlr.get(), bundle, c.kind, kVXBrushModeOut, 3));
            for (double y = 12; y <= 36; y += 4) {
                VXEffectsBrushDab dab;
                dab.x = 32, dab.y = y, dab.radius = 6, dab.feather = 0.2;
                ASSERT_EQ(kVXNoErr, stroke.addDab(dab));
            }
            ASSERT_EQ(kVXNoErr, stroke.end(&command));
        }
        ASSERT_NE(nullptr, command) << "the stroke made no step";
        KMFUndoStack undo;
        undo.push(command);

        VXCoreStackMaskBitmap after;
        ASSERT_EQ(kVXNoErr, VXCoreStackReadMaskBitmap(ctrlr.get(), bundle, &after));
        EXPECT_LT(after.data[24 * kW + 33], before.data[24 * kW + 33]) << "the bright side of the edge";
        EXPECT_EQ(dark, after.data[24 * kW + 4]);
        EXPECT_EQ(bright, after.data[24 * kW + 60]);
        EXPECT_EQ(before.data[2 * kW + 60], after.data[2 * kW + 60]);

        // Undo gives the luminosity mask back, restriction and all.
        undo.undo();
        CFMutableDictionaryRef back = nullptr;
        bundle->maskGroup()->createInfo(&back);
        const CFRef<CFDictionaryRef> infoBack(back);
        EXPECT_TRUE(CFEqual(infoBefore.get(), infoBack.get()));
        VXCoreStackMaskBitmap undone;
        ASSERT_EQ(kVXNoErr, VXCoreStackReadMaskBitmap(ctrlr.get(), bundle, &undone));
        EXPECT_EQ(before.data, undone.data);
    }
}

namespace {

// The brush mask a mask keeps beside its bitmap (one reference), or null.
VXCoreStackMaskBundleBrush* brushOf(const MaskRig& rig) {
    return VXCoreStackMaskBundleBrush::createFromInfo(rig.maskInfo().get());
}

// The mask's settings with its bitmap's bytes replaced by `level` (the
// brush mask stays).
void overwriteBitmap(MaskRig& rig, uint8_t level) {
    CFRef<CFMutableDictionaryRef> info(CFMutableDictionaryRef(
        CFPropertyListCreateDeepCopy(nullptr, rig.maskInfo().get(), kCFPropertyListMutableContainers)));
    auto bitmap = CFMutableDictionaryRef(CFDictionaryGetValue(info.get(), CFSTR("MaskBitmap")));
    ASSERT_TRUE(bitmap);
    const std::vector<uint8_t> flat(size_t(kW) * kH, level);
    CFRef<CFDataRef> data(CFDataCreate(nullptr, flat.data(), CFIndex(flat.size())));
    CFDictionarySetValue(bitmap, CFSTR("Data"), data.get());
    ASSERT_EQ(kVXNoErr, rig.bundle->maskGroup()->loadInfo(info.get()));
}

struct StrokePlan {
    VXCoreFilterBrushMaskParams params;
    std::vector<VXCoreFilterStrokeElement> elements;
};

// Two strokes of a kind across the half mask's edge, the second over the
// first one's pixels, each in its mode.
std::vector<StrokePlan> twoStrokes(int32_t kind, const int32_t (&paintModes)[2], double amount) {
    std::vector<StrokePlan> plans;
    for (double x : {30.0, 35.5}) {
        StrokePlan p;
        p.params.strokeKind = kind;
        p.params.paintMode = paintModes[plans.size()];
        p.params.amount = amount;
        p.params.flow = 0.75;
        p.params.feather = 0.4;
        for (double y = 10.25; y <= 38; y += 3.5) {
            VXCoreFilterStrokeElement e;
            e.x = x + y * 0.1;
            e.y = y;
            e.outerRadius = 5.5;
            e.innerRadius = 5.5 * 0.6;
            e.opacity = 0.9;
            p.elements.push_back(e);
        }
        plans.push_back(p);
    }
    return plans;
}

} // namespace

TEST(MaskBrushElements, StrokesAreKeptAndTheBitmapIsTheirRendering) {
    struct Case {
        const char* what;
        int32_t kind;
        int32_t paintModes[2];
        double amount;
    };
    const Case cases[] = {
        {"paint in", kVXBrushKindPaint, {0, 1}, 1},
        {"paint out", kVXBrushKindPaint, {1, 0}, 1},
        {"erase", kVXBrushKindPaint, {0, 2}, 1},
        {"chisel out", kVXBrushKindChisel, {0, 0}, 3},
        {"chisel in", kVXBrushKindChisel, {1, 1}, 2},
        {"blur", kVXBrushKindBlur, {0, 1}, 2.5},
        // The erase takes the first stroke's blur back where it reaches.
        {"blur, then its erase", kVXBrushKindBlur, {0, 2}, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MaskRig rig(halfMask());
        const std::vector<uint8_t> before = rig.mask();
        const std::vector<StrokePlan> plans = twoStrokes(c.kind, c.paintModes, c.amount);

        // The bytes the dab rasteriser gives for these strokes, each laid
        // as one stroke straight on the bitmap as strokes were before they
        // were kept.
        std::vector<uint8_t> expected = before;
        std::vector<std::vector<uint8_t>> expectedAfter;
        // A blur's erase mixes toward the bitmap without the blurs: here
        // the bitmap before the strokes.
        for (const StrokePlan& p : plans) {
            const std::vector<uint8_t> original = before;
            VXEffectsBrushStroke laid;
            for (const VXCoreFilterStrokeElement& e : p.elements) {
                VXEffectsBrushDab dab;
                dab.x = e.x, dab.y = e.y, dab.radius = e.outerRadius, dab.feather = 0.4;
                dab.opacity = e.opacity * 0.75;
                VXRect touched{};
                ASSERT_EQ(kVXNoErr, laid.addDab(expected.data(), kW, kH, c.kind, p.params.modeCode(),
                                                c.amount, dab, original.data(), &touched));
            }
            expectedAfter.push_back(expected);
        }
        ASSERT_NE(before, expectedAfter[0]);
        ASSERT_NE(expectedAfter[0], expected);

        KMFUndoStack undo;
        VXCoreStackCtrlr* edits = rig.ctrlr.get();
        for (const StrokePlan& p : plans) {
            VXCoreStackMaskStroke stroke;
            ASSERT_EQ(kVXNoErr, edits->beginStroke(stroke, rig.bundle, p.params, p.elements[0]));
            ASSERT_NE(nullptr, rig.bundle->strokeBefore());
            for (size_t i = 1; i < p.elements.size(); ++i)
                ASSERT_EQ(kVXNoErr, edits->addToStroke(stroke, p.elements[i]));
            ASSERT_EQ(kVXNoErr, edits->endStroke(stroke));
            ASSERT_NE(nullptr, rig.bundle->strokeAfter());
            VXCoreStackCmd* step = nullptr;
            ASSERT_EQ(kVXNoErr, VXCoreStackCreateStrokeStep(edits, rig.bundle, c.kind, &step));
            ASSERT_NE(nullptr, step);
            EXPECT_EQ(nullptr, rig.bundle->strokeBefore());
            EXPECT_EQ(nullptr, rig.bundle->strokeAfter());
            undo.push(step);
        }
        // The painted bitmap has the rasteriser's bytes.
        EXPECT_EQ(expected, rig.mask());

        // The mask keeps both strokes, element for element, on the bitmap
        // they were painted on.
        VXCoreStackMaskBundleBrush* brush = brushOf(rig);
        ASSERT_NE(nullptr, brush);
        ASSERT_EQ(2, brush->filter()->strokeCount());
        EXPECT_EQ(0, brush->baseHolds());
        for (int32_t s = 0; s < 2; ++s) {
            const VXCoreFilterRadialGradientStroke* kept = brush->filter()->strokeAt(s);
            EXPECT_EQ(plans[size_t(s)].params, kept->params());
            EXPECT_EQ(plans[size_t(s)].elements, kept->elements());
        }
        VXCoreStackMaskBitmap rendered;
        ASSERT_EQ(kVXNoErr, brush->render(&rendered));
        EXPECT_EQ(expected, rendered.data);
        brush->Release();

        // The bitmap is made again from the strokes alone.
        overwriteBitmap(rig, 7);
        ASSERT_NE(expected, rig.mask());
        ASSERT_EQ(kVXNoErr, rig.bundle->invalidateBrushImage());
        EXPECT_EQ(expected, rig.mask());

        // Each step gives back the mask it saw; the strokes go with it.
        undo.undo();
        EXPECT_EQ(expectedAfter[0], rig.mask());
        brush = brushOf(rig);
        ASSERT_NE(nullptr, brush);
        EXPECT_EQ(1, brush->filter()->strokeCount());
        brush->Release();
        undo.undo();
        EXPECT_EQ(before, rig.mask());
        brush = brushOf(rig);
        EXPECT_EQ(nullptr, brush) << "the mask from before strokes were kept";
        VXCoreRelease(brush);
        undo.redo();
        undo.redo();
        EXPECT_EQ(expected, rig.mask());

        // A saved mask brings its strokes along: another stack's bundle
        // loads the settings and makes the same bitmap from them.
        MaskRig other(std::vector<uint8_t>(size_t(kW) * kH, 0));
        ASSERT_EQ(kVXNoErr, other.bundle->maskGroup()->loadInfo(rig.maskInfo().get()));
        overwriteBitmap(other, 0);
        ASSERT_EQ(kVXNoErr, other.bundle->invalidateBrushImage());
        EXPECT_EQ(expected, other.mask());
    }
}

TEST(MaskBrushElements, WhatCannotBeLaidAgainStaysInTheBase) {
    VXCoreStackMaskBundleBrush* brush = nullptr;
    // A first stroke on a mask of one level keeps that level, not a copy.
    {
        MaskRig rig(std::vector<uint8_t>(size_t(kW) * kH, 0));
        VXCoreStackMaskStroke stroke;
        ASSERT_EQ(kVXNoErr, stroke.begin(rig.ctrlr.get(), rig.bundle, kVXBrushKindPaint, kVXBrushModeIn, 1));
        ASSERT_EQ(kVXNoErr, stroke.addDab(VXEffectsBrushDab{20, 20, 6, 0.5, 1}));
        VXCoreStackCmd* step = nullptr;
        ASSERT_EQ(kVXNoErr, stroke.end(&step));
        ASSERT_NE(nullptr, step);
        delete step;
        const CFRef<CFDictionaryRef> info = rig.maskInfo();
        auto entry = CFDictionaryRef(CFDictionaryGetValue(info.get(), CFSTR("MaskBrush")));
        ASSERT_TRUE(entry);
        auto base = CFDictionaryRef(CFDictionaryGetValue(entry, CFSTR("Base")));
        ASSERT_TRUE(base);
        EXPECT_TRUE(CFDictionaryGetValue(base, CFSTR("Fill")));
        EXPECT_FALSE(CFDictionaryGetValue(base, CFSTR("Data")));

        // A smart-brush stroke read the photo as it was shown: it is kept,
        // and the base holds it.
        const std::vector<uint8_t> painted = rig.mask();
        ASSERT_EQ(kVXNoErr, stroke.begin(rig.ctrlr.get(), rig.bundle, kVXBrushKindPaint, kVXBrushModeIn, 1));
        std::vector<uint8_t> photo(size_t(kW) * kH * 3, 90);
        stroke.setGuide(photo, kW, kH, 4, 10);
        ASSERT_EQ(kVXNoErr, stroke.addDab(VXEffectsBrushDab{40, 30, 6, 0.5, 1}));
        ASSERT_EQ(kVXNoErr, stroke.end(&step));
        ASSERT_NE(nullptr, step);
        delete step;
        const std::vector<uint8_t> smart = rig.mask();
        ASSERT_NE(painted, smart);
        brush = brushOf(rig);
        ASSERT_NE(nullptr, brush);
        EXPECT_EQ(2, brush->filter()->strokeCount());
        EXPECT_TRUE(brush->filter()->strokeAt(1)->params().smartBrush);
        EXPECT_EQ(2, brush->baseHolds());
        VXCoreRelease(brush);
        overwriteBitmap(rig, 0);
        ASSERT_EQ(kVXNoErr, rig.bundle->invalidateBrushImage());
        EXPECT_EQ(0, rig.mask()[size_t(30) * kW + 40]) << "nothing left to lay: the bitmap stands";
    }
    // A whole-mask blur after strokes: the strokes stay kept, in the base.
    {
        MaskRig rig(halfMask());
        VXCoreStackMaskStroke stroke;
        ASSERT_EQ(kVXNoErr, stroke.begin(rig.ctrlr.get(), rig.bundle, kVXBrushKindPaint, kVXBrushModeOut, 1));
        ASSERT_EQ(kVXNoErr, stroke.addDab(VXEffectsBrushDab{12, 20, 6, 0.5, 1}));
        VXCoreStackCmd* step = nullptr;
        ASSERT_EQ(kVXNoErr, stroke.end(&step));
        delete step;
        ASSERT_EQ(kVXNoErr,
                  VXCoreStackMaskBundleBlur::blurEntireImage(rig.ctrlr.get(), rig.bundle, 3, &step));
        ASSERT_NE(nullptr, step);
        delete step;
        const std::vector<uint8_t> blurred = rig.mask();
        brush = brushOf(rig);
        ASSERT_NE(nullptr, brush);
        EXPECT_EQ(1, brush->filter()->strokeCount());
        EXPECT_FALSE(brush->hasStrokesToLay());
        VXCoreRelease(brush);
        ASSERT_EQ(kVXNoErr, rig.bundle->invalidateBrushImage());
        EXPECT_EQ(blurred, rig.mask());
    }
    // Strokes that cannot be read are not laid: the bitmap is read as it
    // is, and a new stroke starts the brush mask afresh.
    {
        MaskRig rig(halfMask());
        CFRef<CFMutableDictionaryRef> info(CFMutableDictionaryRef(
            CFPropertyListCreateDeepCopy(nullptr, rig.maskInfo().get(), kCFPropertyListMutableContainers)));
        CFRef<CFMutableDictionaryRef> bad(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        CFDictionarySetValue(bad.get(), CFSTR("Strokes"), CFSTR("not strokes"));
        CFDictionarySetValue(info.get(), CFSTR("MaskBrush"), bad.get());
        ASSERT_EQ(kVXNoErr, rig.bundle->maskGroup()->loadInfo(info.get()));
        EXPECT_EQ(halfMask(), rig.mask());
        EXPECT_EQ(kVXNoErr, rig.bundle->invalidateBrushImage());
        EXPECT_EQ(halfMask(), rig.mask());
        VXCoreStackMaskStroke stroke;
        ASSERT_EQ(kVXNoErr, stroke.begin(rig.ctrlr.get(), rig.bundle, kVXBrushKindPaint, kVXBrushModeOut, 1));
        ASSERT_EQ(kVXNoErr, stroke.addDab(VXEffectsBrushDab{12, 20, 6, 0.5, 1}));
        VXCoreStackCmd* step = nullptr;
        ASSERT_EQ(kVXNoErr, stroke.end(&step));
        delete step;
        brush = brushOf(rig);
        ASSERT_NE(nullptr, brush);
        EXPECT_EQ(1, brush->filter()->strokeCount());
        VXCoreRelease(brush);
    }
}

TEST(MaskBrushElements, AStrokeReadsBackWhatItKeptAndRefusesWhatCannotBeRead) {
    VXCoreFilterBrushMaskParams params;
    params.strokeKind = kVXBrushKindChisel;
    params.paintMode = 1;
    params.amount = 4;
    params.customBrush = QStringLiteral("Round");
    VXCoreFilterRadialGradientStroke* stroke = new VXCoreFilterRadialGradientStroke(params);
    stroke->addElement(VXCoreFilterStrokeElement{10, 20, 3, 6, 0.5, 0.5, 0});
    stroke->addElement(VXCoreFilterStrokeElement{30, 24, 0, 8, 1, -1, uint32_t(Qt::ShiftModifier)});
    // The scale factor hands the elements out scaled and takes them back.
    stroke->setScaleFactor(0.5);
    EXPECT_DOUBLE_EQ(15, stroke->elementAt(1).x);
    EXPECT_DOUBLE_EQ(4, stroke->elementAt(1).outerRadius);
    VXCoreFilterStrokeElement moved = stroke->elementAt(1);
    moved.x = 20;
    stroke->setElementAt(1, moved);
    stroke->setScaleFactor(1);
    EXPECT_DOUBLE_EQ(40, stroke->elementAt(1).x);
    EXPECT_EQ(0, stroke->elementAt(5).outerRadius) << "out of range";
    const VXRectF b = stroke->bounds();
    EXPECT_FLOAT_EQ(4, b.x);
    EXPECT_FLOAT_EQ(48, b.x + b.width);
    // Without a feather of its own, an element's radii tell its soft edge.
    EXPECT_DOUBLE_EQ(1.0, stroke->dabAt(1).feather);
    EXPECT_DOUBLE_EQ(0.5, stroke->dabAt(0).feather);
    EXPECT_EQ(0, VXCoreFilterRadialGradientStroke::resizeAsFeather(std::nan(""), 0.5));

    CFRef<CFMutableDictionaryRef> info(stroke->createInfo());
    VXCoreFilterRadialGradientStroke* back = new VXCoreFilterRadialGradientStroke();
    ASSERT_EQ(kVXNoErr, back->loadInfo(info.get()));
    EXPECT_TRUE(*back == *stroke);

    // Settings that cannot be read leave the stroke as it was.
    const auto broken = [&](const char* key, CFTypeRef value) {
        CFRef<CFMutableDictionaryRef> bad(CFDictionaryCreateMutableCopy(nullptr, 0, info.get()));
        CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
        CFDictionarySetValue(bad.get(), k.get(), value);
        return bad;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double nanElement[7] = {nan, 0, 0, 1, 1, -1, 0};
    CFRef<CFDataRef> nanData(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(nanElement), CFIndex(sizeof(nanElement))));
    CFRef<CFDataRef> shortData(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(nanElement), 13));
    CFRef<CFNumberRef> nanNumber(CFNumberCreate(nullptr, kCFNumberFloat64Type, &nan));
    const CFRef<CFMutableDictionaryRef> bads[] = {
        broken("Elements", nanData.get()), broken("Elements", shortData.get()),
        broken("Elements", CFSTR("dabs")), broken("Amount", nanNumber.get())};
    for (const auto& bad : bads)
        EXPECT_NE(kVXNoErr, back->loadInfo(bad.get()));
    EXPECT_TRUE(*back == *stroke);
    back->Release();
    stroke->Release();
}

namespace {

// One stroke of `dabs` round elements along the top-left to bottom-right
// diagonal, from `at`.
VXCoreFilterBrushMask* strokesOf(int32_t dabs, double at) {
    auto* strokes = new VXCoreFilterBrushMask();
    auto* stroke = new VXCoreFilterRadialGradientStroke(VXCoreFilterBrushMaskParams{});
    for (int32_t i = 0; i < dabs; ++i)
        stroke->addElement(VXCoreFilterStrokeElement{at + i, at + i, 2, 4, 1, 0.5, 0});
    strokes->appendStroke(stroke);
    stroke->Release();
    return strokes;
}

using ColorOwner = VXHandle<VXCoreStackMaskBundleColor*, VXCoreRelease<VXCoreStackMaskBundleColor>>;
using StrokesOwner = VXHandle<VXCoreFilterBrushMask*, VXCoreRelease<VXCoreFilterBrushMask>>;

// The rig's stack saved and loaded into a new one (null when either fails).
VXCoreStackCtrlrOwner savedAndReopened(const MaskRig& rig) {
    CFDataRef data = nullptr;
    if (rig.ctrlr.get()->createArchive(nullptr, data) != kVXNoErr) return VXCoreStackCtrlrOwner();
    CFRef<CFDataRef> archive(data);
    VXCoreStackCtrlrOwner reopened(makeStack(rig.image.get(), {}));
    if (reopened.get()->loadArchive(archive.get()) != kVXNoErr) return VXCoreStackCtrlrOwner();
    return reopened;
}

bool sameStrokes(const VXCoreFilterBrushMask* a, const VXCoreFilterBrushMask* b) {
    if (!a || !b) return a == b;
    CFRef<CFMutableArrayRef> x(a->createInfo()), y(b->createInfo());
    return CFEqual(x.get(), y.get());
}

} // namespace

// A built mask's pixels become the mask's bitmap with its Keep and Drop
// strokes and refine flag beside them (copies: later changes to the
// strokes handed over change nothing); they are in the saved settings and
// read back from a reopened stack, and stay through a later bitmap edit.
// Settings saved without them, or with a record that cannot be read, load
// with the mask's bitmap as before; pixels not of the model's size change
// nothing.
TEST(MaskBundleColor, TheStrokesAndRefineFlagAreSavedBesideThePixelsAndReadBack) {
    MaskRig rig(halfMask());
    // Saved before any built mask: no record, the bitmap as it was.
    EXPECT_EQ(VXCoreStackMaskBundleColor::createFromInfo(rig.maskInfo().get()), nullptr);
    EXPECT_EQ(VXCoreStackMaskBundleColor::createFromInfo(nullptr), nullptr);

    StrokesOwner keep(strokesOf(3, 5)), drop(strokesOf(2, 30));
    ColorOwner built(new VXCoreStackMaskBundleColor());
    built.get()->setKeepBrushMask(keep.get());
    built.get()->setDropBrushMask(drop.get());
    built.get()->setRefineEdge(true);
    std::vector<uint8_t> pixels(size_t(kW) * kH);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    for (const auto& [w, h] : {std::pair(kW - 1, kH), std::pair(kW, kH + 1), std::pair(0, 0)}) {
        built.get()->setPixels(VXCoreStackMaskBitmap{std::vector<uint8_t>(size_t(w) * size_t(h), 9), w, h});
        EXPECT_EQ(built.get()->savePixels(rig.ctrlr.get(), rig.bundle), kVXErrBadArgument) << w << "x" << h;
        EXPECT_EQ(rig.mask(), halfMask());
    }
    built.get()->setPixels(VXCoreStackMaskBitmap{pixels, kW, kH});
    EXPECT_EQ(built.get()->savePixels(nullptr, rig.bundle), kVXErrBadArgument);
    // The built mask is the whole mask: the earlier one's shaping goes.
    ASSERT_EQ(rig.ctrlr.get()->invertMask(rig.bundle), kVXNoErr);
    ASSERT_EQ(built.get()->savePixels(rig.ctrlr.get(), rig.bundle), kVXNoErr);
    EXPECT_TRUE(built.get()->pixels().isEmpty()) << "taken over";
    EXPECT_EQ(rig.mask(), pixels);
    EXPECT_FALSE(rig.bundle->maskSettings()->inverted);
    // The record holds copies.
    StrokesOwner more(strokesOf(1, 40));
    ASSERT_EQ(keep.get()->appendStrokes(more.get()), kVXNoErr);

    const auto expectRecord = [&](CFDictionaryRef maskInfo, const char* where) {
        ColorOwner back(VXCoreStackMaskBundleColor::createFromInfo(maskInfo));
        ASSERT_NE(back.get(), nullptr) << where;
        StrokesOwner keepBefore(strokesOf(3, 5));
        EXPECT_TRUE(sameStrokes(back.get()->keepBrushMask(), keepBefore.get())) << where;
        EXPECT_TRUE(sameStrokes(back.get()->dropBrushMask(), drop.get())) << where;
        EXPECT_TRUE(back.get()->refineEdge()) << where;
        EXPECT_TRUE(back.get()->pixels().isEmpty()) << where;
    };
    expectRecord(rig.maskInfo().get(), "in the mask");

    VXCoreStackCtrlrOwner reopened = savedAndReopened(rig);
    ASSERT_NE(reopened.get(), nullptr);
    VXCoreStackBundle* again = reopened.get()->groupAtIndex(0)->bundleAtIndex(0);
    ASSERT_NE(again->maskGroup(), nullptr);
    expectRecord(again->maskGroup()->info(), "reopened");
    VXCoreStackMaskBitmap reread;
    ASSERT_EQ(VXCoreStackReadMaskBitmap(reopened.get(), again, &reread), kVXNoErr);
    EXPECT_EQ(reread.data, pixels);

    // A bitmap edit after (a brush's) keeps the record; a mask made anew has none.
    VXCoreStackMaskBitmap edited{halfMask(), kW, kH};
    ASSERT_EQ(VXCoreStackWriteMaskBitmap(rig.ctrlr.get(), rig.bundle, edited), kVXNoErr);
    expectRecord(rig.maskInfo().get(), "after a bitmap edit");

    // Records that cannot be read: none, and the mask's bitmap reads as before.
    CFRef<CFMutableArrayRef> notStrokes(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(notStrokes.get(), CFSTR("dab"));
    const auto withRecord = [&](CFTypeRef record) {
        CFRef<CFMutableDictionaryRef> info(CFDictionaryCreateMutableCopy(nullptr, 0, rig.maskInfo().get()));
        CFDictionarySetValue(info.get(), CFSTR("MaskQuickMask"), record);
        return info;
    };
    const auto recordWith = [&](CFStringRef key, CFTypeRef value) {
        CFRef<CFMutableDictionaryRef> record(built.get()->createInfo());
        CFDictionarySetValue(record.get(), key, value);
        return record;
    };
    const CFRef<CFMutableDictionaryRef> badKeep = recordWith(CFSTR("KeepStrokes"), CFSTR("strokes"));
    const CFRef<CFMutableDictionaryRef> badDrop = recordWith(CFSTR("DropStrokes"), notStrokes.get());
    const CFTypeRef bads[] = {CFSTR("record"), badKeep.get(), badDrop.get()};
    for (CFTypeRef bad : bads) {
        const CFRef<CFMutableDictionaryRef> info = withRecord(bad);
        EXPECT_EQ(VXCoreStackMaskBundleColor::createFromInfo(info.get()), nullptr);
        ASSERT_EQ(rig.bundle->maskGroup()->loadInfo(info.get()), kVXNoErr);
        EXPECT_EQ(rig.mask(), halfMask());
    }
    ASSERT_EQ(rig.ctrlr.get()->makeLuminosityMask(rig.bundle), kVXNoErr);
    EXPECT_EQ(VXCoreStackMaskBundleColor::createFromInfo(rig.maskInfo().get()), nullptr);
}

// A mask set aside: the bundle renders as without one, while its settings,
// archives and copies keep the mask; back, it renders masked again.
TEST(MaskBundleColor, AMaskSetAsideRendersAsNoneAndStaysInTheSettings) {
    MaskRig rig(halfMask());
    const std::vector<uint16_t> masked = rig.render();
    const CFRef<CFDictionaryRef> info = rig.maskInfo();
    rig.bundle->setMaskSetAside(true);
    const std::vector<uint16_t> aside = rig.render();
    EXPECT_NE(aside, masked);
    EXPECT_TRUE(CFEqual(rig.maskInfo().get(), info.get()));
    VXCoreStackCtrlrOwner reopened = savedAndReopened(rig);
    ASSERT_NE(reopened.get(), nullptr);
    VXCoreStackBundle* again = reopened.get()->groupAtIndex(0)->bundleAtIndex(0);
    EXPECT_FALSE(again->maskSetAside());
    VXCoreStackMaskBitmap reread;
    ASSERT_EQ(VXCoreStackReadMaskBitmap(reopened.get(), again, &reread), kVXNoErr);
    EXPECT_EQ(reread.data, halfMask());
    rig.bundle->setMaskSetAside(false);
    EXPECT_EQ(rig.render(), masked);
    rig.bundle->setMaskGroup(nullptr);
    EXPECT_EQ(rig.render(), aside);
}
