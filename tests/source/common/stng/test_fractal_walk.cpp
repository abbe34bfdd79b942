// The fractal zoom against a plain transcription of its method: one doubling
// written out step by step in 64-bit integers with no tables, no vectors and
// no early exits (the bilinear frame, the smoothed image and block means, the
// penalty map, each range block's classification, the ring-ordered domain
// search, the copy with contrast and brightness, gradient interpolation, and
// both refinement steps). The core must give the same samples on a straight
// diagonal edge and on a photograph, at 8, 16 and 32 bits, on every instruction
// set; and a x4 enlargement through the engine must be two such doublings,
// the second reading the first one's result.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "simd_test_support.h"
#include "stng_core/zoom.h"
#include "zoom_test_support.h"

using namespace stng;
using namespace zoomtest;

namespace {

// A plane of samples stored row by row and zero-filled, indexed (row, column), whereas Picture::at
// takes x first. Equality also compares the dimensions, so grids of different shape are unequal
// before a sample is looked at.
struct Grid {
    int rows = 0, columns = 0;
    std::vector<int64_t> v;
    Grid() = default;
    Grid(int r, int c) : rows(r), columns(c), v(size_t(r) * size_t(c), 0) {}
    int64_t& operator()(int y, int x) { return v[size_t(y) * size_t(columns) + size_t(x)]; }
    int64_t operator()(int y, int x) const { return v[size_t(y) * size_t(columns) + size_t(x)]; }
    bool operator==(const Grid&) const = default;
};

// Rounds down, where C++ division truncates toward zero. Adding half the divisor first then rounds
// to nearest with ties upward for negative sums too: the pair -2 and -2 gives FloorDiv(-4 + 1, 2)
// = -2, while truncating -3 / 2 would give -1. The signed 17-bit case depends on this.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The defaults describe an 8-bit plane. Other depths must override the range and the busy
// threshold together, while contrast and shift have to stay equal to the options CoreDouble hands
// to the core.
struct Settings {
    int64_t minValue = 0;
    int64_t maxValue = 255;
    int64_t busy = 25; // in squared units of the plane's own range
    bool penalty = true;
    float contrast = 0.875f;
    int shift = 3;
};

// The four outputs of source sample (y, x) of the bilinear doubling.
void BilinearAt(const Grid& s, Grid& d, int y, int x) {
    // On the last row or column the neighbour is the sample itself, so the interpolated output
    // there repeats it: FloorDiv(a + a + 1, 2) = a.
    const int y1 = std::min(y + 1, s.rows - 1), x1 = std::min(x + 1, s.columns - 1);
    const int64_t a = s(y, x), r = s(y, x1), w = s(y1, x), q = s(y1, x1);
    d(2 * y, 2 * x) = a;
    d(2 * y, 2 * x + 1) = FloorDiv(a + r + 1, 2);
    d(2 * y + 1, 2 * x) = FloorDiv(a + w + 1, 2);
    // Rounded once from the four samples, not from the two pair means. With a, r, w, q = 0, 1, 0,
    // 0 this gives FloorDiv(3, 4) = 0, while averaging the rounded pair means 1 and 0 would give
    // 1.
    d(2 * y + 1, 2 * x + 1) = FloorDiv(a + r + w + q + 2, 4);
}

struct Offset {
    int dy, dx;
};

// Lists search offsets in diamond rings of growing distance |dy| + |dx|, each starting straight
// above and running through right, below and left. The order matters as much as the contents,
// because the search keeps the first of equally good candidates.
std::vector<Offset> RingOffsets() {
    std::vector<Offset> t;
    for (int d = 1; d <= 8; ++d) {
        // This side includes both of its corners, the next two skip their starting corner and the
        // last one stops before the top again, so a ring of distance d has 4d offsets with no
        // repeats.
        for (int k = 0; k <= d; ++k)
            t.push_back({-d + k, k});
        for (int k = 1; k <= d; ++k)
            t.push_back({k, d - k});
        for (int k = 1; k <= d; ++k)
            t.push_back({d - k, -k});
        for (int k = 1; k <= d - 1; ++k)
            t.push_back({-k, -d + k});
    }
    // Rings 1 to 7 hold 112 offsets, so 16 of ring 8's 32 survive: (-8, 0) through (0, 8) and on
    // to (7, 1). The lower-left and upper-left sides of ring 8 are dropped.
    t.resize(128);
    return t;
}

// Paints the bilinear frame first and then lets the range blocks write over part of it. A block at
// (i, j) writes the 4x4 outputs of its centre source samples i + 1, i + 2 by j + 1, j + 2. With 48
// rows the last block starts at 44 and reaches row 46, so row 47 keeps its bilinear values; with
// 17 rows, rows 15 and 16 do.
Grid ReferenceDouble(const Grid& s, const Settings& o) {
    const int R = s.rows, C = s.columns;
    Grid d(2 * R, 2 * C);
    // When the shorter side is 16 samples or less the whole picture is bilinear and no block
    // search takes place.
    if (std::min(R, C) <= 16) {
        for (int y = 0; y < R; ++y)
            for (int x = 0; x < C; ++x)
                BilinearAt(s, d, y, x);
        return d;
    }
    auto clamp = [&](int64_t v) { return std::clamp<int64_t>(v, o.minValue, o.maxValue); };
    // Computed in single precision, with halves rounded upward: 100 x 0.875 + 0.5 = 88.
    auto contrast = [&](int64_t v) { return int64_t(std::floor(float(v) * o.contrast + 0.5f)); };
    auto sq = [](int64_t v) { return v * v; };

    // The frame of 4 source samples along every edge.
    for (int y = 0; y < R; ++y)
        for (int x = 0; x < C; ++x)
            if (y < 4 || y >= R - 4 || x < 4 || x >= C - 4) BilinearAt(s, d, y, x);

    // The smoothed source, the 8x8 block means and the penalty map.
    Grid S(R, C), M(R, C), P(R, C);
    // S(y, x) averages the 2x2 samples that start at (y, x), so reading S at every second position
    // shrinks an 8x8 domain block to 4x4, the size of a range block. The last row and column
    // average just the samples that exist.
    for (int y = 0; y < R; ++y)
        for (int x = 0; x < C; ++x) {
            const int y1 = std::min(y + 1, R - 1), x1 = std::min(x + 1, C - 1);
            if (y < R - 1 && x < C - 1)
                S(y, x) = FloorDiv(s(y, x) + s(y, x1) + s(y1, x) + s(y1, x1) + 2, 4);
            else if (x < C - 1)
                S(y, x) = FloorDiv(s(y, x) + s(y, x1) + 1, 2);
            else if (y < R - 1)
                S(y, x) = FloorDiv(s(y, x) + s(y1, x) + 1, 2);
            else
                S(y, x) = s(y, x);
        }
    // M and P are indexed by the block's top-left corner and filled just where a full 8x8 block
    // fits. The search has to apply the same limits, since the remaining entries stay zero.
    for (int y = 0; y <= R - 8; ++y)
        for (int x = 0; x <= C - 8; ++x) {
            int64_t sum = 0;
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l)
                    sum += S(y + 2 * k, x + 2 * l);
            M(y, x) = FloorDiv(sum + 8, 16);
            if (!o.penalty) continue;
            int64_t hi = s(y, x), lo = hi;
            for (int k = 0; k < 8; ++k)
                for (int l = 0; l < 8; ++l) {
                    hi = std::max(hi, s(y + k, x + l));
                    lo = std::min(lo, s(y + k, x + l));
                }
            // The penalty measures detail that the smoothing hides. In a block of zeros with one
            // sample of 160, the smoothed peak is 40 and the mean FloorDiv(48, 16) = 3, so raw is
            // 157, down is 37 and P is 120 squared, 14400, in the same squared units as the score.
            const int64_t m = M(y, x);
            const int64_t raw = std::max(std::abs(hi - m), std::abs(lo - m));
            int64_t down = 0;
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l)
                    down = std::max(down, std::abs(S(y + 2 * k, x + 2 * l) - m));
            const int64_t D = std::max<int64_t>(0, raw - down);
            P(y, x) = D * D;
        }

    const std::vector<Offset> offsets = RingOffsets();
    // Range blocks are 4x4 but advance by 2, so they overlap in the source while the output areas
    // they write lie side by side.
    for (int i = 0; i < R - 3; i += 2)
        for (int j = 0; j < C - 3; j += 2) {
            int64_t sum = 0;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    sum += s(i + r, j + c);
            const int64_t m = FloorDiv(sum + 8, 16);
            int64_t var = 0;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    var += sq(s(i + r, j + c) - m);
            // The rounded variance decides the branch. Half the block at 100 and half at 110 gives
            // 25, which still counts as flat at the default threshold; 100 and 112 give 36 and go
            // to the search.
            var = FloorDiv(var + 8, 16);

            if (var <= o.busy) {
                // Gradient interpolation of the four centre samples.
                for (int a = 0; a < 2; ++a)
                    for (int b = 0; b < 2; ++b) {
                        const int y = i + 1 + a, x = j + 1 + b;
                        // The outputs lie a quarter sample off centre, and with a shift of 3 the
                        // division by 64 leaves an eighth of the two-sample difference. For a
                        // vertical ramp 90, 100, 110 the term is 160, giving 6272 / 64 = 98 above
                        // and 6592 / 64 = 103 below.
                        const int64_t gy = (s(y + 1, x) - s(y - 1, x)) << o.shift;
                        const int64_t gx = (s(y, x + 1) - s(y, x - 1)) << o.shift;
                        const int64_t base = 64 * s(y, x) + 32;
                        d(2 * y, 2 * x) = clamp(FloorDiv(base - gy - gx, 64));
                        d(2 * y, 2 * x + 1) = clamp(FloorDiv(base - gy + gx, 64));
                        d(2 * y + 1, 2 * x) = clamp(FloorDiv(base + gy - gx, 64));
                        d(2 * y + 1, 2 * x + 1) = clamp(FloorDiv(base + gy + gx, 64));
                    }
                continue;
            }

            // Search.
            int64_t best = std::numeric_limits<int64_t>::max();
            // The fallback is the 8x8 block centred on the range block, moved inside the picture.
            // It is really used: at 48x48 the block at (44, 44) needs offset (-4, -4) to reach a
            // valid domain, which the cut table lacks, so the domain is (40, 40).
            int Yb = std::clamp(i - 2, 0, R - 8), Xb = std::clamp(j - 2, 0, C - 8);
            int64_t ob = m - M(Yb, Xb);
            for (const Offset& k : offsets) {
                const int Y = i + k.dy, X = j + k.dx;
                if (Y < 0 || Y > R - 8 || X < 0 || X > C - 8) continue;
                // The brightness offset is removed before comparing, so a domain block of the same
                // shape but another brightness can still match perfectly.
                const int64_t off = m - M(Y, X);
                auto t = [&](int r, int c) { return sq(s(i + r, j + c) - S(Y + 2 * r, X + 2 * c) - off); };
                // Corner samples weigh a quarter, other border samples a half and the four centre
                // samples count in full. Each pair is rounded on its own, so regrouping the terms
                // would change scores and could change the chosen block.
                int64_t score = FloorDiv(t(0, 1) + t(0, 2) + 1, 2) + FloorDiv(t(0, 0) + t(0, 3) + 2, 4);
                score += FloorDiv(t(1, 0) + t(1, 3) + 1, 2) + t(1, 1) + t(1, 2);
                score += FloorDiv(t(2, 0) + t(2, 3) + 1, 2) + t(2, 1) + t(2, 2);
                score += FloorDiv(t(3, 1) + t(3, 2) + 1, 2) + FloorDiv(t(3, 0) + t(3, 3) + 2, 4);
                if (o.penalty) score += P(Y, X);
                // The strict comparison keeps the earliest offset on a tie, which is the nearest
                // ring.
                if (score < best) {
                    best = score;
                    Yb = Y;
                    Xb = X;
                    ob = off;
                }
            }
            // Copy the centre of the chosen domain block.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    d(2 * i + 2 + r, 2 * j + 2 + c) = clamp(contrast(s(Yb + 2 + r, Xb + 2 + c)) + ob);
            // Refine each 2x2 output group against its source sample.
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) {
                    const int y = i + 1 + a, x = j + 1 + b;
                    int64_t &o00 = d(2 * y, 2 * x), &o01 = d(2 * y, 2 * x + 1);
                    int64_t &o10 = d(2 * y + 1, 2 * x), &o11 = d(2 * y + 1, 2 * x + 1);
                    // Compares the source slope g with the output group's own slope mm and returns
                    // what is added to the left or upper half and taken from the other. For g =
                    // 12, mm = 20 it returns 4, which brings the slope to 12. For g = 12, mm = -20
                    // it returns -10, which flattens the group. Zero counts as positive.
                    auto step = [](int64_t g, int64_t mm) {
                        const int sg = g < 0 ? -1 : 1, sm = mm < 0 ? -1 : 1;
                        float t;
                        int dir;
                        if (sg != sm) {
                            t = float(std::abs(mm)) * 0.5f;
                            dir = sm;
                        } else if (std::abs(mm) >= std::abs(g)) {
                            t = float(std::abs(mm) - std::abs(g)) * 0.5f;
                            dir = sg;
                        } else {
                            // An output slope that is too weak is steepened by just an eighth of
                            // the shortfall per side: g = 20, mm = 4 returns -2, raising the slope
                            // to 8.
                            t = float(std::abs(g) - std::abs(mm)) * 0.125f;
                            dir = -sg;
                        }
                        return int64_t(t * float(dir));
                    };
                    // Both corrections are measured on the copied values before either is applied,
                    // so the vertical one does not see the horizontal one.
                    const int64_t h = step(s(y, x + 1) - s(y, x - 1),
                                           FloorDiv(o01 + o11 + 1, 2) - FloorDiv(o00 + o10 + 1, 2));
                    const int64_t v = step(s(y + 1, x) - s(y - 1, x),
                                           FloorDiv(o10 + o11 + 1, 2) - FloorDiv(o00 + o01 + 1, 2));
                    const int64_t n00 = clamp(o00 + h + v), n01 = clamp(o01 - h + v);
                    const int64_t n10 = clamp(o10 + h - v), n11 = clamp(o11 - h - v);
                    o00 = n00, o01 = n01, o10 = n10, o11 = n11;
                    // The 3x3 source neighbourhood bounds the final values. Its reads stay inside
                    // the picture because block centres never lie on the outermost rows or
                    // columns.
                    int64_t lo = s(y, x), hi = lo;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            lo = std::min(lo, s(y + dy, x + dx));
                            hi = std::max(hi, s(y + dy, x + dx));
                        }
                    for (int pass = 0; pass < 10; ++pass) {
                        // The conversion truncates after adding a half, so an error of 3 gives 3
                        // but -3 gives -2 and -1 gives 0. A group whose mean is one too high is
                        // therefore left there.
                        const int64_t A =
                            int64_t(float(s(y, x) - FloorDiv(o00 + o01 + o10 + o11 + 2, 4)) * 1.0f + 0.5f);
                        for (int64_t* q : {&o00, &o01, &o10, &o11})
                            *q = *q + A <= lo ? lo : std::min(*q + A, hi);
                        // Tested after the update, so a group whose mean already fits is still
                        // limited to lo and hi once. Limited samples can leave an error behind,
                        // which is why the step repeats up to ten times.
                        if (A == 0) break;
                    }
                }
        }
    return d;
}

// The straight diagonal edge of the edge tests: dark left of x = 24 + 0.4
// (y - 24), light right of it, each pixel the area mix of the two.
Grid DiagonalEdge(int size) {
    Grid g(size, size);
    const double centre = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Counts how many of 16 x 16 points inside the pixel lie right of the edge: 0 gives
            // 40, 128 gives 120 and 256 gives 200.
            int light = 0;
            for (int v = 0; v < 16; ++v)
                for (int u = 0; u < 16; ++u)
                    light += x + (u + 0.5) / 16.0 > centre + 0.4 * (y + (v + 0.5) / 16.0 - centre);
            g(y, x) = std::lround(40 + 160 * light / 256.0);
        }
    return g;
}

Grid PhotoLuma() {
    const Picture p = PhotoFixture(1, 1);
    Grid g(p.height, p.width);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            g(y, x) = p.at(x, y, 0);
    return g;
}

// A factor of 257 stretches 8-bit samples over the full 16-bit range, since 255 x 257 = 65535.
Grid Scaled(const Grid& g, int64_t factor, int64_t offset = 0) {
    Grid s = g;
    for (int64_t& v : s.v)
        v = v * factor + offset;
    return s;
}

// One doubling by the engine's core, with the engine's default options;
// `bits` the component size of the source store (negative: signed).
template <typename T> Grid CoreDouble(const Grid& g, bool penalty, int16_t bits = int16_t(sizeof(T) * 8)) {
    // The bits value must suit T: the signed 17-bit store is passed as -17 with int32_t. Both
    // stores hold exactly the picture, without row padding, so samples can be copied in one flat
    // loop.
    SimpleImageStore src(bits, size_t(g.rows) * size_t(g.columns));
    SimpleImageStore dst(bits, size_t(4) * size_t(g.rows) * size_t(g.columns));
    // EXPECT is used because gtest's ASSERT macros return without a value, which does not compile
    // in a function returning a Grid.
    EXPECT_EQ(src.Allocate(), 0);
    EXPECT_EQ(dst.Allocate(), 0);
    T* in = reinterpret_cast<T*>(src.Buffer());
    for (size_t k = 0; k < g.v.size(); ++k)
        in[k] = T(g.v[k]);
    ScaleGlobalOptions options{};
    options.zoomBrightnessCopy = 1;
    options.zoomBackProjectionClamp = 1;
    options.zoomGradientCorrection = 1;
    options.zoomLumaGradientShift = 3;
    options.zoomChromaGradientShift = 3;
    options.zoomContrastFactor = 0.875f;
    // Stays 25 at each depth, while the reference receives an already scaled threshold, so the
    // comparison also pins the core's own scaling by sample range.
    options.zoomBusyThreshold = 25;
    ZOOM<T> zoom(penalty ? 1 : 0);
    zoom.SetOptions(&options);
    EXPECT_EQ(zoom.Zoom(ImageView(Rect{0, 0, g.rows, g.columns}, &src),
                        ImageView(Rect{0, 0, 2 * g.rows, 2 * g.columns}, &dst)),
              0);
    Grid out(2 * g.rows, 2 * g.columns);
    const T* o = reinterpret_cast<const T*>(dst.Buffer());
    for (size_t k = 0; k < out.v.size(); ++k)
        out.v[k] = o[k];
    return out;
}

// The first differing sample, for the failure message.
std::string FirstDifference(const Grid& a, const Grid& b) {
    // Scans row by row and reads b at a's coordinates, so b must be at least as large as a.
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.columns; ++x)
            if (a(y, x) != b(y, x))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(a(y, x)) +
                       " instead of " + std::to_string(b(y, x));
    return "none";
}

struct WalkCase {
    const char* name;
    bool photo;
    bool penalty;
};

const WalkCase kWalkCases[] = {
    {"edge_penalty", false, true},
    {"edge_plain", false, false},
    {"photo_penalty", true, true},
    {"photo_plain", true, false},
};

class FractalWalk : public ::testing::TestWithParam<WalkCase> {};

} // namespace

TEST_P(FractalWalk, CoreDoublesAsTheMethodSays) {
    const WalkCase c = GetParam();
    const Grid src = c.photo ? PhotoLuma() : DiagonalEdge(48);
    // Both doublings of a x4 enlargement: the second reads the first's result.
    const Grid once = ReferenceDouble(src, Settings{.penalty = c.penalty});
    const Grid twice = ReferenceDouble(once, Settings{.penalty = c.penalty});
    // 16-bit samples: the same picture x 257, the busy threshold x 257^2.
    const Settings wide{.maxValue = 65535, .busy = 25 * 257 * 257, .penalty = c.penalty};
    const Grid src16 = Scaled(src, 257);
    const Grid once16 = ReferenceDouble(src16, wide);
    // 32-bit samples of a signed 17-bit store: the picture x 257 - 32768 in
    // [-65535, 65535], the busy threshold x (131070 / 255)^2.
    const Settings signed17{.minValue = -65535, .maxValue = 65535, .busy = 6604900, .penalty = c.penalty};
    // Samples run from -32768 to 32767. The range is 131070 / 255 = 514 times the 8-bit one, and
    // 25 x 514 x 514 = 6604900 is the threshold used.
    const Grid src32 = Scaled(src, 257, -32768);
    const Grid once32 = ReferenceDouble(src32, signed17);
    // The references are computed once outside the loop, since they do not depend on the
    // instruction set; just the core's runs are repeated.
    stng::testing::ForEachKernelPath([&](const char*) {
        const Grid a = CoreDouble<uint8_t>(src, c.penalty);
        EXPECT_TRUE(a == once) << "first doubling, first difference at " << FirstDifference(a, once);
        // The input is the reference's first result, not the core's, so a mismatch in the first
        // doubling does not spread into this check.
        const Grid b = CoreDouble<uint8_t>(once, c.penalty);
        EXPECT_TRUE(b == twice) << "second doubling, first difference at " << FirstDifference(b, twice);
        const Grid w = CoreDouble<uint16_t>(src16, c.penalty);
        EXPECT_TRUE(w == once16) << "16-bit doubling, first difference at " << FirstDifference(w, once16);
        const Grid l = CoreDouble<int32_t>(src32, c.penalty, -17);
        EXPECT_TRUE(l == once32) << "32-bit doubling, first difference at " << FirstDifference(l, once32);
    });
}

INSTANTIATE_TEST_SUITE_P(Pictures, FractalWalk, ::testing::ValuesIn(kWalkCases),
                         [](const ::testing::TestParamInfo<WalkCase>& i) {
                             return std::string(i.param.name);
                         });

// Quality 15 through the handle interface on a grey picture is the core's
// penalty variant applied twice for x4: no other step stands between them.
TEST(FractalWalkJob, FourTimesIsTwoDoublings) {
    for (const bool photo : {false, true}) {
        const Grid src = photo ? PhotoLuma() : DiagonalEdge(48);
        Picture p = MakePicture(src.columns, src.rows, 1, 1);
        for (int y = 0; y < src.rows; ++y)
            for (int x = 0; x < src.columns; ++x)
                p.at(x, y, 0) = uint16_t(src(y, x));
        const Result r = Resize(p, 4 * src.columns, 4 * src.rows, {15, 1, false});
        ASSERT_EQ(r.runError, 0);
        // Default settings fit because the job is 8-bit and the penalty is on by default.
        const Grid expected = ReferenceDouble(ReferenceDouble(src, Settings{}), Settings{});
        Grid got(expected.rows, expected.columns);
        for (int y = 0; y < got.rows; ++y)
            for (int x = 0; x < got.columns; ++x)
                got(y, x) = r.picture.at(x, y, 0);
        EXPECT_TRUE(got == expected) << (photo ? "photo" : "edge") << ", first difference at "
                                     << FirstDifference(got, expected);
    }
}
