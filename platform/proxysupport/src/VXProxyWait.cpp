/*
 * Runs a worker on its own thread while the calling thread blocks and executes the functions
 * posted to it. Run publishes its controller as the current wait, and VXProcessRunOnMainThread2
 * queues work there. Stop2 or Cancel ends the wait, after which Run drains the queue, joins the
 * worker and drains once more. An observer is told of the beginning, progress and end.
 */
#include "vx/proxysupport/VXProxyWait.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"

struct VXProxyWaitCtrlr {
    // Guards the queue, the ending flags, running and owner.
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::pair<VXMainThreadFunction, void*>> tasks;
    // Nothing sets this back to false, so a controller serves one wait; a Run after the end only
    // drains the queue and joins its worker.
    bool done = false;
    bool success = false;
    bool cancelled = false;
    bool running = false;
    std::thread::id owner;
    void* parent = nullptr;
    int32_t activate = 1;
};

namespace {

std::mutex gLock; // guards the current wait and the observer
VXProxyWaitCtrlr* gCurrent = nullptr;
VXProxyWaitObserver gObserver = nullptr;
void* gObserverContext = nullptr;

// The observer is called after gLock is released, so it may itself post work or replace the
// observer without deadlocking on the non-recursive mutex.
void notify(VXProxyWaitCtrlr* c, VXProxyWaitEvent event, int32_t value, const char* text) {
    VXProxyWaitObserver observer = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> guard(gLock);
        observer = gObserver;
        context = gObserverContext;
    }
    if (observer) observer(c, event, value, text ? text : "", context);
}

void finish(VXProxyWaitCtrlr* c, bool success, bool cancelled) {
    if (!c) return;
    std::lock_guard<std::mutex> guard(c->lock);
    // The first ending wins: a Cancel that arrives after Stop2(1) changes nothing, and Run still
    // returns 1.
    if (c->done) return;
    c->done = true;
    c->success = success;
    c->cancelled = cancelled;
    c->wake.notify_all();
}

} // namespace

extern "C" {

VXProxyWaitObserver VXProxySetWaitObserver(VXProxyWaitObserver observer, void* context) {
    std::lock_guard<std::mutex> guard(gLock);
    VXProxyWaitObserver old = gObserver;
    gObserver = observer;
    gObserverContext = context;
    return old;
}

VXProxyWaitCtrlrRef VXProxyWaitCtrlrCreate() {
    return new VXProxyWaitCtrlr;
}

void VXProxyWaitCtrlrSetParent(VXProxyWaitCtrlrRef ctrlr, void* window) {
    if (ctrlr) ctrlr->parent = window;
}

void VXProxyWaitCtrlrSetActivate(VXProxyWaitCtrlrRef ctrlr, int32_t activate) {
    if (ctrlr) ctrlr->activate = activate;
}

int32_t VXProxyWaitCtrlrRun(VXProxyWaitCtrlrRef c, const char* title, int32_t, VXProxyWaitWorker worker,
                            void* data) {
    if (!c) return 0;
    // Waits can nest: a task run by the outer wait may Run another controller, which receives the
    // posts until it ends and the outer one is put back.
    VXProxyWaitCtrlr* previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(c->lock);
        c->running = true;
        c->owner = std::this_thread::get_id();
    }
    {
        std::lock_guard<std::mutex> guard(gLock);
        previous = gCurrent;
        gCurrent = c;
    }
    VXLogWithParams(kVXLogInfo, "Proxy", 0, "Wait \"%s\" begins", title ? title : "");
    // Sent before the worker starts, so the observer sees the beginning ahead of any progress from
    // it.
    notify(c, kVXProxyWaitBegin, 0, title);
    std::thread thread;
    // A worker whose thread cannot be made ends the wait as failed (it
    // posts to this thread and waits for that, so it cannot run here).
    if (worker && !VXThreads::tryStart(&thread, "a proxy wait", [worker, data] { worker(data); }))
        finish(c, false, false);
    // Drain the queue until the wait ends; tasks posted before the end still
    // run, so no poster is left waiting for an answer.
    for (;;) {
        std::pair<VXMainThreadFunction, void*> task{nullptr, nullptr};
        {
            std::unique_lock<std::mutex> guard(c->lock);
            c->wake.wait(guard, [c] { return c->done || !c->tasks.empty(); });
            // An empty queue here means done is set, as the wait above returns for nothing else.
            // With done set and two tasks queued, both run before the loop ends.
            if (c->tasks.empty()) break;
            task = c->tasks.front();
            c->tasks.pop_front();
        }
        // Runs with the lock released, because a task may post, stop or cancel on this same
        // controller.
        task.first(task.second);
    }
    // Stop2 and Cancel only set flags, so the worker may still be busy. Run does not return until
    // it has, and a long worker should poll IsCancelled or IsDone.
    if (thread.joinable()) thread.join();
    // Tasks posted while the worker ended run here, on this thread.
    for (;;) {
        std::pair<VXMainThreadFunction, void*> task{nullptr, nullptr};
        {
            std::lock_guard<std::mutex> guard(c->lock);
            if (c->tasks.empty()) {
                // Cleared under the same lock that found the queue empty: a poster either got its
                // task in before and has it run, or is refused with 1016. No accepted task is left
                // behind.
                c->running = false;
                break;
            }
            task = c->tasks.front();
            c->tasks.pop_front();
        }
        task.first(task.second);
    }
    {
        std::lock_guard<std::mutex> guard(gLock);
        gCurrent = previous;
    }
    const int32_t result = c->success ? 1 : 0;
    VXLogWithParams(kVXLogInfo, "Proxy", 0, "Wait ends (%s)",
                    result ? "finished" : (c->cancelled ? "cancelled" : "failed"));
    notify(c, kVXProxyWaitEnd, result, nullptr);
    return result;
}

void VXProxyWaitCtrlrStop2(VXProxyWaitCtrlrRef ctrlr, int32_t success) {
    finish(ctrlr, success != 0, false);
}

void VXProxyWaitCtrlrCancel(VXProxyWaitCtrlrRef ctrlr) {
    finish(ctrlr, false, true);
}

int32_t VXProxyWaitCtrlrIsDone(VXProxyWaitCtrlrRef ctrlr) {
    // Null counts as done, so a loop polling for the end stops.
    if (!ctrlr) return 1;
    std::lock_guard<std::mutex> guard(ctrlr->lock);
    return ctrlr->done ? 1 : 0;
}

int32_t VXProxyWaitCtrlrIsCancelled(VXProxyWaitCtrlrRef ctrlr) {
    if (!ctrlr) return 0;
    std::lock_guard<std::mutex> guard(ctrlr->lock);
    return ctrlr->cancelled ? 1 : 0;
}

void VXProxyWaitCtrlrProgressBegin(VXProxyWaitCtrlrRef ctrlr, int32_t value) {
    if (ctrlr) notify(ctrlr, kVXProxyWaitProgressBegin, value, nullptr);
}

void VXProxyWaitCtrlrProgressUpdate(VXProxyWaitCtrlrRef ctrlr, int32_t value) {
    if (ctrlr) notify(ctrlr, kVXProxyWaitProgressUpdate, value, nullptr);
}

void VXProxyWaitCtrlrProgressEnd(VXProxyWaitCtrlrRef ctrlr, int32_t value) {
    if (ctrlr) notify(ctrlr, kVXProxyWaitProgressEnd, value, nullptr);
}

void VXProxyWaitCtrlrRelease(VXProxyWaitCtrlrRef ctrlr) {
    delete ctrlr;
}

// Answers 0 when the function has run or been queued, 1005 for a null function and 1016 when no
// wait is running to take it.
int32_t VXProcessRunOnMainThread2(VXMainThreadFunction function, void* data, int32_t, int32_t) {
    if (!function) return 1005;
    VXProxyWaitCtrlr* c = nullptr;
    {
        std::lock_guard<std::mutex> guard(gLock);
        c = gCurrent;
    }
    if (!c) return 1016;
    {
        std::unique_lock<std::mutex> guard(c->lock);
        if (!c->running) return 1016;
        // Other threads only queue, so 0 does not mean the function has finished. The owner calls
        // it directly, ahead of queued tasks, since it could not drain the queue while waiting for
        // its own post.
        if (c->owner != std::this_thread::get_id()) {
            c->tasks.emplace_back(function, data);
            c->wake.notify_all();
            return 0;
        }
    }
    function(data);
    return 0;
}

} // extern "C"
