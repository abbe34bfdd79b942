/*
 * Builds the Settings menu from a fixed table, asking the context for the command behind each
 * entry, and sets the enabled states again whenever the menu opens. The item number stored as a
 * property on each action ties the steps together: createMenu writes it, itemOf reads it back,
 * validate matches states to actions by it and entryNumber turns it into a module's own number.
 * The commands run on the raw context pointer, which stays valid through the reference the menu's
 * ContextHolder child keeps.
 */
#include "vx/framework/VXNDMenuProvider.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXNDUndoCmdExportPreset.h"
#include "vx/framework/VXShortcutManager.h"

namespace {

constexpr const char* kItemProperty = "vxNDMenuItem";
// The preset browser's commands, which are not numbered items.
constexpr int32_t kRenamePreset = 1001;
constexpr int32_t kDeletePreset = 1002;
constexpr int32_t kExportPreset = 1003;
constexpr int32_t kImportPreset = 1004;

using Item = IVXNDPluginMenuContext;

struct Entry {
    int32_t item; // 0: a separator
    const char* text;
};

// In the menu's order.
const Entry kEntries[] = {
    {Item::kItemResetAll, VXMenuText::kSettingsMenuResetAllSettings},
    {Item::kItemResetDevelop, VXMenuText::kSettingsMenuResetDevelopSettings},
    {Item::kItemResetEffects, VXMenuText::kSettingsMenuEffectsSettings},
    {Item::kItemResetSky, VXMenuText::kSettingsMenuSkySettings},
    {Item::kItemResetPortrait, VXMenuText::kSettingsMenuVisaraSettings},
    {Item::kItemResetRetouching, VXMenuText::kSettingsMenuAllRetouchingTools},
    {Item::kItemResetLocalAdjustments, VXMenuText::kSettingsMenuResetLocalAdjustments},
    {Item::kItemResetCrop, VXMenuText::kSettingsMenuResetCrop},
    {Item::kItemResetText, VXMenuText::kSettingsMenuResetText},
    {0, nullptr},
    {Item::kItemCopySettings, VXMenuText::kSettingsMenuCopySettings},
    {Item::kItemPasteSettings, VXMenuText::kSettingsMenuPasteSettings},
    {Item::kItemPasteFromPrevious, VXMenuText::kSettingsMenuPasteSettingsFromPreviousEdit},
    {Item::kItemSyncSettings, VXMenuText::kSettingsMenuSyncSettings},
    {Item::kItemSyncAllSettings, VXMenuText::kSettingsMenuSyncAllSettings},
    {0, nullptr},
    {Item::kItemCreateVersion, VXMenuText::kSettingsMenuCreateVersion},
};

// Keeps the context alive for as long as the menu.
class ContextHolder : public QObject {
public:
    // The parent is the menu, so Qt deletes the holder along with it. Without this reference the
    // context pointers captured by the menu's lambdas could outlive the context.
    ContextHolder(IVXNDPluginMenuContext* context, QObject* parent) : QObject(parent), mContext(context) {
        if (mContext) mContext->AddRef();
    }
    ~ContextHolder() override {
        if (mContext) mContext->Release();
    }

private:
    IVXNDPluginMenuContext* mContext;
};

// The menu's own preset export (the module does not replace it): the
// selected preset as one preset file, its target chosen in the save dialog.
void exportSelectedPreset(IVXNDPluginMenuContext* context) {
    const QString presetId = QString::fromStdString(context->selectedPresetId());
    if (presetId.isEmpty()) return; // disabled without a selection
    // The command takes over the preferences in a unique_ptr and can live on the stack: redo runs
    // the whole export, dialog included, before it returns, and nothing is kept for undo.
    VXNDUndoCmdExportPreset command(presetId, context->createPreferences(), context->parentWidget());
    command.redo(); // a file that cannot be written is told to the user there
}

} // namespace

VXNDMenuProvider* VXNDMenuProvider::instance() {
    static VXNDMenuProvider provider;
    return &provider;
}

IVXNDMenuProvider* VXNDService::menuProvider() {
    return VXNDMenuProvider::instance();
}

int32_t VXNDMenuProvider::itemOf(const QAction* action) {
    bool ok = false;
    // A separator has no such property, so toInt gets an invalid QVariant and leaves ok false; a
    // null action leaves it false too. Both answer -1.
    const int32_t item = action ? action->property(kItemProperty).toInt(&ok) : -1;
    return ok ? item : -1;
}

int32_t VXNDMenuProvider::entryNumber(const QAction* action, int32_t base) {
    const int32_t item = itemOf(action);
    if (item <= 0) return -1;
    // With base 2000, item 5 becomes 2005, while kDeletePreset (1002) becomes 2000 + 100 + 1 =
    // 2101. A module therefore has to keep the range from base + 100 free of its own numbers.
    return item >= kRenamePreset ? base + 100 + (item - kRenamePreset) : base + item;
}

QMenu* VXNDMenuProvider::createMenu(IVXNDPluginMenuContext* context, bool presetCommands) {
    auto* menu = new QMenu(VXMenuText::text(VXMenuText::kSettingsMenu));
    // Without a context there is nothing to ask for commands, so the caller still gets a menu, but
    // an empty one.
    if (!context) return menu;
    new ContextHolder(context, menu);
    QList<QObject*> numbered;
    bool pendingSeparator = false;
    auto add = [&](int32_t item, const char* text, IVXNDPluginMenuContext::Command command) {
        // A separator is only noted in the loops and added once a further item really shows. A
        // group whose items are all missing thus leaves no doubled separator, and none ends up
        // first or last in the menu.
        if (pendingSeparator && !menu->isEmpty()) menu->addSeparator();
        pendingSeparator = false;
        QAction* action = menu->addAction(VXMenuText::text(text));
        action->setProperty(kItemProperty, item);
        // Without this, Qt on macOS may move an action into the application menu because of its
        // text, for instance one that contains "Settings".
        action->setMenuRole(QAction::NoRole);
        if (item == IVXNDPluginMenuContext::kItemResetAll)
            action->setShortcut(VXKeySequence::kResetAllSettings);
        // The menu is the connection's receiver, so the connection ends with the menu and the
        // command cannot run after the context reference is released.
        QObject::connect(action, &QAction::triggered, menu, [context, command] { command(context); });
        numbered.append(action);
    };
    for (const Entry& entry : kEntries) {
        if (!entry.item) {
            pendingSeparator = true;
            continue;
        }
        if (IVXNDPluginMenuContext::Command command = context->itemFunction(entry.item))
            add(entry.item, entry.text, std::move(command));
    }
    if (presetCommands) {
        pendingSeparator = true;
        // A null getter means the command is asked for by number through itemFunction, like the
        // entries of the table above; the others each have their own method on the context.
        const struct {
            int32_t item;
            const char* text;
            IVXNDPluginMenuContext::Command (IVXNDPluginMenuContext::*getter)();
        } presets[] = {
            {IVXNDPluginMenuContext::kItemSaveAsPreset, VXMenuText::kSettingsMenuSaveSettingsAsPreset,
             nullptr},
            {IVXNDPluginMenuContext::kItemUpdatePreset,
             VXMenuText::kSettingsMenuUpdatePresetWithCurrentSettings, nullptr},
            {kRenamePreset, VXMenuText::kSettingsMenuRenamePreset,
             &IVXNDPluginMenuContext::renamePresetFunction},
            {kDeletePreset, VXMenuText::kSettingsMenuDeletePreset,
             &IVXNDPluginMenuContext::deletePresetFunction},
            {kExportPreset, VXMenuText::kSettingsMenuExportPreset,
             &IVXNDPluginMenuContext::exportPresetFunction},
            {kImportPreset, VXMenuText::kSettingsMenuImportPreset,
             &IVXNDPluginMenuContext::importPresetFunction},
        };
        for (const auto& p : presets) {
            IVXNDPluginMenuContext::Command command =
                p.getter ? (context->*p.getter)() : context->itemFunction(p.item);
            // Export alone has a fallback here. When the context offers no rename, delete or
            // import function, that entry is left out of the menu.
            if (!command && p.item == kExportPreset) command = exportSelectedPreset;
            if (command) add(p.item, p.text, std::move(command));
        }
    }
    // This has to follow both loops, since only then is the list complete; separators are not in
    // it because add appends just the actions it makes.
    VXShortcutManager::instance()->attachShortcutKeys(numbered);
    connect(menu, &QMenu::aboutToShow, menu, [menu, context] { validate(menu, context); });
    return menu;
}

void VXNDMenuProvider::validate(QMenu* menu, IVXNDPluginMenuContext* context) {
    if (!menu || !context) return;
    VXNDMenuItemStates states;
    for (QAction* action : menu->actions()) {
        const int32_t item = itemOf(action);
        // Only items numbered below kRenamePreset get a state for the context to fill in. The
        // states are allocated here and freed at the end of this method, so the context must not
        // keep pointers to them.
        if (item > 0 && item < kRenamePreset) states.insert(item, new VXNDMenuItemState());
    }
    context->menuItemStates(states);
    const bool presetSelected = !context->selectedPresetId().empty();
    for (QAction* action : menu->actions()) {
        const int32_t item = itemOf(action);
        if (item <= 0) continue;
        // value() answers null for a number that was not inserted, which sends the preset
        // browser's commands (1001 to 1004) to the branches below, where the selection decides
        // instead of the context.
        if (VXNDMenuItemState* state = states.value(item)) {
            action->setEnabled(state->enabled != 0);
            action->setToolTip(state->enabled != 0 ? QString() : state->whyOff);
            // An empty text keeps the label the action has now, which may be one set at an earlier
            // opening. A context that changes a label must therefore also supply the text that
            // changes it back.
            if (!state->text.isEmpty()) action->setText(state->text);
        } else if (item == kImportPreset) {
            action->setEnabled(true);
        } else {
            action->setEnabled(presetSelected);
            action->setToolTip(presetSelected
                                   ? QString()
                                   : QCoreApplication::translate("VXNDMenuProvider",
                                                                 "Select a preset in the Presets tab first"));
        }
    }
    qDeleteAll(states);
}
