// The browse grid model over a real catalog in a temporary folder, a preview
// service of its own (paused unless a test runs it, with a decode hook that
// counts and can hold decodes) and a browser cache the tests fill by hand:
// lookups answer at once from the cache or a placeholder and queue a fetch
// once; an out-of-date image stays on screen until its renewal arrives; the
// fetch thread collapses repeats and stops; shutdown is bounded with a
// transform that never ends; and, with the service running, a lookup's
// fetch comes back as a cached thumbnail.

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <map>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "../../../../../../bench/support/benchphoto.h"
#include "brmodeladapterpreviewthread.h"
#include "brmodeladaptor.h"
#include "brpendingkeystack.h"
#include "SXStackDocBuilder.h"
#include "qt_pump.h"
#include "vx/core/VXProgress.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXNDService.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreLensCorrection.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/os/VXVolumes.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolBrowserRenderContext.h"
#include "vx/widgets/browser/TessolBrowserSerialModel.h"
#include "vx/widgets/browser/TessolProcessDirCmd.h"
#include "catalog_fixture.h"

using scalora_test::pumpFor;
using scalora_test::pumpUntil;

namespace {

// Counts decodes (and those on the GUI thread); holds them while closed.
struct DecodeCounter {
    std::mutex lock;
    std::condition_variable changed;
    bool open = true;
    std::atomic<int> decodes{0};
    std::atomic<int> onGuiThread{0};
    QThread* gui = nullptr;

    void arrive() {
        decodes.fetch_add(1);
        if (QThread::currentThread() == gui) onGuiThread.fetch_add(1);
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return open; });
    }
    void setOpen(bool on) {
        std::lock_guard<std::mutex> g(lock);
        open = on;
        changed.notify_all();
    }
};

// A model whose colour transforms never finish (a stuck transform).
class StuckTransformModel : public BRModelAdaptor {
public:
    using BRModelAdaptor::BRModelAdaptor;
    std::atomic<int> started{0};

protected:
    void startColorTransform(const VXExploreKey&, const QImage&, int32_t, const QString&, const QString&,
                             const QSize&, TessolBrowserRenderContext*) override {
        started.fetch_add(1);
    }
};

class ModelAdaptor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        QDir().mkpath(mDir.path() + "/photos/sub");
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(benchphoto::writeJpeg(photoPath(i), 320, 213));
        ASSERT_TRUE(benchphoto::writeJpeg(mDir.path() + "/photos/sub/inside.jpg", 320, 213));
        for (int i = 0; i < 3; ++i) {
            bool found = false;
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(photoPath(i)), &found), kVXNoErr);
        }
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1"); // paused
        counter.gui = QThread::currentThread();
        VXPreviewSvc::setDecodeHookForTesting([this](const VXQtPath&) { counter.arrive(); });
        cache = new TessolBrowserCache();
    }
    void TearDown() override {
        counter.setOpen(true);
        VXPreviewSvc::setDecodeHookForTesting(nullptr);
        if (cache) {
            cache->clearQueue(true);
            cache->Release();
        }
        if (svc) {
            svc->shutdown();
            svc->Release();
        }
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString photoPath(int i) const { return mDir.path() + QString("/photos/p%1.jpg").arg(i); }
    VXExploreKey keyOf(const QString& path, bool folder = false) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(path, folder), &key);
        return key;
    }
    QString guidOf(const VXExploreKey& key) {
        QString guid;
        catalog()->guidForKey(key, &guid);
        return guid;
    }
    std::unique_ptr<BRModelAdaptor> makeModel() {
        auto model = std::make_unique<BRModelAdaptor>(catalog(), svc);
        model->setBrowserCache(cache);
        model->setThumbnailSize(QSize(256, 256));
        return model;
    }
    static QImage solid(const QSize& size, QColor c) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(c);
        return img;
    }
    // Waits until the fetch thread has served `n` requests in all.
    static bool served(BRModelAdaptor* model, int64_t n) {
        return pumpUntil([&] { return model->previewThread()->servedCount() >= n; }, 10000);
    }

    QTemporaryDir mDir;
    VXPreviewSvc* svc = nullptr;
    TessolBrowserCache* cache = nullptr;
    DecodeCounter counter;
    TessolBrowserRenderContext rc;
};

// Nothing cached: the lookup answers null at once and queues one fetch; the
// repeats while it waits collapse, and nothing is decoded on the GUI thread
// even while the service's decode of the photo is held.
TEST_F(ModelAdaptor, AMissingThumbnailAnswersAtOnceAndIsFetchedOnce) {
    auto model = makeModel();
    const VXExploreKey key = keyOf(photoPath(0));
    ASSERT_TRUE(key.isValid());
    ASSERT_EQ(svc->resume(), kVXNoErr);
    counter.setOpen(false); // the decode, once it starts, hangs
    const QSize cell(160, 120);
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(model->imageForItem(key, &rc, cell, false).isNull());
    ASSERT_TRUE(served(model.get(), 1));
    ASSERT_TRUE(pumpUntil([&] { return counter.decodes.load() >= 1; }, 10000));
    // The decode hangs; lookups still answer (and queue no second job).
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(model->imageForItem(key, &rc, cell, false).isNull());
    pumpFor(200);
    EXPECT_EQ(counter.onGuiThread.load(), 0);
    // One job: the repeats that reached the service joined it, and those
    // waiting in the fetch queue together were served once.
    EXPECT_EQ(svc->counts().jobsQueued, 1);
    EXPECT_LT(model->previewThread()->servedCount(), 100);
    QMap<VXExploreKey, int32_t> times;
    model->copyRequestTimes(&times);
    EXPECT_TRUE(times.contains(key));
    counter.setOpen(true);
    model->shutdown();
}

// A cached image of the asked size answers without any work; asked at
// another size the cell gets nothing until that size is made.
TEST_F(ModelAdaptor, ACachedThumbnailAnswersWithoutQueueing) {
    auto model = makeModel();
    const VXExploreKey key = keyOf(photoPath(1));
    const QSize cell(160, 120);
    model->registerRenderContext(&rc, cell, QString(), false); // not its first lookup
    cache->insert(key, solid(cell, Qt::green), cell, 0, QString(), &rc);
    const QImage got = model->imageForItem(key, &rc, cell, false);
    ASSERT_FALSE(got.isNull());
    EXPECT_EQ(got.pixelColor(5, 5), QColor(Qt::green));
    pumpFor(150);
    EXPECT_EQ(model->previewThread()->servedCount(), 0);
    QMap<VXExploreKey, int32_t> times;
    model->copyRequestTimes(&times);
    EXPECT_FALSE(times.contains(key));
    EXPECT_TRUE(model->imageForItem(key, &rc, QSize(200, 150), false).isNull());
    // anySize takes whatever size is cached, stretched to the cell.
    const QImage any = model->imageForItem(key, &rc, QSize(80, 80), true);
    EXPECT_EQ(any.size(), QSize(80, 80));
    model->shutdown();
}

// A raised serial: the old image stays on screen and a renewal is queued;
// once the new image arrives it is shown and no more work is asked for.
TEST_F(ModelAdaptor, AnOutOfDateImageStaysUntilItsRenewalArrives) {
    auto model = makeModel();
    const VXExploreKey key = keyOf(photoPath(2));
    const QSize cell(160, 120);
    model->registerRenderContext(&rc, cell, QString(), false);
    cache->insert(key, solid(cell, Qt::red), cell, 0, QString(), &rc);
    EXPECT_EQ(model->makeSerial(guidOf(key)), 1);
    const QImage old = model->imageForItem(key, &rc, cell, false);
    ASSERT_FALSE(old.isNull());
    EXPECT_EQ(old.pixelColor(5, 5), QColor(Qt::red));
    ASSERT_TRUE(served(model.get(), 1)); // a renewal was asked for
    EXPECT_EQ(svc->counts().jobsQueued, 1);
    QMap<VXExploreKey, int32_t> times;
    model->copyRequestTimes(&times);
    EXPECT_TRUE(times.contains(key));
    cache->insert(key, solid(cell, Qt::blue), cell, 1, QString(), &rc);
    const QImage fresh = model->imageForItem(key, &rc, cell, false);
    EXPECT_EQ(fresh.pixelColor(5, 5), QColor(Qt::blue));
    model->copyRequestTimes(&times);
    EXPECT_FALSE(times.contains(key));
    model->shutdown();
}

// A photo the catalog marks corrupt shows the unreadable placeholder at the
// cell size and is not fetched; paused previews queue nothing; a folder
// shows the folder image.
TEST_F(ModelAdaptor, PlaceholdersAndPausedPreviewsQueueNothing) {
    auto model = makeModel();
    const VXExploreKey bad = keyOf(photoPath(0));
    VXExplorePhoto* photo = nullptr;
    ASSERT_EQ(catalog()->readPhotoCopy(bad, &photo), kVXNoErr);
    ASSERT_TRUE(photo);
    photo->setProcessingState(kVXExploreProcessingCorrupt);
    ASSERT_EQ(catalog()->update(photo, kVXExploreWriteFileFacts, QString()), kVXNoErr);
    photo->Release();
    const QSize cell(160, 120);
    const QImage p = model->imageForItem(bad, &rc, cell, false);
    ASSERT_FALSE(p.isNull());
    EXPECT_TRUE(p.width() == cell.width() || p.height() == cell.height());
    EXPECT_LE(p.width(), cell.width());
    EXPECT_LE(p.height(), cell.height());

    model->setPreviewsPaused(true);
    EXPECT_TRUE(model->imageForItem(keyOf(photoPath(1)), &rc, cell, false).isNull());
    pumpFor(150);
    EXPECT_EQ(model->previewThread()->servedCount(), 0);
    EXPECT_EQ(svc->counts().jobsQueued, 0);

    VXExploreKey folder;
    ASSERT_EQ(catalog()->discoverFolder(VXQtPath(mDir.path() + "/photos/sub", true), &folder), kVXNoErr);
    EXPECT_FALSE(model->imageForItem(folder, &rc, cell, false).isNull());
    model->shutdown();
}

// The fetch queue: one request per key and render context whatever the
// size; the same key for another render context is not stored; nothing
// after stop. (A thread made without starting shows its queue as it is.)
TEST_F(ModelAdaptor, TheFetchQueueCollapsesRepeatsAndStops) {
    auto model = makeModel();
    BRModelAdapterPreviewThread q(model.get(), false);
    TessolBrowserRenderContext other;
    const VXExploreKey a("not-a-photo-a"), b("not-a-photo-b");
    q.enqueue(a, QSize(10, 10), {}, &rc, false, QString(), false);
    q.enqueue(a, QSize(20, 20), {}, &rc, false, QString(), false);    // another size: dropped
    q.enqueue(a, QSize(10, 10), {}, &other, false, QString(), false); // same key and size: kept as it was
    q.enqueue(a, QSize(30, 30), {}, &other, false, QString(), false); // a's size 30 for other: stored
    q.enqueue(b, QSize(10, 10), {}, &rc, false, QString(), false);
    EXPECT_EQ(q.queuedCount(), 3);
    q.start();
    ASSERT_TRUE(pumpUntil([&] { return q.servedCount() == 3; }, 5000));
    EXPECT_EQ(q.queuedCount(), 0);
    q.stop();
    EXPECT_TRUE(q.isStopping());
    q.enqueue(b, QSize(10, 10), {}, &rc, false, QString(), false);
    EXPECT_EQ(q.queuedCount(), 0);
    q.clearQueue();
    model->shutdown();
}

// Shutdown waits for colour transforms, but not past its bound when one
// never ends; a second override of the same serial while one runs does not
// start another.
TEST_F(ModelAdaptor, ShutdownEndsWithinItsBoundWithAStuckTransform) {
    auto model = std::make_unique<StuckTransformModel>(catalog(), svc);
    model->setBrowserCache(cache);
    const VXExploreKey key = keyOf(photoPath(0));
    TessolBrowserRenderContext second;
    model->registerRenderContext(&rc, QSize(100, 100), QString(), false);
    model->registerRenderContext(&second, QSize(50, 50), QString("Display"), false);
    auto* params = new TessolBrowserPreviewParams();
    params->overrideImage = solid(QSize(64, 64), Qt::yellow);
    params->colorProfile = "Adobe RGB (1998)";
    EXPECT_TRUE(model->setPhotoThumbnail(key, params));
    EXPECT_EQ(model->started.load(), 2);
    EXPECT_EQ(model->pendingTransforms(), 2);
    model->applyPhotoOverride(key, 0);
    EXPECT_EQ(model->started.load(), 2);
    params->Release();
    QElapsedTimer t;
    t.start();
    model->shutdown();
    const qint64 ms = t.elapsed();
    EXPECT_GE(ms, 2900);
    EXPECT_LT(ms, 10000);
    EXPECT_TRUE(model->previewThread()->isStopping());
}

// With the service running, a lookup's fetch comes back: the service's
// preview is handed to the cache, resized off the GUI thread, and the next
// lookup shows it. A second model (a restart of the grid) over the same
// service finds it without a decode.
TEST_F(ModelAdaptor, AFetchedThumbnailArrivesInTheCache) {
    auto model = makeModel();
    const VXExploreKey key = keyOf(photoPath(1));
    int changed = 0;
    QObject::connect(model.get(), &BRModelAdaptor::itemChanged, [&](const VXExploreKey& k) {
        if (k == key) ++changed;
    });
    ASSERT_EQ(svc->resume(), kVXNoErr);
    const QSize cell(160, 120);
    EXPECT_TRUE(model->imageForItem(key, &rc, cell, false).isNull());
    ASSERT_TRUE(pumpUntil([&] { return changed > 0; }, 20000));
    QImage got;
    ASSERT_TRUE(pumpUntil(
        [&] {
            got = model->imageForItem(key, &rc, cell, false);
            return !got.isNull();
        },
        20000));
    EXPECT_LE(got.width(), cell.width());
    EXPECT_LE(got.height(), cell.height());
    EXPECT_EQ(counter.decodes.load(), 1);
    EXPECT_EQ(counter.onGuiThread.load(), 0);
    EXPECT_EQ(cache->resizesOnGuiThread(), 0);
    model->shutdown();
}

// With the service running: a raised serial keeps the old image on screen
// (every lookup until then answers it) and the new preview replaces it once
// the service has made it for the new serial.
TEST_F(ModelAdaptor, ARaisedSerialKeepsTheOldImageUntilTheNewOneArrives) {
    auto model = makeModel();
    const VXExploreKey key = keyOf(photoPath(0));
    const QSize cell(160, 120);
    model->registerRenderContext(&rc, cell, QString(), false);
    cache->insert(key, solid(cell, Qt::red), cell, 0, QString(), &rc);
    model->makeSerial(guidOf(key));
    ASSERT_EQ(svc->resume(), kVXNoErr);
    int oldAnswers = 0;
    QImage got;
    ASSERT_TRUE(pumpUntil(
        [&] {
            got = model->imageForItem(key, &rc, cell, false);
            if (got.isNull()) return false;
            if (got.pixelColor(5, 5) == QColor(Qt::red)) {
                ++oldAnswers;
                return false;
            }
            return true;
        },
        20000));
    EXPECT_GE(oldAnswers, 1);
    int32_t serial = -1;
    bool stale = false;
    EXPECT_FALSE(cache->get(key, cell, &rc, &serial, &stale, 10).isNull());
    EXPECT_EQ(serial, 1);
    EXPECT_EQ(counter.decodes.load(), 1);
    model->shutdown();
}

namespace {

// The lens-correction record of the last preview request for a photo named
// "lens.jpg", as the preview service's job preparation sees it.
std::mutex sLensLock;
std::optional<QByteArray> sLensSeen;
void noteLens(VXPreviewSvcParams* params) {
    if (params->url().filename() != QLatin1String("lens.jpg")) return;
    std::lock_guard<std::mutex> guard(sLensLock);
    sLensSeen = params->lensCorrection();
}
std::optional<QByteArray> lensSeen() {
    std::lock_guard<std::mutex> guard(sLensLock);
    return sLensSeen;
}

} // namespace

// A cell's preview request and a reprocess carry the lens the catalog names
// for the photo (with the focal length it was taken at) while lenses are
// corrected, so the render of its settings corrects that lens; none while
// they are not.
TEST_F(ModelAdaptor, PreviewRequestsCarryTheCataloguedLensWhileLensesAreCorrected) {
    const QString folder = mDir.path() + "/lens";
    QDir().mkpath(folder);
    const QString photo = folder + "/lens.jpg";
    ASSERT_TRUE(benchphoto::writeJpeg(photo, 320, 213));
    {
        auto file = Exiv2::ImageFactory::open(QFile::encodeName(photo).toStdString());
        file->readMetadata();
        Exiv2::ExifData& exif = file->exifData();
        exif["Exif.Image.Make"] = "Canon";
        exif["Exif.Image.Model"] = "Canon EOS 650D";
        exif["Exif.Photo.LensModel"] = "EF-S10-22mm f/3.5-4.5 USM";
        exif["Exif.Photo.FocalLength"] = Exiv2::URational(10, 1);
        file->writeMetadata();
    }
    auto model = makeModel();
    VXExploreKey folderKey;
    ASSERT_EQ(model->explorePath(VXQtPath(folder, true), VXQtPathFilter(), 0, true, 0, false, 0, nullptr,
                                 &folderKey),
              kVXNoErr);
    const VXExploreKey key = keyOf(photo);
    ASSERT_TRUE(key.isValid());
    VXPreviewSvc::setJobPreparation(&noteLens);
    {
        std::lock_guard<std::mutex> guard(sLensLock);
        sLensSeen.reset();
    }
    ASSERT_EQ(svc->resume(), kVXNoErr);
    const QSize cell(160, 120);
    ASSERT_TRUE(pumpUntil(
        [&] {
            model->imageForItem(key, &rc, cell, false);
            return lensSeen().has_value();
        },
        20000));
    VXExploreLensCorrectionData lens;
    ASSERT_EQ(VXExploreLensCorrectionDataRead(*lensSeen(), &lens), kVXNoErr);
    EXPECT_EQ(lens.cameraModel, "Canon EOS 650D");
    EXPECT_EQ(lens.lensModel, "EF-S10-22mm f/3.5-4.5 USM");
    EXPECT_EQ(lens.focalLength, 10);

    for (const bool corrected : {true, false}) {
        SCOPED_TRACE(corrected ? "corrected" : "not corrected");
        VXPreviewSvc::setApplyLensCorrection(corrected);
        {
            std::lock_guard<std::mutex> guard(sLensLock);
            sLensSeen.reset();
        }
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(catalog()->readCopy(key, 64, &item), kVXNoErr);
        EXPECT_EQ(model->processPreview(item, {}, {}), kVXNoErr);
        item->Release();
        ASSERT_TRUE(lensSeen().has_value());
        EXPECT_EQ(lensSeen()->isEmpty(), !corrected);
    }
    VXPreviewSvc::setApplyLensCorrection(true);
    VXPreviewSvc::setJobPreparation(nullptr);
    model->shutdown();
}

namespace {

// Whether the last preview request for each photo followed a match
// reference, by file name, as the preview service's job preparation sees it.
std::mutex sMatchLock;
std::map<QString, bool> sMatchSeen;
void noteMatch(VXPreviewSvcParams* params) {
    std::lock_guard<std::mutex> guard(sMatchLock);
    sMatchSeen[params->url().filename()] = params->useMatchRef();
}
std::optional<bool> matchSeen(const QString& name) {
    std::lock_guard<std::mutex> guard(sMatchLock);
    auto it = sMatchSeen.find(name);
    return it == sMatchSeen.end() ? std::nullopt : std::optional<bool>(it->second);
}

// Edit settings of a photo whose tone is automatic in `mode` (2: matched to
// the camera's picture), as an archive.
QByteArray toneSettings(const QString& photo, int32_t mode) {
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(photo).constData(), nullptr, nullptr, doc.out()) !=
        kVXNoErr)
        return {};
    PCStackDocCtrlr* made = nullptr;
    if (VXCoreStackDocBuilder::makeDocCtrlr(doc.get(), nullptr, VXExploreKey(), 1, false, true, true, nullptr,
                                            &made) != kVXNoErr)
        return {};
    PCStackDocCtrlrOwner ctrlr(made);
    PCStackCtrlr* stack = made->targetPCStackCtrlr();
    VXCoreStackBundle* bundle = nullptr;
    if (!stack || stack->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleColorTone, -1, &bundle))
        return {};
    // The edit module offers the matched mode while it holds a picture.
    stack->setMatchPreview(VXDocGetCompositeOrFirstLayerImage(doc.get()));
    if (auto* tone = dynamic_cast<VXCoreStackBundleColorTone*>(bundle)) tone->setAutoTone(mode);
    CFDataRef archive = nullptr;
    if (made->createArchive(nullptr, archive) != kVXNoErr || !archive) return {};
    CFRef<CFDataRef> held(archive);
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(archive)),
                      int(CFDataGetLength(archive)));
}

} // namespace

// A cell's preview request and a reprocess follow a match reference exactly
// when the photo's edit settings do (their tone matched to the camera's
// picture), so the render of the settings reads that picture as the edit
// module does; a photo without settings, or with another tone, does not.
TEST_F(ModelAdaptor, PreviewRequestsFollowAMatchReferenceOnlyWhenThePhotosSettingsDo) {
    auto* ndParams = new VXNDServiceParams();
    ndParams->setDatabaseLocation(VXQtPath(mDir.path() + "/settings", true));
    ASSERT_EQ(VXNDService::initialize(ndParams), kVXNoErr);
    ndParams->Release();
    const struct {
        int photo;
        int32_t mode; // -1: no settings
        bool follows;
    } rows[] = {{0, -1, false}, {1, 2, true}, {2, 1, false}};
    for (const auto& row : rows) {
        if (row.mode < 0) continue;
        const QByteArray settings = toneSettings(photoPath(row.photo), row.mode);
        ASSERT_FALSE(settings.isEmpty());
        ASSERT_EQ(
            VXNDService::sharedInstance()->setSettingForPhoto(guidOf(keyOf(photoPath(row.photo))), settings,
                                                              SXStackDocBuilder::editSettingsKey(), "edit"),
            kVXNoErr);
    }
    auto model = makeModel();
    VXPreviewSvc::setJobPreparation(&noteMatch);
    ASSERT_EQ(svc->resume(), kVXNoErr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.photo);
        const QString name = QFileInfo(photoPath(row.photo)).fileName();
        const VXExploreKey key = keyOf(photoPath(row.photo));
        ASSERT_TRUE(key.isValid());
        ASSERT_TRUE(pumpUntil(
            [&] {
                model->imageForItem(key, &rc, QSize(160, 120), false);
                return matchSeen(name).has_value();
            },
            20000));
        EXPECT_EQ(*matchSeen(name), row.follows) << "the cell's request";
        {
            std::lock_guard<std::mutex> guard(sMatchLock);
            sMatchSeen.clear();
        }
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(catalog()->readCopy(key, 64, &item), kVXNoErr);
        EXPECT_EQ(model->processPreview(item, {}, {}), kVXNoErr);
        item->Release();
        ASSERT_TRUE(matchSeen(name).has_value());
        EXPECT_EQ(*matchSeen(name), row.follows) << "the reprocess";
    }
    VXPreviewSvc::setJobPreparation(nullptr);
    model->shutdown();
    VXNDService::sharedInstance()->shutdown();
    VXNDService::setSharedInstance(nullptr);
}

// Reprocessing a photo raises its serial and makes a new preview at once;
// the grid renews the cell from it.
TEST_F(ModelAdaptor, ReprocessingAPhotoRenewsItsCell) {
    auto model = makeModel();
    const VXExploreKey key = keyOf(photoPath(2));
    const QSize cell(160, 120);
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(pumpUntil([&] { return !model->imageForItem(key, &rc, cell, false).isNull(); }, 20000));
    EXPECT_EQ(counter.decodes.load(), 1);
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog()->readCopy(key, 64, &item), kVXNoErr);
    std::atomic<int> done{0};
    EXPECT_EQ(model->processPreview(item, {}, [&](const VXPreviewSvcJobResult&) { done.fetch_add(1); }),
              kVXNoErr);
    item->Release();
    EXPECT_EQ(model->serial(guidOf(key)), 1);
    ASSERT_TRUE(pumpUntil([&] { return done.load() == 1; }, 20000));
    ASSERT_TRUE(pumpUntil(
        [&] {
            model->imageForItem(key, &rc, cell, false);
            int32_t serial = -1;
            bool stale = false;
            return !cache->get(key, cell, &rc, &serial, &stale, 10).isNull() && serial == 1;
        },
        20000));
    EXPECT_EQ(counter.decodes.load(), 2);
    model->shutdown();
}

// Damaged files (a truncated JPEG, a text file named ".jpg"): once the
// service has failed on them their cells show the unreadable placeholder,
// and they are not fetched again.
TEST_F(ModelAdaptor, DamagedFilesShowTheUnreadablePlaceholder) {
    const QString text = mDir.path() + "/photos/notes.jpg";
    const QString cut = mDir.path() + "/photos/cut.jpg";
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a photo\n");
        QFile whole(photoPath(0));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile c(cut);
        ASSERT_TRUE(c.open(QIODevice::WriteOnly));
        c.write(bytes.left(bytes.size() / 4));
    }
    for (const QString& path : {text, cut}) {
        bool found = false;
        ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
    }
    auto model = makeModel();
    ASSERT_EQ(svc->resume(), kVXNoErr);
    const QSize cell(160, 120);
    for (const QString& path : {text, cut}) {
        const VXExploreKey key = keyOf(path);
        ASSERT_TRUE(key.isValid());
        EXPECT_TRUE(model->imageForItem(key, &rc, cell, false).isNull()); // not tried yet
        QImage got;
        ASSERT_TRUE(pumpUntil(
            [&] {
                got = model->imageForItem(key, &rc, cell, false);
                return !got.isNull();
            },
            20000))
            << path.toStdString();
        const QImage expected =
            model->imageUnavailable().scaled(cell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        EXPECT_EQ(got, expected) << path.toStdString();
    }
    // Let the requests of the polling above drain first.
    ASSERT_TRUE(pumpUntil([&] { return model->previewThread()->queuedCount() == 0; }, 5000));
    pumpFor(200);
    const int64_t served = model->previewThread()->servedCount();
    const int decodes = counter.decodes.load();
    for (int i = 0; i < 20; ++i)
        model->imageForItem(keyOf(text), &rc, cell, false);
    pumpFor(150);
    EXPECT_EQ(model->previewThread()->servedCount(), served);
    EXPECT_EQ(counter.decodes.load(), decodes);
    EXPECT_EQ(svc->counts().jobsFailed, 2);
    model->shutdown();
}

// A restart: a second preview service over the same disk cache hands the
// grid every thumbnail without a decode.
TEST_F(ModelAdaptor, ARestartFillsTheGridFromTheDiskCacheWithoutDecoding) {
    VXImageCacheParams::Build b;
    b.cacheRoot = VXQtPath(mDir.path() + "/cache", true);
    b.productFolder = "Scalora";
    b.cacheName = "Thumbs";
    b.sizeMap = {{8, {256, 256}}};
    VXImageCacheParams* params = nullptr;
    ASSERT_EQ(VXImageCacheParams::build(b, &params), kVXNoErr);
    const QSize cell(160, 120);
    auto fill = [&](VXPreviewSvc* service) {
        TessolBrowserCache* grid = new TessolBrowserCache();
        BRModelAdaptor model(catalog(), service);
        model.setBrowserCache(grid);
        model.setImageCacheParams(params);
        model.setThumbnailSize(QSize(256, 256));
        bool all = pumpUntil(
            [&] {
                int shown = 0;
                for (int i = 0; i < 3; ++i)
                    shown += model.imageForItem(keyOf(photoPath(i)), &rc, cell, false).isNull() ? 0 : 1;
                return shown == 3;
            },
            20000);
        model.shutdown();
        grid->clearQueue(true);
        grid->Release();
        return all;
    };
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(fill(svc));
    EXPECT_EQ(svc->counts().decodes, 3);
    EXPECT_EQ(svc->counts().diskCacheWrites, 3);
    const int before = counter.decodes.load();

    auto* second = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    ASSERT_EQ(second->resume(), kVXNoErr);
    EXPECT_TRUE(fill(second));
    EXPECT_EQ(second->counts().decodes, 0);
    EXPECT_EQ(second->counts().diskCacheHits, 3);
    EXPECT_EQ(counter.decodes.load(), before);
    second->shutdown();
    second->Release();
    params->Release();
}

// Labels: names and paths from the item, exposure texts as bare values
// (no "f/" or "ISO" where the label has its own form), "TBD" for ratings
// and likes.
TEST_F(ModelAdaptor, LabelsReadTheItemAndItsMetadata) {
    auto model = makeModel();
    const VXExploreKey key = keyOf(photoPath(1));
    VXExplorePhoto* photo = nullptr;
    ASSERT_EQ(catalog()->readPhotoCopy(key, &photo), kVXNoErr);
    VXExploreMetadata md = photo->metadata();
    md.shutterSpeed = "1/200 s";
    md.apertureString = "f/5.6";
    md.iso = "ISO 400";
    md.title = "Harbour";
    md.width = 320;
    md.height = 213;
    photo->setMetadata(md);
    ASSERT_EQ(catalog()->update(photo, kVXExploreWriteProperties | kVXExploreWriteDimensions, QString()),
              kVXNoErr);
    photo->Release();
    const struct {
        int32_t type;
        const char* text;
    } cases[] = {
        {kTessolLabelFilename, "p1.jpg"},        {kTessolLabelFilenameBase, "p1"},
        {kTessolLabelExtension, "jpg"},          {kTessolLabelFolder, "photos"},
        {kTessolLabelRatingsAndLabel, "TBD"},    {kTessolLabelLike, "TBD"},
        {kTessolLabelExposure, "1/200 @ f/5.6"}, {kTessolLabelExposureAndISO, "1/200 @ 5.6 400"},
        {kTessolLabelAperture, "f/5.6"},         {kTessolLabelISO, "400"},
        {kTessolLabelTitle, "Harbour"},          {kTessolLabelOriginalDimensions, "320x213"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model->labelForItem(key, TessolBrowserLabelType(c.type)), QString(c.text)) << c.type;
    EXPECT_EQ(model->labelForItem(VXExploreKey("nothing-here"), kTessolLabelFilename), QString());
    model->shutdown();
}

// A folder's scene: its sub-folder first (a container, standing for the
// photo found inside it), then its photos as file items; the key map
// follows the sub-folder's photo and is emptied when folder previews go off.
TEST_F(ModelAdaptor, AScenesSubFolderStandsForAPhotoInsideIt) {
    const QString root = mDir.path() + "/photos";
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(root, true), true), kVXNoErr);
    auto model = makeModel();
    model->setShowFirstSubPhoto(true);
    TessolBrowserControllerScene* scene = nullptr;
    ASSERT_EQ(model->createScene(keyOf(root, true), &scene), kVXNoErr);
    ASSERT_TRUE(scene);
    const VXExploreKey sub = keyOf(root + "/sub", true);
    const VXExploreKey inside = keyOf(root + "/sub/inside.jpg");
    ASSERT_EQ(scene->count(), 4);
    EXPECT_EQ(scene->itemAt(0)->key(), sub);
    EXPECT_EQ(scene->itemAt(0)->kind(), TessolBrowserModelItem::kFolder);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(scene->itemAt(i)->kind(), TessolBrowserModelItem::kFile);
    scene->Release();
    EXPECT_TRUE(model->isContainer(sub));
    EXPECT_FALSE(model->isContainer(keyOf(photoPath(0))));
    EXPECT_EQ(model->mappedKeys(sub), QList<VXExploreKey>{inside});
    EXPECT_EQ(model->sourceKeyFor(inside), sub);
    EXPECT_GT(model->keyMapGeneration(), 0);
    EXPECT_EQ(model->getTypeByID(sub), 1);
    const VXExploreKey renamed("renamed-sub");
    model->rekey(sub, renamed);
    EXPECT_TRUE(model->isContainer(renamed));
    EXPECT_EQ(model->getTypeByID(renamed), 1);
    model->setShowFolderPreviews(false);
    EXPECT_TRUE(model->allMappedKeys().isEmpty());
    model->shutdown();
}

// The folder scan command's walk through the model: the filter's
// extensions are left out (after the folder's first photo, compared with
// case), the limit stops the walk once it has looked at more entries, and
// what the walk left out or did not reach stays as the catalog has it. A
// cancelled progress ends the scan with 1007. Every time the catalog's
// watchers and cataloger run again afterwards.
TEST_F(ModelAdaptor, AFolderScanTakesWhatItsFilterAndLimitLetThroughAndKeepsTheRest) {
    const QString folder = mDir.path() + "/walk";
    QDir().mkpath(folder + "/sub");
    // In path order: a.jpg, b.png, c.png, d.jpg, sub, sub/e.png.
    const QStringList files = {"a.jpg", "b.png", "c.png", "d.jpg", "sub/e.png"};
    for (const QString& f : files)
        ASSERT_TRUE(benchphoto::writeJpeg(folder + "/" + f, 64, 48)) << f.toStdString();
    auto model = makeModel();
    struct Row {
        const char* name;
        QStringList leftOut;
        int32_t limit;
        QStringList taken;
    };
    const Row rows[] = {
        {"png left out", {"png"}, 0, {"a.jpg", "d.jpg"}},
        {"case counts", {"PNG"}, 0, files},
        {"three entries", {}, 3, {"a.jpg", "b.png", "c.png"}},
        {"nothing left out", {}, 0, files},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A catalog that has none of the folder yet.
        if (keyOf(folder, true).isValid())
            ASSERT_EQ(catalog()->removeItem(keyOf(folder, true), QString()), kVXNoErr);
        TessolProcessDirCmd scan{VXQtPathFilter(row.leftOut)};
        scan.setRecursionDepth(1); // the folders inside too
        scan.setLimit(row.limit);
        VXExploreKey key;
        ASSERT_EQ(scan.process(VXQtPath(folder, true), model.get(), key), kVXNoErr);
        EXPECT_EQ(key, keyOf(folder, true));
        QStringList catalogued;
        for (const QString& f : files)
            if (keyOf(folder + "/" + f).isValid()) catalogued << f;
        EXPECT_EQ(catalogued, row.taken);
        EXPECT_FALSE(catalog()->isCatalogerPaused());
        EXPECT_EQ(catalog()->watcherPauseCount(), 0);
    }
    // Everything catalogued, then a walk that leaves the PNG files out and
    // one that stops early: nothing is taken for gone.
    for (const auto& [leftOut, limit] : {std::pair<QStringList, int32_t>{{"png"}, 0}, {{}, 2}}) {
        TessolProcessDirCmd scan{VXQtPathFilter(leftOut)};
        scan.setRecursionDepth(1);
        scan.setLimit(limit);
        VXExploreKey key;
        ASSERT_EQ(scan.process(VXQtPath(folder, true), model.get(), key), kVXNoErr);
        for (const QString& f : files)
            EXPECT_TRUE(keyOf(folder + "/" + f).isValid()) << f.toStdString() << " limit " << limit;
    }
    // A cancelled scan: 1007, and the catalog and preview service as before.
    const bool held = svc->isPaused();
    VXProgressOwner progress;
    ASSERT_EQ(VXProgressCreate(progress.out()), kVXNoErr);
    VXProgressCancel(progress.get());
    ASSERT_TRUE(benchphoto::writeJpeg(folder + "/f.jpg", 64, 48));
    TessolProcessDirCmd scan;
    scan.setProgress(progress.get());
    VXExploreKey key;
    EXPECT_EQ(scan.process(VXQtPath(folder, true), model.get(), key), kVXErrCancelled);
    EXPECT_FALSE(keyOf(folder + "/f.jpg").isValid());
    EXPECT_FALSE(catalog()->isCatalogerPaused());
    EXPECT_EQ(catalog()->watcherPauseCount(), 0);
    EXPECT_EQ(svc->isPaused(), held);
    model->shutdown();
}

// Exploring a folder catalogues it and answers its key; the preview
// service comes back in the state it was in (a held service stays held, a
// running one runs again). Without a catalog: 1030 and no key.
TEST_F(ModelAdaptor, ExploringAFolderCataloguesItAndRestoresThePreviewService) {
    const QString folder = mDir.path() + "/fresh";
    QDir().mkpath(folder);
    ASSERT_TRUE(benchphoto::writeJpeg(folder + "/new.jpg", 160, 120));
    auto model = makeModel();
    for (bool running : {false, true}) {
        if (running) {
            ASSERT_EQ(svc->resume(), kVXNoErr);
        }
        VXExploreKey key("stale");
        ASSERT_EQ(
            model->explorePath(VXQtPath(folder, true), VXQtPathFilter(), 0, true, 0, true, 0, nullptr, &key),
            kVXNoErr);
        EXPECT_EQ(key, keyOf(folder, true));
        EXPECT_TRUE(keyOf(folder + "/new.jpg").isValid());
        EXPECT_EQ(svc->isPaused(), !running) << running;
    }
    EXPECT_NE(model->explorePath(VXQtPath(mDir.path() + "/missing", true), VXQtPathFilter(), 0, true, 0, true,
                                 0, nullptr, nullptr),
              kVXNoErr);
    EXPECT_FALSE(svc->isPaused());
    model->shutdown();

    VXExploreService* kept = catalog();
    kept->AddRef();
    VXExploreService::setSharedInstance(nullptr);
    {
        BRModelAdaptor bare(nullptr, svc);
        VXExploreKey key("stale");
        EXPECT_EQ(
            bare.explorePath(VXQtPath(folder, true), VXQtPathFilter(), 0, true, 0, true, 0, nullptr, &key),
            1030);
        EXPECT_FALSE(key.isValid());
        EXPECT_FALSE(svc->isPaused()); // nothing paused, nothing resumed
        bare.shutdown();
    }
    VXExploreService::setSharedInstance(kept);
    kept->Release();
}

// Extras roots: the root itself and what lies below it; a sibling folder
// that only starts with the root's name is not inside. Empty roots are
// filled from the provider on first use.
TEST_F(ModelAdaptor, ExtrasPathsAreThoseInsideAnExtrasRoot) {
    auto model = makeModel();
    int asked = 0;
    model->setExtrasFolderProvider([&](bool user) {
        ++asked;
        return VXQtPath(user ? QString("/data/user/Extras") : QString("/opt/app/Extras"), true);
    });
    const struct {
        const char* path;
        bool extras;
    } cases[] = {
        {"/opt/app/Extras/Borders/b1.png", true},
        {"/data/user/Extras/t.jpg", true},
        {"/opt/app/Extras", true},
        {"/opt/app/Extras2/x.png", false},
        {"/data/user/photos/p.jpg", false},
        {"/opt/app", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model->isExtrasPath(VXQtPath(QString(c.path))), c.extras) << c.path;
    EXPECT_EQ(asked, 2); // both roots read once
    model->shutdown();
}

// discoverFile: a photo gets a key and its metadata (metadataFor hands
// it out without cataloguing anything); a file the catalog
// does not take and a missing file answer an error and no key.
TEST_F(ModelAdaptor, DiscoveringAFileAnswersItsKey) {
    auto model = makeModel();
    const QString path = mDir.path() + "/photos/sub/inside.jpg";
    VXExploreKey key;
    ASSERT_EQ(model->discoverFile(QFileInfo(path), &key), kVXNoErr);
    EXPECT_EQ(key, keyOf(path));
    VXExploreMetadataCopy* md = nullptr;
    ASSERT_EQ(model->metadataFor(key, &md), kVXNoErr);
    ASSERT_TRUE(md);
    md->Release();
    EXPECT_EQ(model->catalogRequestCounter(), 0); // nothing to catalogue
    // A folder has no file metadata: nothing is read for it either.
    ASSERT_EQ(model->metadataFor(keyOf(mDir.path() + "/photos/sub", true), &md), kVXNoErr);
    EXPECT_FALSE(md);
    EXPECT_EQ(model->catalogRequestCounter(), 0);
    QFile text(mDir.path() + "/notes.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("x");
    text.close();
    for (const QString& bad : {text.fileName(), mDir.path() + "/gone.jpg"}) {
        VXExploreKey none("stale");
        EXPECT_NE(model->discoverFile(QFileInfo(bad), &none), kVXNoErr) << bad.toStdString();
        EXPECT_FALSE(none.isValid());
    }
    model->shutdown();
}

// A search rebuilds the scene state from its items and drops those at
// excluded paths from the result.
TEST_F(ModelAdaptor, ASearchDropsExcludedPathsAndNotesContainers) {
    const QString root = mDir.path() + "/photos";
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(root, true), true), kVXNoErr);
    auto model = makeModel();
    model->setExcludedPaths({VXQtPath(photoPath(2))});
    VXExploreSearchNode* node = model->searchNode();
    node->setParent(keyOf(root, true));
    VXExploreResultView* view = nullptr;
    ASSERT_EQ(model->searchSync(node, &view), kVXNoErr);
    node->Release();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->contains(keyOf(photoPath(0))));
    EXPECT_FALSE(view->contains(keyOf(photoPath(2))));
    EXPECT_EQ(model->getTypeByID(keyOf(photoPath(0))), 2);
    view->Release();
    model->shutdown();
}

// The logging switch sets the model's level (3 on, 0 off).
TEST_F(ModelAdaptor, TheLoggingSwitchSetsTheLogLevel) {
    auto model = makeModel();
    auto* config = new VXConfig();
    const struct {
        int value;
        bool on;
        int level;
    } cases[] = {{1, true, 3}, {0, false, 0}, {5, true, 3}};
    for (const auto& c : cases) {
        config->setValueInt("browse", "browse_model_logging", c.value);
        EXPECT_EQ(model->readLoggingOption(config), c.on);
        EXPECT_EQ(model->logLevel(), c.level);
    }
    EXPECT_FALSE(model->readLoggingOption(nullptr));
    config->Release();
    model->shutdown();
}

// Once a preview is in the service, requeueResizes hands it to the cache
// again for every registered render context, each at its own size.
TEST_F(ModelAdaptor, RequeuedResizesReachEveryRenderContext) {
    auto model = makeModel();
    const VXExploreKey key = keyOf(photoPath(1));
    EXPECT_EQ(model->requeueResizes(key), 0); // the service has no entry yet
    ASSERT_EQ(svc->resume(), kVXNoErr);
    const QSize cell(160, 120);
    ASSERT_TRUE(pumpUntil([&] { return !model->imageForItem(key, &rc, cell, false).isNull(); }, 20000));
    TessolBrowserRenderContext second;
    model->registerRenderContext(&second, QSize(64, 48), QString(), false);
    // Fetches the first lookups queued may still be resizing: a resize the
    // cache already waits for would not be taken twice.
    pumpFor(100);
    ASSERT_TRUE(cache->waitForIdle(10000));
    cache->remove({key});
    EXPECT_EQ(model->requeueResizes(key), 2);
    int32_t sn = 0;
    bool stale = false;
    ASSERT_TRUE(
        pumpUntil([&] { return !cache->get(key, QSize(64, 48), &second, &sn, &stale, 10).isNull(); }, 20000));
    QSize size;
    ASSERT_TRUE(model->registeredSize(&rc, false, &size));
    EXPECT_TRUE(pumpUntil([&] { return !cache->get(key, size, &rc, &sn, &stale, 10).isNull(); }, 20000));
    EXPECT_EQ(model->requeueResizes(VXExploreKey()), 0);
    model->shutdown();
}

// thumbnailFromImage fits the image into the rectangle, aspect ratio kept.
TEST_F(ModelAdaptor, AThumbnailFromAnImageFitsTheRectangle) {
    auto model = makeModel();
    VXImageRef image = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 400, 200}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       &image),
              kVXNoErr);
    const struct {
        int w, h;
        QSize expected;
    } cases[] = {{100, 100, QSize(100, 50)},
                 {40, 100, QSize(40, 20)},
                 {800, 800, QSize(800, 400)},
                 {0, 100, QSize()},
                 {100, -1, QSize()}};
    for (const auto& c : cases) {
        const QImage thumb = model->thumbnailFromImage(image, "k", c.w, c.h);
        EXPECT_EQ(thumb.isNull() ? QSize() : thumb.size(), c.expected) << c.w << "x" << c.h;
    }
    EXPECT_TRUE(model->thumbnailFromImage(nullptr, "k", 100, 100).isNull());
    VXImageRelease(image);
    model->shutdown();
}

// Album previews come from the photo that stands for the album, cached
// under the album's name; a smart album's under its GUID (two smart albums
// may share a name). An album nothing stands for has no preview.
TEST_F(ModelAdaptor, AlbumPreviewsAreCachedUnderNameAndSmartAlbumsUnderGuid) {
    const VXExploreKey p0 = keyOf(photoPath(0)), p1 = keyOf(photoPath(1));
    VXExploreKey album, empty, smart;
    ASSERT_EQ(catalog()->createAlbum("Trip", VXExploreKey(), {p0}, &album), kVXNoErr);
    ASSERT_EQ(catalog()->createAlbum("Empty", VXExploreKey(), {}, &empty), kVXNoErr);
    auto* node = new VXExploreSearchNode();
    ASSERT_EQ(catalog()->createSmartAlbum("Trip", VXExploreKey(), node, &smart), kVXNoErr);
    node->Release();
    auto model = makeModel();
    model->mapKey(album, p0);
    model->mapKey(smart, p1);
    const QSize cell(160, 120);
    model->registerRenderContext(&rc, cell, QString(), true);
    cache->insert(p0, solid(cell, Qt::green), cell, 0, "Trip", &rc);
    cache->insert(p1, solid(cell, Qt::blue), cell, 0, "Trip", &rc);
    cache->insert(p1, solid(cell, Qt::red), cell, 0, guidOf(smart), &rc);
    const struct {
        VXExploreKey key;
        QColor color; // invalid: no preview
    } cases[] = {{album, QColor(Qt::green)}, {smart, QColor(Qt::red)}, {empty, QColor()}};
    for (const auto& c : cases) {
        const QImage got = model->previewForFolder(c.key, &rc, cell, 0);
        if (!c.color.isValid()) {
            EXPECT_TRUE(got.isNull());
            continue;
        }
        ASSERT_FALSE(got.isNull()) << c.key.show().toStdString();
        EXPECT_EQ(got.pixelColor(5, 5), c.color) << c.key.show().toStdString();
    }
    model->shutdown();
}

// Overlays: a volume shows the drive badge even when catalogued, a
// catalogued folder its own badge, other folders the folder badge; albums
// and smart albums theirs; photos none.
TEST_F(ModelAdaptor, OverlaysTellVolumesCataloguedFoldersAndAlbumsApart) {
    const QString root = mDir.path() + "/photos";
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(root, true), true), kVXNoErr);
    const QString volume = mDir.path() + "/volume";
    QDir().mkpath(volume);
    VXExploreKey volumeKey, album, smart;
    ASSERT_EQ(catalog()->discoverFolder(VXQtPath(volume, true), &volumeKey), kVXNoErr);
    const VXExploreKey catalogued = keyOf(root, true), plain = keyOf(root + "/sub", true);
    for (const VXExploreKey& k : {catalogued, volumeKey}) {
        VXExploreFolder* folder = nullptr;
        ASSERT_EQ(catalog()->readFolderCopy(k, &folder), kVXNoErr);
        ASSERT_TRUE(folder);
        folder->setCatalog(true);
        ASSERT_EQ(catalog()->update(folder, kVXExploreWriteFolder, QString()), kVXNoErr);
        folder->Release();
    }
    ASSERT_EQ(catalog()->createAlbum("A", VXExploreKey(), {}, &album), kVXNoErr);
    auto* node = new VXExploreSearchNode();
    ASSERT_EQ(catalog()->createSmartAlbum("S", VXExploreKey(), node, &smart), kVXNoErr);
    node->Release();
    VXFakeVolumeProvider volumes;
    VXVolumeInfo info;
    info.rootPath = volume;
    info.name = "volume";
    volumes.addVolume(info);
    VXVolumes::setProvider(&volumes);
    auto model = makeModel();
    const struct {
        VXExploreKey key;
        QImage badge;
        const char* what;
    } cases[] = {
        {volumeKey, model->volumeBadge(), "volume"},
        {catalogued, model->catalogedFolderBadge(), "catalogued"},
        {plain, model->folderBadge(), "plain"},
        {album, model->albumBadge(), "album"},
        {smart, model->smartAlbumBadge(), "smart album"},
        {keyOf(photoPath(0)), QImage(), "photo"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(model->overlayForItem(c.key) == c.badge) << c.what;
    VXVolumes::setProvider(nullptr);
    model->shutdown();
}

TEST(PendingKeyStack, OnlyTheFirstPushFindsItEmpty) {
    BRPendingKeyStack stack;
    const VXExploreKey a("a"), b("b");
    EXPECT_TRUE(stack.push(a));
    EXPECT_FALSE(stack.push(b));
    EXPECT_EQ(stack.firstKey(), a);
    stack.pop();
    EXPECT_EQ(stack.firstKey(), a);
    stack.pop();
    EXPECT_TRUE(stack.isEmpty());
    EXPECT_EQ(stack.firstKey(), a); // cleared by the pop that finds it empty
    stack.pop();
    EXPECT_FALSE(stack.firstKey().isValid());
    EXPECT_TRUE(stack.push(b));
    EXPECT_EQ(stack.firstKey(), b);
}

} // namespace
