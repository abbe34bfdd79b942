/*
 * Manages the pixel memory of tiles and moves samples between tiles and library images. A tile is
 * first given its layout by setup, then memory by allocate or reserve, and only then can it be
 * filled, copied or transferred. Attaching an image pair retains both images and lists their
 * planes; indexed plane reads and writes go through those lists. Tile positions are relative to
 * the image's bounds, and single-plane traffic runs through one transfer routine that either
 * touches samples directly or falls back to the library.
 */
#include "MXImageTile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/moduleframework/KMFDoc.h"

// Saturates instead of casting blindly, since converting a double outside the int32_t range is
// undefined. 3e9 becomes INT32_MAX, and -2147483648 itself takes the first branch with the right
// result.
int32_t mxRound(double value) {
    const double r = roundPixels(value);
    if (!(r > -2147483648.0)) return INT32_MIN;  // also a NaN
    if (r > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(r);
}

// An image's bounds need not start at zero: with b.x = 10, tile column 5 becomes image column 15.
VXRect mxImageRect(VXImageRef image, int32_t x, int32_t y, int32_t width, int32_t height) {
    const VXRect b = VXImageGetBounds(image);
    return VXRect{b.x + x, b.y + y, width, height};
}

// --- MXBuffer ----------------------------------------------------------------

MXBuffer::~MXBuffer() { release(); }

// Returns 0 or -1. The old block goes first, so its contents are lost even when the new request
// fails, and a failure leaves the buffer empty. New memory is not initialised.
int32_t MXBuffer::allocate(int64_t length) {
    release();
    if (length <= 0) return -1;
    uint8_t* p = new (std::nothrow) uint8_t[size_t(length)];
    if (!p) return -1;
    mData = p;
    mSize = length;
    return 0;
}

// Clearing the pointer makes repeated calls harmless; allocate and the destructor both rely on
// that.
void MXBuffer::release() {
    delete[] mData;
    mData = nullptr;
    mSize = 0;
}

// --- MXImageTile -------------------------------------------------------------

void MXImageTile::setup(const MXScene& s, int32_t ch, int32_t bps, bool alpha) {
    // Only the layout changes here. Memory is left as it was, so reserve or allocate must follow
    // before pixels are written.
    scene = s;
    channels = ch;
    bytesPerSample = bps;
    hasAlpha = alpha;
    pixelBytes = ch * bps;
    const int32_t w = pixelWidth();
    // 100 pixels of three 2-byte channels make pixelBytes 6 and rowBytes 600. An empty width gives
    // 0, which allocate refuses.
    rowBytes = w > 0 ? pixelBytes * w : 0;
}

void MXImageTile::reset() {
    // Clears the layout but not the owned buffer, which a later setup and reserve can use again.
    scene = MXScene(1, 1, 0, 0, 0, 0);
    channels = rowBytes = pixelBytes = bytesPerSample = 0;
    externalData = nullptr;
    hasAlpha = false;
}

int32_t MXImageTile::allocate() {
    const int64_t h = pixelHeight();
    if (h <= 0 || rowBytes <= 0) {
        MXBuffer::release();
        return -1;
    }
    // One spare row is added and the product is 64-bit: 50 rows of 600 bytes take 51 * 600 = 30600
    // bytes.
    return MXBuffer::allocate((h + 1) * int64_t(rowBytes));
}

// Keeps the current block when it is large enough, which spares an allocation when tiles of
// similar size follow each other. The old bytes remain, so the caller must overwrite them.
int32_t MXImageTile::reserve() {
    const int64_t h = pixelHeight();
    if (h > 0 && rowBytes > 0 && mData && mSize >= h * int64_t(rowBytes)) return 0;
    return allocate();
}

// Sets bytes, not samples: 0x80 in a 16-bit tile produces samples of 0x8080.
void MXImageTile::fill(uint8_t value) {
    const int64_t h = pixelHeight();
    if (h > 0 && rowBytes > 0 && data()) std::memset(data(), value, size_t(h * rowBytes));
}

// Copies all of the region or none of it. A region that is empty or sticks out of either tile is
// skipped with kVXNoErr, so the result does not tell the caller whether pixels moved.
VXResult MXImageTile::copyRegion(const MXScene& region, const MXImageTile& source) {
    if (!data() || !source.data()) return kVXNoErr;
    if (!(std::isfinite(source.scene.scaleX) && std::isfinite(source.scene.scaleY))) return kVXNoErr;
    if (bytesPerSample != source.bytesPerSample) return VX_LOG_EVENT(kVXErrInternal);
    // Pixel rectangle of the region at the tiles' scale.
    const int32_t x0 = mxPixelStart(region.left, scene.scaleX);
    // Both tiles are addressed with this tile's scale, so the source has to be at the same scale
    // for the pixels to match.
    const int32_t y0 = mxPixelStart(region.top, scene.scaleY);
    const int32_t w = mxPixelCount(region.left, region.width, scene.scaleX);
    const int32_t h = mxPixelCount(region.top, region.height, scene.scaleY);
    if (w <= 0 || h <= 0) return kVXNoErr;
    auto inside = [&](const MXImageTile& t) {
        return x0 >= t.pixelLeft() && y0 >= t.pixelTop() && x0 + w <= t.pixelLeft() + t.pixelWidth() &&
               y0 + h <= t.pixelTop() + t.pixelHeight();
    };
    if (!inside(*this) || !inside(source)) return kVXNoErr;
    // Each tile's own origin is subtracted: for x0 = 120 and a source starting at pixel 100,
    // copying begins 20 pixels into its row.
    const uint8_t* src = source.data() + size_t(y0 - source.pixelTop()) * source.rowBytes +
                         size_t(x0 - source.pixelLeft()) * source.pixelBytes;
    uint8_t* dst = data() + size_t(y0 - pixelTop()) * rowBytes + size_t(x0 - pixelLeft()) * pixelBytes;
    if (channels == source.channels) {
        for (int32_t r = 0; r < h; ++r)
            std::memcpy(dst + size_t(r) * rowBytes, src + size_t(r) * source.rowBytes, size_t(w) * pixelBytes);
        return kVXNoErr;
    }
    // Different channel counts: the common channels are copied, the rest of
    // each destination pixel (a transparency the render does not carry) is
    // made full, so a preview never shows stray bytes.
    const int32_t common = std::min(channels, source.channels) * bytesPerSample;
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* s = src + size_t(r) * source.rowBytes;
        uint8_t* d = dst + size_t(r) * rowBytes;
        // Each side advances by its own pixel size. From three to four 16-bit channels, 6 bytes
        // are copied and the last 2 become 0xFF, a sample of 65535; surplus source channels are
        // stepped over.
        for (int32_t c = 0; c < w; ++c, s += source.pixelBytes, d += pixelBytes) {
            std::memcpy(d, s, size_t(common));
            if (common < pixelBytes) std::memset(d + common, 0xFF, size_t(pixelBytes - common));
        }
    }
    return kVXNoErr;
}

// Returns a new one-channel tile that the caller must delete, or nullptr after logging. It keeps
// this tile's scene, so it can be written to the same place in an image.
MXImageTile* MXImageTile::extractChannel(int32_t index) const {
    if (index < 0 || index >= channels) {
        VX_LOG_EVENT(kVXErrInternal);
        return nullptr;
    }
    auto* out = new (std::nothrow) MXImageTile;
    if (!out) {
        VX_LOG_EVENT(kVXErrNoMemory);
        return nullptr;
    }
    out->setup(scene, 1, bytesPerSample, false);
    if (out->allocate() != 0) {
        VX_LOG_EVENT(kVXErrNoMemory);
        delete out;
        return nullptr;
    }
    const int32_t w = pixelWidth(), h = pixelHeight();
    for (int32_t r = 0; r < h; ++r) {
        // Samples are interleaved: channel 1 of a three-channel 16-bit tile starts at byte 2 and
        // recurs every 6 bytes, while the output is packed.
        const uint8_t* s = data() + size_t(r) * rowBytes + size_t(index) * bytesPerSample;
        uint8_t* d = out->data() + size_t(r) * out->rowBytes;
        for (int32_t c = 0; c < w; ++c, s += pixelBytes, d += bytesPerSample) std::memcpy(d, s, size_t(bytesPerSample));
    }
    return out;
}

// --- Plane transfer ------------------------------------------------------------

namespace {

template <size_t N>
void gatherRow(uint8_t* dst, const uint8_t* src, size_t stride, int32_t count) {
    for (int32_t x = 0; x < count; ++x, src += stride, dst += N) std::memcpy(dst, src, N);
}
// The reverse of gatherRow; the bytes between the written samples belong to other planes and stay
// untouched.
template <size_t N>
void scatterRow(uint8_t* dst, const uint8_t* src, size_t stride, int32_t count) {
    for (int32_t x = 0; x < count; ++x, dst += stride, src += N) std::memcpy(dst, src, N);
}

}  // namespace

// The buffer's first byte stands for the top-left of rect, even where rect lies outside the image.
// On the direct path only the overlap is moved, so a read leaves the buffer bytes beyond the image
// as they were.
VXResult mxTransferPlane(VXImageRef image, const VXRect& rect, int32_t plane, uint8_t* buffer, size_t rowBytes,
                         bool toImage) {
    if (!image || !buffer) return VX_LOG_EVENT(kVXErrInternal);
    const int32_t pb = VXImageGetPlaneBytes(image);
    if (plane < 0 || plane >= VXImageGetNumPlanes(image) || (pb != 1 && pb != 2)) {
        // Anything unusual goes the library's general way.
        return toImage ? VXImageWrite2(image, rect, plane, plane, buffer, rowBytes, 0)
                       : VXImageRead2(image, rect, plane, plane, buffer, rowBytes, 0);
    }
    // Zero means tightly packed rows. A smaller step than one row of samples is refused, as rows
    // would overlap.
    if (rowBytes == 0) rowBytes = size_t(pb) * size_t(std::max(0, rect.width));
    if (rowBytes < size_t(pb) * size_t(std::max(0, rect.width))) return VX_LOG_EVENT(kVXErrInternal);
    VXRect common{};
    // No overlap counts as success with nothing to do.
    if (!VXRectIntersect(rect, VXImageGetBounds(image), &common)) return kVXNoErr;
    const size_t stride = VXImageGetColBytes(image);
    for (int32_t row = 0; row < common.height; ++row) {
        const int32_t y = common.y + row;
        // Looked up for every row, so nothing here depends on how the image's rows follow each
        // other in memory.
        uint8_t* sample = VXImageGetSamplePointer(image, common.x, y, plane);
        if (!sample) return VX_LOG_EVENT(kVXErrInternal);
        // If rect.x is -4 and the overlap starts at 0, the first four samples of the buffer row
        // are skipped.
        uint8_t* buf = buffer + size_t(y - rect.y) * rowBytes + size_t(common.x - rect.x) * size_t(pb);
        // Fixed-size copies: one sample of one plane at a time would
        // otherwise cost a library call each.
        if (pb == 1) {
            if (toImage)
                scatterRow<1>(sample, buf, stride, common.width);
            else
                gatherRow<1>(buf, sample, stride, common.width);
        } else {
            if (toImage)
                scatterRow<2>(sample, buf, stride, common.width);
            else
                gatherRow<2>(buf, sample, stride, common.width);
        }
    }
    return kVXNoErr;
}

// --- MXImageAccess -----------------------------------------------------------

void MXImageAccess::init() {
    // Overwrites the image pointers without releasing them, so it is meant for a new object or for
    // the end of release. A count of -1 means nothing is attached.
    document = nullptr;
    source = destination = nullptr;
    imageMode = 0;
    imageDepth = 0;
    layerCount = sourcePlaneCount = destinationPlaneCount = -1;
    sourcePlanes.clear();
    destinationPlanes.clear();
}

void MXImageAccess::release() {
    VXImageRelease(source);
    VXImageRelease(destination);
    init();
}

VXResult MXImageAccess::attach(KMFDoc* doc, VXImageRef src, VXImageRef dst) {
    if (!doc) return VX_LOG_EVENT(kVXErrInternal);
    sourcePlanes.clear();
    destinationPlanes.clear();
    document = doc;
    // The new images are retained before the old ones are released, so attaching the same image
    // again cannot drop its last reference in between.
    VXImageRetain(src);
    VXImageRetain(dst);
    VXImageRelease(source);
    VXImageRelease(destination);
    source = src;
    destination = dst;
    // Any image that was passed is already held at this point, so release must still be called
    // after this error.
    if (!src || !dst) return VX_LOG_EVENT(kVXErrInternal);
    VXDocRef library = doc->document();
    imageMode = library ? VXDocGetImageMode(library) : 0;
    imageDepth = library ? VXDocGetDepth(library) : 0;
    layerCount = doc->layerCount();
    const VXRect sb = VXImageGetBounds(src), db = VXImageGetBounds(dst);
    // At most three source planes are listed, while the destination list below takes all of its
    // planes.
    const int32_t n = std::min(VXImageGetNumPlanes(src), 3);
    for (int32_t i = 0; i < n; ++i)
        sourcePlanes.push_back({0, i, MXRect{sb.y, sb.x, sb.y + sb.height, sb.x + sb.width}, src});
    sourcePlaneCount = n;
    const int32_t m = VXImageGetNumPlanes(dst);
    for (int32_t i = 0; i < m; ++i)
        destinationPlanes.push_back({1, i, MXRect{db.y, db.x, db.y + db.height, db.x + db.width}, dst});
    destinationPlaneCount = m;
    return kVXNoErr;
}

VXResult MXImageAccess::readPlane(const MXPlaneEntry& entry, MXImageTile* tile) {
    if (!entry.image || !tile || !tile->data()) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect r = mxImageRect(entry.image, tile->pixelLeft(), tile->pixelTop(), tile->pixelWidth(),
                                 tile->pixelHeight());
    return mxTransferPlane(entry.image, r, entry.plane, tile->data(), size_t(tile->rowBytes), false);
}

VXResult MXImageAccess::readSourcePlane(int32_t index, MXImageTile* tile) {
    if (index < 0 || index >= int32_t(sourcePlanes.size())) return VX_LOG_EVENT(kVXErrInternal);
    return readPlane(sourcePlanes[size_t(index)], tile);
}

VXResult MXImageAccess::readSourcePixels(MXImageTile* tile) {
    if (!source || !tile || !tile->data()) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect r =
        mxImageRect(source, tile->pixelLeft(), tile->pixelTop(), tile->pixelWidth(), tile->pixelHeight());
    // Reads planes 0 to channels - 1 in one call, interleaved in the tile; the tile's channel
    // count therefore selects how many planes are fetched.
    VXResult err = VXImageRead2(source, r, 0, tile->channels - 1, tile->data(), size_t(tile->rowBytes), 0);
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

VXResult MXImageAccess::writeImagePlane(VXImageRef image, int32_t plane, const MXImageTile& tile) {
    if (!image || !tile.data()) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect b = VXImageGetBounds(image);
    // Only the size is limited here; a tile hanging over an edge is clipped in the transfer. Rows
    // still advance by the tile's full rowBytes, so a narrowed width does not shift them.
    const int32_t w = std::clamp(tile.pixelWidth(), 0, b.width);
    const int32_t h = std::clamp(tile.pixelHeight(), 0, b.height);
    const VXRect r = mxImageRect(image, tile.pixelLeft(), tile.pixelTop(), w, h);
    VXResult err = mxTransferPlane(image, r, plane, tile.data(), size_t(tile.rowBytes), true);
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

VXResult MXImageAccess::writePlane(const MXPlaneEntry& entry, const MXImageTile& tile) {
    return writeImagePlane(entry.image, entry.plane, tile);
}

VXResult MXImageAccess::writeDestinationPlane(int32_t index, const MXImageTile& tile) {
    if (index < 0 || index >= destinationPlaneCount || index >= int32_t(destinationPlanes.size()))
        return VX_LOG_EVENT(kVXErrInternal);
    return writePlane(destinationPlanes[size_t(index)], tile);
}

VXResult MXImageAccess::writeDestinationAlpha(const MXImageTile& tile) {
    // Transparency is taken to be plane 3, so a destination with fewer than four planes has
    // nowhere to put it.
    if (!destination || VXImageGetNumPlanes(destination) < 4) return VX_LOG_EVENT(kVXErrInternal);
    return writeImagePlane(destination, 3, tile);
}
