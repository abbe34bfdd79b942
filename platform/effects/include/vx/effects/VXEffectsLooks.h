#pragma once
// The finishing looks of the effects group: vignette, split tone, photo
// filter (solid, graduated, two colours, centre), vintage, noise reduction
// and the lens blur. Like the creative effects (VXEffectsCreative.h) they
// work on the encoded samples tile by tile on the effects' workers, 8 or 16
// bits on one path, the same bytes for any tile size and thread count.
// Positions are in render pixels inside `frame`, the image's whole area at
// the render's scale; lengths at 100 % are multiplied by `scale`.

#include <cstdint>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/imaging/VXImage.h"

// ---- the graduated placement ---------------------------------------------------

// A straight ramp across the frame: `angle` in degrees (0 points right, 90
// down), `distance` -1 ... 1 the border's place along that direction (-1
// covers the whole frame), `transition` 0 ... 1 the ramp's width (0 a hard
// edge, 1 the frame's extent along the direction). The covered side is the
// one the angle points to.
struct VXEffectsGraduated {
    float angle = -90, distance = -1, transition = 0.5f;
};
// The coverage (0 ... 1) at the pixel centre (x + 0.5, y + 0.5).
float VXEffectsGraduatedCoverage(const VXEffectsGraduated& g, const VXRect& frame, int32_t x, int32_t y);

// ---- vignette -------------------------------------------------------------------------

enum VXEffectsVignetteMode : int32_t {
    kVXEffectsVignetteNormal = 1,
    kVXEffectsVignetteSoft = 2,
    kVXEffectsVignetteSubtle = 3,
    kVXEffectsVignettePriority = 4,
};
// Brightness -1 ... 1 (darker ... lighter), size (midpoint) and feather 0
// ... 1, roundness -1 (the frame's rectangle) ... 1 (a circle), highlights
// 0 ... 1 (spares bright pixels in Priority), the centre as fractions of
// the frame. Normal mixes toward black or white, Soft bends the tones
// (black and white stay), Subtle is a soft light with black or white,
// Priority an exposure in linear light that keeps the hue.
struct VXEffectsVignette {
    float brightness = -0.5f, midpoint = 0.5f, feather = 0.5f, roundness = 0, highlights = 0;
    int32_t mode = kVXEffectsVignetteNormal;
    float centerX = 0.5f, centerY = 0.5f;
    VXRect frame{};
};
bool VXEffectsVignetteIsNeutral(const VXEffectsVignette& s);
// The vignette's strength (0 centre ... 1 fully under it) at a pixel.
float VXEffectsVignetteWeight(const VXEffectsVignette& s, int32_t x, int32_t y);
VXResult VXEffectsVignetteRender(VXImageRef input, VXImageRef output, const VXEffectsVignette& s,
                                 const VXEffectsRenderOptions& options);

// ---- split tone ------------------------------------------------------------------------

enum VXEffectsSplitToneStyle : int32_t {
    kVXEffectsSplitToneNormal = 0,
    kVXEffectsSplitToneColor = 1,
    kVXEffectsSplitToneLighten = 2,
    kVXEffectsSplitToneDarken = 3,
    kVXEffectsSplitToneMultiply = 4,
    kVXEffectsSplitToneScreen = 5,
    kVXEffectsSplitToneClassic = 6,
};
// The highlights toward one colour and the shadows toward another (encoded
// RGB), each by its amount (0 ... 1); `balance` (0 ... 1) moves the split
// point; the style blends the colour (Classic moves the chroma and keeps
// the luminance).
struct VXEffectsSplitTone {
    float hiliteAmount = 0.5f, shadowAmount = 0.5f, balance = 0.5f;
    float hiliteColor[3] = {1.0f, 0.78f, 0.45f}, shadowColor[3] = {0.25f, 0.45f, 0.75f};
    int32_t style = kVXEffectsSplitToneClassic;
};
bool VXEffectsSplitToneIsNeutral(const VXEffectsSplitTone& s);
void VXEffectsSplitToneApply(const VXEffectsSplitTone& s, float* r, float* g, float* b, size_t n);

// ---- photo filter ------------------------------------------------------------------------

enum VXEffectsPhotoType : int32_t {
    kVXEffectsPhotoSolid = 0,
    kVXEffectsPhotoGraduated = 1,
    kVXEffectsPhotoBiColor = 2,
    kVXEffectsPhotoCenter = 4,
};
enum VXEffectsPhotoMode : int32_t {
    kVXEffectsPhotoStrong = 0,          // overlay
    kVXEffectsPhotoSubtle = 1,          // soft light
    kVXEffectsPhotoCleanHighlights = 2, // colour: white stays white
    kVXEffectsPhotoCleanShadows = 3,    // multiply with the luminance restored: black stays black
};
// A coloured filter over the photo: colour 1 (and colour 2 for two
// colours) by their amounts (0 ... 1), placed solid, graduated (colour 1
// on the covered side; two colours: colour 2 on the other) or about the
// centre (radial size and transition 0 ... 1; direction 1 the centre, 0
// the edges); saturation -1 ... 1 and a polarizer (0 ... 1) that deepens
// sky blues, both where the filter lies.
struct VXEffectsPhotoFilter {
    int32_t type = kVXEffectsPhotoSolid;
    int32_t mode = kVXEffectsPhotoStrong;
    float color1[3] = {0.93f, 0.55f, 0.13f}, color2[3] = {0.2f, 0.45f, 0.9f};
    float amount1 = 0.5f, amount2 = 0.5f, saturation = 0, polarizer = 0;
    VXEffectsGraduated placement{};
    float radialSize = 0.5f, radialTransition = 0.5f;
    int32_t radialDirection = 1;
    float centerX = 0.5f, centerY = 0.5f;
    VXRect frame{};
};
bool VXEffectsPhotoFilterIsNeutral(const VXEffectsPhotoFilter& s);
VXResult VXEffectsPhotoFilterRender(VXImageRef input, VXImageRef output, const VXEffectsPhotoFilter& s,
                                    const VXEffectsRenderOptions& options);

// ---- vintage -----------------------------------------------------------------------------

// The vintage look's four curves (composite, red, green, blue, 256 levels
// each; empty: the built-in faded blacks, warm mids, cool shadows) mixed in
// by `amount` (0 ... 1), then saturation (-1 ... 1) and film grain (amount
// 0 ... 1, size 0.5 ... 2) anchored to the image at 100 %.
struct VXEffectsVintage {
    float amount = 0.5f, saturation = 0, grainAmount = 0, grainSize = 1;
    std::vector<float> curves[4];
    uint32_t grainSeed = 0;
    float scale = 1;
};
bool VXEffectsVintageIsNeutral(const VXEffectsVintage& s);
VXResult VXEffectsVintageRender(VXImageRef input, VXImageRef output, const VXEffectsVintage& s,
                                const VXEffectsRenderOptions& options);

// ---- noise reduction -----------------------------------------------------------------------

// Luminance noise: the luminance's wavelet bands (à trous, four levels)
// shrunk softly by `lumaAmount` (0 ... 1); colour noise: the chroma
// smoothed by `colorAmount` (0 ... 1); `detailAmount` (0 ... 1) gives back
// the removed detail where the luminance has edges. The views show the
// luminance result as grey or the edge mask.
enum VXEffectsNoiseView : int32_t {
    kVXEffectsNoiseViewNone = 0,
    kVXEffectsNoiseViewLuma = 1,
    kVXEffectsNoiseViewEdges = 2,
};
struct VXEffectsNoiseReduction {
    float lumaAmount = 0.2f, colorAmount = 0.2f, detailAmount = 0.2f;
    int32_t view = kVXEffectsNoiseViewNone;
    float scale = 1;
};
bool VXEffectsNoiseReductionIsNeutral(const VXEffectsNoiseReduction& s);
int32_t VXEffectsNoiseReductionReach(const VXEffectsNoiseReduction& s);
VXResult VXEffectsNoiseReductionRender(VXImageRef input, VXImageRef output, const VXEffectsNoiseReduction& s,
                                       const VXEffectsRenderOptions& options);

// ---- lens blur -------------------------------------------------------------------------------

// A lens's out-of-focus blur: a polygonal aperture of `sides` (3 ... 11)
// blades and `radius` pixels at 100 % (0 ... 100), its edges bent from
// straight blades (curvature -1) to round (1); optic quality -1 (bright
// rims) ... 1 (creamy, centre-weighted); blooming (0 ... 10) lets
// highlights bloom, boosted in linear light; brightness and contrast (-1
// ... 1) after; grain (0 ... 1) anchored to the image. The aperture is
// summed as per-row spans over row prefix sums (double accumulators), so
// the cost grows with the radius, not its square.
//
// With a depth map the blur's radius follows it pixel by pixel: radius x
// depth (0 ... 1, between whole radii the two nearest apertures mixed), so
// a mask ramp gives a tilt-shift focus falloff; where the depth is 0 the
// pixel keeps every byte (no blur, tone or grain). The map is one value per
// pixel of `depthBounds` (image coordinates), row by row; pixels outside it
// count as depth 0.
struct VXEffectsLensBlur {
    float radius = 15, curvature = 0, opticQuality = 0, blooming = 1, brightness = 0, contrast = 0,
          grainAmount = 0;
    int32_t sides = 9;
    float rotation = 0; // degrees
    float scale = 1;
    uint32_t grainSeed = 0;
    const float* depth = nullptr; // borrowed for the render; null: depth 1 everywhere
    VXRect depthBounds{};
};
bool VXEffectsLensBlurIsNeutral(const VXEffectsLensBlur& s);
int32_t VXEffectsLensBlurReach(const VXEffectsLensBlur& s);
// The aperture as (2R + 1)^2 weights, row by row (R the reach): what the
// blur sums, normalised to 1; for comparing with a plain convolution.
std::vector<float> VXEffectsLensBlurAperture(const VXEffectsLensBlur& s);
VXResult VXEffectsLensBlurRender(VXImageRef input, VXImageRef output, const VXEffectsLensBlur& s,
                                 const VXEffectsRenderOptions& options);

// ---- replace colour ---------------------------------------------------------------------------

// The colours near `source` (encoded RGB) turned toward `dest`: a weight by
// hue (a window of +-10 ... +-60 degrees with `range` 0 ... 1),
// saturation and value; the hue turned by dest - source, saturation and
// value shifted by their differences, all times the weight and `amount`
// (0 ... 1). A grey source matches greys only. Pixels outside the window
// keep every byte.
struct VXEffectsReplaceColor {
    float source[3] = {1, 1, 0}, dest[3] = {0, 1, 0};
    float range = 0.5f, amount = 1;
};
bool VXEffectsReplaceColorIsNeutral(const VXEffectsReplaceColor& s);
// The weight (0 ... 1) a colour gets.
float VXEffectsReplaceColorWeight(const VXEffectsReplaceColor& s, float r, float g, float b);
void VXEffectsReplaceColorApply(const VXEffectsReplaceColor& s, float* r, float* g, float* b, size_t n);

// ---- lens flare and sunshine ----------------------------------------------------------------------

// A flare from a light at (lightX, lightY) and a camera centre at
// (cameraX, cameraY), fractions of the frame (outside 0 ... 1 allowed):
// style 0 a sun spot (a core and `rays` rays), 1 a lens flare (a core
// glow, ghosts on the line from the light through the camera centre and,
// with rings, a halo ring). Sizes follow the frame's short side and
// `effectSize` (0 ... 1); `intensity` (0 ... 1) and `amount1` (0 ... 1: the
// rays' or ghosts' strength) scale it; the flare is screened over the
// photo in linear light. Over the whole photo, `shadowFade` (0 ... 1)
// lifts the shadows to a faded matte (black to about a quarter grey, white
// kept) and `bloom` (0 ... 1) brightens the brightest highlights, in
// linear light, until they look overexposed.
struct VXEffectsLensFlare {
    int32_t style = 0;
    float intensity = 0.5f, effectSize = 0.5f, amount1 = 0.5f, shadowFade = 0, bloom = 0;
    int32_t rays = 12;
    float lightX = 0.3f, lightY = 0.3f, cameraX = 0.5f, cameraY = 0.5f;
    bool rings = true;
    VXRect frame{};
};
bool VXEffectsLensFlareIsNeutral(const VXEffectsLensFlare& s);
// The ghosts' centres in render pixels (lens-flare style).
struct VXEffectsPoint {
    double x = 0, y = 0;
};
std::vector<VXEffectsPoint> VXEffectsLensFlareGhosts(const VXEffectsLensFlare& s);
// The flare's light (linear, 0 ... about 1) at a pixel, before the screen.
void VXEffectsLensFlareLight(const VXEffectsLensFlare& s, int32_t x, int32_t y, float out[3]);
VXResult VXEffectsLensFlareRender(VXImageRef input, VXImageRef output, const VXEffectsLensFlare& s,
                                  const VXEffectsRenderOptions& options);

// Sunshine: a warm lift of the midtones, more colour, a soft screened glow
// of the highlights and raised blacks, all by `amount` (0 ... 1) with
// warmth, saturation, glow and fade (0 ... 1) shaping them.
struct VXEffectsSunshine {
    float amount = 1, warmth = 0.5f, saturation = 0.5f, glow = 0.5f, fade = 0.25f;
    float scale = 1;
};
bool VXEffectsSunshineIsNeutral(const VXEffectsSunshine& s);
int32_t VXEffectsSunshineReach(const VXEffectsSunshine& s);
VXResult VXEffectsSunshineRender(VXImageRef input, VXImageRef output, const VXEffectsSunshine& s,
                                 const VXEffectsRenderOptions& options);

// Portrait enhancer: skin retouching where the photo's colour is near the
// skin colour (its chromaticity; `skinRange` 0 ... 2 widens the selection,
// 0 selects nothing, and the darkest tones are left alone). Blemishes
// (0 ... 1) lifts small spots darker than the skin around them, smoothing
// (0 ... 1) evens the skin's texture while keeping its edges, shine
// (0 ... 1) tones down its bright highlights towards the skin around them.
//
// With a face's places (`face`, in render pixels) the skin retouch leaves
// the eyes and the mouth out, and the eyes and mouth get their own
// retouch there: eye brightness (0 ... 1) lifts the eyes, whitening
// (0 ... 1) clears the bright, pale whites of their colour; teeth whitening
// (0 ... 1) does the same for the pale teeth between the mouth's corners,
// lip vibrance (-1 ... 1) makes the red lips more (or less) colourful. Iris
// detail (0 ... 1) sharpens the middle of each eye, dark circles (0 ... 1)
// lifts the shadow beneath each eye, brow enhance (0 ... 1) darkens and
// deepens the dark hairs above each eye (the brows are not traced: the band
// lies at the eye's width above it), red-eye removal takes the red out of
// the pupils; lip brightness (-1 ... 1) lightens or darkens the lips, lip
// hue (-1 ... 1) turns their colour up to 30 degrees either way. Only the
// eyes placed and a mouth placed are retouched; a closed mouth has no
// teeth to whiten.
//
// The skin's method: 0 a surface blur (smoothing evens the texture, evenness
// 0 ... 1 evens the skin's hue towards the skin around it, red blotches and
// green shadows alike); 1 frequency separation: the tones beneath the skin
// are evened over a wide reach (`radiusLo` 0 ... 1) while its fine texture
// (pores; `radiusHi` 0 ... 1 lets coarser detail count as texture) is laid
// back on top by `texture` (0 none, 0.5 as it was, 1 twice). `amount`
// (0 ... 1) is the strength of the whole skin retouch.
//
// The face section (`faceOn`, needs the face's box): fill light (-1 ... 1)
// lightens or darkens the face alone (an ellipse over the face, less where
// it is not skin); slim face (0 ... 1) draws the cheeks and jaw towards the
// face's middle; each placed eye is enlarged about its centre by its size
// (0 ... 1). The warps are smooth and leave everything beyond their reach
// (about the face's width) as it was.
//
// `showSkin` renders the skin selection instead of the retouch: each pixel
// grey at its skin weight (white where the retouch takes the skin fully,
// black where it leaves the photo alone), the eyes and mouth left out as
// the retouch leaves them. It is a view while the skin's range is adjusted.
struct VXEffectsPortraitFace {
    bool placed = false; // the face's places are set
    float x = 0, y = 0, width = 0, height = 0;
    float leftEye[2] = {0, 0}, rightEye[2] = {0, 0};
    bool leftEyePlaced = false, rightEyePlaced = false;
    float mouthLeft[2] = {0, 0}, mouthRight[2] = {0, 0};
    bool mouthPlaced = false;
    bool mouthClosed = false;
};
struct VXEffectsPortraitEnhancer {
    float blemishes = 0.5f, smoothing = 0.2f, shine = 0, skinRange = 1;
    float skinColor[3] = {192.0f / 255.0f, 100.0f / 255.0f, 57.0f / 255.0f}; // encoded 0 ... 1
    float scale = 1;
    bool skinOn = true; // the skin retouch (off: only the eyes and the mouth)
    VXEffectsPortraitFace face;
    bool eyesOn = false, mouthOn = false;
    float eyeBrightness = 0, eyeWhitening = 0;
    float eyeDetail = 0, darkCircles = 0, browEnhance = 0;
    bool redEyeRemoval = false;
    float teethWhitening = 0, lipVibrance = 0, lipBrightness = 0, lipHue = 0;
    int32_t method = 0;
    float amount = 1, evenness = 0;
    float radiusHi = 0.5f, radiusLo = 0.5f, texture = 0.5f;
    bool faceOn = false;
    float fillLight = 0, slimFace = 0, leftEyeSize = 0, rightEyeSize = 0;
    bool showSkin = false;
};
// Where the face section's warps take a render pixel's colour from (the
// identity beyond their reach, and without a face or its section).
void VXEffectsPortraitWarpSource(const VXEffectsPortraitEnhancer& s, float x, float y, float* sx, float* sy);
// How much of a pixel (render pixels) belongs to the eyes and the mouth of
// the face (0 ... 1): what the skin retouch leaves out.
float VXEffectsPortraitFeatureCover(const VXEffectsPortraitFace& face, float x, float y);
bool VXEffectsPortraitEnhancerIsNeutral(const VXEffectsPortraitEnhancer& s);
int32_t VXEffectsPortraitEnhancerReach(const VXEffectsPortraitEnhancer& s);
// The skin weight (0 ... 1) of one encoded colour.
float VXEffectsPortraitEnhancerSkinWeight(const VXEffectsPortraitEnhancer& s, const float rgb[3]);
VXResult VXEffectsPortraitEnhancerRender(VXImageRef input, VXImageRef output,
                                         const VXEffectsPortraitEnhancer& s,
                                         const VXEffectsRenderOptions& options);
