/*
 * Runs a list of preview requests once and counts, across the process, how many batches are inside
 * their run. The run slot takes requests off the list and releases them one by one; leftovers are
 * released at its end or in the destructor. Controllers going away wait on gRunningChanged until
 * gRunning is 0 or their time is up.
 */
#include "brbrowsepreflighttaskbatch.h"

#include <QCoreApplication>

#include <condition_variable>
#include <mutex>

#include "brbrowsepreflightcontroller.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXPreviewSvcParams.h"

namespace {
// Batches of every controller inside their run; destructors of
// controllers wait on the condition for it to fall to 0.
std::mutex gRunningLock;
std::condition_variable gRunningChanged;
int32_t gRunning = 0;

void changeRunning(int32_t delta) {
    {
        std::lock_guard<std::mutex> guard(gRunningLock);
        gRunning += delta;
    }
    gRunningChanged.notify_all();
}
} // namespace

int32_t BRBrowsePreflightTaskBatch::runningBatches() {
    std::lock_guard<std::mutex> guard(gRunningLock);
    return gRunning;
}

bool BRBrowsePreflightController::waitForRunningBatches(int32_t boundMs) {
    std::unique_lock<std::mutex> guard(gRunningLock);
    // The predicate is tested before waiting and after a wake-up, so a count already at 0 returns
    // true at once and a spurious wake-up cannot end the wait early.
    return gRunningChanged.wait_for(guard, std::chrono::milliseconds(boundMs), [] { return gRunning == 0; });
}

BRBrowsePreflightTaskBatch::BRBrowsePreflightTaskBatch(VXPreviewSvc* previews) : mPreviews(previews) {
    if (mPreviews) mPreviews->AddRef();
}

BRBrowsePreflightTaskBatch::~BRBrowsePreflightTaskBatch() {
    // Requests never answered (the batch did not run, or was cancelled).
    for (VXPreviewSvcParams* task : mTasks)
        task->Release();
    if (mPreviews) mPreviews->Release();
}

void BRBrowsePreflightTaskBatch::addTask(VXPreviewSvcParams* task) {
    if (task) mTasks.append(task);
}

void BRBrowsePreflightTaskBatch::cancelPreflightTaskBatchSlot() {
    mCancelled.store(true);
}

void BRBrowsePreflightTaskBatch::runPreflightTaskBatchSlot() {
    VXPreviewSvc* previews = mPreviews;
    if (previews)
        previews->AddRef();
    else
        previews = VXPreviewSvc::sharedInstanceAddRef();
    // The count is taken up front because takeFirst shrinks the list: with three requests the loop
    // runs three times, while comparing i with the current size would stop after two.
    const int32_t n = int32_t(mTasks.size());
    int32_t queuedCount = 0;
    // A start that reaches a batch that has run already only reports 0.
    if (!mRan.exchange(true)) {
        if (!previews) return; // deleted when the thread finishes
        changeRunning(1);
        for (int32_t i = 0; i < n && !mCancelled.load(); ++i) {
            VXPreviewSvcParams* task = mTasks.takeFirst();
            VXPreviewSvcEntry* entry = previews->getPreviewCopy(task);
            if (task->queued()) ++queuedCount;
            if (entry) entry->Release();
            task->Release();
        }
        changeRunning(-1);
    }
    if (previews) previews->Release();
    emit finishedPreflightTaskBatchSignal(long(queuedCount));
    for (VXPreviewSvcParams* task : mTasks)
        task->Release();
    // Cleared so that the destructor, which deleteLater brings on, does not release the same
    // requests again.
    mTasks.clear();
    deleteLater();
}

#include "moc_brbrowsepreflighttaskbatch.cpp"
