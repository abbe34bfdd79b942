/*
 * Gives tools a common base that owns at most one view layer, and lets the manager select tools by
 * a four-byte code. Init supplies the view controller and has to precede setLayer: a layer set
 * without a controller is kept, but Init does not add it later. Replacing the layer or destroying
 * the tool deletes the old one, after taking it off the controller if there is one.
 */
#include "vx/moduleframework/KMFToolManager.h"

#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewLayer.h"

KMFToolCtrlrBase::KMFToolCtrlrBase(QObject* parent) : QObject(parent) {}

KMFToolCtrlrBase::~KMFToolCtrlrBase() {
    setLayer(nullptr, QString());
}

VXResult KMFToolCtrlrBase::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                VXCoreViewController* controller) {
    mCursorChanger = cursorChanger;
    mHost = host;
    mViewController = controller;
    return kVXNoErr;
}

VXCoreViewController* KMFToolCtrlrBase::viewController() const {
    return static_cast<VXCoreViewController*>(mViewController.data());
}

VXCoreView* KMFToolCtrlrBase::view() const {
    VXCoreViewController* controller = viewController();
    return controller ? controller->view() : nullptr;
}

void KMFToolCtrlrBase::setLayer(VXCoreViewLayer* layer, const QString& name) {
    // Without this, setting the current layer again would delete it and then store the dangling
    // pointer.
    if (layer == mLayer) return;
    if (mLayer) {
        if (VXCoreViewController* controller = viewController()) controller->removeToolLayer(mLayer);
        delete mLayer;
    }
    mLayer = layer;
    if (mLayer && viewController()) viewController()->addToolLayer(mLayer, name);
}

QString KMFToolManager::toolNameToString(KMFPreviewerToolName code) {
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xff);
        text.append(c >= 0x20 && c <= 0x7e ? QLatin1Char(c) : QLatin1Char('?'));
    }
    return text;
}

QObject* KMFToolManager::queryTool(uint32_t code) {
    return ToolForName(code);
}

void KMFToolManager::selectTool(KMFPreviewerToolName code, bool force) {
    // A forced selection orders the tool in again even when it is current.
    if (force && CurrentToolName() == code) SetCurrentTool(kKMFPreviewerToolUnknown, false);
    SetCurrentTool(code, false);
}

#include "vx/moduleframework/moc_KMFToolManager.cpp"
