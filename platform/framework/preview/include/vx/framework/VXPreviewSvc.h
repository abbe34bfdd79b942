#pragma once
// The preview service: makes the previews of catalog photos on its worker
// threads and keeps them in a memory cache (and the image cache's tile store
// on disk). One shared service per process, made by initialize; it starts
// paused until the application has finished starting.

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXQtPath.h"

class VXConfig;
class VXImageCacheCollection;
class VXPreviewSvcParams;
struct VXPreviewSvcJobQueue;
struct VXPreviewSvcEngine;
struct VXMetaData;
struct VXColorProfile;
struct VXProgress;
struct VXImage;

// The application's answers about a photo's metadata; see its implementer.
class IPreviewSvcMetadataTools : public CBaseCore {
public:
    virtual VXResult updateMetadataFromImage(const VXExploreKey& key, int32_t sourceKind,
                                             VXMetaData* metadata, VXColorProfile* profile,
                                             const QString& blurhash, bool* orientationChanged,
                                             int32_t* orientation) = 0;
    virtual VXResult previewInfo(const VXExploreKey& key, int32_t* orientation, int32_t* cameraOrientation,
                                 QString* make, QString* model, QByteArray* lensCorrection, QSize* pixelSize,
                                 QString* blurhash) = 0;
    virtual VXResult pixelSize(const VXExploreKey& key, QSize* size) = 0;
    virtual bool hasPhotoSettings(const QString& guid) = 0;
};

// What decodeForKey found out about a file besides its pixels.
struct VXPreviewSvcDecodeInfo {
    int32_t fileType = 0;    // the image-format layer's type, by content
    QSize fullSize;          // the photo's own pixel size
    int32_t orientation = 0; // the file's EXIF orientation (0: none)
    bool embedded = false;   // an embedded preview answered
};

// Hands the service the disk caches a photo's previews are read from and
// written to (the browse module's caches). keepFavorite tells whether the
// photo's favourite preview is kept. The caller releases the collection.
class IPreviewSvcDiskCacheProvider {
public:
    virtual ~IPreviewSvcDiskCacheProvider() = default;
    virtual bool cacheCollectionForKey(const VXExploreKey& key, const QString& clientName,
                                       VXImageCacheCollection** collection, bool* keepFavorite) = 0;
};

// The client configuration: worker threads per kind of work (keys as the
// service numbers them, values at least 1).
class VXPreviewSvcClientConfig : public CBaseCore {
public:
    void setThreads(int32_t key, int32_t threads) { mThreads.insert(key, threads < 1 ? 1 : threads); }
    int32_t threads(int32_t key) const { return mThreads.value(key, 1); }
    QHash<int32_t, int32_t> threadTable() const { return mThreads; }

private:
    QHash<int32_t, int32_t> mThreads;
};

class VXPreviewSvc : public CBaseCore {
public:
    static constexpr const char* kConfigPreviewSvc = "PreviewSvc";

    static VXPreviewSvc* sharedInstance();
    static VXPreviewSvc* sharedInstanceAddRef();
    static void setSharedInstance(VXPreviewSvc* service);
    // Makes the shared service (paused) for a product. 1005 for an empty
    // product name; a second call answers 0 and keeps the running service.
    static VXResult initialize(const QString& productName, const QString& srgbProfileName);
    static VXResult loadConfig(VXConfig* config);

    VXPreviewSvc(const QString& productName, const QString& srgbProfileName);

    QString productName() const;
    QString srgbProfileName() const;
    void setPreferredNDESettingsKey(const QString& key);
    QString preferredNDESettingsKey() const;
    void setMagicPreviewSize(const QSize& size);
    QSize magicPreviewSize() const;
    void setMetadataTools(IPreviewSvcMetadataTools* tools); // retained
    IPreviewSvcMetadataTools* metadataTools() const;
    // The crash tracker's list of bad files (not retained): their paths are
    // never decoded, and files that fail to decode are reported to it.
    void setBadFilesProvider(IVXPreviewSvcBadFileProvider* provider);
    // Paths the thumbnail engine refuses (the bad files of the last runs).
    void setExclusionList(const QList<VXQtPath>& paths);
    void addExclusion(const VXQtPath& path);
    void removeExclusion(const VXQtPath& path);
    bool isExcluded(const VXQtPath& path) const;
    // The disk caches of preflight previews (not retained: the provider
    // clears itself before it goes); null: none.
    void setPreflightDiskCacheProvider(IPreviewSvcDiskCacheProvider* provider);
    IPreviewSvcDiskCacheProvider* preflightDiskCacheProvider() const;
    // The memory cache's limit in KB; the oldest previews go first beyond it.
    // The thumbnail engine keeps its previews to the same limit, dropping
    // those of entries with the lowest cache priority, oldest first.
    void setMemoryCacheMaxSize(uint64_t kilobytes);
    uint64_t memoryCacheMaxSize() const;
    VXResult setFSMConfig(VXPreviewSvcClientConfig* config); // retained
    int32_t threadsFor(int32_t key) const;

    VXResult pause();
    VXResult resume();
    bool isPaused() const;
    VXResult pauseByClient(int32_t clientID);
    VXResult resumeByClient(int32_t clientID);
    bool isClientPaused(int32_t clientID) const;
    // A client id (1 and up) for a client of the service; each call makes a
    // new one.
    int32_t registerClient(const QString& clientName);
    // Cancels the waiting jobs of a client (VXPreviewSvcParams::clientID)
    // for the keys (an empty list: all of them); their callbacks report them
    // cancelled. Running jobs finish.
    VXResult clearProcessingByClient(int32_t clientID, const QList<VXExploreKey>& keys = {});
    // Drops the waiting requests.
    VXResult clearProcessing();
    // Empties the memory cache: all of it for an empty list, else the
    // previews of those paths.
    VXResult emptyMemoryCache(const QStringList& paths);
    VXResult shutdown();
    bool isShutDown() const;
    bool isShutdown() const { return isShutDown(); }

    // The memory cache: previews by photo path.
    VXResult cachePreview(const VXQtPath& path, const QImage& preview);
    bool cachedPreview(const VXQtPath& path, QImage* preview) const;
    uint64_t memoryCacheSizeKB() const;

    // Jobs (see VXPreviewSvcParams): queued jobs run on the service's own
    // threads, highest priority first, while the service is not paused; the
    // callback is called once per job on the thread that ran it. queueJob
    // answers the job's identifier (1 and up; -1 on failure): 1026 for no
    // parameters, 1005 for neither a URL nor a document, 1063 after the
    // shutdown. cancelJob stops a waiting or running job, whose callback
    // then reports it cancelled (1007, no images); 1016, not logged, for a
    // job that has finished already or never was.
    VXResult queueJob(VXPreviewSvcParams* params, int32_t* outJobID);
    VXResult cancelJob(int32_t jobID);
    // One job queued and waited for, for callers that need its image before
    // they go on (a merge's photos, an analysis). The job's callback is
    // replaced. The wait ends with the callback, with a cancel of the
    // progress (1007) or after waitMs (kVXErrTimedOut, logged; <= 0: no
    // bound); then the job is cancelled and its callback awaited (10 s at
    // most), so no render outlives the wait. On success *outImage holds the
    // job's first image (one reference) and *outICC its profile's ICC data
    // (empty when unknown). A failed job answers its code (1007 when
    // cancelled), one without an image 1016; nothing is handed back then.
    VXResult renderAndWait(VXPreviewSvcParams* params, VXProgress* progress, int32_t waitMs,
                           VXImage** outImage, QByteArray* outICC);
    // A waiting job's new priority; 1016, not logged, for a job that runs,
    // has finished already or never was.
    VXResult setJobPriority(int32_t jobID, int32_t priority);
    // The new priority of a client's waiting jobs for a key; 1016, not
    // logged, when it has none waiting.
    VXResult setJobPriority(const VXExploreKey& key, int32_t clientID, int32_t priority);
    // Jobs waiting or running.
    int32_t jobCount() const;
    // The keys of the thumbnail jobs waiting, in the order they will run
    // (the highest rank first; tests and the test route).
    std::vector<VXExploreKey> waitingKeysInRunOrder() const;
    // Waits until no job waits or runs; false when the time ran out.
    bool waitForJobs(int32_t timeoutMs);

    // --- The thumbnail engine -------------------------------------------
    // A priority heap of thumbnail jobs, one job per key (repeated requests
    // join it), on the engine's own threads; their previews are kept per
    // key (VXPreviewSvcEntry) and in the request's disk caches.

    // Starts or joins the job of a request (URL, key, size, serial, state
    // machine, display transforms, client...) and answers the key's entry
    // (a new reference), or null without a key or after the shutdown. A
    // job is started when the memento of the request's state machine is not
    // in its final state, or a requested display profile is missing; the
    // request's queuedByService tells whether one was started or joined.
    // An excluded or bad file gets a failed entry and no job. Never decodes
    // on the calling thread.
    VXPreviewSvcEntry* getPreviewCopy(VXPreviewSvcParams* params);
    // The key's entry (a new reference) or null.
    VXPreviewSvcEntry* checkCacheCopy(const VXExploreKey& key) const;
    // The key's entry, made when missing (a new reference).
    VXPreviewSvcEntry* makeCacheCopy(const VXQtPath& path, const VXExploreKey& key);
    // The state machine for a file suffix ("jpg", ...) and quality ("fast",
    // "accurate"; anything else: "accurate"); null for a suffix the engine
    // does not read. Owned by the service.
    VXPreviewSvcFSM* getStateMachine(const QString& suffix, const QString& quality) const;
    // The client id the engine's own jobs run under.
    int32_t getFSMClientID() const;

    // Cancels a client's waiting jobs (of the path, or all of them for an
    // empty path): thumbnail jobs (one that other clients joined stays for
    // them) and queued jobs, whose callbacks report them cancelled.
    VXResult cancelJobByClientID(int32_t clientID, const VXQtPath& path);
    // Withdraws a client's thumbnail requests of one kind (their user
    // request id) for the keys from the waiting jobs: a job that other
    // requests (another kind, another client) still want stays for them at
    // their rank; one nobody wants any more is cancelled. The withdrawn
    // requests' callbacks report them cancelled; running jobs finish.
    VXResult withdrawRequests(int32_t clientID, const QString& userRequestID,
                              const QList<VXExploreKey>& keys);
    // Jobs waiting or running for a key; all waiting thumbnail jobs.
    int32_t getJobCountForKey(const VXExploreKey& key) const;
    // Thumbnail jobs waiting or running that the client asked for.
    int32_t getNumQueuedJobsByClient(int32_t clientID) const;
    int32_t countQueuedTasks() const;
    // Entries that hold a preview.
    int32_t getMemoryCacheCount() const;
    int32_t entryCount() const;
    // Starts the key's state machines over (the next request makes a job).
    void resetFSM(const VXExploreKey& key);
    // The file changed: previews and mementos go, the disk caches are not
    // read for the next job; failed attempts are forgotten.
    void invalidate(const VXExploreKey& key);
    // Cancels the key's waiting thumbnail job whatever client asked for it
    // (its callbacks report it cancelled); a running one finishes. The two
    // flags are accepted for callers that name them and change nothing.
    VXResult cancelJobByKey(const VXExploreKey& key, bool wait, bool all);
    // A key changed (a rename): its entry and jobs follow.
    void rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey);
    // Drops every entry and cancels every waiting job.
    VXResult reset();
    // The keys' entries lose their cache priority (the grid left them).
    VXResult removePreviewSvcCacheHints(const QList<VXExploreKey>& keys);
    // The keys' decoded previews leave memory (the grid left their folder;
    // the disk caches still hold them): what a folder took is given back
    // when it is left, not only when the memory budget is reached. Keys
    // with a job waiting or running keep theirs. How many gave theirs up.
    int32_t dropMemoryPreviews(const QList<VXExploreKey>& keys);

    // Ranking. Waiting jobs are ordered by priority (a client's fixed
    // priority, else its callback's answer, else the request's), then by
    // their key's place in the last reorderJobsByKey list, then by age.
    // Callbacks run under the engine's lock: they must not call the service.
    using PriorityCallback = std::function<bool(VXPreviewSvcParams* params, int32_t& priority)>;
    void setPriorityByCallback(int32_t clientID, PriorityCallback callback);
    void setPriorityByClientID(int32_t clientID, int32_t priority);
    VXResult reorderJobsByKey(const QList<VXExploreKey>& keys);
    VXResult rebalancePriorities();
    // At most that many threads work for a client at once, on the engine
    // and on the queued jobs alike (0 or less: no limit).
    void setClientThreadLimit(int32_t clientID, int32_t threads);
    void setMaxThreadsForClient(int32_t clientID, int32_t threads) {
        setClientThreadLimit(clientID, threads);
    }
    // Invalidates the key's previews (the name the catalog's callers use).
    void invalidatePreview(const VXExploreKey& key) { invalidate(key); }
    // The key's file is gone: its waiting job is cancelled and its entry
    // dropped (a running job keeps the entry until it ends). 1005 for an
    // empty key, 1007 after the shutdown.
    VXResult removePreview(const VXExploreKey& key);
    // Engine threads (default: the processors, 2 ... 8); before the first job.
    void setEngineThreads(int32_t threads);
    // How long shutdown waits for a running decode (default 2000 ms); a
    // decode still running then is left to finish on its own.
    void setShutdownBoundMs(int32_t ms);

    void addListener(IVXPreviewSvcListener* listener);
    void removeListener(IVXPreviewSvcListener* listener);

    VXPreviewSvcCounts counts() const;
    VXPreviewSvcJobTimes jobTimes() const;
    // Waits until the engine has no job; false when the time ran out.
    bool waitForThumbnails(int32_t timeoutMs);

    // Every decode the engine runs goes through here (a file's pixels for a
    // thumbnail whose long side is minLongSide; mode is the format layer's
    // kVXThumbDecode*: the embedded preview, one that covers minLongSide,
    // or the photo decoded). Never on the GUI thread.
    static VXResult decodeForKey(const VXExploreKey& key, const VXQtPath& path, int32_t minLongSide,
                                 int32_t mode, int32_t threads, VXImage** outImage,
                                 VXColorProfile** outProfile, VXPreviewSvcDecodeInfo* info);
    // Tests: called at the start of every decodeForKey (may block).
    static void setDecodeHookForTesting(std::function<void(const VXQtPath&)> hook);
    // Whether previews of photos with edit settings correct the lens their
    // metadata names, as the edit module does (the application's
    // "ApplyLensCorrectionToRaw"; on until told otherwise). Any thread.
    static void setApplyLensCorrection(bool on);
    static bool applyLensCorrection();
    // What gets a photo's preview job ready before it is queued: the
    // conversion of the develop settings the catalog application handed
    // over for the photo (a compute step the job runs; installed once at
    // start-up, none until then). The loaders call prepareJob once the
    // job's URL and photo GUID are set. Any thread.
    using JobPreparation = void (*)(VXPreviewSvcParams* params);
    static void setJobPreparation(JobPreparation preparation);
    static void prepareJob(VXPreviewSvcParams* params);

protected:
    ~VXPreviewSvc() override;

private:
    VXPreviewSvcJobQueue& jobQueue() const { return *mJobs; }
    static VXPreviewSvcJobQueue* createJobQueue();
    static void destroyJobQueue(VXPreviewSvcJobQueue* queue);
    void setJobsPaused(bool paused);
    void stopJobs();
    void setQueuedJobsClientLimit(int32_t clientID, int32_t threads);
    void setQueuedJobsClientPaused(int32_t clientID, bool paused);
    void cancelQueuedJobsOfClient(int32_t clientID, const VXQtPath& path);
    void setJobQueueListenerHook(std::function<void(const VXPreviewSvcInfo&)> hook);

    struct Impl;
    std::unique_ptr<Impl> d;
    VXPreviewSvcJobQueue* mJobs = nullptr; // owned
    // Shared with the engine's threads: one left running by a bounded
    // shutdown keeps it alive until it ends.
    std::shared_ptr<VXPreviewSvcEngine> mEngine;
};
