#pragma once
// The listeners of one kind of service message. Each listener registers with
// a mask of the message categories it wants (a message answers its own
// categories with categories()); a message goes to every listener whose mask
// shares a bit with it. Delivery happens on the posting thread, outside the
// bus lock: listeners hand the message to their own thread. A listener is
// retained while registered and while a delivery to it is under way, so
// removing it during a delivery is safe.

#include <QList>

#include <cstdint>
#include <mutex>
#include <utility>

#include "vx/core/CBaseCore.h"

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

    VXMessageBus() = default;
    VXMessageBus(const VXMessageBus&) = delete;
    VXMessageBus& operator=(const VXMessageBus&) = delete;
    ~VXMessageBus() { clear(); }

    // Registers (or re-registers with a new mask). A mask of 0 registers
    // nothing.
    void addListener(Listener* listener, uint32_t mask = kAllCategories) {
        if (!listener || mask == 0) return;
        std::lock_guard<std::mutex> lock(mLock);
        for (Entry& entry : mEntries) {
            if (entry.listener == listener) {
                entry.mask = mask;
                return;
            }
        }
        listener->AddRef();
        mEntries.append({listener, mask});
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
    // Delivers to the listeners whose mask matches; answers how many got it.
    int post(const Message& message) {
        const uint32_t categories = message.categories();
        QList<Listener*> targets;
        {
            std::lock_guard<std::mutex> lock(mLock);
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
    struct Entry {
        Listener* listener;
        uint32_t mask;
    };
    mutable std::mutex mLock;
    QList<Entry> mEntries;
};
