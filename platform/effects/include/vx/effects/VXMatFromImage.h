#pragma once
// An image of the core library as an OpenCV matrix, for the code that hands
// photos to OpenCV. Only OpenCV users include this header (it pulls in
// OpenCV's core); they link OpenCV's core themselves. The effects layer's
// other headers stay free of OpenCV.
//
// Any thread; the image is only read.

#include <opencv2/core.hpp>

#include <cstdint>
#include <exception>

#include "vx/core/VXLog.h"
#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

// Copies the planes 0 ... lastPlane (-1: every plane) of `image` into a new
// matrix of the image's size, one channel per plane, 8 or 16 bits as the
// image is (CV_8UC<n> or CV_16UC<n>), interleaved; `scale` multiplies every
// sample (1.0 copies them as they are, with saturation otherwise). 1005 for
// a null image or output, an empty image, or a plane range it lacks; the
// image reader's code when its samples cannot be read; 1002 when OpenCV
// cannot hold the matrix. Failures are logged where they are found.
inline VXResult MatFromImage(VXImageRef image, cv::Mat* outMatrix, double scale, int32_t lastPlane) {
    if (!image || !outMatrix) return VX_LOG_EVENT(kVXErrBadArgument);
    const int32_t width = VXImageGetWidth(image);
    const int32_t height = VXImageGetHeight(image);
    const int32_t planes = VXImageGetNumPlanes(image);
    const int32_t last = lastPlane < 0 ? planes - 1 : lastPlane;
    if (width <= 0 || height <= 0 || last < 0 || last >= planes || last + 1 > CV_CN_MAX)
        return VX_LOG_EVENT(kVXErrBadArgument);
    const int32_t depth = VXImageGetDepth(image) == 16 ? CV_16U : CV_8U;
    try {
        cv::Mat matrix(height, width, CV_MAKETYPE(depth, last + 1));
        const VXRect bounds = VXImageGetBounds(image);
        if (VXResult err = VXImageRead2(image, bounds, 0, last, matrix.data, matrix.step[0], 0))
            return VX_LOG_EVENT(err);
        if (scale != 1.0) matrix.convertTo(matrix, matrix.type(), scale);
        *outMatrix = std::move(matrix);
    } catch (const std::exception&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    return kVXNoErr;
}
