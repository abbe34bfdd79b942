// Node registration is process-wide and may first run on any thread (a
// document loaded on a job's thread makes the first controller): two
// threads registering at once must run the registrar exactly once and
// both find the nodes registered afterwards.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "vx/framework/VXCoreStackNode.h"

// Races and repeats calls into VXCoreStackNode and VXCoreFilter, and checks what came of them by
// counting. In the first test two workers share one key per round and store their results in their
// own slots, which are read after join(). The second calls registerOnce in sequence on one thread
// with a registrar that fails the first time. The third lets four threads create and release nodes
// and filters at the same time.
TEST(StackRegistration, ConcurrentFirstRegistrationRunsOnce) {
    for (int round = 0; round < 20; ++round) {
        const QString key = QStringLiteral("race-%1").arg(round);
        const QString classID = QStringLiteral("RaceBundle-%1").arg(round);
        std::atomic<int> runs{0};
        std::atomic<bool> go{false};
        // Ints rather than bools: elements of std::vector<bool> share storage, so two threads
        // writing neighbouring ones would be a data race.
        std::vector<int> seen(2, 0);
        // Starts at -1 so that a slot nobody wrote can't pass for the expected 0.
        std::vector<VXResult> results(2, -1);
        auto worker = [&](int i) {
            // Both workers spin until go is set, so the first can't finish before the second
            // thread even exists.
            while (!go.load())
                std::this_thread::yield();
            results[size_t(i)] = VXCoreStackNode::registerOnce(key, [&] {
                runs.fetch_add(1);
                return VXCoreStackNode::registerNode(classID, [] { return new VXCoreStackBundle(); });
            });
            seen[size_t(i)] = VXCoreStackNode::isNodeRegistered(classID);
        };
        std::thread a(worker, 0), b(worker, 1);
        go.store(true);
        a.join();
        b.join();
        EXPECT_EQ(runs.load(), 1);
        EXPECT_EQ(results, (std::vector<VXResult>{0, 0}));
        EXPECT_EQ(seen, (std::vector<int>{1, 1}));
    }
}

TEST(StackRegistration, FailedRegistrationIsTriedAgain) {
    int runs = 0;
    // runs becomes 1 here and the registrar fails; the next call makes it 2 and succeeds.
    EXPECT_EQ(
        VXCoreStackNode::registerOnce("fails-first", [&] { return ++runs == 1 ? kVXErrNoMemory : kVXNoErr; }),
        kVXErrNoMemory);
    EXPECT_EQ(
        VXCoreStackNode::registerOnce("fails-first", [&] { return ++runs == 1 ? kVXErrNoMemory : kVXNoErr; }),
        kVXNoErr);
    // The comma operator counts the run before giving kVXNoErr, so running this registrar would
    // leave runs at 3.
    EXPECT_EQ(VXCoreStackNode::registerOnce("fails-first", [&] { return ++runs, kVXNoErr; }), kVXNoErr);
    EXPECT_EQ(runs, 2);
}

TEST(StackRegistration, NodesAndFiltersAreMadeFromManyThreads) {
    VXCoreStackNode::registerNode("ParallelBundle", [] { return new VXCoreStackBundle(); });
    std::vector<std::thread> threads;
    std::atomic<int> made{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                VXCoreStackNode* node = nullptr;
                if (VXCoreStackNode::createNodeOfType(kVXCoreStackNodeBundle, "ParallelBundle", &node) ==
                    kVXNoErr) {
                    made.fetch_add(1);
                    node->Release();
                }
                VXCoreFilter* filter = nullptr;
                if (VXCoreFilter::createFilterWithClassName("VXCoreFilterUnsharpMask", &filter) == kVXNoErr)
                    filter->Release();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // 4 threads times 50 rounds; filters aren't counted.
    EXPECT_EQ(made.load(), 200);
}
