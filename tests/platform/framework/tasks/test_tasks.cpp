// The background task manager: work on its workers, results and progress on
// the owning thread, cancellation and shutdown.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>

#include "vx/framework/VXBackgroundTaskMgr.h"

namespace {

// One Log is shared by the jobs of a test and must outlive them, since they hold a bare pointer to
// it. The run count is atomic because several workers may raise it at once; the lists are plain
// because they are appended to only in finished(), which the tests require to happen on the owning
// thread.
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
        // Noted here because only run() can see which thread does the work; finished() later
        // copies it into the log from the owning thread.
        mWorker = QThread::currentThread() != qApp->thread();
        ++mLog->runs;
        QElapsedTimer t;
        t.start();
        // With the default spin of 0 the condition fails at once and the job ends immediately. A
        // longer spin looks at the cancel flag about every millisecond, so even a 5000 ms job
        // stops soon after a cancel.
        while (t.elapsed() < mSpin && !isCancelled())
            QThread::msleep(1);
        // Reported exactly once per run, cancelled or not, so a listener's progress count can be
        // matched against the number of jobs run.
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

// Plain counters are enough because the test reads them only after draining the owning thread's
// events.
class Progress : public IVXBackgroundTaskProgress {
public:
    void taskStarted(int64_t, const QString&) override { ++started; }
    void taskProgress(int64_t, double) override { ++progress; }
    void taskFinished(int64_t, VXResult) override { ++finished; }
    int started = 0, progress = 0, finished = 0;
};

// Handles what is already queued and returns without waiting for more, so call it after
// waitUntilIdle(). The repeated passes also pick up events posted while earlier ones were being
// handled.
void drain() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

namespace {

// Reports every step of its whole, then half way as a fraction, and (unless
// it ends on the fraction) all steps again.
class Stepper : public VXBackgroundTask {
public:
    Stepper(int32_t steps, bool endOnFraction)
        : VXBackgroundTask("stepper"), mSteps(steps), mEndOnFraction(endOnFraction) {}
    VXResult run() override {
        for (int32_t i = 1; i <= mSteps; ++i)
            reportSteps(i, mSteps);
        reportProgress(0.5);
        // The last report decides what the owner hears: with 1000 steps it is "1000 of 1000" when
        // this line runs, and "fraction 0.5" when it is skipped.
        if (!mEndOnFraction) reportSteps(mSteps, mSteps);
        return kVXNoErr;
    }

private:
    int32_t mSteps;
    bool mEndOnFraction;
};

// Keeps steps, fractions and the end in a single list of strings, so one comparison checks
// wording, number and order together.
class Told : public IVXBackgroundTaskProgress {
public:
    void taskStarted(int64_t, const QString&) override {}
    void taskProgress(int64_t, double fraction) override {
        events << QStringLiteral("fraction %1").arg(fraction);
    }
    void taskSteps(int64_t, int32_t done, int32_t total) override {
        events << QStringLiteral("%1 of %2").arg(done).arg(total);
    }
    void taskFinished(int64_t, VXResult) override { events << QStringLiteral("finished"); }
    QStringList events;
};

} // namespace

// A task reporting faster than its owner's thread takes the reports in (an
// import tells of every photo) is told there once, with its latest figure
// (steps or a fraction, whichever came last), and before its end; the next
// task is told of in the same way.
TEST(BackgroundTaskMgr, ReportsWaitingForTheOwningThreadAreToldOnceWithTheLatestFigureBeforeTheEnd) {
    auto* mgr = new VXBackgroundTaskMgr();
    ASSERT_EQ(mgr->initialize(), kVXNoErr);
    auto* told = new Told();
    mgr->setProggressWidget(told);
    const int32_t client = mgr->makeClientID();
    for (int run = 0; run < 2; ++run) {
        told->events.clear();
        // Run 0 ends on steps and run 1 on the fraction, so each kind of report has to replace the
        // other once.
        auto* job = new Stepper(1000, run == 1);
        ASSERT_EQ(mgr->addTask(client, job), kVXNoErr);
        // Drops only the test's own reference; the task stays alive until its result has been
        // delivered.
        job->Release();
        mgr->waitUntilIdle(); // the owning thread takes in nothing meanwhile
        drain();
        // Run 0 makes 1002 reports (1000 steps, the fraction, the last step again), yet exactly
        // one may appear ahead of "finished".
        EXPECT_EQ(told->events, (QStringList{run == 1 ? "fraction 0.5" : "1000 of 1000", "finished"}))
            << "run " << run;
    }
    ASSERT_EQ(mgr->shutdown(), kVXNoErr);
    mgr->Release();
    told->Release();
}

TEST(BackgroundTaskMgr, TasksRunOnWorkersAndReportBackOnTheOwningThread) {
    auto* mgr = new VXBackgroundTaskMgr();
    Log log;
    auto* job = new Job(&log, kVXNoErr);
    // A refused task is left usable: this same job is turned away here and again for client 0,
    // then accepted below.
    EXPECT_EQ(mgr->addTask(1, job), kVXErrCatalogUnavailable); // not started
    mgr->setThreads(3);
    ASSERT_EQ(mgr->initialize(), kVXNoErr);
    // Initializing a manager that is already running succeeds and changes nothing the test relies
    // on.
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
    // One job plus the five from the loop. The count can be read before draining because run()
    // raises it on the worker.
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
    // A single worker makes the order certain: the slow job occupies it while the three jobs of
    // the other client wait behind.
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
    // Only the slow job ran. The three cancelled while waiting never reach run(), yet their
    // finished() is still called.
    EXPECT_EQ(log.runs.load(), 1);

    // Shutdown cancels what waits and still hands every result back.
    auto* running = new Job(&log, kVXNoErr, 5000);
    auto* waiting = new Job(&log, kVXNoErr);
    ASSERT_EQ(mgr->addTask(a, running), kVXNoErr);
    ASSERT_EQ(mgr->addTask(a, waiting), kVXNoErr);
    running->Release();
    waiting->Release();
    // Gives the worker time to pick up the long job, so shutdown meets one running and one waiting
    // task.
    QThread::msleep(20);
    ASSERT_EQ(mgr->shutdown(), kVXNoErr);
    // No drain() comes first: shutdown() itself delivers the outstanding results before it
    // returns, making 4 + 2 = 6.
    ASSERT_EQ(log.results.size(), 6);
    EXPECT_EQ(log.results.mid(4), (QList<VXResult>{kVXErrCancelled, kVXErrCancelled}));
    auto* late = new Job(&log, kVXNoErr);
    EXPECT_EQ(mgr->addTask(a, late), kVXErrCatalogUnavailable);
    late->Release();
    mgr->Release();
}

int main(int argc, char** argv) {
    // Must exist before any test runs, because the jobs compare threads through qApp and results
    // arrive through its event handling. The main thread thereby becomes the owning thread.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Tests defined below main() run too, since they register themselves during static
    // initialization.
    return RUN_ALL_TESTS();
}

namespace {

// A job that keeps what went wrong in its pieces, as the program's jobs do.
class ErrorJob : public Job {
public:
    ErrorJob(Log* log, VXResult answer) : Job(log, answer) {}
    QList<VXBackgroundTaskProgressError> progressErrors() const override {
        return {{QStringLiteral("item 2 failed"), 1002, 2}};
    }
};

} // namespace

TEST(BackgroundTaskMgr, AddJobQueuesUnderItsParametersAndCallsBackAfterFinished) {
    auto* mgr = new VXBackgroundTaskMgr();
    mgr->setThreads(2);
    ASSERT_EQ(mgr->initialize(), kVXNoErr);
    Log log;
    // The starting values differ from what the callback should store, so a field that was never
    // written shows up as a failure.
    struct Heard {
        VXBackgroundTask* job = nullptr;
        VXResult result = -1;
        QList<VXBackgroundTaskProgressError> errors;
        int finishedBefore = -1;
        bool onOwner = false;
        int calls = 0;
    } heard;
    VXBackgroundTaskMgrJobParams params;
    params.clientID = mgr->makeClientID();
    params.title = QStringLiteral("Publish 3 photos");
    params.kind = QStringLiteral("Publish");
    // The callback captures heard and log by reference, so both must live until the last job using
    // these parameters has been delivered.
    params.setCallback(
        [&](VXBackgroundTask* job, VXResult result, const QList<VXBackgroundTaskProgressError>& errors) {
            heard.job = job;
            heard.result = result;
            heard.errors = errors;
            heard.finishedBefore = log.results.size();
            heard.onOwner = QThread::currentThread() == qApp->thread();
            ++heard.calls;
        });
    // This reference is kept until after the checks, which still read the job's ID, title and
    // client once it has finished.
    auto* job = new ErrorJob(&log, 1099);
    int64_t id = -1;
    ASSERT_EQ(mgr->addJob(job, params, &id), kVXNoErr);
    EXPECT_EQ(id, job->taskID());
    EXPECT_GT(id, 0);
    // The title from the parameters replaces the "job" given in the constructor.
    EXPECT_EQ(job->title(), params.title);
    EXPECT_EQ(job->clientID(), params.clientID);
    mgr->waitUntilIdle();
    drain();
    EXPECT_EQ(heard.calls, 1);
    EXPECT_EQ(heard.job, job);
    EXPECT_EQ(heard.result, 1099);
    EXPECT_EQ(heard.finishedBefore, 1) << "the callback comes after the job's own finished()";
    EXPECT_TRUE(heard.onOwner);
    ASSERT_EQ(heard.errors.size(), 1);
    EXPECT_EQ(heard.errors[0].code, 1002);
    EXPECT_EQ(heard.errors[0].kind, 2);
    job->Release();

    // A job the manager refuses is never called back; a cancelled one is,
    // with 1007.
    VXBackgroundTaskMgrJobParams noClient = params;
    // The copy still carries the callback, so a call for the refused job would raise heard.calls.
    noClient.clientID = 0;
    auto* refused = new Job(&log, kVXNoErr);
    int64_t refusedID = -1;
    EXPECT_EQ(mgr->addJob(refused, noClient, &refusedID), kVXErrBadArgument);
    // Refusal overwrites the -1 with 0, which is never a valid ID here as accepted jobs get
    // positive ones.
    EXPECT_EQ(refusedID, 0);
    refused->Release();
    auto* cancelled = new Job(&log, kVXNoErr);
    // Cancelling before queueing does not make addJob() refuse; the job is accepted and ends as
    // cancelled.
    cancelled->cancel();
    ASSERT_EQ(mgr->addJob(cancelled, params), kVXNoErr);
    cancelled->Release();
    mgr->waitUntilIdle();
    drain();
    // One call for the first job and one for the cancelled job; the refused one adds none.
    EXPECT_EQ(heard.calls, 2);
    EXPECT_EQ(heard.result, kVXErrCancelled);
    // A plain Job reports no errors, so the list left from the first callback has been replaced by
    // an empty one.
    EXPECT_TRUE(heard.errors.isEmpty());
    ASSERT_EQ(mgr->shutdown(), kVXNoErr);
    mgr->Release();
}
