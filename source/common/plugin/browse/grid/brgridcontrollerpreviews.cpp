// The preview side of the browse grid controller: previews ahead of the
// visible cells (preflight), what is on screen first, finished previews and
// errors, item updates that cannot be placed yet, the browser cache's size,
// cancelling the grid's preview work and the latency file.

#include <QDateTime>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QReadLocker>
#include <QThread>

#include <algorithm>

#include "brcancelpreviewsthread.h"
#include "brgridcontroller.h"
#include "ibrviewstrategy.h"
#include "brgridlatencymonitor.h"
#include "brmodeladaptor.h"
#include "ibrcontroller.h"
#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

// onNewImageReady compares this text with the request id of a finished job to tell previews
// rendered ahead from those asked for by a cell. The two spellings must match exactly, or
// preflight results take the ordinary path.
const char* const kPreflightRequest = "Preflight";

// Tries the results lock this many times, this long each, so an item
// update from a worker never blocks behind a long search or sort.
constexpr int kResultsLockTries = 10;
// With ten tries of 10 ms each, scheduleBrowserItemUpdate waits about 100 ms at most for the
// results lock. Raising either number lengthens the time the GUI thread can stand still there.
constexpr int kResultsLockTryMs = 10;

} // namespace

// =====================================================================================
// The preview info the owner forwards
// =====================================================================================

BRGridPreviewInfo::BRGridPreviewInfo(const BRGridPreviewInfo& other)
    : key(other.key), jobID(other.jobID), jobFlags(other.jobFlags), cancelled(other.cancelled),
      userRequestID(other.userRequestID), presetId(other.presetId), serial(other.serial),
      errorCode(other.errorCode), entry(other.entry) {
    // Each copy holds its own reference to the entry, which its destructor gives back. Copying the
    // bare pointer without this would release the entry once too often.
    if (entry) entry->AddRef();
}

// Assignment swaps one counted entry for another and copies the plain fields. Either side may have
// no entry.
BRGridPreviewInfo& BRGridPreviewInfo::operator=(const BRGridPreviewInfo& other) {
    if (this == &other) return *this;
    // The new entry is referenced before the old one is released. When both objects hold the same
    // entry, the reverse order could drop its last reference and leave a dead pointer to be stored
    // below.
    if (other.entry) other.entry->AddRef();
    if (entry) entry->Release();
    key = other.key;
    jobID = other.jobID;
    jobFlags = other.jobFlags;
    cancelled = other.cancelled;
    userRequestID = other.userRequestID;
    presetId = other.presetId;
    serial = other.serial;
    errorCode = other.errorCode;
    entry = other.entry;
    return *this;
}

BRGridPreviewInfo::~BRGridPreviewInfo() {
    if (entry) entry->Release();
}

// Builds the info from a finished job and looks up the key's entry in the preview service's cache.
// The entry stays null when there is no service, the key is invalid or the cache has nothing for
// it, so receivers must test it.
BRGridPreviewInfo BRGridPreviewInfo::fromJobResult(const VXPreviewSvcJobResult& result, uint32_t jobFlags,
                                                   const QString& presetId) {
    BRGridPreviewInfo info;
    info.key = result.key;
    info.jobID = result.jobID;
    info.jobFlags = jobFlags;
    info.cancelled = result.cancelled;
    info.userRequestID = result.userRequestID;
    info.presetId = presetId;
    // A cancelled job is recorded without an error whatever result it carried, so onPreviewError
    // does not take its code for a failure.
    info.errorCode = result.cancelled ? kVXNoErr : result.result;
    if (VXPreviewSvc* svc = VXPreviewSvc::sharedInstance(); svc && result.key.isValid())
        info.entry = svc->checkCacheCopy(result.key);
    return info;
}

// =====================================================================================
// Preflight
// =====================================================================================

bool BRGridController::preflightAll() {
    // With nothing before and the whole grid's count after, the window in preflightKeys starts at
    // the last visible cell and is cut off at the end of the grid.
    return preflightPreviewsNow(0, gridKeysCount());
}

// Works out the keys around the view and hands them to a worker of the base class. Nothing is
// rendered in this call itself.
bool BRGridController::preflightPreviewsNow(int32_t before, int32_t after) {
    // Some sources (the cloud's) render nothing ahead of being shown.
    IBRViewStrategy* strategy = owner() ? owner()->currentViewStrategy() : nullptr;
    // A missing owner or strategy does not forbid preflight; a strategy has to refuse it
    // explicitly. On refusal mPreflightFrom keeps its earlier value.
    if (strategy && !strategy->allowsPreviewPreflight()) return false;
    int32_t from = -1;
    const QList<VXExploreKey> keys = preflightKeys(before, after, &from);
    // The start index is remembered only together with a non-empty key list. A window that holds
    // nothing but containers also gives -1.
    mPreflightFrom = keys.isEmpty() ? -1 : from;
    if (!keys.isEmpty()) startPreflightWorker(keys);
    return false;
}

// Picks the valid, non-container keys of a window of grid cells, in grid order. fromOut receives
// the window's first index, even if the cell there is skipped, and is left untouched when the grid
// is empty or no cell is in view.
QList<VXExploreKey> BRGridController::preflightKeys(int32_t before, int32_t after, int32_t* fromOut) const {
    QList<VXExploreKey> keys;
    const int32_t count = gridKeysCount();
    if (count == 0) return keys;
    // The cells in view; the window of keys starts at the last of them
    // (the user looks ahead), reaches `before` back and `after` plus a
    // screen forward.
    int32_t first = 0, last = -1;
    // The starting values 0 and -1 describe an empty range, so a call that changes neither ends at
    // the test below.
    visibleRange(&first, &last);
    if (last < first) return keys;
    const int32_t shown = last - first + 1;
    const int32_t from = std::max(0, last - before);
    // The end is exclusive. With 100 cells, cells 10 to 19 in view, before 5 and after 20, shown
    // is 10, from is 14 and to is 19 + 20 + 10 = 49, so cells 14 to 48 are considered.
    const int32_t to = std::min(count, last + after + shown);
    if (fromOut) *fromOut = from;
    BRModelAdaptor* m = browseModel();
    for (int32_t i = from; i < to; ++i) {
        const VXExploreKey key = keyAt(i);
        if (!key.isValid() || (m && m->isContainer(key))) continue;
        keys.append(key);
    }
    return keys;
}

// A key counts as visible when this grid or a linked one shows it, which is what lets
// onNewImageReady resize for linked grids too. The linked lock is not taken when the grid's own
// list already has the key.
bool BRGridController::isVisibleKey(const VXExploreKey& key) {
    if (BRGridControllerBase::isVisibleKey(key)) return true;
    QReadLocker lock(&mLinkedLock);
    for (TessolBrowserController* c : mLinked) {
        auto* grid = qobject_cast<BRGridControllerBase*>(c);
        // A browse grid is asked through its own virtual test, which a subclass may widen; other
        // controllers answer through the engine's.
        if (grid ? grid->isVisibleKey(key) : c->isKeyVisible(key)) return true;
    }
    return false;
}

// Hints cover the visible keys of this grid and of the linked controllers together, so a preview
// seen only in a linked one is raised or lowered as well.
int32_t BRGridController::updatePreviewCacheHints(bool raise) {
    QList<VXExploreKey> keys = visibleKeysCopy();
    forEachLinked([&keys](TessolBrowserController* c) { keys += c->visibleKeys(); });
    return VX_LOG_EVENT(cacheHintsForKeys(keys, raise));
}

// Sizes the browser cache from the cells in view here and in the linked controllers, then tells
// the model which thumbnail size suits the cells.
void BRGridController::updateCacheSize() {
    TessolBrowserCache* cache = gridCache();
    if (!cache) return;
    int32_t first = 0, last = -1;
    visibleRange(&first, &last);
    int32_t cells = std::max(0, last - first + 1);
    forEachLinked([&cells](TessolBrowserController* c) {
        int32_t f = 0, l = -1;
        c->visibleRange(&f, &l);
        cells += std::max(0, l - f + 1);
    });
    const int32_t factor = numColumns() <= 4 ? 6 : 3;
    // With 20 cells in view, four columns give 6 * 20 = 120 cells and five columns give 3 * 20 =
    // 60. Five cells at factor 3 would be 15 and are raised to 30.
    const int32_t wanted = std::max(30, factor * cells);
    mCacheCells.store(wanted);
    // The cache counts bytes: the cells at their drawn size, 32 bits each.
    const QSize size = imageSize().isValid() ? imageSize() : cellSize();
    // The factors are widened before multiplying so that large cells cannot overflow 32 bits, and
    // a side of zero counts as one pixel.
    const uint64_t perCell = uint64_t(std::max(1, size.width())) * uint64_t(std::max(1, size.height())) * 4u;
    // The floor is 8 MiB. Cells of 200 by 200 take 160,000 bytes; 60 of them need 9,600,000 bytes
    // and pass unchanged, while 30 need 4,800,000 and get the floor of 8,388,608.
    cache->setMaxBytes(std::max<uint64_t>(perCell * uint64_t(wanted), 8u << 20));
    if (BRModelAdaptor* m = browseModel()) {
        const qreal ratio = view() ? view()->devicePixelRatioF() : 1.0;
        m->setThumbnailSize(BRModelAdaptor::thumbnailSizeForCell(size, ratio));
    }
}

// =====================================================================================
// Finished previews and errors
// =====================================================================================

void BRGridController::onNewImageReady(const BRGridPreviewInfo& info) {
    // Routes a finished preview: resize it for the grids if the key is visible, otherwise mark the
    // cached image stale, and tell the filmstrip in both cases. Cancelled jobs and invalid keys
    // end here without effect.
    const VXExploreKey& key = info.key;
    const bool preflight = info.userRequestID == QLatin1String(kPreflightRequest);
    if (info.cancelled || !key.isValid()) return;
    // Delivery is marked before the entry is tested, so the monitor also counts jobs whose preview
    // is no longer in the cache.
    if (BRGridLatencyMonitor* monitor = latencyMonitor()) monitor->markDelivered(key, int32_t(info.jobFlags));
    if (!info.entry) return;
    const bool visible = isKeyVisible(key);
    if (logging())
        VXLogWithParams(3, "browse", 0,
                        "BRGridController::onNewImageReady() %s job: %d visible: %d sn: %d flags: %d\n",
                        qPrintable(info.entry->getUrl().filename()), info.jobID, int(visible), info.serial,
                        int(info.jobFlags));
    BRModelAdaptor* m = browseModel();
    TessolBrowserCache* cache = gridCache();
    const QList<TessolBrowserRenderContext*> contexts =
        m ? m->renderContexts() : QList<TessolBrowserRenderContext*>();
    // A preflight result can arrive after the cell has been served by another job. If the cache
    // already holds the image at the size this grid's render context registered, the method
    // returns and neither resizes nor tells the filmstrip.
    if (preflight && cache && m) {
        const bool forFolder = m->sourceKeyFor(key).isValid();
        for (TessolBrowserRenderContext* rc : contexts) {
            if (rc != renderContext()) continue;
            QSize size;
            if (!m->registeredSize(rc, forFolder, &size)) continue;
            // Not cached yet at that size: the search ends and the result is handled like any
            // other.
            if (!cache->contains(key, size, rc)) break;
            if (logging())
                VXLogWithParams(
                    3, "browse", 0,
                    "BRGridController::onNewImageReady() %s preflight job completed after previews "
                    "were ready.\n",
                    qPrintable(info.entry->getUrl().filename()));
            return;
        }
    }
    if (visible && cache) {
        if (contexts.isEmpty()) {
            // Without a render context there is no size to resize to, so the key and preset are
            // kept in the pending list instead.
            appendPendingImage(key, info.presetId);
        } else {
            queueResizeForController(this, key, info.presetId);
            QReadLocker lock(&mLinkedLock);
            for (TessolBrowserController* c : mLinked)
                queueResizeForController(c, key, info.presetId);
        }
    } else if (cache) {
        cache->setStale(key);
    }
    // The filmstrip (a GUI-thread object) is told on the GUI thread.
    QMetaObject::invokeMethod(
        this,
        [this, key] {
            // The key is captured by value because the call may run later, when info is gone. On
            // the GUI thread it runs at once, from another thread it is queued. The filmstrip
            // pointer is tested when the call runs.
            if (mFilmstrip) mFilmstrip->filmstripImageReady(key);
        },
        Qt::AutoConnection);
}

// Queues through this grid but with the display profile and render context of the given
// controller, so each linked grid gets an image made for its own display.
void BRGridController::queueResizeForController(TessolBrowserController* controller, const VXExploreKey& key,
                                                const QString& presetId) {
    VXPreviewSvc* svc = VXPreviewSvc::sharedInstance();
    VXPreviewSvcEntry* entry = svc ? svc->checkCacheCopy(key) : nullptr;
    if (!entry) return;
    queueResize(entry, key, presetId, controller->displayProfile(), controller->renderContext());
    // checkCacheCopy hands out a counted reference, which has to be given back once the request is
    // queued.
    entry->Release();
}

void BRGridController::onPreviewError(const BRGridPreviewInfo& info) {
    const VXExploreKey key = info.key;
    if (!key.isValid()) return;
    // The entry's state is read here, while the caller's info still holds it; the queued call
    // below carries just the outcome and the code.
    const bool failed =
        info.errorCode != kVXNoErr || (info.entry && info.entry->getState() == kVXPreviewEntryFailed);
    QMetaObject::invokeMethod(
        this,
        [this, key, failed, code = info.errorCode] {
            // The item lookup happens inside the call because the engine's item tables belong to
            // the GUI thread.
            if (failed && browserItemForKey(key)) scheduleBrowserItemUpdate(key);
            if (code == 2) clearFolderPreviewPhoto(key);
            if (mFilmstrip) mFilmstrip->filmstripItemChanged(key);
        },
        Qt::AutoConnection);
}

// Looks through the children of the current location for a folder that uses this key as its
// preview photo and stores an empty key there. It stops at the first match, and also at the first
// child that cannot be read.
void BRGridController::clearFolderPreviewPhoto(const VXExploreKey& key) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    const VXExploreKey location = locationKey();
    if (!catalog || !location.isValid()) return;
    QList<VXExploreKey> children;
    if (VX_LOG_EVENT(catalog->getChildren(location, &children)) != kVXNoErr) return;
    for (const VXExploreKey& child : children) {
        VXExploreBaseItem* item = nullptr;
        if (VX_LOG_EVENT(catalog->readCopy(child, 0, &item)) != kVXNoErr) return;
        if (!item) continue;
        // The cast is valid only for items of type 1; others become null and are merely released.
        auto* folder = item->type() == 1 ? static_cast<VXExploreFolder*>(item) : nullptr;
        if (folder && folder->previewPhoto() == key) {
            folder->setPreviewPhoto(VXExploreKey());
            const VXResult err = catalog->update(folder, kVXExploreWriteFolder, QString());
            item->Release();
            VX_LOG_EVENT(err);
            return;
        }
        item->Release();
    }
}

// =====================================================================================
// Item updates
// =====================================================================================

void BRGridController::scheduleBrowserItemUpdate(const VXExploreKey& key) {
    // Workers hand the update to the GUI thread, where the engine's tables
    // live; they never wait for it.
    if (QThread::currentThread() != thread()) {
        // Queued rather than blocking, so a worker holding a lock cannot end up waiting for the
        // GUI thread.
        QMetaObject::invokeMethod(
            this, [this, key] { scheduleBrowserItemUpdate(key); }, Qt::QueuedConnection);
        return;
    }
    // placed is the key whose cell gets redrawn. It stays the key itself if the result view
    // contains it, becomes the model's source key if not, and an invalid one sends the request to
    // the retry list.
    VXExploreKey placed = key;
    bool haveView = false;
    {
        // Never blocks for long behind a search or a sort.
        bool locked = false;
        for (int i = 0; i < kResultsLockTries && !locked; ++i)
            locked = mResultsLock.tryLockForRead(kResultsLockTryMs);
        if (!locked) {
            VXLogWithParams(0, "browse", 0,
                            "BRGridController::scheduleBrowserItemUpdate() could not acquire results lock");
            return;
        }
        haveView = mResultView != nullptr;
        if (haveView && !mResultView->contains(key)) {
            BRModelAdaptor* m = browseModel();
            placed = m ? m->sourceKeyFor(key) : VXExploreKey();
        }
        mResultsLock.unlock();
    }
    if (!haveView) {
        // Without a set, a key that the grid shows is placed by the engine.
        if (!BRGridControllerBase::gridKeysContains(key)) placed = VXExploreKey();
    }
    if (placed.isValid()) {
        if (logging())
            VXLogWithParams(3, "browse", 0,
                            "BRGridController::scheduleBrowserItemUpdate() Schedule photo update %s    %s\n",
                            qPrintable(key.value()), qPrintable(key.show()));
        browserItemUpdate(placed);
        QReadLocker lock(&mLinkedLock);
        // Linked controllers receive the original key, not the one placed here, since their own
        // sets may hold it under another cell.
        for (TessolBrowserController* c : mLinked)
            c->scheduleBrowserItemUpdate(key);
        return;
    }
    // Not placeable yet: retried until the set or the model can place it.
    // Each key waits once, however often it is asked for.
    QMutexLocker lock(&mRetryMutex);
    // The set and the list change together under the mutex: the set rejects duplicates and the
    // list keeps the order of asking.
    if (mRetrySet.insert(key).second) mRetryList.append(key);
}

void BRGridController::onRetryRefresh() {
    QList<VXExploreKey> keys;
    {
        QMutexLocker lock(&mRetryMutex);
        // The list is taken out under the lock and worked through after it is released.
        // scheduleBrowserItemUpdate locks the same mutex for a key it still cannot place, so
        // calling it inside this block would deadlock. Clearing the set lets such keys in again.
        keys.swap(mRetryList);
        mRetrySet.clear();
    }
    for (const VXExploreKey& key : keys)
        scheduleBrowserItemUpdate(key);
}

QList<VXExploreKey> BRGridController::retryKeys() const {
    QMutexLocker lock(&mRetryMutex);
    return mRetryList;
}

// Takes the preview straight from an entry and queues it for every render context with a
// registered size. force admits keys outside the grid; for those the filmstrip and the metadata
// update are left out.
void BRGridController::queueResizeForEntry(VXPreviewSvcEntry* entry, const std::string& presetId,
                                           bool force) {
    if (!entry) return;
    const VXExploreKey key = entry->key();
    const bool inGrid = gridKeysContains(key);
    if (!inGrid && !force) return;
    BRModelAdaptor* m = browseModel();
    TessolBrowserCache* cache = gridCache();
    if (!m || !cache) return;
    VXImageRef image = nullptr;
    VXColorProfileRef profile = nullptr;
    const int32_t serial = m->serialForKey(key);
    // Both the image and the profile come back owned by this method. The profile is not needed and
    // goes at once; the image is kept until all contexts have been queued.
    entry->getPreviewCopyBySN(&image, QString::fromStdString(presetId), displayProfile(), serial, &profile);
    if (profile) VXColorProfileRelease(profile);
    if (!image) return;
    if (logging())
        VXLogWithParams(3, "browse", 0, "^^^ Resize queued for %s (%d,%d) sn=%d\n",
                        qPrintable(entry->getUrl().filename()), int(VXImageGetWidth(image)),
                        int(VXImageGetHeight(image)), serial);
    const bool forFolder = m->sourceKeyFor(key).isValid();
    for (TessolBrowserRenderContext* rc : m->renderContexts()) {
        QSize size;
        if (!m->registeredSize(rc, forFolder, &size)) continue;
        cache->queuePreviewForResize(key, image, size, serial, QString(), rc);
        if (inGrid) {
            if (mFilmstrip) mFilmstrip->filmstripImageReady(key);
            scheduleBrowserItemMetaDataUpdate(key);
        }
    }
    VXImageRelease(image);
}

// =====================================================================================
// Preview mode and caches
// =====================================================================================

void BRGridController::setPreviewMode(int32_t mode) {
    // The exchange stores the new mode and yields the old one in a single step, so two
    // simultaneous callers cannot both see the change from 1 to 2. Other changes, such as 2 to 1,
    // just store the mode.
    const int32_t old = mPreviewMode.exchange(mode);
    if (old == 1 && mode == 2) {
        // Fast previews are replaced by accurate ones: the grid draws again.
        resetPreviewCaches();
        if (QGraphicsScene* s = scene()) s->invalidate();
        updateView();
    }
}

void BRGridController::resetPreviewCaches() {
    if (TessolBrowserCache* cache = gridCache()) cache->clear();
    clearPendingImages();
}

// Withdraws the hints for all sorted keys of the grid, not just the visible ones. An empty grid or
// an absent service counts as success.
int32_t BRGridController::removePreviewCacheHints() {
    VXPreviewSvc* svc = VXPreviewSvc::sharedInstance();
    if (gridKeysCount() == 0 || !svc) return kVXNoErr;
    return VX_LOG_EVENT(svc->removePreviewSvcCacheHints(sortedKeys()));
}

// Sums up the job times of the cached previews of the given controller, or of this grid when it is
// null. Keys without a cache entry are skipped, so the figures describe what is cached now.
VXResult BRGridController::performanceStats(TessolBrowserController* controller,
                                            BRGridPerformanceStats& stats) {
    stats = BRGridPerformanceStats();
    VXPreviewSvc* svc = VXPreviewSvc::sharedInstance();
    if (!svc) return kVXNoErr;
    TessolBrowserController* grid = controller ? controller : this;
    stats.memoryCacheCount = svc->getMemoryCacheCount();
    stats.queuedTasks = svc->countQueuedTasks();
    int32_t previews = 0, composites = 0, responses = 0;
    int64_t responseTotal = 0;
    for (const VXExploreKey& key : grid->sortedKeys()) {
        VXPreviewSvcEntry* entry = svc->checkCacheCopy(key);
        if (!entry) continue;
        if (entry->thumbnailJobTimeNs() > 0) {
            ++stats.thumbnailJobs;
            stats.thumbnailTime += entry->thumbnailJobTimeNs();
        }
        if (entry->previewJobTimeNs() > 0) {
            ++previews;
            stats.previewTime += entry->previewJobTimeNs();
        }
        if (entry->compositeJobTimeNs() > 0) {
            ++composites;
            stats.compositeTime += entry->compositeJobTimeNs();
        }
        if (entry->responseTimeNs() > 0) {
            ++responses;
            responseTotal += entry->responseTimeNs();
        }
        entry->Release();
    }
    // Response times stay out of the total; they appear only as an average.
    stats.totalTime = stats.thumbnailTime + stats.previewTime + stats.compositeTime;
    // An average is computed only when something was counted, which avoids dividing by zero. Two
    // thumbnail jobs of 4,000,000 and 6,000,000 ns give 10,000,000 / 2 = 5,000,000.
    if (stats.thumbnailJobs > 0) stats.thumbnailAverage = double(stats.thumbnailTime) / stats.thumbnailJobs;
    if (previews > 0) stats.previewAverage = double(stats.previewTime) / previews;
    if (composites > 0) stats.compositeAverage = double(stats.compositeTime) / composites;
    if (responses > 0) stats.responseAverage = int32_t(responseTotal / responses);
    return kVXNoErr;
}

// =====================================================================================
// Cancelling and shutdown
// =====================================================================================

void BRGridController::cancelPreviews() {
    IBRController* o = owner();
    if (!o) return;
    const int32_t client = o->previewSvcClientID();
    // The client's work at the service is cleared before the cancelling thread is set up with its
    // time bound and polling interval.
    if (VXPreviewSvc* svc = VXPreviewSvc::sharedInstance()) svc->clearProcessingByClient(client);
    BRCancelPreviewsThread thread(client, nullptr);
    thread.setTiming(mCancelBoundMs, mCancelPollMs);
    BRCancelPreviewsThread::runWithProgress(&thread);
}

void BRGridController::openLatencyLog() {
    // Workers are stopped and previews resumed even when no monitor exists; only the file depends
    // on it. Stopping first keeps preflight from adding measurements while the file is written.
    stopPreflightWorkers();
    if (BRModelAdaptor* m = browseModel()) m->setPreviewsPaused(false);
    BRGridLatencyMonitor* monitor = latencyMonitor();
    if (!monitor) return;
    SXHostConfig* config = SXHostConfig::sharedInstance();
    const QString product = config ? VXQtStringFromCF(config->productName()) : QString();
    const VXQtPath folder = VXQtPathUtils::getUserAppDataPathForProduct(product, QString(), true);
    const QString path = BRGridLatencyMonitor::filePathIn(folder.toString(), QDateTime::currentDateTime());
    // A file that cannot be written is logged; shutdown goes on.
    VX_LOG_EVENT(monitor->writeCsv(path));
}

// =====================================================================================
// Pending images and remembered children
// =====================================================================================

void BRGridController::appendPendingImage(const VXExploreKey& key, const QString& presetId) {
    // The mutex is needed because finished previews may be reported from other threads. Repeated
    // requests for one key are all kept.
    QMutexLocker lock(&mPendingImagesMutex);
    mPendingImages.append({key, presetId});
}

void BRGridController::clearPendingImages() {
    QMutexLocker lock(&mPendingImagesMutex);
    mPendingImages.clear();
}

int32_t BRGridController::pendingImageCount() const {
    QMutexLocker lock(&mPendingImagesMutex);
    return int32_t(mPendingImages.size());
}

void BRGridController::rememberChild(const VXExploreKey& container, const VXExploreKey& child) {
    // Stored under the container's text value; a later child replaces the earlier one, and an
    // invalid container is ignored.
    if (container.isValid()) mRememberedChild.insert(container.value(), child);
}

VXExploreKey BRGridController::rememberedChild(const VXExploreKey& container) const {
    // A container with no remembered child yields a default-constructed key, so callers should
    // test the result.
    return mRememberedChild.value(container.value());
}
