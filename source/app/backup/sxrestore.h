#pragma once
// Catalog backup and restore.
//
// A backup is one zip archive ("Varnel Backup YYMMDD HHMM.vxbackup") of what
// the application cannot rebuild from the photos: the catalog and photo
// settings databases (copied consistently while their services pause), the
// cloud-sync datastore and settings file, the extras, the common assets and
// the resize favourites. It is written beside its final name and put in
// place only when whole; a file that cannot be read fails the backup with
// its name, and nothing is recorded then.
//
// A restore unpacks the archive into a folder beside the application data
// folder (same volume, so every move is a rename), checks the space on the
// volumes it writes and the archive's declared size first, checks the
// databases, moves the current data aside, moves the restored data in,
// repairs catalogued folders that do not exist here (found again by their
// contents on the mounted volumes) and puts extras, common assets and
// favourites back. Any failure puts every moved folder back as it was. The
// application quits after every confirmed restore.
//
// All of it runs on a worker thread under the shared progress; the dialogs
// run on the GUI thread.

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class QWidget;
class SXRestoreContext;
class SXNimbrelConfig;
class SXRestoreFilesystem;
class TessolProgressMgr;
class VXExploreBaseItem;
class VXExploreService;
class VXZipArchive;

class SXRestore {
public:
    static constexpr const char* kBackupExtension = "vxbackup";
    static constexpr const char* kSyncSettingsFile = "VarnelSync.settings";
    static constexpr const char* kFavoritesEntry = "Resize Favorites";

    // ---- Folders (computed on each use)
    // The nearest folder at or above a path that is there (the path may
    // not be there yet).
    static QString existingAncestor(QString path);
    static VXQtPath appDataFolder();
    static VXQtPath catalogFolder();
    static VXQtPath photoSettingsFolder();
    static QString datastoreName();
    static VXQtPath datastoreFolder();
    static VXQtPath syncSettingsFile();
    static VXQtPath extrasFolder();
    static VXQtPath commonAssetsFolder();
    static VXQtPath favoritesFolder();

    // ---- Backup
    static VXResult backupData(QWidget* parent);
    // Starts backupData when a backup is due; 0 when none is.
    static VXResult remindBackup(QWidget* parent);
    static VXResult backupTo(const VXQtPath& file, QWidget* parent);
    // Worker thread. error receives the text shown to the user on failure.
    static VXResult writeBackup(const VXQtPath& file, TessolProgressMgr* progress, QString* error = nullptr);
    static QString backupFileName();
    static QString backupFileName(const QDateTime& when);
    static VXResult addFolderToArchive(VXZipArchive* archive, const QString& prefix, bool recursive,
                                       const VXQtPath& folder, QString* error);
    static VXResult addFileToArchive(VXZipArchive* archive, const QString& name, const VXQtPath& file,
                                     QString* error);

    // ---- Restore
    // chosen (optional) receives the backup file when the user confirmed a
    // restore, and stays empty when the dialog was cancelled.
    static VXResult restoreData(QWidget* parent, VXQtPath* chosen = nullptr);
    // Worker thread.
    static VXResult restoreFromBackup(SXRestoreContext* context, const VXQtPath& file,
                                      TessolProgressMgr* progress, QString* error);
    static VXResult unpackBackup(const VXQtPath& file, const VXQtPath& folder);

    // ---- Folder reconciliation
    static VXResult reconcileFolders(SXRestoreContext* context, VXExploreService* service,
                                     QList<VXExploreBaseItem*>* notFound, TessolProgressMgr* progress);
    static VXResult findMissingFolders(VXExploreService* service, TessolProgressMgr* progress,
                                       QList<VXExploreBaseItem*>* folders);
    static VXResult matchFolder(VXExploreService* service, const SXRestoreFilesystem& cache,
                                VXExploreBaseItem* folder, VXQtPath* path);
    static VXResult listChildren(VXExploreService* service, VXExploreBaseItem* item,
                                 QList<VXExploreBaseItem*>* children);
    static VXResult remapFolder(SXRestoreContext* context, VXExploreService* service,
                                VXExploreBaseItem* folder, const VXQtPath& newPath,
                                TessolProgressMgr* progress);
    static VXResult removeFolder(SXRestoreContext* context, VXExploreService* service,
                                 VXExploreBaseItem* folder, TessolProgressMgr* progress);
    // The names the missing-folders dialog's repairs go by.
    static VXResult relocateFolder(SXRestoreContext* context, VXExploreService* service,
                                   VXExploreBaseItem* folder, const VXQtPath& newPath,
                                   TessolProgressMgr* progress) {
        return remapFolder(context, service, folder, newPath, progress);
    }
    static VXResult removeFolderFromCatalog(SXRestoreContext* context, VXExploreService* service,
                                            VXExploreBaseItem* folder, TessolProgressMgr* progress) {
        return removeFolder(context, service, folder, progress);
    }

    // ---- Cloud-sync settings
    static VXResult readSyncConfig(const QString& file, SXNimbrelConfig* config);
    // Gives the settings file a new client identity (a new unique id and this
    // computer's host name).
    static VXResult createSyncClient(const QString& file, QString* newClientId, QString* newClientName);

    // ---- Seams for tests
    // The current time (reminder and file name); empty: the system clock.
    static void setClock(std::function<QDateTime()> clock);
    // Bytes available on the volume of a path; empty: QStorageInfo.
    static void setFreeSpaceProbe(std::function<qint64(const QString& path)> probe);
    // Asked at each restore step by name ("unpack", "verify", "moveAside",
    // "moveIn", "openCatalog", "reconcile", "extras", "commonAssets",
    // "favorites", "finish"); a non-zero answer fails that step.
    static void setFailureInjector(std::function<VXResult(const QString& step)> injector);
    static QStringList restoreSteps();
    // Depth below a volume's root to which moved folders are looked for.
    static constexpr int kReconcileDepth = 4;
};
