// A QThread the system cannot make: QThread::start only warns, and the
// thread never runs nor emits finished. VXQtThreads says so, and for a
// bounded job runs it on the caller with the signals a thread gives, so a
// progress loop or a wait for its result ends.

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>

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
        QObject::connect(t, &QThread::started, t, [this] { ++started; }, Qt::DirectConnection);
        QObject::connect(t, &QThread::finished, t, [this] { ++finished; }, Qt::DirectConnection);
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
