#pragma once
// The non-destructive settings menus (Reset, presets) are written once in
// the framework and serve every module through a plug-in menu context: the
// menu learns from it which photos and which preset it works on, where its
// undoable commands go, which commands the module replaces with its own and
// which entries are allowed now. A module implements the context; a menu
// provider builds a module's Settings menu over it.
//
// A command function empty means "the module does not replace the menu's
// own behaviour". GUI thread only.

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "vx/core/CBaseCore.h"

class IVXNDProgressProvider;
class IVXPreferences;
class QMenu;
class QUndoCommand;
class QWidget;

// One entry's state as the menu and the context exchange it.
struct VXNDMenuItemState {
    int32_t enabled = 0; // 0 disabled, otherwise enabled
    QString text;
    // Why the item is off, in the user's words (its tooltip while off).
    QString whyOff;
};
using VXNDMenuItemStates = QMap<int, VXNDMenuItemState*>;

class IVXNDPluginMenuContext : public CBaseCore {
public:
    using Command = std::function<void(IVXNDPluginMenuContext*)>;
    using PresetCommand = std::function<void(IVXNDPluginMenuContext*, const std::string&)>;

    // Catalog GUIDs of the current photo, then of the other selected photos.
    virtual QStringList selectedPhotoIds() = 0;
    virtual QString currentPhotoId() = 0;
    virtual QWidget* parentWidget() = 0;
    // Takes the command (also when it is not pushed: then it is deleted).
    virtual void pushUndoCommand(QUndoCommand* command) = 0;
    virtual int32_t usage() = 0;
    // New objects the caller owns; null when the module offers none.
    virtual IVXNDProgressProvider* createProgressProvider() { return nullptr; }
    virtual IVXPreferences* createPreferences() = 0;
    virtual std::string selectedPresetId() = 0;
    // Fills `enabled` of every state in the map the module knows.
    virtual void menuItemStates(VXNDMenuItemStates& states) { (void)states; }

    virtual Command resetAllFunction() { return {}; }
    virtual Command resetCropFunction() { return {}; }
    virtual Command resetModuleSettingsFunction() { return {}; }
    virtual Command saveAsPresetFunction() { return {}; }
    virtual PresetCommand applyPresetFunction() { return {}; }
    virtual Command updatePresetFunction() { return {}; }
    virtual Command deletePresetFunction() { return {}; }
    virtual Command renamePresetFunction() { return {}; }
    virtual Command importPresetFunction() { return {}; }
    virtual Command exportPresetFunction() { return {}; }

    // The numbered items of the settings service's Settings menu (the
    // numbers the menu states use).
    enum Item : int32_t {
        kItemResetAll = 1,
        kItemResetDevelop = 3,
        kItemResetEffects = 4,
        kItemResetSky = 6,
        kItemResetPortrait = 7,
        kItemResetRetouching = 8,
        kItemResetLocalAdjustments = 9,
        kItemResetCrop = 10,
        kItemResetText = 11,
        kItemCopySettings = 12,
        kItemPasteSettings = 13,
        kItemPasteFromPrevious = 14,
        kItemSyncSettings = 15,
        kItemSyncAllSettings = 16,
        kItemCreateVersion = 17,
        kItemSaveAsPreset = 23,
        kItemUpdatePreset = 24,
    };
    // The module's command for an item; empty when the module does not
    // offer it (the menu then leaves the item out). By default the named
    // functions above.
    virtual Command itemFunction(int32_t item) {
        switch (item) {
        case kItemResetAll:
            return resetAllFunction();
        case kItemResetCrop:
            return resetCropFunction();
        case kItemSaveAsPreset:
            return saveAsPresetFunction();
        case kItemUpdatePreset:
            return updatePresetFunction();
        default:
            return {};
        }
    }

protected:
    ~IVXNDPluginMenuContext() override = default;
};

// Builds a module's Settings menu over its context.
class IVXNDMenuProvider {
public:
    virtual ~IVXNDMenuProvider() = default;
    // A new menu without parent, owned by the caller. `presetCommands`: the
    // host configuration offers preset commands (save, update, rename,
    // delete, export, import).
    virtual QMenu* createMenu(IVXNDPluginMenuContext* context, bool presetCommands) = 0;
};
