#pragma once
// The browse model's fetch thread: a de-duplicating queue of thumbnail
// requests that the grid's lookups fill on the GUI thread and this thread
// serves in batches, asking the preview service for each photo outside the
// queue's lock. A key already waiting for a render context is not queued
// again (whatever the size). The thread wakes at least every 50 ms to look
// at its stop flag.

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

#include "vx/framework/VXExploreKey.h"

class BRModelAdaptor;
class TessolBrowserRenderContext;

class BRModelAdapterPreviewThread : public QThread {
public:
    struct RequestKey {
        VXExploreKey key;
        QSize size;
        bool operator==(const RequestKey& o) const { return key == o.key && size == o.size; }
    };
    struct Request {
        QSet<QString> transforms;
        TessolBrowserRenderContext* renderContext = nullptr; // not owned
        int32_t forFolder = 0;
        QString ref;
        bool resetFSM = false;
    };

    // Starts the thread at once (startNow false: the caller starts it; tests
    // look at the queue before it is served).
    explicit BRModelAdapterPreviewThread(BRModelAdaptor* model, bool startNow = true);
    ~BRModelAdapterPreviewThread() override;

    // GUI thread. Does nothing after stop, or when the key already waits
    // for the same render context.
    void enqueue(const VXExploreKey& key, const QSize& size, const QSet<QString>& transforms,
                 TessolBrowserRenderContext* renderContext, bool forFolder, const QString& ref,
                 bool resetFSM);
    void clearQueue();
    // A render context goes away (its grid is destroyed): its waiting
    // requests are dropped, those already taken for serving are skipped, and
    // the call returns once none of its requests is being served. GUI thread.
    void forgetRenderContext(TessolBrowserRenderContext* renderContext);
    // Sets the stop flag, drops the queue, wakes the thread and waits for it.
    void stop();
    bool isStopping() const { return mStop.load() != 0; }

    // Requests waiting now; requests handed to the model so far.
    int32_t queuedCount() const;
    int64_t servedCount() const { return mServed.load(); }

protected:
    void run() override;

private:
    QHash<RequestKey, Request> mQueue;
    mutable QMutex mQueueLock;
    // Written by stop on the GUI thread, read by the fetch thread without the
    // lock: an atomic.
    std::atomic<int32_t> mStop{0};
    BRModelAdaptor* const mModel;
    QWaitCondition mWake;
    // Under mQueueLock: the render context of the request being served, and
    // those forgotten since (until one registers again at that address).
    TessolBrowserRenderContext* mServing = nullptr;
    QSet<TessolBrowserRenderContext*> mForgotten;
    QWaitCondition mServedOne;
    std::atomic<int64_t> mServed{0};
};

// The key's own hash (the size does not take part).
uint qHash(const BRModelAdapterPreviewThread::RequestKey& key, uint seed = 0);
