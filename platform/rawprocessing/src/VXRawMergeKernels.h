#pragma once
// The HDR merge's vector kernels, compiled once per instruction set and
// picked at run time. The float kernels do the portable loop's arithmetic in
// its order: every build gives its bytes.

#include <cstddef>
#include <cstdint>

namespace vxrawmerge {

// Of `n` places of two threshold bitmaps (each byte 0 or 1: above the
// median; usable: far enough from it), how many both hold usable and
// disagree on: the sum of (above ^ otherAbove) & usable & otherUsable.
uint64_t countDisagreements(const uint8_t* above, const uint8_t* usable, const uint8_t* otherAbove,
                            const uint8_t* otherUsable, size_t n);

// One row of the radiance merge. Per pixel, each frame's light is weighed by
// how well the frame saw the place (the weight table at its display value;
// none at or beyond clipping) and the merged light is the weighted light over
// the weighted exposures; where no frame saw the place well, bright places
// take the darkest frame's light and dark ones the brightest's (each over its
// exposure).
struct RadianceRow {
    const float* const* display; // per frame: the row's display values
    const float* const* linear;  // per frame: the row's light, red, green, blue per pixel
    const float* relative;       // per frame: its exposure over the base's
    const float* inverse;        // per frame: 1 / relative
    int frames = 0;
    int darkest = 0, brightest = 0;
    const float* weights = nullptr; // weightSteps + 1 entries over display values 0 ... 1
    int weightSteps = 0;
    float clipLow = 0, clipHigh = 1;
};
// Writes `n` pixels (red, green, blue each) of the row into `out`.
void radianceRow(const RadianceRow& row, size_t n, float* out);
// The loop every build must match, from pixel `from` to `to`.
void radianceRowPortable(const RadianceRow& row, size_t from, size_t to, float* out);

} // namespace vxrawmerge
