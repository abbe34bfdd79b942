#include "sxnimbrelcontrolcenter.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QTimer>
#include <QWidget>

SXNimbrelControlCenter::SXNimbrelControlCenter(QObject* parent) : QObject(parent), mTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("SXNimbrelControlCenter"));
    mTimer->setInterval(2000);
    connect(mTimer, &QTimer::timeout, this, [this] {
        if (!mDialog || !mDialog->isVisible()) {
            mTimer->stop();
            return;
        }
        onStatusUpdate();
    });
}

SXNimbrelControlCenter::~SXNimbrelControlCenter() {
    if (mAttached)
        if (VXNimbrel* sync = VXNimbrel::sharedInstance()) sync->setStatusClient(nullptr);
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
    setStatus(status);
}

void SXNimbrelControlCenter::showDialog(QWidget* parent, const QPoint& globalPoint) {
    attach();
    if (VXNimbrel* sync = VXNimbrel::sharedInstance()) nimbrelStatusChanged(sync->status());
    if (!mDialog) {
        mDialog = new SXSyncControlCenterDlg(parent);
        connect(mDialog, &SXSyncControlCenterDlg::learnRequested, this,
                &SXNimbrelControlCenter::learnRequested);
        connect(mDialog, &SXSyncControlCenterDlg::accountRequested, this,
                &SXNimbrelControlCenter::accountRequested);
    }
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
