// Preview upkeep in the real application through the test route: a folder
// shown in the grid is watched; photos deleted and rewritten in it on disk
// leave the disk caches and reach the watcher's callback once, one delay
// after the burst; leaving the folder forgets it. The folders of a real tree
// handed to the discovery get their first photo as their preview photo.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>

#include <cstdio>

namespace {

using apptest::ask;
using apptest::folderUnderTmp;
using apptest::quit;
using apptest::quoted;
using apptest::waitFor;

void copyPhoto(const QString& fixture, const QString& to) {
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/" + fixture;
    ASSERT_TRUE(QFile::copy(source, to)) << source.toStdString();
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

void startQuietly() {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
}

int callbacks() {
    return ask("BRController.previewWatchState().callbacks").toInt();
}

TEST(ScaloraPreviewWatch, AShownFolderChangingOnDiskIsFollowed) {
    startQuietly();
    const QString shoot = folderUnderTmp("preview watch/Shoot");
    const QStringList photos{shoot + "/a.jpg", shoot + "/b.jpg", shoot + "/c.jpg"};
    for (const QString& photo : photos)
        copyPhoto("cat.jpg", photo);

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    // Right after start-up the grid may still open its first folder.
    ASSERT_TRUE(waitFor("BRController.navigateToPath(" + quoted(shoot) + ")", "0"))
        << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.currentFolder()", shoot));
    ASSERT_TRUE(
        waitFor("BRController.previewWatchState().watched.indexOf(" + quoted(shoot) + ") >= 0", "true"))
        << ask("BRController.previewWatchState().watched.join('|')").toStdString();
    EXPECT_EQ(ask("BRController.previewWatchState().suspended"), "false");
    // The grid's thumbnails reach the disk caches.
    ASSERT_TRUE(waitFor("BRController.diskCachesHoldPath(" + quoted(photos[0]) + ")", "true", 60000));
    const int before = callbacks();

    // A burst: one photo deleted, one saved anew over its old file.
    ASSERT_TRUE(QFile::remove(photos[0]));
    const QString saved = shoot + "/.b.jpg.saving";
    copyPhoto("cat16.tif", saved);
    ASSERT_EQ(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(photos[1]).constData()), 0);
    ASSERT_TRUE(waitFor("BRController.previewWatchState().callbacks", QString::number(before + 1), 30000))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("BRController.diskCachesHoldPath(" + quoted(photos[0]) + ")"), "false");
    // One delay later nothing more came of the burst.
    QThread::msleep(2600);
    EXPECT_EQ(callbacks(), before + 1) << AppHost::logText().toStdString();

    // Another folder shown: the first is forgotten.
    const QString other = folderUnderTmp("preview watch/Other");
    copyPhoto("cat.jpg", other + "/d.jpg");
    ASSERT_TRUE(waitFor("BRController.navigateToPath(" + quoted(other) + ")", "0"));
    ASSERT_TRUE(waitFor("BRController.previewWatchState().watched.join('|')", other));
    // The new folder's own first changes (the catalog reading it, a sidecar
    // written beside its photo) may run the callback once more: it is let
    // settle first (seen once in a full parallel run in a fresh root).
    int settled = callbacks();
    for (int i = 0; i < 10; ++i) {
        QThread::msleep(2600);
        const int now = callbacks();
        if (now == settled) break;
        settled = now;
    }
    ASSERT_TRUE(QFile::remove(photos[2]));
    QThread::msleep(2600);
    EXPECT_EQ(callbacks(), settled) << "a folder no longer shown is not followed\n"
                                    << AppHost::logText().toStdString();
    quit(app);
}

TEST(ScaloraPreviewWatch, TheFoldersOfATreeShowTheirFirstPhoto) {
    startQuietly();
    const QString tree = folderUnderTmp("preview tree");
    const QStringList names{"Beach", "Garden", "Mountains"};
    for (const QString& name : names) {
        ASSERT_TRUE(QDir().mkpath(tree + "/" + name));
        copyPhoto("cat.jpg", tree + "/" + name + "/2 second.jpg");
        copyPhoto("cat16.tif", tree + "/" + name + "/1 first.tif");
    }
    ASSERT_TRUE(QDir().mkpath(tree + "/Nothing here/deeper/still deeper"));

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.navigateToPath(" + quoted(tree) + ")", "0"))
        << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.currentFolder()", tree));
    // The folders as the grid hands its folder cells over.
    QStringList folders;
    for (const QString& name : names)
        folders << quoted(tree + "/" + name);
    folders << quoted(tree + "/Nothing here");
    ASSERT_EQ(ask("BRController.discoverFolderPreviewsOfPaths([" + folders.join(',') + "])"), "4");
    for (const QString& name : names)
        EXPECT_TRUE(waitFor("BRController.folderPreviewPhotoPath(" + quoted(tree + "/" + name) + ")",
                            tree + "/" + name + "/1 first.tif", 30000))
            << name.toStdString() << ": "
            << ask("BRController.folderPreviewPhotoPath(" + quoted(tree + "/" + name) + ")").toStdString();
    EXPECT_EQ(ask("BRController.folderPreviewPhotoPath(" + quoted(tree + "/Nothing here") + ")"), "");
    quit(app);
}

} // namespace
