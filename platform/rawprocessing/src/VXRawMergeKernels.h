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

// One row of the ghost judging: where another frame disagrees with the kept
// one, the row's ghost map byte becomes 255 (others stay as they are). A
// frame disagrees in colour where a channel both hold well (linear light in
// 0.02 ... 0.9) differs in log light by more than `stops` + 0.25 + `noise`
// over the smaller light; else in brightness, where the other frame saw the
// place well (weight at least 0.05) and its log brightness differs from the
// kept one's by more than `stops` + `noise` over the darker display value
// (at least 0.01); a clipped kept frame only says its light is at least its
// white, so only less than that disagrees: less than its log brightness
// (`keepLog`, in which its clipped channels stand at its white or the other
// frame's light, whichever is more) and never less than `whiteMeanLog`.
struct GhostRow {
    const float* keepLinear;  // red, green, blue per pixel
    const float* otherLinear; // red, green, blue per pixel
    const float* keepRgb;     // per channel: log2 light (blurred)
    const float* otherRgb;
    const float* keepDisplay; // display values
    const float* otherDisplay;
    const float* keepLog; // log2 brightness (blurred)
    const float* otherLog;
    const float* weights = nullptr; // weightSteps + 1 entries over display values 0 ... 1
    int weightSteps = 0;
    float clipLow = 0, clipHigh = 1;
    float stops = 0, noise = 0, whiteMeanLog = 0;
};
// Marks the `n` pixels' disagreements in `map`.
void ghostRow(const GhostRow& row, size_t n, uint8_t* map);
// The loop every build must match, from pixel `from` to `to`.
void ghostRowPortable(const GhostRow& row, size_t from, size_t to, uint8_t* map);

// One row of the ghost places' lay-over where the kept frame did not clip
// (display value below `clipHigh`): the merged light (red, green, blue per
// pixel) becomes light * (1 - a) + kept light * (inverse * a), with
// a = min(1, soft * 1.5) from the softened ghost map; places with a <= 0
// and clipped places are left for the caller.
void ghostBlendRow(const float* soft, const float* keepDisplay, const float* keepLinear, float inverse,
                   float clipHigh, size_t n, float* radiance);
// The loop every build must match, from pixel `from` to `to`.
void ghostBlendRowPortable(const float* soft, const float* keepDisplay, const float* keepLinear,
                           float inverse, float clipHigh, size_t from, size_t to, float* radiance);

} // namespace vxrawmerge
