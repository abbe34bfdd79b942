/*
 * Takes a set of photo keys from the publish dialog to a background upload job for SmugMug and
 * reports how it ended. showPublishDialog checks the network, runs the dialog, then hands a job to
 * the host's task manager under a client ID that is kept, so that cancelPublishing can stop it
 * later. The job's callback emits publishFinished and, when there were errors, publishErrors,
 * whose queued slot shows them in one message box. One shared instance holds the task manager, the
 * client ID and the window used as the box's parent.
 */
#include "brpublishcontroller.h"

#include <QMutex>
#include <QPointer>
#include <QUrl>

#include <atomic>

#include "brcreatealbumdlg.h"
#include "brpublishdlg.h"
#include "brpublishjob.h"
#include "brremoteservicesetup.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXAuthorize.h"
#include "vx/framework/VXQtServer.h"
#include <QUuid>
#include "vx/framework/VXRemoteServiceMgr.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

QMutex gInstanceLock;
std::atomic<BRPublishController*> gInstance{nullptr};
std::function<bool()> gNetworkCheck;

VXRemoteService* controllerService() {
    return VXRemoteServiceMgr::sharedInstance()->remoteServiceWithType(VXRemoteServiceMgr::kServiceSmugMug);
}

} // namespace

BRPublishController::BRPublishController() {
    // A queued connection copies its arguments into an event, so Qt has to know the list type
    // before the first emit. The queue also means the message box opens from the event loop and
    // not inside the job's callback.
    qRegisterMetaType<BRPublishErrorList>("BRPublishErrorList");
    connect(this, &BRPublishController::publishErrors, this, &BRPublishController::onPublishErrors,
            Qt::QueuedConnection);
}

BRPublishController* BRPublishController::instance() {
    // The first load avoids the lock once the object exists; the second, under the lock, keeps two
    // threads from both making one. The object belongs to the thread of the first call and its
    // queued slot opens a message box there, so that call has to come from the GUI thread.
    if (BRPublishController* made = gInstance.load()) return made;
    QMutexLocker lock(&gInstanceLock);
    if (!gInstance.load()) gInstance.store(new BRPublishController());
    return gInstance.load();
}

void BRPublishController::setNetworkCheck(std::function<bool()> check) {
    gNetworkCheck = std::move(check);
}

bool BRPublishController::networkReachable() const {
    // An installed check replaces the whole test, the service setup included; setting an empty
    // function brings the real one back.
    if (gNetworkCheck) return gNetworkCheck();
    BRRemoteServiceSetup::configure();
    const QUrl address = controllerService()->apiAddress();
    // Not configured: the dialog's sign-in says so; the network is not the question.
    if (address.isEmpty()) return true;
    return VXQtNetwork::sharedInstance()->isReachableNow(address);
}

bool BRPublishController::cancelPublishing() {
    // A client ID of 0 means nothing was started yet. True says that a cancel was requested, not
    // that a job was still running.
    if (!mTasks || !mClientID) return false;
    mTasks->cancelClient(mClientID);
    return true;
}

VXAuthorize* BRPublishController::createAuthorization() {
    if (!BRRemoteServiceSetup::configure()) return nullptr;
    return controllerService()->createAuthorize(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                QString());
}

bool BRPublishController::createGallery(QWidget* parent, VXAuthorize* authorize,
                                        const QList<VXRemoteContainer*>& folders, VXRemoteAlbum** album) {
    BRCreateAlbumDlg dialog(parent);
    return dialog.run(authorize, folders, album);
}

QString BRPublishController::errorReportText(const BRPublishErrorList& errors) {
    QString text;
    if (errors.size() == 1)
        text = tr("Error publishing to SmugMug: %1 (Code: %2)")
                   .arg(errors.first().message)
                   .arg(errors.first().code);
    else
        text = tr("There were %1 errors publishing to SmugMug.").arg(errors.size());
    // What the user can do, when every item failed for the same reason.
    const int32_t code = errors.isEmpty() ? 0 : errors.first().code;
    // A reason is added only when all codes agree. Two errors with kVXErrRemoteServerError give
    // "There were 2 errors publishing to SmugMug." and the try-again line below it; if one has
    // another code, the count stands alone.
    for (const VXBackgroundTaskProgressError& error : errors)
        if (error.code != code) return text;
    const QString why = reasonFor(code);
    return why.isEmpty() ? text : text + QLatin1Char('\n') + why;
}

QString BRPublishController::reasonFor(int32_t code) {
    switch (code) {
    case kVXErrRemoteUnauthorized:
        return tr("SmugMug refused the sign-in. Sign out and sign in again.");
    case kVXErrRemoteServerError:
        return tr("SmugMug could not take the upload. Try again later.");
    case kVXErrRemoteBadAnswer:
        return tr("SmugMug gave an answer that could not be read.");
    default:
        return QString();
    }
}

void BRPublishController::onPublishErrors(const BRPublishErrorList& errors) {
    if (errors.isEmpty()) return;
    TessolMessageBox::warning(mMainWindow, tr("Publish Error"), errorReportText(errors), QMessageBox::Ok);
}

int32_t BRPublishController::showPublishDialog(const QList<VXExploreKey>& keys, QWidget* mainWindow,
                                               KMFHost* host) {
    if (keys.isEmpty()) return 0;
    // Kept for onPublishErrors, which runs after this call has returned and needs a parent for its
    // box.
    mMainWindow = mainWindow;
    BRPublishDlg dialog(mainWindow);
    // Counted before the network check, so an attempt made offline counts as an open; the publish
    // event waits until the dialog is accepted.
    if (host) host->trackFeature(QLatin1String(kVXAnalyticsSmugMugOpen));
    if (!networkReachable()) {
        TessolMessageBox::warning(mainWindow, tr("Publish Error"),
                                  tr("You do not appear to be connected to the internet."), QMessageBox::Ok);
        return 0;
    }
    BRPublishParams* raw = nullptr;
    if (!dialog.run(keys, &raw)) return 0;
    VXRefOwner<BRPublishParams> params(raw);
    if (host) host->trackFeature(QLatin1String(kVXAnalyticsSmugMugPublish));
    params->keys = keys;
    VXBackgroundTaskMgr* tasks = host ? host->backgroundTaskMgr() : nullptr;
    if (!tasks) {
        VXLogWithParams(kVXLogError, "BRPublish", kVXErrNotSupported,
                        "no background task manager to publish with");
        TessolMessageBox::warning(
            mainWindow, tr("Publish Error"),
            errorReportText({{tr("Publishing could not start."), kVXErrNotSupported, 2}}), QMessageBox::Ok);
        return 0;
    }
    auto* job = new BRPublishJob();
    job->setParams(params.get());
    const int32_t count = job->itemCount();
    // The ID is reused while the task manager stays the same, so one cancelPublishing call covers
    // the jobs of several dialogs. An ID belongs to the manager that made it, hence a new one when
    // the manager changes.
    if (!mClientID || mTasks != tasks) mClientID = tasks->makeClientID();
    mTasks = tasks;
    VXBackgroundTaskMgrJobParams jobParams;
    jobParams.clientID = mClientID;
    jobParams.kind = QStringLiteral("Publish");
    // Becomes null if the controller is destroyed before the job ends, and the callback then does
    // nothing.
    QPointer<BRPublishController> self(this);
    jobParams.setCallback([self, host, count](VXBackgroundTask*, VXResult, const BRPublishErrorList& errors) {
        if (!self) return;
        if (host) host->trackFeatureValue(QLatin1String(kVXAnalyticsSmugMugPublishCount), count);
        emit self->publishFinished(errors);
        if (!errors.isEmpty()) emit self->publishErrors(errors);
    });
    const VXResult added = tasks->addJob(job, jobParams);
    job->Release();
    if (added) VXLogWithParams(kVXLogError, "BRPublish", added, "the publish job could not be started");
    return 0;
}
