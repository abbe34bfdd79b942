/*
 * Turns a line drawn over the photo into a levelling angle. onMouse keeps the line in the layer in
 * local coordinates while mDragging is set, converts both ends to image pixels at the release, and
 * then sends the line followed by the angle from levelAngle.
 */
#include "SXLevelToolCtrlr2.h"

#include <QCursor>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewOverlayTool.h"

// A line from (0, 0) to (100, -10) gives about +5.7. One to (10, -100) is 84.3 degrees off the
// horizontal, so it is measured against the vertical and gives about -5.7. One rising at 40
// degrees is 50 off the vertical and is cut to -45.
float SXLevelToolCtrlr2::levelAngle(const QPointF& from, const QPointF& to) {
    QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    // A click without movement is no line: no turn (a zero vector would
    // otherwise turn the photo by the limit).
    if (!(length > 1e-6) || !std::isfinite(length)) return 0.0f;
    const auto measure = [](QPointF d, QPointF reference) {
        const double len = std::hypot(d.x(), d.y());
        // Rounding can push the cosine just past 1, where acos would return NaN. The lower bound
        // of 0 fits because the callers turn d to the reference's side first.
        const double c = std::clamp((reference.x() * d.x() + reference.y() * d.y()) / len, 0.0, 1.0);
        const double cross = reference.x() * d.y() - reference.y() * d.x();
        return float(std::acos(c) * (cross > 0 ? -1.0 : 1.0) * 180.0 / M_PI);
    };
    // Pointing the line to the right makes the result the same whichever end was drawn first.
    if (d.x() < 0) d = -d;
    float angle = measure(d, QPointF(1, 0));
    if (std::fabs(angle) > 30.0f) {
        d = to - from;
        if (d.y() < 0) d = -d;
        angle = measure(d, QPointF(0, 1));
    }
    return std::clamp(angle, -45.0f, 45.0f);
}

VXResult SXLevelToolCtrlr2::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                 VXCoreViewController* controller) {
    if (VXResult err = SXToolCtrlr2::Init(cursorChanger, host, controller)) return err;
    if (!controller) return kVXNoErr;
    auto* layer = new VXCoreViewLevelLayer;
    layer->setViewController(controller);
    layer->setMouseCB([this](QMouseEvent* event) { onMouse(event); });
    layer->setKeyCB([](QKeyEvent*) {});
    if (VXCoreView* view = controller->view()) layer->setFrame(SXToolLayerFrame(controller));
    setLayer(layer, QStringLiteral("Level Tool"));
    SetVisible(false);
    SetEnabled(false);
    return kVXNoErr;
}

VXCoreViewLevelLayer* SXLevelToolCtrlr2::levelLayer() const {
    return qobject_cast<VXCoreViewLevelLayer*>(layer());
}

void SXLevelToolCtrlr2::SetVisible(bool on) {
    SXToolCtrlr2::SetVisible(on);
    UpdateCursor();
}

void SXLevelToolCtrlr2::UpdateCursor() {
    if (!IsEnabled() || !IsVisible() || !cursorChanger()) return;
    cursorChanger()->SetCursor(QCursor(Qt::CrossCursor));
}

void SXLevelToolCtrlr2::onMouse(QMouseEvent* event) {
    if (!event) return;
    VXCoreViewController* controller = viewController();
    VXCoreViewLevelLayer* l = levelLayer();
    const bool ready = controller && controller->view() && l;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() != Qt::LeftButton) return;
        // Set even when the layer or view is missing, so the matching release still ends the drag.
        mDragging = true;
        if (!ready) return;
        l->setLineActive(true);
        l->setLineStart(event->localPos());
        l->setLineEnd(event->localPos());
        controller->setNeedsDisplay(false);
        break;
    case QEvent::MouseMove:
        if (!mDragging || !ready) return;
        l->setLineEnd(event->localPos());
        controller->setNeedsDisplay(false);
        break;
    case QEvent::MouseButtonRelease: {
        if (!mDragging) return;
        // Cleared before the signals go out, so a slot that calls back into the tool finds the
        // drag finished.
        mDragging = false;
        if (!ready) return;
        l->setLineEnd(event->localPos());
        l->setLineActive(false);
        controller->setNeedsDisplay(false);
        const QPointF from = l->localToWorld100(l->lineStart());
        const QPointF to = l->localToWorld100(l->lineEnd());
        emit levelChanged(from, to);
        // The signal takes a non-const reference, so the angle needs a named variable.
        float angle = levelAngle(from, to);
        emit levelAngleChanged(angle);
        break;
    }
    default:
        break;
    }
}

#include "moc_SXLevelToolCtrlr2.cpp"
