#pragma once
// Vector versions of the per-pixel rules of the translators between RGB and
// the equal-weight YUV working formats (translators_rgb.cpp,
// translators_yuv.cpp), chosen at run time for the processor
// (simd_dispatch.h).
//
// Each converts the leading columns of one row and returns how many it did
// (a multiple of its vector width, 0 when the rows are laid out in a way it
// does not read, or while the portable loops are forced); the translator's
// own rule does the rest, so the tail and every odd layout take the portable
// path. Both sides are either planar (three rows of samples one after the
// other: step = sample size) or interleaved (the three channels adjacent in
// that order: step = 3 × sample size). Results are the portable rule's bytes.

#include <cstddef>
#include <cstdint>

namespace stng::kernels {

// Three channel rows of one side: the first sample of each, and the byte
// step from one pixel to the next (the same for the three).
struct ChannelRows {
    const uint8_t* in[3];
    ptrdiff_t inStep;
    uint8_t* out[3];
    ptrdiff_t outStep;
};

// ColorYUVequal_8 → 8-bit RGB.
int32_t YUV8ToRGB8Row(const ChannelRows& rows, int32_t columns);
// 8-bit RGB → ColorYUVequal_8.
int32_t RGB8ToYUV8Row(const ChannelRows& rows, int32_t columns);
// ColorYUVequal_16 → 16-bit RGB.
int32_t YUV16ToRGB16Row(const ChannelRows& rows, int32_t columns);
// 16-bit RGB → ColorYUVequal_16.
int32_t RGB16ToYUV16Row(const ChannelRows& rows, int32_t columns);

} // namespace stng::kernels

namespace stng {

// The vector loop of a translator as ConvertPixels' row kernel.
template <int32_t (*Kernel)(const kernels::ChannelRows&, int32_t)> struct VectorRows {
    int32_t operator()(const uint8_t* const* in, ptrdiff_t inStep, uint8_t* const* out, ptrdiff_t outStep,
                       int32_t columns) const {
        const kernels::ChannelRows rows{{in[0], in[1], in[2]}, inStep, {out[0], out[1], out[2]}, outStep};
        return Kernel(rows, columns);
    }
};

} // namespace stng
