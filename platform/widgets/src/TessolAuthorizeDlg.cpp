/*
 * Takes the user through a browser sign-in and hands back the verification code they type. run()
 * drives it: it stores and checks the page, opens it through openPage(), then gets the code either
 * from the dialog seam's value responder or from this dialog run modally. The page goes to a
 * replaceable opener shared by the whole process, or to the desktop's URL handler when none is
 * set. If no browser opens, the address appears in the dialog so that it can be copied by hand.
 */
#include "vx/widgets/TessolAuthorizeDlg.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QVBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// Held while gOpener is set or copied, so a reader cannot meet a half-replaced opener.
QMutex gOpenerLock;
// While this is empty, openInBrowser() falls back to QDesktopServices.
TessolAuthorizeDlg::BrowserOpener gOpener;

} // namespace

TessolAuthorizeDlg::TessolAuthorizeDlg(const QString& serviceName, QWidget* parent)
    : QDialog(parent), mServiceName(serviceName) {
    setObjectName(QStringLiteral("TessolAuthorizeDlg"));
    setWindowTitle(tr("Sign-In to %1").arg(serviceName));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Sign in to %1 in your web browser and allow access. Then enter the "
                                "verification code the page shows.")
                                 .arg(serviceName),
                             this);
    label->setObjectName(QStringLiteral("mInfoLabel"));
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* open = new QPushButton(tr("Open Sign-In Page Again"), this);
    open->setObjectName(QStringLiteral("mOpenPageBtn"));
    connect(open, &QPushButton::clicked, this, [this] { openPage(); });
    layout->addWidget(open, 0, Qt::AlignLeft);
    mAddressLabel = new QLabel(this);
    mAddressLabel->setObjectName(QStringLiteral("mAddressLabel"));
    mAddressLabel->setWordWrap(true);
    // The address is built outside this class; as plain text it is shown literally, without QLabel
    // looking for markup in it.
    mAddressLabel->setTextFormat(Qt::PlainText);
    mAddressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Stays hidden until openPage() fails to start a browser.
    mAddressLabel->hide();
    layout->addWidget(mAddressLabel);
    mCodeEdit = new QLineEdit(this);
    mCodeEdit->setObjectName(QStringLiteral("mCodeEdit"));
    mCodeEdit->setPlaceholderText(tr("Verification code"));
    layout->addWidget(mCodeEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("mButtons"));
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(tr("Sign-In"));
    // textChanged does not fire for the field's empty start, so the button has to be disabled by
    // hand here.
    ok->setEnabled(false);
    // Uses the same trimming as run(): a code of spaces alone would be refused there, so it does
    // not enable the button.
    connect(mCodeEdit, &QLineEdit::textChanged, ok,
            [ok](const QString& text) { ok->setEnabled(!text.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(380, sizeHint().height());
}

bool TessolAuthorizeDlg::isBrowsable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

void TessolAuthorizeDlg::setBrowserOpener(BrowserOpener opener) {
    QMutexLocker lock(&gOpenerLock);
    gOpener = std::move(opener);
}

bool TessolAuthorizeDlg::openInBrowser(const QUrl& url) {
    if (!isBrowsable(url)) {
        VXLogWithParams(kVXLogError, "TessolAuthorizeDlg", kVXErrBadArgument,
                        "refused to open an address that is not a web page (scheme \"%s\")",
                        qUtf8Printable(url.scheme().left(20)));
        return false;
    }
    // The opener is copied under the lock and called after it is released. Called under the lock,
    // an opener that itself used setBrowserOpener() would deadlock, since QMutex is not recursive.
    BrowserOpener opener;
    {
        QMutexLocker lock(&gOpenerLock);
        opener = gOpener;
    }
    const bool opened = opener ? opener(url) : QDesktopServices::openUrl(url);
    // The query part is left out of the log because sign-in addresses can carry request parameters
    // there.
    if (!opened)
        VXLogWithParams(kVXLogError, "TessolAuthorizeDlg", kVXErrNotSupported, "no browser opened %s",
                        qUtf8Printable(url.toString(QUrl::RemoveQuery)));
    return opened;
}

// Returns an empty string once a browser has opened, otherwise the message it also shows in the
// label. run() passes that message to the value responder as the request's error; the button's
// click handler ignores it.
QString TessolAuthorizeDlg::openPage() {
    if (openInBrowser(mPage)) {
        mAddressLabel->hide();
        return QString();
    }
    const QString words =
        tr("No web browser could be opened. Open this address in your browser:\n%1").arg(mPage.toString());
    mAddressLabel->setText(words);
    mAddressLabel->show();
    // The label has just become visible, so the height hint has grown; the width the user may have
    // chosen is kept.
    resize(width(), sizeHint().height());
    return words;
}

// True means a non-empty, trimmed code was obtained. The output is cleared first, so after a false
// return it is empty; a null pointer is accepted.
bool TessolAuthorizeDlg::run(const QUrl& authorizePage, QString* code) {
    if (code) code->clear();
    mPage = authorizePage;
    if (!isBrowsable(authorizePage)) {
        openInBrowser(authorizePage); // logs the refusal
        TessolMessageBox::warning(parentWidget(), windowTitle(),
                                  tr("%1 gave a sign-in address that cannot be opened.").arg(mServiceName),
                                  QMessageBox::Ok);
        return false;
    }
    const QString notOpened = openPage();
    QString typed;
    if (TessolDialogSeam::usesValueResponder()) {
        TessolValueDialogRequest request;
        request.kind = QStringLiteral("authorize-code");
        request.title = windowTitle();
        request.text = authorizePage.toString();
        request.error = notOpened;
        QVariant answer;
        if (!TessolDialogSeam::askValue(request, &answer)) return false;
        typed = answer.toString();
    } else {
        // Drops a code left from an earlier run of the same dialog; the change also disables the
        // Sign-In button again.
        mCodeEdit->clear();
        if (exec() != QDialog::Accepted) return false;
        typed = mCodeEdit->text();
    }
    typed = typed.trimmed();
    // The dialog's button already prevents a blank code, but a value responder can still answer
    // with one.
    if (typed.isEmpty()) return false;
    if (code) *code = typed;
    return true;
}
