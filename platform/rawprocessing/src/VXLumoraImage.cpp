/*
 * Turns an image's colour planes into OpenCV matrices, as scaled floats or as the samples' own
 * integers. The two float conversions share one template that checks the image, gathers row
 * pointers and hands each pixel to a callback; the integer conversion repeats that walk itself so
 * that no value passes through a float. In both walks the calling thread collects every sample
 * pointer before the parallel loop starts, so a failed lookup gives an empty matrix rather than a
 * partly filled one.
 */
#include "VXLumoraImage.h"

#include <algorithm>
#include <vector>

#include "vx/imaging/VXImagingTypes.h"

namespace {

// Reads pixel rows through the sample pointers, so interleaved and planar
// images alike; `fn(row, x, values, colourPlanes)` gets the samples in 0 ... 1.
template <class Fn> bool forEachPixel(VXImageRef image, Fn&& fn) {
    const int w = VXImageGetWidth(image), h = VXImageGetHeight(image);
    // Transparency is taken off the plane count, so RGB with alpha gives 4 - 1 = 3 and grey with
    // alpha gives 1. The subtraction relies on the colour planes coming first.
    const int planes = VXImageGetNumPlanes(image) - VXImageGetTransparency(image);
    if (w < 1 || h < 1 || planes < 1) return false;
    const VXRect b = VXImageGetBounds(image);
    const bool sixteen = VXImageGetPlaneBytes(image) == 2;
    const size_t col = VXImageGetColBytes(image);
    const float scale = sixteen ? 1.0f / 65535.0f : 1.0f / 255.0f;
    const int used = std::min(planes, 3);
    // The rows' sample pointers first (on this thread), then the rows in
    // bands on OpenCV's threads.
    std::vector<const uint8_t*> rows(size_t(h) * 3, nullptr);
    for (int y = 0; y < h; ++y)
        for (int c = 0; c < used; ++c) {
            // The stride stays 3 even when fewer planes are used: row 2, plane 1 is at index 7.
            // Unused slots stay null and must not be read.
            rows[size_t(y) * 3 + size_t(c)] = VXImageGetSamplePointer(image, b.x, b.y + y, c);
            if (!rows[size_t(y) * 3 + size_t(c)]) return false;
        }
    // fn runs on several threads at once, so it may write only to its own pixel. The call returns
    // after all bands finish, which keeps the captured references valid.
    cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& range) {
        for (int y = range.start; y < range.end; ++y) {
            const uint8_t* const* p = &rows[size_t(y) * 3];
            for (int x = 0; x < w; ++x) {
                // Only the first `used` entries are set; callbacks must check `used` before
                // reading v[1] or v[2].
                float v[3];
                for (int c = 0; c < used; ++c) {
                    const uint8_t* s = p[c] + size_t(x) * col;
                    v[c] = sixteen ? float(*reinterpret_cast<const uint16_t*>(s)) * scale : float(*s) * scale;
                }
                fn(y, x, v, used);
            }
        }
    });
    return true;
}

} // namespace

cv::Mat VXLumoraGreyFloat(VXImageRef image) {
    if (!image) return {};
    cv::Mat out(VXImageGetHeight(image), VXImageGetWidth(image), CV_32F);
    const bool lab = VXImageGetColorSpaceType(image) == kVXColorSpaceLab;
    const bool ok = forEachPixel(image, [&](int y, int x, const float* v, int used) {
        float g = v[0];
        // For example, 0.2, 0.5 and 0.8 give 0.5. With one or two colour planes the first alone is
        // taken.
        if (used == 3 && !lab) g = (v[0] + v[1] + v[2]) * (1.0f / 3.0f);
        out.at<float>(y, x) = g;
    });
    return ok ? out : cv::Mat();
}

cv::Mat VXLumoraRgbSamples(VXImageRef image) {
    if (!image) return {};
    const int w = VXImageGetWidth(image), h = VXImageGetHeight(image);
    const int planes = VXImageGetNumPlanes(image) - VXImageGetTransparency(image);
    if (w < 1 || h < 1 || planes < 1) return {};
    const VXRect b = VXImageGetBounds(image);
    const bool sixteen = VXImageGetPlaneBytes(image) == 2;
    const size_t col = VXImageGetColBytes(image);
    const int used = std::min(planes, 3);
    std::vector<const uint8_t*> rows(size_t(h) * 3, nullptr);
    for (int y = 0; y < h; ++y)
        for (int c = 0; c < used; ++c) {
            rows[size_t(y) * 3 + size_t(c)] = VXImageGetSamplePointer(image, b.x, b.y + y, c);
            if (!rows[size_t(y) * 3 + size_t(c)]) return {};
        }
    cv::Mat out(h, w, sixteen ? CV_16UC3 : CV_8UC3);
    cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& range) {
        for (int y = range.start; y < range.end; ++y) {
            const uint8_t* const* p = &rows[size_t(y) * 3];
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    // With fewer than three colour planes, plane 0 fills all three channels,
                    // matching the float version.
                    const uint8_t* s = p[used == 3 ? c : 0] + size_t(x) * col;
                    if (sixteen)
                        out.ptr<uint16_t>(y)[size_t(x) * 3 + size_t(c)] =
                            *reinterpret_cast<const uint16_t*>(s);
                    else
                        out.ptr<uint8_t>(y)[size_t(x) * 3 + size_t(c)] = *s;
                }
        }
    });
    return out;
}

cv::Mat VXLumoraRgbFloat(VXImageRef image) {
    if (!image) return {};
    cv::Mat out(VXImageGetHeight(image), VXImageGetWidth(image), CV_32FC3);
    const bool ok = forEachPixel(image, [&](int y, int x, const float* v, int used) {
        cv::Vec3f& o = out.at<cv::Vec3f>(y, x);
        o = used == 3 ? cv::Vec3f(v[0], v[1], v[2]) : cv::Vec3f(v[0], v[0], v[0]);
    });
    return ok ? out : cv::Mat();
}
