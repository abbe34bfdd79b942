/*
 * Runs queued build jobs on one worker thread, turning a loaded document and its settings into a
 * stack-document controller. addJob puts a job in the mutex-guarded queue and wakes run, which
 * takes jobs from the front and builds them with the mutex released, so queueing does not wait for
 * a build. A job owns one reference to its document, settings and controller. The stop flag is
 * read between jobs under the same mutex.
 */
#include "brcompareviewloadcmd.h"

#include <QMutexLocker>

#include "vx/core/VXLog.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/imaging/VXImage.h"

namespace {

VXResult loadCmdLogged(VXResult err, int line) {
    // A cancelled build is an expected outcome, so it passes through unlogged; the code comes back
    // unchanged for use in a return statement.
    if (err && err != kVXErrCancelled) VXLogEvent(err, "brcompareviewloadcmd.qt", line);
    return err;
}

} // namespace

// ---- Job --------------------------------------------------------------------------------

BRCompareViewLoadCmdJob::~BRCompareViewLoadCmdJob() {
    if (mPhotoSettings) CFRelease(mPhotoSettings);
    if (mDocument) VXDocRelease(mDocument);
    if (mStackController) mStackController->Release();
}

void BRCompareViewLoadCmdJob::setDocument(VXDocRef document) {
    // Retain first: setting the document already held would otherwise drop its last reference
    // before the new one is taken.
    if (document) VXDocRetain(document);
    if (mDocument) VXDocRelease(mDocument);
    mDocument = document;
}

void BRCompareViewLoadCmdJob::setPhotoSettings(CFDataRef settings) {
    if (settings) CFRetain(settings);
    if (mPhotoSettings) CFRelease(mPhotoSettings);
    mPhotoSettings = settings;
}

VXResult BRCompareViewLoadCmdJob::defaultBuild(BRCompareViewLoadCmdJob& job, VXCoreStackDocCtrlr** outCtrlr) {
    *outCtrlr = nullptr;
    if (!job.mDocument) return loadCmdLogged(kVXErrNullObject, __LINE__);
    // The pixels: the preview the service rendered, else the document's
    // own image. A document with neither (an unreadable photo) builds
    // nothing; the caller shows the placeholder.
    VXImageRef image = VXDocGetBestPreview(job.mDocument);
    if (!image) image = VXDocGetCompositeOrFirstLayerImage(job.mDocument);
    if (!image) return loadCmdLogged(kVXErrNullObject, __LINE__);
    int32_t width = job.canvasWidth;
    int32_t height = job.canvasHeight;
    // One missing side discards both, so the proportions stay consistent: 800 x 0 on a 6000 x 4000
    // document gives 6000 x 4000, not 800 x 4000.
    if (width <= 0 || height <= 0) {
        const VXRect bounds = VXDocGetBounds(job.mDocument);
        width = bounds.width;
        height = bounds.height;
    }
    if (width <= 0 || height <= 0) return loadCmdLogged(kVXErrBadArgument, __LINE__);

    // The stack as the edit module builds it, the preview standing for the
    // photo's pixels over its canvas.
    PCStackDocCtrlr* built = nullptr;
    if (VXResult err = VXCoreStackDocBuilder::makePreviewDocCtrlr(
            job.mDocument, image, job.mPhotoSettings, job.key, VXProcessGetNumProcessors(),
            VXRectF{0, 0, float(width), float(height)}, &built, job.mApplyLens, job.mLensData))
        return loadCmdLogged(err, __LINE__);
    built->setDocKey(job.key);
    *outCtrlr = built;
    return kVXNoErr;
}

VXResult BRCompareViewLoadCmdJob::buildController() {
    VXCoreStackDocCtrlr* built = nullptr;
    const VXResult err = builder ? builder(*this, &built) : defaultBuild(*this, &built);
    // A builder may fail after filling the out pointer; that half-finished controller is dropped
    // and the job keeps its earlier one.
    if (err) {
        // Logged where it arose.
        if (built) built->Release();
        return err;
    }
    if (!built) return loadCmdLogged(kVXErrNullObject, __LINE__);
    if (mStackController) mStackController->Release();
    mStackController = built; // the creation reference becomes the job's
    return kVXNoErr;
}

// ---- Thread -----------------------------------------------------------------------------

BRCompareViewLoadCmd::BRCompareViewLoadCmd(QObject* parent) : QThread(parent) {
    setObjectName(QStringLiteral("BRCompareViewLoadCmd"));
}

BRCompareViewLoadCmd::~BRCompareViewLoadCmd() {
    // The thread must have ended first, because the queue is emptied below without the mutex.
    stopAndWait();
    for (BRCompareViewLoadCmdJob* job : std::as_const(mQueue))
        job->Release();
    mQueue.clear();
}

VXResult BRCompareViewLoadCmd::addJob(BRCompareViewLoadCmdJob* job) {
    if (!job) return loadCmdLogged(kVXErrInternal, __LINE__);
    QMutexLocker lock(&mMutex);
    job->AddRef();
    if (job->key.isValid()) {
        // Walking backwards keeps the remaining indexes valid after a removal. Jobs without a
        // valid key never withdraw one another.
        for (int i = int(mQueue.size()) - 1; i >= 0; --i) {
            BRCompareViewLoadCmdJob* older = mQueue.at(i);
            if (older != job && older->key == job->key) {
                mQueue.removeAt(i);
                older->Release();
            }
        }
    }
    mQueue.append(job);
    mWake.wakeAll();
    return kVXNoErr;
}

int32_t BRCompareViewLoadCmd::queuedCount() const {
    QMutexLocker lock(&mMutex);
    return int32_t(mQueue.size());
}

void BRCompareViewLoadCmd::stopAndWait() {
    {
        // run tests the flag and starts waiting with this mutex held, so the wake cannot slip in
        // between the two.
        QMutexLocker lock(&mMutex);
        mStop = true;
        mWake.wakeAll();
    }
    // A completion runs on this thread and may call this; then just the flag is set and run
    // returns after that job.
    if (isRunning() && QThread::currentThread() != this) wait();
}

bool BRCompareViewLoadCmd::stopRequested() const {
    QMutexLocker lock(&mMutex);
    return mStop;
}

void BRCompareViewLoadCmd::run() {
    for (;;) {
        BRCompareViewLoadCmdJob* job = nullptr;
        {
            QMutexLocker lock(&mMutex);
            if (mStop) return;
            if (mQueue.isEmpty()) {
                // The wait gives the mutex up while sleeping; the loop then tests the flag and the
                // queue again, whatever woke it.
                mWake.wait(&mMutex);
                continue;
            }
            job = mQueue.takeFirst();
            // The same job queued twice runs once.
            for (int i = int(mQueue.size()) - 1; i >= 0; --i) {
                // Queue entries hold their own references: with A, B, A the first A is taken, the
                // second gives its reference back and B remains.
                if (mQueue.at(i) == job) {
                    mQueue.removeAt(i);
                    job->Release();
                }
            }
        }
        // The queue's reference is now the thread's.
        if (!job->buildController() && job->completion) job->completion(job);
        // A completion that hands the job on must take its own reference, since this may be the
        // last one.
        job->Release();
    }
}

#include "moc_brcompareviewloadcmd.cpp"
