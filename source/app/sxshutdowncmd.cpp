#include "sxshutdowncmd.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "sxmainwindow.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXQtServer.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

volatile int32_t gShutdownStarted = 0;

// One stage: the text the user sees, then the log line, then the action.
void stage(TessolProgressMgr* progress, const char* text, const char* logLine) {
    if (progress) progress->beginStage(0, QCoreApplication::translate("SXShutdownCmd", text), 0);
    VXLogUTF8(logLine);
}

}  // namespace

bool SXShutdownCmd::hasStarted() { return gShutdownStarted != 0; }

void SXShutdownCmd::runShutdown() {
    if (gShutdownStarted != 0) return;
    QElapsedTimer elapsed;
    elapsed.start();
    VXUtilsAtomicIncrement32(&gShutdownStarted);
    VXLogUTF8("Starting Shutdown.");

    auto* cmd = new SXShutdownCmd;
    // The background task manager's timers would be stopped here; this build
    // has no background task manager yet.
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(SXMainWindow::instance(), 0);
    progress->setCancelEnabled(false);
    progress->setCancelButtonVisible(false);
    progress->setTitle(QCoreApplication::translate("SXShutdownCmd", "Shutting Down"));
    cmd->start(QThread::InheritPriority);
    progress->runProgressIndeterminate(QCoreApplication::translate("SXShutdownCmd", "Shutting Down"));
    progress->endProgress();
    while (!cmd->wait(200)) QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The shared preview views of the focus-stack and HDR dialogs and the
    // pixel creator are released here once those subsystems exist.
    cmd->deleteLater();
    VXLogWithParams(kVXLogInfo, nullptr, 0, "Shutdown complete in %d ms.", static_cast<int>(elapsed.elapsed()));
}

void SXShutdownCmd::run() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // Stage 0: stop taking network requests.
    VXQtNetwork::sharedInstance()->stopListening();
    // Stages whose service does not exist in this build are skipped, as the
    // command skips any missing service; the three unconditional stages keep
    // their progress text and log line.
    stage(progress, "Stopping the task manager", "Shutdown: Stopping the task manager.\n");
    stage(progress, "Stopping preview discovery", "Shutdown: Stopping preview discovery.\n");
    stage(progress, "Saving images to the disk cache", "Shutdown: Shutting down the cache manager.\n");
    progress->endProgress();
}
