// The lens correction's row kernel (linear light back to 16-bit codes
// through the gamma table), compiled once per instruction set (see the
// engine's stng_core/simd_dispatch.h for the rules it follows: the portable
// loop's arithmetic in its order, dispatch once per row).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VXLumoraLensKernels.cpp" // this very file
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "VXLumoraLensKernels.h"
#include "stng_core/simd_dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

// Compiled once although the file is included once per target.
#ifndef VXLUMORA_LENS_KERNELS_ONCE
#define VXLUMORA_LENS_KERNELS_ONCE
namespace vxlumoralens {

inline uint16_t encodeOne(const float* table, int32_t size, float v) {
    const float x = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    const float u = std::sqrt(x) * float(size);
    const int32_t i = std::min(int32_t(u), size - 1);
    const float f = u - float(i);
    const float e = table[size_t(i)] + (table[size_t(i) + 1] - table[size_t(i)]) * f;
    return uint16_t(std::min(65535.0f, e + 0.5f));
}

void encodePortable(const float* linear, size_t n, const float* table, int32_t size, uint16_t* out) {
    for (size_t i = 0; i < n; ++i)
        out[i] = encodeOne(table, size, linear[i]);
}

// Samples the kernel takes a block at a time (a multiple of every target's
// lanes).
constexpr size_t kBlock = 256;

template <typename T> inline uint16_t codeAt(const uint8_t* at) {
    T v;
    std::memcpy(&v, at, sizeof(T));
    return sizeof(T) == 2 ? uint16_t(v) : uint16_t(v * 257);
}

template <typename T>
void samplePortable(const float* xy, int32_t y, size_t from, size_t n, const LensSource& s, float* out) {
    LensTap tap{};
    for (size_t x = from; x < n; ++x) {
        float* o = out + x * size_t(s.count);
        const bool inside = xy ? lensTapAt(s.width, s.height, xy[2 * x], xy[2 * x + 1], &tap)
                               : lensTapAt(s.width, s.height, float(int32_t(x)), float(y), &tap);
        if (!inside) {
            std::fill(o, o + s.count, 0.0f);
            continue;
        }
        const size_t at = tap.iy * s.rowBytes + tap.ix * s.colBytes;
        for (int32_t c = 0; c < s.count; ++c) {
            const uint8_t* p00 = s.plane[c] + at;
            const uint8_t* p10 = p00 + s.rowBytes;
            const uint16_t c00 = codeAt<T>(p00), c01 = codeAt<T>(p00 + s.colBytes), c10 = codeAt<T>(p10),
                           c11 = codeAt<T>(p10 + s.colBytes);
            o[c] =
                c < s.colours
                    ? lensMix(s.decode[c00], s.decode[c01], s.decode[c10], s.decode[c11], tap.fx, tap.fy)
                    : lensMix(c00 / 65535.0f, c01 / 65535.0f, c10 / 65535.0f, c11 / 65535.0f, tap.fx, tap.fy);
        }
    }
}

} // namespace vxlumoralens
#endif

HWY_BEFORE_NAMESPACE();
namespace vxlumoralens {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// A block at a time in three steps: the table positions of every sample
// (vectors), the table's two neighbours of each (plain loads, the table in
// the cache), the codes between them (vectors).
void EncodeGammaRowKernel(const float* linear, size_t n, const float* table, int32_t size, uint16_t* out) {
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    const hn::Rebind<uint16_t, decltype(d)> d16;
    const size_t lanes = hn::Lanes(d);
    const auto zero = hn::Zero(d), one = hn::Set(d, 1.0f), sizeF = hn::Set(d, float(size));
    const auto half = hn::Set(d, 0.5f), top = hn::Set(d, 65535.0f);
    const auto lastI = hn::Set(di, size - 1);
    HWY_ALIGN int32_t index[kBlock];
    HWY_ALIGN float frac[kBlock], pairs[2 * kBlock];
    size_t i = 0;
    while (i + lanes <= n) {
        const size_t m = std::min(kBlock, (n - i) / lanes * lanes);
        for (size_t k = 0; k < m; k += lanes) {
            const auto v = hn::LoadU(d, linear + i + k);
            // NaN fails both tests: 0.
            const auto x = hn::IfThenElse(hn::Gt(v, zero), hn::IfThenElse(hn::Lt(v, one), v, one), zero);
            const auto u = hn::Mul(hn::Sqrt(x), sizeF);
            auto idx = hn::ConvertTo(di, u);
            idx = hn::IfThenElse(hn::Lt(lastI, idx), lastI, idx);
            hn::Store(idx, di, index + k);
            hn::Store(hn::Sub(u, hn::ConvertTo(d, idx)), d, frac + k);
        }
        for (size_t k = 0; k < m; ++k)
            std::memcpy(pairs + 2 * k, table + index[k], 2 * sizeof(float));
        for (size_t k = 0; k < m; k += lanes) {
            hn::Vec<decltype(d)> e0, e1;
            hn::LoadInterleaved2(d, pairs + 2 * k, e0, e1);
            const auto e = hn::Add(e0, hn::Mul(hn::Sub(e1, e0), hn::Load(d, frac + k)));
            const auto c = hn::Add(e, half);
            const auto clamped = hn::IfThenElse(hn::Lt(c, top), c, top); // std::min(65535, c)
            hn::StoreU(hn::DemoteTo(d16, hn::ConvertTo(di, clamped)), d16, out + i + k);
        }
        i += m;
    }
    encodePortable(linear + i, n - i, table, size, out + i);
}

// A block of pixels at a time in three steps: every pixel's tap (vectors),
// the four samples of each plane at it (plain loads and the decode table),
// the bilinear mix (vectors).
template <typename T> void sampleRow(const float* xy, int32_t y, size_t n, const LensSource& s, float* out) {
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    const size_t lanes = hn::Lanes(d);
    const auto lo = hn::Set(d, -0.5f), hiX = hn::Set(d, s.width - 0.5f), hiY = hn::Set(d, s.height - 0.5f);
    const auto zero = hn::Zero(d), lastX = hn::Set(d, float(s.width - 1)),
               lastY = hn::Set(d, float(s.height - 1));
    const auto maxIx = hn::Set(di, s.width - 2), maxIy = hn::Set(di, s.height - 2);
    const auto rowBytes = hn::Set(di, int32_t(s.rowBytes)), colBytes = hn::Set(di, int32_t(s.colBytes));
    const auto step = hn::Iota(d, 0.0f);
    const auto rowY = hn::Set(d, float(y));
    HWY_ALIGN int32_t at[kBlock];
    HWY_ALIGN float fx[kBlock], fy[kBlock], in[kBlock];
    HWY_ALIGN float taps[4][4][kBlock];
    const size_t count = size_t(s.count);
    size_t i = 0;
    while (i + lanes <= n) {
        const size_t m = std::min(kBlock, (n - i) / lanes * lanes);
        for (size_t k = 0; k < m; k += lanes) {
            hn::Vec<decltype(d)> sx, sy;
            if (xy) {
                hn::LoadInterleaved2(d, xy + 2 * (i + k), sx, sy);
            } else {
                sx = hn::Add(hn::Set(d, float(int32_t(i + k))), step);
                sy = rowY;
            }
            const auto inside =
                hn::And(hn::And(hn::Ge(sx, lo), hn::Ge(sy, lo)), hn::And(hn::Le(sx, hiX), hn::Le(sy, hiY)));
            // std::clamp(v, 0, last) (inside, no NaN).
            const auto cx =
                hn::IfThenElse(hn::Lt(sx, zero), zero, hn::IfThenElse(hn::Lt(lastX, sx), lastX, sx));
            const auto cy =
                hn::IfThenElse(hn::Lt(sy, zero), zero, hn::IfThenElse(hn::Lt(lastY, sy), lastY, sy));
            const auto ix = hn::Min(hn::ConvertTo(di, hn::IfThenElseZero(inside, cx)), maxIx);
            const auto iy = hn::Min(hn::ConvertTo(di, hn::IfThenElseZero(inside, cy)), maxIy);
            hn::Store(hn::IfThenElseZero(inside, hn::Sub(cx, hn::ConvertTo(d, ix))), d, fx + k);
            hn::Store(hn::IfThenElseZero(inside, hn::Sub(cy, hn::ConvertTo(d, iy))), d, fy + k);
            hn::Store(hn::Add(hn::Mul(iy, rowBytes), hn::Mul(ix, colBytes)), di, at + k);
            hn::Store(hn::IfThenElseZero(inside, hn::Set(d, 1.0f)), d, in + k);
        }
        // With the plane counts known here the loop keeps no test a sample.
        auto gather = [&](auto planesTag, auto coloursTag) {
            constexpr size_t kCount = decltype(planesTag)::value, kColours = decltype(coloursTag)::value;
            const size_t count = kCount ? kCount : size_t(s.count);
            const size_t colours = kCount ? kColours : size_t(s.colours);
            for (size_t k = 0; k < m; ++k) {
                if (in[k] == 0.0f) {
                    for (size_t c = 0; c < count; ++c)
                        taps[c][0][k] = taps[c][1][k] = taps[c][2][k] = taps[c][3][k] = 0.0f;
                    continue;
                }
                for (size_t c = 0; c < count; ++c) {
                    const uint8_t* p00 = s.plane[c] + at[k];
                    const uint8_t* p10 = p00 + s.rowBytes;
                    const uint16_t c00 = codeAt<T>(p00), c01 = codeAt<T>(p00 + s.colBytes),
                                   c10 = codeAt<T>(p10), c11 = codeAt<T>(p10 + s.colBytes);
                    if (c < colours) {
                        taps[c][0][k] = s.decode[c00];
                        taps[c][1][k] = s.decode[c01];
                        taps[c][2][k] = s.decode[c10];
                        taps[c][3][k] = s.decode[c11];
                    } else {
                        taps[c][0][k] = c00 / 65535.0f;
                        taps[c][1][k] = c01 / 65535.0f;
                        taps[c][2][k] = c10 / 65535.0f;
                        taps[c][3][k] = c11 / 65535.0f;
                    }
                }
            }
        };
        using Three = std::integral_constant<size_t, 3>;
        using Four = std::integral_constant<size_t, 4>;
        using Any = std::integral_constant<size_t, 0>;
        if (s.count == 3 && s.colours == 3)
            gather(Three(), Three());
        else if (s.count == 4 && s.colours == 3)
            gather(Four(), Three());
        else if (s.count == 4 && s.colours == 4)
            gather(Four(), Four());
        else
            gather(Any(), Any());
        for (size_t k = 0; k < m; k += lanes) {
            const auto wx = hn::Load(d, fx + k), wy = hn::Load(d, fy + k);
            hn::Vec<decltype(d)> v[4];
            for (size_t c = 0; c < count; ++c) {
                const auto v00 = hn::Load(d, taps[c][0] + k), v01 = hn::Load(d, taps[c][1] + k);
                const auto v10 = hn::Load(d, taps[c][2] + k), v11 = hn::Load(d, taps[c][3] + k);
                const auto top = hn::Add(v00, hn::Mul(hn::Sub(v01, v00), wx));
                const auto bottom = hn::Add(v10, hn::Mul(hn::Sub(v11, v10), wx));
                v[c] = hn::Add(top, hn::Mul(hn::Sub(bottom, top), wy));
            }
            float* o = out + (i + k) * count;
            if (count == 3) {
                hn::StoreInterleaved3(v[0], v[1], v[2], d, o);
            } else if (count == 4) {
                hn::StoreInterleaved4(v[0], v[1], v[2], v[3], d, o);
            } else {
                HWY_ALIGN float lanesOf[4][kBlock];
                for (size_t c = 0; c < count; ++c)
                    hn::Store(v[c], d, lanesOf[c]);
                for (size_t j = 0; j < lanes; ++j)
                    for (size_t c = 0; c < count; ++c)
                        o[j * count + c] = lanesOf[c][j];
            }
        }
        i += m;
    }
    samplePortable<T>(xy, y, i, n, s, out);
}

void SampleLensRow16Kernel(const float* xy, int32_t y, size_t n, const LensSource& s, float* out) {
    sampleRow<uint16_t>(xy, y, n, s, out);
}
void SampleLensRow8Kernel(const float* xy, int32_t y, size_t n, const LensSource& s, float* out) {
    sampleRow<uint8_t>(xy, y, n, s, out);
}

} // namespace HWY_NAMESPACE
} // namespace vxlumoralens
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxlumoralens {
HWY_EXPORT(EncodeGammaRowKernel);
HWY_EXPORT(SampleLensRow16Kernel);
HWY_EXPORT(SampleLensRow8Kernel);

void sampleLensRow16(const float* xy, int32_t y, size_t n, const LensSource& s, float* out) {
    if (stng::simd::PortableForced()) return samplePortable<uint16_t>(xy, y, 0, n, s, out);
    HWY_DYNAMIC_DISPATCH(SampleLensRow16Kernel)(xy, y, n, s, out);
}
void sampleLensRow8(const float* xy, int32_t y, size_t n, const LensSource& s, float* out) {
    if (stng::simd::PortableForced()) return samplePortable<uint8_t>(xy, y, 0, n, s, out);
    HWY_DYNAMIC_DISPATCH(SampleLensRow8Kernel)(xy, y, n, s, out);
}

void encodeGammaRow(const float* linear, size_t n, const float* table, int32_t size, uint16_t* out) {
    if (stng::simd::PortableForced()) return encodePortable(linear, n, table, size, out);
    HWY_DYNAMIC_DISPATCH(EncodeGammaRowKernel)(linear, n, table, size, out);
}

} // namespace vxlumoralens
#endif
