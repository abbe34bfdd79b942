#pragma once
// Collects what the log receives while a scope lives, so a test can check
// that a failure was reported (once, with the right words) or that nothing
// was. Entries may arrive from any thread, hence the lock.
//
// Header-only and Qt-free: test programs add tests/support to their include
// folders.

#include "vx/core/VXLog.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace scalora_test {

class LogCapture {
public:
    LogCapture() { VXLogSetSink(&LogCapture::sink, this); }
    ~LogCapture() { VXLogSetSink(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A copy of the entries received so far, oldest first.
    std::vector<std::string> entries() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mEntries;
    }

    // How many entries contain `part`.
    int count(const std::string& part) const {
        std::lock_guard<std::mutex> guard(mLock);
        int n = 0;
        for (const std::string& entry : mEntries)
            n += entry.find(part) != std::string::npos;
        return n;
    }

    bool contains(const std::string& part) const { return count(part) > 0; }

private:
    static void sink(std::string_view entry, void* context) {
        auto* self = static_cast<LogCapture*>(context);
        std::lock_guard<std::mutex> guard(self->mLock);
        self->mEntries.emplace_back(entry);
    }

    mutable std::mutex mLock;
    std::vector<std::string> mEntries;
};

} // namespace scalora_test
