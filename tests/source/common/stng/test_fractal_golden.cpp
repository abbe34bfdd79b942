// Golden images: the fractal (quality 15) and fast fractal (quality 32)
// enlargements of a small photograph (tests/fixtures/images/photo_small.ppm)
// compared with the reference outputs in tests/fixtures/golden/.
//
// Tolerance: at most 4 levels (8-bit units; 4 x 257 for 16-bit samples) on
// any sample and a mean absolute difference of at most 0.1 level. The power-
// of-two steps are integer arithmetic and reproduce exactly; the tolerance
// leaves room for the floating-point bicubic step of the factors that are not
// powers of two on other compilers and instruction sets, and catches any
// change to the scalers themselves.
//
// To rewrite the references after an intended change, run the test with
// SCALORA_REGENERATE_GOLDEN=1 and look at the new images before committing.

#include <gtest/gtest.h>

#include "zoom_test_support.h"

using namespace zoomtest;

namespace {

struct GoldenCase {
    const char* file;
    int quality;
    int channels;
    int bytes;
    int numerator, denominator; // the factor
};

const GoldenCase kCases[] = {
    {"photo_q15_x2.ppm", 15, 3, 1, 2, 1},        {"photo_q32_x2.ppm", 32, 3, 1, 2, 1},
    {"photo_q15_x4_grey.pgm", 15, 1, 1, 4, 1},   {"photo_q32_x4_grey.pgm", 32, 1, 1, 4, 1},
    {"photo_q15_x2.5_grey.pgm", 15, 1, 1, 5, 2}, {"photo_q32_x2.5_grey.pgm", 32, 1, 1, 5, 2},
    {"photo_q15_x2_grey16.pgm", 15, 1, 2, 2, 1}, {"photo_q32_x2_grey16.pgm", 32, 1, 2, 2, 1},
};

class FractalGolden : public testing::TestWithParam<GoldenCase> {};

} // namespace

TEST_P(FractalGolden, MatchesTheReferenceImage) {
    const GoldenCase& g = GetParam();
    const Picture src = PhotoFixture(g.channels, g.bytes);
    ASSERT_EQ(src.width, 96);
    ASSERT_EQ(src.height, 64);
    const int dw = src.width * g.numerator / g.denominator, dh = src.height * g.numerator / g.denominator;
    const Result r = Resize(src, dw, dh, {g.quality, 2, false});
    ASSERT_EQ(r.setupError, 0);
    ASSERT_EQ(r.runError, 0);
    ASSERT_EQ(r.picture.channels, g.channels);
    ExpectMatchesGolden(r.picture, g.file);
    if (HasFatalFailure() || IsSkipped()) return;
    // The enlargement is a faithful one: close to the bicubic one overall.
    const Result cubic = Resize(src, dw, dh, {16, 1, false});
    EXPECT_GT(PSNR(r.picture, cubic.picture), 28.0) << g.file;
}

INSTANTIATE_TEST_SUITE_P(Photo, FractalGolden, testing::ValuesIn(kCases), GoldenCaseName());
