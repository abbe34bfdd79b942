#pragma once
// The floating-point bicubic scalers (scaler types 0 "BicubicScaler" and 2
// "FastBicubicScaler") on the two-pass frame of filtercopier.h.
//
// BicubicScaleCopierTemplate: cubic convolution with a = -1. When shrinking
// the kernel is stretched by the factor and the window widened to match
// (support max(2, 2 × scale)), so a reduction averages every source sample it
// covers.
//
// FastBicubicScaleCopierTemplate: a shorter kernel (zero from 1.5 on) over a
// fixed window of ±2 samples. Shrinking stretches the kernel inside that
// window, so a copy costs at most five taps per sample whatever the factor.
//
// Output sample m of an axis sits on source position m × (source extent /
// destination extent): output 0 on source sample 0.

#include <cstdint>

#include "stng_core/filtercopier.h"

namespace stng {

// Cubic convolution kernel with a = -1, in this evaluation order:
//   x ≤ 1:      (x·x − (x + x))·x + 1          = x³ − 2x² + 1
//   1 < x ≤ 2:  (5·x − x·x − 8)·x + 4          = −x³ + 5x² − 8x + 4
//   x > 2:      0
template <typename A> inline A BicubicKernel(A x) {
    if (x <= A(1)) return (x * x - (x + x)) * x + A(1);
    if (x <= A(2)) return (A(5) * x - x * x - A(8)) * x + A(4);
    return A(0);
}

// The fast kernel: x ≤ 1 as above; 1 < x ≤ 1.5: ((x + x) − 5)·x + 3 =
// 2x² − 5x + 3 evaluated in double; beyond 1.5: 0. Both pieces are 0 at 1,
// the second again at 1.5.
template <typename A> inline A FastBicubicKernel(A x) {
    if (x <= A(1)) return (x * x - (x + x)) * x + A(1);
    if (x <= A(1.5)) {
        const double d = double(x);
        return A(((d + d) - 5.0) * d + 3.0);
    }
    return A(0);
}

template <typename T, typename A> class BicubicScaleCopierTemplate : public FilterScaleCopierTemplate<T, A> {
public:
    // Keeps the taps inside the weight table, fills weight[first..last] with
    // K(|(k − frac) × filterScale|), sets the normaliser to 1 / Σ (0 when the
    // sum is 0), then drops zero weights at both ends (never past tap 0).
    void ComputeWeights(int32_t& first, int32_t& last, A frac, A filterScale) override;
};

template <typename T, typename A>
class FastBicubicScaleCopierTemplate : public FilterScaleCopierTemplate<T, A> {
public:
    // Always 2: the window does not widen when shrinking.
    A Support(A scale) const override;
    // As the bicubic one, with the fast kernel.
    void ComputeWeights(int32_t& first, int32_t& last, A frac, A filterScale) override;
};

extern template class BicubicScaleCopierTemplate<uint8_t, float>;
extern template class BicubicScaleCopierTemplate<uint16_t, double>;
extern template class BicubicScaleCopierTemplate<int32_t, double>;
extern template class FastBicubicScaleCopierTemplate<uint8_t, float>;
extern template class FastBicubicScaleCopierTemplate<uint16_t, double>;
extern template class FastBicubicScaleCopierTemplate<int32_t, double>;

} // namespace stng
