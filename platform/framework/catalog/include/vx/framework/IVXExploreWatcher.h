#pragma once
// The catalog's folder watcher: observers register folders under a client
// name and hear of files and folders created, renamed, changed or removed
// inside them. Reports come on the watcher's own thread, gathered per
// observer; an observer hands them to its own thread and returns.
//
// The kernel's watches are a per-user resource shared with every other
// program, so the watcher takes at most part of the system's limit; folders
// beyond that are compared with their last listing by modification time
// every few seconds instead, which reports the same kinds of change, a
// rename as a removal plus a creation.
//
// A registered folder moved or renamed as a whole by another program (or a
// folder above it renamed) is known again by its identity on the file
// system: reported as renamed to its new path, and watched there from then
// on; moved into a hidden folder (the trash) or out of sight, as removed.

#include <QList>
#include <QString>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

// The kind of a change on disk.
enum EVXExploreDSChange : int32_t {
    kVXExploreDSChangeAttributes = 1, // permissions or times only
    kVXExploreDSChangeCreated = 2,
    kVXExploreDSChangeRemoved = 3,  // the item is gone
    kVXExploreDSChangeModified = 4, // a file was written
    kVXExploreDSChangeRenamed = 5,  // path: the old name, secondPath: the new one
    kVXExploreDSChangeRescan = 6, // changes were lost (the kernel's queue overflowed): read the folder again
};

struct VXExploreDSPathResult {
    VXQtPath path;
    VXQtPath secondPath;
    int32_t changeType = 0; // EVXExploreDSChange
};

// Who a report is for: the client name given to watchPath.
struct VXExploreDSClientInfo {
    QString clientName;
};

// Not retained: unwatch every path of an observer before it goes. Once
// unwatchPath returns the observer is not called for that path again.
class IVXExploreDSWatcherObserver {
public:
    virtual ~IVXExploreDSWatcherObserver() = default;
    // A registered path started (true) or stopped (false) being watched.
    virtual void watchStateChanged(const VXQtPath& path, bool watching) {
        (void)path;
        (void)watching;
    }
    virtual void dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                           const VXExploreDSClientInfo& client) = 0;
};

enum EVXExploreWatchOption : uint32_t {
    kVXExploreWatchRecursive = 1, // the folders inside too, also those made later
};

class IVXExploreWatcher {
public:
    virtual ~IVXExploreWatcher() = default;

    // Watches a folder for an observer. watching tells whether the kernel
    // watches it (false: it is compared by modification time). quiet: no
    // watchStateChanged call for this registration. 1005 for an empty path
    // or no observer, 1016 for a folder that does not exist.
    virtual VXResult watchPath(const VXQtPath& folder, IVXExploreDSWatcherObserver* observer,
                               uint32_t options, bool quiet, const QString& clientName, bool* watching) = 0;
    // 1016 when the observer has no such registration.
    virtual VXResult unwatchPath(const VXQtPath& folder, IVXExploreDSWatcherObserver* observer) = 0;
    // While suspended, changes inside the folder (and below it, recursive)
    // are reported to nobody; dropPending also forgets those waiting in a
    // batch. Suspensions nest.
    virtual VXResult suspendFolder(const VXQtPath& folder, bool recursive, bool dropPending) = 0;
    virtual VXResult resumeFolder(const VXQtPath& folder, bool recursive) = 0;
    // While an observer is suspended nothing is reported to it, for any of
    // its folders: what changes meanwhile is dropped, not held (a report
    // already under way finishes). Suspensions nest; resuming an observer
    // that is not suspended answers 1005.
    virtual VXResult suspendObserver(IVXExploreDSWatcherObserver* observer) = 0;
    virtual VXResult resumeObserver(IVXExploreDSWatcherObserver* observer) = 0;
    virtual bool isObserverSuspended(IVXExploreDSWatcherObserver* observer) const = 0;
    // Between beginBatch and endBatch reports wait; endBatch(true) drops
    // them. Batches nest.
    virtual void beginBatch() = 0;
    virtual void endBatch(bool discard) = 0;
    // The application renamed or moved a folder itself: registrations and
    // watches follow it, without a report.
    virtual VXResult folderRenamed(const VXQtPath& oldPath, const VXQtPath& newPath) = 0;
    // The application is about to remove a folder: watching below it ends
    // without a report.
    virtual VXResult folderWillBeRemoved(const VXQtPath& folder) = 0;
    // How many folders the kernel watches and how many are compared by time.
    virtual int watchedFolderCount() const = 0;
    virtual int polledFolderCount() const = 0;
};
