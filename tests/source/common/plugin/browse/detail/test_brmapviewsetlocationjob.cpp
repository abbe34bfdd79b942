// Place names from GPS positions: the offline place table, the geocoder's
// request and reply, and the set-location job over a real catalog of JPEGs
// carrying EXIF GPS positions, answered by the offline table or by a
// geocoder stub on this machine.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QStandardPaths>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <cmath>
#include <optional>

#include "brmapviewgeocoder.h"
#include "brmapviewofflineplaces.h"
#include "brmapviewsetlocationjob.h"
#include "catalog_fixture.h"
#include "geocoder_stub.h"
#include "log_capture.h"
#include "photo_fixture.h"
#include "qt_pump.h"
#include "sxsecretstore.h"
#include "sxsettings.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"

using scalora_test::GeocoderStub;

namespace {

// Made only of characters the geocoder accepts in a token, so it goes into the request URL
// unchanged and the tests can search logs, URLs and settings files for it literally.
constexpr const char* kToken = "pk.TestToken_123-abc";

// Replaces the file if it is already there. A failed open is recorded as a fatal failure but
// returns only from this helper, not from the calling test. The file is closed on return, so a
// load that follows reads the whole text.
void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Nothing is escaped: `types` goes between the brackets as raw JSON, so callers pass the inner
// quotes themselves, and several types are one string such as "place","region" with its quotes.
// `text` must not hold quotes or backslashes.
QByteArray feature(const char* text, const char* types, const char* type = "Feature") {
    return QByteArray("{\"type\":\"") + type + "\",\"text\":\"" + text + "\",\"place_type\":[" + types + "]}";
}

// Joins finished feature objects with commas. An empty list gives a features array without
// entries, which the parser refuses.
QByteArray reply(std::initializer_list<QByteArray> features) {
    QByteArray out = "{\"type\":\"FeatureCollection\",\"features\":[";
    bool first = true;
    for (const QByteArray& f : features) {
        if (!first) out += ',';
        out += f;
        first = false;
    }
    return out + "]}";
}

// The mapping the job tests rely on: a place feature ends in the photo's city, a region in its
// state and a country in its country. There is no district, so these replies never fill all four
// names.
QByteArray cityStateCountry(const char* city, const char* state, const char* country) {
    return reply({feature(city, "\"place\""), feature(state, "\"region\""), feature(country, "\"country\"")});
}

} // namespace

// ---- The offline table ------------------------------------------------------

TEST(BRMapViewOfflinePlaces, ReadsIso6709Positions) {
    // The number of digits selects the form: degrees and minutes, or degrees, minutes and seconds,
    // with two degree digits for latitude and three for longitude. The sign applies to the whole
    // sum, even when the degrees are zero: -0000731 is -(0 + 7/60 + 31/3600), about -0.1253.
    struct Row {
        const char* text;
        bool ok;
        double lat, lon;
    } rows[] = {
        {"+4852+00220", true, 48 + 52 / 60.0, 2 + 20 / 60.0},
        {"-332704-0703951", true, -(33 + 27 / 60.0 + 4 / 3600.0), -(70 + 39 / 60.0 + 51 / 3600.0)},
        {"+513030-0000731", true, 51.5083333, -(7 / 60.0 + 31 / 3600.0)},
        {"+4852", false, 0, 0},        // no longitude
        {"+48a2+00220", false, 0, 0},  // not digits
        {"+4899+00220", false, 0, 0},  // minutes beyond 59
        {"+9100+00000", false, 0, 0},  // beyond the pole
        {"+4852+002200", false, 0, 0}, // longitude digits of no form
        {"4852+00220", false, 0, 0},   // no sign
        {"", false, 0, 0},
    };
    for (const Row& row : rows) {
        double lat = 0, lon = 0;
        EXPECT_EQ(BRMapViewOfflinePlaces::parseIso6709(QString::fromLatin1(row.text), &lat, &lon), row.ok)
            << row.text;
        // The numbers are compared only for accepted texts; what a refused one leaves in the
        // outputs is not part of the contract checked here.
        if (row.ok) {
            // One arc second is about 0.00028 degrees, so this tolerance catches lost seconds
            // while allowing for the rounded 51.5083333 in the table.
            EXPECT_NEAR(lat, row.lat, 1e-6) << row.text;
            EXPECT_NEAR(lon, row.lon, 1e-6) << row.text;
        }
    }
    // Only the part after the last slash counts, so a zone name with three parts works like one
    // with two, and underscores become blanks.
    EXPECT_EQ(BRMapViewOfflinePlaces::cityOfZone("America/Argentina/Buenos_Aires"), "Buenos Aires");
    EXPECT_EQ(BRMapViewOfflinePlaces::cityOfZone("Europe/Paris"), "Paris");
}

// The system's tables: cities within the radius, countries away from
// borders, nothing in the open sea.
TEST(BRMapViewOfflinePlaces, SystemTableNamesNearbyCitiesAndCountries) {
    VXResult err = kVXNoErr;
    std::shared_ptr<const BRMapViewOfflinePlaces> places = BRMapViewOfflinePlaces::shared(&err);
    // The error is checked before the pointer, so tables that cannot be read show up as their code
    // and not just as a null result.
    ASSERT_EQ(err, kVXNoErr);
    ASSERT_TRUE(places);
    // A lower bound, not an exact count: the tables belong to the machine the test runs on, and
    // their length can differ between installations.
    EXPECT_GT(places->size(), 300);
    struct Row {
        double lat, lon;
        const char* city;
        const char* country;
    } rows[] = {
        {48.8566, 2.3522, "Paris", "France"},
        {48.8049, 2.1204, "Paris", "France"}, // Versailles: 17 km out
        {52.3676, 4.9041, "Amsterdam", "Netherlands"},
        {35.6762, 139.6503, "Tokyo", "Japan"},
        {-34.6037, -58.3816, "Buenos Aires", "Argentina"},
        {30.0, -40.0, "", ""}, // the middle of the Atlantic
    };
    for (const Row& row : rows) {
        // A fresh answer for each row keeps one row's names from passing as the next one's.
        // Finding nothing nearby is a success with empty names, not an error, as the Atlantic row
        // shows.
        BRMapViewOfflinePlaces::Answer answer;
        ASSERT_EQ(places->lookUp(QGeoCoordinate(row.lat, row.lon), &answer), kVXNoErr);
        EXPECT_EQ(answer.city, QString::fromUtf8(row.city)) << row.lat << "," << row.lon;
        EXPECT_EQ(answer.country, QString::fromUtf8(row.country)) << row.lat << "," << row.lon;
    }
    BRMapViewOfflinePlaces::Answer answer;
    // A default QGeoCoordinate is invalid, which is refused, unlike a valid position with nothing
    // around it.
    EXPECT_EQ(places->lookUp(QGeoCoordinate(), &answer), kVXErrBadArgument);
}

// Tables of a folder of the test's own: malformed rows are skipped, missing
// or empty tables refused, and a position about as near to two countries
// gets neither.
TEST(BRMapViewOfflinePlaces, SmallTablesBordersAndBadRows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    BRMapViewOfflinePlaces places;
    // The folder is still empty here, so this is the code for missing tables. Tables that exist
    // but yield no place give a different one below.
    EXPECT_EQ(places.load(dir.path()), kVXErrFileOpen);

    writeText(dir.path() + "/iso3166.tab", "# countries\nAA\tAland\nBB\tBeeland\nbroken line\n");
    // Neither data row is usable: XX has no coordinates and the other's position cannot be parsed.
    // Skipping both leaves no places, and that makes the load fail, not the bad rows as such.
    writeText(dir.path() + "/zone1970.tab", "#codes\tcoordinates\tTZ\nXX\nAA\tnot-a-place\tZone/Nowhere\n");
    EXPECT_EQ(places.load(dir.path()), kVXErrMetadata);
    EXPECT_EQ(places.size(), 0);

    // Only the zone table is rewritten; the country names come from the iso3166.tab written above.
    // The last row lies beyond the pole, so three rows make two places.
    writeText(dir.path() + "/zone1970.tab",
              "AA,BB\t+0000+00000\tZone/Alpha_Town\nBB\t+0000+00100\tZone/Beta\nAA\t+9500+00000\tZone/Bad\n");
    ASSERT_EQ(places.load(dir.path()), kVXNoErr);
    EXPECT_EQ(places.size(), 2);
    // Both towns lie on the equator, Alpha at longitude 0 and Beta at 1, where a degree is about
    // 111 km. At 0.9 that makes 100 km to Alpha and 11 km to Beta, a clear choice. At 0.47 the
    // near tie empties the city as well as the country.
    struct Row {
        double lon;
        const char* city;
        const char* country;
    } rows[] = {
        {0.0, "Alpha Town", "Aland"}, // a shared zone names its first country
        {0.4, "Alpha Town", "Aland"}, // 44 km against 67 km
        {0.47, "", ""},               // 52 km against 59 km: too close to call
        {0.9, "Beta", "Beeland"},
        {3.5, "", ""}, // beyond both radii
    };
    for (const Row& row : rows) {
        BRMapViewOfflinePlaces::Answer answer;
        ASSERT_EQ(places.lookUp(QGeoCoordinate(0, row.lon), &answer), kVXNoErr);
        EXPECT_EQ(answer.city, QString::fromUtf8(row.city)) << row.lon;
        EXPECT_EQ(answer.country, QString::fromUtf8(row.country)) << row.lon;
    }
}

// ---- The request and the reply ----------------------------------------------

TEST(BRMapViewGeocoder, ParsesRepliesAndRefusesBadOnes) {
    // Must be longer than kMaxPlaceNameLength, otherwise the check on the cut name below would not
    // meet a cut.
    const QByteArray longName(400, 'x');
    // A reply with features of which none matches is a success with empty names, while a missing,
    // empty or mistyped features member is 1002. An empty body has a code of its own. In the row
    // that stops early, one feature carries all four types, so P fills every name and Later is not
    // used.
    struct Row {
        const char* name;
        QByteArray body;
        VXResult code;
        const char *place, *district, *region, *country;
    } rows[] = {
        {"all four",
         reply({feature("Paris", "\"place\""), feature("Quartier", "\"district\""),
                feature("Ile-de-France", "\"region\""), feature("France", "\"country\"")}),
         kVXNoErr, "Paris", "Quartier", "Ile-de-France", "France"},
        {"type and place type in other cases",
         reply({feature("Lyon", "\"Place\"", "feature"), feature("France", "\"COUNTRY\"", "FEATURE")}),
         kVXNoErr, "Lyon", "", "", "France"},
        {"a later feature overwrites", reply({feature("First", "\"place\""), feature("Second", "\"place\"")}),
         kVXNoErr, "Second", "", "", ""},
        {"stops once all four are seen",
         reply(
             {feature("P", "\"place\",\"district\",\"region\",\"country\""), feature("Later", "\"place\"")}),
         kVXNoErr, "P", "P", "P", "P"},
        {"features without text, of another type, or not objects skipped",
         "{\"features\":[{\"type\":\"Feature\",\"place_type\":[\"place\"]},"
         "{\"type\":\"Point\",\"text\":\"No\",\"place_type\":[\"place\"]},"
         "{\"type\":\"Feature\",\"text\":7,\"place_type\":[\"place\"]},3,\"x\","
         "{\"type\":\"Feature\",\"text\":\"Yes\",\"place_type\":[1,null,\"region\"]}]}",
         kVXNoErr, "", "", "Yes", ""},
        {"control characters dropped, blanks folded",
         "{\"features\":[{\"type\":\"Feature\",\"text\":\"New\\u0000\\n  "
         "York\\u200b\",\"place_type\":[\"place\"]}]}",
         kVXNoErr, "New York", "", "", ""},
        {"nothing matched", reply({feature("Somewhere", "\"poi\"")}), kVXNoErr, "", "", "", ""},
        {"empty body", QByteArray(), kVXErrNotFound, "", "", "", ""},
        {"not JSON", "<html>busy</html>", 1002, "", "", "", ""},
        {"truncated", reply({feature("Paris", "\"place\"")}).left(30), 1002, "", "", "", ""},
        {"an array", "[1,2]", 1002, "", "", "", ""},
        {"an empty object", "{}", 1002, "", "", "", ""},
        {"no features", "{\"type\":\"FeatureCollection\"}", 1002, "", "", "", ""},
        {"empty features", "{\"features\":[]}", 1002, "", "", "", ""},
        {"features not an array", "{\"features\":{\"a\":1}}", 1002, "", "", "", ""},
    };
    for (const Row& row : rows) {
        BRMapViewGeocoder::PlaceNames names;
        // Filled beforehand to show that the parser resets the names on every path. Without that,
        // a refused reply would leave an earlier photo's place in the caller's hands.
        names.place = "stale";
        EXPECT_EQ(BRMapViewGeocoder::parseGeocodingReply(row.body, &names), row.code) << row.name;
        EXPECT_EQ(names.place, QString::fromUtf8(row.place)) << row.name;
        EXPECT_EQ(names.district, QString::fromUtf8(row.district)) << row.name;
        EXPECT_EQ(names.region, QString::fromUtf8(row.region)) << row.name;
        EXPECT_EQ(names.country, QString::fromUtf8(row.country)) << row.name;
    }
    BRMapViewGeocoder::PlaceNames names;
    ASSERT_EQ(
        BRMapViewGeocoder::parseGeocodingReply(reply({feature(longName.constData(), "\"place\"")}), &names),
        kVXNoErr);
    // An overlong name is cut to the limit, not refused, so the feature still counts.
    EXPECT_EQ(names.place.size(), BRMapViewGeocoder::kMaxPlaceNameLength);
    // A cut never leaves half a surrogate pair.
    const QString emoji =
        QString(BRMapViewGeocoder::kMaxPlaceNameLength - 1, 'a') + QString::fromUtf8("\xF0\x9F\x8C\x8D");
    // The last character takes two UTF-16 units, so with a limit of n the text has n + 1 units. A
    // plain cut at n would keep the first half of the pair; the expected result drops the pair and
    // keeps n - 1 letters.
    EXPECT_EQ(BRMapViewGeocoder::cleanPlaceName(emoji),
              QString(BRMapViewGeocoder::kMaxPlaceNameLength - 1, 'a'));
}

TEST(BRMapViewGeocoder, BuildsTheRequestOverHttpsOnly) {
    BRMapViewGeocoder geocoder;
    QUrl url;
    // No host set: no request can be made.
    EXPECT_EQ(geocoder.makeGeocodingUrl(QGeoCoordinate(10.5, 20.25), &url), kVXErrNoWorker);

    // A bare host gets https, a base path is kept without doubling its slash, and an empty token
    // leaves out the query. Plain http is taken for the two loopback hosts only. Trouble with the
    // host gives kVXErrNoWorker, trouble with the token kVXErrBadArgument. An ampersand in a token
    // would start another query parameter, so such a token is refused and not encoded.
    struct Row {
        const char* host;
        const char* token;
        VXResult code;
        const char* url;
    } rows[] = {
        {"api.example.com", kToken, kVXNoErr,
         "https://api.example.com/geocoding/v5/mapbox.places-permanent/"
         "20.25,10.5.json?access_token=pk.TestToken_123-"
         "abc"},
        {"https://geo.example.com:8443/base/", "", kVXNoErr,
         "https://geo.example.com:8443/base/geocoding/v5/mapbox.places-permanent/20.25,10.5.json"},
        {"http://127.0.0.1:5000", kToken, kVXNoErr,
         "http://127.0.0.1:5000/geocoding/v5/mapbox.places-permanent/"
         "20.25,10.5.json?access_token=pk.TestToken_123-"
         "abc"},
        {"http://localhost:5000", "", kVXNoErr,
         "http://localhost:5000/geocoding/v5/mapbox.places-permanent/20.25,10.5.json"},
        {"http://api.example.com", kToken, kVXErrNoWorker, ""}, // the token would travel in clear
        {"ftp://api.example.com", kToken, kVXErrNoWorker, ""},
        {"https://user:pw@api.example.com", kToken, kVXErrNoWorker, ""},
        {"https://api.example.com/?q=1", kToken, kVXErrNoWorker, ""},
        {"api.example.com", "pk.abc&x=1", kVXErrBadArgument, ""},
        {"api.example.com", "pk abc", kVXErrBadArgument, ""},
    };
    // Opened before the first row, so the log checks at the end cover accepted and refused tokens
    // alike.
    scalora_test::LogCapture log;
    for (const Row& row : rows) {
        geocoder.setGeocodingEndpoint(row.host, row.token);
        // Refused rows expect an empty URL, so this leftover shows whether the output is cleared
        // on failure. A caller ignoring the code must not end up sending to an earlier address.
        url = QUrl("https://stale.example.com");
        EXPECT_EQ(geocoder.makeGeocodingUrl(QGeoCoordinate(10.5, 20.25), &url), row.code) << row.host;
        // Compared in the fully encoded form, since the default form of toString may show some
        // escapes decoded.
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromLatin1(row.url)) << row.host;
    }
    // The last row left a refused token behind, which gives the same kVXErrBadArgument. With a
    // good host and token, the invalid position is the only cause left.
    geocoder.setGeocodingEndpoint("api.example.com", kToken);
    EXPECT_EQ(geocoder.makeGeocodingUrl(QGeoCoordinate(), &url), kVXErrBadArgument);
    // Six significant digits, longitude first.
    ASSERT_EQ(geocoder.makeGeocodingUrl(QGeoCoordinate(12.3456789, -7.123456789), &url), kVXNoErr);
    // 12.3456789 becomes 12.3457 and -7.123456789 becomes -7.12346. Since significant digits are
    // counted, not decimals, a longitude of three digits keeps only three decimals, roughly 100 m.
    EXPECT_TRUE(url.path().endsWith("/-7.12346,12.3457.json")) << url.path().toStdString();
    // The start of the refused token pk.abc&x=1: a token that is turned down must not be quoted in
    // the message about it either.
    EXPECT_FALSE(log.contains("pk.abc"));
    EXPECT_FALSE(log.contains(kToken));
}

// The geocoder is the user's own: no host and no token until the user sets
// them, the host a setting, the token a secret that stays out of the
// settings file.
TEST(BRMapViewGeocoder, HostAndTokenComeFromTheSettings) {
    // Comes before the first use of the token, so that the test does not depend on a desktop
    // keyring.
    SXSecretStore::setKeyringEnabled(false);
    SXSettings* settings = SXSettings::sharedInstance();
    ASSERT_NE(settings, nullptr);
    // Holds only while no earlier test leaves a host or token in the shared settings, which is why
    // this test empties both at its end.
    EXPECT_TRUE(settings->geocodingHost().isEmpty());
    EXPECT_TRUE(settings->geocodingAccessToken().isEmpty());
    BRMapViewGeocoder geocoder;
    geocoder.readGeocodingSettings();
    EXPECT_TRUE(geocoder.usesOfflinePlaces());

    settings->setGeocodingHost("geo.example.com");
    // Storing the secret can fail and returns a code, so it is checked before anything relies on
    // the token.
    ASSERT_EQ(settings->setGeocodingAccessToken(kToken), kVXNoErr);
    ASSERT_EQ(settings->save(), kVXNoErr);
    // Read again after the change. Having a host is what moves the geocoder from the offline table
    // to requests.
    geocoder.readGeocodingSettings();
    EXPECT_FALSE(geocoder.usesOfflinePlaces());
    QUrl url;
    ASSERT_EQ(geocoder.makeGeocodingUrl(QGeoCoordinate(1, 2), &url), kVXNoErr);
    // Longitude comes first here too: latitude 1, longitude 2 gives 2,1.
    EXPECT_EQ(url.toString(), QString("https://geo.example.com/geocoding/v5/mapbox.places-permanent/2,1.json"
                                      "?access_token=") +
                                  kToken);
    // Counts the files that hold the host. Finding exactly one proves that save() wrote where this
    // loop looks; without it, the check for the token would also pass on a search that found no
    // files.
    int settingsFiles = 0;
    QDirIterator files(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), {"*.ini"},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        settingsFiles += text.contains("GeocodingHost");
        EXPECT_FALSE(text.contains(kToken)) << file.fileName().toStdString();
    }
    EXPECT_EQ(settingsFiles, 1);
    // The settings object is shared by the whole test program, so host and token are emptied for
    // the tests that follow.
    settings->setGeocodingHost(QString());
    EXPECT_EQ(settings->setGeocodingAccessToken({}), kVXNoErr);
}

// ---- The job over a real catalog ---------------------------------------------

namespace {

// What addPhotos makes of one photo. Without a position the JPEG gets no GPS tags; an empty name
// leaves its field unset, whether written as {} or as "".
struct PhotoSpec {
    std::optional<QGeoCoordinate> position;
    QString city, state, country;
};

// EXIF degrees, minutes and seconds of a coordinate's absolute value.
std::string exifDms(double degrees) {
    // The sign is dropped because EXIF keeps it apart, in the N/S and E/W reference tags that
    // addPhotos writes.
    degrees = std::fabs(degrees);
    const int d = int(degrees);
    const double minutes = (degrees - d) * 60.0;
    const int m = int(minutes);
    // Seconds are kept in hundredths, about 0.3 m on the ground. 48.8566 gives 48 degrees, 51.396
    // minutes and 23.76 seconds, hence "48/1 51/1 2376/100". Rounding keeps a product just below a
    // whole number from losing a hundredth.
    const int centiSeconds = int(std::lround((minutes - m) * 60.0 * 100.0));
    return std::to_string(d) + "/1 " + std::to_string(m) + "/1 " + std::to_string(centiSeconds) + "/100";
}

} // namespace

// Runs the geocoder's job against a catalog, a task manager and a stub server made anew for each
// test. The job's outcome arrives through the done handler in mDone, mStatus and mErrors, which
// runJob waits for. The geocoder uses the offline table until a test gives it an endpoint.
class SetLocationJob : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        ASSERT_TRUE(QDir().mkpath(folder()));
        mTasks = new VXBackgroundTaskMgr();
        ASSERT_EQ(mTasks->initialize(), kVXNoErr);
        // Jobs are started under this client, so cancelling the client, as the cancel test does,
        // reaches the job without a handle to it.
        mClient = mTasks->makeClientID();
        mGeocoder = std::make_unique<BRMapViewGeocoder>();
        mGeocoder->setPlaceNameTaskMgr(mTasks, mClient);
        // The handler writes into the fixture, so the geocoder must not outlive it; TearDown
        // destroys the geocoder first.
        mGeocoder->setPlaceNameJobDoneHandler(
            [this](VXResult status, const QList<VXBackgroundTaskProgressError>& e) {
                mDone = true;
                mStatus = status;
                mErrors = e;
            });
        mGeocoder->setUsageTracker([this](const QString& feature) { mTracked << feature; });
        // Listens in every test, also where the geocoder is not pointed at it, so that a request
        // count of zero can be checked there.
        ASSERT_TRUE(mStub.listen());
    }
    void TearDown() override {
        // The order matters: the geocoder holds the task manager's pointer and goes first, the
        // manager is shut down before its reference is released, and the catalog that the jobs
        // write to is closed last.
        mGeocoder.reset();
        mTasks->shutdown();
        mTasks->Release();
        if (catalog()) catalog()->shutdown();
        // Cleared so that the next test does not find the catalog that was just shut down.
        VXExploreService::setSharedInstance(nullptr);
    }

    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folder() const { return mDir.path() + "/photos"; }

    // Real JPEGs with their GPS position in EXIF, catalogued and read; the
    // place fields given are set in the catalog.
    QList<VXExploreKey> addPhotos(const QList<PhotoSpec>& specs) {
        QList<VXExploreKey> keys;
        // Numbering goes on from earlier calls, so a second call in the same test adds files and
        // does not overwrite gps0.jpg.
        const int first = mPhotoCount;
        for (int i = 0; i < specs.size(); ++i) {
            // Every photo gets this tag, so one without a position still carries EXIF data and
            // lacks only the GPS part.
            scalora_test::PhotoTags tags{{"Exif.Image.Make", "TestCam"}};
            if (specs[i].position) {
                const QGeoCoordinate& p = *specs[i].position;
                tags.push_back({"Exif.GPSInfo.GPSVersionID", "2 2 0 0"});
                // Restores the sign exifDms drops: a longitude of -74 is written as W with 74/1
                // 0/1 0/100. Zero counts as N or E.
                tags.push_back({"Exif.GPSInfo.GPSLatitudeRef", p.latitude() < 0 ? "S" : "N"});
                tags.push_back({"Exif.GPSInfo.GPSLatitude", exifDms(p.latitude())});
                tags.push_back({"Exif.GPSInfo.GPSLongitudeRef", p.longitude() < 0 ? "W" : "E"});
                tags.push_back({"Exif.GPSInfo.GPSLongitude", exifDms(p.longitude())});
            }
            const std::string failure = scalora_test::writePhotoFixture("jpg", photoPath(first + i), tags);
            // The fixture writer returns an empty string on success and the reason otherwise, so a
            // failure prints its cause.
            EXPECT_EQ(failure, "");
        }
        mPhotoCount += specs.size();
        VXExploreSyncResult synced;
        // Runs once, after the last file is written, so the catalog knows all the new photos when
        // the loop below asks for their keys.
        EXPECT_EQ(catalog()->catalogFolderSync(VXQtPath(folder(), true), false, &synced), kVXNoErr);
        for (int i = 0; i < specs.size(); ++i) {
            VXExploreKey key;
            EXPECT_EQ(catalog()->keyFromPath(VXQtPath(photoPath(first + i)), &key), kVXNoErr);
            // Brings the EXIF position into the catalog. It runs before the place names are set,
            // so those go on top of what the file holds.
            EXPECT_EQ(catalog()->readMetadataFromFile(key), kVXNoErr);
            const PhotoSpec& spec = specs[i];
            // A photo without given names is not updated here, so a name it shows later comes from
            // the job.
            if (!spec.city.isEmpty() || !spec.state.isEmpty() || !spec.country.isEmpty())
                changeMetadata(key, [&](VXExploreMetadataProperties& m) {
                    m.locationCity = spec.city;
                    m.locationState = spec.state;
                    m.locationCountry = spec.country;
                });
            // Guards the tests themselves: if the position were not read, a photo meant to be
            // looked up would quietly behave like one without a position.
            EXPECT_EQ(metadata(key).gps.isEmpty(), !spec.position.has_value());
            keys << key;
        }
        return keys;
    }
    QString photoPath(int i) const { return folder() + QString("/gps%1.jpg").arg(i); }

    // Edits a copy of the stored photo and writes it back. The change starts from the current
    // metadata, so fields it does not touch keep their values. The asserts return from this helper
    // only.
    template <class Change> void changeMetadata(const VXExploreKey& key, Change change) {
        VXExplorePhoto* photo = nullptr;
        ASSERT_EQ(catalog()->readPhotoCopy(key, &photo), kVXNoErr);
        ASSERT_NE(photo, nullptr);
        VXExploreMetadataProperties m = photo->metadata();
        change(m);
        photo->setMetadata(m);
        EXPECT_EQ(catalog()->update(photo, kVXExploreWriteProperties, QString()), kVXNoErr);
        // The copy is reference counted and belongs to the caller, so each successful read needs
        // one release.
        photo->Release();
    }
    // Returns the metadata by value, so it stays valid after the photo is released. A failed read
    // is recorded and gives default, empty metadata.
    VXExploreMetadataProperties metadata(const VXExploreKey& key) const {
        VXExplorePhoto* photo = nullptr;
        EXPECT_EQ(catalog()->readPhotoCopy(key, &photo), kVXNoErr);
        if (!photo) return {};
        VXExploreMetadataProperties m = photo->metadata();
        photo->Release();
        return m;
    }
    // Compares all three names exactly. QString treats null and empty as equal, so a field never
    // set and one cleared again both match "".
    void expectPlace(const VXExploreKey& key, const char* city, const char* state, const char* country,
                     const char* what) {
        const VXExploreMetadataProperties m = metadata(key);
        EXPECT_EQ(m.locationCity, QString::fromUtf8(city)) << what;
        EXPECT_EQ(m.locationState, QString::fromUtf8(state)) << what;
        EXPECT_EQ(m.locationCountry, QString::fromUtf8(country)) << what;
    }
    // Switches the geocoder from the offline table to the stub. A test that leaves this out and
    // sets no endpoint itself sends no request.
    void useStub() { mGeocoder->setGeocodingEndpoint(mStub.host(), kToken); }
    // Starts the job and turns the event loop (the stub answers on it)
    // until the job has ended.
    void runJob(const QList<VXExploreKey>& keys) {
        // Reset before the start: a flag left from an earlier run would end the wait at once, and
        // old errors would be counted again.
        mDone = false;
        mErrors.clear();
        ASSERT_EQ(mGeocoder->startPlaceNameJob(keys), kVXNoErr);
        // The limit in milliseconds turns a job that never ends into a failure. The assert leaves
        // only this helper, so the caller's checks still run after it.
        ASSERT_TRUE(scalora_test::pumpUntil([this] { return mDone; }, 60000));
    }

    QTemporaryDir mDir;
    VXBackgroundTaskMgr* mTasks = nullptr;
    int32_t mClient = 0;
    std::unique_ptr<BRMapViewGeocoder> mGeocoder;
    GeocoderStub mStub;
    int mPhotoCount = 0;
    bool mDone = false;
    // Not kVXNoErr, so a handler that is never called cannot pass for a successful job.
    VXResult mStatus = -1;
    QList<VXBackgroundTaskProgressError> mErrors;
    QStringList mTracked;
};

TEST_F(SetLocationJob, OfflineTableFillsOnlyEmptyFields) {
    const QList<VXExploreKey> keys = addPhotos({
        {QGeoCoordinate(48.8566, 2.3522), {}, {}, {}},
        {QGeoCoordinate(48.8566, 2.3522), "Lutetia", "", ""},
        {QGeoCoordinate(35.6762, 139.6503), "", "Kanto", "Nippon"},
        {std::nullopt, {}, {}, {}},
        {QGeoCoordinate(30.0, -40.0), {}, {}, {}},
    });
    runJob(keys);
    EXPECT_EQ(mStatus, kVXNoErr);
    // Neither the photo without a position nor the one far from any town counts as an error.
    EXPECT_TRUE(mErrors.isEmpty());
    // The state stays empty because the offline table answers with a city and a country only.
    expectPlace(keys[0], "Paris", "", "France", "empty fields filled");
    // Each field is decided on its own: the set city is kept while the empty country next to it is
    // filled.
    expectPlace(keys[1], "Lutetia", "", "France", "a city already set stays");
    expectPlace(keys[2], "Tokyo", "Kanto", "Nippon", "set fields stay");
    expectPlace(keys[3], "", "", "", "no position");
    expectPlace(keys[4], "", "", "", "nothing near");
    // The names reach the photo's XMP sidecar as a metadata edit does;
    // photos that got none have no sidecar.
    QFile sidecar(folder() + "/gps0.xmp");
    ASSERT_TRUE(sidecar.open(QIODevice::ReadOnly));
    const QByteArray xmp = sidecar.readAll();
    EXPECT_TRUE(xmp.contains("Paris")) << xmp.constData();
    EXPECT_TRUE(xmp.contains("France"));
    EXPECT_FALSE(QFile::exists(folder() + "/gps3.xmp"));
    // One entry for five photos: use is reported per job, not per photo.
    EXPECT_EQ(mTracked, QStringList{"kVXAnalyticsBrowseLocationLookup"});
    EXPECT_EQ(mStub.requestCount(), 0);
}

TEST_F(SetLocationJob, GeocoderRepliesFillEmptyFieldsAndTheTokenStaysOutOfTheLog) {
    const QList<VXExploreKey> keys = addPhotos({
        {QGeoCoordinate(10.5, 20.25), {}, {}, {}},
        {QGeoCoordinate(-33.9, 151.2), "Sydney", "", ""},
        {QGeoCoordinate(40.7, -74.0), "NYC", "NY", "USA"},
        {std::nullopt, {}, {}, {}},
    });
    mStub.setBody(cityStateCountry("Town", "Province", "Country"));
    useStub();
    // Opened before the job starts, so it covers the building and sending of the requests.
    scalora_test::LogCapture log;
    runJob(keys);
    EXPECT_EQ(mStatus, kVXNoErr);
    EXPECT_TRUE(mErrors.isEmpty());
    expectPlace(keys[0], "Town", "Province", "Country", "empty fields filled");
    expectPlace(keys[1], "Sydney", "Province", "Country", "only the empty ones");
    expectPlace(keys[2], "NYC", "NY", "USA", "all set: nothing written");
    expectPlace(keys[3], "", "", "", "no position: no request");
    // Three requests for four photos: the one with all fields set is still looked up, although
    // nothing is written to it, and only the one without a position is passed over.
    ASSERT_EQ(mStub.requestCount(), 3);
    // The first target belongs to the first key, as photos are taken in the order of the list. Its
    // 10.5 and 20.25 survive the way through EXIF exactly, being 10°30' and 20°15'.
    const QUrl first(QString::fromLatin1(mStub.targets()[0]));
    EXPECT_EQ(first.path(), "/geocoding/v5/mapbox.places-permanent/20.25,10.5.json");
    // Shows that the token really was sent, which gives the log check below its meaning.
    EXPECT_EQ(QUrlQuery(first).queryItemValue("access_token"), kToken);
    EXPECT_FALSE(log.contains(kToken));
}

// Each failure is the photo's own: the job goes on and records one kind-2
// error per photo with the step's code.
TEST_F(SetLocationJob, FailuresAreRecordedPerPhoto) {
    const QList<VXExploreKey> keys = addPhotos({
        {QGeoCoordinate(1, 2), {}, {}, {}},
        {QGeoCoordinate(3, 4), {}, {}, {}},
    });
    useStub();
    // Short limits in milliseconds, so the two requests of the stalled row give up well within the
    // wait in runJob.
    mGeocoder->setRequestTimeouts(300, 2000);
    // A server that errs or stays silent gives kVXErrNoWorker, while a reply that arrives but
    // cannot be used carries the parser's own code.
    struct Row {
        const char* name;
        GeocoderStub::Mode mode;
        QByteArray body;
        VXResult code;
    } rows[] = {
        {"empty body", GeocoderStub::Mode::EmptyBody, {}, kVXErrNotFound},
        {"server error", GeocoderStub::Mode::ServerError, {}, kVXErrNoWorker},
        {"malformed JSON", GeocoderStub::Mode::Reply, "{\"features\":[{\"type\":", 1002},
        {"no features", GeocoderStub::Mode::Reply, "{\"features\":[]}", 1002},
        {"stalled server", GeocoderStub::Mode::Stall, {}, kVXErrNoWorker},
    };
    scalora_test::LogCapture log;
    for (const Row& row : rows) {
        mStub.setMode(row.mode);
        mStub.setBody(row.body);
        runJob(keys);
        // The job succeeds although every photo in it failed, so a caller has to look at the error
        // list and not only at the status.
        EXPECT_EQ(mStatus, kVXNoErr) << row.name;
        // Two errors for two photos show that the job went on after the first failure.
        ASSERT_EQ(mErrors.size(), 2) << row.name;
        for (const VXBackgroundTaskProgressError& e : mErrors) {
            EXPECT_EQ(e.kind, 2) << row.name;
            EXPECT_EQ(e.code, row.code) << row.name;
            EXPECT_EQ(e.message, "Error getting gps location for photo") << row.name;
        }
        // A failed lookup leaves the fields empty, which lets every row use the same two photos.
        expectPlace(keys[0], "", "", "", row.name);
    }
    // A GPS text that is not a position fails that photo alone.
    mStub.setMode(GeocoderStub::Mode::Reply);
    mStub.setBody(cityStateCountry("Town", "Province", "Country"));
    // This text stays in the catalog for the rest of the test, so the first photo also fails in
    // the run against the unreachable geocoder.
    changeMetadata(keys[0], [](VXExploreMetadataProperties& m) { m.gps = "somewhere north"; });
    runJob(keys);
    ASSERT_EQ(mErrors.size(), 1);
    EXPECT_EQ(mErrors[0].code, kVXErrBadArgument);
    expectPlace(keys[0], "", "", "", "GPS text that is no position");
    expectPlace(keys[1], "Town", "Province", "Country", "the next photo");
    // Empties what the last run filled, so that this photo again has fields for the job to fill.
    changeMetadata(keys[1], [](VXExploreMetadataProperties& m) {
        m.locationCity = m.locationState = m.locationCountry = QString();
    });

    // A geocoder that cannot be reached at all.
    mGeocoder->setGeocodingEndpoint("http://127.0.0.1:1", kToken);
    runJob(keys);
    ASSERT_EQ(mErrors.size(), 2);
    // Errors come in the order of the keys. The first photo fails on its GPS text, as before; only
    // the second gets as far as the connection.
    EXPECT_EQ(mErrors[0].code, kVXErrBadArgument);
    EXPECT_EQ(mErrors[1].code, kVXErrNoWorker);
    EXPECT_FALSE(log.contains(kToken));
}

// A set-up that cannot work for any photo ends the job with one fatal
// error, which the map view shows, and sends nothing.
TEST_F(SetLocationJob, AnUnusableSetUpEndsTheJobWithOneFatalError) {
    const QList<VXExploreKey> keys = addPhotos({
        {QGeoCoordinate(1, 2), {}, {}, {}},
        {QGeoCoordinate(3, 4), {}, {}, {}},
    });
    struct Row {
        QString host;
        const char* token;
        VXResult code;
    } rows[] = {
        {"http://geo.example.com", kToken, kVXErrNoWorker}, // the token would travel in clear
        {mStub.host(), "pk token", kVXErrBadArgument},
    };
    for (const Row& row : rows) {
        mGeocoder->setGeocodingEndpoint(row.host, row.token);
        runJob(keys);
        ASSERT_EQ(mErrors.size(), 1) << row.host.toStdString();
        // Kind 3 marks the error that ends the job, kind 2 a single photo's. The codes are the
        // same ones photos can get, so only the kind tells them apart.
        EXPECT_EQ(mErrors[0].kind, 3);
        EXPECT_EQ(mErrors[0].code, row.code);
        EXPECT_FALSE(mErrors[0].message.isEmpty());
    }
    // The second row names the stub itself, so a count of zero shows that the token is refused
    // before anything is sent.
    EXPECT_EQ(mStub.requestCount(), 0);
}

// A cancel aborts the request in flight (the stalled server would hold it
// for a minute) and takes no further photo.
TEST_F(SetLocationJob, CancelStopsBetweenPhotosAndAbortsTheRequest) {
    const QList<VXExploreKey> keys = addPhotos({
        {QGeoCoordinate(1, 1), {}, {}, {}},
        {QGeoCoordinate(2, 2), {}, {}, {}},
        {QGeoCoordinate(3, 3), {}, {}, {}},
        {QGeoCoordinate(4, 4), {}, {}, {}},
    });
    useStub();
    // As long as the wait in runJob, so a cancel that did not abort the request would not let the
    // job end early.
    mGeocoder->setRequestTimeouts(60000, 60000);
    mStub.setMode(GeocoderStub::Mode::Stall);
    // Cancels when the first request arrives, which places the cancel while that request is in
    // flight and not between two photos.
    mStub.setOnRequest([this](const QByteArray&) { mTasks->cancelClient(mClient); });
    runJob(keys);
    EXPECT_EQ(mStatus, kVXErrCancelled);
    EXPECT_TRUE(mErrors.isEmpty()); // the user's cancel is no failure of the photo
    // One request for four photos: the three after the cancelled one are not started.
    EXPECT_EQ(mStub.requestCount(), 1);
    for (const VXExploreKey& key : keys)
        expectPlace(key, "", "", "", "cancelled");
}

// An edit made while the request runs stays: the names go into the photo
// as it is when they arrive, into its empty fields only.
TEST_F(SetLocationJob, AnEditMadeDuringTheLookupStays) {
    const QList<VXExploreKey> keys = addPhotos({{QGeoCoordinate(10, 10), {}, {}, {}}});
    useStub();
    mStub.setBody(cityStateCountry("Town", "Province", "Country"));
    // Called when the request arrives, so the edit falls after the job has taken up the photo and
    // before it has the names. The callback refers to the local key list, so requests must end
    // before the test returns.
    mStub.setOnRequest([&](const QByteArray&) {
        changeMetadata(keys[0], [](VXExploreMetadataProperties& m) {
            m.description = "typed meanwhile";
            m.locationCity = "Edited";
        });
    });
    runJob(keys);
    EXPECT_TRUE(mErrors.isEmpty());
    const VXExploreMetadataProperties m = metadata(keys[0]);
    // Would fail if the job wrote back the copy it had read before the request, since that copy
    // lacks the description.
    EXPECT_EQ(m.description, "typed meanwhile");
    expectPlace(keys[0], "Edited", "Province", "Country", "edited meanwhile");
}

TEST_F(SetLocationJob, StartingNeedsATaskManagerAndPhotos) {
    // An empty list is a success that does nothing; the check on mTracked below shows that it is
    // not reported as use either.
    EXPECT_EQ(mGeocoder->startPlaceNameJob({}), kVXNoErr);
    BRMapViewGeocoder lonely;
    scalora_test::LogCapture log;
    // No task manager was given to this geocoder. The start is refused for that reason before the
    // empty key matters.
    EXPECT_EQ(lonely.startPlaceNameJob({VXExploreKey()}), kVXErrNotFound);
    EXPECT_TRUE(log.contains("No background task manager"));
    EXPECT_TRUE(mTracked.isEmpty());

    // The job's own bookkeeping without a run: one stage per key, an
    // exhausted list after the last.
    auto* job = new BRMapViewSetLocationJob(mGeocoder.get(), nullptr);
    // Without parameters the job still reports one stage, so its stage count is not zero.
    EXPECT_EQ(job->stageCount(), 1);
    auto* params = new BRMapViewSetLocationJobParams;
    // Photos without a position need no lookup, so the steps can be called directly, without a
    // task manager or a server.
    params->keys = addPhotos({{std::nullopt, {}, {}, {}}, {std::nullopt, {}, {}, {}}});
    job->setParams(params);
    // Drops only the test's own reference. The job must hold one itself, as it goes on using the
    // keys.
    params->Release();
    EXPECT_EQ(job->stageCount(), 2);
    bool exhausted = false;
    // The end is reported by the call after the last photo, not by the one that handles it: two
    // photos take three calls.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(job->processNextPhoto(&exhausted), kVXNoErr);
        EXPECT_FALSE(exhausted);
    }
    EXPECT_EQ(job->processNextPhoto(&exhausted), kVXNoErr);
    EXPECT_TRUE(exhausted);
    // The call that found the list exhausted is not counted.
    EXPECT_EQ(job->processedCount(), 2);
    job->Release();
}
