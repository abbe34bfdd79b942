#pragma once
// The develop group's bundles. The colour-tone bundle: its two stack items
// are the colour-and-tone filter (tone, white balance, saturation) and the
// colour enhancer (vibrance, purity, skin protection). Bundle keys beside
// the items: "AutoTone" (0 manual, 1 automatic, 2 matched to the embedded
// preview), "AutoToneFade" (0 ... 1), "AutoColor", and the raw flag the
// document gives ("IsRaw").

#include <QString>
#include <array>
#include <mutex>

#include "vx/framework/VXCoreFilterDevelop.h"
#include "vx/framework/VXCoreStackBundleCurvesData.h"
#include "vx/framework/VXCoreStackNode.h"

class VXCoreStackBundleColorTone : public VXCoreStackBundle {
public:
    VXCoreStackBundleColorTone();

    VXCoreStackItem* rawStackItem() const;
    VXCoreStackItem* colorStackItem() const;

    // Tone values of the raw item.
    float exposure() const;
    void setExposure(float ev);
    float contrast() const;
    void setContrast(float value);
    float hilites() const;
    void setHilites(float value);
    float midtones() const;
    void setMidtones(float value);
    float shadows() const;
    void setShadows(float value);
    float whites() const;
    void setWhites(float value);
    float blacks() const;
    void setBlacks(float value);

    // Automatic tone: the exposure that brings the input's median to middle
    // grey without clipping more than a thousandth, faded by the fade amount;
    // solved at each render from the input (classical measurements).
    int32_t autoTone() const { return mAutoTone; }
    void setAutoTone(int32_t mode);
    float autoToneFade() const { return mAutoToneFade; }
    void setAutoToneFade(float fade);
    static QString autoToneString(int32_t mode);
    bool autoAdjust() const override { return mAutoTone != 0; }
    void setAutoAdjust(bool on, bool) override { setAutoTone(on ? 1 : 0); }
    // Matching the raw's embedded preview needs one: not offered here.
    bool supportsAiMatch() const { return false; }

    // White balance: the preset index 0 ... 8 (VXWhiteBalancePreset),
    // automatic colour (grey world), a picked grey's gains (custom).
    int32_t whiteBalance() const;
    void setWhiteBalance(int32_t preset);
    bool autoColor() const { return mAutoColor; }
    void setAutoColor(bool on);
    bool customWB() const;
    void setCustomWB(bool on);
    // Stores the gains that make a picked colour grey and selects Custom.
    void setCustomWBGains(const float gains[3]);
    bool supportsKelvin() const { return true; }
    bool useKelvin() const;
    // Switching the unit converts the current values to it.
    void setUseKelvin(bool on);
    float temperature(bool kelvin) const;
    float tint(bool kelvin) const;
    void setTemperature(bool kelvin, float value);
    void setTint(bool kelvin, float value);

    bool isRaw() const { return mIsRaw; }
    void setIsRaw(bool raw) { mIsRaw = raw; }
    bool supportsCameraProfiles() const { return false; }

    VXResult createInfo(IVXCoreStackCreateArchiveDelegate* delegate, CFMutableDictionaryRef info) override;
    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    VXResult reset() override;
    bool operator==(const VXCoreStackBundle& other) const override;

protected:
    ~VXCoreStackBundleColorTone() override = default;
    VXResult renderStackItems(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                              VXCoreImage** outImage) override;
    void readOwnKeys(CFDictionaryRef info);
    float rawValue(const char* key, float fallback = 0) const;
    void setRawValue(const char* key, float value);

    int32_t mAutoTone = 0;
    float mAutoToneFade = 1.0f;
    bool mAutoColor = false;
    bool mIsRaw = false;
};

// The tone enhancer (also the curves bundle): one stack item, the tone
// enhancer filter, and a curve set whose curves the filter applies after
// its tone. A curve being dragged goes to the filter only (updateCurves);
// the curve set changes when the edit is committed (setCurve, then
// updateCurves), so an undo step captures the settings from before the
// drag. Bundle keys: "AutoAdjust" and "CurvesData".
class VXCoreStackBundleToneEnhancer : public VXCoreStackBundle, public VXCoreStackBundleCurvesData {
public:
    VXCoreStackBundleToneEnhancer();
    VXCoreStackItem* toneStackItem() const { return stackItemAtIndex(0); }

    // Hands one curve (copied) to the filter; the curve set is left alone.
    void updateCurves(int32_t type, VXBezierCurve* curve);
    // The same for all four (null: that curve of the set).
    void updateCurves(VXBezierCurve* composite, VXBezierCurve* red, VXBezierCurve* green, VXBezierCurve* blue);
    // Automatic tone: the exposure solved from the input at each render
    // (median to middle grey, at most a thousandth clipped).
    bool autoAdjust() const override { return mAutoAdjust; }
    void setAutoAdjust(bool on, bool apply) override;

    VXResult createInfo(IVXCoreStackCreateArchiveDelegate* delegate, CFMutableDictionaryRef info) override;
    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    VXResult reset() override;
    bool operator==(const VXCoreStackBundle& other) const override;

protected:
    ~VXCoreStackBundleToneEnhancer() override;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item, VXCoreFilter* filter,
                       VXCoreImage* input) override;
    // The filter's curves become the set's.
    void liveFromSet();
    void readOwnKeys(CFDictionaryRef info);

    bool mAutoAdjust = false;
    // What the filter renders with: copies of the curves (a drag's live
    // state) and their tables, read by the render thread under the lock.
    std::mutex mLiveMutex;
    std::array<VXBezierCurve*, 4> mLiveCurves{};
    VXCoreStackCurveTablesRef mLiveTables;
};

// The HDR look: one stack item, the HDR-look filter (an effects bundle).
class VXCoreStackBundleHDRLook : public VXCoreStackBundle {
public:
    VXCoreStackBundleHDRLook();
    VXCoreStackItem* hdrLookStackItem() const { return stackItemAtIndex(0); }

protected:
    ~VXCoreStackBundleHDRLook() override = default;
};

// AI noise reduction: one stack item (its settings kept), never enabled: no
// model ships with this build (PCStackCtrlr::configureDenoiseAI says so).
class VXCoreStackBundleDenoiseAI : public VXCoreStackBundle {
public:
    VXCoreStackBundleDenoiseAI();
    bool isAdjustable() const { return false; }
    void setEnabled(bool on) override;
    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;

protected:
    ~VXCoreStackBundleDenoiseAI() override = default;
};

// The exposure (EV) automatic tone gives an image: its median luminance to
// middle grey, at most a thousandth of the pixels clipped; 0 for an image
// without light. `profile` (may be null) is the image's.
float VXCoreStackAutoToneExposure(VXImageRef image, VXColorProfileRef profile);
