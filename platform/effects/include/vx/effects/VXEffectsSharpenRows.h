#pragma once
// Row kernels of the sharpening filters, on 16-bit interleaved samples: the
// two passes of a box blur (across a row, and down the rows through their
// running sums) and the detail added back, plain or progressive. Box windows are 2r + 1 samples
// of one plane, edges clamped; a window's mean is its sum times
// 1 / (2r + 1), rounded half up. Each kernel has its portable loop; the
// vector builds, chosen at run time, give the same bytes.

#include <cstddef>
#include <cstdint>

// The mean of a window of 2r + 1 samples whose sum is `sum` (at most 65535
// times the window), `norm` being 1.0 / (2r + 1).
inline uint16_t VXEffectsBoxMean(int32_t sum, double norm) {
    return uint16_t(double(sum) * norm + 0.5);
}

// One row of `width` pixels of `planes` interleaved samples blurred across
// with radius r >= 1: the first `colorPlanes` planes take their window's
// mean, the others are copied.
void VXEffectsBoxAcrossRow(const uint16_t* src, int32_t width, int32_t planes, int32_t colorPlanes, int32_t r,
                           uint16_t* dst);

// The pass down: the running window sums of `n` samples move one row
// (sums[i] += add[i] - sub[i]; neither when `add` is null), then
// dst[i] = the mean of sums[i] over a window of radius r >= 1.
void VXEffectsBoxDownRow(int32_t* sums, const uint16_t* add, const uint16_t* sub, size_t n, int32_t r,
                         uint16_t* dst);

// Sharpening by a blur `b` of `n` samples (every one colour) in place: each
// s[i] + gain (s[i] - b[i]), clamped and rounded, where |s[i] - b[i]| is
// above `threshold`; the others stay.
void VXEffectsAddDetailRow(uint16_t* s, const uint16_t* b, size_t n, double gain, double threshold);

// Progressive sharpening of `n` samples (every one colour) in place by
// their fine blur `f` and coarse blur `g`: the detail against each, the
// coarse one weighted by max(0, 1 - detail / 2), faded where the coarse
// detail is below `smoothing` (when above 0), times `amount`.
void VXEffectsProgressiveDetailRow(uint16_t* s, const uint16_t* f, const uint16_t* g, size_t n, double detail,
                                   double amount, double smoothing);

// The portable loops of the four (the references of the vector builds).
void VXEffectsBoxAcrossRowPortable(const uint16_t* src, int32_t width, int32_t planes, int32_t colorPlanes,
                                   int32_t r, uint16_t* dst);
void VXEffectsBoxDownRowPortable(int32_t* sums, const uint16_t* add, const uint16_t* sub, size_t n, int32_t r,
                                 uint16_t* dst);
void VXEffectsAddDetailRowPortable(uint16_t* s, const uint16_t* b, size_t n, double gain, double threshold);
void VXEffectsProgressiveDetailRowPortable(uint16_t* s, const uint16_t* f, const uint16_t* g, size_t n,
                                           double detail, double amount, double smoothing);
