// Importing from cameras in the full suite as a new user would (no settings
// file, a fresh catalog), through the test route's import manager: a
// simulated camera's photos land byte for byte and are remembered, so a
// second import finds them imported; a camera unplugged after two files
// ends its import with one "Import Error" box saying the source has gone
// offline, the two files in place and nothing partial beside them.
//
// With SCALORA_SHOTS_DIR (and an X server: SCALORA_TEST_APP_PLATFORM=xcb
// under xvfb-run) the boxes are photographed.

#include "apphost.h"
#include "photo_fixture.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <future>

using namespace apptest;

namespace {

QMap<QString, QByteArray> hashesUnder(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out.insert(QDir(folder).relativeFilePath(path),
                       QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    }
    return out;
}

QString startImport(const QJsonObject& request) {
    const QString json = QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    return ask("BRImportMgr.startImport(JSON.stringify(" + json + "))");
}

bool onScreen() {
    return !qEnvironmentVariable("SCALORA_SHOTS_DIR").isEmpty() &&
           qEnvironmentVariable("SCALORA_TEST_APP_PLATFORM") == "xcb";
}

// The box of a fatal error: photographed and closed with OK on a screen,
// answered by the dialog seam without one.
void closeErrorBox(const QString& shot) {
    if (!onScreen()) return;
    QThread::msleep(1500);
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    QDir().mkpath(shots);
    QProcess::execute("import", {"-window", "root", shots + "/" + shot});
    QProcess::execute("xdotool", {"search", "--sync", "--name", "Import Error", "windowactivate", "--sync"});
    QProcess::execute("xdotool", {"key", "Return"});
}

} // namespace

TEST(ScaloraSuiteImportDevices, ACamerasPhotosLandWholeAndAnUnpluggedCameraEndsItsImportAsGoneOffline) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    // Two simulated cameras with real photos: the second is unplugged after
    // its second file.
    QString script;
    for (int camera = 0; camera < 2; ++camera) {
        script += camera == 0 ? "camera a 1 Nikon Z 6\nserial 1001\n"
                              : "camera b 0 Canon R6\nserial 2002\ngone_after 2\n";
        for (int i = 1; i <= 4; ++i) {
            const QString name = QStringLiteral("IMG_%1%2.JPG").arg(camera).arg(i, 3, 10, QLatin1Char('0'));
            const QString fixture = root + "/" + name;
            EXPECT_EQ(scalora_test::writePhotoFixture(
                          "jpg", fixture,
                          {{"Exif.Photo.DateTimeOriginal",
                            QStringLiteral("2026:07:14 20:0%1:00").arg(i).toStdString()}}),
                      "");
            script += QStringLiteral("file /DCIM/100CAM %1 - 2026-07-14T20:0%2:00 image/jpeg %3 %3\n")
                          .arg(name)
                          .arg(i)
                          .arg(fixture);
        }
    }
    QFile scriptFile(root + "/cameras.sim");
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write(script.toUtf8());
    scriptFile.close();
    qputenv("SCALORA_IMPORT_SIMULATE", QFile::encodeName(root + "/cameras.sim"));
    QDir().mkpath(root + "/Pictures");

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    QJsonObject params{
        {"device_name", "Nikon Z 6"},
        {"destination_path", QJsonObject{{"path", root + "/Pictures"}, {"folder", true}}},
        {"destination_new_subfolder", "Camera"},
        {"do_not_import_duplicates", true},
    };
    const QJsonObject started =
        QJsonDocument::fromJson(startImport({{"params", params}, {"device_id", "Nikon Z 6#1001"}}).toUtf8())
            .object();
    EXPECT_EQ(started.value("result").toInt(), 0) << QJsonDocument(started).toJson().toStdString();
    ASSERT_TRUE(waitFor("BRImportMgr.runningImports()", "0", 60000));
    const QJsonObject report = QJsonDocument::fromJson(ask("BRImportMgr.lastReport()").toUtf8()).object();
    EXPECT_EQ(report.value("imported").toInt(), 4) << QJsonDocument(report).toJson().toStdString();
    const QMap<QString, QByteArray> landed = hashesUnder(root + "/Pictures/Camera");
    for (int i = 1; i <= 4; ++i) {
        const QString name = QStringLiteral("IMG_0%1.JPG").arg(i, 3, 10, QLatin1Char('0'));
        QFile original(root + "/" + name);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_EQ(landed.value(name),
                  QCryptographicHash::hash(original.readAll(), QCryptographicHash::Sha256))
            << name.toStdString();
    }

    // The same camera again: everything is imported already.
    auto secondRun = std::async(std::launch::async, [&] {
        return startImport({{"params", params}, {"device_id", "Nikon Z 6#1001"}});
    });
    closeErrorBox("import-device-nothing-new.png");
    const QJsonObject again = QJsonDocument::fromJson(secondRun.get().toUtf8()).object();
    EXPECT_EQ(again.value("message").toString(), "Import Error: No items to import are selected.");

    // The second camera is unplugged after two files.
    params["device_name"] = "Canon R6";
    params["destination_new_subfolder"] = "Canon";
    auto pulled = std::async(std::launch::async, [&] {
        return startImport({{"params", params}, {"device_id", "Canon R6#2002"}});
    });
    const QJsonObject pulledStart = QJsonDocument::fromJson(pulled.get().toUtf8()).object();
    EXPECT_EQ(pulledStart.value("result").toInt(), 0) << QJsonDocument(pulledStart).toJson().toStdString();
    closeErrorBox("import-device-gone-offline.png");
    ASSERT_TRUE(waitFor("BRImportMgr.runningImports()", "0", 60000));
    EXPECT_TRUE(waitFor("BRImportMgr.boxes().split('\\n').length", "2", 20000));
    EXPECT_EQ(ask("BRImportMgr.boxes()").split('\n').value(1),
              "Import Error: It appears the Import source has gone offline.");
    QStringList files = hashesUnder(root + "/Pictures/Canon").keys();
    QStringList photos;
    for (const QString& f : files) {
        EXPECT_FALSE(f.contains(".scalora-tmp-")) << f.toStdString();
        if (f.endsWith(".JPG")) photos << f;
    }
    EXPECT_EQ(photos, (QStringList{"IMG_1001.JPG", "IMG_1002.JPG"}));
    quit(app);
}
