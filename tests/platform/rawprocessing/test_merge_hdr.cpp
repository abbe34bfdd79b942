// The HDR merge on brackets of a known linear scene (about twelve stops,
// clipped and noisy at the ends): the merged light matches the scene's, a
// few pixels of shift are found, a moving object is caught by ghost
// reduction more widely as the level rises (and not at all when off), and
// bad sets and cancelling answer their codes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <cmath>
#include <random>
#include <vector>

#include "VXRawMergeKernels.h"
#include "simd_test_support.h"
#include "thread_shortage.h"
#include "vx/rawprocessing/VXLumoraRawData.h"
#include "vx/rawprocessing/VXRawMergeHDR.h"
#include "vx/rawprocessing/VXRawThreads.h"

namespace {

constexpr int kW = 240, kH = 160;

// Light of the scene (base frame's white = 1): a left-to-right ramp of
// twelve stops with texture over it, so every frame sees part of it well.
// Smooth value noise: random values on a coarse grid, blended between.
double valueNoise(double x, double y) {
    constexpr int kCell = 9, kGrid = 64;
    static const std::vector<double> grid = [] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::vector<double> g(kGrid * kGrid);
        for (double& v : g)
            v = u(rng);
        return g;
    }();
    const double gx = x / kCell + 8, gy = y / kCell + 8;
    const int ix = int(std::floor(gx)), iy = int(std::floor(gy));
    auto at = [&](int i, int j) {
        return grid[size_t(((j % kGrid + kGrid) % kGrid) * kGrid + (i % kGrid + kGrid) % kGrid)];
    };
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double fx = smooth(gx - ix), fy = smooth(gy - iy);
    const double top = at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx;
    const double bottom = at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

double sceneLight(double x, double y) {
    const double stops = -9.0 + 11.0 * x / kW;
    return std::exp2(stops + 0.6 * valueNoise(x, y));
}

// The moving object: a bright square, somewhere else in each frame.
bool inObject(int x, int y, int frame) {
    const int ox = 90 + frame * 25, oy = 60;
    return x >= ox && x < ox + 20 && y >= oy && y < oy + 20;
}

double srgb(double v) {
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

struct Bracket {
    double stops = 0; // exposure relative to the base
    int dx = 0, dy = 0;
    bool object = false;
    int frame = 0;
    // Brightened in an editor: the display values scaled, not the light.
    bool scaledCodes = false;
    // The object's light and how far right of its usual place it stands.
    double objectLight = 0.6;
    int objectShift = 0;
    // The object as bright as the scene behind it, only of another colour.
    bool colourObject = false;
    // Display codes through a camera's own curve (a plain 1/1.6 power), not
    // the sRGB curve.
    bool cameraCurve = false;
    // Stripes of saturated red over the scene's bright part (red well
    // above the other channels, so it clips in the brighter frames alone).
    bool redStripes = false;
    // A bright wall behind the moving object (above the base frame's white,
    // below the darkest frame's), so the base and brighter frames clip it.
    bool brightWall = false;
};

bool inBrightWall(int x, int y) {
    return x >= 60 && x < 200 && y >= 30 && y < 110;
}
double wallLight(int x, int y) {
    return 2.4 * std::exp2(0.3 * valueNoise(x * 1.7, y * 1.7));
}

bool inRedStripe(int x, int y) {
    return x >= 150 && x < 230 && y >= 20 && y < 140 && (x / 6) % 2 == 0;
}

// A display-referred (sRGB) or linear bracket of the scene, with noise.
VXImageOwner shoot(const Bracket& b, int depth, bool linear, unsigned seed) {
    VXImageRef image = nullptr;
    EXPECT_EQ(VXImageCreateWithParams2(VXRect{0, 0, kW, kH}, depth, 3, kVXColorSpaceRGB, 0,
                                       kVXImageInterleaved, &image),
              0);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.002);
    const double gain = std::exp2(b.stops);
    const double maxCode = depth == 16 ? 65535.0 : 255.0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The frame shows the scene point (x - dx, y - dy) at (x, y).
            const int sx = x - b.dx, sy = y - b.dy;
            double light = b.brightWall && inBrightWall(sx, sy) ? wallLight(sx, sy) : sceneLight(sx, sy);
            const bool in = b.object && inObject(sx - b.objectShift, sy, b.frame);
            if (in && !b.colourObject) light = b.objectLight;
            for (int c = 0; c < 3; ++c) {
                static constexpr double kTint[3] = {1.8, 0.2, 1.0};
                static constexpr double kRed[3] = {2.5, 0.3, 0.3};
                double tint = in && b.colourObject ? kTint[c] : 1.0;
                if (b.redStripes && inRedStripe(sx, sy)) tint = kRed[c];
                double v;
                if (b.scaledCodes) {
                    v = std::clamp(srgb(std::clamp(light * (1.0 + 0.05 * c), 0.0, 1.0)) * gain + noise(rng),
                                   0.0, 1.0);
                } else {
                    v = std::clamp(light * tint * gain * (1.0 + 0.05 * c) + noise(rng), 0.0, 1.0);
                    if (!linear) v = b.cameraCurve ? std::pow(v, 1.0 / 1.6) : srgb(v);
                }
                const double code = std::round(v * maxCode);
                uint8_t* s = VXImageGetSamplePointer(image, x, y, c);
                if (depth == 16)
                    *reinterpret_cast<uint16_t*>(s) = uint16_t(code);
                else
                    *s = uint8_t(code);
            }
        }
    return VXImageOwner(image);
}

struct MergeOut {
    VXResult result = -1;
    VXImageOwner image;
    VXRawMergeHDR merger;
};

void mergeInto(MergeOut* out, const std::vector<Bracket>& brackets, int depth, bool linear, int ghostLevel,
               bool align, bool withExposures = true, int reference = -1, int ghostSide = 0) {
    VXRawFileSet set;
    unsigned seed = 1;
    for (const Bracket& b : brackets) {
        VXImageOwner shot = shoot(b, depth, linear, seed++);
        ASSERT_TRUE(set.add(shot.get(), withExposures ? float(b.stops) : 0.0f, linear));
    }
    set.mReferenceIndex = reference;
    out->merger.setGhostLevel(ghostLevel);
    out->merger.mAlign = align;
    out->merger.mBaseIndex = 1;
    out->merger.mGhostSide = ghostSide;
    VXImageRef merged = nullptr;
    out->result = out->merger.mergeSet(set, true, &merged);
    out->image.reset(merged);
}

// Mean absolute log2 error of the merged light against the scene's, over
// the pixels away from the borders (and the object when there is one).
// Scale-free: after taking out the mean offset (a camera's own curve does
// not say how much light its middle code stands for).
double logError(const MergeOut& m, bool skipObject = false, bool scaleFree = false) {
    const double k = std::exp2(double(m.merger.mLevel)) / 65535.0;
    std::vector<double> diffs;
    for (int y = 8; y < kH - 8; ++y)
        for (int x = 8; x < kW - 8; ++x) {
            if (skipObject && (inObject(x, y, 0) || inObject(x, y, 1) || inObject(x, y, 2))) continue;
            const uint8_t* s = VXImageGetSamplePointer(m.image.get(), x, y, 1);
            const double v = *reinterpret_cast<const uint16_t*>(s) * k;
            const double truth = sceneLight(x, y) * 1.05;
            // The darkest stops sink into the frames' noise, and light above
            // the darkest frame's white clipped in every frame; judge the rest.
            if (truth < std::exp2(-8.0) || truth > 3.8) continue;
            diffs.push_back(std::log2(std::max(v, 1e-9)) - std::log2(truth));
        }
    if (diffs.empty()) return 1e9;
    double offset = 0;
    if (scaleFree) {
        for (double d : diffs)
            offset += d;
        offset /= double(diffs.size());
    }
    double sum = 0;
    for (double d : diffs)
        sum += std::abs(d - offset);
    return sum / double(diffs.size());
}

int ghostOverlap(const MergeOut& m) {
    int count = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (m.merger.mGhostMap[size_t(y) * kW + size_t(x)] && (inObject(x, y, 0) || inObject(x, y, 2)))
                ++count;
    return count;
}

const std::vector<Bracket> kStill = {{-2}, {0}, {2}};

} // namespace

TEST(RawMergeHDR, MergedLightMatchesTheScene) {
    struct Case {
        const char* name;
        int depth;
        bool linear;
        bool exposures;
        double maxError;
        bool cameraCurve = false;
    } cases[] = {
        // Within a twentieth of a stop or so: the frames' noise is averaged
        // by how much light each caught (weighing the short exposures'
        // scaled-up noise like the long ones' left 0.056 here).
        {"16-bit linear", 16, true, true, 0.04},
        {"16-bit sRGB", 16, false, true, 0.04},
        // 8-bit frames through the sRGB curve: a calibration that explains
        // them no better than that curve is not taken (taken, it bent the
        // light at the ends: 0.067 here).
        {"8-bit sRGB (response calibrated)", 8, false, true, 0.04},
        {"16-bit sRGB without exposure metadata", 16, false, false, 0.04},
        // The calibration is taken when it makes the brackets agree better
        // than the sRGB curve; read through sRGB these are 0.3 stops off.
        {"8-bit through a camera's own curve (response calibrated)", 8, false, true, 0.06, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bracket> brackets = kStill;
        for (Bracket& b : brackets)
            b.cameraCurve = c.cameraCurve;
        MergeOut m;
        mergeInto(&m, brackets, c.depth, c.linear, 0, false, c.exposures);
        ASSERT_EQ(m.result, 0);
        ASSERT_TRUE(m.image);
        EXPECT_EQ(VXImageGetWidth(m.image.get()), kW);
        EXPECT_EQ(VXImageGetPlaneBytes(m.image.get()), 2);
        // The scene's brightest part is above the base frame's white.
        EXPECT_GT(m.merger.mLevel, 1.5f);
        EXPECT_LT(logError(m, false, c.cameraCurve), c.maxError);
        ASSERT_EQ(m.merger.mRelativeExposures.size(), 3u);
        EXPECT_NEAR(std::log2(m.merger.mRelativeExposures[0]), -2.0, 0.15);
        EXPECT_NEAR(std::log2(m.merger.mRelativeExposures[2]), 2.0, 0.15);
    }
}

TEST(RawMergeHDR, FindsAShiftAndAlignOffShowsIt) {
    const std::vector<Bracket> shifted = {{-2, 6, -4}, {0}, {2, -5, 3}};
    MergeOut on, off;
    mergeInto(&on, shifted, 16, false, 0, true);
    mergeInto(&off, shifted, 16, false, 0, false);
    ASSERT_EQ(on.result, 0);
    ASSERT_EQ(off.result, 0);
    ASSERT_EQ(on.merger.mShifts.size(), 3u);
    EXPECT_EQ(on.merger.mShifts[0], (std::pair<int32_t, int32_t>{-6, 4}));
    EXPECT_EQ(on.merger.mShifts[1], (std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_EQ(on.merger.mShifts[2], (std::pair<int32_t, int32_t>{5, -3}));
    EXPECT_LT(logError(on), 0.1);
    EXPECT_GT(logError(off), logError(on) * 1.5);
}

// Judged at full size, and reduced to a third each way (as a full-size
// merge of large frames judges them): the same places are caught.
TEST(RawMergeHDR, GhostMapCoversTheMovingObjectMoreAsTheLevelRises) {
    const std::vector<Bracket> moving = {{-2, 0, 0, true, 0}, {0, 0, 0, true, 1}, {2, 0, 0, true, 2}};
    for (const int ghostSide : {0, 100}) {
        SCOPED_TRACE(ghostSide ? "judged reduced" : "judged at full size");
        int previous = -1;
        for (int level = 0; level <= 4; ++level) {
            SCOPED_TRACE(level);
            MergeOut m;
            mergeInto(&m, moving, 16, false, level, false, true, -1, ghostSide);
            ASSERT_EQ(m.result, 0);
            ASSERT_EQ(m.merger.mGhostMap.size(), size_t(kW) * kH);
            const int overlap = ghostOverlap(m);
            if (level == 0) {
                for (uint8_t v : m.merger.mGhostMap)
                    ASSERT_EQ(v, 0);
            } else {
                EXPECT_GE(overlap, previous);
                EXPECT_GT(overlap, 100);
            }
            previous = overlap;
            // Away from the object the light is still the scene's.
            if (level >= 2) EXPECT_LT(logError(m, true), 0.12);
            // Where the object stood in the darker or the brighter frame, the
            // base's light was taken: the scene's, not the object's.
            if (level >= 1) {
                const double k = std::exp2(double(m.merger.mLevel)) / 65535.0;
                for (const int frame : {0, 2}) {
                    const int x = 100 + frame * 25, y = 70;
                    const double v =
                        *reinterpret_cast<const uint16_t*>(VXImageGetSamplePointer(m.image.get(), x, y, 1)) *
                        k;
                    EXPECT_LT(std::abs(std::log2(std::max(v, 1e-9) / (sceneLight(x, y) * 1.05))), 0.5)
                        << "frame " << frame;
                }
            }
        }
    }
}

// Brackets whose display values were scaled in an editor, tagged as two
// stops apart: the tags disagree with the pictures, which must not read as
// movement everywhere; the moving object is still caught.
TEST(RawMergeHDR, TagsThePicturesContradictDoNotMarkMostOfTheFrameAsGhost) {
    std::vector<Bracket> moving = {{-2, 0, 0, true, 0}, {0, 0, 0, true, 1}, {2, 0, 0, true, 2}};
    for (Bracket& b : moving)
        b.scaledCodes = true;
    MergeOut m;
    mergeInto(&m, moving, 8, false, 2, false);
    ASSERT_EQ(m.result, 0);
    ASSERT_EQ(m.merger.mGhostMap.size(), size_t(kW) * kH);
    int away = 0, awayMarked = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool nearObject = false;
            for (int f = 0; f < 3 && !nearObject; ++f)
                for (int d = -8; d <= 8 && !nearObject; d += 4)
                    nearObject = inObject(x + d, y, f) || inObject(x, y + d, f);
            if (nearObject) continue;
            ++away;
            if (m.merger.mGhostMap[size_t(y) * kW + size_t(x)]) ++awayMarked;
        }
    // Before, nearly three quarters of it were marked.
    EXPECT_LT(awayMarked, away / 4);
    EXPECT_GT(ghostOverlap(m), 100);
}

// Something dark passed in front of the scene's brightest part in the
// brightest frame only, where the base clipped: the merge keeps the
// bright light the darker frame saw there, not a grey mixture of the two.
TEST(RawMergeHDR, ADarkObjectOverTheBasesClippedLightIsTakenOut) {
    const std::vector<Bracket> brackets = {{-2}, {0}, {2, 0, 0, true, 2, false, 0.004, 70}};
    for (int level : {0, 2}) {
        SCOPED_TRACE(level);
        MergeOut m;
        mergeInto(&m, brackets, 16, false, level, false);
        ASSERT_EQ(m.result, 0);
        const double k = std::exp2(double(m.merger.mLevel)) / 65535.0;
        double sum = 0;
        int count = 0;
        for (int y = 63; y < 77; ++y)
            for (int x = 213; x < 227; ++x) {
                const uint8_t* s = VXImageGetSamplePointer(m.image.get(), x, y, 1);
                const double v = *reinterpret_cast<const uint16_t*>(s) * k;
                sum += std::abs(std::log2(std::max(v, 1e-9)) - std::log2(sceneLight(x, y) * 1.05));
                ++count;
            }
        const double error = sum / count;
        // Without deghosting the object darkens the light; with it, the
        // scene's light comes back.
        if (level == 0)
            EXPECT_GT(error, 0.2);
        else
            EXPECT_LT(error, 0.12);
    }
}

// Ghost reduction keeps the reference bracket's light where things moved:
// with the brightest bracket as reference, its object stays in the merge
// (without one, the base's scene shows there).
TEST(RawMergeHDR, TheReferenceBracketKeepsItsMovingObject) {
    // A dim object, so that the brightest bracket holds it unclipped.
    const std::vector<Bracket> moving = {
        {-2, 0, 0, true, 0, false, 0.05}, {0, 0, 0, true, 1, false, 0.05}, {2, 0, 0, true, 2, false, 0.05}};
    for (int reference : {-1, 2}) {
        SCOPED_TRACE(reference);
        MergeOut m;
        mergeInto(&m, moving, 16, false, 3, false, true, reference);
        ASSERT_EQ(m.result, 0);
        const double k = std::exp2(double(m.merger.mLevel)) / 65535.0;
        double sum = 0;
        int count = 0;
        // Inside the brightest bracket's object, away from the others'.
        for (int y = 64; y < 76; ++y)
            for (int x = 144; x < 156; ++x) {
                const uint8_t* s = VXImageGetSamplePointer(m.image.get(), x, y, 1);
                const double v = *reinterpret_cast<const uint16_t*>(s) * k;
                sum += std::abs(std::log2(std::max(v, 1e-9)) - std::log2(0.05 * 1.05));
                ++count;
            }
        const double error = sum / count;
        if (reference == 2)
            EXPECT_LT(error, 0.25);
        else
            EXPECT_GT(error, 0.5);
    }
}

// An object of the scene's own brightness but another colour that moved
// is caught too, and not at Off.
TEST(RawMergeHDR, AnObjectOfAnotherColourButTheSameBrightnessIsCaught) {
    std::vector<Bracket> moving = {{-2, 0, 0, true, 0}, {0, 0, 0, true, 1}, {2, 0, 0, true, 2}};
    for (Bracket& b : moving)
        b.colourObject = true;
    for (int level : {0, 2}) {
        SCOPED_TRACE(level);
        MergeOut m;
        mergeInto(&m, moving, 16, false, level, false);
        ASSERT_EQ(m.result, 0);
        if (level == 0)
            EXPECT_EQ(ghostOverlap(m), 0);
        else
            EXPECT_GT(ghostOverlap(m), 200);
    }
}

// Still, aligned brackets of a scene with stripes of saturated red whose red
// clips in the base and brighter frames: a clipped channel only says its
// light is at least its white, which is no movement. Nothing is marked on
// or around the stripes at any level, judged at full size or reduced.
TEST(RawMergeHDR, ClippedSaturatedStripesOnAlignedBracketsAreNoGhost) {
    std::vector<Bracket> still = kStill;
    for (Bracket& b : still)
        b.redStripes = true;
    for (int ghostSide : {0, 80})
        for (int level = 1; level <= 4; ++level) {
            SCOPED_TRACE(testing::Message() << "level " << level << ", side " << ghostSide);
            MergeOut m;
            mergeInto(&m, still, 16, false, level, false, true, -1, ghostSide);
            ASSERT_EQ(m.result, 0);
            ASSERT_EQ(m.merger.mGhostMap.size(), size_t(kW) * kH);
            int marked = 0;
            for (int y = 10; y < kH - 10; ++y)
                for (int x = 140; x < kW; ++x)
                    marked += m.merger.mGhostMap[size_t(y) * kW + size_t(x)] != 0;
            EXPECT_EQ(marked, 0);
        }
}

// A dark object moved in front of a bright wall that the kept (base) bracket
// and the brighter one clip; only the darkest saw the wall, and it saw the
// object elsewhere. Where the kept bracket clipped inside the moved places,
// the light comes from one bracket whole, with no white scraps of the kept
// bracket's clipping left where that bracket's own object stood: the box
// the object swept reads as the kept bracket's scene (its object, the wall
// around it), at Medium and at Very High, judged at full size or reduced.
TEST(RawMergeHDR, WhereTheKeptBracketClippedInAMovedPlaceTheWallComesBackWhole) {
    // The darkest bracket's object apart from the kept one's, and partly
    // over it.
    for (int shift : {0, 12})
        for (int ghostSide : {0, 80})
            for (int level : {2, 4}) {
                SCOPED_TRACE(testing::Message()
                             << "level " << level << ", side " << ghostSide << ", shift " << shift);
                std::vector<Bracket> moving = {{-2, 0, 0, true, 0, false, 0.3, shift},
                                               {0, 0, 0, true, 1, false, 0.3},
                                               {2, 0, 0, true, 2, false, 0.3}};
                for (Bracket& b : moving)
                    b.brightWall = true;
                MergeOut m;
                mergeInto(&m, moving, 16, false, level, false, true, -1, ghostSide);
                ASSERT_EQ(m.result, 0);
                const double k = std::exp2(double(m.merger.mLevel)) / 65535.0;
                int box = 0, off = 0;
                for (int y = 54; y < 86; ++y)
                    for (int x = 84; x < 166; ++x) {
                        const uint8_t* s = VXImageGetSamplePointer(m.image.get(), x, y, 1);
                        const double v = *reinterpret_cast<const uint16_t*>(s) * k;
                        const double truth = (inObject(x, y, 1) ? 0.3 : wallLight(x, y)) * 1.05;
                        ++box;
                        if (std::abs(v / truth - 1.0) > 0.2) ++off;
                    }
                // Before, the darkest bracket's object stayed in the merge (15 %
                // of the box, 10 % where it overlapped the kept one's).
                EXPECT_LT(double(off) / box, 0.05) << off << " of " << box;
            }
}

TEST(RawMergeHDR, BadSetsAndCancelAnswerTheirCodes) {
    VXRawMergeHDR merger;
    VXImageRef out = reinterpret_cast<VXImageRef>(1);
    VXRawFileSet one;
    VXImageOwner a = shoot({0}, 8, false, 1);
    ASSERT_TRUE(one.add(a.get(), 0, false));
    EXPECT_EQ(merger.mergeSet(one, true, &out), 1005);
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(one.add(nullptr, 0, false));

    VXRawFileSet sizes;
    VXImageRef small = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 20, 10}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       &small),
              0);
    VXImageOwner smallOwner(small);
    ASSERT_TRUE(sizes.add(a.get(), 0, false));
    ASSERT_TRUE(sizes.add(small, 2, false));
    EXPECT_EQ(merger.mergeSet(sizes, true, &out), 1005);

    VXRawFileSet two;
    ASSERT_TRUE(two.add(a.get(), 0, false));
    ASSERT_TRUE(two.add(a.get(), 2, false));
    merger.mBaseIndex = 5;
    EXPECT_EQ(merger.mergeSet(two, true, &out), 1005);
    merger.mBaseIndex = -1;
    std::atomic<bool> cancel{true};
    merger.setCancelPtr(&cancel);
    EXPECT_EQ(merger.mergeSet(two, true, &out), 1007);
    EXPECT_EQ(out, nullptr);
    cancel = false;
    ASSERT_EQ(merger.mergeSet(two, false, &out), 0);
    VXImageRelease(out);
    EXPECT_TRUE(merger.mGhostMap.empty()); // full-size merges keep none
}

TEST(RawThreads, ThePoolIsSizedOnceAndNoMergeResizesIt) {
    // The program's start sizes the pool; a later call (a job's) changes
    // nothing, and a merge with alignment and ghost reduction runs on it
    // without touching its size.
    ASSERT_EQ(VXRawSetThreadCountOnce(3), 3);
    EXPECT_EQ(VXRawSetThreadCountOnce(1), 3);
    EXPECT_EQ(VXRawSetThreadCountOnce(0), 3);
    MergeOut m;
    mergeInto(&m, kStill, 8, false, 2, true);
    ASSERT_EQ(m.result, 0);
    EXPECT_EQ(VXRawThreadCount(), 3);
}

// Where the system makes no new thread (a process limit, a short address
// space) the merge still runs, on the calling thread: OpenCV's own pool
// aborted the program ("pthread_create has failed") and the alignment's
// threads threw. The result is the one the threads give.
TEST(RawThreads, AMergeWhereNoThreadCanBeMadeRunsOnTheCallerAndGivesTheSameLight) {
    VXRawSetThreadCountOnce(0);
    const std::vector<Bracket> shifted = {{-2, 3, -2}, {0}, {2, -4, 1}};
    auto checksum = [](const VXImageOwner& image) {
        uint64_t sum = 1469598103934665603ull;
        const VXRect b = VXImageGetBounds(image.get());
        for (int y = 0; y < b.height; ++y) {
            const uint8_t* row = VXImageGetSamplePointer(image.get(), 0, y, 0);
            for (size_t i = 0; i < size_t(b.width) * VXImageGetColBytes(image.get()); ++i)
                sum = (sum ^ row[i]) * 1099511628211ull;
        }
        return sum;
    };
    MergeOut withThreads;
    mergeInto(&withThreads, shifted, 8, false, 2, true);
    ASSERT_EQ(withThreads.result, 0);
    const uint64_t expected = checksum(withThreads.image);
    const scalora_test::ChildOutcome outcome = scalora_test::withoutNewThreads([&] {
        MergeOut m;
        mergeInto(&m, shifted, 8, false, 2, true);
        if (m.result) return 10 + (m.result % 100);
        return checksum(m.image) == expected ? 0 : 2;
    });
    ASSERT_NE(outcome.code, scalora_test::kLimitDidNotBind) << "the thread limit did not bind";
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
}

// Frames of more than four million pixels are searched halved, the last
// pixel found at full size: every bracket's shift is still found to the
// pixel, odd ones included, and the same as the search over the full frames.
TEST(RawMergeHDR, LargeFramesFindTheirShiftsToThePixel) {
    constexpr int w = 2600, h = 1600;
    auto light = [](int x, int y) {
        return std::exp2(-4.0 + 2.5 * valueNoise(x * 0.5, y * 0.5) + 1.2 * valueNoise(x * 2.3 + 50, y * 2.3));
    };
    struct Shot {
        double stops;
        int dx, dy;
    } const shots[] = {{-1, 7, -5}, {0, 0, 0}, {1, -11, 6}, {2, 3, 9}};
    VXRawFileSet set;
    std::vector<std::vector<uint16_t>> pixels;
    for (const Shot& s : shots) {
        VXImageRef image = nullptr;
        ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0,
                                           kVXImageInterleaved, &image),
                  0);
        VXImageOwner held(image);
        const double gain = std::exp2(s.stops);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(image, 0, y, 0));
            for (int x = 0; x < w; ++x) {
                const double v = std::clamp(light(x - s.dx, y - s.dy) * gain, 0.0, 1.0);
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = uint16_t(std::lround(v * 65535));
            }
        }
        ASSERT_TRUE(set.add(image, float(s.stops), true));
    }
    VXRawMergeHDR merger;
    merger.setGhostLevel(0);
    merger.mBaseIndex = 1;
    VXImageRef merged = nullptr;
    ASSERT_EQ(merger.mergeSet(set, false, &merged), 0);
    VXImageRelease(merged);
    ASSERT_EQ(merger.mShifts.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(merger.mShifts[i], (std::pair<int32_t, int32_t>{-shots[i].dx, -shots[i].dy})) << i;
}

// A merged photo keeps its pixels through the sRGB curve with its merge
// level; its record gives them back as light, so the photo merges again
// with another bracket and the result is still the scene's light.
TEST(LumoraRawData, AMergedPhotoMergesAgainFromItsLinearRecord) {
    MergeOut first;
    {
        VXRawFileSet set;
        unsigned seed = 1;
        for (const Bracket& b : kStill) {
            VXImageOwner shot = shoot(b, 16, false, seed++);
            ASSERT_TRUE(set.add(shot.get(), float(b.stops), false));
        }
        first.merger.setGhostLevel(0);
        first.merger.mAlign = false;
        first.merger.mBaseIndex = 1;
        first.merger.mOutput = kVXRawHDROutputSRGB;
        VXImageRef merged = nullptr;
        ASSERT_EQ(first.merger.mergeSet(set, false, &merged), 0);
        first.image.reset(merged);
    }
    const float level = first.merger.mLevel;
    ASSERT_GT(level, 1.5f);
    VXRawLinearImageInfo info;
    info.setEncoding(VXRawLinearImageInfo::kEncodingSRGB);
    info.setMergeLevel(level);
    VXLumoraRawData* data = nullptr;
    ASSERT_EQ(VXLumoraDecodeForGPULinearRGB(first.image.get(), 0, &info, &data), 0);
    std::unique_ptr<VXLumoraRawData, void (*)(VXLumoraRawData*)> held(data, VXLumoraRelease);
    ASSERT_TRUE(data->image);
    EXPECT_EQ(data->info.encoding(), VXRawLinearImageInfo::kEncodingLinear);
    EXPECT_EQ(data->info.mergeLevel(), level);
    ASSERT_NE(data->proxy, nullptr);
    // The samples are the codes' light.
    for (const auto& [x, y] : {std::pair{20, 20}, std::pair{120, 80}, std::pair{230, 150}}) {
        const double code =
            *reinterpret_cast<const uint16_t*>(VXImageGetSamplePointer(first.image.get(), x, y, 1)) / 65535.0;
        const double light =
            *reinterpret_cast<const uint16_t*>(VXImageGetSamplePointer(data->image, x, y, 1)) / 65535.0;
        const double want = code <= 0.04045 ? code / 12.92 : std::pow((code + 0.055) / 1.055, 2.4);
        EXPECT_NEAR(light, want, 1.0 / 65535.0) << x << "," << y;
    }

    // Merged again with the base and the bright bracket: the photo's white
    // stands `level` stops above the base's, so it gathered that much less
    // light.
    MergeOut again;
    VXRawFileSet set;
    ASSERT_TRUE(set.add(data->image, -level, true));
    VXImageOwner base = shoot(kStill[1], 16, false, 9), bright = shoot(kStill[2], 16, false, 10);
    ASSERT_TRUE(set.add(base.get(), 0.0f, false));
    ASSERT_TRUE(set.add(bright.get(), 2.0f, false));
    again.merger.setGhostLevel(0);
    again.merger.mAlign = false;
    again.merger.mBaseIndex = 1;
    VXImageRef merged = nullptr;
    ASSERT_EQ(again.merger.mergeSet(set, false, &merged), 0);
    again.image.reset(merged);
    EXPECT_NEAR(std::log2(again.merger.mRelativeExposures[0]), -level, 0.15);
    EXPECT_LT(logError(again), 0.05);
}

TEST(LumoraRawData, AnImageBecomesLightThroughItsProfileAndBadInputIsRefused) {
    VXImageOwner shot = shoot(kStill[1], 8, false, 3);
    VXLumoraRawData* data = nullptr;
    ASSERT_EQ(VXLumoraDecodeForGPUFromVXImage(shot.get(), 0, nullptr, 2, nullptr, &data), 0);
    std::unique_ptr<VXLumoraRawData, void (*)(VXLumoraRawData*)> held(data, VXLumoraRelease);
    EXPECT_FALSE(data->info.rawFile());
    EXPECT_EQ(data->info.encoding(), VXRawLinearImageInfo::kEncodingLinear);
    for (int x : {10, 100, 200})
        for (int c = 0; c < 3; ++c) {
            const double code = *VXImageGetSamplePointer(shot.get(), x, 40, c) / 255.0;
            const double want = code <= 0.04045 ? code / 12.92 : std::pow((code + 0.055) / 1.055, 2.4);
            EXPECT_NEAR(*reinterpret_cast<const uint16_t*>(VXImageGetSamplePointer(data->image, x, 40, c)) /
                            65535.0,
                        want, 2.0 / 65535.0);
        }

    // Another profile's colours are converted: Adobe RGB's pure green is
    // outside what sRGB's green reaches, so red and blue go negative
    // (clipped at 0) and green stays near full.
    VXImageRef green = nullptr;
    ASSERT_EQ(
        VXImageCreateWithParams2(VXRect{0, 0, 4, 4}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &green),
        0);
    VXImageOwner greenHeld(green);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                *VXImageGetSamplePointer(green, x, y, c) = c == 1 ? 200 : 0;
    VXColorProfileRef adobe = nullptr;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, &adobe), 0);
    VXLumoraRawData* converted = nullptr;
    ASSERT_EQ(VXLumoraDecodeForGPUFromVXImage(green, 0, adobe, 1, nullptr, &converted), 0);
    VXColorProfileRelease(adobe);
    std::unique_ptr<VXLumoraRawData, void (*)(VXLumoraRawData*)> heldConverted(converted, VXLumoraRelease);
    auto sample = [&](int c) {
        return *reinterpret_cast<const uint16_t*>(VXImageGetSamplePointer(converted->image, 1, 1, c)) /
               65535.0;
    };
    const double asSrgb = std::pow((200 / 255.0 + 0.055) / 1.055, 2.4);
    EXPECT_GT(sample(1), asSrgb);
    EXPECT_LT(sample(0), 0.01);

    // Bad input: no image, no record, a cancelled progress.
    VXRawLinearImageInfo info;
    data = reinterpret_cast<VXLumoraRawData*>(1);
    EXPECT_EQ(VXLumoraDecodeForGPULinearRGB(nullptr, 0, &info, &data), 1005);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(VXLumoraDecodeForGPULinearRGB(shot.get(), 0, nullptr, &data), 1005);
    EXPECT_EQ(VXLumoraDecodeForGPUFromVXImage(nullptr, 0, nullptr, 0, nullptr, &data), 1005);
    VXProgress* progress = nullptr;
    ASSERT_EQ(VXProgressCreate(&progress), 0);
    VXProgressCancel(progress);
    data = reinterpret_cast<VXLumoraRawData*>(1);
    EXPECT_EQ(VXLumoraDecodeForGPUFromVXImage(shot.get(), 0, nullptr, 0, progress, &data), 1007);
    EXPECT_EQ(data, nullptr);
    VXProgressRelease(progress);
    VXLumoraRelease(nullptr);
}

// The ghost judging's row kernel gives its portable loop's bytes on every
// build (places that disagree in colour or brightness, clipped and black
// display values, NaN, a row length no vector divides) and marks what the
// judging says: colour held by both, brightness where the other frame saw
// well, a clipped kept frame only against less than its white; bytes
// already marked stay marked.
TEST(RawMergeHDR, TheGhostRowGivesThePortableBytesOnEveryPath) {
    constexpr size_t kN = 203;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::normal_distribution<float> apart(0.0f, 1.0f);
    std::vector<float> keepLinear(kN * 3), otherLinear(kN * 3), keepRgb(kN * 3), otherRgb(kN * 3);
    std::vector<float> keepDisplay(kN), otherDisplay(kN), keepLog(kN), otherLog(kN);
    for (size_t x = 0; x < kN; ++x) {
        keepDisplay[x] = x % 7 == 0 ? 0.999f : x % 11 == 0 ? 0.001f : u(rng);
        otherDisplay[x] = x % 5 == 0 ? 0.999f : u(rng);
        keepLog[x] = -5.0f * u(rng);
        otherLog[x] = keepLog[x] + apart(rng);
        for (size_t c = 0; c < 3; ++c) {
            keepLinear[x * 3 + c] = u(rng) * 0.95f;
            otherLinear[x * 3 + c] = u(rng) * 0.95f;
            keepRgb[x * 3 + c] = -5.0f * u(rng);
            otherRgb[x * 3 + c] = keepRgb[x * 3 + c] + apart(rng);
        }
    }
    keepDisplay[60] = std::nanf("");
    otherLinear[61 * 3 + 1] = std::nanf("");
    otherLog[62] = std::nanf("");
    std::vector<float> weights(4097);
    for (size_t k = 0; k < weights.size(); ++k) {
        const float z = float(k) / 4096.0f;
        weights[k] = z >= 0.985f || z <= 0.004f ? 0.0f : std::exp(-12.5f * (z - 0.5f) * (z - 0.5f)) + 1e-4f;
    }
    vxrawmerge::GhostRow row;
    row.keepLinear = keepLinear.data();
    row.otherLinear = otherLinear.data();
    row.keepRgb = keepRgb.data();
    row.otherRgb = otherRgb.data();
    row.keepDisplay = keepDisplay.data();
    row.otherDisplay = otherDisplay.data();
    row.keepLog = keepLog.data();
    row.otherLog = otherLog.data();
    row.weights = weights.data();
    row.weightSteps = 4096;
    row.clipLow = 0.004f;
    row.clipHigh = 0.985f;
    row.stops = 0.75f;
    row.noise = 0.02f;
    row.whiteMeanLog = -1.5f;
    auto judge = [&] {
        std::vector<uint8_t> map(kN, 0);
        for (size_t x = 0; x < kN; x += 13)
            map[x] = 255;
        vxrawmerge::ghostRow(row, kN, map.data());
        return map;
    };
    const std::vector<uint8_t> portable = [&] {
        stng::testing::ScopedKernelPath scope(0);
        return judge();
    }();
    const auto marked = size_t(std::count(portable.begin(), portable.end(), 255));
    EXPECT_GT(marked, kN / 4);
    EXPECT_LT(marked, kN * 3 / 4);
    stng::testing::ExpectSameOnEveryPath(judge);

    // Hand-set places: (keep display, other display, other log over the
    // kept one's, other's green log over the kept one's, other's green
    // light, whether it is marked).
    struct Place {
        float zb, zi, logApart, greenApart, otherGreen;
        uint8_t expected;
    };
    const Place places[] = {
        {0.5f, 0.5f, 0.0f, 2.0f, 0.5f, 255},        // colour alone
        {0.5f, 0.5f, 0.0f, 2.0f, 0.95f, 0},         // colour in a channel one frame does not hold
        {0.5f, 0.5f, 2.0f, 0.0f, 0.5f, 255},        // brightness
        {0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0},          // within the threshold
        {0.5f, 0.999f, 2.0f, 0.0f, 0.5f, 0},        // the other frame did not see the place
        {0.999f, 0.5f, -2.0f, 0.0f, 0.5f, 255},     // less than the clipped kept frame's white
        {0.999f, 0.5f, 1.0f, 0.0f, 0.5f, 0},        // more than it
        {0.001f, 0.5f, 2.0f, 0.0f, 0.5f, 0},        // the kept frame black
        {0.5f, 0.5f, 0.0f, 2.0f, std::nanf(""), 0}, // a NaN light gives no threshold
    };
    for (size_t p = 0; p < std::size(places); ++p) {
        const size_t x = 1 + p;
        keepDisplay[x] = places[p].zb;
        otherDisplay[x] = places[p].zi;
        // Against the white where the kept frame clipped.
        otherLog[x] = (places[p].zb > 0.9f ? row.whiteMeanLog : keepLog[x]) + places[p].logApart;
        for (size_t c = 0; c < 3; ++c) {
            keepLinear[x * 3 + c] = otherLinear[x * 3 + c] = 0.5f;
            otherRgb[x * 3 + c] = keepRgb[x * 3 + c];
        }
        otherLinear[x * 3 + 1] = places[p].otherGreen;
        otherRgb[x * 3 + 1] += places[p].greenApart;
    }
    stng::testing::ForEachKernelPath([&](const char* path) {
        const std::vector<uint8_t> map = judge();
        for (size_t p = 0; p < std::size(places); ++p)
            EXPECT_EQ(int(map[1 + p]), int(places[p].expected)) << path << ", place " << p;
        for (size_t x = 0; x < kN; x += 13)
            EXPECT_EQ(map[x], 255) << path;
    });
}

// The ghost places' lay-over gives its portable loop's bytes on every build
// (soft values of 0, partial and beyond full, clipped and NaN display values,
// a row length no vector divides) and leaves clipped places and places
// outside the map as they were.
TEST(RawMergeHDR, TheGhostLayOverGivesThePortableBytesOnEveryPath) {
    constexpr size_t kN = 203;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> soft(kN), display(kN), keep(kN * 3), merged(kN * 3);
    for (size_t x = 0; x < kN; ++x) {
        // Runs of places outside the map, as most of a frame is.
        soft[x] = (x / 17) % 3 == 0 ? 0.0f : u(rng);
        display[x] = x % 9 == 0 ? 0.999f : u(rng);
        for (size_t c = 0; c < 3; ++c) {
            keep[x * 3 + c] = u(rng);
            merged[x * 3 + c] = 4.0f * u(rng);
        }
    }
    display[40] = std::nanf("");
    soft[40] = 0.5f;
    const float inverse = 0.3f, clipHigh = 0.985f;
    auto layOver = [&] {
        std::vector<float> out = merged;
        vxrawmerge::ghostBlendRow(soft.data(), display.data(), keep.data(), inverse, clipHigh, kN,
                                  out.data());
        std::vector<uint32_t> bits(out.size());
        std::memcpy(bits.data(), out.data(), out.size() * sizeof(float));
        return bits;
    };
    stng::testing::ExpectSameOnEveryPath(layOver);
    stng::testing::ForEachKernelPath([&](const char* path) {
        std::vector<float> out = merged;
        vxrawmerge::ghostBlendRow(soft.data(), display.data(), keep.data(), inverse, clipHigh, kN,
                                  out.data());
        size_t blended = 0;
        for (size_t x = 0; x < kN; ++x) {
            const float a = std::min(1.0f, soft[x] * 1.5f);
            for (size_t c = 0; c < 3; ++c) {
                const size_t i = x * 3 + c;
                if (a > 0 && display[x] < clipHigh) {
                    EXPECT_FLOAT_EQ(out[i], merged[i] * (1.0f - a) + keep[i] * inverse * a)
                        << path << " " << x;
                    blended += c == 0;
                } else {
                    EXPECT_EQ(out[i], merged[i]) << path << " " << x;
                }
            }
        }
        EXPECT_GT(blended, kN / 3) << path;
    });
}

// The radiance merge's row kernel gives its portable loop's bytes on every
// build: places every frame weighs, places only some see, places none sees
// (clipped bright, black dark), NaN display values and a row length no
// vector divides.
TEST(RawMergeHDR, TheRadianceRowGivesThePortableBytesOnEveryPath) {
    constexpr int kFrames = 3;
    constexpr size_t kN = 203;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> display[kFrames], linear[kFrames];
    for (int i = 0; i < kFrames; ++i) {
        display[i].resize(kN);
        linear[i].resize(kN * 3);
        for (size_t x = 0; x < kN; ++x) {
            float z = u(rng);
            // Every seventh place clipped in every frame, every eleventh
            // black in every frame, one NaN.
            if (x % 7 == 0) z = 0.999f;
            if (x % 11 == 0) z = 0.001f;
            if (x == 50 && i == 1) z = std::nanf("");
            display[i][x] = z;
            for (int c = 0; c < 3; ++c)
                linear[i][x * 3 + size_t(c)] = u(rng) * 0.9f + 0.01f * float(c);
        }
    }
    std::vector<float> weights(4097);
    for (size_t k = 0; k < weights.size(); ++k) {
        const float z = float(k) / 4096.0f;
        weights[k] = z >= 0.985f || z <= 0.004f ? 0.0f : std::exp(-12.5f * (z - 0.5f) * (z - 0.5f)) + 1e-4f;
    }
    const float rel[kFrames] = {0.25f, 1.0f, 4.0f}, inverse[kFrames] = {4.0f, 1.0f, 0.25f};
    const float* disp[kFrames] = {display[0].data(), display[1].data(), display[2].data()};
    const float* lin[kFrames] = {linear[0].data(), linear[1].data(), linear[2].data()};
    vxrawmerge::RadianceRow row;
    row.display = disp;
    row.linear = lin;
    row.relative = rel;
    row.inverse = inverse;
    row.frames = kFrames;
    row.darkest = 0;
    row.brightest = 2;
    row.weights = weights.data();
    row.weightSteps = 4096;
    row.clipLow = 0.004f;
    row.clipHigh = 0.985f;
    auto bytes = [&] {
        std::vector<float> out(kN * 3, -1.0f);
        vxrawmerge::radianceRow(row, kN, out.data());
        std::vector<uint32_t> bits(out.size());
        std::memcpy(bits.data(), out.data(), out.size() * sizeof(float));
        return bits;
    };
    stng::testing::ExpectSameOnEveryPath(bytes);
    // What the places none sees take: the darkest frame's light where it
    // clipped, the brightest's where it is black.
    std::vector<float> out(kN * 3);
    vxrawmerge::radianceRow(row, kN, out.data());
    EXPECT_FLOAT_EQ(out[7 * 3], linear[0][7 * 3] * 4.0f);
    EXPECT_FLOAT_EQ(out[11 * 3 + 1], linear[2][11 * 3 + 1] * 0.25f);
    // A place all three see: their light over their exposures, weighted.
    const size_t x = 1;
    float r = 0, wsum = 0;
    for (int i = 0; i < kFrames; ++i) {
        const float wt = weights[size_t(int(display[i][x] * 4096.0f + 0.5f))];
        if (wt <= 0) continue;
        r += linear[i][x * 3] * wt;
        wsum += wt * rel[i];
    }
    ASSERT_GT(wsum, 0.0f);
    EXPECT_FLOAT_EQ(out[x * 3], r * (1.0f / wsum));

    // The whole merge gives the same bytes on every path.
    stng::testing::ExpectSameOnEveryPath([] {
        MergeOut m;
        mergeInto(&m, {{-2, 0, 0, true, 0}, {0, 0, 0, true, 1}, {2, 0, 0, true, 2}}, 16, false, 2, true);
        EXPECT_EQ(m.result, 0);
        std::vector<uint16_t> pixels(size_t(kW) * kH * 3);
        for (int y = 0; y < kH; ++y)
            std::memcpy(&pixels[size_t(y) * kW * 3], VXImageGetSamplePointer(m.image.get(), 0, y, 0),
                        size_t(kW) * 6);
        return pixels;
    });
}
