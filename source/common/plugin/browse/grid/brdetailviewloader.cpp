/*
 * Gets the pixels the detail view shows from the preview service: fit-size previews, full-size
 * previews and embedded JPEGs. Fit requests wait in mQueue until their delay is over and are then
 * turned into service jobs by run() on the loader's own thread; the other two kinds are queued
 * straight from the caller. The service reports to jobDone(), which clears the job's record under
 * the matching lock and posts deliver() to the thread that owns the loader, where the listener is
 * told. In the job records -1 stands for a job whose id is not known yet.
 */
#include "brdetailviewloader.h"

#include <QDateTime>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <chrono>

#include "vx/framework/VXQtThreads.h"
#include "SXPhotoBuilder.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"

const char* const BRDetailViewLoader::kUserRequestID = "DV2";
const char* const BRDetailViewLoader::kClientName = "BRDetailViewLoader";

namespace {

// Logs a failure where it arises; cancellations stay quiet.
VXResult loaderLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, "brdetailviewloader", line);
    return err;
}

} // namespace

// Each copy holds a reference of its own to the image, which its destructor gives back. Copies are
// made along the way, for instance when jobDone() captures one in the queued call to deliver().
BRDetailViewLoadedPreview::BRDetailViewLoadedPreview(const BRDetailViewLoadedPreview& other)
    : jobID(other.jobID), jobFlags(other.jobFlags), userToken(other.userToken), key(other.key),
      url(other.url), runMs(other.runMs), image(other.image ? VXImageRetain(other.image) : nullptr),
      colorProfileICC(other.colorProfileICC), displayProfile(other.displayProfile) {}

BRDetailViewLoadedPreview& BRDetailViewLoadedPreview::operator=(const BRDetailViewLoadedPreview& other) {
    if (this == &other) return *this;
    VXImageRef old = image;
    jobID = other.jobID;
    jobFlags = other.jobFlags;
    userToken = other.userToken;
    key = other.key;
    url = other.url;
    runMs = other.runMs;
    image = other.image ? VXImageRetain(other.image) : nullptr;
    colorProfileICC = other.colorProfileICC;
    displayProfile = other.displayProfile;
    if (old) VXImageRelease(old);
    return *this;
}

BRDetailViewLoadedPreview::~BRDetailViewLoadedPreview() {
    if (image) VXImageRelease(image);
}

// Takes one reference on the service, either on the one handed in or through
// sharedInstanceAddRef(), and the destructor gives back one in both cases. The guard is shared
// with the job callbacks, which may outlive the loader.
BRDetailViewLoader::BRDetailViewLoader(VXPreviewSvc* service) : mGuard(std::make_shared<Guard>()) {
    setObjectName(QString::fromLatin1(kClientName));
    if (service) {
        service->AddRef();
        mPreviewSvc = service;
    } else {
        mPreviewSvc = VXPreviewSvc::sharedInstanceAddRef();
    }
    if (mPreviewSvc) mClientID = mPreviewSvc->registerClient(QString::fromLatin1(kClientName));
    mGuard->loader = this;
}

BRDetailViewLoader::~BRDetailViewLoader() {
    {
        // Results still on their way find no loader.
        QMutexLocker lock(&mGuard->lock);
        // Taking the lock also waits for a callback that is inside jobDone() right now, since it
        // holds the same lock for the whole call.
        mGuard->loader = nullptr;
    }
    if (isRunning() || mRunning.load()) stop();
    {
        QMutexLocker lock(&mQueueLock);
        qDeleteAll(mQueue);
        mQueue.clear();
    }
    if (mPreviewSvc) mPreviewSvc->Release();
}

void BRDetailViewLoader::start() {
    if (isRunning()) return;
    // Set before the thread starts, because run() leaves its loop as soon as it reads false.
    mRunning.store(true);
    // Without a thread nothing is loaded (logged); the next start tries again.
    if (!VXQtThreads::start(this)) mRunning.store(false);
}

void BRDetailViewLoader::stop() {
    // run() tests this flag, so it has to be cleared before wait(), which would otherwise not
    // return. Entries still queued are dropped without a report to the listener.
    mRunning.store(false);
    mActualPixelsPriorityCounter.store(0);
    {
        QMutexLocker lock(&mQueueLock);
        qDeleteAll(mQueue);
        mQueue.clear();
    }
    wait();
    if (mPreviewSvc && !mPreviewSvc->isShutDown()) mPreviewSvc->clearProcessingByClient(mClientID);
    {
        QMutexLocker lock(&mEmbeddedLock);
        // A record left behind would make loadEmbeddedJpeg() take the photo for in flight and
        // queue nothing after a restart.
        mEmbeddedJobs.clear();
    }
    {
        QMutexLocker lock(&mFitLock);
        // The same goes for fit jobs: loadFitImpl() would only try to change the priority of an
        // old id, read kVXErrNotFound as success and load nothing.
        mFitJobs.clear();
    }
}

QSize BRDetailViewLoader::boundedFitSize(const QSize& box) {
    const int64_t area = int64_t(box.width()) * box.height();
    if (box.isEmpty() || area <= kMaxFitPixels) return box;
    // Both sides shrink by the square root of the ratio, which keeps the proportions: a box with
    // four times kMaxFitPixels gets scale 0.5 and halves each side. Rounding is downwards, and the
    // max() keeps a very thin box from losing a side altogether.
    const double scale = std::sqrt(double(kMaxFitPixels) / double(area));
    return QSize(std::max(1, int(box.width() * scale)), std::max(1, int(box.height() * scale)));
}

// Only puts the request into mQueue; run() picks it up when its delay is over. Returning kVXNoErr
// therefore says nothing about the load itself, and outCorrupt is just reset here.
VXResult BRDetailViewLoader::loadFit(const VXExploreKey& key, int32_t width, int32_t height, bool render,
                                     bool current, bool* outCorrupt) {
    if (outCorrupt) *outCorrupt = false;
    if (!key.isValid()) return loaderLogged(kVXErrBadArgument, __LINE__);
    const QSize box = boundedFitSize(QSize(width, height));
    width = box.width();
    height = box.height();
    if (current) {
        // The photo on show replaces the fit requests that still wait, so photos passed within the
        // delay are not loaded.
        if (VXResult err = clearQueuedEntries(0)) return loaderLogged(err, __LINE__);
    }
    auto* entry = new BRDetailViewLoaderEntry;
    entry->kind = 0;
    entry->key = key;
    entry->width = width;
    entry->height = height;
    entry->current = current;
    entry->queueTime = QDateTime::currentMSecsSinceEpoch();
    entry->delay = mRequestDelay;
    // Cloud-synced photos are never rendered from their raw data here.
    entry->render = key.origin() == VXExploreKey::kOriginNimbrel ? false : render;
    QMutexLocker lock(&mQueueLock);
    // One entry per key: while one waits, a further request for the same photo is dropped along
    // with its size and flags.
    const bool waiting = std::any_of(mQueue.begin(), mQueue.end(),
                                     [&](const BRDetailViewLoaderEntry* e) { return e->key == key; });
    if (waiting)
        delete entry;
    else
        mQueue.append(entry);
    return kVXNoErr;
}

void BRDetailViewLoader::run() {
    while (mRunning.load()) {
        const int64_t now = QDateTime::currentMSecsSinceEpoch();
        // Due entries are copied out so that the loads below run without mQueueLock and callers
        // can go on queueing meanwhile.
        QList<BRDetailViewLoaderEntry> due;
        {
            QMutexLocker lock(&mQueueLock);
            // Walks backwards so that removeAt() does not shift entries still to be visited.
            // prepend() restores the order: with A and B both due, B is taken first but the list
            // ends up as A, B.
            for (int i = mQueue.size() - 1; i >= 0; --i) {
                BRDetailViewLoaderEntry* entry = mQueue.at(i);
                // An entry queued at 1000 ms with a delay of 200 stays until the clock reads 1200.
                if (now < entry->queueTime + entry->delay) continue;
                if (entry->kind == 0) due.prepend(*entry);
                delete entry;
                mQueue.removeAt(i);
            }
        }
        for (const BRDetailViewLoaderEntry& entry : due) {
            if (!mRunning.load()) break;
            bool corrupt = false;
            const VXResult err = loadFitImpl(entry, &corrupt);
            if (corrupt || (err && err != kVXErrCancelled)) {
                // A file the builder finds damaged or cannot read never
                // reaches the service: tell the listener, or the view waits
                // for ever.
                const VXExploreKey key = entry.key;
                // Queued to the thread the loader lives on, as the listener is not called from
                // this one. The key is captured by value because entry may be gone by then.
                QMetaObject::invokeMethod(
                    this,
                    [this, key] {
                        if (mListener) mListener->onPreviewError(key);
                    },
                    Qt::QueuedConnection);
            }
        }
        QThread::msleep(1);
    }
}

void BRDetailViewLoader::fillCommonParams(VXPreviewSvcParams* params, const VXExploreKey& key,
                                          int32_t priority, int32_t threads, uint32_t flags, bool isRaw,
                                          bool withToken) {
    params->setThreads(threads);
    params->setUserRequestID(QString::fromLatin1(kUserRequestID));
    params->setClientID(mClientID);
    params->setPriority(priority);
    params->setNoiseReductionEnabled(false);
    params->setSharpeningEnabled(false);
    // The detail view renders the photo's settings over the pixels it is
    // given (its stack): it asks for the photo's own.
    params->setApplySavedSettings(false);
    params->setJobFlags(flags);
    // Numbers the request so that deliver() and the timing can tell the newest one; 0 marks a job
    // that never counts as newest. Fit and full-size requests share the counter, so either kind
    // makes the other out of date.
    const int32_t token = withToken ? ++mUserTokenCounter : 0;
    params->setUserToken(token);
    std::shared_ptr<Guard> guard = mGuard;
    const auto queued = std::chrono::steady_clock::now();
    // Captures the guard and plain values but not this, since the service may call back after the
    // loader is gone. The lock stays held during jobDone(), so the loader cannot be destroyed
    // halfway through it.
    params->setJobDoneCallback(
        [guard, key, flags, isRaw, token, queued](const VXPreviewSvcJobResult& result) {
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - queued).count();
            QMutexLocker lock(&guard->lock);
            if (!guard->loader) return;
            VXPreviewSvcJobResult copy = result;
            copy.userToken = token;
            copy.key = key; // the service names only its thumbnail jobs' keys
            guard->loader->jobDone(copy, flags, isRaw, ms);
        });
}

VXResult BRDetailViewLoader::loadFitImpl(const BRDetailViewLoaderEntry& entry, bool* outCorrupt) {
    if (outCorrupt) *outCorrupt = false;
    if (!entry.key.isValid()) return loaderLogged(kVXErrBadArgument, __LINE__);
    if (!mPreviewSvc) return loaderLogged(kVXErrNullObject, __LINE__);
    int32_t priority = kFitPriority;
    if (entry.current) {
        cancelCurrentJob();
        priority += kCurrentPhotoBonus;
    }
    {
        QMutexLocker lock(&mFitLock);
        const auto inFlight = mFitJobs.constFind(entry.key);
        if (inFlight != mFitJobs.constEnd() && inFlight.value() > 0) {
            // The photo already has a job under way, so only its priority changes and no second
            // job is queued; the size of the first request stands.
            VXResult err = mPreviewSvc->setJobPriority(inFlight.value(), priority);
            // A job that already runs keeps its priority; that is no failure.
            return err == kVXErrNotFound ? kVXNoErr : loaderLogged(err, __LINE__);
        }
    }
    SXPhotoBuilder builder;
    // A photo handed over with develop settings converts in the job.
    builder.setUseMigrationFallback(false);
    // The preview service keeps the "ApplyLensCorrectionToRaw" setting.
    builder.setApplyLensCorrection(VXPreviewSvc::applyLensCorrection());
    VXPreviewSvcParams* params = nullptr;
    if (VXResult err = builder.makeParams(entry.key, &params)) return loaderLogged(err, __LINE__);
    if (builder.corrupt()) {
        params->Release();
        if (outCorrupt) *outCorrupt = true;
        return kVXNoErr;
    }
    const bool cloud = entry.key.origin() == VXExploreKey::kOriginNimbrel;
    bool isRaw = params->url().isRawPhoto() || cloud;
    // Preset data or settings still to be converted force a render even when the caller did not
    // ask for one. A photo that is not raw gets render set below too, but rawRender stays false
    // for it, so it takes the kFitJobFlags path.
    bool render = entry.render || !params->presetData().isEmpty() || params->convertLrSettings() || cloud;
    if (!isRaw) render = true;
    const bool rawRender = isRaw && render;
    // A raw photo that is not rendered shows its embedded preview; every
    // other fit job decodes the photo at the fit size, so an embedded grid
    // thumbnail is never taken for the fit render.
    uint32_t flags = rawRender ? kRawRenderJobFlags : kFitJobFlags;
    if (!isRaw) flags |= kVXPreviewJobHighQuality;
    const int32_t threads = entry.current && rawRender ? VXProcessGetNumProcessors() : 1;
    fillCommonParams(params, entry.key, priority, threads, flags, isRaw, true);
    params->setHighQualityThumbnailSize(QSize(entry.width, entry.height));
    params->setDefaultColorProfile(mPreviewSvc->srgbProfileName());
    if (const QString display = displayProfileName(); !display.isEmpty())
        params->setDisplayTransforms({display});
    {
        // Pending before it is queued: a fast job's report finds it there.
        QMutexLocker lock(&mFitLock);
        mFitJobs.insert(entry.key, -1);
    }
    int32_t jobID = -1;
    VXResult err = mPreviewSvc->queueJob(params, &jobID);
    params->Release();
    {
        QMutexLocker lock(&mFitLock);
        auto pending = mFitJobs.find(entry.key);
        // Only a record still at -1 is touched: jobDone() may have run before queueJob() returned
        // and removed it, and writing the id back then would show a finished job as running.
        if (pending != mFitJobs.end() && pending.value() == -1) {
            if (err)
                mFitJobs.erase(pending);
            else
                pending.value() = jobID;
        }
    }
    return loaderLogged(err, __LINE__);
}

VXResult BRDetailViewLoader::loadActualPixels(const VXExploreKey& key, bool* outCorrupt) {
    if (outCorrupt) *outCorrupt = false;
    if (!key.isValid()) return loaderLogged(kVXErrBadArgument, __LINE__);
    if (!mPreviewSvc) return loaderLogged(kVXErrNullObject, __LINE__);
    bool other = false;
    {
        QMutexLocker lock(&mActualPixelsLock);
        // 0 means no job. A job for the same photo is kept, even one still at -1; a job for
        // another photo is cancelled after the lock is let go, because cancelCurrentJob() takes
        // the same lock.
        if (mActualPixelsJob != 0) {
            if (mActualPixelsKey == key) return kVXNoErr; // already running
            other = true;
        }
    }
    if (other) cancelCurrentJob();
    SXPhotoBuilder builder;
    // A photo handed over with develop settings converts in the job.
    builder.setUseMigrationFallback(false);
    // The preview service keeps the "ApplyLensCorrectionToRaw" setting.
    builder.setApplyLensCorrection(VXPreviewSvc::applyLensCorrection());
    VXPreviewSvcParams* params = nullptr;
    if (VXResult err = builder.makeParams(key, &params)) return loaderLogged(err, __LINE__);
    if (builder.corrupt()) {
        params->Release();
        if (outCorrupt) *outCorrupt = true;
        return kVXNoErr;
    }
    const bool isRaw = params->url().isRawPhoto() || key.origin() == VXExploreKey::kOriginNimbrel;
    // Each request gets a higher number than the one before: the first kActualPixelsPriority + 1,
    // the second + 2. stop() starts the count again.
    const int32_t priority = kActualPixelsPriority + ++mActualPixelsPriorityCounter;
    fillCommonParams(params, key, priority, VXProcessGetNumProcessors(), kActualPixelsJobFlags, isRaw, true);
    params->setHighQualityThumbnailSize(QSize()); // full size
    params->setDefaultColorProfile(mPreviewSvc->srgbProfileName());
    if (const QString display = displayProfileName(); !display.isEmpty())
        params->setDisplayTransforms({display});
    {
        QMutexLocker lock(&mActualPixelsLock);
        mActualPixelsJob = -1; // pending until the service names it
        mActualPixelsKey = key;
    }
    int32_t jobID = -1;
    VXResult err = mPreviewSvc->queueJob(params, &jobID);
    params->Release();
    {
        QMutexLocker lock(&mActualPixelsLock);
        // The key is checked as well as the -1, because cancelCurrentJob() or a request for
        // another photo may have changed the record while the job was being queued.
        if (mActualPixelsJob == -1 && mActualPixelsKey == key) {
            // A failed queue leaves nothing running, so the next request for
            // the photo is not refused as "already running".
            mActualPixelsJob = err ? 0 : jobID;
            if (err) mActualPixelsKey = VXExploreKey();
        }
    }
    return loaderLogged(err, __LINE__);
}

// Queues a job only if the service has no such thumbnail yet and none is on its way. outQueued
// tells whether this call started a job; kVXNoErr with outQueued false means that nothing new was
// needed or that the file is corrupt.
VXResult BRDetailViewLoader::loadEmbeddedJpeg(const VXExploreKey& key, int32_t width, int32_t height,
                                              bool highPriority, bool* outQueued, bool* outCorrupt) {
    if (outCorrupt) *outCorrupt = false;
    if (outQueued) *outQueued = false;
    if (!key.isValid()) return loaderLogged(kVXErrBadArgument, __LINE__);
    if (!mPreviewSvc) return loaderLogged(kVXErrNullObject, __LINE__);
    SXPhotoBuilder builder;
    // A photo handed over with develop settings converts in the job.
    builder.setUseMigrationFallback(false);
    // The preview service keeps the "ApplyLensCorrectionToRaw" setting.
    builder.setApplyLensCorrection(VXPreviewSvc::applyLensCorrection());
    VXPreviewSvcParams* params = nullptr;
    if (VXResult err = builder.makeParams(key, &params)) return loaderLogged(err, __LINE__);
    if (builder.corrupt()) {
        params->Release();
        if (outCorrupt) *outCorrupt = true;
        return kVXNoErr;
    }
    VXPreviewSvcEntry* entry = mPreviewSvc->makeCacheCopy(params->url(), key);
    if (!entry) {
        params->Release();
        return loaderLogged(kVXErrNullObject, __LINE__);
    }
    VXImageRef held = nullptr;
    int32_t serial = 0;
    const bool hasThumbnail = entry->getHighQualityThumbnailCopy(&held, &serial);
    if (held) VXImageRelease(held);
    bool inFlight = false;
    {
        QMutexLocker lock(&mEmbeddedLock);
        inFlight = mEmbeddedJobs.contains(key);
    }
    VXResult err = kVXNoErr;
    if (hasThumbnail || inFlight) {
        // nothing to do
    } else if (entry->getState() == kVXPreviewEntryProcessing) {
        // The service is already working on this entry, so the loader joins as a further client
        // instead of queueing the work again.
        entry->addClient(mClientID);
    } else {
        const bool isRaw = params->url().isRawPhoto();
        // Without a token the shared counter is not raised, so an embedded job does not make a
        // running fit request look superseded.
        fillCommonParams(params, key, highPriority ? kEmbeddedHighPriority : kEmbeddedPriority, 1,
                         kEmbeddedJobFlags, isRaw, false);
        params->setHighQualityThumbnailSize(QSize(width, height));
        {
            QMutexLocker lock(&mEmbeddedLock);
            mEmbeddedJobs.insert(key, -1);
        }
        int32_t jobID = -1;
        err = mPreviewSvc->queueJob(params, &jobID);
        QMutexLocker lock(&mEmbeddedLock);
        auto pending = mEmbeddedJobs.find(key);
        if (pending != mEmbeddedJobs.end() && pending.value() == -1) {
            if (err)
                mEmbeddedJobs.erase(pending);
            else
                pending.value() = jobID;
        }
        if (!err && outQueued) *outQueued = true;
    }
    entry->Release();
    params->Release();
    return loaderLogged(err, __LINE__);
}

VXResult BRDetailViewLoader::cancelCurrentJob() {
    int32_t jobID = 0;
    {
        // The record is taken and cleared under the lock, but the service is called without it, as
        // jobDone() needs the same lock.
        QMutexLocker lock(&mActualPixelsLock);
        jobID = mActualPixelsJob;
        mActualPixelsJob = 0;
        mActualPixelsKey = VXExploreKey();
    }
    if (jobID <= 0 || !mPreviewSvc) return kVXNoErr;
    VXResult err = mPreviewSvc->cancelJob(jobID);
    if (err == kVXErrNotFound) return kVXNoErr; // it finished meanwhile
    return loaderLogged(err, __LINE__);
}

VXResult BRDetailViewLoader::clearQueuedEntries(int32_t kind) {
    QMutexLocker lock(&mQueueLock);
    for (int i = mQueue.size() - 1; i >= 0; --i) {
        if (mQueue.at(i)->kind != kind) continue;
        delete mQueue.at(i);
        mQueue.removeAt(i);
    }
    return kVXNoErr;
}

void BRDetailViewLoader::cancelEmbeddedJpegJobsExcept(const QList<VXExploreKey>& keys) {
    QMutexLocker lock(&mEmbeddedLock);
    for (auto it = mEmbeddedJobs.begin(); it != mEmbeddedJobs.end();) {
        if (keys.contains(it.key())) {
            ++it;
            continue;
        }
        if (it.value() > 0 && mPreviewSvc) {
            VXResult err = mPreviewSvc->cancelJob(it.value());
            if (err != kVXErrNotFound) loaderLogged(err, __LINE__);
        }
        it = mEmbeddedJobs.erase(it);
    }
}

// Covers both stages of a fit request: entries still waiting in mQueue are deleted, and jobs
// already with the service are cancelled by id. Photos in the list keep theirs, and the full-size
// job is not affected.
void BRDetailViewLoader::cancelQueuedJobsExcept(const QList<VXExploreKey>& keys) {
    {
        QMutexLocker lock(&mQueueLock);
        for (int i = mQueue.size() - 1; i >= 0; --i) {
            if (keys.contains(mQueue.at(i)->key)) continue;
            delete mQueue.at(i);
            mQueue.removeAt(i);
        }
    }
    QList<int32_t> cancel;
    {
        QMutexLocker lock(&mFitLock);
        for (auto it = mFitJobs.begin(); it != mFitJobs.end();) {
            if (keys.contains(it.key())) {
                ++it;
                continue;
            }
            if (it.value() > 0) cancel.append(it.value());
            it = mFitJobs.erase(it);
        }
    }
    for (int32_t jobID : cancel) {
        VXResult err = mPreviewSvc ? mPreviewSvc->cancelJob(jobID) : kVXNoErr;
        if (err != kVXErrNotFound) loaderLogged(err, __LINE__);
    }
}

// Applies to jobs set up after the call; an empty name leaves their display transforms unset.
void BRDetailViewLoader::setDisplayProfileName(const QString& name) {
    QMutexLocker lock(&mDisplayLock);
    mDisplayProfile = name;
}

QString BRDetailViewLoader::displayProfileName() const {
    QMutexLocker lock(&mDisplayLock);
    return mDisplayProfile;
}

void BRDetailViewLoader::clearActualPixelsJob(int32_t jobID) {
    QMutexLocker lock(&mActualPixelsLock);
    // Does nothing when another job has taken the slot meanwhile, so a late call cannot clear the
    // newer one; 0 is ruled out because it means no job.
    if (mActualPixelsJob == jobID && jobID != 0) {
        mActualPixelsJob = 0;
        mActualPixelsKey = VXExploreKey();
    }
}

// Service thread, under the guard: bookkeeping here, the listener later on
// the GUI thread.
void BRDetailViewLoader::jobDone(const VXPreviewSvcJobResult& result, uint32_t jobFlags, bool isRaw,
                                 double runMs) {
    const bool routed = result.userRequestID == QLatin1String(kUserRequestID);
    BRDetailViewLoadedPreview job;
    job.jobID = result.jobID;
    job.jobFlags = jobFlags;
    job.userToken = result.userToken;
    job.key = result.key;
    job.url = result.url;
    job.runMs = runMs;
    // The job takes its own reference, because the listener is called only after this callback has
    // returned.
    if (!result.images.empty() && result.images.front()) job.image = VXImageRetain(result.images.front());
    job.colorProfileICC = result.colorProfileICC;
    job.displayProfile = result.displayProfile;

    {
        QMutexLocker lock(&mFitLock);
        auto it = mFitJobs.find(job.key);
        // -1 also matches, since a fast job can report before loadFitImpl() has written its id. A
        // record with another positive id belongs to a different job and stays.
        if (it != mFitJobs.end() && (it.value() == result.jobID || it.value() == -1)) mFitJobs.erase(it);
    }
    {
        QMutexLocker lock(&mActualPixelsLock);
        if (mActualPixelsJob != 0 && mActualPixelsKey == job.key &&
            (mActualPixelsJob == result.jobID || mActualPixelsJob == -1)) {
            mActualPixelsJob = 0;
            mActualPixelsKey = VXExploreKey();
        }
    }
    if (jobFlags == kEmbeddedJobFlags) {
        QMutexLocker lock(&mEmbeddedLock);
        auto it = mEmbeddedJobs.find(job.key);
        if (it != mEmbeddedJobs.end() && (it.value() == result.jobID || it.value() == -1))
            mEmbeddedJobs.erase(it);
    }
    if (!routed) return;
    const VXResult code = result.result;
    const bool cancelled = result.cancelled || code == kVXErrCancelled;
    // Only successful jobs of the newest request are timed, so superseded ones do not enter the
    // means. The time runs from fillCommonParams(), so waiting in the service's queue is included.
    if (!cancelled && !code && job.userToken != 0 && job.userToken == mUserTokenCounter.load()) {
        QMutexLocker lock(&mStatsLock);
        if (jobFlags & kActualPixelsJobFlags) {
            mActualPixelsTime += job.runMs;
            ++mActualPixelsCount;
        } else {
            mFitTime += job.runMs;
            ++mFitCount;
        }
    }
    // The listener is the GUI thread's: queued to this object, which lives
    // there; an event left for a deleted loader is dropped with it.
    QMetaObject::invokeMethod(
        this, [this, job, code, cancelled, isRaw] { deliver(job, code, cancelled, isRaw); },
        Qt::QueuedConnection);
}

void BRDetailViewLoader::deliver(const BRDetailViewLoadedPreview& job, VXResult code, bool cancelled,
                                 bool isRaw) {
    if (!mListener || cancelled) return; // a superseded request reports nothing
    if (code) {
        // A file the readers do not know is "not supported"; anything else
        // (a deleted, replaced or damaged file) is an error.
        if (code == kVXErrNotSupported || code == kVXErrImageMode)
            mListener->onPreviewNotSupported(job.key);
        else
            mListener->onPreviewError(job.key);
        return;
    }
    if (!job.image) {
        mListener->onPreviewError(job.key);
        return;
    }
    const bool latest = job.userToken != 0 && job.userToken == mUserTokenCounter.load();
    // Embedded jobs carry token 0, so latest is false for them. For a raw photo the embedded JPEG
    // goes to its own callback, unless fast preview mode takes it as the finished preview; for
    // other photos it counts as a normal preview.
    const bool embeddedOnly = isRaw && job.jobFlags == kEmbeddedJobFlags;
    if (!latest && embeddedOnly) {
        if (fastPreviewMode())
            mListener->onPreviewReady(job.key, job);
        else
            mListener->onEmbeddedJpegReady(job.key, job);
        return;
    }
    mListener->onPreviewReady(job.key, job);
}

QList<VXExploreKey> BRDetailViewLoader::queuedKeys() const {
    QMutexLocker lock(&mQueueLock);
    QList<VXExploreKey> keys;
    for (const BRDetailViewLoaderEntry* entry : mQueue)
        keys.append(entry->key);
    return keys;
}

QList<VXExploreKey> BRDetailViewLoader::fitJobKeys() const {
    QMutexLocker lock(&mFitLock);
    return mFitJobs.keys();
}

// Returns 0 when there is no full-size job and -1 while one is being queued.
int32_t BRDetailViewLoader::currentActualPixelsJob() const {
    QMutexLocker lock(&mActualPixelsLock);
    return mActualPixelsJob;
}

VXExploreKey BRDetailViewLoader::currentActualPixelsKey() const {
    QMutexLocker lock(&mActualPixelsLock);
    return mActualPixelsKey;
}

int32_t BRDetailViewLoader::fitCount() const {
    QMutexLocker lock(&mStatsLock);
    return mFitCount;
}

int32_t BRDetailViewLoader::actualPixelsCount() const {
    QMutexLocker lock(&mStatsLock);
    return mActualPixelsCount;
}

int32_t BRDetailViewLoader::fitTimeMeanMs() const {
    QMutexLocker lock(&mStatsLock);
    // Whole milliseconds, cut off: two jobs of 10 and 15 ms give 12. With no timed job the result
    // is 0, which also avoids a division by zero.
    return mFitCount ? int32_t(mFitTime / mFitCount) : 0;
}

int32_t BRDetailViewLoader::actualPixelsTimeMeanMs() const {
    QMutexLocker lock(&mStatsLock);
    return mActualPixelsCount ? int32_t(mActualPixelsTime / mActualPixelsCount) : 0;
}

#include "moc_brdetailviewloader.cpp"
