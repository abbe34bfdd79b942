#include "brbrowsepreflightcontroller.h"

#include <QMutexLocker>

#include "brbrowsepreflighttaskbatch.h"

BRBrowsePreflightController::BRBrowsePreflightController() {
    mThread = new QThread(this);
    mThread->setObjectName(QStringLiteral("BRBrowsePreflightController"));
    mThread->start(QThread::InheritPriority);
}

BRBrowsePreflightController::~BRBrowsePreflightController() {
    emit cancelPreflightTaskBatchesSignal();
    // Running batches see the cancel between two requests; a batch stuck in
    // one request holds the grid back at most the bound.
    waitForRunningBatches(kDrainBoundMs);
    mThread->quit();
    mThread->wait();
    delete mThread;
    mThread = nullptr;
}

void BRBrowsePreflightController::addTaskBatch(BRBrowsePreflightTaskBatch* batch) {
    if (!batch) return;
    // Workers hand batches over from pool threads: one at a time, so each
    // start request reaches only its own batch.
    QMutexLocker lock(&mAddLock);
    batch->moveToThread(mThread);
    connect(mThread, &QThread::finished, batch, &QObject::deleteLater);
    connect(this, &BRBrowsePreflightController::startPreflightTaskBatchSignal, batch,
            &BRBrowsePreflightTaskBatch::runPreflightTaskBatchSlot, Qt::QueuedConnection);
    connect(batch, &BRBrowsePreflightTaskBatch::finishedPreflightTaskBatchSignal, this,
            [this](long count) { preflightTaskBatchFinishedSlot(int(count)); });
    // The cancel reaches a running batch at once (it reads the flag between
    // requests); a queued cancel would wait behind the very run it stops.
    connect(this, &BRBrowsePreflightController::cancelPreflightTaskBatchesSignal, batch,
            &BRBrowsePreflightTaskBatch::cancelPreflightTaskBatchSlot, Qt::DirectConnection);
    emit startPreflightTaskBatchSignal();
    // The posted start stays queued; later batches' starts do not reach this
    // one.
    disconnect(this, &BRBrowsePreflightController::startPreflightTaskBatchSignal, batch, nullptr);
}

void BRBrowsePreflightController::preflightTaskBatchFinishedSlot(int count) {
    mLastQueuedCount.store(count);
}

#include "moc_brbrowsepreflightcontroller.cpp"
