#pragma once
// Tiles: reference-counted blocks of interleaved samples with bounds, used as
// plain buffers between images and their readers (the filter plug-in's link,
// mask previews, native tiles).

#include "vx/core/VXHandle.h"
#include <cstddef>
#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImagingTypes.h"

struct VXTile;
using VXTileRef = VXTile*;

// A tile of `bounds` with `planes` interleaved planes at `depth` (8 or 16),
// zeroed.
VXResult VXTileCreateWithParams(const VXRect& bounds, int32_t planes, int32_t depth, VXTileRef* outTile);
VXTileRef VXTileRetain(VXTileRef tile);
void VXTileRelease(VXTileRef tile);
using VXTileOwner = VXHandle<VXTileRef, VXTileRelease>;

VXRect VXTileGetBounds(VXTileRef tile);
int32_t VXTileGetNumPlanes(VXTileRef tile);
int32_t VXTileGetDepth(VXTileRef tile);
size_t VXTileGetRowBytes(VXTileRef tile);
size_t VXTileGetByteSize(VXTileRef tile);
void* VXTileGetData(VXTileRef tile);
// Moves the tile to another origin (the size stays).
void VXTileSetOrigin(VXTileRef tile, int32_t x, int32_t y);
