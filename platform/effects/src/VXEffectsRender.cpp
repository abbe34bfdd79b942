/*
 * Splits a rectangle into tiles and runs a kernel over them on a process-wide pool of detached
 * threads, with the calling thread working as well. A render builds a shared Job, queues it if
 * more than one thread may join, and blocks until each tile is accounted for. Tiles are claimed
 * through an atomic counter, so their order and the thread that gets them vary from run to run.
 * The pool's mutex guards the queue, the job's own mutex guards completion and the error, and a
 * separate mutex guards the default options.
 */
#include "vx/effects/VXEffectsRender.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"

namespace {

// One render: its tiles are handed out by an atomic counter to whoever
// joins (the caller and pool workers), each joiner under its own index.
struct Job {
    // Borrowed from the caller, whose run() call returns only when all tiles are done. A worker
    // that joins later still holds the job but finds no tile, so it never dereferences this.
    const VXEffectsTileKernel* kernel = nullptr;
    std::vector<VXRect> tiles;
    VXRect limit{};
    int32_t margin = 0;
    int32_t maxJoiners = 1;
    std::atomic<size_t> next{0};
    std::atomic<int32_t> joiners{0};
    std::atomic<bool> failed{false};
    std::mutex doneMutex;
    std::condition_variable doneCv;
    size_t done = 0;
    // The error of whichever failing joiner takes doneMutex first, not necessarily that of the
    // lowest tile.
    VXResult firstError = kVXNoErr;

    // Works tiles until none is left; `index` is this joiner's worker index.
    void work(int32_t index) {
        size_t finished = 0;
        VXResult err = kVXNoErr;
        for (;;) {
            const size_t t = next.fetch_add(1);
            if (t >= tiles.size()) break;
            if (!failed.load(std::memory_order_relaxed)) {
                const VXRect& tile = tiles[t];
                // With margin 3, a 64x64 tile at (64, 0) grows to 70x70 at (61, -3); a limit
                // starting at (0, 0) then cuts the rows above the image.
                const VXRect grown{tile.x - margin, tile.y - margin, tile.width + 2 * margin,
                                   tile.height + 2 * margin};
                VXRect area;
                if (!VXRectIntersect(grown, limit, &area)) area = tile;
                const VXResult e = (*kernel)(tile, area, index);
                if (e && !err) {
                    err = e;
                    failed.store(true);
                }
            }
            // Tiles skipped after a failure count too; otherwise done would never reach
            // tiles.size() and run() would wait forever.
            ++finished;
        }
        std::lock_guard<std::mutex> lock(doneMutex);
        if (err && !firstError) firstError = err;
        done += finished;
        if (done == tiles.size()) doneCv.notify_all();
    }
};

class Pool {
public:
    static Pool& instance() {
        static Pool* pool = new Pool(); // lives as long as the process; never joined at exit
        return *pool;
    }

    int32_t size() const { return mSize; }

    void run(const std::shared_ptr<Job>& job) {
        job->joiners.store(1); // the caller is joiner 0
        if (job->maxJoiners > 1 && !mThreads.empty()) {
            std::lock_guard<std::mutex> lock(mMutex);
            mJobs.push_back(job);
            mCv.notify_all();
        }
        // The caller can finish every tile alone, so progress never depends on a worker being
        // free.
        job->work(0);
        std::unique_lock<std::mutex> lock(job->doneMutex);
        job->doneCv.wait(lock, [&] { return job->done == job->tiles.size(); });
    }

private:
    Pool() {
        cpu_set_t set;
        int32_t cpus = 0;
        if (sched_getaffinity(0, sizeof(set), &set) == 0) cpus = CPU_COUNT(&set);
        if (cpus <= 0) cpus = int32_t(std::max(1u, std::thread::hardware_concurrency()));
        mSize = cpus;
        // Starts at 1 because the caller fills one place: 8 CPUs ask for 7 threads.
        for (int32_t i = 1; i < cpus; ++i) {
            std::thread t;
            if (!VXThreads::tryStart(&t, "effects workers", [this] { loop(); })) break;
            t.detach();
            mThreads.push_back(i);
        }
        // Workers that could not be made are not counted: the caller does
        // their share.
        mSize = int32_t(mThreads.size()) + 1;
    }

    void loop() {
        for (;;) {
            std::shared_ptr<Job> job;
            int32_t index = 0;
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mCv.wait(lock, [&] { return !mJobs.empty(); });
                job = mJobs.front();
                // Joining happens under mMutex. With maxJoiners 3, the first worker gets index 1
                // and leaves the job queued; the second gets 2 and removes it.
                index = job->joiners.fetch_add(1);
                // A job that has all its joiners, or no tile left to hand
                // out, leaves the queue.
                if (index + 1 >= job->maxJoiners || job->next.load() >= job->tiles.size()) mJobs.pop_front();
                if (index >= job->maxJoiners) continue;
            }
            job->work(index);
        }
    }

    int32_t mSize = 1;
    std::vector<int32_t> mThreads;
    std::mutex mMutex;
    std::condition_variable mCv;
    std::deque<std::shared_ptr<Job>> mJobs;
};

std::mutex& defaultsMutex() {
    static std::mutex m;
    return m;
}
VXEffectsRenderOptions& defaults() {
    static VXEffectsRenderOptions o;
    return o;
}

} // namespace

VXEffectsRenderOptions VXEffectsGetDefaultRenderOptions() {
    std::lock_guard<std::mutex> lock(defaultsMutex());
    return defaults();
}

void VXEffectsSetDefaultRenderOptions(const VXEffectsRenderOptions& options) {
    std::lock_guard<std::mutex> lock(defaultsMutex());
    defaults() = options;
}

int32_t VXEffectsWorkerCount() {
    return Pool::instance().size();
}

VXResult VXEffectsRenderTiles(const VXRect& bounds, const VXRect& limit, int32_t margin,
                              const VXEffectsRenderOptions& options, const VXEffectsTileKernel& kernel) {
    if (!kernel || margin < 0) return VX_LOG_EVENT(kVXErrBadArgument);
    if (VXRectEmpty(bounds)) return kVXNoErr;
    auto job = std::make_shared<Job>();
    job->kernel = &kernel;
    job->limit = limit;
    // A margin beyond the image reads nothing more: bounded by the limit.
    job->margin = int32_t(std::min<int64_t>(margin, int64_t(std::max(limit.width, limit.height))));
    const int32_t tw = options.tileWidth > 0 ? options.tileWidth : bounds.width;
    const int32_t th = std::max(1, options.tileHeight);
    // The last row and column are cut to fit: a height of 50 with th 16 gives rows of 16, 16, 16
    // and 2.
    for (int32_t y = bounds.y; y < bounds.y + bounds.height; y += th)
        for (int32_t x = bounds.x; x < bounds.x + bounds.width; x += tw)
            job->tiles.push_back(VXRect{x, y, std::min(tw, bounds.x + bounds.width - x),
                                        std::min(th, bounds.y + bounds.height - y)});
    Pool& pool = Pool::instance();
    const int32_t threads = options.threads > 0 ? std::min(options.threads, pool.size()) : pool.size();
    // A single tile gives maxJoiners 1, so run() skips the queue and the kernel runs on the
    // calling thread. Joiner indices stay below VXEffectsWorkerCount().
    job->maxJoiners = int32_t(std::min<size_t>(size_t(threads), job->tiles.size()));
    pool.run(job);
    return job->firstError;
}
