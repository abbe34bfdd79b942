#include "pcpresetsettings.h"

#include <QSettings>

PCSavePresetDialog::PCSavePresetDialog(QWidget* parent, QSettings* store)
    : TessolNDSavePresetDialog(parent), mStore(store) {
    if (mStore) {
        const QByteArray geometry = mStore->value(QLatin1String(kGeometryKey)).toByteArray();
        if (!geometry.isEmpty()) restoreGeometry(geometry);
    }
}

void PCSavePresetDialog::done(int result) {
    if (mStore) mStore->setValue(QLatin1String(kGeometryKey), saveGeometry());
    TessolNDSavePresetDialog::done(result);
}
