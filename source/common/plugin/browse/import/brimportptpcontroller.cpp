/*
 * Drives the grid that fills while a camera is read. A repeating timer calls pollTick, which asks
 * the model whether files were found or the read ended and leaves the merging to performSearch;
 * that adds the new keys to the grid's list and sorts it from time to time. News of thumbnails
 * comes from another thread through the shared Relay and is queued to onItemChanged. Check marks
 * live in the model: the methods that change them write there and then redraw the cells.
 * stopLoading ends the polling, the progress and the callback.
 */
#include "brimportptpcontroller.h"

#include <QApplication>
#include <QDateTime>
#include <QThread>

#include <algorithm>

#include "brimportptpmodeladaptor.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

BRImportPtpController::BRImportPtpController(IBRImportDialogController* dialog, int32_t columns,
                                             TessolGraphicsView* view, BRImportPtpModelAdaptor* model)
    : BRImportPtpController(dialog, columns, view, model, true) {}

// The order matters: the relay gets its pointer before the model's callback can use it, and the
// column count is set before any poll runs, since performSearch refuses a count of zero.
BRImportPtpController::BRImportPtpController(IBRImportDialogController* dialog, int32_t columns,
                                             TessolGraphicsView* view, BRImportPtpModelAdaptor* model,
                                             bool readsDevice)
    : TessolBrowserController(view, model, 2), mRelay(std::make_shared<Relay>()), mDialog(dialog),
      mPtpModel(model), mReadsDevice(readsDevice) {
    mRelay->controller = this;
    // Queued, so an emit from another thread still starts mUpdateGridTimer on this controller's
    // thread; a QTimer must be started from the thread it lives in.
    connect(this, &BRImportPtpController::scheduleUpdateGrid, this,
            &BRImportPtpController::startUpdateGridTimer, Qt::QueuedConnection);
    mUpdateGridTimer.setSingleShot(true);
    mUpdateGridTimer.setObjectName(QStringLiteral("mUpdateGridTimer"));
    connect(&mUpdateGridTimer, &QTimer::timeout, this, [this] {
        // performSearch holds the same lock while it replaces the keys of a device grid.
        QMutexLocker lock(&mGridLock);
        computeRowCols();
        if (mPendingReset) resetScrollBarValue();
        updateGrid(false);
        mPendingReset = false;
    });
    setNumColumns(columns);
    mItemEditHandler = new BRImportDlgItemEditHandler(this);
    setEditHandler(mItemEditHandler);

    if (mReadsDevice) startReading();

    // The camera data thread tells of a fetched thumbnail on its own thread:
    // the news is posted to this controller's thread, and only while it is
    // loading.
    std::shared_ptr<Relay> relay = mRelay;
    mPtpModel->setItemChangedCallback([relay](const VXExploreKey& key) {
        QMutexLocker lock(&relay->lock);
        if (!relay->controller || key.value().isEmpty()) return;
        BRImportPtpController* c = relay->controller;
        QMetaObject::invokeMethod(
            c, [c, key] { c->onItemChanged(key); }, Qt::QueuedConnection);
    });
    activate();
}

void BRImportPtpController::startReading() {
    // The progress of the read: modal, shown only when the device takes
    // more than two seconds to list its first files.
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // Paired with the endProgress in endReadingProgress; mProgressHeld records that the pair is
    // still open.
    progress->beginProgress(QApplication::activeWindow(), 1);
    progress->setTitle(tr("Reading Camera Contents...."));
    progress->setCancelEnabled(true);
    progress->setCancelButtonVisible(true);
    progress->setDelay(2000);
    mProgressHeld = true;
    // Runs once control is back in the event loop. The flag is tested again there because the read
    // may have ended by then, and Qt drops the call if the controller is gone.
    QTimer::singleShot(0, this, [this] {
        if (mProgressHeld)
            TessolProgressMgr::sharedInstance()->runProgressIndeterminate(tr("Reading Camera Contents...."));
    });

    mPtpChangeTimer.setObjectName(QStringLiteral("mPtpChangeTimer"));
    connect(&mPtpChangeTimer, &QTimer::timeout, this, &BRImportPtpController::pollTick);
    mPtpChangeTimer.start(100);
    mAskOwningControllerToCancelLoadTimer.setObjectName(
        QStringLiteral("mAskOwningControllerToCancelLoadTimer"));
    mAskOwningControllerToCancelLoadTimer.setSingleShot(true);
    connect(&mAskOwningControllerToCancelLoadTimer, &QTimer::timeout, this,
            &BRImportPtpController::askOwningControllerToCancelLoad);
}

BRImportPtpController::~BRImportPtpController() {
    // Repeats the stop for an owner that did not call it. It still reaches the model through a
    // plain pointer, so the model must outlive the controller.
    stopLoading();
    if (mItemEditHandler) {
        mItemEditHandler->clearHandler();
        mItemEditHandler->Release();
    }
}

void BRImportPtpController::stopLoading() {
    // A second call skips deactivate, which must run once; the remaining steps can be repeated.
    if (!mStopped) deactivate();
    mStopped = true;
    mAskOwningControllerToCancelLoadTimer.stop();
    endReadingProgress();
    mPtpChangeTimer.stop();
    {
        // The callback posts its news under this lock, so after this block no further call can be
        // posted. Those already in the queue are turned away by the mStopped test in
        // onItemChanged.
        QMutexLocker lock(&mRelay->lock);
        mRelay->controller = nullptr;
    }
    if (mPtpModel) mPtpModel->setItemChangedCallback({});
    // Everything runs on the GUI thread: a poll tick under way is one that
    // a nested event loop interrupted, and it returns to a stopped
    // controller (its owner deletes the controller later, see inTick).
}

void BRImportPtpController::endReadingProgress() {
    // Makes the call idempotent: cancel, first files, a failed read and stopLoading all end up
    // here, but endProgress must match the single beginProgress.
    if (!mProgressHeld) return;
    mProgressHeld = false;
    TessolProgressMgr::sharedInstance()->endProgress();
}

void BRImportPtpController::onItemChanged(const VXExploreKey& key) {
    if (mStopped) return;
    // The scaled copy goes first, so that the redraw asked for next makes a new one from the
    // preview that has just arrived.
    if (mPtpModel) mPtpModel->invalidateFullThumbnail(key);
    scheduleBrowserItemUpdate(key);
    if (mDialog) mDialog->itemsChanged();
}

void BRImportPtpController::pollTick() {
    mInTick = true;
    // Clears the flag on every way out of the tick, early returns included.
    struct Done {
        bool* flag;
        ~Done() { *flag = false; }
    } done{&mInTick};
    if (mStopped) return;
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    if (mProgressHeld) {
        if (progress->cancelled()) {
            mLoadResult = kVXErrCancelled;
            endReadingProgress();
            // The dialog is told from a timer 100 ms later, not from inside this tick, so the tick
            // has left the stack before the dialog acts on the controller.
            mAskOwningControllerToCancelLoadTimer.start(100);
            return;
        }
        // The display advances; the stage keeps the read's text.
        progress->beginStage(0, tr("Reading Camera Contents...."), 1);
        progress->updateStage(1);
    }
    bool refresh = false;
    if (mPtpModel->hasFoundItems()) {
        endReadingProgress();
        refresh = true;
    } else {
        VXResult code = kVXNoErr;
        // The read counts as failed only if it ended with nothing in the grid and no earlier
        // result. Files already shown stay usable even when the device stops with an error, and a
        // cancel is not overwritten.
        if (mPtpModel->readStopped(&code) && itemCount() == 0 && mLoadResult == kVXNoErr) {
            endReadingProgress();
            // A read that ended without an error but brought no files is reported as
            // kVXErrNotFound.
            mLoadResult = code ? code : kVXErrNotFound;
            mAskOwningControllerToCancelLoadTimer.start(100);
        }
        // Without new files a refresh can still be due, because keys appended earlier wait for
        // their sort.
        refresh = mNeedsSort && QDateTime::currentMSecsSinceEpoch() - mLastSortTime > mResortMs;
    }
    if (!refresh) return;
    // The test matters, since setting the interval of a running QTimer restarts its countdown.
    if (mPtpChangeTimer.interval() < 500) mPtpChangeTimer.setInterval(500);
    performSearch();
}

void BRImportPtpController::askOwningControllerToCancelLoad() {
    if (mDialog && mLoadResult != kVXNoErr) mDialog->cancelLoad(mLoadResult);
}

VXResult BRImportPtpController::performSearch() {
    if (mStopped) return kVXNoErr;
    if (!mReadsDevice) {
        // A card or folder: its whole content, by name.
        QList<VXExploreKey> all = mPtpModel ? mPtpModel->allKeys() : QList<VXExploreKey>();
        // The model sorts in descending order and the reversal makes it ascending: IMG_10, IMG_9,
        // IMG_2 becomes IMG_2, IMG_9, IMG_10.
        if (mPtpModel) mPtpModel->sortKeysByName(&all);
        std::reverse(all.begin(), all.end());
        setKeys(all, false);
        if (!all.isEmpty()) selectBrowseItem(all.first(), true, 1);
        if (mDialog) mDialog->itemsChanged();
        return kVXNoErr;
    }
    if (!mPtpModel) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    if (numColumns() <= 0) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QList<VXExploreKey> old = keys();
    QList<VXExploreKey> added;
    VXResult err = mPtpModel->takeNewItems(&added);
    // A cancel is an expected outcome and is returned without a log entry; other errors are
    // logged.
    if (err && err != kVXErrCancelled) return VXLogEvent(err, __FILE__, __LINE__);
    if (err) return err;
    QList<VXExploreKey> all = old + added;
    bool sorted = false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // With the default of 2000 ms, after a sort at 10000 a file found at 10500 is appended at the
    // end, and the first refresh later than 12000 moves it to its place.
    if (mNeedsSort && now - mLastSortTime > mResortMs) {
        mPtpModel->sortKeysByName(&all);
        mLastSortTime = now;
        mNeedsSort = false;
        sorted = true;
        // Positions change with a sort, so the old selection is dropped and the first item is
        // selected below. Plain appending leaves the selection alone, unless the grid was empty
        // before.
        clearSelectedBrowseItems(true);
    } else if (!added.isEmpty()) {
        mNeedsSort = true; // appended for now
    }
    if (!sorted && added.isEmpty()) return kVXNoErr;
    {
        QMutexLocker lock(&mGridLock);
        setKeys(all, !sorted);
    }
    if (mDialog) mDialog->itemsChanged();
    if ((old.isEmpty() && !all.isEmpty()) || sorted) {
        if (!all.isEmpty()) selectBrowseItem(all.first(), true, 1);
    }
    return kVXNoErr;
}

// Also called from the constructor, after mPtpModel is set, so the cache limit is in place from
// the start.
void BRImportPtpController::setNumColumns(int32_t columns) {
    if (columns == numColumns()) return;
    TessolBrowserController::setNumColumns(columns);
    // Scaled thumbnails for six screens of a narrow grid, three of a wide.
    int32_t first = 0, last = -1;
    visibleRange(&first, &last);
    // Four rows are the least that is counted, which covers a grid not yet laid out. With 4
    // columns and nothing visible the limit is 6 * 16 = 96; with 5 columns it is 3 * 20 = 60.
    const int32_t visible = std::max(last - first + 1, columns * 4);
    if (mPtpModel) mPtpModel->setCacheLimit((columns <= 4 ? 6 : 3) * visible);
}

void BRImportPtpController::relayout(bool resetScroll) {
    const int32_t columns = numColumns();
    // The flag keeps a relayout that setCellSize may cause from computing the size again and
    // recursing.
    if (!mInRelayout && view() && columns > 0) {
        mInRelayout = true;
        const int32_t spacing = layout().spacing(), margin = layout().margin();
        // A viewport of 1000 with margin 10, spacing 10 and 4 columns leaves 1000 - 20 - 30 = 950,
        // so cells are 237 wide, unless the lower bound is larger.
        const int32_t room = view()->viewport()->width() - 2 * margin - spacing * (columns - 1);
        const int32_t side = std::max(TessolBrowserLayout::kMinCellSize * 4, room / columns);
        setCellSize(QSize(side, side));
        mInRelayout = false;
    }
    TessolBrowserController::relayout(resetScroll);
}

void BRImportPtpController::configureBrowserItem(BrowserItem* item, TessolBrowserModelItem* modelItem) {
    TessolBrowserController::configureBrowserItem(item, modelItem);
    setBrowserItemMetaData(item, true);
}

// Reads both states from the model at each call, so a cell shows a change only after this has run
// for it again. The second argument has no effect.
void BRImportPtpController::setBrowserItemMetaData(BrowserItem* item, bool) {
    if (!item || !item->key().isValid() || !mPtpModel) return;
    BItemMetadataParams params;
    params.checked = mPtpModel->itemChecked(item->key()) ? 1 : 0;
    params.duplicate = mPtpModel->itemAlreadyImported(item->key());
    item->setEditHandler(mItemEditHandler);
    item->setMetadata(params);
}

void BRImportPtpController::scheduleBrowserItemUpdate(const VXExploreKey& key) {
    if (key.isValid()) TessolBrowserController::scheduleBrowserItemUpdate(key);
}

VXResult BRImportPtpController::openContainer(const VXExploreKey& key) {
    clearSelectedBrowseItems(false);
    setCurrentContainer(key);
    return kVXNoErr;
}

void BRImportPtpController::redrawVisibleMetadata(const QList<VXExploreKey>& keys) {
    // Keys without a cell are skipped; they pick up the current state when configureBrowserItem
    // sets up a cell for them.
    for (const VXExploreKey& k : keys)
        if (BrowserItem* item = browserItemForKey(k)) {
            setBrowserItemMetaData(item, true);
            item->update();
        }
    if (mDialog) mDialog->itemsChanged();
}

int32_t BRImportPtpController::checkedCount() {
    return mPtpModel ? mPtpModel->checkedCount() : 0;
}

void BRImportPtpController::checkAll() {
    if (mPtpModel) mPtpModel->checkAll();
    // The model changes all items, but only the visible cells need repainting.
    redrawVisibleMetadata(visibleKeys());
}

void BRImportPtpController::checkNone() {
    if (mPtpModel) mPtpModel->checkNone();
    redrawVisibleMetadata(visibleKeys());
}

void BRImportPtpController::setDoNotImportDuplicates(bool exclude) {
    if (mPtpModel) mPtpModel->setDoNotImportDuplicates(exclude);
    redrawVisibleMetadata(visibleKeys());
}

void BRImportPtpController::setItemChecked(const VXExploreKey& key, bool checked) {
    QList<VXExploreKey> keys;
    // The action can cover more than the clicked key: whatever keys are filled in here are both
    // changed and redrawn.
    getMetadataActionSelection(key, keys);
    if (mPtpModel) mPtpModel->setItemsChecked(keys, checked);
    redrawVisibleMetadata(keys);
}

void BRImportPtpController::startUpdateGridTimer(bool resetScrollBar) {
    // A requested reset is kept until the update runs: calls with false, true, false within the
    // wait give one update that resets the scroll bar.
    if (!mPendingReset) mPendingReset = resetScrollBar;
    // A running timer is not restarted, so a steady stream of requests cannot put the update off.
    if (!mUpdateGridTimer.isActive()) mUpdateGridTimer.start(500);
}
