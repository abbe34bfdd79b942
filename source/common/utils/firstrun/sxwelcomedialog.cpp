/*
 * Builds a dialog with a web view above a Close button and runs it modally for one page. run looks
 * up the launching host and the product id and hands them to runFor, which tests the address,
 * settles the title, loads the page and blocks in exec until the dialog closes. During exec,
 * showEvent decides size and place: fitted to a small screen, or frozen at the current size on a
 * larger one.
 */
#include "sxwelcomedialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include "sxhostconfig.h"
#include "sxlernixdialog.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/webview/TessolBrowserView.h"

namespace {

// Falls back to 0 when there is no shared config or the product lookup yields null; runFor then
// lets blankTitle alone decide about the title.
int32_t configuredProductId() {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    VXProductRef product = config ? VXProductGetProduct(config->productName(), nullptr) : nullptr;
    return product ? VXProductGetID(product) : 0;
}

} // namespace

SXWelcomeDialog::SXWelcomeDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("SXWelcomeDialog"));
    resize(848, 702);
    setWindowTitle(tr("Welcome"));

    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    auto* placeholder = new QWidget(this);
    placeholder->setObjectName(QStringLiteral("webViewPlaceholder"));
    auto* placeholderLayout = new QVBoxLayout(placeholder);
    placeholderLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    placeholderLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addWidget(placeholder, 100);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widget"));
    auto* horizontalLayout = new QHBoxLayout(bar);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* close = new QPushButton(tr("Close"), bar);
    close->setObjectName(QStringLiteral("btnCancel"));
    horizontalLayout->addWidget(close);
    verticalLayout->addWidget(bar);

    // The view can come back null. The dialog still opens then, with an empty placeholder, so
    // navigate and showEvent check the pointer before using it.
    mBrowserView = TessolBrowserView::createBrowserView(placeholder, 0);
    if (mBrowserView) {
        QWidget* web = mBrowserView->widget();
        web->setObjectName(QStringLiteral("WebBrowser"));
        // Equal minimum and maximum pin the page at 800 x 600; showEvent has to lift the minimum
        // before the dialog can shrink below that.
        web->setMinimumSize(800, 600);
        web->setMaximumSize(800, 600);
        web->setProperty("Height", 600);
        web->setProperty("RegisterAsDropTarget", false);
        web->setProperty("Resizable", false);
        web->setProperty("Width", 800);
    }
    // Pairs on_btnCancel_clicked with the child named btnCancel, so it must run after the children
    // exist and have their names. Renaming the button or the slot alone would silently leave Close
    // without effect.
    QMetaObject::connectSlotsByName(this);
    setFont(TessolFont::mainFont());
}

SXWelcomeDialog::~SXWelcomeDialog() = default;

bool SXWelcomeDialog::run(const QUrl& address, bool showAtLaunch, bool blankTitle) {
    return runFor(address, showAtLaunch, blankTitle, SXHostConfig::launchHost(), configuredProductId());
}

bool SXWelcomeDialog::runFor(const QUrl& address, bool showAtLaunch, bool blankTitle, int32_t launchHost,
                             int32_t productId) {
    // Stored before the early returns, so a run that shows nothing hands the caller's own value
    // back.
    mShowAtLaunch = showAtLaunch;
    // Started by a host program: its user is in the middle of something.
    if (launchHost != 0) return mShowAtLaunch;
    const SXPageAnswer answer = testPageAddress(address);
    if (!answer.ok()) {
        VXLogWithParams(kVXLogInfo, "SXWelcomeDialog", 0, "The welcome page answered %d %d",
                        int(answer.status), int(answer.error));
        return mShowAtLaunch;
    }
    // Set here and not cleared, so a later run on the same object keeps the blank title.
    if (productId == 11 || blankTitle) mBlankTitle = true;
    if (mBlankTitle) setWindowTitle(QStringLiteral(" "));
    navigate(address.toString());
    exec();
    // Read again after exec because on_showAtLaunch_stateChanged may have changed it while the
    // dialog was open.
    return mShowAtLaunch;
}

void SXWelcomeDialog::navigate(const QString& address) {
    if (mBrowserView) mBrowserView->loadUrl(QUrl(address));
}

void SXWelcomeDialog::on_btnCancel_clicked() {
    reject();
}

void SXWelcomeDialog::on_showAtLaunch_stateChanged(int state) {
    mShowAtLaunch = state != 0;
}

bool SXWelcomeDialog::smallScreenPlacement(const QRect& available, QSize* size, QPoint* topLeft) {
    // The window needs a screen larger than 1280 x 720 to sit at its own size.
    if (available.contains(QPoint(1280, 720), true)) return false;
    // For an available area of 1280 x 680 at the origin the size is 836 x 612; the centre is at x
    // = 639, so the window goes to x = 639 - 418 = 221, at the top edge.
    const QSize fitted(qMin(available.width(), 836), int(available.height() * 0.9));
    const int x = qMax(0, available.center().x() - fitted.width() / 2);
    if (size) *size = fitted;
    if (topLeft) *topLeft = QPoint(x, 0);
    return true;
}

void SXWelcomeDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    QSize fitted;
    QPoint topLeft;
    // Tested before mFirstShow, so a small screen refits the window at every show, while the
    // larger-screen path below acts on the first show only.
    if (screen && smallScreenPlacement(available, &fitted, &topLeft)) {
        setMaximumSize(fitted);
        if (mBrowserView) mBrowserView->widget()->setMinimumSize(0, 0);
        move(topLeft);
        // The resize comes 100 ms after the show. With this as the timer's context, nothing is
        // called if the dialog is destroyed in the meantime.
        QTimer::singleShot(100, this, [this, fitted] { resize(fitted); });
        mFirstShow = false;
        return;
    }
    if (!mFirstShow) return;
    mFirstShow = false;
    setFixedSize(size());
    if (QWidget* parent = parentWidget()) {
        QRect frame = geometry();
        frame.moveCenter(parent->geometry().center());
        move(frame.topLeft());
    }
}

#include "moc_sxwelcomedialog.cpp"
