// The fractal zoom's vector loops, compiled once per instruction set.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "stng_core/zoom_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "stng_core/simd_dispatch.h"
#include "stng_core/zoom_kernels.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

HWY_BEFORE_NAMESPACE();
namespace stng {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using kernels::kZoomWindowLeft;
using kernels::kZoomWindowRows;
using kernels::kZoomWindowStride;
using kernels::kZoomWindowTop;
using kernels::ZoomFinishSettings;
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

#if HWY_TARGET == HWY_SCALAR
int64_t SearchWindow8(const uint8_t* S, const uint8_t* M, const uint16_t* P, ptrdiff_t stride,
                      const int32_t* range, const ZoomWindowRow* rows, const int8_t* ranks) {
    return SearchWindowT<uint8_t, uint16_t, int32_t>(S, M, P, stride, range, rows, ranks);
}
#else
// The window's rows, nearest first, so that an early good candidate bounds
// the rest.
constexpr int8_t kNearestRowsFirst[kZoomWindowRows] = {8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15, 0};

// One vector of positions: lanes [0, countA) are the positions firstA ..
// of window row rowA, lanes [countA, countA + countB) those from firstB on
// of row rowB.
struct WindowLanes {
    int8_t rowA, firstA, countA, rowB, firstB, countB;
};

// The whole window in 16 lanes: row dy = +-k holds the 16 - 2k positions
// from dx = k - 7 on (dy = -8 the one position dx = 0), so rows k and 8 - k
// fill a vector together. Nine vectors for the 129 positions instead of
// sixteen, nearest rows first.
constexpr WindowLanes kPackedWindow[] = {
    {8, -7, 16, 8, 0, 0},    {9, -6, 14, 15, 0, 2}, {7, -6, 14, 1, 0, 2},
    {10, -5, 12, 14, -1, 4}, {6, -5, 12, 2, -1, 4}, {11, -4, 10, 13, -2, 6},
    {5, -4, 10, 3, -2, 6},   {12, -3, 8, 4, -3, 8}, {0, 0, 1, 0, 0, 0},
};
constexpr bool PackedWindowIsWhole() {
    int cells[kZoomWindowRows] = {};
    for (const WindowLanes& v : kPackedWindow) {
        if (v.countA + v.countB > 16) return false;
        cells[v.rowA] += v.countA;
        cells[v.rowB] += v.countB;
    }
    for (int r = 0; r < kZoomWindowRows; ++r) {
        const int k = r - 8 < 0 ? 8 - r : r - 8;
        if (cells[r] != (r == 0 ? 1 : 16 - 2 * k)) return false;
    }
    return true;
}
static_assert(PackedWindowIsWhole(), "the packed vectors cover every row of the window once");

// The rows of the whole window: row dy = +-k holds the positions from dx =
// k - 7 on, dy = -8 only dx = 0.
struct WholeWindowRows {
    ZoomWindowRow rows[kZoomWindowRows];
};
constexpr WholeWindowRows MakeWholeWindowRows() {
    WholeWindowRows w{};
    for (int r = 0; r < kZoomWindowRows; ++r) {
        const int k = r - 8 < 0 ? 8 - r : r - 8;
        w.rows[r] = r == 0 ? ZoomWindowRow{0, 1} : ZoomWindowRow{int8_t(k - 7), int8_t(16 - 2 * k)};
    }
    return w;
}
constexpr WholeWindowRows kWholeWindow = MakeWholeWindowRows();

// Whether the rows are the whole window (the block lies far enough inside
// the image for every candidate).
inline bool IsWholeWindow(const ZoomWindowRow* rows) {
    return std::memcmp(rows, kWholeWindow.rows, sizeof(kWholeWindow.rows)) == 0;
}

// 8-bit samples. Every difference (s - m) + M - S lies in [-510, 510], so
// the differences run in 16-bit lanes and each pair of squares that the
// score adds (or halves, or quarters) together is one widening
// multiply-add into 32 bits. The 32-bit sums come out in the lane order of
// the 16-bit interleave; the penalty and the ranks are put in the same order
// by the same interleave.
//
// A vector is scored in two steps: the inner rows of the block (weights 1
// and 1/2) with the penalty, then the edge rows. When every lane's partial
// key is above that lane's best key so far, every candidate of the vector
// scores more than one already scored (no term is negative), and the edge
// rows are skipped: the same minimum with less work. The best keys stay one
// per lane and are reduced once per window: the bound is looser than the
// best of all lanes, but no vector waits for a reduction across the lanes
// of the one before.
// `bytes(p)` gives the lanes' samples at p + the lanes' offsets, widened;
// `rank16` the lanes' ranks (negative: no candidate); `p16()` the lanes'
// penalties as they are read (called only when there is a penalty).
template <class D16, class V16, class Bytes, class Penalty16>
HWY_INLINE void ScoreVector8(D16 d16, const V16* a, const uint8_t* S, const uint8_t* M, bool withPenalty,
                             ptrdiff_t stride, const Bytes& bytes, V16 rank16, const Penalty16& p16,
                             hn::Vec<hn::RepartitionToWide<D16>>& best) {
    const hn::RepartitionToWide<D16> d32;
    const auto zero16 = hn::Zero(d16);
    const auto zero32 = hn::Zero(d32);
    const auto one = hn::Set(d32, 1), two = hn::Set(d32, 2);
    auto squares = [&](V16 x, V16 y, auto& lo, auto& hi) HWY_ATTR {
        const auto zl = hn::InterleaveLower(d16, x, y), zu = hn::InterleaveUpper(d16, x, y);
        auto s1 = zero32;
        lo = hn::RearrangeToOddPlusEven(hn::ReorderWidenMulAccumulate(d32, zl, zl, zero32, s1), s1);
        auto s2 = zero32;
        hi = hn::RearrangeToOddPlusEven(hn::ReorderWidenMulAccumulate(d32, zu, zu, zero32, s2), s2);
    };
    const auto mean = bytes(M);
    auto diff = [&](int q, int c) HWY_ATTR {
        return hn::Sub(hn::Add(a[4 * q + c], mean), bytes(S + ptrdiff_t(2 * q) * stride + 2 * c));
    };
    const auto rankSign = hn::BroadcastSignBit(rank16);
    const auto rankLo = hn::BitCast(d32, hn::InterleaveLower(d16, rank16, rankSign));
    const auto rankHi = hn::BitCast(d32, hn::InterleaveUpper(d16, rank16, rankSign));

    hn::Vec<decltype(d32)> totalLo = zero32, totalHi = zero32;
    if (withPenalty) {
        const auto pv = hn::BitCast(d16, p16());
        totalLo = hn::BitCast(d32, hn::InterleaveLower(d16, pv, zero16));
        totalHi = hn::BitCast(d32, hn::InterleaveUpper(d16, pv, zero16));
    }
    // The inner rows (q = 1, 2): their ends by 1/2, their middle pair by 1.
    for (int q = 1; q <= 2; ++q) {
        hn::Vec<decltype(d32)> endsLo, endsHi, midLo, midHi;
        squares(diff(q, 0), diff(q, 3), endsLo, endsHi);
        squares(diff(q, 1), diff(q, 2), midLo, midHi);
        totalLo = hn::Add(totalLo, hn::Add(hn::ShiftRight<1>(hn::Add(endsLo, one)), midLo));
        totalHi = hn::Add(totalHi, hn::Add(hn::ShiftRight<1>(hn::Add(endsHi, one)), midHi));
    }
    // Lanes of no candidate have a negative rank.
    const auto outLo = hn::Lt(rankLo, zero32), outHi = hn::Lt(rankHi, zero32);
    {
        // Each lane against its own lane of the best keys so far: every one
        // of those is a candidate already scored, so a lane above it loses.
        const auto loseLo = hn::Or(outLo, hn::Lt(best, hn::Add(hn::ShiftLeft<7>(totalLo), rankLo)));
        const auto loseHi = hn::Or(outHi, hn::Lt(best, hn::Add(hn::ShiftLeft<7>(totalHi), rankHi)));
        if (hn::AllTrue(d32, hn::And(loseLo, loseHi))) return;
    }
    // The edge rows (q = 0, 3): their middle pair by 1/2, corners by 1/4.
    for (int q = 0; q <= 3; q += 3) {
        hn::Vec<decltype(d32)> endsLo, endsHi, midLo, midHi;
        squares(diff(q, 0), diff(q, 3), endsLo, endsHi);
        squares(diff(q, 1), diff(q, 2), midLo, midHi);
        totalLo = hn::Add(totalLo, hn::Add(hn::ShiftRight<1>(hn::Add(midLo, one)),
                                           hn::ShiftRight<2>(hn::Add(endsLo, two))));
        totalHi = hn::Add(totalHi, hn::Add(hn::ShiftRight<1>(hn::Add(midHi, one)),
                                           hn::ShiftRight<2>(hn::Add(endsHi, two))));
    }
    const auto none = hn::Set(d32, std::numeric_limits<int32_t>::max());
    const auto keyLo = hn::IfThenElse(outLo, none, hn::Add(hn::ShiftLeft<7>(totalLo), rankLo));
    const auto keyHi = hn::IfThenElse(outHi, none, hn::Add(hn::ShiftLeft<7>(totalHi), rankHi));
    best = hn::Min(best, hn::Min(keyLo, keyHi));
}

// One vector of 16 lanes: the positions of one window row, or (kPacked) of
// two rows side by side.
template <bool kPacked, class D16, class V16>
HWY_INLINE void ScoreLanes8(D16 d16, const V16* a, const uint8_t* S, const uint8_t* M, const uint16_t* P,
                            ptrdiff_t stride, ptrdiff_t atA, ptrdiff_t atB, const int8_t* rankA,
                            const int8_t* rankB, int32_t countA, int32_t valid,
                            hn::Vec<hn::RepartitionToWide<D16>>& best) {
    const hn::Rebind<uint8_t, D16> d8;
    const hn::Rebind<int8_t, D16> di8;
    const hn::Rebind<uint16_t, D16> du16;
    // Lanes below countA from row A, the others from row B (read from
    // countA positions before its first, so that its lanes line up).
    const auto fromA8 = hn::FirstN(d8, size_t(countA));
    auto bytes = [&](const uint8_t* p) HWY_ATTR {
        if constexpr (kPacked)
            return hn::PromoteTo(d16, hn::IfThenElse(fromA8, hn::LoadU(d8, p + atA), hn::LoadU(d8, p + atB)));
        else
            return hn::PromoteTo(d16, hn::LoadU(d8, p + atA));
    };
    hn::Vec<decltype(di8)> rank8;
    if constexpr (kPacked)
        rank8 = hn::IfThenElse(hn::FirstN(di8, size_t(countA)), hn::LoadU(di8, rankA), hn::LoadU(di8, rankB));
    else
        rank8 = hn::LoadU(di8, rankA);
    const auto rank16 =
        hn::IfThenElse(hn::FirstN(d16, size_t(valid)), hn::PromoteTo(d16, rank8), hn::Set(d16, int16_t(-1)));
    auto p16 = [&]() HWY_ATTR {
        if constexpr (kPacked)
            return hn::IfThenElse(hn::FirstN(du16, size_t(countA)), hn::LoadU(du16, P + atA),
                                  hn::LoadU(du16, P + atB));
        else
            return hn::LoadU(du16, P + atA);
    };
    ScoreVector8(d16, a, S, M, P != nullptr, stride, bytes, rank16, p16, best);
}

#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
// On 512-bit vectors the window runs 32 candidates at a time: the lower half
// of a vector holds the packed vector 2n, the upper half the packed vector
// 2n + 1, so that the 128 positions of rows dy = -7 .. 7 take four vectors
// and the window's one position of its top row is scored on its own. Each
// half reads two runs (its two rows); a window cut at the image's edges
// keeps the same runs with fewer lanes, read by masked loads. The scores are
// the same sums lane by lane, so the same smallest key. With 32 candidates a
// vector the inner rows' early exit almost never passed (0.5 % of the
// vectors on the photograph), so every vector is scored in full, without the
// branch.
constexpr size_t kWideVectors = (std::size(kPackedWindow) - 1) / 2;
constexpr size_t kWideRuns = 4 * kWideVectors; // run k of vector n is n * 4 + k
constexpr bool PackedPairsAreWhole() {
    for (size_t n = 0; n < 2 * kWideVectors; ++n)
        if (kPackedWindow[n].countA + kPackedWindow[n].countB != 16) return false;
    const WindowLanes& last = kPackedWindow[2 * kWideVectors];
    return 2 * kWideVectors + 1 == std::size(kPackedWindow) && last.rowA == 0 && last.firstA == 0 &&
           last.countA == 1 && last.countB == 0;
}
static_assert(PackedPairsAreWhole(), "four whole pairs of packed vectors and the top row's one position");

// The runs of the four vectors for some window rows: for each, the window
// row (dy - kZoomWindowTop) and position dx that lane 0 would read, the
// same place in the rank table, and the lanes that are candidates of the
// rows. An empty run reads nothing; its places are the block's own. A window
// cut at the image's edges keeps the whole window's runs with fewer lanes.
struct WideLayout {
    ptrdiff_t row[kWideRuns];
    ptrdiff_t dx[kWideRuns];
    ptrdiff_t rank[kWideRuns];
    uint32_t mask[kWideRuns];
};
constexpr WideLayout MakeWideLayout(const ZoomWindowRow* rows) {
    WideLayout l{};
    // Lanes laneFirst .. laneFirst + lanes - 1 of the half at `base` are the
    // positions first .. of window row `row`.
    auto run = [&](size_t k, int32_t row, int32_t first, int32_t laneFirst, int32_t lanes, int32_t base) {
        const int32_t f = rows[row].first, n = rows[row].count;
        const int32_t lo = laneFirst + std::clamp(f - first, 0, lanes);
        const int32_t hi = laneFirst + std::clamp(f + n - first, 0, lanes);
        const bool empty = n <= 0 || hi <= lo;
        const int32_t dx = first - laneFirst - base;
        l.row[k] = empty ? -kZoomWindowTop : row;
        l.dx[k] = empty ? 0 : dx;
        l.rank[k] = empty ? -kZoomWindowLeft : row * kZoomWindowStride - kZoomWindowLeft + dx;
        l.mask[k] = empty ? 0u : ((1u << hi) - (1u << lo)) << base;
    };
    for (size_t n = 0; n < kWideVectors; ++n)
        for (int h = 0; h < 2; ++h) {
            const WindowLanes& v = kPackedWindow[2 * n + size_t(h)];
            run(4 * n + size_t(2 * h), v.rowA, v.firstA, 0, v.countA, 16 * h);
            run(4 * n + size_t(2 * h) + 1, v.rowB, v.firstB, v.countA, v.countB, 16 * h);
        }
    return l;
}
constexpr WideLayout kWholeWideLayout = MakeWideLayout(kWholeWindow.rows);

// Whether every position of the rows lies in the whole window (the layout
// covers only those).
inline bool InsideWholeWindow(const ZoomWindowRow* rows) {
    for (int r = 0; r < kZoomWindowRows; ++r) {
        const ZoomWindowRow& w = kWholeWindow.rows[r];
        if (rows[r].count > 0 &&
            (rows[r].first < w.first || rows[r].first + rows[r].count > w.first + w.count))
            return false;
    }
    return true;
}

// The vectors' samples. Reading each of a vector's 16 samples per candidate
// from its four runs by masked loads, then pairing the squares by
// interleaves, kept the AVX-512 EPYC's shuffle and masked-load ports busy
// (72 masked loads and 16 interleaves a vector). Instead, for each row q of
// the domain blocks, each half's two runs are read as one 32-byte region:
// run A's bytes from its first position, run B's (by one masked load) from
// byte cA + 6 on, so that both runs' positions and the six samples after
// them fit (cA + 6 + cB + 6 = 28). Widened to 16 bits, the region is the
// table of one permute per pair of columns that the score rounds together
// (2c and 2c'), which lays each candidate's two samples side by side: one
// multiply-add gives the pair's sum of squares for 16 candidates. A whole
// window reads run A's region by a plain load when rows have at least 32
// samples: it may read 31 samples past run A's first position, into the
// next row (no position of a whole window lies in the image's last 7 rows).
struct PairedLayout {
    // Per vector and half: run A's window row and first position, run B's,
    // and run B's bytes in the region.
    ptrdiff_t rowA[kWideVectors][2], dxA[kWideVectors][2], rowB[kWideVectors][2], dxB[kWideVectors][2];
    uint32_t maskB[kWideVectors][2];
    int32_t shiftB[kWideVectors][2];
    // Per vector, half and pair (0: columns 0 and 6, 1: columns 2 and 4):
    // lane 2i the sample of column 2c of candidate i, lane 2i + 1 of 2c';
    // pair 2: the candidate's own position twice (its block mean).
    uint16_t index[kWideVectors][2][3][32];
};
constexpr PairedLayout MakePairedLayout() {
    PairedLayout l{};
    for (size_t n = 0; n < kWideVectors; ++n)
        for (int h = 0; h < 2; ++h) {
            const WindowLanes& v = kPackedWindow[2 * n + size_t(h)];
            const int32_t shift = v.countA + 6;
            l.rowA[n][h] = v.rowA;
            l.dxA[n][h] = v.firstA;
            // An empty run B reads nothing; its place is run A's.
            l.rowB[n][h] = v.countB > 0 ? v.rowB : v.rowA;
            l.dxB[n][h] = v.countB > 0 ? v.firstB : v.firstA;
            l.shiftB[n][h] = shift;
            l.maskB[n][h] = v.countB > 0 ? (1u << (shift + v.countB + 6)) - (1u << shift) : 0u;
            constexpr int kColumns[3][2] = {{0, 3}, {1, 2}, {0, 0}};
            for (int pair = 0; pair < 3; ++pair)
                for (int i = 0; i < 16; ++i) {
                    const int at = i < v.countA ? i : shift + (i - v.countA);
                    l.index[n][h][pair][2 * i] = uint16_t(at + (pair < 2 ? 2 * kColumns[pair][0] : 0));
                    l.index[n][h][pair][2 * i + 1] = uint16_t(at + (pair < 2 ? 2 * kColumns[pair][1] : 0));
                }
        }
    return l;
}
constexpr PairedLayout kPairedLayout = MakePairedLayout();
constexpr bool PairedRegionsFit() {
    for (size_t n = 0; n < 2 * kWideVectors; ++n)
        if (kPackedWindow[n].countA + 6 + kPackedWindow[n].countB + 6 > 32) return false;
    return true;
}
static_assert(PairedRegionsFit(), "each half's two runs and their six next samples fit 32 bytes");

// Vector n of the whole window: 16 candidates per half h, scored in 32-bit
// lanes. `pairs[q][p]`: range values a[4q + c] and a[4q + c'] of pair p side
// by side. rank and mask: the wide layout's (two runs per half).
// kCut: the window is cut at the image's edges (or its rows are too short
// to read past): the regions are read by masked loads too, of the bytes of
// the rows' own candidates and the six after each (inside its domain
// block), so nothing outside the image is touched.
template <bool kCut>
HWY_INLINE void ScorePaired8(const __m512i (*pairs)[2], const uint8_t* S, const uint8_t* M, const uint16_t* P,
                             ptrdiff_t stride, const int8_t* ranks, size_t n, const ptrdiff_t* region,
                             const ptrdiff_t* at, const ptrdiff_t* rank, const uint32_t* mask,
                             __m512i& best) {
    const PairedLayout& l = kPairedLayout;
    // A lane's byte and the six after it.
    auto spread = [](uint32_t m) {
        m |= m << 1;
        m |= m << 2;
        return m | (m << 3);
    };
    uint32_t bytesA[2] = {}, bytesB[2] = {};
    if constexpr (kCut)
        for (int h = 0; h < 2; ++h) {
            // Lane i of run B is byte cA + 6 + (i - cA) = i + 6 of the region.
            bytesA[h] = spread((mask[2 * h] >> (16 * h)) & 0xFFFFu);
            bytesB[h] = spread((mask[2 * h + 1] >> (16 * h)) & 0xFFFFu) << 6;
        }
    auto table = [&](const uint8_t* p, int h) {
        if constexpr (kCut) {
            const __m256i bytes = _mm256_maskz_loadu_epi8(bytesA[h], p + region[2 * h]);
            return _mm512_cvtepu8_epi16(_mm256_mask_loadu_epi8(bytes, bytesB[h], p + region[2 * h + 1]));
        } else {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + region[2 * h]));
            return _mm512_cvtepu8_epi16(_mm256_mask_loadu_epi8(bytes, l.maskB[n][h], p + region[2 * h + 1]));
        }
    };
    auto index = [&](int h, int pair) {
        return _mm512_loadu_si512(reinterpret_cast<const void*>(l.index[n][h][pair]));
    };
    const __m512i one = _mm512_set1_epi32(1), two = _mm512_set1_epi32(2);
    for (int h = 0; h < 2; ++h) {
        const __m512i mean = _mm512_permutexvar_epi16(index(h, 2), table(M, h));
        // The pair of row q: d = (s - m) + M - S of both columns, squared
        // and summed.
        auto pairSum = [&](const __m512i& t, int q, int pair) {
            const __m512i d = _mm512_sub_epi16(_mm512_add_epi16(pairs[q][pair], mean),
                                               _mm512_permutexvar_epi16(index(h, pair), t));
            return _mm512_madd_epi16(d, d);
        };
        // Lanes [16h, 16h + 16) of the wide layout's runs: the ranks of this
        // half (no candidate: -1) and its penalties.
        const uint32_t lo = 16 * uint32_t(h);
        __m128i r = _mm_set1_epi8(-1);
        r = _mm_mask_loadu_epi8(r, __mmask16(mask[2 * h] >> lo), ranks + rank[2 * h] + lo);
        r = _mm_mask_loadu_epi8(r, __mmask16(mask[2 * h + 1] >> lo), ranks + rank[2 * h + 1] + lo);
        const __m512i rank32 = _mm512_cvtepi8_epi32(r);
        __m512i total = _mm512_setzero_si512();
        if (P) {
            __m256i pv = _mm256_maskz_loadu_epi16(__mmask16(mask[2 * h] >> lo), P + at[2 * h] + lo);
            pv = _mm256_mask_loadu_epi16(pv, __mmask16(mask[2 * h + 1] >> lo), P + at[2 * h + 1] + lo);
            total = _mm512_cvtepu16_epi32(pv);
        }
        for (int q = 0; q < 4; ++q) {
            const __m512i t = table(S + ptrdiff_t(2 * q) * stride, h);
            const __m512i ends = pairSum(t, q, 0), mid = pairSum(t, q, 1);
            // The edge rows weigh their inner pair by 1/2 and their corners
            // by 1/4, the inner rows their ends by 1/2.
            if (q == 0 || q == 3)
                total = _mm512_add_epi32(total,
                                         _mm512_add_epi32(_mm512_srli_epi32(_mm512_add_epi32(mid, one), 1),
                                                          _mm512_srli_epi32(_mm512_add_epi32(ends, two), 2)));
            else
                total = _mm512_add_epi32(
                    total, _mm512_add_epi32(_mm512_srli_epi32(_mm512_add_epi32(ends, one), 1), mid));
        }
        const __m512i key = _mm512_add_epi32(_mm512_slli_epi32(total, 7), rank32);
        const __mmask16 candidate = _mm512_cmpge_epi32_mask(rank32, _mm512_setzero_si512());
        best = _mm512_mask_min_epi32(best, candidate, best, key);
    }
}

// The key of one candidate at `at`, as the portable loop scores it: its 16
// samples in one vector of 16-bit lanes (each row's two pairs side by side),
// one multiply-add for the eight pairs, each pair's rounding by its lane.
HWY_INLINE int32_t ScoreOne8(const uint8_t* S, const uint8_t* M, const uint16_t* P, ptrdiff_t stride,
                             const int32_t* range, ptrdiff_t at, int32_t rank) {
    auto row = [&](int q) {
        int64_t v;
        std::memcpy(&v, S + at + ptrdiff_t(2 * q) * stride, 8);
        return v;
    };
    // The even bytes of rows 0 .. 3 (columns 0, 2, 4, 6) as 16-bit lanes.
    const __m128i even = _mm_set1_epi16(0x00FF);
    const __m128i r01 = _mm_and_si128(_mm_set_epi64x(row(1), row(0)), even);
    const __m128i r23 = _mm_and_si128(_mm_set_epi64x(row(3), row(2)), even);
    const __m256i samples = _mm256_inserti128_si256(_mm256_castsi128_si256(r01), r23, 1);
    const __m256i a = _mm512_cvtepi32_epi16(_mm512_loadu_si512(reinterpret_cast<const void*>(range)));
    const __m256i d = _mm256_sub_epi16(_mm256_add_epi16(a, _mm256_set1_epi16(int16_t(M[at]))), samples);
    // Per row the columns in the order 0, 3, 1, 2: pairs (ends, middle).
    const __m256i order = _mm256_setr_epi16(0, 3, 1, 2, 4, 7, 5, 6, 8, 11, 9, 10, 12, 15, 13, 14);
    const __m256i paired = _mm256_permutexvar_epi16(order, d);
    const __m256i sums = _mm256_madd_epi16(paired, paired);
    // Edge rows: ends by 1/4, middle by 1/2; inner rows: ends by 1/2.
    const __m256i steps = _mm256_setr_epi32(2, 1, 1, 0, 1, 0, 2, 1);
    const __m256i terms = _mm256_srlv_epi32(_mm256_add_epi32(sums, steps), steps);
    __m128i t = _mm_add_epi32(_mm256_castsi256_si128(terms), _mm256_extracti128_si256(terms, 1));
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0x4E));
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0xB1));
    const int32_t total = _mm_cvtsi128_si32(t) + (P ? int32_t(P[at]) : 0);
    return total * 128 + rank;
}

// The window in 32-lane vectors; false (nothing scored) when the rows do not
// fit the packed layout.
HWY_INLINE bool SearchWide8(const uint8_t* S, const uint8_t* M, const uint16_t* P, ptrdiff_t stride,
                            const int32_t* range, const ZoomWindowRow* rows, const int8_t* ranks,
                            int64_t& key) {
    const WideLayout& layout = kWholeWideLayout;
    const uint32_t* mask = layout.mask;
    uint32_t cut[kWideRuns];
    if (!IsWholeWindow(rows)) {
        // A cut window reads the lanes of its rows' positions alone.
        if (!InsideWholeWindow(rows)) return false;
        for (size_t k = 0; k < kWideRuns; ++k) {
            const ZoomWindowRow r = rows[layout.row[k]];
            const ptrdiff_t lo = std::clamp<ptrdiff_t>(r.first - layout.dx[k], 0, 32);
            const ptrdiff_t hi = std::clamp<ptrdiff_t>(r.first + r.count - layout.dx[k], 0, 32);
            cut[k] = layout.mask[k] & uint32_t((uint64_t(1) << hi) - (uint64_t(1) << lo));
        }
        mask = cut;
    }
    ptrdiff_t at[kWideRuns];
    for (size_t k = 0; k < kWideRuns; ++k)
        at[k] = (layout.row[k] + kZoomWindowTop) * stride + layout.dx[k];
    const hn::RepartitionToWide<hn::FixedTag<int16_t, 32>> d32;
    auto best = hn::Set(d32, std::numeric_limits<int32_t>::max());
    {
        // pairs[q][p]: a[4q + c] in the even lanes, a[4q + c'] in the odd.
        __m512i pairs[4][2];
        for (int q = 0; q < 4; ++q) {
            auto side = [&](int c, int c2) {
                return _mm512_set1_epi32(int32_t(uint32_t(uint16_t(int16_t(range[4 * q + c]))) |
                                                 (uint32_t(uint16_t(int16_t(range[4 * q + c2]))) << 16)));
            };
            pairs[q][0] = side(0, 3);
            pairs[q][1] = side(1, 2);
        }
        const PairedLayout& l = kPairedLayout;
        for (size_t n = 0; n < kWideVectors; ++n) {
            ptrdiff_t region[4];
            for (int h = 0; h < 2; ++h) {
                region[2 * h] = (l.rowA[n][h] + kZoomWindowTop) * stride + l.dxA[n][h];
                region[2 * h + 1] = (l.rowB[n][h] + kZoomWindowTop) * stride + l.dxB[n][h] - l.shiftB[n][h];
            }
            if (mask == layout.mask && stride >= 32)
                ScorePaired8<false>(pairs, S, M, P, stride, ranks, n, region, at + 4 * n, layout.rank + 4 * n,
                                    mask + 4 * n, best.raw);
            else
                ScorePaired8<true>(pairs, S, M, P, stride, ranks, n, region, at + 4 * n, layout.rank + 4 * n,
                                   mask + 4 * n, best.raw);
        }
    }
    int32_t bestKey = int32_t(hn::GetLane(hn::MinOfLanes(d32, best)));
    // The top row's one position (dy = -8, dx = 0).
    const ZoomWindowRow top = rows[0];
    const int32_t topRank = ranks[-kZoomWindowLeft];
    if (top.count > 0 && top.first <= 0 && top.first + top.count > 0 && topRank >= 0)
        bestKey =
            std::min(bestKey, ScoreOne8(S, M, P, stride, range, ptrdiff_t(kZoomWindowTop) * stride, topRank));
    key = bestKey == std::numeric_limits<int32_t>::max() ? -1 : int64_t(bestKey);
    return true;
}
#endif

int64_t SearchWindow8(const uint8_t* S, const uint8_t* M, const uint16_t* P, ptrdiff_t stride,
                      const int32_t* range, const ZoomWindowRow* rows, const int8_t* ranks) {
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    if (int64_t key = -1; SearchWide8(S, M, P, stride, range, rows, ranks, key)) return key;
#endif
    const hn::CappedTag<int16_t, 16> d16;
    const int32_t lanes = int32_t(hn::Lanes(d16));
    hn::Vec<decltype(d16)> a[16];
    for (int k = 0; k < 16; ++k)
        a[k] = hn::Set(d16, int16_t(range[k]));
    auto rankAt = [&](int32_t row, int32_t dx) {
        return ranks + ptrdiff_t(row) * kZoomWindowStride - kZoomWindowLeft + dx;
    };
    auto at = [&](int32_t row, int32_t dx) { return ptrdiff_t(kZoomWindowTop + row) * stride + dx; };
    // The best key so far per lane, reduced across the lanes once at the
    // end: a reduction after every vector made each vector's early exit
    // wait for the one before.
    const hn::RepartitionToWide<decltype(d16)> d32;
    auto best = hn::Set(d32, std::numeric_limits<int32_t>::max());
    if (lanes == 16 && IsWholeWindow(rows)) {
        for (const WindowLanes& v : kPackedWindow) {
            const int32_t fromB = v.firstB - v.countA; // row B's dx in lane 0
            ScoreLanes8<true>(d16, a, S, M, P, stride, at(v.rowA, v.firstA), at(v.rowB, fromB),
                              rankAt(v.rowA, v.firstA), rankAt(v.rowB, fromB), v.countA, v.countA + v.countB,
                              best);
        }
    } else {
        for (const int8_t r : kNearestRowsFirst)
            for (int32_t k = 0; k < rows[r].count; k += lanes) {
                const int32_t dx = rows[r].first + k;
                ScoreLanes8<false>(d16, a, S, M, P, stride, at(r, dx), 0, rankAt(r, dx), nullptr, 0,
                                   std::min(lanes, rows[r].count - k), best);
            }
    }
    const int32_t bestKey = int32_t(hn::GetLane(hn::MinOfLanes(d32, best)));
    return bestKey == std::numeric_limits<int32_t>::max() ? -1 : int64_t(bestKey);
}
#endif
// The exact score of one candidate of 16-bit samples, as the portable loop
// computes it.
inline int64_t ExactScore16(const uint16_t* S, const uint16_t* M, const uint32_t* P, ptrdiff_t stride,
                            const int32_t* range, ptrdiff_t at) {
    const int64_t mean = M[at];
    int64_t total = P ? int64_t(P[at]) : 0;
    for (int32_t q = 0; q < 4; ++q) {
        const uint16_t* s = S + at + ptrdiff_t(2 * q) * stride;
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
    return total;
}

// 16-bit samples: the candidates are screened in single-precision lanes and
// only those that can still win are scored exactly.
//
// Every difference (s - m) + M - S is an integer below 2^18 in magnitude,
// exact in a float. The float score F of a candidate is the weighted sum of
// the squares without the rounding of each pair, plus the penalty (halved
// and doubled back, so at most 2 off); with every term positive, F is within
// a relative 2^-19 of that real sum W even where the multiply-add is two
// roundings. The exact score lies in [W - 1/2, W + 3] (a halved pair rounds
// up by at most 1/2, a quartered one by at most 1/2 or down by at most 1/4).
// So a candidate can only score at or below the candidate of the smallest F
// when its own F is below that F * (1 + 2^-16) + 16, and the candidates
// under that line are scored exactly (in 64 bits, as the portable loop
// does) and the smallest key of those is the answer.
int64_t SearchWindow16(const uint16_t* S, const uint16_t* M, const uint32_t* P, ptrdiff_t stride,
                       const int32_t* range, const ZoomWindowRow* rows, const int8_t* ranks) {
    const hn::CappedTag<float, 16> df;
    const hn::Rebind<int32_t, decltype(df)> d32;
    const hn::Rebind<uint32_t, decltype(df)> du32;
    const hn::Rebind<uint16_t, decltype(df)> du16;
    const hn::Rebind<int8_t, decltype(df)> di8;
    constexpr int32_t kMaxLanes = 16;
    const int32_t lanes = int32_t(hn::Lanes(df));
    hn::Vec<decltype(d32)> a[16];
    for (int k = 0; k < 16; ++k)
        a[k] = hn::Set(d32, range[k]);
    const auto infinity = hn::Set(df, std::numeric_limits<float>::infinity());
    auto widen = [&](const uint16_t* p) HWY_ATTR { return hn::PromoteTo(d32, hn::LoadU(du16, p)); };

    struct Chunk {
        ptrdiff_t at;
        int32_t row, dx;
    };
    constexpr int32_t kMaxChunks = kZoomWindowRows * 16;
    Chunk chunks[kMaxChunks];
    // Each row's chunks take at most 16 + lanes - 1 cells.
    HWY_ALIGN float scores[kZoomWindowRows * (16 + kMaxLanes)];
    int32_t count = 0;
    auto smallest = infinity;
    for (int32_t r = 0; r < kZoomWindowRows; ++r) {
        const int32_t first = rows[r].first, n = rows[r].count;
        for (int32_t k = 0; k < n; k += lanes) {
            const int32_t dx = first + k;
            const ptrdiff_t at = ptrdiff_t(kZoomWindowTop + r) * stride + dx;
            const auto mean = widen(M + at);
            // Sums of the squares by weight: 1, 1/2 and 1/4.
            auto inner = hn::Zero(df), edges = hn::Zero(df), corners = hn::Zero(df);
            if (P) {
                const auto halved = hn::ShiftRight<1>(hn::LoadU(du32, P + at));
                inner = hn::Mul(hn::ConvertTo(df, hn::BitCast(d32, halved)), hn::Set(df, 2.0f));
            }
            for (int32_t q = 0; q < 4; ++q) {
                const uint16_t* s = S + at + ptrdiff_t(2 * q) * stride;
                auto diff = [&](int32_t c) HWY_ATTR {
                    return hn::ConvertTo(df, hn::Sub(hn::Add(a[4 * q + c], mean), widen(s + 2 * c)));
                };
                const auto d0 = diff(0), d1 = diff(1), d2 = diff(2), d3 = diff(3);
                if (q == 0 || q == 3) {
                    edges = hn::MulAdd(d1, d1, hn::MulAdd(d2, d2, edges));
                    corners = hn::MulAdd(d0, d0, hn::MulAdd(d3, d3, corners));
                } else {
                    inner = hn::MulAdd(d1, d1, hn::MulAdd(d2, d2, inner));
                    edges = hn::MulAdd(d0, d0, hn::MulAdd(d3, d3, edges));
                }
            }
            const auto total =
                hn::MulAdd(corners, hn::Set(df, 0.25f), hn::MulAdd(edges, hn::Set(df, 0.5f), inner));
            const int8_t* rank = ranks + ptrdiff_t(r) * kZoomWindowStride - kZoomWindowLeft + dx;
            const auto candidate = hn::And(
                hn::FirstN(df, size_t(std::min(lanes, n - k))),
                hn::RebindMask(df, hn::Gt(hn::PromoteTo(d32, hn::LoadU(di8, rank)), hn::Set(d32, -1))));
            const auto f = hn::IfThenElse(candidate, total, infinity);
            hn::Store(f, df, scores + ptrdiff_t(count) * lanes);
            smallest = hn::Min(smallest, f);
            chunks[count++] = Chunk{at, r, dx};
        }
    }
    const float least = hn::GetLane(hn::MinOfLanes(df, smallest));
    if (!(least < std::numeric_limits<float>::infinity())) return -1;
    const auto line = hn::Set(df, float(double(least) * (1.0 + 1.0 / 65536.0) + 16.0));
    int64_t best = -1;
    for (int32_t v = 0; v < count; ++v) {
        const float* f = scores + ptrdiff_t(v) * lanes;
        if (hn::AllFalse(df, hn::Le(hn::Load(df, f), line))) continue;
        const float limit = hn::GetLane(line);
        for (int32_t l = 0; l < lanes; ++l) {
            if (!(f[l] <= limit)) continue;
            const Chunk& c = chunks[v];
            const int32_t rank = ranks[ptrdiff_t(c.row) * kZoomWindowStride - kZoomWindowLeft + c.dx + l];
            const int64_t key = ExactScore16(S, M, P, stride, range, c.at + l) * 128 + rank;
            if (best < 0 || key < best) best = key;
        }
    }
    return best;
}

// One output group of the finishing step, as the portable refinement and
// interpolation compute it (the tail of a row, past its last full vector).
inline int32_t Clamp(int32_t v, const ZoomFinishSettings& f) {
    return v < f.minValue ? f.minValue : (v > f.maxValue ? f.maxValue : v);
}
inline int32_t GradientStepOne(int32_t g, int32_t m) {
    const int32_t sg = g < 0 ? -1 : 1, sm = m < 0 ? -1 : 1;
    const int32_t am = m < 0 ? -m : m, ag = g < 0 ? -g : g;
    if (sg != sm) return sm * (am >> 1);
    if (am >= ag) return sg * ((am - ag) >> 1);
    return -sg * ((ag - am) >> 3);
}
template <typename T>
void FinishOne(const T* p, ptrdiff_t ss, T* o, ptrdiff_t ds, uint8_t mode, const ZoomFinishSettings& f) {
    const int32_t c = p[0], u = p[-ss], w = p[ss], l = p[-1], r = p[1];
    if (mode == kernels::kZoomFinishInterpolate) {
        const int32_t gy = (w - u) * (1 << f.gradientShift), gx = (r - l) * (1 << f.gradientShift);
        const int32_t base = 64 * c + 32;
        o[0] = T(Clamp((base - gy - gx) >> 6, f));
        o[1] = T(Clamp((base - gy + gx) >> 6, f));
        o[ds] = T(Clamp((base + gy - gx) >> 6, f));
        o[ds + 1] = T(Clamp((base + gy + gx) >> 6, f));
        return;
    }
    if (mode != kernels::kZoomFinishRefine) return;
    int32_t o00 = o[0], o01 = o[1], o10 = o[ds], o11 = o[ds + 1];
    if (f.gradientCorrection) {
        const int32_t h = GradientStepOne(r - l, ((o01 + o11 + 1) >> 1) - ((o00 + o10 + 1) >> 1));
        const int32_t v = GradientStepOne(w - u, ((o10 + o11 + 1) >> 1) - ((o00 + o01 + 1) >> 1));
        const int32_t n00 = Clamp(o00 + h + v, f), n01 = Clamp(o01 - h + v, f);
        const int32_t n10 = Clamp(o10 + h - v, f), n11 = Clamp(o11 - h - v, f);
        o00 = n00, o01 = n01, o10 = n10, o11 = n11;
    }
    if (f.backProjection) {
        int32_t lo = c, hi = c;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int32_t q = p[dy * ss + dx];
                lo = q < lo ? q : lo;
                hi = q > hi ? q : hi;
            }
        for (int pass = 0; pass < 10; ++pass) {
            const int32_t x = c - ((o00 + o01 + o10 + o11 + 2) >> 2);
            const int32_t step =
                f.smoothnessZero ? (x >= 0 ? x : x + 1) : int32_t(float(x) * f.smoothFactor + 0.5f);
            auto move = [&](int32_t& v) {
                v += step;
                v = v < lo ? lo : v;
                v = v > hi ? hi : v;
            };
            move(o00), move(o01), move(o10), move(o11);
            if (step == 0) break;
        }
    }
    o[0] = T(o00);
    o[1] = T(o01);
    o[ds] = T(o10);
    o[ds + 1] = T(o11);
}

// The samples [k, k + Lanes(d)) of a row; W (the lanes' type of D) is int32,
// or int16 for 8-bit samples when every intermediate fits (see FinishRow8).
// Returns the next k.
template <typename T, class D>
HWY_INLINE int32_t FinishLanes(D d, const T* s, ptrdiff_t ss, T* dst, ptrdiff_t ds, const uint8_t* modes,
                               int32_t k, const ZoomFinishSettings& f) {
    using W = hn::TFromD<D>;
    const hn::Rebind<T, D> dt;
    const hn::Rebind<uint8_t, D> d8;
    const int32_t lanes = int32_t(hn::Lanes(d));
    const auto vmin = hn::Set(d, W(f.minValue)), vmax = hn::Set(d, W(f.maxValue));
    const auto one = hn::Set(d, W(1)), zero = hn::Zero(d);
    auto clamp = [&](auto v) { return hn::Min(hn::Max(v, vmin), vmax); };
    auto load = [&](const T* p) { return hn::PromoteTo(d, hn::LoadU(dt, p)); };
    auto negateIf = [&](auto mask, auto v) { return hn::IfThenElse(mask, hn::Neg(v), v); };
    // The gradient-consistency correction of one direction, lane by lane.
    auto gradientStep = [&](auto g, auto m) {
        const auto gNeg = hn::Lt(g, zero), mNeg = hn::Lt(m, zero);
        const auto am = hn::Abs(m), ag = hn::Abs(g);
        const auto against = negateIf(mNeg, hn::ShiftRight<1>(am));
        const auto steeper = negateIf(gNeg, hn::ShiftRight<1>(hn::Sub(am, ag)));
        const auto shallower = negateIf(hn::Not(gNeg), hn::ShiftRight<3>(hn::Sub(ag, am)));
        const auto differ = hn::Xor(gNeg, mNeg);
        return hn::IfThenElse(differ, against, hn::IfThenElse(hn::Lt(am, ag), shallower, steeper));
    };
    {
        const T* p = s + k;
        const auto mode = hn::PromoteTo(d, hn::LoadU(d8, modes + k));
        const auto interpolate = hn::Eq(mode, hn::Set(d, W(kernels::kZoomFinishInterpolate)));
        const auto refine = hn::Eq(mode, hn::Set(d, W(kernels::kZoomFinishRefine)));
        if (hn::AllFalse(d, hn::Or(interpolate, refine))) return k + lanes;
        const auto c = load(p), u = load(p - ss), w = load(p + ss), l = load(p - 1), r = load(p + 1);
        T* o0 = dst + 2 * k;
        T* o1 = o0 + ds;
        hn::Vec<decltype(dt)> a0, a1, b0, b1;
        hn::LoadInterleaved2(dt, o0, a0, a1);
        hn::LoadInterleaved2(dt, o1, b0, b1);
        auto o00 = hn::PromoteTo(d, a0), o01 = hn::PromoteTo(d, a1);
        auto o10 = hn::PromoteTo(d, b0), o11 = hn::PromoteTo(d, b1);
        const auto keep00 = o00, keep01 = o01, keep10 = o10, keep11 = o11;

        // Flat blocks: c -/+ the vertical and horizontal gradient.
        const auto gy = hn::ShiftLeftSame(hn::Sub(w, u), f.gradientShift);
        const auto gx = hn::ShiftLeftSame(hn::Sub(r, l), f.gradientShift);
        const auto base = hn::Add(hn::ShiftLeft<6>(c), hn::Set(d, W(32)));
        const auto i00 = clamp(hn::ShiftRight<6>(hn::Sub(hn::Sub(base, gy), gx)));
        const auto i01 = clamp(hn::ShiftRight<6>(hn::Add(hn::Sub(base, gy), gx)));
        const auto i10 = clamp(hn::ShiftRight<6>(hn::Sub(hn::Add(base, gy), gx)));
        const auto i11 = clamp(hn::ShiftRight<6>(hn::Add(hn::Add(base, gy), gx)));

        // Textured blocks: the refinement of the copied group.
        if (!hn::AllFalse(d, refine)) {
            if (f.gradientCorrection) {
                const auto right = hn::ShiftRight<1>(hn::Add(hn::Add(o01, o11), one));
                const auto left = hn::ShiftRight<1>(hn::Add(hn::Add(o00, o10), one));
                const auto lower = hn::ShiftRight<1>(hn::Add(hn::Add(o10, o11), one));
                const auto upper = hn::ShiftRight<1>(hn::Add(hn::Add(o00, o01), one));
                const auto h = gradientStep(hn::Sub(r, l), hn::Sub(right, left));
                const auto v = gradientStep(hn::Sub(w, u), hn::Sub(lower, upper));
                const auto n00 = clamp(hn::Add(hn::Add(o00, h), v)), n01 = clamp(hn::Add(hn::Sub(o01, h), v));
                const auto n10 = clamp(hn::Sub(hn::Add(o10, h), v)), n11 = clamp(hn::Sub(hn::Sub(o11, h), v));
                o00 = n00, o01 = n01, o10 = n10, o11 = n11;
            }
            if (f.backProjection) {
                const auto ul = load(p - ss - 1), ur = load(p - ss + 1), bl = load(p + ss - 1),
                           br = load(p + ss + 1);
                const auto lo = hn::Min(hn::Min(hn::Min(hn::Min(c, u), hn::Min(w, l)), hn::Min(r, ul)),
                                        hn::Min(hn::Min(ur, bl), br));
                const auto hi = hn::Max(hn::Max(hn::Max(hn::Max(c, u), hn::Max(w, l)), hn::Max(r, ul)),
                                        hn::Max(hn::Max(ur, bl), br));
                auto active = refine;
                for (int pass = 0; pass < 10 && !hn::AllFalse(d, active); ++pass) {
                    const auto mean = hn::ShiftRight<2>(
                        hn::Add(hn::Add(hn::Add(o00, o01), hn::Add(o10, o11)), hn::Set(d, W(2))));
                    const auto x = hn::Sub(c, mean);
                    hn::Vec<decltype(d)> step;
                    if constexpr (sizeof(W) == 4) {
                        if (f.smoothnessZero) {
                            step = hn::IfThenElse(hn::Lt(x, zero), hn::Add(x, one), x);
                        } else {
                            const hn::Rebind<float, decltype(d)> df;
                            const auto scaled = hn::Mul(hn::ConvertTo(df, x), hn::Set(df, f.smoothFactor));
                            step = hn::ConvertTo(d, hn::Add(scaled, hn::Set(df, 0.5f)));
                        }
                    } else {
                        step = hn::IfThenElse(hn::Lt(x, zero), hn::Add(x, one), x);
                    }
                    // A lane whose pass moved nothing is done after this pass.
                    const auto moving = hn::IfThenElseZero(active, step);
                    auto move = [&](auto v) {
                        const auto moved = hn::Min(hn::Max(hn::Add(v, moving), lo), hi);
                        return hn::IfThenElse(active, moved, v);
                    };
                    o00 = move(o00), o01 = move(o01), o10 = move(o10), o11 = move(o11);
                    active = hn::And(active, hn::Ne(step, zero));
                }
            }
        }
        auto pick = [&](auto interpolated, auto refined, auto kept) {
            return hn::IfThenElse(interpolate, interpolated, hn::IfThenElse(refine, refined, kept));
        };
        hn::StoreInterleaved2(hn::DemoteTo(dt, pick(i00, o00, keep00)),
                              hn::DemoteTo(dt, pick(i01, o01, keep01)), dt, o0);
        hn::StoreInterleaved2(hn::DemoteTo(dt, pick(i10, o10, keep10)),
                              hn::DemoteTo(dt, pick(i11, o11, keep11)), dt, o1);
    }
    return k + lanes;
}

template <typename T, typename W>
void FinishRowT(const T* s, ptrdiff_t ss, T* dst, ptrdiff_t ds, const uint8_t* modes, int32_t count,
                const ZoomFinishSettings& f) {
    const hn::ScalableTag<W> d;
    const int32_t lanes = int32_t(hn::Lanes(d));
    int32_t k = 0;
    while (k + lanes <= count)
        k = FinishLanes(d, s, ss, dst, ds, modes, k, f);
    // The rest of the row in vectors of 8 lanes (wide vectors leave up to 31
    // samples), then one by one.
    if constexpr (hn::MaxLanes(hn::ScalableTag<W>()) > 8) {
        const hn::CappedTag<W, 8> eight;
        if (hn::Lanes(eight) == 8)
            while (k + 8 <= count)
                k = FinishLanes(eight, s, ss, dst, ds, modes, k, f);
    }
    for (; k < count; ++k)
        FinishOne(s + k, ss, dst + 2 * k, ds, modes[k], f);
}

// 8-bit samples run in 16-bit lanes, twice as many per vector, when the
// gradient shift is at most 5 (64 c + 32 plus two gradients of 255 << 5
// stays below 2^15; every other intermediate is a few times 255) and the
// back-projection steps are not scaled by a float factor.
void FinishRow8(const uint8_t* s, ptrdiff_t ss, uint8_t* d, ptrdiff_t ds, const uint8_t* modes, int32_t count,
                const ZoomFinishSettings& f) {
    if (f.gradientShift <= 5 && (f.smoothnessZero || !f.backProjection))
        FinishRowT<uint8_t, int16_t>(s, ss, d, ds, modes, count, f);
    else
        FinishRowT<uint8_t, int32_t>(s, ss, d, ds, modes, count, f);
}
void FinishRow16(const uint16_t* s, ptrdiff_t ss, uint16_t* d, ptrdiff_t ds, const uint8_t* modes,
                 int32_t count, const ZoomFinishSettings& f) {
    FinishRowT<uint16_t, int32_t>(s, ss, d, ds, modes, count, f);
}

// The centre of a chosen domain block copied with the contrast factor and
// the brightness offset: clamp(floor(v * factor + 0.5)) to the type's range
// in float, as the zoom's contrast table holds it, plus the offset, held to
// the plane's range.
void ContrastCopy8(const uint8_t* centre, ptrdiff_t ss, uint8_t* out, ptrdiff_t ds, float factor,
                   int32_t offset, int32_t minValue, int32_t maxValue) {
    const hn::CappedTag<int32_t, 4> d32;
    const hn::Rebind<float, decltype(d32)> df;
    const hn::Rebind<uint8_t, decltype(d32)> d8;
    const int32_t lanes = int32_t(hn::Lanes(d32));
    const auto vf = hn::Set(df, factor), half = hn::Set(df, 0.5f);
    const auto typeMin = hn::Zero(df), typeMax = hn::Set(df, 255.0f);
    const auto vo = hn::Set(d32, offset), vmin = hn::Set(d32, minValue), vmax = hn::Set(d32, maxValue);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; c += lanes) {
            const auto v = hn::ConvertTo(df, hn::PromoteTo(d32, hn::LoadU(d8, centre + r * ss + c)));
            const auto scaled = hn::Floor(hn::Add(hn::Mul(v, vf), half));
            const auto contrast = hn::ConvertTo(d32, hn::Min(hn::Max(scaled, typeMin), typeMax));
            const auto value = hn::Min(hn::Max(hn::Add(contrast, vo), vmin), vmax);
            hn::StoreU(hn::DemoteTo(d8, value), d8, out + r * ds + c);
        }
}

template <typename T, typename PT>
void PenaltyRowT(const T* s, ptrdiff_t ss, const T* S, const T* M, ptrdiff_t ms, int32_t count, T* scratch,
                 PT* out) {
    const hn::ScalableTag<int32_t> d;
    const hn::Rebind<T, decltype(d)> dt;
    const hn::Rebind<PT, decltype(d)> dp;
    const int32_t lanes = int32_t(hn::Lanes(d));
    const int32_t span = count + 7; // columns the row's blocks cover
    T* cmax = scratch;
    T* cmin = cmax + span;
    T* gmax = cmin + span;
    T* gmin = gmax + span;
    // Per column: the extremes of the 8 source samples of the block rows, and
    // of the 4 halved samples the block keeps.
    int32_t x = 0;
    for (; x + lanes <= span; x += lanes) {
        auto hi = hn::LoadU(dt, s + x), lo = hi;
        for (int32_t k = 1; k < 8; ++k) {
            const auto v = hn::LoadU(dt, s + ptrdiff_t(k) * ss + x);
            hi = hn::Max(hi, v);
            lo = hn::Min(lo, v);
        }
        auto ghi = hn::LoadU(dt, S + x), glo = ghi;
        for (int32_t k = 1; k < 4; ++k) {
            const auto v = hn::LoadU(dt, S + ptrdiff_t(2 * k) * ms + x);
            ghi = hn::Max(ghi, v);
            glo = hn::Min(glo, v);
        }
        hn::StoreU(hi, dt, cmax + x);
        hn::StoreU(lo, dt, cmin + x);
        hn::StoreU(ghi, dt, gmax + x);
        hn::StoreU(glo, dt, gmin + x);
    }
    for (; x < span; ++x) {
        T hi = s[x], lo = hi;
        for (int32_t k = 1; k < 8; ++k) {
            const T v = s[ptrdiff_t(k) * ss + x];
            hi = v > hi ? v : hi;
            lo = v < lo ? v : lo;
        }
        T ghi = S[x], glo = ghi;
        for (int32_t k = 1; k < 4; ++k) {
            const T v = S[ptrdiff_t(2 * k) * ms + x];
            ghi = v > ghi ? v : ghi;
            glo = v < glo ? v : glo;
        }
        cmax[x] = hi, cmin[x] = lo, gmax[x] = ghi, gmin[x] = glo;
    }
    // Per block: the window's extremes, then D * D (below 2^32 for 16-bit
    // samples, so exact in unsigned 32-bit lanes).
    x = 0;
    for (; x + lanes <= count; x += lanes) {
        auto hi = hn::LoadU(dt, cmax + x), lo = hn::LoadU(dt, cmin + x);
        for (int32_t l = 1; l < 8; ++l) {
            hi = hn::Max(hi, hn::LoadU(dt, cmax + x + l));
            lo = hn::Min(lo, hn::LoadU(dt, cmin + x + l));
        }
        auto ghi = hn::LoadU(dt, gmax + x), glo = hn::LoadU(dt, gmin + x);
        for (int32_t l = 1; l < 4; ++l) {
            ghi = hn::Max(ghi, hn::LoadU(dt, gmax + x + 2 * l));
            glo = hn::Min(glo, hn::LoadU(dt, gmin + x + 2 * l));
        }
        const auto mean = hn::PromoteTo(d, hn::LoadU(dt, M + x));
        const auto raw = hn::Max(hn::Abs(hn::Sub(hn::PromoteTo(d, hi), mean)),
                                 hn::Abs(hn::Sub(hn::PromoteTo(d, lo), mean)));
        const auto down = hn::Max(hn::Abs(hn::Sub(hn::PromoteTo(d, ghi), mean)),
                                  hn::Abs(hn::Sub(hn::PromoteTo(d, glo), mean)));
        const auto dd = hn::Max(hn::Sub(raw, down), hn::Zero(d));
        if constexpr (sizeof(PT) == 2) {
            hn::StoreU(hn::DemoteTo(dp, hn::Mul(dd, dd)), dp, out + x);
        } else {
            const auto du = hn::BitCast(dp, dd);
            hn::StoreU(hn::Mul(du, du), dp, out + x);
        }
    }
    for (; x < count; ++x) {
        T hi = cmax[x], lo = cmin[x], ghi = gmax[x], glo = gmin[x];
        for (int32_t l = 1; l < 8; ++l) {
            hi = cmax[x + l] > hi ? cmax[x + l] : hi;
            lo = cmin[x + l] < lo ? cmin[x + l] : lo;
        }
        for (int32_t l = 1; l < 4; ++l) {
            ghi = gmax[x + 2 * l] > ghi ? gmax[x + 2 * l] : ghi;
            glo = gmin[x + 2 * l] < glo ? gmin[x + 2 * l] : glo;
        }
        const int64_t mean = M[x];
        const int64_t a = int64_t(hi) - mean, b = int64_t(lo) - mean;
        const int64_t g = int64_t(ghi) - mean, h = int64_t(glo) - mean;
        const int64_t raw = std::max(a < 0 ? -a : a, b < 0 ? -b : b);
        const int64_t down = std::max(g < 0 ? -g : g, h < 0 ? -h : h);
        const int64_t dd = std::max<int64_t>(0, raw - down);
        out[x] = PT(dd * dd);
    }
}

void PenaltyRow8(const uint8_t* s, ptrdiff_t ss, const uint8_t* S, const uint8_t* M, ptrdiff_t ms,
                 int32_t count, uint8_t* scratch, uint16_t* out) {
    PenaltyRowT(s, ss, S, M, ms, count, scratch, out);
}
void PenaltyRow16(const uint16_t* s, ptrdiff_t ss, const uint16_t* S, const uint16_t* M, ptrdiff_t ms,
                  int32_t count, uint16_t* scratch, uint32_t* out) {
    PenaltyRowT(s, ss, S, M, ms, count, scratch, out);
}

// Lanes are blocks (every other source column). A: int32 for 8-bit samples,
// double for 16-bit ones.
template <typename T, typename A>
void BlockStatsT(const T* s, ptrdiff_t ss, int32_t blocks, int32_t* means, A* measures) {
    const hn::CappedTag<A, 16> da;
    const hn::Rebind<int32_t, decltype(da)> d;
    const hn::Rebind<T, decltype(da)> dt;
    const int32_t lanes = int32_t(hn::Lanes(da));
    auto square = [&](auto v32) {
        if constexpr (sizeof(A) == 4) {
            return hn::Mul(v32, v32);
        } else {
            const auto x = hn::PromoteTo(da, v32);
            return hn::Mul(x, x);
        }
    };
    int32_t b = 0;
    for (; b + lanes <= blocks; b += lanes) {
        hn::Vec<decltype(d)> v[16];
        for (int32_t r = 0; r < 4; ++r) {
            const T* row = s + ptrdiff_t(r) * ss + 2 * b;
            hn::Vec<decltype(dt)> e0, o0, e1, o1;
            hn::LoadInterleaved2(dt, row, e0, o0);     // columns 2b, 2b + 1
            hn::LoadInterleaved2(dt, row + 2, e1, o1); // columns 2b + 2, 2b + 3
            v[4 * r + 0] = hn::PromoteTo(d, e0);
            v[4 * r + 1] = hn::PromoteTo(d, o0);
            v[4 * r + 2] = hn::PromoteTo(d, e1);
            v[4 * r + 3] = hn::PromoteTo(d, o1);
        }
        auto sum = v[0];
        for (int k = 1; k < 16; ++k)
            sum = hn::Add(sum, v[k]);
        const auto mean = hn::ShiftRight<4>(hn::Add(sum, hn::Set(d, 8)));
        auto total = square(hn::Sub(v[0], mean));
        for (int k = 1; k < 16; ++k)
            total = hn::Add(total, square(hn::Sub(v[k], mean)));
        hn::StoreU(mean, d, means + b);
        if constexpr (sizeof(A) == 4)
            hn::StoreU(hn::ShiftRight<4>(hn::Add(total, hn::Set(d, 8))), d, measures + b);
        else
            hn::StoreU(hn::Floor(hn::Mul(hn::Add(total, hn::Set(da, 8.0)), hn::Set(da, 0.0625))), da,
                       measures + b);
    }
    for (; b < blocks; ++b) {
        int64_t sum = 0;
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 4; ++c)
                sum += s[ptrdiff_t(r) * ss + 2 * b + c];
        const int64_t mean = (sum + 8) >> 4;
        int64_t total = 0;
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 4; ++c) {
                const int64_t a = s[ptrdiff_t(r) * ss + 2 * b + c] - mean;
                total += a * a;
            }
        means[b] = int32_t(mean);
        measures[b] = A((total + 8) >> 4);
    }
}

void BlockStats8(const uint8_t* s, ptrdiff_t ss, int32_t blocks, int32_t* means, int32_t* measures) {
    BlockStatsT(s, ss, blocks, means, measures);
}
void BlockStats16(const uint16_t* s, ptrdiff_t ss, int32_t blocks, int32_t* means, double* measures) {
    BlockStatsT(s, ss, blocks, means, measures);
}

} // namespace HWY_NAMESPACE
} // namespace stng
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace stng {

HWY_EXPORT(SearchWindow8);
HWY_EXPORT(SearchWindow16);
HWY_EXPORT(FinishRow8);
HWY_EXPORT(FinishRow16);
HWY_EXPORT(PenaltyRow8);
HWY_EXPORT(PenaltyRow16);
HWY_EXPORT(BlockStats8);
HWY_EXPORT(BlockStats16);
HWY_EXPORT(ContrastCopy8);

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

void ZoomFinishRow(const uint8_t* s, ptrdiff_t sourceStride, uint8_t* d, ptrdiff_t destinationStride,
                   const uint8_t* modes, int32_t count, const ZoomFinishSettings& settings) {
    HWY_DYNAMIC_DISPATCH(FinishRow8)(s, sourceStride, d, destinationStride, modes, count, settings);
}
void ZoomFinishRow(const uint16_t* s, ptrdiff_t sourceStride, uint16_t* d, ptrdiff_t destinationStride,
                   const uint8_t* modes, int32_t count, const ZoomFinishSettings& settings) {
    HWY_DYNAMIC_DISPATCH(FinishRow16)(s, sourceStride, d, destinationStride, modes, count, settings);
}

void ZoomPenaltyRow(const uint8_t* s, ptrdiff_t sourceStride, const uint8_t* S, const uint8_t* M,
                    ptrdiff_t stride, int32_t count, uint8_t* scratch, uint16_t* penalty) {
    HWY_DYNAMIC_DISPATCH(PenaltyRow8)(s, sourceStride, S, M, stride, count, scratch, penalty);
}
void ZoomPenaltyRow(const uint16_t* s, ptrdiff_t sourceStride, const uint16_t* S, const uint16_t* M,
                    ptrdiff_t stride, int32_t count, uint16_t* scratch, uint32_t* penalty) {
    HWY_DYNAMIC_DISPATCH(PenaltyRow16)(s, sourceStride, S, M, stride, count, scratch, penalty);
}

void ZoomBlockStats(const uint8_t* s, ptrdiff_t sourceStride, int32_t blocks, int32_t* means,
                    int32_t* measures) {
    HWY_DYNAMIC_DISPATCH(BlockStats8)(s, sourceStride, blocks, means, measures);
}
void ZoomBlockStats(const uint16_t* s, ptrdiff_t sourceStride, int32_t blocks, int32_t* means,
                    double* measures) {
    HWY_DYNAMIC_DISPATCH(BlockStats16)(s, sourceStride, blocks, means, measures);
}

void ZoomContrastCopy(const uint8_t* centre, ptrdiff_t sourceStride, uint8_t* out,
                      ptrdiff_t destinationStride, float factor, int32_t offset, int32_t minValue,
                      int32_t maxValue) {
    HWY_DYNAMIC_DISPATCH(ContrastCopy8)
    (centre, sourceStride, out, destinationStride, factor, offset, minValue, maxValue);
}

} // namespace kernels
} // namespace stng

#endif // HWY_ONCE
