/*
 * Turns the time-zone tables into a list of places with coordinates and tells which city and
 * country lie close to a position. Loading splits the tab-separated rows, parses each coordinate
 * text into signed degrees and keeps one location per zone name, with the country names in a hash
 * beside them. A lookup measures the distance to every location and applies the radius and margin
 * rules to the nearest. The shared table is built under a lock on first request and handed out as
 * const; a table that was not loaded gives empty answers.
 */
#include "brmapviewofflineplaces.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>

#include "vx/core/VXLog.h"

namespace {

constexpr const char* kOfflinePlacesCategory = "BRMapViewOfflinePlaces";
constexpr double kEarthRadiusKm = 6371.0088;
// The tables are a few tens of kilobytes; a file far larger is not one.
constexpr qint64 kMaxTableBytes = 4 * 1024 * 1024;

// The rows of a tab-separated table: comment lines and blank lines left
// out, each row split at its tabs.
VXResult readRows(const QString& path, QVector<QStringList>* rows) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return kVXErrFileOpen;
    // Gives the same code as a file that does not open, so load treats both as an unreadable
    // table.
    if (file.size() > kMaxTableBytes) return kVXErrFileOpen;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QStringRef& line : text.splitRef(QLatin1Char('\n'))) {
        const QStringRef trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
        QStringList columns;
        // Splits the untrimmed line, so an empty first column still counts and the later ones keep
        // their index. Trimming each column also drops the carriage return of CRLF files.
        for (const QStringRef& column : line.split(QLatin1Char('\t')))
            columns << column.trimmed().toString();
        rows->append(columns);
    }
    return kVXNoErr;
}

// Degrees of one ISO 6709 part: sign, then `degreeDigits` of degrees, two
// of minutes and optionally two of seconds.
bool parsePart(const QString& part, int degreeDigits, double limit, double* value) {
    // The length test must come first: an empty part gives -1 digits and returns before part[0] is
    // read.
    const int digits = part.size() - 1;
    if (digits != degreeDigits + 2 && digits != degreeDigits + 4) return false;
    if (part[0] != QLatin1Char('+') && part[0] != QLatin1Char('-')) return false;
    // isDigit also accepts digits of other scripts; the comparison with '9' leaves only ASCII
    // ones.
    for (int i = 1; i < part.size(); ++i)
        if (!part[i].isDigit() || part[i].unicode() > '9') return false;
    const double degrees = part.midRef(1, degreeDigits).toInt();
    const double minutes = part.midRef(1 + degreeDigits, 2).toInt();
    const double seconds = digits == degreeDigits + 4 ? part.midRef(3 + degreeDigits, 2).toInt() : 0;
    if (minutes >= 60 || seconds >= 60) return false;
    // "-332704" gives 33 + 27/60 + 4/3600 = 33.4511. The sign is applied last, so minutes and
    // seconds count away from zero. The limit applies to the sum: for latitudes "+9000" passes and
    // "+9001" does not.
    double v = degrees + minutes / 60.0 + seconds / 3600.0;
    if (v > limit) return false;
    *value = part[0] == QLatin1Char('-') ? -v : v;
    return true;
}

// The lock guards the pointer, not the table's contents, which no one changes once it is stored
// here.
struct SharedTable {
    QMutex lock;
    std::shared_ptr<const BRMapViewOfflinePlaces> table;
};

SharedTable& sharedTable() {
    static SharedTable shared;
    return shared;
}

} // namespace

// Haversine formula: one degree of latitude comes to about 111.2 km. Longitudes on both sides of
// the 180th meridian need no wrapping, because the squared sine is the same for a difference of
// 359 degrees as for 1.
double BRMapViewOfflinePlaces::distanceKm(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    const double dLat = (lat2 - lat1) * kRad;
    const double dLon = (lon2 - lon1) * kRad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root slightly above 1 for opposite points, where asin would return
    // NaN.
    return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

bool BRMapViewOfflinePlaces::parseIso6709(const QString& text, double* latitude, double* longitude) {
    // The longitude starts at the second sign.
    int split = -1;
    // Starts at 1 to pass over the latitude's own sign. "+4852+00220" splits at 5 into "+4852" and
    // "+00220", that is 48.8667 and 2.3333.
    for (int i = 1; i < text.size(); ++i)
        if (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')) {
            split = i;
            break;
        }
    if (split < 0) return false;
    double lat = 0, lon = 0;
    // Both parts go to locals first, so a text that fails leaves the caller's values untouched.
    if (!parsePart(text.left(split), 2, 90.0, &lat) || !parsePart(text.mid(split), 3, 180.0, &lon))
        return false;
    *latitude = lat;
    *longitude = lon;
    return true;
}

QString BRMapViewOfflinePlaces::cityOfZone(const QString& zone) {
    QString city = zone.section(QLatin1Char('/'), -1);
    city.replace(QLatin1Char('_'), QLatin1Char(' '));
    return city.trimmed();
}

QString BRMapViewOfflinePlaces::systemFolder() {
    const QString tzdir = qEnvironmentVariable("TZDIR");
    return tzdir.isEmpty() ? QStringLiteral("/usr/share/zoneinfo") : tzdir;
}

// Replaces whatever the table held; on failure it ends up empty. It takes no lock, so it must
// finish before other threads see the object.
VXResult BRMapViewOfflinePlaces::load(const QString& folder) {
    mLocations.clear();
    mCountries.clear();
    QVector<QStringList> countries, zones1970, zones;
    VXResult err = readRows(folder + QStringLiteral("/iso3166.tab"), &countries);
    if (!err) err = readRows(folder + QStringLiteral("/zone1970.tab"), &zones1970);
    if (err) {
        VXLogWithParams(kVXLogError, kOfflinePlacesCategory, err, "Cannot read the time-zone tables in %s",
                        folder.toUtf8().constData());
        return err;
    }
    // Optional: one row per country and zone, so countries that share a
    // zone since 1970 (the Netherlands with Brussels) keep a place of their
    // own.
    readRows(folder + QStringLiteral("/zone.tab"), &zones);

    for (const QStringList& row : countries)
        if (row.size() >= 2 && row[0].size() == 2 && !row[1].isEmpty()) mCountries.insert(row[0], row[1]);

    // Zone name to index in mLocations, so that a zone found in both tables gets one entry.
    QHash<QString, int> byZone;
    int skipped = 0;
    auto add = [&](const QStringList& row) {
        if (row.size() < 3) {
            ++skipped;
            return;
        }
        Location location;
        // A zone that covers several countries lists its principal
        // location's country first.
        location.countryCode = row[0].section(QLatin1Char(','), 0, 0);
        location.city = cityOfZone(row[2]);
        if (location.countryCode.size() != 2 || location.city.isEmpty() ||
            !parseIso6709(row[1], &location.latitude, &location.longitude)) {
            ++skipped;
            return;
        }
        // zone.tab is added second, so its row overwrites the zone1970.tab row of the same zone in
        // place, and the stored indexes stay valid.
        auto it = byZone.find(row[2]);
        if (it != byZone.end()) {
            mLocations[it.value()] = location;
        } else {
            byZone.insert(row[2], mLocations.size());
            mLocations.append(location);
        }
    };
    for (const QStringList& row : zones1970)
        add(row);
    for (const QStringList& row : zones)
        add(row);
    if (skipped)
        VXLogWithParams(kVXLogInfo, kOfflinePlacesCategory, 0,
                        "Skipped %d malformed rows of the time-zone tables in %s", skipped,
                        folder.toUtf8().constData());
    if (mLocations.isEmpty() || mCountries.isEmpty()) {
        VXLogWithParams(kVXLogError, kOfflinePlacesCategory, kVXErrMetadata,
                        "No usable rows in the time-zone tables in %s", folder.toUtf8().constData());
        mLocations.clear();
        mCountries.clear();
        return kVXErrMetadata;
    }
    return kVXNoErr;
}

// The lock is held during the load, so threads that ask at the same time wait for one load instead
// of each starting their own.
std::shared_ptr<const BRMapViewOfflinePlaces> BRMapViewOfflinePlaces::shared(VXResult* result) {
    SharedTable& shared = sharedTable();
    QMutexLocker guard(&shared.lock);
    VXResult err = kVXNoErr;
    if (!shared.table) {
        auto table = std::make_shared<BRMapViewOfflinePlaces>();
        err = table->load(systemFolder());
        // Stored only on success; after a failure the pointer stays null, which makes the next
        // call load again.
        if (!err) shared.table = table;
    }
    if (result) *result = err;
    return shared.table;
}

VXResult BRMapViewOfflinePlaces::lookUp(const QGeoCoordinate& position, Answer* answer) const {
    if (!answer) return VX_LOG_EVENT(kVXErrNullObject);
    *answer = Answer();
    if (!position.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    const double lat = position.latitude();
    const double lon = position.longitude();
    // A few hundred rows: a straight pass costs microseconds.
    int nearest = -1;
    double nearestKm = 0;
    for (int i = 0; i < mLocations.size(); ++i) {
        const double km = distanceKm(lat, lon, mLocations[i].latitude, mLocations[i].longitude);
        // The strict comparison keeps the earlier location when two are equally far.
        if (nearest < 0 || km < nearestKm) {
            nearest = i;
            nearestKm = km;
        }
    }
    if (nearest < 0) return kVXNoErr;
    const Location& near = mLocations[nearest];
    // City and country are decided separately: at 120 km there may be a country without a city,
    // and at 30 km near a border a city without a country.
    if (nearestKm <= kCityRadiusKm) {
        answer->city = near.city;
        answer->cityDistanceKm = nearestKm;
    }
    if (nearestKm <= kCountryRadiusKm) {
        double otherKm = -1;
        for (const Location& l : mLocations) {
            if (l.countryCode == near.countryCode) continue;
            const double km = distanceKm(lat, lon, l.latitude, l.longitude);
            if (otherKm < 0 || km < otherKm) otherKm = km;
        }
        // With the nearest location at 100 km, one of another country at 120 km leaves the country
        // empty, and one at 130 km lets it through, the bound being 125. A negative otherKm means
        // the table holds no other country.
        if (otherKm < 0 || otherKm > nearestKm * kCountryMargin)
            answer->country = countryName(near.countryCode);
    }
    return kVXNoErr;
}
