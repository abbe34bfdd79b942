#pragma once
// Unsharp masking: the image plus `amount` times its difference from a
// Gaussian blur of `radius` pixels, wherever that difference reaches
// `threshold` (a fraction of full scale). Transparency planes are copied
// unchanged. The blur is separable and edges repeat their last pixel, so
// a flat image stays exactly flat.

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
