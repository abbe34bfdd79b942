#pragma once
// The face photos of tests/fixtures/faces, and how the retouch tests
// compare a result with its source: a photo read back through the
// application's own readers (Qt reads no PSD or TIFF here) as 8-bit RGB,
// and the mean difference of two such images over a rectangle.

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdlib>
#include <vector>

#include "vx/document/VXDoc.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"

namespace scalora_test {

inline QString facePhoto(const QString& name) {
    const char* dir = std::getenv("SCALORA_SOURCE_DIR");
    return QString::fromLocal8Bit(dir ? dir : ".") + "/tests/fixtures/faces/" + name;
}

// Mean absolute difference of two images over a rectangle (8-bit RGB).
inline double meanDiff(const QImage& a, const QImage& b, const QRect& r) {
    double sum = 0;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            ++n;
        }
    return n ? sum / (3.0 * n) : 0;
}

// A saved photo as 8-bit RGB; a null image when it cannot be read.
inline QImage readBack(const QString& path) {
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, doc.out()) != kVXNoErr)
        return {};
    VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc.get());
    if (!image || VXImageGetNumPlanes(image) < 3) return {};
    const VXRect bounds = VXImageGetBounds(image);
    const bool wide = VXImageGetDepth(image) == 16;
    std::vector<uint8_t> bytes(size_t(bounds.width) * bounds.height * 3 * (wide ? 2 : 1));
    const size_t rowBytes = size_t(bounds.width) * 3 * (wide ? 2 : 1);
    if (VXImageRead2(image, bounds, 0, 2, bytes.data(), rowBytes, 0) != kVXNoErr) return {};
    QImage out(bounds.width, bounds.height, QImage::Format_RGB32);
    for (int y = 0; y < bounds.height; ++y)
        for (int x = 0; x < bounds.width; ++x) {
            int c[3];
            for (int k = 0; k < 3; ++k) {
                const size_t i = size_t(y) * rowBytes + (size_t(x) * 3 + k) * (wide ? 2 : 1);
                c[k] = wide ? (bytes[i] | (bytes[i + 1] << 8)) / 257 : bytes[i];
            }
            out.setPixel(x, y, qRgb(c[0], c[1], c[2]));
        }
    return out;
}

} // namespace scalora_test
