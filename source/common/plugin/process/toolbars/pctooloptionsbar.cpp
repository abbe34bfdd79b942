#include "pctooloptionsbar.h"

#include "pcemitter.h"
#include "pctoolcontroller.h"
#include "vxmodulectrlr.h"

PCToolOptionsBar::PCToolOptionsBar(IVXModuleCtrlr* moduleCtrlr, int32_t toolIndex, QWidget* parent)
    : QWidget(parent), mModuleCtrlr(moduleCtrlr), mToolIndex(toolIndex) {
    if (mModuleCtrlr) {
        mEmitter = qobject_cast<PCEmitter*>(mModuleCtrlr->emitter());
        mPalette = dynamic_cast<PCToolController*>(mModuleCtrlr->toolController());
    }
}

PCToolOptionsBar::~PCToolOptionsBar() {
    if (mEmitter) disconnect(mEmitter, nullptr, this, nullptr);
}

void PCToolOptionsBar::orderIn() {
    if (mOrderedIn) return;
    mOrderedIn = true;
    connectEmitter();
    updateControls();
}

void PCToolOptionsBar::orderOut() {
    mOrderedIn = false;
    if (mEmitter) disconnect(mEmitter, nullptr, this, nullptr);
}

void PCToolOptionsBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateControls();
}

#include "moc_pctooloptionsbar.cpp"
