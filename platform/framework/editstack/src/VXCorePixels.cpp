#include "VXCorePixels.h"

#include <algorithm>
#include <new>

#include "vx/core/VXLog.h"

VXResult vxReadPixels(VXImageRef image, const VXRect& rect, VXCorePixels* out) {
    if (!image || !out || VXRectEmpty(rect)) return VX_LOG_EVENT(kVXErrInternal);
    out->width = rect.width;
    out->height = rect.height;
    out->planes = VXImageGetNumPlanes(image);
    out->hasAlpha = VXImageGetTransparency(image) > 0;
    const size_t count = size_t(rect.width) * size_t(rect.height) * size_t(out->planes);
    try {
        out->samples.assign(count, 0);
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    if (VXImageGetPlaneBytes(image) == 2) {
        return VXImageRead2(image, rect, 0, -1, out->samples.data(), 0, 0);
    }
    std::vector<uint8_t> bytes;
    try {
        bytes.assign(count, 0);
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    const VXResult err = VXImageRead2(image, rect, 0, -1, bytes.data(), 0, 0);
    if (err) return err;
    for (size_t i = 0; i < count; ++i)
        out->samples[i] = uint16_t(bytes[i] * 257);
    return kVXNoErr;
}

VXResult vxWritePixels(VXImageRef image, const VXRect& rect, const VXCorePixels& pixels) {
    if (!image || pixels.planes != VXImageGetNumPlanes(image) || rect.width != pixels.width ||
        rect.height != pixels.height)
        return VX_LOG_EVENT(kVXErrInternal);
    if (VXImageGetPlaneBytes(image) == 2)
        return VXImageWrite2(image, rect, 0, -1, pixels.samples.data(), 0, 0);
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(pixels.samples.size());
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t((uint32_t(pixels.samples[i]) * 255 + 32767) / 65535);
    return VXImageWrite2(image, rect, 0, -1, bytes.data(), 0, 0);
}

VXResult vxCreateImageLike(VXImageRef like, const VXRect& bounds, VXImageRef* outImage) {
    if (!like || !outImage) return VX_LOG_EVENT(kVXErrInternal);
    return VXImageCreateWithParams2(bounds, VXImageGetDepth(like), VXImageGetNumPlanes(like),
                                    VXImageGetColorSpaceType(like), VXImageGetTransparency(like),
                                    kVXImageInterleaved, outImage);
}

void vxBoxBlur(const VXCorePixels& in, int32_t r, VXCorePixels* out) {
    *out = in;
    if (r <= 0 || in.width == 0 || in.height == 0) return;
    const int32_t w = in.width, h = in.height, p = in.planes, cp = in.colorPlanes();
    const double norm = 1.0 / double(2 * r + 1);
    VXCorePixels tmp = in;
    // Horizontal pass: a running sum over clamped neighbours.
    for (int32_t y = 0; y < h; ++y) {
        const uint16_t* src = in.row(y);
        uint16_t* dst = tmp.row(y);
        for (int32_t c = 0; c < cp; ++c) {
            double sum = 0;
            for (int32_t k = -r; k <= r; ++k)
                sum += src[size_t(std::clamp(k, 0, w - 1)) * p + c];
            for (int32_t x = 0; x < w; ++x) {
                dst[size_t(x) * p + c] = vxClamp16(sum * norm);
                const int32_t add = std::min(x + r + 1, w - 1), sub = std::max(x - r, 0);
                sum += double(src[size_t(add) * p + c]) - double(src[size_t(sub) * p + c]);
            }
        }
    }
    // Vertical pass.
    for (int32_t x = 0; x < w; ++x) {
        for (int32_t c = 0; c < cp; ++c) {
            double sum = 0;
            for (int32_t k = -r; k <= r; ++k)
                sum += tmp.row(std::clamp(k, 0, h - 1))[size_t(x) * p + c];
            for (int32_t y = 0; y < h; ++y) {
                out->row(y)[size_t(x) * p + c] = vxClamp16(sum * norm);
                const int32_t add = std::min(y + r + 1, h - 1), sub = std::max(y - r, 0);
                sum += double(tmp.row(add)[size_t(x) * p + c]) - double(tmp.row(sub)[size_t(x) * p + c]);
            }
        }
    }
}
