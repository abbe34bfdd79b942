/*
 * Draws a transform frame with square grips and an optional rotation handle, and finds which of
 * these a local position hits. The frame is stored as corners in RI coordinates and converted on
 * each call, so it follows the current view. Painting and hit testing both place the grips through
 * gripPoint, which keeps what is drawn and what can be grabbed together.
 */
#include "vx/framework/VXCoreViewTransformLayer.h"

#include <QPainter>
#include <QPen>

#include <cmath>

#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

namespace {
QPointF mid(const QPointF& a, const QPointF& b) {
    return (a + b) / 2.0;
}
// The rotation handle: this far outside the top edge's middle, away from
// the frame's centre.
constexpr double kRotateReach = 28.0;
} // namespace

QPolygonF VXCoreViewTransformLayer::localCorners(const VXCoreViewController& controller) const {
    QPolygonF out;
    for (const QPointF& p : mCorners)
        out << controller.riToLocal(p);
    return out;
}

// The corner codes double as indices into the polygon, so they have to run from 0 to 3 in the
// order of mCorners. An unknown grip gives the frame's centre, and a frame without four corners
// gives a null point.
QPointF VXCoreViewTransformLayer::gripPoint(const VXCoreViewController& controller, int grip) const {
    const QPolygonF c = localCorners(controller);
    if (c.size() != 4) return {};
    switch (grip) {
    case kTopLeft:
    case kTopRight:
    case kBottomRight:
    case kBottomLeft:
        return c[grip];
    case kTop:
        return mid(c[0], c[1]);
    case kRight:
        return mid(c[1], c[2]);
    case kBottom:
        return mid(c[2], c[3]);
    case kLeft:
        return mid(c[3], c[0]);
    case kRotate: {
        const QPointF top = mid(c[0], c[1]);
        const QPointF centre = (c[0] + c[1] + c[2] + c[3]) / 4.0;
        QPointF away = top - centre;
        const double length = std::hypot(away.x(), away.y());
        // A frame collapsed to no height has no outward direction, and dividing by its length
        // would give NaN.
        if (length < 1e-9) return top;
        // Normalizing the direction keeps the handle at a fixed distance however large or turned
        // the frame is. With the top middle at (50, 0) and the centre at (50, 40), it lands at
        // (50, -28).
        return top + away / length * kRotateReach;
    }
    default:
        return (c[0] + c[1] + c[2] + c[3]) / 4.0;
    }
}

int VXCoreViewTransformLayer::hitTest(const VXCoreViewController& controller, const QPointF& local) const {
    if (mCorners.size() != 4) return kNone;
    const double reach = kGripRadius + 2.0;
    auto near = [&](const QPointF& p) { return std::hypot(p.x() - local.x(), p.y() - local.y()) <= reach; };
    // The order decides overlaps: the rotation handle first, then the first grip in reach rather
    // than the nearest, and the inside last, since grips also cover part of it.
    if (mRotateHandle && near(gripPoint(controller, kRotate))) return kRotate;
    for (int g = kTopLeft; g <= kLeft; ++g)
        if (near(gripPoint(controller, g))) return g;
    if (localCorners(controller).containsPoint(local, Qt::OddEvenFill)) return kInside;
    return kNone;
}

void VXCoreViewTransformLayer::paintOverlay(QPainter& painter, const VXCoreViewController& controller) {
    const QPolygonF c = localCorners(controller);
    if (c.size() != 4) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A dark line under a light one keeps the frame visible on any photo.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 160), 3.0));
    painter.drawPolygon(c);
    painter.setPen(QPen(QColor(255, 255, 255, 230), 1.0));
    painter.drawPolygon(c);
    const QPointF top = gripPoint(controller, kTop);
    const QPointF rotate = gripPoint(controller, kRotate);
    if (mRotateHandle) painter.drawLine(top, rotate);
    painter.setPen(QPen(QColor(0, 0, 0, 200), 1.0));
    painter.setBrush(QColor(255, 255, 255));
    for (int g = kTopLeft; g <= kLeft; ++g) {
        const QPointF p = gripPoint(controller, g);
        // The half side is two thirds of kGripRadius and the side four thirds, which centres the
        // square on p. It is smaller than the area hitTest accepts.
        painter.drawRect(QRectF(p.x() - kGripRadius / 1.5, p.y() - kGripRadius / 1.5, kGripRadius * 4 / 3.0,
                                kGripRadius * 4 / 3.0));
    }
    if (mRotateHandle) painter.drawEllipse(rotate, kGripRadius / 1.5, kGripRadius / 1.5);
    painter.restore();
}
