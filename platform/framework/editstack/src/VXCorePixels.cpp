/*
 * Moves image rectangles to and from buffers of interleaved 16-bit samples, and builds a box blur
 * and a band renderer on them. 8-bit images are widened on reading and rounded back on writing, so
 * kernels deal with one sample size. The blur runs across each row and then down the columns with
 * sliding sums, either over a whole buffer or row by row from a ring of recent rows. The band
 * renderer reads each band with its margin, runs a kernel on it and writes back only the band's
 * own rows.
 */
#include "VXCorePixels.h"

#include <algorithm>
#include <new>

#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/effects/VXEffectsSharpenRows.h"

VXResult vxReadPixels(VXImageRef image, const VXRect& rect, VXCorePixels* out) {
    if (!image || !out || VXRectEmpty(rect)) return VX_LOG_EVENT(kVXErrInternal);
    out->width = rect.width;
    out->height = rect.height;
    out->planes = VXImageGetNumPlanes(image);
    out->hasAlpha = VXImageGetTransparency(image) > 0;
    const size_t count = size_t(rect.width) * size_t(rect.height) * size_t(out->planes);
    // A rectangle inside the image is read whole; only one reaching beyond
    // it needs its clipped parts cleared first.
    const bool inside = VXRectContains(VXImageGetBounds(image), rect);
    try {
        // resize() keeps old values in a reused buffer, which is harmless only when the read
        // overwrites every sample.
        if (inside && VXImageGetPlaneBytes(image) == 2)
            out->samples.resize(count);
        else
            out->samples.assign(count, 0);
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    if (VXImageGetPlaneBytes(image) == 2) {
        return VXImageRead2(image, rect, 0, -1, out->samples.data(), 0, 0);
    }
    std::vector<uint8_t> bytes;
    try {
        // Cleared because the rectangle may reach beyond the image, and the parts outside must
        // come out as 0.
        bytes.assign(count, 0);
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    const VXResult err = VXImageRead2(image, rect, 0, -1, bytes.data(), 0, 0);
    if (err) return err;
    // 257 maps the full 8-bit range onto the full 16-bit one: 255 becomes 65535 and 128 becomes
    // 32896.
    for (size_t i = 0; i < count; ++i)
        out->samples[i] = uint16_t(bytes[i] * 257);
    return kVXNoErr;
}

// The buffer must match the rectangle's size and the image's plane count exactly; nothing is
// cropped or converted between plane counts.
VXResult vxWritePixels(VXImageRef image, const VXRect& rect, const VXCorePixels& pixels) {
    if (!image || pixels.planes != VXImageGetNumPlanes(image) || rect.width != pixels.width ||
        rect.height != pixels.height)
        return VX_LOG_EVENT(kVXErrInternal);
    if (VXImageGetPlaneBytes(image) == 2)
        return VXImageWrite2(image, rect, 0, -1, pixels.samples.data(), 0, 0);
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(pixels.samples.size());
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    // Rounds to nearest and exactly undoes the widening done on reading: 32896 goes back to 128.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t((uint32_t(pixels.samples[i]) * 255 + 32767) / 65535);
    return VXImageWrite2(image, rect, 0, -1, bytes.data(), 0, 0);
}

// Only the format comes from `like`; its bounds are not used and its pixels are not copied.
VXResult vxCreateImageLike(VXImageRef like, const VXRect& bounds, VXImageRef* outImage, bool cleared) {
    if (!like || !outImage) return VX_LOG_EVENT(kVXErrInternal);
    if (!cleared)
        return VXImageCreateUncleared(bounds, VXImageGetDepth(like), VXImageGetNumPlanes(like),
                                      VXImageGetColorSpaceType(like), VXImageGetTransparency(like), outImage);
    return VXImageCreateWithParams2(bounds, VXImageGetDepth(like), VXImageGetNumPlanes(like),
                                    VXImageGetColorSpaceType(like), VXImageGetTransparency(like),
                                    kVXImageInterleaved, outImage);
}

namespace {

// The box blur with sums of whole samples in doubles, for windows whose sums
// could leave 32 bits.
void boxBlurWide(const VXCorePixels& in, int32_t r, VXCorePixels* out) {
    *out = in;
    const int32_t w = in.width, h = in.height, p = in.planes, cp = in.colorPlanes();
    const double norm = 1.0 / double(2 * r + 1);
    VXCorePixels tmp = in;
    for (int32_t y = 0; y < h; ++y) {
        const uint16_t* src = in.row(y);
        uint16_t* dst = tmp.row(y);
        for (int32_t c = 0; c < cp; ++c) {
            double sum = 0;
            // Positions outside the row repeat the edge sample. With r = 1 the sum starts as s0 +
            // s0 + s1; the first slide adds s2 and drops one s0, leaving s0 + s1 + s2 for x = 1.
            for (int32_t k = -r; k <= r; ++k)
                sum += src[size_t(std::clamp(k, 0, w - 1)) * p + c];
            for (int32_t x = 0; x < w; ++x) {
                dst[size_t(x) * p + c] = vxClamp16(sum * norm);
                const int32_t add = std::min(x + r + 1, w - 1), sub = std::max(x - r, 0);
                sum += double(src[size_t(add) * p + c]) - double(src[size_t(sub) * p + c]);
            }
        }
    }
    const size_t rowSamples = size_t(w) * size_t(p);
    // One running sum per sample column lets the vertical pass go through memory row by row
    // instead of jumping down each column.
    std::vector<double> sums(rowSamples, 0.0);
    for (int32_t k = -r; k <= r; ++k) {
        const uint16_t* src = tmp.row(std::clamp(k, 0, h - 1));
        for (size_t i = 0; i < rowSamples; ++i)
            sums[i] += src[i];
    }
    for (int32_t y = 0; y < h; ++y) {
        uint16_t* dst = out->row(y);
        const uint16_t* add = tmp.row(std::min(y + r + 1, h - 1));
        const uint16_t* sub = tmp.row(std::max(y - r, 0));
        for (int32_t x = 0; x < w; ++x) {
            // Only colour planes are written; transparency keeps the values `out` got from the
            // input copy.
            for (int32_t c = 0; c < cp; ++c) {
                const size_t i = size_t(x) * size_t(p) + size_t(c);
                dst[i] = vxClamp16(sums[i] * norm);
                sums[i] += double(add[i]) - double(sub[i]);
            }
        }
    }
}

} // namespace

// Row y needs rows y - r - 1 to y + r at once, hence 2r + 2 ring rows: with r = 2, row 10 uses
// rows 7 to 12. A shorter image is held whole. The sums are 32-bit, so the radius must stay within
// kVXBoxRowsMaxRadius.
VXBoxBlurRows::VXBoxBlurRows(int32_t width, int32_t height, int32_t planes, int32_t colorPlanes, int32_t r,
                             Source source)
    : mWidth(width), mHeight(height), mPlanes(planes), mColorPlanes(colorPlanes), mRadius(r),
      mSource(std::move(source)), mRowSamples(size_t(width) * size_t(planes)),
      mRingRows(std::min(2 * r + 2, height)) {
    mRing.resize(mRowSamples * size_t(mRingRows));
    mSums.assign(mRowSamples, 0);
    mRow.resize(mRowSamples);
}

// Asks the source for each row once, in ascending order. Since slots are reused, y must be among
// the last mRingRows rows made, or still to come; an older row's slot already holds a later one.
const uint16_t* VXBoxBlurRows::ringRow(int32_t y) {
    while (mMade <= y) {
        VXEffectsBoxAcrossRow(mSource(mMade), mWidth, mPlanes, mColorPlanes, mRadius,
                              mRing.data() + size_t(mMade % mRingRows) * mRowSamples);
        ++mMade;
    }
    return mRing.data() + size_t(y % mRingRows) * mRowSamples;
}

// Returns the blurred rows from top to bottom, then null. The pointer refers to mRow, which the
// next call overwrites, so the caller must use or copy a row before asking for another.
const uint16_t* VXBoxBlurRows::next() {
    if (mNext >= mHeight) return nullptr;
    const int32_t y = mNext++, r = mRadius, h = mHeight;
    const size_t n = mRowSamples;
    int32_t* sums = mSums.data();
    uint16_t* dst = mRow.data();
    if (y == 0) {
        // The first window is summed in full, with row 0 standing in for the r rows above the
        // image. Later rows only add the row entering the window and subtract the one leaving it.
        for (int32_t k = -r; k <= r; ++k) {
            const uint16_t* src = ringRow(std::clamp(k, 0, h - 1));
            for (size_t i = 0; i < n; ++i)
                sums[i] += src[i];
        }
        VXEffectsBoxDownRow(sums, nullptr, nullptr, n, r, dst);
    } else {
        const uint16_t* add = ringRow(std::min(y + r, h - 1));
        const uint16_t* sub = ringRow(std::max(y - r - 1, 0));
        VXEffectsBoxDownRow(sums, add, sub, n, r, dst);
    }
    // The column sums run over all planes, so the transparency samples in dst are averages at this
    // point and have to be replaced.
    if (mPlanes != mColorPlanes) {
        // Transparency as the input row has it (the ring's copy of it).
        const uint16_t* own = ringRow(y);
        for (size_t i = 0; i < n; i += size_t(mPlanes))
            for (int32_t c = mColorPlanes; c < mPlanes; ++c)
                dst[i + size_t(c)] = own[i + size_t(c)];
    }
    return dst;
}

void vxBoxBlur(const VXCorePixels& in, int32_t r, VXCorePixels* out) {
    if (r <= 0 || in.width == 0 || in.height == 0) {
        *out = in;
        return;
    }
    // A window of 2r + 1 full-scale samples sums to (2r + 1) * 65535, which no longer fits a
    // signed 32-bit integer from r = 16384 on; the wide version sums in doubles instead.
    if (r > kVXBoxRowsMaxRadius) return boxBlurWide(in, r, out);
    out->width = in.width;
    out->height = in.height;
    out->planes = in.planes;
    out->hasAlpha = in.hasAlpha;
    out->samples.resize(in.samples.size());
    VXBoxBlurRows rows(in.width, in.height, in.planes, in.colorPlanes(), r,
                       [&in](int32_t y) { return in.row(y); });
    const size_t rowSamples = size_t(in.width) * size_t(in.planes);
    for (int32_t y = 0; y < in.height; ++y)
        std::copy_n(rows.next(), rowSamples, out->row(y));
}

// The margin must cover how far the kernel looks up and down, or seams appear between bands. With
// a margin, input and output must be different images, or a band could read rows that another has
// already written. The kernel may run on several workers, so it must not change shared state
// unguarded.
VXResult vxRenderInBands(VXImageRef input, VXImageRef secondImage, VXImageRef output, int32_t margin,
                         const VXBandKernel& kernel) {
    if (!input || !output) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect b = VXImageGetBounds(output);
    // Whole-width bands: the band kernels clamp at their buffer's left and
    // right edges, which are the image's. Bands run on the effects' workers.
    VXEffectsRenderOptions options = VXEffectsGetDefaultRenderOptions();
    options.tileWidth = 0;
    if (options.tileHeight <= 0) options.tileHeight = kVXBandRows;
    return VXEffectsRenderTiles(b, b, margin, options, [&](const VXRect& tile, const VXRect& area, int32_t) {
        VXCorePixels px, second;
        VXResult err = vxReadPixels(input, area, &px);
        if (err) return err;
        // Without a second image the kernel gets an empty buffer for it.
        if (secondImage && (err = vxReadPixels(secondImage, area, &second))) return err;
        kernel(px, second, area.y);
        // The band's own rows straight from the kernel's buffer.
        if (px.planes != VXImageGetNumPlanes(output)) return VX_LOG_EVENT(kVXErrInternal);
        // Skips the margin rows above the band: a tile starting at row 64 in an area starting at
        // row 56 begins at buffer row 8. The kernel must leave its result there in px, with the
        // width unchanged.
        const uint16_t* own = px.row(tile.y - area.y);
        const size_t count = size_t(tile.height) * size_t(px.width) * size_t(px.planes);
        if (VXImageGetPlaneBytes(output) == 2) return VXImageWrite2(output, tile, 0, -1, own, 0, 0);
        std::vector<uint8_t> bytes;
        try {
            bytes.resize(count);
        } catch (const std::bad_alloc&) {
            return VX_LOG_EVENT(kVXErrNoMemory);
        }
        for (size_t i = 0; i < count; ++i)
            bytes[i] = uint8_t((uint32_t(own[i]) * 255 + 32767) / 65535);
        return VXImageWrite2(output, tile, 0, -1, bytes.data(), 0, 0);
    });
}
