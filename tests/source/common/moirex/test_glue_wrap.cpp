// Gallery-wrap border of the engine data source: for each wrap method the
// eight pieces fill exactly a border of the chosen thickness around the
// image, mirrored from the image's edges (quarter-width strips stretched by
// the engine's reduction scaler for the stretched methods, box-softened for
// the softened ones); a change of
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

// The engine's reduction scaler on a whole interleaved 8-bit RGB block:
// what a stretched piece is made of.
std::vector<uint8_t> engineStretch(const std::vector<uint8_t>& in, int sw, int sh, int dw, int dh) {
    std::vector<uint8_t> out(size_t(dw) * dh * kPlanes);
    ScaleParameterRecord p{};
    p.size = sizeof p;
    p.srcWidth = sw;
    p.srcHeight = sh;
    p.dstWidth = dw;
    p.dstHeight = dh;
    p.mode = kScaleLayoutInterleaved | kScaleRowsTopDown | kScaleFormatRGB8;
    p.quality = 0;
    stng::ScaleJob job;
    EXPECT_EQ(0, job.Setup(stng::DefaultScaleOptions(), &p));
    EXPECT_EQ(0, job.RunWhole(in.data(), sw * kPlanes, kPlanes, out.data(), dw * kPlanes, kPlanes));
    return out;
}

// The whole expected output of a method, built independently of the glue:
// each piece is its edge strip of the source (stretched by the engine when
// the strip is narrower than the border), mirrored outward, and for the
// softened methods averaged over an 11 x 11 window whose samples past the
// piece's edges repeat the edge pixel. The image area stays 0.
std::vector<std::vector<int>> expectedBorder(const std::vector<std::vector<uint16_t>>& src, int s,
                                             bool soft) {
    std::vector<std::vector<int>> out(kPlanes, std::vector<int>(size_t(kOutW) * kOutH, 0));
    struct Piece {
        int dx, dy, dw, dh, sx, sy, sw, sh, mirror;
    };
    const int R = kW, B = kH;
    const Piece pieces[8] = {
        {0, 0, kT, kT, 0, 0, s, s, 3},
        {kT, 0, kW, kT, 0, 0, kW, s, 2},
        {kT + R, 0, kT, kT, R - s, 0, s, s, 3},
        {kT + R, kT, kT, kH, R - s, 0, s, kH, 1},
        {kT + R, kT + B, kT, kT, R - s, B - s, s, s, 3},
        {kT, kT + B, kW, kT, 0, B - s, kW, s, 2},
        {0, kT + B, kT, kT, 0, B - s, s, s, 3},
        {0, kT, kT, kH, 0, 0, s, kH, 1},
    };
    for (const Piece& q : pieces) {
        std::vector<uint8_t> strip(size_t(q.sw) * q.sh * kPlanes);
        for (int y = 0; y < q.sh; ++y)
            for (int x = 0; x < q.sw; ++x)
                for (int p = 0; p < kPlanes; ++p)
                    strip[(size_t(y) * q.sw + x) * kPlanes + p] =
                        uint8_t(src[p][size_t(q.sy + y) * kW + q.sx + x]);
        const std::vector<uint8_t> piece =
            (q.sw == q.dw && q.sh == q.dh) ? strip : engineStretch(strip, q.sw, q.sh, q.dw, q.dh);
        auto at = [&](int x, int y, int p) { // the piece's sample after mirroring
            x = std::clamp(x, 0, q.dw - 1);
            y = std::clamp(y, 0, q.dh - 1);
            const int mx = (q.mirror & 1) ? q.dw - 1 - x : x, my = (q.mirror & 2) ? q.dh - 1 - y : y;
            return int(piece[(size_t(my) * q.dw + mx) * kPlanes + p]);
        };
        for (int y = 0; y < q.dh; ++y)
            for (int x = 0; x < q.dw; ++x)
                for (int p = 0; p < kPlanes; ++p) {
                    int v = at(x, y, p);
                    if (soft) {
                        long sum = 0;
                        for (int yy = y - 5; yy <= y + 5; ++yy)
                            for (int xx = x - 5; xx <= x + 5; ++xx)
                                sum += at(xx, yy, p);
                        v = int((sum + 60) / 121);
                    }
                    out[p][size_t(q.dy + y) * kOutW + q.dx + x] = v;
                }
    }
    return out;
}

} // namespace

TEST(GlueWrap, EveryMethodFillsTheBorderFromTheMirroredEdges) {
    struct Case {
        int method;
        int strip;
        bool soft;
    };
    const Case cases[] = {{0, kT, false}, {1, kT, true}, {2, int(kT * 0.25 + 0.5), false}, {3, 2, true}};
    Wrap w; // one data source: each change of method must drop the cached pieces
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        VXImageRef out = nullptr;
        ASSERT_EQ(0, w.run(c.method, &out));
        ASSERT_EQ(kOutW, VXImageGetBounds(out).width);
        std::vector<std::vector<uint16_t>> src;
        for (int p = 0; p < kPlanes; ++p)
            src.push_back(planeValues(w.source, p));
        const auto expected = expectedBorder(src, c.strip, c.soft);
        for (int p = 0; p < kPlanes; ++p) {
            const std::vector<uint16_t> got = planeValues(out, p);
            int worst = 0;
            for (size_t i = 0; i < got.size(); ++i)
                worst = std::max(worst, std::abs(int(got[i]) - expected[p][i]));
            // The strips are rendered through the engine at 1:1, which may
            // move a sample by one; the blur rounds its row means first.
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
