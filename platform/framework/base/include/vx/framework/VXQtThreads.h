#pragma once
// Starting a QThread where the system may have no thread to give (a process
// limit, a short address space). QThread::start then only prints a warning:
// the thread never runs and never emits finished, so a progress loop or a
// wait for its result would last for ever. The Qt side of VXThreads
// (vx/core/VXThreads.h): the same rule, the same one log line.
//
// GUI thread or any thread that owns the QThread.

#include <QRunnable>
#include <QThread>

#include <functional>
#include <memory>

namespace VXQtThreads {

// Starts `thread`: true when it runs (or already ran to its end), false
// when no thread could be made (logged once per process).
bool start(QThread* thread, QThread::Priority priority = QThread::InheritPriority);

// For a thread whose run() is one bounded job: when no thread can be made,
// run() runs here, on the caller, and started and finished are emitted as
// a thread would. Never for a thread that runs an event loop or waits for
// the caller. True when a thread was made, false when the job ran here.
bool startOrRunHere(QThread* thread, QThread::Priority priority = QThread::InheritPriority);

// A pool of worker threads for bounded jobs, in place of QThreadPool: that
// one cannot tell a thread it failed to make, so a job handed to it then
// never runs and a wait for it never returns. Here a job that finds no
// worker running and none to be made runs on the caller, at once; with a
// worker running it waits its turn there. Higher priorities run first,
// equal ones in the order given. A QRunnable with autoDelete is deleted
// after it ran (or when clear() drops it).
//
// Thread-safe. The destructor runs what is queued and waits for it.
class Pool {
public:
    // what: named in the log line when no thread can be made; maxThreads
    // 0: one per processor core.
    explicit Pool(const char* what, int maxThreads = 0);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void setMaxThreadCount(int threads);
    int maxThreadCount() const;
    // How long an idle worker waits for a job before it ends.
    void setExpiryTimeout(int msecs);

    // True: a worker runs the job; false: no worker could be had, and the
    // job has run here, on the caller, before this returns.
    bool start(QRunnable* job, int priority = 0);
    bool start(std::function<void()> job, int priority = 0);
    // Takes a job still waiting in the queue out of it (not deleted):
    // true when it was there, so it never runs.
    bool tryTake(QRunnable* job);
    // Drops every job still waiting (deleting those with autoDelete).
    void clear();
    // Waits until nothing is queued or running: false when msecs (-1: no
    // limit) passed first.
    bool waitForDone(int msecs = -1);

    // The process's shared pool (never destroyed).
    static Pool* globalInstance();

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace VXQtThreads
