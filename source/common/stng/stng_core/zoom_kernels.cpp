// The fractal zoom's vector loops, compiled once per instruction set.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "stng_core/zoom_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "stng_core/simd_dispatch.h"
#include "stng_core/zoom_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace stng {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using kernels::kZoomWindowLeft;
using kernels::kZoomWindowRows;
using kernels::kZoomWindowStride;
using kernels::kZoomWindowTop;
using kernels::ZoomWindowRow;

// One window of scores. Lanes run along a row of positions; A is the lane
// type: int32 for 8-bit samples (a pair of squares stays below 2^19, a score
// below 2^23), double for 16-bit ones (exact below 2^53).
template <typename T, typename A>
void WindowScoresT(const T* S, const T* M, ptrdiff_t stride, const int32_t* range, const ZoomWindowRow* rows,
                   A* scores) {
    // At most 16 lanes: a row's vectors then stay inside its 32 entries.
    const hn::CappedTag<A, 16> d;
    const hn::Rebind<T, decltype(d)> dt;
    const hn::Rebind<int32_t, decltype(d)> d32;
    const int32_t lanes = int32_t(hn::Lanes(d));
    // d = (s - m) + M - S, exact in int32 for either width.
    auto widen = [&](const T* p) { return hn::PromoteTo(d32, hn::LoadU(dt, p)); };
    auto square = [&](auto diff32) {
        if constexpr (sizeof(A) == 4) {
            return hn::Mul(diff32, diff32);
        } else {
            const auto x = hn::PromoteTo(d, diff32);
            return hn::Mul(x, x);
        }
    };
    // floor((x + k) / 2^s) of a non-negative integer x.
    auto half = [&](auto x) {
        if constexpr (sizeof(A) == 4)
            return hn::ShiftRight<1>(hn::Add(x, hn::Set(d, A(1))));
        else
            return hn::Floor(hn::Mul(hn::Add(x, hn::Set(d, A(1))), hn::Set(d, A(0.5))));
    };
    auto quarter = [&](auto x) {
        if constexpr (sizeof(A) == 4)
            return hn::ShiftRight<2>(hn::Add(x, hn::Set(d, A(2))));
        else
            return hn::Floor(hn::Mul(hn::Add(x, hn::Set(d, A(2))), hn::Set(d, A(0.25))));
    };
    for (int32_t r = 0; r < kZoomWindowRows; ++r) {
        const int32_t dy = kZoomWindowTop + r;
        const int32_t count = rows[r].count;
        A* out = scores + ptrdiff_t(r) * kZoomWindowStride - kZoomWindowLeft;
        for (int32_t dx = rows[r].first; dx < rows[r].first + count; dx += lanes) {
            const ptrdiff_t at = ptrdiff_t(dy) * stride + dx;
            const auto mean = widen(M + at);
            auto total = hn::Zero(d);
            for (int32_t q = 0; q < 4; ++q) {
                const T* s = S + at + ptrdiff_t(2 * q) * stride;
                const int32_t* a = range + 4 * q;
                const auto t0 = square(hn::Sub(hn::Add(hn::Set(d32, a[0]), mean), widen(s)));
                const auto t1 = square(hn::Sub(hn::Add(hn::Set(d32, a[1]), mean), widen(s + 2)));
                const auto t2 = square(hn::Sub(hn::Add(hn::Set(d32, a[2]), mean), widen(s + 4)));
                const auto t3 = square(hn::Sub(hn::Add(hn::Set(d32, a[3]), mean), widen(s + 6)));
                // The edge rows weigh their inner pair by 1/2 and their
                // corners by 1/4, the inner rows their ends by 1/2.
                if (q == 0 || q == 3)
                    total = hn::Add(total, hn::Add(half(hn::Add(t1, t2)), quarter(hn::Add(t0, t3))));
                else
                    total = hn::Add(total, hn::Add(half(hn::Add(t0, t3)), hn::Add(t1, t2)));
            }
            hn::StoreU(total, d, out + dx);
        }
    }
}

void WindowScores8(const uint8_t* S, const uint8_t* M, ptrdiff_t stride, const int32_t* range,
                   const ZoomWindowRow* rows, int32_t* scores) {
    WindowScoresT<uint8_t, int32_t>(S, M, stride, range, rows, scores);
}
void WindowScores16(const uint16_t* S, const uint16_t* M, ptrdiff_t stride, const int32_t* range,
                    const ZoomWindowRow* rows, double* scores) {
    WindowScoresT<uint16_t, double>(S, M, stride, range, rows, scores);
}

} // namespace HWY_NAMESPACE
} // namespace stng
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace stng {

HWY_EXPORT(WindowScores8);
HWY_EXPORT(WindowScores16);

namespace kernels {

namespace {

template <typename T, typename A>
void WindowScoresPortableT(const T* S, const T* M, ptrdiff_t stride, const int32_t* range,
                           const ZoomWindowRow* rows, A* scores) {
    for (int32_t r = 0; r < kZoomWindowRows; ++r) {
        const int32_t dy = kZoomWindowTop + r;
        for (int32_t dx = rows[r].first; dx < rows[r].first + rows[r].count; ++dx) {
            const ptrdiff_t at = ptrdiff_t(dy) * stride + dx;
            const int64_t mean = M[at];
            int64_t total = 0;
            for (int32_t q = 0; q < 4; ++q) {
                const T* s = S + at + ptrdiff_t(2 * q) * stride;
                int64_t t[4];
                for (int32_t c = 0; c < 4; ++c) {
                    const int64_t diff = range[4 * q + c] + mean - s[2 * c];
                    t[c] = diff * diff;
                }
                if (q == 0 || q == 3)
                    total += ((t[1] + t[2] + 1) >> 1) + ((t[0] + t[3] + 2) >> 2);
                else
                    total += ((t[0] + t[3] + 1) >> 1) + t[1] + t[2];
            }
            scores[ptrdiff_t(r) * kZoomWindowStride + dx - kZoomWindowLeft] = A(total);
        }
    }
}

} // namespace

void ZoomWindowScores(const uint8_t* S, const uint8_t* M, ptrdiff_t stride, const int32_t* range,
                      const ZoomWindowRow* rows, int32_t* scores) {
    HWY_DYNAMIC_DISPATCH(WindowScores8)(S, M, stride, range, rows, scores);
}
void ZoomWindowScores(const uint16_t* S, const uint16_t* M, ptrdiff_t stride, const int32_t* range,
                      const ZoomWindowRow* rows, double* scores) {
    HWY_DYNAMIC_DISPATCH(WindowScores16)(S, M, stride, range, rows, scores);
}

void ZoomWindowScoresPortable(const uint8_t* S, const uint8_t* M, ptrdiff_t stride, const int32_t* range,
                              const ZoomWindowRow* rows, int32_t* scores) {
    WindowScoresPortableT(S, M, stride, range, rows, scores);
}
void ZoomWindowScoresPortable(const uint16_t* S, const uint16_t* M, ptrdiff_t stride, const int32_t* range,
                              const ZoomWindowRow* rows, double* scores) {
    WindowScoresPortableT(S, M, stride, range, rows, scores);
}

} // namespace kernels
} // namespace stng

#endif // HWY_ONCE
