// The normal layer blend: masks and opacities, a grey layer over colour, a
// transparent base, parts outside the images, and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "vx/effects/VXEffectsBlend.h"
#include "vx/imaging/VXImage.h"

namespace {

VXImageOwner make(int32_t depth, int32_t planes, int32_t transparency, int32_t colorSpace, uint8_t fill,
                  VXRect bounds = VXRect{0, 0, 8, 4}) {
    VXImageOwner image;
    EXPECT_EQ(VXImageCreateWithParams2(bounds, depth, planes, colorSpace, transparency, kVXImageInterleaved,
                                       image.out()),
              kVXNoErr);
    VXImageFill(image, fill);
    return image;
}

void setPlane8(VXImageRef image, int32_t plane, uint8_t value) {
    const VXRect b = VXImageGetBounds(image);
    for (int32_t y = b.y; y < b.y + b.height; ++y)
        for (int32_t x = b.x; x < b.x + b.width; ++x)
            *VXImageGetSamplePointer(image, x, y, plane) = value;
}

uint8_t at8(VXImageRef image, int32_t x, int32_t y, int32_t plane) {
    return *VXImageGetSamplePointer(image, x, y, plane);
}

} // namespace

TEST(EffectsBlend, OpacityMaskAndBaseTransparencyFollowTheOverRule) {
    // Layer: grey 200, alpha 255 (RGBA). Base: RGB 100. 50 % opacity and a
    // mask at 128 give a = 0.5 * 128 / 255.
    VXImageOwner layer = make(8, 4, 1, kVXColorSpaceRGB, 200);
    setPlane8(layer, 3, 255);
    VXImageOwner mask = make(8, 1, 0, kVXColorSpaceGray, 128);
    VXImageOwner base = make(8, 3, 0, kVXColorSpaceRGB, 100);
    ASSERT_EQ(VXEffectsBlendImagesWithOpacitiesAndMasks(layer, 0.5f, mask, base, 1.0f, nullptr,
                                                        VXRect{0, 0, 8, 4}, kVXBlendModeNormal),
              kVXNoErr);
    const double a = 0.5 * 128.0 / 255.0;
    EXPECT_NEAR(at8(base, 3, 2, 1), 100 + (200 - 100) * a, 0.51);

    // A half-transparent base: out alpha a + b (1 - a), colour weighted.
    VXImageOwner rgba = make(8, 4, 1, kVXColorSpaceRGB, 100);
    setPlane8(rgba, 3, 128);
    ASSERT_EQ(VXEffectsBlendImagesWithOpacitiesAndMasks(layer, 0.25f, nullptr, rgba, 1.0f, nullptr,
                                                        VXRect{0, 0, 8, 4}, kVXBlendModeNormal),
              kVXNoErr);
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
    auto at16 = [&](int32_t x, int32_t y, int32_t p) {
        return *reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(base, x, y, p));
    };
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
    const uint32_t multiply = (uint32_t('m') << 24) | (uint32_t('u') << 16) | (uint32_t('l') << 8) | 't';
    struct Case {
        VXImageRef layer, base;
        uint32_t mode;
        VXResult expected;
    } cases[] = {
        {rgb8, rgb8, multiply, kVXErrNotSupported},
        {rgb16, rgb8, kVXBlendModeNormal, kVXErrInternal}, // depths differ
        {rgb8, grey8, kVXBlendModeNormal, kVXErrInternal}, // colour over grey
        {nullptr, rgb8, kVXBlendModeNormal, kVXErrInternal},
        {rgb8, nullptr, kVXBlendModeNormal, kVXErrInternal},
    };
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
