/*
 * Runs the search and the auto-mark pass on worker threads while the calling thread waits in a
 * modal progress. Each execute creates a command, gives it a progress tied to the dialog, starts
 * it through runModal, and reads its outcome only after the thread has ended. What the caller is
 * to keep gets a reference of its own before the command goes to the thread pool for deletion.
 * Within a search the steps are fixed: catalogue the folder if one is named, run the algorithm for
 * the mode, then score and mark the groups found.
 */
#include "brfindsimilarcmd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

#include <algorithm>
#include <cstdint>
#include <exception>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolProgressMgr.h"

#include "brfindsimilaralgorithm.h"
#include "brfindsimilaralgorithmcache.h"
#include "brfindsimilarautomark.h"
#include "brfindsimilarresults.h"

namespace {

// A core progress that reads the modal progress's cancel button and shows
// the stages the engine begins.
VXProgress* makeModalProgress() {
    // The caller owns the returned progress; the commands keep it in mProgress and release it in
    // their destructors, after the thread has ended.
    VXProgress* progress = nullptr;
    VXProgressCreate(&progress);
    TessolProgressMgr* mgr = TessolProgressMgr::sharedInstance();
    // Cancel is polled: the worker learns of the button only when the engine asks its progress,
    // and then receives kVXErrCancelled as a result code.
    VXProgressSetCB(progress, [mgr](VXProgress*) { return mgr->cancelled() ? kVXErrCancelled : kVXNoErr; });
    VXProgressStageCallbacks stages;
    stages.begin = [mgr](const char* text, int64_t steps) {
        // The dialog counts in int, so larger values are capped: 3,000,000,000 steps become
        // 2,147,483,647 instead of wrapping to a negative number.
        mgr->beginStage(0, QString::fromUtf8(text), int(std::min<int64_t>(steps, INT32_MAX)));
    };
    stages.update = [mgr](int64_t step) { mgr->updateStage(int(std::min<int64_t>(step, INT32_MAX))); };
    VXProgressSetStageCB(progress, std::move(stages));
    return progress;
}

// Waits in the modal progress for a command's thread.
void runModal(QThread* command) {
    // The stage loop runs on this thread until the worker's run calls endProgress. That call comes
    // from inside run, so the wait below is still needed before the command's members are read.
    TessolProgressMgr* mgr = TessolProgressMgr::sharedInstance();
    command->start(QThread::InheritPriority);
    mgr->runProgressIndeterminate(mgr->currentStageText());
    mgr->endProgress();
    command->wait();
    // Handles the events that queued up for this thread while it was blocked in the wait.
    QCoreApplication::processEvents();
}

// A cancel is the user's choice and not a failure, so it is passed on without a log entry.
VXResult cmdLogged(VXResult err) {
    return err == kVXNoErr || err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
}

} // namespace

// --- The search

BRFindSimilarCmd::BRFindSimilarCmd(const BRFindSimilarParams& params, const SXAutoMarkRuleList& rules)
    : mParams(params), mRules(rules) {}

BRFindSimilarCmd::~BRFindSimilarCmd() {
    // The thread uses all the members released below, so it has to end first; a QThread must also
    // not be destroyed while it runs.
    wait();
    if (mCache) mCache->Release();
    if (mAlgorithm) mAlgorithm->Release();
    if (mResults) mResults->Release();
    if (mProgress) VXProgressRelease(mProgress);
}

void BRFindSimilarCmd::setCache(BRFindSimilarAlgorithmCache* cache) {
    // The new reference is taken before the old one is dropped, so handing in the cache already
    // held cannot free it.
    if (cache) cache->AddRef();
    if (mCache) mCache->Release();
    mCache = cache;
}

VXResult BRFindSimilarCmd::execute(QWidget* parent, const BRFindSimilarParams& params,
                                   const SXAutoMarkRuleList& rules, BRFindSimilarAlgorithmCache** cache,
                                   BRFindSimilarResults** results) {
    auto* command = new BRFindSimilarCmd(params, rules);
    TessolProgressMgr* mgr = TessolProgressMgr::sharedInstance();
    mgr->beginProgress(parent, 0);
    mgr->setTitle(tr("Grouping Similar Photos"));
    // Tells a cache handed in from an empty slot; only an empty slot is filled after the run, so
    // the caller's own pointer is never replaced.
    const bool callerCache = cache && *cache;
    if (callerCache) command->setCache(*cache);
    command->mProgress = makeModalProgress();
    runModal(command);
    const VXResult result = command->mResult;
    if (cache && !callerCache && command->mCache) {
        // The command's destructor drops its own reference, so the caller needs this one. The
        // result code is not asked here: work analysed before a cancel can serve the next search.
        command->mCache->AddRef();
        *cache = command->mCache;
    }
    if (result == kVXNoErr && results && command->mResults) {
        command->mResults->AddRef();
        // Results the caller still held in the slot are released only when new ones replace them;
        // after a failed or cancelled run they stay.
        if (*results) (*results)->Release();
        *results = command->mResults;
    }
    // The pool may delete the command at once, so nothing may touch it after this line; that is
    // why the result was copied first.
    QThreadPool::globalInstance()->start(new DeleteTask(command));
    return result;
}

void BRFindSimilarCmd::run() {
    // The result is stored before the signal and before the dialog is ended, so whoever reacts to
    // either finds it set.
    mResult = search(mProgress);
    emit resultsAvailable();
    TessolProgressMgr::sharedInstance()->endProgress();
}

VXResult BRFindSimilarCmd::exploreFolder(VXProgress* progress) {
    VXProgressDoProgressBeginStage(progress, tr("Searching Folders...").toUtf8().constData(), 0);
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXQtPath path;
    if (VXResult err = catalog->pathFromKey(mParams.parent_key, &path)) return cmdLogged(err);
    // The keys found are dropped; the exploration is run for what it enters in the catalog, which
    // the algorithm works from afterwards.
    QList<VXExploreKey> found;
    const uint32_t options = mParams.search_recursive ? kVXExploreOptionRecursive : 0;
    return cmdLogged(catalog->explore(path, options, &found, progress));
}

VXResult BRFindSimilarCmd::search(VXProgress* progress) {
    mResult = kVXNoErr;
    // Without a valid folder key nothing is catalogued; if cataloguing fails or is cancelled, the
    // search ends before an algorithm is created.
    if (mParams.parent_key.isValid()) {
        if (VXResult err = exploreFolder(progress)) return cmdLogged(err);
    }
    // A second search on the same command replaces the algorithm of the first one.
    if (mAlgorithm) mAlgorithm->Release();
    mAlgorithm = nullptr;
    switch (mParams.algorithm) {
    case BRFindSimilarParams::kFindDuplicates:
        mAlgorithm = new BRFindSimilarDuplicatesAlgorithm();
        break;
    // These three modes share one algorithm class, which receives the mode with the parameters in
    // run.
    case BRFindSimilarParams::kSimilarAppearance:
    case BRFindSimilarParams::kGroupByTime:
    case BRFindSimilarParams::kGroupByLocation:
        mAlgorithm = new BRFindSimilarApproximateAlgorithm();
        break;
    default:
        return VX_LOG_EVENT(kVXErrNotSupported);
    }
    VXResult result = kVXNoErr;
    // An exception leaving a thread's body would end the program, so it is turned into a result
    // code here.
    try {
        result = mAlgorithm->run(mParams, progress, &mResults, &mCache);
    } catch (const std::exception& e) {
        VXLog("Sortelle: the search stopped: %s.\n", e.what());
        result = kVXErrUnknown;
    } catch (...) {
        result = kVXErrUnknown;
    }
    if (result) return cmdLogged(result);
    if (mResults) VXLog("Sortelle: Identified %d groups.\n", int(mResults->countGroups()));
    // An empty rule list, as when the settings are unavailable, leaves the results without scores
    // and marks.
    if (mResults && !mRules.isEmpty()) {
        QElapsedTimer timer;
        timer.start();
        VXProgressDoProgressBeginStage(
            progress,
            QCoreApplication::translate("QObject", "Selecting the best photos").toUtf8().constData(),
            mResults->countGroups());
        // The auto-mark result does not change the search's.
        applyAutoMarkRules(mResults, mParams.loggin_level, mRules, progress);
        if (mParams.loggin_level > 0)
            VXLog("Sortelle: Applying automark rules took %d ms.\n", int(timer.elapsed()));
    }
    return kVXNoErr;
}

// --- Auto-mark again

BRFindSimilarAutomarkCmd::BRFindSimilarAutomarkCmd(const BRFindSimilarParams& params,
                                                   const SXAutoMarkRuleList& rules,
                                                   BRFindSimilarResults* results)
    : mParams(params), mResults(results), mRules(rules) {
    // The command shares the caller's results and marks them in place; its reference keeps them
    // alive until the pool has deleted the command.
    if (mResults) mResults->AddRef();
}

BRFindSimilarAutomarkCmd::~BRFindSimilarAutomarkCmd() {
    wait();
    if (mResults) mResults->Release();
    if (mProgress) VXProgressRelease(mProgress);
}

VXResult BRFindSimilarAutomarkCmd::execute(QWidget* parent, const BRFindSimilarParams& params,
                                           const SXAutoMarkRuleList& rules, BRFindSimilarResults* results) {
    auto* command = new BRFindSimilarAutomarkCmd(params, rules, results);
    TessolProgressMgr* mgr = TessolProgressMgr::sharedInstance();
    mgr->beginProgress(parent, 0);
    mgr->setTitle(tr("Applying Auto Mark Rules"));
    command->mProgress = makeModalProgress();
    runModal(command);
    const VXResult result = command->mResult;
    QThreadPool::globalInstance()->start(new DeleteTask(command));
    return result;
}

VXResult BRFindSimilarAutomarkCmd::apply(VXProgress* progress) {
    // Nothing to score or no rule to score by counts as success, and no stage is begun.
    if (!mResults || mRules.isEmpty()) return kVXNoErr;
    QElapsedTimer timer;
    timer.start();
    VXProgressDoProgressBeginStage(
        progress, QCoreApplication::translate("QObject", "Selecting the best photos").toUtf8().constData(),
        mResults->countGroups());
    applyAutoMarkRules(mResults, mParams.loggin_level, mRules, progress);
    if (mParams.loggin_level > 0)
        VXLog("Sortelle: Applying automark rules took %d ms.\n", int(timer.elapsed()));
    return kVXNoErr;
}

void BRFindSimilarAutomarkCmd::run() {
    // The code of apply is not kept, so mResult stays at its initial 0 for execute to return.
    apply(mProgress);
    TessolProgressMgr::sharedInstance()->endProgress();
}
