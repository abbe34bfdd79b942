// Golden images: the reduction scaler (quality 0, the application's default)
// and the bicubic scaler (quality 16) with the finishing filters, on the
// small photograph tests/fixtures/images/photo_small.ppm, compared with the
// reference outputs in tests/fixtures/golden/.
//
// Tolerance: at most 4 levels (8-bit units; 4 x 257 for 16-bit samples) on
// any sample and a mean absolute difference of at most 0.1 level. The
// fractal and fixed-point steps are integer arithmetic and reproduce
// exactly; the floating-point parts (the bicubic residual step, the
// sharpening convolutions, the film grain's logarithms and roots) may round
// a sample one level differently on another compiler or instruction set.
// The film grain is drawn with a fixed seed, so it repeats.
//
// To rewrite the references after an intended change, run the test with
// SCALORA_REGENERATE_GOLDEN=1 and look at the new images before committing.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "simd_test_support.h"
#include "zoom_test_support.h"

using namespace zoomtest;

namespace {

struct Filters {
    bool sharpen = false;
    int method = 0;
    bool grain = false;
    bool watermark = false;
};

struct GoldenCase {
    const char* file;
    int quality;
    int channels;
    int bytes;
    int numerator, denominator; // the factor
    Filters filters;
    int steps = 2; // reduction steps per doubling
};

const GoldenCase kCases[] = {
    {"photo_q0_x2.ppm", 0, 3, 1, 2, 1, {}},
    {"photo_q0_x4_grey.pgm", 0, 1, 1, 4, 1, {}},
    {"photo_q0_x2.5_grey.pgm", 0, 1, 1, 5, 2, {}},
    {"photo_q0_x2_grey16.pgm", 0, 1, 2, 2, 1, {}},
    {"photo_q0_x2_steps3_grey.pgm", 0, 1, 1, 2, 1, {}, 3},
    {"photo_q0_x2_filters.ppm", 0, 3, 1, 2, 1, {true, 0, true, true}},
    {"photo_q16_x2_unsharp_grain_mark.ppm", 16, 3, 1, 2, 1, {true, 0, true, true}},
    {"photo_q16_x3_highpass_grey.pgm", 16, 1, 1, 3, 1, {true, 1, false, false}},
    {"photo_q16_x2_progressive_grey16.pgm", 16, 1, 2, 2, 1, {true, 2, false, false}},
    {"photo_q16_x1.5_grain_grey.pgm", 16, 1, 1, 3, 2, {false, 0, true, false}},
};

class EngineGolden : public testing::TestWithParam<GoldenCase> {};

} // namespace

TEST_P(EngineGolden, MatchesTheReferenceImage) {
    const GoldenCase& g = GetParam();
    const Picture src = PhotoFixture(g.channels, g.bytes);
    ASSERT_EQ(src.width, 96);
    ASSERT_EQ(src.height, 64);
    const int dw = src.width * g.numerator / g.denominator, dh = src.height * g.numerator / g.denominator;
    ScaleGlobalOptions o = stng::DefaultScaleOptions();
    o.reductionStepsPerOctave = g.steps;
    o.sharpenOn = g.filters.sharpen;
    o.sharpenMethod = g.filters.method;
    o.sharpenAmount = 0.5;
    o.filmGrainOn = g.filters.grain;
    o.filmGrainSeed = 20240611;
    o.watermarkOn = g.filters.watermark;
    const Result r = Resize(src, dw, dh, {g.quality, 2, false, -1, &o});
    ASSERT_EQ(r.setupError, 0);
    ASSERT_EQ(r.runError, 0);
    ASSERT_EQ(r.picture.channels, g.channels);
    ExpectMatchesGolden(r.picture, g.file);
    if (HasFatalFailure() || IsSkipped()) return;
    // A faithful enlargement: not far from the plain bicubic one (the
    // filters move it further, by design).
    const Result cubic = Resize(src, dw, dh, {16, 1, false}); // the defaults: no filters
    const bool filtered = g.filters.sharpen || g.filters.grain || g.filters.watermark;
    EXPECT_GT(PSNR(r.picture, cubic.picture), filtered ? 18.0 : 25.0) << g.file;
}

INSTANTIATE_TEST_SUITE_P(Photo, EngineGolden, testing::ValuesIn(kCases), GoldenCaseName());

// The default quality's bytes (and the fractal zoom's), exactly. The golden references above allow a
// level here and there for the floating-point filters; the reduction scaler
// is integer arithmetic from end to end, so its output on a photograph is
// pinned by a checksum, on every instruction set and with the cells of a job
// shared between workers (the source is large enough for several cells, and
// their seams decide the fractal zoom's search windows).
namespace {

// The photograph mirrored back and forth to w x h.
Picture MirroredPhoto(int w, int h, int channels, int bytes) {
    const Picture p = PhotoFixture(channels, bytes);
    Picture m = MakePicture(w, h, channels, bytes);
    auto fold = [](int v, int n) {
        const int period = 2 * n;
        v %= period;
        return v < n ? v : period - 1 - v;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                m.at(x, y, c) = p.at(fold(x, p.width), fold(y, p.height), c);
    return m;
}

// FNV-1a over the samples (16-bit samples low byte first).
uint64_t Checksum(const Picture& p) {
    uint64_t h = 1469598103934665603ull;
    for (const uint16_t v : p.samples)
        for (int b = 0; b < p.bytes; ++b) {
            h ^= uint8_t(v >> (8 * b));
            h *= 1099511628211ull;
        }
    return h;
}

struct ChecksumCase {
    const char* name;
    int quality;
    int channels;
    int bytes;
    int factor;
    uint64_t checksum;
};

const ChecksumCase kChecksumCases[] = {
    {"q0_rgb8_x2", 0, 3, 1, 2, 0x02dbc33d745e8034ull},
    {"q0_rgb8_x4", 0, 3, 1, 4, 0xc48fd8593cbd0593ull},
    {"q0_grey16_x2", 0, 1, 2, 2, 0x185b2c0166877528ull},
    {"q0_rgb16_x4", 0, 3, 2, 4, 0x94174eb4aad6f169ull},
    // The fractal zoom on its own (quality 15) shares the reduction
    // scaler's block search.
    {"q15_rgb8_x2", 15, 3, 1, 2, 0xd2f7a52badddad6cull},
    {"q15_grey16_x4", 15, 1, 2, 4, 0x0003dec85a143afaull},
};

class DefaultQualityChecksum : public testing::TestWithParam<ChecksumCase> {};

} // namespace

TEST_P(DefaultQualityChecksum, IsTodaysOnEveryKernelPath) {
    const ChecksumCase& c = GetParam();
    const Picture src = MirroredPhoto(600, 400, c.channels, c.bytes);
    stng::testing::ForEachKernelPath([&](const char* path) {
        const Result r = Resize(src, src.width * c.factor, src.height * c.factor, {c.quality, 4, false});
        ASSERT_EQ(r.setupError, 0);
        ASSERT_EQ(r.runError, 0);
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%016llx", static_cast<unsigned long long>(Checksum(r.picture)));
        EXPECT_EQ(Checksum(r.picture), c.checksum) << c.name << " on " << path << ": " << hex;
    });
}

INSTANTIATE_TEST_SUITE_P(Photo, DefaultQualityChecksum, testing::ValuesIn(kChecksumCases),
                         [](const testing::TestParamInfo<ChecksumCase>& i) {
                             return std::string(i.param.name);
                         });
