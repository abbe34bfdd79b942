/*
 * Connects the framework's Settings menu to the resize module. Each query walks from the menu
 * controller to its current target and answers empty, or does nothing, when a link is missing.
 * Commands are handed out as function objects that hold no module pointer; they find the target
 * through the context passed in when they run. After detach() the same path ends in null, which
 * turns handed-out commands into no-ops.
 */
#include "gxndmenucontext.h"

#include <QUndoCommand>

#include "gxmenus.h"
#include "gxmenutarget.h"
#include "sxsettingswrapper.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"

GXNDMenuContext::GXNDMenuContext(GXMenuController* menuController) : mMenuController(menuController) {}

IGXMenuTarget* GXNDMenuContext::target() const {
    return mMenuController ? mMenuController->target() : nullptr;
}

// The cast gives null for a null context and for one of another class, so a command run with a
// foreign context does nothing.
IGXMenuTarget* GXNDMenuContext::targetOf(IVXNDPluginMenuContext* context) {
    auto* mine = dynamic_cast<GXNDMenuContext*>(context);
    return mine ? mine->target() : nullptr;
}

QStringList GXNDMenuContext::photoIds(bool withSelection) {
    QStringList ids;
    IGXMenuTarget* t = target();
    VXExploreService* service = VXExploreService::sharedInstanceAddRef();
    VXExploreKey current;
    QList<VXExploreKey> selected;
    // The order matters: filmstripKeys is asked only once service, target and host are known to
    // exist. The service comes with a reference, so both ways out of this method have to release
    // it.
    if (!service || !t || !t->host() || !t->filmstripKeys(&current, &selected)) {
        VX_LOG_EVENT(kVXErrNotFound);
        if (service) service->Release();
        return ids;
    }
    // Without a valid current key the list stays empty, even if keys are selected.
    if (current.isValid()) {
        // The current key goes first because currentPhotoId() takes the first entry. With current
        // A and selection B, C, a failure on B gives only A's GUID; a failure on A gives nothing.
        QList<VXExploreKey> keys{current};
        if (withSelection) keys += selected;
        for (const VXExploreKey& key : keys) {
            QString guid;
            // The catalog logs its own failures; the GUIDs gathered so far
            // are the answer.
            if (service->guidForKey(key, &guid) != kVXNoErr || guid.isEmpty()) break;
            ids.append(guid);
        }
    }
    service->Release();
    return ids;
}

QStringList GXNDMenuContext::selectedPhotoIds() {
    return photoIds(true);
}

QString GXNDMenuContext::currentPhotoId() {
    const QStringList ids = photoIds(false);
    return ids.isEmpty() ? QString() : ids.first();
}

QWidget* GXNDMenuContext::parentWidget() {
    IGXMenuTarget* t = target();
    return t && t->host() ? t->host()->mainWindow() : nullptr;
}

void GXNDMenuContext::pushUndoCommand(QUndoCommand* command) {
    IGXMenuTarget* t = target();
    KMFUndoStack* undo = t ? t->undoStack() : nullptr;
    // The caller gives the command away in either case and must not use it after this call.
    if (!undo) {
        // Nowhere to put it: the command is not run and not kept.
        delete command;
        return;
    }
    undo->push(command);
}

IVXPreferences* GXNDMenuContext::createPreferences() {
    return new SXSettingsWrapper();
}

std::string GXNDMenuContext::selectedPresetId() {
    IGXMenuTarget* t = target();
    return t ? t->selectedPresetId() : std::string();
}

void GXNDMenuContext::menuItemStates(VXNDMenuItemStates& states) {
    IGXMenuTarget* t = target();
    if (!t) return;
    std::map<int, bool> mine;
    // Ids start as false, so one the module does not handle ends up disabled in the menu, not left
    // as it was.
    for (auto it = states.begin(); it != states.end(); ++it)
        mine[it.key()] = false;
    t->menuItemStates(mine);
    // An id may map to a null item; it is still asked about, but there is nothing to write to.
    for (auto it = states.begin(); it != states.end(); ++it)
        if (it.value()) it.value()->enabled = mine[it.key()] ? 1 : 0;
}

namespace {

// A command that reaches the module through the context at the moment it
// runs (the module may be gone by then).
IVXNDPluginMenuContext::Command through(void (IGXMenuTarget::*member)()) {
    // Captures only the member pointer, so the command may outlive this context. The call through
    // it is virtual and reaches the target's override.
    return [member](IVXNDPluginMenuContext* context) {
        if (IGXMenuTarget* t = GXNDMenuContext::targetOf(context)) (t->*member)();
    };
}

} // namespace

IVXNDPluginMenuContext::Command GXNDMenuContext::resetAllFunction() {
    return through(&IGXMenuTarget::resetAllAndFit);
}
IVXNDPluginMenuContext::Command GXNDMenuContext::resetCropFunction() {
    return through(&IGXMenuTarget::resetCropSettings);
}
// Differs from resetAllFunction(), which runs resetAllAndFit.
IVXNDPluginMenuContext::Command GXNDMenuContext::resetModuleSettingsFunction() {
    return through(&IGXMenuTarget::resetAllAndCrop);
}
IVXNDPluginMenuContext::Command GXNDMenuContext::saveAsPresetFunction() {
    return through(&IGXMenuTarget::savePreset);
}
IVXNDPluginMenuContext::PresetCommand GXNDMenuContext::applyPresetFunction() {
    return [](IVXNDPluginMenuContext* context, const std::string& presetId) {
        if (IGXMenuTarget* t = GXNDMenuContext::targetOf(context)) t->applyPresetById(presetId);
    };
}
IVXNDPluginMenuContext::Command GXNDMenuContext::updatePresetFunction() {
    return through(&IGXMenuTarget::updatePreset);
}
IVXNDPluginMenuContext::Command GXNDMenuContext::deletePresetFunction() {
    return through(&IGXMenuTarget::deleteCurrentPreset);
}
IVXNDPluginMenuContext::Command GXNDMenuContext::renamePresetFunction() {
    return through(&IGXMenuTarget::renameCurrentPreset);
}
IVXNDPluginMenuContext::Command GXNDMenuContext::importPresetFunction() {
    return through(&IGXMenuTarget::importPresets);
}
