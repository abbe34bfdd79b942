/*
 * Moves and corrects image samples: projective warps, radial lens distortion, vignetting, colour
 * fringes and hot pixels. The matrices are row by row and, when used for a warp, lead from an
 * output position back to an input position. Both warps and the distortion go through resample,
 * which picks the sample type by depth, and then resampleDepth, which takes a bicubic sample for
 * each output pixel centre. The other corrections work pixel by pixel in place of resampling. All
 * of them run tile by tile through VXEffectsRenderTiles and read the input while they write the
 * output, so neighbourhood filters see unchanged samples only if the two are separate images.
 */
#include "vx/effects/VXEffectsWarp.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "VXEffectsLocal.h"
#include "vx/core/VXLog.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

VXEffectsHomography VXEffectsHomography::translation(double dx, double dy) {
    return VXEffectsHomography{{1, 0, dx, 0, 1, dy, 0, 0, 1}};
}

// A factor of 0 gives a matrix that inverse refuses.
VXEffectsHomography VXEffectsHomography::scaling(double sx, double sy) {
    return VXEffectsHomography{{sx, 0, 0, 0, sy, 0, 0, 0, 1}};
}

// With 90 degrees the point (1, 0) goes to (0, -1), which is up on screen.
VXEffectsHomography VXEffectsHomography::rotation(double degrees) {
    const double r = degrees * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
    // y points down: a counter-clockwise turn on screen.
    return VXEffectsHomography{{c, s, 0, -s, c, 0, 0, 0, 1}};
}

// The product applies b first and this matrix second: translation(10, 0) * scaling(2, 2) takes x =
// 3 to 16, while the opposite order takes it to 26.
VXEffectsHomography VXEffectsHomography::operator*(const VXEffectsHomography& b) const {
    VXEffectsHomography r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += m[size_t(i * 3 + k)] * b.m[size_t(k * 3 + j)];
            r.m[size_t(i * 3 + j)] = v;
        }
    return r;
}

// Inverts by cofactors over the determinant. All nine entries are worked out before the
// assignment, so out may be this very object.
bool VXEffectsHomography::inverse(VXEffectsHomography* out) const {
    const auto& a = m;
    const double c00 = a[4] * a[8] - a[5] * a[7], c01 = a[5] * a[6] - a[3] * a[8],
                 c02 = a[3] * a[7] - a[4] * a[6];
    const double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
    // The limit is absolute, not relative to the entries: scaling(1e-7, 1e-7) has a determinant of
    // 1e-14 and is refused. On this return out is untouched.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    const double d = 1.0 / det;
    out->m = {c00 * d, (a[2] * a[7] - a[1] * a[8]) * d, (a[1] * a[5] - a[2] * a[4]) * d,
              c01 * d, (a[0] * a[8] - a[2] * a[6]) * d, (a[2] * a[3] - a[0] * a[5]) * d,
              c02 * d, (a[1] * a[6] - a[0] * a[7]) * d, (a[0] * a[4] - a[1] * a[3]) * d};
    return out->isFinite();
}

// The last row gives the divisor that makes the map projective; for an affine matrix it is 1
// everywhere.
bool VXEffectsHomography::map(double x, double y, double* ox, double* oy) const {
    const double w = m[6] * x + m[7] * y + m[8];
    // A divisor near 0 means the point has no finite image; the outputs are then left as they
    // were. The negated test also catches a NaN divisor.
    if (!(std::fabs(w) > 1e-12)) return false;
    *ox = (m[0] * x + m[1] * y + m[2]) / w;
    *oy = (m[3] * x + m[4] * y + m[5]) / w;
    return std::isfinite(*ox) && std::isfinite(*oy);
}

// The comparison is exact, so a matrix that is only nearly the identity does not count:
// rotation(360) fails because its computed sine is not quite 0.
bool VXEffectsHomography::isIdentity() const {
    static const std::array<double, 9> id{1, 0, 0, 0, 1, 0, 0, 0, 1};
    return m == id;
}

bool VXEffectsHomography::isFinite() const {
    for (double v : m)
        if (!std::isfinite(v)) return false;
    return true;
}

// Takes four corners as x, y pairs in order around the outline, in either direction. The quad is
// convex when the turn at each corner has the same sign; a crossed outline mixes signs and is
// refused.
bool VXEffectsQuadIsConvex(const double c[8]) {
    for (int i = 0; i < 8; ++i)
        if (!std::isfinite(c[i])) return false;
    double sign = 0, area = 0;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4, k = (i + 2) % 4;
        const double cross = (c[j * 2] - c[i * 2]) * (c[k * 2 + 1] - c[j * 2 + 1]) -
                             (c[j * 2 + 1] - c[i * 2 + 1]) * (c[k * 2] - c[j * 2]);
        // Two equal corners, or three in one line, give no turn and are refused too.
        if (std::fabs(cross) < 1e-9) return false;
        if (sign == 0) sign = cross > 0 ? 1 : -1;
        if ((cross > 0 ? 1 : -1) != sign) return false;
        area += c[i * 2] * c[j * 2 + 1] - c[j * 2] * c[i * 2 + 1];
    }
    // The sum is the shoelace formula, twice the signed area. The corners (0,0), (1,0), (1,1),
    // (0,1) add up to 2, so a unit square just passes.
    return std::fabs(area) / 2 >= 1.0;
}

// Finds the matrix that takes each corner of `from` to the corner of `to` with the same index, so
// both quads must list their corners in matching order.
bool VXEffectsHomography::fromQuad(const double from[8], const double to[8], VXEffectsHomography* out) {
    if (!VXEffectsQuadIsConvex(from) || !VXEffectsQuadIsConvex(to)) return false;
    // Eight equations in h0 ... h7 (h8 = 1), solved with partial pivoting.
    double a[8][9];
    for (int i = 0; i < 4; ++i) {
        const double x = from[i * 2], y = from[i * 2 + 1], u = to[i * 2], v = to[i * 2 + 1];
        // Comes from u = (h0 x + h1 y + h2) / (h6 x + h7 y + 1) multiplied out, which is linear in
        // the unknowns. The ninth entry is the right-hand side, and r1 does the same for v.
        double r0[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        double r1[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        std::copy(r0, r0 + 9, a[i * 2]);
        std::copy(r1, r1 + 9, a[i * 2 + 1]);
    }
    for (int col = 0; col < 8; ++col) {
        // The swap is needed even for ordinary quads: a first corner at x = 0 puts a zero on the
        // diagonal straight away, and dividing by it would spoil the whole system.
        int pivot = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (std::fabs(a[pivot][col]) < 1e-12) return false;
        std::swap(a[col], a[pivot]);
        // The column is cleared in the rows above the pivot as well as below, so no back
        // substitution is needed: at the end each unknown is one division by its diagonal entry.
        for (int r = 0; r < 8; ++r) {
            if (r == col) continue;
            const double f = a[r][col] / a[col][col];
            for (int k = col; k < 9; ++k)
                a[r][k] -= f * a[col][k];
        }
    }
    for (int i = 0; i < 8; ++i)
        out->m[size_t(i)] = a[i][8] / a[i][i];
    out->m[8] = 1;
    return out->isFinite();
}

namespace {

// Used by the effects when their settings change nothing. The copy covers the output's bounds, at
// the same coordinates in the input.
VXResult copyImage(VXImageRef input, VXImageRef output) {
    const VXRect b = VXImageGetBounds(output);
    const VXResult err = VXImageBlit(input, b, output, b, kVXBlitCopy);
    return err ? VX_LOG_EVENT(err) : kVXNoErr;
}

// Catmull-Rom weights of the four taps around a fraction t.
template <typename F> void cubicWeights(F t, F w[4]) {
    // The weights add up to 1. At t = 0 they are 0, 1, 0, 0, so a point on a sample returns that
    // sample; at t = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625. The negative ones let a sum
    // overshoot the range, hence the clipping afterwards.
    const F t2 = t * t, t3 = t2 * t;
    w[0] = F(-0.5) * t3 + t2 - F(0.5) * t;
    w[1] = F(1.5) * t3 - F(2.5) * t2 + 1;
    w[2] = F(-1.5) * t3 + 2 * t2 + F(0.5) * t;
    w[3] = F(0.5) * t3 - F(0.5) * t2;
}

// A sum of taps clipped to the samples' range and rounded to the nearest
// (halves up, as lround does for these values at least 0).
template <typename T> T roundedSample(double v, double maxv) {
    // Clipping first keeps the rounding within T: at maxv the fraction is 0, so nothing is added
    // and the value cannot wrap. 127.5 gives 127 + 1 = 128.
    const double c = std::clamp(v, 0.0, maxv);
    const int32_t t = int32_t(c);
    return T(t + int32_t(c - double(t) >= 0.5));
}

// The 4 x 4 taps of N planes at the column and row offsets xs and ys with
// their weights, written at `at` of each output plane.
template <typename T, int N>
inline void bicubicTaps(const uint8_t* const* in, uint8_t* const* out, size_t at, const size_t xs[4],
                        const size_t ys[4], const double wx[4], const double wy[4], double maxv) {
    double acc[N] = {};
    for (int j = 0; j < 4; ++j) {
        // A point lying exactly on a row or column has three zero weights that way, so up to 15 of
        // the 16 taps are skipped.
        if (wy[j] == 0) continue;
        double sum[N] = {};
        for (int i = 0; i < 4; ++i) {
            if (wx[i] == 0) continue;
            // Row and column offsets are in bytes and hold for every plane, because each plane has
            // its own base pointer.
            const size_t off = ys[j] + xs[i];
            for (int q = 0; q < N; ++q)
                sum[q] += wx[i] * *reinterpret_cast<const T*>(in[q] + off);
        }
        for (int q = 0; q < N; ++q)
            acc[q] += wy[j] * sum[q];
    }
    for (int q = 0; q < N; ++q)
        *reinterpret_cast<T*>(out[q] + at) = roundedSample<T>(acc[q], maxv);
}

// The 4 x 4 taps of an interleaved pixel of N planes whose whole window
// lies inside the image, in single precision: `row` is the window's top
// left sample, `rowStep` the bytes from one of its rows to the next and w
// the weights of each tap (row by row). Each of the 4 N products is summed
// down the window's rows, then the four columns of each plane are added;
// the order is fixed, so the bytes do not depend on how the loop is built.
template <typename T, int N>
inline void bicubicTapsInside(const uint8_t* row, size_t rowStep, uint8_t* const* out, size_t at,
                              const float w[16], float maxv) {
    // One sum for each sample of a window row: acc[c * N + q] belongs to column c and plane q.
    alignas(16) float acc[4 * N] = {};
#if defined(__SSE2__)
    if constexpr (sizeof(T) == 2) {
        // Four lanes at a time, each lane the sum the portable loop takes.
        const __m128i zero = _mm_setzero_si128();
        __m128 a[N];
        for (int k = 0; k < N; ++k)
            a[k] = _mm_setzero_ps();
        for (int j = 0; j < 4; ++j, row += rowStep) {
            const float* wj = w + j * 4;
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
            // Four pixels of three 16-bit planes take 24 bytes, so only 8 are loaded here; a full
            // 16 would read past the window and possibly past the image. Four planes fill all 32
            // bytes.
            const __m128i hi = N == 3 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 16))
                                      : _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16));
            __m128 v[4] = {
                _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)),
                _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero))};
            if constexpr (N == 3) {
                // Twelve samples lie in three vectors of four, so a pixel's weight crosses vector
                // borders: the first holds the three planes of column 0 and one of column 1.
                const __m128 w0 = _mm_setr_ps(wj[0], wj[0], wj[0], wj[1]);
                const __m128 w1 = _mm_setr_ps(wj[1], wj[1], wj[2], wj[2]);
                const __m128 w2 = _mm_setr_ps(wj[2], wj[3], wj[3], wj[3]);
                a[0] = _mm_add_ps(a[0], _mm_mul_ps(w0, v[0]));
                a[1] = _mm_add_ps(a[1], _mm_mul_ps(w1, v[1]));
                a[2] = _mm_add_ps(a[2], _mm_mul_ps(w2, v[2]));
            } else {
                for (int k = 0; k < 4; ++k)
                    a[k] = _mm_add_ps(a[k], _mm_mul_ps(_mm_set1_ps(wj[k]), v[k]));
            }
        }
        for (int k = 0; k < N; ++k)
            _mm_store_ps(acc + 4 * k, a[k]);
    } else
#endif
    {
        for (int j = 0; j < 4; ++j, row += rowStep) {
            const T* s = reinterpret_cast<const T*>(row);
            // k / N is the window column of sample k: with three planes, k = 7 is plane 1 of
            // column 2.
            for (int k = 0; k < 4 * N; ++k)
                acc[k] += w[j * 4 + k / N] * float(s[k]);
        }
    }
    for (int q = 0; q < N; ++q) {
        // The brackets fix the order of the additions, which matters in floating point, and both
        // branches above end here.
        const float v = ((acc[q] + acc[N + q]) + acc[2 * N + q]) + acc[3 * N + q];
        const float c = std::clamp(v, 0.0f, maxv);
        const int32_t t = int32_t(c);
        *reinterpret_cast<T*>(out[q] + at) = T(t + int32_t(c - float(t) >= 0.5f));
    }
}

// Samples `input` at the point `source` gives each output pixel centre
// (false: no source, the pixel is left uncovered). The samples are reached
// through each plane's first sample and the image's column and row steps,
// not looked up one by one.
template <typename T, typename Source>
VXResult resampleDepth(VXImageRef input, VXImageRef output, const VXEffectsRenderOptions& options,
                       Source& source, bool keepUncovered, const VXEffectsHomography* homography) {
    const int32_t planes = VXImageGetNumPlanes(input);
    const VXRect inB = VXImageGetBounds(input), outB = VXImageGetBounds(output);
    const double maxv = sizeof(T) == 2 ? 65535.0 : 255.0;
    const size_t inCol = VXImageGetColBytes(input), inRow = VXImageGetRowBytes(input);
    const size_t outCol = VXImageGetColBytes(output), outRow = VXImageGetRowBytes(output);
    std::vector<const uint8_t*> inBase(static_cast<size_t>(planes));
    std::vector<uint8_t*> outBase(static_cast<size_t>(planes));
    for (int32_t p = 0; p < planes; ++p) {
        inBase[size_t(p)] = VXImageGetSamplePointer(input, inB.x, inB.y, p);
        outBase[size_t(p)] = VXImageGetSamplePointer(output, outB.x, outB.y, p);
        if (!inBase[size_t(p)] || !outBase[size_t(p)]) return VX_LOG_EVENT(kVXErrInternal);
    }
    // Interleaved three or four planes: a window wholly inside the image is
    // read straight from its top left sample, in single precision (within
    // a level of the double sums the other pixels take).
    bool interleaved = (planes == 3 || planes == 4) && inCol == size_t(planes) * sizeof(T);
    // The planes must also follow one another in plane order. Separate planes, or the same
    // channels stored in another order, take the general path with one pointer for each plane.
    for (int32_t p = 1; p < planes && interleaved; ++p)
        interleaved = inBase[size_t(p)] == inBase[0] + size_t(p) * sizeof(T);
    // A homography's positions and the weights of the windows inside come a
    // run of pixels at a time from the row kernel (the same numbers).
    vxeffects::WarpWindow window{};
    // Without a homography the window stays zeroed and is not used, since no taps are allocated
    // below. The matrix is copied as the row kernel's own plain array.
    if (homography) {
        std::copy(homography->m.begin(), homography->m.end(), window.m);
        window.x = inB.x;
        window.y = inB.y;
        window.width = inB.width;
        window.height = inB.height;
    }
    // The margin is 0 and the second rectangle goes unused: a pixel may draw on any place in the
    // input, which is reached through the base pointers instead.
    return VXEffectsRenderTiles(
        outB, outB, 0, options, [&](const VXRect& tile, const VXRect&, int32_t) -> VXResult {
            // Each tile call owns its taps, so calls share nothing they write to apart from the
            // output, where their pixels differ.
            std::unique_ptr<vxeffects::WarpTaps> taps;
            if (homography && interleaved) taps = std::make_unique<vxeffects::WarpTaps>();
            for (int32_t y = tile.y; y < tile.y + tile.height; ++y)
                for (int32_t x = tile.x; x < tile.x + tile.width; ++x) {
                    // Byte offset from a plane's first sample, the same for all output planes.
                    const size_t at = size_t(y - outB.y) * outRow + size_t(x - outB.x) * outCol;
                    if (taps) {
                        // The taps are refilled whenever a run is used up. As x restarts at tile.x
                        // on each row, k is 0 there too, so positions from the row above are never
                        // reused.
                        const size_t k = size_t(x - tile.x) % vxeffects::WarpTaps::kPixels;
                        if (k == 0)
                            vxeffects::warpTapsRow(window, x, y, size_t(tile.x + tile.width - x), taps.get());
                        // A pixel not marked inside falls through to the general path, which works
                        // out its position again and settles whether it is covered at all.
                        if (taps->inside[k]) {
                            float wxf[4], wyf[4], w2[16];
                            for (int i = 0; i < 4; ++i) {
                                wxf[i] = taps->wx[i][k];
                                wyf[i] = taps->wy[i][k];
                            }
                            // Products of row and column weights, row by row, as bicubicTapsInside
                            // expects them.
                            for (int j = 0; j < 4; ++j)
                                for (int i = 0; i < 4; ++i)
                                    w2[j * 4 + i] = wyf[j] * wxf[i];
                            const uint8_t* row =
                                inBase[0] + size_t(taps->top[k]) * inRow + size_t(taps->left[k]) * inCol;
                            if (planes == 3)
                                bicubicTapsInside<T, 3>(row, inRow, outBase.data(), at, w2, float(maxv));
                            else
                                bicubicTapsInside<T, 4>(row, inRow, outBase.data(), at, w2, float(maxv));
                            continue;
                        }
                    }
                    double u = 0, w = 0;
                    // Positions are continuous: pixel i spans i to i + 1 with its centre at i +
                    // 0.5, on both the output and the input side.
                    const bool ok = source(x + 0.5, y + 0.5, &u, &w);
                    // The far borders count as inside. A point exactly on them takes samples half
                    // a pixel beyond the last centre, which the clamped taps below can serve.
                    const bool inside =
                        ok && u >= inB.x && w >= inB.y && u <= inB.x + inB.width && w <= inB.y + inB.height;
                    if (!inside) {
                        // Either the output keeps what it already holds, or every plane,
                        // transparency included, is set to 0.
                        if (keepUncovered) continue;
                        for (int32_t p = 0; p < planes; ++p)
                            *reinterpret_cast<T*>(outBase[size_t(p)] + at) = 0;
                        continue;
                    }
                    // Turns a position into a sample index, where 0 is the centre of the first
                    // pixel. A point 0.25 into the image gives -0.25; conversion to int would make
                    // that 0, so the correction below takes it to -1 and leaves a fraction of
                    // 0.75.
                    const double sx = u - 0.5 - inB.x, sy = w - 0.5 - inB.y;
                    // The whole part below (sx and sy are at least -0.5 here).
                    const int32_t ix = int32_t(sx) - int32_t(sx < 0 && double(int32_t(sx)) != sx);
                    const int32_t iy = int32_t(sy) - int32_t(sy < 0 && double(int32_t(sy)) != sy);
                    const double fx = double(ix), fy = double(iy);
                    // The four taps run from one before the whole part to two after it. In an
                    // image 10 wide, whole parts 1 to 7 keep them all inside.
                    const int32_t left = ix - 1, top = iy - 1;
                    if (interleaved && left >= 0 && top >= 0 && left + 3 < inB.width &&
                        top + 3 < inB.height) {
                        float wxf[4], wyf[4], w2[16];
                        cubicWeights(float(sx - fx), wxf);
                        cubicWeights(float(sy - fy), wyf);
                        for (int j = 0; j < 4; ++j)
                            for (int i = 0; i < 4; ++i)
                                w2[j * 4 + i] = wyf[j] * wxf[i];
                        const uint8_t* row = inBase[0] + size_t(top) * inRow + size_t(left) * inCol;
                        if (planes == 3)
                            bicubicTapsInside<T, 3>(row, inRow, outBase.data(), at, w2, float(maxv));
                        else
                            bicubicTapsInside<T, 4>(row, inRow, outBase.data(), at, w2, float(maxv));
                        continue;
                    }
                    // Left for windows that overhang the image and for layouts that are not
                    // interleaved.
                    double wx[4], wy[4];
                    cubicWeights(sx - fx, wx);
                    cubicWeights(sy - fy, wy);
                    size_t xs[4], ys[4];
                    for (int k = 0; k < 4; ++k) {
                        // Taps outside repeat the border sample: with a whole part of -1 the
                        // columns -2, -1, 0, 1 become 0, 0, 0, 1.
                        xs[k] = size_t(std::clamp(int32_t(fx) - 1 + k, 0, inB.width - 1)) * inCol;
                        ys[k] = size_t(std::clamp(int32_t(fy) - 1 + k, 0, inB.height - 1)) * inRow;
                    }
                    // Every plane's taps at once (at most four planes: the
                    // sums for each plane in the order one plane alone
                    // takes them, so the bytes are the same either way).
                    for (int32_t p0 = 0; p0 < planes; p0 += 4) {
                        // Planes go in groups of up to four, so five planes take one pass of four
                        // and one of a single plane.
                        const int32_t n = std::min<int32_t>(4, planes - p0);
                        const uint8_t* const* in = inBase.data() + p0;
                        uint8_t* const* out = outBase.data() + p0;
                        switch (n) {
                        case 1:
                            bicubicTaps<T, 1>(in, out, at, xs, ys, wx, wy, maxv);
                            break;
                        case 2:
                            bicubicTaps<T, 2>(in, out, at, xs, ys, wx, wy, maxv);
                            break;
                        case 3:
                            bicubicTaps<T, 3>(in, out, at, xs, ys, wx, wy, maxv);
                            break;
                        default:
                            bicubicTaps<T, 4>(in, out, at, xs, ys, wx, wy, maxv);
                            break;
                        }
                    }
                }
            return kVXNoErr;
        });
}

// When a homography is passed it must describe the same map as `source`: pixels well inside may
// take their positions from the matrix and the others from the functor, and a mismatch would tear
// the picture between them.
template <typename Source>
VXResult resample(VXImageRef input, VXImageRef output, const VXEffectsRenderOptions& options, Source source,
                  bool keepUncovered = false, const VXEffectsHomography* homography = nullptr) {
    if (!input || !output || VXImageGetNumPlanes(input) != VXImageGetNumPlanes(output) ||
        VXImageGetDepth(input) != VXImageGetDepth(output))
        return VX_LOG_EVENT(kVXErrInternal);
    const int32_t depth = VXImageGetDepth(input);
    if (depth == 16)
        return resampleDepth<uint16_t>(input, output, options, source, keepUncovered, homography);
    if (depth == 8) return resampleDepth<uint8_t>(input, output, options, source, keepUncovered, homography);
    return VX_LOG_EVENT(kVXErrInternal);
}

} // namespace

// The map leads from output to input, so a caller holding the forward map has to invert it first.
// Output pixels whose position falls outside the input become 0.
VXResult VXEffectsWarpPerspective(VXImageRef input, VXImageRef output, const VXEffectsHomography& map,
                                  const VXEffectsRenderOptions& options) {
    if (!map.isFinite()) return VX_LOG_EVENT(kVXErrInternal);
    return resample(
        input, output, options,
        [&map](double x, double y, double* u, double* v) { return map.map(x, y, u, v); }, false, &map);
}

// Pixels the input does not cover are left alone, so the output must already hold the picture to
// lay this one over.
VXResult VXEffectsWarpPerspectiveOver(VXImageRef input, VXImageRef output, const VXEffectsHomography& map,
                                      const VXEffectsRenderOptions& options) {
    if (!map.isFinite()) return VX_LOG_EVENT(kVXErrInternal);
    return resample(
        input, output, options,
        [&map](double x, double y, double* u, double* v) { return map.map(x, y, u, v); }, true, &map);
}

// Moves each position along its ray from the image centre by an amount that grows with the square
// of the distance. A non-finite amount counts as 0 and gives a plain copy.
VXResult VXEffectsLensDistortion(VXImageRef input, VXImageRef output, float amount,
                                 const VXEffectsRenderOptions& options) {
    if (!input || !output) return VX_LOG_EVENT(kVXErrInternal);
    const double a = std::isfinite(amount) ? std::clamp(double(amount), -1.0, 1.0) : 0.0;
    if (a == 0) return copyImage(input, output);
    const VXRect b = VXImageGetBounds(input);
    const double cx = b.x + b.width / 2.0, cy = b.y + b.height / 2.0;
    // Half the diagonal, so a corner lies at distance 1 whatever the image's size or shape, and a
    // preview bends like the full picture.
    const double half = std::max(1.0, std::hypot(b.width, b.height) / 2.0);
    const double k = 0.25 * a;
    return resample(input, output, options, [=](double x, double y, double* u, double* v) {
        const double dx = (x - cx) / half, dy = (y - cy) / half;
        // At a corner, amount 1 gives 1.25: the sample comes from a quarter further out, beyond
        // the image, and the corner turns 0. Amount -1 gives 0.75 and stretches the inner picture
        // out to the corners.
        const double f = 1 + k * (dx * dx + dy * dy);
        *u = cx + dx * f * half;
        *v = cy + dy * f * half;
        return true;
    });
}

// Brightens or darkens towards the corners. The gain is applied to values decoded by the curve,
// which are encoded again afterwards; transparency passes through.
VXResult VXEffectsLensVignette(VXImageRef input, VXImageRef output, float amount, float midpoint,
                               const VXEffectsToneCurve& curve, const VXEffectsRenderOptions& options) {
    if (!input || !output || VXImageGetNumPlanes(input) != VXImageGetNumPlanes(output) ||
        VXImageGetDepth(input) != VXImageGetDepth(output))
        return VX_LOG_EVENT(kVXErrInternal);
    const double a = std::isfinite(amount) ? std::clamp(double(amount), -1.0, 1.0) : 0.0;
    if (a == 0) return copyImage(input, output);
    // The distance at which the effect sets in, with the corner at 1: 0.5 for a midpoint of 0, 0.1
    // for 1 and 0.9 for -1.
    const double m = 0.5 - 0.4 * (std::isfinite(midpoint) ? std::clamp(double(midpoint), -1.0, 1.0) : 0.0);
    const int32_t depth = VXImageGetDepth(input);
    const int32_t colour = VXImageGetNumPlanes(input) - (VXImageGetTransparency(input) > 0 ? 1 : 0);
    const int32_t planes = VXImageGetNumPlanes(input);
    const VXRect b = VXImageGetBounds(input), outB = VXImageGetBounds(output);
    const double cx = b.x + b.width / 2.0, cy = b.y + b.height / 2.0;
    const double half = std::max(1.0, std::hypot(b.width, b.height) / 2.0);
    return VXEffectsRenderTiles(
        outB, outB, 0, options, [&](const VXRect& tile, const VXRect&, int32_t) -> VXResult {
            for (int32_t y = tile.y; y < tile.y + tile.height; ++y)
                for (int32_t x = tile.x; x < tile.x + tile.width; ++x) {
                    const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / half;
                    // Runs from 0 at the onset to 1 at the corner, then is smoothed so that
                    // neither end shows a ring. With m = 0.5, a distance of 0.625 gives 0.25 and,
                    // smoothed, 0.15625.
                    double w = std::clamp((r - m) / std::max(1e-6, 1 - m), 0.0, 1.0);
                    w = w * w * (3 - 2 * w);
                    // The amount counts in powers of two: at a corner, 1 doubles the decoded value
                    // and -1 halves it.
                    const float gain = float(std::exp2(a * w));
                    for (int32_t p = 0; p < planes; ++p) {
                        const uint8_t* s = VXImageGetSamplePointer(input, x, y, p);
                        uint8_t* d = VXImageGetSamplePointer(output, x, y, p);
                        if (!s || !d) return VX_LOG_EVENT(kVXErrInternal);
                        // An 8-bit sample times 257 fills the 16-bit range exactly (255 gives
                        // 65535), so one curve serves both depths.
                        const uint16_t code =
                            depth == 16 ? *reinterpret_cast<const uint16_t*>(s) : uint16_t(*s * 257);
                        // Samples the effect does not reach skip the curve and keep their code. At
                        // 8 bits the conversion below undoes the factor 257 exactly, so they come
                        // out unchanged.
                        const uint16_t out = p < colour && w > 0
                                                 ? curve.encode(std::min(1.0f, curve.decode(code) * gain))
                                                 : code;
                        // Adding 32767, half the divisor, makes the step down to 8 bits round to
                        // the nearest.
                        if (depth == 16)
                            *reinterpret_cast<uint16_t*>(d) = out;
                        else
                            *d = uint8_t((uint32_t(out) * 255u + 32767u) / 65535u);
                    }
                }
            return kVXNoErr;
        });
}

namespace {

// Hue in degrees (0 ... 360) and saturation (0 ... 1) of linear RGB.
void hueAndSaturation(const float c[3], float* hue, float* sat) {
    const float hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
    const float d = hi - lo;
    *sat = hi > 0 ? d / hi : 0.0f;
    // A grey has no hue, and the divisions below would be by zero.
    if (!(d > 0)) {
        *hue = 0;
        return;
    }
    float h;
    // Adding 6 before the remainder keeps reds that lean to blue from going negative: (1, 0, 0.5)
    // gives -0.5, then 5.5, which is 330 degrees.
    if (hi == c[0])
        h = std::fmod((c[1] - c[2]) / d + 6.0f, 6.0f);
    else if (hi == c[1])
        h = (c[2] - c[0]) / d + 2.0f;
    else
        h = (c[0] - c[1]) / d + 4.0f;
    *hue = 60.0f * h;
}

// 1 inside [lo + 15, hi - 15] degrees, falling to 0 at lo and hi.
float hueBand(float hue, float lo, float hi) {
    // The nearer end decides. In the band 225 to 345, a hue of 232.5 gives 0.5 and 285 gives 1;
    // outside the band the value is negative and clamps to 0. A band must not cross 0 degrees, as
    // the hue is not wrapped here.
    const float w = std::min(hue - lo, hi - hue) / 15.0f;
    return std::clamp(w, 0.0f, 1.0f);
}

} // namespace

// Takes the colour out of purple and green pixels next to strong edges. A pixel's weight is the
// product of edge strength, saturation and hue match, so it is left alone as soon as one of them
// is 0.
VXResult VXEffectsLensDefringe(VXImageRef input, VXImageRef output, float purple, float green, float scale,
                               const VXEffectsToneCurve& curve, const VXEffectsRenderOptions& options) {
    if (!input || !output || VXImageGetNumPlanes(input) != VXImageGetNumPlanes(output) ||
        VXImageGetDepth(input) != VXImageGetDepth(output) ||
        !VXRectContains(VXImageGetBounds(input), VXImageGetBounds(output)))
        return VX_LOG_EVENT(kVXErrInternal);
    const float p = std::isfinite(purple) ? std::clamp(purple, 0.0f, 1.0f) : 0.0f;
    const float g = std::isfinite(green) ? std::clamp(green, 0.0f, 1.0f) : 0.0f;
    const int32_t colour = VXImageGetNumPlanes(input) - (VXImageGetTransparency(input) > 0 ? 1 : 0);
    // Fewer than three colour planes have no hue to judge.
    if ((p == 0 && g == 0) || colour < 3) return copyImage(input, output);
    const int32_t depth = VXImageGetDepth(input);
    const int32_t planes = VXImageGetNumPlanes(input);
    const float s = std::isfinite(scale) && scale > 0 ? scale : 1.0f;
    // The window follows the image's scale, so a reduced preview looks at about the same part of
    // the scene, but it stays at least one pixel each way.
    const int32_t radius = std::max(1, int32_t(std::lround(kVXEffectsDefringeRadius * s)));
    const float* luma = curve.lumaWeights();
    const VXRect inB = VXImageGetBounds(input), outB = VXImageGetBounds(output);
    auto code = [depth](const uint8_t* at) -> uint16_t {
        return depth == 16 ? *reinterpret_cast<const uint16_t*>(at) : uint16_t(*at * 257);
    };
    return VXEffectsRenderTiles(
        outB, inB, radius, options, [&](const VXRect& tile, const VXRect& area, int32_t) -> VXResult {
            // The area's perceptual luminance, then its largest and smallest
            // value over the square window (separable: rows, then columns).
            const int32_t w = area.width, h = area.height;
            // These buffers are indexed from the area's corner, not the tile's. The row pass
            // covers the whole area, since the column pass needs rows above and below the tile.
            std::vector<float> lum(size_t(w) * size_t(h)), rowMax(lum.size()), rowMin(lum.size());
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    float c[3];
                    for (int32_t k = 0; k < 3; ++k) {
                        const uint8_t* at = VXImageGetSamplePointer(input, area.x + x, area.y + y, k);
                        if (!at) return VX_LOG_EVENT(kVXErrInternal);
                        c[k] = curve.decode(code(at));
                    }
                    const float y0 = luma[0] * c[0] + luma[1] * c[1] + luma[2] * c[2];
                    lum[size_t(y) * w + x] = std::cbrt(std::max(0.0f, y0));
                }
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    // Cube roots of values held at 0 or more are never negative, so 0 can start
                    // the maximum; the minimum starts far above any of them.
                    float hi = 0, lo = 1e9f;
                    // The window is cut off at the area's sides. Two passes cost 7 + 7 steps for a
                    // radius of 3 instead of the 49 of the full square.
                    for (int32_t i = std::max(0, x - radius); i <= std::min(w - 1, x + radius); ++i) {
                        hi = std::max(hi, lum[size_t(y) * w + i]);
                        lo = std::min(lo, lum[size_t(y) * w + i]);
                    }
                    rowMax[size_t(y) * w + x] = hi;
                    rowMin[size_t(y) * w + x] = lo;
                }
            for (int32_t y = tile.y; y < tile.y + tile.height; ++y)
                for (int32_t x = tile.x; x < tile.x + tile.width; ++x) {
                    const int32_t ax = x - area.x, ay = y - area.y;
                    float hi = 0, lo = 1e9f;
                    for (int32_t j = std::max(0, ay - radius); j <= std::min(h - 1, ay + radius); ++j) {
                        hi = std::max(hi, rowMax[size_t(j) * w + ax]);
                        lo = std::min(lo, rowMin[size_t(j) * w + ax]);
                    }
                    // An edge: a step in perceptual luminance (its cube
                    // root) of 0.15 begins to count, 0.3 counts fully.
                    const float edge = std::clamp((hi - lo - 0.15f) / 0.15f, 0.0f, 1.0f);
                    uint16_t in[4] = {0, 0, 0, 0};
                    const uint8_t* src[5] = {};
                    uint8_t* dst[5] = {};
                    for (int32_t k = 0; k < planes && k < 5; ++k) {
                        src[k] = VXImageGetSamplePointer(input, x, y, k);
                        dst[k] = VXImageGetSamplePointer(output, x, y, k);
                        if (!src[k] || !dst[k]) return VX_LOG_EVENT(kVXErrInternal);
                    }
                    // c is filled only where there is an edge, and only there can the weight rise
                    // above 0, so the blend below never reads it unset.
                    float weight = 0;
                    float c[3];
                    if (edge > 0) {
                        for (int32_t k = 0; k < 3; ++k) {
                            in[k] = code(src[k]);
                            c[k] = curve.decode(in[k]);
                        }
                        float hue, sat;
                        hueAndSaturation(c, &hue, &sat);
                        // The hue of a near grey is mostly noise, so the effect fades in with
                        // saturation: 0.05 counts half, 0.1 and above in full.
                        const float colourful = std::clamp(sat / 0.1f, 0.0f, 1.0f);
                        // The two bands do not overlap (green ends at 165, purple begins at 225),
                        // so at most one of the terms is above 0.
                        weight = edge * colourful *
                                 std::max(p * hueBand(hue, 225, 345), g * hueBand(hue, 75, 165));
                    }
                    for (int32_t k = 0; k < planes && k < 5; ++k) {
                        // Untouched pixels and the planes after the third are copied as stored,
                        // with no rounding through the curve.
                        if (weight <= 0 || k >= 3) {
                            if (depth == 16)
                                *reinterpret_cast<uint16_t*>(dst[k]) =
                                    *reinterpret_cast<const uint16_t*>(src[k]);
                            else
                                *dst[k] = *src[k];
                            continue;
                        }
                        // Each channel moves towards the pixel's luminance: 0.6 over a luminance
                        // of 0.4 at weight 0.5 becomes 0.5. At weight 1 all three are equal and
                        // the pixel is grey.
                        const float y0 = luma[0] * c[0] + luma[1] * c[1] + luma[2] * c[2];
                        const uint16_t out =
                            curve.encode(std::clamp(c[k] + (y0 - c[k]) * weight, 0.0f, 1.0f));
                        if (depth == 16)
                            *reinterpret_cast<uint16_t*>(dst[k]) = out;
                        else
                            *dst[k] = uint8_t((uint32_t(out) * 255u + 32767u) / 65535u);
                    }
                }
            return kVXNoErr;
        });
}

// Replaces single samples that stand far above their eight neighbours with the neighbours' median.
// Each colour plane is judged alone, so a defect in one channel leaves the others as they are.
VXResult VXEffectsRemoveHotPixels(VXImageRef input, VXImageRef output,
                                  const VXEffectsRenderOptions& options) {
    if (!input || !output || VXImageGetNumPlanes(input) != VXImageGetNumPlanes(output) ||
        VXImageGetDepth(input) != VXImageGetDepth(output) ||
        !VXRectContains(VXImageGetBounds(input), VXImageGetBounds(output)))
        return VX_LOG_EVENT(kVXErrInternal);
    const int32_t depth = VXImageGetDepth(input);
    const int32_t planes = VXImageGetNumPlanes(input);
    const int32_t colour = planes - (VXImageGetTransparency(input) > 0 ? 1 : 0);
    const VXRect inB = VXImageGetBounds(input), outB = VXImageGetBounds(output);
    // An eighth of the range: 31 levels at 8 bits, 8191 at 16.
    const uint32_t range = depth == 16 ? 65535u : 255u, margin = range / 8;
    auto read = [depth](const uint8_t* at) -> uint32_t {
        return depth == 16 ? *reinterpret_cast<const uint16_t*>(at) : *at;
    };
    return VXEffectsRenderTiles(
        outB, inB, 1, options, [&](const VXRect& tile, const VXRect&, int32_t) -> VXResult {
            for (int32_t y = tile.y; y < tile.y + tile.height; ++y)
                for (int32_t x = tile.x; x < tile.x + tile.width; ++x)
                    for (int32_t p = 0; p < planes; ++p) {
                        const uint8_t* src = VXImageGetSamplePointer(input, x, y, p);
                        uint8_t* dst = VXImageGetSamplePointer(output, x, y, p);
                        if (!src || !dst) return VX_LOG_EVENT(kVXErrInternal);
                        // Neighbours too are read from the input, so a sample already replaced
                        // does not influence the next one.
                        uint32_t v = read(src);
                        // Edge pixels have fewer neighbours: they are left alone.
                        if (p < colour && x > inB.x && y > inB.y && x < inB.x + inB.width - 1 &&
                            y < inB.y + inB.height - 1) {
                            uint32_t n[8];
                            int32_t k = 0;
                            for (int32_t dy = -1; dy <= 1; ++dy)
                                for (int32_t dx = -1; dx <= 1; ++dx)
                                    if (dx || dy)
                                        n[k++] = read(VXImageGetSamplePointer(input, x + dx, y + dy, p));
                            // Taken before the partial sort below reorders n. Comparing with the
                            // brightest neighbour spares lines and larger spots: two equally
                            // bright samples side by side protect each other.
                            const uint32_t top = *std::max_element(n, n + 8);
                            if (v > top + margin) {
                                // Puts the fifth smallest at n[4] with the four smaller ones
                                // before it; the largest of those is the fourth. Their mean,
                                // rounded up, is the median of eight: 12 and 13 give 13.
                                std::nth_element(n, n + 4, n + 8);
                                const uint32_t median = (*std::max_element(n, n + 4) + n[4] + 1) / 2;
                                // In bright surroundings the margin alone is not enough. With
                                // neighbours all at 100 and 8 bits, 140 passes the margin but
                                // stays, while 210 becomes 100. Over black the median is 0, and
                                // the margin decides alone.
                                if (v > 2 * median) v = median;
                            }
                        }
                        if (depth == 16)
                            *reinterpret_cast<uint16_t*>(dst) = uint16_t(v);
                        else
                            *dst = uint8_t(v);
                    }
            return kVXNoErr;
        });
}
