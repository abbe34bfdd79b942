// The strong noise reduction on noisy images whose clean version is known:
// the grain of flat areas drops by a clear factor while an edge keeps its
// step, the noise is measured near its true size, zero amounts give the
// image's own bytes, a cancel stops the analysis, and mismatched images are
// refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "vx/effects/VXEffectsDenoise.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingTypes.h"

namespace {

struct Fixture {
    int32_t w = 0, h = 0, planes = 0, depth = 16;
    VXImageOwner image;
};

// `w` x `h`: the left half at 0.3 of full scale, the right half at 0.6,
// plus Gaussian noise of `sigma` (fraction of full scale) in every colour
// plane; a transparency plane at full when `alpha`.
Fixture noisy(int32_t w, int32_t h, int32_t colour, int32_t depth, float sigma, bool alpha, unsigned seed) {
    Fixture f;
    f.w = w;
    f.h = h;
    f.depth = depth;
    f.planes = colour + (alpha ? 1 : 0);
    EXPECT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, f.planes,
                                       colour == 3 ? kVXColorSpaceRGB : kVXColorSpaceGray, alpha ? 1 : 0,
                                       kVXImageInterleaved, f.image.out()),
              kVXNoErr);
    const double full = depth == 16 ? 65535.0 : 255.0;
    std::mt19937 random(seed);
    std::normal_distribution<double> grain(0.0, sigma * full);
    std::vector<uint16_t> wide(size_t(w) * size_t(h) * size_t(f.planes));
    std::vector<uint8_t> narrow(wide.size());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < f.planes; ++p) {
                const double v = p == colour
                                     ? full
                                     : std::clamp((x < w / 2 ? 0.3 : 0.6) * full + grain(random), 0.0, full);
                const size_t i = (size_t(y) * size_t(w) + size_t(x)) * size_t(f.planes) + size_t(p);
                wide[i] = uint16_t(std::lround(v));
                narrow[i] = uint8_t(std::lround(v));
            }
    const void* data = depth == 16 ? static_cast<const void*>(wide.data()) : narrow.data();
    EXPECT_EQ(VXImageWrite2(f.image.get(), VXRect{0, 0, w, h}, 0, f.planes - 1, data, 0, 0), kVXNoErr);
    return f;
}

VXImageOwner like(const Fixture& f) {
    VXImageOwner out;
    EXPECT_EQ(VXImageCreateWithParams2(VXRect{0, 0, f.w, f.h}, f.depth, f.planes,
                                       f.planes >= 3 ? kVXColorSpaceRGB : kVXColorSpaceGray,
                                       VXImageGetTransparency(f.image.get()), kVXImageInterleaved, out.out()),
              kVXNoErr);
    return out;
}

std::vector<double> samples(VXImageRef image, const Fixture& f) {
    std::vector<double> out(size_t(f.w) * size_t(f.h) * size_t(f.planes));
    if (f.depth == 16) {
        std::vector<uint16_t> px(out.size());
        EXPECT_EQ(VXImageRead2(image, VXRect{0, 0, f.w, f.h}, 0, f.planes - 1, px.data(), 0, 0), kVXNoErr);
        std::copy(px.begin(), px.end(), out.begin());
    } else {
        std::vector<uint8_t> px(out.size());
        EXPECT_EQ(VXImageRead2(image, VXRect{0, 0, f.w, f.h}, 0, f.planes - 1, px.data(), 0, 0), kVXNoErr);
        std::copy(px.begin(), px.end(), out.begin());
    }
    return out;
}

// Mean and standard deviation of plane `p` over columns [x0, x1), all rows.
std::pair<double, double> stats(const std::vector<double>& px, const Fixture& f, int32_t p, int32_t x0,
                                int32_t x1) {
    double sum = 0, sq = 0;
    size_t n = 0;
    for (int32_t y = 0; y < f.h; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const double v = px[(size_t(y) * size_t(f.w) + size_t(x)) * size_t(f.planes) + size_t(p)];
            sum += v;
            sq += v * v;
            ++n;
        }
    const double mean = sum / double(n);
    return {mean, std::sqrt(std::max(0.0, sq / double(n) - mean * mean))};
}

} // namespace

TEST(Denoise, FlatAreasLoseTheirGrainAndTheEdgeKeepsItsStep) {
    // Table: colour planes, depth, transparency, height (a tall one crosses
    // the strips the analysis works in).
    const struct {
        int32_t colour, depth;
        bool alpha;
        int32_t height;
    } rows[] = {{3, 16, false, 96}, {3, 8, true, 96}, {1, 16, false, 900}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.colour << " planes, " << row.depth << " bits, height " << row.height);
        const float sigma = 0.03f;
        Fixture f = noisy(128, row.height, row.colour, row.depth, sigma, row.alpha, 7);
        VXEffectsDenoiseAnalysisRef analysis;
        ASSERT_EQ(VXEffectsDenoiseAnalyse(f.image.get(), &analysis), kVXNoErr);
        ASSERT_TRUE(analysis);
        // The luminance of independent grain in R, G and B is about two
        // thirds of it; grey grain is the luminance itself.
        const double lumaSigma = row.colour == 3 ? sigma * 0.668 : sigma;
        EXPECT_NEAR(analysis->lumaNoise(), lumaSigma, 0.25 * lumaSigma);
        EXPECT_GT(analysis->autoLuma(), 0.65f) << "heavy grain asks for a strong amount";

        VXImageOwner out = like(f);
        VXEffectsDenoiseSettings s;
        s.luma = 1;
        s.color = 1;
        ASSERT_EQ(VXEffectsDenoiseFinish(f.image.get(), *analysis, s, out.get()), kVXNoErr);
        const auto before = samples(f.image.get(), f), after = samples(out.get(), f);
        const double full = row.depth == 16 ? 65535.0 : 255.0;
        for (int32_t p = 0; p < row.colour; ++p) {
            const auto [meanIn, sdIn] = stats(before, f, p, 8, 56);
            const auto [meanOut, sdOut] = stats(after, f, p, 8, 56);
            EXPECT_LT(sdOut, sdIn / 3.0) << "plane " << p;
            EXPECT_NEAR(meanOut, meanIn, 0.01 * full);
            // The step between the halves stays sharp: two columns either
            // side of it keep nearly all of it.
            const double left = stats(after, f, p, 62, 63).first, right = stats(after, f, p, 65, 66).first;
            EXPECT_GT(right - left, 0.27 * full) << "plane " << p;
        }
        if (row.alpha) EXPECT_EQ(stats(after, f, row.colour, 0, f.w).first, full) << "transparency copied";
        // Colour grain: the spread of R - G shrinks too.
        if (row.colour == 3) {
            auto chromaSd = [&](const std::vector<double>& px) {
                double sum = 0, sq = 0;
                size_t n = 0;
                for (int32_t y = 0; y < f.h; ++y)
                    for (int32_t x = 8; x < 56; ++x) {
                        const size_t i = (size_t(y) * size_t(f.w) + size_t(x)) * size_t(f.planes);
                        const double d = px[i] - px[i + 1];
                        sum += d;
                        sq += d * d;
                        ++n;
                    }
                return std::sqrt(sq / double(n) - (sum / double(n)) * (sum / double(n)));
            };
            EXPECT_LT(chromaSd(after), chromaSd(before) / 3.0);
        }
    }
}

TEST(Denoise, AmountsWorkSeparatelyAndZeroGivesTheImageItself) {
    Fixture f = noisy(96, 64, 3, 16, 0.02f, true, 3);
    VXEffectsDenoiseAnalysisRef analysis;
    ASSERT_EQ(VXEffectsDenoiseAnalyse(f.image.get(), &analysis), kVXNoErr);
    const auto before = samples(f.image.get(), f);
    VXImageOwner out = like(f);
    ASSERT_EQ(VXEffectsDenoiseFinish(f.image.get(), *analysis, VXEffectsDenoiseSettings{}, out.get()),
              kVXNoErr);
    EXPECT_EQ(samples(out.get(), f), before) << "all amounts 0: the bytes themselves";

    // Half the luminance amount leaves more grain than all of it, and a
    // detail amount gives some back; sharpening adds contrast at the edge.
    auto flatSd = [&](const VXEffectsDenoiseSettings& s) {
        EXPECT_EQ(VXEffectsDenoiseFinish(f.image.get(), *analysis, s, out.get()), kVXNoErr);
        return stats(samples(out.get(), f), f, 1, 8, 40).second;
    };
    VXEffectsDenoiseSettings full;
    full.luma = 1;
    VXEffectsDenoiseSettings half = full;
    half.luma = 0.5f;
    EXPECT_LT(flatSd(full), flatSd(half));
    EXPECT_LT(flatSd(half), stats(before, f, 1, 8, 40).second);
    VXEffectsDenoiseSettings sharpened = full;
    sharpened.sharpenAmount = 1;
    sharpened.sharpenDetail = 1;
    ASSERT_EQ(VXEffectsDenoiseFinish(f.image.get(), *analysis, full, out.get()), kVXNoErr);
    const auto soft = samples(out.get(), f);
    ASSERT_EQ(VXEffectsDenoiseFinish(f.image.get(), *analysis, sharpened, out.get()), kVXNoErr);
    const auto crisp = samples(out.get(), f);
    const double stepSoft = stats(soft, f, 1, 48, 49).first - stats(soft, f, 1, 47, 48).first;
    const double stepCrisp = stats(crisp, f, 1, 48, 49).first - stats(crisp, f, 1, 47, 48).first;
    EXPECT_GT(stepCrisp, stepSoft);
    // A threshold above every edge leaves the sharpening nothing to do.
    // Both sides render into `out`, so each is read before the next render
    // (the order in which a call's arguments run is the compiler's choice).
    sharpened.sharpenThreshold = 100;
    sharpened.sharpenDetail = 0;
    const double halfSd = flatSd(half);
    ASSERT_EQ(VXEffectsDenoiseFinish(f.image.get(), *analysis, sharpened, out.get()), kVXNoErr);
    EXPECT_LT(stats(samples(out.get(), f), f, 1, 8, 40).second, halfSd);
}

TEST(Denoise, ACancelStopsTheAnalysisAndBadImagesAreRefused) {
    Fixture f = noisy(64, 900, 3, 16, 0.02f, false, 5);
    VXEffectsDenoiseAnalysisRef analysis;
    std::vector<float> seen;
    EXPECT_EQ(VXEffectsDenoiseAnalyse(f.image.get(), &analysis,
                                      [&seen](float done) {
                                          seen.push_back(done);
                                          return done < 0.2f;
                                      }),
              kVXErrCancelled);
    EXPECT_FALSE(analysis);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_LT(seen.back(), 0.9f) << "stopped before the end";
    std::vector<float> all;
    ASSERT_EQ(VXEffectsDenoiseAnalyse(f.image.get(), &analysis,
                                      [&all](float done) {
                                          all.push_back(done);
                                          return true;
                                      }),
              kVXNoErr);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_FLOAT_EQ(all.back(), 1.0f);

    VXEffectsDenoiseAnalysisRef none;
    EXPECT_EQ(VXEffectsDenoiseAnalyse(nullptr, &none), kVXErrBadArgument);
    Fixture other = noisy(32, 32, 3, 16, 0.02f, false, 1);
    VXImageOwner out = like(other);
    VXEffectsDenoiseSettings s;
    s.luma = 1;
    EXPECT_EQ(VXEffectsDenoiseFinish(other.image.get(), *analysis, s, out.get()), kVXErrBadArgument)
        << "an analysis of another image";
    EXPECT_EQ(VXEffectsDenoiseFinish(f.image.get(), *analysis, s, f.image.get()), kVXErrBadArgument);
}

namespace {

// The test fixtures' small photograph (a cat's eye, 96 x 64, 8-bit RGB in
// a binary PPM); empty when it cannot be read.
std::vector<uint8_t> catsEye(int32_t* w, int32_t* h) {
    const char* dir = std::getenv("SCALORA_SOURCE_DIR");
    std::ifstream in(std::string(dir ? dir : ".") + "/tests/fixtures/images/photo_small.ppm",
                     std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> *w >> *h >> maxval;
    in.get();
    if (!in || magic != "P6" || maxval != 255 || *w <= 0 || *h <= 0) return {};
    std::vector<uint8_t> px(size_t(*w) * size_t(*h) * 3);
    in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
    return in ? px : std::vector<uint8_t>();
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sq = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sq += (double(a[i]) - double(b[i])) * (double(a[i]) - double(b[i]));
    return 10.0 * std::log10(255.0 * 255.0 / std::max(1e-9, sq / double(a.size())));
}

} // namespace

// A real photo with Gaussian noise of 15 and of 30 in 255 (the same seed):
// the analysis measures each noise near its size in the luminance, the
// automatic luminance amount is stronger for the stronger noise, and the
// result at the automatic amounts is much closer to the clean photo than
// the noisy one.
TEST(Denoise, TheAutomaticAmountFollowsTheNoiseOfARealPhoto) {
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> clean = catsEye(&w, &h);
    ASSERT_FALSE(clean.empty());
    float amounts[2] = {0, 0};
    const float sigmas[2] = {15, 30};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(sigmas[i]);
        std::mt19937 random(5);
        std::normal_distribution<float> grain(0.0f, sigmas[i]);
        std::vector<uint8_t> noisy(clean.size()), result(clean.size());
        for (size_t k = 0; k < clean.size(); ++k)
            noisy[k] = uint8_t(std::clamp(std::lround(float(clean[k]) + grain(random)), 0L, 255L));
        VXImageOwner image, out;
        for (VXImageOwner* made : {&image, &out})
            ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0,
                                               kVXImageInterleaved, made->out()),
                      kVXNoErr);
        ASSERT_EQ(VXImageWrite2(image.get(), VXRect{0, 0, w, h}, 0, 2, noisy.data(), 0, 0), kVXNoErr);
        VXEffectsDenoiseAnalysisRef analysis;
        ASSERT_EQ(VXEffectsDenoiseAnalyse(image.get(), &analysis), kVXNoErr);
        ASSERT_TRUE(analysis);
        // The photo's own texture adds a little to the grain measured.
        EXPECT_NEAR(analysis->lumaNoise() * 255.0f, sigmas[i] * 0.668f, 0.3f * sigmas[i] * 0.668f);
        amounts[i] = analysis->autoLuma();
        VXEffectsDenoiseSettings s; // the automatic amounts with the pane's defaults
        s.luma = amounts[i];
        s.color = 1;
        s.detail = 0.25f;
        ASSERT_EQ(VXEffectsDenoiseFinish(image.get(), *analysis, s, out.get()), kVXNoErr);
        ASSERT_EQ(VXImageRead2(out.get(), VXRect{0, 0, w, h}, 0, 2, result.data(), 0, 0), kVXNoErr);
        const double before = psnr(clean, noisy), after = psnr(clean, result);
        std::printf("sigma %.0f: noise %.1f, luminance %.2f, %.2f dB to %.2f dB\n", sigmas[i],
                    analysis->lumaNoise() * 255.0f, amounts[i], before, after);
        EXPECT_GT(after, before + 3.0);
    }
    EXPECT_GT(amounts[1], amounts[0] + 0.05f) << "stronger noise, a stronger amount";
}
