#include "sxshutdowncmd.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "vx/framework/VXQtThreads.h"
#include "SXCopyPasteBuffer.h"
#include "brfocusstackmgr.h"
#include "brhdrmgr.h"
#include "brfolderpreviewdiscoverythread.h"
#include "pcpixelcreator.h"
#include "sxexploresvclistener.h"
#include "sxmainwindow.h"
#include "sxndsvclistener.h"
#include "sxservicesstartup.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoSettingsCacheMgr.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXQtServer.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

volatile int32_t gShutdownStarted = 0;

// One stage: the text the user sees, then the log line, then the action.
void stage(TessolProgressMgr* progress, const char* text, const char* logLine) {
    if (progress) progress->beginStage(0, QCoreApplication::translate("SXShutdownCmd", text), 0);
    VXLogUTF8(logLine);
}

VXBackgroundTaskMgr* taskMgr() {
    SXMainWindow* window = SXMainWindow::instance();
    return window ? window->backgroundTaskMgr() : nullptr;
}

} // namespace

bool SXShutdownCmd::hasStarted() {
    return gShutdownStarted != 0;
}

void SXShutdownCmd::runShutdown() {
    if (gShutdownStarted != 0) return;
    QElapsedTimer elapsed;
    elapsed.start();
    VXUtilsAtomicIncrement32(&gShutdownStarted);
    VXLogUTF8("Starting Shutdown.");

    auto* cmd = new SXShutdownCmd;
    if (VXBackgroundTaskMgr* tasks = taskMgr()) tasks->stopTimers();
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(SXMainWindow::instance(), 0);
    progress->setCancelEnabled(false);
    progress->setCancelButtonVisible(false);
    progress->setTitle(QCoreApplication::translate("SXShutdownCmd", "Shutting Down"));
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(cmd)) progress->endProgress();
    progress->runProgressIndeterminate(QCoreApplication::translate("SXShutdownCmd", "Shutting Down"));
    progress->endProgress();
    while (!cmd->wait(200))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // No render runs any more: the pixel creator's thread stops, and what
    // the focus-stack dialogs share goes with it, and the merge dialogs'
    // preview views.
    PCPixelCreator::shutdownPixelCreator();
    BRFocusStackMgr::releaseSharedResources();
    BRHDRMgr::releaseSharedView();
    cmd->deleteLater();
    // Files that failed more than once this session were logged once; the
    // counts of the rest close the session's log.
    VXLogWriteFileFailureRepeats();
    VXLogWithParams(kVXLogInfo, nullptr, 0, "Shutdown complete in %d ms.",
                    static_cast<int>(elapsed.elapsed()));
}

void SXShutdownCmd::run() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    VXBackgroundTaskMgr* tasks = taskMgr();
    SXMainWindow* window = SXMainWindow::instance();
    SXStartupState* state = window ? window->startupState() : nullptr;

    // Stop taking network requests.
    VXQtNetwork::sharedInstance()->stopListening();
    // Stages whose service does not exist in this build are skipped, as the
    // command skips any missing service; the unconditional stages keep their
    // progress text and log line. A service whose stop fails has logged why
    // where it failed; the shutdown goes on with the next one.
    stage(progress, "Stopping the task manager", "Shutdown: Stopping the task manager.\n");
    if (tasks) tasks->shutdown();
    stage(progress, "Stopping preview discovery", "Shutdown: Stopping preview discovery.\n");
    BRFolderPreviewDiscoveryThread::shutdown();
    if (previews) {
        stage(progress, "Stopping preview generation", "Shutdown: Stopping preview generation.\n");
        previews->shutdown();
    }
    if (catalog) {
        if (state && state->ndListener) {
            stage(progress, "Stopping ND listener", "Shutdown: Stopping ND listener.\n");
            state->ndListener->stop();
        }
        if (state && state->exploreListener) {
            stage(progress, "Stopping ES listener", "Shutdown: Stopping ES listener.\n");
            state->exploreListener->shutdown();
        }
        stage(progress, "Stopping the photo settings cache",
              "Shutdown: Stopping the photo settings cache.\n");
        VXPhotoSettingsCacheMgr::sharedInstance()->shutdown();
        stage(progress, "Stopping data sources", "Shutdown: Stopping data sources.\n");
        catalog->shutdownDataSources();
        stage(progress, "Stopping metadata extractor", "Shutdown: Stopping metadata extractor.\n");
        catalog->shutdownCataloger();
        VXLogUTF8("Shutdown: Flushing ES messages.\n");
        catalog->flushMessagesAndShutdownBus();
        stage(progress, "Closing the database", "Shutdown: Shutting down Explore Service.\n");
        if (VXResult err = catalog->shutdown())
            VXLogWithParams(kVXLogError, nullptr, err, "ExploreService::shutdown() error: %d",
                            static_cast<int>(err));
        VXLogUTF8("Shutdown: Shutting down ND Service.\n");
        if (VXNDService* nd = VXNDService::sharedInstance()) {
            if (VXResult err = nd->shutdown())
                VXLogWithParams(kVXLogError, nullptr, err, "VXNDService::shutdown() error: %d",
                                static_cast<int>(err));
        }
    }
    // The settings clipboard goes with the session (no stage of its own).
    if (SXCopyPasteBuffer::existingInstance()) SXCopyPasteBuffer::releaseInstance();
    stage(progress, "Saving images to the disk cache", "Shutdown: Shutting down the cache manager.\n");
    VXImageCacheMgr::sharedInstance()->shutdown();
    progress->endProgress();
}

#include "moc_sxshutdowncmd.cpp"
