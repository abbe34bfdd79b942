#pragma once
// The background refinement of the progressive preview. The document-size
// bundle answers every view request at once from its cached scaled copy and
// hands the visible tiles that are not yet rendered at the view's
// magnification to one resize job. The job renders them one by one through
// the engine glue's preview renderer, in row order, writes each finished tile
// into the cached copy, marks it clean and asks for one redraw; a cancel
// (a pan away, a new image, closing) stops it between tiles.
//
// Threads and ownership:
// - One process-wide task queue "GXResize" with one worker runs every job.
// - A job is reference counted and shared by its manager and the queue; its
//   cancel flag is atomic, so cancelling never races with a finishing job.
// - The tracker and the cached copy are read and written only under the
//   client's preview mutex (the bundle's one lock). The job renders without
//   it and takes it only to put a finished tile in place.
// - The manager's own mutex guards its counters only; the client is called
//   after that lock is dropped, so the client's lock and the manager's are
//   never taken in opposite orders.
// - The manager's destructor and cancelAndWait cancel the running job and
//   wait until it has finished with its back pointers.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "vx/core/VXTaskQueue.h"
#include "vx/imaging/VXImage.h"

class GXResizeMgr;
class GXTileTracker;
class MXCustomDataSource;

// What the job needs of its owner (the document-size bundle).
class GXResizeJobClient {
public:
    // The one lock over the tile tracker and the cached level.
    virtual std::mutex& previewMutex() = 0;
    // After each finished tile and once at the end of a job (any thread).
    virtual void requestRedraw() = 0;
    // The job has ended (its thread; no lock of the manager held).
    virtual void jobDidFinish() = 0;

protected:
    virtual ~GXResizeJobClient() = default;
};

class GXResizeJob : public CBaseTask {
public:
    // `rect` in magnified pixels; `target` (retained) is the cached level the
    // finished tiles go into, addressed from its own origin.
    GXResizeJob(GXResizeMgr* mgr, MXCustomDataSource* dataSource, GXTileTracker* tracker, const VXRect& rect,
                float magnification, VXImageRef target);

    VXResult Run() override;
    void SetStop() override;
    void Finished(VXResult result) override;

    void cancel() { mCancelled.store(true, std::memory_order_release); }
    bool cancelled() const { return mCancelled.load(std::memory_order_acquire) || IsStopped(); }
    float magnification() const { return mMagnification; }
    const VXRect& rect() const { return mRect; }
    // Tiles this job rendered (for tests and the bench).
    int32_t tilesDone() const { return mTilesDone.load(); }

protected:
    ~GXResizeJob() override;

private:
    VXResult renderOne(const VXRect& tile, uint8_t* buffer, size_t rowBytes);

    GXResizeMgr* mMgr;               // outlives the job's Finished (it waits for it)
    MXCustomDataSource* mDataSource; // the bundle's; outlives the job for the same reason
    GXTileTracker* mTracker;
    VXRect mRect;
    float mMagnification;
    VXImageOwner mTarget;
    std::atomic<bool> mCancelled{false};
    std::atomic<int32_t> mTilesDone{0};
};

class GXResizeMgr {
public:
    explicit GXResizeMgr(GXResizeJobClient* client);
    ~GXResizeMgr(); // cancels the running job and waits for it
    GXResizeMgr(const GXResizeMgr&) = delete;
    GXResizeMgr& operator=(const GXResizeMgr&) = delete;

    // Makes sure the shared "GXResize" queue runs.
    VXResult start();
    // Queues one job, unless one is in flight: then the request is dropped
    // (1003, not logged) and the running job keeps its region.
    VXResult queueJob(MXCustomDataSource* dataSource, GXTileTracker* tracker, const VXRect& rect,
                      float magnification, VXImageRef target);
    void cancelCurrent();
    // Cancels the running job, if any, and returns once it has finished.
    void cancelAndWait();
    int32_t runningCount() const;
    int32_t finishedCount() const;
    int32_t queuedCount() const;

private:
    friend class GXResizeJob;
    void jobDidFinish(GXResizeJob* job);
    void requestRedraw();

    GXResizeJobClient* mClient;
    mutable std::mutex mMutex;
    std::condition_variable mCondition;
    GXResizeJob* mCurrentJob = nullptr; // one reference while in flight
    int32_t mJobSlots = 1;
    int32_t mInFlight = 0;
    int32_t mFinished = 0;
    int32_t mQueued = 0;
    int32_t mNotifying = 0; // finished jobs still telling the client
};

// The process-wide queue of the resize jobs ("GXResize", one worker).
CBaseTaskQueue& GXResizeQueue();
