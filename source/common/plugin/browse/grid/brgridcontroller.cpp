// The browse grid controller: result set, searches and sorts, containers,
// catalog changes, keys, drops and the linked grids. The preview side lives
// in brgridcontrollerpreviews.cpp.

#include "brgridcontroller.h"
#include "vx/framework/VXPreviewSvc.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <QDropEvent>
#include <QHash>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QString>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "brcontroller.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brundocmdmovealbum.h"
#include "brutils.h"
#include "brviewlocation.h"
#include "ibrcontroller.h"
#include "sxsettings.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXExploreServiceChange.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/browser/BItemMetadataParams.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolBrowserModel.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

#if __has_include("brensurevisible.h")
#include "brensurevisible.h"
using BRGridPlaceGuard = BREnsureVisible;
#else
// Until the grid view's place keeper is linked in, the guard keeps nothing.
struct BRGridPlaceGuard {
    explicit BRGridPlaceGuard(TessolBrowserController*) {}
};
#endif

namespace {

constexpr int kUpdateGridDelayMs = 500;
constexpr int kRetryIntervalMs = 500;
constexpr int kPendingSearchPollMs = 50;

BRGridController::FilmstripLeaderFactory& filmstripFactory() {
    static BRGridController::FilmstripLeaderFactory factory;
    return factory;
}

bool isPhotoVersionOrVideo(int32_t type) {
    return type == 2 || type == 6 || type == 7;
}

void registerMetaTypes() {
    static const bool done = [] {
        qRegisterMetaType<VXExploreKey>("VXExploreKey");
        qRegisterMetaType<QList<VXExploreKey>>("QList<VXExploreKey>");
        qRegisterMetaType<BItemMetadataParams>("BItemMetadataParams");
        return true;
    }();
    (void)done;
}

} // namespace

void BRGridController::setFilmstripLeaderFactory(FilmstripLeaderFactory factory) {
    filmstripFactory() = std::move(factory);
}

BRGridController::BRGridController(IBRController* owner, int32_t gridSetting, TessolGraphicsView* view,
                                   TessolBrowserModel* model, QObject* parent)
    : BRGridControllerBase(owner, gridSetting, view, model, parent) {
    registerMetaTypes();
    mUpdateGridTimer.setSingleShot(true);
    mUpdateGridTimer.setInterval(kUpdateGridDelayMs);
    mRetryTimer.setInterval(kRetryIntervalMs);
    mPendingSearchTimer.setInterval(kPendingSearchPollMs);
    connect(&mPendingSearchTimer, &QTimer::timeout, this, &BRGridController::onPendingSearchTimer);
}

BRGridController::~BRGridController() {
    mUpdateGridTimer.stop();
    mRetryTimer.stop();
    mPendingSearchTimer.stop();
    if (mPendingSearch) mPendingSearch->Release();
    if (mPendingFilter) mPendingFilter->Release();
    shutdownController();
}

void BRGridController::forEachLinked(const std::function<void(TessolBrowserController*)>& fn) const {
    QReadLocker lock(&mLinkedLock);
    for (TessolBrowserController* c : mLinked)
        fn(c);
}

// =====================================================================================
// Life cycle
// =====================================================================================

void BRGridController::initController(bool shared) {
    BRGridControllerBase::initController(shared);
    if (mInitialised) return;
    mInitialised = true;
    connect(this, &BRGridController::setSelection, this, &BRGridController::onSetSelection,
            Qt::QueuedConnection);
    connect(this, &BRGridController::updateBrowserItemFilterSignal, this,
            &BRGridController::updateBrowserItemFilterSlot);
    connect(this, &BRGridController::scheduleUpdateGrid, this, &BRGridController::startUpdateGridTimer,
            Qt::QueuedConnection);
    SXSettings* settings = SXSettings::sharedInstance();
    if (settings) setScrollingControlsOption(settings->scrollingControls());
    connect(&mRetryTimer, &QTimer::timeout, this, &BRGridController::onRetryRefresh);
    mRetryTimer.start();
    connect(&mUpdateGridTimer, &QTimer::timeout, this, &BRGridController::onUpdateGridTimer,
            Qt::DirectConnection);
    if (!mFilmstrip && filmstripFactory()) mFilmstrip = filmstripFactory()(owner(), browseModel(), this);
    // A preview the service finishes for one of its entries (a photo's
    // renewal after an edit, a cell's fetch) reaches the grid's cells
    // through the model; the strip, with a model of its own, is told here.
    if (BRModelAdaptor* m = browseModel())
        connect(m, &BRModelAdaptor::itemChanged, this, [this](const VXExploreKey& key) {
            if (mFilmstrip) mFilmstrip->filmstripImageReady(key);
        });
    setNumColumns(numColumns());
    // The browse grid's rows fill the width: a narrow window shows two
    // slightly smaller cells a row rather than one beside an empty strip.
    setFillRows(true);
    if (settings) mPreviewMode.store(settings->browsePreviewMode());
    connect(this, &BRGridController::rekeySignal, this, &BRGridController::onRekey, Qt::QueuedConnection);
    // A rating, label or like edit from a cell may take the photo out of
    // the search.
    connect(this, &TessolBrowserController::browserItemMetadataChanged, this,
            &BRGridController::onBrowserItemMetadataChanged);
    enableReorderTimer();
    setUpdateTimerEnabled(true);
}

void BRGridController::shutdownController() {
    if (mFilmstrip) {
        std::exchange(mFilmstrip, nullptr)->releaseLink();
    }
    {
        QWriteLocker lock(&mResultsLock);
        if (mResultView) std::exchange(mResultView, nullptr)->Release();
    }
    if (BRModelAdaptor* m = browseModel()) m->setBrowserCache(nullptr);
    setBrowserCache(nullptr, false);
    BRGridControllerBase::shutdownController();
}

void BRGridController::activate() {
    BRGridControllerBase::activate();
    if (mFilmstrip) mFilmstrip->setActive(true);
    mRetryTimer.start();
}

void BRGridController::deactivate() {
    mRetryTimer.stop();
    BRGridControllerBase::deactivate();
    if (mFilmstrip) mFilmstrip->setActive(false);
    if (TessolBrowserCache* cache = gridCache()) cache->clearQueue(true);
}

// =====================================================================================
// Linked grids
// =====================================================================================

void BRGridController::addLinkedController(TessolBrowserController* controller) {
    if (!controller || controller == this) return;
    QWriteLocker lock(&mLinkedLock);
    controller->setCellStyle(cellStyle());
    mLinked.push_back(controller);
}

void BRGridController::removeLinkedController(TessolBrowserController* controller) {
    {
        QWriteLocker lock(&mLinkedLock);
        mLinked.erase(std::remove(mLinked.begin(), mLinked.end(), controller), mLinked.end());
    }
    if (BRModelAdaptor* m = browseModel()) m->removeRenderContextsOf(controller);
}

QList<TessolBrowserController*> BRGridController::linkedControllers() const {
    QReadLocker lock(&mLinkedLock);
    return QList<TessolBrowserController*>(mLinked.begin(), mLinked.end());
}

void BRGridController::setCellStyle(TessolBrowserTheme* theme) {
    BRGridControllerBase::setCellStyle(theme);
    forEachLinked([theme](TessolBrowserController* c) { c->setCellStyle(theme); });
}

void BRGridController::updateDisplayProfile() {
    BRGridControllerBase::updateDisplayProfile();
    forEachLinked([](TessolBrowserController* c) {
        if (auto* g = qobject_cast<BRGridControllerBase*>(c)) g->updateDisplayProfile();
    });
}

QSet<QString> BRGridController::displayProfiles() const {
    QSet<QString> profiles;
    if (!displayProfile().isEmpty()) profiles.insert(displayProfile());
    forEachLinked([&profiles](TessolBrowserController* c) {
        if (!c->displayProfile().isEmpty()) profiles.insert(c->displayProfile());
    });
    return profiles;
}

void BRGridController::updateLinkedScenes(bool resetScroll) {
    (void)resetScroll;
    QReadLocker lock(&mLinkedLock);
    if (mLinked.empty()) return;
    const QList<VXExploreKey> shown = keys();
    for (TessolBrowserController* c : mLinked)
        c->setKeys(shown, true);
}

void BRGridController::attachScene(TessolBrowserControllerScene* scene, bool resetScroll) {
    mPendingRemovals.clear();
    BRGridControllerBase::attachScene(scene, resetScroll);
    forEachLinked([scene, resetScroll](TessolBrowserController* c) {
        if (auto* g = qobject_cast<BRGridControllerBase*>(c))
            g->attachScene(scene, resetScroll);
        else
            c->attachScene(scene, true);
    });
}

void BRGridController::relayout(bool resetScroll) {
    BRGridControllerBase::relayout(resetScroll);
    updateLinkedScenes(false);
}

void BRGridController::ensureKeyVisible(const VXExploreKey& key, bool here) {
    if (!key.isValid()) return;
    if (here) ensureItemVisible(key);
    forEachLinked([&key](TessolBrowserController* c) { c->ensureItemVisible(key); });
}

void BRGridController::ensureLastSelectedVisibleInLinked() {
    const VXExploreKey key = lastSelectedKey();
    if (!key.isValid()) return;
    forEachLinked([&key](TessolBrowserController* c) { c->ensureItemVisible(key); });
}

void BRGridController::onLinkedPreviewResized(const VXExploreKey& key, int32_t serial, const QString& label,
                                              TessolBrowserRenderContext* renderContext) {
    (void)serial, (void)label;
    forEachLinked([&](TessolBrowserController* c) {
        if (c->renderContext() == renderContext) c->scheduleBrowserItemUpdate(key);
    });
}

void BRGridController::onBrowserItemMetaDataUpdate(const VXExploreKey& key) {
    updateItemMetaData(key);
    forEachLinked([&key](TessolBrowserController* c) { c->updateItemMetaData(key); });
}

// =====================================================================================
// The result set
// =====================================================================================

VXExploreResultView* BRGridController::resultView() {
    QReadLocker lock(&mResultsLock);
    return mResultView;
}

QList<VXExploreKey> BRGridController::resultKeys() const {
    QReadLocker lock(&mResultsLock);
    return mResultView ? mResultView->keys() : QList<VXExploreKey>();
}

bool BRGridController::resultsContain(const VXExploreKey& key) const {
    QReadLocker lock(&mResultsLock);
    return mResultView && mResultView->contains(key);
}

VXExploreKey BRGridController::groupedJpgKeyForRawKey(const VXExploreKey& key) {
    QReadLocker lock(&mResultsLock);
    return mResultView ? mResultView->groupedJpgKeyForRawKey(key) : VXExploreKey();
}

VXExploreKey BRGridController::groupedRawKeyForJpgKey(const VXExploreKey& key) const {
    QReadLocker lock(&mResultsLock);
    return mResultView ? mResultView->groupedRawKeyForJpgKey(key) : VXExploreKey();
}

bool BRGridController::photoHasGroupedJpg(const VXExploreKey& key) {
    return groupedJpgKeyForRawKey(key).isValid();
}

bool BRGridController::photoStackSettingsFlag(const VXExploreKey& key) {
    if (!resultView() || !owner()) return false;
    return owner()->hasPhotoSettingsFlag(key);
}

QList<VXExploreKey> BRGridController::groupedJpgKeysForRawKeys(const QList<VXExploreKey>& keys) {
    QList<VXExploreKey> out;
    for (const VXExploreKey& key : keys) {
        const VXExploreKey jpg = groupedJpgKeyForRawKey(key);
        if (jpg.isValid()) out.append(jpg);
    }
    return out;
}

int32_t BRGridController::offlineMatches() const {
    // The catalog keeps no offline volumes apart: every match is reachable.
    return 0;
}

bool BRGridController::groupRawPlusJpg() const {
    SXSettings* settings = SXSettings::sharedInstance();
    return settings && settings->groupRawPlusJpg();
}

QList<VXExploreKey> BRGridController::allGroupedKeysForPrimaryKey(const VXExploreKey& key) const {
    QList<VXExploreKey> out;
    if (key.isValid()) out.append(key);
    const VXExploreKey jpg = const_cast<BRGridController*>(this)->groupedJpgKeyForRawKey(key);
    if (jpg.isValid()) out.append(jpg);
    return out;
}

QList<VXExploreKey> BRGridController::allSelectedAndGroupedKeys() const {
    QList<VXExploreKey> out = selectionKeys();
    if (!groupRawPlusJpg()) return out;
    const QList<VXExploreKey> selected = out;
    for (const VXExploreKey& key : selected) {
        const VXExploreKey jpg = const_cast<BRGridController*>(this)->groupedJpgKeyForRawKey(key);
        if (jpg.isValid()) out.append(jpg);
    }
    return out;
}

void BRGridController::getMetadataActionSelection(const VXExploreKey& key, QList<VXExploreKey>& keys) const {
    BRGridControllerBase::getMetadataActionSelection(key, keys);
    if (!groupRawPlusJpg()) return;
    const QList<VXExploreKey> primary = keys;
    for (const VXExploreKey& k : primary) {
        const VXExploreKey jpg = const_cast<BRGridController*>(this)->groupedJpgKeyForRawKey(k);
        if (jpg.isValid() && !keys.contains(jpg)) keys.append(jpg);
    }
}

bool BRGridController::gridKeysContains(const VXExploreKey& key) const {
    if (BRGridControllerBase::gridKeysContains(key)) return true;
    BRModelAdaptor* m = browseModel();
    return m && m->allMappedKeys().contains(key);
}

QList<VXExploreKey> BRGridController::selectedPhotoKeys() {
    QList<VXExploreKey> out;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return out;
    for (const VXExploreKey& key : sortedSelectionKeys())
        if (catalog->isPhotoAnalog(key)) out.append(key);
    return out;
}

int32_t BRGridController::itemCount() {
    return gridKeysCount();
}

VXExploreKey BRGridController::lastSelectedKey() {
    return TessolBrowserController::lastSelectedKey();
}

VXExploreKey BRGridController::mostSelectedKey() {
    return TessolBrowserController::mostSelectedKey();
}

VXExploreKey BRGridController::locationKey() {
    IBRController* o = owner();
    BRViewLocation* location = o ? o->viewLocation() : nullptr;
    return location ? location->key() : VXExploreKey();
}

void BRGridController::setFilmstripResultView(VXExploreResultView* view) {
    if (mFilmstrip) mFilmstrip->setResultView(view);
}

void BRGridController::refreshFilmstrip() {
    if (mFilmstrip) mFilmstrip->refreshFilmstrip();
}

VXResult BRGridController::sceneFromKeys(const QList<VXExploreKey>& keys,
                                         TessolBrowserControllerScene** scene) {
    *scene = new TessolBrowserControllerScene();
    TessolBrowserModel* m = model();
    for (const VXExploreKey& key : keys) {
        TessolBrowserModelItem* item = nullptr;
        const int32_t type = m ? m->getTypeByID(key) : key.itemType();
        if (type == 1)
            item = new TessolBrowserModelItemFolder();
        else if (type == 3 || type == 5)
            item = new TessolBrowserModelItemAlbum();
        else
            item = new TessolBrowserModelItemFile();
        item->setKey(key);
        (*scene)->push_back(item);
        item->Release();
    }
    return kVXNoErr;
}

// =====================================================================================
// Searching and sorting
// =====================================================================================

VXResult BRGridController::performSearch() {
    return rerunSearch(false);
}

VXResult BRGridController::refreshSearch() {
    // The same search again (the shown folder changed on disk, an export
    // wrote into it): what the user selected stays selected.
    return rerunSearch(true);
}

VXResult BRGridController::rerunSearch(bool keepSelection) {
    BRModelAdaptor* m = browseModel();
    if (!m) return VX_LOG_EVENT(kVXErrNullObject);
    VXExploreSearchNode* node = m->searchNode();
    if (node) {
        VXExploreSearchNode* copy = node->deepCopy();
        node->Release();
        const VXResult err = search(copy, nullptr, keepSelection);
        copy->Release();
        // Busy is no failure: the search runs once the progress ends.
        if (err == kBRGridBusy) return err;
        if (err != kVXNoErr) return VX_LOG_EVENT(err);
    }
    if (IBRController* o = owner()) o->updateNavigationButtons();
    return kVXNoErr;
}

VXResult BRGridController::search(VXExploreSearchNode* node, VXExploreSearchNode* filterNode,
                                  bool keepSelection) {
    if (!node) return kVXErrBadArgument;
    // A search while a modal progress runs would nest a second progress in
    // the first one's event loop. The request is kept (the newest wins) and
    // runs once the progress has ended; the grid keeps its scene and set.
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    if (progress && progress->progressRunning()) {
        VXExploreSearchNode* keep = node->deepCopy();
        VXExploreSearchNode* keepFilter = filterNode ? filterNode->deepCopy() : nullptr;
        // The selection of the first request waiting: the scene has been
        // kept since then, and what was picked in it since is newer than
        // any request that follows.
        if (!mPendingSearch) {
            mPendingSelection = selectionKeys();
            mPendingCurrent = mostSelectedKey();
        }
        if (mPendingSearch) mPendingSearch->Release();
        if (mPendingFilter) mPendingFilter->Release();
        mPendingSearch = keep;
        mPendingFilter = keepFilter;
        mPendingKeepsSelection = keepSelection;
        mPendingSearchTimer.start();
        return kBRGridBusy;
    }
    // A search kept while a progress ran is older than this one.
    dropPendingSearch();
    BRGridPlaceGuard guard(this);
    ++mSearchesRunning;
    const auto ended = qScopeGuard([this] { --mSearchesRunning; });
    VXExploreResultView* found = nullptr;
    bool superseded = false;
    VXResult err = runSearch(node, found, &superseded);
    if (err != kVXNoErr) {
        if (found) found->Release();
        showSearchFailure(err);
        return VX_LOG_EVENT(err);
    }
    // A newer search ran meanwhile and shows its set.
    if (superseded) return kVXNoErr;
    if (filterNode && !filterNode->isUserCriteriaEmpty() && found) {
        VXExploreResultView* filtered = nullptr;
        err = searchInResults(filterNode, filtered);
        found->Release();
        found = nullptr;
        if (err != kVXNoErr) {
            if (filtered) filtered->Release();
            showSearchFailure(err);
            return VX_LOG_EVENT(err);
        }
        {
            QWriteLocker lock(&mResultsLock);
            if (mResultView) mResultView->Release();
            mResultView = filtered; // our reference
        }
        setFilmstripResultView(filtered);
    } else if (found) {
        found->Release(); // runSearch keeps its own reference in mResultView
    }
    // Photos whose data changed while the search ran: the set may have been
    // read before the change (a rating that took a photo out of a smart
    // album would come back with it), so they pass the search again before
    // the set is shown.
    mSearchError = kVXNoErr;
    mSearchRunFailed = false;
    dropStaleResults(std::exchange(mRetestAfterSearch, {}));
    const bool hadSelection = browserSelectionCount() > 0;
    const QList<VXExploreKey> kept = keepSelection ? selectionKeys() : QList<VXExploreKey>();
    const VXExploreKey current = keepSelection ? mostSelectedKey() : VXExploreKey();
    TessolBrowserControllerScene* scene = nullptr;
    err = sceneFromKeys(resultKeys(), &scene);
    if (err == kVXNoErr) {
        attachScene(scene, true);
        restoreSelection(kept, current, hadSelection);
        refreshFilmstrip();
    } else {
        VX_LOG_EVENT(err);
    }
    if (scene) scene->Release();
    return err;
}

void BRGridController::noteChangedWhileSearching(const VXExploreKey& key) {
    if (searchRunning() && key.isValid() && !mRetestAfterSearch.contains(key)) mRetestAfterSearch.append(key);
}

void BRGridController::dropStaleResults(const QList<VXExploreKey>& changed) {
    IBRController* o = owner();
    if (changed.isEmpty() || !o) return;
    QList<VXExploreKey> failing;
    for (const VXExploreKey& key : changed) {
        // The set may have been read before the change made it match.
        if (!resultsContain(key)) {
            considerJoining(key);
            continue;
        }
        bool matches = true;
        const VXResult err = o->searchForKey(key, matches);
        if (err != kVXNoErr) {
            VX_LOG_EVENT(err);
            continue;
        }
        if (!matches) failing.append(key);
    }
    if (failing.isEmpty()) return;
    QWriteLocker lock(&mResultsLock);
    if (!mResultView) return;
    for (const VXExploreKey& key : failing)
        mResultView->remove(key);
}

void BRGridController::dropFromResults(const QList<VXExploreKey>& keys) {
    if (keys.isEmpty()) return;
    {
        QWriteLocker lock(&mResultsLock);
        if (!mResultView) return;
        for (const VXExploreKey& key : keys)
            mResultView->remove(key);
    }
    refreshFilmstrip();
}

bool BRGridController::mayBelongToShownPlace(const VXExploreKey& parent) {
    // Asked once per round of messages and folder: a scan or an import of
    // another folder sends thousands of records with a handful of parents.
    if (!parent.isValid()) return true;
    if (!mParentsRoundQueued) {
        mParentsRoundQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                mParentsRoundQueued = false;
                mParentsInPlace.clear();
            },
            Qt::QueuedConnection);
    }
    if (const auto known = mParentsInPlace.constFind(parent); known != mParentsInPlace.constEnd())
        return *known;
    bool inside = true;
    IBRController* o = owner();
    BRViewLocation* location = o ? o->viewLocation() : nullptr;
    BRModelAdaptor* m = browseModel();
    VXExploreSearchNode* node = m ? m->searchNode() : nullptr;
    // An album holds photos of any folder, and a smart album or a search of
    // the whole catalog finds them by their data alone: only the folders a
    // search is confined to rule a photo out by where it lies.
    const bool folderScope = node && !node->album().isValid() && !node->parents().isEmpty() &&
                             !(location && location->locationType() == BRViewLocation::kSmartAlbum);
    if (folderScope) {
        const QList<VXExploreKey> folders = node->parents();
        inside = folders.contains(parent);
        if (!inside && node->includeSubfolders()) {
            // Beneath one of them, by whole path components.
            VXExploreService* catalog = VXExploreService::sharedInstance();
            VXQtPath parentPath;
            if (!catalog || catalog->pathForKey(parent, &parentPath) != kVXNoErr) {
                inside = true;
            } else {
                const QString below = parentPath.toString();
                for (const VXExploreKey& folder : folders) {
                    VXQtPath folderPath;
                    if (catalog->pathForKey(folder, &folderPath) != kVXNoErr) {
                        inside = true;
                        break;
                    }
                    QString top = folderPath.toString();
                    if (!top.endsWith(QLatin1Char('/'))) top += QLatin1Char('/');
                    if (below.startsWith(top)) {
                        inside = true;
                        break;
                    }
                }
            }
        }
    }
    if (node) node->Release();
    mParentsInPlace.insert(parent, inside);
    return inside;
}

void BRGridController::considerJoining(const VXExploreKey& key) {
    if (!key.isValid() || mPendingJoinSet.contains(key)) return;
    mPendingJoinSet.insert(key);
    mPendingJoins.append(key);
    if (mJoinsQueued) return;
    mJoinsQueued = true;
    // After the round of messages: a batch of edits is asked of the search
    // together, and its photos join in one relayout.
    QMetaObject::invokeMethod(this, &BRGridController::joinMatchingPhotos, Qt::QueuedConnection);
}

bool BRGridController::searchDependsOnMetadata() {
    IBRController* o = owner();
    // A smart album's members are what its own rules find.
    if (BRViewLocation* location = o ? o->viewLocation() : nullptr)
        if (location->locationType() == BRViewLocation::kSmartAlbum) return true;
    BRModelAdaptor* m = browseModel();
    VXExploreSearchNode* node = m ? m->searchNode() : nullptr;
    const bool depends = node && !node->isUserCriteriaEmpty();
    if (node) node->Release();
    return depends;
}

void BRGridController::joinMatchingPhotos() {
    mJoinsQueued = false;
    mPendingJoinSet.clear();
    IBRController* o = owner();
    if (!o || o->isShuttingDown()) {
        mPendingJoins.clear();
        return;
    }
    // A search under way reads the catalog after these changes or tests
    // them again before its set shows.
    if (searchRunning()) {
        for (const VXExploreKey& key : std::exchange(mPendingJoins, {}))
            noteChangedWhileSearching(key);
        return;
    }
    // A search asked for while a progress runs waits for its end, and so do
    // these, or they would join the set that search replaces.
    if (TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
        progress && progress->progressRunning()) {
        mJoinsQueued = true;
        QTimer::singleShot(50, this, &BRGridController::joinMatchingPhotos);
        return;
    }
    const QList<VXExploreKey> keys = std::exchange(mPendingJoins, {});
    // A folder or album shown without rules holds its photos whatever
    // their data: no change of it brings one in.
    if (keys.isEmpty() || !searchDependsOnMetadata()) return;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return;
    std::vector<VXRefOwner<VXExploreBaseItem>> owned;
    QList<VXExploreBaseItem*> joining;
    QList<VXExploreKey> joiningKeys;
    for (const VXExploreKey& key : keys) {
        if (gridKeysContains(key)) continue;
        bool matches = false;
        // A photo that cannot be checked stays out; the owner tells the
        // grid why.
        if (VXResult err = o->searchForKey(key, matches)) {
            VX_LOG_EVENT(err);
            continue;
        }
        if (!matches) continue;
        VXExploreBaseItem* item = nullptr;
        if (VXResult err = catalog->readCopy(key, 0, &item)) {
            VX_LOG_EVENT(err);
            continue;
        }
        if (!item) continue;
        owned.emplace_back(item);
        joining << item;
        joiningKeys << key;
    }
    if (joining.isEmpty()) return;
    // The set may still hold a key the grid no longer shows; it is placed
    // afresh by its new data.
    dropFromResults(joiningKeys);
    VX_LOG_EVENT(addItems(joining, true, true));
}

void BRGridController::dropPendingSearch() {
    mPendingSearchTimer.stop();
    if (mPendingSearch) std::exchange(mPendingSearch, nullptr)->Release();
    if (mPendingFilter) std::exchange(mPendingFilter, nullptr)->Release();
    mPendingKeepsSelection = false;
    mPendingSelection.clear();
    mPendingCurrent = VXExploreKey();
}

void BRGridController::onPendingSearchTimer() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    if (progress && progress->progressRunning()) return;
    mPendingSearchTimer.stop();
    VXExploreSearchNode* node = std::exchange(mPendingSearch, nullptr);
    VXExploreSearchNode* filter = std::exchange(mPendingFilter, nullptr);
    // The grid kept its scene while the search waited, and a photo chosen
    // there since (an open clears the selection before its search) is no
    // older selection for the search to drop.
    const QList<VXExploreKey> selectedThen = std::exchange(mPendingSelection, {});
    const VXExploreKey currentThen = std::exchange(mPendingCurrent, VXExploreKey());
    const bool chosenSince = selectionKeys() != selectedThen || mostSelectedKey() != currentThen;
    const bool keepSelection = std::exchange(mPendingKeepsSelection, false) || chosenSince;
    if (node) {
        const VXResult err = search(node, filter, keepSelection);
        if (err != kBRGridBusy) VX_LOG_EVENT(err);
        node->Release();
    }
    if (filter) filter->Release();
}

VXResult BRGridController::runSearch(VXExploreSearchNode* node, VXExploreResultView*& out, bool* superseded) {
    out = nullptr;
    *superseded = false;
    const uint64_t generation = ++mSearchGeneration;
    BRModelAdaptor* m = browseModel();
    if (!m || !node) return kVXErrNullObject;
    const int32_t threads = std::max(1, QThread::idealThreadCount());
    node->setThreadCount(threads);
    const VXExploreKey container = currentContainer();
    auto normaliseText = [node] {
        VXExploreSearchParams& params = node->leftParams();
        params.everything = params.everything.toLower().trimmed();
    };
    VXResult err = kVXNoErr;
    if (node->catalog()) {
        normaliseText();
        err = m->searchSync(node, &out);
    } else {
        if (container.isValid()) {
            const int32_t type = m->getTypeByID(container);
            if (type == 1) {
                node->setParent(container);
                node->setAlbum(VXExploreKey());
            } else if (type == 3) {
                node->setParents({});
                node->setAlbum(container);
            }
            VXExploreSortParams sort = m->sortParams();
            sort.setParentViewKey(container);
            m->setSortParams(sort);
        }
        normaliseText();
        err = m->searchSync(node, &out);
    }
    if (err != kVXNoErr) {
        if (out) out->Release();
        out = nullptr;
        return VX_LOG_EVENT(err);
    }
    if (generation != mSearchGeneration) {
        if (out) out->Release();
        out = nullptr;
        *superseded = true;
        return kVXNoErr;
    }
    {
        QWriteLocker lock(&mResultsLock);
        if (mResultView) mResultView->Release();
        mResultView = out;
        if (mResultView) mResultView->AddRef(); // the grid's; out stays the caller's
    }
    setFilmstripResultView(out);
    return kVXNoErr;
}

VXResult BRGridController::searchInResults(VXExploreSearchNode* node, VXExploreResultView*& out) {
    out = nullptr;
    if (!node) return kVXErrBadArgument;
    QList<VXExploreKey> shown;
    VXExploreSortParams sort;
    {
        QReadLocker lock(&mResultsLock);
        if (!mResultView) return kVXNoErr;
        shown = mResultView->keys();
        sort = mResultView->sortParams();
    }
    node->setThreadCount(std::max(1, QThread::idealThreadCount()));
    // The narrowed set: the shown keys, in their order, that match the node.
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    QList<VXExploreKey> kept;
    for (const VXExploreKey& key : shown) {
        VXExploreBaseItem* item = nullptr;
        const VXResult err = catalog->readCopy(key, 0, &item);
        if (err != kVXNoErr) return VX_LOG_EVENT(err);
        if (!item) continue;
        // A photo that cannot be checked is no photo that does not match:
        // the narrowing fails, and says why.
        VXResult failed = kVXNoErr;
        const bool matches = VXExploreFilter::matchAdvanced(node, item, false, true, nullptr, &failed);
        item->Release();
        if (failed) return failed;
        if (matches) kept.append(key);
    }
    auto* view = new VXExploreResultView();
    view->setSortedResultList(kept);
    (void)sort;
    out = view;
    return kVXNoErr;
}

void BRGridController::showSearch(VXExploreSearchNode* node) {
    BRGridPlaceGuard guard(this);
    VXExploreResultView* narrowed = nullptr;
    const VXResult err = searchInResults(node, narrowed);
    if (err != kVXNoErr || !narrowed) {
        if (narrowed) narrowed->Release();
        if (err != kVXNoErr) showSearchFailure(err);
        return;
    }
    mSearchError = kVXNoErr;
    mSearchRunFailed = false;
    TessolBrowserControllerScene* scene = nullptr;
    sceneFromKeys(narrowed->keys(), &scene);
    const bool hadSelection = browserSelectionCount() > 0;
    attachScene(scene, true);
    scene->Release();
    // The new scene starts unselected.
    if (hadSelection) emitSelectionChanged();
    setFilmstripResultView(narrowed);
    refreshFilmstrip();
    narrowed->Release();
}

void BRGridController::showSearchFailure(VXResult err) {
    // A cancelled search is the user's choice, and a busy grid runs it
    // later: neither failed.
    if (err == kVXNoErr || err == kVXErrCancelled || err == kBRGridBusy) return;
    mSearchError = err;
    mSearchRunFailed = true;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    mSearchErrorWords = catalog ? catalog->lastSearchFailure() : QString();
    VXLogWithParams(kVXLogError, "BRGridController", err, "%s", qUtf8Printable(searchErrorText()));
    // The photos of the search before are not this one's result.
    auto* none = new VXExploreResultView();
    {
        QWriteLocker lock(&mResultsLock);
        if (mResultView) mResultView->Release();
        mResultView = none; // our reference
    }
    setFilmstripResultView(none);
    TessolBrowserControllerScene* scene = nullptr;
    sceneFromKeys({}, &scene);
    const bool hadSelection = browserSelectionCount() > 0;
    attachScene(scene, true);
    scene->Release();
    if (hadSelection) emitSelectionChanged();
    refreshFilmstrip();
}

void BRGridController::noteSearchCheckFailed(VXResult err) {
    if (err == kVXNoErr || err == kVXErrCancelled || mSearchRunFailed) return;
    const bool first = mSearchError == kVXNoErr;
    mSearchError = err;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    mSearchErrorWords = catalog ? catalog->lastSearchFailure() : QString();
    if (first) VXLogWithParams(kVXLogError, "BRGridController", err, "%s", qUtf8Printable(searchErrorText()));
}

QString BRGridController::searchErrorText() const {
    if (mSearchError == kVXNoErr) return QString();
    QString why;
    switch (mSearchError) {
    case kVXErrNotFound:
        why = tr("a folder or album it names is no longer in the catalog");
        break;
    case kVXErrBadArgument:
        why = tr("one of its rules cannot be read");
        break;
    case kVXErrCatalogUnavailable:
    case kVXErrNoCatalogService:
        why = tr("the catalog is not available");
        break;
    case kVXErrDatabaseCorrupt:
        why = tr("the catalog file is damaged");
        break;
    case kVXErrNoMemory:
        why = tr("there was not enough memory");
        break;
    default:
        why = tr("the catalog reported an error");
        break;
    }
    // The database's own words say what went wrong in it.
    if (!mSearchErrorWords.isEmpty()) why = tr("the catalog answered \u201C%1\u201D").arg(mSearchErrorWords);
    if (mSearchRunFailed)
        return tr("The search could not be run: %1 (error %2). No photos are shown for it.")
            .arg(why)
            .arg(mSearchError);
    return tr("Photos could not be checked against the search: %1 (error %2). The grid may lack some "
              "photos or show some that no longer match until the search runs again.")
        .arg(why)
        .arg(mSearchError);
}

void BRGridController::setSearchNodeAndRefresh(VXExploreSearchNode* node, int32_t reason) {
    if (IBRController* o = owner()) {
        o->setSearchNode(node);
        o->applySearchNode(node);
    }
    scheduleRefreshGrid(reason);
}

void BRGridController::rebuildScene() {
    BRGridPlaceGuard guard(this);
    TessolBrowserControllerScene* scene = nullptr;
    sceneFromKeys(resultKeys(), &scene);
    const bool hadSelection = browserSelectionCount() > 0;
    attachScene(scene, true);
    scene->Release();
    // The new scene starts unselected.
    if (hadSelection) emitSelectionChanged();
    setFilmstripResultView(resultView());
    refreshFilmstrip();
}

void BRGridController::applySort(const VXExploreSortParams& params, int32_t flags) {
    sortResults(params, flags != 0);
}

VXResult BRGridController::sortResults(const VXExploreSortParams& params, bool force) {
    VXExploreSortParams sort = params;
    QList<VXExploreKey> all;
    {
        QWriteLocker lock(&mResultsLock);
        if (!mResultView) return kVXNoErr;
        const VXResult err = mResultView->sort(sort, 0);
        if (err != kVXNoErr) return VX_LOG_EVENT(err);
        all = mResultView->keys();
    }
    refreshFilmstrip();
    QList<VXExploreKey> shown = all;
    if (gridKeysCount() < all.size() && !force) {
        // The grid shows a subset: keep it, in the new order.
        const QList<VXExploreKey> current = sortedKeys();
        QSet<QString> inGrid;
        for (const VXExploreKey& k : current)
            inGrid.insert(k.value());
        shown.clear();
        for (const VXExploreKey& k : all)
            if (inGrid.contains(k.value())) shown.append(k);
        if (mFilmstrip) {
            auto* subset = new VXExploreResultView();
            subset->setSortedResultList(shown);
            setFilmstripResultView(subset);
            subset->Release();
        }
    }
    TessolBrowserControllerScene* scene = nullptr;
    const VXResult err = sceneFromKeys(shown, &scene);
    if (err != kVXNoErr) return VX_LOG_EVENT(err);
    BRGridPlaceGuard guard(this);
    // The same photos in a new order: the selection stays.
    TessolBrowserController::attachScene(scene, true);
    scene->Release();
    updateLinkedScenes(false);
    return kVXNoErr;
}

void BRGridController::reinitGridAndFilmstrip() {
    reinitGrid();
    if (!mFilmstrip) return;
    if (BRModelAdaptor* m = browseModel()) {
        QWriteLocker lock(&mResultsLock);
        if (mResultView) mResultView->sort(m->sortParams(), 0);
    }
    refreshFilmstrip();
}

void BRGridController::scheduleUpdateForName(const VXExploreKey& key, const QString& name) {
    VXExploreResultView* view = resultView();
    if (!view) return;
    if (name.isEmpty()) {
        scheduleBrowserItemUpdate(key);
        return;
    }
    QReadLocker lock(&mResultsLock);
    if (!mResultView) return;
    for (int32_t i = 0; i < mResultView->count(); ++i) {
        VXExploreBaseItem* item = nullptr;
        if (mResultView->itemAtCopy(i, &item) != kVXNoErr || !item) continue;
        const bool match = item->name() == name;
        const VXExploreKey found = item->key();
        item->Release();
        if (match) {
            lock.unlock();
            scheduleBrowserItemUpdate(found);
            return;
        }
    }
}

// =====================================================================================
// Containers and items
// =====================================================================================

VXResult BRGridController::openContainer(const VXExploreKey& key) {
    IBRController* o = owner();
    if (!o) return kVXErrNullObject;
    if (TessolBrowserCache* cache = gridCache()) cache->clearQueue(true);
    {
        QMutexLocker lock(&mRetryMutex);
        mRetryList.clear();
        mRetrySet.clear();
    }
    if (currentContainer().isValid()) rememberChild(currentContainer(), key);
    // The folder being left gives its decoded previews back (its disk cache
    // entries stay, so coming back costs a cache read, not a decode).
    if (currentContainer().isValid() && currentContainer() != key)
        if (VXPreviewSvc* previews = VXPreviewSvc::sharedInstance(); previews && !previews->isShutdown())
            previews->dropMemoryPreviews(sortedKeys());
    // The selection goes with the folder left; whoever follows it (the
    // Info panel, the tool buttons) learns that it went, or it goes on
    // showing a photo the grid no longer holds.
    const bool hadSelection = browserSelectionCount() > 0;
    clearSelectedBrowseItems(false);
    clearPendingImages();
    setCurrentContainer(key);
    forEachLinked([&key](TessolBrowserController* c) { c->setCurrentContainer(key); });
    if (hadSelection) emitSelectionChanged();
    if (VXExploreSearchNode* node = o->searchNode()) {
        const VXResult err = search(node, nullptr);
        node->Release();
        // Busy: the grid runs the search itself once the progress ends.
        if (err == kBRGridBusy) return kBRGridBusy;
        if (err != kVXNoErr) return VX_LOG_EVENT(err);
        o->cancelPreviewRequests(sortedKeys());
    }
    // The folder left behind freed its cells, results and decode buffers;
    // the allocator keeps freed pages for itself unless asked, so the
    // process's resident size would stay at the largest folder seen.
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    return kVXNoErr;
}

VXResult BRGridController::addItem(VXExploreBaseItem* item, bool showInGrid) {
    if (!item) return kVXErrBadArgument;
    const VXExploreKey key = item->key();
    bool added = false;
    int32_t displaced = -1;
    int32_t index = -1;
    {
        QWriteLocker lock(&mResultsLock);
        if (mResultView) {
            BRModelAdaptor* m = browseModel();
            const VXExploreSortParams sort = m ? m->sortParams() : mResultView->sortParams();
            const VXResult err = mResultView->add(item, sort, &added, &displaced);
            if (err != kVXNoErr) return VX_LOG_EVENT(err);
        }
    }
    bool matches = false;
    if (showInGrid && added) {
        IBRController* o = owner();
        if (o) {
            const VXResult err = o->searchForKey(key, matches);
            if (err != kVXNoErr) return VX_LOG_EVENT(err);
        }
    }
    bool inserted = false;
    if (showInGrid && added && matches) {
        index = gridPlaceFor(key);
        inserted = addKey(key, index);
        if (BRModelAdaptor* m = browseModel()) m->setContainer(key, item->type() == 1);
        updateLinkedScenes(false);
    }
    if (showInGrid && displaced >= 0 && !added) {
        // The row moved: the grid follows at the next relayout.
        emit scheduleUpdateGrid(false);
    } else if (inserted) {
        emit scheduleUpdateGrid(false);
    } else {
        scheduleBrowserItemUpdate(key);
    }
    refreshFilmstrip();
    return kVXNoErr;
}

int32_t BRGridController::gridPlaceFor(const VXExploreKey& key) const {
    // Right after the nearest key before it in the set that the grid shows
    // (the set also holds what the search left out of the grid).
    QReadLocker lock(&mResultsLock);
    if (!mResultView) return -1;
    const int32_t at = mResultView->indexOf(key);
    if (at < 0) return -1;
    for (int32_t i = at - 1; i >= 0; --i) {
        const int32_t shown = getGridItemPosition(mResultView->keyAt(i));
        if (shown >= 0) return shown + 1;
    }
    return 0;
}

VXResult BRGridController::addItems(const QList<VXExploreBaseItem*>& items, bool showInGrid, bool matched) {
    if (items.size() == 1 && !matched) return addItem(items.first(), showInGrid);
    QList<VXExploreBaseItem*> added;
    bool moved = false;
    {
        QWriteLocker lock(&mResultsLock);
        if (mResultView) {
            BRModelAdaptor* m = browseModel();
            const VXExploreSortParams sort = m ? m->sortParams() : mResultView->sortParams();
            for (VXExploreBaseItem* item : items) {
                if (!item) continue;
                bool isNew = false;
                int32_t displaced = -1;
                const VXResult err = mResultView->add(item, sort, &isNew, &displaced);
                if (err != kVXNoErr) return VX_LOG_EVENT(err);
                if (isNew)
                    added << item;
                else if (displaced >= 0)
                    moved = true;
            }
        }
    }
    QList<VXExploreBaseItem*> shown;
    if (showInGrid) {
        IBRController* o = owner();
        for (VXExploreBaseItem* item : added) {
            bool matches = matched;
            if (o && !matched) {
                const VXResult err = o->searchForKey(item->key(), matches);
                if (err != kVXNoErr) return VX_LOG_EVENT(err);
            }
            if (matches) shown << item;
        }
    }
    // In the set's order, each after the shown key the set puts before it.
    QList<QPair<int32_t, VXExploreKey>> ordered;
    {
        QReadLocker lock(&mResultsLock);
        for (VXExploreBaseItem* item : shown)
            ordered.append({mResultView ? mResultView->indexOf(item->key()) : -1, item->key()});
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return uint32_t(a.first) < uint32_t(b.first); // -1 (not in the set) last
    });
    QList<VXExploreKey> places;
    for (const auto& entry : ordered)
        places << entry.second;
    const int32_t inserted =
        places.isEmpty() ? 0 : addKeys(places, [this](const VXExploreKey& key) { return gridPlaceFor(key); });
    if (BRModelAdaptor* m = inserted ? browseModel() : nullptr)
        for (VXExploreBaseItem* item : shown)
            m->setContainer(item->key(), item->type() == 1);
    if (inserted) updateLinkedScenes(false);
    if (inserted || (showInGrid && moved)) emit scheduleUpdateGrid(false);
    for (VXExploreBaseItem* item : items)
        if (item && !shown.contains(item)) scheduleBrowserItemUpdate(item->key());
    refreshFilmstrip();
    return kVXNoErr;
}

void BRGridController::removeKeysFromView(const QList<VXExploreKey>& keys) {
    selectBrowseItems(keys, false, 0);
    BRGridControllerBase::removeKeysFromView(keys);
    forEachLinked([&keys](TessolBrowserController* c) { c->removeKeysFromView(keys); });
    emit scheduleUpdateGrid(true);
}

void BRGridController::emptyGrid() {
    {
        QWriteLocker lock(&mResultsLock);
        if (mResultView) std::exchange(mResultView, nullptr)->Release();
    }
    {
        QMutexLocker lock(&mRetryMutex);
        mRetryList.clear();
        mRetrySet.clear();
    }
    clearPendingImages();
    if (TessolBrowserCache* cache = gridCache()) cache->clearQueue(false);
    clearSelectedBrowseItems(true);
    attachScene(nullptr, true);
    setFilmstripResultView(nullptr);
    refreshFilmstrip();
}

VXResult BRGridController::rename(const VXExploreKey& oldKey, const VXExploreKey& newKey, bool flag) {
    const VXResult err = BRGridControllerBase::rename(oldKey, newKey, flag);
    if (err == kVXNoErr && newKey.isValid()) refreshVisibleItem(newKey);
    return err;
}

void BRGridController::rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    BRGridControllerBase::rekey(oldKey, newKey);
    {
        QWriteLocker lock(&mResultsLock);
        if (mResultView) mResultView->rekey(oldKey, newKey);
    }
    if (TessolBrowserCache* cache = gridCache()) cache->rekey(oldKey, newKey);
    if (BRModelAdaptor* m = browseModel()) m->rekey(oldKey, newKey);
    if (mFilmstrip) mFilmstrip->filmstripKeyChanged(oldKey, newKey);
}

void BRGridController::rekeyIfPresent(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    if (gridKeysContains(oldKey)) emit rekeySignal(oldKey, newKey);
}

void BRGridController::onRekey(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    rekey(oldKey, newKey);
}

VXResult BRGridController::updateForModelChanges() {
    const VXResult err = BRGridControllerBase::updateForModelChanges();
    scheduleRefreshGrid(0);
    refreshFilmstrip();
    return err;
}

void BRGridController::scheduleRefreshGrid(int32_t reason) {
    BRGridControllerBase::scheduleRefreshGrid(reason);
}

void BRGridController::computeGridExtents() {
    BRGridControllerBase::computeGridExtents();
}

void BRGridController::updatePositions(bool resized) {
    BRGridControllerBase::updatePositions(resized);
    if (BRModelAdaptor* m = browseModel()) m->clearRequestTimes();
    // The folder's preflight began at the last cell then in view; a layout
    // that settles with fewer cells in view (the panels beside the grid
    // taking their width) leaves cells that neither the view nor the
    // preflight asks for: they are asked for now, from the new last one.
    int32_t first = 0, last = -1;
    visibleRange(&first, &last);
    if (mPreflightFrom <= 0 || last < first || last >= mPreflightFrom) return;
    BRModelAdaptor* m = browseModel();
    QList<VXExploreKey> keys;
    for (int32_t i = last; i < mPreflightFrom && i < gridKeysCount(); ++i) {
        const VXExploreKey key = keyAt(i);
        if (key.isValid() && !(m && m->isContainer(key))) keys.append(key);
    }
    mPreflightFrom = last;
    if (!keys.isEmpty()) startPreflightWorker(keys);
}

void BRGridController::scrollBarMovedSelf(int32_t value) {
    BRGridControllerBase::scrollBarMovedSelf(value);
}

void BRGridController::postScrollingSlot() {
    BRGridControllerBase::postScrollingSlot();
}

void BRGridController::onBrowserItemUpdate(const VXExploreKey& key) {
    BRGridControllerBase::onBrowserItemUpdate(key);
    BRModelAdaptor* m = browseModel();
    if (mFilmstrip && !(m && m->isContainer(key))) mFilmstrip->filmstripItemChanged(key);
}

void BRGridController::setBrowserItemMetaData(BrowserItem* item, bool force) {
    if (mFilmstrip && item && item->key().isValid()) mFilmstrip->filmstripMetadataChanged(item->key());
    BRGridControllerBase::setBrowserItemMetaData(item, force);
}

void BRGridController::updateItemState() {
    // Only the cells something asked for (a metadata change, a preview, a
    // newly bound cell): an idle grid has none, and its timer stays off.
    const QList<int32_t> pending = takePendingItemStates();
    IBRController* o = owner();
    if (isUpdatingPositions() || (o && o->isShuttingDown())) return;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    const ItemStatePass pass(this);
    for (int32_t i : pending) {
        BrowserItem* item = browserItemAt(i);
        if (!item) continue;
        const VXExploreKey key = item->getCacheKey();
        setBrowserItemMetaData(item, false);
        const bool photo = catalog && key.isValid() && catalog->isPhotoAnalog(key);
        item->setShowRotateControl(photo && showRotateControl());
        item->update();
    }
}

void BRGridController::refreshVisibleItem(const VXExploreKey& key) {
    IBRController* o = owner();
    if (!key.isValid() || !o) return;
    if (!TessolBrowserController::isKeyVisible(key)) return;
    o->locationChanged();
    if (isPreviewMode())
        if (BrowserItem* item = browserItemForKey(key)) updateItemText(item);
    preflightPreviewsNow(0, gridKeysCount());
}

void BRGridController::refreshSelectedVisibleItems() {
    if (isPreviewMode()) {
        const QList<VXExploreKey> visible = visibleKeysCopy();
        for (const VXExploreKey& key : selectionKeys())
            if (visible.contains(key)) scheduleBrowserItemUpdate(key);
    }
    if (IBRController* o = owner()) o->onDetailSelectionChanged();
}

void BRGridController::moveItem(const VXExploreKey& key, const VXExploreKey& newParent) {
    // A shown item that moved out of the shown folder leaves the grid.
    if (!gridKeysContains(key)) return;
    const VXExploreKey container = currentContainer();
    if (!container.isValid() || newParent == container) return;
    BRModelAdaptor* m = browseModel();
    if (m && m->getTypeByID(container) != 1) return; // albums keep moved members
    // A search that takes sub-folders in keeps an item that moved below the
    // folder: only the search can tell whether it still belongs.
    IBRController* o = owner();
    bool matches = false;
    if (!o || o->searchForKey(key, matches) != kVXNoErr || matches) return;
    const VXExploreKey next = successorSelection({key});
    removeKeysFromView({key});
    {
        QWriteLocker lock(&mResultsLock);
        if (mResultView) mResultView->remove(key);
    }
    selectSuccessor(next);
}

void BRGridController::processPreview(const VXExploreKey& key) {
    BRModelAdaptor* m = browseModel();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!m || !catalog || !key.isValid()) return;
    VXExploreBaseItem* item = nullptr;
    if (catalog->readCopy(key, 0, &item) != kVXNoErr || !item) return;
    VX_LOG_EVENT(m->processPreview(item, displayProfiles(), nullptr));
    item->Release();
}

// =====================================================================================
// Catalog changes
// =====================================================================================

bool BRGridController::handleCatalogRecord(const VXExploreServiceChange& record) {
    bool handled = false;
    onCatalogItemChanged(record, handled);
    return handled;
}

void BRGridController::onCatalogItemChanged(const VXExploreServiceChange& change, bool& handled) {
    handled = false;
    // The shown folder (or album) left the catalog or the disk: the grid
    // empties at once rather than showing cells whose items are gone.
    if ((change.type == kVXExploreChangeRemoved || change.type == kVXExploreChangeGone) &&
        change.key.isValid() && change.key == currentContainer()) {
        emptyGrid();
        handled = true;
        return;
    }
    if (change.type != kVXExploreChangeAdded && change.type != kVXExploreChangeUpdated) return;
    // A search running now may have read the photo before this change,
    // whether or not the shown set holds it.
    if (change.kind != 1 && (change.flags & kVXExploreFlagMetadata)) noteChangedWhileSearching(change.key);
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!gridKeysContains(change.key)) {
        // A photo the search left out whose data changed may match now (a
        // rating raised back by an undo or by another view): it is asked,
        // as a shown one is asked whether it still matches.
        if (change.type == kVXExploreChangeUpdated && (change.flags & kVXExploreFlagMetadata) && catalog &&
            mayBelongToShownPlace(change.parent) &&
            (catalog->isPhotoAnalog(change.key) || catalog->isVideoAnalog(change.key)))
            considerJoining(change.key);
        return;
    }
    if (change.kind == 1 && (change.flags & kVXExploreFlagFolderState)) {
        scheduleBrowserItemUpdate(change.key);
    } else if (catalog && (catalog->isPhotoAnalog(change.key) || catalog->isVideoAnalog(change.key)) &&
               (change.flags & kVXExploreFlagMetadata)) {
        emit updateBrowserItemFilterSignal(change.key);
        handled = true;
    }
    if (change.type == kVXExploreChangeUpdated && (change.flags & kVXExploreFlagName) && isPreviewMode()) {
        if (BrowserItem* item = browserItemForKey(change.key)) updateItemText(item);
    }
}

VXExploreKey BRGridController::successorSelection(const QList<VXExploreKey>& leaving) const {
    const VXExploreKey most = TessolBrowserController::mostSelectedKey();
    if (!most.isValid() || !leaving.contains(most)) return {};
    VXExploreService* catalog = VXExploreService::sharedInstance();
    const int32_t start = getGridItemPosition(most);
    if (start < 0) return {};
    const int32_t count = gridKeysCount();
    for (int32_t i = start + 1; i < count; ++i) {
        const VXExploreKey key = keyAt(i);
        if (leaving.contains(key)) continue;
        int32_t type = key.itemType();
        if (catalog) {
            VXExploreBaseItem* item = nullptr;
            if (catalog->readCopy(key, 0, &item) == kVXNoErr && item) {
                type = item->type();
                item->Release();
            }
        }
        if (isPhotoVersionOrVideo(type)) return key;
    }
    return {};
}

void BRGridController::updateBrowserItemFilterSlot(const VXExploreKey& key) {
    // The search running now may have read the catalog before this change:
    // the key is tested again before its set shows.
    noteChangedWhileSearching(key);
    IBRController* o = owner();
    if (!o) {
        VX_LOG_EVENT(kVXErrNoWorker);
        return;
    }
    bool matches = false;
    const VXResult err = o->searchForKey(key, matches);
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return;
    }
    if (matches) {
        // Lowered and raised again before the relayout: it stays.
        mPendingRemovals.removeAll(key);
        scheduleBrowserItemMetaDataUpdate(key);
        return;
    }
    // The key leaves the grid at the next relayout, with every other key
    // that left meanwhile: a burst of catalog changes costs one relayout.
    if (mPendingRemovals.contains(key)) return;
    const VXExploreKey next = successorSelection(mPendingRemovals + QList<VXExploreKey>{key});
    mPendingRemovals.append(key);
    selectBrowseItems({key}, false, 0);
    selectSuccessor(next);
    emit scheduleUpdateGrid(false);
}

void BRGridController::restoreSelection(const QList<VXExploreKey>& kept, const VXExploreKey& current,
                                        bool hadSelection) {
    if (!kept.isEmpty()) {
        // A current photo no longer shown leaves the first one still
        // selected current.
        selectBrowseItems(kept, true, 0);
        if (current.isValid()) selectBrowseItem(current, true, 1);
    }
    // The new set came without the selection (a search that keeps none,
    // the folder shown again as a cataloged one), or none of the selected
    // photos is shown any more (moved away or deleted on disk, or no longer
    // found): the panes and buttons that showed them (the Info panel, the
    // tool buttons) learn that the grid has no selection now.
    if (hadSelection && browserSelectionCount() == 0) emitSelectionChanged();
}

void BRGridController::selectSuccessor(const VXExploreKey& next) {
    if (!next.isValid()) return;
    clearSelectedBrowseItems(false);
    selectBrowseItems({next}, true, 1);
}

void BRGridController::onBrowserItemMetadataChanged(const VXExploreKey& key,
                                                    const BItemMetadataParams& params) {
    removeKeysFailingFilter({key}, params);
}

void BRGridController::removeKeysFailingFilter(const QList<VXExploreKey>& keys,
                                               const BItemMetadataParams& params) {
    BRModelAdaptor* m = browseModel();
    VXExploreSearchNode* node = m ? m->searchNode() : nullptr;
    removeKeysFailingNode(keys, params, node);
    if (node) node->Release();
}

void BRGridController::removeKeysFailingNode(const QList<VXExploreKey>& keys,
                                             const BItemMetadataParams& params, VXExploreSearchNode* node) {
    if (keys.isEmpty() || !node) return;
    // The edit is in the catalog now; a search that read it before (one a
    // refresh started just before) tests these photos again before its set
    // shows, or it would put them back.
    for (const VXExploreKey& key : keys)
        noteChangedWhileSearching(key);
    BRItemFilterState state;
    state.rating = params.rating;
    state.likeDislikeState = params.likeState;
    state.label = params.value;
    if (BRUtils::matchesSearchNode(node, state)) return;
    const VXExploreKey next = successorSelection(keys);
    selectSuccessor(next);
    removeKeysFromView(keys);
    dropFromResults(keys);
}

void BRGridController::onSetSelection(const QList<VXExploreKey>& keys, int32_t state) {
    clearSelectedBrowseItems(false);
    selectBrowseItems(keys, true, state);
}

// =====================================================================================
// Relayouts
// =====================================================================================

void BRGridController::startUpdateGridTimer(bool resetScroll) {
    // Later requests neither postpone the timer nor clear a reset asked
    // for before.
    if (resetScroll) mPendingResetScroll.store(true);
    if (!mUpdateGridTimer.isActive()) mUpdateGridTimer.start();
}

void BRGridController::onUpdateGridTimer() {
    const bool resetScroll = mPendingResetScroll.exchange(false);
    {
        BRGridPlaceGuard guard(this);
        const QList<VXExploreKey> leaving = std::exchange(mPendingRemovals, {});
        if (leaving.isEmpty()) {
            relayout(resetScroll);
        } else {
            // The removal lays the grid out once.
            if (resetScroll) resetScrollBarValue();
            BRGridControllerBase::removeKeysFromView(leaving);
            forEachLinked([&leaving](TessolBrowserController* c) { c->removeKeysFromView(leaving); });
            dropFromResults(leaving);
        }
    }
    emit gridRelaidOut(resetScroll);
}

void BRGridController::ensureVisibleAfterReinit(bool keepSelection, bool preflight) {
    const VXExploreKey last = TessolBrowserController::lastSelectedKey();
    if (keepSelection && last.isValid()) {
        ensureItemVisible(last);
        if (preflight) preflightPreviewsNow(0, gridKeysCount());
        QScrollBar* bar = view() ? view()->verticalScrollBar() : nullptr;
        if (bar && bar->value() == bar->maximum()) updatePositions(false);
    } else if (browserSelectionCount() == 0) {
        const VXExploreKey child = rememberedChild(currentContainer());
        BRModelAdaptor* m = browseModel();
        if (child.isValid() && m && m->isContainer(child) && m->parent(child) == currentContainer() &&
            gridKeysContains(child)) {
            selectBrowseItem(child, true, 1);
            ensureItemVisible(child);
        } else if (!child.isValid()) {
            const QList<VXExploreKey> shown = visibleKeys();
            if (!shown.isEmpty()) ensureItemVisible(shown.last());
        }
    }
    refreshVisibleKeys();
}

// =====================================================================================
// Keys and drops
// =====================================================================================

void BRGridController::keyPressed(QKeyEvent* event) {
    if (!event) return;
    QScrollBar* bar = view() ? view()->verticalScrollBar() : nullptr;
    switch (event->key()) {
    case Qt::Key_Space:
        if (IBRController* o = owner()) o->openDetailView();
        return;
    case Qt::Key_Escape:
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        handleOpenAction();
        return;
    case Qt::Key_Home:
        if (bar) bar->setValue(bar->minimum());
        return;
    case Qt::Key_End:
        if (bar) bar->setValue(bar->maximum());
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        BRGridControllerBase::keyPressed(event);
        ensureLastSelectedVisibleInLinked();
        return;
    case Qt::Key_PageUp:
        if (bar) bar->setValue(bar->value() - bar->pageStep());
        return;
    case Qt::Key_PageDown:
        if (bar) bar->setValue(bar->value() + bar->pageStep());
        return;
    default:
        BRGridControllerBase::keyPressed(event);
        return;
    }
}

void BRGridController::urlsDroppedSlot(QDropEvent* event) {
    if (!event) return;
    // Reorders and file drops are the engine's.
    if (engineDropHandling()) {
        const int32_t kind = peekDropType(event);
        if (kind == kTessolDropItemOrder || kind == kTessolDropFiles) {
            handleEngineDrop(event);
            return;
        }
    }
    BRModelAdaptor* m = browseModel();
    BrowserItem* under = getItemAtPosition(event->pos());
    const VXExploreKey target = under ? under->key() : currentContainer();
    if (!target.isValid() || !m || target.origin() == VXExploreKey::kOriginNimbrel) {
        event->ignore();
        return;
    }
    const int32_t type = m->getTypeByID(target);
    if (type <= 0) {
        event->ignore();
        return;
    }
    if (type != 3) {
        if (!handleEngineDrop(event)) event->ignore();
        return;
    }
    // An album: files are the owner's to add; catalog keys move albums.
    const QMimeData* mime = event->mimeData();
    if (mime && mime->hasUrls()) {
        if (IBRController* o = owner()) VX_LOG_EVENT(o->dropUrls(target, mime->urls(), true));
        return;
    }
    const QList<VXExploreKey> keys =
        mime ? TessolKeyMimeType::parseMimePayload(mime->data(TessolKeyMimeType::kTessolMimeTypeId))
             : QList<VXExploreKey>();
    for (const VXExploreKey& key : keys) {
        if (key.origin() == VXExploreKey::kOriginNimbrel) {
            event->ignore();
            return;
        }
    }
    dropKeysOnAlbum(event, keys);
}

void BRGridController::dropKeysOnAlbum(QDropEvent* event, const QList<VXExploreKey>& keys) {
    // The target: the album under the drop, else the album shown, or the
    // top level of albums; any other place refuses the drop.
    VXExploreKey target;
    BrowserItem* under = event ? getItemAtPosition(event->pos()) : nullptr;
    if (under) {
        target = under->key();
    } else {
        BRViewLocation* location = owner() ? owner()->viewLocation() : nullptr;
        const int32_t type = location ? location->locationType() : 0;
        if (type == 2) {
            target = location->key();
        } else if (type != 5) {
            if (event) event->ignore();
            return;
        }
    }
    VXExploreService* catalog = VXExploreService::sharedInstance();
    bool allowed = !keys.isEmpty() && catalog;
    auto cloudLocked = [catalog](const VXExploreKey& key) {
        VXExploreBaseItem* item = nullptr;
        if (catalog->readCopy(key, 0, &item) != kVXNoErr || !item) return true;
        const bool locked = item->getNimbrel() == 4;
        item->Release();
        return locked;
    };
    if (allowed && target.isValid()) {
        VXExploreBaseItem* album = nullptr;
        allowed = catalog->readCopy(target, 0, &album) == kVXNoErr && album && album->type() == 3 &&
                  album->getNimbrel() != 4;
        if (album) album->Release();
    }
    for (const VXExploreKey& key : keys)
        if (allowed && target.isValid() && cloudLocked(key)) allowed = false;
    if (event) event->ignore();
    if (!allowed) return;
    // Albums dropped on an album (or the top level) move there, undoably;
    // photos dropped on an album join it.
    QList<VXExploreKey> albums;
    QList<VXExploreKey> photos;
    for (const VXExploreKey& key : keys)
        (catalog->isPhotoAnalog(key) ? photos : albums).append(key);
    if (!albums.isEmpty()) {
        auto* move = new BRUndoCmdMoveAlbum(owner(), target, albums);
        BRPlugin* plugin = BRPlugin::existingInstance();
        if (move->prepare() && plugin)
            plugin->pushUndoCommand(move);
        else
            delete move;
    }
    if (!photos.isEmpty() && target.isValid())
        if (auto* controller = dynamic_cast<BRController*>(owner()))
            VX_LOG_EVENT(controller->addKeysToAlbum(target, photos));
}

#include "moc_brgridcontroller.cpp"
