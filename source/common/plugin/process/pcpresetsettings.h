#pragma once
// The edit module's save-preset dialog: the widget library's, keeping its
// place and size ("SavePresetDlgGeometry"), shown over the settings groups
// of the target layer (VXCoreStackPresetSettingModel).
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
