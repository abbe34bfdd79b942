#pragma once
// The develop group's bundles. The colour-tone bundle: its two stack items
// are the colour-and-tone filter (tone, white balance, saturation) and the
// colour enhancer (vibrance, purity, skin protection). Bundle keys beside
// the items: "AutoTone" (0 manual, 1 automatic, 2 matched to the embedded
// preview), "AutoToneFade" (0 ... 1), "AutoColor", and the raw flag the
// document gives ("IsRaw").

#include <QString>

#include "vx/framework/VXCoreFilterDevelop.h"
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
