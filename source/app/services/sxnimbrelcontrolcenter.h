#pragma once
// The window's cloud-sync control centre: the status client of the sync
// service. It keeps the last status, shows it on the window's sync status
// button (its icon and tooltip: disabled, up to date, working, error) and in
// the control-centre panel (created on first use, refreshed every second).
// The service may report from any thread; the button and the panel are
// touched on the GUI thread only. The button follows a change 1.2 s later,
// so quick successive changes show only the last one.

#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <atomic>

#include "sxsynccontrolcenterdlg.h"
#include "vx/framework/VXNimbrel.h"

class QTimer;
class QWidget;
class TessolToolButton;

class SXNimbrelControlCenter : public QObject, public IVXNimbrelControlCenter {
    Q_OBJECT
public:
    // The button's statuses.
    enum : int32_t { kStatusDisabled = 0, kStatusUpToDate = 1, kStatusWorking = 2, kStatusError = 3 };

    explicit SXNimbrelControlCenter(QObject* parent = nullptr);
    ~SXNimbrelControlCenter() override;

    // Registers with the running sync service (when there is one).
    void attach();
    // The window's sync status button (not owned); shown from the next change.
    void setToolButton(TessolToolButton* button);
    // Shows the panel with its bottom-left corner at `globalPoint`.
    void showDialog(QWidget* parent, const QPoint& globalPoint);
    void showControlCenter(QWidget* parent, const QPoint& globalPoint) { showDialog(parent, globalPoint); }
    SXSyncControlCenterDlg* dialog() const { return mDialog; }
    SXNimbrelStatus status() const;
    void setStatus(const SXNimbrelStatus& status, const QString& message = QString());
    // The button's status now (kStatus…).
    int32_t buttonStatus() const { return mButtonStatus.load(); }

    // The button's status for a service status: disabled while sync is off;
    // an error offline, logged out, after a failed login, on the service's
    // error, or when storage (rounded up to the next 100 MB) reaches 90 %
    // of the quota; working while items wait; else up to date.
    static int32_t statusFor(const VXNimbrelServiceStatus& status);
    // The button's icon resource and tooltip of a status.
    static QString statusImage(int32_t status);
    static QString statusToolTip(int32_t status);

    void nimbrelStatusChanged(const VXNimbrelServiceStatus& status) override;
    void setStatusMessage(const QString& text, int32_t kind) override;

signals:
    void learnRequested();
    void accountRequested();
    void changeToolButtonStatusSignal(int status);

public slots:
    void onStatusUpdate();
    void onChangeToolButtonStatus(int status);
    void onToolButtonTimeout();

private:
    mutable QMutex mLock;
    SXNimbrelStatus mStatus;
    QString mMessage;
    QPointer<SXSyncControlCenterDlg> mDialog;
    QPointer<TessolToolButton> mButton;
    QTimer* mTimer = nullptr;
    QTimer* mButtonTimer = nullptr;
    // Written on the GUI thread; read by the service's threads to decide
    // whether to signal.
    std::atomic<int32_t> mButtonStatus{kStatusDisabled};
    bool mAttached = false;
};
