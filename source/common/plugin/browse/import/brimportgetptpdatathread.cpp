#include "brimportgetptpdatathread.h"

#include "brimportsourcemanager.h"
#include "vx/core/VXLog.h"

BRImportGetPtpDataThread::BRImportGetPtpDataThread(BRImportSourceManagerLinux* manager) : mManager(manager) {}

BRImportGetPtpDataThread::~BRImportGetPtpDataThread() {
    mManager = nullptr;
    QMutexLocker lock(&mQueueLock);
    for (BRImportGetPtpDataThreadJobData* j : mThumbnailQueue)
        j->Release();
    for (BRImportGetPtpDataThreadJobData* j : mDataQueue)
        j->Release();
    mThumbnailQueue.clear();
    mThumbnailIndex.clear();
    mDataQueue.clear();
    mDataIndex.clear();
}

VXResult BRImportGetPtpDataThread::addJob(BRImportGetPtpDataThreadJobData* job) {
    {
        QMutexLocker lock(&mQueueLock);
        if (!job || job->sourceId.isEmpty() || job->key.isEmpty() || job->kinds.size() != 1 ||
            (job->kinds[0] != kBRImportDataThumbnail && job->kinds[0] != kBRImportDataFile))
            return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        const bool thumbnail = job->kinds[0] == kBRImportDataThumbnail;
        auto& queue = thumbnail ? mThumbnailQueue : mDataQueue;
        auto& index = thumbnail ? mThumbnailIndex : mDataIndex;
        // Keyed by source and key: two devices do not share a key space.
        const QString id = job->sourceId + QLatin1Char('\n') + job->key;
        if (index.contains(id)) return kVXNoErr;
        job->AddRef();
        queue.append(job);
        index.insert(id, job);
    }
    // The sleeper checks the queues and starts its wait under the wake lock,
    // so this wake, taken after the job is queued, never falls between the
    // two. (Lock order: wake lock before queue lock.)
    QMutexLocker wake(&mWakeLock);
    mWake.wakeAll();
    return kVXNoErr;
}

void BRImportGetPtpDataThread::clearThumbnailQueue() {
    QMutexLocker lock(&mQueueLock);
    for (BRImportGetPtpDataThreadJobData* j : mThumbnailQueue)
        j->Release();
    mThumbnailQueue.clear();
    mThumbnailIndex.clear();
}

int32_t BRImportGetPtpDataThread::waitingJobs() {
    QMutexLocker lock(&mQueueLock);
    return int32_t(mThumbnailQueue.size() + mDataQueue.size());
}

bool BRImportGetPtpDataThread::stop() {
    clearThumbnailQueue();
    {
        QMutexLocker wake(&mWakeLock);
        mStop = true;
        mIdle = true;
        mWake.wakeAll();
    }
    if (!wait(2000)) {
        VXLogEvent(kVXErrUnreadable, __FILE__, __LINE__);
        return false;
    }
    return true;
}

BRImportGetPtpDataThreadJobData* BRImportGetPtpDataThread::takeJob() {
    QMutexLocker lock(&mQueueLock);
    const bool thumbnail = !mThumbnailQueue.isEmpty();
    auto& queue = thumbnail ? mThumbnailQueue : mDataQueue;
    auto& index = thumbnail ? mThumbnailIndex : mDataIndex;
    if (queue.isEmpty()) return nullptr;
    BRImportGetPtpDataThreadJobData* job = queue.takeFirst();
    index.remove(job->sourceId + QLatin1Char('\n') + job->key);
    return job; // the queue's reference is the caller's
}

void BRImportGetPtpDataThread::run() {
    for (;;) {
        for (;;) {
            {
                QMutexLocker wake(&mWakeLock);
                if (mStop || mIdle) break;
            }
            BRImportGetPtpDataThreadJobData* job = takeJob();
            if (!job) break;
            if (mManager) mManager->processDataJob(job);
            job->Release();
        }
        QMutexLocker wake(&mWakeLock);
        if (mStop) return;
        // The queues are checked again under the wake lock that addJob
        // holds while it wakes: nothing added since slips past.
        bool empty;
        {
            QMutexLocker lock(&mQueueLock);
            empty = mThumbnailQueue.isEmpty() && mDataQueue.isEmpty();
        }
        if (empty || mIdle) mWake.wait(&mWakeLock);
    }
}
