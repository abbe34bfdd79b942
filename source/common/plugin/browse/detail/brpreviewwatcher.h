#pragma once
// Keeps the browse module's previews and catalog entries in step with the
// folders it shows. The watcher registers those folders with the catalog's
// folder watcher; when files in them are removed or rewritten it drops or
// invalidates their previews, takes them out of the controller's disk
// caches, and when a folder's contents changed it starts a single-shot
// delay whose end runs the callback (a burst of changes runs it once, one
// delay after the last).
//
// A file written anew settles first: a copy in pieces or a program saving
// in steps writes it several times, and decoding it after each write would
// decode an incomplete file (a broken cell) again and again. Once no write
// to it came for the settle delay it is catalogued again, and a photo the
// views show is rendered anew through the controller (its grid cell, the
// detail view), as Refresh Preview does. The callback waits for settling
// files too, so a folder read again does not catalogue a file half written.
//
// Threads: reports come on the folder watcher's thread; the delay and
// settle timers live on the thread that made the watcher (the GUI thread),
// reached through queued signals. watchPath, unwatchAll, suspend and resume
// may be called from any thread.

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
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

    // How long a file written anew must stay unwritten before it is
    // catalogued and rendered again.
    static constexpr int32_t kSettleMs = 1000;
    // A folder change waits for the files written in the watched folders to
    // settle, at most this many settle delays.
    static constexpr int32_t kMostHeldSettles = 10;

    // controller: whose disk caches lose the changed files and which renders
    // settled photos anew (not owned; may be null in tests); delayMs: the
    // delay after the last folder change; settleMs: see kSettleMs.
    BRPreviewWatcher(BRController* controller, int32_t delayMs, Callback folderChangedCallback,
                     int32_t settleMs = kSettleMs);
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
    // Files written anew whose writes have not settled yet.
    QStringList settlingPaths() const;

    // The folder watcher's report.
    void dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                   const VXExploreDSClientInfo& client) override;
    // Handles a report: the last code (0, 1007 when stopped).
    VXResult dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                       const StopCheck& stopCheck);

signals:
    void folderChangedSignal();
    void fileWrittenSignal();

public slots:
    void folderChangedStartDelaySlot();
    void fileWrittenStartSettleSlot();

private:
    using Clock = std::chrono::steady_clock;
    // A file was written (again): it settles from now on.
    void wroteFile(const VXQtPath& path);
    void forgetFile(const VXQtPath& path);
    // The files whose last write is a settle delay ago are catalogued and
    // rendered again; the timer waits for the next one.
    void settleFiles();
    // Whether the folder change that is due waits for settling files.
    bool holdFolderChange();
    void runFolderChanged();
    void decodeAgain(const VXQtPath& path);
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
    // The settling files by their path, with the time of their last write.
    QHash<QString, Clock::time_point> mSettling;
    mutable QMutex mSettleMutex;
    QTimer mSettleTimer;
    int32_t mSettleMs;
    // A folder change waits for the settling files (GUI thread only).
    bool mFolderChangeHeld = false;
    Clock::time_point mHeldSince;
    VXExploreService* mService = nullptr;
    std::atomic<bool> mStopping{false};
    std::atomic<int> mSuspended{0};
};
