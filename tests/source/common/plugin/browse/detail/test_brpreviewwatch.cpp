// Preview upkeep over a real catalog, the catalog's inotify folder watcher,
// the preview service and the browse controller's two disk caches: the
// preview watcher (files removed and rewritten in a watched folder, bursts,
// suspension, reports the catalog cannot map, a watched folder deleted,
// very large reports), the folder preview discovery thread (a real tree,
// albums and folders with a photo passed over, a new list and the shutdown
// cancelling an explore under way) and the one-time cache upgrade.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <exiv2/exiv2.hpp>

#include "sxbadfiletracker.h"
#include "../../../../../../bench/support/benchphoto.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brfolderpreviewdiscoverythread.h"
#include "brpreviewwatcher.h"
#include "brupgrade351.h"
#include "catalog_fixture.h"
#include "log_capture.h"
#include "qt_pump.h"
#include "settings_fixture.h"
#include "sxsettings.h"
#include "vx/framework/IVXExploreWatcher.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolProgressMgr.h"

using brtest::FakeHost;

namespace {

constexpr int32_t kType = 4;

QString pk(const VXExploreKey& key) {
    return VXPreviewSvcParams::makeDiskCachePKFromExploreKey(key);
}

void writeEntry(VXImageCache* cache, const VXExploreKey& key, const QString& userRef = QString()) {
    ASSERT_NE(cache, nullptr);
    VXImageRef image = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2(VXRectMake(0, 0, 16, 12), 8, 3, kVXColorSpaceRGB, 0,
                                       kVXImageInterleaved, &image),
              kVXNoErr);
    VXImageFill(image, 90);
    ASSERT_EQ(cache->write(pk(key), kType, 1, "", image, userRef), kVXNoErr);
    VXImageRelease(image);
}

bool cached(VXImageCache* cache, const VXExploreKey& key) {
    return cache->exists(pk(key), kType, 1, "");
}

// Records the photos whose metadata the catalog read again from their file.
class RereadListener : public IVXExploreServiceListener {
public:
    void messageReceived(const VXExploreServiceChange& change) override {
        if (change.type != kVXExploreChangeMetadata ||
            change.context != QLatin1String("readMetadataFromFile"))
            return;
        QMutexLocker lock(&mLock);
        mKeys.append(change.key);
    }
    QList<VXExploreKey> keys() {
        QMutexLocker lock(&mLock);
        return mKeys;
    }

private:
    QMutex mLock;
    QList<VXExploreKey> mKeys;
};

// A catalog with a folder of photos, the preview service and a browse
// controller whose two disk caches live in the test's folder.
class PreviewUpkeep : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        mRoot = mDir.path() + "/cache";
        QDir().mkpath(mRoot);
        BRControllerNeighbours n;
        const QString root = mRoot;
        n.verifiedDiskCacheFolder = [root] { return root; };
        n.freeBytes = [](const QString&) { return int64_t(1) << 40; };
        BRController::setNeighbours(n);
        SXSettings::sharedInstance()->setBrowseDiskCacheEnabled(true);
        SXSettings::sharedInstance()->setBrowseDiskCacheSize(5000);
        SXSettings::sharedInstance()->setDelayBeforeCatalogStarts(60000);
        ASSERT_TRUE(QDir().mkpath(folder()));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(benchphoto::writeJpeg(photo(i), 96, 64));
        VXExploreSyncResult synced;
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder(), true), false, &synced), kVXNoErr);
        mRereads = new RereadListener();
        catalog()->addListener(mRereads);
        mController = std::make_unique<BRController>(&mHost);
        ASSERT_NE(mController->primaryDiskCache(), nullptr);
        ASSERT_NE(mController->secondaryDiskCache(), nullptr);
    }
    void TearDown() override {
        mWatcher.reset();
        mController.reset();
        BRController::setNeighbours({});
        catalog()->removeListener(mRereads);
        mRereads->Release();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }

    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folder() const { return mDir.path() + "/photos"; }
    QString photo(int i) const { return folder() + QString("/p%1.jpg").arg(i); }
    VXExploreKey keyOf(const QString& path) const {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(path), &key);
        return key;
    }
    VXImageCache* primary() const { return mController->primaryDiskCache(); }
    VXImageCache* secondary() const { return mController->secondaryDiskCache(); }
    // Both caches and the preview service hold something for every photo.
    void fillCaches() {
        for (int i = 0; i < 3; ++i) {
            const VXExploreKey key = keyOf(photo(i));
            ASSERT_TRUE(key.isValid());
            writeEntry(primary(), key);
            writeEntry(secondary(), key);
            VXPreviewSvcEntry* entry = VXPreviewSvc::sharedInstance()->makeCacheCopy(VXQtPath(photo(i)), key);
            ASSERT_NE(entry, nullptr);
            VXImageRef image = nullptr;
            ASSERT_EQ(VXImageCreateWithParams2(VXRectMake(0, 0, 8, 6), 8, 3, kVXColorSpaceRGB, 0,
                                               kVXImageInterleaved, &image),
                      kVXNoErr);
            entry->setHighQualityThumbnail(image, QString(), 1, QString());
            VXImageRelease(image);
            entry->Release();
        }
    }
    void makeWatcher(int delayMs, int settleMs = 200) {
        mWatcher = std::make_unique<BRPreviewWatcher>(
            mController.get(), delayMs, [this] { ++mCallbacks; }, settleMs);
    }
    static VXPreviewSvcEntry* entryOf(const VXExploreKey& key) {
        return VXPreviewSvc::sharedInstance()->checkCacheCopy(key);
    }
    // Whether the key's entry still holds the thumbnail fillCaches gave it.
    static bool hasThumbnail(VXPreviewSvcEntry* entry) {
        VXImageRef image = nullptr;
        int32_t serial = 0;
        const bool has = entry->getPreviewCopy(&image, QString(), QString(), &serial);
        if (image) VXImageRelease(image);
        return has;
    }

    QTemporaryDir mDir;
    QString mRoot;
    FakeHost mHost;
    std::unique_ptr<BRController> mController;
    std::unique_ptr<BRPreviewWatcher> mWatcher;
    int mCallbacks = 0;
    RereadListener* mRereads = nullptr;
};

// ---------------------------------------------------------------- the watcher

TEST_F(PreviewUpkeep, WatcherIsMadeAsTheControllerNeedsIt) {
    makeWatcher(2000);
    EXPECT_EQ(mWatcher->delayTimer()->objectName(), QStringLiteral("mFolderChangedCallbackDelay"));
    EXPECT_EQ(mWatcher->delayTimer()->interval(), 2000);
    EXPECT_TRUE(mWatcher->delayTimer()->isSingleShot());
    // An empty path registers nothing; a folder that is gone is refused.
    EXPECT_EQ(mWatcher->watchPath(VXQtPath()), kVXNoErr);
    EXPECT_TRUE(mWatcher->watchedPaths().isEmpty());
    EXPECT_EQ(mWatcher->watchPath(VXQtPath(mDir.path() + "/nowhere", true)), kVXErrNotFound);
    EXPECT_TRUE(mWatcher->watchedPaths().isEmpty());
    EXPECT_EQ(mWatcher->watchPath(VXQtPath(folder(), true)), kVXNoErr);
    EXPECT_EQ(mWatcher->watchedPaths().size(), 1);
    EXPECT_EQ(mWatcher->unwatchPath(), kVXNoErr);
    EXPECT_TRUE(mWatcher->watchedPaths().isEmpty());
    // The controller answers 0 without its watcher (before its start-up).
    EXPECT_EQ(mController->watchPath(VXQtPath(folder(), true)), kVXNoErr);
    EXPECT_EQ(mController->unwatchPaths(), kVXNoErr);
}

// The controller's watcher: made in its start-up with the delay of 2 s,
// watching what the views ask for, paused as often as it is resumed (browse
// left, an export while it is left), gone at shutdown.
TEST_F(PreviewUpkeep, TheControllersWatcherFollowsItsViewsAndPauses) {
    mController->startup(nullptr);
    BRPreviewWatcher* watcher = mController->previewWatcher();
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(watcher->delayTimer()->interval(), 2000);
    EXPECT_EQ(mController->watchPath(VXQtPath(folder(), true)), kVXNoErr);
    EXPECT_EQ(watcher->watchedPaths().size(), 1);
    EXPECT_EQ(mController->previewWatchState().value("watched").toStringList(), QStringList{folder()});
    EXPECT_EQ(mController->unwatchPath(), kVXNoErr);
    EXPECT_TRUE(watcher->watchedPaths().isEmpty());

    struct Step {
        bool pause;
        bool suspended;
    } steps[] = {{false, false}, {true, true}, {true, true}, {false, true}, {false, false}, {false, false}};
    for (const Step& step : steps) {
        mController->pausePreviewWatcher(step.pause);
        EXPECT_EQ(watcher->isSuspended(), step.suspended) << step.pause;
        EXPECT_EQ(catalog()->dataSourceWatcher()->isObserverSuspended(watcher), step.suspended);
    }
    mController->watchPath(VXQtPath(folder(), true));
    mController->shutdown();
    EXPECT_EQ(mController->previewWatcher(), nullptr);
    EXPECT_EQ(mController->watchPath(VXQtPath(folder(), true)), kVXNoErr) << "no watcher: nothing watched";
}

// Files deleted and rewritten on disk in a watched folder: the deleted
// file's preview goes and the rewritten one's is invalidated, both leave
// both disk caches, the rewritten file is read again by the catalog, an
// untouched file keeps everything, and the burst runs the callback once.
TEST_F(PreviewUpkeep, FilesRemovedAndRewrittenOnDiskLeaveThePreviewsAndBothCaches) {
    fillCaches();
    const VXExploreKey gone = keyOf(photo(0)), rewritten = keyOf(photo(1)), kept = keyOf(photo(2));
    makeWatcher(300);
    ASSERT_EQ(mWatcher->watchPath(VXQtPath(folder(), true)), kVXNoErr);

    // The rewritten photo is made beside the folder and moved over the old
    // one, as editors save, with a camera maker the catalog does not have.
    const QString fresh = mDir.path() + "/fresh.jpg";
    ASSERT_TRUE(benchphoto::writeJpeg(fresh, 40, 30));
    {
        auto image = Exiv2::ImageFactory::open(fresh.toStdString());
        image->readMetadata();
        image->exifData()["Exif.Image.Make"] = "Rewritten";
        image->writeMetadata();
    }
    // Its decode had failed (written in pieces, say): the bad-file list
    // holds it, and a file written anew is decoded again.
    ASSERT_TRUE(QDir().mkpath(mDir.path() + "/appdata"));
    SXBadFileTracker* tracker = SXBadFileTracker::createInstanceAt(mDir.path() + "/appdata");
    tracker->addBadFile(VXQtPath(photo(1)));
    ASSERT_TRUE(tracker->isBadFile(VXQtPath(photo(1))));
    ASSERT_TRUE(QFile::remove(photo(0)));
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(photo(1)).constData()), 0);
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return mCallbacks > 0; }, 20000))
        << "no folder change reported";
    scalora_test::pumpFor(600); // a second callback would come by now
    EXPECT_EQ(mCallbacks, 1);

    EXPECT_FALSE(cached(primary(), gone));
    EXPECT_FALSE(cached(secondary(), gone));
    EXPECT_EQ(entryOf(gone), nullptr) << "a deleted file's preview is dropped";
    EXPECT_FALSE(cached(primary(), rewritten));
    EXPECT_FALSE(cached(secondary(), rewritten));
    VXPreviewSvcEntry* entry = entryOf(rewritten);
    ASSERT_NE(entry, nullptr) << "a rewritten file's preview is invalidated, not dropped";
    EXPECT_FALSE(hasThumbnail(entry));
    entry->Release();
    EXPECT_FALSE(tracker->isBadFile(VXQtPath(photo(1)))) << "a rewritten file is decoded again";
    EXPECT_TRUE(cached(primary(), kept));
    EXPECT_TRUE(cached(secondary(), kept));
    entry = entryOf(kept);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(hasThumbnail(entry));
    entry->Release();

    // The rewritten file is catalogued again: its metadata is read anew
    // from the file, the untouched one's is not.
    catalog()->flushCataloger();
    catalog()->flushMessages();
    EXPECT_EQ(mRereads->keys(), QList<VXExploreKey>{rewritten});
    QList<VXExploreMetadataProperties> records;
    ASSERT_EQ(catalog()->readMetadataCopies({rewritten}, &records), kVXNoErr);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().make, QStringLiteral("Rewritten"));
}

// Reports that come one after the other restart the delay: one callback
// for the lot. A report of rewritten files alone changes no folder.
TEST_F(PreviewUpkeep, ABurstOfReportsRunsTheCallbackOnceAfterTheLast) {
    makeWatcher(250);
    const QList<VXExploreDSPathResult> created{
        {VXQtPath(folder() + "/new.jpg"), {}, kVXExploreDSChangeCreated}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(mWatcher->dataSourceChangedCallback(created, nullptr), kVXNoErr);
        scalora_test::pumpFor(50);
    }
    EXPECT_EQ(mCallbacks, 0) << "the delay starts again with each report";
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return mCallbacks > 0; }, 5000));
    scalora_test::pumpFor(400);
    EXPECT_EQ(mCallbacks, 1);

    const QList<VXExploreDSPathResult> modified{{VXQtPath(photo(2)), {}, kVXExploreDSChangeModified}};
    EXPECT_EQ(mWatcher->dataSourceChangedCallback(modified, nullptr), kVXNoErr);
    scalora_test::pumpFor(400);
    EXPECT_EQ(mCallbacks, 1);
}

// While suspended nothing happens, and what changed meanwhile is not
// replayed on resume; suspensions nest.
TEST_F(PreviewUpkeep, NothingHappensWhileSuspended) {
    fillCaches();
    makeWatcher(100);
    ASSERT_EQ(mWatcher->watchPath(VXQtPath(folder(), true)), kVXNoErr);
    mWatcher->suspend();
    mWatcher->suspend();
    ASSERT_TRUE(QFile::remove(photo(0)));
    mWatcher->resume();
    ASSERT_TRUE(QFile::remove(photo(1)));
    scalora_test::pumpFor(800);
    EXPECT_EQ(mCallbacks, 0);
    EXPECT_TRUE(cached(primary(), keyOf(photo(0))));
    EXPECT_TRUE(cached(secondary(), keyOf(photo(1))));
    IVXExploreWatcher* watcher = catalog()->dataSourceWatcher();
    EXPECT_TRUE(watcher->isObserverSuspended(mWatcher.get()));

    mWatcher->resume();
    EXPECT_FALSE(watcher->isObserverSuspended(mWatcher.get()));
    const VXExploreKey last = keyOf(photo(2));
    ASSERT_TRUE(QFile::remove(photo(2)));
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return mCallbacks > 0; }, 20000));
    EXPECT_FALSE(cached(primary(), last));
    EXPECT_TRUE(cached(primary(), keyOf(photo(0)))) << "a change made while suspended is not replayed";
}

// A path the catalog has no item for is passed over: the results after it
// are still handled (they used to be lost, their previews stale), and one
// line says how many paths were not found.
TEST_F(PreviewUpkeep, APathTheCatalogCannotMapDoesNotEndTheReport) {
    fillCaches();
    makeWatcher(100);
    const VXExploreKey gone = keyOf(photo(0)), rewritten = keyOf(photo(1));
    const QList<VXExploreDSPathResult> report{
        {VXQtPath(folder() + "/never-catalogued.jpg"), {}, kVXExploreDSChangeRemoved},
        {VXQtPath(mDir.path() + "/elsewhere/x.jpg"), {}, kVXExploreDSChangeModified},
        {VXQtPath(photo(0)), {}, kVXExploreDSChangeRemoved},
        {VXQtPath(photo(1)), {}, kVXExploreDSChangeModified},
    };
    scalora_test::LogCapture log;
    EXPECT_EQ(mWatcher->dataSourceChangedCallback(report, nullptr), kVXNoErr);
    EXPECT_FALSE(cached(primary(), gone));
    EXPECT_FALSE(cached(secondary(), rewritten));
    EXPECT_EQ(entryOf(gone), nullptr);
    EXPECT_EQ(log.count("2 changed paths are not in the catalog"), 1);
    EXPECT_EQ(log.count("dataSourceChangedCallback() error"), 0);
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return mCallbacks > 0; }, 5000));

    // A stop asked for between results ends the report at once: the later
    // results, the signal and the re-cataloguing are left out.
    fillCaches();
    int asked = 0;
    const VXResult stopped = mWatcher->dataSourceChangedCallback(
        report.mid(2), [&]() -> VXResult { return ++asked == 1 ? kVXErrCancelled : kVXNoErr; });
    EXPECT_EQ(stopped, kVXErrCancelled);
    EXPECT_TRUE(cached(primary(), rewritten));
}

// A watched folder deleted with everything in it, and a report of 100,000
// changes at once: no crash, the callback once, one line for the paths the
// catalog does not have.
TEST_F(PreviewUpkeep, AWatchedFolderDeletedAndAHugeReportAreHandled) {
    fillCaches();
    makeWatcher(100);
    ASSERT_EQ(mWatcher->watchPath(VXQtPath(folder(), true)), kVXNoErr);
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return mCallbacks > 0; }, 20000));
    EXPECT_FALSE(cached(primary(), keyOf(photo(0))));
    EXPECT_EQ(mWatcher->unwatchAll(), kVXNoErr);

    QList<VXExploreDSPathResult> huge;
    huge.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        huge.append({VXQtPath(QString("%1/gone/f%2.jpg").arg(mDir.path()).arg(i)),
                     {},
                     int32_t(kVXExploreDSChangeCreated + i % 5)});
    scalora_test::LogCapture log;
    const int before = mCallbacks;
    EXPECT_EQ(mWatcher->dataSourceChangedCallback(huge, nullptr), kVXNoErr);
    EXPECT_EQ(log.count("changed paths are not in the catalog"), 1);
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return mCallbacks > before; }, 5000));
    scalora_test::pumpFor(300);
    EXPECT_EQ(mCallbacks, before + 1);
}

// ---------------------------------------------------------------- settling

// A folder change waits for the files written in the watched folders to
// settle: reading the folder again while one is half written would
// catalogue it and have its incomplete picture decoded. A file written on
// and on holds the folder back for a while, not for good.
TEST_F(PreviewUpkeep, AFolderIsReadAgainOnceTheFilesWrittenInItSettle) {
    QList<bool> settledWhenRun;
    mWatcher = std::make_unique<BRPreviewWatcher>(
        mController.get(), 50, [&] { settledWhenRun << mWatcher->settlingPaths().isEmpty(); }, 300);
    const QString fresh = folder() + "/new.jpg";
    ASSERT_TRUE(benchphoto::writeJpeg(fresh, 40, 30));
    EXPECT_EQ(mWatcher->dataSourceChangedCallback({{VXQtPath(fresh), {}, kVXExploreDSChangeCreated},
                                                   {VXQtPath(fresh), {}, kVXExploreDSChangeModified}},
                                                  nullptr),
              kVXNoErr);
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return !settledWhenRun.isEmpty(); }, 20000));
    scalora_test::pumpFor(400);
    EXPECT_EQ(settledWhenRun, QList<bool>{true}) << "the folder is read once, after its new file settled";
    catalog()->flushCataloger();
    EXPECT_TRUE(keyOf(fresh).isValid()) << "the settled file is catalogued";

    settledWhenRun.clear();
    ASSERT_TRUE(QFile::remove(photo(0)));
    EXPECT_EQ(
        mWatcher->dataSourceChangedCallback({{VXQtPath(photo(0)), {}, kVXExploreDSChangeRemoved}}, nullptr),
        kVXNoErr);
    const QList<VXExploreDSPathResult> written{{VXQtPath(fresh), {}, kVXExploreDSChangeModified}};
    for (int i = 0; i < 400 && settledWhenRun.isEmpty(); ++i) {
        EXPECT_EQ(mWatcher->dataSourceChangedCallback(written, nullptr), kVXNoErr);
        scalora_test::pumpFor(25);
    }
    EXPECT_FALSE(settledWhenRun.isEmpty())
        << "a file written on and on does not hold the folder back for good";
}

// A controller with a photo-settings service (its preview reprocessing needs
// one) and a grid that shows the catalogued photos and records, for each
// new preview it is asked for, what the photo's file held at that moment.
class SettlingWrites : public PreviewUpkeep {
protected:
    void SetUp() override {
        PreviewUpkeep::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(scalora_test::startSharedSettingsService(mDir.path() + "/nd"), kVXNoErr);
        mController.reset();
        mController = std::make_unique<BRController>(&mHost);
        mController->setGridLink(&mGrid);
        for (int i = 0; i < 3; ++i)
            mGrid.keys << keyOf(photo(i));
        mGrid.onProcessPreview = [this](const VXExploreKey& key) {
            VXQtPath path;
            catalog()->pathForKey(key, &path);
            QFile file(path.toString());
            mAsked.append({key, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()});
        };
    }
    void TearDown() override {
        mWatcher.reset();
        if (mController) mController->setGridLink(nullptr);
        mController.reset();
        if (VXNDService* nd = VXNDService::sharedInstance()) nd->shutdown();
        VXNDService::setSharedInstance(nullptr);
        PreviewUpkeep::TearDown();
    }
    // One open, write and close, as a shell's redirection does.
    static bool writeBytes(const QString& path, const QByteArray& bytes, bool append) {
        QFile file(path);
        if (!file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        return file.write(bytes) == bytes.size();
    }
    QByteArray jpegBytes(int w, int h) {
        const QString path = mDir.path() + QString("/picture-%1x%2.jpg").arg(w).arg(h);
        QFile file(path);
        if (!benchphoto::writeJpeg(path, w, h) || !file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }
    int askedFor(const VXExploreKey& key) const {
        return int(
            std::count_if(mAsked.begin(), mAsked.end(), [&](const auto& a) { return a.first == key; }));
    }
    // What the file held when the grid last asked for the photo's preview.
    QByteArray lastAskedBytes(const VXExploreKey& key) const {
        for (auto it = mAsked.rbegin(); it != mAsked.rend(); ++it)
            if (it->first == key) return it->second;
        return {};
    }

    brtest::FakeGrid mGrid;
    QList<QPair<VXExploreKey, QByteArray>> mAsked;
};

// Files written on disk while their folder is shown, through the real
// folder watcher: once the writes stop, the grid is asked for a new preview
// of the photo and the file it then reads is the whole new one (a photo
// written in two steps used to keep the broken cell of its first decode),
// and the catalog read the file again.
TEST_F(SettlingWrites, APhotoWrittenOnDiskIsRenderedAnewOnceItsWritesStop) {
    makeWatcher(100);
    ASSERT_EQ(mWatcher->watchPath(VXQtPath(folder(), true)), kVXNoErr);
    enum Road { TwoSteps, OneWrite, RenamedOver };
    struct Case {
        const char* what;
        QString name;
        Road road;
        int w, h;
    } cases[] = {
        {"a shown photo written anew in two steps", "p1.jpg", TwoSteps, 640, 480},
        {"a new photo written in two steps", "new.jpg", TwoSteps, 600, 400},
        {"a shown photo replaced by another picture of its name", "p2.jpg", OneWrite, 320, 200},
        {"a shown photo replaced by a file saved beside it and renamed over it", "p0.jpg", RenamedOver, 200,
         300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder() + "/" + c.name;
        const QByteArray whole = jpegBytes(c.w, c.h);
        ASSERT_GT(whole.size(), 8000);
        VXExploreKey key = keyOf(path);
        switch (c.road) {
        case TwoSteps: {
            const int first = whole.size() / 3;
            ASSERT_TRUE(writeBytes(path, whole.left(first), false));
            if (!key.isValid()) {
                // Catalogued once its first part settled; the grid shows
                // what the catalog adds.
                ASSERT_TRUE(scalora_test::pumpUntil([&] { return keyOf(path).isValid(); }, 20000))
                    << "a file new to the catalog is catalogued once its writes stop";
                key = keyOf(path);
                mGrid.keys << key;
            } else {
                ASSERT_TRUE(scalora_test::pumpUntil([&] { return askedFor(key) > 0; }, 20000))
                    << "the first part is rendered once it settled";
            }
            ASSERT_TRUE(writeBytes(path, whole.mid(first), true));
            break;
        }
        case OneWrite:
            ASSERT_TRUE(writeBytes(path, whole, false));
            break;
        case RenamedOver: {
            const QString beside = folder() + "/.saving-" + c.name;
            ASSERT_TRUE(writeBytes(beside, whole, false));
            ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()),
                      0);
            break;
        }
        }
        ASSERT_TRUE(key.isValid());
        ASSERT_TRUE(scalora_test::pumpUntil([&] { return lastAskedBytes(key) == whole; }, 20000))
            << "the grid was asked " << askedFor(key) << " times, never after the last write";
        // The catalog read the new file again.
        catalog()->flushCataloger();
        QList<VXExploreMetadataProperties> records;
        ASSERT_EQ(catalog()->readMetadataCopies({key}, &records), kVXNoErr);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(QSize(records.first().width, records.first().height), QSize(c.w, c.h));
    }
}

// Reports of one file written again and again make one new render and one
// new read by the catalog once they stop; a file removed before its writes
// settled makes none; while the watcher is suspended settled files wait,
// and go once it resumes.
TEST_F(SettlingWrites, WritesInAnyNumberSettleIntoOneRender) {
    makeWatcher(100);
    const VXExploreKey gone = keyOf(photo(0)), busy = keyOf(photo(1)), later = keyOf(photo(2));
    ASSERT_TRUE(writeBytes(photo(1), jpegBytes(120, 90), false));
    const QList<VXExploreDSPathResult> written{{VXQtPath(photo(1)), {}, kVXExploreDSChangeModified},
                                               {VXQtPath(photo(0)), {}, kVXExploreDSChangeModified}};
    // The GUI thread is busy with the reports: nothing settles between them.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(mWatcher->dataSourceChangedCallback(written, nullptr), kVXNoErr);
    ASSERT_TRUE(QFile::remove(photo(0)));
    EXPECT_EQ(
        mWatcher->dataSourceChangedCallback({{VXQtPath(photo(0)), {}, kVXExploreDSChangeRemoved}}, nullptr),
        kVXNoErr);
    EXPECT_EQ(mWatcher->settlingPaths(), QStringList{photo(1)});
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return askedFor(busy) > 0; }, 20000));
    scalora_test::pumpFor(600); // a second render would come by now
    EXPECT_EQ(askedFor(busy), 1);
    EXPECT_EQ(askedFor(gone), 0);
    catalog()->flushCataloger();
    catalog()->flushMessages();
    EXPECT_EQ(mRereads->keys(), QList<VXExploreKey>{busy}) << "the catalog reads the written file again";

    EXPECT_EQ(
        mWatcher->dataSourceChangedCallback({{VXQtPath(photo(2)), {}, kVXExploreDSChangeModified}}, nullptr),
        kVXNoErr);
    mWatcher->suspend();
    scalora_test::pumpFor(600);
    EXPECT_EQ(askedFor(later), 0) << "nothing is rendered while the watcher is suspended";
    EXPECT_EQ(mWatcher->settlingPaths(), QStringList{photo(2)});
    mWatcher->resume();
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return askedFor(later) > 0; }, 20000));
    EXPECT_TRUE(mWatcher->settlingPaths().isEmpty());
}

// ---------------------------------------------------------------- discovery

class FolderDiscovery : public PreviewUpkeep {
protected:
    void TearDown() override {
        BRFolderPreviewDiscoveryThread::clearCallback(&mTarget);
        if (BRFolderPreviewDiscoveryThread* thread = BRFolderPreviewDiscoveryThread::existingInstance())
            thread->waitIdle(20000);
        PreviewUpkeep::TearDown();
    }
    VXExploreKey folderKey(const QString& path) {
        VXExploreKey key;
        EXPECT_EQ(catalog()->discoverFolder(VXQtPath(path, true), &key), kVXNoErr);
        return key;
    }
    VXExploreKey previewPhotoOf(const VXExploreKey& key) {
        VXExploreFolder* item = nullptr;
        EXPECT_EQ(catalog()->readFolderCopy(key, &item), kVXNoErr);
        if (!item) return {};
        const VXExploreKey photo = item->previewPhoto();
        item->Release();
        return photo;
    }
    BRFolderPreviewDiscoveryThread* listen() {
        return BRFolderPreviewDiscoveryThread::setCallback(
            &mTarget, [this](VXExploreBaseItem* photo, const VXExploreKey& folder) {
                QMutexLocker lock(&mLock);
                mFound.insert(folder, QFileInfo(photo->path().toString()).fileName());
            });
    }
    QMap<VXExploreKey, QString> found() {
        QMutexLocker lock(&mLock);
        return mFound;
    }
    // A folder of many files whose explore takes a while.
    QString makeLargeFolder(const QString& name, int files) {
        const QString path = mDir.path() + "/" + name;
        QDir().mkpath(path);
        for (int i = 0; i < files; ++i) {
            QFile f(path + QString("/f%1.jpg").arg(i, 5, 10, QChar('0')));
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
        return path;
    }
    bool waitUntilScanning(const QString& path) {
        return scalora_test::pumpUntil(
            [&] {
                int32_t percent = 100;
                catalog()->getWatchedFolderScanProgress(VXQtPath(path, true), &percent);
                return percent < 100;
            },
            20000);
    }

    QObject mTarget;
    QMutex mLock;
    QMap<VXExploreKey, QString> mFound;
};

// A real tree: each folder shows its first photo; a folder of sub-folders
// alone has none within reach, a folder with a photo already and an album
// are passed over without an explore.
TEST_F(FolderDiscovery, FoldersOfATreeGetTheirFirstPhotoAndTheOthersArePassedOver) {
    const QString tree = mDir.path() + "/tree";
    for (const char* sub : {"a", "b/x/y/z", "c", "empty"})
        QDir().mkpath(tree + "/" + sub);
    ASSERT_TRUE(benchphoto::writeJpeg(tree + "/a/a2.jpg", 32, 24));
    ASSERT_TRUE(benchphoto::writeJpeg(tree + "/a/a1.jpg", 32, 24));
    ASSERT_TRUE(benchphoto::writeJpeg(tree + "/b/x/y/z/deep.jpg", 32, 24));
    ASSERT_TRUE(benchphoto::writeJpeg(tree + "/c/c1.jpg", 32, 24));
    const VXExploreKey a = folderKey(tree + "/a"), b = folderKey(tree + "/b"), c = folderKey(tree + "/c"),
                       empty = folderKey(tree + "/empty");
    // c has its photo already (set by the user): it stays.
    const VXExploreKey chosen = keyOf(photo(2));
    scalora_test::updateCatalogItem(catalog(), c, kVXExploreWriteFolder, [&](VXExploreBaseItem* item) {
        static_cast<VXExploreFolder*>(item)->setPreviewPhoto(chosen);
    });
    VXExploreKey album;
    ASSERT_EQ(catalog()->createAlbum("Holidays", VXExploreKey(), {keyOf(photo(0))}, &album), kVXNoErr);

    BRFolderPreviewDiscoveryThread* thread = listen();
    ASSERT_NE(thread, nullptr);
    BRFolderPreviewDiscoveryThread::discover({a, album, b, c, empty});
    ASSERT_TRUE(thread->waitIdle(20000));
    const QMap<VXExploreKey, QString> got = found();
    EXPECT_EQ(got.value(a), QStringLiteral("a1.jpg")) << "the first photo by name";
    EXPECT_EQ(previewPhotoOf(a), keyOf(tree + "/a/a1.jpg"));
    EXPECT_FALSE(got.contains(b)) << "deeper than the search goes";
    EXPECT_FALSE(got.contains(c));
    EXPECT_EQ(previewPhotoOf(c), chosen);
    EXPECT_FALSE(got.contains(empty));
    EXPECT_FALSE(got.contains(album));
    EXPECT_EQ(got.size(), 1);
    VXExploreKey unexplored;
    EXPECT_EQ(catalog()->keyFromPath(VXQtPath(tree + "/c/c1.jpg"), &unexplored), kVXErrNotFound)
        << "a folder with a photo is not explored";
}

// A new list cancels the explore under way (through the progress handle)
// and only the new list is worked through.
TEST_F(FolderDiscovery, ANewListCancelsTheOldOne) {
    const QString large = makeLargeFolder("large", 6000);
    const QString small = mDir.path() + "/small";
    QDir().mkpath(small);
    ASSERT_TRUE(benchphoto::writeJpeg(small + "/s.jpg", 32, 24));
    const VXExploreKey largeKey = folderKey(large), smallKey = folderKey(small);
    const VXExploreKey later = folderKey(mDir.path() + "/photos");

    BRFolderPreviewDiscoveryThread* thread = listen();
    ASSERT_NE(thread, nullptr);
    const int cancelledBefore = thread->cancelledExplores();
    BRFolderPreviewDiscoveryThread::discover({largeKey, later});
    ASSERT_TRUE(waitUntilScanning(large));
    BRFolderPreviewDiscoveryThread::discover({smallKey});
    ASSERT_TRUE(thread->waitIdle(60000));
    const QMap<VXExploreKey, QString> got = found();
    EXPECT_EQ(got.value(smallKey), QStringLiteral("s.jpg"));
    EXPECT_FALSE(got.contains(largeKey));
    EXPECT_FALSE(got.contains(later)) << "the rest of the old list is dropped";
    EXPECT_FALSE(previewPhotoOf(largeKey).isValid());
    EXPECT_EQ(thread->cancelledExplores(), cancelledBefore + 1);
}

// The grid moving to a place without folders (an import's new destination)
// stops the walk of the folders it showed before, unless another browser
// holds the discovery for its own list.
TEST_F(FolderDiscovery, APlaceWithoutFoldersStopsTheControllersWalkButNotAnotherBrowsers) {
    const QString large = makeLargeFolder("many", 6000);
    const VXExploreKey largeKey = folderKey(large);
    const VXExploreKey photoKey = keyOf(photo(0));
    ASSERT_TRUE(photoKey.isValid());
    BRFolderPreviewDiscoveryThread::clearCallback(mController.get());
    ASSERT_EQ(BRFolderPreviewDiscoveryThread::callbackTarget(), nullptr);
    // The controller's own list: stopped.
    ASSERT_EQ(mController->discoverFolderPreviews({largeKey}), kVXNoErr);
    BRFolderPreviewDiscoveryThread* thread = BRFolderPreviewDiscoveryThread::existingInstance();
    ASSERT_NE(thread, nullptr);
    const int cancelledBefore = thread->cancelledExplores();
    ASSERT_TRUE(waitUntilScanning(large));
    ASSERT_EQ(mController->discoverFolderPreviews({photoKey}), kVXNoErr);
    ASSERT_TRUE(thread->waitIdle(60000));
    EXPECT_EQ(thread->cancelledExplores(), cancelledBefore + 1);
    EXPECT_FALSE(previewPhotoOf(largeKey).isValid());
    // Another browser's list (the chooser holds the callback): it goes on.
    const QString other = makeLargeFolder("more", 3000);
    ASSERT_TRUE(benchphoto::writeJpeg(other + "/z.jpg", 32, 24));
    const VXExploreKey otherKey = folderKey(other);
    listen();
    BRFolderPreviewDiscoveryThread::discover({otherKey});
    ASSERT_TRUE(waitUntilScanning(other));
    ASSERT_EQ(mController->discoverFolderPreviews({photoKey}), kVXNoErr);
    ASSERT_TRUE(thread->waitIdle(60000));
    EXPECT_EQ(thread->cancelledExplores(), cancelledBefore + 1);
    EXPECT_TRUE(found().contains(otherKey));
}

// The shutdown during an explore cancels it and returns once the thread has
// left; the next use makes a new thread.
TEST_F(FolderDiscovery, ShutdownDuringAnExploreStopsTheThread) {
    const QString large = makeLargeFolder("huge", 6000);
    const VXExploreKey largeKey = folderKey(large);
    BRFolderPreviewDiscoveryThread* thread = listen();
    ASSERT_NE(thread, nullptr);
    BRFolderPreviewDiscoveryThread::discover({largeKey});
    ASSERT_TRUE(waitUntilScanning(large));
    BRFolderPreviewDiscoveryThread::shutdown();
    EXPECT_EQ(BRFolderPreviewDiscoveryThread::existingInstance(), nullptr);
    EXPECT_TRUE(found().isEmpty());
    EXPECT_FALSE(previewPhotoOf(largeKey).isValid()) << "the cancelled explore stored nothing";
    // Shutting down twice is harmless; a new thread serves the next list.
    BRFolderPreviewDiscoveryThread::shutdown();
    thread = listen();
    ASSERT_NE(thread, nullptr);
    BRFolderPreviewDiscoveryThread::discover({folderKey(folder())});
    ASSERT_TRUE(thread->waitIdle(20000));
    EXPECT_EQ(found().size(), 1);
}

// ---------------------------------------------------------------- cache upgrade

class CacheUpgrade : public PreviewUpkeep {
protected:
    void SetUp() override {
        PreviewUpkeep::SetUp();
        ASSERT_EQ(scalora_test::startSharedSettingsService(mDir.path() + "/nd"), kVXNoErr);
    }
    void TearDown() override {
        if (VXNDService* nd = VXNDService::sharedInstance()) nd->shutdown();
        VXNDService::setSharedInstance(nullptr);
        PreviewUpkeep::TearDown();
    }
    QString guidOf(const VXExploreKey& key) {
        QString guid;
        catalog()->guidForKey(key, &guid);
        return guid;
    }
    QObject mContext;
};

// Only the entries of photos (and versions) with settings lose the user
// reference of those settings, in both caches; the others stay. The
// progress shows no cancel button. An empty catalog updates nothing.
TEST_F(CacheUpgrade, OnlyPhotosWithSettingsLoseTheirEntries) {
    const VXExploreKey plain = keyOf(photo(0)), edited = keyOf(photo(1));
    VXExploreKey version;
    ASSERT_EQ(catalog()->createVersion(keyOf(photo(2)), "v1", &version), kVXNoErr);
    VXNDService* nd = VXNDService::sharedInstance();
    for (const VXExploreKey& key : {edited, version}) {
        ASSERT_EQ(nd->setSettingForPhoto(guidOf(key), QByteArray("settings"), QString(), QString()),
                  kVXNoErr);
        writeEntry(primary(), key, guidOf(key));
        writeEntry(secondary(), key, guidOf(key));
    }
    writeEntry(primary(), plain, guidOf(plain));
    writeEntry(secondary(), plain, guidOf(plain));

    bool cancelShown = true;
    QObject::connect(TessolProgressMgr::sharedInstance(), &TessolProgressMgr::stageBegun, &mContext,
                     [&](const QString&) {
                         for (QWidget* w : QApplication::topLevelWidgets())
                             if (auto* dialog = qobject_cast<QProgressDialog*>(w)) {
                                 auto* cancel = dialog->findChild<QAbstractButton*>();
                                 cancelShown = cancel && cancel->isVisible();
                             }
                     });
    scalora_test::LogCapture log;
    BRUpgrade351 job(primary(), secondary());
    EXPECT_EQ(job.runWithProgress(nullptr), kVXNoErr);
    EXPECT_EQ(job.updatedCount(), 2);
    EXPECT_FALSE(cancelShown);
    EXPECT_EQ(log.count("2019.5.1 Cache Upgrade finished in"), 1);
    EXPECT_EQ(log.count("Updated 2 photos."), 1);
    for (const VXExploreKey& key : {edited, version}) {
        EXPECT_FALSE(cached(primary(), key));
        EXPECT_FALSE(cached(secondary(), key));
    }
    EXPECT_TRUE(cached(primary(), plain));
    EXPECT_TRUE(cached(secondary(), plain));

    // Through the controller, which deletes the job later.
    EXPECT_EQ(mController->runCacheUpgrade(), kVXNoErr);
    EXPECT_EQ(log.count("Updated 2 photos."), 2);
}

TEST_F(CacheUpgrade, ACatalogWithoutPhotosUpdatesNothing) {
    for (const VXExploreKey& key : {keyOf(photo(0)), keyOf(photo(1)), keyOf(photo(2))})
        ASSERT_EQ(catalog()->removeItem(key, QString()), kVXNoErr);
    scalora_test::LogCapture log;
    BRUpgrade351 job(primary(), secondary());
    EXPECT_EQ(job.runWithProgress(nullptr), kVXNoErr);
    EXPECT_EQ(job.updatedCount(), 0);
    EXPECT_EQ(log.count("Updated 0 photos."), 1);
}

} // namespace
