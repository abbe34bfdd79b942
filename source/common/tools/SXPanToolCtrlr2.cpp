/*
 * Turns a held drag on the tool's own view layer into panBy calls on the view controller. Init
 * lays the layer over the view and routes its mouse events to onMouse, which brackets the drag
 * with panStarted and panFinished. mPrevious holds the last point told to the view, so the steps
 * add up to the whole drag.
 */
#include "SXPanToolCtrlr2.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "vx/framework/VXCoreViewController.h"

SXPanToolCtrlr2::SXPanToolCtrlr2() {
    setNavigationTool(true);
}

SXPanToolCtrlr2::~SXPanToolCtrlr2() = default;

VXResult SXPanToolCtrlr2::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                               VXCoreViewController* controller) {
    if (VXResult err = KMFPanToolCtrlr::Init(cursorChanger, host, controller)) return err;
    // Without a view there is nothing to lay a layer over, and that counts as success.
    if (!controller) return kVXNoErr;
    auto* layer = new VXCoreViewLayer;
    layer->setMouseCB([this](QMouseEvent* event) { onMouse(event); });
    layer->setKeyCB([](QKeyEvent*) {});
    layer->setFrame(SXToolLayerFrame(controller));
    setLayer(layer, QStringLiteral("Pan Tool"));
    return kVXNoErr;
}

void SXPanToolCtrlr2::UpdateCursor() {
    if (cursorChanger()) cursorChanger()->SetPanCursor();
}

void SXPanToolCtrlr2::PanAmountChangedSlot(QPointF) {}

void SXPanToolCtrlr2::onMouse(QMouseEvent* event) {
    VXCoreViewController* controller = viewController();
    if (!controller) return;
    // Local points become device pixels: at a ratio of 2, a move from 10 to 13 pans by 26 - 20 =
    // 6.
    const QPointF position = event->localPos() * controller->devicePixelRatio();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mPressed = true;
        mCurrent = mPrevious = position;
        controller->panStarted();
        break;
    case QEvent::MouseButtonRelease:
        mPressed = false;
        controller->panFinished();
        break;
    case QEvent::MouseMove:
        if (mPressed) {
            mCurrent = position;
            controller->panBy(float(mCurrent.x() - mPrevious.x()), float(mCurrent.y() - mPrevious.y()));
            mPrevious = mCurrent;
        }
        break;
    default:
        break;
    }
    UpdateCursor();
}

#include "moc_SXPanToolCtrlr2.cpp"
