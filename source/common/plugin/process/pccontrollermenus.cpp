// The edit module controller's menu side: the menu controller it owns, and
// the commands and questions of the menus that are the controller's own.

#include "pccontroller.h"

#include "pcmenus.h"
#include "pcplugin.h"
#include "pcview.h"
#include "pcviewlayers.h"
#include "SXQuickExport.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackLayerCmd.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

PCController::RotateHandler& rotateHandler() {
    static PCController::RotateHandler handler;
    return handler;
}

} // namespace

PCMenuController* PCController::menuController() {
    if (!mMenuController) mMenuController = new PCMenuController(this, mPlugin, this);
    return mMenuController;
}

VXResult PCController::installMenus() {
    PCMenuController* menus = menuController();
    if (VXResult err = menus->createMenus()) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    return menus->installMenus();
}

VXResult PCController::removeMenus() {
    return mMenuController ? mMenuController->removeMenus() : kVXNoErr;
}

bool PCController::canResetLayerProperties() {
    VXCoreStackLayer* layer = mDocCtrlr ? mDocCtrlr->targetLayer() : nullptr;
    if (!layer || !mDocumentEnabled || mLoading) return false;
    VXCoreStackLayerProperties reset = VXCoreStackLayerProperties::of(layer);
    reset.enabled = true;
    reset.opacity = 1.0f;
    reset.blendMode = 0;
    return !(reset == VXCoreStackLayerProperties::of(layer));
}

VXResult PCController::resetLayerProperties() {
    VXCoreStackLayer* layer = mDocCtrlr ? mDocCtrlr->targetLayer() : nullptr;
    if (!layer) return kVXErrNullObject;
    VXCoreStackLayerProperties reset = VXCoreStackLayerProperties::of(layer);
    reset.enabled = true;
    reset.opacity = 1.0f;
    reset.blendMode = 0;
    return setLayerProperties(layer, reset, false);
}

bool PCController::isLayersPaneVisible() const {
    return mView && mView->layersPanel() && mView->layersPanel()->isShown();
}

QString PCController::currentPhotoName() const {
    return mDocCtrlr ? mDocCtrlr->docPath().filename() : QString();
}

bool PCController::isHostRun() const {
    return mPlugin && mPlugin->isHostRun();
}

void PCController::setRotateHandler(RotateHandler handler) {
    rotateHandler() = std::move(handler);
}

bool PCController::canRotate() const {
    return bool(rotateHandler()) && mDocCtrlr && !mLoading && !mGuid.isEmpty() && !isHostRun();
}

VXResult PCController::rotate(int32_t direction) {
    if (direction != 2 && direction != 3) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mDocCtrlr || mGuid.isEmpty()) return kVXErrNullObject;
    if (!rotateHandler()) return notBuilt("PCController::rotate");
    const VXExploreKey key = mPlugin ? VXExploreKey(mPlugin->shownKey()) : VXExploreKey();
    if (!key.isValid()) return VX_LOG_EVENT(kVXErrNullObject);
    const VXResult err = rotateHandler()({key}, direction, mDocCtrlr, undoStack());
    // The view shows the document's new turn.
    docChanged(false);
    return err;
}

VXResult PCController::runFilterPlugin(const QString& name) {
    (void)name;
    return notBuilt("PCController::runFilterPlugin");
}

VXResult PCController::quickExport() {
    // The open photo as it shows now (its edits, turn and layers), written
    // where the user says; the photo itself and its saved settings stay.
    if (!mDocCtrlr || mLoading) return kVXErrNullObject;
    SXQuickExport exporter;
    return exporter.exportDocument(mHost ? mHost->mainWindow() : TessolApplication::dialogParent(),
                                   mDocCtrlr);
}
