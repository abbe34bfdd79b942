#pragma once
// Named task queues: each queue runs its tasks on its own worker threads,
// one after another per thread, in order of CBaseTask::Compare and then of
// pushing. After a task's Run returns, the queue calls its Finished with the
// result on the same worker thread, then releases the queue's reference.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

class CBaseTask : public CBaseCore {
public:
    // The work; runs on a worker thread of the queue.
    virtual VXResult Run() = 0;
    // Asks a running or waiting task to stop soon; Run should poll IsStopped.
    virtual void SetStop() { mStop.store(true, std::memory_order_relaxed); }
    bool IsStopped() const { return mStop.load(std::memory_order_relaxed); }
    // Called after Run with its result (also with 1007 for a task that was
    // stopped before it ran).
    virtual void Finished(VXResult result) {}
    // Negative: this task runs before the other one; 0 keeps the order of
    // pushing.
    virtual int32_t Compare(const CBaseTask& other) const { return 0; }

private:
    std::atomic<bool> mStop{false};
};

class CBaseTaskQueue {
public:
    CBaseTaskQueue() = default;
    ~CBaseTaskQueue(); // stops the queue
    CBaseTaskQueue(const CBaseTaskQueue&) = delete;
    CBaseTaskQueue& operator=(const CBaseTaskQueue&) = delete;

    // maxPending: tasks that may wait at once (0: no limit; Push refuses
    // more with 1003). threads: worker threads (at least 1). Calling it again
    // on a running queue returns 0 and changes nothing.
    VXResult Initialize(const char* name, int32_t maxPending, int32_t threads);
    // Queues that also take tasks for the graphics processor take the same
    // arguments; this build has no such processor work, so the extra flag
    // is accepted and ignored.
    VXResult InitializeWithGPUTasks(const char* name, int32_t maxPending, int32_t threads,
                                    int32_t gpuThreads);
    // Takes a reference to the task. 1026 without a task, 1003 when the
    // queue is full or not running.
    VXResult Push(CBaseTask* task);
    // Asks every task to stop, finishes the waiting ones with 1007 and joins
    // the workers. Safe to call more than once.
    void Stop();
    // Waits until no task waits or runs.
    void WaitUntilIdle();
    const std::string& Name() const { return mName; }
    bool IsRunning() const;

private:
    void workerLoop();

    std::string mName;
    mutable std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    std::deque<CBaseTask*> mPending;
    std::vector<CBaseTask*> mActive;
    std::vector<std::thread> mWorkers;
    size_t mMaxPending = 0;
    bool mRunning = false;
    bool mStopping = false;
};
