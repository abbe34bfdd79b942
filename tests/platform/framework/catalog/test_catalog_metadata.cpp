// The descriptive metadata of photos in the catalog: written into real files
// with Exiv2, read when the photo is catalogued, stored across a reopen,
// read again from the file, and handed to other threads as copies.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <atomic>
#include <functional>
#include <thread>

#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXSQLiteDatabase.h"

#include "log_capture.h"
#include "photo_fixture.h"

namespace {

using scalora_test::PhotoTags;
using scalora_test::writePhotoFixture;
using Props = VXExploreMetadataProperties;

// Each call creates a new folder with a UUID in its name, so no two tests, and no two rounds of
// one test, meet the same catalog or photos. The root comes from SCALORA_TEST_TMP, or is the
// system's temp folder when that variable is not set. mkpath also creates any parent that does not
// exist yet.
QString tempFolder() {
    const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
    const QString dir = root + "/catalog-meta-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(dir);
    return dir;
}

// Holds a catalog service open for as long as the object lives. The tests close a catalog by
// letting this go out of scope, then build a second one on the same folder to see what was really
// stored. A constructor cannot return an error, so the outcome of open is kept in result, which a
// test must check before it uses service.
struct MetadataCatalog {
    explicit MetadataCatalog(const QString& folder) : service(new VXExploreService()) {
        QDir().mkpath(folder);
        bool upgrade = false;
        result = service->open(VXQtPath(folder, true), &upgrade);
    }
    ~MetadataCatalog() {
        // Shutdown comes first, while the reference from the constructor still keeps the service
        // object alive. Release then gives up that reference, so the service must not be used
        // after this point.
        service->shutdown();
        service->Release();
    }
    // Turns the path into a key and asks the service for a copy of the item. The caller owns the
    // returned item and must Release it. A path that gives no key returns nullptr, and so does a
    // readCopy that leaves item unset, so callers assert on the pointer before they touch it.
    VXExploreBaseItem* read(const QString& path) {
        VXExploreKey key;
        if (service->keyFromPath(VXQtPath(path), &key)) return nullptr;
        VXExploreBaseItem* item = nullptr;
        service->readCopy(key, 0, &item);
        return item;
    }
    VXExploreService* service;
    VXResult result = kVXNoErr;
};

// Ties one tag written to the file to the property it should end up in. A row with an empty
// expected text is only written and not checked by itself: the GPS reference letters, the latitude
// and the first creator are such rows, and a later row checks the combined result.
struct Field {
    const char* key;   // what the fixture writes
    const char* value; // in Exiv2's text form
    std::function<QString(const Props&)> read;
    QString expected;
};

// One row per field: the tag a camera or editor writes and the text the
// catalog keeps for it.
const std::vector<Field>& fieldTable() {
    // Row order matters for tags that appear twice: the two dc.creator rows are written as Ana
    // Lima and then Ben Ode, and the second one expects "Ana Lima|Ben Ode". Rationals are given
    // unreduced or inexact to test the formatting: 56/10 becomes f/5.6, 2/3 becomes +0.7 EV and
    // 12345/100 becomes 123.45 degrees.
    static const std::vector<Field> rows = {
        {"Exif.Photo.ExposureTime", "1/250", [](const Props& m) { return m.shutterSpeed; }, "1/250 s"},
        {"Exif.Photo.FNumber", "56/10", [](const Props& m) { return m.apertureString; }, "f/5.6"},
        {"Exif.Photo.FocalLength", "50/1", [](const Props& m) { return m.focalLengthString; }, "50 mm"},
        {"Exif.Photo.ExposureBiasValue", "2/3", [](const Props& m) { return m.exposureBias; }, "+0.7 EV"},
        {"Exif.Photo.ISOSpeedRatings", "200", [](const Props& m) { return m.iso; }, "ISO 200"},
        {"Exif.Photo.ExposureProgram", "1", [](const Props& m) { return m.exposureProgram; }, "Manual"},
        {"Exif.Photo.MeteringMode", "3", [](const Props& m) { return m.meteringMode; }, "Spot"},
        {"Exif.Photo.WhiteBalance", "1", [](const Props& m) { return m.whiteBalance; }, "Manual"},
        {"Exif.Photo.Flash", "16", [](const Props& m) { return m.flash; }, "No, compulsory"},
        {"Exif.Photo.SubjectDistance", "3/2",
         [](const Props& m) { return QString::number(m.focusDistanceMetres); }, "1.5"},
        {"Exif.Image.Model", "Rover X1", [](const Props& m) { return m.model; }, "Rover X1"},
        {"Exif.Photo.BodySerialNumber", "SN-004217", [](const Props& m) { return m.cameraSN; }, "SN-004217"},
        {"Exif.Photo.LensModel", "Zoom 24-70", [](const Props& m) { return m.lensModel; }, "Zoom 24-70"},
        {"Exif.GPSInfo.GPSLatitudeRef", "N", [](const Props&) { return QString(); }, ""},
        {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 24/1", [](const Props&) { return QString(); }, ""},
        {"Exif.GPSInfo.GPSLongitudeRef", "W", [](const Props&) { return QString(); }, ""},
        {"Exif.GPSInfo.GPSLongitude", "2/1 21/1 3/1", [](const Props& m) { return m.gps; },
         QString::fromUtf8("48°51'24.0\"N 2°21'3.0\"W")},
        {"Exif.GPSInfo.GPSAltitude", "35/1", [](const Props& m) { return m.gpsAltitude; }, "35 m"},
        {"Exif.GPSInfo.GPSImgDirection", "12345/100", [](const Props& m) { return m.gpsDirection; },
         QString::fromUtf8("123.45°")},
        {"Exif.Photo.UserComment", "charset=Ascii Morning walk",
         [](const Props& m) { return m.userComments; }, "Morning walk"},
        {"Xmp.xmp.Rating", "3", [](const Props& m) { return QString::number(m.rating); }, "3"},
        {"Xmp.xmp.Label", "Red", [](const Props& m) { return m.label; }, "Red"},
        {"Xmp.xmpDM.good", "True", [](const Props& m) { return QString::number(m.userFlag); }, "4"},
        {"Xmp.dc.creator", "Ana Lima", [](const Props&) { return QString(); }, ""},
        {"Xmp.dc.creator", "Ben Ode", [](const Props& m) { return m.artists.join('|'); }, "Ana Lima|Ben Ode"},
        {"Xmp.photoshop.AuthorsPosition", "Staff", [](const Props& m) { return m.jobTitle; }, "Staff"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrExtadr", "1 Quay Road",
         [](const Props& m) { return m.contactAddress; }, "1 Quay Road"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrCity", "Porto",
         [](const Props& m) { return m.contactCity; }, "Porto"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrRegion", "Norte",
         [](const Props& m) { return m.contactState; }, "Norte"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrPcode", "4000",
         [](const Props& m) { return m.contactPostalCode; }, "4000"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrCtry", "Portugal",
         [](const Props& m) { return m.contactCountry; }, "Portugal"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiTelWork", "+351 1",
         [](const Props& m) { return m.contactPhone; }, "+351 1"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiEmailWork", "ana@example.org",
         [](const Props& m) { return m.contactEmail; }, "ana@example.org"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiUrlWork", "example.org",
         [](const Props& m) { return m.contactWebsite; }, "example.org"},
        {"Iptc.Application2.Headline", "Harbour", [](const Props& m) { return m.headline; }, "Harbour"},
        {"Xmp.iptc.SubjectCode", "01000000", [](const Props& m) { return m.subjectCode; }, "01000000"},
        {"Iptc.Application2.Caption", "Boats at dawn", [](const Props& m) { return m.description; },
         "Boats at dawn"},
        {"Xmp.photoshop.CaptionWriter", "Ed", [](const Props& m) { return m.descriptionWriter; }, "Ed"},
        {"Xmp.iptc.IntellectualGenre", "Feature", [](const Props& m) { return m.intellectualGenre; },
         "Feature"},
        {"Xmp.iptc.Scene", "011900", [](const Props& m) { return m.sceneCode; }, "011900"},
        {"Iptc.Application2.SubLocation", "Ribeira", [](const Props& m) { return m.sublocation; }, "Ribeira"},
        {"Xmp.photoshop.City", "Porto", [](const Props& m) { return m.locationCity; }, "Porto"},
        {"Iptc.Application2.ProvinceState", "Norte", [](const Props& m) { return m.locationState; }, "Norte"},
        {"Xmp.photoshop.Country", "Portugal", [](const Props& m) { return m.locationCountry; }, "Portugal"},
        {"Xmp.dc.title", "lang=x-default Dawn", [](const Props& m) { return m.title; }, "Dawn"},
        {"Iptc.Application2.TransmissionReference", "JOB-7", [](const Props& m) { return m.jobIdentifier; },
         "JOB-7"},
        {"Xmp.photoshop.Instructions", "None", [](const Props& m) { return m.instructions; }, "None"},
        {"Xmp.photoshop.Credit", "Lima Photo", [](const Props& m) { return m.creditLine; }, "Lima Photo"},
        {"Iptc.Application2.Source", "Own", [](const Props& m) { return m.source; }, "Own"},
        {"Xmp.dc.rights", "lang=x-default (c) Ana", [](const Props& m) { return m.copyright; }, "(c) Ana"},
        {"Xmp.xmpRights.UsageTerms", "lang=x-default Ask first", [](const Props& m) { return m.usageTerms; },
         "Ask first"},
        {"Xmp.xmpRights.WebStatement", "https://example.org/c", [](const Props& m) { return m.copyrightURL; },
         "https://example.org/c"},
    };
    return rows;
}

// Keeps the row order and includes the rows without an expected text, because the checked rows
// depend on them: the GPS text needs both reference letters as well as both coordinates.
PhotoTags tagsOf(const std::vector<Field>& rows) {
    PhotoTags tags;
    for (const Field& f : rows)
        tags.emplace_back(f.key, f.value);
    return tags;
}

// Uses EXPECT and not ASSERT, so one wrong field does not hide the others. The message names the
// file and the tag, which is the only way to tell which of the table's rows failed.
void expectFields(const Props& m, const char* kind) {
    for (const Field& f : fieldTable())
        if (!f.expected.isEmpty()) {
            EXPECT_EQ(f.read(m), f.expected) << kind << ": " << f.key;
        }
}

// Writes the full field table into four kinds of file, catalogues them in one go, closes the
// catalog and checks each field from a second service on the same folder. The same expected texts
// hold for all four kinds, so a difference between the readers for JPEG and for the TIFF-like
// formats shows up here.
TEST(CatalogMetadata, EveryFieldIsReadFromTheFileAtCatalogingAndKeptAcrossAReopen) {
    const QString dir = tempFolder();
    const QStringList kinds = {"jpg", "tif", "dng", "nef"};
    QList<VXQtPath> paths;
    for (const QString& kind : kinds) {
        const QString path = dir + "/photos/shot." + kind;
        QDir().mkpath(dir + "/photos");
        // The fixture writer answers with a text, and an empty one means the file was written.
        // Comparing with "" therefore puts the writer's own message into the test output when it
        // fails.
        ASSERT_EQ(writePhotoFixture(kind, path, tagsOf(fieldTable())), "") << qPrintable(kind);
        paths.append(VXQtPath(path));
    }
    {
        // This inner scope ends the first service before the second one opens the same folder.
        // Without it both would be open at once and the test would not prove that the values were
        // stored.
        MetadataCatalog catalog(dir + "/catalog");
        ASSERT_EQ(catalog.result, kVXNoErr);
        int32_t added = 0;
        ASSERT_EQ(catalog.service->addPhotos(paths, &added), kVXNoErr);
        // One photo for each entry of kinds. A kind the catalog turned away would lower this
        // number before any field is compared.
        ASSERT_EQ(added, 4);
    }
    // Read back from the file the catalog wrote, not from a cache.
    MetadataCatalog reopened(dir + "/catalog");
    ASSERT_EQ(reopened.result, kVXNoErr);
    for (const VXQtPath& path : paths) {
        VXExploreBaseItem* item = reopened.read(path.toString());
        ASSERT_NE(item, nullptr);
        // Checked before the fields, so that a photo with no record at all fails with one clear
        // line and not with a mismatch for each field.
        ASSERT_TRUE(item->hasMetadata());
        expectFields(item->metadata(), qPrintable(path.toString()));
        // The size is not in the field table. This checks that the size handed out by dimensions()
        // agrees with the width held in the same record.
        const VXSize size = item->metadata().dimensions();
        EXPECT_EQ(size.width, item->metadata().width);
        item->Release();
    }
}

// Three values from two places: the caption exists only in the photo, while the serial number and
// the title are in both and must come from the sidecar. The byte E9 alone is é in Latin-1 but is
// not valid UTF-8, where é takes the two bytes C3 A9, so the reader has to notice that the text is
// not UTF-8.
TEST(CatalogMetadata, IimTextsInLatin1AndSidecarsOverTheFileAreReadAsTheUserSeesThem) {
    const QString dir = tempFolder();
    const QString path = dir + "/old.jpg";
    // An older tool's IIM caption in Latin-1 ("Café"), and a sidecar that
    // names the serial number and another title.
    ASSERT_EQ(writePhotoFixture("jpg", path,
                                {{"Iptc.Application2.Caption", "Caf\xE9"},
                                 {"Exif.Photo.BodySerialNumber", "FROM-FILE"},
                                 {"Xmp.dc.title", "lang=x-default File title"}}),
              "");
    // The sidecar has the photo's base name with the ending .xmp and lies in the same folder. It
    // has to be there before discoverPhoto runs, because the metadata is read when the photo is
    // catalogued. Its serial number uses the aux:SerialNumber property, a different tag from the
    // one in the photo, and both lead to cameraSN.
    QFile sidecar(dir + "/old.xmp");
    ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
    sidecar.write(
        R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:aux="http://ns.adobe.com/exif/1.0/aux/" xmlns:dc="http://purl.org/dc/elements/1.1/" aux:SerialNumber="FROM-SIDECAR">
<dc:title><rdf:Alt><rdf:li xml:lang="x-default">Sidecar title</rdf:li></rdf:Alt></dc:title>
</rdf:Description></rdf:RDF></x:xmpmeta>)");
    // Closing writes out what QFile still buffers. Otherwise the catalog could find an empty or
    // half-written sidecar.
    sidecar.close();
    MetadataCatalog catalog(dir + "/catalog");
    ASSERT_EQ(catalog.result, kVXNoErr);
    bool found = false;
    ASSERT_EQ(catalog.service->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
    VXExploreBaseItem* item = catalog.read(path);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->metadata().description, QString::fromUtf8("Café"));
    EXPECT_EQ(item->metadata().cameraSN, "FROM-SIDECAR");
    EXPECT_EQ(item->metadata().title, "Sidecar title");
    item->Release();
}

// Sets a color profile name that exists only in the catalog, then changes the city in the file and
// reads the file again. The city must follow the file and the profile name must survive, so a
// re-read cannot simply replace the whole record.
TEST(CatalogMetadata, AReReadTakesTheFilesNewValuesAndKeepsTheProfileName) {
    const QString dir = tempFolder();
    const QString path = dir + "/p.jpg";
    ASSERT_EQ(writePhotoFixture("jpg", path, {{"Xmp.photoshop.City", "Porto"}}), "");
    MetadataCatalog catalog(dir + "/catalog");
    ASSERT_EQ(catalog.result, kVXNoErr);
    ASSERT_EQ(catalog.service->addPhotos({VXQtPath(path)}, nullptr), kVXNoErr);
    VXExploreBaseItem* item = catalog.read(path);
    ASSERT_NE(item, nullptr);
    VXExploreMetadataProperties m = item->metadata();
    m.colorProfile = "Camera RGB";
    // This changes only the copy that read returned. The catalog learns of it through the update
    // call that follows, and the later read fetches a new copy to see the stored state.
    item->setMetadata(m);
    ASSERT_EQ(catalog.service->update(item, kVXExploreWriteProperties, "test"), kVXNoErr);
    // The key is copied out before the item is released, as the item may not be touched afterwards
    // and both re-reads below need the key.
    const VXExploreKey key = item->key();
    item->Release();

    ASSERT_EQ(writePhotoFixture("jpg", path, {{"Xmp.photoshop.City", "Lisboa"}}), "");
    // The fixture has just been written over the same path, so the key still names this photo.
    // Nothing has told the catalog about the change, and the new city can only come from this
    // explicit read.
    ASSERT_EQ(catalog.service->readMetadataFromFile(key), kVXNoErr);
    item = catalog.read(path);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->metadata().locationCity, "Lisboa");
    EXPECT_EQ(item->metadata().colorProfile, "Camera RGB");
    item->Release();

    // With the file gone the re-read must report that it could not open it. The log capture is set
    // up before the call so that lines logged by this expected failure land in it.
    QFile::remove(path);
    scalora_test::LogCapture log;
    EXPECT_EQ(catalog.service->readMetadataFromFile(key), kVXErrFileOpen);
}

// Another program saves over a catalogued photo the way most do: a new file
// written beside it and renamed over it (the watch reports a file arriving
// at a known path). The photo's record takes the new file's metadata, here
// the capture date the photo did not have, and a second report of the same
// file reads nothing again.
TEST(CatalogMetadata, APhotoSavedOverByAnotherProgramIsReadAgainWhenFoundAtItsPath) {
    // Follows one path through three reports: first found, found again with a different file
    // behind it, and found once more with the same file. Only the second report may change the
    // stored record.
    const QString dir = tempFolder();
    const QString path = dir + "/p.jpg";
    // Written without any tags, so the record starts with no capture date. The check further down
    // confirms this, which means a valid date later can only have come from the new file.
    ASSERT_EQ(writePhotoFixture("jpg", path, {}), "");
    MetadataCatalog catalog(dir + "/catalog");
    ASSERT_EQ(catalog.result, kVXNoErr);
    bool found = false;
    ASSERT_EQ(catalog.service->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
    VXExploreBaseItem* item = catalog.read(path);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->metadata().captureDate.isValid());
    item->Release();

    const QString saved = dir + "/p.jpg_tmp";
    ASSERT_EQ(writePhotoFixture(
                  "jpg", saved,
                  {{"Exif.Photo.DateTimeOriginal", "2024:03:03 09:00:00"}, {"Xmp.photoshop.City", "Porto"}}),
              "");
    // QFile::rename does not overwrite an existing file, so the old photo has to be removed before
    // the new one can take its name.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(saved, path));
    ASSERT_EQ(catalog.service->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
    item = catalog.read(path);
    ASSERT_NE(item, nullptr);
    // Exif writes the date with colons, as 2024:03:03, so the text is formatted from the parsed
    // date here and not compared with the raw tag.
    EXPECT_EQ(item->metadata().captureDate.toString("yyyy-MM-dd HH:mm:ss"), "2024-03-03 09:00:00");
    EXPECT_EQ(item->metadata().locationCity, "Porto");
    // A record changed in the catalog since stays as it is when the same
    // file is reported again.
    VXExploreMetadataProperties m = item->metadata();
    // The file still says Porto. After the next report the city tells the two outcomes apart:
    // Lisboa means the record was left alone, Porto would mean the file had been read over the
    // user's change.
    m.locationCity = "Lisboa";
    item->setMetadata(m);
    ASSERT_EQ(catalog.service->update(item, kVXExploreWriteProperties, "test"), kVXNoErr);
    item->Release();
    ASSERT_EQ(catalog.service->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
    item = catalog.read(path);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->metadata().locationCity, "Lisboa");
    item->Release();
}

// A report that a known photo's file was rewritten can come late: for a
// file the catalog took with a record (an import's copy, whose added
// keywords reach its sidecar a moment later) after that. The file is read
// again only once it is no longer the file the catalog took.
// A capture time without a zone is the camera's wall-clock time: the catalog
// hands it back, and searches by it, at the same date and hour whatever zone
// it was written and is read in. One with a zone stays the same instant.
TEST(CatalogMetadata, ACaptureTimeWithoutAZoneKeepsItsWallClockDateAndHourInEveryZone) {
    // The value is copied into a string at once, because setenv may make the pointer from getenv
    // invalid. Afterwards the pointer is used only to tell whether TZ was set at all, never to
    // read the text.
    const char* const saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    // Changing the variable is not enough by itself: tzset makes the C library take the new value,
    // on which local times in this process depend.
    auto zone = [](const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    };
    // Both directions are tried, since a shift can go either way. On 15 July 2026, 01:11 in Berlin
    // is 19:11 on the 14th in New York, and 01:11 in New York is 07:11 in Berlin. A catalog that
    // stored the instant would thus lose the date in one direction and the hour of night in both.
    const struct {
        const char* written;
        const char* read;
    } zones[] = {{"Europe/Berlin", "America/New_York"}, {"America/New_York", "Europe/Berlin"}};
    int n = 0;
    for (const auto& z : zones) {
        SCOPED_TRACE(std::string(z.written) + " then " + z.read);
        const QString dir = tempFolder();
        MetadataCatalog catalog(dir + QStringLiteral("/catalog%1").arg(++n));
        ASSERT_EQ(catalog.result, kVXNoErr);
        // The zone has to be in place before the local QDateTime below is made and stored, because
        // a local time gets its instant from the zone in force.
        zone(z.written);
        const QString wall = dir + "/wall.jpg";
        const QString zoned = dir + "/zoned.jpg";
        const QString edited = dir + "/edited.jpg";
        // The files carry no capture date, so each date seen later is one that this test handed to
        // the catalog.
        for (const QString& path : {wall, zoned, edited})
            ASSERT_EQ(writePhotoFixture("jpg", path, {}), "");
        const QDateTime local(QDate(2026, 7, 15), QTime(1, 11), Qt::LocalTime);
        // 12:11 UTC is 08:11 in New York and 14:11 in Berlin. In neither zone is that night or
        // between 01:00 and 01:30, so zoned.jpg must be absent from both searches below.
        const QDateTime utc(QDate(2026, 7, 15), QTime(12, 11), Qt::UTC);
        Props a, b;
        a.captureDate = local;
        b.captureDate = utc;
        QList<VXExploreKey> keys;
        QList<bool> added;
        // The first photo gets a local time and the second a UTC time in the same import, so the
        // two kinds have to be told apart for each photo and not for the whole batch.
        ASSERT_EQ(catalog.service->addPhotosWithMetadata({{VXQtPath(wall), a}, {VXQtPath(zoned), b}},
                                                         "import", &keys, &added),
                  kVXNoErr);
        // A date set on a catalogued photo goes in the same way.
        VXExploreBaseItem* photo = catalog.read(edited);
        // edited.jpg was not part of the import above. When the catalog does not know it yet, it
        // is catalogued here from its file and read again, so that the edit below has a photo to
        // work on.
        if (!photo) {
            bool found = false;
            ASSERT_EQ(catalog.service->discoverPhoto(VXQtPath(edited), &found), kVXNoErr);
            photo = catalog.read(edited);
        }
        ASSERT_NE(photo, nullptr);
        // Starts from the photo's present record and changes the date alone, so the update stores
        // the other properties as they were.
        Props m = photo->metadata();
        m.captureDate = local;
        photo->setMetadata(m);
        ASSERT_EQ(catalog.service->update(photo, kVXExploreWriteProperties, "test"), kVXNoErr);
        photo->Release();
        // The zone changes while the catalog stays open, so a date it had converted and kept from
        // the write would also be noticed here.
        zone(z.read);
        for (const QString& path : {wall, edited}) {
            SCOPED_TRACE(path.toStdString());
            VXExploreBaseItem* item = catalog.read(path);
            ASSERT_NE(item, nullptr);
            const QDateTime back = item->metadata().captureDate;
            item->Release();
            // The text and the kind of time are both checked. The same 01:11 marked as UTC would
            // print alike but stand for a different instant.
            EXPECT_EQ(back.toString("yyyy-MM-dd HH:mm"), "2026-07-15 01:11");
            EXPECT_EQ(back.timeSpec(), Qt::LocalTime);
        }
        VXExploreBaseItem* item = catalog.read(zoned);
        ASSERT_NE(item, nullptr);
        // QDateTime compares instants, so this holds whichever zone the value is handed back in.
        // For a photo with a known zone the instant is what counts, not the clock text.
        EXPECT_EQ(item->metadata().captureDate, utc);
        item->Release();
        // Searched by the hour of night and by a range of wall-clock times
        // where it is looked at: the photos taken at 01:11 there.
        auto found = [&](const std::function<void(VXExploreSearchParams&)>& set) {
            VXExploreSearchNodeOwner node(new VXExploreSearchNode());
            set(node.get()->leftParams());
            VXExploreResultView* view = nullptr;
            EXPECT_EQ(catalog.service->searchAdvancedSync(node.get(), VXExploreSortParams(), &view),
                      kVXNoErr);
            QStringList names;
            // A search that gave no view returns an empty list. The comparison at the call then
            // fails with a readable message, and no null pointer is used.
            if (!view) return names;
            for (const VXExploreKey& key : view->keys()) {
                VXQtPath path;
                catalog.service->pathForKey(key, &path);
                names << path.filename();
            }
            view->Release();
            names.sort();
            return names;
        };
        EXPECT_EQ(found([](VXExploreSearchParams& p) { p.setTimeOfDay(kVXExploreTimeNight); }),
                  (QStringList{"edited.jpg", "wall.jpg"}));
        // The two limits are built when this runs, so they are local times in the reading zone.
        // 01:11 lies between 01:00 and 01:30 there, although it was written in the other zone.
        EXPECT_EQ(found([&](VXExploreSearchParams& p) {
                      p.setCaptureDateRange(QDateTime(QDate(2026, 7, 15), QTime(1, 0), Qt::LocalTime),
                                            QDateTime(QDate(2026, 7, 15), QTime(1, 30), Qt::LocalTime));
                  }),
                  (QStringList{"edited.jpg", "wall.jpg"}));
    }
    // When TZ was not set before, it is removed and not set to an empty text, since the C library
    // can take an empty TZ as UTC. The final tzset makes the old zone count again for the tests
    // that run after this one.
    if (saved)
        ::setenv("TZ", before.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(CatalogMetadata, ARewrittenFileIsReadAgainOnlyWhenItIsNoLongerTheOneCatalogued) {
    const QString dir = tempFolder();
    const QString path = dir + "/copy.jpg";
    ASSERT_EQ(writePhotoFixture("jpg", path, {{"Iptc.Application2.Keywords", "beach"}}), "");
    MetadataCatalog catalog(dir + "/catalog");
    ASSERT_EQ(catalog.result, kVXNoErr);
    // The file holds only "beach", and "harbour" exists only in the record given at import. If
    // harbour disappears, the file has been read over the record.
    Props given;
    given.keywords = QStringList{"beach", "harbour"};
    QList<VXExploreKey> keys;
    QList<bool> added;
    ASSERT_EQ(catalog.service->addPhotosWithMetadata({{VXQtPath(path), given}}, "import", &keys, &added),
              kVXNoErr);
    ASSERT_EQ(added, QList<bool>{true});
    // Returns the stored keywords sorted, so that their order does not matter. A missing photo
    // gives a marker text, which cannot be mistaken for a photo with no keywords.
    auto keywords = [&] {
        VXExploreBaseItem* item = catalog.read(path);
        if (!item) return QStringList{"(no item)"};
        QStringList k = item->metadata().keywords;
        item->Release();
        k.sort();
        return k;
    };
    // The report is only queued by the async call. flushCataloger waits for that work, and without
    // it the keywords could be read before the cataloger had decided anything.
    auto reportRewritten = [&] {
        ASSERT_EQ(
            catalog.service->catalogFileAsync(VXQtPath(path), VXExploreService::kVXExploreCatalogReread),
            kVXNoErr);
        catalog.service->flushCataloger();
    };
    // The same file: the record it was given stays.
    reportRewritten();
    EXPECT_EQ(keywords(), (QStringList{"beach", "harbour"}));
    // Written again by another program: the file's own values are taken.
    const QDateTime catalogued = QFileInfo(path).lastModified();
    ASSERT_EQ(writePhotoFixture("jpg", path, {{"Iptc.Application2.Keywords", "sunset"}}), "");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The new file is dated five seconds after the old one. Both writes can happen within one
        // tick of the file system's clock, and then the time would not show that the file had
        // changed. The file is open because setFileTime needs that, and the block closes it before
        // the report.
        ASSERT_TRUE(file.setFileTime(catalogued.addSecs(5), QFileDevice::FileModificationTime));
    }
    reportRewritten();
    EXPECT_EQ(keywords(), QStringList{"sunset"});
}

// Two photos get the same treatment except that one is rated before its metadata is filled in. The
// rated one must keep just the rating, and the untouched one must receive the city from its file.
TEST(CatalogMetadata, AFileIsReadIntoAPhotoWithoutARecordButNeverOverAnEditMadeMeanwhile) {
    // Photos catalogued before their files could be read have no record;
    // the grid fills each one later, in the background, while the user may
    // already be rating the photo.
    const QString dir = tempFolder();
    QDir().mkpath(dir + "/shots");
    const QString fresh = dir + "/shots/fresh.jpg";
    const QString rated = dir + "/shots/rated.jpg";
    MetadataCatalog catalog(dir + "/catalog");
    ASSERT_EQ(catalog.result, kVXNoErr);
    // The order of these steps makes the case: the photos are added while only their folder
    // exists, so there is nothing to read and no record is written. The files appear afterwards.
    ASSERT_EQ(catalog.service->addPhotos({VXQtPath(fresh), VXQtPath(rated)}, nullptr), kVXNoErr);
    ASSERT_EQ(writePhotoFixture("jpg", fresh, {{"Xmp.photoshop.City", "Porto"}}), "");
    ASSERT_EQ(writePhotoFixture("jpg", rated, {{"Xmp.photoshop.City", "Porto"}}), "");
    VXExploreBaseItem* item = catalog.read(rated);
    ASSERT_NE(item, nullptr);
    ASSERT_FALSE(item->hasMetadata());
    const VXExploreKey ratedKey = item->key();
    // The edit lands first and writes the only record the photo has.
    VXExploreMetadataProperties edit;
    // A new set of properties with only the rating filled in. Its empty city is what shows later
    // whether the fill left this record alone, as the file says Porto.
    edit.rating = 4;
    item->setMetadata(edit);
    ASSERT_EQ(catalog.service->update(item, kVXExploreWriteProperties, "test"), kVXNoErr);
    item->Release();

    // Having nothing to fill is not an error: the call succeeds and leaves the existing record
    // unchanged.
    EXPECT_EQ(catalog.service->fillMissingMetadata(ratedKey), kVXNoErr);
    item = catalog.read(rated);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->metadata().rating, 4);
    EXPECT_EQ(item->metadata().locationCity, "");
    item->Release();

    item = catalog.read(fresh);
    ASSERT_NE(item, nullptr);
    // The key comes from an item that is released again before the fill. The item must then be
    // read anew, as the copy held earlier would not show the record written in between.
    const VXExploreKey freshKey = item->key();
    item->Release();
    EXPECT_EQ(catalog.service->fillMissingMetadata(freshKey), kVXNoErr);
    item = catalog.read(fresh);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->hasMetadata());
    EXPECT_EQ(item->metadata().locationCity, "Porto");
    item->Release();

    scalora_test::LogCapture log;
    // A key made without a path or guid is refused as a bad argument. The capture is placed first
    // so that what this provoked error logs is caught by it.
    EXPECT_EQ(catalog.service->fillMissingMetadata(VXExploreKey()), kVXErrBadArgument);
}

// Shows three things about a metadata copy: its values stay as they were when it was taken, it
// keeps its item alive, and its lock excludes other threads but not a thread that already holds
// the item's lock.
TEST(CatalogMetadata, ACopyOutlivesItsItemsChangesAndItsLockIsTheItemsLock) {
    VXExploreBaseItem* item = VXExploreBaseItem::create(kVXExploreItemPhoto);
    EXPECT_EQ(item->metadataCopy(), nullptr); // no metadata yet
    VXExploreMetadataProperties m;
    m.title = "First";
    item->setMetadata(m);
    VXExploreMetadataCopyOwner copy(item->metadataCopy());
    ASSERT_TRUE(copy);
    {
        // A holder of the item's lock may take a copy and lock it.
        VXExploreItemLocker itemLock(item);
        // This thread already holds the item's lock and now locks the copy, which uses the same
        // lock. That has to be reentrant for one thread, or the test would hang at the next line.
        VXExploreMetadataCopyOwner second(item->metadataCopy());
        VXExploreMetadataLocker metaLock(second.get());
        EXPECT_EQ(second.get()->properties().title, "First");
    }
    // The item gets a new title after the copy was taken. The check at the end of the locked block
    // still expects "First", so a copy may not share later changes with its item.
    m.title = "Second";
    item->setMetadata(m);
    item->Release(); // the copy keeps the item alive
    // Another thread cannot pass the copy's lock while this one holds it.
    std::atomic<bool> otherRan{false};
    // Declared outside the block so that it can be joined after the lock is released. Joining
    // while this thread held the lock would leave both waiting for each other.
    std::thread other;
    {
        VXExploreMetadataLocker lock(copy.get());
        other = std::thread([&] {
            VXExploreMetadataLocker theirs(copy.get());
            otherRan = true;
        });
        // The other thread sets the flag only once it has the lock, so it must still be false
        // while this thread holds it. The flag is atomic because both threads use it.
        EXPECT_FALSE(otherRan);
        EXPECT_EQ(copy.get()->properties().title, "First");
    }
    other.join();
    EXPECT_TRUE(otherRan);
}

// What a stored record means, read with Qt's JSON reader: the catalog's own
// reader must give exactly this for every text, however it is written.
Props expectedOf(const QByteArray& details, const QString& capture, const QString& changed) {
    // Starts from default properties. A text that is broken JSON, or whose top level is not an
    // object, such as [1,2], gives an empty object here, and each lookup below then falls back to
    // its default.
    Props m;
    const QJsonObject o = QJsonDocument::fromJson(details).object();
    // Pairs each key of the stored JSON with the string member it fills, because the names do not
    // always match: "aperture" goes to apertureString. A new text property has to be added here as
    // well, or the comparison with the stored record will not expect it.
    const std::pair<const char*, QString Props::*> texts[] = {
        {"shutterSpeed", &Props::shutterSpeed},
        {"aperture", &Props::apertureString},
        {"focalLength", &Props::focalLengthString},
        {"exposureBias", &Props::exposureBias},
        {"iso", &Props::iso},
        {"flash", &Props::flash},
        {"exposureProgram", &Props::exposureProgram},
        {"meteringMode", &Props::meteringMode},
        {"whiteBalance", &Props::whiteBalance},
        {"cameraSN", &Props::cameraSN},
        {"gps", &Props::gps},
        {"gpsAltitude", &Props::gpsAltitude},
        {"gpsDirection", &Props::gpsDirection},
        {"userComments", &Props::userComments},
        {"label", &Props::label},
        {"jobTitle", &Props::jobTitle},
        {"contactAddress", &Props::contactAddress},
        {"contactCity", &Props::contactCity},
        {"contactState", &Props::contactState},
        {"contactPostalCode", &Props::contactPostalCode},
        {"contactCountry", &Props::contactCountry},
        {"contactPhone", &Props::contactPhone},
        {"contactEmail", &Props::contactEmail},
        {"contactWebsite", &Props::contactWebsite},
        {"headline", &Props::headline},
        {"subjectCode", &Props::subjectCode},
        {"description", &Props::description},
        {"descriptionWriter", &Props::descriptionWriter},
        {"intellectualGenre", &Props::intellectualGenre},
        {"sceneCode", &Props::sceneCode},
        {"sublocation", &Props::sublocation},
        {"locationCity", &Props::locationCity},
        {"locationState", &Props::locationState},
        {"locationCountry", &Props::locationCountry},
        {"title", &Props::title},
        {"jobIdentifier", &Props::jobIdentifier},
        {"instructions", &Props::instructions},
        {"creditLine", &Props::creditLine},
        {"source", &Props::source},
        {"copyright", &Props::copyright},
        {"usageTerms", &Props::usageTerms},
        {"copyrightURL", &Props::copyrightURL},
        {"locationISOCountryCode", &Props::locationISOCountryCode},
    };
    // A key that is absent or holds something other than a string gives an empty text:
    // {"title":12} leaves the title empty and does not turn it into "12".
    for (const auto& t : texts)
        m.*t.second = o.value(QLatin1String(t.first)).toString();
    // Minus one stands for no distance. An absent key, null and the text "far" all give -1, while
    // 2e-3 is read as 0.002.
    m.focusDistanceMetres = o.value("focusDistance").toDouble(-1);
    // A value that is not a list gives no entries, so "artists":"Ann" leaves the list empty.
    // Inside a list, an element that is not a string still takes its place as an empty text:
    // [true,2.5,"Cy"] becomes two empty entries and Cy.
    for (const QJsonValue& v : o.value("artists").toArray())
        m.artists << v.toString();
    // Only a whole number that fits an int counts: 2.0 gives 2, but 2.5, "5" and 12345678901 all
    // give 0. The flag below follows the same rule.
    m.rating = o.value("rating").toInt();
    m.userFlag = o.value("userFlag").toInt();
    for (const QJsonValue& v : o.value("hierarchicalKeywords").toArray())
        m.hierarchicalKeywords << v.toString();
    m.metadataTemplateGUID = o.value("metadataTemplateGUID").toString().toStdString();
    // No text and a text Qt cannot parse both end as an invalid date, for instance 30 February.
    // Milliseconds and a zone offset are understood, so a date with +02:00 keeps that offset.
    auto date = [](const QString& t) {
        return t.isEmpty() ? QDateTime() : QDateTime::fromString(t, Qt::ISODateWithMs);
    };
    m.captureDate = date(capture);
    m.changedDate = date(changed);
    return m;
}

TEST(CatalogMetadata, StoredRecordsReadAsQtsJsonReaderReadsThemWhateverTheirForm) {
    // The two members are stored in separate columns and have no bearing on each other. Each row
    // simply tries one form of record together with one form of date.
    struct Case {
        QByteArray details;
        QString capture; // a stored date text
    };
    const std::vector<Case> cases = {
        {R"({"description":"Day 1 at the beach","rating":3,"userFlag":4,"artists":["Ann","Ben"],"label":"Red",)"
         R"("hierarchicalKeywords":["Animals|Dogs","Travel"],"metadataTemplateGUID":"t-1"})",
         "2021-06-01T12:30:00.000Z"},
        {R"({"title":"q \" b \\ s \/ t\t n\n","headline":"caf\u00e9 \ud83d\ude00","source":"\u0000"})",
         "2021-06-01T12:30:05Z"},
        {QString::fromUtf8("{\"title\":\"café 東京 😀\",\"gps\":\"48°51'24.0\\\"N\"}").toUtf8(),
         "1999-12-31T23:59:59.999Z"},
        {R"({"focusDistance":1.5,"rating":-1})", "2020-02-29T00:00:00.000Z"},
        {R"({"focusDistance":2e-3,"rating":0})", "2021-02-30T00:00:00.000Z"}, // no such day
        {R"({"focusDistance":7})", "2021-06-01T24:00:00.000Z"},
        {R"({"title":12,"rating":"5","artists":"Ann","hierarchicalKeywords":[1,"A|B",null]})",
         "2021-06-01T12:30:00.000+02:00"},
        {R"({"rating":2.0,"userFlag":2.5})", "2021-06-01 12:30:00"},
        {R"({"rating":12345678901,"userFlag":-0})", "0000-01-01T00:00:00.000Z"},
        {R"({"title":"first","title":"second"})", "2021-06-01T12:30:00.5Z"},
        {R"({"title":"unterminated)", "2021-13-01T00:00:00.000Z"}, // SQLite itself refuses some of these
        {"not json", "garbage"},
        {"", ""},
        {"[1,2]", "2021-06-01T12:30:00.000z"},
        {R"({"title":"x"} trailing)", ""},
        {R"({"future":{"nested":[1,2]},"title":"kept"})", ""},
        {R"({"future":true,"other":null,"n":-5,"s":"\u0041","title":"kept"})", ""},
        {" { \"title\" : \"spaced\" ,\n\t\"rating\" : 4 } ", ""},
        {"{\"title\":\"a\x01"
         "b\"}",
         ""},
        {"{\"title\":\"a\xff\"}", ""},
        {"{\"title\":\"\xc3\"}", ""},
        {R"({"title":"\ud800x"})", ""},
        {R"({"title":"\udc00"})", ""},
        {R"({"title":"\ufffe","headline":"\uFDD0"})", ""},
        {R"({"title":"\x41"})", ""},
        {R"({"rating":01,"title":"lead zero"})", ""},
        {R"({"focusDistance":.5})", ""},
        {R"({"focusDistance":1.})", ""},
        {R"({"artists":[],"hierarchicalKeywords":[ ]})", ""},
        {R"({})", ""},
        {R"({"label":null,"rating":-1,"userFlag":null,"iso":"ISO 200","focusDistance":null})", ""},
        {R"({"focusDistance":"far","metadataTemplateGUID":7,"artists":[true,2.5,"Cy"],"rating":false})", ""},
        {R"({"artists":[["nested"]],"title":"lists in lists"})", ""},
    };
    const QString dir = tempFolder();
    QList<VXQtPath> paths;
    for (size_t i = 0; i < cases.size(); ++i)
        paths << VXQtPath(QStringLiteral("/shoot/IMG_%1.jpg").arg(i));
    {
        // The service is used only to create the database and its item rows, and this scope closes
        // it again before the same file is opened directly. The paths name no real files, as the
        // records are put in by hand below.
        MetadataCatalog c(dir);
        ASSERT_EQ(c.result, kVXNoErr);
        int32_t added = 0;
        ASSERT_EQ(c.service->addPhotos(paths, &added), kVXNoErr);
    }
    // SQLite refuses to store some broken texts (its generated columns read
    // the record); those cases are passed over.
    std::vector<bool> stored(cases.size(), false);
    {
        // The records as another build or a hand edit may have left them.
        VXSQLiteDatabase db;
        int32_t version = 0;
        bool created = false;
        // A single migration that carries the service's latest version and a statement that
        // changes nothing. The database is thus opened at the version the service left it at,
        // without altering its tables.
        const std::vector<VXSQLiteMigration> none = {{VXExploreService::latestVersion(), "SELECT 1"}};
        ASSERT_EQ(db.open(dir + "/ExploreService.db", none, false, "test", &version, &created), kVXNoErr);
        // Some of the inserts are expected to be refused. What they log while this object exists
        // goes into the capture.
        scalora_test::LogCapture quiet;
        for (size_t i = 0; i < cases.size(); ++i) {
            // The record is tied to its photo by looking up the item's guid from the path, as the
            // guids were given out by the service. A record that already exists for the photo is
            // replaced.
            VXSQLiteStatement s =
                db.prepare("INSERT OR REPLACE INTO metadata(item_guid, capture_date, changed_date, details) "
                           "SELECT guid, ?, ?, ? FROM items WHERE path = ?");
            // An empty text is bound as NULL and not as an empty string, so such a case stands for
            // a column without a value.
            s.bind(1, cases[i].capture.isEmpty() ? QVariant() : QVariant(cases[i].capture))
                .bind(2, QStringLiteral("2022-01-02T03:04:05.006Z"))
                .bind(3,
                      cases[i].details.isEmpty() ? QVariant() : QVariant(QString::fromUtf8(cases[i].details)))
                .bind(4, paths[static_cast<int>(i)].toString());
            // A refused insert only marks its case as not stored. The loops below use these marks
            // to leave it out.
            stored[i] = s.exec() == kVXNoErr;
        }
    }
    // Guards against a test that passes because almost nothing was stored: of the 33 cases at
    // least 22 must have gone in.
    EXPECT_GE(std::count(stored.begin(), stored.end(), true), 22);
    MetadataCatalog c(dir);
    ASSERT_EQ(c.result, kVXNoErr);
    QList<VXExploreKey> keys;
    QList<Props> expected;
    // Builds keys and expected side by side and skips the refused cases in both, so the two lists
    // describe the same photos for the joint reads at the end.
    for (size_t i = 0; i < cases.size(); ++i) {
        if (!stored[i]) continue;
        // Broken UTF-8 was stored as replacement characters.
        const QByteArray asStored = QString::fromUtf8(cases[i].details).toUtf8();
        // The expectation is made from the text as SQLite holds it, not from the bytes in the
        // table. A lone FF byte, for example, has already become the replacement character U+FFFD
        // by then.
        const Props want = expectedOf(asStored, cases[i].capture, "2022-01-02T03:04:05.006Z");
        expected << want;
        VXExploreBaseItem* item = c.read(paths[static_cast<int>(i)].toString());
        ASSERT_NE(item, nullptr);
        keys << item->key();
        const Props got = item->metadata();
        item->Release();
        SCOPED_TRACE(cases[i].details.toStdString() + " / " + cases[i].capture.toStdString());
        // This comparison covers the whole record but says little when it fails. The single fields
        // after it repeat those the cases vary most, so that the output names the one that
        // differs.
        EXPECT_TRUE(got == want);
        EXPECT_EQ(got.title, want.title);
        EXPECT_EQ(got.headline, want.headline);
        EXPECT_EQ(got.rating, want.rating);
        EXPECT_EQ(got.userFlag, want.userFlag);
        EXPECT_EQ(got.focusDistanceMetres, want.focusDistanceMetres);
        EXPECT_EQ(got.artists, want.artists);
        EXPECT_EQ(got.hierarchicalKeywords, want.hierarchicalKeywords);
        // The same instant, the same kind of time and the same text.
        EXPECT_EQ(got.captureDate.isValid(), want.captureDate.isValid());
        // Equal instants are not enough here: a date stored with an offset must not come back as
        // UTC or local time, so the kind of time and the full text are compared as well.
        EXPECT_EQ(got.captureDate.timeSpec(), want.captureDate.timeSpec());
        EXPECT_EQ(got.captureDate.toString(Qt::ISODateWithMs), want.captureDate.toString(Qt::ISODateWithMs));
        EXPECT_EQ(got.changedDate.toString(Qt::ISODateWithMs), want.changedDate.toString(Qt::ISODateWithMs));
    }
    // The selection's records read alone (in the statement's order) and
    // merged as they are read agree with the merge of the same records.
    // A key whose text JSON must escape names nothing and breaks nothing.
    VXExploreKey odd(QString::fromUtf8("odd \" \\ \n \x01 é"), VXExploreKey::kOriginCatalog,
                     kVXExploreItemPhoto);
    odd.setGuid(true);
    // The keys are now one longer than the expected records, and the size check below shows that
    // the odd key adds no record and does not make the read fail.
    keys << odd;
    QList<Props> records;
    ASSERT_EQ(c.service->readMetadataCopies(keys, &records), kVXNoErr);
    ASSERT_EQ(records.size(), expected.size());
    // The records need not come in the order of the keys, so each is looked up among the expected
    // ones. Together with the equal counts this is as much as can be checked without an order.
    for (const Props& r : records)
        EXPECT_TRUE(expected.contains(r));
    Props merged;
    ASSERT_EQ(c.service->mergedMetadata(keys, &merged), kVXNoErr);
    // The merge done during the read must equal the merge of the same records held in memory. That
    // the odd key is in the selection may not change the outcome.
    EXPECT_TRUE(merged == VXExploreMetadataMerge(records));
    // The cases hold different titles, such as "spaced" and "kept", so the merged title has to be
    // the marker for mixed values and not one of them.
    EXPECT_EQ(merged.title, VXExploreMetadata::kMixed);
}

} // namespace

namespace {

// An XMP sidecar whose dc:subject bag holds these keywords, padded with
// whitespace to at least `padTo` bytes.
QByteArray sidecarWithKeywords(const QStringList& keywords, qint64 padTo = 0) {
    // The keywords are put between the tags as they are, without XML escaping, so they must not
    // contain characters such as & or <.
    QByteArray xmp = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                     "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                     "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                     "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                     "<dc:subject><rdf:Bag>";
    for (const QString& k : keywords)
        xmp += "<rdf:li>" + k.toUtf8() + "</rdf:li>";
    xmp += "</rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta>\n";
    // The padding goes between the end of the XMP data and the closing packet line, where white
    // space is allowed, so the sidecar stays well-formed. The closing line comes on top, which
    // makes the result longer than padTo.
    if (xmp.size() < padTo) xmp += QByteArray(int(padTo - xmp.size()), ' ');
    xmp += "<?xpacket end=\"w\"?>";
    return xmp;
}

} // namespace

// What one photo's sidecar may hold is bounded when it is read: repeated
// keywords count once (first one first), keywords past the limit are left
// out, a sidecar past the size limit is left out whole, each with one log
// line naming the photo.
TEST(CatalogMetadata, ASidecarsKeywordsAndSizeAreBoundedWhenRead) {
    QTemporaryDir dir;
    QStringList distinct;
    // Makes 2000 more keywords than the limit, all different, so that the number left out is known
    // exactly whatever the limit is.
    for (int i = 0; i < kVXExploreMaxKeywords + 2000; ++i)
        distinct << QString("kw%1").arg(i);
    const QStringList few = distinct.mid(0, 100);
    // In the second case the 100 keywords in few repeat earlier ones and do not count, so the log
    // must say 2000 keywords and not 2100. The third case is padded to 8388609 bytes, one more
    // than 8 MB, and a single harmless keyword shows that the whole sidecar was dropped and not
    // just cut short.
    struct Case {
        const char* what;
        QByteArray sidecar;
        QStringList expected;
        const char* logged; // empty: nothing logged
    } cases[] = {
        {"repeats count once", sidecarWithKeywords(few + few + few), few, ""},
        {"past the keyword limit", sidecarWithKeywords(distinct + few),
         distinct.mid(0, kVXExploreMaxKeywords), "2000 keywords"},
        {"past the size limit",
         sidecarWithKeywords({"big"}, (8LL << 20) + 1) /* the stated 8 MB */,
         {},
         "left out"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the name of the photo is needed: the sidecar's place is derived from it and the
        // JPEG itself is never created. Each case has its own name, so its log lines can be
        // counted by it.
        const QString image = dir.filePath(QString("p%1.jpg").arg(n++));
        // A copy of the path is changed, because replace works on the string itself and image is
        // still needed with its .jpg ending.
        QFile f(QString(image).replace(".jpg", ".xmp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.sidecar);
        f.close();
        scalora_test::LogCapture log;
        VXExploreMetadata m;
        // Going past a limit is not an error. The call succeeds and the limits show only in the
        // keywords that are returned and in the log.
        ASSERT_EQ(VXExploreMetadataReadSidecar(image.toStdString(), &m), kVXNoErr);
        // Compares the order too, so repeated keywords must stay at the place where they first
        // appeared, and the ones left out must come from the end.
        EXPECT_EQ(m.keywords, c.expected);
        if (*c.logged) {
            // One line for the photo, however many keywords were dropped: 2000 keywords past the
            // limit may not become 2000 lines.
            EXPECT_EQ(log.count(image.toStdString()), 1);
            EXPECT_TRUE(log.contains(c.logged));
        } else {
            EXPECT_EQ(log.count(image.toStdString()), 0);
        }
    }
}
