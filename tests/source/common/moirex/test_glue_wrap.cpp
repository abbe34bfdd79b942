// Gallery-wrap border of the engine data source: for each wrap method the
// eight pieces fill exactly a border of the chosen thickness around the
// image, mirrored from the image's edges (stretched from quarter-width strips
// for the stretched methods, box-softened for the softened ones); a change of
// method throws the cached pieces away; unknown methods are refused and
// write nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "glue_test_util.h"

using namespace gluetest;

namespace {

constexpr int kW = 40, kH = 30, kT = 8, kPlanes = 3;
constexpr int kOutW = kW + 2 * kT, kOutH = kH + 2 * kT;

struct Wrap {
    Counted<SXDoc> doc{makeDoc(kW, kH, 8, 1, kPlanes)};
    Counted<MXCustomDataSource> ds{new MXCustomDataSource()};
    VXImageRef source = nullptr;

    Wrap() {
        EXPECT_EQ(0, doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, &source));
        ds->setGalleryWrapThickness(kT);
    }
    ~Wrap() { VXImageRelease(source); }

    // Runs the border of `method` into a fresh, all-zero destination.
    VXResult run(int method, VXImageRef* out) {
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, kOutW, kOutH}, 8, kPlanes, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, out));
        EXPECT_EQ(0, ds->setImages(kW, kH, doc.get(), source, *out));
        ds->setGalleryWrapMethod(method);
        return ds->writeGalleryWrap();
    }
};

// The border value expected at output pixel (x, y) of plane p, taken
// straight from the source: the piece's mirrored (and, with strip width s
// below the thickness, stretched) sample.
int sharpValue(const std::vector<uint16_t>& src, int x, int y, int s) {
    auto axis = [&](int v, int extent, int* piecePos, int* pieceLen, int* stripStart) {
        if (v < kT) {  // before the image: mirrored
            *piecePos = kT - 1 - v;
            *pieceLen = kT;
            *stripStart = 0;
            return true;
        }
        if (v >= kT + extent) {  // after the image: mirrored
            *piecePos = kT + extent + kT - 1 - v;
            *pieceLen = kT;
            *stripStart = extent - s;
            return true;
        }
        *piecePos = v - kT;
        *pieceLen = extent;
        *stripStart = 0;
        return false;
    };
    int px, lx, startX, py, ly, startY;
    const bool bx = axis(x, kW, &px, &lx, &startX), by = axis(y, kH, &py, &ly, &startY);
    const int srcX = bx ? startX + px * s / lx : px;
    const int srcY = by ? startY + py * s / ly : py;
    return src[size_t(srcY) * kW + srcX];
}

// Which of the eight pieces holds output pixel (x, y): its rectangle.
void pieceRect(int x, int y, int* x0, int* y0, int* x1, int* y1) {
    auto span = [](int v, int extent, int* a, int* b) {
        if (v < kT) {
            *a = 0, *b = kT;
        } else if (v < kT + extent) {
            *a = kT, *b = kT + extent;
        } else {
            *a = kT + extent, *b = kT + extent + kT;
        }
    };
    span(x, kW, x0, x1);
    span(y, kH, y0, y1);
}

bool inBorder(int x, int y) {
    return x < kT || y < kT || x >= kT + kW || y >= kT + kH;
}

}  // namespace

TEST(GlueWrap, EveryMethodFillsTheBorderFromTheMirroredEdges) {
    struct Case {
        int method;
        int strip;
        bool soft;
    };
    const Case cases[] = {{0, kT, false}, {1, kT, true}, {2, int(kT * 0.25 + 0.5), false}, {3, 2, true}};
    Wrap w;  // one data source: each change of method must drop the cached pieces
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        VXImageRef out = nullptr;
        ASSERT_EQ(0, w.run(c.method, &out));
        ASSERT_EQ(kOutW, VXImageGetBounds(out).width);
        for (int p = 0; p < kPlanes; ++p) {
            const std::vector<uint16_t> src = planeValues(w.source, p), got = planeValues(out, p);
            int worst = 0;
            for (int y = 0; y < kOutH; ++y)
                for (int x = 0; x < kOutW; ++x) {
                    const int v = got[size_t(y) * kOutW + x];
                    if (!inBorder(x, y)) {
                        ASSERT_EQ(0, v) << "the image area is not the border's to write";
                        continue;
                    }
                    int expected = sharpValue(src, x, y, c.strip);
                    if (c.soft) {  // 11 x 11 mean, cut at the piece's edges
                        int x0, y0, x1, y1;
                        pieceRect(x, y, &x0, &y0, &x1, &y1);
                        long sum = 0, n = 0;
                        for (int yy = std::max(y0, y - 5); yy < std::min(y1, y + 6); ++yy)
                            for (int xx = std::max(x0, x - 5); xx < std::min(x1, x + 6); ++xx, ++n)
                                sum += sharpValue(src, xx, yy, c.strip);
                        expected = int((sum + n / 2) / n);
                    }
                    worst = std::max(worst, std::abs(v - expected));
                }
            EXPECT_LE(worst, 1) << "plane " << p;
        }
        VXImageRelease(out);
    }
}

TEST(GlueWrap, UnknownMethodsAreRefusedAndWriteNothing) {
    for (int method : {4, -1, 99}) {
        SCOPED_TRACE(method);
        Wrap w;
        VXImageRef out = nullptr;
        EXPECT_EQ(kVXErrBadArgument, w.run(method, &out));
        for (int p = 0; p < kPlanes; ++p) {
            const std::vector<uint16_t> got = planeValues(out, p);
            EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](uint16_t v) { return v == 0; }));
        }
        VXImageRelease(out);
    }
}
