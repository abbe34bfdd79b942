#pragma once
// The grid's preflight controller: one per grid controller. It owns a
// worker thread on which batches of preview requests run one after another,
// and cancels and drains them when the grid goes away.
//
// Constructed, fed and deleted on the GUI thread; batches run on its thread.

#include <QMutex>
#include <QObject>
#include <QThread>

#include <atomic>
#include <cstdint>

class BRBrowsePreflightTaskBatch;

class BRBrowsePreflightController : public QObject {
    Q_OBJECT
public:
    // How long the destructor waits for running batches before stopping
    // its thread (ms).
    static constexpr int32_t kDrainBoundMs = 5000;

    // Creates and starts the thread.
    BRBrowsePreflightController();
    // Cancels the batches, waits (bounded) for running ones, then stops the
    // thread and waits for it.
    ~BRBrowsePreflightController() override;

    // Takes the batch over and starts it on the controller's thread.
    void addTaskBatch(BRBrowsePreflightTaskBatch* batch);
    int32_t lastQueuedCount() const { return mLastQueuedCount.load(); }
    QThread* batchThread() const { return mThread; }
    // Waits until no batch of any controller runs, at most the bound; false
    // when time ran out.
    static bool waitForRunningBatches(int32_t boundMs);

signals:
    void startPreflightTaskBatchSignal();
    void cancelPreflightTaskBatchesSignal();

public slots:
    void preflightTaskBatchFinishedSlot(int count);

private:
    QThread* mThread = nullptr;
    QMutex mAddLock;
    std::atomic<int32_t> mLastQueuedCount{0};
};
