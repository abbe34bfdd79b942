// The engine's worker records run on operating-system threads kept between
// jobs. What a job relies on: every started record runs at the same time as
// the others (a job's workers wait for each other at its gate), Join returns
// only once the function has returned, the threads are reused, and a record
// started but never signalled can still be destroyed.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "stng_core/platformtypes.h"

namespace stng {
namespace {

struct Rendezvous {
    int32_t expected = 0;
    std::atomic<int32_t> arrived{0};
    std::atomic<int32_t> done{0};
    std::mutex lock;
    std::set<std::thread::id> ids;
};

// Waits until every record of the round has arrived: it would wait for ever
// if the records ran one after the other.
int32_t MeetEveryone(void* param) {
    auto* r = static_cast<Rendezvous*>(param);
    {
        std::lock_guard<std::mutex> guard(r->lock);
        r->ids.insert(std::this_thread::get_id());
    }
    r->arrived.fetch_add(1);
    while (r->arrived.load() < r->expected)
        std::this_thread::yield();
    r->done.fetch_add(1);
    return 0;
}

TEST(WorkerThreads, StartedRecordsRunTogetherAndTheThreadsAreKept) {
    const int32_t kWorkers = 12;
    std::set<std::thread::id> firstRound;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Rendezvous r;
        r.expected = kWorkers;
        auto records = std::make_unique<SThread[]>(kWorkers);
        for (int32_t i = 0; i < kWorkers; ++i)
            ASSERT_EQ(records[i].Start(&r, &MeetEveryone), 0);
        for (int32_t i = 0; i < kWorkers; ++i)
            EXPECT_TRUE(records[i].Running());
        for (int32_t i = 0; i < kWorkers; ++i)
            records[i].Signal();
        for (int32_t i = 0; i < kWorkers; ++i) {
            records[i].Join();
            EXPECT_FALSE(records[i].Running());
        }
        // Join came back only after every function returned.
        EXPECT_EQ(r.done.load(), kWorkers);
        EXPECT_EQ(r.ids.size(), size_t(kWorkers));
        if (round == 0)
            firstRound = r.ids;
        else
            for (const std::thread::id id : r.ids)
                EXPECT_TRUE(firstRound.count(id)) << "a new thread where a kept one was free";
    }
}

int32_t CountCall(void* param) {
    static_cast<std::atomic<int32_t>*>(param)->fetch_add(1);
    return 0;
}

TEST(WorkerThreads, RecordsNeverSignalledOrNeverStartedGoAway) {
    std::atomic<int32_t> calls{0};
    {
        SThread started;
        ASSERT_EQ(started.Start(&calls, &CountCall), 0);
        SThread idle;
        EXPECT_FALSE(idle.Running());
        idle.Join(); // nothing to wait for
    }                // the started one is let go without running its function
    EXPECT_EQ(calls.load(), 0);
    // Its thread is free again.
    SThread again;
    ASSERT_EQ(again.Start(&calls, &CountCall), 0);
    again.Signal();
    again.Join();
    EXPECT_EQ(calls.load(), 1);
}

} // namespace
} // namespace stng
