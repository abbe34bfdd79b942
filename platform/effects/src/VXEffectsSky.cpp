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

double lumaOf(const double c[3]) {
    return kVXEffectsLuma[0] * c[0] + kVXEffectsLuma[1] * c[1] + kVXEffectsLuma[2] * c[2];
}

// The found sky's edge fitted to the photo (`guide`, RGB float, at the
// size of the result): `coarse` (found at sw x sh, 0 or 255) brought to the
// guide's size; in a band of five reduced pixels about its edge a pixel's
// coverage follows its colour against the sky's near it (the mean of the
// sure sky over a window): a pixel of the sky's colour is sky, one far
// from it ground, whichever side of the found edge it lies, and one mixed
// of the sky and what stands beside it has the sky's share. So no sky is
// left around a roof or a bird, and a thin object (a wire, a spire, a
// mast) keeps its pixels.
VXResult VXEffectsSkyRefineEdge(const std::vector<uint8_t>& coarse, int32_t sw, int32_t sh,
                                const cv::Mat& guide, std::vector<uint8_t>* out) {
    const int32_t w = guide.cols, h = guide.rows;
    const size_t n = size_t(w) * size_t(h);
    std::vector<uint8_t> up = sw == w && sh == h ? coarse : VXEffectsQuickMaskResize(coarse, sw, sh, w, h);
    const double k = double(w) / std::max(1, sw);
    const int32_t band = std::max(2, int32_t(std::lround(5 * k)));
    cv::Mat sky(h, w, CV_8UC1), ground(h, w, CV_8UC1);
    for (size_t i = 0; i < n; ++i) {
        sky.data[i] = up[i] >= 128 ? 255 : 0;
        ground.data[i] = up[i] >= 128 ? 0 : 255;
    }
    // Sure: farther than the band from the other side (a distance
    // transform: a round band at any size, in linear time).
    cv::Mat toGround, toSky;
    cv::distanceTransform(sky, toGround, cv::DIST_L2, cv::DIST_MASK_5);
    cv::distanceTransform(ground, toSky, cv::DIST_L2, cv::DIST_MASK_5);
    sky.release();
    ground.release();
    const cv::Mat sureSky = toGround > band, sureGround = toSky > band;
    toGround.release();
    toSky.release();
    // The neighbourhood of the darkest and lightest colours below.
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * band + 1, 2 * band + 1));
    // The mean of the sure sky's colours over a window that reaches from
    // any band pixel into it.
    const cv::Mat img = guide.isContinuous() ? guide : guide.clone();
    const int32_t window = 4 * band + 1;
    cv::Mat f, f3, c, skySum, skyWeight;
    sureSky.convertTo(f, CV_32F, 1.0 / 255.0);
    cv::merge(std::vector<cv::Mat>{f, f, f}, f3);
    cv::multiply(img, f3, c);
    f3.release();
    cv::boxFilter(f, skyWeight, CV_32F, cv::Size(window, window), cv::Point(-1, -1), false,
                  cv::BORDER_REFLECT);
    cv::boxFilter(c, skySum, CV_32F, cv::Size(window, window), cv::Point(-1, -1), false, cv::BORDER_REFLECT);
    // What stands beside the sky where no sure ground is near (a bird, a
    // wire, a spire narrower than the band): the darkest or the lightest
    // colours around, whichever lies farther from the sky's.
    cv::Mat darkest, lightest;
    cv::erode(img, darkest, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    cv::dilate(img, lightest, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    const float* p = reinterpret_cast<const float*>(img.data);
    const float* ss = reinterpret_cast<const float*>(skySum.data);
    const float* sw8 = reinterpret_cast<const float*>(skyWeight.data);
    const float* lo = reinterpret_cast<const float*>(darkest.data);
    const float* hi = reinterpret_cast<const float*>(lightest.data);
    out->assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (sureSky.data[i]) {
            (*out)[i] = 255;
            continue;
        }
        if (sureGround.data[i]) continue;
        double a = up[i] / 255.0;
        if (sw8[i] >= 1) {
            double s[3], d = 0, dLo = 0, dHi = 0;
            for (int c = 0; c < 3; ++c) {
                s[c] = ss[i * 3 + c] / sw8[i];
                d = std::max(d, std::abs(p[i * 3 + c] - s[c]));
                dLo = std::max(dLo, std::abs(lo[i * 3 + c] - s[c]));
                dHi = std::max(dHi, std::abs(hi[i * 3 + c] - s[c]));
            }
            // Ground of the sky's colour is sky left behind; sky far from
            // it is an object's rim the reduced copy blurred.
            a = up[i] < 128 ? std::clamp(1.0 - (d - 0.03) / 0.05, 0.0, 1.0)
                            : std::clamp(1.0 - (d - 0.06) / 0.09, 0.0, 1.0);
            // A colour on the way from the object's to the sky's is a pixel
            // both share (a bird's or a roof's blurred rim): its share of
            // sky is where it lies on that way, so the old sky's part of it
            // goes. A colour off that way (a shaded side) keeps the rule
            // above.
            const float* f = dLo >= dHi ? lo + i * 3 : hi + i * 3;
            double gap = 0, along = 0;
            for (int c = 0; c < 3; ++c) {
                gap += (s[c] - f[c]) * (s[c] - f[c]);
                along += (p[i * 3 + c] - f[c]) * (s[c] - f[c]);
            }
            if (std::max(dLo, dHi) > 0.08 && gap > 0) {
                const double t = along / gap;
                double off = 0;
                for (int c = 0; c < 3; ++c)
                    off = std::max(off, std::abs(p[i * 3 + c] - (f[c] + t * (s[c] - f[c]))));
                if (off < 0.04) a = std::clamp((t - 0.35) / 0.5, 0.0, 1.0);
            }
        }
        (*out)[i] = uint8_t(std::lround(255 * a));
    }
    return kVXNoErr;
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
        std::vector<float> grad(n);
        for (int32_t y = 0; y < height; ++y) {
            const float* ax = gx.ptr<float>(y);
            const float* ay = gy.ptr<float>(y);
            for (int32_t x = 0; x < width; ++x) {
                float m = 0;
                for (int k = 0; k < 3; ++k)
                    m = std::max(m, std::hypot(ax[3 * x + k], ay[3 * x + k]));
                grad[size_t(y) * size_t(width) + size_t(x)] = m;
            }
        }
        gx.release();
        gy.release();
        const float* px = reinterpret_cast<const float*>(smooth.data);
        auto colorAt = [&](size_t i) { return px + i * 3; };
        // A pixel's own colour, unsmoothed: a mast's or a lattice's thin
        // members keep their colour (smoothed, they fade into the sky).
        auto ownColorAt = [&](size_t i) { return rgb.data() + i * 3; };

        // What counts as smooth: a sky changes by a level or two from pixel
        // to pixel (a clear sky's gradient, a lens's vignetting, the grain of
        // a photo), its edges against towers, roofs and birds by many. The
        // threshold follows the quietest quarter of the top rows, where the
        // sky is if there is one, within bounds that keep a textured top
        // (foliage, a crowd) from counting as smooth.
        float smoothLimit = 0.012f;
        {
            std::vector<float> top;
            const int32_t rows = std::max(2, height / 10);
            for (int32_t y = 0; y < rows; ++y)
                for (int32_t x = 0; x < width; ++x)
                    top.push_back(grad[size_t(y) * size_t(width) + size_t(x)]);
            auto quarter = top.begin() + top.size() / 4;
            std::nth_element(top.begin(), quarter, top.end());
            smoothLimit = std::clamp(4.0f * *quarter, 0.008f, 0.03f);
        }

        // The sky's core: the smooth pixels reached from the smooth pixels
        // of the top edge, never across a step of colour (a soft edge
        // builds up step by step: each one is held against the limit).
        std::vector<uint8_t> core(n, 0);
        std::deque<size_t> todo;
        auto seed = [&](size_t i) {
            if (grad[i] >= smoothLimit || core[i]) return;
            core[i] = 1;
            todo.push_back(i);
        };
        // The top edge, and the sides' upper half (a sky that a tree or a
        // roof hides at the top still reaches a side).
        for (int32_t x = 0; x < width; ++x)
            seed(size_t(x));
        for (int32_t y = 0; y < height / 2; ++y) {
            seed(size_t(y) * size_t(width));
            seed(size_t(y) * size_t(width) + size_t(width - 1));
        }
        auto neighbours = [&](size_t i, auto&& visit) {
            const int32_t x = int32_t(i % size_t(width)), y = int32_t(i / size_t(width));
            if (x > 0) visit(i - 1);
            if (x + 1 < width) visit(i + 1);
            if (y > 0) visit(i - size_t(width));
            if (y + 1 < height) visit(i + size_t(width));
        };
        auto step = [&](size_t a, size_t b) {
            const float *ca = colorAt(a), *cb = colorAt(b);
            return std::max({std::abs(ca[0] - cb[0]), std::abs(ca[1] - cb[1]), std::abs(ca[2] - cb[2])});
        };
        while (!todo.empty()) {
            const size_t i = todo.front();
            todo.pop_front();
            neighbours(i, [&](size_t j) {
                if (core[j] || grad[j] >= smoothLimit || step(i, j) >= 1.5f * smoothLimit) return;
                core[j] = 1;
                todo.push_back(j);
            });
        }

        // Nor does a sky darken toward the ground (low clouds, a shadowed
        // band of land, water do): down each column the core ends where it
        // grows darker than the brightest core above it, within a quarter
        // of the height.
        std::vector<int32_t> ends(size_t(width), height);
        {
            const int32_t reach = std::max(4, height / 4);
            std::vector<float> luma(static_cast<size_t>(height));
            for (int32_t x = 0; x < width; ++x) {
                bool ended = false;
                for (int32_t y = 0; y < height; ++y) {
                    const size_t i = size_t(y) * size_t(width) + size_t(x);
                    const float* c = colorAt(i);
                    luma[size_t(y)] = core[i] ? float(kVXEffectsLuma[0] * c[0] + kVXEffectsLuma[1] * c[1] +
                                                      kVXEffectsLuma[2] * c[2])
                                              : -1.0f;
                    if (!core[i]) continue;
                    if (!ended) {
                        float brightest = -1;
                        for (int32_t j = std::max(0, y - reach); j < y; ++j)
                            brightest = std::max(brightest, luma[size_t(j)]);
                        ended =
                            brightest >= 0 && luma[size_t(y)] < std::min(brightest - 0.06f, 0.7f * brightest);
                        if (ended) ends[size_t(x)] = y;
                    }
                    if (ended) core[i] = 0;
                }
            }
        }

        // Whether each piece of the core looks like a sky: a fair part of
        // the photo, blue (clear, dusk), a light neutral grey (overcast; a
        // warm grey is a wall, a facade or a studio backdrop) or a coloured
        // sunset over a darker ground. Pieces that do not are no sky (the
        // smooth panels of a facade beside the sky that shows at its side);
        // a wrongly found sky is worse than none.
        ColorStats all;
        for (size_t i = 0; i < n; i += 2)
            all.add(ownColorAt(i));
        ColorStats sky;
        {
            std::vector<uint8_t> seen(n, 0);
            for (size_t start = 0; start < n; ++start) {
                if (!core[start] || seen[start]) continue;
                std::vector<size_t> part{start};
                seen[start] = 1;
                ColorStats piece;
                for (size_t k = 0; k < part.size(); ++k) {
                    piece.add(ownColorAt(part[k]));
                    neighbours(part[k], [&](size_t j) {
                        if (core[j] && !seen[j]) {
                            seen[j] = 1;
                            part.push_back(j);
                        }
                    });
                }
                const double ms[3] = {piece.mean(0), piece.mean(1), piece.mean(2)};
                double rest[3];
                for (int k = 0; k < 3; ++k)
                    rest[k] = (all.s[k] * 2 - piece.s[k]) / std::max(1.0, all.n * 2 - piece.n);
                const double skyLuma = lumaOf(ms), groundLuma = lumaOf(rest);
                const double hi = std::max({ms[0], ms[1], ms[2]}), lo = std::min({ms[0], ms[1], ms[2]});
                const double saturation = hi > 0 ? (hi - lo) / hi : 0;
                // A clearly blue piece is sky even when small (between the
                // branches of a tree); a grey or coloured one must be of a
                // piece too: large, along the top, and solid down each
                // column (a facade's bands, a table's grain, the haze of a
                // view from the air are not).
                const bool blue = ms[2] > ms[0] + 0.08 && ms[2] >= ms[1] && ms[2] > 0.25;
                const bool grey = skyLuma > 0.45 && saturation < 0.15 && ms[2] >= ms[0] - 0.02;
                const bool sunset = saturation >= 0.25 && skyLuma > groundLuma + 0.2;
                std::vector<int32_t> first(size_t(width), height), last(size_t(width), -1);
                int32_t along = 0;
                for (size_t i : part) {
                    const int32_t x = int32_t(i % size_t(width)), y = int32_t(i / size_t(width));
                    first[size_t(x)] = std::min(first[size_t(x)], y);
                    last[size_t(x)] = std::max(last[size_t(x)], y);
                    along += y == 0;
                }
                double span = 0;
                for (int32_t x = 0; x < width; ++x)
                    if (last[size_t(x)] >= 0) span += last[size_t(x)] - first[size_t(x)] + 1;
                const double solid = double(part.size()) / std::max(1.0, span);
                const bool kept = blue ? piece.n >= 0.002 * double(n) && solid >= 0.7
                                       : (grey || sunset) && piece.n >= 0.02 * double(n) &&
                                             along >= width / 5 && solid >= 0.8;
                if (!kept)
                    for (size_t i : part)
                        core[i] = 0;
                else
                    for (size_t i : part)
                        sky.add(ownColorAt(i));
            }
        }
        if (sky.n < 0.015 * double(n)) return kVXNoErr;
        const double skyMean[3] = {sky.mean(0), sky.mean(1), sky.mean(2)};
        const double skyLuma = lumaOf(skyMean);
        const double skyHi = std::max({skyMean[0], skyMean[1], skyMean[2]});
        const double skySaturation =
            skyHi > 0 ? (skyHi - std::min({skyMean[0], skyMean[1], skyMean[2]})) / skyHi : 0;

        // The sky's colour near each pixel: the mean of the core within a
        // window, and how far the core's own pixels lie from it (robustly:
        // the median distance), which says how near a colour must be to
        // count as this sky.
        const int32_t window = std::max(7, (std::min(width, height) / 12) | 1);
        cv::Mat coreMat(height, width, CV_32F), weighted(height, width, CV_32FC3);
        for (size_t i = 0; i < n; ++i) {
            const float w = core[i] ? 1.0f : 0.0f;
            reinterpret_cast<float*>(coreMat.data)[i] = w;
            for (int k = 0; k < 3; ++k)
                reinterpret_cast<float*>(weighted.data)[i * 3 + k] = w * ownColorAt(i)[k];
        }
        cv::Mat coreSum, colorSum;
        cv::boxFilter(coreMat, coreSum, CV_32F, cv::Size(window, window), cv::Point(-1, -1), false,
                      cv::BORDER_REFLECT);
        cv::boxFilter(weighted, colorSum, CV_32F, cv::Size(window, window), cv::Point(-1, -1), false,
                      cv::BORDER_REFLECT);
        const float* count = reinterpret_cast<const float*>(coreSum.data);
        const float* sums = reinterpret_cast<const float*>(colorSum.data);
        auto distanceToSky = [&](size_t i) {
            if (count[i] < 0.5f) return 1.0f;
            const float* c = ownColorAt(i);
            float d = 0;
            for (int k = 0; k < 3; ++k)
                d = std::max(d, std::abs(c[k] - sums[i * 3 + k] / count[i]));
            return d;
        };
        float near = 0.04f;
        {
            std::vector<float> d;
            for (size_t i = 0; i < n; i += 3)
                if (core[i]) d.push_back(distanceToSky(i));
            if (!d.empty()) {
                auto mid = d.begin() + d.size() / 2;
                std::nth_element(d.begin(), mid, d.end());
                near = std::clamp(5.0f * *mid, 0.03f, 0.07f);
            }
        }

        // The sky grows from its core into the pixels of its colour beside
        // it that the smoothness held back: the blurred rims of birds,
        // wires and branches, the sky's side of an edge (not below where a
        // column's sky ended).
        std::vector<uint8_t>& cover = mask->coverage;
        for (size_t i = 0; i < n; ++i)
            if (core[i]) {
                cover[i] = 255;
                todo.push_back(i);
            }
        while (!todo.empty()) {
            const size_t i = todo.front();
            todo.pop_front();
            neighbours(i, [&](size_t j) {
                if (cover[j] || distanceToSky(j) >= near) return;
                if (int32_t(j / size_t(width)) >= ends[j % size_t(width)]) return;
                cover[j] = 255;
                todo.push_back(j);
            });
        }

        // Clouds: light, smooth islands paler than the sky (not reaching
        // the bottom edge, where the ground is, and mostly bordered by sky)
        // are sky too; a dark island (a bird, a kite) stays.
        {
            std::vector<int32_t> label(n, -1);
            for (size_t seed = 0; seed < n; ++seed) {
                if (cover[seed] || label[seed] >= 0) continue;
                std::vector<size_t> part{seed};
                label[seed] = 0;
                bool bottom = false;
                double border = 0, skyBorder = 0, lumaSum = 0, satSum = 0, gradSum = 0;
                for (size_t k = 0; k < part.size(); ++k) {
                    const size_t i = part[k];
                    if (i / size_t(width) + 1 == size_t(height)) bottom = true;
                    const float* c = ownColorAt(i);
                    const double l =
                        kVXEffectsLuma[0] * c[0] + kVXEffectsLuma[1] * c[1] + kVXEffectsLuma[2] * c[2];
                    const double h = std::max({c[0], c[1], c[2]}), m = std::min({c[0], c[1], c[2]});
                    lumaSum += l;
                    satSum += h > 0 ? (h - m) / h : 0;
                    gradSum += grad[i];
                    neighbours(i, [&](size_t j) {
                        if (cover[j]) {
                            border += 1;
                            skyBorder += 1;
                        } else if (label[j] < 0) {
                            label[j] = 0;
                            part.push_back(j);
                        }
                    });
                    // The frame's edge counts half against a cloud (clouds
                    // run out of the picture).
                    const int32_t x = int32_t(i % size_t(width));
                    if (x == 0 || x + 1 == width || i < size_t(width)) border += 0.5;
                }
                const double area = double(part.size());
                const bool cloud = !bottom && area < 0.25 * double(n) && skyBorder >= 0.6 * border &&
                                   lumaSum / area > skyLuma + 0.03 &&
                                   satSum / area < std::max(0.35, skySaturation - 0.15) &&
                                   gradSum / area < 6 * smoothLimit;
                if (cloud)
                    for (size_t i : part)
                        cover[i] = 255;
            }
        }

        // The horizon: the mean lowest sky row of the columns with sky.
        double rows = 0, columns = 0;
        size_t found = 0;
        for (int32_t x = 0; x < width; ++x) {
            int32_t lowest = -1;
            for (int32_t y = 0; y < height; ++y)
                if (cover[size_t(y) * size_t(width) + size_t(x)]) {
                    lowest = y;
                    ++found;
                }
            if (lowest >= 0) {
                rows += lowest + 1;
                columns += 1;
            }
        }
        if (double(found) < 0.02 * double(n) || columns <= 0) {
            std::fill(cover.begin(), cover.end(), uint8_t(0));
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
        // Refined at the render's size (up to the refine side): the found
        // edge is a few pixels of the reduced copy off, and the photo's own
        // sky would show along it (a halo around a roof, a bird's rim). In a
        // band about the edge each pixel's share of sky is read from its
        // colour between the sky's and the ground's colours beside it;
        // away from the edge the mask is sure.
        const double r = std::min(1.0, double(kRefineSide) / std::max(width, height));
        const int32_t rw = std::max(1, int32_t(std::lround(width * r)));
        const int32_t rh = std::max(1, int32_t(std::lround(height * r)));
        cv::Mat guide;
        if (rw == width && rh == height)
            guide = color;
        else
            cv::resize(color, guide, cv::Size(rw, rh), 0, 0, cv::INTER_AREA);
        color.release();
        std::vector<uint8_t> refined;
        if (VXResult err = VXEffectsSkyRefineEdge(found.coverage, sw, sh, guide, &refined)) return err;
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
