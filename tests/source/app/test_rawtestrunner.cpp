// The RAW test runner over real files: JPEGs with and without an EXIF
// thumbnail, a DNG written by our writer and a truncated file, in one
// sub-folder (photos at the top and in deeper folders are not tested); the
// report is written and the run ends with 0, while a report that cannot be
// written ends it non-zero with a message. Also through the application's
// "--rawtest=" option.

#include <memory>
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "apphost.h"
#include "sxrawtestrunner.h"
#include "vx/document/VXDoc.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"

namespace {

// A picture of four flat quadrants, so a thumbnail of it has the same
// distribution.
VXDocRef makeDoc(int32_t w, int32_t h, int32_t depth) {
    VXDocRef doc = VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, depth, 3, 1, 72, 72);
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < 3; ++p) {
                // Flat quadrants: a few strong peaks per channel that any
                // scaled copy shares.
                const int q = (x * 2 / w) + 2 * (y * 2 / h);
                static const uint32_t kValues[3][4] = {
                    {30, 90, 160, 220}, {200, 40, 120, 80}, {60, 180, 20, 240}};
                const uint32_t v8 = kValues[p][q];
                uint8_t* s = VXImageGetSamplePointer(image, x, y, p);
                if (depth == 8)
                    *s = uint8_t(v8);
                else
                    *reinterpret_cast<uint16_t*>(s) = uint16_t(v8 * 257);
            }
    VXLayerRef layer = VXDocAddLayerParams(doc, "Background", VXRect{0, 0, w, h}, 1, 0, 0, -1);
    VXLayerSetImage(layer, image);
    VXDocSetCompositeImage(doc, image);
    VXImageRelease(image);
    return doc;
}

void save(const QString& path, int32_t type, int32_t w, int32_t h, int32_t depth) {
    VXDocOwner doc(makeDoc(w, h, depth));
    ASSERT_EQ(VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, nullptr, doc, nullptr),
              kVXNoErr);
}

// Adds an EXIF thumbnail (a small JPEG of the same picture) and the camera.
void addThumbnail(const QString& path, const QString& thumbPath) {
    QFile t(thumbPath);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QByteArray thumb = t.readAll();
    std::unique_ptr<Exiv2::Image> image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Varnel Test";
    exif["Exif.Image.Model"] = "Gradient One";
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumb.constData()),
                                            long(thumb.size()));
    image->writeMetadata();
}

struct Fixture {
    QTemporaryDir dir;
    QString root;
    Fixture() {
        root = dir.path();
        QDir(root).mkpath("set/deeper");
        save(root + "/top.jpg", kVXImageFormatJPEG, 64, 48, 8);
        save(root + "/set/deeper/hidden.jpg", kVXImageFormatJPEG, 64, 48, 8);
        save(root + "/set/with_thumb.jpg", kVXImageFormatJPEG, 640, 480, 8);
        save(root + "/thumb.jpg", kVXImageFormatJPEG, 160, 120, 8);
        addThumbnail(root + "/set/with_thumb.jpg", root + "/thumb.jpg");
        save(root + "/set/no_thumb.jpg", kVXImageFormatJPEG, 320, 240, 8);
        save(root + "/set/ours.dng", kVXImageFormatDNG, 256, 192, 16);
        QFile whole(root + "/set/no_thumb.jpg");
        whole.open(QIODevice::ReadOnly);
        const QByteArray bytes = whole.readAll();
        QFile cut(root + "/set/truncated.jpg");
        cut.open(QIODevice::WriteOnly);
        cut.write(bytes.left(bytes.size() / 3));
        cut.close();
        QFile notes(root + "/set/notes.txt");
        notes.open(QIODevice::WriteOnly);
        notes.write("not a photo");
    }
};

QJsonArray readReport(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).array();
}

} // namespace

TEST(SXRawTestRunner, ReportsEveryPhotoOfTheSubfolders) {
    Fixture fx;
    const QDateTime when(QDate(2026, 12, 17), QTime(9, 5));
    SXRawTestRunner runner(fx.root, true, when);
    EXPECT_EQ(runner.reportPath().toString(), fx.root + "/RAW_TEST_12-17-2026_0905.json");
    ASSERT_EQ(runner.runTests(), 0);
    const QJsonArray report = readReport(runner.reportPath().toString());
    ASSERT_EQ(report.size(), 4);

    struct Row {
        const char* name;
        bool fullOk, previewOk, reference;
    } rows[] = {
        {"no_thumb.jpg", true, true, false}, // no embedded preview: the reference is missing
        {"ours.dng", true, true, false},
        {"truncated.jpg", false, false, false},
        {"with_thumb.jpg", true, true, true},
    };
    for (int i = 0; i < 4; ++i) {
        const Row& r = rows[i];
        const QJsonObject e = report[i].toObject();
        SCOPED_TRACE(r.name);
        EXPECT_EQ(e["Filename"].toString(), r.name);
        EXPECT_EQ(e["Error_Code_Full_run"].toInt() == 0, r.fullOk);
        EXPECT_EQ(e["Error_Code_Fifty_pct"].toInt() == 0, r.previewOk);
        EXPECT_EQ(e["Metadata_available"].toInt(), r.previewOk ? 1 : 0);
        EXPECT_EQ(e["Image_reference_valid"].toInt(), r.reference ? 1 : 0);
        EXPECT_EQ(e.contains("Preview_valid"), r.reference);
        EXPECT_EQ(e.contains("Histogram_value_Red"), r.reference);
    }
    const QJsonObject thumb = report[3].toObject();
    EXPECT_EQ(thumb["Make"].toString(), "Varnel Test");
    EXPECT_EQ(thumb["Model"].toString(), "Gradient One");
    EXPECT_EQ(thumb["Preview_valid"].toInt(), 1);
    // The thumbnail shows the same picture: the distributions agree.
    for (const char* key : {"Histogram_value_Red", "Histogram_value_Green", "Histogram_value_Blue"})
        EXPECT_GT(thumb[key].toDouble(), 0.8) << key;
}

TEST(SXRawTestRunner, EmptyFolderGivesAnEmptyReportAndAnUnwritableReportFails) {
    QTemporaryDir dir;
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4));
    SXRawTestRunner empty(dir.path(), true, when);
    ASSERT_EQ(empty.runTests(), 0);
    EXPECT_TRUE(QFile::exists(empty.reportPath().toString()));
    EXPECT_TRUE(readReport(empty.reportPath().toString()).isEmpty());

    // A folder in the report's place: the report cannot be written, and the
    // run says so with a non-zero code instead of claiming success.
    QDir(dir.path()).mkdir("blocked");
    QDir(dir.path() + "/blocked").mkdir("RAW_TEST_01-02-2026_0304.json");
    SXRawTestRunner blocked(dir.path() + "/blocked", true, when);
    EXPECT_NE(blocked.runTests(), 0);
}

TEST(SXRawTestRunner, ApplicationOptionRunsItAndEndsWithItsCode) {
    Fixture fx;
    {
        AppHost app({QStringLiteral("--rawtest=") + fx.root});
        int code = -1;
        ASSERT_TRUE(app.waitForExit(120000, &code));
        EXPECT_EQ(code, 0);
        const QStringList reports = QDir(fx.root).entryList({"RAW_TEST_*.json"}, QDir::Files);
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(readReport(fx.root + "/" + reports.front()).size(), 4);
    }
    {
        // Every report name this run could take is blocked by a folder.
        QTemporaryDir dir;
        const QDateTime now = QDateTime::currentDateTime();
        for (int m = 0; m < 3; ++m)
            QDir(dir.path()).mkdir(now.addSecs(60 * m).toString("'RAW_TEST_'MM-dd-yyyy_hhmm'.json'"));
        AppHost app({QStringLiteral("--rawtest=") + dir.path()});
        int code = 0;
        ASSERT_TRUE(app.waitForExit(120000, &code));
        EXPECT_NE(code, 0);
    }
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
