/*
 * Hands change records from posting threads to listeners through one queue, guarded by mLock
 * together with the listener entries and counters. post appends and starts the thread on first
 * need; run takes the whole queue as a batch and calls listeners with the lock released. mQueued
 * and mDelivered let flush wait for a point in the stream, and mCurrent lets removeListener wait
 * for a call in progress.
 */
#include "VXExploreNotifier.h"
#include "vx/core/VXThreads.h"

#include <algorithm>
#include <utility>

VXExploreNotifier::~VXExploreNotifier() {
    {
        std::lock_guard<std::mutex> lock(mLock);
        mStop = true;
        mClosed = true;
        // Dropped records count as delivered, which keeps mDelivered in step with mQueued.
        mDelivered += mQueue.size();
        mQueue.clear();
    }
    mWake.notify_all();
    if (mThread.joinable()) {
        // Destroyed from inside a delivery (a listener dropped the last
        // reference to the catalog): the thread cannot wait for itself.
        if (onNotifierThread())
            mThread.detach();
        else
            mThread.join();
    }
    // After shutdown mEntries is empty, so no reference is released twice.
    for (const Entry& entry : mEntries)
        entry.listener->Release();
}

bool VXExploreNotifier::onNotifierThread() const {
    // Before the thread starts, get_id gives an id that matches no running thread, so the answer
    // is false.
    return mThread.get_id() == std::this_thread::get_id();
}

void VXExploreNotifier::addListener(Listener* listener, uint32_t mask, int32_t priority) {
    if (!listener || mask == 0) return;
    std::lock_guard<std::mutex> lock(mLock);
    if (mClosed) return;
    for (Entry& entry : mEntries) {
        if (entry.listener == listener) {
            // Registering again keeps the entry's place among equal priorities and takes no second
            // reference, so one removal still balances it.
            entry.mask = mask;
            entry.priority = priority;
            return;
        }
    }
    listener->AddRef();
    mEntries.push_back({listener, mask, priority, mNextOrder++});
}

bool VXExploreNotifier::removeListener(Listener* listener) {
    Listener* found = nullptr;
    {
        std::unique_lock<std::mutex> lock(mLock);
        auto it = std::find_if(mEntries.begin(), mEntries.end(),
                               [&](const Entry& e) { return e.listener == listener; });
        if (it == mEntries.end()) return false;
        found = it->listener;
        mEntries.erase(it);
        // The entry is erased first, so run cannot pick this listener again. The wait gives up the
        // lock, which run needs to clear mCurrent.
        if (!onNotifierThread()) mDone.wait(lock, [&] { return mCurrent != listener; });
    }
    // Released outside the lock, because a last release may run a destructor that calls back into
    // the notifier.
    found->Release();
    return true;
}

int VXExploreNotifier::listenerCount() const {
    std::lock_guard<std::mutex> lock(mLock);
    return int(mEntries.size());
}

void VXExploreNotifier::post(const VXExploreServiceChanges& records) {
    if (records.isEmpty()) return;
    {
        std::lock_guard<std::mutex> lock(mLock);
        // Nobody to tell: keeping them would only make a later listener
        // hear of changes from before it came.
        if (mClosed || mEntries.empty()) return;
        for (const VXExploreServiceChange& record : records)
            mQueue.push_back(record);
        mQueued += uint64_t(records.size());
        // Without a thread the records wait for the next change to try again.
        if (!mThread.joinable()) VXThreads::tryStart(&mThread, "the catalog notifier", [this] { run(); });
    }
    mWake.notify_one();
}

void VXExploreNotifier::flush() {
    if (onNotifierThread()) return;
    std::unique_lock<std::mutex> lock(mLock);
    // Fixing the target here keeps later posts from prolonging the wait. With 5 queued and 3
    // delivered, it ends once mDelivered reaches 5.
    const uint64_t target = mQueued;
    mDone.wait(lock, [&] { return mDelivered >= target; });
}

void VXExploreNotifier::shutdown() {
    flush();
    std::vector<Entry> entries;
    {
        std::lock_guard<std::mutex> lock(mLock);
        mClosed = true;
        mStop = true;
        // Records posted after the flush but before this lock find no listeners; run still drains
        // and counts them before it stops.
        entries.swap(mEntries);
    }
    mWake.notify_all();
    if (mThread.joinable() && !onNotifierThread()) mThread.join();
    for (const Entry& entry : entries)
        entry.listener->Release();
}

void VXExploreNotifier::run() {
    std::unique_lock<std::mutex> lock(mLock);
    for (;;) {
        mWake.wait(lock, [&] { return mStop || !mQueue.empty(); });
        if (mQueue.empty()) break; // stop asked and nothing left
        VXExploreServiceChanges batch;
        batch.reserve(int(mQueue.size()));
        for (VXExploreServiceChange& record : mQueue)
            batch.append(std::move(record));
        mQueue.clear();
        // A copy, since listeners may be added or removed while the lock is released. One added
        // during the round waits for the next batch.
        std::vector<Entry> order = mEntries;
        // Priorities 5, 1, 1 added in that order are served second, third, first.
        std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
            return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
        });
        for (const Entry& entry : order) {
            // A listener removed by an earlier one in this round hears nothing.
            const bool registered = std::any_of(mEntries.begin(), mEntries.end(),
                                                [&](const Entry& e) { return e.listener == entry.listener; });
            if (!registered) continue;
            VXExploreServiceChanges mine;
            // This mask skips the category test, so even a record whose categories() is 0 gets
            // through.
            if (entry.mask == VXMessageBus<VXExploreServiceChange>::kAllCategories) {
                mine = batch;
            } else {
                for (const VXExploreServiceChange& record : batch)
                    if (record.categories() & entry.mask) mine.append(record);
            }
            if (mine.isEmpty()) continue;
            Listener* listener = entry.listener;
            // Keeps the listener alive through the unlocked call, even if it removes itself and
            // the registration's reference goes.
            listener->AddRef();
            mCurrent = listener;
            lock.unlock();
            listener->messagesReceived(mine);
            listener->Release();
            lock.lock();
            // Cleared under the lock before the notify, so a waiting removeListener sees the call
            // has ended.
            mCurrent = nullptr;
            mDone.notify_all();
        }
        // Counted only after the whole round, so flush does not return while later listeners are
        // still to be called.
        mDelivered += uint64_t(batch.size());
        mDone.notify_all();
    }
}
