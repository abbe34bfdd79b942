// The browse controller's quick tags in the real application, through the
// test route: with nothing selected the rating, label and like menus change
// nothing and leave no undo step (auto-advance on or not); over a folder of
// real photos (one with a sidecar of its own) five selected photos are
// rated in one step, written to their XMP sidecars and put back by one undo.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QThread>

#include <QDir>
#include <QFile>
#include <QSettings>

#include "../../../bench/support/benchphoto.h"
#include "vx/framework/VXExploreItem.h"

namespace {

using apptest::ask;
using apptest::quit;
using apptest::waitFor;

TEST(ScaloraBrowseTags, AnEmptySelectionIsCountedAndEditsNothing) {
    apptest::freshProfile();
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.setValue("BrowseDoAutoAdvance", true);
    ini.sync();
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    // A new user starts on the machine's first volume, which may hold photos:
    // the rating and label below must never reach one of them, so the test
    // works in an empty folder of its own.
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    root.mkpath("tags-empty");
    ASSERT_EQ(ask("BRController.navigateToPath(" + apptest::quoted(root.filePath("tags-empty")) + ")"), "0");
    ASSERT_TRUE(waitFor("BRController.selectedCount()", "0"));
    EXPECT_EQ(ask("BRController.selectedCount()"), "0");
    EXPECT_EQ(ask("BRController.rateSelectionFromMenu(3)"), "false");
    EXPECT_EQ(ask("BRController.labelSelectionFromMenu('Red')"), "false");
    EXPECT_EQ(ask("BRController.likeSelectionFromMenu('Like')"), "false");
    EXPECT_EQ(ask("BRPlugin.undoCount()"), "0");
    EXPECT_EQ(ask("BRController.undoBrowse()"), "false");
    quit(app);
}

// The rating the XMP sidecar beside a photo holds (-100: no sidecar).
int sidecarRating(const QString& photo) {
    VXExploreMetadataProperties sidecar;
    if (VXExploreMetadataReadSidecar(QFile::encodeName(photo).toStdString(), &sidecar) != kVXNoErr)
        return -100;
    return sidecar.rating;
}

QString jsList(const QStringList& paths) {
    QStringList quoted;
    for (const QString& p : paths)
        quoted << "'" + p + "'";
    return "[" + quoted.join(',') + "]";
}

TEST(ScaloraBrowseTags, FiveRealPhotosAreRatedInOneStepIntoTheirSidecarsAndOneUndoPutsThemBack) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.setValue("BrowseDoAutoAdvance", false);
    ini.sync();
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    root.mkpath("tags/shoot");
    const QString folder = root.filePath("tags/shoot");
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    QStringList photos;
    for (int i = 0; i < 6; ++i) {
        photos << folder + QString("/IMG_%1.jpg").arg(i);
        ASSERT_TRUE(QFile::copy(source, photos.last()));
    }
    // A sidecar another application left: two stars already.
    VXExploreMetadataProperties earlier;
    earlier.rating = 2;
    ASSERT_EQ(VXExploreMetadataWriteSidecar(QFile::encodeName(photos[1]).toStdString(), earlier), kVXNoErr);

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    // The start-up opens its own first folder under the shared progress; the
    // grid answers busy until that ends.
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid('" + folder + "')", "6"))
        << AppHost::logText().toStdString();
    ASSERT_EQ(ask("BRController.selectPaths(" + jsList(photos.mid(0, 5)) + ")"), "5");
    EXPECT_EQ(ask("BRController.statusText()"), "5 Selected - 6 Total");

    EXPECT_EQ(ask("BRController.rateSelectionFromMenu(4)"), "true") << AppHost::logText().toStdString();
    EXPECT_EQ(ask("BRController.browseUndoCount()"), "1");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sidecarRating(photos[i]), 4) << i;
    // What the user sees now, when asked for (SCALORA_SHOTS_DIR).
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (!shots.isEmpty()) {
        EXPECT_EQ(ask("grabWindow('" + shots + "/browse-rated.png')"), "true");
    }
    EXPECT_EQ(sidecarRating(photos[5]), -100); // not selected: no sidecar written

    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_EQ(sidecarRating(photos[0]), 0);
    EXPECT_EQ(sidecarRating(photos[1]), 2);
    quit(app);
}

// The detail view in the real application: a photo opened from the grid
// shows at fit size, an arrow step shows the next one, Escape goes back to
// the grid.
TEST(ScaloraBrowseDetail, APhotoOpenedFromTheGridShowsAtFitSizeAndStepsToTheNext) {
    apptest::freshProfile();
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    const QString folder = root.filePath("detail/shoot");
    QDir(folder).removeRecursively();
    root.mkpath("detail/shoot");
    const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    ASSERT_TRUE(QFile::copy(fixtures + "cat.jpg", folder + "/a_cat.jpg"));
    ASSERT_TRUE(QFile::copy(fixtures + "cat16.tif", folder + "/b_cat16.tif"));

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid('" + folder + "')", "2"))
        << AppHost::logText().toStdString();
    ASSERT_EQ(ask("BRController.selectPaths(['" + folder + "/a_cat.jpg'])"), "1");
    EXPECT_EQ(ask("BRController.detailViewState()"), "");
    ASSERT_EQ(ask("BRController.openDetailViewOnSelection()"), "true") << AppHost::logText().toStdString();
    // Zoom state 2 (fit) with a rendered or view-sized preview on screen.
    EXPECT_TRUE(waitFor("BRController.detailViewState().split(' ').slice(0, 2).join(' ')", "a_cat.jpg 2"))
        << ask("BRController.detailViewState()").toStdString() << AppHost::logText().toStdString();
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (!shots.isEmpty()) {
        EXPECT_EQ(ask("grabWindow('" + shots + "/browse-detail.png')"), "true");
    }
    EXPECT_EQ(ask("BRController.selectPaths(['" + folder + "/b_cat16.tif'])"), "1");
    EXPECT_TRUE(waitFor("BRController.detailViewState().split(' ').slice(0, 2).join(' ')", "b_cat16.tif 2"))
        << ask("BRController.detailViewState()").toStdString();
    // The window's view buttons: both photos side by side, then the grid.
    ASSERT_EQ(ask("BRController.selectPaths(['" + folder + "/a_cat.jpg', '" + folder + "/b_cat16.tif'])"),
              "2");
    EXPECT_EQ(ask("BRController.switchToViewMode(3)"), "true") << AppHost::logText().toStdString();
    EXPECT_EQ(ask("BRController.detailViewState()"), "");
    // Both photos are compared and each reaches its fit render.
    EXPECT_TRUE(waitFor("BRController.compareViewState()", "a_cat.jpg:2 b_cat16.tif:2"))
        << ask("BRController.compareViewState()").toStdString();
    if (!shots.isEmpty()) {
        EXPECT_EQ(ask("grabWindow('" + shots + "/browse-compare.png')"), "true");
    }
    EXPECT_EQ(ask("BRController.switchToViewMode(0)"), "true");
    // The map view shows the selection on the map page.
    EXPECT_EQ(ask("BRController.switchToViewMode(4)"), "true");
    if (!shots.isEmpty()) {
        // The page and its tiles draw in their own time; a picture only.
        QThread::msleep(5000);
        EXPECT_EQ(ask("grabWindow('" + shots + "/browse-map.png')"), "true")
            << AppHost::logText().toStdString();
    }
    quit(app);
}

} // namespace

// The compare view's zoom slider dragged as a hand does, with the zoom
// locked across the photos: every compared photo follows each move without
// a render, and the release renders each once at the final magnification.
TEST(ScaloraBrowseCompare, DraggingTheZoomSliderMovesEveryPhotoAndRendersOnceAtTheRelease) {
    apptest::freshProfile();
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.setValue("BrowseCompareViewLockPanZoom", true);
    ini.sync();
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    root.mkpath("compare/shoot");
    const QString folder = root.filePath("compare/shoot");
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << QString("'%1/photo %2.jpg'").arg(folder).arg(i);
        ASSERT_TRUE(benchphoto::writeJpeg(QString("%1/photo %2.jpg").arg(folder).arg(i), 3000, 2000));
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid('" + folder + "')", "3"));
    ASSERT_EQ(ask("BRController.selectPaths([" + paths.join(", ") + "])"), "3");
    ASSERT_EQ(ask("BRController.switchToViewMode(3)"), "true") << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.compareViewState()", "photo 0.jpg:2 photo 1.jpg:2 photo 2.jpg:2"))
        << ask("BRController.compareViewState()").toStdString();
    const QString state = "BRController.compareViewZoomState()";
    // The photos finish loading in steps (fit size, then what the filmstrip
    // and the catalog bring in after): the drag starts once nothing has been
    // drawn for a second.
    QString before = ask(state);
    for (int i = 0; i < 30; ++i) {
        QThread::msleep(1000);
        const QString now = ask(state);
        if (now == before) break;
        before = now;
    }
    const int renders = before.split(' ').value(1).toInt();

    ASSERT_EQ(ask("BRController.pressZoomSlider()"), "true");
    for (int value : {40, 60, 80})
        ASSERT_EQ(ask(QString("BRController.moveZoomSlider(%1)").arg(value)), "true");
    EXPECT_EQ(ask(state).toStdString(), QString("renders %1 80%z 80%z 80%z").arg(renders).toStdString());
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (!shots.isEmpty()) {
        // The view draws in its own time; a longer pause lets a picture of
        // the whole screen be taken from outside mid-drag.
        QThread::msleep(qEnvironmentVariableIntValue("SCALORA_SHOT_PAUSE_MS") + 500);
        EXPECT_EQ(ask("grabWindow('" + shots + "/compare-slider-drag.png')"), "true");
    }
    ASSERT_EQ(ask("BRController.moveZoomSlider(120)"), "true");
    ASSERT_EQ(ask("BRController.releaseZoomSlider()"), "true");
    EXPECT_EQ(ask(state).toStdString(), QString("renders %1 120% 120% 120%").arg(renders + 3).toStdString());
    if (!shots.isEmpty()) EXPECT_EQ(ask("grabWindow('" + shots + "/compare-slider-release.png')"), "true");
    quit(app);
}
