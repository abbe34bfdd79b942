#pragma once
// The folder scan thread of the folders tree: it brings a folder's entries
// in the catalog in step with the disk and lists its child folders, off the
// GUI thread. Requests and results wait in two locked queues; the model
// takes the results on the GUI thread.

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
    int kind = 0; // the node type; 0 for a plain folder scan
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

    void setScanClient(IFoldersPaneScanClient* client) { mClient = client; }
    void start();
    void stop();
    // Any thread. Drops a request equal to a waiting one (same path or
    // key text).
    void addPathToScan(BRFoldersPaneScanRequestContext* context);
    // Any thread: the first waiting result (the caller releases it), or null.
    BRFoldersPaneScanResult* takeResult();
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
