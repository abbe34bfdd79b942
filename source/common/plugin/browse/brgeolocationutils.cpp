/*
 * Turns a coordinate text into a QGeoCoordinate by trying the degrees, minutes and seconds form
 * first and signed decimal degrees second. The output is made invalid at the start, so a failed
 * return leaves no old position in it.
 */
#include "brgeolocationutils.h"

#ifdef BR_GEO_LOCATION_UTILS_STANDIN

#include <QRegularExpression>

bool VXQtLocationUtils::parseCoordinate(const QString& text, QGeoCoordinate* out) {
    if (!out) return false;
    *out = QGeoCoordinate();
    const QString t = text.trimmed();
    static const QRegularExpression dms(QString::fromUtf8(
        R"re(^(\d{1,3})\x{00B0}\s*(\d{1,2})'\s*(\d{1,2}(?:\.\d+)?)"\s*([NS])\s*,?\s*(\d{1,3})\x{00B0}\s*(\d{1,2})'\s*(\d{1,2}(?:\.\d+)?)"\s*([EW])$)re"));
    static const QRegularExpression decimal(
        QString::fromUtf8(R"re(^([+-]?\d{1,3}(?:\.\d+)?)\s*[,\s]\s*([+-]?\d{1,3}(?:\.\d+)?)$)re"));
    double lat = 0, lon = 0;
    QRegularExpressionMatch m = dms.match(t);
    if (m.hasMatch()) {
        // The patterns allow two digits, so 60 to 99 must be refused here.
        if (m.captured(2).toInt() >= 60 || m.captured(3).toDouble() >= 60 || m.captured(6).toInt() >= 60 ||
            m.captured(7).toDouble() >= 60)
            return false;
        // 48°51'24.0" gives 48 + 51/60 + 24/3600, about 48.85667.
        lat = m.captured(1).toInt() + m.captured(2).toInt() / 60.0 + m.captured(3).toDouble() / 3600.0;
        lon = m.captured(5).toInt() + m.captured(6).toInt() / 60.0 + m.captured(7).toDouble() / 3600.0;
        if (m.captured(4) == QLatin1String("S")) lat = -lat;
        if (m.captured(8) == QLatin1String("W")) lon = -lon;
    } else if ((m = decimal.match(t)).hasMatch()) {
        lat = m.captured(1).toDouble();
        lon = m.captured(2).toDouble();
    } else {
        return false;
    }
    // Three digits also match for a latitude, so "95, 10" gets this far and fails here.
    if (lat < -90 || lat > 90 || lon < -180 || lon > 180) return false;
    *out = QGeoCoordinate(lat, lon);
    return out->isValid();
}

#endif
