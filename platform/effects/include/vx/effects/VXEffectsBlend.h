#pragma once
// Blending one image over another with opacities and masks: the "normal"
// layer blend that watermarks and layer composites use. The layer's colour
// is laid over the base by the layer's own transparency times its opacity
// (and its mask), the ordinary "over" rule:
//
//   a  = layer alpha x layer opacity x layer mask
//   b  = base alpha x base opacity x base mask          (1 without them)
//   out alpha  = a + b (1 - a)
//   out colour = (layer a + base b (1 - a)) / out alpha
//
// so a base without transparency gets layer a + base (1 - a).
//
// Every other mode lays the blended colour instead of the layer's: where the
// base is opaque, mode(base, layer) (the per-pixel modes of the local
// adjustments, VXEffectsBlendPixel); where it is partly transparent, the
// layer's colour and the blended one mixed by the base's alpha (what shows
// of the layer over nothing is the layer itself). Dissolve shows whole
// layer pixels, as many as a says. The normal and pass-through modes are the
// over rule above, to the byte.

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

// Blend modes, as four-character codes (first character in the top byte).
constexpr uint32_t vxBlendModeCode(const char (&c)[5]) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
           (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}
constexpr uint32_t kVXBlendModeNormal = vxBlendModeCode("norm");
// The code of each of the document's blend codes (kVXBlendNormal 0 ...
// kVXBlendPassThrough 25), and back: -1 for a code that names no mode, 0
// for an index outside them.
int32_t VXEffectsBlendModeIndex(uint32_t blendMode);
uint32_t VXEffectsBlendModeCode(int32_t index);
// The mode that gives the same result with base and layer swapped: overlay
// and hard light swap; every other mode answers itself (the symmetric ones
// are their own reverse, the rest have no named one).
uint32_t VXEffectsGetReverseBlendMode(uint32_t blendMode);

// Blends `layer` onto `base` in place over `rect` (base coordinates, cut to
// both images' bounds). Both images must have one depth (8 or 16); the
// layer has the base's colour planes or one grey plane (spread over every
// colour plane of the base); each image has at most one transparency plane.
// Masks are optional one-plane images of the image's depth and bounds.
// Opacities are fractions from 0 to 1 (values outside are clamped).
// 1025 for a code that names no mode; 1005 for missing or mismatched
// images. Nothing is logged here: the caller logs.
VXResult VXEffectsBlendImagesWithOpacitiesAndMasks(VXImageRef layer, float layerOpacity, VXImageRef layerMask,
                                                   VXImageRef base, float baseOpacity, VXImageRef baseMask,
                                                   const VXRect& rect, uint32_t blendMode);
