#pragma once
// Private to the lens correction: its row kernel (the vector builds give
// the portable loop's bytes).

#include <algorithm>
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

// The bilinear tap of a position in a width x height source: the top left
// pixel of the four and the weights; false outside the source.
struct LensTap {
    size_t ix, iy;
    float fx, fy;
};
inline bool lensTapAt(int32_t width, int32_t height, float sx, float sy, LensTap* t) {
    if (!(sx >= -0.5f && sy >= -0.5f && sx <= width - 0.5f && sy <= height - 0.5f)) return false;
    const float cx = std::clamp(sx, 0.0f, float(width - 1));
    const float cy = std::clamp(sy, 0.0f, float(height - 1));
    const int32_t ix = std::min(int32_t(cx), width - 2);
    const int32_t iy = std::min(int32_t(cy), height - 2);
    t->fx = cx - float(ix);
    t->fy = cy - float(iy);
    t->ix = size_t(ix);
    t->iy = size_t(iy);
    return true;
}
// The four taps mixed by the weights: along the rows, then down.
inline float lensMix(float v00, float v01, float v10, float v11, float fx, float fy) {
    const float top = v00 + (v01 - v00) * fx;
    const float bottom = v10 + (v11 - v10) * fx;
    return top + (bottom - top) * fy;
}

// Pixels 0 ... n - 1 of a row, each sampled bilinearly at its position in
// `xy` (x, y pairs; null: the pixel's own, x and `y`): the colours decoded
// to linear light, transparency as its code / 65535, 0 outside the source;
// `count` interleaved floats a pixel into `out`.
void sampleLensRow16(const float* xy, int32_t y, size_t n, const LensSource& s, float* out);
void sampleLensRow8(const float* xy, int32_t y, size_t n, const LensSource& s, float* out);

} // namespace vxlumoralens
