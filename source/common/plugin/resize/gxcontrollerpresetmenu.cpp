#include "gxcontrollerpresetmenu.h"

#include "gxcontroller.h"
#include "vx/moduleframework/KMFHost.h"

GXPresetBrowserContextMenuContext::GXPresetBrowserContextMenuContext(GXController* controller,
                                                                     IVXPresetBrowser* browser,
                                                                     PushUndo pushUndo)
    : mController(controller), mBrowser(browser), mPushUndo(std::move(pushUndo)) {
    if (mBrowser) {
        mBrowser->retainBrowser();
        mBrowser->setMenuClientContext(this);
    }
}

GXPresetBrowserContextMenuContext::~GXPresetBrowserContextMenuContext() {
    if (mBrowser) mBrowser->releaseBrowser();
    mBrowser = nullptr;
    mController = nullptr;
}

QWidget* GXPresetBrowserContextMenuContext::parentWidget() {
    KMFHost* host = mController ? mController->host() : nullptr;
    return host ? host->mainWindow() : nullptr;
}

void GXPresetBrowserContextMenuContext::pushUndoCommand(QUndoCommand* command) {
    if (mPushUndo) mPushUndo(command);
}

IVXPreferences* GXPresetBrowserContextMenuContext::settings() {
    KMFHost* host = mController ? mController->host() : nullptr;
    return host ? host->settingsWrapper() : nullptr;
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

std::function<void(const QString&, const VXQtPath&)>
GXPresetBrowserContextMenuContext::exportCategoryFunction() {
    return [this](const QString& category, const VXQtPath& target) {
        KMFHost* host = mController ? mController->host() : nullptr;
        if (host) host->exportPresetCategory(category, target);
    };
}
