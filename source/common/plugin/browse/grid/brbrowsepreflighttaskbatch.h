#pragma once
// A batch of preview requests that runs once on the preflight controller's
// thread: it asks the preview service for each request (while not
// cancelled), reports how many were queued as new jobs and deletes itself.
//
// Filled on the creating thread, then run and cancelled on the controller's.

#include <QList>
#include <QObject>

#include <atomic>
#include <cstdint>

class VXPreviewSvc;
class VXPreviewSvcParams;

class BRBrowsePreflightTaskBatch : public QObject {
    Q_OBJECT
public:
    // previews: the service to ask (retained); null takes the shared one
    // when the batch runs.
    explicit BRBrowsePreflightTaskBatch(VXPreviewSvc* previews = nullptr);
    ~BRBrowsePreflightTaskBatch() override;

    // Takes over the caller's reference.
    void addTask(VXPreviewSvcParams* task);
    int32_t taskCount() const { return int32_t(mTasks.size()); }
    bool hasRun() const { return mRan.load(); }
    bool isCancelled() const { return mCancelled.load(); }

    // Batches of all controllers inside their run (process-wide).
    static int32_t runningBatches();

signals:
    void finishedPreflightTaskBatchSignal(long count);

public slots:
    void cancelPreflightTaskBatchSlot();
    void runPreflightTaskBatchSlot();

private:
    QList<VXPreviewSvcParams*> mTasks;
    VXPreviewSvc* mPreviews = nullptr;
    std::atomic<bool> mRan{false};
    std::atomic<bool> mCancelled{false};
};
