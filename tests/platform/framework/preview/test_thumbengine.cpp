// The preview service's thumbnail engine: ranking, client limits, cancels,
// collapsing repeats, bounded shutdown, fast and accurate decodes, EXIF
// orientation, damaged files and the disk caches across a restart. Every
// photo is generated here.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
}

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "file_fixture.h"

namespace {

using namespace std::chrono_literals;

// An RGB image: a soft gradient with a red block in the stored top-left
// corner (a sixth of each side), so a turn shows where that corner went.
VXImageRef markedImage(int32_t w, int32_t h, uint8_t r = 40, uint8_t g = 120, uint8_t b = 200) {
    // The caller owns the one reference returned here: it wraps it in a VXImageOwner or releases
    // it by hand. The creation is checked with EXPECT because gtest's ASSERT cannot be used in a
    // function that returns a value.
    VXImageRef image = nullptr;
    EXPECT_EQ(
        VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image),
        kVXNoErr);
    uint8_t* p = static_cast<uint8_t*>(VXImageLockBuffer(image));
    // Rows are found through the image's own row length, which may be more than w * 3 bytes, so
    // the pixel address never assumes packed rows.
    const size_t rowBytes = VXImageGetRowBytes(image);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* px = p + size_t(y) * rowBytes + size_t(x) * 3;
            // Integer division sets the block's size: 240 x 120 gets a 40 x 20 block. Under 6
            // pixels on either side the quotient is 0 and there is no red at all.
            const bool mark = x < w / 6 && y < h / 6;
            px[0] = mark ? 255 : r;
            // The green ramp adds 0 to 19 across the width, so with the default g of 120 it runs
            // from 120 to 139. A g above 236 would wrap round in the 8-bit cast.
            px[1] = mark ? 0 : uint8_t(g + (x * 20) / w);
            px[2] = mark ? 0 : b;
        }
    VXImageUnlockBuffer(image);
    return image;
}

// Saves an image as a file of `type`, with an EXIF orientation when above 0,
// in a standard profile (kVXColorProfile*; 0: none embedded).
bool saveImage(VXImageRef image, const QString& path, int32_t type, int32_t orientation = 0,
               uint32_t standard = kVXColorProfileSRGB) {
    const int32_t w = VXImageGetWidth(image), h = VXImageGetHeight(image);
    VXColorProfileOwner profile;
    // With standard 0 the owner stays empty, and the test of profile below then leaves the
    // document without one. That is how a file with no embedded profile is made.
    if (standard) VXColorProfileCreateStandard(standard, profile.out());
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 8, 3, 1, 300, 300));
    if (profile) VXDocSetColorProfile(doc.get(), profile.get());
    VXLayerRef layer = VXDocAddLayerParams(doc.get(), "photo", VXRect{0, 0, w, h}, 1, 0, 0, -1);
    VXLayerSetImage(layer, image);
    VXDocSetCompositeImage(doc.get(), image);
    // Orientation 0 writes no metadata, which differs from writing 1: the first file says nothing
    // about its orientation, the second says that it is upright as stored.
    if (orientation > 0) {
        VXMetaDataOwner md;
        VXMetaDataCreate(md.out());
        VXMetaDataSetOrientation(md.get(), orientation);
        VXDocSetMetaData(doc.get(), md.get());
    }
    return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, nullptr, doc.get(), nullptr) ==
           kVXNoErr;
}

bool writePhoto(const QString& path, int32_t w, int32_t h, int32_t orientation = 0,
                uint32_t standard = kVXColorProfileSRGB) {
    // The owner takes over the reference that markedImage returns and drops it at the end of the
    // scope, after the file has been written.
    VXImageOwner image(markedImage(w, h));
    return saveImage(image.get(), path, kVXImageFormatJPEG, orientation, standard);
}

// A file that cannot be opened gives the same empty array as a file of no bytes, so callers that
// care have to check by other means that the file was written.
QByteArray readThumbEngineFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate matters when a name is used again: without it a shorter content would keep the tail of
// the older one. For empty bytes the write returns 0, which equals the size, so making an empty
// file counts as success.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The colour at a point of an 8-bit RGB image.
struct RGB {
    int r, g, b;
};
// There is no range check, so x and y must lie inside the image. The step between pixels is the
// number of planes, one byte for each, and the three samples are copied out before the buffer is
// unlocked because the pointer holds only until then.
RGB pixel(VXImageRef image, int32_t x, int32_t y) {
    const uint8_t* p = static_cast<const uint8_t*>(VXImageLockBuffer(image)) +
                       size_t(y) * VXImageGetRowBytes(image) + size_t(x) * size_t(VXImageGetNumPlanes(image));
    RGB c{p[0], p[1], p[2]};
    VXImageUnlockBuffer(image);
    return c;
}
// The limits leave room for JPEG loss and for resizing, which keep pure 255, 0, 0 only roughly.
// The gradient around the block, about 40, 120 to 139, 200, misses all three of them, so the two
// cannot be mixed up.
bool reddish(RGB c) {
    return c.r > 180 && c.g < 90 && c.b < 90;
}

// Records finished keys in order.
class Recorder : public IVXPreviewSvcListener {
public:
    // Called from the service's engine threads while the test thread waits or reads, hence the
    // lock around the list. The notification wakes waitFor to count again.
    void previewReady(const VXExploreKey& key, int32_t) override {
        std::lock_guard<std::mutex> g(mLock);
        mOrder.push_back(key.value());
        mDone.notify_all();
    }
    // A failure goes into mOrder as well as into mFailed, so waitFor counts finished keys whatever
    // their outcome and a test with failing files does not hang on them.
    void previewFailed(const VXExploreKey& key, const VXQtPath&, VXResult code) override {
        std::lock_guard<std::mutex> g(mLock);
        mOrder.push_back(key.value());
        mFailed[key.value()] = code;
        mDone.notify_all();
    }
    // The count n is a total since the recorder was made and is never reset: a test that has seen
    // eight results waits for 9 to get the next one. The answer is false when 30 seconds pass
    // first, and tests assert on it before they read any results.
    bool waitFor(size_t n) {
        std::unique_lock<std::mutex> g(mLock);
        return mDone.wait_for(g, 30s, [&] { return mOrder.size() >= n; });
    }
    // The list is copied under the lock, so the test can sort or compare its copy while engine
    // threads still append to the original.
    std::vector<QString> order() {
        std::lock_guard<std::mutex> g(mLock);
        return mOrder;
    }
    std::map<QString, VXResult> failed() {
        std::lock_guard<std::mutex> g(mLock);
        return mFailed;
    }

private:
    // Guards mOrder and mFailed; mDone is used with this lock.
    std::mutex mLock;
    std::condition_variable mDone;
    std::vector<QString> mOrder;
    // Holds one code for each key: a later failure of the same key replaces the code, and a later
    // success does not remove it.
    std::map<QString, VXResult> mFailed;
};

// Collects the files that the service reports as bad and hands the same list back when the service
// asks for it. Tests keep it on the stack, so it must be detached from the service before it goes
// out of scope.
class BadFiles : public IVXPreviewSvcBadFileProvider {
public:
    void addBadFile(const VXQtPath& path) override {
        std::lock_guard<std::mutex> g(mLock);
        mFiles.append(path);
    }
    QList<VXQtPath> badFiles() override {
        // The returned list is a copy, which QList shares until one side changes; an addBadFile
        // afterwards does not alter what the caller holds.
        std::lock_guard<std::mutex> g(mLock);
        return mFiles;
    }

private:
    std::mutex mLock;
    QList<VXQtPath> mFiles;
};

// A gate the decode hook waits at, counting decodes that run at once.
class Gate {
public:
    // Counts the caller in, raises the highest count seen for its group, then blocks until the
    // gate is open. The wait gives up the lock, so others can arrive meanwhile, and holds it again
    // on waking, so the decrement is guarded too. Once open, later callers pass straight through
    // but are still counted, which lets a test go on checking the maximum.
    void arrive(const QString& who) {
        std::unique_lock<std::mutex> g(mLock);
        ++mInside[who];
        mMax[who] = std::max(mMax[who], mInside[who]);
        ++mArrived;
        mChanged.notify_all();
        mChanged.wait(g, [&] { return mOpen; });
        --mInside[who];
    }
    // Opening is for good, as nothing sets mOpen back. All waiters are woken, since several
    // decodes may be held here at once.
    void open() {
        std::lock_guard<std::mutex> g(mLock);
        mOpen = true;
        mChanged.notify_all();
    }
    // Counts arrivals since the gate was made, not those inside now, so the number never falls
    // when a decode leaves. It gives up after 10 seconds and answers false.
    bool waitArrived(int n) {
        std::unique_lock<std::mutex> g(mLock);
        return mChanged.wait_for(g, 10s, [&] { return mArrived >= n; });
    }
    // A group that never arrived reads as 0, because the map's index operator adds a zero entry
    // for it. That is why the lock is needed even for this read.
    int maxInside(const QString& who) {
        std::lock_guard<std::mutex> g(mLock);
        return mMax[who];
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::map<QString, int> mInside, mMax;
    int mArrived = 0;
    bool mOpen = false;
};

// Each test gets its own directory and a new service, which starts paused: jobs pile up until
// resume, so a test can build a whole queue before anything runs. Files and keys share one name,
// so the recorder's lists can be compared with plain file names.
class ThumbEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        // The service is given a bare pointer to the recorder, a member of the fixture, so
        // TearDown must remove it before the fixture is destroyed.
        svc->addListener(&recorder);
    }
    void TearDown() override {
        // The hook is static, shared by every service in the process. Left in place it would carry
        // into the next test, with references to locals of a test that has ended.
        VXPreviewSvc::setDecodeHookForTesting(nullptr);
        // Null when a test has already shut the service down and released it itself, as the
        // shutdown test does; a second release would go to an object that this fixture no longer
        // owns.
        if (svc) {
            svc->removeListener(&recorder);
            svc->shutdown();
            svc->Release();
        }
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // A thumbnail request for a file, keyed by its name.
    VXPreviewSvcParams* request(const QString& file, int32_t client = 0, int32_t priority = 0,
                                const QString& quality = "accurate", QSize size = QSize(256, 256)) {
        // The new parameters carry one reference, which the caller releases once the service has
        // been asked. Tests change the fields they care about between this call and
        // getPreviewCopy.
        auto* p = new VXPreviewSvcParams;
        p->setUrl(VXQtPath(path(file), false));
        p->setKey(VXExploreKey(file));
        p->setHighQualityThumbnailSize(size);
        p->setClientID(client);
        p->setPriority(priority);
        // Serial 1 is the baseline of every request. A test sets 2 to say that the photo has
        // changed, which makes a kept thumbnail too old.
        p->setSerial(1);
        p->setCacheOriginal(true);
        // The state machine is chosen by the file's suffix, so a.jpg asks for "jpg". It comes from
        // the fixture's current svc, so a request meant for another service needs svc to point at
        // that one while this runs.
        p->setStateMachine(svc->getStateMachine(QFileInfo(file).suffix(), quality));
        return p;
    }
    // Asks for a thumbnail; answers whether a job was queued or joined.
    bool ask(const QString& file, int32_t client = 0, int32_t priority = 0,
             const QString& quality = "accurate", VXPreviewSvcParams** keep = nullptr) {
        VXPreviewSvcParams* p = request(file, client, priority, quality);
        if (keep) {
            // The extra reference is for the caller, who has to release it; this function drops
            // its own in any case.
            p->AddRef();
            *keep = p;
        }
        VXPreviewSvcEntry* e = svc->getPreviewCopy(p);
        // Read before the parameters are released, as that may be the last reference. A request
        // that joins a waiting job answers true as well, so false means that no job was needed or
        // none was allowed.
        const bool queued = p->queuedByService();
        if (e) e->Release();
        p->Release();
        return queued;
    }
    // The entry's sRGB thumbnail (a new reference) or null.
    VXImageRef thumbnailOf(const QString& file) {
        // An entry may exist without a preview, for instance after a failure or once its image was
        // dropped. The image then stays null, so null covers both a missing entry and an empty
        // one.
        VXPreviewSvcEntry* e = svc->checkCacheCopy(VXExploreKey(file));
        if (!e) return nullptr;
        VXImageRef image = nullptr;
        int32_t serial = 0;
        e->getPreviewCopy(&image, QString(), QString(), &serial);
        e->Release();
        return image;
    }

    QTemporaryDir dir;
    VXPreviewSvc* svc = nullptr;
    Recorder recorder;
};

// One engine thread makes the completion order the same as the run order. The callback lifts e to
// 120, the reorder puts d and b in front of the others at 100, and a and c follow in the order
// they were asked: e, d, b, a, c.
TEST_F(ThumbEngine, ReorderingTheWaitingJobsChangesTheCompletionOrder) {
    const QStringList names = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
    for (const QString& n : names)
        ASSERT_TRUE(writePhoto(path(n), 120, 80));
    svc->setEngineThreads(1);
    // Requests never decode on the thread that makes them.
    const std::thread::id asking = std::this_thread::get_id();
    std::atomic<int> decodesHere{0};
    // The hook runs in the decoding thread, so comparing thread ids there catches a decode made
    // inside the request itself. The counter is atomic because the hook may run on an engine
    // thread while the test reads it.
    VXPreviewSvc::setDecodeHookForTesting([&](const VXQtPath&) {
        if (std::this_thread::get_id() == asking) ++decodesHere;
    });
    // Paused (as a new service is), the jobs wait; queued in name order.
    for (const QString& n : names)
        EXPECT_TRUE(ask(n, 0, 100));
    // Called while the service is still paused, so no job has started and every one of the five
    // can still be moved.
    svc->reorderJobsByKey({VXExploreKey("d.jpg"), VXExploreKey("b.jpg")});
    // A client callback raises one job above the rest.
    svc->setPriorityByCallback(0, [](VXPreviewSvcParams* p, int32_t& priority) {
        priority = p->exploreKey().value() == "e.jpg" ? 120 : 100;
        return true;
    });
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(recorder.waitFor(5));
    const std::vector<QString> expected = {"e.jpg", "d.jpg", "b.jpg", "a.jpg", "c.jpg"};
    EXPECT_EQ(recorder.order(), expected);
    EXPECT_EQ(decodesHere.load(), 0);
}

// The grid tells its visible keys again and again: the waiting jobs follow
// the last list told, a key that left it goes back to its age, the same
// list told twice and a request joining a waiting job change nothing.
TEST_F(ThumbEngine, TheLastReorderCountsAndAKeyThatLeftItWaitsByAge) {
    // Traced: the first list ranks d and b, the last one e, c and d. As b is not in the last list
    // it loses its rank and waits by age behind a, which gives e, c, d, a, b. Had the older list
    // still counted, b would run before a.
    const QStringList names = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
    for (const QString& n : names)
        ASSERT_TRUE(writePhoto(path(n), 120, 80));
    svc->setEngineThreads(1);
    for (const QString& n : names)
        EXPECT_TRUE(ask(n, 0, 100));
    svc->reorderJobsByKey({VXExploreKey("d.jpg"), VXExploreKey("b.jpg")});
    svc->reorderJobsByKey({VXExploreKey("d.jpg"), VXExploreKey("b.jpg")});
    svc->reorderJobsByKey({VXExploreKey("e.jpg"), VXExploreKey("c.jpg"), VXExploreKey("d.jpg")});
    svc->reorderJobsByKey({VXExploreKey("e.jpg"), VXExploreKey("c.jpg"), VXExploreKey("d.jpg")});
    // Joining counts as queued, so this is true although no second job is made. The job must keep
    // the age of its first request: if a were treated as new, it would run after b.
    EXPECT_TRUE(ask("a.jpg", 0, 100));
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(recorder.waitFor(5));
    const std::vector<QString> expected = {"e.jpg", "c.jpg", "d.jpg", "a.jpg", "b.jpg"};
    EXPECT_EQ(recorder.order(), expected);
}

// With four threads, client 7's single slot and client 8's two jobs keep three busy, and the
// fourth stays idle although three of client 7's jobs wait. So it is the client's limit that holds
// them back, not a lack of threads.
TEST_F(ThumbEngine, ClientThreadLimitsHoldWhileOtherClientsRun) {
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(writePhoto(path(QString("p%1.jpg").arg(i)), 64, 48));
    svc->setEngineThreads(4);
    svc->setClientThreadLimit(7, 1);
    Gate gate;
    VXPreviewSvc::setDecodeHookForTesting([&](const VXQtPath& p) {
        // The group is read from the file name: p3.jpg has the base name p3, without its first
        // letter 3, which is below 4 and therefore one of client 7's.
        const int index = QFileInfo(p.toString()).baseName().mid(1).toInt();
        gate.arrive(index < 4 ? "limited" : "free");
    });
    for (int i = 0; i < 4; ++i)
        ask(QString("p%1.jpg").arg(i), 7);
    for (int i = 4; i < 6; ++i)
        ask(QString("p%1.jpg").arg(i), 8);
    ASSERT_EQ(svc->resume(), kVXNoErr);
    // One of client 7's jobs and both of client 8's get in; no second of 7's.
    ASSERT_TRUE(gate.waitArrived(3));
    // The absence of a second job can only be shown by waiting: the pause gives a wrongly admitted
    // decode time to reach the gate and raise the maximum to 2.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(gate.maxInside("limited"), 1);
    EXPECT_EQ(gate.maxInside("free"), 2);
    gate.open();
    // All six decodes must be through the gate before this scope ends, since the hook refers to
    // the local gate.
    ASSERT_TRUE(recorder.waitFor(6));
    // Checked again because client 7's other three jobs ran only after the gate opened, one after
    // the other if the limit still held.
    EXPECT_EQ(gate.maxInside("limited"), 1);
}

// Five requests make four jobs, as shared.jpg is asked for by both clients. Cancelling client 5
// ends x1 and x2, while shared.jpg stays for client 6 and y1 was never client 5's.
TEST_F(ThumbEngine, CancelByClientDropsOnlyThatClientsWaitingJobs) {
    for (const char* n : {"x1.jpg", "x2.jpg", "y1.jpg", "shared.jpg"})
        ASSERT_TRUE(writePhoto(path(n), 64, 48));
    std::atomic<int> cancelled{0};
    auto ask2 = [&](const QString& file, int32_t client) {
        VXPreviewSvcParams* p = request(file, client);
        p->setJobDoneCallback([&](const VXPreviewSvcJobResult& r) {
            if (r.cancelled) ++cancelled;
        });
        if (VXPreviewSvcEntry* e = svc->getPreviewCopy(p)) e->Release();
        p->Release();
    };
    ask2("x1.jpg", 5);
    ask2("x2.jpg", 5);
    ask2("y1.jpg", 6);
    ask2("shared.jpg", 5);
    ask2("shared.jpg", 6); // joins client 5's job
    EXPECT_EQ(svc->countQueuedTasks(), 4);
    EXPECT_EQ(svc->cancelJobByClientID(5, VXQtPath()), kVXNoErr);
    // Read straight after the call with no waiting, so the callbacks of cancelled jobs must have
    // run before cancelJobByClientID returns. It is 2 and not 3: client 5's request on the shared
    // job is not reported here, as that job goes on.
    EXPECT_EQ(cancelled.load(), 2);
    EXPECT_EQ(svc->countQueuedTasks(), 2);
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(svc->waitForThumbnails(30000));
    auto order = recorder.order();
    // The number of engine threads is left at its default here, so the two jobs may finish in
    // either order; sorting makes the comparison independent of that.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<QString>{"shared.jpg", "y1.jpg"}));
    EXPECT_EQ(svc->counts().decodes, 2);
    // A cancelled photo is asked for again like a new one.
    EXPECT_TRUE(ask("x1.jpg", 5));
}

// A grid's cell that left the screen withdraws its own request: a job only
// it wanted is cancelled (its callback told), one the folder's preflight
// (the same client, another request id) or another client joined stays,
// ranked now by what is left; the withdrawn requests are not answered.
TEST_F(ThumbEngine, WithdrawingOneKindOfRequestKeepsTheJobsOthersStillWant) {
    // Six requests make four jobs, and each request is told apart by file, kind and client. The
    // service stays paused until the queue has been checked, so the ranks seen are those the
    // withdrawal left behind.
    for (const char* n : {"cell.jpg", "both.jpg", "other.jpg", "low.jpg"})
        ASSERT_TRUE(writePhoto(path(n), 64, 48));
    svc->setEngineThreads(1);
    std::map<QString, int> cancelled, done;
    // The callbacks run on engine threads for finished jobs, and the test reads the maps as well,
    // so both maps are used under this lock.
    std::mutex guard;
    auto ask2 = [&](const QString& file, int32_t client, const char* kind, int32_t priority) {
        VXPreviewSvcParams* p = request(file, client, priority);
        p->setUserRequestID(kind);
        const QString tag = file + "/" + kind + "/" + QString::number(client);
        // The tag is captured by value because it is a local of this lambda, gone by the time the
        // job ends; the maps and the lock live as long as the test and are captured by reference.
        p->setJobDoneCallback([&, tag](const VXPreviewSvcJobResult& r) {
            std::lock_guard<std::mutex> lock(guard);
            // The conditional picks one of the two maps itself, not a copy, so the increment lands
            // in it. Counting instead of setting a flag shows a callback that comes twice.
            ++(r.cancelled ? cancelled : done)[tag];
        });
        if (VXPreviewSvcEntry* e = svc->getPreviewCopy(p)) e->Release();
        p->Release();
    };
    ask2("cell.jpg", 5, "cell", 120);
    ask2("both.jpg", 5, "cell", 120);
    ask2("both.jpg", 5, "preflight", 10);
    ask2("other.jpg", 5, "cell", 120);
    ask2("other.jpg", 6, "cell", 50);
    ask2("low.jpg", 5, "preflight", 20);
    ASSERT_EQ(svc->countQueuedTasks(), 4);
    const QList<VXExploreKey> left{VXExploreKey("cell.jpg"), VXExploreKey("both.jpg"),
                                   VXExploreKey("other.jpg")};
    EXPECT_EQ(svc->withdrawRequests(5, "cell", left), kVXNoErr);
    // Of the three keys withdrawn only cell.jpg had no other request, so one job goes and three
    // remain.
    EXPECT_EQ(svc->countQueuedTasks(), 3);
    // The rest in the order of what still asks: 50 (client 6), 20, 10.
    const std::vector<VXExploreKey> waiting = svc->waitingKeysInRunOrder();
    // The jobs had taken the highest priority among their requests. Without the cell's 120,
    // other.jpg falls to 50 and both.jpg to 10, so low.jpg at 20, which was last before, now runs
    // between them.
    EXPECT_EQ(waiting, (std::vector<VXExploreKey>{VXExploreKey("other.jpg"), VXExploreKey("low.jpg"),
                                                  VXExploreKey("both.jpg")}));
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(svc->waitForThumbnails(30000));
    std::lock_guard<std::mutex> lock(guard);
    // Every withdrawn request is told once that it was cancelled, even where its job stays for
    // someone else. No cell request of client 5 appears in the done map below, so none is answered
    // twice.
    EXPECT_EQ(cancelled, (std::map<QString, int>{
                             {"cell.jpg/cell/5", 1}, {"both.jpg/cell/5", 1}, {"other.jpg/cell/5", 1}}));
    EXPECT_EQ(done, (std::map<QString, int>{
                        {"both.jpg/preflight/5", 1}, {"other.jpg/cell/6", 1}, {"low.jpg/preflight/5", 1}}));
    EXPECT_EQ(svc->counts().decodes, 3);
}

// The requests alternate between clients 3 and 4, so the collapsing is shown to work across
// clients as well as within one. The service is paused, so all five find the same waiting job.
TEST_F(ThumbEngine, RepeatedRequestsCollapseIntoOneDecode) {
    ASSERT_TRUE(writePhoto(path("same.jpg"), 200, 100));
    std::atomic<int> callbacks{0};
    for (int i = 0; i < 5; ++i) {
        VXPreviewSvcParams* p = request("same.jpg", 3 + i % 2);
        // Tokens 40 to 44 differ for each request. The callback compares with its own copy of i,
        // so a job that gave everyone the first token back would leave the count at 1.
        p->setUserToken(40 + i);
        p->setJobDoneCallback([&, i](const VXPreviewSvcJobResult& r) {
            // Each request gets its own token back, all from the one job.
            if (r.result == kVXNoErr && r.images.size() == 1 && r.userToken == 40 + i &&
                r.key == VXExploreKey("same.jpg") && r.jobID == 1)
                ++callbacks;
        });
        VXPreviewSvcEntry* e = svc->getPreviewCopy(p);
        EXPECT_TRUE(p->queuedByService());
        // The count stays at 1 after each of the five requests, not only at the end, so a
        // duplicate job that was merged later would show too.
        EXPECT_EQ(svc->getJobCountForKey(VXExploreKey("same.jpg")), 1);
        e->Release();
        p->Release();
    }
    ASSERT_EQ(svc->resume(), kVXNoErr);
    // One job reports its key to the listener once, however many requests joined it. The wait for
    // all thumbnails that follows lets the job end fully before the callbacks are counted.
    ASSERT_TRUE(recorder.waitFor(1));
    ASSERT_TRUE(svc->waitForThumbnails(30000));
    const VXPreviewSvcCounts c = svc->counts();
    // Five requests: one made the job and four joined it.
    EXPECT_EQ(c.jobsQueued, 1);
    EXPECT_EQ(c.jobsCollapsed, 4);
    EXPECT_EQ(c.decodes, 1);
    EXPECT_EQ(callbacks.load(), 5);
    // Done: the same request makes no job; a raised serial makes one; a
    // request for a new display profile makes one that does not decode.
    EXPECT_FALSE(ask("same.jpg"));
    VXPreviewSvcParams* newer = request("same.jpg");
    newer->setSerial(2);
    // The entry is kept for the checks further down: it is read again after the job for the other
    // profile, so both previews are seen in the same entry.
    VXPreviewSvcEntry* e = svc->getPreviewCopy(newer);
    EXPECT_TRUE(newer->queuedByService());
    ASSERT_TRUE(svc->waitForThumbnails(30000));
    VXPreviewSvcParams* adobe = request("same.jpg");
    adobe->setSerial(2);
    adobe->setDisplayTransforms({"Adobe RGB"});
    VXPreviewSvcEntry* e2 = svc->getPreviewCopy(adobe);
    EXPECT_TRUE(adobe->queuedByService());
    ASSERT_TRUE(svc->waitForThumbnails(30000));
    // The first job and the raised serial account for the two decodes. The job for the new display
    // profile adds none.
    EXPECT_EQ(svc->counts().decodes, 2);
    VXImageRef srgb = nullptr, converted = nullptr;
    int32_t serial = 0;
    ASSERT_TRUE(e->getPreviewCopy(&srgb, QString(), QString(), &serial));
    EXPECT_EQ(serial, 2);
    ASSERT_TRUE(e->getPreviewCopy(&converted, QString(), "Adobe RGB", &serial));
    // sRGB's pure red lies inside Adobe RGB's gamut: its red sample drops.
    EXPECT_TRUE(reddish(pixel(srgb, 0, 0)));
    // Full sRGB red is about 219 in Adobe RGB, a drop of some 36, so a margin of 15 is passed
    // clearly by a real conversion but not by small rounding differences.
    EXPECT_LT(pixel(converted, 0, 0).r, pixel(srgb, 0, 0).r - 15);
    VXImageRelease(srgb);
    VXImageRelease(converted);
    // By serial: a preview older than the serial asked for is not handed out.
    VXImageRef bySerial = nullptr;
    VXColorProfileRef profile = nullptr;
    // The entry holds serial 2 and the call asks for 3, so no image comes out. A profile is still
    // handed over with the answer false, so the caller has a reference to release in this case as
    // well.
    EXPECT_FALSE(e->getPreviewCopyBySN(&bySerial, QString(), "Adobe RGB", 3, &profile));
    EXPECT_EQ(bySerial, nullptr);
    ASSERT_NE(profile, nullptr);
    VXColorProfileRelease(profile);
    EXPECT_TRUE(e->getPreviewCopyBySN(&bySerial, QString(), "Adobe RGB", 2, &profile));
    EXPECT_NE(bySerial, nullptr);
    VXImageRelease(bySerial);
    VXColorProfileRelease(profile);
    EXPECT_GT(e->thumbnailJobTimeNs(), 0);
    // The response time is at least as long as the job's own time, so the two measures cannot be
    // swapped without this failing.
    EXPECT_GE(e->responseTimeNs(), e->thumbnailJobTimeNs());
    e2->Release();
    e->Release();
    adobe->Release();
    newer->Release();
}

// A listener going away (a grid's model being destroyed) may be in a call
// from an engine thread: removing it waits for that call, so it is never
// called once its removal has returned.
TEST_F(ThumbEngine, RemovingAListenerWaitsForItsCallUnderWay) {
    ASSERT_TRUE(writePhoto(path("slow.jpg"), 64, 48));
    // A listener that stays inside its first call until the test lets it go. The entered flag
    // tells the test that the call is under way, and removed is set by the other thread as soon as
    // the removal has returned.
    struct Slow : IVXPreviewSvcListener {
        std::mutex m;
        std::condition_variable cv;
        bool entered = false, release = false, calledAfterRemoval = false;
        std::atomic<bool> removed{false};
        void previewReady(const VXExploreKey&, int32_t) override {
            // Looked at before the lock is taken, so a call that starts after the removal is noted
            // at once, whatever state the wait below is in.
            if (removed) calledAfterRemoval = true;
            std::unique_lock<std::mutex> g(m);
            entered = true;
            cv.notify_all();
            // The limit of 10 seconds keeps an engine thread from hanging for good when the test
            // ends early and never sets release.
            cv.wait_for(g, 10s, [&] { return release; });
        }
        void previewFailed(const VXExploreKey&, const VXQtPath&, VXResult) override {}
    } slow;
    svc->addListener(&slow);
    EXPECT_TRUE(ask("slow.jpg"));
    ASSERT_EQ(svc->resume(), kVXNoErr);
    {
        std::unique_lock<std::mutex> g(slow.m);
        // The removal must start while the call is running; without this wait it could come first
        // and would then have nothing to wait for.
        ASSERT_TRUE(slow.cv.wait_for(g, 30s, [&] { return slow.entered; }));
    }
    // The removal needs a thread of its own because it blocks until the listener's call ends, and
    // it is the test thread that ends that call.
    std::thread remover([&] {
        svc->removeListener(&slow);
        slow.removed = true;
    });
    // Gives a removal that does not wait the time to return and set the flag, which the next check
    // would then see.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(slow.removed) << "the removal returned while the listener was still being called";
    {
        std::lock_guard<std::mutex> g(slow.m);
        // Set under the listener's lock, so the change cannot slip in between its look at the flag
        // and its going to sleep.
        slow.release = true;
    }
    slow.cv.notify_all();
    remover.join();
    EXPECT_TRUE(slow.removed);
    EXPECT_FALSE(slow.calledAfterRemoval);
    // Lets the rest of the job finish while the listener, a local of this test, still exists.
    ASSERT_TRUE(svc->waitForThumbnails(30000));
}

// The single engine thread is held at the gate by stuck.jpg, so waiting.jpg can only be ended by
// the shutdown. The stuck decode itself cannot be interrupted here, which is why the shutdown has
// to give up on it after its bound.
TEST_F(ThumbEngine, ShutdownEndsWithinItsBoundWhileADecodeIsStuck) {
    ASSERT_TRUE(writePhoto(path("stuck.jpg"), 64, 48));
    ASSERT_TRUE(writePhoto(path("waiting.jpg"), 64, 48));
    svc->setEngineThreads(1);
    svc->setShutdownBoundMs(300);
    // Shared and captured by value, since the stuck thread may still be in the gate when this
    // scope ends; the gate then lives until the last holder lets go.
    auto gate = std::make_shared<Gate>();
    VXPreviewSvc::setDecodeHookForTesting([gate](const VXQtPath&) { gate->arrive("stuck"); });
    std::atomic<int> cancelled{0};
    VXPreviewSvcParams* p = request("waiting.jpg");
    p->setJobDoneCallback([&](const VXPreviewSvcJobResult& r) { cancelled += r.cancelled ? 1 : 0; });
    ask("stuck.jpg", 0, 10);
    ASSERT_EQ(svc->resume(), kVXNoErr);
    // Only once the sole thread is inside the gate is waiting.jpg asked for, so that it cannot be
    // the job that gets stuck.
    ASSERT_TRUE(gate->waitArrived(1));
    if (VXPreviewSvcEntry* e = svc->getPreviewCopy(p)) e->Release();
    p->Release();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(svc->shutdown(), kVXNoErr);
    const auto took = std::chrono::steady_clock::now() - start;
    // The bound is 300 ms; the wider limit allows for a slow machine and is still far below a wait
    // for the gate, which opens only later.
    EXPECT_LT(took, 1500ms);
    EXPECT_EQ(cancelled.load(), 1); // the waiting job reported, once
    // After the shutdown nothing new is taken.
    VXPreviewSvcParams* late = request("waiting.jpg");
    EXPECT_EQ(svc->getPreviewCopy(late), nullptr);
    late->Release();
    // TearDown's steps are done here because the service has to be gone before the gate opens. The
    // null pointer then makes TearDown skip them.
    svc->removeListener(&recorder);
    svc->Release();
    svc = nullptr;
    // The stuck decode ends later on its own without touching what went.
    gate->open();
    // Leaves the freed thread time to run to its end within this test, so a use of the released
    // service would happen here and not in some later test.
    std::this_thread::sleep_for(200ms);
}

// Orientation n: where the stored top-left corner shows, and whether the
// sides swap (EXIF's definitions of the eight values).
struct OrientationCase {
    // Example: orientation 6 has right and swapped set. The stored 240 x 120 photo shows as 120 x
    // 240, with its stored top-left corner at the top right.
    int32_t orientation;
    bool right;
    bool bottom;
    bool swapped;
};

TEST_F(ThumbEngine, AllEightExifOrientationsComeOutUpright) {
    const OrientationCase cases[] = {
        {1, false, false, false}, {2, true, false, false}, {3, true, true, false}, {4, false, true, false},
        {5, false, false, true},  {6, true, false, true},  {7, true, true, true},  {8, false, true, true},
    };
    for (const OrientationCase& c : cases) {
        const QString name = QString("o%1.jpg").arg(c.orientation);
        ASSERT_TRUE(writePhoto(path(name), 240, 120, c.orientation));
        ask(name);
    }
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(recorder.waitFor(8));
    for (const OrientationCase& c : cases) {
        SCOPED_TRACE(c.orientation);
        VXImageOwner t(thumbnailOf(QString("o%1.jpg").arg(c.orientation)));
        ASSERT_TRUE(t);
        const int32_t w = VXImageGetWidth(t.get()), h = VXImageGetHeight(t.get());
        // The stored photo is wider than high, so the upright one must be wider exactly when the
        // sides do not swap.
        EXPECT_EQ(w > h, !c.swapped) << w << "x" << h;
        // The point lies two pixels in from both edges, inside the red block but off the border.
        // With orientation 6 the 120 x 240 thumbnail is read at x 117, y 2, and the opposite
        // corner at x 2, y 237.
        const int32_t x = c.right ? w - 3 : 2, y = c.bottom ? h - 3 : 2;
        EXPECT_TRUE(reddish(pixel(t.get(), x, y)));
        // The opposite corner is not marked.
        EXPECT_FALSE(reddish(pixel(t.get(), w - 1 - x, h - 1 - y)));
        VXPreviewSvcEntry* e = svc->checkCacheCopy(VXExploreKey(QString("o%1.jpg").arg(c.orientation)));
        // The document's size is reported upright too, so it agrees with the thumbnail's shape and
        // not with the stored sides.
        EXPECT_EQ(e->documentSize(), c.swapped ? QSize(120, 240) : QSize(240, 120));
        e->Release();
    }
    // The catalog's orientation wins over the file's.
    ASSERT_TRUE(writePhoto(path("told.jpg"), 240, 120, 1));
    VXPreviewSvcParams* p = request("told.jpg");
    // The file itself says 1, so a portrait result can only come from the 6 in the request.
    p->setOrientation(6);
    if (VXPreviewSvcEntry* e = svc->getPreviewCopy(p)) e->Release();
    p->Release();
    // The recorder still counts the eight files from above, so the ninth result is this one.
    ASSERT_TRUE(recorder.waitFor(9));
    VXImageOwner t(thumbnailOf("told.jpg"));
    ASSERT_TRUE(t);
    EXPECT_LT(VXImageGetWidth(t.get()), VXImageGetHeight(t.get()));
}

// Adds an embedded EXIF thumbnail of a single colour (blue unless told) to a
// JPEG; with profileless, the thumbnail carries no profile, as a camera's.
bool embedThumbnail(const QString& photo, const QString& scratch, QSize size = QSize(160, 120),
                    RGB colour = RGB{0, 0, 255}, bool profileless = false) {
    VXImageRef blue = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, size.width(), size.height()}, 8, 3, kVXColorSpaceRGB, 0,
                             kVXImageInterleaved, &blue);
    uint8_t* p = static_cast<uint8_t*>(VXImageLockBuffer(blue));
    for (size_t i = 0; i < VXImageGetByteSize(blue); i += 3)
        p[i] = uint8_t(colour.r), p[i + 1] = uint8_t(colour.g), p[i + 2] = uint8_t(colour.b);
    VXImageUnlockBuffer(blue);
    // The thumbnail is first saved as a JPEG file of its own and its bytes are then read back for
    // embedding. The scratch file is overwritten by each call and stays in the test's directory.
    const bool saved =
        saveImage(blue, scratch, kVXImageFormatJPEG, 0, profileless ? 0u : kVXColorProfileSRGB);
    VXImageRelease(blue);
    if (!saved) return false;
    const QByteArray thumb = readThumbEngineFile(scratch);
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(photo).toStdString());
        // The existing metadata has to be read first: writing back without it would lose what the
        // file already holds, such as the orientation saved by writePhoto.
        image->readMetadata();
        // The helper works directly on the image's EXIF data, so the thumbnail set through it is
        // part of what writeMetadata stores in the file.
        Exiv2::ExifThumb exifThumb(image->exifData());
        exifThumb.setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumb.constData()),
                                   long(thumb.size()));
        image->writeMetadata();
    } catch (const Exiv2::AnyError&) {
        // Exiv2 reports its errors by throwing; turned into false, they end the test at the
        // caller's ASSERT.
        return false;
    }
    return true;
}

TEST_F(ThumbEngine, FastTakesTheEmbeddedPreviewAndAccurateDecodesAtTheSizeNeeded) {
    ASSERT_TRUE(writePhoto(path("cam.jpg"), 1600, 1200));
    ASSERT_TRUE(embedThumbnail(path("cam.jpg"), path("thumb.jpg")));
    // Copied after the embedding, so both files hold the same blue thumbnail and only the quality
    // asked for can make the results differ.
    ASSERT_TRUE(QFile::copy(path("cam.jpg"), path("cam2.jpg")));
    ask("cam.jpg", 0, 0, "fast");
    ask("cam2.jpg", 0, 0, "accurate");
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(svc->counts().embeddedDecodes, 1);
    VXImageOwner fast(thumbnailOf("cam.jpg")), accurate(thumbnailOf("cam2.jpg"));
    ASSERT_TRUE(fast && accurate);
    // The centre is well away from the red corner block, so it shows the plain colour of whichever
    // source was used.
    const RGB f = pixel(fast.get(), VXImageGetWidth(fast.get()) / 2, VXImageGetHeight(fast.get()) / 2);
    // The photo is about 40, 130, 200 at its centre and the embedded thumbnail 0, 0, 255, so more
    // than 200 blue with less than 50 red means the embedded one.
    EXPECT_GT(f.b, 200);
    EXPECT_LT(f.r, 50);
    const RGB a =
        pixel(accurate.get(), VXImageGetWidth(accurate.get()) / 2, VXImageGetHeight(accurate.get()) / 2);
    EXPECT_NEAR(a.r, 40, 12);
    // 1600 x 1200 fitted into 256 x 256: the factor 256 / 1600 gives 192 for the height.
    EXPECT_EQ(VXImageGetWidth(accurate.get()), 256);
    EXPECT_EQ(VXImageGetHeight(accurate.get()), 192);

    // The decoder itself: 1600 pixels wide at a 256 thumbnail decodes at
    // 1/4 (400), never below the size asked for.
    VXImageRef image = nullptr;
    VXColorProfileRef profile = nullptr;
    VXImageFormatThumbInfo info;
    // One eighth would give 200 pixels, below the 256 asked for, so a quarter is the strongest
    // reduction allowed. The info still reports the full width of 1600.
    ASSERT_EQ(VXImageFormatDecodeForThumbnail(QFile::encodeName(path("cam2.jpg")).constData(), 256,
                                              kVXThumbDecodeAccurate, 1, &image, &profile, &info),
              kVXNoErr);
    EXPECT_EQ(VXImageGetWidth(image), 400);
    EXPECT_EQ(info.fullWidth, 1600);
    EXPECT_EQ(info.type, kVXImageFormatJPEG);
    VXImageRelease(image);
    VXColorProfileRelease(profile);
}

// A grid cell's thumbnail comes from the EXIF thumbnail when that is large
// enough for the cell and has the photo's shape, turned upright and in the
// photo's colours as a decode would be; else, and for any preview that is
// not a cell's, from the photo itself. The embedded thumbnails are blue (or
// grey), the photos are not.
TEST_F(ThumbEngine, ACellsThumbnailComesFromAnEmbeddedThumbnailThatCoversIt) {
    // Each row changes one thing from the first: an embedded thumbnail smaller than 256, a photo
    // of another shape (16:9 against 4:3), a job that is not a cell's, high quality asked for as
    // well, a turned photo, and another colour profile. Only covers, turned and prophoto may use
    // the embedded thumbnail.
    const struct {
        const char* file;
        int32_t w, h, orientation;
        uint32_t profile;
        QSize embedded;
        // Grey is used where the colour conversion is checked: a neutral stays neutral, so only
        // the tone curve moves it and one number is enough.
        bool grey;
        uint32_t flags;
        bool fromEmbedded;
        // The size expected after fitting into 256 x 256 and turning upright. The turned row goes
        // from 320 x 240 by way of 256 x 192 to 192 x 256.
        QSize thumb;
    } rows[] = {
        {"covers.jpg",
         1600,
         1200,
         0,
         kVXColorProfileSRGB,
         {320, 240},
         false,
         kVXPreviewJobThumbnail,
         true,
         {256, 192}},
        {"small.jpg",
         1600,
         1200,
         0,
         kVXColorProfileSRGB,
         {160, 120},
         false,
         kVXPreviewJobThumbnail,
         false,
         {256, 192}},
        {"wide.jpg",
         1600,
         900,
         0,
         kVXColorProfileSRGB,
         {320, 240},
         false,
         kVXPreviewJobThumbnail,
         false,
         {256, 144}},
        {"detail.jpg",
         1600,
         1200,
         0,
         kVXColorProfileSRGB,
         {320, 240},
         false,
         kVXPreviewJobRenderPhoto,
         false,
         {256, 192}},
        {"whole.jpg",
         1600,
         1200,
         0,
         kVXColorProfileSRGB,
         {320, 240},
         false,
         kVXPreviewJobThumbnail | kVXPreviewJobHighQuality,
         false,
         {256, 192}},
        {"turned.jpg",
         1600,
         1200,
         6,
         kVXColorProfileSRGB,
         {320, 240},
         false,
         kVXPreviewJobThumbnail,
         true,
         {192, 256}},
        {"prophoto.jpg",
         1600,
         1200,
         0,
         kVXColorProfileProPhoto,
         {320, 240},
         true,
         kVXPreviewJobThumbnail,
         true,
         {256, 192}},
    };
    int embeddedRows = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        ASSERT_TRUE(writePhoto(path(r.file), r.w, r.h, r.orientation, r.profile));
        // The thumbnails carry no profile in any row, so their colours can only be read correctly
        // by taking the photo's own profile.
        ASSERT_TRUE(embedThumbnail(path(r.file), path("scratch.jpg"), r.embedded,
                                   r.grey ? RGB{128, 128, 128} : RGB{0, 0, 255}, true));
        VXPreviewSvcParams* p = request(r.file);
        p->setJobFlags(r.flags);
        if (VXPreviewSvcEntry* e = svc->getPreviewCopy(p)) e->Release();
        p->Release();
        // The expected number is counted from the table, so a new row needs no other change. As it
        // stands it comes to 3.
        embeddedRows += r.fromEmbedded ? 1 : 0;
    }
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(recorder.waitFor(std::size(rows)));
    ASSERT_TRUE(svc->waitForThumbnails(30000));
    EXPECT_TRUE(recorder.failed().empty());
    // The count catches a row that took the wrong source, while the colours below show which row
    // it was.
    EXPECT_EQ(svc->counts().embeddedDecodes, embeddedRows);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        VXImageOwner t(thumbnailOf(r.file));
        ASSERT_TRUE(t);
        EXPECT_EQ(VXImageGetWidth(t.get()), r.thumb.width());
        EXPECT_EQ(VXImageGetHeight(t.get()), r.thumb.height());
        const RGB c = pixel(t.get(), VXImageGetWidth(t.get()) / 2, VXImageGetHeight(t.get()) / 2);
        // The photo's green is about 130 at the centre, and the blue embedded thumbnail has none,
        // so 90 separates the two.
        if (!r.fromEmbedded) {
            EXPECT_GT(c.g, 90); // the photo's gradient
        } else if (r.grey) {
            // Grey 128 in ProPhoto's gamma of 1.8 is about 146 in sRGB:
            // taken as sRGB it would stay at 128.
            EXPECT_NEAR(c.r, 146, 8);
            // The tolerance of 8 puts the lowest accepted value at 138, so an unconverted 128
            // fails.
            EXPECT_NEAR(c.g, 146, 8);
        } else {
            EXPECT_LT(c.g, 50);
            EXPECT_GT(c.b, 200);
        }
    }
}

// A reduced decode rounds its sides up (1006 x 753 in thirds is 336 x 251,
// which fits 256 as 256 x 191): the thumbnail still has the size the whole
// photo's has (256 x 192), for each format that decodes reduced.
TEST_F(ThumbEngine, ReducedDecodesGiveTheWholePhotosThumbnailSize) {
    // A quarter of 1006 is about 252, below the 256 needed, so a third is the strongest reduction
    // that fits. Scaling 336 x 251 to a width of 256 gives a height of 191.2, while the full 1006
    // x 753 gives 191.6, which rounds to 192.
    VXImageOwner image(markedImage(1006, 753));
    const struct {
        const char* file;
        int32_t type;
    } rows[] = {{"odd.png", kVXImageFormatPNG}, {"odd.tif", kVXImageFormatTIFF}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        ASSERT_TRUE(saveImage(image.get(), path(r.file), r.type));
        VXImageRef decoded = nullptr;
        VXColorProfileRef profile = nullptr;
        VXImageFormatThumbInfo info;
        ASSERT_EQ(VXImageFormatDecodeForThumbnail(QFile::encodeName(path(r.file)).constData(), 256,
                                                  kVXThumbDecodeAccurate, 1, &decoded, &profile, &info),
                  kVXNoErr);
        // Checks the premise first: if the decoder no longer reduced by three, the size check at
        // the end would pass without testing the rounding.
        EXPECT_EQ(VXImageGetWidth(decoded), 336);
        EXPECT_EQ(VXImageGetHeight(decoded), 251);
        VXImageRelease(decoded);
        VXColorProfileRelease(profile);
        ask(r.file);
    }
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(recorder.waitFor(2));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        VXImageOwner thumb(thumbnailOf(r.file));
        ASSERT_TRUE(thumb);
        EXPECT_EQ(VXImageGetWidth(thumb.get()), 256);
        EXPECT_EQ(VXImageGetHeight(thumb.get()), 192);
    }
}

TEST_F(ThumbEngine, DamagedMisnamedEmptyAndTruncatedFilesGiveACodeNotACrash) {
    ASSERT_TRUE(writePhoto(path("good.jpg"), 300, 200));
    const QByteArray good = readThumbEngineFile(path("good.jpg"));
    ASSERT_TRUE(writeBytes(path("empty.jpg"), QByteArray()));
    ASSERT_TRUE(writeBytes(path("text.jpg"), QByteArray("just some words, not a photo\n").repeated(20)));
    // The first half keeps the header intact and loses picture data, so the damage shows only
    // while the picture is being decoded.
    ASSERT_TRUE(writeBytes(path("truncated.jpg"), good.left(good.size() / 2)));
    // A PNG named .jpg is read as the PNG it is.
    {
        VXImageOwner image(markedImage(90, 60));
        ASSERT_TRUE(saveImage(image.get(), path("png.jpg"), kVXImageFormatPNG));
    }
    // A header that claims 65000 x 65000 pixels in a few kilobytes.
    QByteArray bomb = good;
    // Finds the baseline frame header, which holds the picture's size. After the two marker bytes
    // come two of length and one of sample depth, so the height is at offsets 5 and 6 and the
    // width at 7 and 8. Each pair FD E8 is 253 * 256 + 232 = 65000.
    const int sof = bomb.indexOf(QByteArray("\xFF\xC0", 2));
    // Stops the test when no such header is found, as the writes below would otherwise land at the
    // start of the file.
    ASSERT_GT(sof, 0);
    bomb[sof + 5] = char(0xFD), bomb[sof + 6] = char(0xE8), bomb[sof + 7] = char(0xFD),
               bomb[sof + 8] = char(0xE8);
    ASSERT_TRUE(writeBytes(path("bomb.jpg"), bomb));
    // A name in decomposed form (as macOS volumes keep them), and a link loop.
    const QString nfd = QString::fromUtf8("e\xCC\x81te\xCC\x81.jpg");
    ASSERT_TRUE(writePhoto(path(nfd), 90, 60));
    // Each link names the other, relative to the directory they share. A link can be made before
    // its target exists, so the order of the two calls does not matter.
    ASSERT_EQ(::symlink("loop-b.jpg", QFile::encodeName(path("loop-a.jpg")).constData()), 0);
    ASSERT_EQ(::symlink("loop-a.jpg", QFile::encodeName(path("loop-b.jpg")).constData()), 0);
    BadFiles bad;
    svc->setBadFilesProvider(&bad);

    struct Case {
        const char* name;
        VXResult code;
    };
    // The codes tell the reasons apart: content that no format recognises is unknown, recognised
    // or empty content that cannot be decoded is corrupt, and a path that cannot be opened,
    // missing or looping, is a file error.
    const Case cases[] = {
        {"empty.jpg", kVXErrFormatCorrupt},     {"text.jpg", kVXErrFormatUnknown},
        {"truncated.jpg", kVXErrFormatCorrupt}, {"png.jpg", kVXNoErr},
        {"bomb.jpg", kVXErrFormatCorrupt},      {"missing.jpg", kVXErrFileOpen},
        {"loop-a.jpg", kVXErrFileOpen},         {"e\xCC\x81te\xCC\x81.jpg", kVXNoErr},
    };
    for (const Case& c : cases)
        ask(QString::fromUtf8(c.name));
    ASSERT_EQ(svc->resume(), kVXNoErr);
    // Failures count as finished, so all eight files are waited for here, the good ones and the
    // bad.
    ASSERT_TRUE(recorder.waitFor(std::size(cases)));
    const auto failed = recorder.failed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VXPreviewSvcEntry* e = svc->checkCacheCopy(VXExploreKey(QString::fromUtf8(c.name)));
        ASSERT_TRUE(e);
        if (c.code == kVXNoErr) {
            EXPECT_EQ(e->getState(), kVXPreviewEntryReady);
            EXPECT_EQ(failed.count(c.name), 0u);
        } else {
            EXPECT_EQ(e->getState(), kVXPreviewEntryFailed);
            // One try only: a failing file is not attempted again on its own.
            EXPECT_EQ(e->errorTries(), 1);
            ASSERT_EQ(failed.count(c.name), 1u);
            EXPECT_EQ(failed.at(c.name), c.code);
        }
        e->Release();
    }
    // Decoder failures are reported as bad files; a missing file is not.
    QStringList reported;
    for (const VXQtPath& p : bad.badFiles())
        reported << QFileInfo(p.toString()).fileName();
    // Several engine threads may report in any order, so the names are sorted before they are
    // compared.
    reported.sort();
    EXPECT_EQ(reported, (QStringList{"bomb.jpg", "empty.jpg", "text.jpg", "truncated.jpg"}));
    // A bad file is not decoded again; nor is a failed one before a reset.
    const int64_t decodes = svc->counts().decodes;
    EXPECT_FALSE(ask("text.jpg"));
    EXPECT_FALSE(ask("missing.jpg"));
    EXPECT_EQ(svc->counts().decodes, decodes);
    // The provider is a local of this test and is gone before TearDown shuts the service down, so
    // the service must let go of it here.
    svc->setBadFilesProvider(nullptr);
}

TEST_F(ThumbEngine, ExclusionsAndInvalidation) {
    ASSERT_TRUE(writePhoto(path("ex.jpg"), 100, 50));
    svc->setExclusionList({VXQtPath(path("ex.jpg"), false)});
    // The service is still paused, yet the entry is already marked as failed below: an exclusion
    // is settled in the request itself and needs no job.
    EXPECT_FALSE(ask("ex.jpg"));
    VXPreviewSvcEntry* e = svc->checkCacheCopy(VXExploreKey("ex.jpg"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->getState(), kVXPreviewEntryFailed);
    e->Release();
    svc->removeExclusion(VXQtPath(path("ex.jpg"), false));
    EXPECT_TRUE(ask("ex.jpg"));
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(recorder.waitFor(1));
    ASSERT_TRUE(svc->waitForThumbnails(30000));
    // A renamed file's entry follows its new key.
    svc->rekey(VXExploreKey("ex.jpg"), VXExploreKey("renamed.jpg"));
    // The entry moves and is not copied, so nothing remains under the old key.
    EXPECT_EQ(svc->checkCacheCopy(VXExploreKey("ex.jpg")), nullptr);
    VXImageOwner moved(thumbnailOf("renamed.jpg"));
    EXPECT_TRUE(moved);
    // An invalidated photo drops its previews and is decoded again.
    svc->invalidate(VXExploreKey("renamed.jpg"));
    EXPECT_EQ(thumbnailOf("renamed.jpg"), nullptr);
    // Only the key was renamed; the file on disk is still ex.jpg. So the request is built from
    // that name, for the path, and is then given the new key.
    VXPreviewSvcParams* p = request("ex.jpg");
    p->setKey(VXExploreKey("renamed.jpg"));
    VXPreviewSvcEntry* again = svc->getPreviewCopy(p);
    EXPECT_TRUE(p->queuedByService());
    ASSERT_TRUE(svc->waitForThumbnails(30000));
    // One decode before the invalidation and one after it; moving the entry to another key cost
    // none.
    EXPECT_EQ(svc->counts().decodes, 2);
    again->Release();
    p->Release();
}

// The arithmetic: three thumbnails take 55,296 bytes and four would take 73,728, above the limit
// of 65,536. The photos are asked for one at a time, each finished before the next, so their ages
// are known.
TEST_F(ThumbEngine, TheMemoryLimitDropsTheLeastWantedPreviewsFirst) {
    // 96 x 64 thumbnails of 18,432 bytes: a 64 KB limit holds three.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(writePhoto(path(QString("m%1.jpg").arg(i)), 96, 64));
    svc->setMemoryCacheMaxSize(64);
    svc->setEngineThreads(1);
    ASSERT_EQ(svc->resume(), kVXNoErr);
    for (int i = 0; i < 6; ++i) {
        ask(QString("m%1.jpg").arg(i));
        ASSERT_TRUE(recorder.waitFor(size_t(i + 1)));
        ASSERT_TRUE(svc->waitForThumbnails(30000));
        if (i == 0) {
            // The grid shows the first one: it stays.
            VXPreviewSvcEntry* e = svc->checkCacheCopy(VXExploreKey("m0.jpg"));
            // Raises the entry's cache priority, so the first photo, which by age would be the
            // first to go, outlives the newer ones.
            e->incrementCachePriority(true);
            e->Release();
        }
    }
    EXPECT_LE(svc->getMemoryCacheCount(), 3);
    // Six previews were made and at most three are held, so at least three must have been dropped.
    EXPECT_GE(svc->counts().evicted, 3);
    VXImageOwner kept(thumbnailOf("m0.jpg")), newest(thumbnailOf("m5.jpg")), dropped(thumbnailOf("m1.jpg"));
    EXPECT_TRUE(kept);
    EXPECT_TRUE(newest);
    EXPECT_FALSE(dropped);
    // A dropped photo is made again when it is asked for.
    EXPECT_TRUE(ask("m1.jpg"));
}

// A folder that is left gives its decoded previews back at once, well below
// the memory limit; keys without previews are passed over, and a dropped
// photo is made again when it is asked for.
TEST_F(ThumbEngine, AFolderThatIsLeftGivesItsPreviewsBack) {
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(writePhoto(path(QString("f%1.jpg").arg(i)), 96, 64));
    svc->setEngineThreads(1);
    ASSERT_EQ(svc->resume(), kVXNoErr);
    for (int i = 0; i < 4; ++i) {
        ask(QString("f%1.jpg").arg(i));
        ASSERT_TRUE(recorder.waitFor(size_t(i + 1)));
    }
    ASSERT_TRUE(svc->waitForThumbnails(30000));
    ASSERT_EQ(svc->getMemoryCacheCount(), 4);
    // The last key was never asked for; it has to be skipped without disturbing the other three or
    // being counted.
    const QList<VXExploreKey> left{VXExploreKey("f0.jpg"), VXExploreKey("f1.jpg"), VXExploreKey("f2.jpg"),
                                   VXExploreKey("nothing-there.jpg")};
    // The answer is the number of previews really dropped, 3 for four keys. f3.jpg was not in the
    // list and is the one that stays.
    EXPECT_EQ(svc->dropMemoryPreviews(left), 3);
    EXPECT_EQ(svc->getMemoryCacheCount(), 1);
    VXImageOwner gone(thumbnailOf("f0.jpg")), kept(thumbnailOf("f3.jpg"));
    EXPECT_FALSE(gone);
    EXPECT_TRUE(kept);
    EXPECT_EQ(svc->dropMemoryPreviews(left), 0); // nothing left to give
    EXPECT_TRUE(ask("f0.jpg"));
    // Four results came from the first round, so the fifth is the remade f0.jpg.
    ASSERT_TRUE(recorder.waitFor(5));
    ASSERT_TRUE(svc->waitForThumbnails(30000));
    VXImageOwner back(thumbnailOf("f0.jpg"));
    EXPECT_TRUE(back);
}

TEST_F(ThumbEngine, CloudSyncPhotosAnswerNotBuiltWithoutADecode) {
    ASSERT_TRUE(writePhoto(path("cloud.jpg"), 64, 48));
    VXPreviewSvcParams* p = request("cloud.jpg");
    // Replaces the machine that request chose for the jpg suffix. The file is a good photo that
    // would decode, so the refusal comes from the machine alone.
    p->setStateMachine(svc->getStateMachine("Nimbrel", QString()));
    ASSERT_NE(p->stateMachine(), nullptr);
    if (VXPreviewSvcEntry* e = svc->getPreviewCopy(p)) e->Release();
    p->Release();
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(recorder.waitFor(1));
    // The answer arrives as a failure through the listener, so a waiting caller is told and is not
    // left without a reply.
    EXPECT_EQ(recorder.failed()["cloud.jpg"], kVXErrNotSupported);
    EXPECT_EQ(svc->counts().decodes, 0);
}

// The disk caches: a second service (a restart) reads the thumbnails back
// without decoding; a cache that cannot be written leaves them in memory.
class ThumbEngineDisk : public ThumbEngine {
protected:
    VXImageCacheCollection* collectionFor(const QString& file, VXImageCacheParams* params) {
        return VXImageCacheCollection::createCacheCollection(nullptr, nullptr, params, nullptr,
                                                             VXExploreKey(file), nullptr);
    }
    VXImageCacheParams* makeParams(const QString& name) {
        VXImageCacheParams::Build b;
        // The cache lies inside the test's temporary directory, so each test starts with an empty
        // one and it is removed with the directory.
        b.cacheRoot = VXQtPath(path("cache"), true);
        b.productFolder = "Scalora";
        b.cacheName = name;
        b.sizeMap = {{8, {256, 256}}};
        VXImageCacheParams* params = nullptr;
        // The parameters come back with a reference that the test releases at its end, after the
        // last request that uses them.
        EXPECT_EQ(VXImageCacheParams::build(b, &params), kVXNoErr);
        return params;
    }
    void askCached(VXPreviewSvc* service, const QString& file, VXImageCacheParams* params) {
        // The helper request takes its state machine from the fixture's svc, so the pointer is
        // switched to the service being asked and put back at the end. Nothing in between may
        // return early, or TearDown would act on the wrong service.
        VXPreviewSvc* saved = svc;
        svc = service;
        VXPreviewSvcParams* p = request(file);
        VXImageCacheCollection* c = collectionFor(file, params);
        p->setDiskCacheCollection(c);
        // The request holds the collection from here on, so the local reference is dropped at
        // once.
        if (c) c->Release();
        if (VXPreviewSvcEntry* e = service->getPreviewCopy(p)) e->Release();
        p->Release();
        svc = saved;
    }
};

TEST_F(ThumbEngineDisk, ARestartReadsTheDiskCacheWithoutDecoding) {
    // Both services are given the same parameters, so the second one looks in the folder that the
    // first one filled. The third photo has orientation 6, to show what a cached thumbnail does
    // with a turned picture.
    VXImageCacheParams* params = makeParams("Thumbs");
    ASSERT_TRUE(params);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writePhoto(path(QString("w%1.jpg").arg(i)), 640, 480, i == 2 ? 6 : 0));
    for (int i = 0; i < 3; ++i)
        askCached(svc, QString("w%1.jpg").arg(i), params);
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(recorder.waitFor(3));
    // Waits until the jobs are over, cache writes included, before the counts are read and the
    // second service starts.
    ASSERT_TRUE(svc->waitForThumbnails(30000));
    EXPECT_EQ(svc->counts().decodes, 3);
    EXPECT_EQ(svc->counts().diskCacheWrites, 3);

    // A new service has nothing in memory, so what it delivers has to come from the disk cache or
    // from a decode. The counts below show three hits and no decode.
    auto* second = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    Recorder again;
    second->addListener(&again);
    ASSERT_EQ(second->resume(), kVXNoErr);
    for (int i = 0; i < 3; ++i)
        askCached(second, QString("w%1.jpg").arg(i), params);
    ASSERT_TRUE(again.waitFor(3));
    ASSERT_TRUE(second->waitForThumbnails(30000));
    EXPECT_EQ(second->counts().decodes, 0);
    EXPECT_EQ(second->counts().diskCacheHits, 3);
    VXPreviewSvcEntry* e = second->checkCacheCopy(VXExploreKey("w2.jpg"));
    ASSERT_TRUE(e);
    VXImageRef image = nullptr;
    ASSERT_TRUE(e->getPreviewCopy(&image, QString(), QString(), nullptr));
    // 640 x 480 turned upright is 480 x 640, which fits as 192 x 256. If the orientation were
    // applied once more on reading, the sides would be swapped back.
    EXPECT_EQ(VXImageGetWidth(image), 192); // upright as cached
    EXPECT_EQ(VXImageGetHeight(image), 256);
    VXImageRelease(image);
    e->Release();
    // The second service and its recorder belong to this test and not to the fixture, so
    // TearDown's steps are repeated here for them.
    second->removeListener(&again);
    second->shutdown();
    second->Release();
    params->Release();
}

TEST_F(ThumbEngineDisk, AFullCacheLeavesThumbnailsInMemory) {
    VXImageCacheParams* params = makeParams("Full");
    ASSERT_TRUE(params);
    // The probe reports a disk with no free space, so the cache refuses the write without the test
    // having to fill a real volume.
    params->setFreeSpaceProbe([](const QString&, uint64_t* free) {
        *free = 0;
        return kVXNoErr;
    });
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(writePhoto(path(QString("f%1.jpg").arg(i)), 320, 240));
    for (int i = 0; i < 2; ++i)
        askCached(svc, QString("f%1.jpg").arg(i), params);
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(recorder.waitFor(2));
    ASSERT_TRUE(svc->waitForThumbnails(30000));
    // A failed cache write counts in its own figure and does not turn the thumbnail into a
    // failure.
    EXPECT_TRUE(recorder.failed().empty());
    EXPECT_EQ(svc->counts().diskCacheWrites, 0);
    EXPECT_EQ(svc->counts().diskCacheWriteFailures, 2);
    for (int i = 0; i < 2; ++i) {
        VXImageOwner t(thumbnailOf(QString("f%1.jpg").arg(i)));
        EXPECT_TRUE(t);
    }
    params->Release();
}

// A short MPEG-4 video (two seconds at 10 frames a second) whose frames
// are a flat green, written with FFmpeg's libraries.
bool writeVideo(const QString& file, int w, int h, int rotation = 0) {
    const QByteArray name = QFile::encodeName(file);
    AVFormatContext* out = nullptr;
    // The container is named outright, so a file called .mov is written as MP4 too; the name only
    // decides where it goes.
    if (avformat_alloc_output_context2(&out, nullptr, "mp4", name.constData()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* stream = codec ? avformat_new_stream(out, nullptr) : nullptr;
    AVCodecContext* enc = codec ? avcodec_alloc_context3(codec) : nullptr;
    // From here on a failure only clears ok and the later steps are skipped, so the clean-up at
    // the end is reached on every path past the first return.
    bool ok = stream && enc;
    if (ok) {
        enc->width = w;
        enc->height = h;
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is a tenth of a second and frame i gets time i, so 20 frames last two seconds.
        enc->time_base = AVRational{1, 10};
        enc->gop_size = 5;
        // Containers such as MP4 keep the codec's setup data in their header and not in the
        // frames. The flag has to be set before the encoder is opened to have an effect.
        if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The stream's parameters are copied from the encoder after it was opened, because opening
        // fills in the setup data that the header needs.
        ok = avcodec_open2(enc, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, enc) >= 0;
        stream->time_base = enc->time_base;
        if (ok && rotation) {
            // As a phone marks a portrait clip: the frames are to be shown
            // turned clockwise by `rotation` degrees.
            uint8_t* matrix = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t));
            ok = matrix != nullptr;
            if (ok) av_display_rotation_set(reinterpret_cast<int32_t*>(matrix), -rotation);
        }
    }
    // The header goes to the file just opened, so the order of the two calls is fixed.
    ok = ok && avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    auto drain = [&] {
        // Takes every packet that is ready and stops when the encoder wants more input or has
        // ended. One frame in does not mean one packet out, so this runs after each frame and
        // again at the end.
        while (avcodec_receive_packet(enc, packet) == 0) {
            // Writing the header may change the stream's time base, so packet times are converted
            // from the encoder's tenths of a second to whatever the stream now uses.
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The writer takes over the packet's data and leaves the packet blank, so the same
            // packet can be filled again in the next round.
            av_interleaved_write_frame(out, packet);
        }
    };
    if (ok) {
        frame->format = enc->pix_fmt;
        frame->width = w;
        frame->height = h;
        // Format, width and height must be set before this call, since they decide how large the
        // buffers are.
        ok = av_frame_get_buffer(frame, 0) >= 0;
        for (int i = 0; ok && i < 20; ++i) {
            // The encoder may still hold the buffers of the frame sent before; this makes a fresh
            // copy when it does, so the writes below do not alter a frame in use.
            av_frame_make_writable(frame);
            for (int y = 0; y < h; ++y)
                memset(frame->data[0] + y * frame->linesize[0], 150, size_t(w));
            // The two colour planes are half as wide and half as high as the brightness plane in
            // this format, so w and h should be even, as with 176 x 144. Rows are found by line
            // size, which may be larger than the width.
            for (int y = 0; y < h / 2; ++y) {
                memset(frame->data[1] + y * frame->linesize[1], 44, size_t(w / 2));
                memset(frame->data[2] + y * frame->linesize[2], 21, size_t(w / 2));
            }
            frame->pts = i;
            ok = avcodec_send_frame(enc, frame) >= 0;
            drain();
        }
        // A null frame tells the encoder that the input is over. The drain after it collects the
        // packets it had held back, and they must be written before the trailer.
        avcodec_send_frame(enc, nullptr);
        drain();
        av_write_trailer(out);
    }
    // These calls accept null pointers, so they also serve the paths where an allocation failed.
    // The output file is closed before its context is freed, because the handle is stored in that
    // context.
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    if (out && out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

TEST_F(ThumbEngine, EveryKindOfFileTheGridShowsGetsAThumbnail) {
    // The fixtures are copied into the test's directory because request builds its paths there.
    ASSERT_TRUE(QFile::copy(testfiles::imageFixture("cat.heic"), path("cat.heic")));
    ASSERT_TRUE(QFile::copy(testfiles::imageFixture("cat16.tif"), path("cat16.tif")));
    ASSERT_TRUE(QFile::copy(testfiles::imageFixture("cat8.png"), path("cat8.png")));
    {
        VXImageOwner image(markedImage(320, 200));
        ASSERT_TRUE(saveImage(image.get(), path("raw.dng"), kVXImageFormatDNG));
    }
    ASSERT_TRUE(writeVideo(path("clip.mp4"), 176, 144));
    // Stored 176 x 144 with a quarter turn, so the thumbnail must come out 144 x 176.
    ASSERT_TRUE(writeVideo(path("portrait.mov"), 176, 144, 90));
    const QStringList names = {"cat.heic", "cat16.tif", "cat8.png", "raw.dng", "clip.mp4", "portrait.mov"};
    for (const QString& n : names) {
        ASSERT_NE(svc->getStateMachine(QFileInfo(n).suffix(), "accurate"), nullptr) << n.toStdString();
        EXPECT_TRUE(ask(n, 0, 0, "accurate"));
    }
    // A suffix that is not supported has no state machine; the null is how a caller learns it
    // before making a request.
    EXPECT_EQ(svc->getStateMachine("txt", "accurate"), nullptr);
    EXPECT_TRUE(svc->getStateMachine("mp4", "fast")->video());
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(recorder.waitFor(size_t(names.size())));
    EXPECT_TRUE(recorder.failed().empty());
    for (const QString& n : names) {
        SCOPED_TRACE(n.toStdString());
        VXImageOwner t(thumbnailOf(n));
        ASSERT_TRUE(t);
        // Thumbnails are 8 bits deep whatever the depth of the source, which the pixel helper
        // depends on.
        EXPECT_EQ(VXImageGetDepth(t.get()), 8);
        EXPECT_LE(std::max(VXImageGetWidth(t.get()), VXImageGetHeight(t.get())), 256);
        VXPreviewSvcEntry* e = svc->checkCacheCopy(VXExploreKey(n));
        EXPECT_GT(e->documentSize().width(), 0);
        e->Release();
    }
    VXImageOwner video(thumbnailOf("clip.mp4"));
    // The clip is smaller than the 256 asked for and keeps its 176 pixels: thumbnails are reduced
    // but not enlarged.
    EXPECT_EQ(VXImageGetWidth(video.get()), 176);
    const RGB green = pixel(video.get(), 88, 72);
    // Compared against the other two samples and not with exact values, since the video codec and
    // the colour conversion both shift the flat green a little.
    EXPECT_GT(green.g, green.r + 40);
    EXPECT_GT(green.g, green.b + 40);
    // A clip filmed upright shows upright.
    VXImageOwner portrait(thumbnailOf("portrait.mov"));
    EXPECT_EQ(VXImageGetWidth(portrait.get()), 144);
    EXPECT_EQ(VXImageGetHeight(portrait.get()), 176);
    VXPreviewSvcEntry* raw = svc->checkCacheCopy(VXExploreKey("raw.dng"));
    EXPECT_EQ(raw->documentSize(), QSize(320, 200));
    raw->Release();
}

} // namespace

TEST_F(ThumbEngine, TheBudgetEvictsTheLeastRecentlyUsedFirstAndHolds) {
    // 96 x 64 thumbnails of 18,432 bytes: a 64 KB budget holds three.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(writePhoto(path(QString("u%1.jpg").arg(i)), 96, 64));
    svc->setMemoryCacheMaxSize(64);
    svc->setEngineThreads(1);
    ASSERT_EQ(svc->resume(), kVXNoErr);
    // The second argument is the total number of results expected so far. An ASSERT that fails in
    // here leaves only this lambda, not the test.
    auto load = [&](int i, size_t delivered) {
        ask(QString("u%1.jpg").arg(i));
        ASSERT_TRUE(recorder.waitFor(delivered));
        ASSERT_TRUE(svc->waitForThumbnails(30000));
    };
    for (int i = 0; i < 3; ++i)
        load(i, size_t(i + 1));
    // u0, the oldest made, is shown again: served from memory, it becomes
    // the most recently used.
    const int64_t decodes = svc->counts().decodes;
    // The request is answered from memory, so the decode count stays and no new result is
    // recorded; the next load therefore waits for the fourth result.
    ask("u0.jpg");
    EXPECT_EQ(svc->counts().decodes, decodes);
    // With three held, u3 pushes out u1 and u4 pushes out u2, as u0 was used after both. That
    // leaves u0, u3 and u4; by age of making alone, u0 would have gone first.
    load(3, 4);
    load(4, 5);
    EXPECT_LE(svc->getMemoryCacheCount(), 3);
    VXImageOwner used(thumbnailOf("u0.jpg")), first(thumbnailOf("u1.jpg")), second(thumbnailOf("u2.jpg")),
        newest(thumbnailOf("u4.jpg"));
    EXPECT_TRUE(used);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(newest);
}

TEST(ImageCacheSizes, ThePreviewBudgetIsAShareOfMemoryWithinItsBounds) {
    constexpr uint64_t kGiB = 1ull << 30;
    struct Row {
        uint64_t physical, expectedKB;
    };
    // The share is 15 percent. For 2 GiB that is 2,097,152 KB / 100 = 20,971, times 15 = 314,565
    // KB; dividing first drops the remainder, and the expected value does the same. A size of 0
    // gives the floor, and from 8 GiB up the share of 1.2 GiB or more meets the cap.
    const Row rows[] = {
        {0, VXImageCacheSizes::kPreviewBudgetFloorKB},
        {256ull << 20, VXImageCacheSizes::kPreviewBudgetFloorKB},
        {2 * kGiB, 2 * kGiB / 1024 / 100 * 15}, // 307 MiB
        {8 * kGiB, VXImageCacheSizes::kPreviewBudgetCapKB},
        {23 * kGiB, VXImageCacheSizes::kPreviewBudgetCapKB},
        {256 * kGiB, VXImageCacheSizes::kPreviewBudgetCapKB},
    };
    for (const Row& r : rows)
        EXPECT_EQ(VXImageCacheSizes::previewRamBudgetKB(r.physical), r.expectedKB) << r.physical;
}

// A photo whose handed-over settings wait to be converted: its request's
// compute step runs once on an engine thread, before the thumbnail is
// made, and the thumbnail is decoded anew although one is kept; a step
// that is cancelled ends the job as cancelled.
TEST_F(ThumbEngine, AConversionRunsItsStepAndDecodesAnewOverTheKeptThumbnail) {
    ASSERT_TRUE(writePhoto(path("handed.jpg"), 200, 100));
    // A first, ordinary round leaves a finished thumbnail behind, so that the later decode can be
    // put down to the conversion and not to an empty cache.
    ASSERT_TRUE(ask("handed.jpg"));
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(recorder.waitFor(1));
    ASSERT_TRUE(svc->waitForThumbnails(30000));
    ASSERT_EQ(svc->counts().decodes, 1);
    EXPECT_FALSE(ask("handed.jpg")); // kept: nothing to do

    // The step writes these from an engine thread, so they are atomic. They are captured by
    // reference, and the wait for all thumbnails below makes sure the job is over before they go
    // out of scope.
    std::atomic<int> calls{0};
    std::atomic<bool> offCaller{false}, flagSeen{false};
    const std::thread::id caller = std::this_thread::get_id();
    VXPreviewSvcParams* p = request("handed.jpg");
    p->setConvertLrSettings(true);
    // Makes the service start the job again although a finished thumbnail is held; the plain
    // request just above was answered without one.
    p->setResetFSM(true);
    // The second argument comes back to the step as its flag, and the test checks that true
    // arrives there.
    p->addComputeStep(kVXPreviewComputeBeforeSettings, true,
                      [&](VXPreviewSvcParams* params, bool flag, VXProgress*) {
                          ++calls;
                          offCaller = std::this_thread::get_id() != caller;
                          flagSeen = flag;
                          params->setUseMatchRef(false);
                          return VXResult(kVXNoErr);
                      });
    EXPECT_TRUE(p->hasComputeSteps(kVXPreviewComputeBeforeSettings));
    VXPreviewSvcEntry* e = svc->getPreviewCopy(p);
    EXPECT_TRUE(p->queuedByService());
    ASSERT_TRUE(recorder.waitFor(2));
    ASSERT_TRUE(svc->waitForThumbnails(30000));
    // Exactly one call: the step is not repeated for any later stage of the same job.
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(offCaller.load());
    EXPECT_TRUE(flagSeen.load());
    EXPECT_EQ(svc->counts().decodes, 2);
    VXImageOwner kept(thumbnailOf("handed.jpg"));
    ASSERT_TRUE(kept);
    // The red corner shows that the new thumbnail is still the photo's own picture.
    EXPECT_TRUE(reddish(pixel(kept.get(), 0, 0)));
    e->Release();
    p->Release();

    VXPreviewSvcParams* cancelled = request("handed.jpg");
    cancelled->setResetFSM(true);
    // The step's result decides the job: with the cancelled code it stops there, before the photo
    // is decoded.
    cancelled->addComputeStep(
        kVXPreviewComputeBeforeSettings, false,
        [](VXPreviewSvcParams*, bool, VXProgress*) { return VXResult(kVXErrCancelled); });
    VXPreviewSvcEntry* e2 = svc->getPreviewCopy(cancelled);
    EXPECT_TRUE(cancelled->queuedByService());
    ASSERT_TRUE(recorder.waitFor(3));
    ASSERT_TRUE(svc->waitForThumbnails(30000));
    // The cancellation reaches the listener as a failure with its own code, which is also why it
    // counts as the third result.
    EXPECT_EQ(recorder.failed()["handed.jpg"], kVXErrCancelled);
    // Still two, so the step really runs ahead of the decode and ending there saves it.
    EXPECT_EQ(svc->counts().decodes, 2);
    e2->Release();
    cancelled->Release();
}
