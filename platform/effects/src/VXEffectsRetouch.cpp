#include "vx/effects/VXEffectsRetouch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The ring of known pixels around a heal region, and the working area that
// holds region and ring.
constexpr int32_t kRing = 3;

VXEffectsRetouchRect grown(const VXEffectsRetouchRect& r, int32_t by, int32_t width, int32_t height) {
    VXEffectsRetouchRect g;
    g.x = std::max(0, r.x - by);
    g.y = std::max(0, r.y - by);
    g.width = std::min(width, r.x + r.width + by) - g.x;
    g.height = std::min(height, r.y + r.height + by) - g.y;
    return g;
}

bool inside(const VXEffectsRetouchRect& a, int32_t width, int32_t height) {
    return a.x >= 0 && a.y >= 0 && a.x + a.width <= width && a.y + a.height <= height && !a.empty();
}

// Region (1), ring (2) or neither (0) for each pixel of the working area.
std::vector<uint8_t> classify(const VXEffectsRetouchRect& area, const VXEffectsRetouchRect& rect,
                              const float* coverage) {
    std::vector<uint8_t> cls(size_t(area.width) * size_t(area.height), 0);
    auto covered = [&](int32_t x, int32_t y) {
        if (x < rect.x || y < rect.y || x >= rect.x + rect.width || y >= rect.y + rect.height) return false;
        return coverage[size_t(y - rect.y) * size_t(rect.width) + size_t(x - rect.x)] > 0.0f;
    };
    for (int32_t y = 0; y < area.height; ++y)
        for (int32_t x = 0; x < area.width; ++x)
            if (covered(area.x + x, area.y + y)) cls[size_t(y) * size_t(area.width) + size_t(x)] = 1;
    // The ring: known pixels within kRing of the region.
    for (int32_t y = 0; y < area.height; ++y)
        for (int32_t x = 0; x < area.width; ++x) {
            uint8_t& c = cls[size_t(y) * size_t(area.width) + size_t(x)];
            if (c) continue;
            bool near = false;
            for (int32_t j = -kRing; j <= kRing && !near; ++j)
                for (int32_t i = -kRing; i <= kRing && !near; ++i) {
                    const int32_t xx = x + i, yy = y + j;
                    near = xx >= 0 && yy >= 0 && xx < area.width && yy < area.height &&
                           cls[size_t(yy) * size_t(area.width) + size_t(xx)] == 1;
                }
            if (near) c = 2;
        }
    return cls;
}

} // namespace

VXEffectsRetouchRect VXEffectsRetouchBounds(const std::vector<VXEffectsBrushDab>& dabs, int32_t width,
                                            int32_t height) {
    if (dabs.empty() || width <= 0 || height <= 0) return {};
    double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const VXEffectsBrushDab& d : dabs) {
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.radius)) continue;
        x0 = std::min(x0, d.x - d.radius);
        y0 = std::min(y0, d.y - d.radius);
        x1 = std::max(x1, d.x + d.radius);
        y1 = std::max(y1, d.y + d.radius);
    }
    if (x1 < x0) return {};
    VXEffectsRetouchRect r;
    r.x = int32_t(std::clamp(std::floor(x0), 0.0, double(width)));
    r.y = int32_t(std::clamp(std::floor(y0), 0.0, double(height)));
    r.width = int32_t(std::clamp(std::ceil(x1), 0.0, double(width))) - r.x;
    r.height = int32_t(std::clamp(std::ceil(y1), 0.0, double(height))) - r.y;
    if (r.empty()) return {};
    return r;
}

void VXEffectsRetouchCoverage(const std::vector<VXEffectsBrushDab>& dabs, const VXEffectsRetouchRect& rect,
                              std::vector<float>* coverage) {
    coverage->assign(size_t(std::max(0, rect.width)) * size_t(std::max(0, rect.height)), 0.0f);
    if (rect.empty()) return;
    for (const VXEffectsBrushDab& d : dabs) {
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || !(d.radius > 0)) continue;
        const double opacity = std::clamp(d.opacity, 0.0, 1.0);
        const int32_t xa = std::max(rect.x, int32_t(std::floor(d.x - d.radius)));
        const int32_t ya = std::max(rect.y, int32_t(std::floor(d.y - d.radius)));
        const int32_t xb = std::min(rect.x + rect.width, int32_t(std::ceil(d.x + d.radius)));
        const int32_t yb = std::min(rect.y + rect.height, int32_t(std::ceil(d.y + d.radius)));
        for (int32_t y = ya; y < yb; ++y)
            for (int32_t x = xa; x < xb; ++x) {
                const double w =
                    VXEffectsBrushDabWeight(d, std::hypot(x + 0.5 - d.x, y + 0.5 - d.y)) * opacity;
                float& c = (*coverage)[size_t(y - rect.y) * size_t(rect.width) + size_t(x - rect.x)];
                c = std::max(c, float(w));
            }
    }
}

VXResult VXEffectsRetouchBlend(uint16_t* dst, const uint16_t* src, const float* coverage, size_t count,
                               int32_t planes, int32_t colorPlanes, double opacity) {
    if (!dst || !src || !coverage || planes <= 0 || colorPlanes <= 0 || colorPlanes > planes)
        return kVXErrInternal;
    const double o = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double a = double(coverage[i]) * o;
        if (a <= 0) continue;
        uint16_t* d = dst + i * size_t(planes);
        const uint16_t* s = src + i * size_t(planes);
        for (int32_t p = 0; p < colorPlanes; ++p) {
            if (a >= 1.0) {
                d[p] = s[p];
                continue;
            }
            const double v = d[p] + (double(s[p]) - double(d[p])) * a;
            d[p] = uint16_t(std::clamp(std::lround(v), 0L, 65535L));
        }
    }
    return kVXNoErr;
}

bool VXEffectsHealFindSource(const uint16_t* image, int32_t width, int32_t height, int32_t planes,
                             int32_t colorPlanes, const VXEffectsRetouchRect& rect, const float* coverage,
                             int32_t searchRadius, int32_t* outDx, int32_t* outDy) {
    if (!image || !coverage || rect.empty() || planes <= 0 || colorPlanes <= 0 || !outDx || !outDy)
        return false;
    const VXEffectsRetouchRect area = grown(rect, kRing, width, height);
    const std::vector<uint8_t> cls = classify(area, rect, coverage);
    std::vector<int32_t> ring;
    for (int32_t y = 0; y < area.height; ++y)
        for (int32_t x = 0; x < area.width; ++x)
            if (cls[size_t(y) * size_t(area.width) + size_t(x)] == 2) ring.push_back(y * area.width + x);
    if (ring.empty()) return false;
    auto at = [&](int32_t x, int32_t y) {
        return image + (size_t(y) * size_t(width) + size_t(x)) * size_t(planes);
    };
    // Every ring pixel is compared; a cost is the mean squared difference.
    auto cost = [&](int32_t dx, int32_t dy) {
        VXEffectsRetouchRect src = area;
        src.x += dx;
        src.y += dy;
        if (!inside(src, width, height)) return std::numeric_limits<double>::max();
        double sum = 0;
        for (int32_t i : ring) {
            const int32_t x = area.x + i % area.width, y = area.y + i / area.width;
            const uint16_t* a = at(x, y);
            const uint16_t* b = at(x + dx, y + dy);
            for (int32_t p = 0; p < colorPlanes; ++p) {
                const double d = double(a[p]) - double(b[p]);
                sum += d * d;
            }
        }
        return sum / double(ring.size());
    };
    const int32_t reach = std::max({searchRadius, rect.width * 2, rect.height * 2, 8});
    const int32_t step = std::max(1, std::min(rect.width, rect.height) / 4);
    auto overlaps = [&](int32_t dx, int32_t dy) {
        return std::abs(dx) < area.width && std::abs(dy) < area.height;
    };
    double best = std::numeric_limits<double>::max();
    int32_t bx = 0, by = 0;
    bool found = false;
    for (int32_t dy = -reach; dy <= reach; dy += step)
        for (int32_t dx = -reach; dx <= reach; dx += step) {
            if (overlaps(dx, dy) || dx * dx + dy * dy > reach * reach) continue;
            const double c = cost(dx, dy);
            if (c < best) best = c, bx = dx, by = dy, found = true;
        }
    if (!found) return false;
    // Refined around the best coarse offset, pixel by pixel.
    const int32_t cx = bx, cy = by;
    for (int32_t dy = cy - step; dy <= cy + step; ++dy)
        for (int32_t dx = cx - step; dx <= cx + step; ++dx) {
            if (overlaps(dx, dy)) continue;
            const double c = cost(dx, dy);
            if (c < best) best = c, bx = dx, by = dy;
        }
    *outDx = bx;
    *outDy = by;
    return true;
}

VXResult VXEffectsHealRegion(uint16_t* image, int32_t width, int32_t height, int32_t planes,
                             int32_t colorPlanes, const VXEffectsRetouchRect& rect, const float* coverage,
                             int32_t dx, int32_t dy, double opacity) {
    if (!image || !coverage || rect.empty() || planes <= 0 || colorPlanes <= 0 || colorPlanes > planes)
        return kVXErrInternal;
    const VXEffectsRetouchRect area = grown(rect, kRing, width, height);
    VXEffectsRetouchRect src = area;
    src.x += dx;
    src.y += dy;
    if (!inside(src, width, height)) return kVXErrInternal;
    const std::vector<uint8_t> cls = classify(area, rect, coverage);
    auto at = [&](int32_t x, int32_t y) {
        return image + (size_t(y) * size_t(width) + size_t(x)) * size_t(planes);
    };
    const size_t n = size_t(area.width) * size_t(area.height);
    std::vector<uint16_t> healed(size_t(rect.width) * size_t(rect.height) * size_t(planes));
    for (int32_t y = 0; y < rect.height; ++y)
        for (int32_t x = 0; x < rect.width; ++x)
            std::copy_n(at(rect.x + x, rect.y + y), planes,
                        healed.begin() + (size_t(y) * size_t(rect.width) + size_t(x)) * size_t(planes));
    std::vector<double> f(n);
    const int32_t iterations = std::clamp(4 * std::max(area.width, area.height), 50, 600);
    for (int32_t p = 0; p < colorPlanes; ++p) {
        // The correction is the region's own colour minus the source's on
        // the ring; inside it is harmonic (successive over-relaxation).
        double ringMean = 0;
        size_t ringCount = 0;
        for (size_t i = 0; i < n; ++i) {
            const int32_t x = area.x + int32_t(i % size_t(area.width)),
                          y = area.y + int32_t(i / size_t(area.width));
            f[i] = double(at(x, y)[p]) - double(at(x + dx, y + dy)[p]);
            if (cls[i] == 2) ringMean += f[i], ++ringCount;
        }
        ringMean = ringCount ? ringMean / double(ringCount) : 0.0;
        for (size_t i = 0; i < n; ++i)
            if (cls[i] == 1) f[i] = ringMean;
        const double omega = 1.9;
        for (int32_t it = 0; it < iterations; ++it) {
            double change = 0;
            for (int32_t y = 0; y < area.height; ++y)
                for (int32_t x = 0; x < area.width; ++x) {
                    const size_t i = size_t(y) * size_t(area.width) + size_t(x);
                    if (cls[i] != 1) continue;
                    double sum = 0;
                    int32_t count = 0;
                    if (x > 0) sum += f[i - 1], ++count;
                    if (x + 1 < area.width) sum += f[i + 1], ++count;
                    if (y > 0) sum += f[i - size_t(area.width)], ++count;
                    if (y + 1 < area.height) sum += f[i + size_t(area.width)], ++count;
                    if (!count) continue;
                    const double next = f[i] + omega * (sum / count - f[i]);
                    change = std::max(change, std::abs(next - f[i]));
                    f[i] = next;
                }
            if (change < 0.25) break;
        }
        for (int32_t y = 0; y < rect.height; ++y)
            for (int32_t x = 0; x < rect.width; ++x) {
                const int32_t ix = rect.x + x - area.x, iy = rect.y + y - area.y;
                const size_t i = size_t(iy) * size_t(area.width) + size_t(ix);
                if (cls[i] != 1) continue;
                const double v = double(at(rect.x + x + dx, rect.y + y + dy)[p]) + f[i];
                healed[(size_t(y) * size_t(rect.width) + size_t(x)) * size_t(planes) + size_t(p)] =
                    uint16_t(std::clamp(std::lround(v), 0L, 65535L));
            }
    }
    // Blended in under the coverage.
    for (int32_t y = 0; y < rect.height; ++y) {
        uint16_t* row = at(rect.x, rect.y + y);
        if (VXResult err = VXEffectsRetouchBlend(
                row, healed.data() + size_t(y) * size_t(rect.width) * size_t(planes),
                coverage + size_t(y) * size_t(rect.width), size_t(rect.width), planes, colorPlanes, opacity))
            return err;
    }
    return kVXNoErr;
}
