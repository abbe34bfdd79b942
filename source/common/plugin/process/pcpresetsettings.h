#pragma once
// The edit module's save-preset, update-preset and paste-settings dialogs:
// the widget library's, each keeping its place and size in the
// application's settings under its own key ("SavePresetDlgGeometry",
// "UpdatePresetDlgGeometry", "PasteSettingsDlgGeometry"; browse and the
// resize module keep theirs under the same keys), shown over the settings
// groups of a stack (VXCoreStackPresetSettingModel). The first opening has
// the base dialog's own geometry; every later one the geometry it was
// closed with.
//
// GUI thread only.

#include "vx/widgets/TessolNDPresetDialogs.h"
#include "vxcorestackpresetsettingmodel.h"

class PCSavePresetDialog : public TessolNDSavePresetDialog {
    Q_OBJECT
public:
    explicit PCSavePresetDialog(QWidget* parent);
    static constexpr const char* kGeometryKey = "SavePresetDlgGeometry";
};

class PCUpdatePresetDialog : public TessolNDUpdatePresetDialog {
    Q_OBJECT
public:
    explicit PCUpdatePresetDialog(QWidget* parent);
    static constexpr const char* kGeometryKey = "UpdatePresetDlgGeometry";
};

class PCPasteSettingsDialog : public TessolNDPasteSettingsDialog {
    Q_OBJECT
public:
    // The edit module's: the settings go onto the photo being edited.
    explicit PCPasteSettingsDialog(QWidget* parent);
    static constexpr const char* kGeometryKey = "PasteSettingsDlgGeometry";
};
