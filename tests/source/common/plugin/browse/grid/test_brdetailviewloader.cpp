// The detail view's loader over a real preview service and real files:
// results reach the listener on the GUI thread, fit requests are debounced,
// 100 % loads replace each other, and bad files end in an error.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <exiv2/exiv2.hpp>

#include <vector>

#include "brdetailviewloader.h"
#include "huge_images.h"
#include "qt_pump.h"
#include "vx/framework/VXPreviewSvc.h"

using scalora_test::pumpUntil;

namespace {

struct Call {
    QString what;
    VXExploreKey key;
    QSize size;
    bool guiThread = false;
};

class RecordingListener : public IDetailViewLoaderListener {
public:
    void onPreviewError(const VXExploreKey& key) override { add("error", key, nullptr); }
    void onPreviewNotSupported(const VXExploreKey& key) override { add("unsupported", key, nullptr); }
    void onPreviewReady(const VXExploreKey& key, const BRDetailViewLoadedPreview& job) override {
        add("ready", key, job.image);
    }
    void onEmbeddedJpegReady(const VXExploreKey& key, const BRDetailViewLoadedPreview& job) override {
        add("embedded", key, job.image);
    }
    std::vector<Call> calls;

private:
    void add(const char* what, const VXExploreKey& key, VXImageRef image) {
        calls.push_back({QString::fromLatin1(what), key,
                         image ? QSize(VXImageGetWidth(image), VXImageGetHeight(image)) : QSize(),
                         QThread::currentThread() == QCoreApplication::instance()->thread()});
    }
};

class DetailViewLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        ASSERT_EQ(svc->resume(), kVXNoErr);
        loader = std::make_unique<BRDetailViewLoader>(svc);
        loader->setListener(&listener);
    }
    void TearDown() override {
        loader.reset();
        svc->shutdown();
        svc->Release();
    }
    // A photo of a client folder: its key is its own path.
    VXExploreKey photo(const QString& name, int width = 600, int height = 400) {
        const QString path = dir.filePath(name);
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        EXPECT_TRUE(image.save(path, "JPEG"));
        return key(path);
    }
    static VXExploreKey key(const QString& path) {
        VXExploreKey k(path, VXExploreKey::kOriginClient, 2);
        return k;
    }
    bool waitForCalls(size_t count) {
        return pumpUntil([&] { return listener.calls.size() >= count; });
    }
    // Lets everything the service still does arrive.
    void settle() {
        ASSERT_TRUE(svc->waitForJobs(20000));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    VXPreviewSvc* svc = nullptr;
    RecordingListener listener;
    std::unique_ptr<BRDetailViewLoader> loader;
};

TEST_F(DetailViewLoaderTest, QuickImageThenFitRenderOnTheGuiThread) {
    const VXExploreKey k = photo("a.jpg", 1200, 800);
    bool queued = false;
    bool corrupt = true;
    ASSERT_EQ(loader->loadEmbeddedJpeg(k, 160, 120, true, &queued, &corrupt), kVXNoErr);
    EXPECT_TRUE(queued);
    EXPECT_FALSE(corrupt);
    ASSERT_TRUE(waitForCalls(1));

    loader->setRequestDelay(0);
    loader->start();
    ASSERT_EQ(loader->loadFit(k, 600, 600, true, true, &corrupt), kVXNoErr);
    ASSERT_TRUE(waitForCalls(2));
    settle();

    ASSERT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(listener.calls[0].what, "ready");
    EXPECT_EQ(listener.calls[0].size, QSize(160, 107));
    // The fit render keeps the photo's proportions at the requested fit.
    EXPECT_EQ(listener.calls[1].what, "ready");
    EXPECT_EQ(listener.calls[1].size, QSize(600, 400));
    for (const Call& call : listener.calls) {
        EXPECT_EQ(call.key, k);
        EXPECT_TRUE(call.guiThread);
    }
    EXPECT_EQ(loader->fitCount(), 1);
}

TEST_F(DetailViewLoaderTest, FastRunDecodesOnlyWhereTheUserStops) {
    std::vector<VXExploreKey> keys;
    for (int i = 0; i < 10; ++i)
        keys.push_back(photo(QString("run%1.jpg").arg(i)));
    // The user flips through ten photos before any request has waited its
    // delay: each new photo on screen drops the one before.
    for (const VXExploreKey& k : keys)
        ASSERT_EQ(loader->loadFit(k, 300, 300, true, true, nullptr), kVXNoErr);
    // A second request for a waiting photo does not queue it twice.
    ASSERT_EQ(loader->loadFit(keys.back(), 300, 300, true, false, nullptr), kVXNoErr);
    EXPECT_EQ(loader->queuedKeys(), QList<VXExploreKey>{keys.back()});

    loader->start();
    ASSERT_TRUE(waitForCalls(1));
    settle();
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].key, keys.back());
    EXPECT_EQ(listener.calls[0].what, "ready");
    EXPECT_EQ(loader->fitCount(), 1);
}

TEST_F(DetailViewLoaderTest, ActualPixelsLoadsFullSizeAndANewPhotoReplacesTheRunningJob) {
    const VXExploreKey first = photo("first.jpg", 900, 600);
    const VXExploreKey second = photo("second.jpg", 1500, 1000);
    ASSERT_EQ(svc->pause(), kVXNoErr);
    ASSERT_EQ(loader->loadActualPixels(first, nullptr), kVXNoErr);
    const int32_t job = loader->currentActualPixelsJob();
    EXPECT_GT(job, 0);
    // The same photo again while its job waits: nothing more is queued.
    ASSERT_EQ(loader->loadActualPixels(first, nullptr), kVXNoErr);
    EXPECT_EQ(loader->currentActualPixelsJob(), job);
    EXPECT_EQ(svc->jobCount(), 1);
    // Another photo cancels the first job.
    ASSERT_EQ(loader->loadActualPixels(second, nullptr), kVXNoErr);
    EXPECT_EQ(loader->currentActualPixelsKey(), second);
    ASSERT_EQ(svc->resume(), kVXNoErr);

    ASSERT_TRUE(waitForCalls(1));
    settle();
    ASSERT_EQ(listener.calls.size(), 1u); // the cancelled job reports nothing
    EXPECT_EQ(listener.calls[0].what, "ready");
    EXPECT_EQ(listener.calls[0].key, second);
    EXPECT_EQ(listener.calls[0].size, QSize(1500, 1000));
    EXPECT_TRUE(listener.calls[0].guiThread);
    EXPECT_EQ(loader->currentActualPixelsJob(), 0);
    EXPECT_EQ(loader->actualPixelsCount(), 1);
    // Done: the photo can be loaded at 100 % again.
    ASSERT_EQ(loader->loadActualPixels(second, nullptr), kVXNoErr);
    ASSERT_TRUE(waitForCalls(2));
}

// A fit box of half a huge photo (what the controller and the preflight ask
// for) is shrunk to the fit area bound, keeping its shape; the render of a
// 12000 x 8000 PNG (96 MP) fits that box, decoded reduced.
TEST_F(DetailViewLoaderTest, AFitBoxOfHalfAHugePhotoIsBoundedAndTheRenderFitsIt) {
    const struct {
        QSize box, bounded;
    } rows[] = {
        {QSize(1600, 1000), QSize(1600, 1000)},   {QSize(4096, 4096), QSize(4096, 4096)}, // exactly the bound
        {QSize(15000, 15000), QSize(4096, 4096)}, {QSize(6000, 4000), QSize(5016, 3344)}, {QSize(), QSize()},
    };
    for (const auto& r : rows) {
        const QSize bounded = BRDetailViewLoader::boundedFitSize(r.box);
        EXPECT_EQ(bounded, r.bounded) << r.box.width() << "x" << r.box.height();
        EXPECT_LE(int64_t(bounded.width()) * bounded.height(), BRDetailViewLoader::kMaxFitPixels);
    }
    const QString path = dir.filePath("huge.png");
    ASSERT_TRUE(scalora_test::writeHugePng(QFile::encodeName(path).toStdString(), 12000, 8000, 8, 2, 3));
    const VXExploreKey k = key(path);
    loader->setRequestDelay(0);
    loader->start();
    bool corrupt = true;
    ASSERT_EQ(loader->loadFit(k, 6000, 4000, true, true, &corrupt), kVXNoErr);
    EXPECT_FALSE(corrupt);
    ASSERT_TRUE(waitForCalls(1));
    settle();
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].what, "ready");
    EXPECT_EQ(listener.calls[0].size, QSize(5016, 3344));
}

// A 3:2 photo whose file embeds only a 160 x 120 EXIF thumbnail: the quick
// image may be that thumbnail, the fit render never is.
TEST_F(DetailViewLoaderTest, FitRenderIsNeverTheSmallEmbeddedThumbnail) {
    const VXExploreKey k = photo("thumbed.jpg", 1200, 800);
    QImage thumb(160, 120, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    const QString thumbPath = dir.filePath("thumb.jpg");
    ASSERT_TRUE(thumb.save(thumbPath, "JPEG"));
    QFile thumbFile(thumbPath);
    ASSERT_TRUE(thumbFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = thumbFile.readAll();
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(k.value()).toStdString());
        image->readMetadata();
        Exiv2::ExifThumb exifThumb(image->exifData());
        exifThumb.setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(bytes.constData()),
                                   long(bytes.size()));
        image->writeMetadata();
    } catch (const Exiv2::AnyError& e) {
        FAIL() << e.what();
    }
    loader->setRequestDelay(0);
    loader->start();
    ASSERT_EQ(loader->loadFit(k, 600, 600, true, true, nullptr), kVXNoErr);
    ASSERT_TRUE(waitForCalls(1));
    settle();
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].what, "ready");
    EXPECT_EQ(listener.calls[0].size, QSize(600, 400));
}

TEST_F(DetailViewLoaderTest, ARequestForAPhotoWhoseJobWaitsStartsNoSecondJob) {
    const VXExploreKey k = photo("twice.jpg");
    ASSERT_EQ(svc->pause(), kVXNoErr);
    loader->setRequestDelay(0);
    loader->start();
    ASSERT_EQ(loader->loadFit(k, 300, 300, true, false, nullptr), kVXNoErr);
    ASSERT_TRUE(pumpUntil([&] { return loader->fitJobKeys() == QList<VXExploreKey>{k}; }));
    EXPECT_EQ(loader->latestUserToken(), 1);
    // The photo comes on screen: its waiting job is raised, not repeated.
    ASSERT_EQ(loader->loadFit(k, 300, 300, true, true, nullptr), kVXNoErr);
    ASSERT_TRUE(pumpUntil([&] { return loader->queuedKeys().isEmpty(); }));
    loader->stop();                          // waits for the pass that took the request
    EXPECT_EQ(loader->latestUserToken(), 1); // no second job was made
}

TEST_F(DetailViewLoaderTest, InvalidKeysAreRefused) {
    bool corrupt = true;
    EXPECT_EQ(loader->loadFit(VXExploreKey(), 100, 100, true, true, &corrupt), kVXErrBadArgument);
    EXPECT_FALSE(corrupt);
    EXPECT_EQ(loader->loadActualPixels(VXExploreKey(), nullptr), kVXErrBadArgument);
    EXPECT_EQ(loader->loadEmbeddedJpeg(VXExploreKey(), 100, 100, false, nullptr, nullptr), kVXErrBadArgument);
}

// Files that go bad: each ends in one error for its photo, never a crash or
// a picture.
TEST_F(DetailViewLoaderTest, BadFilesEndInAnError) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> spoil; // after the request is queued
    };
    const std::vector<Case> cases = {
        {"deleted.jpg", [](const QString& path) { QFile::remove(path); }},
        {"replaced.jpg",
         [](const QString& path) {
             QFile::remove(path);
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("not a photo at all");
         }},
        {"truncated.jpg",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.resize(file.size() / 3);
         }},
        {"empty.jpg",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         }},
    };
    loader->setRequestDelay(0);
    loader->start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener.calls.clear();
        const VXExploreKey k = photo(c.name, 900, 600);
        ASSERT_EQ(svc->pause(), kVXNoErr);
        ASSERT_EQ(loader->loadActualPixels(k, nullptr), kVXNoErr);
        c.spoil(k.value());
        ASSERT_EQ(svc->resume(), kVXNoErr);
        ASSERT_TRUE(waitForCalls(1));
        ASSERT_EQ(loader->loadFit(k, 300, 300, true, false, nullptr), kVXNoErr);
        ASSERT_TRUE(waitForCalls(2));
        settle();
        ASSERT_EQ(listener.calls.size(), 2u);
        for (const Call& call : listener.calls) {
            EXPECT_NE(call.what, "ready");
            EXPECT_EQ(call.key, k);
            EXPECT_TRUE(call.guiThread);
        }
        EXPECT_EQ(loader->currentActualPixelsJob(), 0);
    }
}

TEST_F(DetailViewLoaderTest, StopDropsWaitingRequestsAndNothingArrivesAfterTheLoaderWent) {
    const VXExploreKey k = photo("gone.jpg");
    loader->start();
    ASSERT_EQ(loader->loadFit(k, 300, 300, true, true, nullptr), kVXNoErr);
    loader->stop();
    EXPECT_TRUE(loader->queuedKeys().isEmpty());
    ASSERT_EQ(loader->loadActualPixels(k, nullptr), kVXNoErr);
    loader.reset(); // the job's report finds no loader
    settle();
    EXPECT_TRUE(listener.calls.empty());
}

} // namespace
