#pragma once
// The two forms of a preset store identifier: the text the store files
// presets and categories under (VXNDServiceUUID, VXNDService.h) and the
// QUuid form (VXNDServiceUuid) some callers keep, null for none.

#include <QString>
#include <QUuid>

using VXNDServiceUuid = QUuid;

// Text to the QUuid form: accepts the identifier with or without braces;
// anything else (an empty text included) gives the null identifier.
VXNDServiceUuid QStringToNdServiceUuid(const QString& text);
// The QUuid form to the text the settings service files presets under
// (lower case, no braces); empty for the null identifier.
QString ndServiceUuidToQString(const VXNDServiceUuid& uuid);
