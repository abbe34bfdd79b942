/*
 * Works out, for each pixel, the mean and the variance of the box around it and returns both as
 * new images with the input's bounds, depth and colour space. The samples go through a float
 * matrix scaled to 0 ... 1, two box filters give the mean of the values and of their squares, and
 * imageFromUnitMat writes each result back at the input's depth. The two outputs are handed over
 * together at the end, so an error leaves the caller with nulls.
 */
#include "vx/effects/VXEffectsLocalStats.h"

#include <opencv2/imgproc.hpp>

#include <exception>

#include "vx/core/VXLog.h"
#include "vx/effects/VXMatFromImage.h"

namespace {

// A matrix of samples 0 ... 1 (one channel a plane) written into a new
// image like `like` (its bounds, colour planes, depth), scaled by `gain`.
VXResult imageFromUnitMat(const cv::Mat& unit, VXImageRef like, int32_t planes, double gain,
                          VXImageRef* outImage) {
    const int32_t depth = VXImageGetDepth(like);
    const double full = depth == 16 ? 65535.0 : 255.0;
    cv::Mat samples;
    unit.convertTo(samples, CV_MAKETYPE(depth == 16 ? CV_16U : CV_8U, planes), full * gain);
    VXImageRef image = nullptr;
    const VXRect bounds = VXImageGetBounds(like);
    if (VXResult err = VXImageCreateWithParams2(bounds, depth, planes, VXImageGetColorSpaceType(like), 0,
                                                kVXImageInterleaved, &image))
        return VX_LOG_EVENT(err);
    // The owner holds the new image until the write has succeeded; only then does release() pass
    // it to the caller.
    VXImageOwner owner(image);
    if (VXResult err = VXImageWrite2(image, bounds, 0, planes - 1, samples.data, samples.step[0], 0))
        return VX_LOG_EVENT(err);
    *outImage = owner.release();
    return kVXNoErr;
}

} // namespace

VXResult VXEffectsBoxMeanVariance(VXImageRef image, int32_t radius, VXImageRef* outMean,
                                  VXImageRef* outVariance) {
    if (outMean) *outMean = nullptr;
    if (outVariance) *outVariance = nullptr;
    if (!image || !outMean || !outVariance || radius < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    const int32_t depth = VXImageGetDepth(image);
    if (depth != 8 && depth != 16) return VX_LOG_EVENT(kVXErrBadArgument);
    // A transparency plane is left out of the count, so an image with nothing but that plane is
    // refused.
    const int32_t planes = VXImageGetNumPlanes(image) - (VXImageGetTransparency(image) ? 1 : 0);
    if (planes < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    cv::Mat samples;
    if (VXResult err = MatFromImage(image, &samples, 1.0, planes - 1)) return err;
    try {
        cv::Mat unit;
        samples.convertTo(unit, CV_MAKETYPE(CV_32F, planes), 1.0 / (depth == 16 ? 65535.0 : 255.0));
        const cv::Size box(2 * radius + 1, 2 * radius + 1);
        cv::Mat mean, meanOfSquares;
        cv::boxFilter(unit, mean, CV_32F, box, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
        cv::boxFilter(unit.mul(unit), meanOfSquares, CV_32F, box, cv::Point(-1, -1), true,
                      cv::BORDER_REFLECT);
        // Rounding can leave a flat box a hair below zero.
        cv::Mat variance = cv::max(meanOfSquares - mean.mul(mean), 0.0);
        VXImageOwner meanImage, varianceImage;
        if (VXResult err = imageFromUnitMat(mean, image, planes, 1.0, meanImage.out())) return err;
        // Levels in 0 ... 1 have a variance of at most 0.25 (half zeros, half ones), so a gain of
        // 4 spreads it over the whole range: 0.25 becomes 255 at 8 bits.
        if (VXResult err = imageFromUnitMat(variance, image, planes, 4.0, varianceImage.out())) return err;
        *outMean = meanImage.release();
        *outVariance = varianceImage.release();
    } catch (const std::exception&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    return kVXNoErr;
}
