// The creative effects' row conversions (interleaved red, green and blue
// samples to three rows of encoded floats and back), compiled once per
// instruction set (see the engine's stng_core/simd_dispatch.h for the rules
// they follow: the portable loop's arithmetic in its order, dispatch once
// per row).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VXEffectsCreativeKernels.cpp" // this very file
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

} // namespace HWY_NAMESPACE
} // namespace vxeffectscreative
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxeffectscreative {
HWY_EXPORT(ReadRGB16Kernel);
HWY_EXPORT(ReadRGB8Kernel);
HWY_EXPORT(WriteRGB16Kernel);
HWY_EXPORT(WriteRGB8Kernel);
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

} // namespace vxeffects
#endif
