// Scaler types, the scale-copier factory, the floating-point bicubic and fast
// bicubic scalers, and the finishing-filter frame of the scaling engine.
//
// Resampling results are checked against a small reference written here from
// the resampler's rules (window, kernel, normalisation, rounding, clamping) in
// plain double arithmetic, against hand-computed values, and against
// properties that any correct resampler keeps (constants stay constant, a
// ramp stays monotonic, scale 1 is the identity).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "stng_core/bicubic.h"
#include "stng_core/filtercopier.h"
#include "stng_core/imagecopier.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"
#include "stng_core/noisefiltertemplate.h"
#include "stng_core/scalecopier.h"
#include "stng_core/sharpenfiltertemplate.h"
#include "stng_core/watermarkfiltertemplate.h"
#include "zoom_test_support.h"

namespace stng {
namespace {

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// An image of n components in its own store (planar, or interleaved when
// chunky), with sample access by (component, x, y) in view coordinates.
struct Image {
    std::unique_ptr<ImageStore> store;
    ImageView view;
    int16_t bits = 8;

    Image(uint16_t n, int16_t componentBits, int32_t width, int32_t height, bool chunky = false,
          bool inverted = false)
        : bits(componentBits) {
        const size_t length = size_t(width) * size_t(height);
        if (chunky && n > 1)
            store = std::make_unique<ChunkyImageStore>(n, componentBits, length);
        else if (n > 1)
            store = std::make_unique<PlanarImageStore>(n, componentBits, length);
        else
            store = std::make_unique<SimpleImageStore>(componentBits, length);
        EXPECT_EQ(store->Allocate(), 0);
        const Rect rect{0, 0, height, width};
        view = ImageView(rect, store.get(), ptrdiff_t(width) * store->Increment(), height, inverted);
        // Fill every byte so untouched samples are recognisable.
        for (uint16_t k = 0; k < n; ++k)
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    Set(k, x, y, Sentinel());
    }

    uint16_t Bytes() const { return store->ComponentSizeInBytes(); }
    int64_t Sentinel() const { return Bytes() == 4 ? 0x5A5A5A5A : (Bytes() == 2 ? 0x5A5A : 0x5A); }

    int64_t Get(uint16_t k, int32_t x, int32_t y) const {
        return zoomtest::LoadSampleBytes(
            view.PixelAddress(k, view.GetRect().left + x, view.GetRect().top + y), Bytes());
    }
    void Set(uint16_t k, int32_t x, int32_t y, int64_t value) {
        zoomtest::StoreSampleBytes(view.PixelAddress(k, view.GetRect().left + x, view.GetRect().top + y),
                                   Bytes(), value);
    }
    void FillWith(const std::function<int64_t(uint16_t, int32_t, int32_t)>& f) {
        for (uint16_t k = 0; k < view.SamplesPerPixel(); ++k)
            for (int32_t y = 0; y < view.Height(); ++y)
                for (int32_t x = 0; x < view.Width(); ++x)
                    Set(k, x, y, f(k, x, y));
    }
    int32_t Width() const { return view.Width(); }
    int32_t Height() const { return view.Height(); }
};

int16_t BitsForBytes(uint16_t bytes) {
    return bytes == 1 ? 8 : (bytes == 2 ? 16 : -32);
}

std::unique_ptr<ImageCopier> MakeScaler(ScalerType type, uint16_t bytes) {
    return std::unique_ptr<ImageCopier>(CreateScaleCopier(type, bytes));
}

// Runs the copier the way the job does: Prepare, Copy, Release.
int32_t RunScaler(ImageCopier& copier, const ImageView& source, const ImageView& destination) {
    if (copier.NeedsPrepare()) {
        const int32_t status = copier.Prepare(source.GetRect(), destination.GetRect());
        if (status != 0) return status;
    }
    const int32_t status = copier.Copy(source, destination);
    copier.Release();
    return status;
}

// The resampler's rules in plain double arithmetic, one component.
struct Reference {
    bool fast = false;

    double Kernel(double x) const {
        if (x <= 1) return (x * x - (x + x)) * x + 1;
        if (fast) return x <= 1.5 ? ((x + x) - 5) * x + 3 : 0;
        return x <= 2 ? (5 * x - x * x - 8) * x + 4 : 0;
    }
    // Resamples a line of `in` to `outputs` samples (no rounding).
    std::vector<double> Line(const std::vector<double>& in, int32_t outputs) const {
        const int32_t extent = int32_t(in.size());
        const double scale = double(extent) / double(outputs);
        const double filterScale = std::min(1.0, 1.0 / scale);
        const double support = fast ? 2.0 : std::max(2.0, 2.0 * scale);
        std::vector<double> out(static_cast<size_t>(outputs), 0.0);
        for (int32_t m = 0; m < outputs; ++m) {
            const double pos = std::min(m * scale, double(extent - 1));
            const int32_t t = int32_t(std::floor(pos));
            const double frac = pos - t;
            int32_t first = -int32_t(std::floor(support - frac));
            int32_t last = int32_t(std::floor(frac + support));
            if (t + first < 0) first = -t;
            if (t + last > extent - 1) last = extent - 1 - t;
            double sum = 0, acc = 0;
            for (int32_t k = first; k <= last; ++k) {
                const double w = Kernel(std::fabs((k - frac) * filterScale));
                sum += w;
                acc += in[size_t(t + k)] * w;
            }
            out[size_t(m)] = sum != 0 ? acc / sum : 0;
        }
        return out;
    }
    // Rows first, then columns; rounded and clamped to [lo, hi].
    std::vector<int64_t> Image2D(const std::vector<double>& in, int32_t w, int32_t h, int32_t ow, int32_t oh,
                                 double lo, double hi) const {
        std::vector<std::vector<double>> rows;
        for (int32_t y = 0; y < h; ++y)
            rows.push_back(Line(std::vector<double>(in.begin() + y * w, in.begin() + (y + 1) * w), ow));
        std::vector<int64_t> out(size_t(ow) * size_t(oh));
        for (int32_t x = 0; x < ow; ++x) {
            std::vector<double> column;
            for (int32_t y = 0; y < h; ++y)
                column.push_back(rows[size_t(y)][size_t(x)]);
            const std::vector<double> resampled = Line(column, oh);
            for (int32_t y = 0; y < oh; ++y) {
                double v = std::floor(resampled[size_t(y)] + 0.5);
                v = v > lo ? std::min(v, hi) : lo;
                out[size_t(y) * size_t(ow) + size_t(x)] = int64_t(v);
            }
        }
        return out;
    }
};

struct Geometry {
    int32_t sw, sh, dw, dh;
};

std::string Describe(ScalerType type, uint16_t bytes, const Geometry& g) {
    return std::string(ScalerTypeNameText(type)) + " " + std::to_string(bytes) + "B " + std::to_string(g.sw) +
           "x" + std::to_string(g.sh) + "->" + std::to_string(g.dw) + "x" + std::to_string(g.dh);
}

constexpr ScalerType kBuiltScalers[] = {kBicubicScaler, kFastBicubicScaler};
constexpr uint16_t kWidths[] = {1, 2, 4};

// Upscale, downscale, mixed, one axis only, extremes.
const Geometry kGeometries[] = {
    {37, 23, 91, 57}, {91, 57, 20, 13}, {64, 64, 16, 16}, {10, 10, 10, 31},
    {17, 9, 5, 30},   {1, 1, 5, 4},     {5, 4, 1, 1},     {300, 2, 7, 2},
};

// ---------------------------------------------------------------------------
// Scaler types and the factory
// ---------------------------------------------------------------------------

TEST(ScalerType, NamesOfEveryCodeAndUnknownValues) {
    const std::pair<ScalerType, const char*> rows[] = {
        {0, "BicubicScaler"},     {1, "IntegerBicubicScaler"},
        {2, "FastBicubicScaler"}, {3, "IntegerFastBicubicScaler"},
        {4, "FractalScaler"},     {5, "FractalScalerWithPenalty"},
        {6, "ReductionScaler"},   {7, "FazooScaler"},
        {8, "UNKNOWN!!!"},        {-1, "UNKNOWN!!!"},
    };
    for (const auto& [type, name] : rows) {
        char buffer[kScalerTypeNameSize];
        std::memset(buffer, 'x', sizeof buffer);
        ScalerTypeName(type, buffer);
        EXPECT_STREQ(buffer, name) << type;
    }
    // The longest names fit the documented room exactly; a short buffer is cut, not overrun.
    EXPECT_EQ(std::strlen(ScalerTypeNameText(kIntegerFastBicubicScaler)) + 1, kScalerTypeNameSize);
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    ScalerTypeName(kBicubicScaler, small, 5);
    EXPECT_STREQ(small, "Bicu");
    EXPECT_EQ(small[5], 'x');
}

TEST(CreateScaleCopier, BuiltPairsGiveOwnedCopiersOfTheRightClass) {
    for (ScalerType type : kBuiltScalers) {
        for (uint16_t bytes : kWidths) {
            auto a = MakeScaler(type, bytes);
            auto b = MakeScaler(type, bytes);
            ASSERT_NE(a, nullptr) << type << " " << bytes;
            EXPECT_NE(a.get(), b.get());
            EXPECT_TRUE(a->IsDeletable());
            EXPECT_TRUE(a->NeedsPrepare());
            EXPECT_EQ(a->ComponentIndex(), -1);
            ImageCopier* c = a.get();
            const bool fast = type == kFastBicubicScaler;
            bool rightClass = false;
            switch (bytes) {
            case 1:
                rightClass = fast
                                 ? dynamic_cast<FastBicubicScaleCopierTemplate<uint8_t, float>*>(c) != nullptr
                                 : dynamic_cast<BicubicScaleCopierTemplate<uint8_t, float>*>(c) != nullptr;
                break;
            case 2:
                rightClass =
                    fast ? dynamic_cast<FastBicubicScaleCopierTemplate<uint16_t, double>*>(c) != nullptr
                         : dynamic_cast<BicubicScaleCopierTemplate<uint16_t, double>*>(c) != nullptr;
                break;
            case 4:
                rightClass =
                    fast ? dynamic_cast<FastBicubicScaleCopierTemplate<int32_t, double>*>(c) != nullptr
                         : dynamic_cast<BicubicScaleCopierTemplate<int32_t, double>*>(c) != nullptr;
                break;
            }
            EXPECT_TRUE(rightClass) << type << " " << bytes;
        }
    }
}

TEST(CreateScaleCopier, PairsWithoutACopierGiveNullSoTheJobRefusesThem) {
    // The fixed-point and fazoo scalers have no 4-byte member; unknown types
    // and widths have no copier at all. Never a copier that copies nothing
    // and reports success.
    const std::pair<ScalerType, uint16_t> rows[] = {
        {kIntegerBicubicScaler, 4},
        {kIntegerFastBicubicScaler, 4},
        {kFazooScaler, 4},
        {kBicubicScaler, 3},
        {kBicubicScaler, 0},
        {kFastBicubicScaler, 8},
        {kFractalScaler, 3},
        {9, 1},
        {-1, 1},
    };
    for (const auto& [type, bytes] : rows)
        EXPECT_EQ(CreateScaleCopier(type, bytes), nullptr) << type << " " << bytes;
}

// ---------------------------------------------------------------------------
// Kernels, weights and windows
// ---------------------------------------------------------------------------

TEST(BicubicKernel, ValuesAtQuarterSteps) {
    struct Row {
        double x, bicubic, fast;
    };
    // Exact in binary: every value below is a dyadic fraction.
    const Row rows[] = {
        {0.0, 1.0, 1.0},     {0.25, 0.890625, 0.890625},
        {0.5, 0.625, 0.625}, {0.75, 0.296875, 0.296875},
        {1.0, 0.0, 0.0},     {1.25, -0.140625, -0.125},
        {1.5, -0.125, 0.0},  {1.75, -0.046875, 0.0},
        {2.0, 0.0, 0.0},     {2.5, 0.0, 0.0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(BicubicKernel<float>(float(r.x)), float(r.bicubic)) << r.x;
        EXPECT_EQ(BicubicKernel<double>(r.x), r.bicubic) << r.x;
        EXPECT_EQ(FastBicubicKernel<float>(float(r.x)), float(r.fast)) << r.x;
        EXPECT_EQ(FastBicubicKernel<double>(r.x), r.fast) << r.x;
    }
}

TEST(TapWindow, WindowsAreCutToTheLine) {
    struct Row {
        double position, support;
        int32_t extent;
        int32_t t, first, last;
        double frac;
    };
    const Row rows[] = {
        {0.0, 2, 10, 0, 0, 2, 0.0},                                   // left edge: first cut to 0
        {4.5, 2, 10, 4, -1, 2, 0.5},                                  // inside: -floor(1.5), floor(2.5)
        {5.0, 2, 10, 5, -2, 2, 0.0},                                  // on a sample
        {8.5, 2, 10, 8, -1, 1, 0.5},                                  // right edge: last cut to W - 1 - t
        {0.0, 8, 100, 0, 0, 8, 0.0},                                  // 4x reduction at the edge
        {40.0, 8, 100, 40, -8, 8, 0.0}, {0.0, 1e12, 5, 0, 0, 4, 0.0}, // a radius far beyond the line
        {-0.5, 2, 10, 0, 0, 2, 0.0},                                  // before the line: sits on sample 0
        {12.0, 2, 10, 9, -2, 0, 0.0},                                 // beyond the line: on the last sample
        {9.75, 2, 10, 9, -2, 0, 0.0},                                 // past the last sample: held on it
        {0.0, 2, 1, 0, 0, 0, 0.0},                                    // a line of one sample
    };
    for (const Row& r : rows) {
        const TapWindow w = MakeTapWindow(r.position, r.support, r.extent);
        EXPECT_EQ(w.t, r.t) << r.position << " " << r.support;
        EXPECT_EQ(w.first, r.first) << r.position << " " << r.support;
        EXPECT_EQ(w.last, r.last) << r.position << " " << r.support;
        EXPECT_EQ(w.frac, r.frac) << r.position << " " << r.support;
    }
    // Long lines: the position is a product, so the last output of a 1/3
    // reduction over a million samples still sits exactly on its sample.
    EXPECT_EQ(OutputPosition(999999, 3.0), 2999997.0);
}

TEST(BicubicWeights, TablesForTheUsualFractionsAndFactors) {
    struct Row {
        bool fast;
        float frac, filterScale;
        int32_t first, last;               // window before ComputeWeights
        int32_t trimmedFirst, trimmedLast; // after trimming zero end taps
        std::vector<float> weights;        // trimmedFirst..trimmedLast
        float normaliser;
    };
    const Row rows[] = {
        // Scale 1: weights 0, 0, 1, 0, 0 trimmed to the centre tap.
        {false, 0.0f, 1.0f, -2, 2, 0, 0, {1.0f}, 1.0f},
        // 2x enlargement, odd outputs.
        {false, 0.5f, 1.0f, -1, 2, -1, 2, {-0.125f, 0.625f, 0.625f, -0.125f}, 1.0f},
        // 4x enlargement.
        {false, 0.25f, 1.0f, -1, 2, -1, 2, {-0.140625f, 0.890625f, 0.296875f, -0.046875f}, 1.0f},
        // 4x reduction: 17 taps, the outer two are zero.
        {false,
         0.0f,
         0.25f,
         -8,
         8,
         -7,
         7,
         {-0.046875f, -0.125f, -0.140625f, 0.0f, 0.296875f, 0.625f, 0.890625f, 1.0f, 0.890625f, 0.625f,
          0.296875f, 0.0f, -0.140625f, -0.125f, -0.046875f},
         0.25f},
        // Fast kernel: 2x enlargement is linear between the two neighbours.
        {true, 0.5f, 1.0f, -1, 2, 0, 1, {0.625f, 0.625f}, 0.8f},
        {true, 0.25f, 1.0f, -1, 2, -1, 1, {-0.125f, 0.890625f, 0.296875f}, 1.0f / 1.0625f},
        // Fast kernel, 4x reduction: at most five taps.
        {true, 0.0f, 0.25f, -2, 2, -2, 2, {0.625f, 0.890625f, 1.0f, 0.890625f, 0.625f}, 1.0f / 4.03125f},
    };
    for (const Row& r : rows) {
        std::unique_ptr<FilterScaleCopierTemplate<uint8_t, float>> copier;
        if (r.fast)
            copier = std::make_unique<FastBicubicScaleCopierTemplate<uint8_t, float>>();
        else
            copier = std::make_unique<BicubicScaleCopierTemplate<uint8_t, float>>();
        ASSERT_EQ(copier->ReserveWeightTable(8), 0);
        int32_t first = r.first, last = r.last;
        copier->ComputeWeights(first, last, r.frac, r.filterScale);
        SCOPED_TRACE(std::to_string(r.frac) + (r.fast ? " fast" : " bicubic") + " fs " +
                     std::to_string(r.filterScale));
        EXPECT_EQ(first, r.trimmedFirst);
        EXPECT_EQ(last, r.trimmedLast);
        ASSERT_EQ(size_t(last - first + 1), r.weights.size());
        for (int32_t k = first; k <= last; ++k)
            EXPECT_EQ(copier->Weight(k), r.weights[size_t(k - first)]) << k;
        EXPECT_FLOAT_EQ(copier->Normaliser(), r.normaliser);
    }
}

TEST(BicubicWeights, SupportWidensOnlyForTheBicubicKernel) {
    BicubicScaleCopierTemplate<uint16_t, double> bicubic;
    FastBicubicScaleCopierTemplate<uint16_t, double> fast;
    EXPECT_EQ(bicubic.Support(0.5), 2.0);
    EXPECT_EQ(bicubic.Support(1.0), 2.0);
    EXPECT_EQ(bicubic.Support(4.0), 8.0);
    EXPECT_EQ(fast.Support(4.0), 2.0);
    EXPECT_EQ(bicubic.FilterScale(0.5), 1.0);
    EXPECT_EQ(bicubic.FilterScale(4.0), 0.25);
}

TEST(BicubicWeights, EveryTapTableIsNormalisedAndInsideTheSource) {
    // Edge windows are cut and renormalised; no window reads outside the line.
    for (ScalerType type : kBuiltScalers) {
        for (const Geometry& g : kGeometries) {
            if (g.sw == g.dw && g.sh == g.dh) continue;
            auto copier = MakeScaler(type, 2);
            Image src(1, 16, g.sw, g.sh), dst(1, 16, g.dw, g.dh);
            src.FillWith([](uint16_t, int32_t, int32_t) { return 1000; });
            ASSERT_EQ(RunScaler(*copier, src.view, dst.view), 0);
            // Release dropped the tables; run once more without it to inspect them.
            ASSERT_EQ(copier->Copy(src.view, dst.view), 0);
            auto* frame = dynamic_cast<FilterScaleCopierTemplate<uint16_t, double>*>(copier.get());
            ASSERT_NE(frame, nullptr);
            for (const auto& [table, outputs, extent] :
                 {std::tuple{&frame->RowTaps(), g.dw, g.sw}, std::tuple{&frame->ColumnTaps(), g.dh, g.sh}}) {
                ASSERT_EQ(table->count.size(), size_t(outputs));
                for (int32_t m = 0; m < outputs; ++m) {
                    const int32_t start = table->start[size_t(m)];
                    const int32_t count = table->count[size_t(m)];
                    EXPECT_GE(start, 0);
                    EXPECT_GE(count, 1);
                    EXPECT_LE(start + count, extent) << Describe(type, 2, g) << " m=" << m;
                    double sum = 0;
                    for (int32_t k = 0; k < count; ++k)
                        sum += table->weights[table->offset[size_t(m)] + size_t(k)];
                    EXPECT_NEAR(sum, 1.0, 1e-12) << Describe(type, 2, g) << " m=" << m;
                    if (type == kFastBicubicScaler) {
                        EXPECT_LE(count, 5);
                    }
                }
            }
            copier->Release();
        }
    }
}

// ---------------------------------------------------------------------------
// Resampling
// ---------------------------------------------------------------------------

TEST(BicubicScaler, HandComputedEnlargementAndReduction) {
    {
        // 4 → 8 along the row. Odd outputs sit halfway between samples with
        // weights -0.125, 0.625, 0.625, -0.125; next to an edge the tap
        // outside the line is dropped and the rest renormalised (sum 1.125);
        // the last output lies past the last sample and takes it.
        auto copier = MakeScaler(kBicubicScaler, 1);
        Image src(1, 8, 4, 1), dst(1, 8, 8, 1);
        const int64_t in[] = {0, 80, 160, 80};
        for (int32_t x = 0; x < 4; ++x)
            src.Set(0, x, 0, in[x]);
        ASSERT_EQ(RunScaler(*copier, src.view, dst.view), 0);
        // 27 = (0.625·0 + 0.625·80 − 0.125·160) / 1.125; 140 = −10 + 50 + 100 − 10;
        // 124 = (−0.125·80 + 0.625·160 + 0.625·80) / 1.125.
        const int64_t expected[] = {0, 27, 80, 140, 160, 124, 80, 80};
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(dst.Get(0, x, 0), expected[x]) << x;
    }
    {
        // 8 → 2 with the fast kernel: output 0 reads taps 0..2 with weights
        // 1, 0.890625, 0.625; output 1 reads taps 2..6 centred on sample 4.
        auto copier = MakeScaler(kFastBicubicScaler, 2);
        Image src(1, 16, 8, 1), dst(1, 16, 2, 1);
        const int64_t in[] = {100, 200, 300, 400, 500, 600, 700, 800};
        for (int32_t x = 0; x < 8; ++x)
            src.Set(0, x, 0, in[x]);
        ASSERT_EQ(RunScaler(*copier, src.view, dst.view), 0);
        const double out0 = (100 * 1.0 + 200 * 0.890625 + 300 * 0.625) / (1.0 + 0.890625 + 0.625);
        EXPECT_EQ(dst.Get(0, 0, 0), int64_t(std::floor(out0 + 0.5))); // 179
        EXPECT_EQ(dst.Get(0, 1, 0), 500);                             // symmetric weights around 500
    }
}

TEST(BicubicScaler, MatchesTheReferenceForEveryWidthAndGeometry) {
    std::mt19937 random(7);
    for (ScalerType type : kBuiltScalers) {
        const Reference reference{type == kFastBicubicScaler};
        for (uint16_t bytes : kWidths) {
            const int16_t bits = BitsForBytes(bytes);
            const double lo = bytes == 4 ? -2147483647.0 : 0.0;
            const double hi = bytes == 1 ? 255.0 : (bytes == 2 ? 65535.0 : 2147483647.0);
            for (const Geometry& g : kGeometries) {
                Image src(1, bits, g.sw, g.sh), dst(1, bits, g.dw, g.dh);
                std::vector<double> in;
                std::uniform_real_distribution<double> value(lo, hi);
                src.FillWith([&](uint16_t, int32_t, int32_t) { return int64_t(value(random)); });
                for (int32_t y = 0; y < g.sh; ++y)
                    for (int32_t x = 0; x < g.sw; ++x)
                        in.push_back(double(src.Get(0, x, y)));
                auto copier = MakeScaler(type, bytes);
                ASSERT_EQ(RunScaler(*copier, src.view, dst.view), 0);
                const std::vector<int64_t> expected = reference.Image2D(in, g.sw, g.sh, g.dw, g.dh, lo, hi);
                // The copier sums in float for 8-bit samples and multiplies
                // by the normaliser per tap: results may differ from the
                // double reference by one unit where a value lies on a half.
                const int64_t tolerance = bytes == 4 ? 2 : 1;
                int mismatches = 0;
                for (int32_t y = 0; y < g.dh; ++y)
                    for (int32_t x = 0; x < g.dw; ++x) {
                        const int64_t got = dst.Get(0, x, y);
                        const int64_t want = expected[size_t(y) * size_t(g.dw) + size_t(x)];
                        if (std::llabs(got - want) > tolerance && mismatches++ < 5) {
                            ADD_FAILURE() << Describe(type, bytes, g) << " at " << x << "," << y << ": "
                                          << got << " vs " << want;
                        }
                    }
            }
        }
    }
}

TEST(BicubicScaler, ConstantImagesStayConstant) {
    for (ScalerType type : kBuiltScalers) {
        for (uint16_t bytes : kWidths) {
            const int16_t bits = BitsForBytes(bytes);
            const std::vector<int64_t> values =
                bytes == 1   ? std::vector<int64_t>{0, 1, 128, 255}
                : bytes == 2 ? std::vector<int64_t>{0, 1, 40000, 65535}
                             : std::vector<int64_t>{-2147483647, -123456789, 0, 2147483647};
            for (const Geometry& g : kGeometries) {
                for (int64_t c : values) {
                    Image src(1, bits, g.sw, g.sh), dst(1, bits, g.dw, g.dh);
                    src.FillWith([&](uint16_t, int32_t, int32_t) { return c; });
                    auto copier = MakeScaler(type, bytes);
                    ASSERT_EQ(RunScaler(*copier, src.view, dst.view), 0);
                    for (int32_t y = 0; y < g.dh; ++y)
                        for (int32_t x = 0; x < g.dw; ++x)
                            ASSERT_EQ(dst.Get(0, x, y), c)
                                << Describe(type, bytes, g) << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(BicubicScaler, RampsStayMonotonic) {
    for (ScalerType type : kBuiltScalers) {
        for (uint16_t bytes : kWidths) {
            const int16_t bits = BitsForBytes(bytes);
            // Ends inside the range, so clamping cannot hide a dip.
            const int64_t top = bytes == 1 ? 200 : (bytes == 2 ? 60000 : 2000000000);
            const int64_t bottom = bytes == 4 ? -2000000000 : 10;
            for (const Geometry& g :
                 {Geometry{64, 40, 200, 90}, Geometry{64, 40, 20, 13}, Geometry{50, 50, 131, 17},
                  Geometry{7, 5, 64, 33}, Geometry{200, 150, 9, 7}}) {
                // Rising along x in component 0, falling along y in component 1.
                Image src(2, bits, g.sw, g.sh), dst(2, bits, g.dw, g.dh);
                src.FillWith([&](uint16_t k, int32_t x, int32_t y) {
                    return k == 0 ? bottom + (top - bottom) * x / (g.sw - 1)
                                  : top - (top - bottom) * y / (g.sh - 1);
                });
                auto copier = MakeScaler(type, bytes);
                ASSERT_EQ(RunScaler(*copier, src.view, dst.view), 0);
                // The bicubic kernel is monotonic on a ramp. The fast kernel's
                // negative lobe ends abruptly at 1.5, so between samples its
                // interpolant turns back by up to 0.0087 of a source step
                // (enlarging); that much, plus rounding, is allowed for it.
                const int64_t sourceStep =
                    std::max((top - bottom) / (g.sw - 1), (top - bottom) / (g.sh - 1)) + 1;
                const int64_t slack = type == kFastBicubicScaler ? sourceStep / 100 + 1 : 0;
                for (int32_t y = 0; y < g.dh; ++y)
                    for (int32_t x = 1; x < g.dw; ++x)
                        ASSERT_LE(dst.Get(0, x - 1, y), dst.Get(0, x, y) + slack)
                            << Describe(type, bytes, g) << " " << x;
                for (int32_t x = 0; x < g.dw; ++x)
                    for (int32_t y = 1; y < g.dh; ++y)
                        ASSERT_GE(dst.Get(1, x, y - 1) + slack, dst.Get(1, x, y))
                            << Describe(type, bytes, g) << " " << y;
                // Enlarged, the ramp keeps its ends exactly: output 0 sits on
                // source sample 0 and the outputs past the last sample take it.
                if (g.dw > g.sw) {
                    EXPECT_EQ(dst.Get(0, 0, 0), bottom);
                    EXPECT_EQ(dst.Get(0, g.dw - 1, 0), top);
                }
                if (g.dh > g.sh) {
                    EXPECT_EQ(dst.Get(1, 0, 0), top);
                    EXPECT_EQ(dst.Get(1, 0, g.dh - 1), bottom);
                }
                // Nothing leaves the ramp's range.
                for (int32_t y = 0; y < g.dh; ++y)
                    for (int32_t x = 0; x < g.dw; ++x) {
                        ASSERT_GE(dst.Get(0, x, y), bottom);
                        ASSERT_LE(dst.Get(0, x, y), top);
                    }
            }
        }
    }
}

TEST(BicubicScaler, ScaleOneIsTheIdentity) {
    std::mt19937 random(11);
    for (ScalerType type : kBuiltScalers) {
        for (uint16_t bytes : kWidths) {
            const int16_t bits = BitsForBytes(bytes);
            Image src(3, bits, 33, 21), dst(3, bits, 33, 21, /*chunky=*/true);
            src.FillWith([&](uint16_t, int32_t, int32_t) { return int64_t(random()); });
            if (bytes == 4) // keep inside the signed 32-bit range (-2^31 is outside it)
                src.FillWith(
                    [&](uint16_t, int32_t, int32_t) { return int64_t(random() % 4294967295u) - 2147483647; });
            auto copier = MakeScaler(type, bytes);
            ASSERT_EQ(RunScaler(*copier, src.view, dst.view), 0);
            for (uint16_t k = 0; k < 3; ++k)
                for (int32_t y = 0; y < 21; ++y)
                    for (int32_t x = 0; x < 33; ++x)
                        ASSERT_EQ(dst.Get(k, x, y), src.Get(k, x, y));
        }
    }
    // One axis at scale 1 leaves that axis alone: a pure vertical resample
    // of an image whose rows are equal keeps every row equal to the source row.
    Image src(1, 8, 19, 7), dst(1, 8, 19, 25);
    src.FillWith([](uint16_t, int32_t x, int32_t) { return int64_t(x * 13 % 256); });
    auto copier = MakeScaler(kBicubicScaler, 1);
    ASSERT_EQ(RunScaler(*copier, src.view, dst.view), 0);
    for (int32_t y = 0; y < 25; ++y)
        for (int32_t x = 0; x < 19; ++x)
            ASSERT_EQ(dst.Get(0, x, y), x * 13 % 256);
}

TEST(BicubicScaler, OvershootIsClampedToTheSampleRange) {
    struct Row {
        uint16_t bytes;
        int16_t bits;
        int64_t low, high;
    };
    const Row rows[] = {
        {1, 8, 0, 255},
        {2, 16, 0, 65535},
        {2, 12, 0, 4095}, // a 12-bit store clamps to its own range, not to 16 bits
        {4, -32, -2147483647, 2147483647},
        {4, -17, -65535, 65535},
    };
    for (const Row& r : rows) {
        // A hard edge: the a = -1 kernel rings on both sides of it.
        Image src(1, r.bits, 8, 8), dst(1, r.bits, 29, 29);
        src.FillWith([&](uint16_t, int32_t x, int32_t y) { return (x < 4) == (y < 4) ? r.low : r.high; });
        auto copier = MakeScaler(kBicubicScaler, r.bytes);
        ASSERT_EQ(RunScaler(*copier, src.view, dst.view), 0);
        int64_t seenLow = r.high, seenHigh = r.low;
        for (int32_t y = 0; y < 29; ++y)
            for (int32_t x = 0; x < 29; ++x) {
                const int64_t v = dst.Get(0, x, y);
                ASSERT_GE(v, r.low) << r.bits;
                ASSERT_LE(v, r.high) << r.bits;
                seenLow = std::min(seenLow, v);
                seenHigh = std::max(seenHigh, v);
            }
        EXPECT_EQ(seenLow, r.low) << r.bits;
        EXPECT_EQ(seenHigh, r.high) << r.bits;
    }
    // The reference without clamping really does leave the range here.
    const Reference reference;
    const std::vector<double> line = reference.Line({0, 0, 0, 0, 255, 255, 255, 255}, 29);
    EXPECT_LT(*std::min_element(line.begin(), line.end()), -0.5);
    EXPECT_GT(*std::max_element(line.begin(), line.end()), 255.5);
}

TEST(BicubicScaler, ComponentsInterleavedInvertedAndMismatched) {
    std::mt19937 random(3);
    // Few taps along the rows, then many (a 5.5x reduction reads up to 23
    // interleaved samples per output).
    for (const Geometry& g : {Geometry{23, 17, 41, 9}, Geometry{60, 17, 11, 40}}) {
        SCOPED_TRACE(Describe(kBicubicScaler, 2, g));
        // Reference result: each component alone, planar, upright.
        Image src(4, 16, g.sw, g.sh);
        src.FillWith([&](uint16_t, int32_t, int32_t) { return int64_t(random() % 65536); });
        std::vector<std::unique_ptr<Image>> alone;
        for (uint16_t k = 0; k < 4; ++k) {
            Image one(1, 16, g.sw, g.sh);
            one.FillWith([&](uint16_t, int32_t x, int32_t y) { return src.Get(k, x, y); });
            alone.push_back(std::make_unique<Image>(1, 16, g.dw, g.dh));
            auto copier = MakeScaler(kBicubicScaler, 2);
            ASSERT_EQ(RunScaler(*copier, one.view, alone.back()->view), 0);
        }
        // Four planar components into a three-component interleaved destination
        // whose rows are stored bottom-up: three components, rows in view order.
        {
            Image dst(3, 16, g.dw, g.dh, /*chunky=*/true, /*inverted=*/true);
            auto copier = MakeScaler(kBicubicScaler, 2);
            ASSERT_EQ(RunScaler(*copier, src.view, dst.view), 0);
            for (uint16_t k = 0; k < 3; ++k)
                for (int32_t y = 0; y < g.dh; ++y)
                    for (int32_t x = 0; x < g.dw; ++x)
                        ASSERT_EQ(dst.Get(k, x, y), alone[k]->Get(0, x, y)) << k;
        }
        // A bottom-up interleaved source gives the same image as the upright one.
        {
            Image flipped(3, 16, g.sw, g.sh, /*chunky=*/true, /*inverted=*/true);
            flipped.FillWith([&](uint16_t k, int32_t x, int32_t y) { return src.Get(k, x, y); });
            Image dst(4, 16, g.dw, g.dh);
            auto copier = MakeScaler(kBicubicScaler, 2);
            ASSERT_EQ(RunScaler(*copier, flipped.view, dst.view), 0);
            for (uint16_t k = 0; k < 3; ++k)
                for (int32_t y = 0; y < g.dh; ++y)
                    for (int32_t x = 0; x < g.dw; ++x)
                        ASSERT_EQ(dst.Get(k, x, y), alone[k]->Get(0, x, y)) << k;
            // The destination's fourth component was not written.
            for (int32_t y = 0; y < g.dh; ++y)
                for (int32_t x = 0; x < g.dw; ++x)
                    ASSERT_EQ(dst.Get(3, x, y), dst.Sentinel());
        }
        // A sub-view of a larger image reads only its own rectangle.
        {
            Image big(1, 16, g.sw + 10, g.sh + 6);
            big.FillWith([&](uint16_t, int32_t x, int32_t y) {
                const bool inside = x >= 4 && x < 4 + g.sw && y >= 3 && y < 3 + g.sh;
                return inside ? src.Get(2, x - 4, y - 3) : int64_t(65535);
            });
            const ImageView part = big.view.SubView(Rect{3, 4, 3 + g.sh, 4 + g.sw});
            Image dst(1, 16, g.dw, g.dh);
            auto copier = MakeScaler(kBicubicScaler, 2);
            ASSERT_EQ(RunScaler(*copier, part, dst.view), 0);
            for (int32_t y = 0; y < g.dh; ++y)
                for (int32_t x = 0; x < g.dw; ++x)
                    ASSERT_EQ(dst.Get(0, x, y), alone[2]->Get(0, x, y));
        }
    }
}

TEST(BicubicScaler, WorkingMemoryGrowsOnlyAndIsReleased) {
    BicubicScaleCopierTemplate<uint8_t, float> copier;
    EXPECT_EQ(copier.TemporaryCapacity(), 0u);
    // Temporary image: destination width × source height.
    ASSERT_EQ(copier.Prepare(Rect{0, 0, 50, 40}, Rect{0, 0, 100, 70}), 0);
    EXPECT_EQ(copier.TemporaryCapacity(), 70u * 50u);
    Image a(1, 8, 40, 50), b(1, 8, 30, 20); // 30 × 50 fits what is reserved
    a.FillWith([](uint16_t, int32_t x, int32_t y) { return int64_t((x + y) % 200); });
    ASSERT_EQ(copier.Copy(a.view, b.view), 0);
    EXPECT_EQ(copier.TemporaryCapacity(), 70u * 50u);
    Image c(1, 8, 40, 100), d(1, 8, 90, 20); // 90 × 100 grows it
    c.FillWith([](uint16_t, int32_t, int32_t) { return int64_t(9); });
    ASSERT_EQ(copier.Copy(c.view, d.view), 0);
    EXPECT_EQ(copier.TemporaryCapacity(), 90u * 100u);
    EXPECT_EQ(d.Get(0, 89, 19), 9);
    copier.Release();
    EXPECT_EQ(copier.TemporaryCapacity(), 0u);
    EXPECT_EQ(copier.WeightCapacity(), 0u);
    // Usable again after Release, without a new Prepare.
    ASSERT_EQ(copier.Copy(c.view, d.view), 0);
    EXPECT_EQ(d.Get(0, 0, 0), 9);
}

TEST(BicubicScaler, AHugeReductionOfAShortLineNeedsNoHugeTable) {
    // 100000 → 1 along the row: the window is cut to the line, and the
    // weight table to the longest line, not to the kernel's 200000 radius.
    Image src(1, 8, 100000, 1), dst(1, 8, 1, 1);
    src.FillWith([](uint16_t, int32_t, int32_t) { return int64_t(77); });
    BicubicScaleCopierTemplate<uint8_t, float> copier;
    ASSERT_EQ(copier.Copy(src.view, dst.view), 0);
    EXPECT_EQ(dst.Get(0, 0, 0), 77);
    EXPECT_LE(copier.WeightCapacity(), 2u * 100000u + 1u);
}

TEST(BicubicScaler, NothingToReadIsRefusedAndNothingToWriteIsFine) {
    auto copier = MakeScaler(kBicubicScaler, 1);
    Image dst(1, 8, 4, 4);
    // An empty source for a non-empty destination: an error, destination untouched.
    Image empty(1, 8, 0, 0);
    EXPECT_EQ(RunScaler(*copier, empty.view, dst.view), kScaleStatusNoSource);
    EXPECT_NE(ScaleStatusToResult(kScaleStatusNoSource), 0);
    EXPECT_EQ(dst.Get(0, 0, 0), dst.Sentinel());
    // A view whose store has no memory.
    SimpleImageStore bare(8, 16);
    const ImageView noMemory(Rect{0, 0, 4, 4}, &bare);
    EXPECT_EQ(copier->Copy(noMemory, dst.view), kScaleStatusNoSource);
    EXPECT_EQ(dst.Get(0, 0, 0), dst.Sentinel());
    // An empty destination, or no shared component: nothing to do.
    Image src(1, 8, 4, 4);
    src.FillWith([](uint16_t, int32_t, int32_t) { return int64_t(1); });
    EXPECT_EQ(copier->Copy(src.view, empty.view), 0);
    EXPECT_EQ(copier->Copy(src.view, ImageView()), 0);
    copier->Release();
}

// ---------------------------------------------------------------------------
// AnyScaleImageCopier and FilterCopier frames
// ---------------------------------------------------------------------------

struct RecordingScaler : AnyScaleImageCopier {
    ImageView seenSource, seenDestination;
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        seenSource = s;
        seenDestination = d;
        return 42;
    }
};

TEST(AnyScaleImageCopier, CopyMatchesComponentCountsButNotSizes) {
    Image four(4, 8, 10, 8), three(3, 8, 6, 12);
    RecordingScaler scaler;
    EXPECT_EQ(scaler.Copy(four.view, three.view), 42);
    EXPECT_EQ(scaler.seenSource.SamplesPerPixel(), 3);
    EXPECT_EQ(scaler.seenDestination.SamplesPerPixel(), 3);
    EXPECT_EQ(scaler.seenSource.GetRect(), four.view.GetRect());
    EXPECT_EQ(scaler.seenDestination.GetRect(), three.view.GetRect());
    for (uint16_t i = 0; i < 3; ++i)
        EXPECT_EQ(scaler.seenSource.Component(i), i);
}

struct RecordingFilter : FilterCopier {
    ImageView seenSource, seenDestination;
    int32_t ApplyFilter(const ImageView& s, const ImageView& d) override {
        seenSource = s;
        seenDestination = d;
        return 7;
    }
};

TEST(FilterCopier, CopyMatchesSampleCountsAndLeavesSizesToTheFilter) {
    Image src(3, 8, 200, 100), dst(4, 8, 150, 120);
    RecordingFilter filter;
    EXPECT_EQ(filter.Copy(src.view, dst.view), 7);
    EXPECT_EQ(filter.seenSource.SamplesPerPixel(), 3);
    EXPECT_EQ(filter.seenDestination.SamplesPerPixel(), 3);
    EXPECT_EQ(filter.seenSource.GetRect(), src.view.GetRect());
    EXPECT_EQ(filter.seenDestination.GetRect(), dst.view.GetRect());

    // The common area every filter works on: top-left 150 × 100, 3 samples.
    ImageView s = filter.seenSource, d = filter.seenDestination;
    FilterCopier::CutToCommonArea(s, d);
    EXPECT_EQ(s.GetRect(), (Rect{0, 0, 100, 150}));
    EXPECT_EQ(d.GetRect(), (Rect{0, 0, 100, 150}));
    EXPECT_EQ(FilterCopier::FilteredSampleCount(4), 4);
    EXPECT_EQ(FilterCopier::FilteredSampleCount(3), 1);
    EXPECT_EQ(FilterCopier::FilteredSampleCount(1), 1);

    // Unfiltered samples 1 and 2 are copied; sample 0, the fourth sample and
    // the rows outside the common area stay as they were.
    src.FillWith([](uint16_t k, int32_t x, int32_t y) { return int64_t(k * 50 + (x + y) % 40); });
    ASSERT_EQ(FilterCopier::CopyUnfilteredSamples(s, d, 1), 0);
    EXPECT_EQ(dst.Get(0, 5, 5), dst.Sentinel());
    EXPECT_EQ(dst.Get(1, 5, 5), src.Get(1, 5, 5));
    EXPECT_EQ(dst.Get(2, 149, 99), src.Get(2, 149, 99));
    EXPECT_EQ(dst.Get(3, 5, 5), dst.Sentinel());
    EXPECT_EQ(dst.Get(1, 5, 110), dst.Sentinel());

    // The frame's own DoCopy writes nothing and succeeds.
    EXPECT_EQ(filter.FilterCopier::DoCopy(src.view, dst.view), 0);
    EXPECT_EQ(dst.Get(0, 5, 5), dst.Sentinel());
}

TEST(CreateFilter, KindsAndWidths) {
    for (FilterKind kind : {kSharpenFilter, kNoiseFilter, kWatermarkFilter}) {
        for (uint16_t bytes : kWidths) {
            std::unique_ptr<FilterCopier> filter(CreateFilter(kind, bytes));
            ASSERT_NE(filter, nullptr) << kind << " " << bytes;
            EXPECT_TRUE(filter->IsDeletable());
            EXPECT_TRUE(filter->NeedsPrepare());
            EXPECT_EQ(filter->ComponentIndex(), -1);
            EXPECT_EQ(filter->Prepare(Rect{0, 0, 10, 10}, Rect{0, 0, 20, 20}), 0);
        }
    }
    EXPECT_EQ(CreateFilter(3, 1), nullptr);
    EXPECT_EQ(CreateFilter(-1, 1), nullptr);
    EXPECT_EQ(CreateFilter(kSharpenFilter, 3), nullptr);
    EXPECT_EQ(CreateFilter(kWatermarkFilter, 0), nullptr);
    EXPECT_EQ(CreateFilter(kNoiseFilter, 8), nullptr);
    std::unique_ptr<FilterCopier> byName(CreateNoiseFilter(2));
    EXPECT_NE(byName, nullptr);
}

TEST(CreateFilter, EachKindAndWidthGivesItsFilterClass) {
    std::unique_ptr<FilterCopier> noise16(CreateFilter(kNoiseFilter, 2));
    EXPECT_NE(dynamic_cast<NoiseFilterTemplate<uint16_t>*>(noise16.get()), nullptr);
    std::unique_ptr<FilterCopier> sharpen8(CreateFilter(kSharpenFilter, 1));
    EXPECT_NE(dynamic_cast<SharpenFilterTemplate<uint8_t>*>(sharpen8.get()), nullptr);
    std::unique_ptr<FilterCopier> watermark32(CreateFilter(kWatermarkFilter, 4));
    EXPECT_NE(dynamic_cast<WatermarkFilterTemplate<int32_t>*>(watermark32.get()), nullptr);
}

} // namespace
} // namespace stng
