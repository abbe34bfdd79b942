/*
 * Draws the face box and the eye and mouth marks of a portrait edit, and works out which of them
 * the pointer is on and where a drag has taken it. Positions are held in the controller's RI
 * coordinates and converted with riToLocal for painting. hitTest names a part, drag gathers
 * movement for that part, and shownFace and shownPointOf add the movement to the stored position.
 * A drag leaves the stored box and points untouched, so its result has to be read through the
 * shown functions before endDrag clears it.
 */
#include "vx/framework/VXCoreViewOverlayPortrait.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "vx/framework/VXCoreViewController.h"

namespace {

bool finite(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// The codes from kRightEye to kRightMouth have to stay contiguous, because part - kRightEye is the
// index into mPoints and mPlaced.
bool isPoint(int part) {
    return part >= VXCoreViewOverlayPortrait::kRightEye && part <= VXCoreViewOverlayPortrait::kRightMouth;
}

} // namespace

VXCoreViewOverlayPortrait::VXCoreViewOverlayPortrait(QObject* parent) : VXCoreViewLayer(parent) {}

// Ending the drag here keeps movement gathered in one mode from shifting a part shown in the next.
void VXCoreViewOverlayPortrait::setEditing(Editing editing) {
    mEditing = editing;
    endDrag();
}

void VXCoreViewOverlayPortrait::setFace(const QRectF& box) {
    mBox = box;
}

// A point counts as placed only when its flag is on and both coordinates are finite. The
// coordinates are stored either way, but pointOf refuses to hand out an unplaced one.
void VXCoreViewOverlayPortrait::setEyes(const QPointF& left, bool leftOn, const QPointF& right,
                                        bool rightOn) {
    mPoints[kLeftEye - kRightEye] = left;
    mPlaced[kLeftEye - kRightEye] = leftOn && finite(left);
    mPoints[kRightEye - kRightEye] = right;
    mPlaced[kRightEye - kRightEye] = rightOn && finite(right);
}

void VXCoreViewOverlayPortrait::setMouth(const QPointF& left, const QPointF& right, bool on) {
    mPoints[kLeftMouth - kRightEye] = left;
    mPlaced[kLeftMouth - kRightEye] = on && finite(left);
    mPoints[kRightMouth - kRightEye] = right;
    mPlaced[kRightMouth - kRightEye] = on && finite(right);
}

void VXCoreViewOverlayPortrait::setPending(const QVector<QPointF>& points) {
    mPending = points;
}

// Returns false and leaves out untouched for a part that is not an eye or mouth point or is not
// placed. A null out is allowed when only the placement matters, as in drag.
bool VXCoreViewOverlayPortrait::pointOf(int part, QPointF* out) const {
    if (!isPoint(part) || !mPlaced[part - kRightEye]) return false;
    if (out) *out = mPoints[part - kRightEye];
    return true;
}

// Distances are compared directly, so p and reach have to be in the same coordinates as the stored
// box and points. While the face is edited a finite p yields some box part, with kBoxBeside for a
// miss; in the other modes a miss yields kNone.
int VXCoreViewOverlayPortrait::hitTest(const QPointF& p, double reach) const {
    if (!finite(p)) return kNone;
    reach = std::isfinite(reach) ? std::max(0.0, reach) : 0.0;
    if (mEditing == kEditingFace) {
        const QRectF& box = mBox;
        // Without a box of positive size the answer is still kBoxBeside, which lets a drag from
        // here draw a new one through movedBox.
        if (!box.isValid()) return kBoxBeside;
        const bool across = p.x() >= box.left() - reach && p.x() <= box.right() + reach;
        const bool down = p.y() >= box.top() - reach && p.y() <= box.bottom() + reach;
        if (!across || !down) return kBoxBeside;
        const bool left = std::fabs(p.x() - box.left()) <= reach;
        const bool right = std::fabs(p.x() - box.right()) <= reach;
        const bool top = std::fabs(p.y() - box.top()) <= reach;
        const bool bottom = std::fabs(p.y() - box.bottom()) <= reach;
        // Corners are tested before sides because a point near a corner is also near two sides. On
        // a box narrower than the reach both left and right can hold: with x from 0 to 10, a reach
        // of 6 and the pointer at x = 5 on the top edge, the top-left corner wins.
        if (top && left) return kBoxTopLeft;
        if (top && right) return kBoxTopRight;
        if (bottom && right) return kBoxBottomRight;
        if (bottom && left) return kBoxBottomLeft;
        if (top) return kBoxTop;
        if (bottom) return kBoxBottom;
        if (left) return kBoxLeft;
        if (right) return kBoxRight;
        return box.contains(p) ? kBoxInside : kBoxBeside;
    }
    // While pending points are shown, the placed eye and mouth points cannot be grabbed.
    if ((mEditing != kEditingEyes && mEditing != kEditingMouth) || !mPending.isEmpty()) return kNone;
    const int parts[2][2] = {{kLeftEye, kRightEye}, {kLeftMouth, kRightMouth}};
    int best = kNone;
    // Starting at the reach makes it the upper limit, and the nearer of the two placed points
    // wins.
    double nearest = reach;
    for (const int part : parts[mEditing == kEditingEyes ? 0 : 1]) {
        QPointF at;
        if (!pointOf(part, &at)) continue;
        const double d = std::hypot(at.x() - p.x(), at.y() - p.y());
        if (d <= nearest) best = part, nearest = d;
    }
    return best;
}

// Moves only the edges that belong to the part by to - from. The result is normalized, so an edge
// pulled past its opposite flips the box over instead of giving a negative size: a box from x = 10
// to 50 whose right side moves by -60 ends up from -10 to 10.
QRectF VXCoreViewOverlayPortrait::movedBox(const QRectF& box, int part, const QPointF& from,
                                           const QPointF& to) {
    const QPointF d = to - from;
    double l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
    switch (part) {
    case kBoxInside:
        return box.translated(d);
    case kBoxTopLeft:
        l += d.x(), t += d.y();
        break;
    case kBoxTop:
        t += d.y();
        break;
    case kBoxTopRight:
        r += d.x(), t += d.y();
        break;
    case kBoxRight:
        r += d.x();
        break;
    case kBoxBottomRight:
        r += d.x(), b += d.y();
        break;
    case kBoxBottom:
        b += d.y();
        break;
    case kBoxBottomLeft:
        l += d.x(), b += d.y();
        break;
    case kBoxLeft:
        l += d.x();
        break;
    default:
        // A part that names no edge, such as kBoxBeside, ignores the old box and spans a new one
        // between the two points.
        return QRectF(from, to).normalized();
    }
    return QRectF(QPointF(l, t), QPointF(r, b)).normalized();
}

// Takes the pointer's current and previous positions and returns false when the part cannot be
// dragged: a box part outside face editing, or a point that is not placed. A refused call changes
// nothing.
bool VXCoreViewOverlayPortrait::drag(const QPointF& point, const QPointF& last, int part) {
    if (!finite(point) || !finite(last)) return false;
    const bool boxPart =
        (part >= kBoxTop && part <= kBoxRight) || (part >= kBoxTopLeft && part <= kBoxBeside);
    if (boxPart ? mEditing != kEditingFace : !pointOf(part, nullptr)) return false;
    if (mDragPart != part) {
        // A new drag begins where the pointer was.
        mDragPart = part;
        mDragFrom = mDragTo = last;
    }
    // Steps are summed, so the total is mDragTo - mDragFrom. With last (10, 10) and point (14,
    // 12), then last (14, 12) and point (15, 12), mDragFrom stays (10, 10) and mDragTo ends at
    // (15, 12).
    mDragTo += point - last;
    return true;
}

void VXCoreViewOverlayPortrait::endDrag() {
    mDragPart = kNone;
    mDragFrom = mDragTo = QPointF();
}

// Dragging an eye or mouth point must not alter the box, so such a drag returns mBox as it is.
QRectF VXCoreViewOverlayPortrait::shownFace() const {
    if (mDragPart == kNone || isPoint(mDragPart)) return mBox;
    return movedBox(mBox, mDragPart, mDragFrom, mDragTo);
}

bool VXCoreViewOverlayPortrait::shownPointOf(int part, QPointF* out) const {
    QPointF at;
    if (!pointOf(part, &at)) return false;
    if (part == mDragPart) at += mDragTo - mDragFrom;
    if (out) *out = at;
    return true;
}

void VXCoreViewOverlayPortrait::paintOverlay(QPainter& painter, const VXCoreViewController& controller) {
    if (mEditing == kEditingNothing) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    auto local = [&](const QPointF& p) { return controller.riToLocal(p); };
    const QRectF box = shownFace();
    if (box.isValid()) {
        // Only the corners are converted. The handles and marks below have fixed sizes in painter
        // units, so they do not grow with the photo's zoom.
        const QRectF shown(local(box.topLeft()), local(box.bottomRight()));
        painter.setPen(QPen(QColor(255, 255, 255, 220), 1.5, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(shown);
        if (mEditing == kEditingFace) {
            // The handles that adjust it: corners and the sides' middles.
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(Qt::white);
            const QPointF c = shown.center();
            for (const QPointF& h :
                 {shown.topLeft(), QPointF(c.x(), shown.top()), shown.topRight(),
                  QPointF(shown.right(), c.y()), shown.bottomRight(), QPointF(c.x(), shown.bottom()),
                  shown.bottomLeft(), QPointF(shown.left(), c.y())})
                painter.drawRect(QRectF(h - QPointF(3.5, 3.5), QSizeF(7, 7)));
        }
    }
    // Strokes the ring in black first and then thinner in colour, which leaves a dark rim around
    // the coloured line.
    auto mark = [&](const QPointF& p, const QColor& color) {
        const QPointF at = local(p);
        painter.setPen(QPen(Qt::black, 3));
        painter.drawEllipse(at, 6, 6);
        painter.setPen(QPen(color, 2));
        painter.drawEllipse(at, 6, 6);
        painter.drawLine(at - QPointF(9, 0), at + QPointF(9, 0));
        painter.drawLine(at - QPointF(0, 9), at + QPointF(0, 9));
    };
    // The face box shows every placement; the eyes and the mouth their own.
    const bool eyes = mEditing == kEditingEyes || mEditing == kEditingFace;
    const bool mouth = mEditing == kEditingMouth || mEditing == kEditingFace;
    for (const int part : {int(kLeftEye), int(kRightEye), int(kLeftMouth), int(kRightMouth)}) {
        const bool eye = part == kLeftEye || part == kRightEye;
        QPointF at;
        if ((eye ? eyes : mouth) && shownPointOf(part, &at)) mark(at, QColor(90, 200, 255));
    }
    // Pending points are drawn in any mode except kEditingNothing, and without a drag offset.
    for (const QPointF& p : mPending)
        mark(p, QColor(255, 210, 60));
    painter.restore();
}
