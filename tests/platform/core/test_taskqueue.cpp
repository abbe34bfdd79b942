/*
 * Drives CBaseTaskQueue through its public calls: the order tasks run in, the limit on waiting
 * tasks, cancellation by Stop, and pushes from several threads. Tasks in the first two tests
 * append "run" and "finished" lines to a shared Recorder, which the tests then compare with what
 * they expect. A gate and a started flag hold the first task inside Run, so that later pushes find
 * it busy there.
 */
#include "vx/core/VXTaskQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Recorder {
    std::mutex lock;
    std::vector<std::string> events;
    void add(std::string e) {
        std::lock_guard<std::mutex> g(lock);
        events.push_back(std::move(e));
    }
};

class NamedTask : public CBaseTask {
public:
    NamedTask(Recorder& r, std::string name, int priority = 0, std::atomic<bool>* gate = nullptr,
              std::atomic<bool>* started = nullptr)
        : mRec(r), mName(std::move(name)), mPriority(priority), mGate(gate), mStarted(started) {}
    VXResult Run() override {
        if (mStarted) *mStarted = true;
        // A null gate skips the loop. A task stopped here returns kVXErrCancelled before the line
        // below, so it leaves no "run" event.
        while (mGate && !mGate->load()) {
            if (IsStopped()) return kVXErrCancelled;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        mRec.add("run " + mName);
        return 0;
    }
    void Finished(VXResult r) override { mRec.add("finished " + mName + " " + std::to_string(r)); }
    // A negative result puts this task first: urgent (5) against a (0) gives 0 - 5 = -5. Equal
    // priorities give 0, and push order decides. The cast holds only while a queue carries nothing
    // but NamedTask.
    int32_t Compare(const CBaseTask& other) const override {
        return static_cast<const NamedTask&>(other).mPriority - mPriority; // higher priority first
    }

private:
    Recorder& mRec;
    std::string mName;
    int mPriority;
    std::atomic<bool>* mGate;
    std::atomic<bool>* mStarted;
};

void waitFor(const std::atomic<bool>& flag) {
    while (!flag)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

TEST(CBaseTaskQueue, RunsInPriorityThenPushOrderAndFinishesEachTask) {
    Recorder rec;
    std::atomic<bool> gate{false}, started{false};
    CBaseTaskQueue q;
    ASSERT_EQ(q.Initialize("SXDocMgr", 100, 1), 0);
    auto* blocker = new NamedTask(rec, "blocker", 0, &gate, &started);
    auto* a = new NamedTask(rec, "a");
    auto* b = new NamedTask(rec, "b");
    auto* urgent = new NamedTask(rec, "urgent", 5);
    for (CBaseTask* t : {static_cast<CBaseTask*>(blocker), static_cast<CBaseTask*>(a),
                         static_cast<CBaseTask*>(b), static_cast<CBaseTask*>(urgent)}) {
        ASSERT_EQ(q.Push(t), 0);
        t->Release();                       // the queue holds its own reference
        // Without this wait, urgent could be queued before the blocker is taken and run ahead of
        // it.
        if (t == blocker) waitFor(started); // the others queue up behind it
    }
    gate = true;
    q.WaitUntilIdle();
    std::vector<std::string> expected{"run blocker", "finished blocker 0", "run urgent", "finished urgent 0",
                                      "run a",       "finished a 0",       "run b",      "finished b 0"};
    EXPECT_EQ(rec.events, expected);
}

TEST(CBaseTaskQueue, StopCancelsWaitingTasksAndRefusesNewOnes) {
    Recorder rec;
    std::atomic<bool> gate{false}, started{false};
    CBaseTaskQueue q;
    ASSERT_EQ(q.Initialize("BatchMgr", 2, 1), 0);
    auto* running = new NamedTask(rec, "running", 0, &gate, &started);
    auto* waiting = new NamedTask(rec, "waiting");
    auto* extra = new NamedTask(rec, "extra");
    auto* overflow = new NamedTask(rec, "overflow");
    EXPECT_EQ(q.Push(running), 0);
    // The running task must have left the waiting list, or it would fill one of the two places and
    // extra would be refused.
    waitFor(started);
    EXPECT_EQ(q.Push(waiting), 0);
    EXPECT_EQ(q.Push(extra), 0);
    EXPECT_EQ(q.Push(overflow), kVXErrNoWorker); // at most two may wait
    q.Stop();                                    // the running task sees its stop flag
    EXPECT_EQ(q.Push(overflow), kVXErrNoWorker);
    // Released only now because overflow is pushed twice: the test's own reference keeps it alive
    // after the first refusal.
    for (CBaseTask* t : {static_cast<CBaseTask*>(running), static_cast<CBaseTask*>(waiting),
                         static_cast<CBaseTask*>(extra), static_cast<CBaseTask*>(overflow)})
        t->Release();
    std::lock_guard<std::mutex> g(rec.lock);
    EXPECT_NE(std::find(rec.events.begin(), rec.events.end(), "finished waiting 1007"), rec.events.end());
    EXPECT_NE(std::find(rec.events.begin(), rec.events.end(), "finished extra 1007"), rec.events.end());
    EXPECT_NE(std::find(rec.events.begin(), rec.events.end(), "finished running 1007"), rec.events.end());
}

TEST(CBaseTaskQueue, ManyThreadsRunEveryTaskOnce) {
    struct Count : CBaseTask {
        std::atomic<int>* n;
        explicit Count(std::atomic<int>* c) : n(c) {}
        VXResult Run() override {
            n->fetch_add(1);
            return 0;
        }
    };
    // Declared before the queue, so it is destroyed after it and tasks never count into a dead
    // variable.
    std::atomic<int> n{0};
    CBaseTaskQueue q;
    ASSERT_EQ(q.Initialize("GXResize", 0, 4), 0);
    std::vector<std::thread> pushers;
    for (int t = 0; t < 4; ++t)
        pushers.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                auto* task = new Count(&n);
                EXPECT_EQ(q.Push(task), 0);
                task->Release();
            }
        });
    // Joined before the wait: the queue may fall idle between two pushes, and the count would be
    // read too early.
    for (auto& p : pushers)
        p.join();
    q.WaitUntilIdle();
    // 4 threads push 250 tasks each. A lost task would give less than 1000, a task run twice more.
    EXPECT_EQ(n.load(), 1000);
}
