#include "vx/widgets/TessolApplication.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QCoreApplication>
#include <QFileOpenEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>

const QEvent::Type VXAppSplashScreenLaunchingEvent::kEventType =
    static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type VXAppDidFinishLaunchingEvent::kEventType =
    static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type VXAppOpenFilesEvent::kEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type VXCrashUserInfoEvent::kEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type VXQuitEvent::kEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

TessolApplication::TessolApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QWidget* TessolApplication::dialogParent(QWidget* candidate) {
    QWidget* w = candidate;
    while (w && (!w->isVisible() || qobject_cast<QProgressDialog*>(w->window())))
        w = w->isWindow() ? w->parentWidget() : w->window();
    return w;
}

QWidget* TessolApplication::dialogParent() {
    return dialogParent(QApplication::activeWindow());
}

bool TessolApplication::focusIsInTextField() {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
        qobject_cast<const QTextEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(focus);
    return combo && combo->isEditable();
}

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
QPointer<QWidget> gActiveTopLevel;

bool matches(const QAction* action, const QKeySequence& sequence) {
    return action && action->isEnabled() && action->shortcuts().contains(sequence);
}

// The window's actions, then those of its menus, depth first.
QAction* findAction(const QList<QAction*>& actions, const QKeySequence& sequence, int depth) {
    if (depth > 8) return nullptr;
    for (QAction* a : actions)
        if (matches(a, sequence)) return a;
    for (QAction* a : actions)
        if (QMenu* menu = a ? a->menu() : nullptr)
            if (QAction* found = findAction(menu->actions(), sequence, depth + 1)) return found;
    return nullptr;
}
} // namespace

bool TessolMainWindow::triggerActionOrShortcut(const QKeySequence& sequence) {
    if (sequence.isEmpty()) return false;
    QList<QAction*> actions = this->actions();
    if (QMenuBar* bar = menuBar()) actions += bar->actions();
    QAction* action = findAction(actions, sequence, 0);
    if (!action) {
        for (QAction* a : findChildren<QAction*>())
            if (matches(a, sequence)) {
                action = a;
                break;
            }
    }
    if (action) {
        action->trigger();
        return true;
    }
    for (QShortcut* shortcut : findChildren<QShortcut*>()) {
        if (shortcut->isEnabled() && shortcut->key() == sequence) {
            emit shortcut->activated();
            return true;
        }
    }
    // A plain key (Return, a letter): the widget that has the focus here.
    const int combined = sequence[0];
    const auto key = Qt::Key(combined & ~int(Qt::KeyboardModifierMask));
    const auto modifiers = Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask));
    QWidget* target = focusWidget() ? focusWidget() : this;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &release);
    return false;
}

bool TessolMainWindow::emitAboutToTriggerShortcut(const QKeySequence& sequence) {
    return triggerActionOrShortcut(sequence);
}

void TessolMainWindow::setActiveWindow(QWidget* window) {
    gActiveTopLevel = window;
    if (auto* main = qobject_cast<TessolMainWindow*>(window)) gActive = main;
}

QWidget* TessolMainWindow::activeTopLevelWindow() {
    return gActiveTopLevel.data();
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

#include "vx/widgets/moc_TessolApplication.cpp"
