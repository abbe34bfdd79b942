// STAND-IN until the widget layer's VXQtLocationUtils arrives (see the
// header).
#include "brmapviewlocationstandin.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// One coordinate: degrees with optional minutes and seconds, or signed
// decimal degrees, with an optional hemisphere letter.
bool parseHalf(const QString& text, bool latitude, double* value) {
    // Minutes are allowed only after a degree sign and seconds only after minutes, so plain
    // "48.85667" and "48°51.400'" both match.
    static const QRegularExpression form(
        QStringLiteral("^\\s*([+-]?\\d+(?:\\.\\d+)?)\\s*(?:\u00B0\\s*(?:(\\d+(?:\\.\\d+)?)\\s*'\\s*"
                       "(?:(\\d+(?:\\.\\d+)?)\\s*(?:\"|''|\u2033))?)?)?\\s*([NSEWnsew])?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return false;
    double degrees = m.captured(1).toDouble();
    const double minutes = m.captured(2).isEmpty() ? 0 : m.captured(2).toDouble();
    const double seconds = m.captured(3).isEmpty() ? 0 : m.captured(3).toDouble();
    if (minutes >= 60 || seconds >= 60) return false;
    const QString hemisphere = m.captured(4).toUpper();
    if (!hemisphere.isEmpty()) {
        const bool latLetter = hemisphere == QLatin1String("N") || hemisphere == QLatin1String("S");
        // The letter must belong to this half, so "2°E" fails as a latitude. A minus sign together
        // with a letter is refused too, as the two could contradict each other.
        if (latLetter != latitude || degrees < 0) return false;
    }
    const double sign = degrees < 0 ? -1 : 1;
    // Minutes and seconds are added to the size of the degrees, and the sign comes last: "-10°30'"
    // gives -(10 + 0.5) = -10.5, not -9.5.
    double v = std::fabs(degrees) + minutes / 60.0 + seconds / 3600.0;
    if (hemisphere == QLatin1String("S") || hemisphere == QLatin1String("W")) v = -v;
    *value = sign * v;
    return std::isfinite(*value) && std::fabs(*value) <= (latitude ? 90.0 : 180.0);
}

QString dms(double degrees, char positive, char negative) {
    const char hemisphere = degrees < 0 ? negative : positive;
    degrees = std::fabs(degrees);
    int d = int(degrees);
    const double minutes = (degrees - d) * 60.0;
    int m = int(minutes);
    double s = (minutes - m) * 60.0;
    // Seconds are printed with one decimal, so 59.95 and above would show as 60.0, which parseHalf
    // refuses. The carry avoids this: 10.99999 splits into 10, 59 and 59.964, and becomes
    // 11°0'0.0".
    if (s >= 59.95) {
        s = 0;
        if (++m == 60) m = 0, ++d;
    }
    return QStringLiteral("%1\u00B0%2'%3\"%4").arg(d).arg(m).arg(s, 0, 'f', 1).arg(QLatin1Char(hemisphere));
}

} // namespace

VXResult VXQtLocationUtils::gpsDmsToCoordinates(const QString& text, QGeoCoordinate* coordinate) {
    if (!coordinate) return kVXErrBadArgument;
    *coordinate = QGeoCoordinate();
    const QString trimmed = text.trimmed();
    // Two halves: split at a comma, else at the space after the latitude's
    // hemisphere letter.
    QString lat, lon;
    const int comma = trimmed.indexOf(QLatin1Char(','));
    // The first comma splits; a second one stays in the longitude and makes it fail.
    if (comma >= 0) {
        lat = trimmed.left(comma);
        lon = trimmed.mid(comma + 1);
    } else {
        // Without a comma the latitude needs its letter: "48.85 2.35" is refused.
        static const QRegularExpression split(QStringLiteral("^(.*?[NSns])\\s+(.*)$"));
        const QRegularExpressionMatch m = split.match(trimmed);
        if (!m.hasMatch()) return kVXErrBadArgument;
        lat = m.captured(1);
        lon = m.captured(2);
    }
    double la = 0, lo = 0;
    if (!parseHalf(lat, true, &la) || !parseHalf(lon, false, &lo)) return kVXErrBadArgument;
    *coordinate = QGeoCoordinate(la, lo);
    return coordinate->isValid() ? kVXNoErr : kVXErrBadArgument;
}

VXResult VXQtLocationUtils::gpsCoordinatesToDms(const QGeoCoordinate& coordinate, QString* text) {
    if (!text) return kVXErrBadArgument;
    // Cleared before the coordinate is tested, so a failure leaves an empty text.
    text->clear();
    if (!coordinate.isValid()) return kVXErrBadArgument;
    *text = dms(coordinate.latitude(), 'N', 'S') + QLatin1Char(' ') + dms(coordinate.longitude(), 'E', 'W');
    return kVXNoErr;
}
