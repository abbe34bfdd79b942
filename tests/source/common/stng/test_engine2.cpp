// The engine's second half: the fixed-point bicubic scalers, the reduction
// scaler, the finishing filters (sharpening, film grain, watermark), the
// image masters with their error diffusion, and the translators from
// ColorYUVequal_9, from palette indices and between the ink models; then the
// qualities and filters end to end through the handle interface.
//
// Where the rules fix numbers (fixed-point weights, sub-step sizes, error
// diffusion on a small block, round trips) the tests compare exact integers.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scale_api.h"
#include "scale_job.h"
#include "scale_manager.h"
#include "stng_core/colorformat.h"
#include "stng_core/filtercopier.h"
#include "stng_core/imagemaster.h"
#include "stng_core/imagecopier.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"
#include "stng_core/intbicubic.h"
#include "stng_core/noisefiltertemplate.h"
#include "stng_core/palette.h"
#include "stng_core/reductioncopier.h"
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
// chunky), with sample access by (component, x, y).
struct Image {
    std::unique_ptr<ImageStore> store;
    ImageView view;

    Image(uint16_t n, int16_t bits, int32_t width, int32_t height, bool chunky = false) {
        const size_t length = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
        if (chunky && n > 1)
            store = std::make_unique<ChunkyImageStore>(n, bits, length);
        else if (n > 1)
            store = std::make_unique<PlanarImageStore>(n, bits, length);
        else
            store = std::make_unique<SimpleImageStore>(bits, length);
        EXPECT_EQ(store->Allocate(), 0);
        view = ImageView(Rect{0, 0, height, width}, store.get(), ptrdiff_t(width) * store->Increment(),
                         height, false);
        for (uint16_t k = 0; k < n; ++k)
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    Set(k, x, y, Sentinel());
    }

    int32_t Width() const { return view.Width(); }
    int32_t Height() const { return view.Height(); }
    uint16_t Bytes() const { return store->ComponentSizeInBytes(); }
    int64_t Sentinel() const { return Bytes() == 4 ? 0x5A5A5A5A : (Bytes() == 2 ? 0x5A5A : 0x5A); }

    int64_t Get(uint16_t k, int32_t x, int32_t y) const {
        return zoomtest::LoadSampleBytes(view.PixelAddress(k, x, y), Bytes());
    }
    // Signed reading of 16-bit samples (the signed working formats).
    int32_t GetSigned16(uint16_t k, int32_t x, int32_t y) const { return int16_t(uint16_t(Get(k, x, y))); }

    void Set(uint16_t k, int32_t x, int32_t y, int64_t v) {
        zoomtest::StoreSampleBytes(view.PixelAddress(k, x, y), Bytes(), v);
    }
    void Fill(uint16_t k, int64_t v) {
        for (int32_t y = 0; y < Height(); ++y)
            for (int32_t x = 0; x < Width(); ++x)
                Set(k, x, y, v);
    }
    std::vector<int64_t> Row(uint16_t k, int32_t y) const {
        std::vector<int64_t> r;
        for (int32_t x = 0; x < Width(); ++x)
            r.push_back(Get(k, x, y));
        return r;
    }
    std::vector<int64_t> Column(uint16_t k, int32_t x) const {
        std::vector<int64_t> r;
        for (int32_t y = 0; y < Height(); ++y)
            r.push_back(Get(k, x, y));
        return r;
    }
};

// A smooth photo-like test pattern with a few edges, 0..max.
int64_t Pattern(int32_t x, int32_t y, int32_t k, int64_t max) {
    const double v =
        0.5 + 0.3 * std::sin(x * 0.21 + k) * std::cos(y * 0.17) + ((x / 9 + y / 7) % 3 == 0 ? 0.15 : 0.0);
    return std::clamp<int64_t>(int64_t(v * double(max)), 0, max);
}

// Options for a filter or scaler run outside a job: the defaults with a few changes.
ScaleGlobalOptions FilterOptions() {
    return stng::DefaultScaleOptions();
}

std::unique_ptr<ImageCopier> Scaler(ScalerType type, uint16_t bytes) {
    return std::unique_ptr<ImageCopier>(CreateScaleCopier(type, bytes));
}

// ===========================================================================
// Integer bicubic and integer fast bicubic
// ===========================================================================

TEST(IntegerBicubic, FactoryMakesTheFixedPointPairForOneAndTwoBytesOnly) {
    using B8 = IntegerBicubicScaleCopierTemplate<uint8_t, int16_t>;
    using B16 = IntegerBicubicScaleCopierTemplate<uint16_t, int32_t>;
    using F8 = IntegerFastBicubicScaleCopierTemplate<uint8_t, int16_t>;
    using F16 = IntegerFastBicubicScaleCopierTemplate<uint16_t, int32_t>;
    EXPECT_NE(dynamic_cast<B8*>(Scaler(1, 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<B16*>(Scaler(1, 2).get()), nullptr);
    EXPECT_NE(dynamic_cast<F8*>(Scaler(3, 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<F16*>(Scaler(3, 2).get()), nullptr);
    // No 4-byte member: no copier rather than one that writes nothing.
    EXPECT_EQ(CreateScaleCopier(1, 4), nullptr);
    EXPECT_EQ(CreateScaleCopier(3, 4), nullptr);
    auto c = Scaler(1, 1);
    EXPECT_TRUE(c->IsDeletable());
    EXPECT_TRUE(c->NeedsPrepare());
    EXPECT_EQ(static_cast<B8*>(c.get())->FractionBits(), 12);
}

// Doubling a row 10, 20, 30, 40: even outputs copy, the interior odd output
// is (5·20 + 5·30 − 10 − 40 + 4) >> 3 = 25, the edges come from windows
// with the fixed-point weights (2275, 2275, −456), (−456, 2275, 2275) and
// (−1024, 5120) for the bicubic kernel.
TEST(IntegerBicubic, TwoTimesAlongRowsGivesTheFixedTable) {
    struct Case {
        ScalerType type;
        std::vector<int64_t> expected;
    };
    const Case cases[] = {
        {kIntegerBicubicScaler, {10, 13, 20, 25, 30, 37, 40, 43}},
        {kIntegerFastBicubicScaler, {10, 15, 20, 25, 30, 35, 40, 40}},
    };
    for (const Case& c : cases) {
        for (bool acrossRows : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "type " << c.type << (acrossRows ? " across rows" : " along rows"));
            Image src(1, 8, acrossRows ? 1 : 4, acrossRows ? 4 : 1);
            for (int i = 0; i < 4; ++i)
                src.Set(0, acrossRows ? 0 : i, acrossRows ? i : 0, 10 * (i + 1));
            Image dst(1, 8, acrossRows ? 2 : 8, acrossRows ? 8 : 2);
            auto copier = Scaler(c.type, 1);
            ASSERT_EQ(copier->Copy(src.view, dst.view), 0);
            for (int32_t line = 0; line < 2; ++line)
                EXPECT_EQ(acrossRows ? dst.Column(0, line) : dst.Row(0, line), c.expected);
        }
    }
}

TEST(IntegerBicubic, EdgeWeightsOfTheDoublingAreTheFixedPointOnes) {
    IntegerBicubicScaleCopierTemplate<uint8_t, int16_t> bicubic;
    ASSERT_EQ(bicubic.ReserveWeightTable(2), 0);
    struct Case {
        int32_t first, last;
        std::vector<int> weights;
    };
    for (const Case& c :
         {Case{0, 2, {2275, 2275, -456}}, Case{-1, 1, {-456, 2275, 2275}}, Case{-1, 0, {-1024, 5120}}}) {
        int32_t first = c.first, last = c.last;
        bicubic.ComputeWeights(first, last, 0.5f, 1.0f);
        std::vector<int> got;
        for (int32_t k = first; k <= last; ++k)
            got.push_back(bicubic.Weight(k));
        EXPECT_EQ(got, c.weights);
    }
    // The fast weights always add up to exactly 4096, the last tap taking the
    // rounding error; the bicubic ones may fall a little short.
    IntegerFastBicubicScaleCopierTemplate<uint8_t, int16_t> fast;
    ASSERT_EQ(fast.ReserveWeightTable(3), 0);
    for (float frac : {0.0f, 0.1f, 0.25f, 0.37f, 0.5f, 0.83f}) {
        for (float filterScale : {1.0f, 0.7071f, 0.5f, 0.3f}) {
            int32_t first = -2, last = 2;
            fast.ComputeWeights(first, last, frac, filterScale);
            int total = 0;
            for (int32_t k = first; k <= last; ++k)
                total += fast.Weight(k);
            EXPECT_EQ(total, 4096) << frac << " " << filterScale;
            first = -2, last = 2;
            bicubic.ComputeWeights(first, last, frac, filterScale);
            total = 0;
            for (int32_t k = first; k <= last; ++k)
                total += bicubic.Weight(k);
            EXPECT_LE(total, 4096);
            EXPECT_GE(total, 4096 - 5);
        }
    }
}

TEST(IntegerBicubic, TinySourcesDoubleWithoutTheInteriorRule) {
    // One sample: both outputs are the sample. Two samples: output 1 reads
    // the window 0..1, output 3 the window −1..0 of the last sample.
    for (ScalerType type : {kIntegerBicubicScaler, kIntegerFastBicubicScaler}) {
        Image one(1, 8, 1, 1);
        one.Set(0, 0, 0, 77);
        Image two(1, 8, 2, 2);
        ASSERT_EQ(Scaler(type, 1)->Copy(one.view, two.view), 0);
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(two.Row(0, y), (std::vector<int64_t>{77, 77}));

        Image pair(1, 8, 2, 1);
        pair.Set(0, 0, 0, 100);
        pair.Set(0, 1, 0, 200);
        Image out(1, 8, 4, 2);
        ASSERT_EQ(Scaler(type, 1)->Copy(pair.view, out.view), 0);
        const auto row = out.Row(0, 0);
        EXPECT_EQ(row[0], 100);
        EXPECT_EQ(row[2], 200);
        EXPECT_EQ(row[1], 150); // symmetric window 0..1 at the half
        // Past the last sample: the bicubic edge extrapolates (−1024·100 +
        // 5120·200) / 4096 = 225, the fast one has a single tap there.
        EXPECT_EQ(row[3], type == kIntegerBicubicScaler ? 225 : 200);
    }
}

TEST(IntegerBicubic, GeneralFactorsFollowTheFloatingPointTwins) {
    // Any factor: within two levels of the floating-point copier of the same
    // kernel, both ways, at 8 and 16 bits; equal sizes copy exactly.
    struct Pair {
        ScalerType integer, floating;
    };
    for (const Pair& pair :
         {Pair{kIntegerBicubicScaler, kBicubicScaler}, Pair{kIntegerFastBicubicScaler, kFastBicubicScaler}}) {
        for (uint16_t bytes : {1, 2}) {
            const int16_t bits = int16_t(8 * bytes);
            const int64_t max = bytes == 1 ? 255 : 65535;
            Image src(1, bits, 37, 23);
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x)
                    src.Set(0, x, y, Pattern(x, y, 0, max));
            for (auto [dw, dh] :
                 {std::pair{111, 50}, std::pair{53, 23}, std::pair{20, 9}, std::pair{37, 23}}) {
                SCOPED_TRACE(testing::Message() << pair.integer << " " << bytes << " -> " << dw << "x" << dh);
                Image a(1, bits, dw, dh), b(1, bits, dw, dh);
                ASSERT_EQ(Scaler(pair.integer, bytes)->Copy(src.view, a.view), 0);
                ASSERT_EQ(Scaler(pair.floating, bytes)->Copy(src.view, b.view), 0);
                int64_t worst = 0;
                for (int y = 0; y < dh; ++y)
                    for (int x = 0; x < dw; ++x)
                        worst = std::max(worst, std::abs(a.Get(0, x, y) - b.Get(0, x, y)));
                EXPECT_LE(worst, 2 * (max / 255));
                if (dw == 37) {
                    for (int y = 0; y < dh; ++y)
                        EXPECT_EQ(a.Row(0, y), src.Row(0, y));
                }
            }
        }
    }
}

TEST(IntegerBicubic, OvershootIsClampedOnlyInTheDestination) {
    // A hard step enlarged: the negative lobes overshoot in the temporary
    // image; the destination holds them at the range's ends, for full-range
    // 16-bit samples too.
    for (uint16_t bytes : {1, 2}) {
        const int64_t max = bytes == 1 ? 255 : 65535;
        Image src(1, int16_t(8 * bytes), 8, 8), dst(1, int16_t(8 * bytes), 29, 29);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                src.Set(0, x, y, ((x / 2 + y / 2) % 2) ? max : 0);
        ASSERT_EQ(Scaler(kIntegerBicubicScaler, bytes)->Copy(src.view, dst.view), 0);
        bool sawMax = false, sawZero = false;
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 29; ++x) {
                const int64_t v = dst.Get(0, x, y);
                EXPECT_GE(v, 0);
                EXPECT_LE(v, max);
                sawMax |= v == max;
                sawZero |= v == 0;
            }
        EXPECT_TRUE(sawMax && sawZero);
    }
}

// ===========================================================================
// Reduction scaler
// ===========================================================================

TEST(Reduction, StepFactorsAndSubStepSizes) {
    EXPECT_EQ(ReductionStepFactor(1), 1.0f);
    EXPECT_EQ(ReductionStepFactor(2), 0.70710677f);
    EXPECT_EQ(ReductionStepFactor(3), 0.62996054f);
    EXPECT_EQ(ReductionStepFactor(4), 0.59460354f);
    // Steps per doubling outside 1..4 are held to the nearest count (read
    // as 16 bits, like the option).
    EXPECT_EQ(ReductionStepsPerDoubling(0), 1);
    EXPECT_EQ(ReductionStepsPerDoubling(-3), 1);
    EXPECT_EQ(ReductionStepsPerDoubling(7), 4);
    EXPECT_EQ(ReductionStepsPerDoubling(0x10002), 2);
    // g = 2 from 100: zoom to 200, shrink to 141, zoom to 282, shrink to 200;
    // the next doubling: 400, 283, 566, 400.
    EXPECT_EQ(ReductionShrinkSize(200, 0.70710677f), 141);
    EXPECT_EQ(ReductionShrinkSize(400, 0.70710677f), 283);
    // g = 3 from 100: 200 → 126, 252 → 159, 318 → 200.
    EXPECT_EQ(ReductionShrinkSize(200, 0.62996054f), 126);
    EXPECT_EQ(ReductionShrinkSize(252, 0.62996054f), 159);
}

// The temporary store ends up holding the largest zoom result of a copy:
// the prepared 2 · ScaleRect(200, 17/24)² = 284² unless a step needs more.
TEST(Reduction, TemporaryStoreFollowsTheLargestZoomStep) {
    struct Case {
        int32_t option;
        size_t capacity;
    };
    const Case cases[] = {
        {1, 284 * 284}, // one zoom of 200 × 200
        {2, 284 * 284}, // zooms of 200 and 282
        {3, 318 * 318}, // zooms of 200, 252, 318
        {4, 334 * 334}, // zooms of 200, 238, 282, 334
        {9, 334 * 334}, // held to 4
    };
    for (const Case& c : cases) {
        ScaleGlobalOptions o = FilterOptions();
        o.reductionStepsPerOctave = c.option;
        ReductionCopierTemplate<uint8_t> copier;
        copier.SetOptions(&o);
        Image src(1, 8, 100, 100), dst(1, 8, 200, 200);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                src.Set(0, x, y, Pattern(x, y, 0, 255));
        ASSERT_EQ(copier.Prepare(src.view.GetRect(), dst.view.GetRect()), 0);
        ASSERT_EQ(copier.Copy(src.view, dst.view), 0) << c.option;
        EXPECT_EQ(copier.TemporaryStore().Capacity(), c.capacity) << c.option;
        copier.Release();
        EXPECT_EQ(copier.ZoomCopier(), nullptr);
        EXPECT_EQ(copier.TemporaryStore().Capacity(), 0u);
    }
}

TEST(Reduction, EnlargesEveryWidthAndCopiesAtEqualSize) {
    ScaleGlobalOptions o = FilterOptions();
    for (uint16_t bytes : {1, 2, 4}) {
        SCOPED_TRACE(bytes);
        const int16_t bits = int16_t(bytes * 8);
        const int64_t max = bytes == 1 ? 255 : (bytes == 2 ? 65535 : 1000000);
        auto copier = Scaler(kReductionScaler, bytes);
        ASSERT_NE(copier, nullptr);
        copier->SetOptions(&o);
        Image src(3, bits, 40, 30), dst(3, bits, 160, 120);
        for (uint16_t k = 0; k < 3; ++k)
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    src.Set(k, x, y, k == 1 ? max / 3 : Pattern(x, y, k, max));
        ASSERT_EQ(copier->Prepare(src.view.GetRect(), dst.view.GetRect()), 0);
        ASSERT_EQ(copier->Copy(src.view, dst.view), 0);
        // Every destination sample written (no sentinel left, even for 32-bit
        // samples), a constant component stays constant, and a smooth one
        // stays close to the source it was enlarged from.
        double error = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                EXPECT_EQ(dst.Get(1, x, y), max / 3);
                const int64_t v = dst.Get(0, x, y);
                EXPECT_GE(v, 0);
                EXPECT_LE(v, max);
                error += std::abs(double(v - src.Get(0, std::min(x / 4, 39), std::min(y / 4, 29))));
            }
        EXPECT_LT(error / (160.0 * 120.0), 0.06 * double(max));
        // Equal sizes: a plain copy.
        Image same(3, bits, 40, 30);
        ASSERT_EQ(copier->Copy(src.view, same.view), 0);
        for (uint16_t k = 0; k < 3; ++k)
            for (int y = 0; y < 30; ++y)
                EXPECT_EQ(same.Row(k, y), src.Row(k, y));
        copier->Release();
    }
}

// ===========================================================================
// Finishing filters
// ===========================================================================

template <typename Filter> std::unique_ptr<Filter> MakeFilter(const ScaleGlobalOptions& o) {
    auto f = std::make_unique<Filter>();
    f->SetOptions(&o);
    return f;
}

// --- sharpening -------------------------------------------------------------

TEST(Sharpen, GaussianKernelSizesCentresAndDivisor) {
    struct Case {
        double radius;
        int32_t size;
    };
    for (const Case& c : {Case{3, 7}, Case{1, 3}, Case{2, 5}, Case{4, 9}, Case{0.5, 2}}) {
        std::unique_ptr<ConvolutionKernel> k(GaussianKernel(c.radius));
        ASSERT_NE(k, nullptr);
        ASSERT_EQ(k->Size(), c.size);
        double sum = 0;
        for (int32_t i = 0; i < c.size; ++i)
            for (int32_t j = 0; j < c.size; ++j)
                sum += k->Weight(j, i);
        EXPECT_DOUBLE_EQ(k->Divisor(), sum);
        const int32_t centre = c.size / 2;
        // The largest weight sits at the centre (n / 2, also for radius 0.5,
        // whose 2 × 2 kernel covers offsets −1 and 0).
        for (int32_t i = 0; i < c.size; ++i)
            for (int32_t j = 0; j < c.size; ++j)
                EXPECT_LE(k->Weight(j, i), k->Weight(centre, centre));
    }
    // No Gaussian for a radius of 0 or less, nor for one whose kernel is absurd.
    EXPECT_EQ(GaussianKernel(0), nullptr);
    EXPECT_EQ(GaussianKernel(-2), nullptr);
    EXPECT_EQ(GaussianKernel(1e9), nullptr);
    std::unique_ptr<ConvolutionKernel> hp(HighPassKernel());
    ASSERT_NE(hp, nullptr);
    double sum = 0;
    for (int32_t i = 0; i < 7; ++i)
        for (int32_t j = 0; j < 7; ++j)
            sum += hp->Weight(j, i);
    EXPECT_EQ(sum, 0.0);
    EXPECT_EQ(hp->Weight(3, 3), 48.0);
    EXPECT_EQ(hp->Divisor(), 48.0);
}

TEST(Sharpen, ReflectionStaysInsideLinesOfAnyLength) {
    // Start edge mirrored without repeating the edge sample, far edge with it.
    EXPECT_EQ(ReflectIndex(-1, 10), 1);
    EXPECT_EQ(ReflectIndex(-3, 10), 3);
    EXPECT_EQ(ReflectIndex(10, 10), 9);
    EXPECT_EQ(ReflectIndex(12, 10), 7);
    // Lines shorter than the kernel's reach fold again instead of leaving.
    for (int32_t n = 1; n <= 6; ++n)
        for (int32_t i = -40; i < n + 40; ++i) {
            const int32_t r = ReflectIndex(i, n);
            EXPECT_GE(r, 0);
            EXPECT_LT(r, n);
        }
}

TEST(Sharpen, UnsharpMaskPushesAwayFromTheBlur) {
    // A single 200 in a field of 180: the blur there is 180 + 20·w(c,c)/Σ,
    // the result trunc((200 − blur) · 0.25 + 200 + 0.5).
    ScaleGlobalOptions o = FilterOptions();
    o.sharpenMethod = 0;
    o.sharpenRadius = 3;
    o.sharpenAmount = 0.25;
    Image src(1, 8, 15, 15), dst(1, 8, 15, 15);
    src.Fill(0, 180);
    src.Set(0, 7, 7, 200);
    auto filter = MakeFilter<SharpenFilterTemplate<uint8_t>>(o);
    ASSERT_EQ(filter->Copy(src.view, dst.view), 0);
    std::unique_ptr<ConvolutionKernel> k(GaussianKernel(3));
    const double blurExact = 180.0 + 20.0 * k->Weight(3, 3) / k->Divisor();
    const int64_t blur = int64_t(blurExact + 0.5);
    EXPECT_EQ(dst.Get(0, 7, 7), int64_t(double(float(200 - blur)) * 0.25 + 200 + 0.5));
    EXPECT_EQ(dst.Get(0, 0, 0), 180); // far from the spike the blur is the field
    // Next to a strong spike the blur is brighter than the field: pushed down.
    src.Fill(0, 100);
    src.Set(0, 7, 7, 255);
    ASSERT_EQ(filter->Copy(src.view, dst.view), 0);
    EXPECT_LT(dst.Get(0, 6, 7), 100);
    EXPECT_GT(dst.Get(0, 7, 7), 255 - 1);
    // Results beyond the range are held at its ends.
    o.sharpenAmount = 50;
    src.Fill(0, 10);
    src.Set(0, 7, 7, 250);
    ASSERT_EQ(filter->Copy(src.view, dst.view), 0);
    EXPECT_EQ(dst.Get(0, 7, 7), 255);
    EXPECT_EQ(dst.Get(0, 6, 7), 0);
}

TEST(Sharpen, LevelAndThresholdLimitWhatIsSharpened) {
    ScaleGlobalOptions o = FilterOptions();
    SharpenFilterTemplate<uint8_t> f8;
    f8.SetOptions(&o);
    SharpenFilterTemplate<uint16_t> f16;
    f16.SetOptions(&o);
    int32_t lo = -1, hi = -1;
    f8.SharpenLimits(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
    f16.SharpenLimits(lo, hi);
    EXPECT_EQ(hi, 65535);
    o.sharpenLevel = 1;
    o.sharpenThreshold = 0.5;
    f8.SharpenLimits(lo, hi);
    EXPECT_EQ(lo, 32);
    EXPECT_EQ(hi, 128);
    // Out-of-range settings saturate instead of wrapping round the 8 bits.
    o.sharpenThreshold = 5;
    o.sharpenLevel = -3;
    f8.SharpenLimits(lo, hi);
    EXPECT_EQ(lo, 255);
    EXPECT_EQ(hi, 255);

    // With level 1, samples above 128 pass unchanged.
    o.sharpenThreshold = 0;
    o.sharpenLevel = 1;
    o.sharpenAmount = 2;
    Image src(1, 8, 12, 12), dst(1, 8, 12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            src.Set(0, x, y, x < 6 ? 60 : 200);
    ASSERT_EQ(f8.Copy(src.view, dst.view), 0);
    EXPECT_EQ(dst.Get(0, 6, 5), 200); // bright edge sample: above the level
    EXPECT_LT(dst.Get(0, 5, 5), 60);  // dark edge sample: sharpened
}

TEST(Sharpen, FlatAreasStayFlatInEveryMethodAndWidth) {
    for (int32_t method : {0, 1, 2}) {
        ScaleGlobalOptions o = FilterOptions();
        o.sharpenMethod = method;
        for (int64_t value : {0, 37, 100, 128, 200, 255}) {
            Image src(1, 8, 20, 9), dst(1, 8, 20, 9);
            src.Fill(0, value);
            auto f = MakeFilter<SharpenFilterTemplate<uint8_t>>(o);
            ASSERT_EQ(f->Copy(src.view, dst.view), 0);
            for (int y = 0; y < 9; ++y)
                EXPECT_EQ(dst.Row(0, y), src.Row(0, y)) << method << " " << value;
        }
        // 16-bit and 32-bit members: no product of the overlay overflows.
        Image s16(1, 16, 10, 10), d16(1, 16, 10, 10);
        s16.Fill(0, 60000);
        ASSERT_EQ(MakeFilter<SharpenFilterTemplate<uint16_t>>(o)->Copy(s16.view, d16.view), 0);
        EXPECT_EQ(d16.Get(0, 5, 5), 60000);
        Image s32(1, 32, 10, 10), d32(1, 32, 10, 10);
        s32.Fill(0, 200);
        ASSERT_EQ(MakeFilter<SharpenFilterTemplate<int32_t>>(o)->Copy(s32.view, d32.view), 0);
        EXPECT_EQ(d32.Get(0, 5, 5), 200) << method;
    }
}

TEST(Sharpen, CellsSmallerThanTheKernelAndDegenerateSettings) {
    // Cells of 1 × 1 up to 4 × 3 under the 9 × 9 kernel of the progressive
    // method and a radius-6 unsharp mask: nothing read outside (the
    // sanitizer builds check), results in range, flat stays flat.
    for (int32_t method : {0, 1, 2}) {
        ScaleGlobalOptions o = FilterOptions();
        o.sharpenMethod = method;
        o.sharpenRadius = 6;
        for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 5}, std::pair{2, 3}, std::pair{4, 3}}) {
            Image src(1, 8, w, h), dst(1, 8, w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    src.Set(0, x, y, (x * 70 + y * 40) % 256);
            ASSERT_EQ(MakeFilter<SharpenFilterTemplate<uint8_t>>(o)->Copy(src.view, dst.view), 0);
            src.Fill(0, 99);
            ASSERT_EQ(MakeFilter<SharpenFilterTemplate<uint8_t>>(o)->Copy(src.view, dst.view), 0);
            for (int y = 0; y < h; ++y)
                EXPECT_EQ(dst.Row(0, y), src.Row(0, y));
        }
    }
    // Radius 0 or below, or a method outside 0..2: a plain copy.
    Image src(3, 8, 9, 9), dst(3, 8, 9, 9);
    for (uint16_t k = 0; k < 3; ++k)
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                src.Set(k, x, y, (x * 31 + y * 17 + k * 50) % 256);
    for (auto [method, radius] : {std::pair{0, 0}, std::pair{0, -4}, std::pair{3, 3}, std::pair{-1, 3}}) {
        ScaleGlobalOptions o = FilterOptions();
        o.sharpenMethod = method;
        o.sharpenRadius = radius;
        Image out(3, 8, 9, 9);
        ASSERT_EQ(MakeFilter<SharpenFilterTemplate<uint8_t>>(o)->Copy(src.view, out.view), 0);
        for (uint16_t k = 0; k < 3; ++k)
            for (int y = 0; y < 9; ++y)
                EXPECT_EQ(out.Row(k, y), src.Row(k, y));
    }
}

TEST(Sharpen, FilteredSamplesAndProgressiveAmountZero) {
    ScaleGlobalOptions o = FilterOptions();
    o.sharpenAmount = 1.5;
    for (uint16_t n : {3, 4}) {
        for (int32_t method : {0, 1, 2}) {
            o.sharpenMethod = method;
            Image src(n, 8, 16, 16, true), dst(n, 8, 16, 16, true);
            for (uint16_t k = 0; k < n; ++k)
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                        src.Set(k, x, y, ((x / 4 + y / 4) % 2) ? 180 : 60);
            ASSERT_EQ(MakeFilter<SharpenFilterTemplate<uint8_t>>(o)->Copy(src.view, dst.view), 0);
            // Three samples: only sample 0 changes; four: all four alike.
            for (uint16_t k = 1; k < n; ++k)
                for (int y = 0; y < 16; ++y) {
                    if (n == 3)
                        EXPECT_EQ(dst.Row(k, y), src.Row(k, y));
                    else
                        EXPECT_EQ(dst.Row(k, y), dst.Row(0, y));
                }
            EXPECT_NE(dst.Row(0, 3), src.Row(0, 3)) << method;
        }
    }
    // Progressive with amount 0 gives the source back exactly.
    o.sharpenMethod = 2;
    o.sharpenAmount = 0;
    Image src(1, 8, 16, 16), dst(1, 8, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            src.Set(0, x, y, Pattern(x, y, 0, 255));
    ASSERT_EQ(MakeFilter<SharpenFilterTemplate<uint8_t>>(o)->Copy(src.view, dst.view), 0);
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(dst.Row(0, y), src.Row(0, y));
}

// --- film grain ---------------------------------------------------------------

TEST(FilmGrain, GeneratorSteps) {
    GrainRandom r;
    r.value = 1;
    EXPECT_DOUBLE_EQ(r.NextUniform(), 16807.0 * 2.0 / 2147483647.0 - 1.0);
    EXPECT_EQ(r.value, 16807.0);
    r.NextUniform();
    EXPECT_EQ(r.value, 282475249.0);
    // Seeds are folded into 1 .. 2^31 − 2, so the polar method always finds
    // a pair inside the unit circle (a state of 0 or a negative one never
    // would).
    for (double seed : {0.0, -5.0, 2147483647.0, 1.7e15 + 0.25, 1e300}) {
        r.Seed(seed);
        EXPECT_GE(r.value, 1.0);
        EXPECT_LT(r.value, 2147483647.0);
        for (int i = 0; i < 100; ++i)
            EXPECT_LE(r.NextGrain(), 1.0);
    }
    // Deviates: about 0.25 standard deviation, never above 1.
    r.Seed(12345);
    double sum = 0, squares = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double g = r.NextGrain();
        sum += g;
        squares += g * g;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.01);
    EXPECT_NEAR(std::sqrt(squares / n), 0.25, 0.01);
}

TEST(FilmGrain, MixesEachFilteredSampleTowardsItsGrain) {
    ScaleGlobalOptions o = FilterOptions();
    o.filmGrainAmount = 40; // x = 0.1
    o.filmGrainSeed = 77;
    NoiseFilterTemplate<uint8_t> f;
    f.SetOptions(&o);
    f.SetCell(5);
    Image src(1, 8, 64, 32), dst(1, 8, 64, 32);
    src.Fill(0, 200);
    ASSERT_EQ(f.Copy(src.view, dst.view), 0);
    // The same grain again, from the cell's seed.
    std::unique_ptr<TemporaryImageStore> store;
    ImageView grain;
    ASSERT_EQ(NoiseFilterTemplate<uint8_t>::MakeGrainImage(dst.view, GrainCellSeed(77, 5), store, grain), 0);
    int zeros = 0;
    bool saw64 = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const int64_t g = *grain.PixelAddress(0, x, y);
            zeros += g == 0;
            // 200 with grain 0 gives trunc(0.9 · 200 + 0.5) = 180; with grain
            // 64, trunc(180 + 6.4 + 0.5) = 186.
            const int64_t expected = int64_t(0.9f * 200.0f + float(g) * 0.1f + 0.5f);
            EXPECT_EQ(dst.Get(0, x, y), expected);
            if (g == 64) {
                saw64 = true;
                EXPECT_EQ(dst.Get(0, x, y), 186);
            }
            if (g == 0) {
                EXPECT_EQ(dst.Get(0, x, y), 180);
            }
        }
    // The negative half of the deviates is 0 in an unsigned grain image.
    EXPECT_NEAR(zeros / 2048.0, 0.5, 0.05);
    (void)saw64;

    // Amount 0: every sample keeps its value.
    o.filmGrainAmount = 0;
    Image pattern(1, 8, 40, 20), out(1, 8, 40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            pattern.Set(0, x, y, Pattern(x, y, 0, 255));
    ASSERT_EQ(f.Copy(pattern.view, out.view), 0);
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(out.Row(0, y), pattern.Row(0, y));
}

TEST(FilmGrain, SeedPerJobAndCellRepeatsOnlyWhenAsked) {
    ScaleGlobalOptions o = FilterOptions();
    o.filmGrainSeed = 4242;
    auto run = [&](uint64_t cell, uint32_t seed) {
        o.filmGrainSeed = seed;
        NoiseFilterTemplate<uint8_t> f;
        f.SetOptions(&o);
        f.SetCell(cell);
        Image src(1, 8, 32, 32), dst(1, 8, 32, 32);
        src.Fill(0, 128);
        EXPECT_EQ(f.Copy(src.view, dst.view), 0);
        std::vector<int64_t> all;
        for (int y = 0; y < 32; ++y)
            for (int64_t v : dst.Row(0, y))
                all.push_back(v);
        return all;
    };
    EXPECT_EQ(run(1, 4242), run(1, 4242)); // fixed seed: repeatable
    EXPECT_NE(run(1, 4242), run(2, 4242)); // another cell of the job
    EXPECT_NE(run(1, 4242), run(1, 4243)); // another job
    // Without a job seed two calls started back to back still differ.
    EXPECT_NE(run(1, 0), run(1, 0));
    // Job seeds drawn at set-up are never 0 and differ between jobs.
    EXPECT_NE(NewGrainJobSeed(), 0u);
    EXPECT_NE(NewGrainJobSeed(), NewGrainJobSeed());
}

TEST(FilmGrain, SameGrainInEveryFilteredSampleOfAPixel) {
    ScaleGlobalOptions o = FilterOptions();
    o.filmGrainSeed = 9;
    for (uint16_t n : {3, 4}) {
        NoiseFilterTemplate<uint8_t> f;
        f.SetOptions(&o);
        f.SetCell(0);
        Image src(n, 8, 24, 24, true), dst(n, 8, 24, 24, true);
        for (uint16_t k = 0; k < n; ++k)
            src.Fill(k, 150);
        ASSERT_EQ(f.Copy(src.view, dst.view), 0);
        for (uint16_t k = 1; k < n; ++k)
            for (int y = 0; y < 24; ++y)
                EXPECT_EQ(dst.Row(k, y), n == 4 ? dst.Row(0, y) : src.Row(k, y));
    }
    // 16-bit member: grain scaled by 65535.
    NoiseFilterTemplate<uint16_t> f16;
    f16.SetOptions(&o);
    Image s16(1, 16, 30, 30), d16(1, 16, 30, 30);
    s16.Fill(0, 40000);
    ASSERT_EQ(f16.Copy(s16.view, d16.view), 0);
    int64_t lowest = 65535, highest = 0;
    for (int y = 0; y < 30; ++y)
        for (int64_t v : d16.Row(0, y))
            lowest = std::min(lowest, v), highest = std::max(highest, v);
    EXPECT_EQ(lowest, 36000); // grain 0: 0.9 · 40000
    EXPECT_GT(highest, 37000);
}

// --- watermark ------------------------------------------------------------------

// The destination pixels a stamp at these corners changes (mask below 255).
std::set<std::pair<int, int>> LogoPixels(const std::vector<std::pair<int, int>>& corners) {
    std::set<std::pair<int, int>> pixels;
    const uint8_t* mask = LogoMask();
    for (auto [x0, y0] : corners)
        for (int r = 0; r < kLogoHeight; ++r)
            for (int q = 0; q < kLogoWidth; ++q)
                if (mask[r * kLogoWidth + q] < 255) pixels.insert({x0 + q, y0 + r});
    return pixels;
}

TEST(Watermark, LogoIsOurOwnFramedMark) {
    const uint8_t* mask = LogoMask();
    int dark = 0, half = 0, clear = 0;
    for (int i = 0; i < kLogoWidth * kLogoHeight; ++i) {
        dark += mask[i] == 0;
        half += mask[i] == 128;
        clear += mask[i] == 255;
    }
    EXPECT_EQ(dark + half + clear, 1378);
    EXPECT_GT(dark, 100);
    EXPECT_GT(clear, dark);
    // The frame touches every edge, so a stamp's extent is the whole 53 × 26.
    EXPECT_EQ(mask[2], 0);
    EXPECT_EQ(mask[25 * kLogoWidth + 2], 0);
    EXPECT_EQ(mask[2 * kLogoWidth], 0);
    EXPECT_EQ(mask[2 * kLogoWidth + 52], 0);
}

TEST(Watermark, LogosCentredInEveryWholeBlock) {
    ScaleGlobalOptions o = FilterOptions();
    o.watermarkOn = 1;
    struct Case {
        int w, h;
        std::vector<std::pair<int, int>> corners;
    };
    const Case cases[] = {
        {53, 26, {{0, 0}}},
        {52, 26, {}},
        {53, 25, {}},
        {512, 512, {{229, 243}}},
        {1024, 1024, {{229, 243}, {229, 755}, {741, 243}, {741, 755}}},
        {1023, 1023, {{229, 243}}},
        {1200, 300, {{229, 137}, {741, 137}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Image src(1, 8, c.w, c.h), dst(1, 8, c.w, c.h);
        src.Fill(0, 100);
        ASSERT_EQ(MakeFilter<WatermarkFilterTemplate<uint8_t>>(o)->Copy(src.view, dst.view), 0);
        std::set<std::pair<int, int>> changed;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const int64_t v = dst.Get(0, x, y);
                if (v != 100) changed.insert({x, y});
                EXPECT_GE(v, 100);
            }
        EXPECT_EQ(changed, LogoPixels(c.corners));
    }
}

TEST(Watermark, StampStrengthByMemberAndSamples) {
    ScaleGlobalOptions o = FilterOptions();
    o.watermarkOn = 1;
    const uint8_t* mask = LogoMask();
    // Find a dark (0), a half (128) and a clear (255) logo position.
    auto find = [&](uint8_t value) {
        for (int i = 0; i < kLogoWidth * kLogoHeight; ++i)
            if (mask[i] == value) return std::pair{i % kLogoWidth, i / kLogoWidth};
        return std::pair{-1, -1};
    };
    const auto dark = find(0), half = find(128), clear = find(255);
    // 8-bit grey 240: mask 0 gives 265.5, held at 255; mask 255 leaves 240.
    {
        Image src(1, 8, 53, 26), dst(1, 8, 53, 26);
        src.Fill(0, 240);
        ASSERT_EQ(MakeFilter<WatermarkFilterTemplate<uint8_t>>(o)->Copy(src.view, dst.view), 0);
        EXPECT_EQ(dst.Get(0, dark.first, dark.second), 255);
        EXPECT_EQ(dst.Get(0, clear.first, clear.second), 240);
        src.Fill(0, 100);
        ASSERT_EQ(MakeFilter<WatermarkFilterTemplate<uint8_t>>(o)->Copy(src.view, dst.view), 0);
        EXPECT_EQ(dst.Get(0, dark.first, dark.second), 125); // + 25.5 truncated
        EXPECT_EQ(dst.Get(0, half.first, half.second), 112); // + 12.7
    }
    // 16-bit: mask 0 adds 6553, mask 255 (logo 65280) adds 25.
    {
        Image src(1, 16, 53, 26), dst(1, 16, 53, 26);
        src.Fill(0, 1000);
        ASSERT_EQ(MakeFilter<WatermarkFilterTemplate<uint16_t>>(o)->Copy(src.view, dst.view), 0);
        EXPECT_EQ(dst.Get(0, dark.first, dark.second), 7553);
        EXPECT_EQ(dst.Get(0, clear.first, clear.second), 1025);
    }
    // Four samples all marked alike; three samples only in sample 0.
    for (uint16_t n : {3, 4}) {
        Image src(n, 8, 60, 30, true), dst(n, 8, 60, 30, true);
        for (uint16_t k = 0; k < n; ++k)
            src.Fill(k, 50 + 10 * k);
        ASSERT_EQ(MakeFilter<WatermarkFilterTemplate<uint8_t>>(o)->Copy(src.view, dst.view), 0);
        const int x = (60 - 53) / 2 + dark.first, y = (30 - 26) / 2 + dark.second;
        for (uint16_t k = 0; k < n; ++k)
            EXPECT_EQ(dst.Get(k, x, y), (n == 4 || k == 0) ? 50 + 10 * k + 25 : 50 + 10 * k);
    }
}

TEST(Watermark, RefusesWhenTheOptionIsOff) {
    ScaleGlobalOptions o = FilterOptions();
    o.watermarkOn = 0;
    Image src(1, 8, 60, 30), dst(1, 8, 60, 30);
    src.Fill(0, 10);
    EXPECT_EQ(MakeFilter<WatermarkFilterTemplate<uint8_t>>(o)->Copy(src.view, dst.view), kWatermarkNotOn);
    EXPECT_EQ(dst.Get(0, 3, 3), dst.Sentinel());
}

// ===========================================================================
// Image masters and error diffusion
// ===========================================================================

TEST(ImageMaster, StoreSizesAndWhatEachBlockClears) {
    ImageDitherMaster master;
    EXPECT_EQ(master.mColumnCount, 1);
    EXPECT_EQ(master.mRowCount, 1);
    master.SetComponentSize(8);
    EXPECT_EQ(master.mComponentSize, 13);
    master.SetComponentSize(-9);
    EXPECT_EQ(master.mComponentSize, -14);
    master.SetComponentSize(8);
    master.mNumComponents = 1;
    master.mImageWidth = 300;
    master.mBlockWidth = 100;
    master.mBlockHeight = 40;
    auto translator = std::unique_ptr<ColorTranslator>(CreateColorTranslator(ColorGray_8, ColorRGB_5_Dither));
    master.mTranslator = translator.get();
    ASSERT_EQ(master.AllocateStores(), 0);
    EXPECT_EQ(master.mWorkRowStore->ComponentLength(0), 102u);
    EXPECT_EQ(master.mRowStore->ComponentLength(0), 300u);
    EXPECT_EQ(master.mColumnStore->ComponentLength(0), 40u);
    EXPECT_EQ(master.mRowStore->ComponentSizeInBytes(), 2);

    auto* dither = dynamic_cast<DitherColorTranslator*>(translator.get());
    ASSERT_NE(dither, nullptr);
    master.PrepareBlock(Rect{0, 0, 40, 100});
    // The working row view: columns 1..100 of the 102-sample store.
    EXPECT_EQ(dither->WorkView().GetRect(), (Rect{0, 1, 1, 101}));
    EXPECT_EQ(dither->ErrorView().GetRect(), (Rect{0, 0, 1, 100}));
    EXPECT_EQ(dither->CarryView().GetRect(), (Rect{0, 0, 40, 1}));

    auto marked = [](const ImageStore& st) {
        int16_t v;
        std::memcpy(&v, st.ComponentBase(0), 2);
        return v;
    };
    // Same band: nothing cleared. New band: only the column store. After
    // Reset: everything.
    master.mColumnStore->Fill(7);
    master.mRowStore->Fill(7);
    master.PrepareBlock(Rect{0, 100, 40, 200});
    EXPECT_EQ(marked(*master.mColumnStore), 7);
    EXPECT_EQ(dither->ErrorView().GetRect(), (Rect{0, 100, 1, 200}));
    master.PrepareBlock(Rect{40, 0, 80, 100});
    EXPECT_EQ(marked(*master.mColumnStore), 0);
    EXPECT_EQ(marked(*master.mRowStore), 7);
    master.mColumnStore->Fill(7);
    master.Reset();
    master.PrepareBlock(Rect{0, 0, 40, 100});
    EXPECT_EQ(marked(*master.mColumnStore), 0);
    EXPECT_EQ(marked(*master.mRowStore), 0);
    master.FreeStores();
    EXPECT_EQ(master.mWorkRowStore, nullptr);
}

// An independent model of the error diffusion for one grey channel into
// ColorRGB_5: an error field over the whole image, 12/32 right, 9/32 below,
// 5/32 below left, the rest dropped; each pixel wants its value plus its
// cell >> 5. Blocks of `blockWidth` columns are converted one after the
// other, so the below-left share of a block's first column is lost (the
// block to its left has already been converted).
std::vector<std::vector<int>> ModelGrayDither(const std::vector<std::vector<int>>& image, int blockWidth) {
    const int h = int(image.size()), w = int(image[0].size());
    std::vector<std::vector<int>> cells(h + 1, std::vector<int>(w + 2, 0)), out(h, std::vector<int>(w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int wanted = Clamp9(image[y][x] + (cells[y][x + 1] >> 5));
            out[y][x] = (wanted >> 3) * 1057;
            const int e = wanted - RGB5FieldValue(wanted);
            cells[y][x + 2] += 12 * e;
            cells[y + 1][x + 1] += 9 * e;
            if (x % blockWidth != 0) cells[y + 1][x] += 5 * e;
        }
    return out;
}

TEST(Dither, GreyIntoRGB5DiffusesAcrossBlocksAndBands) {
    // A 12 × 6 image converted as 2 × 2 blocks of 6 × 3 through one master
    // continues one error field: it equals the whole-image model.
    std::vector<std::vector<int>> image(6, std::vector<int>(12));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x)
            image[y][x] = 100 + 7 * x + 5 * y;
    Image src(1, 8, 12, 6), dst(1, 16, 12, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x)
            src.Set(0, x, y, image[y][x]);
    std::unique_ptr<ColorTranslator> t(CreateColorTranslator(ColorGray_8, ColorRGB_5_Dither));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsDeletable());
    ImageDitherMaster master;
    master.mNumComponents = 1;
    master.SetComponentSize(8);
    master.mImageWidth = 12;
    master.mBlockWidth = 6;
    master.mBlockHeight = 3;
    master.mTranslator = t.get();
    ASSERT_EQ(master.AllocateStores(), 0);
    for (int band = 0; band < 2; ++band)
        for (int column = 0; column < 2; ++column) {
            const Rect block{band * 3, column * 6, band * 3 + 3, column * 6 + 6};
            master.PrepareBlock(block);
            ASSERT_EQ(t->Copy(src.view.SubView(block), dst.view.SubView(block)), 0);
        }
    const auto model = ModelGrayDither(image, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(dst.Get(0, x, y), model[y][x]) << x << "," << y;

    // The first pixels of a constant row of 128: 16 · 1057 (standing for
    // 132, error −4), then 128 + (−48 >> 5) = 126 wanted: 15 · 1057.
    Image flat(1, 8, 4, 1), out(1, 16, 4, 1);
    flat.Fill(0, 128);
    master.Reset();
    master.PrepareBlock(Rect{0, 0, 1, 4});
    ASSERT_EQ(t->Copy(flat.view, out.view), 0);
    EXPECT_EQ(out.Get(0, 0, 0), 16 * 1057);
    EXPECT_EQ(out.Get(0, 1, 0), 15 * 1057);

    // A constant exactly on the 5-bit grid produces no error.
    flat.Fill(0, 132);
    master.Reset();
    master.PrepareBlock(Rect{0, 0, 1, 4});
    ASSERT_EQ(t->Copy(flat.view, out.view), 0);
    EXPECT_EQ(out.Row(0, 0), (std::vector<int64_t>(4, 16 * 1057)));
}

TEST(Dither, RefusesWithoutErrorViewsAndTouchesNothing) {
    for (auto [from, to] :
         {std::pair{ColorGray_8, ColorRGB_5_Dither}, std::pair{ColorYUVequal_8, ColorRGB_5_Dither},
          std::pair{ColorRGB_8, ColorRGB_5_Dither}}) {
        std::unique_ptr<ColorTranslator> t(CreateColorTranslator(from, to));
        ASSERT_NE(t, nullptr);
        const uint16_t n = from == ColorGray_8 ? 1 : 3;
        Image src(n, 8, 8, 4, true), dst(1, 16, 8, 4);
        for (uint16_t k = 0; k < n; ++k)
            src.Fill(k, 100);
        EXPECT_EQ(t->Copy(src.view, dst.view), kTranslatorViewMismatch);
        EXPECT_EQ(dst.Get(0, 3, 3), dst.Sentinel());
        // Views made for a narrower block are refused the same way.
        ImageDitherMaster master;
        master.mNumComponents = n;
        master.SetComponentSize(8);
        master.mImageWidth = 4;
        master.mBlockWidth = 4;
        master.mBlockHeight = 4;
        master.mTranslator = t.get();
        ASSERT_EQ(master.AllocateStores(), 0);
        master.PrepareBlock(Rect{0, 0, 4, 4});
        EXPECT_EQ(t->Copy(src.view, dst.view), kTranslatorViewMismatch);
        EXPECT_EQ(dst.Get(0, 3, 3), dst.Sentinel());
    }
}

// A palette of the given colours (entries 0.., count = colours).
std::unique_ptr<Palette> MakePalette(const std::vector<RGBValue>& colours) {
    auto p = std::make_unique<Palette>();
    EXPECT_EQ(p->AllocateEntries(uint32_t(colours.size())), 0);
    for (size_t i = 0; i < colours.size(); ++i)
        *p->EntryAddress(uint32_t(i)) =
            MakePaletteEntry(uint8_t(colours[i].r), uint8_t(colours[i].g), uint8_t(colours[i].b));
    return p;
}

TEST(Dither, BlackAndWhitePaletteMixesBothAlongAGreyRow) {
    auto palette = MakePalette({{0, 0, 0}, {255, 255, 255}});
    for (int32_t from : {ColorGray_8, ColorYUVequal_8, ColorRGB_8, ColorYUVequal_9}) {
        SCOPED_TRACE(from);
        std::unique_ptr<ColorTranslator> t(CreateColorTranslator(from, ColorRGB_Index_Dither));
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->SetPalettes(nullptr, palette.get()), 0);
        const uint16_t n = from == ColorGray_8 ? 1 : 3;
        Image src(n, from == ColorYUVequal_9 ? -9 : 8, 16, 4, true), dst(1, 8, 16, 4);
        // Grey 128 in each source's own terms.
        src.Fill(0, 128);
        for (uint16_t k = 1; k < n; ++k)
            src.Fill(k, from == ColorYUVequal_8 ? 128 : (from == ColorRGB_8 ? 128 : 0));
        ImageDitherMaster master;
        master.mNumComponents = n == 1 ? 1 : 3;
        master.SetComponentSize(8);
        master.mImageWidth = master.mBlockWidth = 16;
        master.mBlockHeight = 4;
        master.mTranslator = t.get();
        ASSERT_EQ(master.AllocateStores(), 0);
        master.PrepareBlock(Rect{0, 0, 4, 16});
        ASSERT_EQ(t->Copy(src.view, dst.view), 0);
        int whites = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) {
                const int64_t v = dst.Get(0, x, y);
                EXPECT_TRUE(v == 0 || v == 1);
                whites += int(v);
            }
        // About half of the pixels white (the diffusion passes 26/32 on).
        EXPECT_GT(whites, 16);
        EXPECT_LT(whites, 48);
        EXPECT_EQ(dst.Row(0, 0)[0], 1); // 128 maps to white first...
        EXPECT_EQ(dst.Row(0, 0)[1], 0); // ...and the negative error turns the next black
    }
}

// ===========================================================================
// Translators from ColorYUVequal_9, the palette formats and the ink models
// ===========================================================================

int32_t Translate(int32_t from, int32_t to, const ImageView& s, const ImageView& d, Palette* sp = nullptr,
                  Palette* dp = nullptr) {
    ColorTranslator* t = CreateColorTranslator(from, to);
    if (!t) return -1;
    int32_t status = t->SetPalettes(sp, dp);
    if (status == 0) status = t->Copy(s, d);
    ReleaseCopier(t);
    return status;
}

TEST(TranslatorsYUV9, ExactRoundTripAndReconstructionTable) {
    // Every 8-bit colour through ColorYUVequal_9 and back, one blue at a time.
    Image rgb(3, 8, 256, 256), yuv(3, -9, 256, 256), back(3, 8, 256, 256);
    for (int32_t b = 0; b < 256; b += 5) {
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                rgb.Set(0, x, y, x);
                rgb.Set(1, x, y, y);
                rgb.Set(2, x, y, b);
            }
        ASSERT_EQ(Translate(ColorRGB_8, ColorYUVequal_9, rgb.view, yuv.view), 0);
        ASSERT_EQ(Translate(ColorYUVequal_9, ColorRGB_8, yuv.view, back.view), 0);
        for (uint16_t k = 0; k < 3; ++k)
            for (int y = 0; y < 256; y += 17)
                ASSERT_EQ(back.Row(k, y), rgb.Row(k, y)) << b;
    }
    struct Case {
        int y, u, v;
        int r, g, bl;
        int gray8, rgb5;
    };
    const Case cases[] = {
        {128, 0, 0, 128, 128, 128, 128, 0x4210},
        {300, 0, 0, 255, 255, 255, 255, 0x7FFF},
        {255, 0, 0, 255, 255, 255, 255, 0x7FFF},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {255, -255, 0, 0, 191, 191, 255, (0 << 10) | (23 << 5) | 23}, // G − U = 446 counts as negative
        {-20, 0, 0, 0, 0, 0, 0, 0},
    };
    Image one(3, -9, 1, 1), out(3, 8, 1, 1), grey(1, 8, 1, 1), g12(1, 12, 1, 1), g16(1, 16, 1, 1),
        p5(1, 16, 1, 1);
    for (const Case& c : cases) {
        one.Set(0, 0, 0, c.y);
        one.Set(1, 0, 0, c.u);
        one.Set(2, 0, 0, c.v);
        ASSERT_EQ(Translate(ColorYUVequal_9, ColorRGB_8, one.view, out.view), 0);
        EXPECT_EQ((std::vector<int64_t>{out.Get(0, 0, 0), out.Get(1, 0, 0), out.Get(2, 0, 0)}),
                  (std::vector<int64_t>{c.r, c.g, c.bl}))
            << c.y << " " << c.u << " " << c.v;
        ASSERT_EQ(Translate(ColorYUVequal_9, ColorGray_8, one.view, grey.view), 0);
        EXPECT_EQ(grey.Get(0, 0, 0), c.gray8);
        ASSERT_EQ(Translate(ColorYUVequal_9, ColorGray_12, one.view, g12.view), 0);
        EXPECT_EQ(g12.Get(0, 0, 0), (c.gray8 << 4) | (c.gray8 >> 4));
        ASSERT_EQ(Translate(ColorYUVequal_9, ColorGray_16, one.view, g16.view), 0);
        EXPECT_EQ(g16.Get(0, 0, 0), c.gray8 * 257);
        ASSERT_EQ(Translate(ColorYUVequal_9, ColorRGB_5, one.view, p5.view), 0);
        EXPECT_EQ(p5.Get(0, 0, 0), c.rgb5);
    }
    // Palette index by YUV code: (128, 0, 0) is code 0x8000, a luminance of
    // 260 is first held to 255 (code 0xFC00). A grey palette answers with
    // its nearest grey for both.
    EXPECT_EQ(YUVToYUVCode(128, 0, 0), 0x8000);
    EXPECT_EQ(YUVToYUVCode(Clamp9(260), 0, 0), 0xFC00);
    auto palette = MakePalette({{0, 0, 0}, {128, 128, 128}, {255, 255, 255}});
    Image index(1, 8, 1, 1);
    one.Set(0, 0, 0, 128);
    one.Set(1, 0, 0, 0);
    one.Set(2, 0, 0, 0);
    ASSERT_EQ(Translate(ColorYUVequal_9, ColorRGB_Index, one.view, index.view, nullptr, palette.get()), 0);
    EXPECT_EQ(index.Get(0, 0, 0), 1);
    one.Set(0, 0, 0, 260);
    ASSERT_EQ(Translate(ColorYUVequal_9, ColorRGB_Index, one.view, index.view, nullptr, palette.get()), 0);
    EXPECT_EQ(index.Get(0, 0, 0), 2);
}

TEST(TranslatorsIndex, PaletteColoursIntoEveryFormat) {
    auto palette = MakePalette({{255, 0, 0}, {255, 255, 255}, {0, 0, 0}, {16, 120, 200}});
    // A flagged entry still converts to its colour.
    *palette->EntryAddress(3) |= uint32_t(kPaletteEntryEmpty) << 24;
    Image src(1, 8, 4, 1);
    for (int i = 0; i < 4; ++i)
        src.Set(0, i, 0, i);
    Image yuv8(3, 8, 4, 1), yuv9(3, -9, 4, 1), rgb(3, 8, 4, 1), g8(1, 8, 4, 1), g12(1, 12, 4, 1),
        g16(1, 16, 4, 1), p5(1, 16, 4, 1);
    for (int32_t source : {ColorRGB_Index, ColorRGB_Index_Dither}) {
        ASSERT_EQ(Translate(source, ColorYUVequal_8, src.view, yuv8.view, palette.get()), 0);
        EXPECT_EQ((std::vector<int64_t>{yuv8.Get(0, 0, 0), yuv8.Get(1, 0, 0), yuv8.Get(2, 0, 0)}),
                  (std::vector<int64_t>{64, 0, 128}));
    }
    ASSERT_EQ(Translate(ColorRGB_Index, ColorYUVequal_9, src.view, yuv9.view, palette.get()), 0);
    EXPECT_EQ(yuv9.GetSigned16(1, 0, 0), -255);
    EXPECT_EQ(yuv9.GetSigned16(2, 3, 0), 120 - 200);
    ASSERT_EQ(Translate(ColorRGB_Index, ColorRGB_8, src.view, rgb.view, palette.get()), 0);
    EXPECT_EQ((std::vector<int64_t>{rgb.Get(0, 3, 0), rgb.Get(1, 3, 0), rgb.Get(2, 3, 0)}),
              (std::vector<int64_t>{16, 120, 200}));
    ASSERT_EQ(Translate(ColorRGB_Index, ColorGray_8, src.view, g8.view, palette.get()), 0);
    EXPECT_EQ(g8.Row(0, 0), (std::vector<int64_t>{64, 255, 0, (16 + 240 + 200 + 3) >> 2}));
    ASSERT_EQ(Translate(ColorRGB_Index, ColorGray_12, src.view, g12.view, palette.get()), 0);
    EXPECT_EQ(g12.Get(0, 1, 0), 4095);
    ASSERT_EQ(Translate(ColorRGB_Index, ColorGray_16, src.view, g16.view, palette.get()), 0);
    EXPECT_EQ(g16.Get(0, 1, 0), 65535);
    ASSERT_EQ(Translate(ColorRGB_Index, ColorRGB_5, src.view, p5.view, palette.get()), 0);
    EXPECT_EQ(p5.Row(0, 0), (std::vector<int64_t>{0x7C00, 0x7FFF, 0, PackRGB5(16, 120, 200)}));

    // Into another palette through its RGB inverse table.
    auto target = MakePalette({{0, 0, 0}, {250, 250, 250}, {250, 10, 10}});
    Image idx(1, 8, 4, 1);
    ASSERT_EQ(Translate(ColorRGB_Index, ColorRGB_Index, src.view, idx.view, palette.get(), target.get()), 0);
    EXPECT_EQ(idx.Row(0, 0)[0], 2);
    EXPECT_EQ(idx.Row(0, 0)[1], 1);
    EXPECT_EQ(idx.Row(0, 0)[2], 0);
    // Without the source palette an index cannot be read: refused.
    EXPECT_EQ(Translate(ColorRGB_Index, ColorRGB_8, src.view, rgb.view, nullptr), kTranslatorNoPalette);
}

TEST(TranslatorsIndex, RGB5DitherOfGridColoursPassesNoError) {
    // Palette colours on the 5-bit grid written at their own level leave no
    // error, whatever error reached them: the output is exact.
    auto palette = MakePalette({{8, 16, 24}, {132, 66, 255}});
    std::unique_ptr<ColorTranslator> t(CreateColorTranslator(ColorRGB_Index, ColorRGB_5_Dither));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->SetPalettes(palette.get(), nullptr), 0);
    Image src(1, 8, 10, 3), dst(1, 16, 10, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            src.Set(0, x, y, (x + y) % 2);
    ImageDitherMaster master;
    master.mNumComponents = 3;
    master.SetComponentSize(8);
    master.mImageWidth = master.mBlockWidth = 10;
    master.mBlockHeight = 3;
    master.mTranslator = t.get();
    ASSERT_EQ(master.AllocateStores(), 0);
    master.PrepareBlock(Rect{0, 0, 3, 10});
    ASSERT_EQ(t->Copy(src.view, dst.view), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(dst.Get(0, x, y), (x + y) % 2 ? PackRGB5(132, 66, 255) : PackRGB5(8, 16, 24));
}

TEST(TranslatorsInk, NUVKAndCMYK9DTablesAndRoundTrips) {
    struct Case {
        int c, m, y, k;
        int n, u, v, kk;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {255, 255, 255, 255, 0, 0, 0, 255},
        {255, 0, 0, 0, -64, -255, 0, 0},
    };
    Image cmyk(4, 8, 1, 1), nuvk(4, -9, 1, 1), back(4, 8, 1, 1);
    for (const Case& c : cases) {
        cmyk.Set(0, 0, 0, c.c);
        cmyk.Set(1, 0, 0, c.m);
        cmyk.Set(2, 0, 0, c.y);
        cmyk.Set(3, 0, 0, c.k);
        ASSERT_EQ(Translate(ColorCMYK_8, ColorYUVKequal_9, cmyk.view, nuvk.view), 0);
        EXPECT_EQ((std::vector<int>{nuvk.GetSigned16(0, 0, 0), nuvk.GetSigned16(1, 0, 0),
                                    nuvk.GetSigned16(2, 0, 0), nuvk.GetSigned16(3, 0, 0)}),
                  (std::vector<int>{c.n, c.u, c.v, c.kk}));
    }
    // Any 8-bit CMYK there and back unchanged (a grid of 18^4 inks).
    Image grid(4, 8, 18 * 18, 18 * 18), gridNUVK(4, -9, 18 * 18, 18 * 18), gridBack(4, 8, 18 * 18, 18 * 18);
    for (int a = 0; a < 18 * 18; ++a)
        for (int b = 0; b < 18 * 18; ++b) {
            grid.Set(0, a, b, (a % 18) * 15);
            grid.Set(1, a, b, (a / 18) * 15);
            grid.Set(2, a, b, (b % 18) * 15);
            grid.Set(3, a, b, (b / 18) * 15);
        }
    ASSERT_EQ(Translate(ColorCMYK_8, ColorYUVKequal_9, grid.view, gridNUVK.view), 0);
    ASSERT_EQ(Translate(ColorYUVKequal_9, ColorCMYK_8, gridNUVK.view, gridBack.view), 0);
    for (uint16_t k = 0; k < 4; ++k)
        for (int y = 0; y < 18 * 18; ++y)
            ASSERT_EQ(gridBack.Row(k, y), grid.Row(k, y));
    // 16-bit inks through NUVK17 and back.
    Image c16(4, 16, 3, 1), n17(4, -17, 3, 1), b16(4, 16, 3, 1);
    const int64_t inks[3][4] = {{0, 0, 0, 0}, {65535, 65535, 65535, 65535}, {1234, 60000, 30000, 65535}};
    for (int i = 0; i < 3; ++i)
        for (uint16_t k = 0; k < 4; ++k)
            c16.Set(k, i, 0, inks[i][k]);
    ASSERT_EQ(Translate(ColorCMYK_16, ColorYUVKequal_17, c16.view, n17.view), 0);
    EXPECT_EQ(n17.Get(0, 1, 0), 0);
    ASSERT_EQ(Translate(ColorYUVKequal_17, ColorCMYK_16, n17.view, b16.view), 0);
    for (uint16_t k = 0; k < 4; ++k)
        EXPECT_EQ(b16.Row(k, 0), c16.Row(k, 0));

    // CMYK9D: black doubled; back with Clamp9 and black halved.
    Image d9(4, 9, 1, 1), d8(4, 8, 1, 1);
    cmyk.Set(3, 0, 0, 255);
    ASSERT_EQ(Translate(ColorCMYK_8, ColorCMYK_9double, cmyk.view, d9.view), 0);
    EXPECT_EQ(d9.Get(3, 0, 0), 510);
    struct Back {
        int cyan, black;
        int cyanOut, blackOut;
    };
    for (const Back& b : {Back{-5, 510, 0, 255}, Back{300, 511, 255, 255}, Back{100, 300, 100, 150}}) {
        d9.Set(0, 0, 0, b.cyan);
        d9.Set(3, 0, 0, b.black);
        ASSERT_EQ(Translate(ColorCMYK_9double, ColorCMYK_8, d9.view, d8.view), 0);
        EXPECT_EQ(d8.Get(0, 0, 0), b.cyanOut);
        EXPECT_EQ(d8.Get(3, 0, 0), b.blackOut);
    }
}

TEST(TranslatorSelection, NewPairsAndTheNullTranslator) {
    struct Case {
        int32_t from, to;
        bool deletable;
        int32_t recordedFrom, recordedTo;
    };
    const Case cases[] = {
        {ColorYUVequal_8, ColorRGB_5_Dither, true, 10, 16},
        {ColorYUVequal_8, ColorRGB_Index_Dither, true, 10, 14},
        {ColorRGB_8, ColorRGB_5_Dither, true, 17, 16},
        {ColorGray_12, ColorRGB_Index_Dither, true, 8, 14},
        {ColorNone_8, ColorRGB_5_Dither, true, 7, 16},
        {ColorYUVequal_9, ColorRGB_8, false, 11, 17},
        {ColorYUVequal_9, ColorRGB_Index, true, 11, 13},
        {ColorRGB_Index_Dither, ColorRGB_8, true, 13, 17},
        {ColorRGB_Index, ColorRGB_5_Dither, true, 13, 16},
        {ColorCMYK_8, ColorYUVKequal_9, false, 18, 12},
        {ColorYUVKequal_9, ColorCMYK_8, false, 12, 18},
        {ColorCMYK_8, ColorCMYK_9double, false, 18, 19},
        {ColorCMYK_9double, ColorCMYK_8, false, 19, 18},
        {ColorCMYK_16, ColorYUVKequal_17, false, 25, 26},
        {ColorYUVKequal_17, ColorCMYK_16, false, 26, 25},
    };
    for (const Case& c : cases) {
        ColorTranslator* t = CreateColorTranslator(c.from, c.to);
        ASSERT_FALSE(IsNullTranslator(t)) << c.from << " -> " << c.to;
        EXPECT_EQ(t->IsDeletable(), c.deletable);
        EXPECT_EQ(t->SourceFormat(), c.recordedFrom);
        EXPECT_EQ(t->DestinationFormat(), c.recordedTo);
        ReleaseCopier(t);
    }
    // ColorRGB_5 into its dithering twin and the dithering format onto
    // itself have no translator.
    EXPECT_TRUE(IsNullTranslator(CreateColorTranslator(ColorRGB_5, ColorRGB_5_Dither)));
    EXPECT_TRUE(IsNullTranslator(CreateColorTranslator(ColorRGB_5_Dither, ColorRGB_5_Dither)));
    // The null translator: shared, converts nothing, reports success.
    ColorTranslator* null = GetNullColorTranslator();
    EXPECT_TRUE(IsNullTranslator(null));
    EXPECT_FALSE(null->IsDeletable());
    Image a(1, 8, 3, 3), b(1, 8, 3, 3);
    a.Fill(0, 9);
    EXPECT_EQ(null->Copy(a.view, b.view), 0);
    EXPECT_EQ(b.Get(0, 1, 1), b.Sentinel());
}

// ===========================================================================
// Through the handle interface
// ===========================================================================

// An interleaved image of 8- or 16-bit samples.
struct Picture {
    int width = 0, height = 0, components = 3, bytes = 1;
    std::vector<uint16_t> samples; // row-major, components interleaved
    uint16_t& at(int c, int x, int y) { return samples[(size_t(y) * width + x) * components + c]; }
    uint16_t at(int c, int x, int y) const { return samples[(size_t(y) * width + x) * components + c]; }
    bool operator==(const Picture&) const = default;
};

Picture MakePicture(int w, int h, int components, int bytes, uint32_t seed = 1) {
    Picture p{w, h, components, bytes, std::vector<uint16_t>(size_t(w) * h * components)};
    const int64_t max = bytes == 1 ? 255 : 65535;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c)
                p.at(c, x, y) = uint16_t(Pattern(x + int(seed), y, c, max));
    return p;
}

struct JobSpec {
    uint32_t code = 0; // pixel format code of the mode word
    int quality = 16;
    uint32_t workers = 1;
    bool tiled = false;
    const ScalePalette* palette = nullptr;
    const ScaleGlobalOptions* options = nullptr; // the job's options; null: the engine's defaults
};

// Runs one engine job (fully interleaved, rows top down) and returns its
// output, or the first failing code.
int32_t RunJob(const JobSpec& spec, const Picture& src, int dw, int dh, Picture& out) {
    out = Picture{dw, dh, src.components, src.bytes,
                  std::vector<uint16_t>(size_t(dw) * dh * src.components, 0xA5A5)};
    ScaleParameterRecord p{};
    p.size = sizeof p;
    p.srcWidth = src.width;
    p.srcHeight = src.height;
    p.dstWidth = dw;
    p.dstHeight = dh;
    p.mode = spec.code | kScaleRowsTopDown | kScaleLayoutInterleaved;
    p.quality = spec.quality;
    p.tiled = spec.tiled ? 1 : 0;
    if (spec.palette) p.palette = *spec.palette;
    stng::ScaleJob job;
    if (int32_t e = job.Setup(spec.options ? *spec.options : stng::DefaultScaleOptions(), &p, spec.workers))
        return e;
    const int px = src.components * src.bytes;
    std::vector<uint8_t> in(size_t(src.width) * src.height * px), outBytes(size_t(dw) * dh * px, 0xA5);
    for (size_t i = 0; i < src.samples.size(); ++i) {
        if (src.bytes == 1)
            in[i] = uint8_t(src.samples[i]);
        else
            std::memcpy(&in[2 * i], &src.samples[i], 2);
    }
    const int32_t err = job.RunWhole(in.data(), src.width * px, px, outBytes.data(), dw * px, px);
    job.End();
    for (size_t i = 0; i < out.samples.size(); ++i) {
        if (out.bytes == 1)
            out.samples[i] = outBytes[i];
        else
            std::memcpy(&out.samples[i], &outBytes[2 * i], 2);
    }
    return err;
}

double PSNR(const Picture& a, const Picture& b) {
    double squares = 0;
    for (size_t i = 0; i < a.samples.size(); ++i) {
        const double d = double(a.samples[i]) - double(b.samples[i]);
        squares += d * d;
    }
    const double max = a.bytes == 1 ? 255.0 : 65535.0;
    const double mse = squares / double(a.samples.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(max * max / mse);
}

// How far a picture strays from a reference, allowing for small shifts: for
// every sample, its distance outside the range the reference takes within
// ±reach pixels, averaged and divided by the full scale. Scalers that place
// their samples a fraction of a pixel apart score near 0; garbage, a missing
// cell or a wrong colour do not.
double NearError(const Picture& a, const Picture& reference, int reach) {
    double total = 0;
    const double max = a.bytes == 1 ? 255.0 : 65535.0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < a.components; ++c) {
                int lo = 1 << 30, hi = -1;
                for (int dy = -reach; dy <= reach; ++dy)
                    for (int dx = -reach; dx <= reach; ++dx) {
                        const int xx = std::clamp(x + dx, 0, a.width - 1),
                                  yy = std::clamp(y + dy, 0, a.height - 1);
                        lo = std::min<int>(lo, reference.at(c, xx, yy));
                        hi = std::max<int>(hi, reference.at(c, xx, yy));
                    }
                const int v = a.at(c, x, y);
                total += v < lo ? lo - v : (v > hi ? v - hi : 0);
            }
    return total / (double(a.samples.size()) * max);
}

struct FilterSet {
    bool sharpen, grain, watermark;
};
int32_t RunWithFilters(const FilterSet& f, const Picture& src, int dw, int dh, Picture& out,
                       uint32_t workers = 1, uint32_t seed = 1234, int quality = 16);

// The engine's defaults with one change.
ScaleGlobalOptions OptionsWith(void (*change)(ScaleGlobalOptions&)) {
    ScaleGlobalOptions o = stng::DefaultScaleOptions();
    change(o);
    return o;
}

TEST(Qualities, EveryQualityEndToEndAtManyFactors) {
    // RGB8 (scaled as integer YUV), grey 8 and RGB16, at ×2, ×4, ×8, ×3,
    // ×1.5 and a reduction; each quality against the bicubic result of the
    // same job, and a constant image staying constant.
    struct Format {
        uint32_t code;
        int components, bytes;
    };
    const Format formats[] = {{kScaleFormatRGB8, 3, 1}, {kScaleFormatGray8, 1, 1}, {kScaleFormatRGB16, 3, 2}};
    struct Size {
        int sw, sh, dw, dh;
        double minPSNR; // against bicubic (reductions: close to it)
    };
    const Size sizes[] = {{40, 30, 80, 60, 27},  {40, 30, 160, 120, 25}, {20, 15, 160, 120, 26},
                          {40, 30, 120, 90, 25}, {40, 30, 60, 45, 27},   {80, 60, 50, 40, 60}};
    for (const Format& f : formats) {
        for (const Size& z : sizes) {
            const Picture src = MakePicture(z.sw, z.sh, f.components, f.bytes);
            Picture bicubic;
            ASSERT_EQ(RunJob({f.code, 16}, src, z.dw, z.dh, bicubic), 0);
            for (int quality : {0, 15, 32}) {
                SCOPED_TRACE(testing::Message() << "format " << f.code << " quality " << quality << " "
                                                << z.sw << "x" << z.sh << " -> " << z.dw << "x" << z.dh);
                Picture out;
                ASSERT_EQ(RunJob({f.code, quality}, src, z.dw, z.dh, out), 0);
                // The power-of-two scalers place their samples a fraction
                // of a source pixel from the bicubic ones (block zooms are
                // centred, the bicubic step is not), so the comparison
                // allows a shift of a little over half a source pixel.
                EXPECT_GT(PSNR(out, bicubic), z.minPSNR);
                EXPECT_LT(NearError(out, bicubic, std::max(2, (z.dw / z.sw + 1) / 2 + 1)), 0.003);
                Picture flat = src;
                for (auto& v : flat.samples)
                    v = f.bytes == 1 ? 77 : 40000;
                Picture flatOut;
                ASSERT_EQ(RunJob({f.code, quality}, flat, z.dw, z.dh, flatOut), 0);
                for (uint16_t v : flatOut.samples)
                    ASSERT_NEAR(v, f.bytes == 1 ? 77 : 40000, f.bytes == 1 ? 1 : 257);
            }
        }
    }
}

TEST(Qualities, TinyImagesThroughTheReductionScalerAndTheFilters) {
    // Sides of 1 to 16 pixels through quality 0 with every filter on: the
    // zoom's small-image paths, shrinks of one-sample lines and filters on
    // cells smaller than their kernels (the sanitizer builds check the
    // reads); every destination sample written and a flat image flat.
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 3}, {16, 16}, {5, 16}};
    for (auto [w, h] : sizes) {
        for (const FilterSet& f : {FilterSet{false, false, false}, FilterSet{true, true, true}}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " filters " << f.sharpen);
            Picture flat = MakePicture(w, h, 3, 1);
            for (auto& v : flat.samples)
                v = 90;
            for (auto [dw, dh] : {std::pair{w * 2, h * 2}, std::pair{w * 3 + 1, h * 4}}) {
                Picture out;
                ASSERT_EQ(RunWithFilters(f, flat, dw, dh, out, 2, 5, 0), 0);
                for (uint16_t v : out.samples) {
                    ASSERT_NE(v, 0xA5A5);
                    if (!f.grain && !f.watermark) {
                        ASSERT_NEAR(v, 90, 1);
                    }
                }
            }
        }
    }
}

TEST(Qualities, WorkerCountAndTilingDoNotChangeTheImage) {
    // 600 × 300 has six cells. The same cell grid whatever the worker count:
    // identical output; a tiled job cuts the cells differently and stays
    // close.
    const Picture src = MakePicture(600, 300, 3, 1);
    for (int quality : {0, 15, 32}) {
        SCOPED_TRACE(quality);
        Picture one, three, tiled;
        ASSERT_EQ(RunJob({kScaleFormatRGB8, quality, 1}, src, 1200, 600, one), 0);
        ASSERT_EQ(RunJob({kScaleFormatRGB8, quality, 3}, src, 1200, 600, three), 0);
        EXPECT_TRUE(one == three);
        ASSERT_EQ(RunJob({kScaleFormatRGB8, quality, 2, true}, src, 1200, 600, tiled), 0);
        EXPECT_GT(PSNR(one, tiled), 35);
    }
}

TEST(Qualities, ReductionStepsComeFromTheJobsSnapshot) {
    const Picture src = MakePicture(60, 40, 3, 1);
    Picture two, four, clamped;
    {
        const ScaleGlobalOptions o =
            OptionsWith([](ScaleGlobalOptions& g) { g.reductionStepsPerOctave = 2; });
        ASSERT_EQ(RunJob({kScaleFormatRGB8, 0, 1, false, nullptr, &o}, src, 120, 80, two), 0);
    }
    {
        const ScaleGlobalOptions o =
            OptionsWith([](ScaleGlobalOptions& g) { g.reductionStepsPerOctave = 4; });
        ASSERT_EQ(RunJob({kScaleFormatRGB8, 0, 1, false, nullptr, &o}, src, 120, 80, four), 0);
    }
    {
        const ScaleGlobalOptions o =
            OptionsWith([](ScaleGlobalOptions& g) { g.reductionStepsPerOctave = 40; }); // held to 4
        ASSERT_EQ(RunJob({kScaleFormatRGB8, 0, 1, false, nullptr, &o}, src, 120, 80, clamped), 0);
    }
    EXPECT_FALSE(two == four);
    EXPECT_TRUE(four == clamped);
}

// --- filters through the job ---------------------------------------------------

int32_t RunWithFilters(const FilterSet& f, const Picture& src, int dw, int dh, Picture& out, uint32_t workers,
                       uint32_t seed, int quality) {
    ScaleGlobalOptions o = stng::DefaultScaleOptions();
    o.sharpenOn = f.sharpen;
    o.filmGrainOn = f.grain;
    o.watermarkOn = f.watermark;
    o.sharpenMethod = 0;
    o.sharpenAmount = 0.8;
    o.filmGrainSeed = seed;
    return RunJob({kScaleFormatRGB8, quality, workers, false, nullptr, &o}, src, dw, dh, out);
}

TEST(Filters, EveryCombinationRunsRepeatablyAndChangesTheImage) {
    const Picture src = MakePicture(300, 120, 3, 1);
    Picture baseline;
    ASSERT_EQ(RunWithFilters({false, false, false}, src, 600, 240, baseline), 0);
    for (int mask = 1; mask < 8; ++mask) {
        const FilterSet f{bool(mask & 1), bool(mask & 2), bool(mask & 4)};
        SCOPED_TRACE(testing::Message()
                     << "sharpen " << f.sharpen << " grain " << f.grain << " watermark " << f.watermark);
        Picture a, b, threeWorkers;
        ASSERT_EQ(RunWithFilters(f, src, 600, 240, a), 0);
        ASSERT_EQ(RunWithFilters(f, src, 600, 240, b), 0);
        ASSERT_EQ(RunWithFilters(f, src, 600, 240, threeWorkers, 3), 0);
        EXPECT_TRUE(a == b); // a fixed grain seed repeats
        EXPECT_TRUE(a == threeWorkers);
        EXPECT_FALSE(a == baseline);
        EXPECT_GT(PSNR(a, baseline), 20);
        if (f.grain) {
            Picture other;
            ASSERT_EQ(RunWithFilters(f, src, 600, 240, other, 1, 99), 0);
            EXPECT_FALSE(a == other); // another seed, another grain
        }
    }
}

TEST(Filters, WatermarkOnEveryCellAndSharpenFromTheSnapshot) {
    // One cell: the logo centred in the cell's image. Where its mask is 0
    // every channel is brightened by about a tenth of full scale.
    Picture flat = MakePicture(100, 80, 3, 1);
    for (auto& v : flat.samples)
        v = 100;
    Picture marked;
    ASSERT_EQ(RunWithFilters({false, false, true}, flat, 200, 160, marked), 0);
    const int x0 = (200 - 53) / 2, y0 = (160 - 26) / 2;
    const uint8_t* mask = LogoMask();
    for (int r = 0; r < 26; ++r)
        for (int q = 0; q < 53; ++q) {
            const int expected = mask[r * 53 + q] == 0 ? 125 : 100;
            if (mask[r * 53 + q] == 128) continue;
            ASSERT_NEAR(marked.at(0, x0 + q, y0 + r), expected, 1) << q << "," << r;
        }
    EXPECT_EQ(marked.at(1, 5, 5), 100);

    // The filter reads the options the job took at set-up.
    const Picture src = MakePicture(100, 80, 3, 1);
    Picture reference, changedLater;
    ASSERT_EQ(RunWithFilters({true, false, false}, src, 200, 160, reference), 0);
    {
        ScaleGlobalOptions saved{}, o{};
        ScaleGetGlobalOptions(&saved);
        o = saved;
        o.sharpenOn = 1;
        o.sharpenMethod = 0;
        o.sharpenAmount = 0.8;
        ScaleSetGlobalOptions(&o);
        ScaleHandle h = 0;
        ASSERT_EQ(ScaleCreateWithProcessors(&h, 1), 0);
        ScaleParameterRecord p{};
        p.size = sizeof p;
        p.srcWidth = 100;
        p.srcHeight = 80;
        p.dstWidth = 200;
        p.dstHeight = 160;
        p.mode = kScaleFormatRGB8 | kScaleRowsTopDown | kScaleLayoutInterleaved;
        p.quality = 16;
        ASSERT_EQ(ScaleSetup(h, &p), 0);
        o.sharpenAmount = 7.0; // after set-up: not this job's business
        o.sharpenMethod = 2;
        ScaleSetGlobalOptions(&o);
        std::vector<uint8_t> in(100 * 80 * 3), outBytes(200 * 160 * 3);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = uint8_t(src.samples[i]);
        EXPECT_EQ(zoomtest::RunWholeBuffers(h, in.data(), 300, outBytes.data(), 600), 0);
        ScaleFinish(h);
        ScaleDestroy(h);
        ScaleSetGlobalOptions(&saved);
        changedLater = reference;
        for (size_t i = 0; i < outBytes.size(); ++i)
            changedLater.samples[i] = outBytes[i];
    }
    EXPECT_TRUE(changedLater == reference);
}

// --- dithering output formats ----------------------------------------------------

// A ColorRGB_5 picture of a gentle gradient (fields 8..14), and its colours
// as 8-bit RGB.
void Gradient5(int w, int h, Picture& rgb5, Picture& rgb8) {
    rgb5 = Picture{w, h, 1, 2, std::vector<uint16_t>(size_t(w) * h)};
    rgb8 = Picture{w, h, 3, 1, std::vector<uint16_t>(size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Neighbouring source pixels one 5-bit level apart: enlarged,
            // most pixels fall between two levels.
            const int r = 8 + (x * 6) / w + (x + y) % 2, g = 10 + (y * 4) / h + x % 2,
                      b = 14 - (x * 5) / w + y % 2;
            rgb5.at(0, x, y) = uint16_t(r << 10 | g << 5 | b);
            rgb8.at(0, x, y) = uint16_t(RGB5FieldValue(r << 3));
            rgb8.at(1, x, y) = uint16_t(RGB5FieldValue(g << 3));
            rgb8.at(2, x, y) = uint16_t(RGB5FieldValue(b << 3));
        }
}

// Mean absolute error of 8 × 8 block averages (what the eye sees) of an
// 8-bit RGB picture against the reference.
double BlockError(const Picture& a, const Picture& reference) {
    double total = 0;
    int blocks = 0;
    for (int by = 0; by + 8 <= a.height; by += 8)
        for (int bx = 0; bx + 8 <= a.width; bx += 8)
            for (int c = 0; c < 3; ++c) {
                double sa = 0, sr = 0;
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x) {
                        sa += a.at(c, x, y);
                        sr += reference.at(c, x, y);
                    }
                total += std::abs(sa - sr) / 64.0;
                ++blocks;
            }
    return total / blocks;
}

Picture Widen5(const Picture& p5) {
    Picture out{p5.width, p5.height, 3, 1, std::vector<uint16_t>(size_t(p5.width) * p5.height * 3)};
    for (int y = 0; y < p5.height; ++y)
        for (int x = 0; x < p5.width; ++x) {
            const uint16_t v = p5.at(0, x, y);
            out.at(0, x, y) = uint16_t(RGB5FieldValue(((v >> 10) & 31) << 3));
            out.at(1, x, y) = uint16_t(RGB5FieldValue(((v >> 5) & 31) << 3));
            out.at(2, x, y) = uint16_t(RGB5FieldValue((v & 31) << 3));
        }
    return out;
}

TEST(DitheringOutput, RGB5DitherFollowsTheTrueColoursCloserThanQuantising) {
    Picture src5, src8;
    Gradient5(24, 16, src5, src8);
    Picture truth, plain, dithered, ditheredThree;
    ASSERT_EQ(RunJob({kScaleFormatRGB8, 16}, src8, 192, 128, truth), 0);
    ASSERT_EQ(RunJob({kScaleFormatRGB555, 16}, src5, 192, 128, plain), 0);
    ASSERT_EQ(RunJob({kScaleFormatRGB555Dither, 16}, src5, 192, 128, dithered), 0);
    ASSERT_EQ(RunJob({kScaleFormatRGB555Dither, 16, 3}, src5, 192, 128, ditheredThree), 0);
    const Picture plain8 = Widen5(plain), dithered8 = Widen5(dithered);
    const double plainError = BlockError(plain8, truth), ditherError = BlockError(dithered8, truth);
    auto bias = [&](const Picture& a) {
        double sum = 0;
        for (size_t i = 0; i < a.samples.size(); ++i)
            sum += double(a.samples[i]) - double(truth.samples[i]);
        return sum / double(a.samples.size());
    };
    // Plain ColorRGB_5 truncates every channel to its 5-bit level, so areas
    // between two levels come out darker; the diffusion keeps the local
    // average (all but the 6/32 of each error it drops).
    EXPECT_LT(ditherError, plainError * 0.75) << plainError << " " << ditherError;
    EXPECT_LT(std::abs(bias(dithered8)), std::abs(bias(plain8)) * 0.75);
    // Dithered pixels: neighbouring pixels of a smooth area alternate levels.
    int differing = 0;
    for (size_t i = 0; i < plain.samples.size(); ++i)
        differing += plain.samples[i] != dithered.samples[i];
    EXPECT_GT(differing, int(plain.samples.size() / 10));
    // Each cell's error field starts clean: the worker count does not matter.
    EXPECT_TRUE(dithered == ditheredThree);
}

TEST(DitheringOutput, IndexDitherMixesPaletteColours) {
    // A palette of 16 greys; a smooth grey gradient enlarged four times.
    static uint8_t logical[4 + 4 * 16];
    for (int i = 0; i < 16; ++i) {
        logical[4 + 4 * i] = logical[5 + 4 * i] = logical[6 + 4 * i] = uint8_t(i * 17);
        logical[7 + 4 * i] = 0;
    }
    const ScalePalette palette{16, 0, logical, 0xFFFF, nullptr};
    Picture src{40, 20, 1, 1, std::vector<uint16_t>(800)}, src8{40, 20, 3, 1, std::vector<uint16_t>(2400)};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const int index = 3 + x / 4; // greys 51..204 in steps of 17
            src.at(0, x, y) = uint16_t(index);
            for (int c = 0; c < 3; ++c)
                src8.at(c, x, y) = uint16_t(index * 17);
        }
    Picture truth, plain, dithered;
    ASSERT_EQ(RunJob({kScaleFormatRGB8, 16}, src8, 160, 80, truth), 0);
    JobSpec plainSpec{12, 16};
    plainSpec.palette = &palette;
    JobSpec ditherSpec{13, 16};
    ditherSpec.palette = &palette;
    ASSERT_EQ(RunJob(plainSpec, src, 160, 80, plain), 0);
    ASSERT_EQ(RunJob(ditherSpec, src, 160, 80, dithered), 0);
    auto toRGB = [&](const Picture& indices) {
        Picture out{indices.width, indices.height, 3, 1,
                    std::vector<uint16_t>(size_t(indices.width) * indices.height * 3)};
        for (int y = 0; y < indices.height; ++y)
            for (int x = 0; x < indices.width; ++x)
                for (int c = 0; c < 3; ++c)
                    out.at(c, x, y) = uint16_t(indices.at(0, x, y) * 17);
        return out;
    };
    for (uint16_t v : dithered.samples)
        ASSERT_LT(v, 16);
    EXPECT_LE(BlockError(toRGB(dithered), truth), BlockError(toRGB(plain), truth));
    EXPECT_FALSE(dithered == plain);
}

} // namespace
} // namespace stng
