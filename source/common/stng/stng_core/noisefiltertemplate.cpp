// The film-grain filter and its generator.

#include "stng_core/noisefiltertemplate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

#include "scale_manager.h"

namespace stng {

namespace {

// An offset, then xor-shifts and multiplications by odd constants, each reversible modulo 2^64, so
// different inputs never give the same output. The unsigned wrap-around is part of the mixing.
uint64_t Mix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A function-local static is initialised once, on first use, even when several threads arrive
// together.
std::atomic<uint64_t>& SeedCounter() {
    static std::atomic<uint64_t> counter{0};
    return counter;
}

} // namespace

// ===========================================================================
// Generator
// ===========================================================================

void GrainRandom::Seed(double seed) {
    if (!std::isfinite(seed)) seed = 1.0;
    seed = std::fabs(seed);
    // fmod leaves 0 up to, but not including, 2^31 − 2, and the added 1 keeps the state off zero:
    // seed 0 gives 1, and seed 2147483646 wraps to 1 as well.
    value = 1.0 + std::fmod(seed, kModulus - 1.0); // 1 ≤ value < 2^31 − 1
    product = 0.0;
}

double GrainRandom::SeedFromClock() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) / 1000.0;
}

double GrainRandom::NextUniform() {
    product = value * 16807.0;
    // The product stays below 16807 · 2^31, about 3.6e13 and well under 2^53, so a whole-number
    // state is carried exactly. From state 1: product 16807, i = 0, new state 16807, result about
    // −0.99998.
    const double i = std::trunc(product * (1.0 / kModulus));
    value = product - i * kModulus;
    return value * (1.0 / kModulus) * 2.0 - 1.0;
}

double GrainRandom::NextGaussian() {
    for (;;) {
        const double u1 = NextUniform();
        const double u2 = NextUniform();
        const double s = u2 * u2 + u1 * u1;
        // Only points inside the unit circle count, and s = 0 would put log(0) and a division by
        // zero in the next line. Rejected pairs still advance the state, so the number of steps
        // per deviate varies.
        if (s == 0.0 || s > 1.0) continue;
        return u1 * std::sqrt(-2.0 * std::log(s) / s);
    }
}

double GrainRandom::NextGrain() {
    double g = NextGaussian();
    // Only the upper tail is redrawn, which caps the result at 1; large negative deviates pass
    // through.
    while (g > 4.0)
        g = NextGaussian();
    return g * 0.25;
}

double GrainCellSeed(uint32_t jobSeed, uint64_t cellKey) {
    // The job seed is mixed before the key is xored in; a plain xor would give seed 1 with key 2
    // the same stream as seed 2 with key 1.
    const uint64_t h = Mix64(Mix64(uint64_t(jobSeed)) ^ cellKey);
    return 1.0 + double(h % 2147483646ull);
}

uint32_t NewGrainJobSeed() {
    // Relaxed order is enough: the count only has to be distinct, and no other data is published
    // through it.
    const uint64_t count = SeedCounter().fetch_add(1, std::memory_order_relaxed);
    const auto ns = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    const uint32_t seed = uint32_t(Mix64(ns ^ Mix64(count)));
    // CellSeed reads 0 as "no job seed", so 0 must not leave here.
    return seed ? seed : 1u;
}

// ===========================================================================
// Filter
// ===========================================================================

template <typename T> double NoiseFilterTemplate<T>::CellSeed() const {
    const uint32_t jobSeed = uint32_t(Options().filmGrainSeed);
    // Both are needed: a fixed seed without a preceding SetCell still takes the clock path, and
    // its grain is not repeatable.
    if (jobSeed != 0 && mHasCell) return GrainCellSeed(jobSeed, mCellKey);
    // Outside a job: the clock, told apart from any other call in the same
    // microsecond by the process-wide counter.
    const uint64_t count = SeedCounter().fetch_add(1, std::memory_order_relaxed);
    return GrainCellSeed(uint32_t(Mix64(uint64_t(GrainRandom::SeedFromClock() * 1000.0))), count);
}

template <typename T>
int32_t NoiseFilterTemplate<T>::MakeGrainImage(const ImageView& destination, double seed,
                                               std::unique_ptr<TemporaryImageStore>& store, ImageView& view) {
    const int32_t width = destination.Width(), height = destination.Height();
    store.reset(new (std::nothrow)
                    TemporaryImageStore(int16_t(sizeof(T) * 8), size_t(width) * size_t(height)));
    view = ImageView();
    if (!store) return kStatusNoMemory;
    if (int32_t status = store->Allocate()) {
        store.reset();
        return status;
    }
    // The view points into the store, so the caller must keep the store alive while using it.
    view = ImageView(Rect{0, 0, height, width}, store.get());
    GrainRandom random;
    random.Seed(seed);
    const double M = double(destination.MaxSampleValue());
    const double m = double(destination.MinSampleValue());
    T* out = reinterpret_cast<T*>(store->Buffer());
    const size_t count = size_t(width) * size_t(height);
    // Values are drawn row by row from one stream, so the pattern depends on the width as well as
    // the seed.
    for (size_t i = 0; i < count; ++i) {
        const double g = random.NextGrain();
        // With M = 255 and m = 0, g = 0.25 gives 64.25 and is stored as 64, while g = −0.1 falls
        // below the range and becomes 0.
        T v = TruncateInto<T>(g * M + 0.5, m, M);
        std::memcpy(out + i, &v, sizeof(T));
    }
    return kStatusOK;
}

template <typename T>
int32_t NoiseFilterTemplate<T>::ApplyFilter(const ImageView& source, const ImageView& destination) {
    ImageView s = source, d = destination;
    CutToCommonArea(s, d);
    std::unique_ptr<TemporaryImageStore> grainStore;
    ImageView grain;
    // The grain is made before any output is written, so a failure here leaves the destination
    // untouched.
    if (int32_t status = MakeGrainImage(d, CellSeed(), grainStore, grain)) {
        return status;
    }
    const float x = float(Options().filmGrainAmount) * 0.25f / 100.0f;
    const double M = double(d.MaxSampleValue());
    const double m = double(d.MinSampleValue());
    const uint16_t samples = s.SamplesPerPixel();
    const uint16_t filtered = FilteredSampleCount(samples);
    const int32_t rows = s.Height(), columns = s.Width();
    const ptrdiff_t sstep = s.BytesPerPixel(), dstep = d.BytesPerPixel();
    const T* g = reinterpret_cast<const T*>(grainStore->Buffer());
    for (uint16_t k = 0; k < samples; ++k) {
        const bool isFiltered = k < filtered;
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* in = s.RowAddress(k, y);
            uint8_t* out = d.RowAddress(k, y);
            if (!in || !out) break;
            // Grain rows are packed without padding, and the index leaves out k, so every filtered
            // component of a pixel gets the same value.
            const T* grainRow = g + size_t(y) * size_t(columns);
            for (int32_t c = 0; c < columns; ++c) {
                const T sample = LoadSample<T>(in + ptrdiff_t(c) * sstep);
                T v = sample;
                if (isFiltered) {
                    T grainValue;
                    std::memcpy(&grainValue, grainRow + c, sizeof(T));
                    // With x = 0.1, sample 200 and grain 64: 180 + 6.4 + 0.5 = 186.9, stored as
                    // 186.
                    const float mixed = (1.0f - x) * float(sample) + float(grainValue) * x + 0.5f;
                    v = TruncateInto<T>(double(mixed), m, M);
                }
                StoreSample<T>(out + ptrdiff_t(c) * dstep, v);
            }
        }
    }
    return kStatusOK;
}

template class NoiseFilterTemplate<uint8_t>;
template class NoiseFilterTemplate<uint16_t>;
template class NoiseFilterTemplate<int32_t>;

} // namespace stng
