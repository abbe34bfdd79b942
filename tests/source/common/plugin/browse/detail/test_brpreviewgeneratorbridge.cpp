// The catalog's preview generator over a real catalog, the real preview
// service and a real browse disk cache: previews of catalogued photos at
// their folder's policy size with histograms, refits, one job per photo,
// priorities, a folder's jobs cancelled and the thread limit.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>

#include <atomic>
#include <mutex>
#include <vector>

#include "brpreviewgeneratorbridge.h"
#include "brselectablefavoritestrategy.h"
#include "catalogphotos.h"
#include "file_fixture.h"
#include "photo_fixture.h"
#include "sxsettings.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imaging/VXImage.h"

namespace {

constexpr uint64_t kGiB = uint64_t(1) << 30;

// The order in which the bridge's jobs end, as the preview service tells it.
struct JobOrder : IVXPreviewSvcListener {
    std::mutex lock;
    std::vector<VXExploreKey> done;
    void previewReady(const VXExploreKey&, int32_t) override {}
    void previewFailed(const VXExploreKey&, const VXQtPath&, VXResult) override {}
    void jobDone(const VXPreviewSvcInfo& info) override {
        std::lock_guard<std::mutex> guard(lock);
        done.push_back(info.key);
    }
};

class PreviewGeneratorBridge : public CatalogPhotos {
protected:
    // The photo is 96 x 64: a fit box of 80 x 80 holds a preview that fits.
    QSize magic{48, 48};
    QSize fit{80, 80};
    QSize model{24, 24};

    void SetUp() override {
        CatalogPhotos::SetUp();
        if (HasFatalFailure()) return;
        mPreviews = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1"); // paused
        VXImageCacheParams::Build b;
        b.cacheRoot = VXQtPath(mDir.path() + "/cache", true);
        b.productFolder = "Scalora";
        b.cacheName = "Browse";
        b.sizeMap = {{1, {24, 24}}, {2, {48, 48}}, {4, {80, 80}}};
        ASSERT_EQ(VXImageCacheParams::build(b, &mParams), kVXNoErr);
        ASSERT_EQ(VXImageCacheMgr::sharedInstance()->getCacheCopy(mParams, &mCache), kVXNoErr);
        setCataloged(mFolder, true, 3);
    }
    void TearDown() override {
        if (mBridge) {
            catalog()->setPreviewGenerator(nullptr);
            mBridge->stop();
            mPreviews->resume();
            mPreviews->waitForJobs(10000);
            mBridge->Release();
        }
        if (mStrategy) mStrategy->Release();
        if (mCache) mCache->Release();
        if (mParams) mParams->Release();
        mPreviews->shutdown();
        mPreviews->Release();
        CatalogPhotos::TearDown();
    }

    void setCataloged(const VXExploreKey& folder, bool root, int32_t policy) {
        VXExploreFolder* f = nullptr;
        ASSERT_EQ(catalog()->readFolderCopy(folder, &f), kVXNoErr);
        ASSERT_NE(f, nullptr);
        f->setCatalog(root);
        f->setPreviewPolicy(policy);
        EXPECT_EQ(catalog()->update(f, kVXExploreWriteFolder, QString()), kVXNoErr);
        f->Release();
    }

    // The bridge as the browse controller sets it up.
    void install(int32_t cores = 1) {
        mBridge = new BRPreviewGeneratorBridge(catalog(), mPreviews);
        mBridge->setImageCacheParams(mParams);
        mStrategy = new BRSelectableFavoriteStrategy(mPreviews, catalog(), magic, fit);
        mStrategy->setPriorityFunction([this](const VXExploreKey& key) { return mPriorities.priority(key); });
        mBridge->setFavoriteStrategy(mStrategy);
        mBridge->setMagicSize(magic);
        mBridge->setModelSize(model);
        catalog()->setPreviewGenerator(mBridge);
        VXConfig* config = new VXConfig;
        config->setValueInt("browse", "catalog_cores", cores);
        EXPECT_EQ(mBridge->readOptions(config), kVXNoErr);
        config->Release();
    }

    bool runJobs() {
        mPreviews->resume();
        return mPreviews->waitForJobs(20000);
    }

    QSize entrySize(const VXExploreKey& key, int32_t type) {
        VXImage* image = nullptr;
        int32_t level = -1;
        const QString pk = VXPreviewSvcParams::makeDiskCachePKFromExploreKey(key);
        if (!mCache->exists(pk, type, 0, QString())) return QSize();
        if (mCache->readCopy(pk, type, 0, QString(), nullptr, &image, &level, nullptr) || !image)
            return QSize();
        const QSize size(VXImageGetWidth(image), VXImageGetHeight(image));
        VXImageRelease(image);
        return size;
    }

    bool meetsCatalogSize(const VXExploreKey& key) {
        VXExplorePhoto* photo = nullptr;
        if (catalog()->readPhotoCopy(key, &photo) || !photo) return false;
        const bool meets = photo->meetsCatalogSize();
        photo->Release();
        return meets;
    }
    QDateTime captureDate(const VXExploreKey& key) {
        VXExplorePhoto* photo = nullptr;
        if (catalog()->readPhotoCopy(key, &photo) || !photo) return QDateTime();
        const QDateTime taken = photo->hasMetadata() ? photo->metadata().captureDate : QDateTime();
        photo->Release();
        return taken;
    }
    void setCaptureDate(const VXExploreKey& key, const QDateTime& taken) {
        VXExplorePhoto* photo = nullptr;
        ASSERT_EQ(catalog()->readPhotoCopy(key, &photo), kVXNoErr);
        ASSERT_TRUE(photo);
        VXExploreMetadata m = photo->metadata();
        m.captureDate = taken;
        photo->setMetadata(m);
        EXPECT_EQ(catalog()->update(photo, kVXExploreWriteProperties, QString()), kVXNoErr);
        photo->Release();
    }

    int32_t processingState(const VXExploreKey& key) {
        VXExplorePhoto* photo = nullptr;
        if (catalog()->readPhotoCopy(key, &photo) || !photo) return -1;
        const int32_t state = photo->processingState();
        photo->Release();
        return state;
    }

    VXPreviewSvc* mPreviews = nullptr;
    VXImageCacheParams* mParams = nullptr;
    VXImageCache* mCache = nullptr;
    BRPreviewGeneratorBridge* mBridge = nullptr;
    BRSelectableFavoriteStrategy* mStrategy = nullptr;
    BRPreviewPriorities mPriorities;
};

} // namespace

TEST(BRPreviewGeneratorBridgeLimit, ThreadLimitFromProcessorsAndMemoryIsNeverBelowOne) {
    struct Row {
        int32_t option, processors;
        uint64_t memory;
        int32_t expected;
    };
    const Row rows[] = {
        {-1, 16, 32 * kGiB, 7}, // half the processors would be 8; memory allows 7
        {-1, 8, 16 * kGiB, 3},  {-1, 8, 8 * kGiB, 1}, {-1, 8, 7 * kGiB, 1}, // the memory rule gives 0
        {-1, 8, kGiB / 2, 1},  // and a negative number below 4 GiB
        {-1, 1, 64 * kGiB, 1}, // half of one processor
        {3, 2, 16 * kGiB, 2},  // never more than the processors
        {4, 8, 2 * kGiB, 4},   // a number given is kept whatever the memory
        {0, 8, 16 * kGiB, 1},  // 0 would mean no limit to the preview service
        {-7, 8, 16 * kGiB, 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(BRPreviewGeneratorBridge::threadLimitFor(r.option, r.processors, r.memory), r.expected)
            << r.option << " " << r.processors << " " << (r.memory >> 20) << " MiB";
}

TEST(BRPreviewGeneratorBridgeLimit, PrioritiesPutTheScreenFirstThenTheMostRecentlySeen) {
    BRPreviewPriorities priorities;
    const VXExploreKey a("a"), b("b"), c("c"), never("never");
    priorities.setVisibleKeys({a});
    priorities.setVisibleKeys({b});
    priorities.setVisibleKeys({c});
    EXPECT_GT(priorities.priority(c), priorities.priority(b)); // on screen
    EXPECT_GT(priorities.priority(b), priorities.priority(a)); // seen later
    EXPECT_GT(priorities.priority(a), priorities.priority(never));
    EXPECT_EQ(priorities.priority(never), 0);
    EXPECT_GE(priorities.priority(c), BRPreviewPriorities::kVisible);
}

// Each policy makes its own entries, each within its box, a histogram of the
// preview and the catalog's mark; the next request finds them cached.
TEST_F(PreviewGeneratorBridge, PreviewsAreMadeAtTheFolderPolicySizeWithHistograms) {
    struct Row {
        int32_t policy;
        bool thumb, magic, fit;
    };
    install();
    for (const Row& row : {Row{1, true, false, false}, Row{2, true, true, false}, Row{3, true, true, true}}) {
        SCOPED_TRACE(row.policy);
        setCataloged(mFolder, true, row.policy);
        for (int i = 0; i < photoCount(); ++i)
            ASSERT_EQ(mCache->remove(VXPreviewSvcParams::makeDiskCachePKFromExploreKey(keyOf(i))), kVXNoErr);
        for (int i = 0; i < photoCount(); ++i) {
            bool cached = true, again = false;
            ASSERT_EQ(catalog()->requestPreview(keyOf(i), &cached, &again), kVXNoErr);
            EXPECT_FALSE(cached);
            EXPECT_TRUE(again);
        }
        ASSERT_TRUE(runJobs());
        for (int i = 0; i < photoCount(); ++i) {
            const VXExploreKey key = keyOf(i);
            const QSize t = entrySize(key, 1), m = entrySize(key, 2), f = entrySize(key, 4);
            EXPECT_EQ(t.isValid(), row.thumb);
            EXPECT_EQ(m.isValid(), row.magic);
            EXPECT_EQ(f.isValid(), row.fit);
            EXPECT_EQ(t, row.thumb ? QSize(24, 16) : QSize());
            EXPECT_EQ(m, row.magic ? QSize(48, 32) : QSize());
            EXPECT_EQ(f, row.fit ? QSize(80, 53) : QSize());
            VXExplorePhotoHistogram histogram;
            ASSERT_EQ(catalog()->photoHistogram(key, &histogram), kVXNoErr);
            ASSERT_EQ(histogram.bins, 256);
            ASSERT_EQ(histogram.planes.size(), 3u);
            // The histogram counts the pixels of the largest preview made.
            const QSize largest = f.isValid() ? f : m.isValid() ? m : t;
            double count = 0;
            for (float v : histogram.planes[0])
                count += v;
            EXPECT_EQ(count, double(largest.width() * largest.height()));
            EXPECT_EQ(processingState(key), kVXExploreProcessingPreview); // relayed to the catalog
            EXPECT_FALSE(mStrategy->isInFlight(key));
            bool cached = false, again = false;
            ASSERT_EQ(catalog()->requestPreview(key, &cached, &again), kVXNoErr);
            EXPECT_TRUE(cached);
        }
        EXPECT_EQ(mPreviews->jobCount(), 0);
    }
}

TEST_F(PreviewGeneratorBridge, OnlyCataloguedFoldersAndOneJobPerPhotoAtATime) {
    install();
    setCataloged(mFolder, false, 3);
    bool cached = true, again = false;
    EXPECT_EQ(catalog()->requestPreview(keyOf(0), &cached, &again), kVXNoErr);
    EXPECT_FALSE(cached);
    EXPECT_EQ(mPreviews->jobCount(), 0); // outside every catalogued folder: nothing queued
    setCataloged(mFolder, true, 3);
    EXPECT_EQ(catalog()->requestPreview(keyOf(0)), kVXNoErr);
    EXPECT_EQ(catalog()->requestPreview(keyOf(0)), kVXNoErr); // still waiting: joins nothing new
    EXPECT_EQ(mPreviews->jobCount(), 1);
    EXPECT_TRUE(mStrategy->isInFlight(keyOf(0)));
    // Without the disk cache's parameters a request is refused.
    mBridge->setImageCacheParams(nullptr);
    const VXExplorePreviewRequest request(keyOf(1), VXQtPath(photoPath(1)));
    EXPECT_EQ(mBridge->generatePreview(&request, &cached, &again),
              BRPreviewGeneratorBridge::kErrNoCacheParams);
    // An invalid request is not retried.
    const VXExplorePreviewRequest invalid{VXExploreKey(), VXQtPath()};
    mBridge->setImageCacheParams(mParams);
    EXPECT_EQ(mBridge->generatePreview(&invalid, &cached, &again), kVXErrBadArgument);
    EXPECT_FALSE(again);
}

// A preview below the fit size asks for the whole file next time; the
// refit's flags add to the photo's own (a raw photo keeps its raw bits).
TEST_F(PreviewGeneratorBridge, ATooSmallPreviewIsRefittedWithTheFlagsAddedTogether) {
    fit = QSize(200, 200); // larger than the photo itself
    const QString rawPath = folderPath() + "/r0.dng";
    ASSERT_TRUE(QFile::copy(photoPath(0), rawPath));
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folderPath(), true), false, nullptr), kVXNoErr);
    install();
    const VXExploreKey jpeg = keyOf(0), raw = keyOfPath(rawPath);
    ASSERT_TRUE(raw.isValid());
    for (const VXExploreKey& key : {jpeg, raw})
        ASSERT_EQ(catalog()->requestPreview(key), kVXNoErr);
    EXPECT_EQ(mStrategy->queuedJobFlags(jpeg), 4u);
    EXPECT_EQ(mStrategy->queuedJobFlags(raw), 4u | 7680u);
    ASSERT_TRUE(runJobs());
    EXPECT_TRUE(mStrategy->needsRefit(jpeg));
    EXPECT_TRUE(mStrategy->needsRefit(raw));

    mPreviews->pause();
    for (const VXExploreKey& key : {jpeg, raw}) {
        bool cached = true;
        ASSERT_EQ(catalog()->requestPreview(key, &cached), kVXNoErr);
        EXPECT_FALSE(cached);
    }
    EXPECT_EQ(mStrategy->queuedJobFlags(jpeg), 1152u);
    EXPECT_EQ(mStrategy->queuedJobFlags(raw), 1152u | 7680u);
    ASSERT_TRUE(runJobs());
    // The whole file is smaller than the fit box: no endless refits, and
    // the catalog notes that no preview of it reaches the folder's size.
    EXPECT_FALSE(mStrategy->needsRefit(jpeg));
    EXPECT_EQ(entrySize(jpeg, 4), QSize(96, 64));
    EXPECT_FALSE(meetsCatalogSize(jpeg));
    EXPECT_FALSE(meetsCatalogSize(raw));
    EXPECT_TRUE(meetsCatalogSize(keyOf(1))) << "a photo never refitted";
    // A changed file may be larger: once its previews are dropped (as the
    // catalog's watch drops them for a rewritten file), the mark goes with
    // its next request.
    QFile file(photoPath(0));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    ASSERT_EQ(catalog()->invalidatePhotoPreview(jpeg), kVXNoErr);
    mPreviews->pause();
    ASSERT_EQ(catalog()->requestPreview(jpeg), kVXNoErr);
    EXPECT_TRUE(meetsCatalogSize(jpeg));
}

// A photo the catalog took without reading its file (an import adds its
// photos first) gets its metadata when its preview is asked for; one whose
// record holds metadata keeps it as it is.
TEST_F(PreviewGeneratorBridge, APhotoCataloguedUnreadGetsItsMetadataWithItsPreview) {
    const QString path = folderPath() + "/unread.jpg";
    ASSERT_EQ(scalora_test::writePhotoFixture("jpg", path,
                                              {{"Exif.Photo.DateTimeOriginal", "2021:04:05 06:07:08"}}),
              "");
    int32_t added = 0;
    ASSERT_EQ(catalog()->addPhotos({VXQtPath(path)}, &added, false), kVXNoErr);
    ASSERT_EQ(added, 1);
    const VXExploreKey key = keyOfPath(path);
    ASSERT_FALSE(captureDate(key).isValid()) << "not read yet";
    install();
    ASSERT_EQ(catalog()->requestPreview(key), kVXNoErr);
    EXPECT_EQ(captureDate(key).date(), QDate(2021, 4, 5));
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(processingState(key), kVXExploreProcessingPreview);

    // A record with metadata is the catalog's: an edit stays.
    setCaptureDate(key, QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC));
    ASSERT_EQ(catalog()->upgradePhoto(key), kVXNoErr);
    EXPECT_EQ(captureDate(key).date(), QDate(2020, 1, 2));
}

// A raw photo whose previews are made but whose record has no capture date
// is read again from its file (it has a day in the Dates pane again).
TEST_F(PreviewGeneratorBridge, ACachedRawPhotoWithoutACaptureDateIsReadAgain) {
    const QString path = folderPath() + "/r1.dng";
    ASSERT_EQ(scalora_test::writePhotoFixture("jpg", path,
                                              {{"Exif.Photo.DateTimeOriginal", "2022:08:09 10:11:12"}}),
              "");
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folderPath(), true), false, nullptr), kVXNoErr);
    const VXExploreKey raw = keyOfPath(path);
    ASSERT_TRUE(raw.isValid());
    ASSERT_EQ(catalog()->readMetadataFromFile(raw), kVXNoErr);
    install();
    ASSERT_EQ(catalog()->requestPreview(raw), kVXNoErr);
    ASSERT_TRUE(runJobs());
    setCaptureDate(raw, QDateTime());
    ASSERT_FALSE(captureDate(raw).isValid());
    bool cached = false;
    ASSERT_EQ(catalog()->requestPreview(raw, &cached), kVXNoErr);
    EXPECT_TRUE(cached);
    catalog()->flushCataloger();
    EXPECT_EQ(captureDate(raw).date(), QDate(2022, 8, 9));
    // A JPEG without a date is not read again for it.
    setCaptureDate(keyOf(0), QDateTime());
    ASSERT_EQ(catalog()->requestPreview(keyOf(0)), kVXNoErr);
    ASSERT_TRUE(runJobs());
    ASSERT_EQ(catalog()->requestPreview(keyOf(0), &cached), kVXNoErr);
    EXPECT_TRUE(cached);
    catalog()->flushCataloger();
    EXPECT_FALSE(captureDate(keyOf(0)).isValid());
}

// The same read again while the user keeps metadata in sidecars (the
// setting WriteNonDestructiveSidecars): the date found goes into the raw
// photo's XMP sidecar too, where other programs read a raw photo's
// metadata, and the sidecar keeps what another program wrote there (a
// rating the catalog took from it, a field the catalog does not hold); the
// rewrite is the catalog's own, no change from outside. With the setting
// off the sidecar is left as it was.
TEST_F(PreviewGeneratorBridge, ARawPhotoReadAgainForItsDateHandsItToItsSidecarWhenSidecarsAreKept) {
    install();
    for (const bool sidecars : {true, false}) {
        SCOPED_TRACE(sidecars ? "sidecars kept" : "no sidecars");
        const QString stem = folderPath() + (sidecars ? "/kept" : "/plain");
        const QString path = stem + ".dng";
        ASSERT_EQ(scalora_test::writePhotoFixture("jpg", path,
                                                  {{"Exif.Photo.DateTimeOriginal", "2022:08:09 10:11:12"}}),
                  "");
        QFile other(stem + ".xmp");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write(
            R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="3" xmp:CreatorTool="Other Program"/>
</rdf:RDF></x:xmpmeta>)");
        other.close();
        const QByteArray written = testfiles::read(stem + ".xmp");
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folderPath(), true), false, nullptr), kVXNoErr);
        const VXExploreKey raw = keyOfPath(path);
        ASSERT_TRUE(raw.isValid());
        ASSERT_EQ(catalog()->readMetadataFromFile(raw), kVXNoErr);
        ASSERT_EQ(catalog()->requestPreview(raw), kVXNoErr);
        ASSERT_TRUE(runJobs());
        setCaptureDate(raw, QDateTime());

        SXSettings::sharedInstance()->setWriteNonDestructiveSidecars(sidecars);
        bool cached = false;
        ASSERT_EQ(catalog()->requestPreview(raw, &cached), kVXNoErr);
        EXPECT_TRUE(cached);
        catalog()->flushCataloger();
        SXSettings::sharedInstance()->setWriteNonDestructiveSidecars(true);
        EXPECT_EQ(captureDate(raw).date(), QDate(2022, 8, 9));
        if (!sidecars) {
            EXPECT_EQ(testfiles::read(stem + ".xmp"), written);
            continue;
        }
        VXExploreMetadata sidecar;
        ASSERT_EQ(VXExploreMetadataReadSidecar(path.toStdString(), &sidecar), kVXNoErr);
        EXPECT_EQ(sidecar.captureDate.date(), QDate(2022, 8, 9));
        EXPECT_EQ(sidecar.rating, 3);
        EXPECT_TRUE(testfiles::read(stem + ".xmp").contains("Other Program"));
        bool conflict = true;
        ASSERT_EQ(catalog()->checkSidecarConflict(raw, &conflict), kVXNoErr);
        EXPECT_FALSE(conflict) << "the catalog's own rewrite is no change from outside";
    }
}

TEST_F(PreviewGeneratorBridge, WaitingJobsRunByVisibilityThenRecency) {
    install(1); // one job of the bridge at a time, so their order shows
    JobOrder order;
    mPreviews->addListener(&order);
    for (int i = 0; i < photoCount(); ++i)
        ASSERT_EQ(catalog()->requestPreview(keyOf(i)), kVXNoErr);
    // The grid showed p0, then scrolled on to p2: p2 first, then p0, then p1.
    mPriorities.setVisibleKeys({keyOf(0)});
    mPriorities.setVisibleKeys({keyOf(2)});
    EXPECT_EQ(mStrategy->updatePriorities(keysOf({0, 1, 2})), kVXNoErr);
    ASSERT_TRUE(runJobs());
    mPreviews->removeListener(&order);
    EXPECT_EQ(order.done, (std::vector<VXExploreKey>{keyOf(2), keyOf(0), keyOf(1)}));
    EXPECT_EQ(mBridge->threadLimit(), 1);
}

// Cancelling a removed folder's jobs: its own photos only, or what lies
// inside it too; cancelled jobs leave nothing in flight.
TEST_F(PreviewGeneratorBridge, ARemovedFolderHasItsJobsCancelled) {
    const QString inner = folderPath() + "/inner";
    ASSERT_TRUE(QDir().mkpath(inner));
    ASSERT_TRUE(QFile::copy(photoPath(0), inner + "/q0.jpg"));
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folderPath(), true), true, nullptr), kVXNoErr);
    install();
    const VXExploreKey nested = keyOfPath(inner + "/q0.jpg");
    ASSERT_TRUE(nested.isValid());
    for (const VXExploreKey& key : keysOf({0, 1, 2}) + QList<VXExploreKey>{nested})
        ASSERT_EQ(catalog()->requestPreview(key), kVXNoErr);
    ASSERT_EQ(mPreviews->jobCount(), 4);

    EXPECT_EQ(mBridge->cancelJobsUnderFolder(VXQtPath(folderPath(), true), false), kVXNoErr);
    EXPECT_TRUE(mPreviews->isPaused()); // paused before the walk, paused after it
    EXPECT_TRUE(mPreviews->waitForJobs(0) == false);
    // Cancelled jobs report even while paused; the nested photo's waits.
    for (int tries = 0; tries < 200 && mPreviews->jobCount() > 1; ++tries)
        QThread::msleep(10);
    EXPECT_EQ(mPreviews->jobCount(), 1);
    for (const VXExploreKey& key : keysOf({0, 1, 2}))
        EXPECT_FALSE(mStrategy->isInFlight(key));
    EXPECT_TRUE(mStrategy->isInFlight(nested));

    EXPECT_EQ(mBridge->cancelJobsUnderFolder(VXQtPath(folderPath(), true), true), kVXNoErr);
    EXPECT_TRUE(mPreviews->waitForJobs(5000));
    EXPECT_FALSE(mStrategy->isInFlight(nested));
    EXPECT_EQ(entrySize(nested, 4), QSize()); // nothing was made
    EXPECT_EQ(mBridge->cancelJobsUnderFolder(VXQtPath(mDir.path() + "/elsewhere", true), true),
              kVXErrNotFound);
}

// A stopped bridge relays nothing to the catalog; invalidating drops the
// photo's entries and counts.
TEST_F(PreviewGeneratorBridge, StoppedBridgeRelaysNothingAndInvalidationDropsEntries) {
    install();
    ASSERT_EQ(catalog()->requestPreview(keyOf(0)), kVXNoErr);
    ASSERT_TRUE(runJobs());
    ASSERT_TRUE(entrySize(keyOf(0), 4).isValid());
    EXPECT_EQ(catalog()->invalidatePhotoPreview(keyOf(0)), kVXNoErr);
    EXPECT_FALSE(entrySize(keyOf(0), 4).isValid());
    EXPECT_EQ(mBridge->invalidationCount(), 1);

    mBridge->stop();
    ASSERT_EQ(catalog()->requestPreview(keyOf(1)), kVXNoErr);
    ASSERT_TRUE(runJobs());
    EXPECT_TRUE(entrySize(keyOf(1), 4).isValid()); // the job itself ran
    EXPECT_NE(processingState(keyOf(1)), kVXExploreProcessingPreview);
}

// The catalog's walk over a catalogued folder asks for the photos without a
// preview (not the video, not again once they have one) and stops when told.
TEST_F(PreviewGeneratorBridge, TheCatalogsWalkAsksOnlyForPhotosWithoutAPreview) {
    install();
    std::atomic<bool> stop{true};
    int32_t asked = -1;
    EXPECT_EQ(catalog()->requestPreviewsUnder(mFolder, true, &stop, &asked), kVXNoErr);
    EXPECT_EQ(asked, 0);
    stop = false;
    EXPECT_EQ(catalog()->requestPreviewsUnder(mFolder, true, &stop, &asked), kVXNoErr);
    EXPECT_EQ(asked, photoCount());
    EXPECT_EQ(mPreviews->jobCount(), photoCount());
    ASSERT_TRUE(runJobs());
    for (int i = 0; i < photoCount(); ++i)
        EXPECT_EQ(processingState(keyOf(i)), kVXExploreProcessingPreview);
    EXPECT_EQ(catalog()->requestPreviewsUnder(mFolder, true, &stop, &asked), kVXNoErr);
    EXPECT_EQ(asked, 0);
    catalog()->setPreviewGenerator(nullptr); // nothing to ask without a generator
    EXPECT_EQ(catalog()->requestPreviewsUnder(mFolder, true, nullptr, &asked), kVXNoErr);
    EXPECT_EQ(asked, 0);
}
