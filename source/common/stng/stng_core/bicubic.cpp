// Weights of the floating-point bicubic and fast bicubic scalers.

#include "stng_core/bicubic.h"

#include <cmath>

namespace stng {

namespace {

// weight[k] = kernel(|(k − frac) × filterScale|) for k = first..last, the
// normaliser from their sum, then zero weights trimmed from both ends.
template <typename A, typename Kernel>
A FillWeights(A* centre, int32_t& first, int32_t& last, A frac, A filterScale, Kernel kernel) {
    A sum = 0;
    for (int32_t k = first; k <= last; ++k) {
        const A x = std::fabs((A(k) - frac) * filterScale);
        const A w = kernel(x);
        centre[k] = w;
        sum += w;
    }
    while (first < 0 && centre[first] == A(0))
        ++first;
    while (last > 0 && centre[last] == A(0))
        --last;
    // A NaN sum counts as non-zero, as any other.
    return sum != A(0) ? A(1) / sum : A(0);
}

} // namespace

template <typename T, typename A>
void BicubicScaleCopierTemplate<T, A>::ComputeWeights(int32_t& first, int32_t& last, A frac, A filterScale) {
    const int32_t radius = int32_t((this->mWeightCapacity - 1) / 2);
    if (first + radius < 0) first = -radius;
    if (last > radius) last = radius;
    this->mNormaliser = FillWeights(this->mWeightCentre, first, last, frac, filterScale, BicubicKernel<A>);
}

template <typename T, typename A> A FastBicubicScaleCopierTemplate<T, A>::Support(A) const {
    return A(2);
}

template <typename T, typename A>
void FastBicubicScaleCopierTemplate<T, A>::ComputeWeights(int32_t& first, int32_t& last, A frac,
                                                          A filterScale) {
    this->mNormaliser =
        FillWeights(this->mWeightCentre, first, last, frac, filterScale, FastBicubicKernel<A>);
}

template class BicubicScaleCopierTemplate<uint8_t, float>;
template class BicubicScaleCopierTemplate<uint16_t, double>;
template class BicubicScaleCopierTemplate<int32_t, double>;
template class FastBicubicScaleCopierTemplate<uint8_t, float>;
template class FastBicubicScaleCopierTemplate<uint16_t, double>;
template class FastBicubicScaleCopierTemplate<int32_t, double>;

} // namespace stng
