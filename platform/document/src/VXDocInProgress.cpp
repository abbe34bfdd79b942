#include "vx/document/VXDocInProgress.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

#include "vx/core/VXLog.h"

namespace {

// A slot is free (0), being filled or emptied by its owner (1), or holds an
// entry (2). Only the owner moves it out of 1; readers trust the path and
// the thread id only in state 2.
enum : uint32_t { kFree = 0, kFilling = 1, kHeld = 2 };

struct Slot {
    std::atomic<uint32_t> state{kFree};
    std::atomic<uint64_t> thread{0};
    char path[kVXDocInProgressPathMax];
};

// Zero-initialised storage: untouched slots cost no memory until used.
Slot gSlots[kVXDocInProgressSlots];
std::atomic<int32_t> gHighWater{0};
std::atomic<bool> gFullLogged{false};
std::atomic<bool> gTooLongLogged{false};

} // namespace

uint64_t VXDocCurrentThreadID() {
    return static_cast<uint64_t>(gettid());
}

int32_t VXDocBeginInProgress(const char* path) {
    if (!path || !*path) return -1;
    const size_t length = std::strlen(path);
    if (length >= kVXDocInProgressPathMax) {
        if (!gTooLongLogged.exchange(true))
            VXLogWithParams(kVXLogError, "VXDocInProgress", 0,
                            "A path of %zu bytes is too long for the decode table; it is not tracked.",
                            length);
        return -1;
    }
    const uint64_t thread = VXDocCurrentThreadID();
    for (int32_t i = 0; i < kVXDocInProgressSlots; ++i) {
        Slot& slot = gSlots[i];
        uint32_t expected = kFree;
        if (slot.state.load(std::memory_order_relaxed) != kFree ||
            !slot.state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire))
            continue;
        std::memcpy(slot.path, path, length + 1);
        slot.thread.store(thread, std::memory_order_relaxed);
        slot.state.store(kHeld, std::memory_order_release);
        int32_t high = gHighWater.load(std::memory_order_relaxed);
        while (high < i + 1 && !gHighWater.compare_exchange_weak(high, i + 1, std::memory_order_release)) {
        }
        return i;
    }
    if (!gFullLogged.exchange(true))
        VXLogWithParams(kVXLogError, "VXDocInProgress", 0,
                        "The decode table is full (%d decodes at once); further decodes are not tracked.",
                        kVXDocInProgressSlots);
    return -1;
}

void VXDocEndInProgress(int32_t index) {
    if (index < 0 || index >= kVXDocInProgressSlots) return;
    Slot& slot = gSlots[index];
    slot.state.store(kFilling, std::memory_order_relaxed);
    slot.thread.store(0, std::memory_order_relaxed);
    slot.path[0] = '\0';
    slot.state.store(kFree, std::memory_order_release);
}

int32_t VXDocGetInProgressCount() {
    return gHighWater.load(std::memory_order_acquire);
}

bool VXDocGetInProgress(int32_t index, const char** path, uint64_t* threadID) {
    if (index < 0 || index >= kVXDocInProgressSlots) return false;
    Slot& slot = gSlots[index];
    if (slot.state.load(std::memory_order_acquire) != kHeld) return false;
    if (path) *path = slot.path;
    if (threadID) *threadID = slot.thread.load(std::memory_order_relaxed);
    return true;
}
