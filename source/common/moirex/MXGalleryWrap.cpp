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
#include "vx/core/VXLog.h"

namespace {

// Lets a caller log and return in one expression. Success and cancellation pass silently, and an
// error handed up through several wrapped returns is logged at each of them.
VXResult logged(VXResult err) {
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

// x and y count from the tile's own top-left pixel and are not checked, so callers must stay
// inside the tile. Any sample size other than one byte is read as two.
inline uint32_t sampleAt(const MXImageTile& t, int32_t x, int32_t y, int32_t c) {
    const uint8_t* p = t.data() + size_t(y) * t.rowBytes + size_t(x) * t.pixelBytes + size_t(c) * t.bytesPerSample;
    if (t.bytesPerSample == 1) return *p;
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void storeAt(MXImageTile& t, int32_t x, int32_t y, int32_t c, uint32_t v) {
    uint8_t* p = t.data() + size_t(y) * t.rowBytes + size_t(x) * t.pixelBytes + size_t(c) * t.bytesPerSample;
    if (t.bytesPerSample == 1) {
        *p = uint8_t(v);
    } else {
        const uint16_t s = uint16_t(v);
        std::memcpy(p, &s, 2);
    }
}

// Copies the whole strip into the whole piece, stretched (nearest sample)
// when their sizes differ, mirrored left-right (bit 0) and/or top-bottom (bit 1).
void copyMirrored(const MXImageTile& strip, MXImageTile& piece, int32_t mirror) {
    const int32_t sw = strip.pixelWidth(), sh = strip.pixelHeight();
    const int32_t pw = piece.pixelWidth(), ph = piece.pixelHeight();
    const int32_t channels = std::min(strip.channels, piece.channels);
    for (int32_t y = 0; y < ph; ++y) {
        // Flipping happens in piece coordinates before scaling. With bit 1 set and ph = 100, row 0
        // reads from position 99, the strip's far end, and row 99 reads strip row 0, so the
        // picture continues without a jump at the image's top edge.
        const int32_t my = (mirror & 2) ? ph - 1 - y : y;
        // With sh = 25 and ph = 100, position 99 gives 99 * 25 / 100 = 24, and four piece rows
        // share each strip row. The product is taken in 64 bits so that large sizes cannot
        // overflow.
        const int32_t syy = std::min(sh - 1, int32_t((int64_t(my) * sh) / ph));
        for (int32_t x = 0; x < pw; ++x) {
            const int32_t mx = (mirror & 1) ? pw - 1 - x : x;
            const int32_t sxx = std::min(sw - 1, int32_t((int64_t(mx) * sw) / pw));
            for (int32_t c = 0; c < channels; ++c)
                storeAt(piece, x, y, c, sampleAt(strip, sxx, syy, c));
        }
    }
}

// An 11 x 11 mean over the samples inside the piece (the window is cut at
// the piece's edges, so the border keeps its brightness there).
void boxBlur(MXImageTile& piece, int32_t radius) {
    const int32_t w = piece.pixelWidth(), h = piece.pixelHeight();
    // The extra row and column stay zero for every channel, because the fill below starts at index
    // 1 in both directions. A window touching the top or left edge therefore needs no special
    // case.
    std::vector<uint64_t> sums(size_t(w + 1) * (h + 1));
    for (int32_t c = 0; c < piece.channels; ++c) {
        // Summed-area table of this channel.
        for (int32_t y = 0; y < h; ++y) {
            uint64_t row = 0;
            for (int32_t x = 0; x < w; ++x) {
                row += sampleAt(piece, x, y, c);
                sums[size_t(y + 1) * (w + 1) + x + 1] = sums[size_t(y) * (w + 1) + x + 1] + row;
            }
        }
        // The table must be complete for the channel before this pass, which overwrites the
        // samples it was summed from.
        for (int32_t y = 0; y < h; ++y) {
            // y1 and x1 are exclusive. With radius 5, row 50 of 100 covers rows 45 to 55, eleven
            // in all, while row 0 covers only 0 to 5, so n shrinks with the window.
            const int32_t y0 = std::max(0, y - radius), y1 = std::min(h, y + radius + 1);
            for (int32_t x = 0; x < w; ++x) {
                const int32_t x0 = std::max(0, x - radius), x1 = std::min(w, x + radius + 1);
                const uint64_t s = sums[size_t(y1) * (w + 1) + x1] - sums[size_t(y0) * (w + 1) + x1] -
                                   sums[size_t(y1) * (w + 1) + x0] + sums[size_t(y0) * (w + 1) + x0];
                const uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
                // Adding n / 2 rounds to the nearest value: a sum of 1030 over 121 samples is 8.51
                // and is stored as 9.
                storeAt(piece, x, y, c, uint32_t((s + n / 2) / n));
            }
        }
    }
}

// Blends the overlay colour (components 0 ... 1) over the piece's first three channels.
void overlayColour(MXImageTile& piece, const float rgb[3], float opacity) {
    const double full = piece.bytesPerSample == 1 ? 255.0 : 65535.0;
    const double a = std::clamp(double(opacity), 0.0, 1.0);
    const int32_t channels = std::min(piece.channels, 3);
    for (int32_t y = 0; y < piece.pixelHeight(); ++y)
        for (int32_t x = 0; x < piece.pixelWidth(); ++x)
            for (int32_t c = 0; c < channels; ++c) {
                const double colour = std::clamp(double(rgb[c]), 0.0, 1.0) * full;
                // For an 8-bit sample of 200, a component of 1 and an opacity of 0.25, this is 150
                // + 63.75 = 213.75, which the added half turns into 214.
                const double v = sampleAt(piece, x, y, c) * (1 - a) + colour * a;
                storeAt(piece, x, y, c, uint32_t(std::clamp(v + 0.5, 0.0, full)));
            }
}

}  // namespace

// Makes sure the cache entry for zoom z holds all eight pieces. The valid flag is set only after
// the last one, so an error part way leaves the entry stale and the next call renders the whole
// set again.
VXResult MXCustomDataSource::buildWrapPieces(float z, bool apply) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    MXWrapPieces& entry = mWrapCache[z];
    if (entry.valid) return kVXNoErr;
    if (!mAccess.source) return logged(kVXErrNullObject);

    bool soften = false;
    bool quarter = false;
    switch (mGalleryWrapMethod) {
        case 0: break;
        case 1: soften = true; break;
        case 2: quarter = true; break;
        case 3: quarter = soften = true; break;
        default:
            // No strip width is defined for other methods: refuse them
            // before anything is rendered or written.
            return logged(kVXErrBadArgument);
    }
    const float sx = z * mScaleX, sy = z * mScaleY;
    // The comparisons are negated so that a NaN scale is refused along with zero and negative
    // ones.
    if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy)) return logged(kVXErrBadArgument);
    const MXScene& s = mSourceScene;
    const int32_t left = mxPixelStart(s.left, s.scaleX), top = mxPixelStart(s.top, s.scaleY);
    const int32_t R = mxRound((s.left + s.width) * s.scaleX), Bm = mxRound((s.top + s.height) * s.scaleY);
    const int32_t W = R - left, H = Bm - top;
    // The thickness is cut, not rounded: 75 pixels at zoom 0.5 give 37. A border thinner than one
    // pixel at this zoom is refused below.
    const int32_t T = int32_t(double(mGalleryWrapThickness) * z);
    if (T < 1 || W < 1 || H < 1) return logged(kVXErrBadArgument);
    // For T = 37 the quarter strip is int(9.25 + 0.5) = 9 pixels, which copyMirrored later
    // stretches to 37. T = 1 would give 0 and is raised to 1 below.
    int32_t S = quarter ? int32_t(T * 0.25 + 0.5) : T;
    // A strip cannot be wider than the image it is taken from.
    S = std::max(1, std::min({S, W, H}));

    struct Layout {
        int32_t dx, dy, dw, dh, sx, sy, sw, sh, mirror;
    };
    // Rows run clockwise from the top-left corner, in pixels at this zoom: place in the bordered
    // output, strip in the image, mirror bits. Corners flip both ways, top and bottom flip rows,
    // the sides flip columns.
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
        // Scenes hold unscaled positions, so pixel values are divided by the scale: a 75-pixel
        // strip at scale 1.5 is 50 units wide.
        const MXScene src(sx, sy, s.left + l.sx / double(sx), s.top + l.sy / double(sy), l.sw / double(sx),
                          l.sh / double(sy));
        const MXScene dst(sx, sy, l.dx / double(sx), l.dy / double(sy), l.dw / double(sx), l.dh / double(sy));
        if (VXResult err = renderWrapPiece(&entry.pieces[k], src, dst, z, soften, l.mirror, apply))
            return logged(err);
    }
    entry.valid = true;
    return kVXNoErr;
}

VXResult MXCustomDataSource::renderWrapPiece(MXImageTile* piece, const MXScene& source, const MXScene& destination,
                                             float, bool soften, int32_t mirror, bool apply) {
    if (!piece) return logged(kVXErrBadArgument);
    const int32_t colours = mAccess.colourPlaneCount();
    const int32_t bytes = mAccess.planeBytes();
    piece->setup(destination, colours, bytes, false);
    // The strip tile is a scratch buffer shared by all pieces; its pixels last only until the next
    // piece is rendered.
    mStripTile.setup(source, colours, bytes, false);
    if (piece->reserve() != 0 || mStripTile.reserve() != 0) return logged(kVXErrNoMemory);
    VXResult err = kVXNoErr;
    {
        // Grain and sharpening belong to the photo, not to its border.
        const bool grain = grainEnabled, sharpen = sharpenEnabled;
        if (apply) grainEnabled = sharpenEnabled = false;
        err = renderRegion(&mStripTile);
        // Restored before err is examined, so a failed or cancelled render cannot leave the
        // photo's own settings switched off.
        grainEnabled = grain;
        sharpenEnabled = sharpen;
    }
    if (err) return logged(err);
    // copyMirrored clamps to size - 1, which would be -1 for an empty strip.
    if (mStripTile.pixelWidth() < 1 || mStripTile.pixelHeight() < 1) return logged(kVXErrBadArgument);
    copyMirrored(mStripTile, *piece, mirror);
    if (soften && (bytes == 1 || bytes == 2)) boxBlur(*piece, 5);
    if (mOverlayOpacity > 0 && (bytes == 1 || bytes == 2)) {
        const float rgb[3] = {mOverlayRed, mOverlayGreen, mOverlayBlue};
        overlayColour(*piece, rgb, mOverlayOpacity);
    }
    return kVXNoErr;
}

VXResult MXCustomDataSource::writeGalleryWrap() {
    // buildWrapPieces locks the same mutex again, which works only because it is recursive.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (VXResult err = buildWrapPieces(1, true)) return logged(err);
    const MXWrapPieces* entry = wrapPieces(1);
    if (!entry) return logged(kVXErrInternal);
    const bool alpha = mAccess.destination && VXImageGetTransparency(mAccess.destination) > 0;
    for (int32_t i = 0; i < mAccess.colourPlaneCount(); ++i) {
        for (int k = 0; k < 8; ++k) {
            std::unique_ptr<MXImageTile> channel(entry->pieces[k].extractChannel(i));
            if (!channel) return logged(kVXErrInternal);
            if (VXResult err = mAccess.writeDestinationPlane(i, *channel)) return logged(err);
            // Transparency is written once per piece, during the first colour pass. The extracted
            // tile can be overwritten for this because its colour samples have already reached the
            // destination.
            if (i == 0 && alpha) {
                channel->fill(channel->bytesPerSample == 1 ? 255 : 0xFF);
                if (VXResult err = mAccess.writeDestinationAlpha(*channel)) return logged(err);
            }
        }
    }
    return kVXNoErr;
}
