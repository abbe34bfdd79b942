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
#include <memory>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class VXConfig;
class VXPreviewSvcParams;
struct VXPreviewSvcJobQueue;
struct VXMetaData;
struct VXColorProfile;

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

// Files known to crash decoders; the service skips them.
class IVXBadFilesProvider {
public:
    virtual ~IVXBadFilesProvider() = default;
    virtual bool isBadFile(const VXQtPath& path) = 0;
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
    void setBadFilesProvider(IVXBadFilesProvider* provider); // not retained
    // The memory cache's limit in KB; the oldest previews go first beyond it.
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
    // Drops the waiting requests.
    VXResult clearProcessing();
    // Empties the memory cache: all of it for an empty list, else the
    // previews of those paths.
    VXResult emptyMemoryCache(const QStringList& paths);
    VXResult shutdown();
    bool isShutDown() const;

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
    // Jobs waiting or running.
    int32_t jobCount() const;
    // Waits until no job waits or runs; false when the time ran out.
    bool waitForJobs(int32_t timeoutMs);

protected:
    ~VXPreviewSvc() override;

private:
    VXPreviewSvcJobQueue& jobQueue() const { return *mJobs; }
    static VXPreviewSvcJobQueue* createJobQueue();
    static void destroyJobQueue(VXPreviewSvcJobQueue* queue);
    void setJobsPaused(bool paused);
    void stopJobs();

    struct Impl;
    std::unique_ptr<Impl> d;
    VXPreviewSvcJobQueue* mJobs = nullptr; // owned
};
