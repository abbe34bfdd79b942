#pragma once
// The edit module's context for the settings service's Settings menu: the
// menu works on the open photo (its target layer), its commands go onto
// the module's undo stack, and the controller says which entries are
// enabled. The module offers Reset All Settings, the resets of the tabs
// the product has (Develop, Effects, Sky, Portrait, Local Adjustments,
// All Retouching Tools, Crop, Text),
// Copy Settings, Paste Settings (with the paste dialog), Paste Settings
// from Previous Edit, Save Settings as Preset, and the preset selected in
// its presets browser for the menu's Export Preset.
//
// The controller makes it with its menus and detaches it when it goes; a
// detached context answers nothing. GUI thread only.

#include "vx/framework/IVXNDPluginMenuContext.h"

class PCController;

class PCNDMenuContext : public IVXNDPluginMenuContext {
public:
    explicit PCNDMenuContext(PCController* controller);
    void detach() { mController = nullptr; }

    // The open photo's GUID (empty without one).
    QStringList selectedPhotoIds() override;
    QString currentPhotoId() override;
    QWidget* parentWidget() override;
    // Onto the module's undo stack (run and dropped without one).
    void pushUndoCommand(QUndoCommand* command) override;
    // 2: the edit module (browse answers 1, resize 3).
    int32_t usage() override { return 2; }
    IVXPreferences* createPreferences() override;
    // The preset selected in the module's presets browser (empty without
    // one): what Export Preset writes.
    std::string selectedPresetId() override;
    void menuItemStates(VXNDMenuItemStates& states) override;
    Command itemFunction(int32_t item) override;

private:
    ~PCNDMenuContext() override = default;
    PCController* mController;
};
