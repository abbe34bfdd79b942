// The develop chain's per-pixel kernels, compiled once per instruction set
// (see the engine's stng_core/simd_dispatch.h for the rules they follow:
// the portable loop's arithmetic in its order, dispatch once per row).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VXEffectsPixelKernels.cpp" // this very file
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "stng_core/simd_dispatch.h"
#include "vx/effects/VXEffectsPixel.h"

#include <algorithm>
#include <cstring>

// Compiled once although the file is included once per target.
#ifndef VXEFFECTS_PIXEL_KERNELS_ONCE
#define VXEFFECTS_PIXEL_KERNELS_ONCE
namespace vxeffectspixel {

// One pixel of the program; the vector kernel below does the same steps.
inline void pixel(const VXEffectsPixelProgram& p, const float* tone, int32_t last, float& r, float& g,
                  float& b) {
    r = r * p.gain[0];
    g = g * p.gain[1];
    b = b * p.gain[2];
    if (p.useMatrix) {
        const float* m = p.matrix;
        const float nr = m[0] * r + m[1] * g + m[2] * b;
        const float ng = m[3] * r + m[4] * g + m[5] * b;
        const float nb = m[6] * r + m[7] * g + m[8] * b;
        r = nr;
        g = ng;
        b = nb;
    }
    if (!tone) return;
    const float y = p.luma[0] * r + p.luma[1] * g + p.luma[2] * b;
    const float yc =
        y > 0.0f ? (y < VXEffectsPixelProgram::kToneMax ? y : VXEffectsPixelProgram::kToneMax) : 0.0f;
    const float u = __builtin_sqrtf(yc * (1.0f / VXEffectsPixelProgram::kToneMax)) * float(last);
    int32_t i = int32_t(u);
    i = i < last - 1 ? i : last - 1;
    const float f = u - float(i);
    const float t = tone[i] + (tone[i + 1] - tone[i]) * f;
    const float s = y > 1e-7f ? t / y : 1.0f;
    r = r * s;
    g = g * s;
    b = b * s;
}

// Pixels the encode kernel takes a block at a time (a multiple of every
// target's lanes).
constexpr size_t kEncodeBlock = 256;
// And the program kernel, with a tone curve.
constexpr size_t kProgramBlock = 256;

// One linear sample to its code, as VXEffectsToneCurve::encode does.
inline uint16_t encodeOne(const float* e, int32_t size, float linear) {
    const float x = linear > 0.0f ? (linear < 1.0f ? linear : 1.0f) : 0.0f;
    const float u = __builtin_sqrtf(x) * float(size);
    int32_t i = int32_t(u);
    i = i < size - 1 ? i : size - 1;
    const float f = u - float(i);
    const float code = e[i] + (e[i + 1] - e[i]) * f + 0.5f;
    return uint16_t(code > 0.0f ? (code < 65535.0f ? code : 65535.0f) : 0.0f);
}

} // namespace vxeffectspixel
#endif

HWY_BEFORE_NAMESPACE();
namespace vxeffectspixel {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void RunProgramKernel(const VXEffectsPixelProgram& p, float* r, float* g, float* b, size_t n) {
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    const size_t lanes = hn::Lanes(d);
    const float* tone = p.tone.size() >= 2 ? p.tone.data() : nullptr;
    const int32_t last = int32_t(p.tone.size()) - 1;
    const auto g0 = hn::Set(d, p.gain[0]), g1 = hn::Set(d, p.gain[1]), g2 = hn::Set(d, p.gain[2]);
    const float* m = p.matrix;
    const auto zero = hn::Zero(d), one = hn::Set(d, 1.0f), tiny = hn::Set(d, 1e-7f);
    const auto maxY = hn::Set(d, VXEffectsPixelProgram::kToneMax);
    const auto invMax = hn::Set(d, 1.0f / VXEffectsPixelProgram::kToneMax);
    const auto lastF = hn::Set(d, float(last));
    const auto lastI = hn::Set(di, last - 1);
    const auto l0 = hn::Set(d, p.luma[0]), l1 = hn::Set(d, p.luma[1]), l2 = hn::Set(d, p.luma[2]);
    auto colour = [&](size_t at, hn::Vec<decltype(d)>& vr, hn::Vec<decltype(d)>& vg,
                      hn::Vec<decltype(d)>& vb) {
        vr = hn::Mul(hn::LoadU(d, r + at), g0);
        vg = hn::Mul(hn::LoadU(d, g + at), g1);
        vb = hn::Mul(hn::LoadU(d, b + at), g2);
        if (p.useMatrix) {
            const auto nr = hn::Add(hn::Add(hn::Mul(hn::Set(d, m[0]), vr), hn::Mul(hn::Set(d, m[1]), vg)),
                                    hn::Mul(hn::Set(d, m[2]), vb));
            const auto ng = hn::Add(hn::Add(hn::Mul(hn::Set(d, m[3]), vr), hn::Mul(hn::Set(d, m[4]), vg)),
                                    hn::Mul(hn::Set(d, m[5]), vb));
            const auto nb = hn::Add(hn::Add(hn::Mul(hn::Set(d, m[6]), vr), hn::Mul(hn::Set(d, m[7]), vg)),
                                    hn::Mul(hn::Set(d, m[8]), vb));
            vr = nr;
            vg = ng;
            vb = nb;
        }
    };
    size_t i = 0;
    if (!tone) {
        for (; i + lanes <= n; i += lanes) {
            hn::Vec<decltype(d)> vr, vg, vb;
            colour(i, vr, vg, vb);
            hn::StoreU(vr, d, r + i);
            hn::StoreU(vg, d, g + i);
            hn::StoreU(vb, d, b + i);
        }
    }
    // With the curve, a block at a time in three steps: the colours, their
    // luminance and its place in the curve (vectors), the curve's two
    // samples about each place (plain loads: faster than the processor's
    // gathers), the new luminance scaling the colours (vectors).
    HWY_ALIGN int32_t index[kProgramBlock];
    HWY_ALIGN float lum[kProgramBlock], frac[kProgramBlock], low[kProgramBlock], high[kProgramBlock];
    while (tone && i + lanes <= n) {
        const size_t count = std::min(kProgramBlock, (n - i) / lanes * lanes);
        for (size_t k = 0; k < count; k += lanes) {
            hn::Vec<decltype(d)> vr, vg, vb;
            colour(i + k, vr, vg, vb);
            hn::StoreU(vr, d, r + i + k);
            hn::StoreU(vg, d, g + i + k);
            hn::StoreU(vb, d, b + i + k);
            const auto y = hn::Add(hn::Add(hn::Mul(l0, vr), hn::Mul(l1, vg)), hn::Mul(l2, vb));
            const auto yc = hn::IfThenElse(hn::Gt(y, zero), hn::IfThenElse(hn::Lt(y, maxY), y, maxY), zero);
            const auto u = hn::Mul(hn::Sqrt(hn::Mul(yc, invMax)), lastF);
            auto idx = hn::ConvertTo(di, u);
            idx = hn::IfThenElse(hn::Lt(idx, lastI), idx, lastI);
            hn::Store(y, d, lum + k);
            hn::Store(idx, di, index + k);
            hn::Store(hn::Sub(u, hn::ConvertTo(d, idx)), d, frac + k);
        }
        for (size_t k = 0; k < count; ++k) {
            low[k] = tone[index[k]];
            high[k] = tone[index[k] + 1];
        }
        for (size_t k = 0; k < count; k += lanes) {
            const auto y = hn::Load(d, lum + k);
            const auto t0 = hn::Load(d, low + k), t1 = hn::Load(d, high + k);
            const auto t = hn::Add(t0, hn::Mul(hn::Sub(t1, t0), hn::Load(d, frac + k)));
            const auto s = hn::IfThenElse(hn::Gt(y, tiny), hn::Div(t, y), one);
            hn::StoreU(hn::Mul(hn::LoadU(d, r + i + k), s), d, r + i + k);
            hn::StoreU(hn::Mul(hn::LoadU(d, g + i + k), s), d, g + i + k);
            hn::StoreU(hn::Mul(hn::LoadU(d, b + i + k), s), d, b + i + k);
        }
        i += count;
    }
    for (; i < n; ++i) // the tail, same arithmetic
        pixel(p, tone, last, r[i], g[i], b[i]);
}

void EncodeRowKernel(const float* r, const float* g, const float* b, const float* e, int32_t size,
                     uint16_t* out, int32_t stride, size_t n) {
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    const hn::Rebind<uint16_t, decltype(d)> d16;
    const size_t lanes = hn::Lanes(d);
    const auto zero = hn::Zero(d), one = hn::Set(d, 1.0f), sizeF = hn::Set(d, float(size));
    const auto half = hn::Set(d, 0.5f), top = hn::Set(d, 65535.0f);
    const auto lastI = hn::Set(di, size - 1);
    // A block at a time in three steps: the table positions of every sample
    // (vectors), the table's two neighbours of each (plain loads: faster
    // than the processor's gathers, and the table mostly in the cache), the
    // codes between them (vectors).
    HWY_ALIGN int32_t index[3 * kEncodeBlock];
    HWY_ALIGN float frac[3 * kEncodeBlock], pairs[6 * kEncodeBlock];
    const float* planes[3] = {r, g, b};
    auto code = [&](size_t at) {
        hn::Vec<decltype(d)> e0, e1;
        hn::LoadInterleaved2(d, pairs + 2 * at, e0, e1);
        const auto c = hn::Add(hn::Add(e0, hn::Mul(hn::Sub(e1, e0), hn::Load(d, frac + at))), half);
        const auto clamped = hn::IfThenElse(hn::Gt(c, zero), hn::IfThenElse(hn::Lt(c, top), c, top), zero);
        return hn::DemoteTo(d16, hn::ConvertTo(di, clamped));
    };
    size_t i = 0;
    if (stride == 3) {
        while (i + lanes <= n) {
            const size_t m = std::min(kEncodeBlock, (n - i) / lanes * lanes);
            for (size_t c = 0; c < 3; ++c) {
                const float* in = planes[c] + i;
                for (size_t k = 0; k < m; k += lanes) {
                    const auto v = hn::LoadU(d, in + k);
                    const auto x =
                        hn::IfThenElse(hn::Gt(v, zero), hn::IfThenElse(hn::Lt(v, one), v, one), zero);
                    const auto u = hn::Mul(hn::Sqrt(x), sizeF);
                    auto idx = hn::ConvertTo(di, u);
                    idx = hn::IfThenElse(hn::Lt(idx, lastI), idx, lastI);
                    hn::Store(idx, di, index + c * kEncodeBlock + k);
                    hn::Store(hn::Sub(u, hn::ConvertTo(d, idx)), d, frac + c * kEncodeBlock + k);
                }
            }
            for (size_t c = 0; c < 3; ++c)
                for (size_t k = c * kEncodeBlock; k < c * kEncodeBlock + m; ++k)
                    std::memcpy(pairs + 2 * k, e + index[k], 2 * sizeof(float));
            for (size_t k = 0; k < m; k += lanes)
                hn::StoreInterleaved3(code(k), code(kEncodeBlock + k), code(2 * kEncodeBlock + k), d16,
                                      out + (i + k) * 3);
            i += m;
        }
    }
    for (; i < n; ++i) {
        uint16_t* px = out + i * size_t(stride);
        px[0] = encodeOne(e, size, r[i]);
        px[1] = encodeOne(e, size, g[i]);
        px[2] = encodeOne(e, size, b[i]);
    }
}

} // namespace HWY_NAMESPACE
} // namespace vxeffectspixel
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxeffectspixel {
HWY_EXPORT(RunProgramKernel);
HWY_EXPORT(EncodeRowKernel);
} // namespace vxeffectspixel

// Every processor runs the widest build it has (AVX-512 included: the
// tests check each build against the portable loops byte for byte).
void VXEffectsDecodeRow(const uint16_t* in, int32_t stride, const float* decode, float* r, float* g, float* b,
                        size_t n) {
    // Plain loads on every path: gathers are slower than one load a sample
    // here (the 16-bit codes spread over the whole table), and there is no
    // arithmetic to share.
    for (size_t i = 0; i < n; ++i) {
        const uint16_t* px = in + i * size_t(stride);
        r[i] = decode[px[0]];
        g[i] = decode[px[1]];
        b[i] = decode[px[2]];
    }
}

void VXEffectsEncodeRow(const float* r, const float* g, const float* b, const float* encode,
                        int32_t encodeSize, uint16_t* out, int32_t stride, size_t n) {
    if (stng::simd::PortableForced()) {
        for (size_t i = 0; i < n; ++i) {
            uint16_t* px = out + i * size_t(stride);
            px[0] = vxeffectspixel::encodeOne(encode, encodeSize, r[i]);
            px[1] = vxeffectspixel::encodeOne(encode, encodeSize, g[i]);
            px[2] = vxeffectspixel::encodeOne(encode, encodeSize, b[i]);
        }
        return;
    }
    HWY_DYNAMIC_DISPATCH(vxeffectspixel::EncodeRowKernel)(r, g, b, encode, encodeSize, out, stride, n);
}

bool VXEffectsPixelProgramIsIdentity(const VXEffectsPixelProgram& p) {
    return p.gain[0] == 1.0f && p.gain[1] == 1.0f && p.gain[2] == 1.0f && !p.useMatrix && p.tone.size() < 2;
}

void VXEffectsRunPixelProgramPortable(const VXEffectsPixelProgram& p, float* r, float* g, float* b,
                                      size_t n) {
    const float* tone = p.tone.size() >= 2 ? p.tone.data() : nullptr;
    const int32_t last = int32_t(p.tone.size()) - 1;
    for (size_t i = 0; i < n; ++i)
        vxeffectspixel::pixel(p, tone, last, r[i], g[i], b[i]);
}

void VXEffectsRunPixelProgram(const VXEffectsPixelProgram& p, float* r, float* g, float* b, size_t n) {
    if (stng::simd::PortableForced()) return VXEffectsRunPixelProgramPortable(p, r, g, b, n);
    HWY_DYNAMIC_DISPATCH(vxeffectspixel::RunProgramKernel)(p, r, g, b, n);
}
#endif
