#include "sxclearmigrationcachecmd.h"

#include "vx/framework/VXQtThreads.h"
#include "sxlrmigrationcachemgr.h"
#include "vx/widgets/TessolProgressMgr.h"

SXClearMigrationCacheCmd::SXClearMigrationCacheCmd(TessolProgressMgr* progress, const QString& title)
    : mProgress(progress), mTitle(title) {}

SXClearMigrationCacheCmd::~SXClearMigrationCacheCmd() {
    wait();
}

VXResult SXClearMigrationCacheCmd::execute(bool threaded, QWidget* parent) {
    if (!threaded || !mProgress) {
        run();
        return kVXNoErr;
    }
    mProgress->beginProgress(parent, 0);
    mProgress->setTitle(mTitle);
    mProgress->setCancelEnabled(false);
    mProgress->setCancelButtonVisible(false);
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this)) mProgress->endProgress();
    mProgress->runProgressIndeterminate(mTitle);
    // The worker has ended the progress; ending it again is harmless and
    // covers a worker that never got to it.
    mProgress->endProgress();
    wait();
    return kVXNoErr;
}

void SXClearMigrationCacheCmd::run() {
    // The title is the progress dialog's, which belongs to the GUI thread:
    // execute set it before the thread started.
    if (mProgress && QThread::currentThread() == mProgress->thread()) mProgress->setTitle(mTitle);
    SXLrMigrationCacheMgr::instance()->clearCache(); // logs its own failure
    if (mProgress) mProgress->endProgress();
}
