/*
 * Turns one image into another through a set of photo looks: colour mixing, black and white,
 * blurs, glow, borders, grain and others. A look's render function first copies its settings and
 * forces them into range, then hands a kernel to one of two drivers: an area driver whose tiles
 * can carry a margin of neighbours for blurs, or a row driver for looks where a pixel depends on
 * itself alone. The drivers read a tile, turn it into three float planes, run the kernel and write
 * the colour back with transparency as read. A look that blurs must ask for a margin at least as
 * wide as its blur, computed from the same radii, or tile borders would show. Working buffers are
 * kept per thread and arrive with old contents, so they are filled before they are read.
 */
#include "vx/effects/VXEffectsCreative.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "VXEffectsLocal.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/effects/VXEffectsWarp.h"

namespace {

// Written as comparisons because std::clamp hands a NaN straight back, and a NaN that reached an
// integer cast further on would be undefined behaviour.
float clamp01(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; // NaN gives 0
}

float luma(float r, float g, float b) {
    return kVXEffectsLuma[0] * r + kVXEffectsLuma[1] * g + kVXEffectsLuma[2] * b;
}

// A fully saturated colour of `hue` (0 ... 1 round the wheel).
void hueColor(float hue, float out[3]) {
    // Dropping the whole turns makes -0.25 and 0.75 the same hue. The hue must be finite, since
    // the integer cast below is undefined for NaN, so callers replace a non-finite hue with 0
    // first.
    float h = hue - std::floor(hue);
    h *= 6.0f;
    // The remainder matters for a tiny negative hue: -1e-9 minus its floor rounds to exactly 1, h
    // becomes 6, and without % 6 the table would be read past its end. It then lands on row 0,
    // which is right for a full turn.
    const int32_t i = int32_t(h) % 6;
    const float f = h - std::floor(h);
    // One row per sixth of the wheel, with one channel at 1, one at 0 and one ramping with f. Hue
    // 0.5 gives h = 3, so row 3 with f = 0, which is (0, 1, 1).
    const float rows[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
    for (int32_t c = 0; c < 3; ++c)
        out[c] = rows[i][c];
}

// Hue in degrees (0 ... 360) and chroma of a colour.
void hueChroma(float r, float g, float b, float* hue, float* chroma) {
    // The largest channel picks the third of the wheel and the difference of the other two gives
    // the place in it. For (0.2, 0.4, 0.8) blue is largest and d = 0.6, so h = 4 + (0.2 - 0.4) /
    // 0.6 = 3.667, or 220 degrees.
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const float d = mx - mn;
    *chroma = d;
    // A near-grey has no usable hue and would divide by almost nothing. Its hue is reported as 0,
    // while chroma keeps its tiny value, so callers should judge by chroma and not by the hue.
    if (d <= 1e-7f) {
        *hue = 0;
        return;
    }
    float h;
    if (mx == r)
        h = (g - b) / d;
    else if (mx == g)
        h = 2.0f + (b - r) / d;
    else
        h = 4.0f + (r - g) / d;
    h *= 60.0f;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -30 and becomes 330. A tiny
    // negative can round to exactly 360, which is why the users that index by sixths take % 6
    // afterwards.
    if (h < 0) h += 360.0f;
    *hue = h;
}

// A smooth S about middle grey: +1 doubles the slope there, -1 halves it.
float sCurve(float v, float k) {
    // Besides being the neutral case, k = 0 would make a zero below and divide 0 by 0.
    if (k == 0) return v;
    const float gain = std::exp2(k);
    // A logistic through (0, 0), (0.5, 0.5), (1, 1) of the gain's slope.
    const float x = v - 0.5f;
    if (k > 0) {
        // Dividing by tanh(a / 4) pins the ends: at v = 0 or 1, x is -0.5 or 0.5, the two tanh
        // values cancel and the result is 0 or 1 again. With k = 1, gain is 2 and a is 4.
        const float a = 4.0f * (gain - 1.0f);
        const float n = std::tanh(a * x * 0.5f) / std::tanh(a * 0.25f) * 0.5f;
        return n + 0.5f;
    }
    // A strength of -k gives the same a as k does (k = 1 and k = -1 both give 4), so this branch
    // undoes the other one for values from 0 to 1. The clamp on t keeps atanh finite when v lies
    // outside that range.
    const float a = 4.0f * (1.0f / gain - 1.0f);
    // The inverse of the S: flatter in the middle.
    const float t = std::clamp(2.0f * x * std::tanh(a * 0.25f), -0.999999f, 0.999999f);
    return std::atanh(t) / (a * 0.5f) + 0.5f;
}

// Local contrast of one plane: v + k (v - blur(v)).
void localContrast(float* plane, int32_t w, int32_t h, double sigma, float k) {
    if (k == 0) return;
    // The blur works in place, so it gets a copy and the plane keeps its sharp values for the
    // difference. A flat region equals its blur and stays as it is; a negative k pulls the plane
    // towards the blur and softens it.
    std::vector<float> blurred(plane, plane + size_t(w) * size_t(h));
    VXEffectsGaussianPlane(blurred.data(), w, h, sigma);
    for (size_t i = 0; i < blurred.size(); ++i)
        plane[i] += k * (plane[i] - blurred[i]);
}

// Adds the colour's offset from its own grey, not the colour itself, so with luma weights that sum
// to 1 the pixel's luma does not move. A neutral tint colour has no offset and changes nothing.
void tint(float amountWeight, const float color[3], float* r, float* g, float* b) {
    const float lc = luma(color[0], color[1], color[2]);
    *r += amountWeight * (color[0] - lc);
    *g += amountWeight * (color[1] - lc);
    *b += amountWeight * (color[2] - lc);
}

// The split toning of black and white and antique on one grey level.
void splitTone(float v, float pivot, float hiliteAmount, const float hilite[3], float shadowAmount,
               const float shadow[3], float keep, float* r, float* g, float* b) {
    // The highlight weight runs from 0 at black through 0.5 at the pivot to 1 at white; the shadow
    // weight is the rest. With pivot 0.25, v = 0.5 gives 0.5 + 0.5 * 0.25 / 0.75 = 0.667. The
    // pivot must lie strictly between 0 and 1 because both sides divide by it; the callers hold it
    // within 0.05 to 0.95.
    const float wh = v < pivot ? 0.5f * v / pivot : 0.5f + 0.5f * (v - pivot) / (1.0f - pivot);
    if (hiliteAmount > 0) tint(hiliteAmount * wh * keep, hilite, r, g, b);
    if (shadowAmount > 0) tint(shadowAmount * (1.0f - wh) * keep, shadow, r, g, b);
}

// The luminance of every pixel of a tile.
std::vector<float> lumaOf(const VXEffectsColorTile& t) {
    // Returns a separate buffer, so a kernel can go on using the luminance from before its changes
    // while it overwrites the planes.
    const size_t n = t.count();
    std::vector<float> y(n);
    const float *r = t.plane(0), *g = t.plane(1), *b = t.plane(2);
    for (size_t i = 0; i < n; ++i)
        y[i] = luma(r[i], g[i], b[i]);
    return y;
}

// A glow (three planes of the tile's size) laid over the tile by a blend
// mode at `amount`; `reverse` swaps layer and base.
void blendOver(VXEffectsColorTile* t, const std::vector<float>& glow, int32_t mode, bool reverse,
               float amount) {
    // The glow holds its planes end to end, n values each, so plane c of pixel i sits at c * n +
    // i.
    const size_t n = t->count();
    for (size_t i = 0; i < n; ++i) {
        double base[3], top[3], out[3];
        for (int32_t c = 0; c < 3; ++c) {
            // Both layers are brought into 0 to 1 before the blend. The mix below starts from this
            // clamped base, so values outside the range are lost even when amount is 0.
            base[c] = clamp01(t->plane(c)[i]);
            top[c] = clamp01(glow[size_t(c) * n + i]);
        }
        // Swapping changes only which picture the blend mode treats as the lower layer. The result
        // is still mixed in from the tile's own pixel by amount.
        if (reverse)
            VXEffectsBlendPixel(mode, top, base, out);
        else
            VXEffectsBlendPixel(mode, base, top, out);
        for (int32_t c = 0; c < 3; ++c)
            t->plane(c)[i] = float(base[c] + double(amount) * (out[c] - base[c]));
    }
}

// Counts capacity and not size, because capacity is the memory a pooled buffer goes on holding.
template <typename X> size_t bytesOf(const std::vector<X>& v) {
    return v.capacity() * sizeof(X);
}
size_t bytesOf(const VXEffectsColorTile& t) {
    return bytesOf(t.planes);
}

// Buffers a thread reuses from tile to tile, so that tiles neither
// allocate nor fault in fresh pages; a render nested inside a tile takes
// buffers of its own. Only buffers of moderate size are kept.
template <typename V> class PooledBuffer {
public:
    // Takes the buffer returned last, or starts empty when the pool has none. The contents are
    // those of an earlier use, and resize does not clear elements that already exist, so a user
    // must write each element before reading it or use assign.
    PooledBuffer() {
        std::vector<V>& pool = poolOf();
        if (!pool.empty()) {
            mValue = std::move(pool.back());
            pool.pop_back();
        }
    }
    // Copying is switched off so that a borrowed buffer has one holder and goes back to the pool
    // once.
    PooledBuffer(const PooledBuffer&) = delete;
    PooledBuffer& operator=(const PooledBuffer&) = delete;
    ~PooledBuffer() {
        std::vector<V>& pool = poolOf();
        // At most four buffers stay per thread and element type, none above 8 MiB. A buffer beyond
        // either limit is freed here, so one huge tile does not pin its memory for the life of the
        // thread.
        if (pool.size() < 4 && bytesOf(mValue) <= (size_t(8) << 20)) pool.push_back(std::move(mValue));
    }
    V& operator*() { return mValue; }
    V* operator->() { return &mValue; }

private:
    static std::vector<V>& poolOf() {
        // Thread-local, so taking and returning need no lock. It also means a buffer should be
        // destroyed on the thread that created it, which holds for the local variables used here.
        thread_local std::vector<V> pool;
        return pool;
    }
    V mValue;
};

// One encoded level of a sample (0 ... 1, NaN as 0) in the image's levels,
// rounded half up exactly as std::lround does for these values.
template <typename T> inline T toLevel(float v, float full) {
    // The half is added in double on purpose. A scaled value of 0.49999997 plus 0.5 rounds to 1 in
    // float and would become level 1, while in double it stays below 1 and gives 0. For 8 bits,
    // 0.5 scales to 127.5 and becomes 128.
    return T(int32_t(double(clamp01(v) * full) + 0.5));
}

// `n` pixels of interleaved samples (`planes` a pixel, `colour` of them
// colour planes) to three rows of encoded samples and back.
template <typename T>
void readPixels(const T* s, size_t n, int32_t planes, int32_t colour, float full, float* r, float* g,
                float* b) {
    // Three or four samples a pixel go to the row helper. The plain loops below serve the other
    // layouts, and samples after the third are not turned into floats there.
    if (colour >= 3 && (planes == 3 || planes == 4)) {
        vxeffects::readRGBRow(s, n, planes, r, g, b);
    } else if (colour >= 3) {
        for (size_t i = 0; i < n; ++i) {
            const T* p = s + i * size_t(planes);
            r[i] = float(p[0]) / full;
            g[i] = float(p[1]) / full;
            b[i] = float(p[2]) / full;
        }
    } else {
        // With fewer than three colour planes the first sample is copied into all three rows, so
        // the kernels can treat a grey image as a neutral colour one.
        for (size_t i = 0; i < n; ++i)
            r[i] = g[i] = b[i] = float(s[i * size_t(planes)]) / full;
    }
}

// In the loops below only colour samples are stored. The other samples of d are left as they are,
// so the caller must have the pixels read from the input in d beforehand.
template <typename T>
void writePixels(const float* r, const float* g, const float* b, size_t n, int32_t planes, int32_t colour,
                 float full, T* d) {
    if (colour >= 3 && (planes == 3 || planes == 4)) {
        vxeffects::writeRGBRow(r, g, b, n, planes, d);
    } else if (colour >= 3) {
        for (size_t i = 0; i < n; ++i) {
            T* p = d + i * size_t(planes);
            p[0] = toLevel<T>(r[i], full);
            p[1] = toLevel<T>(g[i], full);
            p[2] = toLevel<T>(b[i], full);
        }
    } else if (colour >= 1) {
        // A grey image gets the luma of the three rows in its first sample, so a tint that leaves
        // luma alone does not show there. An image without colour planes is left untouched.
        for (size_t i = 0; i < n; ++i)
            d[i * size_t(planes)] = toLevel<T>(luma(r[i], g[i], b[i]), full);
    }
}

// The area driver. `margin` is the number of pixels round a tile that the kernel needs to see; the
// kernel may change the whole area, but only the tile's own part is written out.
template <typename T>
VXResult renderAreas(VXImageRef input, VXImageRef output, int32_t margin,
                     const VXEffectsRenderOptions& options, const VXEffectsAreaKernel& kernel, float full) {
    const int32_t planes = VXImageGetNumPlanes(input);
    // Transparency, when present, counts as one plane on top of the colour and is taken to come
    // last, since the readers and writers start from sample 0.
    const int32_t colour = planes - (VXImageGetTransparency(input) > 0 ? 1 : 0);
    const VXRect inB = VXImageGetBounds(input), outB = VXImageGetBounds(output);
    // The callback can run on several threads at once and captures by reference. A kernel must
    // therefore treat what it captured as read-only, or keep data apart by the worker number.
    return VXEffectsRenderTiles(
        outB, inB, margin, options, [&](const VXRect& tile, const VXRect& area, int32_t worker) -> VXResult {
            // Kernels allocate vectors of their own. Catching bad_alloc here turns a failed
            // allocation inside them into an error code, too, so the exception does not leave the
            // callback.
            try {
                PooledBuffer<std::vector<T>> s;
                s->resize(size_t(area.width) * size_t(area.height) * size_t(planes));
                if (VXResult err = VXImageRead2(input, area, 0, planes - 1, s->data(), 0, 0))
                    return VX_LOG_EVENT(err);
                PooledBuffer<VXEffectsColorTile> t;
                // Set before count() is asked, because a pooled tile still carries the rectangle
                // of its last use. The rectangle stays in image coordinates, which kernels rely on
                // to place grain, borders and blur centres.
                t->rect = area;
                t->planes.resize(3 * t->count());
                readPixels(s->data(), t->count(), planes, colour, full, t->plane(0), t->plane(1),
                           t->plane(2));
                // A kernel's error is passed on without a log entry and ends the tile before
                // anything of it is written.
                if (VXResult err = kernel(tile, &*t, worker)) return err;
                // The tile's part of the area, written over the samples read
                // (transparency stays as read), then out.
                PooledBuffer<std::vector<T>> out;
                out->resize(size_t(tile.width) * size_t(tile.height) * size_t(planes));
                for (int32_t y = 0; y < tile.height; ++y) {
                    // Index of the row's first tile pixel inside the wider area. With a tile at x
                    // = 256, an area at x = 250 that is 268 wide, and the same top, row 0 starts
                    // at 6 and row 1 at 274.
                    const size_t from =
                        size_t(y + tile.y - area.y) * size_t(area.width) + size_t(tile.x - area.x);
                    T* dst = out->data() + size_t(y) * size_t(tile.width) * size_t(planes);
                    // Must come before writePixels: the copy brings in transparency and further
                    // planes, then the colour goes over it. In the other order the input's colour
                    // would replace the result.
                    std::copy_n(s->data() + from * size_t(planes), size_t(tile.width) * size_t(planes), dst);
                    writePixels(t->plane(0) + from, t->plane(1) + from, t->plane(2) + from,
                                size_t(tile.width), planes, colour, full, dst);
                }
                if (VXResult err = VXImageWrite2(output, tile, 0, planes - 1, out->data(), 0, 0))
                    return VX_LOG_EVENT(err);
            } catch (const std::bad_alloc&) {
                return VX_LOG_EVENT(kVXErrNoMemory);
            }
            return kVXNoErr;
        });
}

// A per-pixel look, row by row: a tile's samples are read once, each row
// goes through the kernel in small buffers that stay in the cache, and the
// results go back over the samples read.
template <typename T>
VXResult renderPixels(VXImageRef input, VXImageRef output, const VXEffectsRenderOptions& options,
                      const VXEffectsPixelKernel& kernel, float full) {
    // Uses the same plane split as renderAreas, but no margin and no second sample buffer: a row
    // is read, changed and put back in place.
    const int32_t planes = VXImageGetNumPlanes(input);
    const int32_t colour = planes - (VXImageGetTransparency(input) > 0 ? 1 : 0);
    const VXRect inB = VXImageGetBounds(input), outB = VXImageGetBounds(output);
    return VXEffectsRenderTiles(
        outB, inB, 0, options, [&](const VXRect& tile, const VXRect&, int32_t) -> VXResult {
            try {
                PooledBuffer<std::vector<T>> s;
                s->resize(size_t(tile.width) * size_t(tile.height) * size_t(planes));
                if (VXResult err = VXImageRead2(input, tile, 0, planes - 1, s->data(), 0, 0))
                    return VX_LOG_EVENT(err);
                PooledBuffer<std::vector<float>> rows;
                // The three colour rows share one buffer of 3 * n floats, with g starting at n and
                // b at 2 * n.
                const size_t n = size_t(tile.width);
                rows->resize(3 * n);
                float *r = rows->data(), *g = r + n, *b = g + n;
                for (int32_t y = 0; y < tile.height; ++y) {
                    T* row = s->data() + size_t(y) * n * size_t(planes);
                    readPixels(row, n, planes, colour, full, r, g, b);
                    // The kernel gets a row and its length but no position, so a look that depends
                    // on where a pixel lies belongs to the area driver instead.
                    kernel(r, g, b, n);
                    writePixels(r, g, b, n, planes, colour, full, row);
                }
                if (VXResult err = VXImageWrite2(output, tile, 0, planes - 1, s->data(), 0, 0))
                    return VX_LOG_EVENT(err);
            } catch (const std::bad_alloc&) {
                return VX_LOG_EVENT(kVXErrNoMemory);
            }
            return kVXNoErr;
        });
}

} // namespace

// Entry for looks that need neighbours or positions. It checks the pair of images and picks the
// sample type and full-scale value by depth.
VXResult VXEffectsRenderColorAreas(VXImageRef input, VXImageRef output, int32_t margin,
                                   const VXEffectsRenderOptions& options, const VXEffectsAreaKernel& kernel) {
    // The depths must agree because one sample type serves both the read and the write.
    if (!kernel || !vxeffects::renderPairFits(input, output) ||
        VXImageGetDepth(input) != VXImageGetDepth(output))
        return VX_LOG_EVENT(kVXErrInternal);
    const int32_t depth = VXImageGetDepth(input);
    // The full-scale value is the largest level of the depth, so it maps to 1.0 and back to
    // itself. Depths other than 8 and 16 end in an error, with nothing rendered.
    if (depth == 16) return renderAreas<uint16_t>(input, output, margin, options, kernel, 65535.0f);
    if (depth == 8) return renderAreas<uint8_t>(input, output, margin, options, kernel, 255.0f);
    return VX_LOG_EVENT(kVXErrInternal);
}

// Entry for looks where a pixel depends on its own colour alone. It takes the same checks and the
// same two depths as the area entry, and the kernel works in place on three rows.
VXResult VXEffectsRenderColorPixels(VXImageRef input, VXImageRef output,
                                    const VXEffectsRenderOptions& options,
                                    const VXEffectsPixelKernel& kernel) {
    if (!kernel || !vxeffects::renderPairFits(input, output) ||
        VXImageGetDepth(input) != VXImageGetDepth(output))
        return VX_LOG_EVENT(kVXErrInternal);
    const int32_t depth = VXImageGetDepth(input);
    if (depth == 16) return renderPixels<uint16_t>(input, output, options, kernel, 65535.0f);
    if (depth == 8) return renderPixels<uint8_t>(input, output, options, kernel, 255.0f);
    return VX_LOG_EVENT(kVXErrInternal);
}

namespace {
// Every sample through the three channels' tables (transparency as read).
template <typename T>
VXResult renderThroughTables(VXImageRef input, VXImageRef output, const VXEffectsRenderOptions& options,
                             const std::vector<T> tables[3]) {
    // A sample is used directly as an index, so a table needs an entry for each value T can hold:
    // 256 for 8 bits, 65536 for 16. With that, no bounds check is needed.
    const int32_t planes = VXImageGetNumPlanes(input);
    const VXRect inB = VXImageGetBounds(input), outB = VXImageGetBounds(output);
    const T *r = tables[0].data(), *g = tables[1].data(), *b = tables[2].data();
    // Interleaved samples are looked up from the input's rows straight into
    // the output's, with no copy of the tile on either side.
    const auto interleaved = [planes](VXImageRef image, int32_t x, int32_t y) {
        const uint8_t* base = VXImageGetSamplePointer(image, x, y, 0);
        // The fast path holds only if a pixel's samples lie side by side with no gap. A missing
        // pointer, a wider pixel step or planes stored apart send the image down the slower path,
        // which reads and writes through the image calls.
        if (!base || VXImageGetColBytes(image) != size_t(planes) * sizeof(T)) return false;
        for (int32_t p = 1; p < planes; ++p)
            if (VXImageGetSamplePointer(image, x, y, p) != base + size_t(p) * sizeof(T)) return false;
        return true;
    };
    if (interleaved(input, outB.x, outB.y) && interleaved(output, outB.x, outB.y)) {
        // The two images may have different row lengths in bytes, so each keeps its own step. Both
        // base pointers are taken at the output's top left corner, which lets one pair of offsets
        // serve both.
        const size_t inRow = VXImageGetRowBytes(input), outRow = VXImageGetRowBytes(output);
        const uint8_t* inBase = VXImageGetSamplePointer(input, outB.x, outB.y, 0);
        uint8_t* outBase = VXImageGetSamplePointer(output, outB.x, outB.y, 0);
        const size_t pixel = size_t(planes) * sizeof(T);
        return VXEffectsRenderTiles(
            outB, inB, 0, options, [&](const VXRect& tile, const VXRect&, int32_t) -> VXResult {
                // Locals, so a byte store cannot make the tables' addresses reload.
                const T *rt = r, *gt = g, *bt = b;
                const int32_t width = tile.width;
                // Offsets are relative to that corner and not to the image origin, because the
                // base pointers already include it.
                const size_t dx = size_t(tile.x - outB.x) * pixel;
                for (int32_t y = tile.y; y < tile.y + tile.height; ++y) {
                    const size_t dy = size_t(y - outB.y);
                    const T* in = reinterpret_cast<const T*>(inBase + dy * inRow + dx);
                    T* out = reinterpret_cast<T*>(outBase + dy * outRow + dx);
                    if (planes == 3) {
                        int32_t i = 0;
                        // The word path needs one byte per sample and the lowest address in the
                        // lowest bits. Under any other condition the branch is left out at compile
                        // time and the plain loop takes the whole row.
                        if constexpr (sizeof(T) == 1 && std::endian::native == std::endian::little) {
                            // Four pixels are three words: each word's bytes are
                            // looked up and stored again as one word.
                            const T* t[3] = {rt, gt, bt};
                            // In memory order the words hold R0 G0 B0 R1, then G1 B1 R2 G2, then
                            // B2 R3 G3 B3. Word k therefore starts with channel k, and its fourth
                            // byte is of that channel again.
                            for (; i + 4 <= width; i += 4, in += 12, out += 12) {
                                uint32_t word[3];
                                // memcpy is used because a row need not be aligned for 32-bit
                                // access. All twelve bytes are in hand before any are stored, so
                                // input and output may share the same pixels.
                                std::memcpy(word, in, 12);
                                for (int32_t k = 0; k < 3; ++k) {
                                    const uint32_t v = word[k];
                                    const int32_t c = k; // the channel of the word's first byte
                                    word[k] = uint32_t(t[c][v & 0xff]) |
                                              uint32_t(t[(c + 1) % 3][(v >> 8) & 0xff]) << 8 |
                                              uint32_t(t[(c + 2) % 3][(v >> 16) & 0xff]) << 16 |
                                              uint32_t(t[c][v >> 24]) << 24;
                                }
                                std::memcpy(out, word, 12);
                            }
                        }
                        // Finishes what the groups of four left over, or does the whole row when
                        // the word path is absent. A width of 10 leaves the last two pixels here.
                        for (; i < width; ++i, in += 3, out += 3) {
                            // All three lookups come before the first store, so the loop still
                            // works when in and out point to the same pixel.
                            const T x0 = rt[in[0]], x1 = gt[in[1]], x2 = bt[in[2]];
                            out[0] = x0;
                            out[1] = x1;
                            out[2] = x2;
                        }
                    } else {
                        for (int32_t i = 0; i < width; ++i, in += planes, out += planes) {
                            const T x0 = rt[in[0]], x1 = gt[in[1]], x2 = bt[in[2]];
                            // Samples from the fourth on are copied unchanged. They have to be
                            // carried over here because the output's own memory is not filled from
                            // the input beforehand.
                            for (int32_t p = 3; p < planes; ++p)
                                out[p] = in[p];
                            out[0] = x0;
                            out[1] = x1;
                            out[2] = x2;
                        }
                    }
                }
                return kVXNoErr;
            });
    }
    return VXEffectsRenderTiles(
        outB, inB, 0, options, [&](const VXRect& tile, const VXRect&, int32_t) -> VXResult {
            try {
                PooledBuffer<std::vector<T>> s;
                s->resize(size_t(tile.width) * size_t(tile.height) * size_t(planes));
                if (VXResult err = VXImageRead2(input, tile, 0, planes - 1, s->data(), 0, 0))
                    return VX_LOG_EVENT(err);
                const size_t n = size_t(tile.width) * size_t(tile.height);
                T* p = s->data();
                // Tile rows lie back to back in the buffer, so one run over all pixels is enough.
                // Samples after the third stay as read and go out again with the rest.
                for (size_t i = 0; i < n; ++i, p += planes) {
                    p[0] = r[p[0]];
                    p[1] = g[p[1]];
                    p[2] = b[p[2]];
                }
                if (VXResult err = VXImageWrite2(output, tile, 0, planes - 1, s->data(), 0, 0))
                    return VX_LOG_EVENT(err);
            } catch (const std::bad_alloc&) {
                return VX_LOG_EVENT(kVXErrNoMemory);
            }
            return kVXNoErr;
        });
}

// The tables: a row of every level in every channel through the kernel on
// the render road itself, so each entry is what that road makes of it.
template <typename T>
VXResult channelTables(int32_t depth, const VXEffectsPixelKernel& kernel, std::vector<T> tables[3]) {
    // Runs the kernel over an image one pixel high that contains each level once, then splits the
    // result into one table per channel.
    const int32_t levels = depth == 16 ? 65536 : 256;
    VXImageRef ramp = nullptr, mapped = nullptr;
    const VXRect bounds{0, 0, levels, 1};
    VXResult err =
        VXImageCreateWithParams2(bounds, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &ramp);
    if (!err)
        err = VXImageCreateWithParams2(bounds, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &mapped);
    std::vector<T> row(size_t(levels) * 3);
    // Pixel i has level i in all three channels, so a single pass fills three tables. This is
    // right only for a kernel that works on each channel by itself; one that mixed channels would
    // be recorded for greys alone.
    for (int32_t i = 0; i < levels; ++i)
        row[size_t(i) * 3] = row[size_t(i) * 3 + 1] = row[size_t(i) * 3 + 2] = T(i);
    if (!err) err = VXImageWrite2(ramp, bounds, 0, 2, row.data(), 0, 0);
    // A single row has little to share out, so this inner render asks for one thread.
    VXEffectsRenderOptions one;
    one.threads = 1;
    if (!err) err = VXEffectsRenderColorPixels(ramp, mapped, one, kernel);
    if (!err) err = VXImageRead2(mapped, bounds, 0, 2, row.data(), 0, 0);
    // Reached after a failure as well, because the steps above are skipped on an error and do not
    // return. Each image is released only if it was created.
    if (ramp) VXImageRelease(ramp);
    if (mapped) VXImageRelease(mapped);
    if (err) return err;
    // Turns the interleaved row into separate tables, with entry i of table c being what the
    // kernel made of level i in channel c.
    for (int32_t c = 0; c < 3; ++c) {
        tables[c].resize(size_t(levels));
        for (int32_t i = 0; i < levels; ++i)
            tables[c][size_t(i)] = row[size_t(i) * 3 + size_t(c)];
    }
    return kVXNoErr;
}
} // namespace

// For kernels that treat the three channels independently of each other and of position. On large
// images the kernel runs once per level and the pixels become lookups; otherwise the call falls
// back to the ordinary pixel driver.
VXResult VXEffectsRenderChannelLevels(VXImageRef input, VXImageRef output,
                                      const VXEffectsRenderOptions& options,
                                      const VXEffectsPixelKernel& kernel) {
    if (!kernel || !vxeffects::renderPairFits(input, output) ||
        VXImageGetDepth(input) != VXImageGetDepth(output))
        return VX_LOG_EVENT(kVXErrInternal);
    const int32_t planes = VXImageGetNumPlanes(input);
    const int32_t colour = planes - (VXImageGetTransparency(input) > 0 ? 1 : 0);
    const int32_t depth = VXImageGetDepth(input);
    // The tables cover exactly three colour planes. Other layouts take the pixel driver, which
    // also reports a depth it cannot handle.
    if (colour != 3 || (depth != 8 && depth != 16))
        return VXEffectsRenderColorPixels(input, output, options, kernel);
    // A small photo costs less through the kernel than the tables do.
    const VXRect outB = VXImageGetBounds(output);
    const int64_t levels = depth == 16 ? 65536 : 256;
    // The switch is at four pixels per level: 1024 pixels for 8 bits, 262144 for 16, so a 16-bit
    // image of 512 x 512 just gets the tables. The product is formed in 64 bits so that a large
    // image cannot overflow it.
    if (int64_t(outB.width) * outB.height < 4 * levels)
        return VXEffectsRenderColorPixels(input, output, options, kernel);
    if (depth == 16) {
        std::vector<uint16_t> tables[3];
        if (VXResult err = channelTables<uint16_t>(16, kernel, tables)) return err;
        return renderThroughTables<uint16_t>(input, output, options, tables);
    }
    std::vector<uint8_t> tables[3];
    if (VXResult err = channelTables<uint8_t>(8, kernel, tables)) return err;
    return renderThroughTables<uint8_t>(input, output, options, tables);
}

// ---- channel mixer -------------------------------------------------------------

bool VXEffectsChannelMixerIsIdentity(const VXEffectsChannelMixer& mixer) {
    // A non-finite entry counts as identity, because the apply step puts the identity's value in
    // its place. The two must stay in agreement, or a mixer reported as identity would still
    // change the picture.
    const VXEffectsChannelMixer id;
    for (int32_t i = 0; i < 12; ++i)
        if (std::isfinite(mixer.m[i]) && mixer.m[i] != id.m[i]) return false;
    return true;
}

void VXEffectsChannelMixerApply(const VXEffectsChannelMixer& mixer, float* r, float* g, float* b, size_t n) {
    const VXEffectsChannelMixer id;
    float m[12];
    // The matrix is three rows of four: the weights of red, green and blue, then a constant. A row
    // of 0.5, 0.5, 0, 0 turns red 0.2 and green 0.6 into 0.4. Non-finite entries fall back to the
    // identity, and the rest are held within -2 to 2.
    for (int32_t i = 0; i < 12; ++i)
        m[i] = std::isfinite(mixer.m[i]) ? std::clamp(mixer.m[i], -2.0f, 2.0f) : id.m[i];
    for (size_t i = 0; i < n; ++i) {
        // All three inputs are saved first, since r[i] is overwritten before g[i] and b[i] are
        // worked out. Results are not clamped and can leave 0 to 1.
        const float x = r[i], y = g[i], z = b[i];
        r[i] = m[0] * x + m[1] * y + m[2] * z + m[3];
        g[i] = m[4] * x + m[5] * y + m[6] * z + m[7];
        b[i] = m[8] * x + m[9] * y + m[10] * z + m[11];
    }
}

// ---- colour models -------------------------------------------------------------------

void VXEffectsConvertColorMode(const float in[3], float out[3], int32_t mode) {
    // Mode 1 goes from hue, saturation and value to red, green and blue, mode 2 goes back, and any
    // other mode copies. Hue is a fraction of a turn on both sides.
    if (mode == 1) {
        const float h = std::isfinite(in[0]) ? in[0] - std::floor(in[0]) : 0.0f;
        const float sat = clamp01(in[1]), value = clamp01(in[2]);
        float pure[3];
        hueColor(h, pure);
        // Saturation moves from white towards the pure hue, then value scales the result. (0.5,
        // 0.5, 0.8) has the pure colour (0, 1, 1) and gives (0.4, 0.8, 0.8), which mode 2 turns
        // back into the same three numbers.
        for (int32_t c = 0; c < 3; ++c)
            out[c] = value * (1.0f - sat + sat * pure[c]);
    } else if (mode == 2) {
        const float r = clamp01(in[0]), g = clamp01(in[1]), b = clamp01(in[2]);
        float hue = 0, chroma = 0;
        hueChroma(r, g, b, &hue, &chroma);
        const float value = std::max({r, g, b});
        out[0] = hue / 360.0f;
        // Saturation is chroma relative to the largest channel. Black has none, so it is given 0
        // instead of a division by zero.
        out[1] = value > 0 ? chroma / value : 0.0f;
        out[2] = value;
    } else {
        std::copy_n(in, 3, out);
    }
}

// ---- colour balance --------------------------------------------------------------

bool VXEffectsColorBalanceIsNeutral(const VXEffectsColorBalance& s) {
    // Hue is not tested, because it has no effect while its amount is 0. Non-finite values count
    // as 0, just as the apply step reads them.
    for (int32_t k = 0; k < 3; ++k)
        if ((std::isfinite(s.amount[k]) && s.amount[k] != 0) ||
            (std::isfinite(s.brightness[k]) && s.brightness[k] != 0))
            return false;
    return true;
}

void VXEffectsColorBalanceApply(const VXEffectsColorBalance& s, float* r, float* g, float* b, size_t n) {
    // Hues become full colours once, before the pixel loop. Index 0 acts on the light tones, 1 on
    // the middle and 2 on the dark, as the weights below decide.
    float color[3][3], amount[3], bright[3];
    for (int32_t k = 0; k < 3; ++k) {
        hueColor(std::isfinite(s.hue[k]) ? s.hue[k] : 0.0f, color[k]);
        amount[k] = std::isfinite(s.amount[k]) ? std::clamp(s.amount[k], 0.0f, 1.0f) : 0.0f;
        bright[k] = std::isfinite(s.brightness[k]) ? std::clamp(s.brightness[k], -1.0f, 1.0f) : 0.0f;
    }
    for (size_t i = 0; i < n; ++i) {
        // The luma is taken once before any of the three ranges acts, so an earlier range does not
        // shift the weights of a later one.
        const float y = clamp01(luma(r[i], g[i], b[i]));
        // The weights sum to 1 at any level, being the expansion of (y + (1 - y)) squared. At y =
        // 0.25 they are 0.0625, 0.375 and 0.5625.
        const float w[3] = {y * y, 2.0f * y * (1.0f - y), (1.0f - y) * (1.0f - y)};
        for (int32_t k = 0; k < 3; ++k) {
            if (w[k] == 0) continue;
            if (amount[k] != 0) tint(amount[k] * w[k], color[k], &r[i], &g[i], &b[i]);
            if (bright[k] != 0) {
                // Half of the setting is the largest shift, so brightness 1 in all three ranges
                // raises a pixel by 0.5 in total. The same amount goes to each channel, which
                // keeps the differences between them.
                const float d = 0.5f * bright[k] * w[k];
                r[i] += d;
                g[i] += d;
                b[i] += d;
            }
        }
    }
}

// ---- black and white ----------------------------------------------------------------

void VXEffectsColorResponseApply(const VXEffectsColorResponse& s, float* r, float* g, float* b, size_t n) {
    // Six responses sit 60 degrees apart on the wheel, starting at red. A hue between two of them
    // takes a blend of both, so smooth colour changes do not turn into steps of grey.
    float resp[6];
    for (int32_t k = 0; k < 6; ++k)
        resp[k] = std::isfinite(s.response[k]) ? std::clamp(s.response[k], -1.0f, 1.0f) : 0.0f;
    for (size_t i = 0; i < n; ++i) {
        float v = luma(r[i], g[i], b[i]);
        float hue, chroma;
        hueChroma(r[i], g[i], b[i], &hue, &chroma);
        if (chroma > 0) {
            const float pos = hue / 60.0f;
            // The neighbour wraps round: hue 330 has pos 5.5 and blends entries 5 and 0 equally.
            // The remainder on a also catches a hue of exactly 360.
            const int32_t a = int32_t(pos) % 6, c = (a + 1) % 6;
            const float f = pos - std::floor(pos);
            // Scaling by chroma leaves greys alone and fades the effect in with colourfulness. A
            // fully saturated colour moves by at most 0.5.
            v += 0.5f * chroma * (resp[a] * (1.0f - f) + resp[c] * f);
        }
        r[i] = g[i] = b[i] = v;
    }
}

void VXEffectsLensFilterApply(float hueDegrees, float* r, float* g, float* b, size_t n) {
    float f[3];
    hueColor((std::isfinite(hueDegrees) ? hueDegrees : 0.0f) / 360.0f, f);
    // Half the light of the other hues passes (a strong but not opaque
    // filter); a neutral keeps its grey.
    for (float& c : f)
        c = 0.5f + 0.5f * c;
    // Dividing by the filter's own luma is what keeps greys: for r = g = b = v the sum is v times
    // that luma, and the two cancel.
    const float norm = 1.0f / luma(f[0], f[1], f[2]);
    for (size_t i = 0; i < n; ++i) {
        const float v = luma(r[i] * f[0], g[i] * f[1], b[i] * f[2]) * norm;
        r[i] = g[i] = b[i] = v;
    }
}

// Picks responses that keep the picture's main hues apart once it is grey. Pixels are sorted into
// six hue classes, and a search then changes the responses of the classes present to widen the
// smallest gap between their greys.
VXEffectsColorResponse VXEffectsAutoColorResponse(const std::vector<float>& rgb) {
    // Mean colour and weight of each hue class.
    double sum[6][3] = {}, weight[6] = {};
    // Samples come as triples. The test on i + 2 drops an incomplete one at the end and makes an
    // empty list end with the default result.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        float hue, chroma;
        hueChroma(rgb[i], rgb[i + 1], rgb[i + 2], &hue, &chroma);
        // Near-greys have an unsteady hue and hardly react to the responses, so they would only
        // blur the class means.
        if (chroma < 0.08f) continue;
        // Rounds to the nearest of the six hues: 40 degrees goes to class 1, and 350 rounds to 6
        // and wraps to class 0.
        const int32_t k = int32_t(std::lround(hue / 60.0f)) % 6;
        for (int32_t c = 0; c < 3; ++c)
            sum[k][c] += rgb[i + size_t(c)];
        weight[k] += 1;
    }
    VXEffectsColorResponse best;
    std::vector<int32_t> present;
    for (int32_t k = 0; k < 6; ++k)
        if (weight[k] > 0) present.push_back(k);
    // With fewer than two classes there is no gap to widen, and the default responses are
    // returned.
    if (present.size() < 2) return best;
    // The grey of class k's mean colour under a response set.
    auto greyOf = [&](const VXEffectsColorResponse& s, int32_t k) {
        // Uses the real apply step on a single pixel, so the search judges the greys that
        // rendering will produce. The division needs a weight above 0, which the list of present
        // classes ensures.
        float r = float(sum[k][0] / weight[k]), g = float(sum[k][1] / weight[k]),
              b = float(sum[k][2] / weight[k]);
        VXEffectsColorResponseApply(s, &r, &g, &b, 1);
        return r;
    };
    // The smallest gap between neighbouring greys, to be made large, while
    // the greys stay inside the range.
    auto score = [&](const VXEffectsColorResponse& s) {
        std::vector<float> greys;
        for (int32_t k : present)
            greys.push_back(greyOf(s, k));
        std::sort(greys.begin(), greys.end());
        // After sorting, only neighbours need comparing. Greys of 0.3, 0.5 and 0.6 give a gap of
        // 0.1.
        float gap = 1.0f;
        for (size_t i = 1; i < greys.size(); ++i)
            gap = std::min(gap, greys[i] - greys[i - 1]);
        // Greys above 0.95 or below 0.05 cost four times the excess, so a grey pushed to 1.0 loses
        // 0.2 and seldom pays for the gap it opens.
        float clip = 0;
        for (float v : greys)
            clip += std::max(0.0f, v - 0.95f) + std::max(0.0f, 0.05f - v);
        return gap - 4.0f * clip;
    };
    // Coordinate search over the present classes' responses.
    float bestScore = score(best);
    // A trial replaces the best only when it scores higher, so the score cannot fall from round to
    // round. With all six classes present this makes 144 trials.
    for (int32_t round = 0; round < 4; ++round)
        for (int32_t k : present)
            for (float step : {0.5f, 0.25f, 0.1f}) {
                for (float dir : {-1.0f, 1.0f}) {
                    VXEffectsColorResponse trial = best;
                    trial.response[k] = std::clamp(trial.response[k] + dir * step, -1.0f, 1.0f);
                    const float sc = score(trial);
                    // The small threshold stops rounding noise from counting as progress; between
                    // equal choices the earlier one stays.
                    if (sc > bestScore + 1e-6f) {
                        best = trial;
                        bestScore = sc;
                    }
                }
            }
    return best;
}

void VXEffectsAutoTone(const std::vector<float>& grey, float* blacks, float* whites) {
    *blacks = *whites = 0;
    // The outputs are already 0 at this point, so an empty list gives neutral settings and the
    // size() - 1 below cannot wrap round.
    if (grey.empty()) return;
    std::vector<float> sorted(grey);
    // Positions half a percent in from each end, so a few stray pixels do not set the range. For
    // 1001 samples they are 5 and 995.
    const size_t lo = size_t(double(sorted.size() - 1) * 0.005),
                 hi = size_t(double(sorted.size() - 1) * 0.995);
    // nth_element puts just the wanted position in order, which is cheaper than a full sort. p0
    // must be read before the second call, since that call may move elements again.
    std::nth_element(sorted.begin(), sorted.begin() + long(lo), sorted.end());
    const float p0 = sorted[lo];
    std::nth_element(sorted.begin(), sorted.begin() + long(hi), sorted.end());
    const float p1 = sorted[hi];
    // Levels this close together would be torn apart by stretching, so both outputs stay 0. The
    // negated test also catches a NaN.
    if (!(p1 > p0 + 0.02f)) return;
    // The tone step moves each end point by up to half the range
    // (VXEffectsApplyTone): the percentiles go to black and white.
    *blacks = std::clamp(-p0 / 0.5f, -1.0f, 1.0f);
    *whites = std::clamp((p1 - 1.0f) / 0.5f, -1.0f, 1.0f);
}

// Non-finite contrast becomes 0, for which the curve returns v exactly.
float VXEffectsApplyContrast(float v, float contrast) {
    return sCurve(v, std::isfinite(contrast) ? std::clamp(contrast, -1.0f, 1.0f) : 0.0f);
}

float VXEffectsApplyTone(float v, float highlights, float shadows, float whites, float blacks) {
    // End points: blacks +1 lifts black by a third, -1 takes the lowest
    // half to black; whites alike at the top.
    const float lo = -0.5f * blacks, hi = 1.0f + 0.5f * whites;
    if (blacks != 0 || whites != 0) v = (v - lo) / (hi - lo);
    if (shadows != 0 && v < 1.0f) {
        // t is 1 at black and falls to 0 at middle grey, so lighter tones stay put. Above zero the
        // two terms add up to 0.25 * shadows * t: v = 0.25 with shadows 1 becomes 0.375. At
        // exactly 0 both terms vanish and black stays.
        const float t = clamp01(1.0f - 2.0f * v);
        v += 0.25f * shadows * t * t * (v > 0 ? 1.0f : 0.0f) + 0.25f * shadows * t * (1.0f - t);
    }
    if (highlights != 0 && v > 0.0f) {
        // t runs from 0 at middle grey to 1 at white, and t * (1 - t) is 0 at both, so those two
        // levels are fixed. The shift is largest at v = 0.75, where highlights 1 gives 0.875.
        const float t = clamp01(2.0f * v - 1.0f);
        v += 0.25f * highlights * t * (1.0f - t) * 2.0f;
    }
    return v;
}

void VXEffectsApplySaturation(float saturation, float* r, float* g, float* b, size_t n) {
    if (!std::isfinite(saturation) || saturation == 0) return;
    // The factor runs from 0, which leaves pure grey, to 2. For 16 pixels or more the row helper
    // works first and returns how many it has done; the loop below carries on from there, so its
    // formula has to match the helper's.
    const float k = 1.0f + std::clamp(saturation, -1.0f, 1.0f);
    // Single pixels (the looks' own loops) skip the vector rows' call.
    for (size_t i = n >= 16 ? vxeffects::saturationRows(k, r, g, b, n) : 0; i < n; ++i) {
        const float y = luma(r[i], g[i], b[i]);
        r[i] = y + (r[i] - y) * k;
        g[i] = y + (g[i] - y) * k;
        b[i] = y + (b[i] - y) * k;
    }
}

namespace {
// `fallback` stands in for NaN and infinity and is not itself clamped. A setting whose neutral
// value is not 0 must pass its own, or a NaN would switch it to 0.
float finite(float v, float lo, float hi, float fallback = 0) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}
float brightnessCurve(float v, float brightness) {
    // Brightness as a gamma that keeps black and white: +1 lifts middle
    // grey to about 0.7.
    if (brightness == 0 || v <= 0) return v;
    // The exponent is 0.5 at brightness +1 and 2 at -1, so 0.5 becomes 0.707 or 0.25 while 0 and 1
    // stay put. Values at or below 0 have already left, since pow of a negative base with a
    // fractional exponent is NaN.
    return std::pow(v, std::exp2(-brightness));
}
} // namespace

int32_t VXEffectsBlackAndWhiteReach(const VXEffectsBlackAndWhite& s) {
    // The sigma must match the one the render passes to localContrast. At scale 1 it is 2, for a
    // margin of 6 pixels; without detail there is no blur and no margin.
    return s.detail > 0 ? VXEffectsGaussianReach(2.0 * s.scale) : 0;
}

VXResult VXEffectsBlackAndWhiteRender(VXImageRef input, VXImageRef output, const VXEffectsBlackAndWhite& raw,
                                      const VXEffectsRenderOptions& options) {
    // Works on a cleaned copy, as the other renders do, so the caller's settings stay as given and
    // the kernel needs no further checks for NaN. `scale` is used as passed in.
    VXEffectsBlackAndWhite s = raw;
    s.brightness = finite(s.brightness, -1, 1);
    s.contrast = finite(s.contrast, -1, 1);
    s.highlights = finite(s.highlights, -1, 1);
    s.shadows = finite(s.shadows, -1, 1);
    s.whites = finite(s.whites, -1, 1);
    s.blacks = finite(s.blacks, -1, 1);
    s.detail = finite(s.detail, 0, 1);
    s.hiliteAmount = finite(s.hiliteAmount, 0, 1);
    s.shadowAmount = finite(s.shadowAmount, 0, 1);
    s.balance = finite(s.balance, 0, 1, 0.5f);
    for (int32_t c = 0; c < 3; ++c) {
        s.hiliteColor[c] = finite(s.hiliteColor[c], 0, 1, 0.5f);
        s.shadowColor[c] = finite(s.shadowColor[c], 0, 1, 0.5f);
    }
    // Held off 0 and 1 because splitTone divides by the pivot and by its distance from 1.
    const float pivot = std::clamp(s.balance, 0.05f, 0.95f);
    return VXEffectsRenderColorAreas(
        input, output, VXEffectsBlackAndWhiteReach(s), options,
        [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
            const size_t n = t->count();
            float *r = t->plane(0), *g = t->plane(1), *b = t->plane(2);
            std::vector<float> grey = lumaOf(*t);
            if (s.detail > 0)
                localContrast(grey.data(), t->rect.width, t->rect.height, 2.0 * s.scale, 1.5f * s.detail);
            for (size_t i = 0; i < n; ++i) {
                // Local contrast can overshoot, so the range is restored before the curves. The
                // order is fixed: brightness, contrast, then tone, and the toning takes its
                // weights from the finished grey.
                float v = clamp01(grey[i]);
                v = brightnessCurve(v, s.brightness);
                v = VXEffectsApplyContrast(v, s.contrast);
                v = clamp01(VXEffectsApplyTone(v, s.highlights, s.shadows, s.whites, s.blacks));
                float pr = v, pg = v, pb = v;
                // With `preserve` the tint is scaled by 4 v (1 - v), which is 1 at middle grey,
                // 0.36 at v = 0.9 and 0 at the ends, so black and white stay neutral. Without it
                // the tint keeps full strength everywhere.
                if (s.hiliteAmount > 0 || s.shadowAmount > 0)
                    splitTone(v, pivot, s.hiliteAmount, s.hiliteColor, s.shadowAmount, s.shadowColor,
                              s.preserve ? 4.0f * v * (1.0f - v) : 1.0f, &pr, &pg, &pb);
                r[i] = pr;
                g[i] = pg;
                b[i] = pb;
            }
            return kVXNoErr;
        });
}

// ---- bleach bypass ------------------------------------------------------------------

VXResult VXEffectsBleachBypassRender(VXImageRef input, VXImageRef output, const VXEffectsBleachBypass& raw,
                                     const VXEffectsRenderOptions& options) {
    VXEffectsBleachBypass s = raw;
    s.amount = finite(s.amount, 0, 1, 0.5f);
    s.brightness = finite(s.brightness, -1, 1);
    s.contrast = finite(s.contrast, -1, 1);
    s.detail = finite(s.detail, -1, 1);
    s.saturation = finite(s.saturation, -1, 1);
    s.tintAmount = finite(s.tintAmount, 0, 1);
    for (float& c : s.tintColor)
        c = finite(c, 0, 1, 1);
    // The same sigma of 3 * scale is used for the blur in the kernel. The two must change
    // together.
    const int32_t reach = s.detail != 0 ? VXEffectsGaussianReach(3.0 * s.scale) : 0;
    return VXEffectsRenderColorAreas(
        input, output, reach, options, [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
            const size_t n = t->count();
            float *r = t->plane(0), *g = t->plane(1), *b = t->plane(2);
            // Runs on all three planes before the pixel loop, so the luminance taken there already
            // includes the added detail. A negative detail softens.
            if (s.detail != 0)
                for (int32_t c = 0; c < 3; ++c)
                    localContrast(t->plane(c), t->rect.width, t->rect.height, 3.0 * s.scale, s.detail);
            for (size_t i = 0; i < n; ++i) {
                float* px[3] = {&r[i], &g[i], &b[i]};
                // Must be taken before the loop over the channels, because that loop overwrites
                // the pixel and a later channel would otherwise see a changed luminance.
                const float y = clamp01(luma(r[i], g[i], b[i]));
                for (float* p : px) {
                    const float v = clamp01(*p);
                    // An overlay with y as the other layer: y = 0.5 leaves v alone, a brighter y
                    // lifts it and a darker one lowers it. v = 0.25 with y = 0.8 gives 0.4. The
                    // two halves meet at v = 0.5, where both give y.
                    const float ov = v < 0.5f ? 2.0f * v * y : 1.0f - 2.0f * (1.0f - v) * (1.0f - y);
                    // The silver left in: overlay with the luminance, and part
                    // of the colour gone.
                    const float mixed = v + s.amount * (ov - v);
                    *p = mixed + s.amount * 0.5f * (y - mixed);
                    *p = VXEffectsApplyContrast(brightnessCurve(clamp01(*p), s.brightness), s.contrast);
                }
            }
            // Comes after the channel loop because it needs the finished values of all three
            // channels. The tint follows it, so desaturating does not wash the tint out.
            VXEffectsApplySaturation(s.saturation, r, g, b, n);
            if (s.tintAmount > 0)
                for (size_t i = 0; i < n; ++i)
                    tint(s.tintAmount * 0.5f, s.tintColor, &r[i], &g[i], &b[i]);
            return kVXNoErr;
        });
}

// ---- cross process -------------------------------------------------------------------

void VXEffectsCrossProcessDefaultCurves(std::vector<float> curves[4]) {
    // Curve 0 applies to all channels and is a straight line here; 1 to 3 are red, green and blue.
    // They have 256 points each, but the sampler takes any length from two up.
    for (int32_t k = 0; k < 4; ++k)
        curves[k].resize(256);
    for (int32_t i = 0; i < 256; ++i) {
        const float v = float(i) / 255.0f;
        curves[0][size_t(i)] = v;
        // Red: strong contrast; green: some contrast, a little lift;
        // blue: flattened into the middle, shadows blue, highlights yellow.
        curves[1][size_t(i)] = clamp01(sCurve(v, 0.9f));
        // Black is lifted to 0.03 and white stays at 1, because 0.03 + 0.97 is 1.
        curves[2][size_t(i)] = clamp01(0.03f + 0.97f * sCurve(v, 0.5f));
        // Blue runs straight from 0.18 at black to 0.80 at white.
        curves[3][size_t(i)] = clamp01(0.18f + 0.62f * v);
    }
}

float VXEffectsSampleCurve(const std::vector<float>& c, float v) {
    // Fewer than two points cannot be interpolated, so the curve acts as the identity.
    if (c.size() < 2) return clamp01(v);
    const float pos = clamp01(v) * float(c.size() - 1);
    // Holding i at the last pair keeps i + 1 inside the curve: v = 1 on 256 points gives pos 255,
    // i = 254 and f = 1. In the middle, v = 0.5 gives pos 127.5, halfway between points 127 and
    // 128.
    const size_t i = std::min(size_t(pos), c.size() - 2);
    const float f = pos - float(i);
    return finite(c[i], 0, 1) * (1.0f - f) + finite(c[i + 1], 0, 1) * f;
}

VXResult VXEffectsCrossProcessRender(VXImageRef input, VXImageRef output, const VXEffectsCrossProcess& raw,
                                     const VXEffectsRenderOptions& options) {
    VXEffectsCrossProcess s = raw;
    s.amount = finite(s.amount, 0, 1, 0.5f);
    s.brightness = finite(s.brightness, -1, 1);
    s.contrast = finite(s.contrast, -1, 1);
    s.saturation = finite(s.saturation, -1, 1);
    std::vector<float> fallback[4];
    // A curve left empty or with a single point takes its default, each of the four on its own, so
    // a caller can supply just one.
    VXEffectsCrossProcessDefaultCurves(fallback);
    for (int32_t k = 0; k < 4; ++k)
        if (s.curves[k].size() < 2) s.curves[k] = fallback[k];
    const auto& sample = VXEffectsSampleCurve;
    // The saturation step at the end mixes the channels, so this kernel must stay on the pixel
    // driver; the per-channel tables of VXEffectsRenderChannelLevels would be wrong for it.
    return VXEffectsRenderColorPixels(input, output, options, [&](float* r, float* g, float* b, size_t n) {
        float* planes[3] = {r, g, b};
        for (size_t i = 0; i < n; ++i)
            for (int32_t c = 0; c < 3; ++c) {
                float& p = planes[c][i];
                // The common curve comes first and the channel's own curve is applied to its
                // result. Swapping them would give a different picture.
                const float curved = sample(s.curves[1 + c], sample(s.curves[0], p));
                p = p + s.amount * (curved - p);
                p = VXEffectsApplyContrast(brightnessCurve(clamp01(p), s.brightness), s.contrast);
            }
        VXEffectsApplySaturation(s.saturation, r, g, b, n);
    });
}

// ---- blurs ---------------------------------------------------------------------------

int32_t VXEffectsGaussianReach(double sigma) {
    // Three sigmas, rounded up, cover nearly all of a Gaussian's weight: sigma 2.5 gives 8. A tiny
    // sigma still gets 1, while 0, a negative or a NaN gives 0. Margins and kernel width both come
    // from here, so they agree.
    return sigma > 0 ? std::max(1, int32_t(std::ceil(3.0 * sigma))) : 0;
}

void VXEffectsGaussianPlane(float* plane, int32_t w, int32_t h, double sigma) {
    // Written as a negated test so that a NaN sigma also leaves the plane unchanged.
    if (!(sigma > 0.0) || w <= 0 || h <= 0) return;
    const int32_t half = VXEffectsGaussianReach(sigma);
    std::vector<float> k(size_t(2 * half + 1));
    double sum = 0;
    for (int32_t i = -half; i <= half; ++i) {
        k[size_t(i + half)] = float(std::exp(-double(i) * i / (2.0 * sigma * sigma)));
        sum += k[size_t(i + half)];
    }
    // Cutting the kernel off loses a little weight. Dividing by the sum restores a total of 1, so
    // a flat plane keeps its level.
    for (float& v : k)
        v = float(v / sum);
    // Each output sums its taps in order, the two taps of one weight added
    // first (the kernel is symmetric), the middle one last; the loops run
    // over many outputs at once (tap by tap along a row, and down columns a
    // strip at a time so that the rows a strip reads stay in the cache).
    PooledBuffer<std::vector<float>> lineBuffer, accBuffer;
    std::vector<float>& line = *lineBuffer;
    std::vector<float>& acc = *accBuffer;
    // Room for the row with `half` repeated pixels at either end, so the loops below need no edge
    // tests.
    line.resize(size_t(w) + 2 * size_t(half));
    acc.resize(size_t(std::max(w, 256)));
    for (int32_t y = 0; y < h; ++y) {
        float* row = plane + size_t(y) * size_t(w);
        // The row is copied out before it is overwritten, which lets the horizontal pass write
        // back in place.
        for (int32_t x = -half; x < w + half; ++x)
            line[size_t(x + half)] = row[std::clamp(x, 0, w - 1)];
        std::fill_n(acc.data(), size_t(w), 0.0f);
        float* a = acc.data();
        // Pairs taps from the outside in. With half = 2 and x = 0, j = 0 adds line[0] and line[4],
        // and j = 1 adds line[1] and line[3]; line[2] is the centre, added last.
        for (int32_t j = 0; j < half; ++j) {
            const float kj = k[size_t(j)];
            const float *left = line.data() + j, *right = line.data() + 2 * half - j;
            for (int32_t x = 0; x < w; ++x)
                a[x] += kj * (left[x] + right[x]);
        }
        const float km = k[size_t(half)];
        const float* centre = line.data() + half;
        for (int32_t x = 0; x < w; ++x)
            row[x] = a[x] + km * centre[x];
    }
    // The vertical pass needs a buffer for the whole plane, because later rows still read the
    // unblurred rows above them.
    PooledBuffer<std::vector<float>> outBuffer;
    std::vector<float>& out = *outBuffer;
    out.resize(size_t(w) * size_t(h));
    constexpr int32_t kStrip = 256;
    for (int32_t x0 = 0; x0 < w; x0 += kStrip) {
        const int32_t sw = std::min(kStrip, w - x0);
        for (int32_t y = 0; y < h; ++y) {
            float* col = out.data() + size_t(y) * size_t(w) + size_t(x0);
            std::fill_n(col, size_t(sw), 0.0f);
            // Rows beyond the top or bottom repeat the edge row, as the horizontal pass does for
            // columns.
            auto rowAt = [&](int32_t yy) {
                return plane + size_t(std::clamp(yy, 0, h - 1)) * size_t(w) + size_t(x0);
            };
            for (int32_t j = 0; j < half; ++j) {
                const float kw = k[size_t(j)];
                const float *above = rowAt(y - half + j), *below = rowAt(y + half - j);
                for (int32_t x = 0; x < sw; ++x)
                    col[x] += kw * (above[x] + below[x]);
            }
            const float km = k[size_t(half)];
            const float* centre = rowAt(y);
            for (int32_t x = 0; x < sw; ++x)
                col[x] += km * centre[x];
        }
    }
    std::copy(out.begin(), out.end(), plane);
}

void VXEffectsBoxPlane(float* plane, int32_t w, int32_t h, int32_t r) {
    // A radius of 0 or less leaves the plane as it is. Otherwise a pixel becomes the mean of 2 r +
    // 1 neighbours, first along rows and then down columns, at a cost that does not grow with r.
    if (r <= 0 || w <= 0 || h <= 0) return;
    const double norm = 1.0 / double(2 * r + 1);
    // Sums in double: exact enough that a flat plane stays flat. Rows go
    // four at a time, so that their running sums do not wait on each other.
    constexpr int32_t kRows = 4;
    std::vector<double> line(size_t(std::max(w, h)) * kRows);
    for (int32_t y0 = 0; y0 < h; y0 += kRows) {
        const int32_t rows = std::min(kRows, h - y0);
        float* row[kRows];
        double acc[kRows];
        for (int32_t k = 0; k < kRows; ++k) {
            // When fewer than four rows are left, the spare slots point at the last real row
            // again. They are summed like the others but not written back, so the inner loops can
            // keep a fixed count.
            row[k] = plane + size_t(y0 + std::min(k, rows - 1)) * size_t(w);
            acc[k] = 0;
            // The window for x = 0 is summed in full, with the edge pixel standing in for places
            // outside. From there on the sum is only updated.
            for (int32_t j = -r; j <= r; ++j)
                acc[k] += row[k][std::clamp(j, 0, w - 1)];
        }
        for (int32_t x = 0; x < w; ++x) {
            // The pixel entering on the right is added and the one leaving on the left is taken
            // off. With r = 1 and a row of 0, 3, 6, the sums are 3, 9 and 15, so the means are 1,
            // 3 and 5.
            const int32_t add = std::min(x + r + 1, w - 1), sub = std::max(x - r, 0);
            for (int32_t k = 0; k < kRows; ++k) {
                line[size_t(x) * kRows + size_t(k)] = acc[k] * norm;
                acc[k] += row[k][add] - row[k][sub];
            }
        }
        // Written back only after the whole row has been summed, since the running sum still reads
        // original pixels behind x.
        for (int32_t k = 0; k < rows; ++k)
            for (int32_t x = 0; x < w; ++x)
                row[k][x] = float(line[size_t(x) * kRows + size_t(k)]);
    }
    // The column pass keeps one running sum per column and moves down row by row, so memory is
    // read along rows.
    std::vector<double> acc(size_t(w), 0.0);
    // A separate output is needed because the row that leaves the window at y - r must still hold
    // its value from before this pass.
    std::vector<float> out(size_t(w) * size_t(h));
    for (int32_t j = -r; j <= r; ++j) {
        const float* src = plane + size_t(std::clamp(j, 0, h - 1)) * size_t(w);
        for (int32_t x = 0; x < w; ++x)
            acc[size_t(x)] += src[x];
    }
    for (int32_t y = 0; y < h; ++y) {
        float* dst = out.data() + size_t(y) * size_t(w);
        const float* add = plane + size_t(std::min(y + r + 1, h - 1)) * size_t(w);
        const float* sub = plane + size_t(std::max(y - r, 0)) * size_t(w);
        for (int32_t x = 0; x < w; ++x) {
            dst[x] = float(acc[size_t(x)] * norm);
            acc[size_t(x)] += double(add[x]) - double(sub[x]);
        }
    }
    std::copy(out.begin(), out.end(), plane);
}

namespace {

// std::floor for coordinates (well inside the int32 range), without a call.
inline float floorOf(float v) {
    // The cast cuts towards zero, which is too high for negative fractions: -1.5 becomes -1, and
    // the test then takes it to -2. Values beyond the int32 range must not come here, as the cast
    // would be undefined.
    const float t = float(int32_t(v));
    return t > v ? t - 1.0f : t;
}

// A sample at (px, py) in image coordinates (pixel centres whole) of the
// three planes of an area whose first pixel is image pixel (x0, y0), added
// to `acc`; edges repeat. The fraction is taken from the image coordinate,
// so a tile at any origin interpolates with the same weights.
struct Bilinear3 {
    // Pointers to the three planes of an area and the area's place in the image. It owns nothing,
    // so the tile's planes must not be resized while it is in use.
    const float* planes[3];
    int32_t w, h, x0, y0;
    void add(float px, float py, float acc[3]) const {
        const float fxF = floorOf(px), fyF = floorOf(py);
        const float fx = px - fxF, fy = py - fyF;
        // The area's origin is taken off after the floor, in whole numbers, so it cannot disturb
        // the fraction.
        const int32_t ix = int32_t(fxF) - x0, iy = int32_t(fyF) - y0;
        // Both neighbours are clamped separately, so a point past the edge reads the edge pixel
        // twice and gets its value.
        const int32_t xa = std::clamp(ix, 0, w - 1), xb = std::clamp(ix + 1, 0, w - 1);
        const size_t ra = size_t(std::clamp(iy, 0, h - 1)) * size_t(w);
        const size_t rb = size_t(std::clamp(iy + 1, 0, h - 1)) * size_t(w);
        for (int32_t c = 0; c < 3; ++c) {
            const float* a = planes[c] + ra;
            const float* b = planes[c] + rb;
            // At a whole coordinate the sample is taken as it is, with no arithmetic on its
            // neighbour.
            const float top = fx > 0 ? a[xa] + (a[xb] - a[xa]) * fx : a[xa];
            const float bottom = fx > 0 ? b[xa] + (b[xb] - b[xa]) * fx : b[xa];
            acc[c] += fy > 0 ? top + (bottom - top) * fy : top;
        }
    }
};

// Streaks of a tile's area over the region g (area coordinates): each
// pixel the mean of `count` samples of the three planes, the k-th at
// `position(X, Y, k, &px, &py)` (image coordinates); a pixel `keeps(X, Y)`
// says stays as it is. Sample by sample over the whole region (the k-th
// samples of neighbouring pixels lie close together, so each pass reads
// one compact part of the area), each pixel's samples summed in order.
// Then smoothing.
template <typename Position, typename Keeps>
void renderStreaks(VXEffectsColorTile* t, const VXRect& g, int32_t count, float smoothing,
                   const Position& position, const Keeps& keeps) {
    // Sampling reads the tile's planes, so the sums are gathered in a buffer of their own and
    // written back after the last pass. `count` must be at least 1, as the sums are divided by it.
    const int32_t w = t->rect.width, h = t->rect.height;
    PooledBuffer<std::vector<float>> outBuffer;
    std::vector<float>& out = *outBuffer;
    const size_t gn = size_t(g.width) * size_t(g.height);
    // assign and not resize: the pooled buffer holds old values, and the sums have to start at
    // zero.
    out.assign(3 * gn, 0.0f);
    const Bilinear3 sample{{t->plane(0), t->plane(1), t->plane(2)}, w, h, t->rect.x, t->rect.y};
    for (int32_t k = 0; k < count; ++k)
        for (int32_t y = g.y; y < g.y + g.height; ++y) {
            const float Y = float(y + t->rect.y);
            float* row = out.data() + size_t(y - g.y) * size_t(g.width);
            for (int32_t x = g.x; x < g.x + g.width; ++x) {
                const float X = float(x + t->rect.x);
                float px, py;
                position(X, Y, k, &px, &py);
                float acc[3] = {0, 0, 0};
                sample.add(px, py, acc);
                const size_t at = size_t(x - g.x);
                for (int32_t c = 0; c < 3; ++c)
                    row[size_t(c) * gn + at] += acc[c];
            }
        }
    for (int32_t c = 0; c < 3; ++c) {
        for (int32_t y = 0; y < g.height; ++y) {
            const float* from = out.data() + size_t(c) * gn + size_t(y) * size_t(g.width);
            float* to = t->plane(c) + size_t(y + g.y) * size_t(w) + size_t(g.x);
            // `keeps` is asked in image coordinates, the same ones `position` gets. A pixel it
            // names holds on to its original value but still takes part in the smoothing.
            for (int32_t x = 0; x < g.width; ++x)
                if (!keeps(float(x + g.x + t->rect.x), float(y + g.y + t->rect.y)))
                    to[x] = from[x] / float(count);
        }
        // The smoothing runs over the whole area, while only g holds streaks. Callers grow g by
        // this blur's reach, so the tile's own pixels are smoothed from streaked neighbours alone.
        if (smoothing > 0) VXEffectsGaussianPlane(t->plane(c), w, h, smoothing * 0.25);
    }
}

// The tile grown by `grow` inside the area, in area coordinates.
VXRect grownTile(const VXRect& tile, const VXRect& area, int32_t grow) {
    // Cuts the grown rectangle to the area and shifts it to the area's origin. A tile at x = 100,
    // 50 wide, grown by 4 in an area at 90 that is 70 wide, runs from 96 to 154 and becomes x = 6,
    // width 58.
    const int32_t x0 = std::max(tile.x - grow, area.x), y0 = std::max(tile.y - grow, area.y);
    const int32_t x1 = std::min(tile.x + tile.width + grow, area.x + area.width);
    const int32_t y1 = std::min(tile.y + tile.height + grow, area.y + area.height);
    return VXRect{x0 - area.x, y0 - area.y, x1 - x0, y1 - y0};
}

// Blur settings after clamping, with lengths already multiplied by the scale and so in pixels of
// the image at hand. The neutral test, the reach and the render all go through clampBlur, which
// keeps their limits the same.
struct BlurClamped {
    VXEffectsBlur s;
    double sigma = 0;
    int32_t box = 0;
    float distance = 0;
    float smoothing = 0;
    float zooming = 0;
    int32_t samples = 0;
    int32_t surfaceR = 0;
};

BlurClamped clampBlur(const VXEffectsBlur& raw) {
    BlurClamped c;
    c.s = raw;
    // A scale that is zero, negative, NaN or infinite counts as 1, so the lengths below stay
    // finite.
    const float scale = raw.scale > 0 && std::isfinite(raw.scale) ? raw.scale : 1.0f;
    c.s.scale = scale;
    // Kinds outside 0 to 4 go to the nearest end instead of failing.
    c.s.kind = std::clamp(raw.kind, 0, 4);
    c.s.amount = finite(raw.amount, 0, 1, 1);
    c.sigma = double(finite(raw.radius, 0, 250)) * scale;
    c.box = int32_t(std::lround(finite(raw.radius, 0, 250) * scale));
    c.distance = finite(raw.distance, 0, 500) * scale;
    c.smoothing = finite(raw.smoothing, 0, 50) * scale;
    c.zooming = finite(raw.zooming, 0, 1, 0.05f);
    // Quality 0 gives 4 samples, 50 gives 34 and 100 gives 64. The minimum of 4 keeps the division
    // by samples - 1 valid.
    c.samples = 4 + int32_t(std::lround(finite(raw.quality, 0, 100, 50) * 0.6f));
    // The surface blur has a lower limit for its radius than the others, 100 before scaling,
    // because its work grows with the window and not just with the tile.
    c.surfaceR = int32_t(std::lround(finite(raw.radius, 0, 100) * scale));
    c.s.threshold = finite(raw.threshold, 0, 1, 0.1f);
    c.s.angle = finite(raw.angle, -180, 180);
    c.s.centerX = finite(raw.centerX, 0, 1, 0.5f);
    c.s.centerY = finite(raw.centerY, 0, 1, 0.5f);
    return c;
}

} // namespace

bool VXEffectsBlurIsNeutral(const VXEffectsBlur& raw) {
    // Tells whether the render would leave the picture as it is. The limits are tested after
    // clamping, so a negative or NaN radius counts as no blur.
    const BlurClamped c = clampBlur(raw);
    switch (c.s.kind) {
    case kVXEffectsBlurGaussian:
        return c.sigma <= 0 || c.s.amount <= 0;
    case kVXEffectsBlurMotion:
        return c.distance < 0.5f && c.smoothing <= 0;
    case kVXEffectsBlurRadial:
        return c.zooming <= 0 && c.smoothing <= 0;
    case kVXEffectsBlurSurface:
        return c.surfaceR <= 0 || c.s.threshold <= 0;
    default:
        return c.box <= 0;
    }
}

int32_t VXEffectsBlurReach(const VXEffectsBlur& raw) {
    // Margin the area driver must supply for these settings. It has to cover the farthest pixel
    // the kernel can read.
    const BlurClamped c = clampBlur(raw);
    switch (c.s.kind) {
    case kVXEffectsBlurGaussian:
        return VXEffectsGaussianReach(c.sigma);
    case kVXEffectsBlurMotion:
        // The streak is centred, so half its length lies on either side. Two more pixels cover the
        // bilinear neighbour and rounding, and the smoothing adds its own reach: distance 20
        // without smoothing needs 12.
        return int32_t(std::ceil(c.distance * 0.5f)) + 2 + VXEffectsGaussianReach(c.smoothing * 0.25);
    case kVXEffectsBlurRadial: {
        // Without a known image size a very large one is assumed, so that the margin errs on the
        // wide side.
        const float w = c.s.imageWidth > 0 ? c.s.imageWidth * c.s.scale : 1e6f;
        const float h = c.s.imageHeight > 0 ? c.s.imageHeight * c.s.scale : 1e6f;
        // A sample moves towards the centre by at most the zooming share of its distance, and with
        // the centre inside the image that distance is no longer than the diagonal.
        return int32_t(std::ceil(c.zooming * std::hypot(w, h))) + 2 +
               VXEffectsGaussianReach(c.smoothing * 0.25);
    }
    case kVXEffectsBlurSurface:
        return c.surfaceR;
    default:
        return c.box;
    }
}

VXResult VXEffectsBlurRender(VXImageRef input, VXImageRef output, const VXEffectsBlur& raw,
                             const VXEffectsRenderOptions& options) {
    const BlurClamped c = clampBlur(raw);
    const VXRect inB = VXImageGetBounds(input ? input : output);
    return VXEffectsRenderColorAreas(
        input, output, VXEffectsBlurReach(raw), options,
        [&](const VXRect& tile, VXEffectsColorTile* t, int32_t) -> VXResult {
            const int32_t w = t->rect.width, h = t->rect.height;
            const size_t n = t->count();
            switch (c.s.kind) {
            case kVXEffectsBlurGaussian:
                for (int32_t p = 0; p < 3; ++p) {
                    float* plane = t->plane(p);
                    // At full amount the plane is blurred in place. Below that, a blurred copy is
                    // mixed in, which needs the original as well.
                    if (c.s.amount >= 1) {
                        VXEffectsGaussianPlane(plane, w, h, c.sigma);
                    } else {
                        std::vector<float> blurred(plane, plane + n);
                        VXEffectsGaussianPlane(blurred.data(), w, h, c.sigma);
                        for (size_t i = 0; i < n; ++i)
                            plane[i] += c.s.amount * (blurred[i] - plane[i]);
                    }
                }
                break;
            case kVXEffectsBlurBox:
                for (int32_t p = 0; p < 3; ++p)
                    VXEffectsBoxPlane(t->plane(p), w, h, c.box);
                break;
            case kVXEffectsBlurMotion: {
                const double a = double(c.s.angle) * M_PI / 180.0;
                // Counter-clockwise on a y-down screen.
                const float dx = float(std::cos(a)), dy = float(-std::sin(a));
                // One sample per pixel of distance plus one for the far end: 10 pixels take 11
                // samples. At least two are used so that count - 1 is not zero.
                const int32_t count = std::max(2, int32_t(std::ceil(c.distance)) + 1);
                // The sine of 180 degrees is not exactly 0 in floating point. Without this flag,
                // rows would be interpolated with a tiny fraction, where a horizontal streak
                // should read whole rows.
                const bool horizontal = std::fabs(dy) < 1e-6f;
                // The streaks reach the smoothing's margin round the tile too.
                const VXRect g = grownTile(tile, t->rect, VXEffectsGaussianReach(c.smoothing * 0.25));
                renderStreaks(
                    t, g, count, c.smoothing,
                    [&](float X, float Y, int32_t k, float* px, float* py) {
                        // Runs from minus half to plus half the distance. For 10 pixels and 11
                        // samples, k = 0 gives -5, k = 5 the pixel itself and k = 10 gives 5.
                        const float d = c.distance * (float(k) / float(count - 1) - 0.5f);
                        *px = X + d * dx;
                        *py = horizontal ? Y : Y + d * dy;
                    },
                    [](float, float) { return false; });
                break;
            }
            case kVXEffectsBlurRadial: {
                // The centre in this area's coordinates (pixel centres whole).
                const float imgW = c.s.imageWidth > 0 ? c.s.imageWidth * c.s.scale : float(inB.width);
                const float imgH = c.s.imageHeight > 0 ? c.s.imageHeight * c.s.scale : float(inB.height);
                // The half is taken off because whole coordinates are pixel centres here: the
                // middle of 100 pixels is 49.5, between pixels 49 and 50. The clamp keeps the
                // centre inside the image, which the reach depends on.
                const float cx = std::clamp(c.s.centerX * imgW, 0.0f, float(inB.width)) - 0.5f + float(inB.x);
                const float cy =
                    std::clamp(c.s.centerY * imgH, 0.0f, float(inB.height)) - 0.5f + float(inB.y);
                const VXRect g = grownTile(tile, t->rect, VXEffectsGaussianReach(c.smoothing * 0.25));
                renderStreaks(
                    t, g, c.samples, c.smoothing,
                    [&](float X, float Y, int32_t k, float* px, float* py) {
                        // f goes from 0, the pixel itself, to the full zooming. At zooming 0.1, a
                        // pixel 200 from the centre averages samples along the 20 pixels towards
                        // it.
                        const float f = c.zooming * float(k) / float(c.samples - 1);
                        *px = X + (cx - X) * f;
                        *py = Y + (cy - Y) * f;
                    },
                    [&](float X, float Y) { return cx - X == 0 && cy - Y == 0; });
                break;
            }
            case kVXEffectsBlurSurface: {
                // Neighbours weighted by closeness of value: 1 at the same
                // level, none from 2.5 thresholds apart (edges stay).
                const float limit = 2.5f * c.s.threshold;
                const int32_t r = c.surfaceR;
                // Large windows are sampled on a coarser grid so that the cost stays bounded. r =
                // 15 still takes each neighbour, 31 along an axis, while r = 100 steps by 12 and
                // takes 17.
                const int32_t step = std::max(1, r / 8);
                // The area with its edges repeated r further, so that the
                // loops below run over a tile row's outputs at once; each
                // output sums its neighbours in order (a neighbour too far
                // apart weighs 0 and adds nothing).
                const int32_t pw = w + 2 * r, ph = h + 2 * r;
                // The tile's corner inside the area. Only the tile is filtered; the margin serves
                // as neighbours, and its result would be dropped anyway.
                const int32_t tx = tile.x - t->rect.x, ty = tile.y - t->rect.y, tw = tile.width;
                PooledBuffer<std::vector<float>> paddedBuffer, sums;
                std::vector<float>& padded = *paddedBuffer;
                padded.resize(size_t(pw) * size_t(ph));
                sums->resize(3 * size_t(tw));
                float *acc = sums->data(), *wsum = acc + tw, *centre = wsum + tw;
                for (int32_t p = 0; p < 3; ++p) {
                    float* plane = t->plane(p);
                    // Filled from the plane before any of its rows are replaced. The loops below
                    // read neighbours from this copy, so writing results into the plane does not
                    // feed back into later pixels.
                    for (int32_t y = 0; y < ph; ++y) {
                        const float* row = plane + size_t(std::clamp(y - r, 0, h - 1)) * size_t(w);
                        float* dst = padded.data() + size_t(y) * size_t(pw);
                        for (int32_t x = 0; x < pw; ++x)
                            dst[x] = row[std::clamp(x - r, 0, w - 1)];
                    }
                    for (int32_t y = ty; y < ty + tile.height; ++y) {
                        float* out = plane + size_t(y) * size_t(w) + size_t(tx);
                        std::copy_n(out, size_t(tw), centre);
                        std::fill_n(acc, size_t(tw), 0.0f);
                        std::fill_n(wsum, size_t(tw), 0.0f);
                        // The offset r in the row index makes up for the padding, so j from -r to
                        // r stays inside the padded plane even at the area's edge.
                        for (int32_t j = -r; j <= r; j += step) {
                            const float* row =
                                padded.data() + size_t(y + j + r) * size_t(pw) + size_t(tx + r);
                            for (int32_t i = -r; i <= r; i += step) {
                                const float* u = row + i;
                                for (int32_t x = 0; x < tw; ++x) {
                                    const float d = 1.0f - std::fabs(u[x] - centre[x]) / limit;
                                    const float wt = d > 0 ? d : 0.0f;
                                    acc[x] += wt * u[x];
                                    wsum[x] += wt;
                                }
                            }
                        }
                        // The sum of weights can be 0, because the grid need not hit the pixel
                        // itself: r = 100 with step 12 goes from -4 to 8. If no sampled neighbour
                        // is close enough, the pixel keeps its value.
                        for (int32_t x = 0; x < tw; ++x)
                            if (wsum[x] > 0) out[x] = acc[x] / wsum[x];
                    }
                }
                break;
            }
            default:
                break;
            }
            return kVXNoErr;
        });
}

// ---- glow ------------------------------------------------------------------------------

VXResult VXEffectsGlowRender(VXImageRef input, VXImageRef output, const VXEffectsGlow& raw,
                             const VXEffectsRenderOptions& options) {
    // The glow is a blurred copy of the picture, recoloured and blended back over the sharp one. A
    // radius of 0 gives an unblurred copy and needs no margin.
    VXEffectsGlow s = raw;
    s.amount = finite(s.amount, 0, 1, 0.7f);
    s.radius = finite(s.radius, 0, 100, 10);
    s.warmth = finite(s.warmth, -1, 1);
    s.saturation = finite(s.saturation, -1, 1);
    // An unknown mode falls back to 0, so the blend function is given modes from 0 to 25.
    if (s.blendMode < 0 || s.blendMode > 25) s.blendMode = 0;
    const double sigma = double(s.radius) * double(s.scale > 0 ? s.scale : 1.0f);
    return VXEffectsRenderColorAreas(input, output, VXEffectsGaussianReach(sigma), options,
                                     [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
                                         const size_t n = t->count();
                                         // Copies all three planes, because the sharp tile is
                                         // still needed as the base of the blend.
                                         std::vector<float> glow(t->planes);
                                         float* gp[3];
                                         for (int32_t c = 0; c < 3; ++c) {
                                             gp[c] = glow.data() + size_t(c) * n;
                                             VXEffectsGaussianPlane(gp[c], t->rect.width, t->rect.height,
                                                                    sigma);
                                         }
                                         VXEffectsApplySaturation(s.saturation, gp[0], gp[1], gp[2], n);
                                         for (size_t i = 0; i < n; ++i) {
                                             // Warmth moves red and blue by up to 0.1 in opposite
                                             // directions. Only the glow layer is shifted, so how
                                             // much of it shows depends on the amount.
                                             gp[0][i] += 0.1f * s.warmth;
                                             gp[2][i] -= 0.1f * s.warmth;
                                         }
                                         blendOver(t, glow, s.blendMode, s.reverse, s.amount);
                                         return kVXNoErr;
                                     });
}

// ---- dynamic contrast --------------------------------------------------------------------

namespace {
// Sigmas in pixels at scale 1 for the small, medium and large amounts. The reach and the render
// both read them from here; they ask for margins of 6, 30 and 150 pixels.
constexpr double kContrastRadii[3] = {2.0, 10.0, 50.0};
}

bool VXEffectsDynamicContrastIsNeutral(const VXEffectsDynamicContrast& s) {
    // Non-finite values count as 0 here, as they do after clamping in the render.
    for (float v : {s.small, s.medium, s.large, s.highlights, s.shadows, s.whites, s.blacks, s.vibrance})
        if (std::isfinite(v) && v != 0) return false;
    return true;
}

int32_t VXEffectsDynamicContrastReach(const VXEffectsDynamicContrast& s) {
    const float amounts[3] = {s.small, s.medium, s.large};
    int32_t reach = 0;
    // The blurs run side by side on the same luminance, so the widest one decides the margin and
    // the reaches are not added up. An amount of 0 adds nothing, which spares the 150 pixels when
    // `large` is off.
    for (int32_t k = 0; k < 3; ++k)
        if (std::isfinite(amounts[k]) && amounts[k] != 0)
            reach =
                std::max(reach, VXEffectsGaussianReach(kContrastRadii[k] * (s.scale > 0 ? s.scale : 1.0f)));
    return reach;
}

VXResult VXEffectsDynamicContrastRender(VXImageRef input, VXImageRef output,
                                        const VXEffectsDynamicContrast& raw,
                                        const VXEffectsRenderOptions& options) {
    VXEffectsDynamicContrast s = raw;
    float* all[] = {&s.small,   &s.medium, &s.large,  &s.highlights,
                    &s.shadows, &s.whites, &s.blacks, &s.vibrance};
    for (float* v : all)
        *v = finite(*v, -1, 1);
    const float scale = s.scale > 0 ? s.scale : 1.0f;
    return VXEffectsRenderColorAreas(
        input, output, VXEffectsDynamicContrastReach(s), options,
        [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
            const size_t n = t->count();
            float *r = t->plane(0), *g = t->plane(1), *b = t->plane(2);
            // The original luminance stays untouched. All three blurs start from it, so the bands
            // do not depend on each other's order, and the final shift is measured against it.
            const std::vector<float> y = lumaOf(*t);
            std::vector<float> ny(y);
            const float amounts[3] = {s.small, s.medium, s.large};
            for (int32_t k = 0; k < 3; ++k) {
                if (amounts[k] == 0) continue;
                std::vector<float> blurred(y);
                VXEffectsGaussianPlane(blurred.data(), t->rect.width, t->rect.height,
                                       kContrastRadii[k] * scale);
                // Each band adds its own difference from the blur; the small one counts one and a
                // half times.
                for (size_t i = 0; i < n; ++i)
                    ny[i] += amounts[k] * (y[i] - blurred[i]) * (k == 0 ? 1.5f : 1.0f);
            }
            for (size_t i = 0; i < n; ++i) {
                const float v =
                    VXEffectsApplyTone(clamp01(ny[i]), s.highlights, s.shadows, s.whites, s.blacks);
                // The change in luminance is added equally to the channels, so the differences
                // between them, and with those the chroma, stay as they were.
                const float d = v - y[i];
                r[i] += d;
                g[i] += d;
                b[i] += d;
                if (s.vibrance != 0) {
                    // Muted colours gain most.
                    const float yy = luma(r[i], g[i], b[i]);
                    // The spread between the largest and smallest channel stands for saturation.
                    // With vibrance 1 a spread of 0.2 is stretched by 1.8 and one of 0.9 by 1.1,
                    // while a grey has nothing to stretch.
                    const float sat = std::max({r[i], g[i], b[i]}) - std::min({r[i], g[i], b[i]});
                    const float k = 1.0f + s.vibrance * (1.0f - clamp01(sat));
                    r[i] = yy + (r[i] - yy) * k;
                    g[i] = yy + (g[i] - yy) * k;
                    b[i] = yy + (b[i] - yy) * k;
                }
            }
            return kVXNoErr;
        });
}

// ---- borders ------------------------------------------------------------------------------

namespace {
// One border pixel (red, green, blue, transparency) at (u, v) in 0 ... 1 of
// the picture as drawn, bilinear, edges repeated.
void borderSample(const VXEffectsBorderImage& b, float u, float v, float out[4]) {
    // The half pixel makes pixel centres the fixed points: on a picture 4 wide, u = 0.5 gives x =
    // 1.5, halfway between pixels 1 and 2. The clamp repeats the edge pixels.
    const float x = std::clamp(u * float(b.width) - 0.5f, 0.0f, float(b.width - 1));
    const float y = std::clamp(v * float(b.height) - 0.5f, 0.0f, float(b.height - 1));
    const int32_t x0 = int32_t(x), y0 = int32_t(y);
    const int32_t x1 = std::min(x0 + 1, b.width - 1), y1 = std::min(y0 + 1, b.height - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    const float* p00 = b.rgba.data() + (size_t(y0) * size_t(b.width) + size_t(x0)) * 4;
    const float* p10 = b.rgba.data() + (size_t(y0) * size_t(b.width) + size_t(x1)) * 4;
    const float* p01 = b.rgba.data() + (size_t(y1) * size_t(b.width) + size_t(x0)) * 4;
    const float* p11 = b.rgba.data() + (size_t(y1) * size_t(b.width) + size_t(x1)) * 4;
    for (int32_t c = 0; c < 4; ++c) {
        const float top = p00[c] + (p10[c] - p00[c]) * fx, bottom = p01[c] + (p11[c] - p01[c]) * fx;
        out[c] = top + (bottom - top) * fy;
    }
}
} // namespace

VXResult VXEffectsBordersRender(VXImageRef input, VXImageRef output, const VXEffectsBorderImage& border,
                                const VXEffectsBorders& raw, const VXEffectsRenderOptions& options) {
    // borderSample indexes the samples without checks of its own, so the size must match exactly
    // before anything is drawn.
    if (border.width <= 0 || border.height <= 0 ||
        border.rgba.size() != size_t(border.width) * size_t(border.height) * 4)
        return VX_LOG_EVENT(kVXErrBadArgument);
    VXEffectsBorders s = raw;
    s.opacity = finite(s.opacity, 0, 1, 1);
    s.thickness = finite(s.thickness, -1, 1);
    s.brightness = finite(s.brightness, -1, 1);
    s.saturation = finite(s.saturation, -1, 1);
    s.hue = finite(s.hue, -1, 1);
    s.colorizeAmount = finite(s.colorizeAmount, 0, 1);
    if (s.blendMode < 0 || s.blendMode > 25) s.blendMode = 0;
    // The remainder of a negative number is negative in C++, hence the second step: -1 becomes 3,
    // a quarter turn back.
    s.rotation = ((s.rotation % 4) + 4) % 4;
    s.fitImage = finite(s.fitImage, 0, 1);
    // The canvas is the whole picture the border belongs to. When it is given, the input can be a
    // part of it and still gets the matching part of the border.
    const VXRect canvas = VXRectEmpty(s.canvas) ? VXImageGetBounds(input) : s.canvas;
    // Thicker reaches further in: the picture is sampled spread out.
    const float spread = 1.0f + 0.3f * s.thickness;
    // A place on the canvas (0 ... 1) to the place on the picture as drawn.
    auto toPicture = [&](float& u, float& v) {
        // With thickness 1 the spread is 1.3, so the canvas place 0.2 takes the picture at 0.11,
        // nearer its edge, and the frame looks wider. Places that fall outside are brought back to
        // the edge at the end.
        u = 0.5f + (u - 0.5f) * spread;
        v = 0.5f + (v - 0.5f) * spread;
        // Back through the flips and the turns to the picture as drawn.
        if (s.flipHorizontal) u = 1.0f - u;
        if (s.flipVertical) v = 1.0f - v;
        for (int32_t k = 0; k < s.rotation; ++k) {
            // A counter-clockwise quarter turn on screen takes the
            // drawn (u, v) to (v, 1 - u); its inverse is this.
            const float pu = u;
            u = 1.0f - v;
            v = pu;
        }
        u = std::clamp(u, 0.0f, 1.0f);
        v = std::clamp(v, 0.0f, 1.0f);
    };
    VXImageRef source = input;
    // Declared outside the block because `source` may point to the image it owns, which has to
    // live until the render below is done.
    VXImageOwner fitted;
    if (s.fitImage > 0) {
        // Takes u and v by value, since toPicture changes its arguments and the search goes on
        // using its own place.
        auto opaque = [&](float u, float v) {
            toPicture(u, v);
            float b[4];
            borderSample(border, u, v, b);
            return b[3] >= 0.5f;
        };
        // The opening: from each side towards the middle, the first place
        // the border lets the photo through (on the canvas, 0 ... 1).
        constexpr int32_t kSteps = 256;
        auto inner = [&](bool across, bool fromStart) {
            for (int32_t i = 0; i < kSteps; ++i) {
                // Steps of 1/512 from the side to the middle along the centre line. If the border
                // is opaque all the way, the search gives 0.5.
                const float t = 0.5f * float(i) / float(kSteps);
                const float at = fromStart ? t : 1.0f - t;
                if (!(across ? opaque(at, 0.5f) : opaque(0.5f, at))) return at;
            }
            return 0.5f;
        };
        // A border that is opaque in the middle has no opening to fit the photo into, so the photo
        // keeps its size and place.
        if (!opaque(0.5f, 0.5f)) {
            const float left = inner(true, true), right = inner(true, false);
            const float top = inner(false, true), bottom = inner(false, false);
            // The tighter of the two directions sets one scale for both, so the photo keeps its
            // shape. An opening from 0.1 to 0.9 across and 0.2 to 0.8 down gives 0.6. The lower
            // limit keeps 1 / scale from growing without bound.
            const double k = std::clamp(double(std::min(right - left, bottom - top)), 0.05, 1.0);
            const double f = double(s.fitImage);
            // A fitImage between 0 and 1 goes part of the way: with k = 0.6, a setting of 0.5
            // gives scale 0.8. The centre moves by the same share.
            const double scale = 1.0 + f * (k - 1.0);
            const double cx = canvas.x + canvas.width / 2.0, cy = canvas.y + canvas.height / 2.0;
            const double tx = cx + f * ((left + right) / 2.0 - 0.5) * canvas.width;
            const double ty = cy + f * ((top + bottom) / 2.0 - 0.5) * canvas.height;
            if (scale < 1.0 || tx != cx || ty != cy) {
                // Each pixel takes the photo at its place before the shrink.
                const VXEffectsHomography map = VXEffectsHomography::translation(cx, cy) *
                                                VXEffectsHomography::scaling(1.0 / scale, 1.0 / scale) *
                                                VXEffectsHomography::translation(-tx, -ty);
                // The copy supplies an image of the same size and format for the warp to write
                // into.
                if (VXResult err = VXImageCreateCopy(input, fitted.out())) return VX_LOG_EVENT(err);
                if (VXResult err = VXEffectsWarpPerspective(input, fitted.get(), map, options))
                    return VX_LOG_EVENT(err);
                source = fitted.get();
            }
        }
    }
    return VXEffectsRenderColorAreas(
        source, output, 0, options, [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
            for (int32_t y = 0; y < t->rect.height; ++y)
                for (int32_t x = 0; x < t->rect.width; ++x) {
                    // Where the pixel lies on the canvas (0 ... 1).
                    float u = (float(t->rect.x + x - canvas.x) + 0.5f) / float(canvas.width);
                    float v = (float(t->rect.y + y - canvas.y) + 0.5f) / float(canvas.height);
                    toPicture(u, v);
                    float b[4];
                    borderSample(border, u, v, b);
                    const float a = std::clamp(b[3], 0.0f, 1.0f) * s.opacity;
                    // Where the border lets the photo through, the pixel is left alone and skips
                    // the costly colour steps.
                    if (a <= 0) continue;
                    float r = b[0], g = b[1], bl = b[2];
                    // The adjustments run in a fixed order: invert, hue, saturation, brightness,
                    // colorize. Each works on the result of the one before, so moving one changes
                    // the look.
                    if (s.invert) r = 1 - r, g = 1 - g, bl = 1 - bl;
                    if (s.hue != 0) {
                        // A turn about the grey axis (Rodrigues), half the wheel at 1.
                        const float ang = s.hue * float(M_PI);
                        const float cs = std::cos(ang), sn = std::sin(ang), k = 1.0f / 3.0f;
                        const float sq = std::sqrt(k);
                        // m0 + m1 + m2 is 1 in each row of the matrix, so a grey comes out as the
                        // same grey.
                        const float m0 = cs + (1 - cs) * k, m1 = k * (1 - cs) - sq * sn,
                                    m2 = k * (1 - cs) + sq * sn;
                        const float nr = m0 * r + m1 * g + m2 * bl, ng = m2 * r + m0 * g + m1 * bl,
                                    nb = m1 * r + m2 * g + m0 * bl;
                        r = nr, g = ng, bl = nb;
                    }
                    VXEffectsApplySaturation(s.saturation, &r, &g, &bl, 1);
                    if (s.brightness != 0) {
                        r = brightnessCurve(clamp01(r), s.brightness);
                        g = brightnessCurve(clamp01(g), s.brightness);
                        bl = brightnessCurve(clamp01(bl), s.brightness);
                    }
                    if (s.colorize && s.colorizeAmount > 0) {
                        // Builds the tint colour at the border pixel's own luma and moves towards
                        // it by the amount. At 1 the hue comes entirely from the tint, and light
                        // and dark from the border.
                        const float y0 = luma(r, g, bl),
                                    yc = luma(s.colorizeColor[0], s.colorizeColor[1], s.colorizeColor[2]);
                        const float tr = y0 + s.colorizeColor[0] - yc, tg = y0 + s.colorizeColor[1] - yc,
                                    tb = y0 + s.colorizeColor[2] - yc;
                        r += (tr - r) * s.colorizeAmount;
                        g += (tg - g) * s.colorizeAmount;
                        bl += (tb - bl) * s.colorizeAmount;
                    }
                    const size_t i = size_t(y) * size_t(t->rect.width) + size_t(x);
                    // The photo pixel and the border colour are both clamped for the blend mode,
                    // and the result is mixed in by the border's own opacity times the setting.
                    double base[3] = {clamp01(t->plane(0)[i]), clamp01(t->plane(1)[i]),
                                      clamp01(t->plane(2)[i])};
                    const double top[3] = {clamp01(r), clamp01(g), clamp01(bl)};
                    double mixed[3];
                    VXEffectsBlendPixel(s.blendMode, base, top, mixed);
                    for (int32_t c = 0; c < 3; ++c)
                        t->plane(c)[i] = float(base[c] + double(a) * (mixed[c] - base[c]));
                }
            return kVXNoErr;
        });
}

// ---- film grain -----------------------------------------------------------------------------

namespace {
// A fixed mix of cell position and seed, with no stored state, so any thread gets the same value
// for the same cell. The unsigned arithmetic wraps by definition, which also makes negative
// coordinates valid.
uint32_t grainHash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed ^ (uint32_t(x) * 0x8da6b343u) ^ (uint32_t(y) * 0xd8163841u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}
double grainCell(int32_t x, int32_t y, uint32_t seed) {
    // The low 16 bits, 0 to 65535, are mapped onto -1 to 1, with both ends reached.
    return double(grainHash(x, y, seed) & 0xffff) / 32767.5 - 1.0;
}
} // namespace

double VXEffectsFilmGrainNoise(double gx, double gy, uint32_t seed) {
    // floor and not a cast, so that cells stay evenly spaced across zero. The four surrounding
    // cells are blended by the fraction, so the value changes smoothly and stays within -1 to 1.
    const int32_t cx = int32_t(std::floor(gx)), cy = int32_t(std::floor(gy));
    const double fx = gx - cx, fy = gy - cy;
    const double n00 = grainCell(cx, cy, seed), n10 = grainCell(cx + 1, cy, seed);
    const double n01 = grainCell(cx, cy + 1, seed), n11 = grainCell(cx + 1, cy + 1, seed);
    const double n0 = n00 + (n10 - n00) * fx, n1 = n01 + (n11 - n01) * fx;
    return n0 + (n1 - n0) * fy;
}

// ---- antique and grunge -------------------------------------------------------------------

void VXEffectsAddTileGrain(VXEffectsColorTile* t, float amount, float size, float scale, uint32_t seed) {
    // The negated test also stops a NaN amount before it spreads to the pixels.
    if (!(amount > 0)) return;
    // One grain cell is 0.5 pixels wide at size 0 and 2.5 at size 1, times the scale, so a
    // scaled-down preview shows a matching pattern.
    const double cell = 0.5 + 2.0 * double(std::clamp(size, 0.0f, 1.0f));
    const double k = double(scale > 0 ? scale : 1.0f) * cell;
    for (int32_t y = 0; y < t->rect.height; ++y)
        for (int32_t x = 0; x < t->rect.width; ++x) {
            // The place is taken from the image and not from the tile, so the pattern runs on
            // across tile borders. A change to area coordinates would make it restart in each
            // tile.
            const double n =
                VXEffectsFilmGrainNoise((t->rect.x + x + 0.5) / k, (t->rect.y + y + 0.5) / k, seed);
            // At amount 1 a pixel moves by at most 0.125. The three channels get the same shift,
            // so the grain is neutral and has no colour of its own.
            const float d = float(n) * amount * 0.125f;
            const size_t i = size_t(y) * size_t(t->rect.width) + size_t(x);
            for (int32_t c = 0; c < 3; ++c)
                t->plane(c)[i] += d;
        }
}

VXResult VXEffectsAntiqueRender(VXImageRef input, VXImageRef output, const VXEffectsAntique& raw,
                                const VXEffectsRenderOptions& options) {
    // Needs no margin, although it uses the area driver: that driver supplies the pixel positions
    // for the grain.
    VXEffectsAntique s = raw;
    s.brightness = finite(s.brightness, -1, 1);
    s.saturation = finite(s.saturation, -1, 1);
    s.haze = finite(s.haze, 0, 1);
    s.grainAmount = finite(s.grainAmount, 0, 1);
    s.grainSize = finite(s.grainSize, 0, 1, 0.5f);
    s.balance = finite(s.balance, 0, 1, 0.5f);
    s.hiliteAmount = finite(s.hiliteAmount, 0, 1);
    s.shadowAmount = finite(s.shadowAmount, 0, 1);
    // The same limits as in black and white, for the same division in splitTone.
    const float pivot = std::clamp(s.balance, 0.05f, 0.95f);
    return VXEffectsRenderColorAreas(
        input, output, 0, options, [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
            const size_t n = t->count();
            float *r = t->plane(0), *g = t->plane(1), *b = t->plane(2);
            VXEffectsApplySaturation(s.saturation, r, g, b, n);
            for (size_t i = 0; i < n; ++i) {
                float* px[3] = {&r[i], &g[i], &b[i]};
                for (float* p : px) {
                    // Haze lifts black and lowers white after the brightness curve: at 1, black
                    // becomes 0.22 and white 0.87.
                    float v = brightnessCurve(clamp01(*p), s.brightness);
                    *p = s.haze * 0.22f + v * (1.0f - 0.35f * s.haze);
                }
                // The luma is measured after the haze, so the toning follows the tones as they now
                // are. Hazed black is above 0 and gets a little of the highlight tint, too.
                const float y = clamp01(luma(r[i], g[i], b[i]));
                splitTone(y, pivot, s.hiliteAmount, s.hiliteColor, s.shadowAmount, s.shadowColor, 1.0f, &r[i],
                          &g[i], &b[i]);
            }
            // Grain comes last, so neither the haze nor the toning changes its strength.
            VXEffectsAddTileGrain(t, s.grainAmount, s.grainSize, s.scale, 0x41a7u);
            return kVXNoErr;
        });
}

int32_t VXEffectsGrungeReach(const VXEffectsGrunge& s) {
    // The grit's blur, then the glow's blur of the gritty result.
    const float scale = s.scale > 0 ? s.scale : 1.0f;
    // The two blurs follow each other, so their reaches add up: a glow pixel at the tile's edge
    // reads grit that was itself blurred. At scale 1 that is 36 + 36 = 72 pixels.
    return 2 * VXEffectsGaussianReach(12.0 * scale);
}

VXResult VXEffectsGrungeRender(VXImageRef input, VXImageRef output, const VXEffectsGrunge& raw,
                               const VXEffectsRenderOptions& options) {
    VXEffectsGrunge s = raw;
    s.amount = finite(s.amount, 0, 1, 0.5f);
    s.brightness = finite(s.brightness, -1, 1);
    s.saturation = finite(s.saturation, -1, 1);
    s.detail = finite(s.detail, 0, 1);
    s.glowAmount = finite(s.glowAmount, 0, 1);
    s.grainAmount = finite(s.grainAmount, 0, 1);
    s.grainSize = finite(s.grainSize, 0, 1, 0.5f);
    // An unknown glow mode becomes 5 here, unlike the 0 used by the glow and the borders.
    if (s.glowMode < 0 || s.glowMode > 25) s.glowMode = 5;
    const double scale = s.scale > 0 ? s.scale : 1.0;
    return VXEffectsRenderColorAreas(
        input, output, VXEffectsGrungeReach(s), options,
        [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
            const size_t n = t->count();
            const int32_t w = t->rect.width, h = t->rect.height;
            float *r = t->plane(0), *g = t->plane(1), *b = t->plane(2);
            // Grit: the luminance's detail against a 3 px and a 12 px blur.
            const std::vector<float> y = lumaOf(*t);
            // Both blurs start from the same luminance, which makes fine and coarse comparable
            // below.
            std::vector<float> fine(y), coarse(y);
            VXEffectsGaussianPlane(fine.data(), w, h, 3.0 * scale);
            VXEffectsGaussianPlane(coarse.data(), w, h, 12.0 * scale);
            const float k = 2.0f * s.amount + 2.0f * s.detail;
            for (size_t i = 0; i < n; ++i) {
                // Adds the finest detail at full weight and the band between the two blurs at 0.6.
                // In a flat region all three values agree and nothing changes. The shift is the
                // same for the three channels, so it sharpens light and dark without shifting
                // colour.
                const float d = k * ((y[i] - fine[i]) + 0.6f * (fine[i] - coarse[i]));
                r[i] += d;
                g[i] += d;
                b[i] += d;
            }
            // Dull colour, then the sliders.
            VXEffectsApplySaturation(std::clamp(s.saturation - 0.6f * s.amount, -1.0f, 1.0f), r, g, b, n);
            // Skipped at 0, where the curve would change nothing but the clamp would already cut
            // off values outside 0 to 1.
            if (s.brightness != 0)
                for (int32_t c = 0; c < 3; ++c)
                    for (size_t i = 0; i < n; ++i)
                        t->plane(c)[i] = brightnessCurve(clamp01(t->plane(c)[i]), s.brightness);
            if (s.glowAmount > 0) {
                // Copied after the grit and the colour steps, so the glow is a blur of the gritty
                // picture. This is the second blur the reach accounts for.
                std::vector<float> glow(t->planes);
                for (int32_t c = 0; c < 3; ++c)
                    VXEffectsGaussianPlane(glow.data() + size_t(c) * n, w, h, 12.0 * scale);
                blendOver(t, glow, s.glowMode, s.glowReverse, s.glowAmount);
            }
            // Applied after the glow, so the grain is neither blurred nor blended away. The
            // antique look passes a different seed, which gives it another pattern.
            VXEffectsAddTileGrain(t, s.grainAmount, s.grainSize, float(scale), 0x6e55u);
            return kVXNoErr;
        });
}
