/*
 * Keeps the browse grid in step with file operations and turns drops on it into imports, copies or
 * moves. For each operation fileOpWillRun() notes the catalog keys of items about to be removed,
 * fileOpDidRun() updates the grid by operation type, and fileOpDidFinish() forgets the notes.
 * After a copy or move a timer looks for the first result until the grid lists it, then selects
 * it. Drops pass through dropPaths(), which hands presets to an importer and photos and folders to
 * SXFileOpService. The importers are shared by all delegates and guarded by a mutex.
 */
#include "sxgridcontrollerfileopdelegate.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

#include "SXDocEditOptions.h"
#include "SXPresetPkgMgr.h"
#include "sxfileopservice.h"
#include "sxfileutils.h"
#include "sxpluginmgr.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolFileOpMsg.h"

namespace {

// A copy's first result is looked for this often and this many times
// before the delegate gives up (the grid learns of new files through the
// catalog's change messages, a moment after the operation).
constexpr int kSelectionPollMs = 50;
// With 50 ms between tries, 60 tries cover about 3 seconds.
constexpr int kSelectionTries = 60;

// Guards both handlers below. Users copy a handler under the lock and call it after releasing, so
// an importer may run long, or set new importers, without blocking on this mutex.
std::mutex sImportersLock;
SXGridControllerFileOpDelegate::PathsHandler sPackageImporter;
SXGridControllerFileOpDelegate::PathsHandler sPresetFileImporter;

bool isSidecar(const VXQtPath& path) {
    // suffix() returns what follows the last dot, without the dot, so "a.b.XMP" is compared as
    // "xmp". Entries of the extension list must be lower case to match.
    return SXFileUtils::metadataFileExtensions().contains(QFileInfo(path.toString()).suffix().toLower());
}

// Where an item is after its operation.
VXQtPath currentPath(const SXFileOpItem& item) {
    // The destination wins when there is one; otherwise the item is taken to be where it started,
    // from sourcePath or, if that is empty, from its location.
    if (!item.destinationPath.isEmpty()) return item.destinationPath;
    return item.sourcePath.isEmpty() ? item.location.path : item.sourcePath;
}

// The catalog key of a location: its own when the catalog gave it, else
// the catalog's key of its path (empty when the catalog has none).
VXExploreKey catalogKeyOf(const SXFileOpLocation& location) {
    if (location.key.isValid() && location.key.origin() == VXExploreKey::kOriginCatalog) return location.key;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXExploreKey key;
    if (catalog && catalog->keyFromPath(location.path, &key) == kVXNoErr) return key;
    // The fallback is the location's own key, whatever its origin and possibly invalid, so callers
    // test isValid() before using the result.
    return location.key;
}

// Whether `inner` is `outer` or lies inside it (whole path components).
bool isSameOrInside(const QString& inner, const QString& outer) {
    // cleanPath() drops trailing slashes, and the added slash keeps names apart: "/p/2024b" is not
    // inside "/p/2024", but "/p/2024/x" is. The root already ends with a slash and gets no second
    // one.
    const QString a = QDir::cleanPath(inner);
    const QString b = QDir::cleanPath(outer);
    return a == b || a.startsWith(b.endsWith('/') ? b : b + '/');
}

} // namespace

SXGridControllerFileOpDelegate::SXGridControllerFileOpDelegate(TessolBrowserController* controller)
    : mController(controller) {
    // The timer is only set up here; selectPathWhenShown() starts it and trySelectPending() stops
    // it.
    mSelectionTimer.setInterval(kSelectionPollMs);
    connect(&mSelectionTimer, &QTimer::timeout, this, &SXGridControllerFileOpDelegate::trySelectPending);
}

SXGridControllerFileOpDelegate::~SXGridControllerFileOpDelegate() {
    disconnectDrops();
}

// Replaces both handlers together. An empty handler is allowed: the drop then goes to
// SXPresetPkgMgr or SXPluginMgr, if there is an instance.
void SXGridControllerFileOpDelegate::setPresetImporters(PathsHandler packages, PathsHandler files) {
    std::lock_guard<std::mutex> lock(sImportersLock);
    sPackageImporter = std::move(packages);
    sPresetFileImporter = std::move(files);
}

void SXGridControllerFileOpDelegate::connectDrops() {
    // A second call does nothing, since two connections would handle each drop twice.
    if (!mController || mDropConnection) return;
    // Qt must know the message type before it can carry it through a queued connection.
    TessolFileOpMsg::registerMetaType();
    mDropConnection = connect(mController.data(), &TessolBrowserController::browserDropSignal, this,
                              &SXGridControllerFileOpDelegate::onBrowserDropSignal);
}

void SXGridControllerFileOpDelegate::disconnectDrops() {
    if (mDropConnection) disconnect(mDropConnection);
    // The handle is reset so that connectDrops() can connect again.
    mDropConnection = QMetaObject::Connection();
}

// For removals the keys are looked up now, by path, because once the files are gone the catalog
// may no longer find a key for them. Other operations need no notes.
VXResult SXGridControllerFileOpDelegate::fileOpWillRun(SXFileOpMsg& message) {
    mRemovedKeys.clear();
    if (message.type != kSXFileOpRecycle && message.type != kSXFileOpDelete) return kVXNoErr;
    for (const SXFileOpItem& item : message.groups.allItems(SXFileOpItem::kChosen)) {
        const VXExploreKey key = catalogKeyOf(item.location);
        if (key.isValid()) mRemovedKeys.insert(item.location.path.toString(), key);
    }
    return kVXNoErr;
}

// Looks for the key in order of reliability: the location's own catalog key, the one noted before
// the removal, and last a fresh catalog lookup, which may find nothing by now.
VXExploreKey SXGridControllerFileOpDelegate::removedKeyOf(const SXFileOpLocation& location) const {
    if (location.key.isValid() && location.key.origin() == VXExploreKey::kOriginCatalog) return location.key;
    const VXExploreKey noted = mRemovedKeys.value(location.path.toString());
    return noted.isValid() ? noted : catalogKeyOf(location);
}

// Sends the message to the handler for its type. A type without a case, such as
// kSXFileOpDuplicate, leaves the grid as it is.
VXResult SXGridControllerFileOpDelegate::fileOpDidRun(SXFileOpMsg& message) {
    switch (message.type) {
    case kSXFileOpCopy:
    case kSXFileOpMove:
        return didCopyOrMove(message);
    case kSXFileOpRecycle:
    case kSXFileOpDelete:
        return didRemove(message);
    case kSXFileOpRestore:
        return didRestore(message);
    case kSXFileOpCreateFolder:
        return didCreateFolder(message);
    case kSXFileOpRename:
        return didRename(message);
    default:
        return kVXNoErr;
    }
}

VXResult SXGridControllerFileOpDelegate::fileOpDidFinish(SXFileOpMsg& message) {
    // The notes belong to one operation; left in place, they could give a stale key for a path
    // that is used again.
    mRemovedKeys.clear();
    return message.type == kSXFileOpCopy ? didCopyItems(message) : kVXNoErr;
}

VXResult SXGridControllerFileOpDelegate::didCopyItems(SXFileOpMsg&) {
    return kVXNoErr;
}

VXResult SXGridControllerFileOpDelegate::didRename(SXFileOpMsg& message) {
    if (!mController) return kVXNoErr;
    VXResult last = kVXNoErr;
    for (const SXFileOpItemGroup& group : message.groups.groups) {
        for (const SXFileOpItem& item : group.items) {
            if (item.location.path.isEmpty() || item.location.isVersion || isSidecar(item.location.path))
                continue;
            // The old key is looked up through the location, while item.key is taken as the key
            // after the rename. The grid entry is switched only when both are valid and differ.
            const VXExploreKey oldKey = catalogKeyOf(item.location);
            // A rename that kept the catalog key needs no change in the grid.
            if (!oldKey.isValid() || !item.key.isValid() || oldKey == item.key) continue;
            VXResult err = mController->rename(oldKey, item.key, false);
            // 1016: the grid does not show the old key.
            if (err == kVXErrNotFound) err = kVXNoErr;
            // A cancelled rename is not logged, but its code still goes into the result.
            if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
            last = err;
        }
    }
    // Runs even when every item was skipped, so names that changed under an unchanged key are
    // covered as well.
    mController->scheduleReinitGrid();
    return last;
}

VXResult SXGridControllerFileOpDelegate::didCreateFolder(SXFileOpMsg& message) {
    if (mController && !message.groups.groups.isEmpty()) mController->modelUpdatedSlot();
    return kVXNoErr;
}

VXResult SXGridControllerFileOpDelegate::didRestore(SXFileOpMsg& message) {
    if (mController && !message.groups.groups.isEmpty()) {
        mController->modelUpdatedSlot();
        mController->scheduleRefreshGrid(100);
    }
    return kVXNoErr;
}

// For a move, the model's path map is corrected first, item by item, before the grid is scheduled
// to be rebuilt. Then the first item that was placed is marked for selection.
VXResult SXGridControllerFileOpDelegate::didCopyOrMove(SXFileOpMsg& message) {
    if (message.groups.groups.isEmpty()) return kVXNoErr;
    if (message.type == kSXFileOpMove)
        for (const SXFileOpItemGroup& group : message.groups.groups)
            for (const SXFileOpItem& item : group.items)
                updateItemPath(item);
    if (!mController) return kVXNoErr;
    mController->scheduleReinitGrid();
    QList<VXQtPath> paths;
    for (const SXFileOpItemGroup& group : message.groups.groups)
        for (const SXFileOpItem& item : group.items)
            if (item.done || !item.destinationPath.isEmpty()) paths.append(currentPath(item));
    // One path is enough to lead the user to the result; the others are not selected.
    if (!paths.isEmpty()) selectPathWhenShown(paths.first());
    return kVXNoErr;
}

VXResult SXGridControllerFileOpDelegate::didRemove(SXFileOpMsg& message) {
    if (!mController) return kVXNoErr;
    // An empty message skips the selection work, but the refresh at the end is scheduled all the
    // same.
    if (!message.groups.groups.isEmpty()) {
        QList<VXExploreKey> keys;
        for (const SXFileOpItem& item : message.groups.allItems(SXFileOpItem::kChosen)) {
            const VXExploreKey key = removedKeyOf(item.location);
            if (key.isValid()) keys.append(key);
        }
        // When every selected item goes, the selection moves on to a
        // neighbour that stays.
        if (!keys.isEmpty() && keys.size() >= mController->browserSelectionCount())
            mController->advanceSelectionAfterItemRemoval(keys);
        bool changed = false;
        // The |= makes the call for every key; a short-circuiting || would stop deselecting after
        // the first hit. The change is announced once after the loop, and only if some key was
        // really deselected.
        for (const VXExploreKey& key : keys)
            changed |= mController->deselectBrowseItem(key, false);
        if (changed) mController->emitSelectionChanged();
    }
    mController->scheduleRefreshGrid(100);
    return kVXNoErr;
}

VXResult SXGridControllerFileOpDelegate::updateItemPath(const SXFileOpItem& item) {
    if (!VXExploreService::sharedInstance()) return kVXErrNoCatalogService;
    if (mController) {
        mController->scheduleRefreshGrid(100);
        const VXQtPath from = item.sourcePath.isEmpty() ? item.location.path : item.sourcePath;
        // Maps the old path to the new one: a photo moved from /a/x.jpg to /b/x.jpg is looked up
        // under its new path from here on.
        mController->updateModelMapPath(from, currentPath(item));
    }
    return kVXNoErr;
}

// There is one pending path: a newer call replaces the older one and starts the count afresh. The
// first try is made at once, and the timer starts only if that try left the path pending.
void SXGridControllerFileOpDelegate::selectPathWhenShown(const VXQtPath& path) {
    mPendingSelection = path;
    mSelectionTries = 0;
    trySelectPending();
    if (!mPendingSelection.isEmpty()) mSelectionTimer.start();
}

// One try at selecting the pending path. It ends in one of three ways: giving up, which clears the
// path and stops the timer; returning with both untouched, so that the next tick tries again; or
// selecting the item and then clearing up.
void SXGridControllerFileOpDelegate::trySelectPending() {
    // The count rises only while there is a controller and a pending path. Try 60 still looks for
    // the item and the next one gives up, as does any try that finds the file gone from disk.
    if (!mController || mPendingSelection.isEmpty() || ++mSelectionTries > kSelectionTries ||
        !QFileInfo::exists(mPendingSelection.toString())) {
        mPendingSelection = VXQtPath();
        mSelectionTimer.stop();
        return;
    }
    TessolBrowserModel* model = mController->model();
    // An item moved into another folder (a new sub-folder made from the
    // selection) is not selected in a folder's grid: the grid may list it
    // until it reads its folder again, and selecting it would take the
    // selection from what the command selected meanwhile (the new folder).
    const VXExploreKey container = mController->currentContainer();
    if (model && container.isValid() && model->getTypeByID(container) == kVXExploreItemFolder) {
        const VXExploreKey parent =
            model->getObjectIDByPath(VXQtPath(QFileInfo(mPendingSelection.toString()).path(), true));
        // An unknown parent key is no reason to give up, since the catalog may not have read the
        // folder yet.
        if (parent.isValid() && parent != container) {
            mPendingSelection = VXQtPath();
            mSelectionTimer.stop();
            return;
        }
    }
    const VXExploreKey key = model ? model->getObjectIDByPath(mPendingSelection) : VXExploreKey();
    // The model may know the key before the grid lists it; both are needed, so the path stays
    // pending.
    if (!key.isValid() || !mController->gridKeysContains(key)) return;
    mController->clearSelectedBrowseItems(false);
    mController->setBrowserItemsSelectedByPath({mPendingSelection}, true, 1, true);
    const QList<VXExploreKey> selected = mController->sortedSelectionKeys();
    if (!selected.isEmpty()) mController->ensureItemVisible(selected.first());
    mPendingSelection = VXQtPath();
    mSelectionTimer.stop();
}

bool SXGridControllerFileOpDelegate::localPathsFromUrls(const QList<QUrl>& urls, QList<VXQtPath>* paths) {
    QList<VXQtPath> local;
    for (const QUrl& url : urls) {
        // Only this computer's files: no other scheme, no host, no relative
        // path.
        if (!url.isLocalFile() || !url.host().isEmpty() || !QDir::isAbsolutePath(url.toLocalFile())) {
            VXLogWithParams(kVXLogError, "SXGridControllerFileOpDelegate", kDropRefused,
                            "A drop of %s is refused: not a file on this computer.",
                            url.toDisplayString().toUtf8().constData());
            if (paths) paths->clear();
            return false;
        }
        // The path is normalised first, so "/a/../b/" becomes "/b", and the disk decides whether
        // it counts as a folder.
        const QString file = QDir::cleanPath(url.toLocalFile());
        local.append(VXQtPath(file, QFileInfo(file).isDir()));
    }
    if (paths) *paths = local;
    return true;
}

void SXGridControllerFileOpDelegate::onBrowserDropSignal(const TessolFileOpMsg& message) {
    dropPaths(message.fileOpCode(), message.sourcePaths(), message.targetPath());
}

// Handles a drop: code 0 copies and 1 moves. Each source is checked before anything is started, so
// a refused drop has changed nothing.
VXResult SXGridControllerFileOpDelegate::dropPaths(int32_t code, const QList<VXQtPath>& sources,
                                                   const VXQtPath& target) {
    auto refuse = [](const char* why, const QString& path) {
        VXLogWithParams(kVXLogError, "SXGridControllerFileOpDelegate", kDropRefused,
                        "A drop is refused: %s (%s).", why, path.toUtf8().constData());
        return kDropRefused;
    };
    if (sources.isEmpty()) return kVXNoErr;
    for (const VXQtPath& source : sources) {
        const QString path = source.toString();
        if (!QDir::isAbsolutePath(path)) return refuse("not a local path", path);
        if (!QFileInfo::exists(path)) return refuse("no such file", path);
    }
    SXOpenInfoOwner request(new SXOpenInfo(sources));
    // Presets are tested before the code and the target folder, so they can be dropped without a
    // valid target. Packages come first, then preset files, and either one ends the handling of
    // the drop.
    if (!request.get()->presetPackages.isEmpty()) {
        PathsHandler importer;
        {
            std::lock_guard<std::mutex> lock(sImportersLock);
            importer = sPackageImporter;
        }
        if (importer)
            importer(request.get()->presetPackages);
        else if (SXPresetPkgMgr* packages = SXPresetPkgMgr::instance())
            packages->installPackages(request.get()->presetPackages, true);
        return kVXNoErr;
    }
    if (!request.get()->presetFiles.isEmpty()) {
        mPendingPresetFiles = request.get()->presetFiles;
        // The import waits for the event loop, so the drop handler returns first. With this object
        // as context, Qt drops the call if the delegate is destroyed meanwhile.
        QTimer::singleShot(30, this, &SXGridControllerFileOpDelegate::onImportPresets);
        return kVXNoErr;
    }
    // Other codes are ignored without counting as an error.
    if (code != 0 && code != 1) return kVXNoErr;
    const QString targetFolder = target.toString();
    if (targetFolder.isEmpty() || !QFileInfo(targetFolder).isDir())
        return refuse("no target folder", targetFolder);
    VXExploreService* catalog = VXExploreService::sharedInstance();
    QList<SXFileOpLocation> locations;
    for (const VXQtPath& source : sources) {
        const QString path = source.toString();
        const QFileInfo info(path);
        // Sidecars travel with their photos.
        if (isSidecar(source)) continue;
        if (info.isDir()) {
            // Dropping /p/a onto /p/a or /p/a/b would put the folder inside itself. One such item
            // refuses the whole drop, including items already collected.
            if (isSameOrInside(targetFolder, info.absoluteFilePath()))
                return refuse("a folder onto itself or into its own folder", path);
        } else if (!VXExploreService::isCatalogFile(info.fileName())) {
            return refuse("not a photo or video", path);
        }
        SXFileOpLocation location =
            SXFileOpLocation::forPath(VXQtPath(info.absoluteFilePath(), info.isDir()));
        if (catalog) {
            VXExploreKey key;
            const VXResult err = catalog->keyFromPath(location.path, &key);
            if (err != kVXNoErr && err != kVXErrNotFound && err != kVXErrCancelled)
                VXLogEvent(err, __FILE__, __LINE__);
            // The key is attached only when the catalog confirms the item exists. Without it the
            // location still goes along, identified by its path.
            if (err == kVXNoErr && catalog->exists(key) == kVXNoErr) location.key = key;
        }
        locations.append(location);
    }
    // Reached with an empty list when the drop held nothing but sidecars; that is not an error.
    if (locations.isEmpty()) return kVXNoErr;
    const SXFileOpItemGroups groups =
        SXFileUtils::createFileOpItemGroups(locations, VXQtPath(targetFolder, true), nullptr);
    if (groups.groups.isEmpty()) return kVXNoErr;
    // The service and its operations report their own failures.
    if (code == 0)
        SXFileOpService::instance()->copyGroups(groups);
    else
        SXFileOpService::instance()->moveGroups(groups);
    // The result of the copy or move is not passed on: this code means that the drop was accepted,
    // not that the files arrived.
    return kVXNoErr;
}

void SXGridControllerFileOpDelegate::onImportPresets() {
    if (mPendingPresetFiles.isEmpty()) return;
    // The list is taken out before the importer runs, so files from a drop that arrives during the
    // import are kept apart and not lost when it ends.
    const QList<VXQtPath> files = std::exchange(mPendingPresetFiles, {});
    PathsHandler importer;
    {
        std::lock_guard<std::mutex> lock(sImportersLock);
        importer = sPresetFileImporter;
    }
    if (importer)
        importer(files);
    else if (SXPluginMgr* modules = SXPluginMgr::instance())
        modules->importPresetFiles(files);
}

#include "moc_sxgridcontrollerfileopdelegate.cpp"
