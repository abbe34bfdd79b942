/*
 * Joins the main window and the plug-in manager through two thin adapters, so that each calls the
 * other only through an interface. Calls from the manager are forwarded to the window it was
 * started with, and calls from the window go to the shared manager instance. startPlugins installs
 * both adapters before it runs the manager's start-up steps, and shutdownPlugins passes the quit
 * on to the manager.
 */
#include "sxpluginwiring.h"

#include "sxapplication.h"
#include "sxframeneighbours.h"
#include "sxmainwindow.h"
#include "sxmainwindowform.h"
#include "sxpluginmgr.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolModuleButton.h"
#include "vx/widgets/TessolToolbar.h"

namespace {

// The main window as the plug-in manager sees it.
class WindowFace : public SXPluginWindow {
public:
    // The window is borrowed, not owned: this face never deletes it.
    explicit WindowFace(SXMainWindow* window) : mWindow(window) {}
    bool isClosing() const override { return mWindow->isClosing(); }
    bool isOnePluginMode() const override { return SXApplication::isOnePluginMode(); }
    bool shouldSwitchToPlugin(SXPluginSwitchInfo& info) override {
        // A switch that names no plug-in is allowed without asking the window; otherwise the
        // window decides from the plug-in's info.
        return !info.plugin || mWindow->shouldSwitchToPlugin(*info.plugin->pluginInfo());
    }
    void enableDocumentActions(bool enable) override { mWindow->enableDocumentActions(enable); }
    QString environmentType() const override { return mWindow->currentEnvironmentName(); }
    void setEnvironment(const QString& name) override { mWindow->showEnvironmentPage(name); }
    void setApplyCancelTexts(const QString& cancelText, const QString& applyText, const QString& cancelToolTip,
                             const QString& applyToolTip) override {
        mWindow->setCloseSaveButtonTexts(cancelText, applyText, cancelToolTip, applyToolTip);
    }
    void setResetAllButtonVisible(bool visible) override { mWindow->setResetAllButtonVisible(visible); }
    void setResetSyncButtonsVisible(bool sync, bool reset) override { mWindow->setResetSyncButtonsVisible(sync, reset); }
    void setSaveCloseVisible(bool visible) override { mWindow->setCloseSaveButtonsVisible(visible); }
    void setRightBumperVisible(bool visible) override { mWindow->setRightBumperVisible(visible); }
    bool isFilmstripVisible() const override { return mWindow->isFilmstripVisible(); }
    void setFilmstripVisible(bool visible) override { mWindow->setFilmstripVisible(visible); }
    void onUpdateRightBottomUtilityToolWellButtons() override { mWindow->onUpdateRightBottomUtilityToolWellButtons(); }
    QWidget* viewWidget() const override { return mWindow->coreView(); }

private:
    SXMainWindow* mWindow;
};

// The plug-in manager as the main window sees it.
class ModulesFace : public SXFrameModules {
public:
    // Null when no module is current, so callers must check; the same holds for currentModuleInfo
    // and currentRunInfo.
    KMFPluginInterface* currentModule() override {
        SXPlugin* p = mgr()->currentPlugin();
        return p ? p->pluginInterface() : nullptr;
    }
    const KMFPluginInfo* currentModuleInfo() const override {
        SXPlugin* p = mgr()->currentPlugin();
        return p ? p->pluginInfo() : nullptr;
    }
    QString currentModuleID() const override { return mgr()->currentPluginID(); }
    KMFRunInfo* currentRunInfo() override {
        SXPlugin* p = mgr()->currentPlugin();
        // Points into the plug-in's own run info, not to a copy, so changes made through it reach
        // the plug-in.
        return p ? &p->runInfo() : nullptr;
    }
    void endEditSession(KMFExitMode exitMode, bool confirm) override { mgr()->endEditSession(exitMode, confirm); }
    void updatePluginButtons(bool enable, int personalitiesAllowed) override {
        mgr()->updatePluginButtons(enable, personalitiesAllowed);
    }
    VXResult switchToHomePlugin() override { return mgr()->switchToHomePlugin(); }
    bool setModuleButtonsEnabled(const QString& moduleID, bool enabled) override {
        SXPlugin* p = mgr()->pluginWithID(moduleID);
        // False means that no plug-in has this ID. A known plug-in without buttons still answers
        // true.
        if (!p) return false;
        for (TessolModuleButton* b : p->moduleButtons()) b->setEnabled(enabled);
        return true;
    }
    bool isModuleLoaded(const QString& moduleID) const override { return mgr()->pluginWithID(moduleID) != nullptr; }
    // An open transaction in the manager is what counts as a single-image edit.
    bool isSingleImageEdit() const override { return mgr()->hasOpenTransaction(); }

private:
    // Fetched on each call, so this face holds no state of its own.
    static SXPluginMgr* mgr() { return SXPluginMgr::instance(); }
};

}  // namespace

VXResult SXPluginWiring::startPlugins(SXMainWindow* window) {
    // Both faces live as long as the process, as the manager does.
    static WindowFace* windowFace = new WindowFace(window);
    // The statics are built on the first call only, so the window passed then is the one the
    // manager's face keeps.
    static ModulesFace* modulesFace = new ModulesFace;
    SXPluginMgr* mgr = SXPluginMgr::instance();
    // Both directions are tied before any start-up step, so the manager and the window can already
    // reach each other while plug-ins initialise.
    mgr->setWindow(windowFace);
    window->setModules(modulesFace);
    // Each step runs only if the one before gave zero; a failure in initializeServices skips both
    // later steps.
    VXResult err = mgr->initializeServices();
    if (!err) err = mgr->initializePlugins();
    if (!err) err = mgr->startupPlugins(window, window->form()->mPluginsWell);
    // With the window as context object, Qt drops the connection when the window is destroyed, so
    // the lambda cannot run on a dead window.
    QObject::connect(mgr, &SXPluginMgr::pluginSwitched, window, [window](SXPlugin*) { window->pluginSwitchedSlot(); });
    return err;
}

void SXPluginWiring::shutdownPlugins() { SXPluginMgr::instance()->shutdownPlugins(); }
