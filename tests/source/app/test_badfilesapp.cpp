// A photo that crashes the application while it is decoded, across three
// real runs: the first run is made (through the test route) to fault for
// real on a thread that decodes the photo, and dies of SIGSEGV leaving the
// last-run record; the second start lists the photo, marks it corrupt in
// the catalog, tells the user through the dialog seam and removes the
// record; the third start is quiet.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"

namespace {

using apptest::quit;
using apptest::waitFor;

QString findFile(const QString& root, const QString& name) {
    QDirIterator it(root, {name}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// How often the bad-file list names the photo, on a line of its own. The
// application starts on the file system's root, and its folder cells look
// two levels down for a preview photo, so a damaged file the machine keeps
// there ("/photos/x.jpg") joins the list too: the list is the machine's,
// the test asks only about its own photo.
int timesListed(const QString& list, const QString& photo) {
    return readAll(list).split('\n').count(photo.toUtf8() + "\r");
}

// Opens the application's catalog (the application is not running).
VXExploreService* openCatalog(const QString& folder) {
    auto* service = new VXExploreService;
    bool upgrade = false;
    if (service->open(VXQtPath(folder, true), &upgrade) != kVXNoErr) {
        service->Release();
        return nullptr;
    }
    return service;
}

} // namespace

TEST(ScaloraBadFiles, APhotoThatCrashedTheLastRunIsNamedMarkedAndThenSkippedQuietly) {
    apptest::freshProfile();
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    root.mkpath("badfiles/photos");
    const QString photo = root.filePath(QString::fromUtf8("badfiles/photos/damaged caf\xc3\xa9.jpg"));
    {
        QFile f(photo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xff\xd8\xff\xe0 truncated", 14));
    }
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");

    // Run 1: a real fault on a decoding thread.
    {
        QFile::remove(AppHost::logPath());
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
        AppHost::runScript("crash.js", "crashWhileDecoding(\"" + photo + "\");\nsuccess = true;\n",
                           AppHost::testToken());
        ASSERT_TRUE(app.waitForExit(30000));
        EXPECT_EQ(app.process().exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(app.process().exitCode(), SIGSEGV);
    }
    const QString lastRun = findFile(data, "LastRunCorruptFiles.log");
    ASSERT_FALSE(lastRun.isEmpty()) << "the crash left no record; the log:\n"
                                    << AppHost::logText().toStdString();
    EXPECT_EQ(readAll(lastRun), photo.toUtf8() + "\r\n");
    const QString appData = QFileInfo(lastRun).absolutePath();

    // The photo is in the catalog, as a photo the browse module showed is.
    {
        VXExploreService* catalog = openCatalog(appData + "/ExploreService");
        ASSERT_NE(catalog, nullptr);
        bool found = false;
        ASSERT_EQ(catalog->discoverPhoto(VXQtPath(photo), &found), kVXNoErr);
        catalog->shutdown();
        catalog->Release();
    }

    // Run 2: named, marked, told, forgotten.
    {
        QFile::remove(AppHost::logPath());
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
        quit(app);
        const QString log = AppHost::logText();
        EXPECT_TRUE(log.contains("These files crashed the app last run: \n" + photo + "\n"))
            << log.toStdString();
        EXPECT_TRUE(log.contains("Answered message \"Damaged Photo\" / \"The photo " + photo + " is damaged"))
            << log.toStdString();
        EXPECT_FALSE(QFileInfo::exists(lastRun));
        EXPECT_EQ(timesListed(appData + "/CorruptFiles.log", photo), 1)
            << readAll(appData + "/CorruptFiles.log").toStdString();
    }
    {
        VXExploreService* catalog = openCatalog(appData + "/ExploreService");
        ASSERT_NE(catalog, nullptr);
        VXExploreKey key;
        ASSERT_EQ(catalog->keyFromPath(VXQtPath(photo), &key), kVXNoErr);
        VXExplorePhoto* item = nullptr;
        ASSERT_EQ(catalog->readPhotoCopy(key, &item), kVXNoErr);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->corrupt());
        item->Release();
        catalog->shutdown();
        catalog->Release();
    }

    // Run 3: quiet; the photo stays on the list.
    {
        QFile::remove(AppHost::logPath());
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
        quit(app);
        const QString log = AppHost::logText();
        EXPECT_FALSE(log.contains("Damaged Photo")) << log.toStdString();
        EXPECT_FALSE(log.contains("crashed the app")) << log.toStdString();
        EXPECT_EQ(timesListed(appData + "/CorruptFiles.log", photo), 1)
            << readAll(appData + "/CorruptFiles.log").toStdString();
    }
}
