// Preview upkeep in the real application through the test route: a folder
// shown in the grid is watched; photos deleted and rewritten in it on disk
// leave the disk caches and reach the watcher's callback once, one delay
// after the burst; leaving the folder forgets it. A photo written in two
// steps, or replaced by another picture of its name, shows its new picture
// in its cell by itself. The folders of a real tree handed to the discovery
// get their first photo as their preview photo.

#include "apphost.h"
#include "apppixels.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using apptest::ask;
using apptest::folderUnderTmp;
using apptest::meanRGB;
using apptest::quit;
using apptest::quoted;
using apptest::screenshot;
using apptest::waitFor;

QString fixture(const QString& name) {
    return qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/" + name;
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One open, write and close, as a shell's redirection does.
bool writeBytes(const QString& path, const QByteArray& bytes, bool append) {
    QFile file(path);
    if (!file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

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
    ASSERT_TRUE(waitFor("BRController.currentFolder()", shoot))
        << ask("BRController.currentFolder()").toStdString() << AppHost::logText().toStdString();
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

// What another program does to a shown folder's photos: a new JPEG copied
// in two parts some seconds apart (its first decode fails on the part), and
// a shown photo overwritten with another picture of the same size (nothing
// the catalog reads of it changes). Each cell comes to show the whole new
// picture without the user asking for it.
TEST(ScaloraPreviewWatch, APhotoWrittenInStepsOrReplacedShowsItsNewPicture) {
    startQuietly();
    const QString shoot = folderUnderTmp("preview watch/Steps");
    const QString shown = shoot + "/a.jpg";
    copyPhoto("sky_rocket.jpg", shown);

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.navigateToPath(" + quoted(shoot) + ")", "0"))
        << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.currentFolder()", shoot));
    ASSERT_TRUE(
        waitFor("BRController.previewWatchState().watched.indexOf(" + quoted(shoot) + ") >= 0", "true"));
    const QString cell = folderUnderTmp("preview watch cells") + "/cell.png";
    // How far the cell's picture is from a picture, channel by channel at
    // most (a large number while the cell has none).
    auto distance = [&](const QString& photo, const QImage& picture) {
        if (ask("BRController.saveGridThumbnail(" + quoted(photo) + ", " + quoted(cell) + ")") != "true")
            return 1000.0;
        const QList<double> has = meanRGB(QImage(cell)), wanted = meanRGB(picture);
        double most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(has[c] - wanted[c]));
        return most;
    };
    auto showsSoon = [&](const QString& photo, const QImage& picture) {
        for (int attempt = 0; attempt < 150; ++attempt) {
            if (distance(photo, picture) < 12) return true;
            QThread::msleep(200);
        }
        return false;
    };
    const QImage rocket(fixture("sky_rocket.jpg")), coffee(fixture("sky_coffee.jpg")),
        chelsea(fixture("sky_chelsea.jpg"));
    ASSERT_FALSE(rocket.isNull() || coffee.isNull() || chelsea.isNull());
    ASSERT_EQ(rocket.size(), coffee.size());
    ASSERT_TRUE(showsSoon(shown, rocket)) << distance(shown, rocket);
    ASSERT_GT(distance(shown, coffee), 20) << "the two pictures tell apart";

    const QByteArray whole = bytesOf(fixture("sky_chelsea.jpg"));
    const QString copied = shoot + "/copied.jpg";
    ASSERT_TRUE(writeBytes(copied, whole.left(whole.size() / 3), false));
    QThread::msleep(4000); // the copy stalls; its first part is shown meanwhile
    ASSERT_TRUE(writeBytes(copied, whole.mid(whole.size() / 3), true));
    EXPECT_TRUE(showsSoon(copied, chelsea))
        << "the cell of a photo written in two steps: " << distance(copied, chelsea) << "\n"
        << AppHost::logText().toStdString();
    screenshot("preview-watch-two-steps.png");

    ASSERT_TRUE(writeBytes(shown, bytesOf(fixture("sky_coffee.jpg")), false));
    EXPECT_TRUE(showsSoon(shown, coffee))
        << "the cell of a photo replaced by another picture: " << distance(shown, coffee) << "\n"
        << AppHost::logText().toStdString();
    screenshot("preview-watch-replaced.png");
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
