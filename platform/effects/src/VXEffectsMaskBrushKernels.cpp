// The brush dab's weights and blend along a row, compiled once per
// instruction set (see the engine's stng_core/simd_dispatch.h for the rules:
// the portable loop's arithmetic in its order, dispatch once per row). Every
// build, AVX-512 included, is checked byte for byte against the portable
// loops by the mask brush tests, with one exception: a paint row's vector
// builds weigh the feathered ring from fitted pieces (RingTable), and are
// checked to stay within one level of the bell's formula instead.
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

// The feathered ring's bell as piecewise polynomials in the squared
// distance, so the ring is weighed without a root. Over the ring the bell
// depends on the feather alone once distances are taken in units of the
// radius: s = (d / radius)^2 runs from (1 - feather)^2 to 1, cut into
// `segments` equal pieces, each a polynomial of `degree` in its own
// 0 ... 1. The vector rows pick a piece per lane from registers (16 pieces
// of degree 3 where a vector holds 16 lanes, 8 of degree 5 where it holds
// 8). A fit is used only where it stays within kRingFitTolerance of the
// bell on a fine check (the worst feathers, near 0.95, about 1.6e-3):
// times the 255 levels a blend can move that is under one level, so a
// ring pixel lands on the level the exact bell gives or on its neighbour.
constexpr int kRingMaxDegree = 5;
constexpr int kRingMaxSegments = 16;
constexpr double kRingFitTolerance = 2e-3;

struct RingFit {
    int segments = 0, degree = 0;
    bool ok = false;
    double a = 0, step = 0; // s of the first piece's start, the pieces' width
    double c[kRingMaxDegree + 1][kRingMaxSegments] = {};
};

// The bell at s = (d / radius)^2 for a feather in (0, 1].
inline double ringBell(double feather, double s) {
    const double d = std::sqrt(s), inner = 1.0 - feather;
    if (d <= inner) return 1.0;
    if (d >= 1.0) return 0.0;
    return 0.5 * (1.0 + std::cos((d - inner) / feather * M_PI));
}

inline RingFit fitRing(double feather, int segments, int degree) {
    RingFit fit;
    fit.segments = segments, fit.degree = degree;
    if (!(feather > 0.0 && feather <= 1.0)) return fit;
    const int n = degree + 1;
    fit.a = (1.0 - feather) * (1.0 - feather);
    fit.step = (1.0 - fit.a) / segments;
    double worst = 0;
    for (int k = 0; k < segments; ++k) {
        // Through Chebyshev nodes of the piece, solved for the powers of x.
        double m[kRingMaxDegree + 1][kRingMaxDegree + 2];
        for (int j = 0; j < n; ++j) {
            const double x = 0.5 - 0.5 * std::cos((2 * j + 1) * M_PI / (2 * n));
            double power = 1;
            for (int p = 0; p < n; ++p, power *= x)
                m[j][p] = power;
            m[j][n] = ringBell(feather, fit.a + (k + x) * fit.step);
        }
        for (int col = 0; col < n; ++col) {
            int pivot = col;
            for (int r = col + 1; r < n; ++r)
                if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
            for (int q = 0; q <= n; ++q)
                std::swap(m[col][q], m[pivot][q]);
            for (int r = 0; r < n; ++r) {
                if (r == col) continue;
                const double f = m[r][col] / m[col][col];
                for (int q = col; q <= n; ++q)
                    m[r][q] -= f * m[col][q];
            }
        }
        for (int p = 0; p < n; ++p)
            fit.c[p][k] = m[p][n] / m[p][p];
        for (int i = 0; i <= 32; ++i) {
            const double x = i / 32.0;
            double v = fit.c[degree][k];
            for (int p = degree - 1; p >= 0; --p)
                v = v * x + fit.c[p][k];
            worst = std::max(worst, std::fabs(v - ringBell(feather, fit.a + (k + x) * fit.step)));
        }
    }
    fit.ok = worst <= kRingFitTolerance;
    return fit;
}

// A fit made ready for one dab's shape: the opacity taken into the
// coefficients, and the piece's place q = s' * qScale + qRow' worked out
// from the pixel's squared offsets (qRow' per row).
struct RingTable {
    int segments = 0, degree = 0;
    float qScale = 0, qBase = 0, qTop = 0;
    HWY_ALIGN float c[kRingMaxDegree + 1][kRingMaxSegments] = {};
};

inline bool ringTable(const RingFit& fit, double radius, double opacity, RingTable* out) {
    if (!fit.ok || !(radius > 0)) return false;
    const double scale = 1.0 / (radius * radius * fit.step);
    out->segments = fit.segments, out->degree = fit.degree;
    out->qScale = float(scale);
    out->qBase = float(-fit.a / fit.step);
    out->qTop = float(fit.segments) - 1.0f / 1024.0f;
    for (int p = 0; p <= fit.degree; ++p)
        for (int k = 0; k < fit.segments; ++k)
            out->c[p][k] = float(fit.c[p][k] * opacity);
    return true;
}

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

// The ring's weights from the fitted pieces (see RingTable): the table's
// coefficients are held in registers, `coef[p]` lane k the power p of
// piece k. Only for targets whose vectors hold a whole table.
#undef VXEFFECTS_BRUSH_RING_TABLE // (this file is compiled once per target)
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL || HWY_TARGET == HWY_AVX2
#define VXEFFECTS_BRUSH_RING_TABLE 1
#if HWY_TARGET == HWY_AVX2
constexpr int kRingSegments = 8, kRingDegree = 5;
#else
constexpr int kRingSegments = 16, kRingDegree = 3;
#endif
// Lanes inside the ring (`inRing`) have their piece's place within the
// table already; the others are held to it (the centre's weight before the
// ring, next to none past it).
template <bool inRing, class D>
HWY_INLINE hn::Vec<D> TableWeights(D d, const hn::Vec<D>* coef, hn::Vec<D> qScale, hn::Vec<D> qRow,
                                   hn::Vec<D> qTop, hn::Vec<D> dx) {
    const hn::RebindToSigned<D> di;
    auto q = hn::MulAdd(hn::Mul(dx, qScale), dx, qRow);
    if (!inRing) q = hn::Min(hn::Max(q, hn::Zero(d)), qTop);
    const auto cell = hn::Floor(q);
    const auto x = hn::Sub(q, cell);
    const auto idx = hn::IndicesFromVec(d, TruncateLevels(di, cell)); // whole and 0 ... segments - 1
    auto p = hn::TableLookupLanes(coef[kRingDegree], idx);
    for (int k = kRingDegree - 1; k >= 0; --k)
        p = hn::MulAdd(p, x, hn::TableLookupLanes(coef[k], idx));
    return p;
}
#endif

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

// Whole levels 0 ... 255 stored as bytes.
template <class DU, class V> HWY_INLINE void StoreLevels(DU du, V levels, uint8_t* at) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    (void)du;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm512_cvtepi32_epi8(levels.raw));
#else
    hn::StoreU(hn::DemoteTo(du, levels), du, at);
#endif
}

// A paint dab's row in place: the weights (a constant `flat` over pixels
// flatA ... flatB, the bell elsewhere) blended toward `goal` without leaving
// the registers, pixels from ... upto of the n (the others are left as they
// are); [*first, *end) receives the changed pixels' span (first == n: none
// changed). Bytes already at a whole `goal` stay as they are whatever their
// weights (v + 0 w + 0.5 rounds back to v), so a whole vector of them is
// passed by: in a stroke the dabs overlap and their middles reach full
// coverage after a few dabs. `tables` (two, or null): outside the flat
// centre the weights come from the one fitted for this target's vectors,
// when it has pieces, instead of the bell's root and series (within one
// level of the bell's bytes); without one they are DabWeightRowKernel's and
// the bytes BlendRowKernel's.
void PaintRowKernel(const Shape& shape, float dx0, float dy2, size_t flatA, size_t flatB, float flat,
                    const Runs& ring, const RingTable* tables, float goal, uint8_t* px, size_t n, size_t from,
                    size_t upto, size_t* first, size_t* end) {
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    const hn::Rebind<uint8_t, decltype(d)> du;
    const size_t lanes = hn::Lanes(d);
    const Shape s = shape; // a local copy: the stores below cannot change it
    const auto y2 = hn::Set(d, dy2), x0 = hn::Set(d, dx0), half = hn::Set(d, 0.5f);
    const auto iota = hn::Iota(d, 0.0f), flatW = hn::Set(d, flat), to = hn::Set(d, goal);
    const bool wholeGoal = goal >= 0.0f && goal <= 255.0f && goal == float(int32_t(goal));
#ifdef VXEFFECTS_BRUSH_RING_TABLE
    const RingTable* table = nullptr;
    for (int k = 0; tables && k < 2; ++k)
        if (tables[k].segments == kRingSegments && tables[k].degree == kRingDegree) table = &tables[k];
    const bool tabled = table != nullptr;
    hn::Vec<decltype(d)> coef[kRingDegree + 1];
    for (int k = 0; k <= kRingDegree; ++k)
        coef[k] = tabled ? hn::LoadU(d, table->c[k]) : hn::Zero(d);
    const auto qScale = hn::Set(d, tabled ? table->qScale : 0.0f);
    const auto qRow = hn::Set(d, tabled ? dy2 * table->qScale + table->qBase : 0.0f);
    const auto qTop = hn::Set(d, tabled ? table->qTop : 0.0f);
    const auto radius2 = hn::Set(d, s.radius2);
#else
    (void)tables;
#endif
    // The weights of the block at pixel i: the flat centre's, the ring's
    // (from the fitted pieces where this target has them: they hold the
    // centre's weight before the ring and next to none after it, which the
    // test against the radius then makes none), or the bell's.
    const Runs rings = ring; // (a local copy, as the shape's)
    const auto weightsAt = [&](size_t i, hn::Vec<decltype(d)> dx) HWY_ATTR __attribute__((always_inline)) {
        if (i >= flatA && i + lanes <= flatB) return flatW;
#ifdef VXEFFECTS_BRUSH_RING_TABLE
        if (tabled) {
            if (rings.holds(i, lanes)) return TableWeights<true>(d, coef, qScale, qRow, qTop, dx);
            return hn::IfThenElseZero(hn::Lt(hn::MulAdd(dx, dx, y2), radius2),
                                      TableWeights<false>(d, coef, qScale, qRow, qTop, dx));
        }
#endif
        if (rings.holds(i, lanes)) return RingWeights(d, s, dx, y2);
        return BellWeights(d, s, dx, y2);
    };
    // Each lane keeps the first and the last pixel it changed.
    const auto iotaI = hn::Iota(di, 0);
    auto firstV = hn::Set(di, int32_t(n)), lastV = hn::Set(di, -1);
    // Whole vectors of bytes at the goal are passed by four blocks at once.
    const hn::ScalableTag<uint8_t> dbytes;
    const size_t wide = hn::Lanes(dbytes);
    const auto goalBytes = hn::Set(dbytes, uint8_t(wholeGoal ? int32_t(goal) : 0));
    // The block's offsets from the centre and its pixels' places go along
    // with i.
    auto dx = hn::Add(x0, hn::Add(hn::Set(d, float(from)), iota));
    auto here = hn::Add(hn::Set(di, int32_t(from)), iotaI);
    const auto dxStep = hn::Set(d, float(lanes)), dxWide = hn::Set(d, float(wide));
    const auto hereStep = hn::Set(di, int32_t(lanes)), hereWide = hn::Set(di, int32_t(wide));
    // One block of lanes at pixel i, its bytes at `at` (the row, or a copy
    // of a short tail whose lanes past `valid` are computed and never kept).
    // Blocks are written whether they change or not (the same bytes back
    // where nothing changes), and their changes kept without a branch:
    // which blocks change follows the photo, not a pattern a branch could
    // guess.
    const auto block = [&](size_t i, uint8_t * at, size_t valid) HWY_ATTR __attribute__((always_inline)) {
        const auto old = hn::PromoteTo(di, hn::LoadU(du, at));
        const auto v = hn::ConvertTo(d, old);
        const auto next = TruncateLevels(di, hn::MulAdd(hn::Sub(to, v), weightsAt(i, dx), hn::Add(v, half)));
        StoreLevels(du, next, at);
        auto changed = hn::Ne(next, old);
        if (valid < lanes) changed = hn::And(changed, hn::FirstN(di, valid));
        firstV = hn::IfThenElse(changed, hn::Min(firstV, here), firstV);
        lastV = hn::IfThenElse(changed, here, lastV);
    };
    size_t i = from;
    while (i + lanes <= upto) {
        if (wholeGoal && i + wide <= upto &&
            hn::AllTrue(dbytes, hn::Eq(hn::LoadU(dbytes, px + i), goalBytes))) {
            i += wide;
            dx = hn::Add(dx, dxWide);
            here = hn::Add(here, hereWide);
            continue;
        }
        block(i, px + i, lanes);
        i += lanes;
        dx = hn::Add(dx, dxStep);
        here = hn::Add(here, hereStep);
    }
    if (i < upto) {
        HWY_ALIGN uint8_t tail[HWY_MAX_BYTES] = {};
        std::copy(px + i, px + upto, tail);
        block(i, tail, upto - i);
        std::copy(tail, tail + (upto - i), px + i);
    }
    const int32_t firstChanged = hn::GetLane(hn::MinOfLanes(di, firstV));
    const int32_t lastChanged = hn::GetLane(hn::MaxOfLanes(di, lastV));
    *first = size_t(firstChanged);
    *end = lastChanged < 0 ? n : size_t(lastChanged) + 1;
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
    // their shape: it is worked out once for them. The ring's fits depend
    // on the feather alone (pen pressure changes size and opacity): they
    // are made once per feather.
    thread_local struct {
        double radius = -1, feather = 0, opacity = 0;
        vxeffectsbrush::Shape shape{};
        float flat = 0;
        double reach = 0;
        double fitFeather = -1;
        vxeffectsbrush::RingFit fits[2];
        vxeffectsbrush::RingTable tables[2];
    } last;
    if (last.radius != dab.radius || last.feather != dab.feather || last.opacity != dab.opacity) {
        last.radius = dab.radius, last.feather = dab.feather, last.opacity = dab.opacity;
        last.shape = vxeffectsbrush::shapeOf(dab);
        last.flat = vxeffectsbrush::weight(last.shape, 0.0f, 0.0f);
        last.reach = vxeffectsbrush::paintReach(last.shape);
        const double feather = std::clamp(dab.feather, 0.0, 1.0);
        if (last.fitFeather != feather) {
            last.fitFeather = feather;
            last.fits[0] = vxeffectsbrush::fitRing(feather, 16, 3);
            last.fits[1] = vxeffectsbrush::fitRing(feather, 8, 5);
        }
        for (int k = 0; k < 2; ++k)
            if (!vxeffectsbrush::ringTable(last.fits[k], dab.radius, double(last.shape.opacity),
                                           &last.tables[k]))
                last.tables[k].segments = 0;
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
    // Both tables go along: each target takes the one made for its vectors
    // (a table whose fit was refused has no pieces).
    HWY_DYNAMIC_DISPATCH(vxeffectsbrush::PaintRowKernel)
    (s, float(dx0), float(dy) * float(dy), a, b, last.flat, ringRuns(s, dx0, dy, n), last.tables, goal, px, n,
     size_t(from), size_t(std::min(double(n), upto)), first, end);
}
#endif
