/*
 * Starts threads in a way that survives the system refusing one, and provides a pool of workers
 * with a priority queue. When no thread can be had, startOrRunHere and the pool run the work on
 * the calling thread instead of losing it. Pool calls build an Item and hand it to State, whose
 * lock guards the queue, the workers and the counters. Jobs run with that lock released, so they
 * may call the pool themselves. The destructor finishes queued jobs before it returns, unless
 * clear() or tryTake() removed them earlier.
 */
#include "vx/framework/VXQtThreads.h"

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <string>

#include "vx/core/VXThreads.h"

namespace {

// QThread::run is protected: a member pointer formed through a derived
// class calls it (virtually) on any thread object.
struct RunAccess : QThread {
    static void runHere(QThread* thread) { (thread->*(&RunAccess::run))(); }
};

} // namespace

namespace VXQtThreads {

bool start(QThread* thread, QThread::Priority priority) {
    if (!thread) return false;
    thread->start(priority);
    // A failed start leaves the thread neither running nor finished; one
    // that ran to its end at once is finished.
    if (thread->isRunning() || thread->isFinished()) return true;
    // QThread gives no error code, so EAGAIN is noted as the reason. A thread without an object
    // name is noted under its class name.
    VXThreads::noteStartFailure(thread->objectName().isEmpty() ? thread->metaObject()->className()
                                                               : qPrintable(thread->objectName()),
                                EAGAIN);
    return false;
}

// False with a non-null thread means that the work has already been done here, before the return;
// the caller must not run it again.
bool startOrRunHere(QThread* thread, QThread::Priority priority) {
    if (!thread) return false;
    if (start(thread, priority)) return true;
    // Code connected to started and finished still gets its signals, in the order a real thread
    // would send them.
    QMetaObject::invokeMethod(thread, "started", Qt::DirectConnection);
    RunAccess::runHere(thread);
    QMetaObject::invokeMethod(thread, "finished", Qt::DirectConnection);
    return false;
}

// All members are guarded by lock; the functions that take it themselves are loop and start.
struct Pool::State {
    struct Item {
        int priority = 0;
        QRunnable* runnable = nullptr;
        std::function<void()> fn;
    };
    struct Worker {
        std::thread thread;
        bool ended = false;
    };

    std::string what;
    mutable std::mutex lock;
    std::condition_variable work; // a job was queued, or the pool ends
    std::condition_variable done; // a job ended, or a worker did
    std::deque<Item> queue;
    // A list, because each worker's thread keeps a pointer to its entry, and entries must not move
    // when others come or go.
    std::list<Worker> workers;
    int maxThreads = 1;
    int expiryMsecs = 30000;
    int live = 0; // workers not yet ended
    int idle = 0; // of them, waiting for a job
    int busy = 0; // jobs running, on workers or on a caller
    bool stopping = false;

    static void run(Item& item) {
        if (item.runnable) {
            // Asked before run(), because the job may delete itself when autoDelete is off, and
            // must not be touched afterwards.
            const bool del = item.runnable->autoDelete();
            item.runnable->run();
            if (del) delete item.runnable;
        } else if (item.fn) {
            item.fn();
        }
    }

    // Under lock.
    void enqueue(Item item) {
        // Higher priorities come first and equal ones keep their order: into 5, 3, 3 a new 3 goes
        // last and a new 4 goes behind the 5.
        auto at = std::find_if(queue.begin(), queue.end(),
                               [&](const Item& queued) { return queued.priority < item.priority; });
        queue.insert(at, std::move(item));
    }

    void loop(Worker* self) {
        std::unique_lock<std::mutex> l(lock);
        for (;;) {
            if (queue.empty()) {
                // Tested only with an empty queue, so a pool that is ending still runs what was
                // queued.
                if (stopping) break;
                ++idle;
                const bool woken = work.wait_for(l, std::chrono::milliseconds(expiryMsecs),
                                                 [this] { return !queue.empty() || stopping; });
                --idle;
                // No job came within the expiry time, so this worker ends; start() makes a new one
                // when needed.
                if (!woken) break;
                continue;
            }
            Item item = std::move(queue.front());
            queue.pop_front();
            ++busy;
            l.unlock();
            run(item);
            // Destroys what the function captured while the lock is free and the job still counts
            // as busy, so waitForDone does not return before that is over.
            item = Item();
            l.lock();
            --busy;
            if (busy == 0 && queue.empty()) done.notify_all();
        }
        self->ended = true;
        --live;
        done.notify_all();
    }

    // Under lock: takes the workers that ended out of the list, to be
    // joined once the lock is let go.
    std::list<Worker> takeEnded() {
        std::list<Worker> ended;
        for (auto it = workers.begin(); it != workers.end();) {
            // Taken before the splice, after which the iterator would walk on in the other list.
            auto next = std::next(it);
            if (it->ended) ended.splice(ended.end(), workers, it);
            it = next;
        }
        return ended;
    }

    bool start(Item item) {
        std::list<Worker> ended;
        std::unique_lock<std::mutex> l(lock);
        ended = takeEnded();
        const int priority = item.priority;
        QRunnable* const runnable = item.runnable;
        enqueue(std::move(item));
        bool made = true;
        // Idle workers are matched against queued jobs: with two idle and two queued no thread is
        // made, a third job asks for one.
        if (int(queue.size()) > idle && live < maxThreads) {
            // The entry must exist before the thread starts, since the thread gets its address.
            // The new worker then waits in loop() for the lock held here.
            workers.emplace_back();
            Worker* worker = &workers.back();
            made = VXThreads::tryStart(&worker->thread, what.c_str(), [this, worker] { loop(worker); });
            if (made)
                ++live;
            else
                workers.pop_back();
        }
        if (made || live > 0) {
            // A running worker takes the job in its turn.
            work.notify_one();
            l.unlock();
            for (Worker& w : ended)
                w.thread.join();
            return true;
        }
        // No worker to be had: the job runs here. It is the last queued of
        // its priority.
        auto it = std::find_if(queue.rbegin(), queue.rend(), [&](const Item& queued) {
            // The lock has been held since the job was queued, so the last match is this very job,
            // also for functions, whose runnable is null.
            return queued.priority == priority && queued.runnable == runnable;
        });
        Item mine = std::move(*it);
        // A reverse iterator's base() points one past its element, so the step forward makes erase
        // hit the element itself.
        queue.erase(std::next(it).base());
        ++busy;
        l.unlock();
        for (Worker& w : ended)
            w.thread.join();
        run(mine);
        mine = Item();
        l.lock();
        --busy;
        if (busy == 0 && queue.empty()) done.notify_all();
        // The job has run to its end on the caller's thread.
        return false;
    }
};

Pool::Pool(const char* what, int maxThreads) : d(std::make_unique<State>()) {
    d->what = what ? what : "a thread pool";
    setMaxThreadCount(maxThreads);
}

Pool::~Pool() {
    std::list<State::Worker> all;
    {
        std::unique_lock<std::mutex> l(d->lock);
        d->stopping = true;
        d->work.notify_all();
        // Workers run what is queued first; without any, it runs here.
        while (!d->queue.empty() && d->live == 0) {
            State::Item item = std::move(d->queue.front());
            d->queue.pop_front();
            // Let go during the job, which may call the pool.
            l.unlock();
            State::run(item);
            item = State::Item();
            l.lock();
        }
        // The busy count also covers jobs that run on a caller's thread in start().
        d->done.wait(l, [this] { return d->live == 0 && d->busy == 0; });
        all.swap(d->workers);
    }
    for (State::Worker& w : all)
        if (w.thread.joinable()) w.thread.join();
}

void Pool::setMaxThreadCount(int threads) {
    std::lock_guard<std::mutex> l(d->lock);
    // Zero or less means the machine's ideal count, at least 1. Lowering the limit stops no
    // running worker; it only keeps new ones from being made.
    d->maxThreads = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
}

int Pool::maxThreadCount() const {
    std::lock_guard<std::mutex> l(d->lock);
    return d->maxThreads;
}

void Pool::setExpiryTimeout(int msecs) {
    std::lock_guard<std::mutex> l(d->lock);
    d->expiryMsecs = std::max(msecs, 0);
}

bool Pool::start(QRunnable* job, int priority) {
    if (!job) return false;
    State::Item item;
    item.priority = priority;
    item.runnable = job;
    return d->start(std::move(item));
}

bool Pool::start(std::function<void()> job, int priority) {
    if (!job) return false;
    State::Item item;
    item.priority = priority;
    item.fn = std::move(job);
    return d->start(std::move(item));
}

// Takes back a job that has not begun. It is not deleted, even with autoDelete on, so it belongs
// to the caller again.
bool Pool::tryTake(QRunnable* job) {
    if (!job) return false;
    std::lock_guard<std::mutex> l(d->lock);
    auto it = std::find_if(d->queue.begin(), d->queue.end(),
                           [job](const State::Item& item) { return item.runnable == job; });
    if (it == d->queue.end()) return false;
    d->queue.erase(it);
    if (d->busy == 0 && d->queue.empty()) d->done.notify_all();
    return true;
}

void Pool::clear() {
    std::deque<State::Item> dropped;
    {
        std::lock_guard<std::mutex> l(d->lock);
        // Swapped out so that the jobs are destroyed without the lock; their destructors may then
        // call the pool.
        dropped.swap(d->queue);
        if (d->busy == 0) d->done.notify_all();
    }
    for (State::Item& item : dropped)
        if (item.runnable && item.runnable->autoDelete()) delete item.runnable;
}

// A negative time waits without limit. A job must not wait like this on its own pool, since it
// counts as busy itself.
bool Pool::waitForDone(int msecs) {
    std::unique_lock<std::mutex> l(d->lock);
    auto idle = [this] { return d->queue.empty() && d->busy == 0; };
    if (msecs < 0) {
        d->done.wait(l, idle);
        return true;
    }
    return d->done.wait_for(l, std::chrono::milliseconds(msecs), idle);
}

Pool* Pool::globalInstance() {
    // Never deleted, so no destructor waits for jobs at program exit.
    static Pool* pool = new Pool("the shared thread pool");
    return pool;
}

} // namespace VXQtThreads
