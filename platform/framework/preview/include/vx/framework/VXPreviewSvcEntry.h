#pragma once
// What the preview service knows of one photo (one catalog key): its state,
// the previews it rendered per (preset, display profile) with the serial
// each was made for, the high-quality thumbnail, the failed attempts and the
// photo's size; and the state machines that make the previews, with their
// per-photo progress (mementos).
//
// Entries are reference counted; the service keeps one per key and hands
// out references (release them). Every operation may be called from any
// thread.

#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class VXPreviewSvcParams;

// The steps a state machine goes through for one photo. A memento in a
// final state (done or failed) makes no new job until it is reset.
class VXPreviewSvcFSMMemento : public CBaseCore {
public:
    enum State : int32_t {
        kStart = 0,
        kQueued = 1,
        kReadingCache = 2,
        kReadingEmbedded = 3,
        kDecoding = 4,
        kDone = 5,
        kFailed = 6,
    };
    State state() const { return State(mState.load()); }
    bool finalState() const { return state() >= kDone; }
    void reset() { mState.store(kStart); }
    void setState(State state) { mState.store(state); }

private:
    std::atomic<int32_t> mState{kStart};
};

// A state machine: how previews of one kind of file are made at one
// quality. "fast" takes the preview the file embeds (decoding only when it
// embeds none); "accurate" decodes the file at the size needed. The service
// owns them (VXPreviewSvc::getStateMachine).
class VXPreviewSvcFSM {
public:
    VXPreviewSvcFSM(QString name, QString quality, bool video)
        : mName(std::move(name)), mQuality(std::move(quality)), mVideo(video) {}
    const QString& name() const { return mName; }
    const QString& quality() const { return mQuality; }
    bool fast() const { return mQuality == QLatin1String("fast"); }
    bool video() const { return mVideo; }

private:
    QString mName;
    QString mQuality;
    bool mVideo;
};

// Entry states (getState).
enum : int32_t {
    kVXPreviewEntryNew = 0,
    kVXPreviewEntryReady = 1,      // it holds a preview
    kVXPreviewEntryFailed = 2,     // the last attempt failed (errorTries counts them)
    kVXPreviewEntryProcessing = 3, // a job waits or runs for it
};

class VXPreviewSvcEntry : public CBaseCore {
public:
    explicit VXPreviewSvcEntry(const VXExploreKey& key);

    VXExploreKey key() const;
    VXQtPath getUrl() const;
    QString photoGuid() const;
    int32_t getState() const { return mState.load(); }
    // Failed attempts since the last success or invalidation.
    int32_t errorTries() const { return mErrorTries.load(); }
    // The photo's own pixel size (0 x 0 until a decode told it).
    QSize documentSize() const;
    VXResult lastError() const { return mLastError.load(); }

    // The preview rendered for a preset (empty: none) and display profile
    // (empty: the sRGB thumbnail), with the serial it was made for. False
    // and a null image when there is none. The caller releases the image.
    bool getPreviewCopy(VXImageRef* image, const QString& presetUuid, const QString& displayProfile,
                        int32_t* serial) const;
    // The preview for a preset and display profile made for at least the
    // serial given (an older one answers false and no image), with the
    // colour profile it is in (a new reference; given even without an image
    // when the display profile resolves).
    bool getPreviewCopyBySN(VXImageRef* image, const QString& presetUuid, const QString& displayProfile,
                            int32_t serial, VXColorProfileRef* colorProfile) const;
    // The newest preview for the display profile, whatever its preset.
    bool getMostRecentPreviewCopy(const QString& displayProfile, VXImageRef* image, QString* presetUuid,
                                  int32_t* serial) const;
    // The fitted, upright sRGB thumbnail the display previews are made from.
    bool getHighQualityThumbnailCopy(VXImageRef* image, int32_t* serial) const;

    // Renderings made outside the service (a photo edited in another
    // module). clearThumbnails drops every thumbnail and preview the entry
    // holds, so nothing older is drawn. The setters file a rendering already
    // in a display profile under a preset and that profile with its serial:
    // the high-quality one is the preview the views draw (getPreviewCopy and
    // getPreviewCopyBySN answer it), the low-quality one the small 160 x 120
    // thumbnail. The entry is ready afterwards. A null image changes nothing.
    void clearThumbnails();
    void setLowQualityThumbnail(VXImageRef image, const QString& presetUuid, int32_t serial,
                                const QString& displayProfile);
    void setHighQualityThumbnail(VXImageRef image, const QString& presetUuid, int32_t serial,
                                 const QString& displayProfile);
    bool getLowQualityThumbnailCopy(VXImageRef* image, const QString& presetUuid,
                                    const QString& displayProfile, int32_t* serial) const;
    // The photo was turned by a quarter: every image the entry holds turns
    // with it (clockwise or not) and is filed under `serial` when that is 0
    // or above, and the document size swaps. An image that cannot be turned
    // leaves the entry stale: mustInvalidate is set and the caller drops the
    // entry's previews (VXPreviewSvc::invalidate).
    VXResult rotate90(bool clockwise, int32_t serial, bool* mustInvalidate);

    // The progress of a state machine with this photo (a new reference; a
    // null machine has a memento too).
    VXPreviewSvcFSMMemento* mementoForFSM(const VXPreviewSvcFSM* fsm);

    void addClient(int32_t clientID);
    bool hasClient(int32_t clientID) const;
    std::set<int32_t> clients() const;

    // Cache priority (the grid raises it for visible photos); previews of
    // entries above 0 are the last the memory limit drops.
    void incrementCachePriority(bool viewVisible);
    void decrementCachePriority();
    int32_t cachePriority() const { return mCachePriority.load(); }

    // Time the last job of this entry took, in milliseconds (-1: none yet).
    int64_t lastJobMs() const { return mLastJobMs.load(); }
    // Job times in nanoseconds for the performance display (0: none yet):
    // the thumbnail job's run, and its response (queued until done). The
    // engine makes no larger previews or composites: those stay 0.
    int64_t thumbnailJobTimeNs() const { return mThumbNs.load(); }
    int64_t previewJobTimeNs() const { return 0; }
    int64_t compositeJobTimeNs() const { return 0; }
    int64_t responseTimeNs() const { return mResponseNs.load(); }
    // Bytes the entry's images take.
    uint64_t imageBytes() const;

protected:
    ~VXPreviewSvcEntry() override;

private:
    friend struct VXPreviewSvcEngine;
    struct Preview {
        VXImageRef image = nullptr; // one reference
        int32_t serial = 0;
        uint64_t order = 0;
        QString profile;
    };
    void setPreview(const QString& presetUuid, const QString& displayProfile, VXImageRef image,
                    int32_t serial, uint64_t order);
    void dropPreviews();

    mutable std::mutex mLock;
    VXExploreKey mKey;
    VXQtPath mUrl;
    QString mGuid;
    QSize mDocSize;
    std::map<std::pair<QString, QString>, Preview> mPreviews;
    std::map<std::pair<QString, QString>, Preview> mLowQuality; // renderings made elsewhere
    Preview mThumbnail;
    std::map<const VXPreviewSvcFSM*, VXPreviewSvcFSMMemento*> mMementos; // one reference each
    std::set<int32_t> mClients;
    std::atomic<int32_t> mState{kVXPreviewEntryNew};
    std::atomic<int32_t> mErrorTries{0};
    std::atomic<int32_t> mLastError{0};
    std::atomic<int32_t> mCachePriority{0};
    std::atomic<int64_t> mLastJobMs{-1};
    std::atomic<int64_t> mThumbNs{0};
    std::atomic<int64_t> mResponseNs{0};
    std::atomic<bool> mSkipDiskCache{false};
};

// What a listener hears of a finished queued job (VXPreviewSvc::queueJob).
struct VXPreviewSvcInfo {
    VXExploreKey key;
    QString userRequestID;
    VXResult errorCode = kVXNoErr; // 0 ready, 1007 cancelled, else the failure
    int32_t clientID = 0;
    int32_t jobID = -1;
    VXQtPath url;
};

// Told of finished previews, on the service's threads (not retained:
// remove a listener before it goes). previewReady and previewFailed tell of
// the thumbnail engine's entries; jobDone of every queued job, after its own
// callback has run.
class IVXPreviewSvcListener {
public:
    virtual ~IVXPreviewSvcListener() = default;
    virtual void previewReady(const VXExploreKey& key, int32_t serial) = 0;
    virtual void previewFailed(const VXExploreKey& key, const VXQtPath& path, VXResult code) = 0;
    virtual void jobDone(const VXPreviewSvcInfo& info) { (void)info; }
};
using IPreviewSvcListener = IVXPreviewSvcListener;

// Files the service must not decode (they crashed or failed a decoder), and
// the place it reports new failures to.
class IVXPreviewSvcBadFileProvider {
public:
    virtual ~IVXPreviewSvcBadFileProvider() = default;
    // A file that failed to decode (called on the service's threads).
    virtual void addBadFile(const VXQtPath& path) = 0;
    virtual QList<VXQtPath> badFiles() = 0;
};

// What the engine did, counted since the service was made.
struct VXPreviewSvcCounts {
    int64_t jobsQueued = 0;
    int64_t jobsCollapsed = 0; // requests that joined a job already queued or running
    int64_t jobsRun = 0;
    int64_t jobsCancelled = 0;
    int64_t jobsFailed = 0;
    int64_t decodes = 0;         // files decoded (embedded previews included)
    int64_t embeddedDecodes = 0; // of which the file's embedded preview
    int64_t diskCacheHits = 0;   // thumbnails read from the disk caches
    int64_t diskCacheWrites = 0;
    int64_t diskCacheWriteFailures = 0;
    int64_t excluded = 0; // requests refused for an excluded or bad file
    int64_t evicted = 0;  // entries whose previews the memory limit dropped
};

// Job times in milliseconds, over all finished jobs.
struct VXPreviewSvcJobTimes {
    int64_t jobs = 0;
    double waitMsTotal = 0; // queued until started
    double runMsTotal = 0;  // started until done
    double runMsMax = 0;
};
