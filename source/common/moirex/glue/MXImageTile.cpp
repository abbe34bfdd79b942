/*
 * Holds pixel blocks in memory and moves them, plane by plane or interleaved, between images and
 * tiles. A tile's scene gives its pixel rectangle through mxRound, and setup derives the row and
 * pixel strides that the later loops rely on, so setup comes first, then allocate or reserve, then
 * pixel work. MXImageAccess keeps references to a source and a destination image and builds plane
 * entries from them in attach. Its reads and writes turn a tile's rectangle into image coordinates
 * and mostly end in mxTransferPlane, which clips to the image's bounds.
 */
#include "MXImageTile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/moduleframework/KMFDoc.h"

int32_t mxRound(double value) {
    const double r = roundPixels(value);
    // The negated comparison is deliberate: a NaN fails every comparison, so it lands here with
    // the too-small values. Casting a NaN or an out-of-range double to an integer would be
    // undefined.
    if (!(r > -2147483648.0)) return INT32_MIN; // also a NaN
    if (r > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(r);
}

VXRect mxImageRect(VXImageRef image, int32_t x, int32_t y, int32_t width, int32_t height) {
    const VXRect b = VXImageGetBounds(image);
    return VXRect{b.x + x, b.y + y, width, height};
}

// --- MXBuffer ----------------------------------------------------------------

MXBuffer::~MXBuffer() {
    release();
}

int32_t MXBuffer::allocate(int64_t length) {
    // The old block goes before the new one is requested, so a failed call leaves the buffer empty
    // and old pixels are lost even on failure. The new bytes are uninitialised.
    release();
    if (length <= 0) return -1;
    uint8_t* p = new (std::nothrow) uint8_t[size_t(length)];
    if (!p) return -1;
    mData = p;
    mSize = length;
    return 0;
}

void MXBuffer::release() {
    delete[] mData;
    mData = nullptr;
    mSize = 0;
}

// --- MXImageTile -------------------------------------------------------------

void MXImageTile::setup(const MXScene& s, int32_t ch, int32_t bps, bool alpha) {
    // Only the description changes here; neither the buffer nor externalData is touched, so a tile
    // given a larger geometry needs reserve or allocate before its pixels are used. For 3 channels
    // of 2 bytes and a width of 100 pixels, pixelBytes is 6 and rowBytes 600.
    scene = s;
    channels = ch;
    bytesPerSample = bps;
    hasAlpha = alpha;
    pixelBytes = ch * bps;
    const int32_t w = pixelWidth();
    rowBytes = w > 0 ? pixelBytes * w : 0;
}

void MXImageTile::reset() {
    // The empty scene makes the pixel size 0, so reserve and allocate fail until the next setup.
    // The tile's own buffer is kept and can be reused; the external pointer is only dropped, not
    // freed.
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
    // One spare row is added: 512 rows of 1024 bytes take 513 * 1024 = 525312 bytes. The product
    // is formed in 64 bits so that large tiles do not overflow.
    return MXBuffer::allocate((h + 1) * int64_t(rowBytes));
}

int32_t MXImageTile::reserve() {
    const int64_t h = pixelHeight();
    // The test looks at the tile's own buffer, not at externalData, and does not ask for the spare
    // row, so code must not count on that row after a reserve. Reused memory still holds its
    // earlier pixels.
    if (h > 0 && rowBytes > 0 && mData && mSize >= h * int64_t(rowBytes)) return 0;
    return allocate();
}

void MXImageTile::fill(uint8_t value) {
    const int64_t h = pixelHeight();
    if (h > 0 && rowBytes > 0 && data()) std::memset(data(), value, size_t(h * rowBytes));
}

VXResult MXImageTile::copyRegion(const MXScene& region, const MXImageTile& source) {
    // A missing buffer, an empty region or one outside either tile returns success with nothing
    // copied. A caller that must know whether pixels arrived has to check the geometry beforehand,
    // as subTile does.
    if (!data() || !source.data()) return kVXNoErr;
    if (!(std::isfinite(source.scene.scaleX) && std::isfinite(source.scene.scaleY))) return kVXNoErr;
    VX_SOFT_ASSERT(bytesPerSample == source.bytesPerSample, return kVXErrInternal);
    // Pixel rectangle of the region at the tiles' scale.
    const int32_t x0 = mxPixelStart(region.left, scene.scaleX);
    // The rectangle is rounded with this tile's scale only, and the source is assumed to share it.
    // At scale 0.5 a region with left 10 and width 20 starts at pixel 5 and is 15 - 5 = 10 pixels
    // wide.
    const int32_t y0 = mxPixelStart(region.top, scene.scaleY);
    const int32_t w = mxPixelCount(region.left, region.width, scene.scaleX);
    const int32_t h = mxPixelCount(region.top, region.height, scene.scaleY);
    if (w <= 0 || h <= 0) return kVXNoErr;
    auto inside = [&](const MXImageTile& t) {
        return x0 >= t.pixelLeft() && y0 >= t.pixelTop() && x0 + w <= t.pixelLeft() + t.pixelWidth() &&
               y0 + h <= t.pixelTop() + t.pixelHeight();
    };
    if (!inside(*this) || !inside(source)) return kVXNoErr;
    // Both pointers are offsets from each tile's own top-left pixel, so the two tiles may start at
    // different places and have different row lengths.
    const uint8_t* src = source.data() + size_t(y0 - source.pixelTop()) * source.rowBytes +
                         size_t(x0 - source.pixelLeft()) * source.pixelBytes;
    uint8_t* dst = data() + size_t(y0 - pixelTop()) * rowBytes + size_t(x0 - pixelLeft()) * pixelBytes;
    if (channels == source.channels) {
        for (int32_t r = 0; r < h; ++r)
            std::memcpy(dst + size_t(r) * rowBytes, src + size_t(r) * source.rowBytes,
                        size_t(w) * pixelBytes);
        return kVXNoErr;
    }
    // Different channel counts: the common channels are copied, the rest of
    // each destination pixel (a transparency the render does not carry) is
    // made full, so a preview never shows stray bytes.
    const int32_t common = std::min(channels, source.channels) * bytesPerSample;
    // With a 3-channel source and a 4-channel destination of 16 bits, common is 6 bytes and the
    // last 2 of each 8-byte pixel become 0xFF, that is 65535. When the destination has fewer
    // channels, the source's extra ones are dropped.
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* s = src + size_t(r) * source.rowBytes;
        uint8_t* d = dst + size_t(r) * rowBytes;
        for (int32_t c = 0; c < w; ++c, s += source.pixelBytes, d += pixelBytes) {
            std::memcpy(d, s, size_t(common));
            if (common < pixelBytes) std::memset(d + common, 0xFF, size_t(pixelBytes - common));
        }
    }
    return kVXNoErr;
}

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
    // The copy shares the scene, so it covers the same pixels. The caller owns the returned tile
    // and must delete it.
    out->setup(scene, 1, bytesPerSample, false);
    if (out->allocate() != 0) {
        VX_LOG_EVENT(kVXErrNoMemory);
        delete out;
        return nullptr;
    }
    const int32_t w = pixelWidth(), h = pixelHeight();
    for (int32_t r = 0; r < h; ++r) {
        // The sample offset is applied once per row, after which the source steps by whole pixels:
        // channel 2 of a 4-channel 16-bit tile starts at byte 4 and advances by 8.
        const uint8_t* s = data() + size_t(r) * rowBytes + size_t(index) * bytesPerSample;
        uint8_t* d = out->data() + size_t(r) * out->rowBytes;
        for (int32_t c = 0; c < w; ++c, s += pixelBytes, d += bytesPerSample)
            std::memcpy(d, s, size_t(bytesPerSample));
    }
    return out;
}

MXImageTile* MXImageTile::subTile(const MXScene& region) const {
    const MXScene at(scene.scaleX, scene.scaleY, region.left, region.top, region.width, region.height);
    // The probe never gets a buffer. It only yields the region's pixel rectangle with the same
    // rounding the new tile will have.
    MXImageTile probe;
    probe.setup(at, channels, bytesPerSample, hasAlpha);
    const int32_t x0 = probe.pixelLeft(), y0 = probe.pixelTop(), w = probe.pixelWidth(),
                  h = probe.pixelHeight();
    // This check has to come before the copy, since copyRegion reports success even when it copies
    // nothing, and the caller would then receive a tile of uninitialised bytes.
    if (!data() || w <= 0 || h <= 0 || x0 < pixelLeft() || y0 < pixelTop() ||
        x0 + w > pixelLeft() + pixelWidth() || y0 + h > pixelTop() + pixelHeight())
        return nullptr;
    auto* out = new (std::nothrow) MXImageTile;
    if (!out) return nullptr;
    out->setup(at, channels, bytesPerSample, hasAlpha);
    if (out->allocate() != 0) {
        delete out;
        return nullptr;
    }
    out->copyRegion(at, *this);
    return out;
}

VXResult MXImageTile::interleave(const MXImageTile* const* planes, int32_t count) {
    if (!planes || count <= 0 || count > channels || !data() || (bytesPerSample != 1 && bytesPerSample != 2))
        return VX_LOG_EVENT(kVXErrInternal);
    const int32_t w = pixelWidth(), h = pixelHeight();
    int64_t needed = 0;
    for (int32_t j = 0; j < count; ++j) {
        // All planes are checked before the first pixel is written, so a mismatch leaves this tile
        // unchanged. The pixel positions and the scales must both agree.
        const MXImageTile* p = planes[j];
        if (!p || !p->data() || p->channels != 1 || p->bytesPerSample != bytesPerSample ||
            p->pixelLeft() != pixelLeft() || p->pixelTop() != pixelTop() || p->pixelWidth() != w ||
            p->pixelHeight() != h || p->scene.scaleX != scene.scaleX || p->scene.scaleY != scene.scaleY)
            return VX_LOG_EVENT(kVXErrInternal);
        needed += int64_t(bytesPerSample) * w * h;
    }
    // The size of external memory is not known here, so only the tile's own buffer is measured;
    // whoever sets externalData must provide enough room.
    VX_SOFT_ASSERT(externalData || mSize >= needed, return kVXErrInternal);
    for (int32_t j = 0; j < count; ++j) {
        const MXImageTile* p = planes[j];
        for (int32_t r = 0; r < h; ++r) {
            const uint8_t* src = p->data() + size_t(r) * p->rowBytes;
            // Plane j starts j samples into each row and then steps by whole pixels. When count is
            // below the channel number, the remaining channels keep their bytes.
            uint8_t* dst = data() + size_t(r) * rowBytes + size_t(j) * bytesPerSample;
            if (bytesPerSample == 1) {
                for (int32_t c = 0; c < w; ++c, dst += pixelBytes)
                    *dst = src[c];
            } else {
                for (int32_t c = 0; c < w; ++c, dst += pixelBytes) {
                    // The bytes 0x12, 0x34 become the value 0x1234 whatever the machine's byte
                    // order. The memcpy stores it without requiring dst to be aligned for 16 bits.
                    const uint16_t v = uint16_t(src[2 * c] << 8 | src[2 * c + 1]);
                    std::memcpy(dst, &v, 2);
                }
            }
        }
    }
    return kVXNoErr;
}

namespace {

// Calls f(sample pointer) for every 16-bit sample of the tile's channels
// [first, first + count).
template <typename F> void forEachSample16(MXImageTile& tile, int32_t first, int32_t count, F f) {
    const int32_t w = tile.pixelWidth(), h = tile.pixelHeight();
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* px = tile.data() + size_t(r) * tile.rowBytes;
        for (int32_t c = 0; c < w; ++c, px += tile.pixelBytes)
            for (int32_t k = first; k < first + count; ++k) {
                uint16_t v;
                // The sample goes through a local copy because the row pointer need not be 16-bit
                // aligned. The function receives the value and its result is stored back in place.
                std::memcpy(&v, px + 2 * k, 2);
                v = f(v);
                std::memcpy(px + 2 * k, &v, 2);
            }
    }
}

} // namespace

VXResult MXImageTile::swapRedBlue() {
    VX_SOFT_ASSERT(data() && channels >= 3 && (bytesPerSample == 1 || bytesPerSample == 2),
                   return kVXErrInternal);
    // Swapping byte by byte serves both sample sizes: at 16 bits, bytes 0 and 1 trade places with
    // bytes 4 and 5. Other channels stay as they are, and a second call restores the tile.
    const int32_t w = pixelWidth(), h = pixelHeight(), b = bytesPerSample;
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* px = data() + size_t(r) * rowBytes;
        for (int32_t c = 0; c < w; ++c, px += pixelBytes)
            for (int32_t k = 0; k < b; ++k)
                std::swap(px[k], px[2 * b + k]);
    }
    return kVXNoErr;
}

VXResult MXImageTile::swapAndShift(int32_t shift) {
    VX_SOFT_ASSERT(data() && channels == 1, return kVXErrInternal);
    if (bytesPerSample != 2) return kVXNoErr;
    // The modulo keeps the shift below 32, where shifting a 32-bit value is defined. A stored
    // 0x3412 with shift 1 is swapped to 0x1234 and becomes 0x091A; shifts from 16 to 31 give 0.
    const uint32_t s = uint32_t(shift) % 32u;
    forEachSample16(*this, 0, 1,
                    [s](uint16_t v) { return uint16_t(uint32_t(uint16_t(v << 8 | v >> 8)) >> s); });
    return kVXNoErr;
}

VXResult MXImageTile::expandTo16Bit() {
    VX_SOFT_ASSERT(data() && channels == 1, return kVXErrInternal);
    if (bytesPerSample != 2) return kVXNoErr;
    // The doubling is done in 32 bits so that the ceiling can act before narrowing: 16384 becomes
    // 32768, while 32768 would be 65536 and is held at 65535.
    forEachSample16(*this, 0, 1, [](uint16_t v) { return uint16_t(std::min<uint32_t>(2u * v, 65535u)); });
    return kVXNoErr;
}

VXResult MXImageTile::reduceTo15Bit() {
    VX_SOFT_ASSERT(data(), return kVXErrInternal);
    if (bytesPerSample != 2) return kVXNoErr;
    // The lowest bit is lost: 65535 becomes 32767, which expandTo16Bit turns into 65534.
    forEachSample16(*this, 0, channels, [](uint16_t v) { return uint16_t(v >> 1); });
    return kVXNoErr;
}

VXResult MXImageTile::fillChecker(int32_t squares) {
    const int32_t w = pixelWidth(), h = pixelHeight();
    // The side is rounded down and used for rows as well. A width of 100 with 8 squares gives a
    // side of 12, so the last 4 columns begin a ninth, partial square.
    const int32_t side = squares > 0 ? w / squares : 0;
    VX_SOFT_ASSERT(data() && side > 0, return kVXErrInternal);
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* px = data() + size_t(r) * rowBytes;
        for (int32_t c = 0; c < w; ++c, px += pixelBytes)
            std::memset(px, ((r / side + c / side) & 1) ? 0xFF : 0x00, size_t(pixelBytes));
    }
    return kVXNoErr;
}

int32_t MXImageTile::readRaw(const char* path) {
    // The spare row is not read. Bytes beyond this count in the file are ignored, and samples stay
    // in the file's byte order.
    const int64_t bytes = int64_t(std::max(0, pixelHeight())) * rowBytes;
    if (!path || !data() || bytes <= 0) return -1;
    // Read-only: the file is never written, so a read-only file will do.
    FILE* file = std::fopen(path, "rb");
    if (!file) return -1;
    // A short file has already overwritten the start of the tile when -1 is returned.
    const size_t got = std::fread(data(), 1, size_t(bytes), file);
    std::fclose(file);
    return got == size_t(bytes) ? 0 : -1;
}

void halveSamples(uint8_t* dst, const uint8_t* src, size_t rowBytes, size_t rows) {
    // The block is taken as one contiguous run, so any padding inside rowBytes is halved too.
    // Going forward one sample at a time is what lets dst equal src.
    const size_t samples = rowBytes * rows / 2;
    for (size_t i = 0; i < samples; ++i) {
        uint16_t v;
        std::memcpy(&v, src + 2 * i, 2);
        v = uint16_t(v >> 1);
        std::memcpy(dst + 2 * i, &v, 2);
    }
}

int64_t roundUpToMultiple(int64_t a, int64_t b) {
    if (b <= 0) return a;
    // The remainder takes the sign of a, hence the two cases below: 10 and 4 give 10 + (4 - 2) =
    // 12, and -7 and 4 give -7 + 3 = -4.
    const int64_t rest = a % b;
    if (rest == 0) return a;
    return rest > 0 ? a + (b - rest) : a - rest;
}

// --- Plane transfer ------------------------------------------------------------

namespace {

template <size_t N> void gatherRow(uint8_t* dst, const uint8_t* src, size_t stride, int32_t count) {
    // The image side steps by its pixel stride and the buffer side is packed; scatterRow is the
    // same walk in the other direction. With N fixed at compile time the copy can become a plain
    // load and store.
    for (int32_t x = 0; x < count; ++x, src += stride, dst += N)
        std::memcpy(dst, src, N);
}
template <size_t N> void scatterRow(uint8_t* dst, const uint8_t* src, size_t stride, int32_t count) {
    for (int32_t x = 0; x < count; ++x, dst += stride, src += N)
        std::memcpy(dst, src, N);
}

} // namespace

VXResult mxTransferPlane(VXImageRef image, const VXRect& rect, int32_t plane, uint8_t* buffer,
                         size_t rowBytes, bool toImage) {
    VX_SOFT_ASSERT(image && buffer, return kVXErrInternal);
    const int32_t pb = VXImageGetPlaneBytes(image);
    if (plane < 0 || plane >= VXImageGetNumPlanes(image) || (pb != 1 && pb != 2)) {
        // Anything unusual goes the library's general way.
        return toImage ? VXImageWrite2(image, rect, plane, plane, buffer, rowBytes, 0)
                       : VXImageRead2(image, rect, plane, plane, buffer, rowBytes, 0);
    }
    if (rowBytes == 0) rowBytes = size_t(pb) * size_t(std::max(0, rect.width));
    VX_SOFT_ASSERT(rowBytes >= size_t(pb) * size_t(std::max(0, rect.width)), return kVXErrInternal);
    VXRect common{};
    // A rectangle wholly outside the image is a success that moves nothing. On a read, buffer
    // samples outside the bounds keep their earlier content, so a caller that needs them defined
    // must fill the buffer first.
    if (!VXRectIntersect(rect, VXImageGetBounds(image), &common)) return kVXNoErr;
    const size_t stride = VXImageGetColBytes(image);
    for (int32_t row = 0; row < common.height; ++row) {
        const int32_t y = common.y + row;
        uint8_t* sample = VXImageGetSamplePointer(image, common.x, y, plane);
        VX_SOFT_ASSERT(sample, return kVXErrInternal);
        // The buffer is addressed from the unclipped rectangle: if rect.x is -2 and the bounds
        // start at 0, the first sample moved lies 2 samples into the buffer row.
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
    document = nullptr;
    source.reset();
    destination.reset();
    imageMode = 0;
    imageDepth = 0;
    // A count of -1 means that nothing has been built yet, as opposed to an attached image with no
    // such planes.
    layerCount = sourcePlaneCount = destinationPlaneCount = -1;
    extraPlaneCount = extraPlaneIndex = -1;
    sourcePlanes.clear();
    destinationPlanes.clear();
    extraPlanes.clear();
}

void MXImageAccess::release() {
    init();
}

VXResult MXImageAccess::attach(KMFDoc* doc, VXImageRef src, VXImageRef dst) {
    VX_SOFT_ASSERT(doc, return kVXErrInternal);
    // The entries hold image references that are not retained, so they are emptied before the
    // owners below may let go of the old images.
    sourcePlanes.clear();
    destinationPlanes.clear();
    extraPlanes.clear();
    document = doc;
    // Retained before the old ones go, so attaching the same images again keeps them.
    VXImageRetain(src);
    VXImageRetain(dst);
    source.reset(src);
    destination.reset(dst);
    // The check comes after the owners have changed, so a failed attach has already dropped the
    // previous images and left the plane lists empty.
    VX_SOFT_ASSERT(src && dst, return kVXErrInternal);
    VXDocRef library = doc->document();
    imageMode = library ? VXDocGetImageMode(library) : 0;
    imageDepth = library ? VXDocGetDepth(library) : 0;
    layerCount = doc->layerCount();
    buildSourceEntries();
    buildDestinationEntries();
    clearExtraPlanes();
    return kVXNoErr;
}

VXResult MXImageAccess::buildSourceEntries() {
    sourcePlanes.clear();
    VX_SOFT_ASSERT(source, return kVXErrInternal);
    const VXRect b = VXImageGetBounds(source);
    // Three colour planes at most: transparency is not scaled from here.
    const int32_t n = std::min(VXImageGetNumPlanes(source), 3);
    // The bounds are given as top, left, bottom, right in the image's own coordinates. Each entry
    // borrows the image and is good only while source holds it.
    for (int32_t i = 0; i < n; ++i)
        sourcePlanes.push_back({0, i, MXRect{b.y, b.x, b.y + b.height, b.x + b.width}, source});
    sourcePlaneCount = n;
    return kVXNoErr;
}

VXResult MXImageAccess::buildDestinationEntries() {
    destinationPlanes.clear();
    VX_SOFT_ASSERT(destination, return kVXErrInternal);
    const VXRect b = VXImageGetBounds(destination);
    // Unlike the source list, every plane is included, so a transparency plane can be written by
    // index as well.
    const int32_t m = VXImageGetNumPlanes(destination);
    for (int32_t i = 0; i < m; ++i)
        destinationPlanes.push_back({1, i, MXRect{b.y, b.x, b.y + b.height, b.x + b.width}, destination});
    destinationPlaneCount = m;
    return kVXNoErr;
}

VXResult MXImageAccess::readPlane(const MXPlaneEntry& entry, MXImageTile* tile) {
    VX_SOFT_ASSERT(entry.image && tile && tile->data(), return kVXErrInternal);
    // One sample per pixel is written from the start of each tile row, so this suits
    // single-channel tiles; readSourcePixels is the one that fills interleaved ones.
    const VXRect r = mxImageRect(entry.image, tile->pixelLeft(), tile->pixelTop(), tile->pixelWidth(),
                                 tile->pixelHeight());
    return mxTransferPlane(entry.image, r, entry.plane, tile->data(), size_t(tile->rowBytes), false);
}

VXResult MXImageAccess::readSourcePlane(int32_t index, MXImageTile* tile) {
    VX_SOFT_ASSERT(index >= 0 && index < int32_t(sourcePlanes.size()), return kVXErrInternal);
    return readPlane(sourcePlanes[size_t(index)], tile);
}

VXResult MXImageAccess::readDestinationPlane(int32_t index, MXImageTile* tile) {
    VX_SOFT_ASSERT(index >= 0 && index < int32_t(destinationPlanes.size()), return kVXErrInternal);
    return readPlane(destinationPlanes[size_t(index)], tile);
}

VXResult MXImageAccess::readSourcePixels(MXImageTile* tile) {
    VX_SOFT_ASSERT(source && tile && tile->data(), return kVXErrInternal);
    const VXRect r =
        mxImageRect(source, tile->pixelLeft(), tile->pixelTop(), tile->pixelWidth(), tile->pixelHeight());
    // The plane range is inclusive, hence channels - 1: a 3-channel tile reads planes 0 to 2.
    return VXImageRead2(source, r, 0, tile->channels - 1, tile->data(), size_t(tile->rowBytes), 0);
}

VXResult MXImageAccess::writeImagePlane(VXImageRef image, int32_t plane, const MXImageTile& tile) {
    VX_SOFT_ASSERT(image && tile.data(), return kVXErrInternal);
    const VXRect b = VXImageGetBounds(image);
    // The size is capped to the image's, so a 512-pixel tile on a 300-pixel image writes at most
    // 300 columns. The position is not adjusted; mxTransferPlane clips what still sticks out, and
    // the tile's full rowBytes remains the row step.
    const int32_t w = std::clamp(tile.pixelWidth(), 0, b.width);
    const int32_t h = std::clamp(tile.pixelHeight(), 0, b.height);
    const VXRect r = mxImageRect(image, tile.pixelLeft(), tile.pixelTop(), w, h);
    return mxTransferPlane(image, r, plane, tile.data(), size_t(tile.rowBytes), true);
}

VXResult MXImageAccess::writePlane(const MXPlaneEntry& entry, const MXImageTile& tile) {
    return writeImagePlane(entry.image, entry.plane, tile);
}

VXResult MXImageAccess::writeDestinationPlane(int32_t index, const MXImageTile& tile) {
    // The stored count is tested besides the list, and as it is -1 after init, every index is
    // refused until the destination entries are built.
    if (index < 0 || index >= destinationPlaneCount || index >= int32_t(destinationPlanes.size()))
        return VX_LOG_EVENT(kVXErrInternal);
    return writePlane(destinationPlanes[size_t(index)], tile);
}

VXResult MXImageAccess::writeDestinationAlpha(const MXImageTile& tile) {
    // The alpha is taken to be plane 3, so the destination needs at least four planes. The write
    // bypasses the entry list.
    VX_SOFT_ASSERT(destination && VXImageGetNumPlanes(destination) >= 4, return kVXErrInternal);
    return writeImagePlane(destination, 3, tile);
}
