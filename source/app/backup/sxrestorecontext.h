#pragma once
// The record of one restore or folder repair: which catalog keys moved, the
// missing folders not found, the catalog opened on the restored data and the
// changes cloud sync has to hear about. Made empty by the caller, used by one
// worker thread at a time, destroyed by the caller.

#include <QList>
#include <QMap>
#include <QString>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class VXExploreBaseItem;
class VXExploreAlbum;
class VXExploreService;
class TessolProgressMgr;

class SXRestoreContext {
public:
    SXRestoreContext() = default;
    ~SXRestoreContext();
    SXRestoreContext(const SXRestoreContext&) = delete;
    SXRestoreContext& operator=(const SXRestoreContext&) = delete;

    // Old key of a moved item to its new key.
    QMap<VXExploreKey, VXExploreKey> keyMap;
    // Missing folders no location was found for (one reference each).
    QList<VXExploreBaseItem*> foldersNotFound;
    // Set once the restore shut the running services down: from then on a
    // failed restore cannot leave the application running as it was.
    bool servicesClosed = false;
    // Guids of items cloud sync knows whose record changed, and keys of such
    // items that were removed.
    QList<QString> changedItems;
    QList<VXExploreKey> removedItems;

    // The catalog opened on the restored data (retained; null before).
    VXExploreService* catalogService() const { return mCatalog; }
    void setCatalogService(VXExploreService* service);
    // Paths of the folders not found, in order.
    QStringList missingFolderPaths() const;

    // Gives a child of an already moved folder its place under the folder.
    VXResult remapChild(VXExploreService* service, VXExploreBaseItem* folder, VXExploreBaseItem* child);
    // Replaces moved keys by their new keys in every static album.
    VXResult remapAlbums(VXExploreService* service, TessolProgressMgr* progress);
    VXResult remapAlbum(VXExploreService* service, VXExploreAlbum* album);
    // Hands the collected changes to cloud sync's job queue; nothing is
    // opened when nothing changed.
    VXResult queueSyncJobs();
    // Puts the backup's sync settings in place (see SXRestore).
    VXResult restoreSyncSettings(const QString& unpackedFolder, const QString& appDataFolder,
                                 TessolProgressMgr* progress);

    // The cloud-sync job queue, opened on first use (retained here).
    VXResult jobFacade(class VXNimbrelJobFacade** out);

private:
    VXExploreService* mCatalog = nullptr;
    class VXNimbrelJobFacade* mJobs = nullptr;
};
