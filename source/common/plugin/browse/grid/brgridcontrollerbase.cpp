/*
 * Drives a browse grid on top of the TessolBrowserController engine, keeping the preview service's
 * job order and cache hints in step with the cells on screen. Layouts and scrolls pass through
 * moveVisibleWindow, which also refreshes the list of visible keys that other threads read under a
 * lock. Resize requests collect in a queue, a timer hands them to the browser cache, and the
 * cache's callback brings results back to the GUI thread. The grid also fills cell metadata and
 * turns drag reordering into undo commands. Preflight workers run in a thread pool, and the
 * destructor waits for them before it frees anything they use.
 */
#include "brgridcontrollerbase.h"
#include "vx/widgets/browser/TessolSharedSelection.h"
#include "vx/widgets/browser/TessolBrowserModel.h"
#include "brsetitemgridorderundocmd.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>
#include <QReadLocker>
#include <QSet>
#include <QStorageInfo>
#include <QThread>
#include <QUndoCommand>
#include <QWriteLocker>

#include <atomic>
#include <memory>
#include <unordered_set>

#include "brbrowsepreflightcontroller.h"
#include "brgridlatencymonitor.h"
#include "britemedithandler.h"
#include "brmodeladapterpreviewthread.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brpreflightworker.h"
#include "brutils.h"
#include "brviewlocation.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/framework/VXQtThreads.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

constexpr uint32_t kGridReadFlags = 64;

// Without an application object the answer is false, so callers that choose between a direct and a
// posted call then post it.
bool onGuiThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Videos are not included: callers that want them as well test for kVXExploreItemVideo next to
// this call.
bool isPhotoLike(int32_t type) {
    return type == kVXExploreItemPhoto || type == kVXExploreItemVersion;
}

// Only the last suffix counts, in any letter case: "Scan.PSD" matches, while "scan.psd.tif" yields
// "tif" and does not.
bool isPhotoshopPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("psd") || suffix == QLatin1String("psb");
}

} // namespace

// The timers get their intervals here but are not started. The browser cache, the label options
// and the reorder signal are set up in initController, so that has to run before the grid is used.
// The owner may be null: the methods that need it test for it.
BRGridControllerBase::BRGridControllerBase(IBRController* owner, int32_t gridSetting,
                                           TessolGraphicsView* view, TessolBrowserModel* model,
                                           QObject* parent)
    : TessolBrowserController(view, model, 2, gridSetting, parent), mOwner(owner) {
    mCatalogService = VXExploreService::sharedInstanceAddRef();
    // The handler keeps a pointer back to this grid, which the destructor cuts with detach.
    mItemEditHandler = new BRItemEditHandler(this);
    setEditHandler(mItemEditHandler);
    mPreflightController = new BRBrowsePreflightController();
    mPreviewQualityTimer.setInterval(kPreviewQualityPeriodMs);
    mReorderTimer.setInterval(kReorderPeriodMs);
    mUpdateTimer.setInterval(kUpdatePeriodMs);
    connect(&mPreviewQualityTimer, &QTimer::timeout, this, &BRGridControllerBase::onPreviewQualityTimer);
    connect(&mReorderTimer, &QTimer::timeout, this, &BRGridControllerBase::onReorderTimer);
    connect(&mUpdateTimer, &QTimer::timeout, this, &BRGridControllerBase::onUpdateTimer);
}

// The order matters: first the timers, so that no tick begins new work, then the workers, then the
// ways by which the model and the cache reach this grid, and only then the services and handlers
// these relied on.
BRGridControllerBase::~BRGridControllerBase() {
    mPreviewQualityTimer.stop();
    mReorderTimer.stop();
    mUpdateTimer.stop();
    // Workers call back into this grid when they end: none may outlive it.
    stopPreflightWorkers();
    delete mPreflightController;
    mPreflightController = nullptr;
    // The model outlives its grids: it must not serve requests for this
    // grid's render context once the engine has freed it.
    if (BRModelAdaptor* m = browseModel()) {
        m->removeRenderContextsOf(this);
        if (m->previewThread()) m->previewThread()->forgetRenderContext(renderContext());
    }
    if (mBrowserCache) {
        // The cache may outlive the grid (the model shares it): its callback
        // must not reach a grid that is gone.
        mBrowserCache->setCallback(nullptr);
        mBrowserCache->clearQueue(true);
        TessolBrowserCache* cache = nullptr;
        {
            // The pointer is cleared under the write lock and released after it: a
            // handleResizeReady that holds the read lock finishes with the cache first, and a
            // later one finds null.
            QWriteLocker lock(&mCallbackLock);
            cache = mBrowserCache;
            mBrowserCache = nullptr;
        }
        cache->Release();
    }
    if (mCatalogService) mCatalogService->Release();
    mCatalogService = nullptr;
    if (mLatencyMonitor) {
        // The model lets go of the monitor before the monitor is destroyed, since it holds a plain
        // pointer to it.
        if (BRModelAdaptor* m = browseModel()) m->setLatencyMonitor(nullptr);
        QWriteLocker lock(&mCallbackLock);
        mLatencyMonitor.reset();
    }
    setEditHandler(nullptr);
    // Detaching comes before Release because a reference held elsewhere could keep the handler
    // alive longer than the grid.
    mItemEditHandler->detach();
    mItemEditHandler->Release();
    mItemEditHandler = nullptr;
}

// Null when there is no model and also when the model is of another class, so callers test the
// result.
BRModelAdaptor* BRGridControllerBase::browseModel() const {
    return qobject_cast<BRModelAdaptor*>(model());
}

// ---- Set-up --------------------------------------------------------------------

void BRGridControllerBase::initController(bool shared) {
    // A shared grid follows the selection of every grid over its model (the
    // main grid and the second window's); the others keep their own.
    if (shared && model()) setSharedSelection(model()->sharedSelection());
    loadMetadataOptions();
    // The unique connection keeps a repeated set-up from handling one drop twice, which would push
    // two undo commands.
    connect(this, &TessolBrowserController::browserItemOrderChange, this,
            &BRGridControllerBase::onBrowserItemOrderChange, Qt::UniqueConnection);
    // The engine takes reorder and file drops itself.
    setEngineDropHandling(true);
    auto* cache = new TessolBrowserCache();
    setBrowserCache(cache, true);
    // setBrowserCache has added the grid's own reference, so the one from creation is given back
    // here.
    cache->Release();
}

// Exchanges the cache for the grid, its engine and its model together; null is accepted and leaves
// the grid without one. Passing the cache already in use changes nothing, whatever withCallback
// says.
void BRGridControllerBase::setBrowserCache(TessolBrowserCache* cache, bool withCallback) {
    if (cache == mBrowserCache) return;
    if (cache) cache->AddRef();
    TessolBrowserCache* old = nullptr;
    {
        // handleResizeReady reads mBrowserCache under the read lock, so the exchange waits for it.
        // The old cache is released only after the lock is free again.
        QWriteLocker lock(&mCallbackLock);
        old = mBrowserCache;
        mBrowserCache = cache;
    }
    if (old) {
        old->setCallback(nullptr);
        old->Release();
    }
    if (cache && withCallback) {
        // The lambda holds a bare pointer to this grid. That is why both a later exchange and the
        // destructor clear the callback before they release the cache.
        cache->setCallback([this](const VXExploreKey& key, int32_t serial, const QString& label,
                                  TessolBrowserRenderContext* renderContext) {
            handleResizeReady(key, serial, label, renderContext);
        });
    }
    TessolBrowserController::setBrowserCache(cache);
    if (BRModelAdaptor* m = browseModel()) m->setBrowserCache(cache);
}

void BRGridControllerBase::loadMetadataOptions() {
    mLabelMenuItems = BRUtils::filterMenuItems();
    // The engine reads the options at every activation: the lists are
    // rebuilt, not lengthened.
    mLabelShortcuts.clear();
    mLabelIcons.clear();
    // One append per menu item keeps each shortcut and icon at the index of its item, which
    // labelOptions relies on.
    for (const auto& item : mLabelMenuItems) {
        const QString& name = item.first;
        mLabelShortcuts.append(BRUtils::shortcutForColorLabel(name));
        mLabelIcons.append(BRUtils::iconForLabel(name));
        mLabelColours[name] = BRUtils::colorForLabel(name);
    }
    // Names from the label sets get a colour too, whether or not the filter menu lists them.
    for (const QString& name : BRUtils::labelSetNames())
        mLabelColours[name] = BRUtils::colorForLabel(name);
}

// Levels are reduced to on and off: a level of 5 stores 1 and passes 3 to setLogLevel, while 0 or
// a negative level turns both off.
void BRGridControllerBase::setLoggingLevel(int32_t level) {
    mLoggingLevel.store(level > 0 ? 1 : 0);
    setLogLevel(level > 0 ? 3 : 0);
}

void BRGridControllerBase::readDebugOptions(const VXConfig* config) {
    const BRGridDebugOptions options = BRGridLatencyMonitor::readDebugOptions(config);
    setLoggingLevel(options.logging ? 1 : 0);
    BRModelAdaptor* m = browseModel();
    // The switch may create or destroy the monitor through the pointer it is given, so it needs
    // the write lock that pairs with the read lock in handleResizeReady. The lambda keeps the
    // model's own pointer to the monitor in step.
    QWriteLocker lock(&mCallbackLock);
    BRGridLatencyMonitor::applyLatencySwitch(options.latencyMonitor, &mLatencyMonitor,
                                             [m](BRGridLatencyMonitor* monitor) {
                                                 if (m) m->setLatencyMonitor(monitor);
                                             });
}

// ---- Activation and timers --------------------------------------------------------

void BRGridControllerBase::activate() {
    TessolBrowserController::activate();
    mActive = true;
    if (mReorderTimerEnabled) mReorderTimer.start();
    // A request queued while the grid is inactive does not start this timer, so waiting requests
    // are picked up here.
    if (pendingResizeRequests() > 0) mPreviewQualityTimer.start();
    if (mUpdateTimerEnabled) mUpdateTimer.start();
}

void BRGridControllerBase::deactivate() {
    TessolBrowserController::deactivate();
    mActive = false;
    if (mReorderTimerEnabled) mReorderTimer.stop();
    if (mUpdateTimerEnabled) mUpdateTimer.stop();
    // Requests still in the queue are kept, not dropped; activate starts the timer again for them.
    mPreviewQualityTimer.stop();
}

// Until this has been called once, startReorderTimer, stopReorderTimer and the activation code
// leave the reorder timer alone.
void BRGridControllerBase::enableReorderTimer() {
    mReorderTimerEnabled = true;
    mReorderTimer.start();
}

void BRGridControllerBase::startReorderTimer() {
    if (mReorderTimerEnabled) mReorderTimer.start();
}

void BRGridControllerBase::stopReorderTimer() {
    if (mReorderTimerEnabled) mReorderTimer.stop();
}

void BRGridControllerBase::setUpdateTimerEnabled(bool enabled) {
    // Starting a running QTimer would begin its interval anew, so repeated calls with the same
    // value return early and cannot postpone the next tick.
    if (enabled == mUpdateTimerEnabled) return;
    if (enabled)
        mUpdateTimer.start();
    else
        mUpdateTimer.stop();
    mUpdateTimerEnabled = enabled;
}

// Hands the visible keys to the preview service again at each tick, so that jobs queued since the
// last scroll or layout are put in order too.
void BRGridControllerBase::onReorderTimer() {
    const QList<VXExploreKey> keys = visibleKeysCopy();
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    if (keys.isEmpty() || !previews || previews->isShutdown()) return;
    VX_LOG_EVENT(previews->reorderJobsByKey(keys));
}

void BRGridControllerBase::onUpdateTimer() {
    QList<VXExploreKey> keys;
    {
        // Keys are taken and cleared in one locked step, so a key added after that waits for the
        // next tick and is not lost. The scheduling below runs without the lock, because
        // setBrowserItemMetaData takes the same mutex when it puts a key back.
        QMutexLocker lock(&mPendingMetadataMutex);
        keys = mPendingMetadata.keys();
        mPendingMetadata.clear();
    }
    for (const VXExploreKey& key : keys) {
        scheduleBrowserItemMetaDataUpdate(key);
        scheduleBrowserItemUpdate(key);
    }
}

QList<VXExploreKey> BRGridControllerBase::pendingUpdates() const {
    QMutexLocker lock(&mPendingMetadataMutex);
    return mPendingMetadata.keys();
}

// ---- Visible keys -------------------------------------------------------------------

void BRGridControllerBase::refreshVisibleKeys() {
    const QList<VXExploreKey> engineKeys = TessolBrowserController::visibleKeys();
    BRModelAdaptor* m = browseModel();
    QList<VXExploreKey> keys = engineKeys;
    if (m) {
        // A key that stands for another item (a folder's preview photo, a
        // grouped companion) brings that item's key in just before it.
        for (const VXExploreKey& key : engineKeys) {
            const QList<VXExploreKey> mapped = m->mappedKeys(key);
            if (mapped.isEmpty()) continue;
            // The position is looked up in the growing list, since earlier insertions shift it.
            // With engine keys A, B, C and B mapped to P, the result is A, P, B, C. Of several
            // mapped keys only the first is used.
            const int32_t at = int32_t(keys.indexOf(key));
            keys.insert(at < 0 ? 0 : at, mapped.first());
        }
    }
    // The list is complete before the lock is taken, so readers on other threads wait for no more
    // than an assignment.
    QWriteLocker lock(&mVisibleKeysLock);
    mVisibleKeys = keys;
}

// May be asked from other threads. When the model's key map has changed, a call on the GUI thread
// rebuilds the list first; a call from elsewhere answers from the list as it stands, because the
// rebuild asks the engine for its cells.
bool BRGridControllerBase::isVisibleKey(const VXExploreKey& key) {
    BRModelAdaptor* m = browseModel();
    if (m && m->keyMapGeneration() > 0 && onGuiThread()) {
        refreshVisibleKeys();
        m->resetKeyMapGeneration();
    }
    // Taken only after the refresh, which needs the same lock for writing.
    QReadLocker lock(&mVisibleKeysLock);
    return mVisibleKeys.contains(key);
}

// QList shares its data until one side changes, so the copy is cheap and the caller can walk it
// without holding the lock.
QList<VXExploreKey> BRGridControllerBase::visibleKeysCopy() const {
    QReadLocker lock(&mVisibleKeysLock);
    return mVisibleKeys;
}

// A key that is not visible counts as success, not as an error. Off the GUI thread the redraw is
// posted with this grid as its context, so Qt discards it if the grid is destroyed first. The lock
// covers only the lookup and is free again before anything is scheduled.
VXResult BRGridControllerBase::updateItemIfVisible(const VXExploreKey& key) {
    bool visible;
    {
        QReadLocker lock(&mVisibleKeysLock);
        visible = mVisibleKeys.contains(key);
    }
    if (!visible) return kVXNoErr;
    if (onGuiThread())
        scheduleBrowserItemUpdate(key);
    else
        QMetaObject::invokeMethod(
            this, [this, key] { scheduleBrowserItemUpdate(key); }, Qt::QueuedConnection);
    return kVXNoErr;
}

// moveVisibleWindow calls this from a callback that holds no grid pointer and runs under the
// preview service's lock, so the result must depend on the arguments alone.
int32_t BRGridControllerBase::jobPriorityFor(bool visible, uint32_t jobFlags) {
    const bool thumbnail = (jobFlags & kJobFlagThumbnail) != 0;
    if (thumbnail) return visible ? kPriorityVisibleThumbnail : kPriorityThumbnail;
    return visible ? kPriorityVisiblePreview : kPriorityPreview;
}

// Wraps an engine step that changes which cells are on screen. The old keys become purgeable and
// lose rank, the step runs, then the new keys gain rank and are kept. Moving from A, B, C to B, C,
// D leaves A purgeable, while B, C and D are not. The order is essential: marking the old keys
// after the new ones would make B and C purgeable although they are on screen.
template <typename Step> void BRGridControllerBase::moveVisibleWindow(bool scrolled, Step&& step) {
    // A layout can move the scroll bar and so enter here again. The inner call runs only its step,
    // and the outermost one does the lowering and raising once for the whole move.
    const bool outer = !mMovingWindow;
    mMovingWindow = true;
    const QList<VXExploreKey> before = visibleKeysCopy();
    if (outer) {
        if (mBrowserCache) mBrowserCache->setPurgeable(before, true);
        VX_LOG_EVENT(cacheHintsForKeys(before, false));
    }
    step();
    if (!outer) return;
    refreshVisibleKeys();
    const QList<VXExploreKey> after = visibleKeysCopy();
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    if (previews && !previews->isShutdown()) {
        const int32_t client = previewSvcClientID();
        if (client != -1) {
            // The callback shares ownership of the set, so the set stays valid for as long as the
            // service keeps the callback, even after this method has returned.
            auto visible = std::make_shared<std::unordered_set<VXExploreKey, TessolExploreKeyHash>>(
                after.begin(), after.end());
            // The cells that left the screen (and show in no linked strip)
            // stop their work: their waiting requests are withdrawn, and a
            // cell that comes back asks again. A decode already running
            // ends; the folder's preflight keeps what it asked for, at its
            // own rank. Only a scroll does it: a layout (the window
            // resized, a folder's first screen settling) or a grid hidden
            // behind the detail view keeps its requests.
            QList<VXExploreKey> left;
            // The scroll bar also moves when a layout changes its range
            // with the top row kept: that is no scroll.
            if (scrolled && !after.isEmpty() && !before.isEmpty() && before.first() != after.first())
                for (const VXExploreKey& key : before)
                    if (!visible->count(key) && !isVisibleKey(key)) left.append(key);
            // For a scroll from A, B, C, D to C, D, E, F the list holds A and B, unless
            // isVisibleKey still reports them. A change from A, B to A, B, C keeps the first key,
            // does not count as a scroll and gives an empty list.
            VX_LOG_EVENT(previews->withdrawRequests(
                client, QString::fromLatin1(BRModelAdaptor::kCellRequestId), left));
            // Runs under the service's lock: it reads only its own copy.
            previews->setPriorityByCallback(client, [visible](VXPreviewSvcParams* params, int32_t& priority) {
                priority = jobPriorityFor(visible->count(params->exploreKey()) != 0, params->jobFlags());
                return true;
            });
        }
        previews->setPriorityByClientID(previews->getFSMClientID(), 0);
        VX_LOG_EVENT(previews->reorderJobsByKey(after));
    }
    VX_LOG_EVENT(cacheHintsForKeys(after, true));
    if (mBrowserCache) mBrowserCache->setPurgeable(after, false);
    // Cleared last, so that updatePreviewCacheHints ignores the engine's calls during the whole
    // move, including the raising above.
    mMovingWindow = false;
}

// Runs as a layout and not as a scroll, so requests of cells that drop out of view are kept.
void BRGridControllerBase::updatePositions(bool resized) {
    if (resized) updateCacheSize();
    moveVisibleWindow(false, [&] { TessolBrowserController::updatePositions(resized); });
}

// Runs as a scroll, which allows the waiting requests of cells that left the screen to be
// withdrawn.
void BRGridControllerBase::scrollBarMovedSelf(int32_t value) {
    moveVisibleWindow(true, [&] { TessolBrowserController::scrollBarMovedSelf(value); });
}

// With raise set, the step passed on is empty because the engine has already moved: the stored
// list still holds the old cells, and the refresh inside moveVisibleWindow fetches the new ones.
// Without raise, the stored keys are only lowered and the list stays as it is.
int32_t BRGridControllerBase::updatePreviewCacheHints(bool raise) {
    // The engine tells from inside a layout or scroll the base is already
    // handling.
    if (mMovingWindow) return kVXNoErr;
    if (raise) {
        // The engine's visible cells changed by another path (a scroll to a
        // key): the window moves from the keys known before.
        moveVisibleWindow(true, [] {});
        return kVXNoErr;
    }
    return VX_LOG_EVENT(cacheHintsForKeys(visibleKeysCopy(), false));
}

// Raises or lowers the cache priority of each key's preview entry. Invalid keys and keys without
// an entry are skipped. Any catalog error other than "not found" ends the loop, and the keys
// handled before it keep their changed priority.
VXResult BRGridControllerBase::cacheHintsForKeys(const QList<VXExploreKey>& keys, bool raise) {
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    if (keys.isEmpty() || !mCatalogService || !previews) return kVXNoErr;
    const bool viewVisible = view() && view()->isVisible();
    for (const VXExploreKey& key : keys) {
        if (!key.isValid()) continue;
        VXQtPath path;
        const VXResult err = mCatalogService->pathFromKey(key, &path);
        if (err != kVXNoErr) {
            // A key the catalog no longer knows (gone meanwhile) has no
            // preview to rank.
            if (err == kVXErrNotFound) continue;
            return VX_LOG_EVENT(err);
        }
        VXPreviewSvcEntry* entry = previews->makeCacheCopy(path, key);
        if (!entry) continue;
        if (raise)
            entry->incrementCachePriority(viewVisible);
        else
            entry->decrementCachePriority();
        entry->Release();
    }
    // Only a raise makes the service rebalance. A window move lowers first and raises afterwards,
    // so this work is done once per move, when both changes are in.
    if (raise) {
        VXResult err = previews->rebalancePriorities();
        if (err == kVXNoErr) err = previews->reorderJobsByKey(TessolBrowserController::visibleKeys());
        if (err != kVXNoErr) return VX_LOG_EVENT(err);
    }
    if (mOwner) return VX_LOG_EVENT(mOwner->reprioritizePreviewJobs(keys));
    return kVXNoErr;
}

void BRGridControllerBase::rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    {
        QWriteLocker lock(&mVisibleKeysLock);
        // The new key takes the old one's place: A, B, C with B renamed to X becomes A, X, C. The
        // index found is that of the first copy, so removing all copies does not shift it.
        const int32_t at = int32_t(mVisibleKeys.indexOf(oldKey));
        if (at >= 0) {
            mVisibleKeys.removeAll(oldKey);
            mVisibleKeys.insert(at, newKey);
        }
    }
    // Called with the lock free again, so that a call back into the visible-key methods can take
    // it.
    TessolBrowserController::rekey(oldKey, newKey);
}

// ---- Layout -----------------------------------------------------------------------------

void BRGridControllerBase::relayout(bool resetScroll) {
    // Shared with updateForModelChanges and updateItemText, so that rows, model changes and cell
    // texts are not altered at the same time.
    QMutexLocker lock(&mLayoutMutex);
    computeRowCols();
    if (resetScroll) resetScrollBarValue();
    if (mLatencyMonitor) {
        // Measurement starts for the whole sorted list, not just for the visible cells, so a cell
        // scrolled to later has a starting point as well.
        for (const VXExploreKey& key : sortedKeys())
            mLatencyMonitor->startKey(key);
    }
    // The scroll position was dealt with above, after the rows were counted anew, so the engine is
    // told not to reset it.
    TessolBrowserController::relayout(false);
}

void BRGridControllerBase::attachScene(TessolBrowserControllerScene* scene, bool resetScroll) {
    // The engine attaches without resetting the scroll position; the relayout that follows does so
    // if asked, under the layout lock.
    TessolBrowserController::attachScene(scene, false);
    relayout(resetScroll);
}

void BRGridControllerBase::setNumColumns(int32_t columns) {
    if (columns == numColumns()) return;
    TessolBrowserController::setNumColumns(columns);
    // The cache is sized after the engine has taken the new column count; an unchanged count
    // returns above and leaves both alone.
    updateCacheSize();
}

VXResult BRGridControllerBase::updateForModelChanges() {
    QMutexLocker lock(&mLayoutMutex);
    return TessolBrowserController::updateForModelChanges();
}

void BRGridControllerBase::updateItemText(BrowserItem* item) {
    if (!item) return;
    QMutexLocker lock(&mLayoutMutex);
    item->updateText(false);
}

void BRGridControllerBase::setScrollingControlsOption(int32_t option) {
    mScrollingControlsOption = option;
}

void BRGridControllerBase::updateDisplayProfile() {
    QString profile;
    // Without a view, or when the monitor's profile cannot be read, the display profile set
    // earlier stays in use.
    if (view() && SXUtils::getMonitorColorProfile(view(), &profile) == kVXNoErr) setDisplayProfile(profile);
}

// ---- Owner questions ------------------------------------------------------------------

int32_t BRGridControllerBase::previewSvcClientID() {
    // Without an owner the ID is -1, which makes moveVisibleWindow skip withdrawing and ranking
    // requests by client.
    return mOwner ? mOwner->previewSvcClientID() : -1;
}

VXResult BRGridControllerBase::onItemsEdited(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit,
                                             bool refresh) {
    if (!mOwner) return VX_LOG_EVENT(kVXErrNotSupported);
    return mOwner->editMetadataAndRefresh(keys, edit, refresh);
}

VXResult BRGridControllerBase::rotateKeys(const QList<VXExploreKey>& keys, int32_t direction) {
    // Tested before the owner, so an empty selection succeeds even in a grid that has none.
    if (keys.isEmpty()) return kVXNoErr;
    if (!mOwner) return VX_LOG_EVENT(kVXErrNotSupported);
    return mOwner->rotate(keys, direction);
}

// Without an owner or a view location the result is a default-constructed key.
VXExploreKey BRGridControllerBase::locationKey() {
    BRViewLocation* location = mOwner ? mOwner->viewLocation() : nullptr;
    return location ? location->key() : VXExploreKey();
}

VXExploreKey BRGridControllerBase::groupedJpgKeyForRawKey(const VXExploreKey&) {
    return {};
}

// Only an unlabelled image belongs to a grid cell: queueResize sends an empty label for a plain
// cell and a file name for a photo that stands for another item.
void BRGridControllerBase::onPreviewResized(const VXExploreKey& key, const QString& label) {
    if (label.isEmpty()) scheduleBrowserItemUpdate(key);
}

// Results for a render context other than this grid's own arrive here and are ignored at this
// level.
void BRGridControllerBase::onLinkedPreviewResized(const VXExploreKey&, int32_t, const QString&,
                                                  TessolBrowserRenderContext*) {}

// Called between filling a photo's or video's metadata and handing it to the cell; at this level
// the values stay as they were read.
void BRGridControllerBase::adjustItemMetadata(BItemMetadataParams&, const VXExploreKey&) {}

// ---- Resize pipeline ----------------------------------------------------------------

void BRGridControllerBase::queueResizeRequest(const VXExploreKey& key, const QString& settingsId) {
    {
        // Requests may come from other threads: the list has its own mutex, and the timer is
        // started through a posted call because a QTimer can only be started in the thread it
        // lives in.
        QMutexLocker lock(&mResizeRequestsMutex);
        mResizeRequests.append({key, settingsId});
    }
    // The timer runs only while requests wait (it stops once it has worked
    // them off), so an idle grid is not woken a hundred times a second.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (mActive) mPreviewQualityTimer.start();
        },
        Qt::QueuedConnection);
}

int32_t BRGridControllerBase::pendingResizeRequests() const {
    QMutexLocker lock(&mResizeRequestsMutex);
    return int32_t(mResizeRequests.size());
}

// Works off the whole queue in one tick and then stops its own timer. Without a render context the
// queue is left alone and the timer runs on. A request whose key has no cached preview at this
// moment is dropped along with those that left the view.
void BRGridControllerBase::onPreviewQualityTimer() {
    BRModelAdaptor* m = browseModel();
    if (!m || m->renderContexts().isEmpty()) return; // requests wait for a render context
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    // Held until the queue is cleared: a request added meanwhile from another thread waits for the
    // lock, so the clearing cannot swallow it, and its posted timer start runs after the stop
    // below.
    QMutexLocker lock(&mResizeRequestsMutex);
    for (const ResizeRequest& request : mResizeRequests) {
        if (!previews || !isVisibleKey(request.key)) continue;
        VXPreviewSvcEntry* entry = previews->checkCacheCopy(request.key);
        if (!entry) continue;
        if (logging())
            VXLogMessage("~~~Update Timer: Queue preview for resize: %s\n",
                         qPrintable(QFileInfo(entry->getUrl().toString()).fileName()));
        queueResize(entry, request.key, request.settingsId, displayProfile(), renderContext());
        entry->Release();
    }
    // Requests for keys that left the view are dropped, not kept.
    mResizeRequests.clear();
    mPreviewQualityTimer.stop();
}

// One preview can lead to two resize jobs, a labelled one for the item it stands for and a plain
// one for its own cell, each in the size registered for that use. All jobs carry the serial read
// here, which handleResizeReady later uses to recognise outdated results.
void BRGridControllerBase::queueResize(VXPreviewSvcEntry* entry, const VXExploreKey& key,
                                       const QString& settingsId, const QString& displayProfile,
                                       TessolBrowserRenderContext* renderContext) {
    BRModelAdaptor* m = browseModel();
    if (!entry || !m || !mBrowserCache) return;
    const int32_t serial = m->serial(entry->photoGuid());
    VXImageRef image = nullptr;
    VXColorProfileRef colorProfile = nullptr;
    // The image and the colour profile are owned here once returned and are released below. Either
    // may stay null, and without an image nothing is queued.
    entry->getPreviewCopyBySN(&image, settingsId, displayProfile, serial, &colorProfile);
    if (image) {
        const QString fileName = QFileInfo(entry->getUrl().toString()).fileName();
        if (logging())
            VXLogMessage("^^^ Resize queued for %s (%d,%d) sn=%d\n", qPrintable(fileName),
                         int(VXImageGetWidth(image)), int(VXImageGetHeight(image)), int(serial));
        const VXExploreKey mapped = m->sourceKeyFor(key);
        QSize size;
        // Three cases follow. An ordinary photo gets only the plain job. A photo that stands for
        // another item and has a cell in this grid gets both. One that stands for another item
        // without being in the grid gets only the labelled job.
        bool plain = true;
        if (mapped.isValid() && m->registeredSize(renderContext, true, &size)) {
            const QString label = m->labelForItem(mapped, kTessolLabelFilename);
            mBrowserCache->queuePreviewForResize(key, image, size, serial, label, renderContext);
            // A photo that only stands for its container gets no cell of its
            // own.
            if (!gridKeysContains(key)) plain = false;
        }
        if (plain && m->registeredSize(renderContext, false, &size))
            mBrowserCache->queuePreviewForResize(key, image, size, serial, QString(), renderContext);
        VXImageRelease(image);
    }
    if (colorProfile) VXColorProfileRelease(colorProfile);
}

void BRGridControllerBase::handleResizeReady(const VXExploreKey& key, int32_t serial, const QString& label,
                                             TessolBrowserRenderContext* renderContext) {
    BRModelAdaptor* m = browseModel();
    // With a newest serial of 5, a result with serial 3 is dropped, unless requestedLongerAgoThan
    // holds for the key: then the older picture is let through so that the cell is not left
    // waiting.
    if (m && serial < m->serialForKey(key) && !m->requestedLongerAgoThan(key, 1.0)) return; // stale
    {
        // Only this short lock: the cache calls with its own locks free, and
        // nothing here waits for the GUI thread.
        QReadLocker lock(&mCallbackLock);
        if (mLatencyMonitor)
            mLatencyMonitor->markStage(key, BRGridLatencyMonitor::kTypeUnspecified,
                                       BRGridLatencyMonitor::kKindResized);
    }
    // The image and the path are fetched for the log line alone, so this cost arises only while
    // logging is on.
    if (logging()) {
        QImage image;
        {
            QReadLocker lock(&mCallbackLock);
            int32_t cachedSerial = 0;
            if (mBrowserCache) image = mBrowserCache->get(key, &cachedSerial);
        }
        VXQtPath path;
        if (mCatalogService) mCatalogService->pathFromKey(key, &path);
        const QString fileName = QFileInfo(path.toString()).fileName();
        VXLogMessage("@@@ Resize ready for %s sn=%d    %dx%d    %s\n", qPrintable(fileName), int(serial),
                     image.width(), image.height(), qPrintable(key.show()));
    }
    // The cache calls from its own thread; cells are redrawn on the GUI
    // thread (the call is dropped when the grid is gone by then).
    auto deliver = [this, key, serial, label, renderContext] {
        // Compared when the delivery runs, which may be later than the cache's call, so the grid's
        // render context at that moment decides.
        if (renderContext == this->renderContext())
            onPreviewResized(key, label);
        else
            onLinkedPreviewResized(key, serial, label, renderContext);
    };
    if (onGuiThread())
        deliver();
    else
        QMetaObject::invokeMethod(this, deliver, Qt::QueuedConnection);
}

// ---- Items -------------------------------------------------------------------------------

TessolBrowserLabelOptions BRGridControllerBase::labelOptions() const {
    TessolBrowserLabelOptions options;
    // The four lists always come out equally long: an item without a stored shortcut or icon gets
    // an empty one, and a name without a colour gets a default QColor.
    for (int32_t i = 0; i < mLabelMenuItems.size(); ++i) {
        const QString& name = mLabelMenuItems[i].first;
        options.names.append(name);
        options.shortcuts.append(i < mLabelShortcuts.size() ? mLabelShortcuts[i].toString() : QString());
        options.icons.append(i < mLabelIcons.size() ? mLabelIcons[i] : QIcon());
        options.colors.append(mLabelColours.value(name));
    }
    return options;
}

void BRGridControllerBase::onLabelOptions(BrowserItem* item) {
    const TessolBrowserLabelOptions options = labelOptions();
    // The lambda carries its own copy of the options, so the item can ask for them at any time,
    // even after the grid has rebuilt its lists.
    item->setLabelOptions([options] { return options; });
}

void BRGridControllerBase::finishItemInit(BrowserItem* item, TessolBrowserModelItem* modelItem) {
    TessolBrowserController::finishItemInit(item, modelItem);
    onLabelOptions(item);
}

// Fills in a cell according to its key. A cell without a valid key has its metadata controls and
// drags switched off. The costlier part, reading metadata and looking up type and path, is done
// only while slowScrolling holds, so fast scrolling is not held up by it.
void BRGridControllerBase::configureBrowserItem(BrowserItem* item, TessolBrowserModelItem* modelItem) {
    Q_UNUSED(modelItem);
    if (!item) return;
    // Hidden first, so that the paths below which never decide about rotation leave it hidden.
    item->setShowRotateControl(false);
    item->setEditHandler(editHandler());
    const VXExploreKey key = item->getCacheKey();
    if (!key.isValid()) {
        item->setShowMetaDataControls(false);
        item->setEnableDrags(false);
        return;
    }
    onLabelOptions(item);
    if (slowScrolling()) {
        setBrowserItemMetaData(item, false);
        const int32_t type = model() ? model()->getTypeByID(key) : key.itemType();
        // Only photos and versions qualify, so videos and folders never show the control, and
        // neither do PSD and PSB files.
        const bool rotatable = isPhotoLike(type) && mShowRotateControl &&
                               !(model() && isPhotoshopPath(model()->getObjectPathByID(key).toString()));
        item->setShowRotateControl(rotatable);
    }
    item->setShowMetaDataControls(mShowMetadataControls);
    item->setEnableDrags(mEnableDrags && dragsEnabled());
}

// Photos and videos take their metadata from the model, other types from a catalog copy. Missing
// metadata puts the key on the pending list for the update timer; any other error is logged and
// leaves the cell's metadata as it was.
void BRGridControllerBase::setBrowserItemMetaData(BrowserItem* item, bool redraw) {
    if (!item) return;
    const VXExploreKey key = item->getCacheKey();
    if (!mCatalogService || !model() || !key.isValid()) return;
    item->setEditHandler(editHandler());
    item->updateText(false);
    const int32_t type = model()->getTypeByID(key);
    if (isPhotoLike(type) || type == kVXExploreItemVideo) {
        BItemMetadataParams params;
        const VXResult err = fillItemMetadata(key, params);
        if (err == kVXErrNotFound) {
            // Not catalogued yet: filled again by the update timer, unless
            // the cataloguing already ended without metadata (a file that
            // cannot be read), which no retry would change.
            BRModelAdaptor* m = browseModel();
            if (m && m->metadataFillDone(key)) return;
            QMutexLocker lock(&mPendingMetadataMutex);
            mPendingMetadata.insert(key, true);
            return;
        }
        if (err != kVXNoErr) {
            VX_LOG_EVENT(err);
            return;
        }
        adjustItemMetadata(params, key);
        item->setMetadata(params);
        scheduleUpdateControlVisibility(key);
        if (redraw) scheduleBrowserItemUpdate(key);
        return;
    }
    // Other types, such as folders, pass on only their label as the cell's colour text; rating and
    // flag keep their defaults.
    VXExploreBaseItem* catalogItem = nullptr;
    const VXResult err = mCatalogService->readCopy(key, kGridReadFlags, &catalogItem);
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return;
    }
    // The read can succeed without giving an item, which is not treated as an error.
    if (!catalogItem) return;
    BItemMetadataParams params;
    VXExploreMetadataCopy* metadata = catalogItem->metadataCopy();
    if (metadata) {
        params.colorText = metadata->properties().label;
        metadata->Release();
    }
    catalogItem->Release();
    item->setMetadata(params);
    if (redraw) scheduleBrowserItemUpdate(key);
}

// A missing model and a missing metadata copy both give kVXErrNotFound, which the caller takes as
// "not there yet". With the metadata controls switched off the call still succeeds but leaves
// params untouched.
VXResult BRGridControllerBase::fillItemMetadata(const VXExploreKey& key, BItemMetadataParams& params) {
    BRModelAdaptor* m = browseModel();
    if (!m) return kVXErrNotFound;
    VXExploreMetadataCopy* metadata = nullptr;
    const VXResult err = m->metadataFor(key, &metadata);
    if (err != kVXNoErr) return VX_LOG_EVENT(err);
    if (!metadata) return kVXErrNotFound;
    if (mShowMetadataControls) {
        // The inner scope ends the lock before Release, which may free the very object that holds
        // this mutex.
        QMutexLocker lock(metadata->metadataLock());
        const VXExploreMetadataProperties& properties = metadata->properties();
        params.rating = properties.rating;
        params.likeState = BRUtils::userFlagToLikeDislikeState(properties.userFlag);
        params.value = properties.label;
        params.colorText = properties.label;
    }
    metadata->Release();
    return kVXNoErr;
}

// ---- Counting and volumes -------------------------------------------------------------

bool BRGridControllerBase::sceneHasItemOnVolumeOf(const VXExploreKey& key) {
    // Volumes are compared by their mount root, so items in different folders of one volume match.
    // An item without a path matches nothing. Each comparison asks the file system about a path,
    // and the loop ends at the first match.
    if (!model()) return false;
    const QString path = model()->getObjectPathByID(key).toString();
    if (path.isEmpty()) return false;
    const QString volume = QStorageInfo(path).rootPath();
    QReadLocker lock(&mVisibleKeysLock);
    for (const VXExploreKey& k : keys()) {
        const QString other = model()->getObjectPathByID(k).toString();
        if (!other.isEmpty() && QStorageInfo(other).rootPath() == volume) return true;
    }
    return false;
}

// The counts overlap, and inExtras is a flag of 0 or 1, not a count. A PSD photo, a video and a
// folder inside the extras give photos 2, folders 1, photoshopFiles 1 and inExtras 1. Each output
// pointer may be null if its value is not wanted.
void BRGridControllerBase::countKeyTypes(const QList<VXExploreKey>& keys, int32_t* photos, int32_t* folders,
                                         int32_t* photoshopFiles, int32_t* inExtras) {
    int32_t p = 0, f = 0, ps = 0, extras = 0;
    BRModelAdaptor* m = browseModel();
    for (const VXExploreKey& key : keys) {
        const int32_t type = model() ? model()->getTypeByID(key) : key.itemType();
        if (isPhotoLike(type) || type == kVXExploreItemVideo)
            ++p;
        else if (type == kVXExploreItemFolder)
            ++f;
        const VXQtPath path = model() ? model()->getObjectPathByID(key) : VXQtPath();
        if (isPhotoshopPath(path.toString())) ++ps;
        if (m && !path.toString().isEmpty() && m->isExtrasPath(path)) extras = 1;
    }
    if (photos) *photos = p;
    if (folders) *folders = f;
    if (photoshopFiles) *photoshopFiles = ps;
    if (inExtras) *inExtras = extras;
}

// ---- Drag reordering ---------------------------------------------------------------------

QUndoCommand* BRGridControllerBase::createItemOrderCommand(const QList<VXExploreKey>& keys,
                                                           const VXExploreKey& target, bool after,
                                                           bool switchesSort, bool descending) {
    // The caller owns the returned command until it pushes it; a null result tells it to leave the
    // order and the sort alone.
    auto* command = new BRSetItemGridOrderUndoCmd(mOwner, this, locationKey(), target, after, keys,
                                                  switchesSort, descending);
    // prepare logs its own failures.
    if (command->prepare() != kVXNoErr) {
        command->deleteLater();
        return nullptr;
    }
    return command;
}

void BRGridControllerBase::onBrowserItemOrderChange(const QList<VXExploreKey>& keys,
                                                    const VXExploreKey& target, bool before) {
    TessolBrowserModel* m = model();
    if (!m || keys.isEmpty()) return;
    const VXExploreSortParams current = m->sortParams();
    const bool userOrder = int32_t(current.sortType()) == kSortTypeUser;
    // The signal says "before" while the command expects "after", hence the negation. The command
    // is prepared before the sort is switched, so it still meets the old state, and a failure
    // returns with model, combo box and settings unchanged.
    QUndoCommand* command = createItemOrderCommand(keys, target, !before, !userOrder, !current.ascending());
    if (!command) return; // nothing changes when the command cannot be prepared
    // The first drag under another sort turns the grid to user order. Model, combo box and stored
    // setting change together so that they agree.
    if (!userOrder) {
        VXExploreSortParams params = current;
        params.setSortType(kSortTypeUser);
        // The user order is tied to the current location, so the parameters have to name it.
        params.setParentViewKey(locationKey());
        m->setSortParams(params);
        if (mOwner && mOwner->host())
            if (TessolSortComboBox* combo = mOwner->host()->sortComboBox()) combo->enableCustomSort(true);
        if (SXSettings* settings = SXSettings::sharedInstance()) settings->setBrowseSortType(kSortTypeUser);
    }
    // Pushed last, when the model already sorts by user order.
    BRPlugin::instance()->pushUndoCommand(command);
}

// ---- Preflight workers ----------------------------------------------------------------------

BRPreflightWorker* BRGridControllerBase::startPreflightWorker(const QList<VXExploreKey>& keys) {
    auto* worker = new BRPreflightWorker(this, mPreflightController, keys);
    if (!displayProfile().isEmpty()) worker->setDisplayProfiles({displayProfile()});
    worker->setClientID(previewSvcClientID());
    if (SXSettings* settings = SXSettings::sharedInstance())
        worker->setPreviewMode(settings->browsePreviewMode());
    // Listed before it starts: a worker that ends at once must find itself
    // in the list it removes itself from.
    trackPreflightWorker(worker);
    // Set before the start: a worker that ends at once switches the flag off in
    // removePreflightWorker, and setting it afterwards would leave it on with no worker left.
    if (BRModelAdaptor* m = browseModel()) m->setPreflightActive(true);
    VXQtThreads::Pool::globalInstance()->start(worker, 0);
    // The worker may already have finished by the time its pointer is returned.
    return worker;
}

void BRGridControllerBase::trackPreflightWorker(BRPreflightWorker* worker) {
    if (!worker) return;
    QMutexLocker lock(&mPreflightWorkersMutex);
    mPreflightWorkers.append(worker);
}

void BRGridControllerBase::removePreflightWorker(BRPreflightWorker* worker) {
    QMutexLocker lock(&mPreflightWorkersMutex);
    mPreflightWorkers.removeAll(worker);
    // The flag follows the list, so one worker ending does not switch it off while others are
    // still listed.
    if (BRModelAdaptor* m = browseModel()) m->setPreflightActive(!mPreflightWorkers.isEmpty());
    // Signalled with the mutex held: stopPreflightWorkers, and with it the destructor, can go on
    // only after this method has let go of the lock.
    if (mPreflightWorkers.isEmpty()) mPreflightWorkersGone.wakeAll();
}

// Blocks until no worker is listed. The wait gives up the mutex while it sleeps, so that ending
// workers can enter removePreflightWorker. A worker must not call this itself, as it would wait
// for its own end.
void BRGridControllerBase::stopPreflightWorkers() {
    {
        QMutexLocker lock(&mPreflightWorkersMutex);
        for (auto it = mPreflightWorkers.begin(); it != mPreflightWorkers.end();) {
            BRPreflightWorker* worker = *it;
            // A worker still waiting in the pool never starts.
            if (VXQtThreads::Pool::globalInstance()->tryTake(worker)) {
                // A worker taken back from the pool will never call removePreflightWorker, so it
                // is deleted and taken off the list here.
                delete worker;
                it = mPreflightWorkers.erase(it);
                continue;
            }
            // This only asks the worker to stop; it stays listed until it has removed itself.
            worker->cancel();
            ++it;
        }
        // Running workers see the flag between keys and remove themselves;
        // the wait sleeps on the condition until the last one has.
        while (!mPreflightWorkers.isEmpty())
            mPreflightWorkersGone.wait(&mPreflightWorkersMutex);
    }
    if (BRModelAdaptor* m = browseModel()) {
        // When every worker was still waiting in the pool, removePreflightWorker never ran, so the
        // flag has to be cleared here as well.
        m->setPreflightActive(false);
        m->setPreviewsPaused(false);
    }
}

// Workers still waiting in the pool are counted too, since they are listed before they start.
int32_t BRGridControllerBase::runningPreflightWorkers() const {
    QMutexLocker lock(&mPreflightWorkersMutex);
    return int32_t(mPreflightWorkers.size());
}

#include "moc_brgridcontrollerbase.cpp"
