// Resolve Missing Folders in the real application through the test route:
// a catalogued folder moved away on disk is found and listed (headless, the
// list reaches the dialog seam's log line), the count is logged, and once
// the folder is back nothing is listed. "Copy to my Catalogs..." moves three
// photos into a new sub-folder of another catalogued folder, the browser
// shows it, and Undo brings them back.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

using apptest::ask;
using apptest::quit;
using apptest::quoted;
using apptest::waitFor;

} // namespace

TEST(ScaloraBrowseCatalog, AMovedCatalogedFolderIsListedByResolveMissingFolders) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    // Outside the test's folder: an earlier test may have catalogued that
    // one, and a folder inside a catalogued one is no catalogued root of
    // its own (only roots can go missing).
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    QDir root(base.path());
    ASSERT_TRUE(root.mkpath("catalog shots"));
    const QString folder = QDir::cleanPath(root.filePath("catalog shots"));
    const QString moved = QDir::cleanPath(root.filePath("moved shots"));
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    ASSERT_TRUE(QFile::copy(source, folder + "/one.jpg"));
    QFile::remove(AppHost::logPath());

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.makeCatalogedFolder(" + quoted(folder) + ")"), "true");
    EXPECT_EQ(ask("BRController.missingCatalogFolderCount()"), "0");
    EXPECT_EQ(ask("BRController.resolveMissingFolders()"), "0");
    EXPECT_TRUE(AppHost::logText().contains("Found 0 missing folders.")) << AppHost::logText().toStdString();

    ASSERT_TRUE(QDir().rename(folder, moved));
    EXPECT_EQ(ask("BRController.missingCatalogFolderCount()"), "1");
    EXPECT_EQ(ask("BRController.resolveMissingFolders()"), "0");
    const QString log = AppHost::logText();
    EXPECT_TRUE(log.contains("Found 1 missing folders.")) << log.toStdString();
    EXPECT_TRUE(log.contains(folder)) << "the dialog lists the folder: " << log.toStdString();

    ASSERT_TRUE(QDir().rename(moved, folder));
    EXPECT_EQ(ask("BRController.missingCatalogFolderCount()"), "0");
    quit(app);
}

TEST(ScaloraBrowseCatalog, CopyToMyCatalogsMovesPhotosIntoANewSubfolderAndUndoBringsThemBack) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    QDir root(base.path());
    ASSERT_TRUE(root.mkpath("Shoot") && root.mkpath("Archive"));
    const QString shoot = QDir::cleanPath(root.filePath("Shoot"));
    const QString archive = QDir::cleanPath(root.filePath("Archive"));
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    QStringList photos;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        ASSERT_TRUE(QFile::copy(source, shoot + "/" + name));
        photos << quoted(shoot + "/" + name);
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.makeCatalogedFolder(" + quoted(shoot) + ")"), "true");
    ASSERT_EQ(ask("BRController.makeCatalogedFolder(" + quoted(archive) + ")"), "true");
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(shoot) + ")", "3"));
    ASSERT_EQ(ask("BRController.selectPaths([" + photos.join(',') + "])"), "3");
    ASSERT_EQ(ask("answerDialog({fields: {catalogTreeView: 'Archive', addSubFolderCheckBox: true,"
                  " subfolderNameEdit: 'Trip', moveFilesCheckBox: true}, button: 'Move'})"),
              "true");
    EXPECT_EQ(ask("BRController.copyToCatalog()"), "0") << AppHost::logText().toStdString();
    EXPECT_TRUE(AppHost::logText().contains(
        "The selected 3 items in the Browse tab will be copied to your selected Catalog Folder below."));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        EXPECT_TRUE(QFile::exists(archive + "/Trip/" + name)) << name;
        EXPECT_FALSE(QFile::exists(shoot + "/" + name)) << name;
    }
    EXPECT_TRUE(ask("BRController.navigationState()").endsWith(archive + "/Trip"))
        << ask("BRController.navigationState()").toStdString();
    EXPECT_EQ(ask("SXMainWindow.selectedLeftTabName()"), "Catalog");
    // Edit > Undo, as browse's other file operations.
    ASSERT_EQ(ask("BRPlugin.undoCount()"), "1");
    ask("BRPlugin.onUndoMenuSlot()");
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_TRUE(QFile::exists(shoot + "/" + name)) << name;
    quit(app);
}
