// The table of documents being decoded: entries by thread, nesting, paths
// that do not fit, a full table, and many threads claiming and releasing
// slots at once without ever seeing each other's entries.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "vx/document/VXDocInProgress.h"

namespace {

// The entries of one thread, in slot order.
std::vector<std::string> entriesOf(uint64_t thread) {
    std::vector<std::string> out;
    // A slot may have no entry to report, so the result of each query counts and not just the
    // index. emplace_back copies the text, which keeps the list independent of the pointer handed
    // out by the table.
    for (int32_t i = 0; i < VXDocGetInProgressCount(); ++i) {
        const char* path = nullptr;
        uint64_t owner = 0;
        if (VXDocGetInProgress(i, &path, &owner) && owner == thread) out.emplace_back(path);
    }
    return out;
}

TEST(DocInProgress, AScopeNamesItsFileForItsThreadUntilItEnds) {
    const uint64_t me = VXDocCurrentThreadID();
    EXPECT_NE(me, 0u);
    EXPECT_TRUE(entriesOf(me).empty());
    {
        VXDocInProgressScope raw("/photos/a.nef");
        ASSERT_TRUE(raw.tracked());
        {
            // Nested scopes on one thread each hold an entry. When this one ends, only its own
            // entry goes and the outer one stays.
            VXDocInProgressScope preview(std::string("/photos/a.nef (preview)"));
            EXPECT_EQ(entriesOf(me), (std::vector<std::string>{"/photos/a.nef", "/photos/a.nef (preview)"}));
        }
        EXPECT_EQ(entriesOf(me), (std::vector<std::string>{"/photos/a.nef"}));
        uint64_t other = 0;
        // The thread writes other and the test reads it after join(), which orders the two
        // accesses, so a plain variable is enough.
        std::thread t([&] {
            VXDocInProgressScope s("/photos/b.jpg");
            other = VXDocCurrentThreadID();
            EXPECT_EQ(entriesOf(other), (std::vector<std::string>{"/photos/b.jpg"}));
        });
        t.join();
        EXPECT_NE(other, me);
        EXPECT_TRUE(entriesOf(other).empty());
    }
    EXPECT_TRUE(entriesOf(me).empty());
    // Both indices lie just outside the valid range of 0 to kVXDocInProgressSlots - 1.
    EXPECT_FALSE(VXDocGetInProgress(-1, nullptr, nullptr));
    EXPECT_FALSE(VXDocGetInProgress(kVXDocInProgressSlots, nullptr, nullptr));
}

// A path that does not fit is not cut into another file's name, and a full
// table lets the decode run untracked.
TEST(DocInProgress, WhatDoesNotFitIsNotTrackedRatherThanCut) {
    const uint64_t me = VXDocCurrentThreadID();
    // With its terminating null this path takes exactly kVXDocInProgressPathMax bytes, while
    // tooLong below needs one more.
    const std::string longest(kVXDocInProgressPathMax - 1, 'a');
    {
        VXDocInProgressScope fits(longest);
        EXPECT_TRUE(fits.tracked());
        VXDocInProgressScope tooLong(std::string(kVXDocInProgressPathMax, 'b'));
        EXPECT_FALSE(tooLong.tracked());
        VXDocInProgressScope empty("");
        EXPECT_FALSE(empty.tracked());
        EXPECT_EQ(entriesOf(me), std::vector<std::string>{longest});
    }
    std::vector<int32_t> slots;
    // Filling every slot works only because the scopes above have ended; one entry left over would
    // make the last claim fail.
    for (int32_t i = 0; i < kVXDocInProgressSlots; ++i) {
        const int32_t slot = VXDocBeginInProgress(("/p/" + std::to_string(i)).c_str());
        ASSERT_GE(slot, 0) << i;
        slots.push_back(slot);
    }
    EXPECT_EQ(VXDocBeginInProgress("/p/one-too-many"), -1);
    EXPECT_EQ(VXDocGetInProgressCount(), kVXDocInProgressSlots);
    // These slots were claimed without a scope, so each has to be given back by hand.
    for (int32_t slot : slots)
        VXDocEndInProgress(slot);
    EXPECT_TRUE(entriesOf(me).empty());
    VXDocInProgressScope again("/p/after");
    EXPECT_TRUE(again.tracked());
}

TEST(DocInProgress, ManyThreadsNeverSeeEachOthersEntries) {
    // Threads count their failures here and the test checks the sum once, after all have been
    // joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &wrong] {
            const uint64_t me = VXDocCurrentThreadID();
            for (int i = 0; i < 2000; ++i) {
                const std::string path = "/t" + std::to_string(t) + "/" + std::to_string(i);
                // Declared inside the loop body, the scope ends with each pass, so exactly one
                // path is expected per thread at any time.
                VXDocInProgressScope scope(path);
                if (!scope.tracked() || entriesOf(me) != std::vector<std::string>{path}) ++wrong;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
