#pragma once
// Batch HDR: every chosen folder of exposure brackets becomes one new HDR
// photo "<base>_HDR.vxphoto" in that folder, without dialogs. Two phases
// under the shared modal progress, each on a worker: "Gathering HDR Batch
// Work" walks the folders (the chosen one only; under the HDR product also
// its direct sub-folders) and loads each folder's brackets (at most 13, the
// single merge's limit: the ones left out are named in the log);
// "Creating HDR Photos" merges and saves one photo per job with the stored
// default look. Every step is written to the batch log ("HDR Batch") and
// the run ends with a summary line.
//
// A folder fails only when it cannot be listed: a photo the catalog cannot
// take is logged and left out. A cancelled or failed job leaves no file of
// its own behind, and no later job starts after a cancel.
//
// BRHDRBatchMgr lives on its caller's stack for one run (GUI thread); the
// jobs are touched by the phase's worker only while it runs.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

#include "brbatchlog.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class BRHDRItems;
class KMFHost;
class QWidget;

class BRHDRBatchJob : public CBaseCore {
public:
    BRHDRBatchJob(const VXQtPath& folder, BRBatchLog* log, KMFHost* host);

    // Appends the key unless it is empty.
    void addPhotoKey(const VXExploreKey& key);
    // Builds the HDR set from the keys (the mergeable brackets shot alike,
    // sorted, the median one the base).
    VXResult loadPhotosForJob();
    // Merges and saves the HDR photo with the look `look` (one of the four,
    // or -1 for none); the code is kept as the job's status.
    VXResult createHdr(int32_t look, const std::atomic<bool>* cancel);
    // Where the photo goes: "<base>_HDR.vxphoto" beside the base bracket
    // (a free name); empty without a set or base.
    VXQtPath outputPath() const;

    const VXQtPath& folder() const { return mFolder; }
    const QList<VXExploreKey>& photoKeys() const { return mPhotoKeys; }
    BRHDRItems* items() const { return mItems; }
    VXResult status() const { return mStatus; }
    KMFHost* host() const { return mHost; }
    // The path the job wrote (after a successful createHdr).
    const QString& savedPath() const { return mSavedPath; }

protected:
    ~BRHDRBatchJob() override;

private:
    VXQtPath mFolder;
    QList<VXExploreKey> mPhotoKeys;
    BRHDRItems* mItems = nullptr;
    BRBatchLog* mLog;
    VXResult mStatus = 1003; // never ran
    KMFHost* mHost;
    QString mSavedPath;
};

class BRHDRBatchMgr : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t kMaxPhotos = 13;

    BRHDRBatchMgr();
    ~BRHDRBatchMgr() override;

    void setHost(KMFHost* host) { mHost = host; }
    // Catalog keys of the folders to process (the browse selection).
    void setFolderKeys(const QList<VXExploreKey>& keys) { mFolderKeys = keys; }
    // Folder paths to process in place of the keys or the chooser (the
    // test route, the light front end's given folders).
    void setFolderPaths(const QStringList& paths) { mFolderPaths = paths; }

    // The whole batch: 1003 while jobs of an earlier run are listed, 0 when
    // the folder chooser was cancelled, else the batch's status (0, 1005
    // a root folder cannot be read, 1007 cancelled).
    VXResult runBatch();

    // The saved photo of every job that succeeded, in job order.
    QList<VXQtPath> mCreatedPaths;
    // This run's log lines as written (the test route reads them).
    const QStringList& logLines() const { return mLines; }
    int32_t jobsFound() const { return mLog.mValue1; }
    int32_t jobsSucceeded() const { return mLog.mValue2; }
    int32_t jobsFailed() const { return mLog.mFailureCount; }
    // Whether the last run had folders to walk (false when the chooser was
    // left without one).
    bool hadFolders() const { return !mRootFolders.isEmpty(); }

    // The gathering of one chosen folder down to `deepestLevel` (0: the
    // folder only). Returns the batch's status.
    VXResult createHdrBatchJobsForFolderTree(const VXQtPath& root, int32_t deepestLevel);
    // The scan of one folder: its job (one reference for the caller) and
    // its sub-folders in listing order, always handed back. 1005 when the
    // folder cannot be listed, 1036 without a catalog.
    VXResult createHdrBatchJobForFolder(const VXQtPath& folder, BRHDRBatchJob** outJob,
                                        QList<VXQtPath>* subFolders);
    // The phases' work (the worker's; tests run them directly).
    VXResult gatherJobs();
    VXResult createJobs();
    void setCancelled(bool on) { mCancel = on; }
    const std::vector<BRHDRBatchJob*>& jobs() const { return mJobs; }
    void releaseJobs();
    // The deepest folder level a walk enters: 1 under the HDR product.
    static int32_t deepestLevelForProduct();

private:
    void resetRunState();
    void status(int32_t code, const QString& text);
    void line(int32_t code, const char* function, int32_t sourceLine, const QString& message);
    VXResult runPhase(const QString& title, bool gathering);
    void setStage(const QString& text);
    bool cancelled() const { return mCancel.load() || (mCancelSource && mCancelSource->load()); }

    QList<VXQtPath> mRootFolders;
    QList<VXExploreKey> mFolderKeys;
    QStringList mFolderPaths;
    std::vector<BRHDRBatchJob*> mJobs;
    KMFHost* mHost = nullptr;
    BRBatchLog mLog;
    std::atomic<bool> mCancel{false};
    const std::atomic<bool>* mCancelSource = nullptr; // the running progress's
    QStringList mLines;
    bool mInProgress = false;
};
