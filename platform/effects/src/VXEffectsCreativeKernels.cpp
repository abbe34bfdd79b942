// The creative effects' row conversions (interleaved red, green and blue
// samples to three rows of encoded floats and back), compiled once per
// instruction set (see the engine's stng_core/simd_dispatch.h for the rules
// they follow: the portable loop's arithmetic in its order, dispatch once
// per row).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VXEffectsCreativeKernels.cpp" // this very file
#include <algorithm>

#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "VXEffectsLocal.h"
#include "stng_core/simd_dispatch.h"

// Compiled once although the file is included once per target.
#ifndef VXEFFECTS_CREATIVE_KERNELS_ONCE
#define VXEFFECTS_CREATIVE_KERNELS_ONCE
namespace vxeffectscreative {

template <typename T> inline void readOne(const T* p, float full, float* r, float* g, float* b) {
    *r = float(p[0]) / full;
    *g = float(p[1]) / full;
    *b = float(p[2]) / full;
}

// 0 ... 1 (NaN as 0) times the full level, rounded half up: the integer
// part, plus one from a half on (exact for these values, so the same as
// std::lround).
template <typename T> inline T levelOf(float v, float full) {
    const float p = (v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f) * full;
    const int32_t i = int32_t(p);
    return T(i + (p - float(i) >= 0.5f ? 1 : 0));
}

template <typename T>
void readPortable(const T* s, size_t n, size_t planes, float full, float* r, float* g, float* b) {
    for (size_t i = 0; i < n; ++i)
        readOne(s + planes * i, full, r + i, g + i, b + i);
}

template <typename T>
void writePortable(const float* r, const float* g, const float* b, size_t n, size_t planes, float full,
                   T* d) {
    for (size_t i = 0; i < n; ++i) {
        d[planes * i] = levelOf<T>(r[i], full);
        d[planes * i + 1] = levelOf<T>(g[i], full);
        d[planes * i + 2] = levelOf<T>(b[i], full);
    }
}

} // namespace vxeffectscreative
#endif

HWY_BEFORE_NAMESPACE();
namespace vxeffectscreative {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <typename T>
void readRGB(const T* s, size_t n, size_t planes, float full, float* r, float* g, float* b) {
    const hn::ScalableTag<float> df;
    const hn::Rebind<int32_t, decltype(df)> di;
    const hn::Rebind<T, decltype(df)> dt;
    const size_t lanes = hn::Lanes(df);
    const auto f = hn::Set(df, full);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        hn::Vec<decltype(dt)> v0, v1, v2, v3;
        if (planes == 4)
            hn::LoadInterleaved4(dt, s + 4 * i, v0, v1, v2, v3);
        else
            hn::LoadInterleaved3(dt, s + 3 * i, v0, v1, v2);
        hn::StoreU(hn::Div(hn::ConvertTo(df, hn::PromoteTo(di, v0)), f), df, r + i);
        hn::StoreU(hn::Div(hn::ConvertTo(df, hn::PromoteTo(di, v1)), f), df, g + i);
        hn::StoreU(hn::Div(hn::ConvertTo(df, hn::PromoteTo(di, v2)), f), df, b + i);
    }
    for (; i < n; ++i)
        readOne(s + planes * i, full, r + i, g + i, b + i);
}

template <class DF, class DI, class DT>
hn::Vec<DT> levels(DF df, DI di, DT dt, hn::Vec<DF> v, hn::Vec<DF> full) {
    const auto zero = hn::Zero(df);
    const auto clamped = hn::IfThenElseZero(hn::Gt(v, zero), hn::Min(v, hn::Set(df, 1.0f)));
    const auto p = hn::Mul(clamped, full);
    const auto whole = hn::ConvertTo(di, p); // truncates: p >= 0
    const auto half = hn::Ge(hn::Sub(p, hn::ConvertTo(df, whole)), hn::Set(df, 0.5f));
    // A true mask lane is -1.
    return hn::DemoteTo(dt, hn::Sub(whole, hn::VecFromMask(di, hn::RebindMask(di, half))));
}

// Over the samples read: a fourth plane (transparency) stays as it is.
template <typename T>
void writeRGB(const float* r, const float* g, const float* b, size_t n, size_t planes, float full, T* d) {
    const hn::ScalableTag<float> df;
    const hn::Rebind<int32_t, decltype(df)> di;
    const hn::Rebind<T, decltype(df)> dt;
    const size_t lanes = hn::Lanes(df);
    const auto f = hn::Set(df, full);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto v0 = levels(df, di, dt, hn::LoadU(df, r + i), f);
        const auto v1 = levels(df, di, dt, hn::LoadU(df, g + i), f);
        const auto v2 = levels(df, di, dt, hn::LoadU(df, b + i), f);
        if (planes == 4) {
            hn::Vec<decltype(dt)> o0, o1, o2, a;
            hn::LoadInterleaved4(dt, d + 4 * i, o0, o1, o2, a);
            hn::StoreInterleaved4(v0, v1, v2, a, dt, d + 4 * i);
        } else {
            hn::StoreInterleaved3(v0, v1, v2, dt, d + 3 * i);
        }
    }
    for (; i < n; ++i) {
        d[planes * i] = levelOf<T>(r[i], full);
        d[planes * i + 1] = levelOf<T>(g[i], full);
        d[planes * i + 2] = levelOf<T>(b[i], full);
    }
}

void ReadRGB16Kernel(const uint16_t* s, size_t n, size_t planes, float* r, float* g, float* b) {
    readRGB(s, n, planes, 65535.0f, r, g, b);
}
void ReadRGB8Kernel(const uint8_t* s, size_t n, size_t planes, float* r, float* g, float* b) {
    readRGB(s, n, planes, 255.0f, r, g, b);
}
void WriteRGB16Kernel(const float* r, const float* g, const float* b, size_t n, size_t planes, uint16_t* d) {
    writeRGB(r, g, b, n, planes, 65535.0f, d);
}
void WriteRGB8Kernel(const float* r, const float* g, const float* b, size_t n, size_t planes, uint8_t* d) {
    writeRGB(r, g, b, n, planes, 255.0f, d);
}

// Tetrahedral lookups of whole vectors of colours in a grid of four floats
// a point (the scalar lookup's arithmetic in its order); answers how many
// colours it did (the rest, fewer than a vector, are the caller's).
//
// Colours go in batches: first every colour's four corners and weights of a
// batch as whole vectors, then the weighted sums, each corner's four floats
// one 128-bit load (several colours side by side in a wider vector, each
// colour's weight spread over its lanes from a register), then the sums
// laid back out into the three rows. Apart from the index arithmetic the
// table loads of a whole batch issue back to back.
constexpr size_t kLookupChunk = 64;

#if HWY_TARGET != HWY_SCALAR
// The four floats of each of a quarter of d's lanes' worth of points
// (offsets in `at`), one 128-bit load each, put side by side.
template <class D> HWY_INLINE hn::Vec<D> cornersOf(D d, const float* points, const int32_t* at) {
    if constexpr (hn::MaxLanes(d) <= 4) {
        return hn::LoadU(d, points + at[0]);
    } else {
        const hn::Half<D> dh;
        constexpr size_t kHalf = hn::MaxLanes(d) / 8;
        return hn::Combine(d, cornersOf(dh, points, at + kHalf), cornersOf(dh, points, at));
    }
}
#endif

size_t LookupTableKernel(const float* points, int32_t size, const float* lo, const float* hi, float* r,
                         float* g, float* b, size_t n) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const size_t lanes = hn::Lanes(df);
    const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), last = hn::Set(df, float(size - 1));
    const auto maxIndex = hn::Set(di, size - 2);
    const int32_t s1 = size * 4, s2 = size * size * 4;
    const auto step0 = hn::Set(di, 4), step1 = hn::Set(di, s1), step2 = hn::Set(di, s2);
    const auto farCorner = hn::Set(di, 4 + s1 + s2);
    float* io[3] = {r, g, b};
    // Over the domain 0 ... 1 the scaled input is the input itself (x - 0
    // and x / 1 are exact), so its division is left out.
    bool unit[3];
    for (int32_t c = 0; c < 3; ++c)
        unit[c] = lo[c] == 0.0f && hi[c] == 1.0f;
#if HWY_TARGET != HWY_SCALAR
    HWY_ALIGN int32_t corner[4][kLookupChunk];
    HWY_ALIGN float weight[4][kLookupChunk];
    HWY_ALIGN float sums[4 * kLookupChunk];
    const size_t chunk = kLookupChunk / lanes * lanes;
    // Lane l of the q-th quarter's weights: colour q * lanes / 4 + l / 4.
    using Spread = decltype(hn::SetTableIndices(df, static_cast<const int32_t*>(nullptr)));
    Spread spread[4];
    for (size_t q = 0; q < 4; ++q) {
        HWY_ALIGN int32_t at[hn::MaxLanes(df)];
        for (size_t l = 0; l < lanes; ++l)
            at[l] = int32_t(q * (lanes / 4) + l / 4);
        spread[q] = hn::SetTableIndices(df, at);
    }
#else
    const size_t chunk = lanes;
#endif
    size_t i = 0;
    while (i + lanes <= n) {
        const size_t m = std::min(chunk, (n - i) / lanes * lanes);
        for (size_t v = 0; v < m; v += lanes) {
            hn::Vec<decltype(df)> d[3];
            hn::Vec<decltype(di)> cell[3];
            for (int32_t c = 0; c < 3; ++c) {
                auto u = hn::LoadU(df, io[c] + i + v);
                if (!unit[c]) u = hn::Div(hn::Sub(u, hn::Set(df, lo[c])), hn::Set(df, hi[c] - lo[c]));
                const auto pos = hn::Mul(hn::IfThenElseZero(hn::Gt(u, zero), hn::Min(u, one)), last);
                cell[c] = hn::Min(hn::ConvertTo(di, pos), maxIndex);
                d[c] = hn::Sub(pos, hn::ConvertTo(df, cell[c]));
            }
            const auto dr = d[0], dg = d[1], db = d[2];
            const auto top = hn::Max(hn::Max(dr, dg), db), bottom = hn::Min(hn::Min(dr, dg), db);
            const auto mid = hn::Max(hn::Min(dr, dg), hn::Min(hn::Max(dr, dg), db));
            const auto rg = hn::Ge(dr, dg);
            const auto rMax = hn::And(rg, hn::Ge(dr, db)), gMax = hn::AndNot(rg, hn::Ge(dg, db));
            const auto up = hn::IfThenElse(hn::RebindMask(di, rMax), step0,
                                           hn::IfThenElse(hn::RebindMask(di, gMax), step1, step2));
            const auto rl = hn::Le(dr, dg);
            const auto rMin = hn::And(rl, hn::Le(dr, db)), gMin = hn::AndNot(rl, hn::Le(dg, db));
            const auto down = hn::IfThenElse(hn::RebindMask(di, rMin), step0,
                                             hn::IfThenElse(hn::RebindMask(di, gMin), step1, step2));
            const auto base =
                hn::Add(hn::Add(hn::Mul(cell[2], step2), hn::Mul(cell[1], step1)), hn::Mul(cell[0], step0));
            const auto p1 = hn::Add(base, up);
            const auto p2 = hn::Sub(hn::Add(base, farCorner), down);
            const auto p3 = hn::Add(base, farCorner);
            const auto w0 = hn::Sub(one, top), w1 = hn::Sub(top, mid), w2 = hn::Sub(mid, bottom), w3 = bottom;
#if HWY_TARGET == HWY_SCALAR
            for (int32_t c = 0; c < 3; ++c) {
                const float* plane = points + c;
                auto sum = hn::Mul(w0, hn::GatherIndex(df, plane, base));
                sum = hn::Add(sum, hn::Mul(w1, hn::GatherIndex(df, plane, p1)));
                sum = hn::Add(sum, hn::Mul(w2, hn::GatherIndex(df, plane, p2)));
                sum = hn::Add(sum, hn::Mul(w3, hn::GatherIndex(df, plane, p3)));
                hn::StoreU(sum, df, io[c] + i + v);
            }
#else
            hn::Store(base, di, corner[0] + v);
            hn::Store(p1, di, corner[1] + v);
            hn::Store(p2, di, corner[2] + v);
            hn::Store(p3, di, corner[3] + v);
            hn::Store(w0, df, weight[0] + v);
            hn::Store(w1, df, weight[1] + v);
            hn::Store(w2, df, weight[2] + v);
            hn::Store(w3, df, weight[3] + v);
#endif
        }
#if HWY_TARGET != HWY_SCALAR
        // A vector holds the four floats of a quarter of its lanes' worth
        // of colours (one colour on 128 bits, four on 512), each colour's
        // weight spread over its four lanes.
        for (size_t v = 0; v < m; v += lanes) {
            hn::Vec<decltype(df)> w[4];
            for (int32_t k = 0; k < 4; ++k)
                w[k] = hn::Load(df, weight[k] + v);
            for (size_t q = 0; q < 4; ++q) {
                const size_t j = v + q * (lanes / 4);
                auto sum =
                    hn::Mul(hn::TableLookupLanes(w[0], spread[q]), cornersOf(df, points, corner[0] + j));
                for (int32_t k = 1; k < 4; ++k)
                    sum = hn::Add(sum, hn::Mul(hn::TableLookupLanes(w[k], spread[q]),
                                               cornersOf(df, points, corner[k] + j)));
                hn::Store(sum, df, sums + j * 4);
            }
        }
        for (size_t v = 0; v < m; v += lanes) {
            hn::Vec<decltype(df)> outR, outG, outB, unused;
            hn::LoadInterleaved4(df, sums + 4 * v, outR, outG, outB, unused);
            hn::StoreU(outR, df, r + i + v);
            hn::StoreU(outG, df, g + i + v);
            hn::StoreU(outB, df, b + i + v);
        }
#endif
        i += m;
    }
    return i;
}

// A curve of `points` samples over 0 ... 1 (one more, the last repeated,
// after them) read with linear interpolation, whole vectors in place.
size_t CurveKernel(const float* table, int32_t points, float* x, size_t n) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const size_t lanes = hn::Lanes(df);
    const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), scale = hn::Set(df, float(points - 1));
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto v = hn::LoadU(df, x + i);
        const auto p = hn::Mul(hn::IfThenElse(hn::Gt(v, zero), hn::Min(v, one), zero), scale);
        const auto k = hn::ConvertTo(di, p);
        const auto f = hn::Sub(p, hn::ConvertTo(df, k));
        const auto a = hn::GatherIndex(df, table, k);
        const auto b = hn::GatherIndex(df, table + 1, k);
        hn::StoreU(hn::Add(a, hn::Mul(f, hn::Sub(b, a))), df, x + i);
    }
    return i;
}

} // namespace HWY_NAMESPACE
} // namespace vxeffectscreative
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxeffectscreative {
HWY_EXPORT(ReadRGB16Kernel);
HWY_EXPORT(ReadRGB8Kernel);
HWY_EXPORT(WriteRGB16Kernel);
HWY_EXPORT(WriteRGB8Kernel);
HWY_EXPORT(LookupTableKernel);
HWY_EXPORT(CurveKernel);
} // namespace vxeffectscreative

namespace vxeffects {

void readRGBRow(const uint16_t* s, size_t n, int32_t planes, float* r, float* g, float* b) {
    const size_t p = planes == 4 ? 4 : 3;
    if (stng::simd::PortableForced()) return vxeffectscreative::readPortable(s, n, p, 65535.0f, r, g, b);
    HWY_DYNAMIC_DISPATCH(vxeffectscreative::ReadRGB16Kernel)(s, n, p, r, g, b);
}
void readRGBRow(const uint8_t* s, size_t n, int32_t planes, float* r, float* g, float* b) {
    const size_t p = planes == 4 ? 4 : 3;
    if (stng::simd::PortableForced()) return vxeffectscreative::readPortable(s, n, p, 255.0f, r, g, b);
    HWY_DYNAMIC_DISPATCH(vxeffectscreative::ReadRGB8Kernel)(s, n, p, r, g, b);
}
void writeRGBRow(const float* r, const float* g, const float* b, size_t n, int32_t planes, uint16_t* d) {
    const size_t p = planes == 4 ? 4 : 3;
    if (stng::simd::PortableForced()) return vxeffectscreative::writePortable(r, g, b, n, p, 65535.0f, d);
    HWY_DYNAMIC_DISPATCH(vxeffectscreative::WriteRGB16Kernel)(r, g, b, n, p, d);
}
void writeRGBRow(const float* r, const float* g, const float* b, size_t n, int32_t planes, uint8_t* d) {
    const size_t p = planes == 4 ? 4 : 3;
    if (stng::simd::PortableForced()) return vxeffectscreative::writePortable(r, g, b, n, p, 255.0f, d);
    HWY_DYNAMIC_DISPATCH(vxeffectscreative::WriteRGB8Kernel)(r, g, b, n, p, d);
}

size_t lookupTableRows(const float* points, int32_t size, const float lo[3], const float hi[3], float* r,
                       float* g, float* b, size_t n) {
    if (stng::simd::PortableForced()) return 0;
    return HWY_DYNAMIC_DISPATCH(vxeffectscreative::LookupTableKernel)(points, size, lo, hi, r, g, b, n);
}

size_t curveRows(const float* table, int32_t points, float* x, size_t n) {
    if (stng::simd::PortableForced()) return 0;
    return HWY_DYNAMIC_DISPATCH(vxeffectscreative::CurveKernel)(table, points, x, n);
}

} // namespace vxeffects
#endif
