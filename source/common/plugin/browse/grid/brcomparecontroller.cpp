/*
 * Runs the compare view: it turns the current selection into a set of items, loads them through a
 * worker and keeps the view, zoom slider and metadata widgets in step with them. Selection changes
 * from the iterator, the mouse and the filmstrip lead to rebuildItems, which updates mItems and
 * pushes a copy to the view controller. activate and deactivate bracket a session and set up or
 * undo its connections, timers and selection policies. mItemsMutex guards mItems and is taken
 * again by nested calls, such as rebuildItems to pushItemsToView, so it must be recursive.
 */
#include "brcomparecontroller.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QSlider>

#include <algorithm>

#include "brcompareviewcontroller.h"
#include "brcompareviewitem.h"
#include "brcompareviewitems.h"
#include "brcompareviewloadcmd.h"
#include "brdetailviewcache.h"
#include "brgridcontroller.h"
#include "brperiodicchange.h"
#include "brutils.h"
#include "ibrcontroller.h"
#include "SXCursorChanger.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/VXTheme.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolTagWidgets.h"

namespace {

// Logs a failure with the caller's line and passes the code through unchanged. Cancellation is a
// normal end and stays out of the log.
VXResult compareLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, "brcomparecontroller.qt", line);
    return err;
}

// One record for the process: the last activated controller serves every
// iterator.
BRCompareViewIteratorCallbacks& sharedCallbacks() {
    static BRCompareViewIteratorCallbacks callbacks;
    return callbacks;
}

} // namespace

const char* const BRCompareController::kUserRequestID = "CV1";

// Takes the view and the widgets from the client's host and uses the shared cache. Without a
// client or host, or when the host's view is not a VXCoreView, the pointers concerned are null,
// which is why the code below checks mView and the widgets before use.
BRCompareController::BRCompareController(IBRController* client)
    : BRCompareController(client,
                          client && client->host() ? qobject_cast<VXCoreView*>(client->host()->compareView())
                                                   : nullptr,
                          true, client && client->host() ? client->host()->compareLockCheckBox() : nullptr,
                          client && client->host() ? client->host()->compareSyncButton() : nullptr,
                          client && client->host() ? client->host()->ratingWidget() : nullptr,
                          client && client->host() ? client->host()->likeDislikeWidget() : nullptr,
                          client && client->host() ? client->host()->colorLabelButton() : nullptr) {}

// Builds what a session needs but starts only the load worker; this class's timers, the iterator
// and the rating, like and color connections wait for activate. With sharedCache false the
// controller makes its own cache, and mOwnCache tells the destructor to release it.
BRCompareController::BRCompareController(IBRController* client, VXCoreView* view, bool sharedCache,
                                         QAbstractButton* lockCheckBox, QAbstractButton* syncButton,
                                         TessolRatingWidget* rating, TessolLikeDislikeWidget* like,
                                         TessolColorButton* colorButton)
    : mHost(client ? client->host() : nullptr), mClient(client), mView(view), mRatingWidget(rating),
      mLikeWidget(like), mColorButton(colorButton) {
    if (SXSettings* s = SXSettings::sharedInstance()) {
        mPreviewMode = s->browsePreviewMode();
        mLastLockSetting = s->browseCompareViewLockPanZoom();
    }
    mGuard = std::make_shared<Guard>();
    // The destructor clears this pointer under the guard's lock, so a holder of the shared guard
    // can see that the controller has gone.
    mGuard->controller = this;
    mPreviewSvc = VXPreviewSvc::sharedInstanceAddRef();
    if (mPreviewSvc) mPreviewClientID = mPreviewSvc->registerClient(QStringLiteral("BRCompareController"));
    mCatalog = VXExploreService::sharedInstanceAddRef();

    mLoadCmd = new BRCompareViewLoadCmd();
    mLoadCmd->start();

    if (sharedCache) {
        mCache = BRDetailViewCache::sharedInstance();
    } else {
        mCache = new BRDetailViewCache();
        mOwnCache = true;
    }
    mItems = new BRCompareViewItems();

    mReleaseTimer.setInterval(kReleaseInterval);
    connect(&mReleaseTimer, &QTimer::timeout, this, &BRCompareController::releaseStackControllers);
    mViewController = std::make_unique<BRCompareViewController>(this, lockCheckBox, syncButton);
    mViewController->setView(view);
    if (SXSettings* s = SXSettings::sharedInstance())
        mViewController->setBackgroundColor(s->previewBackgroundColor());

    // The image-unavailable picture, the detail view's own.
    mPlaceholderImage = BRUtils::createUnavailableImage();
    if (!mPlaceholderImage) compareLogged(kVXErrNoMemory, __LINE__);

    mReloadTimer.setInterval(100);
    mReloadTimer.setSingleShot(true);
    connect(&mReloadTimer, &QTimer::timeout, this, &BRCompareController::onReload);
    mLoadTimer.setInterval(kLoadInterval);
    connect(&mLoadTimer, &QTimer::timeout, this, &BRCompareController::onLoadPreview);
    mRefresh = std::make_unique<BRPeriodicChange>();
    mRefresh->interval = kRefreshInterval;
    mRefresh->callback = [this] { rebuildItems(); };
    mRefresh->setEnabled(false);
    // Queued, so emitting only posts an event: the widgets are updated later on this object's
    // thread, whatever thread the signal was emitted from.
    connect(this, &BRCompareController::updateMetadataGUI, this, &BRCompareController::onUpdateMetadataGUI,
            Qt::QueuedConnection);
}

// The order matters. deactivate still needs the items and the view controller; the load worker
// must stop before the items it may be filling are released; the release list is drained after the
// items because letting them go can add stack controllers to it through the releaser set in
// rebuildItems.
BRCompareController::~BRCompareController() {
    deactivate();
    {
        QMutexLocker lock(&mGuard->lock);
        mGuard->controller = nullptr;
    }
    mReleaseTimer.stop();
    // The load thread's running job finishes before the items go.
    mLoadCmd->stopAndWait();
    delete mLoadCmd;
    if (mPreviewSvc) {
        mPreviewSvc->clearProcessingByClient(mPreviewClientID);
        mPreviewSvc->Release();
    }
    if (mCatalog) mCatalog->Release();
    if (mPlaceholderImage) VXImageRelease(mPlaceholderImage);
    mViewController.reset();
    {
        QMutexLocker lock(&mItemsMutex);
        mItems->Release();
        mItems = nullptr;
    }
    releaseStackControllers();
    if (mOwnCache) mCache->Release();
}

void BRCompareController::readLoggingOption(const VXConfig* config) {
    mLogLevel =
        config && config->valueInt(QStringLiteral("browse"), QStringLiteral("detail_view_logging"), 0) != 0
            ? 1
            : 0;
}

void BRCompareController::logTrace(const char* what, const QString& text) const {
    if (mLogLevel < 1) return;
    VXLogWithParams(kVXLogInfo, nullptr, 0, "BRCompareController::%s(%s)", what, qPrintable(text));
}

void BRCompareController::setTitleText(const QString& monitorProfile) {
    mMonitorProfile = monitorProfile;
    mViewController->setDisplayProfile(monitorProfile);
}

// ---- Sources --------------------------------------------------------------------------------

TessolBrowserController* BRCompareController::grid() const {
    if (mSelectionGrid) return mSelectionGrid;
    return mClient ? mClient->gridController() : nullptr;
}

// The filmstrip's selection, or the grid's while the strip holds none (a
// strip that has not been shown yet has not taken the grid's selection).
QList<VXExploreKey> BRCompareController::comparedKeys() const {
    if (mFilmstrip) {
        const QList<VXExploreKey> keys = mFilmstrip->sortedSelectionKeys();
        if (!keys.isEmpty()) return keys;
    }
    TessolBrowserController* g = grid();
    return g ? g->sortedSelectionKeys() : QList<VXExploreKey>();
}

// Follows the same order as comparedKeys, but tests for a valid key, so the filmstrip's answer
// wins whenever it has one.
VXExploreKey BRCompareController::mostSelectedKey() const {
    if (mFilmstrip) {
        const VXExploreKey key = mFilmstrip->mostSelectedKey();
        if (key.isValid()) return key;
    }
    TessolBrowserController* g = grid();
    return g ? g->mostSelectedKey() : VXExploreKey();
}

// Without a catalog to ask, item type 2 is taken as a photo and everything else as a container.
bool BRCompareController::isContainer(const VXExploreKey& key) const {
    // Folders and albums never become compared photos.
    return mCatalog ? !mCatalog->isPhotoAnalog(key) : key.itemType() != 2;
}

// Counts what would take a place in the view, so with a client a selection of three photos, one
// video and a folder gives 4. Without a client, the keys that are not containers are counted
// instead.
int32_t BRCompareController::photoCount(const QList<VXExploreKey>& keys) const {
    if (mClient) {
        BRKeyTypeCounts counts;
        mClient->gridCounts(keys, counts);
        return counts.photos + counts.videos;
    }
    return int32_t(
        std::count_if(keys.begin(), keys.end(), [this](const VXExploreKey& k) { return !isContainer(k); }));
}

// ---- Selection --------------------------------------------------------------------------------

void BRCompareController::showTooManyWarning() {
    ++mWarnings;
    const QString title = tr("Too Many Photos for View");
    const QString text =
        tr("The maximum number of photos in Compare View is %1.  Please deselect some photos and try again.")
            .arg(kMaxPhotos);
    if (warningSeam) {
        warningSeam(title, text);
        return;
    }
    TessolMessageBox::warning(mHost ? mHost->mainWindow() : nullptr, title, text, TessolMessageBox::Ok);
}

// The total is the grid's photo count plus delta and must lie between 1 and kMaxPhotos. With one
// photo selected, a delta of -1 gives 0 and is refused silently; a total above the maximum is
// refused with a warning.
bool BRCompareController::allowSelectionChange(int32_t delta) {
    TessolBrowserController* g = grid();
    const int32_t total = delta + (g ? photoCount(g->selectionKeys()) : 0);
    if (total > kMaxPhotos) showTooManyWarning();
    return total >= 1 && total <= kMaxPhotos;
}

// Makes sure that the grid has a selection fit for comparing. Selected keys that the grid does not
// list are not counted; if no photo is left, the first photo in grid order is selected, and a grid
// without photos gives false.
bool BRCompareController::prepareCompareSelection() {
    TessolBrowserController* g = grid();
    if (!g) return false;
    const QList<VXExploreKey> all = g->sortedKeys();
    QList<VXExploreKey> shown;
    for (const VXExploreKey& key : g->selectionKeys())
        if (all.contains(key)) shown << key;
    const int32_t photos = photoCount(shown);
    if (photos > kMaxPhotos) {
        showTooManyWarning();
        return false;
    }
    if (photos >= 1) return true;
    VXExploreKey first;
    for (const VXExploreKey& key : all) {
        if (!isContainer(key)) {
            first = key;
            break;
        }
    }
    if (!first.isValid()) {
        compareLogged(kVXErrNoWorker, __LINE__);
        return false;
    }
    g->selectBrowseItem(first, true, 1);
    return true;
}

// Begins a session; a second call while active does nothing. The callbacks are filled in before
// the iterator that takes them is built, and mActive is set before the first rebuild is posted.
void BRCompareController::activate() {
    if (mActive) return;
    TessolBrowserController* g = grid();
    BRCompareViewIteratorCallbacks& callbacks = sharedCallbacks();
    callbacks.orderedKeys = [this] { return comparedKeys(); };
    callbacks.columnCount = [this] { return mViewController ? mViewController->columns() : 0; };
    callbacks.isSelectable = [this](const VXExploreKey& key) {
        TessolBrowserController* gc = grid();
        return key.isValid() && (!gc || gc->gridKeysContains(key)) && !isContainer(key);
    };
    callbacks.selectionChanged = [this] {
        rebuildItems();
        if (mClient) mClient->updateForSelection();
    };
    callbacks.allKeys = [this](QList<VXExploreKey>& keys) {
        TessolBrowserController* gc = grid();
        keys = gc ? gc->sortedKeys() : QList<VXExploreKey>();
    };
    mIterator = std::make_unique<BRCompareViewIterator>(g, &callbacks);
    if (mCache) mCache->cancelClearTimer();
    if (mClient) mClient->pausePreviews(true);
    if (mView) mView->setFocus();
    mReleaseTimer.start();
    mLoadTimer.start();
    mActive = true;
    mFitTimeSum = mFullTimeSum = 0.0;
    mFitCount = mFullCount = mSessionPhotoCount = 0;
    if (mHost) mHost->trackFeatureStart(QStringLiteral("BrowseCompareViewSession"));
    mRefresh->setEnabled(true);
    // The first rebuild runs from the event loop, after activate has finished setting up. By then
    // the session may already be over, hence the second look at mActive; with this as context the
    // call is dropped if the controller is deleted first.
    QTimer::singleShot(0, this, [this] {
        if (mActive) rebuildItems();
    });
    if (mRatingWidget)
        connect(mRatingWidget, &TessolRatingWidget::ratingChanged, this,
                &BRCompareController::onRatingChanged);
    if (mLikeWidget)
        connect(mLikeWidget, &TessolLikeDislikeWidget::likeDislikeStateChanged, this,
                [this](BrowserItemUserFlag state) { onLikeDislikeStateChanged(int(state)); });
    if (mColorButton)
        connect(mColorButton, &QAbstractButton::pressed, this, &BRCompareController::onColorButtonPressed);
    // The grid asks with its new selection already in place (the change is
    // in its count); the filmstrip asks before the grid follows it.
    if (g) g->setSelectionChangePolicy([this](int32_t) { return allowSelectionChange(0); });
    if (mFilmstrip) {
        mFilmstrip->setSelectionChangePolicy([this](int32_t delta) { return allowSelectionChange(delta); });
        mFilmstrip->connectItemsInitialized(this, SLOT(onFilmstripViewItemsInitialized(int)));
    }
    mViewController->activate();
}

void BRCompareController::deactivateForModuleSwitch(const KMFRunInfo& runInfo) {
    deactivate();
    if (runInfo.nextPluginID() != VXQtStringFromCF(kVXKMFPluginIDProcess)) unload();
}

void BRCompareController::onFilmstripViewItemsInitialized(int count) {
    (void)count;
    if (!mActive) return;
    if (mIterator && !mIterator->ensureValidSelection()) {
        if (mClient) mClient->enterDetailFromCompare(0);
        return;
    }
    // The strip fills again whenever the grid's set is refreshed (a sort, new
    // metadata): with the same compared photos nothing is drawn again.
    if (showsComparedSelection()) return;
    rebuildItems();
}

// Tells whether the view already shows the selection: the same photos in the same order, the same
// current key and no idle item. Containers are skipped and the list is cut at kMaxPhotos just as
// in rebuildItems; otherwise a selection with a folder in it would never match.
bool BRCompareController::showsComparedSelection() const {
    QList<VXExploreKey> compared;
    for (const VXExploreKey& key : comparedKeys())
        if (!isContainer(key) && compared.size() < kMaxPhotos) compared << key;
    const VXExploreKey current = mostSelectedKey();
    QMutexLocker lock(&mItemsMutex);
    if (!mItems || compared.isEmpty() || mItems->currentKey() != current) return false;
    const QList<BRCompareViewItem*> shown = mItems->sortedItems();
    if (shown.size() != compared.size()) return false;
    for (int32_t i = 0; i < shown.size(); ++i)
        if (shown[i]->key != compared[i] || shown[i]->isIdle()) return false;
    return true;
}

// Undoes activate; when no session is active it returns at once, so the destructor may call it in
// either case. mActive goes to false early so that a posted first rebuild, key events and refresh
// requests are ignored from here on.
void BRCompareController::deactivate() {
    if (!mActive) return;
    mLoadTimer.stop();
    mReloadTimer.stop();
    mActive = false;
    mRefresh->setEnabled(false);
    if (mNoPhotoLabel) mNoPhotoLabel->hide();
    if (mFilmstrip) mFilmstrip->disconnectItemsInitialized(this, SLOT(onFilmstripViewItemsInitialized(int)));
    mIterator.reset();
    if (mRatingWidget) disconnect(mRatingWidget, nullptr, this, nullptr);
    if (mLikeWidget) disconnect(mLikeWidget, nullptr, this, nullptr);
    if (mColorButton) disconnect(mColorButton, nullptr, this, nullptr);
    if (mCache) mCache->startClearTimer();
    if (mPreviewSvc) mPreviewSvc->clearProcessingByClient(mPreviewClientID);
    if (mClient) mClient->pausePreviews(false);
    {
        // The view has its own copy of the set, so emptying mItems is not enough; the empty set is
        // pushed to it as well.
        QMutexLocker lock(&mItemsMutex);
        mItems->clearItems();
        pushItemsToView();
    }
    if (mHost) {
        mHost->trackFeatureStop(QStringLiteral("BrowseCompareViewSession"));
        // A mean is sent only when something was measured, which also avoids dividing by zero. Two
        // fit times of 300 and 500 give 400.
        if (mFitCount > 0)
            mHost->trackFeatureValue(QStringLiteral("BrowseCompareViewFitTimeMean"),
                                     int(mFitTimeSum / mFitCount));
        if (mFullCount > 0)
            mHost->trackFeatureValue(QStringLiteral("BrowseCompareViewFullTimeMean"),
                                     int(mFullTimeSum / mFullCount));
        mHost->trackFeatureValue(QStringLiteral("BrowseCompareViewPhotoCount"), mSessionPhotoCount);
    }
    mViewController->deactivate();
    // The policies capture this controller, so they are taken off before it can go away.
    if (TessolBrowserController* g = grid()) g->setSelectionChangePolicy({});
    if (mFilmstrip) mFilmstrip->setSelectionChangePolicy({});
}

void BRCompareController::setViewState(int32_t previewMode) {
    // Only the step from mode 1 to mode 2 reduces the cache; other changes just store the mode.
    const bool toAccurate = mPreviewMode == 1 && previewMode == 2;
    mPreviewMode = previewMode;
    if (toAccurate && mCache) mCache->reduce();
}

void BRCompareController::syncIteratorToCurrent() {
    QMutexLocker lock(&mItemsMutex);
    BRCompareViewItem* item = mItems ? mItems->currentItem() : nullptr;
    if (!item || !mIterator || mItems->count() <= 1) return;
    const VXExploreKey key = item->key;
    if (key.isValid()) mIterator->deselectBrowseItem(key, false);
}

void BRCompareController::scheduleRefresh() {
    if (mActive) mRefresh->change();
}

VXExploreKey BRCompareController::currentKey() const {
    QMutexLocker lock(&mItemsMutex);
    return mItems ? mItems->currentKey() : VXExploreKey();
}

// ---- Items ----------------------------------------------------------------------------------

void BRCompareController::appendToReleaseList(VXCoreStackDocCtrlr* ctrlr) {
    // The list takes over the caller's reference; releaseStackControllers gives it back on a later
    // timer tick or in the destructor.
    QMutexLocker lock(&mReleaseMutex);
    mReleaseList.append(ctrlr);
}

// The list is swapped out under the lock and released after it, so the release work holds up no
// thread that wants to append, and controllers appended meanwhile wait for the next call.
void BRCompareController::releaseStackControllers() {
    QList<VXCoreStackDocCtrlr*> list;
    {
        QMutexLocker lock(&mReleaseMutex);
        list.swap(mReleaseList);
    }
    for (VXCoreStackDocCtrlr* ctrlr : list)
        ctrlr->Release();
}

// Brings the items in line with the selection by marking and sweeping. Marks are cleared, selected
// photos are found or created and marked, then unmarked items are cancelled and removed and idle
// ones loaded. If A and B are shown and B and C are selected, B is kept at position 0, C is
// created at position 1 and A goes. An item that stays and is not idle is not loaded again.
VXResult BRCompareController::rebuildItems() {
    QMutexLocker lock(&mItemsMutex);
    const QList<VXExploreKey> keys = comparedKeys();
    const VXExploreKey newCurrent = mostSelectedKey();
    // Without a current photo nothing can be compared. If the secondary window is visible, the
    // view stays and says so in a label; otherwise the client is sent to the detail view.
    if (!newCurrent.isValid()) {
        unload();
        if (mHost && mHost->isSecondaryWindowVisible() && mView) {
            if (!mNoPhotoLabel) {
                mNoPhotoLabel = new QLabel(mView);
                mNoPhotoLabel->setScaledContents(true);
                mNoPhotoLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
                mNoPhotoLabel->setStyleSheet(QStringLiteral("font: 18pt;"));
                auto* layout = new QHBoxLayout(mView);
                layout->addWidget(mNoPhotoLabel);
            }
            mNoPhotoLabel->setText(tr("No Photo Selected"));
            mNoPhotoLabel->show();
        } else if (mClient) {
            mClient->enterDetailFromCompare(0);
        }
        return kVXNoErr;
    }
    if (mNoPhotoLabel) mNoPhotoLabel->hide();
    mItems->clearMarks();
    int32_t p = 0;
    for (const VXExploreKey& key : keys) {
        // Containers are skipped before the count, so positions run from 0 without gaps and
        // folders use up none of the kMaxPhotos places.
        if (isContainer(key)) continue;
        if (p >= kMaxPhotos) break;
        BRCompareViewItem* item = mItems->itemForKey(key);
        if (!item) {
            auto* created = new BRCompareViewItem();
            created->key = key;
            // A stack controller the item gives up goes to the release list, so its release comes
            // later and not in the middle of work on the items.
            created->controllerReleaser = [this](VXCoreStackDocCtrlr* c) { appendToReleaseList(c); };
            if (mCatalog) mCatalog->guidForKey(key, &created->catalogGuid);
            mItems->insertItem(created);
            // The set must hold its own reference by now: the creator's is given back here, and
            // the plain pointer is still used below.
            created->Release();
            item = created;
        }
        item->inSelection = true;
        item->position = p++;
    }
    // The session's photo count is the largest set shown at one time, not a sum: sets of 2, 5 and
    // 3 report 5.
    mSessionPhotoCount = std::max(mSessionPhotoCount, p);
    // Read before setCurrentKey; afterwards the comparison at the end could not notice a change.
    const VXExploreKey oldCurrent = mItems->currentKey();
    mItems->setCurrentKey(newCurrent);
    for (BRCompareViewItem* item : mItems->sortedItems()) {
        if (!item->inSelection) {
            if (VXResult err = cancelItemLoad(item); err && err != kVXErrCancelled)
                return compareLogged(err, __LINE__);
            removeLoadRequests(item->key);
            mItems->removeItem(item->key);
        } else if (item->isIdle()) {
            if (VXResult err = load(item); err && err != kVXErrCancelled) return compareLogged(err, __LINE__);
        }
    }
    pushItemsToView();
    if (oldCurrent != newCurrent) {
        if (mClient) mClient->updateForSelection();
        emit titleChanged(zoomText());
        refreshCurrentItem();
    }
    return kVXNoErr;
}

// The view gets a copy of the set and not mItems itself, so later changes to the set reach it only
// through another push. The reference that copyItems gave out is released here after setItems.
void BRCompareController::pushItemsToView() {
    QMutexLocker lock(&mItemsMutex);
    BRCompareViewItems* copy = nullptr;
    if (VXResult err = mItems ? mItems->copyItems(&copy) : kVXErrNullObject) {
        compareLogged(err, __LINE__);
        return;
    }
    mViewController->setItems(copy);
    copy->Release();
    if (mViewController->hasCurrentLayer()) syncZoomSlider(mViewController->currentMagnification());
}

int32_t BRCompareController::itemCount() const {
    QMutexLocker lock(&mItemsMutex);
    return mItems ? mItems->count() : 0;
}

QList<VXExploreKey> BRCompareController::itemKeys() const {
    QMutexLocker lock(&mItemsMutex);
    QList<VXExploreKey> out;
    if (mItems)
        for (BRCompareViewItem* item : mItems->sortedItems())
            out << item->key;
    return out;
}

int32_t BRCompareController::itemLoadState(const VXExploreKey& key) const {
    QMutexLocker lock(&mItemsMutex);
    BRCompareViewItem* item = mItems ? mItems->itemForKey(key) : nullptr;
    return item ? item->loadState : -1;
}

bool BRCompareController::itemHasController(const VXExploreKey& key) const {
    QMutexLocker lock(&mItemsMutex);
    BRCompareViewItem* item = mItems ? mItems->itemForKey(key) : nullptr;
    return item && item->stackController();
}

// True when the item has a stack controller at document preview level while its load state is
// kLoadNothing and no request token is set; if one of these conditions fails, the answer is false.
bool BRCompareController::itemShowsPlaceholder(const VXExploreKey& key) const {
    QMutexLocker lock(&mItemsMutex);
    BRCompareViewItem* item = mItems ? mItems->itemForKey(key) : nullptr;
    return item && item->stackController() && item->loadState == BRCompareViewItem::kLoadNothing &&
           item->previewLevel == BRCompareViewItem::kPreviewDocument && item->requestToken == 0;
}

// ---- Zoom, title and overlays --------------------------------------------------------------

QString BRCompareController::zoomText() const {
    // Gives the magnification as a rounded percentage, so 0.5 reads @50% when untranslated.
    // Without a current layer the text is empty.
    if (!mViewController->hasCurrentLayer()) return QString();
    return tr("@") + QString::number(mViewController->currentMagnification() * 100.0, 'f', 0) + tr("%");
}

// Shows a magnification on the slider in percent, with the fit size as the lower end. Fractions
// are cut off: a fit of 0.237 gives a minimum of 23. The earlier blocked states are restored
// instead of being set to false, so a caller that had already blocked the slider finds it still
// blocked.
void BRCompareController::syncZoomSlider(float magnification) {
    TessolSmallBigSliderWidget* slider = mClient ? mClient->sizeSlider() : nullptr;
    if (!slider) return;
    // Shown without feedback into zoom: the slider's signals stay quiet.
    const bool blocked = slider->blockSignals(true);
    const bool innerBlocked = slider->slider() ? slider->slider()->blockSignals(true) : false;
    const int minimum = int(mViewController->fitMagnification() * 100.0f);
    if (minimum != slider->minimum() || slider->maximum() != mSliderMaximum)
        slider->setRange(minimum, mSliderMaximum);
    slider->setValue(int(magnification * 100.0f));
    if (slider->slider()) slider->slider()->blockSignals(innerBlocked);
    slider->blockSignals(blocked);
}

void BRCompareController::onZoomChanged(float magnification) {
    emit zoomMagChanged(magnification);
    emit titleChanged(zoomText());
}

void BRCompareController::updateTitle() {
    emit titleChanged(zoomText());
}

// Gives the slider the magnification that was asked for, while the zoom steps below read back the
// view's current one. Actual pixels is 1.0 and shows as 100.
void BRCompareController::zoomMag(float magnification, bool animate) {
    mViewController->setZoomMag(magnification, animate);
    syncZoomSlider(magnification);
}
void BRCompareController::zoomActualPixels(bool animate) {
    zoomMag(1.0f, animate);
}
void BRCompareController::zoomFit(bool animate) {
    mViewController->zoomFit(animate);
    if (mViewController->hasCurrentLayer()) syncZoomSlider(mViewController->currentMagnification());
}
void BRCompareController::zoomInAtCenter(bool animate) {
    mViewController->zoomInAtCenter(animate);
    if (mViewController->hasCurrentLayer()) syncZoomSlider(mViewController->currentMagnification());
}
void BRCompareController::zoomOutAtCenter(bool animate) {
    mViewController->zoomOutAtCenter(animate);
    if (mViewController->hasCurrentLayer()) syncZoomSlider(mViewController->currentMagnification());
}

void BRCompareController::updateMasks() {
    mViewController->updateMasks();
    if (mView) mView->setNeedsDisplay(false);
}

// The two masks exclude each other: turning one on turns the other off, while turning one off
// leaves the other as it is.
void BRCompareController::enableClippingMask(bool on) {
    mViewController->setClippingMask(on);
    if (on) mViewController->setFocusPeakingMask(false);
    updateMasks();
}

void BRCompareController::enableFocusPeakingMask(bool on) {
    mViewController->setFocusPeakingMask(on);
    if (on) mViewController->setClippingMask(false);
    updateMasks();
}

// ---- Cursors and settings ------------------------------------------------------------------

void BRCompareController::setArrowCursor() {
    if (mView) SXCursorChanger(mView).SetCursor(Qt::ArrowCursor);
}
void BRCompareController::setPanCursor() {
    if (mView) SXCursorChanger(mView).SetPanCursor();
}
void BRCompareController::setZoomInCursor() {
    if (mView) SXCursorChanger(mView).SetZoomInCursor();
}

bool BRCompareController::lockPanZoomSetting() const {
    SXSettings* s = SXSettings::sharedInstance();
    return s ? s->browseCompareViewLockPanZoom() : mLastLockSetting;
}

void BRCompareController::setLockPanZoomSetting(bool on) {
    mLastLockSetting = on;
    if (SXSettings* s = SXSettings::sharedInstance()) s->setBrowseCompareViewLockPanZoom(on);
}

int BRCompareController::scrollingControls() const {
    SXSettings* s = SXSettings::sharedInstance();
    return s ? s->scrollingControls() : 1;
}

// ---- Keys and mouse -------------------------------------------------------------------------

void BRCompareController::onKeyPress(QKeyEvent* event) {
    if (!mActive) return;
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers() | event->modifiers();
    // J works as a hold key: pressing it turns a mask on, and onKeyRelease turns it off. Plain J
    // picks clipping and Shift+J focus peaking; other modifiers do nothing.
    if (event->key() == Qt::Key_J && !event->isAutoRepeat()) {
        if (event->modifiers() == Qt::NoModifier)
            enableClippingMask(true);
        else if (event->modifiers() == Qt::ShiftModifier)
            enableFocusPeakingMask(true);
    } else if (event->key() == Qt::Key_Up) {
        if (mods & Qt::ControlModifier) {
            if (mClient) mClient->goBack();
        } else if (mIterator) {
            mIterator->selectUpBrowseItem();
        }
    }
}

void BRCompareController::onKeyRelease(QKeyEvent* event) {
    if (!mActive) return;
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers() | event->modifiers();
    switch (event->key()) {
    case Qt::Key_J:
        // A held key can send repeated releases; acting on them would switch the mask off while J
        // is still down.
        if (event->isAutoRepeat()) break;
        if (event->modifiers() == Qt::NoModifier && mViewController->clippingMask())
            enableClippingMask(false);
        else if (event->modifiers() == Qt::ShiftModifier && mViewController->focusPeakingMask())
            enableFocusPeakingMask(false);
        break;
    case Qt::Key_Up:
        if (mods & Qt::ControlModifier) {
            if (mClient) mClient->goBack();
        } else if (mIterator) {
            mIterator->selectUpBrowseItem();
        }
        break;
    case Qt::Key_Left:
        logTrace("onKeyRelease", QStringLiteral("left"));
        if ((mods & Qt::ShiftModifier) && mFilmstrip)
            mFilmstrip->handleLeftArrowKeyDown();
        else if (mIterator)
            mIterator->selectPreviousBrowseItem();
        break;
    case Qt::Key_Right:
        logTrace("onKeyRelease", QStringLiteral("right"));
        if ((mods & Qt::ShiftModifier) && mFilmstrip)
            mFilmstrip->handleRightArrowKeyDown();
        else if (mIterator)
            mIterator->selectNextBrowseItem();
        break;
    case Qt::Key_Down:
        if (mIterator) mIterator->selectDownBrowseItem();
        break;
    default:
        break;
    }
}

void BRCompareController::onMousePress(QMouseEvent* event) {
    (void)event;
}

// Makes the clicked photo the selected one. Event positions are in logical units and the lookup
// takes device pixels, so at a ratio of 2 a click at (100, 50) is looked up at (200, 100).
void BRCompareController::onMouseRelease(QMouseEvent* event) {
    QMutexLocker lock(&mItemsMutex);
    if (!mActive || !mIterator || !mView) return;
    const QPointF pixels = event->localPos() * mView->devicePixelRatioF();
    const int32_t index = mViewController->itemIndexAt(pixels);
    // The index comes from the view's copy of the set, so it is checked against mItems before use;
    // a negative one means that no item was found there.
    if (index < 0 || index >= mItems->count()) return;
    BRCompareViewItem* item = mItems->itemAtIndex(index);
    if (item && mIterator->selectBrowseItem(item->key, false, 1)) rebuildItems();
}

// The click is handled first so that the photo under the mouse is selected before the client is
// sent to the detail view.
void BRCompareController::onMouseDoubleClick(QMouseEvent* event) {
    if (!mClient) return;
    onMouseRelease(event);
    mClient->enterDetailFromCompare(1);
}

// ---- Metadata controls ----------------------------------------------------------------------

void BRCompareController::refreshCurrentItem() {
    QMutexLocker lock(&mItemsMutex);
    if (BRCompareViewItem* item = mItems ? mItems->currentItem() : nullptr)
        compareLogged(readMetadata(item), __LINE__);
}

// Writes the rating through the client, which can refuse it. The lock is held throughout so that
// another thread cannot change the set while item is in use.
void BRCompareController::onRatingChanged(int rating) {
    QMutexLocker lock(&mItemsMutex);
    BRCompareViewItem* item = mItems->currentItem();
    if (!item || !mClient) return;
    if (mClient->setRating(item->key, rating)) {
        refreshCurrentItem();
    } else if (mRatingWidget) {
        // Refused: the widget shows the photo's rating again.
        mRatingWidget->setRating(item->metadata() ? item->metadata()->rating : 0);
    }
}

void BRCompareController::onLikeDislikeStateChanged(int state) {
    QMutexLocker lock(&mItemsMutex);
    BRCompareViewItem* item = mItems->currentItem();
    if (!item || !mClient) return;
    if (mClient->setLikeState(item->key, state)) {
        refreshCurrentItem();
    } else if (mLikeWidget) {
        // The stored flag and the widget's state use different values, so the flag is converted; a
        // photo without metadata counts as flag 0.
        const int32_t flag = item->metadata() ? item->metadata()->userFlag : 0;
        mLikeWidget->setState(BrowserItemUserFlag(BRUtils::likeDislikeStateFromUserFlag(flag)));
    }
}

// Copies the key under the lock and lets go of the lock before writing, so the item itself is not
// used after that point. The button takes the new label only when the client accepted it.
void BRCompareController::onColorChanged(const QString& label) {
    VXExploreKey key;
    {
        QMutexLocker lock(&mItemsMutex);
        if (BRCompareViewItem* item = mItems->currentItem()) key = item->key;
    }
    if (!key.isValid() || !mClient) return;
    if (mClient->setColorLabel(key, label)) {
        updateColorButton(label);
        refreshCurrentItem();
    }
}

void BRCompareController::onColorButtonPressed() {
    {
        QMutexLocker lock(&mItemsMutex);
        if (!mItems || !mItems->currentItem()) return;
    }
    // Shown without waiting for it (no nested event loop): it deletes
    // itself when it closes.
    auto* menu = new QMenu(tr("Color"), mView);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    BRUtils::addColorLabelMenu(menu, this, SLOT(onColorMenuTriggered()), nullptr, true, true);
    if (VXShortcutManager* shortcuts = VXShortcutManager::instance()) {
        shortcuts->registerMenu(menu);
        // The menu is unregistered as it hides, before it deletes itself, so the shortcut manager
        // is not left with a pointer to a deleted menu.
        connect(menu, &QMenu::aboutToHide, menu, [shortcuts, menu] { shortcuts->unregisterMenu(menu); });
    }
    menu->popup(QCursor::pos());
}

void BRCompareController::onColorMenuTriggered() {
    // The label is read from the action that sent the signal; a direct call has no sender and does
    // nothing.
    auto* action = qobject_cast<QAction*>(sender());
    if (action) onColorChanged(action->property("label").toString());
}

// Reached through the queued updateMetadataGUI signal, so the values arrive as copies and no item
// or lock is needed here.
void BRCompareController::onUpdateMetadataGUI(int rating, int userFlag, const QString& label) {
    if (mRatingWidget) mRatingWidget->setRating(rating);
    if (mLikeWidget)
        mLikeWidget->setState(BrowserItemUserFlag(BRUtils::likeDislikeStateFromUserFlag(userFlag)));
    updateColorButton(label);
}

void BRCompareController::updateColorButton(const QString& label) {
    BRUtils::showLabelOnColorButton(mColorButton, label);
}

#include "moc_brcomparecontroller.cpp"
