// The brush dab's weights and blend along a row, compiled once per
// instruction set (see the engine's stng_core/simd_dispatch.h for the rules:
// the portable loop's arithmetic in its order, dispatch once per row). Every
// build, AVX-512 included, is checked byte for byte against the portable
// loops by the mask brush tests.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VXEffectsMaskBrushKernels.cpp" // this very file
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "stng_core/simd_dispatch.h"
#include "vx/effects/VXEffectsMaskBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef VXEFFECTS_MASK_BRUSH_KERNELS_ONCE
#define VXEFFECTS_MASK_BRUSH_KERNELS_ONCE
namespace vxeffectsbrush {

// The raised cosine 0.5 (1 + cos(pi t)) over t in 0 ... 1 as
// 0.5 - 0.5 sin(pi/2 u), u = 2t - 1, by its odd series to u^9 (within
// 1e-4 of the cosine: far below one coverage level).
constexpr float kS1 = 1.5707963f, kS3 = -0.6459641f, kS5 = 0.0796926f, kS7 = -0.0046818f, kS9 = 0.0001604f;

struct Shape {
    float radius2, inner, invSpan, opacity;
};

Shape shapeOf(const VXEffectsBrushDab& dab) {
    const double r = dab.radius;
    const double feather = dab.feather < 0 ? 0.0 : (dab.feather > 1 ? 1.0 : dab.feather);
    const double inner = r * (1.0 - feather);
    const double span = r - inner > 1e-9 ? r - inner : 1e-9;
    const double opacity = dab.opacity < 0 ? 0.0 : (dab.opacity > 1 ? 1.0 : dab.opacity);
    return Shape{float(r * r), float(inner), float(1.0 / span), float(opacity)};
}

inline float weight(const Shape& s, float dx, float dy2) {
    const float d2 = dx * dx + dy2;
    if (!(d2 < s.radius2)) return 0.0f;
    const float d = __builtin_sqrtf(d2);
    float t = (d - s.inner) * s.invSpan;
    t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    const float u = t * 2.0f - 1.0f;
    const float u2 = u * u;
    float p = kS9;
    p = p * u2 + kS7;
    p = p * u2 + kS5;
    p = p * u2 + kS3;
    p = p * u2 + kS1;
    return (0.5f - 0.5f * (p * u)) * s.opacity;
}

inline uint8_t blend(uint8_t px, float w, float goal) {
    const float v = px;
    return uint8_t(v + (goal - v) * w + 0.5f);
}

inline float held(float v) {
    return v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
}

// The distance from a dab's centre beyond which its weights move no
// level of a paint goal (w 255 < 0.495, so v + (goal - v) w + 0.5 truncates
// back to v), with room for the series' error and single-precision
// rounding: the dab's radius when every pixel under it may move.
inline double paintReach(const Shape& s) {
    const double r = std::sqrt(double(s.radius2));
    const double bell = s.opacity > 0 ? 0.495 / (255.0 * double(s.opacity)) - 3e-4 : 2.0;
    if (bell >= 1.0) return 0.0;
    if (!(bell > 0.0)) return r;
    const double span = double(s.invSpan) > 0 ? 1.0 / double(s.invSpan) : 0.0;
    const double t = std::acos(2.0 * bell - 1.0) / M_PI;
    return std::min(r, double(s.inner) + t * span + 0.05 + 1e-5 * r);
}

// Up to two runs of a row's pixels, [a0, b0) and [a1, b1).
struct Runs {
    size_t a0 = 0, b0 = 0, a1 = 0, b1 = 0;
    bool holds(size_t i, size_t count) const {
        return (i >= a0 && i + count <= b0) || (i >= a1 && i + count <= b1);
    }
};

} // namespace vxeffectsbrush
#endif

HWY_BEFORE_NAMESPACE();
namespace vxeffectsbrush {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The bell's weights of one block of lanes at horizontal offsets `dx` from
// the centre, `dy2` the row's squared offset (the portable weight's steps).
template <class D> HWY_INLINE hn::Vec<D> BellWeights(D d, const Shape& s, hn::Vec<D> dx, hn::Vec<D> dy2) {
    const auto d2 = hn::Add(hn::Mul(dx, dx), dy2);
    const auto inside = hn::Lt(d2, hn::Set(d, s.radius2));
    auto t = hn::Mul(hn::Sub(hn::Sqrt(d2), hn::Set(d, s.inner)), hn::Set(d, s.invSpan));
    t = hn::Min(hn::Max(t, hn::Zero(d)), hn::Set(d, 1.0f)); // as the portable clamp: t is never NaN
    const auto u = hn::Sub(hn::Mul(t, hn::Set(d, 2.0f)), hn::Set(d, 1.0f));
    const auto u2 = hn::Mul(u, u);
    auto p = hn::Add(hn::Mul(hn::Set(d, kS9), u2), hn::Set(d, kS7));
    p = hn::Add(hn::Mul(p, u2), hn::Set(d, kS5));
    p = hn::Add(hn::Mul(p, u2), hn::Set(d, kS3));
    p = hn::Add(hn::Mul(p, u2), hn::Set(d, kS1));
    const auto half = hn::Set(d, 0.5f);
    return hn::IfThenElseZero(inside,
                              hn::Mul(hn::Sub(half, hn::Mul(half, hn::Mul(p, u))), hn::Set(d, s.opacity)));
}

// The same weights for lanes known to lie inside the rim and outside the
// inner circle (see ringRuns): there the portable loop's test against the
// radius always passes and its clamp of t never bites, so both are left
// out and the weights are the same.
template <class D> HWY_INLINE hn::Vec<D> RingWeights(D d, const Shape& s, hn::Vec<D> dx, hn::Vec<D> dy2) {
    const auto d2 = hn::Add(hn::Mul(dx, dx), dy2);
    const auto t = hn::Mul(hn::Sub(hn::Sqrt(d2), hn::Set(d, s.inner)), hn::Set(d, s.invSpan));
    const auto u = hn::Sub(hn::Mul(t, hn::Set(d, 2.0f)), hn::Set(d, 1.0f));
    const auto u2 = hn::Mul(u, u);
    auto p = hn::Add(hn::Mul(hn::Set(d, kS9), u2), hn::Set(d, kS7));
    p = hn::Add(hn::Mul(p, u2), hn::Set(d, kS5));
    p = hn::Add(hn::Mul(p, u2), hn::Set(d, kS3));
    p = hn::Add(hn::Mul(p, u2), hn::Set(d, kS1));
    const auto half = hn::Set(d, 0.5f);
    return hn::Mul(hn::Sub(half, hn::Mul(half, hn::Mul(p, u))), hn::Set(d, s.opacity));
}

// Pixels `start` … `start + n` of the row (out[0] is pixel `start`).
void DabWeightRowKernel(const Shape& shape, float dx0, float dy2, float* out, size_t start, size_t n) {
    const hn::ScalableTag<float> d;
    const size_t lanes = hn::Lanes(d);
    const Shape s = shape; // a local copy: the stores below cannot change it
    const auto y2 = hn::Set(d, dy2), x0 = hn::Set(d, dx0), iota = hn::Iota(d, 0.0f);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        hn::StoreU(BellWeights(d, s, hn::Add(x0, hn::Add(hn::Set(d, float(start + i)), iota)), y2), d,
                   out + i);
    for (; i < n; ++i) // the tail, same arithmetic
        out[i] = weight(s, dx0 + float(start + i), dy2);
}

void BlendRowKernel(const uint8_t* px, const float* w, const float* goals, float goal, uint8_t* out,
                    size_t n) {
    const hn::ScalableTag<float> d;
    const hn::Rebind<int32_t, decltype(d)> di;
    const hn::Rebind<uint8_t, decltype(d)> du;
    const size_t lanes = hn::Lanes(d);
    const auto half = hn::Set(d, 0.5f), zero = hn::Zero(d), top = hn::Set(d, 255.0f);
    const auto fixed = hn::Set(d, goal);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto v = hn::ConvertTo(d, hn::PromoteTo(di, hn::LoadU(du, px + i)));
        const auto g = goals ? hn::Min(hn::Max(hn::LoadU(d, goals + i), zero), top) : fixed;
        const auto r = hn::Add(hn::Add(v, hn::Mul(hn::Sub(g, v), hn::LoadU(d, w + i))), half);
        hn::StoreU(hn::DemoteTo(du, hn::ConvertTo(di, r)), du, out + i);
    }
    for (; i < n; ++i) // the tail, same arithmetic
        out[i] = blend(px[i], w[i], goals ? held(goals[i]) : goal);
}

// Levels 0 ... 255.5 cut to whole levels: the plain truncating conversion
// (Highway's also mends values out of range, which these never are).
template <class DI, class V> HWY_INLINE hn::Vec<DI> TruncateLevels(DI di, V v) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    (void)di;
    return hn::Vec<DI>{_mm512_cvttps_epi32(v.raw)};
#elif HWY_TARGET == HWY_AVX2
    (void)di;
    return hn::Vec<DI>{_mm256_cvttps_epi32(v.raw)};
#else
    return hn::ConvertTo(di, v);
#endif
}

// Whole levels 0 ... 255 stored as bytes.
template <class DU, class V> HWY_INLINE void StoreLevels(DU du, V levels, uint8_t* at) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    (void)du;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm512_cvtepi32_epi8(levels.raw));
#else
    hn::StoreU(hn::DemoteTo(du, levels), du, at);
#endif
}

// The lanes of a mask as bits, lane 0 lowest.
template <class DI, class M> HWY_INLINE uint64_t LaneBits(DI di, M mask) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    (void)di;
    return uint64_t(mask.raw);
#elif HWY_TARGET == HWY_AVX2
    (void)di;
    return uint64_t(unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(mask.raw))));
#else
    uint8_t bits[HWY_MAX_BYTES / 8 + 8] = {};
    hn::StoreMaskBits(di, mask, bits);
    uint64_t low = 0;
    std::memcpy(&low, bits, sizeof(low)); // lanes <= 64: the first eight bytes hold them
    return low;
#endif
}

// A paint dab's row in place: the weights (a constant `flat` over pixels
// flatA ... flatB, the bell elsewhere, as DabWeightRowKernel) blended toward
// `goal` (as BlendRowKernel) without leaving the registers, pixels from
// ... upto of the n (the others are left as they are); [*first, *end)
// receives the changed pixels' span (first == n: none changed). Bytes
// already at a whole `goal` stay as they are whatever their weights (v +
// 0 w + 0.5 rounds back to v), so a whole vector of them is passed by: in a
// stroke the dabs overlap and their middles reach full coverage after a
// few dabs. A short tail is written only when it changes.
void PaintRowKernel(const Shape& shape, float dx0, float dy2, size_t flatA, size_t flatB, float flat,
                    const Runs& ring, float goal, uint8_t* px, size_t n, size_t from, size_t upto,
                    size_t* first, size_t* end) {
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    const hn::Rebind<uint8_t, decltype(d)> du;
    const size_t lanes = hn::Lanes(d);
    const Shape s = shape; // a local copy: the stores below cannot change it
    const auto y2 = hn::Set(d, dy2), x0 = hn::Set(d, dx0), half = hn::Set(d, 0.5f);
    const auto iota = hn::Iota(d, 0.0f), flatW = hn::Set(d, flat), to = hn::Set(d, goal);
    const bool wholeGoal = goal >= 0.0f && goal <= 255.0f && goal == float(int32_t(goal));
    size_t firstChanged = n, lastBlock = n;
    auto lastMask = hn::FirstN(di, 0);
    // One block of lanes at pixel i, its bytes at `at` (the row, or a copy
    // of a short tail whose lanes past n are computed and never kept).
    auto block = [&](size_t i, uint8_t* at, size_t valid) {
        const auto old = hn::PromoteTo(di, hn::LoadU(du, at));
        const auto w = i >= flatA && i + lanes <= flatB
                           ? flatW
                           : BellWeights(d, s, hn::Add(x0, hn::Add(hn::Set(d, float(i)), iota)), y2);
        const auto v = hn::ConvertTo(d, old);
        const auto next = TruncateLevels(di, hn::Add(hn::Add(v, hn::Mul(hn::Sub(to, v), w)), half));
        auto changed = hn::Ne(next, old);
        if (valid < lanes) changed = hn::And(changed, hn::FirstN(di, valid));
        if (hn::AllFalse(di, changed)) return;
        StoreLevels(du, next, at);
        if (firstChanged == n) firstChanged = i + hn::FindKnownFirstTrue(di, changed);
        lastBlock = i;
        lastMask = changed;
    };
    // Whole vectors of bytes at the goal are passed by four blocks at once.
    const hn::ScalableTag<uint8_t> dbytes;
    const size_t wide = hn::Lanes(dbytes);
    const auto goalBytes = hn::Set(dbytes, uint8_t(wholeGoal ? int32_t(goal) : 0));
    // Whole blocks inside the row are written whether they change or not
    // (the same bytes back where nothing changes) and their changes kept
    // without a branch: which blocks change follows the photo, not a
    // pattern a branch could guess.
    uint64_t lastBits = 0;
    size_t i = from;
    while (i + lanes <= upto) {
        if (wholeGoal && i + wide <= upto &&
            hn::AllTrue(dbytes, hn::Eq(hn::LoadU(dbytes, px + i), goalBytes))) {
            i += wide;
            continue;
        }
        const auto old = hn::PromoteTo(di, hn::LoadU(du, px + i));
        hn::Vec<decltype(d)> w;
        if (i >= flatA && i + lanes <= flatB)
            w = flatW;
        else if (ring.holds(i, lanes))
            w = RingWeights(d, s, hn::Add(x0, hn::Add(hn::Set(d, float(i)), iota)), y2);
        else
            w = BellWeights(d, s, hn::Add(x0, hn::Add(hn::Set(d, float(i)), iota)), y2);
        const auto v = hn::ConvertTo(d, old);
        const auto next = TruncateLevels(di, hn::Add(hn::Add(v, hn::Mul(hn::Sub(to, v), w)), half));
        StoreLevels(du, next, px + i);
        const uint64_t bits = LaneBits(di, hn::Ne(next, old));
        const size_t here = i + size_t(__builtin_ctzll(bits | (uint64_t(1) << 63)));
        firstChanged = firstChanged == n && bits ? here : firstChanged;
        lastBlock = bits ? i : lastBlock;
        lastBits = bits ? bits : lastBits;
        i += lanes;
    }
    size_t tailBlock = n;
    if (i < upto) {
        tailBlock = i;
        HWY_ALIGN uint8_t tail[HWY_MAX_BYTES] = {};
        std::copy(px + i, px + upto, tail);
        block(i, tail, upto - i);
        std::copy(tail, tail + (upto - i), px + i);
    }
    *first = firstChanged;
    *end = n;
    if (firstChanged == n) return;
    const uint64_t low = lastBlock == tailBlock ? LaneBits(di, lastMask) : lastBits;
    *end = lastBlock + size_t(63 - __builtin_clzll(low)) + 1;
}

} // namespace HWY_NAMESPACE
} // namespace vxeffectsbrush
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxeffectsbrush {
HWY_EXPORT(DabWeightRowKernel);
HWY_EXPORT(BlendRowKernel);
HWY_EXPORT(PaintRowKernel);
} // namespace vxeffectsbrush

void VXEffectsBrushBlendRowPortable(const uint8_t* px, const float* w, const float* goals, float goal,
                                    uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i)
        out[i] = vxeffectsbrush::blend(px[i], w[i], goals ? vxeffectsbrush::held(goals[i]) : goal);
}

void VXEffectsBrushBlendRow(const uint8_t* px, const float* w, const float* goals, float goal, uint8_t* out,
                            size_t n) {
    if (stng::simd::PortableForced()) return VXEffectsBrushBlendRowPortable(px, w, goals, goal, out, n);
    HWY_DYNAMIC_DISPATCH(vxeffectsbrush::BlendRowKernel)(px, w, goals, goal, out, n);
}

void VXEffectsBrushDabWeightRowPortable(const VXEffectsBrushDab& dab, double dx0, double dy, float* out,
                                        size_t n) {
    const vxeffectsbrush::Shape s = vxeffectsbrush::shapeOf(dab);
    const float x0 = float(dx0), dy2 = float(dy) * float(dy);
    for (size_t i = 0; i < n; ++i)
        out[i] = vxeffectsbrush::weight(s, x0 + float(i), dy2);
}

namespace {

void dabWeightRun(const vxeffectsbrush::Shape& s, float dx0, float dy2, float* out, size_t start, size_t n) {
    if (n == 0) return;
    HWY_DYNAMIC_DISPATCH(vxeffectsbrush::DabWeightRowKernel)(s, dx0, dy2, out, start, n);
}

} // namespace

namespace {

// Pixels [*a, *b) of the row lie well inside the inner circle (a pixel's
// margin beyond any rounding), where the bell is flat: those weights are
// the centre's, without a root. False when the row has none.
bool flatRun(const vxeffectsbrush::Shape& s, double dx0, double dy, size_t n, size_t* a, size_t* b) {
    const double inner = double(s.inner) - 1.0;
    const double reach = inner > std::fabs(dy) ? std::sqrt(inner * inner - dy * dy) - 1.0 : -1.0;
    if (!(reach > 0)) return false;
    const double first = std::ceil(-reach - dx0), last = std::floor(reach - dx0);
    if (!(first <= last && last >= 0 && first < double(n))) return false;
    *a = size_t(std::max(0.0, first));
    *b = size_t(std::min(double(n), last + 1.0));
    return true;
}

// The pixels of the row between the inner circle and the rim with room
// to spare (a margin well beyond single-precision rounding of the offsets
// and the root): a run each side of the centre, or one across it when
// the row passes outside the inner circle.
vxeffectsbrush::Runs ringRuns(const vxeffectsbrush::Shape& s, double dx0, double dy, size_t n) {
    vxeffectsbrush::Runs runs;
    const double r = std::sqrt(double(s.radius2));
    const double margin = 0.05 + 1e-5 * r;
    const double outer = r - margin, inner = double(s.inner) + margin;
    if (!(outer > inner) || outer * outer <= dy * dy) return runs;
    const double hi = std::sqrt(outer * outer - dy * dy);
    const double lo = inner * inner > dy * dy ? std::sqrt(inner * inner - dy * dy) : 0.0;
    // Pixels i with |dx0 + i| in [lo, hi], a pixel's room each end.
    const auto run = [&](double from, double to, size_t* a, size_t* b) {
        const double first = std::ceil(from - dx0) + 1.0, last = std::floor(to - dx0) - 1.0;
        if (!(first <= last) || last < 0 || first >= double(n)) return;
        *a = size_t(std::max(0.0, first));
        *b = size_t(std::min(double(n), last + 1.0));
    };
    if (lo == 0.0) {
        run(-hi, hi, &runs.a0, &runs.b0);
    } else {
        run(-hi, -lo, &runs.a0, &runs.b0);
        run(lo, hi, &runs.a1, &runs.b1);
    }
    return runs;
}

} // namespace

void VXEffectsBrushDabWeightRow(const VXEffectsBrushDab& dab, double dx0, double dy, float* out, size_t n) {
    if (stng::simd::PortableForced()) return VXEffectsBrushDabWeightRowPortable(dab, dx0, dy, out, n);
    const vxeffectsbrush::Shape s = vxeffectsbrush::shapeOf(dab);
    const float x0 = float(dx0), dy2 = float(dy) * float(dy);
    size_t a = 0, b = 0;
    if (flatRun(s, dx0, dy, n, &a, &b)) {
        dabWeightRun(s, x0, dy2, out, 0, a);
        std::fill(out + a, out + b, vxeffectsbrush::weight(s, 0.0f, 0.0f));
        dabWeightRun(s, x0, dy2, out + b, b, n - b);
        return;
    }
    dabWeightRun(s, x0, dy2, out, 0, n);
}

void VXEffectsBrushDabWeightSpan(const VXEffectsBrushDab& dab, double dx0, double dy, float* out, size_t from,
                                 size_t to) {
    if (to <= from) return;
    const vxeffectsbrush::Shape s = vxeffectsbrush::shapeOf(dab);
    const float x0 = float(dx0), dy2 = float(dy) * float(dy);
    if (stng::simd::PortableForced()) {
        for (size_t i = from; i < to; ++i)
            out[i] = vxeffectsbrush::weight(s, x0 + float(i), dy2);
        return;
    }
    // The row's own runs (a row of `to` pixels has them where a longer one
    // does), cut to the span.
    size_t a = 0, b = 0;
    if (flatRun(s, dx0, dy, to, &a, &b)) {
        a = std::max(a, from);
        b = std::max(b, a);
        dabWeightRun(s, x0, dy2, out + from, from, a - from);
        std::fill(out + a, out + b, vxeffectsbrush::weight(s, 0.0f, 0.0f));
        dabWeightRun(s, x0, dy2, out + b, b, to - b);
        return;
    }
    dabWeightRun(s, x0, dy2, out + from, from, to - from);
}

void VXEffectsBrushPaintRowPortable(const VXEffectsBrushDab& dab, double dx0, double dy, float goal,
                                    uint8_t* px, size_t n, size_t* first, size_t* end) {
    const vxeffectsbrush::Shape s = vxeffectsbrush::shapeOf(dab);
    const float x0 = float(dx0), dy2 = float(dy) * float(dy);
    *first = n;
    *end = n;
    size_t last = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t next =
            vxeffectsbrush::blend(px[i], vxeffectsbrush::weight(s, x0 + float(i), dy2), goal);
        if (next == px[i]) continue;
        px[i] = next;
        if (*first == n) *first = i;
        last = i;
    }
    if (*first < n) *end = last + 1;
}

void VXEffectsBrushPaintRow(const VXEffectsBrushDab& dab, double dx0, double dy, float goal, uint8_t* px,
                            size_t n, size_t* first, size_t* end) {
    if (stng::simd::PortableForced() || n == 0)
        return VXEffectsBrushPaintRowPortable(dab, dx0, dy, goal, px, n, first, end);
    // The rows of a dab, and the dabs of a stroke at one pressure, share
    // their shape: it is worked out once for them.
    thread_local struct {
        double radius = -1, feather = 0, opacity = 0;
        vxeffectsbrush::Shape shape{};
        float flat = 0;
        double reach = 0;
    } last;
    if (last.radius != dab.radius || last.feather != dab.feather || last.opacity != dab.opacity) {
        last.radius = dab.radius, last.feather = dab.feather, last.opacity = dab.opacity;
        last.shape = vxeffectsbrush::shapeOf(dab);
        last.flat = vxeffectsbrush::weight(last.shape, 0.0f, 0.0f);
        last.reach = vxeffectsbrush::paintReach(last.shape);
    }
    const vxeffectsbrush::Shape& s = last.shape;
    *first = *end = n;
    // Pixels beyond the dab's reach keep their levels: only the others are
    // weighed (at their places in the row, so their weights are the same).
    // (A goal outside the levels moves bytes further: then all are weighed.)
    const double reach = goal >= 0.0f && goal <= 255.0f ? last.reach : std::fabs(dab.radius) + 1.0;
    if (!(dy * dy < reach * reach)) return;
    const double hx = std::sqrt(reach * reach - dy * dy);
    const double from = std::max(0.0, std::floor(-hx - dx0) - 1.0), upto = std::ceil(hx - dx0) + 2.0;
    if (from >= double(n) || upto <= 0) return;
    size_t a = 0, b = 0;
    flatRun(s, dx0, dy, n, &a, &b);
    HWY_DYNAMIC_DISPATCH(vxeffectsbrush::PaintRowKernel)
    (s, float(dx0), float(dy) * float(dy), a, b, last.flat, ringRuns(s, dx0, dy, n), goal, px, n,
     size_t(from), size_t(std::min(double(n), upto)), first, end);
}
#endif
