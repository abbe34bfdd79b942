#pragma once
// The browser engine's controller: it drives a graphics view over a model.
// It holds the grid's keys in order (from a scene the model builds for a
// container), lays the cells out, keeps BrowserItems only for the visible
// cells plus a margin of rows (recycling them while the user scrolls, so a
// folder of any size costs a bounded number of items), draws each cell with
// its browser theme from the model's image, overlay and labels, keeps the
// selection (mouse and keys), and redraws a cell when the model or the
// resized-image cache says it changed.
//
// It is usable alone (the plain controller over any model) and is the base
// of the browse module's grid controllers, which override the virtual steps.
// GUI thread only, except visibleKeys and isKeyVisible, which take the
// visible-key lock and may be called from workers.

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QReadWriteLock>
#include <QSize>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/browser/BItemMetadataParams.h"
#include "vx/widgets/browser/TessolBrowserLayout.h"
#include "vx/widgets/browser/TessolBrowserModel.h"
#include "vx/widgets/browser/TessolBrowserRenderContext.h"
#include "vx/widgets/browser/TessolBrowserSelection.h"
#include "vx/widgets/browser/TessolSharedSelection.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"
#include "vx/widgets/browser/TessolFileOpMsg.h"

class BrowserItem;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QGraphicsScene;
class QMenu;
class QMimeData;
class QKeyEvent;
class QPainter;
class TessolBrowserCache;
class TessolBrowserItemEditHandler;
class TessolBrowserTheme;
class TessolGraphicsView;

// What a drop on a grid would do (peekDropType).
enum TessolDropType : int32_t {
    // Nothing the grid takes (no keys, no local files, refused).
    kTessolDropNone = 0,
    // Cells of this grid dropped between others: a new user order
    // (browserItemOrderChange).
    kTessolDropItemOrder = 1,
    // Local files dropped on a folder cell or the grid's own folder: a copy
    // or move (browserDropSignal).
    kTessolDropFiles = 2,
    // Catalog keys without files (albums, keys of another view): the
    // grid's owner decides; the engine takes no action.
    kTessolDropKeys = 3,
    // Files onto a container that is not a folder on disk (an album): the
    // grid's owner decides; the engine takes no action.
    kTessolDropOther = 4,
    // Keyword paths (kTessolKeywordMimeTypeId) onto a photo's cell
    // (keywordDropped).
    kTessolDropKeyword = 5,
};

class TessolBrowserController : public QObject {
    Q_OBJECT
public:
    // Rows of items kept above and below the visible ones.
    static constexpr int32_t kMarginRows = 2;

    // engineType and gridSetting are kept for subclasses (the grid kinds and
    // the user's last grid setting).
    TessolBrowserController(TessolGraphicsView* view, TessolBrowserModel* model, int32_t engineType = 0,
                            int32_t gridSetting = 0, QObject* parent = nullptr);
    ~TessolBrowserController() override;

    TessolGraphicsView* view() const { return mView; }
    TessolBrowserModel* model() const { return mModel; }
    QGraphicsScene* scene() const { return mScene; }
    TessolBrowserRenderContext* renderContext() const { return mRenderContext.get(); }
    int32_t engineType() const { return mEngineType; }
    int32_t gridSetting() const { return mGridSetting; }

    // The resized-image cache the controller listens to (retained).
    TessolBrowserCache* browserCache() const { return mCache; }
    void setBrowserCache(TessolBrowserCache* cache);
    // The theme that draws the cells (retained; null: the default theme).
    virtual void setCellStyle(TessolBrowserTheme* theme);
    TessolBrowserTheme* cellStyle() const { return mTheme; }
    QString displayProfile() const { return mRenderContext->displayProfile(); }
    void setDisplayProfile(const QString& profile);

    virtual void activate();
    virtual void deactivate();
    void setLogLevel(int32_t level) { mLogLevel = level; }
    int32_t logLevel() const { return mLogLevel; }

    // Contents.
    // Asks the model for the container's scene and shows it; the model's
    // result (the grid is unchanged on a failure).
    virtual VXResult openContainer(const VXExploreKey& key);
    VXExploreKey currentContainer() const { return mContainer; }
    void setCurrentContainer(const VXExploreKey& key) { mContainer = key; }
    // Shows the scene's items (the scene is read, not kept); null empties
    // the grid. The selection is cleared.
    virtual void attachScene(TessolBrowserControllerScene* scene, bool keepSelection = false);
    void setScene(TessolBrowserControllerScene* scene) { attachScene(scene, false); }
    void setKeys(const QList<VXExploreKey>& keys, bool keepSelection = false);
    // The number of cells (keys) in the grid.
    int32_t itemCount() const { return int32_t(mKeys.size()); }
    // The scene's model item at a position (null for a key added alone).
    TessolBrowserModelItem* modelItemAt(int32_t index) const;
    QList<VXExploreKey> keys() const;
    QList<VXExploreKey> sortedKeys() const { return keys(); }
    int32_t gridKeysCount() const { return int32_t(mKeys.size()); }
    virtual bool gridKeysContains(const VXExploreKey& key) const;
    // The key's position in the grid, -1 when absent.
    int32_t getGridItemPosition(const VXExploreKey& key) const;
    VXExploreKey keyAt(int32_t index) const;
    // Inserts a key at a position (clamped; -1: the end); false when the
    // grid already holds it or the key is empty.
    bool addKey(const VXExploreKey& key, int32_t index = -1);
    // Inserts several keys in this order with one layout, each at the
    // position placeOf gives for it once the keys before it are in (-1:
    // the end); keys held already or empty are left out. How many went in.
    int32_t addKeys(const QList<VXExploreKey>& keys,
                    const std::function<int32_t(const VXExploreKey&)>& placeOf);
    virtual void removeKeysFromView(const QList<VXExploreKey>& keys);
    // Replaces a key in place; the result code (kVXErrBadArgument when the
    // new key is already shown or empty, 1016 when the old one is absent).
    virtual VXResult rename(const VXExploreKey& oldKey, const VXExploreKey& newKey, bool flag);
    virtual void rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey);

    // Layout.
    QSize cellSize() const { return mLayout.cellSize(); }
    // The size a cell's picture is drawn at (the cell less the theme's
    // padding and label line): the size models are asked for, so that cached
    // images are drawn without scaling.
    QSize imageSize() const { return mImageSize; }
    void setCellSize(const QSize& size);
    // 0: as many as fit.
    virtual void setNumColumns(int32_t columns);
    // The column count asked for (the slider's), else the columns the width
    // holds; a view too narrow for the count asked shows fewer
    // (layout().columns()) until it widens.
    int32_t numColumns() const {
        return mLayout.fixedColumns() > 0 ? mLayout.fixedColumns() : mLayout.columns();
    }
    void setSpacing(int32_t spacing);
    const TessolBrowserLayout& layout() const { return mLayout; }
    // Rows that fill the view's width (TessolBrowserLayout::setFillRows).
    void setFillRows(bool on);
    // Recomputes the geometry after a size or count change; resetScroll
    // returns to the top.
    virtual void relayout(bool resetScroll);
    void updateGrid(bool resetScroll) { relayout(resetScroll); }
    // The column count for the view's width now.
    int32_t computeRowCols();
    void resetScrollBarValue();
    // False while the user scrolls fast (a jump of more than a screen
    // within moments): items then skip their metadata until it slows.
    bool slowScrolling() const { return !mFastScrolling; }
    virtual void updatePositions(bool force);
    // Lays the grid out again soon (once for any number of calls before the
    // event loop runs); the value is kept for subclasses.
    virtual void scheduleRefreshGrid(int32_t reason);
    // Drops every bound item and lays the grid out again.
    void reinitGrid();
    // After the grid was rebuilt: brings the current cell back into view
    // (keepSelection), else the first visible key. preflight is for
    // subclasses that prepare previews ahead.
    virtual void ensureVisibleAfterReinit(bool keepSelection, bool preflight);
    // The scene's extent from the layout.
    virtual void computeGridExtents();
    // Redraws the whole grid.
    void updateView();

    // Visible cells.
    QList<VXExploreKey> visibleKeys() const;
    bool isKeyVisible(const VXExploreKey& key) const;
    // First and last visible position (last < first when none).
    void visibleRange(int32_t* first, int32_t* last) const;
    // Rebinds items to the cells around the viewport (the view calls it
    // after a scroll or a resize).
    void updateViewportItems();
    virtual void scrollBarMovedSelf(int32_t value);
    // How many BrowserItems exist, and how many are bound to a key.
    int32_t browserItemCount() const { return int32_t(mItems.size()); }
    int32_t liveItemCount() const;
    BrowserItem* browserItemForKey(const VXExploreKey& key) const;
    // The item bound to a grid position, null when none is.
    BrowserItem* browserItemAt(int32_t index) const;
    // The key's cell in viewport coordinates (a null point when absent).
    QPointF browserItemViewportPosition(const VXExploreKey& key) const;
    // Scrolls the least needed so the key's cell is visible.
    void ensureItemVisible(const VXExploreKey& key);
    // Scrolls so the key's cell stands `y` pixels below the viewport's top.
    void scrollItemToTopOffset(const VXExploreKey& key, int32_t y);

    // Hooks the controller calls for subclasses that keep previews: the
    // visible keys changed (raise: they come first now), and the cell size
    // or column count changed. The base does nothing (0).
    virtual int32_t updatePreviewCacheHints(bool raise);
    virtual void updateCacheSize();
    // The model's data changed as a whole: every shown cell reads its
    // labels again and is redrawn.
    virtual VXResult updateForModelChanges();
    // Runs the current search again; the base reopens the current
    // container.
    virtual VXResult performSearch();

    // Items.
    // A new BrowserItem: the base binds it to the controller and its
    // selection.
    virtual void finishItemInit(BrowserItem* item, TessolBrowserModelItem* modelItem);
    // An item bound to a cell (also a recycled one): the base hides the
    // rotate control and, unless the user scrolls fast, reads its metadata.
    virtual void configureBrowserItem(BrowserItem* item, TessolBrowserModelItem* modelItem);
    // Reads the options the items' metadata controls offer (at activation).
    virtual void loadMetadataOptions() {}
    // Fast scrolling ended and the shown items were configured again.
    virtual void postScrollingSlot() {}
    // Shows or hides a shown cell's controls again (its key's type or
    // state changed): the cell's position joins the pending item-state list,
    // which updateItemState works off soon (once for any number of calls).
    virtual void scheduleUpdateControlVisibility(const VXExploreKey& key);
    // Works off the pending item-state list: the base redraws each bound
    // cell in it; subclasses configure the items again.
    virtual void updateItemState();
    // Grid positions waiting for updateItemState (taken: the list empties).
    QList<int32_t> takePendingItemStates();
    // While a subclass's item-state pass re-reads the items it works off,
    // the re-read's own request to refresh their controls is that same pass
    // and is not queued again: without this the pass would start itself
    // once per event-loop turn for as long as the folder is shown.
    class ItemStatePass {
    public:
        explicit ItemStatePass(TessolBrowserController* c) : mController(c), mOuter(!c->mInItemStatePass) {
            c->mInItemStatePass = true;
        }
        ~ItemStatePass() {
            if (mOuter) mController->mInItemStatePass = false;
        }
        ItemStatePass(const ItemStatePass&) = delete;
        ItemStatePass& operator=(const ItemStatePass&) = delete;

    private:
        TessolBrowserController* mController;
        bool mOuter;
    };
    bool itemStateTimerActive() const { return mItemStateTimer.isActive(); }
    // Grid positions bound while the user scrolled fast (their metadata was
    // skipped); emptied when the scrolling settles, after postScrollingSlot.
    QList<int32_t> pendingItemIndices() const { return mPendingItems; }
    void clearPendingItemIndices() { mPendingItems.clear(); }
    // True while items are being bound to cells (updatePositions).
    bool isUpdatingPositions() const { return mUpdatingPositions; }
    void setEditHandler(TessolBrowserItemEditHandler* handler);
    TessolBrowserItemEditHandler* editHandler() const { return mEditHandler; }
    // Re-reads one shown cell's labels (metadata changed).
    void updateItemMetaData(const VXExploreKey& key);
    virtual void setBrowserItemMetaData(BrowserItem* item, bool force);
    virtual void onBrowserItemMetaDataUpdate(const VXExploreKey& key);
    void scheduleBrowserItemMetaDataUpdate(const VXExploreKey& key) { onBrowserItemMetaDataUpdate(key); }
    // Redraws the key's cell when it is shown.
    void browserItemUpdate(const VXExploreKey& key);
    virtual void scheduleBrowserItemUpdate(const VXExploreKey& key);
    virtual void onBrowserItemUpdate(const VXExploreKey& key);
    // The image the key's cell shows now (the model's answer; containers
    // their preview photo, else the model's image).
    QImage imageForKey(const VXExploreKey& key) const;
    // Draws one cell (BrowserItem::paint calls it).
    void paintItem(QPainter* painter, BrowserItem* item);
    // A developer aid: each cell shows its place in the grid (its
    // identifier) in its top-left corner.
    void setShowCellID(bool show);
    bool showCellID() const { return mShowCellID; }

    // Selection.
    // Selects (state true) or deselects one key; flags 1 also makes it the
    // current (most-selected) key.
    void selectBrowseItem(const VXExploreKey& key, bool state, int32_t flags);
    void selectBrowseItems(const QList<VXExploreKey>& keys, bool state, int32_t flags);
    void clearSelectedBrowseItems(bool notify);
    void selectAllBrowseItems();
    QList<VXExploreKey> selectionKeys() const;
    QList<VXExploreKey> sortedSelectionKeys() const { return selectionKeys(); }
    int32_t browserSelectionCount() const { return mSelection.selectedCount(); }
    bool isSelected(const VXExploreKey& key) const;
    VXExploreKey mostSelectedKey() const;
    VXExploreKey lastSelectedKey() const { return mostSelectedKey(); }
    // The keys a command acts on (the base: the selection; subclasses add
    // grouped companions).
    virtual QList<VXExploreKey> supportedSelectionKeys(bool all) const;
    virtual QList<VXExploreKey> allGroupedKeysForPrimaryKey(const VXExploreKey& key) const;
    virtual QList<VXExploreKey> allSelectedAndGroupedKeys() const;
    // The keys a metadata action on `key` targets: the selection when the
    // key is in it, else the key alone.
    virtual void getMetadataActionSelection(const VXExploreKey& key, QList<VXExploreKey>& keys) const;
    bool selectNextBrowseItem();
    bool selectPreviousBrowseItem();
    // A click on a cell (BrowserItem passes mouse presses on).
    void itemClicked(int32_t index, Qt::KeyboardModifiers modifiers);
    // A plain click on a cell ended without a drag (BrowserItem passes the
    // release on): itemClickCompleted is emitted with the cell's key.
    void itemClickReleased(int32_t index);
    void itemDoubleClicked(int32_t index);
    // A change of the selection's size by delta (new count - old count) is
    // made only when the policy answers true (no policy: always); a refused
    // change leaves the selection as it was.
    void setSelectionChangePolicy(std::function<bool(int32_t)> policy) {
        mSelectionPolicy = std::move(policy);
    }
    // A right click on the view (global position): the base emits
    // rightClickSignal, with Shift held too; strips that take no menu
    // override them.
    virtual void rightClickSlot(const QPoint& globalPos);
    virtual void shiftRightClickSlot(const QPoint& globalPos);
    // Arrows, Page Up/Down, Home/End (Shift extends), Ctrl+A, Return.
    virtual void keyPressed(QKeyEvent* event);
    // Opens the most-selected key (Return, double click).
    virtual void handleOpenAction();

    // Drags and drops.
    // A drag from a grid carries the keys (TessolKeyMimeType), the local
    // files of the keys that have one (URLs), and which grid it left
    // (kSourceMimeType), so a drop on the same grid is told apart.
    static constexpr const char* kSourceMimeType = "application/x-scalora-browser-source";
    // Cells can be dragged (default on).
    void setEnableDrags(bool on);
    bool dragsEnabled() const { return mDragsEnabled; }
    // Cells dropped between others reorder the grid (default on).
    void setEnableCustomSortOrder(bool on) { mCustomSortOrder = on; }
    bool customSortOrderEnabled() const { return mCustomSortOrder; }
    // The grid takes drops at all (the view accepts them; default off).
    void setEngineDropHandling(bool on);
    bool engineDropHandling() const { return mEngineDrops; }
    // The keys a drag from the cell at index carries: the selection in
    // grid order when the cell is selected, else the cell's key alone.
    QList<VXExploreKey> dragKeysForIndex(int32_t index) const;
    // The drag data for keys (the caller owns it); null for no keys.
    QMimeData* mimeDataForKeys(const QList<VXExploreKey>& keys) const;
    // Starts a drag of the cell at index (the item calls it when the mouse
    // moved far enough with the button down). Runs the drag's own loop.
    virtual void startDrag(int32_t index);
    // What dropping data at a viewport position would do (TessolDropType).
    int32_t peekDropType(const QMimeData* data, const QPointF& viewportPos) const;
    int32_t peekDropType(QDropEvent* event) const;
    // Where cells dropped at a viewport position go: before or after the
    // target key (false when the grid is empty).
    bool dropTargetAt(const QPointF& viewportPos, VXExploreKey* target, bool* before) const;
    // The folder a drop at a viewport position lands in: the container
    // cell under it, else the grid's current container (may be empty).
    VXExploreKey dropContainerAt(const QPointF& viewportPos) const;
    // The file operation a drop asks for (copy; move with Shift). False
    // when the drop is refused: no local files, no target folder, a folder
    // onto itself or into its own sub-folder, or a move of files already
    // in the target folder.
    bool buildDropMessage(const QMimeData* data, const QPointF& viewportPos, Qt::KeyboardModifiers modifiers,
                          TessolFileOpMsg* message) const;
    // The view passes its drag events on.
    virtual void dragEnterEvent(QDragEnterEvent* event);
    virtual void dragMoveEvent(QDragMoveEvent* event);
    virtual void dragLeaveEvent(QDragLeaveEvent* event);
    // The engine's own handling of a drop: a reorder (type 1) or a file
    // operation (type 2); anything else is ignored. True when taken.
    bool handleEngineDrop(QDropEvent* event);
    // Where the drop indicator stands (-1: none): the gap before that
    // position.
    int32_t dropIndicatorIndex() const { return mDropIndicator; }

    // In-place edits of cells (rating, like, label, rotate).
    // A cell's control was clicked (BrowserItem calls it).
    virtual void itemControlClicked(BrowserItem* item, int32_t control, const QPoint& screenPos);
    // Applies a metadata edit to the key (the selection when the key is
    // in it, getMetadataActionSelection) through the edit handler; on
    // success the shown cells take the new values and
    // browserItemMetadataChanged is emitted per key. 1026 without a
    // handler; the handler's failure leaves the cells as they were.
    VXResult applyItemMetadata(const VXExploreKey& key, const BItemMetadataParams& edit);
    // A picker's check box: sets the mark of the selection when it holds
    // the cell, else of the cell, through the edit handler; the cells
    // follow when the handler took it.
    VXResult setCheckedFromCell(const VXExploreKey& key, bool checked);
    // After an edit made elsewhere: the shown cells of the keys take the
    // edit's values; with notify, browserItemMetadataChanged is emitted
    // per key (so an owner can drop what no longer matches its search).
    void updateItemsMetadata(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit, bool notify);
    // The colour label at index of the cell's label options (0: none).
    VXResult applyItemLabel(const VXExploreKey& key, int32_t labelIndex);
    // Rotates the key (with the selection when the key is in it).
    VXResult rotateItem(const VXExploreKey& key, bool clockwise);
    // The label menu of a cell (shown by a click on its label control);
    // null when none is open.
    QMenu* labelMenu() const;

    // Operations the owners of a grid use after file operations.
    // Rebuilds the grid soon (once for any number of calls).
    void scheduleReinitGrid();
    // The model's contents changed: the current container is read again
    // (keeping the selection).
    virtual void modelUpdatedSlot();
    // A file moved on disk: its key in the grid follows when the model
    // knows the new path (1016 when the old path is not shown).
    VXResult updateModelMapPath(const VXQtPath& oldPath, const VXQtPath& newPath);
    // Before keys disappear: the selection moves to the first cell after
    // the last of them that stays (else the one before the first).
    void advanceSelectionAfterItemRemoval(const QList<VXExploreKey>& keys);
    // Deselects one key; true when the selection changed (notify: emit
    // browseItemSelectionChanged).
    bool deselectBrowseItem(const VXExploreKey& key, bool notify);
    void deselectMostSelected();
    void emitSelectionChanged() { notifySelectionChanged(); }

    // ---- Shared selection ---------------------------------------------------
    // Follows (and leads) the selection shared by the grids over one model;
    // null leaves it. On attaching, the grid takes the shared selection.
    void setSharedSelection(VXSharedSelection* selection);
    // The selection object the grid follows (null: its own alone).
    IVXSharedSelection* selectionObject() const;
    VXSharedSelection* sharedSelection() const { return mSharedSelection; }
    // Called by the shared selection: the grid selects the keys it shows
    // and redraws, announcing nothing itself.
    void applySharedSelection(const QList<VXExploreKey>& keys, const VXExploreKey& current);
    // The shared selection is going away.
    void forgetSharedSelection(VXSharedSelection* selection);
    // Selects (state true) the cells whose paths are given; flags 1 makes
    // the last the current cell; notify: emit the selection signal.
    void setBrowserItemsSelectedByPath(const QList<VXQtPath>& paths, bool state, int32_t flags, bool notify);
    // Whether the grid shows no cell.
    bool sceneEmpty() const { return mKeys.empty(); }
    // The item at a viewport position (null when none).
    BrowserItem* getItemAtPosition(const QPoint& viewportPos) const;
    // Selects the first cell when nothing is selected.
    void setInitialSelection();
    // The preview mode of the grid (cells redraw their texts as they
    // change; double clicks preview instead of opening).
    void setPreviewMode(bool on) { mPreviewMode = on; }
    bool isPreviewMode() const { return mPreviewMode; }

public slots:
    // A drop on the view: the engine's own handling (handleEngineDrop);
    // subclasses take other drops first.
    virtual void urlsDroppedSlot(QDropEvent* event);

signals:
    // The user changed the selection (a click or a key), as against a
    // change made by a call.
    void userSelectionChanged();
    // Files dropped to be copied or moved (the owner runs the operation).
    void browserDropSignal(const TessolFileOpMsg& message);
    // A metadata edit from a cell's controls was applied to the key.
    void browserItemMetadataChanged(const VXExploreKey& key, const BItemMetadataParams& params);
    // A right click on the grid (global position).
    void rightClickSignal(const QPoint& globalPos);
    // A double click in preview mode.
    void doubleClickPreviewSignal(const VXExploreKey& key);
    // Items were bound after contents changed (their count).
    void itemsInitialized(int32_t count);
    // The shown keys grew or shrank in place (addKey, addKeys,
    // removeKeysFromView: an update brought photos in or took them out);
    // their count now. A new set of keys tells itemsInitialized instead.
    void keyCountChanged(int32_t count);
    void browseItemSelectionChanged();
    // The user opened an item (double click, Return).
    void itemActivated(const VXExploreKey& key);
    // A plain click on an item ended without a drag.
    void itemClickCompleted(const VXExploreKey& key);
    // The visible cells changed (scroll, relayout, new contents).
    void visibleKeysChanged();
    void updateNumColsSignal(int32_t columns);
    // Cells dragged before (true) or after a key.
    void browserItemOrderChange(const QList<VXExploreKey>& keys, const VXExploreKey& target, bool before);
    // A keyword path dragged onto a photo's cell, once per path.
    void keywordDropped(const QString& keyword, const VXExploreKey& target);

protected:
    // Keeps the scene's rectangle and the view's scroll range in step.
    void applySceneRect();
    // One row of cells that scrolls sideways (filmstrips).
    void setLayoutHorizontal(bool on);
    // The selection before a change, when a policy may refuse the change.
    std::unique_ptr<TessolBrowserSelection> selectionSnapshot() const;
    // Keeps the change when the policy allows it (true), else restores the
    // snapshot (false).
    bool commitSelection(std::unique_ptr<TessolBrowserSelection> before);
    int32_t pageRows() const;

private slots:
    void onCacheImageReady(const VXExploreKey& key, const QString& ref, quintptr renderContext);
    void onModelItemChanged(const VXExploreKey& key);

private:
    // Hands the grid's selection to the shared one, then emits
    // browseItemSelectionChanged.
    void notifySelectionChanged();
    void publishSelection();
    VXSharedSelection* mSharedSelection = nullptr;
    void rebuildIndex();
    // The index after a key went into mKeys at `index`.
    void indexInsertedKey(int32_t index);
    void setContents(const QList<VXExploreKey>& keys, TessolBrowserControllerScene* scene,
                     bool keepSelection);
    void releaseModelItems();
    void scrollSettled();
    void releaseAllItems();
    void refreshVisibleKeys(int32_t first, int32_t last);
    void selectionChanged(bool moved);
    void updateImageSize();

    TessolGraphicsView* mView;
    TessolBrowserModel* mModel;
    QGraphicsScene* mScene;
    std::unique_ptr<TessolBrowserRenderContext> mRenderContext;
    TessolBrowserCache* mCache = nullptr;
    TessolBrowserTheme* mTheme = nullptr;
    int32_t mEngineType;
    int32_t mGridSetting;
    int32_t mLogLevel = 0;

    VXExploreKey mContainer;
    std::vector<VXExploreKey> mKeys;
    std::vector<TessolBrowserModelItem*> mModelItems; // retained, parallel to mKeys
    std::unordered_map<VXExploreKey, int32_t, TessolExploreKeyHash> mIndex;
    TessolBrowserLayout mLayout;
    TessolBrowserSelection mSelection;

    // Every item made; the bound ones by position.
    std::vector<BrowserItem*> mItems;
    std::vector<BrowserItem*> mFreeItems;
    std::unordered_map<int32_t, BrowserItem*> mLive;
    int32_t mBoundFirst = 0;
    int32_t mBoundLast = -1;

    mutable QReadWriteLock mVisibleLock;
    QList<VXExploreKey> mVisibleKeys;
    QTimer mRefreshTimer;
    QTimer mSlowTimer;
    int32_t mLastScrollValue = 0;
    bool mFastScrolling = false;
    TessolBrowserItemEditHandler* mEditHandler = nullptr;
    QSize mImageSize;
    QSize mLastCacheCell;
    int32_t mLastCacheColumns = 0;
    QTimer mReinitTimer;
    bool mDragsEnabled = true;
    bool mCustomSortOrder = true;
    bool mEngineDrops = false;
    bool mPreviewMode = false;
    int32_t mDropIndicator = -1;
    std::function<bool(int32_t)> mSelectionPolicy;
    QTimer mItemStateTimer;
    QList<int32_t> mPendingItemStates;
    bool mInItemStatePass = false;
    QList<int32_t> mPendingItems;
    bool mUpdatingPositions = false;
    QPointer<QObject> mLabelMenu;
    bool mShowCellID = false;
};
