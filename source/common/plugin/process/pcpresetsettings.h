#pragma once
// The edit module's save-preset, update-preset and paste-settings dialogs:
// the widget library's, each keeping its place and size under its own key
// ("SavePresetDlgGeometry", "UpdatePresetDlgGeometry",
// "PasteSettingsDlgGeometry"), shown over the settings groups of a stack
// (VXCoreStackPresetSettingModel). The first opening has the base dialog's
// own geometry; every later one the geometry it was closed with.
//
// GUI thread only.

#include "vx/widgets/TessolNDPresetDialogs.h"
#include "vxcorestackpresetsettingmodel.h"

class QSettings;

class PCSavePresetDialog : public TessolNDSavePresetDialog {
    Q_OBJECT
public:
    // `store` keeps the geometry (may be null).
    PCSavePresetDialog(QWidget* parent, QSettings* store);
    void done(int result) override;
    static constexpr const char* kGeometryKey = "SavePresetDlgGeometry";

private:
    QSettings* mStore;
};

class PCUpdatePresetDialog : public TessolNDUpdatePresetDialog {
    Q_OBJECT
public:
    // `store` keeps the geometry (may be null).
    PCUpdatePresetDialog(QWidget* parent, QSettings* store);
    void done(int result) override;
    static constexpr const char* kGeometryKey = "UpdatePresetDlgGeometry";

private:
    QSettings* mStore;
};

class PCPasteSettingsDialog : public TessolNDPasteSettingsDialog {
    Q_OBJECT
public:
    // The edit module's: the settings go onto the photo being edited.
    // `store` keeps the geometry (may be null).
    PCPasteSettingsDialog(QWidget* parent, QSettings* store);
    void done(int result) override;
    static constexpr const char* kGeometryKey = "PasteSettingsDlgGeometry";

private:
    QSettings* mStore;
};
