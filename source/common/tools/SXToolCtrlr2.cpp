/*
 * Holds what the tools built on SXToolCtrlr2 share: the options bar follows the tool in and out,
 * both controllers are held by counted references, and addMouseLayer makes the layer through which
 * SXLayerTool enables and shows the tool.
 */
#include "SXToolCtrlr2.h"

#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/widgets/TessolRetire.h"

#include <QWidget>

QRectF SXToolLayerFrame(const VXCoreViewController* controller) {
    VXCoreView* view = controller ? controller->view() : nullptr;
    if (!view) return QRectF();
    return QRectF(QPointF(0, 0), controller->pointToPix(QPointF(view->width(), view->height())));
}

void SXRetireToolOptionsBar(QWidget* bar) {
    if (!bar) return;
    if (auto* hooks = dynamic_cast<SXToolOptionsBarHooks*>(bar)) hooks->leaveModule();
    TessolRetireWidget(bar);
}

SXToolCtrlr2::~SXToolCtrlr2() {
    // A virtual call from a destructor reaches this class's version, so overrides in a derived
    // tool do not run here.
    setDocCtrlr(nullptr);
    setStackCtrlr(nullptr);
}

void SXToolCtrlr2::OrderIn() {
    KMFToolCtrlrBase::OrderIn();
    if (mOptionsBar) mOptionsBar->orderIn();
}

void SXToolCtrlr2::OrderOut() {
    KMFToolCtrlrBase::OrderOut();
    if (mOptionsBar) mOptionsBar->orderOut();
}

void SXToolCtrlr2::setDocCtrlr(VXCoreStackDocCtrlr* controller) {
    // Retaining first keeps the controller alive when it is passed again while this holds its last
    // reference.
    if (controller) controller->AddRef();
    if (mDocCtrlr) mDocCtrlr->Release();
    mDocCtrlr = controller;
}

void SXToolCtrlr2::setStackCtrlr(VXCoreStackCtrlr* controller) {
    if (controller) controller->AddRef();
    if (mStackCtrlr) mStackCtrlr->Release();
    mStackCtrlr = controller;
}

void SXToolCtrlr2::addMouseLayer(VXCoreViewController* controller, const QString& name,
                                 std::function<void(QMouseEvent*)> onMouse) {
    if (!controller) return;
    auto* layer = new VXCoreViewLayer;
    layer->setMouseCB(std::move(onMouse));
    layer->setKeyCB([](QKeyEvent*) {});
    if (controller->view()) layer->setFrame(SXToolLayerFrame(controller));
    // setLayer comes first because SetVisible and SetEnabled do nothing while layer() is null.
    setLayer(layer, name);
    SetVisible(false);
    SetEnabled(false);
}

#include "moc_SXToolCtrlr2.cpp"
