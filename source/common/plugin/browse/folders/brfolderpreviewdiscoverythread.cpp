#include "brfolderpreviewdiscoverythread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

#include <atomic>

#include "vx/core/VXLog.h"
#include "vx/core/VXProgress.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/os/VXVolumes.h"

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
    gThread.compare_exchange_strong(self, nullptr);
    stop();
}

BRFolderPreviewDiscoveryThread* BRFolderPreviewDiscoveryThread::existingInstance() {
    return gThread.load();
}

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

BRFolderPreviewDiscoveryThread* BRFolderPreviewDiscoveryThread::setCallback(QObject* target,
                                                                            Callback callback) {
    BRFolderPreviewDiscoveryThread* thread = instance();
    if (!thread) return nullptr;
    std::lock_guard<std::mutex> lock(thread->mCallbackLock);
    thread->mTarget = target;
    thread->mCallback = std::move(callback);
    return thread;
}

QObject* BRFolderPreviewDiscoveryThread::callbackTarget() {
    BRFolderPreviewDiscoveryThread* thread = gThread.load();
    if (!thread) return nullptr;
    std::lock_guard<std::mutex> lock(thread->mCallbackLock);
    return thread->mCallback ? thread->mTarget : nullptr;
}

void BRFolderPreviewDiscoveryThread::shutdown() {
    BRFolderPreviewDiscoveryThread* thread = gThread.exchange(nullptr);
    if (!thread) return;
    {
        std::lock_guard<std::mutex> lock(thread->mCallbackLock);
        thread->mTarget = nullptr;
        thread->mCallback = nullptr;
    }
    // The explore under way answers 1007 at its next check.
    thread->stop();
    // The application owns the object: it goes on its thread (the shutdown
    // command stops the services from a thread of its own).
    if (QThread::currentThread() == thread->thread())
        delete thread;
    else
        thread->deleteLater();
}

void BRFolderPreviewDiscoveryThread::clearCallback(QObject* target) {
    BRFolderPreviewDiscoveryThread* thread = gThread.load();
    if (!thread) return;
    std::lock_guard<std::mutex> lock(thread->mCallbackLock);
    if (thread->mTarget != target) return;
    thread->mTarget = nullptr;
    thread->mCallback = nullptr;
}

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
    mFolders = folders;
    // The folder in progress belongs to the old list: it ends at its next
    // check (its explore through the progress handle).
    mCancel = true;
    if (!mFolders.isEmpty()) mBusy = true;
    mWake.wakeAll();
    lock.unlock();
    if (!isRunning()) start(QThread::LowPriority);
}

bool BRFolderPreviewDiscoveryThread::waitIdle(int32_t timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&mLock);
    while (mBusy || !mFolders.isEmpty()) {
        if (!mIdle.wait(&mLock, deadline)) return false;
    }
    return true;
}

void BRFolderPreviewDiscoveryThread::stop() {
    {
        QMutexLocker lock(&mLock);
        mStop = true;
        mStopFlag = true;
        mCancel = true;
        mFolders.clear();
        mWake.wakeAll();
    }
    wait();
    QMutexLocker lock(&mLock);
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
            folder = mFolders.takeFirst();
            mCancel = false;
            mBusy = true;
        }
        VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
        if (!catalog) continue;
        // A folder that has its photo (handled before, or set by the user)
        // and an album are passed over before any explore.
        VXExploreBaseItem* photo =
            needsPreviewPhoto(catalog, folder) ? findPhoto(catalog, folder, kSearchDepth) : nullptr;
        // A photo found just as a new list came still belongs to its folder.
        if (photo) rememberPreviewPhoto(catalog, folder, photo->key());
        catalog->Release();
        if (photo) {
            if (!cancelRequested()) deliver(photo, folder);
            photo->Release();
        }
    }
    QMutexLocker lock(&mLock);
    mBusy = false;
    mIdle.wakeAll();
}

VXExploreBaseItem* BRFolderPreviewDiscoveryThread::findPhoto(VXExploreService* catalog,
                                                             const VXExploreKey& folder, int32_t depth) {
    if (cancelRequested()) return nullptr;
    VXQtPath path;
    VXResult err = catalog->pathFromKey(folder, &path);
    if (err || path.isEmpty()) {
        if (err && err != kVXErrCancelled && err != kVXErrNotFound) VXLogEvent(err, __FILE__, __LINE__);
        return nullptr;
    }
    // The kernel's and the system's runtime folders (a cell of /proc when
    // the root folder is shown) hold no photos; walking them only costs, and
    // their entries come and go while the walk reads them.
    if (VXVolumes::isPseudoFileSystem(QString(), QDir::cleanPath(path.toString()))) return nullptr;
    // The folder's entries as they are on disk now.
    QList<VXExploreKey> children;
    {
        // The explore asks the progress between its steps: a new list or
        // the shutdown ends it there. A cancelled progress stays cancelled,
        // so each explore has its own.
        VXProgressOwner progress;
        VXProgressCreate(progress.out());
        VXProgressSetCB(progress.get(), [this](VXProgress*) -> VXResult {
            return cancelRequested() ? kVXErrCancelled : kVXNoErr;
        });
        err = catalog->explore(path, 0, &children, progress.get());
    }
    if (err == kVXErrCancelled) mCancelledExplores.fetch_add(1);
    if (err) {
        if (err != kVXErrCancelled && err != kVXErrNotFound) VXLogEvent(err, __FILE__, __LINE__);
        return nullptr;
    }
    if (cancelRequested()) return nullptr;
    QList<VXExploreKey> subFolders;
    for (const VXExploreKey& child : children) {
        const int type = child.itemType();
        if (type == kVXExploreItemFolder) {
            subFolders.append(child);
            continue;
        }
        if (type != kVXExploreItemPhoto && type != kVXExploreItemVersion) continue;
        VXExploreBaseItem* item = nullptr;
        if (catalog->readCopy(child, 0, &item) == kVXNoErr && item) return item;
    }
    if (depth <= 0) return nullptr;
    for (const VXExploreKey& sub : subFolders)
        if (VXExploreBaseItem* item = findPhoto(catalog, sub, depth - 1)) return item;
    return nullptr;
}

bool BRFolderPreviewDiscoveryThread::needsPreviewPhoto(VXExploreService* catalog,
                                                       const VXExploreKey& folder) {
    if (folder.itemType() != kVXExploreItemFolder) return false; // albums are not explored
    VXExploreFolder* item = nullptr;
    const VXResult err = catalog->readFolderCopy(folder, &item);
    if (err) {
        if (err != kVXErrCancelled && err != kVXErrNotFound) VXLogEvent(err, __FILE__, __LINE__);
        return false;
    }
    if (!item) return false;
    const bool needs = !item->isVirtual() && !item->previewPhoto().isValid();
    item->Release();
    return needs;
}

void BRFolderPreviewDiscoveryThread::rememberPreviewPhoto(VXExploreService* catalog,
                                                          const VXExploreKey& folder,
                                                          const VXExploreKey& photo) {
    VXExploreFolder* item = nullptr;
    if (catalog->readFolderCopy(folder, &item) != kVXNoErr || !item) return;
    if (!item->isVirtual() && !item->previewPhoto().isValid()) {
        item->setPreviewPhoto(photo);
        const VXResult err = catalog->update(item, kVXExploreWriteFolder, QString());
        if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    }
    item->Release();
}

void BRFolderPreviewDiscoveryThread::deliver(VXExploreBaseItem* photo, const VXExploreKey& folder) {
    std::lock_guard<std::mutex> lock(mCallbackLock);
    if (mCallback) mCallback(photo, folder);
}

#include "moc_brfolderpreviewdiscoverythread.cpp"
