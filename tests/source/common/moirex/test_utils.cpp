#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MXUtils.h"
#include "moirex_test_util.h"

using namespace moirextest;

TEST(MXRectTest, IntersectionOffsetAndSize) {
    struct Row {
        MXRect a, b;
        bool overlaps;
        MXRect out;
    };
    const Row rows[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, true, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {0, 10, 10, 20}, false, {0, 0, 0, 0}}, // touching along an edge
        {{0, 0, 10, 10}, {20, 20, 30, 30}, false, {0, 0, 0, 0}},
        {{-5, -5, 5, 5}, {0, 0, 10, 10}, true, {0, 0, 5, 5}},
    };
    for (const auto& r : rows) {
        MXRect out{1, 2, 3, 4};
        EXPECT_EQ(MXRectIntersect(r.a, r.b, &out), r.overlaps);
        EXPECT_EQ(out, r.out);
    }
    MXRect r = MXRectFromOriginSize({10, 20, 30, 40});
    EXPECT_EQ(r, (MXRect{20, 10, 60, 40}));
    EXPECT_EQ(MXRectWidth(r), 30);
    EXPECT_EQ(MXRectHeight(r), 40);
    MXRectOffset(&r, -10, 5);
    EXPECT_EQ(r, (MXRect{25, 0, 65, 30}));
    EXPECT_TRUE(MXRectIsEmpty(MXRect{0, 5, 10, 5}));
    EXPECT_FALSE(MXRectIsEmpty(r));
    EXPECT_TRUE(MXNearlyEqual(1.0, 1.0005, 0.001));
    EXPECT_FALSE(MXNearlyEqual(1.0, 1.002, 0.001));
}

TEST(MXDictTest, IntegersAndRealsAreNeverConverted) {
    CFRef<CFMutableDictionaryRef> d(newDict());
    EXPECT_TRUE(MXDictAddInt(d, CFSTR("int"), 300));
    EXPECT_TRUE(MXDictAddDouble(d, CFSTR("real"), 300.0));
    EXPECT_TRUE(MXDictAddBool(d, CFSTR("bool"), true));
    EXPECT_EQ(MXDictGetInt(d, CFSTR("int"), -1), 300);
    EXPECT_EQ(MXDictGetInt(d, CFSTR("real"), -1), -1);
    EXPECT_EQ(MXDictGetDouble(d, CFSTR("real"), -1), 300.0);
    EXPECT_EQ(MXDictGetDouble(d, CFSTR("int"), -1), -1);
    EXPECT_FALSE(MXDictGetBool(d, CFSTR("int"), false));
    EXPECT_TRUE(MXDictGetBool(d, CFSTR("bool"), false));
    EXPECT_EQ(MXDictGetInt(d, CFSTR("missing"), 7), 7);
    // The stored kinds are what a property list writes.
    CFNumberRef i = static_cast<CFNumberRef>(CFDictionaryGetValue(d, CFSTR("int")));
    CFNumberRef r = static_cast<CFNumberRef>(CFDictionaryGetValue(d, CFSTR("real")));
    EXPECT_FALSE(CFNumberIsFloatType(i));
    EXPECT_TRUE(CFNumberIsFloatType(r));
    // Adding a key twice keeps the first value.
    MXDictAddInt(d, CFSTR("int"), 5);
    EXPECT_EQ(MXDictGetInt(d, CFSTR("int"), -1), 300);
}

TEST(RoundPixelsTest, SinglePrecisionHalfUpAndEdgeByEdgeExtents) {
    struct Row {
        double in, out;
    };
    const Row rows[] = {{0.0, 0},
                        {0.49, 0},
                        {0.5, 1},
                        {2.5, 3},
                        {1999.6, 2000},
                        // Below zero it still rounds half up, never toward zero.
                        {-0.4, 0},
                        {-0.5, 0},
                        {-0.7, -1},
                        {-1.6, -2},
                        {-9.2, -9},
                        {-9.5, -9},
                        {-9.7, -10},
                        // 4.4999999 is 4.5 in single precision
                        {4.4999999, 5}};
    for (const auto& r : rows)
        EXPECT_EQ(roundPixels(r.in), r.out) << r.in;
    // Values that no integer holds stay out of every range instead of wrapping.
    EXPECT_TRUE(std::isnan(roundPixels(std::nan(""))));
    EXPECT_GT(roundPixels(1e300), 1e299);
    EXPECT_EQ(clampToUInt32(1e300), 4294967295u);
    EXPECT_EQ(clampToUInt32(std::nan("")), 0u);
    EXPECT_EQ(clampToUInt32(-5), 0u);
    // Edge by edge: [0.5, 2.0) at scale 1 covers pixel 1 only.
    EXPECT_EQ(pixelExtent(0.5, 1.5, 1.0), 1);
    EXPECT_EQ(pixelExtent(0, 3.4, 1.0), 3);
    EXPECT_EQ(pixelExtent(10, 100, 0.5), 50);
}

TEST(RoundPixelsTest, SpanExtentDoesNotDependOnWhereTheSpanLies) {
    // A span's pixel extent is the same on either side of the origin: tiles
    // and margins that start left of or above the image keep their size.
    struct Row {
        double origin, length, scale;
        int extent;
    };
    const Row rows[] = {{-9.7, 10, 1, 10}, {0.3, 10, 1, 10},  {-1.2, 2, 1, 2},        {-0.5, 1, 1, 1},
                        {-8, 16, 2.5, 40}, {-3.3, 3.3, 1, 3}, {-100.25, 20.5, 2, 41}, {-7, 7, 0.5, 3}};
    for (const auto& r : rows) {
        EXPECT_EQ(pixelExtent(r.origin, r.length, r.scale), r.extent)
            << r.origin << " " << r.length << " x" << r.scale;
        // Moving a span by whole pixels moves its first pixel by as many.
        EXPECT_EQ(roundPixels(r.origin * r.scale - 64), roundPixels(r.origin * r.scale) - 64) << r.origin;
    }
}
