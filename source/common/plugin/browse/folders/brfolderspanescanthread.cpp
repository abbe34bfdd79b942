#include "brfolderspanescanthread.h"

#include <QFileInfo>

#include "vx/framework/VXQtThreads.h"
#include "brfolderspanelog.h"
#include "brfolderspanemodel.h"
#include "vx/core/VXLog.h"
#include "brfolderspanemodelnode.h"
#include "vx/core/VXProgress.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/os/VXVolumes.h"

BRFoldersPaneScanResult::BRFoldersPaneScanResult(BRFoldersPaneScanRequestContext* request)
    : mRequest(request) {
    if (mRequest) mRequest->AddRef();
}

BRFoldersPaneScanResult::~BRFoldersPaneScanResult() {
    if (mRequest) mRequest->Release();
}

BRFoldersPaneScanThread::BRFoldersPaneScanThread(BRFoldersPaneModel* model) : mModel(model) {}

BRFoldersPaneScanThread::~BRFoldersPaneScanThread() {
    stop();
    for (auto* r : mRequests)
        r->Release();
    for (auto* r : mResults)
        r->Release();
}

void BRFoldersPaneScanThread::start() {
    mStop = false;
    // Without a thread the pane shows no scan results (logged); the next
    // start tries again.
    VXQtThreads::start(this);
}

void BRFoldersPaneScanThread::stop() {
    {
        QMutexLocker lock(&mRequestLock);
        mStop = true;
        mWake.wakeAll();
    }
    wait();
}

void BRFoldersPaneScanThread::addPathToScan(BRFoldersPaneScanRequestContext* context) {
    if (!context) {
        VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        return;
    }
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel::addPathToScan ") + context->path.toString());
    if (context->path.isEmpty() && context->keyText.isEmpty()) {
        VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        return;
    }
    QMutexLocker lock(&mRequestLock);
    for (BRFoldersPaneScanRequestContext* queued : mRequests) {
        // Empty paths and keys say nothing: two cloud-sync requests (no
        // path) or two folders without a key are different requests.
        const bool same = queued == context || (!context->path.isEmpty() && queued->path == context->path) ||
                          (!context->keyText.isEmpty() && queued->keyText == context->keyText);
        if (!same) continue;
        // One scan serves both; a row the user opened must still be shown
        // open when it ends.
        if (context->expandAfter && !queued->expandAfter) {
            queued->index = context->index;
            queued->expandAfter = true;
        }
        return;
    }
    context->AddRef();
    mRequests.push_back(context);
    mWake.wakeAll();
}

BRFoldersPaneScanResult* BRFoldersPaneScanThread::takeNextResult() {
    QMutexLocker lock(&mResultLock);
    if (mResults.empty()) return nullptr;
    BRFoldersPaneScanResult* r = mResults.front();
    mResults.pop_front();
    ++mTaken;
    return r;
}

int BRFoldersPaneScanThread::pendingRequests() const {
    QMutexLocker lock(&mRequestLock);
    return static_cast<int>(mRequests.size());
}

int BRFoldersPaneScanThread::pendingResults() const {
    QMutexLocker lock(&mResultLock);
    return static_cast<int>(mResults.size());
}

void BRFoldersPaneScanThread::run() {
    while (!mStop) {
        {
            QMutexLocker lock(&mRequestLock);
            while (!mStop && mRequests.empty())
                mWake.wait(&mRequestLock);
        }
        // Drain: a request queued during a scan is taken in the same pass.
        for (;;) {
            BRFoldersPaneScanRequestContext* request = nullptr;
            {
                QMutexLocker lock(&mRequestLock);
                if (mStop || mRequests.empty()) break;
                request = mRequests.front();
                mRequests.pop_front();
                mScanning = true;
            }
            scan(request);
            request->Release();
            QMutexLocker lock(&mRequestLock);
            mScanning = false;
            if (mStop) return;
        }
    }
}

bool BRFoldersPaneScanThread::isIdle() const {
    QMutexLocker lock(&mRequestLock);
    return mRequests.empty() && !mScanning;
}

void BRFoldersPaneScanThread::scan(BRFoldersPaneScanRequestContext* request) {
    switch (request->kind) {
    case BRFoldersPaneModelNode::kTypeNimbrelNode:
        scanNimbrelFolder(request);
        break;
    case BRFoldersPaneModelNode::kTypeNimbrelRoot:
        scanNimbrelDevice(request);
        break;
    default:
        scanFolder(request);
        break;
    }
}

void BRFoldersPaneScanThread::deliver(BRFoldersPaneScanRequestContext* request, QStringList keys) {
    if (!request) return;
    auto* result = new BRFoldersPaneScanResult(request);
    result->keys = std::move(keys);
    {
        QMutexLocker lock(&mResultLock);
        mResults.push_back(result);
    }
    if (mClient) mClient->newScanResultsAvailable();
}

void BRFoldersPaneScanThread::scanFolder(BRFoldersPaneScanRequestContext* request) {
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog || request->path.isEmpty()) {
        if (catalog) catalog->Release();
        VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        return;
    }
    // A folder on a volume that is gone gives no result: its rows stay as
    // they were until the volume comes back.
    if (!VXVolumes::isVolumeOnline(request->path.toString()) || !catalog->isVolumeOnline(request->path)) {
        catalog->Release();
        return;
    }
    // A folder gone from its online volume (a missing cataloged folder) has
    // nothing on disk to read again: the catalog's rows stand.
    if (QFileInfo(request->path.toString()).isDir()) refreshFolderStructure(request);
    std::vector<QString> keys;
    // A folder the catalog cannot list gives no result either: an empty
    // list would take the row's children away.
    const bool listed = mModel && mModel->getChildFoldersForPathFromExploreService(request->path, &keys);
    catalog->Release();
    if (!listed || mStop) return;
    QStringList list;
    list.reserve(static_cast<int>(keys.size()));
    for (QString& k : keys)
        list.append(std::move(k));
    deliver(request, std::move(list));
}

void BRFoldersPaneScanThread::refreshFolderStructure(BRFoldersPaneScanRequestContext* request) {
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstanceAddRef();
    struct Release {
        VXExploreService* c;
        VXPreviewSvc* p;
        ~Release() {
            if (c) c->Release();
            if (p) p->Release();
        }
    } release{catalog, previews};
    if (!request || request->path.isEmpty()) {
        VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        return;
    }
    if (!catalog) {
        VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
        return;
    }
    // Someone else holds the watchers (a file operation): the catalog is
    // not to be changed under it.
    if (catalog->isWatcherPaused(request->path)) return;
    VXResult err = catalog->pauseWatchers();
    if (err) {
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        return;
    }
    err = catalog->pauseCataloger();
    const bool catalogerPaused = err == kVXNoErr;
    // The preview service's pause is not counted: one that someone else
    // paused (the start-up, a file operation) is left paused, and without a
    // preview service there is nothing to hold.
    bool previewsPaused = false;
    bool previewsHeld = false;
    if (catalogerPaused) {
        if (!previews || previews->isPaused()) {
            previewsHeld = true;
        } else {
            err = previews->pause();
            previewsPaused = previewsHeld = err == kVXNoErr;
        }
    }
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    if (previewsHeld) {
        // Only the sub-folders are read again; a stop cuts the explore at
        // its next progress check (a folder of many thousand entries would
        // hold the GUI thread's stop for as long).
        VXProgress* progress = nullptr;
        if (VXProgressCreate(&progress) == kVXNoErr)
            VXProgressSetCB(progress, [this](VXProgress*) { return mStop ? kVXErrCancelled : kVXNoErr; });
        err = catalog->explore(VXQtPath(request->path.toString(), true), kVXExploreOptionFoldersOnly, nullptr,
                               progress);
        if (progress) VXProgressRelease(progress);
        // A folder gone from disk is no failure of the catalog's: its
        // children are answered from what the catalog now holds.
        if (err && err != kVXErrCancelled && err != kVXErrNotFound) VXLogEvent(err, __FILE__, __LINE__);
        if (previewsPaused)
            if (VXResult e = previews->resume()) VXLogEvent(e, __FILE__, __LINE__);
    }
    if (catalogerPaused)
        if (VXResult e = catalog->resumeCataloger()) VXLogEvent(e, __FILE__, __LINE__);
    if (VXResult e = catalog->resumeWatchers(false)) VXLogEvent(e, __FILE__, __LINE__);
}

void BRFoldersPaneScanThread::scanNimbrelDevice(BRFoldersPaneScanRequestContext* request) {
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    if (!catalog || !nimbrel || request->keyText.isEmpty()) {
        if (catalog) catalog->Release();
        VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        return;
    }
    QStringList synced;
    VXResult err = nimbrel->syncedTopLevelKeys(&synced);
    QStringList keys;
    for (int i = 0; err == kVXNoErr && i < synced.size() && !mStop; ++i) {
        VXExploreBaseItem* item = nullptr;
        err = catalog->readCopy(synced[i], 0, &item);
        if (err == kVXErrNotFound) err = kVXNoErr; // an item the catalog lost is no device folder
        if (!item) continue;
        if (item->type() == kVXExploreItemFolder && item->getNimbrelClientGuid() == request->keyText)
            keys.append(item->guid());
        item->Release();
    }
    catalog->Release();
    if (err) {
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        return;
    }
    if (!mStop) deliver(request, std::move(keys));
}

void BRFoldersPaneScanThread::scanNimbrelFolder(BRFoldersPaneScanRequestContext* request) {
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog || request->keyText.isEmpty()) {
        if (catalog) catalog->Release();
        VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        return;
    }
    struct Release {
        VXExploreService* c;
        ~Release() { c->Release(); }
    } release{catalog};
    VXExploreKey key;
    VXResult err = catalog->keyForGuid(request->keyText, &key);
    if (err == kVXErrNotFound) {
        deliver(request, {}); // a folder the catalog does not have holds nothing
        return;
    }
    VXExploreFolder* folder = nullptr;
    if (!err) err = catalog->readFolderCopy(key, &folder);
    if (err) {
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        return;
    }
    if (!folder) {
        deliver(request, {});
        return;
    }
    QList<VXExploreKey> children;
    {
        VXExploreItemLocker locker(folder);
        children = folder->getChildren();
    }
    folder->Release();
    QStringList keys;
    for (const VXExploreKey& child : children) {
        if (mStop) return;
        if (child.itemType() != kVXExploreItemFolder) continue;
        VXExploreBaseItem* item = nullptr;
        err = catalog->readCopy(child, 0, &item);
        if (err && err != kVXErrNotFound) {
            if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
            return;
        }
        if (!item) continue;
        if (item->type() == kVXExploreItemFolder) keys.append(item->guid());
        item->Release();
    }
    deliver(request, std::move(keys));
}
