#pragma once
// Keeps the browse module's previews and catalog entries in step with the
// folders it shows. The watcher registers those folders with the catalog's
// folder watcher; when files in them are removed or rewritten it drops or
// invalidates their previews, takes them out of the controller's disk
// caches and has rewritten files catalogued again, and when a folder's
// contents changed it starts a single-shot delay whose end runs the
// callback (a burst of changes runs it once, one delay after the last).
//
// Threads: reports come on the folder watcher's thread; the delay timer
// lives on the thread that made the watcher (the GUI thread), reached
// through a queued signal. watchPath, unwatchAll, suspend and resume may be
// called from any thread.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/IVXExploreWatcher.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class BRController;
class VXExploreService;

class BRPreviewWatcher : public QObject, public IVXExploreDSWatcherObserver {
    Q_OBJECT
public:
    using Callback = std::function<void()>;
    // Asked between the results of a report: non-zero ends the report with
    // that code.
    using StopCheck = std::function<VXResult()>;

    // The client name the folders are registered under.
    static constexpr const char* kClientName = "BRPreviewWatcher";

    // controller: whose disk caches lose the changed files (not owned; may
    // be null in tests); delayMs: the delay after the last folder change.
    BRPreviewWatcher(BRController* controller, int32_t delayMs, Callback folderChangedCallback);
    ~BRPreviewWatcher() override;

    // Registers a folder: 0 for an empty path (nothing registered), the
    // folder watcher's code otherwise (1016 for a folder that is gone).
    VXResult watchPath(const VXQtPath& path);
    // Forgets every folder; returns 0. Once it returns no report for the
    // forgotten folders is under way or will come.
    VXResult unwatchAll();
    VXResult unwatchPath() { return unwatchAll(); }
    // Nothing is reported while suspended (what changes meanwhile is
    // dropped); suspensions nest.
    VXResult suspend();
    VXResult resume();
    bool isSuspended() const;
    QList<VXQtPath> watchedPaths() const;
    QTimer* delayTimer() { return &mDelayTimer; }

    // The folder watcher's report.
    void dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                   const VXExploreDSClientInfo& client) override;
    // Handles a report: the last code (0, 1007 when stopped).
    VXResult dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                       const StopCheck& stopCheck);

signals:
    void folderChangedSignal();

public slots:
    void folderChangedStartDelaySlot();

private:
    IVXExploreWatcher* watcher() const;
    void dropFromDiskCaches(const QList<VXExploreKey>& keys);
    // A file or folder another program renamed: the catalog's item follows
    // it; a shown folder stays shown under its new name.
    void followRenameOnDisk(const VXQtPath& from, const VXQtPath& to);

    BRController* mController;
    Callback mFolderChangedCallback;
    QList<VXQtPath> mWatchedPaths;
    mutable QMutex mPathsMutex;
    QTimer mDelayTimer;
    VXExploreService* mService = nullptr;
    std::atomic<bool> mStopping{false};
    std::atomic<int> mSuspended{0};
};
