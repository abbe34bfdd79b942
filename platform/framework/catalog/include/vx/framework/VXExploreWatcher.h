#pragma once
// The folder watcher over Linux inotify (see IVXExploreWatcher). One thread
// reads the kernel's events and compares the folders beyond the watch cap by
// modification time; it starts with the first registration and ends with
// stop or the destructor.

#include <memory>

#include "vx/framework/IVXExploreWatcher.h"

class VXExploreWatcher final : public IVXExploreWatcher {
public:
    VXExploreWatcher();
    ~VXExploreWatcher() override; // stops the thread

    // The most folders the kernel watches for us: by default half of the
    // system's per-user limit (/proc/sys/fs/inotify/max_user_watches), so
    // other programs keep the rest. Takes effect for folders added later.
    void setWatchCap(int folders);
    int watchCap() const;
    // How often folders beyond the cap are compared (2000 ms by default).
    void setRescanInterval(int milliseconds);
    // Ends watching: registrations are dropped and the thread stops. Waits
    // for a report under way unless called from inside one.
    void stop();
    // The system's limit as read now; 8192 when it cannot be read.
    static int systemWatchLimit();

    VXResult watchPath(const VXQtPath& folder, IVXExploreDSWatcherObserver* observer, uint32_t options,
                       bool quiet, const QString& clientName, bool* watching) override;
    VXResult unwatchPath(const VXQtPath& folder, IVXExploreDSWatcherObserver* observer) override;
    VXResult suspendFolder(const VXQtPath& folder, bool recursive, bool dropPending) override;
    VXResult resumeFolder(const VXQtPath& folder, bool recursive) override;
    VXResult suspendObserver(IVXExploreDSWatcherObserver* observer) override;
    VXResult resumeObserver(IVXExploreDSWatcherObserver* observer) override;
    bool isObserverSuspended(IVXExploreDSWatcherObserver* observer) const override;
    void beginBatch() override;
    void endBatch(bool discard) override;
    VXResult folderRenamed(const VXQtPath& oldPath, const VXQtPath& newPath) override;
    VXResult folderWillBeRemoved(const VXQtPath& folder) override;
    int watchedFolderCount() const override;
    int polledFolderCount() const override;

    struct State;

private:
    std::shared_ptr<State> d;
};
