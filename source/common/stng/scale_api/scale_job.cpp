/*
 * Drives one scaling job through the handle interface and remembers where it stands between calls.
 * Setup creates the handle, gives it its own options and records the first pair of tiles; each Run
 * passes buffers for the recorded pair and stores the next one. RunWhole repeats that until the
 * job is done, and End releases everything. The handle and the set-up flag together decide what
 * End must undo.
 */
#include "scale_job.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "scale_manager.h"

namespace stng {

ScaleGlobalOptions CurrentGlobalOptions() {
    return SnapshotGlobalOptions();
}

// The member initialisers have already set the handle to 0, so the End inside the assignment has
// nothing to release.
ScaleJob::ScaleJob(ScaleJob&& other) noexcept {
    *this = std::move(other);
}

ScaleJob& ScaleJob::operator=(ScaleJob&& other) noexcept {
    if (this == &other) return *this;
    End();
    mHandle = std::exchange(other.mHandle, 0);
    mSetUp = std::exchange(other.mSetUp, false);
    // The source is left with no handle and marked done, so its destructor releases nothing and a
    // Done loop on it stops.
    mDone = std::exchange(other.mDone, true);
    mPercent = std::exchange(other.mPercent, 0);
    std::memcpy(mSrcTile, other.mSrcTile, sizeof mSrcTile);
    std::memcpy(mDstTile, other.mDstTile, sizeof mDstTile);
    return *this;
}

int32_t ScaleJob::Setup(const ScaleGlobalOptions& options, ScaleParameterRecord* params, uint32_t processors,
                        uint16_t planeRuns) {
    End();
    if (!params) return STNG_FAIL(kScaleErrNullPointer);
    if (processors == 0) processors = options.multiThreaded ? ProcessorCount() : 1;
    ScaleHandle handle = 0;
    if (int32_t err = ScaleCreateWithProcessors(&handle, processors)) return err;
    // Stored before the next step that can fail, so End can destroy the job; mSetUp is still
    // false, so End skips ScaleFinish.
    mHandle = handle;
    MultipleThreadedScaleManager* job = ScaleHandleToManager(handle);
    if (!job) { // the handle was made just above
        End();
        return STNG_FAIL(kScaleErrInternal);
    }
    // Both calls must precede ScaleSetup, which picks the options and sizes the workers from the
    // plane count.
    job->UseOptions(options);
    job->UsePlaneRuns(planeRuns);
    if (int32_t err = ScaleSetup(handle, params)) {
        End();
        return err;
    }
    mSetUp = true;
    mDone = false;
    mPercent = 0;
    std::memcpy(mSrcTile, params->firstSrcTile, sizeof mSrcTile);
    std::memcpy(mDstTile, params->firstDstTile, sizeof mDstTile);
    return 0;
}

int32_t ScaleJob::Run(void* const* srcBuffers, const int32_t* srcRowBytes, void* const* dstBuffers,
                      const int32_t* dstRowBytes) {
    if (!mSetUp) return STNG_FAIL(kScaleErrBadHandle);
    if (mDone) return STNG_FAIL(kScaleErrInternal); // a run past the job's last tile
    ScaleRunRecord run;
    std::memset(&run, 0, sizeof run);
    run.size = sizeof run;
    run.srcBuffers = srcBuffers;
    run.srcRowBytes = srcRowBytes;
    run.dstBuffers = dstBuffers;
    run.dstRowBytes = dstRowBytes;
    run.runMode = 2;
    if (int32_t err = ScaleRun(mHandle, &run, 0)) {
        // No further run is accepted after a failure, but mSetUp stays true so that End still
        // finishes the job.
        mDone = true;
        return err;
    }
    std::memcpy(mSrcTile, run.nextSrcTile, sizeof mSrcTile);
    std::memcpy(mDstTile, run.nextDstTile, sizeof mDstTile);
    mPercent = run.percentDone;
    // With three untroubled tiles the percentage goes 33, 66, 100, and the last run also returns
    // zeroed rectangles.
    mDone = run.percentDone >= 100 || mSrcTile[2] <= 0 || mSrcTile[3] <= 0 || mDstTile[2] <= 0 ||
            mDstTile[3] <= 0;
    return 0;
}

int32_t ScaleJob::Run(const void* src, int32_t srcRowBytes, void* dst, int32_t dstRowBytes) {
    // Two entries each: a layout that looks past the colour buffer for an
    // extra plane finds none rather than reading past the list.
    void* srcBuffers[2] = {const_cast<void*>(src), nullptr};
    void* dstBuffers[2] = {dst, nullptr};
    const int32_t srcStrides[2] = {srcRowBytes, 0};
    const int32_t dstStrides[2] = {dstRowBytes, 0};
    return Run(srcBuffers, srcStrides, dstBuffers, dstStrides);
}

int32_t ScaleJob::RunWhole(const void* src, int32_t srcRowBytes, int32_t srcPixelBytes, void* dst,
                           int32_t dstRowBytes, int32_t dstPixelBytes) {
    if (!mSetUp) return STNG_FAIL(kScaleErrBadHandle);
    while (!mDone) {
        // Widening before the multiplication keeps large offsets intact: row 40000 at 60000 bytes
        // a row is 2.4 billion, beyond 32 bits.
        const auto* s = static_cast<const uint8_t*>(src) + ptrdiff_t(mSrcTile[1]) * srcRowBytes +
                        ptrdiff_t(mSrcTile[0]) * srcPixelBytes;
        auto* d = static_cast<uint8_t*>(dst) + ptrdiff_t(mDstTile[1]) * dstRowBytes +
                  ptrdiff_t(mDstTile[0]) * dstPixelBytes;
        if (int32_t err = Run(s, srcRowBytes, d, dstRowBytes)) return err;
    }
    return 0;
}

void ScaleJob::End() {
    if (mHandle) {
        // The calling order of the handle interface: a job that was set up is
        // finished before it is destroyed; one whose set-up failed is not.
        if (mSetUp) ScaleFinish(mHandle);
        ScaleDestroy(mHandle);
    }
    // Clearing the handle makes a second End, or the destructor after it, do nothing.
    mHandle = 0;
    mSetUp = false;
    mDone = true;
    mPercent = 0;
}

} // namespace stng
