#pragma once
// The HDR look: a photo's luminance range compressed in the log domain over
// an edge-aware base (a guided filter tight enough that strong edges stay
// in the base, so no halo forms beside them), detail and clarity lifted at
// two scales over edge-aware layers too, highlights and shadows bent on the
// base, vibrance, glow (the highlights blurred and screened back over the
// highlights) and grunge (a strong high pass with less colour). Linear light, tiled over the
// effects' workers; lengths at 100 % times the render scale.

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/effects/VXEffectsLinear.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/imaging/VXImage.h"

struct VXEffectsHDRLookSettings {
    float compression = 0.2f; // 0 ... 1
    // -1 ... 1 each.
    float detail = 0.1f, clarity = 0.3f, hilights = 0.3f, shadows = 0.2f, vibrance = 0, glow = 0.3f,
          grunge = 0.2f;
    float scale = 1;
};

// Every value inside its range; NaN and infinities become 0.
VXEffectsHDRLookSettings VXEffectsHDRLookClamped(const VXEffectsHDRLookSettings& settings);
// Whether the settings change nothing (all 0).
bool VXEffectsHDRLookIsNeutral(const VXEffectsHDRLookSettings& settings);
// The margin the look reads around a tile at the settings' scale.
int32_t VXEffectsHDRLookReach(const VXEffectsHDRLookSettings& settings);
// Renders `output` (inside the input's bounds, same format) from `input`.
VXResult VXEffectsHDRLookRender(VXImageRef input, VXImageRef output, const VXEffectsHDRLookSettings& settings,
                                const VXEffectsToneCurve& curve, const VXEffectsRenderOptions& options);
