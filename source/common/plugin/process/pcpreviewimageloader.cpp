/*
 * Turns the preview service's asynchronous job into a blocking call. load builds the parameters
 * with makeJobParams, queues them and sleeps on the condition in State; deliver, reached from the
 * job's callback or from jobFinished and jobFailed, fills State and wakes it. State's mutex guards
 * the document, the error and both flags. The callback holds State only weakly, so a late report
 * cannot touch a destroyed loader.
 */
#include "pcpreviewimageloader.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <atomic>

#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"

namespace {

constexpr unsigned long kWaitMs = 240000;
std::atomic<unsigned long> gWaitMs{kWaitMs};

// The service client the loader's jobs run under (one per service).
int32_t clientID(VXPreviewSvc* service) {
    static QMutex lock;
    // Only the latest service is remembered: the same pointer gets the stored id back, another one
    // registers anew and replaces it. The lock spans the check and the registration, so two
    // threads loading at once do not both register.
    static VXPreviewSvc* registeredWith = nullptr;
    static int32_t id = 0;
    QMutexLocker guard(&lock);
    if (registeredWith != service) {
        id = service->registerClient(QStringLiteral("PCPreviewImageLoader"));
        registeredWith = service;
    }
    return id;
}

} // namespace

struct PCPreviewImageLoader::State {
    QMutex mutex;
    QWaitCondition condition;
    VXDocOwner doc;
    int error = 0;
    // No method sets this back to false, so a second load on the same object would find the
    // earlier report and not wait.
    bool reported = false;
    bool closed = false; // the wait ran out: later reports change nothing

    // A job's report: its document, or why there is none; the waiter wakes.
    void deliver(const VXPreviewSvcJobResult& result) {
        QMutexLocker lock(&mutex);
        if (closed) return;
        reported = true;
        // An error code wins over a document that comes with it. Otherwise the document is
        // retained, because State keeps it after the result is gone.
        if (result.result) {
            error = result.result;
        } else if (result.doc) {
            doc.reset(VXDocRetain(result.doc));
            error = 0;
        } else {
            error = -1;
        }
        condition.wakeAll();
    }
};

PCPreviewImageLoader::PCPreviewImageLoader() : mState(std::make_shared<State>()) {}

PCPreviewImageLoader::~PCPreviewImageLoader() = default;

void PCPreviewImageLoader::setWaitMsForTesting(unsigned long ms) {
    gWaitMs = ms ? ms : kWaitMs;
}

VXDocRef PCPreviewImageLoader::doc() const {
    QMutexLocker lock(&mState->mutex);
    return mState->doc.get();
}

int PCPreviewImageLoader::error() const {
    QMutexLocker lock(&mState->mutex);
    return mState->error;
}

VXResult PCPreviewImageLoader::makeJobParams(const VXQtPath& path, VXExploreBaseItem* item, const QSize& size,
                                             VXPreviewSvcParams** outParams) {
    if (!outParams) return VX_LOG_EVENT(kVXErrBadArgument);
    *outParams = nullptr;
    const bool raw = path.isRawPhoto();
    auto* params = new VXPreviewSvcParams();
    params->setUrl(path);
    params->setJobFlags(raw ? kVXPreviewJobRenderPhoto | kVXPreviewJobHighQuality : kVXPreviewJobRenderPhoto);
    params->setUserRequestID(QStringLiteral("PCPreviewImageLoader"));
    params->setCacheOriginal(false);
    params->setPriority(120);
    params->setHighQualityThumbnailSize(size);
    params->setRetainVXDoc(raw);
    params->setThreads(VXProcessGetNumProcessors());
    if (item) {
        params->setPhotoGUID(item->guid());
        const VXExploreMetadata& metadata = item->metadata();
        // An orientation of 0 counts as not given and is not passed on; the camera orientation is
        // passed whatever its value.
        if (metadata.orientation) params->setOrientation(metadata.orientation);
        params->setCameraOrientation(metadata.cameraOrientation);
    }
    *outParams = params;
    return kVXNoErr;
}

VXResult PCPreviewImageLoader::load(const VXQtPath& path, VXExploreBaseItem* item, const QSize* size) {
    const QSize wanted = size ? *size : QSize(800, 800);
    // Checked before the service is referenced, so this return has nothing to release. A folder
    // fails here too.
    if (!QFileInfo(path.toString()).isFile()) return -1;
    VXPreviewSvc* service = VXPreviewSvc::sharedInstanceAddRef();
    if (!service) return VX_LOG_EVENT(kVXErrNullObject);
    VXPreviewSvcParams* params = nullptr;
    VXResult err = makeJobParams(path, item, wanted, &params);
    if (err) {
        service->Release();
        return err;
    }
    params->setClientID(clientID(service));
    std::weak_ptr<State> state = mState;
    params->setJobDoneCallback([state](const VXPreviewSvcJobResult& result) {
        // A loader that has gone hears nothing.
        if (const std::shared_ptr<State> held = state.lock()) held->deliver(result);
    });
    int32_t job = -1;
    bool answered = false;
    {
        // deliver takes this same mutex, so the report has to come from another thread than the
        // one in load. The wait gives the mutex up while it sleeps, which lets deliver in.
        QMutexLocker lock(&mState->mutex);
        err = service->queueJob(params, &job);
        if (err) {
            if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        } else {
            // The lock is held from before the job was queued: a report that
            // comes before the first wait is not lost.
            for (int waits = 0; waits < 2 && !mState->reported; ++waits)
                if (!mState->condition.wait(&mState->mutex, gWaitMs.load())) break;
            answered = mState->reported;
            // Set under the mutex, so a report either lands before this and counts, or finds
            // closed and leaves doc() null.
            mState->closed = !answered;
        }
    }
    // A job that did not answer in time is not left to run for nobody.
    if (!err && !answered) (void)service->cancelJob(job);
    params->Release();
    service->Release();
    // Still 0 for a job that was queued and then failed; that failure is in error().
    return err;
}

void PCPreviewImageLoader::jobFinished(const VXPreviewSvcJobResult& result) {
    mState->deliver(result);
}

void PCPreviewImageLoader::jobFailed(VXResult code) {
    VXPreviewSvcJobResult failed;
    failed.result = code;
    mState->deliver(failed);
}
