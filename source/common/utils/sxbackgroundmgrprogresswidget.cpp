/*
 * Keeps a list of running jobs and mirrors its last entry into the progress widget. Reports arrive
 * by two routes: numbered tasks change the list directly, while named jobs are first queued to the
 * widget's thread by post. Both routes end in show, which rebuilds the text, the percentage and
 * the stop button from the list. The list has no lock, so the direct calls have to be made on the
 * widget's thread.
 */
#include "sxbackgroundmgrprogresswidget.h"

#include <QCoreApplication>
#include <QObject>

#include "vx/widgets/TessolControls.h"

SXBackgroundMgrProgressWidget::SXBackgroundMgrProgressWidget(TessolBackgroundProgressWidget* widget)
    : mWidget(widget), mContext(std::make_unique<QObject>()) {
    if (widget) {
        // Queued calls run on the thread of their context object, so it is moved to the widget's
        // thread before anything can be posted. Without a widget it stays on the creating thread.
        mContext->moveToThread(widget->thread());
        mCancelConnection = QObject::connect(widget, &TessolBackgroundProgressWidget::progressCanceled,
                                             widget, [this] { onCancel(); });
    }
}

SXBackgroundMgrProgressWidget::~SXBackgroundMgrProgressWidget() {
    // The connection's context is the widget, not this object, so Qt would not break it by itself;
    // a widget that outlives this object would call into freed memory.
    QObject::disconnect(mCancelConnection);
}

void SXBackgroundMgrProgressWidget::setTaskMgr(VXBackgroundTaskMgr* tasks) {
    mTasks = tasks;
}

// Id 0 marks a job known by name, so looking up 0 finds nothing.
int SXBackgroundMgrProgressWidget::indexOfTask(int64_t taskID) const {
    for (int i = 0; i < mJobs.size(); ++i)
        if (mJobs[i].taskID != 0 && mJobs[i].taskID == taskID) return i;
    return -1;
}

// Skips numbered tasks, so a named job and a task whose title is the same text stay separate
// entries.
int SXBackgroundMgrProgressWidget::indexOfName(const QString& name) const {
    for (int i = 0; i < mJobs.size(); ++i)
        if (mJobs[i].taskID == 0 && mJobs[i].name == name) return i;
    return -1;
}

void SXBackgroundMgrProgressWidget::post(std::function<void()> call) {
    // Queued even when the caller is already on the widget's thread: addJob returns before the job
    // is in the list. Calls from one thread run in the order they were posted, so an update
    // follows its add.
    QMetaObject::invokeMethod(mContext.get(), std::move(call), Qt::QueuedConnection);
}

void SXBackgroundMgrProgressWidget::onCancel() {
    if (!mTasks || mJobs.isEmpty()) return;
    Job& job = mJobs.last();
    const bool asked = job.taskID != 0 ? mTasks->cancelTask(job.taskID) : mTasks->cancelJob(job.name);
    // Marked only if the manager accepted the request; a refused cancel leaves the stop button
    // available.
    if (asked) job.stopping = true;
    show();
}

void SXBackgroundMgrProgressWidget::taskStarted(int64_t taskID, const QString& title) {
    if (taskID == 0 || indexOfTask(taskID) >= 0) return;
    Job job;
    job.taskID = taskID;
    job.name = title;
    mJobs.append(job);
    show();
}

void SXBackgroundMgrProgressWidget::taskProgress(int64_t taskID, double fraction) {
    const int i = indexOfTask(taskID);
    if (i < 0) return;
    // Rounds to the nearest percent and then limits it: 0.126 gives 13, and 1.2 gives 100.
    mJobs[i].percent = qBound(0, int(fraction * 100.0 + 0.5), 100);
    // Clearing the text makes show return to the percentage form after an earlier taskSteps.
    mJobs[i].text.clear();
    // Progress of a job that isn't last is stored without a redraw; it appears once the later jobs
    // have ended.
    if (i == mJobs.size() - 1) show();
}

void SXBackgroundMgrProgressWidget::taskSteps(int64_t taskID, int32_t done, int32_t total) {
    const int i = indexOfTask(taskID);
    if (i < 0) return;
    Job& job = mJobs[i];
    job.total = qMax(0, total);
    // The total is made non-negative first because it is the upper bound here: 12 of 10 is kept as
    // 10 of 10.
    job.progress = qBound(0, done, job.total);
    // Widened to 64 bits since progress * 100 passes the 32-bit range above about 21 million
    // steps. The division rounds down, so 2 of 3 gives 66; a total of 0 gives 0 instead of a
    // division by zero.
    job.percent = job.total > 0 ? int(qint64(job.progress) * 100 / job.total) : 0;
    job.text = job.total > 0 ? QCoreApplication::translate("SXBackgroundMgrProgressWidget", "%1 of %2 Done")
                                   .arg(job.progress)
                                   .arg(job.total)
                             : QString();
    if (i == mJobs.size() - 1) show();
}

// The result is not used: a failed task leaves the list just as a successful one does.
void SXBackgroundMgrProgressWidget::taskFinished(int64_t taskID, VXResult) {
    const int i = indexOfTask(taskID);
    if (i < 0) return;
    mJobs.removeAt(i);
    show();
}

void SXBackgroundMgrProgressWidget::addJob(const QString& name, int total, bool cancelable) {
    post([this, name, total, cancelable] { onAddJob(name, total, cancelable); });
}

void SXBackgroundMgrProgressWidget::removeJob(const QString& name) {
    post([this, name] { onRemoveJob(name); });
}

void SXBackgroundMgrProgressWidget::progressUpdate(const QString& name, int progress, int total,
                                                   const QString& text) {
    post([this, name, progress, total, text] { onProgressUpdate(name, progress, total, text); });
}

void SXBackgroundMgrProgressWidget::onAddJob(const QString& name, int total, bool cancelable) {
    // A second add under a running name is ignored and keeps the first job's total and cancelable
    // flag.
    if (name.isEmpty() || indexOfName(name) >= 0) return;
    Job job;
    job.name = name;
    job.total = qMax(0, total);
    job.cancelable = cancelable;
    mJobs.append(job);
    show();
}

void SXBackgroundMgrProgressWidget::onRemoveJob(const QString& name) {
    const int i = indexOfName(name);
    if (i < 0) return;
    mJobs.removeAt(i);
    show();
}

void SXBackgroundMgrProgressWidget::onProgressUpdate(const QString& name, int progress, int total,
                                                     const QString& text) {
    const int i = indexOfName(name);
    if (i < 0) return;
    Job& job = mJobs[i];
    job.total = qMax(0, total);
    job.progress = qBound(0, progress, qMax(job.total, 0));
    job.percent = job.total > 0 ? int(qint64(job.progress) * 100 / job.total) : 0;
    // The caller's own text wins over the counted form.
    job.text = text.isEmpty() ? QCoreApplication::translate("SXBackgroundMgrProgressWidget", "%1 of %2 Done")
                                    .arg(progress)
                                    .arg(total)
                              : text;
    if (i == mJobs.size() - 1) show();
}

// Must follow each change to the list that affects the last job or the number of jobs. mShown is
// kept up to date even when the widget is gone.
void SXBackgroundMgrProgressWidget::show() {
    if (mJobs.isEmpty()) {
        mShown.clear();
        if (mWidget) {
            mWidget->clearProgress();
            mWidget->setVisible(false);
        }
        return;
    }
    const Job& job = mJobs.last();
    // Stopping takes precedence over progress. After that, a named job without text shows its bare
    // name, a job with text shows "Geotag – 3 of 10 Done", and a numbered task without text shows
    // "Import – 40%".
    if (job.stopping)
        mShown = QCoreApplication::translate("SXBackgroundMgrProgressWidget", "%1 – Stopping…").arg(job.name);
    else if (job.taskID == 0 || !job.text.isEmpty())
        mShown = job.text.isEmpty() ? job.name
                                    : QCoreApplication::translate("SXBackgroundMgrProgressWidget", "%1 – %2")
                                          .arg(job.name, job.text);
    else
        mShown = QCoreApplication::translate("SXBackgroundMgrProgressWidget", "%1 – %2%")
                     .arg(job.name)
                     .arg(job.percent);
    if (mJobs.size() > 1)
        mShown +=
            QCoreApplication::translate("SXBackgroundMgrProgressWidget", " (%1 jobs)").arg(mJobs.size());
    if (mWidget) {
        mWidget->setVisible(true);
        // The stop button needs a job that can be cancelled, is not already stopping, and a
        // manager that still exists.
        mWidget->setProgress(job.percent, mShown, !job.stopping && job.cancelable && mTasks);
    }
}
