#pragma once
// What the main window's start-up asks of the framework's services (the
// catalog, the background task manager, the non-destructive settings
// service, the preview service and image cache, cloud sync, shortcuts) and
// of the subsystems that hang on them (migration, per-camera defaults, the
// import, export and batch managers).
//
// The start-up talks to them only through this one object so that:
//  - a service that this build does not contain yet is skipped with one log
//    line ("... is not available in this build") instead of failing start-up
//    or pretending to have run (has() answers false for it);
//  - tests install their own object and see every call, in order, or make
//    any operation fail.
//
// SXStartupServices::shared() is the process's object: the framework-backed
// one (SXFrameworkStartupServices) unless a test installed another.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "vx/core/VXResult.h"

class SXNDSidecarPathResolver;
class VXBackgroundTaskMgr;

// The catalog service's start parameters (the framework's parameter set, one
// field per key).
struct SXExploreParams {
    QStringList ignoreMetadataPaths;  // the two extras folders
    bool enableWatchedFolders = true; // false when started from a host
    int32_t timeBetweenWatchedFolderScanMS = 300000;
    int32_t datastore = 2;
    int32_t datastoreType = 4;
    bool runConsistencyCheck = false;
    QStringList metadataFileExtensions; // "xmp", "varnel", "varnelx"
    QString datastoreLocation;          // <app data>/ExploreService
    // Asked when the catalog is damaged; true lets the service recover it
    // from a backup. Not set for every product.
    std::function<bool()> recoverQuestion;
    // Updates a photo from its sidecar (photo path, out updated).
    std::function<VXResult(const QString&, bool*)> updateFromSidecar;
};

// The non-destructive settings service's start parameters.
struct SXNDParams {
    QString machineUUID;
    bool writeSidecarFiles = false;
    QString databaseLocation;      // <app data>/NDService
    QString userPresetLocation;    // <app data>/Presets
    QString factoryPresetLocation; // <system data>/Presets
    bool hasPresetProcessor = false;
    std::shared_ptr<SXNDSidecarPathResolver> sidecarPathResolver;
    std::function<void(const QString& photoPath, const QString& message)> errorDialog;
    QStringList photoSettingPresetTypes;
};

class SXStartupServices {
public:
    enum Service {
        kHttp,
        kPixelCreator,
        kMigration,
        kEditStackModel, // model registry and edit-stack configuration
        kNetwork,
        kCatalog,
        kBackgroundTasks,
        kNDService,
        kCloudSync,
        kImageCache,
        kPreviewService,
        kPerCameraDefaults,
        kShortcuts,
        kImportMgr,
        kExportMgr,
        kBatchMgr,
        kExportCache,
        kBadFileTracker,
        kPortraitStyles, // the portrait styles installed for the portrait personas
        kServiceCount
    };

    virtual ~SXStartupServices();

    // The process's object (never null).
    static SXStartupServices* shared();
    // Installs another object (tests); null restores the framework-backed one.
    static void setShared(std::shared_ptr<SXStartupServices> services);

    virtual bool has(Service service) const;
    static const char* serviceName(Service service);

    // HTTP client and preview view.
    virtual void httpStartup() {}
    virtual VXResult pixelCreatorStartup() { return kVXErrNotSupported; }

    // Older user data (runs only while DataMigrationFromPreviousVersionFinished is 0).
    virtual VXResult migrateUserData() { return kVXErrNotSupported; }

    // Services.
    virtual VXResult registerModel() { return kVXErrNotSupported; }
    virtual VXResult startNetworkListening() { return kVXErrNotSupported; }
    // upgradeNeeded: the catalog was written by an older version.
    virtual VXResult exploreInitialize(const SXExploreParams&, bool* upgradeNeeded);
    virtual int32_t exploreCurrentVersion() { return 0; }
    // Converts an older catalog; keys receives the items to synchronise
    // afterwards. 1069 when the previous catalog cannot be converted.
    virtual VXResult exploreUpgrade(QStringList* keysToSync);
    virtual VXResult exploreRunLoaderThread() { return kVXErrNotSupported; }
    virtual bool exploreNewDatabase() { return false; }
    virtual QString exploreDatabaseGuid() { return QString(); }
    virtual VXResult exploreLoadSmartAlbums() { return kVXErrNotSupported; }
    virtual VXResult backgroundTasksInitialize(int32_t threads);
    // The background task manager started by backgroundTasksInitialize (null: none).
    virtual VXBackgroundTaskMgr* backgroundTaskMgr() const { return nullptr; }
    virtual VXResult editStackConfigInitialize() { return kVXErrNotSupported; }
    virtual VXResult ndInitialize(const SXNDParams&) { return kVXErrNotSupported; }
    virtual VXResult ndIngestPresets(bool firstLaunch);
    virtual VXResult ndDeleteAllSidecarMetadata() { return kVXErrNotSupported; }
    virtual VXResult ndDeletePreset(const QString& guid);
    virtual VXResult cloudSyncStartup() { return kVXErrNotSupported; }
    virtual void setImageCacheMaxWriteQueueKB(uint64_t kb);
    virtual void setImageCacheFolder(const QString& folder, int32_t tileStoreType);
    virtual VXResult previewInitialize(const QString& productName, const QString& srgbName);
    virtual void previewSetMemoryCacheMaxSizeKB(uint64_t kb);
    virtual void previewSetThreads(int32_t threads);
    virtual void previewPause() {}
    virtual VXResult previewResume() { return kVXErrNotSupported; }
    virtual VXResult loadPerCameraDefaults() { return kVXErrNotSupported; }
    virtual VXResult shortcutsInitialize() { return kVXErrNotSupported; }
    // The import manager over the background tasks; its duplicate record
    // lives in the product's data folder.
    virtual VXResult importMgrCreate(const QString& productName) {
        (void)productName;
        return kVXErrNotSupported;
    }
    virtual VXResult exportMgrAttach() { return kVXErrNotSupported; }
    virtual VXResult batchMgrInitialize() { return kVXErrNotSupported; }
    virtual VXResult exportCacheInitialize(const QString& productName, int64_t limit);
    virtual void setDetailViewCacheBytes(uint64_t bytes);
    virtual VXResult badFileTrackerInitialize(const QString& productName);

    // The values last handed over (for the log, tests and benchmarks).
    uint64_t lastWriteQueueKB() const { return mWriteQueueKB; }
    uint64_t lastPreviewCacheKB() const { return mPreviewCacheKB; }
    uint64_t lastDetailViewCacheBytes() const { return mDetailViewBytes; }
    int64_t lastExportCacheLimit() const { return mExportCacheLimit; }
    QString lastImageCacheFolder() const { return mImageCacheFolder; }

protected:
    uint64_t mWriteQueueKB = 0;
    uint64_t mPreviewCacheKB = 0;
    uint64_t mDetailViewBytes = 0;
    int64_t mExportCacheLimit = 0;
    QString mImageCacheFolder;
};

// Logs once per service that a step skipped because this build lacks it.
void SXStartupNotAvailable(SXStartupServices::Service service);
