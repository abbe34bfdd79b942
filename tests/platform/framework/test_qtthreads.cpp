// A QThread the system cannot make: QThread::start only warns, and the
// thread never runs nor emits finished. VXQtThreads says so, and for a
// bounded job runs it on the caller with the signals a thread gives, so a
// progress loop or a wait for its result ends.

#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <vector>

#include "thread_shortage.h"
#include "vx/framework/VXQtThreads.h"

namespace {

class Job : public QThread {
public:
    std::atomic<int> ranOn{0}; // 1: the caller's thread, 2: a thread of its own
    Qt::HANDLE caller = QThread::currentThreadId();

protected:
    void run() override { ranOn = QThread::currentThreadId() == caller ? 1 : 2; }
};

struct Signals {
    int started = 0;
    int finished = 0;
    explicit Signals(QThread* t) {
        QObject::connect(
            t, &QThread::started, t, [this] { ++started; }, Qt::DirectConnection);
        QObject::connect(
            t, &QThread::finished, t, [this] { ++finished; }, Qt::DirectConnection);
    }
};

} // namespace

TEST(QtThreads, AJobRunsOnItsOwnThreadWhenOneCanBeMade) {
    Job job;
    Signals seen(&job);
    EXPECT_TRUE(VXQtThreads::startOrRunHere(&job));
    ASSERT_TRUE(job.wait(10000));
    EXPECT_EQ(job.ranOn.load(), 2);
    EXPECT_EQ(seen.finished, 1);
}

TEST(QtThreads, WithoutAThreadABoundedJobRunsHereAndSaysItFinished) {
    const scalora_test::ChildOutcome outcome = scalora_test::withoutNewThreads([] {
        Job plain;
        if (VXQtThreads::start(&plain)) return 10;
        if (plain.ranOn.load() != 0 || plain.isRunning()) return 11;
        Job job;
        Signals seen(&job);
        if (VXQtThreads::startOrRunHere(&job)) return 12;
        if (job.ranOn.load() != 1) return 13;
        if (seen.started != 1 || seen.finished != 1) return 14;
        // Waiting for it returns at once.
        if (!job.wait(100)) return 15;
        return 0;
    });
    if (outcome.exited && outcome.code == scalora_test::kLimitDidNotBind)
        GTEST_FAIL() << "the process limit did not stop thread creation here";
    EXPECT_TRUE(outcome.exited) << outcome.describe();
    EXPECT_EQ(outcome.code, 0) << outcome.describe();
}

// The pool in place of QThreadPool: that one, short of a thread, keeps the
// job for a thread that never comes, and a wait for it never returns.
namespace {

class CountingJob : public QRunnable {
public:
    std::atomic<int>* count;
    std::atomic<int>* onCaller;
    Qt::HANDLE caller = QThread::currentThreadId();
    explicit CountingJob(std::atomic<int>* c, std::atomic<int>* here) : count(c), onCaller(here) {}
    void run() override {
        if (QThread::currentThreadId() == caller) onCaller->fetch_add(1);
        count->fetch_add(1);
    }
};

} // namespace

TEST(QtThreadPool, JobsRunOnWorkersAndAWaitEnds) {
    std::atomic<int> count{0}, onCaller{0};
    {
        VXQtThreads::Pool pool("a test pool", 3);
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(pool.start(new CountingJob(&count, &onCaller), i % 5));
        for (int i = 0; i < 20; ++i)
            pool.start([&count] { count.fetch_add(1); });
        EXPECT_TRUE(pool.waitForDone(20000));
        EXPECT_EQ(count.load(), 70);
        EXPECT_EQ(onCaller.load(), 0);
    }
    // A queued job taken back never runs; the destructor runs the others.
    VXQtThreads::Pool one("a one-thread pool", 1);
    std::atomic<bool> release{false};
    one.start([&release] {
        while (!release.load())
            QThread::msleep(1);
    });
    CountingJob kept(&count, &onCaller);
    kept.setAutoDelete(false);
    one.start(&kept);
    EXPECT_TRUE(one.tryTake(&kept));
    EXPECT_FALSE(one.tryTake(&kept));
    release = true;
    EXPECT_TRUE(one.waitForDone(20000));
    EXPECT_EQ(count.load(), 70);
}

TEST(QtThreadPool, HigherPrioritiesRunFirst) {
    VXQtThreads::Pool pool("a one-thread pool", 1);
    std::atomic<bool> release{false};
    pool.start([&release] {
        while (!release.load())
            QThread::msleep(1);
    });
    std::vector<int> order;
    std::mutex orderLock;
    for (int priority : {1, 3, 2, 3})
        pool.start(
            [&, priority] {
                std::lock_guard<std::mutex> l(orderLock);
                order.push_back(priority);
            },
            priority);
    release = true;
    ASSERT_TRUE(pool.waitForDone(20000));
    EXPECT_EQ(order, (std::vector<int>{3, 3, 2, 1}));
}

TEST(QtThreadPool, WithoutAThreadJobsRunOnTheCallerAndNothingWaitsForEver) {
    const scalora_test::ChildOutcome outcome = scalora_test::withoutNewThreads([] {
        std::atomic<int> count{0}, onCaller{0};
        {
            VXQtThreads::Pool pool("a test pool", 4);
            for (int i = 0; i < 10; ++i)
                if (pool.start(new CountingJob(&count, &onCaller), i)) return 10;
            if (count.load() != 10 || onCaller.load() != 10) return 11;
            bool ran = false;
            if (pool.start([&ran] { ran = true; })) return 12;
            if (!ran) return 13;
            if (!pool.waitForDone(1000)) return 14;
            pool.clear();
        }
        // The shared pool too, and a job that queues another from inside.
        VXQtThreads::Pool* shared = VXQtThreads::Pool::globalInstance();
        bool inner = false;
        if (shared->start([shared, &inner] { shared->start([&inner] { inner = true; }); })) return 15;
        if (!inner) return 16;
        if (!shared->waitForDone(1000)) return 17;
        // The QThreadPool this replaces keeps such a job for ever.
        return 0;
    });
    if (outcome.exited && outcome.code == scalora_test::kLimitDidNotBind)
        GTEST_FAIL() << "the process limit did not stop thread creation here";
    EXPECT_TRUE(outcome.exited) << outcome.describe();
    EXPECT_EQ(outcome.code, 0) << outcome.describe();
}

// What the pool replaces, shown: QThreadPool short of a thread never runs
// its job, and a wait for it lasts until its time limit.
TEST(QtThreadPool, QThreadPoolShortOfAThreadNeverRunsItsJob) {
    const scalora_test::ChildOutcome outcome = scalora_test::withoutNewThreads([] {
        std::atomic<int> count{0}, onCaller{0};
        auto* pool = new QThreadPool(); // leaked: its destructor would wait for ever
        pool->start(new CountingJob(&count, &onCaller));
        if (pool->waitForDone(300)) return 20;
        return count.load() == 0 ? 0 : 21;
    });
    if (outcome.exited && outcome.code == scalora_test::kLimitDidNotBind)
        GTEST_FAIL() << "the process limit did not stop thread creation here";
    EXPECT_TRUE(outcome.exited) << outcome.describe();
    EXPECT_EQ(outcome.code, 0) << outcome.describe();
}
