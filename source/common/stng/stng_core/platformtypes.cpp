/*
 * Provides the base services of the scaling engine: rectangles, status translation, logging,
 * semaphores and reusable worker threads. SThread::Start queues a record with WorkerThreads, and a
 * pooled thread runs SThread::Entry, which holds back the job function until Signal supplies a
 * permit. When Entry returns, the pool clears m_running and wakes Join. The pool's lock guards the
 * queue and the count of free threads, while each record's m_runLock guards m_running; the two are
 * never held together. A record must stay alive until its run has ended.
 */
#include "stng_core/platformtypes.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <deque>

#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"

namespace stng {

// Rectangles that do not meet give crossed edges, not zeros: columns 0 to 10 and 20 to 30 give
// left 20 and right 10. Callers must test for this before using the size.
Rect Rect::Intersect(const Rect& o) const {
    return {std::max(top, o.top), std::max(left, o.left), std::min(bottom, o.bottom),
            std::min(right, o.right)};
}

Rect Rect::Union(const Rect& o) const {
    // Without this test the coordinates of an empty rectangle would still stretch the result.
    if (o.IsEmpty()) return *this;
    return {std::min(top, o.top), std::min(left, o.left), std::max(bottom, o.bottom),
            std::max(right, o.right)};
}

// The sign only marks signed samples, so -9 needs 2 bytes and -17 needs 4. Widths above 64 return
// 0xFFFF, which must not be used as a size.
uint16_t BytesForBits(int32_t bits) {
    int32_t m = bits < 0 ? -bits : bits;
    if (m <= 8) return 1;
    if (m <= 16) return 2;
    if (m <= 32) return 4;
    if (m <= 64) return 8;
    return 0xFFFF;
}

// Several statuses share one result, so the original status cannot be recovered from it. The named
// constants stand among plain numbers, and a new case that repeats a value will not compile.
int32_t ScaleStatusToResult(int32_t status) {
    switch (status) {
    case kStatusOK:
        return kScaleNoErr;
    case kStatusNoMemory:
        return kScaleErrNotMade;
    case 2:
    case kStatusNoTransition:
    case 46:
    case 60:
    case 61:
    case 62:
    case 63:
    case 64:
    case 65:
    case 66:
        return kScaleErrObjectState;
    case 3:
        return kScaleErrStatus3;
    case 10:
    case 16:
    case 20:
    case 100:
        return kScaleErrStatus10;
    case kStatusPaletteTooLarge:
    case kStatusNoPalette:
        return kScaleErrPalette;
    case kStatusViewMismatch:
    case 25:
    case 35:
    case 104:
    case 108:
        return kScaleErrBadMode;
    case 14:
    case 15:
    case 29:
    case 41:
    case 42:
        return kScaleErrStatus14;
    case 17:
        return kScaleErrStatus17;
    case 22:
    case 37:
    case kStatusNoPaletteEntry:
        return kScaleErrNoPaletteEntry;
    case 23:
    case 26:
    case kStatusNotPowerOfTwo:
    case 106:
        return kScaleErrNotPowerOfTwo;
    case 24:
    case 36:
    case 107:
        return kScaleErrStatus24;
    case 28:
        return kScaleErrStatus28;
    case 30:
        return kScaleErrStatus30;
    case 31:
    case 32:
        return kScaleErrStatus31;
    case 33:
        return kScaleErrStatus33;
    case 34:
        return kScaleErrStatus34;
    case 40:
        return kScaleErrStatus40;
    case 43:
    case 45:
        return kScaleErrStatus43;
    case 47:
        return kScaleErrStatus47;
    case 51:
    case 52:
        return kScaleErrStatus51;
    case 101:
        return kScaleErrStatus101;
    case 105:
        return kScaleErrStatus105;
    // A status without its own case is reported as a bad size, so a new status needs a case above
    // to be told apart.
    default:
        return kScaleErrBadSize;
    }
}

void logImagingError(int32_t code, const char* file, int line) {
    VXLogError("VXImaging", code, file, line);
}

void logMessage(const char* format, ...) {
    char buf[2048];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 2047 characters and a terminator.
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    VXLogWrite(buf);
}

// Does not return. When thrown inside a pooled job, the exception is caught in SThread::Entry and
// becomes that job's result.
void RaiseInternalError(const char* file, int line) {
    logImagingError(kScaleErrInternal, file, line);
    throw InternalError{};
}

// ---------------------------------------------------------------------------

void CountingSemaphore::acquire() {
    std::unique_lock<std::mutex> lock(mLock);
    // The condition is tested under the lock before sleeping and after each wake-up, so an earlier
    // release is not missed and a spurious wake-up takes nothing.
    mWake.wait(lock, [this] { return mCount > 0; });
    --mCount;
}

bool CountingSemaphore::try_acquire() {
    std::lock_guard<std::mutex> lock(mLock);
    if (mCount <= 0) return false;
    --mCount;
    return true;
}

bool CountingSemaphore::try_acquire_for(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mLock);
    // False means that the count was still 0 when the time ran out; a timeout of 0 makes this a
    // plain poll.
    if (!mWake.wait_for(lock, timeout, [this] { return mCount > 0; })) return false;
    --mCount;
    return true;
}

void CountingSemaphore::release(int32_t count) {
    {
        std::lock_guard<std::mutex> lock(mLock);
        mCount += count;
    }
    // Notified after the lock is let go, so a woken thread need not block on it. One permit can
    // serve one waiter; for more, all wake and those left without a permit sleep again.
    if (count == 1)
        mWake.notify_one();
    else
        mWake.notify_all();
}

Semaphore::Semaphore() : Semaphore(1) {}
// No handle exists until Create is called; before that Wait returns 0 at once and Release does
// nothing.
Semaphore::Semaphore(int32_t initialCount) : mInitialCount(initialCount), mCount(initialCount) {}
Semaphore::~Semaphore() {
    Close();
}

int32_t Semaphore::Create() {
    if (mHandle) return 0;
    try {
        // A negative initial count starts the semaphore with no permits.
        mHandle = new Impl(std::max<int32_t>(mInitialCount, 0));
    } catch (...) {
        logImagingError(kScaleErrSemaphore, __FILE__, __LINE__);
        return kScaleErrSemaphore;
    }
    return 0;
}

// No thread may still be waiting on the handle, since it is destroyed here. Closing twice is
// harmless.
void Semaphore::Close() {
    delete mHandle;
    mHandle = nullptr;
}

// A negative time waits without limit. The result is 1 when a permit was taken and 0 on a timeout
// or without a handle, the reverse of TryWait, where 0 means success.
int32_t Semaphore::Wait(int32_t milliseconds) {
    bool taken = false;
    if (mHandle) {
        if (milliseconds < 0) {
            mHandle->acquire();
            taken = true;
        } else {
            taken = mHandle->try_acquire_for(std::chrono::milliseconds(milliseconds));
        }
    }
    mCount.fetch_sub(1, std::memory_order_relaxed);
    return taken ? 1 : 0;
}

int32_t Semaphore::Release(int32_t count) {
    if (!mHandle || count <= 0) return 0;
    mHandle->release(count);
    mCount.fetch_add(count, std::memory_order_relaxed);
    return 1;
}

int32_t Semaphore::TryWait() {
    if (!mHandle || !mHandle->try_acquire()) return 1;
    mCount.fetch_sub(1, std::memory_order_relaxed);
    return 0;
}

// A relaxed snapshot for information; it may be out of date on return and must not decide whether
// a wait would block.
int32_t Semaphore::Count() const {
    return mCount.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------

// Operating-system threads kept between jobs. Each waits for a record to
// run; a record handed over when no thread waits gets a new thread, so every
// started record runs at once (a job's workers wait for each other). The
// threads live as long as the process: the set is never destroyed, so no
// exit-time destructor waits on a thread that may still be in a job.
class WorkerThreads {
public:
    static WorkerThreads& Instance() {
        // Initialisation of a local static is thread-safe, so first calls from several threads
        // still create one set.
        static WorkerThreads* threads = new WorkerThreads;
        return *threads;
    }

    // False when a new thread was needed and none could be made.
    bool Run(SThread* record) {
        std::unique_lock<std::mutex> lock(mLock);
        mQueue.push_back(record);
        // The queue already includes this record. With two free threads and one record not yet
        // picked up, a second record gives 2 >= 2 and a wake-up, while a third gives 2 >= 3,
        // false, and a new thread.
        if (mWaiting >= mQueue.size()) {
            mWake.notify_one();
            return true;
        }
        std::thread thread;
        if (!VXThreads::tryStart(&thread, "the scaling engine", [this] { Loop(); })) {
            // The lock has been held since the push, so the last element is still this record.
            mQueue.pop_back();
            return false;
        }
        // Nothing joins these threads; completion is tracked by each record's m_running instead.
        thread.detach();
        return true;
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(mLock);
        ++mWaiting;
        for (;;) {
            // A new thread finds its record already queued and passes straight through, so it
            // needs no notification.
            mWake.wait(lock, [this] { return !mQueue.empty(); });
            // Lowered under the same lock as the pop, which keeps the comparison in Run correct.
            --mWaiting;
            SThread* record = mQueue.front();
            mQueue.pop_front();
            // The job runs unlocked, so other records can be queued and started meanwhile.
            lock.unlock();
            SThread::Entry(record);
            // Counted free again before the record is let go, so that a
            // Start after Join never needs a new thread while this one
            // parks.
            lock.lock();
            ++mWaiting;
            lock.unlock();
            {
                // The record may be deleted as soon as this lock is let go.
                std::lock_guard<std::mutex> ended(record->m_runLock);
                record->m_running = false;
                record->m_runEnded.notify_all();
            }
            lock.lock();
        }
    }

    std::mutex mLock;
    std::condition_variable mWake;
    // Borrowed pointers; the pool does not delete records.
    std::deque<SThread*> mQueue;
    // Threads free to take a record, including those that are just about to park.
    size_t mWaiting = 0;
};

SThread::SThread() {
    // Starts without permits, so Entry blocks until Signal.
    m_hThreadIdle = new Semaphore(0);
    m_hThreadIdle->Create();
}

SThread::~SThread() {
    // The job joins every thread first; one still running here (never
    // signalled) is let run its body empty and waited for, so that no parked
    // thread is left holding this record.
    if (Running()) {
        // Cleared before the signal, so that an Entry still waiting wakes up to find no function
        // and skips the body.
        m_func = nullptr;
        Signal();
        Join();
    }
    m_bThreadFinished = 1;
    m_func = nullptr;
    m_pInitParam = nullptr;
    // Only after the join, because Entry uses the semaphore right to the end of its run.
    if (m_hThreadIdle) {
        m_hThreadIdle->Close();
        delete m_hThreadIdle;
        m_hThreadIdle = nullptr;
    }
}

// Starts the run but not the function, which waits for Signal. An earlier run must have been
// joined first, since its parameter and function are overwritten here.
int32_t SThread::Start(void* param, ThreadFunc func) {
    m_pInitParam = param;
    m_func = func;
    m_threadAuxInited = false;
    {
        std::lock_guard<std::mutex> lock(m_runLock);
        // Set before the record is handed over. Set afterwards, it could overwrite the false of a
        // run that had already ended, and Join would wait forever.
        m_running = true;
    }
    if (!WorkerThreads::Instance().Run(this)) {
        {
            std::lock_guard<std::mutex> lock(m_runLock);
            // Taken back because no thread will clear it; otherwise Join and the destructor would
            // hang.
            m_running = false;
        }
        m_bThreadFinished = 1;
        logImagingError(kScaleErrSemaphore, __FILE__, __LINE__);
        return kScaleErrSemaphore;
    }
    return 0;
}

void SThread::Entry(SThread* self) {
    if (!self) {
        logImagingError(kScaleErrInternal, __FILE__, __LINE__);
        return;
    }
    self->m_bThreadFinished = 0;
    if (self->m_hThreadIdle) self->m_hThreadIdle->Wait(-1);
    int32_t result = 0;
    if (self->m_func) {
        // An exception that left a detached thread would end the process, so it is turned into an
        // error result.
        try {
            result = self->m_func(self->m_pInitParam);
        } catch (...) {
            result = kScaleErrInternal;
        }
    }
    // Gives back the permit that the wait above took.
    if (self->m_hThreadIdle) self->m_hThreadIdle->Release(1);
    if (!self->m_func && !self->m_hThreadIdle) self->m_bThreadFinished = 1;
    // The result is only logged and Join returns nothing, so a job must pass its outcome through
    // its parameter.
    if (result != 0) logImagingError(result, __FILE__, __LINE__);
}

// May come before the worker reaches its wait; the permit is kept until then.
void SThread::Signal() {
    if (m_hThreadIdle) m_hThreadIdle->Release(1);
}

void SThread::Join() {
    std::unique_lock<std::mutex> lock(m_runLock);
    // A run that was never signalled is still blocked in Entry, so Signal must come first or this
    // does not return.
    m_runEnded.wait(lock, [this] { return !m_running; });
    m_bThreadFinished = 1;
}

// Also true while the worker is still waiting for its signal, not just while the function runs.
bool SThread::Running() const {
    std::lock_guard<std::mutex> lock(m_runLock);
    return m_running;
}

// Takes m_runLock through Running, so it must not be called with that lock held. The other fields
// are read without a lock.
void SThread::DebugDump() const {
    auto addr = reinterpret_cast<uintptr_t>(this);
    logMessage("SThread::DebugDump(0x%08llx)> m_threadAuxInited = %s\n", (unsigned long long)addr,
               m_threadAuxInited ? "YES" : "NO");
    logMessage("SThread::DebugDump(0x%08llx)> m_threadAux       = 0x%08llx\n", (unsigned long long)addr,
               (unsigned long long)reinterpret_cast<uintptr_t>(m_threadAux));
    logMessage("SThread::DebugDump(0x%08llx)> running           = 0x%08llx\n", (unsigned long long)addr,
               (unsigned long long)(Running() ? 1 : 0));
    logMessage("SThread::DebugDump(0x%08llx)> m_hThreadIdle     = 0x%08llx\n", (unsigned long long)addr,
               (unsigned long long)reinterpret_cast<uintptr_t>(m_hThreadIdle));
    logMessage("SThread::DebugDump(0x%08llx)> m_pInitParam      = 0x%08llx\n", (unsigned long long)addr,
               (unsigned long long)reinterpret_cast<uintptr_t>(m_pInitParam));
    logMessage("SThread::DebugDump(0x%08llx)> m_func            = 0x%08llx\n", (unsigned long long)addr,
               (unsigned long long)reinterpret_cast<uintptr_t>(m_func));
    logMessage("SThread::DebugDump(0x%08llx)> m_bThreadFinished = %s\n", (unsigned long long)addr,
               m_bThreadFinished ? "YES" : "NO");
}

uint16_t ProcessorCount() {
    unsigned n = std::thread::hardware_concurrency();
    // The standard library may return 0 when the number is unknown.
    if (n == 0) n = 1;
    // Keeps the low 16 bits but never returns 0: 65536 would be cut to 0 and becomes 1.
    return static_cast<uint16_t>(n & 0xFFFF) ? static_cast<uint16_t>(n & 0xFFFF) : 1;
}

} // namespace stng
