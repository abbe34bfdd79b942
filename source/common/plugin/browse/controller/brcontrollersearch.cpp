// The browse controller's search, filter and sort: the search node the grid
// shows (the current source narrowed by the filter pane), the membership
// test of a newly catalogued item, and the sort order kept in the model and
// in the settings. The filter pane is made here, placed in the left column
// and bound to the options bar's search field.
//
// The pane never reaches the catalog by itself: its state is written into
// the search node, whose texts the catalog binds as values. Typing in
// either bound search field goes through the pane's quiet-time timer and
// its two-character rule, so no keystroke searches on its own.
//
// GUI thread only.
#include <algorithm>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>

#include <utility>
#include <vector>

#include "brcontroller.h"
#include "brfilterpanestyles.h"
#include "brdetailviewiterator.h"
#include "brfilterpane.h"
#include "brkeywordspane.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brpreview.h"
#include "brsortcmd.h"
#include "brviewlocation.h"
#include "ibrviewstrategycontroller.h"
#include "sxsettings.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/IVXExploreToolsForFilter.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// The menus' sort entries that are no sort type.
constexpr int32_t kSortMenuAscending = 9;
constexpr int32_t kSortMenuDescending = 10;
// The user's own order, which only albums keep, and the order that
// stands in for it elsewhere.
constexpr int32_t kSortCustom = 8;
constexpr int32_t kSortFileName = 4;
// Photos added while a search ran that its result missed: up to this many
// join the grid one by one, more in one search.
constexpr qsizetype kAddedPhotosOneByOne = 16;
// Photos the catalog keeps telling of join the grid at most this often.
constexpr qint64 kStreamedAddsIntervalMs = 250;

} // namespace

// =====================================================================================
// The filter pane
// =====================================================================================

void BRController::startupFilterPane() {
    auto* pane = new BRFilterPane();
    mFilterPane = pane;
    if (SXSettings* s = SXSettings::sharedInstance()) pane->setExpanded(s->browseFilterPaneExpanded());
    connect(pane, &BRFilterPane::paramsChanged, this, &BRController::onFilterPaneParamsChanged);
    connect(pane, &TessolPaneControlsWidget::expandedChanged, this, &BRController::setFilterPaneExpanded);
    connect(this, &BRController::onUpdateFilterSearchTypeSignal, pane,
            &BRFilterPane::onUpdateFilterSearchTypeSlot);
    // The keyword list's searches (a double click, "Find Cataloged Photos
    // with Keyword") and its renames.
    if (mKeywordsPane) {
        connect(mKeywordsPane.data(), &BRKeywordsPane::searchForKeywords, pane,
                &BRFilterPane::onSearchForKeywords);
        connect(mKeywordsPane.data(), &BRKeywordsPane::updateKeywordSearch, pane,
                &BRFilterPane::onUpdateKeywordSearch);
    }
    // A new location starts unfiltered. The open runs the source's search
    // right after, so the pane's reset runs none of its own.
    if (mPreview) {
        connect(mPreview.get(), &BRPreview::preViewOpen, this,
                [this](BRViewStrategyType type, VXExploreKey key) {
                    if (!mFilterPane) return;
                    mFilterSearchHeld = true;
                    mFilterPane->resetFilters(false, false);
                    mFilterPane->viewOpenedSlot(type, key);
                    mFilterSearchHeld = false;
                });
    }
    // New items join from the event loop, never inside the catalog's round.
    connect(this, &BRController::addResultAsyncSignal, this, &BRController::onAddResultQueued,
            Qt::QueuedConnection);
    // The left column of the window (the folders, albums and recent panes
    // join it there when they come).
    if (TessolPanes* column = mHost ? mHost->panes() : nullptr) {
        auto* frame = new TessolPane();
        frame->setBody(pane);
        mFilterPaneFrame = frame;
        column->addPane(frame);
    }
}

void BRController::initializeFilterPane() {
    if (!mFilterPane || mFilterPane->isInitialized()) return;
    mFilterPane->initialize(searchEditWidget());
    new BRFilterPaneStyles(mFilterPane); // the pane's child
}

void BRController::releaseFilterPane() {
    if (mFilterPaneFrame && !mFilterPaneFrame->parent()) delete mFilterPaneFrame.data();
    if (mFilterPane && !mFilterPane->parent()) delete mFilterPane.data();
    applySearchNode(nullptr);
}

BRFilterPane* BRController::filterPane() const {
    return mFilterPane.data();
}

QObject* BRController::filterPaneObject() const {
    return mFilterPane.data();
}

QLineEdit* BRController::searchEditWidget() const {
    return mBrowseOptionsBar ? mBrowseOptionsBar->searchEdit() : nullptr;
}

void BRController::fillFromFilterPane(VXExploreSearchNode* node) const {
    if (!node || !mFilterPane || mFilterPane->filterPerspective() == kBRFilterPerspectiveOff) return;
    VX_LOG_EVENT(mFilterPane->fillSearchNode(node));
}

void BRController::onFilterPaneParamsChanged() {
    if (mFilterSearchHeld || mShuttingDown) return;
    updateSearch();
}

VXResult BRController::resetSearchParams(BRViewStrategyType type, bool search) {
    (void)type; // the pane resets every criterion whatever the source
    if (mFilterPane) {
        mFilterSearchHeld = true;
        mFilterPane->resetFilters(false, false);
        mFilterSearchHeld = false;
    }
    return search ? updateSearch() : kVXNoErr;
}

// =====================================================================================
// Search nodes
// =====================================================================================

VXExploreSearchNode* BRController::searchNode() {
    IBRViewStrategy* strategy = currentViewStrategy();
    VXExploreSearchNode* node = strategy ? strategy->createSearchNode() : nullptr;
    if (!node) node = new VXExploreSearchNode();
    fillFromFilterPane(node);
    node->leftParams().setGroupRawPlusJpg(isGroupingEnabled());
    // A search result keeps its own scope, and so does a search of the
    // catalog; there is no cloud-sync state on this platform.
    if (mViewStrategyType == kBRViewStrategySearch || node->catalog()) return node;
    BRViewLocation* location = viewLocation();
    if (!location || !location->key().isValid() || !mModel) return node;
    const VXExploreKey key = location->key();
    switch (mModel->getTypeByID(key)) {
    case kVXExploreItemFolder:
        node->setParent(key);
        node->setAlbum(VXExploreKey());
        break;
    case kVXExploreItemStaticAlbum:
        node->setParents({});
        node->setAlbum(key);
        break;
    case 0:
        // The model could not read the key's item.
        VXLogWithParams(kVXLogInfo, __FILE__, kVXErrNullObject,
                        "searchNode: no item type for the location %s", key.show().toUtf8().constData());
        break;
    default:
        break;
    }
    return node;
}

void BRController::setSearchNode(VXExploreSearchNode* node) {
    if (mModel) mModel->setSearchNode(node);
}

VXExploreSearchNode* BRController::currentSearchNode() {
    if (!mModel) return nullptr;
    // The model keeps its own reference: the caller borrows it.
    VXExploreSearchNode* node = mModel->searchNode();
    if (node) node->Release();
    return node;
}

void BRController::applySearchNode(VXExploreSearchNode* node) {
    if (node) node->AddRef();
    if (mFilterNode) mFilterNode->Release();
    mFilterNode = node;
}

VXResult BRController::updateSearch() {
    if (!mGridController || !mModel) return notBuilt("updateSearch without a grid");
    VXRefOwner<VXExploreSearchNode> filter(new VXExploreSearchNode());
    VXRefOwner<VXExploreSearchNode> node(searchNode());
    // The pane's state may need another kind of source: a search beyond the
    // shown place shows as search results, and back.
    if (IBRViewStrategy* strategy = currentViewStrategy()) {
        const int32_t mode = mFilterPane ? int32_t(mFilterPane->filterPerspective()) : int32_t(kBRFilterOff);
        BRViewStrategyType wanted = kBRViewStrategyNone;
        if (strategy->strategyTypeForSearch(node.get(), mode, &wanted) && wanted != mViewStrategyType) {
            setViewStrategyType(wanted, false);
            IBRViewStrategy* now = currentViewStrategy();
            if (!now) return VX_LOG_EVENT(kBRErrNoCurrentStrategy);
            if (VXResult err = now->open(viewLocation())) return VX_LOG_EVENT(err);
            // The node of the source now shown.
            node.reset(searchNode());
        }
    }
    if (BRViewLocation* location = viewLocation()) {
        if (mStrategyLink) mStrategyLink->updateShowSubfoldersCheckbox(location->key());
        locationChanged();
    }
    if (mFilterPane) mFilterPane->fillViewFilterNode(filter.get());
    applySearchNode(filter.get());
    setSearchNode(node.get());
    ++mSearchRuns;
    const VXResult err = mGridController->performSearch();
    // The grid logged its own failure; it keeps what it showed.
    return err;
}

// =====================================================================================
// One item against the current search
// =====================================================================================

VXResult BRController::searchForKey(const VXExploreKey& key, bool& matches) {
    matches = true;
    if (!mCatalog) return kVXErrCatalogUnavailable;
    VXRefOwner<VXExploreBaseItem> item;
    if (VXResult err = mCatalog->readCopy(key, 0, item.out())) return VX_LOG_EVENT(err);
    if (!item) return kVXNoErr;
    QList<bool> answers;
    const VXResult err = matchShownSearch({item.get()}, &answers);
    matches = answers.value(0, true);
    return err;
}

VXResult BRController::matchShownSearch(const QList<VXExploreBaseItem*>& items, QList<bool>* matches) {
    matches->clear();
    if (items.isEmpty()) return kVXNoErr;
    // A search that cannot be checked answers no "no": the grid says why
    // the photos were left as they were.
    VXResult failed = kVXNoErr;
    const auto noteFailure = qScopeGuard([&] {
        if (failed == kVXNoErr || !mGridController) return;
        mGridController->noteSearchCheckFailed(failed);
        refreshGridMessage();
    });
    IVXExploreToolsForFilter* tools = nullptr;
    if (IVXExploreToolsForFilterFactory* factory = mCatalog ? mCatalog->toolsForFilterFactory() : nullptr)
        tools = factory->create(mCatalog, false);
    VXRefOwner<IVXExploreToolsForFilter> toolsOwner(tools);
    if (mViewStrategyType == kBRViewStrategySmartAlbum) {
        // A smart album's members are what its own search finds.
        BRViewLocation* location = viewLocation();
        // A date album is kept by the pane that shows it, never in the
        // catalog.
        VXRefOwner<VXExploreSmartAlbum> album(location ? virtualSmartAlbumCopy(location->key()) : nullptr);
        if (location && !album) {
            const VXResult err = mCatalog ? mCatalog->readSmartAlbumCopy(location->key(), album.out())
                                          : kVXErrCatalogUnavailable;
            if (err) {
                failed = VX_LOG_EVENT(err);
                for (qsizetype i = 0; i < items.size(); ++i)
                    matches->append(false);
                return failed;
            }
        }
        VXRefOwner<VXExploreSearchNode> albumNode(album ? album->searchNode() : nullptr);
        for (VXExploreBaseItem* item : items) {
            VXResult err = kVXNoErr;
            matches->append(VXExploreFilter::matchAdvanced(albumNode.get(), item, true, true, nullptr, &err));
            if (err && !failed) failed = err;
        }
        return failed;
    }
    VXExploreSearchNode* node =
        mViewStrategyType == kBRViewStrategySearch && mFilterNode ? mFilterNode : currentSearchNode();
    for (VXExploreBaseItem* item : items) {
        VXResult err = kVXNoErr;
        matches->append(VXExploreFilter::matchAdvanced(node, item, true, true, tools, &err));
        if (err && !failed) failed = err;
    }
    return failed;
}

VXResult BRController::queueAddResult(const VXExploreKey& key, bool refreshGrid) {
    // An open in progress runs its own search, which finds the item.
    if (!mPendingKeys.isEmpty()) return kVXNoErr;
    // Asked of the shown search when it joins the grid, with the photos
    // told of beside it (an import tells of its copies a group at a time,
    // one group after another): read then, all of them at once. While the
    // grid's search runs its result decides instead.
    emit addResultAsyncSignal(key, refreshGrid);
    return kVXNoErr;
}

bool BRController::holdsAddedPhotos() const {
    // The grid's search running now (its progress's event loop delivers
    // the notices) reads the catalog after the photos were added: its
    // result holds them. Until its set is the grid's scene, a photo added
    // on its own would go into the set being replaced and lay the old grid
    // out again, a thousand times for a folder of a thousand photos.
    if (mGridController && mGridController->searchRunning()) return true;
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    return progress && progress->progressRunning();
}

void BRController::onAddResultAsync(VXExploreKey key, bool refreshGrid) {
    if (!mCatalog || !mPendingKeys.isEmpty() || !mGridController || mShuttingDown) return;
    if (holdsAddedPhotos()) {
        mDeferredAdds.append({key, refreshGrid});
        if (!mDeferredAddsScheduled) {
            mDeferredAddsScheduled = true;
            QTimer::singleShot(50, this, &BRController::drainDeferredAdds);
        }
        return;
    }
    if (mGridController->resultsContain(key)) return;
    VXRefOwner<VXExploreBaseItem> item;
    if (VXResult err = mCatalog->readCopy(key, 64, item.out())) {
        VX_LOG_EVENT(err);
        return;
    }
    if (!item) return;
    if (VX_LOG_EVENT(mGridController->addItem(item.get(), refreshGrid)) == kVXNoErr) {
        // The status line's total counts the photo added.
        onGridViewItemsInitialzied(mGridController->gridKeysCount());
    }
}

void BRController::onAddResultQueued(const VXExploreKey& key, bool refreshGrid) {
    mQueuedAdds.append({key, refreshGrid});
    if (mQueuedAddsScheduled) return;
    mQueuedAddsScheduled = true;
    // After every notice already queued: a group's photos come together.
    // Photos that keep coming (an import) join at most once a
    // kStreamedAddsIntervalMs, each time all those told of meanwhile: the
    // grid is laid out and the catalog read once for them, not once a group.
    const qint64 since =
        mQueuedAddsDrained.isValid() ? mQueuedAddsDrained.elapsed() : kStreamedAddsIntervalMs;
    QTimer::singleShot(int(std::clamp<qint64>(kStreamedAddsIntervalMs - since, 0, kStreamedAddsIntervalMs)),
                       this, &BRController::drainQueuedAdds);
}

void BRController::drainQueuedAdds() {
    mQueuedAddsScheduled = false;
    const QList<QPair<VXExploreKey, bool>> adds = std::exchange(mQueuedAdds, {});
    if (adds.isEmpty()) return;
    mQueuedAddsDrained.start();
    if (holdsAddedPhotos()) {
        // A search under way: each waits for its end (its result may
        // hold them).
        for (const auto& [key, refresh] : adds)
            onAddResultAsync(key, refresh);
        return;
    }
    if (!mCatalog || !mPendingKeys.isEmpty() || !mGridController || mShuttingDown) return;
    // Read together (a few statements for them all), each asked of the
    // search shown now, and added in one go per kind of change.
    QList<VXExploreKey> keys;
    QHash<VXExploreKey, bool> refreshOf;
    for (const auto& [key, refresh] : adds) {
        if (!key.isValid() || mGridController->resultsContain(key)) continue;
        const auto known = refreshOf.constFind(key);
        if (known == refreshOf.constEnd()) {
            keys << key;
            refreshOf.insert(key, refresh);
        } else if (refresh) {
            refreshOf[key] = true;
        }
    }
    if (keys.isEmpty()) return;
    QList<VXExploreBaseItem*> read;
    if (VXResult err = mCatalog->readCopy(keys, 0, &read)) {
        VX_LOG_EVENT(err);
        return;
    }
    std::vector<VXRefOwner<VXExploreBaseItem>> owned;
    for (VXExploreBaseItem* item : read)
        owned.emplace_back(item);
    QList<bool> matches;
    // Those that could not be checked stay out (the grid says why).
    if (VXResult err = matchShownSearch(read, &matches)) VX_LOG_EVENT(err);
    for (const bool refresh : {true, false}) {
        QList<VXExploreBaseItem*> items;
        for (qsizetype i = 0; i < read.size(); ++i)
            if (matches.value(i) && refreshOf.value(read[i]->key()) == refresh) items << read[i];
        if (items.isEmpty()) continue;
        if (VX_LOG_EVENT(mGridController->addItems(items, refresh, true)) == kVXNoErr)
            onGridViewItemsInitialzied(mGridController->gridKeysCount());
    }
}

void BRController::drainDeferredAdds() {
    mDeferredAddsScheduled = false;
    if (mShuttingDown || !mGridController) return;
    if (holdsAddedPhotos()) {
        mDeferredAddsScheduled = true;
        QTimer::singleShot(50, this, &BRController::drainDeferredAdds);
        return;
    }
    // What the search's result missed (a photo added while it ran) joins
    // the grid as any other photo the catalog adds; many of them join in
    // one search of the shown place (one layout, the selection kept).
    const QList<QPair<VXExploreKey, bool>> adds = std::exchange(mDeferredAdds, {});
    QList<QPair<VXExploreKey, bool>> missing;
    for (const auto& add : adds)
        if (!mGridController->resultsContain(add.first)) missing.append(add);
    if (missing.size() > kAddedPhotosOneByOne) {
        const VXResult err = mGridController->refreshSearch();
        if (err != kVXNoErr && err != kBRGridBusy) VX_LOG_EVENT(err);
        onGridViewItemsInitialzied(mGridController->gridKeysCount());
        return;
    }
    for (const auto& [key, refresh] : missing) {
        bool matches = false;
        if (!mGridController || mGridController->resultsContain(key)) continue;
        if (searchForKey(key, matches) == kVXNoErr && matches) onAddResultAsync(key, refresh);
    }
}

// =====================================================================================
// Sorting
// =====================================================================================

VXExploreSortParams BRController::sortParams() const {
    return mModel ? mModel->sortParams() : VXExploreSortParams();
}

void BRController::setSortParams(const VXExploreSortParams& params) {
    // The model sorts by them from now on; the settings keep them for the
    // next run (in memory until the settings are saved).
    if (mModel) mModel->setSortParams(params);
    if (SXSettings* settings = SXSettings::sharedInstance()) {
        settings->setBrowseSortSubfolderAtTheTop(!params.macStyle());
        settings->setBrowseSortType(params.sortType());
        settings->setBrowseSortAscending(params.ascending());
    }
}

void BRController::sortOptionsClicked(const VXExploreSortParams& params) {
    VXExploreSortParams current = sortParams();
    if (current.ascending() == params.ascending() && current.sortType() == params.sortType()) return;
    current.setAscending(params.ascending());
    current.setSortType(params.sortType());
    setSortParams(current);
    resort(1);
}

void BRController::setSortFoldersFirst(bool on) {
    VXExploreSortParams current = sortParams();
    if (current.macStyle() == !on) return;
    current.setMacStyle(!on);
    setSortParams(current);
    resort(1);
}

void BRController::setSortOption(int32_t id) {
    VXExploreSortParams current = sortParams();
    if (id == kSortMenuAscending || id == kSortMenuDescending) {
        const bool ascending = id == kSortMenuAscending;
        if (current.ascending() == ascending) return;
        current.setAscending(ascending);
    } else {
        // The user's own order belongs to albums; elsewhere the file name
        // order stands in for it.
        if (id == kSortCustom && mViewStrategyType != kBRViewStrategyAlbum) id = kSortFileName;
        if (int32_t(current.sortType()) == id) return;
        current.setSortType(id);
    }
    setSortParams(current);
    if (TessolSortComboBox* combo = mHost ? mHost->sortComboBox() : nullptr)
        combo->setSortType(int32_t(current.sortType()));
    resort(1);
}

void BRController::resort(int32_t showProgress) {
    // The model's order with the shown place as parent view: a user order
    // is the place's own, an order by metadata brings the place up to date.
    if (!mGridController || !mModel) return;
    VXExploreSortParams params = mModel->sortParams();
    if (BRViewLocation* location = viewLocation(); location && location->key().isValid())
        params.setParentViewKey(location->key());
    mModel->setSortParams(params);
    VX_LOG_EVENT(BRSortCmd(mGridController.get()).sort(params, showProgress != 0));
    if (mDetailIterator) mDetailIterator->onSelectionChanged();
}

void BRController::applyStoredSortParams() {
    SXSettings* settings = SXSettings::sharedInstance();
    if (!mModel || !settings) return;
    VXExploreSortParams params = mModel->sortParams();
    params.setSortType(settings->browseSortType());
    params.setAscending(settings->browseSortAscending());
    params.setMacStyle(!settings->browseSortSubfolderAtTheTop());
    mModel->setSortParams(params);
}

// ---- The window's sort box -------------------------------------------------------------

void BRController::onSortComboActivated(int index) {
    TessolSortComboBox* combo = mHost ? mHost->sortComboBox() : nullptr;
    if (!combo) return;
    const int32_t type = combo->sortTypeAt(index);
    if (type < 0) return;
    VXExploreSortParams params = sortParams();
    params.setSortType(type);
    sortOptionsClicked(params);
}

int BRController::chooseSortComboIndex(int index) {
    TessolSortComboBox* combo = mHost ? mHost->sortComboBox() : nullptr;
    if (!combo || index < 0 || index >= combo->count()) return -1;
    {
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(index);
    }
    onSortComboActivated(index);
    return int(sortParams().sortType());
}
