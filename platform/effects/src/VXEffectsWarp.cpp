#include "vx/effects/VXEffectsWarp.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vx/core/VXLog.h"

VXEffectsHomography VXEffectsHomography::translation(double dx, double dy) {
    return VXEffectsHomography{{1, 0, dx, 0, 1, dy, 0, 0, 1}};
}

VXEffectsHomography VXEffectsHomography::scaling(double sx, double sy) {
    return VXEffectsHomography{{sx, 0, 0, 0, sy, 0, 0, 0, 1}};
}

VXEffectsHomography VXEffectsHomography::rotation(double degrees) {
    const double r = degrees * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
    // y points down: a counter-clockwise turn on screen.
    return VXEffectsHomography{{c, s, 0, -s, c, 0, 0, 0, 1}};
}

VXEffectsHomography VXEffectsHomography::operator*(const VXEffectsHomography& b) const {
    VXEffectsHomography r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += m[size_t(i * 3 + k)] * b.m[size_t(k * 3 + j)];
            r.m[size_t(i * 3 + j)] = v;
        }
    return r;
}

bool VXEffectsHomography::inverse(VXEffectsHomography* out) const {
    const auto& a = m;
    const double c00 = a[4] * a[8] - a[5] * a[7], c01 = a[5] * a[6] - a[3] * a[8],
                 c02 = a[3] * a[7] - a[4] * a[6];
    const double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    const double d = 1.0 / det;
    out->m = {c00 * d, (a[2] * a[7] - a[1] * a[8]) * d, (a[1] * a[5] - a[2] * a[4]) * d,
              c01 * d, (a[0] * a[8] - a[2] * a[6]) * d, (a[2] * a[3] - a[0] * a[5]) * d,
              c02 * d, (a[1] * a[6] - a[0] * a[7]) * d, (a[0] * a[4] - a[1] * a[3]) * d};
    return out->isFinite();
}

bool VXEffectsHomography::map(double x, double y, double* ox, double* oy) const {
    const double w = m[6] * x + m[7] * y + m[8];
    if (!(std::fabs(w) > 1e-12)) return false;
    *ox = (m[0] * x + m[1] * y + m[2]) / w;
    *oy = (m[3] * x + m[4] * y + m[5]) / w;
    return std::isfinite(*ox) && std::isfinite(*oy);
}

bool VXEffectsHomography::isIdentity() const {
    static const std::array<double, 9> id{1, 0, 0, 0, 1, 0, 0, 0, 1};
    return m == id;
}

bool VXEffectsHomography::isFinite() const {
    for (double v : m)
        if (!std::isfinite(v)) return false;
    return true;
}

bool VXEffectsQuadIsConvex(const double c[8]) {
    for (int i = 0; i < 8; ++i)
        if (!std::isfinite(c[i])) return false;
    double sign = 0, area = 0;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4, k = (i + 2) % 4;
        const double cross = (c[j * 2] - c[i * 2]) * (c[k * 2 + 1] - c[j * 2 + 1]) -
                             (c[j * 2 + 1] - c[i * 2 + 1]) * (c[k * 2] - c[j * 2]);
        if (std::fabs(cross) < 1e-9) return false;
        if (sign == 0) sign = cross > 0 ? 1 : -1;
        if ((cross > 0 ? 1 : -1) != sign) return false;
        area += c[i * 2] * c[j * 2 + 1] - c[j * 2] * c[i * 2 + 1];
    }
    return std::fabs(area) / 2 >= 1.0;
}

bool VXEffectsHomography::fromQuad(const double from[8], const double to[8], VXEffectsHomography* out) {
    if (!VXEffectsQuadIsConvex(from) || !VXEffectsQuadIsConvex(to)) return false;
    // Eight equations in h0 ... h7 (h8 = 1), solved with partial pivoting.
    double a[8][9];
    for (int i = 0; i < 4; ++i) {
        const double x = from[i * 2], y = from[i * 2 + 1], u = to[i * 2], v = to[i * 2 + 1];
        double r0[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        double r1[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        std::copy(r0, r0 + 9, a[i * 2]);
        std::copy(r1, r1 + 9, a[i * 2 + 1]);
    }
    for (int col = 0; col < 8; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (std::fabs(a[pivot][col]) < 1e-12) return false;
        std::swap(a[col], a[pivot]);
        for (int r = 0; r < 8; ++r) {
            if (r == col) continue;
            const double f = a[r][col] / a[col][col];
            for (int k = col; k < 9; ++k)
                a[r][k] -= f * a[col][k];
        }
    }
    for (int i = 0; i < 8; ++i)
        out->m[size_t(i)] = a[i][8] / a[i][i];
    out->m[8] = 1;
    return out->isFinite();
}

namespace {

VXResult copyImage(VXImageRef input, VXImageRef output) {
    const VXRect b = VXImageGetBounds(output);
    const VXResult err = VXImageBlit(input, b, output, b, kVXBlitCopy);
    return err ? VX_LOG_EVENT(err) : kVXNoErr;
}

// Catmull-Rom weights of the four taps around a fraction t.
void cubicWeights(double t, double w[4]) {
    const double t2 = t * t, t3 = t2 * t;
    w[0] = -0.5 * t3 + t2 - 0.5 * t;
    w[1] = 1.5 * t3 - 2.5 * t2 + 1;
    w[2] = -1.5 * t3 + 2 * t2 + 0.5 * t;
    w[3] = 0.5 * t3 - 0.5 * t2;
}

// Samples `input` at the point `source` gives each output pixel centre
// (false: no source, the pixel is left uncovered).
template <typename Source>
VXResult resample(VXImageRef input, VXImageRef output, const VXEffectsRenderOptions& options, Source source) {
    if (!input || !output || VXImageGetNumPlanes(input) != VXImageGetNumPlanes(output) ||
        VXImageGetDepth(input) != VXImageGetDepth(output))
        return VX_LOG_EVENT(kVXErrInternal);
    const int32_t depth = VXImageGetDepth(input);
    if (depth != 8 && depth != 16) return VX_LOG_EVENT(kVXErrInternal);
    const int32_t planes = VXImageGetNumPlanes(input);
    const VXRect inB = VXImageGetBounds(input), outB = VXImageGetBounds(output);
    const double maxv = depth == 16 ? 65535.0 : 255.0;
    auto read = [&](int32_t x, int32_t y, int32_t p) -> double {
        const uint8_t* s = VXImageGetSamplePointer(input, x, y, p);
        return depth == 16 ? *reinterpret_cast<const uint16_t*>(s) : *s;
    };
    return VXEffectsRenderTiles(
        outB, outB, 0, options, [&](const VXRect& tile, const VXRect&, int32_t) -> VXResult {
            std::vector<double> v(static_cast<size_t>(planes));
            for (int32_t y = tile.y; y < tile.y + tile.height; ++y)
                for (int32_t x = tile.x; x < tile.x + tile.width; ++x) {
                    double u = 0, w = 0;
                    const bool ok = source(x + 0.5, y + 0.5, &u, &w);
                    const bool inside =
                        ok && u >= inB.x && w >= inB.y && u <= inB.x + inB.width && w <= inB.y + inB.height;
                    std::fill(v.begin(), v.end(), 0.0);
                    if (inside) {
                        const double sx = u - 0.5 - inB.x, sy = w - 0.5 - inB.y;
                        const double fx = std::floor(sx), fy = std::floor(sy);
                        double wx[4], wy[4];
                        cubicWeights(sx - fx, wx);
                        cubicWeights(sy - fy, wy);
                        int32_t xs[4], ys[4];
                        for (int k = 0; k < 4; ++k) {
                            xs[k] = inB.x + std::clamp(int32_t(fx) - 1 + k, 0, inB.width - 1);
                            ys[k] = inB.y + std::clamp(int32_t(fy) - 1 + k, 0, inB.height - 1);
                        }
                        for (int32_t p = 0; p < planes; ++p) {
                            double acc = 0;
                            for (int j = 0; j < 4; ++j) {
                                if (wy[j] == 0) continue;
                                double row = 0;
                                for (int i = 0; i < 4; ++i)
                                    if (wx[i] != 0) row += wx[i] * read(xs[i], ys[j], p);
                                acc += wy[j] * row;
                            }
                            v[size_t(p)] = std::clamp(acc, 0.0, maxv);
                        }
                    }
                    for (int32_t p = 0; p < planes; ++p) {
                        uint8_t* d = VXImageGetSamplePointer(output, x, y, p);
                        if (!d) return VX_LOG_EVENT(kVXErrInternal);
                        if (depth == 16)
                            *reinterpret_cast<uint16_t*>(d) = uint16_t(std::lround(v[size_t(p)]));
                        else
                            *d = uint8_t(std::lround(v[size_t(p)]));
                    }
                }
            return kVXNoErr;
        });
}

} // namespace

VXResult VXEffectsWarpPerspective(VXImageRef input, VXImageRef output, const VXEffectsHomography& map,
                                  const VXEffectsRenderOptions& options) {
    if (!map.isFinite()) return VX_LOG_EVENT(kVXErrInternal);
    return resample(input, output, options,
                    [&map](double x, double y, double* u, double* v) { return map.map(x, y, u, v); });
}

VXResult VXEffectsLensDistortion(VXImageRef input, VXImageRef output, float amount,
                                 const VXEffectsRenderOptions& options) {
    if (!input || !output) return VX_LOG_EVENT(kVXErrInternal);
    const double a = std::isfinite(amount) ? std::clamp(double(amount), -1.0, 1.0) : 0.0;
    if (a == 0) return copyImage(input, output);
    const VXRect b = VXImageGetBounds(input);
    const double cx = b.x + b.width / 2.0, cy = b.y + b.height / 2.0;
    const double half = std::max(1.0, std::hypot(b.width, b.height) / 2.0);
    const double k = 0.25 * a;
    return resample(input, output, options, [=](double x, double y, double* u, double* v) {
        const double dx = (x - cx) / half, dy = (y - cy) / half;
        const double f = 1 + k * (dx * dx + dy * dy);
        *u = cx + dx * f * half;
        *v = cy + dy * f * half;
        return true;
    });
}

VXResult VXEffectsLensVignette(VXImageRef input, VXImageRef output, float amount, float midpoint,
                               const VXEffectsToneCurve& curve, const VXEffectsRenderOptions& options) {
    if (!input || !output || VXImageGetNumPlanes(input) != VXImageGetNumPlanes(output) ||
        VXImageGetDepth(input) != VXImageGetDepth(output))
        return VX_LOG_EVENT(kVXErrInternal);
    const double a = std::isfinite(amount) ? std::clamp(double(amount), -1.0, 1.0) : 0.0;
    if (a == 0) return copyImage(input, output);
    const double m = 0.5 - 0.4 * (std::isfinite(midpoint) ? std::clamp(double(midpoint), -1.0, 1.0) : 0.0);
    const int32_t depth = VXImageGetDepth(input);
    const int32_t colour = VXImageGetNumPlanes(input) - (VXImageGetTransparency(input) > 0 ? 1 : 0);
    const int32_t planes = VXImageGetNumPlanes(input);
    const VXRect b = VXImageGetBounds(input), outB = VXImageGetBounds(output);
    const double cx = b.x + b.width / 2.0, cy = b.y + b.height / 2.0;
    const double half = std::max(1.0, std::hypot(b.width, b.height) / 2.0);
    return VXEffectsRenderTiles(
        outB, outB, 0, options, [&](const VXRect& tile, const VXRect&, int32_t) -> VXResult {
            for (int32_t y = tile.y; y < tile.y + tile.height; ++y)
                for (int32_t x = tile.x; x < tile.x + tile.width; ++x) {
                    const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / half;
                    double w = std::clamp((r - m) / std::max(1e-6, 1 - m), 0.0, 1.0);
                    w = w * w * (3 - 2 * w);
                    const float gain = float(std::exp2(a * w));
                    for (int32_t p = 0; p < planes; ++p) {
                        const uint8_t* s = VXImageGetSamplePointer(input, x, y, p);
                        uint8_t* d = VXImageGetSamplePointer(output, x, y, p);
                        if (!s || !d) return VX_LOG_EVENT(kVXErrInternal);
                        const uint16_t code =
                            depth == 16 ? *reinterpret_cast<const uint16_t*>(s) : uint16_t(*s * 257);
                        const uint16_t out = p < colour && w > 0
                                                 ? curve.encode(std::min(1.0f, curve.decode(code) * gain))
                                                 : code;
                        if (depth == 16)
                            *reinterpret_cast<uint16_t*>(d) = out;
                        else
                            *d = uint8_t((uint32_t(out) * 255u + 32767u) / 65535u);
                    }
                }
            return kVXNoErr;
        });
}
