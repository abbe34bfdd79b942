// The full suite's executable, started as a new user would (no settings
// file): the same program as the product under the suite's own name and
// configuration. Its browse menus offer no cloud-sync menu while the
// service cannot be reached, and it ends cleanly; the cloud-sync download
// command, run through the test route, says the service is not available;
// a new version of a photo takes its picture from the photo's cached previews;
// a signal ends it without the backup reminder a quit from the menu shows.
// With SCALORA_SHOTS_DIR (and an X server: SCALORA_TEST_APP_PLATFORM=xcb
// under xvfb-run) the box is photographed.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <future>

#include <csignal>

using namespace apptest;

TEST(ScaloraSuite, ANewUserStartsTheSuiteUnderItsOwnNameAndMenus) {
    const QString settings = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel";
    ASSERT_FALSE(QFileInfo::exists(settings + "/" + AppHost::productName() + ".ini"));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("typeof BRMenus", "object"));
    EXPECT_EQ(AppHost::productName(), "Photavia");
    // Its own log, catalog and settings, apart from the product's.
    EXPECT_TRUE(QFileInfo::exists(AppHost::logPath()));
    EXPECT_TRUE(QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel/Photavia"));
    EXPECT_FALSE(QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel/Scalora"));
    EXPECT_TRUE(ask("SXMainWindow.windowTitle").startsWith("Photavia"))
        << ask("SXMainWindow.windowTitle").toStdString();
    // The settings service's Settings menu; no cloud-sync menu: the
    // service's servers are out of reach here.
    EXPECT_EQ(ask("BRMenus.menuBarTitles().join(',')"), "File,Edit,Album,Photo,Settings,View,Window,Help");
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    int code = -1;
    ASSERT_TRUE(app.waitForExit(30000, &code));
    EXPECT_EQ(code, 0);
}

// Downloading originals needs the cloud-sync service, whose servers this
// computer cannot reach: the command says so under its title and changes
// nothing.
TEST(ScaloraSuite, DownloadingOriginalsSaysTheCloudServiceIsNotAvailable) {
    const QString folder = folderUnderTmp("cloud originals");
    copyPhotos(folder, 1);
    const QString photo = folder + "/photo 000.jpg";
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    ASSERT_TRUE(
        waitFor("(BRController.selectPaths([" + quoted(photo) + "]), BRController.selectedCount())", "1"));
    // On a screen the box waits for OK: the command runs beside it.
    auto run =
        std::async(std::launch::async, [] { return ask("BRController.downloadOriginalsOfSelection()"); });
    if (onScreen()) {
        QThread::msleep(1500);
        screenshot("cloud-download-not-available.png");
        QProcess::execute("xdotool", {"search", "--sync", "--name", "Download from Varnel Sync",
                                      "windowactivate", "--sync"});
        QProcess::execute("xdotool", {"key", "Return"});
    }
    EXPECT_EQ(run.get(), "1025");
    if (!onScreen())
        EXPECT_TRUE(AppHost::logText().contains(
            "\"Download from Varnel Sync\" / \"Varnel Sync is not available on this computer.\""))
            << AppHost::logText().right(4000).toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"photo 000.jpg"});
    quit(app);
}

// Create Version on a photo whose previews are cached: the version's cell
// takes its picture from the previews copied under its key; the photo file
// is not decoded again.
TEST(ScaloraSuite, ANewVersionShowsItsPhotosCachedPictureAtOnce) {
    const QString folder = folderUnderTmp("version previews");
    copyPhotos(folder, 1);
    const QString photo = folder + "/photo 000.jpg";
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    ASSERT_TRUE(waitFor("BRController.gridThumbnailState().visibleReady", "1", 60000))
        << AppHost::logText().right(4000).toStdString();
    ASSERT_TRUE(waitFor("BRController.diskCachesHoldPath(" + quoted(photo) + ")", "true", 60000));
    // The large levels are written behind the thumbnail: every write done.
    ASSERT_TRUE(waitFor("BRController.gridThumbnailState().jobs", "0", 60000));
    QThread::msleep(1500);
    const int entries = ask("BRController.gridThumbnailState().cacheEntries").toInt();
    const QString decodes = ask("BRController.gridThumbnailState().decodes");
    const int hits = ask("BRController.gridThumbnailState().diskCacheHits").toInt();
    ASSERT_GT(entries, 0);

    ASSERT_EQ(ask("BRController.createVersion([" + quoted(photo) + "])"), "0")
        << AppHost::logText().right(4000).toStdString();
    // Copied as the version was made, before the grid asked for anything:
    // the version waits among the pending names until its cell asks.
    EXPECT_GT(ask("BRController.gridThumbnailState().cacheEntries").toInt(), entries);
    const QString pending = ask("BRController.pendingNames().length");
    ASSERT_TRUE(waitFor("BRController.gridThumbnailState().total", "2"));
    ASSERT_TRUE(waitFor("BRController.gridThumbnailState().visibleReady", "2"))
        << AppHost::logText().right(4000).toStdString();
    EXPECT_EQ(ask("BRController.gridThumbnailState().decodes"), decodes);
    EXPECT_GT(ask("BRController.gridThumbnailState().diskCacheHits").toInt(), hits);
    EXPECT_TRUE(pending == "1" || pending == "0") << pending.toStdString(); // 0: the cell asked already
    EXPECT_TRUE(waitFor("BRController.pendingNames().length", "0"));
    if (onScreen()) screenshot("version-picture-at-once.png");
    quit(app);
}

// A desktop's log-out (SIGTERM) ends the suite in order and asks nothing:
// a new user's backup is due, and the reminder a quit from the menu shows
// waited for an answer nobody was there to give, so the run never ended.
TEST(ScaloraSuite, ASignalEndsTheRunWithoutTheBackupReminder) {
    freshProfile();
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(app.process().processId()), SIGTERM), 0);
    int code = -1;
    ASSERT_TRUE(app.waitForExit(60000, &code));
    EXPECT_EQ(code, 0);
    const QString log = AppHost::logText();
    EXPECT_TRUE(log.contains("Received SIGTERM: quitting in order.")) << log.toStdString();
    EXPECT_TRUE(log.contains("Shutdown complete in ")) << log.toStdString();
    EXPECT_FALSE(log.contains("\"Backup Data\"")) << "the reminder was asked on the way out";
}
