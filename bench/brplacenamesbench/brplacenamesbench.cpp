// Place names for a list of catalogued photos with GPS positions, from the
// start of the set-location job to its end (each photo read, looked up and
// its empty city, state and country written with the XMP sidecar): once
// against a geocoder stub on this machine that answers each request after
// a delay, once against the offline table of principal places. Every run
// starts from empty place fields, so every photo is written.
//
//   brplacenamesbench [photos=200] [delayMs=200] [offlineRuns=3]
//
// Prints the times in milliseconds, per photo, and the peak resident size.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "brmapviewgeocoder.h"
#include "brmapviewofflineplaces.h"
#include "geocoder_stub.h"
#include "qt_pump.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

namespace {

// Positions spread over the inhabited latitudes, so the offline lookups
// meet cities, countries and open sea alike.
QString gpsText(int i) {
    // Latitudes run from -50.0 to 59.6 and longitudes from -170.0 to 169.4. The steps 37 and 53
    // share no factor with 110 and 340, so the whole degrees don't repeat until 110 and 340 photos
    // have passed. Photo 0 gets -50.0, -170.0 and photo 1 gets -12.9, -116.9.
    const double lat = -50.0 + (i * 37) % 110 + (i % 7) * 0.1;
    const double lon = -170.0 + (i * 53) % 340 + (i % 5) * 0.1;
    // The sign becomes a hemisphere letter and the rest works on the absolute value. For -12.9 the
    // count is 464400 tenths: 464400 / 36000 = 12 degrees, 464400 / 600 % 60 = 54 minutes and 0.0
    // seconds, with S.
    auto dms = [](double v, char positive, char negative) {
        const char hemisphere = v < 0 ? negative : positive;
        // Tenths of a second, so the seconds never round up to 60.
        const long tenths = std::lround(std::fabs(v) * 36000.0);
        // The degree sign is spelled as its two UTF-8 bytes, so the text has to go through
        // fromUtf8.
        return QString::fromUtf8("%1\xC2\xB0%2'%3.%4\"%5")
            .arg(tenths / 36000)
            .arg(tenths / 600 % 60)
            .arg(tenths / 10 % 60)
            .arg(tenths % 10)
            .arg(QChar(hemisphere));
    };
    // Latitude comes first, then one space, then longitude; photo 0 reads 50°0'0.0"S 170°0'0.0"W.
    return dms(lat, 'N', 'S') + " " + dms(lon, 'E', 'W');
}

// Empties the place fields of every key, working on a copy of each photo that update() then
// stores. With withGps the position follows from the key's index in the list; without it the
// stored position stays as it was. The first failure ends the loop and returns false, leaving the
// photos before it already changed.
bool setPlaceFields(VXExploreService* catalog, const QList<VXExploreKey>& keys, bool withGps) {
    for (int i = 0; i < keys.size(); ++i) {
        VXExplorePhoto* photo = nullptr;
        if (catalog->readPhotoCopy(keys[i], &photo) != kVXNoErr || !photo) return false;
        VXExploreMetadataProperties m = photo->metadata();
        if (withGps) m.gps = gpsText(i);
        m.locationCity.clear();
        m.locationState.clear();
        m.locationCountry.clear();
        photo->setMetadata(m);
        const VXResult err = catalog->update(photo, kVXExploreWriteProperties, "brplacenamesbench");
        // The copy is released before the result is tested, so a failed update gives it back too.
        photo->Release();
        if (err) return false;
    }
    return true;
}

// A photo counts once if it has a city or a country; a state alone doesn't count. One that can't
// be read is passed over and so counts as not filled.
int countFilled(VXExploreService* catalog, const QList<VXExploreKey>& keys) {
    int filled = 0;
    for (const VXExploreKey& key : keys) {
        VXExplorePhoto* photo = nullptr;
        if (catalog->readPhotoCopy(key, &photo) != kVXNoErr || !photo) continue;
        filled += !photo->metadata().locationCity.isEmpty() || !photo->metadata().locationCountry.isEmpty();
        photo->Release();
    }
    return filled;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Arguments are positional, and text that isn't a number reads as 0, which the limits turn
    // into 1 photo, no delay or 1 run.
    const int photos = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int delayMs = argc > 2 ? std::max(0, atoi(argv[2])) : 200;
    const int offlineRuns = argc > 3 ? std::max(1, atoi(argv[3])) : 3;

    QTemporaryDir dir;
    benchcatalog::CataloguedFolder made;
    if (!benchcatalog::makeCataloguedFolder(dir.path(), dir.path() + "/store", photos, 4, 64, 48, &made)) {
        std::fprintf(stderr, "the catalogued folder cannot be made\n");
        return 1;
    }
    VXExploreService* catalog = made.catalog;
    const QString folder = dir.path() + "/photos";
    QList<VXExploreKey> keys;
    for (int i = 0; i < photos; ++i) {
        VXExploreKey key;
        // The number is padded to six digits, so photo 7 is IMG_000007.jpg. These names must match
        // the files the helper made; a key that isn't found is left out and shows up in the count
        // check below.
        catalog->keyFromPath(VXQtPath(QString("%1/IMG_%2.jpg").arg(folder).arg(i, 6, 10, QChar('0'))), &key);
        if (key.isValid()) {
            catalog->fillMissingMetadata(key);
            keys << key;
        }
    }
    // The positions are written once here and serve every later run.
    if (keys.size() != photos || !setPlaceFields(catalog, keys, true)) {
        std::fprintf(stderr, "the photos cannot be prepared\n");
        return 1;
    }

    auto* tasks = new VXBackgroundTaskMgr();
    tasks->initialize();
    auto geocoder = std::make_unique<BRMapViewGeocoder>();
    geocoder->setPlaceNameTaskMgr(tasks, tasks->makeClientID());
    bool done = false;
    int failures = 0;
    // The handler fills locals by reference and sets done last, so failures is already right when
    // the wait ends.
    geocoder->setPlaceNameJobDoneHandler([&](VXResult, const QList<VXBackgroundTaskProgressError>& errors) {
        failures = errors.size();
        done = true;
    });
    // Returns seconds, or -1 if the job doesn't start. done is cleared before the start, because
    // clearing it afterwards could wipe out the signal of a job that had already ended.
    auto runJob = [&]() -> double {
        done = false;
        const double start = benchstats::now();
        if (geocoder->startPlaceNameJob(keys) != kVXNoErr) return -1;
        scalora_test::pumpUntil([&] { return done; }, 3600 * 1000);
        return benchstats::now() - start;
    };

    scalora_test::GeocoderStub stub;
    stub.listen();
    stub.setDelayMs(delayMs);
    // Every request gets this same answer, so the online run measures the job and the delay, not
    // differences between places.
    stub.setBody("{\"type\":\"FeatureCollection\",\"features\":["
                 "{\"type\":\"Feature\",\"text\":\"Town\",\"place_type\":[\"place\"]},"
                 "{\"type\":\"Feature\",\"text\":\"Province\",\"place_type\":[\"region\"]},"
                 "{\"type\":\"Feature\",\"text\":\"Country\",\"place_type\":[\"country\"]}]}");
    geocoder->setGeocodingEndpoint(stub.host(), "pk.bench");
    const double online = runJob();
    const int onlineFilled = countFilled(catalog, keys);
    // Copied now because the offline runs report through the same handler and overwrite failures.
    const int onlineFailures = failures;

    geocoder->setGeocodingEndpoint(QString(), QString());
    const double loadStart = benchstats::now();
    // Asked for ahead of the loop and timed by itself, so this load isn't counted in the first
    // offline run.
    BRMapViewOfflinePlaces::shared();
    const double tableLoad = benchstats::now() - loadStart;
    std::vector<double> offline;
    int offlineFilled = 0;
    for (int r = 0; r < offlineRuns; ++r) {
        // Clears what the run before filled in, outside the timed part, and keeps the positions.
        // The first pass clears the online run's names.
        setPlaceFields(catalog, keys, false);
        offline.push_back(runJob());
        offlineFilled = countFilled(catalog, keys);
    }
    const double offlineMedian = benchstats::median(offline);

    std::printf("photos %d, stub delay %d ms, %d offline runs\n", photos, delayMs, offlineRuns);
    std::printf("geocoder stub   %9.1f ms  %7.2f ms/photo  (%d filled, %d failed)\n", online * 1000,
                online * 1000 / photos, onlineFilled, onlineFailures);
    std::printf("offline table   %9.1f ms  %7.2f ms/photo  (%d filled; table read in %.1f ms)\n",
                offlineMedian * 1000, offlineMedian * 1000 / photos, offlineFilled, tableLoad * 1000);
    std::printf("peak resident   %9ld MiB\n", benchstats::peakKiB() / 1024);

    // The geocoder goes first because it was given the task manager, and the task manager stops
    // before the catalog that its jobs read and write.
    geocoder.reset();
    tasks->shutdown();
    tasks->Release();
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
