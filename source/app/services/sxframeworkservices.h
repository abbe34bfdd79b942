/*
 * Puts two service interfaces over the framework: one for the steps of a start-up, the other for
 * looking up and updating single photos and their settings. Most calls return a VXResult and pass
 * their answers back through pointer parameters, so the two have to be read together. The start-up
 * class keeps a raw task manager pointer and hands it out, while the photo class keeps a shared
 * Proxy whose type stays private to the implementation.
 */
#pragma once
// The start-up's services and the providers' catalog and settings access,
// backed by the framework's catalog (VXExploreService), settings service
// (VXNDService), preview service and image cache (VXPreviewSvc,
// VXImageCache*) and background task manager. Installed as the process's
// objects at start-up; what the framework does not have yet stays "not
// available in this build".

#include <memory>

#include "sxphotoservices.h"
#include "sxstartupservices.h"

// Only a pointer to it is used here, so a caller that works with the manager must include its full
// header.
class VXBackgroundTaskMgr;

class SXFrameworkStartupServices : public SXStartupServices {
public:
    SXFrameworkStartupServices();
    ~SXFrameworkStartupServices() override;

    bool has(Service service) const override;
    VXResult registerModel() override;
    VXResult pixelCreatorStartup() override;
    VXResult migrateUserData() override;
    VXResult editStackConfigInitialize() override;
    VXResult exploreInitialize(const SXExploreParams& params, bool* upgradeNeeded) override;
    int32_t exploreCurrentVersion() override;
    VXResult exploreUpgrade(QStringList* keysToSync) override;
    VXResult exploreRunLoaderThread() override;
    bool exploreNewDatabase() override;
    QString exploreDatabaseGuid() override;
    VXResult exploreLoadSmartAlbums() override;
    VXResult backgroundTasksInitialize(int32_t threads) override;
    VXResult ndInitialize(const SXNDParams& params) override;
    VXResult ndIngestPresets(bool firstLaunch) override;
    VXResult ndDeleteAllSidecarMetadata() override;
    VXResult ndDeletePreset(const QString& guid) override;
    void setImageCacheMaxWriteQueueKB(uint64_t kb) override;
    void setImageCacheFolder(const QString& folder, int32_t tileStoreType) override;
    VXResult previewInitialize(const QString& productName, const QString& srgbName) override;
    void previewSetMemoryCacheMaxSizeKB(uint64_t kb) override;
    void previewSetThreads(int32_t threads) override;
    void previewPause() override;
    VXResult previewResume() override;
    VXResult loadPerCameraDefaults() override;
    VXResult shortcutsInitialize() override;
    VXResult exportMgrAttach() override;
    VXResult importMgrCreate(const QString& productName) override;
    VXResult batchMgrInitialize() override;
    VXResult badFileTrackerInitialize(const QString& productName) override;

    // Hands out the member as it stands, which is null until something has set it.
    VXBackgroundTaskMgr* backgroundTaskMgr() const override { return mTasks; }

private:
    // A raw pointer, so destroying this object releases the manager only if the destructor does so
    // explicitly.
    VXBackgroundTaskMgr* mTasks = nullptr;
};

class SXFrameworkPhotoServices : public SXPhotoServices {
public:
    VXResult readItem(const QString& guidOrKey, SXCatalogItem* item, bool* found) override;
    VXResult guidForPath(const QString& path, QString* guid) override;
    VXResult isLocal(const QString& guid, bool* local) override;
    VXResult update(const SXCatalogItem& item, uint32_t fieldMask, const QString& by) override;
    QStringList normalizeKeywords(const QStringList& keywords) override;
    bool hasSettingsService() const override;
    VXResult readSettingKinds(const QString& guid, bool* hasSettings, uint32_t* kinds) override;
    QString sidecarExtension() const override;
    void addSettingsListener(SXNDSvcListener* listener) override;
    void removeSettingsListener(SXNDSvcListener* listener) override;

private:
    class Proxy;
    // Empty in a newly made object, so it must be filled before use. A shared_ptr picks its
    // deleter when it is filled, which lets the implicit destructor compile with Proxy still
    // incomplete; a unique_ptr would not.
    std::shared_ptr<Proxy> mProxy;
};
