#pragma once
// The catalog watching its own watched roots: registered with the service's
// folder watcher, it takes the watcher's reports on the watcher's thread,
// only queues them, and applies them to the catalog on a thread of its own
// (new files catalogued, moves followed, gone items reported and removed,
// changed files and sidecars read again). It re-reads the roots when they
// change.

#include <QList>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "vx/framework/IVXExploreWatcher.h"

class VXExploreService;

class VXExploreCatalogWatch final : public IVXExploreDSWatcherObserver {
public:
    static constexpr const char* kClientName = "VXExploreService";

    // The service and watcher are not retained: the service owns this
    // object and stops it before either goes.
    VXExploreCatalogWatch(VXExploreService* service, IVXExploreWatcher* watcher);
    ~VXExploreCatalogWatch() override;

    // Queues a fresh look at the watched roots.
    void refresh();
    // Waits until everything queued before the call has been applied.
    // From the worker itself it returns at once.
    void flush();
    // Ends watching: the roots are unwatched and the thread stops;
    // pending reports are dropped.
    void stop();
    // While held, reports queue up and nothing is applied (none is lost);
    // flush does not wait for held work.
    void setHeld(bool held);

    void dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                   const VXExploreDSClientInfo& client) override;

private:
    struct Job {
        bool refresh = false;
        VXExploreDSPathResult result;
    };
    void run();
    void applyRoots();
    void apply(const VXExploreDSPathResult& result);
    void sidecarChanged(const QString& sidecar);

    VXExploreService* mService;
    IVXExploreWatcher* mWatcher;
    std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    std::deque<Job> mQueue;
    uint64_t mQueued = 0;
    uint64_t mDone = 0;
    bool mStop = false;
    bool mHeld = false;
    QSet<QString> mWatched;   // worker thread only
    bool mLookedOnce = false; // worker thread only: the roots were read once
    std::thread mThread;
};
