/*
 * Draws a turnable crop frame over the photo and works out which part of it lies under the
 * pointer. The crop rectangle and the levelling line are kept in image pixels, and both painting
 * and hit testing go through the same magnification and origin to relate them to the view.
 * Painting turns the frame by the negative angle, while hit testing turns the pointer by the
 * positive one, so the tests run against an upright rectangle. Hit testing uses the stored
 * controller and painting the one passed in, so the two must agree for handles to respond where
 * they are drawn.
 */
#include "vx/framework/VXCoreViewCropLayer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <cmath>

#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

namespace {

QPointF centreOf(const VXRectF& r) {
    return QPointF(r.x + r.width / 2.0, r.y + r.height / 2.0);
}

// Turns p about c by degrees (positive: clockwise on screen, y down).
QPointF turned(const QPointF& p, const QPointF& c, double degrees) {
    const double a = degrees * M_PI / 180.0;
    const double dx = p.x() - c.x();
    const double dy = p.y() - c.y();
    return QPointF(c.x() + dx * std::cos(a) - dy * std::sin(a), c.y() + dx * std::sin(a) + dy * std::cos(a));
}

// The view's magnification and the local position of the image's origin.
bool mapping(const VXCoreViewController& c, double* mag, QPointF* origin) {
    *mag = c.effectiveMag();
    // Written as a negated comparison so that a NaN magnification fails too. Callers divide by the
    // magnification and must stop when this returns false, as origin is then left unset.
    if (!(*mag > 0.0) || c.image().isNull()) return false;
    const double ratio = c.devicePixelRatio();
    // localToWorld subtracts the image's origin (in pixels) from a point.
    *origin = -c.localToWorld(QPointF(0, 0)) / ratio;
    return true;
}

} // namespace

VXCoreViewCropLayer::VXCoreViewCropLayer(QObject* parent) : VXCoreViewLayer(parent) {}

void VXCoreViewCropLayer::setViewController(VXCoreViewController* controller) {
    mController = controller;
}

VXCoreViewController* VXCoreViewCropLayer::viewController() const {
    return mController.data();
}

// Goes from points to device pixels, then to world, then to image pixels. Without a controller the
// point comes back unconverted, so a caller can't tell failure from the result.
QPointF VXCoreViewCropLayer::localToImage(const QPointF& local) const {
    if (!mController) return local;
    return mController->worldToRI(mController->localToWorld(mController->pointToPix(local)));
}

QPointF VXCoreViewCropLayer::imageToLocal(const QPointF& image) const {
    double mag = 0;
    QPointF origin;
    if (!mController || !mapping(*mController, &mag, &origin)) return image;
    return origin + image * mag;
}

uint32_t VXCoreViewCropLayer::hitTest(const QPointF& local) const {
    if (!mController || mCropRect.width <= 0 || mCropRect.height <= 0) return 0;
    // While levelling, the whole view counts as one handle, wherever the pointer is.
    if (mLevelMode) return kVXCropHandleLevel;
    double mag = 0;
    QPointF origin;
    if (!mapping(*mController, &mag, &origin)) return 0;
    // Into the frame's own axes: the frame is drawn turned by -angle.
    const QPointF c = centreOf(mCropRect);
    // Undoes the turn used in painting. For a 200 by 100 crop centred on (100, 100) at 90 degrees,
    // the top left corner (0, 50) is drawn at (50, 200), and turning that by +90 gives (0, 50)
    // again.
    const QPointF p = turned(localToImage(local), c, mAngle);
    // The reach is fixed in view points, so it grows in image pixels as the view zooms out: at a
    // magnification of 0.5 it is twice kHandleReach.
    const double reach = kHandleReach / mag;
    const double left = mCropRect.x, right = mCropRect.x + mCropRect.width;
    const double top = mCropRect.y, bottom = mCropRect.y + mCropRect.height;
    const auto near = [reach](double a, double b) { return std::fabs(a - b) <= reach; };
    const bool inX = p.x() >= left - reach && p.x() <= right + reach;
    const bool inY = p.y() >= top - reach && p.y() <= bottom + reach;
    if (inX && inY) {
        const bool l = near(p.x(), left), r = near(p.x(), right);
        const bool t = near(p.y(), top), b = near(p.y(), bottom);
        // Corners come before sides because a point near a corner is also near two sides. On a
        // frame so small that opposite sides are both within reach, top wins over bottom and left
        // over right.
        if (t && l) return kVXCropHandleTopLeft;
        if (t && r) return kVXCropHandleTopRight;
        if (b && l) return kVXCropHandleBottomLeft;
        if (b && r) return kVXCropHandleBottomRight;
        if (t) return kVXCropHandleTop;
        if (b) return kVXCropHandleBottom;
        if (l) return kVXCropHandleLeft;
        if (r) return kVXCropHandleRight;
        return kVXCropHandleDrag;
    }
    // Everything beyond the frame and its reach turns the crop.
    return kVXCropHandleRotate;
}

void VXCoreViewCropLayer::updateHit(const QPointF& local) {
    const uint32_t code = hitTest(local);
    if (code == mLastHit) return;
    // Stored before the delegate is told, so a nested call with the same hit returns early instead
    // of notifying again.
    mLastHit = code;
    if (mDelegate) mDelegate->cropLayerHitChanged(this, code);
}

void VXCoreViewCropLayer::paintOverlay(QPainter& painter, const VXCoreViewController& controller) {
    double mag = 0;
    QPointF origin;
    if (mCropRect.width <= 0 || mCropRect.height <= 0 || !mapping(controller, &mag, &origin)) return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = centreOf(mCropRect);
    const QPointF corners[4] = {
        {mCropRect.x, mCropRect.y},
        {mCropRect.x + mCropRect.width, mCropRect.y},
        {mCropRect.x + mCropRect.width, mCropRect.y + mCropRect.height},
        {mCropRect.x, mCropRect.y + mCropRect.height},
    };
    QPolygonF frame;
    // Keeps the order top left, top right, bottom right, bottom left, which the grid and the
    // midpoints below index by number.
    for (const QPointF& p : corners)
        frame << origin + turned(p, c, -mAngle) * mag;

    // Darken everything outside the frame.
    QPainterPath outside;
    outside.addRect(QRectF(painter.viewport()));
    QPainterPath inside;
    inside.addPolygon(frame);
    inside.closeSubpath();
    painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 140));

    // Thirds (or a finer grid while turning) inside the frame.
    const int lines = mRotating ? 8 : 3;
    painter.setPen(QPen(QColor(255, 255, 255, 110), 1));
    for (int i = 1; i < lines; ++i) {
        const double f = double(i) / lines;
        painter.drawLine(frame[0] + (frame[1] - frame[0]) * f, frame[3] + (frame[2] - frame[3]) * f);
        painter.drawLine(frame[0] + (frame[3] - frame[0]) * f, frame[1] + (frame[2] - frame[1]) * f);
    }
    painter.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
    // drawPolygon fills with the current brush, so the white brush for the handles must not be set
    // before this call.
    painter.drawPolygon(frame);

    // The eight handles: corners and side midpoints.
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.setBrush(QColor(255, 255, 255));
    // Half the side of a drawn square. hitTest accepts a full kHandleReach to either side, so the
    // sensitive area is twice as wide as the square.
    const double h = kHandleReach / 2.0;
    for (int i = 0; i < 4; ++i) {
        const QPointF corner = frame[i];
        const QPointF mid = (frame[i] + frame[(i + 1) % 4]) / 2.0;
        painter.drawRect(QRectF(corner - QPointF(h, h), QSizeF(2 * h, 2 * h)));
        painter.drawRect(QRectF(mid - QPointF(h, h), QSizeF(2 * h, 2 * h)));
    }

    if (mLevelMode && mLevelStart != mLevelEnd) {
        painter.setPen(QPen(QColor(255, 220, 0), 2));
        // The levelling line is mapped without the crop angle, since its ends are points on the
        // image rather than on the turned frame.
        painter.drawLine(origin + mLevelStart * mag, origin + mLevelEnd * mag);
    }
}

#include "vx/framework/moc_VXCoreViewCropLayer.cpp"
