/*
 * Each constructor builds the library dialog first, then passes itself to SXSettings, so the
 * remember call runs once for every dialog instance.
 */
#include "pcpresetsettings.h"

#include "sxsettings.h"

PCSavePresetDialog::PCSavePresetDialog(QWidget* parent) : TessolNDSavePresetDialog(parent) {
    SXSettings::rememberSavePresetDialog(this);
}

PCUpdatePresetDialog::PCUpdatePresetDialog(QWidget* parent) : TessolNDUpdatePresetDialog(parent) {
    SXSettings::rememberUpdatePresetDialog(this);
}

PCPasteSettingsDialog::PCPasteSettingsDialog(QWidget* parent) : TessolNDPasteSettingsDialog(parent, true) {
    SXSettings::rememberPasteSettingsDialog(this);
}
