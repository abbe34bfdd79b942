// The previous version's user data carried over once: real databases
// written at an older schema by our own writer, a damaged one, the sync
// settings, the corrupt-files log, smart albums, a failing step and the flag.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "sxbadfiletracker.h"
#include "sxmigrateuserdata.h"
#include "sxsecretstore.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Returns void because the ASSERT macros need that. A failed ASSERT leaves only this helper, so
// the calling test goes on. The bytes are on disk when it returns, as the QFile closes when it
// goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    // Opening a file creates no folders, so the parents are made first. Tests rely on this for the
    // new data folder, which SetUp leaves missing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A database of the first schema, as the previous version wrote it.
VXResult buildCatalog(const QString& folder) {
    QDir().mkpath(folder);
    return VXExploreService::buildDatabaseAtVersion(VXQtPath(folder, true), 1);
}
// The same for the photo-settings database. Both builders hand the result code back, so that the
// test itself can assert on it and stop.
VXResult buildPhotoSettings(const QString& folder) {
    QDir().mkpath(folder);
    return VXNDService::buildDatabaseAtVersion(VXQtPath(folder, true), 1);
}

// A missing file and an empty one both give an empty array. Comparing two files with this
// therefore means little unless one of them is known to exist.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test works on two sibling folders in a temporary directory, one for the previous version's
// data and one for this version's. The finished flag and the dialog responder are shared by the
// whole process, so they are set up before and put back after each test.
class MigrateUserData : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mRoot.isValid());
        mOld = mRoot.filePath(QStringLiteral("Scalora 2021"));
        mNew = mRoot.filePath(QStringLiteral("Scalora"));
        QDir().mkpath(mOld);
        // A completed run sets this flag to 1, and with it set migrateIfNeeded does nothing; a
        // value left by an earlier test would make the next one test nothing.
        settings()->setDataMigrationFromPreviousVersionFinished(0);
        // Message boxes are answered with Ok at once, so no test waits for a click. Each is kept
        // as "title: text", the form in which the tests below compare them.
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& request) {
            mBoxes << request.title + QStringLiteral(": ") + request.text;
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override {
        // The responder holds a pointer to this fixture, which is destroyed after TearDown, so it
        // must be taken out here.
        TessolDialogSeam::setResponder({});
        settings()->setDataMigrationFromPreviousVersionFinished(0);
    }
    static SXSettings* settings() { return SXSettings::sharedInstance(); }
    // Gives a new object for each run, since the stages, needed components and report are read
    // from it afterwards. The folders must be set before migrateIfNeeded, or the run would not
    // work on the temporary ones.
    std::unique_ptr<SXMigrateUserData> migration() {
        auto m = std::make_unique<SXMigrateUserData>(TessolProgressMgr::sharedInstance());
        m->setFolders(mOld, mNew);
        m->setPauseMs(0);
        return m;
    }

    QTemporaryDir mRoot;
    QString mOld, mNew;
    QStringList mBoxes;
};

TEST_F(MigrateUserData, TheFlagSetDoesNothing) {
    settings()->setDataMigrationFromPreviousVersionFinished(1);
    // There is a catalog to carry over, so the empty stage list below comes from the flag and not
    // from a lack of work.
    ASSERT_EQ(0, buildCatalog(mOld + "/ExploreService"));
    auto m = migration();
    EXPECT_EQ(0, m->migrateIfNeeded());
    EXPECT_TRUE(m->stageTexts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(mNew + "/ExploreService"));
}

TEST_F(MigrateUserData, NothingNeededStillRunsEveryStageAndSetsTheFlag) {
    auto m = migration();
    EXPECT_EQ(0, m->migrateIfNeeded());
    // The needed components are bits in one mask. The preference settings bit is masked out, so
    // this check holds whether or not that component is needed; the others must all be off.
    EXPECT_EQ(0u, m->neededComponents() & ~uint32_t(SXMigrateUserData::kPreferenceSettings));
    // Lists compare by position, so this fixes the order of the stages too. The failing-step test
    // depends on it: disk cache comes third and cloud settings last.
    const QStringList expected = {"Migrating Photo Settings...", "Migrating Preference Settings...",
                                  "Migrating Disk Cache...",     "Migrating Retouch Cache...",
                                  "Migrating Photo Catalog...",  "Migrating Corrupt Files Log Migration...",
                                  "Migrating Smart Albums...",   "Migrating Cloud Settings..."};
    EXPECT_EQ(expected, m->stageTexts());
    // The flag is set even though there was nothing to copy, so the next start skips the whole
    // run.
    EXPECT_EQ(1, settings()->dataMigrationFromPreviousVersionFinished());
    EXPECT_TRUE(mBoxes.isEmpty()) << mBoxes.join('\n').toStdString();
}

// The catalog and the photo-settings database of the previous version, at
// their first schema, come over into the empty new folders and pass the
// check of this version; the previous files stay.
TEST_F(MigrateUserData, OlderDatabasesAreCopiedAndTheOldOnesKept) {
    ASSERT_EQ(0, buildCatalog(mOld + "/ExploreService"));
    ASSERT_EQ(0, buildPhotoSettings(mOld + "/NDService"));
    auto m = migration();
    ASSERT_EQ(0, m->migrateIfNeeded());
    EXPECT_TRUE(m->neededComponents() & SXMigrateUserData::kPhotoCatalog);
    EXPECT_TRUE(m->neededComponents() & SXMigrateUserData::kPhotoSettings);
    for (const QString& file : {QStringLiteral("/ExploreService/ExploreService.db"),
                                QStringLiteral("/NDService/") + VXNDService::kDatabaseFileName}) {
        // Checked before the contents, because two missing files would compare as equal.
        EXPECT_TRUE(QFileInfo(mOld + file).isFile()) << file.toStdString();
        // Equal bytes mean the copy still has the schema of the old file when migrateIfNeeded
        // returns.
        EXPECT_EQ(readFile(mOld + file), readFile(mNew + file)) << file.toStdString();
    }
    // Starts as false, so a check that never sets it fails the test.
    bool passed = false;
    VXExploreService::verifyDatabase(VXQtPath(mNew + "/ExploreService", true), &passed);
    EXPECT_TRUE(passed);
}

// Cases where nothing comes over: the new version has its own database, or
// the old one is damaged (the start must not stop over a copy of it).
TEST_F(MigrateUserData, ADatabaseIsNotCopiedOverOneOrWhenDamaged) {
    struct Case {
        const char* name;
        bool damaged;
        bool newExists;
    };
    for (const Case& c : {Case{"damaged", true, false}, Case{"new exists", false, true}}) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for both rows, so each row clears what the one before left. The damaged
        // file of the first row would otherwise lie where the second builds its catalog.
        QDir(mNew).removeRecursively();
        QDir(mOld + "/ExploreService").removeRecursively();
        if (c.damaged)
            writeFile(mOld + "/ExploreService/ExploreService.db", QByteArray("not a database at all", 21));
        else
            ASSERT_EQ(0, buildCatalog(mOld + "/ExploreService"));
        // The content is a marker and no database: any copy over it would show as changed bytes.
        if (c.newExists) writeFile(mNew + "/ExploreService/ExploreService.db", "mine");
        // A run that ends with 0 sets the flag, which would turn the next row's run into one that
        // does nothing.
        settings()->setDataMigrationFromPreviousVersionFinished(0);
        auto m = migration();
        EXPECT_EQ(0, m->migrateIfNeeded());
        // In both rows the catalog does not count as needed and the run still returns 0, so a
        // damaged old catalog is passed over and is not an error.
        EXPECT_FALSE(m->neededComponents() & SXMigrateUserData::kPhotoCatalog);
        if (c.newExists) EXPECT_EQ(QByteArray("mine"), readFile(mNew + "/ExploreService/ExploreService.db"));
        if (c.damaged) EXPECT_FALSE(QFileInfo::exists(mNew + "/ExploreService/ExploreService.db"));
        EXPECT_TRUE(QFileInfo::exists(mOld + "/ExploreService/ExploreService.db"));
    }
}

TEST_F(MigrateUserData, SyncSettingsAreCopiedButNeverOverwritten) {
    writeFile(mOld + "/VarnelSync.settings", "{\"old\":1}");
    auto m = migration();
    ASSERT_EQ(0, m->migrateIfNeeded());
    EXPECT_EQ(QByteArray("{\"old\":1}"), readFile(mNew + "/VarnelSync.settings"));

    // Both files now exist with different contents, so the bytes read at the end tell which one
    // won.
    writeFile(mNew + "/VarnelSync.settings", "{\"new\":2}");
    settings()->setDataMigrationFromPreviousVersionFinished(0);
    auto again = migration();
    ASSERT_EQ(0, again->migrateIfNeeded());
    // A settings file in the new folder is enough to keep the component from being needed, even
    // with an old one beside it.
    EXPECT_FALSE(again->neededComponents() & SXMigrateUserData::kCloudSettings);
    EXPECT_EQ(QByteArray("{\"new\":2}"), readFile(mNew + "/VarnelSync.settings"));
}

// A failing component stops the run with its message (the disk-space one
// for 112); later components are not migrated and the flag stays off.
TEST_F(MigrateUserData, AFailingStepTellsWhyAndLeavesTheFlagOff) {
    struct Case {
        VXResult code;
        const char* text;
    };
    for (const Case& c : {Case{kVXErrDiskFull, "you have run out of disk space. (Disk Cache)"},
                          Case{kVXErrFileWrite, "Varnel Disk Cache could not be converted"}}) {
        SCOPED_TRACE(c.code);
        mBoxes.clear();
        // Gives the cloud settings stage something to copy; without it, the missing file at the
        // end would not prove that the run stopped early.
        writeFile(mOld + "/VarnelSync.settings", "{}");
        QFile::remove(mNew + "/VarnelSync.settings");
        settings()->setDataMigrationFromPreviousVersionFinished(0);
        auto m = migration();
        // The override takes the place of the disk cache step, and it runs although the old folder
        // holds no disk cache. It refers to the row by reference, which is fine as the migration
        // object ends with the same turn of the loop.
        m->setStepOverride(SXMigrateUserData::kDiskCache, [&c] { return c.code; });
        // The code of the failing step comes back unchanged, so the caller can tell a full disk
        // from a failed write.
        EXPECT_EQ(c.code, m->migrateIfNeeded());
        EXPECT_EQ(0, settings()->dataMigrationFromPreviousVersionFinished());
        ASSERT_EQ(1, mBoxes.size());
        EXPECT_TRUE(mBoxes.first().startsWith("Data Migration Failed: ")) << mBoxes.first().toStdString();
        EXPECT_TRUE(mBoxes.first().contains(c.text)) << mBoxes.first().toStdString();
        EXPECT_TRUE(m->errorMessage().endsWith("\r\n"));
        // The cloud settings come after the disk cache: not copied.
        EXPECT_FALSE(QFileInfo::exists(mNew + "/VarnelSync.settings"));
        // Photo settings, preference settings and the disk cache: the failing stage is counted,
        // the five after it never begin.
        EXPECT_EQ(3, m->stageTexts().size());
    }
}

TEST_F(MigrateUserData, TheCorruptFilesLogComesOver) {
    // The tracker is created for the new folder before the migration runs, and the old log is then
    // expected in that folder.
    SXBadFileTracker::createInstanceAt(mNew);
    writeFile(mOld + "/CorruptFiles.log", "/photos/bad.jpg\n");
    auto m = migration();
    ASSERT_EQ(0, m->migrateIfNeeded());
    EXPECT_TRUE(m->neededComponents() & SXMigrateUserData::kCorruptFilesLog);
    EXPECT_EQ(QByteArray("/photos/bad.jpg\n"), readFile(mNew + "/CorruptFiles.log"));
}

// Smart albums the previous version's catalog holds, as it stored them
// (name and search record).
void addSmartAlbums(const QString& catalogFolder, const QList<QPair<QString, QString>>& albums) {
    // The first schema with albums.
    QDir().mkpath(catalogFolder);
    ASSERT_EQ(0, VXExploreService::buildDatabaseAtVersion(VXQtPath(catalogFolder, true), 2));
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK,
              sqlite3_open(QFile::encodeName(catalogFolder + "/ExploreService.db").constData(), &db));
    int i = 0;
    for (const auto& [name, query] : albums) {
        // One statement is prepared and finalized per album, so nothing bound for one album
        // carries over to the next.
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db,
                                                "INSERT INTO items (guid, type, name, album_query) "
                                                "VALUES (?, 5, ?, ?)",
                                                -1, &s, nullptr));
        // Counting up before use gives album-1, album-2 and so on, a different guid for each row.
        const QByteArray guid = QByteArray("album-") + QByteArray::number(++i);
        const QByteArray n = name.toUtf8(), q = query.toUtf8();
        // A length of -1 lets SQLite read up to the terminating zero, and SQLITE_TRANSIENT makes
        // it copy the text, so the byte arrays need not outlive the binding.
        sqlite3_bind_text(s, 1, guid.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, n.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, q.constData(), -1, SQLITE_TRANSIENT);
        // EXPECT and not ASSERT: a failed insert must not leave the function before the statement
        // is finalized and the database closed.
        EXPECT_EQ(SQLITE_DONE, sqlite3_step(s));
        sqlite3_finalize(s);
    }
    // Works only once all statements are finalized; otherwise SQLite refuses to close and the file
    // stays open while the migration reads it.
    sqlite3_close(db);
}

// The albums come with the catalog; each one's rules are read as this
// version reads them (older forms map to today's), and the ones it cannot
// read are named in words, with the rule, never dropped silently. The
// previous version's built-in albums are not the user's and say nothing.
TEST_F(MigrateUserData, SmartAlbumsComeWithTheCatalogAndUnreadableRulesAreNamed) {
    // Harbour, Edited and the lower-case "five stars" can be read; Sharp ones, Wide and Future
    // cannot. "Five Stars" has the exact name of a built-in album, so it is left out of the report
    // whatever its rule says.
    addSmartAlbums(mOld + "/ExploreService",
                   {{"Harbour", R"({"version":1,"node":{"params":{"keywords":["harbour"]}}})"},
                    {"Edited", R"({"version":1,"node":{"params":{"editSettings":1}}})"},
                    {"Sharp ones", R"({"version":1,"node":{"params":{"sharpness":3}}})"},
                    {"Wide", R"({"version":1,"node":{"params":{"width":[100,9]}}})"},
                    {"Future", R"({"version":99,"node":{"params":{}}})"},
                    {"Five Stars", R"({"version":1,"node":{"params":{"stars":5}}})"},
                    {"five stars", R"({"version":1,"node":{"params":{"rating":[5,0]}}})"}});
    auto m = migration();
    ASSERT_EQ(0, m->migrateIfNeeded()) << mBoxes.join('\n').toStdString();
    EXPECT_TRUE(m->neededComponents() & SXMigrateUserData::kSmartAlbums);
    EXPECT_TRUE(QFileInfo(mNew + "/ExploreService/ExploreService.db").isFile());
    // Future comes first although it was inserted after Sharp ones and Wide: the report goes by
    // name and not by the order of the rows.
    const QStringList expected = {
        "The smart album \"Future\" shows no photos: its search was saved by a newer version.",
        "The smart album \"Sharp ones\" shows no photos: the rule \"sharpness\" is not known to this "
        "version.",
        "The smart album \"Wide\" shows no photos: the rule \"width\" holds a value this version does not "
        "read."};
    EXPECT_EQ(expected, m->report());
    // All unreadable albums share one box. They do not fail the run: it returned 0 above and the
    // flag is set below.
    ASSERT_EQ(1, mBoxes.size());
    EXPECT_TRUE(mBoxes[0].startsWith("Data Migration: Your data from the previous version was carried over, "
                                     "except:"))
        << mBoxes[0].toStdString();
    EXPECT_TRUE(mBoxes[0].contains(expected[1])) << mBoxes[0].toStdString();
    EXPECT_EQ(1, settings()->dataMigrationFromPreviousVersionFinished());

    // A version that already had its own catalog keeps it: the previous
    // albums stay behind, and the report says so for each.
    settings()->setDataMigrationFromPreviousVersionFinished(0);
    // The catalog copied by the first run goes, and an own one without these albums takes its
    // place, so the second run finds a new catalog it must keep.
    QDir(mNew + "/ExploreService").removeRecursively();
    ASSERT_EQ(0, buildCatalog(mNew + "/ExploreService"));
    mBoxes.clear();
    auto again = migration();
    ASSERT_EQ(0, again->migrateIfNeeded());
    // Seven albums less the built-in "Five Stars" make six. Readable ones are named as well this
    // time, since none of them came over.
    ASSERT_EQ(6, again->report().size()) << again->report().join('\n').toStdString();
    EXPECT_EQ(again->report()[0], "The smart album \"Edited\" stays in the previous version's catalog: this "
                                  "version already had a catalog of its own.");
    EXPECT_TRUE(SXMigrateUserData::isBuiltInSmartAlbumName("Captured Recently"));
    // The comparison minds upper and lower case, which is why the user's "five stars" is reported
    // above while "Five Stars" is not.
    EXPECT_FALSE(SXMigrateUserData::isBuiltInSmartAlbumName("five stars"));
}

TEST_F(MigrateUserData, PropertiesAnswerTheirKeysOnly) {
    auto m = migration();
    // Only fills in the properties; the getters below can be asked without a migration having run.
    ASSERT_EQ(0, m->prepareProperties());
    VXQtPath path;
    EXPECT_EQ(0, m->pathProperty(SXMigrateUserData::kPropertyKeyExploreServiceLocationOld, &path));
    // Both sides are cleaned because a folder path may end in a slash, which cleanPath removes.
    EXPECT_EQ(QDir::cleanPath(mOld + "/ExploreService"), QDir::cleanPath(path.toString()));
    // Starts with a text so that the last check shows the refused call emptying it, not merely
    // leaving it alone.
    QString text = "stale";
    EXPECT_EQ(kVXErrBadArgument,
              m->stringProperty(SXMigrateUserData::kPropertyKeyDiskCacheLocationOld, &text));
    EXPECT_TRUE(text.isEmpty());
}

} // namespace

// The tests need an own main, because the application object has to exist before the first test
// and outlive the last.
int main(int argc, char** argv) {
    // QApplication picks its platform plugin while it is constructed, so the variable must be set
    // before. A value given from outside is kept, for instance to run the tests on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Comes before any test runs, so that none of them works with the keyring of the person
    // running them.
    SXSecretStore::setKeyringEnabled(false);
    ::testing::InitGoogleTest(&argc, argv);
    // The result must be returned: it is non-zero when a test failed, and that is how the caller
    // learns of it.
    return RUN_ALL_TESTS();
}
