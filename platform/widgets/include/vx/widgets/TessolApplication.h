#pragma once
// The widget library's application class and the events of the start-up
// state machine.

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QString>
#include <QStringList>

class TessolApplication : public QApplication {
    Q_OBJECT
public:
    TessolApplication(int& argc, char** argv);

    // The window a dialog or box made now is to belong to: the candidate,
    // or the first of its owners that is shown and is no progress dialog;
    // null when none is. A progress dialog is deleted when its work ends,
    // maybe while a dialog made over it still runs, and a hidden window may
    // be one waiting for that deletion: either would take a dialog made on
    // the stack along with it.
    static QWidget* dialogParent(QWidget* candidate);
    // The same for the active window, the owner most dialogs are made over.
    static QWidget* dialogParent();

    // Whether the keyboard focus is in a text field (a line edit, a spin
    // box, an editable combo box, a text edit), read-only or not. A window
    // shortcut on an editing key (Backspace, Delete) must leave the key to
    // such a field: a read-only field does not claim it, and the shortcut
    // would act on the photo instead (a Delete that trashes it).
    static bool focusIsInTextField();

signals:
    // Files to open: from file-open events (a second instance's hand-off
    // arrives this way) and from the start-up open-files step.
    void fileOpen(const QStringList& files);

protected:
    bool event(QEvent* event) override;
};

// Events whose type is the class's kEventType, registered once.
class VXAppSplashScreenLaunchingEvent : public QEvent {
public:
    static const QEvent::Type kEventType;
    VXAppSplashScreenLaunchingEvent() : QEvent(kEventType) {}
};

class VXAppDidFinishLaunchingEvent : public QEvent {
public:
    static const QEvent::Type kEventType;
    explicit VXAppDidFinishLaunchingEvent(QMainWindow* window) : QEvent(kEventType), mWindow(window) {}
    QMainWindow* mainWindow() const { return mWindow; }

private:
    QMainWindow* mWindow;
};

class VXAppOpenFilesEvent : public QEvent {
public:
    static const QEvent::Type kEventType;
    VXAppOpenFilesEvent() : QEvent(kEventType) {}
};

class VXCrashUserInfoEvent : public QEvent {
public:
    static const QEvent::Type kEventType;
    VXCrashUserInfoEvent(const QString& name, const QString& email)
        : QEvent(kEventType), mName(name), mEmail(email) {}
    QString userName() const { return mName; }
    QString userEmail() const { return mEmail; }

private:
    QString mName;
    QString mEmail;
};

class VXQuitEvent : public QEvent {
public:
    static const QEvent::Type kEventType;
    VXQuitEvent() : QEvent(kEventType) {}
};

class QMenu;
class QKeySequence;

// The base of the application's main window: the last-activated window,
// full screen (keeping the window border when asked) and the menus whose
// shortcuts the window watches.
class TessolMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TessolMainWindow(QWidget* parent = nullptr);
    ~TessolMainWindow() override;
    // The main window that was activated last (null when none).
    static TessolMainWindow* activeWindow();

    // In or out of full screen; out of it the window returns to the state it
    // had (normal or maximised).
    virtual void toggleFullScreen();
    // True between a request to maximise and the window reaching that state.
    bool isMaximizingWindow() const { return mMaximizing; }
    void showMaximized();

    // Menus whose entries' shortcuts the window routes while the menu is
    // closed (a registered menu's actions are added to the window).
    void registerAboutToTriggerShortcut(QMenu* menu);
    void unregisterAboutToTriggerShortcut(QMenu* menu);
    bool isShortcutMenuRegistered(QMenu* menu) const;

    void setHasBorderInFullScreen(bool border) { mBorderInFullScreen = border; }
    bool hasBorderInFullScreen() const { return mBorderInFullScreen; }

    // ---- Keys handed over from another window (the second browse window) ----
    // Triggers the enabled action of this window (its own, its menus') whose
    // shortcut is the sequence, else an enabled shortcut of the window with
    // it; without either the key goes to the window's focus widget as a key
    // press. True when an action or shortcut took it.
    bool triggerActionOrShortcut(const QKeySequence& sequence);
    // The same for a key that must reach the menus first (macOS menus with
    // modifiers); elsewhere it is triggerActionOrShortcut.
    bool emitAboutToTriggerShortcut(const QKeySequence& sequence);
    // The top-level window that was activated last, a main window or
    // another (the second browse window): the active main window follows
    // when it is one.
    static void setActiveWindow(QWidget* window);
    static QWidget* activeTopLevelWindow();

protected:
    void changeEvent(QEvent* event) override;

private:
    Qt::WindowStates mStateBeforeFullScreen = Qt::WindowNoState;
    bool mMaximizing = false;
    bool mBorderInFullScreen = false;
    QList<QMenu*> mShortcutMenus;
};

// Whether a main window keeps its border while in full screen.
void VXWidgetsSetHasBorderInFullScreen(QWidget* window, bool border);
