#pragma once
// Place names without a network: a small table of the world's principal
// places, built at run time from the time-zone database the system ships
// (tzdata: zone1970.tab, zone.tab and iso3166.tab in /usr/share/zoneinfo,
// or the folder $TZDIR names). Each time zone has one principal location
// with its coordinates, its country and, in the zone's name, its city
// ("Europe/Paris", "America/Argentina/Buenos_Aires").
//
// A position gets the city of the nearest principal location when that lies
// within kCityRadiusKm, and the country of the nearest one when that lies
// within kCountryRadiusKm and no location of another country is nearly as
// close (within kCountryMargin times the distance): with points for
// outlines, a place near a border could otherwise get the neighbour's name,
// and a name written into a photo's empty field stays there. The table
// knows no states or regions.
//
// Loaded once and never changed: any thread may look up.

#include <QGeoCoordinate>
#include <QHash>
#include <QString>
#include <QVector>

#include <memory>

#include "vx/core/VXResult.h"

class BRMapViewOfflinePlaces {
public:
    static constexpr double kCityRadiusKm = 50.0;
    static constexpr double kCountryRadiusKm = 200.0;
    static constexpr double kCountryMargin = 1.25;

    struct Location {
        double latitude = 0;
        double longitude = 0;
        QString city;
        QString countryCode;
    };
    struct Answer {
        QString city;
        QString country;
        double cityDistanceKm = -1; // below 0: no city near enough
    };

    // Reads the tables of a folder. 1201 when zone1970.tab or iso3166.tab
    // cannot be read, 1209 when they hold no usable row (zone.tab adds the
    // zones of countries that share one since 1970, when it is there).
    // Malformed rows are skipped.
    VXResult load(const QString& folder);

    // The table of the system's time-zone folder, read on first use and kept
    // ($TZDIR, else /usr/share/zoneinfo). Null with the code when it cannot
    // be read; a later call tries again.
    static std::shared_ptr<const BRMapViewOfflinePlaces> shared(VXResult* result = nullptr);
    static QString systemFolder();

    // What the table says of a position; 1005 for an invalid coordinate.
    // An answer with empty texts when nothing is near enough.
    VXResult lookUp(const QGeoCoordinate& position, Answer* answer) const;

    int32_t size() const { return mLocations.size(); }
    QString countryName(const QString& code) const { return mCountries.value(code); }

    // Great-circle distance in kilometres.
    static double distanceKm(double lat1, double lon1, double lat2, double lon2);
    // An ISO 6709 text of zone1970.tab ("+4852+00220", "-332704-0703951").
    static bool parseIso6709(const QString& text, double* latitude, double* longitude);
    // The city of a zone name: its last part, underscores as blanks.
    static QString cityOfZone(const QString& zone);

private:
    QVector<Location> mLocations;
    QHash<QString, QString> mCountries; // ISO 3166 code -> name
};
