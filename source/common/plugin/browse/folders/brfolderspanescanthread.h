#pragma once
// The folder scan thread of the folders tree: it brings a folder's child
// folders in the catalog in step with the disk and lists them, or lists a
// cloud-sync device's or folder's folders, off the GUI thread. Requests and
// results wait in two locked queues, first in first out; the model takes
// the results on the GUI thread.

#include <QModelIndex>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <deque>

#include "vx/core/CBaseCore.h"
#include "vx/framework/VXQtPath.h"

class IFoldersPaneScanClient;
class BRFoldersPaneModel;

class BRFoldersPaneScanRequestContext : public CBaseCore {
public:
    VXQtPath path;
    QString keyText;
    // The requesting node's type (nodeType): 10 a cloud-sync device, 11 a
    // cloud-sync folder, anything else a folder on disk.
    int kind = 0;
    // A plain index: a request may end on the scan thread, where a
    // persistent index must not be touched. The model checks the row's node
    // before it uses it.
    QModelIndex index;
    bool expandAfter = false;
};

class BRFoldersPaneScanResult : public CBaseCore {
public:
    explicit BRFoldersPaneScanResult(BRFoldersPaneScanRequestContext* request);
    BRFoldersPaneScanRequestContext* request() const { return mRequest; }
    QStringList keys; // child folders' guid texts, in the catalog's order

protected:
    ~BRFoldersPaneScanResult() override;

private:
    BRFoldersPaneScanRequestContext* mRequest;
};

class BRFoldersPaneScanThread : public QThread {
public:
    explicit BRFoldersPaneScanThread(BRFoldersPaneModel* model);
    ~BRFoldersPaneScanThread() override;

    void setClient(IFoldersPaneScanClient* client) { mClient = client; }
    void setScanClient(IFoldersPaneScanClient* client) { setClient(client); }
    void start();
    // Asks the worker to stop and waits for it. A scan under way is cut at
    // its next progress check (the requests still queued stay for the next
    // start).
    void stop();
    // Any thread. Drops a request equal to a waiting one: the same path or
    // the same key, each compared only when set (two pathless requests of
    // different keys are both queued).
    void addPathToScan(BRFoldersPaneScanRequestContext* context);
    // Any thread: the first waiting result (the caller releases it), or null.
    BRFoldersPaneScanResult* takeNextResult();
    BRFoldersPaneScanResult* takeResult() { return takeNextResult(); }
    int pendingRequests() const;
    int pendingResults() const;
    // How many results were taken so far (diagnostics).
    int64_t takenResults() const { return mTaken.load(); }
    // No request waits and none is being scanned: every result is queued.
    bool isIdle() const;

protected:
    void run() override;

private:
    void scan(BRFoldersPaneScanRequestContext* request);
    void scanFolder(BRFoldersPaneScanRequestContext* request);
    void scanNimbrelDevice(BRFoldersPaneScanRequestContext* request);
    void scanNimbrelFolder(BRFoldersPaneScanRequestContext* request);
    // Reads the folder's sub-folders again into the catalog, with the
    // catalog's watchers, its cataloger and the preview service paused.
    void refreshFolderStructure(BRFoldersPaneScanRequestContext* request);
    void deliver(BRFoldersPaneScanRequestContext* request, QStringList keys);

    BRFoldersPaneModel* mModel;
    IFoldersPaneScanClient* mClient = nullptr;
    mutable QMutex mRequestLock;
    QWaitCondition mWake;
    std::deque<BRFoldersPaneScanRequestContext*> mRequests;
    bool mScanning = false; // under mRequestLock
    mutable QMutex mResultLock;
    std::deque<BRFoldersPaneScanResult*> mResults;
    std::atomic<bool> mStop{false};
    std::atomic<int64_t> mTaken{0};
};
