#pragma once
// Coordinate, altitude and direction texts as users type them and as the
// catalog keeps them, over Qt Positioning's QGeoCoordinate.
//
// Coordinates are read in three forms, latitude first: degrees, minutes and
// seconds (48°51'24.0"N 2°21'3.0"E), degrees and decimal minutes
// (48°51.400'N 2°21.050'E) and decimal degrees (48.85667, 2.35083). The
// hemisphere is a letter before or after each part or a sign on decimal
// degrees, never both. The catalog's form, which every edit writes, is the
// first with seconds to a tenth.
//
// Pure functions of their arguments: any thread.

#include <QGeoCoordinate>
#include <QLocale>
#include <QString>

class VXQtLocationUtils {
public:
    // The altitudes a photo may carry, in metres.
    static constexpr double kMaxAltitude = 99999.0;

    // False (and `out` invalid) for text that is not a coordinate in one
    // of the forms above, or lies outside -90..90 / -180..180.
    static bool parseCoordinate(const QString& text, QGeoCoordinate* out);
    // The catalog's form: 48°51'24.0"N 2°21'3.0"E; empty for an invalid one.
    static QString coordinateToString(const QGeoCoordinate& coordinate);
    // Decimal degrees with six places, "." as decimal point: 48.856667, 2.350833.
    static QString coordinateToDecimalString(const QGeoCoordinate& coordinate);

    // 0 with the catalog's form of `text` in `out`; 0 with `out` empty for
    // blank text (the field is cleared); 1005 for anything else.
    static int getNormalizedGpsString(const QString& text, QString& out);

    // An altitude in metres: a number (the locale's decimal point or ".",
    // an optional " m") within +-kMaxAltitude. True with the value in `out`
    // as the locale writes it ("12,5" under a comma locale); false for other
    // text.
    static bool altitudeTextToValue(const QString& text, QString& out, const QLocale& locale = QLocale());
    // A direction: degrees 0..360 (an optional "°"), a compass point
    // ("North-East", "north east") or its abbreviation ("NE", up to the
    // sixteen points). True with the degrees in `out` ("45", "22.5"), north
    // 0 and 360 kept as typed; false for other text.
    static bool directionTextToValue(const QString& text, QString& out, const QLocale& locale = QLocale());
};
