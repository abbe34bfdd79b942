// The finishing looks on images whose right answer is known: the
// vignette's centre and shapes, split tone's warm highlights and cool
// shadows, the photo filter's clean modes and graduated placement, noise
// reduction on a noisy flat field and an edge, the lens blur's aperture
// against OpenCV's convolution and its shape; and for every look: 8 and 16
// bits, the same bytes whatever the tiles and threads; the per-pixel
// looks' vector builds give their portable loops' floats.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "simd_test_support.h"
#include "vx/effects/VXEffectsCreative.h"
#include "vx/effects/VXEffectsLooks.h"
#include "vx/effects/VXEffectsTexture.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/imaging/VXImage.h"

namespace {

// Owns one image reference and gives it back when the scope ends, also when an ASSERT leaves the
// test early. Copying is deleted because two copies would release the same reference twice. Since
// that leaves no move either, helpers fill an Img through a pointer or hand out its levels, never
// the Img itself.
struct Img {
    VXImageRef image = nullptr;
    Img() = default;
    Img(const Img&) = delete;
    ~Img() {
        if (image) VXImageRelease(image);
    }
};

// The fill function speaks in 16-bit levels whatever the depth, so one pattern serves both. The
// function returns void because gtest's ASSERT macros need that, which is why the image comes back
// through a pointer.
void makeRGB(Img* out, int32_t w, int32_t h, int32_t depth,
             const std::function<int32_t(int32_t, int32_t, int32_t)>& fill) {
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       &out->image),
              kVXNoErr);
    std::vector<uint16_t> s(size_t(w) * h * 3);
    std::vector<uint8_t> b(s.size());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < 3; ++p) {
                const size_t i = (size_t(y) * w + x) * 3 + p;
                // Patterns may run past the range; they are cut to 0 ... 65535 here instead of
                // wrapping round in the cast.
                s[i] = uint16_t(std::clamp(fill(x, y, p), 0, 65535));
                // Scales to 8 bits with rounding: adding half the divisor turns the integer
                // division into round to nearest. A level of 40000 is 155.64 on the 8-bit scale
                // and becomes 156. The largest product, 65535 * 255, still fits in 32 bits.
                b[i] = uint8_t((uint32_t(s[i]) * 255 + 32767) / 65535);
            }
    const void* data = depth == 8 ? static_cast<const void*>(b.data()) : s.data();
    ASSERT_EQ(VXImageWrite2(out->image, VXRect{0, 0, w, h}, 0, -1, data, 0, 0), kVXNoErr);
}

// Reads the whole image back in its own depth, so the numbers run to 255 or to 65535 and
// tolerances have to be chosen by depth. Transparency planes are included. Callers find a sample
// at (y * width + x) * planes + plane; for the RGB images that factor is 3.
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

using Render = std::function<VXResult(VXImageRef, VXImageRef, const VXEffectsRenderOptions&)>;

// Renders into a new image of the same bounds, depth and plane count and returns its levels. The
// output is made without transparency, so tests with an alpha plane create their own. Failures are
// EXPECT because a function with a return value cannot use ASSERT. Without options the default
// ones are used.
std::vector<int32_t> run(VXImageRef in, const Render& render,
                         const VXEffectsRenderOptions& o = VXEffectsGetDefaultRenderOptions()) {
    Img out;
    EXPECT_EQ(VXImageCreateWithParams2(VXImageGetBounds(in), VXImageGetDepth(in), VXImageGetNumPlanes(in),
                                       kVXColorSpaceRGB, 0, kVXImageInterleaved, &out.image),
              kVXNoErr);
    EXPECT_EQ(render(in, out.image, o), kVXNoErr);
    return levels(out.image);
}

// A repeatable test pattern with a slope, hard edges and fine grain at once. The slope adds 400
// per column, blocks of 13 x 9 pixels add 0 to 28000, and a hash of the place adds up to 3999. The
// products wrap in unsigned arithmetic, which is well defined. At x = 89 the sum can reach 35600 +
// 28000 + 3999 = 67599, hence the clamp. The plane enters both the block and the hash, so the
// channels differ.
int32_t busy(int32_t x, int32_t y, int32_t p) {
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(p) * 83492791u;
    h ^= h >> 13;
    const int32_t block = ((x / 13) + (y / 9) * 3 + p) % 5;
    return std::clamp(x * 400 + block * 7000 + int32_t(h % 4000), 0, 65535);
}

VXRect frameOf(VXImageRef in) {
    return VXImageGetBounds(in);
}

} // namespace

TEST(GraduatedPlacement, CoversTheSideItPointsToWithItsTransition) {
    // The frame's centre is (100, 50). A distance of 0.5 toward the right moves the border half of
    // the remaining 100 pixels, to x = 150. With no transition the step is hard, so the pixels at
    // 140 and 160 must give exactly 0 and 1.
    const VXRect frame{0, 0, 200, 100};
    VXEffectsGraduated g;
    g.angle = 0; // toward the right
    g.distance = 0.5f;
    g.transition = 0;
    // The border at three quarters of the width.
    EXPECT_EQ(VXEffectsGraduatedCoverage(g, frame, 140, 50), 0.0f);
    EXPECT_EQ(VXEffectsGraduatedCoverage(g, frame, 160, 50), 1.0f);
    // A transition widens the step but leaves its middle on the border. Pixel 149 has its centre
    // at 149.5, next to x = 150, so it is about half covered.
    g.transition = 0.5f;
    EXPECT_NEAR(VXEffectsGraduatedCoverage(g, frame, 149, 10), 0.5f, 0.02f);
    g.angle = 90; // toward the bottom
    // Distance 0 puts the border through the frame's centre, at y = 50. Because y grows downwards,
    // angle 90 covers the lower part: row 90 is nearly full, row 10 nearly empty.
    g.distance = 0;
    EXPECT_NEAR(VXEffectsGraduatedCoverage(g, frame, 10, 49), 0.5f, 0.02f);
    EXPECT_GT(VXEffectsGraduatedCoverage(g, frame, 10, 90), 0.9f);
    EXPECT_LT(VXEffectsGraduatedCoverage(g, frame, 10, 10), 0.1f);
    g.distance = -1; // "All"
    EXPECT_EQ(VXEffectsGraduatedCoverage(g, frame, 0, 0), 1.0f);
    // A distance that is not a number is answered like "All", with full coverage, instead of
    // passing on into the pixels.
    g.distance = std::nanf("");
    EXPECT_EQ(VXEffectsGraduatedCoverage(g, frame, 0, 0), 1.0f);
}

TEST(Vignette, CentreStaysAndRoundnessShapesTheIsoLines) {
    Img in;
    // A flat field: any difference between two places in the output comes from the vignette alone.
    makeRGB(&in, 150, 100, 16, [](int32_t, int32_t, int32_t) { return 40000; });
    VXEffectsVignette s;
    // Shape and centre are measured in this frame and not in the image handed to the renderer, so
    // it has to be set before rendering or asking for a weight.
    s.frame = frameOf(in.image);
    for (int32_t mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        s.mode = mode;
        const std::vector<int32_t> out =
            run(in.image, [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
                return VXEffectsVignetteRender(i, o, s, op);
            });
        // Pixel (75, 50) is the middle of the 150 x 100 frame. The tolerance of 257 is one 8-bit
        // level on the 16-bit scale. The corner must lose over 2000 in each of the four modes, so
        // a mode that does nothing would fail.
        EXPECT_NEAR(out[(size_t(50) * 150 + 75) * 3], 40000, 257); // the centre
        EXPECT_LT(out[0], 38000);                                  // a corner darker
    }
    // Circle: equal strength at equal pixel distances across and down.
    s.roundness = 1;
    // A small midpoint is set for this comparison, which takes two points 40 pixels from the
    // centre, one across and one down. In a 3:2 frame an ellipse fitted to the frame would give
    // them different weights.
    s.midpoint = 0.2f;
    EXPECT_NEAR(VXEffectsVignetteWeight(s, 75 + 40, 50), VXEffectsVignetteWeight(s, 75, 50 + 40), 0.01f);
    // Rectangle: equal strength at equal fractions of width and height,
    // also near the corner of that rectangle.
    s.roundness = -1;
    s.midpoint = 0.5f;
    // The half sizes are 75 and 50, so 60 across and 40 down are both 0.8 of the way out. The
    // third point lies at 0.8 across and 0.6 down: on a rectangle it belongs to the same line,
    // while on an ellipse it would already be at 1.0, since 0.64 + 0.36 = 1. It gets a wider
    // tolerance for being closer to the corner.
    const float across = VXEffectsVignetteWeight(s, 75 + 60, 50);
    EXPECT_NEAR(across, VXEffectsVignetteWeight(s, 75, 50 + 40), 0.02f);
    EXPECT_NEAR(across, VXEffectsVignetteWeight(s, 75 + 60, 50 + 30), 0.05f);
    // Keeps the comparisons above meaningful: were the weight stuck at 0 or 1, the points would
    // agree whatever the shape.
    EXPECT_GT(across, 0.05f);
    EXPECT_LT(across, 0.95f);
    s.brightness = 0;
    EXPECT_TRUE(VXEffectsVignetteIsNeutral(s));
}

TEST(SplitTone, WarmHighlightsCoolShadowsAndZeroAmountsPassThrough) {
    for (int32_t style = 0; style <= 6; ++style) {
        SCOPED_TRACE(style);
        VXEffectsSplitTone s;
        s.style = style;
        // Two grey pixels, one plane per array: index 0 is a light grey and index 1 a dark one.
        // Equal channels mean that a difference between red and blue afterwards is the tint
        // itself. The arrays are declared inside the loop because the call changes them in place.
        float r[2] = {0.85f, 0.15f}, g[2] = {0.85f, 0.15f}, b[2] = {0.85f, 0.15f};
        VXEffectsSplitToneApply(s, r, g, b, 2);
        EXPECT_GT(r[0], b[0]);                                         // warm highlight
        if (style != kVXEffectsSplitToneDarken) EXPECT_GT(b[1], r[1]); // cool shadow (darken keeps darks)
        if (style == kVXEffectsSplitToneClassic) {
            // The Rec. 709 luma weights add up to 1, so the greys start at a luma of 0.85 and
            // 0.15. The classic style may tint them but has to keep that brightness to within
            // 0.01.
            EXPECT_NEAR(0.2126f * r[0] + 0.7152f * g[0] + 0.0722f * b[0], 0.85f, 0.01f);
            EXPECT_NEAR(0.2126f * r[1] + 0.7152f * g[1] + 0.0722f * b[1], 0.15f, 0.01f);
        }
    }
    VXEffectsSplitTone none;
    // With both amounts at 0 there is nothing left to mix in, whatever the colours are.
    none.hiliteAmount = none.shadowAmount = 0;
    EXPECT_TRUE(VXEffectsSplitToneIsNeutral(none));
}

TEST(PhotoFilter, CleanModesKeepTheirEndAndTheGraduatedSideOnly) {
    Img in;
    // Left column white, right column black, a grey in between.
    makeRGB(&in, 30, 20, 16, [](int32_t x, int32_t, int32_t) { return x < 10 ? 65535 : x < 20 ? 30000 : 0; });
    VXEffectsPhotoFilter s;
    s.frame = frameOf(in.image);
    // Full strength, so that a clean mode has to protect its end of the range against the
    // strongest effect.
    s.amount1 = 1;
    // The settings are passed in, not captured, so each call below renders with the mode and type
    // set just before it.
    auto render = [&](const VXEffectsPhotoFilter& f) {
        return run(in.image, [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
            return VXEffectsPhotoFilterRender(i, o, f, op);
        });
    };
    s.mode = kVXEffectsPhotoCleanHighlights;
    // The indices stay in row 0: pixel 0 is in the white band, pixel 15 in the grey one and pixel
    // 25 in the black one. The limit of 64 is about a quarter of an 8-bit level, so white and
    // black may move by rounding but not visibly.
    std::vector<int32_t> out = render(s);
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_GE(out[size_t(c)], 65535 - 64); // white stays
    EXPECT_GT(out[15 * 3], out[15 * 3 + 2]);   // the grey warmed
    s.mode = kVXEffectsPhotoCleanShadows;
    out = render(s);
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_LE(out[25 * 3 + size_t(c)], 64); // black stays
    // Graduated from the top, border in the middle, hard: the bottom rows
    // are untouched.
    s.mode = kVXEffectsPhotoStrong;
    s.type = kVXEffectsPhotoGraduated;
    // Angle -90 points up, distance 0 puts the border through the middle of the 20 rows and
    // transition 0 makes it hard. Rows 0 to 9 are filtered. Rows 10 to 19 start at index 10 * 30 *
    // 3 and must come back bit for bit.
    s.placement = VXEffectsGraduated{-90, 0, 0};
    const std::vector<int32_t> src = levels(in.image);
    out = render(s);
    for (size_t i = size_t(10) * 30 * 3; i < src.size(); ++i)
        ASSERT_EQ(out[i], src[i]) << i;
    // The counterpart in the covered half: the blue of the grey pixel in row 0 has to move, or an
    // idle filter would pass the loop above.
    EXPECT_NE(out[15 * 3 + 2], src[15 * 3 + 2]);
    s.amount1 = 0;
    EXPECT_TRUE(VXEffectsPhotoFilterIsNeutral(s));
}

TEST(NoiseReduction, FlatNoiseDropsAndAnEdgeStaysSharp) {
    std::mt19937 rng(7);
    // The deviation is ten 8-bit levels on the 16-bit scale, 2570. Around 32768 that leaves over
    // twelve deviations to either end, so clamping does not bend the noise. The generator has a
    // fixed seed and each channel gets its own values, which gives noise in colour as well as in
    // brightness.
    std::normal_distribution<double> noise(0.0, 10.0 * 257.0);
    std::vector<int32_t> field(size_t(96) * 96 * 3);
    for (int32_t& v : field)
        v = int32_t(std::lround(32768 + noise(rng)));
    Img flat;
    makeRGB(&flat, 96, 96, 16,
            [&](int32_t x, int32_t y, int32_t p) { return field[(size_t(y) * 96 + x) * 3 + p]; });
    // Root mean square deviation over the samples of all channels together. That works because the
    // three channels share one mean in this field.
    auto sigma = [](const std::vector<int32_t>& s) {
        double m = 0, q = 0;
        for (int32_t v : s)
            m += v;
        m /= double(s.size());
        for (int32_t v : s)
            q += (v - m) * (v - m);
        return std::sqrt(q / double(s.size()));
    };
    VXEffectsNoiseReduction s;
    s.lumaAmount = 1;
    s.colorAmount = 1;
    s.detailAmount = 0;
    // The settings are captured by reference, so the detail amount set further down also applies
    // to the second render through this same function.
    const Render nr = [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
        return VXEffectsNoiseReductionRender(i, o, s, op);
    };
    const double before = sigma(levels(flat.image)), after = sigma(run(flat.image, nr));
    // On a flat field, with both amounts full and no detail kept, at least 60 % of the deviation
    // has to go.
    EXPECT_LE(after, 0.4 * before) << before << " -> " << after;

    // A step edge: the 10 ... 90 % rise widens by less than a pixel.
    Img edge;
    makeRGB(&edge, 64, 8, 16, [](int32_t x, int32_t, int32_t) { return x < 32 ? 10000 : 50000; });
    s.detailAmount = 1;
    const std::vector<int32_t> out = run(edge.image, nr);
    // Takes row 4, green, on a scale where the dark side is 0 and the bright side 1. The results
    // are the last column below 10 % and the last one below 90 %. For the untouched step both are
    // column 31, a rise of 0. The values are whole numbers, so a growth under 1.0 means that no
    // column in between may appear.
    auto rise = [](const std::vector<int32_t>& v) {
        double lo = 0, hi = 0;
        for (int32_t x = 0; x < 64; ++x) {
            const double t = (v[(size_t(4) * 64 + x) * 3 + 1] - 10000) / 40000.0;
            if (t < 0.1) lo = x;
            if (t < 0.9) hi = x;
        }
        return hi - lo;
    };
    EXPECT_LT(rise(out) - rise(levels(edge.image)), 1.0);
    // The detail amount is still 1 here: it does not count as an effect by itself once both noise
    // amounts are 0.
    s.lumaAmount = s.colorAmount = 0;
    EXPECT_TRUE(VXEffectsNoiseReductionIsNeutral(s));
}

TEST(LensBlur, ApertureHasItsBladesOrIsRoundAndMatchesAConvolution) {
    auto hullOf = [](const VXEffectsLensBlur& s) {
        // The aperture comes as a flat list of weights for a square, so its side is the root of
        // the length. The hull goes round the pixels with a weight above 0; a hull is convex, so
        // dents in the sides do not show in it.
        const std::vector<float> k = VXEffectsLensBlurAperture(s);
        const int32_t side = int32_t(std::lround(std::sqrt(double(k.size()))));
        std::vector<cv::Point> pts;
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                if (k[size_t(y) * side + x] > 0) pts.emplace_back(x, y);
        std::vector<cv::Point> hull;
        cv::convexHull(pts, hull);
        return hull;
    };
    VXEffectsLensBlur s;
    // A large radius makes the shape big in pixels, so that even the short sides of an
    // eleven-sided opening stand clear of the raster's steps.
    s.radius = 40;
    s.curvature = -1;
    for (int32_t sides = 3; sides <= 11; ++sides) {
        SCOPED_TRACE(sides);
        s.sides = sides;
        std::vector<cv::Point> corners;
        const std::vector<cv::Point> hull = hullOf(s);
        // Simplifies the outline with a tolerance of 2 pixels. The staircase of a slanted side
        // disappears and the real corners remain, which must then be as many as the blades.
        cv::approxPolyDP(hull, corners, 2.0, true);
        EXPECT_EQ(int32_t(corners.size()), sides);
    }
    s.curvature = 1;
    const std::vector<cv::Point> round = hullOf(s);
    const double area = cv::contourArea(round), perimeter = cv::arcLength(round, true);
    // The ratio 4 * pi * area / perimeter squared is 1 for a circle, about 0.91 for a regular
    // hexagon and 0.79 for a square. Asking for 0.95 therefore excludes an opening that still has
    // a few straight blades.
    EXPECT_GE(4 * M_PI * area / (perimeter * perimeter), 0.95);

    // A flat aperture without blooming is a plain convolution.
    s.radius = 6;
    s.sides = 6;
    s.curvature = 0;
    // Blooming makes highlights count for more, which no fixed kernel can copy, so it has to be
    // off for the comparison with OpenCV.
    s.blooming = 0;
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        Img in;
        makeRGB(&in, 70, 50, depth, busy);
        const std::vector<int32_t> src = levels(in.image);
        const std::vector<int32_t> out =
            run(in.image, [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
                return VXEffectsLensBlurRender(i, o, s, op);
            });
        const std::vector<float> k = VXEffectsLensBlurAperture(s);
        const int32_t side = int32_t(std::lround(std::sqrt(double(k.size()))));
        // The matrix wraps the vector's memory without copying, so k must live until the filter
        // has run. The cast is there because this constructor takes a pointer to data that may be
        // written; filter2D only reads the kernel.
        cv::Mat kernel(side, side, CV_32F, const_cast<float*>(k.data()));
        // A newly made matrix has no gaps between its rows, so one running index can fill it from
        // the interleaved levels.
        cv::Mat image(50, 70, CV_32FC3);
        for (int32_t i = 0; i < 70 * 50 * 3; ++i)
            image.ptr<float>()[i] = float(src[size_t(i)]);
        cv::Mat want;
        // The anchor (-1, -1) is the kernel's middle, and beyond the border the edge pixels are
        // repeated. The look has to treat its borders the same way, because the comparison below
        // includes them.
        cv::filter2D(image, want, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        double worst = 0, mean = 0;
        for (int32_t i = 0; i < 70 * 50 * 3; ++i) {
            const double d = std::fabs(std::round(want.ptr<float>()[i]) - out[size_t(i)]);
            worst = std::max(worst, d);
            mean += d;
        }
        // The worst sample may be off by one level at 8 bits or by 64 of 65535 at 16. The mean
        // limit is much tighter at 8 bits, 0.1 of a level: single roundings pass, but a shift of
        // the whole picture does not.
        EXPECT_LE(worst, depth == 8 ? 1.0 : 64.0);
        EXPECT_LT(mean / (70 * 50 * 3), depth == 8 ? 0.1 : 0.1 * 257);
    }
    s.radius = 0;
    EXPECT_TRUE(VXEffectsLensBlurIsNeutral(s));
}

TEST(LensBlur, HighlightsBloomBrighterThanAFlatBlur) {
    Img in;
    makeRGB(&in, 41, 41, 16, [](int32_t x, int32_t y, int32_t) { return x == 20 && y == 20 ? 65535 : 3000; });
    VXEffectsLensBlur s;
    s.radius = 5;
    s.blooming = 0;
    // Reads the red value three pixels to the right of the bright dot, not the dot itself: with
    // radius 5 that place gets its light from the dot through the blur. The settings are captured
    // by reference, so the blooming changed between the two calls takes effect.
    auto centre = [&] {
        return run(in.image, [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
            return VXEffectsLensBlurRender(i, o, s, op);
        })[(size_t(20) * 41 + 23) * 3];
    };
    const int32_t flat = centre();
    s.blooming = 5;
    EXPECT_GT(centre(), flat);
}

// A depth map (a mask ramp, as a tilt-shift gradient gives) spreads the
// blur with the depth: a bright dot spreads further the deeper it lies,
// depth 0 keeps every byte, depth 1 is the uniform blur.
TEST(LensBlur, ADepthRampSpreadsTheBlurWithTheDepthAndDepthZeroKeepsEveryByte) {
    constexpr int32_t W = 200, H = 40, kBackground = 3000;
    // The ramp is 0 up to column 20, 0.5 at column 100 and 1 from column 180 on. The clamp gives a
    // flat strip at either end, where the result must equal the untouched photo and the uniform
    // blur.
    std::vector<float> depth(size_t(W) * H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            depth[size_t(y) * W + x] = std::clamp((x - 20) / 160.0f, 0.0f, 1.0f);
    VXEffectsLensBlur s;
    s.radius = 12;
    s.sides = 6;
    s.blooming = 0;
    // The settings hold only a pointer to the map, so the vector must outlive the renders that use
    // it. The bounds tell which pixels its values belong to.
    s.depth = depth.data();
    s.depthBounds = VXRect{0, 0, W, H};
    // The same settings without a map. They are copied after everything else is set, so the depth
    // is the only difference between the two blurs.
    VXEffectsLensBlur uniform = s;
    uniform.depth = nullptr;
    // The returned function keeps its own copy of the settings and stays valid after this call
    // ends, independent of later changes to the original.
    const auto blur = [](const VXEffectsLensBlur& settings) {
        return [settings](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
            return VXEffectsLensBlurRender(i, o, settings, op);
        };
    };
    for (int32_t depthBits : {8, 16}) {
        SCOPED_TRACE(depthBits);
        // Bright 3 x 3 dots 30 px apart: each one's spread counted within 14
        // px of it.
        const int32_t dots[] = {25, 55, 85, 115, 145, 175};
        // The windows of 14 pixels to either side do not touch: the first covers columns 11 to 39,
        // the second 41 to 69. No dot's window takes in a column of the next, although the dots
        // share one image.
        Img dotted;
        makeRGB(&dotted, W, H, depthBits, [&](int32_t x, int32_t y, int32_t) {
            for (int32_t d : dots)
                if (std::abs(x - d) <= 1 && std::abs(y - H / 2) <= 1) return 65535;
            return kBackground;
        });
        const std::vector<int32_t> out = run(dotted.image, blur(s));
        // Taken from the picture itself and not from the constant, because at 8 bits the level of
        // 3000 is stored as 12.
        const int32_t background = levels(dotted.image)[0];
        // A pixel counts as lit only when it is over one 8-bit level, or over 64 at 16 bits, above
        // the background, so rounding does not add to the spread.
        const int32_t step = depthBits == 8 ? 1 : 64;
        int32_t previous = 0;
        for (int32_t d : dots) {
            SCOPED_TRACE(d);
            int32_t spread = 0;
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = d - 14; x <= d + 14; ++x)
                    if (out[(size_t(y) * W + x) * 3] > background + step) ++spread;
            // Strictly more lit pixels than at the dot before. The depths at the dots go from
            // about 0.03 to 0.97 in equal steps, so a blur that ignored the map would give equal
            // counts and fail at the second dot.
            EXPECT_GT(spread, previous);
            previous = spread;
        }

        Img card;
        makeRGB(&card, W, H, depthBits, busy);
        const std::vector<int32_t> src = levels(card.image);
        const std::vector<int32_t> byDepth = run(card.image, blur(s));
        const std::vector<int32_t> flat = run(card.image, blur(uniform));
        size_t kept = 0, blurredLikeUniform = 0, deep = 0;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                for (int32_t c = 0; c < 3; ++c) {
                    const size_t i = (size_t(y) * W + x) * 3 + c;
                    // Columns 0 to 20 have depth 0. That is 21 columns of 40 rows and 3 channels,
                    // 2520 samples, and each of them has to equal its source.
                    if (x <= 20) kept += byDepth[i] == src[i];
                    // From column 180 the depth is 1, and the samples must equal the blur without
                    // a map exactly, not just closely. They are counted so that one comparison
                    // covers the strip.
                    if (x >= 180) {
                        ++deep;
                        blurredLikeUniform += byDepth[i] == flat[i];
                    }
                }
        EXPECT_EQ(kept, size_t(21) * H * 3);
        EXPECT_EQ(blurredLikeUniform, deep);
        // Tiles and threads give the same bytes.
        VXEffectsRenderOptions small;
        // Neither 37 nor 11 divides the 200 x 40 picture, so there are narrower tiles at the right
        // and a lower row at the bottom. The blur reaches over tile borders, which is where a
        // wrong margin would show.
        small.tileWidth = 37;
        small.tileHeight = 11;
        small.threads = 1;
        EXPECT_EQ(run(card.image, blur(s), small), byDepth);
    }
}

TEST(ReplaceColor, YellowTurnsGreenAndHuesBeyondTheRangeKeepEveryByte) {
    // A hue wheel at full saturation and value, 8-bit steps of 1 degree.
    Img wheel;
    // The hue to RGB formula for full saturation and value. At 60 degrees k is 0 for red, 4 for
    // green and 2 for blue, which gives full red, full green and no blue: yellow. Column x has a
    // hue of x degrees, so columns can be read as degrees below.
    auto hueRGB = [](double h, int32_t p) {
        const double k = std::fmod(double(5 - 2 * p) + h / 60.0, 6.0); // r: 5, g: 3, b: 1
        return int32_t(std::lround(65535.0 * (1.0 - std::max(0.0, std::min({k, 4.0 - k, 1.0})))));
    };
    makeRGB(&wheel, 360, 2, 16, [&](int32_t x, int32_t, int32_t p) { return hueRGB(x, p); });
    VXEffectsReplaceColor s; // yellow to green
    const std::vector<int32_t> src = levels(wheel.image);
    const std::vector<int32_t> out =
        run(wheel.image, [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
            // The look works on separate planes of n floats and changes them in place; this
            // renderer fetches the pixels, calls it and writes them back.
            return VXEffectsRenderColorPixels(i, o, op, [&](float* r, float* g, float* b, size_t n) {
                VXEffectsReplaceColorApply(s, r, g, b, n);
            });
        });
    // Yellow (60 degrees) is now green (120): S and V kept.
    EXPECT_NEAR(out[60 * 3], 0, 300);
    EXPECT_NEAR(out[60 * 3 + 1], 65535, 300);
    EXPECT_NEAR(out[60 * 3 + 2], 0, 300);
    // The window is +-35 degrees at range 0.5: beyond it nothing moves.
    for (int32_t x = 0; x < 360; ++x) {
        // Skips columns 25 to 95, the 35 degrees to either side of yellow. The other columns must
        // keep their exact values, which also shows that the trip through floats loses nothing at
        // 16 bits.
        if (x > 60 - 36 && x < 60 + 36) continue;
        for (int32_t p = 0; p < 3; ++p)
            ASSERT_EQ(out[size_t(x) * 3 + p], src[size_t(x) * 3 + p]) << x;
    }
    // A grey target matches greys only.
    VXEffectsReplaceColor grey;
    grey.source[0] = grey.source[1] = grey.source[2] = 0.5f;
    grey.dest[0] = 1;
    grey.dest[1] = grey.dest[2] = 0.2f;
    // Grey has no hue to compare, so the match must rest on the lack of colour: the grey itself
    // gets nearly full weight, a clear red exactly none.
    EXPECT_GT(VXEffectsReplaceColorWeight(grey, 0.5f, 0.5f, 0.5f), 0.9f);
    EXPECT_EQ(VXEffectsReplaceColorWeight(grey, 0.9f, 0.2f, 0.2f), 0.0f);
    VXEffectsReplaceColor same;
    // A destination equal to the source is no change, whatever range and amount say.
    std::copy(same.source, same.source + 3, same.dest);
    EXPECT_TRUE(VXEffectsReplaceColorIsNeutral(same));
}

TEST(LensFlare, BrightestAtTheLightGhostsOnTheLineAndRaysAsAsked) {
    VXEffectsLensFlare s;
    // The light sits at fractions of this frame: 0.25 of 300 and 0.3 of 200 put it at (75, 60).
    // The checks below use those pixel values.
    s.frame = VXRect{0, 0, 300, 200};
    s.lightX = 0.25f;
    s.lightY = 0.3f;
    for (int32_t style : {0, 1}) {
        SCOPED_TRACE(style);
        s.style = style;
        // Starts below any possible light, so the first pixel already becomes the best. Only a
        // strictly brighter one replaces it, so among equals the first in reading order stays.
        float best = -1;
        int32_t bx = 0, by = 0;
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 300; ++x) {
                float l[3] = {0, 0, 0};
                VXEffectsLensFlareLight(s, x, y, l);
                if (l[0] + l[1] + l[2] > best) {
                    best = l[0] + l[1] + l[2];
                    bx = x;
                    by = y;
                }
            }
        // A pixel's centre lies half a pixel from its index, hence the 0.5. The brightest one may
        // be up to 2 pixels from the light.
        EXPECT_LE(std::hypot(bx + 0.5 - 75.0, by + 0.5 - 60.0), 2.0);
    }
    // Ghosts lie on the line from the light through the camera centre.
    s.style = 1;
    for (const VXEffectsPoint& g : VXEffectsLensFlareGhosts(s)) {
        // The line runs from the light (75, 60) through the frame's centre (150, 100), in the
        // direction (75, 40). The cross product divided by the length of that direction is the
        // ghost's distance from the line, here at most one pixel.
        const double cross = (150.0 - 75.0) * (g.y - 60.0) - (100.0 - 60.0) * (g.x - 75.0);
        EXPECT_LE(std::fabs(cross) / std::hypot(75.0, 40.0), 1.0);
        float at[3] = {0, 0, 0}, beside[3] = {0, 0, 0};
        VXEffectsLensFlareLight(s, int32_t(g.x), int32_t(g.y), at);
        // The place to compare with is 60 pixels right and 60 up, well off the line through the
        // ghosts. Green must be stronger on the ghost, so the listed points are where light is
        // really drawn.
        VXEffectsLensFlareLight(s, int32_t(g.x) + 60, int32_t(g.y) - 60, beside);
        EXPECT_GT(at[1], beside[1]);
    }
    // N rays: N peaks round a ring about the light.
    s.style = 0;
    for (int32_t rays : {5, 8, 12}) {
        s.rays = rays;
        std::vector<float> ring(720);
        // Samples a circle of radius 30 about the light every half degree, 720 places in all. A
        // ray crossing the circle appears as a bump in the list.
        for (int32_t k = 0; k < 720; ++k) {
            const double a = k * M_PI / 360.0;
            float l[3] = {0, 0, 0};
            VXEffectsLensFlareLight(s, int32_t(std::floor(75 + 30 * std::cos(a))),
                                    int32_t(std::floor(60 + 30 * std::sin(a))), l);
            ring[size_t(k)] = l[0];
        }
        // The level halfway between the brightest and the darkest sample separates ray from gap,
        // so the count does not depend on how strong the flare is.
        const float hi = *std::max_element(ring.begin(), ring.end()),
                    lo = *std::min_element(ring.begin(), ring.end());
        int32_t peaks = 0;
        // The list is a closed ring. Starting from its last sample means that a ray lying across
        // the seam at angle 0 is counted once, not twice or not at all: only a step from below to
        // above the level counts as a peak.
        bool above = ring.back() > 0.5f * (hi + lo);
        for (float v : ring) {
            const bool now = v > 0.5f * (hi + lo);
            if (now && !above) ++peaks;
            above = now;
        }
        EXPECT_EQ(peaks, rays);
    }
    s.intensity = 0;
    EXPECT_TRUE(VXEffectsLensFlareIsNeutral(s));
}

TEST(TexturePlacement, TurnsFlipsMirroredTilesAndACentredFlare) {
    // A 2 x 3 picture whose pixels are numbered in red.
    VXEffectsBorderImage pic;
    // The picture is two pixels wide and three high, numbered by rows: 0 1, then 2 3, then 4 5.
    pic.width = 2;
    pic.height = 3;
    for (int32_t i = 0; i < 6; ++i)
        pic.rgba.insert(pic.rgba.end(), {float(i) / 10.0f, 0, 0, 1});
    // Turns the sampled red back into the picture pixel's number. Rounding hides a small blend
    // with a neighbour, so the checks ask which pixel dominates at a place.
    auto at = [&](const VXEffectsTexturePlacement& p, int32_t x, int32_t y) {
        float rgba[4];
        VXEffectsTextureSample(pic, p, x, y, rgba);
        return int32_t(std::lround(rgba[0] * 10));
    };
    VXEffectsTexturePlacement p;
    // The frame has the picture's own 2:3 shape, so each picture pixel covers 10 x 10 frame pixels
    // and nothing is cropped. The first and last corners show pixels 0 and 5.
    p.frame = VXRect{0, 0, 20, 30};
    EXPECT_EQ(at(p, 0, 0), 0);
    EXPECT_EQ(at(p, 19, 29), 5);
    // Half a turn is both flips; four turns come back.
    VXEffectsTexturePlacement half = p, flips = p, four = p;
    // Rotation counts quarter turns: 2 is half a turn, and 4 has to give the same as 0, so values
    // past a full turn are allowed.
    half.rotation = 2;
    flips.flipHorizontal = flips.flipVertical = true;
    four.rotation = 4;
    for (int32_t y = 0; y < 30; y += 3)
        for (int32_t x = 0; x < 20; x += 3) {
            ASSERT_EQ(at(half, x, y), at(flips, x, y));
            ASSERT_EQ(at(four, x, y), at(p, x, y));
        }
    // A quarter turn counter-clockwise over a 3:2 frame: the top right
    // comes to the top left.
    VXEffectsTexturePlacement quarter = p;
    quarter.rotation = 1;
    quarter.frame = VXRect{0, 0, 30, 20};
    // Before the turn the top right pixel is number 1; after it that number stands in the top left
    // corner.
    EXPECT_EQ(at(quarter, 0, 0), 1);
    // Below cover: mirrored tiles (zoom 0.5: the picture covers the middle
    // half, x 5 ... 15, and mirrors at its edges).
    VXEffectsTexturePlacement small = p;
    small.scale = -1;
    for (int32_t x = 0; x < 5; ++x) {
        // The mirror lies on the border between two columns, so 15 pairs with 14 and 19 with 10.
        // At the left edge 4 pairs with 5 in the same way. Plain repetition would fail this, as it
        // starts the picture again at the edge.
        EXPECT_EQ(at(small, 15 + x, 8), at(small, 14 - x, 8)) << x;
        EXPECT_EQ(at(small, 4 - x, 8), at(small, 5 + x, 8)) << x;
    }
    // Centred: the picture's height is the short side times the zoom, and
    // nothing shows outside it.
    VXEffectsTexturePlacement flare = p;
    flare.centered = true;
    flare.scale = -1; // 10 pixels high about the centre
    float rgba[4];
    // The frame's short side is 20 and the zoom 0.5, so the picture covers rows 10 to 20. Row 15
    // is inside and opaque. Row 3 is outside and fully transparent, where a placement that is not
    // centred would show a mirrored tile.
    VXEffectsTextureSample(pic, flare, 10, 15, rgba);
    EXPECT_EQ(rgba[3], 1.0f);
    VXEffectsTextureSample(pic, flare, 10, 3, rgba);
    EXPECT_EQ(rgba[3], 0.0f);

    // Magnified, the picture is sampled between its pixels: a black and a
    // white pixel over 40 columns ramp from one to the other, no two
    // blocks; the ends keep the pixels' own values.
    VXEffectsBorderImage pair;
    pair.width = 2;
    pair.height = 1;
    pair.rgba = {0, 0, 0, 1, 1, 1, 1, 1};
    VXEffectsTexturePlacement wide;
    // Again the picture's own shape, 2:1, so each of its two pixels is spread over 20 columns.
    // Their middles lie at columns 10 and 30, and the ramp has to run between them.
    wide.frame = VXRect{0, 0, 40, 20};
    std::vector<float> ramp;
    for (int32_t x = 0; x < 40; ++x) {
        VXEffectsTextureSample(pair, wide, x, 10, rgba);
        ramp.push_back(rgba[0]);
    }
    EXPECT_EQ(ramp.front(), 0.0f);
    EXPECT_EQ(ramp.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(ramp.begin(), ramp.end()));
    // Sampling without blending would give two distinct values. At least 15 are needed, which
    // leaves room for a ramp that is flat at both ends.
    EXPECT_GE(std::set<float>(ramp.begin(), ramp.end()).size(), 15u);
    EXPECT_NEAR(ramp[19] + ramp[20], 1.0f, 1e-5f); // symmetric about the middle
    // A centred white picture fades out at its edge without turning grey.
    VXEffectsBorderImage white;
    white.width = white.height = 4;
    white.rgba.assign(64, 1.0f);
    VXEffectsTexturePlacement centred;
    centred.frame = VXRect{0, 0, 40, 40};
    centred.centered = true;
    centred.scale = -1; // 20 pixels about the centre: 10 ... 30
    VXEffectsTextureSample(white, centred, 10, 20, rgba);
    // Column 10 is the first one of the picture. It must be partly transparent and yet pure white:
    // the edge fades through alpha alone, and the empty surroundings must not be mixed into the
    // colour, which would leave a dark rim.
    EXPECT_GT(rgba[3], 0.0f);
    EXPECT_LT(rgba[3], 1.0f);
    EXPECT_EQ(rgba[0], 1.0f);
    VXEffectsTextureSample(white, centred, 6, 20, rgba);
    EXPECT_EQ(rgba[3], 0.0f);
}

TEST(Texture, OpacityZeroPassesAndTheFogLiftsTowardAHaze) {
    Img in;
    makeRGB(&in, 40, 30, 16, [](int32_t, int32_t, int32_t) { return 8000; });
    VXEffectsBorderImage white;
    white.width = white.height = 1;
    white.rgba = {1, 1, 1, 1};
    VXEffectsTexture s;
    s.placement.frame = frameOf(in.image);
    // Opacity 0 switches the picture off, so the fog render below shows the fog by itself although
    // the white picture is passed along.
    s.opacity = 0;
    EXPECT_TRUE(VXEffectsTextureIsNeutral(s));
    s.fogAmount = 1;
    // Angle 90 points down, and distance and transition 0 put a hard border at mid height. The
    // first row must therefore keep 8000 exactly, while row 29 is under the full haze.
    s.fog = VXEffectsGraduated{90, 0, 0}; // the lower half
    const std::vector<int32_t> fog =
        run(in.image, [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
            return VXEffectsTextureRender(i, o, white, s, op);
        });
    EXPECT_EQ(fog[0], 8000);                      // top: untouched
    EXPECT_GT(fog[(size_t(29) * 40) * 3], 40000); // bottom: hazy
    s.fogAmount = 0;
    s.opacity = 0.5f;
    s.mode = kVXEffectsTextureScreen;
    const std::vector<int32_t> screened =
        run(in.image, [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
            return VXEffectsTextureRender(i, o, white, s, op);
        });
    // Screen over white gives white, whatever lies below. At half opacity the result is halfway
    // from 8000 to 65535, 36767.5, and 2 levels are allowed for rounding.
    EXPECT_NEAR(screened[0], 8000 + 0.5 * (65535 - 8000), 2);
}

// Every look: the same bytes for any tile size and thread count, 8 and 16
// bits.
// Vintage's curves through tables: the bytes of the same curves run over
// every pixel (8 and 16 bits, with transparency, a photo large enough for
// the tables and one that is not, tiles and threads); saturation and grain
// still render.
TEST(Vintage, CurvesThroughTablesGiveTheBytesOfTheCurvesOnEveryPixel) {
    VXEffectsVintage s;
    s.amount = 0.7f;
    // Four gamma curves, with exponents 0.6, 0.85, 1.1 and 1.35. They all differ, so curves
    // applied in the wrong order or to the wrong channel change the result.
    for (int32_t k = 0; k < 4; ++k) {
        s.curves[k].resize(256);
        for (int32_t i = 0; i < 256; ++i)
            s.curves[k][size_t(i)] = std::pow(i / 255.0f, 0.6f + 0.25f * k);
    }
    // The plain way to the same result, used as the reference: it evaluates the curves for each
    // colour sample, with no table in between.
    const auto byHand = [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
        return VXEffectsRenderColorAreas(i, o, 0, op, [&](const VXRect&, VXEffectsColorTile* t, int32_t) {
            for (int32_t c = 0; c < 3; ++c)
                for (size_t k = 0; k < t->count(); ++k) {
                    const float v = std::clamp(t->plane(c)[k], 0.0f, 1.0f);
                    // The shared curve 0 comes first and the channel's own curve, 1 to 3, is
                    // applied to its result. The order matters, because the curves are sampled
                    // between 256 points.
                    const float curved =
                        VXEffectsSampleCurve(s.curves[1 + c], VXEffectsSampleCurve(s.curves[0], v));
                    // Mixes in the curved value by the amount. At 0.7 the sample goes seven tenths
                    // of the way from its own value to the curved one.
                    t->plane(c)[k] = v + s.amount * (curved - v);
                }
            return kVXNoErr;
        });
    };
    const auto vintage = [&](const VXEffectsVintage& v) {
        return [v](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
            return VXEffectsVintageRender(i, o, v, op);
        };
    };
    for (int32_t depth : {8, 16})
        for (bool alpha : {false, true})
            for (int32_t side : {40, 800}) {
                SCOPED_TRACE(std::to_string(depth) + (alpha ? " with alpha " : " ") + std::to_string(side));
                const int32_t planes = alpha ? 4 : 3, w = side, h = side / 2 + 1;
                VXImageRef in = nullptr;
                ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, planes, kVXColorSpaceRGB,
                                                   alpha ? 1 : 0, kVXImageInterleaved, &in),
                          kVXNoErr);
                // Hands the reference to an Img straight after it is made, so the image is
                // released at the end of this pass and also when an ASSERT below returns early.
                Img held;
                held.image = in;
                std::vector<uint16_t> wide(size_t(w) * h * planes);
                std::vector<uint8_t> narrow(wide.size());
                for (size_t i = 0; i < wide.size(); ++i) {
                    // Multiplying the index scatters the levels over the whole 16-bit range
                    // without a random generator. The 8-bit image gets the high byte of the same
                    // values, alpha plane included.
                    wide[i] = uint16_t((i * 2654435761u) >> 16);
                    narrow[i] = uint8_t(wide[i] >> 8);
                }
                ASSERT_EQ(VXImageWrite2(in, VXRect{0, 0, w, h}, 0, -1,
                                        depth == 8 ? static_cast<const void*>(narrow.data()) : wide.data(), 0,
                                        0),
                          kVXNoErr);
                // Makes an output with the same planes and transparency as the input, which the
                // shared run() cannot do. The alpha levels are in the returned list, so they are
                // compared as well.
                const auto render = [&](const Render& r, const VXEffectsRenderOptions& o) {
                    Img out;
                    EXPECT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, planes, kVXColorSpaceRGB,
                                                       alpha ? 1 : 0, kVXImageInterleaved, &out.image),
                              kVXNoErr);
                    EXPECT_EQ(r(in, out.image, o), kVXNoErr);
                    return levels(out.image);
                };
                const VXEffectsRenderOptions all = VXEffectsGetDefaultRenderOptions();
                const std::vector<int32_t> want = render(byHand, all);
                EXPECT_EQ(render(vintage(s), all), want);
                EXPECT_EQ(render(vintage(s), VXEffectsRenderOptions{37, 11, 1}), want);
                // Guards the equalities above: if the curves did nothing, both ways would agree by
                // returning the photo.
                EXPECT_NE(want, levels(in));
                // An output inside the photo at an offset, and planar photos,
                // take the samples of their own places.
                const auto renderAs = [&](const Render& r, VXImageRef from, const VXRect& bounds,
                                          int32_t layout) {
                    Img out;
                    EXPECT_EQ(VXImageCreateWithParams2(bounds, depth, planes, kVXColorSpaceRGB, alpha ? 1 : 0,
                                                       layout, &out.image),
                              kVXNoErr);
                    EXPECT_EQ(r(from, out.image, all), kVXNoErr);
                    return levels(out.image);
                };
                // Starts 5 columns and 3 rows in and ends 4 columns and 1 row before the photo's
                // far edges. An output smaller than the input must take the samples at its own
                // coordinates, not the ones from the photo's corner on.
                const VXRect inner{5, 3, w - 9, h - 4};
                EXPECT_EQ(renderAs(vintage(s), in, inner, kVXImageInterleaved),
                          renderAs(byHand, in, inner, kVXImageInterleaved));
                Img planar;
                ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, planes, kVXColorSpaceRGB,
                                                   alpha ? 1 : 0, kVXImagePlanar, &planar.image),
                          kVXNoErr);
                // The same samples stored plane after plane. Reading the result back gives the
                // order of the interleaved output, so it can be compared with the same reference.
                ASSERT_EQ(VXImageBlit(in, VXRect{0, 0, w, h}, planar.image, VXRect{0, 0, w, h}, 0), kVXNoErr);
                EXPECT_EQ(renderAs(vintage(s), planar.image, VXRect{0, 0, w, h}, kVXImagePlanar), want);
                // Saturation and grain mix the channels or the places.
                VXEffectsVintage more = s;
                // Saturation needs the three channels of a pixel together, and grain depends on
                // more than the sample's value, so neither fits a table for one channel. Each must
                // still show in the output.
                more.saturation = -1;
                EXPECT_NE(render(vintage(more), all), want);
                more = s;
                more.grainAmount = 0.5f;
                EXPECT_NE(render(vintage(more), all), want);
            }
}

TEST(Looks, TilesAndThreadsGiveTheSameBytesAndEightBitsAgreeWithSixteen) {
    // The settings below leave the defaults in many places, so that the extra steps of a look
    // (highlights, grain, polarizer, fog, optic quality) take part in the comparison of tiles and
    // threads.
    VXEffectsVignette vignette;
    vignette.mode = kVXEffectsVignettePriority;
    vignette.highlights = 0.5f;
    VXEffectsPhotoFilter photo;
    photo.type = kVXEffectsPhotoBiColor;
    photo.placement = VXEffectsGraduated{30, 0.2f, 0.4f};
    photo.polarizer = 0.5f;
    VXEffectsVintage vintage;
    vintage.grainAmount = 0.5f;
    VXEffectsNoiseReduction noise;
    noise.lumaAmount = noise.colorAmount = noise.detailAmount = 0.6f;
    VXEffectsLensBlur lens;
    lens.radius = 9;
    lens.opticQuality = -0.6f;
    lens.grainAmount = 0.3f;
    VXEffectsSplitTone split;
    VXEffectsReplaceColor replace;
    replace.source[0] = 0.25f;
    replace.source[1] = 0.35f;
    replace.source[2] = 0.45f;
    VXEffectsLensFlare flare;
    flare.style = 1;
    VXEffectsSunshine sunshine;
    VXEffectsBorderImage grain;
    grain.width = 7;
    grain.height = 5;
    for (int32_t i = 0; i < 35; ++i)
        grain.rgba.insert(grain.rgba.end(),
                          {float(i % 3) / 2.0f, float(i % 5) / 4.0f, float(i % 7) / 6.0f, 1});
    VXEffectsTexture texture;
    texture.fogAmount = 0.5f;
    texture.fog = VXEffectsGraduated{45, 0, 0.5f};
    texture.colorizeAmount = 0.5f;
    texture.placement.rotation = 3;
    texture.placement.scale = -0.5f;
    // Each entry is a function that makes the renderer for a given frame. Looks that place
    // something in the picture copy the frame into their settings; the others ignore it. This way
    // one table serves images made later.
    const std::pair<const char*, std::function<Render(VXRect)>> looks[] = {
        {"vignette",
         [&](VXRect f) -> Render {
             // The frame is captured by value because it is a parameter that is gone once the
             // outer function returns. The settings can be captured by reference, as they belong
             // to the test and outlive the renderers.
             return [&, f](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
                 // Works on a copy, so setting the frame does not touch the shared settings that
                 // other renders read.
                 VXEffectsVignette s = vignette;
                 s.frame = f;
                 return VXEffectsVignetteRender(i, o, s, op);
             };
         }},
        {"photo filter",
         [&](VXRect f) -> Render {
             return [&, f](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
                 VXEffectsPhotoFilter s = photo;
                 s.frame = f;
                 return VXEffectsPhotoFilterRender(i, o, s, op);
             };
         }},
        {"split tone",
         [&](VXRect) -> Render {
             return [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
                 return VXEffectsRenderColorPixels(i, o, op, [&](float* r, float* g, float* b, size_t n) {
                     VXEffectsSplitToneApply(split, r, g, b, n);
                 });
             };
         }},
        {"vintage",
         [&](VXRect) -> Render {
             return [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
                 return VXEffectsVintageRender(i, o, vintage, op);
             };
         }},
        {"noise reduction",
         [&](VXRect) -> Render {
             return [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
                 return VXEffectsNoiseReductionRender(i, o, noise, op);
             };
         }},
        {"replace colour",
         [&](VXRect) -> Render {
             return [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
                 return VXEffectsRenderColorPixels(i, o, op, [&](float* r, float* g, float* b, size_t n) {
                     VXEffectsReplaceColorApply(replace, r, g, b, n);
                 });
             };
         }},
        {"lens flare",
         [&](VXRect f) -> Render {
             return [&, f](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
                 VXEffectsLensFlare s = flare;
                 s.frame = f;
                 return VXEffectsLensFlareRender(i, o, s, op);
             };
         }},
        {"sunshine",
         [&](VXRect) -> Render {
             return [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
                 return VXEffectsSunshineRender(i, o, sunshine, op);
             };
         }},
        {"texture",
         [&](VXRect f) -> Render {
             return [&, f](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
                 VXEffectsTexture s = texture;
                 s.placement.frame = f;
                 return VXEffectsTextureRender(i, o, grain, s, op);
             };
         }},
        {"lens blur",
         [&](VXRect) -> Render {
             return [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
                 return VXEffectsLensBlurRender(i, o, lens, op);
             };
         }},
    };
    for (int32_t depth : {8, 16}) {
        Img in;
        makeRGB(&in, 90, 70, depth, busy);
        const std::vector<int32_t> src = levels(in.image);
        for (const auto& [name, make] : looks) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(depth));
            const Render render = make(frameOf(in.image));
            // The reference: one thread and tiles higher than the 70 rows of the photo. The other
            // layouts are compared with its result.
            VXEffectsRenderOptions whole;
            whole.tileWidth = 0;
            whole.tileHeight = 4096;
            whole.threads = 1;
            const std::vector<int32_t> one = run(in.image, render, whole);
            // A look that changed nothing would give equal bytes for any tiling, so the equality
            // below would prove nothing.
            EXPECT_NE(one, src);
            for (const VXEffectsRenderOptions& o :
                 {VXEffectsRenderOptions{16, 8, 0}, VXEffectsRenderOptions{33, 17, 3}})
                EXPECT_EQ(run(in.image, render, o), one);
        }
    }
    // The same photo at 8 bits and widened to 16: every look within one
    // 8-bit level, and under a tenth of a level on average.
    Img eight, sixteen;
    // Both photos must hold the same picture. The 8-bit levels are therefore multiplied by 257,
    // which takes 0 to 0 and 255 to 65535 exactly. Calling the pattern again at 16 bits would add
    // detail that the 8-bit photo lacks.
    makeRGB(&eight, 90, 70, 8, busy);
    const std::vector<int32_t> narrow = levels(eight.image);
    makeRGB(&sixteen, 90, 70, 16, [&](int32_t x, int32_t y, int32_t p) {
        return narrow[(size_t(y) * 90 + size_t(x)) * 3 + size_t(p)] * 257;
    });
    for (const auto& [name, make] : looks) {
        SCOPED_TRACE(name);
        const std::vector<int32_t> a = run(eight.image, make(frameOf(eight.image)));
        const std::vector<int32_t> b = run(sixteen.image, make(frameOf(sixteen.image)));
        ASSERT_EQ(a.size(), b.size());
        double worst = 0, sum = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            // Brings the 16-bit result back to the 8-bit scale before comparing. No sample may be
            // more than one level off, and the mean limit of 0.1 keeps such steps rare, so a small
            // steady shift would be noticed.
            const double d = std::fabs(std::round(b[i] / 257.0) - a[i]);
            worst = std::max(worst, d);
            sum += d;
        }
        EXPECT_LE(worst, 1.0);
        EXPECT_LT(sum / double(a.size()), 0.1);
    }
}

// Skin retouching on a patch of noisy skin with a dark spot and a shiny
// highlight, beside a blue field with the same noise: the skin's texture
// evens out, the spot and the shine move towards the skin around them, the
// blue field keeps every sample, and nothing is selected at range 0. Tiles
// and threads give the same bytes.
TEST(PortraitEnhancer, RetouchesOnlyTheSkin) {
    const int32_t w = 80, h = 40;
    // The remainder runs from 0 to 16, so this gives -8 to 8, and the factor 300 makes it at most
    // 2400 either way. It depends on the place only, and the channels move together, so it is a
    // change in brightness with no random generator involved.
    auto noise = [](int32_t x, int32_t y) { return int32_t((x * 7919 + y * 104729) % 17) - 8; };
    auto fill = [&](int32_t x, int32_t y, int32_t p) {
        if (x >= 40) { // blue
            const int32_t blue[3] = {9000, 16000, 52000};
            return blue[p] + noise(x, y) * 300;
        }
        const int32_t skin[3] = {49000, 29000, 19000};
        int32_t v = skin[p] + noise(x, y) * 300;
        const int32_t dx = x - 12, dy = y - 20, sx = x - 28, sy = y - 20;
        // Both marks are discs of radius 2 in the 40 columns of skin. With noise added the red of
        // the shine reaches at most 63400 and the blue of the spot falls no lower than 7600, so
        // nothing is clamped and the differences stay exact.
        if (dx * dx + dy * dy <= 4) v -= 9000;  // a dark spot
        if (sx * sx + sy * sy <= 4) v += 12000; // shine
        return v;
    };
    Img in;
    makeRGB(&in, w, h, 16, fill);
    VXEffectsPortraitEnhancer s;
    s.blemishes = 1;
    s.smoothing = 1;
    s.shine = 1;
    // The skin is chosen by its likeness to this colour, given in 0 ... 1 while the picture is in
    // 16-bit levels; it is the patch's colour without the noise.
    s.skinColor[0] = 49000 / 65535.0f;
    s.skinColor[1] = 29000 / 65535.0f;
    s.skinColor[2] = 19000 / 65535.0f;
    ASSERT_FALSE(VXEffectsPortraitEnhancerIsNeutral(s));
    const Render render = [&](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
        return VXEffectsPortraitEnhancerRender(i, o, s, op);
    };
    const std::vector<int32_t> src = levels(in.image), out = run(in.image, render);
    auto at = [&](const std::vector<int32_t>& v, int32_t x, int32_t y, int32_t p) {
        return v[(size_t(y) * w + x) * 3 + p];
    };
    // The skin's spread around its mean, in red, away from spot and shine.
    auto spread = [&](const std::vector<int32_t>& v) {
        // The variance is the mean of the squares less the square of the mean. The cast to double
        // comes before the product, because 49000 squared is more than a 32-bit integer holds.
        // Rows 30 to 37 lie below both marks, so only the noise counts.
        double sum = 0, sum2 = 0;
        int32_t n = 0;
        for (int32_t y = 30; y < 38; ++y)
            for (int32_t x = 4; x < 36; ++x) {
                sum += at(v, x, y, 0);
                sum2 += double(at(v, x, y, 0)) * at(v, x, y, 0);
                ++n;
            }
        const double mean = sum / n;
        return std::sqrt(sum2 / n - mean * mean);
    };
    EXPECT_LT(spread(out), spread(src) * 0.5);
    EXPECT_GT(at(out, 12, 20, 0) - at(src, 12, 20, 0), 4000);  // the spot lifted
    EXPECT_LT(at(out, 28, 20, 0) - at(src, 28, 20, 0), -4000); // the shine toned down
    // Starts at column 42, two past the border of skin and blue. From there on the samples must be
    // identical, not just close.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 42; x < w; ++x)
            for (int32_t p = 0; p < 3; ++p)
                ASSERT_EQ(at(src, x, y, p), at(out, x, y, p)) << x << "," << y;
    for (const VXEffectsRenderOptions& o :
         {VXEffectsRenderOptions{16, 8, 0}, VXEffectsRenderOptions{33, 17, 3}})
        EXPECT_EQ(run(in.image, render, o), out);
    VXEffectsPortraitEnhancer none = s;
    // The amounts are still at 1 here: with an empty range no skin is selected, so there is
    // nothing for them to act on.
    none.skinRange = 0;
    EXPECT_TRUE(VXEffectsPortraitEnhancerIsNeutral(none));
}

// A made face: noisy skin with two eyes (pale, slightly yellow whites round
// a dark iris) and a mouth (red lips round yellowish teeth). With the
// face's places the skin retouch leaves eyes and mouth as they are; the eye
// and mouth settings change only there (the whites paler and lighter, the
// lips redder), and only for what is placed; tiles give the same result.
TEST(PortraitEnhancer, RetouchesEyesAndMouthOnlyWherePlaced) {
    const int32_t w = 120, h = 140;
    const int32_t eyes[2][2] = {{40, 55}, {80, 55}};
    auto noise = [](int32_t x, int32_t y) { return int32_t((x * 7919 + y * 104729) % 17) - 8; };
    // The order of the tests paints the face: the iris, a disc of radius 3, lies over the white of
    // the eye, 10 by 5, and the teeth lie over the lips. Only bare skin has noise, so the features
    // are flat and a changed sample there is easy to see.
    auto fill = [&](int32_t x, int32_t y, int32_t p) {
        const int32_t skin[3] = {49000, 29000, 19000}, white[3] = {52000, 51000, 46000},
                      iris[3] = {9000, 7000, 5000}, lips[3] = {40000, 14000, 15000};
        for (const auto& e : eyes) {
            const int32_t dx = x - e[0], dy = y - e[1];
            if (dx * dx + dy * dy <= 9) return iris[p];
            if (dx * dx * 4 + dy * dy * 16 <= 400) return white[p];
        }
        const int32_t mx = x - 60, my = y - 100;
        if (mx * mx + my * my * 9 <= 100) return white[p];
        if (mx * mx + my * my * 6 <= 400) return lips[p];
        return skin[p] + noise(x, y) * 300;
    };
    Img in;
    makeRGB(&in, w, h, 16, fill);
    VXEffectsPortraitEnhancer s;
    s.blemishes = 1;
    s.smoothing = 1;
    s.skinColor[0] = 49000 / 65535.0f;
    s.skinColor[1] = 29000 / 65535.0f;
    s.skinColor[2] = 19000 / 65535.0f;
    // A reference into the settings, so the lines below fill in s itself. The places are pixel
    // positions that match the drawn features.
    VXEffectsPortraitFace& f = s.face;
    f.placed = true;
    f.x = 10, f.y = 20, f.width = 100, f.height = 110;
    f.leftEye[0] = 40, f.leftEye[1] = 55, f.rightEye[0] = 80, f.rightEye[1] = 55;
    f.leftEyePlaced = f.rightEyePlaced = true;
    f.mouthLeft[0] = 40, f.mouthLeft[1] = 100, f.mouthRight[0] = 80, f.mouthRight[1] = 100;
    f.mouthPlaced = true;
    auto render = [&](const VXEffectsPortraitEnhancer& settings) {
        return run(in.image, [settings](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
            return VXEffectsPortraitEnhancerRender(i, o, settings, op);
        });
    };
    // Skin retouching with the face placed but before the eye and mouth settings are turned on. It
    // serves as the baseline for what those settings add.
    const std::vector<int32_t> src = levels(in.image), skinOnly = render(s);
    auto at = [&](const std::vector<int32_t>& v, int32_t x, int32_t y, int32_t p) {
        return v[(size_t(y) * w + x) * 3 + p];
    };
    auto same = [&](const std::vector<int32_t>& a, int32_t x, int32_t y) {
        return at(a, x, y, 0) == at(src, x, y, 0) && at(a, x, y, 1) == at(src, x, y, 1) &&
               at(a, x, y, 2) == at(src, x, y, 2);
    };
    // The skin is retouched, the eyes' and the mouth's middles are not.
    EXPECT_FALSE(same(skinOnly, 60, 75));
    for (const auto& [x, y] : {std::pair{37, 55}, {40, 55}, {80, 55}, {60, 100}})
        EXPECT_TRUE(same(skinOnly, x, y)) << x << "," << y;

    VXEffectsPortraitEnhancer all = s;
    all.eyesOn = all.mouthOn = true;
    all.eyeWhitening = all.eyeBrightness = 1;
    all.teethWhitening = all.lipVibrance = 1;
    const std::vector<int32_t> out = render(all);
    // The whites and teeth are drawn with red 6000 above blue. Whitening has to bring that below
    // 3000, and the check on green makes sure it is not done by darkening.
    auto cast = [&](const std::vector<int32_t>& v, int32_t x, int32_t y) {
        return at(v, x, y, 0) - at(v, x, y, 2); // yellow: red over blue
    };
    for (const auto& [x, y] : {std::pair{33, 55}, {87, 55}, {60, 100}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_LT(cast(out, x, y), cast(src, x, y) / 2); // whiter
        EXPECT_GE(at(out, x, y, 1), at(src, x, y, 1));   // not darker
    }
    // The lips: more red over green.
    EXPECT_GT(at(out, 60, 104, 0) - at(out, 60, 104, 1), at(src, 60, 104, 0) - at(src, 60, 104, 1) + 2000);
    // Beyond the face's features the result is the skin retouch's alone.
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(at(out, x, y, 0), at(skinOnly, x, y, 0)) << x << "," << y;
    // Tiles and threads: the same within a few 16-bit levels (the skin's blur divides
    // by a weight that fades to nothing at the eyes and the mouth).
    for (const VXEffectsRenderOptions& o :
         {VXEffectsRenderOptions{16, 8, 0}, VXEffectsRenderOptions{33, 17, 3}}) {
        const std::vector<int32_t> tiled = run(
            in.image,
            [all](VXImageRef i, VXImageRef o2, const VXEffectsRenderOptions& op) {
                return VXEffectsPortraitEnhancerRender(i, o2, all, op);
            },
            o);
        // The sizes must agree first, because the loop below uses one index for both lists.
        ASSERT_EQ(tiled.size(), out.size());
        int32_t worst = 0;
        for (size_t k = 0; k < tiled.size(); ++k)
            worst = std::max(worst, std::abs(tiled[k] - out[k]));
        EXPECT_LE(worst, 8); // of 65535
    }

    // Only what is placed and switched on: the right eye unplaced, the
    // mouth's section off.
    VXEffectsPortraitEnhancer some = all;
    some.face.rightEyePlaced = false;
    some.mouthOn = false;
    // The baseline for a partly placed face: the same places and switches with the four amounts at
    // 0. The earlier skin-only result would not do, because there the right eye was still placed,
    // and the skin retouch goes by the places too.
    VXEffectsPortraitEnhancer someSkin = some;
    someSkin.eyeWhitening = someSkin.eyeBrightness = someSkin.teethWhitening = someSkin.lipVibrance = 0;
    const std::vector<int32_t> part = render(some), partSkin = render(someSkin);
    // The left eye is still placed and its section on, so its white must change. The right eye's
    // white, the teeth and the lips must match the baseline exactly.
    EXPECT_NE(at(part, 33, 55, 2), at(partSkin, 33, 55, 2));
    for (const auto& [x, y] : {std::pair{87, 55}, {60, 100}, {60, 104}})
        for (int32_t p = 0; p < 3; ++p)
            EXPECT_EQ(at(part, x, y, p), at(partSkin, x, y, p)) << x << "," << y;
    // Eyes and mouth alone are not neutral; unplaced they are.
    VXEffectsPortraitEnhancer features = all;
    // With no skin selected the eye and mouth amounts still count as an effect. They stop counting
    // once the face itself is not placed, although the flags of the single features are still set.
    features.skinRange = 0;
    EXPECT_FALSE(VXEffectsPortraitEnhancerIsNeutral(features));
    features.face.placed = false;
    EXPECT_TRUE(VXEffectsPortraitEnhancerIsNeutral(features));
}

// The face section on a made face (skin on a blue ground, dark irises):
// the fill light changes the face alone, lighter or darker; slimming draws
// the cheeks in (fewer skin pixels across the jaw) and leaves the rows above
// its reach as they were; an eye's size grows that iris only, and only when
// the eye is placed. Every tile layout gives the same bytes.
TEST(PortraitEnhancer, FaceSectionLightsAndWarpsOnlyTheFace) {
    const int32_t w = 160, h = 180;
    const int32_t eyes[2][2] = {{62, 75}, {98, 75}};
    const int32_t skin[3] = {49000, 29000, 19000}, blue[3] = {9000, 16000, 52000};
    // No noise this time: each region has one flat colour, so pixels can be counted by thresholds.
    // The face is an ellipse with half axes 46 and 62 about (80, 95), and each iris a disc of
    // radius 4.
    auto fill = [&](int32_t x, int32_t y, int32_t p) {
        for (const auto& e : eyes) {
            const int32_t dx = x - e[0], dy = y - e[1];
            if (dx * dx + dy * dy <= 16) return 5000;
        }
        const double fx = (x - 80) / 46.0, fy = (y - 95) / 62.0;
        return fx * fx + fy * fy <= 1 ? skin[p] : blue[p];
    };
    Img in;
    makeRGB(&in, w, h, 16, fill);
    VXEffectsPortraitEnhancer s;
    // Switches the skin retouch off, so that changes come from the face section alone. The section
    // is on and the face placed, yet the settings are neutral until an amount is set.
    s.skinOn = false;
    s.faceOn = true;
    VXEffectsPortraitFace& f = s.face;
    f.placed = true;
    f.x = 30, f.y = 25, f.width = 100, f.height = 130;
    f.leftEye[0] = 62, f.leftEye[1] = 75, f.rightEye[0] = 98, f.rightEye[1] = 75;
    f.leftEyePlaced = f.rightEyePlaced = true;
    EXPECT_TRUE(VXEffectsPortraitEnhancerIsNeutral(s));
    const std::vector<int32_t> src = levels(in.image);
    auto at = [&](const std::vector<int32_t>& v, int32_t x, int32_t y, int32_t p) {
        return v[(size_t(y) * w + x) * 3 + p];
    };
    auto render = [&](const VXEffectsPortraitEnhancer& settings, const VXEffectsRenderOptions& o) {
        return run(
            in.image,
            [settings](VXImageRef i, VXImageRef out, const VXEffectsRenderOptions& op) {
                return VXEffectsPortraitEnhancerRender(i, out, settings, op);
            },
            o);
    };
    // One thread and tiles higher than the 180 rows give the reference that the other tile layouts
    // have to reproduce. Warps read pixels from elsewhere, so tiles have to look beyond their own
    // borders.
    VXEffectsRenderOptions whole;
    whole.tileWidth = 0;
    whole.tileHeight = 4096;
    whole.threads = 1;
    auto sameTiled = [&](const VXEffectsPortraitEnhancer& settings, const std::vector<int32_t>& one) {
        for (const VXEffectsRenderOptions& o :
             {VXEffectsRenderOptions{16, 8, 0}, VXEffectsRenderOptions{33, 17, 3}})
            EXPECT_EQ(render(settings, o), one);
    };
    // Counts the skin pixels in a row. Skin has red 49000 and blue 19000, the ground 9000 and
    // 52000, so the thresholds at 30000 sort them and also decide for pixels mixed at the outline
    // by a warp. The irises fail on red.
    auto skinAcross = [&](const std::vector<int32_t>& v, int32_t y) {
        int32_t n = 0;
        for (int32_t x = 0; x < w; ++x)
            n += at(v, x, y, 2) < 30000 && at(v, x, y, 0) > 30000;
        return n;
    };
    // Counts iris pixels in a square of 25 x 25 about an eye. Asking for low red and low blue
    // leaves out skin, which is high in red, and ground, which is high in blue. The squares of the
    // two eyes do not overlap.
    auto darkNear = [&](const std::vector<int32_t>& v, int32_t cx, int32_t cy) {
        int32_t n = 0;
        for (int32_t y = cy - 12; y <= cy + 12; ++y)
            for (int32_t x = cx - 12; x <= cx + 12; ++x)
                n += at(v, x, y, 0) < 20000 && at(v, x, y, 2) < 20000;
        return n;
    };

    for (float light : {0.8f, -0.8f}) {
        SCOPED_TRACE(light);
        VXEffectsPortraitEnhancer lit = s;
        lit.fillLight = light;
        const std::vector<int32_t> out = render(lit, whole);
        // Measured on bare skin below the eyes. The sign is turned for the negative light, so one
        // limit serves both directions: at least 3000 lighter or darker. The columns checked after
        // it lie far outside the face's rectangle, which spans 30 to 130.
        const int32_t change = at(out, 80, 110, 0) - at(src, 80, 110, 0);
        EXPECT_GT(light > 0 ? change : -change, 3000);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x : {0, 1, 2, 3, 156, 157, 158, 159})
                ASSERT_EQ(at(out, x, y, 2), at(src, x, y, 2)) << x << "," << y;
        sameTiled(lit, out);
    }

    VXEffectsPortraitEnhancer slim = s;
    slim.slimFace = 1;
    const std::vector<int32_t> slimmed = render(slim, whole);
    // Row 120 holds 85 skin pixels in the source, columns 38 to 122. The slimmed face must have
    // fewer than 79 there. The rows above 70 must keep their counts, so the pull may not reach the
    // forehead.
    EXPECT_LT(skinAcross(slimmed, 120), skinAcross(src, 120) - 6);
    for (int32_t y = 0; y < 70; ++y)
        EXPECT_EQ(skinAcross(slimmed, y), skinAcross(src, y)) << y;
    EXPECT_NEAR(darkNear(slimmed, 62, 75), darkNear(src, 62, 75), 2) << "the eyes are at its edge";
    sameTiled(slim, slimmed);

    VXEffectsPortraitEnhancer eye = s;
    eye.leftEyeSize = 1;
    const std::vector<int32_t> bigger = render(eye, whole);
    // The disc of radius 4 has 49 pixels, so the limit is 49 * 13 / 10 = 63 in whole numbers and
    // the grown iris must exceed it. The other eye must keep its count exactly.
    EXPECT_GT(darkNear(bigger, 62, 75), darkNear(src, 62, 75) * 13 / 10);
    EXPECT_EQ(darkNear(bigger, 98, 75), darkNear(src, 98, 75));
    sameTiled(eye, bigger);
    // An eye that is not placed keeps its size; with the section off
    // nothing changes.
    eye.face.leftEyePlaced = false;
    EXPECT_TRUE(VXEffectsPortraitEnhancerIsNeutral(eye));
    slim.faceOn = false;
    EXPECT_TRUE(VXEffectsPortraitEnhancerIsNeutral(slim));
}

// Frequency separation on noisy skin with a reddish blotch: texture 0
// flattens the skin, texture 1 strengthens it, 0.5 with no tone smoothing
// changes nothing; the surface blur's evenness draws the blotch's hue to
// the skin around it. The blue field beside keeps every sample.
TEST(PortraitEnhancer, SkinMethodsSeparateTextureAndEvenHue) {
    const int32_t w = 80, h = 40;
    auto noise = [](int32_t x, int32_t y) { return int32_t((x * 7919 + y * 104729) % 17) - 8; };
    auto fill = [&](int32_t x, int32_t y, int32_t p) {
        if (x >= 40) {
            const int32_t blue[3] = {9000, 16000, 52000};
            return blue[p] + noise(x, y) * 300;
        }
        const int32_t skin[3] = {49000, 29000, 19000};
        int32_t v = skin[p] + noise(x, y) * 300;
        const int32_t dx = x - 20, dy = y - 10;
        // A disc of radius 3 where red goes up and green and blue go down, so the hue shifts
        // rather than just the brightness. It lies in rows 7 to 13, clear of the rows 26 to 35
        // used for the spread.
        if (dx * dx + dy * dy <= 9) v += p == 0 ? 3000 : (p == 1 ? -2500 : -1000); // a red blotch
        return v;
    };
    Img in;
    makeRGB(&in, w, h, 16, fill);
    const std::vector<int32_t> src = levels(in.image);
    auto at = [&](const std::vector<int32_t>& v, int32_t x, int32_t y, int32_t p) {
        return v[(size_t(y) * w + x) * 3 + p];
    };
    auto spread = [&](const std::vector<int32_t>& v) {
        double sum = 0, sum2 = 0;
        int32_t n = 0;
        for (int32_t y = 26; y < 36; ++y)
            for (int32_t x = 6; x < 34; ++x) {
                sum += at(v, x, y, 0);
                sum2 += double(at(v, x, y, 0)) * at(v, x, y, 0);
                ++n;
            }
        const double mean = sum / n;
        return std::sqrt(sum2 / n - mean * mean);
    };
    VXEffectsPortraitEnhancer base;
    base.blemishes = base.smoothing = 0;
    base.skinColor[0] = 49000 / 65535.0f;
    base.skinColor[1] = 29000 / 65535.0f;
    base.skinColor[2] = 19000 / 65535.0f;
    // Method 1 with no tone radius and the texture left at its default is neutral, as the check
    // below states. The two variants made from it change the texture only, so their effect is the
    // texture's.
    base.method = 1;
    base.radiusLo = 0;
    EXPECT_TRUE(VXEffectsPortraitEnhancerIsNeutral(base));
    auto render = [&](const VXEffectsPortraitEnhancer& settings) {
        return run(in.image, [settings](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& op) {
            return VXEffectsPortraitEnhancerRender(i, o, settings, op);
        });
    };
    // Returns a plain yes or no, so that it can serve several results; it stops at the first
    // differing sample. It starts two columns past the border, at 42.
    auto blueKept = [&](const std::vector<int32_t>& out) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 42; x < w; ++x)
                for (int32_t p = 0; p < 3; ++p)
                    if (at(src, x, y, p) != at(out, x, y, p)) return false;
        return true;
    };
    VXEffectsPortraitEnhancer flat = base, strong = base;
    flat.texture = 0;
    strong.texture = 1;
    const std::vector<int32_t> flatOut = render(flat), strongOut = render(strong);
    // Both directions have a clear margin: without texture the spread must fall under 0.6 of the
    // source's, and with full texture it must rise over 1.3 times.
    EXPECT_LT(spread(flatOut), spread(src) * 0.6);
    EXPECT_GT(spread(strongOut), spread(src) * 1.3);
    EXPECT_TRUE(blueKept(flatOut));
    EXPECT_TRUE(blueKept(strongOut));
    VXEffectsPortraitEnhancer none = flat;
    none.amount = 0;
    EXPECT_TRUE(VXEffectsPortraitEnhancerIsNeutral(none));

    VXEffectsPortraitEnhancer even = base;
    // Back to method 0 with blemishes and smoothing still at 0, so the evenness is the one amount
    // at work.
    even.method = 0;
    even.evenness = 1;
    const std::vector<int32_t> evened = render(even);
    // Red over green at the blotch's centre; the lower limit of 1 prevents a division by zero. The
    // source has 53500 over 28000 there, noise included, which is 1.91 against 1.69 for the skin.
    // Evening must at least halve that distance of 0.22.
    auto redness = [&](const std::vector<int32_t>& v) {
        return double(at(v, 20, 10, 0)) / double(std::max(1, at(v, 20, 10, 1)));
    };
    const double skinRed = 49000.0 / 29000.0;
    EXPECT_LT(std::fabs(redness(evened) - skinRed), std::fabs(redness(src) - skinRed) * 0.5);
    EXPECT_TRUE(blueKept(evened));
}

// The eyes' and the mouth's further settings on a made face (flat skin with
// a shadow under each eye, dark brows above, textured irises, a red left
// pupil and red lips), each alone: iris detail deepens the iris's texture,
// dark circles lifts the shadow, brow enhance darkens the brows, red-eye
// removal takes the red out of the pupil, lip brightness and hue lighten
// and turn the lips. Each changes nothing beyond its place, nothing for an
// eye that is not placed, and tiles give the same result.
TEST(PortraitEnhancer, FurtherEyeAndMouthSettingsWorkWherePlaced) {
    const int32_t w = 120, h = 140;
    const int32_t eyes[2][2] = {{40, 55}, {80, 55}};
    auto fill = [&](int32_t x, int32_t y, int32_t p) {
        const int32_t skin[3] = {49000, 29000, 19000}, shadow[3] = {30000, 17000, 13000},
                      hair[3] = {9000, 7000, 6000}, white[3] = {52000, 51000, 46000},
                      red[3] = {40000, 6000, 6000}, lips[3] = {40000, 14000, 15000};
        for (const auto& e : eyes) {
            const int32_t dx = x - e[0], dy = y - e[1];
            // Only the eye at x = 40 gets the red pupil, nine pixels on top of its iris. The right
            // eye thus keeps an undisturbed iris, which is the one used to measure texture.
            if (e[0] == 40 && dx * dx + dy * dy <= 2) return red[p];
            // A checkerboard of 8000 and 20000: the strongest texture between neighbours, yet with
            // room to both ends of the range for the detail setting to widen it.
            if (dx * dx + dy * dy <= 16) return ((x + y) % 2 ? 8000 : 20000) + p * 500;
            if (dx * dx * 4 + dy * dy * 16 <= 400) return white[p];
            if (std::abs(dx) <= 10 && dy >= 12 && dy <= 20) return shadow[p];
            if (std::abs(dx) <= 12 && dy >= -27 && dy <= -20) return hair[p];
        }
        const int32_t mx = x - 60, my = y - 100;
        if (mx * mx + my * my * 6 <= 400) return lips[p];
        return skin[p];
    };
    Img in;
    makeRGB(&in, w, h, 16, fill);
    VXEffectsPortraitEnhancer base;
    // No skin is selected, so the skin retouch does not change the picture, and a difference from
    // the source belongs to the one setting under test.
    base.skinRange = 0; // the features alone
    base.eyesOn = base.mouthOn = true;
    VXEffectsPortraitFace& f = base.face;
    f.placed = true;
    f.x = 10, f.y = 20, f.width = 100, f.height = 110;
    f.leftEye[0] = 40, f.leftEye[1] = 55, f.rightEye[0] = 80, f.rightEye[1] = 55;
    f.leftEyePlaced = f.rightEyePlaced = true;
    f.mouthLeft[0] = 40, f.mouthLeft[1] = 100, f.mouthRight[0] = 80, f.mouthRight[1] = 100;
    f.mouthPlaced = true;
    auto render = [&](const VXEffectsPortraitEnhancer& settings,
                      const VXEffectsRenderOptions& o = VXEffectsRenderOptions()) {
        return run(
            in.image,
            [settings](VXImageRef i, VXImageRef out, const VXEffectsRenderOptions& op) {
                return VXEffectsPortraitEnhancerRender(i, out, settings, op);
            },
            o);
    };
    const std::vector<int32_t> src = levels(in.image);
    auto at = [&](const std::vector<int32_t>& v, int32_t x, int32_t y, int32_t p) {
        return v[(size_t(y) * w + x) * 3 + p];
    };
    // The iris's texture: the mean step between neighbours in it.
    auto texture = [&](const std::vector<int32_t>& v) {
        // Sums the steps between neighbours over five rows of the right iris, inside its disc of
        // radius 4. In the source each of the 20 steps is 12000 in green, 240000 together, so the
        // iris detail row asks for more than 312000.
        double sum = 0;
        for (int32_t y = 53; y <= 57; ++y)
            for (int32_t x = 78; x <= 81; ++x)
                sum += std::abs(at(v, x + 1, y, 1) - at(v, x, y, 1));
        return sum;
    };
    // One row per setting: how to turn it on, how to see that it worked, and a pixel where it has
    // no business. The pixel often lies in another feature, for example the shadow under the eye
    // for the brows, so a setting that leaks into its neighbour is caught.
    struct Row {
        const char* what;
        std::function<void(VXEffectsPortraitEnhancer*)> set;
        std::function<bool(const std::vector<int32_t>&)> changed;
        std::pair<int32_t, int32_t> untouched; // a pixel beyond its place
    };
    const Row rows[] = {
        {"iris detail",
         [](VXEffectsPortraitEnhancer* s) { s->eyeDetail = 1; },
         [&](const std::vector<int32_t>& v) { return texture(v) > texture(src) * 1.3; },
         {40, 74}},
        {"dark circles",
         [](VXEffectsPortraitEnhancer* s) { s->darkCircles = 1; },
         [&](const std::vector<int32_t>& v) { return at(v, 40, 72, 1) > at(src, 40, 72, 1) + 1500; },
         {60, 32}},
        {"brow enhance",
         [](VXEffectsPortraitEnhancer* s) { s->browEnhance = 1; },
         [&](const std::vector<int32_t>& v) { return at(v, 40, 32, 1) < at(src, 40, 32, 1) * 0.8; },
         {40, 72}},
        {"red eye",
         [](VXEffectsPortraitEnhancer* s) { s->redEyeRemoval = true; },
         [&](const std::vector<int32_t>& v) { return at(v, 40, 55, 0) < at(src, 40, 55, 0) / 3; },
         {60, 104}},
        {"lip brightness",
         [](VXEffectsPortraitEnhancer* s) { s->lipBrightness = 1; },
         [&](const std::vector<int32_t>& v) { return at(v, 60, 104, 0) > at(src, 60, 104, 0) + 3000; },
         {40, 72}},
        {"lip hue",
         [](VXEffectsPortraitEnhancer* s) { s->lipHue = 1; },
         [&](const std::vector<int32_t>& v) {
             // Turning the hue may raise or lower green and blue, so either one moving by more
             // than 2000 in either direction is enough.
             return std::abs(at(v, 60, 104, 1) - at(src, 60, 104, 1)) > 2000 ||
                    std::abs(at(v, 60, 104, 2) - at(src, 60, 104, 2)) > 2000;
         },
         {40, 72}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Starts from the neutral base for each row, so the settings are tried singly and do not
        // pile up.
        VXEffectsPortraitEnhancer s = base;
        row.set(&s);
        ASSERT_FALSE(VXEffectsPortraitEnhancerIsNeutral(s));
        const std::vector<int32_t> out = render(s);
        EXPECT_TRUE(row.changed(out));
        for (int32_t p = 0; p < 3; ++p) {
            EXPECT_EQ(at(out, row.untouched.first, row.untouched.second, p),
                      at(src, row.untouched.first, row.untouched.second, p));
            EXPECT_EQ(at(out, 5, 5, p), at(src, 5, 5, p)) << "beyond the face";
        }
        // Small tiles on several threads may differ from the default layout by at most 2 of 65535
        // here, not by the 8 allowed where the skin blur takes part.
        const std::vector<int32_t> tiled = render(s, VXEffectsRenderOptions{16, 8, 3});
        int32_t worst = 0;
        for (size_t k = 0; k < tiled.size(); ++k)
            worst = std::max(worst, std::abs(tiled[k] - out[k]));
        EXPECT_LE(worst, 2);
        // Nothing for eyes and a mouth that are not placed.
        VXEffectsPortraitEnhancer unplaced = s;
        // The face stays placed and the setting stays on; only the marks of the eyes and the mouth
        // are taken away. That alone must make the settings neutral.
        unplaced.face.leftEyePlaced = unplaced.face.rightEyePlaced = unplaced.face.mouthPlaced = false;
        EXPECT_TRUE(VXEffectsPortraitEnhancerIsNeutral(unplaced));
    }
}

// Every per-pixel look with vector loops, in each of its ways, on rows of
// colours across and beyond 0 ... 1 (and not numbers), of lengths that
// leave every tail: each instruction set's build gives the portable
// loop's floats, bit for bit.
TEST(PixelLooks, VectorBuildsGiveThePortableFloats) {
    using Apply = std::function<void(float*, float*, float*, size_t)>;
    // Builds the settings once and returns a function that keeps a copy of them, so the table
    // below can hold looks of different kinds behind one signature. The changed shadow green sets
    // the tint apart from the default one.
    const auto splitTone = [](int32_t style, float hi, float sh, float balance) {
        VXEffectsSplitTone s;
        s.style = style;
        s.hiliteAmount = hi;
        s.shadowAmount = sh;
        s.balance = balance;
        s.shadowColor[1] = 0.6f;
        return Apply([s](float* r, float* g, float* b, size_t n) { VXEffectsSplitToneApply(s, r, g, b, n); });
    };
    const auto replace = [](float sr, float sg, float sb, float dr, float dg, float db, float range,
                            float amount) {
        // Source and destination come as six plain numbers, to keep the table readable, and are
        // copied into the arrays of the settings. The rows include greys on either side, which
        // have no hue to shift from or to.
        VXEffectsReplaceColor s;
        const float source[3] = {sr, sg, sb}, dest[3] = {dr, dg, db};
        std::copy_n(source, 3, s.source);
        std::copy_n(dest, 3, s.dest);
        s.range = range;
        s.amount = amount;
        return Apply(
            [s](float* r, float* g, float* b, size_t n) { VXEffectsReplaceColorApply(s, r, g, b, n); });
    };
    const std::vector<std::pair<std::string, Apply>> looks = {
        {"replace colour yellow to green", replace(0.9f, 0.8f, 0.1f, 0.1f, 0.8f, 0.2f, 0.5f, 1)},
        {"replace colour red to blue, the widest range",
         replace(0.8f, 0.1f, 0.1f, 0.1f, 0.2f, 0.9f, 1, 0.6f)},
        {"replace colour magenta to a grey", replace(0.8f, 0.1f, 0.7f, 0.5f, 0.5f, 0.5f, 0.3f, 1)},
        {"replace colour a grey to orange", replace(0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.1f, 0.7f, 1)},
        {"saturation raised",
         [](float* r, float* g, float* b, size_t n) { VXEffectsApplySaturation(0.6f, r, g, b, n); }},
        {"saturation lowered",
         [](float* r, float* g, float* b, size_t n) { VXEffectsApplySaturation(-0.8f, r, g, b, n); }},
        {"split tone classic", splitTone(kVXEffectsSplitToneClassic, 0.5f, 0.5f, 0.5f)},
        {"split tone classic, highlights only", splitTone(kVXEffectsSplitToneClassic, 1, 0, 0.1f)},
        {"split tone classic, shadows only", splitTone(kVXEffectsSplitToneClassic, 0, 0.8f, 0.9f)},
        {"split tone normal", splitTone(kVXEffectsSplitToneNormal, 0.7f, 0.3f, 0.35f)},
        {"split tone screen", splitTone(kVXEffectsSplitToneScreen, 0.7f, 0.3f, 0.5f)},
        {"split tone multiply", splitTone(kVXEffectsSplitToneMultiply, 0.4f, 1, 0.6f)},
        {"split tone lighten", splitTone(kVXEffectsSplitToneLighten, 1, 0.5f, 0.2f)},
        {"split tone darken", splitTone(kVXEffectsSplitToneDarken, 0.6f, 0.6f, 0.5f)},
        {"split tone colour (portable on every path)", splitTone(kVXEffectsSplitToneColor, 0.7f, 0.3f, 0.5f)},
    };
    // The fixed seed gives the same rows on each run. The levels go a quarter below 0 and above 1,
    // so the clamping in the vector loops is compared as well.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-0.25f, 1.25f);
    for (const auto& look : looks)
        for (size_t n : {size_t(1), size_t(15), size_t(64), size_t(1001)}) {
            const Apply& apply = look.second;
            SCOPED_TRACE(look.first + ", " + std::to_string(n) + " pixels");
            std::vector<float> rgb(3 * n);
            for (float& v : rgb)
                v = level(random);
            // The three planes lie one after the other in the list, so this is the red of the
            // first pixel.
            rgb[0] = NAN;
            // Sets the red of pixels 3 to 5 to exactly 0. The condition keeps the write inside the
            // list: with one pixel it holds just three floats.
            if (n > 2) std::fill_n(rgb.begin() + 3, 3, 0.0f);
            stng::testing::ExpectSameOnEveryPath([&] {
                // The look changes its input in place, so each path has to start from a fresh copy
                // of the same row.
                std::vector<float> planes = rgb;
                apply(planes.data(), planes.data() + n, planes.data() + 2 * n, n);
                // The floats are compared by their bits. As numbers, a NaN would differ even from
                // itself, and 0 and -0 would pass as equal.
                std::vector<uint32_t> bits(planes.size());
                std::memcpy(bits.data(), planes.data(), planes.size() * sizeof(float));
                return bits;
            });
        }
}

// The looks whose vector rows depend on the pixels' places (the vignette,
// the photo filter) or run on whole tiles (vintage) against their portable
// loops: each shape and mode,
// off-centre, in a frame that is not the image's, on tiles whose rows
// leave every tail; the ways that stay portable on every path as well.
TEST(PixelLooks, PlacedLooksVectorRowsGiveThePortableBytes) {
    Img in;
    makeRGB(&in, 203, 61, 16,
            [](int32_t x, int32_t y, int32_t c) { return (x * 311 + y * 977 + c * 4099) % 65536; });
    using Render = std::function<VXResult(VXImageRef, VXImageRef, const VXEffectsRenderOptions&)>;
    // The frame begins 20 columns left of the image and ends at column 160 and row 55, so the 203
    // x 61 image has pixels beyond it on the right, above and below. Places have to be reckoned
    // from the frame, not from the image's corner.
    const VXRect frame{-20, 5, 180, 50};
    const auto vignette = [&](float brightness, float roundness, float centerX, int32_t mode) {
        VXEffectsVignette s;
        s.brightness = brightness;
        s.roundness = roundness;
        s.centerX = centerX;
        s.mode = mode;
        s.feather = 0.8f;
        s.frame = frame;
        return Render([s](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& opt) {
            return VXEffectsVignetteRender(i, o, s, opt);
        });
    };
    const auto photo = [&](int32_t type, int32_t mode, float saturation, float transition, float polarizer) {
        VXEffectsPhotoFilter s;
        s.type = type;
        s.mode = mode;
        s.saturation = saturation;
        s.polarizer = polarizer;
        s.amount1 = 0.8f;
        s.color1[2] = 0.7f; // a soft light above and below the middle
        s.placement = VXEffectsGraduated{30, 0.2f, transition};
        s.radialTransition = transition;
        // The direction has no argument of its own: a centred filter with positive saturation gets
        // direction 0, the rest get 1. In the table the two centred rows therefore run in opposite
        // directions, because one has saturation 0.5 and the other 0.
        s.radialDirection = type == kVXEffectsPhotoCenter && saturation > 0 ? 0 : 1;
        s.centerX = 0.4f;
        s.frame = frame;
        return Render([s](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& opt) {
            return VXEffectsPhotoFilterRender(i, o, s, opt);
        });
    };
    const auto vintage = [](float amount, float saturation, float grain) {
        VXEffectsVintage s;
        s.amount = amount;
        s.saturation = saturation;
        s.grainAmount = grain;
        return Render([s](VXImageRef i, VXImageRef o, const VXEffectsRenderOptions& opt) {
            return VXEffectsVintageRender(i, o, s, opt);
        });
    };
    // The names marked portable are ways without vector rows; they stay in the list so that
    // choosing a path does not change them either. A transition of 0 stands for the hard edge.
    const std::vector<std::pair<std::string, Render>> looks = {
        {"vignette round", vignette(-0.5f, 0, 0.5f, kVXEffectsVignetteNormal)},
        {"vignette elliptic, lighter", vignette(0.7f, 0.4f, 0.3f, kVXEffectsVignetteNormal)},
        {"vignette circle", vignette(-1, 1, 0.8f, kVXEffectsVignetteNormal)},
        {"vignette rectangular (portable)", vignette(-0.6f, -0.5f, 0.5f, kVXEffectsVignetteNormal)},
        {"vignette subtle (portable)", vignette(-0.6f, 0.2f, 0.5f, kVXEffectsVignetteSubtle)},
        {"photo filter solid strong", photo(kVXEffectsPhotoSolid, kVXEffectsPhotoStrong, 0, 0.5f, 0)},
        {"photo filter solid subtle, saturation",
         photo(kVXEffectsPhotoSolid, kVXEffectsPhotoSubtle, 0.4f, 0.5f, 0)},
        {"photo filter graduated clean shadows",
         photo(kVXEffectsPhotoGraduated, kVXEffectsPhotoCleanShadows, -0.3f, 0.5f, 0)},
        {"photo filter graduated, hard edge",
         photo(kVXEffectsPhotoGraduated, kVXEffectsPhotoStrong, 0.2f, 0, 0)},
        {"photo filter centred outside", photo(kVXEffectsPhotoCenter, kVXEffectsPhotoSubtle, 0.5f, 0.3f, 0)},
        {"photo filter centred inside, hard edge",
         photo(kVXEffectsPhotoCenter, kVXEffectsPhotoStrong, 0, 0, 0)},
        {"photo filter two colours, strong",
         photo(kVXEffectsPhotoBiColor, kVXEffectsPhotoStrong, 0.3f, 0.5f, 0)},
        {"photo filter two colours, clean shadows",
         photo(kVXEffectsPhotoBiColor, kVXEffectsPhotoCleanShadows, 0, 0.2f, 0)},
        {"photo filter clean highlights (portable)",
         photo(kVXEffectsPhotoSolid, kVXEffectsPhotoCleanHighlights, 0, 0.5f, 0)},
        {"vintage", vintage(0.7f, 0, 0)},
        {"vintage with saturation", vintage(0.5f, -0.4f, 0)},
        {"vintage with grain", vintage(1, 0.3f, 0.3f)},
        {"photo filter polarizer (portable)",
         photo(kVXEffectsPhotoSolid, kVXEffectsPhotoStrong, 0, 0.5f, 0.6f)},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.first);
        VXEffectsRenderOptions o;
        o.threads = 1;
        // The width of 203 splits into five tiles of 37 and one of 18, so rows of two different
        // lengths are left, neither a multiple of 4. One thread keeps the order of the tiles
        // plain.
        o.tileWidth = 37;
        o.tileHeight = 16;
        stng::testing::ExpectSameOnEveryPath([&] {
            // Each path renders into its own black image. A pixel that one path failed to write
            // would stay 0 and differ from the others, instead of showing an earlier result.
            Img out;
            makeRGB(&out, 203, 61, 16, [](int32_t, int32_t, int32_t) { return 0; });
            EXPECT_EQ(look.second(in.image, out.image, o), kVXNoErr);
            std::vector<uint16_t> px(size_t(203) * 61 * 3);
            VXImageRead2(out.image, VXRect{0, 0, 203, 61}, 0, -1, px.data(), 0, 0);
            return px;
        });
    }
}
