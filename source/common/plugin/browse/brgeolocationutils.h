#pragma once
// The coordinate parser of the place-name lookup. VXQtLocationUtils (the
// framework's coordinate texts) is used when this build has it; until then
// a stand-in of the one call needed here reads the catalog's form
// (48°51'24.0"N 2°21'3.0"E) and decimal degrees ("48.85667, 2.35083").
// Remove the stand-in once VXQtLocationUtils is in the framework.

#include <QGeoCoordinate>
#include <QString>

#if __has_include("vx/framework/VXQtLocationUtils.h")
#include "vx/framework/VXQtLocationUtils.h"
#else
#define BR_GEO_LOCATION_UTILS_STANDIN 1
class VXQtLocationUtils {
public:
    // False (and `out` invalid) for text that is not a coordinate.
    static bool parseCoordinate(const QString& text, QGeoCoordinate* out);
};
#endif
