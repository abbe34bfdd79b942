#pragma once
// The stream a brush file is read through: wraps a core-library stream
// (retained and opened when made, closed and released with the last
// reference). Reads report how many bytes they gave; seeking works only from
// the start of the stream; every other operation does nothing and reports
// success.

#include <atomic>
#include <cstdint>

#include "AdobeBrushes.h"
#include "vx/ipc/VXStream.h"

namespace Vigilon {

enum : int32_t {
    kABRSeekSet = 0,
    kABRSeekCur = 1,
    kABRSeekEnd = 2,
};

class ABRStream : public IUnknown {
public:
    // One reference for the caller; null for a null stream or one that
    // cannot be opened.
    static ABRStream* create(VXStreamRef stream);

    uint32_t AddRef() override;
    uint32_t Release() override;

    // Reads up to `size` bytes; `*read` says how many came (fewer only at
    // the end of the data). 0, or the stream's code when nothing could be
    // read for another reason than the end.
    int32_t Read(void* buffer, uint32_t size, uint32_t* read);
    // kABRSeekSet only; the other origins do nothing. `*position` (may be
    // null) receives the position after the call.
    int32_t Seek(int64_t offset, int32_t origin, uint64_t* position);
    int32_t Write(const void* data, uint32_t size, uint32_t* written);
    int32_t Commit(uint32_t flags);

private:
    explicit ABRStream(VXStreamRef stream);
    ~ABRStream() override;

    VXStreamRef mStream;
    uint64_t mPosition = 0;
    std::atomic<uint32_t> mRefCount{1};
};

} // namespace Vigilon
