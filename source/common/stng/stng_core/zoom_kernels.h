#pragma once
// Vector versions of the fractal zoom's hot loops (zoom.cpp), chosen at run
// time for the processor (simd_dispatch.h). Each computes exactly what the
// core's portable loop computes, so the results are the same bytes; the core
// calls these only when the portable loops are not forced.

#include <cstddef>
#include <cstdint>

namespace stng::kernels {

// ---------------------------------------------------------------------------
// Candidate scores of one range block, for every domain position of its
// search window at once.
//
// The portable search scores the candidates one by one in ring order and
// drops each as soon as its running score passes the best; that makes its
// branches unpredictable and leaves no room for vectors. Here every position
// of the window's rows is scored in full, lanes running along a row of
// positions (contiguous in the working images), and the caller picks the best
// candidate in ring order from the table. The scores are the same integers,
// so the choice is the same.
//
// The window covers dy = kZoomWindowTop .. kZoomWindowTop + kZoomWindowRows - 1
// and, per row, the positions rows[r].first .. rows[r].first + rows[r].count
// - 1 (dx). score(dy, dx) lands in scores[(dy - kZoomWindowTop) *
// kZoomWindowStride + dx - kZoomWindowLeft]; entries of a row past its count
// (up to the vector length) may be written with scores of positions the
// caller never reads.
//
// Memory: S and M point at the working images' sample of the range block's
// top-left (i, j), rows `stride` samples apart; every position of the
// window must lie inside [0, R-8] x [0, C-8], and the kernels may read up to
// 15 samples past a row's last position (which lands in the next row, never
// past the last row of S or M for such a window).
// ---------------------------------------------------------------------------
inline constexpr int kZoomWindowTop = -8;
inline constexpr int kZoomWindowRows = 16;
inline constexpr int kZoomWindowLeft = -7;
inline constexpr int kZoomWindowStride = 32;

struct ZoomWindowRow {
    int8_t first; // dx of the row's first position
    int8_t count; // positions in the row, 0 .. 16
};

// range[r * 4 + c] = s[i + r][j + c] - m, the range block less its mean.
// score = Σ of the weighted squared differences (range - (S - M)) of the
// block pass, in 32 bits for 8-bit samples.
void ZoomWindowScores(const uint8_t* S, const uint8_t* M, ptrdiff_t stride, const int32_t* range,
                      const ZoomWindowRow* rows, int32_t* scores);
// 16-bit samples: every square, pair and sum is an integer below 2^40, held
// exactly in a double.
void ZoomWindowScores(const uint16_t* S, const uint16_t* M, ptrdiff_t stride, const int32_t* range,
                      const ZoomWindowRow* rows, double* scores);

// The portable loops of the same, for the tests.
void ZoomWindowScoresPortable(const uint8_t* S, const uint8_t* M, ptrdiff_t stride, const int32_t* range,
                              const ZoomWindowRow* rows, int32_t* scores);
void ZoomWindowScoresPortable(const uint16_t* S, const uint16_t* M, ptrdiff_t stride, const int32_t* range,
                              const ZoomWindowRow* rows, double* scores);

} // namespace stng::kernels
