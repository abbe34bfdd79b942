#include "VXEffectsLocal.h"

#include <algorithm>
#include <cmath>

namespace vxeffects {

namespace {

// One box pass along rows (across) or columns.
void boxPass(const std::vector<int32_t>& src, std::vector<int32_t>& dst, int32_t w, int32_t h, int32_t r,
             bool across) {
    const int32_t len = across ? w : h, lines = across ? h : w;
    const size_t step = across ? 1 : size_t(w);
    const int64_t window = 2 * int64_t(r) + 1;
    for (int32_t l = 0; l < lines; ++l) {
        const size_t base = across ? size_t(l) * size_t(w) : size_t(l);
        int64_t sum = 0;
        for (int32_t k = -r; k <= r; ++k)
            sum += src[base + size_t(std::clamp(k, 0, len - 1)) * step];
        for (int32_t i = 0; i < len; ++i) {
            dst[base + size_t(i) * step] = int32_t((sum + window / 2) / window);
            sum += src[base + size_t(std::min(i + r + 1, len - 1)) * step];
            sum -= src[base + size_t(std::max(i - r, 0)) * step];
        }
    }
}

// Values in lo ... hi as integers below 2^28 (sums of a window stay exact in
// 64 bits) and back.
struct Fixed {
    double lo, scale;
    Fixed(float l, float h) : lo(l), scale(double(1 << 28) / std::max(1e-6, double(h) - double(l))) {}
    int32_t in(float v, float hi) const {
        const double c = std::clamp(std::isfinite(v) ? double(v) : lo, lo, double(hi));
        return int32_t(std::lround((c - lo) * scale));
    }
    float out(int32_t v) const { return float(double(v) / scale + lo); }
};

} // namespace

void blurPlane(std::vector<float>& plane, int32_t w, int32_t h, int32_t r, int32_t passes, float lo,
               float hi) {
    if (r <= 0 || w <= 0 || h <= 0 || passes <= 0) return;
    const Fixed f(lo, hi);
    std::vector<int32_t> a(plane.size()), b(plane.size());
    for (size_t i = 0; i < plane.size(); ++i)
        a[i] = f.in(plane[i], hi);
    for (int32_t k = 0; k < passes; ++k) {
        boxPass(a, b, w, h, r, true);
        boxPass(b, a, w, h, r, false);
    }
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = f.out(a[i]);
}

void guidedFilter(std::vector<float>& plane, int32_t w, int32_t h, int32_t r, float eps, float lo, float hi) {
    if (r <= 0 || w <= 0 || h <= 0) return;
    const size_t n = plane.size();
    std::vector<float> mean = plane, sq(n);
    for (size_t i = 0; i < n; ++i) {
        const float v = std::clamp(plane[i], lo, hi);
        sq[i] = v * v;
    }
    const float sqHi = std::max(lo * lo, hi * hi);
    blurPlane(mean, w, h, r, 1, lo, hi);
    blurPlane(sq, w, h, r, 1, 0.0f, sqHi);
    // q = mean(a) * I + mean(b), a = var / (var + eps), b = (1 - a) mean.
    std::vector<float> a(n), b(n);
    for (size_t i = 0; i < n; ++i) {
        const float var = std::max(0.0f, sq[i] - mean[i] * mean[i]);
        a[i] = var / (var + eps);
        b[i] = (1.0f - a[i]) * mean[i];
    }
    blurPlane(a, w, h, r, 1, 0.0f, 1.0f);
    blurPlane(b, w, h, r, 1, std::min(0.0f, lo), std::max(0.0f, hi));
    for (size_t i = 0; i < n; ++i)
        plane[i] = a[i] * std::clamp(plane[i], lo, hi) + b[i];
}

} // namespace vxeffects
