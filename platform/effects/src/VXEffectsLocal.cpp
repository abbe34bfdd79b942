#include "VXEffectsLocal.h"

#include <algorithm>
#include <cmath>

namespace vxeffects {

namespace {

// A window's rounded mean, (sum + window / 2) / window in integers, as a
// multiplication: with sums of values below 2^29 (so below 2^48) and
// windows up to 2^19 the product's error stays under 2^-23, and a quotient's
// fraction lies at least 1 / window from the next integer, so the small bias
// and the truncation give the exact integer quotient. Wider windows divide.
struct WindowMean {
    int64_t window, half;
    double inverse;
    bool exact;
    explicit WindowMean(int32_t r)
        : window(2 * int64_t(r) + 1), half(window / 2), inverse(1.0 / double(window)),
          exact(window <= (int64_t(1) << 19)) {}
    static constexpr double kBias = 1.0 / double(1 << 20);
    int32_t of(int64_t sum) const {
        return exact ? int32_t(double(sum + half) * inverse + kBias) : int32_t((sum + half) / window);
    }
    // The same for a sum held in a double (an integer below 2^53).
    int32_t ofDouble(double sum) const { return int32_t((sum + double(half)) * inverse + kBias); }
};

// One box pass along the rows: each row padded with its edge values, so the
// window slides without clamping.
void boxPassAcross(const std::vector<int32_t>& src, std::vector<int32_t>& dst, int32_t w, int32_t h,
                   int32_t r) {
    const WindowMean mean(r);
    std::vector<int32_t> padded(size_t(w) + 2 * size_t(r) + 1);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t* in = src.data() + size_t(y) * size_t(w);
        int32_t* out = dst.data() + size_t(y) * size_t(w);
        // padded[k] is the row's sample k - r, clamped to the row.
        std::fill(padded.begin(), padded.begin() + ptrdiff_t(r), in[0]);
        std::copy(in, in + w, padded.begin() + ptrdiff_t(r));
        std::fill(padded.begin() + ptrdiff_t(r) + w, padded.end(), in[w - 1]);
        int64_t sum = 0;
        for (size_t k = 0; k <= 2 * size_t(r); ++k)
            sum += padded[k];
        const int32_t* next = padded.data() + 2 * size_t(r) + 1;
        const int32_t* prev = padded.data();
        for (int32_t i = 0; i < w; ++i) {
            out[i] = mean.of(sum);
            sum += int64_t(next[i]) - int64_t(prev[i]);
        }
    }
}

// One box pass down the columns, a row at a time: every column's window sum
// moves down together (in doubles, exact for these integers), so the rows
// are read in order.
void boxPassDown(const std::vector<int32_t>& src, std::vector<int32_t>& dst, int32_t w, int32_t h,
                 int32_t r) {
    const WindowMean mean(r);
    auto row = [&](int64_t y) { return src.data() + size_t(std::clamp<int64_t>(y, 0, h - 1)) * size_t(w); };
    if (!mean.exact) {
        std::vector<int64_t> sums(size_t(w), 0);
        for (int64_t k = -r; k <= r; ++k) {
            const int32_t* in = row(k);
            for (int32_t x = 0; x < w; ++x)
                sums[size_t(x)] += in[x];
        }
        for (int32_t y = 0; y < h; ++y) {
            int32_t* out = dst.data() + size_t(y) * size_t(w);
            const int32_t *add = row(int64_t(y) + r + 1), *sub = row(int64_t(y) - r);
            for (int32_t x = 0; x < w; ++x) {
                out[x] = mean.of(sums[size_t(x)]);
                sums[size_t(x)] += int64_t(add[x]) - int64_t(sub[x]);
            }
        }
        return;
    }
    std::vector<double> sums(size_t(w), 0.0);
    double* s = sums.data();
    // Rows beyond the edges repeat the edge rows: counted by their number.
    const int64_t above = std::min<int64_t>(r, int64_t(h) - 1), below = std::max<int64_t>(0, r - (h - 1));
    {
        const int32_t* first = row(0);
        for (int32_t x = 0; x < w; ++x)
            s[x] = double(first[x]) * double(r + 1);
        for (int64_t k = 1; k <= above; ++k) {
            const int32_t* in = row(k);
            for (int32_t x = 0; x < w; ++x)
                s[x] += double(in[x]);
        }
        const int32_t* last = row(h - 1);
        for (int32_t x = 0; x < w; ++x)
            s[x] += double(last[x]) * double(below);
    }
    const double half = double(mean.half), inverse = mean.inverse;
    for (int32_t y = 0; y < h; ++y) {
        int32_t* out = dst.data() + size_t(y) * size_t(w);
        const int32_t *add = row(int64_t(y) + r + 1), *sub = row(int64_t(y) - r);
        for (int32_t x = 0; x < w; ++x) {
            out[x] = int32_t((s[x] + half) * inverse + WindowMean::kBias);
            s[x] += double(add[x]) - double(sub[x]);
        }
    }
}

// Values in lo ... hi as integers below 2^28 (sums of a window stay exact in
// 64 bits) and back. The rounding is lround's (halves up, every value here
// being at least 0), in steps the compiler keeps in vectors.
struct Fixed {
    double lo, scale;
    Fixed(float l, float h) : lo(l), scale(double(1 << 28) / std::max(1e-6, double(h) - double(l))) {}
    int32_t in(float v, double hi) const {
        const double c = std::clamp(std::isfinite(v) ? double(v) : lo, lo, hi);
        const double x = (c - lo) * scale;
        const int32_t t = int32_t(x);
        return t + int32_t(x - double(t) >= 0.5);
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
        a[i] = f.in(plane[i], double(hi));
    for (int32_t k = 0; k < passes; ++k) {
        boxPassAcross(a, b, w, h, r);
        boxPassDown(b, a, w, h, r);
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
