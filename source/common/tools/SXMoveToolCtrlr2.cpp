/*
 * Turns a drag on the view into movement steps measured in canvas units, independent of zoom. A
 * press sets the anchor, each move emits the whole units travelled since and shifts the anchor by
 * them, and the release emits what is left.
 */
#include "SXMoveToolCtrlr2.h"

#include <QCursor>
#include <QMouseEvent>

#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

VXResult SXMoveToolCtrlr2::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                VXCoreViewController* controller) {
    if (VXResult err = SXToolCtrlr2::Init(cursorChanger, host, controller)) return err;
    // The callback holds a bare pointer to this tool, so the layer must not deliver events after
    // the tool is gone.
    addMouseLayer(controller, QStringLiteral("Move Tool"), [this](QMouseEvent* event) { onMouse(event); });
    return kVXNoErr;
}

void SXMoveToolCtrlr2::SetVisible(bool on) {
    SXToolCtrlr2::SetVisible(on);
    UpdateCursor();
}

void SXMoveToolCtrlr2::UpdateCursor() {
    if (!IsEnabled() || !IsVisible() || !cursorChanger()) return;
    cursorChanger()->SetCursor(QCursor(mPressed ? Qt::ClosedHandCursor : Qt::OpenHandCursor));
}

// Divides by the zoom to get canvas pixels, then scales each axis so that the full canvas measures
// kCanvasUnits. At zoom 0.5 on a canvas 2000 wide, local x 100 is pixel 200, a tenth of
// kCanvasUnits. On false, out is untouched.
bool SXMoveToolCtrlr2::canvasPosition(const QPointF& local, QPointF* out) const {
    VXCoreViewController* controller = viewController();
    VXCoreStackDocCtrlr* document = docCtrlr();
    if (!controller || !controller->view() || !document) return false;
    const VXRectF canvas = document->canvasRectAt100();
    const float mag = controller->effectiveMag();
    // A canvas or a view without size measures nothing (a division by
    // zero otherwise).
    if (!(canvas.width > 0.0f) || !(canvas.height > 0.0f) || !(mag > 0.0f)) return false;
    const QPointF pixels = local / double(mag);
    *out = QPointF(pixels.x() * kCanvasUnits / canvas.width, pixels.y() * kCanvasUnits / canvas.height);
    return true;
}

void SXMoveToolCtrlr2::onMouse(QMouseEvent* event) {
    if (!event) return;
    QPointF at;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mPressed = true;
        mUnmeasured = !canvasPosition(event->localPos(), &at);
        if (mUnmeasured)
            VXLogWithParams(kVXLogError, "SXMoveToolCtrlr2", kVXErrNullObject,
                            "no canvas to measure the move by; the drag is not reported");
        mAnchor = at;
        UpdateCursor();
        break;
    case QEvent::MouseMove: {
        // A move that can't be measured leaves the anchor alone, so the next measurable one covers
        // its distance too.
        if (!mPressed || mUnmeasured || !canvasPosition(event->localPos(), &at)) return;
        // Anchor minus pointer: a drag to the right or down gives negative values.
        const QPointF d = mAnchor - at;
        const QPointF step(std::trunc(d.x()), std::trunc(d.y()));
        emit movePositionChanging(float(step.x()), float(step.y()));
        // Keeps the fraction for later. With the anchor at 10 and the pointer at 7.3, 2 is emitted
        // and the anchor becomes 8, leaving 0.7 for the next event.
        mAnchor -= step;
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!mPressed) return;
        mPressed = false;
        if (!mUnmeasured && canvasPosition(event->localPos(), &at)) {
            const QPointF d = mAnchor - at;
            emit movePositionChanged(float(d.x()), float(d.y()));
        }
        mUnmeasured = false;
        UpdateCursor();
        break;
    }
    default:
        break;
    }
}

#include "moc_SXMoveToolCtrlr2.cpp"
