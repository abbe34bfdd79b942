// The resize view's preview: the stack's images as the screen shows them.

#include <cmath>
#include <cstring>
#include <vector>

#include "gxview_stand.h"
#include "pcpixelcreator.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

using namespace gxviewtest;

namespace {

// One pixel of `planes` samples (transparency last) at `depth` bits.
VXImageOwner onePixel(int32_t depth, int32_t planes, int32_t alpha, const std::vector<uint16_t>& samples) {
    const VXRect bounds{0, 0, 1, 1};
    std::vector<uint8_t> bytes(size_t(planes) * size_t(depth / 8));
    for (int32_t p = 0; p < planes; ++p) {
        if (depth == 16)
            std::memcpy(bytes.data() + 2 * p, &samples[size_t(p)], 2);
        else
            bytes[size_t(p)] = uint8_t(samples[size_t(p)]);
    }
    VXImageRef memory = nullptr, copy = nullptr;
    EXPECT_EQ(0, VXImageCreateMemory(bounds, depth, planes,
                                     planes - alpha == 1 ? kVXColorSpaceGray : kVXColorSpaceRGB, alpha,
                                     bytes.data(), 0, &memory));
    EXPECT_EQ(0, VXImageCreateCopy(memory, &copy));
    VXImageRelease(memory);
    return VXImageOwner(copy);
}

} // namespace

TEST(GXViewPreview, DisplayImageShowsEveryDepthAndLayoutTheStackMakes) {
    struct Case {
        const char* name;
        int32_t depth, planes, alpha;
        std::vector<uint16_t> samples;
        QRgb expected;
    };
    // Neutrals keep their value (within the two profiles' rounding);
    // 16-bit samples use the full range.
    const Case cases[] = {
        {"white 8", 8, 3, 0, {255, 255, 255}, qRgba(255, 255, 255, 255)},
        {"black 16", 16, 3, 0, {0, 0, 0}, qRgba(0, 0, 0, 255)},
        {"white 16", 16, 3, 0, {65535, 65535, 65535}, qRgba(255, 255, 255, 255)},
        {"grey with alpha", 8, 4, 1, {255, 255, 255, 128}, qRgba(255, 255, 255, 128)},
        {"one grey plane", 8, 1, 0, {200}, qRgba(200, 200, 200, 255)},
    };
    for (const Case& c : cases) {
        VXImageOwner image = onePixel(c.depth, c.planes, c.alpha, c.samples);
        const QImage shown = GXView::displayImage(image.get());
        ASSERT_EQ(QSize(1, 1), shown.size()) << c.name;
        const QRgb got = shown.pixel(0, 0);
        EXPECT_NEAR(qRed(c.expected), qRed(got), 1) << c.name;
        EXPECT_NEAR(qGreen(c.expected), qGreen(got), 1) << c.name;
        EXPECT_NEAR(qBlue(c.expected), qBlue(got), 1) << c.name;
        EXPECT_EQ(qAlpha(c.expected), qAlpha(got)) << c.name;
    }
    // A colour of the wide working space is brought into the screen's: the
    // same numbers show a more saturated colour.
    VXImageOwner colour = onePixel(8, 3, 0, {150, 110, 90});
    const QRgb c = GXView::displayImage(colour.get()).pixel(0, 0);
    EXPECT_GT(qRed(c) - qBlue(c), 150 - 90);
    EXPECT_TRUE(GXView::displayImage(nullptr).isNull());
}

// Without a soft proof the render is shown in the display's profile: a
// wider display shows the same colour with less saturated numbers; an empty
// name, or one that names no usable profile, shows sRGB.
TEST(GXViewPreview, TheScreenShowsTheDisplaysProfileElseSRGB) {
    VXImageOwner colour = onePixel(8, 3, 0, {150, 110, 90});
    const QRgb srgb = PCPixelCreator::displayImage(colour.get(), nullptr, QString()).pixel(0, 0);
    const QRgb wide =
        PCPixelCreator::displayImage(colour.get(), nullptr, QStringLiteral("Adobe RGB")).pixel(0, 0);
    const QRgb unknown =
        PCPixelCreator::displayImage(colour.get(), nullptr, QStringLiteral("/no/such/monitor.icc"))
            .pixel(0, 0);
    EXPECT_EQ(srgb, unknown);
    EXPECT_EQ(srgb, GXView::displayImage(colour.get()).pixel(0, 0));
    EXPECT_LT(qRed(wide) - qBlue(wide), qRed(srgb) - qBlue(srgb));
    // What the colour library makes of the working colour in that profile.
    VXColorProfileOwner working, adobe;
    ASSERT_EQ(kVXNoErr, VXColorProfileCreateStandard(kVXColorProfileProPhoto22, working.out()));
    ASSERT_EQ(kVXNoErr, VXColorProfileCreateWithName("Adobe RGB", adobe.out()));
    VXImageOwner expected = onePixel(8, 3, 0, {150, 110, 90});
    ASSERT_EQ(kVXNoErr,
              VXColorProfileConvertProfile2(working.get(), adobe.get(), expected.get(), expected.get(),
                                            VXImageGetBounds(expected.get()), 0, 2));
    const auto* sample = static_cast<const uint8_t*>(VXImageGetSamplePointer(expected.get(), 0, 0, 0));
    EXPECT_NEAR(sample[0], qRed(wide), 1);
    EXPECT_NEAR(sample[1], qGreen(wide), 1);
    EXPECT_NEAR(sample[2], qBlue(wide), 1);
}
