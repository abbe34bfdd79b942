#pragma once
// The creative effect bundles of the effects group, over the creative
// filters (VXCoreFilterCreative.h): each holds its filters as stack items,
// so masks, blending, archives, styles and undo treat them like any other
// bundle. An item's enabled state is the bundle's "enable flag" of that
// filter.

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
    bool isFilmGrainEnabled() const;
    void setFilmGrainEnabled(bool on);
    // The toner colours back to the filter's defaults.
    void resetHiliteColor();
    void resetShadowColor();

    bool autoAdjust() const override { return mAutoAdjust; }
    void setAutoAdjust(bool on, bool apply) override;
    VXResult createInfo(IVXCoreStackCreateArchiveDelegate* delegate, CFMutableDictionaryRef info) override;
    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    VXResult reset() override;
    bool operator==(const VXCoreStackBundle& other) const override;

protected:
    ~VXCoreStackBundleEffectsBlackAndWhite() override = default;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;
    bool mAutoAdjust = false;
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
