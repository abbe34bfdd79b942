#pragma once
// The finishing-look filters over vx/effects/VXEffectsLooks.h, each on its
// own keys (ranges in its description; NaN and values outside them are
// clamped at render); neutral keys pass the input through untouched.
// Positions are fractions of the image.
//
//   VXCoreFilterVignette: "VignetteBrightness" -1 ... 1 (-0.5),
//     "VignetteMidpoint" (size) and "VignetteFeather" (0.5), "VignetteRoundness"
//     -1 rectangle ... 1 circle, "VignetteHighlights", "VignetteBlendMode" 1
//     Normal, 2 Soft, 3 Subtle, 4 Priority, "VignetteCenter" (0.5, 0.5),
//     "VignetteFitToCanvas" (kept: the canvas is the layer here).
//   VXCoreFilterSplitTone: "SplitToneHiliteAmount", "SplitToneShadowAmount",
//     "SplitToneBalance" (0.5), "SplitToneHiliteColor", "SplitToneShadowColor",
//     "SplitToneBlendStyle" 0 ... 6 (Normal, Color, Lighten, Darken,
//     Multiply, Screen, Classic); "SplitToneBlendMode" of converted presets
//     is read only when the style is not a valid one.
//   VXCoreFilterPhoto: "PhotoGradientType" 0 solid, 1 graduated, 2 two
//     colours, 4 centre (3 is read as 4), "PhotoColor1", "PhotoColor2",
//     "PhotoColor1Amount", "PhotoColor2Amount" (0.5), "PhotoSaturationAmount"
//     -1 ... 1, "PhotoPolarizeAmount", "PhotoBlendMode" 0 Strong, 1 Subtle,
//     2 Clean Highlights, 3 Clean Shadows; the placement "PhotoRotationAngle"
//     -180 ... 180 (-90), "PhotoDistance" -1 ("All") ... 1,
//     "PhotoTransitionAmount" (0.5); the centre "PhotoRadialSize" (0.5),
//     "PhotoRadialDirection" 1 centre, 0 edges, "PhotoCenter".
//   VXCoreFilterVintage: "VintageAmount" (0.5), "VintageSaturation" -1 ... 1,
//     "VintageGrainAmount", "VintageGrainSize" 0.5 ... 2 (1); the colour
//     look: the curves its bundle hands it, else the built-in one.
//   VXCoreFilterNoiseReduction: "NoiseReductionLumaAmount",
//     "NoiseReductionColorAmount", "NoiseReductionDetailAmount" (0.2),
//     "NoiseReductionView" 0 the photo, 1 the luminance, 2 the edges.
//   VXCoreFilterLensBlur: "LensBlurRadius" 0 ... 100 (15), "LensBlurSides" 3
//     ... 11 (9), "LensBlurCurvature" -1 blades ... 1 round,
//     "LensBlurOpticQuality" -1 rims ... 1 creamy, "LensBlurBlooming" 0 ... 10
//     (1), "LensBlurRotation" degrees, "LensBlurBrightness",
//     "LensBlurContrast" -1 ... 1, "LensBlurGrainAmount".
//   VXCoreFilterReplaceColor: "ReplaceColorSourceColor" and
//     "ReplaceColorDestColor" (RGB), "ReplaceColorSourceColorRange" (0.5),
//     "ReplaceColorAmount" (1).
//   VXCoreFilterLensFlare: "LensFlareStyle" 0 sun spot, 1 lens flare,
//     "LensFlareIntensity", "LensFlareEffectSize", "LensFlareAmount1" (0.5),
//     "LensFlareRayCount" 0 ... 100 (12), "LensFlareLightSource" and
//     "LensFlareCamera" (fractions of the image, outside 0 ... 1 allowed),
//     "LensFlareShowRings" (on), "LensFlareShadowFadeAmount",
//     "LensFlareBloomAmount".
//   VXCoreFilterVibrance: "VibranceAmount" -1 ... 1: more colour where
//     there is little.
//   VXCoreFilterSunshine: "SunshineAmount" (1), "SunshineWarmth",
//     "SunshineSaturation", "SunshineGlow" (0.5), "SunshineFade" (0.25).
//   VXCoreFilterSunshineDefaultNone: the same keys with "SunshineAmount" 0,
//     the light a sun flare brings along (none until the user asks).
//   VXCoreFilterPortraitEnhancer: skin retouching over the skin colour
//     "PortraitEnhancerSkinColor" (RGB; 192, 100, 57) within
//     "PortraitEnhancerSkinRange" 0 ... 2 (1): "PortraitEnhancerBlemishes"
//     (0.5), "PortraitEnhancerSmoothing" (0.2), "PortraitEnhancerShine",
//     switched by "PortraitEnhancerEnabled" (on). A face's places, in
//     pixels of the photo at 100 %: "PortraitEnhancerFaceBounds" (x, y,
//     width, height), "EyeEnhancerLeftCenter", "EyeEnhancerRightCenter"
//     (x, y) with "EyeEnhancerLeftEnabled"/"...RightEnabled" (placed),
//     "MouthEnhancerLeft", "MouthEnhancerRight" (the corners) with
//     "MouthEnhancerMouthEnabled"; with them the skin retouch leaves the
//     eyes and the mouth out, and "EyeEnhancerEnabled" (on) with
//     "EyeEnhancerBrightness", "EyeEnhancerWhitening" (0 ... 1) and
//     "MouthEnhancerEnabled" (on) with "MouthEnhancerWhitening" (the teeth,
//     0 ... 1), "MouthEnhancerVibrance" (the lips, -1 ... 1) retouch them
//     ("MouthEnhancerMouthClosed": no teeth to whiten). The skin's
//     "PortraitEnhancerAmount" (1), "PortraitEnhancerMethod" (0 surface
//     blur with "PortraitEnhancerEvenness"; 1 frequency separation with
//     "PortraitEnhancerRadiusHi", "...RadiusLo", "...Texture", 0.5 each).
//     The face: "FaceEnhancerEnabled" (on), "FaceEnhancerFillLight"
//     (-1 ... 1), "FaceEnhancerSlimFace", "FaceEnhancerLeftEyeSize",
//     "FaceEnhancerRightEyeSize" (0 ... 1; an eye's size needs it placed).
//     "PortraitEnhancerShowSkin" (off; laid on a render's filter by its
//     bundle, never stored) renders the skin selection in grey instead.

#include <memory>
#include <vector>

#include "vx/framework/VXCoreFilterCreative.h"

VX_CREATIVE_FILTER(VXCoreFilterSplitTone)
class VXCoreFilterPhoto : public VXCoreFilterCreative {
public:
    VXCoreFilterPhoto();
    bool isNeutral() const override;
    // A gradient type as older presets give it (3 their radial): stored
    // as it renders (VXCoreFilterPhotoGradientType).
    void setGradientType(int32_t type);

protected:
    VXResult renderCreative(VXImageRef input, VXImageRef output,
                            const VXEffectsRenderOptions& options) override;
};
class VXCoreFilterVintage : public VXCoreFilterCurveLook {
public:
    VXCoreFilterVintage();
    bool isNeutral() const override;

protected:
    VXResult renderCreative(VXImageRef input, VXImageRef output,
                            const VXEffectsRenderOptions& options) override;
};
VX_CREATIVE_FILTER(VXCoreFilterNoiseReduction)
// The lens blur; its bundle may hand it a depth map (its mask's coverage)
// that sets the blur's radius pixel by pixel.
class VXCoreFilterLensBlur : public VXCoreFilterCreative {
public:
    VXCoreFilterLensBlur();
    bool isNeutral() const override;
    // One value (0 ... 1) per pixel of `bounds` (the input's coordinates),
    // row by row; null blurs everywhere by the full radius.
    void setDepth(std::shared_ptr<const std::vector<float>> depth, const VXRect& bounds);

protected:
    VXResult renderCreative(VXImageRef input, VXImageRef output,
                            const VXEffectsRenderOptions& options) override;

private:
    std::shared_ptr<const std::vector<float>> mDepth;
    VXRect mDepthBounds{};
};
VX_CREATIVE_FILTER(VXCoreFilterReplaceColor)
class VXCoreFilterLensFlare : public VXCoreFilterCreative {
public:
    VXCoreFilterLensFlare();
    bool isNeutral() const override;
    // The flare's size and its first amount as older presets give them
    // (0 ... 100), stored as fractions.
    void setEffectSize(float value);
    void setAmount1(float value);

protected:
    VXResult renderCreative(VXImageRef input, VXImageRef output,
                            const VXEffectsRenderOptions& options) override;
};
VX_CREATIVE_FILTER(VXCoreFilterVibrance)
class VXCoreFilterPortraitEnhancer : public VXCoreFilterCreative {
public:
    VXCoreFilterPortraitEnhancer();
    bool isNeutral() const override;

protected:
    explicit VXCoreFilterPortraitEnhancer(const QString& className) : VXCoreFilterCreative(className) {}
    VXResult renderCreative(VXImageRef input, VXImageRef output,
                            const VXEffectsRenderOptions& options) override;
};

// The four items of a face's retouch (VXCoreStackBundlePortrait), each
// holding its section's parameters of the list above: the skin
// ("PortraitEnhancer..." and the face's rectangle), the eyes
// ("EyeEnhancer..."), the mouth ("MouthEnhancer...") and the face
// ("FaceEnhancer..."). The skin enhancer renders the whole retouch, with
// the other three items' parameters handed to it by the bundle; the other
// three change no pixel themselves.
class VXCoreFilterSkinEnhancer : public VXCoreFilterPortraitEnhancer {
public:
    VXCoreFilterSkinEnhancer();
    bool enabled() const { return paramBool("PortraitEnhancerEnabled", true); }
    int32_t method() const { return paramInt("PortraitEnhancerMethod", 0); }
};

// The parts of a face's retouch that render nothing on their own.
class VXCoreFilterFacePart : public VXCoreFilterCreative {
public:
    bool isNeutral() const override { return true; }

protected:
    explicit VXCoreFilterFacePart(const QString& className) : VXCoreFilterCreative(className) {}
    VXResult renderCreative(VXImageRef input, VXImageRef output,
                            const VXEffectsRenderOptions& options) override;
};

class VXCoreFilterEyeEnhancer : public VXCoreFilterFacePart {
public:
    VXCoreFilterEyeEnhancer();
    bool enabled() const { return paramBool("EyeEnhancerEnabled", true); }
    bool leftEnabled() const { return paramBool("EyeEnhancerLeftEnabled"); }
    bool rightEnabled() const { return paramBool("EyeEnhancerRightEnabled"); }
    // An eye's centre in pixels of the photo at 100 %; placing it enables it.
    void setLeftCenter(float x, float y);
    void setRightCenter(float x, float y);
};

class VXCoreFilterMouthEnhancer : public VXCoreFilterFacePart {
public:
    VXCoreFilterMouthEnhancer();
    bool enabled() const { return paramBool("MouthEnhancerEnabled", true); }
    bool mouthClosed() const { return paramBool("MouthEnhancerMouthClosed"); }
    // The mouth's corners in pixels of the photo at 100 %; placing both
    // places the mouth.
    void setLeft(float x, float y);
    void setRight(float x, float y);
};

class VXCoreFilterFaceEnhancer : public VXCoreFilterFacePart {
public:
    VXCoreFilterFaceEnhancer();
    bool enabled() const { return paramBool("FaceEnhancerEnabled", true); }
};

class VXCoreFilterVignette : public VXCoreFilterCreative {
public:
    VXCoreFilterVignette();
    bool isNeutral() const override;
    float brightness() const { return paramFloat("VignetteBrightness", -0.5f); }
    int32_t blendMode() const { return paramInt("VignetteBlendMode", 1); }
    bool fitToCanvas() const { return paramBool("VignetteFitToCanvas"); }

protected:
    VXResult renderCreative(VXImageRef input, VXImageRef output,
                            const VXEffectsRenderOptions& options) override;
};

class VXCoreFilterSunshine : public VXCoreFilterCreative {
public:
    VXCoreFilterSunshine();
    bool isNeutral() const override;

protected:
    explicit VXCoreFilterSunshine(const QString& className) : VXCoreFilterCreative(className) {}
    VXResult renderCreative(VXImageRef input, VXImageRef output,
                            const VXEffectsRenderOptions& options) override;
};

class VXCoreFilterSunshineDefaultNone : public VXCoreFilterSunshine {
public:
    VXCoreFilterSunshineDefaultNone();
};

// The photo filter's stored gradient type as it renders (3, the radial of
// converted presets, is the centre type 4; unknown values are solid).
int32_t VXCoreFilterPhotoGradientType(int32_t stored);
