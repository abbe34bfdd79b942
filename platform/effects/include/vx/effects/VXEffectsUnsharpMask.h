#pragma once
// Unsharp masking: the image plus `amount` times its difference from a
// Gaussian blur of `radius` pixels, wherever that difference reaches
// `threshold` (a fraction of full scale). Transparency planes are copied
// unchanged. The blur is separable and edges repeat their last pixel, so
// a flat image stays exactly flat.

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

// Sharpens `rect` of `source` into the same rectangle of `target` (both of
// one depth, 8 or 16, one plane count and overlapping bounds; the two may
// be the same image). `amount` 0 ... 10 (1 = 100 %), `radius` in pixels
// (above 0, at most 250), `threshold` 0 ... 1. 1005 for bad arguments or
// mismatched images; the image library's code when a read or write fails.
// Nothing is logged here: the caller logs.
VXResult VXEffectsUnsharpMask(VXImageRef source, VXImageRef target, const VXRect& rect, float amount,
                              float radius, float threshold);

// How far (in pixels, along rows and columns) a sharpened sample reads its
// neighbours at `radius`: a band of rows sharpened with this many more rows
// above and below it (where the picture has them), and written without
// them, has the samples the whole picture sharpened at once has there.
int32_t VXEffectsUnsharpMaskReach(float radius);
