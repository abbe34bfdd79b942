/*
 * Builds the Settings menu and ties its entries to a menu context. createMenu stores an id in
 * every entry's action data. A click goes through run, which asks the context for a command and
 * has a fallback for the preset export; Get More Presets opens its page directly instead. Each
 * time the menu opens, validate finds the entries again by their ids and sets their enabled
 * states. The handlers keep the raw context pointer, so the menu must be destroyed before the
 * context.
 */
#include "gxmenuprovider.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>
#include <map>

#include "gxmenutarget.h"
#include "gxndmenucontext.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXNDUndoCmdExportPreset.h"
#include "vx/framework/VXShortcutManager.h"

namespace {

using Getter = IVXNDPluginMenuContext::Command (IVXNDPluginMenuContext::*)();

// The menu's own preset export: the selected preset as one preset file,
// its target chosen in the save dialog. Never undone, so it runs once here
// and never reaches the undo stack.
void defaultExportPreset(IVXNDPluginMenuContext* context) {
    const QString presetId = QString::fromStdString(context->selectedPresetId());
    if (presetId.isEmpty()) return; // the entry is disabled without a selection
    VXNDUndoCmdExportPreset command(presetId, context->createPreferences(), context->parentWidget());
    command.redo(); // a file that cannot be written is told to the user there
}

void run(IVXNDPluginMenuContext* context, Getter getter, int id) {
    if (!context) return;
    const IVXNDPluginMenuContext::Command command = (context->*getter)();
    if (command) {
        command(context);
        return;
    }
    // For an entry other than Export Preset an empty command means that the click does nothing.
    if (id == kGXSettingsExportPreset) defaultExportPreset(context);
    // Reset All's default (the framework's reset of the selected photos)
    // is not needed here: the resize context always answers its own reset.
}

} // namespace

QString GXMenuProvider::morePresetsAddress() {
    // Goes through tr, so a translation can name a page in its own language.
    return tr("https://www.varnel.com/photo-presets/");
}

QMenu* GXMenuProvider::createMenu(IVXNDPluginMenuContext* context, bool presetCommands) {
    auto* menu = new QMenu(tr("Settings"));
    connect(menu, &QMenu::aboutToShow, menu, [menu, context] { validate(menu, context); });
    // Collects the entries so that the loop at the end can treat them alike. The map is ordered by
    // id, not by place in the menu: Rename Preset (30) stands above Delete Preset (25) in the menu
    // but comes after it here.
    std::map<int, QAction*> entries;
    // The helper uses this function's locals by reference and may run only inside it. The click
    // handler it makes copies context, getter and id, because it is called long after createMenu
    // has returned.
    auto add = [&](int id, const char* text, const QKeySequence& keys, Getter getter) {
        QAction* action = menu->addAction(VXMenuText::text(text));
        action->setShortcut(keys);
        entries[id] = action;
        QObject::connect(action, &QAction::triggered, menu,
                         [context, getter, id] { run(context, getter, id); });
    };
    add(kGXSettingsResetAll, VXMenuText::kSettingsMenuResetAllSettings, VXKeySequence::kResetAllSettings,
        &IVXNDPluginMenuContext::resetAllFunction);
    add(kGXSettingsResetResize, VXMenuText::kSettingsMenuResetResizeSettings, {},
        &IVXNDPluginMenuContext::resetModuleSettingsFunction);
    add(kGXSettingsResetCrop, VXMenuText::kSettingsMenuResetCrop, {},
        &IVXNDPluginMenuContext::resetCropFunction);
    if (presetCommands) {
        menu->addSeparator();
        add(kGXSettingsSaveAsPreset, VXMenuText::kSettingsMenuSaveSettingsAsPreset, {},
            &IVXNDPluginMenuContext::saveAsPresetFunction);
        add(kGXSettingsUpdatePreset, VXMenuText::kSettingsMenuUpdatePresetWithCurrentSettings, {},
            &IVXNDPluginMenuContext::updatePresetFunction);
        add(kGXSettingsRenamePreset, VXMenuText::kSettingsMenuRenamePreset, {},
            &IVXNDPluginMenuContext::renamePresetFunction);
        add(kGXSettingsDeletePreset, VXMenuText::kSettingsMenuDeletePreset, {},
            &IVXNDPluginMenuContext::deletePresetFunction);
        menu->addSeparator();
        add(kGXSettingsExportPreset, VXMenuText::kSettingsMenuExportPreset, {},
            &IVXNDPluginMenuContext::exportPresetFunction);
        add(kGXSettingsImportPreset, VXMenuText::kSettingsMenuImportPreset, {},
            &IVXNDPluginMenuContext::importPresetFunction);
        QAction* more = menu->addAction(VXMenuText::text(VXMenuText::kSettingsMenuGetMorePresets));
        entries[kGXSettingsGetMorePresets] = more;
        QObject::connect(more, &QAction::triggered, menu,
                         [] { QDesktopServices::openUrl(QUrl(morePresetsAddress())); });
    }
    QList<QObject*> list;
    for (auto& [id, action] : entries) {
        action->setData(id);
        // Qt otherwise guesses a role from an entry's text on macOS and can move entries with
        // words like "settings" into the application menu.
        action->setMenuRole(QAction::NoRole);
        list.append(action);
    }
    VXShortcutManager::instance()->attachShortcutKeys(list);
    // The menu has no parent, so the caller owns it; GXMenuView keeps it in mMenus and deletes it.
    return menu;
}

void GXMenuProvider::validate(QMenu* menu, IVXNDPluginMenuContext* context) {
    if (!menu || !context) return;
    VXNDMenuItemStates states;
    // These five entries get their state from the context, which finds an object for each id in
    // the map. The objects belong to this function and are freed after the loop.
    for (int id : {kGXSettingsResetAll, kGXSettingsResetResize, kGXSettingsDeletePreset,
                   kGXSettingsSaveAsPreset, kGXSettingsUpdatePreset})
        states.insert(id, new VXNDMenuItemState());
    context->menuItemStates(states);
    IGXMenuTarget* target = GXNDMenuContext::targetOf(context);
    // Without a target or a stack, cropMode is false and target is not used again below.
    const bool hasStack = target && target->hasStackCtrlr();
    const bool cropMode = hasStack && target->isCropMode();
    const bool presetSelected = !context->selectedPresetId().empty();
    for (QAction* action : menu->actions()) {
        bool ok = false;
        // Separators carry no data, so the conversion fails and they are passed over.
        const int id = action->data().toInt(&ok);
        if (!ok || action->isSeparator()) continue;
        // A null result means the id is not one of the five above. With Reset All reported as
        // enabled, crop mode still turns it off: (1 != 0) && !true is false. Import Preset and Get
        // More Presets match no branch and keep their state.
        if (VXNDMenuItemState* state = states.value(id)) {
            action->setEnabled(state->enabled != 0 && !cropMode);
        } else if (id == kGXSettingsResetCrop) {
            // Depends on the image being cropped, not on crop mode; without a stack the entry
            // keeps the state it had.
            if (hasStack) action->setEnabled(target->imageIsCropped());
        } else if (id == kGXSettingsExportPreset || id == kGXSettingsRenamePreset) {
            // They act on the preset selected in the browser; while the crop
            // tool is active no preset command runs.
            action->setEnabled(presetSelected && !cropMode);
        }
    }
    qDeleteAll(states);
}

#include "moc_gxmenuprovider.cpp"
