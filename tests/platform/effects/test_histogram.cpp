// Per-channel histograms and their correlation.

#include <gtest/gtest.h>

#include <vector>

#include "vx/effects/VXHistogram.h"
#include "vx/imaging/VXImage.h"

namespace {

// A w x 1 image whose samples of plane p are values[p][x].
VXImageOwner makeImage(int32_t depth, const std::vector<std::vector<uint32_t>>& values,
                       int32_t transparency = 0) {
    // The first row of values sets the width, so the other rows must be at least as long. The last
    // "transparency" planes are the transparent ones, and only the planes before them decide
    // between RGB and grey: two planes with one transparent make a grey image.
    const int32_t w = int32_t(values[0].size());
    const int32_t planes = int32_t(values.size());
    VXImageOwner image;
    VXImageCreateWithParams2(VXRect{0, 0, w, 1}, depth, planes,
                             planes - transparency >= 3 ? kVXColorSpaceRGB : kVXColorSpaceGray, transparency,
                             kVXImageInterleaved, image.out());
    for (int32_t p = 0; p < planes; ++p)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* s = VXImageGetSamplePointer(image, x, 0, p);
            if (depth == 8)
                *s = uint8_t(values[p][x]);
            else
                *reinterpret_cast<uint16_t*>(s) = uint16_t(values[p][x]);
        }
    return image;
}

} // namespace

TEST(Histogram, CountsEachColourPlaneIntoItsBins) {
    // Four pixels in three planes. Red holds 0 twice, so its bin 0 counts 2, while the blue plane
    // puts its four nines into one bin.
    VXImageOwner eight = makeImage(8, {{0, 0, 255, 128}, {1, 2, 3, 4}, {9, 9, 9, 9}});
    std::vector<std::vector<double>> h;
    ASSERT_EQ(MakeHistogram(eight, 256, &h), kVXNoErr);
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0][0], 2);
    EXPECT_EQ(h[0][255], 1);
    EXPECT_EQ(h[0][128], 1);
    EXPECT_EQ(h[2][9], 4);

    // 16-bit samples fall into the bins their top bits choose; transparency
    // planes are not counted.
    VXImageOwner sixteen = makeImage(16, {{0, 65535, 256, 511}, {0, 0, 0, 0}}, 1);
    // With 256 bins a 16-bit sample goes by its high byte: 256 and 511 both land in bin 1, 65535
    // in bin 255. The list still holds the three planes from before, so a size of 1 also shows
    // that it is replaced, not added to.
    ASSERT_EQ(MakeHistogram(sixteen, 256, &h), kVXNoErr);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0][0], 1);
    EXPECT_EQ(h[0][1], 2);
    EXPECT_EQ(h[0][255], 1);

    EXPECT_NE(MakeHistogram(nullptr, 256, &h), kVXNoErr);
    EXPECT_NE(MakeHistogram(eight, 0, &h), kVXNoErr);
}

TEST(Histogram, Correlation) {
    struct Row {
        std::vector<double> a, b;
        double expected;
    } rows[] = {
        {{1, 5, 2, 8}, {1, 5, 2, 8}, 1.0},
        {{1, 5, 2, 8}, {2, 10, 4, 16}, 1.0}, // proportional: same distribution
        {{1, 2, 3, 4}, {4, 3, 2, 1}, -1.0},
        {{3, 3, 3, 3}, {1, 2, 3, 4}, 1.0}, // flat: undefined, answered as 1
        {{1, 2}, {1, 2, 3}, 0.0},          // unequal lengths
        {{}, {}, 0.0},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(VXCompareHistogramsCorrelation(r.a, r.b), r.expected, 1e-9);
    // Both have mean 0.5 and deviate by 0.5 in opposite directions at each bin, which gives -1.
    EXPECT_NEAR(VXCompareHistogramsCorrelation({1, 0, 1, 0}, {0, 1, 0, 1}), -1.0, 1e-9);
}
