// The develop chain on images whose right answer is known: neutral settings
// change nothing, exposure doubles linear light, saturation -1 greys, white
// balance by Kelvin and by a grey's gains neutralises, results do not depend
// on the tiles or threads, the vector kernels give the portable loop's
// bytes, and a failing tile's code comes back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "VXEffectsLocal.h"
#include "simd_test_support.h"
#include "vx/effects/VXEffectsCurves.h"
#include "vx/effects/VXEffectsDevelop.h"
#include "vx/effects/VXEffectsHDRLook.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/effects/VXEffectsWarp.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/imaging/VXImage.h"

namespace {

struct Img {
    VXImageRef image = nullptr;
    Img() = default;
    Img(const Img&) = delete;
    ~Img() {
        if (image) VXImageRelease(image);
    }
};

// An RGB(A) image whose samples are fill(x, y, plane) (0 ... 65535; 8-bit
// images get them narrowed).
template <typename F> void makeImage(Img* out, int32_t w, int32_t h, int32_t depth, int32_t planes, F fill) {
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, planes, kVXColorSpaceRGB,
                                       planes == 4 ? 1 : 0, kVXImageInterleaved, &out->image),
              kVXNoErr);
    std::vector<uint16_t> s(size_t(w) * h * planes);
    std::vector<uint8_t> b(s.size());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < planes; ++p) {
                const size_t i = (size_t(y) * w + x) * planes + p;
                s[i] = uint16_t(fill(x, y, p));
                b[i] = uint8_t((uint32_t(s[i]) * 255 + 32767) / 65535);
            }
    const void* data = depth == 8 ? static_cast<const void*>(b.data()) : s.data();
    ASSERT_EQ(VXImageWrite2(out->image, VXRect{0, 0, w, h}, 0, -1, data, 0, 0), kVXNoErr);
}

// Samples widened to 16 bits whatever the depth.
std::vector<uint16_t> samples(VXImageRef image) {
    const VXRect r = VXImageGetBounds(image);
    std::vector<uint16_t> s(size_t(r.width) * r.height * VXImageGetNumPlanes(image));
    if (VXImageGetPlaneBytes(image) == 2) {
        VXImageRead2(image, r, 0, -1, s.data(), 0, 0);
    } else {
        std::vector<uint8_t> b(s.size());
        VXImageRead2(image, r, 0, -1, b.data(), 0, 0);
        for (size_t i = 0; i < b.size(); ++i)
            s[i] = uint16_t(b[i] * 257);
    }
    return s;
}

void render(VXImageRef in, const VXEffectsDevelopSettings& s, Img* out,
            const VXEffectsRenderOptions& o = VXEffectsGetDefaultRenderOptions()) {
    ASSERT_EQ(VXImageCreateWithParams2(VXImageGetBounds(in), VXImageGetDepth(in), VXImageGetNumPlanes(in),
                                       kVXColorSpaceRGB, VXImageGetTransparency(in), kVXImageInterleaved,
                                       &out->image),
              kVXNoErr);
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    ASSERT_EQ(VXEffectsDevelopRender(in, out->image, s, *curve, o), kVXNoErr);
}

// A photo-like image: a ramp across, colour blocks down, some noise.
uint16_t busy(int32_t x, int32_t y, int32_t p) {
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(p) * 83492791u;
    h ^= h >> 13;
    const int32_t block = ((x / 13) + (y / 9) * 3 + p) % 5;
    return uint16_t(std::clamp(x * 300 + block * 6000 + int32_t(h % 3000), 0, 65535));
}

} // namespace

TEST(Develop, ToneCurveTablesRoundTripEveryCode) {
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    int32_t worst = 0;
    for (int32_t code = 0; code < 65536; ++code)
        worst = std::max(worst, std::abs(int32_t(curve->encode(curve->decode(uint16_t(code)))) - code));
    EXPECT_LE(worst, 1);
    EXPECT_EQ(curve->encode(-1.0f), 0);
    EXPECT_EQ(curve->encode(2.0f), 65535);
    EXPECT_EQ(curve->encode(std::nanf("")), 0);
    const float* w = curve->lumaWeights();
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-6f);
}

// What each setting must do, on 8 and 16 bits.
TEST(Develop, SettingsDoWhatTheySay) {
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const int32_t tolerance = depth == 8 ? 257 : 64;
        // A linear ramp: light doubles, clipped at white.
        Img ramp;
        makeImage(&ramp, 256, 4, depth, 3,
                  [&](int32_t x, int32_t, int32_t) { return curve->encode(float(x) / 255.0f); });
        VXEffectsDevelopSettings up;
        up.exposure = 1;
        Img doubled;
        render(ramp.image, up, &doubled);
        const std::vector<uint16_t> in = samples(ramp.image), out = samples(doubled.image);
        for (size_t i = 0; i < in.size(); ++i) {
            const float expect = std::min(1.0f, 2.0f * curve->decode(in[i]));
            ASSERT_NEAR(out[i], curve->encode(expect), tolerance) << i;
        }
        // Saturation -1: grey within a level.
        Img photo;
        makeImage(&photo, 97, 61, depth, 3, busy);
        VXEffectsDevelopSettings grey;
        grey.saturation = -1;
        Img greyed;
        render(photo.image, grey, &greyed);
        const std::vector<uint16_t> g = samples(greyed.image);
        for (size_t i = 0; i < g.size(); i += 3) {
            ASSERT_NEAR(g[i], g[i + 1], depth == 8 ? 257 : 1) << i;
            ASSERT_NEAR(g[i + 1], g[i + 2], depth == 8 ? 257 : 1) << i;
        }
        // Contrast: darker shadows, brighter highlights, middle grey kept.
        VXEffectsDevelopSettings contrast;
        contrast.contrast = 0.8f;
        EXPECT_LT(VXEffectsDevelopToneCurve(contrast, 0.05), 0.05);
        EXPECT_GT(VXEffectsDevelopToneCurve(contrast, 0.6), 0.6);
        EXPECT_NEAR(VXEffectsDevelopToneCurve(contrast, 0.18), 0.18, 1e-6);
        // Shadows lift the darks and leave white; blacks move black.
        VXEffectsDevelopSettings shadows;
        shadows.shadows = 1;
        EXPECT_GT(VXEffectsDevelopToneCurve(shadows, 0.02), 0.03);
        EXPECT_NEAR(VXEffectsDevelopToneCurve(shadows, 1.0), 1.0, 1e-6);
        VXEffectsDevelopSettings blacks;
        blacks.blacks = -1;
        EXPECT_EQ(VXEffectsDevelopToneCurve(blacks, 0.0005), 0.0);
    }
}

TEST(Develop, EveryToneCurveIsMonotone) {
    for (float v : {-1.0f, -0.5f, 0.5f, 1.0f}) {
        for (int32_t which = 0; which < 6; ++which) {
            VXEffectsDevelopSettings s;
            float* keys[] = {&s.contrast, &s.highlights, &s.midtones, &s.shadows, &s.whites, &s.blacks};
            *keys[which] = v;
            double last = -1;
            for (int32_t i = 0; i <= 1000; ++i) {
                const double y = VXEffectsDevelopToneCurve(s, i / 1000.0);
                ASSERT_GE(y, last) << which << " " << v << " " << i;
                last = y;
            }
        }
    }
}

TEST(Develop, NeutralAndBadSettings) {
    VXEffectsDevelopSettings s;
    EXPECT_TRUE(VXEffectsDevelopIsNeutral(s));
    s.exposure = std::nanf("");
    s.contrast = INFINITY;
    EXPECT_TRUE(VXEffectsDevelopIsNeutral(s)); // not finite reads as 0
    s.exposure = 40;
    EXPECT_EQ(VXEffectsDevelopClamped(s).exposure, 5);
    s = {};
    s.kelvin = s.referenceKelvin;
    EXPECT_TRUE(VXEffectsDevelopIsNeutral(s));
    s.kelvin = 3000;
    EXPECT_FALSE(VXEffectsDevelopIsNeutral(s));
}

TEST(Develop, WhiteBalanceByKelvinNeutralisesThatLight) {
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    // A grey lit by 3200 K and balanced for the reference: adapting from
    // 3200 K makes it grey again; the grey search finds 3200 K back.
    float toLight[9], back[9];
    VXEffectsWhiteBalanceMatrix(5500, 0, 3200, curve->rgbToXYZ(), toLight);
    const float grey[3] = {0.2f, 0.2f, 0.2f};
    float lit[3];
    for (int32_t i = 0; i < 3; ++i)
        lit[i] = toLight[i * 3] * grey[0] + toLight[i * 3 + 1] * grey[1] + toLight[i * 3 + 2] * grey[2];
    EXPECT_GT(lit[0], lit[2]); // lit by a warm light
    VXEffectsWhiteBalanceMatrix(3200, 0, 5500, curve->rgbToXYZ(), back);
    float fixed[3];
    for (int32_t i = 0; i < 3; ++i)
        fixed[i] = back[i * 3] * lit[0] + back[i * 3 + 1] * lit[1] + back[i * 3 + 2] * lit[2];
    EXPECT_NEAR(fixed[0], fixed[1], 2e-4f);
    EXPECT_NEAR(fixed[2], fixed[1], 2e-4f);
    double k = 0, t = 0;
    ASSERT_TRUE(VXEffectsTemperatureAndTintForGrayWithRanges(lit, 5500, curve->rgbToXYZ(), 2000, 50000, -150,
                                                             150, &k, &t));
    EXPECT_NEAR(k, 3200, 32);
    EXPECT_NEAR(t, 0, 1.5);
    const float black[3] = {0, 0, 0};
    EXPECT_FALSE(VXEffectsTemperatureAndTintForGrayWithRanges(black, 5500, curve->rgbToXYZ(), 2000, 50000,
                                                              -150, 150, &k, &t));
}

// A raw photo's as-shot white is a light's chromaticity: its Kelvin and tint
// come back from the locus, and adapting from that light to itself (a tint
// of its own included) changes nothing.
TEST(Develop, AsShotWhiteGivesItsKelvinAndTintBack) {
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    for (double kelvin : {2300.0, 3200.0, 5000.0, 6500.0, 9000.0, 20000.0}) {
        for (double tint : {-80.0, 0.0, 25.0, 90.0}) {
            double u, v;
            VXEffectsKelvinToUV(kelvin, tint, &u, &v);
            // XYZ at any luminance: only the chromaticity counts.
            const double x = 3 * u / (2 * u - 8 * v + 4), y = 2 * v / (2 * u - 8 * v + 4);
            const double white[3] = {0.7 * x / y, 0.7, 0.7 * (1 - x - y) / y};
            double k = 0, t = 0;
            ASSERT_TRUE(VXEffectsKelvinAndTintOfWhite(white, &k, &t));
            EXPECT_NEAR(k, kelvin, kelvin * 0.005) << kelvin << " " << tint;
            EXPECT_NEAR(t, tint, 0.5) << kelvin << " " << tint;
            float m[9];
            VXEffectsWhiteBalanceMatrix(kelvin, tint, kelvin, curve->rgbToXYZ(), m, tint);
            for (int32_t i = 0; i < 9; ++i)
                EXPECT_NEAR(m[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-5f) << i;
        }
    }
    const double bad[][3] = {{0, 1, 1}, {1, -1, 1}, {NAN, 1, 1}, {1, 1, INFINITY}};
    for (const auto& white : bad) {
        double k = -1, t = -1;
        EXPECT_FALSE(VXEffectsKelvinAndTintOfWhite(white, &k, &t));
    }
    // Settings whose Kelvin pair is the reference light's are neutral.
    VXEffectsDevelopSettings s;
    s.kelvin = s.referenceKelvin = 3400;
    s.kelvinTint = s.referenceTint = 12;
    EXPECT_TRUE(VXEffectsDevelopIsNeutral(s));
    s.kelvinTint = 0;
    EXPECT_FALSE(VXEffectsDevelopIsNeutral(s));
}

// Clarity and dehaze reach far: every tiling and thread count gives the
// bytes of one whole-image tile.
TEST(Develop, ResultsDoNotDependOnTilesOrThreads) {
    Img photo;
    makeImage(&photo, 301, 257, 16, 4,
              [](int32_t x, int32_t y, int32_t p) { return p == 3 ? uint16_t(x * 200) : busy(x, y, p); });
    VXEffectsDevelopSettings s;
    s.exposure = 0.4f;
    s.contrast = 0.3f;
    s.shadows = 0.5f;
    s.clarity = 0.7f;
    s.dehaze = 0.4f;
    s.vibrance = 0.5f;
    s.temperature = 1;
    s.scale = 0.5f;
    Img whole;
    render(photo.image, s, &whole, VXEffectsRenderOptions{0, 100000, 1});
    const std::vector<uint16_t> reference = samples(whole.image);
    const VXEffectsRenderOptions layouts[] = {
        {64, 48, 1}, {64, 48, 0}, {512, 256, 0}, {0, 7, 3}, {1, 1000, 0}};
    for (const VXEffectsRenderOptions& o : layouts) {
        Img tiled;
        render(photo.image, s, &tiled, o);
        EXPECT_EQ(samples(tiled.image), reference) << o.tileWidth << "x" << o.tileHeight << " " << o.threads;
    }
    // Transparency is copied through.
    const std::vector<uint16_t> in = samples(photo.image);
    for (size_t i = 3; i < in.size(); i += 4)
        ASSERT_EQ(reference[i], in[i]);
}

// Tone and colour alone on plain 16-bit RGB: whatever the tiles and threads,
// every pixel is the curve's own encoding of the program run on its decoded
// samples (the pass streams rows, where a photo with transparency takes the
// tile's planes: both give those bytes).
TEST(Develop, ToneAloneIsTheProgramOnEveryPixel) {
    const int32_t w = 301, h = 257;
    Img rgb, rgba;
    makeImage(&rgb, w, h, 16, 3, busy);
    makeImage(&rgba, w, h, 16, 4,
              [](int32_t x, int32_t y, int32_t p) { return p == 3 ? uint16_t(x * 200) : busy(x, y, p); });
    VXEffectsDevelopSettings s;
    s.exposure = 0.4f;
    s.contrast = 0.3f;
    s.highlights = -0.4f;
    s.shadows = 0.5f;
    s.blacks = -0.2f;
    s.saturation = 0.3f;
    s.kelvin = 6500;
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    const VXEffectsPixelProgram program = VXEffectsDevelopProgram(s, *curve);
    const std::vector<uint16_t> in = samples(rgb.image);
    std::vector<uint16_t> expected(in.size());
    for (size_t i = 0; i < in.size(); i += 3) {
        float r = curve->decode(in[i]), g = curve->decode(in[i + 1]), b = curve->decode(in[i + 2]);
        VXEffectsRunPixelProgramPortable(program, &r, &g, &b, 1);
        expected[i] = curve->encode(r);
        expected[i + 1] = curve->encode(g);
        expected[i + 2] = curve->encode(b);
    }
    ASSERT_NE(expected, in);
    const VXEffectsRenderOptions layouts[] = {
        {512, 256, 1}, {64, 48, 0}, {0, 7, 3}, {0, 1000, 1}, {1, 1000, 0}};
    for (const VXEffectsRenderOptions& o : layouts) {
        const std::string layout = std::to_string(o.tileWidth) + "x" + std::to_string(o.tileHeight) + " " +
                                   std::to_string(o.threads);
        Img plain, withAlpha;
        render(rgb.image, s, &plain, o);
        EXPECT_EQ(samples(plain.image), expected) << layout;
        render(rgba.image, s, &withAlpha, o);
        const std::vector<uint16_t> four = samples(withAlpha.image);
        size_t differing = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            differing += four[i / 3 * 4 + i % 3] != expected[i];
        EXPECT_EQ(differing, 0u) << layout;
    }
}

// Dehaze on a dark roof under a bright sky: the haze taken out of a pixel is
// never more than the pixel's own darkest channel holds, so the dark edge
// keeps its colour and light (the blurred haze of the sky used to push its
// weaker channels below zero: black halos and pure red and yellow specks).
TEST(Develop, DehazeKeepsDarkEdgesUnderABrightSky) {
    constexpr int32_t w = 120, h = 80, horizon = 30;
    Img photo;
    makeImage(&photo, w, h, 16, 3, [](int32_t, int32_t y, int32_t p) {
        const int32_t sky[3] = {60000, 62000, 65000}, roof[3] = {40 * 257, 30 * 257, 25 * 257};
        return y < horizon ? sky[p] : roof[p];
    });
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    for (const float exposure : {0.0f, 2.0f}) {
        VXEffectsDevelopSettings s;
        s.exposure = exposure;
        s.dehaze = 0.15f;
        s.vibrance = 0.3f;
        Img out;
        render(photo.image, s, &out);
        const std::vector<uint16_t> v = samples(out.image);
        auto lin = [&](int32_t x, int32_t y, int32_t p) {
            return curve->decode(v[(size_t(y) * w + x) * 3 + p]);
        };
        const float far[3] = {lin(60, h - 5, 0), lin(60, h - 5, 1), lin(60, h - 5, 2)};
        ASSERT_GT(far[2], 0.0f);
        for (int32_t y = horizon; y < horizon + 20; ++y)
            for (int32_t p = 0; p < 3; ++p)
                EXPECT_NEAR(lin(60, y, p), far[p], 0.1f * far[p])
                    << "exposure " << exposure << " row " << y << " plane " << p;
    }
}

namespace {

// The box blur by its definition: values to integers of 2^28 steps over
// lo ... hi (lround), each pass a window of 2r + 1 samples clamped at the
// edges, its sum divided with rounding, then back.
std::vector<float> plainBoxBlur(std::vector<float> v, int32_t w, int32_t h, int32_t r, int32_t passes,
                                float lo, float hi) {
    const double scale = double(1 << 28) / std::max(1e-6, double(hi) - double(lo));
    std::vector<int64_t> a(v.size()), b(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const double c = std::clamp(std::isfinite(v[i]) ? double(v[i]) : double(lo), double(lo), double(hi));
        a[i] = std::lround((c - lo) * scale);
    }
    const int64_t window = 2 * int64_t(r) + 1;
    auto pass = [&](const std::vector<int64_t>& src, std::vector<int64_t>& dst, bool across) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                int64_t sum = 0;
                for (int64_t k = -r; k <= r; ++k) {
                    const int64_t xx = across ? std::clamp<int64_t>(x + k, 0, w - 1) : x;
                    const int64_t yy = across ? y : std::clamp<int64_t>(y + k, 0, h - 1);
                    sum += src[size_t(yy * w + xx)];
                }
                dst[size_t(y) * size_t(w) + size_t(x)] = (sum + window / 2) / window;
            }
    };
    for (int32_t p = 0; p < passes; ++p) {
        pass(a, b, true);
        pass(b, a, false);
    }
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(double(a[i]) / scale + lo);
    return v;
}

} // namespace

// The local passes' blur gives the definition's bytes: edges and windows
// wider than the plane, one row or column, one pass or three, values
// outside the range and not numbers.
TEST(Develop, LocalBlurIsTheBoxBlurOfItsDefinition) {
    const struct Case {
        int32_t w, h, r, passes;
        float lo, hi;
    } cases[] = {
        {37, 23, 1, 3, 0.0f, 1.0f}, {37, 23, 4, 3, 0.0f, 64.0f}, {40, 9, 24, 3, 0.0f, 1.0f},
        {1, 17, 3, 1, -1.0f, 1.0f}, {19, 1, 3, 1, 0.0f, 8.0f},   {6, 5, 300, 2, 0.0f, 1.0f},
        {67, 41, 2, 3, 0.0f, 1.0f}, {53, 29, 3, 1, -0.5f, 2.5f}, {35, 8, 1, 2, 0.0f, 3.0f},
        {2, 30, 2, 3, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + ", radius " + std::to_string(c.r));
        std::vector<float> plane(size_t(c.w) * size_t(c.h));
        uint32_t seed = 12345;
        for (float& v : plane) {
            seed = seed * 1664525u + 1013904223u;
            v = c.lo + (c.hi - c.lo) * float(seed >> 8) / float(1 << 24) * 1.2f - 0.1f * (c.hi - c.lo);
        }
        plane[3] = std::nanf("");
        plane[plane.size() - 1] = INFINITY;
        const std::vector<float> want = plainBoxBlur(plane, c.w, c.h, c.r, c.passes, c.lo, c.hi);
        stng::testing::ForEachKernelPath([&](const char*) {
            std::vector<float> got = plane;
            vxeffects::blurPlane(got, c.w, c.h, c.r, c.passes, c.lo, c.hi);
            EXPECT_EQ(0, std::memcmp(want.data(), got.data(), want.size() * sizeof(float)));
        });
    }
}

// The guided filter is its four boxes (of I and I², then of a and b) by
// their definition, on every kernel path: small radii and a wide one, a
// range whose steps are not a power of two, values outside it and not
// numbers.
TEST(Develop, GuidedFilterIsTheBoxesOfItsDefinition) {
    const struct Case {
        int32_t w, h, r;
        float eps, lo, hi;
    } cases[] = {
        {67, 41, 2, 0.01f, 0.0f, 1.0f}, {45, 23, 1, 0.25f, -4.0f, 4.0f}, {39, 26, 3, 0.05f, 0.0f, 3.0f},
        {29, 17, 5, 0.01f, 0.0f, 1.0f}, {1, 12, 2, 0.01f, 0.0f, 1.0f},   {13, 1, 3, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + ", radius " + std::to_string(c.r));
        const size_t n = size_t(c.w) * size_t(c.h);
        std::vector<float> plane(n);
        uint32_t seed = 777;
        for (size_t i = 0; i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Flat patches (no variance) beside noise and edges.
            const float noise =
                (c.hi - c.lo) * float(seed >> 8) / float(1 << 24) * 1.2f - 0.1f * (c.hi - c.lo);
            plane[i] = (i / 7) % 3 == 0 ? c.lo + 0.5f * (c.hi - c.lo) : c.lo + noise;
        }
        plane[n / 2] = std::nanf("");
        plane[n - 1] = -INFINITY;
        std::vector<float> mean = plane, sq(n), a(n), b(n), want(n);
        for (size_t i = 0; i < n; ++i) {
            const float v = std::clamp(plane[i], c.lo, c.hi);
            sq[i] = v * v;
        }
        mean = plainBoxBlur(mean, c.w, c.h, c.r, 1, c.lo, c.hi);
        sq = plainBoxBlur(sq, c.w, c.h, c.r, 1, 0.0f, std::max(c.lo * c.lo, c.hi * c.hi));
        for (size_t i = 0; i < n; ++i) {
            const float var = std::max(0.0f, sq[i] - mean[i] * mean[i]);
            a[i] = var / (var + c.eps);
            b[i] = (1.0f - a[i]) * mean[i];
        }
        a = plainBoxBlur(a, c.w, c.h, c.r, 1, 0.0f, 1.0f);
        b = plainBoxBlur(b, c.w, c.h, c.r, 1, std::min(0.0f, c.lo), std::max(0.0f, c.hi));
        for (size_t i = 0; i < n; ++i)
            want[i] = a[i] * std::clamp(plane[i], c.lo, c.hi) + b[i];
        stng::testing::ForEachKernelPath([&](const char*) {
            std::vector<float> got = plane;
            vxeffects::guidedFilter(got, c.w, c.h, c.r, c.eps, c.lo, c.hi);
            EXPECT_EQ(0, std::memcmp(want.data(), got.data(), n * sizeof(float)));
        });
    }
}

TEST(Develop, VectorKernelsGiveThePortableBytes) {
    VXEffectsPixelProgram p;
    p.gain[0] = 1.3f;
    p.gain[2] = 0.8f;
    p.useMatrix = true;
    const float m[9] = {1.2f, -0.1f, -0.1f, -0.05f, 1.1f, -0.05f, -0.2f, 0.1f, 1.1f};
    std::copy(m, m + 9, p.matrix);
    VXEffectsPixelProgramSetTone(&p, [](double y) { return std::pow(y, 0.8); });
    std::vector<float> base(3 * 1031);
    for (size_t i = 0; i < base.size(); ++i)
        base[i] = float((i * 7919) % 1000) / 400.0f - 0.1f; // some below 0, some above 1
    base[5] = std::nanf("");
    stng::testing::ExpectSameOnEveryPath([&] {
        std::vector<float> v = base;
        VXEffectsRunPixelProgram(p, v.data(), v.data() + 1031, v.data() + 2062, 1031);
        std::vector<uint32_t> bits(v.size());
        std::memcpy(bits.data(), v.data(), v.size() * 4);
        return bits;
    });
}

TEST(Develop, AFailingTileEndsTheRenderWithItsCode) {
    int32_t calls = 0;
    std::mutex m;
    const VXResult err = VXEffectsRenderTiles(
        VXRect{0, 0, 100, 100}, VXRect{0, 0, 100, 100}, 2, VXEffectsRenderOptions{10, 10, 1},
        [&](const VXRect& tile, const VXRect& area, int32_t) -> VXResult {
            std::lock_guard<std::mutex> lock(m);
            ++calls;
            EXPECT_TRUE(VXRectContains(area, tile));
            return tile.x == 30 && tile.y == 0 ? 1002 : kVXNoErr;
        });
    EXPECT_EQ(err, 1002);
    EXPECT_EQ(calls, 4); // on one worker, the tiles after the failure are skipped
    // Empty and one-pixel images.
    EXPECT_EQ(VXEffectsRenderTiles(VXRect{0, 0, 0, 0}, VXRect{0, 0, 0, 0}, 5,
                                   [](const VXRect&, const VXRect&, int32_t) { return VXResult(1); }),
              kVXNoErr);
    Img dot;
    makeImage(&dot, 1, 1, 8, 3, [](int32_t, int32_t, int32_t p) { return 20000 + p * 1000; });
    VXEffectsDevelopSettings s;
    s.clarity = 1;
    s.exposure = 1;
    Img out;
    render(dot.image, s, &out);
    EXPECT_GT(samples(out.image)[0], samples(dot.image)[0]);
}

TEST(Develop, RowDecodeAndEncodeGiveThePortableBytes) {
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    for (int32_t stride : {3, 4}) {
        const size_t n = 1037;
        std::vector<uint16_t> in(n * size_t(stride));
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = uint16_t((i * 40503u) & 0xffff);
        stng::testing::ExpectSameOnEveryPath([&] {
            std::vector<float> planes(3 * n);
            VXEffectsDecodeRow(in.data(), stride, curve->decodeTable(), planes.data(), planes.data() + n,
                               planes.data() + 2 * n, n);
            for (size_t i = 0; i < n; i += 7)
                planes[i] = planes[i] * 3.0f - 0.5f; // past both ends
            planes[11] = std::nanf("");
            std::vector<uint16_t> out(n * size_t(stride), 7);
            VXEffectsEncodeRow(planes.data(), planes.data() + n, planes.data() + 2 * n, curve->encodeTable(),
                               VXEffectsToneCurve::kEncodeSize, out.data(), stride, n);
            std::vector<uint32_t> bits(planes.size());
            std::memcpy(bits.data(), planes.data(), planes.size() * 4);
            return std::make_pair(bits, out);
        });
        // The rows agree with the curve's own sample-by-sample answers.
        std::vector<float> r(n), g(n), b(n);
        VXEffectsDecodeRow(in.data(), stride, curve->decodeTable(), r.data(), g.data(), b.data(), n);
        EXPECT_EQ(r[5], curve->decode(in[5 * size_t(stride)]));
        std::vector<uint16_t> out(n * size_t(stride));
        VXEffectsEncodeRow(r.data(), g.data(), b.data(), curve->encodeTable(),
                           VXEffectsToneCurve::kEncodeSize, out.data(), stride, n);
        EXPECT_EQ(out[9 * size_t(stride) + 1], curve->encode(g[9]));
    }
}

// The HDR look on a high-contrast photo: the range comes together (deep
// shadows up, bright highlights down), all-zero settings change nothing,
// and tiles or threads do not change a byte.
TEST(HDRLook, CompressesTheRangeAndTilesDoNotMatter) {
    Img photo;
    makeImage(&photo, 160, 120, 16, 3, [](int32_t x, int32_t y, int32_t p) {
        const bool window = x > 100 && y < 60; // a bright window in a dark room
        const int32_t texture = ((x * 7 + y * 3) % 11) * 300;
        return window ? 62000 - texture : 4000 + texture + p * 200;
    });
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    auto run = [&](const VXEffectsHDRLookSettings& s, const VXEffectsRenderOptions& o, Img* out) {
        ASSERT_EQ(VXImageCreateWithParams2(VXImageGetBounds(photo.image), 16, 3, kVXColorSpaceRGB, 0,
                                           kVXImageInterleaved, &out->image),
                  kVXNoErr);
        ASSERT_EQ(VXEffectsHDRLookRender(photo.image, out->image, s, *curve, o), kVXNoErr);
    };
    VXEffectsHDRLookSettings look; // the defaults
    look.compression = 0.8f;
    Img whole;
    run(look, VXEffectsRenderOptions{0, 100000, 1}, &whole);
    const std::vector<uint16_t> in = samples(photo.image), out = samples(whole.image);
    auto at = [](const std::vector<uint16_t>& v, int32_t x, int32_t y) {
        return v[(size_t(y) * 160 + x) * 3 + 1];
    };
    EXPECT_GT(at(out, 30, 90), at(in, 30, 90) + 2000);   // the room comes up
    EXPECT_LT(at(out, 140, 20), at(in, 140, 20) - 1000); // the window comes down
    for (const VXEffectsRenderOptions& o :
         {VXEffectsRenderOptions{48, 32, 0}, VXEffectsRenderOptions{0, 5, 2}}) {
        Img tiled;
        run(look, o, &tiled);
        EXPECT_EQ(samples(tiled.image), out) << o.tileWidth << "x" << o.tileHeight;
    }
    VXEffectsHDRLookSettings zero{0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(VXEffectsHDRLookIsNeutral(zero));
    zero.glow = std::nanf("");
    EXPECT_TRUE(VXEffectsHDRLookIsNeutral(zero));
    EXPECT_FALSE(VXEffectsHDRLookIsNeutral(VXEffectsHDRLookSettings{}));
}

// The HDR look at a strong edge (a white petal against dark leaves, both
// lightly textured), with the settings of the merge's default look and at
// the strongest compression: each side keeps its own brightness up to the
// edge. A band beside the edge comes out as its side far from the edge
// does, within 4 % of that side's level: no dark rim on the dark side, no
// grey seam inside the white.
TEST(HDRLook, NoHaloFormsAtAStrongEdge) {
    constexpr int32_t kW = 240, kH = 64, kEdge = 120;
    Img photo;
    makeImage(&photo, kW, kH, 16, 3, [](int32_t x, int32_t y, int32_t p) {
        const int32_t texture = ((x * 7 + y * 3) % 5) * 60;
        return x < kEdge ? 5000 + texture + p * 150 : 61000 - texture;
    });
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    struct Case {
        float compression, detail;
    };
    for (const Case& c : {Case{1.0f, 0.2f}, Case{1.0f, 0.3f}, Case{0.2f, 0.1f}}) {
        SCOPED_TRACE(c.compression);
        VXEffectsHDRLookSettings look; // the defaults, as the merge's looks leave them
        look.compression = c.compression;
        look.detail = c.detail;
        Img out;
        ASSERT_EQ(VXImageCreateWithParams2(VXImageGetBounds(photo.image), 16, 3, kVXColorSpaceRGB, 0,
                                           kVXImageInterleaved, &out.image),
                  kVXNoErr);
        ASSERT_EQ(VXEffectsHDRLookRender(photo.image, out.image, look, *curve,
                                         VXEffectsRenderOptions{0, 100000, 1}),
                  kVXNoErr);
        const std::vector<uint16_t> v = samples(out.image);
        // The mean green light of columns [x0, x1) (the middle rows).
        auto level = [&](int32_t x0, int32_t x1) {
            double sum = 0;
            int32_t n = 0;
            for (int32_t y = 16; y < kH - 16; ++y)
                for (int32_t x = x0; x < x1; ++x, ++n)
                    sum += curve->decode(v[(size_t(y) * kW + x) * 3 + 1]);
            return sum / n;
        };
        const double darkFar = level(4, 24), darkNear = level(kEdge - 12, kEdge - 1);
        const double brightFar = level(kW - 24, kW - 4), brightNear = level(kEdge + 1, kEdge + 12);
        EXPECT_NEAR(darkNear, darkFar, 0.04 * darkFar) << "dark side";
        EXPECT_NEAR(brightNear, brightFar, 0.04 * brightFar) << "bright side";
    }
}

// Detail: sharpening steepens an edge (only where the mask lets it),
// luminance noise reduction calms a noisy flat patch and keeps an edge, and
// colour noise reduction calms colour speckle without moving luminance.
TEST(Develop, DetailSharpensAndReducesNoise) {
    Img edge;
    makeImage(&edge, 64, 32, 16, 3, [](int32_t x, int32_t y, int32_t p) {
        uint32_t h = uint32_t(x * 7919 + y * 104729 + p * 31);
        h ^= h >> 7;
        h *= 2654435761u;
        const int32_t noise = int32_t(h >> 24) * 24 - 3072; // about +-3000
        return std::clamp((x < 32 ? 20000 : 44000) + (x > 40 ? noise : 0), 0, 65535);
    });
    const std::vector<uint16_t> in = samples(edge.image);
    auto at = [](const std::vector<uint16_t>& v, int32_t x, int32_t y, int32_t c) {
        return int32_t(v[(size_t(y) * 64 + x) * 3 + c]);
    };
    VXEffectsDevelopSettings sharp;
    sharp.sharpness = 1;
    Img sharpened;
    render(edge.image, sharp, &sharpened);
    const std::vector<uint16_t> s = samples(sharpened.image);
    EXPECT_LT(at(s, 31, 16, 1), at(in, 31, 16, 1) - 500); // darker before the edge
    EXPECT_GT(at(s, 32, 16, 1), at(in, 32, 16, 1) + 500); // brighter after it
    EXPECT_EQ(at(s, 10, 16, 1), at(in, 10, 16, 1));       // flat stays flat (within rounding)
    auto spread = [&](const std::vector<uint16_t>& v, int32_t c) {
        double sum = 0, sq = 0;
        int32_t n = 0;
        for (int32_t y = 4; y < 28; ++y)
            for (int32_t x = 44; x < 60; ++x) {
                sum += at(v, x, y, c);
                sq += double(at(v, x, y, c)) * at(v, x, y, c);
                ++n;
            }
        return std::sqrt(sq / n - (sum / n) * (sum / n));
    };
    // Both noise versions: the guided filter (0) and non-local means (1);
    // a stored version that is neither renders as the first.
    std::vector<uint16_t> byVersion[2];
    for (int32_t version : {0, 1, 7}) {
        SCOPED_TRACE(version);
        VXEffectsDevelopSettings calm;
        calm.denoiseLuma = 1;
        calm.denoiseChroma = 1;
        calm.denoiseVersion = version;
        Img denoised;
        render(edge.image, calm, &denoised);
        const std::vector<uint16_t> d = samples(denoised.image);
        if (version > 1) {
            EXPECT_EQ(d, byVersion[0]);
            continue;
        }
        byVersion[version] = d;
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_LT(spread(d, c), spread(in, c) * 0.6) << c;
        EXPECT_LT(at(d, 30, 16, 1), 23000); // the edge keeps
        EXPECT_GT(at(d, 34, 16, 1), 40000);
        EXPECT_NEAR(at(d, 10, 16, 1), at(in, 10, 16, 1), 64); // flat stays flat
        // Tiles and threads still do not matter.
        calm.sharpness = 0.6f;
        calm.masking = 0.3f;
        Img whole;
        render(edge.image, calm, &whole, VXEffectsRenderOptions{0, 1000, 1});
        for (const VXEffectsRenderOptions& o :
             {VXEffectsRenderOptions{16, 8, 0}, VXEffectsRenderOptions{7, 5, 3}}) {
            Img tiled;
            render(edge.image, calm, &tiled, o);
            EXPECT_EQ(samples(tiled.image), samples(whole.image)) << o.tileWidth << "x" << o.tileHeight;
        }
    }
    EXPECT_NE(byVersion[1], byVersion[0]);
}

// Non-local means at a preview's scale looks like the full size reduced:
// its search and neighbourhood shrink with the scale, so a noisy photo's
// half-size render keeps the full size's smoothing.
TEST(Develop, NonLocalMeansPreviewFollowsTheFullSize) {
    constexpr int32_t w = 96, h = 64;
    auto noisy = [](int32_t x, int32_t y, int32_t p) {
        uint32_t n = uint32_t(x * 7919 + y * 104729 + p * 31);
        n ^= n >> 7;
        n *= 2654435761u;
        const int32_t grain = int32_t(n >> 24) * 16 - 2048;
        const int32_t base = ((x / 24 + y / 16) % 2 ? 42000 : 18000) + x * 60;
        return std::clamp(base + grain, 0, 65535);
    };
    Img full, half;
    makeImage(&full, w, h, 16, 3, noisy);
    // The half size: each 2 x 2 block's mean.
    makeImage(&half, w / 2, h / 2, 16, 3, [&](int32_t x, int32_t y, int32_t p) {
        return (noisy(2 * x, 2 * y, p) + noisy(2 * x + 1, 2 * y, p) + noisy(2 * x, 2 * y + 1, p) +
                noisy(2 * x + 1, 2 * y + 1, p) + 2) /
               4;
    });
    VXEffectsDevelopSettings s;
    s.denoiseLuma = 0.8f;
    s.denoiseVersion = 1;
    Img fullOut, halfOut;
    render(full.image, s, &fullOut);
    s.scale = 0.5f;
    render(half.image, s, &halfOut);
    const std::vector<uint16_t> f = samples(fullOut.image), p = samples(halfOut.image);
    double squared = 0;
    int32_t n = 0;
    for (int32_t y = 0; y < h / 2; ++y)
        for (int32_t x = 0; x < w / 2; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                double reduced = 0;
                for (int32_t dy = 0; dy < 2; ++dy)
                    for (int32_t dx = 0; dx < 2; ++dx)
                        reduced += f[(size_t(2 * y + dy) * w + size_t(2 * x + dx)) * 3 + size_t(c)];
                const double d = reduced / 4 - p[(size_t(y) * (w / 2) + size_t(x)) * 3 + size_t(c)];
                squared += d * d;
                ++n;
            }
    const double psnr = 10 * std::log10(65535.0 * 65535.0 / (squared / n));
    EXPECT_GE(psnr, 35.0);
}

// The views a Details slider shows while dragged with Alt held: the
// luminance after the detail passes as grey, the colour at middle grey's
// luminance, the sharpening's edge mask (white on the edge, black where a
// threshold keeps sharpening off); tiles and threads change none of them.
TEST(Develop, DetailViewsShowTheLuminanceTheColourOrTheEdges) {
    Img edge;
    makeImage(&edge, 64, 32, 16, 3, [](int32_t x, int32_t y, int32_t p) {
        uint32_t h = uint32_t(x * 7919 + y * 104729 + p * 31);
        h ^= h >> 7;
        h *= 2654435761u;
        const int32_t noise = int32_t(h >> 24) * 24 - 3072;
        // A warm left half, a noisy right half.
        return std::clamp((x < 32 ? 20000 + 4000 * (2 - p) : 44000) + (x > 40 ? noise : 0), 0, 65535);
    });
    auto at = [](const std::vector<uint16_t>& v, int32_t x, int32_t y, int32_t c) {
        return int32_t(v[(size_t(y) * 64 + x) * 3 + c]);
    };
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    const int32_t middleGrey = curve->encode(0.18f);
    struct Case {
        int32_t view;
        std::function<void(const std::vector<uint16_t>&)> check;
    };
    const Case cases[] = {
        {VXEffectsDevelopSettings::kDetailViewLuma,
         [&](const std::vector<uint16_t>& v) {
             for (int32_t x : {4, 20, 44, 60}) {
                 EXPECT_EQ(at(v, x, 9, 0), at(v, x, 9, 1)) << x;
                 EXPECT_EQ(at(v, x, 9, 2), at(v, x, 9, 1)) << x;
             }
             EXPECT_LT(at(v, 10, 9, 1), at(v, 50, 9, 1)); // the dark half stays darker
         }},
        {VXEffectsDevelopSettings::kDetailViewChroma,
         [&](const std::vector<uint16_t>& v) {
             EXPECT_GT(at(v, 10, 9, 0), at(v, 10, 9, 2) + 2000); // the warm colour, at
             EXPECT_NEAR(at(v, 10, 9, 1), middleGrey, 6000);     // about middle grey
             EXPECT_NEAR(at(v, 36, 9, 1), middleGrey, 400);      // the grey as middle grey
             EXPECT_NEAR(at(v, 36, 9, 0), at(v, 36, 9, 2), 400);
         }},
        {VXEffectsDevelopSettings::kDetailViewEdges,
         [&](const std::vector<uint16_t>& v) {
             EXPECT_EQ(at(v, 31, 9, 1), 65535); // on the edge: sharpened fully
             EXPECT_EQ(at(v, 10, 9, 1), 0);     // flat: the threshold keeps it off
             EXPECT_EQ(at(v, 31, 9, 0), at(v, 31, 9, 2));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        VXEffectsDevelopSettings s;
        s.denoiseLuma = 0.5f;
        s.sharpness = 0.5f;
        s.masking = 0.5f;
        s.detailView = c.view;
        EXPECT_FALSE(VXEffectsDevelopIsNeutral(s));
        Img whole, tiled;
        render(edge.image, s, &whole, VXEffectsRenderOptions{0, 1000, 1});
        render(edge.image, s, &tiled, VXEffectsRenderOptions{16, 8, 0});
        const std::vector<uint16_t> shown = samples(whole.image);
        EXPECT_EQ(samples(tiled.image), shown);
        c.check(shown);
    }
    // A view is shown even when the slider's own amount is still 0.
    VXEffectsDevelopSettings edgesAlone;
    edgesAlone.masking = 0.5f;
    edgesAlone.detailView = VXEffectsDevelopSettings::kDetailViewEdges;
    Img alone;
    render(edge.image, edgesAlone, &alone);
    EXPECT_EQ(at(samples(alone.image), 31, 9, 1), 65535);
}

// Tone curves on the encoded samples: an inverting composite curve, a red
// curve alone, the composite before the channel, grey images taking the
// composite only; 8 and 16 bits; tiles and threads change nothing;
// transparency is copied.
TEST(Curves, TablesApplyCompositeThenChannelOnEightAndSixteenBits) {
    std::vector<uint16_t> invert(65536), half(65536), square(65536);
    for (int32_t i = 0; i < 65536; ++i) {
        invert[size_t(i)] = uint16_t(65535 - i);
        half[size_t(i)] = uint16_t((i + 1) / 2);
        square[size_t(i)] = uint16_t(std::lround(double(i) * i / 65535.0));
    }
    struct Case {
        const char* name;
        VXEffectsCurveTables tables;
        // The expected 16-bit result of a sample v of plane p.
        uint16_t (*expect)(uint16_t v, int32_t p);
    };
    static const uint16_t* inv = nullptr;
    static const uint16_t* hlf = nullptr;
    static const uint16_t* sq = nullptr;
    inv = invert.data();
    hlf = half.data();
    sq = square.data();
    const Case cases[] = {
        {"composite inverts", {inv, nullptr, nullptr, nullptr}, [](uint16_t v, int32_t) { return inv[v]; }},
        {"red only",
         {nullptr, sq, nullptr, nullptr},
         [](uint16_t v, int32_t p) { return p == 0 ? sq[v] : v; }},
        {"composite then blue",
         {hlf, nullptr, nullptr, inv},
         [](uint16_t v, int32_t p) { return p == 2 ? inv[hlf[v]] : hlf[v]; }},
    };
    for (int32_t depth : {8, 16})
        for (const Case& k : cases) {
            Img photo;
            makeImage(&photo, 61, 37, depth, 4, [](int32_t x, int32_t y, int32_t p) {
                return p == 3 ? uint16_t(1000 * (x % 7)) : busy(x, y, p);
            });
            const std::vector<uint16_t> in = samples(photo.image);
            Img whole;
            ASSERT_EQ(VXImageCreateWithParams2(VXImageGetBounds(photo.image), depth, 4, kVXColorSpaceRGB, 1,
                                               kVXImageInterleaved, &whole.image),
                      kVXNoErr);
            ASSERT_EQ(VXEffectsCurvesRender(photo.image, whole.image, k.tables,
                                            VXEffectsRenderOptions{0, 100000, 1}),
                      kVXNoErr);
            const std::vector<uint16_t> out = samples(whole.image);
            for (size_t i = 0; i < in.size(); ++i) {
                const int32_t p = int32_t(i % 4);
                const uint16_t want = p == 3 ? in[i] : k.expect(in[i], p);
                // 8 bits: the 16-bit answer rounded to the nearest level.
                const uint16_t level =
                    depth == 8 ? uint16_t(((uint32_t(want) * 255 + 32767) / 65535) * 257) : want;
                ASSERT_EQ(out[i], level) << k.name << " depth " << depth << " sample " << i;
            }
            for (const VXEffectsRenderOptions& o :
                 {VXEffectsRenderOptions{16, 8, 0}, VXEffectsRenderOptions{7, 5, 3}}) {
                Img tiled;
                ASSERT_EQ(VXImageCreateWithParams2(VXImageGetBounds(photo.image), depth, 4, kVXColorSpaceRGB,
                                                   1, kVXImageInterleaved, &tiled.image),
                          kVXNoErr);
                ASSERT_EQ(VXEffectsCurvesRender(photo.image, tiled.image, k.tables, o), kVXNoErr);
                EXPECT_EQ(samples(tiled.image), out) << k.name;
            }
        }
    // A grey image takes the composite curve only.
    Img grey, greyOut;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 9, 3}, 16, 1, kVXColorSpaceGray, 0, kVXImageInterleaved,
                                       &grey.image),
              kVXNoErr);
    std::vector<uint16_t> g(27);
    for (size_t i = 0; i < g.size(); ++i)
        g[i] = uint16_t(i * 2000);
    ASSERT_EQ(VXImageWrite2(grey.image, VXRect{0, 0, 9, 3}, 0, -1, g.data(), 0, 0), kVXNoErr);
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 9, 3}, 16, 1, kVXColorSpaceGray, 0, kVXImageInterleaved,
                                       &greyOut.image),
              kVXNoErr);
    ASSERT_EQ(VXEffectsCurvesRender(grey.image, greyOut.image, VXEffectsCurveTables{hlf, inv, inv, inv}),
              kVXNoErr);
    const std::vector<uint16_t> go = samples(greyOut.image);
    for (size_t i = 0; i < g.size(); ++i)
        EXPECT_EQ(go[i], half[g[i]]);
    // Mismatched images are refused.
    Img small;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 9, 3}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       &small.image),
              kVXNoErr);
    EXPECT_EQ(VXEffectsCurvesRender(grey.image, small.image, VXEffectsCurveTables{}), kVXErrInternal);
    EXPECT_TRUE(VXEffectsCurvesAreIdentity(VXEffectsCurveTables{}));
    EXPECT_FALSE(VXEffectsCurvesAreIdentity(VXEffectsCurveTables{nullptr, nullptr, hlf, nullptr}));
}

// Blend modes on known pixels (encoded 0 ... 1).
TEST(Blend, ModesGiveTheirKnownValues) {
    struct Case {
        int32_t mode;
        double base, top, expected;
    } cases[] = {
        {0, 0.2, 0.7, 0.7},   {1, 0.5, 0.5, 0.25},  {2, 0.5, 0.5, 0.75}, {3, 0.25, 0.5, 0.25},
        {3, 0.75, 0.5, 0.75}, {4, 0.3, 0.6, 0.3},   {5, 0.3, 0.6, 0.6},  {6, 0.3, 0.8, 0.5},
        {7, 0.25, 0.5, 0.5},  {8, 0.75, 0.5, 0.5},  {9, 0.5, 0.5, 0.5},  {10, 0.5, 0.25, 0.25},
        {11, 0.5, 0.5, 0.5},  {17, 0.6, 0.6, 0.2},  {18, 0.6, 0.6, 1.0}, {20, 0.5, 0.75, 1.0},
        {21, 0.9, 0.2, 0.4},  {22, 0.5, 0.75, 1.0}, {23, 0.6, 0.2, 0.4}, {24, 0.3, 0.6, 0.5},
        {25, 0.2, 0.7, 0.7},
    };
    for (const Case& k : cases) {
        const double b[3] = {k.base, k.base, k.base}, t[3] = {k.top, k.top, k.top};
        double out[3];
        VXEffectsBlendPixel(k.mode, b, t, out);
        for (double v : out)
            EXPECT_NEAR(v, k.expected, 1e-9) << "mode " << k.mode;
    }
    // Luminosity keeps the base's colour at the top's luminance; colour the
    // other way round.
    const double b[3] = {0.8, 0.2, 0.2}, t[3] = {0.5, 0.5, 0.5};
    double lumOut[3], colOut[3];
    VXEffectsBlendPixel(15, b, t, lumOut);
    EXPECT_NEAR(0.3 * lumOut[0] + 0.59 * lumOut[1] + 0.11 * lumOut[2], 0.5, 1e-9);
    EXPECT_GT(lumOut[0], lumOut[1]);
    VXEffectsBlendPixel(14, t, b, colOut);
    EXPECT_NEAR(0.3 * colOut[0] + 0.59 * colOut[1] + 0.11 * colOut[2], 0.5, 1e-9);
}

// A row of pixels blends to the very values each pixel blends to alone, in
// every mode (and a code beyond them), with coloured pixels and the edges.
TEST(Blend, ARowGivesEachPixelsOwnValues) {
    std::vector<double> base, top;
    const double levels[] = {0, 0.1, 0.25, 0.3, 0.5, 0.6, 0.75, 0.9, 1};
    for (double b : levels)
        for (double t : levels)
            for (double u : {0.05, 0.45, 0.95}) {
                base.insert(base.end(), {b, u, 1 - b});
                top.insert(top.end(), {t, 1 - u, u * t});
            }
    const size_t n = base.size() / 3;
    for (int32_t mode = 0; mode <= 26; ++mode) {
        std::vector<double> row(base.size(), -1), alone(base.size(), -2);
        VXEffectsBlendPixels(mode, base.data(), top.data(), row.data(), n);
        for (size_t i = 0; i < n; ++i)
            VXEffectsBlendPixel(mode, &base[3 * i], &top[3 * i], &alone[3 * i]);
        for (size_t i = 0; i < row.size(); ++i)
            ASSERT_EQ(std::memcmp(&row[i], &alone[i], sizeof(double)), 0)
                << "mode " << mode << " value " << i << ": " << row[i] << " against " << alone[i];
    }
}

// Coverage from the sources and the shaping controls.
TEST(Mask, CoverageFollowsItsSourcesAndShaping) {
    const VXRect bounds{0, 0, 100, 10};
    auto at = [&](const VXEffectsMaskSettings& s, int32_t x, int32_t y = 5) {
        std::vector<float> c;
        EXPECT_EQ(VXEffectsRenderMaskCoverage(s, nullptr, bounds, &c), kVXNoErr);
        return c[size_t(y) * 100 + size_t(x)];
    };
    VXEffectsMaskSettings none;
    EXPECT_TRUE(VXEffectsMaskCoversAll(none));
    EXPECT_EQ(at(none, 50), 1.0f);
    // A linear gradient from full at x = 0 to none at x = 100.
    VXEffectsMaskSettings linear;
    linear.gradients.push_back(VXEffectsMaskGradient{0, 0, 5, 100, 5});
    EXPECT_NEAR(at(linear, 0), 0.995, 1e-3);
    EXPECT_NEAR(at(linear, 49), 0.505, 1e-3);
    EXPECT_NEAR(at(linear, 99), 0.005, 1e-3);
    // The same at half scale covers the same part of the photo.
    VXEffectsMaskSettings half = linear;
    half.scale = 0.5f;
    std::vector<float> hc;
    ASSERT_EQ(VXEffectsRenderMaskCoverage(half, nullptr, VXRect{0, 0, 50, 5}, &hc), kVXNoErr);
    EXPECT_NEAR(hc[2 * 50 + 25], 0.49, 1e-3);
    // A painted bitmap of two pixels per 100 % pixel: left half painted.
    VXEffectsMaskSettings painted;
    painted.bitmapWidth = 200;
    painted.bitmapHeight = 20;
    painted.bitmapScale = 2;
    painted.bitmap.assign(200 * 20, 0);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 100; ++x)
            painted.bitmap[size_t(y) * 200 + size_t(x)] = 255;
    EXPECT_EQ(at(painted, 10), 1.0f);
    EXPECT_EQ(at(painted, 90), 0.0f);
    VXEffectsMaskSettings shaped = painted;
    shaped.density = 50;
    EXPECT_FLOAT_EQ(at(shaped, 10), 0.5f);
    EXPECT_FLOAT_EQ(at(shaped, 90), 0.0f);
    shaped.inverted = true;
    EXPECT_FLOAT_EQ(at(shaped, 10), 0.0f);
    EXPECT_FLOAT_EQ(at(shaped, 90), 0.5f);
    // The feather softens the edge: the middle is half way.
    VXEffectsMaskSettings feathered = painted;
    feathered.feather = 100; // a radius of a twentieth of the shorter side
    feathered.bitmapHeight = 20;
    EXPECT_GT(at(feathered, 49), 0.3f);
    EXPECT_LT(at(feathered, 49), 1.0f);
    EXPECT_EQ(at(feathered, 10), 1.0f);
    // Levels and window: the gradient cut.
    VXEffectsMaskSettings levels = linear;
    levels.levelsLow = 50;
    EXPECT_EQ(at(levels, 60), 0.0f);
    EXPECT_NEAR(at(levels, 0), 0.99, 1e-3);
    VXEffectsMaskSettings window = linear;
    window.windowHigh = 50;
    EXPECT_EQ(at(window, 10), 0.0f);
    EXPECT_NEAR(at(window, 60), 0.395, 1e-3);
    // A radial gradient: full at its centre, none outside.
    VXEffectsMaskSettings radial;
    VXEffectsMaskGradient r;
    r.kind = 1;
    r.cx = 50, r.cy = 5, r.rx = 20, r.ry = 20, r.feather = 0.5;
    radial.gradients.push_back(r);
    EXPECT_EQ(at(radial, 50), 1.0f);
    EXPECT_EQ(at(radial, 80), 0.0f);
    // Unreadable or broken masks cover nothing.
    for (int broken = 0; broken < 3; ++broken) {
        VXEffectsMaskSettings bad = painted;
        if (broken == 0) bad.unreadable = true;
        if (broken == 1) bad.bitmap.resize(10);
        if (broken == 2) bad.density = std::nanf("");
        EXPECT_EQ(at(bad, 10), 0.0f) << broken;
        EXPECT_FALSE(VXEffectsMaskCoversAll(bad));
    }
}

// Mixing through coverage: none keeps the base's bytes, full weight gives
// the top's, half weight lies half way; 8 and 16 bits; tiles and threads do
// not matter; transparency is the base's.
TEST(Mask, PaintedBytesAreSharedByCopiesAndChangedApart) {
    VXEffectsMaskBytes a;
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.data(), nullptr);
    a.assign(6, 10);
    VXEffectsMaskBytes b = a; // a settings copy: the same buffer
    EXPECT_EQ(a.data(), b.data());
    b[2] = 200; // the copy takes its own buffer first
    EXPECT_EQ(a[2], 10);
    EXPECT_EQ(b[2], 200);
    EXPECT_NE(a.data(), b.data());
    const uint8_t* own = b.data();
    b[3] = 7; // nobody else holds b's buffer now: changed in place
    EXPECT_EQ(b.data(), own);
    // A buffer handed in (a settings dictionary's) is never written.
    auto handed = std::make_shared<const std::vector<uint8_t>>(4, 1);
    VXEffectsMaskBytes c(handed);
    EXPECT_EQ(c.data(), handed->data());
    c.resize(2);
    EXPECT_EQ(handed->size(), 4u);
    EXPECT_EQ(c.size(), 2u);
    std::vector<uint8_t> moved(5, 3);
    const uint8_t* bytes = moved.data();
    VXEffectsMaskBytes d(std::move(moved));
    EXPECT_EQ(d.data(), bytes) << "taking a vector over copied it";
}

TEST(Mask, BlendThroughCoverageKeepsBaseAndTopExactly) {
    for (int32_t depth : {8, 16}) {
        Img base, top;
        makeImage(&base, 53, 29, depth, 4, [](int32_t x, int32_t y, int32_t p) { return busy(x, y, p); });
        makeImage(&top, 53, 29, depth, 4,
                  [](int32_t x, int32_t y, int32_t p) { return busy(y * 2, x, p) / 2; });
        const std::vector<uint16_t> b = samples(base.image), t = samples(top.image);
        auto mix = [&](float coverageValue, float opacity, int32_t mode, const VXEffectsRenderOptions& o) {
            std::vector<float> cov(size_t(53) * 29, coverageValue);
            Img out;
            EXPECT_EQ(VXImageCreateWithParams2(VXImageGetBounds(base.image), depth, 4, kVXColorSpaceRGB, 1,
                                               kVXImageInterleaved, &out.image),
                      kVXNoErr);
            EXPECT_EQ(VXEffectsBlendThroughMask(base.image, top.image, cov.data(), opacity, mode,
                                                VXEffectsBlendLimits{}, out.image, o),
                      kVXNoErr);
            return samples(out.image);
        };
        const VXEffectsRenderOptions one{0, 100000, 1};
        EXPECT_EQ(mix(0, 1, 0, one), b) << depth;
        EXPECT_EQ(mix(1, 0, 0, one), b) << depth;
        const std::vector<uint16_t> full = mix(1, 1, 0, one);
        for (size_t i = 0; i < b.size(); ++i)
            ASSERT_EQ(full[i], i % 4 == 3 ? b[i] : t[i]) << depth << " " << i;
        const std::vector<uint16_t> halfWay = mix(0.5f, 1, 0, one);
        const double level = depth == 8 ? 257 : 1;
        for (size_t i = 0; i < b.size(); ++i)
            if (i % 4 != 3) ASSERT_NEAR(halfWay[i], (double(b[i]) + t[i]) / 2, level) << depth << " " << i;
        for (const VXEffectsRenderOptions& o :
             {VXEffectsRenderOptions{8, 8, 0}, VXEffectsRenderOptions{0, 3, 4}}) {
            EXPECT_EQ(mix(0.3f, 0.8f, 1, o), mix(0.3f, 0.8f, 1, one));
            EXPECT_EQ(mix(0.5f, 1, 16, o), mix(0.5f, 1, 16, one)); // dissolve's pattern is fixed
        }
        // Multiply at full weight: base x top.
        const std::vector<uint16_t> multiplied = mix(1, 1, 1, one);
        const double maxv = depth == 8 ? 255 : 65535;
        for (size_t i = 0; i < b.size(); i += 7)
            if (i % 4 != 3) {
                const double bb = depth == 8 ? b[i] / 257 : b[i], tt = depth == 8 ? t[i] / 257 : t[i];
                ASSERT_NEAR(multiplied[i] / (depth == 8 ? 257.0 : 1.0), std::round(bb * tt / maxv), 0.5001);
            }
    }
    // Limits: "Shadows" leaves the light pixels alone.
    VXEffectsBlendLimits shadows;
    shadows.applyType = 3;
    const double light[3] = {0.9, 0.9, 0.9}, dark[3] = {0.05, 0.05, 0.05};
    EXPECT_EQ(VXEffectsBlendLimitWeight(shadows, light, 3), 0.0);
    EXPECT_GT(VXEffectsBlendLimitWeight(shadows, dark, 3), 0.8);
    VXEffectsBlendLimits reds;
    reds.applyType = 4;
    const double red[3] = {0.9, 0.1, 0.1}, blue[3] = {0.1, 0.1, 0.9};
    EXPECT_EQ(VXEffectsBlendLimitWeight(reds, red, 3), 1.0);
    EXPECT_EQ(VXEffectsBlendLimitWeight(reds, blue, 3), 0.0);
    VXEffectsBlendLimits protect;
    protect.protectHighlights = 100;
    EXPECT_NEAR(VXEffectsBlendLimitWeight(protect, light, 3), 0.2, 1e-6);
    EXPECT_EQ(VXEffectsBlendLimitWeight(protect, dark, 3), 1.0);
}

// Projective resampling: the identity keeps every byte, a whole-pixel shift
// moves pixels exactly and leaves the uncovered part transparent, four
// corners give the map that takes them to the rectangle, degenerate
// quadrilaterals give none; tiles and threads do not matter.
TEST(Warp, ResamplesThroughAHomography) {
    for (int32_t depth : {8, 16}) {
        Img photo;
        makeImage(&photo, 37, 23, depth, 4,
                  [](int32_t x, int32_t y, int32_t p) { return p == 3 ? uint16_t(65535) : busy(x, y, p); });
        const std::vector<uint16_t> in = samples(photo.image);
        auto warp = [&](const VXEffectsHomography& h, const VXEffectsRenderOptions& o) {
            Img out;
            EXPECT_EQ(VXImageCreateWithParams2(VXImageGetBounds(photo.image), depth, 4, kVXColorSpaceRGB, 1,
                                               kVXImageInterleaved, &out.image),
                      kVXNoErr);
            EXPECT_EQ(VXEffectsWarpPerspective(photo.image, out.image, h, o), kVXNoErr);
            return samples(out.image);
        };
        const VXEffectsRenderOptions one{0, 100000, 1};
        EXPECT_EQ(warp(VXEffectsHomography(), one), in);
        // Output x takes input x - 5.
        const std::vector<uint16_t> moved = warp(VXEffectsHomography::translation(-5, 0), one);
        for (int32_t y = 0; y < 23; ++y)
            for (int32_t x = 0; x < 37; ++x)
                for (int32_t p = 0; p < 4; ++p) {
                    const size_t i = (size_t(y) * 37 + size_t(x)) * 4 + size_t(p);
                    ASSERT_EQ(moved[i], x < 5 ? 0 : in[i - 20]) << depth << " " << x << "," << y;
                }
        const VXEffectsHomography turn = VXEffectsHomography::translation(18, 11) *
                                         VXEffectsHomography::rotation(13) *
                                         VXEffectsHomography::translation(-18, -11);
        const std::vector<uint16_t> turned = warp(turn, one);
        for (const VXEffectsRenderOptions& o :
             {VXEffectsRenderOptions{8, 4, 0}, VXEffectsRenderOptions{5, 5, 3}})
            EXPECT_EQ(warp(turn, o), turned);
    }
    const double quad[8] = {3, 1, 30, 4, 33, 20, 1, 18}, rect[8] = {0, 0, 37, 0, 37, 23, 0, 23};
    VXEffectsHomography h;
    ASSERT_TRUE(VXEffectsHomography::fromQuad(quad, rect, &h));
    for (int i = 0; i < 4; ++i) {
        double x = 0, y = 0;
        ASSERT_TRUE(h.map(quad[i * 2], quad[i * 2 + 1], &x, &y));
        EXPECT_NEAR(x, rect[i * 2], 1e-9);
        EXPECT_NEAR(y, rect[i * 2 + 1], 1e-9);
    }
    const double line[8] = {0, 0, 10, 0, 20, 0, 0, 10}, crossed[8] = {0, 0, 10, 10, 10, 0, 0, 10},
                 tiny[8] = {0, 0, 0.5, 0, 0.5, 0.5, 0, 0.5};
    for (const double* bad : {line, crossed, tiny}) {
        EXPECT_FALSE(VXEffectsQuadIsConvex(bad));
        EXPECT_FALSE(VXEffectsHomography::fromQuad(bad, rect, &h));
    }
}

// Interleaved photos resample their inner pixels in single precision: every
// sample stays within a level of the planar layout's double sums (a wrong
// tap or weight there moves samples by far more on a busy photo).
TEST(Warp, InterleavedPhotosStayWithinALevelOfTheDoubleSums) {
    const double quad[8] = {2.3, 1.1, 44.6, 3.7, 41.2, 30.4, 0.6, 28.9},
                 rect[8] = {0, 0, 47, 0, 47, 31, 0, 31};
    VXEffectsHomography keystone;
    ASSERT_TRUE(VXEffectsHomography::fromQuad(rect, quad, &keystone));
    for (int32_t depth : {8, 16})
        for (int32_t planes : {3, 4}) {
            Img photo, planar;
            makeImage(&photo, 47, 31, depth, planes,
                      [](int32_t x, int32_t y, int32_t p) { return busy(x, y, p); });
            ASSERT_EQ(VXImageCreateWithParams2(VXImageGetBounds(photo.image), depth, planes, kVXColorSpaceRGB,
                                               planes == 4 ? 1 : 0, kVXImagePlanar, &planar.image),
                      kVXNoErr);
            const VXRect b = VXImageGetBounds(photo.image);
            ASSERT_EQ(VXImageBlit(photo.image, b, planar.image, b, kVXBlitCopy), kVXNoErr);
            ASSERT_EQ(samples(planar.image), samples(photo.image));
            auto warp = [&](VXImageRef in) {
                Img out;
                EXPECT_EQ(VXImageCreateWithParams2(b, depth, planes, kVXColorSpaceRGB, planes == 4 ? 1 : 0,
                                                   kVXImageInterleaved, &out.image),
                          kVXNoErr);
                EXPECT_EQ(
                    VXEffectsWarpPerspective(in, out.image, keystone, VXEffectsRenderOptions{0, 100000, 1}),
                    kVXNoErr);
                return samples(out.image);
            };
            const std::vector<uint16_t> fast = warp(photo.image), exact = warp(planar.image);
            ASSERT_EQ(fast.size(), exact.size());
            const int32_t level = depth == 16 ? 1 : 257;
            for (size_t i = 0; i < fast.size(); ++i)
                ASSERT_LE(std::abs(int32_t(fast[i]) - int32_t(exact[i])), level)
                    << depth << " bits, " << planes << " planes, sample " << i;
        }
}

// The warp's positions and weights a run of pixels at a time give the
// portable loop's bytes on every kernel path: runs cut by tiles and by the
// image's edges, windows reaching past the edges (taken the long way), and
// the variant that leaves the uncovered pixels as they were.
TEST(Warp, TheRowKernelGivesThePortableBytes) {
    const int32_t w = 150, h = 41;
    const double quad[8] = {-6.3, 2.1, 160.6, -3.7, 141.2, 45.4, 4.6, 36.9},
                 rect[8] = {0, 0, double(w), 0, double(w), double(h), 0, double(h)};
    VXEffectsHomography keystone;
    ASSERT_TRUE(VXEffectsHomography::fromQuad(rect, quad, &keystone));
    for (int32_t depth : {8, 16})
        for (int32_t planes : {3, 4})
            for (const bool over : {false, true})
                for (const int32_t tile : {0, 37}) {
                    SCOPED_TRACE(std::to_string(depth) + " bits, " + std::to_string(planes) +
                                 " planes, tile " + std::to_string(tile) + (over ? ", over" : ""));
                    Img photo;
                    makeImage(&photo, w, h, depth, planes,
                              [](int32_t x, int32_t y, int32_t p) { return busy(x, y, p); });
                    stng::testing::ExpectSameOnEveryPath([&] {
                        Img out;
                        makeImage(&out, w, h, depth, planes,
                                  [](int32_t, int32_t, int32_t p) { return 1000 + p; });
                        const VXEffectsRenderOptions o{tile, tile ? tile : 100000, 1};
                        EXPECT_EQ(over ? VXEffectsWarpPerspectiveOver(photo.image, out.image, keystone, o)
                                       : VXEffectsWarpPerspective(photo.image, out.image, keystone, o),
                                  kVXNoErr);
                        return samples(out.image);
                    });
                }
}

// Purity: a warm cast leaves the highlights (and only them with the
// highlights' amount), the shadows' amount takes it out of dark tones;
// greys stay exactly as they are.
TEST(Develop, PurityTakesCastsOutOfHighlightsOrShadows) {
    Img photo;
    // Left half a light warm tone, right half a dark warm tone, grey rows.
    makeImage(&photo, 40, 12, 16, 3, [](int32_t x, int32_t y, int32_t p) {
        if (y >= 10) return uint16_t(30000);
        const bool light = x < 20;
        const int32_t base = light ? 56000 : 9000;
        return uint16_t(base + (p == 0 ? 6000 : p == 2 ? -4000 : 0) / (light ? 1 : 4));
    });
    auto spread = [](const std::vector<uint16_t>& s, int32_t x, int32_t y) {
        const size_t i = (size_t(y) * 40 + size_t(x)) * 3;
        return int32_t(s[i]) - int32_t(s[i + 2]);
    };
    const std::vector<uint16_t> in = samples(photo.image);
    VXEffectsDevelopSettings hi;
    hi.purityHighlights = 1;
    Img a;
    render(photo.image, hi, &a);
    const std::vector<uint16_t> ha = samples(a.image);
    EXPECT_LT(spread(ha, 5, 5), spread(in, 5, 5) / 3);
    EXPECT_GT(spread(ha, 35, 5), spread(in, 35, 5) * 2 / 3);
    VXEffectsDevelopSettings lo;
    lo.purityShadows = 1;
    Img b;
    render(photo.image, lo, &b);
    const std::vector<uint16_t> sb = samples(b.image);
    EXPECT_LT(spread(sb, 35, 5), spread(in, 35, 5) / 2);
    EXPECT_GT(spread(sb, 5, 5), spread(in, 5, 5) * 2 / 3);
    for (int32_t x = 0; x < 40; ++x)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(ha[(size_t(11) * 40 + size_t(x)) * 3 + size_t(c)], 30000, 2);
    EXPECT_FALSE(VXEffectsDevelopIsNeutral(hi));
}

// Highlight recovery on an orange wall with a brighter patch whose red is
// clipped: the patch takes the wall's hue again (red twice green), pixels
// with nothing clipped and pure white keep their bytes, and tiles and
// threads do not matter; on 8 and 16 bits.
TEST(Develop, HighlightRecoveryRebuildsClippedChannelsInTheNeighboursHue) {
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    auto inPatch = [](int32_t x, int32_t y) { return x >= 20 && x < 28 && y >= 20 && y < 28; };
    auto inWhite = [](int32_t x, int32_t y) { return x < 4 && y < 4; };
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const float wall[3] = {0.4f, 0.2f, 0.1f};
        Img photo;
        makeImage(&photo, 48, 48, depth, 3, [&](int32_t x, int32_t y, int32_t p) {
            if (inWhite(x, y)) return uint16_t(65535);
            // The patch: the wall at 4x light, its red clipped at white.
            return curve->encode(std::min(1.0f, wall[p] * (inPatch(x, y) ? 4.0f : 1.0f)));
        });
        VXEffectsDevelopSettings s;
        s.highlightRecovery = true;
        EXPECT_FALSE(VXEffectsDevelopIsNeutral(s));
        Img whole;
        render(photo.image, s, &whole, VXEffectsRenderOptions{0, 100000, 1});
        const std::vector<uint16_t> in = samples(photo.image), out = samples(whole.image);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 48; ++x) {
                const size_t i = (size_t(y) * 48 + x) * 3;
                if (!inPatch(x, y)) {
                    ASSERT_EQ(out[i], in[i]) << x << "," << y;
                    ASSERT_EQ(out[i + 1], in[i + 1]);
                    ASSERT_EQ(out[i + 2], in[i + 2]);
                    continue;
                }
                const float r = curve->decode(out[i]), g = curve->decode(out[i + 1]),
                            b = curve->decode(out[i + 2]);
                // Before: red 1, green 0.8 (1.25 to 1); after: the wall's 2 to 1.
                ASSERT_NEAR(r / g, 2.0f, 0.1f) << x << "," << y;
                ASSERT_NEAR(g / b, 2.0f, 0.1f) << x << "," << y;
                ASSERT_GT(out[i], 60000) << x << "," << y;
            }
        const VXEffectsRenderOptions layouts[] = {{16, 16, 1}, {16, 16, 0}, {7, 1000, 3}};
        for (const VXEffectsRenderOptions& o : layouts) {
            Img tiled;
            render(photo.image, s, &tiled, o);
            EXPECT_EQ(samples(tiled.image), out) << o.tileWidth << "x" << o.tileHeight << " " << o.threads;
        }
    }
}

// Colour ranges on patches of the eight hues and a grey: a range's hue,
// saturation and brightness move only the patches in it (the others keep
// their bytes), every colour's range greys all colours and leaves the grey
// alone, and tiles do not matter; on 8 and 16 bits.
TEST(Develop, AColorRangeMovesOnlyItsColours) {
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    // Red, orange, yellow, green, aqua, blue, purple, magenta, grey.
    // Each at its range's own hue, where the neighbouring ranges end.
    const float patch[9][3] = {{0.5f, 0.05f, 0.05f},  {0.5f, 0.275f, 0.05f}, {0.45f, 0.45f, 0.05f},
                               {0.05f, 0.5f, 0.05f},  {0.05f, 0.45f, 0.45f}, {0.05f, 0.05f, 0.5f},
                               {0.275f, 0.05f, 0.5f}, {0.5f, 0.05f, 0.5f},   {0.3f, 0.3f, 0.3f}};
    constexpr int32_t kSide = 6;
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        Img photo;
        makeImage(&photo, 9 * kSide, kSide, depth, 3,
                  [&](int32_t x, int32_t, int32_t p) { return curve->encode(patch[x / kSide][p]); });
        const std::vector<uint16_t> in = samples(photo.image);
        auto patchChanged = [&](const std::vector<uint16_t>& out, int32_t k, int32_t tolerance) {
            bool changed = false;
            for (int32_t y = 0; y < kSide; ++y)
                for (int32_t x = k * kSide; x < (k + 1) * kSide; ++x)
                    for (int32_t p = 0; p < 3; ++p) {
                        const size_t i = (size_t(y) * 9 * kSide + x) * 3 + p;
                        changed |= std::abs(int32_t(out[i]) - int32_t(in[i])) > tolerance;
                    }
            return changed;
        };
        for (int32_t range : {0, 3, 5, 6}) {
            SCOPED_TRACE(range);
            VXEffectsDevelopSettings s;
            s.rangeHue[range] = 0.5f;
            s.rangeSat[range] = -0.5f;
            s.rangeBrightness[range] = 0.5f;
            EXPECT_FALSE(VXEffectsDevelopIsNeutral(s));
            Img out;
            render(photo.image, s, &out);
            const std::vector<uint16_t> o = samples(out.image);
            for (int32_t k = 0; k < 9; ++k)
                EXPECT_EQ(patchChanged(o, k, 0), k == range) << "patch " << k;
            // A single range's effect does not depend on the tiles.
            Img tiled;
            render(photo.image, s, &tiled, VXEffectsRenderOptions{5, 3, 0});
            EXPECT_EQ(samples(tiled.image), o);
        }
        // Saturation -1 for every colour: greys within a level; the grey patch untouched.
        VXEffectsDevelopSettings all;
        all.rangeSat[8] = -1;
        Img grey;
        render(photo.image, all, &grey);
        const std::vector<uint16_t> g = samples(grey.image);
        const int32_t level = depth == 8 ? 257 : 64;
        for (size_t i = 0; i < g.size(); i += 3) {
            ASSERT_NEAR(g[i], g[i + 1], level) << i;
            ASSERT_NEAR(g[i + 1], g[i + 2], level) << i;
        }
        EXPECT_FALSE(patchChanged(g, 8, 0));
        // A width alone changes nothing.
        VXEffectsDevelopSettings wide;
        wide.rangeWidth[2] = 1;
        EXPECT_TRUE(VXEffectsDevelopIsNeutral(wide));
    }
}

// Defringe: a white bar on black with a purple rim and a green rim along its
// edges, and a purple and a green patch. Purple takes the colour out of the
// purple rim only, green out of the green rim only; the bar, the black and
// the patches away from their own edges keep every sample; tiles, threads
// and both depths agree.
TEST(Warp, DefringeTakesTheColourOutOfFringesAlongEdges) {
    // Columns: 0-19 black, 20 purple rim, 21-30 white, 31 green rim, 32-49
    // black; rows 30-39 hold the two patches, far from the bar (rows 0-19).
    auto fill = [](int32_t x, int32_t y, int32_t p) -> uint16_t {
        static const uint16_t purpleC[3] = {30000, 8000, 52000}, greenC[3] = {9000, 42000, 12000};
        if (y >= 30) return x < 25 ? purpleC[p] : greenC[p];
        if (y >= 20) return 0;
        if (x == 20) return purpleC[p];
        if (x == 31) return greenC[p];
        return x > 20 && x < 31 ? 60000 : 0;
    };
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    for (int32_t depth : {8, 16}) {
        Img photo;
        makeImage(&photo, 50, 40, depth, 3, fill);
        const std::vector<uint16_t> in = samples(photo.image);
        auto defringe = [&](float purple, float green, const VXEffectsRenderOptions& o) {
            Img out;
            EXPECT_EQ(VXImageCreateWithParams2(VXImageGetBounds(photo.image), depth, 3, kVXColorSpaceRGB, 0,
                                               kVXImageInterleaved, &out.image),
                      kVXNoErr);
            EXPECT_EQ(VXEffectsLensDefringe(photo.image, out.image, purple, green, 1.0f, *curve, o),
                      kVXNoErr);
            return samples(out.image);
        };
        const VXEffectsRenderOptions whole{0, 100000, 1};
        EXPECT_EQ(defringe(0, 0, whole), in);
        const std::vector<uint16_t> purple = defringe(1, 0, whole), green = defringe(0, 1, whole);
        auto at = [](const std::vector<uint16_t>& s, int32_t x, int32_t y, int32_t p) {
            return int32_t(s[(size_t(y) * 50 + size_t(x)) * 3 + size_t(p)]);
        };
        auto spread = [&](const std::vector<uint16_t>& s, int32_t x, int32_t y) {
            return std::max({at(s, x, y, 0), at(s, x, y, 1), at(s, x, y, 2)}) -
                   std::min({at(s, x, y, 0), at(s, x, y, 1), at(s, x, y, 2)});
        };
        const int32_t tolerance = depth == 8 ? 2 * 257 : 64;
        EXPECT_LE(spread(purple, 20, 10), tolerance) << "the purple rim turns grey";
        EXPECT_GT(spread(in, 20, 10), 20000);
        EXPECT_EQ(spread(purple, 31, 10), spread(in, 31, 10)) << "green is not purple";
        EXPECT_LE(spread(green, 31, 10), tolerance) << "the green rim turns grey";
        EXPECT_EQ(spread(green, 20, 10), spread(in, 20, 10));
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 50; ++x)
                if (x != 20 && x != 31 && !(y >= 30 && (y < 34 || (x >= 20 && x <= 29))))
                    for (int32_t p = 0; p < 3; ++p)
                        ASSERT_EQ(at(purple, x, y, p), at(in, x, y, p)) << depth << " " << x << "," << y;
        for (const VXEffectsRenderOptions& o :
             {VXEffectsRenderOptions{8, 4, 0}, VXEffectsRenderOptions{13, 7, 3}})
            EXPECT_EQ(defringe(1, 1, o), defringe(1, 1, whole)) << depth;
    }
}

// Hot pixels: single bright samples over a ramp take their neighbours'
// median; a bright pair (detail) and the image's edge stay; nothing else
// changes; tiles and threads agree, at 8 and 16 bits.
TEST(Warp, HotPixelsTakeTheirNeighboursMedian) {
    auto fill = [](int32_t x, int32_t y, int32_t p) -> uint16_t {
        if ((x == 10 && y == 7 && p == 0) || (x == 25 && y == 12) || (x == 0 && y == 5 && p == 1))
            return 65535;
        if ((x == 30 || x == 31) && y == 3) return 65535; // two touching: detail
        return uint16_t(8000 + x * 300 + y * 100 + p * 1000);
    };
    for (int32_t depth : {8, 16}) {
        Img photo;
        makeImage(&photo, 40, 20, depth, 4,
                  [&](int32_t x, int32_t y, int32_t p) { return p == 3 ? uint16_t(40000) : fill(x, y, p); });
        const std::vector<uint16_t> in = samples(photo.image);
        auto clean = [&](const VXEffectsRenderOptions& o) {
            Img out;
            EXPECT_EQ(VXImageCreateWithParams2(VXImageGetBounds(photo.image), depth, 4, kVXColorSpaceRGB, 1,
                                               kVXImageInterleaved, &out.image),
                      kVXNoErr);
            EXPECT_EQ(VXEffectsRemoveHotPixels(photo.image, out.image, o), kVXNoErr);
            return samples(out.image);
        };
        const std::vector<uint16_t> out = clean(VXEffectsRenderOptions{0, 100000, 1});
        auto at = [](const std::vector<uint16_t>& s, int32_t x, int32_t y, int32_t p) {
            return int32_t(s[(size_t(y) * 40 + size_t(x)) * 4 + size_t(p)]);
        };
        const int32_t level = depth == 8 ? 257 : 1;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 40; ++x)
                for (int32_t p = 0; p < 4; ++p) {
                    const bool hot = (x == 10 && y == 7 && p == 0) || (x == 25 && y == 12 && p < 3);
                    if (hot)
                        EXPECT_NEAR(at(out, x, y, p), 8000 + x * 300 + y * 100 + p * 1000, 2 * level)
                            << depth << " " << x << "," << y << " " << p;
                    else
                        ASSERT_EQ(at(out, x, y, p), at(in, x, y, p))
                            << depth << " " << x << "," << y << " " << p;
                }
        for (const VXEffectsRenderOptions& o :
             {VXEffectsRenderOptions{8, 4, 0}, VXEffectsRenderOptions{7, 3, 3}})
            EXPECT_EQ(clean(o), out) << depth;
    }
}

// Painting with a colour: the colour comes into the working RGB (white stays
// white, sRGB red is mostly red); solid paint gives that colour everywhere,
// replace keeps each pixel's luminance in the colour's hue, classic lies
// half way between the pixel and replace; a grey image takes only solid
// paint (its luminance). Grain moves samples but keeps the mean and adds
// nothing at 0. Tiles and threads change no byte, at 8 and 16 bits.
TEST(Develop, PaintWithAColourAndGrain) {
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    const float* luma = curve->lumaWeights();
    {
        float white[3], red[3];
        const float w[3] = {1, 1, 1}, r[3] = {1, 0, 0};
        VXEffectsPaintColorLinear(w, *curve, white);
        VXEffectsPaintColorLinear(r, *curve, red);
        for (float v : white)
            EXPECT_NEAR(v, 1.0f, 2e-3f);
        EXPECT_GT(red[0], 4 * red[1]);
        EXPECT_GT(red[0], 4 * red[2]);
    }
    const float paintSRGB[3] = {0.9f, 0.3f, 0.1f};
    float paint[3];
    VXEffectsPaintColorLinear(paintSRGB, *curve, paint);
    const float paintY = luma[0] * paint[0] + luma[1] * paint[1] + luma[2] * paint[2];
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const double level = depth == 8 ? 257 : 2;
        Img photo;
        makeImage(&photo, 83, 41, depth, 3, busy);
        const std::vector<uint16_t> in = samples(photo.image);
        for (int32_t mode : {0, 1, 2}) {
            SCOPED_TRACE(mode);
            VXEffectsDevelopSettings s;
            s.paintMode = mode;
            std::copy(paintSRGB, paintSRGB + 3, s.paintColor);
            Img out;
            render(photo.image, s, &out, VXEffectsRenderOptions{0, 100000, 1});
            const std::vector<uint16_t> got = samples(out.image);
            for (size_t i = 0; i < in.size(); i += 3) {
                float px[3];
                for (int32_t c = 0; c < 3; ++c)
                    px[c] = curve->decode(in[i + size_t(c)]);
                const float y = luma[0] * px[0] + luma[1] * px[1] + luma[2] * px[2];
                for (int32_t c = 0; c < 3; ++c) {
                    const float replace = paint[c] * y / paintY;
                    const float expect = mode == 0   ? paint[c]
                                         : mode == 1 ? replace
                                                     : 0.5f * (px[c] + replace);
                    ASSERT_NEAR(got[i + size_t(c)], curve->encode(expect), level) << i << " " << c;
                }
            }
            for (const VXEffectsRenderOptions& o :
                 {VXEffectsRenderOptions{16, 8, 0}, VXEffectsRenderOptions{5, 7, 3}}) {
                Img tiled;
                render(photo.image, s, &tiled, o);
                EXPECT_EQ(samples(tiled.image), got);
            }
        }
        // Grey: solid paint is the colour's luminance, the others leave it.
        Img grey;
        makeImage(&grey, 20, 10, depth, 1, [](int32_t x, int32_t, int32_t) { return uint16_t(x * 3000); });
        for (int32_t mode : {0, 1}) {
            VXEffectsDevelopSettings s;
            s.paintMode = mode;
            std::copy(paintSRGB, paintSRGB + 3, s.paintColor);
            Img out;
            render(grey.image, s, &out);
            const std::vector<uint16_t> g = samples(out.image), before = samples(grey.image);
            for (size_t i = 0; i < g.size(); ++i)
                ASSERT_NEAR(g[i], mode == 0 ? curve->encode(paintY) : before[i], level) << mode << " " << i;
        }
        // Grain.
        VXEffectsDevelopSettings grain;
        grain.grain = 0.8f;
        EXPECT_FALSE(VXEffectsDevelopIsNeutral(grain));
        Img grained;
        render(photo.image, grain, &grained, VXEffectsRenderOptions{0, 100000, 1});
        const std::vector<uint16_t> gr = samples(grained.image);
        double meanIn = 0, meanOut = 0;
        size_t moved = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            meanIn += in[i];
            meanOut += gr[i];
            moved += std::abs(int32_t(gr[i]) - int32_t(in[i])) > 2 * level ? 1 : 0;
        }
        EXPECT_NEAR(meanOut / double(in.size()), meanIn / double(in.size()), 400.0);
        EXPECT_GT(moved, in.size() / 2);
        for (const VXEffectsRenderOptions& o :
             {VXEffectsRenderOptions{16, 8, 0}, VXEffectsRenderOptions{0, 3, 2}}) {
            Img tiled;
            render(photo.image, grain, &tiled, o);
            EXPECT_EQ(samples(tiled.image), gr);
        }
    }
    // Out-of-range settings: an unknown mode paints nothing, NaN grain none.
    VXEffectsDevelopSettings bad;
    bad.paintMode = 7;
    bad.grain = std::nanf("");
    EXPECT_TRUE(VXEffectsDevelopIsNeutral(bad));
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

// The classic noise reduction of an 8-bit RGB photo through the develop render.
std::vector<uint8_t> classicDenoise(const std::vector<uint8_t>& px, int32_t w, int32_t h, float luma,
                                    float chroma, int32_t version) {
    Img in, out;
    EXPECT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       &in.image),
              kVXNoErr);
    EXPECT_EQ(VXImageWrite2(in.image, VXRect{0, 0, w, h}, 0, 2, px.data(), 0, 0), kVXNoErr);
    VXEffectsDevelopSettings s;
    s.denoiseLuma = luma;
    s.denoiseChroma = chroma;
    s.denoiseVersion = version;
    render(in.image, s, &out);
    std::vector<uint8_t> result(px.size());
    EXPECT_EQ(VXImageRead2(out.image, VXRect{0, 0, w, h}, 0, 2, result.data(), 0, 0), kVXNoErr);
    return result;
}

} // namespace

// A real photo with Gaussian noise of 15 and of 30 in 255: the classic
// noise reduction at its strongest (both versions) takes much of the noise
// out and comes near OpenCV's non-local means at its best strength (0.6
// of the noise, 7 x 7 patches, 21 x 21 search); at a quarter of each
// amount the clean photo itself stays nearly untouched. The passes used to
// stop at a strength far below such noise, mix the noisy plane back in and
// blur the colour at a fixed radius: at 30 in 255 the strongest setting
// stayed within a dB of the noisy photo.
TEST(DevelopRender, ClassicNoiseReductionOfARealPhotoComesNearNonLocalMeans) {
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> clean = catsEye(&w, &h);
    ASSERT_FALSE(clean.empty());
    for (float sigma : {15.0f, 30.0f}) {
        std::mt19937 random(5);
        std::normal_distribution<float> grain(0.0f, sigma);
        std::vector<uint8_t> noisy(clean.size());
        for (size_t k = 0; k < clean.size(); ++k)
            noisy[k] = uint8_t(std::clamp(std::lround(float(clean[k]) + grain(random)), 0L, 255L));
        // OpenCV works on BGR: the channel order does not change its result
        // but is kept as it expects.
        cv::Mat bgr(h, w, CV_8UC3, noisy.data()), flipped, denoised;
        cv::cvtColor(bgr, flipped, cv::COLOR_RGB2BGR);
        cv::fastNlMeansDenoisingColored(flipped, denoised, 0.6f * sigma, 0.6f * sigma, 7, 21);
        cv::cvtColor(denoised, denoised, cv::COLOR_BGR2RGB);
        const std::vector<uint8_t> yardstick(denoised.data, denoised.data + clean.size());
        const double before = psnr(clean, noisy), opencv = psnr(clean, yardstick);
        for (int32_t version : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "sigma " << sigma << ", version " << version);
            const double after = psnr(clean, classicDenoise(noisy, w, h, 1, 1, version));
            std::printf("sigma %.0f, version %d: noisy %.2f dB, classic strongest %.2f dB, OpenCV %.2f dB\n",
                        sigma, version, before, after, opencv);
            EXPECT_GT(after, before + 3.0);
            EXPECT_GT(after, opencv - 1.5);
        }
    }
    for (int32_t version : {0, 1}) {
        SCOPED_TRACE(version);
        const double kept = psnr(clean, classicDenoise(clean, w, h, 0.25f, 0.25f, version));
        std::printf("clean photo, version %d, a quarter of each amount: %.2f dB\n", version, kept);
        EXPECT_GT(kept, 40.0);
    }
}

// The noise the classic noise reduction's starting amounts follow: on a
// photo with a clipped white part, a band of strong stripes and a smooth
// ramp, Gaussian grain of a known deviation is measured in the perceptual
// units the passes work in (about 0.97 of the coded deviation on the
// ramp's tones), whether it is the same in the three channels (grey grain:
// no colour noise) or independent in each (colour noise about 1.4 times
// the deviation, the luminance less); the white and the stripes do not
// count, and the clean photo measures below what gets any amount.
TEST(DevelopRender, MeasuredNoiseFollowsTheGrainAndLeavesOutClippingAndTexture) {
    const int32_t w = 512, h = 384;
    struct Case {
        float sigma; // in 255
        bool grey;
        float lumaLo, lumaHi, chromaLo, chromaHi; // as fractions of sigma
    };
    const Case cases[] = {
        {2, true, 0.85f, 1.1f, 0.0f, 0.1f},   {8, true, 0.85f, 1.1f, 0.0f, 0.1f},
        {20, true, 0.85f, 1.1f, 0.0f, 0.1f},  {8, false, 0.6f, 0.9f, 1.2f, 1.55f},
        {20, false, 0.6f, 0.9f, 1.2f, 1.55f},
    };
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sigma " << c.sigma << (c.grey ? " grey" : " in each channel"));
        std::mt19937 random(9);
        std::normal_distribution<float> grain(0.0f, c.sigma * 257.0f);
        float shared = 0;
        Img photo;
        makeImage(&photo, w, h, 16, 3, [&](int32_t x, int32_t y, int32_t p) {
            if (x < w / 4) return 65535; // clipped white
            if (p == 0) shared = grain(random);
            const float noise = c.grey ? shared : grain(random);
            // Stripes of a quarter of full scale in a band, else a ramp.
            const float base = y > h / 2 && y < h / 2 + 64 ? ((x / 2) % 2 ? 0.65f : 0.35f)
                                                           : 0.3f + 0.4f * float(x) / float(w);
            return int32_t(std::clamp(base * 65535.0f + noise, 0.0f, 65535.0f));
        });
        VXEffectsDevelopNoise noise;
        ASSERT_EQ(VXEffectsDevelopMeasureNoise(photo.image, *curve, &noise), kVXNoErr);
        const float sigma = c.sigma / 255.0f;
        std::printf("sigma %.0f%s: luminance %.3f, colour %.3f of sigma\n", c.sigma, c.grey ? " grey" : "",
                    noise.luma / sigma, noise.chroma / sigma);
        EXPECT_GT(noise.luma, c.lumaLo * sigma);
        EXPECT_LT(noise.luma, c.lumaHi * sigma);
        EXPECT_GE(noise.chroma, c.chromaLo * sigma);
        EXPECT_LT(noise.chroma, c.chromaHi * sigma);
    }
    // The same photo without grain: amounts of 0.
    Img clean;
    makeImage(&clean, w, h, 16, 3, [&](int32_t x, int32_t y, int32_t) {
        if (x < w / 4) return 65535;
        const float base =
            y > h / 2 && y < h / 2 + 64 ? ((x / 2) % 2 ? 0.65f : 0.35f) : 0.3f + 0.4f * float(x) / float(w);
        return int32_t(base * 65535.0f);
    });
    VXEffectsDevelopNoise none;
    ASSERT_EQ(VXEffectsDevelopMeasureNoise(clean.image, *curve, &none), kVXNoErr);
    for (int32_t version : {0, 1}) {
        VXEffectsDevelopSettings s;
        s.denoiseVersion = version;
        VXEffectsDevelopSetClassicNoiseAmounts(none, &s);
        EXPECT_EQ(s.denoiseLuma, 0.0f);
        EXPECT_EQ(s.denoiseChroma, 0.0f);
    }
    // No image, or one too small to measure: refused in words.
    EXPECT_EQ(VXEffectsDevelopMeasureNoise(nullptr, *curve, &none), kVXErrBadArgument);
}
