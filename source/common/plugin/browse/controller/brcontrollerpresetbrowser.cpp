// The browse controller and the host's preset browser: the browse menu
// context is made with the controller; while browse is active the
// controller listens to the browser, its context is the browser's menu
// client context, and the browser lists every module's categories (the
// listing the main window set up; the resize module narrows it while it is
// active). GUI thread.

#include "brcontroller.h"
#include "brplugin.h"
#include "brpresetbrowsermenucontext.h"
#include "vx/moduleframework/KMFHost.h"

void BRController::startupPresetBrowser() {
    IVXPresetBrowser* browser = mHost ? mHost->presetBrowser() : nullptr;
    if (!browser) return; // browse works without one
    // The listing as the main window set it up: browse's.
    mBrowsePresetFilter = browser->getPluginFilter();
    mBrowsePresetThumbs = browser->doesBrowserSupportThumbs();
    mPresetMenuContext = new BRPresetBrowserContextMenuContext(this, browser, [](QUndoCommand* command) {
        if (BRPlugin* plugin = BRPlugin::existingInstance())
            plugin->pushUndoCommand(command);
        else
            delete command;
    });
}

void BRController::activatePresetBrowser() {
    IVXPresetBrowser* browser = mPresetMenuContext ? mPresetMenuContext->browser() : nullptr;
    if (!browser) return;
    // Another module may have left its own listing behind.
    if (browser->getPluginFilter() != mBrowsePresetFilter) {
        browser->setPluginFilter(mBrowsePresetFilter);
        browser->clearBrowser();
        browser->showCategories();
    }
    if (browser->doesBrowserSupportThumbs() != mBrowsePresetThumbs)
        browser->setDoesBrowserSupportThumbs(mBrowsePresetThumbs);
    browser->setModuleHasSelectionFn(
        [this] { return mGridLink && !mGridLink->selectedPhotoKeys().isEmpty(); });
    if (!mPresetBrowserHeld) {
        browser->addListener(this);
        mPresetBrowserHeld = true;
    }
    mPresetMenuContext->registerWithBrowser();
    mPresetBrowserUpdateTimer.start();
}

void BRController::deactivatePresetBrowser() {
    IVXPresetBrowser* browser = mPresetMenuContext ? mPresetMenuContext->browser() : nullptr;
    if (!browser) return;
    if (mPresetBrowserHeld) {
        browser->removeListener(this);
        mPresetBrowserHeld = false;
    }
    browser->setModuleHasSelectionFn({});
    // The next module shows its own photo, if any, with the presets.
    browser->setTargetPhoto(QString(), QByteArray());
    browser->showMessage(QString());
    mPresetMenuContext->unregisterFromBrowser();
}

void BRController::releasePresetBrowser() {
    if (!mPresetMenuContext) return;
    deactivatePresetBrowser();
    mPresetMenuContext->forgetController();
    mPresetMenuContext->Release(); // takes itself off the browser
    mPresetMenuContext = nullptr;
}

VXResult BRController::applyPresetById(const QString& presetId, int32_t) {
    return applyPresetToSelection(presetId);
}

bool BRController::currentPhotoHasSettings() {
    return hasPhotoSettings(mostSelectedKey());
}
