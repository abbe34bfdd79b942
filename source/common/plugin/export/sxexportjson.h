#pragma once
// Readers of the export presets' JSON keys. Every reader assigns: a key that
// is missing or of the wrong type gives the caller's missing-key value.
// Numbers from a stored preset are untrusted: a value that is not finite or
// does not fit the field reads as missing instead of overflowing.

#include <QByteArray>
#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFData.h"

namespace SXExportJson {

inline bool readBool(const QJsonObject& json, const char* key, bool missing) {
    const QJsonValue v = json.value(QLatin1String(key));
    return v.isBool() ? v.toBool() : missing;
}

// Integers are cut toward zero ("amount": 57.9 reads 57).
inline int32_t readInt(const QJsonObject& json, const char* key, int32_t missing) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isDouble()) return missing;
    const double d = std::trunc(v.toDouble());
    if (!std::isfinite(d) || d < double(std::numeric_limits<int32_t>::min()) ||
        d > double(std::numeric_limits<int32_t>::max()))
        return missing;
    return int32_t(d);
}

inline double readDouble(const QJsonObject& json, const char* key, double missing) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isDouble()) return missing;
    const double d = v.toDouble();
    return std::isfinite(d) ? d : missing;
}

// Floats: a double beyond the float range would become infinite.
inline float readFloat(const QJsonObject& json, const char* key, float missing) {
    const double d = readDouble(json, key, missing);
    return std::fabs(d) <= double(std::numeric_limits<float>::max()) ? float(d) : missing;
}

inline QString readString(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// Qt's colour-name parsing; an empty, unparsable or non-text value gives an
// invalid colour.
inline QColor readColor(const QJsonObject& json, const char* key) {
    const QString name = readString(json, key);
    QColor color;
    if (!name.isEmpty() && QColor::isValidColor(name)) color.setNamedColor(name);
    return color;
}

// "#rrggbb" in lower case. An invalid colour (no fill colour chosen) is
// written as an empty name, which reads back invalid: written as a real
// colour it would come back as black.
inline QString colorName(const QColor& color) {
    return color.isValid() ? color.name(QColor::HexRgb).toLower() : QString();
}

// The value of a key taken as an object; anything else reads as an empty
// object, so the sub-reader assigns its own missing-key values.
inline QJsonObject readObject(const QJsonObject& json, const char* key) {
    return json.value(QLatin1String(key)).toObject();
}

// Qt's indented JSON text in UTF-8, as the preset store keeps it.
inline QByteArray toBytes(const QJsonObject& json) {
    return QJsonDocument(json).toJson(QJsonDocument::Indented);
}

// 0 and the top-level object (an empty object when the top level is not
// one); 1001 when the bytes are not JSON.
inline VXResult parse(const QByteArray& bytes, QJsonObject* out) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) return kVXErrUnknown;
    *out = doc.isObject() ? doc.object() : QJsonObject();
    return kVXNoErr;
}

inline QByteArray bytesOf(CFDataRef data) {
    if (!data) return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

// A new data object (the caller releases it).
inline CFDataRef createData(const QByteArray& bytes) {
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size()));
}

} // namespace SXExportJson
