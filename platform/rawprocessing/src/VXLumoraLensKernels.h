#pragma once
// Private to the lens correction: its row kernel (the vector builds give
// the portable loop's bytes).

#include <cstddef>
#include <cstdint>

namespace vxlumoralens {

// Samples in linear light (clamped to 0 ... 1, NaN as 0) to 16-bit codes
// through `table`, the codes at sqrt(linear) = i / size for i = 0 ... size,
// interpolated and rounded half up.
void encodeGammaRow(const float* linear, size_t n, const float* table, int32_t size, uint16_t* out);

// Where a row's pixels take their samples: up to four planes of 8- or
// 16-bit samples (the colours, then transparency when `colours` < `count`),
// each plane's first sample, the bytes between rows and between pixels (the
// same for every plane; every sample's offset below 2^31).
struct LensSource {
    const uint8_t* plane[4] = {};
    int32_t count = 0, colours = 0;
    size_t rowBytes = 0, colBytes = 0;
    int32_t width = 0, height = 0; // at least 2 each
    const float* decode = nullptr; // 16-bit code to linear light
};

// Pixels 0 ... n - 1 of a row, each sampled bilinearly at its position in
// `xy` (x, y pairs; null: the pixel's own, x and `y`): the colours decoded
// to linear light, transparency as its code / 65535, 0 outside the source;
// `count` interleaved floats a pixel into `out`.
void sampleLensRow16(const float* xy, int32_t y, size_t n, const LensSource& s, float* out);
void sampleLensRow8(const float* xy, int32_t y, size_t n, const LensSource& s, float* out);

} // namespace vxlumoralens
