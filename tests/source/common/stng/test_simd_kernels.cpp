// The engine's fast paths against the loops they replace: random inputs of
// awkward sizes (odd widths, lengths just past a vector, one pixel), every
// sample width and channel count a kernel takes, planar and interleaved
// stores. The vector kernels run through every instruction set this machine
// has and through the portable loops, and every path must give the same
// bytes; the sharpening blurs' two-pass forms run against the direct n × n
// convolution.

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "simd_test_support.h"
#include "stng_core/colorformat.h"
#include "stng_core/imagecopier.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"
#include "stng_core/resample_kernels.h"
#include "stng_core/scalecopier.h"
#include "stng_core/sharpenfiltertemplate.h"
#include "zoom_test_support.h"

namespace stng {
namespace {

using testing::ExpectSameOnEveryPath;

// An image in its own store, interleaved (chunky) or planar.
struct KernelImage {
    std::unique_ptr<ImageStore> store;
    ImageView view;
    uint16_t bytes;

    KernelImage(uint16_t n, uint16_t componentBytes, int32_t width, int32_t height, bool chunky)
        : bytes(componentBytes) {
        const int16_t bits = componentBytes == 1 ? 8 : 16;
        const size_t length = size_t(width) * size_t(height);
        if (chunky && n > 1)
            store = std::make_unique<ChunkyImageStore>(n, bits, length);
        else if (n > 1)
            store = std::make_unique<PlanarImageStore>(n, bits, length);
        else
            store = std::make_unique<SimpleImageStore>(bits, length);
        EXPECT_EQ(store->Allocate(), 0);
        view = ImageView(Rect{0, 0, height, width}, store.get(), ptrdiff_t(width) * store->Increment(),
                         height, false);
    }
    uint8_t* At(uint16_t k, int32_t x, int32_t y) const {
        return view.PixelAddress(k, view.GetRect().left + x, view.GetRect().top + y);
    }
    void Randomise(std::mt19937& random, int64_t maximum) {
        std::uniform_int_distribution<int64_t> sample(0, maximum);
        for (uint16_t k = 0; k < view.SamplesPerPixel(); ++k)
            for (int32_t y = 0; y < view.Height(); ++y)
                for (int32_t x = 0; x < view.Width(); ++x)
                    zoomtest::StoreSampleBytes(At(k, x, y), bytes, sample(random));
    }
    void Fill(int64_t value) {
        for (uint16_t k = 0; k < view.SamplesPerPixel(); ++k)
            for (int32_t y = 0; y < view.Height(); ++y)
                for (int32_t x = 0; x < view.Width(); ++x)
                    zoomtest::StoreSampleBytes(At(k, x, y), bytes, value);
    }
    std::vector<int64_t> Samples() const {
        std::vector<int64_t> out;
        for (uint16_t k = 0; k < view.SamplesPerPixel(); ++k)
            for (int32_t y = 0; y < view.Height(); ++y)
                for (int32_t x = 0; x < view.Width(); ++x)
                    out.push_back(zoomtest::LoadSampleBytes(At(k, x, y), bytes));
        return out;
    }
};

// Widths around the vector sizes (4 to 64 lanes) and odd ones.
const int32_t kKernelWidths[] = {1, 3, 7, 15, 16, 17, 31, 33, 63, 65, 129};

// ---------------------------------------------------------------------------
// YUV translators
// ---------------------------------------------------------------------------

TEST(SimdKernels, YUVTranslatorsMatchThePortableRuleOnEveryLayout) {
    struct Case {
        int32_t from, to;
        uint16_t bytes;
    };
    const Case cases[] = {
        {ColorRGB_8, ColorYUVequal_8, 1},
        {ColorYUVequal_8, ColorRGB_8, 1},
        {ColorRGB_16, ColorYUVequal_16, 2},
        {ColorYUVequal_16, ColorRGB_16, 2},
    };
    std::mt19937 random(20);
    for (const Case& c : cases)
        for (const int32_t width : kKernelWidths)
            for (const bool sourceChunky : {true, false})
                for (const bool destinationChunky : {true, false}) {
                    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " width " +
                                 std::to_string(width) + (sourceChunky ? " chunky" : " planar") +
                                 (destinationChunky ? " to chunky" : " to planar"));
                    const int32_t height = 3;
                    KernelImage source(3, c.bytes, width, height, sourceChunky);
                    source.Randomise(random, c.bytes == 1 ? 255 : 65535);
                    // The extremes too, where the clamps act.
                    const int64_t top = c.bytes == 1 ? 255 : 65535;
                    for (uint16_t k = 0; k < 3; ++k) {
                        zoomtest::StoreSampleBytes(source.At(k, 0, 0), c.bytes, k == 0 ? top : 0);
                        zoomtest::StoreSampleBytes(source.At(k, width - 1, 1), c.bytes, k == 0 ? 0 : top);
                    }
                    ExpectSameOnEveryPath([&] {
                        KernelImage destination(3, c.bytes, width, height, destinationChunky);
                        destination.Fill(0x5A);
                        ColorTranslator* t = CreateColorTranslator(c.from, c.to);
                        EXPECT_NE(t, nullptr);
                        if (!t) return std::vector<int64_t>{};
                        EXPECT_EQ(t->Copy(source.view, destination.view), 0);
                        ReleaseCopier(t);
                        return destination.Samples();
                    });
                }
}

// Every value pair of Y and one difference through the 8-bit inverse, so the
// clamps' every branch is taken on the vector path too.
TEST(SimdKernels, YUV8InverseMatchesOnEveryValue) {
    const int32_t width = 256, height = 256;
    KernelImage source(3, 1, width, height, true);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            *source.At(0, x, y) = uint8_t(x);
            *source.At(1, x, y) = uint8_t(y);
            *source.At(2, x, y) = uint8_t(255 - y);
        }
    ExpectSameOnEveryPath([&] {
        KernelImage destination(3, 1, width, height, true);
        ColorTranslator* t = CreateColorTranslator(ColorYUVequal_8, ColorRGB_8);
        EXPECT_EQ(t->Copy(source.view, destination.view), 0);
        ReleaseCopier(t);
        return destination.Samples();
    });
}

// Every pair of G with R and with B, and every sum R + B, through the 8-bit
// forward transform: the vector path computes it by rounding averages.
TEST(SimdKernels, YUV8ForwardMatchesOnEveryPair) {
    const int32_t width = 256, height = 256;
    KernelImage source(3, 1, width, height, true);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            *source.At(0, x, y) = uint8_t(x);
            *source.At(1, x, y) = uint8_t(y);
            *source.At(2, x, y) = uint8_t(x * 7 + y);
        }
    ExpectSameOnEveryPath([&] {
        KernelImage destination(3, 1, width, height, false);
        ColorTranslator* t = CreateColorTranslator(ColorRGB_8, ColorYUVequal_8);
        EXPECT_EQ(t->Copy(source.view, destination.view), 0);
        ReleaseCopier(t);
        return destination.Samples();
    });
}

// ---------------------------------------------------------------------------
// Interleave and de-interleave copies
// ---------------------------------------------------------------------------

TEST(SimdKernels, InterleavingCopiesMatchThePortableLoop) {
    std::mt19937 random(21);
    for (const uint16_t bytes : {uint16_t(1), uint16_t(2)})
        for (const uint16_t components : {uint16_t(3), uint16_t(4)})
            for (const bool sourceChunky : {true, false})
                for (const int32_t width : kKernelWidths) {
                    SCOPED_TRACE(std::to_string(bytes) + " bytes " + std::to_string(components) +
                                 " components width " + std::to_string(width) +
                                 (sourceChunky ? " chunky to planar" : " planar to chunky"));
                    KernelImage source(components, bytes, width, 3, sourceChunky);
                    source.Randomise(random, bytes == 1 ? 255 : 65535);
                    const std::vector<int64_t> expected = source.Samples();
                    ExpectSameOnEveryPath([&] {
                        KernelImage destination(components, bytes, width, 3, !sourceChunky);
                        destination.Fill(0x5A);
                        EXPECT_EQ(GetImageCopier(bytes)->Copy(source.view, destination.view), 0);
                        const std::vector<int64_t> copied = destination.Samples();
                        EXPECT_EQ(copied, expected); // a copy, whatever the path
                        return copied;
                    });
                }
}

// ---------------------------------------------------------------------------
// Two-pass resamplers
// ---------------------------------------------------------------------------

// The float second pass rounds its sums in float on some paths; every sum,
// the awkward ones included (halves and their neighbours, tiny, huge,
// infinite, NaN), must come out as floor(double(sum) + 0.5) held to the
// limits, as the portable loop rounds.
TEST(SimdKernels, FloatSumsRoundAsInDouble) {
    std::vector<float> values;
    const float inf = std::numeric_limits<float>::infinity();
    for (const float v : {0.0f, -0.0f, 1e-38f, -1e-38f, 1e-10f, -1e-10f, inf, -inf, 3e9f, -3e9f, 8388608.5f,
                          16777216.0f, std::numeric_limits<float>::quiet_NaN()})
        values.push_back(v);
    for (int k = -3; k <= 258; ++k)
        for (const float base : {float(k) + 0.5f, float(k), float(k) - 0.5f}) {
            values.push_back(base);
            values.push_back(std::nextafter(base, inf));
            values.push_back(std::nextafter(base, -inf));
        }
    std::mt19937 random(22);
    std::uniform_real_distribution<float> any(-400.0f, 700.0f);
    while (values.size() % 64 != 7)
        values.push_back(any(random));
    for (const auto& limits : {std::pair<double, double>{0, 255}, {16, 235}, {0, 0}}) {
        std::vector<uint8_t> expected(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            double x = double(values[i]) + 0.5;
            x = x > limits.first ? x : limits.first;
            x = x < limits.second ? x : limits.second;
            expected[i] = uint8_t(int32_t(x));
        }
        testing::ForEachKernelPath([&](const char*) {
            std::vector<uint8_t> out(values.size(), 0x5A);
            const float weight = 1.0f;
            kernels::ResampleAcrossRows(values.data(), values.size(), int32_t(values.size()), &weight, 1,
                                        limits.first, limits.second, out.data());
            EXPECT_EQ(out, expected);
        });
    }
}

TEST(SimdKernels, ResamplersMatchThePortableLoops) {
    struct Size {
        int32_t sw, sh, dw, dh;
    };
    const Size sizes[] = {
        {17, 9, 34, 18},  // exactly two times
        {33, 7, 131, 29}, // about four times, odd
        {65, 40, 16, 10}, // a quarter
        {129, 5, 33, 3},  // shrinking with wide windows
        {97, 27, 37, 13}, // shrinking: whole blocks of rows and a rest, outputs not a multiple of 8
        {1, 4, 3, 9},     // one column
        {23, 23, 23, 31}, // one axis unchanged
        {40, 17, 63, 11}, // enlarging one way, shrinking the other
        {256, 20, 64, 5}, // exactly a quarter: inner outputs share their weights, edge ones not
        {96, 16, 48, 8},  // exactly a half
    };
    const ScalerType types[] = {kBicubicScaler, kFastBicubicScaler, kIntegerBicubicScaler,
                                kIntegerFastBicubicScaler};
    std::mt19937 random(2020);
    for (const ScalerType type : types)
        for (const uint16_t bytes : {uint16_t(1), uint16_t(2)})
            for (const uint16_t components : {uint16_t(1), uint16_t(3), uint16_t(4)})
                for (const bool chunky : {true, false})
                    for (const Size& s : sizes) {
                        if (components == 1 && !chunky) continue;
                        SCOPED_TRACE("scaler " + std::to_string(type) + " bytes " + std::to_string(bytes) +
                                     " components " + std::to_string(components) +
                                     (chunky ? " chunky " : " planar ") + std::to_string(s.sw) + "x" +
                                     std::to_string(s.sh) + " -> " + std::to_string(s.dw) + "x" +
                                     std::to_string(s.dh));
                        KernelImage source(components, bytes, s.sw, s.sh, chunky);
                        source.Randomise(random, bytes == 1 ? 255 : 65535);
                        ExpectSameOnEveryPath([&] {
                            KernelImage destination(components, bytes, s.dw, s.dh, chunky);
                            destination.Fill(0x5A);
                            std::unique_ptr<ImageCopier> copier(CreateScaleCopier(type, bytes));
                            EXPECT_NE(copier, nullptr);
                            if (!copier) return std::vector<int64_t>{};
                            EXPECT_EQ(copier->Prepare(source.view.GetRect(), destination.view.GetRect()), 0);
                            EXPECT_EQ(copier->Copy(source.view, destination.view), 0);
                            copier->Release();
                            return destination.Samples();
                        });
                    }
}

// A copier keeps its weight tables from one copy to the next when the next
// has the same shape: one copier run over copies of changing shapes (as a
// job's edge cells and inner cells come) must give each copy a fresh
// copier's bytes.
TEST(SimdKernels, ResamplerReusedOverChangingShapesGivesFreshBytes) {
    struct Size {
        int32_t sw, sh, dw, dh;
    };
    const Size sequence[] = {{64, 40, 16, 10}, {64, 40, 16, 10}, {60, 40, 15, 10}, {64, 44, 16, 11},
                             {64, 40, 16, 10}, {68, 40, 16, 10}, {64, 46, 16, 10}, {64, 40, 32, 20},
                             {32, 20, 64, 40}, {64, 40, 16, 10}};
    const ScalerType types[] = {kBicubicScaler, kFastBicubicScaler, kIntegerBicubicScaler,
                                kIntegerFastBicubicScaler};
    std::mt19937 random(77);
    auto run = [](ImageCopier& copier, const KernelImage& source, const Size& s, uint16_t bytes) {
        KernelImage destination(3, bytes, s.dw, s.dh, true);
        destination.Fill(0x5A);
        EXPECT_EQ(copier.Prepare(source.view.GetRect(), destination.view.GetRect()), 0);
        EXPECT_EQ(copier.Copy(source.view, destination.view), 0);
        return destination.Samples();
    };
    for (const ScalerType type : types)
        for (const uint16_t bytes : {uint16_t(1), uint16_t(2)}) {
            std::unique_ptr<ImageCopier> reused(CreateScaleCopier(type, bytes));
            ASSERT_NE(reused, nullptr);
            for (const Size& s : sequence) {
                SCOPED_TRACE("scaler " + std::to_string(type) + " bytes " + std::to_string(bytes) + " " +
                             std::to_string(s.sw) + "x" + std::to_string(s.sh) + " -> " +
                             std::to_string(s.dw) + "x" + std::to_string(s.dh));
                KernelImage source(3, bytes, s.sw, s.sh, true);
                source.Randomise(random, bytes == 1 ? 255 : 65535);
                std::unique_ptr<ImageCopier> fresh(CreateScaleCopier(type, bytes));
                ASSERT_NE(fresh, nullptr);
                const auto expected = run(*fresh, source, s, bytes);
                fresh->Release();
                EXPECT_EQ(run(*reused, source, s, bytes), expected);
            }
            reused->Release();
        }
}

// ---------------------------------------------------------------------------
// Sharpening blurs as two passes
// ---------------------------------------------------------------------------

// The same weights and divisor without the separable or box form, so the
// convolver takes the direct n × n sum.
std::unique_ptr<ConvolutionKernel> DirectCopy(const ConvolutionKernel& k) {
    std::unique_ptr<ConvolutionKernel> copy(ConvolutionKernel::Create(k.Size()));
    for (int32_t row = 0; row < k.Size(); ++row)
        for (int32_t column = 0; column < k.Size(); ++column)
            copy->SetWeight(column, row, k.Weight(column, row));
    copy->SetDivisor(k.Divisor());
    return copy;
}

std::vector<int64_t> Convolve(const ConvolutionKernel& kernel, const KernelImage& source, int32_t bias) {
    KernelImage destination(1, source.bytes, source.view.Width(), source.view.Height(), true);
    int32_t status = 0;
    if (source.bytes == 1)
        status = Convolver<uint8_t>{&kernel, source.view, destination.view, bias}.ConvolveComponent(0);
    else
        status = Convolver<uint16_t>{&kernel, source.view, destination.view, bias}.ConvolveComponent(0);
    EXPECT_EQ(status, 0);
    return destination.Samples();
}

// The high-pass kernel's box sums are exact on integer samples, so the two
// passes give the direct sum's bytes, at the edges (mirrored) and on cells
// smaller than the kernel too.
TEST(SeparableBlurs, HighPassGivesTheDirectSumsBytes) {
    std::unique_ptr<ConvolutionKernel> highPass(HighPassKernel());
    ASSERT_TRUE(highPass && highPass->HasBoxForm());
    const std::unique_ptr<ConvolutionKernel> direct = DirectCopy(*highPass);
    std::mt19937 random(7);
    for (const uint16_t bytes : {uint16_t(1), uint16_t(2)})
        for (const int32_t width : {1, 3, 8, 33})
            for (const int32_t height : {1, 5, 20}) {
                SCOPED_TRACE(std::to_string(bytes) + " bytes " + std::to_string(width) + "x" +
                             std::to_string(height));
                KernelImage source(1, bytes, width, height, true);
                source.Randomise(random, bytes == 1 ? 255 : 65535);
                const int32_t mid = bytes == 1 ? 128 : 32768;
                EXPECT_EQ(Convolve(*highPass, source, mid), Convolve(*direct, source, mid));
            }
}

// The Gaussian's two passes multiply the same factors in another order, so a
// result may round one level differently where the exact value sits on a
// half; never more, and rarely.
TEST(SeparableBlurs, GaussianWithinOneLevelOfTheDirectSum) {
    std::mt19937 random(8);
    size_t samples = 0, differing = 0;
    for (const double radius : {0.5, 1.0, 2.0, 3.0, 4.0, 7.5})
        for (const uint16_t bytes : {uint16_t(1), uint16_t(2)})
            for (const int32_t width : {2, 17, 40}) {
                SCOPED_TRACE("radius " + std::to_string(radius) + " " + std::to_string(bytes) +
                             " bytes width " + std::to_string(width));
                std::unique_ptr<ConvolutionKernel> gaussian(GaussianKernel(radius));
                ASSERT_TRUE(gaussian && gaussian->Factors());
                const std::unique_ptr<ConvolutionKernel> direct = DirectCopy(*gaussian);
                KernelImage source(1, bytes, width, 23, true);
                source.Randomise(random, bytes == 1 ? 255 : 65535);
                const std::vector<int64_t> twoPass = Convolve(*gaussian, source, 0);
                const std::vector<int64_t> reference = Convolve(*direct, source, 0);
                ASSERT_EQ(twoPass.size(), reference.size());
                for (size_t i = 0; i < twoPass.size(); ++i) {
                    EXPECT_LE(std::abs(twoPass[i] - reference[i]), 1) << i;
                    differing += twoPass[i] != reference[i];
                }
                samples += twoPass.size();
            }
    EXPECT_LE(double(differing), 0.001 * double(samples)) << differing << " of " << samples;
}

} // namespace
} // namespace stng
