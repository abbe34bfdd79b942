#include "sxsettingsvalues.h"

#include <QJsonObject>

#include "vx/core/VXLog.h"

#include <cmath>
#include <limits>

namespace SXSettingsValues {

namespace {

bool isIntegerType(const QVariant& v) {
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// An integer from a typed number or a decimal text (surrounding blanks
// allowed); doubles only when they hold a whole number.
std::optional<qint64> toInteger(const QVariant& v) {
    if (isIntegerType(v)) {
        if (v.userType() == QMetaType::ULongLong) {
            const qulonglong u = v.toULongLong();
            if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return std::nullopt;
            return static_cast<qint64>(u);
        }
        return v.toLongLong();
    }
    if (v.userType() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (v.userType() == QMetaType::Double || v.userType() == QMetaType::Float) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return std::nullopt;
        return static_cast<qint64>(d);
    }
    if (v.userType() == QMetaType::QString || v.userType() == QMetaType::QByteArray) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok, 10);
        if (ok) return n;
    }
    return std::nullopt;
}

} // namespace

std::optional<bool> toBool(const QVariant& v) {
    if (v.userType() == QMetaType::Bool) return v.toBool();
    if (isIntegerType(v)) return v.toLongLong() != 0;
    if (v.userType() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1")) return true;
        if (t == QLatin1String("false") || t == QLatin1String("0")) return false;
    }
    return std::nullopt;
}

std::optional<int32_t> toInt(const QVariant& v) {
    const std::optional<qint64> n = toInteger(v);
    if (!n || *n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(*n);
}

std::optional<uint32_t> toUInt32(const QVariant& v) {
    const std::optional<qint64> n = toInteger(v);
    if (!n || *n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(static_cast<int64_t>(*n) & 0xffffffffLL);
}

std::optional<double> toDouble(const QVariant& v) {
    double d = 0.0;
    bool ok = false;
    if (v.userType() == QMetaType::Double || v.userType() == QMetaType::Float || isIntegerType(v)) {
        d = v.toDouble(&ok);
    } else if (v.userType() == QMetaType::QString) {
        d = v.toString().trimmed().toDouble(&ok);
    }
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<QString> toString(const QVariant& v) {
    switch (v.userType()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    case QMetaType::QStringList: {
        // An unquoted text with commas reads back as a list; one element is
        // still plain text.
        const QStringList list = v.toStringList();
        if (list.size() == 1) return list.first();
        return std::nullopt;
    }
    default:
        if (isIntegerType(v) || v.userType() == QMetaType::Double || v.userType() == QMetaType::Bool)
            return v.toString();
        return std::nullopt;
    }
}

std::optional<QByteArray> toBytes(const QVariant& v) {
    if (v.userType() == QMetaType::QByteArray) return v.toByteArray();
    if (v.userType() == QMetaType::QString) return v.toString().toUtf8();
    return std::nullopt;
}

std::optional<QColor> toColor(const QVariant& v) {
    if (v.userType() == QMetaType::QColor) return v.value<QColor>();
    if (v.userType() == QMetaType::QString) {
        const QColor c(v.toString().trimmed());
        if (c.isValid()) return c;
    }
    return std::nullopt;
}

std::optional<QPoint> toPoint(const QVariant& v) {
    if (v.userType() == QMetaType::QPoint) return v.toPoint();
    if (v.userType() == QMetaType::QPointF) return v.toPointF().toPoint();
    return std::nullopt;
}

std::optional<QSize> toSize(const QVariant& v) {
    if (v.userType() == QMetaType::QSize) return v.toSize();
    return std::nullopt;
}

std::optional<QSizeF> toSizeF(const QVariant& v) {
    if (v.userType() == QMetaType::QSizeF) return v.toSizeF();
    if (v.userType() == QMetaType::QSize) return QSizeF(v.toSize());
    return std::nullopt;
}

std::optional<QStringList> toStringList(const QVariant& v) {
    if (v.userType() == QMetaType::QStringList) return v.toStringList();
    if (v.userType() == QMetaType::QString) return QStringList{v.toString()};
    if (v.userType() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant& e : v.toList()) {
            std::optional<QString> s = toString(e);
            if (!s) return std::nullopt;
            out << *s;
        }
        return out;
    }
    return std::nullopt;
}

std::optional<QDateTime> toDateTime(const QVariant& v) {
    if (v.userType() == QMetaType::QDateTime) return v.toDateTime();
    if (v.userType() == QMetaType::QString) {
        const QDateTime t = QDateTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
        if (t.isValid()) return t;
    }
    return std::nullopt;
}

void logMistyped(const QString& key, const char* typeName) {
    VXLogWithParams(kVXLogError, "SXSettings", 0, "Setting %s does not hold %s; using its default",
                    key.toUtf8().constData(), typeName);
}

QList<int> intListFromStrings(const QStringList& texts) {
    QList<int> out;
    out.reserve(texts.size());
    for (const QString& t : texts)
        out << t.toInt(nullptr, 10);
    return out;
}

QStringList stringsFromIntList(const QList<int>& values) {
    QStringList out;
    out.reserve(values.size());
    for (int v : values)
        out << QString::number(v, 10);
    return out;
}

std::optional<QJsonObject> objectFromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

std::optional<QJsonObject> objectFromBase64Json(const QByteArray& base64) {
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        base64.trimmed(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return objectFromJson(decoded.decoded);
}

QByteArray base64JsonFromObject(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented).toBase64();
}

} // namespace SXSettingsValues
