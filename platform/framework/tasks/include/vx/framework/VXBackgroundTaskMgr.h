#pragma once
// The background task manager: runs long jobs (imports, exports, publishing,
// time-lapse) on its own worker threads while the user goes on working.
// Clients get an identifier (makeClientID) and queue tasks under it; a task's
// run() works on a worker thread, and its finished() and every progress
// report reach the owning thread (the thread that called initialize, the GUI
// thread in the application) through its event loop.

#include <QObject>
#include <QString>

#include <QList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

class VXConfig;

// What went wrong with one piece of a job, kept by the job and handed to
// whoever hears of its end: a message, the result code and a kind, the
// error's level (2 a failure of one item the job went on after, 3 a fatal
// one).
struct VXBackgroundTaskProgressError {
    QString message;
    VXResult code = kVXNoErr;
    int32_t kind = 0;
};

// One job. run() may poll isCancelled() and report progress; finished()
// gets run's result (1007 for a task cancelled before it ran).
class VXBackgroundTask : public CBaseCore {
public:
    explicit VXBackgroundTask(const QString& title = QString()) : mTitle(title) {}
    QString title() const { return mTitle; }
    // Before the task is queued (the workers read it when it starts).
    void setTitle(const QString& title) { mTitle = title; }
    int32_t clientID() const { return mClientID; }
    // The task's number within its manager (from 1), set when queued.
    int64_t taskID() const { return mTaskID; }
    bool isCancelled() const { return mCancelled.load(std::memory_order_relaxed); }
    void cancel() { mCancelled.store(true, std::memory_order_relaxed); }

    // On a worker thread.
    virtual VXResult run() = 0;
    // On the owning thread, after run.
    virtual void finished(VXResult result) {}
    // What went wrong in the job's pieces, read on the owning thread once it
    // has ended (after finished); none by default.
    virtual QList<VXBackgroundTaskProgressError> progressErrors() const { return {}; }

protected:
    // From run(): fraction done 0..1, handed to the progress display.
    void reportProgress(double fraction);
    // Progress as steps done of a whole (photos published, files copied):
    // the progress area counts them ("3 of 10 Done").
    void reportSteps(int32_t done, int32_t total);
    ~VXBackgroundTask() override = default;

private:
    friend class VXBackgroundTaskMgr;
    QString mTitle;
    int32_t mClientID = 0;
    int64_t mTaskID = 0;
    std::atomic<bool> mCancelled{false};
    class VXBackgroundTaskMgr* mMgr = nullptr;
    std::function<void(VXResult)> mJobDone; // set by addJob
};

// The job base under the name the program's jobs are described with.
using IVXBackgroundTaskMgrImplementation = VXBackgroundTask;

// How addJob queues a job: the client it belongs to, its title in the
// progress area, a word naming the feature, and what is called on the
// owning thread when it has ended (after its finished()), with the job, its
// result and its progress errors.
class VXBackgroundTaskMgrJobParams {
public:
    using Callback = std::function<void(VXBackgroundTask* job, VXResult result,
                                        const QList<VXBackgroundTaskProgressError>& errors)>;
    int32_t clientID = 0;
    QString title;
    QString kind;
    void setCallback(Callback callback) { mCallback = std::move(callback); }
    const Callback& callback() const { return mCallback; }

private:
    Callback mCallback;
};

class VXBackgroundTaskMgr;

// What the progress area of the window is told, on the owning thread.
class IVXBackgroundTaskProgress : public CBaseCore {
public:
    // The manager whose jobs it shows (null when it is let go), so that a
    // stop asked for in the progress area reaches the job.
    virtual void setTaskMgr(VXBackgroundTaskMgr* tasks) {}
    virtual void taskStarted(int64_t taskID, const QString& title) = 0;
    virtual void taskProgress(int64_t taskID, double fraction) = 0;
    // Steps done of a whole; by default told as their share.
    virtual void taskSteps(int64_t taskID, int32_t done, int32_t total) {
        taskProgress(taskID, total > 0 ? double(done) / double(total) : 0.0);
    }
    virtual void taskFinished(int64_t taskID, VXResult result) = 0;

    // Jobs known by their name (from any thread; the progress area shows
    // them on its own thread): a job of `total` steps starts, ends, or has
    // done `progress` of `total` steps, told as `text` (empty: the area
    // counts the steps). A name not started is ignored.
    virtual void addJob(const QString& name, int total, bool cancelable) {}
    virtual void removeJob(const QString& name) {}
    virtual void progressUpdate(const QString& name, int progress, int total, const QString& text) {}
};

class VXBackgroundTaskMgr : public QObject, public CBaseCore {
    Q_OBJECT
public:
    VXBackgroundTaskMgr();

    // Worker threads (at least 1); takes effect at initialize.
    void setThreads(int32_t threads);
    int32_t threads() const;
    VXResult loadConfig(VXConfig* config);
    // Starts the workers on the calling thread's behalf; that thread becomes
    // the owning thread. A second call answers 0 and changes nothing.
    VXResult initialize();
    bool isInitialized() const;
    // Retained; null removes it.
    void setProggressWidget(IVXBackgroundTaskProgress* progress);

    // A new client identifier (from 1).
    int32_t makeClientID();
    // Queues a task (retained until finished). 1063 before initialize or
    // after shutdown, 1026 without a task, 1005 for client 0.
    VXResult addTask(int32_t clientID, VXBackgroundTask* task);
    // addTask under the job parameters' client, with their title (when
    // set) and their callback; the task's number in outJobID.
    VXResult addJob(VXBackgroundTask* job, const VXBackgroundTaskMgrJobParams& params,
                    int64_t* outJobID = nullptr);
    // Cancels the waiting and running tasks of a client.
    void cancelClient(int32_t clientID);
    // Cancels one waiting or running task; false when none has that number.
    bool cancelTask(int64_t taskID);
    // Cancels the waiting and running tasks of that title (the job name the
    // progress area shows); false when none has it.
    bool cancelJob(const QString& name);
    // Tasks queued or running, all or of one client (0: all).
    int32_t activeTaskCount(int32_t clientID = 0) const;
    bool hasRunningTasks() const { return activeTaskCount() > 0; }
    // Blocks until no task waits or runs (tests and shutdown).
    void waitUntilIdle();

    // Stops the periodic progress updates (quit begins).
    void stopTimers();
    // Cancels what waits, waits for what runs and stops the workers. Tasks
    // that end during shutdown still get finished() when the owning thread
    // next runs its events.
    VXResult shutdown();

signals:
    void taskCountChanged(int count);

protected:
    ~VXBackgroundTaskMgr() override;

private:
    friend class VXBackgroundTask;
    void deliverProgress(VXBackgroundTask* task, double fraction);
    void deliverSteps(VXBackgroundTask* task, int32_t done, int32_t total);
    struct Impl;
    std::unique_ptr<Impl> d;
};
