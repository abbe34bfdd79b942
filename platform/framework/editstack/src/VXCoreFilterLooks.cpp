// The finishing-look filters over the effects layer's looks.

#include "vx/framework/VXCoreFilterLooks.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "VXCoreFilterRegistry.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/effects/VXEffectsCreative.h"
#include "vx/effects/VXEffectsLooks.h"

namespace {

using vxcreative::nonZero;
using vxcreative::readColor;
using vxcreative::readPoint;

// The whole image at the render's scale: the input's bounds.
VXRect frameOf(const VXCoreFilter& f) {
    // Works without an input too, giving an empty rectangle, so the settings can be read for
    // isNeutral before an image is connected.
    if (VXCoreImage* in = f.inputImageAtIndex(0)) return in->bounds();
    return VXRect{};
}

} // namespace

// ---- vignette ---------------------------------------------------------------------------

VXCoreFilterVignette::VXCoreFilterVignette() : VXCoreFilterCreative(QStringLiteral("VXCoreFilterVignette")) {}

namespace {
// Gathers the settings into the struct the effects layer takes. isNeutral and renderCreative both
// go through it, so they judge and draw the same values; a new setting has to be read here to
// count in both. The other looks in this file are built the same way.
VXEffectsVignette vignetteOf(const VXCoreFilterVignette& f) {
    VXEffectsVignette s;
    s.brightness = f.brightness();
    // The second argument is the fallback for a setting that isn't stored. It repeats the default
    // in the table at the end, so the two should be changed together.
    s.midpoint = f.paramFloat("VignetteMidpoint", 0.5f);
    s.feather = f.paramFloat("VignetteFeather", 0.5f);
    s.roundness = f.paramFloat("VignetteRoundness");
    s.highlights = f.paramFloat("VignetteHighlights");
    s.mode = f.blendMode();
    readPoint(f, "VignetteCenter", &s.centerX, &s.centerY);
    // The frame isn't simply the image here: placementFrame is given the image's bounds together
    // with the fit-to-canvas choice and decides which area the vignette is laid out in.
    s.frame = f.placementFrame(frameOf(f), f.fitToCanvas());
    return s;
}
} // namespace

// A neutral filter passes its input on without rendering, so a setting that changes pixels must
// make this false or it would have no effect.
bool VXCoreFilterVignette::isNeutral() const {
    return VXEffectsVignetteIsNeutral(vignetteOf(*this));
}

// The settings are read afresh at each render, so a changed parameter needs no further step to
// take effect.
VXResult VXCoreFilterVignette::renderCreative(VXImageRef input, VXImageRef output,
                                              const VXEffectsRenderOptions& options) {
    return VXEffectsVignetteRender(input, output, vignetteOf(*this), options);
}

// ---- split tone --------------------------------------------------------------------------

VXCoreFilterSplitTone::VXCoreFilterSplitTone()
    : VXCoreFilterCreative(QStringLiteral("VXCoreFilterSplitTone")) {}

namespace {
// Takes the plain base class, as it needs nothing beyond stored parameters; vignetteOf needs its
// own type for brightness(), blendMode() and fitToCanvas().
VXEffectsSplitTone splitToneOf(const VXCoreFilter& f) {
    VXEffectsSplitTone s;
    s.hiliteAmount = f.paramFloat("SplitToneHiliteAmount", 0.5f);
    s.shadowAmount = f.paramFloat("SplitToneShadowAmount", 0.5f);
    s.balance = f.paramFloat("SplitToneBalance", 0.5f);
    readColor(f, "SplitToneHiliteColor", s.hiliteColor);
    readColor(f, "SplitToneShadowColor", s.shadowColor);
    // A style of 0 to 6 is used as it stands. A value outside, such as -1 or 9, means that the
    // style can't be used and the older setting is looked up.
    int32_t style = f.paramInt("SplitToneBlendStyle", kVXEffectsSplitToneClassic);
    // Converted presets carry only the older mode.
    if (style < 0 || style > 6) style = f.paramInt("SplitToneBlendMode", kVXEffectsSplitToneClassic);
    s.style = style;
    return s;
}
} // namespace

// The blend style is part of what is judged, since the whole struct is handed over.
bool VXCoreFilterSplitTone::isNeutral() const {
    return VXEffectsSplitToneIsNeutral(splitToneOf(*this));
}

// This look works on colour values alone, so VXEffectsRenderColorPixels walks the image and passes
// runs of n pixels as separate r, g and b arrays, which are changed in place. Looks that depend on
// position or neighbouring pixels have render functions of their own.
VXResult VXCoreFilterSplitTone::renderCreative(VXImageRef input, VXImageRef output,
                                               const VXEffectsRenderOptions& options) {
    // Read once before the walk: looking parameters up inside the callback would repeat the work
    // for each run of pixels. The callback refers to this local, which stays alive until the walk
    // returns.
    const VXEffectsSplitTone s = splitToneOf(*this);
    return VXEffectsRenderColorPixels(input, output, options, [&](float* r, float* g, float* b, size_t n) {
        VXEffectsSplitToneApply(s, r, g, b, n);
    });
}

// ---- photo filter ----------------------------------------------------------------------------

VXCoreFilterPhoto::VXCoreFilterPhoto() : VXCoreFilterCreative(QStringLiteral("VXCoreFilterPhoto")) {}

// Turns a stored number into one of the types the effects layer knows. A stored 3 is a second
// number for the centre type, and the graduated, two-colour and centre numbers pass through. The
// rest, such as -1 or 99, fall back to solid, so an unknown preset value still draws something
// defined.
int32_t VXCoreFilterPhotoGradientType(int32_t stored) {
    if (stored == 3) return kVXEffectsPhotoCenter;
    if (stored == kVXEffectsPhotoGraduated || stored == kVXEffectsPhotoBiColor ||
        stored == kVXEffectsPhotoCenter)
        return stored;
    return kVXEffectsPhotoSolid;
}

namespace {
// Settings for the solid, graduated and centre types are read together whichever type is chosen,
// so switching the type loses none of them.
VXEffectsPhotoFilter photoOf(const VXCoreFilter& f) {
    VXEffectsPhotoFilter s;
    s.type = VXCoreFilterPhotoGradientType(f.paramInt("PhotoGradientType", 0));
    // A mode out of range goes to the nearest end, 7 becoming 3, whereas an unknown gradient type
    // above becomes solid.
    s.mode = std::clamp(f.paramInt("PhotoBlendMode", 0), 0, 3);
    readColor(f, "PhotoColor1", s.color1);
    readColor(f, "PhotoColor2", s.color2);
    s.amount1 = f.paramFloat("PhotoColor1Amount", 0.5f);
    s.amount2 = f.paramFloat("PhotoColor2Amount", 0.5f);
    s.saturation = f.paramFloat("PhotoSaturationAmount");
    s.polarizer = f.paramFloat("PhotoPolarizeAmount");
    // Stored as a whole number and converted, because the effects layer takes the angle as a
    // float.
    s.placement.angle = float(f.paramInt("PhotoRotationAngle", -90));
    // The fallback of -1 is the low end of the setting's range, not a mark for a missing value.
    s.placement.distance = f.paramFloat("PhotoDistance", -1);
    s.placement.transition = f.paramFloat("PhotoTransitionAmount", 0.5f);
    s.radialSize = f.paramFloat("PhotoRadialSize", 0.5f);
    // One stored transition serves both the straight and the radial gradient. It is copied from
    // the placement, so this line has to come after the one that sets it.
    s.radialTransition = s.placement.transition;
    // Reduced to two values: 0 stays 0, and other numbers, such as 2 or -1, count as 1, the
    // default.
    s.radialDirection = f.paramInt("PhotoRadialDirection", 1) == 0 ? 0 : 1;
    readPoint(f, "PhotoCenter", &s.centerX, &s.centerY);
    // The centre is read as a setting apart from the frame. The frame is the input's bounds at the
    // render's scale, so the same settings can be used for a preview and for the full photo.
    s.frame = frameOf(f);
    return s;
}
} // namespace

// Builds the full struct, frame included, though a filter without an input gives it an empty
// frame.
bool VXCoreFilterPhoto::isNeutral() const {
    return VXEffectsPhotoFilterIsNeutral(photoOf(*this));
}

VXResult VXCoreFilterPhoto::renderCreative(VXImageRef input, VXImageRef output,
                                           const VXEffectsRenderOptions& options) {
    return VXEffectsPhotoFilterRender(input, output, photoOf(*this), options);
}

// ---- vintage -------------------------------------------------------------------------------------

VXCoreFilterVintage::VXCoreFilterVintage() : VXCoreFilterCurveLook(QStringLiteral("VXCoreFilterVintage")) {}

namespace {
// Covers the stored parameters only. The tone curves are members of the filter, out of reach
// through the base class, and are added in renderCreative; isNeutral therefore judges without
// them.
VXEffectsVintage vintageOf(const VXCoreFilter& f) {
    VXEffectsVintage s;
    s.amount = f.paramFloat("VintageAmount", 0.5f);
    s.saturation = f.paramFloat("VintageSaturation");
    s.grainAmount = f.paramFloat("VintageGrainAmount");
    s.grainSize = f.paramFloat("VintageGrainSize", 1);
    // A fixed seed gives the grain the same starting point at each render. With a changing one,
    // redrawing an unchanged photo could show different grain.
    s.grainSeed = 0x7a11u;
    // Tells the effects layer how large this render is against the photo, so that sizes such as
    // the grain's can follow it.
    s.scale = f.scaleFactor();
    return s;
}
} // namespace

// Loaded curves don't enter into this test; the amounts decide alone.
bool VXCoreFilterVintage::isNeutral() const {
    return VXEffectsVintageIsNeutral(vintageOf(*this));
}

VXResult VXCoreFilterVintage::renderCreative(VXImageRef input, VXImageRef output,
                                             const VXEffectsRenderOptions& options) {
    // A copy that can be changed, unlike the temporaries passed by the other looks, because the
    // curves still have to be filled in.
    VXEffectsVintage s = vintageOf(*this);
    // The curves are copied into the struct, so it must have room for these four.
    for (int32_t k = 0; k < 4; ++k)
        s.curves[k] = mCurves[k];
    return VXEffectsVintageRender(input, output, s, options);
}

// ---- noise reduction -------------------------------------------------------------------------------

VXCoreFilterNoiseReduction::VXCoreFilterNoiseReduction()
    : VXCoreFilterCreative(QStringLiteral("VXCoreFilterNoiseReduction")) {}

namespace {
// The three amounts share the fallback 0.2, so a filter with nothing stored already reduces noise
// gently and isn't a blank one.
VXEffectsNoiseReduction noiseOf(const VXCoreFilter& f) {
    VXEffectsNoiseReduction s;
    s.lumaAmount = f.paramFloat("NoiseReductionLumaAmount", 0.2f);
    s.colorAmount = f.paramFloat("NoiseReductionColorAmount", 0.2f);
    s.detailAmount = f.paramFloat("NoiseReductionDetailAmount", 0.2f);
    // Held to 0 to 2 whatever was stored: 5 becomes 2 and -1 becomes 0.
    s.view = std::clamp(f.paramInt("NoiseReductionView", 0), 0, 2);
    s.scale = f.scaleFactor();
    return s;
}
} // namespace

// The view is passed along with the amounts, so the effects layer can take it into account when
// deciding whether there is anything to draw.
bool VXCoreFilterNoiseReduction::isNeutral() const {
    return VXEffectsNoiseReductionIsNeutral(noiseOf(*this));
}

VXResult VXCoreFilterNoiseReduction::renderCreative(VXImageRef input, VXImageRef output,
                                                    const VXEffectsRenderOptions& options) {
    return VXEffectsNoiseReductionRender(input, output, noiseOf(*this), options);
}

// ---- lens blur ----------------------------------------------------------------------------------------

VXCoreFilterLensBlur::VXCoreFilterLensBlur() : VXCoreFilterCreative(QStringLiteral("VXCoreFilterLensBlur")) {}

namespace {
// The depth map is not a parameter and is missing here; renderCreative adds it.
VXEffectsLensBlur lensBlurOf(const VXCoreFilter& f) {
    VXEffectsLensBlur s;
    // The radius is stored as a whole number and blurs in float; the scale below goes with it so
    // that a small preview need not use the full-size radius.
    s.radius = float(f.paramInt("LensBlurRadius", 15));
    s.sides = f.paramInt("LensBlurSides", 9);
    s.curvature = f.paramFloat("LensBlurCurvature");
    s.opticQuality = f.paramFloat("LensBlurOpticQuality");
    s.blooming = f.paramFloat("LensBlurBlooming", 1);
    s.rotation = f.paramFloat("LensBlurRotation");
    s.brightness = f.paramFloat("LensBlurBrightness");
    s.contrast = f.paramFloat("LensBlurContrast");
    s.grainAmount = f.paramFloat("LensBlurGrainAmount");
    // A fixed seed as in the vintage look, but with another value, so the two looks don't start
    // their grain from the same number.
    s.grainSeed = 0x1e45u;
    s.scale = f.scaleFactor();
    return s;
}
} // namespace

// Decided by the parameters alone: setting or clearing a depth map doesn't change the answer.
bool VXCoreFilterLensBlur::isNeutral() const {
    return VXEffectsLensBlurIsNeutral(lensBlurOf(*this));
}

// Takes a map with one float a pixel, row by row over bounds. One that doesn't fit, or a null one,
// clears the map held before, so the blur goes on without depth instead of with an outdated map.
// Passing null is thus the way to remove it.
void VXCoreFilterLensBlur::setDepth(std::shared_ptr<const std::vector<float>> depth, const VXRect& bounds) {
    // The size must match exactly: bounds of 640 x 480 need 307200 floats. The sides are checked
    // to be positive before they are converted, since a negative one would become a huge size_t,
    // and the product is taken in size_t to keep it from overflowing an int.
    const bool fits = depth && bounds.width > 0 && bounds.height > 0 &&
                      depth->size() == size_t(bounds.width) * size_t(bounds.height);
    mDepth = fits ? std::move(depth) : nullptr;
    // Map and bounds change together, so renderCreative needs to test the map alone.
    mDepthBounds = fits ? bounds : VXRect{};
}

VXResult VXCoreFilterLensBlur::renderCreative(VXImageRef input, VXImageRef output,
                                              const VXEffectsRenderOptions& options) {
    VXEffectsLensBlur s = lensBlurOf(*this);
    if (mDepth) {
        // The struct gets a bare pointer into the shared vector. mDepth holds the vector, so the
        // filter must not be given another map while this render runs.
        s.depth = mDepth->data();
        s.depthBounds = mDepthBounds;
    }
    return VXEffectsLensBlurRender(input, output, s, options);
}

// ---- replace colour -------------------------------------------------------------------------------------

VXCoreFilterReplaceColor::VXCoreFilterReplaceColor()
    : VXCoreFilterCreative(QStringLiteral("VXCoreFilterReplaceColor")) {}

namespace {
// Both colours, the range and the amount are needed for the per-pixel step; no frame or scale is
// read, as a pixel's place plays no part.
VXEffectsReplaceColor replaceOf(const VXCoreFilter& f) {
    VXEffectsReplaceColor s;
    readColor(f, "ReplaceColorSourceColor", s.source);
    readColor(f, "ReplaceColorDestColor", s.dest);
    s.range = f.paramFloat("ReplaceColorSourceColorRange", 0.5f);
    s.amount = f.paramFloat("ReplaceColorAmount", 1);
    return s;
}
} // namespace

// The test sees the two colours as well as the amount, so the effects layer can compare source and
// destination.
bool VXCoreFilterReplaceColor::isNeutral() const {
    return VXEffectsReplaceColorIsNeutral(replaceOf(*this));
}

VXResult VXCoreFilterReplaceColor::renderCreative(VXImageRef input, VXImageRef output,
                                                  const VXEffectsRenderOptions& options) {
    // One constant copy serves the whole walk, as in the split tone, and the callback only reads
    // it.
    const VXEffectsReplaceColor s = replaceOf(*this);
    return VXEffectsRenderColorPixels(input, output, options, [&](float* r, float* g, float* b, size_t n) {
        VXEffectsReplaceColorApply(s, r, g, b, n);
    });
}

// ---- lens flare and vibrance ------------------------------------------------------------------------------

VXCoreFilterLensFlare::VXCoreFilterLensFlare()
    : VXCoreFilterCreative(QStringLiteral("VXCoreFilterLensFlare")) {}

namespace {
// The light source and the camera are two separate points, each read into its own pair of fields,
// and the frame tells the effects layer which area they belong to.
VXEffectsLensFlare flareOf(const VXCoreFilter& f) {
    VXEffectsLensFlare s;
    s.style = f.paramInt("LensFlareStyle", 0);
    s.intensity = f.paramFloat("LensFlareIntensity", 0.5f);
    s.effectSize = f.paramFloat("LensFlareEffectSize", 0.5f);
    s.amount1 = f.paramFloat("LensFlareAmount1", 0.5f);
    s.shadowFade = f.paramFloat("LensFlareShadowFadeAmount");
    s.bloom = f.paramFloat("LensFlareBloomAmount");
    // Ray count and style are whole numbers passed on without a clamp here, unlike the modes of
    // the photo filter.
    s.rays = f.paramInt("LensFlareRayCount", 12);
    readPoint(f, "LensFlareLightSource", &s.lightX, &s.lightY);
    readPoint(f, "LensFlareCamera", &s.cameraX, &s.cameraY);
    s.rings = f.paramBool("LensFlareShowRings");
    // Taken from the whole input and not from the part being rendered. A tile that used its own
    // bounds would put the light in a different place from its neighbours.
    s.frame = frameOf(f);
    return s;
}
} // namespace

// Reads the same struct as the render, so the rings switch, the rays and the bloom are included in
// the decision.
bool VXCoreFilterLensFlare::isNeutral() const {
    return VXEffectsLensFlareIsNeutral(flareOf(*this));
}

VXResult VXCoreFilterLensFlare::renderCreative(VXImageRef input, VXImageRef output,
                                               const VXEffectsRenderOptions& options) {
    return VXEffectsLensFlareRender(input, output, flareOf(*this), options);
}

VXCoreFilterVibrance::VXCoreFilterVibrance() : VXCoreFilterCreative(QStringLiteral("VXCoreFilterVibrance")) {}

// There is a single setting, so it is tested directly and no struct is built.
bool VXCoreFilterVibrance::isNeutral() const {
    return !nonZero(paramFloat("VibranceAmount"));
}

// Borrows another effect: the remaining fields of the dynamic contrast keep the values of a newly
// made struct. If those defaults ever changed, this filter would change with them.
VXResult VXCoreFilterVibrance::renderCreative(VXImageRef input, VXImageRef output,
                                              const VXEffectsRenderOptions& options) {
    // Dynamic contrast with its vibrance alone.
    VXEffectsDynamicContrast s;
    s.vibrance = paramFloat("VibranceAmount");
    s.scale = scaleFactor();
    return VXEffectsDynamicContrastRender(input, output, s, options);
}

// ---- sunshine
// ----------------------------------------------------------------------------------------------

VXCoreFilterSunshine::VXCoreFilterSunshine() : VXCoreFilterCreative(QStringLiteral("VXCoreFilterSunshine")) {}

// Shares the settings, test and render of the plain sunshine filter and differs by its registered
// name, under which the table starts SunshineAmount at 0 instead of 1. It can thus be added
// without changing the photo until the amount is raised.
VXCoreFilterSunshineDefaultNone::VXCoreFilterSunshineDefaultNone()
    : VXCoreFilterSunshine(QStringLiteral("VXCoreFilterSunshineDefaultNone")) {}

namespace {
// The fallback amount is 1 for both sunshine filters, so the 0 of the second one comes from its
// table entry and not from here.
VXEffectsSunshine sunshineOf(const VXCoreFilter& f) {
    VXEffectsSunshine s;
    s.amount = f.paramFloat("SunshineAmount", 1);
    s.warmth = f.paramFloat("SunshineWarmth", 0.5f);
    s.saturation = f.paramFloat("SunshineSaturation", 0.5f);
    s.glow = f.paramFloat("SunshineGlow", 0.5f);
    s.fade = f.paramFloat("SunshineFade", 0.25f);
    // Passed for the parts of the look that have a size, so that a reduced render can match the
    // full one.
    s.scale = f.scaleFactor();
    return s;
}
} // namespace

// Goes by the whole struct, so it also serves the variant that starts with an amount of 0.
bool VXCoreFilterSunshine::isNeutral() const {
    return VXEffectsSunshineIsNeutral(sunshineOf(*this));
}

VXResult VXCoreFilterSunshine::renderCreative(VXImageRef input, VXImageRef output,
                                              const VXEffectsRenderOptions& options) {
    return VXEffectsSunshineRender(input, output, sunshineOf(*this), options);
}

// ---- portrait enhancer --------------------------------------------------------------------------

VXCoreFilterPortraitEnhancer::VXCoreFilterPortraitEnhancer()
    : VXCoreFilterCreative(QStringLiteral("VXCoreFilterPortraitEnhancer")) {}

namespace {
// Collects four groups of settings, for skin, eyes, mouth and face shape, from the parameters of
// one filter. The eye, mouth and face filters further down use the same keys but draw nothing, so
// the whole portrait is rendered from this struct in a single pass.
VXEffectsPortraitEnhancer portraitOf(const VXCoreFilter& f) {
    VXEffectsPortraitEnhancer s;
    s.blemishes = f.paramFloat("PortraitEnhancerBlemishes", 0.5f);
    s.smoothing = f.paramFloat("PortraitEnhancerSmoothing", 0.2f);
    s.shine = f.paramFloat("PortraitEnhancerShine");
    s.skinRange = f.paramFloat("PortraitEnhancerSkinRange", 1);
    readColor(f, "PortraitEnhancerSkinColor", s.skinColor);
    s.scale = f.scaleFactor();
    // Each group has a switch of its own with the fallback true, so settings without a stored
    // switch stay in effect.
    s.skinOn = f.paramBool("PortraitEnhancerEnabled", true);
    // A view the bundle lays on its render's filter, never a setting.
    s.showSkin = f.paramBool("PortraitEnhancerShowSkin", false);
    // The face's places are stored in pixels of the photo at 100 %; the
    // render's are at its scale from the image's corner.
    const std::vector<float> box = f.paramFloats("PortraitEnhancerFaceBounds");
    // With fewer than four numbers there is no face: the block is skipped and the face keeps its
    // initial state, while the skin settings still apply.
    if (box.size() >= 4) {
        const VXRect frame = frameOf(f);
        // Zero, negative, infinite and NaN scales are replaced by 1 for placing the face, since
        // they would collapse or scatter its points. The scale in the struct itself is left as it
        // was.
        const float scale = s.scale > 0 && std::isfinite(s.scale) ? s.scale : 1.0f;
        // Converts a stored point into the render's pixels and reports whether there was one. With
        // the frame at x = 10 and a scale of 0.5, a stored 200 lands at 10 + 100 = 110. Without
        // two numbers the output is left untouched and the result is false.
        auto place = [&](const char* key, float out[2]) {
            const std::vector<float> v = f.paramFloats(key);
            if (v.size() < 2) return false;
            out[0] = float(frame.x) + v[0] * scale;
            out[1] = float(frame.y) + v[1] * scale;
            return true;
        };
        VXEffectsPortraitFace& face = s.face;
        // The table's default box is four zeros, which has enough numbers but no size; it counts
        // as no face.
        face.placed = box[2] > 0 && box[3] > 0;
        face.x = float(frame.x) + box[0] * scale;
        face.y = float(frame.y) + box[1] * scale;
        // Lengths are scaled only. Adding the frame's corner, as for the position, would stretch
        // the face by the image's offset.
        face.width = box[2] * scale;
        face.height = box[3] * scale;
        // The switch is needed besides the point because the table's default centre of 0, 0 is a
        // complete point as well. place stands first, so the position is filled in even when the
        // eye is switched off.
        face.leftEyePlaced =
            place("EyeEnhancerLeftCenter", face.leftEye) && f.paramBool("EyeEnhancerLeftEnabled");
        face.rightEyePlaced =
            place("EyeEnhancerRightCenter", face.rightEye) && f.paramBool("EyeEnhancerRightEnabled");
        // The mouth needs both corners and its switch. The tests stop at the first that fails, so
        // without a left corner the right one isn't converted.
        face.mouthPlaced = place("MouthEnhancerLeft", face.mouthLeft) &&
                           place("MouthEnhancerRight", face.mouthRight) &&
                           f.paramBool("MouthEnhancerMouthEnabled");
        // Read only along with a face box, as it describes a placed mouth.
        face.mouthClosed = f.paramBool("MouthEnhancerMouthClosed");
    }
    // From here on the settings don't depend on a face box and are read in either case. The
    // amounts without a second argument leave the fallback to paramFloat.
    s.eyesOn = f.paramBool("EyeEnhancerEnabled", true);
    s.eyeBrightness = f.paramFloat("EyeEnhancerBrightness");
    s.eyeWhitening = f.paramFloat("EyeEnhancerWhitening");
    s.mouthOn = f.paramBool("MouthEnhancerEnabled", true);
    s.teethWhitening = f.paramFloat("MouthEnhancerWhitening");
    s.lipVibrance = f.paramFloat("MouthEnhancerVibrance");
    s.eyeDetail = f.paramFloat("EyeEnhancerDetail");
    s.darkCircles = f.paramFloat("EyeEnhancerDarkCircles");
    s.browEnhance = f.paramFloat("EyeEnhancerBrowEnhance");
    s.redEyeRemoval = f.paramBool("EyeEnhancerRedEyeRemoval");
    s.lipBrightness = f.paramFloat("MouthEnhancerBrightness");
    s.lipHue = f.paramFloat("MouthEnhancerHue");
    s.method = f.paramInt("PortraitEnhancerMethod", 0);
    // The overall amount falls back to 1, so presets without it keep their full strength.
    s.amount = f.paramFloat("PortraitEnhancerAmount", 1);
    s.evenness = f.paramFloat("PortraitEnhancerEvenness");
    s.radiusHi = f.paramFloat("PortraitEnhancerRadiusHi", 0.5f);
    s.radiusLo = f.paramFloat("PortraitEnhancerRadiusLo", 0.5f);
    s.texture = f.paramFloat("PortraitEnhancerTexture", 0.5f);
    // Face shaping has its own switch, separate from whether a face was placed above.
    s.faceOn = f.paramBool("FaceEnhancerEnabled", true);
    s.fillLight = f.paramFloat("FaceEnhancerFillLight");
    s.slimFace = f.paramFloat("FaceEnhancerSlimFace");
    s.leftEyeSize = f.paramFloat("FaceEnhancerLeftEyeSize");
    s.rightEyeSize = f.paramFloat("FaceEnhancerRightEyeSize");
    return s;
}
} // namespace

// The answer covers the four groups together, so a filter with skin settings at zero may still
// have work to do for eyes, mouth or face.
bool VXCoreFilterPortraitEnhancer::isNeutral() const {
    return VXEffectsPortraitEnhancerIsNeutral(portraitOf(*this));
}

// The struct holds the face in the render's pixels, so it has to be built for this render and
// can't be kept for one at another scale.
VXResult VXCoreFilterPortraitEnhancer::renderCreative(VXImageRef input, VXImageRef output,
                                                      const VXEffectsRenderOptions& options) {
    return VXEffectsPortraitEnhancerRender(input, output, portraitOf(*this), options);
}

// Inherits the portrait filter's test and render unchanged. Its table entry lists just the skin
// settings and the face box, so the eye, mouth and face shape values come from the fallbacks in
// portraitOf.
VXCoreFilterSkinEnhancer::VXCoreFilterSkinEnhancer()
    : VXCoreFilterPortraitEnhancer(QStringLiteral("VXCoreFilterSkinEnhancer")) {}

VXResult VXCoreFilterFacePart::renderCreative(VXImageRef, VXImageRef, const VXEffectsRenderOptions&) {
    // Not reached: a neutral filter hands its input on.
    return VX_LOG_EVENT(kVXErrInternal);
}

// Holds settings under the keys that portraitOf reads; the drawing is the portrait filter's work.
VXCoreFilterEyeEnhancer::VXCoreFilterEyeEnhancer()
    : VXCoreFilterFacePart(QStringLiteral("VXCoreFilterEyeEnhancer")) {}

// Sets the centre and its switch together, because portraitOf places the eye only when it finds
// both. The position is in pixels of the photo at 100 %, not of a scaled preview.
void VXCoreFilterEyeEnhancer::setLeftCenter(float x, float y) {
    setParamFloats("EyeEnhancerLeftCenter", {x, y});
    setParamBool("EyeEnhancerLeftEnabled", true);
}

// Independent of the left eye, so one eye can be placed alone, for instance in a profile.
void VXCoreFilterEyeEnhancer::setRightCenter(float x, float y) {
    setParamFloats("EyeEnhancerRightCenter", {x, y});
    setParamBool("EyeEnhancerRightEnabled", true);
}

VXCoreFilterMouthEnhancer::VXCoreFilterMouthEnhancer()
    : VXCoreFilterFacePart(QStringLiteral("VXCoreFilterMouthEnhancer")) {}

// The corners may be set in either order. The first call stores its point, and the switch goes on
// once the other corner has numbers too, since a mouth can't be placed from one corner.
void VXCoreFilterMouthEnhancer::setLeft(float x, float y) {
    setParamFloats("MouthEnhancerLeft", {x, y});
    if (!paramFloats("MouthEnhancerRight").empty()) setParamBool("MouthEnhancerMouthEnabled", true);
}

// The mirror of setLeft: whichever of the two comes second finds the other corner stored and turns
// the mouth on.
void VXCoreFilterMouthEnhancer::setRight(float x, float y) {
    setParamFloats("MouthEnhancerRight", {x, y});
    if (!paramFloats("MouthEnhancerLeft").empty()) setParamBool("MouthEnhancerMouthEnabled", true);
}

// Holds shape and light settings but no positions; the face box is kept under a portrait key.
VXCoreFilterFaceEnhancer::VXCoreFilterFaceEnhancer()
    : VXCoreFilterFacePart(QStringLiteral("VXCoreFilterFaceEnhancer")) {}

// ---- registration ------------------------------------------------------------------------------------

const std::vector<VXCoreFilterBuiltin>& vxCoreFilterLooksBuiltins() {
    using P = VXCoreFilterParamSpec;
    // Shorthand for settings that can go both ways around 0, from -1 to 1; frac below is for
    // amounts from 0 to 1. Both start at 0 unless a default is given.
    auto unit = [](const char* key, double def = 0) { return P{key, "float", {def}, true, -1, 1}; };
    auto frac = [](const char* key, double def = 0) { return P{key, "float", {def}, true, 0, 1}; };
    // Built on the first call and kept from then on. An entry joins the registered name, a
    // function that makes the filter, and its parameters with defaults and ranges. The names must
    // match those in the constructors and the keys those read above, since they are plain strings
    // that the compiler can't compare. Defaults for colours are fractions of 1: the skin colour's
    // 192 / 255 is about 0.75.
    static const std::vector<VXCoreFilterBuiltin> builtins = {
        {QStringLiteral("VXCoreFilterVignette"),
         [] { return new VXCoreFilterVignette(); },
         {unit("VignetteBrightness", -0.5), frac("VignetteMidpoint", 0.5), frac("VignetteFeather", 0.5),
          unit("VignetteRoundness"), frac("VignetteHighlights"),
          P{"VignetteBlendMode", "int", {1}, true, 1, 4}, P{"VignetteFitToCanvas", "bool", {0}},
          P{"VignetteCenter", "floats", {0.5, 0.5}}}},
        {QStringLiteral("VXCoreFilterSplitTone"),
         [] { return new VXCoreFilterSplitTone(); },
         {frac("SplitToneHiliteAmount", 0.5), frac("SplitToneShadowAmount", 0.5),
          frac("SplitToneBalance", 0.5), P{"SplitToneHiliteColor", "vec3", {1.0, 0.78, 0.45}},
          P{"SplitToneShadowColor", "vec3", {0.25, 0.45, 0.75}},
          P{"SplitToneBlendStyle", "int", {6}, true, 0, 6}, P{"SplitToneBlendMode", "int", {6}, true, 0, 6}}},
        {QStringLiteral("VXCoreFilterPhoto"),
         [] { return new VXCoreFilterPhoto(); },
         {P{"PhotoGradientType", "int", {0}, true, 0, 4}, P{"PhotoColor1", "vec3", {0.93, 0.55, 0.13}},
          P{"PhotoColor2", "vec3", {0.2, 0.45, 0.9}}, frac("PhotoColor1Amount", 0.5),
          frac("PhotoColor2Amount", 0.5), unit("PhotoSaturationAmount"), frac("PhotoPolarizeAmount"),
          P{"PhotoBlendMode", "int", {0}, true, 0, 3}, P{"PhotoRotationAngle", "int", {-90}, true, -180, 180},
          unit("PhotoDistance", -1), frac("PhotoTransitionAmount", 0.5), frac("PhotoRadialSize", 0.5),
          P{"PhotoRadialDirection", "int", {1}, true, 0, 1}, P{"PhotoCenter", "floats", {0.5, 0.5}}}},
        {QStringLiteral("VXCoreFilterVintage"),
         [] { return new VXCoreFilterVintage(); },
         {frac("VintageAmount", 0.5), unit("VintageSaturation"), frac("VintageGrainAmount"),
          P{"VintageGrainSize", "float", {1}, true, 0.5, 2}}},
        {QStringLiteral("VXCoreFilterNoiseReduction"),
         [] { return new VXCoreFilterNoiseReduction(); },
         {frac("NoiseReductionLumaAmount", 0.2), frac("NoiseReductionColorAmount", 0.2),
          frac("NoiseReductionDetailAmount", 0.2), P{"NoiseReductionView", "int", {0}, true, 0, 2}}},
        {QStringLiteral("VXCoreFilterLensBlur"),
         [] { return new VXCoreFilterLensBlur(); },
         {P{"LensBlurRadius", "int", {15}, true, 0, 100}, P{"LensBlurSides", "int", {9}, true, 3, 11},
          unit("LensBlurCurvature"), unit("LensBlurOpticQuality"),
          P{"LensBlurBlooming", "float", {1}, true, 0, 10},
          P{"LensBlurRotation", "float", {0}, true, -180, 180}, unit("LensBlurBrightness"),
          unit("LensBlurContrast"), frac("LensBlurGrainAmount")}},
        {QStringLiteral("VXCoreFilterReplaceColor"),
         [] { return new VXCoreFilterReplaceColor(); },
         {P{"ReplaceColorSourceColor", "vec3", {0.9, 0.85, 0.2}},
          P{"ReplaceColorDestColor", "vec3", {0.3, 0.75, 0.2}}, frac("ReplaceColorSourceColorRange", 0.5),
          frac("ReplaceColorAmount", 1)}},
        {QStringLiteral("VXCoreFilterLensFlare"),
         [] { return new VXCoreFilterLensFlare(); },
         {P{"LensFlareStyle", "int", {0}, true, 0, 1}, frac("LensFlareIntensity", 0.5),
          frac("LensFlareEffectSize", 0.5), frac("LensFlareAmount1", 0.5),
          P{"LensFlareRayCount", "int", {12}, true, 0, 100}, P{"LensFlareLightSource", "floats", {0.3, 0.3}},
          P{"LensFlareCamera", "floats", {0.5, 0.5}}, P{"LensFlareShowRings", "bool", {1}},
          frac("LensFlareShadowFadeAmount"), frac("LensFlareBloomAmount")}},
        {QStringLiteral("VXCoreFilterVibrance"),
         [] { return new VXCoreFilterVibrance(); },
         {unit("VibranceAmount")}},
        {QStringLiteral("VXCoreFilterPortraitEnhancer"),
         [] { return new VXCoreFilterPortraitEnhancer(); },
         {frac("PortraitEnhancerBlemishes", 0.5),
          frac("PortraitEnhancerSmoothing", 0.2),
          frac("PortraitEnhancerShine"),
          P{"PortraitEnhancerSkinRange", "float", {1}, true, 0, 2},
          P{"PortraitEnhancerSkinColor", "vec3", {192.0 / 255.0, 100.0 / 255.0, 57.0 / 255.0}},
          P{"PortraitEnhancerEnabled", "bool", {1}},
          P{"EyeEnhancerEnabled", "bool", {1}},
          frac("EyeEnhancerBrightness"),
          frac("EyeEnhancerWhitening"),
          P{"MouthEnhancerEnabled", "bool", {1}},
          frac("EyeEnhancerDetail"),
          frac("EyeEnhancerDarkCircles"),
          frac("EyeEnhancerBrowEnhance"),
          P{"EyeEnhancerRedEyeRemoval", "bool", {0}},
          frac("MouthEnhancerWhitening"),
          unit("MouthEnhancerVibrance"),
          unit("MouthEnhancerBrightness"),
          unit("MouthEnhancerHue"),
          P{"PortraitEnhancerFaceBounds", "floats", {0, 0, 0, 0}},
          P{"EyeEnhancerLeftCenter", "floats", {0, 0}},
          P{"EyeEnhancerRightCenter", "floats", {0, 0}},
          P{"EyeEnhancerLeftEnabled", "bool", {0}},
          P{"EyeEnhancerRightEnabled", "bool", {0}},
          P{"MouthEnhancerLeft", "floats", {0, 0}},
          P{"MouthEnhancerRight", "floats", {0, 0}},
          P{"MouthEnhancerMouthEnabled", "bool", {0}},
          P{"MouthEnhancerMouthClosed", "bool", {0}},
          frac("PortraitEnhancerAmount", 1),
          P{"PortraitEnhancerMethod", "int", {0}, true, 0, 1},
          frac("PortraitEnhancerRadiusHi", 0.5),
          frac("PortraitEnhancerRadiusLo", 0.5),
          frac("PortraitEnhancerTexture", 0.5),
          frac("PortraitEnhancerEvenness"),
          P{"FaceEnhancerEnabled", "bool", {1}},
          unit("FaceEnhancerFillLight"),
          frac("FaceEnhancerSlimFace"),
          frac("FaceEnhancerLeftEyeSize"),
          frac("FaceEnhancerRightEyeSize")}},
        {QStringLiteral("VXCoreFilterSkinEnhancer"),
         [] { return new VXCoreFilterSkinEnhancer(); },
         {frac("PortraitEnhancerBlemishes", 0.5), frac("PortraitEnhancerSmoothing", 0.2),
          frac("PortraitEnhancerShine"), P{"PortraitEnhancerSkinRange", "float", {1}, true, 0, 2},
          P{"PortraitEnhancerSkinColor", "vec3", {192.0 / 255.0, 100.0 / 255.0, 57.0 / 255.0}},
          P{"PortraitEnhancerEnabled", "bool", {1}}, P{"PortraitEnhancerFaceBounds", "floats", {0, 0, 0, 0}},
          frac("PortraitEnhancerAmount", 1), P{"PortraitEnhancerMethod", "int", {0}, true, 0, 1},
          frac("PortraitEnhancerRadiusHi", 0.5), frac("PortraitEnhancerRadiusLo", 0.5),
          frac("PortraitEnhancerTexture", 0.5), frac("PortraitEnhancerEvenness")}},
        {QStringLiteral("VXCoreFilterEyeEnhancer"),
         [] { return new VXCoreFilterEyeEnhancer(); },
         {P{"EyeEnhancerEnabled", "bool", {1}}, frac("EyeEnhancerBrightness"), frac("EyeEnhancerWhitening"),
          frac("EyeEnhancerDetail"), frac("EyeEnhancerDarkCircles"), frac("EyeEnhancerBrowEnhance"),
          P{"EyeEnhancerRedEyeRemoval", "bool", {0}}, P{"EyeEnhancerLeftCenter", "floats", {0, 0}},
          P{"EyeEnhancerRightCenter", "floats", {0, 0}}, P{"EyeEnhancerLeftEnabled", "bool", {0}},
          P{"EyeEnhancerRightEnabled", "bool", {0}}}},
        {QStringLiteral("VXCoreFilterMouthEnhancer"),
         [] { return new VXCoreFilterMouthEnhancer(); },
         {P{"MouthEnhancerEnabled", "bool", {1}}, frac("MouthEnhancerWhitening"),
          unit("MouthEnhancerVibrance"), unit("MouthEnhancerBrightness"), unit("MouthEnhancerHue"),
          P{"MouthEnhancerLeft", "floats", {0, 0}}, P{"MouthEnhancerRight", "floats", {0, 0}},
          P{"MouthEnhancerMouthEnabled", "bool", {0}}, P{"MouthEnhancerMouthClosed", "bool", {0}}}},
        {QStringLiteral("VXCoreFilterFaceEnhancer"),
         [] { return new VXCoreFilterFaceEnhancer(); },
         {P{"FaceEnhancerEnabled", "bool", {1}}, unit("FaceEnhancerFillLight"), frac("FaceEnhancerSlimFace"),
          frac("FaceEnhancerLeftEyeSize"), frac("FaceEnhancerRightEyeSize")}},
        {QStringLiteral("VXCoreFilterSunshine"),
         [] { return new VXCoreFilterSunshine(); },
         {frac("SunshineAmount", 1), frac("SunshineWarmth", 0.5), frac("SunshineSaturation", 0.5),
          frac("SunshineGlow", 0.5), frac("SunshineFade", 0.25)}},
        {QStringLiteral("VXCoreFilterSunshineDefaultNone"),
         [] { return new VXCoreFilterSunshineDefaultNone(); },
         {frac("SunshineAmount", 0), frac("SunshineWarmth", 0.5), frac("SunshineSaturation", 0.5),
          frac("SunshineGlow", 0.5), frac("SunshineFade", 0.25)}},
    };
    // The reference stays valid after the call, as the table is static and constant.
    return builtins;
}
