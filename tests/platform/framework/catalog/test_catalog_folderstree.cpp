// What the folders tree asks of the catalog: every lookup, read, make and
// remove it calls, as one table over a small catalog; folders-only explores
// and their cancellation; the watched folders' scan progress; pausing the
// watchers and the cataloger without losing what waits; volumes online.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "vx/core/VXProgress.h"
#include "vx/framework/VXExploreService.h"
#include "file_fixture.h"

namespace {

// Keeps each batch in arrival order for the tests to search afterwards. The mutex guards records
// on both sides, because a batch may be delivered while a test is waiting or reading.
class TreeRecorder : public IVXExploreServiceListener {
public:
    void messagesReceived(const QList<VXExploreServiceChange>& batch) override {
        std::lock_guard<std::mutex> lock(mutex);
        records.append(batch);
        cv.notify_all();
    }
    // The bound only keeps a broken build from hanging.
    bool waitFor(const std::function<bool(const VXExploreServiceChange&)>& accept) {
        // The search starts from the first record each time, so a change that came before the call
        // is found as well. accept runs with the mutex held and so must not lock it again, as
        // runSteps would. When the time runs out the result is whatever the last search gives,
        // false if nothing matched.
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const VXExploreServiceChange& r : records)
                if (accept(r)) return true;
            return false;
        });
    }
    // Public because runSteps takes it too when it walks records from outside the class.
    std::mutex mutex;
    std::condition_variable cv;
    QList<VXExploreServiceChange> records;
};

// A catalog of its own for each test, on a real directory: the store lies in dir/store and the
// folders to be catalogued lie beside it. Paths handed to the helpers are relative to dir.
struct TreeCatalog {
    TreeCatalog() {
        // The environment variable chooses where the test directories go, with the system's
        // temporary folder as the fallback. The UUID in the name below keeps runs at the same time
        // from sharing a directory.
        const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
        dir = root + "/tree-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDir().mkpath(dir + "/store");
        service = new VXExploreService();
        bool upgrade = false;
        // EXPECT and not ASSERT: a fatal assertion contains a plain return, which a constructor
        // can't have. The same holds for folder() and photo(), which return a value.
        EXPECT_EQ(service->open(VXQtPath(dir + "/store", true), &upgrade), kVXNoErr);
        recorder = new TreeRecorder();
        service->addListener(recorder);
    }
    ~TreeCatalog() {
        // The order matters: the listener is taken off before this class gives up its reference,
        // the service is shut down before its release, and the directory goes last because the
        // store lies in it.
        service->removeListener(recorder);
        recorder->Release();
        service->shutdown();
        service->Release();
        QDir(dir).removeRecursively();
    }
    VXQtPath at(const QString& relative, bool folder = false) const {
        return VXQtPath(dir + "/" + relative, folder);
    }
    // A pure lookup, with the result code dropped on purpose. For a path the catalog doesn't know,
    // the tests expect an invalid key, so key(x).isValid() reads as "x is catalogued".
    VXExploreKey key(const QString& relative) {
        VXExploreKey k;
        service->keyFromPath(at(relative), &k);
        return k;
    }
    // Makes the folder on disk, missing parents included, then enters it in the catalog. A test
    // that wants a folder on disk but not yet in the catalog calls mkpath itself instead.
    VXExploreKey folder(const QString& relative) {
        QDir().mkpath(dir + "/" + relative);
        VXExploreKey k;
        EXPECT_EQ(service->discoverFolder(at(relative, true), &k), kVXNoErr);
        return k;
    }
    // The file is made first, then discovered. discoverPhoto hands back no key, so the key comes
    // from a second lookup by path.
    VXExploreKey photo(const QString& relative) {
        testfiles::touch(dir + "/" + relative);
        bool found = false;
        EXPECT_EQ(service->discoverPhoto(at(relative), &found), kVXNoErr);
        return key(relative);
    }
    // Marks a folder as catalogued and watched by changing a copy and writing it back with the
    // mask of what changed. The counts and the flags are set together. A failed ASSERT in here
    // leaves this helper but not the test that called it.
    void watch(const VXExploreKey& k) {
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(service->readCopy(k, 0, &item), kVXNoErr);
        // The cast isn't checked, so k must be the key of a folder.
        auto* f = static_cast<VXExploreFolder*>(item);
        f->incrementCatalogCount();
        f->incrementWatchCount();
        f->setCatalog(true);
        f->setWatched(true);
        EXPECT_EQ(service->update(f, f->changedMask(), QString()), kVXNoErr);
        f->Release();
    }
    QString dir;
    VXExploreService* service = nullptr;
    TreeRecorder* recorder = nullptr;
};

TEST(CatalogFoldersTree, EveryOperationTheTreeCallsAnswersAsItShould) {
    TreeCatalog c;
    const VXExploreKey root = c.folder("r");
    const VXExploreKey sub = c.folder("r/sub");
    const VXExploreKey photo = c.photo("r/sub/a.jpg");
    testfiles::touch(c.dir + "/r/notes.txt");
    QString photoGuid;
    ASSERT_EQ(c.service->guidForKey(photo, &photoGuid), kVXNoErr);
    VXExploreKey album;
    ASSERT_EQ(c.service->createAlbum(QStringLiteral("Trip"), VXExploreKey(), {photo}, &album), kVXNoErr);

    // call runs first and its code is compared, then check looks at what the call left in the
    // shared variables below.
    struct Row {
        const char* operation;
        std::function<VXResult()> call;
        VXResult code;
        std::function<bool()> check; // what the answer holds; null: nothing more
    };
    // Shared by many rows and not reset between them. That gives the row for the text file its
    // meaning: the makeFolder row before it leaves k valid, so finding k invalid shows that the
    // refused call cleared it.
    VXExploreKey k;
    VXExploreKey made;
    VXQtPath p;
    QString text;
    VXExploreBaseItem* item = nullptr;
    // Returns true so that it can close a chain of && in a check. Setting item to null makes a
    // second call harmless, which the loop below relies on, since it releases after every row.
    auto release = [&] {
        if (item) item->Release();
        item = nullptr;
        return true;
    };
    QList<QPair<VXExploreKey, int32_t>> memberships;
    QList<VXExploreKey> keys;
    // The rows run from top to bottom and some build on earlier ones: makePhoto fills made, remove
    // takes that photo out, and the last two rows ask for the removed key again.
    const Row rows[] = {
        {"keyFromPath", [&] { return c.service->keyFromPath(c.at("r/sub", true), &k); }, kVXNoErr,
         [&] { return k == sub; }},
        {"keyFromPath unknown", [&] { return c.service->keyFromPath(c.at("r/none", true), &k); },
         kVXErrNotFound, nullptr},
        {"pathFromKey", [&] { return c.service->pathFromKey(photo, &p); }, kVXNoErr,
         [&] { return p.toString() == c.dir + "/r/sub/a.jpg"; }},
        {"guidForKey then keyForGuid", [&] { return c.service->keyForGuid(photoGuid, &k); }, kVXNoErr,
         [&] { return k == photo; }},
        {"guidFromPath", [&] { return c.service->guidFromPath(c.at("r/sub/a.jpg"), &text); }, kVXNoErr,
         [&] { return text == photoGuid; }},
        {"guidFromPath unknown", [&] { return c.service->guidFromPath(c.at("r/b.jpg"), &text); },
         kVXErrNotFound, nullptr},
        {"getParentKey of a photo", [&] { return c.service->getParentKey(photo, &k); }, kVXNoErr,
         [&] { return k == sub; }},
        {"getParentKey of a top folder", [&] { return c.service->getParentKey(root, &k); }, kVXNoErr,
         [&] { return k.isEmpty() || !k.isValid(); }},
        {"exists", [&] { return c.service->exists(photo); }, kVXNoErr, nullptr},
        {"readCopy by key", [&] { return c.service->readCopy(photo, 0, &item); }, kVXNoErr,
         [&] { return item && item->name() == QLatin1String("a.jpg") && !item->deleted() && release(); }},
        {"readCopy by GUID text, folder flags", [&] { return c.service->readCopy(photoGuid, 64, &item); },
         kVXNoErr, [&] { return item && item->key() == photo && release(); }},
        {"readFolderCopy of a photo names none",
         [&] {
             // The call needs a pointer of the folder type, so a local takes the answer and is
             // then passed to item, where check and release can reach it. Asking for a photo as a
             // folder is a success with a null answer, not an error.
             VXExploreFolder* f = nullptr;
             const VXResult err = c.service->readFolderCopy(photo, &f);
             item = f;
             return err;
         },
         kVXNoErr, [&] { return item == nullptr; }},
        {"readAlbumCopy",
         [&] {
             VXExploreAlbum* a = nullptr;
             const VXResult err = c.service->readAlbumCopy(album, &a);
             item = a;
             return err;
         },
         kVXNoErr, [&] { return item && item->name() == QLatin1String("Trip") && release(); }},
        {"album membership of an item", [&] { return c.service->albumMembership(photo, &memberships); },
         kVXNoErr, [&] { return memberships.size() == 1 && memberships[0].first == album; }},
        {"an album's members", [&] { return c.service->albumItems(album, &keys); }, kVXNoErr,
         [&] { return keys == QList<VXExploreKey>{photo}; }},
        {"makeSession",
         [&] {
             // makeSession returns a pointer and no code, so a null is turned into an error code
             // here to fit the table.
             VXExploreServiceSession* s = c.service->makeSession();
             if (!s) return VXResult(1031);
             s->Release();
             return VXResult(kVXNoErr);
         },
         kVXNoErr, nullptr},
        {"makeFolder",
         [&] {
             // c.folder has already put r/made in the catalog, so this asks for a folder that is
             // known, and the key must be the one a lookup by path gives. If that preparation
             // fails, an empty path goes in.
             return c.service->makeFolder(c.folder("r/made").isValid() ? c.at("r/made", true) : VXQtPath(),
                                          &k);
         },
         kVXNoErr, [&] { return k.isValid() && k == c.key("r/made"); }},
        {"makePhoto",
         [&] {
             // Made here and not at the top, as an earlier row asks for the GUID of r/b.jpg and
             // expects it to be unknown.
             testfiles::touch(c.dir + "/r/b.jpg");
             return c.service->makePhoto(c.at("r/b.jpg"), &made);
         },
         kVXNoErr, [&] { return made.isValid() && c.service->exists(made) == kVXNoErr; }},
        {"makePhoto of a text file", [&] { return c.service->makePhoto(c.at("r/notes.txt"), &k); },
         kVXErrNotFound, [&] { return !k.isValid(); }},
        {"isVolumeOnline of a folder",
         [&] { return VXResult(c.service->isVolumeOnline(c.at("r", true)) ? 0 : 1); }, kVXNoErr, nullptr},
        {"isVolumeOnline of a missing folder on a mounted volume",
         [&] { return VXResult(c.service->isVolumeOnline(c.at("gone/deeper", true)) ? 0 : 1); }, kVXNoErr,
         nullptr},
        {"resumeWatchers without a pause", [&] { return c.service->resumeWatchers(false); },
         kVXErrBadArgument, nullptr},
        {"resumeCataloger without a pause", [&] { return c.service->resumeCataloger(); }, kVXErrBadArgument,
         nullptr},
        {"remove", [&] { return c.service->remove(made, QStringLiteral("test"), false, nullptr); }, kVXNoErr,
         [&] { return !c.key("r/b.jpg").isValid(); }},
        {"exists after remove", [&] { return c.service->exists(made); }, kVXErrNotFound, nullptr},
        {"getParentKey of a removed item", [&] { return c.service->getParentKey(made, &k); }, kVXErrNotFound,
         nullptr},
    };
    for (const Row& row : rows) {
        // Names the row in a failure message. As the checks are EXPECTs, one failing row doesn't
        // stop the rest.
        SCOPED_TRACE(row.operation);
        EXPECT_EQ(row.call(), row.code);
        if (row.check) {
            EXPECT_TRUE(row.check());
        }
        // Frees the item when a check failed before reaching its own release, or when the row had
        // no check.
        release();
    }
}

TEST(CatalogFoldersTree, AFoldersOnlyExploreReadsSubFoldersAndLeavesPhotosAsTheyAre) {
    TreeCatalog c;
    c.folder("f");
    const VXExploreKey kept = c.photo("f/kept.jpg");
    // Made directly on disk and not through c.folder, so it can reach the catalog only by way of
    // the explore.
    QDir().mkpath(c.dir + "/f/new");
    testfiles::touch(c.dir + "/f/unseen.jpg");
    // Now disk and catalog differ both ways: kept.jpg is catalogued but gone from disk, unseen.jpg
    // is on disk but not catalogued. A folders-only explore must leave both as they are.
    ASSERT_TRUE(QFile::remove(c.dir + "/f/kept.jpg"));
    QList<VXExploreKey> children;
    ASSERT_EQ(c.service->explore(c.at("f", true), kVXExploreOptionFoldersOnly, &children), kVXNoErr);
    EXPECT_TRUE(c.key("f/new").isValid());
    EXPECT_FALSE(c.key("f/unseen.jpg").isValid()); // files are not read
    EXPECT_EQ(c.service->exists(kept), kVXNoErr);  // nor taken out
    // Gone sub-folders go.
    ASSERT_TRUE(QDir(c.dir + "/f/new").removeRecursively());
    ASSERT_EQ(c.service->explore(c.at("f", true), kVXExploreOptionFoldersOnly, &children), kVXNoErr);
    EXPECT_FALSE(c.key("f/new").isValid());
}

TEST(CatalogFoldersTree, AProgressThatCancelsStopsTheExploreOfAHugeFolderEarly) {
    TreeCatalog c;
    c.folder("huge");
    for (int i = 0; i < 1000; ++i)
        QDir().mkpath(QStringLiteral("%1/huge/d%2").arg(c.dir).arg(i));
    VXProgress* progress = nullptr;
    ASSERT_EQ(VXProgressCreate(&progress), kVXNoErr);
    int checks = 0;
    int32_t percentWhileRunning = -1;
    VXProgressSetCB(progress, [&](VXProgress*) -> VXResult {
        // Holds on to the first answer: once the value is 0 or more, later checks don't ask again.
        // It has to be asked from inside the callback, because the folder counts as scanning only
        // while the explore runs.
        if (percentWhileRunning < 0)
            c.service->getWatchedFolderScanProgress(c.at("huge/d1", true), &percentWhileRunning);
        // Checks one to three let the explore go on and the fourth cancels it.
        return ++checks >= 4 ? kVXErrCancelled : kVXNoErr;
    });
    QList<VXExploreKey> children;
    EXPECT_EQ(c.service->explore(c.at("huge", true), kVXExploreOptionFoldersOnly, &children, progress),
              kVXErrCancelled);
    VXProgressRelease(progress);
    QList<VXExploreKey> made;
    ASSERT_EQ(c.service->childFolders(c.key("huge"), &made), kVXNoErr);
    // Shows that the explore stopped early without fixing how many sub-folders were entered by
    // then, which depends on how often it checks.
    EXPECT_LT(made.size(), 1000);
    // While the folder was synced, a folder inside it counted as scanning;
    // once done it is complete.
    EXPECT_GE(percentWhileRunning, 0);
    EXPECT_LT(percentWhileRunning, 100);
    // Starts at -1 so that the call has to write the answer. A cancelled explore counts as done
    // too, hence 100, while a path the catalog doesn't know gives 0 and no error.
    int32_t after = -1;
    ASSERT_EQ(c.service->getWatchedFolderScanProgress(c.at("huge", true), &after), kVXNoErr);
    EXPECT_EQ(after, 100);
    ASSERT_EQ(c.service->getWatchedFolderScanProgress(c.at("elsewhere", true), &after), kVXNoErr);
    EXPECT_EQ(after, 0);
}

// Pauses are counted. Two pauses and one resume leave one, so the flush in between catalogues
// nothing; the second resume brings the count to none and both queued files go in.
TEST(CatalogFoldersTree, APausedCatalogerHoldsQueuedFilesUntilResumedAsOftenAsPaused) {
    TreeCatalog c;
    c.folder("q");
    testfiles::touch(c.dir + "/q/one.jpg");
    testfiles::touch(c.dir + "/q/two.jpg");
    ASSERT_EQ(c.service->pauseCataloger(), kVXNoErr);
    ASSERT_EQ(c.service->pauseCataloger(), kVXNoErr);
    EXPECT_TRUE(c.service->isCatalogerPaused());
    // Success here means that the file was accepted into the queue, not that it is catalogued.
    ASSERT_EQ(c.service->catalogFileAsync(c.at("q/one.jpg")), kVXNoErr);
    ASSERT_EQ(c.service->catalogFileAsync(c.at("q/two.jpg")), kVXNoErr);
    c.service->flushCataloger(); // returns: held work is not waited for
    EXPECT_FALSE(c.key("q/one.jpg").isValid());
    ASSERT_EQ(c.service->resumeCataloger(), kVXNoErr);
    c.service->flushCataloger();
    EXPECT_FALSE(c.key("q/one.jpg").isValid()); // one pause left
    ASSERT_EQ(c.service->resumeCataloger(), kVXNoErr);
    c.service->flushCataloger();
    EXPECT_TRUE(c.key("q/one.jpg").isValid());
    EXPECT_TRUE(c.key("q/two.jpg").isValid());
    EXPECT_EQ(c.service->catalogFileAsync(VXQtPath()), kVXErrBadArgument);
}

TEST(CatalogFoldersTree, PausedWatchersHoldDiskReportsAndApplyThemAfterTheResume) {
    TreeCatalog c;
    const VXExploreKey root = c.folder("w");
    c.watch(root);
    ASSERT_EQ(c.service->watchCatalogedFolders(true), kVXNoErr);
    // Lets the work of starting the watch settle first, so that the pause begins from a quiet
    // state.
    c.service->flushCatalogWatch();
    ASSERT_EQ(c.service->pauseWatchers(), kVXNoErr);
    EXPECT_TRUE(c.service->isWatcherPaused(c.at("w", true)));
    // Pauses are counted: each holder's resume ends only its own.
    ASSERT_EQ(c.service->pauseWatchers(), kVXNoErr);
    EXPECT_EQ(c.service->watcherPauseCount(), 2);
    ASSERT_EQ(c.service->resumeWatchers(false), kVXNoErr);
    EXPECT_EQ(c.service->watcherPauseCount(), 1);
    // The file arrives while one pause is still in force, the count having gone from 2 to 1.
    testfiles::touch(c.dir + "/w/arrived.jpg");
    c.service->flushCatalogWatch(); // held: returns at once
    EXPECT_FALSE(c.key("w/arrived.jpg").isValid());
    ASSERT_EQ(c.service->resumeWatchers(true), kVXNoErr);
    EXPECT_FALSE(c.service->isWatcherPaused(c.at("w", true)));
    EXPECT_EQ(c.service->watcherPauseCount(), 0);
    // Disk reports come in their own time, so the test waits for the record before it flushes and
    // looks. Any added photo will do, as arrived.jpg is the only one in this catalog.
    ASSERT_TRUE(c.recorder->waitFor([&](const VXExploreServiceChange& r) {
        return r.type == kVXExploreChangeAdded && r.kind == kVXExploreItemPhoto;
    }));
    c.service->flushCatalogWatch();
    EXPECT_TRUE(c.key("w/arrived.jpg").isValid());
    ASSERT_EQ(c.service->watchCatalogedFolders(false), kVXNoErr);
}

// The cataloguing-run records of one folder, in the order they came: the
// progress of each, and the types once, in order (start, steps, end).
QList<double> runSteps(TreeRecorder& recorder, const VXExploreKey& folder, QList<int32_t>* types = nullptr) {
    std::lock_guard<std::mutex> lock(recorder.mutex);
    QList<double> steps;
    for (const VXExploreServiceChange& r : recorder.records) {
        // Drops other folders' records and other kinds of change. The range test relies on the
        // progress type lying between the started and ended types in the enum.
        if (r.key != folder || r.type < kVXExploreChangeCatalogingStarted ||
            r.type > kVXExploreChangeCatalogingEnded)
            continue;
        steps << r.progress;
        // Repeats in a row count once: started, progress, progress, ended gives three types. A
        // type that comes back after another is listed again, so a second run would show up.
        if (types && (types->isEmpty() || types->last() != r.type)) types->append(r.type);
    }
    return steps;
}

// True for a cancelled run as well, since that one also closes with an ended record.
bool isRunEnd(const VXExploreServiceChange& r, const VXExploreKey& folder) {
    return r.type == kVXExploreChangeCatalogingEnded && r.key == folder;
}

TEST(CatalogFoldersTree, ACatalogingRunTellsItsStartStepsAndEndAlsoWhenCancelled) {
    struct Row {
        const char* name;
        bool cancel;
        VXResult result;
    };
    const Row rows[] = {{"runs through", false, kVXNoErr},
                        {"cancelled among the photos", true, kVXErrCancelled}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new catalog and recorder for each row, so the records of the first run can't be
        // counted in the second.
        TreeCatalog c;
        const VXExploreKey quiet = c.folder("quiet");
        QDir().mkpath(c.dir + "/quiet/sub");
        const VXExploreKey shoot = c.folder("shoot");
        constexpr int kPhotos = 600;
        for (int i = 0; i < kPhotos; ++i)
            testfiles::touch(QStringLiteral("%1/shoot/p%2.jpg").arg(c.dir).arg(i));
        QList<VXExploreKey> children;
        // The folder tree's sub-folders-only read catalogues nothing and says nothing.
        ASSERT_EQ(c.service->explore(c.at("quiet", true), kVXExploreOptionFoldersOnly, &children), kVXNoErr);

        // The owner takes the progress because a failed ASSERT further down returns from the test
        // at once and would skip a release written at the end.
        VXProgressOwner progress;
        VXProgress* p = nullptr;
        ASSERT_EQ(VXProgressCreate(&p), kVXNoErr);
        progress.reset(p);
        VXProgressSetCB(p, [&](VXProgress*) -> VXResult {
            int32_t percent = 0;
            c.service->getWatchedFolderScanProgress(c.at("shoot", true), &percent);
            // The folder's own percentage decides when to cancel: 70 still goes on, 71 stops. By
            // then some photos are in and some are not, which the counts below depend on.
            return row.cancel && percent > 70 ? kVXErrCancelled : kVXNoErr;
        });
        EXPECT_EQ(c.service->catalogFolderSync(c.at("shoot", true), true, nullptr, p), row.result);
        // The records reach the listener separately from the call's return, so the end record is
        // waited for before the steps are read.
        ASSERT_TRUE(c.recorder->waitFor([&](const VXExploreServiceChange& r) { return isRunEnd(r, shoot); }));

        QList<int32_t> types;
        const QList<double> steps = runSteps(*c.recorder, shoot, &types);
        EXPECT_EQ(types,
                  (QList<int32_t>{kVXExploreChangeCatalogingStarted, kVXExploreChangeCatalogingProgress,
                                  kVXExploreChangeCatalogingEnded}));
        // Start, at least one step, and end. It is fatal because first() and last() below need a
        // list that isn't empty.
        ASSERT_GE(steps.size(), 3);
        EXPECT_EQ(steps.first(), 0.0);
        EXPECT_EQ(steps.last(), 1.0);
        // Steps between, rising, a few per run and not one per photo.
        EXPECT_LE(steps.size(), 22);
        // Each value must be greater than the one before, so a repeated percentage fails too. The
        // next loop leaves out the last entry, so that 1.0 belongs to the end record alone.
        for (int i = 1; i < steps.size(); ++i)
            EXPECT_GT(steps[i], steps[i - 1]);
        for (int i = 1; i + 1 < steps.size(); ++i)
            EXPECT_LT(steps[i], 1.0);
        EXPECT_TRUE(runSteps(*c.recorder, quiet).isEmpty());

        QList<VXExploreKey> photos;
        ASSERT_EQ(c.service->getChildren(shoot, &photos), kVXNoErr);
        // A cancel keeps what was already written: between 1 and 599 of the 600 photos.
        if (row.cancel) {
            EXPECT_GT(photos.size(), 0); // the slices before the cancel stay
            EXPECT_LT(photos.size(), kPhotos);
        } else {
            EXPECT_EQ(photos.size(), kPhotos);
        }
        // Once the run is over the folder reads as complete, in the cancelled row too.
        int32_t after = -1;
        ASSERT_EQ(c.service->getWatchedFolderScanProgress(c.at("shoot", true), &after), kVXNoErr);
        EXPECT_EQ(after, 100);
    }
}

TEST(CatalogFoldersTree, AFolderCatalogedWhileWatchingRunsIsCatalogedThroughInTheBackground) {
    TreeCatalog c;
    // Watching is on before the folder exists in the catalog, so what follows tests a folder that
    // joins a running watch, not one found at its start.
    ASSERT_EQ(c.service->watchCatalogedFolders(true), kVXNoErr);
    c.service->flushCatalogWatch();
    const VXExploreKey shoot = c.folder("shoot");
    testfiles::touch(c.dir + "/shoot/top.jpg");
    // The sub-folder is not entered by the test, so deep.jpg can be catalogued only if the run
    // goes down into it.
    testfiles::touch(c.dir + "/shoot/day 1/deep.jpg");
    // This update is what sets off the run; the test calls neither explore nor catalogFolderSync.
    // The files are already on disk by now, so the run has to find them itself.
    c.watch(shoot);
    ASSERT_TRUE(c.recorder->waitFor([&](const VXExploreServiceChange& r) { return isRunEnd(r, shoot); }));
    c.service->flushCatalogWatch();
    EXPECT_TRUE(c.key("shoot/top.jpg").isValid());
    EXPECT_TRUE(c.key("shoot/day 1/deep.jpg").isValid());
    // first() is valid here because the wait above has already seen an end record for this folder.
    EXPECT_EQ(runSteps(*c.recorder, shoot).first(), 0.0);
    ASSERT_EQ(c.service->watchCatalogedFolders(false), kVXNoErr);
}

} // namespace
