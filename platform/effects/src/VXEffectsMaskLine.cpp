/*
 * Turns a closed polygon outline into a row-major buffer of soft-edged coverage, one float per
 * pixel of the bounds. A first pass over the segments records each nearby pixel's distance to the
 * outline, and a second pass over the rows decides which side of it a pixel lies on. The two meet
 * in a ramp centred on the outline, which is then smoothed, optionally inverted and scaled by the
 * opacity.
 */
#include "vx/effects/VXEffectsMaskLine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "vx/core/VXLog.h"

namespace {

bool lineFinite(const VXEffectsMaskLine& l) {
    if (!std::isfinite(l.opacity) || !std::isfinite(l.feather)) return false;
    for (double v : l.points)
        if (!std::isfinite(v)) return false;
    return true;
}

// NaN fails both comparisons and comes back unchanged, so lineFinite has to run first.
double lineClamp01(double v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

} // namespace

VXResult VXEffectsRenderLineMask(const VXEffectsMaskLine& line, double scale, const VXRect& bounds,
                                 std::vector<float>* coverage) {
    // Written as !(scale > 0) so that a NaN scale is refused too.
    if (!coverage || bounds.width < 0 || bounds.height < 0 || !(scale > 0))
        return VX_LOG_EVENT(kVXErrBadArgument);
    const int32_t w = bounds.width, h = bounds.height;
    const size_t n = size_t(w) * size_t(h);
    std::vector<float> dist;
    try {
        // Zeroed before the finite check, so a line with a NaN or infinite value succeeds with an
        // empty mask, even when inverted.
        coverage->assign(n, 0.0f);
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    if (!lineFinite(line)) return kVXNoErr;
    // An odd trailing coordinate is dropped by the division.
    const size_t corners = line.points.size() / 2;
    const float opacity = float(lineClamp01(line.opacity));
    if (corners < 3 || opacity <= 0) {
        // An outline without an inside: inverted, it covers everything.
        if (line.inverted) std::fill(coverage->begin(), coverage->end(), opacity);
        return kVXNoErr;
    }
    // The corners in the bounds' pixels (a pixel's centre at +0.5).
    std::vector<double> px(corners), py(corners);
    double minY = 1e300, maxY = -1e300;
    for (size_t i = 0; i < corners; ++i) {
        px[i] = line.points[2 * i] * scale - bounds.x;
        py[i] = line.points[2 * i + 1] * scale - bounds.y;
        minY = std::min(minY, py[i]);
        maxY = std::max(maxY, py[i]);
    }
    // The soft edge is never narrower than one pixel, so a feather of 0 still gives an antialiased
    // outline.
    const double f = std::max(1.0, std::max(0.0, line.feather) * scale);
    const double half = f / 2;
    try {
        // Pixels no segment visits keep `half`, which the ramp below turns into exactly 0 or 1.
        dist.assign(n, float(half));
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    // The distance to the outline, only in the band of the soft edge: each
    // segment visits, row by row, the pixels within `half` of it.
    for (size_t i = 0; i < corners; ++i) {
        const size_t j = (i + 1) % corners;
        const double ax = px[i], ay = py[i], bx = px[j], by = py[j];
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        const int32_t y0 = std::max(0, int32_t(std::floor(std::min(ay, by) - half - 0.5)));
        const int32_t y1 = std::min(h - 1, int32_t(std::ceil(std::max(ay, by) + half - 0.5)));
        for (int32_t y = y0; y <= y1; ++y) {
            const double cy = y + 0.5;
            // The part of the segment within the rows' reach, in x.
            double xa = std::min(ax, bx), xb = std::max(ax, bx);
            // A nearly horizontal segment keeps its whole x range, which avoids dividing by a tiny
            // dy.
            if (std::fabs(dy) > 1e-12) {
                double t0 = (cy - half - ay) / dy, t1 = (cy + half - ay) / dy;
                if (t0 > t1) std::swap(t0, t1);
                t0 = std::clamp(t0, 0.0, 1.0);
                t1 = std::clamp(t1, 0.0, 1.0);
                xa = std::min(ax + dx * t0, ax + dx * t1);
                xb = std::max(ax + dx * t0, ax + dx * t1);
            }
            const int32_t x0 = std::max(0, int32_t(std::floor(xa - half - 0.5)));
            const int32_t x1 = std::min(w - 1, int32_t(std::ceil(xb + half - 0.5)));
            float* row = dist.data() + size_t(y) * size_t(w);
            for (int32_t x = x0; x <= x1; ++x) {
                const double cx = x + 0.5;
                // Repeated corners make a segment of zero length; t = 0 then measures the distance
                // to that point.
                double t = len2 > 0 ? ((cx - ax) * dx + (cy - ay) * dy) / len2 : 0;
                t = std::clamp(t, 0.0, 1.0);
                const double ex = ax + dx * t - cx, ey = ay + dy * t - cy;
                const float d = float(std::sqrt(ex * ex + ey * ey));
                if (d < row[x]) row[x] = d;
            }
        }
    }
    // Inside by rows (even-odd), then the soft edge from the distance.
    std::vector<double> xs;
    const float invF = float(1 / f);
    for (int32_t y = 0; y < h; ++y) {
        float* out = coverage->data() + size_t(y) * size_t(w);
        const float* d = dist.data() + size_t(y) * size_t(w);
        const double cy = y + 0.5;
        xs.clear();
        if (cy >= minY && cy <= maxY)
            for (size_t i = 0; i < corners; ++i) {
                const size_t j = (i + 1) % corners;
                // The half-open test counts a corner lying exactly on cy once where the outline
                // passes through it, and skips horizontal edges, so the division never sees zero.
                if ((py[i] <= cy) != (py[j] <= cy))
                    xs.push_back(px[i] + (cy - py[i]) / (py[j] - py[i]) * (px[j] - px[i]));
            }
        std::sort(xs.begin(), xs.end());
        size_t k = 0;
        bool inside = false;
        for (int32_t x = 0; x < w; ++x) {
            const double cx = x + 0.5;
            // Two crossings between neighbouring pixel centres cancel out here.
            while (k < xs.size() && xs[k] <= cx) {
                inside = !inside;
                ++k;
            }
            // With f = 4 and d = 1 this gives 0.75 inside and 0.25 outside, smoothed below to
            // about 0.84 and 0.16.
            float c = inside ? 0.5f + d[x] * invF : 0.5f - d[x] * invF;
            c = c < 0 ? 0 : c > 1 ? 1 : c;
            c = c * c * (3 - 2 * c);
            // Inverted before the opacity is applied, so the opacity stays the upper limit either
            // way.
            if (line.inverted) c = 1 - c;
            out[x] = c * opacity;
        }
    }
    return kVXNoErr;
}
