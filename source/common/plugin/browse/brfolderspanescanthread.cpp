/*
 * Scans folders for the folders pane on a thread of its own. Requests wait in one queue and
 * results in another, each with its own lock; run() takes a request, scan() brings the catalog in
 * step with the disk and queues the child folder keys, and the client is then told to fetch them
 * with takeResult(). Requests and results are reference counted, and each queue owns one reference
 * to what it holds.
 */
#include "brfolderspanescanthread.h"

#include "brfolderspanelog.h"
#include "brfolderspanemodel.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/os/VXVolumes.h"

// The result keeps its own reference, because run() releases the request as soon as the scan ends.
BRFoldersPaneScanResult::BRFoldersPaneScanResult(BRFoldersPaneScanRequestContext* request)
    : mRequest(request) {
    if (mRequest) mRequest->AddRef();
}

BRFoldersPaneScanResult::~BRFoldersPaneScanResult() {
    if (mRequest) mRequest->Release();
}

BRFoldersPaneScanThread::BRFoldersPaneScanThread(BRFoldersPaneModel* model) : mModel(model) {}

BRFoldersPaneScanThread::~BRFoldersPaneScanThread() {
    // The thread must have ended before the queues are emptied, as it uses both.
    stop();
    for (auto* r : mRequests)
        r->Release();
    for (auto* r : mResults)
        r->Release();
}

// Clears the stop flag, so the thread can run again after stop(); requests left in the queue are
// then served.
void BRFoldersPaneScanThread::start() {
    mStop = false;
    QThread::start(QThread::InheritPriority);
}

// Waits for a scan in progress to finish. Requests still queued are kept, not scanned.
void BRFoldersPaneScanThread::stop() {
    {
        QMutexLocker lock(&mRequestLock);
        mStop = true;
        mWake.wakeAll();
    }
    wait();
}

void BRFoldersPaneScanThread::addPathToScan(BRFoldersPaneScanRequestContext* context) {
    if (!context || (context->path.isEmpty() && context->keyText.isEmpty())) {
        VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        return;
    }
    QMutexLocker lock(&mRequestLock);
    for (BRFoldersPaneScanRequestContext* queued : mRequests) {
        // Empty paths and keys are not compared, else two requests that both lack a path would
        // pass for the same one. A request already being scanned has left the queue, so asking for
        // its folder again queues a new scan.
        const bool same = queued == context || (!context->path.isEmpty() && queued->path == context->path) ||
                          (!context->keyText.isEmpty() && queued->keyText == context->keyText);
        if (!same) continue;
        // One scan serves both; a row the user opened must still be shown
        // open when it ends.
        if (context->expandAfter && !queued->expandAfter) {
            // The index goes along with the flag, so that the row opened is the one this caller
            // asked for.
            queued->index = context->index;
            queued->expandAfter = true;
        }
        return;
    }
    context->AddRef();
    mRequests.push_back(context);
    mWake.wakeOne();
}

// Oldest result first, null if there is none. The queue's reference passes to the caller, who must
// release it.
BRFoldersPaneScanResult* BRFoldersPaneScanThread::takeResult() {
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
    for (;;) {
        BRFoldersPaneScanRequestContext* request = nullptr;
        {
            QMutexLocker lock(&mRequestLock);
            while (!mStop && mRequests.empty())
                mWake.wait(&mRequestLock);
            if (mStop) return;
            request = mRequests.front();
            mRequests.pop_front();
            // Set under the same lock that takes the request off the queue, so isIdle() cannot see
            // an empty queue and no scan in between.
            mScanning = true;
        }
        scan(request);
        request->Release();
        QMutexLocker lock(&mRequestLock);
        mScanning = false;
    }
}

bool BRFoldersPaneScanThread::isIdle() const {
    QMutexLocker lock(&mRequestLock);
    return mRequests.empty() && !mScanning;
}

// A request that cannot be scanned ends without a result and without a call to the client, so
// callers must not count on one answer per request.
void BRFoldersPaneScanThread::scan(BRFoldersPaneScanRequestContext* request) {
    if (request->kind == 10 || request->kind == 11)
        return; // cloud-sync rows are not scanned: the service is not available here
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog || request->path.isEmpty()) {
        if (catalog) catalog->Release();
        VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        return;
    }
    // A folder on a volume that is gone gives no result: its rows stay as
    // they were until the volume comes back.
    if (!VXVolumes::isVolumeOnline(request->path.toString())) {
        catalog->Release();
        return;
    }
    // Bring the folder's entries in step with the disk. A folder that cannot
    // be read (or went) is answered from what the catalog now holds.
    QList<VXExploreKey> ignored;
    const VXResult err = catalog->explore(VXQtPath(request->path.toString(), true), 0, &ignored);
    if (err != kVXNoErr && err != kVXErrNotFound && err != kVXErrCancelled)
        VXLogEvent(err, __FILE__, __LINE__);
    // Runs on the scan thread, so this model method must not touch anything that belongs to the
    // user interface.
    std::vector<QString> keys;
    mModel->getChildFoldersForPathFromExploreService(request->path, &keys);
    catalog->Release();
    auto* result = new BRFoldersPaneScanResult(request);
    result->keys.reserve(static_cast<int>(keys.size()));
    for (QString& k : keys)
        result->keys.append(std::move(k));
    {
        // The lock is dropped before the client is told, so that it can call takeResult() at once.
        // The client's method runs on this thread.
        QMutexLocker lock(&mResultLock);
        mResults.push_back(result);
    }
    if (mClient) mClient->newScanResultsAvailable();
}
