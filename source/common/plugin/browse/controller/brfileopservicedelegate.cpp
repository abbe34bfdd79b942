// Browse's delegate of the file-operation service (declared in brplugin.h).
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QUndoStack>

#include "brcontroller.h"
#include "brdetailviewiterator.h"
#include "brfolderspane.h"
#include "brfolderspanemodel.h"
#include "brgridcontroller.h"
#include "brlocationfollower.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brviewlocation.h"
#include "ibrviewstrategycontroller.h"
#include "sxfileopservice.h"
#include "sxfileutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/widgets/browser/TessolFileOpMsg.h"

namespace {

bool isSidecarPath(const VXQtPath& path) {
    return SXFileUtils::metadataFileExtensions().contains(QFileInfo(path.toString()).suffix().toLower());
}

// Where an item was before the operation, and where it is after it.
VXQtPath previousPathOf(const SXFileOpItem& item) {
    return item.sourcePath.isEmpty() ? item.location.path : item.sourcePath;
}
VXQtPath newPathOf(const SXFileOpItem& item) {
    return item.destinationPath;
}

// The catalog key of a path; 1016 when the catalog knows no such item.
VXResult keyOfPath(VXExploreService* catalog, const VXQtPath& path, VXExploreKey* key) {
    if (!catalog) return kVXErrNoCatalogService;
    const VXResult err = catalog->keyFromPath(path, key);
    if (err != kVXNoErr) return err;
    return key->isValid() ? kVXNoErr : kVXErrNotFound;
}

} // namespace

// The catalog's change bus delivers on its own thread; the listener is
// reference counted by the bus, so it outlives the delegate by a moment and
// forgets it first.
class BRFileOpServiceDelegate::CatalogListener : public IVXExploreServiceListener {
public:
    explicit CatalogListener(BRFileOpServiceDelegate* owner) : mOwner(owner) {}
    void forget() {
        QMutexLocker lock(&mMutex);
        mOwner = nullptr;
    }
    void messageReceived(const VXExploreServiceChange& change) override { messagesReceived({change}); }
    void messagesReceived(const QList<VXExploreServiceChange>& changes) override {
        QMutexLocker lock(&mMutex);
        if (mOwner) mOwner->onExploreServiceChange(changes);
    }

private:
    QMutex mMutex;
    BRFileOpServiceDelegate* mOwner;
};

BRFileOpServiceDelegate::BRFileOpServiceDelegate(BRPlugin* plugin, BRController* controller)
    : SXGridControllerFileOpDelegate(controller ? controller->gridController() : nullptr), mPlugin(plugin),
      mController(controller) {
    mCatalog = VXExploreService::sharedInstanceAddRef();
    if (mCatalog) {
        mListener = new CatalogListener(this);
        mCatalog->addListener(mListener, VXExploreServiceChange::kItemsUpdated, 10);
    }
}

BRFileOpServiceDelegate::~BRFileOpServiceDelegate() {
    if (mListener) {
        mListener->forget();
        if (mCatalog) mCatalog->removeListener(mListener);
        mListener->Release();
        mListener = nullptr;
    }
    if (mCatalog) mCatalog->Release();
    mCatalog = nullptr;
}

void BRFileOpServiceDelegate::connectDrops() {
    SXGridControllerFileOpDelegate::connectDrops();
    mDropsConnected = true;
}

void BRFileOpServiceDelegate::disconnectDrops() {
    SXGridControllerFileOpDelegate::disconnectDrops();
    mDropsConnected = false;
}

void BRFileOpServiceDelegate::onExploreServiceChange(const QList<VXExploreServiceChange>& changes) {
    // A record that carries the key an item had before (its second key)
    // tells of a new key for that item.
    QMutexLocker lock(&mRekeyMutex);
    for (const VXExploreServiceChange& change : changes)
        if (change.type == kVXExploreChangeUpdated && (change.flags & kVXExploreFlagLocation) &&
            change.secondKey.isValid() && change.key.isValid() && change.secondKey != change.key &&
            change.secondKey.itemType() == change.key.itemType())
            mRekeys.insert(change.secondKey, change.key);
}

VXExploreKey BRFileOpServiceDelegate::rekeyed(const VXExploreKey& oldKey) const {
    QMutexLocker lock(&mRekeyMutex);
    return mRekeys.value(oldKey);
}

// ---- Before and after every operation

VXResult BRFileOpServiceDelegate::fileOpWillRun(SXFileOpMsg& message) {
    QList<VXPhotoLocation*> folders;
    for (const SXFileOpItemGroup& group : message.groups.groups)
        for (const SXFileOpItem& item : group.items)
            if (!item.location.isFile && !item.location.path.isEmpty())
                folders.append(VXPhotoLocation::createWithKey(item.location.key, item.location.path));
    {
        QMutexLocker lock(&mRekeyMutex);
        mRekeys.clear();
    }
    const VXResult result = VX_LOG_EVENT(SXGridControllerFileOpDelegate::fileOpWillRun(message));
    // The folders tree waits for the operation's end before it chooses
    // another folder for one that went.
    if (BRFoldersPane* pane = mController ? mController->foldersPane() : nullptr)
        pane->onFileOperationBegin();
    BRGridController* grid = mController ? mController->gridController() : nullptr;
    const bool removes = message.type == kSXFileOpMove || message.type == kSXFileOpRecycle ||
                         message.type == kSXFileOpDelete || message.type == kSXFileOpRename;
    // Previews asked for photos inside a folder that moves would be written
    // under keys of paths that no longer exist.
    if (removes && !folders.isEmpty() && grid) grid->cancelPreviews();
    if (message.type == kSXFileOpRename && !folders.isEmpty() && !message.groups.groups.isEmpty() &&
        mController)
        if (BRFoldersPaneModel* model = mController->foldersModel()) model->onRenamePathsBegin(folders);
    for (VXPhotoLocation* location : folders)
        location->Release();
    return result;
}

VXResult BRFileOpServiceDelegate::fileOpDidFinish(SXFileOpMsg& message) {
    const VXResult result = VX_LOG_EVENT(SXGridControllerFileOpDelegate::fileOpDidFinish(message));
    if (!mController) return result;
    if (BRFoldersPane* pane = mController->foldersPane()) pane->onFileOperationEnd();
    if (message.type == kSXFileOpRename && !message.groups.groups.isEmpty()) {
        BRGridController* grid = mController->gridController();
        const VXExploreKey most = grid ? grid->mostSelectedKey() : VXExploreKey();
        if (most.isValid())
            for (const SXFileOpItem& item : message.groups.allItems(SXFileOpItem::kChosen))
                if (item.key == most) {
                    mController->onUpdateMetaDataInfo({most});
                    break;
                }
    }
    if (message.type == kSXFileOpDuplicate) return didDuplicate(message);
    // A paste (a copy into a folder) selects what it made.
    if (message.type == kSXFileOpCopy && message.result == kVXNoErr && mDropsConnected)
        mController->selectFileOperationResult(message.groups);
    return result;
}

// ---- Copies and moves

VXResult BRFileOpServiceDelegate::didCopyOrMove(SXFileOpMsg& message) {
    if (!mDropsConnected || !mController) return kVXNoErr;
    BRViewLocation* location = mController->viewLocation();
    const VXExploreKey shown = location ? location->key() : VXExploreKey();
    bool shownMoved = false;
    for (const SXFileOpItemGroup& group : message.groups.groups) {
        const SXFileOpItem* first = group.firstPrimaryItem();
        if (!first) continue;
        // A Replace took the place of another photo: its previews are the
        // old photo's and must go.
        if (group.mode == 2 && first->key.isValid())
            VX_LOG_EVENT(mController->invalidateCachedPreview(first->key, true, true));
        if (!first->location.isFile && shown.isValid() && first->location.key == shown) shownMoved = true;
    }
    // A moved folder that is the shown one or holds it: the location
    // follows it to its new place.
    if (message.type == kSXFileOpMove)
        for (const SXFileOpItemGroup& group : message.groups.groups) {
            const SXFileOpItem* first = group.firstPrimaryItem();
            if (!first || first->location.isFile || !first->done) continue;
            BRLocationFollower follower(mController);
            VXQtPath moved = newPathOf(*first);
            if (moved.isEmpty() && !group.destination.isEmpty())
                moved = VXQtPath(
                    QDir(group.destination.toString())
                        .filePath(QFileInfo(QDir::cleanPath(previousPathOf(*first).toString())).fileName()),
                    true);
            follower.setRename(VXQtPath(previousPathOf(*first).toString(), true),
                               VXQtPath(moved.toString(), true));
        }
    // The shown folder itself moved: browse stays on it (the grid keeps its
    // photos), nothing of the grid to update.
    if (shownMoved) return kVXNoErr;
    const VXResult result = VX_LOG_EVENT(SXGridControllerFileOpDelegate::didCopyOrMove(message));
    // Photos moved out of the shown folder (into a new sub-folder, say)
    // leave the grid: it reads its container again.
    if (message.type == kSXFileOpMove)
        if (BRGridController* grid = mController->gridController()) grid->modelUpdatedSlot();
    mController->showGridView();
    return result;
}

VXResult BRFileOpServiceDelegate::updateItemPath(const SXFileOpItem& item) {
    BRViewLocation* location = mController ? mController->viewLocation() : nullptr;
    if (!location || item.location.key != location->key())
        if (const VXResult err = SXGridControllerFileOpDelegate::updateItemPath(item))
            return VX_LOG_EVENT(err);
    if (item.kind != SXFileOpItem::kChosen || !mController) return kVXNoErr;
    VXExploreKey oldKey = item.location.key;
    VXExploreKey newKey;
    if (const VXResult err = keyOfPath(mCatalog, newPathOf(item), &newKey)) return VX_LOG_EVENT(err);
    if (!oldKey.isValid() || oldKey.origin() != VXExploreKey::kOriginCatalog) oldKey = newKey;
    if (oldKey == newKey) return kVXNoErr; // the catalog kept the key: the caches stay valid
    return VX_LOG_EVENT(mController->renameInDiskCaches(oldKey, newKey));
}

// ---- Removal and restore

VXResult BRFileOpServiceDelegate::didRemove(SXFileOpMsg& message) {
    const VXResult result = VX_LOG_EVENT(SXGridControllerFileOpDelegate::didRemove(message));
    if (!mController) return result;
    BRViewLocation* location = mController->viewLocation();
    for (const SXFileOpItem& item : message.groups.allItems(SXFileOpItem::kChosen)) {
        const VXExploreKey key = item.location.key;
        if (!key.isValid()) continue;
        if (location && key == location->key()) {
            // The shown folder went: back to where browse was before, else
            // to its parent (never a grid without a location).
            mController->goBack();
            if (mController->viewLocation() && mController->viewLocation()->key() == key)
                mController->openAfterFolderGone(previousPathOf(item).pathOnly());
            location = mController->viewLocation();
        }
        if (mController->isDetailView())
            if (BRDetailViewIterator* iterator = mController->detailViewIterator()) iterator->removeKey(key);
        mController->removeFromDiskCaches(key);
    }
    mController->onDetailViewSelectionEmpty();
    return result;
}

VXResult BRFileOpServiceDelegate::didRestore(SXFileOpMsg& message) {
    if (message.groups.groups.isEmpty() || !mController) return kVXNoErr;
    BRGridController* grid = mController->gridController();
    if (grid) grid->modelUpdatedSlot();
    mController->selectFileOperationResult(message.groups);
    if (grid) grid->scheduleRefreshGrid(100);
    return kVXNoErr;
}

VXResult BRFileOpServiceDelegate::didCreateFolder(SXFileOpMsg& message) {
    if (message.groups.groups.isEmpty() || !mController) return kVXNoErr;
    if (BRGridController* grid = mController->gridController()) grid->modelUpdatedSlot();
    if (const SXFileOpItem* first = message.groups.groups.first().firstPrimaryItem()) {
        const VXQtPath made = newPathOf(*first).isEmpty() ? first->location.path : newPathOf(*first);
        if (IBRViewStrategyController* strategies = mController->strategyController())
            strategies->revealFolderInFoldersPane(VXQtPath(made.toString(), true));
    }
    return kVXNoErr;
}

// ---- Renames

VXResult BRFileOpServiceDelegate::didRename(SXFileOpMsg& message) {
    if (mCatalog) mCatalog->flushMessages();
    BRGridController* grid = mController ? mController->gridController() : nullptr;
    // The grid's keys follow first (without rebuilding the grid: the steps
    // below refresh what changed).
    if (grid)
        for (const SXFileOpItem& item : message.groups.allItems(SXFileOpItem::kChosen) +
                                            message.groups.allItems(SXFileOpItem::kCompanion)) {
            if (item.location.isVersion || isSidecarPath(item.location.path)) continue;
            const VXExploreKey oldKey = item.location.key;
            if (!oldKey.isValid() || !item.key.isValid() || oldKey == item.key) continue;
            VXResult err = grid->rename(oldKey, item.key, false);
            if (err == kVXErrNotFound) err = kVXNoErr; // not shown in this grid
            if (err != kVXNoErr) return VX_LOG_EVENT(err);
        }
    if (!mController) return kVXNoErr;
    VXResult result = kVXNoErr;
    for (const SXFileOpItemGroup& group : message.groups.groups) {
        if (group.items.isEmpty()) continue;
        if (group.allItemsAreFiles()) {
            for (const SXFileOpItem& item : group.items) {
                if (!item.done || isSidecarPath(item.location.path)) continue;
                if (item.location.isVersion) {
                    mController->itemChanged(item.location.key);
                    continue;
                }
                VXExploreKey newKey;
                if (const VXResult err = keyOfPath(mCatalog, newPathOf(item), &newKey)) {
                    // One photo the catalog cannot find does not leave the
                    // other groups stale: log it and go on.
                    VX_LOG_EVENT(err);
                    result = err;
                    continue;
                }
                const VXExploreKey oldKey = item.location.key.isValid() ? item.location.key : newKey;
                if (oldKey != newKey)
                    if (const VXResult err = mController->renameInDiskCaches(oldKey, newKey))
                        VX_LOG_EVENT(err);
                mController->itemRenamed(oldKey, newKey);
            }
            continue;
        }
        // A folder.
        const SXFileOpItem& first = group.items.first();
        if (!first.done) continue;
        const VXQtPath oldPath = previousPathOf(first);
        const VXQtPath newPath = newPathOf(first);
        // The shown folder, or one inside the renamed folder, stays shown
        // under its new path, and the remembered location follows (when the
        // follower goes, after the steps below).
        BRLocationFollower follower(mController);
        if (BRFoldersPaneModel* model = mController->foldersModel())
            model->onRenamePathsEnd({oldPath}, {newPath});
        VXExploreKey newKey;
        if (const VXResult err = keyOfPath(mCatalog, VXQtPath(newPath.toString(), true), &newKey)) {
            VX_LOG_EVENT(err);
            result = err;
            continue;
        }
        const VXExploreKey oldKey = first.location.key.isValid() ? first.location.key : newKey;
        if (oldKey != newKey) {
            if (const VXResult err = mController->renameInDiskCaches(oldKey, newKey)) VX_LOG_EVENT(err);
            if (BRModelAdaptor* model = mController->browserModel()) {
                const QList<VXExploreKey> mapped = model->mappedKeys(oldKey);
                if (!mapped.isEmpty()) {
                    model->forgetMappedKeys(oldKey);
                    const VXExploreKey preview = rekeyed(mapped.first());
                    model->mapKey(newKey, preview.isValid() ? preview : mapped.first());
                }
            }
        }
        if (grid && grid->isKeyVisible(newKey)) grid->browserItemUpdate(newKey);
        if (!oldPath.isEmpty() && !newPath.isEmpty())
            follower.setRename(VXQtPath(oldPath.toString(), true), VXQtPath(newPath.toString(), true));
    }
    mController->resort(1);
    return result;
}

// ---- Duplicates

VXResult BRFileOpServiceDelegate::didDuplicate(SXFileOpMsg& message) {
    if (message.result != kVXNoErr || !mController) return kVXNoErr;
    BRViewLocation* location = mController->viewLocation();
    if (!location || !location->key().isValid()) return kVXNoErr;
    if (location->locationType() == BRViewLocation::kAlbum) {
        QList<VXExploreKey> keys;
        for (const SXFileOpItemGroup& group : message.groups.groups)
            if (const SXFileOpItem* first = group.firstPrimaryItem(); first && first->key.isValid())
                keys.append(first->key);
        // The duplicates join the shown album through the album commands.
        if (!keys.isEmpty()) return mController->addKeysToAlbum(location->key(), keys);
        return kVXNoErr;
    }
    VXResult result = kVXNoErr;
    for (const SXFileOpItemGroup& group : message.groups.groups)
        if (const SXFileOpItem* first = group.firstPrimaryItem(); first && !first->location.isFile)
            result = fixDuplicatedFolderPreview(*first);
    mController->selectFileOperationResult(message.groups);
    return result;
}

VXResult BRFileOpServiceDelegate::fixDuplicatedFolderPreview(const SXFileOpItem& folderItem) {
    if (!mCatalog) return kVXNoErr;
    VXExploreFolder* source = nullptr;
    if (const VXResult err = mCatalog->readFolderCopy(folderItem.location.key, &source))
        return VX_LOG_EVENT(err);
    VXResult result = kVXNoErr;
    VXExploreFolder* copy = nullptr;
    VXExploreKey newKey = folderItem.key;
    if (!newKey.isValid())
        result = keyOfPath(mCatalog, VXQtPath(folderItem.destinationPath.toString(), true), &newKey);
    if (!result) result = mCatalog->readFolderCopy(newKey, &copy);
    if (!result && source && copy && source->previewPhoto().isValid()) {
        // The copy of the preview photo sits at the same place under the new
        // folder.
        VXQtPath photoPath;
        result = mCatalog->pathForKey(source->previewPhoto(), &photoPath);
        const QString from = QDir::cleanPath(previousPathOf(folderItem).toString());
        const QString photo = QDir::cleanPath(photoPath.toString());
        if (!result && photo.startsWith(from + QLatin1Char('/'))) {
            const VXQtPath copied(QDir::cleanPath(folderItem.destinationPath.toString()) +
                                  photo.mid(from.size()));
            VXExploreKey copiedKey;
            result = keyOfPath(mCatalog, copied, &copiedKey);
            if (!result) {
                copy->setPreviewPhoto(copiedKey);
                result = mCatalog->update(copy, kVXExploreWriteFolder, QString());
                if (!result)
                    if (BRModelAdaptor* model = mController ? mController->browserModel() : nullptr)
                        model->mapKey(newKey, copiedKey);
            }
        }
    }
    if (source) source->Release();
    if (copy) copy->Release();
    return VX_LOG_EVENT(result);
}

// ---- Drops

void BRFileOpServiceDelegate::onBrowserDropSignal(const TessolFileOpMsg& message) {
    const TessolFileOpMsg copy = message;
    QUndoStack* service = SXFileOpService::instance()->undoStack();
    const int before = service ? service->index() : 0;
    const QUndoCommand* top = service && service->count() ? service->command(service->count() - 1) : nullptr;
    SXGridControllerFileOpDelegate::onBrowserDropSignal(copy);
    // Only a drop that became an operation on the service's stack is undone
    // from browse.
    const QUndoCommand* now = service && service->count() ? service->command(service->count() - 1) : nullptr;
    if (mPlugin && service && (now != top || service->index() != before) && service->canUndo())
        mPlugin->pushFileOpUndoProxy();
}
