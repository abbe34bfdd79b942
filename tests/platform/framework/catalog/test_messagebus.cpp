// The message bus's batched mode: messages queued for a listener within its
// interval arrive as one batch in posting order on the bus's thread, a
// listener with nothing pending is not called, a listener may post and
// register from inside its delivery, and posting with deliverNow delivers on
// the posting thread as the other mode does.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "vx/framework/VXMessageBus.h"

namespace {

struct BusNote {
    int value = 0;
    uint32_t kind = 1;
    uint32_t categories() const { return 1u << kind; }
};

class BatchRecorder : public IVXMessageBusListener<BusNote> {
public:
    // A message delivered at once: a batch of one.
    void messageReceived(const BusNote& note) override { messagesReceived({note}); }
    void messagesReceived(const QList<BusNote>& notes) override {
        std::lock_guard<std::mutex> lock(mLock);
        std::vector<int> batch;
        for (const BusNote& n : notes)
            batch.push_back(n.value);
        mBatches.push_back(batch);
        mThreads.push_back(std::this_thread::get_id());
        if (mOnBatch) mOnBatch();
    }
    std::vector<std::vector<int>> batches() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mBatches;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mThreads;
    }
    size_t count() const { return batches().size(); }
    std::function<void()> mOnBatch;

private:
    mutable std::mutex mLock;
    std::vector<std::vector<int>> mBatches;
    std::vector<std::thread::id> mThreads;
};

// Waits (without asserting any time) until the condition holds.
bool eventuallyHolds(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

using BatchBus = VXMessageBus<BusNote>;

} // namespace

TEST(MessageBus, PostsWithinAnIntervalArriveAsOneBatchInOrder) {
    BatchBus bus(BatchBus::Delivery::kBatched);
    auto* slow = new BatchRecorder;
    bus.addListener(slow, BatchBus::kAllCategories, 500);
    bus.post({1});
    ASSERT_TRUE(eventuallyHolds([&] { return slow->count() == 1; }));
    // The next three come within the interval after that delivery.
    bus.post({2});
    bus.post({3});
    bus.post({4});
    ASSERT_TRUE(eventuallyHolds([&] { return slow->count() == 2; }));
    EXPECT_EQ(slow->batches(), (std::vector<std::vector<int>>{{1}, {2, 3, 4}}));
    EXPECT_NE(slow->threads().at(0), std::this_thread::get_id());
    bus.removeListener(slow);
    slow->Release();
}

TEST(MessageBus, AListenerWithNothingPendingIsNotCalled) {
    BatchBus bus(BatchBus::Delivery::kBatched);
    auto* wanted = new BatchRecorder;
    auto* other = new BatchRecorder;
    bus.addListener(wanted, 1u << 1);
    bus.addListener(other, 1u << 2);
    EXPECT_EQ(bus.post({7, 1}), 1);
    ASSERT_TRUE(eventuallyHolds([&] { return wanted->count() == 1; }));
    // A few passes of the bus's thread later the other still got nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * BatchBus::kPassMs));
    EXPECT_EQ(other->count(), 0u);
    bus.clear();
    wanted->Release();
    other->Release();
}

TEST(MessageBus, ADeliveryMayPostAndRegisterWithoutDeadlock) {
    BatchBus bus(BatchBus::Delivery::kBatched);
    auto* first = new BatchRecorder;
    auto* late = new BatchRecorder;
    std::atomic<bool> once{false};
    first->mOnBatch = [&] {
        if (once.exchange(true)) return;
        bus.addListener(late);
        bus.post({2});
    };
    bus.addListener(first);
    bus.post({1});
    ASSERT_TRUE(eventuallyHolds([&] { return first->count() == 2 && late->count() == 1; }));
    EXPECT_EQ(first->batches(), (std::vector<std::vector<int>>{{1}, {2}}));
    EXPECT_EQ(late->batches(), (std::vector<std::vector<int>>{{2}}));
    bus.clear();
    first->Release();
    late->Release();
}

TEST(MessageBus, DeliverNowAndThePostingThreadMode) {
    for (BatchBus::Delivery mode : {BatchBus::Delivery::kBatched, BatchBus::Delivery::kOnPostingThread}) {
        BatchBus bus(mode);
        auto* r = new BatchRecorder;
        bus.addListener(r);
        EXPECT_EQ(bus.post({5}, mode == BatchBus::Delivery::kBatched), 1);
        // Delivered before post returned, on this thread.
        ASSERT_EQ(r->count(), 1u);
        EXPECT_EQ(r->threads().at(0), std::this_thread::get_id());
        EXPECT_TRUE(bus.removeListener(r));
        EXPECT_FALSE(bus.removeListener(r));
        r->Release();
    }
}
