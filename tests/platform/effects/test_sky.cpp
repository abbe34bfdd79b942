// Sky replacement's pixel work on made landscapes whose sky is known: the
// sky is found in clear, overcast, sunset and lake scenes (the lake's
// mirrored sky is not the sky), nothing is found in a photo of foliage; on
// real photos the sky around a rocket and its towers, a palace's clear sky
// with birds, a hotel's plain pale sky and an overcast one are found, with
// little of the old sky left along the edge, and nothing in photos without
// sky (a studio portrait, a cat, a cup, a stadium's crowd); the
// edge shift moves the border by its distance; the replacement renders the
// same at 8 and 16 bits, whatever the tiles and threads, at half size as at
// full size reduced, and mirrors the sky only below the horizon.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vx/document/VXDoc.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/effects/VXEffectsSky.h"
#include "vx/imageformats/VXImageFormat.h"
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

struct Color {
    double r, g, b;
};
Color mixc(const Color& a, const Color& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A made landscape: what a pixel shows (0 ... 1 each) and whether it is sky.
struct Scene {
    const char* name;
    std::function<Color(int, int, int, int)> pixel;
    std::function<bool(int, int, int, int)> sky;
};

// The horizon of the scenes: a gentle hill line.
double hill(int x, int w, int h, double at) {
    return h * (at + 0.06 * std::sin(x * 6.0 / w) + 0.03 * std::sin(x * 17.0 / w + 1));
}

// Foliage and soil: strong texture of two colours.
Color ground(int x, int y, const Color& a, const Color& b) {
    const uint32_t hsh = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    const double n = double(hsh % 1000) / 1000.0;
    const double t = 0.5 + 0.3 * std::sin(x * 0.9) * std::cos(y * 0.7) + 0.3 * (n - 0.5);
    return mixc(a, b, std::clamp(t, 0.0, 1.0));
}

// A tree's branches reaching into the sky from the left: a trunk and
// limbs three pixels thick, turning up and out.
bool branch(int x, int y, int w, int h) {
    const double tx = 0.12 * w;
    if (std::abs(x - tx) < 4 && y > 0.2 * h) return true; // the trunk
    for (int k = 0; k < 5; ++k) {
        const double y0 = h * (0.25 + 0.07 * k), slope = 0.35 + 0.1 * k, reach = w * (0.25 + 0.06 * k);
        const double along = x - tx;
        if (along < 0 || along > reach) continue;
        if (std::abs(y - (y0 - slope * along)) < 1.6) return true;
    }
    return false;
}

std::vector<Scene> scenes() {
    const Color green{0.12, 0.32, 0.1}, soil{0.35, 0.28, 0.15};
    auto above = [](double at) {
        return [at](int x, int y, int w, int h) { return y + 0.5 < hill(x, w, h, at); };
    };
    return {
        {"clear",
         [=](int x, int y, int w, int h) {
             const double hz = hill(x, w, h, 0.45);
             if (y + 0.5 < hz) return mixc({0.2, 0.4, 0.85}, {0.65, 0.8, 0.96}, y / hz);
             return ground(x, y, green, soil);
         },
         above(0.45)},
        {"overcast",
         [=](int x, int y, int w, int h) {
             const double hz = hill(x, w, h, 0.5);
             if (y + 0.5 < hz) {
                 const double cloud = 0.04 * std::sin(x * 0.03) * std::cos(y * 0.05);
                 const double v = 0.8 + cloud + 0.05 * y / hz;
                 return Color{v, v, v + 0.01};
             }
             return ground(x, y, {0.1, 0.2, 0.08}, {0.25, 0.22, 0.12});
         },
         above(0.5)},
        {"sunset",
         [=](int x, int y, int w, int h) {
             const double hz = hill(x, w, h, 0.55);
             if (y + 0.5 < hz) return mixc({0.25, 0.2, 0.45}, {1.0, 0.6, 0.25}, y / hz);
             return ground(x, y, {0.04, 0.03, 0.03}, {0.15, 0.1, 0.06});
         },
         above(0.55)},
        {"branches",
         [=](int x, int y, int w, int h) {
             const double hz = hill(x, w, h, 0.6);
             if (y + 0.5 >= hz) return ground(x, y, green, soil);
             if (branch(x, y, w, h)) return Color{0.08, 0.06, 0.05};
             return mixc({0.2, 0.4, 0.85}, {0.65, 0.8, 0.96}, y / hz);
         },
         [=](int x, int y, int w, int h) { return y + 0.5 < hill(x, w, h, 0.6) && !branch(x, y, w, h); }},
        {"lake",
         [=](int x, int y, int w, int h) {
             const double hz = hill(x, w, h, 0.35), shore = 0.62 * h;
             if (y + 0.5 < hz) return mixc({0.2, 0.4, 0.85}, {0.65, 0.8, 0.96}, y / hz);
             if (y < shore) return ground(x, y, green, soil);
             // The water mirrors the sky, a little darker, with ripples.
             const double t = std::clamp(1.0 - (y - shore) / (h - shore), 0.0, 1.0);
             const Color c = mixc({0.2, 0.4, 0.85}, {0.65, 0.8, 0.96}, t);
             const double k = 0.85 + 0.03 * std::sin(y * 1.3);
             return Color{c.r * k, c.g * k, c.b * k};
         },
         above(0.35)},
    };
}

// The scene as an RGB image of `depth`.
void render(Img* out, const Scene& s, int w, int h, int depth) {
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       &out->image),
              kVXNoErr);
    std::vector<uint16_t> s16(size_t(w) * h * 3);
    std::vector<uint8_t> s8(s16.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color c = s.pixel(x, y, w, h);
            const double v[3] = {c.r, c.g, c.b};
            for (int p = 0; p < 3; ++p) {
                const size_t i = (size_t(y) * w + x) * 3 + p;
                s16[i] = uint16_t(std::lround(std::clamp(v[p], 0.0, 1.0) * 65535));
                s8[i] = uint8_t(std::lround(std::clamp(v[p], 0.0, 1.0) * 255));
            }
        }
    ASSERT_EQ(VXImageWrite2(out->image, VXRect{0, 0, w, h}, 0, -1,
                            depth == 8 ? static_cast<const void*>(s8.data()) : s16.data(), 0, 0),
              kVXNoErr);
}

double iou(const VXEffectsSkyMask& m, const Scene& s, int w, int h) {
    int both = 0, either = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool a = m.coverage[size_t(y) * w + x] >= 128, b = s.sky(x, y, w, h);
            both += a && b;
            either += a || b;
        }
    return either ? double(both) / either : 0;
}

std::vector<int32_t> levels(VXImageRef image) {
    const VXRect r = VXImageGetBounds(image);
    const size_t n = size_t(r.width) * r.height * VXImageGetNumPlanes(image);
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

// A sky picture: a warm gradient with stripes, so misplacement shows.
VXEffectsBorderImage skyPicture() {
    VXEffectsBorderImage p;
    p.width = 200;
    p.height = 100;
    p.rgba.resize(size_t(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            float* px = p.rgba.data() + (size_t(y) * p.width + x) * 4;
            const float t = float(y) / (p.height - 1);
            px[0] = 0.9f - 0.3f * t + 0.05f * std::sin(x * 0.2f);
            px[1] = 0.5f + 0.2f * t;
            px[2] = 0.3f + 0.5f * t;
            px[3] = 1;
        }
    return p;
}

VXResult renderSky(VXImageRef input, const VXEffectsSkyMask& mask, const VXEffectsSky& s, Img* out,
                   const VXEffectsRenderOptions& options = VXEffectsGetDefaultRenderOptions()) {
    const VXRect b = VXImageGetBounds(input);
    if (VXResult err = VXImageCreateWithParams2(b, VXImageGetDepth(input), 3, kVXColorSpaceRGB, 0,
                                                kVXImageInterleaved, &out->image))
        return err;
    return VXEffectsSkyRender(input, out->image, skyPicture(), mask, s, options);
}

} // namespace

TEST(SkyMask, FindsTheSkyOfEachSceneAndNothingInFoliage) {
    constexpr int W = 480, H = 320;
    for (const Scene& s : scenes()) {
        SCOPED_TRACE(s.name);
        Img image;
        render(&image, s, W, H, 16);
        VXEffectsSkyMask mask;
        ASSERT_EQ(VXEffectsSkyFindMask(image.image, &mask), kVXNoErr);
        EXPECT_TRUE(mask.found);
        EXPECT_GE(iou(mask, s, W, H), std::string(s.name) == "branches" ? 0.9 : 0.95);
        EXPECT_GT(mask.horizon, 0.2f);
        EXPECT_LT(mask.horizon, 0.7f);
    }
    // Foliage from edge to edge, and foliage under a dark textured canopy.
    const Scene foliage{"foliage",
                        [](int x, int y, int, int) {
                            return ground(x, y, {0.1, 0.3, 0.08}, {0.3, 0.25, 0.12});
                        },
                        [](int, int, int, int) { return false; }};
    const Scene canopy{"canopy",
                       [](int x, int y, int, int h) {
                           return y < h / 3 ? ground(x, y, {0.02, 0.05, 0.02}, {0.1, 0.15, 0.05})
                                            : ground(x, y, {0.3, 0.25, 0.2}, {0.5, 0.45, 0.35});
                       },
                       [](int, int, int, int) { return false; }};
    for (const Scene& s : {foliage, canopy}) {
        SCOPED_TRACE(s.name);
        Img image;
        render(&image, s, W, H, 8);
        VXEffectsSkyMask mask;
        ASSERT_EQ(VXEffectsSkyFindMask(image.image, &mask), kVXNoErr);
        EXPECT_LT(mask.fraction(), 0.01f);
    }
    // Bad input is refused, not crashed on.
    VXEffectsSkyMask mask;
    EXPECT_NE(VXEffectsSkyFindMask(nullptr, &mask), kVXNoErr);
    EXPECT_NE(VXEffectsSkyFindMaskInPixels({0.5f}, 4, 4, &mask), kVXNoErr);
}

TEST(SkyMask, EdgeShiftMovesTheBorderByItsDistanceAndNeutralEdgesKeepTheBytes) {
    constexpr int W = 400, H = 300;
    VXEffectsSkyMask mask;
    mask.bounds = VXRect{0, 0, W, H};
    mask.coverage.assign(size_t(W) * H, 0);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < W; ++x)
            mask.coverage[size_t(y) * W + x] = 255;
    auto border = [&](const VXEffectsSkyMask& m) {
        int y = 0;
        while (y < H && m.coverage[size_t(y) * W + W / 2] >= 128)
            ++y;
        return y;
    };
    const int step = int(std::lround(0.02 * H)); // 2 % of the short side
    struct Case {
        int shift, expected;
    };
    for (const Case& c : {Case{100, 150 + step}, Case{-100, 150 - step}, Case{50, 150 + step / 2}}) {
        VXEffectsSkyMask m = mask;
        VXEffectsSkyShapeEdge(&m, c.shift, 100);
        EXPECT_EQ(border(m), c.expected) << c.shift;
    }
    VXEffectsSkyMask same = mask;
    VXEffectsSkyShapeEdge(&same, 0, 100);
    EXPECT_EQ(same.coverage, mask.coverage);
    // A feathered edge is soft; a hardened soft edge is hard again.
    VXEffectsSkyMask soft = mask;
    VXEffectsSkyShapeEdge(&soft, 0, 200);
    const uint8_t mid = soft.coverage[size_t(150) * W + W / 2];
    EXPECT_GT(mid, 20);
    EXPECT_LT(mid, 235);
    VXEffectsSkyShapeEdge(&soft, 0, -100);
    for (uint8_t v : soft.coverage)
        ASSERT_TRUE(v == 0 || v == 255);
}

TEST(SkyRender, EightAndSixteenBitsTilesThreadsAndHalfSizeAgree) {
    constexpr int W = 320, H = 200;
    const Scene scene = scenes()[0];
    Img wide, narrow;
    render(&wide, scene, W, H, 16);
    render(&narrow, scene, W, H, 8);
    VXEffectsSkyMask mask;
    ASSERT_EQ(VXEffectsSkyFindMask(wide.image, &mask), kVXNoErr);
    ASSERT_TRUE(mask.found);
    VXEffectsSky s;
    s.lighting = true;
    s.lightingColor[0] = 1.0f;
    s.lightingColor[1] = 0.7f;
    s.lightingColor[2] = 0.4f;
    s.warmth = 0.3f;
    s.haze = 0.2f;
    s.blurAmount = 0.3f;
    s.blurAngle = 30;
    Img out16, out8;
    ASSERT_EQ(renderSky(wide.image, mask, s, &out16), kVXNoErr);
    ASSERT_EQ(renderSky(narrow.image, mask, s, &out8), kVXNoErr);
    const std::vector<int32_t> a = levels(out16.image), b = levels(out8.image), plain = levels(wide.image);
    int32_t worst = 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int32_t d = std::abs(int32_t(std::lround(a[i] / 257.0)) - b[i]);
        worst = std::max(worst, d);
        sum += d;
    }
    EXPECT_LE(worst, 1);
    EXPECT_LT(sum / a.size(), 0.1);
    // The sky changed (it is warm now), the hills' bottom did not go black.
    EXPECT_GT(a[(size_t(5) * W + W / 2) * 3 + 0], plain[(size_t(5) * W + W / 2) * 3 + 0] + 10000);

    // Tiles and threads.
    for (const VXEffectsRenderOptions& o :
         {VXEffectsRenderOptions{64, 32, 1}, VXEffectsRenderOptions{0, 7, 0}}) {
        Img other;
        ASSERT_EQ(renderSky(wide.image, mask, s, &other, o), kVXNoErr);
        EXPECT_EQ(levels(other.image), a);
    }

    // Half size against the full size reduced.
    // The preview's input: the photo reduced.
    Img half;
    ASSERT_EQ(VXImageCreateScaledImage2(wide.image, W / 2, H / 2, &half.image), kVXNoErr);
    VXEffectsSkyMask halfMask;
    ASSERT_EQ(VXEffectsSkyFindMask(half.image, &halfMask), kVXNoErr);
    Img halfOut;
    ASSERT_EQ(renderSky(half.image, halfMask, s, &halfOut), kVXNoErr);
    const std::vector<int32_t> h = levels(halfOut.image);
    double se = 0;
    for (int y = 0; y < H / 2; ++y)
        for (int x = 0; x < W / 2; ++x)
            for (int c = 0; c < 3; ++c) {
                double m = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        m += a[(size_t(2 * y + dy) * W + size_t(2 * x + dx)) * 3 + c];
                const double d = (m / 4 - h[(size_t(y) * (W / 2) + x) * 3 + c]) / 65535.0;
                se += d * d;
            }
    EXPECT_GE(10 * std::log10(1.0 / (se / (W / 2.0 * H / 2.0 * 3))), 35.0);

    // Bad input: a mask of another size is refused.
    VXEffectsSkyMask wrong = halfMask;
    Img refused;
    EXPECT_NE(renderSky(wide.image, wrong, s, &refused), kVXNoErr);
}

TEST(SkyRender, ReflectionOnlyBelowTheHorizonAndTheLightingColourFromTheSkyBottom) {
    constexpr int W = 240, H = 160;
    const Scene scene = scenes()[4]; // the lake
    Img image;
    render(&image, scene, W, H, 16);
    VXEffectsSkyMask mask;
    ASSERT_EQ(VXEffectsSkyFindMask(image.image, &mask), kVXNoErr);
    ASSERT_TRUE(mask.found);
    VXEffectsSky s;
    s.opacity = 0; // the sky left: only the reflection shows
    s.reflection = true;
    s.reflectionMode = 1;
    s.reflectionAmount = 1;
    Img out;
    ASSERT_EQ(renderSky(image.image, mask, s, &out), kVXNoErr);
    const std::vector<int32_t> a = levels(out.image), plain = levels(image.image);
    const double horizon = mask.horizon * H;
    bool changedBelow = false;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t i = (size_t(y) * W + x) * 3 + c;
                if (y + 1 < horizon)
                    ASSERT_EQ(a[i], plain[i]) << x << "," << y;
                else if (a[i] != plain[i])
                    changedBelow = true;
            }
    EXPECT_TRUE(changedBelow);

    float rgb[3];
    VXEffectsSkyLightingColor(skyPicture(), rgb);
    // The picture's bottom fifth: red about 0.9 - 0.3 * 0.9, blue 0.3 + 0.5 * 0.9.
    EXPECT_NEAR(rgb[0], 0.63, 0.02);
    EXPECT_NEAR(rgb[2], 0.75, 0.02);
    VXEffectsSkyLightingColor(VXEffectsBorderImage{}, rgb);
    EXPECT_EQ(rgb[0], 1.0f);
}

namespace {

std::string photo(const std::string& name) {
    const char* dir = std::getenv("SCALORA_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/tests/fixtures/images/" + name;
}

// A polygon's inside (even-odd rule at the pixel's centre).
struct Polygon {
    std::vector<std::pair<double, double>> p;
    bool contains(int x, int y) const {
        const double cx = x + 0.5, cy = y + 0.5;
        bool in = false;
        for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
            const auto [xi, yi] = p[i];
            const auto [xj, yj] = p[j];
            if ((yi > cy) != (yj > cy) && cx < (xj - xi) * (cy - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    }
};

} // namespace

// The rocket on its pad at dusk (400 x 267): the evening sky above and
// between two lattice towers, two lightning masts and the rocket on its
// lattice mount, over a band of low dark clouds and the lit pad. Drawn by
// hand from the photo; the lattices' steel is told from the sky through
// them by its colour.
TEST(SkyMask, RealPhotoFindsTheSkyAroundTheRocketAndTheTowers) {
    VXDocOwner doc;
    ASSERT_EQ(VXImageFormatCreateDocFromFile(photo("sky_rocket.jpg").c_str(), nullptr, nullptr, doc.out()),
              kVXNoErr);
    VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc.get());
    ASSERT_NE(image, nullptr);
    const VXRect b = VXImageGetBounds(image);
    ASSERT_EQ(b.width, 400);
    ASSERT_EQ(b.height, 267);
    const int W = b.width, H = b.height;
    const std::vector<Polygon> towers = {
        {{{26, 0}, {57, 0}, {52, 267}, {0, 267}, {0, 235}}},                      // lattice, left
        {{{348, 0}, {380, 0}, {400, 140}, {400, 267}, {358, 267}}},               // lattice, right
        {{{122, 76}, {128, 76}, {129, 118}, {131, 254}, {104, 254}, {118, 118}}}, // mast, left
        {{{276, 76}, {283, 76}, {288, 119}, {297, 254}, {268, 254}, {274, 119}}}, // mast, right
        // The A-shaped mount at the rocket's foot: a lattice too, the sky
        // showing between its members.
        {{{192, 200}, {211, 200}, {222, 226}, {222, 256}, {180, 256}, {180, 226}}},
    };
    // The rocket above its mount.
    const Polygon rocket{{{200, 79}, {207, 84}, {211, 95}, {211, 200}, {192, 200}, {192, 95}, {194, 84}}};
    const int cloudsTop = 226, groundTop = 250; // the low clouds' band is neither
    auto inTower = [&](int x, int y) {
        for (const Polygon& t : towers)
            if (t.contains(x, y)) return true;
        return false;
    };
    const std::vector<int32_t> px = levels(image);
    // The sky's colour per row, for telling a tower's steel from the sky
    // that shows through its lattice.
    std::vector<double> rowSky(size_t(H) * 3, 0);
    for (int y = 0; y < cloudsTop; ++y) {
        int count = 0;
        for (int x = 0; x < W; ++x)
            if (!inTower(x, y) && !rocket.contains(x, y)) {
                ++count;
                for (int c = 0; c < 3; ++c)
                    rowSky[size_t(y) * 3 + c] += px[(size_t(y) * W + x) * 3 + c];
            }
        for (int c = 0; c < 3 && count; ++c)
            rowSky[size_t(y) * 3 + c] /= count;
    }
    VXEffectsSkyMask mask;
    ASSERT_EQ(VXEffectsSkyFindMask(image, &mask), kVXNoErr);
    ASSERT_TRUE(mask.found);
    int both = 0, either = 0;
    struct Solid {
        const char* what;
        int all = 0, sky = 0;
    } steel{"towers' steel"}, body{"rocket"}, ground{"ground"};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool found = mask.coverage[size_t(y) * W + x] >= 128;
            const bool tower = inTower(x, y), craft = rocket.contains(x, y);
            if (y < cloudsTop && !tower && !craft) {
                both += found;
                ++either;
            } else if (found && y >= groundTop && !tower && !craft)
                ++either;
            else if (found && (tower || craft) && y < cloudsTop)
                ++either;
            // The rocket's edge pixels are mixed: its inside counts.
            const bool inside = craft && rocket.contains(x - 1, y) && rocket.contains(x + 1, y) &&
                                rocket.contains(x, y - 1) && rocket.contains(x, y + 1);
            Solid* solid = inside ? &body : y >= groundTop && !craft ? &ground : nullptr;
            if (tower && y < cloudsTop) {
                double d = 0;
                for (int c = 0; c < 3; ++c)
                    d += std::abs(px[(size_t(y) * W + x) * 3 + c] - rowSky[size_t(y) * 3 + c]);
                if (d > 60) solid = &steel;
            }
            if (!solid) continue;
            ++solid->all;
            solid->sky += found;
        }
    EXPECT_GE(double(both) / either, 0.8);
    for (const Solid* s : {&steel, &body, &ground}) {
        ASSERT_GT(s->all, 100) << s->what;
        EXPECT_LT(double(s->sky) / s->all, s == &steel ? 0.1 : s == &body ? 0.04 : 0.03) << s->what;
    }
    EXPECT_GT(mask.horizon, 0.6f);
    EXPECT_LT(mask.horizon, 0.95f);
}

namespace {

// The old sky a replacement would leave along the found edge: of the
// pixels beside the sure sky (within four pixels of coverage 250 or more)
// that are not sure sky themselves, the share that stays mostly photo
// (coverage below 128) although its colour is the sky's beside it (within
// 14 levels of the sure sky's mean in a 9 x 9 window).
double oldSkyLeftAlongTheEdge(const VXEffectsSkyMask& mask, const std::vector<int32_t>& px, int W, int H) {
    long edge = 0, left = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int cover = mask.coverage[size_t(y) * W + x];
            if (cover >= 250) continue;
            double s[3] = {0, 0, 0};
            int count = 0;
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u < 0 || v < 0 || u >= W || v >= H || mask.coverage[size_t(v) * W + u] < 250)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        s[c] += px[(size_t(v) * W + u) * 3 + c];
                    ++count;
                }
            if (count < 3) continue;
            ++edge;
            double d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::abs(px[(size_t(y) * W + x) * 3 + c] - s[c] / count));
            left += d < 14 && cover < 128;
        }
    return edge ? double(left) / edge : 0;
}

} // namespace

// Real photos with ordinary skies: a palace against a clear blue sky with
// birds and small clouds, a hotel against a plain pale sky seen between a
// tree's branches, old houses under an overcast sky. Each sky is found
// (points in it sky, points on the buildings not), and little of the old
// sky stays along the found edge (around the birds, the roofs, the
// branches).
TEST(SkyMask, RealPhotosWithOrdinarySkiesFindThemAndLeaveLittleOldSkyAlongTheEdge) {
    struct Case {
        const char* file;
        float least; // the share of the photo that is sky at least
        std::vector<std::pair<int, int>> sky, ground;
        double left; // the old sky's share along the edge at most
    };
    const Case cases[] = {
        {"sky_palace.jpg",
         0.4f,
         {{40, 30}, {200, 20}, {150, 150}, {20, 120}},
         {{300, 250}, {380, 200}, {330, 60}},
         0.15},
        {"sky_hotel.jpg", 0.04f, {{25, 80}, {30, 110}}, {{200, 60}, {300, 150}, {60, 200}}, 0.15},
        {"sky_beguinage.jpg", 0.15f, {{200, 30}, {250, 60}}, {{50, 150}, {300, 200}, {330, 150}}, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        VXDocOwner doc;
        ASSERT_EQ(VXImageFormatCreateDocFromFile(photo(c.file).c_str(), nullptr, nullptr, doc.out()),
                  kVXNoErr);
        VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc.get());
        ASSERT_NE(image, nullptr);
        const VXRect b = VXImageGetBounds(image);
        VXEffectsSkyMask mask;
        ASSERT_EQ(VXEffectsSkyFindMask(image, &mask), kVXNoErr);
        ASSERT_TRUE(mask.found);
        EXPECT_GE(mask.fraction(), c.least);
        for (const auto& [x, y] : c.sky)
            EXPECT_GE(mask.coverage[size_t(y) * b.width + x], 250) << "sky at " << x << "," << y;
        for (const auto& [x, y] : c.ground)
            EXPECT_LE(mask.coverage[size_t(y) * b.width + x], 5) << "ground at " << x << "," << y;
        EXPECT_LE(oldSkyLeftAlongTheEdge(mask, levels(image), b.width, b.height), c.left);
    }
}

// Real photos without sky: a studio portrait before a smooth backdrop, a
// cat before a wall, a cup on a wooden table, a footballer before a
// stadium's crowd. No sky is found: the replacement leaves them as they
// are.
TEST(SkyMask, RealPhotosWithoutSkyFindNone) {
    for (const char* file : {"sky_astronaut.jpg", "sky_chelsea.jpg", "sky_coffee.jpg", "sky_football.jpg"}) {
        SCOPED_TRACE(file);
        VXDocOwner doc;
        ASSERT_EQ(VXImageFormatCreateDocFromFile(photo(file).c_str(), nullptr, nullptr, doc.out()), kVXNoErr);
        VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc.get());
        ASSERT_NE(image, nullptr);
        VXEffectsSkyMask mask;
        ASSERT_EQ(VXEffectsSkyFindMask(image, &mask), kVXNoErr);
        EXPECT_LT(mask.fraction(), 0.01f);
        EXPECT_FALSE(mask.found);
    }
}
