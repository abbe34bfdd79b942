#include "VXEffectsLocal.h"

#include <algorithm>
#include <cmath>

namespace vxeffects {

namespace {

// A window's rounded mean, (sum + window / 2) / window in integers, as a
// multiplication (see BoxFixing::kMeanBias). Wider windows divide.
struct WindowMean {
    int64_t window, half;
    double inverse;
    bool exact;
    explicit WindowMean(int32_t r)
        : window(2 * int64_t(r) + 1), half(window / 2), inverse(1.0 / double(window)),
          exact(window <= (int64_t(1) << 19)) {}
    static constexpr double kBias = BoxFixing::kMeanBias;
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

// The small passes run row by row, every stage's rows made as the next
// stage asks for them: a stage keeps the last 2r + 1 rows it made (the
// window the next one reads), so the whole chain of passes works in the
// cache and reads and writes the plane once. Each row is the full-plane
// passes' row, byte for byte.
class RowPasses {
public:
    RowPasses(int32_t w, int32_t h, int32_t r)
        : w_(size_t(w)), h_(h), r_(r), slots_(2 * r + 1), padded_(size_t(w) + 2 * size_t(r)),
          window_(size_t(slots_)) {}

    // A stage: the last 2r + 1 of its rows, row j in slot j mod (2r + 1).
    struct Ring {
        std::vector<int32_t> rows;
        int64_t made = 0;
    };
    Ring ring() const { return Ring{std::vector<int32_t>(w_ * size_t(slots_)), 0}; }
    int32_t* row(Ring& ring, int64_t j) const { return ring.rows.data() + size_t(j % slots_) * w_; }

    // The row the across pass reads, its edge values repeated r times each
    // side; fill its middle, then across() it into a stage's next row.
    int32_t* middle() { return padded_.data() + r_; }
    void across(Ring& into) {
        std::fill(padded_.begin(), padded_.begin() + r_, padded_[size_t(r_)]);
        std::fill(padded_.end() - r_, padded_.end(), padded_[size_t(r_) + w_ - 1]);
        boxrows::across(padded_.data(), w_, r_, row(into, into.made));
        ++into.made;
    }
    // The down pass of `from` at row j (its rows j - r ... j + r, clamped to
    // the plane, made).
    void down(Ring& from, int64_t j, int32_t* out) {
        for (int32_t k = 0; k < slots_; ++k)
            window_[size_t(k)] = row(from, std::clamp<int64_t>(j - r_ + k, 0, h_ - 1));
        boxrows::down(window_.data(), r_, w_, out);
    }
    // The last row of a stage that row j of the next stage reads.
    int64_t needs(int64_t j) const { return std::min<int64_t>(j + r_, h_ - 1); }

private:
    size_t w_;
    int64_t h_;
    int32_t r_, slots_;
    std::vector<int32_t> padded_;
    std::vector<const int32_t*> window_;
};

void blurRows(std::vector<float>& plane, int32_t w, int32_t h, int32_t r, int32_t passes,
              const BoxFixing& f) {
    RowPasses p(w, h, r);
    // Stage k holds the across pass of pass k + 1: of the plane's fixed
    // values for k = 0, else of the down pass of stage k - 1.
    std::vector<RowPasses::Ring> stages;
    for (int32_t k = 0; k < passes; ++k)
        stages.push_back(p.ring());
    auto make = [&](auto& self, size_t k, int64_t upTo) -> void {
        while (stages[k].made <= upTo) {
            const int64_t j = stages[k].made;
            if (k == 0) {
                boxrows::fix(plane.data() + size_t(j) * size_t(w), size_t(w), f, p.middle());
            } else {
                self(self, k - 1, p.needs(j));
                p.down(stages[k - 1], j, p.middle());
            }
            p.across(stages[k]);
        }
    };
    // Row y of the plane is read by the first stage before it is written.
    std::vector<int32_t> out(static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) {
        make(make, stages.size() - 1, p.needs(y));
        p.down(stages.back(), y, out.data());
        boxrows::unfix(out.data(), size_t(w), f, plane.data() + size_t(y) * size_t(w));
    }
}

// The guided filter's four boxes (of I and I² together, then of a and b
// together), row by row as above.
void guidedRows(std::vector<float>& plane, int32_t w, int32_t h, int32_t r, float eps, float lo, float hi) {
    const BoxFixing fMean(lo, hi), fSquare(0.0f, std::max(lo * lo, hi * hi)), fA(0.0f, 1.0f),
        fB(std::min(0.0f, lo), std::max(0.0f, hi));
    RowPasses p(w, h, r);
    RowPasses::Ring mean = p.ring(), square = p.ring(), a = p.ring(), b = p.ring();
    const size_t n = size_t(w);
    std::vector<int32_t> box(n);
    std::vector<float> x(n), y(n);
    auto rowOf = [&](int64_t j) { return plane.data() + size_t(j) * n; };
    auto makeMoments = [&](int64_t upTo) {
        while (mean.made <= upTo) {
            const float* in = rowOf(mean.made);
            boxrows::fix(in, n, fMean, p.middle());
            p.across(mean);
            boxrows::square(in, n, lo, hi, x.data());
            boxrows::fix(x.data(), n, fSquare, p.middle());
            p.across(square);
        }
    };
    auto makeCoefficients = [&](int64_t upTo) {
        while (a.made <= upTo) {
            const int64_t j = a.made;
            makeMoments(p.needs(j));
            p.down(mean, j, box.data());
            boxrows::unfix(box.data(), n, fMean, x.data());
            p.down(square, j, box.data());
            boxrows::unfix(box.data(), n, fSquare, y.data());
            boxrows::guidedCoefficients(x.data(), y.data(), n, eps);
            boxrows::fix(y.data(), n, fA, p.middle());
            p.across(a);
            boxrows::fix(x.data(), n, fB, p.middle());
            p.across(b);
        }
    };
    // Row j of the plane is read by the moments before the result is written
    // over it.
    for (int32_t j = 0; j < h; ++j) {
        makeCoefficients(p.needs(j));
        p.down(a, j, box.data());
        boxrows::unfix(box.data(), n, fA, y.data());
        p.down(b, j, box.data());
        boxrows::unfix(box.data(), n, fB, x.data());
        boxrows::guidedApply(y.data(), x.data(), n, lo, hi, rowOf(j));
    }
}

} // namespace

void blurPlane(std::vector<float>& plane, int32_t w, int32_t h, int32_t r, int32_t passes, float lo,
               float hi) {
    if (r <= 0 || w <= 0 || h <= 0 || passes <= 0) return;
    const BoxFixing f(lo, hi);
    if (r <= kSmallBoxRadius) return blurRows(plane, w, h, r, passes, f);
    std::vector<int32_t> a(plane.size()), b(plane.size());
    for (size_t i = 0; i < plane.size(); ++i)
        a[i] = f.in(plane[i]);
    for (int32_t k = 0; k < passes; ++k) {
        boxPassAcross(a, b, w, h, r);
        boxPassDown(b, a, w, h, r);
    }
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = f.out(a[i]);
}

void guidedFilter(std::vector<float>& plane, int32_t w, int32_t h, int32_t r, float eps, float lo, float hi) {
    if (r <= 0 || w <= 0 || h <= 0) return;
    if (r <= kSmallBoxRadius) return guidedRows(plane, w, h, r, eps, lo, hi);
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
