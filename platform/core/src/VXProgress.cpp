#include "vx/core/VXProgress.h"

#include <atomic>
#include <mutex>

#include "vx/core/VXLog.h"

struct VXProgress {
    std::atomic<int32_t> refs{1};
    std::atomic<bool> cancelled{false};
    std::mutex mutex; // guards the callback
    VXProgressCallback callback;
    VXProgressStageCallbacks stages; // guarded by mutex too
};

VXResult VXProgressCreate(VXProgress** outProgress) {
    if (!outProgress) return VX_LOG_EVENT(kVXErrNullObject);
    *outProgress = new VXProgress();
    return kVXNoErr;
}

VXProgress* VXProgressRetain(VXProgress* progress) {
    if (progress) progress->refs.fetch_add(1, std::memory_order_relaxed);
    return progress;
}

void VXProgressRelease(VXProgress* progress) {
    if (progress && progress->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete progress;
}

void VXProgressSetCB(VXProgress* progress, VXProgressCallback callback) {
    if (!progress) return;
    std::lock_guard<std::mutex> lock(progress->mutex);
    progress->callback = std::move(callback);
}

void VXProgressCancel(VXProgress* progress) {
    if (progress) progress->cancelled.store(true, std::memory_order_release);
}

bool VXProgressIsCancelled(const VXProgress* progress) {
    return progress && progress->cancelled.load(std::memory_order_acquire);
}

VXResult VXProgressCheck(VXProgress* progress) {
    if (!progress) return kVXNoErr;
    if (VXProgressIsCancelled(progress)) return kVXErrCancelled;
    VXProgressCallback callback;
    {
        std::lock_guard<std::mutex> lock(progress->mutex);
        callback = progress->callback;
    }
    // The callback runs unlocked: it may cancel or replace itself.
    if (callback && callback(progress) != kVXNoErr) VXProgressCancel(progress);
    return VXProgressIsCancelled(progress) ? kVXErrCancelled : kVXNoErr;
}

void VXProgressSetStageCB(VXProgress* progress, VXProgressStageCallbacks callbacks) {
    if (!progress) return;
    std::lock_guard<std::mutex> lock(progress->mutex);
    progress->stages = std::move(callbacks);
}

VXResult VXProgressDoProgressBeginStage(VXProgress* progress, const char* text, int64_t steps) {
    if (!progress) return kVXNoErr;
    std::function<void(const char*, int64_t)> begin;
    {
        std::lock_guard<std::mutex> lock(progress->mutex);
        begin = progress->stages.begin;
    }
    if (begin) begin(text ? text : "", steps);
    return VXProgressCheck(progress);
}

VXResult VXProgressDoProgressUpdateStage(VXProgress* progress, int64_t step) {
    if (!progress) return kVXNoErr;
    std::function<void(int64_t)> update;
    {
        std::lock_guard<std::mutex> lock(progress->mutex);
        update = progress->stages.update;
    }
    if (update) update(step);
    return VXProgressCheck(progress);
}

bool VXProgressGetCancel(VXProgress* progress) {
    return VXProgressCheck(progress) == kVXErrCancelled;
}
