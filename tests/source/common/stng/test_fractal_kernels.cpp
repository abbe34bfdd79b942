// The fractal zoom's vector kernels against their portable loops, on random
// inputs, on every instruction set this machine has (forced through the
// dispatcher): the search of one block's window, and whole doublings
// (penalty map, search, refinement and interpolation together)
// at 8 and 16 bits, with and without the penalty. The searches and doublings
// of a photograph and of hard synthetic planes (extremes, ties, near-flat
// grain) are close contests: they check that the vector searches' shortcuts
// (the 8-bit search's early exit, the 16-bit search's float screening) never
// change the winner, ties included.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "simd_test_support.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"
#include "stng_core/zoom.h"
#include "stng_core/zoom_kernels.h"
#include "scale_job.h"
#include "zoom_test_support.h"

using namespace stng;
using stng::testing::ExpectSameOnEveryPath;
using stng::testing::ScopedKernelPath;

namespace {

// The window the core searches: the span of each row of candidates (one row
// per dy, (0, 0) included) and each candidate's place in ring order.
struct Window {
    std::vector<kernels::ZoomWindowRow> rows = std::vector<kernels::ZoomWindowRow>(kernels::kZoomWindowRows);
    std::vector<int8_t> ranks =
        std::vector<int8_t>(kernels::kZoomWindowRows * kernels::kZoomWindowStride, -1);
    Window() {
        for (int r = 0; r < kernels::kZoomWindowRows; ++r) {
            int lo = 99, hi = -99;
            for (const DomainOffset& o : kDomainOffsets)
                if (o.dy == kernels::kZoomWindowTop + r) {
                    lo = std::min(lo, int(o.dx));
                    hi = std::max(hi, int(o.dx));
                }
            rows[size_t(r)] = {int8_t(lo), int8_t(hi - lo + 1)};
        }
        for (int k = 0; k < kDomainOffsetCount; ++k)
            ranks[size_t((kDomainOffsets[k].dy - kernels::kZoomWindowTop) * kernels::kZoomWindowStride +
                         kDomainOffsets[k].dx - kernels::kZoomWindowLeft)] = int8_t(k);
    }
};

// Random samples: uniform, few distinct values (many equal scores, so the
// ring order decides), or only the two extremes (the largest squares).
template <typename T> std::vector<T> RandomSamples(size_t n, int maxValue, int kind, std::mt19937& g) {
    std::vector<T> v(n);
    std::uniform_int_distribution<int> u(0, maxValue);
    for (T& x : v) {
        const int r = u(g);
        x = T(kind == 0 ? r : kind == 1 ? (r % 3) * (maxValue / 2) : (r & 1) * maxValue);
    }
    return v;
}

template <typename T, typename PT> void SearchesMatch(int maxValue, int64_t maxPenalty) {
    constexpr int kSide = 40, kAt = 16; // the range block at (16, 16): the whole window inside
    const Window w;
    std::mt19937 g(7);
    for (int round = 0; round < 60; ++round) {
        const int kind = round % 3;
        const std::vector<T> S = RandomSamples<T>(kSide * kSide, maxValue, kind, g);
        const std::vector<T> M = RandomSamples<T>(kSide * kSide, maxValue, kind, g);
        std::vector<PT> P(kSide * kSide);
        std::uniform_int_distribution<int64_t> up(0, maxPenalty);
        for (PT& p : P)
            p = PT(kind == 1 ? up(g) % 3 : up(g));
        int32_t range[16];
        std::uniform_int_distribution<int> u(-maxValue, maxValue);
        for (int32_t& a : range)
            a = kind == 2 ? (u(g) < 0 ? -maxValue : maxValue) : kind == 1 ? 0 : u(g);
        // Every other round the rows are cut, as near the image's edges.
        std::vector<kernels::ZoomWindowRow> rows = w.rows;
        if (round % 2)
            for (kernels::ZoomWindowRow& r : rows) {
                std::uniform_int_distribution<int> pick(0, r.count);
                const int skip = pick(g), keep = std::min(int(r.count) - skip, pick(g));
                r = keep > 0 ? kernels::ZoomWindowRow{int8_t(r.first + skip), int8_t(keep)}
                             : kernels::ZoomWindowRow{0, 0};
            }
        const ptrdiff_t at = ptrdiff_t(kAt) * kSide + kAt;
        for (const PT* penalty : {static_cast<const PT*>(nullptr), static_cast<const PT*>(P.data() + at)}) {
            const int64_t expected = kernels::ZoomSearchWindowPortable(
                S.data() + at, M.data() + at, penalty, kSide, range, rows.data(), w.ranks.data());
            for (const int64_t target : simd::AvailableTargets()) {
                ScopedKernelPath path(target);
                EXPECT_EQ(kernels::ZoomSearchWindow(S.data() + at, M.data() + at, penalty, kSide, range,
                                                    rows.data(), w.ranks.data()),
                          expected)
                    << simd::TargetName(target) << " round " << round << (penalty ? " with" : " without")
                    << " penalty";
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
std::vector<uint8_t> ZoomBytes(const ImageView& src, int rows, int columns, int penalty,
                               const ScaleGlobalOptions& options) {
    SimpleImageStore out(int16_t(sizeof(T) * 8), size_t(4) * size_t(rows) * size_t(columns));
    EXPECT_EQ(out.Allocate(), 0);
    ZOOM<T> zoom(penalty);
    zoom.SetOptions(&options);
    zoom.SetComponent(0);
    EXPECT_EQ(zoom.Zoom(src, ImageView(Rect{0, 0, 2 * rows, 2 * columns}, &out)), 0);
    const uint8_t* b = out.Buffer();
    std::vector<uint8_t> bytes(b, b + size_t(4) * size_t(rows) * size_t(columns) * sizeof(T));
    if (penalty) { // and the penalty map the search read
        const uint8_t* p = zoom.PenaltyMap().Storage()->ComponentBase(0);
        bytes.insert(bytes.end(), p, p + size_t(rows) * size_t(columns) * sizeof(typename ZOOM<T>::Penalty));
    }
    return bytes;
}

template <typename T> void ZoomsMatch() {
    // Odd and even sizes, and one whose rows are not a multiple of a vector.
    const std::pair<int, int> sizes[] = {{17, 17}, {40, 56}, {37, 61}, {64, 83}};
    const ScaleGlobalOptions defaults = stng::DefaultScaleOptions();
    for (const auto& size : sizes)
        for (int penalty : {0, 1}) {
            // Named apart: clang before 16 cannot capture a structured binding.
            const int rows = size.first;
            const int columns = size.second;
            SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns) + " penalty " +
                         std::to_string(penalty));
            const RandomPlane<T> src(rows, columns, uint32_t(rows + columns + penalty));
            ExpectSameOnEveryPath([&] { return ZoomBytes<T>(src.view, rows, columns, penalty, defaults); });
        }
    // Isolated full-range spikes: the largest penalties.
    {
        RandomPlane<T> spikes(37, 45, 5);
        T* p = reinterpret_cast<T*>(spikes.store.Buffer());
        for (int k = 0; k < 37 * 45; k += 23)
            p[k] = T(k % 2 ? 0 : (1u << (8 * sizeof(T))) - 1);
        ExpectSameOnEveryPath([&] { return ZoomBytes<T>(spikes.view, 37, 45, 1, defaults); });
        // Full-range gradients at the largest shift of the narrow lanes.
        ScaleGlobalOptions steep = defaults;
        steep.zoomLumaGradientShift = 5;
        ExpectSameOnEveryPath([&] { return ZoomBytes<T>(spikes.view, 37, 45, 0, steep); });
    }
    // Every setting the interpolation and refinement read.
    const RandomPlane<T> src(40, 56, 3);
    struct Setting {
        const char* name;
        void (*apply)(ScaleGlobalOptions&);
    };
    const Setting settings[] = {
        {"smoothness 60", [](ScaleGlobalOptions& o) { o.zoomSmoothness = 60; }},
        {"smoothness 100", [](ScaleGlobalOptions& o) { o.zoomSmoothness = 100; }},
        {"no gradient correction", [](ScaleGlobalOptions& o) { o.zoomGradientCorrection = 0; }},
        {"no back-projection", [](ScaleGlobalOptions& o) { o.zoomBackProjectionClamp = 0; }},
        {"neither", [](ScaleGlobalOptions& o) { o.zoomGradientCorrection = o.zoomBackProjectionClamp = 0; }},
        {"luma shift 0", [](ScaleGlobalOptions& o) { o.zoomLumaGradientShift = 0; }},
        // The largest shift 8-bit samples take in 16-bit lanes, and the next.
        {"luma shift 5", [](ScaleGlobalOptions& o) { o.zoomLumaGradientShift = 5; }},
        {"luma shift 6", [](ScaleGlobalOptions& o) { o.zoomLumaGradientShift = 6; }},
        {"luma shift 13", [](ScaleGlobalOptions& o) { o.zoomLumaGradientShift = 13; }},
        {"luma shift 16", [](ScaleGlobalOptions& o) { o.zoomLumaGradientShift = 16; }},
        {"no brightness copy", [](ScaleGlobalOptions& o) { o.zoomBrightnessCopy = 0; }},
        // The copy of a chosen block scales by the contrast factor: rounded
        // halves, results beyond the samples' range, factors that flip or
        // overflow it.
        {"contrast 1", [](ScaleGlobalOptions& o) { o.zoomContrastFactor = 1.0f; }},
        {"contrast 0.5", [](ScaleGlobalOptions& o) { o.zoomContrastFactor = 0.5f; }},
        {"contrast 1.7", [](ScaleGlobalOptions& o) { o.zoomContrastFactor = 1.7f; }},
        {"contrast -0.3", [](ScaleGlobalOptions& o) { o.zoomContrastFactor = -0.3f; }},
        {"contrast 1e30", [](ScaleGlobalOptions& o) { o.zoomContrastFactor = 1e30f; }},
        {"directional flat blocks", [](ScaleGlobalOptions& o) { o.zoomDirectionalInterpolation = 1; }},
        {"grey flat blocks", [](ScaleGlobalOptions& o) { o.zoomGreyDebugFill = 1; }},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        ScaleGlobalOptions options = defaults;
        setting.apply(options);
        ExpectSameOnEveryPath([&] { return ZoomBytes<T>(src.view, 40, 56, 0, options); });
    }
}

// Planes whose searches are close contests: the small photograph's luma (at
// 16 bits with grain in the low bits, as a real 16-bit photograph has), and
// synthetic ones whose candidates tie or nearly tie.
enum class Scene { Photo, Extremes, Stripes, NearFlat };

const char* SceneName(Scene s) {
    switch (s) {
    case Scene::Photo:
        return "photograph";
    case Scene::Extremes:
        return "extremes";
    case Scene::Stripes:
        return "stripes";
    default:
        return "near-flat";
    }
}

template <typename T> struct ScenePlane {
    int rows = 0, columns = 0;
    SimpleImageStore store;
    ImageView view;
    explicit ScenePlane(Scene scene) : store(int16_t(sizeof(T) * 8)) {
        const int top = int((1u << (8 * sizeof(T))) - 1);
        zoomtest::Picture photo;
        if (scene == Scene::Photo) {
            photo = zoomtest::PhotoFixture(1, 1);
            rows = photo.height, columns = photo.width;
        } else {
            rows = 38, columns = 45;
        }
        store.SetLength(size_t(rows) * size_t(columns));
        EXPECT_EQ(store.Allocate(), 0);
        view = ImageView(Rect{0, 0, rows, columns}, &store);
        T* p = reinterpret_cast<T*>(store.Buffer());
        uint32_t state = 12345u;
        auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                int v = 0;
                switch (scene) {
                case Scene::Photo: {
                    const int level = photo.samples.empty() ? 0 : photo.at(x, y, 0);
                    v = sizeof(T) == 1 ? level : std::clamp(level * 257 + int(next() % 257) - 128, 0, top);
                    break;
                }
                case Scene::Extremes: // binary noise, with solid tiles of 0 and of the top
                    v = ((x / 8 + y / 8) % 5 == 0)   ? 0
                        : ((x / 8 + y / 8) % 5 == 1) ? top
                                                     : (next() & 1) * top;
                    break;
                case Scene::Stripes: // a period of 4: many candidates score the same
                    v = ((x + 2 * y) / 2) % 2 ? top / 4 : 3 * (top / 4);
                    break;
                case Scene::NearFlat: // one level of grain on a slope
                    v = top / 3 + x / 5 + int(next() % 2);
                    break;
                }
                p[size_t(y) * size_t(columns) + size_t(x)] = T(v);
            }
    }
};

// Every block of the plane, flat and textured, with the window the core
// searches (cut near the edges as the core cuts it), through every
// instruction set and the portable loop, with and without the penalty.
template <typename T> void EveryBlockSearchMatches(Scene scene) {
    SCOPED_TRACE(SceneName(scene));
    using PT = typename ZOOM<T>::Penalty;
    const ScenePlane<T> src(scene);
    const int rows = src.rows, columns = src.columns;
    ZOOM<T> zoom(1);
    ASSERT_EQ(zoom.BuildSmoothed(src.view), 0);
    ASSERT_EQ(zoom.BuildBlockMeans(), 0);
    ASSERT_EQ(zoom.ComputePenalty(src.view), 0);
    const T* S = reinterpret_cast<const T*>(zoom.Smoothed().Storage()->ComponentBase(0));
    const T* M = reinterpret_cast<const T*>(zoom.BlockMeans().Storage()->ComponentBase(0));
    const PT* P = reinterpret_cast<const PT*>(zoom.PenaltyMap().Storage()->ComponentBase(0));
    const T* s = reinterpret_cast<const T*>(src.store.Buffer());
    const Window w;
    const int lastY = rows - 8, lastX = columns - 8;
    struct Search {
        int i, j;
        int32_t range[16];
        std::vector<kernels::ZoomWindowRow> rows;
        int64_t expected[2]; // without, with the penalty
    };
    std::vector<Search> searches;
    for (int i = 0; i < rows - 3; i += 2)
        for (int j = 0; j < columns - 3; j += 2) {
            Search c{i, j, {}, w.rows, {}};
            int32_t sum = 0;
            for (int k = 0; k < 16; ++k)
                sum += s[(i + k / 4) * columns + j + k % 4];
            for (int k = 0; k < 16; ++k)
                c.range[k] = int32_t(s[(i + k / 4) * columns + j + k % 4]) - ((sum + 8) >> 4);
            for (int r = 0; r < kernels::kZoomWindowRows; ++r) {
                const int y = i + kernels::kZoomWindowTop + r;
                const int lo = std::max<int>(w.rows[size_t(r)].first, -j);
                const int hi =
                    std::min<int>(w.rows[size_t(r)].first + w.rows[size_t(r)].count - 1, lastX - j);
                c.rows[size_t(r)] = y < 0 || y > lastY || hi < lo
                                        ? kernels::ZoomWindowRow{0, 0}
                                        : kernels::ZoomWindowRow{int8_t(lo), int8_t(hi - lo + 1)};
            }
            const ptrdiff_t at = ptrdiff_t(i) * columns + j;
            for (int p = 0; p < 2; ++p)
                c.expected[p] = kernels::ZoomSearchWindowPortable(
                    S + at, M + at, p ? P + at : nullptr, columns, c.range, c.rows.data(), w.ranks.data());
            searches.push_back(std::move(c));
        }
    int mismatches = 0;
    for (const int64_t target : simd::AvailableTargets()) {
        ScopedKernelPath path(target);
        for (const Search& c : searches)
            for (int p = 0; p < 2; ++p) {
                const ptrdiff_t at = ptrdiff_t(c.i) * columns + c.j;
                const int64_t key = kernels::ZoomSearchWindow(S + at, M + at, p ? P + at : nullptr, columns,
                                                              c.range, c.rows.data(), w.ranks.data());
                if (key != c.expected[p] && mismatches++ < 5)
                    ADD_FAILURE() << simd::TargetName(target) << " block (" << c.i << ", " << c.j << ")"
                                  << (p ? " with" : " without") << " penalty: key " << key
                                  << ", the portable loop's " << c.expected[p];
            }
    }
    EXPECT_EQ(mismatches, 0) << "of " << searches.size() << " blocks";
}

// Whole doublings of the same planes on every path.
template <typename T> void SceneDoublingsMatch(Scene scene) {
    SCOPED_TRACE(SceneName(scene));
    const ScenePlane<T> src(scene);
    const ScaleGlobalOptions defaults = stng::DefaultScaleOptions();
    ScaleGlobalOptions everyBlockOptions = defaults; // every block searched, flat ones too
    everyBlockOptions.zoomBusyThreshold = -1;
    const ScaleGlobalOptions* everyBlock = &everyBlockOptions;
    for (int penalty : {0, 1})
        for (const ScaleGlobalOptions* options : {&defaults, everyBlock}) {
            SCOPED_TRACE(std::string("penalty ") + std::to_string(penalty) +
                         (options == everyBlock ? ", every block searched" : ""));
            ExpectSameOnEveryPath(
                [&] { return ZoomBytes<T>(src.view, src.rows, src.columns, penalty, *options); });
        }
}

constexpr Scene kScenes[] = {Scene::Photo, Scene::Extremes, Scene::Stripes, Scene::NearFlat};

} // namespace

TEST(FractalKernels, SearchOfEightBitSamples) {
    SearchesMatch<uint8_t, uint16_t>(255, 65025);
}

TEST(FractalKernels, SearchOfSixteenBitSamples) {
    SearchesMatch<uint16_t, uint32_t>(65535, 4294967295LL);
}

TEST(FractalKernels, EightBitDoublingsMatchThePortableLoops) {
    ZoomsMatch<uint8_t>();
}

TEST(FractalKernels, SixteenBitDoublingsMatchThePortableLoops) {
    ZoomsMatch<uint16_t>();
}

TEST(FractalKernels, EveryBlockSearchOfPhotographAndHardPlanesMatchesThePortableLoop) {
    for (const Scene scene : kScenes) {
        EveryBlockSearchMatches<uint8_t>(scene);
        EveryBlockSearchMatches<uint16_t>(scene);
    }
}

TEST(FractalKernels, DoublingsOfPhotographAndHardPlanesMatchThePortableLoops) {
    for (const Scene scene : kScenes) {
        SceneDoublingsMatch<uint8_t>(scene);
        SceneDoublingsMatch<uint16_t>(scene);
    }
}
