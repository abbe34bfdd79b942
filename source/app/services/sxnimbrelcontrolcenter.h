#pragma once
// The window's cloud-sync control centre: the status client of the sync
// service, which keeps the last status and shows it in the control-centre
// panel (created on first use). The service may report from any thread; the
// panel is refreshed on the GUI thread.

#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "sxsynccontrolcenterdlg.h"
#include "vx/framework/VXNimbrel.h"

class QTimer;
class QWidget;

class SXNimbrelControlCenter : public QObject, public IVXNimbrelStatusClient {
    Q_OBJECT
public:
    explicit SXNimbrelControlCenter(QObject* parent = nullptr);
    ~SXNimbrelControlCenter() override;

    // Registers with the running sync service (when there is one).
    void attach();
    // Shows the panel with its bottom-left corner at `globalPoint`.
    void showDialog(QWidget* parent, const QPoint& globalPoint);
    SXSyncControlCenterDlg* dialog() const { return mDialog; }
    SXNimbrelStatus status() const;
    void setStatus(const SXNimbrelStatus& status, const QString& message = QString());

    void nimbrelStatusChanged(const VXNimbrelServiceStatus& status) override;

signals:
    void learnRequested();
    void accountRequested();

public slots:
    void onStatusUpdate();

private:
    mutable QMutex mLock;
    SXNimbrelStatus mStatus;
    QString mMessage;
    QPointer<SXSyncControlCenterDlg> mDialog;
    QTimer* mTimer = nullptr;
    bool mAttached = false;
};
