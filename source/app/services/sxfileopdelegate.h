#pragma once
// Keeps the framework's services in step with the application's own file
// operations: while files move, previews and folder watching pause and
// queued preview work on the affected files is dropped; after a rename the
// previews and photo settings follow the photos to their new catalog keys;
// after a copy or move album membership follows; after a recycle or delete
// the previews and migration-cache entries of the removed photos go.
//
// The services it talks to (preview service, catalog with its folder
// watcher and albums, photo-settings lookup, migration cache, browse
// controller) are reached through SXFileOpBridgeServices, which whoever
// starts those services installs; without it the delegate does nothing.
//
// Threads: the hooks run on the GUI thread; the preparation runs on a
// worker while the GUI thread shows the shared progress; catalog change
// messages may arrive on the catalog's thread, so the rekey map is guarded.

#include <QMutex>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <vector>

#include "sxfileopitems.h"

// A catalog change record: kind 2 reports that an item was given a new key.
struct SXExploreChangeRecord {
    int32_t kind = 0;
    VXExploreKey key;
    VXExploreKey secondKey;
};

class SXFileOpChangeListener {
public:
    virtual ~SXFileOpChangeListener() = default;
    virtual void onExploreServiceChange(const QList<SXExploreChangeRecord>& records) = 0;
};

// What the delegate uses of the framework's services.
class SXFileOpBridgeServices {
public:
    virtual ~SXFileOpBridgeServices() = default;
    // Preview service.
    virtual VXResult pausePreviews() = 0;
    virtual VXResult resumePreviews() = 0;
    virtual VXResult cancelPreviewJobByPath(const VXQtPath& path) = 0;
    virtual VXResult cancelPreviewJobByKey(const VXExploreKey& key) = 0;
    virtual VXResult removePreview(const VXExploreKey& key) = 0;
    virtual VXResult rekeyPreview(const VXExploreKey& oldKey, const VXQtPath& newPath,
                                  const VXExploreKey& newKey) = 0;
    // Catalog.
    // Holds the catalog's following of the disk (counted: as many resumes
    // as pauses); its reports wait and are applied once resumed. Resuming
    // with refresh also looks at the watched roots again.
    virtual VXResult pauseWatchers() = 0;
    virtual VXResult resumeWatchers(bool refresh) = 0;
    // Waits (a short while at most) until nobody but this operation holds
    // the watchers: a folder scan that began before it ends first, so it
    // does not apply a listing of the disk taken before the operation.
    virtual void waitForOtherWatcherHolds() = 0;
    virtual void addListener(SXFileOpChangeListener* listener, int priority) = 0;
    virtual void removeListener(SXFileOpChangeListener* listener) = 0;
    virtual void flushMessages() = 0;
    virtual VXResult keyFromPath(const VXQtPath& path, VXExploreKey* key) = 0;
    // The item's type (1 folder, 2 photo, 3 album, 7 video); 0 when the
    // catalog does not have it.
    virtual int32_t itemType(const VXExploreKey& key) = 0;
    virtual QList<VXExploreKey> childKeys(const VXExploreKey& key) = 0;
    virtual bool isPhotoAnalog(const VXExploreKey& key) = 0;
    virtual QString photoGuid(const VXExploreKey& key) = 0;
    virtual QStringList albumGuidsForPhoto(const VXExploreKey& key) = 0;
    virtual bool isAlbum(const QString& albumGuid) = 0;
    virtual VXResult albumRemoveItem(const QString& albumGuid, const VXExploreKey& key,
                                     const QString& photoGuid) = 0;
    virtual VXResult albumAddItem(const QString& albumGuid, const VXExploreKey& key,
                                  const QString& photoGuid) = 0;
    virtual VXResult albumRekeyChild(const QString& albumGuid, const VXExploreKey& oldKey,
                                     const VXExploreKey& newKey) = 0;
    virtual VXResult updateAlbum(const QString& albumGuid) = 0;
    // The catalog's folder watcher.
    virtual void folderWillBeRemoved(const VXQtPath& folder) = 0;
    virtual void suspendFolder(const VXQtPath& folder) = 0;
    virtual void resumeFolder(const VXQtPath& folder) = 0;
    virtual void beginBatch() = 0;
    virtual void endBatch() = 0;
    virtual void folderRenamed(const VXQtPath& oldPath, const VXQtPath& newPath) = 0;
    // Settings: drop the settings cache's references of a photo that is
    // removed; move a photo's settings entry to its new key.
    virtual VXResult releasePhotoSettingsCacheRefs(const QString& photoGuid) = 0;
    virtual VXResult rekeyPhotoSettings(const VXExploreKey& oldKey, const VXExploreKey& newKey) = 0;
    // The browse controller's cached preview of a photo.
    virtual void invalidateCachedPreview(const VXExploreKey& key) = 0;
    // The migration cache's entry (and cached files) of a removed photo.
    virtual VXResult removeMigrationCachePath(const VXQtPath& path) = 0;
};

// Holds the catalog's watchers for one file operation: from before its
// first disk change until the catalog has been told of every change, so the
// watcher does not catalogue a renamed or moved item anew at its new path
// before the operation moves the catalog's item there. release() says
// whether the catalog may have missed a change (a failure or a cancel half
// way): the watchers then look at the disk again. A hold never released
// resumes with that look too.
class SXFileOpWatcherHold {
public:
    // services: not owned, may be null (then nothing is held).
    explicit SXFileOpWatcherHold(SXFileOpBridgeServices* services);
    ~SXFileOpWatcherHold();
    SXFileOpWatcherHold(const SXFileOpWatcherHold&) = delete;
    SXFileOpWatcherHold& operator=(const SXFileOpWatcherHold&) = delete;

    void release(bool catalogToldOfEverything);
    bool isHeld() const { return mHeld; }

private:
    SXFileOpBridgeServices* mServices;
    bool mHeld = false;
};

class SXServicesBridgeFileOpServiceDelegate : public SXFileOpServiceDelegate, public SXFileOpChangeListener {
public:
    // services: not owned; null makes every hook a no-op.
    explicit SXServicesBridgeFileOpServiceDelegate(SXFileOpBridgeServices* services);
    ~SXServicesBridgeFileOpServiceDelegate() override;

    // Runs before delegates with a higher order.
    int32_t order() const override { return 0; }
    VXResult fileOpWillRun(SXFileOpMsg& message) override;
    VXResult fileOpDidRun(SXFileOpMsg& message) override;
    VXResult fileOpDidFinish(SXFileOpMsg& message) override;
    void onExploreServiceChange(const QList<SXExploreChangeRecord>& records) override;

    // For tests: the folders of the running operation and the key pairs reported so far.
    QSet<QString> affectedFolders() const { return mAffectedFolders; }
    std::map<VXExploreKey, VXExploreKey> rekeyMap() const;

private:
    VXResult prepareForFileOp(const SXFileOpMsg& message);
    VXResult removeDeletedPreviews(const SXFileOpMsg& message);
    VXResult rekeyRenamedPreviews(const SXFileOpMsg& message);
    // Puts the new key of a copied or moved photo into its albums; a move also
    // takes the old key out.
    VXResult updateAlbumsForFile(const SXFileOpItem& item, bool moved);
    VXResult updateAlbumsForFolder(const SXFileOpItem& item);
    VXResult rekeyAlbumsForPhoto(const VXExploreKey& key);

    SXFileOpBridgeServices* mServices;
    QSet<QString> mAffectedFolders; // lower-cased folder paths
    QList<VXQtPath> mAffectedFolderPaths;
    std::map<VXExploreKey, VXExploreKey> mRekeyMap;
    mutable QMutex mKeyMapMutex;
    bool mListening = false;
    // One hold per running operation, the innermost last (an operation
    // started from inside another one's hooks nests).
    std::vector<std::unique_ptr<SXFileOpWatcherHold>> mWatcherHolds;
};
