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
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImage.h"

struct VXDoc;

// Job flags.
enum : uint32_t {
    // Render the photo as the catalog shows it (the file's composite, or
    // the open document's), fitted into the thumbnail size.
    kVXPreviewJobRenderPhoto = 4,
    // Load an image file as it is (all of it, with its transparency): the
    // thumbnail size, when given, only caps it.
    kVXPreviewJobLoadImage = 128,
    // Decode the whole photo for the thumbnail rather than an embedded
    // preview of the file.
    kVXPreviewJobHighQuality = 512,
};

// What a job delivers to its callback. The images are borrowed for the
// callback's duration: retain what is kept.
struct VXPreviewSvcJobResult {
    int32_t jobID = -1;
    bool cancelled = false;
    VXResult result = kVXNoErr; // 0, 1007 when cancelled, else the failure (logged)
    QString userRequestID;
    VXQtPath url;
    std::vector<VXImageRef> images;
};

using VXPreviewSvcJobDoneCallback = std::function<void(const VXPreviewSvcJobResult&)>;

class VXPreviewSvcParams : public CBaseCore {
public:
    VXPreviewSvcParams() = default;

    void setUrl(const VXQtPath& url) { mUrl = url; }
    const VXQtPath& url() const { return mUrl; }
    void setKey(const VXExploreKey& key) { mKey = key; }
    const VXExploreKey& key() const { return mKey; }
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
    void setJobDoneCallback(VXPreviewSvcJobDoneCallback callback) { mCallback = std::move(callback); }
    const VXPreviewSvcJobDoneCallback& jobDoneCallback() const { return mCallback; }

protected:
    ~VXPreviewSvcParams() override;

private:
    VXQtPath mUrl;
    VXExploreKey mKey;
    VXDoc* mDoc = nullptr; // one reference
    QByteArray mPresetData;
    QString mUserRequestID;
    QSize mThumbnailSize;
    QStringList mDisplayTransforms;
    int32_t mPriority = 0;
    int32_t mThreads = 0;
    uint32_t mFlags = kVXPreviewJobRenderPhoto;
    VXPreviewSvcJobDoneCallback mCallback;
};
