/*
 * Holds the overlay tools that draw guides over the photo: a grid, a keystone quad with draggable
 * corners and a level line. The shared base converts between local and image coordinates through a
 * stored controller, which has to be set before the keystone layer will draw or report hits. The
 * keystone layer keeps corners in image coordinates and falls back to its bounds for those not
 * set, while the level line is drawn from its stored points without conversion.
 */
#include "vx/framework/VXCoreViewOverlayTool.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewCropLayer.h"

// ---- VXCoreViewOverlayTool ---------------------------------------------------------

VXCoreViewOverlayTool::VXCoreViewOverlayTool(QObject* parent) : VXCoreViewLayer(parent) {}

void VXCoreViewOverlayTool::setViewController(VXCoreViewController* controller) {
    mController = controller;
}

// Goes from points to pixels, then to world and then to RI coordinates, the counterpart of
// riToLocal in world100ToLocal. Without a controller both functions return the point unchanged.
QPointF VXCoreViewOverlayTool::localToWorld100(const QPointF& local) const {
    if (!mController) return local;
    return mController->worldToRI(mController->localToWorld(mController->pointToPix(local)));
}

QPointF VXCoreViewOverlayTool::world100ToLocal(const QPointF& image) const {
    return mController ? mController->riToLocal(image) : image;
}

// Returns 0 when no controller is set, so a caller has to check before dividing by it.
double VXCoreViewOverlayTool::magnification() const {
    return mController ? double(mController->effectiveMag()) : 0.0;
}

// ---- VXCoreFilterGridOverlay -------------------------------------------------------

QColor VXCoreFilterGridOverlay::gridColorForRatio(double ratio) {
    // Only a ratio of exactly 1.0 gets the fainter line; any other value doubles the opacity.
    QColor c(Qt::white);
    c.setAlphaF(ratio == 1.0 ? 0.25 : 0.5);
    return c;
}

QColor VXCoreFilterGridOverlay::shadowColorForRatio(double ratio) {
    QColor c(Qt::black);
    c.setAlphaF(ratio == 1.0 ? 0.15 : 0.25);
    return c;
}

// Returns evenly spaced positions including the start, and the far end when the step divides the
// length. A length of 300 with a step of 75 gives five positions, at offsets 0, 75, 150, 225 and
// 300.
std::vector<double> VXCoreFilterGridOverlay::positions(double from, double length, double step) const {
    std::vector<double> out;
    // Lines closer than a pixel would only grey the photo over.
    if (!(mSpacing > 0.0f) || !(length > 0.0) || !(step >= 1.0) || !std::isfinite(step)) return out;
    // The small tolerance saves the last line from rounding. A float spacing of one third is
    // slightly too large, so length / step comes to about 2.9999999 and would floor to 2 instead
    // of 3.
    const int count = int(std::floor(length / step + 1e-6));
    out.reserve(size_t(count) + 1);
    for (int i = 0; i <= count; ++i)
        out.push_back(from + i * step);
    return out;
}

// mSpacing is a fraction of the rectangle, so columns and rows divide width and height into the
// same number of parts, whatever the rectangle's shape.
std::vector<double> VXCoreFilterGridOverlay::columns() const {
    return positions(mRect.left(), mRect.width(), mRect.width() * double(mSpacing));
}

std::vector<double> VXCoreFilterGridOverlay::rows() const {
    return positions(mRect.top(), mRect.height(), mRect.height() * double(mSpacing));
}

void VXCoreFilterGridOverlay::draw(QPainter& painter) const {
    const std::vector<double> xs = columns();
    const std::vector<double> ys = rows();
    // If either direction yields no lines, nothing is drawn, not even the other direction.
    if (xs.empty() || ys.empty()) return;
    QVector<QLineF> lines;
    lines.reserve(int(xs.size() + ys.size()));
    for (double x : xs)
        lines.append(QLineF(x, mRect.top(), x, mRect.bottom()));
    for (double y : ys)
        lines.append(QLineF(mRect.left(), y, mRect.right(), y));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The shadows of all lines go down before any grid line, so no shadow darkens a grid line
    // where two cross.
    painter.setPen(QPen(mShadow, double(mShadowWidth)));
    painter.drawLines(lines);
    painter.setPen(QPen(mGrid, double(mLineWidth)));
    painter.drawLines(lines);
    painter.restore();
}

// ---- VXCoreViewKeystoneLayer ------------------------------------------------------

VXCoreViewKeystoneLayer::VXCoreViewKeystoneLayer(QObject* parent) : VXCoreViewOverlayTool(parent) {
    resetCorners();
}

// A corner is unset when either coordinate is non-finite or reaches kUnset, which lets one
// sentinel point mark a missing corner.
bool VXCoreViewKeystoneLayer::isSet(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y()) && p.x() < double(kUnset) && p.y() < double(kUnset);
}

void VXCoreViewKeystoneLayer::setCorners(const QPointF& topLeft, const QPointF& topRight,
                                         const QPointF& bottomLeft, const QPointF& bottomRight) {
    // The array is indexed by Corner elsewhere, so this order has to match the enum: the
    // bottom-left corner comes before the bottom-right, unlike the order around the outline.
    mCorners = {topLeft, topRight, bottomLeft, bottomRight};
}

void VXCoreViewKeystoneLayer::resetCorners() {
    mCorners.fill(unsetPoint());
}

// Gives the stored corner if set, otherwise the matching corner of mBounds. An unset corner
// therefore follows the bounds when they change.
QPointF VXCoreViewKeystoneLayer::shownCorner(Corner c) const {
    const QPointF p = mCorners[size_t(c)];
    if (isSet(p)) return p;
    const double l = mBounds.x, t = mBounds.y;
    const double r = mBounds.x + mBounds.width, b = mBounds.y + mBounds.height;
    switch (c) {
    case kTopLeft:
        return QPointF(l, t);
    case kTopRight:
        return QPointF(r, t);
    case kBottomLeft:
        return QPointF(l, b);
    case kBottomRight:
        return QPointF(r, b);
    }
    return QPointF(l, t);
}

// Writes the fallback positions into the unset corners, after which they no longer follow mBounds.
void VXCoreViewKeystoneLayer::fillUnsetCorners() {
    for (int i = 0; i < 4; ++i)
        if (!isSet(mCorners[size_t(i)])) mCorners[size_t(i)] = shownCorner(Corner(i));
}

// True only when all four corners are set and form a convex quad that does not cross itself.
bool VXCoreViewKeystoneLayer::isKeystoneDefined() const {
    for (const QPointF& p : mCorners)
        if (!isSet(p)) return false;
    // Around the outline: top-left, top-right, bottom-right, bottom-left;
    // every turn the same way and none straight.
    const QPointF ring[4] = {mCorners[kTopLeft], mCorners[kTopRight], mCorners[kBottomRight],
                             mCorners[kBottomLeft]};
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF a = ring[i], b = ring[(i + 1) % 4], c = ring[(i + 2) % 4];
        // The cross product's sign tells which way the outline turns at b. For (0,0), (10,0),
        // (10,10), (0,10) every turn gives 100. With the two bottom corners swapped the first
        // gives 100 and the second -100, so the quad is refused.
        const double cross = (b.x() - a.x()) * (c.y() - b.y()) - (b.y() - a.y()) * (c.x() - b.x());
        // A product near zero means that three neighbouring corners lie on a line or two of them
        // coincide.
        if (std::fabs(cross) < 1e-9) return false;
        const int s = cross > 0 ? 1 : -1;
        if (sign && s != sign) return false;
        sign = s;
    }
    return true;
}

// Returns the crop handle code of the corner under a local position, or 0 for none, also when the
// controller is missing or the bounds are empty. Unset corners can be hit too, at their place on
// the bounds.
uint32_t VXCoreViewKeystoneLayer::testGripperHit(const QPointF& local) const {
    if (!viewController() || !(mBounds.width > 0) || !(mBounds.height > 0)) return 0;
    // Listed in Corner order, because the loop uses one index for both the corner and its code.
    static const uint32_t codes[4] = {kVXCropHandleTopLeft, kVXCropHandleTopRight, kVXCropHandleBottomLeft,
                                      kVXCropHandleBottomRight};
    // The nearest handle within reach (close corners: the one under the
    // pointer's centre wins).
    uint32_t best = 0;
    double bestDistance = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF at = world100ToLocal(shownCorner(Corner(i)));
        const QPointF d = local - at;
        // The reach is a square around the handle, while the choice between several handles goes
        // by squared distance.
        if (std::fabs(d.x()) > kHandleReach || std::fabs(d.y()) > kHandleReach) continue;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (!best || distance < bestDistance) {
            best = codes[i];
            bestDistance = distance;
        }
    }
    return best;
}

void VXCoreViewKeystoneLayer::paintOverlay(QPainter& painter, const VXCoreViewController&) {
    if (!mActive || !viewController() || !(mBounds.width > 0) || !(mBounds.height > 0)) return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF quad;
    // The corners are taken around the outline here; in array order the polygon would cross
    // itself.
    for (Corner c : {kTopLeft, kTopRight, kBottomRight, kBottomLeft})
        quad << world100ToLocal(shownCorner(c));
    // The lines the user lays along converging edges.
    painter.setPen(QPen(QColor(0, 0, 0, 150), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(quad);
    painter.setPen(QPen(QColor(255, 210, 0), 1.5));
    painter.drawPolygon(quad);
    const double h = kHandleReach / 2.0 + 1.0;
    for (const QPointF& p : quad) {
        painter.setPen(QPen(QColor(40, 40, 40), 1));
        painter.setBrush(QColor(255, 255, 255));
        painter.drawEllipse(p, h, h);
    }
}

// ---- VXCoreViewLevelLayer ------------------------------------------------------------

VXCoreViewLevelLayer::VXCoreViewLevelLayer(QObject* parent) : VXCoreViewOverlayTool(parent) {}

// mStart and mEnd are used as painter coordinates, so this layer draws without needing a
// controller.
void VXCoreViewLevelLayer::paintOverlay(QPainter& painter, const VXCoreViewController&) {
    if (!mLineActive) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 160), 3));
    painter.drawLine(mStart, mEnd);
    painter.setPen(QPen(QColor(255, 210, 0), 1.5));
    painter.drawLine(mStart, mEnd);
    painter.setBrush(QColor(255, 210, 0));
    painter.drawEllipse(mStart, 3.0, 3.0);
    painter.drawEllipse(mEnd, 3.0, 3.0);
}

#include "vx/framework/moc_VXCoreViewOverlayTool.cpp"
