// The browse controller's part in the menu bar.

#include "brcontroller.h"
#include "brmenucontroller.h"
#include "brplugin.h"
#include "vx/core/VXLog.h"
#include "vx/moduleframework/KMFUndoStack.h"

VXResult BRController::activateMenus() {
    if (!mMenuController) {
        mMenuController = new BRMenuController(this);
        const VXResult built = mMenuController->buildMenus();
        if (built != kVXNoErr && built != kVXErrCancelled)
            VXLogWithParams(kVXLogError, "BRController", built, "The browse menus were built with errors");
        // Undo and Redo follow the stack while the menu is closed.
        if (BRPlugin* plugin = BRPlugin::existingInstance())
            if (KMFUndoStack* stack = plugin->undoStack()) {
                connect(stack, &KMFUndoStack::undoCommandPushed, mMenuController,
                        &BRMenuController::onUndoOrRedo);
                // Undone, redone or cleared from anywhere (a key, leaving
                // browse): the Edit menu follows as well (a push's own index
                // change is left to the push's signal: once per push).
                connect(stack, &QUndoStack::indexChanged, mMenuController,
                        [controller = mMenuController, stack] {
                            if (!stack->isPushing()) controller->onUndoOrRedo();
                        });
            }
    }
    const VXResult result = mMenuController->installMenus();
    if (result != kVXNoErr && result != kVXErrCancelled)
        VXLogWithParams(kVXLogError, "BRController", result, "The browse menus cannot be installed");
    return result;
}

VXResult BRController::deactivateMenus() {
    if (!mMenuController) return kVXNoErr;
    const VXResult result = mMenuController->uninstallMenus();
    if (result != kVXNoErr && result != kVXErrCancelled)
        VXLogWithParams(kVXLogError, "BRController", result, "The browse menus cannot be taken out");
    return result;
}

void BRController::releaseMenus() {
    if (!mMenuController) return;
    mMenuController->removeMenus();
    mMenuController->Release();
    mMenuController = nullptr;
}
