// The catalog service against real SQLite files: creation, reopening,
// conversion of an older schema, refusal of damaged or foreign files (which
// stay byte for byte as they were), items, versions, albums and listeners.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreLensCorrection.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXSQLiteDatabase.h"

#include "unprivileged.h"

#include "log_capture.h"
#include "file_fixture.h"

namespace {

using scalora_test::LogCapture;

// A file that can't be opened gives a marker text, which keeps it apart from an empty file when
// contents are compared.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Takes over the reference that openCatalog returns and releases it at the end of the scope; null
// is allowed. It must not be copied, since each copy would release the same reference.
struct Ref {
    explicit Ref(VXExploreService* s) : service(s) {}
    ~Ref() {
        if (service) service->Release();
    }
    // There is no null check, so a test has to assert the open's code before it goes through the
    // arrow.
    VXExploreService* operator->() const { return service; }
    VXExploreService* service;
};

// A catalog of the latest schema with a change made to it by hand (as a
// damaged or planted file would carry it), left in rollback-journal mode.
void changeLatestCatalog(const QString& file, const char* sql) {
    // The caller's file must bear the name that the build gives its database, because only the
    // folder is passed on. A failed assertion ends this helper alone, not the test that called it.
    const QString folder = QFileInfo(file).path();
    ASSERT_EQ(
        VXExploreService::buildDatabaseAtVersion(VXQtPath(folder, true), VXExploreService::latestVersion()),
        kVXNoErr);
    // SQLite itself: the program's own connection refuses such files.
    sqlite3* db = nullptr;
    // Opened without the create flag, so a wrong name fails here instead of leaving a new, empty
    // database.
    ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    // The message is copied before it is freed, and the connection closed before the assertion, so
    // a failing statement leaves nothing open.
    const std::string error = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << error;
}

// Returns a service the caller must release, or null with the code in "result". A service whose
// open failed is released here, so callers have nothing to clean up after a refusal.
VXExploreService* openCatalog(const QString& folder, VXResult* result, bool* upgrade = nullptr) {
    auto* service = new VXExploreService();
    bool up = false;
    *result = service->open(VXQtPath(folder, true), &up);
    // Set on failure too; it stays false unless the open reported an older schema.
    if (upgrade) *upgrade = up;
    if (*result) {
        service->Release();
        return nullptr;
    }
    return service;
}

// The first column of a query's first row as another connection reads the
// file (empty for none): what others see of the writes so far.
std::string seenByOthers(const QString& file, const char* sql) {
    // A separate read-only connection sees committed data only, which is what makes this a probe
    // for whether a transaction has ended.
    sqlite3* other = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &other, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(other, sql, -1, &st, nullptr);
    std::string value;
    // No row and a NULL value both give the empty string. The text belongs to the statement, so it
    // is copied before the finalize below.
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // Finalized before the close, because SQLite won't close a connection that still has
    // statements.
    sqlite3_finalize(st);
    sqlite3_close(other);
    return value;
}

// Records arrive on the catalog's notifier thread; tests read them after
// flushMessages, which orders the reads after the deliveries.
class Recorder : public IVXExploreServiceListener {
public:
    void messageReceived(const VXExploreServiceChange& message) override { messages.append(message); }
    QList<VXExploreServiceChange> messages;
};

} // namespace

TEST(Catalog, InitializeCreatesTheDatabaseAndReopenFindsTheSamePhotos) {
    const QString dir = testfiles::tempRoot("catalog-");
    const QString store = dir + "/ExploreService"; // made by the first start
    testfiles::touch(dir + "/photos/a.jpg");
    testfiles::touch(dir + "/photos/b.tif");
    testfiles::touch(dir + "/photos/notes.xmp");

    VXExploreParams params;
    params.setValue(VXExploreParams::kDatastoreLocation, QVariant::fromValue(VXQtPath(store, true)));
    // Starts as true, so a new database must actively report that it needs no conversion.
    bool upgrade = true;
    ASSERT_EQ(VXExploreService::initialize(nullptr, params, false, &upgrade), kVXNoErr);
    EXPECT_FALSE(upgrade);
    VXExploreService* shared = VXExploreService::sharedInstance();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->newDatabase());
    EXPECT_EQ(shared->currentVersion(), VXExploreService::latestVersion());
    EXPECT_TRUE(QFileInfo::exists(store + "/ExploreService.db"));
    // No file with the ".new" suffix may remain beside the finished database.
    EXPECT_FALSE(QFileInfo::exists(store + "/ExploreService.db.new"));
    ASSERT_EQ(shared->runLoaderThread(), kVXNoErr);
    EXPECT_TRUE(shared->isStartupComplete());

    bool found = false;
    ASSERT_EQ(shared->discoverPhoto(VXQtPath(dir + "/photos/a.jpg"), &found), kVXNoErr);
    EXPECT_TRUE(found);
    ASSERT_EQ(shared->discoverPhoto(VXQtPath(dir + "/photos/b.tif"), &found), kVXNoErr);
    EXPECT_TRUE(found);
    // Metadata files and missing files are not photos.
    ASSERT_EQ(shared->discoverPhoto(VXQtPath(dir + "/photos/notes.xmp"), &found), kVXNoErr);
    EXPECT_FALSE(found);
    ASSERT_EQ(shared->discoverPhoto(VXQtPath(dir + "/photos/gone.jpg"), &found), kVXNoErr);
    EXPECT_FALSE(found);
    VXExploreKey keyA;
    ASSERT_EQ(shared->keyFromPath(VXQtPath(dir + "/photos/a.jpg"), &keyA), kVXNoErr);
    EXPECT_EQ(keyA.itemType(), kVXExploreItemPhoto);
    // The GUID and keyA are kept to compare with the second opening further down, which must read
    // them from the file.
    const QString guid = shared->getDatabaseGuid();
    EXPECT_FALSE(guid.isEmpty());
    int32_t roots = 0, folders = 0, photos = 0;
    ASSERT_EQ(shared->makeAnalytics(&roots, &folders, &photos), kVXNoErr);
    // The one folder "photos" counts both as a root and as a folder. The .xmp file and the missing
    // file add nothing, which leaves two photos.
    EXPECT_EQ(roots, 1);
    EXPECT_EQ(folders, 1);
    EXPECT_EQ(photos, 2);
    ASSERT_EQ(shared->shutdown(), kVXNoErr);
    EXPECT_TRUE(shared->isShutDown());
    VXExploreKey afterShutdown;
    // After shutdown the object still exists but serves nothing; lookups answer with a code
    // instead of touching the closed database.
    EXPECT_EQ(shared->keyFromPath(VXQtPath(dir + "/photos/a.jpg"), &afterShutdown), kVXErrCatalogUnavailable);
    // Clears the process-wide instance. The rest of the test opens the same folder with a service
    // of its own and no longer uses "shared".
    VXExploreService::setSharedInstance(nullptr);

    VXResult err = kVXNoErr;
    Ref again(openCatalog(store, &err));
    ASSERT_EQ(err, kVXNoErr);
    EXPECT_FALSE(again->newDatabase());
    EXPECT_EQ(again->getDatabaseGuid(), guid);
    VXExploreKey keyAgain;
    ASSERT_EQ(again->keyFromPath(VXQtPath(dir + "/photos/a.jpg"), &keyAgain), kVXNoErr);
    // Keys are part of the stored data: the same path gives an equal key in a later session, so
    // callers may keep them.
    EXPECT_EQ(keyAgain, keyA);
    VXQtPath path;
    ASSERT_EQ(again->pathForKey(keyAgain, &path), kVXNoErr);
    EXPECT_EQ(path.toString(), dir + "/photos/a.jpg");
    EXPECT_EQ(again->photoCount(), 2);
    bool passed = false;
    // The check runs while "again" still has the catalog open, and passes.
    EXPECT_EQ(VXExploreService::verifyDatabase(VXQtPath(store, true), &passed), kVXNoErr);
    EXPECT_TRUE(passed);
}

TEST(Catalog, AnOlderSchemaIsConvertedWithItsDataAndAMessage) {
    const QString store = testfiles::tempRoot("catalog-");
    // Builds the file as schema version 1 would have left it, without starting a service.
    ASSERT_EQ(VXExploreService::buildDatabaseAtVersion(VXQtPath(store, true), 1), kVXNoErr);
    {
        // A photo as the first schema kept it.
        VXSQLiteDatabase db;
        int32_t version = 0;
        bool created = false;
        // The highest version in the list is the newest one this open accepts. Opening converts
        // nothing: the version read back is still 1, and "SELECT 1" only fills the place of a
        // step.
        std::vector<VXSQLiteMigration> none;
        none.push_back({VXExploreService::latestVersion(), "SELECT 1"}); // reads versions up to the latest
        ASSERT_EQ(db.open(store + "/ExploreService.db", none, false, "test", &version, &created), kVXNoErr);
        EXPECT_EQ(version, 1);
        VXSQLiteStatement s = db.prepare("INSERT INTO items(guid, type, name, path) VALUES(?, 2, ?, ?)");
        s.bind(1, QStringLiteral("11111111-2222-3333-4444-555555555555"))
            .bind(2, QStringLiteral("old.jpg"))
            .bind(3, QStringLiteral("/pictures/old.jpg"));
        ASSERT_EQ(s.exec(), kVXNoErr);
    }
    bool passed = false;
    // An old schema isn't damage: the check passes before any conversion has been done.
    EXPECT_EQ(VXExploreService::verifyDatabase(VXQtPath(store, true), &passed), kVXNoErr);
    EXPECT_TRUE(passed);

    LogCapture log;
    VXResult err = kVXNoErr;
    bool upgrade = false;
    Ref catalog(openCatalog(store, &err, &upgrade));
    ASSERT_EQ(err, kVXNoErr);
    // The open succeeds and leaves the file at version 1. Converting is a separate step the caller
    // has to take, and until then both lookups and the loader are refused, each with its own code.
    EXPECT_TRUE(upgrade);
    EXPECT_EQ(catalog->currentVersion(), 1);
    // Nothing is served before the conversion.
    VXExploreKey key;
    EXPECT_EQ(catalog->keyFromPath(VXQtPath("/pictures/old.jpg"), &key), kVXErrCatalogUnavailable);
    EXPECT_EQ(catalog->runLoaderThread(), kVXErrCatalogConversion);

    // The conversion lists the items to be synchronised afterwards, here the one old photo, by the
    // GUID it had before.
    QList<VXExploreKey> toSync;
    ASSERT_EQ(catalog->upgradeDatabase(&toSync), kVXNoErr);
    EXPECT_TRUE(log.contains(QStringLiteral("converted from version 1 to version %1")
                                 .arg(VXExploreService::latestVersion())
                                 .toStdString()));
    ASSERT_EQ(toSync.size(), 1);
    EXPECT_EQ(toSync[0].value(), QStringLiteral("11111111-2222-3333-4444-555555555555"));
    // The order is open, upgradeDatabase, runLoaderThread; the lookups that were refused above
    // work after it.
    ASSERT_EQ(catalog->runLoaderThread(), kVXNoErr);
    ASSERT_EQ(catalog->keyFromPath(VXQtPath("/pictures/old.jpg"), &key), kVXNoErr);
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog->readCopy(key, 0, &item), kVXNoErr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->name(), QStringLiteral("old.jpg"));
    EXPECT_EQ(item->ndeSettings(), 0); // the new column's default
    item->Release();
    // Ends the first service's use of the file before another opens it; the object itself lives
    // until the end of the test.
    catalog->shutdown();

    Ref reopened(openCatalog(store, &err, &upgrade));
    ASSERT_EQ(err, kVXNoErr);
    // A second opening finds the latest version, so the conversion was written to the file and
    // isn't asked for again.
    EXPECT_FALSE(upgrade);
    EXPECT_EQ(reopened->currentVersion(), VXExploreService::latestVersion());
}

TEST(Catalog, DamagedForeignOrNewerFilesAreRefusedAndLeftAsTheyWere) {
    struct Case {
        const char* name;
        VXResult expected;
        // Puts the unwanted file at the given path. An assertion failing inside it ends only that
        // function; the loop then goes on with whatever is there.
        std::function<void(const QString& file)> make;
    };
    // Every case must end the same way: a code, no shared instance, a log line, and the folder as
    // it was before.
    const std::vector<Case> cases = {
        {"garbage bytes", kVXErrDatabaseCorrupt,
         [](const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // The bytes come from a formula, so every run has the same file: i = 0 gives 7, i = 1
             // gives 138. They don't begin with the text that opens an SQLite file.
             QByteArray junk;
             for (int i = 0; i < 8192; ++i)
                 junk.append(char((i * 131 + 7) & 0xff));
             f.write(junk);
         }},
        {"empty file", kVXErrDatabaseCorrupt,
         [](const QString& file) {
             QFile f(file);
             // Opening for writing creates a file of no bytes. SQLite by itself would take that
             // for a new database, but here an existing empty file must be refused and not filled.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }},
        {"damaged pages", kVXErrDatabaseCorrupt,
         [](const QString& file) {
             const QString folder = QFileInfo(file).path();
             ASSERT_EQ(VXExploreService::buildDatabaseAtVersion(VXQtPath(folder, true), 3), kVXNoErr);
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             QByteArray all = f.readAll();
             // The file must be longer than one 4096-byte page, so that the damage reaches past
             // the first page.
             ASSERT_GT(all.size(), 4096);
             // Keep the header, wreck the schema page's cell area and beyond.
             for (int i = 100; i < all.size(); ++i)
                 all[i] = char(0xA5);
             // Reading everything left the position at the end; without going back, the damaged
             // copy would be appended to the sound one.
             f.seek(0);
             f.write(all);
         }},
        {"newer schema", kVXErrDatabaseTooNew,
         [](const QString& file) {
             const QString folder = QFileInfo(file).path();
             ASSERT_EQ(VXExploreService::buildDatabaseAtVersion(VXQtPath(folder, true), 3), kVXNoErr);
             VXSQLiteDatabase db;
             int32_t v = 0;
             bool c = false;
             ASSERT_EQ(db.open(file, {{3, "SELECT 1"}}, false, "test", &v, &c), kVXNoErr);
             // 99 is above the latest version, so the tables are sound and only the version number
             // causes the refusal.
             ASSERT_EQ(db.execScript("PRAGMA user_version = 99"), kVXNoErr);
             // Leaving write-ahead mode moves the log's content into the database file and removes
             // the side files, so the bytes and the folder listing taken below are complete.
             db.execScript("PRAGMA journal_mode = DELETE");
         }},
        {"another program's database", kVXErrDatabaseCorrupt,
         [](const QString& file) {
             // A sound SQLite file whose only table isn't one of the catalog's. Its version is
             // then set to 0, so the number alone doesn't give it away as too new.
             ASSERT_EQ(VXSQLiteDatabase::buildAtVersion(file, {{1, "CREATE TABLE songs (title TEXT);"}}, 1),
                       kVXNoErr);
             VXSQLiteDatabase db;
             int32_t v = 0;
             bool c = false;
             ASSERT_EQ(db.open(file, {{1, "SELECT 1"}}, false, "test", &v, &c), kVXNoErr);
             ASSERT_EQ(db.execScript("PRAGMA user_version = 0"), kVXNoErr);
             db.execScript("PRAGMA journal_mode = DELETE");
         }},
        {"a folder in its place", kVXErrFileOpen,
         [](const QString& file) { ASSERT_TRUE(QDir().mkpath(file)); }},
        // Files that pass SQLite's own check but are not what the program
        // reads: each would stop or hang every start once opened.
        {"the items table dropped", kVXErrDatabaseCorrupt,
         [](const QString& file) { changeLatestCatalog(file, "DROP TABLE items;"); }},
        {"items a view over an endless query", kVXErrDatabaseCorrupt,
         [](const QString& file) {
             // The view offers columns with the names of a real items table, but its recursion has
             // no end, so a plain read of all rows would never return.
             changeLatestCatalog(file,
                                 "DROP TABLE items; CREATE VIEW items AS WITH RECURSIVE r(n) AS "
                                 "(SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n AS id, 'g' AS guid, "
                                 "2 AS type, '' AS name, NULL AS path FROM r;");
         }},
        {"a column of another type", kVXErrDatabaseCorrupt,
         [](const QString& file) {
             // The table and its column names are right and only the declared type of "bins" is
             // changed to TEXT, so comparing names alone would let it through.
             changeLatestCatalog(file,
                                 "DROP TABLE photo_histograms; CREATE TABLE photo_histograms (guid TEXT "
                                 "PRIMARY KEY, bins TEXT NOT NULL, data BLOB NOT NULL);");
         }},
        {"a trigger of its own", kVXErrDatabaseCorrupt,
         [](const QString& file) {
             // Every insert would count all pairs of items: with 1000 items that is 1,000,000
             // pairs for one new row.
             changeLatestCatalog(file, "CREATE TRIGGER slow AFTER INSERT ON items BEGIN SELECT count(*) FROM "
                                       "items a, items b; END;");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString store = testfiles::tempRoot("catalog-");
        const QString file = store + "/ExploreService.db";
        c.make(file);
        // Taken after the file was made and before the service sees it. For the folder case there
        // are no bytes to keep, and the listing alone is compared.
        const QByteArray before = QFileInfo(file).isFile() ? readAll(file) : QByteArray();
        const QStringList filesBefore = QDir(store).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        LogCapture log;
        VXExploreParams params;
        params.setValue(VXExploreParams::kDatastoreLocation, QVariant::fromValue(VXQtPath(store, true)));
        bool upgrade = false;
        // Cleared before each case, so the null check after the refusal speaks of this start and
        // not of an earlier one.
        VXExploreService::setSharedInstance(nullptr);
        EXPECT_EQ(VXExploreService::initialize(nullptr, params, false, &upgrade), c.expected);
        EXPECT_EQ(VXExploreService::sharedInstance(), nullptr);
        EXPECT_TRUE(log.contains("it is left as it is")) << "no message naming the file";
        if (QFileInfo(file).isFile()) {
            EXPECT_EQ(readAll(file), before) << "the file was changed";
        }
        // The listing catches what the byte comparison can't: a journal left behind, a renamed
        // original or a new file beside it.
        EXPECT_EQ(QDir(store).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
        // Starts as true, so the check has to clear it. Its return code isn't compared, since only
        // the verdict matters for all these cases.
        bool passed = true;
        VXExploreService::verifyDatabase(VXQtPath(store, true), &passed);
        EXPECT_FALSE(passed);
    }
}

TEST(Catalog, TheCheckSaysWhyInWordsAndStopsAStatementThatRunsTooLong) {
    const QString store = testfiles::tempRoot("catalog-");
    const QString file = store + "/ExploreService.db";
    // The view is a harmless one of a single row; being a view in place of a table is enough to be
    // refused.
    changeLatestCatalog(file, "DROP TABLE items; CREATE VIEW items AS SELECT 1 AS id;");
    bool passed = true;
    int32_t version = 0;
    QString why;
    // The call itself succeeds although the file is bad: its code tells whether a verdict was
    // reached, "passed" is the verdict, and the text says why. The version stays 0 for a refused
    // file.
    ASSERT_EQ(VXExploreService::verifyDatabase(VXQtPath(store, true), &passed, &version, &why), kVXNoErr);
    EXPECT_FALSE(passed);
    EXPECT_EQ(version, 0);
    EXPECT_EQ(why, "\"items\" is a view, not a table");

    // A sound catalog large enough that its check takes more than a
    // millisecond: refused under a limit of one, passed under the normal
    // limits.
    const QString big = testfiles::tempRoot("catalog-");
    // 200000 rows of 80 hexadecimal digits each make about 16 million characters to go through.
    // Numbering the names keeps them distinct.
    changeLatestCatalog(big + "/ExploreService.db",
                        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 200000) "
                        "INSERT INTO catalog_info(name, value) SELECT 'k' || n, hex(randomblob(40)) FROM r;");
    VXSQLiteDatabase::setCheckTimeLimitForTesting(1);
    passed = true;
    ASSERT_EQ(VXExploreService::verifyDatabase(VXQtPath(big, true), &passed, &version, &why), kVXNoErr);
    // Zero brings the normal limits back. The setting is static, so without this it would also cut
    // short the next check and those of later tests.
    VXSQLiteDatabase::setCheckTimeLimitForTesting(0);
    EXPECT_FALSE(passed);
    EXPECT_EQ(why, "its check took too long");
    // The same file, unchanged, now passes, so the refusal above came from the time limit alone.
    ASSERT_EQ(VXExploreService::verifyDatabase(VXQtPath(big, true), &passed, &version, &why), kVXNoErr);
    EXPECT_TRUE(passed) << why.toStdString();
    EXPECT_EQ(version, VXExploreService::latestVersion());
}

TEST(Catalog, AFileTheUserCannotReadIsRefusedWithItsCode) {
    const QString store = testfiles::tempRoot("catalog-");
    ASSERT_EQ(VXExploreService::buildDatabaseAtVersion(VXQtPath(store, true), 3), kVXNoErr);
    const QString file = store + "/ExploreService.db";
    // The folder is handed over first, so that the missing permissions on the database file, and
    // not its surroundings, cause the refusal.
    scalora_test::handToUnprivilegedUser(store.toStdString());
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
    VXResult err = kVXNoErr;
    VXExploreService* catalog = nullptr;
    {
        // Root may read a file whatever its permissions say, so the open has to run as another
        // user. The block limits this to the open.
        scalora_test::AsUnprivilegedUser user;
        ASSERT_TRUE(user.ok());
        catalog = openCatalog(store, &err);
    }
    EXPECT_EQ(catalog, nullptr);
    EXPECT_EQ(err, kVXErrFileOpen);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(Catalog, EmptyGuidsEmptyPathsAndMissingFoldersGetTheirCodes) {
    const QString store = testfiles::tempRoot("catalog-");
    VXResult err = kVXNoErr;
    Ref catalog(openCatalog(store, &err));
    ASSERT_EQ(err, kVXNoErr);
    // These variables are shared by all the calls below, which are expected to return without an
    // item or key worth reading.
    VXExploreBaseItem* item = nullptr;
    bool flag = false;
    VXExploreKey key;
    QString guid;
    EXPECT_EQ(catalog->readCopy(QString(), 0, &item), kVXErrBadArgument);
    EXPECT_EQ(catalog->readCopy(VXExploreKey(), 0, &item), kVXErrBadArgument);
    EXPECT_EQ(catalog->isLocal(QString(), &flag), kVXErrBadArgument);
    EXPECT_EQ(catalog->keyForGuid(QString(), &key), kVXErrBadArgument);
    EXPECT_EQ(catalog->guidForKey(VXExploreKey(), &guid), kVXErrBadArgument);
    EXPECT_EQ(catalog->discoverPhoto(VXQtPath(), &flag), kVXErrBadArgument);
    EXPECT_EQ(catalog->keyFromPath(VXQtPath(), &key), kVXErrBadArgument);
    // A name of two spaces counts as empty: an album needs something visible in its name.
    EXPECT_EQ(catalog->createAlbum(QString("  "), VXExploreKey(), {}, &key), kVXErrBadArgument);
    // Unknown GUIDs: no item, or 1016 where an item is needed.
    EXPECT_EQ(catalog->readCopy(QStringLiteral("no-such-guid"), 0, &item), kVXNoErr);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(catalog->isLocal(QStringLiteral("no-such-guid"), &flag), kVXErrNotFound);
    // Missing folders.
    EXPECT_EQ(catalog->discoverFolder(VXQtPath(store + "/no/such/folder", true), &key), kVXErrNotFound);
    auto* other = new VXExploreService();
    bool upgrade = false;
    // open never makes the folder it is given, as the next line confirms; in the first test it was
    // initialize that made a missing store folder.
    EXPECT_EQ(other->open(VXQtPath(store + "/missing", true), &upgrade), kVXErrNotFound);
    EXPECT_FALSE(QFileInfo::exists(store + "/missing"));
    other->Release();
    // Without a datastore location, initialize is refused instead of choosing a folder by itself.
    VXExploreParams noFolder;
    EXPECT_EQ(VXExploreService::initialize(nullptr, noFolder, false, &upgrade), kVXErrBadArgument);
}

TEST(Catalog, WritesTouchOnlyTheFieldsOfTheirMaskAndListenersGetOnlyTheirKinds) {
    const QString dir = testfiles::tempRoot("catalog-");
    testfiles::touch(dir + "/p/one.jpg");
    VXResult err = kVXNoErr;
    Ref catalog(openCatalog(dir, &err));
    ASSERT_EQ(err, kVXNoErr);
    auto* updates = new Recorder();
    auto* everything = new Recorder();
    // This listener asks for updates only, the other gives no mask and hears of every kind;
    // comparing their lists shows the filter at work.
    catalog->addListener(updates, VXExploreServiceChange::kItemsUpdated);
    catalog->addListener(everything);

    bool found = false;
    ASSERT_EQ(catalog->discoverPhoto(VXQtPath(dir + "/p/one.jpg"), &found), kVXNoErr);
    catalog->flushMessages();
    EXPECT_TRUE(updates->messages.isEmpty());
    // Taking in one photo also adds the folder that holds it, and the folder is announced first,
    // so a listener already knows the parent when the photo arrives.
    ASSERT_EQ(everything->messages.size(), 2); // the folder and the photo
    EXPECT_EQ(everything->messages[0].type, kVXExploreChangeAdded);
    EXPECT_EQ(everything->messages[0].kind, kVXExploreItemFolder);
    EXPECT_EQ(everything->messages[1].type, kVXExploreChangeAdded);
    EXPECT_EQ(everything->messages[1].kind, kVXExploreItemPhoto);

    VXExploreKey key;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(dir + "/p/one.jpg"), &key), kVXNoErr);
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog->readCopy(key, 64, &item), kVXNoErr);
    ASSERT_NE(item, nullptr);
    // Two fields of the copy change, but the update below names only the properties in its mask,
    // so the settings are stored and the name is not.
    item->setNdeSettings(72);
    item->setName(QStringLiteral("renamed.jpg"));
    EXPECT_TRUE(item->isChanged());
    ASSERT_EQ(catalog->update(item, kVXExploreWriteProperties, QStringLiteral("SXNDSvcListener")), kVXNoErr);
    // The update clears the copy's change marks, including the one for the name it didn't write;
    // another update driven by changedMask would not pick the name up.
    EXPECT_FALSE(item->isChanged());
    item->Release();
    catalog->flushMessages();
    ASSERT_EQ(updates->messages.size(), 1);
    EXPECT_EQ(updates->messages[0].fieldMask, uint32_t(kVXExploreWriteProperties));
    // The context text given to update reaches the listeners unchanged, so a listener can
    // recognise changes it caused itself.
    EXPECT_EQ(updates->messages[0].context, QStringLiteral("SXNDSvcListener"));
    ASSERT_EQ(catalog->readCopy(key, 0, &item), kVXNoErr);
    EXPECT_EQ(item->ndeSettings(), 72);
    EXPECT_EQ(item->name(), QStringLiteral("one.jpg")); // not in the mask: unchanged
    item->Release();

    // A removed listener hears nothing more.
    catalog->removeListener(updates);
    ASSERT_EQ(catalog->readCopy(key, 0, &item), kVXNoErr);
    item->setDeleted(true);
    // Passing the copy's own mask writes just the fields that were set since it was read, here the
    // deleted mark.
    ASSERT_EQ(catalog->update(item, item->changedMask(), QString()), kVXNoErr);
    item->Release();
    catalog->flushMessages();
    EXPECT_EQ(updates->messages.size(), 1);
    // Two additions, the settings and the deleted mark make four. The removed listener stays at
    // the one message it had.
    EXPECT_EQ(everything->messages.size(), 4);
    catalog->removeListener(everything);
    // The listeners are taken off the catalog first and released afterwards.
    updates->Release();
    everything->Release();

    // An update of an item that has gone answers 1016.
    ASSERT_EQ(catalog->readCopy(key, 0, &item), kVXNoErr);
    // The deleted mark set above left the row in place, since it could still be read; this call
    // takes it out. The copy was read before, so the update that follows works on an item the
    // catalog no longer has.
    ASSERT_EQ(catalog->removeItem(key, QString()), kVXNoErr);
    item->setNdeSettings(2);
    EXPECT_EQ(catalog->update(item, kVXExploreWriteProperties, QString()), kVXErrNotFound);
    item->Release();
}

TEST(Catalog, VersionsFollowTheirSourcePhotoAndAlbumsNestWithoutCycles) {
    const QString dir = testfiles::tempRoot("catalog-");
    testfiles::touch(dir + "/p/IMG_1.CR2");
    testfiles::touch(dir + "/p/IMG_2.jpg");
    VXResult err = kVXNoErr;
    Ref catalog(openCatalog(dir, &err));
    ASSERT_EQ(err, kVXNoErr);
    bool found = false;
    ASSERT_EQ(catalog->discoverPhoto(VXQtPath(dir + "/p/IMG_1.CR2"), &found), kVXNoErr);
    ASSERT_EQ(catalog->discoverPhoto(VXQtPath(dir + "/p/IMG_2.jpg"), &found), kVXNoErr);
    VXExploreKey one, two;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(dir + "/p/IMG_1.CR2"), &one), kVXNoErr);
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(dir + "/p/IMG_2.jpg"), &two), kVXNoErr);

    VXExploreKey v1, v2;
    ASSERT_EQ(catalog->createVersion(one, QStringLiteral("IMG_1v1.CR2"), &v1), kVXNoErr);
    // A version of a version belongs to the source photo.
    ASSERT_EQ(catalog->createVersion(v1, QStringLiteral("IMG_1v2.CR2"), &v2), kVXNoErr);
    EXPECT_EQ(v1.itemType(), kVXExploreItemVersion);
    QList<VXExploreKey> versions;
    ASSERT_EQ(catalog->versionsOfPhoto(one, &versions), kVXNoErr);
    // The list follows the order of creation, and v2 stands directly under the photo although it
    // was made from v1.
    EXPECT_EQ(versions, (QList<VXExploreKey>{v1, v2}));
    VXQtPath path;
    ASSERT_EQ(catalog->pathForKey(v2, &path), kVXNoErr);
    EXPECT_EQ(path.toString(), dir + "/p/IMG_1.CR2");
    // The photo file to read: a version's own only when asked for the file
    // it derives from; a folder has none.
    const uint32_t source = VXExploreService::kVXExplorePhotoPathOfSource;
    // A photo answers with its own file whatever the flag. A version has no file of its own, so
    // without the flag it answers "not found".
    const struct {
        VXExploreKey key;
        uint32_t flags;
        VXResult code;
        QString path;
    } files[] = {
        {v2, source, kVXNoErr, dir + "/p/IMG_1.CR2"},
        {v2, 0, kVXErrNotFound, QString()},
        {two, 0, kVXNoErr, dir + "/p/IMG_2.jpg"},
        {two, source, kVXNoErr, dir + "/p/IMG_2.jpg"},
        {VXExploreKey(), source, kVXErrBadArgument, QString()},
    };
    for (const auto& f : files) {
        // A path left over from before must not survive a failed call, so the output starts with a
        // value that every row has to replace or clear.
        VXQtPath file(QStringLiteral("/stale"));
        EXPECT_EQ(catalog->makePhotoPath(f.key, f.flags, &file), f.code) << f.key.value().toStdString();
        EXPECT_EQ(file.toString(), f.path);
    }
    VXExploreKey folder;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(dir + "/p", true), &folder), kVXNoErr);
    // A folder has a path, but not that of a photo, so the flag doesn't help: it's a wrong
    // argument, unlike the version's "not found".
    EXPECT_EQ(catalog->makePhotoPath(folder, source, &path), kVXErrBadArgument);
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog->readCopy(v2, 0, &item), kVXNoErr);
    // readCopy makes an object of the class that fits the stored type, so the cast gives a version
    // with a link to its source photo.
    auto* version = dynamic_cast<VXExploreVersion*>(item);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->original(), one.value());
    item->Release();
    EXPECT_EQ(catalog->createVersion(VXExploreKey(QStringLiteral("nope"), 0, 2), QStringLiteral("x"), &v1),
              kVXErrNotFound);

    // Albums: members in order, names kept as text whatever they hold.
    const QString odd = QStringLiteral("Trip'); DROP TABLE items;--");
    VXExploreKey trip, sub;
    // "two" is listed twice; the album keeps it once, at its first place, as the member list below
    // shows.
    ASSERT_EQ(catalog->createAlbum(odd, VXExploreKey(), {two, v2, two}, &trip), kVXNoErr);
    ASSERT_EQ(catalog->createAlbum(QStringLiteral("Day 1"), trip, {one}, &sub), kVXNoErr);
    VXExploreKey byName;
    ASSERT_EQ(catalog->albumForName(odd, &byName), kVXNoErr);
    EXPECT_EQ(byName, trip);
    EXPECT_EQ(catalog->albumForName(QStringLiteral("Trip_1"), &byName), kVXErrNotFound);
    QList<VXExploreKey> members;
    ASSERT_EQ(catalog->albumItems(trip, &members), kVXNoErr);
    EXPECT_EQ(members, (QList<VXExploreKey>{two, v2}));
    // Placing an album under itself or under one of its descendants would close a loop that no
    // walk up or down the tree could leave.
    EXPECT_EQ(catalog->moveAlbum(trip, sub), kVXErrBadArgument); // under its own child
    EXPECT_EQ(catalog->moveAlbum(trip, trip), kVXErrBadArgument);
    ASSERT_EQ(catalog->removeItemsFromAlbum(trip, {two}), kVXNoErr);
    ASSERT_EQ(catalog->albumItems(trip, &members), kVXNoErr);
    EXPECT_EQ(members, (QList<VXExploreKey>{v2}));
    // LIKE's wildcards in a search text are literal.
    QList<VXExploreKey> hits;
    // No name holds a percent sign, so a literal search finds nothing; as a wildcard it would have
    // matched every photo.
    ASSERT_EQ(catalog->findPhotos(QStringLiteral("%"), &hits), kVXNoErr);
    EXPECT_TRUE(hits.isEmpty());
    // The search ignores case and looks inside the name: IMG_1v1.CR2 and IMG_1v2.CR2 contain the
    // text, while IMG_1.CR2 has no "v" after the 1.
    ASSERT_EQ(catalog->findPhotos(QStringLiteral("img_1v"), &hits), kVXNoErr);
    EXPECT_EQ(hits.size(), 2);

    // Removing the photo takes its versions and their album places along.
    ASSERT_EQ(catalog->removeItem(one, QStringLiteral("deletePhoto")), kVXNoErr);
    ASSERT_EQ(catalog->readCopy(v2, 0, &item), kVXNoErr);
    EXPECT_EQ(item, nullptr);
    ASSERT_EQ(catalog->albumItems(trip, &members), kVXNoErr);
    // "trip" held only v2 after the removal above, so it is empty once the version has gone with
    // its photo.
    EXPECT_TRUE(members.isEmpty());
    ASSERT_EQ(catalog->removeItem(trip, QString()), kVXNoErr);
    QList<VXExploreKey> left;
    ASSERT_EQ(catalog->albums(&left), kVXNoErr);
    EXPECT_TRUE(left.isEmpty()); // the sub-album went with it
    // IMG_2.jpg remains: taking it out of an album, and later removing that album, never touched
    // the photo itself.
    EXPECT_EQ(catalog->photoCount(), 1);
}

TEST(Catalog, AddPhotosBuildsFoldersAndSkipsKnownPaths) {
    const QString dir = testfiles::tempRoot("catalog-");
    VXResult err = kVXNoErr;
    Ref catalog(openCatalog(dir, &err));
    ASSERT_EQ(err, kVXNoErr);
    QList<VXQtPath> paths;
    // The paths are names only and no files are made for them, unlike with discoverPhoto. For
    // example i = 7 gives /shoot/day2/IMG_7.jpg, so the five folders get ten photos each.
    for (int i = 0; i < 50; ++i)
        paths.append(VXQtPath(QStringLiteral("/shoot/day%1/IMG_%2.jpg").arg(i % 5).arg(i)));
    int32_t added = 0;
    ASSERT_EQ(catalog->addPhotos(paths, &added), kVXNoErr);
    EXPECT_EQ(added, 50);
    ASSERT_EQ(catalog->addPhotos(paths.mid(0, 10), &added), kVXNoErr);
    // Known paths aren't an error: the call succeeds and counts only what is new, so a list may be
    // added again.
    EXPECT_EQ(added, 0);
    EXPECT_EQ(catalog->photoCount(), 50);
    VXExploreKey folderKey;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath("/shoot/day3", true), &folderKey), kVXNoErr);
    QList<VXExploreKey> inFolder;
    ASSERT_EQ(catalog->photosInFolder(folderKey, &inFolder), kVXNoErr);
    EXPECT_EQ(inFolder.size(), 10);
    QList<VXExploreKey> roots;
    // The empty key asks for the top level. All five day folders are there, since /shoot itself
    // holds no photo and wasn't added as their parent.
    ASSERT_EQ(catalog->childFolders(VXExploreKey(), &roots), kVXNoErr);
    EXPECT_EQ(roots.size(), 5);
}

TEST(Catalog, WorkerThreadsReadAndWriteAtOnceWithoutLosingAWrite) {
    const QString dir = testfiles::tempRoot("catalog-");
    VXResult err = kVXNoErr;
    Ref catalog(openCatalog(dir, &err));
    ASSERT_EQ(err, kVXNoErr);
    QList<VXQtPath> paths;
    for (int i = 0; i < 40; ++i)
        paths.append(VXQtPath(QStringLiteral("/t/IMG_%1.jpg").arg(i)));
    int32_t added = 0;
    ASSERT_EQ(catalog->addPhotos(paths, &added), kVXNoErr);
    QList<VXExploreKey> keys;
    for (const VXQtPath& p : paths) {
        VXExploreKey k;
        ASSERT_EQ(catalog->keyFromPath(p, &k), kVXNoErr);
        keys.append(k);
    }
    class Counter : public IVXExploreServiceListener {
    public:
        void messageReceived(const VXExploreServiceChange&) override { ++count; }
        // Atomic, because the messages arrive on the catalog's notifier thread while the test's
        // own thread reads the count.
        std::atomic<int> count{0};
    };
    auto* counter = new Counter();
    catalog->addListener(counter, VXExploreServiceChange::kItemsUpdated);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Two writers on their own halves, two readers over everything.
    for (int w = 0; w < 2; ++w) {
        // The writer's number is captured by value, since the loop variable changes before the
        // thread may have read it. Steps of two from w give each writer 20 items, none of them
        // shared.
        threads.emplace_back([&, w] {
            for (int round = 1; round <= 5; ++round) {
                for (int i = w; i < keys.size(); i += 2) {
                    VXExploreBaseItem* item = nullptr;
                    // A null item with a success code counts as a failure too. The threads count
                    // instead of asserting, because an assertion would only leave the lambda.
                    if (catalog->readCopy(keys[i], 0, &item) || !item) {
                        ++failures;
                        continue;
                    }
                    item->setNdeSettings(round * 8);
                    if (catalog->update(item, kVXExploreWriteProperties, QStringLiteral("worker")))
                        ++failures;
                    item->Release();
                }
            }
        });
    }
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                for (const VXQtPath& p : paths) {
                    VXExploreKey k;
                    if (catalog->keyFromPath(p, &k)) ++failures;
                }
            }
        });
    }
    // The vector of keys, the paths and the counters are captured by reference, so the threads
    // must all end before the results are read or these variables go away.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    catalog->flushMessages();
    // Two writers, five rounds and 20 items make 200 messages; none may be lost, and updates of
    // the same item aren't merged into one.
    EXPECT_EQ(counter->count.load(), 2 * 5 * 20);
    for (const VXExploreKey& k : keys) {
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(catalog->readCopy(k, 0, &item), kVXNoErr);
        // Each item was written by one thread, in order of rounds, so the last value is 5 * 8 =
        // 40.
        EXPECT_EQ(item->ndeSettings(), 40);
        item->Release();
    }
    catalog->removeListener(counter);
    counter->Release();
}

TEST(Catalog, SidecarMetadataReachesThePhotoAndItsVersions) {
    const QString dir = testfiles::tempRoot("catalog-");
    testfiles::touch(dir + "/p/IMG_7.jpg");
    // The camera fields are written as attributes and the keywords as a list of elements, so the
    // reader has to understand both forms that XMP allows.
    const QByteArray xmp =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Make=\"Canon\" "
        "tiff:Model=\"EOS R5\" tiff:Orientation=\"6\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:subject><rdf:Bag><rdf:li>harbour</rdf:li><rdf:li>night</rdf:li></rdf:Bag></dc:subject>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
    {
        QFile f(dir + "/p/IMG_7.varnelx");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xmp);
    }
    // A sidecar may also carry a version suffix after the photo's name. IMG_70.xmp begins with the
    // same letters but must not be taken for one of IMG_7's.
    testfiles::touch(dir + "/p/IMG_7-version12.varnelx");
    testfiles::touch(dir + "/p/IMG_70.xmp"); // another photo's
    VXResult err = kVXNoErr;
    Ref catalog(openCatalog(dir, &err));
    ASSERT_EQ(err, kVXNoErr);
    bool found = false;
    ASSERT_EQ(catalog->discoverPhoto(VXQtPath(dir + "/p/IMG_7.jpg"), &found), kVXNoErr);
    VXExploreKey photo;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(dir + "/p/IMG_7.jpg"), &photo), kVXNoErr);

    QList<VXQtPath> files;
    ASSERT_EQ(catalog->metadataFiles(photo, &files), kVXNoErr);
    ASSERT_EQ(files.size(), 2);
    // The suffixed name comes first, as in byte order: after "IMG_7" the hyphen (45) sorts before
    // the dot (46).
    EXPECT_TRUE(files[0].toString().endsWith("IMG_7-version12.varnelx"));
    EXPECT_TRUE(files[1].toString().endsWith("IMG_7.varnelx"));

    // The kind given picks the one file to read. There is no fallback to another sidecar, although
    // one with usable data lies in the same folder.
    EXPECT_EQ(catalog->updateFromSidecar(photo, kVXMetafileXMP), kVXErrFileOpen); // no IMG_7.xmp
    EXPECT_EQ(catalog->updateFromSidecar(photo, kVXMetafileVarnel), kVXErrBadArgument);
    ASSERT_EQ(catalog->updateFromSidecar(photo, kVXMetafileVarnelX), kVXNoErr);
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog->readCopy(photo, 0, &item), kVXNoErr);
    ASSERT_TRUE(item->hasMetadata());
    EXPECT_EQ(item->metadata().make, QStringLiteral("Canon"));
    EXPECT_EQ(item->metadata().model, QStringLiteral("EOS R5"));
    EXPECT_EQ(item->metadata().orientation, 6);
    EXPECT_EQ(item->metadata().keywords, (QStringList{"harbour", "night"})) << "the sidecar's keywords";
    item->Release();

    VXExploreKey version;
    // The version is created after the photo took in its sidecar, and the metadata is then copied
    // by its own call.
    ASSERT_EQ(catalog->createVersion(photo, QStringLiteral("IMG_7v1.jpg"), &version), kVXNoErr);
    ASSERT_EQ(catalog->copyMetadataToVersion(photo, version), kVXNoErr);
    ASSERT_EQ(catalog->readCopy(version, 0, &item), kVXNoErr);
    EXPECT_EQ(item->metadata().model, QStringLiteral("EOS R5"));
    EXPECT_EQ(item->metadata().keywords, (QStringList{"harbour", "night"}));
    item->Release();
    // The target has to be a version: a photo is refused even when it is its own source.
    EXPECT_EQ(catalog->copyMetadataToVersion(photo, photo), kVXErrBadArgument);
    EXPECT_EQ(catalog->copyMetadataToVersion(VXExploreKey(), version), kVXErrBadArgument);

    // A sidecar that is not XMP is refused and changes nothing.
    {
        QFile f(dir + "/p/IMG_7.varnelx");
        // Opening for writing empties the file, so the good sidecar is replaced as a whole and not
        // partly overwritten.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<<not xmp");
    }
    EXPECT_EQ(catalog->updateFromSidecar(photo, kVXMetafileVarnelX), kVXErrMetadata);
    ASSERT_EQ(catalog->readCopy(photo, 0, &item), kVXNoErr);
    // The metadata read earlier is still there: a sidecar that can't be parsed is refused before
    // the stored values are touched.
    EXPECT_EQ(item->metadata().make, QStringLiteral("Canon"));
    item->Release();
}

namespace {

// Records the volumes it is told of, from whichever thread tells it.
class SourceRecorder : public IVXExploreDataSourceOnlineListener {
public:
    // Arrivals and departures go into one list, marked "+" and "-". The path is cleaned, so a
    // trailing slash doesn't keep it from matching the test's own cleaned path.
    void dataSourceOnline(const VXQtPath& root) override { add("+" + QDir::cleanPath(root.toString())); }
    void dataSourceOffline(const VXQtPath& root) override { add("-" + QDir::cleanPath(root.toString())); }
    bool waitFor(const QString& event) {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is tested before waiting, so an event that came earlier counts as well.
        // After 20 seconds without it the result is false, and the test fails instead of hanging.
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return events.contains(event); });
    }
    QStringList all() {
        // Returns a copy made under the lock, which the caller may read while more events arrive.
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

private:
    void add(const QString& event) {
        // The catalog's thread writes here while the test waits or reads, so the list is changed
        // only with the mutex held.
        std::lock_guard<std::mutex> lock(mutex);
        events << event;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    QStringList events;
};

} // namespace

// The catalog follows the mount table: a volume mounted or unmounted while
// it has data-source listeners is told to them from its own thread, and a
// listener that was removed hears nothing more.
TEST(Catalog, VolumesThatComeAndGoAreToldToTheDataSourceListeners) {
    // Mounting needs rights the test run may not have, and a private namespace keeps the mounts
    // away from the rest of the system. Without one the test is skipped, not failed.
    if (!scalora_test::privateMountNamespace()) GTEST_SKIP() << "no private mount namespace here";
    const QString dir = testfiles::tempRoot("catalog-");
    const QString volume = QDir::cleanPath(dir + "/volume");
    ASSERT_TRUE(QDir().mkpath(volume));
    // The database lies beside the volume, not on it, so mounting over that folder doesn't hide
    // the catalog's own files.
    ASSERT_TRUE(QDir().mkpath(dir + "/db"));
    VXResult err = kVXNoErr;
    Ref catalog(openCatalog(dir + "/db", &err));
    ASSERT_EQ(err, kVXNoErr);
    SourceRecorder recorder;
    catalog->addDataSourceStateListener(&recorder);
    // The first look sets the baseline: volumes already mounted aren't reported as arrivals, and
    // only differences from here on are.
    ASSERT_EQ(catalog->lookForNewSources(), kVXNoErr); // the volumes seen at the start
    EXPECT_TRUE(recorder.all().isEmpty());

    ASSERT_EQ(::mount("scalora-test", volume.toUtf8().constData(), "tmpfs", 0, "size=1m"), 0) << errno;
    // No look is asked for after the mount, so the event can only come from the catalog watching
    // the mount table itself.
    EXPECT_TRUE(recorder.waitFor("+" + volume)) << recorder.all().join(' ').toStdString();
    ASSERT_EQ(::umount(volume.toUtf8().constData()), 0) << errno;
    EXPECT_TRUE(recorder.waitFor("-" + volume)) << recorder.all().join(' ').toStdString();

    // The recorder is a local variable declared after the catalog, so it is destroyed first; it
    // has to be taken off before that.
    catalog->removeDataSourceStateListener(&recorder);
    const int told = recorder.all().size();
    ASSERT_EQ(::mount("scalora-test", volume.toUtf8().constData(), "tmpfs", 0, "size=1m"), 0) << errno;
    // This look makes the catalog notice the new mount before the comparison, so an unchanged
    // count doesn't just mean that it hasn't looked yet.
    ASSERT_EQ(catalog->lookForNewSources(), kVXNoErr);
    EXPECT_EQ(recorder.all().size(), told) << "a removed listener is not told";
    ::umount(volume.toUtf8().constData());
}

// Lens-correction data name the camera and the lens with the focal length
// and f-number the photo was taken at (a zoom lens is corrected for its
// focal length); a photo without a lens model gets none; data that are not
// such a record are refused whole.
TEST(Catalog, LensCorrectionDataNameTheCameraAndTheLens) {
    VXExploreMetadata m;
    m.make = "Nikon";
    m.model = "Z 8";
    m.lensMake = "Nikon";
    m.lensModel = "NIKKOR Z 24-120mm f/4 S";
    // The record stores numbers, so the unit and the "f/" are stripped: "35.5 mm" becomes 35.5 and
    // "f/5.6" becomes 5.6.
    m.focalLengthString = "35.5 mm";
    m.apertureString = "f/5.6";
    QByteArray data;
    ASSERT_EQ(VXExploreMetadataCreateLensCorrectionData(m, &data), kVXNoErr);
    ASSERT_FALSE(data.isEmpty());
    VXExploreLensCorrectionData read;
    ASSERT_EQ(VXExploreLensCorrectionDataRead(data, &read), kVXNoErr);
    EXPECT_EQ(read,
              (VXExploreLensCorrectionData{"Nikon", "Z 8", "Nikon", "NIKKOR Z 24-120mm f/4 S", 35.5, 5.6}));
    // Texts that give no number leave the numbers unknown.
    for (const auto& [focal, aperture] :
         {std::pair<QString, QString>{"", ""}, {"mm", "f/"}, {"-3 mm", "f/-2"}}) {
        VXExploreMetadata vague = m;
        vague.focalLengthString = focal;
        vague.apertureString = aperture;
        ASSERT_EQ(VXExploreMetadataCreateLensCorrectionData(vague, &data), kVXNoErr);
        ASSERT_EQ(VXExploreLensCorrectionDataRead(data, &read), kVXNoErr);
        // Zero means unknown. A negative number is treated like no number, so "-3 mm" gives 0 and
        // not 3, while the lens name is still kept.
        EXPECT_EQ(read.focalLength, 0) << focal.toStdString();
        EXPECT_EQ(read.fNumber, 0) << aperture.toStdString();
        EXPECT_EQ(read.lensModel, m.lensModel);
    }

    VXExploreMetadata noLens = m;
    noLens.lensModel.clear();
    VXExploreMetadata noCamera = m;
    noCamera.make.clear();
    noCamera.model.clear();
    for (const VXExploreMetadata& without : {noLens, noCamera}) {
        // A photo without a lens or camera name is no error, but the output must be emptied, so
        // that data from an earlier photo can't be taken for this one's.
        data = "stale";
        EXPECT_EQ(VXExploreMetadataCreateLensCorrectionData(without, &data), kVXNoErr);
        EXPECT_TRUE(data.isEmpty());
    }
    // Empty data is what such a photo has, so reading it succeeds and gives an empty record.
    EXPECT_EQ(VXExploreLensCorrectionDataRead(QByteArray(), &read), kVXNoErr);
    EXPECT_EQ(read, VXExploreLensCorrectionData());

    // Made again, because the loop above left the data empty.
    ASSERT_EQ(VXExploreMetadataCreateLensCorrectionData(m, &data), kVXNoErr);
    QByteArray newer = data;
    newer[5] = char(newer[5] + 1); // the version
    // In turn: a few bytes only, a record cut short by three, one with a byte too many, one of a
    // later version, and 64 equal bytes. Length and version must both fit exactly.
    const QList<QByteArray> bad = {QByteArray("VXLC"), data.left(data.size() - 3), data + "x", newer,
                                   QByteArray(64, '\xff')};
    for (const QByteArray& b : bad) {
        // Filled beforehand to show that a refused record clears the output and doesn't leave a
        // mixture of old and new fields.
        read = VXExploreLensCorrectionData{"old", "old", "old", "old"};
        EXPECT_EQ(VXExploreLensCorrectionDataRead(b, &read), kVXErrBadArgument) << b.toHex().toStdString();
        EXPECT_EQ(read, VXExploreLensCorrectionData());
    }
}

TEST(CatalogDatabase, AFailingMigrationLeavesTheFileAtItsVersion) {
    const QString dir = testfiles::tempRoot("catalog-");
    const QString file = dir + "/test.db";
    const std::vector<VXSQLiteMigration> good = {{1, "CREATE TABLE a (x INTEGER);"}};
    // The second step is sound and only the third fails, so the test can tell whether steps
    // already done are undone.
    const std::vector<VXSQLiteMigration> broken = {
        {1, "CREATE TABLE a (x INTEGER);"},
        {2, "CREATE TABLE b (y INTEGER);"},
        {3, "ALTER TABLE no_such_table ADD COLUMN z INTEGER;"},
    };
    ASSERT_EQ(VXSQLiteDatabase::buildAtVersion(file, good, 1), kVXNoErr);
    EXPECT_EQ(VXSQLiteDatabase::buildAtVersion(file, good, 1), kVXErrFileWrite); // never over a file
    VXSQLiteDatabase db;
    int32_t version = 0;
    bool created = false;
    // Opening an existing file with a longer list of steps reports its version and runs none of
    // them; that is left to migrate.
    ASSERT_EQ(db.open(file, broken, false, "test", &version, &created), kVXNoErr);
    EXPECT_EQ(version, 1);
    EXPECT_FALSE(created);
    EXPECT_EQ(db.migrate(broken, 3), kVXErrCatalogConversion);
    // Neither version 3 nor 2 remains: all steps run as one unit, so a file is never left between
    // two schemas.
    EXPECT_EQ(db.userVersion(), 1);
    // The version number alone could be right while the table stayed, so the schema itself is
    // searched for what the second step made.
    VXSQLiteStatement s = db.prepare("SELECT COUNT(*) FROM sqlite_master WHERE name = 'b'");
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.int32(0), 0) << "the second step was not rolled back";
    // Values are bound, never spliced: a quote in a value is just text.
    ASSERT_EQ(db.execScript("CREATE TABLE t (v TEXT)"), kVXNoErr);
    VXSQLiteStatement insert = db.prepare("INSERT INTO t(v) VALUES(?)");
    insert.bind(1, QStringLiteral("x'); DROP TABLE t; --"));
    ASSERT_EQ(insert.exec(), kVXNoErr);
    VXSQLiteStatement read = db.prepare("SELECT v FROM t");
    ASSERT_TRUE(read.next());
    EXPECT_EQ(read.text(0), QStringLiteral("x'); DROP TABLE t; --"));
}

// Statements are kept prepared between uses: a statement handed out again
// starts fresh (no old row, no old binding), one text in use twice at once
// gives two statements, and the schema may change under kept ones.
TEST(CatalogDatabase, KeptStatementsStartFreshAndNeverShareAText) {
    const QString file = testfiles::tempRoot("catalog-") + "/kept.db";
    VXSQLiteDatabase db;
    // The file doesn't exist yet, so this open creates it with the given step. The outputs for
    // version and creation may be null.
    ASSERT_EQ(db.open(file, {{1, "CREATE TABLE t (k INTEGER, v TEXT);"}}, false, "test", nullptr, nullptr),
              kVXNoErr);
    for (int k = 0; k < 3; ++k) {
        VXSQLiteStatement insert = db.prepare("INSERT INTO t(k, v) VALUES(?, ?)");
        insert.bind(1, k).bind(2, QString("v%1").arg(k));
        ASSERT_EQ(insert.exec(), kVXNoErr);
    }
    const char* byKey = "SELECT v FROM t WHERE k = ?";
    {
        VXSQLiteStatement first = db.prepare(byKey);
        first.bind(1, 0);
        ASSERT_TRUE(first.next()); // left on its row
        // The same text while the first is in use: a statement of its own.
        VXSQLiteStatement second = db.prepare(byKey);
        second.bind(1, 2);
        ASSERT_TRUE(second.next());
        // The first statement is read again after the second has stepped: its row and its binding
        // of 0 must be untouched by the other's 2.
        EXPECT_EQ(first.text(0), "v0");
        EXPECT_EQ(second.text(0), "v2");
    }
    {
        // Handed out again: unbound (NULL matches nothing), not on a row.
        VXSQLiteStatement again = db.prepare(byKey);
        // The same text was last bound to a key that exists. If the binding had been kept a row
        // would come back, whereas a comparison with NULL is never true.
        EXPECT_FALSE(again.next());
        EXPECT_EQ(again.error(), kVXNoErr);
    }
    ASSERT_EQ(db.execScript("ALTER TABLE t ADD COLUMN w TEXT"), kVXNoErr);
    // SQLite refuses to drop a table while a statement still stands on one of its rows, so kept
    // statements must have been reset when they were handed back.
    ASSERT_EQ(db.execScript("DROP TABLE t; CREATE TABLE t (k INTEGER, v TEXT)"), kVXNoErr);
    {
        // The same text as the insert before the schema change; a kept statement has to work
        // against the new table.
        VXSQLiteStatement insert = db.prepare("INSERT INTO t(k, v) VALUES(?, ?)");
        insert.bind(1, 1).bind(2, QStringLiteral("new"));
        ASSERT_EQ(insert.exec(), kVXNoErr);
        VXSQLiteStatement read = db.prepare(byKey);
        read.bind(1, 1);
        ASSERT_TRUE(read.next());
        EXPECT_EQ(read.text(0), "new");
    }
    // A statement outliving the connection's close is finalized, not kept.
    VXSQLiteStatement late = db.prepare(byKey);
    db.close();
    // Assigning an empty statement lets go of the old one after its connection was closed, the
    // order of events this part is about.
    late = VXSQLiteStatement();
    ASSERT_EQ(db.open(file, {{1, "CREATE TABLE t (k INTEGER, v TEXT);"}}, false, "test", nullptr, nullptr),
              kVXNoErr);
    VXSQLiteStatement read = db.prepare(byKey);
    read.bind(1, 1);
    ASSERT_TRUE(read.next());
    // The table made above was in the file already, so the open's step wasn't run again and the
    // row is still there.
    EXPECT_EQ(read.text(0), "new");
}

namespace {
// Compares the common length first and lets the shorter text come first when that part is equal:
// "ab" against "abc" gives 2 - 3 = -1. SQLite passes lengths because the texts need not end in a
// zero.
int byBytes(void*, int na, const void* a, int nb, const void* b) {
    const int n = std::memcmp(a, b, size_t(std::min(na, nb)));
    return n ? n : na - nb;
}
// Gives the exact opposite order under the same signature, so a replaced collation shows in the
// result.
int byBytesReversed(void* context, int na, const void* a, int nb, const void* b) {
    return -byBytes(context, na, a, nb, b);
}
} // namespace

// The searches register their collation and function before each query:
// the same ones again leave the connection's kept statements prepared (a
// replacement makes SQLite prepare every one anew at its next step); another
// under the same name still replaces it.
TEST(CatalogDatabase, RegisteringTheSameCollationOrFunctionAgainKeepsStatementsPrepared) {
    const QString file = testfiles::tempRoot("catalog-") + "/functions.db";
    VXSQLiteDatabase db;
    ASSERT_EQ(db.open(file, {{1, "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('b'), ('A'), ('c');"}},
                      false, "test", nullptr, nullptr),
              kVXNoErr);
    const char* sql = "SELECT vx_casefold(v) FROM t ORDER BY v COLLATE vx_test_order";
    // Runs the query to its end and reports how often SQLite had to prepare the statement anew.
    // The statement is handed back when the lambda returns, so the next call can get the kept one.
    auto read = [&](int* preparedAgain) {
        VXSQLiteStatement s = db.prepare(sql);
        QStringList out;
        while (s.next())
            out << s.text(0);
        *preparedAgain = s.timesPreparedAgain();
        return out;
    };
    ASSERT_EQ(db.createCollation("vx_test_order", &byBytes), kVXNoErr);
    ASSERT_EQ(db.createCaseFoldFunction(), kVXNoErr);
    int again = -1;
    // The order is by the stored bytes, where "A" (65) comes before "b" (98); the fold to lower
    // case applies to the output only.
    EXPECT_EQ(read(&again), (QStringList{"a", "b", "c"}));
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(db.createCollation("vx_test_order", &byBytes), kVXNoErr);
        ASSERT_EQ(db.createCaseFoldFunction(), kVXNoErr);
        EXPECT_EQ(read(&again), (QStringList{"a", "b", "c"}));
        EXPECT_EQ(again, 0) << "round " << round;
    }
    ASSERT_EQ(db.createCollation("vx_test_order", &byBytesReversed), kVXNoErr);
    EXPECT_EQ(read(&again), (QStringList{"c", "b", "a"}));
    // One new preparation, the price of a real replacement; the reversed order above proves that
    // the new function is the one in use.
    EXPECT_EQ(again, 1);
    // A connection opened anew registers them again.
    db.close();
    // Collations and functions belong to a connection and are gone after the close. The step with
    // the three inserts isn't repeated, since the file already has version 1.
    ASSERT_EQ(db.open(file, {{1, "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('b'), ('A'), ('c');"}},
                      false, "test", nullptr, nullptr),
              kVXNoErr);
    ASSERT_EQ(db.createCollation("vx_test_order", &byBytes), kVXNoErr);
    ASSERT_EQ(db.createCaseFoldFunction(), kVXNoErr);
    EXPECT_EQ(read(&again), (QStringList{"a", "b", "c"}));
}

// A batch of writes is one transaction: others see none of it until its
// end, then all of it; a write inside it that is rolled back goes alone, and
// a failed write never reaches the file.
TEST(CatalogDatabase, ABatchCommitsItsWritesTogetherAndUndoesAFailedOneAlone) {
    const QString file = testfiles::tempRoot("catalog-") + "/batch.db";
    VXSQLiteDatabase db;
    ASSERT_EQ(
        db.open(file, {{1, "CREATE TABLE t (k INTEGER PRIMARY KEY);"}}, false, "test", nullptr, nullptr),
        kVXNoErr);
    auto rowsSeenByOthers = [&file] {
        // Ordered inside the subquery, so the joined text is predictable. With no rows the joined
        // value is NULL, which seenByOthers turns into an empty string.
        return seenByOthers(file, "SELECT group_concat(k) FROM (SELECT k FROM t ORDER BY k)");
    };
    auto insert = [&db](int k) {
        VXSQLiteStatement s = db.prepare("INSERT INTO t(k) VALUES(?)");
        s.bind(1, k);
        return s.exec();
    };
    // Held for the whole batch, so no other thread's write can slip into the transaction. The
    // mutex is recursive, so this thread may lock it again inside.
    std::lock_guard<std::recursive_mutex> lock(db.mutex());
    ASSERT_EQ(db.beginBatch(), kVXNoErr);
    struct Write {
        int key;
        bool keep;
    };
    for (const Write w : {Write{1, true}, Write{2, false}, Write{3, true}}) {
        // Within a batch, begin, commit and rollback act on one write only: undoing key 2 leaves
        // key 1 in place, and committing key 3 doesn't yet publish anything.
        ASSERT_EQ(db.begin(), kVXNoErr);
        ASSERT_EQ(insert(w.key), kVXNoErr);
        if (w.keep)
            ASSERT_EQ(db.commit(), kVXNoErr);
        else
            db.rollback();
    }
    {
        // A write that fails (a key taken) inside the batch, rolled back.
        LogCapture quiet;
        ASSERT_EQ(db.begin(), kVXNoErr);
        // Key 1 is refused although no other connection can see it yet: the batch's own writes
        // already count for its constraints.
        EXPECT_NE(insert(1), kVXNoErr);
        db.rollback();
    }
    EXPECT_EQ(rowsSeenByOthers(), "");
    ASSERT_EQ(db.commitBatch(), kVXNoErr);
    EXPECT_FALSE(db.inBatch());
    // Key 2 was rolled back and the second key 1 refused, so the batch brings exactly the two kept
    // rows, both at once.
    EXPECT_EQ(rowsSeenByOthers(), "1,3");
    // Outside a batch, transactions are plain ones again.
    ASSERT_EQ(db.begin(), kVXNoErr);
    ASSERT_EQ(insert(4), kVXNoErr);
    ASSERT_EQ(db.commit(), kVXNoErr);
    EXPECT_EQ(rowsSeenByOthers(), "1,3,4");
}

// Copied in the background, the log reaches the database file without the
// writer copying it at SQLite's mark; held, nothing is copied until the
// writer finds the log four times past the mark and copies it itself; every
// commit is in the file after it is closed and opened again.
TEST(CatalogDatabase, TheLogCopiedInTheBackgroundKeepsEveryCommitAndStaysBounded) {
    const QString file = testfiles::tempRoot("catalog-") + "/background.db";
    VXSQLiteDatabase db;
    const std::vector<VXSQLiteMigration> schema = {{1, "CREATE TABLE t (k INTEGER PRIMARY KEY, v BLOB);"}};
    ASSERT_EQ(db.open(file, schema, false, "test", nullptr, nullptr), kVXNoErr);
    ASSERT_EQ(db.startBackgroundCheckpoints(), kVXNoErr);
    EXPECT_TRUE(db.backgroundCheckpoints());
    // The size with an empty table, measured before any row is written; the file must stay at it
    // while the copying is held.
    const qint64 empty = QFileInfo(file).size();
    int next = 0;
    // Transactions of 50 rows of about a page each.
    auto write = [&db, &next](int rows) {
        std::lock_guard<std::recursive_mutex> lock(db.mutex());
        // The end is fixed before the loop and every pass writes 50 rows, so the counts used
        // below, 1500 and 4500, are whole numbers of transactions (30 and 90).
        for (int end = next + rows; next < end;) {
            ASSERT_EQ(db.begin(), kVXNoErr);
            for (int i = 0; i < 50; ++i, ++next) {
                VXSQLiteStatement s = db.prepare("INSERT INTO t(k, v) VALUES(?, ?)");
                // 4000 bytes nearly fill a page of 4096, so a row count can stand for a page count
                // in the size checks.
                s.bind(1, next).bind(2, QByteArray(4000, char('a' + next % 26)));
                ASSERT_EQ(s.exec(), kVXNoErr);
            }
            ASSERT_EQ(db.commit(), kVXNoErr);
        }
    };
    db.holdBackgroundCheckpoints();
    write(1500); // past the mark: the writer leaves the copy to the thread
    // The rows are committed but still only in the log, so the database file itself hasn't grown.
    EXPECT_EQ(QFileInfo(file).size(), empty);
    db.resumeBackgroundCheckpoints();
    // The thread copies now; waited for, never timed.
    for (int i = 0; i < 6000 && QFileInfo(file).size() < qint64(1500) * 4096; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(QFileInfo(file).size(), qint64(1500) * 4096);
    // Held again before the size is taken, so any growth from here on is the writer's own doing.
    db.holdBackgroundCheckpoints();
    const qint64 copied = QFileInfo(file).size();
    write(4500); // four times past the mark: the writer copies itself
    // The 4500 new rows exceed four times the mark of 1000 pages. The copy made then must bring
    // well over 3000 pages into the file, although the thread is held.
    EXPECT_GT(QFileInfo(file).size(), copied + qint64(3000) * 4096);
    // A log frame is a page plus 24 bytes, and the log has a header of 32. With 200 pages allowed
    // for overshoot the limit is 4200 * 4120 + 32 = 17304032 bytes; 4500 pages without a copy
    // would exceed it.
    EXPECT_LT(QFileInfo(file + "-wal").size(), qint64(4 * 1000 + 200) * (4096 + 24) + 32);
    db.resumeBackgroundCheckpoints();
    db.close();
    // Closing ends the background copying, and a later open doesn't bring it back unless it is
    // started again.
    EXPECT_FALSE(db.backgroundCheckpoints());
    ASSERT_EQ(db.open(file, schema, false, "test", nullptr, nullptr), kVXNoErr);
    VXSQLiteStatement count = db.prepare("SELECT count(*), sum(length(v)), min(k), max(k) FROM t");
    ASSERT_TRUE(count.next());
    // 1500 and 4500 rows make 6000, with keys 0 to 5999 and 24000000 bytes of values; a lost
    // commit would show in the count, the sum or the range.
    EXPECT_EQ(count.int64(0), 6000);
    EXPECT_EQ(count.int64(1), qint64(6000) * 4000);
    EXPECT_EQ(count.int64(2), 0);
    EXPECT_EQ(count.int64(3), 5999);
}

// The catalog's batch: photos added in it show to others only at its end.
TEST(Catalog, PhotosWrittenInOneBatchAppearTogetherAtItsEnd) {
    const QString dir = testfiles::tempRoot("catalog-");
    VXResult err = kVXNoErr;
    Ref catalog(openCatalog(dir, &err));
    ASSERT_EQ(err, kVXNoErr);
    const QString file = dir + "/" + VXExploreService::kDatabaseFileName;
    auto photosSeenByOthers = [&file] {
        // A count always returns a row, so there is a number to convert even when no photo is
        // visible.
        return std::stoi(seenByOthers(file, "SELECT count(*) FROM items WHERE path LIKE '/trip/%.jpg'"));
    };
    {
        VXExploreService::WriteBatch batch(catalog.service);
        int32_t added = 0;
        // One call per photo, because a single call could be one transaction anyway; the batch has
        // to hold three separate writes together.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(catalog->addPhotos({VXQtPath(QStringLiteral("/trip/IMG_%1.jpg").arg(i))}, &added),
                      kVXNoErr);
        EXPECT_EQ(photosSeenByOthers(), 0);
        EXPECT_EQ(catalog->photoCount(), 3); // its own thread sees its writes
        // The batch ends here, before its scope does, and the next line already sees the photos
        // from outside.
        EXPECT_EQ(batch.commit(), kVXNoErr);
        EXPECT_EQ(photosSeenByOthers(), 3);
    }
    // After the batch another thread writes again at once.
    std::thread([&catalog] {
        int32_t added = 0;
        EXPECT_EQ(catalog->addPhotos({VXQtPath("/trip/IMG_9.jpg")}, &added), kVXNoErr);
    }).join();
    EXPECT_EQ(photosSeenByOthers(), 4);
}

TEST(Catalog, MovesKeepKeysAndFoldersTakeTheirContentAlong) {
    const QString dir = testfiles::tempRoot("catalog-");
    testfiles::touch(dir + "/shoot/day1/a.jpg");
    testfiles::touch(dir + "/shoot/day1/sub/b.jpg");
    testfiles::touch(dir + "/shoot/other/c.jpg");
    VXResult err = kVXNoErr;
    Ref catalog(openCatalog(dir, &err));
    ASSERT_EQ(err, kVXNoErr);
    bool found = false;
    VXExploreKey shoot;
    // The top folder is taken in first, so the day folders found through their photos lie below a
    // catalogued folder.
    ASSERT_EQ(catalog->discoverFolder(VXQtPath(dir + "/shoot", true), &shoot), kVXNoErr);
    for (const char* p : {"/shoot/day1/a.jpg", "/shoot/day1/sub/b.jpg", "/shoot/other/c.jpg"})
        ASSERT_EQ(catalog->discoverPhoto(VXQtPath(dir + p), &found), kVXNoErr);
    VXExploreKey a, b, day1, album;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(dir + "/shoot/day1/a.jpg"), &a), kVXNoErr);
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(dir + "/shoot/day1/sub/b.jpg"), &b), kVXNoErr);
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(dir + "/shoot/day1", true), &day1), kVXNoErr);
    ASSERT_EQ(catalog->createAlbum(QStringLiteral("Picks"), VXExploreKey(), {a, b}, &album), kVXNoErr);

    // A photo renamed into a new folder.
    ASSERT_EQ(catalog->moveItem(a, VXQtPath(dir + "/best/a-final.jpg"), QStringLiteral("move")), kVXNoErr);
    VXQtPath path;
    ASSERT_EQ(catalog->pathForKey(a, &path), kVXNoErr);
    EXPECT_EQ(path.toString(), dir + "/best/a-final.jpg");
    VXExploreKey best;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(dir + "/best", true), &best), kVXNoErr);
    QList<VXExploreKey> inBest;
    ASSERT_EQ(catalog->photosInFolder(best, &inBest), kVXNoErr);
    // The folder lists the photo under its old key; only the path has changed, so albums and other
    // holders of the key needn't be told.
    EXPECT_EQ(inBest, (QList<VXExploreKey>{a}));

    // A folder moved: what lies below follows, "day10"-like neighbours do not.
    testfiles::touch(dir + "/shoot/day10/z.jpg");
    ASSERT_EQ(catalog->discoverPhoto(VXQtPath(dir + "/shoot/day10/z.jpg"), &found), kVXNoErr);
    // "day10" begins with the same letters as "day1", so paths have to be matched up to a
    // separator and not by their beginning alone.
    ASSERT_EQ(catalog->moveItem(day1, VXQtPath(dir + "/archive/day1", true), QString()), kVXNoErr);
    ASSERT_EQ(catalog->pathForKey(b, &path), kVXNoErr);
    // b lies one folder deeper than the one moved, so the new beginning must reach every level
    // below, not just the direct content.
    EXPECT_EQ(path.toString(), dir + "/archive/day1/sub/b.jpg");
    VXExploreKey z;
    EXPECT_EQ(catalog->keyFromPath(VXQtPath(dir + "/shoot/day10/z.jpg"), &z), kVXNoErr);
    QList<VXExploreKey> members;
    ASSERT_EQ(catalog->albumItems(album, &members), kVXNoErr);
    EXPECT_EQ(members, (QList<VXExploreKey>{a, b}));

    // Refusals: into itself, onto a known path, unknown items, empty paths.
    EXPECT_EQ(catalog->moveItem(shoot, VXQtPath(dir + "/shoot/inner", true), QString()), kVXErrBadArgument);
    // Two items may not share a path: the move is refused, and c.jpg keeps its entry.
    EXPECT_EQ(catalog->moveItem(b, VXQtPath(dir + "/shoot/other/c.jpg"), QString()), kVXErrBadArgument);
    EXPECT_EQ(catalog->moveItem(VXExploreKey("no-such", 0, 2), VXQtPath(dir + "/x.jpg"), QString()),
              kVXErrNotFound);
    EXPECT_EQ(catalog->moveItem(b, VXQtPath(), QString()), kVXErrBadArgument);

    // A catalogued top folder that went away is reported missing (the
    // moves above were the catalog's side; make the disk match).
    QDir().mkpath(dir + "/best");
    QDir().mkpath(dir + "/archive/day1");
    QList<VXExploreKey> missing;
    ASSERT_EQ(catalog->missingFolders(&missing), kVXNoErr);
    EXPECT_TRUE(missing.isEmpty());
    ASSERT_TRUE(QDir(dir + "/shoot").removeRecursively());
    ASSERT_EQ(catalog->missingFolders(&missing), kVXNoErr);
    // Only the top folder is named although its subfolders vanished with it, so the caller gets
    // one entry for one loss.
    EXPECT_EQ(missing, (QList<VXExploreKey>{shoot}));
}

// An upload to a photo-sharing service is kept with the photo: where it was
// published (which the Published criterion finds) and each record, oldest
// first, after a reopen too; a record without a service or a remote name
// is refused and writes nothing; the records go with their photo.
TEST(Catalog, PublishRecordsStayWithTheirPhotoAndTheSearchFindsThePublished) {
    const QString dir = testfiles::tempRoot("catalog-");
    ASSERT_TRUE(QDir().mkpath(dir + "/store"));
    VXExploreService& catalog = *new VXExploreService();
    bool upgrade = false;
    ASSERT_EQ(catalog.open(VXQtPath(dir + "/store", true), &upgrade), kVXNoErr);
    int32_t added = 0;
    ASSERT_EQ(catalog.addPhotos({VXQtPath("/shoot/a.jpg"), VXQtPath("/shoot/b.jpg")}, &added), kVXNoErr);
    VXExploreKey a, b;
    ASSERT_EQ(catalog.keyFromPath(VXQtPath("/shoot/a.jpg"), &a), kVXNoErr);
    ASSERT_EQ(catalog.keyFromPath(VXQtPath("/shoot/b.jpg"), &b), kVXNoErr);

    // The time is in UTC and has a fraction of a second, so a store that drops the milliseconds or
    // shifts the time zone fails the comparison.
    const QDateTime when(QDate(2026, 12, 31), QTime(23, 59, 58, 125), Qt::UTC);
    // Reads a copy, adds the record and writes only the publish field. A record refused by the
    // copy returns at once, so nothing reaches the database.
    auto addRecord = [&](const VXExploreKey& key, const VXExplorePublishData& record) {
        VXExploreBaseItem* item = nullptr;
        EXPECT_EQ(catalog.readCopy(key, 0, &item), kVXNoErr);
        // The owner releases the copy on both ways out of the lambda.
        VXExploreBaseItemOwner owner(item);
        const VXResult made = item->addPublishData(record);
        if (made) return made;
        EXPECT_EQ(item->changedMask(), uint32_t(kVXExploreWritePublish));
        return catalog.update(item, kVXExploreWritePublish, QString());
    };
    // The second row shows what may be missing: the web address and the date. The last two lack
    // the remote name and the service, which are required.
    const struct {
        VXExplorePublishData record;
        VXResult result;
    } cases[] = {
        {{"/api/v2/image/one-0", 1, "https://photos.example/one", when}, kVXNoErr},
        {{"/api/v2/image/one-1", 1, QString(), QDateTime()}, kVXNoErr},
        {{QString(), 1, "https://photos.example/x", when}, kVXErrBadArgument},
        {{"/api/v2/image/x", 0, QString(), when}, kVXErrBadArgument},
    };
    for (const auto& c : cases)
        EXPECT_EQ(addRecord(a, c.record), c.result) << c.record.remoteId.toStdString();

    // Run once on the live service and once after a reopen, so the records, the item's own field
    // and the search must agree in both.
    auto check = [&](VXExploreService& service) {
        QList<VXExplorePublishData> records;
        ASSERT_EQ(service.publishRecords(a, &records), kVXNoErr);
        // Four records were offered and two accepted; the refused ones left no trace. Their order
        // is that of the adding, also for the one without a valid date.
        ASSERT_EQ(records.size(), 2);
        EXPECT_EQ(records[0].remoteId, "/api/v2/image/one-0");
        EXPECT_EQ(records[0].service, 1);
        EXPECT_EQ(records[0].webAddress, "https://photos.example/one");
        EXPECT_EQ(records[0].date, when);
        EXPECT_EQ(records[1].remoteId, "/api/v2/image/one-1");
        EXPECT_TRUE(records[1].webAddress.isEmpty());
        EXPECT_FALSE(records[1].date.isValid());
        ASSERT_EQ(service.publishRecords(b, &records), kVXNoErr);
        EXPECT_TRUE(records.isEmpty());
        // The item itself also carries the service it was published to: 1 for the photo with
        // records, 0 for the one without.
        for (const auto& [key, service_] : {std::pair{a, 1}, std::pair{b, 0}}) {
            VXExploreBaseItem* item = nullptr;
            ASSERT_EQ(service.readCopy(key, 0, &item), kVXNoErr);
            EXPECT_EQ(item->publishedService(), service_);
            item->Release();
        }
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        node.get()->leftParams().setPublishedToService(kVXExplorePublishedSmugMug);
        VXExploreResultView* view = nullptr;
        ASSERT_EQ(service.searchAdvancedSync(node.get(), VXExploreSortParams(), &view), kVXNoErr);
        ASSERT_NE(view, nullptr);
        // The search must find the published photo once, although it has two records, and leave
        // out the other.
        EXPECT_EQ(view->keys(), QList<VXExploreKey>{a});
        view->Release();
    };
    check(catalog);
    catalog.shutdown();
    catalog.Release();
    {
        VXExploreService& reopened = *new VXExploreService();
        ASSERT_EQ(reopened.open(VXQtPath(dir + "/store", true), &upgrade), kVXNoErr);
        check(reopened);
        // Removing the photo is the last act on the reopened catalog; the service is then shut
        // down so that the tables can be read directly.
        EXPECT_EQ(reopened.removeItem(a, QString()), kVXNoErr);
        reopened.shutdown();
        reopened.Release();
    }
    VXSQLiteDatabase db;
    int32_t version = 0;
    bool created = false;
    std::vector<VXSQLiteMigration> none{{VXExploreService::latestVersion(), "SELECT 1"}};
    ASSERT_EQ(db.open(dir + "/store/ExploreService.db", none, false, "test", &version, &created), kVXNoErr);
    // Counted in the table itself, because asking the service for the records of a removed photo
    // couldn't tell deleted rows from orphaned ones.
    VXSQLiteStatement left = db.prepare("SELECT count(*) FROM publish_records");
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.int32(0), 0);
}
