#include "vx/framework/VXNDServiceUuid.h"

VXNDServiceUuid QStringToNdServiceUuid(const QString& text) {
    // QUuid reads both the braced and the plain form; it answers null for
    // anything else, which callers take as "no preset".
    return QUuid(text.trimmed());
}

QString ndServiceUuidToQString(const VXNDServiceUuid& uuid) {
    // The settings service files presets under the plain lower-case form.
    return uuid.isNull() ? QString() : uuid.toString(QUuid::WithoutBraces);
}
