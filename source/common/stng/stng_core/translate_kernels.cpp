// The YUV translators' vector loops, compiled once per instruction set.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "stng_core/translate_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "stng_core/simd_dispatch.h"
#include "stng_core/translate_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace stng {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

enum class Layout { kPlanar, kInterleaved, kOther };

template <typename S> Layout InLayout(const kernels::ChannelRows& r) {
    if (r.inStep == ptrdiff_t(sizeof(S))) return Layout::kPlanar;
    if (r.inStep == ptrdiff_t(3 * sizeof(S)) && r.in[1] == r.in[0] + sizeof(S) &&
        r.in[2] == r.in[1] + sizeof(S))
        return Layout::kInterleaved;
    return Layout::kOther;
}

template <typename S> Layout OutLayout(const kernels::ChannelRows& r) {
    if (r.outStep == ptrdiff_t(sizeof(S))) return Layout::kPlanar;
    if (r.outStep == ptrdiff_t(3 * sizeof(S)) && r.out[1] == r.out[0] + sizeof(S) &&
        r.out[2] == r.out[1] + sizeof(S))
        return Layout::kInterleaved;
    return Layout::kOther;
}

// Loads three channels of `lanes` pixels from column c, widened to W lanes.
template <class DW, class DS, typename S>
void Load3(DW dw, DS ds, Layout layout, const kernels::ChannelRows& r, int32_t c, hn::Vec<DW>& a,
           hn::Vec<DW>& b, hn::Vec<DW>& e) {
    hn::Vec<DS> x, y, z;
    if (layout == Layout::kPlanar) {
        x = hn::LoadU(ds, reinterpret_cast<const S*>(r.in[0]) + c);
        y = hn::LoadU(ds, reinterpret_cast<const S*>(r.in[1]) + c);
        z = hn::LoadU(ds, reinterpret_cast<const S*>(r.in[2]) + c);
    } else {
        hn::LoadInterleaved3(ds, reinterpret_cast<const S*>(r.in[0]) + 3 * size_t(c), x, y, z);
    }
    a = hn::PromoteTo(dw, x);
    b = hn::PromoteTo(dw, y);
    e = hn::PromoteTo(dw, z);
}

// Stores three channels (already inside the sample range) narrowed to S.
template <class DW, class DS, typename S>
void Store3(DW, DS ds, Layout layout, const kernels::ChannelRows& r, int32_t c, hn::Vec<DW> a, hn::Vec<DW> b,
            hn::Vec<DW> e) {
    // Values are in range, so the saturating narrowing keeps them as they are.
    const auto x = hn::DemoteTo(ds, a);
    const auto y = hn::DemoteTo(ds, b);
    const auto z = hn::DemoteTo(ds, e);
    if (layout == Layout::kPlanar) {
        hn::StoreU(x, ds, reinterpret_cast<S*>(r.out[0]) + c);
        hn::StoreU(y, ds, reinterpret_cast<S*>(r.out[1]) + c);
        hn::StoreU(z, ds, reinterpret_cast<S*>(r.out[2]) + c);
    } else {
        hn::StoreInterleaved3(x, y, z, ds, reinterpret_cast<S*>(r.out[0]) + 3 * size_t(c));
    }
}

// The portable clamps, lane by lane: they read the low bits of a value
// (Clamp9: low 9 bits, 0..255 stay, 256..383 give 255, 384..511 give 0;
// Clamp17 the same on 17 bits).
template <class D> hn::Vec<D> ClampLowBits(D d, hn::Vec<D> value, int32_t mask, int32_t top, int32_t half) {
    const auto v = hn::And(value, hn::Set(d, hwy::MakeSigned<hn::TFromD<D>>(mask)));
    const auto max = hn::Set(d, hwy::MakeSigned<hn::TFromD<D>>(top));
    const auto over = hn::IfThenElse(v < hn::Set(d, hwy::MakeSigned<hn::TFromD<D>>(half)), max, hn::Zero(d));
    return hn::IfThenElse(v > max, over, v);
}

// The full difference from its stored form: 2 (c − bias) plus bit `bit` of
// c, never below −top (the only case ClampSigned changes for a stored
// sample of the right width).
template <class D>
hn::Vec<D> ExpandChroma(D d, hn::Vec<D> c, hn::TFromD<D> bias, int bit, hn::TFromD<D> top) {
    const auto doubled = hn::Add(hn::Sub(c, hn::Set(d, bias)), hn::Sub(c, hn::Set(d, bias)));
    const auto low = hn::And(hn::ShiftRightSame(c, bit), hn::Set(d, hn::TFromD<D>(1)));
    return hn::Max(hn::Add(doubled, low), hn::Set(d, hn::TFromD<D>(-top)));
}

// G = Clamp((V + 4Y + U) >> 2), R = Clamp(G − U), B = Clamp(G − V), with the
// differences expanded first.
template <typename S, typename W>
int32_t YUVToRGBRow(const kernels::ChannelRows& rows, int32_t columns, W bias, int bit, W top, int32_t mask,
                    int32_t half) {
    const Layout in = InLayout<S>(rows), out = OutLayout<S>(rows);
    if (in == Layout::kOther || out == Layout::kOther) return 0;
    const hn::ScalableTag<W> dw;
    const hn::Rebind<S, decltype(dw)> ds;
    const int32_t lanes = int32_t(hn::Lanes(dw));
    int32_t c = 0;
    for (; c + lanes <= columns; c += lanes) {
        hn::Vec<decltype(dw)> y, u, v;
        Load3<decltype(dw), decltype(ds), S>(dw, ds, in, rows, c, y, u, v);
        u = ExpandChroma(dw, u, bias, bit, top);
        v = ExpandChroma(dw, v, bias, bit, top);
        const auto sum = hn::Add(hn::Add(v, hn::ShiftLeft<2>(y)), u);
        const auto g = ClampLowBits(dw, hn::ShiftRight<2>(sum), mask, top, half);
        const auto r = ClampLowBits(dw, hn::Sub(g, u), mask, top, half);
        const auto b = ClampLowBits(dw, hn::Sub(g, v), mask, top, half);
        Store3<decltype(dw), decltype(ds), S>(dw, ds, out, rows, c, r, g, b);
    }
    return c;
}

// 8-bit samples in 16-bit lanes (every intermediate stays within ±1530),
// 16-bit samples in 32-bit lanes.
int32_t YUV8ToRGB8K(const kernels::ChannelRows& rows, int32_t columns) {
    return YUVToRGBRow<uint8_t, int16_t>(rows, columns, 128, 6, 255, 0x1FF, 384);
}
// Y = (R + 2G + B + 3) >> 2, U = bias + ((G − R) >> 1), V = bias + ((G − B)
// >> 1), in lanes of the sample itself through rounding averages ((a + b + 1) >> 1, exact in the
// instruction): Y = avg(avg(R, B), G), since (R + B + 2G + 3) >> 2 is the
// rounded-up half of the rounded-up half of R + B plus G; U = avg(G, ~R),
// since G + (top − R) + 1 = (G − R) + 2 bias, so its half is bias + ((G − R)
// >> 1) (the bias being half of top + 1); V likewise.
template <typename S> int32_t RGBToYUVNarrow(const kernels::ChannelRows& rows, int32_t columns) {
    const Layout in = InLayout<S>(rows), out = OutLayout<S>(rows);
    if (in == Layout::kOther || out == Layout::kOther) return 0;
    const hn::ScalableTag<S> ds;
    const int32_t lanes = int32_t(hn::Lanes(ds));
    int32_t c = 0;
    for (; c + lanes <= columns; c += lanes) {
        hn::Vec<decltype(ds)> r, g, b;
        if (in == Layout::kPlanar) {
            r = hn::LoadU(ds, reinterpret_cast<const S*>(rows.in[0]) + c);
            g = hn::LoadU(ds, reinterpret_cast<const S*>(rows.in[1]) + c);
            b = hn::LoadU(ds, reinterpret_cast<const S*>(rows.in[2]) + c);
        } else {
            hn::LoadInterleaved3(ds, reinterpret_cast<const S*>(rows.in[0]) + 3 * size_t(c), r, g, b);
        }
        const auto y = hn::AverageRound(hn::AverageRound(r, b), g);
        const auto u = hn::AverageRound(g, hn::Not(r));
        const auto v = hn::AverageRound(g, hn::Not(b));
        if (out == Layout::kPlanar) {
            hn::StoreU(y, ds, reinterpret_cast<S*>(rows.out[0]) + c);
            hn::StoreU(u, ds, reinterpret_cast<S*>(rows.out[1]) + c);
            hn::StoreU(v, ds, reinterpret_cast<S*>(rows.out[2]) + c);
        } else {
            hn::StoreInterleaved3(y, u, v, ds, reinterpret_cast<S*>(rows.out[0]) + 3 * size_t(c));
        }
    }
    return c;
}

int32_t RGB8ToYUV8K(const kernels::ChannelRows& rows, int32_t columns) {
    return RGBToYUVNarrow<uint8_t>(rows, columns);
}
int32_t YUV16ToRGB16K(const kernels::ChannelRows& rows, int32_t columns) {
    return YUVToRGBRow<uint16_t, int32_t>(rows, columns, 32768, 14, 65535, 0x1FFFF, 0x18000);
}
int32_t RGB16ToYUV16K(const kernels::ChannelRows& rows, int32_t columns) {
    return RGBToYUVNarrow<uint16_t>(rows, columns);
}

} // namespace HWY_NAMESPACE
} // namespace stng
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace stng {

HWY_EXPORT(YUV8ToRGB8K);
HWY_EXPORT(RGB8ToYUV8K);
HWY_EXPORT(YUV16ToRGB16K);
HWY_EXPORT(RGB16ToYUV16K);

namespace kernels {

int32_t YUV8ToRGB8Row(const ChannelRows& rows, int32_t columns) {
    return simd::PortableForced() ? 0 : STNG_DISPATCH_UP_TO_AVX2(YUV8ToRGB8K)(rows, columns);
}
int32_t RGB8ToYUV8Row(const ChannelRows& rows, int32_t columns) {
    return simd::PortableForced() ? 0 : STNG_DISPATCH_UP_TO_AVX2(RGB8ToYUV8K)(rows, columns);
}
int32_t YUV16ToRGB16Row(const ChannelRows& rows, int32_t columns) {
    return simd::PortableForced() ? 0 : STNG_DISPATCH_UP_TO_AVX2(YUV16ToRGB16K)(rows, columns);
}
int32_t RGB16ToYUV16Row(const ChannelRows& rows, int32_t columns) {
    return simd::PortableForced() ? 0 : STNG_DISPATCH_UP_TO_AVX2(RGB16ToYUV16K)(rows, columns);
}

} // namespace kernels
} // namespace stng

#endif // HWY_ONCE
