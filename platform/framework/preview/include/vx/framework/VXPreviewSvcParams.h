#pragma once
// One job of the preview service: what to render (a file by URL, or an open
// document), at what size, through which display profile, how urgently and
// on how many threads, and whom to tell when it is done. The service calls
// the job-done callback on one of its own threads, exactly once per queued
// job, also when the job was cancelled or failed.

#include <QByteArray>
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
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImage.h"

struct VXDoc;
struct VXProgress;
class VXImageCacheCollection;
class VXPreviewSvcFSM;
class VXPreviewSvcParams;

// When a job's compute steps run.
enum VXPreviewSvcComputeWhen : int32_t {
    // Before the photo's saved edit settings are applied to its preview:
    // a step may store the settings the preview then shows.
    kVXPreviewComputeBeforeSettings = 0,
};

// One compute step of a job: called on the worker that renders the job,
// with the job's parameters (it may change them), the flag it was added
// with and the job's progress (may be null). 0 when it succeeded; a
// failure is the step's to log and leaves the job rendering on.
using VXPreviewSvcComputeStep =
    std::function<VXResult(VXPreviewSvcParams* params, bool flag, VXProgress* progress)>;

// Job flags.
enum : uint32_t {
    // Render the photo as the catalog shows it (the file's composite, or
    // the open document's), fitted into the thumbnail size.
    kVXPreviewJobRenderPhoto = 4,
    // A grid thumbnail (the grid ranks these above larger previews).
    kVXPreviewJobThumbnail = 8,
    // Load an image file as it is (all of it, with its transparency): the
    // thumbnail size, when given, only caps it.
    kVXPreviewJobLoadImage = 128,
    // Decode the whole photo for the thumbnail rather than an embedded
    // preview of the file.
    kVXPreviewJobHighQuality = 512,
    // With the job's document (retainVXDoc): a raw photo read from its
    // file is decoded through the raw-processing layer too, and the document
    // carries the photo-raw record (VXDocGetRawRecord). The job's pictures
    // are the same with or without it.
    kVXPreviewJobAttachRawData = 1024,
};

// What a job delivers to its callback. The images are borrowed for the
// callback's duration: retain what is kept.
struct VXPreviewSvcJobResult {
    int32_t jobID = -1;
    bool cancelled = false;
    VXResult result = kVXNoErr; // 0, 1007 when cancelled, else the failure (logged)
    QString userRequestID;
    int32_t userToken = 0; // the request's (thumbnail jobs)
    VXExploreKey key;      // thumbnail jobs
    VXQtPath url;
    std::vector<VXImageRef> images;
    // The colour the images are in: the ICC data of their profile (empty
    // when unknown), and the display profile name they were converted for
    // (one of the job's display transforms; empty when they are still in
    // the photo's own profile).
    QByteArray colorProfileICC;
    QString displayProfile;
    // The job's document (borrowed like the images; null for a failed or
    // cancelled job): the photo as decoded whole when the job was to keep
    // it (VXPreviewSvcParams::setRetainVXDoc), else a document of the
    // rendered preview, in the images' profile.
    VXDoc* doc = nullptr;
    // How long the job ran (0 for jobs that did not run).
    int64_t elapsedNs = 0;
};

using VXPreviewSvcJobDoneCallback = std::function<void(const VXPreviewSvcJobResult&)>;

class VXPreviewSvcParams : public CBaseCore {
public:
    VXPreviewSvcParams() = default;

    // The key a photo's entries are filed under in the preview disk caches.
    static QString makeDiskCachePKFromExploreKey(const VXExploreKey& key);

    void setUrl(const VXQtPath& url) { mUrl = url; }
    const VXQtPath& url() const { return mUrl; }
    void setKey(const VXExploreKey& key) { mKey = key; }
    const VXExploreKey& key() const { return mKey; }
    const VXExploreKey& exploreKey() const { return mKey; }
    // An open document rendered instead of a file (retained).
    void setDocument(VXDoc* doc);
    VXDoc* document() const { return mDoc; }
    // The photo's saved settings travel with the job; this build renders
    // the file's pixels without them.
    void setPresetData(const QByteArray& data) { mPresetData = data; }
    const QByteArray& presetData() const { return mPresetData; }

    void setUserRequestID(const QString& id) { mUserRequestID = id; }
    const QString& userRequestID() const { return mUserRequestID; }
    // The box the preview is fitted into (never enlarged); empty: full size.
    void setHighQualityThumbnailSize(const QSize& size) { mThumbnailSize = size; }
    QSize highQualityThumbnailSize() const { return mThumbnailSize; }
    // Profile names of the display; the first one that resolves converts
    // the preview from the photo's profile (sRGB when it embeds none).
    void setDisplayTransforms(const QStringList& profileNames) { mDisplayTransforms = profileNames; }
    const QStringList& displayTransforms() const { return mDisplayTransforms; }
    // Higher runs first; equal priorities in queueing order.
    void setPriority(int32_t priority) { mPriority = priority; }
    int32_t priority() const { return mPriority; }
    // Decoder threads of this job (0: one per processor).
    void setThreads(int32_t threads) { mThreads = threads < 0 ? 0 : threads; }
    int32_t threads() const { return mThreads; }
    void setFlags(uint32_t flags) { mFlags = flags; }
    uint32_t flags() const { return mFlags; }
    void setJobFlags(uint32_t flags) { mFlags = flags; }
    uint32_t jobFlags() const { return mFlags; }
    // The job decodes the whole photo and hands that document to its
    // callback (VXPreviewSvcJobResult::doc) rather than one of its preview.
    void setRetainVXDoc(bool retain) { mRetainDoc = retain; }
    bool retainVXDoc() const { return mRetainDoc; }
    void setJobDoneCallback(VXPreviewSvcJobDoneCallback callback) { mCallback = std::move(callback); }
    const VXPreviewSvcJobDoneCallback& jobDoneCallback() const { return mCallback; }
    // The service client that asked for the job (VXPreviewSvc::registerClient;
    // 0: none): clearProcessingByClient cancels by it.
    void setClientID(int32_t clientID) { mClientID = clientID; }
    int32_t clientID() const { return mClientID; }
    // The disk caches the photo's previews are kept in (retained; null:
    // none).
    void setDiskCacheCollection(VXImageCacheCollection* collection);
    VXImageCacheCollection* diskCacheCollection() const { return mDiskCaches.get(); }
    // The profile a photo without one of its own is taken to be in.
    void setDefaultColorProfile(const QString& name) { mDefaultProfile = name; }
    const QString& defaultColorProfile() const { return mDefaultProfile; }

    // --- Thumbnail requests (VXPreviewSvc::getPreviewCopy) ---
    // The photo's serial: a preview made for a lower serial is out of date.
    void setSerial(int32_t serial) { mSerial = serial; }
    int32_t serial() const { return mSerial; }
    // Keep the rendered thumbnail (in memory and the disk caches).
    void setCacheOriginal(bool cache) { mCacheOriginal = cache; }
    bool cacheOriginal() const { return mCacheOriginal; }
    // Write the thumbnail to the disk caches even when one is there.
    void setAlwaysWriteThumbnail(bool always) { mAlwaysWrite = always; }
    bool alwaysWriteThumbnail() const { return mAlwaysWrite; }
    // Start the photo's state machine over (its memento is reset first).
    void setResetFSM(bool reset) { mResetFSM = reset; }
    bool resetFSM() const { return mResetFSM; }
    // The state machine that makes the preview (VXPreviewSvc::getStateMachine;
    // not owned). Null: "accurate" for the file's kind.
    void setStateMachine(VXPreviewSvcFSM* fsm) { mFSM = fsm; }
    VXPreviewSvcFSM* stateMachine() const { return mFSM; }
    // The preset (saved photo settings) the preview is filed under.
    void setPreset(const QString& uuid) { mPreset = uuid; }
    const QString& preset() const { return mPreset; }
    // The photo's saved settings follow a match reference (automatic tone
    // matched to the camera's picture): the render of them reads a raw
    // file's embedded picture to match. Off by default (nothing read).
    void setUseMatchRef(bool use) { mUseMatchRef = use; }
    bool useMatchRef() const { return mUseMatchRef; }
    // The photo waits for its develop settings from the catalog application
    // to be converted (a compute step does it): its previews in memory and
    // in the disk caches show the look before, so the job decodes anew.
    void setConvertLrSettings(bool convert) { mConvertLrSettings = convert; }
    bool convertLrSettings() const { return mConvertLrSettings; }
    // Steps run in the order added, at `when`; the first one that is
    // cancelled (1007) ends the job as cancelled.
    void addComputeStep(int32_t when, bool flag, VXPreviewSvcComputeStep step);
    bool hasComputeSteps(int32_t when) const;
    // Runs the steps of `when`: 1007 when one was cancelled, else 0.
    VXResult runComputeSteps(int32_t when, VXProgress* progress);
    // The photo's catalog GUID: a thumbnail or queued job that names it
    // shows the photo with the edit settings saved for it.
    void setPhotoGUID(const QString& guid) { mGuid = guid; }
    const QString& photoGUID() const { return mGuid; }
    // Off: a queued job that names the photo hands back its own pixels, for
    // a caller that renders the saved settings over them itself (applied
    // here as well, they would show twice). On by default.
    void setApplySavedSettings(bool apply) { mApplySavedSettings = apply; }
    bool applySavedSettings() const { return mApplySavedSettings; }
    // EXIF orientation 1 ... 8 the catalog knows (0: read the file's own).
    void setOrientation(int32_t orientation) { mOrientation = orientation; }
    int32_t orientation() const { return mOrientation; }
    void setCameraOrientation(int32_t orientation) { mCameraOrientation = orientation; }
    int32_t cameraOrientation() const { return mCameraOrientation; }
    void setCameraMake(const QString& make) { mMake = make; }
    const QString& cameraMake() const { return mMake; }
    void setCameraModel(const QString& model) { mModel = model; }
    const QString& cameraModel() const { return mModel; }
    // The photo's lens-correction record (the catalog's, VXExploreLensCorrection.h)
    // when lenses are corrected: a rendering of the photo's settings corrects
    // that lens when the file's own metadata names none.
    void setLensCorrection(const QByteArray& data) { mLens = data; }
    const QByteArray& lensCorrection() const { return mLens; }
    // Grid thumbnails are rendered without noise reduction or sharpening.
    void setNoiseReductionEnabled(bool on) { mNoiseReduction = on; }
    bool noiseReductionEnabled() const { return mNoiseReduction; }
    void setSharpeningEnabled(bool on) { mSharpening = on; }
    bool sharpeningEnabled() const { return mSharpening; }
    // A placeholder from a blurhash, for photos whose pixels are elsewhere;
    // the thumbnail engine keeps the text only.
    void setBlurhash(const QString& blurhash, double aspectRatio) {
        mBlurhash = blurhash;
        mAspect = aspectRatio;
    }
    const QString& blurhash() const { return mBlurhash; }
    double aspectRatio() const { return mAspect; }
    void setComputeBlurhash(bool compute) { mComputeBlurhash = compute; }
    bool computeBlurhash() const { return mComputeBlurhash; }
    // Set by getPreviewCopy: whether it queued (or joined) a job.
    void setQueuedByService(bool queued) { mQueuedByService = queued; }
    bool queuedByService() const { return mQueuedByService; }
    bool queued() const { return mQueuedByService; }
    // The engine job that answers the request (set by getPreviewCopy; -1:
    // none).
    void setJobID(int32_t id) { mJobID = id; }
    int32_t jobID() const { return mJobID; }
    // A number by which a client recognises its own and its newest results;
    // handed back in the job result (0 by default, never issued by clients
    // that count from 1).
    void setUserToken(int32_t token) { mUserToken = token; }
    int32_t userToken() const { return mUserToken; }

protected:
    ~VXPreviewSvcParams() override;

private:
    VXQtPath mUrl;
    VXExploreKey mKey;
    VXDoc* mDoc = nullptr; // one reference
    bool mRetainDoc = false;
    QByteArray mPresetData;
    QString mUserRequestID;
    QSize mThumbnailSize;
    QStringList mDisplayTransforms;
    int32_t mPriority = 0;
    int32_t mThreads = 0;
    uint32_t mFlags = kVXPreviewJobRenderPhoto;
    VXPreviewSvcJobDoneCallback mCallback;
    int32_t mClientID = 0;
    std::shared_ptr<VXImageCacheCollection> mDiskCaches; // releases its reference
    QString mDefaultProfile;
    int32_t mSerial = 0;
    bool mCacheOriginal = false;
    bool mAlwaysWrite = false;
    bool mResetFSM = false;
    VXPreviewSvcFSM* mFSM = nullptr;
    QString mPreset;
    bool mUseMatchRef = false;
    bool mConvertLrSettings = false;
    struct ComputeStep {
        int32_t when = 0;
        bool flag = false;
        VXPreviewSvcComputeStep step;
    };
    std::vector<ComputeStep> mComputeSteps;
    QString mGuid;
    bool mApplySavedSettings = true;
    int32_t mOrientation = 0;
    int32_t mCameraOrientation = 0;
    QString mMake;
    QString mModel;
    QByteArray mLens;
    bool mNoiseReduction = true;
    bool mSharpening = true;
    QString mBlurhash;
    double mAspect = 1.0;
    bool mComputeBlurhash = false;
    bool mQueuedByService = false;
    int32_t mJobID = -1;
    int32_t mUserToken = 0;
};
