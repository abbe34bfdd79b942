// Browse navigation in the real application through the test route: a
// folder path, a photo's path (its folder, then the detail view), a top
// level from its tile, and going up one folder; a round trip through the
// resize module and a restart come back to the same folder, selection and
// view; the folder in the grid under the options bar with the filter pane
// open, as a picture when asked for one.
#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

using apptest::ask;
using apptest::quit;
using apptest::quoted;
using apptest::waitFor;

void prepareSettings() {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
}

QString run(const QString& script) {
    return AppHost::runScript("nav.js", script + "\nsuccess = true;\n", AppHost::testToken())
        .value("Test Message");
}

// A script list literal of paths.
QString quotedList(const QStringList& paths);

QString makeNavFolder(const QString& name) {
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    QDir(root.filePath(name)).removeRecursively();
    root.mkpath(name + "/inner");
    return QDir::cleanPath(root.filePath(name));
}

void writeNavPhoto(const QString& path) {
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(source, path)) << source.toStdString();
}

// A script string literal of a path.
QString quotedList(const QStringList& paths) {
    QStringList items;
    for (const QString& path : paths)
        items << quoted(path);
    return "[" + items.join(",") + "]";
}

} // namespace

TEST(ScaloraBrowseNavigation, OpensPathsPhotosTopLevelsAndGoesUp) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    const QString folder = makeNavFolder("nav shots");
    writeNavPhoto(folder + "/one.jpg");
    writeNavPhoto(folder + "/inner/two.jpg");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));

    EXPECT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    EXPECT_EQ(ask("BRController.navigationState()"), "2 1 " + folder);
    EXPECT_EQ(ask("BRController.navigateToPath(" + quoted(folder + "/inner/two.jpg") + ")"), "0");
    EXPECT_EQ(ask("BRController.navigationState()"), "2 1 " + folder + "/inner");
    EXPECT_TRUE(ask("BRController.detailViewState()").startsWith("two.jpg"));
    EXPECT_EQ(ask("BRController.navigateUp()"), "0");
    EXPECT_EQ(ask("BRController.navigationState()"), "2 1 " + folder);
    EXPECT_EQ(ask("BRController.runTile('showTopCatalogs')"), "0");
    EXPECT_TRUE(ask("BRController.navigationState()").startsWith("5 4"))
        << ask("BRController.navigationState()").toStdString();
    // A path that does not exist: a code, the grid stays where it is.
    EXPECT_NE(ask("BRController.navigateToPath(" + quoted(folder + "/gone") + ")"), "0");
    EXPECT_TRUE(ask("BRController.navigationState()").startsWith("5 4"));
    quit(app);
}

// Leave browse in the detail view with a photo selected, resize that photo
// and press Done: browse comes back on the same folder, selection and view,
// the saved file in the grid beside its original; a restart comes back to
// the same place again.
TEST(ScaloraBrowseNavigation, ARoundTripThroughResizeAndARestartComeBackToTheSamePlace) {
    prepareSettings();
    const QString folder = makeNavFolder("round trip");
    for (const char* name : {"one.jpg", "two.jpg", "three.jpg"})
        writeNavPhoto(folder + "/" + name);
    const QString photo = folder + "/two.jpg";
    QString state, selection, mode;
    {
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
        ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
        ASSERT_EQ(ask("BRController.selectPaths(" + quotedList({photo}) + ")"), "1");
        ASSERT_EQ(ask("BRController.switchToViewMode(1)"), "true");
        state = ask("BRController.navigationState()");
        EXPECT_EQ(state, "2 1 " + folder);

        // The photo goes to the resize module as a second start hands it
        // over; Done writes the resized copy beside it.
        AppHost second({"--plugin=" + apptest::kResizeModule, photo}, folder);
        second.waitForExit(60000);
        ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
        EXPECT_EQ(ask("BRPlugin.isModuleActive()"), "false");
        run("GXPlugin.setOutputWidthPercent(50); GXPlugin.OnApply();");
        ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();

        // The same folder, selection and view; the saved file is in the
        // grid beside its original.
        EXPECT_EQ(ask("BRController.navigationState()"), state);
        EXPECT_EQ(ask("BRController.selectedPaths().join('|')"), photo);
        EXPECT_EQ(ask("BRController.viewMode()"), "1");
        EXPECT_TRUE(ask("BRController.detailViewState()").startsWith("two.jpg"))
            << ask("BRController.detailViewState()").toStdString();
        QStringList files = QDir(folder).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 4) << files.join(", ").toStdString();
        for (const char* name : {"one.jpg", "two.jpg", "three.jpg"})
            files.removeAll(name);
        const QString saved = folder + "/" + files.value(0);
        EXPECT_TRUE(waitFor("BRController.selectPaths(" + quotedList({saved}) + ")", "1"))
            << saved.toStdString();
        EXPECT_TRUE(ask("BRController.detailViewState()").startsWith(files.value(0)))
            << ask("BRController.detailViewState()").toStdString();
        selection = ask("BRController.selectedPaths().join('|')");
        mode = ask("BRController.viewMode()");
        quit(app);
    }
    // The next run opens where this one ended.
    AppHost again;
    ASSERT_TRUE(again.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    EXPECT_TRUE(waitFor("BRController.navigationState()", state)) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("BRController.selectedPaths().join('|')"), selection);
    EXPECT_EQ(ask("BRController.viewMode()"), mode);
    quit(again);
}

// A folder in the grid under the options bar, the filter pane open beside
// it and a sort chosen in the window's box; the picture is written when one
// is asked for (SCALORA_SHOTS_DIR; a real window with
// SCALORA_TEST_APP_PLATFORM=xcb).
TEST(ScaloraBrowseNavigation, TheGridUnderTheOptionsBarWithTheFilterPaneOpen) {
    prepareSettings();
    {
        QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
        ini.setValue("BrowseFilterPaneExpanded", true);
        ini.sync();
    }
    const QString folder = makeNavFolder("filtered shoot");
    for (int i = 0; i < 6; ++i)
        writeNavPhoto(folder + QString("/IMG_%1.jpg").arg(i));
    writeNavPhoto(folder + "/inner/IMG_inner.jpg");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    // The sort box: "Capture Date" is its second entry.
    EXPECT_EQ(ask("BRController.chooseSortComboIndex(1)"), "3");
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        run("SXMainWindow.resizeWindowTo(1400, 900);");
        run("sleep(1500);");
        EXPECT_EQ(ask("grabWindow(" + quoted(shots + "/browse-grid-filter-pane.png") + ")"), "true");
    }
    quit(app);
}
