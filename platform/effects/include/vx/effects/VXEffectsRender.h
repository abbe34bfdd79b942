#pragma once
// The effects' render core: an output area cut into tiles, each rendered
// from its input area (the tile grown by the kernels' reach and clipped to
// the image) on a pool of workers sized to the processor. A tile's kernel
// sees only its own input area, so with a margin that covers the kernels'
// reach every tile gives the pixels a whole-image pass gives: results do
// not depend on the tile size or the number of threads.
//
// Threads: any thread may render; a kernel may render again from inside a
// tile (the waiting thread works on its own tiles meanwhile). Kernels take
// no locks of their own; the worker index they get (0 ... workers - 1)
// picks their scratch space.

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

struct VXEffectsRenderOptions {
    // Tile size in pixels; a width of 0 makes tiles of the whole width.
    int32_t tileWidth = 512;
    int32_t tileHeight = 256;
    // Workers used at most (the caller counts as one); 0 uses them all.
    int32_t threads = 0;
};

// The process's defaults (what renders that name no options use). Tests and
// benchmarks switch them while no render runs.
VXEffectsRenderOptions VXEffectsGetDefaultRenderOptions();
void VXEffectsSetDefaultRenderOptions(const VXEffectsRenderOptions& options);
// The number of workers: one for each processor the process may use.
int32_t VXEffectsWorkerCount();

// Renders `bounds` tile by tile: `kernel(tile, area, worker)` gets each tile
// and its input area (the tile grown by `margin` on every side, clipped to
// `limit`). The first code a kernel returns ends the render (tiles not yet
// started are skipped) and is returned; 0 when every tile succeeded.
using VXEffectsTileKernel = std::function<VXResult(const VXRect& tile, const VXRect& area, int32_t worker)>;
VXResult VXEffectsRenderTiles(const VXRect& bounds, const VXRect& limit, int32_t margin,
                              const VXEffectsRenderOptions& options, const VXEffectsTileKernel& kernel);
inline VXResult VXEffectsRenderTiles(const VXRect& bounds, const VXRect& limit, int32_t margin,
                                     const VXEffectsTileKernel& kernel) {
    return VXEffectsRenderTiles(bounds, limit, margin, VXEffectsGetDefaultRenderOptions(), kernel);
}
