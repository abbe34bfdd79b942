#pragma once
// Uploads the photos and videos of one publish request to the chosen
// gallery, as a job of the background task manager (its progress shown,
// cancellable). Videos go as their files, byte for byte; photos are
// rendered with the edit settings the catalog keeps for them, fitted into
// the chosen size, converted to sRGB and written as JPEG (quality 80), with
// their metadata only when the request asks for it. Files are streamed from
// the disk, never held whole. A failed item becomes one error of the job
// and the next item goes on; when the service can no longer be reached the
// job stops after that item. A cancel finishes the current item first.
//
// run() is on a worker thread; the errors are read (progressErrors) on the
// manager's owning thread once the job has ended.

#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdint>

#include "brpublishparams.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class QByteArray;
class VXCoreDocExportParams;
struct VXProgress;
class VXExploreBaseItem;
class VXPhotoLocation;
class VXRemotePublish;

class BRPublishJob : public VXBackgroundTask {
public:
    // The level of every error of this job: one item failed, the rest went on.
    static constexpr int32_t kErrorLevel = 2;
    // The service an upload is recorded under in the catalog (SmugMug).
    static constexpr int32_t kPublishedService = 1;
    // JPEG quality of the rendered photos.
    static constexpr int32_t kJpegQuality = 80;

    BRPublishJob();

    // Holds the parameters (a reference to the new, the old let go).
    void setParams(BRPublishParams* params);
    BRPublishParams* params() const { return mParams.get(); }
    // The folder the renderings are written in while they are uploaded
    // (created and emptied by the job); default: the user's temporary folder.
    void setWorkFolder(const QString& folder) { mWorkFolder = folder; }

    VXResult run() override;
    void finished(VXResult result) override;
    // Asks the job to stop after the current item; the old state (0 or 1).
    // Any thread, any number of times.
    int32_t cancel();
    int32_t itemCount() const;
    QList<VXBackgroundTaskProgressError> progressErrors() const override;

    // One item: 0 when it was uploaded or has gone from the catalog;
    // otherwise its code (logged).
    VXResult publishItem(const VXExploreKey& key, VXRemotePublish* publish);
    // A photo's JPEG at the chosen size, written to `path`.
    VXResult renderForUpload(VXExploreBaseItem* photo, const QString& path);
    // The photo at `location` with the edit settings the catalog keeps for
    // it flattened into one image, and the image's colour profile (null:
    // sRGB), one reference each for the caller; the photo's metadata goes in
    // `params`.
    static VXResult renderFlattened(VXPhotoLocation* location, VXCoreDocExportParams* params,
                                    VXProgress* progress, VXImageRef* image, VXColorProfileRef* profile);
    // At most `maxBytes` from the start of the item's file: a video is
    // checked so before its upload (the upload itself streams the file,
    // never holding it whole). An empty or unreadable file fails with
    // kVXErrUnreadable; a shorter file gives what it holds.
    static VXResult readFileBytes(VXExploreBaseItem* item, QByteArray* bytes, qint64 maxBytes);
    // How much of a video readFileBytes reads before it is uploaded.
    static constexpr qint64 kVideoCheckBytes = 64 * 1024;
    // The message of a failed item as the user reads it.
    static QString messageFor(VXResult code, const QString& name, const VXExploreKey& key);

protected:
    ~BRPublishJob() override = default;

private:
    VXRefOwner<BRPublishParams> mParams;
    QString mWorkFolder;
    std::atomic<int32_t> mCancel{0};
    mutable QMutex mErrorsMutex;
    QList<VXBackgroundTaskProgressError> mErrors;
};
