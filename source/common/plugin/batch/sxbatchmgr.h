#pragma once
// The batch manager: the application's single owner of batch runs. It holds
// the task queue "BatchMgr" on which one batch job runs at a time, shows the
// shared modal progress while the job runs, can first walk the batch's edit
// steps through the modules so that the user sets them on one photo, shows
// the export report, reveals the output, returns the user to the module that
// was current and announces the end with batchComplete (once per started
// batch).
//
// While the manager holds a current job the rest of the application treats a
// batch as running: quit is refused and the module buttons stay disabled.
//
// Threads: the manager, its slot and the finish run on the GUI thread. A
// job's Run runs on the queue's worker while the GUI thread sits in the
// modal progress loop; the job's completion reaches the GUI thread through a
// blocking queued call.

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

#include "sxbatchfolderprocessor.h"
#include "sxplugin.h"
#include "sxpluginneighbours.h"
#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/core/VXTaskQueue.h"
#include "vx/framework/VXQtPath.h"

class QWidget;
class SXBatchEntry;
class SXBatchMgr;
class SXBatchParams;
class SXBatchResultRecord;
class SXOpenInfo;
class VXPhotoLocation;

// Another progress runs: the batch was not started.
constexpr VXResult kSXBatchErrBusy = kVXErrSharingViolation;

// What the manager asks of the application: the module manager, the open
// documents, the preview service, the settings and the desktop. The default
// answers go to the application's services; tests install their own.
class SXBatchMgrHost {
public:
    virtual ~SXBatchMgrHost() = default;
    virtual QString currentPluginID();
    virtual QString startPluginID();
    virtual bool switchToPlugin(SXPluginSwitchInfo& info);
    virtual void updatePluginButtons(bool enable);
    virtual void endEditSession(int32_t exitMode);
    virtual int loadDocs(SXOpenInfo& request);
    // Sets the target document's state to 0 and closes it; false when there
    // is none.
    virtual bool closeTargetDocument();
    virtual void pausePreviews();
    virtual void resumePreviews();
    virtual bool showFilesWhenDoneSetting();
    virtual void openFolder(const VXQtPath& folder);
    virtual void showInExplorer(const VXQtPath& file);
    virtual void showLogFile();
    // The progress the job reports to (the shared modal progress).
    virtual SXBatchProgress* outerProgress();
    // The module plug-ins the job's processor asks.
    virtual SXBatchModules* modules();
};

class SXBatchJob : public CBaseTask {
public:
    explicit SXBatchJob(SXBatchParams* params = nullptr);

    VXResult prepare(const QList<VXPhotoLocation*>& items);
    int32_t maxEditStep() const;
    bool runStep(int32_t index);
    VXResult Run() override;
    void Finished(VXResult result) override;
    void restoreEditOptions();
    VXResult progressCallback(VXProgress* progress);

    void setParams(SXBatchParams* params);
    SXBatchParams* params() const { return mParams; }
    void setFileTree(SXBatchEntry* tree);
    SXBatchEntry* fileTree() const { return mFileTree; }
    void setOuterProgress(SXBatchProgress* progress) { mOuterProgress = progress; }
    SXBatchProgress* outerProgress() const { return mOuterProgress; }
    VXProgress* innerProgress() const { return mInnerProgress; }
    void setManager(SXBatchMgr* mgr) { mMgr = mgr; }
    void setHost(SXBatchMgrHost* host) { mHost = host; }

    int32_t fileCount = 0;
    std::atomic<int32_t> doneCount{1};
    std::atomic<int32_t> errorCount{0};
    // Results written under a free name so that a photo of the batch stays.
    std::atomic<int32_t> keptCount{0};
    QString pluginId;
    std::atomic<bool> canceled{false};
    VXQtPath editOptionsPath;
    SXBatchEntry* firstFile = nullptr; // not owned
    bool renderFlag = false;
    // The run's status (the processor's answer), once run.
    VXResult runStatus = kVXNoErr;

protected:
    ~SXBatchJob() override;

private:
    SXBatchParams* mParams = nullptr;          // retained
    SXBatchEntry* mFileTree = nullptr;         // retained
    SXBatchProgress* mOuterProgress = nullptr; // not owned
    VXProgress* mInnerProgress = nullptr;      // owned
    SXBatchMgr* mMgr = nullptr;
    SXBatchMgrHost* mHost = nullptr;
};

class SXBatchMgr : public QObject {
    Q_OBJECT
public:
    static SXBatchMgr* instance();
    // Separate managers serve tests.
    SXBatchMgr();
    ~SXBatchMgr() override;

    // Null restores the application's host (not owned).
    void setHost(SXBatchMgrHost* host);
    SXBatchMgrHost* host() const { return mHost; }

    VXResult initialize();
    // Takes over the caller's reference to the job.
    VXResult startBatch(SXBatchJob* job);
    void cancelBatch();
    void endProgress();
    SXBatchJob* currentJob() const { return mCurrentJob; }
    // The name other parts of the application use.
    SXBatchJob* currentBatch() const { return currentJob(); }
    bool isBatchRunning() const { return mCurrentJob != nullptr; }
    bool queueReady() const { return mQueueReady; }
    bool stepsActive() const { return mStepsActive; }
    int32_t stepIndex() const { return mStepIndex; }
    void setProgressParent(QWidget* parent) { mProgressParent = parent; }

    // Any thread: the job's completion (ends the modal progress on the GUI
    // thread, waiting until it did).
    void jobFinished(SXBatchJob* job);

    // The test route's entry: a batch description (XML property list) over
    // the given photos and folders (none: the description's source folder),
    // started as a front end would. The record receives the saved paths,
    // the status and the error count. 1005 for a description that cannot be
    // read; otherwise startBatch's answer.
    VXResult startBatchFromDescription(const QByteArray& xml, const QStringList& items,
                                       SXBatchResultRecord* record);

signals:
    void batchComplete(bool abnormal);

public slots:
    void pluginDeactivated(SXPluginDeactivateInfo info);

private:
    void runBatch();
    void finishBatch(bool flag);
    void showExportReport(SXBatchJob* job);
    void connectSteps(bool on);

    CBaseTaskQueue mTaskQueue;
    bool mQueueReady = false;
    QPointer<QWidget> mProgressParent;
    SXBatchJob* mCurrentJob = nullptr; // one reference
    int32_t mStepIndex = 0;
    bool mCloseDocWhenDone = false;
    bool mStepsActive = false;
    SXBatchMgrHost* mHost;
};

// The batch part of the module manager's run state: a batch runs while the
// shared manager holds a job, so the module buttons stay disabled and no
// plug-in transaction opens. The application puts it in the run-state chain.
class SXBatchRunState : public SXPluginRunState {
public:
    bool isBatchRunning() const override { return SXBatchMgr::instance()->isBatchRunning(); }
};
