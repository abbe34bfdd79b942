/*
 * Shows a scrollable grid of photo and folder cells, of which only those near the viewport have a
 * live BrowserItem. An ordered key list, a parallel list of model items, a key-to-position map and
 * a selection kept by position form the shared state, and they must change together. Changes to
 * the content or the cell geometry recycle the live items and end in relayout, which reads the
 * view's width and has updateViewportItems bind pooled items to positions; scrolling calls
 * updateViewportItems directly. Selection changes by click, key or call mostly run as snapshot,
 * change, commitSelection, which may undo the change, and then a repaint, a publish to the shared
 * selection and a signal.
 */
#include "vx/widgets/browser/TessolBrowserController.h"

#include <QFontMetrics>

#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

// View and model may each be null, and the methods that use them check first. The scene is a child
// of this object, so it still exists while the destructor body runs.
TessolBrowserController::TessolBrowserController(TessolGraphicsView* view, TessolBrowserModel* model,
                                                 int32_t engineType, int32_t gridSetting, QObject* parent)
    : QObject(parent), mView(view), mModel(model), mScene(new QGraphicsScene(this)),
      mRenderContext(std::make_unique<TessolBrowserRenderContext>(this)), mEngineType(engineType),
      mGridSetting(gridSetting) {
    // A queued signal copies its arguments through the meta-type system, so the key type is
    // registered before setBrowserCache makes its queued connection.
    qRegisterMetaType<VXExploreKey>("VXExploreKey");
    // Items move as they are recycled; an index would be rebuilt on every
    // scroll step.
    mScene->setItemIndexMethod(QGraphicsScene::NoIndex);
    // The theme comes before updateImageSize below, which asks it for the picture area of a cell.
    mTheme = TessolBrowserTheme::createDefaultTheme();
    mScene->setBackgroundBrush(mTheme->backgroundColor());
    if (mModel)
        connect(mModel, &TessolBrowserModel::modelItemChanged, this,
                &TessolBrowserController::onModelItemChanged);
    if (mView) {
        mView->setScene(mScene);
        mView->setBrowserController(this);
        mLayout.setViewportWidth(mView->viewport()->width());
        // The view can be destroyed before the controller; with the pointer cleared, the later
        // checks on mView turn view work into a no-op.
        connect(mView, &QObject::destroyed, this, [this] { mView = nullptr; });
    }
    updateImageSize();
    // Each scroll move restarts this one-shot timer, so it fires once the scroll bar has been
    // still for 150 ms.
    mSlowTimer.setSingleShot(true);
    mSlowTimer.setInterval(150);
    connect(&mSlowTimer, &QTimer::timeout, this, &TessolBrowserController::scrollSettled);
    // A zero interval fires when control returns to the event loop, so several refresh requests
    // made in one turn cost a single relayout.
    mRefreshTimer.setSingleShot(true);
    mRefreshTimer.setInterval(0);
    connect(&mRefreshTimer, &QTimer::timeout, this, [this] { relayout(false); });
    mItemStateTimer.setSingleShot(true);
    mItemStateTimer.setInterval(0);
    connect(&mItemStateTimer, &QTimer::timeout, this, [this] { updateItemState(); });
    mReinitTimer.setSingleShot(true);
    mReinitTimer.setInterval(0);
    connect(&mReinitTimer, &QTimer::timeout, this, &TessolBrowserController::reinitGrid);
    TessolFileOpMsg::registerMetaType();
    qRegisterMetaType<BItemMetadataParams>("BItemMetadataParams");
    applySceneRect();
}

TessolBrowserController::~TessolBrowserController() {
    // Detaching comes first, so the shared selection no longer lists this grid while the rest is
    // taken down.
    if (mSharedSelection) mSharedSelection->detach(this);
    mSharedSelection = nullptr;
    // Another controller may have taken over the view since; its scene and its link to the view
    // are then left alone.
    if (mView && mView->browserController() == this) {
        mView->setBrowserController(nullptr);
        mView->setScene(nullptr);
    }
    // Setting a null cache disconnects the notifier and drops the reference held here.
    setBrowserCache(nullptr);
    releaseModelItems();
    if (mTheme) mTheme->Release();
    // The scene (a child) deletes the items.
}

void TessolBrowserController::setBrowserCache(TessolBrowserCache* cache) {
    // Setting the same cache again must not take a second reference or connect twice, as each
    // image would then be handled twice.
    if (cache == mCache) return;
    if (mCache) {
        // The notifier is reached through the cache, so it is disconnected while the reference
        // still keeps the cache alive.
        disconnect(mCache->notifier(), nullptr, this, nullptr);
        mCache->Release();
    }
    mCache = cache;
    if (mCache) {
        mCache->AddRef();
        // With a queued connection the slot runs later on this object's thread, whichever thread
        // reports the image, and never inside the cache's own call.
        connect(mCache->notifier(), &TessolBrowserCacheNotifier::imageReady, this,
                &TessolBrowserController::onCacheImageReady, Qt::QueuedConnection);
    }
}

// The grid holds the result of copy(), not the caller's object; a null theme selects the default
// one. The new theme is made before the old one is released, so passing the current theme works
// too.
void TessolBrowserController::setCellStyle(TessolBrowserTheme* theme) {
    TessolBrowserTheme* next = theme ? theme->copy() : TessolBrowserTheme::createDefaultTheme();
    if (mTheme) mTheme->Release();
    mTheme = next;
    mScene->setBackgroundBrush(mTheme->backgroundColor());
    updateImageSize();
    for (auto& [index, item] : mLive)
        item->updateText();
    mScene->update();
}

// Derives the size at which imageForKey asks for pictures: the part of a cell that the theme
// leaves for the image. It has to run again whenever the theme or the cell size changes, or images
// are requested at the old size.
void TessolBrowserController::updateImageSize() {
    mImageSize = mTheme->pictureRect(QRect(QPoint(0, 0), mLayout.cellSize())).size();
}

void TessolBrowserController::setDisplayProfile(const QString& profile) {
    if (profile == mRenderContext->displayProfile()) return;
    mRenderContext->setDisplayProfile(profile);
    mScene->update();
}

void TessolBrowserController::activate() {
    if (mModel) mModel->activate();
    loadMetadataOptions();
}

void TessolBrowserController::deactivate() {
    if (mModel) mModel->deactivate();
}

// On failure the container and the cells on screen stay as they were, and a scene handed back
// along with the error is still released.
VXResult TessolBrowserController::openContainer(const VXExploreKey& key) {
    if (!mModel) return VX_LOG_EVENT(kVXErrNullObject);
    TessolBrowserControllerScene* scene = nullptr;
    const VXResult r = mModel->createScene(key, &scene);
    if (r != kVXNoErr) {
        if (scene) scene->Release();
        return r;
    }
    mContainer = key;
    attachScene(scene, false);
    // Drops the reference from createScene. The model items outlive it because setContents has
    // taken its own reference on each one it keeps.
    if (scene) scene->Release();
    return kVXNoErr;
}

void TessolBrowserController::attachScene(TessolBrowserControllerScene* scene, bool keepSelection) {
    setContents(scene ? scene->keys() : QList<VXExploreKey>(), scene, keepSelection);
}

// Without a scene each key gets a null model item, which the rest of the code accepts.
void TessolBrowserController::setKeys(const QList<VXExploreKey>& keys, bool keepSelection) {
    setContents(keys, nullptr, keepSelection);
}

void TessolBrowserController::releaseModelItems() {
    for (TessolBrowserModelItem* item : mModelItems)
        if (item) item->Release();
    mModelItems.clear();
}

// Replaces the whole content and scrolls to the top. The order matters: save the selection as
// keys, unbind the items, fill the lists, size the selection and the layout to the new count,
// restore the selection, and only then lay out.
void TessolBrowserController::setContents(const QList<VXExploreKey>& keys,
                                          TessolBrowserControllerScene* scene, bool keepSelection) {
    QList<VXExploreKey> kept;
    VXExploreKey current;
    // Saved as keys, because positions mean nothing once the list is replaced.
    if (keepSelection) {
        kept = selectionKeys();
        current = mostSelectedKey();
    }
    // Live items are bound to positions in the old list, so they go back to the pool before that
    // list is cleared.
    releaseAllItems();
    releaseModelItems();
    mKeys.clear();
    mKeys.reserve(size_t(keys.size()));
    mModelItems.reserve(size_t(keys.size()));
    mIndex.clear();
    mIndex.reserve(size_t(keys.size()));
    for (int32_t i = 0; i < keys.size(); ++i) {
        const VXExploreKey& key = keys[i];
        // A key is shown once; an empty key is not shown.
        if (!key.isValid() || mIndex.count(key)) continue;
        // The position is the count so far, not i, since skipped keys leave gaps. For the input A,
        // A, B the last key has i = 2 but position 1, while its model item is still fetched with
        // the input index 2.
        mIndex.emplace(key, int32_t(mKeys.size()));
        mKeys.push_back(key);
        TessolBrowserModelItem* item = scene ? scene->itemAt(i) : nullptr;
        if (item) item->AddRef();
        mModelItems.push_back(item);
    }
    mSelection.clear();
    mSelection.setCount(int32_t(mKeys.size()));
    mLayout.setCount(int32_t(mKeys.size()));
    // A grid that follows a shared selection keeps the shared one (a grid
    // that gets the keys after the selection was made shows it too).
    if (keepSelection && mSharedSelection) {
        kept = mSharedSelection->selectedKeys();
        current = mSharedSelection->currentKey();
    }
    for (const VXExploreKey& key : kept)
        mSelection.setSelected(getGridItemPosition(key), true);
    if (current.isValid() && getGridItemPosition(current) >= 0)
        mSelection.setCurrent(getGridItemPosition(current));
    relayout(true);
    // A kept selection is not published: this grid may hold only some of the selected keys, and
    // publishing would cut the shared selection down to those.
    if (!keepSelection) publishSelection();
    if (!kept.isEmpty()) emit browseItemSelectionChanged();
    emit itemsInitialized(int32_t(mKeys.size()));
}

// Null means either a position out of range or a key that was added without a model item.
TessolBrowserModelItem* TessolBrowserController::modelItemAt(int32_t index) const {
    return index >= 0 && size_t(index) < mModelItems.size() ? mModelItems[size_t(index)] : nullptr;
}

QList<VXExploreKey> TessolBrowserController::keys() const {
    return QList<VXExploreKey>(mKeys.begin(), mKeys.end());
}

bool TessolBrowserController::gridKeysContains(const VXExploreKey& key) const {
    return mIndex.count(key) != 0;
}

// Returns -1 for a key that is not in the grid; callers use this as their membership test.
int32_t TessolBrowserController::getGridItemPosition(const VXExploreKey& key) const {
    auto it = mIndex.find(key);
    return it == mIndex.end() ? -1 : it->second;
}

VXExploreKey TessolBrowserController::keyAt(int32_t index) const {
    return index >= 0 && size_t(index) < mKeys.size() ? mKeys[size_t(index)] : VXExploreKey();
}

void TessolBrowserController::rebuildIndex() {
    mIndex.clear();
    mIndex.reserve(mKeys.size());
    for (size_t i = 0; i < mKeys.size(); ++i)
        mIndex.emplace(mKeys[i], int32_t(i));
}

// Expects the key to be in mKeys already. Inserting X at 1 into A, B, C first writes B = 2 and C =
// 3, then adds X = 1; A keeps 0.
void TessolBrowserController::indexInsertedKey(int32_t index) {
    // Only the keys after the new one move (none when it goes last, as a
    // folder's new photos mostly do): the map is not made again for each
    // key of a group added at once.
    for (size_t i = size_t(index) + 1; i < mKeys.size(); ++i)
        mIndex[mKeys[i]] = int32_t(i);
    mIndex.emplace(mKeys[size_t(index)], index);
}

// An index outside 0 to the current count appends the key. Returns false and changes nothing for
// an invalid key or one already shown.
bool TessolBrowserController::addKey(const VXExploreKey& key, int32_t index) {
    if (!key.isValid() || gridKeysContains(key)) return false;
    const int32_t n = int32_t(mKeys.size());
    if (index < 0 || index > n) index = n;
    mKeys.insert(mKeys.begin() + index, key);
    // Keeps the model items parallel to the keys. The map and the selection are shifted just below
    // for the same reason: all of them are addressed by position.
    mModelItems.insert(mModelItems.begin() + index, nullptr);
    indexInsertedKey(index);
    mSelection.insertAt(index, 1);
    mLayout.setCount(int32_t(mKeys.size()));
    // updateViewportItems keeps a live item by its position and does not compare keys, so after a
    // shift an item left bound would go on showing its old key.
    releaseAllItems();
    relayout(false);
    emit keyCountChanged(int32_t(mKeys.size()));
    return true;
}

// Adds a group with one layout pass and one signal at the end. placeOf is asked about each new key
// in turn, with the earlier ones already in place; without it, or when its answer is out of range,
// the key is appended. Returns how many keys were really added.
int32_t TessolBrowserController::addKeys(const QList<VXExploreKey>& keys,
                                         const std::function<int32_t(const VXExploreKey&)>& placeOf) {
    int32_t added = 0;
    for (const VXExploreKey& key : keys) {
        // Also skips a key repeated within the group, because its first copy is in the map by
        // then.
        if (!key.isValid() || gridKeysContains(key)) continue;
        const int32_t n = int32_t(mKeys.size());
        int32_t index = placeOf ? placeOf(key) : -1;
        if (index < 0 || index > n) index = n;
        mKeys.insert(mKeys.begin() + index, key);
        mModelItems.insert(mModelItems.begin() + index, nullptr);
        // The next key's place may follow this one.
        indexInsertedKey(index);
        mSelection.insertAt(index, 1);
        ++added;
    }
    if (!added) return 0;
    mLayout.setCount(int32_t(mKeys.size()));
    releaseAllItems();
    relayout(false);
    emit keyCountChanged(int32_t(mKeys.size()));
    return added;
}

// Works in positions: they are collected first, then sorted and made unique, so that the lists and
// the selection can all drop the same set. Keys not in the grid are ignored, and if none is found
// nothing is laid out or signalled.
void TessolBrowserController::removeKeysFromView(const QList<VXExploreKey>& keys) {
    std::vector<int32_t> gone;
    for (const VXExploreKey& key : keys) {
        const int32_t i = getGridItemPosition(key);
        if (i >= 0) gone.push_back(i);
    }
    if (gone.empty()) return;
    std::sort(gone.begin(), gone.end());
    // A key listed twice gives the same position twice, and the second erase would remove its
    // neighbour.
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    // Has to be read before the removal, while the positions still match the selection.
    const bool selectionTouched =
        std::any_of(gone.begin(), gone.end(), [&](int32_t i) { return mSelection.isSelected(i); });
    // Goes from the back so that the remaining positions stay valid. With 1 and 3 to remove,
    // erasing 3 first leaves 1 in place; erasing 1 first would move the old 3 to 2.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        mKeys.erase(mKeys.begin() + *it);
        if (TessolBrowserModelItem* item = mModelItems[size_t(*it)]) item->Release();
        mModelItems.erase(mModelItems.begin() + *it);
    }
    rebuildIndex();
    mSelection.removeAt(gone);
    mLayout.setCount(int32_t(mKeys.size()));
    releaseAllItems();
    relayout(false);
    if (selectionTouched) emit browseItemSelectionChanged();
    emit keyCountChanged(int32_t(mKeys.size()));
}

// Renaming a key to itself succeeds without doing anything, while a new key that already belongs
// to another cell is refused.
VXResult TessolBrowserController::rename(const VXExploreKey& oldKey, const VXExploreKey& newKey, bool flag) {
    Q_UNUSED(flag);
    const int32_t i = getGridItemPosition(oldKey);
    if (i < 0) return kVXErrNotFound;
    if (!newKey.isValid() || (newKey != oldKey && gridKeysContains(newKey))) return kVXErrBadArgument;
    rekey(oldKey, newKey);
    return kVXNoErr;
}

// Swaps the key in place. The position does not change, so the selection, the layout and the model
// item stay valid, and only the map, a live item and the visible list need the new key.
void TessolBrowserController::rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    const int32_t i = getGridItemPosition(oldKey);
    if (i < 0 || !newKey.isValid() || oldKey == newKey || gridKeysContains(newKey)) return;
    mKeys[size_t(i)] = newKey;
    mIndex.erase(oldKey);
    mIndex.emplace(newKey, i);
    auto live = mLive.find(i);
    if (live != mLive.end()) {
        live->second->assign(newKey, i, QSizeF(mLayout.cellSize()));
        configureBrowserItem(live->second, modelItemAt(i));
    }
    // The visible list is patched under the write lock because visibleKeys and isKeyVisible read
    // it under the same lock. visibleKeysChanged is not emitted here.
    QWriteLocker lock(&mVisibleLock);
    const int32_t v = int32_t(mVisibleKeys.indexOf(oldKey));
    if (v >= 0) mVisibleKeys[v] = newKey;
}

void TessolBrowserController::setCellSize(const QSize& size) {
    if (size == mLayout.askedCellSize()) return;
    // The current cell stays in view when it was.
    const VXExploreKey keep = mostSelectedKey();
    const bool keepVisible = keep.isValid() && isKeyVisible(keep);
    mLayout.setCellSize(size);
    updateImageSize();
    // The pool is emptied of bindings first; relayout then binds items to cells of the new size.
    releaseAllItems();
    relayout(false);
    if (keepVisible) ensureItemVisible(keep);
}

void TessolBrowserController::setFillRows(bool on) {
    if (on == mLayout.fillRows()) return;
    mLayout.setFillRows(on);
    updateImageSize();
    releaseAllItems();
    relayout(false);
}

void TessolBrowserController::setNumColumns(int32_t columns) {
    mLayout.setFixedColumns(columns);
    // The column count sets the cells' share of the width.
    updateImageSize();
    releaseAllItems();
    relayout(false);
    emit updateNumColsSignal(numColumns());
}

void TessolBrowserController::setSpacing(int32_t spacing) {
    mLayout.setSpacing(spacing);
    releaseAllItems();
    relayout(false);
}

void TessolBrowserController::scheduleRefreshGrid(int32_t reason) {
    Q_UNUSED(reason);
    mRefreshTimer.start();
}

void TessolBrowserController::reinitGrid() {
    releaseAllItems();
    relayout(false);
}

// Scrolls to the current cell if the selection is to be kept and there is one, otherwise to the
// first cell that was visible. With neither, the scroll position stays.
void TessolBrowserController::ensureVisibleAfterReinit(bool keepSelection, bool preflight) {
    Q_UNUSED(preflight);
    const VXExploreKey current = mostSelectedKey();
    if (keepSelection && current.isValid()) {
        ensureItemVisible(current);
        return;
    }
    const QList<VXExploreKey> visible = visibleKeys();
    if (!visible.isEmpty()) ensureItemVisible(visible.first());
}

void TessolBrowserController::computeGridExtents() {
    applySceneRect();
}

void TessolBrowserController::updateView() {
    mScene->update();
}

int32_t TessolBrowserController::updatePreviewCacheHints(bool raise) {
    Q_UNUSED(raise);
    return 0;
}

void TessolBrowserController::updateCacheSize() {}

VXResult TessolBrowserController::updateForModelChanges() {
    for (auto& [index, item] : mLive)
        item->finishInit();
    mScene->update();
    return kVXNoErr;
}

// Builds the scene of the open container anew, which drops the selection. Without a container
// there is nothing to search, and that counts as success.
VXResult TessolBrowserController::performSearch() {
    if (!mContainer.isValid()) return kVXNoErr;
    return openContainer(mContainer);
}

void TessolBrowserController::updateItemMetaData(const VXExploreKey& key) {
    if (BrowserItem* item = browserItemForKey(key)) setBrowserItemMetaData(item, false);
}

void TessolBrowserController::setBrowserItemMetaData(BrowserItem* item, bool force) {
    Q_UNUSED(force);
    if (item) item->updateText();
}

void TessolBrowserController::onBrowserItemMetaDataUpdate(const VXExploreKey& key) {
    updateItemMetaData(key);
}

QList<VXExploreKey> TessolBrowserController::supportedSelectionKeys(bool all) const {
    Q_UNUSED(all);
    return selectionKeys();
}

QList<VXExploreKey> TessolBrowserController::allGroupedKeysForPrimaryKey(const VXExploreKey& key) const {
    return key.isValid() ? QList<VXExploreKey>{key} : QList<VXExploreKey>();
}

QList<VXExploreKey> TessolBrowserController::allSelectedAndGroupedKeys() const {
    return selectionKeys();
}

// An action on a selected cell covers the whole selection; on a cell outside it, just that cell.
// The list passed in is replaced, not added to.
void TessolBrowserController::getMetadataActionSelection(const VXExploreKey& key,
                                                         QList<VXExploreKey>& keys) const {
    keys = isSelected(key) ? selectionKeys() : allGroupedKeysForPrimaryKey(key);
}

void TessolBrowserController::applySceneRect() {
    const QSize content = mLayout.contentSize();
    mScene->setSceneRect(0, 0, content.width(), content.height());
}

// Reads the view's width anew, then brings the scene size and the live items into line with it.
// Callers that have shifted keys must release the items themselves, since this releases them only
// when the columns or the cell size change.
void TessolBrowserController::relayout(bool resetScroll) {
    const int32_t columnsBefore = mLayout.columns();
    const QSize cellBefore = mLayout.cellSize();
    if (mView) mLayout.setViewportWidth(mView->viewport()->width());
    if (mLayout.cellSize() != cellBefore) updateImageSize();
    if (mLayout.columns() != columnsBefore || mLayout.cellSize() != cellBefore) releaseAllItems();
    applySceneRect();
    // Set after the scene rect, because the scroll bar's range follows from the scene's size.
    if (mView && resetScroll) mView->verticalScrollBar()->setValue(0);
    updatePositions(false);
    // Remembers the last geometry passed on, so that a relayout with unchanged cells and columns
    // does not call updateCacheSize again.
    if (mLayout.cellSize() != mLastCacheCell || mLayout.columns() != mLastCacheColumns) {
        mLastCacheCell = mLayout.cellSize();
        mLastCacheColumns = mLayout.columns();
        updateCacheSize();
    }
}

void TessolBrowserController::updatePositions(bool force) {
    if (force) releaseAllItems();
    // Only the outermost call lowers the flag, so a nested call cannot clear it while the outer
    // pass is still running.
    const bool outer = !mUpdatingPositions;
    mUpdatingPositions = true;
    updateViewportItems();
    if (outer) mUpdatingPositions = false;
}

// Items are not deleted but moved to the free list for reuse, and the bound range becomes 0 to -1,
// meaning empty.
void TessolBrowserController::releaseAllItems() {
    for (auto& [index, item] : mLive) {
        item->release();
        mFreeItems.push_back(item);
    }
    mLive.clear();
    mBoundFirst = 0;
    mBoundLast = -1;
}

// Binds items to the positions in view plus a margin of kMarginRows rows. Moving from positions 0
// to 11 to positions 4 to 15, the items of 0 to 3 are freed first and then reused for 12 to 15,
// while 4 to 11 keep theirs.
void TessolBrowserController::updateViewportItems() {
    if (!mView) return;
    // The rectangle is rounded outwards to whole pixels, so a cell that shows by only a fraction
    // of a pixel still counts.
    const QRect viewRect = mView->mapToScene(mView->viewport()->rect()).boundingRect().toAlignedRect();
    int32_t first = 0, last = -1;
    mLayout.indexRange(viewRect, kMarginRows, &first, &last);
    // Items outside the new range go back to the free list.
    for (auto it = mLive.begin(); it != mLive.end();) {
        if (it->first < first || it->first > last) {
            it->second->release();
            mFreeItems.push_back(it->second);
            // erase returns the next valid iterator, which is why the loop header does not
            // advance.
            it = mLive.erase(it);
        } else {
            ++it;
        }
    }
    const QSizeF cell(mLayout.cellSize());
    for (int32_t i = first; i <= last; ++i) {
        if (auto live = mLive.find(i); live != mLive.end()) {
            // The layout may have changed under a live item (the viewport's
            // width read anew while its module was hidden, the columns the
            // same count but the cells elsewhere): it moves to its cell, or
            // the grid keeps holes and overlaps until the items are recycled.
            BrowserItem* item = live->second;
            const QPointF at = mLayout.cellRect(i).topLeft();
            if (item->boundingRect().size() != cell) item->assign(mKeys[size_t(i)], i, cell);
            if (item->pos() != at) item->setPos(at);
            continue;
        }
        BrowserItem* item;
        if (!mFreeItems.empty()) {
            item = mFreeItems.back();
            mFreeItems.pop_back();
        } else {
            // A new item is made only when the free list is empty, so their number grows to the
            // largest range shown and then stays. The scene owns the item once it is added.
            item = new BrowserItem(this);
            mItems.push_back(item);
            mScene->addItem(item);
            finishItemInit(item, modelItemAt(i));
        }
        // assign comes before configureBrowserItem, which reads the item's key and index.
        item->assign(mKeys[size_t(i)], i, cell);
        item->setPos(mLayout.cellRect(i).topLeft());
        item->show();
        mLive.emplace(i, item);
        configureBrowserItem(item, modelItemAt(i));
    }
    mBoundFirst = first;
    mBoundLast = last;
    int32_t vFirst = 0, vLast = -1;
    // Asked again without the margin: the margin items are ready for scrolling but do not count as
    // visible.
    mLayout.indexRange(viewRect, 0, &vFirst, &vLast);
    refreshVisibleKeys(vFirst, vLast);
}

// Publishes the visible keys and signals only when the list really differs, so small scrolls
// within the same cells stay silent.
void TessolBrowserController::refreshVisibleKeys(int32_t first, int32_t last) {
    QList<VXExploreKey> visible;
    for (int32_t i = first; i <= last; ++i)
        visible.append(mKeys[size_t(i)]);
    bool changed;
    {
        // The inner block ends the write lock before the signal goes out; a slot that calls
        // visibleKeys() would otherwise ask for the read lock while this thread holds the write
        // lock.
        QWriteLocker lock(&mVisibleLock);
        changed = visible != mVisibleKeys;
        mVisibleKeys = visible;
    }
    if (changed) {
        updatePreviewCacheHints(true);
        emit visibleKeysChanged();
    }
}

QList<VXExploreKey> TessolBrowserController::visibleKeys() const {
    QReadLocker lock(&mVisibleLock);
    return mVisibleKeys;
}

bool TessolBrowserController::isKeyVisible(const VXExploreKey& key) const {
    QReadLocker lock(&mVisibleLock);
    return mVisibleKeys.contains(key);
}

// Computed from the view at the moment of the call. Without a view the result is 0 to -1, which a
// loop from first to last runs zero times.
void TessolBrowserController::visibleRange(int32_t* first, int32_t* last) const {
    *first = 0;
    *last = -1;
    if (!mView) return;
    const QRect viewRect = mView->mapToScene(mView->viewport()->rect()).boundingRect().toAlignedRect();
    mLayout.indexRange(viewRect, 0, first, last);
}

void TessolBrowserController::scrollBarMovedSelf(int32_t value) {
    // A jump of more than a screen while the last one is fresh is a fast
    // scroll: items skip their metadata until the grid settles.
    const int32_t screen = mView ? mView->viewport()->height() : 0;
    // The timer is tested before it is restarted below; the other way round it would always be
    // active. In a view 600 high, going from 1000 to 1700 within 150 ms of the last move is a fast
    // scroll, but the same jump after a rest is not.
    if (std::abs(value - mLastScrollValue) > screen && mSlowTimer.isActive()) mFastScrolling = true;
    mLastScrollValue = value;
    mSlowTimer.start();
    updateViewportItems();
}

void TessolBrowserController::scrollSettled() {
    // After a slow scroll the items already have their text, so there is nothing to catch up on.
    if (!mFastScrolling) return;
    // Cleared before the loop, so that configureBrowserItem fills in the text now instead of
    // queueing the items again.
    mFastScrolling = false;
    for (auto& [index, item] : mLive)
        configureBrowserItem(item, modelItemAt(index));
    postScrollingSlot();
    mPendingItems.clear();
}

int32_t TessolBrowserController::computeRowCols() {
    if (mView) mLayout.setViewportWidth(mView->viewport()->width());
    return mLayout.columns();
}

void TessolBrowserController::resetScrollBarValue() {
    if (mView) mView->verticalScrollBar()->setValue(0);
}

// Runs once for each item, when it is created. The connection therefore survives recycling; making
// it on every bind would call the slot several times per signal.
void TessolBrowserController::finishItemInit(BrowserItem* item, TessolBrowserModelItem* modelItem) {
    item->finishInit(modelItem, this);
    connect(this, &TessolBrowserController::browseItemSelectionChanged, item,
            &BrowserItem::onSelectionChanged);
}

// Puts a recycled item into a known state for its new key, as settings from the previous cell
// would otherwise remain. During a fast scroll the text update is skipped and the index is noted
// instead.
void TessolBrowserController::configureBrowserItem(BrowserItem* item, TessolBrowserModelItem* modelItem) {
    Q_UNUSED(modelItem);
    item->setShowRotateControl(false);
    item->setEditHandler(mEditHandler);
    item->setEnableDrags(mDragsEnabled && item->key().isValid());
    if (slowScrolling())
        setBrowserItemMetaData(item, false);
    else
        mPendingItems.append(item->index());
}

// Collects positions for one repaint pass in the next turn of the event loop. A position is queued
// once, and requests made during an item state pass are dropped.
void TessolBrowserController::scheduleUpdateControlVisibility(const VXExploreKey& key) {
    if (mInItemStatePass) return;
    const int32_t i = getGridItemPosition(key);
    if (i < 0) return;
    if (!mPendingItemStates.contains(i)) mPendingItemStates.append(i);
    mItemStateTimer.start();
}

QList<int32_t> TessolBrowserController::takePendingItemStates() {
    QList<int32_t> out;
    // Swapping empties the pending list before its entries are handled, so requests that arrive
    // meanwhile start a new list and do not disturb the loop.
    out.swap(mPendingItemStates);
    return out;
}

BrowserItem* TessolBrowserController::browserItemAt(int32_t index) const {
    auto it = mLive.find(index);
    return it == mLive.end() ? nullptr : it->second;
}

void TessolBrowserController::updateItemState() {
    for (int32_t i : takePendingItemStates()) {
        // The cell may have scrolled away since it was queued; it then has no live item to
        // repaint.
        auto it = mLive.find(i);
        if (it != mLive.end()) it->second->update();
    }
}

void TessolBrowserController::setEditHandler(TessolBrowserItemEditHandler* handler) {
    // Stored as well as handed out, because configureBrowserItem gives it to items bound later.
    mEditHandler = handler;
    for (auto& [index, item] : mLive)
        item->setEditHandler(handler);
}

int32_t TessolBrowserController::liveItemCount() const {
    return int32_t(mLive.size());
}

BrowserItem* TessolBrowserController::browserItemForKey(const VXExploreKey& key) const {
    auto it = mLive.find(getGridItemPosition(key));
    return it == mLive.end() ? nullptr : it->second;
}

QPointF TessolBrowserController::browserItemViewportPosition(const VXExploreKey& key) const {
    const int32_t i = getGridItemPosition(key);
    if (i < 0 || !mView) return {};
    return QPointF(mView->mapFromScene(QPointF(mLayout.cellRect(i).topLeft())));
}

// Scrolls as little as needed, leaving the grid's spacing above or below the cell. The items are
// updated at once, so the cell has a live item on return.
void TessolBrowserController::ensureItemVisible(const VXExploreKey& key) {
    const int32_t i = getGridItemPosition(key);
    if (i < 0 || !mView) return;
    mView->ensureVisible(QRectF(mLayout.cellRect(i)), 0, mLayout.spacing());
    updateViewportItems();
}

// Puts the cell y pixels below the top of the view: a cell at 900 with y = 100 gives the scroll
// value 800. The scroll bar limits the value to its range.
void TessolBrowserController::scrollItemToTopOffset(const VXExploreKey& key, int32_t y) {
    const int32_t i = getGridItemPosition(key);
    if (i < 0 || !mView) return;
    mView->verticalScrollBar()->setValue(mLayout.cellRect(i).top() - y);
    updateViewportItems();
}

// Whole rows per page: a view 500 high with a row step of 160 gives 3. The minimum of 1 keeps the
// page keys moving in a view lower than one row.
int32_t TessolBrowserController::pageRows() const {
    if (!mView) return 1;
    return std::max(1, mView->viewport()->height() / mLayout.rowStep());
}

void TessolBrowserController::browserItemUpdate(const VXExploreKey& key) {
    if (BrowserItem* item = browserItemForKey(key)) item->update();
}

void TessolBrowserController::scheduleBrowserItemUpdate(const VXExploreKey& key) {
    onBrowserItemUpdate(key);
}

void TessolBrowserController::onBrowserItemUpdate(const VXExploreKey& key) {
    browserItemUpdate(key);
}

void TessolBrowserController::onCacheImageReady(const VXExploreKey& key, const QString& ref,
                                                quintptr renderContext) {
    // The cache can report images made for other render contexts. The number serves only as an
    // identity to compare and is never turned back into a pointer.
    if (renderContext != quintptr(mRenderContext.get())) return;
    if (!ref.isEmpty()) {
        // A container's preview photo: its key is the photo's, not the
        // cell's, so the shown containers are redrawn.
        for (auto& [index, item] : mLive)
            if (item->isContainerItem()) item->update();
        return;
    }
    scheduleBrowserItemUpdate(key);
}

void TessolBrowserController::onModelItemChanged(const VXExploreKey& key) {
    if (BrowserItem* item = browserItemForKey(key)) item->finishInit();
    scheduleBrowserItemUpdate(key);
}

QImage TessolBrowserController::imageForKey(const VXExploreKey& key) const {
    if (!mModel || !key.isValid()) return {};
    if (mModel->isContainer(key)) return mModel->previewForFolder(key, mRenderContext.get(), mImageSize, 0);
    return mModel->imageForItem(key, mRenderContext.get(), mImageSize, false);
}

// Gathers the cell's state from the item, the model and the selection, then leaves the drawing to
// the theme. Coordinates are the item's own, so the cell starts at 0, 0 wherever it lies in the
// scene.
void TessolBrowserController::paintItem(QPainter* painter, BrowserItem* item) {
    const VXExploreKey key = item->key();
    const int32_t index = item->index();
    TessolBrowserCellInfo cell;
    cell.image = imageForKey(key);
    item->setDrawnImage(cell.image);
    cell.overlay = mModel ? mModel->overlayForItem(key) : QImage();
    cell.leftText = item->leftText();
    cell.rightText = item->rightText();
    cell.bottomText = item->bottomText();
    cell.selected = mSelection.isSelected(index);
    // The current position can lie on an unselected cell, so both conditions are needed.
    cell.mostSelected = cell.selected && mSelection.current() == index;
    cell.hovered = item->isHovered();
    cell.container = item->isContainerItem();
    cell.checked = mModel && mModel->isChecked(key);
    cell.labelColor = item->labelColor();
    cell.showRotate = item->showRotateControl();
    cell.showMetaControls = item->showMetaDataControls() && item->hasMetadata() && !cell.container;
    if (item->hasMetadata()) {
        cell.rating = item->metadata().rating;
        cell.likeState = item->metadata().likeState;
        // Containers get -1, which stands for no check mark, as in the handling of the space key.
        cell.checkBox = cell.container ? -1 : item->metadata().checked;
        cell.duplicate = item->metadata().duplicate;
    }
    mTheme->drawCell(painter, QRect(QPoint(0, 0), mLayout.cellSize()), cell);
    if (mShowCellID && painter) {
        const QString id = QString::number(index);
        const QFontMetrics metrics(painter->font());
        const QRect box(2, 2, metrics.horizontalAdvance(id) + 6, metrics.height() + 2);
        painter->fillRect(box, QColor(0, 0, 0, 160));
        painter->setPen(Qt::white);
        painter->drawText(box, Qt::AlignCenter, id);
    }
}

void TessolBrowserController::setShowCellID(bool show) {
    if (mShowCellID == show) return;
    mShowCellID = show;
    for (auto& [index, item] : mLive)
        item->update();
}

// Repaints the live items, then notifies. moved is true for keyboard and next or previous steps,
// which may lead out of view and so scroll to the current cell; a click passes false and the grid
// stays still.
void TessolBrowserController::selectionChanged(bool moved) {
    for (auto& [index, item] : mLive)
        item->update();
    if (moved) {
        const VXExploreKey current = mostSelectedKey();
        if (current.isValid()) ensureItemVisible(current);
    }
    notifySelectionChanged();
}

void TessolBrowserController::notifySelectionChanged() {
    publishSelection();
    emit browseItemSelectionChanged();
}

void TessolBrowserController::publishSelection() {
    // While the shared selection is publishing, this grid must not publish back, or the two would
    // call each other in a loop.
    if (mSharedSelection && !mSharedSelection->isPublishing())
        mSharedSelection->publish(this, selectionKeys(), mostSelectedKey());
}

// Leaves the old shared selection before joining the new one, then takes over its state. What this
// grid had selected before is replaced, not published.
void TessolBrowserController::setSharedSelection(VXSharedSelection* selection) {
    if (selection == mSharedSelection) return;
    if (mSharedSelection) mSharedSelection->detach(this);
    mSharedSelection = selection;
    if (!selection) return;
    selection->attach(this);
    applySharedSelection(selection->selectedKeys(), selection->currentKey());
}

IVXSharedSelection* TessolBrowserController::selectionObject() const {
    return mSharedSelection;
}

void TessolBrowserController::forgetSharedSelection(VXSharedSelection* selection) {
    // The comparison keeps a late call from an earlier shared selection from clearing the link to
    // the present one.
    if (mSharedSelection == selection) mSharedSelection = nullptr;
}

// Takes over a selection made elsewhere. It neither publishes nor emits
// browseItemSelectionChanged, so the change is not echoed to its source.
void TessolBrowserController::applySharedSelection(const QList<VXExploreKey>& keys,
                                                   const VXExploreKey& current) {
    mSelection.clear();
    for (const VXExploreKey& key : keys)
        mSelection.setSelected(getGridItemPosition(key), true);
    const int32_t c = getGridItemPosition(current);
    if (c >= 0) mSelection.setCurrent(c);
    for (auto& [index, item] : mLive)
        item->update();
}

void TessolBrowserController::selectBrowseItem(const VXExploreKey& key, bool state, int32_t flags) {
    const int32_t i = getGridItemPosition(key);
    if (i < 0) return;
    auto before = selectionSnapshot();
    bool changed = mSelection.setSelected(i, state);
    // Bit 1 of flags also makes the cell current. That counts as a change even if the cell was
    // already selected.
    if (state && (flags & 1) && mSelection.current() != i) {
        mSelection.setCurrent(i);
        changed = true;
    }
    if (changed && commitSelection(std::move(before))) selectionChanged(false);
}

// Treats the group as one change, with one policy check and one notification. With bit 1 of flags
// set, the last key found in the grid becomes current; unknown keys are skipped.
void TessolBrowserController::selectBrowseItems(const QList<VXExploreKey>& keys, bool state, int32_t flags) {
    auto before = selectionSnapshot();
    bool changed = false;
    int32_t last = -1;
    for (const VXExploreKey& key : keys) {
        const int32_t i = getGridItemPosition(key);
        if (i < 0) continue;
        // The compound assignment calls setSelected for each key; a short-circuit "or" would stop
        // selecting after the first change.
        changed |= mSelection.setSelected(i, state);
        last = i;
    }
    if (state && (flags & 1) && last >= 0) {
        mSelection.setCurrent(last);
        changed = true;
    }
    if (changed && commitSelection(std::move(before))) selectionChanged(false);
}

// The shared selection learns of the clearing in any case; notify controls only this grid's own
// signal.
void TessolBrowserController::clearSelectedBrowseItems(bool notify) {
    auto before = selectionSnapshot();
    if (!mSelection.clear() || !commitSelection(std::move(before))) return;
    for (auto& [index, item] : mLive)
        item->update();
    publishSelection();
    if (notify) emit browseItemSelectionChanged();
}

void TessolBrowserController::selectAllBrowseItems() {
    auto before = selectionSnapshot();
    if (mSelection.selectAll() && commitSelection(std::move(before))) selectionChanged(false);
}

QList<VXExploreKey> TessolBrowserController::selectionKeys() const {
    QList<VXExploreKey> out;
    for (int32_t i : mSelection.selectedIndexes())
        out.append(mKeys[size_t(i)]);
    return out;
}

bool TessolBrowserController::isSelected(const VXExploreKey& key) const {
    return mSelection.isSelected(getGridItemPosition(key));
}

// The current cell counts only while it is selected; otherwise the key is empty, which callers
// test with isValid().
VXExploreKey TessolBrowserController::mostSelectedKey() const {
    const int32_t c = mSelection.current();
    return c >= 0 && mSelection.isSelected(c) ? keyAt(c) : VXExploreKey();
}

// False means that the selection did not move or that the policy refused the step; in both cases
// nothing is signalled.
bool TessolBrowserController::selectNextBrowseItem() {
    auto before = selectionSnapshot();
    if (!mSelection.move(1, false) || !commitSelection(std::move(before))) return false;
    selectionChanged(true);
    return true;
}

bool TessolBrowserController::selectPreviousBrowseItem() {
    auto before = selectionSnapshot();
    if (!mSelection.move(-1, false) || !commitSelection(std::move(before))) return false;
    selectionChanged(true);
    return true;
}

void TessolBrowserController::itemClicked(int32_t index, Qt::KeyboardModifiers modifiers) {
    auto before = selectionSnapshot();
    if (mSelection.click(index, modifiers) && commitSelection(std::move(before))) {
        selectionChanged(false);
        // Sent for clicks and keys but not for selection made through calls, so listeners can tell
        // the user's own changes apart.
        emit userSelectionChanged();
    }
    // Focus is taken even when the click changed nothing, so that the arrow keys work from here
    // on.
    if (mView) mView->setFocus(Qt::MouseFocusReason);
}

void TessolBrowserController::itemClickReleased(int32_t index) {
    if (index < 0 || size_t(index) >= mKeys.size()) return;
    emit itemClickCompleted(mKeys[size_t(index)]);
}

void TessolBrowserController::itemDoubleClicked(int32_t index) {
    if (index < 0 || size_t(index) >= mKeys.size()) return;
    // A click without modifiers makes this the current cell, which is the one handleOpenAction
    // opens.
    mSelection.click(index, Qt::NoModifier);
    selectionChanged(false);
    if (mPreviewMode) {
        emit doubleClickPreviewSignal(mKeys[size_t(index)]);
        return;
    }
    handleOpenAction();
}

void TessolBrowserController::rightClickSlot(const QPoint& globalPos) {
    emit rightClickSignal(globalPos);
}

void TessolBrowserController::shiftRightClickSlot(const QPoint& globalPos) {
    emit rightClickSignal(globalPos);
}

void TessolBrowserController::handleOpenAction() {
    const VXExploreKey key = mostSelectedKey();
    if (!key.isValid()) return;
    emit itemActivated(key);
}

// Navigation keys alter the selection and fall through to the common commit at the end. Keys that
// open, check or select all do their own work and return early; unused keys are ignored so that a
// parent widget can have them.
void TessolBrowserController::keyPressed(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int32_t cols = mLayout.columns();
    auto before = selectionSnapshot();
    bool changed = false;
    switch (event->key()) {
    case Qt::Key_Left:
        changed = mSelection.move(-1, shift);
        break;
    case Qt::Key_Right:
        changed = mSelection.move(1, shift);
        break;
    case Qt::Key_Up:
        // One row up or down is a step of one column count: with 5 columns, Down goes from 7 to
        // 12. With 3 rows to a page, PageDown moves 15.
        changed = mSelection.move(-cols, shift);
        break;
    case Qt::Key_Down:
        changed = mSelection.move(cols, shift);
        break;
    case Qt::Key_PageUp:
        changed = mSelection.move(-cols * pageRows(), shift);
        break;
    case Qt::Key_PageDown:
        changed = mSelection.move(cols * pageRows(), shift);
        break;
    case Qt::Key_Home:
        changed = mSelection.moveTo(0, shift);
        break;
    case Qt::Key_End:
        changed = mSelection.moveTo(int32_t(mKeys.size()) - 1, shift);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        handleOpenAction();
        event->accept();
        return;
    case Qt::Key_Space: {
        // A picker's selection turns to the opposite of its most selected
        // cell's check mark.
        const VXExploreKey key = mostSelectedKey();
        BrowserItem* item = key.isValid() ? browserItemForKey(key) : nullptr;
        // The item's own metadata wins over the model's answer. The result is -1 when neither is
        // available, and the key press is then passed on.
        const int32_t checked = item && item->hasMetadata() ? item->metadata().checked
                                : key.isValid() && mModel   ? int32_t(mModel->isChecked(key))
                                                            : -1;
        if (checked < 0 || !mEditHandler) {
            event->ignore();
            return;
        }
        setCheckedFromCell(key, checked == 0);
        event->accept();
        return;
    }
    case Qt::Key_A:
        if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
            // This call takes its own snapshot and commits by itself, so the one made above is not
            // used.
            selectAllBrowseItems();
            event->accept();
            return;
        }
        event->ignore();
        return;
    default:
        event->ignore();
        return;
    }
    // Accepted even if nothing moved, so an arrow key at the edge of the grid does not wander to a
    // parent widget.
    event->accept();
    if (changed && commitSelection(std::move(before))) {
        selectionChanged(true);
        emit userSelectionChanged();
    }
}

void TessolBrowserController::setLayoutHorizontal(bool on) {
    if (on == mLayout.horizontal()) return;
    mLayout.setHorizontal(on);
    releaseAllItems();
    relayout(false);
}

// The copy is needed only to undo a refused change, so without a policy it is skipped and null is
// returned.
std::unique_ptr<TessolBrowserSelection> TessolBrowserController::selectionSnapshot() const {
    return mSelectionPolicy ? std::make_unique<TessolBrowserSelection>(mSelection) : nullptr;
}

// Asks the policy about a change already made, passing the difference in the number of selected
// cells: from 3 to 5 gives 2, from 3 to 1 gives -2. On refusal the snapshot is restored and false
// tells the caller to skip its notifications. Without a snapshot or a policy the change stands.
bool TessolBrowserController::commitSelection(std::unique_ptr<TessolBrowserSelection> before) {
    if (!before || !mSelectionPolicy) return true;
    if (mSelectionPolicy(mSelection.selectedCount() - before->selectedCount())) return true;
    mSelection = *before;
    return false;
}

#include "vx/widgets/browser/moc_TessolBrowserController.cpp"
