#include "sxsimplebatchmgr.h"

#include <QMutexLocker>
#include <QTimer>
#include <QWidget>

#include <atomic>

#include "sxpluginwizard.h"
#include "sxsimplebatchjob.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

constexpr const char* kBatchMgrSource = "conduit/sxsimplebatchmgr";
// Files worked on at once: each job already spreads its rendering over the
// processors, so a few jobs keep them busy without holding many photos.
constexpr int32_t kJobThreads = 3;
// How often the run looks at the progress dialog's cancel button.
constexpr int kCancelPollMilliseconds = 100;

VXResult batchMgrLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, kBatchMgrSource, line);
    return err;
}

// The modules whose documents this product builds: the resize module's
// and the edit module's.
bool isBatchModule(const QString& pluginId) {
    return pluginId == QString::fromStdString(VXCFStringToStd(kVXKMFPluginIDGrowix)) ||
           pluginId == QString::fromStdString(VXCFStringToStd(kVXKMFPluginIDProcess));
}

} // namespace

SXSimpleBatchMgr* SXSimpleBatchMgr::instance() {
    static SXSimpleBatchMgr* mgr = new SXSimpleBatchMgr; // lives until the program ends
    return mgr;
}

SXSimpleBatchMgr::SXSimpleBatchMgr() = default;

SXSimpleBatchMgr::~SXSimpleBatchMgr() {
    cancel();
    if (mTaskMgr) {
        mTaskMgr->shutdown();
        mTaskMgr->Release();
    }
    for (SXSimpleBatchJob* job : mJobs)
        job->Release();
    if (mResult) mResult->Release();
}

VXResult SXSimpleBatchMgr::initialize(QWidget* window) {
    if (mResult && !mRunning) {
        mResult->Release();
        mResult = nullptr;
    }
    if (mInitialized) return kVXNoErr;
    mWindow = window;
    auto* taskMgr = new VXBackgroundTaskMgr();
    taskMgr->setThreads(kJobThreads);
    mClientId = taskMgr->makeClientID();
    const VXResult err = taskMgr->initialize();
    if (err) {
        taskMgr->Release();
        return batchMgrLogged(err, __LINE__);
    }
    mTaskMgr = taskMgr;
    mInitialized = true;
    return kVXNoErr;
}

int SXSimpleBatchMgr::pendingJobs() const {
    QMutexLocker lock(&mMutex);
    return mJobs.size();
}

VXResult SXSimpleBatchMgr::run(const QList<SXPluginWizardFileDesc*>& items, const QString& pluginId,
                               const QByteArray& settings, const SXConduitFileOptions& options,
                               SXSimpleBatchResult** result) {
    auto* made = new SXSimpleBatchResult();
    if (result) *result = made;
    if (items.isEmpty()) {
        if (!result) made->Release();
        return kVXNoErr;
    }
    if (!isBatchModule(pluginId)) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true))
            VXLogWithParams(kVXLogError, "SXSimpleBatchMgr", kVXErrNotSupported,
                            "SXSimpleBatchMgr::run: no batch for the module %s in this product",
                            pluginId.toUtf8().constData());
        if (!result) made->Release();
        return kVXErrNotSupported;
    }
    if (mRunning) {
        if (!result) made->Release();
        return batchMgrLogged(kVXErrBadArgument, __LINE__);
    }
    if (!mInitialized)
        if (VXResult err = initialize(mWindow)) {
            if (!result) made->Release();
            return err;
        }

    made->AddRef();
    if (mResult) mResult->Release();
    mResult = made;
    if (!result) made->Release();
    mRunning = true;
    mCancelled = false;
    mFinished = 0;

    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(mWindow, 0);
    progress->setTitle(QStringLiteral("Processing"));
    progress->setCancelButtonVisible(true);
    // The dialog shows the stage's text as its label (its title needs a
    // window manager to be seen): the run says what it does there too.
    progress->beginStage(0, QStringLiteral("Processing"), int(items.size()));

    VXResult queued = kVXNoErr;
    bool empty = false;
    {
        // Held while queueing: a job that finishes early waits in its
        // callback until every file is queued.
        QMutexLocker lock(&mMutex);
        mJobs.clear();
        for (int i = 0; i < items.size() && !queued; ++i)
            queued = addJob(i, items[i], pluginId, settings, options);
        empty = mJobs.isEmpty();
    }
    if (empty) progress->endProgress();

    // The dialog's cancel button cancels the batch.
    QTimer watch;
    watch.setInterval(kCancelPollMilliseconds);
    QObject::connect(&watch, &QTimer::timeout, this, [this, progress] {
        if (progress->cancelled() && !mCancelled) cancel();
    });
    watch.start();
    progress->runProgressIndeterminate(QStringLiteral("Processing"));
    watch.stop();
    progress->endProgress();

    mRunning = false;
    mResult->Release();
    mResult = nullptr;
    if (!queued && mCancelled) queued = kVXErrCancelled;
    return queued;
}

VXResult SXSimpleBatchMgr::addJob(int32_t index, SXPluginWizardFileDesc* item, const QString& pluginId,
                                  const QByteArray& settings, const SXConduitFileOptions& options) {
    if (!item) return batchMgrLogged(kVXErrNullObject, __LINE__);
    auto* job = new SXSimpleBatchJob(item->sourcePath.toString());
    job->setSourcePath(item->sourcePath);
    job->setOutputPath(item->outputPath);
    job->setPluginId(pluginId);
    job->setPhotoSettings(settings);
    job->setFileOptions(options);
    job->setIndex(index);
    job->setCompletion([this](SXSimpleBatchJob* finished) { onJobFinished(finished); });
    const int32_t id = mNextJobId++;
    const VXResult err = mTaskMgr->addTask(mClientId, job);
    if (err) {
        job->Release();
        return batchMgrLogged(err, __LINE__);
    }
    job->setJobId(id);
    if (SXSimpleBatchJob* old = mJobs.value(id)) old->Release();
    mJobs.insert(id, job); // the table's reference is the one made here
    return kVXNoErr;
}

void SXSimpleBatchMgr::onJobFinished(SXSimpleBatchJob* job) {
    bool last = false;
    {
        QMutexLocker lock(&mMutex);
        if (!job->hasErrors() && mResult) mResult->addPath(job->index(), job->resultPath());
        auto it = mJobs.find(job->jobId());
        if (it != mJobs.end() && it.value() == job) {
            mJobs.erase(it);
            job->Release();
            ++mFinished;
            TessolProgressMgr::sharedInstance()->updateStage(mFinished);
        }
        last = mJobs.isEmpty();
    }
    if (last) TessolProgressMgr::sharedInstance()->endProgress();
}

void SXSimpleBatchMgr::cancel() {
    QMutexLocker lock(&mMutex);
    mCancelled = true;
    // Waiting jobs are dropped unrun and running ones stop at their next
    // check; each still reaches onJobFinished, which ends the run's wait.
    if (mTaskMgr && mClientId) mTaskMgr->cancelClient(mClientId);
}

#include "moc_sxsimplebatchmgr.cpp"
