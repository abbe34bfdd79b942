/*
 * Answers the conduit manager's questions about the application and carries out its requests on
 * the main window. Construction registers this object and its albums with the shared manager, and
 * destruction takes both out again. The window is held by a guarded pointer, so calls that arrive
 * once it is gone do nothing, report false or fall back to the base class.
 */
#include "sxconduithost.h"

#include <QApplication>
#include <QTimer>

#include "SXDocMgr.h"
#include "sxapplication.h"
#include "sxconduitalbums.h"
#include "sxconduitmgr.h"
#include "sxmainwindow.h"
#include "sxsettings.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

SXMainWindowConduitHost::SXMainWindowConduitHost(SXMainWindow* window)
    : QObject(window), mWindow(window), mAlbums(std::make_unique<SXBrowseConduitAlbums>()) {
    SXConduitMgr::instance()->setHost(this);
    // The manager gets a plain pointer; ownership stays with mAlbums, so the destructor body must
    // withdraw it before the member is destroyed.
    SXConduitMgr::instance()->setAlbums(mAlbums.get());
}

SXMainWindowConduitHost::~SXMainWindowConduitHost() {
    // The manager outlives the window: it falls back to its own defaults.
    SXConduitMgr::instance()->setAlbums(nullptr);
    SXConduitMgr::instance()->setHost(nullptr);
}

bool SXMainWindowConduitHost::hasFinishedLaunching() const {
    return mWindow && mWindow->hasFinishedLaunching();
}

bool SXMainWindowConduitHost::isModalWindowOpen() const {
    return QApplication::activeModalWidget() != nullptr;
}

bool SXMainWindowConduitHost::isBusy() const {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // No progress manager counts as not busy.
    return progress && progress->progressRunning();
}

QString SXMainWindowConduitHost::modalWindowName() const {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return QString();
    // Class name, a space, then the object name; a message box named "ask" reads "QMessageBox
    // ask".
    return QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(' ') + modal->objectName();
}

void SXMainWindowConduitHost::bringToFront() {
    if (!mWindow) return;
    // Raising and activating alone would leave a minimised window minimised.
    if (mWindow->isMinimized()) mWindow->showNormal();
    mWindow->raise();
    mWindow->activateWindow();
}

void SXMainWindowConduitHost::warning(const QString& title, const QString& text) {
    TessolMessageBox::warning(mWindow, title, text);
}

int32_t SXMainWindowConduitHost::launchHostKind() const {
    return SXApplication::launchHost();
}

int SXMainWindowConduitHost::openDocumentCount() const {
    return SXDocMgr::instance()->docCount();
}

void SXMainWindowConduitHost::quitApplication() {
    if (!mWindow) {
        SXConduitHost::quitApplication();
        return;
    }
    if (SXSettings::sharedInstance()->leaveOpenAfterConduitCompletes()) {
        // Minimised to stay open once the host's reply has gone out.
        QTimer::singleShot(250, mWindow, [w = mWindow] {
            if (w) w->minimizeByApp();
        });
        // Returning here keeps the close below from being queued, so the application stays open.
        return;
    }
    // Closing the window runs the application's own quit path.
    QMetaObject::invokeMethod(mWindow, "close", Qt::QueuedConnection);
}

void SXMainWindowConduitHost::trackMigrationInvoked() {
    if (mWindow) mWindow->trackFeature(QStringLiteral("kVXAnalyticsLrMigrationInvoked"));
}

#include "moc_sxconduithost.cpp"
