#include "brnimbrelsupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>

#include "vx/framework/VXQtThreads.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace BRNimbrelSupport {

QString serviceName() {
    return VXNimbrel::displayName();
}

VXNimbrel* availableService(QWidget* parent, const QString& title) {
    VXNimbrel* service = VXNimbrel::sharedInstance();
    if (service && service->isServiceAvailable()) return service;
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        VXLogWithParams(kVXLogInfo, "BRNimbrel", kVXErrNotSupported, "%s: the service is not available.",
                        qUtf8Printable(serviceName()));
    TessolMessageBox::information(
        parent, title,
        QCoreApplication::translate("BRNimbrel", "%1 is not available on this platform.").arg(serviceName()));
    return nullptr;
}

QWidget* activeWindow() {
    if (QWidget* main = TessolMainWindow::activeWindow()) return main;
    return TessolApplication::dialogParent();
}

void runUnderProgress(QThread* thread, QWidget* parent, const QString& title, bool stage) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(parent, 0);
    progress->setCancelEnabled(false);
    progress->setTitle(title);
    if (stage) {
        progress->setDelay(0);
        progress->beginStage(0, title, 0);
    }
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(thread)) progress->endProgress();
    // The thread ends the progress as its last step, which ends this loop;
    // one that ended before the loop began makes it return at once.
    progress->runProgressIndeterminate(title);
    progress->endProgress();
    // Queued calls the worker posted (stage texts) are delivered while the
    // GUI thread waits for it to finish.
    while (!thread->wait(50))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

VXResult logUnlessCancelled(VXResult err, const char* file, int line) {
    if (err == kVXNoErr || err == kVXErrCancelled) return err;
    return VXLogEvent(err, file, line);
}

} // namespace BRNimbrelSupport
