#include "vx/framework/VXQtImageUtils.h"

#include <cmath>
#include <cstring>

#include "vx/imaging/VXImage.h"

namespace {

// An 8-bit sample of an 8- or 16-bit one.
inline uint8_t sample8(const uint8_t* p, int32_t depth) {
    if (depth == 16) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return uint8_t((uint32_t(v) * 255u + 32767u) / 65535u);
    }
    return *p;
}

} // namespace

QImage VXQtImageUtils::createQImageFromVXImage(VXImageRef image) {
    if (!image) return QImage();
    VXImageOwner eight;
    if (VXImageGetDepth(image) != 8 && VXImageGetDepth(image) != 16) {
        if (VXImageConvertToDepth(image, 8, eight.out()) != kVXNoErr) return QImage();
        image = eight.get();
    }
    const VXRect b = VXImageGetBounds(image);
    const int32_t depth = VXImageGetDepth(image);
    const int32_t planes = VXImageGetNumPlanes(image);
    const int32_t alpha = VXImageGetTransparency(image);
    const int32_t colours = planes - alpha;
    if (b.width <= 0 || b.height <= 0 || (depth != 8 && depth != 16) || (colours != 1 && colours != 3))
        return QImage();
    QImage out(b.width, b.height, alpha > 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull()) return QImage();
    const size_t step = VXImageGetColBytes(image);
    for (int32_t y = 0; y < b.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uint8_t* p[4] = {};
        for (int32_t c = 0; c < planes && c < 4; ++c)
            p[c] = VXImageGetSamplePointer(image, b.x, b.y + y, c);
        if (!p[0]) return QImage();
        for (int32_t x = 0; x < b.width; ++x) {
            const size_t at = size_t(x) * step;
            const uint8_t r = sample8(p[0] + at, depth);
            const uint8_t g = colours == 3 && p[1] ? sample8(p[1] + at, depth) : r;
            const uint8_t bl = colours == 3 && p[2] ? sample8(p[2] + at, depth) : r;
            const uint8_t a = alpha > 0 && p[colours] ? sample8(p[colours] + at, depth) : 255;
            row[x] = qRgba(r, g, bl, a);
        }
    }
    return out;
}

VXImageRef VXQtImageUtils::createVXImageFromQImage(const QImage& source) {
    if (source.isNull()) return nullptr;
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    VXImageRef image = nullptr;
    if (VXImageCreateWithParams2({0, 0, rgb.width(), rgb.height()}, 8, 3, kVXColorSpaceRGB, 0,
                                 kVXImageInterleaved, &image))
        return nullptr;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            for (int c = 0; c < 3; ++c)
                *VXImageGetSamplePointer(image, x, y, c) = line[x * 3 + c];
    }
    return image;
}

VXImageRef VXQtImageUtils::correctAspectRatio(VXImageRef image, int32_t width, int32_t height,
                                              double tolerance) {
    if (!image) return nullptr;
    const int32_t w = VXImageGetWidth(image);
    const int32_t h = VXImageGetHeight(image);
    if (width <= 0 || height <= 0 || w <= 0 || h <= 0) return VXImageRetain(image);
    const double photo = double(width) / height;
    const double own = double(w) / h;
    if (std::abs(own - photo) / photo <= tolerance) return VXImageRetain(image);
    const int32_t longer = std::max(w, h);
    QSize target = photo >= 1.0 ? QSize(longer, std::max(1, int(std::lround(longer / photo))))
                                : QSize(std::max(1, int(std::lround(longer * photo))), longer);
    const QImage scaled = VXQtImageUtils::createQImageFromVXImage(image).scaled(target, Qt::IgnoreAspectRatio,
                                                                                Qt::SmoothTransformation);
    VXImageRef out = VXQtImageUtils::createVXImageFromQImage(scaled);
    return out ? out : VXImageRetain(image);
}

bool VXQtImageUtils::isThumbnail(VXImageRef image) {
    return image && VXImageGetWidth(image) <= 160 && VXImageGetHeight(image) <= 160;
}
