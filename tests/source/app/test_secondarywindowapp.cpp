// Dual mode in the real application, through the test route, over a folder
// of real photos: the second window shows and hides, never shows the same
// kind of view as the main window, shares its selection both ways, takes
// its own label keys as edits of its selection, steps aside for the resize
// module and comes back, and is back with its place and grid zoom at the
// next start. With SCALORA_SHOTS_DIR both windows are photographed.

#include "apphost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include "vx/framework/VXExploreItem.h"

namespace {

using apptest::ask;
using apptest::quit;
using apptest::waitFor;

QString windowJsList(const QStringList& paths) {
    QStringList quoted;
    for (const QString& p : paths)
        quoted << "'" + p + "'";
    return "[" + quoted.join(',') + "]";
}

int windowSidecarRating(const QString& photo) {
    VXExploreMetadataProperties sidecar;
    if (VXExploreMetadataReadSidecar(QFile::encodeName(photo).toStdString(), &sidecar) != kVXNoErr)
        return -100;
    return sidecar.rating;
}

// One field of BRController.dualModeState().
QString field(int index) {
    return QString("BRController.dualModeState().split('|')[%1]").arg(index);
}

void shoot(const QString& name) {
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (shots.isEmpty()) return;
    QDir().mkpath(shots);
    EXPECT_EQ(ask("BRController.grabDualMode('" + shots + "/dual-" + name + ".png')"), "true");
    EXPECT_EQ(ask("grabWindow('" + shots + "/main-" + name + ".png')"), "true");
    if (qEnvironmentVariable("SCALORA_TEST_APP_PLATFORM") == "xcb") {
        QThread::msleep(500);
        QProcess::execute("import", {"-window", "root", shots + "/screen-" + name + ".png"});
    }
}

TEST(ScaloraDualMode, TheSecondWindowSharesTheSelectionAvoidsTheMainViewAndComesBack) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.setValue("BrowseDoAutoAdvance", false);
    ini.setValue("SecondaryDisplayVisible", false);
    ini.remove("SecondaryDisplayWindowGeometry");
    ini.setValue("SecondaryDisplayWindowState", 0);
    ini.sync();
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    root.mkpath("dual/shoot");
    const QString folder = root.filePath("dual/shoot");
    const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    QStringList photos;
    for (int i = 0; i < 4; ++i) {
        photos << folder + QString("/IMG_%1.jpg").arg(i);
        ASSERT_TRUE(QFile::copy(fixtures + "cat.jpg", photos.last()));
    }
    photos << folder + "/IMG_4.tif";
    ASSERT_TRUE(QFile::copy(fixtures + "cat16.tif", photos.last()));

    QString geometry;
    {
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRController.openFolderInGrid('" + folder + "')", "5"))
            << AppHost::logText().toStdString();
        EXPECT_EQ(ask("BRController.dualModeState()"), "0");
        // Browse reopens on the view it was left in, which an earlier run in
        // this profile may have left elsewhere: the grid first.
        ASSERT_EQ(ask("BRController.switchToViewMode(0)"), "true");
        ASSERT_TRUE(waitFor("BRController.viewMode()", "0"));

        // Dual mode on: the main window shows its grid, so the second
        // window starts on the detail page.
        ASSERT_EQ(ask("BRController.showDualMode(true)"), "true") << AppHost::logText().toStdString();
        EXPECT_TRUE(waitFor(field(0) + " + ' ' + " + field(1), "1 1"))
            << ask("BRController.dualModeState()").toStdString();

        // Photos picked in the main window are picked in both; the detail
        // page follows the most-selected photo.
        ASSERT_EQ(ask("BRController.selectPaths(" + windowJsList({photos[1]}) + ")"), "1");
        EXPECT_TRUE(waitFor(field(3), "IMG_1.jpg")) << ask("BRController.dualModeState()").toStdString();
        EXPECT_EQ(ask(field(2)), "1");
        QThread::msleep(800);
        shoot("detail");

        // The main window opens its detail view: the second goes to its grid.
        ASSERT_EQ(ask("BRController.switchToViewMode(1)"), "true");
        EXPECT_TRUE(waitFor(field(1), "0")) << ask("BRController.dualModeState()").toStdString();
        ASSERT_EQ(ask("BRController.switchToViewMode(0)"), "true");

        // Picked in the second window: picked in the main window.
        ASSERT_EQ(
            ask("BRController.dualModeSelectPaths(" + windowJsList({photos[0], photos[2], photos[3]}) + ")"),
            "3");
        EXPECT_TRUE(waitFor("BRController.selectedCount()", "3"));
        EXPECT_EQ(ask("BRController.statusText()"), "3 Selected - 5 Total");
        EXPECT_TRUE(waitFor(field(4), "3 Selected - 5 Total"))
            << ask("BRController.dualModeState()").toStdString();

        // The context menu of the resize product over photos: the label
        // entries and Rotate, all on.
        const QString menu = ask("BRController.dualModeMenuEntries().join(';')");
        EXPECT_TRUE(menu.contains("Edit Capture Date...=1")) << menu.toStdString();
        EXPECT_TRUE(menu.contains("Rating=1")) << menu.toStdString();
        EXPECT_TRUE(menu.contains("Rotate=1")) << menu.toStdString();
        EXPECT_FALSE(menu.contains("Reset All Settings")) << menu.toStdString();

        // The main window is back on its grid, so the second one shows the
        // detail page; when the second window goes to its grid, the main
        // window leaves its grid for the detail view.
        EXPECT_EQ(ask(field(1)), "1");
        ASSERT_EQ(ask("BRController.dualModeShowView(0)"), "true");
        EXPECT_TRUE(waitFor("BRController.viewMode()", "1")) << ask("BRController.viewMode()").toStdString();

        // A label key of the second window: one edit of its selection.
        EXPECT_EQ(ask("BRController.dualModePressShortcut('4')"), "true");
        EXPECT_TRUE(waitFor("BRController.browseUndoCount()", "1"));
        for (int i : {0, 2, 3})
            EXPECT_EQ(windowSidecarRating(photos[i]), 4) << i;
        EXPECT_EQ(windowSidecarRating(photos[1]), -100);
        QThread::msleep(800);
        shoot("grid");

        // Escape shows the grid, never closes the window.
        ASSERT_EQ(ask("BRController.dualModeShowView(1)"), "true");
        EXPECT_EQ(ask("BRController.dualModePressShortcut('Esc')"), "true");
        EXPECT_TRUE(waitFor(field(0) + " + ' ' + " + field(1), "1 0"));

        // The resize module: the window steps aside and comes back.
        EXPECT_EQ(ask("BRController.editSingleImagePath('" + photos[0] + "')"), "0")
            << AppHost::logText().toStdString();
        EXPECT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
        EXPECT_TRUE(waitFor(field(0), "0")) << ask("BRController.dualModeState()").toStdString();
        ask("GXPlugin.OnCancel()");
        EXPECT_TRUE(waitFor("GXPlugin.isModuleActive()", "false"));
        EXPECT_TRUE(waitFor(field(0) + " + ' ' + " + field(1), "1 0"))
            << ask("BRController.dualModeState()").toStdString();

        // Its place and zoom are kept for the next start.
        EXPECT_EQ(ask("BRController.dualModeSetGridColumns(5)"), "true");
        ask("BRController.dualModeMoveTo(120, 90)");
        QThread::msleep(300);
        geometry = ask("BRController.dualModeGeometry().slice(0, 4).join(',')");
        quit(app);
    }
    QSettings after(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    EXPECT_TRUE(after.value("SecondaryDisplayVisible").toBool());
    EXPECT_EQ(after.value("SecondaryDisplayGridViewZoom").toInt(), 5);
    {
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
        EXPECT_TRUE(waitFor(field(0), "1")) << ask("BRController.dualModeState()").toStdString();
        EXPECT_EQ(ask(field(5)), "5");
        EXPECT_EQ(ask("BRController.dualModeGeometry().slice(0, 4).join(',')"), geometry);
        // Turned off by the user: stored, and the next start keeps it off.
        EXPECT_EQ(ask("BRController.showDualMode(false)"), "true");
        EXPECT_EQ(ask(field(0)), "0");
        quit(app);
    }
    QSettings last(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    EXPECT_FALSE(last.value("SecondaryDisplayVisible").toBool());
}

// The crumbs of a folder opened as a user opens it: the same trail in both
// windows, the second window's detail page closing it with its photo, and
// a crumb of the second window opening its folder in the main window.
TEST(ScaloraDualMode, BothWindowsShowTheFoldersTrailAndTheSecondOneItsPhoto) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.setValue("SecondaryDisplayVisible", false);
    ini.remove("SecondaryDisplayWindowGeometry");
    ini.setValue("SecondaryDisplayWindowState", 0);
    ini.sync();
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    QDir(root.filePath("dual crumbs")).removeRecursively();
    root.mkpath("dual crumbs/Trip");
    const QString parent = QDir::cleanPath(root.filePath("dual crumbs"));
    const QString folder = parent + "/Trip";
    const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(QFile::copy(fixtures + "cat.jpg", folder + QString("/IMG_%1.jpg").arg(i)));
    const QStringList trail = folder.split('/', Qt::SkipEmptyParts);
    const QString crumbsOnly =
        "BRController.dualModeBreadcrumbTexts().filter(function(t) { return t[0] != '+'; }).join('|')";

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.navigateToPath('" + folder + "')", "0"));
    ASSERT_TRUE(waitFor("BRController.currentFolder()", folder));
    // The main window on its grid, whatever view an earlier run left.
    ASSERT_TRUE(waitFor("BRController.switchToViewMode(0) && BRController.viewMode()", "0"));
    EXPECT_TRUE(waitFor("BRController.breadcrumbTexts().join('|')", trail.join('|')))
        << ask("BRController.breadcrumbTexts().join('|')").toStdString();

    ASSERT_EQ(ask("BRController.showDualMode(true)"), "true") << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor(field(0) + " + ' ' + " + field(1), "1 1"))
        << ask("BRController.dualModeState()").toStdString();
    ASSERT_EQ(ask("BRController.selectPaths(" + windowJsList({folder + "/IMG_1.jpg"}) + ")"), "1");
    EXPECT_TRUE(waitFor(crumbsOnly, trail.join('|') + "|IMG_1.jpg")) << ask(crumbsOnly).toStdString();
    EXPECT_EQ(ask("BRController.breadcrumbTexts().join('|')"), trail.join('|'));
    QThread::msleep(800);
    shoot("crumbs");

    // The parent's crumb in the second window opens the parent in the main
    // window. The second window left its detail page for its grid (so the
    // main window showed its detail view) and, once the main window is back
    // on its grid in the parent, shows its detail page again: empty, as the
    // parent holds no photo, and not the photo of the folder left behind.
    ASSERT_EQ(ask("BRController.dualModeClickBreadcrumb(" + QString::number(trail.size() - 2) + ")"), "true");
    EXPECT_TRUE(waitFor("BRController.currentFolder()", parent));
    EXPECT_TRUE(waitFor("BRController.viewMode()", "0"));
    EXPECT_TRUE(waitFor(field(1) + " + '|' + " + field(3), "1|"))
        << ask("BRController.dualModeState()").toStdString();
    const QString parentTrail = trail.mid(0, trail.size() - 1).join('|');
    EXPECT_TRUE(waitFor("BRController.breadcrumbTexts().join('|')", parentTrail));
    EXPECT_TRUE(waitFor(crumbsOnly, parentTrail)) << ask(crumbsOnly).toStdString();
    EXPECT_EQ(ask("BRController.showDualMode(false)"), "true");
    quit(app);
}

} // namespace
