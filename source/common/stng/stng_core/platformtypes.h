#pragma once
// Portable basics of the scaling engine: rectangles and points, status and
// result codes, the error reporter, and the thread and semaphore layer the
// job runs its workers on.
//
// Everything of the engine lives in namespace stng; only the handle interface
// (scale_api.h) is at global scope with C linkage.

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace stng {

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

// A point: horizontal amount first.
struct Point {
    int32_t h = 0;
    int32_t v = 0;
    Point operator+(const Point& o) const { return {h + o.h, v + o.v}; }
};

// A half-open rectangle: bottom and right are one past the last row and
// column. Width and height are 0 when not positive.
struct Rect {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;

    int32_t Width() const { return right > left ? right - left : 0; }
    int32_t Height() const { return bottom > top ? bottom - top : 0; }
    bool IsEmpty() const { return !(left < right && top < bottom); }
    // Samples in the rectangle, 64-bit so large areas cannot wrap.
    int64_t Area() const { return int64_t(Width()) * int64_t(Height()); }

    // Moves the rectangle by the point (left/right by h, top/bottom by v).
    Rect Offset(const Point& p) const { return {top + p.v, left + p.h, bottom + p.v, right + p.h}; }
    // Moves the rectangle by minus the point.
    Rect OffsetBack(const Point& p) const { return {top - p.v, left - p.h, bottom - p.v, right - p.h}; }
    Point TopLeft() const { return {left, top}; }

    // Larger top and left, smaller bottom and right.
    Rect Intersect(const Rect& o) const;
    // Smallest rectangle holding both; an empty second rectangle leaves this one.
    Rect Union(const Rect& o) const;

    bool operator==(const Rect& o) const = default;
};

// Rectangle from the x, y, width, height form the interface records use.
inline Rect RectFromXYWH(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {y, x, y + h, x + w};
}

// Bytes for a component size in bits: |bits| up to 8 → 1, 16 → 2, 32 → 4,
// 64 → 8, larger → 0xFFFF (a negative size means signed samples).
uint16_t BytesForBits(int32_t bits);

// ---------------------------------------------------------------------------
// Status and result codes
// ---------------------------------------------------------------------------

// Result codes of the handle interface. 1, 1003 and 1005 are the shared
// codes of the application's result table (a system object, no worker, an
// impossible internal state); the negative ones are the engine's own.
enum : int32_t {
    kScaleNoErr = 0,
    kScaleErrSemaphore = 1,           // a semaphore or thread of the job could not be made
    kScaleErrNoWorker = 1003,         // no worker could be assigned (no processor or no cell)
    kScaleErrInternal = 1005,         // an impossible internal state
    kScaleErrNullPointer = -18000,    // a required pointer is null
    kScaleErrBadHandle = -18001,      // the handle designates no live job
    kScaleErrNotMade = -18004,        // an engine object or allocation could not be made
    kScaleErrObjectState = -18005,    // an engine object could not proceed (the fast fractal zoom found no
                                      // transition; statuses 2, 46, 60-66 of the table)
    kScaleErrBadMode = -18006,        // a mode word, run mode or view outside what the engine takes
    kScaleErrStatus10 = -18007,       // table entries: statuses 10, 16, 20, 100
    kScaleErrStatus31 = -18009,       // table entries: statuses 31, 32
    kScaleErrPalette = -18010,        // a palette that is missing, too large or of an unknown kind
    kScaleErrStatus34 = -18013,       // table entry: status 34
    kScaleErrBadSize = -18014,        // a record of the wrong size; also any status the table lacks
    kScaleErrStatus14 = -18015,       // table entries: statuses 14, 15, 29, 41, 42
    kScaleErrNoPaletteEntry = -18016, // no palette entry qualifies for a table (also statuses 22, 37)
    kScaleErrNotPowerOfTwo = -18051,  // a two-times scaler's destination is not the source doubled n times
                                      // (also statuses 23, 26, 106)
    kScaleErrStatus24 = -18052,       // table entries: statuses 24, 36, 107
    kScaleErrStatus43 = -18053,       // table entries: statuses 43, 45
    kScaleErrStatus28 = -18054,       // table entry: status 28
    kScaleErrStatus101 = -18056,      // table entry: status 101
    kScaleErrStatus3 = -18057,        // table entry: status 3
    kScaleErrStatus51 = -18058,       // table entries: statuses 51, 52
    kScaleErrStatus30 = -18059,       // table entry: status 30
    kScaleErrStatus40 = -18060,       // table entry: status 40
    kScaleErrStatus33 = -18061,       // table entry: status 33
    kScaleErrStatus47 = -18062,       // table entry: status 47
    kScaleErrStatus17 = -18104,       // table entry: status 17
    kScaleErrStatus105 = -18106,      // table entry: status 105
    kScaleErrEmptyArea = -18200,      // an empty or negative source or destination area
};
// The "table entries" codes are kept for the translation table below; no
// object of this engine reports the statuses they stand for.

// Internal status numbers that engine objects (stores, copiers, filters,
// translators) return; each object's own header lists the numbers it uses.
// 0 is success. They never leave the engine: the job translates them with
// ScaleStatusToResult and logs the result code once, where it receives it
// (the objects themselves do not log). The numbers are their own domain:
// status 1 (no memory) is not the result code 1 (a system object).
enum : int32_t {
    kStatusOK = 0,
    kStatusNoMemory = 1,         // allocation failed, or a size beyond what the engine addresses
    kStatusNoTransition = 4,     // the fast fractal zoom found no transition
    kStatusPaletteTooLarge = 11, // more palette entries than an index reaches
    kStatusViewMismatch = 13,    // views of a size, sample width or stride the object does not take
    kStatusNoPalette = 21,       // a palette translator without its palette or tables
    kStatusNoPaletteEntry = 50,  // no palette entry qualifies for the table asked for
    kStatusNotPowerOfTwo = 53,   // the destination is not the source enlarged 2^n times
};

int32_t ScaleStatusToResult(int32_t status);

// Reports a failure through the core log with the category "VXImaging", the
// code, the source file and the line. It only logs; the code is unchanged.
void logImagingError(int32_t code, const char* file, int line);

// A printf-style diagnostic line (at most 2047 bytes) written whole to the log.
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs the code at this line and evaluates to it.
#define STNG_FAIL(code) (::stng::logImagingError((code), __FILE__, __LINE__), (code))

// Thrown only inside the engine for an impossible internal state (1005); the
// entry points and worker bodies catch it and turn it into the code.
struct InternalError {
    int32_t code = kScaleErrInternal;
};
[[noreturn]] void RaiseInternalError(const char* file, int line);
#define STNG_INTERNAL_ERROR() ::stng::RaiseInternalError(__FILE__, __LINE__)

// ---------------------------------------------------------------------------
// Threads and synchronisation
// ---------------------------------------------------------------------------

class SynchObject {
public:
    virtual ~SynchObject() = default;
    virtual int32_t Create() = 0;
    virtual void Close() = 0;
    virtual int32_t Wait(int32_t milliseconds) = 0;
    virtual int32_t Release(int32_t count) = 0;
};

// The counting semaphore behind Semaphore: a count under a mutex with a
// condition variable. (libstdc++ 12's std::counting_semaphore can lose a
// wake-up: an acquire whose attempt failed goes to sleep on the count a
// racing release has just made positive, and a job's gate then waits for
// ever.)
class CountingSemaphore {
public:
    explicit CountingSemaphore(int32_t count) : mCount(count) {}
    void acquire();
    bool try_acquire();
    bool try_acquire_for(std::chrono::milliseconds timeout);
    void release(int32_t count);

private:
    std::mutex mLock;
    std::condition_variable mWake;
    int64_t mCount;
};

// A counting semaphore. The tracked count is a hint only (it is read and
// written without a lock, as an atomic so the race is benign).
class Semaphore : public SynchObject {
public:
    Semaphore();
    explicit Semaphore(int32_t initialCount);
    ~Semaphore() override;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    int32_t Create() override;
    void Close() override;
    // 1 when a count was taken within the time (−1 waits without limit), else 0.
    int32_t Wait(int32_t milliseconds) override;
    // Releases n counts; returns 1 on success.
    int32_t Release(int32_t count) override;
    // 1 when nothing could be taken, else 0 after taking one count. Never blocks.
    int32_t TryWait();
    int32_t Count() const;
    bool IsCreated() const { return mHandle != nullptr; }

private:
    using Impl = CountingSemaphore;
    int32_t mInitialCount;
    std::atomic<int32_t> mCount;
    Impl* mHandle = nullptr;
};

using ThreadFunc = int32_t (*)(void* param);

// The record of one worker thread. The thread starts blocked on its idle
// semaphore; the first Signal lets it run its function once. The operating
// system's threads are kept between jobs: Start hands the record to a parked
// thread (a new one only when none is free), Join waits until the function
// has returned, and the thread parks again.
struct SThread {
    SThread();
    ~SThread();
    SThread(const SThread&) = delete;
    SThread& operator=(const SThread&) = delete;

    // Starts the thread; returns 0, or 1 when no thread could be started.
    int32_t Start(void* param, ThreadFunc func);
    void Signal();
    void Join();
    // Whether it was started and its function has not returned yet.
    bool Running() const;
    void DebugDump() const;

    bool m_threadAuxInited = false;
    void* m_threadAux = nullptr;
    Semaphore* m_hThreadIdle = nullptr;
    void* m_pInitParam = nullptr;
    ThreadFunc m_func = nullptr;
    std::atomic<int32_t> m_bThreadFinished{0};

private:
    friend class WorkerThreads;
    static void Entry(SThread* self);
    // Set by Start, cleared (under the lock) once Entry has returned.
    mutable std::mutex m_runLock;
    std::condition_variable m_runEnded;
    bool m_running = false;
};

// Number of processors the system reports, as a 16-bit value (at least 1).
uint16_t ProcessorCount();

} // namespace stng
