#pragma once
// The common base of the browse module's thumbnail-grid controllers (the
// main browse grid, the browse chooser's grid, the secondary window's and
// find-similar grids). It extends the browser engine's controller with what
// the browse module needs around a grid:
//  - an owner (IBRController) to which questions and commands go; it may be
//    null, in which case owner steps are skipped;
//  - the list of visible catalog keys (each followed by the key it stands
//    for, e.g. a folder's preview photo or a grouped companion), kept in step
//    while the grid scrolls; it steers the preview service's priorities and
//    the preview-cache hints;
//  - a browser cache of resized previews fed from a queue of resize requests
//    that a 10 ms timer drains (previews are never scaled on the GUI thread);
//  - the configuration of each cell (metadata badges, rotate control, colour
//    label options, drags);
//  - drag reordering in the user sort order;
//  - the running preflight workers and the grid's preflight controller;
//  - optional logging and latency monitoring (diagnostics switches).
//
// GUI thread, except where an operation says "any thread".

#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>
#include <memory>

#include "ibrcontroller.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/browser/TessolBrowserController.h"

struct BItemMetadataParams;
class BRBrowsePreflightController;
class BRGridLatencyMonitor;
class BRItemEditHandler;
class BRModelAdaptor;
class BRPreflightWorker;
class BrowserItem;
class QUndoCommand;
struct TessolBrowserLabelOptions;
class TessolBrowserCache;
class TessolBrowserModel;
class TessolBrowserModelItem;
class TessolBrowserRenderContext;
class TessolGraphicsView;
class VXExploreResultView;
class VXExploreService;
class VXConfig;
class VXExploreSortParams;
class VXPreviewSvcEntry;
class VXPreviewSvcParams;

// Counts of a key list as the grid's commands need them.
struct BRGridKeyTypeCounts {
    int32_t photos = 0;
    int32_t folders = 0;
    int32_t photoshopFiles = 0;
    int32_t inExtras = 0;
};

class BRGridControllerBase : public TessolBrowserController, public CBaseCore {
    Q_OBJECT
public:
    // Job flags of preview-service requests the grid tells apart.
    static constexpr uint32_t kJobFlagThumbnail = 0x8;
    // Job priorities by visibility and kind.
    static constexpr int32_t kPriorityVisibleThumbnail = 120;
    static constexpr int32_t kPriorityThumbnail = 100;
    static constexpr int32_t kPriorityVisiblePreview = 20;
    static constexpr int32_t kPriorityPreview = 10;
    // The user's own order (drag reordering switches to it).
    static constexpr int32_t kSortTypeUser = 8;
    // Timer periods (ms).
    static constexpr int32_t kPreviewQualityPeriodMs = 10;
    static constexpr int32_t kReorderPeriodMs = 100;
    static constexpr int32_t kUpdatePeriodMs = 100;

    // The engine runs in its grid mode; gridSetting is kept for subclasses.
    // Subclasses call initController once after construction.
    BRGridControllerBase(IBRController* owner, int32_t gridSetting, TessolGraphicsView* view,
                         TessolBrowserModel* model, QObject* parent);
    // Deletes the preflight controller (cancelling and draining its
    // batches), stops the preflight workers, releases the catalog service
    // and frees the latency monitor. Subclasses release the browser cache in
    // shutdownController.
    ~BRGridControllerBase() override;

    IBRController* owner() const { return mOwner; }
    void setOwner(IBRController* owner) { mOwner = owner; }
    // The engine model as the browse model (null for another model).
    BRModelAdaptor* browseModel() const;
    VXExploreService* catalogService() const { return mCatalogService; }
    BRBrowsePreflightController* preflightController() const { return mPreflightController; }
    BRItemEditHandler* itemEditHandler() const { return mItemEditHandler; }

    // --- Engine steps the base overrides -------------------------------
    int32_t updatePreviewCacheHints(bool raise) override;
    void finishItemInit(BrowserItem* item, TessolBrowserModelItem* modelItem) override;
    void loadMetadataOptions() override;
    VXResult updateForModelChanges() override;
    // Hides the engine's: nothing when the count is the current one, else
    // the engine's and then updateCacheSize.
    void setNumColumns(int32_t columns) override;
    void activate() override;
    void deactivate() override;
    void setBrowserItemMetaData(BrowserItem* item, bool redraw) override;
    void updatePositions(bool resized) override;
    void configureBrowserItem(BrowserItem* item, TessolBrowserModelItem* modelItem) override;
    void scrollBarMovedSelf(int32_t value) override;
    void rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey) override;
    // Shows the scene (selection not kept) and lays the grid out again.
    void attachScene(TessolBrowserControllerScene* scene, bool resetScroll) override;
    // Under the layout mutex: columns, scroll reset when asked, a latency
    // measurement per shown key (with a monitor), the engine's layout.
    void relayout(bool resetScroll) override;

    // --- The base's own steps, in order ----------------------------------
    // 1: the display profile of the monitor that shows the view.
    virtual void updateDisplayProfile();
    // 2: whether the key is among the visible keys (any thread; the list is
    // refreshed first on the GUI thread when the model says it is stale).
    virtual bool isVisibleKey(const VXExploreKey& key);
    // Whether a key is among those the grid wants first (its current
    // priority list: the keys in view). Any thread.
    virtual bool isPriorityKey(const VXExploreKey& key) { return isVisibleKey(key); }
    // 3: an in-place edit of items: the owner's editMetadataAndRefresh
    // (1025 without owner).
    virtual VXResult onItemsEdited(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit,
                                   bool refresh);
    // 4: 0 for an empty list, else the owner's rotate (1025 without owner).
    virtual VXResult rotateKeys(const QList<VXExploreKey>& keys, int32_t direction);
    // 5: the selection (shared: the shared one), the metadata options, the
    // item-order connection, a new browser cache given to the model.
    virtual void initController(bool shared);
    // 6: subclasses release what they hold (the browser cache among it).
    virtual void shutdownController() {}
    // 7: see relayout above (the engine's slot).
    // 8 to 11.
    void updateCacheSize() override = 0;
    virtual VXExploreResultView* resultView() = 0;
    // The catalog key of the grid's location.
    virtual VXExploreKey viewKey() = 0;
    virtual void applySort(const VXExploreSortParams& params, int32_t flags) = 0;
    // 12
    virtual void resetGrid() {}
    // 13: the owner's client id, -1 without owner.
    virtual int32_t previewSvcClientID();
    // 14: a resized image for this grid's own render context is ready.
    virtual void onPreviewResized(const VXExploreKey& key, const QString& label);
    // 15 to 18: grouped RAW and JPEG pairs and photo settings.
    virtual VXExploreKey groupedJpgKeyForRawKey(const VXExploreKey& key);
    virtual bool photoHasGroupedJpg(const VXExploreKey& key) = 0;
    virtual bool photoStackSettingsFlag(const VXExploreKey& key) = 0;
    virtual QList<VXExploreKey> groupedJpgKeysForRawKeys(const QList<VXExploreKey>& keys) = 0;
    // 19 is attachScene above. 20: items dropped between others.
    // 21: a resized image for another render context (a linked grid).
    virtual void onLinkedPreviewResized(const VXExploreKey& key, int32_t serial, const QString& label,
                                        TessolBrowserRenderContext* renderContext);
    // 22: last change to an item's metadata record before it is set.
    virtual void adjustItemMetadata(BItemMetadataParams& params, const VXExploreKey& key);
    // The key of the owner's current view location (empty when none).
    virtual VXExploreKey locationKey();

    // --- Operations for subclasses and other subsystems ------------------
    // Any thread: a resize of the key's preview (settings id) at the next
    // drain.
    void queueResizeRequest(const VXExploreKey& key, const QString& settingsId);
    int32_t pendingResizeRequests() const;
    void enableReorderTimer();
    void startReorderTimer();
    void stopReorderTimer();
    void setUpdateTimerEnabled(bool enabled);
    bool reorderTimerActive() const { return mReorderTimer.isActive(); }
    bool updateTimerActive() const { return mUpdateTimer.isActive(); }
    bool previewQualityTimerActive() const { return mPreviewQualityTimer.isActive(); }
    // References the new cache, releases the old one, installs the resize
    // callback when asked and gives the cache to the model.
    void setBrowserCache(TessolBrowserCache* cache, bool withCallback);
    TessolBrowserCache* gridBrowserCache() const { return mBrowserCache; }
    // Any thread.
    QList<VXExploreKey> visibleKeysCopy() const;
    VXResult updateItemIfVisible(const VXExploreKey& key);
    // Re-reads an item's labels under the layout mutex.
    void updateItemText(BrowserItem* item);
    // Whether a shown item lies on the volume of the key's path.
    bool sceneHasItemOnVolumeOf(const VXExploreKey& key);
    void countKeyTypes(const QList<VXExploreKey>& keys, int32_t* photos, int32_t* folders,
                       int32_t* photoshopFiles, int32_t* inExtras);
    // Raises or lowers the preview-cache priority of the keys.
    VXResult cacheHintsForKeys(const QList<VXExploreKey>& keys, bool raise);
    // The visible list becomes the engine's visible keys, each preceded by
    // the key it stands for. Never while the visible-key lock is held.
    void refreshVisibleKeys();
    // The priority the grid gives a preview job (visible first, thumbnails
    // above larger previews).
    static int32_t jobPriorityFor(bool visible, uint32_t jobFlags);

    // --- Preflight workers -------------------------------------------------
    // Starts a worker for the keys on the global pool and lists it.
    BRPreflightWorker* startPreflightWorker(const QList<VXExploreKey>& keys);
    // Lists a worker a subclass started itself.
    void trackPreflightWorker(BRPreflightWorker* worker);
    // Called by an ending worker on its pool thread.
    void removePreflightWorker(BRPreflightWorker* worker);
    // Cancels every listed worker and waits (on a condition, not spinning)
    // until all have removed themselves; then clears the model's
    // preflight-active flag and resumes its previews.
    void stopPreflightWorkers();
    int32_t runningPreflightWorkers() const;

    // Keys whose cells wait for their metadata (not catalogued yet); the
    // update timer fills them again.
    QList<VXExploreKey> pendingUpdates() const;

    // --- Item options ---------------------------------------------------------
    void setShowMetadataControls(bool on) { mShowMetadataControls = on; }
    bool showMetadataControls() const { return mShowMetadataControls; }
    void setShowRotateControl(bool on) { mShowRotateControl = on; }
    bool showRotateControl() const { return mShowRotateControl; }
    void setEnableDrags(bool on) {
        mEnableDrags = on;
        TessolBrowserController::setEnableDrags(on);
    }
    bool enableDrags() const { return mEnableDrags; }
    int32_t scrollingControlsOption() const { return mScrollingControlsOption; }
    const QList<QPair<QString, QString>>& labelMenuItems() const { return mLabelMenuItems; }
    const QMap<QString, QColor>& labelColours() const { return mLabelColours; }

    // --- Diagnostics ---------------------------------------------------------
    void setLoggingLevel(int32_t level);
    int32_t loggingLevel() const { return mLoggingLevel.load(); }
    // Reads the "browse" switches: logging (engine log level 3) and the
    // latency monitor (created and given to the model, or freed).
    void readDebugOptions(const VXConfig* config);
    BRGridLatencyMonitor* latencyMonitor() const { return mLatencyMonitor.get(); }

    // Other names of the same operations.
    bool isKeyVisible(const VXExploreKey& key) { return isVisibleKey(key); }
    QList<VXExploreKey> groupedJpgKeysFor(const QList<VXExploreKey>& keys) {
        return groupedJpgKeysForRawKeys(keys);
    }

public slots:
    // The scroll-wheel mode stored under "ScrollingControls" (the values of
    // SXScrollingControlsOption; 0: none).
    void setScrollingControlsOption(int32_t option);
    // Items dropped before (or after) the target: the user order, one
    // undoable command.
    virtual void onBrowserItemOrderChange(const QList<VXExploreKey>& keys, const VXExploreKey& target,
                                          bool before);
    void onPreviewQualityTimer();
    void onReorderTimer();
    void onUpdateTimer();

protected:
    // The browser cache's callback (the cache's thread): drops stale
    // results, marks the latency stage and tells the right grid.
    void handleResizeReady(const VXExploreKey& key, int32_t serial, const QString& label,
                           TessolBrowserRenderContext* renderContext);
    // Queues the entry's preview for every size the render context wants.
    void queueResize(VXPreviewSvcEntry* entry, const VXExploreKey& key, const QString& settingsId,
                     const QString& displayProfile, TessolBrowserRenderContext* renderContext);
    // What a photo's cell shows of its metadata; 1016 when the model has
    // none yet.
    VXResult fillItemMetadata(const VXExploreKey& key, BItemMetadataParams& params);
    // The label options handed to items.
    void onLabelOptions(BrowserItem* item);
    TessolBrowserLabelOptions labelOptions() const;
    // The undoable reorder of dropped items (null: it cannot be prepared,
    // and nothing changes). after: the keys go after the target;
    // switchesSort: the grid was in another order; descending: the order's
    // direction. The base has none (1025, logged once).
    virtual QUndoCommand* createItemOrderCommand(const QList<VXExploreKey>& keys, const VXExploreKey& target,
                                                 bool after, bool switchesSort, bool descending);
    bool logging() const { return mLoggingLevel.load() > 0; }
    QMutex& layoutMutex() { return mLayoutMutex; }

private:
    struct ResizeRequest {
        VXExploreKey key;
        QString settingsId;
    };
    // Moves the visible window (a layout or a scroll): the old keys become
    // purgeable and lose cache priority, the engine step runs, the new keys
    // are ranked at the preview service, gain priority and are pinned.
    // scrolled: a scroll (not a layout) moves it, and the cells that left
    // withdraw their waiting requests.
    template <typename Step> void moveVisibleWindow(bool scrolled, Step&& step);
    bool jobPriority(VXPreviewSvcParams* params, int32_t& priority) const;

    IBRController* mOwner = nullptr;
    std::atomic<int32_t> mLoggingLevel{0};
    VXExploreService* mCatalogService = nullptr;
    mutable QReadWriteLock mVisibleKeysLock;
    QList<VXExploreKey> mVisibleKeys;
    TessolBrowserCache* mBrowserCache = nullptr;
    QTimer mReorderTimer;
    bool mReorderTimerEnabled = false;
    QTimer mUpdateTimer;
    bool mUpdateTimerEnabled = false;
    std::unique_ptr<BRGridLatencyMonitor> mLatencyMonitor;
    // The monitor and the cache pointer are read by the browser cache's
    // callback on its own thread while the GUI thread may replace them.
    mutable QReadWriteLock mCallbackLock;
    BRBrowsePreflightController* mPreflightController = nullptr;
    QList<ResizeRequest> mResizeRequests;
    mutable QMutex mResizeRequestsMutex;
    int32_t mScrollingControlsOption = 0;
    bool mShowMetadataControls = true;
    bool mShowRotateControl = true;
    bool mEnableDrags = true;
    QTimer mPreviewQualityTimer; // runs only while resize requests wait
    bool mActive = false;
    QList<BRPreflightWorker*> mPreflightWorkers;
    mutable QMutex mPreflightWorkersMutex;
    QWaitCondition mPreflightWorkersGone;
    QList<QPair<QString, QString>> mLabelMenuItems;
    QList<QKeySequence> mLabelShortcuts;
    QList<QIcon> mLabelIcons;
    QMap<QString, QColor> mLabelColours;
    QMutex mLayoutMutex;
    BRItemEditHandler* mItemEditHandler = nullptr;
    QMap<VXExploreKey, bool> mPendingMetadata;
    mutable QMutex mPendingMetadataMutex;
    // Set while the base itself moves the visible window, so the engine's
    // own hint call inside it is not counted twice.
    bool mMovingWindow = false;
};
