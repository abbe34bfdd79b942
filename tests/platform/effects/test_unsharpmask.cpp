// Unsharp masking on small images whose right answer is known: flat areas
// stay flat, an edge gains contrast on both sides, the threshold keeps
// small differences as they are, transparency is never touched, and bad
// arguments are refused.

#include <gtest/gtest.h>

#include <vector>

#include "vx/effects/VXEffectsUnsharpMask.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingTypes.h"

namespace {

struct ImageHolder {
    VXImageRef image = nullptr;
    ~ImageHolder() {
        if (image) VXImageRelease(image);
    }
};

// A 16 x 8 RGBA image, 8 bits: columns below 8 at `left`, the rest at
// `right`, alpha 200.
void makeEdge(ImageHolder* out, uint8_t left, uint8_t right, int32_t depth = 8) {
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 16, 8}, depth, 4, kVXColorSpaceRGB, 1,
                                       kVXImageInterleaved, &out->image),
              kVXNoErr);
    std::vector<uint16_t> wide(16 * 8 * 4);
    std::vector<uint8_t> narrow(16 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int p = 0; p < 4; ++p) {
                const uint8_t v = p == 3 ? 200 : (x < 8 ? left : right);
                narrow[size_t((y * 16 + x) * 4 + p)] = v;
                wide[size_t((y * 16 + x) * 4 + p)] = uint16_t(v * 257);
            }
    const void* data = depth == 8 ? static_cast<const void*>(narrow.data()) : wide.data();
    ASSERT_EQ(VXImageWrite2(out->image, VXRect{0, 0, 16, 8}, 0, 3, data, 0, 0), kVXNoErr);
}

std::vector<uint8_t> read8(VXImageRef image) {
    std::vector<uint8_t> px(16 * 8 * 4);
    EXPECT_EQ(VXImageRead2(image, VXRect{0, 0, 16, 8}, 0, 3, px.data(), 0, 0), kVXNoErr);
    return px;
}

uint8_t at(const std::vector<uint8_t>& px, int x, int y, int p) {
    return px[size_t((y * 16 + x) * 4 + p)];
}

TEST(UnsharpMask, EdgeGainsContrastFlatAndAlphaStay) {
    ImageHolder src, dst;
    makeEdge(&src, 100, 150);
    makeEdge(&dst, 0, 0);
    ASSERT_EQ(VXEffectsUnsharpMask(src.image, dst.image, VXRect{0, 0, 16, 8}, 1.0f, 1.0f, 0.0f), kVXNoErr);
    const auto px = read8(dst.image);
    EXPECT_LT(at(px, 7, 4, 0), 100); // dark side of the edge darker
    EXPECT_GT(at(px, 8, 4, 0), 150); // bright side brighter
    EXPECT_EQ(at(px, 0, 4, 1), 100); // far from the edge: unchanged
    EXPECT_EQ(at(px, 15, 4, 2), 150);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(at(px, x, 3, 3), 200) << "alpha at column " << x;
}

TEST(UnsharpMask, ThresholdKeepsSmallDifferencesAndInPlaceWorks) {
    ImageHolder img;
    makeEdge(&img, 100, 104); // a step of 4 levels
    // 10/255 is above the step: nothing changes, in place.
    ASSERT_EQ(VXEffectsUnsharpMask(img.image, img.image, VXRect{0, 0, 16, 8}, 2.0f, 2.0f, 10.0f / 255.0f),
              kVXNoErr);
    const auto px = read8(img.image);
    EXPECT_EQ(at(px, 7, 0, 0), 100);
    EXPECT_EQ(at(px, 8, 0, 0), 104);
}

TEST(UnsharpMask, SixteenBitEdgeAndBadArguments) {
    ImageHolder src, eight;
    makeEdge(&src, 100, 150, 16);
    makeEdge(&eight, 1, 1, 8);
    ASSERT_EQ(VXEffectsUnsharpMask(src.image, src.image, VXRect{0, 0, 16, 8}, 1.0f, 1.0f, 0.0f), kVXNoErr);
    std::vector<uint16_t> px(16 * 8 * 4);
    ASSERT_EQ(VXImageRead2(src.image, VXRect{0, 0, 16, 8}, 0, 3, px.data(), 0, 0), kVXNoErr);
    EXPECT_LT(px[size_t((4 * 16 + 7) * 4)], 100 * 257);
    EXPECT_GT(px[size_t((4 * 16 + 8) * 4)], 150 * 257);
    const VXRect all{0, 0, 16, 8};
    EXPECT_EQ(VXEffectsUnsharpMask(src.image, eight.image, all, 1.0f, 1.0f, 0.0f), kVXErrBadArgument);
    EXPECT_EQ(VXEffectsUnsharpMask(src.image, src.image, all, 1.0f, 0.0f, 0.0f), kVXErrBadArgument);
    EXPECT_EQ(VXEffectsUnsharpMask(src.image, src.image, all, -1.0f, 1.0f, 0.0f), kVXErrBadArgument);
    EXPECT_EQ(VXEffectsUnsharpMask(nullptr, src.image, all, 1.0f, 1.0f, 0.0f), kVXErrBadArgument);
}

} // namespace
