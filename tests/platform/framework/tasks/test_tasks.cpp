// The background task manager: work on its workers, results and progress on
// the owning thread, cancellation and shutdown.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>

#include "vx/framework/VXBackgroundTaskMgr.h"

namespace {

struct Log {
    std::atomic<int> runs{0};
    QList<VXResult> results;
    QList<bool> finishedOnOwner;
    QList<bool> ranOnWorker;
};

class Job : public VXBackgroundTask {
public:
    Job(Log* log, VXResult answer, int spinMs = 0)
        : VXBackgroundTask("job"), mLog(log), mAnswer(answer), mSpin(spinMs) {}
    VXResult run() override {
        mWorker = QThread::currentThread() != qApp->thread();
        ++mLog->runs;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < mSpin && !isCancelled())
            QThread::msleep(1);
        reportProgress(1.0);
        return isCancelled() ? kVXErrCancelled : mAnswer;
    }
    void finished(VXResult result) override {
        mLog->results.append(result);
        mLog->finishedOnOwner.append(QThread::currentThread() == qApp->thread());
        mLog->ranOnWorker.append(mWorker);
    }

private:
    Log* mLog;
    VXResult mAnswer;
    int mSpin;
    bool mWorker = false;
};

class Progress : public IVXBackgroundTaskProgress {
public:
    void taskStarted(int64_t, const QString&) override { ++started; }
    void taskProgress(int64_t, double) override { ++progress; }
    void taskFinished(int64_t, VXResult) override { ++finished; }
    int started = 0, progress = 0, finished = 0;
};

void drain() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(BackgroundTaskMgr, TasksRunOnWorkersAndReportBackOnTheOwningThread) {
    auto* mgr = new VXBackgroundTaskMgr();
    Log log;
    auto* job = new Job(&log, kVXNoErr);
    EXPECT_EQ(mgr->addTask(1, job), kVXErrCatalogUnavailable); // not started
    mgr->setThreads(3);
    ASSERT_EQ(mgr->initialize(), kVXNoErr);
    ASSERT_EQ(mgr->initialize(), kVXNoErr);
    auto* progress = new Progress();
    mgr->setProggressWidget(progress);
    const int32_t client = mgr->makeClientID();
    EXPECT_GT(client, 0);
    EXPECT_NE(mgr->makeClientID(), client);
    EXPECT_EQ(mgr->addTask(0, job), kVXErrBadArgument);
    EXPECT_EQ(mgr->addTask(client, nullptr), kVXErrNullObject);
    ASSERT_EQ(mgr->addTask(client, job), kVXNoErr);
    job->Release();
    for (int i = 0; i < 5; ++i) {
        auto* more = new Job(&log, 1001 + i);
        ASSERT_EQ(mgr->addTask(client, more), kVXNoErr);
        more->Release();
    }
    mgr->waitUntilIdle();
    EXPECT_EQ(log.runs.load(), 6);
    EXPECT_TRUE(log.results.isEmpty()) << "results arrive through the owning thread's events";
    drain();
    ASSERT_EQ(log.results.size(), 6);
    EXPECT_FALSE(log.finishedOnOwner.contains(false));
    EXPECT_FALSE(log.ranOnWorker.contains(false));
    EXPECT_EQ(progress->started, 6);
    EXPECT_EQ(progress->finished, 6);
    EXPECT_EQ(progress->progress, 6);
    ASSERT_EQ(mgr->shutdown(), kVXNoErr);
    mgr->Release();
    progress->Release();
}

TEST(BackgroundTaskMgr, CancelledAndShutDownTasksFinishWithCancelled) {
    auto* mgr = new VXBackgroundTaskMgr();
    mgr->setThreads(1);
    ASSERT_EQ(mgr->initialize(), kVXNoErr);
    Log log;
    const int32_t a = mgr->makeClientID();
    const int32_t b = mgr->makeClientID();
    auto* slow = new Job(&log, kVXNoErr, 200);
    ASSERT_EQ(mgr->addTask(a, slow), kVXNoErr);
    slow->Release();
    for (int i = 0; i < 3; ++i) {
        auto* j = new Job(&log, kVXNoErr);
        ASSERT_EQ(mgr->addTask(b, j), kVXNoErr);
        j->Release();
    }
    EXPECT_EQ(mgr->activeTaskCount(b), 3);
    mgr->cancelClient(b);
    mgr->waitUntilIdle();
    drain();
    ASSERT_EQ(log.results.size(), 4);
    EXPECT_EQ(log.results.count(kVXErrCancelled), 3);
    EXPECT_EQ(log.runs.load(), 1);

    // Shutdown cancels what waits and still hands every result back.
    auto* running = new Job(&log, kVXNoErr, 5000);
    auto* waiting = new Job(&log, kVXNoErr);
    ASSERT_EQ(mgr->addTask(a, running), kVXNoErr);
    ASSERT_EQ(mgr->addTask(a, waiting), kVXNoErr);
    running->Release();
    waiting->Release();
    QThread::msleep(20);
    ASSERT_EQ(mgr->shutdown(), kVXNoErr);
    ASSERT_EQ(log.results.size(), 6);
    EXPECT_EQ(log.results.mid(4), (QList<VXResult>{kVXErrCancelled, kVXErrCancelled}));
    auto* late = new Job(&log, kVXNoErr);
    EXPECT_EQ(mgr->addTask(a, late), kVXErrCatalogUnavailable);
    late->Release();
    mgr->Release();
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
