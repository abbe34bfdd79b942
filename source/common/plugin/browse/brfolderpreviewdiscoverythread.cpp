/*
 * Looks through folders on a low-priority worker thread for a photo that can stand as each
 * folder's preview. discover() hands a list of folders to the single thread object, run() takes
 * them one by one, and a photo found is first stored in the catalog and then given to the one
 * registered callback, on the worker thread. mLock guards the folder list and the stop and busy
 * flags, with mWake and mIdle signalling changes; mCallbackLock guards the target and its
 * callback.
 */
#include "brfolderpreviewdiscoverythread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <atomic>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

namespace {

// Read from other threads (discover): an atomic pointer, cleared when the
// thread object goes.
std::atomic<BRFolderPreviewDiscoveryThread*> gThread{nullptr};

} // namespace

BRFolderPreviewDiscoveryThread::BRFolderPreviewDiscoveryThread() {
    setObjectName(QStringLiteral("BRFolderPreviewDiscoveryThread"));
}

BRFolderPreviewDiscoveryThread::~BRFolderPreviewDiscoveryThread() {
    BRFolderPreviewDiscoveryThread* self = this;
    // Clears the global pointer only if it still names this object. The exchange needs a variable
    // it can write to, hence the local copy of this. stop() then joins the thread while the
    // members it uses still exist.
    gThread.compare_exchange_strong(self, nullptr);
    stop();
}

BRFolderPreviewDiscoveryThread* BRFolderPreviewDiscoveryThread::existingInstance() {
    return gThread.load();
}

// Once made, the object is returned on whatever thread asks. Before that, a call from another
// thread gets null.
BRFolderPreviewDiscoveryThread* BRFolderPreviewDiscoveryThread::instance() {
    if (BRFolderPreviewDiscoveryThread* thread = gThread.load()) return thread;
    QCoreApplication* app = QCoreApplication::instance();
    // Made on the application's thread only: the application owns it and
    // stops it when it goes.
    if (!app || QThread::currentThread() != app->thread()) return nullptr;
    auto* thread = new BRFolderPreviewDiscoveryThread();
    thread->setParent(app);
    gThread.store(thread);
    return thread;
}

// There is one slot: a new target replaces the one before it. Null means no thread object could be
// had and the callback was not kept.
BRFolderPreviewDiscoveryThread* BRFolderPreviewDiscoveryThread::setCallback(QObject* target,
                                                                            Callback callback) {
    BRFolderPreviewDiscoveryThread* thread = instance();
    if (!thread) return nullptr;
    std::lock_guard<std::mutex> lock(thread->mCallbackLock);
    thread->mTarget = target;
    thread->mCallback = std::move(callback);
    return thread;
}

// Does nothing for a target that has since been replaced, so a late call cannot drop its
// successor's callback. As deliver() holds the same lock while it calls, a return from here also
// means that no delivery to this target is still running.
void BRFolderPreviewDiscoveryThread::clearCallback(QObject* target) {
    BRFolderPreviewDiscoveryThread* thread = gThread.load();
    if (!thread) return;
    std::lock_guard<std::mutex> lock(thread->mCallbackLock);
    if (thread->mTarget != target) return;
    thread->mTarget = nullptr;
    thread->mCallback = nullptr;
}

// If there is no thread object yet, one can be made here only on the application's thread;
// elsewhere the request is logged and dropped.
void BRFolderPreviewDiscoveryThread::discover(const QList<VXExploreKey>& folders) {
    BRFolderPreviewDiscoveryThread* thread = gThread.load();
    if (!thread) thread = instance();
    if (!thread) {
        VXLogWithParams(kVXLogError, nullptr, kVXErrNullObject,
                        "BRFolderPreviewDiscoveryThread: no discovery thread for %d folders",
                        int(folders.size()));
        return;
    }
    thread->setFolders(folders);
}

void BRFolderPreviewDiscoveryThread::setFolders(const QList<VXExploreKey>& folders) {
    QMutexLocker lock(&mLock);
    if (mStop) return;
    // The new list replaces folders still waiting; it is not added to them. The folder being
    // searched at the moment is finished all the same.
    mFolders = folders;
    // Set here and not only in run(), so that waitIdle() called straight afterwards waits even if
    // the worker has not woken yet.
    if (!mFolders.isEmpty()) mBusy = true;
    mWake.wakeAll();
    lock.unlock();
    if (!isRunning()) start(QThread::LowPriority);
}

// True once no folder is waiting or being searched, false on timeout. The deadline covers the
// whole wait: with 500 ms, a wake after 200 ms that finds the worker still busy leaves 300 ms.
bool BRFolderPreviewDiscoveryThread::waitIdle(int32_t timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&mLock);
    while (mBusy || !mFolders.isEmpty()) {
        if (!mIdle.wait(&mLock, deadline)) return false;
    }
    return true;
}

// Final for this object: mStop stays set and setFolders() then returns without doing anything.
void BRFolderPreviewDiscoveryThread::stop() {
    {
        QMutexLocker lock(&mLock);
        mStop = true;
        mFolders.clear();
        mWake.wakeAll();
    }
    // Joined without holding mLock, which run() needs in order to see mStop and leave.
    wait();
    QMutexLocker lock(&mLock);
    // Lets waitIdle() callers go even if the thread was never started.
    mBusy = false;
    mIdle.wakeAll();
}

void BRFolderPreviewDiscoveryThread::run() {
    for (;;) {
        VXExploreKey folder;
        {
            QMutexLocker lock(&mLock);
            while (!mStop && mFolders.isEmpty()) {
                mBusy = false;
                mIdle.wakeAll();
                mWake.wait(&mLock);
            }
            if (mStop) break;
            // Taking the folder and marking the thread busy happen under one lock, so waitIdle()
            // cannot see an empty list while a search is about to begin. The search itself runs
            // unlocked, so new folders can be set meanwhile.
            folder = mFolders.takeFirst();
            mBusy = true;
        }
        VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
        if (!catalog) continue;
        VXExploreBaseItem* photo = findPhoto(catalog, folder, kSearchDepth);
        if (photo) rememberPreviewPhoto(catalog, folder, photo->key());
        catalog->Release();
        // The thread gives up its reference right after the callback returns.
        if (photo) {
            deliver(photo, folder);
            photo->Release();
        }
    }
    QMutexLocker lock(&mLock);
    mBusy = false;
    mIdle.wakeAll();
}

// Photos directly in the folder win over those in subfolders, which are searched depth first. With
// depth 2 the search covers the folder, its subfolders and their subfolders. The item returned
// carries a reference that the caller must release.
VXExploreBaseItem* BRFolderPreviewDiscoveryThread::findPhoto(VXExploreService* catalog,
                                                             const VXExploreKey& folder, int32_t depth) {
    {
        // Checked once per folder, so stop() does not have to wait for a whole tree to be
        // searched.
        QMutexLocker lock(&mLock);
        if (mStop) return nullptr;
    }
    VXQtPath path;
    VXResult err = catalog->pathFromKey(folder, &path);
    if (err || path.isEmpty()) {
        if (err && err != kVXErrCancelled && err != kVXErrNotFound) VXLogEvent(err, __FILE__, __LINE__);
        return nullptr;
    }
    // The folder's entries as they are on disk now.
    QList<VXExploreKey> children;
    err = catalog->explore(path, 0, &children);
    if (err) {
        if (err != kVXErrCancelled && err != kVXErrNotFound) VXLogEvent(err, __FILE__, __LINE__);
        return nullptr;
    }
    QList<VXExploreKey> subFolders;
    for (const VXExploreKey& child : children) {
        const int type = child.itemType();
        if (type == kVXExploreItemFolder) {
            subFolders.append(child);
            continue;
        }
        if (type != kVXExploreItemPhoto && type != kVXExploreItemVersion) continue;
        VXExploreBaseItem* item = nullptr;
        // A photo that cannot be read is passed over and the next entry is tried.
        if (catalog->readCopy(child, 0, &item) == kVXNoErr && item) return item;
    }
    if (depth <= 0) return nullptr;
    for (const VXExploreKey& sub : subFolders)
        if (VXExploreBaseItem* item = findPhoto(catalog, sub, depth - 1)) return item;
    return nullptr;
}

void BRFolderPreviewDiscoveryThread::rememberPreviewPhoto(VXExploreService* catalog,
                                                          const VXExploreKey& folder,
                                                          const VXExploreKey& photo) {
    VXExploreFolder* item = nullptr;
    if (catalog->readFolderCopy(folder, &item) != kVXNoErr || !item) return;
    // A preview photo already set is kept, and virtual folders are left alone.
    if (!item->isVirtual() && !item->previewPhoto().isValid()) {
        item->setPreviewPhoto(photo);
        const VXResult err = catalog->update(item, kVXExploreWriteFolder, QString());
        if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    }
    item->Release();
}

void BRFolderPreviewDiscoveryThread::deliver(VXExploreBaseItem* photo, const VXExploreKey& folder) {
    // Held during the call, so the callback must not call setCallback() or clearCallback(): the
    // mutex is not recursive.
    std::lock_guard<std::mutex> lock(mCallbackLock);
    if (mCallback) mCallback(photo, folder);
}
