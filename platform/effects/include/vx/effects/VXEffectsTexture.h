#pragma once
// Pictures laid over the photo: textures (paper, grunge, light leaks,
// bokeh), weather (rain and snow over a graduated fog) and sun flares.
// The picture is an RGBA asset (VXEffectsBorderImage) placed over the
// frame (the image's whole area at the render's scale) as the texture
// placement does it, then toned and blended. Same tiles-and-threads
// contract as the other effects.

#include "vx/effects/VXEffectsCreative.h"
#include "vx/effects/VXEffectsLooks.h"

// The texture placement: the picture turned by `rotation` quarter turns
// (counter-clockwise, modulo 4) and flipped, scaled to cover the frame
// (keeping its aspect), zoomed by 2^scale (scale -1 ... 1); below cover
// the picture repeats as mirrored tiles. With `centered` the picture's
// height is the frame's short side times 2^scale about (centerX, centerY)
// (fractions of the frame), nothing outside it.
struct VXEffectsTexturePlacement {
    int32_t rotation = 0;
    bool flipHorizontal = false, flipVertical = false;
    float scale = 0;
    bool centered = false;
    float centerX = 0.5f, centerY = 0.5f;
    VXRect frame{};
};
// The picture's RGBA (0 ... 1) at a render pixel; transparent outside a
// centred picture.
void VXEffectsTextureSample(const VXEffectsBorderImage& picture, const VXEffectsTexturePlacement& placement,
                            int32_t x, int32_t y, float rgba[4]);

enum VXEffectsTextureMode : int32_t {
    kVXEffectsTextureNormal = 0,  // overlay
    kVXEffectsTextureSubtle = 1,  // soft light
    kVXEffectsTextureLighter = 2, // screen
    kVXEffectsTextureDarker = 3,  // multiply
    kVXEffectsTextureReplace = 4, // the picture itself
    kVXEffectsTextureScreen = 5,  // screen, for flares and weather
};
// The picture toned (brightness, saturation, hue -1 ... 1; inverted;
// coloured toward `colorizeColor` by `colorizeAmount` over its luminance)
// and blended by the mode at `opacity` times its transparency. For
// weather, a fog lifts the photo toward a light haze by `fogAmount` over
// the graduated placement `fog`.
struct VXEffectsTexture {
    int32_t mode = kVXEffectsTextureNormal;
    float opacity = 0.8f, brightness = 0, saturation = 0, hue = 0;
    bool invert = false;
    float colorizeAmount = 0;
    float colorizeColor[3] = {1, 1, 1};
    float fogAmount = 0;
    VXEffectsGraduated fog{};
    VXEffectsTexturePlacement placement{};
};
bool VXEffectsTextureIsNeutral(const VXEffectsTexture& s);
VXResult VXEffectsTextureRender(VXImageRef input, VXImageRef output, const VXEffectsBorderImage& picture,
                                const VXEffectsTexture& s, const VXEffectsRenderOptions& options);
