#pragma once
// Vector versions of the fractal zoom's hot loops (zoom.cpp), chosen at run
// time for the processor (simd_dispatch.h). Each computes exactly what the
// core's portable loop computes, so the results are the same bytes; the core
// calls these only when the portable loops are not forced.

#include <cstddef>
#include <cstdint>

namespace stng::kernels {

// ---------------------------------------------------------------------------
// The search of one range block over every domain position of its window
// at once.
//
// The portable search scores the candidates one by one in ring order and
// drops each as soon as its running score passes the best; that makes its
// branches unpredictable and leaves no room for vectors. Here every position
// of the window's rows is scored in full, lanes running along a row of
// positions (contiguous in the working images), and each score is keyed with
// the candidate's place in ring order so that one minimum picks the same
// candidate as the portable search.
//
// The window covers dy = kZoomWindowTop .. kZoomWindowTop + kZoomWindowRows - 1
// and, per row, the positions rows[r].first .. rows[r].first + rows[r].count
// - 1 (dx). The position (dy, dx) is the cell (dy - kZoomWindowTop) *
// kZoomWindowStride + dx - kZoomWindowLeft of the rank table; the kernels may
// score up to 15 cells past a row's count, whose ranks must be -1.
//
// Rows may be cut to the positions inside the image (near its edges): every
// position of the rows must lie inside [0, R-8] x [0, C-8].
//
// Memory: S, M and P point at the working images' sample of the range block's
// top-left (i, j), rows `stride` samples apart (R x C images, stride C,
// C > 16). The kernels may read up to 15 samples past a row's last position:
// that lands in a later row of the same image, never past its last row. When
// the rows are the whole window (every candidate inside the image, so i >= 8
// and j >= 7), the 8-bit kernel also reads up to 16 samples before the first
// position of rows dy >= -7: that lands in the row above, inside the image;
// on AVX-512, with rows of at least 32 samples, it reads instead up to 31
// samples past the first position of rows dy >= -7 (of its domain blocks'
// rows too): that lands at most in the next row, inside the image. Cut
// windows read only their candidates' samples there.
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
// The score of a position is the weighted sum of the squared differences
// (range - (S - M)) of the block pass, plus P at the position when P is not
// null. ranks[cell] is the candidate's place in ring order (0 .. 127) for
// the cells of candidates and -1 for any other cell of the table.
//
// Returns score * 128 + rank of the best candidate: the smallest score, the
// earliest in ring order among equal ones (what the portable search keeps);
// -1 when the rows hold no candidate.
int64_t ZoomSearchWindow(const uint8_t* S, const uint8_t* M, const uint16_t* P, ptrdiff_t stride,
                         const int32_t* range, const ZoomWindowRow* rows, const int8_t* ranks);
// 16-bit samples: every square, pair, sum and key is an integer below 2^46,
// held exactly in doubles.
int64_t ZoomSearchWindow(const uint16_t* S, const uint16_t* M, const uint32_t* P, ptrdiff_t stride,
                         const int32_t* range, const ZoomWindowRow* rows, const int8_t* ranks);

// The portable loops of the same, for the tests.
int64_t ZoomSearchWindowPortable(const uint8_t* S, const uint8_t* M, const uint16_t* P, ptrdiff_t stride,
                                 const int32_t* range, const ZoomWindowRow* rows, const int8_t* ranks);
int64_t ZoomSearchWindowPortable(const uint16_t* S, const uint16_t* M, const uint32_t* P, ptrdiff_t stride,
                                 const int32_t* range, const ZoomWindowRow* rows, const int8_t* ranks);

// ---------------------------------------------------------------------------
// The last step of a block row: for each source sample of one row (the
// centre samples of its range blocks), its 2x2 output group is either
// interpolated along the local gradient (flat blocks) or corrected against
// the source's gradient and pulled back toward the sample (the refinement of
// textured blocks after their domain copy). Lanes run along the row; the
// back-projection's passes go on while any lane still moves.
// ---------------------------------------------------------------------------
enum : uint8_t {
    kZoomFinishKeep = 0,        // leave the group as it is
    kZoomFinishInterpolate = 1, // flat block: gradient interpolation
    kZoomFinishRefine = 2,      // textured block: refinement of the copy
};

struct ZoomFinishSettings {
    int32_t minValue = 0; // the sample range outputs are clamped to
    int32_t maxValue = 255;
    int32_t gradientShift = 3; // 0 .. 13 for 16-bit samples, 0 .. 16 for 8-bit
    bool gradientCorrection = true;
    bool backProjection = true;
    bool smoothnessZero = true; // else each pass is scaled by smoothFactor
    float smoothFactor = 1.0f;
};

// s points at the row's first sample (its neighbours one row up and down,
// `sourceStride` samples away, and one to the left and right are read); d at
// its output group's top-left, rows `destinationStride` samples apart; the
// group of sample k is d[2k], d[2k + 1] and the same one row down. modes[k]
// says what happens to it.
void ZoomFinishRow(const uint8_t* s, ptrdiff_t sourceStride, uint8_t* d, ptrdiff_t destinationStride,
                   const uint8_t* modes, int32_t count, const ZoomFinishSettings& settings);
void ZoomFinishRow(const uint16_t* s, ptrdiff_t sourceStride, uint16_t* d, ptrdiff_t destinationStride,
                   const uint8_t* modes, int32_t count, const ZoomFinishSettings& settings);

// ---------------------------------------------------------------------------
// One row of the penalty map: for the 8x8 blocks at (y, x), x = 0 .. count - 1,
// P = D * D with D = max(0, raw - down), raw the largest distance of the
// block's samples from its mean M, down that of its halved samples
// S[y + 2k][x + 2l]. s, S and M point at column 0 of row y (s rows
// `sourceStride` apart, S rows `stride` apart); the blocks of the row must lie
// inside the image (count <= C - 7). `scratch` holds 4 * (count + 7) samples.
// ---------------------------------------------------------------------------
void ZoomPenaltyRow(const uint8_t* s, ptrdiff_t sourceStride, const uint8_t* S, const uint8_t* M,
                    ptrdiff_t stride, int32_t count, uint8_t* scratch, uint16_t* penalty);
void ZoomPenaltyRow(const uint16_t* s, ptrdiff_t sourceStride, const uint16_t* S, const uint16_t* M,
                    ptrdiff_t stride, int32_t count, uint16_t* scratch, uint32_t* penalty);

// ---------------------------------------------------------------------------
// Mean and texture measure of the range blocks of one block row: block b is
// s[r][2b .. 2b + 3] for r = 0 .. 3 (rows `sourceStride` apart); mean =
// floor((sum + 8) / 16), measure = floor((sum of (v - mean)^2 + 8) / 16).
// ---------------------------------------------------------------------------
// The 4 x 4 centre of a chosen domain block of 8-bit samples into the
// output: each sample scaled by the contrast factor (rounded, held to 0..255
// in float, as the zoom's contrast table), plus the offset, held to
// minValue..maxValue.
void ZoomContrastCopy(const uint8_t* centre, ptrdiff_t sourceStride, uint8_t* out,
                      ptrdiff_t destinationStride, float factor, int32_t offset, int32_t minValue,
                      int32_t maxValue);

void ZoomBlockStats(const uint8_t* s, ptrdiff_t sourceStride, int32_t blocks, int32_t* means,
                    int32_t* measures);
// 16-bit samples: the measure reaches 2^32, held exactly in a double.
void ZoomBlockStats(const uint16_t* s, ptrdiff_t sourceStride, int32_t blocks, int32_t* means,
                    double* measures);

} // namespace stng::kernels
