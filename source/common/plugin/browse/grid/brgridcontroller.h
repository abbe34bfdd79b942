#pragma once
// The browse module's main thumbnail grid controller. It sits between the
// browser engine (layout, drawing, mouse and selection) and the browse
// module: it holds the catalog result set the grid shows, runs searches and
// sorts into it, opens containers, keeps items up to date when the catalog
// changes, handles the grid's keys and drops, mirrors every change into the
// grids linked to it (the secondary window's grid), and schedules previews
// for what is on screen (brgridcontrollerpreviews.cpp).
//
// The browse controller (or a chooser's or a test's IBRController) owns it.
//
// Threads: everything runs on the GUI thread except what is marked "any
// thread": preview results and errors, item updates, the visible-key test
// and the result-view readers, which only take the locks below (the results
// lock, the linked-controllers lock, the retry mutex and the base's locks).
//
// Other names some callers use for the same operations (thin aliases,
// listed together at the end of the class):
//   ensureVisibleEverywhere   -> ensureKeyVisible (key, true)
//   addLinkedGridController   -> addLinkedController
//   shareSceneWithLinkedGrids -> updateLinkedScenes
//   groupedJpgKeysFor         -> groupedJpgKeysForRawKeys (the base's alias)
//   exists                    -> resultsContain
//   teardown                  -> shutdownController
//   photoSettingsFlag         -> photoStackSettingsFlag
//   groupedJpgKeys            -> groupedJpgKeysForRawKeys
//   scheduleUpdateForRenderContext -> onLinkedPreviewResized

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QMutex>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "brcontrollerneighbours.h"
#include "brgridcontrollerbase.h"
#include "ibrviewstrategycontroller.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXExploreSearch.h"

class BrowserItem;
class BRModelAdaptor;
class IBRController;
class QKeyEvent;
class QDropEvent;
class TessolBrowserCache;
class TessolBrowserController;
class TessolBrowserControllerScene;
class TessolBrowserModel;
class TessolBrowserRenderContext;
class TessolBrowserTheme;
class TessolGraphicsView;
class VXExploreBaseItem;
class VXExploreResultView;
class VXPreviewSvcEntry;
struct BItemMetadataParams;
struct VXExploreServiceChange;
struct VXPreviewSvcJobResult;

// What the grid tells the filmstrip that follows it, through the filmstrip
// leader. The leader implements it and is made by the factory installed
// with BRGridController::setFilmstripLeaderFactory; without a factory the
// grid has no filmstrip and these calls are skipped. GUI thread.
class IBRGridFilmstripLink {
public:
    virtual ~IBRGridFilmstripLink() = default;
    // The set the filmstrip shows (the leader takes its own reference).
    virtual void setResultView(VXExploreResultView* view) = 0;
    virtual void setActive(bool active) = 0;
    // The filmstrip callbacks (skipped while no filmstrip is registered).
    virtual void refreshFilmstrip() = 0;
    virtual void filmstripImageReady(const VXExploreKey& key) = 0;
    virtual void filmstripItemChanged(const VXExploreKey& key) = 0;
    virtual void filmstripMetadataChanged(const VXExploreKey& key) = 0;
    virtual void filmstripKeyChanged(const VXExploreKey& oldKey, const VXExploreKey& newKey) = 0;
    // The grid lets go of the leader (a reference-counted leader releases
    // its reference here).
    virtual void releaseLink() = 0;
};

// A preview the preview service finished or failed, as the owner forwards
// it (onNewImageReady, onPreviewError).
struct BRGridPreviewInfo {
    VXExploreKey key;
    int32_t jobID = -1;
    uint32_t jobFlags = 0;
    bool cancelled = false;
    QString userRequestID; // "Preflight" for preflight results
    QString presetId;      // the preset the preview was made for (empty: none)
    int32_t serial = 0;
    VXResult errorCode = 0; // 2: the photo standing for a folder failed
    // The preview-service entry of the key (retained while the info lives).
    VXPreviewSvcEntry* entry = nullptr;

    BRGridPreviewInfo() = default;
    BRGridPreviewInfo(const BRGridPreviewInfo& other);
    BRGridPreviewInfo& operator=(const BRGridPreviewInfo& other);
    ~BRGridPreviewInfo();
    // An info from a finished job of the service (the entry is looked up).
    static BRGridPreviewInfo fromJobResult(const VXPreviewSvcJobResult& result, uint32_t jobFlags,
                                           const QString& presetId);
};

// The performance figures of the grid's keys (times in nanoseconds).
struct BRGridPerformanceStats {
    int32_t memoryCacheCount = 0;
    int32_t queuedTasks = 0;
    int64_t totalTime = 0;
    int32_t thumbnailJobs = 0;
    int64_t thumbnailTime = 0;
    double thumbnailAverage = 0;
    int64_t previewTime = 0;
    double previewAverage = 0;
    int64_t compositeTime = 0;
    double compositeAverage = 0;
    int32_t responseAverage = 0;
};

class BRGridController : public BRGridControllerBase, public IBRGridLink {
    Q_OBJECT
public:
    using FilmstripLeaderFactory = std::function<IBRGridFilmstripLink*(
        IBRController* owner, BRModelAdaptor* model, BRGridController* grid)>;
    // Installed once by the filmstrip leader's library (null: no filmstrip).
    static void setFilmstripLeaderFactory(FilmstripLeaderFactory factory);

    // Nothing is connected until initController.
    BRGridController(IBRController* owner, int32_t gridSetting, TessolGraphicsView* view,
                     TessolBrowserModel* model, QObject* parent = nullptr);
    ~BRGridController() override;

    // ---- Engine operations ------------------------------------------------
    void setCellStyle(TessolBrowserTheme* theme) override;
    void scheduleRefreshGrid(int32_t reason) override;
    int32_t updatePreviewCacheHints(bool raise) override;
    void ensureVisibleAfterReinit(bool keepSelection, bool preflight) override;
    VXResult rename(const VXExploreKey& oldKey, const VXExploreKey& newKey, bool flag) override;
    VXResult updateForModelChanges() override;
    bool gridKeysContains(const VXExploreKey& key) const override;
    // 1026 without owner; 1066 while a modal progress runs (the container
    // is current and its search runs once the progress ends).
    VXResult openContainer(const VXExploreKey& key) override;
    void removeKeysFromView(const QList<VXExploreKey>& keys) override;
    // Any thread.
    void scheduleBrowserItemUpdate(const VXExploreKey& key) override;
    void activate() override;
    void deactivate() override;
    void getMetadataActionSelection(const VXExploreKey& key, QList<VXExploreKey>& keys) const override;
    void setBrowserItemMetaData(BrowserItem* item, bool force) override;
    QList<VXExploreKey> allGroupedKeysForPrimaryKey(const VXExploreKey& key) const override;
    QList<VXExploreKey> allSelectedAndGroupedKeys() const override;
    void keyPressed(QKeyEvent* event) override;
    VXResult performSearch() override;
    // The shown search read again: the photos still in it stay selected.
    VXResult refreshSearch();
    void onBrowserItemUpdate(const VXExploreKey& key) override;
    void onBrowserItemMetaDataUpdate(const VXExploreKey& key) override;
    void computeGridExtents() override;
    void updatePositions(bool resized) override;
    void updateItemState() override;
    void scrollBarMovedSelf(int32_t value) override;
    void rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey) override;
    void postScrollingSlot() override;

    // ---- Grid-base operations ---------------------------------------------
    void updateDisplayProfile() override;
    // Any thread: visible here or in a linked grid.
    bool isVisibleKey(const VXExploreKey& key) override;
    void initController(bool shared) override;
    // Releases the filmstrip leader, the result set and the browser cache.
    void shutdownController() override;
    void relayout(bool resetScroll) override;
    void updateCacheSize() override;
    // The result set (no reference added; GUI thread, where it is replaced),
    // null before the first search.
    VXExploreResultView* resultView() override;
    VXExploreKey locationKey() override;
    VXExploreKey viewKey() override { return locationKey(); }
    // Sorts the shown set (flags != 0: rebuild the scene from the whole set).
    void applySort(const VXExploreSortParams& params, int32_t flags) override;
    // The same with its result (0 without a set).
    VXResult sortResults(const VXExploreSortParams& params, bool force);
    void reinitGridAndFilmstrip();
    void scheduleUpdateForName(const VXExploreKey& key, const QString& name);
    VXExploreKey groupedJpgKeyForRawKey(const VXExploreKey& key) override;
    bool photoHasGroupedJpg(const VXExploreKey& key) override;
    bool photoStackSettingsFlag(const VXExploreKey& key) override;
    QList<VXExploreKey> groupedJpgKeysForRawKeys(const QList<VXExploreKey>& keys) override;
    void attachScene(TessolBrowserControllerScene* scene, bool resetScroll) override;
    // A resized image for a linked grid's render context: that grid redraws.
    void onLinkedPreviewResized(const VXExploreKey& key, int32_t serial, const QString& label,
                                TessolBrowserRenderContext* renderContext) override;

    // ---- The grid's own operations ----------------------------------------
    void cancelPreviews();
    // The setting "GroupRawPlusJpg", read each time.
    bool groupRawPlusJpg() const;

    void addLinkedController(TessolBrowserController* controller);
    void removeLinkedController(TessolBrowserController* controller);
    QList<TessolBrowserController*> linkedControllers() const;
    // Adds a catalogued item to the shown set (items catalogued while the
    // grid shows their place).
    VXResult addItem(VXExploreBaseItem* item, bool showInGrid);
    // Adds several catalogued items as addItem does each, with one layout
    // of the grid (an import's copies arrive a group at a time). matched:
    // the owner's search was asked about each of them already (and takes
    // it).
    VXResult addItems(const QList<VXExploreBaseItem*>& items, bool showInGrid, bool matched = false);
    // Where a key of the shown set goes in the grid: after the nearest key
    // before it in the set that the grid shows (-1: not in the set).
    int32_t gridPlaceFor(const VXExploreKey& key) const;
    // The non-empty display profiles of this grid and of every linked grid.
    QSet<QString> displayProfiles() const;
    // Empty key: nothing. here: this grid too, else only the linked ones.
    void ensureKeyVisible(const VXExploreKey& key, bool here);
    void refreshSelectedVisibleItems();
    // Narrows the shown set by a node (null out and 0 without a set).
    VXResult searchInResults(VXExploreSearchNode* node, VXExploreResultView*& out);
    // Any thread.
    QList<VXExploreKey> resultKeys() const;
    VXExploreKey groupedRawKeyForJpgKey(const VXExploreKey& key) const;
    int32_t offlineMatches() const;
    // One catalog change record; handled is set when the grid took it.
    void onCatalogItemChanged(const VXExploreServiceChange& change, bool& handled);
    void showSearch(VXExploreSearchNode* node);
    // Why the shown search could not be run or checked (0: it could). A
    // search that fails leaves the grid empty rather than showing another
    // search's photos as its result; the sentence of searchErrorText says
    // so in the grid. The next search that runs clears it.
    VXResult searchError() const { return mSearchError; }
    // The search ran, but photos since could not be checked against it (a
    // photo added to the shown folder, a rating changed): they are left as
    // they were, and the grid says why.
    void noteSearchCheckFailed(VXResult err);
    // The grid's sentence for searchError (empty for 0).
    QString searchErrorText() const;
    // Runs a search into the grid. 1066 while a modal progress runs: the
    // scene and the set stay, and the search runs again once it ends.
    // keepSelection (a re-read of the shown set): the photos still in it
    // stay selected.
    VXResult search(VXExploreSearchNode* node, VXExploreSearchNode* filterNode, bool keepSelection = false);
    void setSearchNodeAndRefresh(VXExploreSearchNode* node, int32_t reason);
    void rebuildScene();
    // Any thread.
    bool resultsContain(const VXExploreKey& key) const;
    // A search runs (its catalog read, until its set is the grid's scene):
    // photos the catalog adds meanwhile wait for its result. Any thread.
    bool searchRunning() const { return mSearchesRunning.load() > 0; }
    void rekeyIfPresent(const VXExploreKey& oldKey, const VXExploreKey& newKey);
    // A search waits for the catalog with events running, so a newer one
    // (a click meanwhile) may start and finish inside it: the older one
    // then answers superseded and leaves the grid to the newer one's set.
    VXResult runSearch(VXExploreSearchNode* node, VXExploreResultView*& out, bool* superseded);
    VXResult rerunSearch(bool keepSelection);
    void ensureLastSelectedVisibleInLinked();
    void removeKeysFailingFilter(const QList<VXExploreKey>& keys, const BItemMetadataParams& params);
    void removeKeysFailingNode(const QList<VXExploreKey>& keys, const BItemMetadataParams& params,
                               VXExploreSearchNode* node);
    void updateLinkedScenes(bool resetScroll);
    void refreshVisibleItem(const VXExploreKey& key);
    // Albums dropped on an album (or the top level of albums).
    void dropKeysOnAlbum(QDropEvent* event, const QList<VXExploreKey>& keys);
    // Whether a search waits for the modal progress to end.
    bool searchPending() const { return mPendingSearch != nullptr; }
    // The filmstrip leader link (null without one).
    IBRGridFilmstripLink* filmstripLeader() const { return mFilmstrip; }
    int32_t previewMode() const { return mPreviewMode; }
    // The grid's browser cache (the base's, else the one the engine was given).
    TessolBrowserCache* gridCache() const { return gridBrowserCache() ? gridBrowserCache() : browserCache(); }
    // Previews waiting for a render context (any thread).
    void appendPendingImage(const VXExploreKey& key, const QString& presetId);
    void clearPendingImages();
    int32_t pendingImageCount() const;
    // The child container last opened from a container (empty when none).
    void rememberChild(const VXExploreKey& container, const VXExploreKey& child);
    VXExploreKey rememberedChild(const VXExploreKey& container) const;
    // Tests shorten the cancel-previews bound and poll period.
    void setCancelPreviewsTiming(int32_t boundMs, int32_t pollMs) {
        mCancelBoundMs = boundMs;
        mCancelPollMs = pollMs;
    }

    // ---- Preview scheduling (brgridcontrollerpreviews.cpp) ----------------
    // Always false.
    bool preflightAll();
    bool preflightPreviewsNow(int32_t before, int32_t after);
    // The keys a preflight pass would ask for (no containers).
    QList<VXExploreKey> preflightKeys(int32_t before, int32_t after, int32_t* from = nullptr) const;
    // Any thread.
    void onNewImageReady(const BRGridPreviewInfo& info);
    void onPreviewError(const BRGridPreviewInfo& info);
    void clearFolderPreviewPhoto(const VXExploreKey& key);
    void queueResizeForEntry(VXPreviewSvcEntry* entry, const std::string& presetId, bool force);
    // A key's rendering changed (its new serial): the cells of this grid and
    // of the linked grids that show it are renewed (brgridcontrollerthumbnail.cpp).
    // 1005 for an empty key.
    VXResult updateThumbnail(const VXExploreKey& key, int32_t serial);
    // The browse preview mode (1 fast, 2 accurate); the engine's flag of the
    // same name (a bool) stays reachable.
    using TessolBrowserController::setPreviewMode;
    void setPreviewMode(int32_t mode);
    void resetPreviewCaches();
    int32_t removePreviewCacheHints();
    VXResult performanceStats(TessolBrowserController* controller, BRGridPerformanceStats& stats);
    void openLatencyLog();
    // The cache size the grid asks for, in cells (updateCacheSize).
    int32_t cacheCellCount() const { return mCacheCells.load(); }
    // Keys waiting to be placed (any thread).
    QList<VXExploreKey> retryKeys() const;

    // ---- IBRGridLink (the browse controller's view of its grid) ------------
    bool handleCatalogRecord(const VXExploreServiceChange& record) override;
    bool containsKey(const VXExploreKey& key) override { return gridKeysContains(key); }
    int32_t itemCount() override;
    VXExploreKey lastSelectedKey() override;
    VXExploreKey mostSelectedKey() override;
    QList<VXExploreKey> selectedPhotoKeys() override;
    void scheduleMetadataUpdate(const VXExploreKey& key) override { onBrowserItemMetaDataUpdate(key); }
    void moveItem(const VXExploreKey& key, const VXExploreKey& newParent) override;
    void processPreview(const VXExploreKey& key) override;

    // ---- Other names of the same operations --------------------------------
    void ensureVisibleEverywhere(const VXExploreKey& key) { ensureKeyVisible(key, true); }
    void addLinkedGridController(TessolBrowserController* controller) { addLinkedController(controller); }
    void shareSceneWithLinkedGrids(bool resetScroll) { updateLinkedScenes(resetScroll); }
    bool exists(const VXExploreKey& key) const { return resultsContain(key); }
    void teardown() { shutdownController(); }
    bool photoSettingsFlag(const VXExploreKey& key) { return photoStackSettingsFlag(key); }
    QList<VXExploreKey> groupedJpgKeys(const QList<VXExploreKey>& keys) {
        return groupedJpgKeysForRawKeys(keys);
    }
    void scheduleUpdateForRenderContext(const VXExploreKey& key, int32_t serial, const QString& label,
                                        TessolBrowserRenderContext* renderContext) {
        onLinkedPreviewResized(key, serial, label, renderContext);
    }

signals:
    void toggleZoom();
    void rotateClicked(const VXExploreKey& key, bool clockwise);
    void rekeySignal(const VXExploreKey& oldKey, const VXExploreKey& newKey);
    void scheduleUpdateGrid(bool resetScroll);
    void setSelection(const QList<VXExploreKey>& keys, int32_t state);
    void updateBrowserItemFilterSignal(const VXExploreKey& key);
    // A relayout of the update-grid timer ran (tests and benches count them).
    void gridRelaidOut(bool resetScroll);

public slots:
    void onRekey(const VXExploreKey& oldKey, const VXExploreKey& newKey);
    void startUpdateGridTimer(bool resetScroll);
    void updateBrowserItemFilterSlot(const VXExploreKey& key);
    void onSetSelection(const QList<VXExploreKey>& keys, int32_t state);
    void urlsDroppedSlot(QDropEvent* event) override;
    void onBrowserItemMetadataChanged(const VXExploreKey& key, const BItemMetadataParams& params);
    void onRetryRefresh();

private:
    void onUpdateGridTimer();
    void onPendingSearchTimer();
    // Forgets a search kept while a progress ran (a newer one runs).
    void dropPendingSearch();
    // A photo whose data changed while a search runs (nothing otherwise).
    void noteChangedWhileSearching(const VXExploreKey& key);
    // The changed photos the owner's search no longer finds leave the set
    // a search just read, before it is shown; those it finds now and the
    // set lacks join the grid once it is shown.
    void dropStaleResults(const QList<VXExploreKey>& changed);
    // Keys that left the grid for no longer matching leave the shown set
    // too, or a re-sort or rebuild would show them again and a change that
    // makes them match could not bring them back.
    void dropFromResults(const QList<VXExploreKey>& keys);
    // Membership on an update, for a photo the grid does not show: one
    // whose data changed (a rating raised by another view, an undo) may
    // match the shown search now. The keys are asked of the owner's search
    // together once the round of catalog messages is over, and those that
    // match join the grid in their place.
    void considerJoining(const VXExploreKey& key);
    // Whether a photo in the folder `parent` (empty: not known) can be
    // found by the shown search: not when the search is confined to folders
    // that neither are nor (with their sub-folders shown) hold it, whatever
    // its data. Decided once per folder and round of messages.
    bool mayBelongToShownPlace(const VXExploreKey& parent);
    void joinMatchingPhotos();
    // Whether the shown search has rules that a photo's data decides (a
    // filter, a smart album's rules, a text): only then can a change of
    // that data bring a photo into it.
    bool searchDependsOnMetadata();
    void refreshFilmstrip();
    void setFilmstripResultView(VXExploreResultView* view);
    // The successor of the most-selected key among keys leaving the grid
    // (empty when none).
    VXExploreKey successorSelection(const QList<VXExploreKey>& leaving) const;
    // Makes the key the only selected and current one (nothing for an empty key).
    void selectSuccessor(const VXExploreKey& next);
    // After a new scene (which starts unselected): the keys of the selection
    // still shown are selected again, the current one current again, else
    // the first of them in the grid. The change is passed on whenever the
    // grid had a selection (`hadSelection`) and has none now.
    void restoreSelection(const QList<VXExploreKey>& kept, const VXExploreKey& current, bool hadSelection);
    VXResult sceneFromKeys(const QList<VXExploreKey>& keys, TessolBrowserControllerScene** scene);
    void emptyGrid();
    void forEachLinked(const std::function<void(TessolBrowserController*)>& fn) const;
    void queueResizeForController(TessolBrowserController* controller, const VXExploreKey& key,
                                  const QString& presetId);

    // Relayouts are coalesced: one per 500 ms window.
    QTimer mUpdateGridTimer;
    std::atomic<bool> mPendingResetScroll{false};
    VXExploreResultView* mResultView = nullptr; // one reference; under mResultsLock
    mutable QReadWriteLock mResultsLock;
    IBRGridFilmstripLink* mFilmstrip = nullptr;
    std::atomic<int32_t> mPreviewMode{2};
    std::vector<TessolBrowserController*> mLinked; // not owned
    mutable QReadWriteLock mLinkedLock;
    // Keys whose update cannot be placed yet: a set, in arrival order.
    QList<VXExploreKey> mRetryList;
    std::set<VXExploreKey> mRetrySet;
    mutable QMutex mRetryMutex;
    QTimer mRetryTimer;
    // A search asked for while a modal progress ran (one reference each).
    VXExploreSearchNode* mPendingSearch = nullptr;
    VXExploreSearchNode* mPendingFilter = nullptr;
    bool mPendingKeepsSelection = false;
    // The selection when that search was asked for: one made while it
    // waited is the user's (or a restore's) newer choice, and stays.
    QList<VXExploreKey> mPendingSelection;
    VXExploreKey mPendingCurrent;
    QTimer mPendingSearchTimer;
    // Counts the searches begun; GUI thread.
    uint64_t mSearchGeneration = 0;
    // Searches between their start and their scene (nested ones count);
    // changed on the GUI thread.
    std::atomic<int32_t> mSearchesRunning{0};
    std::atomic<int32_t> mCacheCells{0};
    // Where the folder's preflight window began (-1: none): a first screen
    // that settles with fewer cells asks for the ones between as well.
    int32_t mPreflightFrom = -1;
    // Keys that left the search, removed at the next relayout (GUI thread).
    QList<VXExploreKey> mPendingRemovals;
    // Photos not shown whose data changed, to be asked of the search
    // (GUI thread), and whether their check is queued.
    QList<VXExploreKey> mPendingJoins;
    QSet<VXExploreKey> mPendingJoinSet;
    bool mJoinsQueued = false;
    // The folders of this round's changed photos, and whether the shown
    // search can find a photo in each.
    QHash<VXExploreKey, bool> mParentsInPlace;
    bool mParentsRoundQueued = false;
    // What the last search or check failed with, and whether the search
    // itself failed (the grid was emptied) or only a check since.
    VXResult mSearchError = 0;
    bool mSearchRunFailed = false;
    // The catalog's words for it, when it had any.
    QString mSearchErrorWords;
    // The failed search shown as no result, with its sentence.
    void showSearchFailure(VXResult err);
    // Keys whose data changed while the grid's search ran: the set that
    // search shows may have been read before the change.
    QList<VXExploreKey> mRetestAfterSearch;
    // Previews that arrived before any render context asked for a size
    // (key, preset id), under their mutex.
    QList<QPair<VXExploreKey, QString>> mPendingImages;
    mutable QMutex mPendingImagesMutex;
    // For each container, the child container last opened from it.
    QMap<QString, VXExploreKey> mRememberedChild;
    int32_t mCancelBoundMs = 30000;
    int32_t mCancelPollMs = 250;
    bool mInitialised = false;
};
