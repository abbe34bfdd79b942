// Tiles: interleaved sample blocks with bounds.

#include <atomic>
#include <cstring>
#include <new>

#include "VXImageInternal.h"
#include "vx/core/VXLog.h"
#include "vx/imaging/VXTile.h"

struct VXTile {
    std::atomic<int32_t> refCount{1};
    VXRect bounds;
    int32_t planes = 0;
    int32_t depth = 8;
    size_t rowBytes = 0;
    size_t byteSize = 0;
    uint8_t* data = nullptr;
};

VXResult VXTileCreateWithParams(const VXRect& bounds, int32_t planes, int32_t depth, VXTileRef* outTile) {
    if (!outTile) return VX_LOG_EVENT(kVXErrInternal);
    *outTile = nullptr;
    if (VXRectEmpty(bounds) || planes < 1 || planes > 5 || (depth != 8 && depth != 16))
        return VX_LOG_EVENT(kVXErrInternal);
    if (VXResult err = VXImageCheckDimensions(bounds.width, bounds.height, depth, planes))
        return VX_LOG_EVENT(err);
    auto* tile = new (std::nothrow) VXTile;
    if (!tile) return VX_LOG_EVENT(kVXErrNoMemory);
    tile->bounds = bounds;
    tile->planes = planes;
    tile->depth = depth;
    tile->rowBytes = size_t(bounds.width) * size_t(planes) * size_t(depth / 8);
    tile->byteSize = tile->rowBytes * size_t(bounds.height);
    tile->data = vximaging::allocateZeroed(tile->byteSize);
    if (!tile->data) {
        delete tile;
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    *outTile = tile;
    return kVXNoErr;
}

VXTileRef VXTileRetain(VXTileRef tile) {
    if (tile) tile->refCount.fetch_add(1, std::memory_order_relaxed);
    return tile;
}

void VXTileRelease(VXTileRef tile) {
    if (tile && tile->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        vximaging::freeBlock(tile->data);
        delete tile;
    }
}

VXRect VXTileGetBounds(VXTileRef tile) {
    return tile ? tile->bounds : VXRect{};
}
int32_t VXTileGetNumPlanes(VXTileRef tile) {
    return tile ? tile->planes : 0;
}
int32_t VXTileGetDepth(VXTileRef tile) {
    return tile ? tile->depth : 0;
}
size_t VXTileGetRowBytes(VXTileRef tile) {
    return tile ? tile->rowBytes : 0;
}
size_t VXTileGetByteSize(VXTileRef tile) {
    return tile ? tile->byteSize : 0;
}
void* VXTileGetData(VXTileRef tile) {
    return tile ? tile->data : nullptr;
}
void VXTileSetOrigin(VXTileRef tile, int32_t x, int32_t y) {
    if (tile) {
        tile->bounds.x = x;
        tile->bounds.y = y;
    }
}
