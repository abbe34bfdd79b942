#pragma once
// Reading and writing the value forms of the settings store. A stored value
// comes back from an INI file as text unless QSettings kept its type
// (@Variant, @ByteArray, @Point, @Size); each reader accepts the typed value
// and its text form and reports anything else as mistyped, so the caller
// falls back to the key's default and logs it.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QJsonDocument>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QSettings>

#include <cstdint>
#include <optional>
#include <type_traits>

namespace SXSettingsValues {

std::optional<bool> toBool(const QVariant& v);
std::optional<int32_t> toInt(const QVariant& v);
// Unsigned values and four-character codes: the stored integer is taken as
// 32 bits, so the signed form written back (same bits) reads as the same
// unsigned value.
std::optional<uint32_t> toUInt32(const QVariant& v);
std::optional<double> toDouble(const QVariant& v);
std::optional<QString> toString(const QVariant& v);
std::optional<QByteArray> toBytes(const QVariant& v);
// A QColor value, or a colour name text ("#rrggbb", "#aarrggbb", SVG names).
std::optional<QColor> toColor(const QVariant& v);
std::optional<QPoint> toPoint(const QVariant& v);
std::optional<QSize> toSize(const QVariant& v);
std::optional<QSizeF> toSizeF(const QVariant& v);
std::optional<QStringList> toStringList(const QVariant& v);
std::optional<QDateTime> toDateTime(const QVariant& v);

// The signed 32-bit integer of the same bits, as unsigned values and codes
// are stored.
inline QVariant fromUInt32(uint32_t value) {
    return QVariant(static_cast<int32_t>(value));
}

// Lists of integers kept as lists of decimal texts. A text that is not a
// number reads as 0.
QList<int> intListFromStrings(const QStringList& texts);
QStringList stringsFromIntList(const QList<int>& values);

// JSON kept as Base64 of its indented text. nullopt when the bytes are not
// Base64 or the text is not a JSON object.
std::optional<QJsonObject> objectFromBase64Json(const QByteArray& base64);
QByteArray base64JsonFromObject(const QJsonObject& object);
// JSON kept as its indented text; nullopt when it is not a JSON object.
std::optional<QJsonObject> objectFromJson(const QByteArray& json);

// Logs a stored value of the wrong form (never the value itself: a mistyped
// key may hold anything).
void logMistyped(const QString& key, const char* typeName);

// A value of the store with its default: absent gives the default; a value
// that does not convert is logged and gives the default too. The group
// (empty for the top level) is opened and closed around the read.
template <typename T>
T read(QSettings* store, const QString& key, const QString& group, const T& defaultValue,
       std::optional<T> (*convert)(const QVariant&), const char* typeName) {
    QVariant v;
    bool present = false;
    if (!group.isEmpty()) store->beginGroup(group);
    v = store->value(key);
    present = v.isValid() || store->contains(key);
    if (!group.isEmpty()) store->endGroup();
    if (!present) return defaultValue;
    const QString where = group.isEmpty() ? key : group + QLatin1Char('/') + key;
    if (!v.isValid()) {
        // QSettings writes an empty list as an invalid value.
        if constexpr (std::is_same_v<T, QStringList>) return QStringList();
        logMistyped(where, typeName);
        return defaultValue;
    }
    std::optional<T> converted = convert(v);
    if (!converted) {
        logMistyped(where, typeName);
        return defaultValue;
    }
    return *converted;
}

} // namespace SXSettingsValues
