/*
 * Connects the preset browser's menu commands to the resize controller: each function handed out
 * captures this context and looks up the controller when it is called, not when it is made. Once
 * forgetController has cleared the pointer, update, apply and import do nothing and the host
 * lookup answers null.
 */
#include "gxcontrollerpresetmenu.h"

#include "gxcontroller.h"
#include "vx/moduleframework/KMFHost.h"

// The controller is held as a plain pointer without a reference, so forgetController has to run
// before the controller is destroyed.
GXPresetBrowserContextMenuContext::GXPresetBrowserContextMenuContext(GXController* controller,
                                                                     IVXPresetBrowser* browser,
                                                                     PushUndo pushUndo)
    : KMFPresetBrowserMenuContext(browser, std::move(pushUndo)), mController(controller) {}

GXPresetBrowserContextMenuContext::~GXPresetBrowserContextMenuContext() {
    mController = nullptr;
}

KMFHost* GXPresetBrowserContextMenuContext::moduleHost() const {
    return mController ? mController->host() : nullptr;
}

// Each function keeps a plain pointer to the context: the browser calls them
// only while the context is registered with it.
std::function<void(const QString&)> GXPresetBrowserContextMenuContext::updatePresetFunction() {
    return [this](const QString& presetId) {
        if (mController) mController->updatePreset(presetId);
    };
}

std::function<void(const QString&)> GXPresetBrowserContextMenuContext::applyPresetFunction() {
    return [this](const QString& presetId) {
        if (mController) mController->applyPresetById(presetId, 0);
    };
}

std::function<void()> GXPresetBrowserContextMenuContext::importPresetsFunction() {
    return [this] {
        if (mController) mController->importPresets();
    };
}
