/*
 * Answers the resize menus' questions from live objects and passes their commands on. The
 * controller and plug-in are held weakly and tested at each use, so once they are gone the answers
 * that depend on them fall back to a neutral value and the controller commands do nothing. No
 * answer is cached here: settings, host configuration and plug-in manager are asked anew at each
 * call. Delete and rename go to the preset browser when there is one, otherwise to the controller.
 */
#include "gxmenutargetcontroller.h"

#include <set>

#include "GXModel.h"
#include "gxcontroller.h"
#include "gxcontrollerplugin.h"
#include "gxcontrollerpresetmenu.h"
#include "sxexportmgr.h"
#include "sxhostconfig.h"
#include "sxplugin.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginBase.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/moduleframework/KMFUndoStack.h"

// Owns neither object. The QPointer members turn null by themselves when the QObject they watch is
// destroyed, so every method has to test them again.
GXMenuTargetController::GXMenuTargetController(GXController* controller, KMFPluginBase* plugin)
    : mController(controller), mPlugin(plugin) {}

// Goes through the controller's plug-in interface, not mPlugin: without a controller there is no
// browser, even while mPlugin is set. Looked up per call, so a change of browser is seen at once.
IVXPresetBrowser* GXMenuTargetController::presetBrowser() {
    IGXControllerPlugin* plugin = mController ? mController->plugin() : nullptr;
    return plugin ? plugin->presetBrowser() : nullptr;
}

KMFHost* GXMenuTargetController::host() {
    return mController ? mController->host() : nullptr;
}
KMFUndoStack* GXMenuTargetController::undoStack() {
    return mController ? mController->undoStack() : nullptr;
}
QObject* GXMenuTargetController::emitter() {
    return mController ? mController->emitter() : nullptr;
}
QObject* GXMenuTargetController::view() {
    return mController ? mController->view() : nullptr;
}

// Objects that are gone are left out, so the list holds zero to two entries and no null.
QList<QObject*> GXMenuTargetController::commandReceivers() {
    QList<QObject*> receivers;
    if (mController) receivers.append(mController.data());
    if (mPlugin) receivers.append(mPlugin.data());
    return receivers;
}

GXMenuConfig GXMenuTargetController::config() {
    GXMenuConfig c;
    const SXHostConfig* host = SXHostConfig::sharedInstance();
    // Without a host configuration the struct's defaults stand: preset commands and soft proofing
    // on, printing, browser panel and update check off.
    if (!host) return c;
    c.presetCommands = host->supportsExportWithPreset();
    c.print = host->supportsPrint();
    c.softProofing = host->supportsSoftProofing();
    c.browserPanel = host->hasPresetBrowser();
    c.autoUpdate = host->supportsAutoUpdate();
#ifdef Q_OS_MACOS
    // Decided when the code is built, not by the host configuration.
    c.macPlatform = true;
#endif
    return c;
}

bool GXMenuTargetController::toolMode() {
    return mController && mController->toolMode();
}
bool GXMenuTargetController::isCropMode() {
    return mController && mController->isStackInCropMode();
}
bool GXMenuTargetController::isCropToolCurrent() {
    // The controller reports the opposite, that the crop tool is not current. Testing the
    // controller first keeps a missing one from being negated into true.
    return mController && !mController->isCropToolNotCurrent();
}
bool GXMenuTargetController::hasStackCtrlr() {
    return mController && mController->stackCtrlrForUpdate();
}
bool GXMenuTargetController::imageIsCropped() {
    GXModel* model = mController ? mController->resizeModel() : nullptr;
    return model && model->cropState.imageIsCropped;
}
bool GXMenuTargetController::isDocumentEnabled() {
    return mController && mController->isDocumentEnabled();
}
QString GXMenuTargetController::menuApplyText() {
    return mController ? mController->menuApplyText() : QString();
}
QString GXMenuTargetController::menuCancelText() {
    return mController ? mController->menuCancelText() : QString();
}

bool GXMenuTargetController::exportAllowed() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    // Export is refused only on a definite no. A missing configuration, plug-in manager or current
    // plug-in lets it through: a standalone host with no current plug-in gives true, while a host
    // that is neither standalone nor catalog gives false before the plug-in is looked at.
    if (config && !config->isStandaloneOrCatalogHost()) return false;
    SXPlugin* current = SXPluginMgr::instance() ? SXPluginMgr::instance()->currentPlugin() : nullptr;
    return !current || current->runInfo().isExportAvailable();
}

QList<QPair<QString, QString>> GXMenuTargetController::exportPresets() {
    return SXExportMgr::instance()->exportPresetChoices();
}

QString GXMenuTargetController::productName() {
    // The host's name is used only when the plug-in is gone, not when the plug-in returns an empty
    // one.
    if (mPlugin) return mPlugin->productName();
    KMFHost* h = host();
    return h ? h->productDisplayName() : QString();
}
QString GXMenuTargetController::windowMenuItemString() {
    return mPlugin ? mPlugin->windowMenuItemString() : QString();
}
bool GXMenuTargetController::showDebug() {
    SXSettings* settings = SXSettings::sharedInstance();
    // The setting is a number here; any value but 0 counts as on.
    return settings && settings->showDebug() != 0;
}
bool GXMenuTargetController::soloMode() {
    SXSettings* settings = SXSettings::sharedInstance();
    return settings && settings->soloMode();
}
int GXMenuTargetController::presetBrowserDisplayState() {
    // The browser the module holds answers; the module turns its quick view
    // off while it holds it, so Open Quick View Browser is not offered then.
    IVXPresetBrowser* browser = presetBrowser();
    return browser ? browser->presetBrowserDisplayState() : -1;
}
std::string GXMenuTargetController::selectedPresetId() {
    IVXPresetBrowser* browser = presetBrowser();
    return browser ? browser->selectedPresetId().toStdString() : std::string();
}
bool GXMenuTargetController::canHelpImproveProducts() {
    KMFHost* h = host();
    return h && h->isProductImprovementOffered();
}
bool GXMenuTargetController::filmstripKeys(VXExploreKey*, QList<VXExploreKey>*) {
    // The module filmstrip's key queries are not part of the system yet.
    return false;
}

void GXMenuTargetController::menuItemStates(std::map<int, bool>& states) {
    // One answer for the Settings menu and the host's menu-state queries:
    // the controller's.
    if (!mController) return;
    // The controller fills a copy that starts with the caller's values, so an id it leaves alone
    // comes back unchanged: a 7 that goes in as true and is not handled stays true.
    std::map<int32_t, bool> asked(states.begin(), states.end());
    mController->menuItemStates(&asked);
    // Copies back only the ids the caller asked about; entries the controller may have added to
    // the copy are dropped.
    for (auto& [id, state] : states)
        state = asked[id];
}

void GXMenuTargetController::resetAllAndFit() {
    if (mController) mController->resetAllAndFit();
}
void GXMenuTargetController::resetAllAndCrop() {
    if (mController) mController->resetAllAndCrop();
}
void GXMenuTargetController::resetCropSettings() {
    if (mController) mController->resetCropSettings();
}
void GXMenuTargetController::savePreset() {
    if (mController) mController->savePreset();
}
void GXMenuTargetController::applyPresetById(const std::string& presetId) {
    // fromStdString reads UTF-8, the encoding toStdString writes in selectedPresetId(), so an id
    // taken from there survives the round trip.
    if (mController) mController->applyPresetById(QString::fromStdString(presetId));
}
void GXMenuTargetController::updatePreset() {
    if (mController) mController->updatePreset(QString());
}
// The browser asks, renames and deletes by its own rules; a host without a
// browser has the controller let the user pick the preset.
void GXMenuTargetController::deleteCurrentPreset() {
    // presetBrowser() is also null without a controller, so this test is what protects the
    // fallback call at the end.
    if (!mController) return;
    if (IVXPresetBrowser* browser = presetBrowser()) {
        browser->deleteCurrentPreset(); // it asks first and logs its own failures
        return;
    }
    mController->deletePreset(QString());
}
void GXMenuTargetController::renameCurrentPreset() {
    if (!mController) return;
    if (IVXPresetBrowser* browser = presetBrowser()) {
        browser->renameCurrentPreset();
        return;
    }
    mController->renamePreset(QString());
}
void GXMenuTargetController::importPresets() {
    if (mController) mController->importPresets();
}
QString GXMenuTargetController::importColorProfile(QWidget* parent) {
    // Needs neither controller nor plug-in, so it works even when both are gone.
    return SXUtils::importColorProfile(parent);
}
