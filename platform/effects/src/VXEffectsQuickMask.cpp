/*
 * Turns keep and drop marks into an 8-bit selection mask with OpenCV's grabCut, then offers steps
 * to polish it. The segmentation yields only 0 or 255; the guided filter afterwards softens those
 * edges to follow a float guide image, splitting the picture into bands that share read-only
 * inputs and write separate rows. A region edit blends part of an existing mask towards a
 * filtered, thresholded or original one, and reuses the same guided filter on a cut-out. Masks and
 * guides are tightly packed, row by row, one value a pixel.
 */
#include "vx/effects/VXEffectsQuickMask.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsRender.h"

// The fraction is held to 1/64 ... 1, then lowered if the longer side would pass 1024: 6000 x 4000
// at 0.5 would give 3000, so the scale becomes 1024 / 6000, about 0.171. The last max lets the
// 1/64 floor win over the 1024 limit for sides beyond 65536. The negated tests also send NaN sizes
// to 1.
float VXEffectsQuickMaskCalcScale(double width, double height, float fraction) {
    if (!(width > 0) || !(height > 0)) return 1.0f;
    float scale = std::clamp(fraction, 1.0f / 64.0f, 1.0f);
    const double longer = std::max(width, height);
    if (longer * scale > 1024.0) scale = float(1024.0 / longer);
    return std::max(scale, 1.0f / 64.0f);
}

// Needs keep and drop planes of exactly width x height; previous is optional but must match too.
// The mask is written only after grabCut returns, and previous is read before that, so both may be
// the same vector.
VXResult VXEffectsQuickMaskBuild(const VXEffectsQuickMaskInput& in, std::vector<uint8_t>* mask) {
    if (!mask || !in.pixels || in.width < 2 || in.height < 2 || in.planes < 1 || !in.keep || !in.drop)
        return VX_LOG_EVENT(kVXErrInternal);
    const size_t n = size_t(in.width) * size_t(in.height);
    if (in.keep->size() != n || in.drop->size() != n || (in.previous && in.previous->size() != n))
        return VX_LOG_EVENT(kVXErrInternal);
    try {
        cv::Mat image(in.height, in.width, CV_8UC3);
        for (int32_t y = 0; y < in.height; ++y) {
            uint8_t* row = image.ptr<uint8_t>(y);
            const uint16_t* src = in.pixels + size_t(y) * size_t(in.width) * size_t(in.planes);
            for (int32_t x = 0; x < in.width; ++x) {
                // grabCut takes 8-bit three-channel images only, so the high byte of each sample
                // is kept. With fewer than three planes the last one is repeated: a single plane
                // gives a grey pixel.
                for (int32_t c = 0; c < 3; ++c)
                    row[x * 3 + c] =
                        uint8_t(src[size_t(x) * size_t(in.planes) + size_t(std::min(c, in.planes - 1))] >> 8);
            }
        }
        cv::Mat labels(in.height, in.width, CV_8UC1);
        bool fg = false, bg = false;
        for (size_t i = 0; i < n; ++i) {
            // Unmarked pixels are only "probable", which leaves grabCut free to move them; without
            // a previous mask they all start as probable background.
            uint8_t label = cv::GC_PR_BGD;
            if (in.previous) label = (*in.previous)[i] >= 128 ? cv::GC_PR_FGD : cv::GC_PR_BGD;
            // Marks are definite labels that grabCut does not change. Keep is applied last, so it
            // wins where both marks cover a pixel.
            if ((*in.drop)[i] > 0) label = cv::GC_BGD;
            if ((*in.keep)[i] > 0) label = cv::GC_FGD;
            fg = fg || label == cv::GC_FGD || label == cv::GC_PR_FGD;
            bg = bg || label == cv::GC_BGD || label == cv::GC_PR_BGD;
            labels.data[i] = label;
        }
        // Both sides must be present for the models to be fitted.
        if (!fg || !bg) return VX_LOG_EVENT(kVXErrInternal);
        cv::Mat bgModel, fgModel;
        // The empty rectangle is ignored in mask mode: the labels alone start the five iterations,
        // and the result comes back in them.
        cv::grabCut(image, labels, cv::Rect(), bgModel, fgModel, 5, cv::GC_INIT_WITH_MASK);
        mask->assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const uint8_t l = labels.data[i];
            (*mask)[i] = (l == cv::GC_FGD || l == cv::GC_PR_FGD) ? 255 : 0;
        }
    } catch (const std::exception& e) {
        VXLogWithParams(kVXLogError, "VXEffectsQuickMask", kVXErrNoMemory, "build failed: %s", e.what());
        return kVXErrNoMemory;
    } catch (...) {
        VXLogWithParams(kVXLogError, "VXEffectsQuickMask", kVXErrNoMemory, "build failed");
        return kVXErrNoMemory;
    }
    return kVXNoErr;
}

namespace {

// Rows of the guided filter: q for rows first ... end - 1 of the whole
// image, from the rows within twice the radius around them (what their
// windows reach), written into `out`. The box means of a band alone reflect
// at the band's edges; only rows whose windows lie inside the band (or end
// at the image's own edge, where the whole image reflects too) are kept.
void guidedRows(const float* guide, const uint8_t* mask, int32_t width, int32_t height, int32_t radius,
                double epsilon, int32_t first, int32_t end, uint8_t* out) {
    // With rows 256 ... 511 of 1000 and radius 8, top is 240 and bottom 528, so 288 rows are read.
    const int32_t top = std::max(0, first - 2 * radius), bottom = std::min(height, end + 2 * radius);
    const int32_t rows = bottom - top;
    // Both matrices are views of the caller's memory, without a copy; the casts only satisfy the
    // constructor, and nothing writes through them.
    const cv::Mat I(rows, width, CV_32FC1, const_cast<float*>(guide) + size_t(top) * size_t(width));
    const cv::Mat p8(rows, width, CV_8UC1, const_cast<uint8_t*>(mask) + size_t(top) * size_t(width));
    cv::Mat p;
    p8.convertTo(p, CV_32F, 1.0 / 255.0);
    const cv::Size window(2 * radius + 1, 2 * radius + 1);
    auto mean = [&](const cv::Mat& m) {
        cv::Mat r;
        cv::boxFilter(m, r, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
        return r;
    };
    const cv::Mat meanI = mean(I), meanP = mean(p);
    const cv::Mat corrI = mean(I.mul(I)), corrIP = mean(I.mul(p));
    // a and b for the rows the second means read: one radius around the
    // rows made.
    const int32_t aTop = std::max(top, first - radius) - top, aEnd = std::min(bottom, end + radius) - top;
    const cv::Range ab(aTop, aEnd);
    const cv::Mat mI = meanI.rowRange(ab), mP = meanP.rowRange(ab);
    const cv::Mat varI = corrI.rowRange(ab) - mI.mul(mI);
    const cv::Mat covIP = corrIP.rowRange(ab) - mI.mul(mP);
    // The fit q = a * I + b in each window. Where the guide is flat, a falls to about 0 and q to
    // the mask's local mean; where its variance is far above epsilon, q follows the guide's edges.
    // Epsilon is therefore in squared units of the guide.
    const cv::Mat a = covIP / (varI + epsilon);
    const cv::Mat b = mP - a.mul(mI);
    // Relative to the a and b rows, not to the band: in the example above aTop is 8, so the rows
    // made are 8 ... 263.
    const cv::Range made(first - top - aTop, end - top - aTop);
    const cv::Mat q = mean(a).rowRange(made).mul(I.rowRange(first - top, end - top)) + mean(b).rowRange(made);
    for (int32_t y = 0; y < end - first; ++y) {
        const float* row = q.ptr<float>(y);
        uint8_t* o = out + size_t(first + y) * size_t(width);
        for (int32_t x = 0; x < width; ++x)
            o[x] = uint8_t(std::clamp(std::lround(row[x] * 255.0f), 0L, 255L));
    }
}

} // namespace

// The mask and out must be different vectors, since a band reads rows that its neighbours write.
// Out is sized before the bands start, so no worker reallocates it.
VXResult VXEffectsGuidedFilterMask(const std::vector<uint8_t>& mask, const std::vector<float>& guide,
                                   int32_t width, int32_t height, int32_t radius, double epsilon,
                                   std::vector<uint8_t>* out) {
    const size_t n = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    if (!out || n == 0 || mask.size() != n || guide.size() != n || radius < 1 || !(epsilon > 0))
        return VX_LOG_EVENT(kVXErrInternal);
    try {
        out->resize(n);
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    // Bands of rows side by side on the effects' workers. The bands are of
    // a fixed height, so the result does not depend on the number of
    // workers.
    VXEffectsRenderOptions options = VXEffectsGetDefaultRenderOptions();
    options.tileWidth = 0;
    // Each band reads up to 2 * radius extra rows on either side; a height of at least 4 * radius
    // keeps that overlap from exceeding the band itself.
    options.tileHeight = std::max<int32_t>(256, 4 * radius);
    const VXRect all{0, 0, width, height};
    const VXResult err = VXEffectsRenderTiles(
        all, all, 0, options, [&](const VXRect& band, const VXRect&, int32_t) -> VXResult {
            // Exceptions become a result code here, inside the callback, so that none leaves it on
            // a worker.
            try {
                guidedRows(guide.data(), mask.data(), width, height, radius, epsilon, band.y,
                           band.y + band.height, out->data());
            } catch (const std::exception& e) {
                VXLogWithParams(kVXLogError, "VXEffectsQuickMask", kVXErrNoMemory, "refine failed: %s",
                                e.what());
                return kVXErrNoMemory;
            } catch (...) {
                VXLogWithParams(kVXLogError, "VXEffectsQuickMask", kVXErrNoMemory, "refine failed");
                return kVXErrNoMemory;
            }
            return kVXNoErr;
        });
    return err;
}

// One 200th of the longer side, within 2 ... 24: 1024 gives 5, 6000 would give 30 and is cut to
// 24.
int32_t VXEffectsQuickMaskRefineRadius(int32_t width, int32_t height) {
    return std::clamp(int32_t(std::lround(std::max(width, height) / 200.0)), 2, 24);
}

// Bilinear between the four nearest samples, also when shrinking, so a strong reduction skips
// source pixels rather than averaging them. Bad sizes return an empty vector.
std::vector<uint8_t> VXEffectsQuickMaskResize(const std::vector<uint8_t>& mask, int32_t width, int32_t height,
                                              int32_t w, int32_t h) {
    std::vector<uint8_t> out;
    if (width < 1 || height < 1 || w < 1 || h < 1 || mask.size() != size_t(width) * size_t(height))
        return out;
    out.resize(size_t(w) * size_t(h));
    const double sx = double(width) / w, sy = double(height) / h;
    for (int32_t y = 0; y < h; ++y) {
        // Pixel centres are matched, not corners: from 4 rows to 2, row 0 lands at 0.5 * 2 - 0.5 =
        // 0.5, halfway between source rows 0 and 1. The clamp repeats the border rows when
        // enlarging.
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, double(height - 1));
        const int32_t y0 = int32_t(fy), y1 = std::min(y0 + 1, height - 1);
        const double ty = fy - y0;
        for (int32_t x = 0; x < w; ++x) {
            const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, double(width - 1));
            const int32_t x0 = int32_t(fx), x1 = std::min(x0 + 1, width - 1);
            const double tx = fx - x0;
            auto at = [&](int32_t xx, int32_t yy) {
                return double(mask[size_t(yy) * size_t(width) + size_t(xx)]);
            };
            const double v = (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) +
                             (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
            out[size_t(y) * size_t(w) + size_t(x)] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
    }
    return out;
}

// Edits the mask in place inside the w x h region, which must lie wholly within the image. Mode 0
// moves towards original, 1 towards the guided filter's result, 2 towards a hard 0 or 255. The
// guide is needed only in mode 1 and original only in mode 0. Coverage has one weight per region
// pixel.
VXResult VXEffectsRefineMaskRegion(std::vector<uint8_t>* mask, int32_t width, int32_t height,
                                   const std::vector<float>& guide, const std::vector<uint8_t>* original,
                                   int32_t x, int32_t y, int32_t w, int32_t h,
                                   const std::vector<float>& coverage, int32_t mode, int32_t radius) {
    const size_t n = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    if (!mask || mask->size() != n || n == 0 || w < 1 || h < 1 || x < 0 || y < 0 || x + w > width ||
        y + h > height || coverage.size() != size_t(w) * size_t(h) || mode < 0 || mode > 2)
        return VX_LOG_EVENT(kVXErrInternal);
    std::vector<uint8_t> target;
    int32_t tx = x, ty = y, tw = w, th = h;
    if (mode == 1) {
        if (guide.size() != n || radius < 1) return VX_LOG_EVENT(kVXErrInternal);
        // The filter needs the window around the region.
        tx = std::max(0, x - 2 * radius);
        ty = std::max(0, y - 2 * radius);
        tw = std::min(width, x + w + 2 * radius) - tx;
        th = std::min(height, y + h + 2 * radius) - ty;
        std::vector<uint8_t> part(size_t(tw) * size_t(th));
        std::vector<float> partGuide(part.size());
        for (int32_t r = 0; r < th; ++r)
            for (int32_t c = 0; c < tw; ++c) {
                const size_t from = size_t(ty + r) * size_t(width) + size_t(tx + c);
                part[size_t(r) * size_t(tw) + size_t(c)] = (*mask)[from];
                partGuide[size_t(r) * size_t(tw) + size_t(c)] = guide[from];
            }
        if (VXResult err = VXEffectsGuidedFilterMask(part, partGuide, tw, th, radius, 1e-3, &target))
            return err;
    } else if (mode == 0 && (!original || original->size() != n)) {
        return VX_LOG_EVENT(kVXErrInternal);
    }
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            // Coverage is the share of the way to the goal: 200 towards 100 at 0.25 gives 175.
            // Zero leaves the byte as it was.
            const double k = std::clamp(double(coverage[size_t(r) * size_t(w) + size_t(c)]), 0.0, 1.0);
            if (k <= 0) continue;
            const size_t at = size_t(y + r) * size_t(width) + size_t(x + c);
            const double v = (*mask)[at];
            double goal = v;
            if (mode == 1)
                goal = target[size_t(y + r - ty) * size_t(tw) + size_t(x + c - tx)];
            else if (mode == 2)
                goal = v >= 128 ? 255 : 0;
            else
                goal = (*original)[at];
            (*mask)[at] = uint8_t(std::clamp(std::lround(v + (goal - v) * k), 0L, 255L));
        }
    return kVXNoErr;
}
