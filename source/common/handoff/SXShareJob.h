#pragma once
// Sharing photos: every photo to share becomes a JPEG file in a folder of
// its own job under the temporary share folder ("TempShareFolder" in the
// user's application data), rendered by one SXShareImage task per photo on
// the "SXShareJob" task queue. The job is a thread that pushes the tasks and
// waits for all of them, then announces imagesReady; the main window hands
// the files to the chosen service and deletes the job (and with it the
// files) a little later.
//
// Two photos with the same base name get distinct names in the job's folder
// ("IMG.jpg", "IMG 2.jpg"). A photo that cannot be shared is recorded and
// named in the "Unable to share" message.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <cstdint>

#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/core/VXTaskQueue.h"
#include "vx/framework/VXExploreKey.h"

class KMFPluginInterface;
class KMFShareService;
class SXShareJob;
class VXCoreDocExportParams;
class VXPhotoLocation;
struct VXDoc;
struct VXImage;
struct VXColorProfile;
struct VXMetaData;
using VXDocRef = VXDoc*;
using VXImageRef = VXImage*;
using VXColorProfileRef = VXColorProfile*;
using VXMetaDataRef = VXMetaData*;

class SXShareImage : public CBaseTask {
public:
    SXShareImage(SXShareJob* job, const QString& outputPath);
    void setLocation(VXPhotoLocation* location); // retains the new, releases the old
    void setModule(KMFPluginInterface* module) { mModule = module; }

    VXResult Run() override;
    void Finished(VXResult result) override;

    // The folder every share job's files go under.
    static QString tempShareFolder();

    // A photo rendered as it is shared (and published): the catalog's edit
    // settings for it applied over its pixels and flattened into *doc (one
    // reference for the caller); the photo's metadata put in `params` for
    // the file written from it. Settings with filters this build lacks
    // refuse (1025); settings of another module are refused too.
    static VXResult renderDocument(VXPhotoLocation* location, VXCoreDocExportParams* params,
                                   VXProgress* progress, VXDocRef* doc);
    // The same rendering as one flat image in the photo's own depth (8 bits
    // for a JPEG without edits) and its colour profile (null when the photo
    // has none: sRGB), each one reference for the caller; the metadata in
    // `params` as above. Cheaper than a document when only pixels are needed.
    static VXResult renderImage(VXPhotoLocation* location, VXCoreDocExportParams* params,
                                VXProgress* progress, VXImageRef* image, VXColorProfileRef* profile);
    // A photo's sync proxy: the photo rendered as it is shared, reduced by
    // `scale` (0 < scale <= 1), as JPEG bytes of quality 85 with its
    // metadata (the sync service's proxy renderer). 1005 for a bad scale or
    // no answer slot; the render's code otherwise.
    static VXResult renderSyncProxy(const VXExploreKey& key, double scale, int32_t threads, QByteArray* data);
    // A one-layer document of the image written as a JPEG of that quality,
    // with the metadata when given.
    static VXResult writeJpeg(VXImageRef image, VXColorProfileRef profile, VXMetaDataRef metadata,
                              const QString& path, int32_t quality);
    QString resultPath() const { return mResultPath; }
    bool deleteOnDestroy() const { return mDeleteOnDestroy; }
    void setDeleteOnDestroy(bool on) { mDeleteOnDestroy = on; }
    VXPhotoLocation* location() const { return mLocation; }

protected:
    ~SXShareImage() override; // deletes the file it made unless told otherwise

private:
    VXResult renderPhoto();
    VXResult renderModuleImage();

    KMFPluginInterface* mModule = nullptr;
    VXPhotoLocation* mLocation = nullptr;
    SXShareJob* mJob = nullptr;
    QString mOutputPath;
    QString mResultPath;
    bool mDeleteOnDestroy = true;
};

class SXShareJob : public QThread {
    Q_OBJECT
public:
    SXShareJob();
    ~SXShareJob() override; // the tasks' files and the job's folder go with it

    void addLocation(VXPhotoLocation* location);
    void addModule(KMFPluginInterface* module);
    int imageCount() const { return mImages.size(); }
    // Starts rendering under the shared progress; returns once every task is
    // done. Nothing happens (and nothing is shown) without tasks.
    void start();
    // One path per task, in order (empty for a task that made no file);
    // empty until every task is done.
    QStringList resultURLs() const;
    void imageFinished();
    // Stores the service (retained) and starts.
    void setService(KMFShareService* service);
    KMFShareService* service() const { return mService; }
    void addFailedLocation(VXPhotoLocation* location);
    QStringList failedNames() const;
    VXProgress* progress() const { return mProgress.get(); }
    QString folder() const { return mFolder; }
    // Files handed to a service that opens them later stay after the job.
    void keepFiles();

signals:
    void imagesReady();

protected:
    void run() override;

private:
    SXShareImage* createImage(const QString& baseName);

    QList<SXShareImage*> mImages; // one reference each
    QList<VXPhotoLocation*> mFailedLocations;
    QStringList mTakenNames;
    int32_t mPending = 0;
    int32_t mFinished = 0;
    QMutex mCountMutex;
    mutable QMutex mFailureMutex;
    QWaitCondition mAllDone;
    bool mResultsReady = false;
    KMFShareService* mService = nullptr;
    VXProgressOwner mProgress;
    QString mFolder;
};
