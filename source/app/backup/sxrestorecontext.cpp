#include "sxrestorecontext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringList>
#include <QSysInfo>
#include <QUuid>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXNimbrelJobFacade.h"
#include "sxnimbrelconfig.h"
#include "sxrestore.h"

SXRestoreContext::~SXRestoreContext() {
    for (VXExploreBaseItem* item : foldersNotFound)
        item->Release();
    if (mCatalog) mCatalog->Release();
    if (mJobs) mJobs->Release();
}

void SXRestoreContext::setCatalogService(VXExploreService* service) {
    if (service) service->AddRef();
    if (mCatalog) mCatalog->Release();
    mCatalog = service;
}

QStringList SXRestoreContext::missingFolderPaths() const {
    QStringList paths;
    for (VXExploreBaseItem* item : foldersNotFound)
        paths.append(item->path().toString());
    return paths;
}

VXResult SXRestoreContext::remapChild(VXExploreService* service, VXExploreBaseItem* folder,
                                      VXExploreBaseItem* child) {
    // Children move with their folder in the catalog's own move; only the
    // record of the move is kept here.
    (void)service;
    if (!folder || !child) return VX_LOG_EVENT(kVXErrNullObject);
    if (child->type() == kVXExploreItemVersion) return kVXNoErr;
    keyMap.insert(child->key(), child->key());
    if (child->isNimbrelObject()) changedItems.append(child->guid());
    return kVXNoErr;
}

VXResult SXRestoreContext::remapAlbum(VXExploreService* service, VXExploreAlbum* album) {
    QList<VXExploreKey> items;
    {
        VXExploreItemLocker lock(album);
        items = album->items();
    }
    bool replaced = false;
    for (VXExploreKey& key : items) {
        auto found = keyMap.constFind(key);
        if (found != keyMap.constEnd() && found.value() != key) {
            key = found.value();
            replaced = true;
        }
    }
    if (!replaced) return kVXNoErr;
    {
        VXExploreItemLocker lock(album);
        album->setItems(items);
    }
    if (album->isNimbrelObject()) changedItems.append(album->guid());
    return service->update(album, kVXExploreWriteAlbum, QString());
}

VXResult SXRestoreContext::remapAlbums(VXExploreService* service, TessolProgressMgr* progress) {
    (void)progress;
    QList<VXExploreKey> albums;
    if (VXResult err = service->itemsOfType(kVXExploreItemStaticAlbum, &albums)) return err;
    VXResult result = kVXNoErr;
    for (const VXExploreKey& key : albums) {
        VXExploreBaseItem* item = nullptr;
        result = service->readCopy(key, 64, &item);
        if (result || !item) continue;
        result = remapAlbum(service, static_cast<VXExploreAlbum*>(item));
        if (result) VXLogEvent(result, __FILE__, __LINE__);
        item->Release();
    }
    return result;
}

VXResult SXRestoreContext::jobFacade(VXNimbrelJobFacade** out) {
    if (!mJobs) {
        if (VXResult err = VXNimbrel::createJobDatabase(SXRestore::appDataFolder().toString(), &mJobs)) {
            mJobs = nullptr;
            return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
        }
    }
    if (out) *out = mJobs;
    return kVXNoErr;
}

VXResult SXRestoreContext::queueSyncJobs() {
    if (changedItems.isEmpty() && removedItems.isEmpty()) return kVXNoErr;
    VXNimbrelJobFacade* jobs = nullptr;
    if (VXResult err = jobFacade(&jobs)) return err;
    VXResult result = kVXNoErr;
    for (const QString& guid : changedItems) {
        if ((result = jobs->queueStoreObject(guid))) VXLogEvent(result, __FILE__, __LINE__);
        VXLog("Restore: Queued job to update %s.", qPrintable(guid));
    }
    VXLog("Restore: Saved %d jobs to update sync objects.", int(changedItems.size()));
    for (const VXExploreKey& key : removedItems) {
        if ((result = jobs->queueDeleteObject(key.value()))) VXLogEvent(result, __FILE__, __LINE__);
        VXLog("Restore: Queued job to remove %s.", qPrintable(key.value()));
    }
    VXLog("Restore: Saved %d jobs to remove sync objects.", int(removedItems.size()));
    return result;
}

VXResult SXRestoreContext::restoreSyncSettings(const QString& unpackedFolder, const QString& appDataFolder,
                                               TessolProgressMgr* progress) {
    (void)progress;
    const QString target = QDir(appDataFolder).filePath(QString::fromLatin1(SXRestore::kSyncSettingsFile));
    const QString source = QDir(unpackedFolder).filePath(QString::fromLatin1(SXRestore::kSyncSettingsFile));
    // An empty entry stands for "no settings file when the backup was made".
    if (!QFileInfo(source).isFile() || QFileInfo(source).size() == 0) {
        VXLogUTF8("No sync config file was preset in backup.");
        return queueSyncJobs();
    }
    SXNimbrelConfig previous;
    const bool hadSettings = QFileInfo(target).isFile();
    if (hadSettings) {
        if (VXResult err = SXRestore::readSyncConfig(target, &previous)) VXLogEvent(err, __FILE__, __LINE__);
        const QString saved = target + ".save";
        QFile::remove(saved);
        if (!QFile::rename(target, saved))
            VXLog("Restore: cannot keep %s as %s.", qPrintable(target), qPrintable(saved));
    }
    if (!QFile::copy(source, target)) {
        VXLogUTF8("Error copying sync config file.");
        return VX_LOG_EVENT(kVXErrFileWrite);
    }
    SXNimbrelConfig restored;
    if (VXResult err = SXRestore::readSyncConfig(target, &restored)) VXLogEvent(err, __FILE__, __LINE__);
    if (hadSettings && previous.getClientName() != restored.getClientName()) {
        // The backup comes from another computer: this one gets its own
        // client identity, and the servers are asked to move the old
        // client's objects to it (queued when they cannot be reached).
        const QString oldId = restored.getClientGuid();
        QString newId, newName;
        if (VXResult err = SXRestore::createSyncClient(target, &newId, &newName))
            VXLogEvent(err, __FILE__, __LINE__);
        VXLog("New sync client guid is %s.", qPrintable(newId));
        VXNimbrelAPI* api = nullptr;
        VXResult err = VXNimbrel::createAPI(&restored, &api);
        if (!err && api) err = api->restore(oldId, newId, newName, nullptr);
        if (api) api->Release();
        if (err) {
            if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
            VXNimbrelJobFacade* jobs = nullptr;
            if (VXResult e = jobFacade(&jobs))
                VXLogEvent(e, __FILE__, __LINE__);
            else if (VXResult e2 = jobs->queueRestoreFromBackup(oldId, newId, newName))
                VXLogEvent(e2, __FILE__, __LINE__);
        }
    }
    return queueSyncJobs();
}
