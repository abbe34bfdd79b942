#include "sxsynccontrolcenterdlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/VXTheme.h"

const char* const SXSyncControlCenterDlg::kStorageOkChunk =
    "QProgressBar::chunk { border-radius:3px; background-color:#438D00; }";
const char* const SXSyncControlCenterDlg::kStorageLowChunk =
    "QProgressBar::chunk { border-radius:3px; background-color:#E33E54; }";

namespace {

QWidget* area(QWidget* parent, const char* name) {
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

TessolLabel* label(QWidget* parent, const char* name, const QString& text) {
    auto* l = new TessolLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setText(text);
    return l;
}

TessolButton* button(QWidget* parent, const char* name, const QString& text, int style) {
    auto* b = new TessolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setButtonStyle(style);
    return b;
}

QFrame* line(QWidget* parent, const char* name) {
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

bool turboPublishing() {
    VXNimbrel* sync = VXNimbrel::sharedInstance();
    return sync && sync->getTurboPublishMode();
}

} // namespace

SXSyncControlCenterDlg::SXSyncControlCenterDlg(QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_AlwaysStackOnTop);
    mTurboText.insert(true, tr("Turbo On"));
    mTurboText.insert(false, tr("Turbo Off"));
    build();
    setStyleSheet(QStringLiteral("SXSyncControlCenterDlg { background-color: %1; }")
                      .arg(VXTheme::BACKGROUND_COLOR.name()));
    findChild<QWidget*>(QStringLiteral("mainWidget"))
        ->setStyleSheet(VXWidgetsGetThemedStyleSheet(
            QStringLiteral(":/Stratix/Stylesheets/SXSyncControlCenterDlg.stylesheet")));

    mStatusMessage->clear();
    mStorageText->clear();
    mUploadingText->clear();
    for (QProgressBar* bar : {mStatusBar, mStorageBar}) {
        bar->setValue(0);
        bar->setEnabled(false);
        bar->setTextVisible(false);
        bar->setMaximumHeight(10);
    }
    mDebugTopText->hide();
    mDebugText->hide();
    setWindowTitle(VXNimbrel::displayName());

    // The QR-code windows of the mobile apps are not built: the links say so.
    connect(mAppleLink, &QAbstractButton::clicked, this, [] {
        VXLogWithParams(kVXLogInfo, "SXSyncControlCenterDlg", kVXErrNotSupported,
                        "The iOS app code is not available in this build.");
    });
    connect(mAndroidLink, &QAbstractButton::clicked, this, [] {
        VXLogWithParams(kVXLogInfo, "SXSyncControlCenterDlg", kVXErrNotSupported,
                        "The Android app code is not available in this build.");
    });
    connect(mAccountBtn, &QAbstractButton::clicked, this, &SXSyncControlCenterDlg::accountRequested);
    connect(mLearnBtn, &QAbstractButton::clicked, this, &SXSyncControlCenterDlg::learnRequested);

    mTurbo->setToolTip(
        tr("Increases the CPU power used to publish photos to %1").arg(VXNimbrel::displayName()));
    if (VXProcessGetNumProcessors() > 2)
        mTurbo->setChecked(turboPublishing());
    else
        mTurbo->hide();
    mTurbo->setText(mTurboText.value(mTurbo->isChecked()));
    connect(mTurbo, &QAbstractButton::clicked, this, &SXSyncControlCenterDlg::onTurboClicked);
}

void SXSyncControlCenterDlg::build() {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("SXSyncControlCenterDlg"));
    resize(450, 298);
    setMinimumWidth(450);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_5"));
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(8, 8, 8, 8);
    QWidget* main = area(this, "mainWidget");
    outer->addWidget(main);
    auto* v = new QVBoxLayout(main);
    v->setObjectName(QStringLiteral("verticalLayout"));
    v->setSpacing(2);
    v->setContentsMargins(2, 6, 2, 0);

    mDebugTopText = label(main, "mDebugTopText", tr("Debug Text 1"));
    mDebugTopText->setMinimumHeight(22);
    mDebugTopText->setMaximumHeight(26);
    mDebugTopText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->addWidget(mDebugTopText);

    // Status: the line, the upload bar, turbo and the upload text.
    QWidget* status = area(main, "statusWidget");
    auto* sv = new QVBoxLayout(status);
    sv->setObjectName(QStringLiteral("verticalLayout_2"));
    sv->setSpacing(0);
    sv->setContentsMargins(10, 2, 20, 2);
    QWidget* statusText = area(status, "statusTextArea");
    auto* sh = new QHBoxLayout(statusText);
    sh->setObjectName(QStringLiteral("horizontalLayout"));
    sh->setContentsMargins(sh->contentsMargins().left(), 4, sh->contentsMargins().right(), 4);
    mLabel = label(statusText, "mLabel", tr("Status"));
    mLabel->setFixedHeight(24);
    sh->addWidget(mLabel);
    sh->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mStatusMessage = label(statusText, "mStatusMessage", tr("Label"));
    mStatusMessage->setFixedHeight(24);
    sh->addWidget(mStatusMessage);
    sv->addWidget(statusText);
    QWidget* barArea = area(status, "widget");
    auto* bh = new QHBoxLayout(barArea);
    bh->setObjectName(QStringLiteral("horizontalLayout_6"));
    bh->setSpacing(0);
    bh->setContentsMargins(0, 0, 0, 0);
    mStatusBar = new QProgressBar(barArea);
    mStatusBar->setObjectName(QStringLiteral("mStatusBar"));
    bh->addWidget(mStatusBar);
    sv->addWidget(barArea);
    QWidget* detail = area(status, "statusDetailArea");
    auto* dh = new QHBoxLayout(detail);
    dh->setObjectName(QStringLiteral("horizontalLayout_2"));
    dh->setContentsMargins(2, 2, 2, 2);
    mTurbo = button(detail, "mTurbo", tr("Turbo"), 0);
    mTurbo->setCheckable(true);
    mTurbo->setFlat(false);
    mTurbo->setMinimumHeight(20);
    dh->addWidget(mTurbo);
    mUploadingText = label(detail, "mUploadingText", tr("Uploading Text"));
    mUploadingText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    dh->addWidget(mUploadingText);
    sv->addWidget(detail);
    v->addWidget(status);

    // Storage: the label and text, the bar between two lines.
    QWidget* storage = area(main, "storageWidget");
    auto* tv = new QVBoxLayout(storage);
    tv->setObjectName(QStringLiteral("verticalLayout_3"));
    tv->setSpacing(0);
    tv->setContentsMargins(10, 2, 20, 2);
    tv->addWidget(line(storage, "line_2"));
    QWidget* storageText = area(storage, "storageTextArea");
    auto* th = new QHBoxLayout(storageText);
    th->setObjectName(QStringLiteral("horizontalLayout_5"));
    th->setContentsMargins(th->contentsMargins().left(), 4, th->contentsMargins().right(), 4);
    mStorageLabel = label(storageText, "mStorageLabel", tr("Storage"));
    mStorageLabel->setFixedHeight(22);
    th->addWidget(mStorageLabel);
    tv->addWidget(storageText);
    QWidget* storageBarArea = area(storage, "widget_2");
    auto* sbh = new QHBoxLayout(storageBarArea);
    sbh->setObjectName(QStringLiteral("horizontalLayout_7"));
    sbh->setSpacing(0);
    sbh->setContentsMargins(0, 0, 0, 0);
    mStorageBar = new QProgressBar(storageBarArea);
    mStorageBar->setObjectName(QStringLiteral("mStorageBar"));
    sbh->addWidget(mStorageBar);
    tv->addWidget(storageBarArea);
    QWidget* storageDetail = area(storage, "storageDetailArea");
    auto* sdh = new QHBoxLayout(storageDetail);
    sdh->setObjectName(QStringLiteral("horizontalLayout_4"));
    sdh->setContentsMargins(2, 2, 2, 2);
    sdh->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mStorageText = label(storageDetail, "mStorageText", tr("Storage value here"));
    mStorageText->setFixedHeight(22);
    sdh->addWidget(mStorageText);
    tv->addWidget(storageDetail);
    tv->addWidget(line(storage, "line"));
    v->addWidget(storage);

    // The mobile apps and the two buttons.
    QWidget* mobile = area(main, "mobileWidget");
    mobile->setMaximumHeight(70);
    auto* mh = new QHBoxLayout(mobile);
    mh->setObjectName(QStringLiteral("horizontalLayout_3"));
    mh->setContentsMargins(10, 2, 20, 4);
    TessolLabel* phone = label(mobile, "phoneImage", QString());
    phone->setMinimumSize(18, 35);
    mh->addWidget(phone);
    QWidget* links = area(mobile, "linkWidget");
    auto* lv = new QVBoxLayout(links);
    lv->setObjectName(QStringLiteral("verticalLayout_4"));
    lv->setSpacing(1);
    lv->setContentsMargins(2, 2, 2, 2);
    mAppleLink = button(links, "mAppleLink", tr("Get the IOS app \u2192"), 17);
    mAndroidLink = button(links, "mAndroidLink", tr("Get the Android app \u2192"), 17);
    lv->addWidget(mAppleLink);
    lv->addWidget(mAndroidLink);
    mh->addWidget(links);
    mh->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mLearnBtn = button(mobile, "mLearnBtn", tr("Learn"), 14);
    mAccountBtn = button(mobile, "mAccountBtn", tr("Account"), 15);
    for (TessolButton* b : {mLearnBtn, mAccountBtn}) {
        b->resize(80, 24);
        b->setFixedWidth(80);
        mh->addWidget(b);
    }
    v->addWidget(mobile);

    mDebugText = label(main, "mDebugText", tr("Debug text"));
    mDebugText->setMinimumHeight(22);
    v->addWidget(mDebugText);
}

void SXSyncControlCenterDlg::onTurboClicked() {
    if (VXNimbrel* sync = VXNimbrel::sharedInstance()) sync->setTurboPublishMode(mTurbo->isChecked());
    mTurbo->setText(mTurboText.value(mTurbo->isChecked()));
}

void SXSyncControlCenterDlg::updateStatus(const SXNimbrelStatus& status, const QString& message) {
    // Megabytes in use, raised to the next hundred, against the quota.
    const int64_t used = (status.storageUsed + 99) / 100 * 100;
    const int64_t quota = status.storageQuota;
    const QString name = VXNimbrel::displayName();
    QString s, t;
    if (status.versionTooOld) {
        s = tr("This version is too old to connect to %1.").arg(name);
    } else if (!status.online) {
        s = tr("No Internet Connection");
    } else if (!status.enabled) {
        s = tr("Disabled");
    } else if (status.loginFailed) {
        s = tr("Login Failed");
    } else if (!status.ready) {
        s = tr("Not Ready");
    } else if (status.loggedIn && status.paused) {
        t = tr("Paused");
    } else {
        bool full = false;
        if (status.loggedIn) {
            if (used >= quota) {
                s = tr("Out of Storage Space");
                full = true;
            } else if (used * 10 >= quota * 9) {
                s = tr("You are running low on storage space");
            }
        } else {
            s = tr("You are not logged into %1").arg(name);
        }
        if (!full) {
            if (status.remainingUploads > 0)
                t = tr("%1 Uploads Remaining").arg(status.remainingUploads);
            else
                t = status.syncing > 0 ? tr("Syncing...") : tr("Up to date");
        }
    }

    if (!status.topDebugText.isEmpty()) {
        mDebugTopText->setText(status.topDebugText);
        mDebugTopText->show();
    }
    if (status.debugText.isEmpty()) {
        mDebugText->hide();
    } else {
        mDebugText->setText(status.debugText);
        mDebugText->show();
    }
    if (status.totalUploads > 0) {
        mStatusBar->setEnabled(true);
        mStatusBar->setMaximum(status.totalUploads);
        mStatusBar->setValue(status.totalUploads - status.remainingUploads);
    }
    mUploadingText->setText(t);
    mStatusMessage->setText(message.isEmpty() ? s : message);
    if (status.online && status.enabled && !status.loginFailed) {
        if (status.storageKnown) {
            if (quota >= 1) {
                mStorageBar->setEnabled(true);
                mStorageBar->setMaximum(int(std::min<int64_t>(quota, INT32_MAX)));
                mStorageBar->setValue(int(std::min(used, quota)));
                mStorageText->setText(
                    tr("%1 GB of %2 GB").arg(double(used) / 1000.0, 0, 'f', 1).arg(quota / 1000));
                mStorageBar->setStyleSheet(
                    QLatin1String(used * 10 >= quota * 9 ? kStorageLowChunk : kStorageOkChunk));
            }
        } else {
            mStorageBar->setValue(1);
            mStorageBar->setMaximum(int(std::min<int64_t>(std::max<int64_t>(quota, 1), INT32_MAX)));
            mStorageText->setText(tr("Calculating..."));
        }
    } else {
        mStorageText->clear();
    }
    mTurbo->setChecked(turboPublishing());
}

QString SXSyncControlCenterDlg::statusMessage() const {
    return mStatusMessage->text();
}
QString SXSyncControlCenterDlg::uploadingText() const {
    return mUploadingText->text();
}
QString SXSyncControlCenterDlg::storageText() const {
    return mStorageText->text();
}

#include "moc_sxsynccontrolcenterdlg.cpp"
