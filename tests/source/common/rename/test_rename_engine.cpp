// The rename engine over real photos: fixtures written with Exiv2 (JPEG,
// TIFF, DNG and a TIFF-structured raw), catalogued into a temporary SQLite
// catalog, expanded pattern by pattern. Then folder patterns, hostile
// values, the token menu and eight threads sharing one engine.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <mutex>
#include <thread>

#include "SXRenameEngine.h"
#include "vx/framework/VXExploreService.h"

#include "log_capture.h"
#include "photo_fixture.h"

namespace {

using scalora_test::LogCapture;
using scalora_test::writePhotoFixture;
using Context = SXRenameEngine::RenameEngineContext;

QString tempFolder(const QString& what) {
    const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
    const QString dir = root + "/" + what + "-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(dir);
    return dir;
}

// What the fixture script writes into every photo of the table.
const scalora_test::PhotoTags& photoTags() {
    // Built once and shared. Order and repeated keys matter: the two dc.creator entries come back
    // as "Ana Lima, Ben Ode". Fractions are EXIF rationals, so FNumber 56/10 reads as 5.6 and
    // GPSImgDirection 12345/100 as 123.45. The contact city (Porto) and the image city (Gaia)
    // differ, so tokens that mixed them up would fail.
    static const scalora_test::PhotoTags tags = {
        {"Exif.Image.Make", "Lumen"},
        {"Exif.Image.Model", "Rover X1"},
        {"Exif.Photo.DateTimeOriginal", "2021:07:04 09:30:15"},
        {"Exif.Photo.PixelXDimension", "6000"},
        {"Exif.Photo.PixelYDimension", "4000"},
        {"Exif.Photo.ExposureTime", "1/250"},
        {"Exif.Photo.FNumber", "56/10"},
        {"Exif.Photo.FocalLength", "50/1"},
        {"Exif.Photo.ExposureBiasValue", "2/3"},
        {"Exif.Photo.ISOSpeedRatings", "200"},
        {"Exif.Photo.Flash", "16"},
        {"Exif.Photo.ExposureProgram", "1"},
        {"Exif.Photo.MeteringMode", "3"},
        {"Exif.Photo.WhiteBalance", "1"},
        {"Exif.Photo.SubjectDistance", "3/2"},
        {"Exif.Photo.BodySerialNumber", "SN-004217"},
        {"Exif.Photo.LensModel", "Zoom 24-70"},
        {"Exif.GPSInfo.GPSLatitudeRef", "N"},
        {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 24/1"},
        {"Exif.GPSInfo.GPSLongitudeRef", "W"},
        {"Exif.GPSInfo.GPSLongitude", "2/1 21/1 3/1"},
        {"Exif.GPSInfo.GPSAltitude", "35/1"},
        {"Exif.GPSInfo.GPSImgDirection", "12345/100"},
        {"Exif.Photo.UserComment", "charset=Ascii Morning walk"},
        {"Xmp.xmp.Rating", "3"},
        {"Xmp.xmp.Label", "Red"},
        {"Xmp.xmpDM.good", "True"},
        {"Xmp.dc.creator", "Ana Lima"},
        {"Xmp.dc.creator", "Ben Ode"},
        {"Xmp.dc.subject", "Beach"},
        {"Xmp.dc.subject", "Sunset"},
        {"Xmp.photoshop.AuthorsPosition", "Staff"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrExtadr", "1 Quay Road"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrCity", "Porto"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrRegion", "Norte"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrPcode", "4000"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrCtry", "Portugal"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiTelWork", "+351 1"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiEmailWork", "ana@example.org"},
        {"Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiUrlWork", "example.org"},
        {"Iptc.Application2.Headline", "Harbour"},
        {"Xmp.iptc.SubjectCode", "01000000"},
        {"Iptc.Application2.Caption", "Boats at dawn"},
        {"Xmp.photoshop.CaptionWriter", "Ed"},
        {"Xmp.iptc.IntellectualGenre", "Feature"},
        {"Xmp.iptc.Scene", "011900"},
        {"Iptc.Application2.SubLocation", "Ribeira"},
        {"Xmp.photoshop.City", "Gaia"},
        {"Iptc.Application2.ProvinceState", "Douro"},
        {"Xmp.photoshop.Country", "PT"},
        {"Xmp.dc.title", "lang=x-default ({guid}) Dawn"},
        {"Iptc.Application2.TransmissionReference", "JOB-7"},
        {"Xmp.photoshop.Instructions", "None"},
        {"Xmp.photoshop.Credit", "Lima Photo"},
        {"Iptc.Application2.Source", "Own"},
        {"Xmp.dc.rights", "lang=x-default (c) Ana"},
        {"Xmp.xmpRights.UsageTerms", "lang=x-default Ask first"},
        {"Xmp.xmpRights.WebStatement", "https://example.org/c"},
    };
    return tags;
}

struct Row {
    const char* pattern;
    QString expected;
};

// Pattern -> name for a photo "shoot/IMG_0042.<ext>" with the tags above.
// Values pass the clean-up: "/" and '"' become "-".
const std::vector<Row>& nameTable() {
    // Clean-up touches values, not typed text: the value "1/250 s" prints as "1-250 s", while the
    // colon in the literal "a:b" stays. Rating 3 becomes three filled stars out of five, and the
    // exposure bias 2/3 is rounded to +0.7 EV.
    static const std::vector<Row> rows = {
        {"{filename}", "IMG_0042"},
        {"{fnumsuffix}", "0042"},
        {"{foldername}", "shoot"},
        {"{date_YYYY}-{date_MM}-{date_DD} {date_HH}.{date_mm}.{date_ss}", "2021-07-04 09.30.15"},
        {"{date_YYYY_MM_DD}|{date_DD_MM_YYYY}|{date_YY_MM_DD}|{date_DD_MM_YY}",
         "20210704|04072021|210704|040721"},
        {"{date_ISO} {date_YY} {date_HH_mm_ss}", "2021-07-04 21 093015"},
        {"{dimensions}", "6000x4000"},
        {"{exposure}", "1-250 s @ f-5.6"},
        {"{shutter_speed}|{aperture}|{focal_length}|{exposure_bias}", "1-250 s|f-5.6|50 mm|+0.7 EV"},
        {"{iso}", "200"},
        {"{flash}|{exposure_program}|{metering_mode}|{white_balance}", "No, compulsory|Manual|Spot|Manual"},
        {"{focus_distance}", "1.50 m"},
        {"{camera_make} {camera_model} {sn} {lens}", "Lumen Rover X1 SN-004217 Zoom 24-70"},
        {"{author}", "Ana Lima, Ben Ode"},
        {"{gps}", QString::fromUtf8("48°51'24.0-N 2°21'3.0-W")},
        {"{gps_altitude} {gps_direction}", QString::fromUtf8("35 m 123.45°")},
        {"{user_comment}", "Morning walk"},
        {"{rating} {label} {likes}", QString::fromUtf8("★★★☆☆ Red Liked")},
        {"{iptc_creator} {iptc_job_title}", "Ana Lima, Ben Ode Staff"},
        {"{iptc_address}|{iptc_city}|{iptc_state}|{iptc_postal_code}|{iptc_country}",
         "1 Quay Road|Porto|Norte|4000|Portugal"},
        {"{iptc_phone}|{iptc_email}|{iptc_website}", "+351 1|ana@example.org|example.org"},
        {"{iptc_keywords}", "Beach, Sunset"},
        {"{iptc_headline}|{iptc_subject_code}|{iptc_description}|{iptc_description_writer}",
         "Harbour|01000000|Boats at dawn|Ed"},
        {"{iptc_intellectual_genre}|{iptc_scene_code}|{iptc_sublocation}", "Feature|011900|Ribeira"},
        {"{iptc_image_city}|{iptc_image_state}|{iptc_image_country}", "Gaia|Douro|PT"},
        // A title that looks like a pattern is text, never expanded again.
        {"{iptc_title}", "({guid}) Dawn"},
        {"{iptc_job_id}|{iptc_instruction}|{iptc_creditline}|{iptc_source}", "JOB-7|None|Lima Photo|Own"},
        {"{iptc_copyright}|{iptc_usage_terms}|{iptc_copyright_url}",
         "(c) Ana|Ask first|https---example.org-c"},
        // Literal text is never cleaned; braces that form no token stay.
        {"a:b { date_MM } {} {date_YYYY}", "a:b { date_MM } {} 2021"},
        {"", ""},
    };
    return rows;
}

// One catalog serves the whole suite, since writing and importing the photos for every test would
// repeat the same work. Tests share its state, so whatever one adds, such as a version, is there
// for those that follow.
class RenameCatalog : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sDir = new QString(tempFolder("rename"));
        QDir().mkpath(*sDir + "/shoot");
        sService = new VXExploreService();
        QDir().mkpath(*sDir + "/catalog");
        bool upgrade = false;
        ASSERT_EQ(sService->open(VXQtPath(*sDir + "/catalog", true), &upgrade), kVXNoErr);
        QList<VXQtPath> paths;
        for (const char* kind : {"jpg", "tif", "dng", "nef"}) {
            // The four kinds share the base name IMG_0042, so one table of expected names fits
            // them all.
            const QString path = *sDir + "/shoot/IMG_0042." + kind;
            // The fixture writer returns an error text, and an empty one means success.
            ASSERT_EQ(writePhotoFixture(kind, path, photoTags()), "") << kind;
            paths.append(VXQtPath(path));
        }
        // A photo without capture date: its file date names it.
        const QString plain = *sDir + "/shoot/IMG_42.jpg";
        // This sets the image city, which {iptc_image_city} reads; {iptc_city} reads the contact
        // city and stays empty for this photo.
        ASSERT_EQ(writePhotoFixture("jpg", plain, {{"Xmp.photoshop.City", "Porto"}}), "");
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Qt sets a file time through an open file, hence the open above. The date is put in place
        // before addPhotos, so the catalog meets the file with its final time.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2019, 12, 31), QTime(23, 58, 7)),
                                  QFileDevice::FileModificationTime));
        f.close();
        paths.append(VXQtPath(plain));
        ASSERT_EQ(sService->addPhotos(paths, nullptr), kVXNoErr);
    }
    static void TearDownTestSuite() {
        // The service is shut down before its last reference is released, and the folder string
        // goes last.
        sService->shutdown();
        sService->Release();
        delete sDir;
    }
    // Returns a copy that the caller must Release, or nullptr when the path has no key in the
    // catalog. Callers check for nullptr before using it.
    static VXExploreBaseItem* item(const QString& name) {
        VXExploreKey key;
        if (sService->keyFromPath(VXQtPath(*sDir + "/shoot/" + name), &key)) return nullptr;
        VXExploreBaseItem* read = nullptr;
        sService->readCopy(key, 0, &read);
        return read;
    }
    static QString* sDir;
    static VXExploreService* sService;
};
QString* RenameCatalog::sDir = nullptr;
VXExploreService* RenameCatalog::sService = nullptr;

TEST_F(RenameCatalog, EveryTokenReadsItsValueFromTheFileOfEachKind) {
    SXRenameEngine engine;
    for (const char* kind : {"jpg", "tif", "dng", "nef"}) {
        VXExploreBaseItem* photo = item(QStringLiteral("IMG_0042.") + kind);
        ASSERT_NE(photo, nullptr) << kind;
        Context context;
        context.setItem(photo);
        // The context goes on using the photo after this Release, so setItem has to take a
        // reference of its own.
        photo->Release();
        for (const Row& row : nameTable()) {
            // A marker value: the row with the empty pattern expects an empty name, so it passes
            // only if makeName really writes its result.
            QString name = "untouched";
            EXPECT_EQ(engine.makeName(row.pattern, &name, context), kVXNoErr) << kind << " " << row.pattern;
            // A JPEG's own header states its size (the fixture is 96 x 64),
            // over the 6000 x 4000 its EXIF claims; the others keep the
            // size their camera noted.
            const bool header = QLatin1String(kind) == QLatin1String("jpg") &&
                                QLatin1String(row.pattern) == QLatin1String("{dimensions}");
            EXPECT_EQ(name, header ? QStringLiteral("96x64") : row.expected) << kind << " " << row.pattern;
        }
    }
}

TEST_F(RenameCatalog, MonthNamesComeInTheSystemLanguageAndDatesFallBackToTheFileDate) {
    SXRenameEngine engine;
    Context context;
    VXExploreBaseItem* photo = item("IMG_0042.jpg");
    ASSERT_NE(photo, nullptr);
    context.setItem(photo);
    photo->Release();
    QString name;
    ASSERT_EQ(
        engine.makeName("{date_month_DD_YYYY}|{date_DD_month_YYYY}|{date_month}|{date_mon}", &name, context),
        kVXNoErr);
    // Month names are expected from the system locale, not from the default locale that decimal
    // characters follow in a later test.
    const QLocale system = QLocale::system();
    // %1 is the long and %2 the short name of month 7. On an English system this reads "July 04,
    // 2021|04 Jul, 2021|July|Jul".
    EXPECT_EQ(name,
              QStringLiteral("%1 04, 2021|04 %2, 2021|%1|%2")
                  .arg(system.monthName(7, QLocale::LongFormat), system.monthName(7, QLocale::ShortFormat)));

    VXExploreBaseItem* plain = item("IMG_42.jpg");
    ASSERT_NE(plain, nullptr);
    // The same context is used again: the new item replaces the old one.
    context.setItem(plain);
    plain->Release();
    // With no capture date, the file time set during set-up, 23:58:07 on the last day of 2019,
    // supplies both date tokens. IMG_42 ends in two digits and {fnumsuffix} wants four, so it
    // gives nothing rather than "42".
    ASSERT_EQ(engine.makeName("{date_ISO} {date_HH_mm_ss}|{fnumsuffix}|{iptc_city}", &name, context),
              kVXNoErr);
    EXPECT_EQ(name, "2019-12-31 235807||"); // no four digits at the end; no contact city
}

TEST_F(RenameCatalog, AVersionIsNamedByItsOwnNameAndAnItemWithoutMetadataGivesEmptyValues) {
    VXExploreBaseItem* photo = item("IMG_0042.jpg");
    ASSERT_NE(photo, nullptr);
    VXExploreKey versionKey;
    // The version is made from the original's key, so the original may be released once the call
    // returns.
    ASSERT_EQ(sService->createVersion(photo->key(), "Warm edit", &versionKey), kVXNoErr);
    photo->Release();
    VXExploreBaseItem* version = nullptr;
    ASSERT_EQ(sService->readCopy(versionKey, 0, &version), kVXNoErr);
    ASSERT_NE(version, nullptr);
    SXRenameEngine engine;
    Context context;
    context.setItem(version);
    version->Release();
    QString name;
    ASSERT_EQ(engine.makeName("{filename} ({fnumsuffix})", &name, context), kVXNoErr);
    // A version has no file of its own: its name, and no number suffix.
    EXPECT_EQ(name, "Warm edit ()");

    VXExploreBaseItem* bare = VXExploreBaseItem::create(kVXExploreItemPhoto);
    // The file need not exist: the name is taken from the path text, with the extension removed.
    bare->setPath(VXQtPath("/x/DSC_1234.NEF"));
    context.setItem(bare);
    bare->Release();
    ASSERT_EQ(engine.makeName("{guid}|{iptc_city}|{rating}|{filename}", &name, context), kVXNoErr);
    // Without metadata the rating is empty, not a row of hollow stars, and the call still
    // succeeds. A missing value is no error; an unknown token is.
    EXPECT_EQ(name, "|||DSC_1234");
}

TEST(RenameEngine, SequenceTokensPrintTheirWidthAndNeedNoItem) {
    struct Case {
        int32_t current, total;
        const char* pattern;
        const char* expected;
    };
    // The count of n is a minimum width, never a limit: 12345 through {seq_nn} keeps all five
    // digits. A minus sign uses up one place, so -3 in three places is "-03".
    const Case cases[] = {
        {7, 0, "Photo_{seq_nnn}", "Photo_007"},
        {12345, 0, "{seq_n}", "12345"},
        {12345, 0, "{seq_nn}", "12345"},
        {1, 5, "{seq_total_nn}", "05"},
        {42, 300, "{seq_nnnnn} of {seq_total_nnnn}", "00042 of 0300"},
        {-3, 0, "{seq_nnn}", "-03"},
    };
    SXRenameEngine engine;
    // A context with no item is enough here because the sequence tokens read nothing but the
    // counters.
    Context noItem;
    for (const Case& c : cases) {
        engine.sequenceNumber = c.current;
        engine.totalCount = c.total;
        QString name;
        EXPECT_EQ(engine.makeName(c.pattern, &name, noItem), kVXNoErr) << c.pattern;
        EXPECT_EQ(name, c.expected) << c.pattern;
        // The counter record gives the same name whatever the engine holds.
        engine.sequenceNumber = 999;
        EXPECT_EQ(engine.makeName({c.current, c.total}, c.pattern, &name, noItem), kVXNoErr);
        EXPECT_EQ(name, c.expected) << c.pattern;
    }
}

TEST(RenameEngine, FailuresLeaveTheNameAndAreLoggedOnce) {
    SXRenameEngine engine;
    Context noItem;
    struct Case {
        const char* pattern;
        VXResult code;
    };
    // Keys are case-sensitive, so {Filename} is unknown, while {filename} is known but needs an
    // item. In the third pattern {seq_n} expands before the bad key is met, and that partial text
    // must not reach the caller.
    for (const Case& c : {Case{"{Filename}", kVXErrNotSupported}, Case{"{filename}", kVXErrNullObject},
                          Case{"x{seq_n}{nosuchkey}{seq_n}", kVXErrNotSupported}}) {
        LogCapture log;
        QString name = "kept";
        EXPECT_EQ(engine.makeName(c.pattern, &name, noItem), c.code) << c.pattern;
        EXPECT_EQ(name, "kept");
        // Counts the log entries by the number of the error code, so a failure reported at two
        // levels would show up as 2.
        EXPECT_EQ(log.count(std::to_string(c.code)), 1) << c.pattern;
    }
    // A control character in the pattern's own text never reaches a name.
    for (const char* pattern : {"web\x1b[31m{seq_n}", "a\tb", "line\nbreak"}) {
        // Typed control characters make the whole call fail, unlike those inside metadata values,
        // which are replaced with "-" and let the name through.
        LogCapture log;
        QString name = "kept";
        EXPECT_EQ(engine.makeName(pattern, &name, noItem), kVXErrBadArgument) << pattern;
        EXPECT_EQ(name, "kept");
        EXPECT_TRUE(log.contains("holds a control character")) << pattern;
    }
    // A key that is itself format text goes into the log as an argument.
    LogCapture log;
    QString name;
    EXPECT_EQ(engine.makeName("{x_s_n}", &name, noItem), kVXErrNotSupported);
    EXPECT_TRUE(log.contains("x_s_n"));
}

TEST(RenameEngine, ValuesAreCleanedAndNamesCutAtACodePointBoundary) {
    VXExploreBaseItem* photo = VXExploreBaseItem::create(kVXExploreItemPhoto);
    photo->setPath(VXQtPath("/p/a.jpg"));
    VXExploreMetadataProperties m;
    // Twelve characters here cannot stand in a name: nine punctuation marks, a control byte, a tab
    // and the replacement character. Each turns into one "-", and the outer spaces are trimmed.
    m.title = QStringLiteral("  a/b\\c:d*e?f\"g<h>i|j\x01k\tl") + QChar(QChar::ReplacementCharacter) + "  ";
    // Nothing but spaces is trimmed down to an empty value, seen as [] in the result.
    m.headline = "   ";
    // A value that spells a token must come out as it is; expanding it again would let a photo's
    // caption steer the naming.
    m.description = "{seq_n}";
    photo->setMetadata(m);
    Context context;
    context.setItem(photo);
    photo->Release();
    SXRenameEngine engine;
    QString name;
    ASSERT_EQ(engine.makeName("[{iptc_title}][{iptc_headline}][{iptc_description}]", &name, context),
              kVXNoErr);
    EXPECT_EQ(name, "[a-b-c-d-e-f-g-h-i-j-k-l-][][{seq_n}]");

    const QString literal(260, QLatin1Char('x'));
    ASSERT_EQ(engine.makeName(literal, &name, context), kVXNoErr);
    // makeName cuts at 250 UTF-16 units, whereas fitFileName below measures UTF-8 bytes.
    EXPECT_EQ(name, literal.left(250));
    // An emoji (two UTF-16 units) across the limit is left out whole.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xB7");
    // 249 letters plus a two-unit emoji make 251 units. A cut at 250 would leave half a surrogate
    // pair, so the name ends at 249 and the "z" behind the emoji does not move up.
    ASSERT_EQ(engine.makeName(QString(249, QLatin1Char('y')) + emoji + "z", &name, context), kVXNoErr);
    EXPECT_EQ(name, QString(249, QLatin1Char('y')));
}

TEST(RenameEngine, FileNamesFitTheFileSystemsBytesAndNeverComeOutEmptyOrHidden) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Base, dot and extension together stay within 239 bytes: 235 + 4 for "jpg", 239 with no
    // extension. Whole characters must fit in the 235, which gives 117 x 2 = 234, 58 x 4 = 232 and
    // 78 x 3 = 234. In the last row the cut at 235 falls just after the two spaces, which are then
    // dropped, leaving 233.
    struct Row {
        QString base, extension;
        int32_t bytes; // the UTF-8 length of the fitted base
    } rows[] = {
        {"short", "jpg", 5},
        {QString(250, QLatin1Char('a')), "jpg", 235},
        {QString(250, QChar(0xE9)), "jpg", 234},   // two-byte characters: the cut stays between them
        {emoji.repeated(200), "jpg", 232},         // four-byte characters
        {QString(300, QChar(0x4E2D)), "tif", 234}, // three-byte characters
        {QString(250, QLatin1Char('a')), "", 239},
        {QString(233, QLatin1Char('a')) + "  " + QString(10, QLatin1Char('b')), "jpg",
         233}, // no trailing space
    };
    for (const Row& row : rows) {
        const QString fitted = SXRenameEngine::fitFileName(row.base, row.extension);
        EXPECT_EQ(fitted.toUtf8().size(), row.bytes) << row.base.left(8).toStdString();
        // Fitting may shorten the base but never change it, so the result is always a prefix.
        EXPECT_TRUE(row.base.startsWith(fitted));
        // The room held back must take a suffix added later, such as " 9999" for a name already in
        // use: 235 + 5 + 4 = 244 bytes.
        const QString full = fitted + " 9999" + (row.extension.isEmpty() ? "" : "." + row.extension);
        EXPECT_LE(full.toUtf8().size(), SXRenameEngine::kMaxFileNameBytes);
    }
    // Dots and spaces at the start are stripped, and if nothing is left the fallback is used. The
    // fallback gets the same treatment, so ".profile" becomes "profile". Dots inside a name stay,
    // and two empty inputs give an empty result the caller has to expect.
    const struct {
        const char *base, *fallback, *expected;
    } names[] = {{"", "own", "own"},    {"..", "own", "own"},
                 {" . ", "own", "own"}, {".hidden", "own", "hidden"},
                 {"a.b", "own", "a.b"}, {"", ".profile", "profile"},
                 {"", "", ""}};
    for (const auto& n : names)
        EXPECT_EQ(SXRenameEngine::usableBaseName(n.base, n.fallback), QString(n.expected)) << n.base;
}

TEST(RenameEngine, DecimalCharactersFollowTheLocale) {
    VXExploreBaseItem* photo = VXExploreBaseItem::create(kVXExploreItemPhoto);
    VXExploreMetadataProperties m;
    m.apertureString = "f/5.6";
    m.shutterSpeed = "0.5 s";
    m.focusDistanceMetres = 1.5;
    m.exposureBias = "-1.3 EV";
    photo->setMetadata(m);
    Context context;
    context.setItem(photo);
    photo->Release();
    SXRenameEngine engine;
    // A default-constructed QLocale is a copy of the current default, kept here to be put back.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QString name;
    const VXResult err = engine.makeName("{exposure}|{focus_distance}|{exposure_bias}", &name, context);
    // Restored before the ASSERT below, which returns from the test on failure and would otherwise
    // leave German number formats to the tests that run after it.
    QLocale::setDefault(before);
    ASSERT_EQ(err, kVXNoErr);
    // The decimal point changes both in texts stored ready-made, such as "f/5.6", and in the
    // number 1.5. The slash is cleaned to "-" as in any other value.
    EXPECT_EQ(name, "0,5 s @ f-5,6|1,50 m|-1,3 EV");
}

TEST(RenameEngine, FolderPatternsMakeOneLevelPerPieceAndNeverLeaveTheBase) {
    VXExploreBaseItem* photo = VXExploreBaseItem::create(kVXExploreItemPhoto);
    photo->setPath(VXQtPath("/p/IMG_0001.jpg"));
    VXExploreMetadataProperties m;
    m.captureDate = QDateTime(QDate(2021, 7, 4), QTime(9, 0));
    // Three values that would be dangerous as folder names if used raw: a parent step, a path that
    // climbs and an absolute path.
    m.title = "..";
    m.headline = "../etc";
    m.description = "/abs";
    photo->setMetadata(m);
    Context context;
    context.setItem(photo);
    photo->Release();
    struct Case {
        const char* pattern;
        const char* expected;
        VXResult code;
    };
    // By default each token value and each stretch of text becomes its own level, so "Trip
    // {date_YYYY}" gives Trip/2021, while parentheses hold their content in one level, "Trip
    // 2021". A dash or underscore between values joins them. Empty pieces make no level, and
    // neither does a piece that is just "..": the title vanishes from the pattern of three values,
    // and "../etc" survives as the harmless "..-etc".
    const Case cases[] = {
        {"", "", kVXNoErr},
        {"Trip {date_YYYY}", "Trip/2021", kVXNoErr},
        {"(Trip {date_YYYY})", "Trip 2021", kVXNoErr},
        {"Trip ({date_YYYY})", "Trip 2021", kVXNoErr},
        {"(Trip {iptc_city})", "Trip", kVXNoErr},
        {"({iptc_city})", "", kVXNoErr},
        {"({iptc_city} area)", "(/area)", kVXNoErr},
        // Typed slashes part levels; other marks join the values around them.
        {"{date_YYYY}/{date_MM}", "2021/07", kVXNoErr},
        {"{date_YYYY}-{date_MM}", "2021-07", kVXNoErr},
        {"Trip {date_YYYY} - {date_MM}", "Trip/2021-07", kVXNoErr},
        {"{date_YYYY}_{date_MM}_", "2021_07_", kVXNoErr},
        {"#{date_MM}", "#07", kVXNoErr},
        {"{date_YYYY} {date_MM}", "2021/07", kVXNoErr},
        {"{date_YYYY}{nosuchkey}{date_MM}", "2021/07", kVXErrNotSupported},
        {"{nosuchkey}{filename}{Bad}", "IMG_0001", kVXErrNotSupported},
        {"({nosuchkey})x", "", kVXErrNotSupported},
        // Catalog text and typed text cannot climb or start at the root.
        {"{iptc_title}/{iptc_headline}/{iptc_description}", "..-etc/-abs", kVXNoErr},
        {"{iptc_title}-{iptc_title}", "..-..", kVXNoErr},
        {"../x", "..-x", kVXNoErr},
        {"/abs/({iptc_title})", "-abs-..", kVXNoErr},
        {" .. ", "", kVXNoErr},
    };
    SXRenameEngine engine;
    for (const Case& c : cases) {
        LogCapture log;
        // A marker that must be overwritten in every case. Unlike makeName, makePath also writes
        // its result when it returns an error: unknown tokens are left out and the rest of the
        // path is still delivered.
        VXQtPath path(QStringLiteral("/stale"));
        EXPECT_EQ(engine.makePath(c.pattern, &path, context), c.code) << c.pattern;
        EXPECT_EQ(path.toString(), c.expected) << c.pattern;
        // Holds for every row, whatever its expected text: the result is relative and has no ".."
        // level, so joining it to a base folder cannot lead outside that folder.
        EXPECT_FALSE(path.toString().startsWith('/')) << c.pattern;
        EXPECT_FALSE(path.toString().split('/').contains("..")) << c.pattern;
        if (c.code) {
            EXPECT_TRUE(log.contains("nosuchkey")) << c.pattern;
        }
    }
}

TEST(RenameEngine, TheTokenMenuListsEveryTokenButTheGuidByCategory) {
    QWidget parent;
    // The menu becomes a child of the widget passed in, which deletes it, so the test does not.
    QMenu* menu = SXRenameEngine::createTokenMenu(&parent);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parent(), &parent);
    // The texts as the menu shows them (an ampersand not doubled would be
    // taken for a shortcut mark and vanish).
    QStringList top;
    for (QAction* a : menu->actions())
        top << a->iconText();
    EXPECT_EQ(top, QStringList({"Filename", "Date/Time", "Sequence Number", "Metadata"}));
    // Index 3 relies on the order of the top entries checked just above.
    QMenu* metadata = menu->actions().at(3)->menu();
    ASSERT_NE(metadata, nullptr);
    QStringList subs;
    for (QAction* a : metadata->actions())
        subs << a->iconText();
    EXPECT_EQ(subs,
              QStringList({"Camera", "Ratings & Labels", "IPTC-Contact", "IPTC-Content", "IPTC-Image"}));
    // Every leaf carries its key; together they are the table without guid.
    QStringList keys;
    // A std::function, because a lambda held in an auto variable cannot name itself for the
    // recursion.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu())
                walk(a->menu());
            else
                keys << SXRenameEngine::tokenKeyOfAction(a);
        }
    };
    walk(menu);
    QStringList expected;
    for (const SXRenameEngine::RenameToken& t : SXRenameEngine::tokenTable())
        if (t.key != "guid") expected << t.key;
    // Compares order as well as content: walking the menu depth first must give the keys in table
    // order, so a new token has to sit in the table where its category appears in the menu.
    EXPECT_EQ(keys, expected);
    // The total includes guid. Adding or removing a token means changing this number.
    EXPECT_EQ(SXRenameEngine::tokenTable().size(), 84);
    // A null action and an unknown key give empty strings, so callers may ask without checking
    // first.
    EXPECT_EQ(SXRenameEngine::tokenKeyOfAction(nullptr), "");
    EXPECT_EQ(SXRenameEngine::tokenDisplayName("iptc_image_city"), "City");
    EXPECT_EQ(SXRenameEngine::tokenDisplayName("nosuchkey"), "");
}

TEST(RenameEngine, EightThreadsSharingOneEngineUseEveryNumberOnce) {
    VXExploreBaseItem* photo = VXExploreBaseItem::create(kVXExploreItemPhoto);
    photo->setPath(VXQtPath("/p/IMG_0001.jpg"));
    VXExploreMetadataProperties m;
    m.make = "Lumen";
    photo->setMetadata(m);
    SXRenameEngine engine;
    // Equal to 8 threads x 1250 names, the count checked at the end.
    engine.totalCount = 10000;
    constexpr int kThreads = 8, kEach = 1250;
    // Sized before the threads start, so the vector never reallocates and each thread appends to
    // its own list without a lock.
    std::vector<QStringList> names(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            // Each thread has its own context; the engine and the photo are what they share.
            Context context;
            context.setItem(photo);
            for (int i = 0; i < kEach; ++i) {
                QString name;
                // takeSequenceNumber hands out a counter record, and that record is what gets
                // printed. Reading the engine's counter in makeName instead could pick up a number
                // another thread had just moved on.
                if (engine.makeName(engine.takeSequenceNumber(), "{camera_make}_{seq_nnnnn}", &name,
                                    context) == kVXNoErr)
                    names[t] << name;
            }
        });
    // The lists may be read only after every thread has been joined, and the test's reference to
    // the photo is held until then too.
    for (std::thread& w : workers)
        w.join();
    photo->Release();
    QSet<QString> all;
    for (const QStringList& list : names)
        for (const QString& n : list)
            all.insert(n);
    // A set drops duplicates, so a number used twice, or a failed makeName, leaves fewer than
    // 10000 entries.
    EXPECT_EQ(all.size(), kThreads * kEach);
    for (int i = 1; i <= kThreads * kEach; ++i)
        if (!all.contains(QStringLiteral("Lumen_%1").arg(i, 5, 10, QLatin1Char('0')))) {
            ADD_FAILURE() << "number " << i << " missing";
            // One report is enough; a broken counter could otherwise produce thousands.
            break;
        }
    // Counting starts at 1, so after 10000 takes the next number is 10001.
    EXPECT_EQ(engine.sequenceNumber.load(), kThreads * kEach + 1);
}

} // namespace
