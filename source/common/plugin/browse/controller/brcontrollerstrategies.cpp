// The browse controller's view strategies and preview opener: the map of
// strategies, the switch between them, and the link through which they and
// the opener reach the controller and its grid.
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <vector>

#include "brcontroller.h"
#include "brfolderpreviewdiscoverythread.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brpreview.h"
#include "brviewlocation.h"
#include "brviewstrategycloud.h"
#include "ibrviewstrategycontroller.h"
#include "sxthreadedprogresscmd.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/browser/BrowserItem.h"

// What the strategies and the opener use of the browse controller. The
// operations that belong to later parts of the module (the preview
// watcher, the folders pane, the sort box) answer as the controller does
// today: watching answers 0 until the preview watcher exists.
class BRControllerStrategyLink : public IBRViewStrategyController {
public:
    explicit BRControllerStrategyLink(BRController* controller) : c(controller) {}

    BRViewLocation* viewLocation() override { return c->viewLocation(); }
    KMFHost* host() override { return c->host(); }
    QList<VXExploreKey> selectedKeys(bool all) override { return c->selectedKeys(all); }
    bool isGridView() override { return !c->mDetailViewShown && !c->mCompareViewShown && !c->mMapViewShown; }
    bool isDetailView() override { return c->isDetailView(); }
    bool isBrowseActive() override { return c->isActive(); }
    bool showSubfolders() override {
        IBRViewStrategy* strategy = c->currentViewStrategy();
        return c->showSubfolders() && strategy && strategy->canShowSubfolderContents();
    }
    void hideShowSubfoldersCheckbox() override { c->hideShowSubfoldersCheckbox(); }
    void updateShowSubfoldersCheckbox(const VXExploreKey& key) override {
        c->updateShowSubfoldersCheckbox(key);
    }
    VXExploreSortParams sortParams() override {
        return c->mModel ? c->mModel->sortParams() : VXExploreSortParams();
    }
    void setSortParams(const VXExploreSortParams& params) override { c->setSortParams(params); }
    void enableCustomSort(bool on) override {
        if (BRGridController* grid = c->gridController()) grid->setEnableCustomSortOrder(on);
    }
    // The preview watcher watches what the view shows.
    VXResult watchPath(const VXQtPath& path) override { return c->watchPath(path); }
    VXResult unwatchPaths() override { return c->unwatchPaths(); }
    VXResult addSearchResult(VXExplorePhoto* photo, bool) override {
        BRGridController* grid = c->gridController();
        if (!grid || !photo) return kVXErrNullObject;
        return grid->addItem(photo, true);
    }
    // Through the controller's membership test, into the grid from the
    // event loop.
    VXResult addResultIfMatching(const VXExploreKey& key, bool refreshGrid) override {
        BRGridController* grid = c->gridController();
        if (!grid || !c->mCatalog || !key.isValid() || grid->resultsContain(key)) return kVXNoErr;
        return c->queueAddResult(key, refreshGrid);
    }
    void locationChanged() override { c->locationChanged(); }
    void revealFolderInFoldersPane(const VXQtPath& folder) override { c->revealFolderInFoldersPane(folder); }
    // The albums pane's answer.
    bool isTopLevelAlbum(const VXExploreKey& key) override { return c->isTopLevelAlbum(key); }
    void rebuildBreadcrumbs() override { emit c->rebuildBreadcrumbsSignal(); }
    bool isOpeningPhotoFolder() override { return c->isOpeningPhotoFolder(); }
    VXExploreSearchNode* modelSearchNode() override { return c->mModel ? c->mModel->searchNode() : nullptr; }
    VXExploreSmartAlbum* virtualSmartAlbumCopy(const VXExploreKey& key) override {
        return c->virtualSmartAlbumCopy(key);
    }
    VXResult openSearchResult(const VXExploreKey& key, bool keepSelection) override {
        return c->mPreview ? c->mPreview->open(key, keepSelection) : kVXErrNullObject;
    }
    void currentFolderGone(const VXQtPath& parent) override {
        // After the message that told of it, never inside the strategies'
        // round.
        QPointer<BRController> self(c);
        QMetaObject::invokeMethod(
            c,
            [self, parent] {
                if (self && !self->isShuttingDown()) self->openAfterFolderGone(parent);
            },
            Qt::QueuedConnection);
    }

    VXResult gridSearch(VXExploreSearchNode* base, VXExploreSearchNode* filter) override {
        BRGridController* grid = c->gridController();
        return grid ? grid->search(base, filter) : kVXErrNullObject;
    }
    void gridShowSearch(VXExploreSearchNode* filter) override {
        if (BRGridController* grid = c->gridController()) grid->showSearch(filter);
    }
    void gridRebuildScene() override {
        if (BRGridController* grid = c->gridController()) grid->rebuildScene();
    }
    void gridSetSearchNodeAndRefresh(VXExploreSearchNode* base, VXExploreSearchNode* filter) override {
        if (BRGridController* grid = c->gridController()) grid->setSearchNodeAndRefresh(base, 0);
        // The grid took the base as its filter too; the strategy's own one
        // is the filter of the shown result.
        if (filter) c->applySearchNode(filter);
    }
    QList<VXExploreKey> gridKeys() override {
        BRGridController* grid = c->gridController();
        return grid ? grid->resultKeys() : QList<VXExploreKey>();
    }
    bool gridContains(const VXExploreKey& key) override {
        BRGridController* grid = c->gridController();
        return grid && grid->resultsContain(key);
    }
    bool groupRawPlusJpg() override {
        BRGridController* grid = c->gridController();
        return grid && grid->groupRawPlusJpg();
    }
    void scheduleRefreshGrid(int32_t ms) override {
        if (!c->mStrategyRefreshTimer.isActive()) c->mStrategyRefreshTimer.start(std::max(0, ms));
    }
    void reinitGrid() override {
        if (BRGridController* grid = c->gridController()) grid->reinitGrid();
    }

    BRViewStrategyType strategyTypeForKey(const VXExploreKey& key) override {
        return c->strategyTypeForKey(key);
    }
    void setViewStrategyType(BRViewStrategyType type, bool force) override {
        c->setViewStrategyType(type, force);
    }
    BRViewStrategyType currentViewStrategyType() override { return c->currentViewStrategyType(); }
    IBRViewStrategy* currentStrategy() override { return c->currentViewStrategy(); }
    VXResult scanFolder(const VXQtPath& folder, bool withSubfolders) override {
        if (!c->mCatalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
        // A folder of many new photos gets its items first; their files'
        // metadata is read afterwards while the grid shows them.
        const uint32_t options = uint32_t(kVXExploreOptionMetadataLater) |
                                 (withSubfolders ? uint32_t(kVXExploreOptionRecursive) : 0u);
        VXExploreService* catalog = c->mCatalog;
        const VXQtPath path(folder.toString(), true);
        auto scan = [catalog, path, options](TessolProgressMgr*) {
            return catalog->explore(path, options, nullptr);
        };
        // A folder in step with the catalog, or with a few new photos, is
        // brought in step here at once; nested in a running progress (its
        // event loop) too.
        qsizetype fresh = 0;
        TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
        if (catalog->countNewFiles(path, options, &fresh) != kVXNoErr ||
            fresh <= VXExploreService::kNewPhotosReadAtOnce || (progress && progress->progressRunning()))
            return scan(progress);
        // Else on a thread of its own under the search's progress: the
        // window keeps drawing while the photos are catalogued.
        SXThreadedProgressCmd cmd;
        return cmd.execute(BRController::tr("Searching"), true, scan,
                           c->mHost ? c->mHost->mainWindow() : nullptr);
    }
    VXResult gridOpenContainer(const VXExploreKey& key) override {
        BRGridController* grid = c->gridController();
        return grid ? grid->openContainer(key) : BRController::notBuilt("opening a container without a grid");
    }
    void gridSetContainerKey(const VXExploreKey& key) override {
        if (BRGridController* grid = c->gridController()) grid->setCurrentContainer(key);
    }
    VXResult gridRemovePreviewCacheHints() override {
        BRGridController* grid = c->gridController();
        return grid ? grid->removePreviewCacheHints() : kVXNoErr;
    }
    void gridClearSelection(bool notify) override {
        if (BRGridController* grid = c->gridController()) grid->clearSelectedBrowseItems(notify);
    }
    void gridSelect(const VXExploreKey& key) override {
        if (BRGridController* grid = c->gridController()) grid->selectBrowseItem(key, true, 1);
    }
    VXExploreKey gridMostSelectedKey() override {
        BRGridController* grid = c->gridController();
        return grid ? grid->mostSelectedKey() : VXExploreKey();
    }
    VXExploreKey gridFirstPhotoKey() override {
        BRGridController* grid = c->gridController();
        if (!grid || !c->mCatalog) return VXExploreKey();
        for (const VXExploreKey& key : grid->sortedKeys())
            if (c->mCatalog->isPhotoAnalog(key)) return key;
        return VXExploreKey();
    }
    VXExploreKey gridKeyAt(const QPoint& position) override {
        BRGridController* grid = c->gridController();
        BrowserItem* item = grid ? grid->getItemAtPosition(position) : nullptr;
        return item ? item->key() : VXExploreKey();
    }
    // The search refresh: the current source's search into the grid.
    VXResult performSearch() override {
        BRGridController* grid = c->gridController();
        if (!grid) return kVXErrNullObject;
        VXRefOwner<VXExploreSearchNode> node(c->searchNode());
        if (!node) return grid->performSearch();
        // The node of the shown result is the one every photo is tested
        // against later (an update, a photo added while the search ran): a
        // search with the sub-folders' contents that left the model the
        // folder's own node had those photos taken out of the grid one by
        // one as the catalogue read their metadata.
        c->setSearchNode(node.get());
        return grid->search(node.get(), nullptr);
    }
    void containerOpened() override {
        c->saveViewLocation(c->viewLocation(), false);
        c->updateNavigationButtons();
        if (BRGridController* grid = c->gridController()) grid->preflightAll();
    }
    VXResult discoverFolderPreviews(const QList<VXExploreKey>& keys) override {
        return c->discoverFolderPreviews(keys);
    }
    // ---- The cloud-sync views
    void setNimbrelView(bool on) override {
        if (VXNimbrel* nimbrel = VXNimbrel::sharedInstance()) nimbrel->setCloudView(on);
    }
    void setPreviewModeEnabled(bool enabled) override {
        // At shutdown the window may have taken its widgets down already.
        if (c->isShuttingDown()) return;
        if (KMFHost* host = c->host())
            if (QWidget* box = host->previewModeComboBox()) box->setEnabled(enabled);
    }
    void trackFeature(const QString& feature) override {
        if (KMFHost* host = c->host()) host->trackFeature(feature);
    }
    void selectDefaultSource() override { emit c->selectDefaultSourceSignal(); }

    void showNoCatalogedFoldersMessage() override {
        TessolMessageBox::critical(nullptr, QObject::tr("No Date Pane Results"),
                                   QObject::tr("The Date Pane uses your Cataloged Folders. You haven't added "
                                               "any Cataloged Folders yet. Add a "
                                               "Cataloged Folder and try again."));
    }

private:
    BRController* c;
};

void BRController::startupViewStrategies() {
    // The cloud-sync views join the local ones.
    registerNimbrelViewStrategies();
    mStrategyLink = std::make_unique<BRControllerStrategyLink>(this);
    mViewStrategies = BRViewStrategy::createStrategies(mStrategyLink.get());
    // The cloud-sync service's computers, listed once before anything opens.
    if (auto* top = dynamic_cast<BRTopNimbrelViewStrategy*>(viewStrategy(kBRViewStrategyTopNimbrel)))
        top->rebuild();
    mPreview = std::make_unique<BRPreview>(mStrategyLink.get());
    mStrategyRefreshTimer.setObjectName(QStringLiteral("mStrategyRefreshTimer"));
    mStrategyRefreshTimer.setSingleShot(true);
    connect(&mStrategyRefreshTimer, &QTimer::timeout, this, [this] {
        if (!mShuttingDown) VX_LOG_EVENT(refreshShownSource());
    });
}

VXResult BRController::refreshShownSource() {
    if (!mGridController) return kVXErrNullObject;
    // The search of the source shown now, built afresh: a refresh asked for
    // while the previous source was shown (or whose catalog change came
    // before the open) never brings that source's photos back, and a smart
    // album's refresh runs its own stored search. What the user selected
    // stays selected.
    VXRefOwner<VXExploreSearchNode> node(searchNode());
    if (!node) return mGridController->refreshSearch();
    const VXResult err = mGridController->search(node.get(), nullptr, true);
    // Busy: the grid runs it once the progress ends.
    return err == kBRGridBusy ? kVXNoErr : err;
}

void BRController::releaseViewStrategies() {
    mStrategyRefreshTimer.stop();
    if (IBRViewStrategy* strategy = currentViewStrategy()) strategy->deactivate();
    mViewStrategyType = kBRViewStrategyNone;
    mPreview.reset();
    mViewStrategies.clear();
    mStrategyLink.reset();
}

IBRViewStrategy* BRController::viewStrategy(int32_t type) const {
    auto it = mViewStrategies.find(type);
    return it == mViewStrategies.end() ? nullptr : it->second.get();
}

IBRViewStrategy* BRController::currentViewStrategy() {
    return mViewStrategyType == kBRViewStrategyNone ? nullptr : viewStrategy(mViewStrategyType);
}

IBRViewStrategyController* BRController::strategyController() const {
    return mStrategyLink.get();
}

BRViewStrategyType BRController::strategyTypeForKey(const VXExploreKey& key) {
    std::vector<BRViewStrategy*> ordered;
    for (auto& entry : mViewStrategies)
        ordered.push_back(entry.second.get());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](BRViewStrategy* a, BRViewStrategy* b) { return a->matchOrder() < b->matchOrder(); });
    for (BRViewStrategy* strategy : ordered)
        if (strategy->handlesKey(key)) return strategy->type();
    return kBRViewStrategyNone;
}

void BRController::setViewStrategyType(BRViewStrategyType type, bool force) {
    if (type == mViewStrategyType && !force) return;
    const BRViewStrategyType previous = mViewStrategyType;
    if (IBRViewStrategy* old = currentViewStrategy()) old->deactivate();
    mViewStrategyType = type;
    if (IBRViewStrategy* now = currentViewStrategy()) now->activate(previous);
}
