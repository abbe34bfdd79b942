#pragma once
// Vector versions of the fast fractal zoom's two passes (fazoo.cpp), chosen
// at run time for the processor (simd_dispatch.h). Each computes exactly what
// the core's portable loop computes, so the results are the same bytes; the
// core calls these only when the portable loops are not forced, and finishes
// with its portable loop whatever samples a kernel leaves.
//
// Lanes run along a row (one sample of the row per lane) in 32-bit integers,
// for both sample widths. A row shorter than one vector is left entirely to
// the portable loop; a longer row's last vector overlaps the one before it
// (the outputs are a pure function of the inputs, so writing a few of them
// twice gives the same bytes).

#include <cstddef>
#include <cstdint>

namespace stng::kernels {

// The figures of one classification pass.
struct FazooClassifySettings {
    int32_t least = 10;           // smallest difference threshold of a line
    int32_t strengthDivisor = 64; // (weight sum) / divisor is the raw strength
    int32_t strengthLimit = 8;    // strengths are capped here
};

// Classifies the samples row[2 .. 2 + count - 1] along the row and along the
// column (rows `stride` samples apart, two up and two down are read) into
// classes[k] (horizontal class * 16 + vertical class) and strengths[k].
// Returns how many samples it did from k = 0: count, or 0 when the row is
// shorter than a vector.
int32_t FazooClassifyRow(const uint8_t* row, ptrdiff_t stride, int32_t count,
                         const FazooClassifySettings& settings, uint8_t* classes, uint8_t* strengths);
int32_t FazooClassifyRow(const uint16_t* row, ptrdiff_t stride, int32_t count,
                         const FazooClassifySettings& settings, uint8_t* classes, uint8_t* strengths);

// Writes the 2x2 outputs of the samples s[0 .. count - 1] (their neighbours
// one row up and down, `sourceStride` samples away, and one to the left and
// right are read) from their classes and strengths: sample k's group is
// d0[2k], d0[2k + 1], d1[2k], d1[2k + 1]. minValue .. maxValue is the sample
// range outputs are held to. Returns how many samples it did from k = 0:
// count, or 0 when the row is shorter than a vector.
int32_t FazooInterpolateRow(const uint8_t* s, ptrdiff_t sourceStride, const uint8_t* classes,
                            const uint8_t* strengths, int32_t count, int32_t minValue, int32_t maxValue,
                            uint8_t* d0, uint8_t* d1);
int32_t FazooInterpolateRow(const uint16_t* s, ptrdiff_t sourceStride, const uint8_t* classes,
                            const uint8_t* strengths, int32_t count, int32_t minValue, int32_t maxValue,
                            uint16_t* d0, uint16_t* d1);

} // namespace stng::kernels
