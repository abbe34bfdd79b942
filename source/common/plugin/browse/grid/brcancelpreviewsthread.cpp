/*
 * Tells the preview service to drop a client's queued jobs, then polls until none are left or the
 * bound has passed. runWithProgress starts the thread and stays in the modal progress until it is
 * ended, which is why run calls endProgress as its last step even when there is no service.
 */
#include "brcancelpreviewsthread.h"

#include <QCoreApplication>
#include <QDateTime>

#include "vx/framework/VXQtThreads.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolProgressMgr.h"

BRCancelPreviewsThread::BRCancelPreviewsThread(int32_t clientID, QWidget* parentWidget,
                                               VXPreviewSvc* previews)
    : mClientID(clientID), mParentWidget(parentWidget), mPreviews(previews) {
    if (mPreviews) mPreviews->AddRef();
}

BRCancelPreviewsThread::~BRCancelPreviewsThread() {
    // run uses the members of this object, so the thread must have ended before they go.
    wait();
    if (mPreviews) mPreviews->Release();
}

void BRCancelPreviewsThread::setTiming(int32_t boundMs, int32_t pollMs) {
    mBoundMs = boundMs > 0 ? boundMs : kBoundMs;
    mPollMs = pollMs > 0 ? pollMs : kPollMs;
}

void BRCancelPreviewsThread::run() {
    VXPreviewSvc* previews = mPreviews;
    if (previews)
        previews->AddRef();
    else
        previews = VXPreviewSvc::sharedInstanceAddRef();
    if (previews) {
        previews->clearProcessingByClient(mClientID);
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        previews->clearProcessingByClient(mClientID);
        // Jobs already running finish on their own; the service is told
        // again now and then in case new ones were queued meanwhile.
        for (int32_t pass = 1;; ++pass) {
            if (previews->getNumQueuedJobsByClient(mClientID) == 0) break;
            // With the default timing a poll comes every 250 ms, so passes 20, 40 and so on repeat
            // the clear about every 5 seconds, and the 30-second bound ends the loop after some
            // 120 passes.
            if (pass % kClearEveryPolls == 0) previews->clearProcessingByClient(mClientID);
            QThread::msleep(uint32_t(mPollMs));
            if (QDateTime::currentMSecsSinceEpoch() - start >= mBoundMs) break;
        }
        previews->Release();
    }
    TessolProgressMgr::sharedInstance()->endProgress();
}

void BRCancelPreviewsThread::runWithProgress(BRCancelPreviewsThread* thread) {
    if (!thread) return;
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->setTitle(QCoreApplication::translate("BRCancelPreviewsThread", "Scanning Files..."));
    progress->beginProgress(thread->parentWidget(), 0);
    progress->setCancelEnabled(false);
    progress->setTitle(
        QCoreApplication::translate("BRCancelPreviewsThread", "Cancelling Thumbnail Generation"));
    progress->beginStage(0, QString(), 0);
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(thread)) progress->endProgress();
    progress->runProgressIndeterminate(QString());
    progress->endProgress();
    // run ends the progress shortly before the thread itself is done; waiting here means that the
    // thread has really finished when the caller gets control back.
    thread->wait();
}

#include "moc_brcancelpreviewsthread.cpp"
