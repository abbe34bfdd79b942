/*
 * The three function makers capture a copy of the shared cell, not the context itself, so a
 * function can still be called after the context is destroyed. Each function reads the cell when
 * it runs, not when it is made. Clearing the cell once therefore reaches every copy already handed
 * out.
 */
#include "pcpresetbrowsermenucontext.h"

#include "pccontroller.h"
#include "vx/moduleframework/KMFHost.h"

PCPresetBrowserContextMenuContext::PCPresetBrowserContextMenuContext(PCController* controller,
                                                                     IVXPresetBrowser* browser,
                                                                     PushUndo pushUndo)
    : KMFPresetBrowserMenuContext(browser, std::move(pushUndo)),
      mController(std::make_shared<PCController*>(controller)) {}

// Clears the pointer inside the cell; resetting mController instead would leave the functions'
// copies still pointing at the controller.
PCPresetBrowserContextMenuContext::~PCPresetBrowserContextMenuContext() {
    *mController = nullptr;
}

void PCPresetBrowserContextMenuContext::forgetController() {
    *mController = nullptr;
    dropPushFunction();
}

KMFHost* PCPresetBrowserContextMenuContext::moduleHost() const {
    PCController* controller = *mController;
    // Null after forgetController(), so callers must handle a missing host.
    return controller ? controller->host() : nullptr;
}

std::function<void(const QString&)> PCPresetBrowserContextMenuContext::updatePresetFunction() {
    return [link = mController](const QString& presetId) {
        if (PCController* controller = *link) controller->updatePreset(presetId);
    };
}

std::function<void(const QString&)> PCPresetBrowserContextMenuContext::applyPresetFunction() {
    return [link = mController](const QString& presetId) {
        if (PCController* controller = *link) controller->applyPresetById(presetId, 0);
    };
}

std::function<void()> PCPresetBrowserContextMenuContext::importPresetsFunction() {
    return [link = mController] {
        if (PCController* controller = *link) controller->importPresets();
    };
}
