/*
 * Answers the menus' questions about the current state and passes their commands on to the resize
 * controller. Controller and plugin may each be null, so the queries fall back to false, null or
 * an empty string and the commands do nothing. Settings, host features and export permission come
 * from shared instances instead, and these are tested for null as well. Queries that have no
 * source yet return fixed "nothing there" values, and menuItemStates builds on one of them.
 */
#include "gxmenutargetcontroller.h"

#include <set>

#include "GXModel.h"
#include "gxcontroller.h"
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

namespace {

// Logs a missing command once per name for the life of the process: insert().second is false when
// the name is already in the set, so choosing the same menu item again adds no further log line.
void notAvailable(const char* command) {
    static std::set<std::string> reported;
    if (!reported.insert(command).second) return;
    VXLogWithParams(kVXLogError, "GXMenuTargetController", kVXErrNotSupported,
                    "The resize controller has no %s yet", command);
}

// Runs a controller entry by name when the controller has it.
void invokeByName(QObject* controller, const char* name) {
    // indexOfMethod wants the full signature, so "updatePreset" is looked up as "updatePreset()".
    // It finds only what the meta-object knows, such as slots and Q_INVOKABLE methods; a plain
    // member function counts as missing. A null controller also ends in notAvailable.
    const QByteArray signature = QByteArray(name) + "()";
    if (controller && controller->metaObject()->indexOfMethod(signature.constData()) >= 0) {
        QMetaObject::invokeMethod(controller, name);
        return;
    }
    notAvailable(name);
}

} // namespace

GXMenuTargetController::GXMenuTargetController(GXController* controller, KMFPluginBase* plugin)
    : mController(controller), mPlugin(plugin) {}

// This getter and the three after it hand on the controller's own pointer, or null without a
// controller, so callers must test the result.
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

// The controller comes before the plugin, and a null one is left out, so the list holds two, one
// or no objects.
QList<QObject*> GXMenuTargetController::commandReceivers() {
    QList<QObject*> receivers;
    if (mController) receivers.append(mController.data());
    if (mPlugin) receivers.append(mPlugin.data());
    return receivers;
}

GXMenuConfig GXMenuTargetController::config() {
    GXMenuConfig c;
    const SXHostConfig* host = SXHostConfig::sharedInstance();
    // Without a host configuration the menu configuration goes back with its defaults, before any
    // field is set, macPlatform included.
    if (!host) return c;
    // presetCommands follows the host's support for exporting with a preset; whether there is a
    // preset browser is a separate answer, kept in browserPanel.
    c.presetCommands = host->supportsExportWithPreset();
    c.print = host->supportsPrint();
    c.softProofing = host->supportsSoftProofing();
    c.browserPanel = host->hasPresetBrowser();
    c.autoUpdate = host->supportsAutoUpdate();
#ifdef Q_OS_MACOS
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
    // The controller answers the opposite question, so its result is negated. The null test stays
    // outside the negation: no controller means false, not "current".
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

// Only a definite no blocks the export: a host that is neither standalone nor a catalog, or a
// current plugin whose run info rules it out. A missing configuration, plugin manager or current
// plugin counts as allowed.
bool GXMenuTargetController::exportAllowed() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    if (config && !config->isStandaloneOrCatalogHost()) return false;
    SXPlugin* current = SXPluginMgr::instance() ? SXPluginMgr::instance()->currentPlugin() : nullptr;
    return !current || current->runInfo().isExportAvailable();
}

QList<QPair<QString, QString>> GXMenuTargetController::exportPresets() {
    // The export manager's presets are not part of the system yet.
    return {};
}

QString GXMenuTargetController::productName() {
    // The plugin's name wins even when it is empty; the host's display name is used only when
    // there is no plugin.
    if (mPlugin) return mPlugin->productName();
    KMFHost* h = host();
    return h ? h->productDisplayName() : QString();
}
QString GXMenuTargetController::windowMenuItemString() {
    return mPlugin ? mPlugin->windowMenuItemString() : QString();
}
bool GXMenuTargetController::showDebug() {
    SXSettings* settings = SXSettings::sharedInstance();
    return settings && settings->showDebug() != 0;
}
bool GXMenuTargetController::soloMode() {
    SXSettings* settings = SXSettings::sharedInstance();
    return settings && settings->soloMode();
}
int GXMenuTargetController::presetBrowserDisplayState() {
    // The host's preset browser is not part of the system yet.
    return -1;
}
std::string GXMenuTargetController::selectedPresetId() {
    return {};
}
bool GXMenuTargetController::canHelpImproveProducts() {
    KMFHost* h = host();
    return h && h->isProductImprovementOffered();
}
// Both arguments are left untouched, so a caller must look at the false result before reading the
// list.
bool GXMenuTargetController::filmstripKeys(VXExploreKey*, QList<VXExploreKey>*) {
    // The module filmstrip's key queries are not part of the system yet.
    return false;
}

// Updates the states of the ids already in the map and adds none. Ids without a case keep the
// value the caller gave them, and without a controller the whole map stays as it came.
void GXMenuTargetController::menuItemStates(std::map<int, bool>& states) {
    if (!mController) return;
    const bool enabled = mController->isDocumentEnabled();
    // Stricter than enabled: with a document but no stack controller, 1, 5 and 23 go off while 10
    // still depends on the crop alone.
    const bool settings = enabled && mController->stackCtrlrForUpdate();
    for (auto& [id, state] : states) {
        switch (id) {
        case 1:
        case 5:
        case 23:
            state = settings;
            break;
        case 10:
            state = enabled && imageIsCropped();
            break;
        case 24:
        case 25:
            // Both need the preset browser's selected preset.
            state = enabled && !selectedPresetId().empty();
            break;
        default:
            break;
        }
    }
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
    // fromStdString reads the bytes as UTF-8, so the id has to be passed in that encoding.
    if (mController) mController->applyPresetById(QString::fromStdString(presetId));
}
void GXMenuTargetController::updatePreset() {
    // Called by name, so this file builds whether or not the controller declares updatePreset();
    // if it does not, the command logs one error and does nothing else.
    invokeByName(mController, "updatePreset");
}
void GXMenuTargetController::deleteCurrentPreset() {
    // Nothing without the host's preset browser.
}
void GXMenuTargetController::renameCurrentPreset() {
    // Nothing without the host's preset browser.
}
void GXMenuTargetController::importPresets() {
    if (mController) mController->importPresets();
}
QString GXMenuTargetController::importColorProfile(QWidget* parent) {
    // Needs neither controller nor plugin, so it works when both are null.
    return SXUtils::importColorProfile(parent);
}
