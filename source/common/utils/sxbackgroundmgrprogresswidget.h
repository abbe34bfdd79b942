#pragma once
// Shows the background task manager's jobs (imports, exports, publishing,
// time-lapse) in the main window's background-progress area: the widget
// appears with the first job and goes with the last; it shows the title and
// progress of the job that started last ("Import CARD – 40%"), and its stop
// button cancels that job. The manager reports on its owning thread (the GUI
// thread).

#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include "vx/framework/VXBackgroundTaskMgr.h"

class TessolBackgroundProgressWidget;

class SXBackgroundMgrProgressWidget : public IVXBackgroundTaskProgress {
public:
    explicit SXBackgroundMgrProgressWidget(TessolBackgroundProgressWidget* widget);

    void setTaskMgr(VXBackgroundTaskMgr* tasks) override;
    void taskStarted(int64_t taskID, const QString& title) override;
    void taskProgress(int64_t taskID, double fraction) override;
    void taskFinished(int64_t taskID, VXResult result) override;

    // The stop button: cancels the job shown; nothing without a manager or
    // a job.
    void onCancel();

    // What is shown (tests and the test route): "" while nothing runs.
    QString shownText() const { return mShown; }

protected:
    ~SXBackgroundMgrProgressWidget() override;

private:
    struct Job {
        QString title;
        int percent = 0;
        bool stopping = false;
    };
    void show();

    QPointer<TessolBackgroundProgressWidget> mWidget;
    QPointer<VXBackgroundTaskMgr> mTasks;
    QMetaObject::Connection mCancelConnection;
    QMap<int64_t, Job> mJobs;
    int64_t mCurrent = 0;
    QString mShown;
};
