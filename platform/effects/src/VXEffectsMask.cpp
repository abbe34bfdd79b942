/*
 * Turns a mask description into one float of coverage per pixel, and mixes two images through such
 * coverage with a blend mode. VXEffectsRenderMaskCoverage takes the strongest of bitmap, gradients
 * and bugs at a pixel, then applies lines, the photo's luminosity and colour, feather, levels,
 * window, inversion and density, in that order. VXEffectsBlendThroughMask multiplies opacity,
 * coverage and the blend limits into one weight, and moves the base sample towards the blended one
 * by it. The two halves share no state: the caller hands the coverage array, stored row by row
 * over the bounds, from one to the other.
 */
#include "vx/effects/VXEffectsMask.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "VXEffectsLocal.h"
#include "vx/core/VXLog.h"

namespace {

// Modes 0 to 25 are accepted by VXEffectsBlendThroughMask. A mode without its own case in
// separable() yields the top value, so raising this count alone makes a new mode behave like
// normal.
constexpr int32_t kBlendModeCount = 26;

// NaN fails both comparisons and comes back as NaN, so this is no filter for values that are not
// finite.
double clamp01(double v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// The encoded sample (0 ... 1) of plane p at (x, y).
struct SampleReader {
    VXImageRef image;
    int32_t depth;
    double read(int32_t x, int32_t y, int32_t p) const {
        const uint8_t* s = VXImageGetSamplePointer(image, x, y, p);
        // A null sample pointer reads as 0, black, instead of failing the render.
        if (!s) return 0;
        return depth == 16 ? *reinterpret_cast<const uint16_t*>(s) / 65535.0 : *s / 255.0;
    }
};

// The weights add up to 1, so white gives 1. With fewer than three planes the first value stands
// for the lightness by itself.
double luma(const double rgb[3], int32_t planes) {
    return planes >= 3 ? 0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2] : rgb[0];
}

// Hue in degrees (0 ... 360) and saturation (0 ... 1, max - min over max).
void hueSat(const double c[3], double* hue, double* sat) {
    // For (0.2, 0.6, 0.4) the maximum is green and d is 0.4: saturation is 0.4 / 0.6 = 0.67 and
    // hue is ((0.4 - 0.2) / 0.4 + 2) * 60 = 150.
    const double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
    const double d = mx - mn;
    *sat = mx > 0 ? d / mx : 0;
    // A grey has no hue, and dividing by d would fail. The 0 stored here is also the hue of pure
    // red, which is why the callers that weigh by hue multiply by a saturation term too.
    if (d <= 0) {
        *hue = 0;
        return;
    }
    double h;
    if (mx == c[0])
        h = std::fmod((c[1] - c[2]) / d, 6.0);
    else if (mx == c[1])
        h = (c[2] - c[0]) / d + 2;
    else
        h = (c[0] - c[1]) / d + 4;
    // The red branch can be negative: (1, 0, 0.5) gives -0.5, so -30 degrees, which the next step
    // wraps to 330.
    h *= 60;
    *hue = h < 0 ? h + 360 : h;
}

// A triangle: 1 at the centre, 0 at halfWidth degrees from it. The distance goes the short way
// round the circle: hue 350 against centre 10 is 340 apart, taken as 20, and with a half width of
// 40 weighs 0.5.
double hueWeight(double hue, double centre, double halfWidth) {
    double d = std::fabs(hue - centre);
    d = std::min(d, 360 - d);
    return clamp01(1 - d / std::max(1e-6, halfWidth));
}

double skinWeight(const double c[3]) {
    double h, s;
    hueSat(c, &h, &s);
    return hueWeight(h, 25, 25) * clamp01((s - 0.1) / 0.1) * clamp01((0.75 - s) / 0.15);
}

// W3C compositing helpers of the non-separable modes.
double lum(const double c[3]) {
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}
void clipColor(double c[3]) {
    const double l = lum(c);
    // The extremes are measured once, before the loop changes c, so the three channels shrink
    // towards l by the same factor. With n = -0.1 and l = 0.3 the factor is 0.3 / 0.4 = 0.75, and
    // the lowest channel lands on 0. As long as l lies in 0 ... 1, both divisors are above 0
    // whenever their branch runs.
    const double n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (int i = 0; i < 3; ++i) {
        if (n < 0) c[i] = l + (c[i] - l) * l / (l - n);
        if (x > 1) c[i] = l + (c[i] - l) * (1 - l) / (x - l);
    }
}
void setLum(const double c[3], double l, double out[3]) {
    // Adding the same amount to the three channels moves the luminosity by exactly that amount,
    // because the weights of lum() add up to 1. The sum may leave 0 ... 1, hence the clipping
    // afterwards.
    const double d = l - lum(c);
    for (int i = 0; i < 3; ++i)
        out[i] = c[i] + d;
    clipColor(out);
}
double sat(const double c[3]) {
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}
void setSat(const double c[3], double s, double out[3]) {
    int mx = 0, mn = 0;
    for (int i = 1; i < 3; ++i) {
        if (c[i] > c[mx]) mx = i;
        if (c[i] < c[mn]) mn = i;
    }
    // The strict comparisons leave both indices at 0 when the three values are equal. Such a grey
    // has no middle channel and a zero divisor below, so it stays without saturation.
    if (mx == mn) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    // The three indices add up to 3, so what remains is the middle one. For c = (0.2, 0.8, 0.5)
    // and s = 0.3 the result is (0, 0.3, 0.15): the middle keeps its relative place between the
    // extremes.
    const int mid = 3 - mx - mn;
    out[mx] = s;
    out[mid] = (c[mid] - c[mn]) * s / (c[mx] - c[mn]);
    out[mn] = 0;
}

double colorDodge(double b, double t) {
    // Tested before the top value, so a black base stays black even under a white top; the second
    // test then keeps 1 - t from being 0.
    if (b <= 0) return 0;
    if (t >= 1) return 1;
    return std::min(1.0, b / (1 - t));
}
double colorBurn(double b, double t) {
    // Tested before the top value, so a white base stays white even under a black top; the second
    // test then keeps the divisor above 0.
    if (b >= 1) return 1;
    if (t <= 0) return 0;
    return 1 - std::min(1.0, (1 - b) / t);
}
// The lower half of t burns and the upper half dodges, each stretched to the full range. At t =
// 0.5 the dodge gets 0 and b comes back unchanged; b = 0.8 with t = 0.25 burns by 0.5 to 1 - 0.2 /
// 0.5 = 0.6.
double vivid(double b, double t) {
    return t < 0.5 ? colorBurn(b, 2 * t) : colorDodge(b, 2 * (t - 0.5));
}

// Blends one channel without seeing the others; b is the base and t the top, both 0 ... 1. Modes
// 12 to 15 need three channels together and are handled in VXEffectsBlendPixel; here they would
// fall to the default.
double separable(int32_t mode, double b, double t) {
    switch (mode) {
    case 1:
        return b * t;
    case 2:
        return 1 - (1 - b) * (1 - t);
    case 3:
        return b < 0.5 ? 2 * b * t : 1 - 2 * (1 - b) * (1 - t);
    case 4:
        return std::min(b, t);
    case 5:
        return std::max(b, t);
    case 6:
        return std::fabs(b - t);
    case 7:
        return colorDodge(b, t);
    case 8:
        return colorBurn(b, t);
    case 9: {
        // Both formulas give b at t = 0.5, so there is no jump between them. The two curves for d
        // likewise meet at b = 0.25, where each gives 0.5.
        if (t <= 0.5) return b - (1 - 2 * t) * b * (1 - b);
        const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
        return b + (2 * t - 1) * (d - b);
    }
    case 10:
        // The formula of mode 3, but the half is chosen by the top value instead of the base.
        return t < 0.5 ? 2 * b * t : 1 - 2 * (1 - b) * (1 - t);
    case 11:
        return b + t - 2 * b * t;
    case 17:
        return std::max(0.0, b + t - 1);
    case 18:
        return std::min(1.0, b + t);
    case 19:
        return vivid(b, t);
    case 20:
        return clamp01(b + 2 * t - 1);
    case 21:
        // Below the middle it can only darken, above it only lighten; t = 0.5 leaves the base as
        // it is.
        return t < 0.5 ? std::min(b, 2 * t) : std::max(b, 2 * t - 1);
    case 22:
        return vivid(b, t) < 0.5 ? 0 : 1;
    case 23:
        return std::max(0.0, b - t);
    case 24:
        // A black top would divide by 0: it gives white, except over a black base, which stays
        // black.
        return t <= 0 ? (b > 0 ? 1 : 0) : std::min(1.0, b / t);
    default:
        return t; // normal, dissolve, pass through
    }
}

// A fixed pattern of thresholds for the dissolve mode.
double gradientCoverage(const VXEffectsMaskGradient& g, double x, double y) {
    if (g.kind == 0) {
        const double dx = g.x1 - g.x0, dy = g.y1 - g.y0, len2 = dx * dx + dy * dy;
        // A gradient without length has no direction and covers nothing, inverted or not. The
        // negated test also catches NaN.
        if (!(len2 > 0)) return 0;
        // Coverage is 1 at (x0, y0) and falls to 0 at (x1, y1), held beyond both ends. From x0 = 0
        // to x1 = 100 on a level line, x = 25 gives 0.75.
        const double c = clamp01(1 - ((x - g.x0) * dx + (y - g.y0) * dy) / len2);
        return (g.inverted ? 1 - c : c) * g.opacity;
    }
    // An ellipse without area has no inside, so inverted it covers everything at its opacity.
    if (!(g.rx > 0 && g.ry > 0)) return g.inverted ? g.opacity : 0;
    double px = x - g.cx, py = y - g.cy;
    if (g.angle != 0) {
        // Into the ellipse's own axes: turned back by its angle.
        const double a = -g.angle * (3.14159265358979323846 / 180.0);
        const double ca = std::cos(a), sa = std::sin(a);
        const double rx = px * ca - py * sa, ry = px * sa + py * ca;
        px = rx;
        py = ry;
    }
    // Dividing by the radii turns the ellipse into a unit circle: the rim is at r = 1 whatever the
    // shape.
    const double u = px / g.rx, v = py / g.ry;
    const double r = std::sqrt(u * u + v * v);
    const double f = std::clamp(g.feather, 0.0, 1.0);
    // The feather is a part of the radius measured inwards from the rim. With 0.5, coverage is
    // full up to r = 0.5, half at 0.75 and gone at 1.
    double c = f > 0 ? clamp01((1 - r) / f) : (r <= 1 ? 1 : 0);
    c = c * c * (3 - 2 * c); // a smooth edge
    return (g.inverted ? 1 - c : c) * g.opacity;
}

// The gradient in 100 % pixels: a relative one placed on the photo's size;
// false for one that covers nothing (relative without a size, or values
// that are not finite).
bool placedGradient(const VXEffectsMaskGradient& g, double width, double height, VXEffectsMaskGradient* out) {
    *out = g;
    // An opacity that is not finite becomes 0 here, which is why it is absent from the list tested
    // below.
    out->opacity = std::isfinite(g.opacity) ? std::clamp(g.opacity, 0.0, 1.0) : 0.0;
    if (g.relative) {
        // x values scale by the width and y values by the height, so 0.25 on a photo 4000 wide
        // becomes 1000. Feather and angle stay, since neither is a length in pixels.
        if (!(width > 0 && height > 0)) return false;
        out->x0 *= width;
        out->x1 *= width;
        out->cx *= width;
        out->rx *= width;
        out->y0 *= height;
        out->y1 *= height;
        out->cy *= height;
        out->ry *= height;
    }
    // Checked after the scaling, so a product that overflows to infinity is refused too.
    for (double v :
         {out->x0, out->y0, out->x1, out->y1, out->cx, out->cy, out->rx, out->ry, out->feather, out->angle})
        if (!std::isfinite(v)) return false;
    return true;
}

// The slope is 0 at both ends, so a feathered edge meets the full and the empty part without a
// visible crease. Expects c in 0 ... 1.
double smooth(double c) {
    return c * c * (3 - 2 * c);
}

// One bad value is enough for prepare() to mark the bug invalid, and it then covers nothing, even
// when inverted.
bool finiteBug(const VXEffectsMaskBug& b) {
    for (double v : {b.cx, b.cy, b.rx, b.ry, b.top, b.bottom, b.rotation, b.feather, b.opacity})
        if (!std::isfinite(v)) return false;
    return true;
}

// std::clamp lets NaN through, so one such setting would spread over the whole coverage. The
// photo's size is not listed: placedGradient deals with it, and only relative gradients use it.
bool finiteSettings(const VXEffectsMaskSettings& s) {
    for (double v : {double(s.density), double(s.feather), double(s.levelsLow), double(s.levelsMiddle),
                     double(s.levelsHigh), double(s.windowLow), double(s.windowHigh), double(s.tolerance),
                     double(s.scale), s.bitmapX, s.bitmapY, s.bitmapScale})
        if (!std::isfinite(v)) return false;
    return true;
}

} // namespace

namespace {

// A bug with what every pixel needs worked out once.
struct PreparedBug {
    int32_t kind = 2;
    double cx = 0, cy = 0, cs = 1, sn = 0;
    double irx = 0, iry = 0; // 1 / radius, 0 for a degenerate ellipse
    double top = 0, bottom = 0, band = 0, feather = 0, invFeather = 0, opacity = 0;
    bool inverted = false, valid = false;
};

PreparedBug prepare(const VXEffectsMaskBug& b) {
    PreparedBug p;
    p.valid = finiteBug(b);
    if (!p.valid) return p;
    p.kind = b.kind;
    p.cx = b.cx;
    p.cy = b.cy;
    // The rotation is in radians, unlike the gradient's angle, which is converted from degrees.
    p.cs = std::cos(b.rotation);
    p.sn = std::sin(b.rotation);
    // If either radius is not positive both factors become 0, so bugCoverage needs to test just
    // irx.
    p.irx = b.rx > 0 && b.ry > 0 ? 1 / b.rx : 0;
    p.iry = b.rx > 0 && b.ry > 0 ? 1 / b.ry : 0;
    p.top = std::max(0.0, b.top);
    p.bottom = std::max(0.0, b.bottom);
    p.band = p.top + p.bottom;
    p.feather = std::clamp(b.feather, 0.0, 1.0);
    p.invFeather = p.feather > 0 ? 1 / p.feather : 0;
    p.opacity = std::clamp(b.opacity, 0.0, 1.0);
    p.inverted = b.inverted;
    return p;
}

double bugCoverage(const PreparedBug& b, double x, double y) {
    if (!b.valid) return 0;
    // Into the bug's own frame: u across, v up (the rotation turns the
    // shape clockwise on the screen, whose y grows downwards).
    const double dx = x - b.cx, dy = y - b.cy;
    // Without rotation cs is 1 and sn is 0, so v = -dy: a point 10 pixels above the centre has v =
    // 10.
    const double v = dx * b.sn - dy * b.cs;
    double c = 0;
    if (b.kind == 2) {
        // A degenerate ellipse leaves c at 0, which the inversion below turns into full coverage.
        if (b.irx > 0) {
            const double u = dx * b.cs + dy * b.sn;
            const double a = u * b.irx, d = v * b.iry;
            // The squared distance settles the inside and the outside, so the square root is
            // needed only within the feathered ring. With a feather of 0.4 the ring starts at 0.6;
            // a distance of 0.8 gives 0.2 * 2.5 = 0.5.
            const double r2 = a * a + d * d;
            if (b.feather > 0) {
                // Fully inside the inner ellipse, nothing outside the outer.
                const double inner = 1 - b.feather;
                c = r2 <= inner * inner ? 1
                    : r2 >= 1           ? 0
                                        : smooth(clamp01((1 - std::sqrt(r2)) * b.invFeather));
            } else {
                c = r2 <= 1 ? 1 : 0;
            }
        }
    } else if (b.kind == 1) {
        // Mirrored: the distance from the centre line, as a part of the band
        // on its side.
        const double reach = v >= 0 ? b.top : b.bottom;
        // A side without reach covers just the centre line itself. Otherwise, with a reach of 50
        // and a feather of 0.5, v = 40 gives t = 0.8 and a coverage of 0.2 * 2 = 0.4.
        const double t = reach > 0 ? std::fabs(v) / reach : (std::fabs(v) > 0 ? 1 : 0);
        c = b.feather > 0 ? clamp01((1 - t) * b.invFeather) : (t < 1 ? 1 : 0);
    } else if (!(b.band > 0)) {
        // No band to fade over: a hard edge through the centre.
        c = v >= 0 ? 1 : 0;
    } else {
        // Where in the band (0 bottom edge, 1 top edge); the feather narrows
        // the ramp about the band's middle.
        const double t = (v + b.bottom) / b.band;
        c = b.feather > 0 ? clamp01(0.5 + (t - 0.5) * b.invFeather) : (t >= 0.5 ? 1 : 0);
    }
    // Inverted before the opacity is applied, so an inverted bug is still limited by its opacity.
    if (b.inverted) c = 1 - c;
    return c * b.opacity;
}

} // namespace

// Prepares the bug again at every call, sine and cosine included. The renderer prepares its bugs
// once and calls bugCoverage directly.
double VXEffectsMaskBugCoverage(const VXEffectsMaskBug& b, double x, double y) {
    return bugCoverage(prepare(b), x, y);
}

bool VXEffectsMaskCoversAll(const VXEffectsMaskSettings& s) {
    // The values asked for are the neutral ones of VXEffectsRenderMaskCoverage: levels 0, 50 and
    // 100 make its curve an identity, and a window from 0 to 100 drops nothing. The tolerance is
    // not asked about, since it matters only together with colorRange.
    return !s.unreadable && !s.emptyCoversNothing && s.bitmap.empty() && s.gradients.empty() &&
           s.bugs.empty() && s.lines.empty() && !s.luminosity && !s.colorRange && !s.inverted &&
           s.density >= 100 && s.levelsLow <= 0 && s.levelsHigh >= 100 && s.levelsMiddle == 50 &&
           s.windowLow <= 0 && s.windowHigh >= 100;
}

VXResult VXEffectsRenderMaskCoverage(const VXEffectsMaskSettings& s, VXImageRef input, const VXRect& bounds,
                                     std::vector<float>* coverage) {
    // Empty bounds are allowed and give an empty coverage; negative ones would wrap in the size
    // below.
    if (!coverage || bounds.width < 0 || bounds.height < 0) return VX_LOG_EVENT(kVXErrInternal);
    const size_t n = size_t(bounds.width) * size_t(bounds.height);
    try {
        // Filled with 0 before the settings are looked at, so the early successful returns below
        // leave a buffer of the right size that covers nothing.
        coverage->assign(n, 0.0f);
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    // A mask that cannot be read never covers the photo.
    if (s.unreadable || !finiteSettings(s) || !(s.scale > 0)) return kVXNoErr;
    // The byte count must match the size exactly, because the lookup below indexes by it without
    // further checks. A bitmap that fails covers nothing instead of being ignored.
    const bool hasBitmap = !s.bitmap.empty() && s.bitmapWidth > 0 && s.bitmapHeight > 0 &&
                           s.bitmap.size() == size_t(s.bitmapWidth) * size_t(s.bitmapHeight) &&
                           s.bitmapScale > 0;
    if (!s.bitmap.empty() && !hasBitmap) return kVXNoErr;
    // Only paint-out line masks: they take away from a mask that covers
    // everything (a local adjustment's empty mask covers nothing).
    const bool paintsIn =
        std::any_of(s.lines.begin(), s.lines.end(), [](const VXEffectsMaskLine& l) { return l.paintIn; });
    // Decides the start value: 0 when sources add coverage, 1 when there is none, so that a mask
    // of luminosity alone has something to multiply. The given lists are tested, not the placed
    // ones: a gradient that placedGradient refuses still counts as a source, and the mask does not
    // flip to covering everything.
    const bool anySource = hasBitmap || !s.gradients.empty() || !s.bugs.empty() || paintsIn ||
                           (s.emptyCoversNothing && !s.luminosity && !s.colorRange);
    std::vector<VXEffectsMaskGradient> gradients;
    gradients.reserve(s.gradients.size());
    for (const VXEffectsMaskGradient& g : s.gradients) {
        VXEffectsMaskGradient placed;
        if (placedGradient(g, s.width100, s.height100, &placed)) gradients.push_back(placed);
    }
    const double inv = 1.0 / s.scale;
    std::vector<PreparedBug> bugs;
    for (const VXEffectsMaskBug& b : s.bugs)
        bugs.push_back(prepare(b));
    for (int32_t y = 0; y < bounds.height; ++y) {
        float* row = coverage->data() + size_t(y) * size_t(bounds.width);
        // Taken at the pixel's centre and brought to 100 % pixels: at scale 0.5, pixel 10 lies at
        // 10.5 * 2 = 21.
        const double py = (bounds.y + y + 0.5) * inv;
        for (int32_t x = 0; x < bounds.width; ++x) {
            const double px = (bounds.x + x + 0.5) * inv;
            double c = anySource ? 0 : 1;
            if (hasBitmap) {
                // Bilinear between the bitmap's pixel centres, edges held.
                const double u = (px - s.bitmapX) * s.bitmapScale - 0.5,
                             v = (py - s.bitmapY) * s.bitmapScale - 0.5;
                const double uc = std::clamp(u, 0.0, double(s.bitmapWidth - 1)),
                             vc = std::clamp(v, 0.0, double(s.bitmapHeight - 1));
                // The cast rounds down, as uc and vc are not negative. uc = 2.25 takes three
                // quarters of column 2 and one quarter of column 3; at the last column u1 stays on
                // it, so nothing is read past the edge.
                const int32_t u0 = int32_t(uc), v0 = int32_t(vc);
                const int32_t u1 = std::min(u0 + 1, s.bitmapWidth - 1),
                              v1 = std::min(v0 + 1, s.bitmapHeight - 1);
                const double fu = uc - u0, fv = vc - v0;
                auto at = [&](int32_t a, int32_t b) {
                    return s.bitmap[size_t(b) * size_t(s.bitmapWidth) + size_t(a)] / 255.0;
                };
                // The bitmap reaches half a pixel beyond its outer centres. Further out the held
                // edge value must not count, or the border would smear over the whole photo; the
                // small allowance absorbs rounding at the near edges.
                const double inside = u >= -0.5 - 1e-9 && v >= -0.5 - 1e-9 && u <= s.bitmapWidth - 0.5 &&
                                              v <= s.bitmapHeight - 0.5
                                          ? 1.0
                                          : 0.0;
                const double b = ((1 - fu) * at(u0, v0) + fu * at(u1, v0)) * (1 - fv) +
                                 ((1 - fu) * at(u0, v1) + fu * at(u1, v1)) * fv;
                c = std::max(c, b * inside);
            }
            // The strongest source wins rather than the sum: 0.6 and 0.5 overlapping give 0.6.
            for (const VXEffectsMaskGradient& g : gradients)
                c = std::max(c, gradientCoverage(g, px, py));
            for (const PreparedBug& b : bugs)
                c = std::max(c, bugCoverage(b, px, py));
            row[x] = float(c);
        }
    }
    if (!s.lines.empty()) {
        std::vector<float> line;
        // List order matters. From 0.5, painting in 0.8 and then out 0.5 gives 0.4; the other way
        // round it gives 0.8.
        for (const VXEffectsMaskLine& l : s.lines) {
            if (VXResult err = VXEffectsRenderLineMask(l, s.scale, bounds, &line)) return err;
            if (l.paintIn)
                for (size_t i = 0; i < n; ++i)
                    (*coverage)[i] = std::max((*coverage)[i], line[i]);
            else
                for (size_t i = 0; i < n; ++i)
                    (*coverage)[i] *= 1 - line[i];
        }
    }
    if (s.luminosity || s.colorRange) {
        if (!input) return VX_LOG_EVENT(kVXErrInternal);
        // A transparency plane does not count as colour: four planes with transparency are three
        // colours, two are one grey.
        const int32_t planes = VXImageGetNumPlanes(input) - (VXImageGetTransparency(input) > 0 ? 1 : 0);
        const SampleReader r{input, VXImageGetDepth(input)};
        // At least 0.01, so the division by the tolerance below is defined.
        const double tol = std::clamp(double(s.tolerance), 1.0, 100.0) / 100.0;
        for (int32_t y = 0; y < bounds.height; ++y)
            for (int32_t x = 0; x < bounds.width; ++x) {
                double c[3];
                // A grey value is repeated in the three channels, so the distance to the wanted
                // colour can be computed the same way.
                for (int32_t p = 0; p < 3; ++p)
                    c[p] = r.read(bounds.x + x, bounds.y + y, planes >= 3 ? p : 0);
                double w = 1;
                if (s.luminosity) w *= luma(c, planes);
                if (s.colorRange) {
                    const double d = std::sqrt((c[0] - s.color[0]) * (c[0] - s.color[0]) +
                                               (c[1] - s.color[1]) * (c[1] - s.color[1]) +
                                               (c[2] - s.color[2]) * (c[2] - s.color[2]));
                    // Falls evenly to 0 at three quarters of the tolerance: with 40 that is a
                    // distance of 0.3, and a colour 0.15 away weighs 0.5.
                    w *= clamp01(1 - d / (tol * 0.75));
                }
                float& v = (*coverage)[size_t(y) * size_t(bounds.width) + size_t(x)];
                v = float(v * w);
            }
    }
    // Feather: up to a twentieth of the shorter side, at the render's scale.
    const int32_t radius = int32_t(std::lround(std::clamp(double(s.feather), 0.0, 100.0) / 100.0 * 0.05 *
                                               std::min(bounds.width, bounds.height)));
    // Blurred before the levels, so these can still tighten or shift the soft edge.
    if (radius > 0) vxeffects::blurPlane(*coverage, bounds.width, bounds.height, radius, 3, 0.0f, 1.0f);
    const double lo = std::clamp(double(s.levelsLow), 0.0, 100.0) / 100.0;
    // Kept at least 0.01 above lo, so the stretch below does not divide by 0 when the two levels
    // meet or cross.
    const double hi = std::max(lo + 0.01, std::clamp(double(s.levelsHigh), 0.0, 100.0) / 100.0);
    const double mid = std::clamp(double(s.levelsMiddle), 1.0, 99.0) / 100.0;
    // The exponent 1 / gamma takes 0.5 to the middle value: for middle 25 gamma is 0.5, the
    // exponent 2, and 0.5 becomes 0.25. The clamp to 1 ... 99 keeps the logarithm finite and away
    // from 0.
    const double gamma = std::log(0.5) / std::log(mid); // middle 50: 1
    const double wlo = std::clamp(double(s.windowLow), 0.0, 100.0) / 100.0;
    const double whi = std::clamp(double(s.windowHigh), 0.0, 100.0) / 100.0;
    const double density = std::clamp(double(s.density), 0.0, 100.0) / 100.0;
    const bool shape = lo > 0 || hi < 1 || gamma != 1;
    for (float& v : *coverage) {
        double c = v;
        if (shape) c = std::pow(clamp01((c - lo) / (hi - lo)), 1.0 / gamma);
        // Levels outside the window drop to 0, those inside keep their value. As inversion
        // follows, a dropped level becomes full: with a window of 20 to 80, inverted at density
        // 50, 0.9 goes to 0, then 1, then 0.5.
        if (c < wlo - 1e-9 || c > whi + 1e-9) c = 0;
        if (s.inverted) c = 1 - c;
        v = float(c * density);
    }
    return kVXNoErr;
}

double VXEffectsBlendLimitWeight(const VXEffectsBlendLimits& k, const double c[3], int32_t planes) {
    const double l = luma(c, planes);
    // A range that is not finite counts as 0.5, and the lower limit keeps the divisors below above
    // 0.
    const double r = std::clamp(double(std::isfinite(k.applyRange) ? k.applyRange : 0.5f), 0.01, 1.0);
    // With fewer than three planes saturation stays 0, so the hue types 4 to 9 weigh 0 and type 12
    // weighs 1.
    double h = 0, s = 0;
    if (planes >= 3) hueSat(c, &h, &s);
    double w = 1;
    switch (k.applyType) {
    case 1:
        // Rises over the top part of the lightness: with r = 0.4 it starts at 0.6, and l = 0.8
        // weighs 0.5. Type 3 mirrors this from black, and type 2 peaks at 0.5.
        w = clamp01((l - (1 - r)) / r);
        break;
    case 2:
        w = clamp01(1 - std::fabs(l - 0.5) / (r / 2));
        break;
    case 3:
        w = clamp01((r - l) / r);
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: {
        // Hue centres in the order of types 4 to 9: red, green, blue, magenta, cyan, yellow. Type
        // 8 with r = 0.5 centres on 180 with a half width of 60, so hue 150 weighs 0.5;
        // saturations below 0.25 fade out.
        static const double centres[] = {0, 120, 240, 300, 180, 60};
        w = hueWeight(h, centres[k.applyType - 4], r * 120) * clamp01(s * 4);
        break;
    }
    case 10:
        w = planes >= 3 ? hueWeight(h, 25, r * 50) * clamp01(s * 4) * clamp01((0.85 - s) / 0.2) : 0;
        break;
    case 11:
        w = clamp01((s - (1 - r)) / r);
        break;
    case 12:
        w = clamp01(1 - s / r);
        break;
    case 13: {
        double d = 0;
        for (int i = 0; i < 3; ++i)
            d += (c[i] - k.applyColor[i]) * (c[i] - k.applyColor[i]);
        w = clamp01(1 - std::sqrt(d) / (r * 0.75));
        break;
    }
    default:
        break;
    }
    // Protection grows from middle grey to white: at 50 and l = 0.75 the weight is multiplied by 1
    // - 0.5 * 0.5 = 0.75. The shadows mirror it towards black.
    if (k.protectHighlights > 0)
        w *= 1 - std::clamp(double(k.protectHighlights), 0.0, 100.0) / 100.0 * clamp01((l - 0.5) / 0.5);
    if (k.protectShadows > 0)
        w *= 1 - std::clamp(double(k.protectShadows), 0.0, 100.0) / 100.0 * clamp01((0.5 - l) / 0.5);
    // This amount runs from 0 to 1, while the two above run from 0 to 100.
    if (k.protectSkin > 0 && planes >= 3)
        w *= 1 - std::clamp(double(k.protectSkin), 0.0, 1.0) * skinWeight(c);
    return clamp01(w);
}

void VXEffectsBlendPixel(int32_t mode, const double b[3], const double t[3], double out[3]) {
    switch (mode) {
    case 12: { // hue
        double s[3];
        // The top's hue with the base's saturation and luminosity. Saturation goes first, because
        // changing it shifts the luminosity, which the next call then sets.
        setSat(t, sat(b), s);
        setLum(s, lum(b), out);
        return;
    }
    case 13: { // saturation
        double s[3];
        setSat(b, sat(t), s);
        setLum(s, lum(b), out);
        return;
    }
    case 14:
        setLum(t, lum(b), out);
        return; // colour
    case 15:
        setLum(b, lum(t), out);
        return; // luminosity
    default:
        for (int i = 0; i < 3; ++i)
            out[i] = separable(mode, b[i], t[i]);
        return;
    }
}

namespace {
// One separable mode over a row of values: the mode picked once, not per value.
template <int32_t kMode> void separableRow(const double* b, const double* t, double* out, size_t n) {
    for (size_t i = 0; i < n; ++i)
        out[i] = separable(kMode, b[i], t[i]);
}
} // namespace

void VXEffectsBlendPixels(int32_t mode, const double* base, const double* top, double* out, size_t n) {
    // n counts pixels of three values. The separable modes treat the channels alike, so they run
    // over the flat row.
    const size_t v = 3 * n;
    switch (mode) {
    case 12:
    case 13:
    case 14:
    case 15:
        for (size_t i = 0; i < v; i += 3)
            VXEffectsBlendPixel(mode, base + i, top + i, out + i);
        return;
    case 1:
        return separableRow<1>(base, top, out, v);
    case 2:
        return separableRow<2>(base, top, out, v);
    case 3:
        return separableRow<3>(base, top, out, v);
    case 4:
        return separableRow<4>(base, top, out, v);
    case 5:
        return separableRow<5>(base, top, out, v);
    case 6:
        return separableRow<6>(base, top, out, v);
    case 9:
        return separableRow<9>(base, top, out, v);
    case 10:
        return separableRow<10>(base, top, out, v);
    case 11:
        return separableRow<11>(base, top, out, v);
    // These share one loop because separable() returns the top value for them. No dissolve
    // threshold is applied here, so mode 16 is a plain copy of the top.
    case 0:
    case 16:
    case 25:
        return separableRow<0>(base, top, out, v);
    default:
        for (size_t i = 0; i < v; ++i)
            out[i] = separable(mode, base[i], top[i]);
        return;
    }
}

VXResult VXEffectsBlendThroughMask(VXImageRef base, VXImageRef top, const float* coverage, float opacity,
                                   int32_t mode, const VXEffectsBlendLimits& limits, VXImageRef output,
                                   const VXEffectsRenderOptions& options) {
    if (!base || !top || !output || mode < 0 || mode >= kBlendModeCount) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect bounds = VXImageGetBounds(base);
    const int32_t depth = VXImageGetDepth(base);
    const int32_t planes = VXImageGetNumPlanes(base);
    // Both images and the output must agree with the base in bounds, depth and planes, since one
    // (x, y, p) addresses the three of them in the loop.
    if (!VXRectEqual(bounds, VXImageGetBounds(top)) || !VXRectEqual(bounds, VXImageGetBounds(output)) ||
        VXImageGetDepth(top) != depth || VXImageGetDepth(output) != depth ||
        VXImageGetNumPlanes(top) != planes || VXImageGetNumPlanes(output) != planes ||
        (depth != 8 && depth != 16))
        return VX_LOG_EVENT(kVXErrInternal);
    const int32_t colour = planes - (VXImageGetTransparency(base) > 0 ? 1 : 0);
    const double o = std::isfinite(opacity) ? std::clamp(double(opacity), 0.0, 1.0) : 0.0;
    const double maxv = depth == 16 ? 65535.0 : 255.0;
    const bool limited = limits.applyType != 0 || limits.protectHighlights > 0 || limits.protectShadows > 0 ||
                         limits.protectSkin > 0;
    auto read = [depth](const uint8_t* p) -> double {
        return depth == 16 ? *reinterpret_cast<const uint16_t*>(p) : *p;
    };
    auto write = [depth](uint8_t* p, double v) {
        if (depth == 16)
            *reinterpret_cast<uint16_t*>(p) = uint16_t(std::lround(v));
        else
            *p = uint8_t(std::lround(v));
    };
    return VXEffectsRenderTiles(
        bounds, bounds, 0, options, [&](const VXRect& tile, const VXRect&, int32_t) -> VXResult {
            // A pixel's result depends on its own position and samples alone, so the way the image
            // is cut into tiles does not change it.
            for (int32_t y = tile.y; y < tile.y + tile.height; ++y) {
                // Coverage is laid out over the full bounds, not the tile, so the offset is taken
                // from bounds. Null coverage counts as 1 everywhere.
                const float* cov =
                    coverage ? coverage + size_t(y - bounds.y) * size_t(bounds.width) : nullptr;
                for (int32_t x = tile.x; x < tile.x + tile.width; ++x) {
                    double b[3] = {0, 0, 0}, t[3] = {0, 0, 0}, raw[3] = {0, 0, 0};
                    const uint8_t* bp[4] = {};
                    const uint8_t* tp[4] = {};
                    uint8_t* op[4] = {};
                    for (int32_t p = 0; p < planes && p < 4; ++p) {
                        bp[p] = VXImageGetSamplePointer(base, x, y, p);
                        tp[p] = VXImageGetSamplePointer(top, x, y, p);
                        op[p] = VXImageGetSamplePointer(output, x, y, p);
                        if (!bp[p] || !tp[p] || !op[p]) return VX_LOG_EVENT(kVXErrInternal);
                    }
                    for (int32_t p = 0; p < std::min(colour, 3); ++p) {
                        raw[p] = read(bp[p]);
                        b[p] = raw[p] / maxv;
                        t[p] = read(tp[p]) / maxv;
                    }
                    // Grey is spread over three channels, so that the limits and the blend
                    // functions can read three values.
                    if (colour < 3) b[1] = b[2] = b[0], t[1] = t[2] = t[0];
                    double w = o * (cov ? double(cov[x - bounds.x]) : 1.0);
                    // The limits judge the base colour, not the top.
                    if (limited && w > 0) w *= VXEffectsBlendLimitWeight(limits, b, colour);
                    double f[3];
                    if (mode == 16) { // dissolve: whole pixels, as many as the weight says
                        // The threshold is below 1 and the comparison strict, so weight 1 takes
                        // the top at every pixel and weight 0 at none.
                        w = vxeffects::dissolveThreshold(x, y) < w ? 1.0 : 0.0;
                        f[0] = t[0], f[1] = t[1], f[2] = t[2];
                    } else {
                        // Modes 12 to 15 need colour; on a grey image they fall back to mode 0.
                        VXEffectsBlendPixel(colour >= 3 ? mode : (mode >= 12 && mode <= 15 ? 0 : mode), b, t,
                                            f);
                    }
                    for (int32_t p = 0; p < std::min(colour, 3); ++p) {
                        // Mixed in sample units: a base of 100 towards 200 at weight 0.25 writes
                        // 125. At weight 0 the raw sample is used directly, so uncovered pixels
                        // keep their exact value.
                        const double v = w <= 0 ? raw[p] : raw[p] + (clamp01(f[p]) * maxv - raw[p]) * w;
                        write(op[p], std::clamp(v, 0.0, maxv));
                    }
                    // Transparency is taken over from the base; the top's has no influence.
                    for (int32_t p = std::min(colour, 3); p < planes && p < 4; ++p)
                        write(op[p], read(bp[p]));
                }
            }
            return kVXNoErr;
        });
}

// A hash of the position alone, so the pattern is the same at every render and across tile
// borders. Negative coordinates wrap in the unsigned cast. The upper 24 bits divided by 2^24 give
// a value from 0 up to, but not including, 1.
double vxeffects::dissolveThreshold(int32_t x, int32_t y) {
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return (h >> 8) / double(1u << 24);
}
