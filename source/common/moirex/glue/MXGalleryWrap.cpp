// The gallery-wrap border of the engine data source: eight pieces rendered
// from strips along the resized image's edges, mirrored outward, optionally
// stretched, softened and tinted, cached per zoom and written around the
// image in the destination.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "MXCustomDataSource.h"
#include "MXRectOps.h"
#include "MXRenderLock.h"
#include "scale_job.h"
#include "vx/core/VXLog.h"

// Renders the eight border pieces into the cache entry of exactly this zoom, or returns at once
// when that entry is valid. The mutex has to be recursive, since writeGalleryWrap holds it while
// calling here.
VXResult MXCustomDataSource::buildWrapPieces(float z, bool apply) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    MXWrapPieces& entry = mWrapCache[z];
    if (entry.valid) return kVXNoErr;
    if (!mAccess.source) return VX_LOG_EVENT(kVXErrNullObject);

    bool soften = false;
    bool quarter = false;
    switch (mGalleryWrapMethod) {
    case 0:
        break;
    case 1:
        soften = true;
        break;
    case 2:
        quarter = true;
        break;
    case 3:
        quarter = soften = true;
        break;
    default:
        // No strip width is defined for other methods: refuse them
        // before anything is rendered or written.
        return VX_LOG_EVENT(kVXErrBadArgument);
    }
    const float sx = z * mScaleX, sy = z * mScaleY;
    if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy))
        return VX_LOG_EVENT(kVXErrBadArgument);
    const MXScene& s = mSourceScene;
    const int32_t left = mxPixelStart(s.left, s.scaleX), top = mxPixelStart(s.top, s.scaleY);
    const int32_t R = mxRound((s.left + s.width) * s.scaleX), Bm = mxRound((s.top + s.height) * s.scaleY);
    const int32_t W = R - left, H = Bm - top;
    // The thickness is cut to whole pixels, so 101 at zoom 0.5 gives 50; a border that shrinks
    // below one pixel is refused.
    const int32_t T = int32_t(double(mGalleryWrapThickness) * z);
    if (T < 1 || W < 1 || H < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    // T 100 gives a quarter strip of 25 pixels. T 1 rounds to 0, which the lower limit below
    // raises to 1.
    int32_t S = quarter ? int32_t(T * 0.25 + 0.5) : T;
    // A strip cannot be wider than the image it is taken from.
    S = std::max(1, std::min({S, W, H}));

    struct Layout {
        int32_t dx, dy, dw, dh, sx, sy, sw, sh, mirror;
    };
    // Each row holds the destination rectangle, counted from the border's outer corner, then the
    // strip in image pixels, then the mirror code: 3 for corners, 2 for top and bottom, 1 for the
    // sides. For a 1000 x 800 image at the origin with T 100 and S 25, the right edge lands at x
    // 1100, y 100, sized 100 x 800, from the strip at x 975.
    const Layout layout[8] = {
        {0, 0, T, T, 0, 0, S, S, 3},
        {T, 0, W, T, 0, 0, W, S, 2},
        {T + R, 0, T, T, R - S, 0, S, S, 3},
        {T + R, T, T, H, R - S, 0, S, H, 1},
        {T + R, T + Bm, T, T, R - S, Bm - S, S, S, 3},
        {T, T + Bm, W, T, 0, Bm - S, W, S, 2},
        {0, T + Bm, T, T, 0, Bm - S, S, S, 3},
        {0, T, T, H, 0, 0, S, H, 1},
    };
    for (int k = 0; k < 8; ++k) {
        const Layout& l = layout[k];
        // Here l.sx is a pixel offset and sx the scale. Scenes are in source units, so pixels are
        // divided by the scale: 975 at scale 2 becomes 487.5.
        const MXScene src(sx, sy, s.left + l.sx / double(sx), s.top + l.sy / double(sy), l.sw / double(sx),
                          l.sh / double(sy));
        const MXScene dst(sx, sy, l.dx / double(sx), l.dy / double(sy), l.dw / double(sx), l.dh / double(sy));
        // A failure leaves valid false, so the next call for this zoom renders all eight pieces
        // again.
        if (VXResult err = renderWrapPiece(&entry.pieces[k], src, dst, z, soften, l.mirror, apply))
            return err;
    }
    entry.valid = true;
    return kVXNoErr;
}

// Renders the strip into mStripTile, which the pieces use in turn, then copies it mirrored into
// the piece and blurs and tints it there.
VXResult MXCustomDataSource::renderWrapPiece(MXImageTile* piece, const MXScene& source,
                                             const MXScene& destination, float, bool soften, int32_t mirror,
                                             bool apply) {
    if (!piece) return VX_LOG_EVENT(kVXErrBadArgument);
    const int32_t colours = mAccess.colourPlaneCount();
    const int32_t bytes = mAccess.planeBytes();
    piece->setup(destination, colours, bytes, false);
    mStripTile.setup(source, colours, bytes, false);
    if (piece->reserve() != 0 || mStripTile.reserve() != 0) return VX_LOG_EVENT(kVXErrNoMemory);
    VXResult err = kVXNoErr;
    {
        // Grain and sharpening belong to the photo, not to its border.
        const bool grain = grainEnabled, sharpen = sharpenEnabled;
        if (apply) grainEnabled = sharpenEnabled = false;
        err = renderRegion(&mStripTile);
        grainEnabled = grain;
        sharpenEnabled = sharpen;
    }
    // The error is looked at only after both switches are back, so a failed render cannot leave
    // grain or sharpening off.
    if (err) return err;
    if (mStripTile.pixelWidth() < 1 || mStripTile.pixelHeight() < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    ++mWrapPieceRenders;
    const MXRect stripRect{0, 0, mStripTile.pixelHeight(), mStripTile.pixelWidth()};
    const MXRect pieceRect{0, 0, piece->pixelHeight(), piece->pixelWidth()};
    // Sizes match when S equals T. A strip limited by a small image is stretched even without the
    // quarter setting: T 100 on an image 60 wide gives S 60.
    if (stripRect == pieceRect) {
        err = mxCopyRect(piece->data(), mStripTile.data(), pieceRect, stripRect, piece->rowBytes,
                         mStripTile.rowBytes, bytes, colours, kMXResampleNearest, mirror);
    } else {
        // A quarter strip stretched over the whole piece by the engine's
        // reduction scaler, with the plain options of a border: no grain,
        // no sharpening, no watermark, on this thread.
        MXRenderLock render;
        ScaleGlobalOptions options = stng::CurrentGlobalOptions();
        options.multiThreaded = 0;
        options.filmGrainOn = 0;
        options.sharpenOn = 0;
        options.watermarkOn = 0;
        err = mxCopyRect(piece->data(), mStripTile.data(), pieceRect, stripRect, piece->rowBytes,
                         mStripTile.rowBytes, bytes, colours, kMXResampleEngineReduction, mirror, &options);
    }
    if (err) return err;
    if (soften) {
        if ((err = mxBoxBlurTile(MXRect{-5, -5, 5, 5}, piece))) return err;
    }
    // The tint is given the largest sample value, known here only for one-byte and two-byte
    // samples; others stay untinted.
    if (mOverlayOpacity > 0 && (bytes == 1 || bytes == 2)) {
        if ((err = mxOverlayColorTile(mOverlayRed, mOverlayGreen, mOverlayBlue, mOverlayOpacity,
                                      bytes == 1 ? 255.0f : 65535.0f, piece)))
            return err;
    }
    return kVXNoErr;
}

VXResult MXCustomDataSource::writeGalleryWrap() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (VXResult err = buildWrapPieces(1, true)) return err;
    const MXWrapPieces* entry = wrapPieces(1);
    VX_SOFT_ASSERT(entry, return kVXErrInternal);
    const bool alpha = mAccess.destination && VXImageGetTransparency(mAccess.destination) > 0;
    for (int32_t i = 0; i < mAccess.colourPlaneCount(); ++i) {
        for (int k = 0; k < 8; ++k) {
            std::unique_ptr<MXImageTile> channel(entry->pieces[k].extractChannel(i));
            VX_SOFT_ASSERT(channel, return kVXErrInternal);
            if (VXResult err = mAccess.writeDestinationPlane(i, *channel)) return err;
            // Alpha does not depend on the colour plane, so it is written once per piece, reusing
            // the channel tile after its colour samples have gone out.
            if (i == 0 && alpha) {
                channel->fill(channel->bytesPerSample == 1 ? 255 : 0xFF);
                if (VXResult err = mAccess.writeDestinationAlpha(*channel)) return err;
            }
        }
    }
    return kVXNoErr;
}

// Returns null for a zoom without an entry. Entries are made before rendering starts, so a
// non-null result proves nothing until its valid flag is checked.
const MXWrapPieces* MXCustomDataSource::wrapPieces(float z) const {
    auto it = mWrapCache.find(z);
    return it == mWrapCache.end() ? nullptr : &it->second;
}
