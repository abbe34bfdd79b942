/*
 * Brings the sync service's status to a tool button and a dialog. nimbrelStatusChanged and
 * setStatus store a copy under mLock and post onStatusUpdate, which hands the copy to the dialog
 * on this object's thread. The button takes a separate path: a queued signal records the new
 * status and starts a delay, and the icon is painted when that runs out. The dialog is made on
 * first use and from then on is also refreshed by a timer.
 */
#include "sxnimbrelcontrolcenter.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolToolButton.h"

SXNimbrelControlCenter::SXNimbrelControlCenter(QObject* parent)
    : QObject(parent), mTimer(new QTimer(this)), mButtonTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("SXNimbrelControlCenter"));
    mTimer->setInterval(1000);
    connect(mTimer, &QTimer::timeout, this, &SXNimbrelControlCenter::onStatusUpdate);
    mButtonTimer->setSingleShot(true);
    mButtonTimer->setInterval(1200);
    connect(mButtonTimer, &QTimer::timeout, this, &SXNimbrelControlCenter::onToolButtonTimeout);
    // Queued, so the slot runs on this object's thread even when the signal is emitted from
    // another one.
    connect(this, &SXNimbrelControlCenter::changeToolButtonStatusSignal, this,
            &SXNimbrelControlCenter::onChangeToolButtonStatus, Qt::QueuedConnection);
}

SXNimbrelControlCenter::~SXNimbrelControlCenter() {
    // Unregisters first, and only when this object registered itself, so that another client is
    // not removed.
    if (mAttached)
        if (VXNimbrel* sync = VXNimbrel::sharedInstance()) sync->setStatusClient(nullptr);
    // Paints a status still waiting for the delay, as the timer will not fire any more.
    onToolButtonTimeout();
    mButton.clear();
    disconnect();
}

int32_t SXNimbrelControlCenter::statusFor(const VXNimbrelServiceStatus& s) {
    if (!s.enabled) return kStatusDisabled;
    const double used = double(s.storageUsedMB);
    const double capacity = double(s.storageQuotaMB);
    // Usage is rounded up to the next 100 MB before it is compared with 90 percent of the quota.
    // With a quota of 1000, 800 used stays 800 and passes, while 801 becomes 900 and is an error.
    // Storage counts only when its figures are known.
    const double roundedUp = std::ceil(used / 100.0) * 100.0;
    if (!s.online || s.loginFailed || !s.loggedIn || s.error ||
        (s.storageKnown && (capacity < used || roundedUp >= 0.9 * capacity)))
        return kStatusError;
    return s.remainingUploads > 0 ? kStatusWorking : kStatusUpToDate;
}

QString SXNimbrelControlCenter::statusImage(int32_t status) {
    switch (status) {
    case kStatusDisabled:
        return QStringLiteral(":/VXWidgets/ToolButtons/SyncStatusGray.png");
    case kStatusUpToDate:
        return QStringLiteral(":/VXWidgets/ToolButtons/SyncStatusGreen.png");
    case kStatusWorking:
        return QStringLiteral(":/VXWidgets/ToolButtons/SyncStatusCyan.png");
    case kStatusError:
        return QStringLiteral(":/VXWidgets/ToolButtons/SyncStatusRed.png");
    default:
        return QString();
    }
}

QString SXNimbrelControlCenter::statusToolTip(int32_t status) {
    const QString name = VXNimbrel::displayName();
    switch (status) {
    case kStatusDisabled:
        return tr("%1 Disabled").arg(name);
    case kStatusUpToDate:
        return tr("%1 Up to Date").arg(name);
    case kStatusWorking:
        return tr("%1 is Working").arg(name);
    case kStatusError:
        return tr("%1 Error").arg(name);
    default:
        return QString();
    }
}

void SXNimbrelControlCenter::setToolButton(TessolToolButton* button) {
    mButton = button;
}

// An empty text leaves the earlier message in place. Kind 4 also turns the button to the error
// status; other kinds change the text alone.
void SXNimbrelControlCenter::setStatusMessage(const QString& text, int32_t kind) {
    if (!text.isEmpty()) {
        QMutexLocker lock(&mLock);
        mMessage = text;
    }
    if (kind == 4 && mButtonStatus.load() != kStatusError) emit changeToolButtonStatusSignal(kStatusError);
}

void SXNimbrelControlCenter::onChangeToolButtonStatus(int status) {
    // mButtonStatus changes only when this slot runs, so several signals with the same status can
    // be queued before it. The repeats end here and do not restart the delay.
    if (status == mButtonStatus.load()) return;
    // Leaving the error status drops the message, so it does not outlast the error.
    if (status != kStatusError) {
        QMutexLocker lock(&mLock);
        mMessage.clear();
    }
    mButtonStatus.store(status);
    // Starting a running timer restarts it, so quick changes are painted once, with the last
    // status: changes at 0 and 1000 ms paint at 2200 ms.
    mButtonTimer->start();
}

void SXNimbrelControlCenter::onToolButtonTimeout() {
    if (!mButton) return;
    const int32_t status = mButtonStatus.load();
    const QString image = statusImage(status);
    // An unknown status has no image and leaves icon and tool tip as they were.
    if (!image.isEmpty()) {
        mButton->setIcon(QIcon(QPixmap::fromImage(TessolIcons::loadImage(image))));
        mButton->setToolTip(statusToolTip(status));
    }
    mButton->setCheckable(false);
}

void SXNimbrelControlCenter::attach() {
    VXNimbrel* sync = VXNimbrel::sharedInstance();
    if (!sync || mAttached) return;
    mAttached = true;
    sync->setStatusClient(this);
}

SXNimbrelStatus SXNimbrelControlCenter::status() const {
    QMutexLocker lock(&mLock);
    return mStatus;
}

void SXNimbrelControlCenter::setStatus(const SXNimbrelStatus& status, const QString& message) {
    {
        QMutexLocker lock(&mLock);
        mStatus = status;
        mMessage = message;
    }
    QMetaObject::invokeMethod(this, &SXNimbrelControlCenter::onStatusUpdate, Qt::QueuedConnection);
}

void SXNimbrelControlCenter::nimbrelStatusChanged(const VXNimbrelServiceStatus& s) {
    const int32_t button = statusFor(s);
    if (button != mButtonStatus.load()) emit changeToolButtonStatusSignal(button);
    SXNimbrelStatus status;
    status.enabled = s.enabled;
    status.versionTooOld = s.versionTooOld;
    status.online = s.online;
    status.loggedIn = s.loggedIn;
    status.loginFailed = s.loginFailed;
    status.ready = s.ready;
    status.paused = s.paused;
    status.totalUploads = s.totalUploads;
    status.remainingUploads = s.remainingUploads;
    status.syncing = s.syncing;
    status.storageKnown = s.storageKnown;
    status.storageUsed = s.storageUsedMB;
    status.storageQuota = s.storageQuotaMB;
    QMutexLocker lock(&mLock);
    mStatus = status;
    // Released before posting, since onStatusUpdate takes the same lock.
    lock.unlock();
    QMetaObject::invokeMethod(this, &SXNimbrelControlCenter::onStatusUpdate, Qt::QueuedConnection);
}

void SXNimbrelControlCenter::showDialog(QWidget* parent, const QPoint& globalPoint) {
    attach();
    // Fetches the status now, because the service might not report a change for some time.
    if (VXNimbrel* sync = VXNimbrel::sharedInstance()) nimbrelStatusChanged(sync->status());
    if (!mDialog) {
        mDialog = new SXSyncControlCenterDlg(parent);
        connect(mDialog, &SXSyncControlCenterDlg::learnRequested, this,
                &SXNimbrelControlCenter::learnRequested);
        connect(mDialog, &SXSyncControlCenterDlg::accountRequested, this,
                &SXNimbrelControlCenter::accountRequested);
    }
    // The size must be settled before the move, which uses the height to put the bottom edge at
    // the point: y 800 and height 300 give a top of 500.
    mDialog->adjustSize();
    mDialog->move(globalPoint.x(), globalPoint.y() - mDialog->height());
    onStatusUpdate();
    mDialog->show();
    mTimer->start();
}

void SXNimbrelControlCenter::onStatusUpdate() {
    if (!mDialog) return;
    SXNimbrelStatus status;
    QString message;
    {
        QMutexLocker lock(&mLock);
        status = mStatus;
        message = mMessage;
    }
    mDialog->updateStatus(status, message);
}

#include "moc_sxnimbrelcontrolcenter.cpp"
