#pragma once
// The thumbnail engine behind VXPreviewSvc (private to the library).

#include <QHash>
#include <QList>
#include <QSet>
#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imaging/VXColorProfile.h"

struct VXPreviewSvcEngineJob;

// A photo's saved edit settings applied to a preview of it (still in the
// photo's own profile), so it shows the photo as it was edited: the grid's
// thumbnails and the queued jobs that name the photo's GUID. A photo
// without settings keeps the file's pixels; so does a render that fails
// (the renderer logs why). `path` is the photo's file: its metadata names
// the lens the settings correct while the service applies lens corrections;
// `lens` is the request's lens-correction record (the catalog's, for a file
// whose own metadata names no lens; empty: none). `useMatchRef` is the
// request's match-reference switch: on, a raw file's embedded picture (the
// camera's rendering) is read and handed to the render, so settings whose
// tone follows it show as the edit module shows them; off, it is not read.
void VXPreviewSvcApplySavedSettings(const QString& guid, VXColorProfileRef profile, const QString& path,
                                    const QByteArray& lens, bool useMatchRef, VXImageOwner& preview);

struct VXPreviewSvcEngine : std::enable_shared_from_this<VXPreviewSvcEngine> {
    explicit VXPreviewSvcEngine(int32_t fsmClientID);
    ~VXPreviewSvcEngine();

    // --- called by VXPreviewSvc ---
    VXPreviewSvcEntry* getPreviewCopy(VXPreviewSvcParams* params);
    VXPreviewSvcEntry* findEntry(const VXExploreKey& key) const; // new reference
    VXPreviewSvcEntry* makeEntry(const VXQtPath& path, const VXExploreKey& key);
    VXPreviewSvcFSM* stateMachine(const QString& suffix, const QString& quality) const;
    void cancelByClient(int32_t clientID, const VXQtPath& path, const QList<VXExploreKey>& keys);
    // The key's waiting job, whoever asked for it.
    void cancelByKey(const VXExploreKey& key);
    // Withdraws a client's requests of one kind (their user request id) from
    // the waiting jobs of the keys; a job other requests still want stays,
    // ranked by them, and one nobody wants any more is cancelled.
    void cancelRequests(int32_t clientID, const QString& userRequestID, const QList<VXExploreKey>& keys);
    int32_t jobCountForKey(const VXExploreKey& key) const;
    int32_t jobCountForClient(int32_t clientID) const;
    // The keys of the waiting jobs in the order the workers take them.
    std::vector<VXExploreKey> waitingKeysInRunOrder() const;
    int32_t queuedCount() const;
    int32_t memoryCount() const;
    int32_t entryCount() const;
    void resetFSM(const VXExploreKey& key);
    void invalidate(const VXExploreKey& key);
    // Cancels the key's waiting job and forgets its entry.
    void removeEntry(const VXExploreKey& key);
    void rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey);
    void reset();
    void setPriorityCallback(int32_t clientID, VXPreviewSvc::PriorityCallback callback);
    void setClientPriority(int32_t clientID, int32_t priority);
    void reorderByKeys(const QList<VXExploreKey>& keys);
    void rerank();
    void setClientThreadLimit(int32_t clientID, int32_t threads);
    void setThreads(int32_t threads);
    void setShutdownBound(int32_t ms) { shutdownBoundMs.store(ms); }
    void setPaused(bool paused);
    void setClientPaused(int32_t clientID, bool paused);
    void addListener(IVXPreviewSvcListener* listener);
    void removeListener(IVXPreviewSvcListener* listener);
    // Tells the listeners of a finished queued job (outside the lock).
    void notifyJobDone(const VXPreviewSvcInfo& info);
    void setBadFiles(IVXPreviewSvcBadFileProvider* provider);
    // The application's metadata tools (retained; null: none), told the
    // pixel size and colour profile of every photo the engine decodes.
    void setMetadataTools(IPreviewSvcMetadataTools* tools);
    void setExclusions(const QList<VXQtPath>& paths);
    void addExclusion(const VXQtPath& path);
    void removeExclusion(const VXQtPath& path);
    bool isExcluded(const VXQtPath& path) const;
    VXPreviewSvcCounts countsCopy() const;
    VXPreviewSvcJobTimes timesCopy() const;
    bool waitIdle(int32_t timeoutMs);
    // Cancels everything and waits for running jobs at most the bound.
    void stop();

    // --- the engine's threads ---
    void workerLoop();
    VXPreviewSvcEngineJob* takeNextLocked();
    void runJob(VXPreviewSvcEngineJob* job);
    void finishJob(VXPreviewSvcEngineJob* job, VXResult result, VXImageRef delivered);
    // Hands the metadata tools what a decode found out about a catalog
    // photo (nothing without tools or for a photo without a key).
    void noteDecodedPhoto(const VXExploreKey& key, const QSize& fullSize, VXColorProfileRef profile);
    int32_t rankPriorityLocked(VXPreviewSvcEngineJob* job);
    void reheapLocked();
    // Takes the waiting job at `it` off the heap into `cancelled` (its key
    // no longer waits, its entry leaves the processing state); the next
    // position. The caller rebuilds the heap and reports the jobs.
    std::vector<VXPreviewSvcEngineJob*>::iterator
    unqueueLocked(std::vector<VXPreviewSvcEngineJob*>::iterator it,
                  std::vector<VXPreviewSvcEngineJob*>* cancelled);
    void startThreadsLocked();
    void logCacheWriteFailureOnce(VXResult code);
    void setMaxBytes(uint64_t bytes);
    // Drops the previews of the least wanted entries until the memory
    // limit holds (never those of `keep` or of keys with a job).
    void trimLocked(const VXPreviewSvcEntry* keep);
    // Drops an entry's decoded previews; the next request reads the disk
    // cache again. Under the lock.
    void evictLocked(VXPreviewSvcEntry* entry);
    // Drops the decoded previews of the keys that no job waits for or runs
    // (the grid left their folder); how many entries gave theirs up.
    int32_t dropPreviews(const std::vector<VXExploreKey>& keys);

    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::vector<VXPreviewSvcEngineJob*> heap;                    // waiting jobs, a heap by rank
    std::map<VXExploreKey, VXPreviewSvcEngineJob*> waitingByKey; // the waiting job of a key
    std::multimap<VXExploreKey, VXPreviewSvcEngineJob*> runningJobs;
    std::map<int32_t, int32_t> runningByClient;
    std::map<VXExploreKey, VXPreviewSvcEntry*> entries; // one reference each
    std::map<int32_t, int32_t> clientLimits;
    std::map<int32_t, int32_t> clientPriorities;
    std::map<int32_t, VXPreviewSvc::PriorityCallback> clientCallbacks;
    std::map<VXExploreKey, int32_t> keyRanks;
    QSet<int32_t> pausedClients;
    QList<IVXPreviewSvcListener*> listeners;
    // Threads calling listeners outside the lock; removeListener waits for
    // them, so a listener removed is never called after its removal returns.
    int listenerCallsInFlight = 0;
    std::condition_variable listenersCalled;
    IVXPreviewSvcBadFileProvider* badFiles = nullptr;
    IPreviewSvcMetadataTools* metadataTools = nullptr; // one reference held
    QSet<QString> exclusions;
    std::vector<std::thread> threads;
    int32_t threadCount = 0;
    int32_t running = 0;
    uint64_t nextOrder = 0;
    uint64_t previewOrder = 0;
    bool paused = true;
    bool stopping = false;
    const int32_t fsmClientID;
    std::atomic<int32_t> shutdownBoundMs{2000};
    std::atomic<bool> cacheWriteLogged{false};
    uint64_t maxBytes = 0;   // 0: no limit
    uint64_t imageBytes = 0; // of every entry's previews
    VXPreviewSvcCounts counts;
    VXPreviewSvcJobTimes times;
    // The state machines: per file kind and quality.
    std::unique_ptr<VXPreviewSvcFSM> fastImage, accurateImage, fastVideo, accurateVideo;
    // The cloud-sync service's machine: no cloud service in this build, its
    // jobs answer 1025 (logged once).
    std::unique_ptr<VXPreviewSvcFSM> nimbrel;
    std::atomic<bool> nimbrelLogged{false};
    int32_t nextJobID = 1;
};
