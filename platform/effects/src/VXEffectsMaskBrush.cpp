/*
 * Edits an 8-bit mask bitmap in place with round, feathered dabs that paint, erase, grow, shrink
 * or blur it. VXEffectsApplyBrushDab handles a dab by itself: it clips the footprint, prepares the
 * goal values from pixels not yet changed, then weighs and blends row by row. VXEffectsBrushStroke
 * joins paint dabs into a stroke: its tiles remember the levels before the stroke and the highest
 * weight a pixel has had, so overlapping dabs do not build up. Because tiles are copied from the
 * bitmap when first needed, the caller must pass the same bitmap throughout a stroke, or call
 * reset(). The blur and chisel filters also serve two functions that treat the whole bitmap.
 */
#include "vx/effects/VXEffectsMaskBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>

namespace {

constexpr VXResult kBadArgument = 1005;

// A bitmap has one byte per pixel and rows of exactly w bytes without padding; the indexing in
// this code rests on that.
bool validSize(const uint8_t* bitmap, int32_t w, int32_t h) {
    return bitmap && w >= 1 && h >= 1;
}

// The dab's bounds clipped to the bitmap (empty when it misses it).
VXRect dabBounds(const VXEffectsBrushDab& dab, int32_t w, int32_t h, double grow) {
    // `grow` widens the box for filters that read around the dab. A dab at x = 10 with radius 3
    // gives columns 7 to 13; the box is generous, and chordOf narrows it row by row.
    const double r = dab.radius + grow;
    const int32_t x0 = std::max(0, int32_t(std::floor(dab.x - r)));
    const int32_t y0 = std::max(0, int32_t(std::floor(dab.y - r)));
    const int32_t x1 = std::min(w, int32_t(std::ceil(dab.x + r)) + 1);
    const int32_t y1 = std::min(h, int32_t(std::ceil(dab.y + r)) + 1);
    if (x1 <= x0 || y1 <= y0) return VXRect{};
    return VXRect{x0, y0, x1 - x0, y1 - y0};
}

// One box pass of radius r along rows (edges repeat): a running sum, so
// the cost does not grow with the radius.
void boxRows(std::vector<float>& v, std::vector<float>& line, int32_t w, int32_t h, int32_t r) {
    const float scale = 1.0f / float(2 * r + 1);
    for (int32_t y = 0; y < h; ++y) {
        float* row = v.data() + size_t(y) * size_t(w);
        // `line` is a copy of the row with r repeated pixels at both ends, pixel i at index i + r.
        // The copy is needed because the row is overwritten while the window still reads old
        // values.
        for (int32_t i = -r; i < w + r; ++i)
            line[size_t(i + r)] = row[std::clamp(i, 0, w - 1)];
        // Summed in double, so that adding and subtracting along a long row does not pile up
        // rounding errors.
        double acc = 0;
        for (int32_t i = 0; i <= 2 * r; ++i)
            acc += line[size_t(i)];
        for (int32_t x = 0; x < w; ++x) {
            row[x] = float(acc) * scale;
            // Slides the window by one: the sample entering on the right is added, the one leaving
            // on the left removed. Skipped after the last pixel, where the entering index would
            // lie past the samples filled in above.
            if (x + 1 < w) acc += double(line[size_t(x + 2 * r + 1)]) - double(line[size_t(x)]);
        }
    }
}

// The same down the columns, row by row over a running row of sums (the
// rows are read in memory order).
void boxColumns(std::vector<float>& v, std::vector<float>& copy, std::vector<double>& acc, int32_t w,
                int32_t h, int32_t r) {
    const double scale = 1.0 / double(2 * r + 1);
    // The sums must come from the unblurred rows, and v is overwritten from the top down, so the
    // pass reads from a copy.
    copy.assign(v.begin(), v.end());
    const auto rowAt = [&](int32_t y) { return copy.data() + size_t(std::clamp(y, 0, h - 1)) * size_t(w); };
    std::fill(acc.begin(), acc.end(), 0.0);
    // The window for row 0 starts r rows above the image; rowAt repeats the first row there and
    // the last row below.
    for (int32_t i = -r; i <= r; ++i) {
        const float* in = rowAt(i);
        for (int32_t x = 0; x < w; ++x)
            acc[size_t(x)] += in[x];
    }
    for (int32_t y = 0; y < h; ++y) {
        float* out = v.data() + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x)
            out[x] = float(acc[size_t(x)] * scale);
        if (y + 1 == h) break;
        // With r = 2 the sums at y = 5 hold rows 3 to 7; moving on adds row 8 and drops row 3.
        const float *enter = rowAt(y + r + 1), *leave = rowAt(y - r);
        for (int32_t x = 0; x < w; ++x)
            acc[size_t(x)] += double(enter[x]) - double(leave[x]);
    }
}

// A wide Gaussian as three box blurs whose widths give its variance (the
// sum of three boxes is within a few per cent of the bell): linear in the
// pixels whatever the sigma.
void gaussianByBoxes(std::vector<float>& v, int32_t w, int32_t h, double sigma) {
    constexpr int32_t n = 3;
    // The width that three equal boxes would need to match the variance. It is rarely an odd whole
    // number, so the passes are shared between the odd widths on either side. For sigma 5 it is
    // 10.05, giving 9 and 11; m comes out as 1.5, rounded to 2, so the radii are 4, 4 and 5.
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int32_t lower = int32_t(std::floor(ideal));
    // The width must be odd, so that a box has a centre pixel and does not shift the image.
    if (lower % 2 == 0) --lower;
    const int32_t upper = lower + 2;
    const int32_t m = int32_t(std::lround(
        (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0)));
    std::vector<float> line, copy;
    std::vector<double> acc(static_cast<size_t>(w));
    for (int32_t pass = 0; pass < n; ++pass) {
        const int32_t r = ((pass < m ? lower : upper) - 1) / 2;
        if (r < 1) continue;
        line.resize(size_t(w) + size_t(2 * r) + 1);
        boxRows(v, line, w, h, r);
        boxColumns(v, copy, acc, w, h, r);
    }
}

// A separable Gaussian over a float region (edges repeat).
void gaussian(std::vector<float>& v, int32_t w, int32_t h, double sigma) {
    // Written as a negation, so NaN leaves the region unchanged just like 0 does.
    if (!(sigma > 0.0)) return;
    // The direct kernel below costs more per pixel as sigma grows, while the box version does not.
    if (sigma > 3.0) {
        gaussianByBoxes(v, w, h, sigma);
        return;
    }
    // Three sigmas to either side: sigma 2 gives r = 6 and 13 weights.
    const int32_t r = std::max(1, int32_t(std::ceil(sigma * 3.0)));
    std::vector<float> k(size_t(2 * r + 1));
    double sum = 0;
    for (int32_t i = -r; i <= r; ++i)
        sum += k[size_t(i + r)] = float(std::exp(-double(i * i) / (2.0 * sigma * sigma)));
    // Divided by the sum, since the cut-off tails would otherwise darken even areas slightly.
    for (float& x : k)
        x = float(x / sum);
    // Used for rows and for columns, so it is sized for the longer of the two.
    std::vector<float> line(size_t(std::max(w, h)) + size_t(2 * r));
    for (int32_t y = 0; y < h; ++y) {
        float* row = v.data() + size_t(y) * size_t(w);
        for (int32_t i = -r; i < w + r; ++i)
            line[size_t(i + r)] = row[std::clamp(i, 0, w - 1)];
        for (int32_t x = 0; x < w; ++x) {
            float acc = 0;
            for (int32_t i = 0; i <= 2 * r; ++i)
                acc += k[size_t(i)] * line[size_t(x + i)];
            row[x] = acc;
        }
    }
    // The second pass works on the result of the first; the two together equal a full
    // two-dimensional Gaussian.
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t i = -r; i < h + r; ++i)
            line[size_t(i + r)] = v[size_t(std::clamp(i, 0, h - 1)) * size_t(w) + size_t(x)];
        for (int32_t y = 0; y < h; ++y) {
            float acc = 0;
            for (int32_t i = 0; i <= 2 * r; ++i)
                acc += k[size_t(i)] * line[size_t(y + i)];
            v[size_t(y) * size_t(w) + size_t(x)] = acc;
        }
    }
}

// A running minimum or maximum over 2r + 1 samples (a monotone queue).
void runningExtreme(const float* in, float* out, int32_t n, int32_t stride, int32_t r, bool least) {
    // Holds indices, not values, in rising order and with the best sample of the current window at
    // the front. A sample enters and leaves at most once, so the cost does not grow with r.
    std::deque<int32_t> q;
    const auto better = [least](float a, float b) { return least ? a <= b : a >= b; };
    int32_t next = 0;
    for (int32_t i = 0; i < n; ++i) {
        // At the ends the window is cut short instead of repeating the edge, which would not
        // change a minimum or maximum.
        const int32_t reach = std::min(n - 1, i + r);
        for (; next <= reach; ++next) {
            // An older sample that is no better than the new one can go: it leaves the window
            // earlier and could not win again. For the minimum of 5, 3, 4 with r = 1, the 3
            // removes the 5 at once, and the three results are 3.
            while (!q.empty() &&
                   better(in[size_t(next) * size_t(stride)], in[size_t(q.back()) * size_t(stride)]))
                q.pop_back();
            q.push_back(next);
        }
        // The queue cannot run empty here, because the sample pushed last has an index of i or
        // more.
        while (q.front() < i - r)
            q.pop_front();
        out[size_t(i) * size_t(stride)] = in[size_t(q.front()) * size_t(stride)];
    }
}

// Erosion or dilation by a square of side 2r + 1 (separable).
void chisel(std::vector<float>& v, int32_t w, int32_t h, int32_t r, bool erode) {
    if (r < 1) return;
    // runningExtreme looks back at its input while writing, so input and output must be different
    // buffers: rows go from v to tmp, columns back from tmp to v.
    std::vector<float> tmp(v.size());
    for (int32_t y = 0; y < h; ++y)
        runningExtreme(v.data() + size_t(y) * size_t(w), tmp.data() + size_t(y) * size_t(w), w, 1, r, erode);
    // The stride w makes the same function walk down a column.
    for (int32_t x = 0; x < w; ++x)
        runningExtreme(tmp.data() + x, v.data() + x, h, w, r, erode);
}

// The values keep the byte range 0 ... 255, the same scale as the goals 0 and 255 used for
// painting.
std::vector<float> region(const uint8_t* bitmap, int32_t w, const VXRect& b) {
    std::vector<float> v(size_t(b.width) * size_t(b.height));
    for (int32_t y = 0; y < b.height; ++y)
        for (int32_t x = 0; x < b.width; ++x)
            v[size_t(y) * size_t(b.width) + size_t(x)] =
                bitmap[size_t(b.y + y) * size_t(w) + size_t(b.x + x)];
    return v;
}

// The index of the first byte where `a` and `b` differ (n when none does),
// eight bytes at a time.
size_t firstDifference(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        // Copied with memcpy, as the row may start at an address not aligned for a 64-bit read.
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    // Finds the exact byte within the eight that differed, or goes through the last few bytes when
    // fewer than eight remain.
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// How many bytes at the end of `a` and `b` are the same.
size_t firstDifferenceFromEnd(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t same = 0;
    for (; same + 8 <= n; same += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + n - same - 8, 8);
        std::memcpy(&y, b + n - same - 8, 8);
        if (x != y) break;
    }
    while (same < n && a[n - 1 - same] == b[n - 1 - same])
        ++same;
    return same;
}

// Rounded before the clamp, so a filter result slightly outside 0 ... 255 cannot wrap around.
uint8_t toByte(double v) {
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

} // namespace

double VXEffectsBrushDabWeight(const VXEffectsBrushDab& dab, double distance) {
    const double r = dab.radius;
    // Covers a NaN radius as well. The rim itself weighs 0.
    if (!(r > 0) || distance >= r) return 0.0;
    const double feather = std::clamp(dab.feather, 0.0, 1.0);
    // The feather is the part of the radius that fades. With radius 10 and feather 0.5 the weight
    // is full up to 5, and at 7.5 half way down the cosine, so 0.5.
    const double inner = r * (1.0 - feather);
    double w = 1.0;
    if (distance > inner) {
        const double t = (distance - inner) / std::max(r - inner, 1e-9);
        w = 0.5 * (1.0 + std::cos(t * M_PI)); // smooth to none at the rim
    }
    return w * std::clamp(dab.opacity, 0.0, 1.0);
}

double VXEffectsBrushGuideWeight(const VXEffectsBrushGuide& guide, double distance) {
    // Both settings are converted to the scale of colourDistance, levels from 0 to 255; negative
    // ones count as 0.
    const double full = std::max(0.0, guide.threshold) * VXEffectsBrushGuide::kLevelsPerUnit;
    const double fade = std::max(0.0, guide.transition) * VXEffectsBrushGuide::kLevelsPerUnit;
    if (!(distance > full)) return 1.0;
    // Without a transition the weight drops from 1 to 0 right past the threshold.
    if (!(fade > 0) || distance >= full + fade) return 0.0;
    // With full = 20 and fade = 10, a distance of 25 gives t = 0.5 and a weight of 0.5.
    const double t = (distance - full) / fade;
    return 0.5 * (1.0 + std::cos(t * M_PI));
}

namespace {

// The guide's colour at a bitmap pixel.
const uint8_t* guidePixel(const VXEffectsBrushGuide& g, double x, double y, int32_t width, int32_t height) {
    // The guide may be smaller or larger than the bitmap, so the position is scaled: x = 500.5 in
    // a bitmap 1000 wide falls on column 125 of a guide 250 wide. The clamp keeps positions at the
    // border inside. The guide holds three bytes per pixel, with its stride in bytes.
    const int32_t gx = std::clamp(int32_t(x * g.width / width), 0, g.width - 1);
    const int32_t gy = std::clamp(int32_t(y * g.height / height), 0, g.height - 1);
    return g.rgb + size_t(gy) * size_t(g.stride) + size_t(gx) * 3;
}

double colourDistance(const uint8_t* a, const uint8_t* b) {
    const double dr = double(a[0]) - b[0], dg = double(a[1]) - b[1], db = double(a[2]) - b[2];
    // Divided by 3 so that the result stays within 0 ... 255: black against white is 255.
    return std::sqrt((dr * dr + dg * dg + db * db) / 3.0);
}

// The pixels [*xs, *xe) of row y that the dab's circle reaches, within its
// bounds; false when none.
bool chordOf(const VXEffectsBrushDab& dab, const VXRect& foot, int32_t y, int32_t* xs, int32_t* xe) {
    const double r2 = dab.radius * dab.radius;
    // Distances are measured to pixel centres, hence the half added here and taken off again
    // below.
    const double dy = y + 0.5 - dab.y;
    if (dy * dy >= r2) return false;
    // Half the chord's length at this row. Floor, ceil and the extra 1 widen the run: for dab.x =
    // 10 and half = 3 it is 6 to 13 before clipping, so an end pixel can lie just outside the
    // circle.
    const double half = std::sqrt(r2 - dy * dy);
    *xs = std::max(foot.x, int32_t(std::floor(dab.x - half - 0.5)));
    *xe = std::min(foot.x + foot.width, int32_t(std::ceil(dab.x + half - 0.5)) + 1);
    return *xe > *xs;
}

bool validDab(const uint8_t* bitmap, int32_t width, int32_t height, int32_t kind, double amount,
              const VXEffectsBrushDab& dab) {
    // Position, radius and amount end up in casts to int32_t, where NaN or infinity would be
    // undefined. A footprint off the bitmap is not an error; the callers return success for it.
    return validSize(bitmap, width, height) && std::isfinite(dab.x) && std::isfinite(dab.y) &&
           std::isfinite(dab.radius) && dab.radius > 0 && std::isfinite(amount) && amount >= 0 &&
           std::isfinite(dab.opacity) && std::isfinite(dab.feather) && kind >= kVXBrushKindPaint &&
           kind <= kVXBrushKindBlur;
}

} // namespace

VXResult VXEffectsApplyBrushDab(uint8_t* bitmap, int32_t width, int32_t height, int32_t kind, uint32_t mode,
                                double amount, const VXEffectsBrushDab& dab, const uint8_t* original,
                                VXRect* touched, const VXEffectsBrushGuide* guide) {
    // Cleared first, so a refused dab or one that changes nothing reports an empty rectangle.
    if (touched) *touched = VXRect{};
    if (!validDab(bitmap, width, height, kind, amount, dab)) return kBadArgument;
    // Erasing with the blur kind does not blur: it blends the pixels back towards `original` and
    // needs no neighbours.
    const bool takeBack = kind == kVXBrushKindBlur && mode == kVXBrushModeErase;
    // The region the kind reads beyond the footprint.
    double grow = 0;
    // The filter must see real pixels as far as it reaches. With the footprint alone it would
    // repeat the values at the footprint's edge, and the dab would leave a visible border.
    if (kind == kVXBrushKindChisel) grow = std::ceil(amount);
    if (kind == kVXBrushKindBlur && !takeBack) grow = std::ceil(amount * 3.0);
    const VXRect foot = dabBounds(dab, width, height, 0);
    if (foot.width == 0) return kVXNoErr;
    const VXRect read = dabBounds(dab, width, height, grow);
    std::vector<float> target;
    if (kind == kVXBrushKindChisel) {
        target = region(bitmap, width, read);
        // Painting in dilates and makes the mask grow; the other mode erodes it.
        chisel(target, read.width, read.height, int32_t(std::lround(amount)), mode != kVXBrushModeIn);
    } else if (kind == kVXBrushKindBlur && !takeBack) {
        // Filtered from a copy before a row is written, so rows already changed by this dab do not
        // feed into later ones.
        target = region(bitmap, width, read);
        gaussian(target, read.width, read.height, amount);
    }
    const bool smart = guide && guide->valid() && kind == kVXBrushKindPaint;
    // The colour under the dab's centre is the reference for the guide. The centre may lie off the
    // bitmap while the rim still reaches it, so it is clamped.
    const uint8_t* centre = smart ? guidePixel(*guide, std::clamp(dab.x, 0.0, width - 1.0),
                                               std::clamp(dab.y, 0.0, height - 1.0), width, height)
                                  : nullptr;
    // Without `original` there is nothing to return to; that counts as success with nothing
    // touched.
    if (takeBack && !original) return kVXNoErr;
    // Row by row over the dab's chord: a plain paint dab weighs and blends
    // in one pass straight into the row; the other kinds take the weights
    // in one vector pass, the new bytes beside the old, and write back only
    // the changed run.
    const bool plainPaint = kind == kVXBrushKindPaint && !smart;
    std::vector<float> weights(plainPaint ? 0 : size_t(foot.width));
    std::vector<uint8_t> next(plainPaint ? 0 : size_t(foot.width));
    std::vector<float> goals(takeBack ? size_t(foot.width) : 0);
    // An inverted, empty extent: x1 stays below x0 until a row changes, which the test at the end
    // relies on.
    int32_t x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int32_t y = foot.y; y < foot.y + foot.height; ++y) {
        const double dy = y + 0.5 - dab.y;
        int32_t xs = 0, xe = 0;
        if (!chordOf(dab, foot, y, &xs, &xe)) continue;
        const size_t n = size_t(xe - xs);
        uint8_t* row = bitmap + size_t(y) * size_t(width) + size_t(xs);
        if (plainPaint) {
            // Weights and blend in one pass, straight into the row.
            size_t first = 0, end = 0;
            VXEffectsBrushPaintRow(dab, xs + 0.5 - dab.x, dy, mode == kVXBrushModeIn ? 255.0f : 0.0f, row, n,
                                   &first, &end);
            // No byte of the row changed. Otherwise `end` lies one past the last changed byte,
            // hence the 1 taken off below.
            if (first == n) continue;
            x0 = std::min(x0, xs + int32_t(first)), x1 = std::max(x1, xs + int32_t(end) - 1);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
            continue;
        }
        float* w = weights.data();
        VXEffectsBrushDabWeightRow(dab, xs + 0.5 - dab.x, dy, w, n);
        // The guide's factor needs a square root, and often a cosine, per pixel, so it is skipped
        // where the dab weighs nothing.
        if (smart)
            for (size_t i = 0; i < n; ++i)
                if (w[i] > 0)
                    w[i] *= float(VXEffectsBrushGuideWeight(
                        *guide,
                        colourDistance(guidePixel(*guide, xs + double(i) + 0.5, y + 0.5, width, height),
                                       centre)));
        uint8_t* out = next.data();
        if (kind == kVXBrushKindPaint) {
            VXEffectsBrushBlendRow(row, w, nullptr, mode == kVXBrushModeIn ? 255.0f : 0.0f, out, n);
        } else if (takeBack) {
            const uint8_t* goal = original + size_t(y) * size_t(width) + size_t(xs);
            // Widens the original bytes to float, the form in which the blend takes goals that
            // differ by pixel.
            std::copy(goal, goal + n, goals.begin());
            VXEffectsBrushBlendRow(row, w, goals.data(), 0, out, n);
        } else {
            // The target covers the wider `read` region, so row and column are counted from its
            // origin, not the footprint's.
            VXEffectsBrushBlendRow(
                row, w, target.data() + size_t(y - read.y) * size_t(read.width) + size_t(xs - read.x), 0, out,
                n);
        }
        const size_t first = firstDifference(out, row, n);
        if (first == n) continue;
        // Searched backwards only as far as `first`, which is known to differ, so `last` is
        // greater than `first`. If of 10 bytes 3 and 7 differ, first is 3 and last 8, and bytes 3
        // to 7 are copied.
        const size_t last = n - firstDifferenceFromEnd(out + first, row + first, n - first);
        std::memcpy(row + first, out + first, last - first);
        x0 = std::min(x0, xs + int32_t(first)), x1 = std::max(x1, xs + int32_t(last) - 1);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    // The smallest box around the changed pixels, which can be much smaller than the footprint.
    if (touched && x1 >= x0) *touched = VXRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return kVXNoErr;
}

VXResult VXEffectsBlurMaskBitmap(uint8_t* bitmap, int32_t width, int32_t height, double amount) {
    if (!validSize(bitmap, width, height) || !std::isfinite(amount) || amount < 0) return kBadArgument;
    const VXRect all{0, 0, width, height};
    std::vector<float> v = region(bitmap, width, all);
    // `amount` is the sigma in pixels. With 0 the region comes back as read, and the bitmap keeps
    // its bytes.
    gaussian(v, width, height, amount);
    for (size_t i = 0; i < v.size(); ++i)
        bitmap[i] = toByte(v[i]);
    return kVXNoErr;
}

VXResult VXEffectsChiselMaskBitmap(uint8_t* bitmap, int32_t width, int32_t height, double amount,
                                   bool erode) {
    if (!validSize(bitmap, width, height) || !std::isfinite(amount) || amount < 0) return kBadArgument;
    const VXRect all{0, 0, width, height};
    std::vector<float> v = region(bitmap, width, all);
    // The radius is rounded to whole pixels, so an amount below 0.5 changes nothing and 2.5 works
    // with 3.
    chisel(v, width, height, int32_t(std::lround(amount)), erode);
    for (size_t i = 0; i < v.size(); ++i)
        bitmap[i] = toByte(v[i]);
    return kVXNoErr;
}

// ---- A stroke ----------------------------------------------------------------

VXEffectsBrushStroke::~VXEffectsBrushStroke() = default;

void VXEffectsBrushStroke::reset() {
    mTiles.clear();
    mWidth = mHeight = mTilesX = 0;
    // Neither of the two goals, 0 and 255, so the next paint dab is bound to set the tiles up
    // again.
    mGoal = -1;
}

VXEffectsBrushStroke::Tile* VXEffectsBrushStroke::tileAt(const uint8_t* bitmap, int32_t tx, int32_t ty) {
    // Tiles lie row by row and stay null until needed, so a stroke holds memory just for the parts
    // it has touched.
    std::unique_ptr<Tile>& tile = mTiles[size_t(ty) * size_t(mTilesX) + size_t(tx)];
    if (tile) return tile.get();
    // Made at the first weight the stroke gives one of its pixels: the
    // bitmap there is still as it was before the stroke.
    tile = std::make_unique<Tile>();
    constexpr int32_t side = 1 << kTileShift;
    const int32_t x0 = tx << kTileShift, y0 = ty << kTileShift;
    // Tiles at the right and bottom border can be cut off by the bitmap. Only the part inside is
    // copied, but the rows in the tile keep the full side as their stride, and the rest is not
    // addressed.
    const int32_t w = std::min(side, mWidth - x0), h = std::min(side, mHeight - y0);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(tile->base + size_t(y) * side, bitmap + size_t(y0 + y) * size_t(mWidth) + size_t(x0),
                    size_t(w));
    std::fill(std::begin(tile->held), std::end(tile->held), 0.0f);
    return tile.get();
}

VXResult VXEffectsBrushStroke::addDab(uint8_t* bitmap, int32_t width, int32_t height, int32_t kind,
                                      uint32_t mode, double amount, const VXEffectsBrushDab& dab,
                                      const uint8_t* original, VXRect* touched,
                                      const VXEffectsBrushGuide* guide) {
    if (touched) *touched = VXRect{};
    if (!validDab(bitmap, width, height, kind, amount, dab)) return kBadArgument;
    if (kind != kVXBrushKindPaint) {
        // It changes pixels the tiles hold as they were: what follows
        // starts over the bitmap as it leaves it.
        reset();
        // The guide is not passed on, because VXEffectsApplyBrushDab uses it for painting alone.
        return VXEffectsApplyBrushDab(bitmap, width, height, kind, mode, amount, dab, original, touched);
    }
    const float goal = mode == kVXBrushModeIn ? 255.0f : 0.0f;
    // Another size makes the tiles' positions wrong, and a change between painting and erasing
    // makes their weights wrong, so either one begins a new stroke.
    if (width != mWidth || height != mHeight || goal != mGoal) {
        reset();
        mWidth = width;
        mHeight = height;
        // Rounded up, so a partly filled last column of tiles gets a slot of its own.
        mTilesX = (width + (1 << kTileShift) - 1) >> kTileShift;
        const int32_t tilesY = (height + (1 << kTileShift) - 1) >> kTileShift;
        mTiles.resize(size_t(mTilesX) * size_t(tilesY));
        mGoal = goal;
    }
    const VXRect foot = dabBounds(dab, width, height, 0);
    if (foot.width == 0) return kVXNoErr;
    const bool smart = guide && guide->valid();
    const uint8_t* centre = smart ? guidePixel(*guide, std::clamp(dab.x, 0.0, width - 1.0),
                                               std::clamp(dab.y, 0.0, height - 1.0), width, height)
                                  : nullptr;
    // These rows are members, so their memory is reused from dab to dab.
    mWeights.resize(size_t(foot.width));
    mHeld.resize(size_t(foot.width));
    mBase.resize(size_t(foot.width));
    mNext.resize(size_t(foot.width));
    constexpr int32_t mask = (1 << kTileShift) - 1;
    int32_t x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int32_t y = foot.y; y < foot.y + foot.height; ++y) {
        int32_t xs = 0, xe = 0;
        if (!chordOf(dab, foot, y, &xs, &xe)) continue;
        const size_t n = size_t(xe - xs);
        uint8_t* row = bitmap + size_t(y) * size_t(width) + size_t(xs);
        float* w = mWeights.data();
        VXEffectsBrushDabWeightRow(dab, xs + 0.5 - dab.x, y + 0.5 - dab.y, w, n);
        if (smart)
            for (size_t i = 0; i < n; ++i)
                if (w[i] > 0)
                    w[i] *= float(VXEffectsBrushGuideWeight(
                        *guide,
                        colourDistance(guidePixel(*guide, xs + double(i) + 0.5, y + 0.5, width, height),
                                       centre)));
        // Each pixel's level before the stroke and the most weight it has
        // had: a pixel the stroke never weighed is its own base.
        bool raised = false;
        for (int32_t x = xs; x < xe;) {
            // x | mask is the last column of x's tile, so a run stays within one tile and looks it
            // up at most once. With a mask of 63, x = 70 gives a limit of 128.
            const int32_t runEnd = std::min(xe, (x | mask) + 1);
            Tile* tile = nullptr;
            for (; x < runEnd; ++x) {
                const size_t i = size_t(x - xs);
                // Asked for before this row is written back. An earlier row with weight in this
                // tile would have created it already, so the copy holds the levels from before the
                // stroke.
                if (!tile && w[i] > 0) tile = tileAt(bitmap, x >> kTileShift, y >> kTileShift);
                // Weight has been 0 so far in this run. The pixel takes its current level, not the
                // tile's base, with no weight, so the blend leaves it alone even where an earlier
                // dab painted it.
                if (!tile) {
                    mBase[i] = row[i];
                    mHeld[i] = 0;
                    continue;
                }
                const size_t at = (size_t(y & mask) << kTileShift) + size_t(x & mask);
                // The highest weight counts, not the sum: two dabs of 0.5 over a pixel hold 0.5,
                // where two blends in turn would reach 0.75.
                if (w[i] > tile->held[at]) {
                    tile->held[at] = w[i];
                    raised = true;
                }
                mBase[i] = tile->base[at];
                mHeld[i] = tile->held[at];
            }
        }
        // No weight rose in this row, so blending would give the levels already in the bitmap.
        if (!raised) continue;
        uint8_t* out = mNext.data();
        // Blended from the levels before the stroke with the highest weights, not from the current
        // row; this is what keeps overlapping dabs from adding up.
        VXEffectsBrushBlendRow(mBase.data(), mHeld.data(), nullptr, goal, out, n);
        const size_t first = firstDifference(out, row, n);
        if (first == n) continue;
        const size_t last = n - firstDifferenceFromEnd(out + first, row + first, n - first);
        std::memcpy(row + first, out + first, last - first);
        x0 = std::min(x0, xs + int32_t(first)), x1 = std::max(x1, xs + int32_t(last) - 1);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    if (touched && x1 >= x0) *touched = VXRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return kVXNoErr;
}
