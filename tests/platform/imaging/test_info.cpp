/*
 * Checks that tiles and colour profiles survive a trip through a CoreFoundation dictionary, and
 * that malformed dictionaries are refused with a definite error code. The round trips build an
 * object, copy out its info dictionary, create a second object from that and compare the two. The
 * tile refusals start from a hand-built dictionary and spoil one entry at a time. Everything here
 * is reference-counted, so the tests release what they create or copy.
 */
#include "vx/imaging/VXImagingInfo.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Leaves out "data", so a test can add, remove or replace an entry to make its case. The caller
// owns the result and must release it.
CFMutableDictionaryRef tileInfo(int32_t x, int32_t y, int32_t w, int32_t h, int32_t planes, int32_t depth) {
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks);
    const std::pair<const char*, int32_t> values[] = {{"x", x},      {"y", y},           {"width", w},
                                                      {"height", h}, {"planes", planes}, {"depth", depth}};
    for (const auto& [key, value] : values) {
        CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
        CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
        CFDictionarySetValue(d, k, n);
        // The dictionary's callbacks have retained key and value, so keeping these references
        // would leak them.
        CFRelease(n);
        CFRelease(k);
    }
    return d;
}

} // namespace

TEST(VXImagingInfo, TilesTravelAsDictionaries) {
    VXTileRef tile = nullptr;
    ASSERT_EQ(VXTileCreateWithParams({512, 1024, 3, 2}, 4, 16, &tile), kVXNoErr);
    auto* samples = static_cast<uint16_t*>(VXTileGetData(tile));
    // 3 wide, 2 high and 4 planes make 24 samples; the last is 23 * 1000 = 23000, which fits 16
    // bits.
    for (int i = 0; i < 3 * 2 * 4; ++i)
        samples[i] = uint16_t(i * 1000);
    CFDictionaryRef info = VXTileGetInfoCopy(tile);
    ASSERT_NE(info, nullptr);
    VXTileRef back = nullptr;
    ASSERT_EQ(VXTileCreateWithInfo(info, &back), kVXNoErr);
    EXPECT_TRUE(VXRectEqual(VXTileGetBounds(back), VXRect{512, 1024, 3, 2}));
    EXPECT_EQ(VXTileGetDepth(back), 16);
    EXPECT_EQ(std::memcmp(VXTileGetData(back), VXTileGetData(tile), VXTileGetByteSize(tile)), 0);
    CFRelease(info);
    VXTileRelease(back);
    // A request carries no pixels and reads as a zeroed tile.
    info = VXTileGetInfoCopy(tile, false);
    ASSERT_EQ(VXTileCreateWithInfo(info, &back), kVXNoErr);
    // Sample 5 was 5000 in the source tile, so a zero shows that the pixels stayed behind.
    EXPECT_EQ(static_cast<uint16_t*>(VXTileGetData(back))[5], 0);
    CFRelease(info);
    VXTileRelease(back);
    VXTileRelease(tile);
}

TEST(VXImagingInfo, TileInfoFromAPeerIsChecked) {
    VXTileRef tile = nullptr;
    // Pixel data of the wrong length.
    CFMutableDictionaryRef d = tileInfo(0, 0, 4, 4, 3, 8);
    // 4 * 4 * 3 samples of 8 bits need 48 bytes, so 10 are too few.
    const uint8_t bytes[10] = {};
    CFDataRef data = CFDataCreate(nullptr, bytes, sizeof bytes);
    CFDictionarySetValue(d, CFSTR("data"), data);
    CFRelease(data);
    EXPECT_EQ(VXTileCreateWithInfo(d, &tile), kVXErrInternal);
    CFRelease(d);
    // A huge tile, a bad depth, a missing key, a real number where an integer belongs.
    d = tileInfo(0, 0, 100000, 100000, 4, 16);
    // Each number fits an int32, but 100000 * 100000 * 4 samples of 2 bytes come to 80,000,000,000
    // bytes, far beyond 32-bit arithmetic.
    EXPECT_EQ(VXTileCreateWithInfo(d, &tile), kVXErrImageTooLarge);
    CFRelease(d);
    d = tileInfo(0, 0, 4, 4, 3, 12);
    EXPECT_EQ(VXTileCreateWithInfo(d, &tile), kVXErrInternal);
    CFDictionaryRemoveValue(d, CFSTR("depth"));
    EXPECT_EQ(VXTileCreateWithInfo(d, &tile), kVXErrInternal);
    const double real = 8.0;
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberFloat64Type, &real);
    // 8.0 converts to an integer without loss, so the refusal has to come from the number's type
    // and not from its value.
    CFDictionarySetValue(d, CFSTR("depth"), n);
    CFRelease(n);
    EXPECT_EQ(VXTileCreateWithInfo(d, &tile), kVXErrInternal);
    CFRelease(d);
    // No refused call may write to the out parameter, so there is nothing to release.
    EXPECT_EQ(tile, nullptr);
}

TEST(VXImagingInfo, ColourProfilesTravelAsDictionaries) {
    VXColorProfileRef profile = nullptr;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, &profile), kVXNoErr);
    CFDictionaryRef info = VXColorProfileGetInfoCopy(profile);
    ASSERT_NE(info, nullptr);
    VXColorProfileRef back = nullptr;
    ASSERT_EQ(VXColorProfileCreateWithInfo(info, &back), kVXNoErr);
    EXPECT_TRUE(VXColorProfileEqual(back, profile));
    EXPECT_EQ(VXColorProfileGetStandard(back), kVXColorProfileAdobeRGB);
    CFRelease(info);
    VXColorProfileRelease(back);
    VXColorProfileRelease(profile);
    CFMutableDictionaryRef empty = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                             &kCFTypeDictionaryValueCallBacks);
    EXPECT_EQ(VXColorProfileCreateWithInfo(empty, &back), kVXErrColorProfile);
    CFRelease(empty);
}
