#pragma once
// What colour lies under a pointer: the mean colour of a few pixels, and how
// that colour splits into the hue ranges the colour panes adjust. A share is
// the colour's saturation spread over the two ranges nearest its hue, so a
// grey has no share anywhere and a pure primary gives its whole saturation
// to one range. Colours are linear red, green and blue, 0 ... 1.

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

// The mean linear colour of `rect` of the image (decoded through the
// profile's tone curve; null: gamma 2.2, the working space's) weighted by its
// transparency, and the mean coverage (1 for an opaque image, 0 when every
// pixel is transparent; the colour is then black). 1005 for a null image, a
// rectangle that is empty or not inside the image, or an image with fewer
// than three colour planes; 1002 without memory.
VXResult VXEffectsGetAvgColor(VXImageRef image, const VXRect& rect, VXColorProfileRef profile, float rgb[3],
                              float* coverage);

// Six ranges as the black-and-white pane counts them: 0 red, 1 yellow,
// 2 green, 3 aqua, 4 blue, 5 magenta.
inline constexpr int32_t kVXEffectsColorComponents = 6;
void VXEffectsGetColorComponents(const float rgb[3], float components[kVXEffectsColorComponents]);

// Nine values: 0 ... 7 the colour-adjustment ranges (red, orange, yellow,
// green, aqua, blue, purple, magenta, as "ColorEnhancerColorIndex" counts
// them and on the same hues as the filter's range weights); 8 stands for
// every colour at once and is always 0, so it is never the dominant range.
inline constexpr int32_t kVXEffectsTuneColorComponents = 9;
void VXEffectsGetColorComponentsForTuneColors(const float rgb[3],
                                              float components[kVXEffectsTuneColorComponents]);

// The index of the largest value above 0 (the first on a tie), or -1 when
// none is above 0 or the largest is below `minimum`.
int32_t VXEffectsDominantColorComponent(const float* components, int32_t count, float minimum);
