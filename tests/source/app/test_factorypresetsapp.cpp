// The factory export presets in the real application, as a new user (no
// settings file) finds them when the program runs from the build tree: the
// build's data folder is the first of XDG_DATA_DIRS, as scripts/run sets it.
// Browse's Export with Preset submenu and the export dialog list the shipped
// presets; the dialog exports with one, and the resize module's Export with
// Preset lists them.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <exiv2/exiv2.hpp>

namespace {

using apptest::ask;
using apptest::quit;
using apptest::waitFor;

const QStringList kShipped{"Full-Size JPEG", "Full-Size PNG", "Full-Size TIFF (16-bit)",
                           "JPEG for E-mail (1024 px)", "JPEG for the Web (2048 px)"};

// A 3000 x 2000 JPEG from a camera, with its place.
void writeCameraPhoto(const QString& path) {
    QImage image(3000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(160, 34 + (x * 100) / image.width(), 11 + (y * 100) / image.height()));
    ASSERT_TRUE(image.save(path, "JPEG", 92));
    auto file = Exiv2::ImageFactory::open(path.toStdString());
    file->readMetadata();
    Exiv2::ExifData& exif = file->exifData();
    exif["Exif.Image.Make"] = "Testmaker";
    exif["Exif.Image.Model"] = "T1";
    exif["Exif.GPSInfo.GPSVersionID"] = "2 2 0 0";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    Exiv2::URationalValue latitude;
    latitude.read("48/1 51/1 24/1");
    exif["Exif.GPSInfo.GPSLatitude"] = latitude;
    file->writeMetadata();
}

QString exifValue(const QString& path, const char* key) {
    auto file = Exiv2::ImageFactory::open(path.toStdString());
    file->readMetadata();
    const auto it = file->exifData().findKey(Exiv2::ExifKey(key));
    return it == file->exifData().end() ? QString() : QString::fromStdString(it->toString());
}

// A file the application writes, once it is there and no longer growing.
bool waitForFile(const QString& path) {
    qint64 last = -1;
    for (int i = 0; i < 600; ++i) {
        const QFileInfo info(path);
        if (info.exists() && info.size() > 0 && info.size() == last) return true;
        last = info.exists() ? info.size() : -1;
        QThread::msleep(100);
    }
    return false;
}

class FactoryPresetsApp : public ::testing::Test {
protected:
    void SetUp() override {
        // The program run from the build tree: its data folder first.
        qputenv("XDG_DATA_DIRS", QByteArray(SCALORA_TEST_DATA_DIR) + ":/usr/share");
        // A new user: no settings file (an earlier test of this program
        // left one).
        const QString ini = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini";
        QFile::remove(ini);
        ASSERT_FALSE(QFileInfo::exists(ini));
        ASSERT_TRUE(dir.isValid());
        shoot = dir.path() + "/shoot";
        ASSERT_TRUE(QDir().mkpath(shoot));
        photo = shoot + "/IMG_1.jpg";
        writeCameraPhoto(photo);
    }
    // The data folders go back as they were: later tests of this program
    // choose their own.
    void TearDown() override {
        if (mHadDataDirs)
            qputenv("XDG_DATA_DIRS", mDataDirs);
        else
            qunsetenv("XDG_DATA_DIRS");
    }

    const bool mHadDataDirs = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
    const QByteArray mDataDirs = qgetenv("XDG_DATA_DIRS");

    QTemporaryDir dir{qEnvironmentVariable("SCALORA_TEST_TMP") + "/factory-XXXXXX"};
    QString shoot;
    QString photo;
};

} // namespace

TEST_F(FactoryPresetsApp, TheExportDialogOffersThemAndExportsWithOne) {
    AppHost app({shoot});
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    // The export dialog offers them all (a name it does not list is
    // reported as a problem); the Web one, ticked alone, exports.
    QJsonArray all, others;
    for (const QString& name : kShipped) {
        all.append(name);
        if (!name.startsWith("JPEG for the Web")) others.append(name);
    }
    const QJsonObject answers{{"check", all}, {"uncheck", others}, {"answer", "No"}};
    const auto result = AppHost::runScript(
        "export.js",
        QStringLiteral("var r = SXExportDialog.exportPaths([%1], %2);\n"
                       "testlog(r + '\\n' + SXExportDialog.lastProblems());\nsuccess = true;\n")
            .arg(apptest::quoted(photo),
                 apptest::quoted(QString::fromUtf8(QJsonDocument(answers).toJson(QJsonDocument::Compact)))),
        AppHost::testToken());
    const QString message = result.value("Test Message");
    EXPECT_EQ(message.section('\n', 0, 0), "0") << message.toStdString() << AppHost::logText().toStdString();
    EXPECT_FALSE(message.contains("no preset")) << message.toStdString();

    // Beside the photo in the preset's subfolder: 2048 pixels on the long
    // edge, the place left out; the photo itself untouched.
    const QString web = shoot + "/Web/IMG_1.jpg";
    ASSERT_TRUE(waitForFile(web)) << AppHost::logText().toStdString();
    const QImage written(web);
    EXPECT_EQ(written.width(), 2048);
    EXPECT_EQ(written.height(), 1365);
    EXPECT_EQ(exifValue(web, "Exif.GPSInfo.GPSLatitude"), "");
    EXPECT_NE(exifValue(photo, "Exif.GPSInfo.GPSLatitude"), "");
    EXPECT_TRUE(QFileInfo::exists(photo));
    quit(app);
}

TEST_F(FactoryPresetsApp, TheResizeModuleListsThem) {
    AppHost app({"--plugin=com.tessolsoftware.kmf.growixplugin", photo});
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("typeof GXPlugin != 'undefined' && GXPlugin.isModuleActive()", "true", 60000))
        << AppHost::logText().toStdString();
    // The module's File > Export with Preset lists the shipped presets.
    const QString paths = ask("GXPlugin.enabledMenuItemPaths().join('|')");
    for (const QString& name : kShipped)
        EXPECT_TRUE(paths.contains("File/Export with Preset/" + name)) << name.toStdString();
    quit(app);
}
