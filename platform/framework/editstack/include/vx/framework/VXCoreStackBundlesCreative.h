#pragma once
// The creative effect bundles of the effects group, over the creative
// filters (VXCoreFilterCreative.h): each holds its filters as stack items,
// so masks, blending, archives, styles and undo treat them like any other
// bundle. An item's enabled state is the bundle's "enable flag" of that
// filter.

#include <vector>

#include "vx/core/VXColor.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXCoreStackBundleCurvesData.h"
#include "vx/framework/VXCoreStackNode.h"

// A bundle of fixed stack items, in order; the items named in `disabled`
// start (and reset) disabled.
class VXCoreStackBundleEffect : public VXCoreStackBundle {
public:
    VXCoreStackBundleEffect(std::initializer_list<const char*> classes,
                            std::initializer_list<const char*> disabled = {});
    VXResult reset() override;

protected:
    ~VXCoreStackBundleEffect() override = default;
    // Enables or disables the item of a class; false when there is none.
    bool setItemEnabled(const char* className, bool on);
    bool isItemEnabled(const char* className) const;
    void setDefaultItemStates();

    std::vector<QString> mDisabledByDefault;
};

// A border picture laid over the photo (VXCoreFilterBorders). With
// "BordersFitToCanvas" the border is stretched over the document's canvas
// (VXCoreStackCtrlr::canvasRect) rather than over the layer, so a layer
// moved on a larger canvas shows the part of the frame over it. Automatic
// fit to canvas ("AutoFitToCanvas", on when new) stays on until the user
// chooses Fit to Canvas by hand.
class VXCoreStackBundleBorders : public VXCoreStackBundleEffect {
public:
    VXCoreStackBundleBorders();
    bool autoFitToCanvas() const { return mAutoFitToCanvas; }
    void setAutoFitToCanvas(bool on) { mAutoFitToCanvas = on; }
    bool followsCanvas() const override { return true; }

protected:
    ~VXCoreStackBundleBorders() override = default;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;
    bool mAutoFitToCanvas = true;
};

// The empty bundle: no items, the input passes through.
class VXCoreStackBundleEmpty : public VXCoreStackBundle {
public:
    VXCoreStackBundleEmpty() = default;

protected:
    ~VXCoreStackBundleEmpty() override = default;
};

// Black and white of the effects group: colour response, lens filter
// (channel mixer), tone and toning, film grain, in that order. The colour
// response is on, the lens filter and the grain off when new. Automatic
// black and white sets the colour responses from the photo (a search on a
// reduced copy that spreads the grey values of its hue classes apart) and
// the blacks and whites from its percentiles, at each render.
class VXCoreStackBundleEffectsBlackAndWhite : public VXCoreStackBundleEffect {
public:
    VXCoreStackBundleEffectsBlackAndWhite();
    VXCoreStackItem* colorResponseStackItem() const { return stackItemAtIndex(0); }
    VXCoreStackItem* channelMixerStackItem() const { return stackItemAtIndex(1); }
    VXCoreStackItem* blackAndWhiteStackItem() const { return stackItemAtIndex(2); }
    VXCoreStackItem* filmGrainStackItem() const { return stackItemAtIndex(3); }
    bool isColorResponseEnabled() const;
    void setColorResponseEnabled(bool on);
    bool isChannelMixerEnabled() const;
    void setChannelMixerEnabled(bool on);
    // Grain is on while its item is on and names a film; on without one
    // names the filter's default film, off names none.
    bool isFilmGrainEnabled() const;
    void setFilmGrainEnabled(bool on);
    // The toner colours back to the filter's defaults.
    void resetHiliteColor();
    void resetShadowColor();
    // The toner of the black-and-white item: its balance and its highlight
    // and shadow amounts (0 ... 1; values outside are clamped, NaN leaves
    // the value as it is) and its two colours (opaque, 0 ... 1 each).
    void getTonerType(float* balance, float* hiliteAmount, float* shadowAmount) const;
    void updateTonerType(float balance, float hiliteAmount, float shadowAmount);
    VXColor tonerHiliteColor() const;
    VXColor tonerShadowColor() const;
    void setTonerHiliteColor(const VXColor& color);
    void setTonerShadowColor(const VXColor& color);
    void resetTonerHiliteColor() { resetHiliteColor(); }
    void resetTonerShadowColor() { resetShadowColor(); }

    // Automatic colour response ("AutoAdjust" in the settings) and
    // automatic tone ("AutoTone"; settings without it take the colour
    // response's flag, as both were one switch before). Switching one on,
    // and loading settings with it on, keeps a snapshot of its item's
    // settings (colour response, black and white) to tell later whether
    // the user has moved that item's values since; off drops it.
    bool autoColorResponse() const { return mAutoAdjust; }
    void setAutoColorResponse(bool on);
    bool autoTone() const { return mAutoTone; }
    void setAutoTone(bool on);
    // The snapshots (borrowed), null when the switch is off.
    CFDictionaryRef autoColorResponseSnapshot() const { return mResponseSnapshot.get(); }
    CFDictionaryRef autoToneSnapshot() const { return mToneSnapshot.get(); }
    // Either switch; setAutoAdjust sets both.
    bool autoAdjust() const override { return mAutoAdjust || mAutoTone; }
    void setAutoAdjust(bool on, bool apply) override;

    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    VXResult reset() override;

protected:
    ~VXCoreStackBundleEffectsBlackAndWhite() override = default;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;
    // After settings were read: an archive without "AutoTone" follows the
    // colour response, and the snapshots follow the switches.
    void settingsRead(CFDictionaryRef info);
    void takeSnapshots();
    void setNoFilm();
    bool mAutoAdjust = false;
    bool mAutoTone = false;
    CFRef<CFDictionaryRef> mResponseSnapshot;
    CFRef<CFDictionaryRef> mToneSnapshot;
};

// The plain black and white: the colour response and the film grain, in
// that order, both on; the grain adds nothing until a film is named (a new
// bundle has none: "FilmGrainName" empty). Automatic ("AutoAdjust") sets the
// colour responses from the photo at each render as the effects black and
// white does. Switching it on, and loading settings with it on, records the
// colour response's settings (autoSettings) so that a later change by hand
// can be told apart; off drops them.
class VXCoreStackBundleBlackAndWhite : public VXCoreStackBundleEffect {
public:
    VXCoreStackBundleBlackAndWhite();
    VXCoreStackItem* colorResponseStackItem() const { return stackItemAtIndex(0); }
    VXCoreStackItem* filmGrainStackItem() const { return stackItemAtIndex(1); }
    bool autoAdjust() const override { return mAutoAdjust; }
    void setAutoAdjust(bool on, bool apply = true) override;
    // The recorded automatic settings (borrowed), null while manual.
    CFDictionaryRef autoSettings() const { return mAutoSnapshot.get(); }

    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    VXResult reset() override;

protected:
    ~VXCoreStackBundleBlackAndWhite() override = default;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;
    void takeSnapshot();
    // A new or reset bundle has no film (the filter's default names one).
    void noFilm();
    bool mAutoAdjust = false;
    CFRef<CFDictionaryRef> mAutoSnapshot;
};

// The blurs: Gaussian, motion, radial, surface and box, of which a new
// bundle has the Gaussian on. The radial centre is a fraction of the
// image's width and height, clamped to it.
class VXCoreStackBundleBlur : public VXCoreStackBundleEffect {
public:
    VXCoreStackBundleBlur();
    bool isGaussianBlurFilterEnabled() const;
    bool isMotionBlurFilterEnabled() const;
    bool isRadialBlurFilterEnabled() const;
    bool isSurfaceBlurFilterEnabled() const;
    bool isBoxBlurFilterEnabled() const;
    void setGaussianBlurFilterEnabled(bool on);
    void setMotionBlurFilterEnabled(bool on);
    void setRadialBlurFilterEnabled(bool on);
    void setSurfaceBlurFilterEnabled(bool on);
    void setBoxBlurFilterEnabled(bool on);
    void setRadialBlurCenterPoint(float x, float y);

protected:
    ~VXCoreStackBundleBlur() override = default;
};

// Colour adjustment: the colour enhancer's nine colour ranges (0 reds ...
// 8), hue, saturation and brightness each -1 ... 1 per range. Indexes
// outside 0 ... 8 are ignored.
class VXCoreStackBundleColorAdjustment : public VXCoreStackBundleEffect {
public:
    VXCoreStackBundleColorAdjustment();
    VXCoreStackItem* colorStackItem() const { return stackItemAtIndex(0); }
    void setHue(int32_t range, float value);
    void setSat(int32_t range, float value);
    void setBrightness(int32_t range, float value);

protected:
    ~VXCoreStackBundleColorAdjustment() override = default;
    void setRanged(const char* key, int32_t range, float value);
};

// The colour enhancer: white balance, automatic colour, saturation,
// vibrance, purity and the nine colour ranges of its one stack item, the
// colour enhancer filter (VXCoreFilterDevelop.h). The white balance is a
// preset (VXWhiteBalancePreset, kept as "WhiteBalance"): As Shot leaves the
// colours (temperature and tint 0), Daylight ... Flash set temperature and
// tint to what adapts from that light to daylight, Custom keeps them, Auto
// is automatic colour. Automatic colour ("AutoAdjust") solves temperature
// and tint from the photo at each render (the mean colour of its mid tones
// made grey); the item keeps the manual ones.
//
// Two snapshots of the item's settings tell whether the user has moved its
// values away from what a preset or automatic colour left: the one the
// current preset produced (null for Auto and Custom) and the one taken when
// automatic colour came on (null while off). Both follow loaded settings.
class VXCoreStackBundleColor : public VXCoreStackBundleEffect {
public:
    VXCoreStackBundleColor();
    VXCoreStackItem* colorStackItem() const { return stackItemAtIndex(0); }
    // The limits of temperature and tint (relative units).
    static constexpr float kTemperatureMin = -4, kTemperatureMax = 4;

    int32_t whiteBalance() const { return mWhiteBalance; }
    // Applies a preset (outside 0 ... 8: ignored). Auto switches automatic
    // colour on; any other leaves it as it is.
    void setWhiteBalance(int32_t preset);
    // The relative temperature and tint of a fixed preset (As Shot and
    // Daylight ... Flash); false for Auto, Custom and unknown ones.
    static bool presetTemperatureAndTint(int32_t preset, float* temperature, float* tint);
    // Switching off leaves the Auto preset for As Shot.
    bool autoAdjust() const override { return mAutoAdjust; }
    void setAutoAdjust(bool on, bool apply) override;
    CFDictionaryRef whiteBalanceSnapshot() const { return mPresetSnapshot.get(); }
    CFDictionaryRef autoSnapshot() const { return mAutoSnapshot.get(); }
    // Whether the item's temperature and tint are still those of a
    // snapshot (false for null): the other colour values are no part of
    // the white balance.
    bool keepsWhiteBalanceOf(CFDictionaryRef snapshot) const;
    // The temperature and tint automatic colour finds for an image
    // (encoded 0 ... 1 samples, three a pixel); false when it has no mid
    // tones to measure.
    static bool solveAutoColor(const std::vector<float>& rgb, float* temperature, float* tint);
    // The temperature and tint to add to the current ones so that a colour
    // picked on the photo as shown (sRGB-encoded, 0 ... 1 each) becomes
    // grey: measured in the stack's working colours, where the filter
    // works. False for a colour without light.
    bool grayPointCorrection(const float srgb[3], float* temperature, float* tint) const;

    VXResult createInfo(IVXCoreStackCreateArchiveDelegate* delegate, CFMutableDictionaryRef info) override;
    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    VXResult reset() override;
    bool operator==(const VXCoreStackBundle& other) const override;

protected:
    ~VXCoreStackBundleColor() override = default;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;
    void readWhiteBalance(CFDictionaryRef info);
    void takeSnapshots();
    int32_t mWhiteBalance = 0;
    bool mAutoAdjust = false;
    CFRef<CFDictionaryRef> mPresetSnapshot;
    CFRef<CFDictionaryRef> mAutoSnapshot;
};

// ---- the finishing looks (VXCoreFilterLooks.h) -------------------------------------

// A bundle whose one filter (stack item 0) keeps colours under keys: read,
// set and reset by key.
class VXCoreStackBundleColorKeys : public VXCoreStackBundleEffect {
public:
    using VXCoreStackBundleEffect::VXCoreStackBundleEffect;

protected:
    ~VXCoreStackBundleColorKeys() override = default;
    VXColor colorOfKey(const char* key) const;
    void setColorOfKey(const char* key, const VXColor& color);
    void resetKey(const char* key);
};

// The vignette. Automatic fit to canvas ("AutoFitToCanvas", on when new):
// the bundle fits the vignette to the canvas until the user chooses. With
// "VignetteFitToCanvas" the vignette lies over the document's canvas
// (VXCoreStackCtrlr::canvasRect) rather than the layer; the laid-over
// pictures below do the same with their Fit to Canvas keys.
class VXCoreStackBundleVignette : public VXCoreStackBundleEffect {
public:
    VXCoreStackBundleVignette();
    bool autoFitToCanvas() const { return mAutoFitToCanvas; }
    void setAutoFitToCanvas(bool on) { mAutoFitToCanvas = on; }
    bool followsCanvas() const override { return true; }

protected:
    ~VXCoreStackBundleVignette() override = default;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;
    bool mAutoFitToCanvas = true;
};

// The lens blur: its mask is the scene's depth (the blur's radius times the
// mask's coverage, a tilt-shift falloff from a gradient), not a mix of the
// sharp and the blurred photo.
class VXCoreStackBundleLensBlur : public VXCoreStackBundleEffect {
public:
    VXCoreStackBundleLensBlur();

protected:
    ~VXCoreStackBundleLensBlur() override = default;
    bool maskIsDepth() const override { return true; }
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;
};

// A texture laid over the photo (the texturizer). Automatic fit to canvas
// ("AutoFitToCanvas", on when new), as the vignette's.
class VXCoreStackBundleTexturizer : public VXCoreStackBundleEffect {
public:
    VXCoreStackBundleTexturizer();
    bool autoFitToCanvas() const { return mAutoFitToCanvas; }
    void setAutoFitToCanvas(bool on) { mAutoFitToCanvas = on; }
    bool followsCanvas() const override { return true; }

protected:
    VXCoreStackBundleTexturizer(std::initializer_list<const char*> classes);
    ~VXCoreStackBundleTexturizer() override = default;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;
    bool mAutoFitToCanvas = true;
};

// A sun flare of the sun-flare extras, with the warm light it brings along
// (a sunshine that does nothing until the user asks for it).
class VXCoreStackBundleSunFlare : public VXCoreStackBundleTexturizer {
public:
    VXCoreStackBundleSunFlare();
    VXCoreStackItem* sunFlareStackItem() const { return stackItemAtIndex(0); }
    VXCoreStackItem* sunshineStackItem() const { return stackItemAtIndex(1); }

protected:
    ~VXCoreStackBundleSunFlare() override = default;
};

// The weather: a weather picture laid over the photo and a fog placed as
// the photo filter's graduated placement (angle in degrees, 0 right and 90
// down; distance -1 "All" ... 1; transition 0 ... 1). Automatic fit to
// canvas as the vignette's.
class VXCoreStackBundleWeather : public VXCoreStackBundleEffect {
public:
    VXCoreStackBundleWeather();
    bool autoFitToCanvas() const { return mAutoFitToCanvas; }
    void setAutoFitToCanvas(bool on) { mAutoFitToCanvas = on; }
    int32_t fogRotation() const;
    float fogDistance() const;
    float fogTransition() const;
    void updatePosition(int32_t rotation, float distance, float transition);
    bool followsCanvas() const override { return true; }

protected:
    ~VXCoreStackBundleWeather() override = default;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;
    bool mAutoFitToCanvas = true;
};

// Split tone: the highlight and shadow colours.
class VXCoreStackBundleSplitTone : public VXCoreStackBundleColorKeys {
public:
    VXCoreStackBundleSplitTone();
    VXColor hiliteColor() const { return colorOfKey("SplitToneHiliteColor"); }
    VXColor shadowColor() const { return colorOfKey("SplitToneShadowColor"); }
    void setHiliteColor(const VXColor& c) { setColorOfKey("SplitToneHiliteColor", c); }
    void setShadowColor(const VXColor& c) { setColorOfKey("SplitToneShadowColor", c); }
    void resetHiliteColor() { resetKey("SplitToneHiliteColor"); }
    void resetShadowColor() { resetKey("SplitToneShadowColor"); }

protected:
    ~VXCoreStackBundleSplitTone() override = default;
};

// The photo filter: its two colours, the type as it renders, and the
// graduated placement (angle in degrees, 0 right and 90 down; distance -1
// ... 1; transition 0 ... 1).
class VXCoreStackBundlePhotoFilter : public VXCoreStackBundleColorKeys {
public:
    VXCoreStackBundlePhotoFilter();
    VXColor color1() const { return colorOfKey("PhotoColor1"); }
    VXColor color2() const { return colorOfKey("PhotoColor2"); }
    void setColor1(const VXColor& c) { setColorOfKey("PhotoColor1", c); }
    void setColor2(const VXColor& c) { setColorOfKey("PhotoColor2", c); }
    void resetColor1() { resetKey("PhotoColor1"); }
    void resetColor2() { resetKey("PhotoColor2"); }
    int32_t getFilterType() const;
    void updatePosition(int32_t angle, float distance, float transition);
    int32_t rotationPosition() const;
    float distancePosition() const;
    float transitionPosition() const;

protected:
    ~VXCoreStackBundlePhotoFilter() override = default;
};

// Noise reduction and its blending options: a blend colour limits it to
// the pixels near that colour (apply type 13).
class VXCoreStackBundleNoiseReduction : public VXCoreStackBundleEffect {
public:
    VXCoreStackBundleNoiseReduction();
    VXCoreStackItem* noiseStackItem() const { return stackItemAtIndex(0); }
    VXCoreStackItem* blendingStackItem() const { return stackItemAtIndex(1); }
    void setBlendApplyColor(const VXColor& color);
    // The views the pane shows while a slider is dragged with Alt held:
    // only the luminance the reduction works on, or only the edges the
    // detail keeps. They are no settings (never stored, no undo step).
    // True when the view changed.
    bool setShowLumaOnly(bool on);
    bool setShowEdgesOnly(bool on);
    int32_t shownView() const { return mView; }

protected:
    ~VXCoreStackBundleNoiseReduction() override = default;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;

private:
    bool showView(int32_t view, bool on);
    int32_t mView = 0;
};

// Skin retouching over the whole photo (the portrait enhancer's skin
// retouch, VXCoreFilterPortraitEnhancer). While the pane adjusts the skin's
// range the render shows the skin selection instead (white where the skin
// is taken, black where the photo is left); the view is no setting (never
// stored, no undo step).
class VXCoreStackBundleSkinRetouching : public VXCoreStackBundleEffect {
public:
    VXCoreStackBundleSkinRetouching();
    // True when the view changed.
    bool setShowSkin(bool on);
    bool showSkin() const { return mShowSkin; }

protected:
    ~VXCoreStackBundleSkinRetouching() override = default;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;

private:
    bool mShowSkin = false;
};

// Replace colour: the target and the replacement colour.
class VXCoreStackBundleReplaceColor : public VXCoreStackBundleColorKeys {
public:
    VXCoreStackBundleReplaceColor();
    VXColor sourceColor() const { return colorOfKey("ReplaceColorSourceColor"); }
    VXColor destColor() const { return colorOfKey("ReplaceColorDestColor"); }
    VXColor defaultDestColor() const;
    void setSourceColor(const VXColor& c) { setColorOfKey("ReplaceColorSourceColor", c); }
    void setDestColor(const VXColor& c) { setColorOfKey("ReplaceColorDestColor", c); }

protected:
    ~VXCoreStackBundleReplaceColor() override = default;
};

// The lens flare with its tint: the flare, a cross-process look (off when
// new) and vibrance. Light source and camera centre are fractions of the
// image (outside 0 ... 1 allowed: a light beyond the frame). The tint's
// colour is a curve set, as the cross-process bundle's (bundle key
// "CurvesData"); while it holds only identities the cross-process item
// renders the curves its own settings hold (converted presets) or its
// built-in look.
class VXCoreStackBundleLensFlare : public VXCoreStackBundleColorKeys, public VXCoreStackBundleCurvesData {
public:
    VXCoreStackBundleLensFlare();
    int32_t getRayCount() const;
    void setRayCount(int32_t rays);
    void resetRayCount();
    int32_t getLensFlareStype() const;
    void setLightSrcCenterPoint(float x, float y);
    void setCameraCenterPoint(float x, float y);
    VXCoreStackItem* tintStackItem() const { return stackItemAtIndex(1); }

    // Hands copies of the four curves to the tint (null: that curve of the
    // set); the set is left alone.
    void updateCurves(VXBezierCurve* composite, VXBezierCurve* red, VXBezierCurve* green,
                      VXBezierCurve* blue);
    std::array<std::vector<float>, 4> liveLevels() const { return mLive.levels(); }

    VXResult createInfo(IVXCoreStackCreateArchiveDelegate* delegate, CFMutableDictionaryRef info) override;
    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    VXResult reset() override;
    bool operator==(const VXCoreStackBundle& other) const override;

protected:
    ~VXCoreStackBundleLensFlare() override = default;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;
    VXCoreStackLiveCurves mLive;
};
