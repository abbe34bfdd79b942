/*
 * Serves thumbnail requests on a thread of its own: enqueue fills a hash under mQueueLock, and run
 * swaps the whole hash out and hands its entries to the model's queuePreviewImpl without holding
 * the lock. Being a hash, a batch is served in no particular order. Render contexts are raw
 * pointers, so forgetRenderContext and run coordinate through mForgotten and mServing before one
 * may be destroyed.
 */
#include "brmodeladapterpreviewthread.h"

#include <QHashFunctions>

#include "brmodeladaptor.h"

uint qHash(const BRModelAdapterPreviewThread::RequestKey& key, uint seed) {
    return qHash(key.key.value(), seed) ^ uint(key.key.origin());
}

BRModelAdapterPreviewThread::BRModelAdapterPreviewThread(BRModelAdaptor* model, bool startNow)
    : mModel(model) {
    setObjectName(QStringLiteral("BRModelAdapterPreviewThread"));
    if (startNow) start(QThread::InheritPriority);
}

BRModelAdapterPreviewThread::~BRModelAdapterPreviewThread() {
    // A QThread must not be destroyed while it runs.
    stop();
}

void BRModelAdapterPreviewThread::enqueue(const VXExploreKey& key, const QSize& size,
                                          const QSet<QString>& transforms,
                                          TessolBrowserRenderContext* renderContext, bool forFolder,
                                          const QString& ref, bool resetFSM) {
    if (mStop.load()) return;
    {
        QMutexLocker lock(&mQueueLock);
        mForgotten.remove(renderContext);
        // The hash key includes the size, so the same photo waiting at another size is found only
        // by walking the queue.
        for (auto it = mQueue.cbegin(); it != mQueue.cend(); ++it)
            if (it.key().key == key && it.value().renderContext == renderContext) return;
        const RequestKey rk{key, size};
        if (!mQueue.contains(rk)) {
            Request r;
            r.transforms = transforms;
            r.renderContext = renderContext;
            r.forFolder = forFolder ? 1 : 0;
            r.ref = ref;
            r.resetFSM = resetFSM;
            mQueue.insert(rk, r);
        }
    }
    mWake.wakeOne();
}

void BRModelAdapterPreviewThread::clearQueue() {
    QMutexLocker lock(&mQueueLock);
    mQueue = QHash<RequestKey, Request>();
}

void BRModelAdapterPreviewThread::stop() {
    // Set before the lock is taken: the fetch thread tests the flag under that lock, so it either
    // sees it or is already waiting when wakeAll comes.
    mStop.store(1);
    {
        QMutexLocker lock(&mQueueLock);
        mQueue.clear();
    }
    mWake.wakeAll();
    // Waiting for itself would never end.
    if (isRunning() && QThread::currentThread() != this) wait();
}

void BRModelAdapterPreviewThread::forgetRenderContext(TessolBrowserRenderContext* renderContext) {
    if (!renderContext) return;
    QMutexLocker lock(&mQueueLock);
    for (auto it = mQueue.begin(); it != mQueue.end();) {
        if (it.value().renderContext == renderContext)
            it = mQueue.erase(it);
        else
            ++it;
    }
    mForgotten.insert(renderContext);
    if (QThread::currentThread() == this) return;
    while (mServing == renderContext)
        mServedOne.wait(&mQueueLock);
}

int32_t BRModelAdapterPreviewThread::queuedCount() const {
    QMutexLocker lock(&mQueueLock);
    return int32_t(mQueue.size());
}

void BRModelAdapterPreviewThread::run() {
    while (!mStop.load()) {
        QHash<RequestKey, Request> batch;
        {
            QMutexLocker lock(&mQueueLock);
            // Asleep until a request or the stop: an idle grid costs no wake-ups.
            if (mQueue.isEmpty() && !mStop.load()) mWake.wait(&mQueueLock);
            if (!mQueue.isEmpty()) batch.swap(mQueue);
        }
        for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
            if (mStop.load()) return;
            const Request& r = it.value();
            {
                QMutexLocker lock(&mQueueLock);
                // Tested and marked as served under one lock: forgetRenderContext either gets its
                // entry in before this test or finds mServing set and waits.
                if (r.renderContext && mForgotten.contains(r.renderContext)) continue;
                mServing = r.renderContext;
            }
            mModel->queuePreviewImpl(it.key().key, it.key().size, r.transforms, r.renderContext,
                                     r.forFolder != 0, r.ref, r.resetFSM);
            {
                QMutexLocker lock(&mQueueLock);
                mServing = nullptr;
            }
            mServedOne.wakeAll();
            mServed.fetch_add(1);
        }
    }
}
