#pragma once
// The reference-counted base of the plain classes shared between threads
// (documents, models, jobs, records, messages). A new object holds one
// reference for its creator; Release deletes it when the last one goes.

#include <atomic>
#include <cstdint>

class CBaseCore {
public:
    CBaseCore() = default;
    CBaseCore(const CBaseCore&) = delete;
    CBaseCore& operator=(const CBaseCore&) = delete;

    virtual int32_t AddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    virtual int32_t Release() {
        int32_t left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }
    int32_t RefCount() const { return mRefCount.load(std::memory_order_relaxed); }

protected:
    virtual ~CBaseCore() = default;

private:
    std::atomic<int32_t> mRefCount{1};
};
