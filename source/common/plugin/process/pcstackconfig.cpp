/*
 * Runs the stack's operations on a worker thread while the calling thread sits in the modal
 * progress. apply sets the progress up, hands its handle to the operations and starts the thread;
 * run does the work and ends the progress, after which apply joins the worker and returns mResult.
 */
#include "pcstackconfig.h"

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolProgressMgr.h"

PCStackConfig::PCStackConfig() : QThread(nullptr) {}

PCStackConfig::~PCStackConfig() {
    // run uses the operations, so the thread must be done before they are cleared.
    wait();
    clearOps();
}

VXResult PCStackConfig::apply() {
    mShowedProgress = false;
    if (mOps.empty()) return mResult;
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(TessolApplication::dialogParent(), 0);
    progress->setCancelButtonVisible(cancellable());
    progress->setCancelEnabled(cancellable());
    progress->setTitle(mOps.front()->title());
    VXProgressOwner handle;
    if (VXResult err = VXProgressCreate(handle.out())) {
        progress->endProgress();
        return VX_LOG_EVENT(err);
    }
    VXProgressSetCB(handle.get(), [progress](VXProgress*) {
        return progress->cancelled() ? VXResult(kVXErrCancelled) : kVXNoErr;
    });
    VXProgressSetStageCB(handle.get(), {[progress](const char* text, int64_t steps) {
                                            progress->beginStage(0, QString::fromUtf8(text), int(steps));
                                        },
                                        [progress](int64_t step) { progress->updateStage(int(step)); }});
    setProgress(handle.get());
    mShowedProgress = true;
    // The worker runs at the GUI thread's priority.
    start(QThread::InheritPriority);
    progress->runProgressIndeterminate(mOps.front()->title());
    progress->endProgress();
    // run ends the progress before it returns, so the thread may still be going here; mResult is
    // read only once it has ended.
    wait();
    // handle dies with this function, so the pointer to it is taken back first.
    setProgress(nullptr);
    return mResult;
}

void PCStackConfig::run() {
    applyOps();
    TessolProgressMgr::sharedInstance()->endProgress();
}
