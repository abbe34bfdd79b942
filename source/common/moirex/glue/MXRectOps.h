#pragma once
// The small pixel machinery under the engine data source and its
// gallery-wrap border: copying one rectangle of an interleaved buffer into
// another (straight, nearest-sampled or resampled through the scaling
// engine, then mirrored in place), a separable box blur of a tile and the
// blend of a flat overlay colour into a tile. Everything runs on the calling
// thread and takes no lock; the engine resample runs with the options the
// caller hands it (by default a snapshot of the engine's process-wide ones).

#include <cstdint>

#include "MXImageTile.h"
#include "MXUtils.h"
#include "scale_api.h"
#include "vx/core/VXResult.h"

// Resample methods of mxCopyRect.
enum : int32_t {
    kMXResampleNearest = 0, // 0 and 1
    kMXResampleNearestAlt = 1,
    kMXResampleEngineBicubic = 2,   // the engine's bicubic scaler (quality 16)
    kMXResampleEngineReduction = 3, // the engine's reduction scaler (quality 0)
};
// Mirror flags of mxCopyRect.
enum : int32_t { kMXMirrorLeftRight = 1, kMXMirrorTopBottom = 2 };

// Copies `srcRect` of `src` into `dstRect` of `dst` (rectangles in pixels
// of each buffer, rows of `dstRowBytes` / `srcRowBytes` bytes, pixels of
// `channels` samples of `bytesPerChannel` bytes), resampled by `method` when
// the sizes differ, then mirrors `dstRect` in place by `mirror`. Equal sizes
// copy byte for byte whatever the method; an unknown method for a resample is
// 1005 and copies nothing; engine and format failures pass up unchanged.
// `options` are the engine job's (null: the engine's process-wide ones).
VXResult mxCopyRect(uint8_t* dst, const uint8_t* src, const MXRect& dstRect, const MXRect& srcRect,
                    int32_t dstRowBytes, int32_t srcRowBytes, int32_t bytesPerChannel, int32_t channels,
                    int32_t method, int32_t mirror, const ScaleGlobalOptions* options = nullptr);

// Nearest neighbour: destination row i takes source row max(0, ceil(i * h_s / h_d) - 1),
// columns likewise.
VXResult mxScaleRectNearest(uint8_t* dst, const uint8_t* src, const MXRect& dstRect, const MXRect& srcRect,
                            int32_t dstRowBytes, int32_t srcRowBytes, int32_t bytesPerChannel,
                            int32_t channels);

// One untiled engine job over the whole rectangle with scaler `quality` (16
// bicubic, 0 reduction). 8-bit grey, RGB and CMYK and 16-bit grey, RGB and
// CMYK pixels; any other layout is refused (1020 for a channel count, 1206
// for a sample size) rather than run as the wrong format. `options` are the
// job's (null: a snapshot of the engine's process-wide ones).
VXResult mxScaleRectWithEngine(uint8_t* dst, const uint8_t* src, const MXRect& dstRect, const MXRect& srcRect,
                               int32_t dstRowBytes, int32_t srcRowBytes, int32_t bytesPerChannel,
                               int32_t channels, int32_t quality,
                               const ScaleGlobalOptions* options = nullptr);

// Mirrors `rect` of the buffer in place (whole pixels).
void mxMirrorRect(uint8_t* data, const MXRect& rect, int32_t rowBytes, int32_t pixelBytes, int32_t mirror);

// A separable moving average over the tile's colour channels (all but the
// last when the tile has alpha), in place. `kernel` holds the window offsets
// (top, left, bottom, right) around each pixel, which must contain the pixel
// itself; values past the tile's edges are those of the nearest edge pixel.
// 0; 1002 (logged) without working memory, 1005 for a bad kernel or tile;
// the tile is unchanged on failure. 1, 2 and 4-byte samples.
VXResult mxBoxBlurTile(const MXRect& kernel, MXImageTile* tile);

// Blends (red, green, blue, 0) x `full` over the tile's colour channels
// with `opacity` (0 ... 1): channel j becomes a * C[j] + v * (1 - a),
// rounded. `full` is 255 or 65535; 1 and 2-byte tiles only (1206 otherwise).
VXResult mxOverlayColorTile(float red, float green, float blue, float opacity, float full, MXImageTile* tile);
