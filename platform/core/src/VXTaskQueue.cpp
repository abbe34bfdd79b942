#include "vx/core/VXTaskQueue.h"

#include <algorithm>
#include <pthread.h>

#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"

CBaseTaskQueue::~CBaseTaskQueue() {
    Stop();
}

VXResult CBaseTaskQueue::Initialize(const char* name, int32_t maxPending, int32_t threads) {
    std::unique_lock<std::mutex> lock(mLock);
    if (mRunning) return kVXNoErr;
    mName = name ? name : "";
    mMaxPending = maxPending > 0 ? static_cast<size_t>(maxPending) : 0;
    mStopping = false;
    int count = std::max(1, threads);
    // As many workers as the system gives (the queue runs on fewer); none
    // is a failure.
    for (int i = 0; i < count; ++i) {
        std::thread worker;
        if (!VXThreads::tryStart(&worker, "a task queue", [this] { workerLoop(); })) break;
        // Thread names show in debuggers and crash reports (at most 15 bytes).
        pthread_setname_np(worker.native_handle(), mName.substr(0, 15).c_str());
        mWorkers.push_back(std::move(worker));
    }
    if (mWorkers.empty()) {
        mStopping = true;
        return VXLogEvent(kVXErrSystemObject, __FILE__, __LINE__);
    }
    mRunning = true;
    return kVXNoErr;
}

VXResult CBaseTaskQueue::InitializeWithGPUTasks(const char* name, int32_t maxPending, int32_t threads,
                                                int32_t) {
    return Initialize(name, maxPending, threads);
}

VXResult CBaseTaskQueue::Push(CBaseTask* task) {
    if (!task) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mRunning || mStopping || (mMaxPending && mPending.size() >= mMaxPending))
            return VXLogEvent(kVXErrNoWorker, __FILE__, __LINE__);
        task->AddRef();
        // Stable insertion: before the first waiting task it compares as
        // earlier than, after all others.
        auto at = std::find_if(mPending.begin(), mPending.end(),
                               [&](CBaseTask* queued) { return task->Compare(*queued) < 0; });
        mPending.insert(at, task);
    }
    mWake.notify_one();
    return kVXNoErr;
}

void CBaseTaskQueue::Stop() {
    std::deque<CBaseTask*> dropped;
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mRunning) return;
        mStopping = true;
        dropped.swap(mPending);
        for (CBaseTask* t : mActive)
            t->SetStop();
        workers.swap(mWorkers);
    }
    mWake.notify_all();
    for (CBaseTask* t : dropped) {
        t->SetStop();
        t->Finished(kVXErrCancelled);
        t->Release();
    }
    for (auto& w : workers)
        if (w.joinable() && w.get_id() != std::this_thread::get_id())
            w.join();
        else if (w.joinable())
            w.detach(); // a task stopping its own queue
    std::lock_guard<std::mutex> guard(mLock);
    mRunning = false;
    mIdle.notify_all();
}

void CBaseTaskQueue::WaitUntilIdle() {
    std::unique_lock<std::mutex> lock(mLock);
    mIdle.wait(lock, [&] { return mPending.empty() && mActive.empty(); });
}

bool CBaseTaskQueue::IsRunning() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mRunning && !mStopping;
}

void CBaseTaskQueue::workerLoop() {
    std::unique_lock<std::mutex> lock(mLock);
    for (;;) {
        mWake.wait(lock, [&] { return mStopping || !mPending.empty(); });
        if (mStopping) return;
        CBaseTask* task = mPending.front();
        mPending.pop_front();
        mActive.push_back(task);
        lock.unlock();
        VXResult result = task->IsStopped() ? kVXErrCancelled : task->Run();
        task->Finished(result);
        lock.lock();
        mActive.erase(std::find(mActive.begin(), mActive.end(), task));
        if (mPending.empty() && mActive.empty()) mIdle.notify_all();
        lock.unlock();
        task->Release();
        lock.lock();
    }
}
