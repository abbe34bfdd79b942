#pragma once
// The creative effects: colour looks (channel mixer, colour balance, black
// and white with its colour response, lens filter and toning, bleach bypass,
// cross process) and the blurs and glows (Gaussian, box, motion, radial,
// surface, glow, dynamic contrast). They work on the encoded samples (the
// photo's own levels, 0 ... 1), tile by tile on the effects' workers: each
// tile reads its area grown by the effect's reach, so the result does not
// depend on the tile size or the number of threads. 8- and 16-bit images
// share one path (8-bit levels are read as v / 255 and written back
// rounded); transparency is copied untouched. A grey image is seen as three
// equal planes and gets the luminance of the result back.
//
// Lengths are at 100 % and are multiplied by each settings' `scale`.

#include <cstdint>
#include <functional>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/imaging/VXImage.h"

// Encoded samples of an area, plane by plane (red, green, blue).
struct VXEffectsColorTile {
    VXRect rect{};
    std::vector<float> planes; // 3 * width * height
    size_t count() const { return size_t(rect.width) * size_t(rect.height); }
    float* plane(int32_t c) { return planes.data() + size_t(c) * count(); }
    const float* plane(int32_t c) const { return planes.data() + size_t(c) * count(); }
};

// The luminance weights the effects use on encoded samples (Rec. 709).
inline constexpr float kVXEffectsLuma[3] = {0.2126f, 0.7152f, 0.0722f};

// Renders `output` (bounds inside the input's; same planes, depth and
// transparency) from `input`: `kernel(tile, area, worker)` gets each tile's
// area (the tile grown by `margin`, clipped to the input) read into `area`
// and changes it in place; the tile's part is written out. 1005 for a
// mismatch, 1002 without memory, or the first code a kernel returns.
using VXEffectsAreaKernel =
    std::function<VXResult(const VXRect& tile, VXEffectsColorTile* area, int32_t worker)>;
VXResult VXEffectsRenderColorAreas(VXImageRef input, VXImageRef output, int32_t margin,
                                   const VXEffectsRenderOptions& options, const VXEffectsAreaKernel& kernel);

// A per-pixel look over three rows of `n` encoded samples, in place.
using VXEffectsPixelKernel = std::function<void(float* r, float* g, float* b, size_t n)>;
VXResult VXEffectsRenderColorPixels(VXImageRef input, VXImageRef output,
                                    const VXEffectsRenderOptions& options,
                                    const VXEffectsPixelKernel& kernel);
// The same for a look whose red, green and blue each follow their own level
// alone (a curve per channel, say): the kernel runs once over every level
// the image's depth has and each sample is then looked up, the bytes
// VXEffectsRenderColorPixels gives with that kernel. RGB images (with or
// without transparency) only; others go through VXEffectsRenderColorPixels.
VXResult VXEffectsRenderChannelLevels(VXImageRef input, VXImageRef output,
                                      const VXEffectsRenderOptions& options,
                                      const VXEffectsPixelKernel& kernel);

// ---- colour looks ------------------------------------------------------------

// out = M * (r, g, b, 1), M three rows of four cells (-2 ... 2). NaN cells
// count as the identity's.
struct VXEffectsChannelMixer {
    float m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
};
bool VXEffectsChannelMixerIsIdentity(const VXEffectsChannelMixer& mixer);
void VXEffectsChannelMixerApply(const VXEffectsChannelMixer& mixer, float* r, float* g, float* b, size_t n);

// Highlights, midtones and shadows (index 0, 1, 2), each a tint of `hue`
// (0 ... 1 round the colour wheel) by `amount` (0 ... 1) that keeps the
// luminance, and a brightness shift (-1 ... 1), weighted by the pixel's
// luminance: shadows (1 - Y)^2, highlights Y^2, midtones the rest. Black
// gets no highlight change and white no shadow change.
struct VXEffectsColorBalance {
    float hue[3] = {0, 0, 0};
    float amount[3] = {0, 0, 0};
    float brightness[3] = {0, 0, 0};
};
bool VXEffectsColorBalanceIsNeutral(const VXEffectsColorBalance& balance);
void VXEffectsColorBalanceApply(const VXEffectsColorBalance& balance, float* r, float* g, float* b, size_t n);

// Colour models of the panes' swatches: mode 1 takes hue (a fraction of
// the wheel, 0 red, 1/3 green, 2/3 blue; whole turns wrap), saturation and
// brightness (0 ... 1) to red, green and blue (0 ... 1); mode 2 the other
// way. Values outside 0 ... 1 are clamped (NaN as 0); another mode copies.
void VXEffectsConvertColorMode(const float in[3], float out[3], int32_t mode);

// The six colour responses (red, yellow, green, aqua, blue, magenta; -1 ...
// 1) of the black-and-white conversion: grey is the luminance plus, for a
// coloured pixel, its chroma times the responses of the two hue classes it
// lies between (a pure red with red +1 reaches 0.71 of white from 0.21).
struct VXEffectsColorResponse {
    float response[6] = {0, 0, 0, 0, 0, 0};
};
void VXEffectsColorResponseApply(const VXEffectsColorResponse& response, float* r, float* g, float* b,
                                 size_t n);
// A coloured lens before the conversion: the light through a filter of the
// hue (degrees, 0 ... 360), its grey the luminance of what passes, brought
// back to the unfiltered grey's level for a neutral.
void VXEffectsLensFilterApply(float hueDegrees, float* r, float* g, float* b, size_t n);
// The response of the photo's hue classes that spreads their grey values
// apart the most (a search on the classes' mean colours), and tone
// (blacks and whites from the 0.5 and 99.5 percentiles) for automatic black
// and white. `rgb` holds interleaved encoded samples of a reduced copy.
VXEffectsColorResponse VXEffectsAutoColorResponse(const std::vector<float>& rgb);
void VXEffectsAutoTone(const std::vector<float>& grey, float* blacks, float* whites);

// The black-and-white tone and toning on grey input (the mean of the
// planes is taken): brightness, contrast, highlights, shadows, whites,
// blacks (-1 ... 1); detail (0 ... 1: local contrast at 2 px); toning: a
// highlight and a shadow colour (encoded RGB) laid on by their amounts (0
// ... 1) with `balance` (0 ... 1) moving the split point, keeping the
// luminance; `preserve` keeps black and white themselves neutral.
struct VXEffectsBlackAndWhite {
    float brightness = 0, contrast = 0, highlights = 0, shadows = 0, whites = 0, blacks = 0;
    float detail = 0;
    float hiliteAmount = 0, shadowAmount = 0, balance = 0.5f;
    float hiliteColor[3] = {0.5f, 0.5f, 0.5f}, shadowColor[3] = {0.5f, 0.5f, 0.5f};
    bool preserve = false;
    float scale = 1;
};
int32_t VXEffectsBlackAndWhiteReach(const VXEffectsBlackAndWhite& s);
VXResult VXEffectsBlackAndWhiteRender(VXImageRef input, VXImageRef output, const VXEffectsBlackAndWhite& s,
                                      const VXEffectsRenderOptions& options);

// Bleach bypass: the image under its own luminance in overlay mode, by
// `amount` (0 ... 1); then brightness, contrast, saturation (-1 ... 1),
// detail (-1 ... 1, local contrast at 3 px) and a tint of `tintColor`
// (encoded RGB) by `tintAmount` (0 ... 1).
struct VXEffectsBleachBypass {
    float amount = 0.5f, brightness = 0, contrast = 0, detail = 0, saturation = 0, tintAmount = 0;
    float tintColor[3] = {1, 1, 1};
    float scale = 1;
};
VXResult VXEffectsBleachBypassRender(VXImageRef input, VXImageRef output, const VXEffectsBleachBypass& s,
                                     const VXEffectsRenderOptions& options);

// Cross process: the classic four curves (composite, red, green, blue),
// each 256 levels, mixed in by `amount` (0 ... 1); brightness, contrast
// and saturation (-1 ... 1) after. Empty curves are the built-in look's.
struct VXEffectsCrossProcess {
    float amount = 0.5f, brightness = 0, contrast = 0, saturation = 0;
    std::vector<float> curves[4];
};
// The built-in look's four curves, 256 samples each (0 ... 1).
void VXEffectsCrossProcessDefaultCurves(std::vector<float> curves[4]);
VXResult VXEffectsCrossProcessRender(VXImageRef input, VXImageRef output, const VXEffectsCrossProcess& s,
                                     const VXEffectsRenderOptions& options);

// Shared tone steps of the looks on one encoded value.
float VXEffectsApplyContrast(float v, float contrast);
// A curve of levels (at least two, spread over 0 ... 1) at `v`, linear
// between them; levels outside 0 ... 1 or NaN are clamped.
float VXEffectsSampleCurve(const std::vector<float>& levels, float v);
void VXEffectsApplySaturation(float saturation, float* r, float* g, float* b, size_t n);

// ---- blurs and glows -------------------------------------------------------------

// Separable Gaussian of standard deviation `sigma` pixels over a plane,
// cut at three deviations; edges repeat their last pixel.
void VXEffectsGaussianPlane(float* plane, int32_t w, int32_t h, double sigma);
// The mean of the (2r + 1)² window (edges repeat their last pixel).
void VXEffectsBoxPlane(float* plane, int32_t w, int32_t h, int32_t r);
int32_t VXEffectsGaussianReach(double sigma);

enum VXEffectsBlurKind : int32_t {
    kVXEffectsBlurGaussian = 0,
    kVXEffectsBlurMotion = 1,
    kVXEffectsBlurRadial = 2,
    kVXEffectsBlurSurface = 3,
    kVXEffectsBlurBox = 4,
};
struct VXEffectsBlur {
    int32_t kind = kVXEffectsBlurGaussian;
    // Gaussian: radius (its standard deviation at 100 %) and amount (0 ...
    // 1, the blur mixed over the input); box: radius.
    float radius = 20, amount = 1;
    // Motion: distance (pixels), angle (degrees, counter-clockwise from the
    // x axis), smoothing (0 ... 50: a Gaussian across the streaks).
    float distance = 0, angle = 0, smoothing = 0;
    // Radial: zooming (0 ... 1: the part of the way to the centre a streak
    // reaches), quality (0 ... 100: samples), centre (fractions of the
    // image's width and height at 100 %, with the image size at 100 %).
    float zooming = 0.05f, quality = 50, centerX = 0.5f, centerY = 0.5f;
    float imageWidth = 0, imageHeight = 0;
    // Surface: radius and threshold (0 ... 1 of full scale).
    float threshold = 0.1f;
    float scale = 1;
};
bool VXEffectsBlurIsNeutral(const VXEffectsBlur& blur);
int32_t VXEffectsBlurReach(const VXEffectsBlur& blur);
VXResult VXEffectsBlurRender(VXImageRef input, VXImageRef output, const VXEffectsBlur& blur,
                             const VXEffectsRenderOptions& options);

// Glow: a Gaussian of `radius` (at 100 %) of the image, warmed (-1 ... 1)
// and saturated (-1 ... 1), laid over the image by the blend mode (the
// document's codes, VXEffectsBlendPixel) at `amount`; a reverse style
// swaps layer and base.
struct VXEffectsGlow {
    float amount = 0.7f, radius = 10, warmth = 0, saturation = 0;
    int32_t blendMode = 0;
    bool reverse = false;
    float scale = 1;
};
VXResult VXEffectsGlowRender(VXImageRef input, VXImageRef output, const VXEffectsGlow& s,
                             const VXEffectsRenderOptions& options);

// Dynamic contrast: local contrast of the luminance at about 2, 10 and 50
// pixels (small, medium, large; -1 ... 1), then highlights, shadows,
// whites, blacks and vibrance (-1 ... 1).
struct VXEffectsDynamicContrast {
    float small = 0, medium = 0, large = 0, highlights = 0, shadows = 0, whites = 0, blacks = 0, vibrance = 0;
    float scale = 1;
};
bool VXEffectsDynamicContrastIsNeutral(const VXEffectsDynamicContrast& s);
int32_t VXEffectsDynamicContrastReach(const VXEffectsDynamicContrast& s);
VXResult VXEffectsDynamicContrastRender(VXImageRef input, VXImageRef output,
                                        const VXEffectsDynamicContrast& s,
                                        const VXEffectsRenderOptions& options);

// The tone sliders shared by black and white and dynamic contrast on one
// value (0 ... 1): highlights and shadows bend the upper and lower half,
// whites and blacks move the end points.
float VXEffectsApplyTone(float v, float highlights, float shadows, float whites, float blacks);

// ---- borders ------------------------------------------------------------------------

// A border picture: width x height pixels of red, green, blue and
// transparency (0 ... 1 each), row by row.
struct VXEffectsBorderImage {
    int32_t width = 0, height = 0;
    std::vector<float> rgba;
};

// The border stretched over `canvas` (the image's whole area in render
// coordinates) and laid over the photo by its transparency times `opacity`
// with the blend mode (the document's codes). The picture is first turned
// by `rotation` quarter turns counter-clockwise, flipped, scaled about the
// centre by the thickness (-1 ... 1: thinner ... thicker, 0 as drawn; a
// thicker border reaches further in), then toned: brightness, saturation
// (-1 ... 1), hue turned (-1 ... 1: half the wheel each way), inverted,
// and coloured towards `colorizeColor` by `colorizeAmount` keeping its
// luminance. `fitImage` (0 ... 1) shrinks the photo under the border about
// the canvas towards the border's opening (the transparent middle, measured
// on the canvas's middle row and column): at 1 the photo fits the opening
// whole, centred in it; what it leaves uncovered is transparent (black
// without transparency), under the frame.
struct VXEffectsBorders {
    int32_t blendMode = 0;
    float opacity = 1, thickness = 0, brightness = 0, saturation = 0, hue = 0;
    float fitImage = 0;
    bool invert = false, colorize = false;
    float colorizeAmount = 0;
    float colorizeColor[3] = {1, 1, 1};
    int32_t rotation = 0;
    bool flipHorizontal = false, flipVertical = false;
    VXRect canvas{};
};
VXResult VXEffectsBordersRender(VXImageRef input, VXImageRef output, const VXEffectsBorderImage& border,
                                const VXEffectsBorders& settings, const VXEffectsRenderOptions& options);

// ---- film grain ----------------------------------------------------------------------

// The film grain's generated pattern: a value in -1 ... 1 at grain
// coordinates (gx, gy) (image pixels at 100 % divided by the grain size),
// bilinear between cells of a hash of `seed` (the film's name), so the
// grain is anchored to the image at any preview scale.
double VXEffectsFilmGrainNoise(double gx, double gy, uint32_t seed);
// That grain added to a tile's three planes at image coordinates: `amount`
// 0 ... 1 moves a sample by up to an eighth of the range; `size` 0 ... 1 is
// a grain of 0.5 ... 2.5 pixels at 100 %.
void VXEffectsAddTileGrain(VXEffectsColorTile* t, float amount, float size, float scale, uint32_t seed);

// ---- antique and grunge -----------------------------------------------------------------

// Antique: saturation and brightness (-1 ... 1), haze (0 ... 1: blacks
// lifted, contrast softened), split toning as black and white has it
// (hilite and shadow colours by their amounts, `balance` the split), and
// film grain (amount, size 0 ... 1) anchored to the image.
struct VXEffectsAntique {
    float brightness = 0, saturation = 0, haze = 0, grainAmount = 0, grainSize = 0.5f;
    float balance = 0.5f, hiliteAmount = 0, shadowAmount = 0;
    float hiliteColor[3] = {0.5f, 0.5f, 0.5f}, shadowColor[3] = {0.5f, 0.5f, 0.5f};
    float scale = 1;
};
VXResult VXEffectsAntiqueRender(VXImageRef input, VXImageRef output, const VXEffectsAntique& s,
                                const VXEffectsRenderOptions& options);

// Grunge: gritty local detail and dulled colour by `amount` (0 ... 1) and
// `detail` (0 ... 1), brightness and saturation (-1 ... 1), a glow (amount
// 0 ... 1, its blend mode and reverse as the glow's styles give them) and
// grain (amount, size 0 ... 1).
struct VXEffectsGrunge {
    float amount = 0.5f, brightness = 0, saturation = 0, detail = 0, glowAmount = 0, grainAmount = 0,
          grainSize = 0.5f;
    int32_t glowMode = 5;
    bool glowReverse = false;
    float scale = 1;
};
int32_t VXEffectsGrungeReach(const VXEffectsGrunge& s);
VXResult VXEffectsGrungeRender(VXImageRef input, VXImageRef output, const VXEffectsGrunge& s,
                               const VXEffectsRenderOptions& options);
