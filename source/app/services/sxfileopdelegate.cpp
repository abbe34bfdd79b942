#include "sxfileopdelegate.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <thread>

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/core/VXThreads.h"

namespace {

constexpr int32_t kItemFolder = 1;
constexpr int32_t kItemPhoto = 2;
constexpr int32_t kItemVideo = 7;

// Keeps the last failure of a walk that goes on past failures (each was
// logged by the services where it arose). A preview step that is not built
// (1025) was logged once by its hook; it is not handed on, so the service
// does not log it again for every operation.
void note(VXResult err, VXResult* last) {
    if (err && err != kVXErrNotSupported) *last = err;
}

bool isRemoval(int32_t type) {
    return type == kSXFileOpRecycle || type == kSXFileOpDelete;
}

bool isXmpPath(const VXQtPath& path) {
    return path.extension().compare(QLatin1String("xmp"), Qt::CaseInsensitive) == 0;
}

bool isOwnSidecarPath(const VXQtPath& path) {
    const QString ext = path.extension();
    return ext.compare(QLatin1String("varnel"), Qt::CaseInsensitive) == 0 ||
           ext.compare(QLatin1String("varnelx"), Qt::CaseInsensitive) == 0;
}

bool isFolderPath(const VXQtPath& path) {
    return QFileInfo(path.toString()).isDir();
}

} // namespace

SXFileOpWatcherHold::SXFileOpWatcherHold(SXFileOpBridgeServices* services) : mServices(services) {
    // A pause that failed was logged where it arose; there is nothing to
    // resume then.
    mHeld = mServices && mServices->pauseWatchers() == kVXNoErr;
}

SXFileOpWatcherHold::~SXFileOpWatcherHold() {
    release(false);
}

void SXFileOpWatcherHold::release(bool catalogToldOfEverything) {
    if (!mHeld) return;
    mHeld = false;
    mServices->resumeWatchers(!catalogToldOfEverything);
}

SXServicesBridgeFileOpServiceDelegate::SXServicesBridgeFileOpServiceDelegate(SXFileOpBridgeServices* services)
    : mServices(services) {}

SXServicesBridgeFileOpServiceDelegate::~SXServicesBridgeFileOpServiceDelegate() {
    if (mListening && mServices) mServices->removeListener(this);
    // Operations still running when the delegate goes: whatever they
    // change from now on is the watchers' to see.
    mWatcherHolds.clear();
}

std::map<VXExploreKey, VXExploreKey> SXServicesBridgeFileOpServiceDelegate::rekeyMap() const {
    QMutexLocker guard(&mKeyMapMutex);
    return mRekeyMap;
}

VXResult SXServicesBridgeFileOpServiceDelegate::fileOpWillRun(SXFileOpMsg& message) {
    mAffectedFolders.clear();
    mAffectedFolderPaths.clear();
    if (!mServices) return kVXNoErr;
    // Before anything changes on disk: the hold ends in fileOpDidFinish,
    // which every operation that was announced reaches.
    mWatcherHolds.push_back(std::make_unique<SXFileOpWatcherHold>(mServices));
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // Inside a running progress (a longer job) the preparation runs here:
    // a second progress window would stack on the first.
    if (progress->progressRunning() || !QCoreApplication::instance()) return prepareForFileOp(message);
    VXResult result = kVXNoErr;
    progress->beginProgress(parentWidget(), 0);
    progress->setTitle(
        QCoreApplication::translate("SXServicesBridgeFileOpServiceDelegate", "Preparing for File Operation"));
    progress->setCancelEnabled(false);
    progress->setCancelButtonVisible(false);
    std::thread worker;
    if (!VXThreads::tryStart(&worker, "preparing a file operation", [&] {
            result = prepareForFileOp(message);
            progress->endProgress();
        })) {
        // No thread to spare: the preparation runs here, without the window.
        progress->endProgress();
        return prepareForFileOp(message);
    }
    progress->runProgressIndeterminate(QString());
    worker.join();
    return result;
}

VXResult SXServicesBridgeFileOpServiceDelegate::prepareForFileOp(const SXFileOpMsg& message) {
    VXResult result = kVXNoErr;
    // A scan that held the watchers before this operation did is let end.
    if (!mWatcherHolds.empty() && mWatcherHolds.back()->isHeld()) mServices->waitForOtherWatcherHolds();
    mServices->pausePreviews();
    mServices->addListener(this, 100);
    mListening = true;
    // The folders whose contents change; removed folders are announced as
    // such and not suspended.
    QList<VXQtPath> removedFolders;
    for (const SXFileOpItemGroup& group : message.groups.groups) {
        for (const SXFileOpItem& item : group.items) {
            if (item.location.isVersion) continue;
            const VXQtPath path = item.location.path;
            VXQtPath folder;
            if (path.isEmpty() || !isFolderPath(path)) {
                folder = path.pathOnly();
            } else if (!isRemoval(message.type)) {
                folder = VXQtPath(path.toString(), true).pathOnly();
            } else {
                removedFolders.append(path);
                continue;
            }
            const QString id = folder.toString().toLower();
            if (folder.isEmpty() || mAffectedFolders.contains(id)) continue;
            mAffectedFolders.insert(id);
            mAffectedFolderPaths.append(folder);
        }
    }
    for (const VXQtPath& folder : removedFolders)
        mServices->folderWillBeRemoved(folder);
    for (const VXQtPath& folder : mAffectedFolderPaths)
        mServices->suspendFolder(folder);
    mServices->beginBatch();
    for (const SXFileOpItemGroup& group : message.groups.groups) {
        for (const SXFileOpItem& item : group.items) {
            const SXFileOpLocation& location = item.location;
            if (!location.isVersion && !location.path.isEmpty() && !isFolderPath(location.path))
                note(mServices->cancelPreviewJobByPath(location.path), &result);
            if (!location.key.isValid() || !mServices->itemType(location.key)) continue;
            for (const VXExploreKey& child : mServices->childKeys(location.key))
                note(mServices->cancelPreviewJobByKey(child), &result);
            if (isRemoval(message.type) && mServices->isPhotoAnalog(location.key)) {
                const QString guid = mServices->photoGuid(location.key);
                if (!guid.isEmpty()) note(mServices->releasePhotoSettingsCacheRefs(guid), &result);
            }
        }
    }
    return result;
}

void SXServicesBridgeFileOpServiceDelegate::onExploreServiceChange(
    const QList<SXExploreChangeRecord>& records) {
    QMutexLocker guard(&mKeyMapMutex);
    for (const SXExploreChangeRecord& record : records)
        if (record.kind == 2 && record.secondKey.isValid()) mRekeyMap[record.key] = record.secondKey;
}

VXResult SXServicesBridgeFileOpServiceDelegate::fileOpDidRun(SXFileOpMsg& message) {
    if (!mServices) return kVXNoErr;
    if (isRemoval(message.type))
        removeDeletedPreviews(message);
    else if (message.type == kSXFileOpRename)
        rekeyRenamedPreviews(message);
    return kVXNoErr;
}

VXResult SXServicesBridgeFileOpServiceDelegate::removeDeletedPreviews(const SXFileOpMsg& message) {
    VXResult result = kVXNoErr;
    for (const SXFileOpItem& item : message.groups.allItems(SXFileOpItem::kChosen)) {
        if (!item.location.isFile) continue;
        mServices->invalidateCachedPreview(item.location.key);
        note(mServices->removePreview(item.location.key), &result);
    }
    return result;
}

VXResult SXServicesBridgeFileOpServiceDelegate::rekeyRenamedPreviews(const SXFileOpMsg& message) {
    VXResult result = kVXNoErr;
    for (const SXFileOpItemGroup& group : message.groups.groups) {
        if (group.allItemsAreFiles()) {
            for (const SXFileOpItem& item : group.items) {
                if (item.location.isVersion) continue;
                const VXQtPath destination = item.destinationPath;
                VXExploreKey newKey;
                if (VXResult err = mServices->keyFromPath(destination, &newKey)) {
                    note(err, &result);
                    continue;
                }
                // A sidecar has no previews or settings of its own.
                if (isXmpPath(destination) || isOwnSidecarPath(destination)) continue;
                note(mServices->rekeyPreview(item.location.key, destination, newKey), &result);
                note(mServices->rekeyPhotoSettings(item.location.key, newKey), &result);
            }
        } else if (!group.items.isEmpty()) {
            const SXFileOpItem& item = group.items.first();
            mServices->folderRenamed(item.sourcePath, item.destinationPath);
            VXExploreKey newKey;
            note(mServices->keyFromPath(item.destinationPath, &newKey), &result);
            note(mServices->rekeyPreview(item.location.key, item.destinationPath, newKey), &result);
        }
    }
    return result;
}

VXResult SXServicesBridgeFileOpServiceDelegate::fileOpDidFinish(SXFileOpMsg& message) {
    if (!mServices) return kVXNoErr;
    if (message.type == kSXFileOpCopy || message.type == kSXFileOpMove) {
        // The catalog's rekey reports of this operation reach the map first.
        mServices->flushMessages();
        for (const SXFileOpItemGroup& group : message.groups.groups)
            for (const SXFileOpItem& item : group.items) {
                if (item.kind != SXFileOpItem::kChosen) continue;
                if (item.location.isFile)
                    updateAlbumsForFile(item, message.type == kSXFileOpMove);
                else
                    updateAlbumsForFolder(item);
            }
    } else if (isRemoval(message.type)) {
        for (const SXFileOpItemGroup& group : message.groups.groups)
            if (const SXFileOpItem* first = group.firstPrimaryItem()) {
                mServices->removeMigrationCachePath(first->sourcePath);
            }
    }
    // Every operation that started closes the bracket it opened, failed or not.
    for (const VXQtPath& folder : mAffectedFolderPaths)
        mServices->resumeFolder(folder);
    mServices->endBatch();
    if (mListening) mServices->removeListener(this);
    mListening = false;
    {
        QMutexLocker guard(&mKeyMapMutex);
        mRekeyMap.clear();
    }
    // The catalog has been told of every change of a run that succeeded:
    // the watchers' held reports of it find the catalog in step. After a
    // failure or a cancel half way they look at the disk again.
    if (!mWatcherHolds.empty()) {
        mWatcherHolds.back()->release(message.result == kVXNoErr);
        mWatcherHolds.pop_back();
    }
    return mServices->resumePreviews();
}

VXResult SXServicesBridgeFileOpServiceDelegate::updateAlbumsForFile(const SXFileOpItem& item, bool moved) {
    VXResult result = kVXNoErr;
    const VXExploreKey oldKey = item.location.key;
    const VXExploreKey newKey = item.key;
    if (!newKey.isValid() || !mServices->itemType(newKey)) return kVXNoErr;
    const QString guid = mServices->photoGuid(newKey);
    // A move that kept the photo's key leaves its albums as they are:
    // taking it out and adding it again would move it to the album's end.
    if (moved && oldKey == newKey) return kVXNoErr;
    for (const QString& album : mServices->albumGuidsForPhoto(newKey)) {
        if (!mServices->isAlbum(album)) continue;
        // A moved photo leaves its old place; a copied one's source stays
        // in the album beside the copy.
        if (moved) note(mServices->albumRemoveItem(album, oldKey, guid), &result);
        note(mServices->albumAddItem(album, newKey, guid), &result);
        note(mServices->updateAlbum(album), &result);
    }
    return result;
}

VXResult SXServicesBridgeFileOpServiceDelegate::updateAlbumsForFolder(const SXFileOpItem& item) {
    VXResult result = kVXNoErr;
    if (!item.key.isValid() || !mServices->itemType(item.key)) return kVXNoErr;
    // Breadth first through the folder's tree.
    QList<VXExploreKey> work{item.key};
    while (!work.isEmpty()) {
        const VXExploreKey folder = work.takeFirst();
        for (const VXExploreKey& child : mServices->childKeys(folder)) {
            const int32_t type = mServices->itemType(child);
            if (type == kItemFolder)
                work.append(child);
            else if (type == kItemPhoto || type == kItemVideo)
                note(rekeyAlbumsForPhoto(child), &result);
        }
    }
    return result;
}

VXResult SXServicesBridgeFileOpServiceDelegate::rekeyAlbumsForPhoto(const VXExploreKey& key) {
    VXResult result = kVXNoErr;
    for (const QString& album : mServices->albumGuidsForPhoto(key)) {
        if (!mServices->isAlbum(album)) continue;
        VXExploreKey oldKey;
        {
            QMutexLocker guard(&mKeyMapMutex);
            auto it = mRekeyMap.find(key);
            if (it != mRekeyMap.end()) oldKey = it->second;
        }
        if (oldKey.isValid()) note(mServices->albumRekeyChild(album, oldKey, key), &result);
        note(mServices->updateAlbum(album), &result);
    }
    return result;
}
