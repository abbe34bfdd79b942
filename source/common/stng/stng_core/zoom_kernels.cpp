// The fractal zoom's vector loops, compiled once per instruction set.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "stng_core/zoom_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "stng_core/simd_dispatch.h"
#include "stng_core/zoom_kernels.h"

#include <algorithm>
#include <limits>

HWY_BEFORE_NAMESPACE();
namespace stng {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using kernels::kZoomWindowLeft;
using kernels::kZoomWindowRows;
using kernels::kZoomWindowStride;
using kernels::kZoomWindowTop;
using kernels::ZoomWindowRow;

// One window. Lanes run along a row of positions; A is the lane type: int32
// for 8-bit samples (a key stays below 2^29), double for 16-bit ones (exact
// below 2^53). P is the penalty's sample type.
template <typename T, typename PT, typename A>
int64_t SearchWindowT(const T* S, const T* M, const PT* P, ptrdiff_t stride, const int32_t* range,
                      const ZoomWindowRow* rows, const int8_t* ranks) {
    // At most 16 lanes: a row's vectors then stay inside its 32 cells.
    const hn::CappedTag<A, 16> d;
    const hn::Rebind<T, decltype(d)> dt;
    const hn::Rebind<int32_t, decltype(d)> d32;
    const hn::Rebind<int8_t, decltype(d)> d8;
    const int32_t lanes = int32_t(hn::Lanes(d));
    // d = (s - m) + M - S, exact in int32 for either width.
    auto widen = [&](const T* p) { return hn::PromoteTo(d32, hn::LoadU(dt, p)); };
    auto toLanes = [&](auto v32) {
        if constexpr (sizeof(A) == 4)
            return v32;
        else
            return hn::PromoteTo(d, v32);
    };
    auto square = [&](auto diff32) {
        const auto x = toLanes(diff32);
        return hn::Mul(x, x);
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
    // The penalty as lanes: 16-bit values promote, 32-bit ones are read as
    // signed and brought back above 2^31.
    auto penalty = [&](const PT* p) {
        if constexpr (sizeof(PT) == 2) {
            return toLanes(hn::PromoteTo(d32, hn::LoadU(hn::Rebind<PT, decltype(d)>(), p)));
        } else {
            const auto v = hn::PromoteTo(d, hn::LoadU(d32, reinterpret_cast<const int32_t*>(p)));
            return hn::Add(v, hn::IfThenElseZero(hn::Lt(v, hn::Zero(d)), hn::Set(d, A(4294967296.0))));
        }
    };
    const auto none = hn::Set(d, std::numeric_limits<A>::max());
    auto best = none;
    for (int32_t r = 0; r < kZoomWindowRows; ++r) {
        const int32_t dy = kZoomWindowTop + r;
        const int32_t count = rows[r].count;
        const int8_t* rank = ranks + ptrdiff_t(r) * kZoomWindowStride - kZoomWindowLeft;
        const int32_t first = rows[r].first;
        for (int32_t dx = first; dx < first + count; dx += lanes) {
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
            if (P) total = hn::Add(total, penalty(P + at));
            const auto k = toLanes(hn::PromoteTo(d32, hn::LoadU(d8, rank + dx)));
            const auto key = hn::Add(hn::Mul(total, hn::Set(d, A(128))), k);
            // Cells past the row's count and cells of no candidate drop out.
            const auto outside =
                hn::Or(hn::Lt(k, hn::Zero(d)), hn::Not(hn::FirstN(d, size_t(first + count - dx))));
            best = hn::Min(best, hn::IfThenElse(outside, none, key));
        }
    }
    const A smallest = hn::GetLane(hn::MinOfLanes(d, best));
    return smallest == std::numeric_limits<A>::max() ? -1 : int64_t(smallest);
}

int64_t SearchWindow8(const uint8_t* S, const uint8_t* M, const uint16_t* P, ptrdiff_t stride,
                      const int32_t* range, const ZoomWindowRow* rows, const int8_t* ranks) {
    return SearchWindowT<uint8_t, uint16_t, int32_t>(S, M, P, stride, range, rows, ranks);
}
int64_t SearchWindow16(const uint16_t* S, const uint16_t* M, const uint32_t* P, ptrdiff_t stride,
                       const int32_t* range, const ZoomWindowRow* rows, const int8_t* ranks) {
    return SearchWindowT<uint16_t, uint32_t, double>(S, M, P, stride, range, rows, ranks);
}

} // namespace HWY_NAMESPACE
} // namespace stng
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace stng {

HWY_EXPORT(SearchWindow8);
HWY_EXPORT(SearchWindow16);

namespace kernels {

namespace {

template <typename T, typename PT>
int64_t SearchWindowPortableT(const T* S, const T* M, const PT* P, ptrdiff_t stride, const int32_t* range,
                              const ZoomWindowRow* rows, const int8_t* ranks) {
    int64_t best = -1;
    for (int32_t r = 0; r < kZoomWindowRows; ++r) {
        const int32_t dy = kZoomWindowTop + r;
        for (int32_t dx = rows[r].first; dx < rows[r].first + rows[r].count; ++dx) {
            const int32_t rank = ranks[ptrdiff_t(r) * kZoomWindowStride + dx - kZoomWindowLeft];
            if (rank < 0) continue;
            const ptrdiff_t at = ptrdiff_t(dy) * stride + dx;
            const int64_t mean = M[at];
            int64_t total = P ? int64_t(P[at]) : 0;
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
            const int64_t key = total * 128 + rank;
            if (best < 0 || key < best) best = key;
        }
    }
    return best;
}

} // namespace

int64_t ZoomSearchWindow(const uint8_t* S, const uint8_t* M, const uint16_t* P, ptrdiff_t stride,
                         const int32_t* range, const ZoomWindowRow* rows, const int8_t* ranks) {
    return HWY_DYNAMIC_DISPATCH(SearchWindow8)(S, M, P, stride, range, rows, ranks);
}
int64_t ZoomSearchWindow(const uint16_t* S, const uint16_t* M, const uint32_t* P, ptrdiff_t stride,
                         const int32_t* range, const ZoomWindowRow* rows, const int8_t* ranks) {
    return HWY_DYNAMIC_DISPATCH(SearchWindow16)(S, M, P, stride, range, rows, ranks);
}

int64_t ZoomSearchWindowPortable(const uint8_t* S, const uint8_t* M, const uint16_t* P, ptrdiff_t stride,
                                 const int32_t* range, const ZoomWindowRow* rows, const int8_t* ranks) {
    return SearchWindowPortableT(S, M, P, stride, range, rows, ranks);
}
int64_t ZoomSearchWindowPortable(const uint16_t* S, const uint16_t* M, const uint32_t* P, ptrdiff_t stride,
                                 const int32_t* range, const ZoomWindowRow* rows, const int8_t* ranks) {
    return SearchWindowPortableT(S, M, P, stride, range, rows, ranks);
}

} // namespace kernels
} // namespace stng

#endif // HWY_ONCE
