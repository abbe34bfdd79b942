#pragma once
// The HDR merge's vector kernels, compiled once per instruction set and
// picked at run time.

#include <cstddef>
#include <cstdint>

namespace vxrawmerge {

// Of `n` places of two threshold bitmaps (each byte 0 or 1: above the
// median; usable: far enough from it), how many both hold usable and
// disagree on: the sum of (above ^ otherAbove) & usable & otherUsable.
uint64_t countDisagreements(const uint8_t* above, const uint8_t* usable, const uint8_t* otherAbove,
                            const uint8_t* otherUsable, size_t n);

} // namespace vxrawmerge
