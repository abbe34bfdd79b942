#pragma once
// Vector versions of the sample copies between interleaved pixels and
// planes (imagecopier.cpp), chosen at run time for the processor
// (simd_dispatch.h). Each copies the leading columns of one row and returns
// how many it did (a multiple of its vector width; 0 for a layout or sample
// width it does not take, or while the portable loops are forced); the
// copier's own loop does the rest. A copy moves bytes unchanged, so the
// results are the portable loop's.

#include <cstdint>

namespace stng::kernels {

// `count` (3 or 4) channels of `bytes` (1 or 2) bytes each, interleaved in
// that order at `pixels`, into one row per channel.
int32_t DeinterleaveRow(const uint8_t* pixels, uint8_t* const* planes, int32_t count, int32_t bytes,
                        int32_t columns);

// The other way: one row per channel into interleaved pixels.
int32_t InterleaveRow(const uint8_t* const* planes, uint8_t* pixels, int32_t count, int32_t bytes,
                      int32_t columns);

} // namespace stng::kernels
