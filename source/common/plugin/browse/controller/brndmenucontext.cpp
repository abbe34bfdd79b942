/*
 * Connects a menu to the browse controller: it supplies the selected photo ids, a command for a
 * chosen item, item states and a parent widget. Nearly all of it goes through the controller
 * pointer, which may be null; the methods then return empty results or leave their input alone.
 * Commands are built in one step and run later, so what the configuration offers is decided when
 * itemFunction is called, while the controller is looked up when the command runs.
 */
#include "brndmenucontext.h"

#include <QUndoCommand>

#include "brcontroller.h"
#include "brplugin.h"
#include "sxhostconfig.h"
#include "sxsettingswrapper.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolProgressMgr.h"

BRNDMenuContext::BRNDMenuContext(BRController* controller) : mController(controller) {}

QStringList BRNDMenuContext::selectedPhotoIds() {
    QStringList ids;
    IBRGridLink* grid = mController ? mController->gridLink() : nullptr;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!grid || !catalog) return ids;
    for (const VXExploreKey& key : grid->selectedPhotoKeys()) {
        QString guid;
        // A failed lookup ends the loop but keeps the ids already gathered: if the second of three
        // keys fails, the list holds just the first id. A key that resolves to an empty id is
        // skipped, so the list can be shorter than the selection.
        if (VXResult err = catalog->guidForKey(key, &guid); err != kVXNoErr) {
            VX_LOG_EVENT(err);
            break;
        }
        if (!guid.isEmpty()) ids.append(guid);
    }
    return ids;
}

QString BRNDMenuContext::currentPhotoId() {
    IBRGridLink* grid = mController ? mController->gridLink() : nullptr;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!grid || !catalog) return QString();
    // The grid may have no most selected photo; the invalid key then gives an empty id without
    // logging an error.
    const VXExploreKey key = grid->mostSelectedKey();
    if (!key.isValid()) return QString();
    QString guid;
    if (VXResult err = catalog->guidForKey(key, &guid); err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return QString();
    }
    return guid;
}

IVXNDPluginMenuContext::Command BRNDMenuContext::itemFunction(int32_t item) {
    // Each command finds the controller through the context (which the
    // menu keeps alive): a detached context does nothing.
    using Run = void (*)(BRController*);
    // Stays null when the configuration does not offer the item, which leads to an empty Command
    // below. The lambdas assigned to it must capture nothing, or they would not convert to this
    // plain function pointer.
    Run run = nullptr;
    SXHostConfig* config = SXHostConfig::sharedInstance();
    // Without a configuration each reset counts as offered. Reset all and the copy, paste, sync
    // and preset items do not ask it.
    auto offered = [config](bool (SXHostConfig::*offers)() const) { return !config || (config->*offers)(); };
    switch (item) {
    case kItemResetAll:
        run = [](BRController* c) { c->resetAllSettings(); };
        break;
    case kItemResetDevelop:
        if (offered(&SXHostConfig::offersDevelopReset))
            run = [](BRController* c) { c->resetDevelopSettings(); };
        break;
    case kItemResetEffects:
        if (offered(&SXHostConfig::offersEffectsReset))
            run = [](BRController* c) { c->resetEffectsSettings(); };
        break;
    case kItemResetSky:
        if (offered(&SXHostConfig::offersSkyReset)) run = [](BRController* c) { c->resetSkySettings(); };
        break;
    case kItemResetPortrait:
        if (offered(&SXHostConfig::offersPortraitReset))
            run = [](BRController* c) { c->resetPortraitSettings(); };
        break;
    case kItemResetRetouching:
        if (offered(&SXHostConfig::offersRetouchingReset))
            run = [](BRController* c) { c->resetRetouchingTools(); };
        break;
    case kItemResetLocalAdjustments:
        if (offered(&SXHostConfig::offersLocalAdjustmentsReset))
            run = [](BRController* c) { c->resetLocalAdjustments(); };
        break;
    case kItemResetCrop:
        if (offered(&SXHostConfig::offersCropReset)) run = [](BRController* c) { c->resetCrop(); };
        break;
    case kItemResetText:
        if (offered(&SXHostConfig::offersTextReset)) run = [](BRController* c) { c->resetText(); };
        break;
    case kItemCopySettings:
        run = [](BRController* c) { c->copySettings(); };
        break;
    case kItemPasteSettings:
        run = [](BRController* c) { c->pasteSettings(); };
        break;
    case kItemPasteFromPrevious:
        run = [](BRController* c) { c->pastePreviousSettings(); };
        break;
    case kItemSyncSettings:
        run = [](BRController* c) { c->syncSettingsWithDialog(); };
        break;
    case kItemSaveAsPreset:
        run = [](BRController* c) { c->saveSettingsAsPreset(); };
        break;
    case kItemUpdatePreset:
        run = [](BRController* c) { c->updatePresetFromPhoto(QString()); };
        break;
    default:
        return {};
    }
    if (!run) return {};
    // Captures the function pointer alone, not this object, so the command works on the context
    // passed in at call time. That context has to be a BRNDMenuContext, since the static_cast does
    // not check its type.
    return [run](IVXNDPluginMenuContext* context) {
        auto* self = static_cast<BRNDMenuContext*>(context);
        if (self && self->mController) run(self->mController);
    };
}

QWidget* BRNDMenuContext::parentWidget() {
    KMFHost* host = mController ? mController->host() : nullptr;
    return host ? host->mainWindow() : nullptr;
}

// The caller gives the command up: without a plugin or controller it is deleted here, so it must
// not be used after this call.
void BRNDMenuContext::pushUndoCommand(QUndoCommand* command) {
    if (!command) return;
    BRPlugin* plugin = BRPlugin::existingInstance();
    if (!plugin || !mController) {
        delete command;
        return;
    }
    plugin->pushUndoCommand(command);
}

// Each call allocates a new wrapper and keeps no pointer to it, so releasing it is left to the
// caller.
IVXPreferences* BRNDMenuContext::createPreferences() {
    return new SXSettingsWrapper();
}

std::string BRNDMenuContext::selectedPresetId() {
    // The host gives modules no preset browser in this product.
    return std::string();
}

void BRNDMenuContext::menuItemStates(VXNDMenuItemStates& states) {
    // The controller's rules; an entry they do not know stays as the menu
    // set it.
    if (mController) mController->validateSettingsMenuItems(states);
}

// Overwrites the value of each key already in the map and adds none. Without a configuration both
// flags are false, so keys 3, 7 and 11 get 0 and the rest get 1, unlike the resets in
// itemFunction, which a missing configuration allows.
void BRNDMenuContext::menuItemVisibleState(QMap<int, int32_t>& states) {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    // Portrait, HDR and the like are not offered by the resize, effects,
    // portrait and noise products.
    const bool notPortrait = config && config->isNotEffectsPortraitResizeOrNoise();
    // One matching product is enough to make this false: when isHDRProduct is true, key 7 gets 0.
    const bool notHDR = config && !config->isEffectsProduct() && !config->isHDRProduct() &&
                        !config->isResizeProduct() && !config->isNoiseProduct();
    for (auto it = states.begin(); it != states.end(); ++it) {
        switch (it.key()) {
        case 3:
        case 11:
            it.value() = notPortrait ? 1 : 0;
            break;
        case 7:
            it.value() = notHDR ? 1 : 0;
            break;
        default:
            it.value() = 1;
            break;
        }
    }
}

BRNDProgressProvider::BRNDProgressProvider(BRController* controller) : mController(controller) {}

// Looked up on each call; null without a controller or host, so callers must accept having no
// parent.
QWidget* BRNDProgressProvider::progressParent() const {
    KMFHost* host = mController ? mController->host() : nullptr;
    return host ? host->mainWindow() : nullptr;
}
