// The creative looks and blurs on images whose right answer is known: the
// channel mixer's identity and swaps, colour balance on a grey ramp, black
// and white's luminance, responses and toning, the blurs against OpenCV and
// their geometry, automatic black and white on a two-colour chart; and for
// every effect: 8 and 16 bits, and the same bytes whatever the tiles and
// threads.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <functional>
#include <vector>

#include "vx/effects/VXEffectsColorTable.h"
#include "vx/effects/VXEffectsCreative.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/imaging/VXImage.h"
#include "VXEffectsLocal.h"
#include "simd_test_support.h"

namespace {

// Owns one image reference and releases it at the end of the scope. Copying is deleted because two
// owners would release the same image twice. That declaration also suppresses the implicit default
// constructor, so it is brought back by hand.
struct Img {
    VXImageRef image = nullptr;
    Img() = default;
    Img(const Img&) = delete;
    ~Img() {
        if (image) VXImageRelease(image);
    }
};

// An RGB image of `depth` whose samples are fill(x, y, plane) in 16-bit
// units (narrowed with rounding for 8 bits).
void makeRGB(Img* out, int32_t w, int32_t h, int32_t depth,
             const std::function<int32_t(int32_t, int32_t, int32_t)>& fill) {
    // A failed ASSERT leaves only this helper, not the calling test, which would go on with a null
    // or unwritten image.
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       &out->image),
              kVXNoErr);
    // Both depths are filled in one loop and only one buffer is written to the image, so the 8-bit
    // samples are the narrowed 16-bit ones.
    std::vector<uint16_t> s(size_t(w) * h * 3);
    std::vector<uint8_t> b(s.size());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < 3; ++p) {
                const size_t i = (size_t(y) * w + x) * 3 + p;
                // Clamped before the cast, since a fill function that runs past the range would
                // otherwise wrap around to the other end.
                s[i] = uint16_t(std::clamp(fill(x, y, p), 0, 65535));
                // Adding 32767, half the divisor, rounds to nearest: 32768 becomes 128. A level of
                // x * 257 comes back as exactly x, which the ramps below rely on. The largest
                // product, 65535 * 255, still fits 32 bits.
                b[i] = uint8_t((uint32_t(s[i]) * 255 + 32767) / 65535);
            }
    // The two buffers have different element types, so one side is cast to a void pointer to give
    // the conditional a common type.
    const void* data = depth == 8 ? static_cast<const void*>(b.data()) : s.data();
    ASSERT_EQ(VXImageWrite2(out->image, VXRect{0, 0, w, h}, 0, -1, data, 0, 0), kVXNoErr);
}

// Samples in the image's own levels (0 ... 255 or 0 ... 65535).
std::vector<int32_t> levels(VXImageRef image) {
    // Copies all planes, interleaved and row by row, so sample p of pixel (x, y) lies at (y *
    // width + x) * planes + p. The tests index the result this way.
    const VXRect r = VXImageGetBounds(image);
    const size_t n = size_t(r.width) * r.height * VXImageGetNumPlanes(image);
    // Signed 32-bit values hold both depths and let the tests subtract levels without wrapping.
    std::vector<int32_t> out(n);
    if (VXImageGetDepth(image) == 16) {
        std::vector<uint16_t> s(n);
        VXImageRead2(image, r, 0, -1, s.data(), 0, 0);
        std::copy(s.begin(), s.end(), out.begin());
    } else {
        std::vector<uint8_t> s(n);
        VXImageRead2(image, r, 0, -1, s.data(), 0, 0);
        std::copy(s.begin(), s.end(), out.begin());
    }
    return out;
}

using Render = std::function<VXResult(VXImageRef, VXImageRef, const VXEffectsRenderOptions&)>;

// Renders into a new image with the input's bounds, depth, planes and transparency, and returns
// its levels. The levels are copied out before the image is released on return. Failures are
// recorded by EXPECT and do not stop the test, because the function returns a value.
std::vector<int32_t> run(VXImageRef in, const Render& render,
                         const VXEffectsRenderOptions& o = VXEffectsGetDefaultRenderOptions()) {
    Img out;
    EXPECT_EQ(VXImageCreateWithParams2(VXImageGetBounds(in), VXImageGetDepth(in), VXImageGetNumPlanes(in),
                                       kVXColorSpaceRGB, VXImageGetTransparency(in), kVXImageInterleaved,
                                       &out.image),
              kVXNoErr);
    EXPECT_EQ(render(in, out.image, o), kVXNoErr);
    return levels(out.image);
}

// Turns a kernel over three float rows into a Render. The kernel object is copied into the result,
// but whatever it captured by reference must still exist when the Render is called; the tests that
// capture with [&] use theirs at once.
Render pixels(const std::function<void(float*, float*, float*, size_t)>& kernel) {
    return [kernel](VXImageRef in, VXImageRef out, const VXEffectsRenderOptions& o) {
        return VXEffectsRenderColorPixels(in, out, o, kernel);
    };
}

// Holds its own copy of the settings, so the caller may change or drop the struct afterwards.
Render blur(const VXEffectsBlur& s) {
    return [s](VXImageRef in, VXImageRef out, const VXEffectsRenderOptions& o) {
        return VXEffectsBlurRender(in, out, s, o);
    };
}

int32_t busy(int32_t x, int32_t y, int32_t p) {
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(p) * 83492791u;
    h ^= h >> 13;
    const int32_t block = ((x / 13) + (y / 9) * 3 + p) % 5;
    return std::clamp(x * 500 + block * 7000 + int32_t(h % 4000), 0, 65535);
}

// Pure colour patches, 8 pixels wide: red, green, blue, yellow, grey.
int32_t patches(int32_t x, int32_t, int32_t p) {
    // The integer division picks the band: x = 17 gives 17 / 8 = 2, the blue one. The bands repeat
    // after 40 pixels, the width the black and white test uses.
    static const int32_t colours[5][3] = {
        {60000, 0, 0}, {0, 60000, 0}, {0, 0, 60000}, {60000, 60000, 0}, {30000, 30000, 30000}};
    return colours[(x / 8) % 5][p];
}

} // namespace

TEST(ChannelMixer, IdentityKeepsEveryByteAndASwapIsExact) {
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        Img in;
        makeRGB(&in, 40, 12, depth, busy);
        const std::vector<int32_t> src = levels(in.image);
        VXEffectsChannelMixer id;
        // The cells lie in rows of four, one row per output channel, so cell 5 is green's share of
        // green, which is 1 in the identity.
        id.m[5] = std::nanf(""); // a NaN cell counts as the identity's
        EXPECT_TRUE(VXEffectsChannelMixerIsIdentity(id));
        // Exact equality also covers the way from samples to floats and back, which must lose
        // nothing at either depth.
        EXPECT_EQ(run(in.image, pixels([&](float* r, float* g, float* b, size_t n) {
                          VXEffectsChannelMixerApply(id, r, g, b, n);
                      })),
                  src);
        VXEffectsChannelMixer swap;
        // Row by row: red is taken from blue, green from itself, blue from red, and the fourth
        // cell of each row is 0. Weights of just 0 and 1 are why the result can be compared
        // exactly.
        const float m[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
        std::copy(m, m + 12, swap.m);
        const std::vector<int32_t> out = run(in.image, pixels([&](float* r, float* g, float* b, size_t n) {
                                                 VXEffectsChannelMixerApply(swap, r, g, b, n);
                                             }));
        for (size_t i = 0; i < src.size(); i += 3) {
            ASSERT_EQ(out[i], src[i + 2]);
            ASSERT_EQ(out[i + 1], src[i + 1]);
            ASSERT_EQ(out[i + 2], src[i]);
        }
    }
}

TEST(ColorBalance, ShadowTintReachesTheDarkEndAndLeavesWhite) {
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        Img ramp;
        // Column x holds level x of 255 at both depths, since x * 257 narrows to x. The column
        // number can therefore be used as the tone.
        makeRGB(&ramp, 256, 2, depth, [](int32_t x, int32_t, int32_t) { return x * 257; });
        VXEffectsColorBalance s;
        s.hue[2] = 0.0f; // red shadows
        s.amount[2] = 1.0f;
        EXPECT_FALSE(VXEffectsColorBalanceIsNeutral(s));
        const std::vector<int32_t> out = run(ramp.image, pixels([&](float* r, float* g, float* b, size_t n) {
                                                 VXEffectsColorBalanceApply(s, r, g, b, n);
                                             }));
        const int32_t full = depth == 8 ? 255 : 65535;
        // Offsets in the first row of the interleaved result: pixel 20, a dark tone, and pixel
        // 255, white, times three planes.
        const size_t dark = size_t(20) * 3, white = size_t(255) * 3;
        // The tint must be clearly visible: red has to exceed green by more than a twentieth of
        // the range, 12 levels at 8 bits or 3276 at 16.
        EXPECT_GT(out[dark], out[dark + 1] + full / 20) << "dark end tinted red";
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(out[white + c], full, 1);
    }
}

TEST(BlackAndWhite, LuminanceResponsesAndToning) {
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        // One level at 8 bits; at 16 bits 64 levels, about a thousandth of the range.
        const int32_t tolerance = depth == 8 ? 1 : 64;
        const double full = depth == 8 ? 255.0 : 65535.0;
        Img in;
        makeRGB(&in, 40, 4, depth, patches);
        const std::vector<int32_t> src = levels(in.image);
        // Responses 0: the luminance, in every plane.
        VXEffectsColorResponse zero;
        // A response set that is left at its defaults adds nothing, which makes this result the
        // reference for the red one below.
        const std::vector<int32_t> grey = run(in.image, pixels([&](float* r, float* g, float* b, size_t n) {
                                                  VXEffectsColorResponseApply(zero, r, g, b, n);
                                              }));
        for (size_t i = 0; i < src.size(); i += 3) {
            // The Rec. 709 weights are applied to the stored levels directly, without decoding to
            // linear light. The 16-bit red patch gives 0.2126 * 60000 = 12756.
            const double y = 0.2126 * src[i] + 0.7152 * src[i + 1] + 0.0722 * src[i + 2];
            for (int32_t c = 0; c < 3; ++c)
                ASSERT_NEAR(grey[i + c], y, tolerance) << i;
        }
        // Red +1 lightens the red patch only.
        VXEffectsColorResponse red;
        // Response 0 belongs to the reds, the first patch of the chart.
        red.response[0] = 1;
        const std::vector<int32_t> lit = run(in.image, pixels([&](float* r, float* g, float* b, size_t n) {
                                                 VXEffectsColorResponseApply(red, r, g, b, n);
                                             }));
        // Pixel 0 lies in the red patch. At 16 bits it must rise from about 12756 by more than
        // 19660, so a faint effect does not pass.
        EXPECT_GT(lit[0], grey[0] + int32_t(0.3 * full));
        // Looks at the first pixel of each other patch. Yellow is the telling one: it is half red,
        // and still must not move.
        for (int32_t patch = 1; patch < 5; ++patch) {
            const size_t i = size_t(patch) * 8 * 3;
            EXPECT_EQ(lit[i], grey[i]) << patch;
        }
        // Toning: zero amounts stay neutral; preserve keeps black and white.
        Img ramp;
        makeRGB(&ramp, 256, 2, depth, [](int32_t x, int32_t, int32_t) { return x * 257; });
        // Copies the settings into the Render, so each bw(s) call below keeps the values s has at
        // that moment.
        auto bw = [](const VXEffectsBlackAndWhite& s) {
            return Render([s](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& opt) {
                return VXEffectsBlackAndWhiteRender(i, o, s, opt);
            });
        };
        VXEffectsBlackAndWhite s;
        // Colours are chosen while the amounts are still at their defaults. The next check shows
        // that a colour alone does nothing and that a grey ramp passes through unchanged.
        s.hiliteColor[0] = 1.0f;
        s.hiliteColor[2] = 0.2f;
        s.shadowColor[2] = 1.0f;
        EXPECT_EQ(run(ramp.image, bw(s)), levels(ramp.image));
        // Full amounts for both ends, so that preserve has a strong tint to hold back from black
        // and white.
        s.hiliteAmount = s.shadowAmount = 1;
        s.preserve = true;
        const std::vector<int32_t> toned = run(ramp.image, bw(s));
        // The first and last pixels of the ramp must have three equal planes, that is, carry no
        // tint.
        for (size_t at : {size_t(0), size_t(255) * 3})
            EXPECT_TRUE(toned[at] == toned[at + 1] && toned[at + 1] == toned[at + 2]) << at;
        // Guards against a preserve that removes the toning altogether: at mid grey, red and blue
        // must differ by more than 5 % of the range.
        EXPECT_GT(std::abs(toned[128 * 3] - toned[128 * 3 + 2]), int32_t(0.05 * full));
    }
}

TEST(BlackAndWhite, AutomaticResponseSeparatesTwoColoursAndToneSpansThePercentiles) {
    // Red and green chosen so their luminance is nearly the same.
    std::vector<float> chart;
    for (int32_t i = 0; i < 2000; ++i) {
        // The two colours alternate, so samples 0 and 1 are one of each and both weigh the same in
        // the automatic choice.
        const bool first = i % 2 == 0;
        chart.insert(chart.end(), first ? std::initializer_list<float>{0.9f, 0.1f, 0.1f}
                                        : std::initializer_list<float>{0.1f, 0.3f, 0.1f});
    }
    float before[2], after[2];
    const VXEffectsColorResponse autoResponse = VXEffectsAutoColorResponse(chart);
    // Measures the two colours before and after the response. The apply call works in place, so it
    // gets copies rather than the chart's own values.
    for (int32_t k = 0; k < 2; ++k) {
        float r = chart[size_t(k) * 3], g = chart[size_t(k) * 3 + 1], b = chart[size_t(k) * 3 + 2];
        before[k] = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        VXEffectsColorResponseApply(autoResponse, &r, &g, &b, 1);
        // Reading red is enough, as the black and white result is equal in all three planes.
        after[k] = r;
    }
    // Confirms the premise: the luminances are about 0.270 and 0.243, so plain luminance would
    // make the colours nearly the same grey.
    EXPECT_LT(std::fabs(before[0] - before[1]), 0.05f);
    EXPECT_GT(std::fabs(after[0] - after[1]), 0.2f);
    // Tone: a narrow range comes out spread to black and white.
    std::vector<float> grey;
    // 1001 evenly spaced greys from 0.2 to 0.7, so a fraction of the samples is also that fraction
    // of the range.
    for (int32_t i = 0; i <= 1000; ++i)
        grey.push_back(0.2f + 0.5f * float(i) / 1000.0f);
    float blacks = 0, whites = 0;
    // Mind the argument order: this call returns blacks before whites, while VXEffectsApplyTone
    // below takes whites before blacks.
    VXEffectsAutoTone(grey, &blacks, &whites);
    // 0.2025 lies half a percent of the samples above the darkest grey, and 0.6975 half a percent
    // below the lightest. These two should land on black and white, with 0.02 to spare.
    EXPECT_NEAR(VXEffectsApplyTone(0.2025f, 0, 0, whites, blacks), 0.0f, 0.02f);
    EXPECT_NEAR(VXEffectsApplyTone(0.6975f, 0, 0, whites, blacks), 1.0f, 0.02f);
}

TEST(Blurs, GaussianAndBoxMatchOpenCV) {
    Img in;
    makeRGB(&in, 96, 64, 8, busy);
    const std::vector<int32_t> src = levels(in.image);
    // OpenCV takes rows before columns. A matrix that allocates its own data like this has no gaps
    // between rows, so the flat index used below is valid. The channel order does not matter, as
    // each channel is blurred alike.
    cv::Mat mat(64, 96, CV_8UC3);
    for (size_t i = 0; i < src.size(); ++i)
        mat.data[i] = uint8_t(src[i]);
    for (float radius : {1.0f, 3.0f, 7.5f}) {
        SCOPED_TRACE(radius);
        // The kind is left at its default, which has to be the Gaussian for this comparison to
        // hold.
        VXEffectsBlur g;
        g.radius = radius;
        const std::vector<int32_t> ours = run(in.image, blur(g));
        cv::Mat ref;
        // The kernel reaches three sigmas to each side and has an odd width, as OpenCV requires:
        // 7, 19 and 47 for the three radii. Giving the size keeps OpenCV from choosing its own
        // cut-off.
        const int32_t k = 2 * int32_t(std::ceil(3.0 * radius)) + 1;
        cv::GaussianBlur(mat, ref, cv::Size(k, k), radius, radius, cv::BORDER_REPLICATE);
        double sum = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            ASSERT_NEAR(ours[i], ref.data[i], 1) << i;
            // The running sum catches what the limit of one level lets through: a result that is
            // off by one nearly everywhere would fail the mean below.
            sum += std::abs(ours[i] - ref.data[i]);
        }
        EXPECT_LT(sum / double(ours.size()), 0.1);
        VXEffectsBlur b;
        b.kind = kVXEffectsBlurBox;
        b.radius = radius;
        const std::vector<int32_t> box = run(in.image, blur(b));
        // The box takes whole pixels, so 7.5 rounds to 8 and the window is 17 wide. The replicated
        // border matters as well, since pixels near the edge average over repeated samples.
        const int32_t r = int32_t(std::lround(radius));
        cv::blur(mat, ref, cv::Size(2 * r + 1, 2 * r + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        for (size_t i = 0; i < box.size(); ++i)
            ASSERT_NEAR(box[i], ref.data[i], 1) << i;
    }
}

TEST(Blurs, MotionSpreadsAlongItsAngleRadialKeepsItsCentreSurfaceKeepsEdges) {
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        // One bright row: a horizontal motion blur keeps it in its row.
        Img line;
        // A single white pixel at (32, 10) on black, so any light found elsewhere was put there by
        // the blur.
        makeRGB(&line, 64, 21, depth,
                [](int32_t x, int32_t y, int32_t) { return y == 10 && x == 32 ? 65535 : 0; });
        VXEffectsBlur m;
        m.kind = kVXEffectsBlurMotion;
        // Nine pixels of travel should light about nine; the check below asks for at least eight,
        // leaving room at the ends.
        m.distance = 9;
        const std::vector<int32_t> moved = run(line.image, blur(m));
        int32_t lit = 0;
        for (int32_t y = 0; y < 21; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const int32_t v = moved[(size_t(y) * 64 + x) * 3];
                // Any light outside row 10 would mean that the path leaves the horizontal.
                if (y != 10) ASSERT_EQ(v, 0) << x << "," << y;
                if (v > 0) ++lit;
            }
        EXPECT_GE(lit, 8);
        // Radial: the pixel under the centre stays.
        Img photo;
        makeRGB(&photo, 61, 41, depth, busy);
        VXEffectsBlur r;
        r.kind = kVXEffectsBlurRadial;
        r.zooming = 0.3f;
        // The centre is a fraction of the image size. The added half puts it on the middle of
        // pixel (20, 10) rather than on its corner, so zooming leaves exactly that pixel in place.
        r.centerX = 20.5f / 61.0f;
        r.centerY = 10.5f / 41.0f;
        const std::vector<int32_t> src = levels(photo.image), zoomed = run(photo.image, blur(r));
        const size_t c = (size_t(10) * 61 + 20) * 3;
        for (int32_t p = 0; p < 3; ++p)
            EXPECT_EQ(zoomed[c + p], src[c + p]);
        // Without this a blur that did nothing would pass the centre check.
        EXPECT_NE(zoomed, src);
        // Surface: a noisy step keeps its edge and loses its noise.
        Img step;
        makeRGB(&step, 40, 20, depth, [](int32_t x, int32_t y, int32_t p) {
            // The top four bits of the hash give 0 to 15, so the noise runs from -2250 to 2250 in
            // steps of 300. The sides stay near 12000 and 50000 and never overlap.
            const int32_t noise =
                int32_t((uint32_t(x * 31 + y * 17 + p * 7) * 2654435761u) >> 28) * 300 - 2250;
            return (x < 20 ? 12000 : 50000) + noise;
        });
        VXEffectsBlur s;
        s.kind = kVXEffectsBlurSurface;
        s.radius = 4;
        // 0.08 of the full range is about 5243 at 16 bits: above the noise's span of 4500 and far
        // below the step of 38000. That gap is what lets the blur tell noise from edge.
        s.threshold = 0.08f;
        const std::vector<int32_t> in = levels(step.image), out = run(step.image, blur(s));
        const double full = depth == 8 ? 255.0 : 65535.0;
        // The span between lowest and highest red sample in rows 4 to 15 of the given columns.
        // With a radius of 4, columns 4 to 15 reach neither the image's border nor the step at
        // column 20, so only noise is measured.
        auto spread = [&](const std::vector<int32_t>& v, int32_t x0, int32_t x1) {
            double lo = 1e9, hi = -1e9;
            for (int32_t y = 4; y < 16; ++y)
                for (int32_t x = x0; x < x1; ++x) {
                    lo = std::min(lo, double(v[(size_t(y) * 40 + x) * 3]));
                    hi = std::max(hi, double(v[(size_t(y) * 40 + x) * 3]));
                }
            return hi - lo;
        };
        // The remaining noise must be less than half of what went in.
        EXPECT_LT(spread(out, 4, 16), spread(in, 4, 16) * 0.5);
        // Either side of the edge stays on its own level.
        EXPECT_LT(out[(size_t(10) * 40 + 19) * 3], 0.25 * full);
        // Columns 19 and 20 are the last dark and the first bright one. Even with the noise at its
        // worst, the input is at most 0.22 of full on one side and at least 0.72 on the other, so
        // mixing across the edge would soon break these limits.
        EXPECT_GT(out[(size_t(10) * 40 + 20) * 3], 0.7 * full);
    }
}

// Every effect at set values: the same bytes whatever the tiles or threads,
// on 8 and 16 bits.
namespace {

// Every creative effect at settings that change a busy photo.
std::vector<std::pair<const char*, Render>> creativeEffects() {
    // Each entry pairs a name for the failure trace with a Render. The settings are locals of this
    // function, so the lambdas must capture them by value; references would dangle once it
    // returns.
    std::vector<std::pair<const char*, Render>> effects;
    VXEffectsChannelMixer mixer;
    mixer.m[1] = 0.4f;
    // Cell 7 is the fourth of the green row, so the fourth column is used as well as the channel
    // weights.
    mixer.m[7] = -0.1f;
    effects.push_back({"mixer", pixels([=](float* r, float* g, float* b, size_t n) {
                           VXEffectsChannelMixerApply(mixer, r, g, b, n);
                       })});
    VXEffectsBlackAndWhite bw;
    bw.detail = 0.7f;
    bw.contrast = 0.4f;
    bw.hiliteAmount = 0.5f;
    effects.push_back({"bw", [=](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& opt) {
                           return VXEffectsBlackAndWhiteRender(i, o, bw, opt);
                       }});
    VXEffectsBleachBypass bleach;
    bleach.detail = 0.5f;
    effects.push_back({"bleach", [=](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& opt) {
                           return VXEffectsBleachBypassRender(i, o, bleach, opt);
                       }});
    effects.push_back({"cross", [](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& opt) {
                           return VXEffectsCrossProcessRender(i, o, VXEffectsCrossProcess(), opt);
                       }});
    // The kinds are plain numbers from 0 to 4, and the names array must keep the same order or a
    // failure is reported under the wrong blur.
    for (int32_t kind = 0; kind < 5; ++kind) {
        VXEffectsBlur b;
        b.kind = kind;
        // One set of values serves all five kinds. The radius, distance and angle are large enough
        // to reach across the borders of the small tiles used below.
        b.radius = 6;
        b.distance = 12;
        b.angle = 30;
        b.smoothing = 4;
        b.zooming = 0.2f;
        b.centerX = 0.3f;
        static const char* const names[5] = {"gaussian", "motion", "radial", "surface", "box"};
        effects.push_back({names[kind], blur(b)});
    }
    VXEffectsGlow glow;
    glow.radius = 5;
    glow.blendMode = 2;
    effects.push_back({"glow", [=](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& opt) {
                           return VXEffectsGlowRender(i, o, glow, opt);
                       }});
    VXEffectsDynamicContrast dc;
    dc.small = 0.5f;
    dc.medium = 0.4f;
    dc.large = -0.3f;
    dc.vibrance = 0.5f;
    dc.scale = 0.25f;
    effects.push_back({"contrast", [=](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& opt) {
                           return VXEffectsDynamicContrastRender(i, o, dc, opt);
                       }});
    VXEffectsAntique antique;
    antique.saturation = -0.5f;
    antique.haze = 0.3f;
    // Grain is the case most likely to show tiles: its pattern has to follow the position in the
    // image, not in the tile.
    antique.grainAmount = 0.4f;
    antique.hiliteAmount = 0.5f;
    antique.hiliteColor[0] = 0.9f;
    effects.push_back({"antique", [=](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& opt) {
                           return VXEffectsAntiqueRender(i, o, antique, opt);
                       }});
    VXEffectsGrunge grunge;
    grunge.glowAmount = 0.4f;
    grunge.grainAmount = 0.3f;
    grunge.scale = 0.5f;
    effects.push_back({"grunge", [=](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& opt) {
                           return VXEffectsGrungeRender(i, o, grunge, opt);
                       }});
    // A small made-up border picture: red rises to the right, blue rises downwards, and alpha is
    // 0.2 in columns 0, 3 and 6 and 1 elsewhere. The stripes stay vertical because the width, 9,
    // is a multiple of 3. In the blue term i / 9 is meant as integer division, giving the row.
    VXEffectsBorderImage picture;
    picture.width = 9;
    picture.height = 7;
    for (int32_t i = 0; i < 9 * 7; ++i)
        picture.rgba.insert(picture.rgba.end(),
                            {float(i % 9) / 8.0f, 0.3f, float(i / 9) / 6.0f, i % 3 ? 1.0f : 0.2f});
    VXEffectsBorders frame;
    // Rotation, thickness, blend mode and hue are all set, so that the frame's other paths run
    // besides plain placement.
    frame.rotation = 1;
    frame.thickness = 0.4f;
    frame.blendMode = 2;
    frame.hue = 0.3f;
    effects.push_back({"borders", [=](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& opt) {
                           return VXEffectsBordersRender(i, o, picture, frame, opt);
                       }});
    return effects;
}

} // namespace

TEST(CreativeEffects, ResultsDoNotDependOnTilesOrThreads) {
    const std::vector<std::pair<const char*, Render>> effects = creativeEffects();
    for (int32_t depth : {8, 16}) {
        Img in;
        // 83 by 57 is no multiple of the 17 by 11 tiles used below: the last column of tiles is 15
        // wide and the last row 2 high, so partial tiles are covered.
        makeRGB(&in, 83, 57, depth, busy);
        const std::vector<int32_t> src = levels(in.image);
        for (const auto& [name, render] : effects) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(depth));
            // The reference comes from one thread and a tile height far beyond the image's 57
            // rows.
            VXEffectsRenderOptions whole;
            whole.tileWidth = 0;
            whole.tileHeight = 1 << 20;
            whole.threads = 1;
            const std::vector<int32_t> reference = run(in.image, render, whole);
            // An effect that left the photo alone would pass the tile checks without testing
            // anything.
            EXPECT_NE(reference, src);
            VXEffectsRenderOptions small;
            small.tileWidth = 17;
            small.tileHeight = 11;
            // The thread count stays at its default here and is set to 1 for the next run. If only
            // this one fails, suspect the threads; if both fail, the tiles.
            EXPECT_EQ(run(in.image, render, small), reference);
            small.threads = 1;
            EXPECT_EQ(run(in.image, render, small), reference);
        }
    }
}

namespace {

// A .cube text of size n whose output is f(r, g, b) (red fastest).
std::string cubeText(int32_t n, const std::function<void(float*)>& f, bool oneD = false) {
    std::string t = "# made for the test\nTITLE \"t\"\n";
    t += (oneD ? "LUT_1D_SIZE " : "LUT_3D_SIZE ") + std::to_string(n) + "\n";
    // A 3D table needs n * n * n lines, 4913 for a size of 17, while a 1D table needs one line per
    // level. The size must be at least 2, as the inputs are divided by n - 1.
    const int32_t count = oneD ? n : n * n * n;
    for (int32_t i = 0; i < count; ++i) {
        float v[3] = {float(i % n) / float(n - 1), float((oneD ? i : i / n) % n) / float(n - 1),
                      float((oneD ? i : i / (n * n))) / float(n - 1)};
        // f changes the values in place: it receives the input colour and leaves the output
        // colour.
        f(v);
        char line[96];
        // Six decimals keep the rounding of the text far below a 16-bit level. A NaN is printed as
        // text too, which the test of malformed files makes use of.
        std::snprintf(line, sizeof(line), "%.6f %.6f %.6f\n", v[0], v[1], v[2]);
        t += line;
    }
    return t;
}

// The .3dl twin: input levels of 10 bits, outputs of 12, blue fastest.
std::string threeDLText(int32_t n, const std::function<void(float*)>& f) {
    // The first line lists the n input levels. With n = 17 the ninth is 1023 * 8 / 16 = 511.5,
    // written as 512, so the levels are not perfectly even.
    std::string t;
    for (int32_t i = 0; i < n; ++i)
        t += std::to_string(int32_t(std::lround(1023.0 * i / (n - 1)))) + (i + 1 < n ? " " : "\n");
    // The nesting sets the order of the lines: blue is innermost and changes fastest, the reverse
    // of cubeText.
    for (int32_t r = 0; r < n; ++r)
        for (int32_t g = 0; g < n; ++g)
            for (int32_t b = 0; b < n; ++b) {
                float v[3] = {float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1)};
                f(v);
                // Outputs are scaled by 4095 and rounded to whole numbers, so this text is coarser
                // than its .cube twin.
                t += std::to_string(std::lround(v[0] * 4095)) + " " +
                     std::to_string(std::lround(v[1] * 4095)) + " " +
                     std::to_string(std::lround(v[2] * 4095)) + "\n";
            }
    return t;
}

} // namespace

// Fit Image shrinks the photo into the border's opening: a frame whose
// middle 60 % is clear, over a photo whose left 30 % is white. Fitted
// whole, the white edge moves in from under the frame into the opening;
// the middle stays; at 0 nothing moves; a half-size render agrees.
TEST(Borders, FitImageShrinksThePhotoIntoTheOpening) {
    VXEffectsBorderImage frame;
    frame.width = frame.height = 10;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            // Alpha 0 in cells 2 to 7 opens the frame from 20 % to 80 % of each side; the grey
            // around it is opaque.
            const bool clear = x >= 2 && x < 8 && y >= 2 && y < 8;
            frame.rgba.insert(frame.rgba.end(), {0.5f, 0.5f, 0.5f, clear ? 0.0f : 1.0f});
        }
    // Scaled with the width, so both sizes show the same picture: the white ends at column 30 of
    // 100 or 15 of 50.
    const auto photo = [](int32_t w) {
        return [w](int32_t x, int32_t, int32_t) { return x < w * 3 / 10 ? 65535 : 0; };
    };
    auto render = [&](float fit) {
        // Only the fit changes between renders; the other border settings keep their defaults.
        VXEffectsBorders b;
        b.fitImage = fit;
        return Render([=](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& opt) {
            return VXEffectsBordersRender(i, o, frame, b, opt);
        });
    };
    for (int32_t side : {100, 50}) {
        SCOPED_TRACE(side);
        Img in;
        makeRGB(&in, side, side, 16, photo(side));
        const std::vector<int32_t> plain = run(in.image, render(0)), fitted = run(in.image, render(1));
        auto at = [&](const std::vector<int32_t>& v, int32_t x, int32_t y) {
            return v[(size_t(y) * side + x) * 3];
        };
        // 32 % lies inside the opening and just right of the white edge at 30 %. Fitted into 20 %
        // to 80 %, that edge moves to 20 + 0.3 * 60 = 38 %, so the same pixel turns from black to
        // white. The middle maps to 20 + 0.5 * 60 = 50 % and stays.
        const int32_t inside = side * 32 / 100, middle = side / 2;
        EXPECT_EQ(at(plain, inside, middle), 0);                // under the opening: the black photo
        EXPECT_GT(at(fitted, inside, middle), 60000);           // the white edge, moved in
        EXPECT_EQ(at(fitted, middle, middle), 0);               // the middle keeps its place
        EXPECT_EQ(at(fitted, 0, middle), at(plain, 0, middle)); // the frame covers the rest
        EXPECT_EQ(run(in.image, render(0)), plain);
        // A fit of one half has to give a picture of its own, not jump to the full fit.
        EXPECT_NE(run(in.image, render(0.5f)), fitted);
    }
}

TEST(ColorTables, IdentityAndInvertingTablesAndTheir3dlTwins) {
    // Does nothing, so the values written to the text are the grid's own inputs.
    const std::function<void(float*)> identity = [](float*) {};
    const std::function<void(float*)> invert = [](float* v) {
        for (int32_t c = 0; c < 3; ++c)
            v[c] = 1.0f - v[c];
    };
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        // The 16-bit tolerance of 64 leaves room for the tables' rounded text and for
        // interpolation; at 8 bits one level is enough.
        const int32_t full = depth == 8 ? 255 : 65535, tolerance = depth == 8 ? 1 : 64;
        Img in;
        makeRGB(&in, 37, 23, depth, busy);
        const std::vector<int32_t> src = levels(in.image);
        for (bool inverting : {false, true}) {
            const auto& f = inverting ? invert : identity;
            VXEffectsColorTable cube, cube1D, dl;
            // The three tables describe the same function in different shapes: a 3D cube, a 1D
            // table of 64 levels and the .3dl cube.
            ASSERT_EQ(VXEffectsParseCubeTable(cubeText(17, f), &cube), kVXNoErr);
            ASSERT_EQ(VXEffectsParseCubeTable(cubeText(64, f, true), &cube1D), kVXNoErr);
            ASSERT_EQ(VXEffectsParse3dlTable(threeDLText(17, f), &dl), kVXNoErr);
            // All results are kept because the first and the third are compared with each other at
            // the end. One 12-bit step is about 16 levels at 16 bits, and rounding costs at most
            // half a step, so a tolerance of 16 is enough there.
            std::vector<int32_t> results[3];
            const VXEffectsColorTable* tables[3] = {&cube, &cube1D, &dl};
            for (int32_t k = 0; k < 3; ++k) {
                const VXEffectsColorTable& t = *tables[k];
                results[k] =
                    run(in.image, [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& opt) {
                        return VXEffectsColorTableRender(i, o, t, VXEffectsColorTableSettings(), opt);
                    });
                for (size_t i = 0; i < src.size(); ++i)
                    ASSERT_NEAR(results[k][i], inverting ? full - src[i] : src[i], tolerance)
                        << k << " " << i;
            }
            // The twins agree (the .3dl's 12-bit outputs round a little).
            for (size_t i = 0; i < src.size(); ++i)
                ASSERT_NEAR(results[0][i], results[2][i], depth == 8 ? 1 : 16) << i;
        }
    }
}

TEST(ColorTables, MalformedFilesAreRefusedAndNothingIsKept) {
    const std::function<void(float*)> identity = [](float*) {};
    // A valid text of eight lines, to which single faults are added below.
    const std::string good = cubeText(2, identity);
    const std::string cases[] = {
        "LUT_3D_SIZE 1\n0 0 0\n",                                // size below 2
        "LUT_3D_SIZE 257\n",                                     // size above 256
        "LUT_3D_SIZE 2.5\n",                                     // not whole
        "LUT_3D_SIZE 2\n0 0 0\n1 1 1\n",                         // too few lines
        good + "0 0 0\n",                                        // too many lines
        "LUT_3D_SIZE 2\n" + std::string(7 * 6, ' ') + "x y z\n", // not numbers
        cubeText(2, [](float* v) { v[1] = std::nanf(""); }),     // NaN
        cubeText(2, [](float* v) { v[0] = 1.5f; }),              // outside the domain
        "DOMAIN_MIN 1 1 1\nDOMAIN_MAX 0 0 0\n" + good,           // empty domain
        "0 0 0\n",                                               // no size
        std::string(size_t(kVXColorTableMaxBytes) + 1, '#'),     // too large
    };
    for (const std::string& text : cases) {
        // Only the start of the text is traced, since one of the cases is longer than
        // kVXColorTableMaxBytes.
        SCOPED_TRACE(text.substr(0, 60));
        VXEffectsColorTable t;
        // A marker that none of the texts contains as a size. If the parser stored anything before
        // it refused, the 7 would be gone.
        t.size = 7;
        std::string why;
        EXPECT_EQ(VXEffectsParseCubeTable(text, &t, &why), kVXErrBadArgument);
        // A refusal must come with a reason when the caller asks for one.
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(t.size, 7) << "nothing half-read is kept";
    }
    const std::string bad3dl[] = {
        "0 1023\n0 0 0\n",                                                   // a size of 2 needs 8 lines
        "0 512 1023\n" + std::string("1 2\n"),                               // short line
        "1023 0 512 256\n",                                                  // levels that do not rise
        "0 1023\n0 0 0\n0 0 -1\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n", // negative
    };
    // These calls leave out the message argument, so refusing has to work without a place for the
    // reason.
    for (const std::string& text : bad3dl) {
        VXEffectsColorTable t;
        EXPECT_EQ(VXEffectsParse3dlTable(text, &t), kVXErrBadArgument) << text;
    }
}

// The film grain's pattern moved here from the resize module's filter: it
// must give exactly the values it gave there (the resize module's output
// stays byte-identical). The reference is that filter's arithmetic.
TEST(FilmGrain, PatternKeepsTheResizeModulesValues) {
    // Value noise: each whole-numbered grid point gets a hashed value, and a position between them
    // is interpolated from the four around it.
    auto reference = [](double gx, double gy, uint32_t seed) {
        auto hash = [](int32_t x, int32_t y, uint32_t s) {
            uint32_t h = s ^ (uint32_t(x) * 0x8da6b343u) ^ (uint32_t(y) * 0xd8163841u);
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            return h;
        };
        // The low 16 bits are mapped to -1 ... 1: 0 gives -1 and 65535 gives 65535 / 32767.5 - 1 =
        // 1.
        auto cell = [&](int32_t x, int32_t y) { return double(hash(x, y, seed) & 0xffff) / 32767.5 - 1.0; };
        // Floor, not a plain cast, because positions can be negative: -0.25 belongs to cell -1
        // with a fraction of 0.75. A cast would give cell 0 and a negative fraction.
        const int32_t cx = int32_t(std::floor(gx)), cy = int32_t(std::floor(gy));
        const double fx = gx - cx, fy = gy - cy;
        // Along x first, then along y. The order and form of the terms matter, as the doubles are
        // compared exactly and another arrangement could round differently.
        const double n0 = cell(cx, cy) + (cell(cx + 1, cy) - cell(cx, cy)) * fx;
        const double n1 = cell(cx, cy + 1) + (cell(cx + 1, cy + 1) - cell(cx, cy + 1)) * fx;
        return n0 + (n1 - n0) * fy;
    };
    for (uint32_t seed : {0u, 12345u, 0xdeadbeefu})
        for (int32_t i = -200; i < 2000; i += 7) {
            // The steps are not whole numbers, so the fractions vary, and both coordinates run
            // from negative to positive: i = -200 gives -73.5 and -25.25.
            const double gx = i * 0.37 + 0.5, gy = i * 0.11 - 3.25;
            ASSERT_EQ(VXEffectsFilmGrainNoise(gx, gy, seed), reference(gx, gy, seed)) << i;
        }
}

// The effects' row conversions: interleaved samples of 3 and 4 planes (8
// and 16 bits) to encoded floats and back give every processor's build the
// portable loop's bits and bytes; the way back clamps (NaN as 0), rounds
// half up as std::lround does, and leaves transparency as it was.
TEST(CreativeEffects, RowConversionsGiveThePortableBytesOnEveryPath) {
    // 1037 is odd, so a vector loop of any even width leaves a rest that the tail code has to
    // handle.
    const size_t n = 1037;
    // The sample argument only carries the type, 8 or 16 bits; its value is not used.
    auto check = [&](auto sample, float full) {
        using T = decltype(sample);
        for (int32_t planes : {3, 4}) {
            SCOPED_TRACE(planes);
            std::vector<T> in(n * size_t(planes));
            // Since 40503 is odd, the products step through all levels of a power-of-two range
            // before one repeats. The remainder keeps them within the depth.
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = T((i * 40503u) % (uint32_t(full) + 1));
            // Floats past both ends, NaN, and levels at and just below a half.
            std::vector<float> values(3 * n);
            for (size_t i = 0; i < values.size(); ++i) {
                const float level = float(i % 97) * full / 96.0f;
                // The first two kinds sit exactly on a half and one float below it, where rounding
                // half up and other rules part. The third runs from -0.7 to 1.7, past both ends,
                // and the rest are ordinary levels.
                switch (i % 6) {
                case 0:
                    values[i] = (std::floor(level) + 0.5f) / full;
                    break;
                case 1:
                    values[i] = std::nextafter((std::floor(level) + 0.5f) / full, 0.0f);
                    break;
                case 2:
                    values[i] = float(i % 13) * 0.2f - 0.7f;
                    break;
                default:
                    values[i] = level / full;
                    break;
                }
            }
            // Both land in the first n values, the red row: NaN must come out as 0 and infinity as
            // full.
            values[11] = std::nanf("");
            values[12] = INFINITY;
            stng::testing::ExpectSameOnEveryPath([&] {
                std::vector<float> planesRead(3 * n);
                vxeffects::readRGBRow(in.data(), n, planes, planesRead.data(), planesRead.data() + n,
                                      planesRead.data() + 2 * n);
                // Starts as a copy of the input so that the fourth plane has known contents; a
                // write that touched it would show.
                std::vector<T> out = in;
                vxeffects::writeRGBRow(values.data(), values.data() + n, values.data() + 2 * n, n, planes,
                                       out.data());
                // The floats are compared as bits, because float equality would treat 0 and -0 as
                // the same and a NaN as different from itself.
                std::vector<uint32_t> bits(planesRead.size());
                std::memcpy(bits.data(), planesRead.data(), planesRead.size() * 4);
                return std::make_pair(bits, out);
            });
            // Agreement between the paths does not prove them right, so the same calls are now
            // checked against plain arithmetic.
            std::vector<float> r(n), g(n), b(n);
            vxeffects::readRGBRow(in.data(), n, planes, r.data(), g.data(), b.data());
            std::vector<T> out = in;
            vxeffects::writeRGBRow(values.data(), values.data() + n, values.data() + 2 * n, n, planes,
                                   out.data());
            for (size_t i = 0; i < n; ++i) {
                const size_t at = i * size_t(planes);
                // The third row is checked: it fails if the channels are mixed up or the step
                // between pixels ignores the plane count.
                ASSERT_EQ(b[i], float(in[at + 2]) / full) << i;
                for (int32_t c = 0; c < 3; ++c) {
                    const float v = values[size_t(c) * n + i];
                    // Written so that NaN fails the first comparison and becomes 0, while infinity
                    // fails the second and becomes 1.
                    const float clamped = v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;
                    ASSERT_EQ(out[at + size_t(c)], T(std::lround(clamped * full))) << i << " " << c;
                }
                if (planes == 4) ASSERT_EQ(out[at + 3], in[at + 3]) << i;
            }
        }
    };
    check(uint8_t(0), 255.0f);
    check(uint16_t(0), 65535.0f);
}

// The render's batched table lookups give the single lookup's floats: tables
// of scattered values of the smallest size and larger ones, one channel over
// the plain 0 ... 1 domain and two over shifted ones, colours inside,
// outside, on the grid, with equal fractions (ties between tetrahedra) and
// NaN, in runs that end inside a vector and inside a batch, on every
// processor's build.
TEST(ColorTables, BatchedLookupsGiveTheSingleLookupsFloats) {
    std::vector<float> r, g, b;
    for (int32_t i = 0; i < 700; ++i) {
        // Reaches from -0.1 to about 1.15, so some inputs fall outside the table's domain at
        // either end. The product wraps in unsigned arithmetic, which is well defined.
        const float u = float((i * 2654435761u) % 1000) / 800.0f - 0.1f;
        // Every third green equals red, and every fifth blue equals green, so at multiples of 15
        // all three are equal.
        const float v = i % 3 == 0 ? u : float((i * 40503u) % 1000) / 900.0f;
        const float w = i % 5 == 0 ? v : float(i % 9) / 8.0f; // grid levels and ties
        r.push_back(u);
        g.push_back(v);
        b.push_back(w);
    }
    g[17] = std::nanf("");
    r[40] = -0.0f;
    g[41] = 1.0f;
    // The apply call overwrites its rows, so the originals are kept both to restore them and to
    // feed the single lookup.
    const std::vector<float> r0 = r, g0 = g, b0 = b;
    // Size 2 has a single cell, so each lookup there uses the outermost grid points on both sides.
    for (const int32_t size : {2, 5, 33}) {
        SCOPED_TRACE("size " + std::to_string(size));
        VXEffectsColorTable table;
        table.size = size;
        for (int32_t i = 0; i < size * size * size * 3; ++i)
            table.values.push_back(float((i * 7919) % 1000) / 999.0f);
        // Red now starts at -0.1 and blue ends at 0.8, while green keeps the default domain. Both
        // ways of scaling the input therefore run in one table.
        table.domainMin[0] = -0.1f;
        table.domainMax[2] = 0.8f;
        // The plan is made once per table and used on all paths; the table stays alive and
        // unchanged meanwhile.
        const VXEffectsColorTablePlan plan = VXEffectsColorTablePlanFor(table);
        stng::testing::ForEachKernelPath([&](const char*) {
            // 77 is odd and much shorter than the rows, so it ends inside a vector and leaves
            // samples behind it that must stay as they were.
            for (const size_t n : {size_t(700), size_t(77)}) {
                // Each run starts from the original colours, as the previous one left its results
                // in these rows.
                r = r0, g = g0, b = b0;
                VXEffectsColorTableApply(plan, r.data(), g.data(), b.data(), n);
                for (size_t i = 0; i < n; ++i) {
                    const float in[3] = {r0[i], g0[i], b0[i]};
                    float out[3];
                    VXEffectsColorTableLookup(table, in, out);
                    // Exact equality also rules out NaN results, since a NaN never equals itself;
                    // the NaN input must give a number by both ways.
                    ASSERT_EQ(r[i], out[0]) << i;
                    ASSERT_EQ(g[i], out[1]) << i;
                    ASSERT_EQ(b[i], out[2]) << i;
                }
                // The sample right after the run must be unchanged. At the full 700 there is none,
                // hence the condition.
                if (n < r0.size()) ASSERT_EQ(r[n], r0[n]); // nothing past the run
            }
        });
    }
}

// The swatches' colour model: hue, saturation and brightness to red, green
// and blue at the wheel's landmarks, wrapping hues and clamped values; and
// back.
TEST(ColorModes, HueSaturationBrightnessToRGBAndBack) {
    struct Case {
        float hsb[3];
        float rgb[3];
    };
    // Hue counts in turns, so 1/3 is green. 1.5 and -0.5 both wrap to 0.5, the cyan side; with a
    // saturation of 0.5 that gives {0.5, 1, 1}. In the last row saturation 2 is clamped and a NaN
    // brightness counts as 0, which is black.
    const Case cases[] = {
        {{0, 1, 1}, {1, 0, 0}},
        {{1.0f / 3, 1, 1}, {0, 1, 0}},
        {{2.0f / 3, 1, 0.5f}, {0, 0, 0.5f}},
        {{1.0f / 6, 1, 1}, {1, 1, 0}},
        {{0.25f, 0, 0.4f}, {0.4f, 0.4f, 0.4f}},
        {{1.5f, 1, 1}, {0, 1, 1}},
        {{-0.5f, 0.5f, 1}, {0.5f, 1, 1}},
        {{0, 2, std::nanf("")}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hsb[0]) + " " + std::to_string(c.hsb[1]));
        float rgb[3];
        // Mode 1 goes from hue, saturation and brightness to RGB; mode 2 goes back.
        VXEffectsConvertColorMode(c.hsb, rgb, 1);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(rgb[k], c.rgb[k], 1e-5f) << k;
        // The row with the NaN brightness stops here and skips the way back.
        if (!std::isfinite(c.hsb[2])) continue;
        float hsb[3], again[3];
        VXEffectsConvertColorMode(rgb, hsb, 2);
        // The round trip is judged by its RGB, not by its hue: a grey has no hue of its own, and a
        // wrapped one such as 1.5 cannot come back as it was.
        VXEffectsConvertColorMode(hsb, again, 1);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(again[k], rgb[k], 1e-5f) << k;
    }
    const float in[3] = {0.2f, 0.3f, 0.4f};
    float same[3];
    // A mode that is neither 1 nor 2 must pass the colour through and still fill the output.
    VXEffectsConvertColorMode(in, same, 7);
    EXPECT_EQ(same[2], 0.4f);
}

// 8 and 16 bits give the same picture: a photo of 8-bit levels, and the same
// levels widened to 16 bits, through every effect; the 16-bit result
// narrowed is at most one level from the 8-bit one, and rarely that.
TEST(CreativeEffects, EightAndSixteenBitsGiveTheSamePicture) {
    Img in8, in16;
    makeRGB(&in8, 83, 57, 8, busy);
    const std::vector<int32_t> levels8 = levels(in8.image);
    // The 16-bit image is built from the levels read back from the 8-bit one, not from busy
    // directly, which would keep detail that 8 bits cannot hold. Times 257 widens exactly: 255
    // becomes 65535.
    makeRGB(&in16, 83, 57, 16, [&](int32_t x, int32_t y, int32_t p) {
        return levels8[(size_t(y) * 83 + size_t(x)) * 3 + size_t(p)] * 257;
    });
    for (const auto& [name, render] : creativeEffects()) {
        SCOPED_TRACE(name);
        const std::vector<int32_t> out8 = run(in8.image, render), out16 = run(in16.image, render);
        ASSERT_EQ(out8.size(), out16.size());
        int32_t worst = 0;
        double sum = 0;
        for (size_t i = 0; i < out8.size(); ++i) {
            // Dividing by 257 undoes the widening, and rounding to nearest keeps the comparison
            // fair; cutting off the fraction would pull the 16-bit result down.
            const int32_t d = std::abs(out8[i] - int32_t(std::lround(out16[i] / 257.0)));
            worst = std::max(worst, d);
            sum += d;
        }
        EXPECT_LE(worst, 1);
        // As no difference exceeds one level, the mean is the share of samples that differ: fewer
        // than one in ten.
        EXPECT_LT(sum / double(out8.size()), 0.1);
    }
}
