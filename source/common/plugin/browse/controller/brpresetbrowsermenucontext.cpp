#include "brpresetbrowsermenucontext.h"

#include <QUndoCommand>

#include "brcontroller.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/browser/TessolPresetBrowser.h"
#include "vx/widgets/browser/TessolPresetBrowserFacade.h"

BRPresetBrowserContextMenuContext::BRPresetBrowserContextMenuContext(BRController* controller,
                                                                     IVXPresetBrowser* browser,
                                                                     PushUndo pushUndo)
    : KMFPresetBrowserMenuContext(browser, std::move(pushUndo)), mController(controller) {}

BRPresetBrowserContextMenuContext::~BRPresetBrowserContextMenuContext() {
    mController = nullptr;
}

KMFHost* BRPresetBrowserContextMenuContext::moduleHost() const {
    return mController ? mController->host() : nullptr;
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
        if (id.isEmpty() && browser()) id = browser()->selectedPresetId();
        if (id.isEmpty()) return; // nothing selected
        mController->updatePresetFromPhoto(id);
    };
}

std::function<void()> BRPresetBrowserContextMenuContext::importPresetsFunction() {
    return [this] {
        if (KMFHost* host = moduleHost()) host->importPresets();
    };
}
