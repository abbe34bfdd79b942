// The browse controller's preview disk caches over real caches in a
// temporary folder: where they are made and how large they may grow, the
// level rule of reads, invalidation, removal, renames, moves, the debug
// dump, a full volume through the injected free-space probe and a photo
// removed from the catalog.

#include <gtest/gtest.h>

#include <QDir>
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <mutex>

#include "brcontroller.h"
#include "brfakes.h"
#include "qt_pump.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "catalog_fixture.h"

using brtest::FakeGrid;
using brtest::FakeHost;

namespace {

// Preview types used twice over: as keys into the secondary cache's size map, where kThumb must
// give 160 by 120, and as the type of each entry the tests write and look up.
constexpr int32_t kThumb = 8;
constexpr int32_t kLarge = 4;

// The caller owns the returned image and must release it. Creation is checked with EXPECT because
// a gtest ASSERT cannot be used in a function that returns a value.
VXImageRef makeImage(uint8_t value) {
    VXImageRef image = nullptr;
    EXPECT_EQ(VXImageCreateWithParams2(VXRectMake(0, 0, 16, 12), 8, 3, kVXColorSpaceRGB, 0,
                                       kVXImageInterleaved, &image),
              kVXNoErr);
    VXImageFill(image, value);
    return image;
}

// makeImage fills an image with a single value, so one sample is enough to tell which write a
// cached image came from.
uint8_t firstSample(VXImageRef image) {
    uint8_t sample = 0;
    VXImageRead2(image, VXRectMake(0, 0, 1, 1), 0, 0, &sample, 0, 0);
    return sample;
}

// Each test gets a new temporary folder, catalog and pair of photos, while settings, neighbours
// and the preview service are process-wide. A test therefore sets its settings and root first and
// constructs the controller after them. The neighbour hooks replace the free-space probe, the
// notice and the closing of the window with members the test can set or count.
class BrowseCaches : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        // The photos must be real files the catalog can discover; their content is just four bytes
        // of text, since the tests supply the preview images themselves. The loop order fixes the
        // keys: mKeys[0] is one.jpg and mKeys[1] is two.jpg.
        for (const char* name : {"one.jpg", "two.jpg"}) {
            const QString path = mDir.path() + "/photos/" + name;
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("jpeg");
            f.close();
            bool found = false;
            ASSERT_EQ(VXExploreService::sharedInstance()->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
            VXExploreKey key;
            VXExploreService::sharedInstance()->keyFromPath(VXQtPath(path), &key);
            mKeys << key;
        }
        // The preview service outlives a single test: TearDown leaves it running, so only the
        // first test to get here creates it.
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        useRoot("cache");
        SXSettings::sharedInstance()->setBrowseDiskCacheEnabled(true);
        // Large enough for the primary cache to exist; with a size of 1 or 0 the controller makes
        // none.
        SXSettings::sharedInstance()->setBrowseDiskCacheSize(5000);
        // Ten seconds, longer than the 5000 ms waits below, so the kick-start timer stays out of
        // tests that are not about it.
        SXSettings::sharedInstance()->setDelayBeforeCatalogStarts(10000);
    }
    void TearDown() override {
        // The installed hooks capture this fixture, so they are dropped before it is destroyed.
        BRController::setNeighbours({});
        // The settings object is shared by all tests, and one of them lowers this size.
        SXSettings::sharedInstance()->setBrowseDiskCacheSize(5000);
        // Shutdown goes through the shared pointer, so it has to come before the pointer is
        // cleared.
        VXExploreService::sharedInstance()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    // Every controller of a test row gets a root of its own: the cache
    // manager shares a folder's cache between owners.
    void useRoot(const QString& name) {
        mRoot = mDir.path() + "/" + name;
        QDir().mkpath(mRoot);
        BRControllerNeighbours n;
        // The hooks capture the fixture and read mRoot and mFree at the moment of the call. A test
        // can therefore lower mFree after its controller exists and the next measurement sees it.
        n.verifiedDiskCacheFolder = [this] { return mRoot; };
        n.freeBytes = [this](const QString& folder) {
            measured << folder;
            return mFree;
        };
        // Records the title and the button as one string, such as "Out of Disk Space|Quit", so a
        // single list comparison checks both the wording and the number of notices.
        n.showDiskFullNotice = [this](QWidget*, const QString& title, const QString&, const QString& button) {
            notices << title + "|" + button;
        };
        n.closeMainWindow = [this](QWidget*) { ++closes; };
        BRController::setNeighbours(n);
    }
    // An ASSERT that fails in this helper ends the helper, not the calling test. Without a userRef
    // the entry belongs to no settings, so an invalidation limited to user references leaves it in
    // place.
    static void write(VXImageCache* cache, const VXExploreKey& key, int32_t type, int32_t level,
                      uint8_t value, const QString& userRef = QString()) {
        ASSERT_NE(cache, nullptr);
        VXImageRef image = makeImage(value);
        ASSERT_EQ(cache->write(VXPreviewSvcParams::makeDiskCachePKFromExploreKey(key), type, level, "", image,
                               userRef),
                  kVXNoErr);
        VXImageRelease(image);
    }
    // Asks one cache directly, past the controller, so a test can tell which of the two caches
    // holds an entry.
    static bool has(VXImageCache* cache, const VXExploreKey& key, int32_t type, int32_t level) {
        return cache->exists(VXPreviewSvcParams::makeDiskCachePKFromExploreKey(key), type, level, "");
    }
    // The sample of what readCachedPreview answers (-1 for no image).
    static int read(BRController& c, const VXExploreKey& key, int32_t level, VXResult expected = kVXNoErr) {
        VXImageRef image = nullptr;
        EXPECT_EQ(c.readCachedPreview(key, kLarge, level, "", &image), expected);
        const int sample = image ? firstSample(image) : -1;
        if (image) VXImageRelease(image);
        return sample;
    }

    // Declared first and so destroyed last among the members; its destructor deletes the folder
    // with the store, photos and caches in it.
    QTemporaryDir mDir;
    QString mRoot;
    QList<VXExploreKey> mKeys;
    // 2 to the power 40 bytes, so the volume looks roomy until a test lowers the figure.
    int64_t mFree = int64_t(1) << 40;
    QStringList measured, notices;
    int closes = 0;
};

TEST_F(BrowseCaches, CachesLiveUnderTheProductFolderWithTheQuotaFromTheSetting) {
    struct Row {
        int sizeMB;
        bool primary;
        // The expected quotas are one below nine tenths of the setting: 5000 gives 4500 - 1 = 4499
        // and 100 gives 90 - 1 = 89. A setting of 1 leaves nothing, which means no primary cache
        // rather than one with a zero quota.
        uint64_t quotaMB;
    } rows[] = {{5000, true, 4499}, {100, true, 89}, {1, false, 0}, {0, false, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sizeMB);
        useRoot(QString("root%1").arg(r.sizeMB));
        // Size and delay are set before the controller is constructed, as the row checks the
        // caches and the timer interval straight afterwards.
        SXSettings::sharedInstance()->setBrowseDiskCacheSize(r.sizeMB);
        SXSettings::sharedInstance()->setDelayBeforeCatalogStarts(2500);
        FakeHost host;
        BRController c(&host);
        const QString product = mRoot + "/ScaloraSaImageCache";

        ASSERT_NE(c.secondaryDiskCache(), nullptr) << "the secondary cache never depends on the limit";
        EXPECT_EQ(c.secondaryDiskCache()->location().toString(), product + "/WatchedContent");
        EXPECT_EQ(c.secondaryDiskCache()->databaseLocation().toString(), product + "/WatchedContent.db");
        // Zero in every row, whatever the size setting: the limit applies to the primary cache
        // alone.
        EXPECT_EQ(c.secondaryDiskCacheParams()->quota(), 0u);
        const QMap<int32_t, VXSize> sizes = c.secondaryDiskCacheParams()->sizeMap();
        EXPECT_EQ(sizes.value(kThumb).width, 160);
        EXPECT_EQ(sizes.value(kThumb).height, 120);
        EXPECT_EQ(sizes.value(kLarge).width % 8, 0);
        ASSERT_NE(c.kickStartTimer(), nullptr);
        EXPECT_EQ(c.kickStartTimer()->interval(), 2500);
        EXPECT_TRUE(c.kickStartTimer()->isSingleShot());

        if (r.primary) {
            ASSERT_NE(c.primaryDiskCache(), nullptr);
            EXPECT_EQ(c.primaryDiskCache()->location().toString(), product + "/FastBrowse");
            EXPECT_EQ(c.primaryDiskCache()->databaseLocation().toString(), product + "/FastBrowse.db");
            // quotaMB is 64 bits wide so the product fits: 4499 * 1048576 is 4717543424, more than
            // 32 bits can hold.
            EXPECT_EQ(c.primaryDiskCacheParams()->quota(), r.quotaMB * 1048576u);
            EXPECT_EQ(VXPreviewSvc::sharedInstance()->preflightDiskCacheProvider(),
                      static_cast<IPreviewSvcDiskCacheProvider*>(&c));
        } else {
            EXPECT_EQ(c.primaryDiskCache(), nullptr);
            EXPECT_EQ(c.primaryDiskCacheParams(), nullptr);
            EXPECT_FALSE(QFileInfo::exists(product + "/FastBrowse")) << "no folder for a cache with no room";
            // The row for 100 MB registered its controller, which was destroyed when that row
            // ended. Null here thus also shows that its pointer did not stay behind in the
            // service.
            EXPECT_EQ(VXPreviewSvc::sharedInstance()->preflightDiskCacheProvider(), nullptr);
            // The secondary cache alone serves reads, removals and renames.
            write(c.secondaryDiskCache(), mKeys[0], kLarge, 1, 30);
            EXPECT_EQ(read(c, mKeys[0], 1), 30);
            EXPECT_EQ(c.renameInDiskCaches(mKeys[0], mKeys[1]), kVXNoErr);
            EXPECT_EQ(read(c, mKeys[1], 1), 30);
            // The rename moved the entry, so it is now removed under the second key.
            c.removeFromDiskCaches(mKeys[1]);
            EXPECT_EQ(read(c, mKeys[1], 1), -1);
        }
    }
    EXPECT_EQ(VXPreviewSvc::sharedInstance()->preflightDiskCacheProvider(), nullptr)
        << "a deleted controller is no longer the service's provider";
}

TEST_F(BrowseCaches, SwitchingThePrimaryCacheOffAndOnFollowsTheProvider) {
    FakeHost host;
    BRController c(&host);
    ASSERT_NE(c.primaryDiskCache(), nullptr);
    // Switching off does two things at once: the primary cache goes and the controller stops being
    // the service's provider. Switching on again must restore both.
    EXPECT_EQ(c.setDiskCacheEnabled(false), kVXNoErr);
    EXPECT_EQ(c.primaryDiskCache(), nullptr);
    EXPECT_EQ(VXPreviewSvc::sharedInstance()->preflightDiskCacheProvider(), nullptr);

    // While it is off the preview service gets the secondary cache alone.
    VXImageCacheCollection* collection = nullptr;
    bool keep = false;
    // The collection comes back with a reference the caller has to release, as both calls in this
    // test do.
    ASSERT_TRUE(c.cacheCollectionForKey(mKeys[0], "BRImportVolumeController", &collection, &keep));
    EXPECT_FALSE(keep);
    EXPECT_EQ(collection->cacheCount(), 1);
    collection->Release();

    EXPECT_EQ(c.setDiskCacheEnabled(true), kVXNoErr);
    // The cache is fetched again after the switch; a pointer kept from before it would refer to
    // the cache that was dropped.
    ASSERT_NE(c.primaryDiskCache(), nullptr);
    EXPECT_EQ(VXPreviewSvc::sharedInstance()->preflightDiskCacheProvider(),
              static_cast<IPreviewSvcDiskCacheProvider*>(&c));
    ASSERT_TRUE(c.cacheCollectionForKey(mKeys[0], "BRController", &collection, &keep));
    EXPECT_TRUE(keep);
    ASSERT_EQ(collection->cacheCount(), 2);
    // The order is part of the contract, so the positions are compared by pointer and not just
    // counted.
    EXPECT_EQ(collection->cacheAt(0), c.secondaryDiskCache()) << "secondary first, then primary";
    EXPECT_EQ(collection->cacheAt(1), c.primaryDiskCache());
    collection->Release();
}

TEST_F(BrowseCaches, ThePrimaryCacheAnswersOnlyAtTheAskedLevelElseTheSecondaryAnswers) {
    FakeHost host;
    BRController c(&host);
    // The two caches get different samples, 20 and 10, so the value read back names the cache that
    // answered. For level 3 the primary holds only level 2 and is passed over, and the secondary
    // answers with its level 1 image, sample 10.
    write(c.primaryDiskCache(), mKeys[0], kLarge, 2, 20);
    write(c.secondaryDiskCache(), mKeys[0], kLarge, 1, 10);
    struct Row {
        int32_t level;
        int sample;
    } rows[] = {
        {2, 20}, // the primary's exact level
        {1, 10}, // the primary has a finer one: released, the secondary answers
        {3, 10}, // the secondary answers whatever level it has
    };
    for (const Row& r : rows)
        EXPECT_EQ(read(c, mKeys[0], r.level), r.sample) << "level " << r.level;
    EXPECT_EQ(read(c, mKeys[1], 2), -1) << "nothing cached: success without an image";
    // A default-constructed key is an error, unlike a valid key with nothing cached, and still
    // yields no image.
    EXPECT_EQ(read(c, VXExploreKey(), 2, kVXErrBadArgument), -1);
}

TEST_F(BrowseCaches, InvalidateRemoveAndRenameReachBothCaches) {
    FakeHost host;
    BRController c(&host);
    VXImageCache* caches[] = {c.primaryDiskCache(), c.secondaryDiskCache()};
    // Gives each cache two entries for the key: a thumbnail tied to a user reference and a large
    // preview without one. That difference is what separates the two kinds of invalidation below.
    auto fill = [&](const VXExploreKey& key) {
        for (VXImageCache* cache : caches) {
            write(cache, key, kThumb, 1, 1, "settings-uuid");
            write(cache, key, kLarge, 1, 2);
        }
    };

    // User references only: the entries the photo's settings held go, the
    // others stay.
    fill(mKeys[0]);
    EXPECT_EQ(c.invalidateCachedPreview(mKeys[0], false, true), kVXNoErr);
    for (VXImageCache* cache : caches) {
        EXPECT_FALSE(has(cache, mKeys[0], kThumb, 1));
        EXPECT_TRUE(has(cache, mKeys[0], kLarge, 1));
    }
    // All entries.
    fill(mKeys[0]);
    EXPECT_EQ(c.invalidateCachedPreviewsOnly(mKeys[0], true, false, false), kVXNoErr);
    for (VXImageCache* cache : caches) {
        EXPECT_FALSE(has(cache, mKeys[0], kThumb, 1));
        EXPECT_FALSE(has(cache, mKeys[0], kLarge, 1));
    }

    fill(mKeys[0]);
    c.removeFromDiskCaches(mKeys[0]);
    // Only mKeys[0] has been written so far, so an empty cache means that both its types went.
    for (VXImageCache* cache : caches)
        EXPECT_EQ(cache->entryCount(), 0);

    fill(mKeys[0]);
    EXPECT_EQ(c.renameInDiskCaches(mKeys[0], mKeys[1]), kVXNoErr);
    for (VXImageCache* cache : caches) {
        EXPECT_FALSE(has(cache, mKeys[0], kLarge, 1));
        EXPECT_TRUE(has(cache, mKeys[1], kLarge, 1));
    }
    // A primary rename that fails leaves the secondary cache alone.
    write(c.secondaryDiskCache(), mKeys[0], kLarge, 1, 3);
    // The rename above left the primary with nothing under mKeys[0], so this one fails there with
    // not found. The secondary does hold a matching entry; that it stays put shows the primary is
    // renamed first and the secondary only after success.
    EXPECT_EQ(c.renameInDiskCaches(mKeys[0], mKeys[1]), kVXErrNotFound);
    EXPECT_TRUE(has(c.secondaryDiskCache(), mKeys[0], kLarge, 1));
}

TEST_F(BrowseCaches, AMovedCacheKeepsTheProductFolderAndItsPreviews) {
    FakeHost host;
    BRController c(&host);
    // Each preview goes into one cache only, under its own key, so the two reads after the move
    // prove separately that each cache took its content along.
    write(c.primaryDiskCache(), mKeys[0], kLarge, 2, 20);
    write(c.secondaryDiskCache(), mKeys[1], kLarge, 1, 10);
    const QString target = mDir.path() + "/elsewhere";
    QDir().mkpath(target);
    ASSERT_EQ(c.movePrimaryDiskCache(VXQtPath(target, true), nullptr), kVXNoErr);
    ASSERT_EQ(c.moveSecondaryDiskCache(VXQtPath(target, true), nullptr), kVXNoErr);
    // The target is the parent folder: the product folder is made again inside it, with the same
    // cache names below.
    EXPECT_EQ(c.primaryDiskCache()->location().toString(), target + "/ScaloraSaImageCache/FastBrowse");
    EXPECT_EQ(c.secondaryDiskCache()->location().toString(), target + "/ScaloraSaImageCache/WatchedContent");
    EXPECT_EQ(read(c, mKeys[0], 2), 20);
    EXPECT_EQ(read(c, mKeys[1], 1), 10);
    EXPECT_FALSE(QFileInfo::exists(mRoot + "/ScaloraSaImageCache/FastBrowse/"
                                           "x")); // nothing left behind worth reading
}

TEST_F(BrowseCaches, TheDumpNeverWritesOverAFileNorIntoTheCacheFolders) {
    FakeHost host;
    BRController c(&host);
    write(c.primaryDiskCache(), mKeys[0], kLarge, 2, 20);
    const QString chosen = mDir.path() + "/dumps";
    QDir().mkpath(chosen);
    {
        // The inner scope closes the file, and so flushes it, before the dump runs into its name.
        QFile f(chosen + "/fastbrowse.db");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    QStringList written;
    EXPECT_EQ(c.saveDiskCacheDatabasesTo(chosen, &written), kVXNoErr);
    // A taken name gets a number before its extension, so fastbrowse.db becomes "fastbrowse 2.db";
    // catalog.db was free and keeps its plain name.
    EXPECT_EQ(written, QStringList({chosen + "/fastbrowse 2.db", chosen + "/catalog.db"}));
    QFile f(chosen + "/fastbrowse.db");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "precious");

    written.clear();
    EXPECT_NE(c.saveDiskCacheDatabasesTo(mRoot + "/ScaloraSaImageCache", &written), kVXNoErr);
    EXPECT_TRUE(written.isEmpty()) << "the cache's own folders are refused";
}

TEST_F(BrowseCaches, AFullVolumeStopsThePrimaryCacheWarnsOnceAndClosesTheWindowNormally) {
    FakeHost host;
    BRController c(&host);
    ASSERT_NE(c.primaryDiskCache(), nullptr);
    mFree = 4096; // below the cache's reserve: it stops writing
    VXImageRef image = makeImage(5);
    const QString pk = VXPreviewSvcParams::makeDiskCachePKFromExploreKey(mKeys[0]);
    // Two failing writes, because the second must not lead to a second notice.
    EXPECT_EQ(c.primaryDiskCache()->write(pk, kLarge, 1, "", image), kVXErrDiskFull);
    EXPECT_EQ(c.primaryDiskCache()->write(pk, kLarge, 2, "", image), kVXErrDiskFull);
    VXImageRelease(image);
    EXPECT_TRUE(c.primaryDiskCache()->writesStopped());
    // The notice may come through the event loop after the write has returned, so the test pumps
    // until it shows up.
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return !notices.isEmpty(); }, 5000));
    // Gives a wrongly repeated notice time to arrive before the count is checked.
    scalora_test::pumpFor(50);
    // A third report, straight to the controller, must be swallowed as well.
    c.onImageCacheWriteError(kVXErrDiskFull);
    EXPECT_EQ(notices, QStringList{"Out of Disk Space|Quit"});
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(measured.contains(mRoot)) << "the verified folder is measured";
}

TEST_F(BrowseCaches, AnotherWriteErrorWithRoomLeftChangesNothing) {
    FakeHost host;
    BRController c(&host);
    c.onImageCacheWriteError(kVXErrFileWrite);
    // Little room is not enough for a notice: the same 4096 bytes lead to one in the test above
    // because the cache itself stopped writing there, whereas here no write was tried.
    mFree = 4096;
    c.onImageCacheWriteError(kVXErrFileWrite); // not stopped, not empty
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(closes, 0);
}

TEST_F(BrowseCaches, PreviewParamsCarryThePhotosCachesAndCancellingReachesOnlyTheControllersJobs) {
    FakeHost host;
    BRController c(&host);
    EXPECT_GT(c.previewSvcClientID(), 0);

    VXPreviewSvcParams* params = nullptr;
    ASSERT_EQ(c.makePreviewParams(mKeys[0], &params), kVXNoErr);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->url().toString(), mDir.path() + "/photos/one.jpg");
    EXPECT_EQ(params->clientID(), c.previewSvcClientID());
    EXPECT_EQ(params->defaultColorProfile(), VXPreviewSvc::sharedInstance()->srgbProfileName());
    ASSERT_NE(params->diskCacheCollection(), nullptr);
    EXPECT_EQ(params->diskCacheCollection()->cacheCount(), 2);
    // The params were handed over with a reference, which the test gives back.
    params->Release();
    VXExploreKey unknown;
    EXPECT_NE(c.makePreviewParams(unknown, &params), kVXNoErr);
    // params still held the released pointer from the first call, so null shows that a failed call
    // clears its output.
    EXPECT_EQ(params, nullptr);

    // Jobs wait while the service is paused; cancelling reports the
    // controller's job for the key and leaves the others waiting.
    VXPreviewSvc* svc = VXPreviewSvc::sharedInstance();
    // Pausing first keeps the three jobs in the queue; otherwise one could finish before the
    // cancel reaches it.
    svc->pause();
    // Guards the cancelled map, since the done callback may run on a service thread while the test
    // reads the map.
    std::mutex lock;
    QMap<int32_t, bool> cancelled;
    auto queue = [&](const VXExploreKey& key, int32_t client) {
        auto* p = new VXPreviewSvcParams();
        p->setUrl(VXQtPath(mDir.path() + "/photos/one.jpg"));
        p->setKey(key);
        p->setClientID(client);
        // The callback refers to locals of the test, so no job may outlive the test body; the
        // cancels and the wait at the end see to that.
        p->setJobDoneCallback([&](const VXPreviewSvcJobResult& r) {
            std::lock_guard<std::mutex> g(lock);
            cancelled.insert(r.jobID, r.cancelled);
        });
        int32_t id = -1;
        EXPECT_EQ(svc->queueJob(p, &id), kVXNoErr);
        // Drops only the reference held here; the queued job goes on with the params.
        p->Release();
        return id;
    };
    const int32_t mine = queue(mKeys[0], c.previewSvcClientID());
    const int32_t otherKey = queue(mKeys[1], c.previewSvcClientID());
    // Same photo but a different client ID. With otherKey, which has the same client but another
    // photo, it shows that a job must match on both to be cancelled.
    const int32_t otherClient = queue(mKeys[0], c.previewSvcClientID() + 1000);
    c.cancelPreviewRequests({mKeys[0]});
    ASSERT_TRUE(scalora_test::pumpUntil(
        [&] {
            std::lock_guard<std::mutex> g(lock);
            return cancelled.contains(mine);
        },
        5000));
    // Time for a wrong cancellation of the other two jobs to be reported before their absence is
    // checked.
    scalora_test::pumpFor(50);
    {
        std::lock_guard<std::mutex> g(lock);
        EXPECT_TRUE(cancelled.value(mine));
        EXPECT_FALSE(cancelled.contains(otherKey));
        EXPECT_FALSE(cancelled.contains(otherClient));
    }
    svc->cancelJob(otherKey);
    svc->cancelJob(otherClient);
    // Waits until no job is left that could still call back into the lock and map above.
    EXPECT_TRUE(svc->waitForJobs(5000));
}

TEST_F(BrowseCaches, TheCatalogStartsOnlyOnceNoModalProgressRuns) {
    // Replaces the long delay from SetUp, before the controller is constructed, so the timer fires
    // every 20 ms or so while it is re-armed.
    SXSettings::sharedInstance()->setDelayBeforeCatalogStarts(20);
    FakeHost host;
    BRController c(&host);
    QTimer* timer = c.kickStartTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->objectName(), "mKickStartTimer");
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(host.window.get(), 0);
    ASSERT_TRUE(progress->progressRunning());
    QSignalSpy fired(timer, &QTimer::timeout);
    // The timer is single-shot, so a second timeout can only come from the controller starting it
    // again.
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return fired.count() >= 2; }, 5000));
    EXPECT_TRUE(timer->isActive()) << "re-armed while the progress runs";
    progress->endProgress();
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return !progress->progressRunning(); }, 5000));
    // Counted once the progress has ended, so exactly one further timeout should start the
    // catalog.
    const int before = fired.count();
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return fired.count() > before; }, 5000));
    // About five intervals of 20 ms, enough for a timer that was re-armed by mistake to fire
    // again.
    scalora_test::pumpFor(100);
    EXPECT_FALSE(timer->isActive()) << "the catalog started; the timer stays quiet";
    EXPECT_EQ(fired.count(), before + 1);
}

TEST_F(BrowseCaches, TheOutOfSpaceMessageNamesTheProblemAndOffersQuit) {
    // The application's own message box, as the user sees it.
    BRControllerNeighbours n;
    n.verifiedDiskCacheFolder = [this] { return mRoot; };
    n.freeBytes = [](const QString&) { return int64_t(0); };
    n.closeMainWindow = [this](QWidget*) { ++closes; };
    BRController::setNeighbours(n);
    FakeHost host;
    BRController c(&host);
    QList<TessolDialogRequest> asked;
    // Answers the dialog in place of a user; each request is kept so that its wording and the
    // number of times it was asked can be checked.
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& request) {
        asked << request;
        const QString shots = qEnvironmentVariable("SCALORA_SHOT_DIR");
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // Pictures are taken only when the environment names a folder for them, and only of
            // the box whose title matches the request.
            if (!box || box->windowTitle() != request.title || shots.isEmpty()) continue;
            box->show();
            QCoreApplication::processEvents();
            QDir().mkpath(shots);
            box->grab().save(shots + "/browse-disk-full.png");
            box->hide();
        }
        // Index 0 is the first custom button, here the only one, Quit; choosing it is what leads
        // to the single close counted below.
        return TessolDialogSeam::customButtonAnswer(0);
    });
    c.onImageCacheWriteError(kVXErrDiskFull);
    // The second report must neither ask again nor close the window again.
    c.onImageCacheWriteError(kVXErrDiskFull);
    // The responder refers to locals, so it is removed before the ASSERT below can leave the test
    // early.
    TessolDialogSeam::setResponder({});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, "Out of Disk Space");
    EXPECT_EQ(asked[0].text,
              "The volume that contains Browse's disk cache is out of space. Please free up space.");
    EXPECT_EQ(asked[0].customButtons, QStringList{"Quit"});
    EXPECT_EQ(closes, 1);
}

TEST_F(BrowseCaches, TheDebugDumpAsksForAFolderAndWritesBesideWhatIsThere) {
    FakeHost host;
    BRController c(&host);
    const QString chosen = mDir.path() + "/chosen";
    QDir().mkpath(chosen);
    QStringList titles;
    QString answer;
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& request, QVariant* value) {
        titles << request.title;
        *value = answer;
        // An empty answer plays the user cancelling the dialog; filling in answer later turns the
        // same responder into an accepted choice.
        return !answer.isEmpty();
    });
    c.saveDiskCacheDatabases(); // cancelled: nothing written
    EXPECT_TRUE(QDir(chosen).entryList(QDir::Files).isEmpty());
    answer = chosen;
    c.saveDiskCacheDatabases();
    // The second dump into the same folder finds both names taken and must write numbered files
    // beside them.
    c.saveDiskCacheDatabases();
    TessolDialogSeam::setValueResponder({});
    EXPECT_EQ(titles.value(0), "Save Disk Cache Database...");
    // The listing is sorted by name, and a space sorts before a dot, which puts "catalog 2.db"
    // ahead of "catalog.db".
    EXPECT_EQ(QDir(chosen).entryList(QDir::Files, QDir::Name),
              QStringList({"catalog 2.db", "catalog.db", "fastbrowse 2.db", "fastbrowse.db"}));
}

TEST_F(BrowseCaches, APhotoRemovedFromTheCatalogLeavesBothCaches) {
    FakeHost host;
    BRController c(&host);
    FakeGrid grid;
    c.setGridLink(&grid);
    c.startup(nullptr);
    for (VXImageCache* cache : {c.primaryDiskCache(), c.secondaryDiskCache()}) {
        write(cache, mKeys[0], kLarge, 1, 1);
        write(cache, mKeys[1], kLarge, 1, 1);
    }
    VXExploreServiceChange removed;
    removed.type = kVXExploreChangeRemoved;
    removed.kind = 2;
    removed.key = mKeys[0];
    // The change is handed to the controller directly, without removing the photo from the
    // catalog, so the test covers just the reaction to the message.
    c.onCatalogServiceMessages({removed});
    for (VXImageCache* cache : {c.primaryDiskCache(), c.secondaryDiskCache()}) {
        EXPECT_FALSE(has(cache, mKeys[0], kLarge, 1));
        EXPECT_TRUE(has(cache, mKeys[1], kLarge, 1)) << "other photos keep theirs";
    }
    // grid was declared after the controller and is destroyed before it, so the controller is shut
    // down while its grid link still points to a live object. Shutdown also drops the timer,
    // though the controller itself still exists.
    c.shutdown();
    EXPECT_EQ(c.kickStartTimer(), nullptr);
}

} // namespace
