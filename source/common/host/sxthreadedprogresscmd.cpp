#include "sxthreadedprogresscmd.h"

#include <QCoreApplication>

#include "vx/framework/VXQtThreads.h"
#include "vx/widgets/TessolProgressMgr.h"

SXThreadedProgressCmd::~SXThreadedProgressCmd() {
    wait();
}

VXResult SXThreadedProgressCmd::execute(const QString& title, bool indeterminate, Work work,
                                        QWidget* parent) {
    (void)indeterminate; // the shared progress shows its stages either way
    mWork = std::move(work);
    mResult = kVXNoErr;
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(parent, 0);
    progress->setCancelEnabled(mCancelEnabled);
    progress->setCancelButtonVisible(mCancelEnabled);
    progress->setTitle(title);
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this)) progress->endProgress();
    // The work ends the progress when it is done (see run), which ends this
    // loop; a work that ended before the loop began makes it return at once.
    progress->runProgressIndeterminate(title);
    while (!wait(50))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return mResult;
}

void SXThreadedProgressCmd::run() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    mResult = mWork ? mWork(progress) : kVXErrInternal;
    progress->endProgress();
}

#include "moc_sxthreadedprogresscmd.cpp"
