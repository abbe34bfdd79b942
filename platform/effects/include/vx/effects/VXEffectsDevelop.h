#pragma once
// The develop chain: tone, white balance and colour of an image in linear
// light, tiled over the effects' workers. Lengths (the clarity radius) are
// at 100 % and multiplied by the render scale, so a preview looks like the
// full size. Settings that are all neutral leave the image alone: the
// caller passes its input through.
//
// Tone works on luminance in a perceptual domain (v = Y^(1/2.4)): blacks and
// whites move the end points, shadows, midtones and highlights bend the
// curve where their tones lie, contrast is an S-curve about middle grey;
// the new luminance scales red, green and blue alike, so hues keep.
// Exposure is a gain of 2^EV in linear light before the curve.

#include <cstdint>
#include <memory>

#include "vx/core/VXResult.h"
#include "vx/effects/VXEffectsColorTable.h"
#include "vx/effects/VXEffectsLinear.h"
#include "vx/effects/VXEffectsPixel.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/imaging/VXImage.h"

struct VXEffectsDevelopSettings {
    float exposure = 0; // EV, -5 ... 5
    // Headroom, 0 ... 4 stops: light the exposure pushes up to 2^headroom
    // times white is kept, a shoulder above half of white bringing it under
    // white (an HDR merge's light raised from below the brightest highlight:
    // a sky several stops above the ground keeps its clouds). 0 clips at
    // white.
    float headroom = 0;
    // -1 ... 1 each.
    float contrast = 0, highlights = 0, midtones = 0, shadows = 0, whites = 0, blacks = 0;
    float clarity = 0;    // mid-scale local contrast
    float dehaze = 0;     // haze taken away (positive) or added
    float saturation = 0; // -1 greys everything
    float vibrance = 0;   // saturation weighted towards the weakly saturated colours
    bool protectSkin = false;
    // Purity, 0 ... 1: colour casts taken out of the highlights and of the
    // shadows (their chroma drawn towards grey, the more the lighter or the
    // darker a tone is).
    float purityHighlights = 0, purityShadows = 0;
    // Relative white balance, -4 ... 4: temperature warms (positive) or
    // cools, tint moves towards magenta (positive) or green.
    float temperature = 0, tint = 0;
    // Gains of red, green and blue before anything else (white balance
    // solved elsewhere, e.g. from a Kelvin pair).
    float wbGains[3] = {1, 1, 1};
    // White balance by the light's colour: a Kelvin temperature (0: none)
    // and tint (-150 ... 150, positive towards magenta), adapted (Bradford)
    // from that light to the reference light the photo is balanced for.
    // A raw photo is balanced for its camera's as-shot light instead (its
    // Kelvin and tint the reference).
    float kelvin = 0, kelvinTint = 0, referenceKelvin = 5500, referenceTint = 0;
    // Detail, 0 ... 1 each: luminance sharpening under an edge mask
    // (masking 0 sharpens everywhere, 1 only the strongest edges); noise
    // reduction of luminance (an edge-aware smoothing whose strength and
    // radius these give) and of colour (the colour ratios smoothed).
    float sharpness = 0, masking = 0;
    float denoiseLuma = 0, denoiseLumaRadius = 0.5f, denoiseChroma = 0, denoiseChromaRadius = 0.5f;
    // How luminance noise is smoothed: 0 the edge-aware guided filter; 1
    // non-local means (each pixel the weighted mean of the pixels around it
    // whose neighbourhoods look like its own: slower, keeps fine texture
    // better). The radius widens the search, the amount the weights.
    int32_t denoiseVersion = 0;
    // Highlight recovery: where one or two of red, green and blue are
    // clipped at white, the clipped ones are rebuilt from the unclipped
    // ones in the colour of the unclipped pixels nearby, and the pixel is
    // brought back under white keeping that colour.
    bool highlightRecovery = false;
    // Colour ranges (0 ... 7 red, orange, yellow, green, aqua, blue,
    // purple, magenta; 8 every colour), -1 ... 1 each: how wide the range
    // reaches about its hue, its colours' hue turned (1 = 60 degrees), their
    // saturation and their brightness. Greys belong to no range.
    static constexpr int32_t kColorRanges = 9;
    float rangeWidth[kColorRanges] = {}, rangeHue[kColorRanges] = {}, rangeSat[kColorRanges] = {},
          rangeBrightness[kColorRanges] = {};
    // Grain, 0 ... 1: fine luminance noise added after the detail passes (a
    // fixed pattern in image coordinates, so tiles and threads agree).
    float grain = 0;
    // Painting with a colour, after everything else: -1 none; 0 solid (every
    // pixel becomes the colour); 1 replace (the colour's hue and saturation
    // at the pixel's own luminance); 2 classic (the pixel tinted towards the
    // colour at its own luminance, half of its own colour kept). The colour
    // is sRGB-encoded, 0 ... 1 each; the render takes it into the image's RGB.
    int32_t paintMode = -1;
    float paintColor[3] = {0, 0, 0};
    // What the detail passes are judged by while a detail slider is dragged
    // with Alt held, shown instead of the photo (no setting: never stored):
    // the luminance after noise reduction and sharpening as grey, the
    // colour after colour noise reduction at one middle luminance, or the
    // sharpening's edge mask (white where it sharpens fully). The passes
    // after the detail ones are left out.
    enum DetailView : int32_t {
        kDetailViewNone = 0,
        kDetailViewLuma = 1,
        kDetailViewChroma = 2,
        kDetailViewEdges = 3
    };
    int32_t detailView = kDetailViewNone;
    // The camera profile's rendering of the colours, before everything
    // the sliders do: a colour table over the working space's encoded
    // colours (an imported profile: the encoded colours read as that
    // profile's device colours and brought back into the working space),
    // then a colour matrix in linear light applied after the white balance
    // (the standard profile has neither).
    std::shared_ptr<const VXEffectsColorTable> lookTable;
    bool useLookMatrix = false;
    float lookMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // rows: out = M * in
    float scale = 1;                                   // the render scale
};

// Every value inside its range; NaN and infinities become the neutral 0.
VXEffectsDevelopSettings VXEffectsDevelopClamped(const VXEffectsDevelopSettings& settings);
bool VXEffectsDevelopIsNeutral(const VXEffectsDevelopSettings& settings);
// How much a colour (linear red, green, blue) belongs to each of the eight
// hue ranges: weights that add up to at most 1 (0 for greys).
void VXEffectsColorRangeWeights(const VXEffectsDevelopSettings& settings, float r, float g, float b,
                                float weights[8]);
// The per-pixel program of the settings (gains, matrix and tone curve).
VXEffectsPixelProgram VXEffectsDevelopProgram(const VXEffectsDevelopSettings& settings,
                                              const VXEffectsToneCurve& curve);
// The luminance tone curve of the settings, Y to Y' (exposure excluded).
double VXEffectsDevelopToneCurve(const VXEffectsDevelopSettings& settings, double y);
// The clarity radius in pixels at the settings' scale (0 without clarity).
int32_t VXEffectsDevelopReach(const VXEffectsDevelopSettings& settings);

// The noise of a photo as the classic noise reduction sees it: standard
// deviations in the perceptual units its passes work in (white 1), of the
// luminance and of the colour differences (red less green, blue less
// green). Measured in the flattest places of the photo (a spread sample
// of it, not every pixel) by the median response to a second-difference
// filter, so shading and edges do not count; clipped places are left out.
struct VXEffectsDevelopNoise {
    float luma = 0;
    float chroma = 0;
};
// 1005 for a null or empty image, 1002 without memory.
VXResult VXEffectsDevelopMeasureNoise(VXImageRef input, const VXEffectsToneCurve& curve,
                                      VXEffectsDevelopNoise* noise);
// The classic noise reduction's amounts that suit the noise measured, for
// the settings' version (denoiseLuma and denoiseChroma; the rest kept): the
// strength of each pass follows its noise, and grain no stronger than a
// clean photo's own fine texture gets nothing.
void VXEffectsDevelopSetClassicNoiseAmounts(const VXEffectsDevelopNoise& noise,
                                            VXEffectsDevelopSettings* settings);

// Renders `output` (its bounds inside the input's; same planes and depth)
// from `input`. 1005 for a mismatch; a failing tile's code otherwise, and
// then the output must not be used.
VXResult VXEffectsDevelopRender(VXImageRef input, VXImageRef output, const VXEffectsDevelopSettings& settings,
                                const VXEffectsToneCurve& curve, const VXEffectsRenderOptions& options);
inline VXResult VXEffectsDevelopRender(VXImageRef input, VXImageRef output,
                                       const VXEffectsDevelopSettings& settings,
                                       const VXEffectsToneCurve& curve) {
    return VXEffectsDevelopRender(input, output, settings, curve, VXEffectsGetDefaultRenderOptions());
}

// An sRGB-encoded colour (0 ... 1 each) as linear light in the RGB of the
// profile whose curve is given (through XYZ D50).
void VXEffectsPaintColorLinear(const float srgb[3], const VXEffectsToneCurve& curve, float linear[3]);

// Relative temperature and tint (-4 ... 4) as gains of red, green and blue
// with unit luminance.
void VXEffectsRelativeWhiteBalanceGains(float temperature, float tint, const float luma[3], float gains[3]);
// The inverse: the relative temperature and tint whose gains make linear
// `rgb` grey, each clamped to its range (min ... max); false (outputs
// untouched) for a colour that is not finite and positive in all three.
bool VXEffectsRelativeTemperatureAndTintForGray(const float rgb[3], float temperatureMin,
                                                float temperatureMax, float tintMin, float tintMax,
                                                float* temperature, float* tint);
// The chromaticity (CIE 1960 u, v) of a light of `kelvin` moved by `tint`
// across the Planckian locus.
void VXEffectsKelvinToUV(double kelvin, double tint, double* u, double* v);
// The RGB matrix adapting colours lit by (kelvin, tint) to the reference
// light, white's luminance kept (row-major, out = M * in).
void VXEffectsWhiteBalanceMatrix(double kelvin, double tint, double referenceKelvin, const float rgbToXYZ[9],
                                 float matrix[9], double referenceTint = 0);
// The (kelvin, tint) of a light whose white is `whiteXYZ` (its chromaticity
// matters, not its luminance): the inverse of VXEffectsKelvinToUV inside
// 2000 ... 50000 K and -150 ... 150. False for a white that is not finite
// and positive.
bool VXEffectsKelvinAndTintOfWhite(const double whiteXYZ[3], double* kelvin, double* tint);
// The (kelvin, tint) inside the ranges whose adaptation maps linear `rgb`
// closest to grey (what a grey pick shows in Kelvin); false for a colour
// without light (black or not finite).
bool VXEffectsTemperatureAndTintForGrayWithRanges(const float rgb[3], double referenceKelvin,
                                                  const float rgbToXYZ[9], double kelvinMin, double kelvinMax,
                                                  double tintMin, double tintMax, double* kelvin,
                                                  double* tint);
