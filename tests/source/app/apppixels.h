#pragma once
// Pixel measures the application tests compare pictures by (for programs
// that link Qt's GUI module).

#include <QImage>
#include <QList>

#include <algorithm>

namespace apptest {

// The mean of each channel (red, green, blue) over a picture.
inline QList<double> meanRGB(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            sum[0] += qRed(p);
            sum[1] += qGreen(p);
            sum[2] += qBlue(p);
        }
    const double n = std::max(1, rgb.width() * rgb.height());
    return {sum[0] / n, sum[1] / n, sum[2] / n};
}

} // namespace apptest
