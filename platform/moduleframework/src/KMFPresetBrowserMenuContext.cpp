/*
 * Ties a menu context to one preset browser and passes its requests on to the module host or the
 * undo callback. Construction retains the browser and registers the context; destruction
 * unregisters it and then gives the reference back. Without a host the getters return null and an
 * export does nothing.
 */
#include "vx/moduleframework/KMFPresetBrowserMenuContext.h"

#include <QUndoCommand>

#include "vx/moduleframework/KMFHost.h"

KMFPresetBrowserMenuContext::KMFPresetBrowserMenuContext(IVXPresetBrowser* browser, PushUndo pushUndo)
    : mBrowser(browser), mPushUndo(std::move(pushUndo)) {
    if (mBrowser) {
        mBrowser->retainBrowser();
        mBrowser->setMenuClientContext(this);
    }
}

KMFPresetBrowserMenuContext::~KMFPresetBrowserMenuContext() {
    // Has to come before the release, which may free the browser.
    unregisterFromBrowser();
    if (mBrowser) mBrowser->releaseBrowser();
    mBrowser = nullptr;
}

void KMFPresetBrowserMenuContext::registerWithBrowser() {
    if (mBrowser) mBrowser->setMenuClientContext(this);
}

void KMFPresetBrowserMenuContext::unregisterFromBrowser() {
    // Another context may have registered since; the comparison keeps this one from clearing that
    // registration.
    if (mBrowser && mBrowser->menuClientContext() == this) mBrowser->setMenuClientContext(nullptr);
}

QWidget* KMFPresetBrowserMenuContext::parentWidget() {
    KMFHost* host = moduleHost();
    return host ? host->mainWindow() : nullptr;
}

// Takes ownership of the command: mPushUndo receives it, or it is deleted here when there is no
// callback.
void KMFPresetBrowserMenuContext::pushUndoCommand(QUndoCommand* command) {
    if (!command) return;
    if (mPushUndo)
        mPushUndo(command);
    else
        delete command;
}

IVXPreferences* KMFPresetBrowserMenuContext::settings() {
    KMFHost* host = moduleHost();
    return host ? host->settingsWrapper() : nullptr;
}

// The function keeps a plain pointer to the context: the browser calls it
// only while the context is registered with it, and the context takes itself
// off before it goes.
std::function<void(const QString&, const VXQtPath&)> KMFPresetBrowserMenuContext::exportCategoryFunction() {
    return [this](const QString& category, const VXQtPath& target) {
        if (KMFHost* host = moduleHost()) host->exportPresetCategory(category, target);
    };
}
