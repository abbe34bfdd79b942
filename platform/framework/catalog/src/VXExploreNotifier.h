#pragma once
// Delivers the catalog's change records to its listeners on a thread of its
// own. Writers only queue (post never calls a listener), so no listener ever
// runs inside the caller's update or under the catalog's lock, and a listener
// may call the catalog back. Records queued while a delivery runs are
// gathered into the next batch. Each batch goes to the listeners in the
// order of their priority values (lower first, then in the order they were
// added), each listener receiving the records its mask matches, in the
// order they were queued.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "vx/framework/VXExploreServiceChange.h"
#include "vx/framework/VXMessageBus.h"

class VXExploreNotifier {
public:
    using Listener = IVXMessageBusListener<VXExploreServiceChange>;

    VXExploreNotifier() = default;
    VXExploreNotifier(const VXExploreNotifier&) = delete;
    VXExploreNotifier& operator=(const VXExploreNotifier&) = delete;
    ~VXExploreNotifier(); // stops the thread; undelivered records are dropped

    // Registers (retained) or re-registers with a new mask and priority. A
    // mask of 0 registers nothing.
    void addListener(Listener* listener, uint32_t mask, int32_t priority);
    // Once it returns the listener is not called again (it waits for a
    // delivery to it under way, unless called from inside one).
    bool removeListener(Listener* listener);
    int listenerCount() const;

    // Queues records for delivery; records are dropped while no listener is
    // registered.
    void post(const VXExploreServiceChanges& records);
    void post(const VXExploreServiceChange& record) { post(VXExploreServiceChanges{record}); }
    // Waits until everything queued before the call has been delivered.
    // From inside a delivery it returns at once (waiting there could never
    // end).
    void flush();
    // Delivers what is queued, then removes every listener and stops the
    // thread; later posts are dropped.
    void shutdown();

private:
    struct Entry {
        Listener* listener;
        uint32_t mask;
        int32_t priority;
        uint64_t order;
    };
    void run();
    bool onNotifierThread() const;

    mutable std::mutex mLock;
    std::condition_variable mWake; // work queued or stop asked
    std::condition_variable mDone; // a batch delivered, or a listener left
    std::vector<Entry> mEntries;
    uint64_t mNextOrder = 0;
    std::deque<VXExploreServiceChange> mQueue;
    uint64_t mQueued = 0;    // records ever queued
    uint64_t mDelivered = 0; // records ever delivered (or dropped)
    Listener* mCurrent = nullptr;
    bool mStop = false;
    bool mClosed = false;
    std::thread mThread;
};
