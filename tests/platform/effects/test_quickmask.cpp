// The quick mask's pixel work: a disc on a textured fixture is found from
// one Keep stroke inside it and one Drop stroke outside; an earlier mask
// alone is refined by new strokes; bad input gives a code; the guided
// filter narrows the error band of a hard mask on a soft-edged fixture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "vx/effects/VXEffectsQuickMask.h"
#include "vx/effects/VXEffectsRender.h"

namespace {

constexpr int W = 160, H = 120;
constexpr double kCx = 80, kCy = 60, kR = 34;

bool inDisc(int x, int y) {
    return std::hypot(x + 0.5 - kCx, y + 0.5 - kCy) <= kR;
}

// An orange disc on a blue-grey background, both with noise and texture.
std::vector<uint16_t> discFixture() {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 2500);
    std::vector<uint16_t> px(size_t(W) * H * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool d = inDisc(x, y);
            const double base[3] = {d ? 52000.0 : 18000.0, d ? 30000.0 : 24000.0, d ? 9000.0 : 36000.0};
            const double texture = 4000 * std::sin(x * 0.9) * std::cos(y * 0.7);
            for (int c = 0; c < 3; ++c)
                px[(size_t(y) * W + x) * 3 + c] =
                    uint16_t(std::clamp(base[c] + texture + noise(rng), 0.0, 65535.0));
        }
    return px;
}

std::vector<uint8_t> blob(double cx, double cy, double r) {
    std::vector<uint8_t> m(size_t(W) * H, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) m[size_t(y) * W + x] = 255;
    return m;
}

// Agreement with the disc over the union of both.
double agreement(const std::vector<uint8_t>& mask) {
    int both = 0, either = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool m = mask[size_t(y) * W + x] >= 128, d = inDisc(x, y);
            both += m && d;
            either += m || d;
        }
    return either ? double(both) / either : 0;
}

} // namespace

TEST(QuickMask, OneKeepAndOneDropStrokeFindTheDisc) {
    const std::vector<uint16_t> px = discFixture();
    const std::vector<uint8_t> keep = blob(kCx, kCy, 6), drop = blob(12, 12, 6), none(size_t(W) * H, 0);
    VXEffectsQuickMaskInput in;
    in.pixels = px.data();
    in.width = W;
    in.height = H;
    in.keep = &keep;
    in.drop = &drop;
    std::vector<uint8_t> mask;
    ASSERT_EQ(VXEffectsQuickMaskBuild(in, &mask), kVXNoErr);
    EXPECT_GE(agreement(mask), 0.90);

    // A rough earlier mask (too large) and one Drop stroke on its wrong
    // part: the build keeps the disc.
    const std::vector<uint8_t> rough = blob(kCx + 12, kCy, kR + 14), fix = blob(kCx + 50, kCy, 5);
    in.keep = &none;
    in.drop = &fix;
    in.previous = &rough;
    ASSERT_EQ(VXEffectsQuickMaskBuild(in, &mask), kVXNoErr);
    EXPECT_GE(agreement(mask), 0.90);
}

TEST(QuickMask, NothingToSeparateOrBadInputGivesACode) {
    const std::vector<uint16_t> px = discFixture();
    const std::vector<uint8_t> keep = blob(kCx, kCy, 6), none(size_t(W) * H, 0), small(10, 0),
                               all(size_t(W) * H, 255);
    std::vector<uint8_t> mask{1, 2, 3};
    VXEffectsQuickMaskInput in;
    in.pixels = px.data();
    in.width = W;
    in.height = H;
    struct Case {
        const char* what;
        const std::vector<uint8_t>* keep;
        const std::vector<uint8_t>* drop;
    };
    for (const Case& c : {Case{"keep everywhere", &all, &none}, Case{"drop everywhere", &none, &all},
                          Case{"no strokes", &none, &none}, Case{"strokes of another size", &small, &none}}) {
        in.keep = c.keep;
        in.drop = c.drop;
        EXPECT_NE(VXEffectsQuickMaskBuild(in, &mask), kVXNoErr) << c.what;
    }
    in.keep = &keep;
    in.drop = &none;
    in.pixels = nullptr;
    EXPECT_NE(VXEffectsQuickMaskBuild(in, &mask), kVXNoErr);
}

TEST(QuickMask, TheGuidedFilterNarrowsTheErrorBandOfAHardMaskOnASoftEdge) {
    // The photo's edge is a soft ramp (a feathered disc); the truth is the
    // ramp itself. A hard mask cut a little off the edge is wrong over a
    // band; refined with the photo as guide it comes closer.
    const double soft = 6.0;
    std::vector<float> guide(size_t(W) * H);
    std::vector<double> truth(guide.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double d = std::hypot(x + 0.5 - kCx, y + 0.5 - kCy) - kR;
            const double t = std::clamp(0.5 - d / (2 * soft), 0.0, 1.0);
            truth[size_t(y) * W + x] = t;
            guide[size_t(y) * W + x] = float(0.2 + 0.6 * t);
        }
    const std::vector<uint8_t> hard = blob(kCx, kCy, kR + 2);
    std::vector<uint8_t> refined;
    ASSERT_EQ(VXEffectsGuidedFilterMask(hard, guide, W, H, 4, 1e-3, &refined), kVXNoErr);
    auto error = [&](const std::vector<uint8_t>& m) {
        double sum = 0;
        for (size_t i = 0; i < m.size(); ++i)
            sum += std::abs(m[i] / 255.0 - truth[i]);
        return sum;
    };
    EXPECT_LT(error(refined), error(hard) * 0.8);
    // Bad input.
    EXPECT_NE(VXEffectsGuidedFilterMask(hard, guide, W, H, 0, 1e-3, &refined), kVXNoErr);
    EXPECT_NE(VXEffectsGuidedFilterMask(hard, std::vector<float>(3), W, H, 4, 1e-3, &refined), kVXNoErr);
}

TEST(QuickMask, TheBuildScaleKeepsLargePhotosSmall) {
    EXPECT_FLOAT_EQ(VXEffectsQuickMaskCalcScale(800, 600, 0.5f), 0.5f);
    EXPECT_NEAR(VXEffectsQuickMaskCalcScale(6000, 4000, 0.5f) * 6000, 1024.0, 1.0);
    EXPECT_FLOAT_EQ(VXEffectsQuickMaskCalcScale(0, 10, 0.5f), 1.0f);
    const std::vector<uint8_t> m = blob(kCx, kCy, kR);
    const std::vector<uint8_t> up = VXEffectsQuickMaskResize(m, W, H, W * 2, H * 2);
    ASSERT_EQ(up.size(), size_t(W) * H * 4);
    EXPECT_EQ(up[size_t(H) * W * 2 + W], 255); // the centre
    EXPECT_EQ(up[0], 0);
}

namespace {

// Box means of a w x h plane over (2r + 1)^2 windows, reflected at the
// edges (fedcba|abcdef), in double through a summed-area table.
std::vector<double> boxMeans(const std::vector<double>& v, int w, int h, int r) {
    const int pw = w + 2 * r, ph = h + 2 * r;
    auto reflect = [](int i, int n) { return i < 0 ? -i - 1 : i >= n ? 2 * n - i - 1 : i; };
    std::vector<double> sat(size_t(pw + 1) * size_t(ph + 1), 0.0);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            sat[size_t(y + 1) * size_t(pw + 1) + size_t(x + 1)] =
                v[size_t(reflect(y - r, h)) * size_t(w) + size_t(reflect(x - r, w))] +
                sat[size_t(y) * size_t(pw + 1) + size_t(x + 1)] +
                sat[size_t(y + 1) * size_t(pw + 1) + size_t(x)] - sat[size_t(y) * size_t(pw + 1) + size_t(x)];
    std::vector<double> out(size_t(w) * size_t(h));
    const int k = 2 * r + 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto at = [&](int yy, int xx) { return sat[size_t(yy) * size_t(pw + 1) + size_t(xx)]; };
            out[size_t(y) * size_t(w) + size_t(x)] =
                (at(y + k, x + k) - at(y, x + k) - at(y + k, x) + at(y, x)) / double(k * k);
        }
    return out;
}

} // namespace

// The filter of a photo many bands of rows high (the bands are worked on
// side by side) is the whole photo's filter from its definition, within a
// level, and the same whatever the number of workers.
TEST(QuickMask, TheGuidedFilterOfATallPhotoIsTheWholePhotosFilter) {
    constexpr int w = 150, h = 1100, r = 9;
    constexpr double eps = 1e-3;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    std::vector<float> guide(size_t(w) * h);
    std::vector<uint8_t> mask(guide.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = std::hypot(x - 75.0, (y % 300) - 150.0) < 60;
            guide[size_t(y) * w + x] = float(std::clamp((inside ? 0.7 : 0.3) + noise(rng), 0.0, 1.0));
            mask[size_t(y) * w + x] = std::hypot(x - 78.0, (y % 300) - 147.0) < 62 ? 255 : 0;
        }
    std::vector<double> I(guide.begin(), guide.end()), p(mask.size()), II(I.size()), IP(I.size());
    for (size_t i = 0; i < p.size(); ++i) {
        p[i] = mask[i] / 255.0;
        II[i] = I[i] * I[i];
        IP[i] = I[i] * p[i];
    }
    const std::vector<double> mI = boxMeans(I, w, h, r), mP = boxMeans(p, w, h, r);
    const std::vector<double> mII = boxMeans(II, w, h, r), mIP = boxMeans(IP, w, h, r);
    std::vector<double> a(I.size()), b(I.size());
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = (mIP[i] - mI[i] * mP[i]) / (mII[i] - mI[i] * mI[i] + eps);
        b[i] = mP[i] - a[i] * mI[i];
    }
    const std::vector<double> ma = boxMeans(a, w, h, r), mb = boxMeans(b, w, h, r);

    std::vector<uint8_t> refined;
    ASSERT_EQ(VXEffectsGuidedFilterMask(mask, guide, w, h, r, eps, &refined), kVXNoErr);
    int off = 0, worst = 0;
    for (size_t i = 0; i < refined.size(); ++i) {
        const double q = std::clamp((ma[i] * I[i] + mb[i]) * 255.0, 0.0, 255.0);
        const int d = int(std::lround(std::abs(refined[i] - q)));
        worst = std::max(worst, d);
        off += d > 1;
    }
    EXPECT_EQ(off, 0) << "the worst pixel is " << worst << " levels off";

    VXEffectsRenderOptions options = VXEffectsGetDefaultRenderOptions();
    const VXEffectsRenderOptions kept = options;
    options.threads = 1;
    VXEffectsSetDefaultRenderOptions(options);
    std::vector<uint8_t> oneWorker;
    ASSERT_EQ(VXEffectsGuidedFilterMask(mask, guide, w, h, r, eps, &oneWorker), kVXNoErr);
    VXEffectsSetDefaultRenderOptions(kept);
    EXPECT_EQ(oneWorker, refined);
}
