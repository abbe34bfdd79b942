// Starting threads where the system has none to give: the work still gets
// done (shares of it on the calling thread), or its owner answers a code;
// nothing ends the program. Each shortage is real: a child process whose
// process limit is lowered (tests/support/thread_shortage.h).

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "thread_shortage.h"
#include "vx/core/VXTaskQueue.h"
#include "vx/core/VXThreads.h"

namespace {

// Every part runs once, whoever runs it; the set of threads that ran them.
struct PartsRun {
    std::vector<std::atomic<int>> runs;
    std::mutex lock;
    std::set<std::thread::id> threads;
    explicit PartsRun(int n) : runs(size_t(n)) {}
    void operator()(int i) {
        runs[size_t(i)].fetch_add(1);
        std::lock_guard<std::mutex> guard(lock);
        threads.insert(std::this_thread::get_id());
    }
    bool eachOnce() const {
        for (const auto& r : runs)
            if (r.load() != 1) return false;
        return true;
    }
};

class Counting : public CBaseTask {
public:
    explicit Counting(std::atomic<int>& n) : mN(n) {}
    VXResult Run() override {
        ++mN;
        return 0;
    }

private:
    std::atomic<int>& mN;
};

} // namespace

TEST(Threads, PartsRunOnThreadsOfTheirOwnWhenTheSystemGivesThem) {
    PartsRun run(6);
    const int started = VXThreads::runParts(6, "a test", [&](int i) { run(i); });
    EXPECT_TRUE(run.eachOnce());
    EXPECT_EQ(started, 5);
    EXPECT_EQ(run.threads.size(), 6u);
    EXPECT_EQ(VXThreads::runParts(0, "a test", [&](int) { ADD_FAILURE(); }), 0);
    // A job beside the caller's loop: on a thread of its own, the loop here.
    std::thread::id ranOn, loopedOn;
    EXPECT_TRUE(VXThreads::runBeside(
        "a test", [&] { ranOn = std::this_thread::get_id(); },
        [&] { loopedOn = std::this_thread::get_id(); }));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(loopedOn, std::this_thread::get_id());
}

// Without a thread to make: every part on the caller, a start that says
// no, a job beside a loop run on the caller, a task queue that answers its
// code; no exception leaves any of them.
TEST(Threads, AShortageOfThreadsNeverEndsTheProgram) {
    const scalora_test::ChildOutcome outcome = scalora_test::withoutNewThreads([] {
        PartsRun run(8);
        if (VXThreads::runParts(8, "a test", [&](int i) { run(i); }) != 0) return 10;
        if (!run.eachOnce() || run.threads.size() != 1) return 11;
        if (*run.threads.begin() != std::this_thread::get_id()) return 12;
        std::thread t;
        bool ran = false;
        auto fn = [&ran] { ran = true; };
        if (VXThreads::tryStart(&t, "a test", fn) || t.joinable() || ran) return 13;
        fn(); // still there for the caller to run
        if (!ran) return 14;
        // A job beside a progress loop: the job on the caller, no loop.
        std::thread::id ranOn;
        bool looped = false;
        if (VXThreads::runBeside(
                "a test", [&] { ranOn = std::this_thread::get_id(); }, [&] { looped = true; }))
            return 18;
        if (ranOn != std::this_thread::get_id() || looped) return 19;
        CBaseTaskQueue queue;
        if (queue.Initialize("starved", 0, 4) != kVXErrSystemObject) return 15;
        if (queue.IsRunning()) return 16;
        std::atomic<int> n{0};
        auto* task = new Counting(n);
        const VXResult pushed = queue.Push(task);
        task->Release();
        if (pushed == kVXNoErr) return 17;
        return 0;
    });
    if (outcome.exited && outcome.code == scalora_test::kLimitDidNotBind)
        GTEST_FAIL() << "the process limit did not stop thread creation here";
    EXPECT_TRUE(outcome.exited) << outcome.describe();
    EXPECT_EQ(outcome.code, 0) << outcome.describe();
}
