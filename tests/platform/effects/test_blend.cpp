// The normal layer blend: masks and opacities, a grey layer over colour, a
// transparent base, parts outside the images, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdint>

#include "vx/effects/VXEffectsBlend.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/imaging/VXImage.h"

namespace {

// Returns an owned image whose samples are all set from one fill byte. It checks with EXPECT
// because gtest's ASSERT macros only work in functions that return void. The bounds default to 8
// by 4, which the blend rectangles below rely on.
VXImageOwner make(int32_t depth, int32_t planes, int32_t transparency, int32_t colorSpace, uint8_t fill,
                  VXRect bounds = VXRect{0, 0, 8, 4}) {
    VXImageOwner image;
    EXPECT_EQ(VXImageCreateWithParams2(bounds, depth, planes, colorSpace, transparency, kVXImageInterleaved,
                                       image.out()),
              kVXNoErr);
    VXImageFill(image, fill);
    return image;
}

// Overwrites one plane, such as alpha after make() has filled all planes alike. It stores one byte
// per sample, so it fits 8-bit images only; rows and columns are counted from the bounds' origin,
// not from 0.
void setPlane8(VXImageRef image, int32_t plane, uint8_t value) {
    const VXRect b = VXImageGetBounds(image);
    for (int32_t y = b.y; y < b.y + b.height; ++y)
        for (int32_t x = b.x; x < b.x + b.width; ++x)
            *VXImageGetSamplePointer(image, x, y, plane) = value;
}

// Reads a single byte, so it is for 8-bit images; 16-bit ones go through at16 or sampleOf.
uint8_t at8(VXImageRef image, int32_t x, int32_t y, int32_t plane) {
    return *VXImageGetSamplePointer(image, x, y, plane);
}

} // namespace

TEST(EffectsBlend, OpacityMaskAndBaseTransparencyFollowTheOverRule) {
    // Layer: grey 200, alpha 255 (RGBA). Base: RGB 100. 50 % opacity and a
    // mask at 128 give a = 0.5 * 128 / 255.
    VXImageOwner layer = make(8, 4, 1, kVXColorSpaceRGB, 200);
    // With the layer itself opaque, opacity and mask are the only things that lower a.
    setPlane8(layer, 3, 255);
    VXImageOwner mask = make(8, 1, 0, kVXColorSpaceGray, 128);
    VXImageOwner base = make(8, 3, 0, kVXColorSpaceRGB, 100);
    ASSERT_EQ(VXEffectsBlendImagesWithOpacitiesAndMasks(layer, 0.5f, mask, base, 1.0f, nullptr,
                                                        VXRect{0, 0, 8, 4}, kVXBlendModeNormal),
              kVXNoErr);
    const double a = 0.5 * 128.0 / 255.0;
    // a is about 0.251, so the exact result is 125.1 and the stored byte 125. The tolerance of
    // 0.51 allows rounding to the nearest level and no more.
    EXPECT_NEAR(at8(base, 3, 2, 1), 100 + (200 - 100) * a, 0.51);

    // A half-transparent base: out alpha a + b (1 - a), colour weighted.
    VXImageOwner rgba = make(8, 4, 1, kVXColorSpaceRGB, 100);
    // Alpha 128 of 255 gives b = 0.502, so the colour result must be divided by the combined alpha
    // again.
    setPlane8(rgba, 3, 128);
    ASSERT_EQ(VXEffectsBlendImagesWithOpacitiesAndMasks(layer, 0.25f, nullptr, rgba, 1.0f, nullptr,
                                                        VXRect{0, 0, 8, 4}, kVXBlendModeNormal),
              kVXNoErr);
    // Worked through: out = 0.25 + 0.502 * 0.75 = 0.626, an alpha of 159.7. The colour is (200 *
    // 0.25 + 100 * 0.502 * 0.75) / 0.626 = 139.9, where an opaque base would have given 125.
    const double la = 0.25, b = 128.0 / 255.0, out = la + b * (1 - la);
    EXPECT_NEAR(at8(rgba, 0, 0, 3), out * 255, 0.51);
    EXPECT_NEAR(at8(rgba, 0, 0, 0), (200 * la + 100 * b * (1 - la)) / out, 0.51);
}

TEST(EffectsBlend, AGreyLayerSpreadsOverEveryColourPlaneOnlyInsideTheRectangle) {
    VXImageOwner layer = make(16, 1, 0, kVXColorSpaceGray, 255); // 65535, opaque
    VXImageOwner base = make(16, 3, 0, kVXColorSpaceRGB, 0);
    // Partly outside both images: only the common part changes.
    ASSERT_EQ(VXEffectsBlendImagesWithOpacitiesAndMasks(layer, 1.0f, nullptr, base, 1.0f, nullptr,
                                                        VXRect{6, -3, 10, 5}, kVXBlendModeNormal),
              kVXNoErr);
    // The sample pointer is a byte pointer, so a 16-bit sample needs the cast; reading through at8
    // would return half of it.
    auto at16 = [&](int32_t x, int32_t y, int32_t p) {
        return *reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(base, x, y, p));
    };
    // The rectangle covers x 6 to 15 and y -3 to 1; cut to the 8 by 4 images, x 6 to 7 and y 0 to
    // 1 remain. So (7, 1) changes, (5, 1) lies left of it and (7, 2) just below.
    for (int32_t p = 0; p < 3; ++p) {
        EXPECT_EQ(at16(7, 1, p), 65535);
        EXPECT_EQ(at16(5, 1, p), 0);
        EXPECT_EQ(at16(7, 2, p), 0);
    }
}

TEST(EffectsBlend, RefusesWhatItCannotBlend) {
    VXImageOwner rgb8 = make(8, 3, 0, kVXColorSpaceRGB, 10);
    VXImageOwner rgb16 = make(16, 3, 0, kVXColorSpaceRGB, 10);
    VXImageOwner grey8 = make(8, 1, 0, kVXColorSpaceGray, 10);
    const VXRect all{0, 0, 8, 4};
    struct Case {
        // These are plain references that own nothing; the VXImageOwner objects above must outlive
        // the array.
        VXImageRef layer, base;
        uint32_t mode;
        VXResult expected;
    } cases[] = {
        {rgb8, rgb8, vxBlendModeCode("what"), kVXErrNotSupported},
        {rgb16, rgb8, kVXBlendModeNormal, kVXErrInternal}, // depths differ
        {rgb8, grey8, kVXBlendModeNormal, kVXErrInternal}, // colour over grey
        {nullptr, rgb8, kVXBlendModeNormal, kVXErrInternal},
        {rgb8, nullptr, kVXBlendModeNormal, kVXErrInternal},
    };
    // Full opacities and no masks keep the other arguments plain, so a refusal comes from what the
    // case itself sets up.
    for (const Case& c : cases)
        EXPECT_EQ(VXEffectsBlendImagesWithOpacitiesAndMasks(c.layer, 1.0f, nullptr, c.base, 1.0f, nullptr,
                                                            all, c.mode),
                  c.expected);
    // NaN and out-of-range opacities are clamped, never undefined.
    EXPECT_EQ(VXEffectsBlendImagesWithOpacitiesAndMasks(grey8, std::nanf(""), nullptr, rgb8, 1.0f, nullptr,
                                                        all, kVXBlendModeNormal),
              kVXNoErr);
    EXPECT_EQ(at8(rgb8, 0, 0, 0), 10);
}

namespace {

// A pattern of every level over 8 or 16 bits, different in each plane.
void fillPattern(VXImageRef image, uint32_t seed) {
    const VXRect b = VXImageGetBounds(image);
    // Planes and depth are read from the image, so one function serves layers and bases with or
    // without alpha.
    const int32_t planes = VXImageGetNumPlanes(image), depth = VXImageGetDepth(image);
    for (int32_t y = b.y; y < b.y + b.height; ++y)
        for (int32_t x = b.x; x < b.x + b.width; ++x)
            for (int32_t p = 0; p < planes; ++p) {
                // The plane enters as p + 1 so that the seed also reaches plane 0; with p alone,
                // two images filled from different seeds would share their first plane. The shifts
                // and the multiplication then mix the high bits down, because only the low 8 or 16
                // are stored.
                uint32_t h = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u) ^ (uint32_t(p + 1) * seed);
                h ^= h >> 13;
                h *= 0x5bd1e995u;
                h ^= h >> 15;
                uint8_t* at = VXImageGetSamplePointer(image, x, y, p);
                if (depth == 16)
                    *reinterpret_cast<uint16_t*>(at) = uint16_t(h);
                else
                    *at = uint8_t(h);
            }
}

// Widens a sample of either depth to 32 bits, in the image's own levels, so the comparisons below
// need no branch on depth.
uint32_t sampleOf(VXImageRef image, int32_t x, int32_t y, int32_t p) {
    const uint8_t* at = VXImageGetSamplePointer(image, x, y, p);
    return VXImageGetDepth(image) == 16 ? *reinterpret_cast<const uint16_t*>(at) : *at;
}

} // namespace

// The normal mode is the over rule to the byte (what the watermark stamps
// have always written), and pass-through is normal; every table entry is a
// layer with its own transparency over an opaque and a transparent base.
TEST(EffectsBlend, NormalModeKeepsTheOverRuleToTheByte) {
    for (int32_t depth : {8, 16}) {
        for (int32_t baseAlpha : {0, 1}) {
            // Kept as float because the expected values must repeat single-precision arithmetic;
            // doubles could round to another level.
            const float kMax = depth == 16 ? 65535.0f : 255.0f;
            VXImageOwner layer = make(depth, 4, 1, kVXColorSpaceRGB, 0, VXRect{0, 0, 23, 7});
            fillPattern(layer, 7);
            VXImageOwner base =
                make(depth, 3 + baseAlpha, baseAlpha, kVXColorSpaceRGB, 0, VXRect{0, 0, 23, 7});
            fillPattern(base, 11);
            VXImageOwner before, passed;
            // The blend writes into its base, so the expected values need the samples from before.
            // The second copy gives the pass-through run the same starting point.
            ASSERT_EQ(VXImageCreateCopy(base, before.out()), kVXNoErr);
            ASSERT_EQ(VXImageCreateCopy(base, passed.out()), kVXNoErr);
            const VXRect all{0, 0, 23, 7};
            ASSERT_EQ(VXEffectsBlendImagesWithOpacitiesAndMasks(layer, 0.6f, nullptr, base, 1.0f, nullptr,
                                                                all, kVXBlendModeNormal),
                      kVXNoErr);
            ASSERT_EQ(VXEffectsBlendImagesWithOpacitiesAndMasks(layer, 0.6f, nullptr, passed, 1.0f, nullptr,
                                                                all, VXEffectsBlendModeCode(25)),
                      kVXNoErr);
            for (int32_t y = 0; y < 7; ++y)
                for (int32_t x = 0; x < 23; ++x) {
                    // The sample is multiplied by 1 / kMax rather than divided by kMax. The two
                    // can differ in the last float bit, and this comparison allows no difference
                    // at all.
                    const float a = 0.6f * (float(sampleOf(layer, x, y, 3)) * (1.0f / kMax));
                    // A base without a transparency plane counts as fully opaque.
                    const float b = baseAlpha ? float(sampleOf(before, x, y, 3)) * (1.0f / kMax) : 1.0f;
                    const float out = a + b * (1.0f - a);
                    for (int32_t p = 0; p < 3; ++p) {
                        const float l = float(sampleOf(layer, x, y, p)), d = float(sampleOf(before, x, y, p));
                        uint32_t want = uint32_t(sampleOf(before, x, y, p));
                        // With b = 1 the two formulas are equal on paper, but they round
                        // differently in float, so each kind of base has its own. Adding 0.5
                        // before the cast, which truncates, rounds half up: 130.5 becomes 131.
                        // Where a is 0, want stays the untouched base sample.
                        if (a > 0 && !baseAlpha)
                            want = uint32_t(std::min(kMax, d + (l - d) * a + 0.5f));
                        else if (a > 0 && out > 0)
                            want =
                                uint32_t(std::clamp((l * a + d * (b * (1.0f - a))) / out + 0.5f, 0.0f, kMax));
                        ASSERT_EQ(sampleOf(base, x, y, p), want) << depth << " " << x << "," << y << " " << p;
                        ASSERT_EQ(sampleOf(passed, x, y, p), want);
                    }
                }
        }
    }
}

// Every mode over an opaque base gives what the local adjustments' blend
// gives for the same pair (one blend serves both), within a level; over a
// transparent base, what shows is the layer itself.
TEST(EffectsBlend, EveryModeBlendsLikeTheLocalAdjustments) {
    for (int32_t depth : {8, 16}) {
        const VXRect all{0, 0, 19, 5};
        VXImageOwner top = make(depth, 3, 0, kVXColorSpaceRGB, 0, all);
        fillPattern(top, 3);
        VXImageOwner original = make(depth, 3, 0, kVXColorSpaceRGB, 0, all);
        fillPattern(original, 5);
        // Indexes 1 to 24 are compared here; 25 is the pass-through mode that the test above holds
        // against normal.
        for (int32_t mode = 1; mode < 25; ++mode) {
            VXImageOwner base, local;
            // Each mode starts from fresh copies, since a base already blended by the previous
            // mode would spoil the comparison.
            ASSERT_EQ(VXImageCreateCopy(original, base.out()), kVXNoErr);
            ASSERT_EQ(VXImageCreateCopy(original, local.out()), kVXNoErr);
            ASSERT_EQ(VXEffectsBlendImagesWithOpacitiesAndMasks(top, 0.7f, nullptr, base, 1.0f, nullptr, all,
                                                                VXEffectsBlendModeCode(mode)),
                      kVXNoErr)
                << mode;
            // Code and index must convert back and forth without loss, as one blend is called by
            // code and the other by index.
            EXPECT_EQ(VXEffectsBlendModeIndex(VXEffectsBlendModeCode(mode)), mode);
            // This call takes the original and the top as inputs and writes to a separate image,
            // while the one above blends into its base.
            ASSERT_EQ(
                VXEffectsBlendThroughMask(original, top, nullptr, 0.7f, mode, VXEffectsBlendLimits{}, local),
                kVXNoErr);
            // The samples are unsigned, so both are cast to signed before subtracting; a small
            // negative difference would otherwise wrap to a huge one.
            int32_t worst = 0;
            for (int32_t y = 0; y < all.height; ++y)
                for (int32_t x = 0; x < all.width; ++x)
                    for (int32_t p = 0; p < 3; ++p)
                        worst = std::max(worst, std::abs(int32_t(sampleOf(base, x, y, p)) -
                                                         int32_t(sampleOf(local, x, y, p))));
            EXPECT_LE(worst, 1) << "mode " << mode << " at " << depth << " bits";
        }
        // Multiply over a fully transparent base: the layer as it is.
        VXImageOwner clear = make(depth, 4, 1, kVXColorSpaceRGB, 0, all);
        // With base alpha 0 and layer alpha 1, out is 1 and the base has no weight. If its black
        // samples took part in the multiplication, the result would be black instead of the layer.
        ASSERT_EQ(VXEffectsBlendImagesWithOpacitiesAndMasks(top, 1.0f, nullptr, clear, 1.0f, nullptr, all,
                                                            vxBlendModeCode("mul ")),
                  kVXNoErr);
        for (int32_t p = 0; p < 3; ++p)
            EXPECT_EQ(sampleOf(clear, 4, 2, p), sampleOf(top, 4, 2, p));
        // Transparency is written too: the covered pixel must end up fully opaque.
        EXPECT_EQ(sampleOf(clear, 4, 2, 3), depth == 16 ? 65535u : 255u);
    }
}
