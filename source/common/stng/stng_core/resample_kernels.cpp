// The resamplers' vector loops, compiled once per instruction set.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "stng_core/resample_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "stng_core/resample_kernels.h"
#include "stng_core/simd_dispatch.h"

#include <cstring>
#include <type_traits>

HWY_BEFORE_NAMESPACE();
namespace stng {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// The portable rounding of one sum: floor(x + 0.5) in double, held to
// [lo, hi]; a NaN fails the first test and becomes lo.
template <typename T> inline T RoundClampOne(double x, double lo, double hi) {
    x += 0.5;
    x = x > lo ? x : lo;
    x = x < hi ? x : hi;
    return T(int32_t(x));
}

template <typename A>
void AlongRowT(const A* row, int32_t outputs, const int32_t* start, const A* weightsByTap, int32_t taps,
               A* out) {
    const hn::ScalableTag<A> d;
    const hn::RebindToSigned<decltype(d)> di; // indices as wide as A
    const hn::Rebind<int32_t, decltype(d)> d32;
    const int32_t lanes = int32_t(hn::Lanes(d));
    const auto one = hn::Set(di, 1);
    int32_t m = 0;
    for (; m + lanes <= outputs; m += lanes) {
        auto first = hn::LoadU(d32, start + m);
        auto index = [&] {
            if constexpr (sizeof(A) == 4)
                return first;
            else
                return hn::PromoteTo(di, first);
        }();
        auto acc = hn::Zero(d);
        // Windows near a line's ends are moved inwards, so the first
        // output's window need not be the leftmost.
        const int32_t base = hn::GetLane(hn::MinOfLanes(d32, first));
        const int32_t end = hn::GetLane(hn::MaxOfLanes(d32, first)) + taps;
        if (end - base <= lanes) {
            // Every sample these outputs read lies in one vector loaded from
            // the first one's window: lane permutes instead of gathers.
            const auto window = hn::LoadU(d, row + base);
            index = hn::Sub(index, hn::Set(di, hwy::MakeSigned<A>(base)));
            for (int32_t k = 0; k < taps; ++k) {
                const auto samples = hn::TableLookupLanes(window, hn::IndicesFromVec(d, index));
                acc = hn::Add(acc,
                              hn::Mul(samples, hn::LoadU(d, weightsByTap + size_t(k) * size_t(outputs) + m)));
                index = hn::Add(index, one);
            }
        } else {
            for (int32_t k = 0; k < taps; ++k) {
                const auto samples = hn::GatherIndex(d, row, index);
                acc = hn::Add(acc,
                              hn::Mul(samples, hn::LoadU(d, weightsByTap + size_t(k) * size_t(outputs) + m)));
                index = hn::Add(index, one);
            }
        }
        hn::StoreU(acc, d, out + m);
    }
    for (; m < outputs; ++m) {
        A acc = 0;
        for (int32_t k = 0; k < taps; ++k)
            acc += row[start[m] + k] * weightsByTap[size_t(k) * size_t(outputs) + m];
        out[m] = acc;
    }
}

void ResampleAlongRowF(const float* row, int32_t outputs, const int32_t* start, const float* weightsByTap,
                       int32_t taps, float* out) {
    AlongRowT(row, outputs, start, weightsByTap, taps, out);
}
void ResampleAlongRowD(const double* row, int32_t outputs, const int32_t* start, const double* weightsByTap,
                       int32_t taps, double* out) {
    AlongRowT(row, outputs, start, weightsByTap, taps, out);
}

#if HWY_TARGET == HWY_AVX2
// An 8 x 8 transpose of 32-bit lanes (moved as floats, whatever they hold):
// afterwards lane j of v[i] is what lane i of v[j] was. Pairs, quads, then
// halves.
HWY_INLINE void Transpose8x8(hn::Vec<hn::Full256<float>>* v) {
    const hn::Full256<float> df;
    const hn::Full256<double> dd;
    hn::Vec<decltype(df)> t[8], u[8];
    for (int i = 0; i < 4; ++i) {
        t[2 * i] = hn::InterleaveLower(v[2 * i], v[2 * i + 1]);
        t[2 * i + 1] = hn::InterleaveUpper(df, v[2 * i], v[2 * i + 1]);
    }
    auto pairs = [&](auto lo, auto hi, auto& even, auto& odd) HWY_ATTR {
        even = hn::BitCast(df, hn::InterleaveLower(hn::BitCast(dd, lo), hn::BitCast(dd, hi)));
        odd = hn::BitCast(df, hn::InterleaveUpper(dd, hn::BitCast(dd, lo), hn::BitCast(dd, hi)));
    };
    // u[4h + c]: lane c (low half) and c + 4 (high half) of v[4h .. 4h + 3].
    for (int h = 0; h < 2; ++h) {
        pairs(t[4 * h], t[4 * h + 2], u[4 * h + 0], u[4 * h + 1]);
        pairs(t[4 * h + 1], t[4 * h + 3], u[4 * h + 2], u[4 * h + 3]);
    }
    for (int c = 0; c < 4; ++c) {
        v[c] = hn::ConcatLowerLower(df, u[4 + c], u[c]);
        v[c + 4] = hn::ConcatUpperUpper(df, u[4 + c], u[c]);
    }
}
#endif

#if HWY_TARGET == HWY_AVX2
// The same for 4 x 4 doubles.
HWY_INLINE void Transpose4x4(hn::Vec<hn::Full256<double>>* v) {
    const hn::Full256<double> dd;
    const auto t0 = hn::InterleaveLower(v[0], v[1]), t1 = hn::InterleaveUpper(dd, v[0], v[1]);
    const auto t2 = hn::InterleaveLower(v[2], v[3]), t3 = hn::InterleaveUpper(dd, v[2], v[3]);
    v[0] = hn::ConcatLowerLower(dd, t2, t0);
    v[1] = hn::ConcatLowerLower(dd, t3, t1);
    v[2] = hn::ConcatUpperUpper(dd, t2, t0);
    v[3] = hn::ConcatUpperUpper(dd, t3, t1);
}
#endif

// The sums of N outputs of a block of rows (lanes across the rows), each
// adding its taps in order as the one-output loop does, but side by side:
// one output's additions wait on each other, N outputs' do not. Output o
// reads its window from samples[start[o] × lanes] with the weights
// weights[o × taps ...]; integer weights are widened to the lanes' type.
template <int N, class D, typename W>
HWY_INLINE void SumsSideBySide(D d, const hn::TFromD<D>* samples, const int32_t* start, const W* weights,
                               int32_t taps, const uint8_t* repeats, hn::Vec<D>* acc) {
    using A = hn::TFromD<D>;
    const size_t lanes = hn::Lanes(d);
    const A* p[N];
    for (int o = 0; o < N; ++o) {
        p[o] = samples + size_t(start[o]) * lanes;
        acc[o] = hn::Zero(d);
    }
    // At a whole-number ratio every output has the same weights (repeats[o]:
    // output o has output o − 1's): one broadcast per tap serves them all,
    // halving the loads.
    bool shared = repeats != nullptr;
    for (int o = 1; o < N && shared; ++o)
        shared = repeats[o] != 0;
    if (shared) {
        for (int32_t k = 0; k < taps; ++k) {
            const auto w = hn::Set(d, A(weights[k]));
#pragma GCC unroll 8
            for (int o = 0; o < N; ++o)
                acc[o] = hn::Add(acc[o], hn::Mul(hn::LoadU(d, p[o] + size_t(k) * lanes), w));
        }
        return;
    }
    for (int32_t k = 0; k < taps; ++k) {
#pragma GCC unroll 8
        for (int o = 0; o < N; ++o)
            acc[o] = hn::Add(acc[o], hn::Mul(hn::LoadU(d, p[o] + size_t(k) * lanes),
                                             hn::Set(d, A(weights[size_t(o) * size_t(taps) + size_t(k)]))));
    }
}

// Lanes run across source rows: samples[x × lanes + l] is sample x of row
// l. Each output's window is then `taps` whole-vector loads, whatever its
// width, where a window wider than a vector would need gathers.
template <typename A>
void AlongRowsT(const A* samples, int32_t rowCount, int32_t outputs, const int32_t* start, const A* weights,
                const uint8_t* repeats, int32_t taps, A* out, size_t outStride) {
    const hn::ScalableTag<A> d;
    HWY_ALIGN A sums[hn::MaxLanes(d)];
    int32_t m = 0;
#if HWY_TARGET == HWY_AVX2
    // A full block of float rows: 8 outputs at a time, turned around so that
    // each row's 8 outputs are one store.
    if constexpr (std::is_same_v<A, float>) {
        if (rowCount == 8) {
            for (; m + 8 <= outputs; m += 8) {
                hn::Vec<decltype(d)> v[8];
                SumsSideBySide<8>(d, samples, start + m, weights + size_t(m) * size_t(taps), taps,
                                  repeats ? repeats + m : nullptr, v);
                Transpose8x8(v);
                for (int32_t l = 0; l < 8; ++l)
                    hn::StoreU(v[l], d, out + size_t(l) * outStride + size_t(m));
            }
        }
    }
    // A full block of double rows: 8 outputs at a time (enough sums side by
    // side to keep the adders busy), turned around 4 by 4; then 4.
    if constexpr (std::is_same_v<A, double>) {
        if (rowCount == 4) {
            for (; m + 8 <= outputs; m += 8) {
                hn::Vec<decltype(d)> v[8];
                SumsSideBySide<8>(d, samples, start + m, weights + size_t(m) * size_t(taps), taps,
                                  repeats ? repeats + m : nullptr, v);
                Transpose4x4(v);
                Transpose4x4(v + 4);
                for (int32_t l = 0; l < 4; ++l) {
                    hn::StoreU(v[l], d, out + size_t(l) * outStride + size_t(m));
                    hn::StoreU(v[4 + l], d, out + size_t(l) * outStride + size_t(m) + 4);
                }
            }
            for (; m + 4 <= outputs; m += 4) {
                hn::Vec<decltype(d)> v[4];
                SumsSideBySide<4>(d, samples, start + m, weights + size_t(m) * size_t(taps), taps,
                                  repeats ? repeats + m : nullptr, v);
                Transpose4x4(v);
                for (int32_t l = 0; l < 4; ++l)
                    hn::StoreU(v[l], d, out + size_t(l) * outStride + size_t(m));
            }
        }
    }
#endif
    for (; m < outputs; ++m) {
        hn::Vec<decltype(d)> acc;
        SumsSideBySide<1>(d, samples, start + m, weights + size_t(m) * size_t(taps), taps, nullptr, &acc);
        hn::Store(acc, d, sums);
        for (int32_t l = 0; l < rowCount; ++l)
            out[size_t(l) * outStride + size_t(m)] = sums[l];
    }
}

// Widens a block of 16 rows of bytes into the lanes-across-rows layout
// (samples[x × 16 + l] = row l, sample x) through 16 × 16 byte transposes
// in 128-bit vectors: four rounds of interleaving, bytes, pairs, quads and
// eights, where a vector has 16 lanes of 32 bits; where it has 8 (AVX2),
// blocks of 8 rows through 8 × 8 transposes of the widened samples.
// Elsewhere it does nothing. Returns the columns done. Out is float or
// int32_t (the value of each byte, exactly).
template <typename Out>
int32_t WidenBlockOfBytesT(const uint8_t* first, ptrdiff_t rowStride, int32_t width, Out* samples) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    const hn::ScalableTag<float> df;
    const hn::Rebind<int32_t, decltype(df)> di;
    const hn::Full128<uint8_t> d8;
    const hn::Full128<uint16_t> d16;
    const hn::Full128<uint32_t> d32;
    const hn::Full128<uint64_t> d64;
    static_assert(hn::MaxLanes(df) == 16, "a block is 16 rows");
    using V8 = hn::Vec128<uint8_t>;
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        V8 r[16], a[16], b[16], c[16];
        for (int l = 0; l < 16; ++l)
            r[l] = hn::LoadU(d8, first + ptrdiff_t(l) * rowStride + x);
        // a[h·8 + i]: rows 2i, 2i+1 side by side for columns h·8 .. h·8+7.
        for (int i = 0; i < 8; ++i) {
            a[i] = hn::InterleaveLower(r[2 * i], r[2 * i + 1]);
            a[8 + i] = hn::InterleaveUpper(d8, r[2 * i], r[2 * i + 1]);
        }
        // b[q·4 + j]: rows 4j .. 4j+3 for columns q·4 .. q·4+3.
        for (int h = 0; h < 2; ++h)
            for (int j = 0; j < 4; ++j) {
                const auto lo = hn::BitCast(d16, a[h * 8 + 2 * j]);
                const auto hi = hn::BitCast(d16, a[h * 8 + 2 * j + 1]);
                b[(2 * h) * 4 + j] = hn::BitCast(d8, hn::InterleaveLower(lo, hi));
                b[(2 * h + 1) * 4 + j] = hn::BitCast(d8, hn::InterleaveUpper(d16, lo, hi));
            }
        // c[p·2 + k]: rows 8k .. 8k+7 for columns 2p, 2p+1.
        for (int q = 0; q < 4; ++q)
            for (int k = 0; k < 2; ++k) {
                const auto lo = hn::BitCast(d32, b[q * 4 + 2 * k]);
                const auto hi = hn::BitCast(d32, b[q * 4 + 2 * k + 1]);
                c[(2 * q) * 2 + k] = hn::BitCast(d8, hn::InterleaveLower(lo, hi));
                c[(2 * q + 1) * 2 + k] = hn::BitCast(d8, hn::InterleaveUpper(d32, lo, hi));
            }
        // Column 2p and 2p+1: all 16 rows.
        for (int p = 0; p < 8; ++p) {
            const auto lo = hn::BitCast(d64, c[p * 2]);
            const auto hi = hn::BitCast(d64, c[p * 2 + 1]);
            const V8 even = hn::BitCast(d8, hn::InterleaveLower(lo, hi));
            const V8 odd = hn::BitCast(d8, hn::InterleaveUpper(d64, lo, hi));
            if constexpr (std::is_same_v<Out, float>) {
                hn::StoreU(hn::ConvertTo(df, hn::PromoteTo(di, even)), df, samples + size_t(x + 2 * p) * 16);
                hn::StoreU(hn::ConvertTo(df, hn::PromoteTo(di, odd)), df,
                           samples + size_t(x + 2 * p + 1) * 16);
            } else {
                hn::StoreU(hn::PromoteTo(di, even), di, samples + size_t(x + 2 * p) * 16);
                hn::StoreU(hn::PromoteTo(di, odd), di, samples + size_t(x + 2 * p + 1) * 16);
            }
        }
    }
    return x;
#elif HWY_TARGET == HWY_AVX2
    // Blocks of 8 rows: 8 columns of each widened, then an 8 x 8 transpose.
    const hn::Full256<float> df;
    const hn::Full256<int32_t> di;
    const hn::Full64<uint8_t> d8;
    static_assert(hn::MaxLanes(df) == 8, "a block is 8 rows");
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        hn::Vec<decltype(df)> v[8];
        for (int l = 0; l < 8; ++l) {
            const auto row = hn::PromoteTo(di, hn::LoadU(d8, first + ptrdiff_t(l) * rowStride + x));
            // Floats are moved as they are; integers as their bits.
            if constexpr (std::is_same_v<Out, float>)
                v[l] = hn::ConvertTo(df, row);
            else
                v[l] = hn::BitCast(df, row);
        }
        Transpose8x8(v);
        for (int c = 0; c < 8; ++c) {
            if constexpr (std::is_same_v<Out, float>)
                hn::StoreU(v[c], df, samples + size_t(x + c) * 8);
            else
                hn::StoreU(hn::BitCast(di, v[c]), di, samples + size_t(x + c) * 8);
        }
    }
    return x;
#else
    (void)first;
    (void)rowStride;
    (void)width;
    (void)samples;
    return 0;
#endif
}

int32_t WidenBlockOfBytesK(const uint8_t* first, ptrdiff_t rowStride, int32_t width, float* samples) {
    return WidenBlockOfBytesT(first, rowStride, width, samples);
}
int32_t WidenBlockOfBytesIntK(const uint8_t* first, ptrdiff_t rowStride, int32_t width, int32_t* samples) {
    return WidenBlockOfBytesT(first, rowStride, width, samples);
}

size_t RowBlockF() {
    return hn::Lanes(hn::ScalableTag<float>());
}
size_t RowBlockD() {
    return hn::Lanes(hn::ScalableTag<double>());
}
void ResampleAlongRowsF(const float* samples, int32_t rowCount, int32_t outputs, const int32_t* start,
                        const float* weights, const uint8_t* repeats, int32_t taps, float* out,
                        size_t outStride) {
    AlongRowsT(samples, rowCount, outputs, start, weights, repeats, taps, out, outStride);
}
void ResampleAlongRowsD(const double* samples, int32_t rowCount, int32_t outputs, const int32_t* start,
                        const double* weights, const uint8_t* repeats, int32_t taps, double* out,
                        size_t outStride) {
    AlongRowsT(samples, rowCount, outputs, start, weights, repeats, taps, out, outStride);
}

// The second pass's sums of N vectors of columns side by side, each adding
// its taps in order: sums[j] = Σ_k rows[k × rowStride + c + j × lanes] ×
// weights[k]. One vector's additions wait on each other, N vectors' do not.
template <int N, class D, typename W>
HWY_INLINE void ColumnSumsSideBySide(D d, const hn::TFromD<D>* rows, size_t rowStride, size_t c,
                                     const W* weights, int32_t taps, hn::Vec<D>* sums) {
    using A = hn::TFromD<D>;
    const size_t lanes = hn::Lanes(d);
    for (int j = 0; j < N; ++j)
        sums[j] = hn::Zero(d);
    for (int32_t k = 0; k < taps; ++k) {
        const A* row = rows + size_t(k) * rowStride + c;
        const auto w = hn::Set(d, A(weights[k]));
#pragma GCC unroll 4
        for (int j = 0; j < N; ++j)
            sums[j] = hn::Add(sums[j], hn::Mul(hn::LoadU(d, row + size_t(j) * lanes), w));
    }
}

// Lanes follow doubles, since every sum is rounded in double: float sums
// run in half-width vectors and are widened before the rounding.
template <typename A, typename T>
void AcrossRowsT(const A* rows, size_t rowStride, int32_t columns, const A* weights, int32_t taps, double lo,
                 double hi, uint8_t* out) {
    const hn::ScalableTag<double> d64;
    const hn::Rebind<A, decltype(d64)> da;
    const hn::Rebind<int32_t, decltype(d64)> d32;
    const hn::Rebind<T, decltype(d64)> dt;
    const int32_t lanes = int32_t(hn::Lanes(d64));
    const auto half = hn::Set(d64, 0.5);
    const auto vlo = hn::Set(d64, lo);
    const auto vhi = hn::Set(d64, hi);
    auto finish = [&](hn::Vec<decltype(da)> sum, int32_t at) HWY_ATTR {
        auto x = [&] {
            if constexpr (std::is_same_v<A, float>)
                return hn::PromoteTo(d64, sum);
            else
                return sum;
        }();
        x = hn::Add(x, half);
        x = hn::IfThenElse(x > vlo, x, vlo);
        x = hn::IfThenElse(x < vhi, x, vhi);
        hn::StoreU(hn::DemoteTo(dt, hn::DemoteTo(d32, x)), dt, reinterpret_cast<T*>(out) + at);
    };
    int32_t c = 0;
    for (; c + 4 * lanes <= columns; c += 4 * lanes) {
        hn::Vec<decltype(da)> sums[4];
        ColumnSumsSideBySide<4>(da, rows, rowStride, size_t(c), weights, taps, sums);
        for (int32_t j = 0; j < 4; ++j)
            finish(sums[j], c + j * lanes);
    }
    for (; c + lanes <= columns; c += lanes) {
        hn::Vec<decltype(da)> sum;
        ColumnSumsSideBySide<1>(da, rows, rowStride, size_t(c), weights, taps, &sum);
        finish(sum, c);
    }
    for (; c < columns; ++c) {
        A sum = 0;
        for (int32_t k = 0; k < taps; ++k)
            sum += rows[size_t(k) * rowStride + size_t(c)] * weights[k];
        const T v = RoundClampOne<T>(double(sum), lo, hi);
        std::memcpy(out + size_t(c) * sizeof(T), &v, sizeof(T));
    }
}

// Float sums into bytes in full float vectors. floor(sum) + (1 where sum −
// floor(sum) ≥ 0.5) is exactly floor(sum + 0.5): the difference is exact
// (or, for −1 < sum < 0, rounds without crossing the half), and double(sum)
// + 0.5 is exact for every float sum that does not round to 0 anyway. The
// limits are integers, so clamping after the floor gives what clamping
// before the truncation gives, and a NaN still fails the first test.
void AcrossRowsFloatToBytes(const float* rows, size_t rowStride, int32_t columns, const float* weights,
                            int32_t taps, double lo, double hi, uint8_t* out) {
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    const hn::Rebind<uint8_t, decltype(d)> d8;
    const int32_t lanes = int32_t(hn::Lanes(d));
    const auto half = hn::Set(d, 0.5f);
    const auto one = hn::Set(d, 1.0f);
    const auto vlo = hn::Set(d, float(lo));
    const auto vhi = hn::Set(d, float(hi));
    // The rounded sum, held to the limits, as whole numbers in int32 lanes.
    auto whole = [&](hn::Vec<decltype(d)> sum) HWY_ATTR {
        const auto floor = hn::Floor(sum);
        auto n = hn::Add(floor, hn::IfThenZeroElse(hn::Sub(sum, floor) < half, one));
        n = hn::IfThenElse(n > vlo, n, vlo);
        n = hn::IfThenElse(n < vhi, n, vhi);
#if HWY_TARGET == HWY_AVX2
        // Whole numbers within the byte limits: the plain conversion is
        // exact, without the generic one's fix-up of out-of-range lanes.
        return hn::Vec256<int32_t>{_mm256_cvttps_epi32(n.raw)};
#else
        return hn::ConvertTo(di, n);
#endif
    };
    auto finish = [&](hn::Vec<decltype(d)> sum, int32_t at)
                      HWY_ATTR { hn::StoreU(hn::DemoteTo(d8, whole(sum)), d8, out + at); };
    int32_t c = 0;
    for (; c + 4 * lanes <= columns; c += 4 * lanes) {
        hn::Vec<decltype(d)> sums[4];
        ColumnSumsSideBySide<4>(d, rows, rowStride, size_t(c), weights, taps, sums);
#if HWY_TARGET == HWY_AVX2
        // The four vectors' bytes packed together and stored at once: the
        // packs work within 128-bit halves, leaving groups of four columns in
        // the order 0, 2, 4, 6, 1, 3, 5, 7, which one permute puts back.
        const hn::Full256<int16_t> d16;
        const hn::Full256<uint8_t> du8;
        const auto p01 = hn::ReorderDemote2To(d16, whole(sums[0]), whole(sums[1]));
        const auto p23 = hn::ReorderDemote2To(d16, whole(sums[2]), whole(sums[3]));
        const hn::Vec256<uint8_t> packed{_mm256_packus_epi16(p01.raw, p23.raw)};
        alignas(32) static constexpr int32_t kGroups[8] = {0, 4, 1, 5, 2, 6, 3, 7};
        const auto groups = hn::SetTableIndices(di, kGroups);
        hn::StoreU(hn::BitCast(du8, hn::TableLookupLanes(hn::BitCast(di, packed), groups)), du8, out + c);
#else
        for (int32_t j = 0; j < 4; ++j)
            finish(sums[j], c + j * lanes);
#endif
    }
    for (; c + lanes <= columns; c += lanes) {
        hn::Vec<decltype(d)> sum;
        ColumnSumsSideBySide<1>(d, rows, rowStride, size_t(c), weights, taps, &sum);
        finish(sum, c);
    }
    for (; c < columns; ++c) {
        float sum = 0;
        for (int32_t k = 0; k < taps; ++k)
            sum += rows[size_t(k) * rowStride + size_t(c)] * weights[k];
        out[c] = RoundClampOne<uint8_t>(double(sum), lo, hi);
    }
}

void ResampleAcrossRowsF(const float* rows, size_t rowStride, int32_t columns, const float* weights,
                         int32_t taps, double lo, double hi, uint8_t* out) {
    // The byte limits are integers within 0..255 (exact in float).
    if (lo == double(float(lo)) && hi == double(float(hi)) && lo == double(int32_t(lo)) &&
        hi == double(int32_t(hi)) && lo >= 0 && hi <= 255)
        AcrossRowsFloatToBytes(rows, rowStride, columns, weights, taps, lo, hi, out);
    else
        AcrossRowsT<float, uint8_t>(rows, rowStride, columns, weights, taps, lo, hi, out);
}
void ResampleAcrossRowsD(const double* rows, size_t rowStride, int32_t columns, const double* weights,
                         int32_t taps, double lo, double hi, uint8_t* out) {
    AcrossRowsT<double, uint16_t>(rows, rowStride, columns, weights, taps, lo, hi, out);
}

void IntegerAlongRowK(const int32_t* row, int32_t outputs, const int32_t* start, const int32_t* weightsByTap,
                      int32_t taps, int32_t bits, int16_t* out) {
    const hn::ScalableTag<int32_t> d;
    const hn::Rebind<int16_t, decltype(d)> d16;
    const int32_t lanes = int32_t(hn::Lanes(d));
    const auto one = hn::Set(d, 1);
    const auto bias = hn::Set(d, int32_t(1) << (bits - 1));
    int32_t m = 0;
    for (; m + lanes <= outputs; m += lanes) {
        auto index = hn::LoadU(d, start + m);
        auto acc = hn::Zero(d);
        const int32_t base = hn::GetLane(hn::MinOfLanes(d, index));
        const int32_t end = hn::GetLane(hn::MaxOfLanes(d, index)) + taps;
        if (end - base <= lanes) {
            // As in the floating-point pass: one load, then lane permutes.
            const auto window = hn::LoadU(d, row + base);
            index = hn::Sub(index, hn::Set(d, base));
            for (int32_t k = 0; k < taps; ++k) {
                const auto samples = hn::TableLookupLanes(window, hn::IndicesFromVec(d, index));
                acc = hn::Add(acc,
                              hn::Mul(samples, hn::LoadU(d, weightsByTap + size_t(k) * size_t(outputs) + m)));
                index = hn::Add(index, one);
            }
        } else {
            for (int32_t k = 0; k < taps; ++k) {
                const auto samples = hn::GatherIndex(d, row, index);
                acc = hn::Add(acc,
                              hn::Mul(samples, hn::LoadU(d, weightsByTap + size_t(k) * size_t(outputs) + m)));
                index = hn::Add(index, one);
            }
        }
        hn::StoreU(hn::DemoteTo(d16, hn::ShiftRightSame(hn::Add(acc, bias), bits)), d16, out + m);
    }
    for (; m < outputs; ++m) {
        int32_t acc = 0;
        for (int32_t k = 0; k < taps; ++k)
            acc += row[start[m] + k] * weightsByTap[size_t(k) * size_t(outputs) + m];
        out[m] = int16_t((int64_t(acc) + (int64_t(1) << (bits - 1))) >> bits);
    }
}

// The fixed-point first pass over a block of rows, lanes across the rows, as
// AlongRowsT.
size_t IntegerRowBlockK() {
    return hn::Lanes(hn::ScalableTag<int32_t>());
}
// Weights widened to int32; results O: int16 for 8-bit samples, int32 for
// 16-bit ones (whose caller has made sure every sum fits 32 bits).
template <typename O>
void IntegerAlongRowsT(const int32_t* samples, int32_t rowCount, int32_t outputs, const int32_t* start,
                       const int32_t* weights, const uint8_t* repeats, int32_t taps, int32_t bits, O* out,
                       size_t outStride) {
    const hn::ScalableTag<int32_t> d;
    const auto bias = hn::Set(d, int32_t(1) << (bits - 1));
    HWY_ALIGN int32_t sums[hn::MaxLanes(d)];
    int32_t m = 0;
#if HWY_TARGET == HWY_AVX2
    // A full block: the sums of 8 outputs at a time turned around by an
    // 8 x 8 transpose, so that each row's 8 outputs are one store.
    if (rowCount == 8) {
        const hn::Full256<float> df;
        const hn::Full128<int16_t> d16;
        static_assert(hn::MaxLanes(d) == 8, "a block is 8 rows");
        for (; m + 8 <= outputs; m += 8) {
            hn::Vec<decltype(d)> acc[8];
            SumsSideBySide<8>(d, samples, start + m, weights + size_t(m) * size_t(taps), taps,
                              repeats ? repeats + m : nullptr, acc);
            hn::Vec<decltype(df)> v[8];
            for (int32_t o = 0; o < 8; ++o)
                v[o] = hn::BitCast(df, hn::ShiftRightSame(hn::Add(acc[o], bias), bits));
            Transpose8x8(v);
            // Row l's outputs m .. m + 7. Narrowed results lie well inside
            // int16, so narrowing keeps them as the portable cast does.
            for (int32_t l = 0; l < 8; ++l) {
                if constexpr (sizeof(O) == 2)
                    hn::StoreU(hn::DemoteTo(d16, hn::BitCast(d, v[l])), d16,
                               out + size_t(l) * outStride + size_t(m));
                else
                    hn::StoreU(hn::BitCast(d, v[l]), d, out + size_t(l) * outStride + size_t(m));
            }
        }
    }
#endif
    for (; m < outputs; ++m) {
        hn::Vec<decltype(d)> acc;
        SumsSideBySide<1>(d, samples, start + m, weights + size_t(m) * size_t(taps), taps, nullptr, &acc);
        hn::Store(hn::ShiftRightSame(hn::Add(acc, bias), bits), d, sums);
        for (int32_t l = 0; l < rowCount; ++l)
            out[size_t(l) * outStride + size_t(m)] = O(sums[l]);
    }
}

void IntegerAlongRowsK(const int32_t* samples, int32_t rowCount, int32_t outputs, const int32_t* start,
                       const int32_t* weights, const uint8_t* repeats, int32_t taps, int32_t bits,
                       int16_t* out, size_t outStride) {
    IntegerAlongRowsT(samples, rowCount, outputs, start, weights, repeats, taps, bits, out, outStride);
}
void IntegerAlongRows32K(const int32_t* samples, int32_t rowCount, int32_t outputs, const int32_t* start,
                         const int32_t* weights, const uint8_t* repeats, int32_t taps, int32_t bits,
                         int32_t* out, size_t outStride) {
    IntegerAlongRowsT(samples, rowCount, outputs, start, weights, repeats, taps, bits, out, outStride);
}

// 16-bit samples: the first pass's int32 rows, int32 weights, every sum
// inside 32 bits (the caller's check); results held to [lo, hi] as 16-bit
// samples.
void IntegerAcrossRows32K(const int32_t* rows, size_t rowStride, int32_t columns, const int32_t* weights,
                          int32_t taps, int32_t bits, int32_t lo, int32_t hi, uint16_t* out) {
    const hn::ScalableTag<int32_t> d;
    const hn::Rebind<uint16_t, decltype(d)> d16;
    const int32_t lanes = int32_t(hn::Lanes(d));
    const auto bias = hn::Set(d, int32_t(1) << (bits - 1));
    const auto vlo = hn::Set(d, lo);
    const auto vhi = hn::Set(d, hi);
    auto finish = [&](hn::Vec<decltype(d)> sum, int32_t at) HWY_ATTR {
        auto v = hn::ShiftRightSame(hn::Add(sum, bias), bits);
        // v ≤ lo gives lo, v > hi gives hi, as the portable clamp.
        v = hn::IfThenElse(v > vlo, v, vlo);
        v = hn::IfThenElse(v > vhi, vhi, v);
        hn::StoreU(hn::DemoteTo(d16, v), d16, out + at);
    };
    int32_t c = 0;
    for (; c + 4 * lanes <= columns; c += 4 * lanes) {
        hn::Vec<decltype(d)> sums[4];
        ColumnSumsSideBySide<4>(d, rows, rowStride, size_t(c), weights, taps, sums);
        for (int32_t j = 0; j < 4; ++j)
            finish(sums[j], c + j * lanes);
    }
    for (; c + lanes <= columns; c += lanes) {
        hn::Vec<decltype(d)> sum;
        ColumnSumsSideBySide<1>(d, rows, rowStride, size_t(c), weights, taps, &sum);
        finish(sum, c);
    }
    for (; c < columns; ++c) {
        int64_t sum = 0;
        for (int32_t k = 0; k < taps; ++k)
            sum += int64_t(weights[k]) * int64_t(rows[size_t(k) * rowStride + size_t(c)]);
        const int64_t v = (sum + (int64_t(1) << (bits - 1))) >> bits;
        out[c] = uint16_t(v <= lo ? lo : (v > hi ? hi : v));
    }
}

// Widens a block of 4 rows of 16-bit samples into double lanes across the
// rows (AVX2; elsewhere nothing). Returns the columns done.
int32_t WidenBlockOfWordsDK(const uint16_t* first, ptrdiff_t rowStride, int32_t width, double* samples) {
#if HWY_TARGET == HWY_AVX2
    const hn::Full256<double> dd;
    const hn::Full128<int32_t> di;
    const hn::Full64<uint16_t> d16;
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        hn::Vec<decltype(dd)> v[4];
        for (int l = 0; l < 4; ++l)
            v[l] = hn::PromoteTo(dd, hn::PromoteTo(di, hn::LoadU(d16, first + ptrdiff_t(l) * rowStride + x)));
        Transpose4x4(v);
        for (int c = 0; c < 4; ++c)
            hn::StoreU(v[c], dd, samples + size_t(x + c) * 4);
    }
    return x;
#else
    (void)first;
    (void)rowStride;
    (void)width;
    (void)samples;
    return 0;
#endif
}

// Widens a block of 8 rows of 16-bit samples into int32 lanes across the
// rows (AVX2; elsewhere nothing). Returns the columns done.
int32_t WidenBlockOfWordsK(const uint16_t* first, ptrdiff_t rowStride, int32_t width, int32_t* samples) {
#if HWY_TARGET == HWY_AVX2
    const hn::Full256<float> df;
    const hn::Full256<int32_t> di;
    const hn::Full128<uint16_t> d16;
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        hn::Vec<decltype(df)> v[8];
        for (int l = 0; l < 8; ++l)
            v[l] = hn::BitCast(df, hn::PromoteTo(di, hn::LoadU(d16, first + ptrdiff_t(l) * rowStride + x)));
        Transpose8x8(v);
        for (int c = 0; c < 8; ++c)
            hn::StoreU(hn::BitCast(di, v[c]), di, samples + size_t(x + c) * 8);
    }
    return x;
#else
    (void)first;
    (void)rowStride;
    (void)width;
    (void)samples;
    return 0;
#endif
}

void IntegerAcrossRowsK(const int16_t* rows, size_t rowStride, int32_t columns, const int16_t* weights,
                        int32_t taps, int32_t bits, int32_t lo, int32_t hi, uint8_t* out) {
    const hn::ScalableTag<int32_t> d;
    const hn::Rebind<int16_t, decltype(d)> d16;
    const hn::Rebind<uint8_t, decltype(d)> d8;
    const int32_t lanes = int32_t(hn::Lanes(d));
    const auto bias = hn::Set(d, int32_t(1) << (bits - 1));
    const auto vlo = hn::Set(d, lo);
    const auto vhi = hn::Set(d, hi);
    int32_t c = 0;
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
    {
        // Two taps per widening multiply-add: rows k and k + 1 interleaved
        // against the weight pair. The 32-bit sums come out in the lane order
        // of the interleave, which the 128-bit-block packing puts back in
        // column order. Integer sums, so any order gives the same values.
        const hn::ScalableTag<int16_t> dw;
        const hn::RepartitionToWide<decltype(dw)> dl;
        const hn::Rebind<uint8_t, decltype(dw)> db;
        const int32_t wide = int32_t(hn::Lanes(dw));
        const auto zero16 = hn::Zero(dw);
        const auto lbias = hn::Set(dl, int32_t(1) << (bits - 1));
        const auto llo = hn::Set(dl, lo), lhi = hn::Set(dl, hi);
        for (; c + wide <= columns; c += wide) {
            auto lo0 = hn::Zero(dl), lo1 = hn::Zero(dl), hi0 = hn::Zero(dl), hi1 = hn::Zero(dl);
            int32_t k = 0;
            for (; k + 1 < taps; k += 2) {
                const auto x = hn::LoadU(dw, rows + size_t(k) * rowStride + size_t(c));
                const auto y = hn::LoadU(dw, rows + size_t(k + 1) * rowStride + size_t(c));
                const int32_t pair =
                    int32_t(uint32_t(uint16_t(weights[k])) | (uint32_t(uint16_t(weights[k + 1])) << 16));
                const auto w = hn::BitCast(dw, hn::Set(dl, pair));
                lo0 = hn::ReorderWidenMulAccumulate(dl, hn::InterleaveLower(dw, x, y), w, lo0, lo1);
                hi0 = hn::ReorderWidenMulAccumulate(dl, hn::InterleaveUpper(dw, x, y), w, hi0, hi1);
            }
            if (k < taps) {
                const auto x = hn::LoadU(dw, rows + size_t(k) * rowStride + size_t(c));
                const auto w = hn::BitCast(dw, hn::Set(dl, int32_t(uint32_t(uint16_t(weights[k])))));
                lo0 = hn::ReorderWidenMulAccumulate(dl, hn::InterleaveLower(dw, x, zero16), w, lo0, lo1);
                hi0 = hn::ReorderWidenMulAccumulate(dl, hn::InterleaveUpper(dw, x, zero16), w, hi0, hi1);
            }
            auto vl = hn::ShiftRightSame(hn::Add(hn::RearrangeToOddPlusEven(lo0, lo1), lbias), bits);
            auto vh = hn::ShiftRightSame(hn::Add(hn::RearrangeToOddPlusEven(hi0, hi1), lbias), bits);
            // v ≤ lo gives lo, v > hi gives hi, as the portable clamp.
            vl = hn::IfThenElse(vl > llo, vl, llo);
            vl = hn::IfThenElse(vl > lhi, lhi, vl);
            vh = hn::IfThenElse(vh > llo, vh, llo);
            vh = hn::IfThenElse(vh > lhi, lhi, vh);
            hn::StoreU(hn::DemoteTo(db, hn::ReorderDemote2To(dw, vl, vh)), db, out + c);
        }
    }
#endif
    for (; c + lanes <= columns; c += lanes) {
        auto sum = hn::Zero(d);
        for (int32_t k = 0; k < taps; ++k)
            sum = hn::Add(sum,
                          hn::Mul(hn::PromoteTo(d, hn::LoadU(d16, rows + size_t(k) * rowStride + size_t(c))),
                                  hn::Set(d, int32_t(weights[k]))));
        auto v = hn::ShiftRightSame(hn::Add(sum, bias), bits);
        // v ≤ lo gives lo, v > hi gives hi, as the portable clamp.
        v = hn::IfThenElse(v > vlo, v, vlo);
        v = hn::IfThenElse(v > vhi, vhi, v);
        hn::StoreU(hn::DemoteTo(d8, v), d8, out + c);
    }
    for (; c < columns; ++c) {
        int32_t sum = 0;
        for (int32_t k = 0; k < taps; ++k)
            sum += int32_t(weights[k]) * int32_t(rows[size_t(k) * rowStride + size_t(c)]);
        const int64_t v = (int64_t(sum) + (int64_t(1) << (bits - 1))) >> bits;
        out[c] = uint8_t(v <= lo ? lo : (v > hi ? hi : v));
    }
}

} // namespace HWY_NAMESPACE
} // namespace stng
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace stng {

HWY_EXPORT(ResampleAlongRowF);
HWY_EXPORT(ResampleAlongRowD);
HWY_EXPORT(RowBlockF);
HWY_EXPORT(WidenBlockOfBytesK);
HWY_EXPORT(WidenBlockOfBytesIntK);
HWY_EXPORT(RowBlockD);
HWY_EXPORT(ResampleAlongRowsF);
HWY_EXPORT(ResampleAlongRowsD);
HWY_EXPORT(ResampleAcrossRowsF);
HWY_EXPORT(ResampleAcrossRowsD);
HWY_EXPORT(IntegerAlongRowK);
HWY_EXPORT(IntegerAcrossRowsK);
HWY_EXPORT(IntegerRowBlockK);
HWY_EXPORT(IntegerAlongRowsK);
HWY_EXPORT(IntegerAlongRows32K);
HWY_EXPORT(IntegerAcrossRows32K);
HWY_EXPORT(WidenBlockOfWordsK);
HWY_EXPORT(WidenBlockOfWordsDK);

namespace kernels {

void ResampleAlongRow(const float* row, int32_t outputs, const int32_t* start, const float* weightsByTap,
                      int32_t taps, float* out) {
    STNG_DISPATCH_UP_TO_AVX2(ResampleAlongRowF)(row, outputs, start, weightsByTap, taps, out);
}
void ResampleAlongRow(const double* row, int32_t outputs, const int32_t* start, const double* weightsByTap,
                      int32_t taps, double* out) {
    STNG_DISPATCH_UP_TO_AVX2(ResampleAlongRowD)(row, outputs, start, weightsByTap, taps, out);
}
int32_t WidenBlockOfBytes(const uint8_t* first, ptrdiff_t rowStride, int32_t width, float* samples) {
    return STNG_DISPATCH_UP_TO_AVX2(WidenBlockOfBytesK)(first, rowStride, width, samples);
}
int32_t WidenBlockOfBytes(const uint8_t* first, ptrdiff_t rowStride, int32_t width, int32_t* samples) {
    return STNG_DISPATCH_UP_TO_AVX2(WidenBlockOfBytesIntK)(first, rowStride, width, samples);
}
size_t ResampleRowBlock(float) {
    return STNG_DISPATCH_UP_TO_AVX2(RowBlockF)();
}
size_t ResampleRowBlock(double) {
    return STNG_DISPATCH_UP_TO_AVX2(RowBlockD)();
}
void ResampleAlongRows(const float* samples, int32_t rowCount, int32_t outputs, const int32_t* start,
                       const float* weights, const uint8_t* repeats, int32_t taps, float* out,
                       size_t outStride) {
    STNG_DISPATCH_UP_TO_AVX2(ResampleAlongRowsF)
    (samples, rowCount, outputs, start, weights, repeats, taps, out, outStride);
}
void ResampleAlongRows(const double* samples, int32_t rowCount, int32_t outputs, const int32_t* start,
                       const double* weights, const uint8_t* repeats, int32_t taps, double* out,
                       size_t outStride) {
    STNG_DISPATCH_UP_TO_AVX2(ResampleAlongRowsD)
    (samples, rowCount, outputs, start, weights, repeats, taps, out, outStride);
}

void ResampleAcrossRows(const float* rows, size_t rowStride, int32_t columns, const float* weights,
                        int32_t taps, double lo, double hi, uint8_t* out) {
    STNG_DISPATCH_UP_TO_AVX2(ResampleAcrossRowsF)(rows, rowStride, columns, weights, taps, lo, hi, out);
}
void ResampleAcrossRows(const double* rows, size_t rowStride, int32_t columns, const double* weights,
                        int32_t taps, double lo, double hi, uint8_t* out) {
    STNG_DISPATCH_UP_TO_AVX2(ResampleAcrossRowsD)(rows, rowStride, columns, weights, taps, lo, hi, out);
}
void IntegerAlongRow(const int32_t* row, int32_t outputs, const int32_t* start, const int32_t* weightsByTap,
                     int32_t taps, int32_t bits, int16_t* out) {
    STNG_DISPATCH_UP_TO_AVX2(IntegerAlongRowK)(row, outputs, start, weightsByTap, taps, bits, out);
}
size_t IntegerRowBlock() {
    return STNG_DISPATCH_UP_TO_AVX2(IntegerRowBlockK)();
}
void IntegerAlongRows(const int32_t* samples, int32_t rowCount, int32_t outputs, const int32_t* start,
                      const int32_t* weights, const uint8_t* repeats, int32_t taps, int32_t bits,
                      int16_t* out, size_t outStride) {
    STNG_DISPATCH_UP_TO_AVX2(IntegerAlongRowsK)
    (samples, rowCount, outputs, start, weights, repeats, taps, bits, out, outStride);
}
void IntegerAlongRows(const int32_t* samples, int32_t rowCount, int32_t outputs, const int32_t* start,
                      const int32_t* weights, const uint8_t* repeats, int32_t taps, int32_t bits,
                      int32_t* out, size_t outStride) {
    STNG_DISPATCH_UP_TO_AVX2(IntegerAlongRows32K)
    (samples, rowCount, outputs, start, weights, repeats, taps, bits, out, outStride);
}
void IntegerAcrossRows(const int32_t* rows, size_t rowStride, int32_t columns, const int32_t* weights,
                       int32_t taps, int32_t bits, int32_t lo, int32_t hi, uint16_t* out) {
    STNG_DISPATCH_UP_TO_AVX2(IntegerAcrossRows32K)
    (rows, rowStride, columns, weights, taps, bits, lo, hi, out);
}
int32_t WidenBlockOfWords(const uint16_t* first, ptrdiff_t rowStride, int32_t width, double* samples) {
    return STNG_DISPATCH_UP_TO_AVX2(WidenBlockOfWordsDK)(first, rowStride, width, samples);
}
int32_t WidenBlockOfWords(const uint16_t* first, ptrdiff_t rowStride, int32_t width, int32_t* samples) {
    return STNG_DISPATCH_UP_TO_AVX2(WidenBlockOfWordsK)(first, rowStride, width, samples);
}
// The 8-bit shrink's pass across rows takes its AVX-512 build where there is
// one: twice the columns per multiply-add paid there (quality 0 on an
// AVX-512 EPYC: 3.8 % of the job on AVX2, 2.2 % on AVX-512). It answers no
// block size, so it needs no partner kernel on the same instruction set.
void IntegerAcrossRows(const int16_t* rows, size_t rowStride, int32_t columns, const int16_t* weights,
                       int32_t taps, int32_t bits, int32_t lo, int32_t hi, uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(IntegerAcrossRowsK)(rows, rowStride, columns, weights, taps, bits, lo, hi, out);
}

} // namespace kernels
} // namespace stng

#endif // HWY_ONCE
