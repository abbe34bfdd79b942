/*
 * Shows the on-screen controls of mask bugs, which are either ellipses or straight bands, and
 * turns pointer drags into changes to their models. Each operation reads a fresh frame from the
 * model in image pixels, so no geometry is cached between calls. Hit testing returns a bug and a
 * part, and dragging takes that record to decide which value to write back as a fraction of the
 * image size. Painting and hit testing share the same handle positions, which keeps what is drawn
 * and what can be grabbed together. The image size must be positive for any of this to work.
 */
#include "vx/framework/VXCoreViewOverlayMaskBug.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "vx/framework/VXCoreStackCtrlr.h"

namespace {

// One limit shared by all instances. It is atomic, so it can be set and read from different
// threads without a lock.
std::atomic<int32_t> gMaximumBugs{6};

double length(const QPointF& p) {
    return std::hypot(p.x(), p.y());
}

// The bug's frame in image pixels at 100 %: its centre, "right" and "up".
struct Frame {
    // The directions are unit vectors at right angles, so a dot product with each gives an offset
    // along the bug's own axes.
    QPointF c, right, up;
    double rx = 0, ry = 0, top = 0, bottom = 0, feather = 0;
    bool elliptical = true;
};

Frame frameOf(VXPreviewBugModelRef bug, const QSizeF& size) {
    Frame f;
    const VXEffectsMaskBug b = VXPreviewBugModelGetMaskBug(bug, size.width(), size.height());
    f.c = QPointF(b.cx, b.cy);
    const double cs = std::cos(b.rotation), sn = std::sin(b.rotation);
    // With y pointing down, rotation 0 gives right (1, 0) and up (0, -1). A quarter turn gives
    // right (0, 1) and up (1, 0), which is clockwise on screen.
    f.right = QPointF(cs, sn);
    f.up = QPointF(sn, -cs);
    f.rx = b.rx;
    f.ry = b.ry;
    f.top = b.top;
    f.bottom = b.bottom;
    f.feather = std::clamp(b.feather, 0.0, 1.0);
    f.elliptical = b.kind == 2;
    return f;
}

} // namespace

VXCoreViewOverlayMaskBug::VXCoreViewOverlayMaskBug(QObject* parent) : VXCoreViewOverlayTool(parent) {}

void VXCoreViewOverlayMaskBug::setMaximumMaskBugsAllowed(int32_t count) {
    // A negative count is stored as 0.
    gMaximumBugs.store(std::max(0, count));
}

int32_t VXCoreViewOverlayMaskBug::maximumMaskBugsAllowed() {
    return gMaximumBugs.load();
}

QPointF VXCoreViewOverlayMaskBug::toImage(const QPointF& relative) const {
    return QPointF(relative.x() * mImageSize.width(), relative.y() * mImageSize.height());
}

// Builds the handle in image pixels and maps it to the view at the end. A null bug or an empty
// image gives (0, 0), which is also a possible position, so callers check for those first. The
// body part has no case of its own and falls through to the centre.
QPointF VXCoreViewOverlayMaskBug::handlePosition(VXPreviewBugModelRef bug, uint32_t part) const {
    if (!bug || !(mImageSize.width() > 0) || !(mImageSize.height() > 0)) return QPointF();
    const Frame f = frameOf(bug, mImageSize);
    // Image pixels to one point of the view, for handles kept a fixed
    // distance away on the screen.
    const QPointF c = world100ToLocal(f.c);
    // Measures view points per image pixel by mapping a 1000 pixel step. If that step comes out
    // 500 points long, the scale is 0.5 and the stem takes twice kRotateStem in image pixels,
    // which looks the same length on screen at any zoom.
    const double scale = length(world100ToLocal(f.c + f.up * 1000.0) - c) / 1000.0;
    const double stem = scale > 0 ? kRotateStem / scale : 0;
    QPointF at = f.c;
    switch (part) {
    case kVXBugPartLeft:
        at = f.c - f.right * f.rx;
        break;
    case kVXBugPartRight:
        at = f.c + f.right * f.rx;
        break;
    case kVXBugPartTop:
        at = f.c + f.up * (f.elliptical ? f.ry : f.top);
        break;
    case kVXBugPartBottom:
        at = f.c - f.up * (f.elliptical ? f.ry : f.bottom);
        break;
    case kVXBugPartRotate:
        // An ellipse is turned by a handle beyond its top; a band by one on its centre line, at
        // twice the stem length.
        at = f.elliptical ? f.c + f.up * (f.ry + stem) : f.c + f.right * (stem * 2);
        break;
    case kVXBugPartFeather: {
        // Places the handle on the 45 degree diagonal of the inner ellipse, d being both the sine
        // and the cosine. With rx 100 and feather 0.25, k is 0.75 and the handle lies about 53
        // pixels along "right". Dragging inverts this formula.
        const double k = 1 - f.feather, d = std::sqrt(0.5);
        at = f.c + (f.right * (f.rx * d) + f.up * (f.ry * d)) * k;
        break;
    }
    default:
        break;
    }
    return world100ToLocal(at);
}

// Tries the selected bug's handles first, then every bug's centre, then the selected bug's
// interior. This order keeps small targets reachable when they lie over larger ones. An untouched
// record means nothing was hit.
VXBugHitRec VXCoreViewOverlayMaskBug::hitTest(const QPointF& local) const {
    VXBugHitRec hit;
    if (!mStack || !(mImageSize.width() > 0) || !(mImageSize.height() > 0)) return hit;
    auto near = [&](const QPointF& p) {
        return std::fabs(p.x() - local.x()) <= kHandleReach && std::fabs(p.y() - local.y()) <= kHandleReach;
    };
    auto angleOf = [&](VXPreviewBugModelRef bug, const QPointF& p) {
        const QPointF c = handlePosition(bug, kVXBugPartBody);
        // Angle from the centre to the handle, counterclockwise from the right; y is negated
        // because it points down. It is rounded to 45 degree steps, and the final fmod turns 360
        // into 0: 350 rounds to 360 and so becomes 0.
        double a = std::atan2(-(p.y() - c.y()), p.x() - c.x()) * 180.0 / M_PI;
        if (a < 0) a += 360;
        return std::fmod(std::round(a / 45.0) * 45.0, 360.0);
    };
    VXPreviewBugModelRef selected = mStack->selectedBug();
    if (selected) {
        const Frame f = frameOf(selected, mImageSize);
        std::vector<uint32_t> parts = {kVXBugPartRotate, kVXBugPartTop, kVXBugPartBottom};
        if (f.elliptical) parts.insert(parts.end(), {kVXBugPartLeft, kVXBugPartRight, kVXBugPartFeather});
        for (uint32_t part : parts) {
            const QPointF p = handlePosition(selected, part);
            if (near(p)) return VXBugHitRec{selected, part, angleOf(selected, p)};
        }
    }
    // Runs backwards because painting runs forwards: where centres overlap, the one drawn last is
    // found first.
    for (int32_t i = mStack->bugCount() - 1; i >= 0; --i) {
        VXPreviewBugModelRef bug = mStack->bugModelAtIndex(i);
        if (bug && near(handlePosition(bug, kVXBugPartBody))) return VXBugHitRec{bug, kVXBugPartBody, 0};
    }
    if (selected) {
        // Inside the ellipse, or close to a band's centre line.
        const Frame f = frameOf(selected, mImageSize);
        const QPointF d = localToWorld100(local) - f.c;
        const double u = d.x() * f.right.x() + d.y() * f.right.y();
        const double v = d.x() * f.up.x() + d.y() * f.up.y();
        const QPointF c = world100ToLocal(f.c);
        const double scale = length(world100ToLocal(f.c + f.up * 1000.0) - c) / 1000.0;
        // The ellipse test works in units of the radii: with rx 100 and ry 50, the offset (60, 30)
        // gives 0.72 and is inside, while (80, 40) gives 1.28 and is not. For a band, the distance
        // from the centre line is converted to view points first, so the grab zone doesn't change
        // with zoom.
        const bool inside =
            f.elliptical ? (f.rx > 0 && f.ry > 0 && (u / f.rx) * (u / f.rx) + (v / f.ry) * (v / f.ry) <= 1)
                         : scale > 0 && std::fabs(v) * scale <= kHandleReach;
        if (inside) return VXBugHitRec{selected, kVXBugPartInside, 0};
    }
    return hit;
}

// Moving the bug adds the step from last to local, so last must be the previous pointer position.
// The other parts are set from the pointer's present position alone and ignore last.
void VXCoreViewOverlayMaskBug::drag(const QPointF& local, const QPointF& last, const VXBugHitRec& hit) {
    VXPreviewBugModelRef bug = hit.bug;
    const double w = mImageSize.width(), h = mImageSize.height();
    if (!bug || !(w > 0) || !(h > 0)) return;
    const bool shift = (VXPreviewBugModelGetConstraintBitfield(bug) & kVXBugConstraintShift) != 0;
    const QPointF p = localToWorld100(local);
    const Frame f = frameOf(bug, mImageSize);
    const QPointF d = p - f.c;
    const double u = d.x() * f.right.x() + d.y() * f.right.y();
    const double v = d.x() * f.up.x() + d.y() * f.up.y();
    switch (hit.part) {
    case kVXBugPartBody:
    case kVXBugPartInside: {
        QPointF step = p - localToWorld100(last);
        if (shift) {
            // One axis: the one the pointer moves along most.
            if (std::fabs(step.x()) >= std::fabs(step.y()))
                step.setY(0);
            else
                step.setX(0);
        }
        const QPointF centre = VXPreviewBugModelGetBugCenterRI(bug);
        // The centre is stored relative to the image, so a step of 20 pixels across a 400 pixel
        // wide image adds 0.05.
        VXPreviewBugModelSetBugCenterRI(bug, centre + QPointF(step.x() / w, step.y() / h));
        break;
    }
    case kVXBugPartLeft:
    case kVXBugPartRight: {
        // Only the distance from the centre counts, so dragging a side handle across the centre
        // makes the radius grow again instead of going negative.
        const double rx = std::min(std::fabs(u), 100.0 * w);
        VXPreviewBugModelSetHorzRadiusPercent(bug, float(rx / w));
        // Dividing the same pixel radius by the height makes a circle. For 200 pixels on a 400 by
        // 250 image, the stored values are 0.5 and 0.8.
        if (shift) VXPreviewBugModelSetVertExtentPercent(bug, float(rx / h));
        break;
    }
    case kVXBugPartTop:
    case kVXBugPartBottom: {
        if (f.elliptical) {
            const double ry = std::min(std::fabs(v), 100.0 * h);
            VXPreviewBugModelSetVertExtentPercent(bug, float(ry / h));
            if (shift) VXPreviewBugModelSetHorzRadiusPercent(bug, float(ry / w));
        } else if (hit.part == kVXBugPartTop) {
            // A band's two extents are separate and measured in opposite directions. Each stops at
            // 0, so an edge can't be dragged past the centre line.
            VXPreviewBugModelSetVertTopExtentPercent(bug, float(std::clamp(v, 0.0, 100.0 * h) / h));
        } else {
            VXPreviewBugModelSetVertBotExtentPercent(bug, float(std::clamp(-v, 0.0, 100.0 * h) / h));
        }
        break;
    }
    case kVXBugPartRotate: {
        // At the very centre the pointer gives no direction, so the rotation stays as it is.
        if (!(length(d) > 0)) break;
        // The handle points "up" for an ellipse and "right" for a band.
        double angle = f.elliptical ? std::atan2(d.x(), -d.y()) : std::atan2(d.y(), d.x());
        // Snaps to steps of 15 degrees, so 37 becomes 30.
        if (shift) angle = std::round(angle / (M_PI / 12)) * (M_PI / 12);
        VXPreviewBugModelSetRotationAngle(bug, float(angle));
        break;
    }
    case kVXBugPartFeather: {
        // Both radii are divisors below, so a collapsed ellipse keeps its feather.
        if (!(f.rx > 0 && f.ry > 0)) break;
        // r is the pointer's distance as a share of the outline in that direction. Halfway out
        // gives a feather of 0.5, and on or beyond the outline it is 0.
        const double r = std::hypot(u / f.rx, v / f.ry);
        VXPreviewBugModelSetFeatherAmountPercent(bug, float(std::clamp(1 - r, 0.0, 1.0)));
        break;
    }
    default:
        break;
    }
}

void VXCoreViewOverlayMaskBug::paintOverlay(QPainter& painter, const VXCoreViewController&) {
    if (!mActive || !mStack || !viewController() || !(mImageSize.width() > 0) || !(mImageSize.height() > 0))
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    VXPreviewBugModelRef selected = mStack->selectedBug();
    auto outlined = [&](const QPainterPath& path, const QColor& color, Qt::PenStyle style) {
        painter.setBrush(Qt::NoBrush);
        // A wide dark line goes under the coloured one, so the shape stands out on bright and dark
        // photos alike, and the gaps of a dashed line show dark.
        painter.setPen(QPen(QColor(0, 0, 0, 150), 3, Qt::SolidLine));
        painter.drawPath(path);
        painter.setPen(QPen(color, 1.2, style));
        painter.drawPath(path);
    };
    auto handle = [&](const QPointF& at, bool round) {
        // Drawn slightly smaller than the reach used by hitTest, so a press on the edge of a
        // handle still counts.
        const double r = kHandleReach - 2;
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        if (round)
            painter.drawEllipse(at, r, r);
        else
            painter.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
    };
    for (int32_t i = 0, n = mStack->bugCount(); i < n; ++i) {
        VXPreviewBugModelRef bug = mStack->bugModelAtIndex(i);
        if (!bug) continue;
        const Frame f = frameOf(bug, mImageSize);
        if (bug == selected) {
            if (f.elliptical) {
                auto ellipse = [&](double k) {
                    QPainterPath path;
                    // Runs to 96 inclusive, so the last point falls on the first and closes the
                    // curve. Each point is mapped on its own, after rotation has been applied in
                    // image pixels.
                    for (int s = 0; s <= 96; ++s) {
                        const double t = 2 * M_PI * s / 96;
                        const QPointF at = world100ToLocal(f.c + f.right * (f.rx * k * std::cos(t)) +
                                                           f.up * (f.ry * k * std::sin(t)));
                        if (s == 0)
                            path.moveTo(at);
                        else
                            path.lineTo(at);
                    }
                    return path;
                };
                outlined(ellipse(1), Qt::white, Qt::SolidLine);
                // At feather 0 the inner ellipse would coincide with the outline, and at 1 it
                // would shrink to a point, so both are left out.
                if (f.feather > 0 && f.feather < 1) outlined(ellipse(1 - f.feather), Qt::white, Qt::DashLine);
                QPainterPath stem;
                stem.moveTo(handlePosition(bug, kVXBugPartTop));
                stem.lineTo(handlePosition(bug, kVXBugPartRotate));
                outlined(stem, Qt::white, Qt::SolidLine);
                for (uint32_t part : {kVXBugPartLeft, kVXBugPartRight, kVXBugPartTop, kVXBugPartBottom})
                    handle(handlePosition(bug, part), false);
                handle(handlePosition(bug, kVXBugPartFeather), true);
            } else {
                // The band's lines across the photo.
                const double reach = std::hypot(mImageSize.width(), mImageSize.height());
                auto line = [&](double offset, Qt::PenStyle style) {
                    QPainterPath path;
                    path.moveTo(world100ToLocal(f.c + f.up * offset - f.right * reach));
                    path.lineTo(world100ToLocal(f.c + f.up * offset + f.right * reach));
                    outlined(path, Qt::white, style);
                };
                line(0, Qt::SolidLine);
                line(f.top, Qt::DashLine);
                // For a shape that isn't mirrored, a bottom extent of 0 would put this line on top
                // of the centre line, so it is skipped.
                if (VXPreviewBugModelGetBugShape(bug) == kVXBugShapeMirrored || f.bottom > 0)
                    line(-f.bottom, Qt::DashLine);
                handle(handlePosition(bug, kVXBugPartTop), false);
                handle(handlePosition(bug, kVXBugPartBottom), false);
            }
            handle(handlePosition(bug, kVXBugPartRotate), true);
        }
        // Every bug's centre; the selected one filled.
        const QPointF c = handlePosition(bug, kVXBugPartBody);
        painter.setPen(QPen(Qt::black, 1.5));
        painter.setBrush(bug == selected ? QColor(255, 210, 0) : QColor(Qt::white));
        painter.drawEllipse(c, kHandleReach - 1, kHandleReach - 1);
    }
}
