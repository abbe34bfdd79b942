#pragma once
// Floating-point rectangles of the resize stack's filters and previews, with
// the conversions to whole pixels the stack uses: the smallest whole-pixel
// rectangle that covers the rectangle (edges snapped outward; a value within
// 1/1000 of a whole number counts as that number, so sums of scaled values
// do not grow a pixel by rounding noise).

#include <cmath>
#include <cstdint>

#include "vx/framework/VXCoreStackTypes.h"
#include "vx/imaging/VXImagingTypes.h"

struct MXRectF {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    friend bool operator==(const MXRectF&, const MXRectF&) = default;
};

namespace mxgeometry {
inline double snapDown(double v) {
    const double r = std::round(v);
    return std::fabs(v - r) < 0.001 ? r : std::floor(v);
}
inline double snapUp(double v) {
    const double r = std::round(v);
    return std::fabs(v - r) < 0.001 ? r : std::ceil(v);
}
} // namespace mxgeometry

// The covering whole-pixel rectangle, as a floating-point rectangle.
inline MXRectF mxRectFWhole(const MXRectF& r) {
    if (r.isEmpty()) return MXRectF{};
    const double l = mxgeometry::snapDown(r.left), t = mxgeometry::snapDown(r.top);
    return MXRectF{l, t, mxgeometry::snapUp(r.right()) - l, mxgeometry::snapUp(r.bottom()) - t};
}

// The covering whole-pixel rectangle; empty for an empty or unbounded one.
inline VXRect mxRectFToRect(const MXRectF& r) {
    const MXRectF w = mxRectFWhole(r);
    const double limit = 1e9;
    if (w.isEmpty() || !(std::fabs(w.left) < limit) || !(std::fabs(w.top) < limit) || !(w.width < limit) ||
        !(w.height < limit))
        return VXRect{};
    return VXRect{int32_t(w.left), int32_t(w.top), int32_t(w.width), int32_t(w.height)};
}

inline MXRectF mxRectFFromRect(const VXRect& r) {
    return MXRectF{double(r.x), double(r.y), double(r.width), double(r.height)};
}

// Every side multiplied by `zoom`.
inline MXRectF mxRectFZoom(const MXRectF& r, double zoom) {
    return MXRectF{r.left * zoom, r.top * zoom, r.width * zoom, r.height * zoom};
}

// Grown by `d` on every side.
inline MXRectF mxRectFOutset(const MXRectF& r, double d) {
    return MXRectF{r.left - d, r.top - d, r.width + 2 * d, r.height + 2 * d};
}

// The edit stack's rectangles are single precision; the resize stack keeps
// doubles so that sums of scaled lengths do not drift.
inline VXRectF mxToVXRectF(const MXRectF& r) {
    return VXRectF{float(r.left), float(r.top), float(r.width), float(r.height)};
}
inline MXRectF mxRectFFromVXRectF(const VXRectF& r) {
    return MXRectF{double(r.x), double(r.y), double(r.width), double(r.height)};
}
