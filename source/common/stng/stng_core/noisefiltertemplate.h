#pragma once
// The film-grain filter, second of the finishing filters (filtercopier.h).
// It draws one normally distributed value per pixel into a grain image the
// size of the cell and mixes it into every filtered sample of the pixel with
// the weight x = `filmGrainAmount` × 0.25 / 100 (0.1 by default):
//     v = (1 − x) · s + x · grain
// so the grain carries no colour. Grain values are g · M with g a normal
// deviate of standard deviation 0.25 cut at +1, limited to the destination's
// range: in an unsigned destination the negative half is 0, so the mix also
// pulls every sample a tenth of the way towards a dark noise image.
//
// Seeding. A job draws one seed at set-up (or takes the fixed one its options
// name, for repeatable output) and the job names each cell before the filter
// runs on it (SetCell); the generator of a cell starts from the two mixed, so
// no two cells of a job repeat one pattern, whatever worker runs them and
// however close together they start. Used outside a job the filter seeds
// from the clock and a process-wide counter.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "stng_core/filtercopier.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"

namespace stng {

// The minimal standard generator (multiplier 16807, modulus 2^31 − 1) in
// double precision, with the polar method on top.
struct GrainRandom {
    static constexpr double kModulus = 2147483647.0;

    double value = 1.0;   // state: 1 ≤ value < 2^31 − 1 once seeded
    double product = 0.0; // scratch: the last 16807 · value

    // Starts from a seed: any finite value is folded into 1 .. 2^31 − 2 (its
    // fraction kept). A state of 0, a negative one or one beyond the modulus
    // would make every uniform fall outside the unit circle and the polar
    // method loop for ever.
    void Seed(double seed);
    // The high-resolution clock in microseconds, fraction kept.
    static double SeedFromClock();
    // A double in [−1, 1), advancing the state by one step.
    double NextUniform();
    // A normal deviate (mean 0, standard deviation 1); the second deviate of
    // each pair is not kept.
    double NextGaussian();
    // A normal deviate not above 4, times 0.25.
    double NextGrain();
};

// The generator seed of one cell of a job: the job's seed and the cell's key
// mixed into 1 .. 2^31 − 2.
double GrainCellSeed(uint32_t jobSeed, uint64_t cellKey);

// A fresh job seed (never 0) from the clock and a process-wide counter.
uint32_t NewGrainJobSeed();

template <typename T> class NoiseFilterTemplate : public FilterCopier {
public:
    int32_t Prepare(const Rect&, const Rect&) override { return kStatusOK; }
    void Release() override {}
    bool NeedsPrepare() const override { return true; }
    void SetCell(uint64_t cellKey) override {
        mCellKey = cellKey;
        mHasCell = true;
    }

    int32_t ApplyFilter(const ImageView& source, const ImageView& destination) override;

    // The grain image for a destination view: a one-component store of its
    // width × height samples and a view over it, filled from a generator
    // started at `seed`. Null (store and view) when the store cannot be had.
    static int32_t MakeGrainImage(const ImageView& destination, double seed,
                                  std::unique_ptr<TemporaryImageStore>& store, ImageView& view);

private:
    // The generator seed of the cell in hand: from the job's seed and the
    // cell's key when both are known, else from the clock.
    double CellSeed() const;

    uint64_t mCellKey = 0;
    bool mHasCell = false;
};

extern template class NoiseFilterTemplate<uint8_t>;
extern template class NoiseFilterTemplate<uint16_t>;
extern template class NoiseFilterTemplate<int32_t>;

} // namespace stng
