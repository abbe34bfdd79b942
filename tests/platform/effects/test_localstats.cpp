// The box mean and variance of an image: a flat image has its own value as
// mean and no variance; a checkerboard, whose 3 x 3 boxes hold five samples
// of one kind and four of the other, has nearly the largest variance; 8 and
// 16 bits scale alike; bad arguments are refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vx/effects/VXEffectsLocalStats.h"
#include "vx/imaging/VXImage.h"

namespace {

VXImageRef grey(int32_t depth, int32_t w, int32_t h, double (*value)(int32_t x, int32_t y)) {
    VXImageRef image = nullptr;
    EXPECT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, 1, kVXColorSpaceGray, 0,
                                       kVXImageInterleaved, &image),
              kVXNoErr);
    const double full = depth == 16 ? 65535 : 255;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = VXImageGetSamplePointer(image, x, y, 0);
            const auto v = uint32_t(value(x, y) * full + 0.5);
            if (depth == 16)
                *reinterpret_cast<uint16_t*>(p) = uint16_t(v);
            else
                *p = uint8_t(v);
        }
    return image;
}

double at(VXImageRef image, int32_t x, int32_t y) {
    const uint8_t* p = VXImageGetSamplePointer(image, x, y, 0);
    return VXImageGetDepth(image) == 16 ? *reinterpret_cast<const uint16_t*>(p) / 65535.0 : *p / 255.0;
}

} // namespace

TEST(BoxMeanVariance, FlatImagesHaveNoVarianceAndCheckerboardsNearlyTheMost) {
    const struct {
        const char* what;
        double (*value)(int32_t, int32_t);
        double mean, variance; // at an inner pixel of the checkerboard's white
    } rows[] = {
        {"flat", [](int32_t, int32_t) { return 0.4; }, 0.4, 0.0},
        {"checkerboard", [](int32_t x, int32_t y) { return (x + y) % 2 ? 0.0 : 1.0; }, 5.0 / 9,
         4 * 20.0 / 81},
    };
    for (const auto& r : rows)
        for (int32_t depth : {8, 16}) {
            SCOPED_TRACE(std::string(r.what) + " " + std::to_string(depth));
            VXImageOwner image(grey(depth, 9, 7, r.value));
            VXImageOwner mean, variance;
            ASSERT_EQ(VXEffectsBoxMeanVariance(image.get(), 1, mean.out(), variance.out()), kVXNoErr);
            EXPECT_EQ(VXImageGetDepth(variance.get()), depth);
            EXPECT_EQ(VXImageGetBounds(mean.get()).width, 9);
            const double tolerance = depth == 8 ? 1.5 / 255 : 1.5 / 65535;
            EXPECT_NEAR(at(mean.get(), 4, 4), r.mean, tolerance);
            EXPECT_NEAR(at(variance.get(), 4, 4), r.variance, tolerance);
        }
    VXImageOwner image(grey(8, 4, 4, [](int32_t, int32_t) { return 0.5; }));
    VXImageOwner mean, variance;
    EXPECT_EQ(VXEffectsBoxMeanVariance(image.get(), 0, mean.out(), variance.out()), kVXErrBadArgument);
    EXPECT_EQ(VXEffectsBoxMeanVariance(nullptr, 1, mean.out(), variance.out()), kVXErrBadArgument);
    EXPECT_EQ(mean.get(), nullptr);
}
