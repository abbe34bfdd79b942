// The browse controller's photo and folder commands: rename, duplicate,
// delete, copy and paste, new folder, show in the file manager, and the
// sidecar conflicts the catalog reports.
#include <QDir>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <memory>

#include "brcontroller.h"
#include "brdetailviewiterator.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brundocmddeletealbum.h"
#include "brundocmdsmartalbum.h"
#include "SXRenameDialog.h"
#include "brviewlocation.h"
#include "sxfileopservice.h"
#include "sxfileutils.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// A new folder shows in the grid once the catalog has taken it in and the
// grid has been laid out again, which on a loaded machine can take several
// seconds: it is looked for at each relayout and, should one be missed,
// every kSelectPollMs, for up to kSelectWaitMs.
constexpr int kSelectPollMs = 250;
constexpr int kSelectWaitMs = 30000;

bool isJpegPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

bool isRawPath(const QString& path) {
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
    const bool raw = location->isRaw();
    location->Release();
    return raw;
}

// Stands for the latest command on the service's stack before an
// operation: only a command the operation itself pushed gets a proxy on the
// browse stack (a refused or cancelled operation leaves the older command
// there, which browse must not undo).
class ServiceStackMark {
public:
    ServiceStackMark() : mTop(top()) {}
    bool pushedNew() const {
        const QUndoCommand* now = top();
        QUndoStack* stack = SXFileOpService::instance()->undoStack();
        return now && now != mTop && stack && stack->canUndo();
    }

private:
    static const QUndoCommand* top() {
        QUndoStack* stack = SXFileOpService::instance()->undoStack();
        return stack && stack->count() ? stack->command(stack->count() - 1) : nullptr;
    }
    const QUndoCommand* mTop;
};

// After a file operation from browse: its proxy goes onto the browse undo
// stack when the service can undo it; otherwise the browse stack empties
// (its top entry would stand for an older operation).
void followWithProxy(const ServiceStackMark& mark) {
    BRPlugin* plugin = BRPlugin::existingInstance();
    if (!plugin) return;
    if (mark.pushedNew())
        plugin->pushFileOpUndoProxy();
    else
        plugin->clearUndoStack();
}

// The partner of a photo in a raw+JPEG pair: the grid's grouped partner,
// else the photo of the same base name and the other kind beside it.
class BRRawPlusJpgResolver : public IQueryToolsForRawPlusJpg {
public:
    BRRawPlusJpgResolver(BRGridController* grid, VXExploreService* catalog)
        : mGrid(grid), mCatalog(catalog) {}
    VXExploreKey pairedKey(const VXExploreKey& key) override {
        if (!key.isValid()) return VXExploreKey();
        if (mGrid) {
            const VXExploreKey jpg = mGrid->groupedJpgKeyForRawKey(key);
            if (jpg.isValid()) return jpg;
            const VXExploreKey raw = mGrid->groupedRawKeyForJpgKey(key);
            if (raw.isValid()) return raw;
        }
        return byFileName(key, false);
    }
    VXExploreKey pairedJpgKey(const VXExploreKey& key) override {
        if (!key.isValid()) return VXExploreKey();
        const VXExploreKey jpg = mGrid ? mGrid->groupedJpgKeyForRawKey(key) : VXExploreKey();
        return jpg.isValid() ? jpg : byFileName(key, true);
    }

private:
    VXExploreKey byFileName(const VXExploreKey& key, bool jpgOnly) {
        VXQtPath path;
        if (!mCatalog || mCatalog->pathForKey(key, &path) != kVXNoErr || path.isEmpty())
            return VXExploreKey();
        const QFileInfo info(path.toString());
        const bool raw = isRawPath(info.absoluteFilePath());
        if (jpgOnly && !raw) return VXExploreKey();
        if (!raw && !isJpegPath(info.absoluteFilePath())) return VXExploreKey();
        const QString base = info.completeBaseName();
        const QDir folder = info.absoluteDir();
        for (const QString& name : folder.entryList(QDir::Files)) {
            const QString other = folder.filePath(name);
            if (name == info.fileName() ||
                QFileInfo(name).completeBaseName().compare(base, Qt::CaseInsensitive))
                continue;
            if (raw ? !isJpegPath(other) : !isRawPath(other)) continue;
            VXExploreKey partner;
            if (mCatalog->keyFromPath(VXQtPath(other), &partner) == kVXNoErr && partner.isValid())
                return partner;
        }
        return VXExploreKey();
    }
    BRGridController* mGrid;
    VXExploreService* mCatalog;
};

// The grouped partner of a key in the grid (either kind), else empty.
VXExploreKey gridPartner(BRGridController* grid, const VXExploreKey& key) {
    if (!grid || !key.isValid()) return VXExploreKey();
    const VXExploreKey jpg = grid->groupedJpgKeyForRawKey(key);
    return jpg.isValid() ? jpg : grid->groupedRawKeyForJpgKey(key);
}

} // namespace

bool BRController::fileCommandsBlocked() const {
    if (TessolProgressMgr::sharedInstance()->progressRunning()) return true;
    const BRControllerNeighbours& n = neighbours();
    return n.shareJobRunning && n.shareJobRunning();
}

VXResult BRController::fileOpLocationsForKeys(const QList<VXExploreKey>& keys,
                                              QList<SXFileOpLocation>* locations) {
    VXResult first = kVXNoErr;
    for (const VXExploreKey& key : keys) {
        VXPhotoLocation* made = nullptr;
        VXResult err = VXPhotoLocationFactory::initialize(key, &made);
        int32_t type = 0;
        if (!err && mCatalog) err = mCatalog->typeFromKey(key, &type);
        if (err) {
            if (made) made->Release();
            VX_LOG_EVENT(err);
            if (!first) first = err;
            continue;
        }
        const bool folder = type == kVXExploreItemFolder || QFileInfo(made->path().toString()).isDir();
        SXFileOpLocation location = SXFileOpLocation::forPath(VXQtPath(made->path().toString(), folder));
        location.key = key;
        location.isFile = !folder;
        location.isVersion = type == kVXExploreItemVersion;
        location.isVideo = type == kVXExploreItemVideo;
        made->Release();
        locations->append(location);
    }
    return first;
}

// ---- Rename

void BRController::onRenameClicked() {
    if (fileCommandsBlocked() || !mGridController) return;
    QList<VXExploreKey> keys;
    if (mDetailViewShown || mCompareViewShown) {
        // Only the photo shown, whatever the grid has selected.
        const VXExploreKey shown = mDetailViewShown ? detailCurrentKey() : VXExploreKey();
        const VXExploreKey key = shown.isValid() ? shown : mGridController->mostSelectedKey();
        if (key.isValid()) keys.append(key);
    } else {
        keys = mGridController->sortedSelectionKeys();
    }
    if (keys.isEmpty()) return;
    // Each key's grouped partner goes right after it.
    QList<VXExploreKey> working = keys;
    for (const VXExploreKey& key : keys) {
        const VXExploreKey partner = gridPartner(mGridController.get(), key);
        if (!partner.isValid() || working.contains(partner)) continue;
        const int at = working.indexOf(key);
        working.insert(at < 0 ? 0 : at + 1, partner);
    }
    QList<SXFileOpLocation> locations;
    fileOpLocationsForKeys(working, &locations);
    if (locations.isEmpty()) return;
    SXSettings* settings = SXSettings::sharedInstance();
    std::unique_ptr<BRRawPlusJpgResolver> resolver;
    if (settings && settings->groupRawPlusJpg())
        resolver = std::make_unique<BRRawPlusJpgResolver>(mGridController.get(), mCatalog);
    const SXFileOpItemGroups groups =
        SXFileUtils::createFileOpItemGroups(locations, VXQtPath(), resolver.get());
    const ServiceStackMark mark;
    const VXResult err = SXFileOpService::instance()->renameGroupsAsking(groups, 0, resolver.get());
    VX_LOG_EVENT(err);
    BRPlugin* plugin = BRPlugin::existingInstance();
    if (!plugin) return;
    // A batch rename is never undone from browse.
    if (err != kVXNoErr || keys.size() != 1)
        plugin->clearUndoStack();
    else
        followWithProxy(mark);
}

// ---- Duplicate

void BRController::onDuplicate() {
    const QList<VXExploreKey> keys = targetKeys(true, true);
    if (fileCommandsBlocked() || keys.isEmpty() || !mCatalog) return;
    QList<VXExploreKey> files;
    for (const VXExploreKey& key : keys) {
        int32_t type = 0;
        if (mCatalog->typeFromKey(key, &type) != kVXNoErr) continue;
        // Albums, smart albums and versions are not duplicated as files.
        if (type == kVXExploreItemFolder || type == kVXExploreItemPhoto || type == kVXExploreItemVideo)
            files.append(key);
    }
    QList<SXFileOpLocation> locations;
    fileOpLocationsForKeys(files, &locations);
    if (locations.isEmpty()) return;
    const ServiceStackMark mark;
    const VXResult err = SXFileOpService::instance()->duplicateGroups(
        SXFileUtils::createFileOpItemGroups(locations, VXQtPath(), nullptr));
    if (err == kVXNoErr)
        followWithProxy(mark);
    else
        VX_LOG_EVENT(err);
}

// ---- Delete

void BRController::onDeleteSelectionClicked() {
    // With the focus in the folders tree, Delete is the tree's folder.
    if (deleteFromFoldersPane()) return;
    const QList<VXExploreKey> selection =
        mGridController ? mGridController->selectionKeys() : QList<VXExploreKey>();
    // One line per request, so a delete that did nothing is still traced.
    VXLogWithParams(kVXLogInfo, "BRController", kVXNoErr, "onDeleteSelectionClicked: %d selected",
                    int(selection.size()));
    if (selection.isEmpty()) return;
    // An album or smart album selected (in the Albums top level, which
    // deletes no files) goes with the album commands.
    if (selection.size() == 1 && mCatalog) {
        int32_t type = 0;
        if (mCatalog->typeFromKey(selection.first(), &type) == kVXNoErr &&
            (type == kVXExploreItemStaticAlbum || type == kVXExploreItemSmartAlbum)) {
            // An album goes with the album commands, never its photos.
            if (type == kVXExploreItemStaticAlbum)
                BRUndoCmdDeleteAlbum::deleteAlbum(BRPlugin::existingInstance(), selection.first());
            else
                BRSmartAlbumCmd::deleteSmartAlbum(BRPlugin::existingInstance(), selection.first());
            return;
        }
    }
    if (IBRViewStrategy* strategy = currentViewStrategy(); strategy && !strategy->canDelete()) return;
    if (fileCommandsBlocked() || mFileCommandRunning) return;
    mFileCommandRunning = true;
    QList<SXFileOpLocation> locations;
    fileOpLocationsForKeys(targetKeys(true, true), &locations);
    if (!locations.isEmpty()) {
        const SXFileOpItemGroups groups = SXFileUtils::createFileOpItemGroups(locations, VXQtPath(), nullptr);
        bool removedFromAlbum = false;
        SXFileOpExtraAction removeFromAlbum;
        const bool album = mViewStrategyType == kBRViewStrategyAlbum;
        if (album) {
            removeFromAlbum.text = tr("Remove From Album");
            removeFromAlbum.callback = [this, &removedFromAlbum] {
                removeSelectionFromAlbum(true);
                removedFromAlbum = true;
            };
        }
        const ServiceStackMark mark;
        const VXResult err =
            SXFileOpService::instance()->deleteGroups(groups, album ? &removeFromAlbum : nullptr);
        VX_LOG_EVENT(err);
        // A permanent delete (a volume without trash) cannot be undone: the
        // browse stack then empties.
        if (err == kVXNoErr && !removedFromAlbum) followWithProxy(mark);
    }
    mFileCommandRunning = false;
}

// ---- Copy and paste

void BRController::onCopySelectionClicked() {
    if (BRPlugin* plugin = BRPlugin::existingInstance()) plugin->onCopyMenuSlot();
}

void BRController::onPasteClicked() {
    switch (mViewStrategyType) {
    case kBRViewStrategyAlbum:
    case kBRViewStrategyNimbrelAlbum:
        pastePhotosIntoAlbum();
        return;
    case kBRViewStrategyFolder:
        pasteFilesToFolder();
        return;
    default:
        return; // searches, smart albums and the top levels take no paste
    }
}

void BRController::pasteFilesToFolder() {
    if (!SXUtils::canPasteFromClipboard() || fileCommandsBlocked() || !mGridController || !mCatalog) return;
    VXQtPath destination;
    const QList<VXExploreKey> selected = mGridController->selectionKeys();
    if (selected.size() == 1 && mCatalog->isKeyFolderType(selected.first()))
        mCatalog->pathForKey(selected.first(), &destination);
    if (destination.isEmpty() && mViewLocation) mCatalog->pathForKey(mViewLocation->key(), &destination);
    if (destination.isEmpty()) return;
    const ServiceStackMark mark;
    const VXResult err = SXFileOpService::instance()->pasteToFolder(VXQtPath(destination.toString(), true));
    if (err == kVXNoErr && mark.pushedNew())
        followWithProxy(mark);
    else
        VX_LOG_EVENT(err);
}

// ---- New folder

void BRController::onAddSubfolderClicked() {
    // With the focus in the folders tree, the new folder goes under the
    // tree's folder.
    if (addSubfolderInFoldersPane()) return;
    if (fileCommandsBlocked() || !mGridController || !mCatalog || !mViewLocation) return;
    VXQtPath parent;
    if (const VXResult err = mCatalog->pathForKey(mViewLocation->key(), &parent)) {
        VX_LOG_EVENT(err);
        return;
    }
    QString proposed;
    const VXExploreKey current = mGridController->mostSelectedKey();
    VXQtPath currentPath;
    if (current.isValid() && mCatalog->pathForKey(current, &currentPath) == kVXNoErr)
        proposed = QFileInfo(currentPath.toString()).completeBaseName();
    QList<VXExploreKey> items;
    for (const VXExploreKey& key : mGridController->sortedSelectionKeys())
        for (const VXExploreKey& grouped : mGridController->allGroupedKeysForPrimaryKey(key))
            if (!items.contains(grouped)) items.append(grouped);
    VXQtPath created;
    const ServiceStackMark mark;
    const VXResult err = SXFileOpService::instance()->copyOrMoveToFolder(VXQtPath(parent.toString(), true),
                                                                         items, proposed, &created);
    if (err == kVXNoErr)
        followWithProxy(mark);
    else
        VX_LOG_EVENT(err);
    if (err == kVXNoErr && !created.isEmpty() && QFileInfo(created.toString()).isDir())
        selectPathInGridWhenShown(VXQtPath(created.toString(), true));
}

bool BRController::selectPathInGridIfShown(const VXQtPath& path) {
    if (!mGridController || !mCatalog) return false;
    VXExploreKey key;
    if (mCatalog->keyFromPath(path, &key) != kVXNoErr || !key.isValid() ||
        !mGridController->gridKeysContains(key))
        return false;
    mGridController->clearSelectedBrowseItems(false);
    mGridController->setBrowserItemsSelectedByPath({path}, true, 1, true);
    mGridController->ensureItemVisible(key);
    return true;
}

void BRController::selectPathInGridWhenShown(const VXQtPath& path) {
    if (!mGridController || !mCatalog || selectPathInGridIfShown(path)) return;
    // The wait's connections and timers belong to one object, which goes
    // when the folder was selected or the time is up (or with the controller).
    auto* wait = new QObject(this);
    auto* poll = new QTimer(wait);
    const auto attempt = [this, wait, poll, path] {
        if (!selectPathInGridIfShown(path)) return;
        poll->stop();
        if (mGridController) QObject::disconnect(mGridController.get(), nullptr, wait, nullptr);
        wait->deleteLater();
    };
    connect(mGridController.get(), &BRGridController::gridRelaidOut, wait, attempt);
    connect(poll, &QTimer::timeout, wait, attempt);
    poll->start(kSelectPollMs);
    QTimer::singleShot(kSelectWaitMs, wait, &QObject::deleteLater);
}

// ---- Show in the file manager

void BRController::onShowSelectionInFileBrowser() {
    const QStringList paths = selectedPaths();
    if (paths.isEmpty()) return;
    if (const VXResult err = SXUtils::showInExplorer(paths.first())) VX_LOG_EVENT(err);
}

// ---- After an operation

void BRController::selectFileOperationResult(const SXFileOpItemGroups& groups) {
    if (!mCatalog || !mGridController) return;
    QList<VXExploreKey> keys;
    for (const SXFileOpItem& item : groups.allItems(SXFileOpItem::kChosen)) {
        VXQtPath path;
        if (!item.key.isValid() || keys.contains(item.key)) continue;
        if (mCatalog->pathForKey(item.key, &path) != kVXNoErr || path.isEmpty()) continue;
        keys.append(item.key);
    }
    if (!isGridView() || keys.isEmpty()) return;
    // The grid learns of new items from the catalog a moment later: it reads
    // its container now when it does not show them yet.
    if (!mGridController->gridKeysContains(keys.first())) mGridController->modelUpdatedSlot();
    // What went elsewhere (a copy into another folder) is not selected here.
    keys.erase(
        std::remove_if(keys.begin(), keys.end(),
                       [this](const VXExploreKey& k) { return !mGridController->gridKeysContains(k); }),
        keys.end());
    if (keys.isEmpty()) return;
    mGridController->clearSelectedBrowseItems(false);
    mGridController->selectBrowseItem(keys.first(), true, 1);
    mGridController->selectBrowseItems(keys, true, 0);
    mGridController->emitSelectionChanged();
    ensureGridSelectedItemVisible();
}

void BRController::itemChanged(const VXExploreKey& key) {
    if (!key.isValid()) return;
    if (mGridController) mGridController->browserItemUpdate(key);
    if (mostSelectedKey() == key) {
        updateMetaDataInfo({key});
        refreshSecondaryCurrentItem();
    }
}

void BRController::itemRenamed(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    itemChanged(newKey);
    if (mDetailIterator && oldKey.isValid() && newKey.isValid() && oldKey != newKey)
        mDetailIterator->replaceKey(oldKey, newKey);
}

// ---- Sidecar conflicts

void BRController::onResolveSidecarConflicts() {
    // The set is swapped out under the lock and worked on outside it: the
    // catalog's listener adds to it from its own thread and must never wait
    // on a catalog call made here.
    QList<VXExploreKey> keys;
    {
        QMutexLocker lock(&mSidecarConflictMutex);
        keys.swap(mSidecarConflictKeys);
    }
    if (keys.isEmpty() || !mCatalog) return;
    QList<VXExploreKey> done;
    for (const VXExploreKey& key : keys) {
        if (done.contains(key)) continue;
        done.append(key);
        // The sidecar was changed outside the program: its values are the
        // newer ones.
        VX_LOG_EVENT(mCatalog->resolveSidecarConflict(key, true));
    }
}

// ---- The test route

bool BRController::runFileCommand(const QString& name) {
    static const QMap<QString, void (BRController::*)()> commands = {
        {QStringLiteral("rename"), &BRController::onRenameClicked},
        {QStringLiteral("duplicate"), &BRController::onDuplicate},
        {QStringLiteral("delete"), &BRController::onDeleteSelectionClicked},
        {QStringLiteral("copy"), &BRController::onCopySelectionClicked},
        {QStringLiteral("paste"), &BRController::onPasteClicked},
        {QStringLiteral("newFolder"), &BRController::onAddSubfolderClicked},
        {QStringLiteral("reveal"), &BRController::onShowSelectionInFileBrowser},
    };
    const auto command = commands.constFind(name);
    if (command == commands.constEnd()) return false;
    (this->*command.value())();
    return true;
}

int BRController::renameSelectionAs(const QString& name, bool fromContextMenu) {
    // The answer waits for the dialog the command opens (modal: the timer
    // runs in its event loop); a dialog that refuses the name is cancelled.
    QTimer answer;
    answer.setInterval(10);
    bool typed = false;
    connect(&answer, &QTimer::timeout, this, [&typed, name] {
        auto* dialog = qobject_cast<SXRenameDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        if (typed) {
            dialog->reject();
            return;
        }
        typed = true;
        dialog->nameEdit()->setText(name);
        dialog->accept();
    });
    answer.start();
    if (!fromContextMenu) {
        onRenameClicked();
        return browseUndoCount();
    }
    // The grid's right-click menu as a user gets it: its Rename entry, only
    // when it is enabled, runs the command it names.
    std::unique_ptr<QMenu> menu(createGridAndDetailContextMenu());
    QAction* rename = menu->findChild<QAction*>(QStringLiteral("ctxRename"));
    if (!rename || !rename->isEnabled()) return -1;
    rename->trigger();
    return browseUndoCount();
}
