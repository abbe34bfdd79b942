#pragma once
// Tone curves over an image: a composite table applied to every colour plane,
// then one table per colour plane (red, green, blue), on the encoded samples
// (the curve editor's levels are the photo's own). Tables have 65536 output
// levels, one for each 16-bit input level; 8-bit samples go through the same
// tables (level v reads entry v * 257, rounded back). Grey images take the
// composite table only; transparency is copied untouched.

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/imaging/VXImage.h"

inline constexpr int32_t kVXEffectsCurveTableSize = 65536;

struct VXEffectsCurveTables {
    // Each null (the identity) or kVXEffectsCurveTableSize entries.
    const uint16_t* composite = nullptr;
    const uint16_t* red = nullptr;
    const uint16_t* green = nullptr;
    const uint16_t* blue = nullptr;
};

// out[i] = second[first[i]] (null tables are the identity).
void VXEffectsConcatCurves(const uint16_t* first, const uint16_t* second, uint16_t* out);
bool VXEffectsCurveTableIsIdentity(const uint16_t* table);
// Float tables of levels 0 ... 1: `in` (inCount entries, at least 2) read
// linearly at outCount evenly spaced inputs into `out`.
void VXEffectsResizeCurve(const float* in, int32_t inCount, float* out, int32_t outCount);
// `channels` pairs of count-entry float tables, one after the other: each
// out[i] = second[first[i]] (read linearly, levels clamped to 0 ... 1).
// 1005 for null tables or counts below 2.
VXResult VXEffectsConcatCurves(const float* first, const float* second, float* out, int32_t count,
                               int32_t channels);
// Every table null or the identity.
bool VXEffectsCurvesAreIdentity(const VXEffectsCurveTables& tables);

// Renders `output` (bounds inside the input's; same planes and depth) from
// `input`. 1005 for a mismatch; a failing tile's code otherwise.
VXResult VXEffectsCurvesRender(VXImageRef input, VXImageRef output, const VXEffectsCurveTables& tables,
                               const VXEffectsRenderOptions& options);
inline VXResult VXEffectsCurvesRender(VXImageRef input, VXImageRef output,
                                      const VXEffectsCurveTables& tables) {
    return VXEffectsCurvesRender(input, output, tables, VXEffectsGetDefaultRenderOptions());
}
