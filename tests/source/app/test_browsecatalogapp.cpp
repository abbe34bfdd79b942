// Resolve Missing Folders in the real application through the test route:
// a catalogued folder moved away on disk is found and listed (headless, the
// list reaches the dialog seam's log line), the count is logged, and once
// the folder is back nothing is listed. "Copy to my Catalogs..." moves three
// photos into a new sub-folder of another catalogued folder, the browser
// shows it, and Undo brings them back. A shown folder renamed by another
// program, while the application runs and while it is closed, keeps its
// photos' catalog records (and so their edits and ratings).

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

namespace {

using apptest::ask;
using apptest::quit;
using apptest::quoted;
using apptest::waitFor;

// The catalog record of a path and its rating, read from the catalog's own
// file ("" when it has none).
QString recordAt(const QString& path) {
    sqlite3* db = nullptr;
    QString answer;
    if (sqlite3_open_v2(QFile::encodeName(apptest::catalogPath()).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT guid FROM items WHERE path = ?", -1, &s, nullptr) == SQLITE_OK) {
            const QByteArray text = path.toUtf8();
            sqlite3_bind_text(s, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW)
                answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            sqlite3_finalize(s);
        }
    }
    sqlite3_close(db);
    return answer;
}

// Waits for the record of a path to be the one expected.
bool waitForRecord(const QString& path, const QString& guid, int timeoutMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (recordAt(path) == guid) return true;
        QThread::msleep(100);
    }
    return false;
}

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
    // Into the trash: a folder renamed or moved in sight is followed, one
    // moved into a hidden folder is gone.
    ASSERT_TRUE(root.mkpath(".Trash/files"));
    const QString moved = QDir::cleanPath(root.filePath(".Trash/files/catalog shots"));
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

TEST(ScaloraBrowseCatalog, AShownFolderRenamedByAnotherProgramKeepsItsPhotosRecords) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    QDir root(base.path());
    ASSERT_TRUE(root.mkpath("Trip"));
    const QString trip = QDir::cleanPath(root.filePath("Trip"));
    const QString renamed = QDir::cleanPath(root.filePath("Trip 2026"));
    const QString again = QDir::cleanPath(root.filePath("Trip 2026 (Rome)"));
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    for (const char* name : {"a.jpg", "b.jpg"})
        ASSERT_TRUE(QFile::copy(source, trip + "/" + name));
    QFile::remove(AppHost::logPath());
    QString guid;
    {
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
        // Browse's own start (the default source) first, then the folder.
        ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true"));
        ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(trip) + ")"), "0");
        ASSERT_TRUE(waitFor("BRController.navigationState()", "2 1 " + trip))
            << ask("BRController.navigationState()").toStdString();
        ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(trip + "/a.jpg") + "])", "1"));
        ASSERT_EQ(ask("BRController.selectPaths([" + quoted(trip + "/a.jpg") + "])"), "1");
        ASSERT_EQ(ask("BRController.rateSelectionFromMenu(3)"), "true");
        guid = recordAt(trip + "/a.jpg");
        ASSERT_FALSE(guid.isEmpty());

        // Renamed in a shell while it is shown: the records follow, and so
        // does the view.
        ASSERT_TRUE(QDir().rename(trip, renamed));
        EXPECT_TRUE(waitForRecord(renamed + "/a.jpg", guid)) << recordAt(renamed + "/a.jpg").toStdString();
        EXPECT_TRUE(waitFor("BRController.navigationState()", "2 1 " + renamed))
            << ask("BRController.navigationState()").toStdString() << AppHost::logText().toStdString();
        EXPECT_FALSE(AppHost::logText().contains("Photo removed")) << AppHost::logText().toStdString();
        quit(app);
    }
    // Renamed again while the application is closed.
    ASSERT_TRUE(QDir().rename(renamed, again));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true"));
    // Browsed to under its new name: the records are found again.
    EXPECT_EQ(ask("BRController.navigateToPath(" + quoted(again) + ")"), "0");
    EXPECT_TRUE(waitForRecord(again + "/a.jpg", guid)) << recordAt(again + "/a.jpg").toStdString();
    EXPECT_TRUE(waitFor("BRController.selectPaths([" + quoted(again + "/a.jpg") + "])", "1"));
    EXPECT_EQ(recordAt(again + "/a.jpg"), guid);
    quit(app);
}
