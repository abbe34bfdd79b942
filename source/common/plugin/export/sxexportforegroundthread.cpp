/*
 * Walks an export job photo by photo and preset by preset, one runner per step, and turns the
 * outcomes into counts, result records, a user log and progress texts. SXExportRunSteps is the
 * shared core: it decides how many photos may be in work at once and then either loops on the
 * calling thread or hands over to runSideBySide. The foreground thread and the background task
 * differ in the hooks they pass in, which carry progress, cancel and remaining time back to them.
 * After the steps they call the manager's finishExport, except that an interrupted foreground run
 * skips it. Side by side, the counts, records and durations have no lock of their own; they are
 * touched during a step's finishing turn, which comes in run order.
 */
#include "sxexportforegroundthread.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QTextStream>
#include <QTimer>

#include <QBuffer>

#include <algorithm>
#include <atomic>
#include <memory>

#include "vx/core/VXThreads.h"
#include "vx/framework/VXQtThreads.h"
#include "sxexportrunner.h"
#include "sxexportsharpeningparams.h"
#include "sxexportwatermarkparams.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Pads with zeros to at least two digits but never cuts: 7 gives "07" and 125 stays "125", which
// lets minute counts run past 99.
QString twoDigits(int64_t v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// A null log is accepted and ignored, so callers need not check whether a user log could be made.
// A file is flushed after each line so that the text does not linger in Qt's buffer while a long
// step runs.
void writeLine(QIODevice* log, const QString& text) {
    if (!log) return;
    log->write(text.toUtf8());
    if (auto* file = qobject_cast<QFile*>(log)) file->flush();
}

} // namespace

QString SXExportElapsedText(int64_t ms) {
    // 36000000 ms is ten hours. Below that the minutes are not wrapped at 60: 5400000 ms (an hour
    // and a half) reads "90:00", while 36000000 reads "10:00:00".
    if (ms < 36000000) return QStringLiteral("%1:%2").arg(twoDigits(ms / 60000), twoDigits((ms / 1000) % 60));
    return QStringLiteral("%1:%2:%3")
        .arg(twoDigits(ms / 3600000), twoDigits((ms / 60000) % 60), twoDigits((ms / 1000) % 60));
}

QString SXExportRemainingText(int64_t r, QElapsedTimer* underMinute, const QString& previous) {
    // Zero means there is no estimate yet, so the last text stays instead of a false "almost
    // done".
    if (r <= 0) return previous;
    // Exactly 60000 ms already counts as under a minute; 61500 ms gives "(01:01 remaining)".
    if (r > 60000) {
        const int64_t seconds = (r / 1000) % 60;
        if (r < 36000000)
            return QStringLiteral("(%1:%2 remaining)").arg(twoDigits(r / 60000), twoDigits(seconds));
        return QStringLiteral("(%1:%2:%3 remaining)")
            .arg(twoDigits(r / 3600000), twoDigits((r / 60000) % 60), twoDigits(seconds));
    }
    // A QElapsedTimer is invalid until started, which marks the first estimate under a minute. It
    // is not restarted here, so the 70 seconds below count from that first estimate even if a
    // later one rises above a minute again.
    if (!underMinute->isValid()) {
        underMinute->start();
        return previous;
    }
    return underMinute->elapsed() <= 70000 ? QStringLiteral("(less than a minute remaining)")
                                           : QStringLiteral("(okay, it's taking longer than expected)");
}

// Example with three photos and two presets averaging 1000 and 3000 ms: after step (1, 0) photo 1
// adds 1000 + 3000 and photo 2 adds 4000, so 8000 ms are reported.
int64_t SXExportRemainingMs(SXExportJobData* job, const SXExportDurations& durations, int32_t photo,
                            int32_t preset) {
    if (!job || !job->mPhotoList) return 0;
    const int32_t photos = job->mPhotoList.get()->size();
    const int32_t presets = job->presetCount();
    std::vector<int64_t> averages(size_t(presets), 0);
    for (int32_t i = 0; i < presets; ++i) {
        auto found = durations.find(job->presetAt(i));
        // A preset without a successful step yet keeps the average 0. The estimate is therefore
        // low while the first photo is in work, and 0 when no step has succeeded.
        if (found == durations.end() || found->second.empty()) continue;
        int64_t sum = 0;
        for (int64_t d : found->second)
            sum += d;
        averages[size_t(i)] = sum / int64_t(found->second.size());
    }
    int64_t r = 0;
    // The photo just worked on starts at its current preset; later photos start again at preset 0.
    for (int32_t k = photo; k < photos; ++k)
        for (int32_t i = (k == photo ? preset : 0); i < presets; ++i)
            r += averages[size_t(i)];
    return r;
}

namespace {

// The files a run wrote, preset by preset in the order written.
QStringList writtenPaths(SXExportJobData* job, const SXExportResults& results) {
    QStringList paths;
    for (int32_t i = 0; job && i < job->presetCount(); ++i) {
        const auto found = results.find(job->presetAt(i));
        // A preset has no entry when the run stopped before its first step was recorded.
        if (found == results.end()) continue;
        for (const SXExportResult& r : found->second)
            if (!r.mSkipped && r.mResult == kVXNoErr && !r.mOutputPath.isEmpty())
                paths << r.mOutputPath.toString();
    }
    return paths;
}

} // namespace

// The answer is the smallest of three numbers: photos that fit in memory, processors and photos,
// but at least 1. Sizing goes by the single largest photo, so the count holds whichever photos
// happen to be in work together.
int32_t SXExportPhotosInFlight(SXExportJobData* job, int32_t processors, uint64_t availableBytes) {
    if (!job || !job->mPhotoList) return 1;
    SXExportPhotoList* list = job->mPhotoList.get();
    const int32_t photos = list->size();
    // With nothing to run in parallel the photos' files need not be opened to read their sizes.
    if (photos <= 1 || processors <= 1) return 1;
    // The largest photo: its pixels at 16 bits with transparency, held as
    // loaded and as rendered, and each preset's output twice (resized and
    // sharpened); an output written band by band a few bands (about 32 MB
    // each, see SXExportRunner::writeInBands), and when it is sharpened or
    // stamped the unsharp mask's copies of a band and a text drawn for the
    // whole output (about 260 MB more, measured on a 24000 x 16000 output).
    // A photo whose size cannot be read counts as 24 MP.
    constexpr uint64_t kSampleBytes = 4 * 2;
    constexpr uint64_t kBandedOutputBytes = uint64_t(128) << 20;
    constexpr uint64_t kBandedFinishingBytes = uint64_t(256) << 20;
    uint64_t largest = 0;
    for (int32_t k = 0; k < photos; ++k) {
        SXExportPhoto* photo = list->at(k);
        int64_t w = 0, h = 0;
        // Only grey and RGB pictures are written in bands (planBands):
        // others, or photos whose kind cannot be read, count whole.
        bool flatKind = false;
        // An open document is asked directly, since its bounds and layers are what will be
        // rendered; otherwise the size comes from the image file's information, without opening
        // the photo as a document.
        if (photo->mDoc) {
            const VXRect b = VXDocGetBounds(photo->mDoc);
            w = b.width;
            h = b.height;
            const int32_t cs = VXDocGetColorSpaceType(photo->mDoc);
            flatKind =
                (cs == kVXColorSpaceRGB || cs == kVXColorSpaceGray) && VXDocGetLayerCount(photo->mDoc) <= 1;
        } else {
            VXQtPath path;
            VXImageFormatImageInfo info;
            if (!photo->path(&path) && !path.isEmpty() &&
                VXImageFormatGetImageInfo(QFile::encodeName(path.toString()).constData(), &info) ==
                    kVXNoErr) {
                w = info.width;
                h = info.height;
                flatKind = info.colorSpace == kVXColorSpaceRGB || info.colorSpace == kVXColorSpaceGray;
            }
        }
        if (w <= 0 || h <= 0) {
            w = 6000;
            h = 4000;
        }
        uint64_t out = 0; // bytes
        for (int32_t i = 0; i < job->presetCount(); ++i) {
            // The output is taken at the photo's own size unless resizing is enabled and
            // targetSize succeeds. On failure the target is set back, so that nothing a failed
            // call left in it enters the sum.
            VXRect target{0, 0, int32_t(w), int32_t(h)};
            SXExportResizeParams* resize = job->presetAt(i)->resizeParams();
            if (resize->mEnabled &&
                resize->targetSize(VXRect{0, 0, int32_t(w), int32_t(h)}, &target) != kVXNoErr)
                target = VXRect{0, 0, int32_t(w), int32_t(h)};
            // The sides are widened to 64 bits before multiplying, because a large output's byte
            // count does not fit in 32 bits; the floor of 1 keeps a zero or negative side from
            // wrapping to a huge value.
            const uint64_t whole =
                2 * uint64_t(std::max(target.width, 1)) * uint64_t(std::max(target.height, 1)) * kSampleBytes;
            const bool banded = flatKind && SXExportRunner::presetWritesInBands(job->presetAt(i),
                                                                                target.width, target.height);
            SXExportParams2* preset = job->presetAt(i);
            const bool finished = preset->sharpeningParams()->mEnabled || preset->watermarkParams()->mEnabled;
            const uint64_t inBands = kBandedOutputBytes + (finished ? kBandedFinishingBytes : 0);
            // The largest preset counts, not the sum, because a worker writes a photo's presets
            // one after another. For a 6000 x 4000 output the whole is 384000000 bytes; in bands
            // it is 134217728 without finishing, but with finishing the band figure of 402653184
            // is larger, so the whole is used.
            out = std::max(out, banded ? std::min(whole, inBands) : whole);
        }
        largest = std::max(largest, 2 * uint64_t(w) * uint64_t(h) * kSampleBytes + out);
    }
    // Half of what is available, for the photos in flight; the rest stays
    // for the program and the system.
    const uint64_t budget = availableBytes / 2;
    // Example: a 6000 x 4000 photo written whole at its own size needs 384000000 bytes for the
    // source and as many for the output. With 16000000000 bytes available the budget is
    // 8000000000, and 10 such photos fit.
    const int64_t fit = largest > 0 ? int64_t(budget / largest) : photos;
    // The fit is 0 when one photo alone exceeds the budget; the clamp still lets that one run.
    return int32_t(std::clamp<int64_t>(std::min<int64_t>(fit, processors), 1, photos));
}

namespace {

// One step's outcome, kept until its turn to be counted.
struct StepOutcome {
    SXExportResult result;
    // A step that was kept from starting keeps these defaults and so looks like a success by its
    // code alone; account is told separately whether the step ran.
    VXResult err = kVXNoErr;
    bool fatal = false;
    int64_t ms = 0;
};

// The photos of the job side by side: each worker takes the next photo and
// writes it with every preset, one step after another; the steps name their
// files and finish in the run's order (SXExportStepTurns), so the names,
// the records, the user log and the progress are those of a run of one
// photo at a time. A fatal step or a cancel hands out no further photo and
// stops the steps in flight through their progress.
SXExportRunOutcome runSideBySide(SXExportJobData* job, VXProgress* progress, QIODevice* userLog,
                                 const SXExportRunHooks& hooks, SXExportResults* results, int32_t inFlight) {
    SXExportRunOutcome out;
    SXExportPhotoList* list = job->mPhotoList.get();
    const int32_t photos = list->size();
    const int32_t presets = job->presetCount();
    // One cache serves the runners of all workers. The photos are protected in it before the first
    // worker starts, so an early step already knows the sources of photos that come later.
    SXExportOwner<SXExportRunnerCache> cache(new SXExportRunnerCache(SXExportMgr::exportLogLevel()));
    for (int32_t k = 0; k < photos; ++k)
        SXExportRunner::protectSource(cache.get(), list->at(k));
    // The presets are read by every worker: their parts are made here, once.
    for (int32_t i = 0; i < presets; ++i) {
        SXExportParams2* preset = job->presetAt(i);
        preset->renameRules();
        preset->resizeParams();
        preset->watermarkParams();
        preset->sharpeningParams();
        // The thread count is written before the workers start, since from then on several of them
        // read the same preset. It marks the preset as changed only when the value really differs.
        if (preset->mThreads != hooks.threads) {
            preset->mThreads = hooks.threads;
            preset->mChanged = true;
        }
    }
    // Set during a finishing turn and read by the workers, both before a step and from within a
    // running one through its progress callback.
    std::atomic<bool> stop{false};
    SXExportStepTurns turns;
    SXExportDurations durations;
    // Photos are handed out in rising order. The lowest unfinished step therefore belongs to a
    // worker that waits for nobody, which keeps the turns moving.
    std::atomic<int32_t> nextPhoto{0};
    const int32_t total = photos * presets;
    // Runs on the worker whose step has its finishing turn.
    const auto account = [&](int32_t k, int32_t i, StepOutcome& step, const QByteArray& log, bool ran) {
        // After a stop only the files made whole before it still count (their
        // steps ran beside the one that stopped); the steps it stopped and
        // those it kept from starting are no part of the run.
        if ((out.fatal || out.interrupted) && (!ran || step.err)) return;
        // A file completed after the stop is logged, counted and recorded, but the hooks are not
        // called again, so the code and the flags of the first stop stand.
        const bool afterStop = out.fatal || out.interrupted;
        // The step's lines arrive in one piece during its turn, so those of photos written at the
        // same time do not mix.
        if (userLog && !log.isEmpty()) {
            userLog->write(log);
            if (auto* file = qobject_cast<QFile*>(userLog)) file->flush();
        }
        SXExportParams2* preset = job->presetAt(i);
        if (step.err) {
            ++out.failed;
        } else {
            // Failed steps are left out of the durations, since a step that broke off early would
            // pull the average down.
            durations[preset].push_back(step.ms);
            ++out.succeeded;
        }
        if (!step.err && step.result.mKeptExisting) ++out.kept;
        step.result.mResult = step.err;
        (*results)[preset].push_back(step.result);
        ++out.completed;
        if (afterStop) return;
        if (hooks.updateStage) {
            // Any code other than 0 ends the run, and a cancel is the one that is not logged as an
            // error. The return comes before the fatal check, so a step that is both leaves the
            // run marked as interrupted and not as fatal.
            const VXResult stage = hooks.updateStage(out.completed);
            if (stage) {
                if (stage != kVXErrCancelled) VX_LOG_EVENT(stage);
                out.result = stage;
                out.interrupted = true;
                stop = true;
                return;
            }
        }
        if (step.fatal) {
            VXLogUTF8("Export: Fatal error detected. Ending export.\n");
            out.fatal = true;
            stop = true;
        } else if (hooks.stepDone) {
            hooks.stepDone(durations, k, i);
        }
    };
    const auto worker = [&](int) {
        // The worker's own progress: the run's cancel, and the stop.
        VXProgressOwner stepProgress;
        VXProgressCreate(stepProgress.out());
        // The run's progress is checked from each worker's thread, so whatever its callback reads
        // must bear being read from several threads.
        VXProgressSetCB(stepProgress.get(), [&stop, progress](VXProgress*) {
            if (stop.load()) return VXResult(kVXErrCancelled);
            return progress ? VXProgressCheck(progress) : VXResult(kVXNoErr);
        });
        for (;;) {
            // Each index goes to exactly one worker. After a stop the loop still walks the
            // remaining photos, but their steps just take their turns, so no worker is left
            // waiting for an index that never comes.
            const int32_t k = nextPhoto.fetch_add(1);
            if (k >= photos) return;
            SXExportPhoto* photo = list->at(k);
            for (int32_t i = 0; i < presets; ++i) {
                // The step's place in the order of a run of one photo at a time: photo 2, preset 1
                // of 3 gives 2 * 3 + 1 = 7.
                const int64_t index = int64_t(k) * presets + i;
                StepOutcome step;
                // The runner logs into this buffer; account copies it to the user log when the
                // step's turn comes.
                QBuffer log;
                log.open(QIODevice::WriteOnly);
                // Read once, so that the whole step agrees on it. A stop that comes later reaches
                // the running step through stepProgress.
                const bool ran = !stop.load();
                if (ran) {
                    // The label waits for the naming turn, so labels are announced in the run's
                    // order even when a later photo was ready sooner.
                    if (i == 0 && hooks.photoBegun) {
                        turns.waitNaming(index);
                        hooks.photoBegun(
                            QStringLiteral("%1 %2/%3").arg(photo->displayName()).arg(k + 1).arg(photos));
                    }
                    // This step's own counter: its place in the run, which
                    // the rename rules then number in the run's order.
                    SXRenameEngine::SequenceCounter counter;
                    // Numbers start at 1, so index 7 becomes 8, the value the single counter of
                    // the serial loop would have at this step.
                    counter.current = int32_t(index) + 1;
                    counter.total = total;
                    QElapsedTimer timer;
                    timer.start();
                    SXExportRunner runner(&counter, cache.get());
                    runner.setTurns(&turns, index, k);
                    runner.setUserLog(userLog ? &log : nullptr);
                    runner.mLogLevel = SXExportMgr::exportLogLevel();
                    step.err = runner.exportPhoto(photo, job->presetAt(i), stepProgress.get(), &step.result);
                    step.fatal = runner.mFatalError;
                    step.ms = timer.elapsed();
                }
                // A step that did not run (after a stop) still takes its turns.
                turns.waitNaming(index);
                // Must be reached on every pass, whether the step ran, failed or was kept from
                // starting, because the steps behind it wait for this turn to end.
                turns.doneNaming(index);
                // Between waitFinishing and doneFinishing one step at a time calls account, in
                // index order. This is what protects out, durations, results and the user log;
                // moving the call outside the turn would make them race.
                turns.waitFinishing(index);
                account(k, i, step, log.data(), ran);
                turns.doneFinishing(index);
            }
            // Drops what the cache holds for photo k alone, as other photos are still in work. The
            // serial loop can clear it as a whole.
            cache.get()->clearOwner(k);
        }
    };
    // The workers hold references to the locals above, so out may be returned only once the last
    // of them has ended.
    VXThreads::runParts(inFlight, "export photos side by side", worker);
    return out;
}

} // namespace

namespace {
std::atomic<int32_t> gPhotosInFlightLimit{0};
} // namespace

void SXExportSetPhotosInFlightLimit(int32_t limit) {
    gPhotosInFlightLimit = std::max(limit, 0);
}

// The caller must pass a job with a photo list, since neither is checked here. The hooks may be
// empty, but side by side they are called on worker threads, so what they touch must allow that.
SXExportRunOutcome SXExportRunSteps(SXExportJobData* job, VXProgress* progress, QIODevice* userLog,
                                    const SXExportRunHooks& hooks, SXExportResults* results) {
    int32_t inFlight = hooks.photosInFlight > 0 ? hooks.photosInFlight
                                                : SXExportPhotosInFlight(job, VXProcessGetNumProcessors(),
                                                                         VXProcessGetAvailableMem());
    // The limit lowers a count given through the hooks as well as a chosen one, and never raises
    // either.
    if (const int32_t limit = gPhotosInFlightLimit.load(); limit > 0) inFlight = std::min(inFlight, limit);
    if (inFlight > 1 && job->mPhotoList.get()->size() > 1)
        return runSideBySide(job, progress, userLog, hooks, results, inFlight);
    SXExportRunOutcome out;
    SXExportPhotoList* list = job->mPhotoList.get();
    const int32_t photos = list->size();
    const int32_t presets = job->presetCount();
    SXExportOwner<SXExportRunnerCache> cache(new SXExportRunnerCache(SXExportMgr::exportLogLevel()));
    SXRenameEngine::SequenceCounter counter;
    counter.current = 1;
    counter.total = photos * presets;
    SXExportDurations durations;
    // Every photo of the run is kept from every step, whatever the names.
    for (int32_t k = 0; k < photos; ++k)
        SXExportRunner::protectSource(cache.get(), list->at(k));
    for (int32_t k = 0; k < photos && !out.fatal && !out.interrupted; ++k) {
        SXExportPhoto* photo = list->at(k);
        if (hooks.photoBegun)
            hooks.photoBegun(QStringLiteral("%1 %2/%3").arg(photo->displayName()).arg(k + 1).arg(photos));
        for (int32_t i = 0; i < presets && !out.fatal; ++i) {
            SXExportParams2* preset = job->presetAt(i);
            SXExportResult result;
            // Marked as changed only when the count differs, so later photos do not touch the
            // preset again.
            if (preset->mThreads != hooks.threads) {
                preset->mThreads = hooks.threads;
                preset->mChanged = true;
            }
            QElapsedTimer step;
            step.start();
            VXResult err = kVXNoErr;
            bool fatal = false;
            {
                SXExportRunner runner(&counter, cache.get());
                runner.setUserLog(userLog);
                runner.mLogLevel = SXExportMgr::exportLogLevel();
                err = runner.exportPhoto(photo, preset, progress, &result);
                // Copied out because the runner is gone when the block ends, before the step is
                // counted.
                fatal = runner.mFatalError;
            }
            if (err) {
                ++out.failed;
            } else {
                durations[preset].push_back(step.elapsed());
                ++out.succeeded;
            }
            if (!err && result.mKeptExisting) ++out.kept;
            result.mResult = err;
            (*results)[preset].push_back(result);
            ++out.completed;
            if (hooks.updateStage) {
                const VXResult stage = hooks.updateStage(out.completed);
                if (stage) {
                    if (stage != kVXErrCancelled) VX_LOG_EVENT(stage);
                    out.result = stage;
                    out.interrupted = true;
                    // Leaves the preset loop; the photo loop then ends on the interrupted flag.
                    break;
                }
            }
            // Moves on after a failed step too, so a photo's number depends on its place in the
            // run and not on what succeeded before it.
            ++counter.current;
            if (fatal) {
                VXLogUTF8("Export: Fatal error detected. Ending export.\n");
                out.fatal = true;
            } else if (hooks.stepDone) {
                hooks.stepDone(durations, k, i);
            }
        }
        cache.get()->clear();
    }
    return out;
}

// ---------------------------------------------------------------- foreground

VXResult SXExportForegroundThread::runWithProgress(SXExportJobData* job) {
    if (!job || !job->mPhotoList) return VX_LOG_EVENT(kVXErrBadArgument);
    mJobData = job;
    mStepCount = job->mPhotoList.get()->size() * job->presetCount();
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->setTitle(QStringLiteral("Starting Export"));
    progress->beginProgress(SXExportMgr::mainWindow(), 0);
    progress->setCancelEnabled(true);
    // One stage more than there are steps, so the bar is not full while the finishing actions
    // still run: ten steps end at 10 of 11.
    progress->beginStage(0, QString(), mStepCount + 1);
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer timer;
    timer.setInterval(1000);
    // The lambda refers to a local, so the timer must not fire after this method returns; it is a
    // local too and is stopped below.
    QObject::connect(&timer, &QTimer::timeout, [this, &elapsed] { updateTitle(elapsed.elapsed()); });
    timer.start();
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this)) progress->endProgress();
    progress->runProgressIndeterminate(QString());
    timer.stop();
    progress->endProgress();
    // Needed before mResult is read and mJobData is cleared: run() ends the progress first and
    // stores its code afterwards, so the dialog can close while the thread is still at work.
    wait();
    mJobData = nullptr;
    return mResult;
}

void SXExportForegroundThread::updateTitle(int64_t elapsedMs) {
    // The label and the remaining text are written by the hooks while the job runs, hence the
    // lock.
    QMutexLocker lock(&mMutex);
    mTitle = QStringLiteral("Exporting %1 %2").arg(SXExportElapsedText(elapsedMs), mRemainingText);
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->setTitle(mTitle);
    // The stage is begun again to show the current photo's label, and the count is then set again
    // from mCompletedCount.
    progress->beginStage(0, mPhotoLabel, mStepCount + 1);
    progress->updateStage(mCompletedCount.load());
}

QString SXExportForegroundThread::title() const {
    QMutexLocker lock(&mMutex);
    return mTitle;
}

void SXExportForegroundThread::run() {
    TessolProgressMgr* shared = TessolProgressMgr::sharedInstance();
    VXProgressOwner progress;
    VXProgressCreate(progress.out());
    // The dialog's cancel reaches the runner at its next check.
    VXProgressSetCB(progress.get(), [shared](VXProgress*) {
        return shared->cancelled() ? VXResult(kVXErrCancelled) : VXResult(kVXNoErr);
    });
    // May be null or something other than a file; mLogPath then stays as it was and writeLine
    // skips a null log.
    std::unique_ptr<QIODevice> log(SXExportMgr::createUserLog());
    if (auto* file = qobject_cast<QFile*>(log.get())) mLogPath = VXQtPath(file->fileName());
    VXLogUTF8(
        QStringLiteral("Export: User log at %1\n").arg(mLogPath.platformSpecificPath()).toUtf8().constData());
    writeLine(
        log.get(),
        QStringLiteral("Starting Export %1\n").arg(QDateTime::currentDateTime().toString(Qt::TextDate)));
    writeLine(log.get(), QStringLiteral("Exporting %1 photos with %2 presets\n")
                             .arg(mJobData->mPhotoList.get()->size())
                             .arg(mJobData->presetCount()));
    SXExportRunHooks hooks;
    hooks.threads = VXProcessGetNumProcessors();
    hooks.updateStage = [&](int32_t completed) {
        mCompletedCount = completed;
        shared->updateStage(completed);
        return shared->cancelled() || VXProgressIsCancelled(progress.get()) ? VXResult(kVXErrCancelled)
                                                                            : VXResult(kVXNoErr);
    };
    hooks.photoBegun = [&](const QString& label) {
        QMutexLocker lock(&mMutex);
        mPhotoLabel = label;
    };
    hooks.stepDone = [&](const SXExportDurations& durations, int32_t k, int32_t i) {
        // The estimate is worked out before the lock is taken, so the title update on the GUI
        // thread waits only for the text to change.
        const int64_t r = SXExportRemainingMs(mJobData, durations, k, i);
        QMutexLocker lock(&mMutex);
        mRemainingText = SXExportRemainingText(r, &mUnderMinuteTimer, mRemainingText);
    };
    SXExportResults results;
    const SXExportRunOutcome outcome = SXExportRunSteps(mJobData, progress.get(), log.get(), hooks, &results);
    mFailedCount = outcome.failed;
    mSucceededCount = outcome.succeeded;
    mKeptCount = outcome.kept;
    mWrittenPaths = writtenPaths(mJobData, results);
    VXResult code = outcome.result;
    // A fatal stop is not an interruption, so the files written before it still get their
    // finishing actions. Replacing code loses nothing, as outcome.result is set only together with
    // interrupted.
    if (!outcome.interrupted) {
        // A cancel stops everything: no finishing actions after one.
        code = SXExportMgr::finishExport(mJobData, results, progress.get());
        if (code && code != kVXErrCancelled) VX_LOG_EVENT(code);
        mFinished = true;
    }
    writeLine(log.get(),
              QStringLiteral("Ending Export %1\n").arg(QDateTime::currentDateTime().toString(Qt::TextDate)));
    // The log is closed before the progress ends and the waiting thread goes on.
    log.reset();
    shared->endProgress();
    mResult = code;
}

// ---------------------------------------------------------------- background

SXTaskMgrExportJob::SXTaskMgrExportJob(SXExportJobData* job) : VXBackgroundTask(QString()), mJobData(job) {
    // The job holds its own reference until the destructor, as the task can outlive the caller's
    // use of the job data.
    if (mJobData) mJobData->AddRef();
}

SXTaskMgrExportJob::~SXTaskMgrExportJob() {
    if (mJobData) mJobData->Release();
}

VXResult SXTaskMgrExportJob::prepare() {
    if (!mJobData || !mJobData->mPhotoList) return VX_LOG_EVENT(kVXErrNullObject);
    if (mJobData->mPhotoList.get()->size() == 0 || mJobData->presetCount() == 0)
        return VX_LOG_EVENT(kVXErrBadArgument);
    // Set here and not in run(), which divides by it to report progress and reports none while it
    // is 0.
    mStepCount = mJobData->mPhotoList.get()->size() * mJobData->presetCount();
    return kVXNoErr;
}

QString SXTaskMgrExportJob::statusText() const {
    QMutexLocker lock(&mStatusLock);
    return mStatusText;
}

VXQtPath SXTaskMgrExportJob::logPath() const {
    QMutexLocker lock(&mStatusLock);
    return mLogPath;
}

// Unlike the foreground title, the whole status text, elapsed time included, stays as it was when
// there is no estimate. The remaining text and its timer need no lock because the steps report one
// at a time; mStatusText does, as statusText() reads it from outside.
void SXTaskMgrExportJob::updateStatus(const SXExportDurations& durations, int64_t elapsedMs, int32_t photo,
                                      int32_t preset) {
    if (photo >= mJobData->mPhotoList.get()->size()) return;
    const int64_t r = SXExportRemainingMs(mJobData, durations, photo, preset);
    if (r <= 0) return;
    mRemainingText = SXExportRemainingText(r, &mUnderMinuteTimer, mRemainingText);
    QMutexLocker lock(&mStatusLock);
    mStatusText = QStringLiteral("Exporting %1 %2").arg(SXExportElapsedText(elapsedMs), mRemainingText);
}

VXResult SXTaskMgrExportJob::run() {
    VXProgressOwner progress;
    VXProgressCreate(progress.out());
    VXProgressSetCB(progress.get(), [this](VXProgress*) {
        return isCancelled() ? VXResult(kVXErrCancelled) : VXResult(kVXNoErr);
    });
    std::unique_ptr<QIODevice> log(SXExportMgr::createUserLog());
    if (auto* file = qobject_cast<QFile*>(log.get())) {
        QMutexLocker lock(&mStatusLock);
        mLogPath = VXQtPath(file->fileName());
    }
    writeLine(log.get(), QStringLiteral("Starting Background Export %1\n")
                             .arg(QDateTime::currentDateTime().toString(Qt::TextDate)));
    writeLine(log.get(), QStringLiteral("Exporting %1 photos with %2 presets\n")
                             .arg(mJobData->mPhotoList.get()->size())
                             .arg(mJobData->presetCount()));
    QElapsedTimer runTimer;
    runTimer.start();
    SXExportRunHooks hooks;
    // At least 1, because half of a single processor is 0 in whole numbers.
    hooks.threads = std::max(1, VXProcessGetNumProcessors() / 2);
    // In the background, half the processors for the photos side by side
    // too: the user goes on working meanwhile.
    hooks.photosInFlight = SXExportPhotosInFlight(mJobData, hooks.threads, VXProcessGetAvailableMem());
    hooks.updateStage = [&](int32_t completed) {
        // The share of steps done, failed ones included: 3 of 12 reports 0.25.
        if (mStepCount > 0) reportProgress(double(completed) / double(mStepCount));
        return isCancelled() ? VXResult(kVXErrCancelled) : VXResult(kVXNoErr);
    };
    hooks.stepDone = [&](const SXExportDurations& durations, int32_t k, int32_t i) {
        updateStatus(durations, runTimer.elapsed(), k, i);
    };
    SXExportResults results;
    const SXExportRunOutcome outcome = SXExportRunSteps(mJobData, progress.get(), log.get(), hooks, &results);
    mFailedCount = outcome.failed;
    mSucceededCount = outcome.succeeded;
    mKeptCount = outcome.kept;
    mWrittenPaths = writtenPaths(mJobData, results);
    writeLine(log.get(),
              QStringLiteral("Ending Export %1\n").arg(QDateTime::currentDateTime().toString(Qt::TextDate)));
    log.reset();
    // The files written before a cancel still get their finishing actions.
    VXProgressOwner finishing;
    // A fresh progress without the cancel callback: the run's own would go on answering cancelled
    // and stop the finishing actions after a cancel.
    VXProgressCreate(finishing.out());
    VXResult code = SXExportMgr::finishExport(mJobData, results, finishing.get());
    if (code && code != kVXErrCancelled) VX_LOG_EVENT(code);
    // The code that stopped the run outweighs that of the finishing actions, so a cancelled job
    // reports the cancel even when finishing went well.
    if (outcome.result) code = outcome.result;
    {
        QMutexLocker lock(&mStatusLock);
        mStatusText = outcome.failed > 0
                          ? QStringLiteral("Export finished with %1 errors").arg(outcome.failed)
                          : QStringLiteral("Export finished");
        // Replaces the text chosen above, so a cancelled run with failures reads as cancelled and
        // not as finished with errors.
        if (outcome.result == kVXErrCancelled) mStatusText = QStringLiteral("Export cancelled");
    }
    mJobResult = code;
    return code;
}

void SXTaskMgrExportJob::finished(VXResult result) {
    // A set onDone takes over completely: no report or note is shown and the user log is not
    // closed here.
    if (onDone) {
        onDone(this);
    } else {
        // Stays false unless the report is shown, and tells closeUserLog what the report answered.
        // A run that was cancelled without failures or kept files shows nothing.
        bool viewed = false;
        // A background run has no report of its own: the user is told here.
        if (mFailedCount.load() > 0 || mKeptCount.load() > 0)
            viewed = SXExportMgr::showExportReport(mSucceededCount.load(), mFailedCount.load(), logPath(),
                                                   mKeptCount.load());
        else if (result == kVXNoErr && mJobData && mJobData->mTellWhatWasWritten)
            SXExportMgr::showWrittenNote(mWrittenPaths);
        else if (result == kVXNoErr)
            SXExportMgr::showWrittenNotice(mWrittenPaths);
        // The report closed (or none was due): the log has served.
        SXExportMgr::closeUserLog(logPath(), viewed);
    }
    // Told last and on both paths, after this method has finished with the job's own fields.
    SXExportMgr::instance()->onBackgroundJobDone(this);
}

#include "moc_sxexportforegroundthread.cpp"
