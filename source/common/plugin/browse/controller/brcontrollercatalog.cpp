// The browse controller's catalog commands: making folders catalogued
// folders and favourites, copying photos into a catalogued folder, finding
// catalogued folders that went missing (each located again or removed) and
// folders the catalog holds twice; and the commands of the cloud-sync
// service, which tell the user when the service is not available here.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QUndoStack>

#include <memory>

#include "brpublishcontroller.h"
#include "braddtocatalogdlg.h"
#include "brcontroller.h"
#include "brnimbreldownloadoriginalcmd.h"
#include "brfolderspane.h"
#include "brgridcontroller.h"
#include "brplugin.h"
#include "sxfileopservice.h"
#include "brviewlocation.h"
#include "sxmissingfoldersdlg.h"
#include "sxsourcesmodel.h"
#include "sxthreadedprogresscmd.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXNimbrelConfig.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

QString nimbrelName() {
    return VXNimbrel::displayName();
}

// The paths of the selected items, in selection order.
QList<VXQtPath> pathsOfKeys(VXExploreService* catalog, const QList<VXExploreKey>& keys) {
    QList<VXQtPath> paths;
    if (!catalog) return paths;
    for (const VXExploreKey& key : keys) {
        VXQtPath path;
        if (catalog->pathForKey(key, &path) == kVXNoErr && !path.isEmpty()) paths.append(path);
    }
    return paths;
}

} // namespace

// ---------------------------------------------------------------- catalogued folders

VXResult BRController::onAddCatalog() {
    QList<VXQtPath> folders;
    for (const VXQtPath& path : pathsOfKeys(mCatalog, selectedKeys(true)))
        if (QFileInfo(path.toString()).isDir()) folders.append(VXQtPath(path.toString(), true));
    if (folders.isEmpty()) {
        // No folder selected (photos, or nothing): the item's "..." asks
        // which folder to catalog, starting at the one shown.
        VXQtPath shown;
        if (mViewLocation && mCatalog) mCatalog->pathForKey(mViewLocation->key(), &shown);
        const QString start =
            !shown.isEmpty() && QFileInfo(shown.toString()).isDir() ? shown.toString() : QDir::homePath();
        const QString chosen = TessolDialogSeam::getExistingDirectory(mHost ? mHost->mainWindow() : nullptr,
                                                                      tr("Select Folder to Catalog"), start);
        if (chosen.isEmpty()) return kVXErrCancelled;
        folders.append(VXQtPath(QDir::cleanPath(chosen), true));
    }
    // The pane confirms, catalogues with the standard previews and pushes
    // the undoable step.
    return addCatalogFolders(folders);
}

VXResult BRController::addCatalogFolder(const VXQtPath& path) {
    if (path.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!foldersPane()) return VX_LOG_EVENT(kVXErrNullObject);
    const VXResult err = addCatalogFolders({VXQtPath(path.toString(), true)});
    if (err != kVXNoErr) return err;
    VXExploreKey key;
    if (mCatalog && mCatalog->keyFromPath(VXQtPath(path.toString(), true), &key) == kVXNoErr && key.isValid())
        emit folderBrowsed(key);
    return kVXNoErr;
}

// ---------------------------------------------------------------- copying into a catalogued folder

VXResult BRController::onCopyToCatalog() {
    if (!mCatalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    QList<VXExploreKey> keys = targetKeys(true, true);
    QList<VXExploreFolder*> roots;
    const VXResult err = mCatalog->getRootCatalogedFolders(&roots);
    const bool none = roots.isEmpty();
    for (VXExploreFolder* root : roots)
        root->Release();
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return err;
    }
    if (none) {
        TessolMessageBox::warning(
            mHost ? mHost->mainWindow() : nullptr, tr("No Cataloged Folders"),
            tr("It looks like you don\u2019t have any cataloged folders yet. Cataloged folders keep track of "
               "your photos automatically, making them faster to browse and search. To create one, go to "
               "the file menu and select Add Cataloged Folder."),
            QMessageBox::Ok);
        return kVXNoErr;
    }
    keys = copyToCatalogKeys(keys);
    if (keys.isEmpty()) return kVXNoErr;
    // Moving only out of a folder: photos of an album stay where they are.
    const bool moveAllowed = mViewLocation && mViewLocation->locationType() == BRViewLocation::kFolder;
    QUndoStack* service = SXFileOpService::instance()->undoStack();
    const QUndoCommand* before =
        service && service->count() ? service->command(service->count() - 1) : nullptr;
    const VXResult result =
        BRAddToCatalogDlg::run(this, mHost ? mHost->mainWindow() : nullptr, moveAllowed, keys);
    // The copy or move is undone from browse's Edit menu like its other
    // file operations: its proxy goes onto browse's stack.
    const QUndoCommand* now = service && service->count() ? service->command(service->count() - 1) : nullptr;
    if (BRPlugin* plugin = BRPlugin::existingInstance(); plugin && now && now != before && service->canUndo())
        plugin->pushFileOpUndoProxy();
    return result == kVXErrCancelled ? kVXNoErr : result;
}

QList<VXExploreKey> BRController::copyToCatalogKeys(const QList<VXExploreKey>& keys) {
    QList<VXExploreKey> kept;
    for (const VXExploreKey& key : keys) {
        if (key.origin() != VXExploreKey::kOriginNimbrel || !mCatalog) {
            kept.append(key);
            continue;
        }
        VXRefOwner<VXExploreBaseItem> item;
        if (mCatalog->readCopy(key, 64, item.out()) != kVXNoErr || !item) {
            kept.append(key); // unreadable: the copy itself will tell
            continue;
        }
        if (item->type() != kVXExploreItemFolder && item->type() != kVXExploreItemStaticAlbum)
            kept.append(key);
    }
    return kept;
}

// ---------------------------------------------------------------- catalog repairs

VXResult BRController::findMissingCatalogFolders(VXExploreService* catalog,
                                                 QList<VXExploreBaseItem*>* folders) {
    if (!folders) return VX_LOG_EVENT(kVXErrNullObject);
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    QList<VXExploreKey> keys;
    if (VXResult err = catalog->missingFolders(&keys)) {
        VX_LOG_EVENT(err);
        return err;
    }
    for (const VXExploreKey& key : keys) {
        VXExploreBaseItem* item = nullptr;
        const VXResult err = catalog->readCopy(key, 64, &item);
        if (err != kVXNoErr) {
            // Gone between the two reads: nothing to resolve for it.
            VX_LOG_EVENT(err);
            continue;
        }
        if (item) folders->append(item);
    }
    return kVXNoErr;
}

VXResult BRController::onResolveMissingFolders() {
    VXRefOwner<VXExploreService> catalog(VXExploreService::sharedInstanceAddRef());
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    QList<VXExploreBaseItem*> missing;
    SXThreadedProgressCmd cmd;
    cmd.setCancelEnabled(true);
    VXExploreService* service = catalog.get();
    const VXResult err = cmd.execute(
        tr("macOS 10.15 Upgrade"), true,
        [service, &missing](TessolProgressMgr*) { return findMissingCatalogFolders(service, &missing); },
        parent);
    VXLogUTF8(qPrintable(QStringLiteral("User activated Resolve Missing Folders. Found %1 missing folders.")
                             .arg(missing.size())));
    VXResult result = err;
    if (err == kVXNoErr && !missing.isEmpty()) {
        // The repairs the restore uses (the application installs them).
        const std::unique_ptr<SXMissingFoldersContext> repairs = SXMissingFoldersContext::make(service);
        SXMissingFoldersDlg dialog(parent);
        dialog.setMissingFolders(missing, repairs.get(), true);
        dialog.run();
        // Folders located or removed change what the grid and the folders
        // pane show.
        if (dialog.resolvedCount() > 0) {
            if (mGridController) mGridController->performSearch();
            if (BRFoldersPane* pane = foldersPane()) pane->refreshSources();
        }
    }
    for (VXExploreBaseItem* item : missing)
        item->Release();
    VX_LOG_EVENT(result);
    return result;
}

bool BRController::makeCatalogedFolder(const QString& path) {
    const VXQtPath folder(QDir::cleanPath(path), true);
    if (path.isEmpty() || !mCatalog || !QFileInfo(folder.toString()).isDir()) return false;
    if (!SXSourcesModel::instance()->catalogFolder(folder, 0)) return false;
    const VXResult err = mCatalog->catalogFolderSync(folder, true);
    VX_LOG_EVENT(err);
    return err == kVXNoErr;
}

int BRController::missingCatalogFolderCount() {
    QList<VXExploreKey> missing;
    if (!mCatalog || mCatalog->missingFolders(&missing) != kVXNoErr) return -1;
    return int(missing.size());
}

VXResult BRController::findDuplicateFolderPaths(VXExploreService* catalog, QStringList* paths) {
    if (!paths) return VX_LOG_EVENT(kVXErrNullObject);
    paths->clear();
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXExploreSearchParams params;
    params.setTypes({kVXExploreItemFolder});
    QList<VXExploreKey> folders;
    if (VXResult err = catalog->searchAdvancedSync(params, &folders)) {
        VX_LOG_EVENT(err);
        return err;
    }
    QMap<QString, int> countByPath; // ordered by path
    for (const VXExploreKey& key : folders) {
        VXQtPath path;
        if (catalog->pathForKey(key, &path) != kVXNoErr || path.isEmpty()) continue;
        ++countByPath[QDir::cleanPath(path.toString())];
    }
    for (auto it = countByPath.cbegin(); it != countByPath.cend(); ++it)
        if (it.value() > 1) paths->append(it.key());
    return kVXNoErr;
}

VXResult BRController::onResolveDuplicateFolders() {
    VXRefOwner<VXExploreService> catalog(VXExploreService::sharedInstanceAddRef());
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXExploreService* service = catalog.get();
    SXThreadedProgressCmd cmd;
    cmd.setCancelEnabled(true);
    return cmd.execute(
        tr("ResolveDuplicateFolders"), true,
        [service](TessolProgressMgr*) -> VXResult {
            QStringList duplicates;
            if (VXResult err = findDuplicateFolderPaths(service, &duplicates)) return err;
            // Reported only: which record is the right one is not known here.
            for (const QString& path : duplicates)
                VXLogUTF8(
                    QStringLiteral("Detected duplicate object for %1.\n").arg(path).toUtf8().constData());
            return kVXNoErr;
        },
        mHost ? mHost->mainWindow() : nullptr);
}

VXResult BRController::onPublish() {
    const QList<VXExploreKey> keys = targetKeys(true, false);
    if (keys.isEmpty()) return kVXNoErr;
    BRPublishController::instance()->showPublishDialog(keys, mHost ? mHost->mainWindow() : nullptr, mHost);
    return kVXNoErr;
}

// ---------------------------------------------------------------- the cloud-sync service

namespace {

// The shared cloud-sync service when its servers can be reached, or null
// after telling the user under the command's title that it is not
// available on this computer (1025 then).
VXNimbrel* nimbrelOrTell(QWidget* parent, const QString& title) {
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    if (nimbrel && nimbrel->isServiceAvailable()) return nimbrel;
    TessolMessageBox::warning(parent, title,
                              BRController::tr("%1 is not available on this computer.").arg(nimbrelName()),
                              QMessageBox::Ok);
    return nullptr;
}

} // namespace

VXResult BRController::onPublishWithNimbrel() {
    return publishToNimbrel(mostSelectedKey());
}

VXResult BRController::onUnpublishWithNimbrel() {
    return unpublishFromNimbrel(mostSelectedKey());
}

VXResult BRController::publishToNimbrel(const VXExploreKey& key) {
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    VXNimbrel* nimbrel = nimbrelOrTell(parent, tr("Publish to %1").arg(nimbrelName()));
    if (!nimbrel) return kVXErrNotSupported;
    // Publishing needs a storage provider the account's photos go to.
    VXNimbrelConfig* config = nimbrel->config();
    if (!config || config->getStorageBucket().isEmpty() || config->getStorageID().isEmpty()) {
        TessolMessageBox::warning(parent, tr("Storage is not configured"),
                                  tr("Please configure the storage provider for %1.").arg(nimbrelName()),
                                  QMessageBox::Ok);
        return kVXErrNotSupported;
    }
    if (!key.isValid()) return kVXNoErr;
    return runNimbrelPublish(key, true, parent);
}

VXResult BRController::unpublishFromNimbrel(const VXExploreKey& key) {
    if (!key.isValid()) return kVXNoErr;
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    if (!nimbrelOrTell(parent, tr("Publish to %1").arg(nimbrelName()))) return kVXErrNotSupported;
    // Taking an item back needs no storage.
    return runNimbrelPublish(key, false, parent);
}

VXResult BRController::runNimbrelPublish(const VXExploreKey& key, bool publish, QWidget* parent) {
    QString guid;
    const VXResult lookup = mCatalog ? mCatalog->guidForKey(key, &guid) : kVXErrCatalogUnavailable;
    VX_LOG_EVENT(lookup); // the command is told of an empty GUID then
    const auto& run = neighbours().publishToNimbrel;
    if (!run) return notBuilt("publishToNimbrel: the publish command");
    const VXResult err = run(this, guid, publish, parent);
    VX_LOG_EVENT(err);
    return err;
}

VXResult BRController::onSyncWithNimbrel() {
    const QList<VXExploreKey> keys = targetKeys(true, true);
    if (keys.isEmpty()) return kVXNoErr;
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    if (!nimbrelOrTell(parent, tr("Sync to Nimbrel"))) return kVXErrNotSupported;
    if (!mCatalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    QStringList guids;
    VX_LOG_EVENT(mCatalog->guidsForKeys(keys, &guids));
    const auto& run = neighbours().syncWithNimbrel;
    if (!run) return notBuilt("onSyncWithNimbrel: the sync command");
    const VXResult err = run(this, guids);
    VX_LOG_EVENT(err);
    return err;
}

VXResult BRController::onSyncUploadOriginal() {
    const QList<VXExploreKey> keys = targetKeys(true, true);
    if (keys.isEmpty()) return kVXNoErr;
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    VXNimbrel* nimbrel = nimbrelOrTell(parent, tr("Upload Original to %1").arg(nimbrelName()));
    if (!nimbrel) return kVXErrNotSupported;
    if (!mCatalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    // Each photo's original is queued on its own; one that fails does not
    // keep the others back. The first failure is answered.
    VXResult first = kVXNoErr;
    for (const VXExploreKey& key : keys) {
        QString guid;
        VXResult err = mCatalog->guidForKey(key, &guid);
        if (err == kVXNoErr) err = nimbrel->syncObject(guid, true, false, 0);
        VX_LOG_EVENT(err);
        if (first == kVXNoErr) first = err;
    }
    return first;
}

VXResult BRController::onSyncDownloadOriginal() {
    const QList<VXExploreKey> keys = targetKeys(true, true);
    if (keys.isEmpty()) return kVXNoErr;
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    const QString title = tr("Download from %1").arg(nimbrelName());
    if (!nimbrelOrTell(parent, title)) return kVXErrNotSupported;
    BRNimbrelDownloadOriginalCmd cmd;
    bool available = false;
    VXResult err = cmd.download(keys, parent, &available);
    if (!available) return err; // the check told the user why
    const QString folder =
        TessolDialogSeam::getExistingDirectory(parent, tr("Destination Directory"), QDir::homePath());
    if (folder.isEmpty()) return kVXErrCancelled;
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isWritable()) {
        TessolMessageBox::warning(parent, title, tr("The folder you selected is not writable."),
                                  QMessageBox::Ok);
        return kVXErrAccessDenied;
    }
    const VXQtPath destination(QDir::cleanPath(folder), true);
    int32_t downloaded = 0, failed = 0;
    err = cmd.downloadWithProgress(keys, destination, &downloaded, &failed);
    if (err != kVXNoErr && err != kVXErrCancelled) {
        QString text = err == kVXErrOutOfSpace ? tr("The save location is out of disk space.")
                                               : tr("Download originals generated the error %1.").arg(err);
        if (downloaded > 0) text += tr(" %1 originals were successfully downloaded.").arg(downloaded);
        TessolMessageBox::warning(parent, title, text, QMessageBox::Ok);
    } else if (downloaded == 0) {
        QString text = tr("No originals were downloaded. Error: %1").arg(err);
        if (failed > 0) text += QLatin1Char(' ') + tr("There were %1 failures.").arg(failed);
        TessolMessageBox::warning(parent, title, text, QMessageBox::Ok);
    }
    if (downloaded > 0 && mCatalog) {
        VXExploreKey key;
        if (const VXResult found = mCatalog->discoverFolder(destination, &key)) {
            VX_LOG_EVENT(found);
        } else {
            openFolder(key, false);
        }
    }
    return err;
}

void BRController::handleVarnelsyncReset() {
    // The albums pane reads its tree (and the albums' published marks)
    // anew; the folders pane keeps no cloud-sync rows of its own yet (its
    // rows are read from the catalog, which the reset cleared); the grid's
    // thumbnails of cloud-only photos leave the memory cache, and
    // the shown source, which may be one of the service's views, gives way
    // to the default one.
    if (mPreviewSvc) {
        const VXResult err = mPreviewSvc->emptyMemoryCache(QStringList());
        VX_LOG_EVENT(err);
    }
    reloadAlbumsPane();
    selectDefaultSource();
}

VXResult BRController::syncClearBackblaze() {
    SXThreadedProgressCmd cmd;
    return cmd.execute(
        tr("Clear Backblaze for User"), true,
        [](TessolProgressMgr*) -> VXResult {
            VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
            if (!nimbrel) return kVXNoErr;
            // A storage the servers did not clear is not reported as
            // cleared.
            const VXResult err = nimbrel->resetCloudAccount(nullptr);
            VX_LOG_EVENT(err);
            return err;
        },
        mHost ? mHost->mainWindow() : nullptr);
}
