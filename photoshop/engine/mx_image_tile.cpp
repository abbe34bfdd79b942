/*
 * Holds pixel memory obtained from the host's buffer procedures and does the byte-level work on
 * tiles: sizing, filling, copying, splitting out a channel and blending in a colour. The procedure
 * table is shared by all buffers and must be set before the first allocation and still be set when
 * buffers are freed. A tile's geometry comes before its memory, because the byte count is derived
 * from it.
 */
#include "mx_image_tile.h"

#include <algorithm>
#include <cstring>

#include "vx/core/VXLog.h"

namespace mxps {

namespace {
constexpr const char* kImageTileSource = "photoshop/engine/mx_image_tile";
}

// Returns a reference to the shared pointer, so callers set the table by assigning to the result.
// It is null until then, and allocation fails with a parameter error.
const PIBufferProcs*& CurrentBufferProcs() {
    static const PIBufferProcs* procs = nullptr;
    return procs;
}

// The old memory goes first, so its contents are lost and a failure leaves the buffer empty. The
// upper limit exists because the host takes a 32-bit size.
VXResult MXBuffer::allocateBytes(int64_t bytes) {
    free();
    const PIBufferProcs* procs = CurrentBufferProcs();
    if (!procs || bytes < 1 || bytes > INT32_MAX) {
        VXLogError("VXImaging", kVXErrPSParam, kImageTileSource, __LINE__);
        return kVXErrPSParam;
    }
    PIBufferID id = nullptr;
    if (procs->allocateProc(int32_t(bytes), &id) != 0 || !id) {
        VXLogError("VXImaging", kVXErrPSMemory, kImageTileSource, __LINE__);
        return kVXErrPSMemory;
    }
    // The buffer stays locked until free(), which keeps the pixel pointer usable in between. If
    // locking fails, the id is released here, as no member holds it yet.
    void* p = procs->lockProc(id, 1);
    if (!p) {
        procs->freeProc(id);
        VXLogError("VXImaging", kVXErrPSMemory, kImageTileSource, __LINE__);
        return kVXErrPSMemory;
    }
    mBuffer = id;
    mPixels = static_cast<uint8_t*>(p);
    mCapacity = int32_t(bytes);
    return 0;
}

// Unlocks before freeing, and clears the members so that a second call does nothing.
void MXBuffer::free() {
    if (mBuffer) {
        const PIBufferProcs* procs = CurrentBufferProcs();
        if (procs) {
            procs->unlockProc(mBuffer);
            procs->freeProc(mBuffer);
        }
    }
    mBuffer = nullptr;
    mPixels = nullptr;
    mCapacity = 0;
}

// Changes only the numbers, never the memory, so a larger geometry needs allocate() or reserve()
// afterwards. Three 16-bit channels at 100 pixels wide give pixelBytes 6 and rowBytes 600.
void MXImageTile::setGeometry(const MXScene& scene, int32_t channels, int32_t bpc) {
    geometry = scene;
    channelCount = channels;
    bytesPerChannel = bpc;
    pixelBytes = channels * bpc;
    rowBytes = pixelBytes * std::max(0, scene.pixelWidth());
}

VXResult MXImageTile::allocate() {
    return allocateBytes(byteCount());
}

// Keeps the present memory and its contents when it is large enough; otherwise the contents are
// lost.
VXResult MXImageTile::reserve() {
    if (mCapacity > 0 && mCapacity >= byteCount()) return 0;
    return allocate();
}

void MXImageTile::fill(uint8_t value) {
    if (data() && byteCount() > 0) std::memset(data(), value, size_t(byteCount()));
}

void MXImageTile::reset() {
    geometry.reset();
    channelCount = rowBytes = pixelBytes = bytesPerChannel = 0;
    free();
}

// Copies only when dest lies wholly inside the source; a partial overlap copies nothing. Both
// cases return 0 and reset dest, so a caller that still needs the rectangle must keep a copy.
VXResult MXImageTile::copyOverlap(MXScene& dest, const MXImageTile& source) {
    const int32_t sx = source.geometry.pixelLeft(), sy = source.geometry.pixelTop();
    const int32_t dx = dest.pixelLeft(), dy = dest.pixelTop();
    const int32_t dw = dest.pixelWidth(), dh = dest.pixelHeight();
    const bool inside =
        dx >= sx && dy >= sy && dx + dw <= sx + source.pixelWidth() && dy + dh <= sy + source.pixelHeight();
    if (inside && data() && source.data()) {
        // Limits each row to this tile's stride, so a wider dest cannot spill into the next row.
        const int32_t rowCopy = std::min(rowBytes, dw * source.pixelBytes);
        for (int32_t y = 0; y < dh && y < pixelHeight(); ++y) {
            const uint8_t* s =
                source.data() + int64_t(dy - sy + y) * source.rowBytes + int64_t(dx - sx) * source.pixelBytes;
            std::memcpy(data() + int64_t(y) * rowBytes, s, size_t(rowCopy));
        }
    }
    dest.reset();
    return 0;
}

// The caller owns the returned tile and must delete it; null means a bad index or no memory.
MXImageTile* MXImageTile::extractChannel(int32_t index) const {
    if (index < 0 || index >= channelCount) {
        VXLogError("VXImaging", kVXErrInternal, kImageTileSource, __LINE__);
        return nullptr;
    }
    auto* tile = new (std::nothrow) MXImageTile;
    if (!tile) return nullptr;
    tile->setGeometry(geometry, 1, bytesPerChannel);
    if (tile->allocate() != 0) {
        VXLogError("VXImaging", kVXErrNoMemory, kImageTileSource, __LINE__);
        delete tile;
        return nullptr;
    }
    const int32_t w = pixelWidth(), h = pixelHeight();
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = data() + int64_t(y) * rowBytes + index * bytesPerChannel;
        uint8_t* d = tile->data() + int64_t(y) * tile->rowBytes;
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(d + x * bytesPerChannel, s + x * pixelBytes, bytesPerChannel);
    }
    return tile;
}

// Needs 8-bit samples and one colour entry per channel. The added 0.5 rounds: opacity 0.25 with
// colour 200 over 100 gives 125.5, stored as 125.
void MXImageTile::blendOverlay8(float, float, float, float opacity, int32_t, const uint8_t* color) {
    const int64_t pixels = int64_t(pixelWidth()) * pixelHeight();
    uint8_t* p = data();
    for (int64_t i = 0; i < pixels; ++i)
        for (int32_t k = 0; k < channelCount; ++k) {
            uint8_t& v = p[i * channelCount + k];
            v = uint8_t(std::clamp(int(opacity * color[k] + (1.0f - opacity) * v + 0.5f), 0, 255));
        }
}

// The 16-bit counterpart, for tiles with two bytes per sample: opacity 0.5 with colour 65535 over
// 0 gives 32768.
void MXImageTile::blendOverlay16(float opacity, const uint16_t* color, int32_t) {
    const int64_t pixels = int64_t(pixelWidth()) * pixelHeight();
    auto* p = reinterpret_cast<uint16_t*>(data());
    for (int64_t i = 0; i < pixels; ++i)
        for (int32_t k = 0; k < channelCount; ++k) {
            uint16_t& v = p[i * channelCount + k];
            v = uint16_t(std::clamp(int(opacity * color[k] + (1.0f - opacity) * v + 0.5f), 0, 65535));
        }
}

} // namespace mxps
