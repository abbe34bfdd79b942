// The breadcrumbs and the recent pane in the real application through the
// test route, as a user meets them: the trail of a folder from the first
// folder below "/", a crumb that opens its folder, the detail view's photo
// after the trail; folders browsed into and photos handed to an external
// editor in the recent list, newest first, at most 9; a folder gone from disk left out; a press on a row
// reopening its folder; clearing to the placeholder, whose press does nothing. With SCALORA_SHOTS_DIR (and an
// X server) a picture of the left column with its panes.
#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTextStream>

namespace {

using apptest::ask;
using apptest::copyPhotos;
using apptest::folderUnderTmp;
using apptest::quit;
using apptest::quoted;
using apptest::waitFor;

// An external editor the application finds among the desktop's programs:
// a script named like GIMP that writes the files it was given to a record.
QString installEditor(const QString& record) {
    const QString bin = folderUnderTmp("crumbs bin");
    const QString program = bin + "/gimp";
    QFile script(program);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream(&script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record
                         << "'\n";
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
    QDir().mkpath(apps);
    QFile entry(apps + "/gimp.desktop");
    EXPECT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream(&entry) << "[Desktop Entry]\nType=Application\nName=GIMP\nExec=\"" << program << "\" %U\n";
    return program;
}

// The recent pane is tall enough for every row it lists.
const QString kAllRowsSeen = "(function() { var g = BRController.recentPaneGeometry().split(' ');"
                             " return +g[2] >= (+g[0]) * (+g[1]); })()";

QString crumbRows() {
    return ask("BRController.recentRowTexts().join('|')");
}

} // namespace

TEST(ScaloraCrumbs, TheTrailAndTheRecentListFollowTheUser) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.remove("RecentList2");
    ini.setValue("BrowseRecentPaneExpanded", true);
    ini.sync();
    const QString trips = folderUnderTmp("crumbs walk/Trips");
    const QString day = folderUnderTmp("crumbs walk/Trips/Day 1");
    const QString family = folderUnderTmp("crumbs walk/Family");
    copyPhotos(day, 3);
    copyPhotos(family, 1);
    const QString record = QDir(qEnvironmentVariable("SCALORA_TEST_TMP")).filePath("crumbs editor record");
    QFile::remove(record);
    installEditor(record);

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ask("SXMainWindow.files.answerDialogs(['OK', 'OK', 'OK', 'OK'])");

    // The trail of a folder: every folder from the first one below "/".
    ASSERT_TRUE(waitFor("BRController.navigateToPath(" + quoted(day) + ")", "0"));
    ASSERT_TRUE(waitFor("BRController.currentFolder()", day));
    const QStringList components = day.split('/', Qt::SkipEmptyParts);
    EXPECT_EQ(ask("BRController.breadcrumbTexts().join('|')").toStdString(),
              components.join('|').toStdString());
    // Its "Trips" crumb opens Trips.
    ASSERT_EQ(ask("BRController.clickBreadcrumb(" + QString::number(components.size() - 2) + ")"), "true");
    EXPECT_TRUE(waitFor("BRController.currentFolder()", trips));
    EXPECT_EQ(ask("BRController.breadcrumbTexts().join('|')"),
              components.mid(0, components.size() - 1).join('|'));

    // Browsing: each folder joins the recent list once, newest first.
    ASSERT_TRUE(waitFor("BRController.navigateToPath(" + quoted(family) + ")", "0"));
    ASSERT_TRUE(waitFor("BRController.navigateToPath(" + quoted(day) + ")", "0"));
    ASSERT_TRUE(waitFor("BRController.currentFolder()", day));
    QString listed = crumbRows();
    EXPECT_TRUE(listed.startsWith("Family|Trips|Day 1")) << listed.toStdString();

    // The detail view's photo closes the trail.
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(day + "/photo 002.jpg") + "])"), "1");
    ASSERT_EQ(ask("BRController.openDetailViewOnSelection()"), "true");
    EXPECT_TRUE(waitFor("BRController.breadcrumbTexts().join('|')", components.join('|') + "|photo 002.jpg"))
        << ask("BRController.breadcrumbTexts().join('|')").toStdString();
    EXPECT_EQ(ask("BRController.switchToViewMode(0)"), "true");
    // A photo handed to the external editor joins the list.
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(day + "/photo 000.jpg") + "])"), "1");
    EXPECT_EQ(ask("BRController.sendSelectionToEditor('GIMP')").toStdString(), "1");
    // The editor gets a copy of it in the photo's folder, and that copy is
    // what the list names.
    EXPECT_TRUE(waitFor("BRController.recentRowTexts()[0]", "photo 000.psd")) << crumbRows().toStdString();
    // The pane grew with its rows: every row can be seen (the list has no
    // scroll bars).
    EXPECT_TRUE(waitFor(kAllRowsSeen, "true")) << ask("BRController.recentPaneGeometry()").toStdString();

    // Away in the resize module and back: browsing still adds folders (the
    // module's connections are made again on its return, not twice).
    ask("SXMainWindow.files.openFileList([" + quoted(day + "/photo 001.jpg") + "])");
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    ask("GXPlugin.OnCancel()");
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_TRUE(waitFor("BRController.navigateToPath(" + quoted(trips) + ")", "0"));
    ASSERT_TRUE(waitFor("BRController.navigateToPath(" + quoted(family) + ")", "0"));
    EXPECT_TRUE(waitFor("BRController.recentRowTexts()[0]", "photo 000.psd")) << crumbRows().toStdString();
    const QString back = folderUnderTmp("crumbs walk/Back");
    ASSERT_TRUE(waitFor("BRController.navigateToPath(" + quoted(back) + ")", "0"));
    EXPECT_TRUE(waitFor("BRController.recentRowTexts().join('|')", "Back|photo 000.psd|Family|Trips|Day 1"))
        << crumbRows().toStdString();

    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        // The cataloged folders only, so that the column shows its panes
        // whole (the drives' tree of a shared machine runs long).
        ask("BRController.makeCatalogedFolder(" + quoted(trips) + ")");
        ask("BRFoldersPane.setPaneMode(1)");
        waitFor("BRFoldersPane.topLevelNames().indexOf('Trips') >= 0", "true");
        ask("BRFoldersPane.expandPath('/', 'drive', false)");
        waitFor("BRFoldersPane.visibleRowCount() < 12", "true");
        waitFor(kAllRowsSeen, "true");
        EXPECT_EQ(ask("BRController.saveLeftColumnShot(" + quoted(shots + "/left-column.png") + ")"), "true");
        EXPECT_EQ(ask("grabWindow(" + quoted(shots + "/browse-window.png") + ")"), "true");
    }

    // A folder gone from disk is left out at the next rebuild; a press on
    // a row opens its folder.
    ASSERT_TRUE(QDir(family).removeRecursively());
    ASSERT_TRUE(waitFor("BRController.navigateToPath(" + quoted(trips) + ")", "0"));
    EXPECT_TRUE(waitFor("BRController.recentRowTexts().indexOf('Family')", "-1"))
        << crumbRows().toStdString();
    ASSERT_EQ(ask("BRController.pressRecentRow(BRController.recentRowTexts().indexOf('Day 1'))"), "true");
    EXPECT_TRUE(waitFor("BRController.currentFolder()", day));

    // Ten more folders: the list keeps the 9 newest.
    for (int i = 0; i < 10; ++i) {
        const QString more = folderUnderTmp(QStringLiteral("crumbs walk/More %1").arg(i));
        ASSERT_TRUE(waitFor("BRController.navigateToPath(" + quoted(more) + ")", "0"));
        ASSERT_TRUE(waitFor("BRController.currentFolder()", more));
    }
    listed = crumbRows();
    EXPECT_EQ(listed.split('|').size(), 9) << listed.toStdString();
    EXPECT_TRUE(listed.startsWith("More 9|More 8")) << listed.toStdString();

    // Cleared: the placeholder, whose press opens nothing.
    ASSERT_EQ(ask("BRController.clickClearRecent()"), "true");
    EXPECT_EQ(crumbRows(), "No Recent Files or Folders");
    EXPECT_EQ(ask("BRController.clickClearRecent()"), "false");
    const QString shown = ask("BRController.currentFolder()");
    EXPECT_EQ(ask("BRController.pressRecentRow(0)"), "true");
    EXPECT_EQ(ask("BRController.currentFolder()"), shown);
    quit(app);
}
