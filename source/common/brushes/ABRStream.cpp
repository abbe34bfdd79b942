/*
 * Passes reads and seeks on to a core-library stream while keeping its own count of the position,
 * which Read uses to clip at the end of data whose length is known.
 */
#include "ABRStream.h"

#include <algorithm>

#include "vx/corefoundation/CoreFoundation.h"

namespace Vigilon {

ABRStream* ABRStream::create(VXStreamRef stream) {
    if (!stream) return nullptr;
    if (VXStreamOpen(stream) != kVXNoErr) return nullptr;
    // The stream is already open here, and the destructor's close balances that open.
    return new ABRStream(stream);
}

ABRStream::ABRStream(VXStreamRef stream) : mStream(stream) {
    VXStreamRetain(mStream);
}

ABRStream::~ABRStream() {
    // Closing comes first, while this object's reference still keeps the stream alive.
    VXStreamClose(mStream);
    VXStreamRelease(mStream);
}

uint32_t ABRStream::AddRef() {
    return ++mRefCount;
}

uint32_t ABRStream::Release() {
    uint32_t left = --mRefCount;
    if (left == 0) delete this;
    return left;
}

int32_t ABRStream::Read(void* buffer, uint32_t size, uint32_t* read) {
    if (read) *read = 0;
    if (!buffer && size) return kVXErrNullObject;
    uint32_t take = size;
    // A memory stream knows its length: a read past its end gives what is
    // left instead of failing as a closed peer would.
    if (CFDataRef data = VXStreamGetData(mStream)) {
        auto length = static_cast<uint64_t>(CFDataGetLength(data));
        // At 90 of 100 bytes, a request for 20 takes 10. A position past the end takes 0, where
        // the bare unsigned subtraction would wrap to a huge count.
        take = static_cast<uint32_t>(std::min<uint64_t>(size, length > mPosition ? length - mPosition : 0));
    }
    if (take == 0) return kVXNoErr;
    if (VXResult err = VXStreamRead(mStream, buffer, take)) return err;
    mPosition += take;
    if (read) *read = take;
    return kVXNoErr;
}

int32_t ABRStream::Seek(int64_t offset, int32_t origin, uint64_t* position) {
    if (origin == kABRSeekSet) {
        if (VXResult err = VXStreamSetPos2(mStream, offset)) {
            if (position) *position = mPosition;
            return err;
        }
        mPosition = static_cast<uint64_t>(offset);
    }
    if (position) *position = mPosition;
    return kVXNoErr;
}

int32_t ABRStream::Write(const void*, uint32_t, uint32_t* written) {
    if (written) *written = 0;
    return kVXNoErr;
}

int32_t ABRStream::Commit(uint32_t) {
    return kVXNoErr;
}

} // namespace Vigilon
