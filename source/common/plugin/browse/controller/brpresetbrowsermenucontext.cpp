#include "brpresetbrowsermenucontext.h"

#include <QUndoCommand>

#include "brcontroller.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/browser/TessolPresetBrowser.h"
#include "vx/widgets/browser/TessolPresetBrowserFacade.h"

BRPresetBrowserContextMenuContext::BRPresetBrowserContextMenuContext(BRController* controller,
                                                                     IVXPresetBrowser* browser,
                                                                     PushUndo pushUndo)
    : mController(controller), mBrowser(browser), mPushUndo(std::move(pushUndo)) {
    if (mBrowser) {
        mBrowser->retainBrowser();
        mBrowser->setMenuClientContext(this);
    }
}

BRPresetBrowserContextMenuContext::~BRPresetBrowserContextMenuContext() {
    unregisterFromBrowser();
    if (mBrowser) mBrowser->releaseBrowser();
    mBrowser = nullptr;
    mController = nullptr;
}

void BRPresetBrowserContextMenuContext::registerWithBrowser() {
    if (mBrowser) mBrowser->setMenuClientContext(this);
}

void BRPresetBrowserContextMenuContext::unregisterFromBrowser() {
    if (mBrowser && mBrowser->menuClientContext() == this) mBrowser->setMenuClientContext(nullptr);
}

QWidget* BRPresetBrowserContextMenuContext::parentWidget() {
    KMFHost* host = mController ? mController->host() : nullptr;
    return host ? host->mainWindow() : nullptr;
}

void BRPresetBrowserContextMenuContext::pushUndoCommand(QUndoCommand* command) {
    if (!command) return;
    if (mPushUndo && mController)
        mPushUndo(command);
    else
        delete command;
}

IVXPreferences* BRPresetBrowserContextMenuContext::settings() {
    KMFHost* host = mController ? mController->host() : nullptr;
    return host ? host->settingsWrapper() : nullptr;
}

bool BRPresetBrowserContextMenuContext::allowsAction(int32_t action) {
    if (action != TessolPresetBrowserFacade::kActionUpdate) return true;
    return mController && mController->currentPhotoHasSettings();
}

// Each function keeps a plain pointer to the context: the browser calls them
// only while the context is registered with it, and the context takes
// itself off before it goes.
std::function<void(const QString&)> BRPresetBrowserContextMenuContext::updatePresetFunction() {
    return [this](const QString& presetId) {
        if (!mController) return;
        QString id = presetId;
        if (id.isEmpty() && mBrowser) id = mBrowser->selectedPresetId();
        if (id.isEmpty()) return; // nothing selected
        mController->updatePresetFromPhoto(id);
    };
}

std::function<void()> BRPresetBrowserContextMenuContext::importPresetsFunction() {
    return [this] {
        KMFHost* host = mController ? mController->host() : nullptr;
        if (host) host->importPresets();
    };
}

std::function<void(const QString&, const VXQtPath&)>
BRPresetBrowserContextMenuContext::exportCategoryFunction() {
    return [this](const QString& category, const VXQtPath& target) {
        KMFHost* host = mController ? mController->host() : nullptr;
        if (host) host->exportPresetCategory(category, target);
    };
}
