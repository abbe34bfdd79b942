#pragma once
// The single main window: hosts the modules, answers the local server and
// ends the run in order. Only the parts that start-up, the local server and
// shutdown need are here so far; the module host, views and document
// services join with their subsystems.

#include <QList>
#include <QMutex>
#include <QStringList>
#include <QTimer>

#include "vx/core/VXResult.h"
#include "vx/framework/VXQtServer.h"
#include "vx/widgets/TessolApplication.h"

class QCloseEvent;
class QLabel;

class SXMainWindow : public TessolMainWindow {
    Q_OBJECT
public:
    explicit SXMainWindow(QWidget* parent = nullptr);
    ~SXMainWindow() override;

    // The process-wide window (null before it is built and after it is gone).
    static SXMainWindow* instance();

    // Display initialisation, before the splash is shown.
    VXResult init();
    // After the splash: the initialisation chain and the start-up work that
    // needs a shown window.
    VXResult appDidFinishLaunching(bool oneModuleMode);
    VXResult initialize();
    VXResult initializeServer();

    bool launchFinished() const { return mLaunchFinished; }
    bool isClosing() const { return mClosing; }
    // File lists handed to the window, in arrival order (held until the
    // document open path takes them).
    QList<QStringList> openFilesQueue() const;

public slots:
    void serverRequestSlot(VXQtServerMsg message);
    void serverConnectionAddedSlot(VXQtServerMsg message);
    void fileOpenSlot(const QStringList& files);
    void onAboutToQuit();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void processPendingFiles();

private:
    bool mClosing = false;
    bool mLaunchFinished = false;
    mutable QMutex mPendingLock;
    QList<QStringList> mPendingFiles;   // arrived before the launch finished
    QList<QStringList> mOpenFilesQueue;  // handed to the open path
    QTimer mOpenFileTimer;
    QLabel* mStatus = nullptr;
};
