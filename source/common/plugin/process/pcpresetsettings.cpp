#include "pcpresetsettings.h"

#include <QSettings>

namespace {
void restoreDialogGeometry(QDialog* dialog, QSettings* store, const char* key) {
    if (!store) return;
    const QByteArray geometry = store->value(QLatin1String(key)).toByteArray();
    if (!geometry.isEmpty()) dialog->restoreGeometry(geometry);
}

void storeDialogGeometry(const QDialog* dialog, QSettings* store, const char* key) {
    if (store) store->setValue(QLatin1String(key), dialog->saveGeometry());
}
} // namespace

PCSavePresetDialog::PCSavePresetDialog(QWidget* parent, QSettings* store)
    : TessolNDSavePresetDialog(parent), mStore(store) {
    restoreDialogGeometry(this, mStore, kGeometryKey);
}

void PCSavePresetDialog::done(int result) {
    storeDialogGeometry(this, mStore, kGeometryKey);
    TessolNDSavePresetDialog::done(result);
}

PCUpdatePresetDialog::PCUpdatePresetDialog(QWidget* parent, QSettings* store)
    : TessolNDUpdatePresetDialog(parent), mStore(store) {
    restoreDialogGeometry(this, mStore, kGeometryKey);
}

void PCUpdatePresetDialog::done(int result) {
    storeDialogGeometry(this, mStore, kGeometryKey);
    TessolNDUpdatePresetDialog::done(result);
}

PCPasteSettingsDialog::PCPasteSettingsDialog(QWidget* parent, QSettings* store)
    : TessolNDPasteSettingsDialog(parent, true), mStore(store) {
    restoreDialogGeometry(this, mStore, kGeometryKey);
}

void PCPasteSettingsDialog::done(int result) {
    storeDialogGeometry(this, mStore, kGeometryKey);
    TessolNDPasteSettingsDialog::done(result);
}
