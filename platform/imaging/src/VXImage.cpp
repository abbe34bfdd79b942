// Image creation, queries, plane reads and writes, fills and tiles.

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <mutex>
#include <thread>
#include <vector>

#include "VXImageInternal.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/imaging/VXTile.h"

namespace {

std::atomic<int64_t> gNextImageID{1};

// Blocks of at least this size are mapped straight from the system, which
// hands out zero pages lazily: a decoder that fails early on a truncated
// file has touched only the rows it wrote.
constexpr size_t kMapThreshold = size_t(1) << 20;
// From this size on a block asks for huge pages (two of the common 2 MiB
// pages: a smaller block would round up to more than it uses).
constexpr size_t kHugePageThreshold = size_t(4) << 20;

bool validParams(int32_t depth, int32_t planes, int32_t colorSpace, int32_t transparency) {
    if (depth != 8 && depth != 16) return false;
    if (planes < 1 || planes > 5) return false;
    if (transparency < 0 || transparency >= planes) return false;
    if (colorSpace < kVXColorSpaceNone || colorSpace > kVXColorSpaceLab) return false;
    return true;
}

} // namespace

namespace vximaging {

uint8_t* allocateZeroed(size_t bytes) {
    if (bytes == 0) return nullptr;
    if (bytes >= kMapThreshold) {
        size_t total = bytes + 64; // room for the size in front
        void* p =
            mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) return nullptr;
        // Huge pages where the system grants them: a photo's pixels run to
        // hundreds of megabytes, and filling them through 4 KiB faults costs
        // several times the copy itself (each fault is a trap, under a
        // hypervisor a slow one). Still lazy: untouched rows stay unmapped.
        if (total >= kHugePageThreshold) madvise(p, total, MADV_HUGEPAGE);
        *static_cast<size_t*>(p) = total;
        return static_cast<uint8_t*>(p) + 64;
    }
    auto* p = static_cast<uint8_t*>(std::calloc(1, bytes + 64));
    if (!p) return nullptr;
    *reinterpret_cast<size_t*>(p) = 0; // 0 marks a heap block
    return p + 64;
}

namespace {

// Large blocks freed a moment ago, kept for an uncleared block of the same
// size: renders make and drop images of one size one after another, and the
// system clears every fresh page of a new mapping (for a 24-megapixel
// 16-bit image, 144 MB) before the render overwrites it. A kept block is
// handed back to the system's reclaim (MADV_FREE: its pages go only when
// memory runs short, and count as resident until then) and unmapped once it
// has waited kPoolSeconds, by a thread of the pool's own: after the last
// render or write of a long job nothing else comes to the pool, and its
// blocks (the 192 MB and 144 MB copies of a 6000 x 4000 16-bit PNG's write)
// stayed resident for as long as the process ran.
constexpr size_t kPoolThreshold = size_t(16) << 20;
constexpr size_t kPoolBlocks = 2;
constexpr size_t kPoolBytes = size_t(1) << 30;
constexpr auto kPoolSeconds = std::chrono::seconds(10);

struct PooledBlock {
    void* base = nullptr;
    size_t total = 0;
    std::chrono::steady_clock::time_point freed;
};

struct BlockPool {
    std::mutex mutex;
    // A block came in. Made again in a child of fork(), which has no reaper
    // and must not inherit the parent's waiter.
    std::condition_variable* kept = new std::condition_variable();
    std::vector<PooledBlock> blocks;
    bool reaping = false; // the thread that unmaps waited blocks runs
};

BlockPool& blockPool() {
    static BlockPool* pool = [] {
        auto* made = new BlockPool(); // lives as long as the process
        // The reaper may hold the lock at the moment of a fork: the forking
        // thread holds it over the fork instead, so the child never inherits
        // it taken, and the child starts its own reaper with its first block.
        ::pthread_atfork([] { blockPool().mutex.lock(); }, [] { blockPool().mutex.unlock(); },
                         [] {
                             BlockPool& child = blockPool();
                             child.kept = new std::condition_variable();
                             child.reaping = false;
                             child.mutex.unlock();
                         });
        return made;
    }();
    return *pool;
}

// Blocks that waited too long, taken out of the pool (the caller unmaps
// them outside its lock).
void takeStale(BlockPool& pool, std::vector<PooledBlock>* stale) {
    const auto now = std::chrono::steady_clock::now();
    for (size_t i = pool.blocks.size(); i-- > 0;)
        if (now - pool.blocks[i].freed > kPoolSeconds) {
            stale->push_back(pool.blocks[i]);
            pool.blocks.erase(pool.blocks.begin() + std::ptrdiff_t(i));
        }
}

void unmapAll(const std::vector<PooledBlock>& blocks) {
    for (const PooledBlock& b : blocks)
        munmap(b.base, b.total);
}

// Unmaps each kept block once it has waited its time; sleeps while the pool
// is empty. The pool lives as long as the process, so the thread may too.
void reapWaitedBlocks(BlockPool& pool) {
    std::unique_lock<std::mutex> lock(pool.mutex);
    for (;;) {
        std::vector<PooledBlock> stale;
        takeStale(pool, &stale);
        if (!stale.empty()) {
            lock.unlock();
            unmapAll(stale);
            lock.lock();
            continue;
        }
        if (pool.blocks.empty()) {
            pool.kept->wait(lock);
            continue;
        }
        auto oldest = pool.blocks.front().freed;
        for (const PooledBlock& b : pool.blocks)
            oldest = std::min(oldest, b.freed);
        // A moment past the block's time, so that takeStale finds it stale.
        pool.kept->wait_until(lock, oldest + kPoolSeconds + std::chrono::milliseconds(10));
    }
}

// Starts the reaper with the pool's first block (called with the pool's lock
// held). Without a thread the blocks are still unmapped by the next call
// that comes to the pool, as they were before there was one.
void startReaper(BlockPool& pool) {
    if (pool.reaping) return;
    try {
        std::thread(reapWaitedBlocks, std::ref(pool)).detach();
        pool.reaping = true;
    } catch (...) {
    }
}

} // namespace

uint8_t* allocateUncleared(size_t bytes) {
    const size_t total = bytes + 64;
    if (bytes >= kPoolThreshold) {
        BlockPool& pool = blockPool();
        std::vector<PooledBlock> stale;
        void* found = nullptr;
        {
            std::lock_guard<std::mutex> lock(pool.mutex);
            takeStale(pool, &stale);
            for (size_t i = 0; i < pool.blocks.size(); ++i)
                if (pool.blocks[i].total == total) {
                    found = pool.blocks[i].base;
                    pool.blocks.erase(pool.blocks.begin() + std::ptrdiff_t(i));
                    break;
                }
        }
        unmapAll(stale);
        if (found) {
            *static_cast<size_t*>(found) = total;
            return static_cast<uint8_t*>(found) + 64;
        }
    }
    return allocateZeroed(bytes);
}

void freeBlock(uint8_t* block) {
    if (!block) return;
    uint8_t* base = block - 64;
    size_t total = *reinterpret_cast<size_t*>(base);
    if (!total) {
        std::free(base);
        return;
    }
    if (total >= kPoolThreshold + 64) {
        BlockPool& pool = blockPool();
        std::vector<PooledBlock> stale;
        bool kept = false;
        {
            std::lock_guard<std::mutex> lock(pool.mutex);
            takeStale(pool, &stale);
            size_t held = 0;
            for (const PooledBlock& b : pool.blocks)
                held += b.total;
            if (pool.blocks.size() >= kPoolBlocks || held + total > kPoolBytes) {
                // The oldest makes room.
                if (!pool.blocks.empty()) {
                    stale.push_back(pool.blocks.front());
                    held -= pool.blocks.front().total;
                    pool.blocks.erase(pool.blocks.begin());
                }
            }
            if (pool.blocks.size() < kPoolBlocks && held + total <= kPoolBytes) {
                pool.blocks.push_back(PooledBlock{base, total, std::chrono::steady_clock::now()});
                kept = true;
                startReaper(pool);
            }
        }
        if (kept) pool.kept->notify_one();
        unmapAll(stale);
        if (kept) {
#ifdef MADV_FREE
            madvise(base, total, MADV_FREE);
#endif
            return;
        }
    }
    munmap(base, total);
}

void shrinkBlock(uint8_t* block, size_t bytes) {
    if (!block) return;
    uint8_t* base = block - 64;
    const size_t total = *reinterpret_cast<size_t*>(base);
    if (!total) return;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t kept = (bytes + 64 + page - 1) / page * page;
    if (kept >= total) return;
    // Shrinking a mapping never moves it.
    if (mremap(base, total, kept, 0) != MAP_FAILED) *reinterpret_cast<size_t*>(base) = kept;
}

VXResult createLike(VXImageRef like, const VXRect& bounds, VXImageRef* outImage) {
    return VXImageCreateWithParams2(
        bounds, like->depth, like->planes, like->colorSpace, like->transparency,
        like->dataSourceType == kVXImagePlanar ? kVXImagePlanar : kVXImageInterleaved, outImage);
}

namespace {

// The threads that work image passes' bands, made once and kept. Image
// passes are many and short (a blit, a colour conversion, several per photo
// of a batch exported side by side): a thread made and joined for each band
// cost more than some bands, and the making and freeing of its stack
// contended on the process's memory map with the page faults of every other
// photo in flight. The caller works bands too and waits only for bands a
// pool thread has begun, so a pass never waits for a thread that is not
// there (a pass inside a band, a pool thread short) and the bands are the
// same whoever works them.
class RowPool {
public:
    static RowPool& shared() {
        // Never destroyed: its threads wait for work until the process ends
        // (or until a fork, see retire).
        static RowPool* pool = [] {
            auto* made = new RowPool();
            ::pthread_atfork([] { sPool->retire(); }, [] { sPool->resume(); },
                             [] {
                                 // Made anew: a lock or condition of the
                                 // parent's may hold waiters that are no
                                 // threads of the child.
                                 new (&sPool->mLock) std::mutex();
                                 new (&sPool->mWake) std::condition_variable();
                                 sPool->mJobs.clear();
                                 // Forked from inside a band: the other
                                 // kept threads are not the child's, and
                                 // their handles are never joined.
                                 if (!sPool->mThreads.empty())
                                     static_cast<void>(
                                         new std::vector<std::thread>(std::move(sPool->mThreads)));
                                 sPool->mThreads.clear();
                                 sPool->resume();
                             });
            return made;
        }();
        return *pool;
    }

    void run(int32_t parts, const std::function<void(int32_t)>& work) {
        auto job = std::make_shared<Job>();
        job->work = &work;
        job->parts = parts;
        {
            std::lock_guard<std::mutex> guard(mLock);
            mJobs.push_back(job);
            grow(parts - 1);
        }
        mWake.notify_all();
        workBands(*job);
        drop(job);
        std::unique_lock<std::mutex> wait(job->lock);
        job->finished.wait(wait, [&] { return job->done.load() == job->parts; });
    }

private:
    struct Job {
        const std::function<void(int32_t)>* work = nullptr;
        int32_t parts = 0;
        std::atomic<int32_t> next{0};
        std::atomic<int32_t> done{0};
        std::mutex lock;
        std::condition_variable finished;
    };

    // Claims and works bands until none is left (a kept thread also stops
    // claiming when the pool retires: the caller works what is left).
    static void workBands(Job& job, const std::atomic<bool>* stop = nullptr) {
        while (!(stop && stop->load())) {
            const int32_t i = job.next.fetch_add(1);
            if (i >= job.parts) break;
            (*job.work)(i);
            if (job.done.fetch_add(1) + 1 == job.parts) {
                std::lock_guard<std::mutex> guard(job.lock);
                job.finished.notify_all();
            }
        }
    }

    void drop(const std::shared_ptr<Job>& job) {
        std::lock_guard<std::mutex> guard(mLock);
        for (auto it = mJobs.begin(); it != mJobs.end(); ++it)
            if (*it == job) {
                mJobs.erase(it);
                break;
            }
    }

    // Under mLock: threads up to the cores less the caller, as many as
    // the pass can use; a thread that cannot be made leaves its bands to
    // the caller. None while the pool retires for a fork.
    void grow(int32_t wanted) {
        if (mRetiring.load()) return;
        const int32_t most = int32_t(std::max(1u, std::thread::hardware_concurrency())) - 1;
        while (int32_t(mThreads.size()) < std::min(wanted, most)) {
            std::thread t;
            if (!VXThreads::tryStart(&t, "image rows", [this] { loop(); })) return;
            mThreads.push_back(std::move(t));
        }
    }

    void loop() {
        sPoolThread = true;
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> guard(mLock);
                mWake.wait(guard, [this] { return mRetiring.load() || !mJobs.empty(); });
                if (mRetiring.load()) return;
                job = mJobs.front();
                // A job whose bands are all claimed waits only for its
                // caller; the next one is worked meanwhile.
                if (job->next.load() >= job->parts) {
                    mJobs.pop_front();
                    continue;
                }
            }
            workBands(*job, &mRetiring);
        }
    }

    // Before a fork: the kept threads end and are joined, so no thread of
    // the pool is alive across it. A child has only the forking thread, yet
    // it inherits the others' stacks as memory the C library takes back
    // (and unmaps) for threads the child makes, while what watches the
    // memory (a sanitizer's record of each live thread's stack and its
    // frames) still counts them as live: an image mapped there in the child
    // was reported as a store into a parent thread's stack. Joined threads
    // leave nothing behind, as the threads made per pass never did. The
    // threads are made again by the next pass, in the parent and the child.
    // A fork from inside a band (a pool thread forking) keeps the threads:
    // it cannot wait for itself.
    void retire() {
        if (sPoolThread) {
            mLock.lock();
            return;
        }
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> guard(mLock);
            mRetiring.store(true);
            threads.swap(mThreads);
        }
        mWake.notify_all();
        for (std::thread& t : threads)
            t.join();
        // Held over the fork, so the child never inherits it locked by a
        // thread it does not have.
        mLock.lock();
    }

    // After a fork, in the parent and the child: the lock retire took is
    // let go and passes grow threads again.
    void resume() {
        mRetiring.store(false);
        mLock.unlock();
    }

    RowPool() { sPool = this; }

    static inline RowPool* sPool = nullptr;
    static inline thread_local bool sPoolThread = false;
    std::mutex mLock;
    std::condition_variable mWake;
    std::deque<std::shared_ptr<Job>> mJobs;
    std::vector<std::thread> mThreads;
    std::atomic<bool> mRetiring{false};
};

} // namespace

void parallelRows(int32_t rows, int32_t threads, size_t minRowsPerThread,
                  const std::function<void(int32_t, int32_t)>& fn) {
    if (rows <= 0) return;
    if (threads <= 0) threads = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    int32_t byRows = int32_t(std::max<size_t>(1, size_t(rows) / std::max<size_t>(1, minRowsPerThread)));
    threads = std::min(threads, byRows);
    if (threads <= 1) {
        fn(0, rows);
        return;
    }
    // The same bands however many threads work them.
    RowPool::shared().run(threads, [&fn, rows, threads](int32_t t) {
        const int32_t first = int32_t(int64_t(rows) * t / threads);
        const int32_t end = int32_t(int64_t(rows) * (t + 1) / threads);
        fn(first, end);
    });
}

} // namespace vximaging

using namespace vximaging;

bool VXRectIntersect(const VXRect& a, const VXRect& b, VXRect* out) {
    int64_t left = std::max<int64_t>(a.x, b.x);
    int64_t top = std::max<int64_t>(a.y, b.y);
    int64_t right = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    if (right <= left || bottom <= top) {
        if (out) *out = VXRect{};
        return false;
    }
    if (out) *out = VXRect{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
    return true;
}

bool VXRectContains(const VXRect& outer, const VXRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           int64_t(inner.x) + inner.width <= int64_t(outer.x) + outer.width &&
           int64_t(inner.y) + inner.height <= int64_t(outer.y) + outer.height;
}

static std::atomic<uint64_t> gMaxBytesOverride{0};

uint64_t VXImageMaxBytes() {
    static const uint64_t limit = [] {
        long pages = sysconf(_SC_PHYS_PAGES);
        long pageSize = sysconf(_SC_PAGESIZE);
        uint64_t physical =
            (pages > 0 && pageSize > 0) ? uint64_t(pages) * uint64_t(pageSize) : kVXImageMaxBytes;
        return std::min<uint64_t>(kVXImageMaxBytes, physical / 4 * 3);
    }();
    const uint64_t lowered = gMaxBytesOverride.load(std::memory_order_relaxed);
    return lowered ? std::min(limit, lowered) : limit;
}

void VXImageSetMaxBytes(uint64_t bytes) {
    gMaxBytesOverride.store(bytes, std::memory_order_relaxed);
}

VXResult VXImageCheckDimensions(int64_t width, int64_t height, int32_t depth, int32_t planes) {
    if (width <= 0 || height <= 0 || (depth != 8 && depth != 16) || planes < 1) return kVXErrInternal;
    if (width > kVXImageMaxDimension || height > kVXImageMaxDimension) return kVXErrImageTooLarge;
    uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(planes) * uint64_t(depth / 8);
    if (bytes > VXImageMaxBytes()) return kVXErrImageTooLarge;
    return kVXNoErr;
}

static VXResult createImage(const VXRect& bounds, int32_t depth, int32_t planes, int32_t colorSpace,
                            int32_t transparency, int32_t layout, void* buffer, size_t rowBytes,
                            VXImageRef* outImage, bool cleared = true) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (!validParams(depth, planes, colorSpace, transparency)) return VX_LOG_EVENT(kVXErrInternal);
    if (VXRectEmpty(bounds)) return VX_LOG_EVENT(kVXErrInternal);
    if (VXResult err = VXImageCheckDimensions(bounds.width, bounds.height, depth, planes))
        return VX_LOG_EVENT(err);

    auto* image = new (std::nothrow) VXImage;
    if (!image) return VX_LOG_EVENT(kVXErrNoMemory);
    image->id = gNextImageID.fetch_add(1);
    image->bounds = bounds;
    image->depth = depth;
    image->planes = planes;
    image->colorSpace = colorSpace;
    image->transparency = transparency;
    const size_t pb = size_t(depth / 8);
    const size_t w = size_t(bounds.width), h = size_t(bounds.height);
    if (layout == kVXImagePlanar) {
        image->dataSourceType = kVXImagePlanar;
        image->colBytes = pb;
        image->rowBytes = w * pb;
        image->planeStride = w * h * pb;
        image->byteSize = image->planeStride * size_t(planes);
    } else {
        image->dataSourceType = buffer ? kVXImageExternal : kVXImageInterleaved;
        image->colBytes = pb * size_t(planes);
        image->rowBytes = rowBytes ? rowBytes : w * image->colBytes;
        image->planeStride = pb;
        if (image->rowBytes < w * image->colBytes) {
            delete image;
            return VX_LOG_EVENT(kVXErrInternal);
        }
        image->byteSize = image->rowBytes * h;
    }
    if (buffer) {
        image->data = static_cast<uint8_t*>(buffer);
        image->ownsData = false;
    } else {
        image->data = cleared ? allocateZeroed(image->byteSize) : allocateUncleared(image->byteSize);
        if (!image->data) {
            delete image;
            return VX_LOG_EVENT(kVXErrNoMemory);
        }
    }
    *outImage = image;
    return kVXNoErr;
}

VXResult VXImageCreateWithParams2(const VXRect& bounds, int32_t depth, int32_t planes, int32_t colorSpaceType,
                                  int32_t transparency, int32_t dataSourceType, VXImageRef* outImage) {
    return createImage(bounds, depth, planes, colorSpaceType, transparency,
                       dataSourceType == kVXImagePlanar ? kVXImagePlanar : kVXImageInterleaved, nullptr, 0,
                       outImage);
}

VXResult VXImageCreateUncleared(const VXRect& bounds, int32_t depth, int32_t planes, int32_t colorSpaceType,
                                int32_t transparency, VXImageRef* outImage) {
    return createImage(bounds, depth, planes, colorSpaceType, transparency, kVXImageInterleaved, nullptr, 0,
                       outImage, false);
}

VXResult VXImageCreateMemory(const VXRect& bounds, int32_t depth, int32_t planes, int32_t colorSpaceType,
                             int32_t transparency, void* buffer, size_t rowBytes, VXImageRef* outImage) {
    if (!buffer) {
        if (outImage) *outImage = nullptr;
        return VX_LOG_EVENT(kVXErrNullObject);
    }
    return createImage(bounds, depth, planes, colorSpaceType, transparency, kVXImageExternal, buffer,
                       rowBytes, outImage);
}

VXImageRef VXImageRetain(VXImageRef image) {
    if (image) image->refCount.fetch_add(1, std::memory_order_relaxed);
    return image;
}

void VXImageRelease(VXImageRef image) {
    if (!image) return;
    if (image->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (image->ownsData) freeBlock(image->data);
        delete image;
    }
}

VXResult VXImageCreateCopy(VXImageRef image, VXImageRef* outImage) {
    if (outImage) *outImage = nullptr;
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    VXImageOwner owner;
    // A copy of every byte needs no cleared block.
    const bool whole = image->dataSourceType != kVXImageExternal;
    if (VXResult err =
            whole ? createImage(image->bounds, image->depth, image->planes, image->colorSpace,
                                image->transparency, image->dataSourceType, nullptr, 0, owner.out(), false)
                  : createLike(image, image->bounds, owner.out()))
        return err;
    VXImageRef copy = owner.get();
    if (whole && image->byteSize == copy->byteSize && image->rowBytes == copy->rowBytes) {
        std::memcpy(copy->data, image->data, image->byteSize);
    } else if (VXResult err = VXImageBlit(image, image->bounds, copy, copy->bounds, kVXBlitCopy)) {
        return err;
    }
    copy->colorSpace = image->colorSpace;
    copy->lensCorrectionBurned = image->lensCorrectionBurned;
    *outImage = owner.release();
    return kVXNoErr;
}

VXResult VXImageCreateCrop(VXImageRef image, const VXRect& rect, VXImageRef* outImage) {
    if (outImage) *outImage = nullptr;
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    if (VXRectEmpty(rect) || !outImage) return VX_LOG_EVENT(kVXErrInternal);
    VXImageOwner crop;
    if (VXResult err = createLike(image, rect, crop.out())) return err;
    VXRect common;
    if (VXRectIntersect(rect, image->bounds, &common)) {
        if (VXResult err = VXImageBlit(image, common, crop, common, kVXBlitCopy)) return err;
    }
    *outImage = crop.release();
    return kVXNoErr;
}

VXRect VXImageGetBounds(VXImageRef image) {
    return image ? image->bounds : VXRect{};
}
int32_t VXImageGetWidth(VXImageRef image) {
    return image ? image->bounds.width : 0;
}
int32_t VXImageGetHeight(VXImageRef image) {
    return image ? image->bounds.height : 0;
}
int32_t VXImageGetNumPlanes(VXImageRef image) {
    return image ? image->planes : 0;
}
int32_t VXImageGetLoPlane(VXImageRef image) {
    return 0;
}
int32_t VXImageGetHiPlane(VXImageRef image) {
    return image ? image->planes - 1 : -1;
}
int32_t VXImageGetPlaneBytes(VXImageRef image) {
    return image ? image->planeBytes() : 0;
}
int32_t VXImageGetTransparency(VXImageRef image) {
    return image ? image->transparency : 0;
}
int32_t VXImageGetDepth(VXImageRef image) {
    return image ? image->depth : 0;
}
int32_t VXImageGetColorSpaceType(VXImageRef image) {
    return image ? image->colorSpace : 0;
}
int32_t VXImageGetDataSourceType(VXImageRef image) {
    return image ? image->dataSourceType : 0;
}
size_t VXImageGetColBytes(VXImageRef image) {
    return image ? image->colBytes : 0;
}
size_t VXImageGetRowBytes(VXImageRef image) {
    return image ? image->rowBytes : 0;
}
size_t VXImageGetByteSize(VXImageRef image) {
    return image ? image->byteSize : 0;
}

VXResult VXImageSetColorSpaceType(VXImageRef image, int32_t colorSpaceType) {
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    if (!validParams(image->depth, image->planes, colorSpaceType, image->transparency))
        return VX_LOG_EVENT(kVXErrInternal);
    image->colorSpace = colorSpaceType;
    return kVXNoErr;
}

VXResult VXImageAdjustBounds(VXImageRef image, const VXRect& bounds) {
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    if (bounds.width != image->bounds.width || bounds.height != image->bounds.height)
        return VX_LOG_EVENT(kVXErrInternal);
    image->bounds = bounds;
    return kVXNoErr;
}

VXResult VXImageSetTransparency(VXImageRef image, int32_t transparency) {
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    if (transparency < 0 || transparency > 1 || transparency >= image->planes)
        return VX_LOG_EVENT(kVXErrInternal);
    image->transparency = transparency;
    return kVXNoErr;
}

// One row of `count` planes between the image (samples `colBytes` apart,
// planes `planeStride` apart) and a packed interleaved buffer. The sample
// size is fixed at compile time: a copy of a run-time size per sample costs
// more than the sample itself.
template <typename T>
static void transferRow(uint8_t* img, size_t colBytes, size_t planeStride, uint8_t* buf, int32_t count,
                        int32_t width, bool toImage) {
    constexpr size_t kSize = sizeof(T);
    for (int32_t p = 0; p < count; ++p) {
        uint8_t* __restrict sample = img + size_t(p) * planeStride;
        uint8_t* __restrict packed = buf + size_t(p) * kSize;
        const size_t packedStep = size_t(count) * kSize;
        if (toImage)
            for (int32_t x = 0; x < width; ++x)
                std::memcpy(sample + size_t(x) * colBytes, packed + size_t(x) * packedStep, kSize);
        else
            for (int32_t x = 0; x < width; ++x)
                std::memcpy(packed + size_t(x) * packedStep, sample + size_t(x) * colBytes, kSize);
    }
}

// Copies planes between the image and an interleaved buffer over the part of
// `rect` inside the bounds.
static VXResult transferPlanes(VXImageRef image, const VXRect& rect, int32_t firstPlane, int32_t lastPlane,
                               uint8_t* buffer, size_t rowBytes, bool toImage) {
    if (!image || !buffer) return VX_LOG_EVENT(kVXErrNullObject);
    if (lastPlane < 0) lastPlane = image->planes - 1;
    if (firstPlane < 0 || firstPlane > lastPlane || lastPlane >= image->planes)
        return VX_LOG_EVENT(kVXErrInternal);
    const int32_t count = lastPlane - firstPlane + 1;
    const size_t pb = size_t(image->planeBytes());
    const size_t pixelBytes = pb * size_t(count);
    if (rowBytes == 0) rowBytes = pixelBytes * size_t(std::max(0, rect.width));
    if (rowBytes < pixelBytes * size_t(std::max(0, rect.width))) return VX_LOG_EVENT(kVXErrInternal);
    VXRect common;
    if (!VXRectIntersect(rect, image->bounds, &common)) return kVXNoErr;
    const bool contiguous = image->dataSourceType != kVXImagePlanar && count == image->planes;
    for (int32_t row = 0; row < common.height; ++row) {
        const int32_t y = common.y + row;
        uint8_t* buf = buffer + size_t(y - rect.y) * rowBytes + size_t(common.x - rect.x) * pixelBytes;
        uint8_t* img = image->at(common.x, y, firstPlane);
        if (contiguous) {
            if (toImage)
                std::memcpy(img, buf, pixelBytes * size_t(common.width));
            else
                std::memcpy(buf, img, pixelBytes * size_t(common.width));
            continue;
        }
        if (pb == 2)
            transferRow<uint16_t>(img, image->colBytes, image->planeStride, buf, count, common.width,
                                  toImage);
        else
            transferRow<uint8_t>(img, image->colBytes, image->planeStride, buf, count, common.width, toImage);
    }
    return kVXNoErr;
}

VXResult VXImageRead2(VXImageRef image, const VXRect& rect, int32_t firstPlane, int32_t lastPlane,
                      void* buffer, size_t rowBytes, int32_t flags) {
    return transferPlanes(image, rect, firstPlane, lastPlane, static_cast<uint8_t*>(buffer), rowBytes, false);
}

VXResult VXImageWrite2(VXImageRef image, const VXRect& rect, int32_t firstPlane, int32_t lastPlane,
                       const void* buffer, size_t rowBytes, int32_t flags) {
    return transferPlanes(image, rect, firstPlane, lastPlane,
                          static_cast<uint8_t*>(const_cast<void*>(buffer)), rowBytes, true);
}

VXResult VXImageFill(VXImageRef image, uint8_t value, const VXRect* rect) {
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    VXRect area = image->bounds;
    if (rect && !VXRectIntersect(*rect, image->bounds, &area)) return kVXNoErr;
    const bool wholeRows = area.x == image->bounds.x && area.width == image->bounds.width;
    if (wholeRows && image->dataSourceType != kVXImagePlanar &&
        image->rowBytes == image->colBytes * size_t(area.width)) {
        std::memset(image->at(area.x, area.y, 0), value, image->rowBytes * size_t(area.height));
        return kVXNoErr;
    }
    const size_t pb = size_t(image->planeBytes());
    for (int32_t p = 0; p < (image->dataSourceType == kVXImagePlanar ? image->planes : 1); ++p) {
        const size_t span = image->dataSourceType == kVXImagePlanar ? pb * size_t(area.width)
                                                                    : image->colBytes * size_t(area.width);
        for (int32_t y = area.y; y < area.y + area.height; ++y)
            std::memset(image->at(area.x, y, p), value, span);
    }
    return kVXNoErr;
}

VXResult VXImageFillTransparent(VXImageRef image) {
    return VXImageFill(image, 0, nullptr);
}

VXResult VXImageFillCheckerboard(VXImageRef image, int32_t squareSize) {
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    if (squareSize <= 0) return VX_LOG_EVENT(kVXErrInternal);
    const uint32_t light = image->depth == 16 ? 0xCCCC : 0xCC, dark = image->depth == 16 ? 0x9999 : 0x99;
    const uint32_t opaque = image->depth == 16 ? 0xFFFF : 0xFF;
    const int32_t colour = image->planes - image->transparency;
    for (int32_t y = 0; y < image->bounds.height; ++y)
        for (int32_t x = 0; x < image->bounds.width; ++x) {
            const bool isLight = ((x / squareSize) + (y / squareSize)) % 2 == 0;
            for (int32_t p = 0; p < image->planes; ++p) {
                uint32_t v = p < colour ? (isLight ? light : dark) : opaque;
                if (p < colour && image->colorSpace == kVXColorSpaceCMYK) v = opaque - v;
                writeSample(image->at(image->bounds.x + x, image->bounds.y + y, p), image->depth, v);
            }
        }
    return kVXNoErr;
}

void* VXImageLockBuffer(VXImageRef image) {
    if (!image || image->dataSourceType == kVXImagePlanar) return nullptr;
    image->lockCount.fetch_add(1);
    return image->data;
}

void VXImageUnlockBuffer(VXImageRef image) {
    if (image && image->lockCount.load() > 0) image->lockCount.fetch_sub(1);
}

uint8_t* VXImageGetSamplePointer(VXImageRef image, int32_t x, int32_t y, int32_t plane) {
    if (!image || plane < 0 || plane >= image->planes) return nullptr;
    if (!VXRectContains(image->bounds, VXRect{x, y, 1, 1})) return nullptr;
    return image->at(x, y, plane);
}

void VXImageSetRefCon(VXImageRef image, void* refCon) {
    if (image) image->refCon = refCon;
}
void* VXImageGetRefCon(VXImageRef image) {
    return image ? image->refCon : nullptr;
}
void VXImageSetRefCon2(VXImageRef image, intptr_t refCon) {
    if (image) image->refCon2 = refCon;
}
intptr_t VXImageGetRefCon2(VXImageRef image) {
    return image ? image->refCon2 : 0;
}
void VXImageSetName(VXImageRef image, const char* name) {
    if (image) image->name = name ? name : "";
}
const char* VXImageGetName(VXImageRef image) {
    return image ? image->name.c_str() : "";
}
void VXImageSetKeepResident(VXImageRef image, bool keep) {
    if (image) image->keepResident = keep;
}
bool VXImageGetKeepResident(VXImageRef image) {
    return image && image->keepResident;
}
void VXImageSetLensCorrectionBurned(VXImageRef image, bool burned) {
    if (image) image->lensCorrectionBurned = burned;
}
bool VXImageGetLensCorrectionBurned(VXImageRef image) {
    return image && image->lensCorrectionBurned;
}
int64_t VXImageGetID(VXImageRef image) {
    return image ? image->id : 0;
}
void VXImageRenewID(VXImageRef image) {
    if (image) image->id = gNextImageID.fetch_add(1);
}
int32_t VXImageGetRetainCount(VXImageRef image) {
    return image ? image->refCount.load(std::memory_order_acquire) : 0;
}
void VXImageSetMipLevel(VXImageRef image, int32_t level) {
    if (image) image->mipLevel = level;
}
int32_t VXImageGetMipLevel(VXImageRef image) {
    return image ? image->mipLevel : 0;
}

VXResult VXImageGetImageTile2(VXImageRef image, VXTileRef tile, int32_t firstPlane, int32_t lastPlane,
                              int32_t flags) {
    if (!image || !tile) return VX_LOG_EVENT(kVXErrNullObject);
    if (lastPlane < 0) lastPlane = image->planes - 1;
    if (VXTileGetNumPlanes(tile) != lastPlane - firstPlane + 1 || VXTileGetDepth(tile) != image->depth)
        return VX_LOG_EVENT(kVXErrInternal);
    return VXImageRead2(image, VXTileGetBounds(tile), firstPlane, lastPlane, VXTileGetData(tile),
                        VXTileGetRowBytes(tile), 0);
}

VXResult VXImageSetImageTile2(VXImageRef image, VXTileRef tile, int32_t firstPlane, int32_t lastPlane,
                              int32_t flags) {
    if (!image || !tile) return VX_LOG_EVENT(kVXErrNullObject);
    if (lastPlane < 0) lastPlane = image->planes - 1;
    if (VXTileGetNumPlanes(tile) != lastPlane - firstPlane + 1 || VXTileGetDepth(tile) != image->depth)
        return VX_LOG_EVENT(kVXErrInternal);
    return VXImageWrite2(image, VXTileGetBounds(tile), firstPlane, lastPlane, VXTileGetData(tile),
                         VXTileGetRowBytes(tile), 0);
}

VXResult VXImageGetNativeTile(VXImageRef image, int32_t x, int32_t y, int32_t flags, VXTileRef* outTile) {
    if (outTile) *outTile = nullptr;
    if (!image || !outTile) return VX_LOG_EVENT(kVXErrNullObject);
    if (!VXRectContains(image->bounds, VXRect{x, y, 1, 1})) return VX_LOG_EVENT(kVXErrInternal);
    const int32_t col = (x - image->bounds.x) / kVXImageNativeTileSize;
    const int32_t row = (y - image->bounds.y) / kVXImageNativeTileSize;
    VXRect rect{image->bounds.x + col * kVXImageNativeTileSize,
                image->bounds.y + row * kVXImageNativeTileSize, kVXImageNativeTileSize,
                kVXImageNativeTileSize};
    VXRectIntersect(rect, image->bounds, &rect);
    VXTileOwner tile;
    if (VXResult err = VXTileCreateWithParams(rect, image->planes, image->depth, tile.out())) return err;
    if (VXResult err = VXImageGetImageTile2(image, tile, 0, -1, 0)) return err;
    *outTile = tile.release();
    return kVXNoErr;
}
