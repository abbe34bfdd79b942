#pragma once
// Vector versions of the two-pass resamplers' inner loops (filtercopier.cpp,
// intbicubic.cpp), chosen at run time for the processor (simd_dispatch.h).
// Each computes exactly what the copier's portable loop computes, in the
// same order per output, so the results are the same bytes; the copiers
// call these only when the portable loops are not forced and the memory is
// laid out as the kernels expect (contiguous rows of samples).

#include <cstddef>
#include <cstdint>

namespace stng::kernels {

// First pass of the floating-point resampler over one source row already
// widened to A: out[m] = Σ_k row[start[m] + k] × weights[k × outputs + m]
// for k = 0 .. taps − 1, summed from 0 in increasing k (the weights are
// stored tap by tap, so lanes run across outputs). `row` must be readable
// for kRowPadding samples past its last one (their values are never used).
inline constexpr int32_t kRowPadding = 64;
void ResampleAlongRow(const float* row, int32_t outputs, const int32_t* start, const float* weightsByTap,
                      int32_t taps, float* out);
void ResampleAlongRow(const double* row, int32_t outputs, const int32_t* start, const double* weightsByTap,
                      int32_t taps, double* out);

// The same pass over a block of source rows at once, for windows too wide
// for one vector (shrinking): lanes run across rows. ResampleRowBlock(A())
// rows make a block; samples[x × block + l] is sample x of row l (rows past
// rowCount may hold anything, they are not stored). Weights position by
// position (weights[m × taps + k], the padded table); `repeats` (may be
// null) marks the positions whose weights are the previous position's
// (repeats[m] != 0), which lets neighbours share their weight loads. Row l of
// the result goes to out + l × outStride.
size_t ResampleRowBlock(float);
// Fills such a block from a full block of contiguous byte rows (row l at
// first + l × rowStride) where the processor has a fast way: returns the
// columns done (0 .. width, possibly 0); the caller widens the rest.
int32_t WidenBlockOfBytes(const uint8_t* first, ptrdiff_t rowStride, int32_t width, float* samples);
// The same from 16-bit rows (row l at first + l × rowStride samples) into a
// block of ResampleRowBlock(double()) rows.
int32_t WidenBlockOfWords(const uint16_t* first, ptrdiff_t rowStride, int32_t width, double* samples);
// The same for the integer passes' blocks (IntegerRowBlock() rows).
int32_t WidenBlockOfBytes(const uint8_t* first, ptrdiff_t rowStride, int32_t width, int32_t* samples);
size_t ResampleRowBlock(double);
void ResampleAlongRows(const float* samples, int32_t rowCount, int32_t outputs, const int32_t* start,
                       const float* weights, const uint8_t* repeats, int32_t taps, float* out,
                       size_t outStride);
void ResampleAlongRows(const double* samples, int32_t rowCount, int32_t outputs, const int32_t* start,
                       const double* weights, const uint8_t* repeats, int32_t taps, double* out,
                       size_t outStride);

// Second pass of the floating-point resampler for one destination row:
// sum[c] = Σ_k rows[k × rowStride + c] × weights[k], summed from 0 in
// increasing k, then floor(double(sum) + 0.5) held to [lo, hi] (a NaN gives
// lo) and stored in `out` (samples one after the other, 8-bit from float
// sums, 16-bit from double sums; `out` need not be aligned).
void ResampleAcrossRows(const float* rows, size_t rowStride, int32_t columns, const float* weights,
                        int32_t taps, double lo, double hi, uint8_t* out);
void ResampleAcrossRows(const double* rows, size_t rowStride, int32_t columns, const double* weights,
                        int32_t taps, double lo, double hi, uint8_t* out);

// First pass of the fixed-point resampler, 8-bit samples widened to int32
// (`row` padded as above):
// out[m] = (Σ_k row[start[m] + k] × weights[k × outputs + m] + 2^(bits−1))
// >> bits, the sum in 32 bits, the result narrowed to int16 (the copier's
// windows keep it well inside).
void IntegerAlongRow(const int32_t* row, int32_t outputs, const int32_t* start, const int32_t* weightsByTap,
                     int32_t taps, int32_t bits, int16_t* out);

// The same over a block of IntegerRowBlock() rows at once, lanes across the
// rows (as ResampleAlongRows), for windows too wide for one vector; weights
// position by position (the padded table, widened to int32 so that each is
// one broadcast).
size_t IntegerRowBlock();
void IntegerAlongRows(const int32_t* samples, int32_t rowCount, int32_t outputs, const int32_t* start,
                      const int32_t* weights, const uint8_t* repeats, int32_t taps, int32_t bits,
                      int16_t* out, size_t outStride);

// Second pass of the fixed-point resampler, 8-bit samples: sum[c] = Σ_k
// rows[k × rowStride + c] × weights[k] in 32 bits, rounded by `bits`, held
// to [lo, hi] and stored as bytes.
void IntegerAcrossRows(const int16_t* rows, size_t rowStride, int32_t columns, const int16_t* weights,
                       int32_t taps, int32_t bits, int32_t lo, int32_t hi, uint8_t* out);

// The fixed-point passes for 16-bit samples, whose caller has checked that
// every sum (and the rounding bias) stays inside 32 bits: int32 weights, the
// first pass's results kept in int32, the second's held to [lo, hi] as
// 16-bit samples. Otherwise as the 8-bit ones.
void IntegerAlongRows(const int32_t* samples, int32_t rowCount, int32_t outputs, const int32_t* start,
                      const int32_t* weights, const uint8_t* repeats, int32_t taps, int32_t bits,
                      int32_t* out, size_t outStride);
void IntegerAcrossRows(const int32_t* rows, size_t rowStride, int32_t columns, const int32_t* weights,
                       int32_t taps, int32_t bits, int32_t lo, int32_t hi, uint16_t* out);
// Fills a block of IntegerRowBlock() rows of 16-bit samples (row l at first
// + l × rowStride samples) where the processor has a fast way: returns the
// columns done; the caller widens the rest.
int32_t WidenBlockOfWords(const uint16_t* first, ptrdiff_t rowStride, int32_t width, int32_t* samples);

} // namespace stng::kernels
