#pragma once
// STAND-IN, to be replaced by the widget layer's VXQtLocationUtils when it
// arrives: the two conversions the map view needs between a GPS text of
// the catalog and a coordinate. Remove this file (and its line in the
// CMake list) once the real class is there; the calls keep their names.

#include <QGeoCoordinate>
#include <QString>

#include "vx/core/VXResult.h"

class VXQtLocationUtils {
public:
    // "48°51'24.0\"N 2°21'3.0\"E", "48°51.400'N 2°21.050'E" or "48.85667,
    // 2.35083" -> a coordinate; 1005 for any other text or a position out
    // of range (the coordinate is then invalid).
    static VXResult gpsDmsToCoordinates(const QString& text, QGeoCoordinate* coordinate);
    // A valid coordinate as degrees, minutes and seconds with hemisphere
    // letters (the catalog's form); 1005 for an invalid one.
    static VXResult gpsCoordinatesToDms(const QGeoCoordinate& coordinate, QString* text);
};
