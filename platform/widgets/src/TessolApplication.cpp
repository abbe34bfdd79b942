#include "vx/widgets/TessolApplication.h"

#include <QFileOpenEvent>
#include <QPointer>

const QEvent::Type VXAppSplashScreenLaunchingEvent::kEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type VXAppDidFinishLaunchingEvent::kEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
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

TessolMainWindow* TessolMainWindow::activeWindow() { return gActive.data(); }

void TessolMainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) gActive = this;
    QMainWindow::changeEvent(event);
}
