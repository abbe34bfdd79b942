// The export dialog in the running application, driven through the test
// route: three catalog photos go to the export manager's dialog, whose
// scripted answers tick two presets, edit one (name pattern, a recent
// folder with generated subfolders, 16-bit TIFF with LZW, a long edge in
// centimetres, metadata without GPS, a sharpening style), save it as a new
// preset and export. The files on disk and the stored preset show what the
// panes set; after a restart the dialog's state is back.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QThread>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>
#include <signal.h>
#include <tiffio.h>

#include <cstring>
#include <thread>

namespace {

// A 1600 x 1200 JPEG carrying a GPS position.
void writePhotoWithGps(const QString& path) {
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(QColor(120, 160, 200));
    ASSERT_TRUE(image.save(path, "JPEG", 90));
    auto file = Exiv2::ImageFactory::open(path.toStdString());
    file->readMetadata();
    Exiv2::ExifData& exif = file->exifData();
    exif["Exif.GPSInfo.GPSVersionID"] = "2 2 0 0";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    Exiv2::URationalValue latitude;
    latitude.read("48/1 51/1 24/1");
    exif["Exif.GPSInfo.GPSLatitude"] = latitude;
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    Exiv2::URationalValue longitude;
    longitude.read("2/1 21/1 3/1");
    exif["Exif.GPSInfo.GPSLongitude"] = longitude;
    exif["Exif.Image.Make"] = "TestCam";
    file->writeMetadata();
}

bool hasGps(const QString& path) {
    auto file = Exiv2::ImageFactory::open(path.toStdString());
    file->readMetadata();
    for (const auto& datum : file->exifData())
        if (datum.groupName() == "GPSInfo") return true;
    for (const auto& datum : file->xmpData())
        if (QString::fromStdString(datum.key()).contains("GPS")) return true;
    return false;
}

struct TiffInfo {
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, compression = 0, samples = 0, extraSamples = 0;
};
TiffInfo readTiff(const QString& path) {
    TiffInfo info;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return info;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &info.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &info.height);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &info.bits);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &info.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &info.samples);
    uint16_t* kinds = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &info.extraSamples, &kinds) != 1) info.extraSamples = 0;
    TIFFClose(tif);
    return info;
}

QString js(const QString& text) {
    QString out = text;
    out.replace('\\', "\\\\").replace('\'', "\\'");
    return out;
}

// The program starts as a new user's would: no settings, presets or catalog
// from an earlier test of this process (whose folders are gone).
void startAsNewUser() {
    QDir(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel").removeRecursively();
    QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel").removeRecursively();
}

} // namespace

TEST(ScaloraExportDialogApp, ScriptedExportAndTheStateAfterARestart) {
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/expdlg-XXXXXX");
    const QString shoot = dir.path() + "/shoot";
    const QString web = dir.path() + "/web";
    const QString prints = dir.path() + "/prints";
    const QString recent = dir.path() + "/recent";
    for (const QString& d : {shoot, web, prints, recent})
        QDir().mkpath(d);
    QStringList photos;
    for (int i = 1; i <= 3; ++i) {
        photos << QStringLiteral("%1/IMG_%2.jpg").arg(shoot).arg(i);
        writePhotoWithGps(photos.last());
        ASSERT_TRUE(hasGps(photos.last()));
    }

    {
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        const QString setup =
            QString("var a = SXExportDialog.createPreset('{\"name\":\"Web\",\"fileType\":2,\"dest\":1,"
                    "\"destFolder\":{\"path\":\"%1/\",\"folder\":true}}');\n"
                    "var b = "
                    "SXExportDialog.createPreset('{\"name\":\"Print\",\"fileType\":2,\"quality\":80,"
                    "\"processIn16Bit\":true,"
                    "\"dest\":1,\"destFolder\":{\"path\":\"%2/\",\"folder\":true}}');\n"
                    "var s = SXExportDialog.createSharpeningStyle('Matte Paper', 180, 1.5, 2);\n"
                    "SXExportDialog.setRecentFolders(['%3', '%2']);\n"
                    "testlog(s);\nsuccess = (a != '' && b != '' && s != '');\n")
                .arg(js(web), js(prints), js(recent));
        auto made = AppHost::runScript("setup.js", setup, AppHost::testToken());
        ASSERT_EQ(made.value("Success"), "2") << made.value("Test Message").toStdString();
        const QString styleID = made.value("Test Message");

        const QJsonObject answers{
            {"check", QJsonArray{"Web", "Print"}},
            {"namePattern", "{filename}_{seq_nn}"},
            {"recentFolder", 0},
            {"subfolderPattern", "(export_{foldername})"},
            {"fileType", 3},
            {"bitDepth16", true},
            {"compression", "LZW"},
            {"longEdge", 10},
            {"longEdgeUnit", 3},
            {"resolution", 300},
            {"gps", false},
            {"sharpeningStyle", "Matte Paper"},
            {"saveAsNew", "Print TIFF"},
            {"uncheck", QJsonArray{"Print"}},
            {"answer", "No"},
        };
        const QString run =
            QString("var r = SXExportDialog.exportPaths(['%1', '%2', '%3'], '%4');\n"
                    "testlog(SXExportDialog.lastPresetJson() + '\\n' + r + '\\n' + "
                    "SXExportDialog.lastProblems());\n"
                    "success = (r == 0);\n")
                .arg(js(photos[0]), js(photos[1]), js(photos[2]),
                     js(QString::fromUtf8(QJsonDocument(answers).toJson(QJsonDocument::Compact))));
        auto exported = AppHost::runScript("export.js", run, AppHost::testToken());
        EXPECT_EQ(exported.value("Success"), "2") << exported.value("Test Message").toStdString();

        // The untouched preset: the originals' names as JPEGs.
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(QFileInfo::exists(QStringLiteral("%1/IMG_%2.jpg").arg(web).arg(i)))
                << exported.value("Test Message").toStdString();
        // The edited one, saved as "Print TIFF": generated folder, pattern
        // names, 10 cm at 300 ppi on the long edge, 16-bit LZW, no GPS.
        const QString folder = recent + "/export_shoot";
        const QStringList tiffs = QDir(folder).entryList({"*.tif"}, QDir::Files, QDir::Name);
        QStringList all;
        for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            all << it.next();
        ASSERT_EQ(tiffs.size(), 3) << folder.toStdString() << "\n"
                                   << all.join("\n").toStdString() << "\n"
                                   << exported.value("Test Message").toStdString();
        QSet<QString> sequence;
        for (const QString& name : tiffs) {
            const auto match = QRegularExpression("^IMG_[123]_0([123])\\.tif$").match(name);
            ASSERT_TRUE(match.hasMatch()) << name.toStdString();
            sequence.insert(match.captured(1));
            const TiffInfo info = readTiff(folder + "/" + name);
            EXPECT_NEAR(double(info.width), 1181.0, 1.0) << name.toStdString();
            EXPECT_NEAR(double(info.height), 886.0, 1.0);
            EXPECT_EQ(info.bits, 16);
            EXPECT_EQ(info.compression, COMPRESSION_LZW);
            // A JPEG has no transparency: its TIFF has no alpha channel.
            EXPECT_EQ(info.samples, 3) << name.toStdString();
            EXPECT_EQ(info.extraSamples, 0) << name.toStdString();
            EXPECT_FALSE(hasGps(folder + "/" + name)) << name.toStdString();
        }
        EXPECT_EQ(sequence.size(), 3);
        EXPECT_TRUE(QDir(prints).entryList(QDir::Files).isEmpty());
        // A normal use of the dialog logs no error of its resize rules.
        EXPECT_FALSE(AppHost::logText().contains("sxexportresizeparams.cpp"))
            << AppHost::logText().toStdString();

        // The stored preset is what the panes wrote, key by key.
        auto stored = AppHost::runScript("preset.js",
                                         "testlog(SXExportDialog.presetJson('Print TIFF'));\n"
                                         "success = true;\n",
                                         AppHost::testToken());
        const QJsonObject saved = QJsonDocument::fromJson(stored.value("Test Message").toUtf8()).object();
        const QJsonObject panes =
            QJsonDocument::fromJson(exported.value("Test Message").section('\n', 0, 0).toUtf8()).object();
        ASSERT_FALSE(panes.isEmpty()) << exported.value("Test Message").toStdString();
        ASSERT_FALSE(saved.isEmpty());
        for (auto it = panes.begin(); it != panes.end(); ++it)
            EXPECT_EQ(saved.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(saved.keys(), panes.keys());
        EXPECT_EQ(saved.value("fileType").toInt(), 3);
        EXPECT_TRUE(saved.value("saveTo16Bit").toBool());
        EXPECT_EQ(saved.value("compressionType").toInt(), 1);
        EXPECT_EQ(saved.value("rename").toObject().value("rename").toString(), "{filename}_{seq_nn}");
        EXPECT_EQ(saved.value("generateSubfolders").toObject().value("rename").toString(),
                  "(export_{foldername})");
        EXPECT_EQ(saved.value("resize").toObject().value("type").toInt(), 2);
        EXPECT_EQ(saved.value("resize").toObject().value("resizeByLongEdgeUnits").toInt(), 3);
        EXPECT_FALSE(
            saved.value("metadata").toObject().value("filter").toObject().value("EXIF_GPS").toBool(true));
        EXPECT_EQ(saved.value("sharpeningParamsStyleGuid").toString(), styleID);
        EXPECT_TRUE(saved.value("sharpening").toObject().value("enabled").toBool());

        AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
        app.waitForExit(30000);
    }

    // After a restart: enabled presets, last preset, recent folders and the
    // dialog's size are back.
    AppHost again;
    ASSERT_TRUE(again.waitForPong()) << AppHost::logText().toStdString();
    auto state = AppHost::runScript("state.js", "testlog(SXExportDialog.state());\nsuccess = true;\n",
                                    AppHost::testToken());
    const QJsonObject s = QJsonDocument::fromJson(state.value("Test Message").toUtf8()).object();
    ASSERT_FALSE(s.isEmpty()) << state.value("Test Message").toStdString();
    QStringList enabled;
    for (const QJsonValue& v : s.value("enabledPresets").toArray())
        enabled << v.toString();
    enabled.sort();
    EXPECT_EQ(enabled, (QStringList{"Print TIFF", "Web"}));
    EXPECT_EQ(s.value("lastPreset").toString(), "Print TIFF");
    ASSERT_FALSE(s.value("recentFolders").toArray().isEmpty());
    EXPECT_TRUE(s.value("recentFolders").toArray().at(0).toString().startsWith(recent));
    EXPECT_TRUE(s.value("geometrySaved").toBool());
    EXPECT_EQ(s.value("checkedRows").toInt(), 2);
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    again.waitForExit(30000);
}

// Two presets saved in a row in one dialog: 200 % saved as "A", then 50 %
// into another folder saved as "B". Each reads back as it was saved, and
// no question offers to save B's settings into A (before, the second save
// asked whether A's "changed" settings should be saved, and Yes turned A
// into B). A new user's settings.
TEST(ScaloraExportDialogApp, TwoPresetsSavedInARowEachReadBackAsSaved) {
    startAsNewUser();
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/expdlg-XXXXXX");
    const QString first = dir.path() + "/first";
    const QString second = dir.path() + "/second";
    for (const QString& d : {first, second})
        QDir().mkpath(d);
    const QString photo = dir.path() + "/IMG_1.jpg";
    writePhotoWithGps(photo);

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    const QJsonObject answers{
        {"percent", 200},
        {"recentFolder", 0},
        {"saveAsNew", "A"},
        {"steps", QJsonArray{QJsonObject{{"percent", 50}, {"recentFolder", 1}, {"saveAsNew", "B"}}}},
        {"cancel", true},
        {"answer", "Yes"},
    };
    const QString run =
        QString("SXExportDialog.setRecentFolders(['%1', '%2']);\n"
                "var r = SXExportDialog.exportPaths(['%3'], '%4');\n"
                "testlog(SXExportDialog.lastProblems().replace(/\\n/g, ' ; ') + '\\n' + "
                "SXExportDialog.presetJson('A') + '\\n' + "
                "SXExportDialog.presetJson('B'));\n"
                "success = true;\n")
            .arg(js(first), js(second), js(photo),
                 js(QString::fromUtf8(QJsonDocument(answers).toJson(QJsonDocument::Compact))));
    auto result = AppHost::runScript("twopresets.js", run, AppHost::testToken());
    const QStringList lines = result.value("Test Message").split('\n');
    ASSERT_EQ(lines.size(), 3) << result.value("Test Message").toStdString();
    EXPECT_FALSE(lines[0].contains("have changed")) << lines[0].toStdString();
    const struct {
        const char* name;
        const QString& json;
        double percent;
        QString folder;
    } rows[] = {{"A", lines[1], 200, first}, {"B", lines[2], 50, second}};
    for (const auto& row : rows) {
        const QJsonObject saved = QJsonDocument::fromJson(row.json.toUtf8()).object();
        ASSERT_FALSE(saved.isEmpty()) << row.name << ": " << result.value("Test Message").toStdString();
        EXPECT_EQ(saved.value("name").toString(), row.name);
        EXPECT_EQ(saved.value("resize").toObject().value("percentage").toDouble(), row.percent) << row.name;
        EXPECT_TRUE(saved.value("destFolder").toObject().value("path").toString().startsWith(row.folder))
            << row.name << ": " << row.json.toStdString();
    }
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    app.waitForExit(30000);
}

namespace {

// The application's temporaries and the forms earlier versions left.
QStringList temporariesIn(const QString& folder) {
    return QDir(folder).entryList({".scalora-tmp-*", ".export-*.temp", "temp-*", ".temp-*"},
                                  QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A photo of noise, so that no writer finishes it in an instant.
void writeNoise(const QString& path, int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGB32);
    uint32_t v = uint32_t(seed) * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            v ^= v << 13;
            v ^= v >> 17;
            v ^= v << 5;
            line[x] = 0xff000000u | (v & 0xffffffu);
        }
    }
    ASSERT_TRUE(image.save(path, "JPEG", 95));
}

} // namespace

// A kill -9 in the middle of an export that replaces good files: every good
// file is still whole (the old one or a complete new one), and after a
// restart the next export into the folder leaves no temporary behind.
TEST(ScaloraExportDialogApp, AKillDuringAnExportLeavesGoodFilesWholeAndTheNextExportCleansUp) {
    startAsNewUser();
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/expkill-XXXXXX");
    const QString shoot = dir.path() + "/shoot", out = dir.path() + "/out";
    QDir().mkpath(shoot);
    QDir().mkpath(out);
    QStringList photos;
    for (int i = 1; i <= 8; ++i) {
        photos << QStringLiteral("%1/IMG_%2.jpg").arg(shoot).arg(i);
        writeNoise(photos.last(), 3000, 2000, i);
    }
    // The good files the export replaces: small, whole 8-bit TIFFs.
    QMap<QString, QByteArray> before;
    for (int i = 1; i <= 8; ++i) {
        const QString path = QStringLiteral("%1/IMG_%2.tif").arg(out).arg(i);
        TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
        ASSERT_TRUE(tif);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        uint8_t row[4] = {1, 2, 3, 4};
        for (uint32_t y = 0; y < 2; ++y)
            TIFFWriteScanline(tif, row, y, 0);
        TIFFClose(tif);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before[path] = f.readAll();
    }
    const QString preset = QString(
        "var a = SXExportDialog.createPreset('{\"name\":\"Kill\",\"fileType\":3,\"processIn16Bit\":true,"
        "\"saveTo16Bit\":true,\"collisionAction\":%2,\"dest\":1,"
        "\"destFolder\":{\"path\":\"%1/\",\"folder\":true}}');\nsuccess = (a != '');\n");
    const auto runOf = [](const QStringList& paths, const QString& name) {
        QString list;
        for (const QString& p : paths)
            list += (list.isEmpty() ? "'" : ", '") + js(p) + "'";
        return QString("var r = SXExportDialog.exportPaths([%1], '{\"check\":[\"%2\"]}');\n"
                       "testlog(r + '\\n' + SXExportDialog.lastProblems());\nsuccess = (r == 0);\n")
            .arg(list, name);
    };
    const QString run = runOf(photos, "Kill");
    {
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_EQ(AppHost::runScript("preset.js", preset.arg(js(out)).arg(2), AppHost::testToken())
                      .value("Success"),
                  "2");
        QMap<QString, QString> exported;
        std::thread exporting(
            [&run, &exported] { exported = AppHost::runScript("export.js", run, AppHost::testToken()); });
        // Killed the moment a write into the folder is seen under way (a
        // whole 16-bit TIFF is written in a few milliseconds: a pause here
        // could let every write end before the kill).
        QElapsedTimer waited;
        waited.start();
        bool writing = false;
        while (!(writing = !temporariesIn(out).isEmpty()) && waited.elapsed() < 60000)
            QThread::usleep(200);
        // Killed in any case, so the script's thread always comes back.
        ::kill(pid_t(app.process().processId()), SIGKILL);
        app.waitForExit(10000);
        exporting.join();
        ASSERT_TRUE(writing) << "the export never wrote: " << exported.value("Test Message").toStdString()
                             << exported.value("Message").toStdString() << AppHost::logText().toStdString();
    }
    // Whatever the kill cut short, each good file is whole: the old bytes
    // or a complete new TIFF of the photo.
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        QFile f(it.key());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << it.key().toStdString();
        const QByteArray now = f.readAll();
        if (now != it.value()) {
            const TiffInfo info = readTiff(it.key());
            EXPECT_EQ(info.width, 3000u) << it.key().toStdString();
            EXPECT_EQ(info.bits, 16) << it.key().toStdString();
        }
    }
    const QStringList left = temporariesIn(out);
    EXPECT_FALSE(left.isEmpty()) << "the kill left nothing to clean up";
    {
        // A restart and a new export (Keep Both) into the folder.
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_EQ(AppHost::runScript("preset.js", preset.arg(js(out)).arg(0).replace("Kill", "Again"),
                                     AppHost::testToken())
                      .value("Success"),
                  "2");
        auto answer = AppHost::runScript("again.js", runOf({photos.first()}, "Again"), AppHost::testToken());
        EXPECT_EQ(answer.value("Success"), "2") << answer.value("Test Message").toStdString();
        EXPECT_EQ(temporariesIn(out), QStringList()) << left.join(' ').toStdString();
        apptest::quit(app);
    }
    // The catalog the kill cut off is whole after the restart.
    EXPECT_EQ(apptest::integrityOf(apptest::catalogPath()).toStdString(), "ok");
    // The photos themselves were never touched.
    for (const QString& p : photos)
        EXPECT_GT(QFileInfo(p).size(), 100000);
}

// A new user exports a photo into its own folder with no rename and
// Replace: the original stays, the 10-pixel export gets a name of its own,
// and the report says so.
TEST(ScaloraExportDialogApp, ReplaceIntoThePhotosOwnFolderKeepsTheOriginal) {
    startAsNewUser();
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/expsame-XXXXXX");
    const QString photo = dir.path() + "/orig.jpg";
    writePhotoWithGps(photo);
    QFile f(photo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    f.close();
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    const QString setup =
        "var a = "
        "SXExportDialog.createPreset('{\"name\":\"Same\",\"fileType\":2,\"dest\":0,\"collisionAction\":2,"
        "\"resize\":{\"enabled\":true,\"type\":2,\"resizeByLongEdge\":10,\"resizeByLongEdgeUnits\":1,"
        "\"resolution\":72}}');\nsuccess = (a != '');\n";
    ASSERT_EQ(AppHost::runScript("setup.js", setup, AppHost::testToken()).value("Success"), "2");
    auto exported = AppHost::runScript(
        "export.js",
        QString("var r = SXExportDialog.exportPaths(['%1'], '{\"check\":[\"Same\"]}');\n"
                "testlog(r + '\\n' + SXExportDialog.lastProblems());\nsuccess = (r == 0);\n")
            .arg(js(photo)),
        AppHost::testToken());
    EXPECT_EQ(exported.value("Success"), "2") << exported.value("Test Message").toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
    const QImage written(dir.path() + "/orig 1.jpg");
    EXPECT_EQ(std::max(written.width(), written.height()), 10);
    EXPECT_TRUE(exported.value("Test Message").contains("1 photo was written under a new name"))
        << exported.value("Test Message").toStdString();
    if (!qEnvironmentVariable("SCALORA_SHOT_DIR").isEmpty() &&
        qEnvironmentVariable("SCALORA_TEST_APP_PLATFORM") == QLatin1String("xcb")) {
        const QString shots = qEnvironmentVariable("SCALORA_SHOT_DIR");
        QDir().mkpath(shots);
        EXPECT_EQ(apptest::ask("grabWindow('" + js(shots + "/export-kept-original.png") + "')"), "true");
    }
    apptest::quit(app);
}

// File > Export of two photos with a preset that enlarges, sharpens and
// stamps a text watermark in its box, as a new user: the outputs take the
// road of huge outputs (small photos take it through the bands seam),
// every band resized, stamped and sharpened with the rows around it, and
// their pixels are the ones the whole picture's road writes with the same
// preset, sample for sample. Before, such a preset always took the whole
// road (a huge output held several whole copies).
TEST(ScaloraExportDialogApp, ASharpenedWatermarkedEnlargementIsWrittenInBandsAsTheWholeRoadWritesIt) {
    startAsNewUser();
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/expbands-XXXXXX");
    const QString shoot = dir.path() + "/shoot", banded = dir.path() + "/banded",
                  whole = dir.path() + "/whole";
    for (const QString& d : {shoot, banded, whole})
        QDir().mkpath(d);
    const QStringList photos{shoot + "/IMG_1.jpg", shoot + "/IMG_2.jpg"};
    writeNoise(photos[0], 400, 300, 1);
    writeNoise(photos[1], 300, 400, 2);

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    const auto presetJson = [](const QString& name, const QString& folder) {
        const QJsonObject mark{{"type", 1},
                               {"text", "(c) Scalora"},
                               {"location", 4},
                               {"size", 60},
                               {"inset", 0},
                               {"opacity", 70},
                               {"textFontColor", "#f0e020"},
                               {"textFontFillEnabled", true},
                               {"textFontFillColor", "#102080"}};
        const QJsonObject preset{
            {"name", name},
            {"fileType", 2},
            {"quality", 92},
            {"dest", 1},
            {"destFolder", QJsonObject{{"path", folder + "/"}, {"folder", true}}},
            {"resize", QJsonObject{{"enabled", true}, {"type", 7}, {"percentage", 250}, {"resolution", 240}}},
            {"sharpening",
             QJsonObject{{"enabled", true}, {"amount", 150}, {"radius", 1.5}, {"threshold", 2}}},
            {"watermark", QJsonObject{{"enabled", true}, {"entries", QJsonArray{mark}}}},
        };
        return js(QString::fromUtf8(QJsonDocument(preset).toJson(QJsonDocument::Compact)));
    };
    auto made = AppHost::runScript("presets.js",
                                   QString("var a = SXExportDialog.createPreset('%1');\n"
                                           "var b = SXExportDialog.createPreset('%2');\n"
                                           "success = (a != '' && b != '');\n")
                                       .arg(presetJson("Banded", banded), presetJson("Whole", whole)),
                                   AppHost::testToken());
    ASSERT_EQ(made.value("Success"), "2") << AppHost::logText().toStdString();

    // The export dialog over the two photos, one preset ticked; the bands
    // seam on or off. Answers "<result> <outputs written in bands>".
    const auto exportWith = [&](const QString& tick, const QString& untick, bool inBands) {
        const QJsonObject answers{{"check", QJsonArray{tick}}, {"uncheck", QJsonArray{untick}}};
        const QString run =
            QString("SXExportDialog.setBands(%1, %2);\n"
                    "var before = SXExportDialog.bandedOutputs();\n"
                    "var r = SXExportDialog.exportPaths(['%3', '%4'], '%5');\n"
                    "var n = SXExportDialog.bandedOutputs() - before;\n"
                    "SXExportDialog.setBands(0, 0);\n"
                    "testlog(r + ' ' + n + '\\n' + SXExportDialog.lastProblems());\n"
                    "success = (r == 0);\n")
                .arg(inBands ? 1 : 0)
                .arg(inBands ? 64 : 0)
                .arg(js(photos[0]), js(photos[1]),
                     js(QString::fromUtf8(QJsonDocument(answers).toJson(QJsonDocument::Compact))));
        auto result = AppHost::runScript("export.js", run, AppHost::testToken());
        EXPECT_EQ(result.value("Success"), "2") << result.value("Test Message").toStdString();
        return result.value("Test Message").section('\n', 0, 0);
    };
    EXPECT_EQ(exportWith("Banded", "Whole", true), "0 2") << AppHost::logText().toStdString();
    EXPECT_EQ(exportWith("Whole", "Banded", false), "0 0") << AppHost::logText().toStdString();

    const QStringList names = QDir(whole).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    ASSERT_EQ(names, (QStringList{"IMG_1.jpg", "IMG_2.jpg"}));
    EXPECT_EQ(QDir(banded).entryList({"*.jpg"}, QDir::Files, QDir::Name), names);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QImage a(whole + "/" + name), b(banded + "/" + name);
        ASSERT_FALSE(a.isNull());
        EXPECT_EQ(a.size(), name == "IMG_1.jpg" ? QSize(1000, 750) : QSize(750, 1000));
        ASSERT_EQ(a.size(), b.size());
        int differ = 0;
        for (int y = 0; y < a.height(); ++y)
            differ += std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.bytesPerLine())) != 0;
        EXPECT_EQ(differ, 0) << "rows differ between the banded and the whole road";
    }
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    app.waitForExit(30000);
}
