#pragma once
// The sharpening filter, first of the finishing filters (filtercopier.h). It
// offers three methods, chosen by the `sharpenMethod` option:
//
//   0  unsharp mask: blur with a Gaussian of `sharpenRadius`, push each
//      sample away from its blurred value by `sharpenAmount`;
//   1  high-pass overlay: a 7 × 7 high-pass image centred on mid-grey,
//      blended over the source in overlay mode, mixed by `sharpenAmount`;
//   2  progressive: unsharp masks of radius 0.5, 1, 2 and 4 (amount 5) mixed
//      with nested weights favouring the finest, mixed by `sharpenAmount`.
//
// Samples darker than the threshold (`sharpenThreshold`) or brighter than the
// level (`sharpenLevel`) are left alone. Any other method, and a radius of 0
// or less for method 0, is a plain copy of the source: the job hands the
// filter's output on as the sharpened image, so it must always be written.
//
// The blurs read mirrored samples beyond the cell's edges (the first edge
// sample is not repeated, the last is); on a cell smaller than the kernel
// the mirror is applied again until the index lies inside, so nothing is
// read outside the image whatever its size.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "stng_core/filtercopier.h"
#include "stng_core/imageview.h"

namespace stng {

// A square table of weights with a divisor the convolver divides by.
class ConvolutionKernel {
public:
    // Largest side accepted: a kernel is n² doubles and costs n² multiply-adds
    // per sample, so a wild radius is refused instead of exhausting memory.
    static constexpr int32_t kMaxSize = 1025;

    ConvolutionKernel() = default;
    ~ConvolutionKernel() { Clear(); }
    ConvolutionKernel(const ConvolutionKernel&) = delete;
    ConvolutionKernel& operator=(const ConvolutionKernel&) = delete;

    // A kernel of size n, all weights 0, or null when n is outside 1..kMaxSize
    // or memory is short.
    static ConvolutionKernel* Create(int32_t n);
    // Frees the weights and obtains n × n zeroed ones. 0, or 1.
    int32_t Allocate();
    void SetWeight(int32_t column, int32_t row, double value) {
        mWeights[size_t(row) * size_t(mSize) + size_t(column)] = value;
    }
    double Weight(int32_t column, int32_t row) const {
        return mWeights[size_t(row) * size_t(mSize) + size_t(column)];
    }
    void SetDivisor(double d) {
        mDivisor = d;
        mInverse = 1.0 / d;
    }
    // Size 7, the weights row by row from the 49 values. 0, or 1.
    int32_t SetTable7x7(const double* values, double divisor);
    void Clear();

    int32_t Size() const { return mSize; }
    double Divisor() const { return mDivisor; }
    double Inverse() const { return mInverse; }
    const double* Weights() const { return mWeights.get(); }

    // A separable kernel also carries its factors: weight(column, row) =
    // scale × f[row] × f[column] up to rounding (the Gaussian), so a blur
    // runs as two passes of n taps instead of n² per sample. Null without.
    // `factors` holds Size() values. 0, or 1 when memory is short.
    int32_t SetSeparable(const double* factors, double scale);
    const double* Factors() const { return mFactors.get(); }
    double FactorScale() const { return mFactorScale; }

    // A kernel that is a box of one weight with more at the centre (the
    // high-pass kernel): weight = box everywhere, box + centre at the centre.
    // On integer samples its sums are exact whatever their order, so the
    // convolver sums the box separably with the same result.
    void SetBoxForm(double box, double centre) {
        mHasBoxForm = true;
        mBox = box;
        mCentre = centre;
    }
    bool HasBoxForm() const { return mHasBoxForm; }
    double Box() const { return mBox; }
    double CentreExtra() const { return mCentre; }

private:
    int32_t mSize = 0;
    std::unique_ptr<double[]> mWeights;
    double mDivisor = 1.0;
    double mInverse = 1.0;
    std::unique_ptr<double[]> mFactors;
    double mFactorScale = 0.0;
    bool mHasBoxForm = false;
    double mBox = 0.0;
    double mCentre = 0.0;
};

// The Gaussian of a radius (as a float): n = trunc(2r + 1), centre n / 2,
// σ = r; weights exp(−(di² + dj²) / 2σ²) / (2πσ), divisor their sum. Null for
// a radius of 0 or less (σ would be 0) or one whose kernel is refused.
ConvolutionKernel* GaussianKernel(double radius);
// 7 × 7 of −1 with 48 in the centre, divisor 48.
ConvolutionKernel* HighPassKernel();

// The sample index a blur reads for image index i on a line of n samples:
// mirrored at the start without repeating the edge sample (−1 → 1), at the
// end with it (n → n − 1), repeatedly until it lies in 0..n − 1.
int32_t ReflectIndex(int32_t i, int32_t n);

// One convolution of sample k of a view into the same sample of another
// (same size): every result is the weighted sum over the kernel, divided by
// the divisor, plus the bias, limited to 0 and the source's largest value,
// rounded half up.
template <typename T> struct Convolver {
    const ConvolutionKernel* kernel = nullptr;
    ImageView source;
    ImageView destination;
    int32_t bias = 0;

    int32_t ConvolveComponent(uint16_t k) const;
};

template <typename T> class SharpenFilterTemplate : public FilterCopier {
public:
    int32_t Prepare(const Rect&, const Rect&) override { return kStatusOK; }
    void Release() override {}
    bool NeedsPrepare() const override { return true; }

    int32_t ApplyFilter(const ImageView& source, const ImageView& destination) override;

    // The lower limit L and upper limit U: a sample s is sharpened only when
    // L ≤ s ≤ U. From `sharpenThreshold` and `sharpenLevel`, held inside the
    // member's range (8-bit limits also for the 32-bit member).
    void SharpenLimits(int32_t& lower, int32_t& upper) const;

    int32_t UnsharpMask(double radius, double amount, const ImageView& source,
                        const ImageView& destination) const;
    int32_t HighPassSharpen(const ImageView& source, const ImageView& destination) const;
    int32_t ProgressiveSharpen(const ImageView& source, const ImageView& destination) const;

private:
    int32_t PlainCopy(const ImageView& source, const ImageView& destination) const;
};

extern template struct Convolver<uint8_t>;
extern template struct Convolver<uint16_t>;
extern template struct Convolver<int32_t>;
extern template class SharpenFilterTemplate<uint8_t>;
extern template class SharpenFilterTemplate<uint16_t>;
extern template class SharpenFilterTemplate<int32_t>;

} // namespace stng
