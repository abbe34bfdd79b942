/*
 * Moves jobs from a locked queue to worker threads and posts what they produce back to a QObject
 * on the owning thread. addTask appends to pending; a worker moves the task to running, runs it,
 * posts its end and removes it from running. Progress takes a separate path, a map holding one
 * latest report per task, so frequent reports do not fill the event queue. initialize has to
 * succeed before tasks are accepted. shutdown cancels what is left, joins the workers and, on the
 * owning thread, runs the calls still posted.
 */
#include "vx/framework/VXBackgroundTaskMgr.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <thread>
#include <vector>

#include "vx/core/VXThreads.h"
#include "vx/core/VXLog.h"

// The state shared between the callers, the workers and the owning thread. `lock` guards the two
// task lists, the worker list, the counters and the flags next to them; `latest` has its own
// mutex, so a progress report does not wait for the queue.
struct VXBackgroundTaskMgr::Impl {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<VXBackgroundTask*> pending; // each retained
    std::vector<VXBackgroundTask*> running;
    std::vector<std::thread> workers;
    int32_t threads = 1;
    bool initialized = false;
    // Set by shutdown, or by an initialize that got no worker, and not cleared again: from then on
    // addTask refuses tasks.
    bool stopping = false;
    std::atomic<bool> timersStopped{false};
    int32_t nextClient = 1;
    int64_t nextTask = 1;
    QObject* context = nullptr; // lives on the owning thread; deliveries go through it
    // Holds a reference. Deliveries read it on the owning thread without taking the lock, so
    // replace it on that thread.
    IVXBackgroundTaskProgress* progress = nullptr;
    // The latest progress of each task not yet handed to the owning thread.
    // A task reports as often as it likes (an import, once a photo); while
    // one delivery waits in the owning thread's queue, later reports only
    // replace its value, so that thread shows the newest figure once
    // instead of working through every one behind the task's end.
    struct Latest {
        bool steps = false; // done of total, else the fraction
        double fraction = 0;
        int32_t done = 0;
        int32_t total = 0;
    };
    std::mutex latestLock;
    std::unordered_map<int64_t, Latest> latest;
    // Keeps the report as the task's latest: true when no delivery of it
    // waits, so the caller posts one.
    bool keepLatest(int64_t id, const Latest& report) {
        // Example: a task reports 0.1, 0.2 and 0.3 while the owning thread is busy. The first
        // finds no entry and answers true, so one call is posted; the other two only overwrite the
        // value, and that single call shows 0.3.
        std::lock_guard<std::mutex> guard(latestLock);
        const bool waiting = latest.count(id) != 0;
        latest[id] = report;
        return !waiting;
    }
    // The task's latest report, taken (on the owning thread).
    bool takeLatest(int64_t id, Latest* out) {
        std::lock_guard<std::mutex> guard(latestLock);
        auto it = latest.find(id);
        if (it == latest.end()) return false;
        *out = it->second;
        // Removing the entry is what makes the next report post a delivery again; if it stayed,
        // later reports would be stored but not shown.
        latest.erase(it);
        return true;
    }
    void deliverLatest(int64_t id) {
        Latest report;
        // The report is taken even when no progress display is set, so that the entry does not
        // block later deliveries for this task.
        if (!takeLatest(id, &report) || !progress) return;
        if (report.steps)
            progress->taskSteps(id, report.done, report.total);
        else
            progress->taskProgress(id, report.fraction);
    }
};

// mMgr is set by addTask and cleared after the end has been delivered; a report outside that span
// does nothing.
void VXBackgroundTask::reportProgress(double fraction) {
    if (mMgr) mMgr->deliverProgress(this, fraction);
}

void VXBackgroundTask::reportSteps(int32_t done, int32_t total) {
    if (mMgr) mMgr->deliverSteps(this, done, total);
}

VXBackgroundTaskMgr::VXBackgroundTaskMgr() : d(std::make_unique<Impl>()) {}

// The workers post to the context object, so they must be joined before it is deleted. Calls still
// posted to it are dropped with it.
VXBackgroundTaskMgr::~VXBackgroundTaskMgr() {
    shutdown();
    delete d->context;
    if (d->progress) {
        d->progress->setTaskMgr(nullptr);
        d->progress->Release();
    }
}

void VXBackgroundTaskMgr::setThreads(int32_t threads) {
    std::lock_guard<std::mutex> lock(d->lock);
    d->threads = threads < 1 ? 1 : threads;
}

int32_t VXBackgroundTaskMgr::threads() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->threads;
}

VXResult VXBackgroundTaskMgr::loadConfig(VXConfig* config) {
    (void)config; // no diagnostics switches of its own yet
    return kVXNoErr;
}

VXResult VXBackgroundTaskMgr::initialize() {
    // Held through the whole start: new workers block on this mutex until initialize returns, so
    // they see its final state.
    std::lock_guard<std::mutex> lock(d->lock);
    if (d->initialized) return kVXNoErr;
    if (d->stopping) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    // A QObject belongs to the thread that creates it, and this is what makes the calling thread
    // the owning thread: every queued call posted to this object runs there.
    d->context = new QObject();
    d->context->setObjectName(QStringLiteral("VXBackgroundTaskMgr"));
    // As many workers as the system gives; none is a failure.
    for (int32_t i = 0; i < d->threads; ++i) {
        std::thread worker;
        const bool started = VXThreads::tryStart(&worker, "background tasks", [this] {
            for (;;) {
                VXBackgroundTask* task = nullptr;
                {
                    std::unique_lock<std::mutex> l(d->lock);
                    // On shutdown a worker leaves only when the queue is empty. With three tasks
                    // waiting and two workers, the workers still take all three, so each gets its
                    // end delivered.
                    d->wake.wait(l, [this] { return d->stopping || !d->pending.empty(); });
                    if (d->pending.empty()) return; // stopping and nothing left
                    task = d->pending.front();
                    d->pending.pop_front();
                    d->running.push_back(task);
                }
                VXResult result = kVXErrCancelled;
                // A task cancelled while waiting skips run() and is not announced with
                // taskStarted, but its end is still delivered, so a progress display can get
                // taskFinished for a number it has not seen.
                if (!task->isCancelled()) {
                    const int64_t id = task->taskID();
                    const QString title = task->title();
                    QMetaObject::invokeMethod(
                        d->context,
                        [this, id, title] {
                            if (d->progress) d->progress->taskStarted(id, title);
                        },
                        Qt::QueuedConnection);
                    result = task->run();
                }
                // The task's reference travels with the delivery, which is
                // posted before the task stops counting as active: whoever
                // waited for idle finds every result already queued.
                QMetaObject::invokeMethod(
                    d->context,
                    [this, task, result] {
                        // All the steps of a task's end run in this one call: finished() comes
                        // first, so progressErrors() read by the job callback can rely on what it
                        // did, and the queue's reference is released after the last use of the
                        // task.
                        task->finished(result);
                        if (task->mJobDone) {
                            // Moved out of the job first, so the callback and whatever it captured
                            // are let go here and not kept until the job itself is destroyed.
                            std::function<void(VXResult)> done = std::move(task->mJobDone);
                            task->mJobDone = nullptr;
                            done(result);
                        }
                        if (d->progress) d->progress->taskFinished(task->taskID(), result);
                        task->mMgr = nullptr;
                        task->Release();
                        emit taskCountChanged(activeTaskCount());
                    },
                    Qt::QueuedConnection);
                {
                    std::lock_guard<std::mutex> l(d->lock);
                    // Once its end is posted, the owning thread may already have released the
                    // task, so the worker uses the pointer here only as a value to compare.
                    d->running.erase(std::find(d->running.begin(), d->running.end(), task));
                    if (d->pending.empty() && d->running.empty()) d->idle.notify_all();
                }
            }
        });
        if (!started) break;
        d->workers.push_back(std::move(worker));
    }
    if (d->workers.empty()) {
        // Without a single worker nothing would ever take a task, so the manager stays closed:
        // further calls to initialize answer kVXErrCatalogUnavailable.
        d->stopping = true;
        d->wake.notify_all();
        return VXLogEvent(kVXErrSystemObject, __FILE__, __LINE__);
    }
    d->initialized = true;
    return kVXNoErr;
}

bool VXBackgroundTaskMgr::isInitialized() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->initialized && !d->stopping;
}

void VXBackgroundTaskMgr::setProggressWidget(IVXBackgroundTaskProgress* progress) {
    // The new display is retained before it is stored, so the manager does not hold a pointer
    // without a reference.
    if (progress) {
        progress->AddRef();
        progress->setTaskMgr(this);
    }
    IVXBackgroundTaskProgress* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(d->lock);
        old = d->progress;
        d->progress = progress;
    }
    // The old display is let go after the lock is released: the mutex is not recursive, so a call
    // back into the manager from setTaskMgr or a destructor would otherwise deadlock.
    if (old) {
        old->setTaskMgr(nullptr);
        old->Release();
    }
}

int32_t VXBackgroundTaskMgr::makeClientID() {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->nextClient++;
}

VXResult VXBackgroundTaskMgr::addTask(int32_t clientID, VXBackgroundTask* task) {
    if (!task) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (clientID <= 0) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    {
        std::lock_guard<std::mutex> lock(d->lock);
        if (!d->initialized || d->stopping) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
        // This reference belongs to the queue and is given back by the delivery of the task's end.
        // The fields below are set before the push, because a worker may take the task as soon as
        // the lock is free.
        task->AddRef();
        task->mClientID = clientID;
        task->mTaskID = d->nextTask++;
        task->mMgr = this;
        d->pending.push_back(task);
    }
    d->wake.notify_one();
    // Emitted outside the lock, which activeTaskCount takes itself, and on the thread that called
    // addTask.
    emit taskCountChanged(activeTaskCount());
    return kVXNoErr;
}

VXResult VXBackgroundTaskMgr::addJob(VXBackgroundTask* job, const VXBackgroundTaskMgrJobParams& params,
                                     int64_t* outJobID) {
    if (outJobID) *outJobID = 0;
    if (!job) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // Title and callback go in before addTask, since the job may start running before that call
    // returns.
    if (!params.title.isEmpty()) job->setTitle(params.title);
    if (const VXBackgroundTaskMgrJobParams::Callback& callback = params.callback()) {
        // The callback holds no reference: the delivery that calls it holds
        // the job's until it has returned.
        job->mJobDone = [job, callback](VXResult result) { callback(job, result, job->progressErrors()); };
    }
    if (VXResult err = addTask(params.clientID, job)) {
        // A refused job will get no delivery, so the callback is dropped; a title set above stays.
        job->mJobDone = nullptr;
        return err;
    }
    // Read from the job after it was queued, so the caller keeps its own reference to the job
    // until addJob returns.
    if (outJobID) *outJobID = job->taskID();
    return kVXNoErr;
}

// Only sets flags: waiting tasks stay in the queue until a worker passes them on unrun, and a
// running task stops early only if its run() polls isCancelled().
void VXBackgroundTaskMgr::cancelClient(int32_t clientID) {
    std::lock_guard<std::mutex> lock(d->lock);
    for (VXBackgroundTask* t : d->pending)
        if (t->mClientID == clientID) t->cancel();
    for (VXBackgroundTask* t : d->running)
        if (t->mClientID == clientID) t->cancel();
}

// Task numbers are not reused, so the search ends at the first match.
bool VXBackgroundTaskMgr::cancelTask(int64_t taskID) {
    std::lock_guard<std::mutex> lock(d->lock);
    for (VXBackgroundTask* t : d->pending)
        if (t->mTaskID == taskID) return t->cancel(), true;
    for (VXBackgroundTask* t : d->running)
        if (t->mTaskID == taskID) return t->cancel(), true;
    return false;
}

bool VXBackgroundTaskMgr::cancelJob(const QString& name) {
    // An empty name would match every untitled task.
    if (name.isEmpty()) return false;
    std::lock_guard<std::mutex> lock(d->lock);
    // Several tasks may share a title, so both lists are searched to the end.
    bool found = false;
    for (VXBackgroundTask* t : d->pending)
        if (t->title() == name) t->cancel(), found = true;
    for (VXBackgroundTask* t : d->running)
        if (t->title() == name) t->cancel(), found = true;
    return found;
}

// A task counts from addTask until its worker takes it off the running list. 0 can stand for all
// clients because addTask refuses it as an identifier.
int32_t VXBackgroundTaskMgr::activeTaskCount(int32_t clientID) const {
    std::lock_guard<std::mutex> lock(d->lock);
    int32_t count = 0;
    for (VXBackgroundTask* t : d->pending)
        if (clientID == 0 || t->mClientID == clientID) ++count;
    for (VXBackgroundTask* t : d->running)
        if (clientID == 0 || t->mClientID == clientID) ++count;
    return count;
}

// Idle means the workers are done, not that finished() has been called: those calls may still wait
// for the owning thread's event loop.
void VXBackgroundTaskMgr::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(d->lock);
    d->idle.wait(lock, [this] { return d->pending.empty() && d->running.empty(); });
}

void VXBackgroundTaskMgr::deliverProgress(VXBackgroundTask* task, double fraction) {
    if (d->timersStopped || !d->context) return;
    const int64_t id = task->taskID();
    Impl::Latest report;
    report.fraction = fraction;
    if (d->keepLatest(id, report))
        QMetaObject::invokeMethod(
            d->context, [this, id] { d->deliverLatest(id); }, Qt::QueuedConnection);
}

void VXBackgroundTaskMgr::deliverSteps(VXBackgroundTask* task, int32_t done, int32_t total) {
    if (d->timersStopped || !d->context) return;
    const int64_t id = task->taskID();
    Impl::Latest report;
    report.steps = true;
    report.done = done;
    report.total = total;
    // Both kinds of report share the task's one slot, so a step count can replace a fraction that
    // has not been shown yet and go out with the call already posted for it.
    if (d->keepLatest(id, report))
        QMetaObject::invokeMethod(
            d->context, [this, id] { d->deliverLatest(id); }, Qt::QueuedConnection);
}

void VXBackgroundTaskMgr::stopTimers() {
    // Silences new progress reports only; reports already posted, task starts and task ends still
    // arrive.
    d->timersStopped = true;
}

VXResult VXBackgroundTaskMgr::shutdown() {
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(d->lock);
        d->stopping = true;
        for (VXBackgroundTask* t : d->pending)
            t->cancel();
        for (VXBackgroundTask* t : d->running)
            t->cancel();
        // The threads are taken out under the lock but joined after it is released, since a worker
        // needs the lock to finish. A second call, such as the destructor's, finds the list empty
        // and joins nothing.
        workers.swap(d->workers);
    }
    // Every sleeping worker has to wake to see the stop, where addTask wakes just one for its one
    // task.
    d->wake.notify_all();
    // Waiting tasks were cancelled: the workers drain them with 1007.
    for (std::thread& w : workers)
        w.join();
    // On the owning thread, hand over what the workers finished, so every
    // task gets its finished() and its reference back.
    if (d->context && QThread::currentThread() == d->context->thread())
        QCoreApplication::sendPostedEvents(d->context, QEvent::MetaCall);
    return kVXNoErr;
}

#include "vx/framework/moc_VXBackgroundTaskMgr.cpp"
