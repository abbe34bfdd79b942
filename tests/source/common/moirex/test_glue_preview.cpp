// Preview tiles of the engine data source: tiles rendered one by one and put
// together equal one render of the same region (no seams), tiles outside the
// image leave the buffer alone, and the part of a tile past the image's edge
// is 0.

#include <gtest/gtest.h>

#include "glue_test_util.h"

using namespace gluetest;

namespace {

// The fixture keeps one document, its data source and the first layer's image alive for a whole
// test. The same image is handed to the data source as both source and destination. The destructor
// body releases it before the members go, ds first and doc last.
struct Preview {
    Counted<SXDoc> doc;
    Counted<MXCustomDataSource> ds{new MXCustomDataSource()};
    VXImageRef image = nullptr;
    int w, h, planes, bytes;

    Preview(int width, int height, int depth, int planeCount)
        : doc(makeDoc(width, height, depth, 1, planeCount)), w(width), h(height), planes(planeCount),
          bytes(depth / 8) {
        // gtest's ASSERT macros return from the enclosing function and don't compile in a
        // constructor, so a failed set-up is recorded here and the test body still runs.
        EXPECT_EQ(0, doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, &image));
        EXPECT_EQ(0, ds->setImages(w, h, doc.get(), image, image));
    }
    ~Preview() { VXImageRelease(image); }

    // Rows are packed without padding: size x planes x bytes each. The fill is a value other than
    // 0, so a caller can tell bytes the render never touched from bytes it set to 0. The buffer
    // comes back even after an error, so check err first.
    std::vector<uint8_t> tile(int row, int column, int size, float zoom, VXResult* err, uint8_t fill = 0xAB) {
        std::vector<uint8_t> buf(size_t(size) * size * planes * bytes, fill);
        *err = ds->renderTile(row, column, size, zoom, buf.data());
        return buf;
    }
};

} // namespace

TEST(GluePreview, TilesRenderedSeparatelyEqualOneRender) {
    struct Case {
        int depth, planes;
        float scale, zoom;
    };
    for (const Case& c :
         {Case{8, 3, 2.0f, 1.0f}, Case{16, 3, 2.0f, 0.5f}, Case{8, 1, 1.0f, 0.5f}, Case{8, 3, 4.0f, 0.25f}}) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " planes " << c.planes << " scale "
                                        << c.scale << " zoom " << c.zoom);
        Preview p(260, 200, c.depth, c.planes);
        p.ds->setScaleX(c.scale);
        p.ds->setScaleY(c.scale);
        // Four small tiles cover the big one exactly: tile (r, col) starts at pixel row 64 r,
        // column 64 col.
        const int small = 64, big = 128;
        VXResult err = 0;
        auto whole = p.tile(0, 0, big, c.zoom, &err);
        ASSERT_EQ(err, 0);
        const size_t px = size_t(c.planes) * p.bytes;
        int worst = 0;
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 2; ++col) {
                auto part = p.tile(r, col, small, c.zoom, &err);
                ASSERT_EQ(err, 0);
                for (int y = 0; y < small; ++y)
                    for (size_t x = 0; x < small * px; ++x) {
                        const int a = part[size_t(y) * small * px + x];
                        // With three 8-bit planes px is 3, so the first byte of tile (1, 1) is
                        // compared with byte 64 * 128 * 3 + 64 * 3 = 24768 of the whole. 16-bit
                        // samples are compared byte by byte, which is enough because no difference
                        // is tolerated.
                        const int b = whole[size_t(r * small + y) * big * px + col * small * px + x];
                        worst = std::max(worst, std::abs(a - b));
                    }
            }
        EXPECT_EQ(worst, 0);
    }
}

TEST(GluePreview, TilesOutsideAndAcrossTheImageEdge) {
    Preview p(100, 80, 8, 3);
    VXResult err = 0;
    // Wholly outside: 0 and the buffer untouched.
    auto outside = p.tile(5, 5, 64, 1.0f, &err);
    // Tile (5, 5) starts at pixel 320 both ways, past the 100 x 80 image.
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(std::all_of(outside.begin(), outside.end(), [](uint8_t v) { return v == 0xAB; }));
    // Across the right edge: the pixels past column 100 are 0, the rest the image.
    auto edge = p.tile(0, 1, 64, 1.0f, &err);
    EXPECT_EQ(err, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c) {
                const uint8_t v = edge[(size_t(y) * 64 + x) * 3 + c];
                // Tile column 1 starts at image column 64, so x = 36 is the first pixel past the
                // edge. All 64 rows lie within the height of 80.
                if (64 + x >= 100)
                    ASSERT_EQ(v, 0) << x << "," << y;
                else
                    ASSERT_NEAR(v, samplePattern(64 + x, y, c, 0, 1), 1) << x << "," << y;
            }
    // Bad arguments get codes, never a render.
    EXPECT_EQ(p.ds->renderTile(-1, 0, 64, 1.0f, outside.data()), kVXErrBadArgument);
    EXPECT_EQ(p.ds->renderTile(0, 0, 64, 0.0f, outside.data()), kVXErrBadArgument);
    EXPECT_EQ(p.ds->renderTile(0, 0, 64, 1.0f, nullptr), kVXErrBadArgument);
}

TEST(GluePreview, ScalerSelectionFollowsZoomAlgorithmAndPreviewSwitch) {
    Preview p(64, 64, 8, 3);
    VXResult err = 0;
    p.ds->mxPreview = true;
    p.tile(0, 0, 32, 1.0f, &err);
    EXPECT_EQ(p.ds->lastQuality(), 0);
    p.tile(0, 0, 32, 0.5f, &err);
    EXPECT_EQ(p.ds->lastQuality(), 16);
    // lastQuality() tells of the latest render, so each expectation directly follows its tile.
    // This one repeats the first zoom with only the algorithm changed.
    p.ds->algorithm = 1;
    p.tile(0, 0, 32, 1.0f, &err);
    EXPECT_EQ(p.ds->lastQuality(), 16);
}

TEST(GluePreview, OnePixelImage) {
    Preview p(1, 1, 8, 3);
    p.ds->setScaleX(4);
    p.ds->setScaleY(4);
    VXResult err = 0;
    auto t = p.tile(0, 0, 8, 1.0f, &err);
    // Four pixels of the one source pixel, 0 around them.
    ASSERT_EQ(err, 0);
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_NEAR(t[(size_t(y) * 8 + x) * 3], samplePattern(0, 0, 0, 0, 1), 1);
        // Pixel (5, 5) lies beyond the 4 x 4 result. Reading 0 there, not the 0xAB fill, shows
        // that the render cleared it.
        EXPECT_EQ(t[(size_t(5) * 8 + 5) * 3], 0);
    }
}
