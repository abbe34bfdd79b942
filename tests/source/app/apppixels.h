#pragma once
// Pixel measures the application tests compare pictures by (for programs
// that link Qt's GUI module).

#include <QImage>
#include <QList>

#include <algorithm>
#include <cstdlib>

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

// The largest difference of two pictures of one size in any channel of any
// pixel, in levels (256 when their sizes differ).
inline int worstLevelDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace apptest
