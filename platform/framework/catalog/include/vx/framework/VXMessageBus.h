#pragma once
// The listeners of one kind of service message. Each listener registers with
// a mask of the message categories it wants (a message answers its own
// categories with categories()); a message goes to every listener whose mask
// shares a bit with it. A listener is retained while registered and while a
// delivery to it is under way, so removing it during a delivery is safe.
//
// Two delivery modes, chosen when the bus is made:
//   - on the posting thread (the catalog's and the settings service's
//     buses): post delivers at once, outside the bus lock; listeners hand
//     the message to their own thread;
//   - batched (the asset manager's bus): post only queues the message for
//     each matching listener; the bus's own thread looks at least every
//     10 ms and hands each listener whose interval has passed since its
//     last delivery everything pending for it, in posting order, as one
//     batch (messagesReceived), outside every lock. A listener with
//     nothing pending is not called. post(message, true) delivers at once
//     as the other mode does. The thread stops with the bus.

#include <QList>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXThreads.h"

template <class Message> class IVXMessageBusListener : public CBaseCore {
public:
    // One message. Services that send batches call messagesReceived, which
    // by default hands each message here in order.
    virtual void messageReceived(const Message& message) { (void)message; }
    virtual void messagesReceived(const QList<Message>& messages) {
        for (const Message& message : messages)
            messageReceived(message);
    }
};

template <class Message> class VXMessageBus {
public:
    template <class M = Message> using IVXMessageBusListener = ::IVXMessageBusListener<M>;
    using Listener = ::IVXMessageBusListener<Message>;
    static constexpr uint32_t kAllCategories = 0xffffffffu;

    enum class Delivery { kOnPostingThread, kBatched };
    // The longest wait of the bus thread between two looks.
    static constexpr int kPassMs = 10;

    explicit VXMessageBus(Delivery delivery = Delivery::kOnPostingThread) : mDelivery(delivery) {}
    VXMessageBus(const VXMessageBus&) = delete;
    VXMessageBus& operator=(const VXMessageBus&) = delete;
    ~VXMessageBus() {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mStopping = true;
        }
        mWake.notify_all();
        if (mThread.joinable()) mThread.join();
        clear();
    }

    // Registers (or re-registers with a new mask and interval). A mask of 0
    // registers nothing. intervalMs: the least time between two batches to
    // the listener (batched buses only).
    void addListener(Listener* listener, uint32_t mask = kAllCategories, int intervalMs = 0) {
        if (!listener || mask == 0) return;
        std::lock_guard<std::mutex> lock(mLock);
        for (Entry& entry : mEntries) {
            if (entry.listener == listener) {
                entry.mask = mask;
                entry.interval = std::chrono::milliseconds(intervalMs > 0 ? intervalMs : 0);
                return;
            }
        }
        listener->AddRef();
        Entry entry;
        entry.listener = listener;
        entry.mask = mask;
        entry.interval = std::chrono::milliseconds(intervalMs > 0 ? intervalMs : 0);
        mEntries.append(entry);
    }
    // True when it was registered.
    bool removeListener(Listener* listener) {
        Listener* found = nullptr;
        {
            std::lock_guard<std::mutex> lock(mLock);
            for (int i = 0; i < mEntries.size(); ++i) {
                if (mEntries[i].listener == listener) {
                    found = listener;
                    mEntries.removeAt(i);
                    break;
                }
            }
        }
        if (found) found->Release();
        return found != nullptr;
    }
    int listenerCount() const {
        std::lock_guard<std::mutex> lock(mLock);
        return mEntries.size();
    }
    // Delivers (or, on a batched bus, queues) to the listeners whose mask
    // matches; answers how many it went to. deliverNow delivers at once on
    // a batched bus too.
    int post(const Message& message, bool deliverNow = false) {
        const uint32_t categories = message.categories();
        QList<Listener*> targets;
        {
            std::unique_lock<std::mutex> lock(mLock);
            if (mDelivery == Delivery::kBatched && !deliverNow) {
                int queued = 0;
                for (Entry& entry : mEntries)
                    if (entry.mask & categories) {
                        entry.pending.append(message);
                        ++queued;
                    }
                if (queued && !mThread.joinable() && !mStopping &&
                    !VXThreads::tryStart(&mThread, "the message bus", [this] { run(); })) {
                    // No thread to be had: what is pending goes out now, on
                    // the posting thread, outside the lock.
                    QList<std::pair<Listener*, QList<Message>>> due;
                    for (Entry& entry : mEntries) {
                        if (entry.pending.isEmpty()) continue;
                        entry.last = Clock::now();
                        entry.listener->AddRef();
                        due.append({entry.listener, std::exchange(entry.pending, {})});
                    }
                    lock.unlock();
                    for (auto& batch : due) {
                        batch.first->messagesReceived(batch.second);
                        batch.first->Release();
                    }
                }
                return queued;
            }
            for (const Entry& entry : mEntries) {
                if (entry.mask & categories) {
                    entry.listener->AddRef();
                    targets.append(entry.listener);
                }
            }
        }
        for (Listener* listener : targets) {
            listener->messageReceived(message);
            listener->Release();
        }
        return targets.size();
    }
    void clear() {
        QList<Entry> entries;
        {
            std::lock_guard<std::mutex> lock(mLock);
            entries = std::exchange(mEntries, {});
        }
        for (const Entry& entry : entries)
            entry.listener->Release();
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        Listener* listener = nullptr;
        uint32_t mask = 0;
        std::chrono::milliseconds interval{0};
        Clock::time_point last{};
        QList<Message> pending;
    };

    // The batched bus's thread: a look at least every pass; due batches are
    // handed out outside the lock.
    void run() {
        std::unique_lock<std::mutex> lock(mLock);
        while (!mStopping) {
            mWake.wait_for(lock, std::chrono::milliseconds(kPassMs));
            if (mStopping) break;
            const Clock::time_point now = Clock::now();
            QList<std::pair<Listener*, QList<Message>>> due;
            for (Entry& entry : mEntries) {
                if (entry.pending.isEmpty() || now - entry.last < entry.interval) continue;
                entry.last = now;
                entry.listener->AddRef();
                due.append({entry.listener, std::exchange(entry.pending, {})});
            }
            if (due.isEmpty()) continue;
            lock.unlock();
            for (auto& batch : due) {
                batch.first->messagesReceived(batch.second);
                batch.first->Release();
            }
            lock.lock();
        }
    }

    Delivery mDelivery;
    mutable std::mutex mLock;
    std::condition_variable mWake;
    std::thread mThread;
    bool mStopping = false;
    QList<Entry> mEntries;
};
