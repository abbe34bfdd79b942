/*
 * Lets strategies and the preview run against the shared catalog with the grid reduced to plain
 * members. A search node enters through setNode(), runShownSearch() turns it into the keys of
 * mGrid, and gridKeys() hands them out. mType picks the current strategy, which supplies the nodes
 * for performSearch() and gridOpenContainer(). Catalog messages take a second path: the nested
 * listener queues them to the controller's thread, where dispatch() fans them out. The shared
 * catalog has to be installed before the controller is made, or no listener is registered, and it
 * must still be there whenever a search runs.
 */
#pragma once
// A browse controller for the view strategies and the preview opener: it
// keeps the saved location, the strategy map and the switches as the browse
// controller does, and plays the grid with a list of keys filled by the
// catalog's own search. It hears the catalog and passes every change to
// every strategy in type order, on the GUI thread, as the browse controller
// does. Watched folders and the calls a test asks about are recorded.

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "brpreview.h"
#include "brviewlocation.h"
#include "brviewstrategy.h"
#include "ibrviewstrategycontroller.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXExploreService.h"

class BRTestStrategyController : public QObject, public IBRViewStrategyController {
public:
    // The location exists before the strategies and the preview receive this controller, so a
    // viewLocation() call made while they are built finds it. The listener is registered last,
    // when the strategy map is complete.
    BRTestStrategyController() : mLocation(new BRViewLocation()) {
        mRefreshTimer.setSingleShot(true);
        QObject::connect(&mRefreshTimer, &QTimer::timeout, this, [this] { runShownSearch(); });
        mStrategies = BRViewStrategy::createStrategies(this);
        mPreview = std::make_unique<BRPreview>(this);
        if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
            mListener = new Listener(this);
            catalog->addListener(mListener);
        }
    }
    // The listener is cut off first, so no further change is queued while the rest is taken down.
    // The preview and then the strategies go next, while the node and the location they can reach
    // through this controller are still alive.
    ~BRTestStrategyController() override {
        if (mListener) {
            mListener->clear();
            if (VXExploreService* catalog = VXExploreService::sharedInstance())
                catalog->removeListener(mListener);
            mListener->Release();
        }
        mPreview.reset();
        mStrategies.clear();
        if (mNode) mNode->Release();
        mLocation->Release();
    }

    BRPreview* preview() const { return mPreview.get(); }
    // A type that the map lacks gives null; currentStrategy() passes that on, and its callers in
    // this class test for it.
    BRViewStrategy* strategy(int32_t type) const {
        auto it = mStrategies.find(type);
        return it == mStrategies.end() ? nullptr : it->second.get();
    }
    // The cast is unchecked: T has to be the class that the map really holds for this type.
    template <typename T> T* strategyOf(int32_t type) const { return static_cast<T*>(strategy(type)); }
    QList<VXQtPath> watched() const { return mWatched; }
    // Sorted, so a test can compare the list without depending on the order of the watchPath()
    // calls.
    QStringList watchedTexts() const {
        QStringList out;
        for (const VXQtPath& p : mWatched)
            out << p.toString();
        out.sort();
        return out;
    }
    void setShowSubfolders(bool on) { mShowSubfolders = on; }
    void setSelected(const QList<VXExploreKey>& keys) { mSelected = keys; }
    QList<VXExploreKey> selected() const { return mSelected; }
    int32_t gridSearchCount() const { return mGridSearches; }
    // Runs inside the next gridSearch (a nested request from the event
    // loop a search spins).
    std::function<void()> duringGridSearch;
    int32_t locationChanges = 0;
    int32_t breadcrumbRebuilds = 0;
    QList<bool> nimbrelViews;
    bool gridView = true;

    // ---- Location and views
    BRViewLocation* viewLocation() override { return mLocation; }
    QList<VXExploreKey> selectedKeys(bool) override { return mSelected; }
    bool isGridView() override { return gridView; }
    bool isDetailView() override { return !gridView; }
    bool isBrowseActive() override { return true; }
    // The switch alone is not enough: the current strategy must allow sub-folder contents too, and
    // with no current strategy the answer is false.
    bool showSubfolders() override {
        IBRViewStrategy* s = currentStrategy();
        return mShowSubfolders && s && s->canShowSubfolderContents();
    }
    VXExploreSortParams sortParams() override { return mSort; }
    void setSortParams(const VXExploreSortParams& params) override { mSort = params; }
    VXResult watchPath(const VXQtPath& path) override {
        mWatched.append(path);
        return kVXNoErr;
    }
    VXResult unwatchPaths() override {
        mWatched.clear();
        return kVXNoErr;
    }
    // A key already present counts as success and is not added twice. New keys go to the end
    // whatever mSort says; the sort order returns with the next search.
    VXResult addSearchResult(VXExplorePhoto* photo, bool) override {
        if (!photo) return kVXErrBadArgument;
        if (!mGrid.contains(photo->key())) mGrid.append(photo->key());
        return kVXNoErr;
    }
    // Without a shown search, or with an invalid key, this succeeds and leaves the grid alone. It
    // only adds: a listed key that has stopped matching stays until the next search.
    VXResult addResultIfMatching(const VXExploreKey& key, bool) override {
        if (!mNode || !key.isValid()) return kVXNoErr;
        bool matches = false;
        if (VXResult err = catalog()->matchesSearchNode(mNode, key, &matches)) return err;
        if (matches && !mGrid.contains(key)) mGrid.append(key);
        return kVXNoErr;
    }
    void locationChanged() override { ++locationChanges; }
    void rebuildBreadcrumbs() override { ++breadcrumbRebuilds; }
    // The caller gets a deep copy to release, so a later setNode() does not touch what it holds.
    VXExploreSearchNode* modelSearchNode() override { return mNode ? mNode->deepCopy() : nullptr; }
    VXResult openSearchResult(const VXExploreKey& key, bool keepSelection) override {
        return mPreview->open(key, keepSelection);
    }
    void setNimbrelView(bool on) override { nimbrelViews.append(on); }
    // The cloud-sync views' calls, recorded.
    QList<bool> previewModeStates;
    QStringList features;
    int32_t defaultSourceRequests = 0;
    void setPreviewModeEnabled(bool enabled) override { previewModeStates.append(enabled); }
    void trackFeature(const QString& feature) override { features.append(feature); }
    void selectDefaultSource() override { ++defaultSourceRequests; }
    void currentFolderGone(const VXQtPath& parent) override {
        // As the grid does: after the message that told of it.
        QPointer<QObject> self(this);
        QTimer::singleShot(0, this, [this, self, parent] {
            if (self) mPreview->onCurrentPathInvalid(parent);
        });
    }

    // ---- The grid: a list of keys
    VXResult gridSearch(VXExploreSearchNode* base, VXExploreSearchNode* filter) override {
        // Counted before the hook runs, so a nested gridSearch() adds its own count: one outer
        // call with one nested call makes 2.
        ++mGridSearches;
        if (duringGridSearch) {
            // The hook is taken out and cleared before it runs, so a gridSearch() inside it does
            // not call it again. The outer search goes on afterwards with its own base, so its
            // result replaces that of the nested one.
            auto nested = std::move(duringGridSearch);
            duringGridSearch = nullptr;
            nested();
        }
        setNode(base);
        if (VXResult err = runShownSearch()) return err;
        // A filter without user criteria is skipped, which leaves the full result of the base
        // search.
        if (filter && !filter->isUserCriteriaEmpty()) gridShowSearch(filter);
        return kVXNoErr;
    }
    // Narrows the keys now in the grid and keeps their order. A second filter works on what the
    // first one left, and a key whose match check fails is dropped.
    void gridShowSearch(VXExploreSearchNode* filter) override {
        if (!filter) return;
        QList<VXExploreKey> kept;
        for (const VXExploreKey& key : mGrid) {
            bool matches = false;
            if (catalog()->matchesSearchNode(filter, key, &matches) == kVXNoErr && matches) kept.append(key);
        }
        mGrid = kept;
    }
    void gridRebuildScene() override {}
    // The node changes at once but the keys do not: gridKeys() gives the old list until the event
    // loop has run the timer. The filter argument is not used.
    void gridSetSearchNodeAndRefresh(VXExploreSearchNode* base, VXExploreSearchNode*) override {
        setNode(base);
        scheduleRefreshGrid(0);
    }
    QList<VXExploreKey> gridKeys() override { return mGrid; }
    bool gridContains(const VXExploreKey& key) override { return mGrid.contains(key); }
    // Every request is counted, but a pending timer is not restarted. A request for 50 ms followed
    // at once by one for 0 ms raises the count by 2 and searches once, after the 50 ms.
    void scheduleRefreshGrid(int32_t ms) override {
        ++refreshes;
        if (!mRefreshTimer.isActive()) mRefreshTimer.start(ms);
    }
    void reinitGrid() override { runShownSearch(); }
    int32_t refreshes = 0;

    // ---- The opener's part
    BRViewStrategyType strategyTypeForKey(const VXExploreKey& key) override {
        std::vector<BRViewStrategy*> ordered;
        for (auto& entry : mStrategies)
            ordered.push_back(entry.second.get());
        // The sort is stable, so strategies with equal match order stay in map order; the first
        // one that handles the key wins.
        std::stable_sort(ordered.begin(), ordered.end(), [](BRViewStrategy* a, BRViewStrategy* b) {
            return a->matchOrder() < b->matchOrder();
        });
        for (BRViewStrategy* s : ordered)
            if (s->handlesKey(key)) return s->type();
        return kBRViewStrategyNone;
    }
    // The old strategy is deactivated while mType still names it, and the new one is activated
    // once mType names the new one. With force, the same type goes through both calls and receives
    // itself as the previous type.
    void setViewStrategyType(BRViewStrategyType type, bool force) override {
        if (type == mType && !force) return;
        const BRViewStrategyType previous = mType;
        if (IBRViewStrategy* old = currentStrategy()) old->deactivate();
        mType = type;
        if (IBRViewStrategy* now = currentStrategy()) now->activate(previous);
    }
    BRViewStrategyType currentViewStrategyType() override { return mType; }
    IBRViewStrategy* currentStrategy() override { return strategy(mType); }
    // The folders scanned, with "+" for a scan with sub-folders.
    QStringList scans;
    int32_t noCatalogedFoldersMessages = 0;
    void showNoCatalogedFoldersMessage() override { ++noCatalogedFoldersMessages; }
    // Smart albums kept outside the catalog, as the "Dates" pane keeps its
    // date albums.
    VXExploreSmartAlbum* virtualSmartAlbumCopy(const VXExploreKey& key) override {
        // What is returned is the held album itself with one more reference, not a duplicate. The
        // caller must release it, and changes made to it show in virtualAlbums.
        for (const VXRefOwner<VXExploreSmartAlbum>& album : virtualAlbums)
            if (album && album->key().value() == key.value()) {
                album->AddRef();
                return album.get();
            }
        return nullptr;
    }
    std::vector<VXRefOwner<VXExploreSmartAlbum>> virtualAlbums;
    VXResult scanFolder(const VXQtPath& folder, bool withSubfolders) override {
        // Noted before the scan runs, so a scan that fails is listed as well.
        scans << folder.toString() + (withSubfolders ? "+" : "");
        return catalog()->catalogFolderSync(VXQtPath(folder.toString(), true), withSubfolders);
    }
    // Answers as the grid does while a modal progress runs.
    bool gridBusy = false;
    VXResult gridOpenContainer(const VXExploreKey&) override {
        // Checked before anything else, so a busy grid keeps its node and its keys.
        if (gridBusy) return kBRGridBusy;
        IBRViewStrategy* s = currentStrategy();
        if (!s) return kVXErrNullObject;
        VXExploreSearchNode* node = s->createSearchNode();
        if (!node) return kVXErrNullObject;
        setNode(node);
        // setNode() has taken its own copy, so the reference from createSearchNode() is given up
        // here.
        node->Release();
        return runShownSearch();
    }
    void gridClearSelection(bool) override { mSelected.clear(); }
    void gridSelect(const VXExploreKey& key) override {
        // Keys stay in the order they were selected, and gridMostSelectedKey() answers with the
        // first. Selecting a key again does not move it.
        if (!mSelected.contains(key)) mSelected.append(key);
    }
    VXExploreKey gridMostSelectedKey() override {
        return mSelected.isEmpty() ? VXExploreKey() : mSelected.first();
    }
    VXExploreKey gridFirstPhotoKey() override {
        for (const VXExploreKey& key : mGrid)
            if (catalog()->isPhotoAnalog(key) || catalog()->isVideoAnalog(key)) return key;
        return VXExploreKey();
    }
    // The controller's search refresh: the current source's search.
    VXResult performSearch() override {
        // If there is no current strategy, or it makes no node, the search last set is run again.
        if (IBRViewStrategy* s = currentStrategy())
            if (VXExploreSearchNode* node = s->createSearchNode()) {
                setNode(node);
                node->Release();
            }
        return runShownSearch();
    }

    // The catalog's messages reach the strategies as the browse controller
    // passes them: each batch on the GUI thread, every strategy in type
    // order.
    void dispatch(const QList<VXExploreServiceChange>& changes) {
        // The outer loop is over the changes, so every strategy has seen the first change before
        // one of them sees the second.
        for (const VXExploreServiceChange& change : changes)
            for (auto& entry : mStrategies)
                entry.second->catalogChanged(change);
    }

private:
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    void setNode(VXExploreSearchNode* node) {
        // The copy is made before the old node is released, so passing mNode itself works. Null
        // clears the search.
        VXExploreSearchNode* copy = node ? node->deepCopy() : nullptr;
        if (mNode) mNode->Release();
        mNode = copy;
    }
    // With no node this succeeds and keeps the keys as they are, so results added one by one
    // survive a refresh. A failed search keeps the old keys too and returns its error.
    VXResult runShownSearch() {
        if (!mNode) return kVXNoErr;
        VXExploreResultView* view = nullptr;
        const VXResult err = catalog()->searchAdvancedSync(mNode, mSort, &view);
        if (err == kVXNoErr && view) mGrid = view->keys();
        if (view) view->Release();
        return err;
    }

    // A separate counted object, so the catalog's messages never reach the controller directly.
    // The mutex guards mOwner, which clear() sets to null when the controller goes.
    class Listener : public IVXExploreServiceListener {
    public:
        explicit Listener(BRTestStrategyController* owner) : mOwner(owner) {}
        void clear() {
            QMutexLocker lock(&mMutex);
            mOwner = nullptr;
        }
        void messageReceived(const VXExploreServiceChange& change) override { messagesReceived({change}); }
        void messagesReceived(const QList<VXExploreServiceChange>& changes) override {
            // Held until the call is posted, so clear() in the destructor waits for a delivery in
            // progress. The call is queued, so dispatch() runs later, without this lock.
            QMutexLocker lock(&mMutex);
            if (!mOwner) return;
            QPointer<BRTestStrategyController> target(mOwner);
            QMetaObject::invokeMethod(
                mOwner,
                [target, changes] {
                    if (target) target->dispatch(changes);
                },
                Qt::QueuedConnection);
        }

    private:
        QMutex mMutex;
        BRTestStrategyController* mOwner;
    };

    BRViewLocation* mLocation;
    BRViewStrategyMap mStrategies;
    std::unique_ptr<BRPreview> mPreview;
    BRViewStrategyType mType = kBRViewStrategyNone;
    // An owned deep copy, replaced only through setNode() and released in the destructor.
    VXExploreSearchNode* mNode = nullptr;
    QList<VXExploreKey> mGrid;
    QList<VXExploreKey> mSelected;
    QList<VXQtPath> mWatched;
    VXExploreSortParams mSort;
    bool mShowSubfolders = false;
    int32_t mGridSearches = 0;
    QTimer mRefreshTimer;
    Listener* mListener = nullptr;
};
