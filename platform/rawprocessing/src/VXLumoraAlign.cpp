#include "vx/rawprocessing/VXLumoraAlign.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>
#include <new>

#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/rawprocessing/VXRawThreads.h"
#include "VXLumoraImage.h"

namespace {

// Where the automatic reduction aims the longer side: the search's cost
// grows with the pixels, its precision stops improving well before full
// size (the finest level already resolves a fraction of a working pixel).
constexpr int kAutoLongSide = 1600;
// The coarsest level keeps at least this many pixels on its shorter side:
// below it the coefficient has too few samples to steer by.
constexpr int kMinLevelSide = 24;

using Mat3 = cv::Matx33d;

VXLumoraTransform fromMat3(const Mat3& m) {
    Mat3 n = m;
    if (std::abs(n(2, 2)) > 1e-12) n *= 1.0 / n(2, 2);
    return {n(0, 0), n(0, 1), n(0, 2), n(1, 0), n(1, 1), n(1, 2), n(2, 0), n(2, 1), n(2, 2)};
}
Mat3 scaleMat(double s) {
    return Mat3(s, 0, 0, 0, s, 0, 0, 0, 1);
}
Mat3 shiftMat(double dx, double dy) {
    return Mat3(1, 0, dx, 0, 1, dy, 0, 0, 1);
}

// The grey working image of `image` reduced by `factor` (area average).
cv::Mat workingGrey(VXImageRef image, double factor) {
    cv::Mat grey = VXLumoraGreyFloat(image);
    if (grey.empty() || factor <= 1.0) return grey;
    const int w = std::max(1, int(std::lround(grey.cols / factor)));
    const int h = std::max(1, int(std::lround(grey.rows / factor)));
    cv::Mat out;
    cv::resize(grey, out, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    return out;
}

// A pyramid of `levels` images, finest first, each half the one before.
std::vector<cv::Mat> pyramid(const cv::Mat& finest, int levels) {
    std::vector<cv::Mat> out{finest};
    for (int i = 1; i < levels; ++i) {
        cv::Mat next;
        cv::resize(out.back(), next,
                   cv::Size(std::max(1, out.back().cols / 2), std::max(1, out.back().rows / 2)), 0, 0,
                   cv::INTER_AREA);
        out.push_back(next);
    }
    return out;
}

// Scale of level `l` relative to the finest working image (continuous
// coordinates, pixel centres at .5).
double levelScale(const std::vector<cv::Mat>& pyr, int l) {
    return double(pyr[size_t(l)].cols) / double(pyr[0].cols);
}

struct ImageResult {
    Mat3 refToImage = Mat3::eye(); // at the finest working size, continuous coordinates
    double rho = 0;
    bool found = false;
    VXResult result = 0;
};

// Searches the warp that takes reference positions to this image's at the
// working size. Coordinates are continuous (pixel centres at .5); OpenCV's
// search works in pixel-index coordinates, so each call converts.
ImageResult alignOne(const VXImageAlignParams& p, const std::vector<cv::Mat>& refPyr,
                     const std::vector<cv::Mat>& imgPyr, const std::atomic<bool>* cancel) {
    ImageResult r;
    const int levels = int(std::min(refPyr.size(), imgPyr.size()));
    const int top = levels - 1;
    // Seed the translation by phase correlation at the coarsest level: ECC
    // alone converges only within a few pixels of the answer there.
    {
        const cv::Mat& a = refPyr[size_t(top)];
        const cv::Mat& b = imgPyr[size_t(top)];
        if (a.size() == b.size() && a.cols >= 8 && a.rows >= 8) {
            cv::Mat window;
            cv::createHanningWindow(window, a.size(), CV_32F);
            const cv::Point2d shift = cv::phaseCorrelate(a, b, window);
            if (std::isfinite(shift.x) && std::isfinite(shift.y)) r.refToImage = shiftMat(shift.x, shift.y);
        }
    }
    const int motion = std::clamp(p.motionType, 0, 3);
    const cv::TermCriteria criteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS,
                                    std::max(1, p.iterations), p.epsilon > 0 ? p.epsilon : 0.001);
    Mat3 current = r.refToImage; // continuous coordinates of the level being searched
    double currentScale = levelScale(refPyr, top);
    for (int l = top; l >= 0; --l) {
        if (cancel && cancel->load()) {
            r.result = kVXErrCancelled;
            return r;
        }
        const double s = levelScale(refPyr, l);
        // Carry the warp from the previous level's coordinates into this one's.
        const double k = s / currentScale;
        current = scaleMat(k) * current * scaleMat(1.0 / k);
        currentScale = s;
        const cv::Mat& tpl = refPyr[size_t(l)];
        const cv::Mat& inp = imgPyr[size_t(l)];
        if (std::min(tpl.cols, tpl.rows) < 8 || std::min(inp.cols, inp.rows) < 8) continue;
        const Mat3 idx = shiftMat(-0.5, -0.5) * current * shiftMat(0.5, 0.5);
        cv::Mat warp;
        if (motion == cv::MOTION_HOMOGRAPHY) {
            warp = cv::Mat(3, 3, CV_32F);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    warp.at<float>(i, j) = float(idx(i, j) / idx(2, 2));
        } else {
            warp = cv::Mat(2, 3, CV_32F);
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 3; ++j)
                    warp.at<float>(i, j) = float(idx(i, j));
        }
        try {
            const int filt = std::min(tpl.cols, tpl.rows) >= 64 ? 5 : 3;
            const double rho = cv::findTransformECC(tpl, inp, warp, motion, criteria, cv::noArray(), filt);
            if (!std::isfinite(rho)) continue;
            Mat3 found = Mat3::eye();
            for (int i = 0; i < warp.rows; ++i)
                for (int j = 0; j < 3; ++j)
                    found(i, j) = double(warp.at<float>(i, j));
            current = shiftMat(0.5, 0.5) * found * shiftMat(-0.5, -0.5);
            r.rho = rho;
            r.found = true;
        } catch (const cv::Exception&) {
            // The search diverged at this level (too little texture, or a
            // scene that does not match): keep what the coarser levels found.
        }
    }
    // Carry the warp to the finest working level when coarser levels ended it.
    const double k = 1.0 / currentScale;
    current = scaleMat(k) * current * scaleMat(1.0 / k);
    if (r.found)
        r.refToImage = current;
    else
        r.refToImage = Mat3::eye();
    return r;
}

} // namespace

void VXLumoraTransformPoint(const VXLumoraTransform& t, double x, double y, double* outX, double* outY) {
    const double w = t[6] * x + t[7] * y + t[8];
    const double inv = std::abs(w) > 1e-12 ? 1.0 / w : 1.0;
    if (outX) *outX = (t[0] * x + t[1] * y + t[2]) * inv;
    if (outY) *outY = (t[3] * x + t[4] * y + t[5]) * inv;
}

VXResult VXLumoraAlignImages(const VXImageAlignParams& params, const std::vector<VXImageRef>& images,
                             int32_t* referenceIndex, std::vector<VXLumoraTransform>* transforms,
                             std::vector<float>* scores, const std::atomic<bool>* cancel) {
    if (images.empty() || !referenceIndex || !transforms || !scores || params.pyramidLevels < 1 ||
        params.iterations < 1 || params.motionType < 0 || params.motionType > 3)
        return VX_LOG_EVENT(kVXErrBadArgument);
    for (VXImageRef image : images)
        if (!image || VXImageGetWidth(image) < 1 || VXImageGetHeight(image) < 1)
            return VX_LOG_EVENT(kVXErrBadArgument);
    const int n = int(images.size());
    const int ref = *referenceIndex >= 0 && *referenceIndex < n ? *referenceIndex : (n - 1) / 2;
    if (*referenceIndex >= n) return VX_LOG_EVENT(kVXErrBadArgument);
    VXRawUseThreadRule();

    try {
        // One reduction for all, from the reference: images of one scene at
        // different sizes then meet at the same working scale.
        const int refW = VXImageGetWidth(images[size_t(ref)]);
        const int refH = VXImageGetHeight(images[size_t(ref)]);
        const double factor = params.depth > 0 ? double(params.depth)
                                               : std::max(1.0, double(std::max(refW, refH)) / kAutoLongSide);
        cv::Mat refWork = workingGrey(images[size_t(ref)], factor);
        if (refWork.empty()) return VX_LOG_EVENT(kVXErrBadArgument);
        int levels = 1;
        while (levels < params.pyramidLevels &&
               std::min(refWork.cols, refWork.rows) >> levels >= kMinLevelSide)
            ++levels;
        const std::vector<cv::Mat> refPyr = pyramid(refWork, levels);

        std::vector<VXLumoraTransform> outT(size_t(n), kVXLumoraIdentity);
        std::vector<float> outS(size_t(n), 1.0f);
        std::vector<VXResult> codes(size_t(n), 0);
        outS[size_t(ref)] = 0.0f;
        // Images are independent: one part a thread, a few at a time (each
        // search holds two pyramids).
        const int parts = std::max(1, std::min(n - 1, int(std::thread::hardware_concurrency())));
        std::atomic<int> next{0};
        VXThreads::runParts(parts, "VXLumoraAlignImages", [&](int) {
            for (;;) {
                const int i = next.fetch_add(1);
                if (i >= n) return;
                if (i == ref) continue;
                if (cancel && cancel->load()) {
                    codes[size_t(i)] = kVXErrCancelled;
                    continue;
                }
                try {
                    VXImageRef image = images[size_t(i)];
                    const int w = VXImageGetWidth(image), h = VXImageGetHeight(image);
                    // Every image is brought to the reference's working grid, so
                    // frames of one scene at another resolution start aligned.
                    cv::Mat work = VXLumoraGreyFloat(image);
                    if (work.empty()) {
                        codes[size_t(i)] = kVXErrBadArgument;
                        continue;
                    }
                    if (work.size() != refWork.size()) {
                        cv::Mat resized;
                        const bool shrinking = work.cols > refWork.cols;
                        cv::resize(work, resized, refWork.size(), 0, 0,
                                   shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
                        work = resized;
                    }
                    const std::vector<cv::Mat> imgPyr = pyramid(work, levels);
                    ImageResult res = alignOne(params, refPyr, imgPyr, cancel);
                    if (res.result) {
                        codes[size_t(i)] = res.result;
                        continue;
                    }
                    const double sImgX = double(work.cols) / w, sImgY = double(work.rows) / h;
                    // Working reference → working image, made full size on both
                    // ends, then inverted: this image's positions → reference's.
                    const Mat3 toImage(1.0 / sImgX, 0, 0, 0, 1.0 / sImgY, 0, 0, 0, 1);
                    const Mat3 fromRef(double(refWork.cols) / refW, 0, 0, 0, double(refWork.rows) / refH, 0,
                                       0, 0, 1);
                    const Mat3 full = toImage * res.refToImage * fromRef;
                    const Mat3 inv = full.inv();
                    bool finite = true;
                    for (int k = 0; k < 9; ++k)
                        finite = finite && std::isfinite(inv.val[k]);
                    if (res.found && finite) {
                        outT[size_t(i)] = fromMat3(inv);
                        outS[size_t(i)] = float(std::clamp(1.0 - res.rho, 0.0, 1.0));
                    }
                } catch (const std::bad_alloc&) {
                    codes[size_t(i)] = kVXErrNoMemory;
                } catch (const cv::Exception&) {
                    codes[size_t(i)] = kVXErrNoMemory;
                }
            }
        });
        for (VXResult code : codes)
            if (code == kVXErrCancelled) return kVXErrCancelled;
        for (VXResult code : codes)
            if (code) return VX_LOG_EVENT(code);
        *transforms = std::move(outT);
        *scores = std::move(outS);
        *referenceIndex = ref;
        return 0;
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    } catch (const cv::Exception&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
}
