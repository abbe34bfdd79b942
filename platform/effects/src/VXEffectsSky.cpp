#include "vx/effects/VXEffectsSky.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>

#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/effects/VXEffectsQuickMask.h"
#include "vx/effects/VXMatFromImage.h"

namespace {

float clamp01(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}
float finite(float v, float lo, float hi, float fallback = 0) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// The long side of the copy the sky is found on.
constexpr int32_t kSegmentSide = 1024;
// The long side at most at which the mask is refined (larger renders get
// the refined mask enlarged).
constexpr int32_t kRefineSide = 4096;

// Mean and variance of colours, summed as they come.
struct ColorStats {
    double n = 0, s[3] = {0, 0, 0}, q[3] = {0, 0, 0};
    void add(const float* c) {
        n += 1;
        for (int k = 0; k < 3; ++k) {
            s[k] += c[k];
            q[k] += double(c[k]) * c[k];
        }
    }
    double mean(int k) const { return n > 0 ? s[k] / n : 0; }
    double var(int k) const { return n > 1 ? std::max(0.0, q[k] / n - mean(k) * mean(k)) : 0; }
};

// How well a border splits the colours: the squared distance of the means
// over the summed spreads, the sky's counted thrice (a sky is of a piece;
// the ground may hold anything, water that mirrors the sky too).
double separation(const ColorStats& sky, const ColorStats& ground) {
    double d = 0, spread = 1e-6;
    for (int k = 0; k < 3; ++k) {
        const double m = sky.mean(k) - ground.mean(k);
        d += m * m;
        spread += 3 * sky.var(k) + ground.var(k);
    }
    return d / spread;
}

double lumaOf(const double c[3]) {
    return kVXEffectsLuma[0] * c[0] + kVXEffectsLuma[1] * c[1] + kVXEffectsLuma[2] * c[2];
}

} // namespace

float VXEffectsSkyMask::fraction() const {
    if (coverage.empty()) return 0;
    double sum = 0;
    for (uint8_t v : coverage)
        sum += v;
    return float(sum / (255.0 * double(coverage.size())));
}

VXResult VXEffectsSkyFindMaskInPixels(const std::vector<float>& rgb, int32_t width, int32_t height,
                                      VXEffectsSkyMask* mask) {
    if (!mask || width < 1 || height < 1 || rgb.size() != size_t(width) * size_t(height) * 3)
        return VX_LOG_EVENT(kVXErrInternal);
    const size_t n = size_t(width) * size_t(height);
    mask->bounds = VXRect{0, 0, width, height};
    mask->coverage.assign(n, 0);
    mask->horizon = 0;
    mask->found = false;
    if (width < 8 || height < 8) return kVXNoErr;
    try {
        // Gradients of the lightly smoothed photo: the strongest of the three
        // planes' (as a level change a pixel).
        cv::Mat image(height, width, CV_32FC3, const_cast<float*>(rgb.data()));
        cv::Mat smooth;
        cv::GaussianBlur(image, smooth, cv::Size(0, 0), 1.0, 1.0, cv::BORDER_REFLECT);
        cv::Mat gx, gy;
        cv::Sobel(smooth, gx, CV_32F, 1, 0, 3, 1.0 / 8.0, 0, cv::BORDER_REFLECT);
        cv::Sobel(smooth, gy, CV_32F, 0, 1, 3, 1.0 / 8.0, 0, cv::BORDER_REFLECT);
        cv::Mat grad(height, width, CV_32F);
        for (int32_t y = 0; y < height; ++y) {
            const float* ax = gx.ptr<float>(y);
            const float* ay = gy.ptr<float>(y);
            float* g = grad.ptr<float>(y);
            for (int32_t x = 0; x < width; ++x) {
                float m = 0;
                for (int k = 0; k < 3; ++k)
                    m = std::max(m, std::hypot(ax[3 * x + k], ay[3 * x + k]));
                g[x] = m;
            }
        }
        // Texture: the gradient's local mean.
        const int32_t window = std::max(3, (std::min(width, height) / 100) | 1);
        cv::Mat texture;
        cv::boxFilter(grad, texture, CV_32F, cv::Size(window, window), cv::Point(-1, -1), true,
                      cv::BORDER_REFLECT);
        const float* px = reinterpret_cast<const float*>(smooth.data);
        auto colorAt = [&](int32_t x, int32_t y) { return px + (size_t(y) * size_t(width) + size_t(x)) * 3; };
        // A pixel's own colour, unsmoothed: a mast's or a lattice's thin
        // members keep their colour (smoothed, they fade into the sky).
        auto ownColorAt = [&](int32_t x, int32_t y) {
            return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
        };

        // The border per column at the first gradient above a threshold; the
        // threshold that best separates the colours above and below.
        std::vector<int32_t> border(size_t(width), height), best(size_t(width), 0);
        double bestScore = -1;
        const int32_t skip = 2; // the top rows' gradients are the edge's
        for (int32_t t = 0; t < 24; ++t) {
            const float threshold = float(0.004 * std::pow(0.3 / 0.004, t / 23.0));
            ColorStats sky, ground;
            for (int32_t x = 0; x < width; ++x) {
                int32_t y = skip;
                while (y < height && grad.at<float>(y, x) <= threshold)
                    ++y;
                border[size_t(x)] = y;
            }
            // A sparse sample of both sides (every second pixel).
            for (int32_t y = 0; y < height; y += 2)
                for (int32_t x = 0; x < width; x += 2)
                    (y < border[size_t(x)] ? sky : ground).add(colorAt(x, y));
            if (sky.n < 0.01 * n / 4 || ground.n < 0.01 * n / 4) continue;
            const double score = separation(sky, ground);
            if (score > bestScore) {
                bestScore = score;
                best = border;
            }
        }
        if (bestScore < 0) return kVXNoErr; // no border splits the photo
        // A lone column's spike (a thin pole, noise) follows its neighbours.
        std::vector<int32_t> median(best);
        for (int32_t x = 1; x + 1 < width; ++x) {
            int32_t a = best[size_t(x - 1)], b = best[size_t(x)], c = best[size_t(x + 1)];
            median[size_t(x)] = std::max(std::min(a, b), std::min(std::max(a, b), c));
        }
        best = median;

        // The models of sky and ground from the two sides (away from the
        // border).
        ColorStats sky, ground;
        double skyTexture = 0, groundTexture = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const int32_t b = best[size_t(x)];
                if (y < b - 2) {
                    sky.add(colorAt(x, y));
                    skyTexture += texture.at<float>(y, x);
                } else if (y > b + 2) {
                    ground.add(colorAt(x, y));
                    groundTexture += texture.at<float>(y, x);
                }
            }
        if (sky.n < 0.01 * n) return kVXNoErr;
        skyTexture /= sky.n;
        groundTexture = ground.n > 0 ? groundTexture / ground.n : 1.0;
        // What counts as smooth: from the typical (median) texture above
        // the border, which the towers, masts and wires standing in a sky do
        // not raise.
        double typicalTexture = skyTexture;
        {
            std::vector<float> t;
            t.reserve(size_t(sky.n));
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    if (y < best[size_t(x)] - 2) t.push_back(texture.at<float>(y, x));
            if (!t.empty()) {
                auto mid = t.begin() + t.size() / 2;
                std::nth_element(t.begin(), mid, t.end());
                typicalTexture = std::min(skyTexture, double(*mid));
            }
        }
        const double tau = std::max(2.5 * typicalTexture + 0.004, 0.008);

        // The sky's colour row by row: the median of the smooth pixels above
        // the border (a dusk or clear sky darkens toward the top, so one
        // colour for all of it would be too wide a model and let the towers,
        // masts and buildings that stand in it pass for sky; the median keeps
        // what stands in the sky out of its colour). Rows without enough
        // smooth sky take their nearest neighbours'.
        std::vector<double> rowSky(size_t(height) * 3, 0);
        std::vector<uint8_t> rowKnown(size_t(height), 0);
        int32_t lastKnown = -1;
        {
            std::vector<float> values[3];
            for (int32_t y = 0; y < height; ++y) {
                for (auto& v : values)
                    v.clear();
                for (int32_t x = 0; x < width; ++x)
                    if (y < best[size_t(x)] - 2 && texture.at<float>(y, x) < tau) {
                        const float* c = ownColorAt(x, y);
                        for (int k = 0; k < 3; ++k)
                            values[k].push_back(c[k]);
                    }
                if (values[0].size() < size_t(std::max(4, width / 20))) continue;
                double c[3];
                for (int k = 0; k < 3; ++k) {
                    auto mid = values[k].begin() + values[k].size() / 2;
                    std::nth_element(values[k].begin(), mid, values[k].end());
                    c[k] = *mid;
                }
                // A sky's colour changes gently from row to row: a jump means
                // the rows below are ground that the border missed (a dark
                // foreground without a strong edge), and the sky ends there.
                if (lastKnown >= 0) {
                    double jump = 0;
                    for (int k = 0; k < 3; ++k)
                        jump = std::max(jump, std::abs(c[k] - rowSky[size_t(lastKnown) * 3 + k]));
                    if (jump > 0.05 + 0.003 * (y - lastKnown)) break;
                    // Nor does a sky darken toward the horizon (low clouds,
                    // the ground's shadowed band do): the sky ends where the
                    // rows grow darker than the sky just above.
                    double brightest = 0;
                    for (int32_t j = std::max(0, y - height / 4); j < y; ++j)
                        if (rowKnown[size_t(j)])
                            brightest = std::max(brightest, lumaOf(&rowSky[size_t(j) * 3]));
                    if (lumaOf(c) < brightest - 0.06) break;
                }
                for (int k = 0; k < 3; ++k)
                    rowSky[size_t(y) * 3 + k] = c[k];
                rowKnown[size_t(y)] = 1;
                lastKnown = y;
            }
        }
        int32_t known = 0;
        for (uint8_t k : rowKnown)
            known += k;
        if (known < std::max(3, height / 20)) return kVXNoErr; // no smooth sky above the border
        {
            // Gaps filled from the nearest known row, then smoothed along the
            // height.
            std::vector<double> filled(rowSky);
            int32_t last = -1;
            for (int32_t y = 0; y < height; ++y)
                if (rowKnown[size_t(y)])
                    last = y;
                else if (last >= 0)
                    for (int k = 0; k < 3; ++k)
                        filled[size_t(y) * 3 + k] = rowSky[size_t(last) * 3 + k];
            int32_t first = 0;
            while (!rowKnown[size_t(first)])
                ++first;
            for (int32_t y = 0; y < first; ++y)
                for (int k = 0; k < 3; ++k)
                    filled[size_t(y) * 3 + k] = rowSky[size_t(first) * 3 + k];
            const int32_t r = std::max(1, height / 60);
            for (int32_t y = 0; y < height; ++y)
                for (int k = 0; k < 3; ++k) {
                    double sum = 0;
                    int32_t count = 0;
                    for (int32_t j = std::max(0, y - r); j <= std::min(height - 1, y + r); ++j, ++count)
                        sum += filled[size_t(j) * 3 + k];
                    rowSky[size_t(y) * 3 + k] = sum / count;
                }
        }
        // Across the width a sky changes too (lighter toward the sun, a
        // lens's vignetting): each column's offset from the rows' colours,
        // the median over its smooth sky, smoothed along the width; columns
        // without sky (a tower's) take their neighbours'.
        std::vector<double> columnOffset(size_t(width) * 3, 0);
        {
            std::vector<double> offset(size_t(width) * 3, 0);
            std::vector<uint8_t> has(size_t(width), 0);
            std::vector<float> values[3];
            for (int32_t x = 0; x < width; ++x) {
                for (auto& v : values)
                    v.clear();
                for (int32_t y = 0; y < height; ++y)
                    if (rowKnown[size_t(y)] && y < best[size_t(x)] - 2 && texture.at<float>(y, x) < tau) {
                        const float* c = ownColorAt(x, y);
                        for (int k = 0; k < 3; ++k)
                            values[k].push_back(c[k] - float(rowSky[size_t(y) * 3 + k]));
                    }
                if (values[0].size() < size_t(std::max(4, height / 20))) continue;
                for (int k = 0; k < 3; ++k) {
                    auto mid = values[k].begin() + values[k].size() / 2;
                    std::nth_element(values[k].begin(), mid, values[k].end());
                    offset[size_t(x) * 3 + k] = *mid;
                }
                has[size_t(x)] = 1;
            }
            const int32_t r = std::max(1, width / 40);
            for (int32_t x = 0; x < width; ++x) {
                // The nearest columns with sky on either side when this
                // neighbourhood has none.
                int32_t lo = std::max(0, x - r), hi = std::min(width - 1, x + r);
                auto count = [&]() {
                    int32_t c = 0;
                    for (int32_t j = lo; j <= hi; ++j)
                        c += has[size_t(j)];
                    return c;
                };
                while (count() == 0 && (lo > 0 || hi < width - 1)) {
                    lo = std::max(0, lo - r);
                    hi = std::min(width - 1, hi + r);
                }
                const int32_t c = count();
                if (c == 0) continue;
                for (int k = 0; k < 3; ++k) {
                    double sum = 0;
                    for (int32_t j = lo; j <= hi; ++j)
                        if (has[size_t(j)]) sum += offset[size_t(j) * 3 + k];
                    columnOffset[size_t(x) * 3 + k] = sum / c;
                }
            }
        }
        auto skyColor = [&](int32_t x, int32_t y, int k) {
            return rowSky[size_t(y) * 3 + k] + columnOffset[size_t(x) * 3 + k];
        };
        // The spread of the smooth sky around its rows' colours, robustly
        // (the median absolute deviation), and the sky's own colour for the
        // tests of what a sky looks like.
        double vs[3], ms[3] = {0, 0, 0};
        {
            std::vector<float> dev[3];
            double weight = 0;
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    if (rowKnown[size_t(y)] && y < best[size_t(x)] - 2 && texture.at<float>(y, x) < tau) {
                        const float* c = ownColorAt(x, y);
                        for (int k = 0; k < 3; ++k) {
                            dev[k].push_back(std::abs(c[k] - float(skyColor(x, y, k))));
                            ms[k] += rowSky[size_t(y) * 3 + k];
                        }
                        weight += 1;
                    }
            for (int k = 0; k < 3; ++k) {
                ms[k] /= std::max(weight, 1.0);
                auto mid = dev[k].begin() + dev[k].size() / 2;
                std::nth_element(dev[k].begin(), mid, dev[k].end());
                const double sigma = 1.4826 * (dev[k].empty() ? 0.0 : double(*mid));
                vs[k] = sigma * sigma + 0.02 * 0.02;
            }
        }
        const double mg[3] = {ground.mean(0), ground.mean(1), ground.mean(2)};
        const double skyLuma = lumaOf(ms), groundLuma = lumaOf(mg);
        const double hi = std::max({ms[0], ms[1], ms[2]}), lo = std::min({ms[0], ms[1], ms[2]});
        const double saturation = hi > 0 ? (hi - lo) / hi : 0;
        // What a sky looks like: blue (clear, dusk), a light neutral grey
        // (overcast; a warm grey is a wall or a studio backdrop), or a
        // coloured sunset over a darker ground.
        const bool blue = ms[2] > ms[0] + 0.02 && ms[2] >= 0.95 * ms[1];
        const bool grey = skyLuma > 0.45 && saturation < 0.15 && ms[2] >= ms[0] - 0.02;
        const bool sunset = saturation >= 0.25 && skyLuma > groundLuma + 0.1;
        const bool smooth_ = skyTexture < 0.04 && (skyTexture < 0.012 || skyTexture < 0.5 * groundTexture);
        if (!(blue || grey || sunset) || !smooth_) return kVXNoErr;

        // The likelihood of sky per pixel: colour (the sky's row colour
        // against the ground's), smoothness and height; what is likely and
        // connected to the top is sky.
        double vg[3];
        for (int k = 0; k < 3; ++k)
            vg[k] = ground.var(k) + 0.03 * 0.03;
        const double normS = -0.5 * std::log(vs[0] * vs[1] * vs[2]);
        const double normG = -0.5 * std::log(vg[0] * vg[1] * vg[2]);
        std::vector<uint8_t> likely(n, 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const float* c = ownColorAt(x, y);
                double ds = 0, dg = 0;
                for (int k = 0; k < 3; ++k) {
                    const double d = c[k] - skyColor(x, y, k);
                    ds += d * d / vs[k];
                    dg += (c[k] - mg[k]) * (c[k] - mg[k]) / vg[k];
                }
                // Near the sky's colours, or nearer them than the ground's
                // (a ground that holds sky colours, water, does not make the
                // sky unlikely); far from the sky's, unlikely whatever the
                // ground.
                const double ls = normS - 0.5 * ds, lg = normG - 0.5 * dg;
                double pc =
                    std::max(1.0 / (1.0 + std::exp(std::clamp(lg - ls, -50.0, 50.0))), std::exp(-ds / 18));
                if (ds > 9 * 3) pc = std::min(pc, std::exp(-(ds - 27) / 8));
                // Smooth: the local texture, or the pixel's own gradient
                // (sky between branches lies beside their edges).
                const double t = std::min(texture.at<float>(y, x), grad.at<float>(y, x)) / tau;
                const double pt = 1.0 / (1.0 + t * t);
                const int32_t b = best[size_t(x)];
                const double ph = y < b ? 1.0 : 0.95 * std::exp(-double(y - b) / double(height));
                likely[size_t(y) * size_t(width) + size_t(x)] = pc * pt * ph > 0.4 ? 1 : 0;
            }
        std::deque<std::pair<int32_t, int32_t>> todo;
        for (int32_t x = 0; x < width; ++x)
            if (likely[size_t(x)]) {
                mask->coverage[size_t(x)] = 255;
                todo.emplace_back(x, 0);
            }
        while (!todo.empty()) {
            const auto [x, y] = todo.front();
            todo.pop_front();
            const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= width || ny[k] >= height) continue;
                const size_t at = size_t(ny[k]) * size_t(width) + size_t(nx[k]);
                if (!likely[at] || mask->coverage[at]) continue;
                mask->coverage[at] = 255;
                todo.emplace_back(nx[k], ny[k]);
            }
        }
        // The horizon: the mean lowest sky row of the columns with sky.
        double rows = 0, columns = 0;
        size_t count = 0;
        for (int32_t x = 0; x < width; ++x) {
            int32_t lowest = -1;
            for (int32_t y = 0; y < height; ++y)
                if (mask->coverage[size_t(y) * size_t(width) + size_t(x)]) {
                    lowest = y;
                    ++count;
                }
            if (lowest >= 0) {
                rows += lowest + 1;
                columns += 1;
            }
        }
        if (double(count) < 0.005 * double(n) || columns <= 0) {
            std::fill(mask->coverage.begin(), mask->coverage.end(), uint8_t(0));
            return kVXNoErr;
        }
        mask->horizon = float(rows / columns / height);
        mask->found = true;
    } catch (const std::exception& e) {
        VXLogWithParams(kVXLogError, "VXEffectsSky", kVXErrNoMemory, "finding the sky failed: %s", e.what());
        return kVXErrNoMemory;
    }
    return kVXNoErr;
}

VXResult VXEffectsSkyFindMask(VXImageRef image, VXEffectsSkyMask* mask) {
    if (!image || !mask) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect bounds = VXImageGetBounds(image);
    const int32_t width = bounds.width, height = bounds.height;
    if (width < 1 || height < 1) return VX_LOG_EVENT(kVXErrInternal);
    try {
        cv::Mat read;
        const int32_t planes = VXImageGetNumPlanes(image);
        if (VXResult err = MatFromImage(image, &read, 1.0, planes >= 3 ? 2 : 0)) return err;
        cv::Mat color;
        read.convertTo(color, CV_32F, VXImageGetDepth(image) == 16 ? 1.0 / 65535.0 : 1.0 / 255.0);
        if (color.channels() == 1) cv::cvtColor(color, color, cv::COLOR_GRAY2RGB);
        read.release();
        // The segmentation on the reduced copy.
        const double k = std::min(1.0, double(kSegmentSide) / std::max(width, height));
        const int32_t sw = std::max(1, int32_t(std::lround(width * k)));
        const int32_t sh = std::max(1, int32_t(std::lround(height * k)));
        cv::Mat small;
        if (sw == width && sh == height)
            small = color;
        else
            cv::resize(color, small, cv::Size(sw, sh), 0, 0, cv::INTER_AREA);
        small = small.isContinuous() ? small : small.clone();
        std::vector<float> rgb(reinterpret_cast<const float*>(small.data),
                               reinterpret_cast<const float*>(small.data) + size_t(sw) * size_t(sh) * 3);
        VXEffectsSkyMask found;
        if (VXResult err = VXEffectsSkyFindMaskInPixels(rgb, sw, sh, &found)) return err;
        mask->bounds = bounds;
        mask->horizon = found.horizon;
        mask->found = found.found;
        if (!found.found) {
            mask->coverage.assign(size_t(width) * size_t(height), 0);
            return kVXNoErr;
        }
        // Refined at the render's size (up to the refine side) by the guided
        // filter with the luminance as guide.
        const double r = std::min(1.0, double(kRefineSide) / std::max(width, height));
        const int32_t rw = std::max(1, int32_t(std::lround(width * r)));
        const int32_t rh = std::max(1, int32_t(std::lround(height * r)));
        cv::Mat guideColor;
        if (rw == width && rh == height)
            guideColor = color;
        else
            cv::resize(color, guideColor, cv::Size(rw, rh), 0, 0, cv::INTER_AREA);
        color.release();
        std::vector<float> guide(size_t(rw) * size_t(rh));
        for (int32_t y = 0; y < rh; ++y) {
            const float* row = guideColor.ptr<float>(y);
            for (int32_t x = 0; x < rw; ++x)
                guide[size_t(y) * size_t(rw) + size_t(x)] = kVXEffectsLuma[0] * row[3 * x] +
                                                            kVXEffectsLuma[1] * row[3 * x + 1] +
                                                            kVXEffectsLuma[2] * row[3 * x + 2];
        }
        guideColor.release();
        // The border pixels of the reduced copy are mixed sky and ground:
        // they go to the sky, which the refinement then fits to the photo.
        // Found at the photo's own size there are no mixed pixels, and
        // growing would take a mast's or a lattice's thin members.
        std::vector<uint8_t> grown = found.coverage;
        cv::Mat grownMat(sh, sw, CV_8UC1, grown.data());
        if (sw < width)
            cv::dilate(grownMat, grownMat, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
        std::vector<uint8_t> coarse = VXEffectsQuickMaskResize(grown, sw, sh, rw, rh);
        const int32_t radius = std::max(2, std::min(rw, rh) / 250);
        std::vector<uint8_t> refined;
        if (VXResult err = VXEffectsGuidedFilterMask(coarse, guide, rw, rh, radius, 1e-3, &refined))
            return err;
        // The refined edge leans to the sky: its soft band ends where the
        // ground begins, so the photo's own sky does not show as a seam
        // along the horizon.
        for (uint8_t& v : refined)
            v = uint8_t(std::clamp(std::lround((v - 38) * 255.0 / 128.0), 0L, 255L));
        if (rw == width && rh == height)
            mask->coverage = std::move(refined);
        else
            mask->coverage = VXEffectsQuickMaskResize(refined, rw, rh, width, height);
    } catch (const std::exception& e) {
        VXLogWithParams(kVXLogError, "VXEffectsSky", kVXErrNoMemory, "finding the sky failed: %s", e.what());
        return kVXErrNoMemory;
    }
    return kVXNoErr;
}

VXResult VXEffectsSkyResizeMask(const VXEffectsSkyMask& from, const VXRect& bounds, VXEffectsSkyMask* to) {
    const int32_t fw = from.bounds.width, fh = from.bounds.height;
    if (!to || fw < 1 || fh < 1 || bounds.width < 1 || bounds.height < 1 ||
        from.coverage.size() != size_t(fw) * size_t(fh))
        return VX_LOG_EVENT(kVXErrInternal);
    VXEffectsSkyMask made;
    made.bounds = bounds;
    made.horizon = from.horizon;
    made.found = from.found;
    made.coverage.resize(size_t(bounds.width) * size_t(bounds.height));
    try {
        const cv::Mat in(fh, fw, CV_8UC1, const_cast<uint8_t*>(from.coverage.data()));
        cv::Mat out(bounds.height, bounds.width, CV_8UC1, made.coverage.data());
        const bool down = bounds.width <= fw && bounds.height <= fh;
        cv::resize(in, out, out.size(), 0, 0, down ? cv::INTER_AREA : cv::INTER_LINEAR);
    } catch (const std::exception&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    *to = std::move(made);
    return kVXNoErr;
}

uint64_t VXEffectsSkyFingerprint(VXImageRef image) {
    if (!image) return 0;
    const VXRect b = VXImageGetBounds(image);
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    mix(uint64_t(uint32_t(b.width)) << 32 | uint32_t(b.height));
    mix(uint64_t(VXImageGetDepth(image)));
    const int32_t planes = std::min(VXImageGetNumPlanes(image), 3);
    if (b.width < 1 || b.height < 1 || planes < 1) return h;
    // 64 x 64 samples spread over the image.
    const int32_t bytes = VXImageGetDepth(image) == 16 ? 2 : 1;
    std::vector<uint8_t> px(size_t(planes) * size_t(bytes));
    for (int32_t j = 0; j < 64; ++j)
        for (int32_t i = 0; i < 64; ++i) {
            const VXRect one{b.x + int32_t(int64_t(b.width) * (2 * i + 1) / 128),
                             b.y + int32_t(int64_t(b.height) * (2 * j + 1) / 128), 1, 1};
            if (VXImageRead2(image, one, 0, planes - 1, px.data(), int32_t(px.size()), 0)) continue;
            for (uint8_t v : px)
                mix(v);
        }
    return h;
}

void VXEffectsSkyShapeEdge(VXEffectsSkyMask* mask, int32_t shift, int32_t fade) {
    if (!mask || mask->coverage.empty()) return;
    const int32_t w = mask->bounds.width, h = mask->bounds.height;
    if (size_t(w) * size_t(h) != mask->coverage.size()) return;
    shift = std::clamp(shift, -100, 100);
    fade = std::clamp(fade, -100, 200);
    const double unit = 0.02 * std::min(w, h);
    try {
        cv::Mat m(h, w, CV_8UC1, mask->coverage.data());
        const int32_t r = int32_t(std::lround(std::abs(shift) / 100.0 * unit));
        if (r > 0) {
            const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1));
            if (shift > 0)
                cv::dilate(m, m, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
            else
                cv::erode(m, m, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        }
        if (fade > 100) {
            const double sigma = (fade - 100) / 100.0 * unit / 2.0;
            if (sigma > 0.3) cv::GaussianBlur(m, m, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        } else if (fade < 100) {
            const double k = (100 - fade) / 200.0;
            for (uint8_t& v : mask->coverage) {
                const double hard = v >= 128 ? 255 : 0;
                v = uint8_t(std::lround(v + k * (hard - v)));
            }
        }
    } catch (const std::exception& e) {
        VXLogWithParams(kVXLogError, "VXEffectsSky", kVXErrNoMemory, "shaping the sky's edge failed: %s",
                        e.what());
    }
}

bool VXEffectsSkyIsNeutral(const VXEffectsSky& s) {
    return !(finite(s.opacity, 0, 1) > 0) && !(s.lighting && finite(s.lightingAmount, 0, 1) > 0) &&
           !(s.reflection && finite(s.reflectionAmount, 0, 1) > 0);
}

void VXEffectsSkyLightingColor(const VXEffectsBorderImage& sky, float rgb[3]) {
    rgb[0] = rgb[1] = rgb[2] = 1;
    if (sky.width < 1 || sky.height < 1 || sky.rgba.size() < size_t(sky.width) * size_t(sky.height) * 4)
        return;
    double sum[3] = {0, 0, 0}, count = 0;
    for (int32_t y = sky.height - std::max(1, sky.height / 5); y < sky.height; ++y)
        for (int32_t x = 0; x < sky.width; ++x) {
            const float* p = sky.rgba.data() + (size_t(y) * size_t(sky.width) + size_t(x)) * 4;
            for (int k = 0; k < 3; ++k)
                sum[k] += p[k];
            count += 1;
        }
    for (int k = 0; k < 3; ++k)
        rgb[k] = clamp01(float(sum[k] / count));
}

namespace {

// Where the sky picture lies: scaled to cover the width and the sky area
// (the frame's top to the horizon), its bottom centre on the horizon.
struct SkyPlace {
    double k = 1, cx = 0, horizon = 0;
    int32_t pw = 0, ph = 0;
    bool flip = false;
    double blur = 0, bdx = 0, bdy = 0; // the blur's length and direction (picture pixels)
};

void samplePicture(const VXEffectsBorderImage& sky, double u, double v, float out[3]) {
    u = std::clamp(u - 0.5, 0.0, double(sky.width - 1));
    v = std::clamp(v - 0.5, 0.0, double(sky.height - 1));
    const int32_t x0 = int32_t(u), y0 = int32_t(v);
    const int32_t x1 = std::min(x0 + 1, sky.width - 1), y1 = std::min(y0 + 1, sky.height - 1);
    const double fx = u - x0, fy = v - y0;
    auto at = [&](int32_t x, int32_t y) {
        return sky.rgba.data() + (size_t(y) * size_t(sky.width) + size_t(x)) * 4;
    };
    const float *a = at(x0, y0), *b = at(x1, y0), *c = at(x0, y1), *d = at(x1, y1);
    for (int k = 0; k < 3; ++k)
        out[k] = float((a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy);
}

// The sky's colour at a render position (y may lie below the horizon: the
// picture's bottom row repeats).
void skyAt(const VXEffectsBorderImage& sky, const SkyPlace& p, double x, double y, float out[3]) {
    double u = (x - p.cx) / p.k + 0.5 * p.pw;
    const double v = (y - p.horizon) / p.k + p.ph;
    if (p.flip) u = p.pw - u;
    if (p.blur <= 0) {
        samplePicture(sky, u, v, out);
        return;
    }
    constexpr int32_t kTaps = 9;
    float sum[3] = {0, 0, 0};
    for (int32_t i = 0; i < kTaps; ++i) {
        const double t = (double(i) / (kTaps - 1) - 0.5) * p.blur;
        float c[3];
        samplePicture(sky, u + t * p.bdx, v + t * p.bdy, c);
        for (int k = 0; k < 3; ++k)
            sum[k] += c[k];
    }
    for (int k = 0; k < 3; ++k)
        out[k] = sum[k] / kTaps;
}

constexpr int32_t kReflectionCodes[7] = {3, 2, 5, 4, 1, 9, 10}; // the document's blend codes

} // namespace

VXResult VXEffectsSkyRender(VXImageRef input, VXImageRef output, const VXEffectsBorderImage& sky,
                            const VXEffectsSkyMask& mask, const VXEffectsSky& raw,
                            const VXEffectsRenderOptions& options) {
    if (!input || !output) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect frame = VXImageGetBounds(input);
    if (mask.bounds.width != frame.width || mask.bounds.height != frame.height ||
        mask.coverage.size() != size_t(frame.width) * size_t(frame.height) || sky.width < 1 ||
        sky.height < 1 || sky.rgba.size() < size_t(sky.width) * size_t(sky.height) * 4)
        return VX_LOG_EVENT(kVXErrInternal);
    VXEffectsSky s = raw;
    s.shiftHorizon = finite(s.shiftHorizon, -1, 1);
    s.opacity = finite(s.opacity, 0, 1, 1);
    s.scale = finite(s.scale, 0, 1);
    s.warmth = finite(s.warmth, -1, 1);
    s.brightness = finite(s.brightness, -1, 1);
    s.haze = finite(s.haze, 0, 1);
    s.blurAmount = finite(s.blurAmount, 0, 1);
    s.lightingMode = std::clamp(s.lightingMode, 0, 1);
    s.lightingAmount = finite(s.lightingAmount, 0, 1);
    s.lightingDistance = finite(s.lightingDistance, 0, 1, 0.5f);
    s.reflectionMode = std::clamp(s.reflectionMode, 0, 6);
    s.reflectionAmount = finite(s.reflectionAmount, 0, 1);
    s.reflectionShift = finite(s.reflectionShift, -1, 1);
    for (float& c : s.lightingColor)
        c = finite(c, 0, 1, 1);

    const double fw = frame.width, fh = frame.height;
    SkyPlace place;
    place.pw = sky.width;
    place.ph = sky.height;
    place.flip = s.flipHorizontal;
    place.horizon = frame.y + (double(mask.horizon) + 0.5 * s.shiftHorizon) * fh;
    const double area = std::max(place.horizon - frame.y, 0.05 * fh);
    place.k = std::max(fw / sky.width, area / sky.height) * (1.0 + s.scale);
    place.cx = frame.x + 0.5 * fw;
    place.blur = s.blurAmount * 0.03 * std::min(fw, fh) / place.k;
    const double angle = s.blurAngle * 3.14159265358979 / 180.0;
    place.bdx = std::cos(angle);
    place.bdy = -std::sin(angle);

    // The lighting's colour with its brightest part at 1 (multiply keeps the
    // light's brightness), and how far below the horizon it reaches.
    float tint[3];
    const float top = std::max({s.lightingColor[0], s.lightingColor[1], s.lightingColor[2], 1e-3f});
    for (int k = 0; k < 3; ++k)
        tint[k] = s.lightingColor[k] / top;
    const double reach = std::max(1.0, s.lightingDistance * fh);
    const double mirrorLine = place.horizon + 0.5 * s.reflectionShift * fh;

    return VXEffectsRenderColorAreas(
        input, output, 0, options, [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
            for (int32_t y = 0; y < t->rect.height; ++y)
                for (int32_t x = 0; x < t->rect.width; ++x) {
                    const size_t i = size_t(y) * size_t(t->rect.width) + size_t(x);
                    const int32_t px = t->rect.x + x, py = t->rect.y + y;
                    const size_t at = size_t(py - frame.y) * size_t(frame.width) + size_t(px - frame.x);
                    const float m = mask.coverage[at] / 255.0f;
                    double base[3];
                    for (int k = 0; k < 3; ++k)
                        base[k] = clamp01(t->plane(k)[i]);
                    const double cy = py + 0.5, cx = px + 0.5;
                    // The foreground: relit from the sky and mirroring it.
                    const double ground = 1.0 - m;
                    if (ground > 0 && s.lighting && s.lightingAmount > 0) {
                        const double fall =
                            cy <= place.horizon ? 1.0 : std::exp(-(cy - place.horizon) / reach);
                        const double f = s.lightingAmount * fall * ground;
                        for (int k = 0; k < 3; ++k)
                            base[k] = s.lightingMode == 0
                                          ? base[k] * (1.0 + f * (tint[k] - 1.0))
                                          : 1.0 - (1.0 - base[k]) * (1.0 - f * s.lightingColor[k]);
                    }
                    if (ground > 0 && s.reflection && s.reflectionAmount > 0 && cy > mirrorLine) {
                        float r[3];
                        skyAt(sky, place, cx, 2 * mirrorLine - cy, r);
                        const double topc[3] = {r[0], r[1], r[2]};
                        double out[3];
                        VXEffectsBlendPixel(kReflectionCodes[s.reflectionMode], base, topc, out);
                        const double w = s.reflectionAmount * ground;
                        for (int k = 0; k < 3; ++k)
                            base[k] += w * (out[k] - base[k]);
                    }
                    if (m > 0 && s.opacity > 0) {
                        float c[3];
                        skyAt(sky, place, cx, cy, c);
                        c[0] += 0.08f * s.warmth;
                        c[2] -= 0.08f * s.warmth;
                        for (int k = 0; k < 3; ++k) {
                            float v = c[k];
                            v = s.brightness > 0 ? v + 0.5f * s.brightness * (1 - v)
                                                 : v * (1 + 0.5f * s.brightness);
                            v += s.haze * (0.85f - v) * 0.7f;
                            base[k] += double(m) * s.opacity * (clamp01(v) - base[k]);
                        }
                    }
                    for (int k = 0; k < 3; ++k)
                        t->plane(k)[i] = float(base[k]);
                }
            return kVXNoErr;
        });
}
