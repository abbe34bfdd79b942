#pragma once
// Runs one work function on a worker thread while the GUI thread shows the
// shared modal progress, and answers the work's result. Made on the stack,
// used once.

#include <QString>
#include <QThread>

#include <functional>

#include "vx/core/VXResult.h"

class QWidget;
class TessolProgressMgr;

class SXThreadedProgressCmd : public QThread {
    Q_OBJECT
public:
    using Work = std::function<VXResult(TessolProgressMgr* progress)>;

    SXThreadedProgressCmd() = default;
    ~SXThreadedProgressCmd() override;
    // Cancelling stays off unless enabled before execute.
    void setCancelEnabled(bool enabled) { mCancelEnabled = enabled; }

    // GUI thread: begins the progress on the parent with the title, starts
    // the work, keeps the progress running until the work ends, waits for
    // the thread and answers the work's result.
    VXResult execute(const QString& title, bool indeterminate, Work work, QWidget* parent);

protected:
    void run() override;

private:
    Work mWork;
    VXResult mResult = kVXNoErr;
    bool mCancelEnabled = false;
};
