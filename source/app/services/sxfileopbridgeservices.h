#pragma once
// What the services-bridge delegate of the file operations reaches in the
// running application: the catalog (items, albums, change messages and its
// folder watcher), the photo-settings lookup and the settings service, the
// migration cache, and the preview side.
//
// The preview side (pause and resume, queued preview work, stored previews
// and the browse controller's cached preview) goes through
// SXFileOpPreviewHooks, so the preview service can be wired in one place.
// The default hooks work on the shared preview service where one runs
// (pause and resume, the engine's queued jobs of a file, a key's previews
// dropped or moved to its new key) and have nothing to do where none runs.
//
// Threads: the delegate calls these from the GUI thread and from the worker
// of its preparation; the catalog, the lookup and the migration cache are
// safe from any thread. Change messages arrive on the catalog's notifier
// thread and are handed on as they come.

#include <QMutex>

#include <memory>
#include <mutex>

#include "sxfileopdelegate.h"

class VXExploreService;

class SXFileOpPreviewHooks {
public:
    virtual ~SXFileOpPreviewHooks() = default;
    virtual VXResult pausePreviews();
    virtual VXResult resumePreviews();
    // Drops queued preview work for a file or a catalog key.
    virtual VXResult cancelPreviewJobByPath(const VXQtPath& path);
    virtual VXResult cancelPreviewJobByKey(const VXExploreKey& key);
    // Removes the stored previews of a key.
    virtual VXResult removePreview(const VXExploreKey& key);
    // The previews of the old key now belong to the new key and path.
    virtual VXResult rekeyPreview(const VXExploreKey& oldKey, const VXQtPath& newPath,
                                  const VXExploreKey& newKey);
    // The browse controller's cached preview of a removed photo.
    virtual VXResult invalidateCachedPreview(const VXExploreKey& key);
};

class SXFrameworkFileOpBridgeServices : public SXFileOpBridgeServices {
public:
    // catalog: null follows the shared catalog service of the moment.
    // previews: null gives the default hooks.
    explicit SXFrameworkFileOpBridgeServices(std::shared_ptr<SXFileOpPreviewHooks> previews = nullptr,
                                             VXExploreService* catalog = nullptr);
    ~SXFrameworkFileOpBridgeServices() override;

    void setPreviewHooks(std::shared_ptr<SXFileOpPreviewHooks> previews);

    VXResult pausePreviews() override;
    VXResult resumePreviews() override;
    VXResult cancelPreviewJobByPath(const VXQtPath& path) override;
    VXResult cancelPreviewJobByKey(const VXExploreKey& key) override;
    VXResult removePreview(const VXExploreKey& key) override;
    VXResult rekeyPreview(const VXExploreKey& oldKey, const VXQtPath& newPath,
                          const VXExploreKey& newKey) override;

    VXResult pauseWatchers() override;
    VXResult resumeWatchers(bool refresh) override;
    void waitForOtherWatcherHolds() override;
    void addListener(SXFileOpChangeListener* listener, int priority) override;
    void removeListener(SXFileOpChangeListener* listener) override;
    void flushMessages() override;
    VXResult keyFromPath(const VXQtPath& path, VXExploreKey* key) override;
    int32_t itemType(const VXExploreKey& key) override;
    QList<VXExploreKey> childKeys(const VXExploreKey& key) override;
    bool isPhotoAnalog(const VXExploreKey& key) override;
    QString photoGuid(const VXExploreKey& key) override;
    QStringList albumGuidsForPhoto(const VXExploreKey& key) override;
    bool isAlbum(const QString& albumGuid) override;
    VXResult albumRemoveItem(const QString& albumGuid, const VXExploreKey& key,
                             const QString& photoGuid) override;
    VXResult albumAddItem(const QString& albumGuid, const VXExploreKey& key,
                          const QString& photoGuid) override;
    VXResult albumRekeyChild(const QString& albumGuid, const VXExploreKey& oldKey,
                             const VXExploreKey& newKey) override;
    VXResult updateAlbum(const QString& albumGuid) override;

    void folderWillBeRemoved(const VXQtPath& folder) override;
    void suspendFolder(const VXQtPath& folder) override;
    void resumeFolder(const VXQtPath& folder) override;
    void beginBatch() override;
    void endBatch() override;
    void folderRenamed(const VXQtPath& oldPath, const VXQtPath& newPath) override;

    VXResult releasePhotoSettingsCacheRefs(const QString& photoGuid) override;
    VXResult rekeyPhotoSettings(const VXExploreKey& oldKey, const VXExploreKey& newKey) override;
    void invalidateCachedPreview(const VXExploreKey& key) override;
    VXResult removeMigrationCachePath(const VXQtPath& path) override;

    // The catalog key of a key as the file operations hand it over: a key
    // made from a path (client origin) becomes the catalog's key of that
    // path; empty when the catalog has no item there.
    VXExploreKey catalogKey(const VXExploreKey& key);

private:
    class Proxy;
    VXExploreService* catalog() const;

    std::shared_ptr<SXFileOpPreviewHooks> mPreviews;
    VXExploreService* mCatalog; // retained when given
    QMutex mLock;               // guards the proxies and the paused catalogs
    QList<QPair<SXFileOpChangeListener*, Proxy*>> mProxies;
    QList<VXExploreService*> mPausedCatalogs; // retained, one per pause not yet resumed
};
