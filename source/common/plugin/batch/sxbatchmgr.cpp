/*
 * Runs batch exports one at a time, split between a manager on the GUI thread, a reference-counted
 * job that the task queue's worker executes, and a host object that forwards to the application's
 * services. A start gathers the input files first. If a step needs the user, the first photo is
 * opened and each step's module, on being left, leads to the next; otherwise the job goes straight
 * to the queue. While the worker runs, the GUI thread sits in the modal progress loop until the
 * job's completion ends it. The current-job pointer doubles as the "batch is running" flag, so the
 * way out has to clear it before the user is sent back to a module.
 */
#include "sxbatchmgr.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "SXDoc.h"
#include "SXDocEditOptions.h"
#include "SXDocMgr.h"
#include "sxbatchcf.h"
#include "sxbatchentry.h"
#include "sxbatchparams.h"
#include "sxhostconfig.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// The manager's and the job's strings live in two translation contexts; a string moved from one
// helper to the other loses its existing translations and falls back to the source text.
QString mgrText(const char* text) {
    return QCoreApplication::translate("SXBatchMgr", text);
}

QString jobText(const char* text) {
    return QCoreApplication::translate("SXBatchJob", text);
}

// The shared modal progress as the job sees it.
class SharedProgress : public SXBatchProgress {
public:
    void beginStage(const QString& name, int32_t length) override {
        TessolProgressMgr::sharedInstance()->beginStage(0, name, length);
    }
    void setStageName(const QString& name) override {
        TessolProgressMgr::sharedInstance()->beginStage(0, name, 0);
    }
    void setTitle(const QString& title) override {
        TessolProgressMgr* pm = TessolProgressMgr::sharedInstance();
        // Called from the worker, so the change is queued to the dialog's own thread. The title is
        // captured by value because the caller's string may be gone when the lambda runs.
        QMetaObject::invokeMethod(
            pm, [pm, title] { pm->setTitle(title); }, Qt::QueuedConnection);
    }
    VXResult updateStage(int32_t value) override {
        TessolProgressMgr* pm = TessolProgressMgr::sharedInstance();
        // Loaders and steps check often; the dialog hears of new values only.
        if (mLast.exchange(value) != value) pm->updateStage(value);
        // Asked on each call, even when the value did not change, so a cancel is noticed in the
        // middle of a long file.
        return pm->cancelled() ? kVXErrCancelled : kVXNoErr;
    }

private:
    // Lies below the first value the job reports (doneCount starts at 1 and is sent less one,
    // giving 0), so that the first 0 still reaches the dialog.
    std::atomic<int32_t> mLast{-1};
};

// Built on first use and kept until the process ends; managers and jobs hold it as a plain pointer
// and never free it.
SXBatchMgrHost* applicationHost() {
    static SXBatchMgrHost host;
    return &host;
}

} // namespace

// --- The application's answers ---------------------------------------------------------

QString SXBatchMgrHost::currentPluginID() {
    return SXPluginMgr::instance()->currentPluginID();
}

QString SXBatchMgrHost::startPluginID() {
    return SXHostConfig::sharedInstance()->homePluginID();
}

bool SXBatchMgrHost::switchToPlugin(SXPluginSwitchInfo& info) {
    return SXPluginMgr::instance()->switchToPlugin(info);
}

void SXBatchMgrHost::updatePluginButtons(bool enable) {
    SXPluginMgr::instance()->updatePluginButtons(enable, -1);
}

void SXBatchMgrHost::endEditSession(int32_t exitMode) {
    SXPluginMgr::instance()->endEditSession(KMFExitMode(exitMode), false);
}

int SXBatchMgrHost::loadDocs(SXOpenInfo& request) {
    return SXPluginMgr::instance()->docs()->loadDocs(request);
}

// A missing document manager and a missing target document give the same answer, false, and change
// nothing.
bool SXBatchMgrHost::closeTargetDocument() {
    SXDocMgr* docs = SXDocMgr::instance();
    SXDoc* target = docs ? docs->targetDocument() : nullptr;
    if (!target) return false;
    target->setDocState(0);
    docs->closeCurrentDoc();
    return true;
}

void SXBatchMgrHost::pausePreviews() {
    if (VXPreviewSvc* svc = VXPreviewSvc::sharedInstance()) svc->pause();
}

void SXBatchMgrHost::resumePreviews() {
    if (VXPreviewSvc* svc = VXPreviewSvc::sharedInstance()) svc->resume();
}

bool SXBatchMgrHost::showFilesWhenDoneSetting() {
    return SXSettings::sharedInstance()->batchShowFilesWhenDone();
}

void SXBatchMgrHost::openFolder(const VXQtPath& folder) {
    SXUtils::openFolder(folder.toString());
}

void SXBatchMgrHost::showInExplorer(const VXQtPath& file) {
    SXUtils::showInExplorer(file.toString());
}

void SXBatchMgrHost::showLogFile() {
    SXUtils::showLogFile();
}

// One object serves every job. Jobs keep only a raw pointer to it, so it has to outlive them.
SXBatchProgress* SXBatchMgrHost::outerProgress() {
    static SharedProgress progress;
    return &progress;
}

SXBatchModules* SXBatchMgrHost::modules() {
    return SXBatchModules::application();
}

// --- SXBatchJob ------------------------------------------------------------------------

SXBatchJob::SXBatchJob(SXBatchParams* params) {
    setParams(params);
    VXProgressCreate(&mInnerProgress);
    // The job outlives every use of its progress: the processor's calls end
    // before Run returns.
    VXProgressSetCB(mInnerProgress, [this](VXProgress* progress) { return progressCallback(progress); });
}

// Reached through Release only, since the destructor is protected. The callback captures this job,
// so it is emptied before the progress is released: another holder of the progress could otherwise
// call into a destroyed job.
SXBatchJob::~SXBatchJob() {
    setParams(nullptr);
    setFileTree(nullptr);
    if (mInnerProgress) {
        VXProgressSetCB(mInnerProgress, {});
        VXProgressRelease(mInnerProgress);
    }
}

// The new object is retained before the old one is released. Setting the same object again then
// goes from one reference to two and back to one, where the other order could destroy it in
// between. The caller keeps its own reference and has to release it.
void SXBatchJob::setParams(SXBatchParams* params) {
    if (params) params->AddRef();
    if (mParams) mParams->Release();
    mParams = params;
}

// Same order as in setParams, for the same reason. firstFile is not reset here, although runStep
// took it from the tree without a reference.
void SXBatchJob::setFileTree(SXBatchEntry* tree) {
    if (tree) tree->AddRef();
    if (mFileTree) mFileTree->Release();
    mFileTree = tree;
}

// Needs the host set beforehand, because the current module is noted here, before any step
// switches away from it; finishBatch returns the user there. On an error the tree, the count and
// the module id stay as they were.
VXResult SXBatchJob::prepare(const QList<VXPhotoLocation*>& items) {
    if (!mParams) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    SXBatchEntry* root = nullptr;
    int32_t count = 0;
    const VXResult err = mParams->gatherInputFiles(items, &root, &count);
    if (err) return err;
    setFileTree(root);
    // gatherInputFiles hands over a reference; setFileTree has taken its own, so this one is given
    // back.
    if (root) root->Release();
    fileCount = count;
    pluginId = mHost ? mHost->currentPluginID() : QString();
    return kVXNoErr;
}

// Answers 0 when there are no parameters, no steps, or no step with a positive value, and
// startBatch then skips the walk through the modules. Steps holding 0, 2 and 0 give 2, so a single
// step for the user is enough to start the walk.
int32_t SXBatchJob::maxEditStep() const {
    int32_t most = 0;
    if (mParams)
        for (SXBatchStep* step : mParams->steps())
            most = std::max(most, step->editStep);
    return most;
}

// Switches to the module of one step. Only step 0 opens a photo; later steps work on the document
// already open. False means a bad index, no parameters or host, or a first photo that did not
// load. A batch without files opens nothing and still answers true.
bool SXBatchJob::runStep(int32_t index) {
    if (!mParams || index < 0 || index >= mParams->steps().size() || !mHost) return false;
    SXBatchStep* step = mParams->steps().at(index);
    SXPluginSwitchInfo info(step->pluginId);
    info.setPreset(step->preset());
    bool opened = true;
    if (index == 0) {
        firstFile = mFileTree ? mFileTree->firstFile() : nullptr;
        if (firstFile) {
            auto* request = new SXOpenInfo(firstFile->fullPath());
            request->mode = 1;
            opened = mHost->loadDocs(*request) > 0;
            request->Release();
        }
    }
    // A step the user does not set is applied at once by its module.
    if (step->editStep == 0) info.batch = true;
    mHost->switchToPlugin(info);
    return opened;
}

// Polled during processing, and the place where both ways of canceling meet: the dialog's button,
// seen through the outer progress, and the canceled flag set by cancelBatch. Whatever error the
// outer progress answers is turned into a cancel.
VXResult SXBatchJob::progressCallback(VXProgress*) {
    // doneCount runs one ahead of the finished files: after three files it stands at 4 and 3 is
    // reported.
    const VXResult answer = mOuterProgress ? mOuterProgress->updateStage(doneCount - 1) : kVXNoErr;
    if (answer == kVXNoErr) return canceled ? kVXErrCancelled : kVXNoErr;
    // exchange returns the old value, so only the first caller to see the cancel changes the stage
    // and the title, even if several threads poll at once.
    if (!canceled.exchange(true) && mOuterProgress) {
        mOuterProgress->beginStage(jobText("Canceling..."), 0);
        mOuterProgress->setTitle(QString());
    }
    return kVXErrCancelled;
}

// Executes on the queue's worker while the GUI thread waits in the progress loop. Anything here
// that touches the desktop is therefore queued to the application's thread.
VXResult SXBatchJob::Run() {
    if (!mParams) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    const VXQtPath output = mParams->outputFolder();
    SXBatchFolderProcessor processor;
    processor.setModules(mHost ? mHost->modules() : nullptr);
    if (mOuterProgress) mOuterProgress->beginStage(jobText("Loading..."), fileCount);
    // Null unless the steps were walked first, as only runStep sets firstFile.
    processor.setOpenDocEntry(firstFile);
    processor.setProgress(mInnerProgress);
    processor.totalFiles = fileCount;
    processor.setRenderFlag(renderFlag);
    // The job's own counters follow the processor's, file by file: the
    // progress and the report read them.
    processor.setFileDoneCallback([this](SXBatchEntry*, VXResult status) {
        // A canceled file counts neither as done nor as failed, so a cancel alone does not bring
        // up the report.
        if (status == kVXNoErr)
            ++doneCount;
        else if (status != kVXErrCancelled)
            ++errorCount;
    });
    VXResult status = kVXNoErr;
    // A cancel that came before the worker got this far skips the processing altogether.
    if (canceled)
        status = kVXErrCancelled;
    else if (mFileTree)
        status = processor.processFolder(mParams, mFileTree, output, mOuterProgress);
    // A cancel is the user's choice and is kept out of the error log.
    if (status && status != kVXErrCancelled) VXLogEvent(status, __FILE__, __LINE__);
    runStatus = status;
    // The counters of files the processor finished without a callback (the
    // open document without a target) are the processor's.
    doneCount = processor.doneCount.load();
    errorCount = processor.errorCount.load();
    keptCount = processor.keptCount.load();
    if (mParams->showFilesWhenDone && !processor.savedPaths.isEmpty() && mHost) {
        const VXQtPath first = processor.savedPaths.first();
        // The host is captured instead of this job: the queued call may run after the job has been
        // released. The path is copied for the same reason.
        SXBatchMgrHost* host = mHost;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [host, first] { host->showInExplorer(first); }, Qt::QueuedConnection);
    }
    if (SXBatchResultRecord* record = mParams->resultRecord())
        record->set(processor.savedPaths, status, processor.errorCount, processor.doneCount - 1);
    return status;
}

// Still on the worker when the queue calls it there; jobFinished takes care of the thread change.
// The result is ignored because Run has stored it in runStatus.
void SXBatchJob::Finished(VXResult) {
    if (mMgr) mMgr->jobFinished(this);
}

void SXBatchJob::restoreEditOptions() {
    // Nothing in this product sets the path; were it set, it would be written
    // back into the shared edit options here.
    editOptionsPath = VXQtPath();
}

// --- SXBatchMgr ------------------------------------------------------------------------

SXBatchMgr* SXBatchMgr::instance() {
    // Not deleted here, so the shared manager's destructor does not run at exit; the destructor
    // matters for separately created managers.
    static SXBatchMgr* mgr = new SXBatchMgr();
    return mgr;
}

SXBatchMgr::SXBatchMgr() : mHost(applicationHost()) {
    // The queued connection made in connectSteps stores a copy of the signal's argument, for which
    // Qt has to know the type under this name.
    qRegisterMetaType<SXPluginDeactivateInfo>("SXPluginDeactivateInfo");
}

// The order matters: first no step can arrive any more, then the queue is stopped, and only after
// that is the job's reference given up.
SXBatchMgr::~SXBatchMgr() {
    connectSteps(false);
    mTaskQueue.Stop();
    if (mCurrentJob) mCurrentJob->Release();
}

// A running job keeps the host it was given in startBatch, so a change here applies in full only
// from the next batch on.
void SXBatchMgr::setHost(SXBatchMgrHost* host) {
    mHost = host ? host : applicationHost();
}

// The queue is created once; a later call only resets the state of a batch. A current job is
// dropped without batchComplete, so call this between batches.
VXResult SXBatchMgr::initialize() {
    if (!mQueueReady) {
        if (VXResult err = mTaskQueue.Initialize("BatchMgr", 10, 1))
            return VXLogEvent(err, __FILE__, __LINE__);
        mQueueReady = true;
    }
    mStepIndex = 0;
    mProgressParent = nullptr;
    mCloseDocWhenDone = false;
    if (mCurrentJob) mCurrentJob->Release();
    mCurrentJob = nullptr;
    return kVXNoErr;
}

// mStepsActive guards against connecting twice, which would deliver each deactivation twice and
// advance the step index by two. The connection is queued so that the slot, which may switch
// modules again, runs after the module manager has finished emitting.
void SXBatchMgr::connectSteps(bool on) {
    SXPluginMgr* plugins = SXPluginMgr::instance();
    if (on && !mStepsActive) {
        connect(plugins, &SXPluginMgr::pluginDeactivated, this, &SXBatchMgr::pluginDeactivated,
                Qt::QueuedConnection);
    } else if (!on && mStepsActive) {
        disconnect(plugins, &SXPluginMgr::pluginDeactivated, this, &SXBatchMgr::pluginDeactivated);
    }
    mStepsActive = on;
}

// Every path out releases the reference taken over from the caller. When there is nothing to do
// the answer is kVXNoErr and batchComplete is not emitted, so a caller cannot wait for the signal
// in that case.
VXResult SXBatchMgr::startBatch(SXBatchJob* job) {
    if (!job) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    SXBatchParams* params = job->params();
    SXBatchSource* source = params ? params->source() : nullptr;
    if (!params || mCurrentJob) {
        job->Release();
        // One batch at a time: a second one while the first runs is busy.
        return params ? kSXBatchErrBusy : VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    }
    // Manager and host go in before prepare, which asks the host for the current module.
    job->setManager(this);
    job->setHost(mHost);
    const QList<VXPhotoLocation*> items = source ? source->items() : QList<VXPhotoLocation*>();
    if (VXResult err = job->prepare(items)) {
        job->Release();
        return err;
    }
    // An open document is work enough: without files the batch goes on if the source has a
    // document that is not to be ignored.
    const bool hasDoc = source && ((source->hostDoc && !source->ignoreHostDoc) || source->appDoc());
    if (job->fileCount == 0 && !hasDoc) {
        job->Release();
        return kVXNoErr;
    }
    // The manager gets a reference of its own. finishBatch may release it within the calls below,
    // and the caller's reference keeps the job alive for the restoreEditOptions call and the final
    // Release.
    job->AddRef();
    mCurrentJob = job;
    // All early returns lie above, so each pause is matched by the resume at the end. The buttons
    // come back in finishBatch or in the busy branch.
    mHost->pausePreviews();
    mHost->updatePluginButtons(false);
    VXResult result = kVXNoErr;
    if (job->maxEditStep() == 0) {
        if (TessolProgressMgr::sharedInstance()->progressRunning()) {
            // Another progress owns the modal loop: the batch does not run,
            // the caller learns why and the buttons come back.
            mCurrentJob->Release();
            mCurrentJob = nullptr;
            mHost->updatePluginButtons(true);
            result = kSXBatchErrBusy;
        } else {
            // Returns only after the modal loop has ended and finishBatch has run; mCurrentJob is
            // null again by then.
            runBatch();
            job->restoreEditOptions();
        }
    } else {
        mStepIndex = 0;
        // Connected before the first switch, so that no deactivation caused by it is missed.
        connectSteps(true);
        if (job->runStep(mStepIndex)) {
            // The steps' photo was opened for this batch, so finishBatch is told to close it.
            mCloseDocWhenDone = true;
        } else {
            connectSteps(false);
            finishBatch(true);
        }
        job->restoreEditOptions();
    }
    job->Release();
    mHost->resumePreviews();
    // A first step that could not open its photo still answers kVXNoErr here; listeners learn of
    // it through batchComplete(true).
    return result;
}

// Moves the walk forward when the user leaves a step's module. With two steps, the first call
// raises the index to 1 and opens step 1; the second raises it to 2, the list is used up and the
// export starts.
void SXBatchMgr::pluginDeactivated(SXPluginDeactivateInfo info) {
    // A call posted before the disconnect can still be delivered after it, so the state is checked
    // again.
    if (!mStepsActive || !mCurrentJob) return;
    if (info.exitMode == kKMFExitCancel) {
        connectSteps(false);
        finishBatch(true);
        return;
    }
    SXBatchParams* params = mCurrentJob->params();
    if (!params || mStepIndex >= params->steps().size()) return;
    SXBatchStep* step = params->steps().at(mStepIndex);
    // Other modules' deactivations are passed over. If the batch starts in module A and step 0
    // belongs to B, the switch itself makes A report first, and that must not count as a finished
    // step.
    if (info.pluginID != step->pluginId) return;
    // Only steps set by the user take over the preset the module was left with; the others keep
    // the one from the description.
    if (step->editStep != 0 && info.preset()) step->setPreset(info.preset());
    ++mStepIndex;
    if (mStepIndex < params->steps().size()) {
        mCurrentJob->runStep(mStepIndex);
        return;
    }
    // Must precede runBatch: finishBatch switches modules at the end, and that deactivation is no
    // longer a step.
    connectSteps(false);
    runBatch();
}

// Pushes the job and blocks in the modal loop until it is finished. The dialog's delay is set to 0
// for the run and put back afterwards, since other users share the same progress object.
void SXBatchMgr::runBatch() {
    SXBatchJob* job = mCurrentJob;
    if (!job) return;
    TessolProgressMgr* pm = TessolProgressMgr::sharedInstance();
    const int delay = pm->delay();
    if (!mProgressParent) mProgressParent = TessolMainWindow::activeWindow();
    pm->beginProgress(mProgressParent, 0);
    pm->setDelay(0);
    pm->setTitle(mgrText("Export"));
    job->setOuterProgress(mHost->outerProgress());
    bool pushed = false;
    if (VXResult err = mTaskQueue.Push(job)) {
        VXLogEvent(err, __FILE__, __LINE__);
        // No job will arrive to end the progress, so it is ended here before the loop below is
        // entered.
        pm->endProgress();
    } else {
        pushed = true;
    }
    pm->runProgressIndeterminate(QString());
    const bool canceled = pm->cancelled();
    pm->endProgress();
    pm->setDelay(delay);
    if (!pushed) {
        finishBatch(true);
        return;
    }
    // The job is still held at this point; finishBatch, which releases it, has to stay the last
    // step.
    showExportReport(job);
    SXBatchParams* params = job->params();
    if (mHost->showFilesWhenDoneSetting()) {
        const VXQtPath folder = params->destMode == 0 ? params->destPath : params->sourcePath;
        if (!folder.isEmpty()) mHost->openFolder(folder);
    }
    bool flag = canceled || job->canceled;
    // The flag is not only about canceling: a quiet run reports true as well unless destMode is 2.
    // An undisturbed quiet run with destMode 0 therefore ends in batchComplete(true).
    if (!flag && params->quiet && params->destMode != 2) flag = true;
    finishBatch(flag);
}

void SXBatchMgr::jobFinished(SXBatchJob*) {
    // On the GUI thread the call is made directly, because a blocking queued call to one's own
    // thread would never return. From the worker it blocks until the GUI thread, busy in the
    // progress loop, has handled it.
    if (QThread::currentThread() == thread() || !QCoreApplication::instance()) {
        endProgress();
        return;
    }
    // The job's counters are final before the GUI thread leaves its loop.
    QMetaObject::invokeMethod(
        this, [this] { endProgress(); }, Qt::BlockingQueuedConnection);
}

void SXBatchMgr::endProgress() {
    TessolProgressMgr::sharedInstance()->endProgress();
}

// During an export the flag is enough, as the worker polls it in progressCallback. During the
// steps no worker is running, so the edit session is ended with a cancel, which comes back through
// pluginDeactivated and finishes the batch.
void SXBatchMgr::cancelBatch() {
    if (!mCurrentJob) return;
    mCurrentJob->canceled = true;
    if (mStepsActive) mHost->endEditSession(kKMFExitCancel);
}

void SXBatchMgr::showExportReport(SXBatchJob* job) {
    SXBatchParams* params = job->params();
    if (!params || params->quiet || (job->errorCount <= 0 && job->keptCount <= 0)) return;
    TessolMessageBox box(TessolMainWindow::activeWindow());
    box.setWindowTitle(mgrText("Export Report"));
    box.setIcon(QMessageBox::Warning);
    // The counter starts at 1, so five saved photos leave it at 6 and the report says 5.
    const QString text = SXUtils::exportReportText(job->doneCount - 1, job->errorCount, job->keptCount,
                                                   QStringLiteral("batch"));
    box.setText(text);
    box.addButton(mgrText("Close"), QMessageBox::AcceptRole);
    QPushButton* showLog = box.addButton(mgrText("Show Log"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == showLog) mHost->showLogFile();
}

// Common end of every batch that got going. The job's reference, the document and the buttons are
// settled before the signal is sent.
void SXBatchMgr::finishBatch(bool flag) {
    QString id = mHost->currentPluginID();
    // Without a current module the user goes to the start module, except after a quiet batch,
    // which then leaves things as they are unless the job noted a module.
    if (id.isEmpty() && (!mCurrentJob || !mCurrentJob->params() || !mCurrentJob->params()->quiet))
        id = mHost->startPluginID();
    if (mCurrentJob) {
        // Copied out of the job before the Release below can destroy it. The module noted at the
        // start wins over the one that is current now.
        const QString target = mCurrentJob->pluginId.isEmpty() ? id : mCurrentJob->pluginId;
        if (mCloseDocWhenDone) mHost->closeTargetDocument();
        mCloseDocWhenDone = false;
        mCurrentJob->Release();
        // Cleared before the switch, because SXBatchRunState reports a running batch for as long
        // as this pointer is set.
        mCurrentJob = nullptr;
        if (!target.isEmpty()) {
            SXPluginSwitchInfo info(target);
            mHost->switchToPlugin(info);
        }
    } else if (!id.isEmpty()) {
        SXPluginSwitchInfo info(id);
        mHost->switchToPlugin(info);
    }
    mHost->updatePluginButtons(true);
    // Comes last, so a listener may start the next batch right away: mCurrentJob is already null.
    emit batchComplete(flag);
}

VXResult SXBatchMgr::startBatchFromDescription(const QByteArray& xml, const QStringList& items,
                                               SXBatchResultRecord* record) {
    // The description is outside input: one that holds no dictionary is
    // refused rather than run with defaults.
    CFRef<CFDictionaryRef> dict(SXBatchCF::dictionaryFromXML(xml));
    if (!dict) {
        VXLogWithParams(0, "Batch", kVXErrBadArgument, "(Batch) The batch description could not be read.");
        if (record) record->setReason(QStringLiteral("the description could not be read"));
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    }
    // Refused whole before any file is touched: read as it stands, a wrong
    // type would run with 0 in its place and an unknown step would save the
    // photos without it.
    SXBatchModules* modules = mHost ? mHost->modules() : nullptr;
    if (!modules) modules = SXBatchModules::application();
    QString reason;
    // The edit step's id is accepted without asking the modules; all others must be found among
    // them.
    const auto known = [modules](const QString& id) {
        QString name;
        return id == SXBatchEditPluginID() || modules->findModule(id, &name);
    };
    if (VXResult err = SXBatchParams::checkDictionary(dict.get(), known, &reason)) {
        if (record) record->setReason(reason);
        return err;
    }
    auto* params = new SXBatchParams;
    params->fromDictionary(dict.get());
    params->setResultRecord(record);
    auto* source = new SXBatchSource;
    for (const QString& item : items) {
        // A relative path is resolved against the working directory, and the folder flag is read
        // from the disk at this moment.
        const QFileInfo info(item);
        VXPhotoLocation* location =
            VXPhotoLocation::createWithPath(VXQtPath(info.absoluteFilePath(), info.isDir()));
        source->addItem(location);
        if (location) location->Release();
    }
    if (items.isEmpty()) source->kind = 0;
    params->setSource(source);
    source->Release();
    auto* job = new SXBatchJob(params);
    // Each object's creating reference is released once its new owner holds one. The job is the
    // exception: its reference passes to startBatch, which releases it on every path.
    params->Release();
    return startBatch(job);
}

#include "moc_sxbatchmgr.cpp"
