// The framework's aligner hands the raw-processing layer's transforms out as
// 4 x 4 matrices whose (0,3) and (1,3) are the translation, and back.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vx/framework/VXCoreImageUtils.h"

TEST(CoreImageUtils, AlignedShiftIsTheMatrixTranslation) {
    const int w = 200, h = 150;
    auto make = [&](int dx) {
        VXImageRef image = nullptr;
        EXPECT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 1, kVXColorSpaceGray, 0,
                                           kVXImageInterleaved, &image),
                  0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Sampling at x - dx moves the pattern right by dx: with dx = 5, column 50 holds
                // what column 45 holds at dx = 0. The two waves run in different directions, so a
                // shift along either axis shows, and their sum stays within 28 to 228, inside a
                // byte.
                const double u = x - dx;
                *VXImageGetSamplePointer(image, x, y, 0) =
                    uint8_t(128 + 60 * std::sin(u * 0.09 + y * 0.03) + 40 * std::cos(y * 0.11 - u * 0.02));
            }
        return VXImageOwner(image);
    };
    VXImageOwner a = make(0), b = make(5);
    int32_t ref = 0;
    std::vector<QMatrix4x4> transforms;
    std::vector<float> scores;
    ASSERT_EQ(VXCoreImageUtils::alignImages(VXImageAlignParams{0, 3, 50, 0.001, 1}, {a.get(), b.get()}, ref,
                                            transforms, scores),
              0);
    ASSERT_EQ(transforms.size(), 2u);
    EXPECT_TRUE(transforms[0].isIdentity());
    // Negative because the transform leads from the shifted image back to the reference at index
    // 0, not the other way.
    EXPECT_NEAR(transforms[1](0, 3), -5.0, 0.3);
    EXPECT_NEAR(transforms[1](1, 3), 0.0, 0.3);
    const QPointF mapped = transforms[1].map(QPointF(50, 40));
    EXPECT_NEAR(mapped.x(), 45.0, 0.3);
    EXPECT_NEAR(mapped.y(), 40.0, 0.3);

    // QMatrix4x4 stores floats: 1 to 6 survive the round trip exactly, while 0.001 and 0.002 come
    // back rounded to float.
    const VXLumoraTransform t = {1, 2, 3, 4, 5, 6, 0.001, 0.002, 1};
    EXPECT_EQ(VXCoreImageUtils::transformFromMatrix(VXCoreImageUtils::matrixFromTransform(t)),
              (VXLumoraTransform{1, 2, 3, 4, 5, 6, double(0.001f), double(0.002f), 1}));
}
