// The pixel machinery under the wrap border: rectangle copies (straight,
// nearest, through the engine) with mirroring, the box blur and the overlay
// tint; and what they make of the border: tinted pieces, 16-bit borders and
// the cached pieces reused until a setting changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "MXRectOps.h"
#include "glue_test_util.h"

using namespace gluetest;

namespace {

// A tile over a vector the test owns.
struct TileOver {
    std::vector<uint8_t> bytes;
    MXImageTile tile;
    TileOver(int w, int h, int channels, int bps, bool alpha) {
        tile.setup(MXScene(1, 1, 0, 0, w, h), channels, bps, alpha);
        bytes.assign(size_t(tile.rowBytes) * h, 0);
        tile.externalData = bytes.data();
    }
    template <typename T> T at(int x, int y, int c) const {
        T v;
        std::memcpy(&v,
                    bytes.data() + size_t(y) * tile.rowBytes + (size_t(x) * tile.channels + c) * sizeof(T),
                    sizeof(T));
        return v;
    }
    template <typename T> void set(int x, int y, int c, T v) {
        std::memcpy(bytes.data() + size_t(y) * tile.rowBytes + (size_t(x) * tile.channels + c) * sizeof(T),
                    &v, sizeof(T));
    }
};

std::vector<uint8_t> sequence(size_t n) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t(1));
    return v;
}

} // namespace

TEST(GlueRectOps, EqualRectanglesCopyByteForByteWhateverTheMethod) {
    // 2-channel 8-bit pixels, 6 x 4 source, the 3 x 2 block at (2, 1) into (1, 2) of a 5 x 5 destination.
    const std::vector<uint8_t> src = sequence(6 * 4 * 2);
    for (int method : {0, 1, 2, 3, 99}) {
        SCOPED_TRACE(method);
        std::vector<uint8_t> dst(5 * 5 * 2, 0);
        ASSERT_EQ(0, mxCopyRect(dst.data(), src.data(), MXRect{2, 1, 4, 4}, MXRect{1, 2, 3, 5}, 10, 12, 1, 2,
                                method, 0));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool inside = y >= 2 && y < 4 && x >= 2 && x < 8;
                const int expected = inside ? src[size_t(y - 1) * 12 + (x - 2) + 4] : 0;
                EXPECT_EQ(expected, dst[size_t(y) * 10 + x]) << x << "," << y;
            }
    }
}

TEST(GlueRectOps, MirroringSwapsWholePixels) {
    struct Case {
        int w, h, mirror;
        std::vector<int> order; // source pixel index of each destination pixel
    };
    const Case cases[] = {
        {3, 1, 1, {2, 1, 0}},
        {1, 3, 2, {2, 1, 0}},
        {3, 3, 3, {8, 7, 6, 5, 4, 3, 2, 1, 0}}, // a half turn
        {2, 3, 3, {5, 4, 3, 2, 1, 0}},
        {4, 2, 1, {3, 2, 1, 0, 7, 6, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " mirror " << c.mirror);
        // 16-bit RGB pixels: a pixel is 6 bytes and moves whole.
        std::vector<uint16_t> src(size_t(c.w) * c.h * 3), dst(src.size());
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = uint16_t(1000 * (i / 3) + i % 3);
        const MXRect r{0, 0, c.h, c.w};
        ASSERT_EQ(0,
                  mxCopyRect(reinterpret_cast<uint8_t*>(dst.data()), reinterpret_cast<uint8_t*>(src.data()),
                             r, r, c.w * 6, c.w * 6, 2, 3, 0, c.mirror));
        for (size_t p = 0; p < c.order.size(); ++p)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(src[size_t(c.order[p]) * 3 + ch], dst[p * 3 + ch]);
    }
}

TEST(GlueRectOps, NearestTakesTheColumnsAndRowsOfItsRunningSum) {
    struct Case {
        int sw, dw;
        std::vector<int> columns;
    };
    const Case cases[] = {
        {4, 2, {0, 1}}, {2, 4, {0, 0, 0, 1}}, {3, 3, {0, 1, 2}}, {5, 2, {0, 2}}, {1, 3, {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sw << " -> " << c.dw);
        // Rows scale the same way (sw x sw source, dw x dw destination).
        std::vector<uint8_t> src(size_t(c.sw) * c.sw), dst(size_t(c.dw) * c.dw, 0xEE);
        for (int y = 0; y < c.sw; ++y)
            for (int x = 0; x < c.sw; ++x)
                src[size_t(y) * c.sw + x] = uint8_t(10 * y + x);
        for (int method : {0, 1}) {
            ASSERT_EQ(0, mxCopyRect(dst.data(), src.data(), MXRect{0, 0, c.dw, c.dw},
                                    MXRect{0, 0, c.sw, c.sw}, c.dw, c.sw, 1, 1, method, 0));
            for (int y = 0; y < c.dw; ++y)
                for (int x = 0; x < c.dw; ++x)
                    EXPECT_EQ(10 * c.columns[size_t(y)] + c.columns[size_t(x)], dst[size_t(y) * c.dw + x]);
        }
    }
}

TEST(GlueRectOps, EngineResamplesMatchTheEngineAndRefuseWhatItCannotTake) {
    // 16-bit grey, 8 x 6 stretched to 20 x 6 by the reduction scaler and
    // reduced to 4 x 3 by the bicubic one: the engine's own result.
    std::vector<uint16_t> plane(8 * 6);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = uint16_t((i * 7919) % 65536);
    struct Case {
        int dw, dh, method, quality;
    };
    for (const Case& c : {Case{20, 6, 3, 0}, Case{4, 3, 2, 16}}) {
        SCOPED_TRACE(c.method);
        std::vector<uint16_t> out(size_t(c.dw) * c.dh);
        ASSERT_EQ(0,
                  mxCopyRect(reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<uint8_t*>(plane.data()),
                             MXRect{0, 0, c.dh, c.dw}, MXRect{0, 0, 6, 8}, c.dw * 2, 16, 2, 1, c.method, 0));
        EXPECT_EQ(directPlane(plane, 8, 6, c.dw, c.dh, 2, c.quality), out);
    }
    // Layouts the engine has no format for, and unknown methods, copy nothing.
    struct Bad {
        int bps, channels, method;
        VXResult code;
    };
    for (const Bad& b :
         {Bad{1, 2, 3, kVXErrImageMode}, Bad{2, 5, 2, kVXErrImageMode}, Bad{4, 3, 3, kVXErrUnsupportedDepth},
          Bad{1, 3, 4, kVXErrBadArgument}, Bad{1, 3, -1, kVXErrBadArgument}}) {
        SCOPED_TRACE(::testing::Message()
                     << b.bps << " bytes, " << b.channels << " channels, method " << b.method);
        std::vector<uint8_t> src(size_t(8) * 6 * b.bps * b.channels, 7),
            dst(size_t(4) * 3 * b.bps * b.channels, 0);
        EXPECT_EQ(b.code,
                  mxCopyRect(dst.data(), src.data(), MXRect{0, 0, 3, 4}, MXRect{0, 0, 6, 8},
                             4 * b.bps * b.channels, 8 * b.bps * b.channels, b.bps, b.channels, b.method, 1));
        EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t v) { return v == 0; }));
    }
}

TEST(GlueRectOps, BoxBlurAveragesWithRepeatedEdgesAndKeepsAlpha) {
    const MXRect kernel{-5, -5, 5, 5};
    // A constant tile stays constant, at every sample size; alpha is kept.
    {
        TileOver t8(13, 7, 4, 1, true), t16(13, 7, 2, 2, true), t32(5, 3, 1, 4, false);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                for (int c = 0; c < 3; ++c)
                    t8.set<uint8_t>(x, y, c, 200);
                t8.set<uint8_t>(x, y, 3, uint8_t(x * 19 + y));
                t16.set<uint16_t>(x, y, 0, 60000);
                t16.set<uint16_t>(x, y, 1, uint16_t(x * 1000 + y));
            }
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                t32.set<uint32_t>(x, y, 0, 4000000000u);
        ASSERT_EQ(0, mxBoxBlurTile(kernel, &t8.tile));
        ASSERT_EQ(0, mxBoxBlurTile(kernel, &t16.tile));
        ASSERT_EQ(0, mxBoxBlurTile(kernel, &t32.tile));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(200, t8.at<uint8_t>(x, y, c));
                EXPECT_EQ(uint8_t(x * 19 + y), t8.at<uint8_t>(x, y, 3));
                EXPECT_EQ(60000, t16.at<uint16_t>(x, y, 0));
                EXPECT_EQ(uint16_t(x * 1000 + y), t16.at<uint16_t>(x, y, 1));
            }
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(4000000000u, t32.at<uint32_t>(x, y, 0));
    }
    // One bright pixel in the middle of a 31 x 31 tile spreads evenly over
    // its 11 x 11 window; a bright left column counts 6 times at the edge.
    {
        TileOver t(31, 31, 1, 2, false);
        t.set<uint16_t>(15, 15, 0, 121 * 100);
        ASSERT_EQ(0, mxBoxBlurTile(kernel, &t.tile));
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 31; ++x) {
                const bool inWindow = std::abs(x - 15) <= 5 && std::abs(y - 15) <= 5;
                EXPECT_EQ(inWindow ? 100 : 0, t.at<uint16_t>(x, y, 0)) << x << "," << y;
            }
        TileOver e(20, 3, 1, 1, false);
        for (int y = 0; y < 3; ++y)
            e.set<uint8_t>(0, y, 0, 121);
        ASSERT_EQ(0, mxBoxBlurTile(kernel, &e.tile));
        for (int y = 0; y < 3; ++y) {
            EXPECT_EQ(66, e.at<uint8_t>(0, y, 0)); // 121 x 6 / 11
            EXPECT_EQ(11, e.at<uint8_t>(5, y, 0)); // the column at the window's far edge
            EXPECT_EQ(0, e.at<uint8_t>(6, y, 0));
        }
    }
    // A kernel that leaves out its own pixel cannot work in place.
    TileOver t(4, 4, 1, 1, false);
    EXPECT_EQ(kVXErrBadArgument, mxBoxBlurTile(MXRect{1, 0, 3, 0}, &t.tile));
}

TEST(GlueRectOps, OverlayBlendsTheColourOverTheColourChannels) {
    struct Case {
        int channels, bps;
        bool alpha;
        float r, g, b, a;
        std::vector<int> before, after; // one pixel
    };
    const Case cases[] = {
        {3, 1, false, 1, 0, 0, 1, {10, 20, 30}, {255, 0, 0}},
        {3, 1, false, 0.3f, 0.6f, 0.9f, 0, {10, 20, 30}, {10, 20, 30}},
        {3, 1, false, 0, 0, 0, 0.5f, {10, 21, 255}, {5, 11, 128}},           // half the values, rounded
        {4, 1, true, 1, 1, 1, 0.5f, {0, 100, 200, 77}, {128, 178, 228, 77}}, // alpha kept
        {4, 2, false, 1, 1, 1, 0.5f, {0, 1000, 65535, 4000}, {32768, 33268, 65535, 2000}}, // 4th colour
                                                                                           // toward 0
        {1, 1, false, 0.2f, 1, 1, 1, {90}, {51}},                // grey blends with red
        {3, 1, false, 3, -1, 0.5f, 1, {1, 2, 3}, {255, 0, 128}}, // components kept in 0 ... 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, opacity " << c.a);
        TileOver t(2, 2, c.channels, c.bps, c.alpha);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                for (int ch = 0; ch < c.channels; ++ch) {
                    if (c.bps == 1)
                        t.set<uint8_t>(x, y, ch, uint8_t(c.before[size_t(ch)]));
                    else
                        t.set<uint16_t>(x, y, ch, uint16_t(c.before[size_t(ch)]));
                }
        ASSERT_EQ(0, mxOverlayColorTile(c.r, c.g, c.b, c.a, c.bps == 1 ? 255.0f : 65535.0f, &t.tile));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                for (int ch = 0; ch < c.channels; ++ch)
                    EXPECT_EQ(c.after[size_t(ch)],
                              c.bps == 1 ? int(t.at<uint8_t>(x, y, ch)) : int(t.at<uint16_t>(x, y, ch)));
    }
    TileOver t32(2, 2, 1, 4, false);
    EXPECT_EQ(kVXErrUnsupportedDepth, mxOverlayColorTile(1, 1, 1, 1, 65535, &t32.tile));
}

// --- The border they make ------------------------------------------------------

namespace {

constexpr int kRectW = 40, kRectH = 30, kRectT = 8;

struct Border {
    Counted<SXDoc> doc;
    Counted<MXCustomDataSource> ds{new MXCustomDataSource()};
    VXImageRef source = nullptr;
    int depth, planes;

    Border(int d, int p) : doc(makeDoc(kRectW, kRectH, d, 1, p)), depth(d), planes(p) {
        EXPECT_EQ(0, doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, &source));
        ds->setGalleryWrapThickness(kRectT);
    }
    ~Border() { VXImageRelease(source); }

    VXImageRef run(int method, VXResult expected = kVXNoErr) {
        VXImageRef out = nullptr;
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, kRectW + 2 * kRectT, kRectH + 2 * kRectT}, depth,
                                              planes, planes >= 3 ? kVXColorSpaceRGB : kVXColorSpaceGray, 0,
                                              kVXImageInterleaved, &out));
        EXPECT_EQ(0, ds->setImages(kRectW, kRectH, doc.get(), source, out));
        ds->setGalleryWrapMethod(method);
        EXPECT_EQ(expected, ds->writeGalleryWrap());
        return out;
    }
};

} // namespace

TEST(GlueWrapPieces, OverlayTintsTheBorderAndLeavesTheImage) {
    Border b(8, 3);
    VXImageRef plain = b.run(0);
    EXPECT_FLOAT_EQ(0.5f, b.ds->setGalleryWrapOverlayOpacity(0.5f)); // black at half strength
    VXImageRef tinted = b.run(0);
    b.ds->setGalleryWrapOverlayRed(1);
    b.ds->setGalleryWrapOverlayOpacity(1);
    VXImageRef red = b.run(0);
    for (int p = 0; p < 3; ++p) {
        const auto before = planeValues(plain, p), half = planeValues(tinted, p), full = planeValues(red, p);
        for (int y = 0; y < kRectH + 2 * kRectT; ++y)
            for (int x = 0; x < kRectW + 2 * kRectT; ++x) {
                const size_t i = size_t(y) * (kRectW + 2 * kRectT) + x;
                const bool border = x < kRectT || y < kRectT || x >= kRectT + kRectW || y >= kRectT + kRectH;
                ASSERT_EQ(border ? (before[i] + 1) / 2 : 0, half[i]) << p << ": " << x << "," << y;
                ASSERT_EQ(border ? (p == 0 ? 255 : 0) : 0, full[i]);
            }
    }
    VXImageRelease(plain);
    VXImageRelease(tinted);
    VXImageRelease(red);
}

TEST(GlueWrapPieces, SixteenBitBordersKeepTheirDepth) {
    // 16-bit grey and RGB: the mirrored border carries the full 16-bit
    // samples, and the stretched one is the engine's 16-bit result (16-bit
    // grey has an engine format of its own, it is not refused).
    for (int planes : {1, 3}) {
        SCOPED_TRACE(planes);
        Border b(16, planes);
        VXImageRef mirrored = b.run(0);
        const int s = int(kRectT * 0.25 + 0.5);
        VXImageRef stretched = b.run(2);
        for (int p = 0; p < planes; ++p) {
            const auto src = planeValues(b.source, p), m = planeValues(mirrored, p),
                       st = planeValues(stretched, p);
            // The left edge piece: columns 0 ... kT - 1 of rows kT ... kT + kH - 1.
            std::vector<uint16_t> strip(size_t(s) * kRectH);
            for (int y = 0; y < kRectH; ++y)
                for (int x = 0; x < s; ++x)
                    strip[size_t(y) * s + x] = src[size_t(y) * kRectW + x];
            const std::vector<uint16_t> wide = directPlane(strip, s, kRectH, kRectT, kRectH, 2, 0);
            int worstMirrored = 0, worstStretched = 0;
            for (int y = 0; y < kRectH; ++y)
                for (int x = 0; x < kRectT; ++x) {
                    const size_t o = size_t(kRectT + y) * (kRectW + 2 * kRectT) + x;
                    worstMirrored = std::max(
                        worstMirrored, std::abs(int(src[size_t(y) * kRectW + (kRectT - 1 - x)]) - int(m[o])));
                    worstStretched =
                        std::max(worstStretched,
                                 std::abs(int(wide[size_t(y) * kRectT + (kRectT - 1 - x)]) - int(st[o])));
                }
            // The strips come from a 1:1 engine render (a unit either way);
            // RGB is stretched through the engine's colour path.
            EXPECT_LE(worstMirrored, 1) << "plane " << p;
            EXPECT_LE(worstStretched, planes == 1 ? 2 : 2 * 257) << "plane " << p;
            EXPECT_GT(m[size_t(kRectT) * (kRectW + 2 * kRectT)], 255) << "16-bit values, not 8-bit ones";
        }
        VXImageRelease(mirrored);
        VXImageRelease(stretched);
    }
}

TEST(GlueWrapPieces, CachedPiecesAreReusedUntilASettingChanges) {
    Border b(8, 3);
    VXImageRef first = b.run(1);
    EXPECT_EQ(8, b.ds->wrapPieceRenders());
    const MXWrapPieces* entry = b.ds->wrapPieces(1);
    ASSERT_NE(nullptr, entry);
    const uint8_t* buffers[8];
    for (int k = 0; k < 8; ++k)
        buffers[k] = entry->pieces[k].data();

    // Again with nothing changed: nothing rendered, the same border written.
    VXImageRef again = b.run(1);
    EXPECT_EQ(8, b.ds->wrapPieceRenders());
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(planeValues(first, p), planeValues(again, p));

    // A setting change renders all eight again, into the same tiles.
    b.ds->setGalleryWrapOverlayOpacity(0.25f);
    VXImageRef tinted = b.run(1);
    EXPECT_EQ(16, b.ds->wrapPieceRenders());
    entry = b.ds->wrapPieces(1);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(buffers[k], entry->pieces[k].data()) << k;
    EXPECT_NE(planeValues(first, 0), planeValues(tinted, 0));
    VXImageRelease(first);
    VXImageRelease(again);
    VXImageRelease(tinted);
}
