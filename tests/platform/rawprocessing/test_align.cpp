// Alignment of photos on each other: shifted, rotated, darker and smaller
// views of one scene come back with the transform that made them; the
// middle image is the reference when none is given; another scene scores as
// one; bad calls and cancelling answer their codes.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "vx/core/VXHandle.h"
#include "vx/rawprocessing/VXLumoraAlign.h"

namespace {

// A textured scene in continuous coordinates: a few gratings and blobs, no
// repeating period within the frame, values in 0 ... 1.
double scene(double x, double y, int seed = 0) {
    const double s = seed * 1.7;
    if (seed) { // another scene: other frequencies and directions throughout
        const double f = 1.0 + 0.61 * seed;
        std::swap(x, y);
        x *= f;
        y *= 1.3 * f;
    }
    double v = 0.5 + 0.12 * std::sin(x * 0.071 + y * 0.023 + s) +
               0.1 * std::sin(x * -0.031 + y * 0.093 + 2 * s) + 0.08 * std::sin((x + 0.6 * y) * 0.19 + s) +
               0.06 * std::cos((x - y) * 0.013);
    const double blobs[][3] = {{60, 50, 14}, {190, 80, 20}, {120, 150, 11}, {250, 170, 16}, {40, 180, 9}};
    for (const auto& b : blobs) {
        const double dx = x - b[0] - 11 * seed, dy = y - b[1] + 7 * seed;
        v += 0.25 * std::exp(-(dx * dx + dy * dy) / (2 * b[2] * b[2])) * ((int(b[0]) & 1) ? -1 : 1);
    }
    return std::clamp(v, 0.0, 1.0);
}

struct View {
    double dx = 0, dy = 0; // where the scene's origin lands
    double degrees = 0;    // rotation about the frame's centre
    double gain = 1;       // exposure
    double zoom = 1;       // pixels per scene unit
    int seed = 0;
};

using ImageOwner = VXHandle<VXImageRef, VXImageRelease>;

// Renders `view` of the scene into a w x h image: pixel centre p shows the
// scene point q with p = R (q * zoom - c) + c + d, c the frame's centre.
ImageOwner render(int w, int h, const View& v, int depth = 8) {
    VXImageRef image = nullptr;
    EXPECT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       &image),
              0);
    const double a = v.degrees * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
    const double cx = w / 2.0, cy = h / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5 - cx - v.dx, py = y + 0.5 - cy - v.dy;
            const double qx = (ca * px + sa * py + cx) / v.zoom, qy = (-sa * px + ca * py + cy) / v.zoom;
            const double value = std::clamp(scene(qx, qy, v.seed) * v.gain, 0.0, 1.0);
            for (int c = 0; c < 3; ++c) {
                uint8_t* s = VXImageGetSamplePointer(image, x, y, c);
                if (depth == 16)
                    *reinterpret_cast<uint16_t*>(s) = uint16_t(std::lround(value * 65535));
                else
                    *s = uint8_t(std::lround(value * 255));
            }
        }
    return ImageOwner(image);
}

struct Case {
    const char* name;
    View view;
    int depth;
    int motion;
};

} // namespace

// Each case: a reference and a view of it; the transform found must take
// the view's pixels back onto the reference within a fraction of a pixel.
TEST(LumoraAlign, FindsTheTransformThatMadeEachView) {
    const Case cases[] = {
        {"shift +6 -6", {6, -6}, 8, 0},
        {"shift -5.5 +3.25, rigid model", {-5.5, 3.25}, 8, 1},
        {"rotation 2 degrees and shift", {3, 2, 2.0}, 8, 1},
        {"two stops darker, 16 bits", {-4, 5, 0, 0.25}, 16, 1},
        {"homography model on a shift", {2, -3}, 8, 3},
    };
    const int w = 320, h = 240;
    ImageOwner ref = render(w, h, View{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageOwner moved = render(w, h, c.view, c.depth);
        VXImageAlignParams p;
        p.motionType = c.motion;
        int32_t refIndex = 0;
        std::vector<VXLumoraTransform> t;
        std::vector<float> scores;
        ASSERT_EQ(VXLumoraAlignImages(p, {ref.get(), moved.get()}, &refIndex, &t, &scores), 0);
        ASSERT_EQ(t.size(), 2u);
        ASSERT_EQ(scores.size(), 2u);
        EXPECT_EQ(refIndex, 0);
        EXPECT_EQ(t[0], kVXLumoraIdentity);
        EXPECT_EQ(scores[0], 0.0f);
        EXPECT_LT(scores[1], 0.1f);
        // Points of the view map back where the reference shows them.
        const double a = c.view.degrees * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
        for (const auto& pt : {std::pair{40.0, 40.0}, {280.0, 60.0}, {160.0, 120.0}, {60.0, 200.0}}) {
            // The view's pixel centre p shows reference point R^-1 (p - c - d) + c.
            const double px = pt.first - w / 2.0 - c.view.dx, py = pt.second - h / 2.0 - c.view.dy;
            const double ex = ca * px + sa * py + w / 2.0, ey = -sa * px + ca * py + h / 2.0;
            double gx = 0, gy = 0;
            VXLumoraTransformPoint(t[1], pt.first, pt.second, &gx, &gy);
            EXPECT_NEAR(gx, ex, 0.35) << pt.first << "," << pt.second;
            EXPECT_NEAR(gy, ey, 0.35) << pt.first << "," << pt.second;
        }
    }
}

// A view of half the size (another camera's frame of the same scene) maps
// onto the reference with a scale of two; the middle image is the
// reference when the caller names none.
TEST(LumoraAlign, MiddleReferenceAndImagesOfOtherSizes) {
    ImageOwner a = render(320, 240, View{-3, 0});
    ImageOwner b = render(320, 240, View{});
    ImageOwner small = render(160, 120, View{0, 0, 0, 1, 0.5});
    int32_t refIndex = -1;
    std::vector<VXLumoraTransform> t;
    std::vector<float> scores;
    VXImageAlignParams p;
    p.motionType = 2; // affine: the scale is free
    ASSERT_EQ(VXLumoraAlignImages(p, {a.get(), b.get(), small.get()}, &refIndex, &t, &scores), 0);
    EXPECT_EQ(refIndex, 1);
    EXPECT_EQ(t[1], kVXLumoraIdentity);
    double x = 0, y = 0;
    VXLumoraTransformPoint(t[0], 100, 100, &x, &y);
    EXPECT_NEAR(x, 103, 0.35);
    EXPECT_NEAR(y, 100, 0.35);
    VXLumoraTransformPoint(t[2], 40, 30, &x, &y);
    EXPECT_NEAR(x, 80, 0.6);
    EXPECT_NEAR(y, 60, 0.6);
    EXPECT_LT(scores[2], 0.15f);
}

TEST(LumoraAlign, AnotherSceneScoresAsNoMatch) {
    ImageOwner a = render(320, 240, View{});
    ImageOwner other = render(320, 240, View{0, 0, 0, 1, 1, 3});
    int32_t refIndex = 0;
    std::vector<VXLumoraTransform> t;
    std::vector<float> scores;
    ASSERT_EQ(VXLumoraAlignImages(VXImageAlignParams{}, {a.get(), other.get()}, &refIndex, &t, &scores), 0);
    EXPECT_GE(scores[1], 0.7f);
}

TEST(LumoraAlign, BadCallsAndCancelAnswerTheirCodes) {
    ImageOwner a = render(64, 48, View{});
    std::vector<VXLumoraTransform> t{kVXLumoraIdentity};
    std::vector<float> scores{0.5f};
    int32_t refIndex = -1;
    EXPECT_EQ(VXLumoraAlignImages(VXImageAlignParams{}, {}, &refIndex, &t, &scores), 1005);
    EXPECT_EQ(VXLumoraAlignImages(VXImageAlignParams{}, {a.get(), nullptr}, &refIndex, &t, &scores), 1005);
    VXImageAlignParams bad;
    bad.motionType = 7;
    EXPECT_EQ(VXLumoraAlignImages(bad, {a.get(), a.get()}, &refIndex, &t, &scores), 1005);
    refIndex = 2;
    EXPECT_EQ(VXLumoraAlignImages(VXImageAlignParams{}, {a.get(), a.get()}, &refIndex, &t, &scores), 1005);
    std::atomic<bool> cancel{true};
    refIndex = -1;
    EXPECT_EQ(VXLumoraAlignImages(VXImageAlignParams{}, {a.get(), a.get()}, &refIndex, &t, &scores, &cancel),
              1007);
    // A failed call leaves the caller's answers as they were.
    EXPECT_EQ(refIndex, -1);
    EXPECT_EQ(scores, std::vector<float>{0.5f});
    // One image aligns on itself.
    ASSERT_EQ(VXLumoraAlignImages(VXImageAlignParams{}, {a.get()}, &refIndex, &t, &scores), 0);
    EXPECT_EQ(refIndex, 0);
    EXPECT_EQ(t, std::vector<VXLumoraTransform>{kVXLumoraIdentity});
}
