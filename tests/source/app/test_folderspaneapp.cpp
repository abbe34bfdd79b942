// The folders pane in the real application, tried as a new user would (a
// fresh HOME, real photo folders): a folder reached from its drive fills the
// grid and a photo of it opens in the detail view; "+" adds a favourite in
// the favourites mode and catalogs a folder through its confirmation in the
// cataloged-folders mode; a cataloged folder moved away stays as a missing
// root. With SCALORA_SHOT_DIR set and SCALORA_TEST_APP_PLATFORM=xcb (an X
// server run) a picture of the pane with its headers, a folder being
// cataloged, the missing root and the marker of the folder shown.
#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>

#include "vx/os/VXVolumes.h"

namespace {

using apptest::ask;
using apptest::copyPhotos;
using apptest::folderUnderTmp;
using apptest::quit;
using apptest::quoted;
using apptest::waitFor;

} // namespace

TEST(ScaloraFoldersPane, ANewUserOpensFavoursAndCatalogsFoldersFromThePane) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    const QString trips = folderUnderTmp("pane walk/Trips");
    const QString family = folderUnderTmp("pane walk/Family");
    const QString big = folderUnderTmp("pane walk/Big Shoot");
    const QString gone = folderUnderTmp("pane walk/Old Card");
    copyPhotos(trips, 3);
    copyPhotos(family, 2);
    copyPhotos(gone, 1);
    const bool shot = !qEnvironmentVariable("SCALORA_SHOT_DIR").isEmpty() &&
                      qEnvironmentVariable("SCALORA_TEST_APP_PLATFORM") == QLatin1String("xcb");
    // A shoot with a folder per day: cataloging it takes its photos in the
    // background, enough of them that the run is still going when the
    // picture is taken.
    copyPhotos(big, 2);
    if (shot)
        for (const char* day : {"Day 1", "Day 2", "Day 3"}) {
            ASSERT_TRUE(QDir(big).mkpath(day));
            copyPhotos(big + "/" + day, 1000);
        }

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.foldersPaneObject() != null"), "true");
    // Every box and confirmation answered, never left waiting on a screen.
    ask("SXMainWindow.files.answerDialogs(['OK', 'OK', 'OK', 'OK'])");

    // All sources shown: the folder reached from its drive fills the grid.
    // The user opens the drive, then each folder down to Trips, as their
    // rows arrive (the shared temporary folder may hold many folders).
    ask("BRFoldersPane.setPaneMode(2)");
    // The user looked at the folder above Trips first, so the rows down to
    // Trips come from the catalog at once; a folder known only on disk
    // shows after a scan round, and on a loaded machine the shared
    // temporary folder changes all the time, which keeps the scans busy.
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(QDir::cleanPath(trips + "/..")) + ")"), "0");
    // The chain starts at the drive that holds the folder, as this machine
    // lists it ("/" where it is the root file system; "/tmp" where the
    // temporary folder is a mount of its own, as in a container).
    VXVolumeInfo drive;
    ASSERT_TRUE(VXVolumes::volumeForPath(trips, &drive)) << trips.toStdString();
    QStringList chain;
    for (QString p = QDir::cleanPath(trips + "/..");; p = QDir::cleanPath(p + "/..")) {
        chain.prepend(p);
        if (p == drive.rootPath || p == "/") break;
    }
    for (const QString& p : chain)
        ASSERT_TRUE(waitFor("BRFoldersPane.expandPath(" + quoted(p) + ", 'drive', true)", "true", 60000))
            << p.toStdString() << " in " << ask("BRFoldersPane.topLevelNames().join('|')").toStdString();
    ASSERT_TRUE(waitFor("BRFoldersPane.clickPath(" + quoted(trips) + ", 'drive')", "true"));
    EXPECT_TRUE(waitFor("BRController.currentFolder()", trips));
    EXPECT_EQ(ask("BRFoldersPane.currentPath()"), trips);
    // The grid holds its three photos.
    EXPECT_TRUE(
        waitFor("(function() { BRController.selectAll(); return BRController.selectedCount(); })()", "3"));
    // A photo of it opens in the detail view.
    EXPECT_EQ(ask("BRController.selectPaths([" + quoted(trips + "/photo 001.jpg") + "])"), "1");
    EXPECT_EQ(ask("BRController.openDetailViewOnSelection()"), "true");
    EXPECT_TRUE(ask("BRController.detailViewState()").startsWith("photo 001.jpg"))
        << ask("BRController.detailViewState()").toStdString();
    EXPECT_EQ(ask("BRController.switchToViewMode(0)"), "true");

    // Favourites mode: "+" asks for a folder and adds it as a favourite.
    ask("BRFoldersPane.setPaneMode(0)");
    const QString before = ask("BRFoldersPane.topLevelNames().join('|')");
    ask("BRFoldersPane.answerFolderChoosers([" + quoted(family) + "])");
    ask("BRFoldersPane.clickAddButton()");
    EXPECT_EQ(ask("BRFoldersPane.takeAskedChoosers().join('|')"), "Please select a folder");
    EXPECT_TRUE(waitFor("BRFoldersPane.topLevelNames().indexOf('Family') >= 0", "true"))
        << before.toStdString() << " -> " << ask("BRFoldersPane.topLevelNames().join('|')").toStdString();

    // Cataloged-folders mode: "+" asks for a folder, confirms and catalogs
    // it; the browse stack can undo it.
    ask("BRFoldersPane.setPaneMode(1)");
    ask("BRFoldersPane.answerFolderChoosers([" + quoted(gone) + "])");
    ask("BRFoldersPane.clickAddButton()");
    EXPECT_EQ(ask("BRFoldersPane.takeAskedChoosers().join('|')"), "Select Folder to Catalog");
    EXPECT_TRUE(waitFor("BRFoldersPane.topLevelNames().indexOf('Old Card') >= 0", "true"))
        << ask("BRFoldersPane.topLevelNames().join('|')").toStdString() << "";
    // Undone from the browse stack, the folder is no longer cataloged;
    // cataloged again through the pane.
    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_TRUE(waitFor("BRFoldersPane.topLevelNames().indexOf('Old Card') >= 0", "false"));
    ask("BRFoldersPane.addCatalogFolderPath(" + quoted(gone) + ")");
    EXPECT_TRUE(waitFor("BRFoldersPane.topLevelNames().indexOf('Old Card') >= 0", "true"));
    // Trips catalogued too: the folder shown is marked in its drive's rows
    // and under its cataloged folder.
    ask("BRFoldersPane.addCatalogFolderPath(" + quoted(trips) + ")");
    EXPECT_TRUE(waitFor("BRFoldersPane.topLevelNames().indexOf('Trips') >= 0", "true"));

    quit(app);

    // The card taken away between two runs: its root stays, as missing.
    ASSERT_TRUE(QDir().rename(gone, gone + " away"));
    AppHost again;
    ASSERT_TRUE(again.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ask("SXMainWindow.files.answerDialogs(['OK', 'OK'])");
    ask("BRFoldersPane.setPaneMode(2)");
    EXPECT_GE(ask("BRFoldersPane.topLevelNames().indexOf('Old Card')").toInt(), 0)
        << ask("BRFoldersPane.topLevelNames().join('|')").toStdString();
    // Trips opened from its drive is marked under its cataloged folder.
    ASSERT_TRUE(waitFor("BRFoldersPane.clickPath(" + quoted(trips) + ", 'drive')", "true", 60000));
    EXPECT_TRUE(waitFor("BRController.currentFolder()", trips));
    EXPECT_TRUE(waitFor("BRFoldersPane.markedPaths().indexOf(" + quoted(trips) + ") >= 0", "true"))
        << ask("BRFoldersPane.markedPaths().join('|')").toStdString();

    if (shot) {
        const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
        QDir().mkpath(dir);
        // The headers, the missing root and the marked row.
        EXPECT_EQ(ask("grabWindow(" + quoted(dir + "/folders-pane.png") + ")"), "true");
        // Trips a favourite too, so that its marker shows in two sections
        // at the top of the pane.
        ask("BRFoldersPane.setPaneMode(0)");
        ask("BRFoldersPane.answerFolderChoosers([" + quoted(trips) + "])");
        ask("BRFoldersPane.clickAddButton()");
        // (The favourites mode shows favourites and drives only.)
        EXPECT_TRUE(waitFor("BRFoldersPane.topLevelNames().indexOf('Trips') >= 0", "true"))
            << ask("BRFoldersPane.topLevelNames().join('|')").toStdString();
        ask("BRFoldersPane.setPaneMode(2)");
        // A folder being cataloged, the folder shown marked wherever it is
        // a row, the temporary folder's crowd folded away: taken while the
        // catalog still works.
        EXPECT_TRUE(waitFor("BRFoldersPane.clickPath(" + quoted(trips) + ", 'catalog')", "true"));
        ask("BRFoldersPane.expandPath(" + quoted(QDir::cleanPath(trips + "/../../..")) + ", 'drive', false)");
        ask("BRFoldersPane.addCatalogFolderPath(" + quoted(big) + ")");
        // The run's progress reaches the root's row as one of the eight
        // progress images (badges 15 to 22).
        EXPECT_TRUE(waitFor("(function() { var b = BRFoldersPane.rowBadge(" + quoted(big) +
                                ", 'catalog'); return b >= 15 && b <= 22; })()",
                            "true"))
            << ask("BRFoldersPane.rowBadge(" + quoted(big) + ", 'catalog')").toStdString();
        EXPECT_EQ(ask("grabWindow(" + quoted(dir + "/folders-pane-cataloging.png") + ")"), "true");
        // Once the run ended the badge goes.
        EXPECT_TRUE(waitFor("BRFoldersPane.rowBadge(" + quoted(big) + ", 'catalog') < 15", "true", 60000))
            << ask("BRFoldersPane.rowBadge(" + quoted(big) + ", 'catalog')").toStdString();
    }
    quit(again);
}
