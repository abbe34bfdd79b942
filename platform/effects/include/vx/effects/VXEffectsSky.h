#pragma once
// Sky replacement: the sky of a photo found by classical segmentation (no
// learned model) and replaced by a sky picture that relights and mirrors
// into the foreground.
//
// Finding the sky, on a reduced copy of the photo (about 1,024 pixels on the
// long side): the sky's core is what is reached through smooth pixels
// (each step a level or two, as a sky changes from pixel to pixel) from the
// top edge and the sides' upper half; down each column it ends where it
// darkens below the brightest sky above it (low clouds, the ground's
// shadowed band, water). Each piece of the core must look like a sky: a
// clearly blue piece may be small (between a tree's branches), a light
// neutral grey (overcast; a warm grey is a wall or a studio backdrop) or a
// coloured sunset over a darker ground must be large, along the top and
// solid down its columns (a facade's bands, a table's grain are not). A
// wrongly found sky is worse than none: without such a piece the mask is
// empty. The sky then grows into the pixels of its colour beside it (the
// blurred rims of birds, wires and roofs) and takes in the light smooth
// islands inside it (clouds); dark islands (birds) stay. At the photo's
// size the edge is refined in a band about it by each pixel's colour
// against the sky's beside it, so no old sky stays along a roof or around
// a bird and thin objects keep their pixels.
//
// Threads: any thread; the render follows the tiles-and-threads contract of
// the other effects.

#include <cstdint>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/effects/VXEffectsCreative.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/imaging/VXImage.h"

// A sky mask over an image's bounds.
struct VXEffectsSkyMask {
    VXRect bounds{};               // the image's bounds the mask covers
    std::vector<uint8_t> coverage; // width * height, 0 ground ... 255 sky
    // Where the sky meets the ground, a fraction of the height (0 top): the
    // mean over the columns of the sky's lowest row; 0 without a sky.
    float horizon = 0;
    bool found = false;
    float fraction() const; // the share of the image that is sky (0 ... 1)
};

// The segmentation on `rgb` (encoded 0 ... 1, three a pixel, width x
// height) at that size, without refinement. 1005 for bad input; no sky is
// not a failure (found false, coverage all 0).
VXResult VXEffectsSkyFindMaskInPixels(const std::vector<float>& rgb, int32_t width, int32_t height,
                                      VXEffectsSkyMask* mask);
// The mask of a whole image (8 or 16 bits, RGB): segmented on a reduced
// copy, brought to the image's size and refined there. 1005 for bad input;
// 1002 without memory.
VXResult VXEffectsSkyFindMask(VXImageRef image, VXEffectsSkyMask* mask);
// `from` brought to `bounds`' size (area averaging down, linear up), found
// and horizon as they were: a small render's mask taken from one found on
// a larger copy of the photo, where the sky's shape still shows. 1005 for
// bad input.
VXResult VXEffectsSkyResizeMask(const VXEffectsSkyMask& from, const VXRect& bounds, VXEffectsSkyMask* to);
// A cheap fingerprint of an image's pixels (a reduced grid of its samples)
// that tells a cached mask from a stale one.
uint64_t VXEffectsSkyFingerprint(VXImageRef image);

// The mask's edge moved and softened: `shift` -100 ... 100 grows (above 0)
// or shrinks the sky by |shift| / 100 of 2 % of the short side (running
// maximum or minimum); `fade` 100 leaves the edge, above 100 feathers it (200
// a feather of 2 % of the short side), below 100 hardens it (-100 a hard
// threshold at the middle). 0 and 100 leave the mask's bytes as they are.
void VXEffectsSkyShapeEdge(VXEffectsSkyMask* mask, int32_t shift, int32_t fade);

// The replacement's settings.
struct VXEffectsSky {
    float shiftHorizon = 0; // -1 ... 1: the sky's bottom moved by half the height
    float opacity = 1;
    float scale = 0; // 0 covers the sky area ... 1 twice that
    bool flipHorizontal = false;
    float warmth = 0, brightness = 0; // -1 ... 1
    float haze = 0;                   // 0 ... 1 toward a light haze
    float blurAmount = 0;             // 0 ... 1 (up to 3 % of the short side)
    int32_t blurAngle = 0;            // degrees, -180 ... 180
    bool lighting = false;
    int32_t lightingMode = 0; // 0 multiply, 1 screen
    float lightingColor[3] = {1, 1, 1};
    float lightingAmount = 0.5f, lightingDistance = 0.5f;
    bool reflection = false;
    int32_t reflectionMode = 0; // 0 overlay, screen, lighten, darken, multiply, soft light, 6 hard light
    float reflectionAmount = 0.5f, reflectionShift = 0;
};
bool VXEffectsSkyIsNeutral(const VXEffectsSky& s);

// The sky picture laid into the mask's sky, its bottom at the horizon, with
// lighting falling off below the horizon and the reflection mirrored there
// (both only where the mask is ground). `output` lies inside the input; the
// mask covers the input's bounds. 1005 for a mismatch.
VXResult VXEffectsSkyRender(VXImageRef input, VXImageRef output, const VXEffectsBorderImage& sky,
                            const VXEffectsSkyMask& mask, const VXEffectsSky& s,
                            const VXEffectsRenderOptions& options);

// The colour the sky lights the foreground with: the mean of the picture's
// bottom fifth. White for an empty picture.
void VXEffectsSkyLightingColor(const VXEffectsBorderImage& sky, float rgb[3]);
