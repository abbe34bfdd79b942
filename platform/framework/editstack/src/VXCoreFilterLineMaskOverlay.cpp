/*
 * Draws a line mask over the view: the outline, then the handles and corners if they are shown.
 * The painter's state is saved first and restored at the end. The painted overlay at the bottom
 * passes its painter to a stored function, if there is one.
 */
#include "vx/framework/VXCoreFilterLineMaskOverlay.h"

#include <QPainter>
#include <QPainterPath>

void VXCoreFilterLineMaskOverlay::draw(QPainter& painter) const {
    const std::vector<QPointF> line = mShape.flattened();
    if (line.empty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path(line.front());
    for (size_t i = 1; i < line.size(); ++i)
        path.lineTo(line[i]);
    if (mShape.closed() && line.size() > 1) path.closeSubpath();
    // While the shape is open, a loose segment runs from its last point to mRubberTo.
    if (mRubber && !mShape.closed()) path.lineTo(mRubberTo);
    painter.setBrush(Qt::NoBrush);
    // The path is stroked twice, wide and dark under narrow and white, so that it shows on light
    // and dark photos alike.
    painter.setPen(QPen(QColor(0, 0, 0, 160), mLineWidth * 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(QPen(Qt::white, mLineWidth * 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    if (mShowGrabber) {
        const auto& elements = mShape.elements();
        const double r = mGrabberSize / 2;
        // Curve handles with their stems, then the corners over them.
        for (int32_t i = 0; i < mShape.count(); ++i) {
            const int32_t op = mShape.operationAtIndex(i);
            const bool curved = op == VXLineMaskShape::kCurve;
            // Straight segments have no handle to show, except the one at mFakeHandle, which is
            // drawn fainter and without stems.
            if (!curved && i != mFakeHandle) continue;
            const QPointF h = mShape.handleAtIndex(i);
            if (!std::isfinite(h.x())) continue;
            const QPointF end = elements[size_t(i)].point;
            // A segment ends at its own point and starts at the one before; the first wraps round
            // to the last point.
            const QPointF start = i == 0 ? elements.back().point : elements[size_t(i - 1)].point;
            painter.setPen(QPen(QColor(255, 255, 255, 170), mLineWidth, Qt::DashLine));
            if (curved) {
                painter.drawLine(start, h);
                painter.drawLine(h, end);
            }
            painter.setPen(QPen(Qt::black, mLineWidth));
            painter.setBrush(curved ? QColor(Qt::white) : QColor(255, 255, 255, 150));
            painter.drawEllipse(h, r, r);
        }
        for (int32_t i = 0; i < mShape.count(); ++i) {
            const QPointF p = elements[size_t(i)].point;
            // The first corner is larger and yellow until the shape is closed.
            const double s = i == 0 && !mShape.closed() ? r * 1.5 : r;
            painter.setPen(QPen(Qt::black, mLineWidth));
            painter.setBrush(i == 0 && !mShape.closed() ? QColor(255, 220, 90) : QColor(Qt::white));
            painter.drawRect(QRectF(p.x() - s, p.y() - s, 2 * s, 2 * s));
        }
    }
    painter.restore();
}

void VXCoreViewOverlayPainted::paintOverlay(QPainter& painter, const VXCoreViewController&) {
    if (mPaint) mPaint(painter);
}
