// The time-lapse in the suite, as a new user's application runs it: photos
// of a moving subject opened in the grid and selected, File > "Create
// Time-lapse..." enabled and triggered, the options dialog answered through
// the dialog seam (its settings remembered), the movie built under the
// modal progress beside the first photo and read back; a second movie from
// the test route in the background takes the next free name; a single
// photo is refused with the menu item greyed.

#include "apphost.h"
#include "apptestfiles.h"
#include "moviereader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/types.h>

using namespace apptest;

namespace {

void writeFrame(const QString& path, int i) {
    QImage image(640, 480, QImage::Format_RGB888);
    image.fill(QColor(40, 90, 150));
    QPainter painter(&image);
    painter.fillRect(40 + i * 60, 200, 80, 80, QColor(240, 200, 40));
    painter.end();
    ASSERT_TRUE(image.save(path, "JPEG", 90)) << path.toStdString();
}

QJsonObject json(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

TEST(TimelapseApp, TheMenuItemAndTheDialogBuildTheMovieBesideTheFirstPhoto) {
    freshProfile();
    const QString folder = folderUnderTmp("TimelapseTrip");
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        paths << QString("%1/shot%2.jpg").arg(folder).arg(i);
        writeFrame(paths.last(), i);
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(folder) + ")", "6", 60000));

    // One photo: the item is greyed.
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(paths[0]) + "])"), "1");
    EXPECT_EQ(ask("(BRMenus.refreshMenu(0), BRMenus.itemState(18))"), "- v");

    ASSERT_TRUE(
        waitFor("(function() { BRController.selectAll(); return BRController.selectedCount(); })()", "6"));
    EXPECT_EQ(ask("(BRMenus.refreshMenu(0), BRMenus.itemState(18))"), "e v");
    // The dialog's answer: 720p H.264 at 25 frames per second.
    const QString params =
        "JSON.stringify({logging: 1, inputType: 2, letterbox: false, resolution: 1, quality: 2, "
        "framerate: 2, detectCameraMovement: false, background: false, codec: 1, "
        "timeDilation: 1, reduceFlicker: false})";
    ask("SXMainWindow.files.answerValueDialogs([" + params + "])");
    ASSERT_EQ(ask("BRMenus.triggerItem(18)"), "true");
    const QString movie = folder + "/shot0.mp4";
    ASSERT_TRUE(waitFor("SXMainWindow.files.takeShownDialogs().indexOf('Time-Lapse Options') >= 0", "true"));
    // The build runs under the modal progress after the dialog: the movie
    // is put in place (in one rename) once it ended.
    for (int i = 0; i < 600 && !QFileInfo::exists(movie); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(QFileInfo::exists(movie)) << AppHost::logText().toStdString();
    const scalora_test::MovieFacts m = scalora_test::readMovie(movie);
    EXPECT_EQ(m.codec, AV_CODEC_ID_H264);
    EXPECT_EQ(m.width, 1280);
    EXPECT_EQ(m.height, 720);
    EXPECT_EQ(m.frames, 6);
    EXPECT_NEAR(m.duration, 6 / 25.0, 0.02);

    // The dialog's settings are remembered: the next one starts with them.
    // A background build from the test route at speed 2 takes the next
    // free name and leaves nothing else behind.
    const QString list = "[" + quoted(paths[0]) + "," + quoted(paths[1]) + "," + quoted(paths[2]) + "]";
    const QJsonObject second = json(ask("BRController.createTimelapse(" + list + ", " + quoted(paths[0]) +
                                        ", JSON.stringify({resolution: 1, framerate: 2, codec: 1, quality: "
                                        "3, timeDilation: 2, background: true, "
                                        "inputType: 2}))"));
    ASSERT_EQ(second.value("result").toInt(-1), 0) << AppHost::logText().toStdString();
    EXPECT_EQ(second.value("path").toString(), folder + "/shot0 1.mp4");
    EXPECT_EQ(scalora_test::readMovie(second.value("path").toString()).frames, 6);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 8);
    quit(app);
}

TEST(TimelapseApp, AFrameCarriesItsPhotosEditSettings) {
    freshProfile();
    const QString folder = folderUnderTmp("TimelapseEdited");
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << QString("%1/shot%2.jpg").arg(folder).arg(i);
        writeFrame(paths.last(), i);
    }
    AppHost app({folder});
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true"));
    ASSERT_TRUE(waitFor("BRController.currentFolder()", folder));
    // The middle photo made much brighter in the edit module.
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(paths[1]) + "])"), "1");
    ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Edit')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000)) << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleColorTone')"), "0") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 1)"), "0");
    ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Browse')"), "true");
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true"));
    ASSERT_NE(ask("PCPlugin.storedSettings(" + quoted(paths[1]) + ")"), "none");

    const QString list = "[" + quoted(paths[0]) + "," + quoted(paths[1]) + "," + quoted(paths[2]) + "]";
    for (int input : {2, 1}) {
        SCOPED_TRACE(input);
        const QJsonObject built = json(ask("BRController.createTimelapse(" + list + ", " + quoted(paths[0]) +
                                           QString(", JSON.stringify({resolution: 1, framerate: 1, codec: 1, "
                                                   "quality: 3, timeDilation: 1, inputType: %1}))")
                                               .arg(input)));
        ASSERT_EQ(built.value("result").toInt(-1), 0) << AppHost::logText().toStdString();
        const scalora_test::MovieFacts m = scalora_test::readMovie(built.value("path").toString());
        ASSERT_EQ(m.frames, 3);
        // The edited frame is far brighter than its unedited neighbours.
        EXPECT_GT(m.lumaMeans[1], m.lumaMeans[0] + 15);
        EXPECT_GT(m.lumaMeans[1], m.lumaMeans[2] + 15);
    }
    quit(app);
}

// SIGTERM while a long movie is being made (300 frames, half a minute of
// work): the build stops at its next frame, the program quits in order,
// and neither a movie nor its hidden working folder is left (the quit
// waited for the whole movie and put it in place).
TEST(TimelapseApp, ASignalDuringALongMovieStopsItAndLeavesNothingBehind) {
    freshProfile();
    const QString folder = folderUnderTmp("TimelapseLong");
    QStringList paths;
    writeFrame(folder + "/shot000.jpg", 0);
    for (int i = 1; i < 300; ++i) {
        paths << QString("%1/shot%2.jpg").arg(folder).arg(i, 3, 10, QChar('0'));
        ASSERT_TRUE(QFile::copy(folder + "/shot000.jpg", paths.last()));
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(folder) + ")", "300", 120000));
    ASSERT_TRUE(
        waitFor("(function() { BRController.selectAll(); return BRController.selectedCount(); })()", "300"));
    const QString params =
        "JSON.stringify({logging: 1, inputType: 2, letterbox: false, resolution: 2, quality: 3, "
        "framerate: 2, detectCameraMovement: false, background: false, codec: 1, "
        "timeDilation: 1, reduceFlicker: false})";
    ask("SXMainWindow.files.answerValueDialogs([" + params + "])");
    // The signal comes as the build begins (the menu item runs the build
    // before it answers: the signal is sent beside it, once the log says
    // the frames are being made).
    const pid_t pid = pid_t(app.process().processId());
    std::atomic<bool> sent{false};
    std::thread signaller([&] {
        for (int i = 0; i < 6000 && !AppHost::logText().contains("Timelapse: Using 300 photos."); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sent = ::kill(pid, SIGTERM) == 0;
    });
    ask("BRMenus.triggerItem(18)");
    signaller.join();
    ASSERT_TRUE(sent.load());
    ASSERT_TRUE(app.process().waitForFinished(120000));
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(QFileInfo::exists(folder + "/shot000.mp4")) << "the movie was finished before the quit";
    // The photos, and nothing else (no movie, no hidden working folder).
    EXPECT_EQ(
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
        300);
}
