// The grid controller base over a real catalog in a temporary folder (a
// dozen real JPEGs), a preview service of its own (paused unless a test runs
// it) and a small test grid: the timers follow activation, the visible keys
// follow the engine with the keys they stand for, preview-cache priorities
// rise and fall with the visible window and stay balanced, preflight workers
// queue previews through the preflight controller and stop without
// spinning, batches are drained when the controller goes, cancelling
// previews ends within its bound, and in-place edits reach the owner.

#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QUndoCommand>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "../../../../../../bench/support/benchphoto.h"
#include "brbrowsepreflightcontroller.h"
#include "brbrowsepreflighttaskbatch.h"
#include "brcancelpreviewsthread.h"
#include "brgridcontrollerbase.h"
#include "brplaingridowner.h"
#include "brgridlatencymonitor.h"
#include "britemedithandler.h"
#include "brmodeladaptor.h"
#include "brperiodicchange.h"
#include "brplugin.h"
#include "brpreflightworker.h"
#include "brviewlocation.h"
#include "qt_pump.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "catalog_fixture.h"

using scalora_test::pumpFor;
using scalora_test::pumpUntil;

namespace {

constexpr int kPhotos = 12;

// Holds the service's decodes while closed (a job that stays running).
struct DecodeGate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = true;
    std::atomic<int> waiting{0};
    void arrive() {
        std::unique_lock<std::mutex> g(lock);
        waiting.fetch_add(1);
        changed.wait(g, [&] { return open; });
        waiting.fetch_sub(1);
    }
    void setOpen(bool on) {
        std::lock_guard<std::mutex> g(lock);
        open = on;
        changed.notify_all();
    }
};

// An owner that records what the grid and its edit handler ask.
class RecordingOwner : public BRPlainGridOwner {
public:
    int32_t previewSvcClientID() override { return clientID; }
    BRGridController* gridController() override { return nullptr; }
    VXExploreSearchNode* searchNode() override { return nullptr; }
    BRModelAdaptor* browserModel() override { return nullptr; }
    VXResult rotate(const QList<VXExploreKey>& keys, int32_t direction) override {
        rotated = keys;
        rotateDirection = direction;
        return kVXNoErr;
    }
    VXResult editMetadataAndRefresh(const QList<VXExploreKey>& keys, const BItemMetadataParams& e,
                                    bool option) override {
        edits << QString("edit r%1 l%2 '%3' x%4%5")
                     .arg(e.rating)
                     .arg(e.likeState)
                     .arg(e.value.isNull() ? QString("-") : e.value.toString())
                     .arg(keys.size())
                     .arg(option ? " option" : "");
        return accept ? kVXNoErr : kVXErrUnknown;
    }
    VXResult searchForKey(const VXExploreKey&, bool& matches) override {
        matches = false;
        return kVXNoErr;
    }
    bool setRating(const QList<VXExploreKey>& keys, int32_t rating) override {
        edits << QString("rating %1 x%2").arg(rating).arg(keys.size());
        return accept;
    }
    bool setColorLabel(const QList<VXExploreKey>& keys, const QString& label) override {
        edits << QString("label '%1' x%2").arg(label).arg(keys.size());
        return accept;
    }
    bool setLikeState(const QList<VXExploreKey>& keys, int32_t flag) override {
        edits << QString("flag %1 x%2").arg(flag).arg(keys.size());
        return accept;
    }
    int32_t reprioritizePreviewJobs(const QList<VXExploreKey>&) override {
        ++reprioritized;
        return 0;
    }

    int32_t clientID = 7;
    bool accept = true;
    QStringList edits;
    QList<VXExploreKey> rotated;
    int32_t rotateDirection = 0;
    int32_t reprioritized = 0;
};

// A command that records its runs.
class RecordingCommand : public QUndoCommand {
public:
    explicit RecordingCommand(int* redos) : mRedos(redos) {}
    void redo() override { ++*mRedos; }
    void undo() override { --*mRedos; }

private:
    int* mRedos;
};

// The smallest grid: what a real grid answers from its result view is
// empty here; the drag reorder command is optional.
class TestGrid : public BRGridControllerBase {
public:
    using BRGridControllerBase::BRGridControllerBase;
    void updateCacheSize() override { ++cacheSizeUpdates; }
    VXExploreResultView* resultView() override { return nullptr; }
    VXExploreKey viewKey() override { return currentContainer(); }
    void applySort(const VXExploreSortParams&, int32_t) override {}
    bool photoHasGroupedJpg(const VXExploreKey&) override { return false; }
    bool photoStackSettingsFlag(const VXExploreKey&) override { return false; }
    QList<VXExploreKey> groupedJpgKeysForRawKeys(const QList<VXExploreKey>&) override { return {}; }
    void shutdownController() override { setBrowserCache(nullptr, false); }
    using BRGridControllerBase::handleResizeReady;
    // As the grid controller's own pass: the pending cells' metadata again.
    void updateItemState() override {
        ++itemStatePasses;
        const QList<int32_t> pending = takePendingItemStates();
        const ItemStatePass pass(this);
        for (int32_t i : pending)
            if (BrowserItem* item = browserItemAt(i)) setBrowserItemMetaData(item, false);
    }
    int itemStatePasses = 0;
    // The keys a preflight asked about (from its pool thread).
    bool isPriorityKey(const VXExploreKey& key) override {
        {
            std::lock_guard<std::mutex> g(priorityLock);
            priorityAsked << key;
        }
        return BRGridControllerBase::isPriorityKey(key);
    }
    QList<VXExploreKey> priorityKeysAsked() {
        std::lock_guard<std::mutex> g(priorityLock);
        return priorityAsked;
    }
    std::mutex priorityLock;
    QList<VXExploreKey> priorityAsked;

    int cacheSizeUpdates = 0;
    bool makeCommands = false;
    int commandRedos = 0;

protected:
    QUndoCommand* createItemOrderCommand(const QList<VXExploreKey>& keys, const VXExploreKey& target,
                                         bool after, bool switchesSort, bool descending) override {
        if (!makeCommands)
            return BRGridControllerBase::createItemOrderCommand(keys, target, after, switchesSort,
                                                                descending);
        return new RecordingCommand(&commandRedos);
    }
};

// A worker that holds its pool thread until cancelled, then lingers a
// little before it removes itself (as a worker in the middle of a request
// does).
class LingeringWorker : public BRPreflightWorker {
public:
    LingeringWorker(BRGridControllerBase* grid, int lingerMs)
        : BRPreflightWorker(grid, nullptr, {}), mGridRef(grid), mLingerMs(lingerMs) {}
    void run() override {
        started.store(true);
        while (!isCancelled())
            QThread::msleep(5);
        QThread::msleep(uint32_t(mLingerMs));
        releaseServices();
        mGridRef->removePreflightWorker(this);
    }
    static std::atomic<bool> started;

private:
    BRGridControllerBase* mGridRef;
    int mLingerMs;
};
std::atomic<bool> LingeringWorker::started{false};

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

class GridBase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        QDir().mkpath(mDir.path() + "/photos");
        for (int i = 0; i < kPhotos; ++i) {
            ASSERT_TRUE(benchphoto::writeJpeg(photoPath(i), 160, 107));
            bool found = false;
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(photoPath(i)), &found), kVXNoErr);
        }
        ASSERT_TRUE(benchphoto::writeJpeg(mDir.path() + "/elsewhere.jpg", 160, 107));
        bool found = false;
        ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(mDir.path() + "/elsewhere.jpg"), &found), kVXNoErr);
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1"); // paused
        VXPreviewSvc::setSharedInstance(svc);
        VXPreviewSvc::setDecodeHookForTesting([this](const VXQtPath&) { gate.arrive(); });
        model = std::make_unique<BRModelAdaptor>(catalog(), svc);
        model->setThumbnailSize(QSize(128, 128));
    }
    void TearDown() override {
        gate.setOpen(true);
        if (grid) {
            grid->shutdownController();
            grid.reset();
        }
        view.reset();
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
        if (model) model->shutdown();
        model.reset();
        VXPreviewSvc::setDecodeHookForTesting(nullptr);
        VXPreviewSvc::setSharedInstance(nullptr);
        if (svc) {
            svc->shutdown();
            svc->Release();
        }
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString photoPath(int i) const {
        return mDir.path() + QString("/photos/p%1.jpg").arg(i, 2, 10, QChar('0'));
    }
    VXExploreKey keyOf(const QString& path, bool folder = false) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(path, folder), &key);
        return key;
    }
    // A grid over the photo folder in a view that shows about two rows.
    void openGrid(IBRController* owner, bool show = true) {
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(QSize(420, 260));
        grid = std::make_unique<TestGrid>(owner, 0, view.get(), model.get(), nullptr);
        grid->initController(false);
        grid->setCellSize(QSize(100, 100));
        if (show) view->show();
        QCoreApplication::processEvents();
        ASSERT_EQ(grid->openContainer(keyOf(mDir.path() + "/photos", true)), kVXNoErr);
        QCoreApplication::processEvents();
        ASSERT_EQ(grid->itemCount(), kPhotos);
        ASSERT_FALSE(grid->visibleKeys().isEmpty());
        ASSERT_LT(grid->visibleKeys().size(), kPhotos);
    }
    int32_t cachePriority(const VXExploreKey& key) {
        VXPreviewSvcEntry* entry = svc->checkCacheCopy(key);
        if (!entry) return 0;
        const int32_t p = entry->cachePriority();
        entry->Release();
        return p;
    }

    QTemporaryDir mDir;
    VXPreviewSvc* svc = nullptr;
    DecodeGate gate;
    std::unique_ptr<BRModelAdaptor> model;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<TestGrid> grid;
    RecordingOwner owner;
};

// The preview-quality timer runs while the grid is active; the reorder and
// update timers only once switched on, and again after a reactivation.
TEST_F(GridBase, TimersFollowActivationAndTheirSwitches) {
    openGrid(&owner);
    grid->startReorderTimer(); // not switched on yet: nothing
    grid->activate();
    // The preview-quality timer runs only while resize requests wait.
    EXPECT_FALSE(grid->previewQualityTimerActive());
    grid->queueResizeRequest(VXExploreKey(), QString());
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid->previewQualityTimerActive());
    EXPECT_FALSE(grid->reorderTimerActive());
    EXPECT_FALSE(grid->updateTimerActive());

    grid->enableReorderTimer();
    grid->setUpdateTimerEnabled(true);
    EXPECT_TRUE(grid->reorderTimerActive());
    EXPECT_TRUE(grid->updateTimerActive());
    grid->stopReorderTimer(); // the detail view pauses it
    EXPECT_FALSE(grid->reorderTimerActive());
    grid->startReorderTimer();
    EXPECT_TRUE(grid->reorderTimerActive());

    grid->deactivate();
    EXPECT_FALSE(grid->previewQualityTimerActive());
    EXPECT_FALSE(grid->reorderTimerActive());
    EXPECT_FALSE(grid->updateTimerActive());
    grid->activate();
    EXPECT_TRUE(grid->previewQualityTimerActive()); // the request still waits
    EXPECT_TRUE(grid->reorderTimerActive());
    EXPECT_TRUE(grid->updateTimerActive());
    if (model->renderContexts().isEmpty())
        model->registerRenderContext(grid->renderContext(), QSize(100, 100), QString(), false);
    grid->onPreviewQualityTimer();
    EXPECT_FALSE(grid->previewQualityTimerActive());
    grid->setUpdateTimerEnabled(false);
    EXPECT_FALSE(grid->updateTimerActive());
}

// A pass over the cells' item state re-reads each cell's metadata, which
// asks for the cell's controls to be refreshed; that request is the pass
// itself and must not queue the next one, or an idle grid re-reads the
// catalog once per event-loop turn for as long as it is shown.
TEST_F(GridBase, AnItemStatePassDoesNotStartItselfAgain) {
    openGrid(&owner);
    grid->activate();
    const QList<VXExploreKey> shown = grid->visibleKeys();
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (const VXExploreKey& key : shown) {
                BrowserItem* item = grid->browserItemForKey(key);
                if (!item || !item->hasMetadata()) return false;
            }
            return true;
        },
        10000));
    grid->itemStatePasses = 0;
    grid->scheduleUpdateControlVisibility(shown.first());
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(grid->itemStatePasses, 1);
    EXPECT_FALSE(grid->itemStateTimerActive());
}

// The visible list is the engine's, with the key a cell stands for just
// before it. A stale list is refreshed by a question on the GUI thread
// only; another thread gets the current list. A rename takes the old key's
// first place.
TEST_F(GridBase, VisibleKeysCarryTheKeysTheyStandFor) {
    openGrid(&owner);
    const QList<VXExploreKey> engine = grid->visibleKeys();
    EXPECT_EQ(grid->visibleKeysCopy(), engine);

    const VXExploreKey shown = engine.at(1);
    const VXExploreKey companion = keyOf(mDir.path() + "/elsewhere.jpg");
    ASSERT_TRUE(companion.isValid());
    ASSERT_FALSE(grid->gridKeysContains(companion));
    model->mapKey(shown, companion);

    bool fromWorker = true;
    std::thread worker([&] { fromWorker = grid->isVisibleKey(companion); });
    worker.join();
    EXPECT_FALSE(fromWorker) << "a worker thread must not rebuild the list";
    EXPECT_GT(model->keyMapGeneration(), 0);

    EXPECT_TRUE(grid->isVisibleKey(companion));
    EXPECT_EQ(model->keyMapGeneration(), 0);
    const QList<VXExploreKey> visible = grid->visibleKeysCopy();
    ASSERT_EQ(visible.size(), engine.size() + 1);
    EXPECT_EQ(visible.indexOf(companion) + 1, visible.indexOf(shown));

    const VXExploreKey renamed("renamed-key", VXExploreKey::kOriginCatalog, 2);
    const int at = int(visible.indexOf(shown));
    grid->rekey(shown, renamed);
    const QList<VXExploreKey> after = grid->visibleKeysCopy();
    EXPECT_FALSE(after.contains(shown));
    EXPECT_EQ(after.indexOf(renamed), at);
    EXPECT_TRUE(grid->gridKeysContains(renamed));
}

// Visible photos hold exactly one cache-priority raise; photos that scroll
// out lose it again, however often the window moves. (With the view on
// screen the service weighs a raise double, so the view stays hidden here.)
TEST_F(GridBase, CacheHintsRiseAndFallWithTheVisibleWindow) {
    openGrid(&owner, false);
    const QList<VXExploreKey> first = grid->visibleKeysCopy();
    for (const VXExploreKey& key : first)
        EXPECT_EQ(cachePriority(key), 1) << qPrintable(key.show());
    EXPECT_GT(owner.reprioritized, 0);

    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    for (int pass = 0; pass < 3; ++pass) {
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        bar->setValue(0);
        QCoreApplication::processEvents();
    }
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const QList<VXExploreKey> last = grid->visibleKeysCopy();
    ASSERT_NE(last, first);
    for (const VXExploreKey& key : grid->keys()) {
        const int32_t expected = last.contains(key) ? 1 : 0;
        EXPECT_EQ(cachePriority(key), expected) << qPrintable(key.show());
    }
    // Lowering the current window takes them all back to 0.
    EXPECT_EQ(grid->updatePreviewCacheHints(false), kVXNoErr);
    for (const VXExploreKey& key : last)
        EXPECT_EQ(cachePriority(key), 0);
}

// Visible thumbnails first, then other thumbnails, then visible larger
// previews, then the rest.
TEST(GridBasePriority, JobPriorityByVisibilityAndKind) {
    struct Row {
        bool visible;
        uint32_t flags;
        int32_t priority;
    } rows[] = {
        {true, 0x8, 120}, {false, 0x8, 100}, {true, 0x4, 20}, {false, 0x200, 10}, {true, 0x8 | 0x4, 120}};
    for (const Row& r : rows)
        EXPECT_EQ(BRGridControllerBase::jobPriorityFor(r.visible, r.flags), r.priority)
            << r.visible << " " << r.flags;
}

// Resize requests wait while the model has no render context; the first
// drain with one takes every request, including those for keys no longer
// visible (dropped, not kept).
TEST_F(GridBase, ResizeRequestsWaitForARenderContextAndAreDrainedOnce) {
    openGrid(&owner);
    grid->activate();
    const QList<VXExploreKey> keys = grid->keys();
    grid->queueResizeRequest(keys.first(), QString());
    grid->queueResizeRequest(keys.last(), QString());
    grid->onPreviewQualityTimer();
    if (model->renderContexts().isEmpty()) {
        EXPECT_EQ(grid->pendingResizeRequests(), 2);
        model->registerRenderContext(grid->renderContext(), QSize(100, 100), QString(), false);
    }
    ASSERT_FALSE(model->renderContexts().isEmpty());
    grid->onPreviewQualityTimer();
    EXPECT_EQ(grid->pendingResizeRequests(), 0);
}

// A resize older than the model's serial is dropped; a current one redraws
// the cell on the GUI thread even when the cache tells from its own thread.
TEST_F(GridBase, StaleResizeResultsAreDroppedAndCurrentOnesReachTheGuiThread) {
    struct Probe : TestGrid {
        using TestGrid::TestGrid;
        void onPreviewResized(const VXExploreKey& key, const QString&) override {
            delivered << key;
            onGui = QThread::currentThread() == QCoreApplication::instance()->thread();
        }
        QList<VXExploreKey> delivered;
        bool onGui = false;
    };
    view = std::make_unique<TessolGraphicsView>();
    auto probe = std::make_unique<Probe>(&owner, 0, view.get(), model.get(), nullptr);
    probe->initController(false);
    const VXExploreKey key = keyOf(photoPath(0));
    QString guid;
    catalog()->guidForKey(key, &guid);
    const int32_t serial = model->makeSerial(guid);
    model->markRequest(key, true);
    std::thread cacheThread([&] {
        probe->handleResizeReady(key, serial - 1, QString(), probe->renderContext());
        probe->handleResizeReady(key, serial, QString(), probe->renderContext());
    });
    cacheThread.join();
    EXPECT_TRUE(pumpUntil([&] { return !probe->delivered.isEmpty(); }, 5000));
    pumpFor(50);
    EXPECT_EQ(probe->delivered, QList<VXExploreKey>{key});
    EXPECT_TRUE(probe->onGui);
    probe->shutdownController();
}

// The diagnostics switches: logging sets the engine's log level, the
// latency monitor measures every shown key from the next layout. Switching
// it off and on while the cache reports resizes from its own thread is
// safe.
TEST_F(GridBase, TheLatencySwitchIsSafeWhileResizesArrive) {
    openGrid(&owner);
    auto* config = new VXConfig;
    config->setValueInt("browse", "grid_controller_logging", 1);
    config->setValueInt("browse", "grid_controller_latency_monitor", 1);
    grid->readDebugOptions(config);
    EXPECT_EQ(grid->logLevel(), 3);
    ASSERT_NE(grid->latencyMonitor(), nullptr);
    grid->relayout(false);
    EXPECT_EQ(grid->latencyMonitor()->openCount(), kPhotos);

    auto* off = new VXConfig;
    std::atomic<bool> stop{false};
    const VXExploreKey key = grid->keys().first();
    std::thread cacheThread([&] {
        while (!stop.load())
            grid->handleResizeReady(key, 0, QString("other"), nullptr);
    });
    for (int i = 0; i < 1000; ++i)
        grid->readDebugOptions(i % 2 ? off : config); // ends off
    stop.store(true);
    cacheThread.join();
    EXPECT_EQ(grid->latencyMonitor(), nullptr);
    EXPECT_EQ(grid->logLevel(), 0);
    off->Release();
    config->Release();
}

// Cells of photos get their metadata badges once the model has the
// photo's record (until then the update timer tries again), a rotate
// control and drags; the grid's switches turn each off.
TEST_F(GridBase, CellsAreConfiguredFromTheCatalogAndTheGridSwitches) {
    openGrid(&owner);
    grid->setUpdateTimerEnabled(true);
    grid->activate();
    const QList<VXExploreKey> shown = grid->visibleKeys();
    auto allFilled = [&] {
        for (const VXExploreKey& key : shown) {
            BrowserItem* item = grid->browserItemForKey(key);
            if (!item || !item->hasMetadata()) return false;
        }
        return true;
    };
    ASSERT_TRUE(pumpUntil(allFilled, 10000));
    EXPECT_TRUE(grid->pendingUpdates().isEmpty());
    for (const VXExploreKey& key : shown) {
        BrowserItem* item = grid->browserItemForKey(key);
        EXPECT_EQ(item->metadata().rating, 0);
        EXPECT_TRUE(item->showRotateControl());
        EXPECT_TRUE(item->showMetaDataControls());
        EXPECT_TRUE(item->enableDrags());
        EXPECT_EQ(item->editHandler(), grid->itemEditHandler());
    }

    grid->setShowRotateControl(false);
    grid->setShowMetadataControls(false);
    grid->setEnableDrags(false);
    grid->reinitGrid();
    for (const VXExploreKey& key : grid->visibleKeys()) {
        BrowserItem* item = grid->browserItemForKey(key);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->showRotateControl());
        EXPECT_FALSE(item->showMetaDataControls());
        EXPECT_FALSE(item->enableDrags());
    }
}

// A preflight worker asks for the thumbnails the service does not have; the
// batch runs on the preflight controller's thread and queues one job per
// photo for the grid's client; the worker leaves the running list.
TEST_F(GridBase, PreflightWorkersQueueThumbnailsThroughTheController) {
    openGrid(&owner);
    const QList<VXExploreKey> keys = grid->keys();
    BRPreflightWorker* worker = grid->startPreflightWorker(keys);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return grid->runningPreflightWorkers() == 0; }, 10000));
    ASSERT_TRUE(pumpUntil([&] { return grid->preflightController()->lastQueuedCount() == kPhotos; }, 10000))
        << grid->preflightController()->lastQueuedCount();
    EXPECT_EQ(svc->getNumQueuedJobsByClient(owner.clientID), kPhotos);
    EXPECT_FALSE(model->preflightActive());

    // A second pass finds the jobs under way and queues nothing new.
    grid->startPreflightWorker(keys);
    ASSERT_TRUE(pumpUntil([&] { return grid->runningPreflightWorkers() == 0; }, 10000));
    pumpFor(100);
    EXPECT_EQ(svc->getNumQueuedJobsByClient(owner.clientID), kPhotos);
}

// Keys the catalog cannot read (gone, or never there) are skipped and the
// run goes on with the keys after them; each queued photo was ranked by the
// grid's priority keys.
TEST_F(GridBase, PreflightSkipsUnreadableKeysAndRanksByPriorityKeys) {
    openGrid(&owner);
    const QList<VXExploreKey> photos = grid->keys();
    const VXExploreKey missing(QStringLiteral("00000000-0000-0000-0000-00000000dead"));
    QList<VXExploreKey> keys;
    keys << missing << photos.mid(0, kPhotos / 2) << VXExploreKey(QStringLiteral("not-a-guid"))
         << photos.mid(kPhotos / 2);
    // The first photo fails to read (a damaged row); the others follow.
    const QString unreadable = photos.first().value();
    catalog()->setFaultHookForTesting([unreadable](const char* operation, const QString& guid) {
        return qstrcmp(operation, "readCopy") == 0 && guid == unreadable ? kVXErrFormatCorrupt : kVXNoErr;
    });
    ASSERT_NE(grid->startPreflightWorker(keys), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return grid->runningPreflightWorkers() == 0; }, 10000));
    catalog()->setFaultHookForTesting(nullptr);
    ASSERT_TRUE(
        pumpUntil([&] { return svc->getNumQueuedJobsByClient(owner.clientID) == kPhotos - 1; }, 10000))
        << svc->getNumQueuedJobsByClient(owner.clientID);
    // Once it reads again it is asked for too.
    grid->startPreflightWorker({photos.first()});
    ASSERT_TRUE(pumpUntil([&] { return grid->runningPreflightWorkers() == 0; }, 10000));
    ASSERT_TRUE(pumpUntil([&] { return svc->getNumQueuedJobsByClient(owner.clientID) == kPhotos; }, 10000))
        << svc->getNumQueuedJobsByClient(owner.clientID);
    const QList<VXExploreKey> asked = grid->priorityKeysAsked();
    for (const VXExploreKey& key : photos)
        EXPECT_TRUE(asked.contains(key)) << qPrintable(key.value());
    EXPECT_FALSE(asked.contains(missing));
}

// Browse's preview mode chooses the quality of the previews asked ahead.
TEST(PreflightQuality, FollowsThePreviewMode) {
    const struct {
        int32_t mode;
        const char* quality;
    } cases[] = {{-1, ""}, {0, ""}, {1, "fast"}, {2, "accurate"}, {3, "accurate"}};
    for (const auto& c : cases)
        EXPECT_EQ(BRPreflightWorker::qualityForPreviewMode(c.mode), QString::fromLatin1(c.quality)) << c.mode;
}

// Stopping workers waits on a condition: the stopping thread sleeps while a
// cancelled worker finishes its request.
TEST_F(GridBase, StoppingPreflightWorkersWaitsWithoutSpinning) {
    openGrid(&owner);
    LingeringWorker::started.store(false);
    auto* worker = new LingeringWorker(grid.get(), 400);
    grid->trackPreflightWorker(worker);
    QThreadPool::globalInstance()->start(worker);
    ASSERT_TRUE(pumpUntil([] { return LingeringWorker::started.load(); }, 5000));

    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpuMs();
    grid->stopPreflightWorkers();
    const double cpu = threadCpuMs() - cpuBefore;
    EXPECT_GE(wall.elapsed(), 350);
    EXPECT_LT(cpu, 100.0) << "the wait burned " << cpu << " ms of CPU in " << wall.elapsed() << " ms";
    EXPECT_EQ(grid->runningPreflightWorkers(), 0);
    EXPECT_FALSE(model->preflightActive());
}

// A grid that goes away stops its workers first: none calls back into it
// afterwards.
TEST_F(GridBase, ARunningWorkerIsStoppedWithItsGrid) {
    openGrid(&owner);
    LingeringWorker::started.store(false);
    auto* worker = new LingeringWorker(grid.get(), 100);
    grid->trackPreflightWorker(worker);
    QThreadPool::globalInstance()->start(worker);
    ASSERT_TRUE(pumpUntil([] { return LingeringWorker::started.load(); }, 5000));
    grid->shutdownController();
    grid.reset();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
}

// Batches: one run per batch even when its start arrives twice; the
// requests of batches cancelled or never run are released when the
// controller goes.
TEST_F(GridBase, BatchesRunOnceAndAreDrainedWhenTheControllerGoes) {
    auto makeTask = [&](int i) {
        auto* params = new VXPreviewSvcParams();
        params->setUrl(VXQtPath(photoPath(i % kPhotos)));
        params->setKey(keyOf(photoPath(i % kPhotos)));
        params->setJobFlags(kVXPreviewJobThumbnail);
        params->setClientID(11);
        return params;
    };
    {
        BRBrowsePreflightController controller;
        auto* batch = new BRBrowsePreflightTaskBatch(svc);
        for (int i = 0; i < 3; ++i)
            batch->addTask(makeTask(i));
        controller.addTaskBatch(batch);
        ASSERT_TRUE(pumpUntil([&] { return controller.lastQueuedCount() == 3; }, 5000));
        EXPECT_EQ(BRBrowsePreflightTaskBatch::runningBatches(), 0);
    }
    EXPECT_EQ(svc->getNumQueuedJobsByClient(11), 3);

    // A batch whose start reaches it twice asks the service once.
    {
        auto* batch = new BRBrowsePreflightTaskBatch(svc);
        QPointer<BRBrowsePreflightTaskBatch> alive(batch);
        VXPreviewSvcParams* task = makeTask(4);
        task->setKey(VXExploreKey()); // answered without a job: nothing keeps it
        task->AddRef();
        batch->addTask(task);
        long reported = -1;
        QObject::connect(batch, &BRBrowsePreflightTaskBatch::finishedPreflightTaskBatchSignal,
                         [&](long n) { reported = n; });
        batch->runPreflightTaskBatchSlot();
        EXPECT_EQ(reported, 0);
        EXPECT_EQ(task->RefCount(), 1) << "the batch keeps no reference after its run";
        reported = -1;
        batch->runPreflightTaskBatchSlot();
        EXPECT_EQ(reported, 0);
        EXPECT_EQ(BRBrowsePreflightTaskBatch::runningBatches(), 0);
        task->Release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull()) << "a batch deletes itself after its run";
    }

    // Many batches handed over and the controller deleted at once: every
    // request is released and the destructor returns within its bound.
    // The watched request has no key, so no job of the service keeps it
    // whether or not its batch runs.
    VXPreviewSvcParams* watched = makeTask(5);
    watched->setKey(VXExploreKey());
    watched->AddRef();
    QElapsedTimer timer;
    timer.start();
    {
        BRBrowsePreflightController controller;
        for (int b = 0; b < 20; ++b) {
            auto* batch = new BRBrowsePreflightTaskBatch(svc);
            batch->addTask(b == 19 ? watched : makeTask(b));
            for (int i = 0; i < 200; ++i)
                batch->addTask(makeTask(i));
            controller.addTaskBatch(batch);
        }
    }
    EXPECT_LT(timer.elapsed(), BRBrowsePreflightController::kDrainBoundMs + 2000);
    EXPECT_EQ(BRBrowsePreflightTaskBatch::runningBatches(), 0);
    EXPECT_EQ(watched->RefCount(), 1);
    watched->Release();
}

// Cancelling previews: with nothing queued for the client the thread ends
// at its first check (and the progress with it); with a job that never
// drains it ends at its bound.
TEST_F(GridBase, CancellingPreviewsEndsWithinItsBound) {
    {
        BRCancelPreviewsThread thread(21, nullptr, svc);
        QElapsedTimer timer;
        timer.start();
        BRCancelPreviewsThread::runWithProgress(&thread);
        EXPECT_TRUE(thread.isFinished());
        EXPECT_LT(timer.elapsed(), 1000);
    }

    // A decode that never returns keeps one job running for the client.
    gate.setOpen(false);
    auto* params = new VXPreviewSvcParams();
    params->setUrl(VXQtPath(photoPath(0)));
    params->setKey(keyOf(photoPath(0)));
    params->setJobFlags(kVXPreviewJobThumbnail);
    params->setClientID(22);
    params->setHighQualityThumbnailSize(QSize(128, 128));
    params->setStateMachine(svc->getStateMachine("jpg", "accurate"));
    VXPreviewSvcEntry* entry = svc->getPreviewCopy(params);
    if (entry) entry->Release();
    params->Release();
    ASSERT_EQ(svc->resume(), kVXNoErr);
    ASSERT_TRUE(pumpUntil([&] { return gate.waiting.load() > 0; }, 5000));
    ASSERT_GT(svc->getNumQueuedJobsByClient(22), 0);

    BRCancelPreviewsThread thread(22, nullptr, svc);
    thread.setTiming(600, 50);
    QElapsedTimer timer;
    timer.start();
    BRCancelPreviewsThread::runWithProgress(&thread);
    EXPECT_TRUE(thread.isFinished());
    EXPECT_GE(timer.elapsed(), 550);
    EXPECT_LT(timer.elapsed(), 3000);
    gate.setOpen(true);
}

// In-place edits: the engine's record goes whole through the grid's
// onItemsEdited to the owner's editMetadataAndRefresh (one undoable edit;
// "None" clears the label as an empty name does), with the option; a field
// out of range or an unknown label changes nothing; rotation goes to the
// owner's rotate (2 clockwise, 3 counter-clockwise), and an empty rotation
// asks nobody. The begin and end of an edit and check marks are accepted;
// the rest is not supported.
TEST_F(GridBase, ItemEditsReachTheOwner) {
    openGrid(&owner);
    auto* handler = grid->itemEditHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(grid->editHandler(), handler);
    const QList<VXExploreKey> two = grid->keys().mid(0, 2);

    struct Row {
        int rating;
        int like;
        QVariant label;
        bool option;
        VXResult result;
        QStringList edits;
    } rows[] = {
        {3, -1, QVariant(), false, kVXNoErr, {"edit r3 l-1 '-' x2"}},
        {-1, 2, QVariant(), false, kVXNoErr, {"edit r-1 l2 '-' x2"}},
        {-1, 1, QVariant(), true, kVXNoErr, {"edit r-1 l1 '-' x2 option"}},
        {-1, -1, QVariant(QString("Red")), false, kVXNoErr, {"edit r-1 l-1 'Red' x2"}},
        {-1, -1, QVariant(QString("None")), false, kVXNoErr, {"edit r-1 l-1 '' x2"}},
        {0, 0, QVariant(QString("")), false, kVXNoErr, {"edit r0 l0 '' x2"}},
        {6, -1, QVariant(), false, kVXErrBadArgument, {}},
        {2, 3, QVariant(), false, kVXErrBadArgument, {}},
        {2, -1, QVariant(QString("Mauve")), false, kVXErrBadArgument, {}},
    };
    for (const Row& r : rows) {
        owner.edits.clear();
        BItemMetadataParams edit;
        edit.rating = r.rating;
        edit.likeState = r.like;
        edit.value = r.label;
        EXPECT_EQ(handler->applyMetadata(two, edit, r.option), r.result) << r.rating << " " << r.like;
        EXPECT_EQ(owner.edits, r.edits) << r.rating << " " << r.like;
    }
    // No keys: nothing to edit.
    owner.edits.clear();
    BItemMetadataParams rated;
    rated.rating = 2;
    EXPECT_EQ(handler->applyMetadata({}, rated, false), kVXNoErr);
    EXPECT_TRUE(owner.edits.isEmpty());
    owner.accept = false;
    BItemMetadataParams edit;
    edit.rating = 4;
    EXPECT_NE(handler->applyMetadata(two, edit, false), kVXNoErr);
    owner.edits.clear();

    for (const auto& [clockwise, direction] : {std::pair{false, 3}, std::pair{true, 2}}) {
        owner.rotated.clear();
        EXPECT_EQ(handler->rotateItems(two, clockwise), kVXNoErr);
        EXPECT_EQ(owner.rotated, two);
        EXPECT_EQ(owner.rotateDirection, direction);
    }
    owner.rotated.clear();
    owner.rotateDirection = 0;
    EXPECT_EQ(grid->rotateKeys({}, 2), kVXNoErr);
    EXPECT_EQ(handler->rotateItems({}, true), kVXNoErr);
    EXPECT_TRUE(owner.rotated.isEmpty());
    EXPECT_EQ(owner.rotateDirection, 0);

    EXPECT_EQ(handler->beginItemEdit(), kVXNoErr);
    EXPECT_EQ(handler->setItemsChecked(two, true), kVXNoErr);
    EXPECT_EQ(handler->endItemEdit(), kVXNoErr);
    EXPECT_EQ(handler->renameItem(two.first(), "x"), kVXErrNotSupported);
    EXPECT_EQ(handler->deleteItems(two), kVXErrNotSupported);
    EXPECT_EQ(handler->openItem(two.first()), kVXErrNotSupported);
    EXPECT_EQ(handler->copyItems(two), kVXErrNotSupported);
    EXPECT_EQ(handler->pasteItems(two.first()), kVXErrNotSupported);
    EXPECT_TRUE(owner.edits.isEmpty());

    // An edit on a selected cell acts on the selection; on another cell on
    // that cell alone.
    grid->selectBrowseItems(two, true, 0);
    EXPECT_EQ(handler->targetKeys(two.first()).size(), 2);
    EXPECT_EQ(handler->targetKeys(grid->keys().last()), QList<VXExploreKey>{grid->keys().last()});
}

// Without an owner the grid answers for itself: no client id, no rotation,
// no metadata edit.
TEST_F(GridBase, WithoutAnOwnerOwnerStepsAreSkipped) {
    openGrid(nullptr);
    EXPECT_EQ(grid->previewSvcClientID(), -1);
    EXPECT_EQ(grid->rotateKeys(grid->keys().mid(0, 1), 2), kVXErrNotSupported);
    BItemMetadataParams edit;
    edit.rating = 2;
    EXPECT_EQ(grid->itemEditHandler()->applyMetadata(grid->keys().mid(0, 1), edit, false),
              kVXErrNotSupported);
    EXPECT_FALSE(grid->locationKey().isValid());
}

// Items dropped between others: without a command nothing changes; with
// one the grid switches to the user order once and the command runs.
TEST_F(GridBase, DroppingItemsSwitchesToTheUserOrderWithOneCommand) {
    openGrid(&owner);
    const QList<VXExploreKey> keys = grid->keys();
    const auto sortType = [&] { return int32_t(model->sortParams().sortType()); };
    ASSERT_NE(sortType(), BRGridControllerBase::kSortTypeUser);

    emit grid->browserItemOrderChange(keys.mid(0, 1), keys.at(3), true);
    EXPECT_NE(sortType(), BRGridControllerBase::kSortTypeUser);

    grid->makeCommands = true;
    emit grid->browserItemOrderChange({}, keys.at(3), true); // no keys: nothing
    EXPECT_EQ(grid->commandRedos, 0);
    emit grid->browserItemOrderChange(keys.mid(0, 1), keys.at(3), true);
    EXPECT_EQ(sortType(), BRGridControllerBase::kSortTypeUser);
    EXPECT_EQ(grid->commandRedos, 1);
    emit grid->browserItemOrderChange(keys.mid(1, 1), keys.at(4), false);
    EXPECT_EQ(grid->commandRedos, 2);
}

// The debouncer under its other names: enabled from construction, an
// empty callback only stops the timer, the callback set later runs.
TEST(GridBaseDebounce, EnabledFromConstructionUnderEitherName) {
    BRPeriodicChange change;
    EXPECT_TRUE(change.isEnabled());
    change.mQuietPeriodMs = 50;
    EXPECT_EQ(change.interval, 50);
    change.noteChange();
    EXPECT_TRUE(change.isPending());
    EXPECT_TRUE(pumpUntil([&] { return !change.isPending(); }, 3000)) << "an empty callback stops the timer";
    int runs = 0;
    change.mCallback = [&] { ++runs; };
    change.noteChange();
    EXPECT_TRUE(pumpUntil([&] { return runs == 1; }, 3000));
    EXPECT_FALSE(change.isPending());
}

// The debouncer runs its callback once after a quiet interval, however
// many changes came before; disabled, it runs nothing.
TEST(GridBaseDebounce, ABurstOfChangesRunsTheCallbackOnce) {
    BRPeriodicChange change;
    change.interval = 60;
    int runs = 0;
    change.callback = [&] { ++runs; };
    change.setEnabled(false);
    change.change(); // disabled
    pumpFor(150);
    EXPECT_EQ(runs, 0);

    // A loaded machine may stretch a 20 ms pause past the interval; the
    // burst is only one burst when every gap stayed inside it.
    change.interval = 300;
    change.setEnabled(true);
    qint64 widestGap = 0;
    QElapsedTimer gap;
    for (int i = 0; i < 8; ++i) {
        if (i) widestGap = std::max(widestGap, gap.elapsed());
        change.change();
        gap.start();
        pumpFor(20);
    }
    const bool oneBurst = widestGap < change.interval;
    if (oneBurst) {
        EXPECT_EQ(runs, 0) << "changes 20 ms apart are one burst";
    }
    EXPECT_TRUE(pumpUntil([&] { return runs >= 1; }, 3000));
    pumpFor(400);
    if (oneBurst) {
        EXPECT_EQ(runs, 1);
    }
    const int afterBurst = runs;

    change.change();
    change.setEnabled(false);
    pumpFor(400);
    EXPECT_EQ(runs, afterBurst);
}

} // namespace
