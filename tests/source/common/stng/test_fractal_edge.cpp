// A straight edge stays straight: small images of one crisp diagonal edge
// (each pixel the area-weighted mix of the two sides, as a camera records
// it) enlarged x2 and x4 by every quality, with the edge's position measured
// in every output row to a fraction of a pixel. Along a straight line the
// positions lie on a straight line too; stair steps show as a sawtooth about
// it. The step width is the peak-to-peak distance of the positions from their
// best straight line, and no quality may leave a step wider than one output
// pixel. The fractal qualities (15 and 32) sample centre-aligned (output
// pixel v at source position (v + 0.5) / k - 0.5 inside the bilinear frame),
// so their positions must also lie on the true line itself, within 0.4
// of an output pixel; the others place the image differently and are held to
// the straight line only. The golden tier keeps one such edge as a fixture
// (tests/fixtures/images/diagonal_edge.pgm) with its fractal enlargements.
//
// Soft edges (a Gaussian blur of a pixel or so) are not part of this: the
// fractal zoom (quality 15) rebuilds them from domain blocks at whole-sample
// offsets whose halved copies are sharper than the edge itself, so the chosen
// copies wander about the line. At x4 with a blur of 1.2 source pixels its
// steps are 2 to 3.3 output pixels wide (the reduction scaler's 1.1 to 1.2,
// bicubic's 0.8); with a blur of 0.7, 1.6 to 2.3.

#include <gtest/gtest.h>

#include "zoom_test_support.h"

using namespace zoomtest;

namespace {

constexpr int kSize = 48;
constexpr int kDark = 40, kLight = 200;

// The edge x = centre + slope * (y - centre) between dark (left) and light
// (right), 16 x 16 samples per pixel.
Picture EdgeImage(double slope) {
    Picture p = MakePicture(kSize, kSize, 1, 1);
    const double centre = kSize / 2.0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            int light = 0;
            for (int v = 0; v < 16; ++v)
                for (int u = 0; u < 16; ++u) {
                    const double sx = x + (u + 0.5) / 16.0, sy = y + (v + 0.5) / 16.0;
                    light += sx > centre + slope * (sy - centre);
                }
            p.at(x, y, 0) = uint16_t(std::lround(kDark + (kLight - kDark) * light / 256.0));
        }
    return p;
}

Picture Transposed(const Picture& p) {
    Picture t = MakePicture(p.height, p.width, p.channels, p.bytes);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < p.channels; ++c)
                t.at(y, x, c) = p.at(x, y, c);
    return t;
}

struct EdgeTrace {
    double slope = 0;     // of the best straight line, output pixels per row
    double stepWidth = 0; // peak-to-peak distance of the positions from it
    int rows = 0;         // rows measured
    double offLine = 0;   // the largest distance from the true line (with a factor)
};

// The edge's position in each row from `first` to `last` (inclusive): where
// the row first crosses the middle level, linearly between two samples. With
// a factor, also how far the positions lie from the source's edge enlarged
// centre-aligned: x + 0.5 = k c + slope (y + 0.5 - k c), c the source centre.
EdgeTrace TraceEdge(const Picture& p, int first, int last, int factor = 0, double sourceSlope = 0) {
    const double mid = (kDark + kLight) / 2.0;
    std::vector<std::pair<double, double>> points;
    for (int y = first; y <= last; ++y)
        for (int x = 0; x + 1 < p.width; ++x) {
            const double a = p.at(x, y, 0), b = p.at(x + 1, y, 0);
            if (a < mid && b >= mid) {
                points.emplace_back(y, x + (mid - a) / (b - a));
                break;
            }
        }
    EdgeTrace t;
    t.rows = int(points.size());
    if (points.size() < 2) return t;
    double sy = 0, sx = 0, syy = 0, sxy = 0;
    for (auto [y, x] : points) {
        sy += y;
        sx += x;
        syy += y * y;
        sxy += y * x;
    }
    const double n = double(points.size());
    t.slope = (n * sxy - sy * sx) / (n * syy - sy * sy);
    const double offset = (sx - t.slope * sy) / n;
    double lo = 0, hi = 0;
    for (auto [y, x] : points) {
        const double d = x - (offset + t.slope * y);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    t.stepWidth = hi - lo;
    if (factor > 0) {
        const double centre = factor * kSize / 2.0;
        for (auto [y, x] : points)
            t.offLine = std::max(t.offLine, std::abs(x + 0.5 - (centre + sourceSlope * (y + 0.5 - centre))));
    }
    return t;
}

// Fractal enlargements are centre-aligned: their edge lies on the true line.
bool CentreAligned(int quality) {
    return quality == 15 || quality == 32;
}
constexpr double kOffLineBound = 0.4; // output pixels

struct EdgeCase {
    const char* name;
    int quality;
    int factor;
    double slope;    // source pixels across per row down
    bool transposed; // the edge runs nearer the horizontal: traced per column
};

const EdgeCase kEdgeCases[] = {
    {"q15_x2_slope04", 15, 2, 0.4, false},    {"q15_x4_slope04", 15, 4, 0.4, false},
    {"q15_x4_slope025", 15, 4, 0.25, false},  {"q15_x4_slope07", 15, 4, 0.7, false},
    {"q15_x4_slope_m04", 15, 4, -0.4, false}, {"q15_x4_flat04", 15, 4, 0.4, true},
    {"q0_x2_slope04", 0, 2, 0.4, false},      {"q0_x4_slope04", 0, 4, 0.4, false},
    {"q0_x4_slope_m07", 0, 4, -0.7, false},   {"q0_x4_flat025", 0, 4, 0.25, true},
    {"q32_x4_slope04", 32, 4, 0.4, false},    {"q32_x4_slope_m025", 32, 4, -0.25, false},
    {"q16_x4_slope04", 16, 4, 0.4, false},    {"q15_x4_slope005", 15, 4, 0.05, false},
    {"q15_x4_slope1", 15, 4, 1.0, false},     {"q32_x4_slope07", 32, 4, 0.7, false},
};

class FractalEdge : public testing::TestWithParam<EdgeCase> {};

} // namespace

TEST_P(FractalEdge, NoStairStepWiderThanOneOutputPixel) {
    const EdgeCase c = GetParam();
    Picture src = EdgeImage(c.slope);
    if (c.transposed) src = Transposed(src);
    const int size = kSize * c.factor;
    const Result r = Resize(src, size, size, {c.quality, 1, false});
    ASSERT_EQ(r.setupError, 0);
    ASSERT_EQ(r.runError, 0);
    const Picture out = c.transposed ? Transposed(r.picture) : r.picture;
    // Rows away from the bilinear frame of each doubling (4 samples of its
    // source), which follows its own sampling.
    const int frame = 4 * c.factor;
    const EdgeTrace t = TraceEdge(out, frame, size - 1 - frame, c.factor, c.slope);
    ASSERT_EQ(t.rows, size - 2 * frame) << "the edge crosses every row once";
    EXPECT_NEAR(t.slope, c.slope, 0.01) << "the edge keeps its direction";
    EXPECT_LE(t.stepWidth, 1.0) << "stair steps along the edge";
    if (CentreAligned(c.quality)) {
        EXPECT_LE(t.offLine, kOffLineBound) << "the edge where the source has it";
    }
}

INSTANTIATE_TEST_SUITE_P(StraightEdge, FractalEdge, testing::ValuesIn(kEdgeCases),
                         [](const testing::TestParamInfo<EdgeCase>& i) { return std::string(i.param.name); });

// The golden tier's diagonal edge: the fixture is the slope-0.4 edge above,
// and its fractal enlargements match their references, stay free of stair
// steps and keep the edge on the true line.
namespace {

struct EdgeGoldenCase {
    const char* file;
    int quality;
    int factor;
};

const EdgeGoldenCase kEdgeGolden[] = {
    {"diagonal_edge_q15_x2.pgm", 15, 2},
    {"diagonal_edge_q15_x4.pgm", 15, 4},
    {"diagonal_edge_q32_x4.pgm", 32, 4},
};

class DiagonalEdgeGolden : public testing::TestWithParam<EdgeGoldenCase> {};

} // namespace

TEST_P(DiagonalEdgeGolden, MatchesTheReferenceAndTheLine) {
    const EdgeGoldenCase& g = GetParam();
    Picture src;
    ASSERT_TRUE(ReadPNM(SourceDir() + "/tests/fixtures/images/diagonal_edge.pgm", src));
    ASSERT_TRUE(src == EdgeImage(0.4)) << "the fixture is the edge of slope 0.4";
    const int size = kSize * g.factor;
    const Result r = Resize(src, size, size, {g.quality, 1, false});
    ASSERT_EQ(r.setupError, 0);
    ASSERT_EQ(r.runError, 0);
    const int frame = 4 * g.factor;
    const EdgeTrace t = TraceEdge(r.picture, frame, size - 1 - frame, g.factor, 0.4);
    ASSERT_EQ(t.rows, size - 2 * frame);
    EXPECT_LE(t.stepWidth, 1.0) << "stair steps along the edge";
    EXPECT_LE(t.offLine, kOffLineBound) << "the edge where the source has it";
    ExpectMatchesGolden(r.picture, g.file);
}

INSTANTIATE_TEST_SUITE_P(Fixture, DiagonalEdgeGolden, testing::ValuesIn(kEdgeGolden), GoldenCaseName());
