// Preview-service jobs: files and documents rendered on the service's
// threads, fitted, colour-converted (with the photo's saved settings when
// the job names it), cancelled, and reported exactly once with their
// document.

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <map>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "vx/core/VXProgress.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/framework/VXNDService.h"
#include "file_fixture.h"
#include "raw_brackets.h"
#include "vx/rawprocessing/VXLumoraRawData.h"

namespace {

struct Outcome {
    int32_t jobID = -1;
    bool cancelled = false;
    // A code that no test expects, so a job that was never reported cannot pass for a success.
    VXResult result = -12345;
    int width = 0;
    int height = 0;
    int transparency = 0;
    // Counts the callbacks of one job, so that a second report shows instead of just overwriting
    // the first.
    int calls = 0;
};

// Collects what the callbacks report, by job.
class Collector {
public:
    // The callback holds a plain pointer to this collector, which must therefore outlive the jobs.
    // It runs on the service's threads, hence the lock around the map.
    VXPreviewSvcJobDoneCallback callback() {
        return [this](const VXPreviewSvcJobResult& r) {
            std::lock_guard<std::mutex> guard(mLock);
            Outcome& o = mOutcomes[r.jobID];
            o.jobID = r.jobID;
            o.cancelled = r.cancelled;
            o.result = r.result;
            ++o.calls;
            // Only sizes and transparency are copied out and the image is not retained, so nothing
            // here depends on how long the result's images live. Without an image the sizes stay
            // 0, which the tests read as "no picture".
            if (!r.images.empty()) {
                o.width = VXImageGetWidth(r.images.front());
                o.height = VXImageGetHeight(r.images.front());
                o.transparency = VXImageGetTransparency(r.images.front());
            }
            mDone.notify_all();
        };
    }
    // The predicate looks in the map under the lock, so a callback that came before the wait is
    // not missed. After 30 seconds without one, the lookup adds and returns a default Outcome:
    // result -12345 and calls 0.
    Outcome wait(int32_t id) {
        std::unique_lock<std::mutex> guard(mLock);
        mDone.wait_for(guard, std::chrono::seconds(30), [&] { return mOutcomes.count(id) > 0; });
        return mOutcomes[id];
    }
    // Hands out a copy made under the lock, so callers can walk through it while further callbacks
    // arrive.
    std::map<int32_t, Outcome> all() {
        std::lock_guard<std::mutex> guard(mLock);
        return mOutcomes;
    }

private:
    std::mutex mLock;
    std::condition_variable mDone;
    std::map<int32_t, Outcome> mOutcomes;
};

// Gives each test a service of its own, not the shared instance. The jobs' callbacks point into
// the collector, so TearDown shuts the service down before the fixture's members are destroyed.
class PreviewJobs : public ::testing::Test {
protected:
    void SetUp() override {
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        ASSERT_EQ(svc->resume(), kVXNoErr);
    }
    void TearDown() override {
        svc->shutdown();
        svc->Release();
    }
    // Returns the parameters with one reference that belongs to the caller. queue() gives it back;
    // a test that passes them elsewhere must call Release itself. Tests that need another callback
    // replace the collector's after this call.
    VXPreviewSvcParams* params(const QString& url, uint32_t flags, QSize size = QSize()) {
        auto* p = new VXPreviewSvcParams;
        p->setUrl(VXQtPath(url));
        p->setFlags(flags);
        p->setHighQualityThumbnailSize(size);
        p->setUserRequestID("test");
        p->setPriority(120);
        p->setJobDoneCallback(collector.callback());
        return p;
    }
    // Queues the job and drops the caller's reference, so p must not be used afterwards; the job
    // may still be waiting then. The check is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    int32_t queue(VXPreviewSvcParams* p) {
        int32_t id = -1;
        EXPECT_EQ(svc->queueJob(p, &id), kVXNoErr);
        p->Release();
        return id;
    }
    VXPreviewSvc* svc = nullptr;
    Collector collector;
};

} // namespace

TEST_F(PreviewJobs, FilesAreRenderedIntoTheThumbnailBoxOrLoadedWhole) {
    struct Row {
        const char* file;
        uint32_t flags;
        QSize box;
        int maxSide; // 0: the file's own size
        bool keepsAlpha;
    };
    const Row rows[] = {
        {"cat.jpg", kVXPreviewJobRenderPhoto | kVXPreviewJobHighQuality, QSize(350, 350), 350, false},
        {"cat.jpg", kVXPreviewJobRenderPhoto, QSize(120, 120), 120, false},
        {"gimp-rgba8.psd", kVXPreviewJobRenderPhoto | kVXPreviewJobHighQuality, QSize(64, 64), 64, false},
        {"gimp-rgba8.psd", kVXPreviewJobLoadImage, QSize(), 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        // The file is decoded here as well, to learn its full size without relying on the service.
        VXDocOwner doc;
        ASSERT_EQ(
            VXImageFormatCreateDocFromFile(QFile::encodeName(testfiles::imageFixture(r.file)).constData(),
                                           nullptr, nullptr, doc.out()),
            kVXNoErr);
        const VXRect bounds = VXDocGetBounds(doc);
        const int fullW = bounds.width, fullH = bounds.height;
        const Outcome o = collector.wait(queue(params(testfiles::imageFixture(r.file), r.flags, r.box)));
        ASSERT_EQ(o.result, kVXNoErr);
        EXPECT_FALSE(o.cancelled);
        EXPECT_EQ(o.calls, 1);
        if (r.maxSide == 0) {
            EXPECT_EQ(o.width, fullW);
            EXPECT_EQ(o.height, fullH);
        } else {
            // The longer side fills the box, but a small photo is not enlarged: a 96 x 64 photo in
            // a box of 350 stays 96 wide, min(350, 96). The ratio check that follows allows for
            // rounding: 50 x 33 gives 1.515 against 1.5, well within 2 / 33.
            EXPECT_EQ(std::max(o.width, o.height), std::min(r.maxSide, std::max(fullW, fullH)));
            // The aspect ratio is kept to within a pixel.
            EXPECT_NEAR(double(o.width) / o.height, double(fullW) / fullH, 2.0 / std::min(o.width, o.height));
        }
        // Rendering to a thumbnail flattens the transparency, while loading the image whole keeps
        // it.
        EXPECT_EQ(o.transparency > 0, r.keepsAlpha);
    }
}

TEST_F(PreviewJobs, BadInputIsRefusedOrReportedAsAFailureNeverAsAnImage) {
    // Any value but -1 will do: a refused job must overwrite the id with -1, so that callers do
    // not wait for a job that does not exist.
    int32_t id = 99;
    EXPECT_EQ(svc->queueJob(nullptr, &id), kVXErrNullObject);
    EXPECT_EQ(id, -1);
    // Neither a path nor a document is set, so there is nothing to render and the job is refused
    // at once.
    auto* empty = new VXPreviewSvcParams;
    EXPECT_EQ(svc->queueJob(empty, &id), kVXErrBadArgument);
    // A refusal leaves the caller's reference with the caller.
    empty->Release();

    // The random name keeps test runs that overlap out of each other's folder.
    const QString dir = QDir::tempPath() + "/pj-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(dir);
    QFile junk(dir + "/junk.jpg");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("\xFF\xD8\xFF\xE0 not really a jpeg");
    junk.close();
    // Both paths are accepted by queueJob, as queue() checks; the missing file and the undecodable
    // one come to light only when the job runs, so the error has to arrive through the callback.
    for (const QString& path : {dir + "/missing.png", dir + "/junk.jpg"}) {
        SCOPED_TRACE(path.toStdString());
        const Outcome o = collector.wait(queue(params(path, kVXPreviewJobLoadImage)));
        EXPECT_NE(o.result, kVXNoErr);
        EXPECT_FALSE(o.cancelled);
        EXPECT_EQ(o.width, 0) << "no image for a failed job";
    }
    QDir(dir).removeRecursively();
}

TEST_F(PreviewJobs, CancelledJobsReportCancelledOnceAndUnknownIdsAreRefused) {
    // Paused: the jobs wait, so a cancel always finds them.
    svc->pause();
    const int32_t a =
        queue(params(testfiles::imageFixture("cat.jpg"), kVXPreviewJobRenderPhoto, QSize(200, 200)));
    const int32_t b =
        queue(params(testfiles::imageFixture("cat.jpg"), kVXPreviewJobRenderPhoto, QSize(200, 200)));
    EXPECT_NE(a, b);
    // Two requests for the same file and box remain two jobs with ids of their own; they are not
    // merged.
    EXPECT_EQ(svc->jobCount(), 2);
    EXPECT_EQ(svc->cancelJob(a), kVXNoErr);
    // The service is still paused here, so this wait ends only because cancellations are reported
    // during a pause.
    const Outcome ca = collector.wait(a);
    EXPECT_TRUE(ca.cancelled);
    EXPECT_EQ(ca.result, kVXErrCancelled);
    EXPECT_EQ(ca.width, 0);
    EXPECT_EQ(collector.all().count(b), 0u) << "a paused service runs nothing but cancellations";
    svc->resume();
    const Outcome cb = collector.wait(b);
    EXPECT_EQ(cb.result, kVXNoErr);
    // The callback may come before the service has finished with the job. Waiting until no job is
    // left makes sure that the cancel below meets an id that is over, not one that is just ending.
    ASSERT_TRUE(svc->waitForJobs(10000));
    EXPECT_EQ(svc->cancelJob(b), kVXErrNotFound);
    EXPECT_EQ(svc->cancelJob(12345), kVXErrNotFound);
    // Covers the cancelled job and the rendered one: the refused cancels must not have caused a
    // second report.
    for (const auto& [id, o] : collector.all())
        EXPECT_EQ(o.calls, 1) << id;
}

TEST_F(PreviewJobs, ShutdownReportsEveryWaitingJobAndRefusesNewOnes) {
    // Paused, so all five jobs are still waiting when the shutdown comes.
    svc->pause();
    std::vector<int32_t> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(queue(params(testfiles::imageFixture("cat.jpg"), kVXPreviewJobRenderPhoto)));
    // TearDown shuts the service down again, so a second shutdown has to be harmless.
    svc->shutdown();
    for (int32_t id : ids)
        EXPECT_TRUE(collector.wait(id).cancelled);
    auto* p = params(testfiles::imageFixture("cat.jpg"), kVXPreviewJobRenderPhoto);
    int32_t id = 0;
    // The id goes from 0 to -1, as with any refused job. queue() is not used here because it
    // expects success.
    EXPECT_EQ(svc->queueJob(p, &id), kVXErrCatalogUnavailable);
    EXPECT_EQ(id, -1);
    p->Release();
}

TEST_F(PreviewJobs, AnOpenDocumentIsRenderedWithoutItsFileAndLeftUnchanged) {
    VXDocOwner doc;
    ASSERT_EQ(
        VXImageFormatCreateDocFromFile(QFile::encodeName(testfiles::imageFixture("cat.jpg")).constData(),
                                       nullptr, nullptr, doc.out()),
        kVXNoErr);
    // Kept only to compare the pointer after the job; the document still owns the image.
    VXImageRef composite = VXDocGetCompositeImage(doc);
    auto* p = new VXPreviewSvcParams;
    // No path is set: the document alone is the source of the picture.
    p->setDocument(doc);
    p->setHighQualityThumbnailSize(QSize(50, 50));
    // Converting to another profile changes pixels, so the job has to work on an image of its own;
    // the pointer check at the end shows that the document's composite was not replaced.
    p->setDisplayTransforms({"Adobe RGB (1998)"});
    p->setFlags(kVXPreviewJobRenderPhoto | kVXPreviewJobHighQuality);
    p->setJobDoneCallback(collector.callback());
    const Outcome o = collector.wait(queue(p));
    ASSERT_EQ(o.result, kVXNoErr);
    EXPECT_EQ(std::max(o.width, o.height), 50);
    // The document keeps its own composite.
    EXPECT_EQ(VXDocGetCompositeImage(doc), composite);
}

TEST_F(PreviewJobs, TheDisplayProfileConvertsTheColours) {
    // The same file through a wider display space gives other numbers; a
    // display name that resolves to nothing is passed over.
    auto* p = params(testfiles::imageFixture("cat8.png"), kVXPreviewJobLoadImage);
    // Guards the images and results below, since the two jobs may end on different threads at the
    // same time.
    std::mutex m;
    p->setDisplayTransforms({"no such display profile", "Adobe RGB (1998)"});
    VXImageOwner wide, narrow;
    VXPreviewSvcJobResult wideResult, narrowResult;
    // Takes the place of the collector's callback that params() set. The image is retained because
    // it is read after the callback has returned.
    p->setJobDoneCallback([&](const VXPreviewSvcJobResult& r) {
        std::lock_guard<std::mutex> g(m);
        if (!r.images.empty()) wide.reset(VXImageRetain(r.images.front()));
        wideResult.colorProfileICC = r.colorProfileICC;
        wideResult.displayProfile = r.displayProfile;
    });
    // The same request without display names, so any difference in pixels comes from the
    // conversion.
    auto* q = params(testfiles::imageFixture("cat8.png"), kVXPreviewJobLoadImage);
    q->setJobDoneCallback([&](const VXPreviewSvcJobResult& r) {
        std::lock_guard<std::mutex> g(m);
        if (!r.images.empty()) narrow.reset(VXImageRetain(r.images.front()));
        narrowResult.colorProfileICC = r.colorProfileICC;
        narrowResult.displayProfile = r.displayProfile;
    });
    queue(p);
    queue(q);
    // The collector hears nothing of these jobs, so this wait is what makes the locals complete.
    // They are captured by reference and must not be read, or go out of scope, before both
    // callbacks are done.
    ASSERT_TRUE(svc->waitForJobs(20000));
    ASSERT_TRUE(wide && narrow);
    // Each result says which profile its pixels are in: the display's that
    // resolved, else the photo's own (sRGB for a file without one).
    EXPECT_EQ(wideResult.displayProfile, "Adobe RGB (1998)");
    EXPECT_TRUE(narrowResult.displayProfile.isEmpty());
    // If the data cannot be read the profile stays null, which the assertion below catches before
    // the comparison.
    const auto profileOf = [](const QByteArray& icc) {
        VXColorProfileRef profile = nullptr;
        VXColorProfileCreateWithICCData(icc.constData(), size_t(icc.size()), &profile);
        return VXColorProfileOwner(profile);
    };
    VXColorProfileOwner adobe, srgb;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, adobe.out()), kVXNoErr);
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()), kVXNoErr);
    VXColorProfileOwner wideProfile = profileOf(wideResult.colorProfileICC);
    VXColorProfileOwner narrowProfile = profileOf(narrowResult.colorProfileICC);
    ASSERT_TRUE(wideProfile.get() && narrowProfile.get());
    EXPECT_TRUE(VXColorProfileEqual(wideProfile.get(), adobe.get()));
    EXPECT_TRUE(VXColorProfileEqual(narrowProfile.get(), srgb.get()));
    ASSERT_EQ(VXImageGetWidth(wide), VXImageGetWidth(narrow));
    // A corner of at most 32 x 32 pixels is enough to see a conversion, and the minimum keeps the
    // read inside smaller pictures.
    const int32_t w = std::min(32, VXImageGetWidth(wide)), h = std::min(32, VXImageGetHeight(wide));
    const VXRect rect{0, 0, w, h};
    const int planes = 3;
    // Room for three planes at the image's sample size: 32 x 32 x 3 is 3072 bytes at 8 bits and
    // twice that at 16.
    const size_t bytes = size_t(w) * h * planes * size_t(VXImageGetPlaneBytes(wide));
    std::vector<uint8_t> a(bytes), b(bytes);
    ASSERT_EQ(VXImageRead2(wide, rect, 0, planes - 1, a.data(), 0, 0), kVXNoErr);
    ASSERT_EQ(VXImageRead2(narrow, rect, 0, planes - 1, b.data(), 0, 0), kVXNoErr);
    EXPECT_NE(a, b) << "the display profile changed nothing";
}

// A client's queued jobs: no more of them run at once than its limit, none
// while it is paused; they take new priorities by key, are cancelled by
// client and path, and every end reaches the listeners with its request id.
TEST_F(PreviewJobs, ClientsKeepToTheirLimitAndPauseAndListenersHearEveryEnd) {
    // Notes the end of every job. The two preview notifications have to be overridden but play no
    // part in this test.
    struct Ends : IVXPreviewSvcListener {
        std::mutex lock;
        std::vector<VXPreviewSvcInfo> infos;
        void previewReady(const VXExploreKey&, int32_t) override {}
        void previewFailed(const VXExploreKey&, const VXQtPath&, VXResult) override {}
        void jobDone(const VXPreviewSvcInfo& info) override {
            std::lock_guard<std::mutex> guard(lock);
            infos.push_back(info);
        }
    } ends;
    // The service is given the address of a local object, so the listener has to be removed before
    // the test returns.
    svc->addListener(&ends);
    // Holds everything back until all four jobs are queued and changed. Otherwise the first job
    // could start before the others exist, and the order would no longer show the priorities.
    svc->pause();
    const int32_t client = svc->registerClient("limited");
    svc->setMaxThreadsForClient(client, 1);
    std::vector<VXExploreKey> order;
    std::mutex orderLock;
    std::atomic<int> running{0}, most{0};
    auto job = [&](const char* key, int32_t priority, const QString& url) {
        VXPreviewSvcParams* p = params(url, kVXPreviewJobRenderPhoto, QSize(64, 64));
        p->setClientID(client);
        p->setKey(VXExploreKey(key));
        p->setPriority(priority);
        // key is captured by value because it is a parameter of job(), gone by the time the
        // callback runs; the counters and the order belong to the test and are captured by
        // reference.
        p->setJobDoneCallback([&, key](const VXPreviewSvcJobResult& r) {
            // The increment returns the new count, so of two callbacks that overlap at least one
            // sees 2, and most keeps the highest count seen.
            const int now = ++running;
            most = std::max(most.load(), now);
            if (!r.cancelled) {
                std::lock_guard<std::mutex> guard(orderLock);
                order.push_back(VXExploreKey(key));
            }
            --running;
        });
        return queue(p);
    };
    // Job c needs a path of its own: the cancel further down goes by client and path, and with the
    // shared fixture path it would hit a, b and d as well.
    const QString other =
        QDir::temp().filePath("preview-client-" + QUuid::createUuid().toString(QUuid::Id128) + ".jpg");
    ASSERT_TRUE(QFile::copy(testfiles::imageFixture("cat.jpg"), other));
    job("a", 1, testfiles::imageFixture("cat.jpg"));
    job("b", 2, testfiles::imageFixture("cat.jpg"));
    job("c", 3, other);
    job("d", 4, testfiles::imageFixture("cat.jpg"));
    // Lifts a from the lowest priority to the highest: the waiting jobs are then a at 10, d at 4,
    // c at 3 and b at 2.
    EXPECT_EQ(svc->setJobPriority(VXExploreKey("a"), client, 10), kVXNoErr);
    EXPECT_EQ(svc->setJobPriority(VXExploreKey("a"), client + 1, 10), kVXErrNotFound); // not that client's
    EXPECT_EQ(svc->cancelJobByClientID(client, VXQtPath(other)), kVXNoErr);
    // The client is paused before the service resumes; the other way round a job could start in
    // between.
    svc->pauseByClient(client);
    svc->resume();
    // False means that jobs were left when the time ran out, here because their client is still
    // paused.
    ASSERT_FALSE(svc->waitForJobs(300)) << "a paused client's jobs wait";
    svc->resumeByClient(client);
    ASSERT_TRUE(svc->waitForJobs(20000));
    // Once the listener is removed and no job is left, the notes in ends can be read without
    // taking its lock.
    svc->removeListener(&ends);
    QFile::remove(other);
    // Highest priority first: a, d, b. Job c was cancelled, so its callback came but left no entry
    // here.
    EXPECT_EQ(order, (std::vector<VXExploreKey>{VXExploreKey("a"), VXExploreKey("d"), VXExploreKey("b")}));
    EXPECT_EQ(most.load(), 1);
    // One notification for each job, the cancelled one included.
    ASSERT_EQ(ends.infos.size(), 4u);
    int cancelled = 0;
    for (const VXPreviewSvcInfo& info : ends.infos) {
        EXPECT_EQ(info.userRequestID, "test");
        EXPECT_EQ(info.clientID, client);
        cancelled += info.errorCode == kVXErrCancelled;
        if (info.errorCode == kVXErrCancelled) {
            EXPECT_EQ(info.key, VXExploreKey("c"));
        }
    }
    EXPECT_EQ(cancelled, 1);
}

namespace {

// Stands in for the application's renderer of saved settings: a photo
// named "edited" comes back as a solid colour of the preview's size.
class SolidProcessor : public IVXNDPresetProcessor {
public:
    // The GUID picks the outcome: "layered" copies the source, "edited" gives the solid colour,
    // and anything else is kVXErrNotFound, after which the job shows the photo's own pixels.
    VXResult createRenderedImage(VXNDApplyParams* params, VXImageRef* outImage) override {
        {
            std::lock_guard<std::mutex> guard(mLock);
            // Noted before any check, so that a render which then fails is recorded too. "off"
            // differs from an empty record, which means that lenses are corrected but the request
            // brought no data.
            mLens = params->lensCorrection ? params->lensData : QByteArray("off");
        }
        if (!params->sourceImage) return kVXErrNotFound;
        // "layered": the settings leave the pixels they were given as they are.
        if (params->photoGuid == QLatin1String("layered"))
            return VXImageCreateCopy(params->sourceImage, outImage);
        if (params->photoGuid != QLatin1String("edited")) return kVXErrNotFound;
        const VXRect b = VXImageGetBounds(params->sourceImage);
        QImage solid(b.width, b.height, QImage::Format_RGB888);
        solid.fill(QColor(10, 200, 30));
        VXImageRef memory = nullptr;
        // The stride is passed because QImage pads its rows to four bytes: a row of 50 RGB pixels
        // is 150 bytes in 152. Only a copy leaves this method, so the result does not hang on
        // solid's pixels, which go with it.
        if (VXResult err = VXImageCreateMemory(b, 8, 3, kVXColorSpaceRGB, 0, solid.bits(),
                                               solid.bytesPerLine(), &memory))
            return err;
        const VXResult err = VXImageCreateCopy(memory, outImage);
        VXImageRelease(memory);
        return err;
    }
    // The lens record the last render was handed ("off" while lenses are
    // not corrected).
    QByteArray lastLens() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mLens;
    }

private:
    // Mutable, so that the const getter can take the lock.
    mutable std::mutex mLock;
    QByteArray mLens;
};

} // namespace

// A job hands its document to its callback: the photo decoded whole when
// it is to keep it, else a document of its preview; a job that names the
// photo's GUID shows the photo with its saved edit settings (unless it
// asks for the photo's own pixels).
TEST_F(PreviewJobs, JobsHandBackTheirDocumentAndShowSavedSettings) {
    const QString settingsDir = testfiles::tempRoot("ndservice");
    auto* ndParams = new VXNDServiceParams();
    ndParams->setDatabaseLocation(VXQtPath(settingsDir, true));
    // The test keeps its own reference until the end, because it asks the processor which lens
    // record was used after the renders.
    auto* processor = new SolidProcessor();
    ndParams->setPresetProcessor(processor);
    ASSERT_EQ(VXNDService::initialize(ndParams), kVXNoErr);
    ndParams->Release();

    struct Seen {
        QSize docSize, imageSize;
        QRgb centre = 0;
        bool hasDoc = false;
    };
    std::mutex lock;
    std::condition_variable done;
    std::map<int32_t, Seen> seen;
    // Queues one job, waits for it and returns plain values copied in the callback. If no callback
    // comes within 30 seconds the result is a default Seen without a document. An empty GUID
    // stands for a photo without saved settings.
    const auto run = [&](bool retain, const QString& guid, VXPreviewSvcComputeStep step = {},
                         QString path = QString(), bool applySettings = true, const QByteArray& lens = {}) {
        if (path.isEmpty()) path = testfiles::imageFixture("cat.jpg");
        auto* p = new VXPreviewSvcParams;
        p->setLensCorrection(lens);
        // Added on every run, with an empty function when the caller gave no step, so the service
        // has to cope with a step that holds nothing to call.
        p->addComputeStep(kVXPreviewComputeBeforeSettings, false, std::move(step));
        p->setUrl(VXQtPath(path));
        p->setFlags(kVXPreviewJobRenderPhoto | kVXPreviewJobHighQuality);
        p->setHighQualityThumbnailSize(QSize(100, 100));
        p->setRetainVXDoc(retain);
        p->setPhotoGUID(guid);
        p->setApplySavedSettings(applySettings);
        p->setJobDoneCallback([&](const VXPreviewSvcJobResult& r) {
            std::lock_guard<std::mutex> guard(lock);
            Seen s;
            s.hasDoc = r.doc != nullptr;
            // The document is only measured inside the callback and not retained, so no reference
            // is left over.
            if (r.doc) {
                const VXRect b = VXDocGetBounds(r.doc);
                s.docSize = QSize(b.width, b.height);
            }
            if (!r.images.empty()) {
                const VXRect b = VXImageGetBounds(r.images.front());
                s.imageSize = QSize(b.width, b.height);
                uint8_t px[4] = {};
                VXImageRead2(r.images.front(), VXRect{b.width / 2, b.height / 2, 1, 1}, 0, 1, px, 0, 0);
                s.centre = qRgb(px[0], px[1], px[2]);
            }
            seen[r.jobID] = s;
            done.notify_all();
        });
        int32_t id = -1;
        EXPECT_EQ(svc->queueJob(p, &id), kVXNoErr);
        p->Release();
        std::unique_lock<std::mutex> guard(lock);
        done.wait_for(guard, std::chrono::seconds(30), [&] { return seen.count(id) > 0; });
        return seen[id];
    };
    // Read by Qt, which gives the file's true size independently of the code under test.
    const QImage file(testfiles::imageFixture("cat.jpg"));
    const Seen whole = run(true, QString());
    ASSERT_TRUE(whole.hasDoc);
    EXPECT_EQ(whole.docSize, file.size());
    const Seen preview = run(false, QString());
    ASSERT_TRUE(preview.hasDoc);
    // Without retaining, the document is built from the fitted picture, so the two sizes agree and
    // stay within the box of 100.
    EXPECT_EQ(preview.docSize, preview.imageSize);
    EXPECT_LE(std::max(preview.docSize.width(), preview.docSize.height()), 100);
    const Seen edited = run(false, "edited");
    // The processor draws at the size of the image it was given, so equal sizes show that it
    // received the fitted photo.
    EXPECT_EQ(edited.imageSize, preview.imageSize);
    // The renderer's solid green, not the cat.
    EXPECT_NEAR(qRed(edited.centre), 10, 2);
    EXPECT_NEAR(qGreen(edited.centre), 200, 2);
    EXPECT_NE(edited.centre, preview.centre);
    const Seen other = run(false, "not-edited");
    // The processor finds nothing for this GUID, and the job still succeeds with the photo's own
    // pixels.
    EXPECT_EQ(other.centre, preview.centre);
    // The request's lens-correction record (the catalog's) reaches the
    // render of the settings while lenses are corrected, and only then.
    run(false, "edited", {}, QString(), true, QByteArray("lens record"));
    EXPECT_EQ(processor->lastLens(), QByteArray("lens record"));
    // The switch belongs to the class and not to one service, so it would carry over to later
    // tests; it is turned on again below.
    VXPreviewSvc::setApplyLensCorrection(false);
    run(false, "edited", {}, QString(), true, QByteArray("lens record"));
    EXPECT_EQ(processor->lastLens(), QByteArray("off"));
    VXPreviewSvc::setApplyLensCorrection(true);
    run(false, "edited");
    // An empty record and not "off": correction is on again, and the record of the earlier run did
    // not stick.
    EXPECT_EQ(processor->lastLens(), QByteArray());
    // A caller that renders the settings itself gets the photo's pixels.
    const Seen own = run(false, "edited", {}, QString(), false);
    EXPECT_EQ(own.imageSize, preview.imageSize);
    EXPECT_EQ(own.centre, preview.centre);
    // A compute step runs before the saved settings are looked up: the
    // settings it makes (here: the photo it names) are the ones shown.
    const Seen stepped = run(false, "not-edited", [](VXPreviewSvcParams* params, bool, VXProgress*) {
        // The new GUID must be in place before the settings are looked up; a step that ran later
        // would leave the photo unedited.
        params->setPhotoGUID(QStringLiteral("edited"));
        return VXResult(kVXNoErr);
    });
    EXPECT_EQ(stepped.centre, edited.centre);
    // A failing step leaves the job rendering on; a cancelled one ends it.
    const Seen failed = run(false, "not-edited", [](VXPreviewSvcParams*, bool, VXProgress*) {
        return VXResult(kVXErrUnreadable);
    });
    EXPECT_EQ(failed.centre, preview.centre);

    // A layered photo's composite shows its settings already: they go onto
    // its layer. Its layer red, its composite blue.
    const QString layeredPath = settingsDir + "/merged.vxphoto";
    {
        // Smaller than the box of 100, so the picture comes back unscaled at 64 x 48.
        const VXRect b{0, 0, 64, 48};
        // Returns an image that the caller has to release. It is a copy, so it stays valid after
        // the QImage and its pixels are gone.
        auto solid = [&](QColor c) {
            QImage image(b.width, b.height, QImage::Format_RGB888);
            image.fill(c);
            VXImageRef memory = nullptr, copy = nullptr;
            EXPECT_EQ(VXImageCreateMemory(b, 8, 3, kVXColorSpaceRGB, 0, image.bits(), image.bytesPerLine(),
                                          &memory),
                      kVXNoErr);
            EXPECT_EQ(VXImageCreateCopy(memory, &copy), kVXNoErr);
            VXImageRelease(memory);
            return copy;
        };
        VXDocRef doc = VXDocCreateWithParams(b, kVXColorSpaceRGB, 8, 3, 1, 72.0, 72.0);
        ASSERT_TRUE(doc);
        VXLayerRef layer = VXDocAddLayerParams(doc, "merge", b, 1, 0, 0, -1);
        ASSERT_TRUE(layer);
        VXImageRef red = solid(QColor(220, 20, 20)), blue = solid(QColor(20, 20, 220));
        ASSERT_EQ(VXLayerSetImage(layer, red), kVXNoErr);
        VXDocSetCompositeImage(doc, blue);
        // The layer and the document go on using the images, so only the test's own references are
        // dropped here.
        VXImageRelease(red);
        VXImageRelease(blue);
        ASSERT_EQ(VXImageFormatSaveDoc(QFile::encodeName(layeredPath).constData(), kVXImageFormatVXPhoto,
                                       nullptr, doc, nullptr),
                  kVXNoErr);
        VXDocRelease(doc);
    }
    const Seen unedited = run(false, "layered", {}, layeredPath);
    EXPECT_EQ(unedited.imageSize, QSize(64, 48));
    // The composite's red is 20 and the layer's 220, so the limit of 60 here and 180 below tell
    // clearly which of the two was shown.
    EXPECT_LT(qRed(unedited.centre), 60u) << "without settings the composite shows";
    // Until now the settings service had nothing stored for this photo. The stored bytes are of no
    // interest to the processor; what counts is that settings exist.
    ASSERT_EQ(
        VXNDService::sharedInstance()->setSettingForPhoto("layered", QByteArray("look"), "Process", "test"),
        kVXNoErr);
    const Seen layered = run(false, "layered", {}, layeredPath);
    // For this GUID the processor returns its source unchanged, so red can only mean that it was
    // handed the layer.
    EXPECT_GT(qRed(layered.centre), 180u) << "the settings render over the layer, not the composite";

    auto* cancelled = new VXPreviewSvcParams;
    cancelled->setUrl(VXQtPath(testfiles::imageFixture("cat.jpg")));
    cancelled->setJobDoneCallback(collector.callback());
    // Unlike the failing step above, this code ends the job: it is reported once, as cancelled,
    // instead of rendering on.
    cancelled->addComputeStep(
        kVXPreviewComputeBeforeSettings, false,
        [](VXPreviewSvcParams*, bool, VXProgress*) { return VXResult(kVXErrCancelled); });
    const Outcome o = collector.wait(queue(cancelled));
    EXPECT_TRUE(o.cancelled);
    EXPECT_EQ(o.result, kVXErrCancelled);
    EXPECT_EQ(o.calls, 1);
    VXNDService::sharedInstance()->shutdown();
    VXNDService::setSharedInstance(nullptr);
    // Comes after the settings service has shut down and been dropped, as the last use of the
    // processor here.
    processor->Release();
}

namespace {

// Stands in for the application's renderer of saved settings and notes the
// match reference it was handed (its size; empty: none).
class MatchRecorder : public IVXNDPresetProcessor {
public:
    // Every render overwrites the noted size, and one without a reference sets it back to the
    // empty QSize, so a size from an earlier render cannot linger.
    VXResult createRenderedImage(VXNDApplyParams* params, VXImageRef* outImage) override {
        {
            std::lock_guard<std::mutex> guard(mLock);
            mSeen = params->matchReference ? QSize(VXImageGetWidth(params->matchReference),
                                                   VXImageGetHeight(params->matchReference))
                                           : QSize();
            // Lets the test tell a render that got no reference from a render that did not happen.
            ++mRenders;
        }
        if (!params->sourceImage) return kVXErrNotFound;
        return VXImageCreateCopy(params->sourceImage, outImage);
    }
    QSize seen() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mSeen;
    }
    int renders() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mRenders;
    }

private:
    mutable std::mutex mLock;
    QSize mSeen;
    int mRenders = 0;
};

// A JPEG of `size` in one colour (Qt's writer).
QByteArray solidJpeg(const QSize& size) {
    QImage image(size, QImage::Format_RGB888);
    image.fill(QColor(200, 120, 40));
    QByteArray bytes;
    // The buffer writes straight into bytes, which holds the finished JPEG once save returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// Changes the file in place. The metadata is read first because writing puts the whole set back,
// so entries that were not loaded would be lost. Exiv2 reports errors by throwing; they become
// false here, so that the caller's assertion reports them.
bool embedJpeg(const QString& path, const QByteArray& jpeg) {
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        // Works on the image's own Exif data, so the thumbnail set through it is included when the
        // metadata is written.
        Exiv2::ExifThumb thumb(image->exifData());
        thumb.setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
        image->writeMetadata();
    } catch (const Exiv2::AnyError&) {
        return false;
    }
    return true;
}

} // namespace

// A request whose settings follow a match reference (its switch on) has the
// render of those settings handed the raw photo's embedded picture, the
// camera's rendering that the edit module matches the tone to; with the
// switch off nothing is read, and a photo that is no raw has none to give.
TEST_F(PreviewJobs, TheRenderOfSavedSettingsGetsTheRawsEmbeddedPictureWhenTheRequestFollowsIt) {
    const QString folder = testfiles::tempRoot("matchref");
    auto* ndParams = new VXNDServiceParams();
    ndParams->setDatabaseLocation(VXQtPath(folder + "/settings", true));
    auto* processor = new MatchRecorder();
    ndParams->setPresetProcessor(processor);
    ASSERT_EQ(VXNDService::initialize(ndParams), kVXNoErr);
    ndParams->Release();
    // Without stored settings for "edited" there would be nothing to render, and the processor
    // would not be asked.
    ASSERT_EQ(
        VXNDService::sharedInstance()->setSettingForPhoto("edited", QByteArray("look"), "Process", "test"),
        kVXNoErr);

    const QString raw = folder + "/shot.dng";
    stng::testing::RawBracketSpec spec;
    spec.width = 64;
    spec.height = 48;
    // A ramp from 0.1 at the left edge to 0.1 + 0.8 x 63 / 64, about 0.89, at the right, so the
    // raw is neither flat nor at full scale.
    spec.light = [](int x, int, int) { return 0.1 + 0.8 * x / 64.0; };
    ASSERT_TRUE(stng::testing::writeCfaDng(raw.toStdString(), spec));
    // 40 x 30 differs from the raw's 64 x 48, so the size noted by the processor tells the
    // embedded picture from the raw itself.
    ASSERT_TRUE(embedJpeg(raw, solidJpeg(QSize(40, 30))));
    const QString jpeg = folder + "/photo.jpg";
    ASSERT_TRUE(QFile::copy(testfiles::imageFixture("cat.jpg"), jpeg));
    // The JPEG gets an embedded picture too. An empty size in its row then means that it was not
    // used, not that there was none.
    ASSERT_TRUE(embedJpeg(jpeg, solidJpeg(QSize(24, 16))));

    const struct {
        QString path;
        bool follows;
        QSize handed;
    } rows[] = {
        {raw, true, QSize(40, 30)},
        {raw, false, QSize()},
        {jpeg, true, QSize()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString() + (row.follows ? " follows" : " does not follow"));
        // The count before the job; exactly one more afterwards shows that the noted size belongs
        // to this row. That is why the check below is an ASSERT and comes before the size is
        // compared.
        const int before = processor->renders();
        auto* p = new VXPreviewSvcParams;
        p->setUrl(VXQtPath(row.path));
        p->setFlags(kVXPreviewJobRenderPhoto | kVXPreviewJobHighQuality);
        p->setHighQualityThumbnailSize(QSize(100, 100));
        p->setPhotoGUID(QStringLiteral("edited"));
        p->setUseMatchRef(row.follows);
        p->setJobDoneCallback(collector.callback());
        const Outcome o = collector.wait(queue(p));
        EXPECT_EQ(o.result, kVXNoErr);
        ASSERT_EQ(processor->renders(), before + 1) << "the saved settings were rendered";
        EXPECT_EQ(processor->seen(), row.handed);
    }
    VXNDService::sharedInstance()->shutdown();
    VXNDService::setSharedInstance(nullptr);
    processor->Release();
}

// A job waited for: its image and profile handed back; a cancel of the
// progress or the bound stops the wait, cancels the job and waits for its
// callback (nothing of it is left queued); a failed job gives its code and
// no image.
TEST_F(PreviewJobs, ARenderWaitedForEndsWithItsImageACancelTheBoundOrTheFailure) {
    struct Row {
        const char* name;
        QString path;
        bool paused;       // the service runs nothing, so only a cancel or the bound ends the wait
        bool cancel;       // the progress is cancelled before the wait
        int32_t waitMs;    // 0: no bound
        // -1 stands for any error, for the missing file, whose exact code is not fixed here.
        VXResult expected; // 0: an image
    };
    const QString missing = QDir::tempPath() + "/pj-missing-" + QUuid::createUuid().toString() + ".jpg";
    const Row rows[] = {
        {"rendered", testfiles::imageFixture("cat.jpg"), false, false, 0, kVXNoErr},
        {"cancelled", testfiles::imageFixture("cat.jpg"), true, true, 0, kVXErrCancelled},
        {"bound", testfiles::imageFixture("cat.jpg"), true, false, 300, kVXErrTimedOut},
        {"missing file", missing, false, false, 0, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.paused) svc->pause();
        VXProgressOwner progress;
        ASSERT_EQ(VXProgressCreate(progress.out()), kVXNoErr);
        // Cancelled before the wait starts, so renderAndWait has to notice a cancel that is
        // already there and not only one that arrives later.
        if (r.cancel) VXProgressCancel(progress.get());
        // Not passed through queue(), because renderAndWait queues the job itself; the reference
        // is given back right after the call.
        VXPreviewSvcParams* p = params(r.path, kVXPreviewJobRenderPhoto, QSize(64, 64));
        // Neither start value is empty: a call that fails must reset the image to null and clear
        // the profile, or a caller could take old contents for a result. The address is not a real
        // image and must not be used.
        VXImageRef image = reinterpret_cast<VXImageRef>(0x1);
        QByteArray icc = "stale";
        const VXResult err = svc->renderAndWait(p, progress.get(), r.waitMs, &image, &icc);
        p->Release();
        if (r.expected == -1)
            EXPECT_NE(err, kVXNoErr);
        else
            EXPECT_EQ(err, r.expected);
        // The job is over: its callback came, nothing is left queued.
        EXPECT_TRUE(svc->waitForJobs(5000));
        // Holds in the paused rows too: a job that was cancelled or ran out of time may not stay
        // queued to run after the resume.
        EXPECT_EQ(svc->jobCount(), 0);
        if (err == kVXNoErr) {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(std::max(VXImageGetWidth(image), VXImageGetHeight(image)), 64);
            EXPECT_FALSE(icc.isEmpty());
            // The returned image belongs to the caller.
            VXImageRelease(image);
        } else {
            EXPECT_EQ(image, nullptr);
            EXPECT_TRUE(icc.isEmpty());
        }
        // All rows share the fixture's service, and the next one may need it running.
        if (r.paused) svc->resume();
    }
}

// A job that asks for it hands back a raw photo's document with its
// photo-raw record (the raw through our stages, with the file's camera); its
// pictures are the ones a job without the record gives. Other photos get
// none.
TEST_F(PreviewJobs, ARawJobCarriesItsRecordOnlyWhenAskedAndShowsTheSamePicture) {
    const QString folder = testfiles::tempRoot("rawrecord");
    const QString raw = folder + "/shot.dng";
    stng::testing::RawBracketSpec spec;
    spec.width = 64;
    spec.height = 48;
    // Differs across both axes and between planes. Plane 1 runs from 0.2 to about 0.79 with x; the
    // others are scaled by 0.5 at the top to about 0.99 at the bottom, so swapped planes or a
    // flipped picture would not go unnoticed.
    spec.light = [](int x, int y, int plane) {
        return (0.2 + 0.6 * x / 64.0) * (plane == 1 ? 1.0 : 0.5 + y / 96.0);
    };
    ASSERT_TRUE(stng::testing::writeCfaDng(raw.toStdString(), spec));

    // Owns its document, so it can be moved but is not meant to be copied; run() therefore moves
    // it out of the map.
    struct Seen {
        VXDocOwner doc;
        std::vector<uint8_t> pixels;
        VXResult result = -1;
    };
    std::mutex lock;
    std::condition_variable done;
    std::map<int32_t, Seen> seen;
    const auto run = [&](const QString& path, bool record) {
        auto* p = new VXPreviewSvcParams;
        p->setUrl(VXQtPath(path));
        p->setFlags(kVXPreviewJobRenderPhoto | kVXPreviewJobHighQuality |
                    (record ? kVXPreviewJobAttachRawData : 0));
        p->setHighQualityThumbnailSize(QSize(200, 200));
        p->setRetainVXDoc(true);
        p->setJobDoneCallback([&](const VXPreviewSvcJobResult& r) {
            std::lock_guard<std::mutex> guard(lock);
            Seen& s = seen[r.jobID];
            s.result = r.result;
            // Retained because the test examines the document, and the record attached to it, long
            // after the callback has returned.
            if (r.doc) s.doc.reset(VXDocRetain(r.doc));
            if (!r.images.empty()) {
                const VXRect b = VXImageGetBounds(r.images.front());
                // Room for three planes of up to two bytes a sample: 64 x 48 x 6 is 18432 bytes.
                // With 8-bit samples the rest keeps its zeros in both runs, so the comparison
                // still holds.
                s.pixels.resize(size_t(b.width) * size_t(b.height) * 3 * 2);
                VXImageRead2(r.images.front(), b, 0, 2, s.pixels.data(), 0, 0);
            }
            done.notify_all();
        });
        int32_t id = -1;
        EXPECT_EQ(svc->queueJob(p, &id), kVXNoErr);
        p->Release();
        std::unique_lock<std::mutex> guard(lock);
        done.wait_for(guard, std::chrono::seconds(60), [&] { return seen.count(id) > 0; });
        return std::move(seen[id]);
    };

    Seen plain = run(raw, false);
    ASSERT_EQ(plain.result, kVXNoErr);
    ASSERT_TRUE(plain.doc);
    EXPECT_EQ(VXDocGetRawRecord(plain.doc.get()), nullptr);
    Seen withRecord = run(raw, true);
    ASSERT_EQ(withRecord.result, kVXNoErr);
    ASSERT_TRUE(withRecord.doc);
    // Used without a reference of its own, so it is good only while the document lives; the end of
    // the test takes one before dropping the document.
    VXDocRawDataRef record = VXDocGetRawRecord(withRecord.doc.get());
    ASSERT_NE(record, nullptr);
    const auto* data = static_cast<const VXLumoraRawData*>(VXDocRawDataGetLumoraData(record));
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->image);
    // The record holds the raw at its own 64 x 48.
    EXPECT_EQ(VXImageGetWidth(data->image), 64);
    EXPECT_EQ(VXImageGetHeight(data->image), 48);
    EXPECT_TRUE(data->info.rawFile());
    EXPECT_NE(data->proxy, nullptr);
    // The camera comes from the file's metadata, so an empty name would mean that the record was
    // made without it.
    EXPECT_FALSE(data->lens.cameraModel.empty());
    // The record is beside what renders read: the raw data slot stays empty
    // and the picture is the same, byte for byte.
    EXPECT_EQ(VXDocGetRawData(withRecord.doc.get()), nullptr);
    // Two empty buffers would compare equal, so first make sure that there are pixels at all.
    ASSERT_FALSE(plain.pixels.empty());
    EXPECT_TRUE(plain.pixels == withRecord.pixels);

    // The flag is set for a photo that is no raw: the job succeeds all the same and simply carries
    // no record.
    Seen jpeg = run(testfiles::imageFixture("cat.jpg"), true);
    ASSERT_EQ(jpeg.result, kVXNoErr);
    ASSERT_TRUE(jpeg.doc);
    EXPECT_EQ(VXDocGetRawRecord(jpeg.doc.get()), nullptr);

    // The record lives as long as its last holder.
    VXDocRawDataRef kept = VXDocRawDataRetain(record);
    // Drops the document, and with it the document's hold on the record; from here on the
    // reference in kept is what keeps the image alive.
    withRecord.doc.reset();
    EXPECT_NE(static_cast<const VXLumoraRawData*>(VXDocRawDataGetLumoraData(kept))->image, nullptr);
    VXDocRawDataRelease(kept);
    // Without data no record is made, so a caller has nothing to release.
    EXPECT_EQ(VXDocRawDataCreate(nullptr, VXLumoraReleaseOpaque), nullptr);
}
