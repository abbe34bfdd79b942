// Line masks: the inside or outside of an outline, a soft edge centred on
// it, paint in and out against the mask's other sources, bad outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vx/effects/VXEffectsMask.h"
#include "vx/effects/VXEffectsMaskLine.h"

namespace {

// The square 20 ... 60 both ways at 100 %.
VXEffectsMaskLine square() {
    VXEffectsMaskLine l;
    l.points = {20, 20, 60, 20, 60, 60, 20, 60};
    return l;
}

float at(const std::vector<float>& c, int w, int x, int y) {
    return c[size_t(y) * size_t(w) + size_t(x)];
}

} // namespace

TEST(MaskLines, TheOutlineCoversItsInsideOrOutsideWithItsOpacity) {
    struct Case {
        bool inverted;
        double opacity;
        double scale;
        float inside, outside;
    };
    const Case cases[] = {
        {false, 1, 1, 1, 0},
        {true, 1, 1, 0, 1},
        {false, 0.5, 1, 0.5f, 0},
        {true, 0.25, 1, 0, 0.25f},
        // At half scale the square is 10 ... 30 of the render.
        {false, 1, 0.5, 1, 0},
    };
    for (const Case& c : cases) {
        VXEffectsMaskLine l = square();
        l.inverted = c.inverted;
        l.opacity = c.opacity;
        std::vector<float> cov;
        const VXRect bounds{0, 0, 80, 80};
        ASSERT_EQ(kVXNoErr, VXEffectsRenderLineMask(l, c.scale, bounds, &cov));
        const int mid = int(40 * c.scale);
        EXPECT_FLOAT_EQ(c.inside, at(cov, 80, mid, mid));
        EXPECT_FLOAT_EQ(c.outside, at(cov, 80, 5, 5));
        EXPECT_FLOAT_EQ(c.outside, at(cov, 80, mid, int(70 * c.scale)));
    }
}

TEST(MaskLines, TheFeatherIsASoftEdgeCentredOnTheOutline) {
    VXEffectsMaskLine l = square();
    l.feather = 10;
    std::vector<float> cov;
    // A band across the left edge (x = 20), row 40, offset bounds.
    const VXRect bounds{5, 35, 40, 10};
    ASSERT_EQ(kVXNoErr, VXEffectsRenderLineMask(l, 1, bounds, &cov));
    auto v = [&](int x) { return at(cov, 40, x - 5, 5); };
    EXPECT_FLOAT_EQ(0, v(14)); // 5.5 outside: beyond half the feather
    EXPECT_FLOAT_EQ(1, v(25)); // 5.5 inside
    EXPECT_NEAR(0.5, (v(19) + v(20)) / 2, 0.02);
    for (int x = 14; x < 26; ++x)
        EXPECT_LE(v(x), v(x + 1)) << x;
}

TEST(MaskLines, PaintInUnitesAndPaintOutTakesAwayFromTheOtherSources) {
    // A bug covering the left half, the square across the middle.
    VXEffectsMaskSettings s;
    VXEffectsMaskBug bug;
    bug.kind = 0;
    bug.cx = 40;
    bug.cy = 40;
    bug.rotation = -M_PI / 2; // full on the left
    s.bugs.push_back(bug);
    VXEffectsMaskLine l = square();
    s.lines.push_back(l);
    std::vector<float> cov;
    const VXRect bounds{0, 0, 80, 80};
    ASSERT_EQ(kVXNoErr, VXEffectsRenderMaskCoverage(s, nullptr, bounds, &cov));
    EXPECT_FLOAT_EQ(1, at(cov, 80, 10, 70)); // the bug
    EXPECT_FLOAT_EQ(1, at(cov, 80, 50, 50)); // the square
    EXPECT_FLOAT_EQ(0, at(cov, 80, 70, 70)); // neither
    s.lines[0].paintIn = false;
    ASSERT_EQ(kVXNoErr, VXEffectsRenderMaskCoverage(s, nullptr, bounds, &cov));
    EXPECT_FLOAT_EQ(1, at(cov, 80, 10, 70));
    EXPECT_FLOAT_EQ(0, at(cov, 80, 30, 40)); // the square taken from the bug
    EXPECT_FLOAT_EQ(0, at(cov, 80, 50, 50));
    // Paint out alone takes the square from a mask that covered all.
    s.bugs.clear();
    ASSERT_EQ(kVXNoErr, VXEffectsRenderMaskCoverage(s, nullptr, bounds, &cov));
    EXPECT_FLOAT_EQ(1, at(cov, 80, 70, 70));
    EXPECT_FLOAT_EQ(0, at(cov, 80, 40, 40));
    EXPECT_FALSE(VXEffectsMaskCoversAll(s));
}

TEST(MaskLines, OutlinesWithoutAnInsideOrWithBadNumbersCoverNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> points;
        double opacity, feather;
        bool inverted;
        float everywhere;
    };
    const Case cases[] = {
        {{20, 20, 60, 20}, 1, 0, false, 0}, // two corners
        {{20, 20, 60, 20}, 1, 0, true, 1},  // inverted: all of it
        {{20, 20, nan, 20, 60, 60}, 1, 0, false, 0},
        {{20, 20, 60, 20, 60, 60}, nan, 0, true, 0},
        {{20, 20, 60, 20, 60, 60}, 1, std::numeric_limits<double>::infinity(), false, 0},
    };
    for (const Case& c : cases) {
        VXEffectsMaskLine l;
        l.points = c.points;
        l.opacity = c.opacity;
        l.feather = c.feather;
        l.inverted = c.inverted;
        std::vector<float> cov;
        ASSERT_EQ(kVXNoErr, VXEffectsRenderLineMask(l, 1, VXRect{0, 0, 80, 80}, &cov));
        for (int y : {5, 40, 50})
            EXPECT_FLOAT_EQ(c.everywhere, at(cov, 80, 50, y));
    }
}
