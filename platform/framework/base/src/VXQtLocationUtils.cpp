#include "vx/framework/VXQtLocationUtils.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <cstdio>

#include "vx/core/VXResult.h"

namespace {

// One half of a coordinate: an optional hemisphere letter, the degrees
// (signed or decimal when nothing follows), then optionally minutes after a
// degree sign and seconds after a minute sign, and a hemisphere letter.
// Captures: 1 leading letter, 2 degrees, 3 minutes, 4 seconds, 5 trailing
// letter. Each half takes only its own letters, so the latitude's
// trailing letter never swallows the longitude's leading one.
QString part(const char* letters) {
    const QString l = QString::fromLatin1(letters);
    return QStringLiteral("([") + l +
           QStringLiteral("])?\\s*([-+]?\\d+(?:\\.\\d+)?)"
                          "(?:\\s*[\u00B0\u00BA\u02DA]\\s*"
                          "(?:(\\d+(?:\\.\\d+)?)\\s*['\u2032\u2019]\\s*"
                          "(?:(\\d+(?:\\.\\d+)?)\\s*(?:\"|\u2033|\u201D|''|\u2032\u2032))?)?)?"
                          "\\s*([") +
           l + QStringLiteral("])?");
}

const QRegularExpression& coordinatePattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\s*") + part("NSns") +
                                            QStringLiteral("\\s*(?:[,;]\\s*|\\s+)") + part("EWew") +
                                            QStringLiteral("\\s*$"));
    return pattern;
}

// One half from its captures (first is the index of its leading-letter
// capture); false when it breaks a rule of the forms.
bool readPart(const QRegularExpressionMatch& m, int first, QChar positive, QChar negative, double limit,
              double* out) {
    const QString lead = m.captured(first).toUpper();
    const QString degreesText = m.captured(first + 1);
    const QString minutesText = m.captured(first + 2);
    const QString secondsText = m.captured(first + 3);
    const QString trail = m.captured(first + 4).toUpper();
    if (!lead.isEmpty() && !trail.isEmpty()) return false;
    const QString hemisphere = lead.isEmpty() ? trail : lead;
    if (!hemisphere.isEmpty() && hemisphere != QString(positive) && hemisphere != QString(negative))
        return false;
    const bool signedDegrees =
        degreesText.startsWith(QLatin1Char('-')) || degreesText.startsWith(QLatin1Char('+'));
    if (signedDegrees && !hemisphere.isEmpty()) return false;
    // Only the last number given may have decimals.
    if (!minutesText.isEmpty() && degreesText.contains(QLatin1Char('.'))) return false;
    if (!secondsText.isEmpty() && minutesText.contains(QLatin1Char('.'))) return false;
    const double degrees = std::fabs(degreesText.toDouble());
    const double minutes = minutesText.isEmpty() ? 0.0 : minutesText.toDouble();
    const double seconds = secondsText.isEmpty() ? 0.0 : secondsText.toDouble();
    if (minutes >= 60.0 || seconds >= 60.0) return false;
    double value = degrees + minutes / 60.0 + seconds / 3600.0;
    if (value > limit) return false;
    if (degreesText.startsWith(QLatin1Char('-')) || hemisphere == QString(negative)) value = -value;
    *out = value;
    return true;
}

// 48°51'24.0"N, seconds rounded to a tenth without ever showing 60.
QString dms(double degrees, char positive, char negative) {
    const char hemisphere = degrees < 0 ? negative : positive;
    const long tenths = std::lround(std::fabs(degrees) * 36000.0);
    const long d = tenths / 36000;
    const long m = (tenths / 600) % 60;
    const long s = tenths % 600;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%ld\u00B0%ld'%ld.%ld\"%c", d, m, s / 10, s % 10, hemisphere);
    return QString::fromUtf8(buf);
}

// A number with up to two decimals and no trailing zeros, "." as point.
QString shortNumber(double value) {
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

// A plain number with "." or the locale's decimal point; no group
// separators, no exponent.
bool readNumber(QString text, const QLocale& locale, double* out) {
    text = text.trimmed();
    const QChar point = locale.decimalPoint();
    if (point != QLatin1Char('.')) {
        if (text.contains(point) && text.contains(QLatin1Char('.'))) return false;
        text.replace(point, QLatin1Char('.'));
    }
    static const QRegularExpression number(QStringLiteral("^[-+]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)$"));
    if (!number.match(text).hasMatch()) return false;
    bool ok = false;
    *out = text.toDouble(&ok);
    return ok && std::isfinite(*out);
}

QString localNumber(double value, const QLocale& locale) {
    QString text = shortNumber(value);
    if (locale.decimalPoint() != QLatin1Char('.')) text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

} // namespace

bool VXQtLocationUtils::parseCoordinate(const QString& text, QGeoCoordinate* out) {
    if (out) *out = QGeoCoordinate();
    // Long texts are no coordinates; the pattern need not look at them.
    if (text.size() > 128) return false;
    const QRegularExpressionMatch m = coordinatePattern().match(text);
    if (!m.hasMatch()) return false;
    double latitude = 0, longitude = 0;
    if (!readPart(m, 1, QLatin1Char('N'), QLatin1Char('S'), 90.0, &latitude) ||
        !readPart(m, 6, QLatin1Char('E'), QLatin1Char('W'), 180.0, &longitude))
        return false;
    const QGeoCoordinate coordinate(latitude, longitude);
    if (!coordinate.isValid()) return false;
    if (out) *out = coordinate;
    return true;
}

QString VXQtLocationUtils::coordinateToString(const QGeoCoordinate& coordinate) {
    if (!coordinate.isValid()) return QString();
    return dms(coordinate.latitude(), 'N', 'S') + QLatin1Char(' ') + dms(coordinate.longitude(), 'E', 'W');
}

QString VXQtLocationUtils::coordinateToDecimalString(const QGeoCoordinate& coordinate) {
    if (!coordinate.isValid()) return QString();
    return QString::number(coordinate.latitude(), 'f', 6) + QStringLiteral(", ") +
           QString::number(coordinate.longitude(), 'f', 6);
}

int VXQtLocationUtils::getNormalizedGpsString(const QString& text, QString& out) {
    out.clear();
    if (text.trimmed().isEmpty()) return kVXNoErr;
    QGeoCoordinate coordinate;
    if (!parseCoordinate(text, &coordinate)) return kVXErrBadArgument;
    out = coordinateToString(coordinate);
    return kVXNoErr;
}

bool VXQtLocationUtils::altitudeTextToValue(const QString& text, QString& out, const QLocale& locale) {
    out.clear();
    QString number = text.trimmed();
    if (number.endsWith(QLatin1Char('m'), Qt::CaseInsensitive)) number.chop(1);
    double value = 0;
    if (!readNumber(number, locale, &value) || std::fabs(value) > kMaxAltitude) return false;
    out = localNumber(value, locale);
    return true;
}

bool VXQtLocationUtils::directionTextToValue(const QString& text, QString& out, const QLocale& locale) {
    out.clear();
    QString number = text.trimmed();
    // The form directions are shown in ("135° SE"): the degrees count, the
    // compass point after them is only their name.
    static const QRegularExpression shown(QStringLiteral("^(\\S+)\u00B0\\s*[NSEWnsew]{1,3}$"));
    if (const QRegularExpressionMatch m = shown.match(number); m.hasMatch()) number = m.captured(1);
    if (number.endsWith(QChar(0x00B0))) number.chop(1);
    double value = 0;
    if (readNumber(number, locale, &value)) {
        if (value < 0.0 || value > 360.0) return false;
        out = shortNumber(value);
        return true;
    }
    // The sixteen compass points, clockwise from north.
    static const std::array<const char*, 16> kPoints = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                                        "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    QString typed = text.trimmed().toLower();
    typed.remove(QRegularExpression(QStringLiteral("[\\s\\-_]")));
    if (typed.isEmpty()) return false;
    for (size_t i = 0; i < kPoints.size(); ++i) {
        const QString abbreviation = QString::fromLatin1(kPoints[i]).toLower();
        QString words;
        for (QChar c : abbreviation)
            words += c == QLatin1Char('n')   ? QStringLiteral("north")
                     : c == QLatin1Char('s') ? QStringLiteral("south")
                     : c == QLatin1Char('e') ? QStringLiteral("east")
                                             : QStringLiteral("west");
        if (typed == abbreviation || typed == words) {
            out = shortNumber(22.5 * double(i));
            return true;
        }
    }
    return false;
}
