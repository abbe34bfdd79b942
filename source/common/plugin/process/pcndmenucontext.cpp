/*
 * Connects the Settings menu to the edit module by forwarding each request to the controller.
 * Queries and commands read the same controller pointer, which detaching sets to null, so they
 * test it on each use and fall back to an empty or disabled answer. Choosing an entry takes two
 * steps: itemFunction hands out a command for the item number, and running that command with this
 * context reaches the controller.
 */
#include "pcndmenucontext.h"

#include <QGuiApplication>
#include <QUndoCommand>

#include "pccontroller.h"
#include "sxhostconfig.h"
#include "sxsettingswrapper.h"
#include "vx/framework/PCModel.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"

PCNDMenuContext::PCNDMenuContext(PCController* controller) : mController(controller) {}

// Without a GUID the list has no elements, not one empty string, so its size can be used as the
// number of photos.
QStringList PCNDMenuContext::selectedPhotoIds() {
    const QString guid = currentPhotoId();
    return guid.isEmpty() ? QStringList() : QStringList{guid};
}

QString PCNDMenuContext::currentPhotoId() {
    return mController ? mController->documentGuid() : QString();
}

QWidget* PCNDMenuContext::parentWidget() {
    return TessolApplication::dialogParent();
}

// Takes over the command on every path. With a stack, the pointer is handed on and must not be
// deleted here. With a controller but no stack, it is run once and deleted, so it cannot be
// undone. Once detached, it is deleted without running.
void PCNDMenuContext::pushUndoCommand(QUndoCommand* command) {
    if (!command) return;
    KMFUndoStack* stack = mController ? mController->undoStack() : nullptr;
    if (stack) {
        stack->push(command);
        return;
    }
    if (mController) command->redo();
    delete command;
}

IVXPreferences* PCNDMenuContext::createPreferences() {
    return new SXSettingsWrapper();
}

std::string PCNDMenuContext::selectedPresetId() {
    IVXPresetBrowser* browser = mController ? mController->presetBrowser() : nullptr;
    return browser ? browser->selectedPresetId().toStdString() : std::string();
}

// After detaching, only the enabled flag of each state is cleared; null entries in the list are
// skipped.
void PCNDMenuContext::menuItemStates(VXNDMenuItemStates& states) {
    if (mController)
        mController->menuItemStates(states);
    else
        for (VXNDMenuItemState* state : states)
            if (state) state->enabled = 0;
}

// An empty Command means the product does not offer the item. Without a host configuration no
// reset is held back.
IVXNDPluginMenuContext::Command PCNDMenuContext::itemFunction(int32_t item) {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    // Each command finds the controller through the context, which the
    // menu keeps alive: a detached context does nothing.
    auto on = [](auto run) -> Command {
        // The controller is looked up when the command runs, not when it is made, so a command
        // fetched before detaching does nothing afterwards. The cast requires the context passed
        // in to be a PCNDMenuContext.
        return [run](IVXNDPluginMenuContext* context) {
            auto* self = static_cast<PCNDMenuContext*>(context);
            if (self && self->mController) run(self->mController);
        };
    };
    auto resetTab = [&on](int32_t kind, const char* text) {
        // Translated now and captured by value with the kind, because the command outlives this
        // call. For example, kItemResetCrop yields a command that calls resetKind with 7 and the
        // translated "Reset Crop".
        const QString label = PCController::tr(text);
        return on([kind, label](PCController* c) { c->resetKind(kind, label); });
    };
    switch (item) {
    case kItemResetAll:
        return on([](PCController* c) { c->resetAllSettings(); });
    case kItemResetDevelop:
        if (config && !config->offersDevelopReset()) return {};
        return resetTab(2, "Reset Develop Settings");
    case kItemResetEffects:
        if (config && !config->offersEffectsReset()) return {};
        return resetTab(3, "Reset Effects Settings");
    case kItemResetSky:
        if (config && !config->offersSkyReset()) return {};
        return resetTab(11, "Reset Sky Settings");
    case kItemResetPortrait:
        if (config && !config->offersPortraitReset()) return {};
        return resetTab(6, "Reset Portrait Settings");
    case kItemResetLocalAdjustments:
        if (config && !config->offersLocalAdjustmentsReset()) return {};
        // Has its own controller method, so it passes no kind or label.
        return on([](PCController* c) { c->resetLocalAdjustments(); });
    case kItemResetRetouching:
        if (config && !config->offersRetouchingReset()) return {};
        return resetTab(4, "Reset All Retouching Tools");
    case kItemResetCrop:
        if (config && !config->offersCropReset()) return {};
        return resetTab(7, "Reset Crop");
    case kItemResetText:
        if (config && !config->offersTextReset()) return {};
        return resetTab(8, "Reset Text");
    case kItemCopySettings:
        return on([](PCController* c) { c->copySettings(); });
    case kItemPasteSettings:
        return on([](PCController* c) { c->pasteSettings(true); });
    case kItemPasteFromPrevious:
        // Shift shows the paste dialog first.
        return on([](PCController* c) {
            // Shift is read as the command runs; reading it outside the lambda would fix the state
            // at the time the command was fetched.
            c->pastePreviousSettings(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
        });
    case kItemSyncSettings:
        return on([](PCController* c) { c->syncSettings(false); });
    case kItemSyncAllSettings:
        return on([](PCController* c) { c->syncSettings(true); });
    case kItemSaveAsPreset:
        return on([](PCController* c) { c->savePreset(); });
    case kItemUpdatePreset:
        return on([](PCController* c) { c->updatePreset(QString()); });
    default:
        return {};
    }
}
