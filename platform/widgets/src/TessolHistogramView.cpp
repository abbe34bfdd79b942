/*
 * Counts the red, green and blue levels of an image and draws them as three overlapping filled
 * curves. setImage() clears the counts, samples the image on a regular grid and asks for a
 * repaint; paintEvent() works from the counts alone, so the image itself is not kept.
 */
#include "vx/widgets/TessolHistogramView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxSamples = 250000;

} // namespace

TessolHistogramView::TessolHistogramView(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(80);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TessolHistogramView::setImage(const QImage& image) {
    for (auto& channel : mCounts)
        channel.fill(0);
    mSamples = 0;
    if (!image.isNull()) {
        // The usual 32-bit formats are read row by row; any other through
        // QImage::pixel on the grid alone (never a converted copy of a
        // large picture).
        const QImage::Format format = image.format();
        const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                            format == QImage::Format_ARGB32_Premultiplied;
        const bool premultiplied = format == QImage::Format_ARGB32_Premultiplied;
        const bool alpha = image.hasAlphaChannel();
        const int64_t pixels = int64_t(image.width()) * image.height();
        // The grid step keeps large images to about kMaxSamples: 6000 x 4000 is 24,000,000 pixels,
        // 96 times the limit, so the step is 10 and 600 x 400 = 240,000 samples are read.
        const int step =
            pixels > kMaxSamples ? int(std::ceil(std::sqrt(double(pixels) / double(kMaxSamples)))) : 1;
        for (int y = step / 2; y < image.height(); y += step) {
            const auto* row = direct ? reinterpret_cast<const QRgb*>(image.constScanLine(y)) : nullptr;
            for (int x = step / 2; x < image.width(); x += step) {
                QRgb p = row ? row[x] : image.pixel(x, y);
                // Transparent pixels are no part of the picture.
                if (alpha && qAlpha(p) == 0) continue;
                // Premultiplied values are too dark where a pixel is partly transparent, so the
                // real colour is worked out before counting.
                if (premultiplied) p = qUnpremultiply(p);
                ++mCounts[0][size_t(qRed(p))];
                ++mCounts[1][size_t(qGreen(p))];
                ++mCounts[2][size_t(qBlue(p))];
                ++mSamples;
            }
        }
    }
    update();
}

void TessolHistogramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(32, 32, 34));
    if (mSamples == 0) return;
    uint32_t tallest = 1;
    // One scale for the three channels keeps them comparable. Levels 0 and 255 are left out, since
    // a clipped image would pile up there and flatten the rest; they are cut off at full height
    // below.
    for (const auto& channel : mCounts)
        tallest = std::max(tallest, *std::max_element(channel.begin() + 1, channel.end() - 1));
    const QRectF area = QRectF(rect()).adjusted(2, 4, -2, -2);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Overlapping colours add up, so where the three curves meet the sum passes 255 in red, green
    // and blue and shows white.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    const QColor colours[3] = {QColor(200, 40, 40), QColor(40, 200, 40), QColor(40, 80, 220)};
    for (size_t c = 0; c < 3; ++c) {
        QPainterPath path;
        path.moveTo(area.left(), area.bottom());
        for (int level = 0; level < 256; ++level) {
            const double share = std::min(1.0, double(mCounts[c][size_t(level)]) / double(tallest));
            path.lineTo(area.left() + area.width() * level / 255.0, area.bottom() - area.height() * share);
        }
        path.lineTo(area.right(), area.bottom());
        path.closeSubpath();
        painter.fillPath(path, colours[c]);
    }
}
