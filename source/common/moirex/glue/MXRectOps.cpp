/*
 * Works on interleaved pixels through raw byte pointers, a rectangle or tile at a time. A
 * rectangle copy checks its arguments, picks a plain row copy, the nearest sampler or one engine
 * job, and mirrors the destination only once that step has succeeded. The blur and the overlay
 * instead rewrite a tile in place, choosing a template by sample size and leaving the alpha
 * channel alone. No state outlives a call, so callers only have to keep the buffers apart and the
 * rectangles inside them.
 */
#include "MXRectOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "scale_api.h"
#include "scale_job.h"
#include "vx/core/VXLog.h"

namespace {

// Each factor is widened to size_t before it is multiplied: row 60000 of an 80000-byte row lies
// 4.8 billion bytes in, which a 32-bit product could not hold.
inline uint8_t* pixelAt(uint8_t* data, int32_t rowBytes, int32_t pixelBytes, int32_t x, int32_t y) {
    return data + size_t(y) * size_t(rowBytes) + size_t(x) * size_t(pixelBytes);
}
inline const uint8_t* pixelAt(const uint8_t* data, int32_t rowBytes, int32_t pixelBytes, int32_t x,
                              int32_t y) {
    return data + size_t(y) * size_t(rowBytes) + size_t(x) * size_t(pixelBytes);
}

// The engine's pixel format code of interleaved pixels; false for a layout
// the engine has no format for (it would scramble them as another one).
VXResult engineFormat(int32_t bytesPerChannel, int32_t channels, uint32_t* format) {
    // The sample size is tested before the channel count, so a layout wrong in both reports the
    // depth error. On failure *format is not written.
    if (bytesPerChannel != 1 && bytesPerChannel != 2) return kVXErrUnsupportedDepth;
    switch (channels) {
    case 1:
        *format = bytesPerChannel == 1 ? kScaleFormatGray8 : kScaleFormatGray16;
        return kVXNoErr;
    case 3:
        *format = bytesPerChannel == 1 ? kScaleFormatRGB8 : kScaleFormatRGB16;
        return kVXNoErr;
    // Only the count is looked at: four samples a pixel go to the engine as CMYK whatever they
    // stand for, and two samples are refused below.
    case 4:
        *format = bytesPerChannel == 1 ? kScaleFormatCMYK8 : kScaleFormatCMYK16;
        return kVXNoErr;
    default:
        return kVXErrImageMode;
    }
}

} // namespace

// The source column of each destination column is worked out once and reused by every row; rows
// step through the source by the same rule. Shrinking 4 columns to 2 takes columns 0 and 1;
// enlarging 2 to 4 takes 0, 0, 0, 1.
VXResult mxScaleRectNearest(uint8_t* dst, const uint8_t* src, const MXRect& dstRect, const MXRect& srcRect,
                            int32_t dstRowBytes, int32_t srcRowBytes, int32_t bytesPerChannel,
                            int32_t channels) {
    const int32_t dw = MXRectWidth(dstRect), dh = MXRectHeight(dstRect);
    const int32_t sw = MXRectWidth(srcRect), sh = MXRectHeight(srcRect);
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return kVXNoErr;
    const int32_t pb = bytesPerChannel * channels;
    const double ry = double(sh) / dh, rx = double(sw) / dw;
    // Column table by the running sum: before each column after the first
    // the sum gains rx, and the source column advances while it exceeds 1.
    std::vector<int32_t> columns(static_cast<size_t>(dw));
    {
        double sum = 0;
        int32_t s = 0;
        for (int32_t j = 0; j < dw; ++j) {
            if (j > 0) {
                sum += rx;
                // The test is strictly greater: a sum of exactly 1 stays on the current column.
                // With rx = 0.5 the sums run 0.5, 1.0, 1.5, so only the third step moves on. A
                // loop is needed because a reduction can pass several source columns at once.
                while (sum > 1.0) {
                    ++s;
                    sum -= 1.0;
                }
            }
            // In exact arithmetic s stays below sw; the clamp keeps rounding built up in the sum
            // from reading past the rectangle.
            columns[size_t(j)] = std::min(s, sw - 1);
        }
    }
    double sum = 0;
    int32_t s = 0;
    for (int32_t i = 0; i < dh; ++i) {
        if (i > 0) {
            sum += ry;
            while (sum > 1.0) {
                ++s;
                sum -= 1.0;
            }
        }
        const int32_t sy = std::min(s, sh - 1);
        const uint8_t* srow = pixelAt(src, srcRowBytes, pb, srcRect.left, srcRect.top + sy);
        uint8_t* drow = pixelAt(dst, dstRowBytes, pb, dstRect.left, dstRect.top + i);
        for (int32_t j = 0; j < dw; ++j)
            std::memcpy(drow + size_t(j) * pb, srow + size_t(columns[size_t(j)]) * pb, size_t(pb));
    }
    return kVXNoErr;
}

// Format errors are logged here, while codes from the job's Setup and Run are returned as they
// come. The job is a local, so it is destroyed on each way out.
VXResult mxScaleRectWithEngine(uint8_t* dst, const uint8_t* src, const MXRect& dstRect, const MXRect& srcRect,
                               int32_t dstRowBytes, int32_t srcRowBytes, int32_t bytesPerChannel,
                               int32_t channels, int32_t quality, const ScaleGlobalOptions* options) {
    uint32_t format = 0;
    if (VXResult err = engineFormat(bytesPerChannel, channels, &format)) return VX_LOG_EVENT(err);
    ScaleParameterRecord p;
    // Fields not set below reach the engine as zero.
    std::memset(&p, 0, sizeof p);
    p.size = sizeof p;
    // The buffers below point at the rectangles' top-left pixels, so each
    // area starts at 0, 0.
    p.srcWidth = MXRectWidth(srcRect);
    p.srcHeight = MXRectHeight(srcRect);
    p.dstWidth = MXRectWidth(dstRect);
    p.dstHeight = MXRectHeight(dstRect);
    p.mode = kScaleLayoutInterleaved | kScaleRowsTopDown | format;
    p.quality = quality;
    p.tiled = 0; // the whole rectangle in one piece
    stng::ScaleJob job;
    if (int32_t err = job.Setup(options ? *options : stng::CurrentGlobalOptions(), &p)) return err;
    const int32_t pb = bytesPerChannel * channels;
    return job.Run(pixelAt(src, srcRowBytes, pb, srcRect.left, srcRect.top), srcRowBytes,
                   pixelAt(dst, dstRowBytes, pb, dstRect.left, dstRect.top), dstRowBytes);
}

// Swaps whole pixels pairwise, so no second buffer is needed. Bits of `mirror` other than the
// lowest two are ignored, and an empty rectangle is left alone.
void mxMirrorRect(uint8_t* data, const MXRect& rect, int32_t rowBytes, int32_t pixelBytes, int32_t mirror) {
    const int32_t w = MXRectWidth(rect), h = MXRectHeight(rect);
    if (w <= 0 || h <= 0 || pixelBytes <= 0 || !(mirror & 3)) return;
    uint8_t tmp[64]; // a whole pixel: at most 16 samples of 4 bytes
    // A pixel too large for the swap buffer leaves the rectangle unmirrored, and the caller is not
    // told.
    if (pixelBytes > int32_t(sizeof tmp)) return;
    auto swapPixels = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        uint8_t* a = pixelAt(data, rowBytes, pixelBytes, rect.left + x0, rect.top + y0);
        uint8_t* b = pixelAt(data, rowBytes, pixelBytes, rect.left + x1, rect.top + y1);
        std::memcpy(tmp, a, size_t(pixelBytes));
        std::memcpy(a, b, size_t(pixelBytes));
        std::memcpy(b, tmp, size_t(pixelBytes));
    };
    auto mirrorRow = [&](int32_t y) {
        // The indices meet in the middle, so the centre pixel of an odd width stays put: at w = 3
        // only 0 and 2 change places.
        for (int32_t i = 0, j = w - 1; i < j; ++i, --j)
            swapPixels(i, y, j, y);
    };
    switch (mirror & 3) {
    case kMXMirrorLeftRight:
        for (int32_t y = 0; y < h; ++y)
            mirrorRow(y);
        break;
    case kMXMirrorTopBottom:
        for (int32_t i = 0, j = h - 1; i < j; ++i, --j)
            for (int32_t x = 0; x < w; ++x)
                swapPixels(x, i, x, j);
        break;
    // Only 3 gets here, since 0 has already returned. Each pixel trades places with the one
    // diagonally opposite, which turns the rectangle in a single pass.
    default: // a half turn
        for (int32_t i = 0, j = h - 1; i < j; ++i, --j)
            for (int32_t x = 0; x < w; ++x)
                swapPixels(x, i, w - 1 - x, j);
        // With an odd height the middle row has no partner row, so it is reversed within itself.
        // At h = 3 rows 0 and 2 are exchanged and row 1 is mirrored.
        if (h % 2) mirrorRow(h / 2);
        break;
    }
}

VXResult mxCopyRect(uint8_t* dst, const uint8_t* src, const MXRect& dstRect, const MXRect& srcRect,
                    int32_t dstRowBytes, int32_t srcRowBytes, int32_t bytesPerChannel, int32_t channels,
                    int32_t method, int32_t mirror, const ScaleGlobalOptions* options) {
    if (!dst || !src || bytesPerChannel <= 0 || channels <= 0) return VX_LOG_EVENT(kVXErrBadArgument);
    const int32_t dw = MXRectWidth(dstRect), dh = MXRectHeight(dstRect);
    const int32_t sw = MXRectWidth(srcRect), sh = MXRectHeight(srcRect);
    const int32_t pb = bytesPerChannel * channels;
    VXResult err = kVXNoErr;
    // Sizes are compared before the method is looked at, so an unknown method is accepted here.
    // The rows go through memcpy, so source and destination must not overlap.
    if (dw == sw && dh == sh) {
        for (int32_t y = 0; y < dh; ++y)
            std::memcpy(pixelAt(dst, dstRowBytes, pb, dstRect.left, dstRect.top + y),
                        pixelAt(src, srcRowBytes, pb, srcRect.left, srcRect.top + y), size_t(dw) * pb);
    } else {
        switch (method) {
        case kMXResampleNearest:
        case kMXResampleNearestAlt:
            err = mxScaleRectNearest(dst, src, dstRect, srcRect, dstRowBytes, srcRowBytes, bytesPerChannel,
                                     channels);
            break;
        case kMXResampleEngineBicubic:
            err = mxScaleRectWithEngine(dst, src, dstRect, srcRect, dstRowBytes, srcRowBytes, bytesPerChannel,
                                        channels, 16, options);
            break;
        case kMXResampleEngineReduction:
            err = mxScaleRectWithEngine(dst, src, dstRect, srcRect, dstRowBytes, srcRowBytes, bytesPerChannel,
                                        channels, 0, options);
            break;
        default:
            // Returns at once, so the destination is neither written nor mirrored.
            return VX_LOG_EVENT(kVXErrBadArgument);
        }
    }
    // A failed resample leaves no half-made piece to mirror.
    if (!err) mxMirrorRect(dst, dstRect, dstRowBytes, pb, mirror);
    return err;
}

// --- Box blur -------------------------------------------------------------------

namespace {

// Two running-sum passes, so the cost per pixel does not grow with the window. The ring keeps the
// horizontal means of the kh rows under the window, and columnSums holds their total per column
// and channel. Means are rounded to T before they are summed, so what is later subtracted is
// exactly what was added and the sums cannot drift.
template <typename T, typename Sum> VXResult boxBlur(const MXRect& k, MXImageTile* tile) {
    const int32_t W = tile->pixelWidth(), H = tile->pixelHeight();
    const int32_t C = tile->channels;
    const int32_t n = tile->hasAlpha ? C - 1 : C;
    if (n <= 0) return kVXNoErr;
    // Both ends of the kernel count: offsets -1 to 1 make a window of 3.
    const int32_t kw = k.right - k.left + 1, kh = k.bottom - k.top + 1;
    std::vector<Sum> columnSums;
    std::vector<T> ring;
    // Both buffers are allocated before any sample is written, which is what leaves the tile
    // unchanged when memory runs out.
    try {
        columnSums.assign(size_t(W) * n, 0);
        ring.resize(size_t(kh) * W * n);
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    uint8_t* base = tile->data();
    const int32_t rowBytes = tile->rowBytes;
    const double invW = 1.0 / kw, invH = 1.0 / kh;
    auto sample = [&](int32_t x, int32_t y, int32_t c) -> T {
        T v;
        std::memcpy(&v, base + size_t(y) * rowBytes + (size_t(x) * C + c) * sizeof(T), sizeof(T));
        return v;
    };
    // The horizontal mean of source row y into ring slot `slot`: one running
    // sum per channel, columns past the edges taking the edge pixel.
    auto line = [&](int32_t y, int32_t slot) {
        T* out = ring.data() + size_t(slot) * W * n;
        for (int32_t c = 0; c < n; ++c) {
            Sum s = 0;
            for (int32_t d = k.left; d <= k.right; ++d)
                s += sample(std::clamp(d, 0, W - 1), y, c);
            for (int32_t x = 0; x < W; ++x) {
                // At this point s covers x + left to x + right. For the row 10, 20, 60 and offsets
                // -1 to 1 the sums are 40, 90 and 140, giving 13, 30 and 47.
                out[size_t(x) * n + c] = T(double(s) * invW + 0.5);
                s += sample(std::clamp(x + 1 + k.right, 0, W - 1), y, c);
                s -= sample(std::clamp(x + k.left, 0, W - 1), y, c);
            }
        }
    };
    auto addSlot = [&](int32_t slot, bool add) {
        const T* row = ring.data() + size_t(slot) * W * n;
        for (size_t i = 0; i < size_t(W) * n; ++i) {
            if (add)
                columnSums[i] += row[i];
            else
                columnSums[i] -= row[i];
        }
    };
    // The window rows above the first output row (edge rows repeated).
    for (int32_t s = 0; s < kh - 1; ++s) {
        line(std::clamp(k.top + s, 0, H - 1), s);
        addSlot(s, true);
    }
    for (int32_t y = 0; y < H; ++y) {
        // The slot filled here is the one emptied at the end of the row before. With kh = 3, row 0
        // fills slot 2 and drops slot 0, then row 1 fills slot 0.
        const int32_t slot = (y + kh - 1) % kh;
        // Must come before row y is written below: with a bottom offset of 0, or at the last row,
        // the row read is row y itself.
        line(std::clamp(y + k.bottom, 0, H - 1), slot);
        addSlot(slot, true);
        uint8_t* row = base + size_t(y) * rowBytes;
        for (int32_t x = 0; x < W; ++x)
            for (int32_t c = 0; c < n; ++c) {
                const T v = T(double(columnSums[size_t(x) * n + c]) * invH + 0.5);
                std::memcpy(row + (size_t(x) * C + c) * sizeof(T), &v, sizeof(T));
            }
        // Takes out row y + top, the oldest in the window, so the next turn may overwrite its
        // slot.
        addSlot(y % kh, false);
    }
    return kVXNoErr;
}

} // namespace

VXResult mxBoxBlurTile(const MXRect& kernel, MXImageTile* tile) {
    if (!tile || !tile->data() || tile->channels <= 0) return VX_LOG_EVENT(kVXErrBadArgument);
    // Rows are written in place once read: the window must reach no higher
    // than the row written and no lower than the rows still to be read.
    if (kernel.top > 0 || kernel.left > 0 || kernel.bottom < 0 || kernel.right < 0)
        return VX_LOG_EVENT(kVXErrBadArgument);
    if (tile->pixelWidth() <= 0 || tile->pixelHeight() <= 0) return kVXNoErr;
    switch (tile->bytesPerSample) {
    case 1:
        return boxBlur<uint8_t, uint32_t>(kernel, tile);
    case 2:
        // A 32-bit sum holds 65537 samples of 65535, which bounds the window's width and height
        // for this sample size. Four-byte samples need the 64-bit sum.
        return boxBlur<uint16_t, uint32_t>(kernel, tile);
    case 4:
        return boxBlur<uint32_t, uint64_t>(kernel, tile);
    default:
        return VX_LOG_EVENT(kVXErrUnsupportedDepth);
    }
}

// --- Overlay colour ---------------------------------------------------------------

namespace {

template <typename T> void overlay(const float colour[4], float a, float full, MXImageTile* tile) {
    const int32_t W = tile->pixelWidth(), H = tile->pixelHeight();
    const int32_t C = tile->channels;
    const int32_t n = tile->hasAlpha ? C - 1 : C;
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* row = tile->data() + size_t(y) * tile->rowBytes;
        for (int32_t x = 0; x < W; ++x)
            for (int32_t c = 0; c < n; ++c) {
                uint8_t* p = row + (size_t(x) * C + c) * sizeof(T);
                T v;
                std::memcpy(&v, p, sizeof(T));
                // Channels from the fifth on have no colour of their own and are blended towards
                // 0, as the fourth is through its zero entry.
                const float target = c < 4 ? colour[c] : 0.0f;
                // The 0.5 makes the later truncation round to nearest: v = 100, target 255 and a =
                // 0.5 give 127.5 + 50 + 0.5 = 178.
                float r = a * target + float(v) * (1.0f - a) + 0.5f;
                // Samples already above `full` are pulled down to it, even at opacity 0.
                r = std::clamp(r, 0.0f, full);
                v = T(r);
                std::memcpy(p, &v, sizeof(T));
            }
    }
}

} // namespace

VXResult mxOverlayColorTile(float red, float green, float blue, float opacity, float full,
                            MXImageTile* tile) {
    if (!tile || !tile->data()) return VX_LOG_EVENT(kVXErrBadArgument);
    // Components outside 0 ... 1 would push samples past their range.
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    // An infinite or NaN opacity counts as 0, so no colour is mixed in.
    const float a = unit(opacity);
    const float colour[4] = {unit(red) * full, unit(green) * full, unit(blue) * full, 0.0f};
    switch (tile->bytesPerSample) {
    case 1:
        // The limit is capped at what the sample type holds, because converting a larger float to
        // it would be undefined.
        overlay<uint8_t>(colour, a, std::min(full, 255.0f), tile);
        return kVXNoErr;
    case 2:
        overlay<uint16_t>(colour, a, std::min(full, 65535.0f), tile);
        return kVXNoErr;
    default:
        return VX_LOG_EVENT(kVXErrUnsupportedDepth);
    }
}
