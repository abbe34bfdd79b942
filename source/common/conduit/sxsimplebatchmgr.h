#pragma once
// The simple batch: applies one module's settings to a list of files without
// showing the module. Each file becomes a job of the background task
// manager (SXSimpleBatchJob) while the GUI thread shows the shared modal
// progress "Processing"; run returns when every queued job has finished
// (or was cancelled) and hands out the paths written, in the order of the
// files given (a file that failed leaves no entry).
//
// Only the resize module's settings can be applied: this product builds no
// other module, and another module's documents come with that module. Any
// other module id answers 1025 (logged once).
//
// GUI thread: initialize, run and cancel. The completion callbacks arrive
// on the thread that called initialize, through its event loop.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include "sxconduitfileoptions.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class QWidget;
class SXPluginWizardFileDesc;
class SXSimpleBatchJob;
class VXBackgroundTaskMgr;

class SXSimpleBatchResult : public CBaseCore {
public:
    // The written paths in the order of the batch's files.
    QList<VXQtPath> paths() const { return mPaths.values(); }
    void addPath(const VXQtPath& path) { addPath(mPaths.isEmpty() ? 0 : mPaths.lastKey() + 1, path); }
    // The path written for the file at `index` of the batch.
    void addPath(int32_t index, const VXQtPath& path) { mPaths.insert(index, path); }

protected:
    ~SXSimpleBatchResult() override = default;

private:
    QMap<int32_t, VXQtPath> mPaths;
};

class SXSimpleBatchMgr : public QObject {
    Q_OBJECT
public:
    // The program-wide manager (the plug-in wizard's and the conduit's).
    static SXSimpleBatchMgr* instance();
    SXSimpleBatchMgr();
    ~SXSimpleBatchMgr() override;

    // Makes the task manager once; a second call keeps it. 0 or its failure.
    VXResult initialize(QWidget* window);
    bool isInitialized() const { return mInitialized; }

    // Runs the files through the module's settings; `result` receives a new
    // result (one reference) even when nothing ran. 0 when every file was
    // queued (a file that failed shows only as a missing path), 1025 for a
    // module other than the resize module, else the code that stopped the
    // queueing; 1007 once the run was cancelled.
    VXResult run(const QList<SXPluginWizardFileDesc*>& items, const QString& pluginId,
                 const QByteArray& settings, const SXConduitFileOptions& options,
                 SXSimpleBatchResult** result);
    // Drops the files still waiting and cancels every job not finished.
    void cancel();

    // Jobs queued and not finished (tests).
    int pendingJobs() const;

private:
    VXResult addJob(int32_t index, SXPluginWizardFileDesc* item, const QString& pluginId,
                    const QByteArray& settings, const SXConduitFileOptions& options);
    void onJobFinished(SXSimpleBatchJob* job);

    mutable QMutex mMutex;
    VXBackgroundTaskMgr* mTaskMgr = nullptr; // one reference
    QMap<int32_t, SXSimpleBatchJob*> mJobs;  // each holding a reference
    QPointer<QWidget> mWindow;
    SXSimpleBatchResult* mResult = nullptr; // held during a run
    int32_t mClientId = 0;
    int32_t mNextJobId = 1;
    int32_t mFinished = 0;
    bool mInitialized = false;
    bool mRunning = false;
    bool mCancelled = false;
};
