/*
 * Shows the enrolment dialog and opens the enrolment page in the browser when the user accepts.
 * The constructor builds the widgets with setupUi and then applies the final title, colours and
 * logo. exec either shows the dialog or takes its answer from TessolDialogSeam; both ways lead to
 * onEnroll or reject. onEnroll closes the dialog first, then takes the address from enrollUrl and
 * passes it to the installed opener or, without one, to the desktop.
 */
#include "brvarnelsyncbetadlg.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>
#include <QShortcut>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <atomic>

#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/VXTheme.h"

namespace {

// Guards gOpener, which is shared by all dialogs of the process.
QMutex gOpenerMutex;
BRVarnelSyncBetaDlg::UrlOpener gOpener;

} // namespace

// The logo lives in this static library's resources, which are registered
// by hand (nothing else references them).
static void initNimbrelResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this function stands outside
    // the anonymous one.
    Q_INIT_RESOURCE(nimbrel);
}

BRVarnelSyncBetaDlg::BRVarnelSyncBetaDlg(QWidget* parent) : QDialog(parent) {
    // The resources must be registered before the logo's pixmap is loaded below, or its path would
    // not be found.
    initNimbrelResources();
    // Must come before the settings below: it creates the widgets they use, and its retranslateUi
    // call sets a placeholder title and logo text that the real title and the pixmap then replace.
    setupUi();
    setWindowTitle(tr("Enroll in VarnelSync Preview"));
    // The rule reaches the child widgets too, so the label's own style sheet further down needs to
    // set only the text colour.
    setStyleSheet(QStringLiteral("QWidget { background-color: %1; }")
                      .arg(VXTheme::toString(VXThemeColors::headerBackground())));
    setFont(TessolFont::mainFont());
    // Scales the pixmap to the label's fixed 128 by 128 pixels, whatever size the image has.
    mLogo->setScaledContents(true);
    mLogo->setPixmap(QPixmap(QStringLiteral(":/Stratix/VarnelSync")));
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(mEnrollBtn, &QPushButton::clicked, this, &BRVarnelSyncBetaDlg::onEnroll);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QDialog::reject);
    mText->setStyleSheet(
        QStringLiteral("QLabel { color: %1; }").arg(VXTheme::toString(VXThemeColors::text())));
}

BRVarnelSyncBetaDlg::~BRVarnelSyncBetaDlg() = default;

void BRVarnelSyncBetaDlg::setupUi() {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("BRVarnelSyncBetaDlg"));
    resize(471, 315);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(12, 12, 12, 12);

    auto* widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    auto* horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    auto* widget3 = new QWidget(widget);
    widget3->setObjectName(QStringLiteral("widget_3"));
    auto* verticalLayout2 = new QVBoxLayout(widget3);
    verticalLayout2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout2->setContentsMargins(0, 0, 0, 0);
    mLogo = new QLabel(widget3);
    mLogo->setObjectName(QStringLiteral("mLogo"));
    mLogo->setFixedSize(128, 128);
    verticalLayout2->addWidget(mLogo);
    // The expanding spacer takes the spare height, which keeps the logo at the top beside a long
    // text.
    verticalLayout2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout->addWidget(widget3);
    mText = new QLabel(widget);
    mText->setObjectName(QStringLiteral("text"));
    mText->setWordWrap(true);
    horizontalLayout->addWidget(mText);
    verticalLayout->addWidget(widget);

    auto* widget2 = new QWidget(this);
    widget2->setObjectName(QStringLiteral("widget_2"));
    // 16777215 is Qt's largest widget size, so the width is unlimited while the button row grows
    // to at most 50 pixels in height.
    widget2->setMaximumSize(16777215, 50);
    auto* horizontalLayout2 = new QHBoxLayout(widget2);
    horizontalLayout2->setObjectName(QStringLiteral("horizontalLayout_2"));
    // Takes the spare width and so pushes both buttons to the right edge.
    horizontalLayout2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mCancel = new TessolButton(widget2);
    mCancel->setObjectName(QStringLiteral("mCancel"));
    mCancel->setMinimumSize(0, 20);
    horizontalLayout2->addWidget(mCancel);
    mEnrollBtn = new TessolButton(widget2);
    mEnrollBtn->setObjectName(QStringLiteral("mEnrollBtn"));
    mEnrollBtn->setMinimumSize(80, 20);
    horizontalLayout2->addWidget(mEnrollBtn);
    verticalLayout->addWidget(widget2);

    retranslateUi();
    QMetaObject::connectSlotsByName(this);
}

// Sets the texts of the form. The title and the logo text are placeholders, so calling this again
// after construction would put them back in place of the real title and the pixmap.
void BRVarnelSyncBetaDlg::retranslateUi() {
    setWindowTitle(tr("Form"));
    mLogo->setText(tr("TextLabel"));
    mText->setText(
        tr("Varnel Sync brings the photos you care about, to the devices you use every day. You don\u2019t "
           "have to store your original photos in the cloud, or on every computer, to view and edit them "
           "on all your devices. Varnel Sync gives you the benefits of the cloud for less and keeps you in "
           "control of where your files live.\n\nYou can join the public preview of Varnel Sync while we "
           "continue to develop it. You can try out these new features and give us feedback to build the "
           "best product for you.\n\nTo learn more and enroll in the public preview, press Enroll..."));
    mCancel->setText(tr("Cancel"));
    mEnrollBtn->setText(tr("Enroll..."));
}

// Shows the dialog modally unless the seam has a responder or answers without showing. In those
// cases the seam gets the title, text and buttons as a request, and its answer takes the same path
// as a click: Accepted runs onEnroll, whose accept sets the result, and anything else rejects.
int BRVarnelSyncBetaDlg::exec() {
    if (!TessolDialogSeam::hasResponder() && !TessolDialogSeam::answersWithoutShowing())
        return QDialog::exec();
    TessolDialogRequest request;
    request.kind = QStringLiteral("dialog");
    request.title = windowTitle();
    request.text = mText->text();
    request.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    if (TessolDialogSeam::answer(request) == QDialog::Accepted)
        onEnroll();
    else
        reject();
    return result();
}

// Answers the address from the settings, or an empty URL when there are no settings or the text
// does not qualify.
QUrl BRVarnelSyncBetaDlg::enrollUrl() {
    QString text;
    // Surrounding blanks are trimmed first, because strict parsing does not tolerate them.
    if (SXSettings::hasSharedInstance()) text = SXSettings::sharedInstance()->varnelSyncEnrollURL().trimmed();
    // A bare host name without a scheme parses as a relative path, so its host is empty and it is
    // refused below, as is a file or mail address. QUrl lowercases the scheme, so "HTTPS" passes.
    const QUrl url(text, QUrl::StrictMode);
    // Only a web address is opened, whatever the setting holds.
    if (url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        return url;
    return QUrl();
}

// Replaces the opener for the whole process; an empty one brings back the default handling in
// onEnroll.
void BRVarnelSyncBetaDlg::setUrlOpener(UrlOpener opener) {
    QMutexLocker lock(&gOpenerMutex);
    gOpener = std::move(opener);
}

void BRVarnelSyncBetaDlg::onEnroll() {
    // Accepted before the address is known, so the dialog closes with an accepted result even when
    // no page can be opened.
    accept();
    const QUrl url = enrollUrl();
    if (url.isEmpty()) {
        // No address is built in: the page is not available until the
        // setting names one.
        static std::atomic<bool> told{false};
        // exchange answers the previous value, so only the first call in the process writes the
        // message.
        if (!told.exchange(true))
            VXLogWithParams(
                kVXLogInfo, "BRVarnelSyncBetaDlg", kVXErrNotSupported,
                "The enrolment page is not available (the setting VarnelSyncEnrollURL names none).");
        return;
    }
    UrlOpener opener;
    {
        // The opener is copied under the lock and called after it is released, so one that calls
        // setUrlOpener itself does not deadlock on this non-recursive mutex.
        QMutexLocker lock(&gOpenerMutex);
        opener = gOpener;
    }
    bool opened = false;
    // An installed opener comes before the headless check, so it receives the address in a
    // headless run too.
    if (opener) {
        opened = opener(url);
    } else if (TessolDialogSeam::answersWithoutShowing()) {
        VXLogWithParams(kVXLogInfo, "BRVarnelSyncBetaDlg", 0, "Headless run: not opening %s",
                        qUtf8Printable(url.toString()));
        return;
    } else {
        opened = QDesktopServices::openUrl(url);
    }
    // A failed opening is only logged; the dialog has already closed and its result stays
    // accepted.
    if (!opened)
        VXLogWithParams(kVXLogError, "BRVarnelSyncBetaDlg", kVXErrNotFound, "Cannot open %s",
                        qUtf8Printable(url.toString()));
}

#include "moc_brvarnelsyncbetadlg.cpp"
