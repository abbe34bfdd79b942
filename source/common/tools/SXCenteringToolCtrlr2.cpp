/*
 * Turns left-button gestures on the view into centre positions given as fractions of the image.
 * Init adds a mouse layer whose callback feeds onMouse, and onMouse converts a point with
 * photoFraction before it emits a signal. A press that converts sets mPressed, and moves and the
 * release have an effect only while that flag is set.
 */
#include "SXCenteringToolCtrlr2.h"

#include <QCursor>
#include <QMouseEvent>

#include <algorithm>

#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

VXResult SXCenteringToolCtrlr2::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                     VXCoreViewController* controller) {
    if (VXResult err = SXToolCtrlr2::Init(cursorChanger, host, controller)) return err;
    addMouseLayer(controller, QStringLiteral("Centering Tool"),
                  [this](QMouseEvent* event) { onMouse(event); });
    return kVXNoErr;
}

void SXCenteringToolCtrlr2::SetVisible(bool on) {
    SXToolCtrlr2::SetVisible(on);
    UpdateCursor();
}

void SXCenteringToolCtrlr2::UpdateCursor() {
    if (!IsEnabled() || !IsVisible() || !cursorChanger()) return;
    cursorChanger()->SetCursor(QCursor(Qt::CrossCursor));
}

bool SXCenteringToolCtrlr2::photoFraction(const QPointF& local, bool onPhoto, QPointF* out) const {
    VXCoreViewController* controller = viewController();
    if (!controller || !controller->view()) return false;
    const QSize size = controller->imageSizeRI();
    if (size.width() <= 0 || size.height() <= 0 || !(controller->effectiveMag() > 0.0f)) return false;
    if (onPhoto && !controller->pointInPhotoRect(local)) return false;
    // The point goes through pix and world to RI coordinates because the image size is in RI. With
    // a width of 4000, an x of 1000 gives 0.25 and an x of -50 is clamped to 0.
    const QPointF ri = controller->worldToRI(controller->localToWorld(controller->pointToPix(local)));
    *out = QPointF(std::clamp(ri.x() / size.width(), 0.0, 1.0), std::clamp(ri.y() / size.height(), 0.0, 1.0));
    return true;
}

void SXCenteringToolCtrlr2::onMouse(QMouseEvent* event) {
    if (!event) return;
    QPointF at;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // mPressed stays false for a press beside the photo, so the moves after it are ignored.
        if (event->button() != Qt::LeftButton || !photoFraction(event->localPos(), true, &at)) return;
        mPressed = true;
        emit centerPointChanging(float(at.x()), float(at.y()));
        break;
    case QEvent::MouseMove:
        if (!mPressed || !photoFraction(event->localPos(), false, &at)) return;
        emit centerPointChanging(float(at.x()), float(at.y()));
        break;
    case QEvent::MouseButtonRelease:
        if (!mPressed) return;
        mPressed = false;
        // The flag is already cleared, so a failed conversion ends the drag without a final
        // signal.
        if (photoFraction(event->localPos(), false, &at))
            emit centerPointChanged(float(at.x()), float(at.y()));
        break;
    default:
        break;
    }
}

#include "moc_SXCenteringToolCtrlr2.cpp"
