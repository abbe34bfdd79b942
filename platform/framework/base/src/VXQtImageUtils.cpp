/*
 * Moves pictures and colours between the VX imaging types and Qt's. Two converters, one for each
 * direction, carry the pixels as 8-bit samples, and the aspect correction passes through both so
 * that Qt can do the scaling. The placeholder picture is painted with Qt and then takes the same
 * way back. Image references returned here belong to the caller, who must release them. Colours go
 * through a one-pixel image and a pair of profiles, which are the only state kept between calls.
 */
#include "vx/framework/VXQtImageUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include "vx/core/VXLog.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace {

// One colour through a conversion between two standard profiles, on a
// one-pixel 16-bit image. The profiles are made once a process.
QColor convertColor(const QColor& color, uint32_t from, uint32_t to) {
    if (!color.isValid()) return color;
    struct Profiles {
        VXColorProfileOwner srgb, working;
        VXResult error = kVXNoErr;
        Profiles() {
            error = VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out());
            if (!error) error = VXColorProfileCreateStandard(kVXColorProfileProPhoto22, working.out());
        }
    };
    // Built on the first call, and the outcome is kept: if a profile could not be made, every
    // later call logs the error and returns its colour unchanged.
    static const Profiles profiles;
    if (profiles.error) {
        VXLogWithParams(kVXLogError, "VXQtImageUtils", profiles.error,
                        "convertColor() the sRGB or working profile could not be made");
        return color;
    }
    // Only sRGB is told apart; any other constant, for either end, selects the working profile.
    VXColorProfileRef source = from == kVXColorProfileSRGB ? profiles.srgb.get() : profiles.working.get();
    VXColorProfileRef target = to == kVXColorProfileSRGB ? profiles.srgb.get() : profiles.working.get();
    // The image is laid over this array and the conversion runs in place, so the result is read
    // back from here. The array is declared before the image and so outlives it.
    uint16_t pixel[3] = {0, 0, 0};
    const QRgba64 in = color.rgba64();
    pixel[0] = in.red();
    pixel[1] = in.green();
    pixel[2] = in.blue();
    const VXRect one{0, 0, 1, 1};
    VXImageOwner image;
    VXResult err = VXImageCreateMemory(one, 16, 3, kVXColorSpaceRGB, 0, pixel, 0, image.out());
    if (!err) err = VXColorProfileConvertProfile2(source, target, image.get(), image.get(), one, 1, 0);
    if (err) {
        VXLogWithParams(kVXLogError, "VXQtImageUtils", err, "convertColor() the colour was not converted");
        return color;
    }
    // Alpha takes no part in the conversion and is copied from the input.
    return QColor(QRgba64::fromRgba64(pixel[0], pixel[1], pixel[2], in.alpha()));
}

// An 8-bit sample of an 8- or 16-bit one.
inline uint8_t sample8(const uint8_t* p, int32_t depth) {
    if (depth == 16) {
        uint16_t v;
        // Copied rather than cast, since the pointer need not be aligned for 16-bit reads.
        std::memcpy(&v, p, 2);
        // Rounds to the nearest step: 65535 gives 255, 32768 gives 128, 128 gives 0 and 129 gives
        // 1. The largest sum still fits 32 bits.
        return uint8_t((uint32_t(v) * 255u + 32767u) / 65535u);
    }
    return *p;
}

} // namespace

// Every failure returns a null QImage, so callers test isNull().
QImage VXQtImageUtils::createQImageFromVXImage(VXImageRef image) {
    if (!image) return QImage();
    VXImageOwner eight;
    // Other depths go through an 8-bit copy. From then on image only borrows from eight, which
    // must live until the pixels are read.
    if (VXImageGetDepth(image) != 8 && VXImageGetDepth(image) != 16) {
        if (VXImageConvertToDepth(image, 8, eight.out()) != kVXNoErr) return QImage();
        image = eight.get();
    }
    const VXRect b = VXImageGetBounds(image);
    const int32_t depth = VXImageGetDepth(image);
    const int32_t planes = VXImageGetNumPlanes(image);
    const int32_t alpha = VXImageGetTransparency(image);
    // The transparency value counts as planes: four planes with one of alpha leave three colours,
    // two with one leave grey. Other colour counts are refused below.
    const int32_t colours = planes - alpha;
    if (b.width <= 0 || b.height <= 0 || (depth != 8 && depth != 16) || (colours != 1 && colours != 3))
        return QImage();
    QImage out(b.width, b.height, alpha > 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull()) return QImage();
    const size_t step = VXImageGetColBytes(image);
    for (int32_t y = 0; y < b.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uint8_t* p[4] = {};
        // Each plane has its own start pointer and shares the column step, so the loop does not
        // depend on how the planes are laid out. The image's bounds may start away from zero,
        // while the QImage's rows start at 0.
        for (int32_t c = 0; c < planes && c < 4; ++c)
            p[c] = VXImageGetSamplePointer(image, b.x, b.y + y, c);
        if (!p[0]) return QImage();
        for (int32_t x = 0; x < b.width; ++x) {
            const size_t at = size_t(x) * step;
            const uint8_t r = sample8(p[0] + at, depth);
            // Grey images repeat their single sample in green and blue.
            const uint8_t g = colours == 3 && p[1] ? sample8(p[1] + at, depth) : r;
            const uint8_t bl = colours == 3 && p[2] ? sample8(p[2] + at, depth) : r;
            const uint8_t a = alpha > 0 && p[colours] ? sample8(p[colours] + at, depth) : 255;
            row[x] = qRgba(r, g, bl, a);
        }
    }
    return out;
}

VXResult VXQtImageUtils::createVXImageFromQImage(const QImage& image, VXImageRef* outImage) {
    if (!outImage) return kVXErrBadArgument;
    *outImage = nullptr;
    if (image.isNull()) return kVXErrBadArgument;
    const bool alpha = image.hasAlphaChannel();
    // Whatever the source format, each pixel is now one 32-bit QRgb with alpha not multiplied in,
    // which the cast in the loop relies on.
    const QImage src = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const VXRect bounds{image.offset().x(), image.offset().y(), src.width(), src.height()};
    VXImageOwner made;
    if (VXResult err = VXImageCreateWithParams2(bounds, 8, alpha ? 4 : 3, kVXColorSpaceRGB, alpha ? 1 : 0,
                                                kVXImageInterleaved, made.out()))
        return err;
    const size_t step = VXImageGetColBytes(made.get());
    for (int32_t y = 0; y < bounds.height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        uint8_t* o = VXImageGetSamplePointer(made.get(), bounds.x, bounds.y + y, 0);
        if (!o) return kVXErrInternal;
        // Writing o[0] to o[3] from one pointer works because the image was created interleaved.
        for (int32_t x = 0; x < bounds.width; ++x, o += step) {
            o[0] = uint8_t(qRed(in[x]));
            o[1] = uint8_t(qGreen(in[x]));
            o[2] = uint8_t(qBlue(in[x]));
            if (alpha) o[3] = uint8_t(qAlpha(in[x]));
        }
    }
    *outImage = made.release();
    return kVXNoErr;
}

// The result is always a reference of the caller's own, either the same image retained or a new
// one; null comes back only for a null image.
VXImageRef VXQtImageUtils::correctAspectRatio(VXImageRef image, int32_t width, int32_t height,
                                              double tolerance) {
    if (!image) return nullptr;
    const int32_t w = VXImageGetWidth(image);
    const int32_t h = VXImageGetHeight(image);
    if (width <= 0 || height <= 0 || w <= 0 || h <= 0) return VXImageRetain(image);
    const double photo = double(width) / height;
    const double own = double(w) / h;
    // The tolerance is relative to the wanted ratio: 1.49 against 1.5 differs by about 0.0067 and
    // passes at 0.01.
    if (std::abs(own - photo) / photo <= tolerance) return VXImageRetain(image);
    const int32_t longer = std::max(w, h);
    // The longer side is kept and the other follows the ratio: a 160 x 120 image for a 6000 x 4000
    // photo becomes 160 x 107. The minimum of 1 keeps extreme ratios from rounding to an empty
    // size.
    QSize target = photo >= 1.0 ? QSize(longer, std::max(1, int(std::lround(longer / photo))))
                                : QSize(std::max(1, int(std::lround(longer * photo))), longer);
    const QImage scaled = VXQtImageUtils::createQImageFromVXImage(image).scaled(target, Qt::IgnoreAspectRatio,
                                                                                Qt::SmoothTransformation);
    // A failed conversion to QImage also ends here, since a null QImage stays null when scaled and
    // is then refused; the caller gets the unscaled image.
    VXImageRef out = nullptr;
    if (VXQtImageUtils::createVXImageFromQImage(scaled, &out) != kVXNoErr || !out)
        return VXImageRetain(image);
    return out;
}

bool VXQtImageUtils::isThumbnail(VXImageRef image) {
    // Both sides count, and 160 itself is included: 160 x 161 is no thumbnail.
    return image && VXImageGetWidth(image) <= 160 && VXImageGetHeight(image) <= 160;
}

QColor VXQtImageUtils::displayColorFromWorkingColor(const QColor& working) {
    return convertColor(working, kVXColorProfileProPhoto22, kVXColorProfileSRGB);
}

QColor VXQtImageUtils::workingColorFromDisplayColor(const QColor& display) {
    return convertColor(display, kVXColorProfileSRGB, kVXColorProfileProPhoto22);
}

VXImageRef VXQtImageUtils::createUnavailableImage(const QString& reason) {
    QImage image(QStringLiteral(":/VXWidgets/TessolImageUnavailable"));
    if (image.isNull()) {
        // Drawn when the widget library has no picture of its own: a frame
        // with a sun and hills, crossed out.
        image = QImage(384, 288, QImage::Format_RGB32);
        image.fill(QColor(38, 38, 38));
        // This painter ends with the block, before the picture is read below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(150, 150, 150), 8));
        p.setBrush(QColor(70, 70, 70));
        p.drawRoundedRect(QRectF(12, 12, 360, 264), 20, 20);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(135, 114), 24, 24);
        QPolygonF hill;
        hill << QPointF(60, 240) << QPointF(165, 144) << QPointF(240, 210) << QPointF(285, 174)
             << QPointF(330, 240);
        p.drawPolyline(hill);
        p.setPen(QPen(QColor(210, 70, 60), 14, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(90, 60), QPointF(294, 228));
        p.drawLine(QPointF(294, 60), QPointF(90, 228));
    }
    if (!reason.isEmpty()) {
        // A band under the picture, wide enough for the words at a size that
        // stays legible when the view fits the whole placeholder.
        QFont font;
        // The drawn picture, 288 high, gives 24 pixels. Font measuring needs a running
        // QGuiApplication.
        font.setPixelSize(std::max(18, image.height() / 12));
        const QFontMetrics metrics(font);
        // Long reasons widen the frame: a 500-pixel text gives 540, and the 384-pixel picture then
        // starts at x = 78.
        const int width = std::max(image.width(), metrics.horizontalAdvance(reason) + 40);
        const int band = metrics.height() * 2;
        QImage framed(width, image.height() + band, QImage::Format_RGB32);
        // The corner pixel's colour continues the picture's background into the band and the side
        // strips.
        framed.fill(image.pixel(0, 0));
        QPainter p(&framed);
        p.drawImage((width - image.width()) / 2, 0, image);
        p.setFont(font);
        p.setPen(QColor(220, 220, 220));
        p.drawText(QRect(0, image.height(), width, band), Qt::AlignCenter, reason);
        // Drawing must be finished before framed is shared with image.
        p.end();
        image = framed;
    }
    VXImageRef out = nullptr;
    if (createVXImageFromQImage(image, &out) != kVXNoErr) return nullptr;
    return out;
}
