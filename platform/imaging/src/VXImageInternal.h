#pragma once
// The image object behind VXImageRef, shared by the files of the library.

#include <atomic>
#include <functional>
#include <cstdint>
#include <string>

#include "vx/imaging/VXImage.h"

struct VXImage {
    std::atomic<int32_t> refCount{1};
    int64_t id = 0;
    VXRect bounds;
    int32_t depth = 8;
    int32_t planes = 0;
    int32_t colorSpace = kVXColorSpaceNone;
    int32_t transparency = 0;
    int32_t dataSourceType = kVXImageInterleaved;
    uint8_t* data = nullptr;
    bool ownsData = true;
    size_t byteSize = 0;
    size_t rowBytes = 0;    // from one row to the next, in one plane
    size_t colBytes = 0;    // from one pixel to the next, in one plane
    size_t planeStride = 0; // from one plane to the next, same pixel
    int32_t mipLevel = 0;
    void* refCon = nullptr;
    intptr_t refCon2 = 0;
    std::string name;
    bool keepResident = false;
    bool lensCorrectionBurned = false;
    std::atomic<int32_t> lockCount{0};

    int32_t planeBytes() const { return depth == 16 ? 2 : 1; }
    uint8_t* at(int32_t x, int32_t y, int32_t plane) const {
        return data + size_t(plane) * planeStride + size_t(y - bounds.y) * rowBytes +
               size_t(x - bounds.x) * colBytes;
    }
};

namespace vximaging {

// Allocates zeroed memory for `bytes`; large blocks come from the system's
// zero pages, so untouched parts of a big image cost no memory.
uint8_t* allocateZeroed(size_t bytes);
// The same for a caller that writes every byte before it reads one: a large
// block of the same size freed a moment before may come back as it was left.
uint8_t* allocateUncleared(size_t bytes);
void freeBlock(uint8_t* block);
// Gives back the memory of `block` beyond its first `bytes` where it was
// mapped from the system (a heap block keeps its size).
void shrinkBlock(uint8_t* block, size_t bytes);

// Samples as 16-bit values and back.
inline uint32_t readSample(const uint8_t* p, int32_t depth) {
    return depth == 16 ? *reinterpret_cast<const uint16_t*>(p) : *p;
}
inline uint32_t to16(uint32_t v, int32_t depth) {
    return depth == 16 ? v : v * 257u;
}
inline uint32_t from16(uint32_t v, int32_t depth) {
    return depth == 16 ? v : (v * 255u + 32767u) / 65535u;
}
inline void writeSample(uint8_t* p, int32_t depth, uint32_t v) {
    if (depth == 16)
        *reinterpret_cast<uint16_t*>(p) = uint16_t(v);
    else
        *p = uint8_t(v);
}

// Creates an image like `like` (depth, planes, colour space, transparency,
// layout) with other bounds.
VXResult createLike(VXImageRef like, const VXRect& bounds, VXImageRef* outImage);

// Runs fn(firstRow, endRow) on up to `threads` threads over `rows` rows.
void parallelRows(int32_t rows, int32_t threads, size_t minRowsPerThread,
                  const std::function<void(int32_t, int32_t)>& fn);

} // namespace vximaging
