#include "sxbackgroundmgrprogresswidget.h"

#include <QCoreApplication>

#include "vx/widgets/TessolControls.h"

SXBackgroundMgrProgressWidget::SXBackgroundMgrProgressWidget(TessolBackgroundProgressWidget* widget)
    : mWidget(widget) {
    if (widget)
        mCancelConnection = QObject::connect(widget, &TessolBackgroundProgressWidget::progressCanceled,
                                             widget, [this] { onCancel(); });
}

SXBackgroundMgrProgressWidget::~SXBackgroundMgrProgressWidget() {
    QObject::disconnect(mCancelConnection);
}

void SXBackgroundMgrProgressWidget::setTaskMgr(VXBackgroundTaskMgr* tasks) {
    mTasks = tasks;
}

void SXBackgroundMgrProgressWidget::onCancel() {
    if (!mTasks || !mJobs.contains(mCurrent)) return;
    if (mTasks->cancelTask(mCurrent)) mJobs[mCurrent].stopping = true;
    show();
}

void SXBackgroundMgrProgressWidget::taskStarted(int64_t taskID, const QString& title) {
    mJobs.insert(taskID, Job{title, 0});
    mCurrent = taskID;
    show();
}

void SXBackgroundMgrProgressWidget::taskProgress(int64_t taskID, double fraction) {
    if (!mJobs.contains(taskID)) return;
    mJobs[taskID].percent = qBound(0, int(fraction * 100.0 + 0.5), 100);
    if (taskID == mCurrent) show();
}

void SXBackgroundMgrProgressWidget::taskFinished(int64_t taskID, VXResult) {
    mJobs.remove(taskID);
    if (mCurrent == taskID) mCurrent = mJobs.isEmpty() ? 0 : mJobs.lastKey();
    show();
}

void SXBackgroundMgrProgressWidget::show() {
    if (mJobs.isEmpty() || !mJobs.contains(mCurrent)) {
        mShown.clear();
        if (mWidget) {
            mWidget->clearProgress();
            mWidget->setVisible(false);
        }
        return;
    }
    const Job& job = mJobs.value(mCurrent);
    mShown =
        job.stopping
            ? QCoreApplication::translate("SXBackgroundMgrProgressWidget", "%1 – Stopping…").arg(job.title)
            : QCoreApplication::translate("SXBackgroundMgrProgressWidget", "%1 – %2%")
                  .arg(job.title)
                  .arg(job.percent);
    if (mJobs.size() > 1)
        mShown +=
            QCoreApplication::translate("SXBackgroundMgrProgressWidget", " (%1 jobs)").arg(mJobs.size());
    if (mWidget) {
        mWidget->setVisible(true);
        mWidget->setProgress(job.percent, mShown, !job.stopping && mTasks);
    }
}
