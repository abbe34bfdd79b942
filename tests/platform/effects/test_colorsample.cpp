// The colour under a pointer: the mean of a patch (transparency weighs, bad
// rectangles are refused) and which hue range a colour falls in, for both
// range sets the colour panes use.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vx/effects/VXEffectsColorSample.h"
#include "vx/imaging/VXImage.h"

namespace {

struct Img {
    VXImageRef image = nullptr;
    ~Img() {
        if (image) VXImageRelease(image);
    }
};

// A 16-bit image whose left half is `left` and right half `right` (codes).
void makeHalves(Img* out, int32_t planes, std::vector<uint16_t> left, std::vector<uint16_t> right) {
    const int32_t w = 4, h = 2;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, planes, kVXColorSpaceRGB, planes == 4 ? 1 : 0,
                                       kVXImageInterleaved, &out->image),
              kVXNoErr);
    std::vector<uint16_t> s;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < planes; ++p)
                s.push_back(x < w / 2 ? left[size_t(p)] : right[size_t(p)]);
    ASSERT_EQ(VXImageWrite2(out->image, VXRect{0, 0, w, h}, 0, -1, s.data(), 0, 0), kVXNoErr);
}

} // namespace

TEST(ColorSample, TheMeanIsLinearAndWeightedByCoverage) {
    Img opaque;
    makeHalves(&opaque, 3, {65535, 0, 0}, {0, 0, 65535});
    float rgb[3], coverage = 0;
    ASSERT_EQ(VXEffectsGetAvgColor(opaque.image, VXRect{0, 0, 4, 2}, nullptr, rgb, &coverage), kVXNoErr);
    EXPECT_FLOAT_EQ(coverage, 1.0f);
    EXPECT_NEAR(rgb[0], 0.5f, 1e-4);
    EXPECT_NEAR(rgb[2], 0.5f, 1e-4);
    // Only the transparent half is blue: the mean is the opaque half's red.
    Img half;
    makeHalves(&half, 4, {65535, 0, 0, 65535}, {0, 0, 65535, 0});
    ASSERT_EQ(VXEffectsGetAvgColor(half.image, VXRect{0, 0, 4, 2}, nullptr, rgb, &coverage), kVXNoErr);
    EXPECT_NEAR(coverage, 0.5f, 1e-4);
    EXPECT_NEAR(rgb[0], 1.0f, 1e-4);
    EXPECT_NEAR(rgb[2], 0.0f, 1e-4);
    // Mid grey decodes to linear light through gamma 2.2.
    Img grey;
    makeHalves(&grey, 3, {32768, 32768, 32768}, {32768, 32768, 32768});
    ASSERT_EQ(VXEffectsGetAvgColor(grey.image, VXRect{1, 0, 2, 2}, nullptr, rgb, &coverage), kVXNoErr);
    EXPECT_NEAR(rgb[1], std::pow(32768.0 / 65535.0, 2.2), 2e-3);
}

TEST(ColorSample, BadRectanglesAndImagesAreRefused) {
    Img img;
    makeHalves(&img, 3, {1, 2, 3}, {4, 5, 6});
    float rgb[3], coverage = 0;
    for (VXRect r : {VXRect{0, 0, 0, 2}, VXRect{-1, 0, 2, 2}, VXRect{3, 1, 2, 2}})
        EXPECT_NE(VXEffectsGetAvgColor(img.image, r, nullptr, rgb, &coverage), kVXNoErr);
    EXPECT_NE(VXEffectsGetAvgColor(nullptr, VXRect{0, 0, 1, 1}, nullptr, rgb, &coverage), kVXNoErr);
}

TEST(ColorSample, EachSaturatedHueFallsInItsRange) {
    struct Case {
        float rgb[3];
        int32_t six;  // black-and-white ranges
        int32_t nine; // colour-adjustment ranges
    };
    const Case cases[] = {
        {{1, 0, 0}, 0, 0},          // red
        {{1, 0.5f, 0}, 0, 1},       // orange (30 degrees: between red and yellow of six)
        {{1, 1, 0}, 1, 2},          // yellow
        {{0, 1, 0}, 2, 3},          // green
        {{0, 1, 1}, 3, 4},          // aqua
        {{0, 0, 1}, 4, 5},          // blue
        {{0.5f, 0, 1}, 4, 6},       // purple (270 degrees)
        {{1, 0, 1}, 5, 7},          // magenta
        {{0.2f, 0.8f, 0.3f}, 2, 3}, // a leaf green
    };
    for (const Case& c : cases) {
        float six[kVXEffectsColorComponents], nine[kVXEffectsTuneColorComponents];
        VXEffectsGetColorComponents(c.rgb, six);
        VXEffectsGetColorComponentsForTuneColors(c.rgb, nine);
        SCOPED_TRACE(testing::Message() << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2]);
        const int32_t gotSix = VXEffectsDominantColorComponent(six, kVXEffectsColorComponents, 0.01f);
        if (c.rgb[0] == 1 && c.rgb[1] == 0.5f) // exactly between: the first wins
            EXPECT_EQ(gotSix, 0);
        else
            EXPECT_EQ(gotSix, c.six);
        EXPECT_EQ(VXEffectsDominantColorComponent(nine, kVXEffectsTuneColorComponents, 0.01f), c.nine);
        EXPECT_EQ(nine[8], 0.0f);
        float sum = 0;
        for (float v : six)
            sum += v;
        EXPECT_LE(sum, 1.0f + 1e-5f);
    }
}

TEST(ColorSample, GreysAndNearGreysHaveNoDominantRange) {
    const float colours[][3] = {{0.5f, 0.5f, 0.5f}, {0, 0, 0}, {0.5f, 0.5f, 0.502f}, {NAN, 0, 0}};
    for (const auto& rgb : colours) {
        float six[kVXEffectsColorComponents], nine[kVXEffectsTuneColorComponents];
        VXEffectsGetColorComponents(rgb, six);
        VXEffectsGetColorComponentsForTuneColors(rgb, nine);
        EXPECT_EQ(VXEffectsDominantColorComponent(six, kVXEffectsColorComponents, 0.01f), -1);
        EXPECT_EQ(VXEffectsDominantColorComponent(nine, kVXEffectsTuneColorComponents, 0.01f), -1);
    }
    // Ties go to the first; values not above 0 never win.
    const float tie[] = {0, 0.3f, 0.3f, -1};
    EXPECT_EQ(VXEffectsDominantColorComponent(tie, 4, 0.01f), 1);
    const float none[] = {0, -0.5f};
    EXPECT_EQ(VXEffectsDominantColorComponent(none, 2, 0.0f), -1);
}
