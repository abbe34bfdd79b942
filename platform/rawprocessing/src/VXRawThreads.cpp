// OpenCV's parallel work, run on threads made the way every thread of the
// program is made.
//
// OpenCV's own pool (Intel TBB in Debian's build) ends the process when the
// system refuses it a thread: TBB's thread launch throws from a function
// that may not throw, and the program is aborted ("pthread_create has
// failed"), which no caller can catch. OpenCV lets a program put its own
// pool in place of TBB; ours makes its workers through VXThreads, so a
// worker that cannot be made leaves its share to the threads there are and
// the calling thread, as everywhere else in the program.
//
// OpenCV's linear algebra goes to the system's BLAS. On a fresh Debian
// install that is OpenBLAS, whose own pool is made outside every rule too:
// when it is refused a thread it ends the process with SIGINT. The solves
// the merges hand it are a few hundred unknowns at most, and the program's
// threads already share the photo's work, so OpenBLAS keeps to the thread
// that calls it.

#include "vx/rawprocessing/VXRawThreads.h"

#include <opencv2/core.hpp>
#include <opencv2/core/parallel/parallel_backend.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <dlfcn.h>
#include <unistd.h>

#include "vx/core/VXThreads.h"

namespace {

int coreCount() {
    const int cores = int(std::thread::hardware_concurrency());
    return cores > 0 ? cores : 1;
}

// The index OpenCV asks for (getThreadNum): 0 on a calling thread, the
// worker's number on a worker.
thread_local int tThreadIndex = 0;

// The pool's state. A child process made by fork has none of its parent's
// workers (and may hold a lock one of them held): it begins a state of its
// own, and the parent's is left as it was.
struct PoolState {
    explicit PoolState(pid_t owner) : pid(owner) {}
    const pid_t pid;
    std::mutex run;   // one job at a time on the pool
    int workers = 0;  // made so far, under `run`
    std::mutex mutex; // the job's fields below, but `next`
    std::condition_variable wake, done;
    std::uint64_t generation = 0;
    cv::parallel::ParallelForAPI::FN_parallel_for_body_cb_t body = nullptr;
    void* data = nullptr;
    int tasks = 0;
    int helpers = 0;
    int busy = 0;
    std::atomic<int> next{0};
    std::exception_ptr failure;
};

// Runs the job's tasks as they come; the first failure stops the others and
// goes to the caller.
void runTasks(PoolState* s, cv::parallel::ParallelForAPI::FN_parallel_for_body_cb_t body, void* data,
              int tasks) {
    try {
        for (int i = s->next.fetch_add(1); i < tasks; i = s->next.fetch_add(1))
            body(i, i + 1, data);
    } catch (...) {
        s->next = tasks;
        std::lock_guard<std::mutex> lock(s->mutex);
        if (!s->failure) s->failure = std::current_exception();
    }
}

// A worker waits for jobs until the process ends (nothing joins it: it is
// detached, so the program's exit never waits for it).
void workerLoop(PoolState* s, int index, std::uint64_t seen) {
    tThreadIndex = index;
    std::unique_lock<std::mutex> lock(s->mutex);
    for (;;) {
        s->wake.wait(lock, [&] { return s->generation != seen; });
        seen = s->generation;
        if (index > s->helpers) continue;
        const auto body = s->body;
        void* data = s->data;
        const int tasks = s->tasks;
        lock.unlock();
        runTasks(s, body, data, tasks);
        lock.lock();
        if (--s->busy == 0) s->done.notify_all();
    }
}

class RuledPool final : public cv::parallel::ParallelForAPI {
public:
    explicit RuledPool(int threads) : mThreads(std::max(1, threads)), mState(new PoolState(::getpid())) {}

    // Never destroyed (see install).
    ~RuledPool() override = default;

    void parallel_for(int tasks, FN_parallel_for_body_cb_t body, void* data) override {
        if (tasks <= 0) return;
        PoolState* s = state();
        // A job that finds the pool busy (another thread's OpenCV call)
        // runs on its own thread, as OpenCV runs a nested call.
        std::unique_lock<std::mutex> run(s->run, std::try_to_lock);
        const int wanted = std::min(mThreads.load(), tasks);
        if (!run.owns_lock() || wanted <= 1) {
            body(0, tasks, data);
            return;
        }
        grow(s, wanted - 1);
        std::unique_lock<std::mutex> lock(s->mutex);
        s->body = body;
        s->data = data;
        s->tasks = tasks;
        s->next = 0;
        s->failure = nullptr;
        s->helpers = std::min(s->workers, wanted - 1);
        s->busy = s->helpers;
        ++s->generation;
        lock.unlock();
        s->wake.notify_all();
        runTasks(s, body, data, tasks);
        lock.lock();
        s->done.wait(lock, [s] { return s->busy == 0; });
        const std::exception_ptr failure = std::exchange(s->failure, nullptr);
        lock.unlock();
        if (failure) std::rethrow_exception(failure);
    }

    int getThreadNum() const override { return tThreadIndex; }
    int getNumThreads() const override { return mThreads.load(); }
    int setNumThreads(int threads) override { return mThreads.exchange(threads > 0 ? threads : coreCount()); }
    const char* getName() const override { return "VXThreads"; }

private:
    PoolState* state() {
        PoolState* s = mState.load();
        if (s->pid == ::getpid()) return s;
        // A forked child: one thread runs here, and it begins afresh (the
        // parent's state is left, never freed, as its workers may use it).
        s = new PoolState(::getpid());
        mState.store(s);
        return s;
    }

    // Makes workers up to `count`; stops at the first the system refuses
    // (VXThreads logs it), and tries again at the next job.
    static void grow(PoolState* s, int count) {
        while (s->workers < count) {
            const int index = s->workers + 1;
            std::uint64_t seen = 0;
            {
                std::lock_guard<std::mutex> lock(s->mutex);
                seen = s->generation;
            }
            std::thread worker;
            if (!VXThreads::tryStart(&worker, "OpenCV's parallel work",
                                     [s, index, seen] { workerLoop(s, index, seen); }))
                return;
            worker.detach();
            ++s->workers;
        }
    }

    std::atomic<int> mThreads;
    std::atomic<PoolState*> mState;
};

// Present only where the BLAS in the process is OpenBLAS (a reference BLAS
// has no threads to keep). Set as the program starts, while OpenBLAS's pool
// stands: in a child process after fork() OpenBLAS remakes its pool at the
// first call, this one included, which is what must not happen there.
bool keepBlasOnTheCaller() {
    using SetThreads = void (*)(int);
    void* symbol = dlsym(RTLD_DEFAULT, "openblas_set_num_threads");
    if (symbol) reinterpret_cast<SetThreads>(symbol)(1);
    return symbol != nullptr;
}
[[maybe_unused]] const bool kBlasOnTheCaller = keepBlasOnTheCaller();

void install() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept for the whole process: OpenCV's own reference goes at exit,
        // when the workers must not be waited for.
        static auto* pool = new std::shared_ptr<RuledPool>(std::make_shared<RuledPool>(coreCount()));
        cv::parallel::setParallelForBackend(*pool, false);
    });
}

} // namespace

void VXRawUseThreadRule() {
    install();
}

int VXRawSetThreadCountOnce(int count) {
    install();
    static std::once_flag once;
    std::call_once(once, [count] { cv::setNumThreads(count > 0 ? count : coreCount()); });
    return cv::getNumThreads();
}

int VXRawThreadCount() {
    install();
    return cv::getNumThreads();
}
