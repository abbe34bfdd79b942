#pragma once
// The detail view's loader: asks the preview service for a photo at the
// view's fit size, at 100 % and, for raw photos, for the embedded preview.
// Fit-size requests wait in the loader's own delay queue for 330 ms, so that
// flipping quickly through photos starts no job for the photos passed; the
// loader's thread sends a request once it has waited its delay.
//
// Results arrive on the service's threads; the loader hands them to its
// listener on the GUI thread only (the thread the loader object lives on),
// so the listener may touch widgets and its command queue directly.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImage.h"

class VXPreviewSvc;
class VXPreviewSvcParams;
struct VXPreviewSvcJobResult;

// One finished job as the listener sees it. The image is retained by the
// object and released with it; take another reference to keep it longer.
class BRDetailViewLoadedPreview {
public:
    BRDetailViewLoadedPreview() = default;
    BRDetailViewLoadedPreview(const BRDetailViewLoadedPreview& other);
    BRDetailViewLoadedPreview& operator=(const BRDetailViewLoadedPreview& other);
    ~BRDetailViewLoadedPreview();

    int32_t jobID = -1;
    uint32_t jobFlags = 0;
    int32_t userToken = 0;
    VXExploreKey key;
    VXQtPath url;
    double runMs = 0;
    VXImageRef image = nullptr; // one reference; null when the job gave none
    // The ICC data of the profile the image is in (empty: unknown), and the
    // display profile name the service converted it for (empty: it is in
    // the photo's own profile).
    QByteArray colorProfileICC;
    QString displayProfile;
};

// The owner's side of the loader; every call comes on the GUI thread.
class IDetailViewLoaderListener {
public:
    virtual ~IDetailViewLoaderListener() = default;
    // A job for the photo failed (a deleted, replaced or unreadable file).
    virtual void onPreviewError(const VXExploreKey& key) = 0;
    // A job finished on a file the preview service does not read.
    virtual void onPreviewNotSupported(const VXExploreKey& key) = 0;
    // A fit-size or 100 % job finished (in fast preview mode also an
    // embedded-preview job).
    virtual void onPreviewReady(const VXExploreKey& key, const BRDetailViewLoadedPreview& job) = 0;
    // The embedded preview of a raw photo is ready.
    virtual void onEmbeddedJpegReady(const VXExploreKey& key, const BRDetailViewLoadedPreview& job) = 0;
};

// One queued fit-size request.
struct BRDetailViewLoaderEntry {
    int32_t kind = 0; // 0: fit size, the only kind queued
    VXExploreKey key;
    int32_t width = 0;
    int32_t height = 0;
    bool current = false;
    int64_t queueTime = 0; // ms since the epoch
    int64_t delay = 0;     // ms
    bool render = true;
};

class BRDetailViewLoader : public QThread {
    Q_OBJECT
public:
    static constexpr int32_t kRequestDelayMs = 330;
    static constexpr int32_t kFitPriority = 100;
    static constexpr int32_t kCurrentPhotoBonus = 20;
    static constexpr int32_t kActualPixelsPriority = 120;
    static constexpr int32_t kEmbeddedPriority = 100;
    static constexpr int32_t kEmbeddedHighPriority = 110;
    // Job flags the loader's jobs carry, by kind.
    static constexpr uint32_t kFitJobFlags = 4;
    static constexpr uint32_t kRawRenderJobFlags = 7684;
    static constexpr uint32_t kActualPixelsJobFlags = 128;
    static constexpr uint32_t kEmbeddedJobFlags = 4;
    static const char* const kUserRequestID; // "DV2"
    static const char* const kClientName;    // "BRDetailViewLoader"

    // Of its owner the loader asks only the fast-preview answer, through
    // setFastPreviewModeProvider.
    explicit BRDetailViewLoader(VXPreviewSvc* service = nullptr);
    ~BRDetailViewLoader() override;

    void setListener(IDetailViewLoaderListener* listener) { mListener = listener; }
    IDetailViewLoaderListener* listener() const { return mListener; }
    void setName(const QString& name) { mName = name; }
    const QString& name() const { return mName; }
    // The monitor's profile name: fit and 100 % jobs ask the service to
    // convert their result into it (empty: the photo's own profile). GUI
    // thread; requests already queued keep the name they were made with.
    void setDisplayProfileName(const QString& name);
    QString displayProfileName() const;
    // Whether the owner shows embedded previews instead of raw renders.
    void setFastPreviewModeProvider(std::function<bool()> provider) {
        mFastPreviewMode = std::move(provider);
    }
    // A request delay other than 330 ms (tests: 0 sends at the next pass).
    void setRequestDelay(int32_t ms) { mRequestDelay = ms; }
    int32_t requestDelay() const { return mRequestDelay; }

    // GUI thread.
    void start();
    void stop();
    // Queues a fit-size request: it is sent once it has waited its delay. A
    // request for the photo on screen first drops every waiting request. A
    // photo already waiting is neither moved nor refreshed. 1005 for an
    // invalid key. A box above kMaxFitPixels (callers ask for half a large
    // photo, so zooming in starts sharper) is shrunk to that area, keeping
    // its shape (a view of 16 MP is a 5K screen, so the box still covers
    // the view): the fit render of a huge photo, and the neighbour
    // preloaded beside it, are decoded reduced for about that size, not for
    // half of 30000 x 30000.
    static constexpr int64_t kMaxFitPixels = int64_t(16) << 20;
    static QSize boundedFitSize(const QSize& box);
    VXResult loadFit(const VXExploreKey& key, int32_t width, int32_t height, bool render, bool current,
                     bool* outCorrupt);
    VXResult queueFit(const VXExploreKey& key, const QSize& size, bool render, bool current) {
        return loadFit(key, size.width(), size.height(), render, current, nullptr);
    }
    // Full resolution; a second request for the photo whose job runs does
    // nothing, one for another photo cancels the running job.
    VXResult loadActualPixels(const VXExploreKey& key, bool* outCorrupt);
    // The embedded preview of a raw photo into its preview-cache entry.
    VXResult loadEmbeddedJpeg(const VXExploreKey& key, int32_t width, int32_t height, bool highPriority,
                              bool* outQueued, bool* outCorrupt);
    VXResult cancelCurrentJob();
    VXResult clearQueuedEntries(int32_t kind);
    void cancelEmbeddedJpegJobsExcept(const QList<VXExploreKey>& keys);
    // Drops the waiting requests and cancels the fit jobs in flight of every
    // photo not in the list (preflight keeps only where the user goes).
    void cancelQueuedJobsExcept(const QList<VXExploreKey>& keys);

    // Introspection (any thread).
    int32_t clientID() const { return mClientID; }
    QList<VXExploreKey> queuedKeys() const;
    QList<VXExploreKey> fitJobKeys() const;
    int32_t currentActualPixelsJob() const;
    VXExploreKey currentActualPixelsKey() const;
    int32_t latestUserToken() const { return mUserTokenCounter.load(); }
    // Finished jobs of each kind and their mean time (0 without any).
    int32_t fitCount() const;
    int32_t actualPixelsCount() const;
    int32_t fitTimeMeanMs() const;
    int32_t actualPixelsTimeMeanMs() const;

protected:
    void run() override;

private:
    VXResult loadFitImpl(const BRDetailViewLoaderEntry& entry, bool* outCorrupt);
    // Service thread: routes a result to the GUI thread.
    void jobDone(const VXPreviewSvcJobResult& result, uint32_t jobFlags, bool isRaw, double runMs);
    // GUI thread.
    void deliver(const BRDetailViewLoadedPreview& job, VXResult code, bool cancelled, bool isRaw);
    bool fastPreviewMode() const { return mFastPreviewMode ? mFastPreviewMode() : false; }
    void fillCommonParams(VXPreviewSvcParams* params, const VXExploreKey& key, int32_t priority,
                          int32_t threads, uint32_t flags, bool isRaw, bool withToken);
    void clearActualPixelsJob(int32_t jobID);

    int32_t mRequestDelay = kRequestDelayMs;
    QString mName;
    mutable QMutex mDisplayLock; // the loader's thread sends the fit jobs
    QString mDisplayProfile;
    IDetailViewLoaderListener* mListener = nullptr; // not owned
    std::function<bool()> mFastPreviewMode;
    VXPreviewSvc* mPreviewSvc = nullptr; // one reference
    int32_t mClientID = 0;

    mutable QMutex mActualPixelsLock; // the current 100 % job id and key
    int32_t mActualPixelsJob = 0;
    VXExploreKey mActualPixelsKey;

    std::atomic<int32_t> mUserTokenCounter{0};
    std::atomic<bool> mRunning{false};
    std::atomic<int32_t> mActualPixelsPriorityCounter{0};

    mutable QMutex mEmbeddedLock;
    QMap<VXExploreKey, int32_t> mEmbeddedJobs;
    mutable QMutex mFitLock;
    QMap<VXExploreKey, int32_t> mFitJobs;
    mutable QMutex mQueueLock;
    QList<BRDetailViewLoaderEntry*> mQueue; // owned

    mutable QMutex mStatsLock;
    double mFitTime = 0;
    int32_t mFitCount = 0;
    double mActualPixelsTime = 0;
    int32_t mActualPixelsCount = 0;

    // Shared with the callbacks of jobs still queued: a result arriving
    // after the loader went finds it cleared.
    struct Guard {
        QMutex lock;
        BRDetailViewLoader* loader = nullptr;
    };
    std::shared_ptr<Guard> mGuard;
};
