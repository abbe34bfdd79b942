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

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

// Blend modes, as four-character codes (first character in the top byte).
constexpr uint32_t kVXBlendModeNormal =
    (uint32_t('n') << 24) | (uint32_t('o') << 16) | (uint32_t('r') << 8) | 'm';

// Blends `layer` onto `base` in place over `rect` (base coordinates, cut to
// both images' bounds). Both images must have one depth (8 or 16); the
// layer has the base's colour planes or one grey plane (spread over every
// colour plane of the base); each image has at most one transparency plane.
// Masks are optional one-plane images of the image's depth and bounds.
// Opacities are fractions from 0 to 1 (values outside are clamped).
// Only kVXBlendModeNormal is built (1025 for any other); 1005 for missing
// or mismatched images. Nothing is logged here: the caller logs.
VXResult VXEffectsBlendImagesWithOpacitiesAndMasks(VXImageRef layer, float layerOpacity, VXImageRef layerMask,
                                                   VXImageRef base, float baseOpacity, VXImageRef baseMask,
                                                   const VXRect& rect, uint32_t blendMode);
