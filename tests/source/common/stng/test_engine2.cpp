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
#include "scale_manager.h"
#include "stng_core/colorformat.h"
#include "stng_core/filtercopier.h"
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
        view = ImageView(Rect{0, 0, height, width}, store.get(), ptrdiff_t(width) * store->Increment(), height, false);
        for (uint16_t k = 0; k < n; ++k)
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) Set(k, x, y, Sentinel());
    }

    int32_t Width() const { return view.Width(); }
    int32_t Height() const { return view.Height(); }
    uint16_t Bytes() const { return store->ComponentSizeInBytes(); }
    int64_t Sentinel() const { return Bytes() == 4 ? 0x5A5A5A5A : (Bytes() == 2 ? 0x5A5A : 0x5A); }

    int64_t Get(uint16_t k, int32_t x, int32_t y) const {
        const uint8_t* p = view.PixelAddress(k, x, y);
        switch (Bytes()) {
        case 1: return *p;
        case 2: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        default: {
            int32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        }
    }
    // Signed reading of 16-bit samples (the signed working formats).
    int32_t GetSigned16(uint16_t k, int32_t x, int32_t y) const { return int16_t(uint16_t(Get(k, x, y))); }

    void Set(uint16_t k, int32_t x, int32_t y, int64_t v) {
        uint8_t* p = view.PixelAddress(k, x, y);
        switch (Bytes()) {
        case 1: *p = uint8_t(v); break;
        case 2: {
            uint16_t s = uint16_t(v);
            std::memcpy(p, &s, 2);
            break;
        }
        default: {
            int32_t s = int32_t(v);
            std::memcpy(p, &s, 4);
            break;
        }
        }
    }
    void Fill(uint16_t k, int64_t v) {
        for (int32_t y = 0; y < Height(); ++y)
            for (int32_t x = 0; x < Width(); ++x) Set(k, x, y, v);
    }
    std::vector<int64_t> Row(uint16_t k, int32_t y) const {
        std::vector<int64_t> r;
        for (int32_t x = 0; x < Width(); ++x) r.push_back(Get(k, x, y));
        return r;
    }
    std::vector<int64_t> Column(uint16_t k, int32_t x) const {
        std::vector<int64_t> r;
        for (int32_t y = 0; y < Height(); ++y) r.push_back(Get(k, x, y));
        return r;
    }
};

// A smooth photo-like test pattern with a few edges, 0..max.
int64_t Pattern(int32_t x, int32_t y, int32_t k, int64_t max) {
    const double v = 0.5 + 0.3 * std::sin(x * 0.21 + k) * std::cos(y * 0.17) + ((x / 9 + y / 7) % 3 == 0 ? 0.15 : 0.0);
    return std::clamp<int64_t>(int64_t(v * double(max)), 0, max);
}

// Options for a filter or scaler run outside a job: the defaults with a few changes.
ScaleGlobalOptions FilterOptions() {
    ScaleGlobalOptions o{};
    ScaleGetGlobalOptions(&o);
    return o;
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
            SCOPED_TRACE(testing::Message() << "type " << c.type << (acrossRows ? " across rows" : " along rows"));
            Image src(1, 8, acrossRows ? 1 : 4, acrossRows ? 4 : 1);
            for (int i = 0; i < 4; ++i) src.Set(0, acrossRows ? 0 : i, acrossRows ? i : 0, 10 * (i + 1));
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
    for (const Case& c : {Case{0, 2, {2275, 2275, -456}}, Case{-1, 1, {-456, 2275, 2275}}, Case{-1, 0, {-1024, 5120}}}) {
        int32_t first = c.first, last = c.last;
        bicubic.ComputeWeights(first, last, 0.5f, 1.0f);
        std::vector<int> got;
        for (int32_t k = first; k <= last; ++k) got.push_back(bicubic.Weight(k));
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
            for (int32_t k = first; k <= last; ++k) total += fast.Weight(k);
            EXPECT_EQ(total, 4096) << frac << " " << filterScale;
            first = -2, last = 2;
            bicubic.ComputeWeights(first, last, frac, filterScale);
            total = 0;
            for (int32_t k = first; k <= last; ++k) total += bicubic.Weight(k);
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
        for (int y = 0; y < 2; ++y) EXPECT_EQ(two.Row(0, y), (std::vector<int64_t>{77, 77}));

        Image pair(1, 8, 2, 1);
        pair.Set(0, 0, 0, 100);
        pair.Set(0, 1, 0, 200);
        Image out(1, 8, 4, 2);
        ASSERT_EQ(Scaler(type, 1)->Copy(pair.view, out.view), 0);
        const auto row = out.Row(0, 0);
        EXPECT_EQ(row[0], 100);
        EXPECT_EQ(row[2], 200);
        EXPECT_EQ(row[1], 150);  // symmetric window 0..1 at the half
        // Past the last sample: the bicubic edge extrapolates (−1024·100 +
        // 5120·200) / 4096 = 225, the fast one has a single tap there.
        EXPECT_EQ(row[3], type == kIntegerBicubicScaler ? 225 : 200);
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
        {1, 284 * 284},  // one zoom of 200 × 200
        {2, 284 * 284},  // zooms of 200 and 282
        {3, 318 * 318},  // zooms of 200, 252, 318
        {4, 334 * 334},  // zooms of 200, 238, 282, 334
        {9, 334 * 334},  // held to 4
    };
    for (const Case& c : cases) {
        ScaleGlobalOptions o = FilterOptions();
        o.reductionStepsPerOctave = c.option;
        ReductionCopierTemplate<uint8_t> copier;
        copier.SetOptions(&o);
        Image src(1, 8, 100, 100), dst(1, 8, 200, 200);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) src.Set(0, x, y, Pattern(x, y, 0, 255));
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
                for (int x = 0; x < 40; ++x) src.Set(k, x, y, k == 1 ? max / 3 : Pattern(x, y, k, max));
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
            for (int y = 0; y < 30; ++y) EXPECT_EQ(same.Row(k, y), src.Row(k, y));
        copier->Release();
    }
}

// ===========================================================================
// Finishing filters
// ===========================================================================


template <typename Filter>
std::unique_ptr<Filter> MakeFilter(const ScaleGlobalOptions& o) {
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
            for (int32_t j = 0; j < c.size; ++j) sum += k->Weight(j, i);
        EXPECT_DOUBLE_EQ(k->Divisor(), sum);
        const int32_t centre = c.size / 2;
        // The largest weight sits at the centre (n / 2, also for radius 0.5,
        // whose 2 × 2 kernel covers offsets −1 and 0).
        for (int32_t i = 0; i < c.size; ++i)
            for (int32_t j = 0; j < c.size; ++j) EXPECT_LE(k->Weight(j, i), k->Weight(centre, centre));
    }
    // No Gaussian for a radius of 0 or less, nor for one whose kernel is absurd.
    EXPECT_EQ(GaussianKernel(0), nullptr);
    EXPECT_EQ(GaussianKernel(-2), nullptr);
    EXPECT_EQ(GaussianKernel(1e9), nullptr);
    std::unique_ptr<ConvolutionKernel> hp(HighPassKernel());
    ASSERT_NE(hp, nullptr);
    double sum = 0;
    for (int32_t i = 0; i < 7; ++i)
        for (int32_t j = 0; j < 7; ++j) sum += hp->Weight(j, i);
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
    EXPECT_EQ(dst.Get(0, 0, 0), 180);  // far from the spike the blur is the field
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
        for (int x = 0; x < 12; ++x) src.Set(0, x, y, x < 6 ? 60 : 200);
    ASSERT_EQ(f8.Copy(src.view, dst.view), 0);
    EXPECT_EQ(dst.Get(0, 6, 5), 200);   // bright edge sample: above the level
    EXPECT_LT(dst.Get(0, 5, 5), 60);    // dark edge sample: sharpened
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
            for (int y = 0; y < 9; ++y) EXPECT_EQ(dst.Row(0, y), src.Row(0, y)) << method << " " << value;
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
                for (int x = 0; x < w; ++x) src.Set(0, x, y, (x * 70 + y * 40) % 256);
            ASSERT_EQ(MakeFilter<SharpenFilterTemplate<uint8_t>>(o)->Copy(src.view, dst.view), 0);
            src.Fill(0, 99);
            ASSERT_EQ(MakeFilter<SharpenFilterTemplate<uint8_t>>(o)->Copy(src.view, dst.view), 0);
            for (int y = 0; y < h; ++y) EXPECT_EQ(dst.Row(0, y), src.Row(0, y));
        }
    }
    // Radius 0 or below, or a method outside 0..2: a plain copy.
    Image src(3, 8, 9, 9), dst(3, 8, 9, 9);
    for (uint16_t k = 0; k < 3; ++k)
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) src.Set(k, x, y, (x * 31 + y * 17 + k * 50) % 256);
    for (auto [method, radius] : {std::pair{0, 0}, std::pair{0, -4}, std::pair{3, 3}, std::pair{-1, 3}}) {
        ScaleGlobalOptions o = FilterOptions();
        o.sharpenMethod = method;
        o.sharpenRadius = radius;
        Image out(3, 8, 9, 9);
        ASSERT_EQ(MakeFilter<SharpenFilterTemplate<uint8_t>>(o)->Copy(src.view, out.view), 0);
        for (uint16_t k = 0; k < 3; ++k)
            for (int y = 0; y < 9; ++y) EXPECT_EQ(out.Row(k, y), src.Row(k, y));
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
                    for (int x = 0; x < 16; ++x) src.Set(k, x, y, ((x / 4 + y / 4) % 2) ? 180 : 60);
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
        for (int x = 0; x < 16; ++x) src.Set(0, x, y, Pattern(x, y, 0, 255));
    ASSERT_EQ(MakeFilter<SharpenFilterTemplate<uint8_t>>(o)->Copy(src.view, dst.view), 0);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(dst.Row(0, y), src.Row(0, y));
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
        for (int i = 0; i < 100; ++i) EXPECT_LE(r.NextGrain(), 1.0);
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
    o.filmGrainAmount = 40;  // x = 0.1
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
            if (g == 0) EXPECT_EQ(dst.Get(0, x, y), 180);
        }
    // The negative half of the deviates is 0 in an unsigned grain image.
    EXPECT_NEAR(zeros / 2048.0, 0.5, 0.05);
    (void)saw64;

    // Amount 0: every sample keeps its value.
    o.filmGrainAmount = 0;
    Image pattern(1, 8, 40, 20), out(1, 8, 40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) pattern.Set(0, x, y, Pattern(x, y, 0, 255));
    ASSERT_EQ(f.Copy(pattern.view, out.view), 0);
    for (int y = 0; y < 20; ++y) EXPECT_EQ(out.Row(0, y), pattern.Row(0, y));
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
            for (int64_t v : dst.Row(0, y)) all.push_back(v);
        return all;
    };
    EXPECT_EQ(run(1, 4242), run(1, 4242));  // fixed seed: repeatable
    EXPECT_NE(run(1, 4242), run(2, 4242));  // another cell of the job
    EXPECT_NE(run(1, 4242), run(1, 4243));  // another job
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
        for (uint16_t k = 0; k < n; ++k) src.Fill(k, 150);
        ASSERT_EQ(f.Copy(src.view, dst.view), 0);
        for (uint16_t k = 1; k < n; ++k)
            for (int y = 0; y < 24; ++y) EXPECT_EQ(dst.Row(k, y), n == 4 ? dst.Row(0, y) : src.Row(k, y));
    }
    // 16-bit member: grain scaled by 65535.
    NoiseFilterTemplate<uint16_t> f16;
    f16.SetOptions(&o);
    Image s16(1, 16, 30, 30), d16(1, 16, 30, 30);
    s16.Fill(0, 40000);
    ASSERT_EQ(f16.Copy(s16.view, d16.view), 0);
    int64_t lowest = 65535, highest = 0;
    for (int y = 0; y < 30; ++y)
        for (int64_t v : d16.Row(0, y)) lowest = std::min(lowest, v), highest = std::max(highest, v);
    EXPECT_EQ(lowest, 36000);  // grain 0: 0.9 · 40000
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
        EXPECT_EQ(dst.Get(0, dark.first, dark.second), 125);  // + 25.5 truncated
        EXPECT_EQ(dst.Get(0, half.first, half.second), 112);  // + 12.7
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
        for (uint16_t k = 0; k < n; ++k) src.Fill(k, 50 + 10 * k);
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

}  // namespace
}  // namespace stng
