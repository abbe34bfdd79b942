/*
 * Keeps a bar's links to its module, emitter and palette, and runs the shared life of the bars
 * built on PCToolOptionsBar. orderIn connects and refreshes, orderOut cuts, and leaveModule also
 * forgets the links, after which their getters return null.
 */
#include "pctooloptionsbar.h"

#include "pcemitter.h"
#include "pctoolcontroller.h"
#include "vxmodulectrlr.h"

PCBarLinks::PCBarLinks(IVXModuleCtrlr* module) : mModule(module) {
    if (!mModule) return;
    if (auto* object = dynamic_cast<QObject*>(mModule)) {
        mModuleObject = object;
        mModuleIsObject = true;
    }
    mEmitter = qobject_cast<PCEmitter*>(mModule->emitter());
    mPalette = dynamic_cast<PCToolController*>(mModule->toolController());
}

IVXModuleCtrlr* PCBarLinks::moduleCtrlr() const {
    // A module controller that is no QObject cannot be watched, so its raw pointer is returned
    // until leaveModule clears it.
    return mModuleIsObject && !mModuleObject ? nullptr : mModule;
}

PCEmitter* PCBarLinks::emitter() const {
    return mEmitter.data();
}

PCToolController* PCBarLinks::palette() const {
    return mPalette.data();
}

bool PCBarLinks::isCurrent(int32_t index) const {
    return mPalette && mPalette->currentTool() == index;
}

void PCBarLinks::cutEmitter(QObject* bar) const {
    if (mEmitter) QObject::disconnect(mEmitter.data(), nullptr, bar, nullptr);
}

void PCBarLinks::leaveModule(QObject* bar) {
    // The cut must come first, since it needs mEmitter, which is cleared below.
    cutEmitter(bar);
    mModule = nullptr;
    mModuleObject = nullptr;
    mModuleIsObject = false;
    mEmitter = nullptr;
    mPalette = nullptr;
}

PCToolOptionsBar::PCToolOptionsBar(IVXModuleCtrlr* moduleCtrlr, int32_t toolIndex, QWidget* parent)
    : QWidget(parent), mLinks(moduleCtrlr), mToolIndex(toolIndex) {}

PCToolOptionsBar::~PCToolOptionsBar() {
    mLinks.cutEmitter(this);
}

void PCToolOptionsBar::orderIn() {
    // A second call without an orderOut does nothing, so connectEmitter cannot double its
    // connections.
    if (mOrderedIn) return;
    mOrderedIn = true;
    connectEmitter();
    updateControls();
}

void PCToolOptionsBar::orderOut() {
    mOrderedIn = false;
    mLinks.cutEmitter(this);
}

void PCToolOptionsBar::leaveModule() {
    mOrderedIn = false;
    mLinks.leaveModule(this);
    mTool = nullptr;
}

void PCToolOptionsBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateControls();
}

#include "moc_pctooloptionsbar.cpp"
