/*
 * Keeps one reference-counted holder of a CFData blob behind gLock. The creating calls make it on
 * demand and gInstance holds its first reference, which releaseInstance() gives up.
 */
#include "SXCopyPasteBuffer.h"

#include <mutex>

#include "vx/core/VXLog.h"

namespace {

std::mutex gLock;
SXCopyPasteBuffer* gInstance = nullptr;

} // namespace

// Friend-free construction for the statics below.
struct SXCopyPasteBufferMaker : SXCopyPasteBuffer {};

VXResult SXCopyPasteBuffer::createInstance() {
    std::lock_guard<std::mutex> guard(gLock);
    if (!gInstance) gInstance = new SXCopyPasteBufferMaker();
    return kVXNoErr;
}

SXCopyPasteBuffer* SXCopyPasteBuffer::instance() {
    std::lock_guard<std::mutex> guard(gLock);
    if (!gInstance) gInstance = new SXCopyPasteBufferMaker();
    // Counted while the lock is still held, so a releaseInstance() on another thread cannot drop
    // the last reference before the caller has its own.
    gInstance->AddRef();
    return gInstance;
}

SXCopyPasteBuffer* SXCopyPasteBuffer::existingInstance() {
    std::lock_guard<std::mutex> guard(gLock);
    return gInstance;
}

VXResult SXCopyPasteBuffer::releaseInstance() {
    SXCopyPasteBuffer* released = nullptr;
    {
        std::lock_guard<std::mutex> guard(gLock);
        if (!gInstance) return kVXErrNullObject;
        released = gInstance;
        gInstance = nullptr;
    }
    // Released outside the lock, so a destructor run from here never holds gLock. Callers that
    // still hold a reference from instance() keep the object alive.
    released->Release();
    return kVXNoErr;
}

SXCopyPasteBuffer::~SXCopyPasteBuffer() {
    if (mData) CFRelease(mData);
}

CFDataRef SXCopyPasteBuffer::data() const {
    return mData ? static_cast<CFDataRef>(CFRetain(mData)) : nullptr;
}

void SXCopyPasteBuffer::setData(CFDataRef data) {
    // Retained before the old one goes: setting the data already held must
    // not free it.
    if (data) CFRetain(data);
    if (mData) CFRelease(mData);
    mData = data;
}
