/*
 * Applies disk changes to the catalog one at a time, on a worker thread fed by a queue. Refresh
 * requests and watcher reports become jobs pushed under mLock; run() pops the front job, drops the
 * lock, applies the job and counts it in mDone, which flush() compares with mQueued. setHeld() and
 * stop() act through the same lock and condition variables. The set of watched paths has no lock
 * of its own, because it belongs to the worker until stop() has joined the thread.
 */
#include "VXExploreCatalogWatch.h"

#include <QFileInfo>
#include <QStringList>

#include <utility>

#include "VXExploreFields.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProgress.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXSQLiteDatabase.h"
#include "vx/core/VXThreads.h"

VXExploreCatalogWatch::VXExploreCatalogWatch(VXExploreService* service, IVXExploreWatcher* watcher)
    : mService(service), mWatcher(watcher) {
    // Without a thread the catalog is not watched (logged): nothing else
    // depends on it running.
    VXThreads::tryStart(&mThread, "the catalog watch", [this] { run(); });
}

VXExploreCatalogWatch::~VXExploreCatalogWatch() {
    stop();
}

void VXExploreCatalogWatch::refresh() {
    std::lock_guard<std::mutex> lock(mLock);
    if (mStop) return;
    Job job;
    job.refresh = true;
    mQueue.push_back(job);
    ++mQueued;
    mWake.notify_all();
}

void VXExploreCatalogWatch::flush() {
    // The worker would wait here for the very job it is running, which is counted in mDone only
    // after it returns.
    if (std::this_thread::get_id() == mThread.get_id()) return;
    std::unique_lock<std::mutex> lock(mLock);
    // One worker applies the queue in order, so a count is enough to mark a place in it: with
    // mQueued at 7 and mDone at 5 the wait ends at 7, however many jobs are queued meanwhile.
    const uint64_t target = mQueued;
    // mStop must end the wait too, because stop() clears the queue and mDone then never reaches
    // the target.
    mIdle.wait(lock, [&] { return mDone >= target || mStop || mHeld; });
}

void VXExploreCatalogWatch::setHeld(bool held) {
    std::lock_guard<std::mutex> lock(mLock);
    mHeld = held;
    mWake.notify_all();
    // Wakes callers already waiting in flush(), whose condition turns true when a hold begins.
    mIdle.notify_all();
}

void VXExploreCatalogWatch::stop() {
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mStop && !mThread.joinable()) return;
        mStop = true;
        mQueue.clear();
        mWake.notify_all();
        mIdle.notify_all();
    }
    // The lock is released by now, since the worker needs it to see mStop and leave its loop; a
    // join from the worker's own thread could never return.
    if (mThread.joinable() && std::this_thread::get_id() != mThread.get_id()) mThread.join();
    // The worker has ended: the set is ours now.
    for (const QString& path : mWatched)
        mWatcher->unwatchPath(VXQtPath(path, true), this);
    mWatched.clear();
}

void VXExploreCatalogWatch::dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                                      const VXExploreDSClientInfo& client) {
    (void)client;
    // The watcher's thread: queue and return.
    std::lock_guard<std::mutex> lock(mLock);
    if (mStop) return;
    for (const VXExploreDSPathResult& r : results) {
        Job job;
        job.result = r;
        mQueue.push_back(job);
        ++mQueued;
    }
    mWake.notify_all();
}

void VXExploreCatalogWatch::run() {
    std::unique_lock<std::mutex> lock(mLock);
    for (;;) {
        mWake.wait(lock, [&] { return mStop || (!mHeld && !mQueue.empty()); });
        if (mStop) break;
        Job job = mQueue.front();
        mQueue.pop_front();
        // Unlocked while the job runs, so the watcher's thread can go on queueing and the progress
        // callback in applyRoots() can take mLock, which is not recursive.
        lock.unlock();
        if (job.refresh)
            applyRoots();
        else
            apply(job.result);
        lock.lock();
        ++mDone;
        mIdle.notify_all();
    }
}

void VXExploreCatalogWatch::applyRoots() {
    QList<VXQtPath> roots;
    // A failed read leaves the present watches as they are, rather than taking an empty list for
    // the truth.
    if (mService->watchedRootPaths(&roots)) return;
    QSet<QString> wanted;
    for (const VXQtPath& p : roots)
        if (QFileInfo(p.toString()).isDir()) wanted.insert(p.toString());
    // Collected first, because removing from mWatched while iterating over it would upset the
    // loop.
    QStringList dropped;
    for (const QString& path : std::as_const(mWatched))
        if (!wanted.contains(path)) dropped << path;
    for (const QString& path : dropped) {
        mWatcher->unwatchPath(VXQtPath(path, true), this);
        mWatched.remove(path);
    }
    QStringList added;
    for (const QString& path : std::as_const(wanted))
        if (!mWatched.contains(path)) added << path;
    for (const QString& path : added) {
        bool kernel = false;
        if (mWatcher->watchPath(VXQtPath(path, true), this, kVXExploreWatchRecursive, true, kClientName,
                                &kernel) == kVXNoErr)
            mWatched.insert(path);
    }
    // A folder that became a watched root while watching ran (the user
    // catalogued it) is catalogued through, here on the watch's thread, so
    // its photos arrive while the user goes on (the run tells its progress).
    // The roots met by the first look were catalogued when they were added.
    const bool first = !mLookedOnce;
    // With roots A and B at the first look, both are only watched; when a later refresh finds C, C
    // alone is catalogued.
    mLookedOnce = true;
    if (first || added.isEmpty()) return;
    VXProgressOwner progress;
    VXProgress* p = nullptr;
    if (VXProgressCreate(&p) != kVXNoErr) return;
    progress.reset(p);
    // stop() waits for this thread: it cuts the run short.
    VXProgressSetCB(p, [this](VXProgress*) -> VXResult {
        std::lock_guard<std::mutex> lock(mLock);
        return mStop ? kVXErrCancelled : kVXNoErr;
    });
    for (const QString& path : std::as_const(added)) {
        if (!mWatched.contains(path)) continue;
        // The sync logs its own failures.
        if (mService->catalogFolderSync(VXQtPath(path, true), true, nullptr, p) == kVXErrCancelled) break;
    }
}

void VXExploreCatalogWatch::sidecarChanged(const QString& sidecar) {
    // The photos beside it whose name without extension is the sidecar's.
    const QFileInfo info(sidecar);
    QString folderGuid;
    if (mService->guidFromPath(VXQtPath(info.path(), true), &folderGuid)) return;
    QList<VXExploreKey> photos;
    {
        // The lock and the statement end with this block, before checkSidecarConflict() is called
        // for the keys collected.
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (mService->lockDatabase(&lock, &db)) return;
        VXSQLiteStatement s =
            db->prepare("SELECT guid, type FROM items WHERE parent_guid = ? AND stem = ? AND type IN (2, 7)");
        // completeBaseName() cuts only the last extension: "a.b.xmp" looks for the stem "a.b".
        s.bind(1, folderGuid).bind(2, info.completeBaseName());
        while (s.next())
            photos.append(VXExploreKeyOf(s.text(0), s.int32(1)));
    }
    for (const VXExploreKey& k : photos) {
        bool conflict = false;
        mService->checkSidecarConflict(k, &conflict);
    }
}

void VXExploreCatalogWatch::apply(const VXExploreDSPathResult& r) {
    const QString path = r.path.toString();
    const QString context = QString::fromLatin1(kVXExploreContextDisk);
    VXExploreKey key;
    switch (r.changeType) {
    case kVXExploreDSChangeCreated: {
        const QFileInfo info(path);
        if (info.isDir()) {
            mService->catalogFolderSync(VXQtPath(path, true), true);
        } else if (info.suffix().compare(QLatin1String("xmp"), Qt::CaseInsensitive) == 0) {
            sidecarChanged(path);
        } else if (VXExploreIsCatalogFile(info.fileName())) {
            bool found = false;
            mService->discoverPhoto(VXQtPath(path), &found);
        }
        break;
    }
    case kVXExploreDSChangeRemoved:
        // The file is gone from disk, so the path the catalog recorded is what identifies the
        // item; a path it does not know needs nothing.
        if (mService->keyFromPath(VXQtPath(path), &key) == kVXNoErr) mService->removeGone(key, context);
        break;
    case kVXExploreDSChangeRenamed: {
        const QString target = r.secondPath.toString();
        // A watched root moved as a whole: the watcher follows it, and so
        // does the set of roots watched.
        if (mWatched.remove(path)) mWatched.insert(target);
        if (mService->keyFromPath(VXQtPath(path), &key) == kVXNoErr) {
            mService->moveItem(key, VXQtPath(target, QFileInfo(target).isDir()), context);
        } else {
            // The old path was not in the catalog, for example a file moved in from elsewhere, so
            // the target is treated as new. The nested call takes the created case and cannot
            // recurse further.
            VXExploreDSPathResult created;
            created.path = r.secondPath;
            created.changeType = kVXExploreDSChangeCreated;
            apply(created);
        }
        break;
    }
    case kVXExploreDSChangeModified:
        if (path.endsWith(QLatin1String(".xmp"), Qt::CaseInsensitive))
            sidecarChanged(path);
        else if (mService->keyFromPath(VXQtPath(path), &key) == kVXNoErr && mService->isPhotoAnalog(key))
            mService->readMetadataFromFile(key);
        break;
    case kVXExploreDSChangeRescan:
        mService->catalogFolderSync(VXQtPath(path, true), true);
        break;
    default:
        break;
    }
}
