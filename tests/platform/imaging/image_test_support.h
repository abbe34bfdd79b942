#pragma once
// Helpers the imaging test files share: an owning image pointer and plain
// sample reads.

#include <cstdint>
#include <memory>

#include "vx/imaging/VXImage.h"

struct ImageDeleter {
    void operator()(VXImage* image) const { VXImageRelease(image); }
};
using ImagePtr = std::unique_ptr<VXImage, ImageDeleter>;

// The sample of a plane at (x, y), 8- or 16-bit.
inline uint32_t sample(VXImageRef image, int x, int y, int plane = 0) {
    const uint8_t* p = VXImageGetSamplePointer(image, x, y, plane);
    return VXImageGetDepth(image) == 16 ? *reinterpret_cast<const uint16_t*>(p) : *p;
}
