// The grid's context menu and the developer diagnostics in the real
// application through the test route: the menu's entries for no selection,
// one photo and two photos, the debug report of a photo and of its folder
// (their links open the linked item), the metadata text, and with
// SCALORA_SHOT_DIR set (an X server run) a screenshot of the menu over the
// grid.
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

// "<name> <enabled>" of an entry in the menu's description; empty when absent.
QString entryState(const QString& entries, const QString& name) {
    for (const QString& line : entries.split('\n')) {
        const QString t = line.trimmed();
        if (t.startsWith(name + " ")) return t.mid(name.size() + 1, 1);
    }
    return QString();
}

} // namespace

TEST(ScaloraBrowseContextMenu, EntriesDebugReportAndShot) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    QDir(root.filePath("ctx menu")).removeRecursively();
    root.mkpath("ctx menu");
    const QString folder = QDir::cleanPath(root.filePath("ctx menu"));
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    const QString one = folder + "/one.jpg", two = folder + "/<two>.jpg";
    ASSERT_TRUE(QFile::copy(source, one));
    ASSERT_TRUE(QFile::copy(source, two));

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    // The grid, whatever view the last run left.
    ASSERT_EQ(ask("BRController.switchToViewMode(0)"), "true");

    struct Case {
        QStringList paths;
        QString rating, rotate, quickExport, exportEntry;
    };
    const Case cases[] = {
        {{}, "0", "0", "0", "0"},
        {{one}, "1", "1", "1", "1"},
        {{one, two}, "1", "1", "0", "1"},
    };
    for (const Case& c : cases) {
        QStringList quotedPaths;
        for (const QString& p : c.paths)
            quotedPaths << quoted(p);
        ask("BRController.selectPaths([" + quotedPaths.join(",") + "])");
        const QString entries = ask("BRController.contextMenuEntries().join('\\n')");
        EXPECT_EQ(entryState(entries, "ctxRating"), c.rating) << entries.toStdString();
        EXPECT_EQ(entryState(entries, "ctxRotate"), c.rotate);
        EXPECT_EQ(entryState(entries, "ctxQuickExport"), c.quickExport);
        EXPECT_EQ(entryState(entries, "ctxExport"), c.exportEntry);
        EXPECT_EQ(entryState(entries, "ctxCopySettings"), "") << "this product has no photo-settings entries";
        // Nor layered editing to open photos in.
        EXPECT_EQ(entryState(entries, "ctxOpenAsLayers"), "");
    }

    // The report of a photo whose name is markup: escaped, never a tag.
    const QString report = ask("BRController.debugReportForPath(" + quoted(two) + ")");
    EXPECT_TRUE(report.contains("Name: &lt;two&gt;.jpg<br/>")) << report.toStdString();
    EXPECT_TRUE(report.contains("Type: Photo<br/>"));
    EXPECT_TRUE(report.contains("Parent: "));
    const QString folderReport = ask("BRController.debugReportForPath(" + quoted(folder) + ")");
    EXPECT_TRUE(folderReport.contains("Type: Folder<br/>"));
    EXPECT_TRUE(folderReport.contains("2 children<br/>"));
    // A window for the photo; its parent's link opens a second one.
    EXPECT_EQ(ask("BRController.showDebugInfoForPath(" + quoted(one) + ")"), "1");
    const int at = report.indexOf("<a href=\"guid=");
    ASSERT_GE(at, 0);
    const QString link = report.mid(at + 9, report.indexOf('"', at + 9) - at - 9);
    EXPECT_EQ(ask("BRController.clickNewestDebugLink(" + quoted(link) + ")"), "2");

    const QString shots = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        ask("BRController.selectPaths([" + quoted(one) + "])");
        EXPECT_EQ(ask("BRController.saveContextMenuShot(" + quoted(shots + "/context-menu.png") + ")"),
                  "true");
    }
    quit(app);
}

// "Reveal in Folders" is browse's own folders pane: the photo's folder is
// opened there and selected, from a search result elsewhere too. "Show in
// File Manager" with nothing on the machine to show it (here: no screen)
// says so and gives the path, instead of a log line alone.
TEST(ScaloraBrowseContextMenu, RevealInFoldersSelectsTheFolderAndShowInFileManagerSaysWhereItIs) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    root.mkpath("reveal/shoot/day one");
    const QString folder = QDir::cleanPath(root.filePath("reveal/shoot/day one"));
    const QString photo = folder + "/one.jpg";
    ASSERT_TRUE(
        QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg", photo));

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    ASSERT_EQ(ask("BRController.switchToViewMode(0)"), "true");
    // The grid lists the folder's photo once its read is done (on a busy
    // machine after the navigation has answered).
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(photo) + "])", "1", 30000));
    // The folders pane is collapsed.
    ASSERT_TRUE(waitFor("typeof BRMenus", "object"));
    if (ask("BRController.paneState('BRFoldersPane')") == "expanded") ask("BRMenus.triggerItem(141)");

    ASSERT_EQ(ask("BRController.triggerContextEntry('ctxRevealInFolders')"), "true")
        << ask("BRController.contextMenuEntries().join('\\n')").toStdString();
    // The pane opens on the photo's folder; the grid keeps the folder with
    // the photo selected.
    EXPECT_EQ(ask("BRController.paneState('BRFoldersPane')"), "expanded");
    EXPECT_TRUE(waitFor("BRController.navigationState()", "2 1 " + folder, 10000))
        << ask("BRController.navigationState()").toStdString();
    EXPECT_EQ(ask("BRController.selectedPaths().join('|')"), photo);
    // The tree opens level by level as each folder's children are read: on
    // a busy machine that takes a while.
    EXPECT_TRUE(waitFor("BRFoldersPane.currentPath().replace(/\\/$/, '')", folder, 30000))
        << ask("BRFoldersPane.currentPath()").toStdString();
    EXPECT_FALSE(AppHost::logText().contains("revealInFolders is not built"));

    ASSERT_EQ(ask("BRController.triggerContextEntry('ctxShowInFileBrowser')"), "true");
    const QString log = AppHost::logText();
    EXPECT_TRUE(log.contains("No program to show it in a file manager was found on this computer.") &&
                log.contains(photo))
        << log.toStdString();
    quit(app);
}
