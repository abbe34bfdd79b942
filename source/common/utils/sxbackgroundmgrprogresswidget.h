#pragma once
// Shows the background task manager's jobs (imports, exports, publishing,
// time-lapse, geotagging) in the main window's background-progress area:
// the widget appears with the first job and goes with the last; it shows
// the title and progress of the job that started last ("Import CARD – 40%",
// "Geotag – 3 of 10 Done"), and its stop button cancels that job.
//
// The manager tells its tasks by number on its owning thread (the GUI
// thread); jobs known by name may be told from any thread and are handed to
// the widget's thread. Jobs are kept by name, so a job ended twice, or one
// never started, changes nothing.

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "vx/framework/VXBackgroundTaskMgr.h"

class QObject;
class TessolBackgroundProgressWidget;

class SXBackgroundMgrProgressWidget : public IVXBackgroundTaskProgress {
public:
    explicit SXBackgroundMgrProgressWidget(TessolBackgroundProgressWidget* widget);

    void setTaskMgr(VXBackgroundTaskMgr* tasks) override;
    void taskStarted(int64_t taskID, const QString& title) override;
    void taskProgress(int64_t taskID, double fraction) override;
    void taskSteps(int64_t taskID, int32_t done, int32_t total) override;
    void taskFinished(int64_t taskID, VXResult result) override;

    // Any thread: queued to the widget's thread (onAddJob etc.).
    void addJob(const QString& name, int total, bool cancelable) override;
    void removeJob(const QString& name) override;
    void progressUpdate(const QString& name, int progress, int total, const QString& text) override;

    // The widget's thread.
    void onAddJob(const QString& name, int total, bool cancelable);
    void onRemoveJob(const QString& name);
    void onProgressUpdate(const QString& name, int progress, int total, const QString& text);

    // The stop button: cancels the job shown; nothing without a manager or
    // a job.
    void onCancel();

    // What is shown (tests and the test route): "" while nothing runs.
    QString shownText() const { return mShown; }
    // Jobs shown, of both kinds.
    int jobCount() const { return int(mJobs.size()); }

protected:
    ~SXBackgroundMgrProgressWidget() override;

private:
    struct Job {
        int64_t taskID = 0; // 0 for a job known by name
        QString name;
        int percent = 0;
        int progress = 0;
        int total = 0;
        QString text;
        bool cancelable = true;
        bool stopping = false;
    };
    int indexOfTask(int64_t taskID) const;
    int indexOfName(const QString& name) const;
    void post(std::function<void()> call);
    void show();

    QPointer<TessolBackgroundProgressWidget> mWidget;
    QPointer<VXBackgroundTaskMgr> mTasks;
    QMetaObject::Connection mCancelConnection;
    // Lives on the widget's thread; queued reports go through it and are
    // dropped with it.
    std::unique_ptr<QObject> mContext;
    QList<Job> mJobs; // in the order they started; the last is shown
    QString mShown;
};
