// The browse controller's quick tags: star ratings, colour labels and like
// states of the target photos, from the rating, label and like menus (and
// their shortcuts) and from the other browse views. Each change is one
// undoable metadata edit on the browse undo stack; the grid then shows the
// new values, and photos that no longer match the grid's search leave it.
//
// Only the menu handlers raise the auto-advance flag, so only their edits
// move on to the next photo (when the user asked for that).

#include <algorithm>
#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QShortcut>

#include "brcontroller.h"
#include "breditmetadatamsg.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brundocmdeditmetadata.h"
#include "brviewlocation.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/browser/BItemMetadataParams.h"

namespace {
// The configurable shortcuts of the like menu: like, dislike, clear.
constexpr int kLikeShortcutId = 185;
constexpr int kDislikeShortcutId = 186;
constexpr int kClearLikeShortcutId = 187;
} // namespace

// ---------------------------------------------------------------------------
// The edit

bool BRController::editMetadata(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit) {
    const BREditMetaDataMsg message(edit);
    if (keys.isEmpty()) return false;
    BRPlugin* plugin = BRPlugin::existingInstance();
    if (!plugin) {
        VX_LOG_EVENT(kVXErrNullObject);
        return false;
    }
    auto* command = new BRUndoCmdEditMetaData(this, mGridController.get(), keys, message);
    if (!command->prepare()) {
        // Nothing to change (photos gone, nothing readable): no undo step.
        delete command;
        return false;
    }
    if (BRAutoAdvanceRulesEnabled::isEnabled(mAutoAdvance)) {
        // The command may outlive the controller on the undo stack.
        QPointer<BRController> self(this);
        command->setCallbacks(
            [self, keys] {
                if (self) self->advanceAfterEdit(keys);
            },
            [self] {
                if (self) self->retreatAfterEdit();
            });
    }
    // A write that fails is told once by the command and answered here
    // with its code (lastEditResult); the command then keeps an undo step
    // only for the photos the catalog took.
    mLastEditResult = kVXNoErr;
    {
        QPointer<BRController> self(this);
        command->setFailureCallback([self](VXResult err) {
            if (self) self->mLastEditResult = err;
        });
    }
    // A redo that was cancelled (or changed nothing) makes the command
    // obsolete, and the stack drops it at once: then no edit was made.
    QPointer<BRUndoCmdEditMetaData> pushed(command);
    plugin->pushUndoCommand(command);
    return !pushed.isNull() && mLastEditResult == kVXNoErr;
}

VXResult BRController::editMetadataAndRefresh(const QList<VXExploreKey>& keys,
                                              const BItemMetadataParams& edit, bool refresh) {
    // 1001: no edit was made.
    if (!editMetadata(keys, edit)) return kVXErrUnknown;
    if (!refresh || !mGridController) return kVXNoErr;
    // A smart album is checked again against its own search with the new
    // values; any other grid against its current search.
    if (mViewLocation && mViewLocation->locationType() == BRViewLocation::kSmartAlbum && mCatalog) {
        VXExploreSmartAlbum* album = nullptr;
        const VXResult err = mCatalog->readSmartAlbumCopy(mViewLocation->key(), &album);
        if (err != kVXNoErr) {
            if (err != kVXErrCancelled) VX_LOG_EVENT(err);
            return err;
        }
        if (album) {
            VXExploreSearchNode* node = album->searchNode();
            mGridController->updateItemsMetadata(keys, edit, false);
            mGridController->removeKeysFailingNode(keys, edit, node);
            if (node) node->Release();
            album->Release();
        }
        return kVXNoErr;
    }
    mGridController->updateItemsMetadata(keys, edit, true);
    return kVXNoErr;
}

void BRController::advanceAfterEdit(const QList<VXExploreKey>& keys) {
    if (!mGridController) return;
    // A photo that left the filtered grid took the selection on with it:
    // stepping again would skip a photo.
    if (!keys.isEmpty() && !mGridController->gridKeysContains(keys.first())) return;
    // The compare view and the detail view's iterator step themselves once
    // they exist; the grid steps its selection.
    if (!mCompareViewShown && !mDetailViewShown) mGridController->selectNextBrowseItem();
}

void BRController::retreatAfterEdit() {
    if (mGridController && !mCompareViewShown && !mDetailViewShown)
        mGridController->selectPreviousBrowseItem();
}

// ---------------------------------------------------------------------------
// Ratings, labels, likes

bool BRController::editAndShow(const QList<VXExploreKey>& keys, const BItemMetadataParams& edit) {
    if (!editMetadata(keys, edit)) return false;
    // The cells show the new values; photos that no longer match the
    // grid's search leave it.
    if (mGridController) mGridController->updateItemsMetadata(keys, edit, true);
    return true;
}

bool BRController::setRating(const QList<VXExploreKey>& keys, int32_t rating) {
    if (keys.isEmpty()) return false;
    BItemMetadataParams edit;
    edit.rating = rating;
    return editAndShow(keys, edit);
}

bool BRController::setColorLabel(const QList<VXExploreKey>& keys, const QString& label) {
    if (keys.isEmpty()) return false;
    BItemMetadataParams edit;
    const bool none = label.isEmpty() || label == tr("None");
    edit.value = none ? QString(QLatin1String("")) : label;
    return editAndShow(keys, edit);
}

bool BRController::setLikeState(const QList<VXExploreKey>& keys, int32_t state) {
    if (keys.isEmpty()) return false;
    BItemMetadataParams edit;
    edit.likeState = state;
    return editAndShow(keys, edit);
}

namespace {
// The key with the JPEG grouped with it (when RAW and JPEG pairs are
// grouped).
QList<VXExploreKey> withGroupedJpeg(BRController* controller, const VXExploreKey& key) {
    QList<VXExploreKey> keys{key};
    BRGridController* grid = controller->gridController();
    if (key.isValid() && grid && controller->isGroupingEnabled()) {
        const VXExploreKey jpeg = grid->groupedJpgKeyForRawKey(key);
        if (jpeg.isValid() && jpeg != key) keys.append(jpeg);
    }
    return keys;
}
} // namespace

bool BRController::setRating(const VXExploreKey& key, int32_t rating) {
    if (!key.isValid()) return false;
    return setRating(withGroupedJpeg(this, key), rating);
}

bool BRController::setColorLabel(const VXExploreKey& key, const QString& label) {
    if (!key.isValid()) return false;
    return setColorLabel(withGroupedJpeg(this, key), label);
}

bool BRController::setLikeState(const VXExploreKey& key, int32_t state) {
    if (!key.isValid()) return false;
    return setLikeState(withGroupedJpeg(this, key), state);
}

// ---------------------------------------------------------------------------
// Menus

void BRController::onMenuRatingChanged() {
    BRAutoAdvanceRulesEnabled guard(mAutoAdvance);
    const QObject* from = sender();
    const QVariant stars = from ? from->property("stars") : QVariant();
    const int32_t rating = stars.isNull() ? 0 : stars.toInt();
    setRating(targetKeys(false, true), rating);
}

void BRController::onMenuColorChanged() {
    BRAutoAdvanceRulesEnabled guard(mAutoAdvance);
    const QObject* from = sender();
    const QString label = from ? from->property("label").toString() : QString();
    // Every selected item takes the label, not only the supported photos.
    setColorLabel(targetKeys(true, true), label);
}

int32_t BRController::likeStateForMenuText(const QString& text) {
    if (mLikeTextStates.isEmpty()) {
        mLikeTextStates.insert(QString::fromLatin1(VXMenuText::kLikeMenuLike), kBrowserItemUserFlagLiked);
        mLikeTextStates.insert(QString::fromLatin1(VXMenuText::kLikeMenuDislike),
                               kBrowserItemUserFlagDisliked);
        mLikeTextStates.insert(QString::fromLatin1(VXMenuText::kLikeMenuClear), kBrowserItemUserFlagNone);
    }
    // A text the table does not know is not a like command: it changes
    // nothing (it must not clear the photos' like state).
    return mLikeTextStates.value(text, -1);
}

int32_t BRController::likeStateForKeys(const QKeySequence& keys) {
    if (mLikeKeyStates.isEmpty()) {
        if (VXShortcutManager* shortcuts = VXShortcutManager::instance()) {
            const std::pair<int, int32_t> rows[] = {{kLikeShortcutId, kBrowserItemUserFlagLiked},
                                                    {kDislikeShortcutId, kBrowserItemUserFlagDisliked},
                                                    {kClearLikeShortcutId, kBrowserItemUserFlagNone}};
            for (const auto& [id, state] : rows) {
                const QKeySequence sequence = shortcuts->keySequence(id);
                if (!sequence.isEmpty()) mLikeKeyStates.insert(sequence, state);
            }
        }
    }
    if (keys.isEmpty()) return -1;
    return mLikeKeyStates.value(keys, -1);
}

void BRController::onMenuUserFlagChanged() {
    BRAutoAdvanceRulesEnabled guard(mAutoAdvance);
    int32_t state = -1;
    QObject* from = sender();
    if (auto* action = qobject_cast<QAction*>(from))
        state = likeStateForMenuText(action->text());
    else if (auto* shortcut = qobject_cast<QShortcut*>(from))
        state = likeStateForKeys(shortcut->key());
    if (state < 0) return;
    setLikeState(targetKeys(false, true), state);
}

// ---------------------------------------------------------------------------
// Test route

namespace {
// Runs a menu slot with a throw-away action as its sender, as a click on
// the menu item would.
bool triggerWith(BRController* controller, const char* slot, const char* property, const QVariant& value,
                 const QString& text) {
    QAction action(text, nullptr);
    if (property) action.setProperty(property, value);
    // Every push moves the stack's index (the stack keeps one step, so its
    // count may stay as it was).
    BRPlugin* plugin = BRPlugin::existingInstance();
    int pushes = 0;
    QMetaObject::Connection counting;
    if (plugin && plugin->undoStack())
        counting = QObject::connect(plugin->undoStack(), &QUndoStack::indexChanged, [&pushes] { ++pushes; });
    QObject::connect(&action, SIGNAL(triggered()), controller, slot);
    action.trigger();
    QObject::disconnect(counting);
    // A write that failed for some photos answers false, even where the
    // step keeps those that were stored.
    return pushes > 0 && controller->lastEditResult() == kVXNoErr;
}
} // namespace

bool BRController::rateSelectionFromMenu(int stars) {
    return triggerWith(this, SLOT(onMenuRatingChanged()), "stars", stars, QString());
}

bool BRController::labelSelectionFromMenu(const QString& label) {
    return triggerWith(this, SLOT(onMenuColorChanged()), "label", label, label);
}

bool BRController::likeSelectionFromMenu(const QString& menuText) {
    return triggerWith(this, SLOT(onMenuUserFlagChanged()), nullptr, QVariant(), menuText);
}

QString BRController::statusText() const {
    TessolBrowseOptionsBar* bar = browseOptionsBar();
    return bar ? bar->numberOfItemsText() : QString();
}

int BRController::selectedCount() const {
    return mGridController ? mGridController->browserSelectionCount() : 0;
}

bool BRController::undoBrowse() {
    BRPlugin* plugin = BRPlugin::existingInstance();
    KMFUndoStack* stack = plugin ? plugin->undoStack() : nullptr;
    if (!stack || !stack->canUndo()) return false;
    stack->undo();
    return true;
}

int BRController::browseUndoCount() const {
    BRPlugin* plugin = BRPlugin::existingInstance();
    return plugin ? plugin->undoCount() : 0;
}

namespace {
// A failing step of a script call, logged unless cancelled.
VXResult loggedScriptStep(VXResult err) {
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}
} // namespace

int BRController::openFolderInGrid(const QString& path) {
    if (!mCatalog || !mGridController || path.isEmpty()) return -1;
    const VXQtPath folder(path, true);
    QList<VXExploreKey> children;
    if (loggedScriptStep(mCatalog->explore(folder, 0, &children)) != kVXNoErr) return -1;
    VXExploreKey key;
    if (loggedScriptStep(mCatalog->keyFromPath(folder, &key)) != kVXNoErr || !key.isValid()) return -1;
    if (loggedScriptStep(mGridController->openContainer(key)) != kVXNoErr) return -1;
    VXExploreSearchNode* search = new VXExploreSearchNode();
    if (mModel) mModel->setSearchNode(search);
    const VXResult err = loggedScriptStep(mGridController->search(search, nullptr));
    search->Release();
    if (err != kVXNoErr) return -1;
    const int32_t count = mGridController->gridKeysCount();
    onGridViewItemsInitialzied(count);
    showFolderReadability(folder);
    return count;
}

int BRController::selectPaths(const QStringList& paths) {
    if (!mCatalog) return 0;
    QList<VXExploreKey> keys;
    for (const QString& path : paths) {
        VXExploreKey key;
        // A folder's path names the folder's cell.
        if (mCatalog->keyFromPath(VXQtPath(path, QFileInfo(path).isDir()), &key) == kVXNoErr && key.isValid())
            keys << key;
    }
    setSelectedKeys(keys, 1, true);
    // A photo the grid does not show yet (a file just written, before the
    // folder's watch adds it) cannot be selected and is not counted.
    if (!mGridController) return 0;
    return int(std::count_if(keys.begin(), keys.end(),
                             [&](const VXExploreKey& key) { return mGridController->isSelected(key); }));
}
