// The fractal zoom's vector kernels against their portable loops, on random
// inputs, on every instruction set this machine has (forced through the
// dispatcher): the candidate scores of a search window, and whole doublings
// (search, refinement and interpolation together) at 8 and 16 bits, with and
// without the penalty.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "simd_test_support.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"
#include "stng_core/zoom.h"
#include "stng_core/zoom_kernels.h"

using namespace stng;
using stng::testing::ExpectSameOnEveryPath;
using stng::testing::ScopedKernelPath;

namespace {

// The rows of the window the core searches: the span of each row of
// candidates (one row per dy, (0, 0) included).
std::vector<kernels::ZoomWindowRow> CandidateRows() {
    std::vector<kernels::ZoomWindowRow> rows(kernels::kZoomWindowRows);
    for (int r = 0; r < kernels::kZoomWindowRows; ++r) {
        int lo = 99, hi = -99;
        for (const DomainOffset& o : kDomainOffsets)
            if (o.dy == kernels::kZoomWindowTop + r) {
                lo = std::min(lo, int(o.dx));
                hi = std::max(hi, int(o.dx));
            }
        rows[size_t(r)] = {int8_t(lo), int8_t(hi - lo + 1)};
    }
    return rows;
}

// Random samples: uniform, or only the two extremes (the largest squares).
template <typename T> std::vector<T> RandomSamples(size_t n, int maxValue, bool extremes, std::mt19937& g) {
    std::vector<T> v(n);
    std::uniform_int_distribution<int> u(0, maxValue);
    for (T& x : v)
        x = T(extremes ? (u(g) & 1) * maxValue : u(g));
    return v;
}

template <typename T, typename A> void WindowScoresMatch(int maxValue) {
    constexpr int kSide = 40, kAt = 16; // the range block at (16, 16): the whole window inside
    const std::vector<kernels::ZoomWindowRow> rows = CandidateRows();
    std::mt19937 g(7);
    for (int round = 0; round < 40; ++round) {
        const bool extremes = round % 4 == 3;
        const std::vector<T> S = RandomSamples<T>(kSide * kSide, maxValue, extremes, g);
        const std::vector<T> M = RandomSamples<T>(kSide * kSide, maxValue, extremes, g);
        int32_t range[16];
        std::uniform_int_distribution<int> u(-maxValue, maxValue);
        for (int32_t& a : range)
            a = extremes ? (u(g) < 0 ? -maxValue : maxValue) : u(g);
        const ptrdiff_t at = ptrdiff_t(kAt) * kSide + kAt;
        std::vector<A> expected(kernels::kZoomWindowRows * kernels::kZoomWindowStride, A(-1));
        kernels::ZoomWindowScoresPortable(S.data() + at, M.data() + at, kSide, range, rows.data(),
                                          expected.data());
        for (const int64_t target : simd::AvailableTargets()) {
            ScopedKernelPath path(target);
            std::vector<A> scores(expected.size(), A(-1));
            kernels::ZoomWindowScores(S.data() + at, M.data() + at, kSide, range, rows.data(), scores.data());
            for (int r = 0; r < kernels::kZoomWindowRows; ++r)
                for (int dx = rows[size_t(r)].first; dx < rows[size_t(r)].first + rows[size_t(r)].count;
                     ++dx) {
                    const size_t cell =
                        size_t(r * kernels::kZoomWindowStride + dx - kernels::kZoomWindowLeft);
                    ASSERT_EQ(scores[cell], expected[cell])
                        << simd::TargetName(target) << " round " << round << " dy "
                        << r + kernels::kZoomWindowTop << " dx " << dx;
                }
        }
    }
}

// A one-component plane whose samples are smooth shading, edges and grain:
// flat and textured blocks side by side.
template <typename T> struct RandomPlane {
    SimpleImageStore store;
    ImageView view;
    RandomPlane(int rows, int columns, uint32_t seed)
        : store(int16_t(sizeof(T) * 8), size_t(rows) * size_t(columns)) {
        EXPECT_EQ(store.Allocate(), 0);
        view = ImageView(Rect{0, 0, rows, columns}, &store);
        std::mt19937 g(seed);
        std::uniform_real_distribution<double> grain(-1.0, 1.0);
        const double top = double((1u << (8 * sizeof(T))) - 1);
        T* p = reinterpret_cast<T*>(store.Buffer());
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                double v = 0.4 + 0.25 * std::sin(x * 0.13 + seed) * std::cos(y * 0.09);
                if ((x + 2 * y) % 37 < 12) v += 0.3;
                v += grain(g) * (y < rows / 2 ? 0.01 : 0.08);
                p[size_t(y) * size_t(columns) + size_t(x)] = T(std::lround(std::clamp(v, 0.0, 1.0) * top));
            }
    }
};

template <typename T>
std::vector<uint8_t> ZoomBytes(const RandomPlane<T>& src, int rows, int columns, int penalty) {
    SimpleImageStore out(int16_t(sizeof(T) * 8), size_t(4) * size_t(rows) * size_t(columns));
    EXPECT_EQ(out.Allocate(), 0);
    ZOOM<T> zoom(penalty);
    EXPECT_EQ(zoom.Zoom(src.view, ImageView(Rect{0, 0, 2 * rows, 2 * columns}, &out)), 0);
    const uint8_t* b = out.Buffer();
    return std::vector<uint8_t>(b, b + size_t(4) * size_t(rows) * size_t(columns) * sizeof(T));
}

template <typename T> void ZoomsMatch() {
    // Odd and even sizes, and one whose rows are not a multiple of a vector.
    const std::pair<int, int> sizes[] = {{40, 56}, {37, 61}, {64, 83}};
    for (auto [rows, columns] : sizes)
        for (int penalty : {0, 1}) {
            SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns) + " penalty " +
                         std::to_string(penalty));
            const RandomPlane<T> src(rows, columns, uint32_t(rows + columns + penalty));
            ExpectSameOnEveryPath([&] { return ZoomBytes(src, rows, columns, penalty); });
        }
}

} // namespace

TEST(FractalKernels, WindowScoresOfEightBitSamples) {
    WindowScoresMatch<uint8_t, int32_t>(255);
}

TEST(FractalKernels, WindowScoresOfSixteenBitSamples) {
    WindowScoresMatch<uint16_t, double>(65535);
}

TEST(FractalKernels, EightBitDoublingsMatchThePortableLoops) {
    ZoomsMatch<uint8_t>();
}

TEST(FractalKernels, SixteenBitDoublingsMatchThePortableLoops) {
    ZoomsMatch<uint16_t>();
}
