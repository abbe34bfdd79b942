/*
 * Keeps track of the open Lernix window and decides when a new one may appear. showLernix() raises
 * the window already open; otherwise it takes the address from the toolbox, checks that it is
 * reachable and has showPage() test the page before the window is shown. Closing by button, Escape
 * or reject() ends in closeEvent(), which stores the window's place for the next showEvent() and
 * drops the shared pointer, after which Qt deletes the window.
 */
#include "sxlernixdialog.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXHttp.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/VXTheme.h"
#include "vx/widgets/webview/TessolBrowserView.h"

namespace {

// Returned by reference so callers can set it. A QPointer turns null by itself when the dialog is
// deleted, so it is never left pointing at a dead window.
QPointer<SXLernixDialog>& openDialog() {
    static QPointer<SXLernixDialog> dialog;
    return dialog;
}

IVXLernixToolbox*& lastToolbox() {
    static IVXLernixToolbox* toolbox = nullptr;
    return toolbox;
}

// The largest page body the test reads: it only asks whether the page answers.
constexpr int64_t kPageTestMaxBody = 16 * 1024 * 1024;

} // namespace

// Answers in HTTP terms for both kinds of address: a readable local file gives 200, any other
// local path 404, without a request. Anything else that is not http or https with a host, such as
// an ftp address, gives kVXErrBadArgument and leaves the status untouched.
SXPageAnswer testPageAddress(const QUrl& url) {
    SXPageAnswer answer;
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        answer.status = info.isFile() && info.isReadable() ? 200 : 404;
        return answer;
    }
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        answer.error = kVXErrBadArgument;
        return answer;
    }
    VXHttp http;
    http.setUrl(url);
    http.setConnectTimeout(kPageTestTimeoutMs);
    http.setTimeout(kPageTestTimeoutMs);
    http.setMaxBodyBytes(kPageTestMaxBody);
    answer.error = http.get();
    answer.status = http.httpResultCode();
    return answer;
}

SXLernix* SXLernix::instance() {
    // Lives for the process.
    static SXLernix* hub = new SXLernix;
    return hub;
}

SXLernixDialog::SXLernixDialog(SXLernix* hub, QWidget* parent) : QDialog(parent), mHub(hub) {
    setWindowFlags(windowFlags() | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("SXLernixDialog"));
    resize(848, 702);
    setMinimumSize(640, 480);
    setSizeGripEnabled(true);
    setWindowTitle(tr("Lernix"));

    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    auto* placeholder = new QWidget(this);
    placeholder->setObjectName(QStringLiteral("webViewPlaceholder"));
    auto* placeholderLayout = new QVBoxLayout(placeholder);
    placeholderLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    placeholderLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addWidget(placeholder, 100);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widget"));
    bar->setFixedHeight(50);
    auto* horizontalLayout = new QHBoxLayout(bar);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    mShowAtLaunchCheckbox = new TessolCheckBox(bar);
    mShowAtLaunchCheckbox->setObjectName(QStringLiteral("mShowAtLaunchCheckbox"));
    mShowAtLaunchCheckbox->setText(tr("Show at Launch"));
    horizontalLayout->addWidget(mShowAtLaunchCheckbox);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // A close control of its own: without a window manager (or with one
    // that draws no title bar) the window has no other, and the page holds
    // the keyboard's focus.
    mCloseButton = new QPushButton(tr("Close"), bar);
    mCloseButton->setObjectName(QStringLiteral("mCloseButton"));
    // A dialog's push buttons are auto-default, and Enter could otherwise close the window.
    mCloseButton->setAutoDefault(false);
    connect(mCloseButton, &QPushButton::clicked, this, &QWidget::close);
    horizontalLayout->addWidget(mCloseButton);
    verticalLayout->addWidget(bar);
    // Escape closes the window wherever the focus is, the page included
    // (the page's view would keep the key to itself).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    mBrowserView = TessolBrowserView::createBrowserView(placeholder, 0);
    if (mBrowserView) {
        QWidget* web = mBrowserView->widget();
        web->setObjectName(QStringLiteral("WebBrowser"));
        web->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // 16777215 is Qt's largest widget size, so this lifts any limit the view came with.
        web->setMaximumSize(16777215, 16777215);
        web->setProperty("Height", 602);
        web->setProperty("Width", 800);
    }
    setStyleSheet(QStringLiteral("%1 { background-color: %2; }")
                      .arg(QString::fromLatin1(metaObject()->className()), VXTheme::BACKGROUND_COLOR.name()));

    SXSettings* settings = SXSettings::sharedInstance();
    // Set before the signal is connected, or showing the stored value would write the settings
    // again.
    mShowAtLaunchCheckbox->setChecked(settings && settings->showWelcome());
    connect(mShowAtLaunchCheckbox, &QCheckBox::stateChanged, this,
            [this](int state) { onShowAtLaunchStateCheckboxStateChanged(state != Qt::Unchecked); });
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(TessolFont::mainFont());
}

SXLernixDialog::~SXLernixDialog() {
    // The comparison matters because a closed window is deleted later: by then a new window may be
    // registered, and its entry must stay.
    if (openDialog() == this) openDialog() = nullptr;
}

bool SXLernixDialog::showPage(const QUrl& address) {
    const SXPageAnswer answer = testPageAddress(address);
    if (!answer.ok()) {
        VXLogWithParams(kVXLogInfo, nullptr, 0, "Error accessing Lernix: %d %d", int(answer.status),
                        int(answer.error));
        return false;
    }
    navigate(address.toString());
    // Has to come before show(), as a change of modality has no effect on a visible window.
    setModal(false);
    show();
    return true;
}

void SXLernixDialog::navigate(const QString& address) {
    if (mBrowserView) mBrowserView->loadUrl(QUrl(address));
}

void SXLernixDialog::onShowAtLaunchStateCheckboxStateChanged(bool state) {
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return;
    settings->setShowWelcome(state);
    // Kept at once: a run that ends without a quit keeps the choice.
    settings->writeAll();
}

void SXLernixDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example after minimizing; restoring
    // then would move the window back from where the user put it.
    if (event->spontaneous()) return;
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return;
    const QByteArray geometry = settings->lernixWindowGeometry();
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    setWindowState(Qt::WindowStates(int(settings->lernixWindowState())));
}

void SXLernixDialog::reject() {
    // Closed like the close control closes it: its place is kept and the
    // window goes. A close runs the dialog's own rejection in turn.
    if (mClosing)
        QDialog::reject();
    else
        close();
}

void SXLernixDialog::closeEvent(QCloseEvent* event) {
    if (SXSettings* settings = SXSettings::sharedInstance()) {
        settings->setLernixWindowGeometry(saveGeometry());
        // The minimized bit is dropped so the window does not reopen out of sight: minimized and
        // maximized, 1 | 2 = 3, is stored as 2.
        settings->setLernixWindowState(uint32_t(windowState() & ~Qt::WindowMinimized));
    }
    // QDialog::closeEvent() calls the virtual reject(); the flag sends that call to
    // QDialog::reject(). Without it reject() would call close() again from inside the close.
    mClosing = true;
    QDialog::closeEvent(event);
    mClosing = false;
    // Deletion follows only once control is back in the event loop. Dropping the pointer now lets
    // a showLernix() in between make a new window instead of raising the closed one.
    if (mHub == SXLernix::instance() && openDialog() == this) openDialog() = nullptr;
}

// An open window is raised even with a null toolbox; the toolbox is needed only for a new one.
bool showLernix(SXLernix* hub, IVXLernixToolbox* toolbox) {
    if (SXLernixDialog* open = openDialog()) {
        open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
        open->activateWindow();
        open->raise();
        return true;
    }
    if (!toolbox) return false;
    lastToolbox() = toolbox;
    const QUrl address = toolbox->lernixUrl();
    if (address.isEmpty()) return false;
    if (!toolbox->isReachable(address.toString())) {
        VXLogWithParams(kVXLogInitFailure, "Scalora", 1059, "showLernix() - Url not reachable");
        return false;
    }
    auto* dialog = new SXLernixDialog(hub, nullptr);
    openDialog() = dialog;
    if (!dialog->showPage(address)) {
        // A window whose page failed never shows: it goes at once, so the
        // next request tries again instead of raising a window nobody sees.
        openDialog() = nullptr;
        delete dialog;
        return false;
    }
    return true;
}

void closeLernix() {
    // Goes through closeEvent(), so the window's place is stored; with no window open it does
    // nothing.
    if (SXLernixDialog* open = openDialog()) open->close();
}

SXLernixDialog* openLernixDialog() {
    return openDialog();
}

#include "moc_sxlernixdialog.cpp"
