// The fast fractal zoom's vector kernels against their portable loops, on
// every instruction set this machine has (forced through the dispatcher):
// the classification of single rows and the interpolation from given maps,
// over widths around the vector sizes, random and extreme samples and every
// threshold scale, then whole doublings at 8 and 16 bits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "simd_test_support.h"
#include "stng_core/fazoo.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"

using namespace stng;
using stng::testing::ExpectSameOnEveryPath;

namespace {

// Reaches the thresholds and maps the passes read, so that each pass can be
// run alone on chosen inputs.
template <typename T> class Probe : public FAZOO<T> {
public:
    void SetThresholds(int32_t least, int32_t divisor, uint8_t limit) {
        this->mThresholds = FazooThresholds{least, divisor};
        this->mStrengthLimit = limit;
    }
    uint8_t* Classes() { return this->mClassMap; }
    uint8_t* Strengths() { return this->mStrengthMap; }
};

enum class Fill { Uniform, FewValues, Extremes, Ramps };

// Samples of the kinds that take the classification's different branches:
// noise, plateaus with equal neighbours, full-range steps, and smooth ramps
// with steps (the monotone lines of the undecided class).
template <typename T> std::vector<T> Samples(size_t n, int32_t maxValue, Fill fill, std::mt19937& g) {
    std::vector<T> v(n);
    std::uniform_int_distribution<int32_t> u(0, maxValue);
    for (size_t k = 0; k < n; ++k) {
        const int32_t r = u(g);
        switch (fill) {
        case Fill::Uniform:
            v[k] = T(r);
            break;
        case Fill::FewValues:
            v[k] = T((r % 3) * (maxValue / 2));
            break;
        case Fill::Extremes:
            v[k] = T((r & 1) * maxValue);
            break;
        case Fill::Ramps: {
            const int32_t ramp = int32_t((k * 7 + size_t(r % 5)) % size_t(maxValue + 1));
            v[k] = T(r % 11 == 0 ? maxValue - ramp : ramp);
            break;
        }
        }
    }
    return v;
}

constexpr Fill kFills[] = {Fill::Uniform, Fill::FewValues, Fill::Extremes, Fill::Ramps};

struct Thresholds {
    int32_t least, divisor;
    uint8_t limit;
};

template <typename T> void ClassifiedRowsMatch(int32_t maxValue) {
    // 8-bit figures, 16-bit ones, a 12-bit range's, a divisor of 1 and extreme
    // limits: the shift and the division both.
    const Thresholds settings[] = {
        {10, 64, 8},
        {FazooThresholdsFor(0, maxValue).least, FazooThresholdsFor(0, maxValue).strengthDivisor, 8},
        {160, 1024, 8},
        {1, 1, 255},
        {0, 3, 0},
        {10, 64, 255}};
    std::mt19937 g(11);
    for (const Thresholds& t : settings)
        for (const Fill fill : kFills)
            for (int32_t count = 1; count <= 70; count += (count < 40 ? 1 : 7)) {
                SCOPED_TRACE("count " + std::to_string(count) + " fill " + std::to_string(int(fill)) +
                             " least " + std::to_string(t.least) + " divisor " + std::to_string(t.divisor));
                const ptrdiff_t stride = count + 4 + (count % 3); // rows may be wider than the image
                const std::vector<T> plane = Samples<T>(size_t(stride) * 5, maxValue, fill, g);
                const T* row = plane.data() + 2 * stride;
                ExpectSameOnEveryPath([&] {
                    Probe<T> f;
                    f.SetThresholds(t.least, t.divisor, t.limit);
                    // Sentinels past the row show a kernel writing too far.
                    std::vector<uint8_t> classes(size_t(count) + 32, 0xEE),
                        strengths(size_t(count) + 32, 0xEE);
                    f.ClassifyRow(row, classes.data(), strengths.data(), stride, count);
                    classes.insert(classes.end(), strengths.begin(), strengths.end());
                    return classes;
                });
            }
}

// A one-component plane in a store of the given sample size.
template <typename T> struct KernelPlane {
    SimpleImageStore store;
    ImageView view;
    KernelPlane(int16_t componentSize, int rows, int columns)
        : store(componentSize, size_t(rows) * size_t(columns)) {
        EXPECT_EQ(store.Allocate(), 0);
        view = ImageView(Rect{0, 0, rows, columns}, &store);
    }
    T* Samples() { return reinterpret_cast<T*>(store.Buffer()); }
    std::vector<T> Copy() const {
        const T* p = reinterpret_cast<const T*>(store.Buffer());
        return std::vector<T>(p, p + size_t(view.Height()) * size_t(view.Width()));
    }
};

// The interpolation from random maps (any class pair and strength, not only
// those a classification gives) over random sources.
template <typename T> void InterpolatedRowsMatch(int16_t componentSize) {
    const int32_t maxValue = int32_t(ImageStore::MaxSampleValue(componentSize));
    std::mt19937 g(23);
    std::uniform_int_distribution<int> anyByte(0, 255), lowStrength(0, 9);
    const int shapes[][2] = {{5, 5},  {5, 6},  {6, 9},  {7, 12}, {5, 19}, {8, 20},
                             {6, 21}, {5, 36}, {9, 37}, {6, 68}, {7, 71}};
    for (const auto& shape : shapes)
        for (const Fill fill : kFills) {
            const int rows = shape[0], columns = shape[1];
            SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns) + " fill " +
                         std::to_string(int(fill)));
            KernelPlane<T> src(componentSize, rows, columns);
            const std::vector<T> samples = Samples<T>(size_t(rows) * size_t(columns), maxValue, fill, g);
            std::copy(samples.begin(), samples.end(), src.Samples());
            const size_t n = size_t(rows - 4) * size_t(columns - 4);
            std::vector<uint8_t> classes(n), strengths(n);
            for (size_t k = 0; k < n; ++k) {
                classes[k] = uint8_t(anyByte(g));
                // Mostly blends, some pure flat and edge samples, some above the cap.
                strengths[k] = uint8_t(k % 5 == 4 ? anyByte(g) : lowStrength(g));
            }
            ExpectSameOnEveryPath([&] {
                Probe<T> f;
                EXPECT_EQ(f.ReserveMaps(n), 0);
                std::copy(classes.begin(), classes.end(), f.Classes());
                std::copy(strengths.begin(), strengths.end(), f.Strengths());
                KernelPlane<T> out(componentSize, 2 * rows, 2 * columns);
                std::fill(out.Samples(), out.Samples() + size_t(4) * size_t(rows) * size_t(columns),
                          T(0x5A)); // untouched outputs stay so
                f.Interpolate(src.view, out.view);
                return out.Copy();
            });
        }
}

// A photograph-like plane: shading, straight edges, grain.
template <typename T>
void FillPicture(KernelPlane<T>& p, int rows, int columns, int32_t maxValue, uint32_t seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> grain(-1.0, 1.0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            double v = 0.4 + 0.25 * std::sin(x * 0.13 + seed) * std::cos(y * 0.09);
            if ((x + 2 * y) % 37 < 12) v += 0.3;
            if ((3 * x - y) % 29 == 0) v = 1.0 - v;
            v += grain(g) * (y < rows / 2 ? 0.01 : 0.08);
            p.Samples()[size_t(y) * size_t(columns) + size_t(x)] =
                T(std::lround(std::clamp(v, 0.0, 1.0) * maxValue));
        }
}

template <typename T> void DoublingsMatch(int16_t componentSize) {
    const int32_t maxValue = int32_t(ImageStore::MaxSampleValue(componentSize));
    const int sizes[][2] = {{6, 6}, {17, 17}, {40, 56}, {37, 61}, {64, 83}, {9, 203}, {101, 7}};
    for (const auto& size : sizes)
        for (int picture = 0; picture < 2; ++picture) {
            const int rows = size[0], columns = size[1];
            SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns) +
                         (picture ? " photo" : " noise"));
            KernelPlane<T> src(componentSize, rows, columns);
            if (picture) {
                FillPicture(src, rows, columns, maxValue, uint32_t(rows * columns));
            } else {
                std::mt19937 g(uint32_t(rows + columns));
                const std::vector<T> s =
                    Samples<T>(size_t(rows) * size_t(columns), maxValue, Fill::Extremes, g);
                std::copy(s.begin(), s.end(), src.Samples());
            }
            ExpectSameOnEveryPath([&] {
                FAZOO<T> f;
                KernelPlane<T> out(componentSize, 2 * rows, 2 * columns);
                EXPECT_EQ(f.Zoom(src.view, out.view), 0);
                std::vector<T> bytes = out.Copy();
                const size_t n = size_t(rows - 4) * size_t(columns - 4);
                bytes.insert(bytes.end(), f.ClassMap(), f.ClassMap() + n);
                bytes.insert(bytes.end(), f.StrengthMap(), f.StrengthMap() + n);
                return bytes;
            });
        }
}

} // namespace

TEST(FazooKernels, ClassifiedRowsOfEightBitSamples) {
    ClassifiedRowsMatch<uint8_t>(255);
}

TEST(FazooKernels, ClassifiedRowsOfSixteenBitSamples) {
    ClassifiedRowsMatch<uint16_t>(65535);
}

TEST(FazooKernels, InterpolatedRowsOfEightBitSamples) {
    InterpolatedRowsMatch<uint8_t>(8);
}

TEST(FazooKernels, InterpolatedRowsOfSixteenBitSamples) {
    InterpolatedRowsMatch<uint16_t>(16);
    InterpolatedRowsMatch<uint16_t>(12); // a narrower range: outputs held below the type's top
}

TEST(FazooKernels, DoublingsMatchThePortableLoops) {
    DoublingsMatch<uint8_t>(8);
    DoublingsMatch<uint16_t>(16);
    DoublingsMatch<uint16_t>(12);
}
