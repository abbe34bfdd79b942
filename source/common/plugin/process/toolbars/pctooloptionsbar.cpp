#include "pctooloptionsbar.h"

#include "pcemitter.h"
#include "pctoolcontroller.h"
#include "vxmodulectrlr.h"

PCBarLinks::PCBarLinks(IVXModuleCtrlr* module) : moduleCtrlr(module) {
    if (!moduleCtrlr) return;
    emitter = qobject_cast<PCEmitter*>(moduleCtrlr->emitter());
    palette = dynamic_cast<PCToolController*>(moduleCtrlr->toolController());
}

bool PCBarLinks::isCurrent(int32_t index) const {
    return palette && palette->currentTool() == index;
}

void PCBarLinks::cutEmitter(QObject* bar) const {
    if (emitter) QObject::disconnect(emitter, nullptr, bar, nullptr);
}

PCToolOptionsBar::PCToolOptionsBar(IVXModuleCtrlr* moduleCtrlr, int32_t toolIndex, QWidget* parent)
    : QWidget(parent), mLinks(moduleCtrlr), mToolIndex(toolIndex) {}

PCToolOptionsBar::~PCToolOptionsBar() {
    mLinks.cutEmitter(this);
}

void PCToolOptionsBar::orderIn() {
    if (mOrderedIn) return;
    mOrderedIn = true;
    connectEmitter();
    updateControls();
}

void PCToolOptionsBar::orderOut() {
    mOrderedIn = false;
    mLinks.cutEmitter(this);
}

void PCToolOptionsBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateControls();
}

#include "moc_pctooloptionsbar.cpp"
