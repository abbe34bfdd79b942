#pragma once
// The two ways an export job runs: SXExportForegroundThread while the user
// waits under the shared modal progress (title with elapsed and remaining
// time, the photo being written, a cancel button), and SXTaskMgrExportJob
// as a job of the background task manager while the user goes on working.
// Both walk every photo with every preset through SXExportRunSteps, one
// fresh runner a step, and end with the manager's finishing actions.

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "sxexportmgr.h"
#include "sxexportphoto.h"
#include "sxexportresult.h"
#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXQtPath.h"

// Milliseconds of each preset's successful steps.
using SXExportDurations = std::map<SXExportParams2*, std::vector<int64_t>>;

// What one pass over a job reports back.
struct SXExportRunOutcome {
    VXResult result = kVXNoErr;
    int32_t succeeded = 0;
    int32_t failed = 0;
    int32_t completed = 0;
    int32_t kept = 0;         // written under a free name so a photo of the run stays
    bool fatal = false;       // a destination ran out of space
    bool interrupted = false; // the stage update said stop (cancel)
};

// The loop both runs share. `updateStage` gets the steps done so far and
// answers 0 to go on; `stepDone` gets the durations and the indexes of the
// step just done; `photoBegun` the label of the photo about to be written;
// `threads` is set on each preset. Runners write to `userLog`.
struct SXExportRunHooks {
    std::function<VXResult(int32_t completed)> updateStage;
    std::function<void(const SXExportDurations& durations, int32_t photo, int32_t preset)> stepDone;
    std::function<void(const QString& label)> photoBegun;
    int32_t threads = 1;
    // Photos written side by side: 0 chooses from the processors and the
    // memory the photos need (SXExportPhotosInFlight), 1 one at a time.
    int32_t photosInFlight = 0;
};
// How many photos of a job to write side by side: one per processor, as
// far as the memory the largest of them takes while it is made (its pixels
// decoded, rendered and resized by the job's largest preset) fits in a
// share of the available memory; at least one, at most the photos.
int32_t SXExportPhotosInFlight(SXExportJobData* job, int32_t processors, uint64_t availableBytes);
// At most this many photos side by side in every run from now on (0: no
// limit but the processors and memory); for tests and the benchmark, which
// compare a run of one photo at a time with one side by side.
void SXExportSetPhotosInFlightLimit(int32_t limit);
SXExportRunOutcome SXExportRunSteps(SXExportJobData* job, VXProgress* progress, QIODevice* userLog,
                                    const SXExportRunHooks& hooks, SXExportResults* results);

// The remaining-time text for r milliseconds left: "(mm:ss remaining)",
// "(hh:mm:ss remaining)" from ten hours on; at a minute or less the
// under-a-minute texts once `underMinute` has run (started by the first
// such estimate, which keeps `previous`).
QString SXExportRemainingText(int64_t remainingMs, QElapsedTimer* underMinute, const QString& previous);
// "mm:ss", or "hh:mm:ss" from ten hours on.
QString SXExportElapsedText(int64_t elapsedMs);
// The milliseconds left after the step (photo, preset): the average of each
// preset's durations over the remaining pairs, the step just done included.
int64_t SXExportRemainingMs(SXExportJobData* job, const SXExportDurations& durations, int32_t photo,
                            int32_t preset);

class SXExportForegroundThread : public QThread {
    Q_OBJECT
public:
    SXExportForegroundThread() = default;

    // GUI thread: runs the job under the shared modal progress and answers
    // the run's code once the worker ended.
    VXResult runWithProgress(SXExportJobData* job);
    // GUI thread, once a second.
    void updateTitle(int64_t elapsedMs);
    QString title() const;

    VXResult mResult = kVXNoErr;
    int32_t mFailedCount = 0;
    int32_t mSucceededCount = 0;
    int32_t mKeptCount = 0;
    int32_t mStepCount = 0;
    std::atomic<int32_t> mCompletedCount{0};
    VXQtPath mLogPath;
    // The files the run wrote, in the order written.
    QStringList mWrittenPaths;
    // Whether the finishing actions ran (not after a cancel).
    bool mFinished = false;

protected:
    void run() override;

private:
    SXExportJobData* mJobData = nullptr; // borrowed for the run
    mutable QMutex mMutex;
    QString mRemainingText;
    QString mPhotoLabel;
    QString mTitle;
    QElapsedTimer mUnderMinuteTimer;
};

class SXTaskMgrExportJob : public VXBackgroundTask {
public:
    explicit SXTaskMgrExportJob(SXExportJobData* job);

    // 1026 without a job or photo list, 1005 without photos or presets.
    VXResult prepare();
    int32_t stepCount() const { return mStepCount; }
    VXResult run() override;
    void finished(VXResult result) override;

    // What the task manager shows, and what is kept after the end: the
    // failures and where the user log is.
    QString statusText() const;
    int32_t failedCount() const { return mFailedCount.load(); }
    int32_t succeededCount() const { return mSucceededCount.load(); }
    VXQtPath logPath() const;
    VXResult jobResult() const { return mJobResult.load(); }
    // Called on the owning thread once the job ended (tests and the
    // manager); the default tells the user about failures.
    std::function<void(SXTaskMgrExportJob* job)> onDone;

protected:
    ~SXTaskMgrExportJob() override;

private:
    void updateStatus(const SXExportDurations& durations, int64_t elapsedMs, int32_t photo, int32_t preset);

    SXExportJobData* mJobData = nullptr; // one reference
    int32_t mStepCount = 0;
    QString mRemainingText;
    QElapsedTimer mUnderMinuteTimer;
    mutable QMutex mStatusLock;
    QString mStatusText;
    VXQtPath mLogPath;
    std::atomic<int32_t> mFailedCount{0};
    std::atomic<int32_t> mSucceededCount{0};
    std::atomic<int32_t> mKeptCount{0};
    // The files the run wrote; read on the GUI thread once it finished.
    QStringList mWrittenPaths;
    std::atomic<VXResult> mJobResult{kVXNoErr};
};
