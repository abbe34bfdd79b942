#pragma once
// Focus fusion: photos of one scene focused at different distances, already
// aligned, merged into one photo sharp throughout.
//
// The focus measure of a pixel is the local energy of the Laplacian of its
// luminance taken relative to the local brightness (so a darker frame's
// weaker edges do not read as blur), averaged over a window whose radius
// is the sensitivity (a small
// window follows fine detail and small sharp areas, a large one is calmer on
// flat areas and noise). Each pixel takes the photo with the highest
// measure: the segment image names it by its index among the n photos,
// spread over 0 ... 255 (index i is i x 255 / (n - 1)). Where no photo is
// clearly sharper than the reference photo (by less than the threshold
// times the frame's strong detail: the measure a tenth of its pixels
// exceed), the reference is kept: flat
// sky and walls then come from one photo instead of a noisy patchwork. Despeckle removes
// islands in the segment image smaller than its radius (a median of the
// segment indices).
//
// The masks turn the segment image into one soft mask per photo, feathered
// at the segment borders; the masks of one pixel sum to one (255). The
// flattened result is the sum of the photos weighted by their masks.
//
// Any thread. Images are 8 or 16 bits, grey or RGB, of one size and depth;
// 1005 otherwise. OpenCV does the filtering; its exceptions stay here.

#include <cstdint>
#include <vector>

#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

struct VXEffectsFocusParams {
    // Radius in pixels of the window the focus measure is averaged over.
    float sensitivity = 4.0f;
    // 0 ... 1: how much sharper than the reference a photo must be to win,
    // as a fraction of the frame's strong detail (the focus measure a tenth
    // of its pixels exceed).
    float threshold = 0.01f;
    // Radius in pixels of the islands removed from the segment image.
    int32_t despeckle = 2;
    // Radius in pixels of the soft border between segments in the masks.
    float feather = 3.0f;
    // Index (among the photos given) of the photo kept where none is
    // clearly sharper; -1 for none.
    int32_t reference = 0;
};

// The segment image (one grey plane, 8 bits) of `images`.
VXResult VXEffectsFocusSegments(const std::vector<VXImageRef>& images, const VXEffectsFocusParams& params,
                                VXImageRef* outSegments, VXProgress* progress = nullptr);
// One soft mask per photo (grey, 8 bits) from a segment image of `count`
// photos, feathered by `feather` pixels; the masks of a pixel sum to 255.
VXResult VXEffectsFocusMasks(VXImageRef segments, int32_t count, float feather,
                             std::vector<VXImageOwner>* outMasks);
// The same masks as layer masks for a stack composited bottom up with the
// normal blend: the first photo is the base (a white mask), each later
// photo's mask is its share of what it and the photos below it hold, so the
// composite equals the flattened fusion.
VXResult VXEffectsFocusLayerMasks(const std::vector<VXImageRef>& masks,
                                  std::vector<VXImageOwner>* outLayerMasks);
// The photos summed with their masks (of the first photo's depth and planes).
VXResult VXEffectsFocusBlend(const std::vector<VXImageRef>& images, const std::vector<VXImageRef>& masks,
                             VXImageRef* outImage, VXProgress* progress = nullptr);
