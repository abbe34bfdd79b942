#pragma once
// The fixed-point bicubic scalers (scaler types 1 "IntegerBicubicScaler" and
// 3 "IntegerFastBicubicScaler"): the resampling of bicubic.h with weights of
// 12 fraction bits and integer sums, each pass ending with a rounding shift.
//
// IntegerFilterScaleCopierTemplate<T, A> is the two-pass frame: the first
// pass resamples every source row into a temporary image of A (source height
// × destination width, no clamping, so overshoot survives to the second
// pass), the second pass resamples across the temporary rows, rounds and
// clamps into the destination. An exact two-times enlargement along an axis
// takes a shortcut: even outputs copy, odd outputs inside the line use the
// fixed weights (−1, 5, 5, −1) / 8, and only the edge outputs evaluate the
// kernel.
//
// IntegerBicubicScaleCopierTemplate: cubic convolution (a = −1), weights
// floor(K / Σ × 4096), so a window may sum to a little less than 4096.
// IntegerFastBicubicScaleCopierTemplate: the fast kernel over a fixed ±2
// window, weights rounded to nearest with the last tap absorbing the
// rounding error, so every window sums to exactly 4096. It is the shrinking
// step of the reduction scaler.
//
// Members: <uint8_t, int16_t> (16-bit weights and temporary samples) and
// <uint16_t, int32_t>. There is no 32-bit member: CreateScaleCopier has no
// copier of these types for 4-byte samples.
//
// Sums: 32-bit for 8-bit samples, 64-bit for 16-bit samples. A 16-bit sample
// times a weight of up to 5120 is already 3.4e8; with the negative lobes and
// the overshoot carried through the temporary image a 32-bit sum has too
// little head-room to be trusted on every window.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "stng_core/filtercopier.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"
#include "stng_core/scalecopier.h"

namespace stng {

// Fraction bits of the weights (CreateScaleCopier sets them; they never change).
inline constexpr int32_t kIntegerWeightBits = 12;
inline constexpr int32_t kIntegerWeightOne = 1 << kIntegerWeightBits; // 4096

// (s + 2^(b−1)) >> b with an arithmetic shift: halves round up, negative
// sums round toward minus infinity after the offset.
inline int64_t RoundShift(int64_t sum, int32_t bits) {
    return (sum + (int64_t(1) << (bits - 1))) >> bits;
}

// The weights of one axis, built once per copy: per output position the first
// source sample read, the tap count and the weights.
template <typename A> struct IntegerTapTable {
    std::vector<int32_t> start;
    std::vector<int32_t> count;
    std::vector<size_t> offset;
    std::vector<A> weights;
    // The same windows widened to `paddedCount` taps each (zero weights, the
    // start moved left near the end of the line), so the first pass runs one
    // fixed tap count for every output.
    std::vector<int32_t> paddedStart;
    std::vector<A> paddedWeights;
    int32_t paddedCount = 0;
    // The padded weights widened and stored tap by tap (tap k of every
    // position, then tap k + 1), for vector loops whose lanes run across
    // positions.
    std::vector<int32_t> weightsByTap;
    // The padded weights widened to int32 (16-bit weights only), for the
    // block pass that broadcasts each one.
    std::vector<int32_t> paddedWeightsWide;

    TapTableKey key; // what the table holds; the default matches nothing
    // repeats[m] != 0: position m has position m − 1's padded weights.
    std::vector<uint8_t> repeats;

    void Clear() {
        start = {};
        count = {};
        offset = {};
        weights = {};
        repeats = {};
        key = {};
        paddedStart = {};
        paddedWeights = {};
        paddedCount = 0;
        weightsByTap = {};
        paddedWeightsWide = {};
    }
};

// Sum type of a member: 32-bit for 8-bit samples, 64-bit for wider ones.
template <typename T> using IntegerSum = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;

template <typename T, typename A>
class IntegerFilterScaleCopierTemplate : public AnyScaleImageCopier, public ScaleWorkingMemory<A> {
public:
    using Sample = T;
    using Sum = IntegerSum<T>;
    using Memory = ScaleWorkingMemory<A>;
    using Memory::ReserveWeightTable;
    using Memory::TemporaryCapacity;
    using Memory::WeightCapacity;

    IntegerFilterScaleCopierTemplate();
    ~IntegerFilterScaleCopierTemplate() override;

    // Resamples every component the views share. 0, 1 when working memory
    // cannot be had, kScaleStatusNoSource when a non-empty destination has
    // no source samples. Nothing is written on failure.
    int32_t DoCopy(const ImageView& source, const ImageView& destination) override;
    // Reserves the temporary image: destination width × source height of A.
    int32_t Prepare(const Rect& sourceRect, const Rect& destinationRect) override;
    void Release() override;
    bool IsDeletable() const override { return true; }
    bool NeedsPrepare() const override { return true; }

    // min(1, 1 / scale).
    virtual float FilterScale(float scale) const;
    // max(2, 2 × scale).
    virtual float Support(float scale) const;
    // Fills weight[first..last] (fixed point) around a fraction, may narrow
    // the window. The frame computes nothing.
    virtual void ComputeWeights(int32_t& first, int32_t& last, float frac, float filterScale);

    // Inspection (tests).
    A Weight(int32_t tap) const { return mWeightCentre[tap]; }
    int32_t FractionBits() const { return mFractionBits; }

protected:
    // First pass: every row of component 0 of `source` into the temporary image.
    virtual int32_t ScaleAlongRows(const ImageView& source);
    // The first pass for an exact two-times enlargement along the rows.
    virtual int32_t DoubleAlongRows(const ImageView& source);
    // Second pass: the temporary image into component 0 of `destination`.
    virtual int32_t ScaleAcrossRows(const ImageView& destination);
    // The second pass for an exact two-times enlargement across the rows.
    virtual int32_t DoubleAcrossRows(const ImageView& destination);
    virtual int32_t ReserveTemporary(const Rect& rect);
    virtual int32_t ReserveWeights();

    // The weights of a window handed out by ComputeWeights, limited to the
    // window MakeTapWindow gave and to the table.
    void Weights(int32_t& first, int32_t& last, float frac, float filterScale, int32_t lowest,
                 int32_t highest);
    int32_t BuildTaps(IntegerTapTable<A>& table, int32_t outputs, int32_t extent, double scale,
                      float filterScale);
    // The weights of the edge outputs of an exact doubling of a line of
    // `extent` samples (fraction 0.5): the output after sample 0 reads taps
    // 0..min(2, extent − 1); those after samples k ≥ max(1, extent − 2) read
    // −1..extent − 1 − k relative to k. Computed once per copy.
    struct DoublingEdge {
        int32_t first = 0;
        int32_t last = -1;
        A w[4] = {}; // taps −1..2 at index tap + 1
        A At(int32_t tap) const { return w[tap + 1]; }
    };
    void DoublingEdges(int32_t extent, float filterScale, DoublingEdge& low, DoublingEdge high[2]);

    T Clamp(Sum v) const {
        return T(v <= mMinimumSample ? mMinimumSample : (v > mMaximumSample ? mMaximumSample : v));
    }

    using Memory::mTemporaryCapacity;
    using Memory::mTemporaryStore;
    using Memory::mWeightCapacity;
    using Memory::mWeightCentre;
    using Memory::mWeights;
    int32_t mFractionBits = kIntegerWeightBits;
    float mWidthScale = 0;
    float mHeightScale = 0;
    float mWidthFilterScale = 0;
    float mHeightFilterScale = 0;
    int32_t mMaximumSample = 0;
    int32_t mMinimumSample = 0;
    int32_t mSourceWidth = 0;
    int32_t mSourceHeight = 0;
    int32_t mDestinationWidth = 0;
    IntegerTapTable<A> mRowTaps;
    IntegerTapTable<A> mColumnTaps;
    // Tables of the last keys this copier built, most recent last: one
    // copier serves every shrink of a cell's chain (at ×4 four sizes, each
    // for its rows and its columns), so with only the current table of each
    // axis every call rebuilt its weights (2 % of quality 0 at ×4). A table
    // is a function of its key alone.
    static constexpr size_t kSpareTapTables = 8;
    std::vector<IntegerTapTable<A>> mSpareTaps;
    std::vector<Sum> mRowSums;
    std::vector<int32_t> mRowSamples; // first pass: one source row widened (vector loops)
    std::vector<int32_t> mRowBlock;   // first pass when shrinking: a block of rows, lanes across rows
    // A bound on the magnitude of the first pass's results, or -1 when the
    // pass that ran gave none (16-bit samples: the second pass sums in 32
    // bits when this times its widest window fits).
    int64_t mTemporaryBound = -1;

    // Vector loops for 8-bit samples. 16-bit ones sum in 64 bits in the
    // portable loops; when shrinking, wherever every sum provably fits 32
    // bits (any real window of weights), they take 32-bit vector loops.
    static constexpr bool HasVectorLoops() { return std::is_same_v<T, uint8_t>; }
};

template <typename T, typename A>
class IntegerBicubicScaleCopierTemplate : public IntegerFilterScaleCopierTemplate<T, A> {
public:
    // weight[k] = floor(K(|(k − frac) × filterScale|) / Σ × 4096) in float;
    // all 0 when Σ is 0; zero weights trimmed at both ends (never past tap 0).
    void ComputeWeights(int32_t& first, int32_t& last, float frac, float filterScale) override;
};

template <typename T, typename A>
class IntegerFastBicubicScaleCopierTemplate : public IntegerFilterScaleCopierTemplate<T, A> {
public:
    // Always 2.
    float Support(float scale) const override;
    // weight[k] = floor(value / Σ × 4096 + 0.5); the last tap takes 4096 − the
    // total, so the window sums to 4096 exactly; zero ends trimmed.
    void ComputeWeights(int32_t& first, int32_t& last, float frac, float filterScale) override;
};

extern template class IntegerFilterScaleCopierTemplate<uint8_t, int16_t>;
extern template class IntegerFilterScaleCopierTemplate<uint16_t, int32_t>;
extern template class IntegerBicubicScaleCopierTemplate<uint8_t, int16_t>;
extern template class IntegerBicubicScaleCopierTemplate<uint16_t, int32_t>;
extern template class IntegerFastBicubicScaleCopierTemplate<uint8_t, int16_t>;
extern template class IntegerFastBicubicScaleCopierTemplate<uint16_t, int32_t>;

} // namespace stng
