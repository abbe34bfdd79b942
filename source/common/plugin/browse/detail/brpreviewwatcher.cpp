#include "brpreviewwatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <algorithm>

#include "brcontroller.h"
#include "sxbadfiletracker.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXExploreServiceChange.h"
#include "vx/framework/VXPreviewSvc.h"

namespace {} // namespace

BRPreviewWatcher::BRPreviewWatcher(BRController* controller, int32_t delayMs, Callback folderChangedCallback,
                                   int32_t settleMs)
    : QObject(nullptr), mController(controller), mFolderChangedCallback(std::move(folderChangedCallback)),
      mSettleMs(std::max<int32_t>(0, settleMs)) {
    mService = VXExploreService::sharedInstanceAddRef();
    mDelayTimer.setObjectName(QStringLiteral("mFolderChangedCallbackDelay"));
    mDelayTimer.setInterval(delayMs);
    mDelayTimer.setSingleShot(true);
    connect(
        &mDelayTimer, &QTimer::timeout, &mDelayTimer,
        [this] {
            if (!holdFolderChange()) runFolderChanged();
        },
        Qt::DirectConnection);
    // Emitted on the folder watcher's thread: the timer starts on ours.
    connect(this, &BRPreviewWatcher::folderChangedSignal, this,
            &BRPreviewWatcher::folderChangedStartDelaySlot, Qt::AutoConnection);
    mSettleTimer.setObjectName(QStringLiteral("mFileWrittenSettleDelay"));
    mSettleTimer.setSingleShot(true);
    connect(&mSettleTimer, &QTimer::timeout, this, &BRPreviewWatcher::settleFiles, Qt::DirectConnection);
    connect(this, &BRPreviewWatcher::fileWrittenSignal, this, &BRPreviewWatcher::fileWrittenStartSettleSlot,
            Qt::AutoConnection);
}

BRPreviewWatcher::~BRPreviewWatcher() {
    mStopping = true;
    mDelayTimer.stop();
    mSettleTimer.stop();
    disconnect(this, &BRPreviewWatcher::folderChangedSignal, this,
               &BRPreviewWatcher::folderChangedStartDelaySlot);
    disconnect(this, &BRPreviewWatcher::fileWrittenSignal, this,
               &BRPreviewWatcher::fileWrittenStartSettleSlot);
    unwatchAll();
    while (mSuspended.load() > 0)
        resume();
    if (mService) mService->Release();
}

IVXExploreWatcher* BRPreviewWatcher::watcher() const {
    return mService && !mService->isShutDown() ? mService->dataSourceWatcher() : nullptr;
}

void BRPreviewWatcher::folderChangedStartDelaySlot() {
    // A running timer starts again from zero: a burst runs the callback
    // once, one delay after its last change.
    mDelayTimer.start();
}

void BRPreviewWatcher::fileWrittenStartSettleSlot() {
    // Each file settles on its own: a running timer is left alone, so a
    // file written on and on does not hold back one that is finished.
    if (!mSettleTimer.isActive()) mSettleTimer.start(mSettleMs);
}

void BRPreviewWatcher::runFolderChanged() {
    mFolderChangeHeld = false;
    if (mFolderChangedCallback) mFolderChangedCallback();
}

bool BRPreviewWatcher::holdFolderChange() {
    // A folder read again while a file in it is still being written would
    // catalogue the file and have its incomplete picture decoded: the read
    // waits until the files settled, though not for good (a file written
    // on and on).
    const Clock::time_point now = Clock::now();
    if (settlingPaths().isEmpty()) return false;
    if (!mFolderChangeHeld) {
        mFolderChangeHeld = true;
        mHeldSince = now;
    }
    return now - mHeldSince < std::chrono::milliseconds(kMostHeldSettles * int64_t(mSettleMs));
}

void BRPreviewWatcher::wroteFile(const VXQtPath& path) {
    QMutexLocker lock(&mSettleMutex);
    mSettling.insert(QDir::cleanPath(path.toString()), Clock::now());
}

void BRPreviewWatcher::forgetFile(const VXQtPath& path) {
    QMutexLocker lock(&mSettleMutex);
    mSettling.remove(QDir::cleanPath(path.toString()));
}

QStringList BRPreviewWatcher::settlingPaths() const {
    QMutexLocker lock(&mSettleMutex);
    return mSettling.keys();
}

void BRPreviewWatcher::decodeAgain(const VXQtPath& path) {
    // A file written anew deserves a new decode: one that failed while the
    // file was still being written or that was corrupt before is no longer
    // passed over, or its cell would show it broken for good.
    if (SXBadFileTracker* tracker = SXBadFileTracker::existingInstance(); tracker && tracker->isBadFile(path))
        VX_LOG_EVENT(SXBadFileTracker::removeBadFile(path));
    if (VXPreviewSvc* previews = VXPreviewSvc::sharedInstance(); previews && !previews->isShutDown())
        previews->removeExclusion(path);
}

void BRPreviewWatcher::settleFiles() {
    if (mStopping) return;
    // While suspended (browse left, an export) the files wait: what they
    // show is made anew once the watcher runs again.
    const bool waiting = isSuspended() || !mService || mService->isShutDown();
    const Clock::time_point now = Clock::now();
    const auto settle = std::chrono::milliseconds(mSettleMs);
    QStringList due;
    Clock::time_point next = Clock::time_point::max();
    {
        QMutexLocker lock(&mSettleMutex);
        for (auto it = mSettling.begin(); it != mSettling.end();) {
            if (!waiting && now - it.value() >= settle) {
                due.append(it.key());
                it = mSettling.erase(it);
            } else {
                next = std::min(next, waiting ? now + settle : it.value() + settle);
                ++it;
            }
        }
    }
    if (next != Clock::time_point::max()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
        mSettleTimer.start(int(std::max<int64_t>(1, left)));
    }
    // The folders are read again once the files in them settled (after
    // they were catalogued), or once they waited long enough.
    struct HeldFolderChange {
        BRPreviewWatcher* self;
        ~HeldFolderChange() {
            if (self->mFolderChangeHeld && !self->mStopping && !self->holdFolderChange())
                self->runFolderChanged();
        }
    } heldAtEnd{this};
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    for (const QString& file : std::as_const(due)) {
        if (mStopping) return;
        const VXQtPath path(file);
        // Gone again meanwhile: its removal was reported on its own.
        if (!QFileInfo(file).isFile()) continue;
        decodeAgain(path);
        VXExploreKey key;
        const VXResult found = mService->keyFromPath(path, &key);
        if (found == kVXErrCancelled) return;
        const bool known = found == kVXNoErr && key.isValid();
        if (!known) {
            // Written before the catalog knew it: catalogued now, and shown
            // as the catalog adds it.
            if (found != kVXErrNotFound) {
                VX_LOG_EVENT(found);
                continue;
            }
            if (!VXExploreService::isCatalogFile(QFileInfo(file).fileName())) continue;
        }
        if (known && mService->isPhotoAnalog(key)) {
            if (previews && !previews->isShutDown()) previews->invalidatePreview(key);
            // The photo is rendered anew where it is shown: the grid asks
            // for a new preview of its cell, the detail view reloads it.
            QString guid;
            if (mController && mService->guidForKey(key, &guid) == kVXNoErr && !guid.isEmpty())
                mController->addToReprocessList(guid);
        }
        const VXResult queued = mService->catalogFileAsync(path, VXExploreService::kVXExploreCatalogReread);
        if (queued == kVXErrCancelled) return;
        if (queued) VX_LOG_EVENT(queued);
    }
}

VXResult BRPreviewWatcher::watchPath(const VXQtPath& path) {
    QMutexLocker lock(&mPathsMutex);
    if (path.isEmpty()) return kVXNoErr;
    IVXExploreWatcher* w = watcher();
    if (!w) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    bool watching = false;
    // Not recursive: the folders a view shows, not what lies below them.
    const VXResult err = w->watchPath(path, this, 0, true, QString::fromLatin1(kClientName), &watching);
    if (err == kVXNoErr)
        mWatchedPaths.append(path);
    else if (err != kVXErrNotFound) // a folder that is gone: the folder watcher said so
        VX_LOG_EVENT(err);
    return err;
}

VXResult BRPreviewWatcher::unwatchAll() {
    QMutexLocker lock(&mPathsMutex);
    if (mWatchedPaths.isEmpty()) return kVXNoErr;
    // The folder watcher follows the service: gone with it, nothing is
    // registered any more.
    if (IVXExploreWatcher* w = mService ? mService->dataSourceWatcher() : nullptr) {
        for (const VXQtPath& path : std::as_const(mWatchedPaths)) {
            const VXResult err = w->unwatchPath(path, this);
            // A path registered twice was dropped by its first unwatch.
            if (err != kVXErrNotFound) VX_LOG_EVENT(err);
        }
    }
    mWatchedPaths.clear();
    return kVXNoErr;
}

VXResult BRPreviewWatcher::suspend() {
    ++mSuspended;
    if (IVXExploreWatcher* w = mService ? mService->dataSourceWatcher() : nullptr)
        return VX_LOG_EVENT(w->suspendObserver(this));
    return kVXNoErr;
}

VXResult BRPreviewWatcher::resume() {
    int now = mSuspended.load();
    while (now > 0 && !mSuspended.compare_exchange_weak(now, now - 1)) {
    }
    if (now <= 0) return kVXNoErr; // not suspended: nothing to undo
    if (IVXExploreWatcher* w = mService ? mService->dataSourceWatcher() : nullptr)
        return VX_LOG_EVENT(w->resumeObserver(this));
    return kVXNoErr;
}

bool BRPreviewWatcher::isSuspended() const {
    return mSuspended.load() > 0;
}

QList<VXQtPath> BRPreviewWatcher::watchedPaths() const {
    QMutexLocker lock(&mPathsMutex);
    return mWatchedPaths;
}

void BRPreviewWatcher::dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                                 const VXExploreDSClientInfo& client) {
    if (client.clientName != QLatin1String(kClientName)) return;
    dataSourceChangedCallback(results,
                              [this]() -> VXResult { return mStopping ? kVXErrCancelled : kVXNoErr; });
}

void BRPreviewWatcher::dropFromDiskCaches(const QList<VXExploreKey>& keys) {
    if (!mController || keys.isEmpty()) return;
    // The controller's caches are the GUI thread's (the disk cache setting
    // makes and drops them there): a report from the folder watcher's
    // thread hands them over. The previews were invalidated already, so
    // the next render does not read the disk cache meanwhile.
    BRController* controller = mController;
    auto drop = [controller, keys] {
        for (const VXExploreKey& key : keys)
            controller->removeFromDiskCaches(key);
    };
    if (QThread::currentThread() == controller->thread())
        drop();
    else
        QMetaObject::invokeMethod(controller, drop, Qt::QueuedConnection);
}

VXResult BRPreviewWatcher::dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                                     const StopCheck& stopCheck) {
    // A report that was under way as the watcher was suspended is dropped
    // as well: nothing happens while browse is left or an export runs.
    if (isSuspended() || !mService || mService->isShutDown()) return kVXNoErr;
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    auto previewsUsable = [previews] { return previews && !previews->isShutDown(); };

    // The keys that leave the controller's disk caches, all at once when
    // the report ends (early too: what was handled stays handled).
    QList<VXExploreKey> uncache;
    struct Uncache {
        BRPreviewWatcher* self;
        QList<VXExploreKey>* keys;
        ~Uncache() { self->dropFromDiskCaches(*keys); }
    } uncacheAtEnd{this, &uncache};
    int folderChanges = 0;
    // Files written anew: they settle before they are catalogued and
    // rendered again (see settleFiles).
    int written = 0;
    // Rewritten photos: out of the caches and the previews now, so nothing
    // stale is shown from them meanwhile.
    auto rewrite = [&](const VXExploreKey& key, const VXQtPath& path) {
        uncache.append(key);
        decodeAgain(path);
        if (previewsUsable()) previews->invalidatePreview(key);
        wroteFile(path);
        ++written;
    };
    // Paths the catalog has no item for: a file made and gone again before
    // the catalog saw it, a folder it never catalogued. Each is passed over
    // (a report goes on past them, or its later changes would be lost and
    // their previews go stale); one line tells how many there were.
    int unmapped = 0;
    QString firstUnmapped;
    VXResult err = kVXNoErr;
    for (const VXExploreDSPathResult& result : results) {
        switch (result.changeType) {
        case kVXExploreDSChangeCreated: {
            // What is new is shown once the view reads its folder again. A
            // file moved in over a photo the catalog has replaced it: that
            // photo was rewritten.
            ++folderChanges;
            VXExploreKey key;
            const VXResult found = mService->keyFromPath(result.path, &key);
            if (found == kVXErrCancelled) return found;
            if (found == kVXNoErr && key.isValid() && mService->isPhotoAnalog(key)) {
                rewrite(key, result.path);
            } else if (found != kVXNoErr && found != kVXErrNotFound) {
                err = found;
            }
            break;
        }
        case kVXExploreDSChangeRescan:
            // Changes were lost: the folder counts as changed.
            ++folderChanges;
            break;
        case kVXExploreDSChangeRemoved:
        case kVXExploreDSChangeModified: {
            VXExploreKey key;
            const VXResult found = mService->keyFromPath(result.path, &key);
            if (found == kVXErrCancelled) return found;
            if (result.changeType == kVXExploreDSChangeRemoved) {
                ++folderChanges;
                forgetFile(result.path);
            }
            if (found != kVXNoErr || !key.isValid()) {
                if (found != kVXNoErr && found != kVXErrNotFound) {
                    err = found; // the catalog failed: logged below, the report goes on
                } else {
                    if (unmapped++ == 0) firstUnmapped = result.path.toString();
                    // A file written before the catalog knew it is
                    // catalogued now.
                    if (result.changeType == kVXExploreDSChangeModified &&
                        VXExploreService::isCatalogFile(QFileInfo(result.path.toString()).fileName())) {
                        decodeAgain(result.path);
                        wroteFile(result.path);
                        ++written;
                    }
                }
                break;
            }
            if (result.changeType == kVXExploreDSChangeRemoved) {
                if (previewsUsable()) VX_LOG_EVENT(previews->removePreview(key));
                uncache.append(key);
            } else if (mService->isPhotoAnalog(key)) {
                rewrite(key, result.path);
            }
            break;
        }
        case kVXExploreDSChangeRenamed: {
            ++folderChanges;
            forgetFile(result.path);
            // Saved through a temporary file renamed over the photo: the
            // photo at the new name was rewritten. A plain rename is the
            // catalog's to follow (the key stays with the photo), so a new
            // name the catalog does not have is left to it.
            VXExploreKey key;
            const VXResult found =
                result.secondPath.isEmpty() ? kVXErrNotFound : mService->keyFromPath(result.secondPath, &key);
            if (found == kVXErrCancelled) return found;
            if (found == kVXNoErr && key.isValid() && mService->isPhotoAnalog(key)) {
                rewrite(key, result.secondPath);
            } else if (found != kVXNoErr && found != kVXErrNotFound) {
                err = found;
            } else if (found == kVXErrNotFound) {
                // Renamed or moved by another program: the catalog's item
                // goes along, with its key and so its edits, rating,
                // keywords and albums (read again from the new place, it
                // would be a new photo).
                followRenameOnDisk(result.path, result.secondPath);
            }
            break;
        }
        default:
            // Attributes only: nothing a preview shows.
            break;
        }
        if (stopCheck) {
            if (const VXResult stop = stopCheck()) {
                if (stop != kVXErrCancelled)
                    VXLog("BRPreviewWatcher::dataSourceChangedCallback() error: %d", int(stop));
                return stop;
            }
        }
    }
    if (unmapped > 0)
        VXLogWithParams(kVXLogInfo, nullptr, kVXErrNotFound,
                        "BRPreviewWatcher: %d changed paths are not in the catalog (the first: %s)", unmapped,
                        qPrintable(firstUnmapped));
    if (folderChanges > 0) emit folderChangedSignal();
    if (written > 0) emit fileWrittenSignal();
    if (err && err != kVXErrCancelled)
        VXLog("BRPreviewWatcher::dataSourceChangedCallback() error: %d", int(err));
    return err;
}

void BRPreviewWatcher::followRenameOnDisk(const VXQtPath& from, const VXQtPath& to) {
    const bool folder = QFileInfo(to.toString()).isDir();
    // The catalog's own watch of a catalogued folder may have moved it
    // already.
    VXExploreKey key;
    if (mService->keyFromPath(from, &key) == kVXNoErr && key.isValid())
        if (VXResult err = mService->moveItem(key, VXQtPath(to.toString(), folder),
                                              QString::fromLatin1(kVXExploreContextDisk))) {
            VX_LOG_EVENT(err);
            return;
        }
    if (!folder) return;
    // A shown folder itself: watched under its new path from now on, and
    // the view stays on it.
    bool shown = false;
    {
        QMutexLocker lock(&mPathsMutex);
        for (VXQtPath& path : mWatchedPaths)
            if (QDir::cleanPath(path.toString()) == QDir::cleanPath(from.toString())) {
                path = VXQtPath(to.toString(), true);
                shown = true;
            }
    }
    if (!shown || !mController) return;
    QPointer<BRController> controller(mController);
    const VXQtPath oldPath(from.toString(), true);
    const VXQtPath newPath(to.toString(), true);
    QMetaObject::invokeMethod(
        mController,
        [controller, oldPath, newPath] {
            if (controller && !controller->isShuttingDown()) controller->followRename(oldPath, newPath);
        },
        Qt::QueuedConnection);
}

#include "moc_brpreviewwatcher.cpp"
