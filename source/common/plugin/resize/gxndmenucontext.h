#pragma once
// The resize module's menu context: what the framework's non-destructive
// Settings menu asks of the module. It keeps no settings of its own; every
// answer is read at that moment from the resize module through its menu
// controller, and each command reaches the module the same way. The menu
// controller creates it, and detaches it before it goes, so a menu that
// still holds the context after that gets empty answers and no-op commands.
// GUI thread only.

#include "vx/framework/IVXNDPluginMenuContext.h"

class GXMenuController;
class IGXMenuTarget;
class KMFFilmstrip;

class GXNDMenuContext : public IVXNDPluginMenuContext {
public:
    explicit GXNDMenuContext(GXMenuController* menuController);

    // The menu controller is going: every later call answers empty.
    void detach() { mMenuController = nullptr; }
    GXMenuController* menuController() const { return mMenuController; }

    QStringList selectedPhotoIds() override;
    QString currentPhotoId() override;
    QWidget* parentWidget() override;
    void pushUndoCommand(QUndoCommand* command) override;
    int32_t usage() override { return 3; }
    IVXPreferences* createPreferences() override;
    std::string selectedPresetId() override;
    void menuItemStates(VXNDMenuItemStates& states) override;

    Command resetAllFunction() override;
    Command resetCropFunction() override;
    Command resetModuleSettingsFunction() override;
    Command saveAsPresetFunction() override;
    PresetCommand applyPresetFunction() override;
    Command updatePresetFunction() override;
    Command deletePresetFunction() override;
    Command renamePresetFunction() override;
    Command importPresetFunction() override;
    // exportPresetFunction stays empty: the menu's own preset export runs.

    // The module the context reaches now; null once detached.
    static IGXMenuTarget* targetOf(IVXNDPluginMenuContext* context);

private:
    ~GXNDMenuContext() override = default;
    IGXMenuTarget* target() const;
    // The catalog GUIDs of the filmstrip's current key (first) and, when
    // `withSelection`, its selected keys, until the first that cannot be
    // resolved.
    QStringList photoIds(bool withSelection);

    GXMenuController* mMenuController;
};
