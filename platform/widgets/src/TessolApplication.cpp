#include "vx/widgets/TessolApplication.h"

#include <QFileOpenEvent>
#include <QMenu>
#include <QPointer>

const QEvent::Type VXAppSplashScreenLaunchingEvent::kEventType =
    static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type VXAppDidFinishLaunchingEvent::kEventType =
    static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type VXAppOpenFilesEvent::kEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type VXCrashUserInfoEvent::kEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type VXQuitEvent::kEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

TessolApplication::TessolApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TessolApplication::event(QEvent* event) {
    if (event->type() == QEvent::FileOpen) {
        auto* open = static_cast<QFileOpenEvent*>(event);
        QString file = open->file().isEmpty() ? open->url().toString() : open->file();
        emit fileOpen(QStringList{file});
        return true;
    }
    return QApplication::event(event);
}

namespace {
QPointer<TessolMainWindow> gActive;
}

TessolMainWindow::TessolMainWindow(QWidget* parent) : QMainWindow(parent) {
    if (!gActive) gActive = this;
}

TessolMainWindow::~TessolMainWindow() = default;

TessolMainWindow* TessolMainWindow::activeWindow() {
    return gActive.data();
}

void TessolMainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) gActive = this;
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized))
        mMaximizing = false;
    QMainWindow::changeEvent(event);
}

void TessolMainWindow::toggleFullScreen() {
    if (windowState() & Qt::WindowFullScreen) {
        setWindowState(mStateBeforeFullScreen & ~Qt::WindowFullScreen);
        return;
    }
    mStateBeforeFullScreen = windowState() & ~Qt::WindowMinimized;
    setWindowState(windowState() | Qt::WindowFullScreen);
}

void TessolMainWindow::showMaximized() {
    if (!(windowState() & Qt::WindowMaximized)) mMaximizing = true;
    QMainWindow::showMaximized();
    // Platforms that apply the state at once have reached it already.
    if (windowState() & Qt::WindowMaximized) mMaximizing = false;
}

void TessolMainWindow::registerAboutToTriggerShortcut(QMenu* menu) {
    if (!menu || mShortcutMenus.contains(menu)) return;
    mShortcutMenus.append(menu);
    addActions(menu->actions());
}

void TessolMainWindow::unregisterAboutToTriggerShortcut(QMenu* menu) {
    if (!menu || !mShortcutMenus.removeOne(menu)) return;
    for (QAction* a : menu->actions())
        removeAction(a);
}

bool TessolMainWindow::isShortcutMenuRegistered(QMenu* menu) const {
    return mShortcutMenus.contains(menu);
}

void VXWidgetsSetHasBorderInFullScreen(QWidget* window, bool border) {
    if (auto* w = qobject_cast<TessolMainWindow*>(window)) w->setHasBorderInFullScreen(border);
}
