#include "GXResizeJob.h"

#include <deque>
#include <new>
#include <vector>

#include "GXTileTracker.h"
#include "MXCustomDataSource.h"
#include "vx/core/VXLog.h"

CBaseTaskQueue& GXResizeQueue() {
    static CBaseTaskQueue queue;
    // Initialize is idempotent and locked: two first managers on two threads
    // both find the queue running.
    queue.InitializeWithGPUTasks("GXResize", 0, 1, 0);
    return queue;
}

// --- Job ---------------------------------------------------------------------------------------

GXResizeJob::GXResizeJob(GXResizeMgr* mgr, MXCustomDataSource* dataSource, GXTileTracker* tracker,
                         const VXRect& rect, float magnification, VXImageRef target)
    : mMgr(mgr), mDataSource(dataSource), mTracker(tracker), mRect(rect), mMagnification(magnification),
      mTarget(VXImageRetain(target)) {}

GXResizeJob::~GXResizeJob() = default;

void GXResizeJob::SetStop() {
    cancel();
    CBaseTask::SetStop();
}

VXResult GXResizeJob::Run() {
    if (cancelled()) return kVXErrCancelled;
    if (!mTarget || !mDataSource || !mTracker || !mMgr) return VX_LOG_EVENT(kVXErrNullObject);
    GXResizeJobClient* client = mMgr->mClient;
    VX_SOFT_ASSERT(client, return kVXErrInternal);

    std::deque<VXRect> tiles;
    {
        std::lock_guard<std::mutex> lock(client->previewMutex());
        mTracker->collectDirty(mRect, mMagnification, &tiles);
    }
    if (tiles.empty()) return kVXNoErr;

    // The renderer writes whole tiles of the data source's planes; the
    // cached level has the same planes (it is a scaled copy of the source).
    const int32_t planes = VXImageGetNumPlanes(mTarget.get());
    const int32_t bytes = VXImageGetPlaneBytes(mTarget.get());
    if (planes != mDataSource->access().planeCount() || bytes != mDataSource->access().planeBytes())
        return VX_LOG_EVENT(kVXErrInternal);
    const size_t rowBytes = size_t(GXTileTracker::kTileSize) * size_t(planes) * size_t(bytes);
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(rowBytes * GXTileTracker::kTileSize);
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }

    VXResult err = kVXNoErr;
    while (!tiles.empty() && !cancelled()) {
        const VXRect tile = tiles.front();
        tiles.pop_front();
        if ((err = renderOne(tile, buffer.data(), rowBytes))) break;
        ++mTilesDone;
        client->requestRedraw();
    }
    if (err == kVXNoErr && cancelled()) err = kVXErrCancelled;
    return err;
}

VXResult GXResizeJob::renderOne(const VXRect& tile, uint8_t* buffer, size_t rowBytes) {
    const int32_t column = tile.x / GXTileTracker::kTileSize;
    const int32_t row = tile.y / GXTileTracker::kTileSize;
    // The renderer leaves a tile wholly outside the image untouched, and
    // this buffer held the previous tile: start from zero.
    std::fill(buffer, buffer + rowBytes * GXTileTracker::kTileSize, uint8_t(0));
    // Rendering takes the time and needs no lock of ours: the data source
    // serialises its own engine work, and the cached level is only written
    // below.
    if (VXResult err = mDataSource->renderTile(row, column, GXTileTracker::kTileSize, mMagnification, buffer))
        return err; // logged by the renderer
    const VXRect b = VXImageGetBounds(mTarget.get());
    std::lock_guard<std::mutex> lock(mMgr->mClient->previewMutex());
    // Written clipped to the level; a request reading the level never sees
    // half a tile, and the tile is clean exactly when its pixels are there.
    VXRect inside{};
    const VXRect placed{b.x + tile.x, b.y + tile.y, tile.width, tile.height};
    if (VXRectIntersect(placed, b, &inside)) {
        const uint8_t* from = buffer + size_t(inside.y - placed.y) * rowBytes +
                              size_t(inside.x - placed.x) * (rowBytes / GXTileTracker::kTileSize);
        if (VXResult err = VXImageWrite2(mTarget.get(), inside, 0, -1, from, rowBytes, 0))
            return VX_LOG_EVENT(err);
    }
    mTracker->mark(row, column, mMagnification, false);
    return kVXNoErr;
}

void GXResizeJob::Finished(VXResult result) {
    // A failed tile ends the job; the tiles done stay clean and the rest
    // dirty, so the next request queues them again.
    if (result != kVXNoErr && result != kVXErrCancelled) VX_LOG_EVENT(result);
    // Last touch of the manager: it may be destroyed once this returns.
    if (mMgr) mMgr->jobDidFinish(this);
}

// --- Manager -----------------------------------------------------------------------------------

GXResizeMgr::GXResizeMgr(GXResizeJobClient* client) : mClient(client) {}

GXResizeMgr::~GXResizeMgr() {
    cancelAndWait();
}

VXResult GXResizeMgr::start() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mJobSlots = 1;
    }
    return GXResizeQueue().IsRunning() ? kVXNoErr : VX_LOG_EVENT(kVXErrNoWorker);
}

VXResult GXResizeMgr::queueJob(MXCustomDataSource* dataSource, GXTileTracker* tracker, const VXRect& rect,
                               float magnification, VXImageRef target) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mInFlight > 0) return kVXErrNoWorker; // dropped: the running job keeps its region
    auto* job = new (std::nothrow) GXResizeJob(this, dataSource, tracker, rect, magnification, target);
    if (!job) return VX_LOG_EVENT(kVXErrNullObject);
    mInFlight = mJobSlots;
    mFinished = 0;
    mCurrentJob = job; // the reference it was made with
    if (VXResult err = GXResizeQueue().Push(job)) {
        mCurrentJob = nullptr;
        mInFlight = 0;
        job->Release();
        return err; // logged by the queue
    }
    ++mQueued;
    return kVXNoErr;
}

void GXResizeMgr::cancelCurrent() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mCurrentJob) mCurrentJob->cancel();
}

void GXResizeMgr::cancelAndWait() {
    std::unique_lock<std::mutex> lock(mMutex);
    if (mCurrentJob) mCurrentJob->cancel();
    mCondition.wait(lock, [this] { return mInFlight == 0 && mNotifying == 0; });
}

int32_t GXResizeMgr::runningCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mInFlight;
}

int32_t GXResizeMgr::finishedCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFinished;
}

int32_t GXResizeMgr::queuedCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueued;
}

void GXResizeMgr::requestRedraw() {
    if (mClient) mClient->requestRedraw();
}

void GXResizeMgr::jobDidFinish(GXResizeJob* job) {
    GXResizeJob* done = nullptr;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mCurrentJob == job) std::swap(done, mCurrentJob);
        // From here a request may queue the next job; the end-of-job redraw
        // below must find the manager ready for it, or it would be dropped.
        mInFlight = mInFlight > 0 ? mInFlight - 1 : 0;
        ++mFinished;
        ++mNotifying;
    }
    // The manager's reference; the queue still holds its own until Finished
    // has returned.
    if (done) done->Release();
    // The client without the manager's lock: it takes its own, and its own
    // lock is taken before the manager's everywhere else.
    if (mClient) {
        mClient->jobDidFinish();
        // Once at the end: the next request shows the last tiles and finds
        // what is still dirty (after a cancel, in the new region).
        mClient->requestRedraw();
    }
    std::lock_guard<std::mutex> lock(mMutex);
    --mNotifying;
    mCondition.notify_all();
}
