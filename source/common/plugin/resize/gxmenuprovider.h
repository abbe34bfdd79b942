#pragma once
// The resize module's Settings menu: the resets and the preset commands, in
// the shape the framework's non-destructive Settings menus share. Every
// entry carries its number in its action data; every command is asked of
// the menu context when the entry is triggered (an empty answer runs the
// menu's own default, where it has one); the entries' enabled states are
// asked of the context each time the menu opens. The provider only builds:
// nothing the menu keeps refers to it. GUI thread only.

#include <QObject>

#include "vx/framework/IVXNDPluginMenuContext.h"

// Entry ids of the Settings menu.
enum : int {
    kGXSettingsResetAll = 1,
    kGXSettingsResetResize = 5,
    kGXSettingsResetCrop = 10,
    kGXSettingsSaveAsPreset = 23,
    kGXSettingsUpdatePreset = 24,
    kGXSettingsDeletePreset = 25,
    kGXSettingsImportPreset = 26,
    kGXSettingsGetMorePresets = 27,
    kGXSettingsExportPreset = 29,
    kGXSettingsRenamePreset = 30,
};

class GXMenuProvider : public QObject, public IVXNDMenuProvider {
    Q_OBJECT
public:
    GXMenuProvider() = default;

    QMenu* createMenu(IVXNDPluginMenuContext* context, bool presetCommands) override;

    // Brings the entries up to date (the menu's aboutToShow runs it).
    static void validate(QMenu* menu, IVXNDPluginMenuContext* context);
    // The page the Get More Presets entry opens.
    static QString morePresetsAddress();
};
