/*
 * Passes each call on to the shared TessolProgressMgr, looked up anew every time, so a missing
 * manager is an answer and not a crash. beginProgress has to come first, as it stores the title
 * that runProgress shows.
 */
#include "sxndprogressprovider.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/TessolProgressMgr.h"

bool SXNDProgressProvider::beginProgress(const QString& title, bool cancelEnabled) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    if (!progress) return false;
    progress->beginProgress(progressParent(), 0);
    progress->setDelay(1000);
    progress->setTitle(title);
    mTitle = title;
    progress->setCancelEnabled(cancelEnabled);
    progress->setCancelButtonVisible(cancelEnabled);
    return true;
}

int32_t SXNDProgressProvider::runProgress() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    if (!progress) return VX_LOG_EVENT(kVXErrNullObject);
    progress->runProgressIndeterminate(mTitle);
    // Read after the run has returned, so a cancelled wait gives kVXErrCancelled instead of
    // success.
    return progress->cancelled() ? kVXErrCancelled : kVXNoErr;
}

void SXNDProgressProvider::endProgress() {
    if (TessolProgressMgr* progress = TessolProgressMgr::sharedInstance()) progress->endProgress();
}

bool SXNDProgressProvider::progressCancelled() const {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    return progress && progress->cancelled();
}
