/*
 * Zooms and pans the view from clicks, drags and the space bar on the tool's own layer. mMode,
 * read back from the controller's magnification, decides what a click means and which cursor
 * shows. The tool's zooms go through startZoom, which notes the target in mZoomTarget;
 * reportZoomIfReached tells it as done once the view is there, either at once or from
 * zoomMagChangedSlot. onMouse sets kModeDragging while a drag pans, and updateMode takes it back
 * at the release.
 */
#include "SXPanZoomToolCtrlr.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "sxsettings.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

namespace {

// The zoom stops of the tool's zoom in and out, as magnifications.
constexpr float kZoomStops[] = {0.0625f, 0.125f, 0.25f, 0.333f, 0.5f, 0.667f, 1.0f, 2.0f, 3.0f, 4.0f};

} // namespace

SXPanZoomToolCtrlr::SXPanZoomToolCtrlr() : mLayerName(QStringLiteral("PanZoomTool")) {
    setNavigationTool(true);
}

SXPanZoomToolCtrlr::~SXPanZoomToolCtrlr() {
    if (viewController()) disconnect(viewController(), nullptr, this, nullptr);
}

VXResult SXPanZoomToolCtrlr::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                  VXCoreViewController* controller) {
    if (VXResult err = KMFPanZoomToolCtrlr::Init(cursorChanger, host, controller)) return err;
    // Without a view the tool has no layer, and SetEnabled then does nothing.
    if (!controller) return kVXNoErr;
    auto* layer = new VXCoreViewLayer;
    layer->setMouseCB([this](QMouseEvent* event) { onMouse(event); });
    layer->setKeyCB([this](QKeyEvent* event) { onKey(event); });
    layer->setUpdateOverlayImageCB([layer](const QImage& image) { layer->setOverlayImage(image); });
    layer->setFrame(SXToolLayerFrame(controller));
    setLayer(layer, mLayerName);
    connect(controller, &VXCoreViewController::zoomMagChangedSignal, this,
            &SXPanZoomToolCtrlr::zoomMagChangedSlot);
    return kVXNoErr;
}

void SXPanZoomToolCtrlr::SetEnabled(bool on) {
    if (!layer()) return;
    SXLayerTool::SetEnabled(on);
    updateMode();
    UpdateCursor();
}

// A magnification of exactly 0 stands for fit, whatever share the fitted photo is really shown at;
// effectiveMag gives that real value. So 0.5 gives kModeBelow100, 1.0 gives kModeAtLeast100, and a
// negative value counts as dragging.
void SXPanZoomToolCtrlr::updateMode() {
    VXCoreViewController* controller = viewController();
    if (!controller) return;
    const double m = controller->magnification();
    if (m >= 1.0)
        mMode = kModeAtLeast100;
    else if (m > 0.0)
        mMode = kModeBelow100;
    else if (m == 0.0)
        mMode = kModeFit;
    else
        mMode = kModeDragging;
}

void SXPanZoomToolCtrlr::UpdateCursor() {
    KMFCursorChanger* cursor = cursorChanger();
    VXCoreViewController* controller = viewController();
    if (!cursor) return;
    // The mode alone does not settle the cursor in a drag: at 50 % it is the zoom-in cursor, at
    // 200 % the pan cursor.
    const double m = controller ? controller->magnification() : 0.0;
    switch (mMode) {
    case kModeFit:
        cursor->SetZoomInCursor();
        break;
    case kModeBelow100:
    case kModeDragging:
        if (m > 0.0 && m < 1.0)
            cursor->SetZoomInCursor();
        else
            cursor->SetPanCursor();
        break;
    default:
        cursor->SetPanCursor();
        break;
    }
}

void SXPanZoomToolCtrlr::zoomIn() {
    VXCoreViewController* controller = viewController();
    if (!controller) return;
    // The effective magnification is compared, so stepping works from fit too. The margin of
    // 0.0001 keeps a stop the view already stands on from being chosen again: from 0.5 the next is
    // 0.667. At 4.0 no stop is left and only the signal goes out.
    const float m = controller->effectiveMag();
    for (float stop : kZoomStops)
        if (stop > m + 1e-4f) {
            zoomToMag(stop);
            break;
        }
    emit didZoomInSignal();
}

void SXPanZoomToolCtrlr::zoomOut() {
    VXCoreViewController* controller = viewController();
    if (!controller) return;
    const float m = controller->effectiveMag();
    // The stops rise, so the last one below the view's magnification wins: 0.7 goes to 0.667. next
    // stays 0 at the lowest stop and must not reach zoomToMag, where 0 means fit.
    float next = 0.0f;
    for (float stop : kZoomStops)
        if (stop < m - 1e-4f) next = stop;
    if (next > 0.0f) zoomToMag(next);
    emit didZoomOutSignal();
}

void SXPanZoomToolCtrlr::zoomToMag(float mag) {
    startZoom(mag, nullptr);
}

void SXPanZoomToolCtrlr::startZoom(float mag, const QPointF* pointRI) {
    VXCoreViewController* controller = viewController();
    if (!controller) return;
    emit willZoomToMagSignal(mag);
    // Set before the view is asked, since a change told during the call already looks for the
    // target in zoomMagChangedSlot. A mag of 0 is replaced by the fit magnification, the value
    // effectiveMag can be compared with.
    mZoomTarget = mag > 0.0f ? mag : controller->calcFitMag();
    if (pointRI)
        controller->smoothZoomToMagPoint(mag, *pointRI);
    else
        controller->smoothZoomToMag(mag);
    // A view already at the magnification tells no change.
    reportZoomIfReached();
}

void SXPanZoomToolCtrlr::reportZoomIfReached() {
    VXCoreViewController* controller = viewController();
    if (mZoomTarget < 0.0f || !controller) return;
    const float now = controller->effectiveMag();
    // The tolerance is 0.0001 up to 100 % and grows with the target above it: 0.0004 at 4.0.
    if (std::fabs(now - mZoomTarget) > 1e-4f * std::max(1.0f, mZoomTarget)) return;
    // Cleared before the signal, so one zoom is told once and a slot that starts another zoom
    // keeps its new target.
    mZoomTarget = -1.0f;
    emit didZoomToMagSignal(now);
}

void SXPanZoomToolCtrlr::setViewCenter(const QPointF& pointRI) {
    if (viewController()) viewController()->setViewCenterRI(pointRI);
}

QPointF SXPanZoomToolCtrlr::viewCenter() const {
    return viewController() ? viewController()->viewCenterRI() : QPointF();
}

void SXPanZoomToolCtrlr::zoomToMagPoint(float mag, const QPointF& pointRI) {
    startZoom(mag, &pointRI);
}

void SXPanZoomToolCtrlr::toggleActualSize() {
    VXCoreViewController* controller = viewController();
    if (!controller) return;
    // Compares the magnification, not the mode, so 200 % goes to 100 % first; a click there would
    // go to fit.
    startZoom(controller->magnification() != 1.0 ? 1.0f : controller->calcFitMag(), nullptr);
}

void SXPanZoomToolCtrlr::PanAmountChangedSlot(QPointF amount) {
    if (viewController()) viewController()->panBy(float(amount.x()), float(amount.y()));
}

void SXPanZoomToolCtrlr::zoomMagChangedSlot(float) {
    // The value passed along is not used: the target check and the mode both read the controller,
    // and the options bar is told last.
    reportZoomIfReached();
    updateMode();
    if (mOptionsBar) mOptionsBar->refreshZoom();
}

bool SXPanZoomToolCtrlr::isZoomTarget(const QPointF& local) const {
    VXCoreViewController* controller = viewController();
    if (!controller) return true;
    // While the whole fitted photo is in view there can be margins beside it, and a point there is
    // no target. Once zoomed in, the whole view is.
    if (controller->viewRegionRI() == controller->fitRegionRI()) return controller->pointInPhotoRect(local);
    return true;
}

void SXPanZoomToolCtrlr::toggle() {
    zoomToMag(mMode == kModeFit ? 1.0f : 0.0f);
}

void SXPanZoomToolCtrlr::onMouse(QMouseEvent* event) {
    VXCoreViewController* controller = viewController();
    if (!controller) return;
    controller->setFastPan(SXSettings::sharedInstance()->fastPanning());
    const QPointF position = event->localPos();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Other buttons start nothing, and mPressed stays false, so their moves and releases
        // neither pan nor zoom.
        if (event->button() != Qt::LeftButton) return;
        if (mMode != kModeFit) {
            mPressed = true;
            mPressPoint = position;
            controller->panStarted();
        } else if (isZoomTarget(position)) {
            mPressed = true;
            mPressPoint = position;
        }
        break;
    case QEvent::MouseMove:
        if (mPressed) {
            // Below the drag distance the press is still a click. mPressPoint moves along only
            // with a pan step, so small moves add up until they reach the distance.
            if ((position - mPressPoint).manhattanLength() < QApplication::startDragDistance()) return;
            mDragged = true;
            if (mMode == kModeFit) return; // a fitted image cannot be dragged
            mMode = kModeDragging;
            // Both points are converted to pixels before they are subtracted, as panBy takes
            // pixels.
            const QPointF from = controller->pointToPix(mPressPoint);
            const QPointF to = controller->pointToPix(position);
            mPressPoint = position;
            controller->panBy(float(to.x() - from.x()), float(to.y() - from.y()));
        } else if (cursorChanger()) {
            // While hovering, the cursor is changed only when the pointer crosses between target
            // and margin: arrow outside, the mode's cursor inside.
            const bool arrow = cursorChanger()->GetCursor().shape() == Qt::ArrowCursor;
            if (isZoomTarget(position) && arrow) {
                cursorChanger()->SetBlankCursor();
                UpdateCursor();
            } else if (!isZoomTarget(position) && !arrow) {
                cursorChanger()->SetArrowCursor();
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        if (mPressed) {
            // A click that started a pan ends it before it zooms.
            if (mMode != kModeDragging) controller->panFinished();
            // The mode still tells how the press ended. Below 100 % the zoom goes to the pressed
            // point, mapped from view to pixels, to world, to the photo's own coordinates.
            if (mMode == kModeFit || mMode == kModeBelow100) {
                const QPointF world = controller->localToWorld(controller->pointToPix(mPressPoint));
                zoomToMagPoint(1.0f, controller->worldToRI(world));
                emit userZoomDidEndSignal();
            } else if (mMode == kModeAtLeast100) {
                zoomToMag(0.0f);
                emit userZoomDidEndSignal();
            } else {
                // The end of a real drag: no zoom, but a new image is asked for at the place
                // panned to.
                controller->panFinished();
                controller->setNeedsImage(nullptr);
            }
        }
        UpdateCursor();
        // Takes the mode back from kModeDragging to what the view's magnification says.
        updateMode();
        mPressed = false;
        mDragged = false;
        break;
    default:
        break;
    }
}

void SXPanZoomToolCtrlr::onKey(QKeyEvent* event) {
    // Keys are ignored during a press, so the magnification cannot toggle under a drag.
    if (mPressed) return;
    if (event->type() == QEvent::KeyPress && event->key() == Qt::Key_Space) {
        // The first press toggles at once; auto-repeat then marks the bar as held. A tap brings no
        // repeat, so its release leaves the new magnification, while a held bar toggles back at
        // its release.
        if (!event->isAutoRepeat()) {
            toggle();
            emit userZoomDidEndSignal();
        } else
            mSpaceHeld = true;
    } else if (event->type() == QEvent::KeyRelease) {
        if (mSpaceHeld) {
            if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
                toggle();
                emit userZoomDidEndSignal();
            }
            mSpaceHeld = false;
        }
        UpdateCursor();
    }
}

#include "moc_SXPanZoomToolCtrlr.cpp"
