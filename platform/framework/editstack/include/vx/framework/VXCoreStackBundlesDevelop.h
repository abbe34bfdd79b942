#pragma once
// The develop group's bundles. The colour-tone bundle: its two stack items
// are the colour-and-tone filter (tone, white balance, saturation; lens
// corrections: the database's for the photo's lens, and the manual
// "RAWDecodeDistortionKey", "RAWDecodeVignetteKey" with
// "RAWDecodeVignetteMidPointKey", -1 ... 1; defringe "RAWDecodeDefringePurpleKey",
// "RAWDecodeDefringeGreenKey", 0 ... 1) and the colour enhancer
// (vibrance, purity, skin protection). Bundle keys beside
// the items: "AutoTone" (0 manual, 1 automatic, 2 matched to the embedded
// preview), "AutoToneFade" (0 ... 1), "AutoColor", and the raw flag the
// document gives ("IsRaw").

#include <QPointF>
#include <QString>
#include <array>
#include <mutex>

#include "vx/effects/VXEffectsDenoise.h"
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
    // grey without clipping more than a thousandth (mode 1), or the tone
    // values that follow the embedded picture's tones (mode 2), faded by the
    // fade amount and added to the sliders'; solved at each render from the
    // input (classical measurements).
    int32_t autoTone() const { return mAutoTone; }
    void setAutoTone(int32_t mode);
    float autoToneFade() const { return mAutoToneFade; }
    void setAutoToneFade(float fade);
    static QString autoToneString(int32_t mode);
    bool autoAdjust() const override { return mAutoTone != 0; }
    void setAutoAdjust(bool on, bool) override { setAutoTone(on ? 1 : 0); }
    // Matching the tone to a raw's embedded picture needs the stack to hold
    // one (PCStackCtrlr::matchPreview); without it the matched mode renders
    // as the automatic one.
    bool supportsAiMatch() const;
    // Whether the settings follow a match reference (the embedded picture):
    // automatic tone in its matched mode. A render without the reference
    // needs no embedded picture read.
    bool useMatchRef() const { return mAutoTone == 2; }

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
    // The light the photo's pixels are balanced for: a raw photo's as-shot
    // light (the stack's, else the one the settings were made against and
    // keep as "AsShotKelvin" and "AsShotTint", so renders that see only the
    // settings and pixels balance alike), else daylight (what As Shot shows
    // in Kelvin).
    void referenceWhite(float* kelvin, float* tint) const;
    bool useKelvin() const;
    // Switching the unit converts the current values to it.
    void setUseKelvin(bool on);
    float temperature(bool kelvin) const;
    float tint(bool kelvin) const;
    void setTemperature(bool kelvin, float value);
    void setTint(bool kelvin, float value);

    // A raw photo's bundle: the stored flag, or a stack whose photo brought
    // its camera's as-shot light.
    bool isRaw() const;
    void setIsRaw(bool raw) { mIsRaw = raw; }
    // Camera profiles (VXCoreFilterRAWDecodeStage2's): offered for every
    // photo with a colour-and-tone item; an empty name is the standard one.
    bool supportsCameraProfiles() const { return rawStackItem() != nullptr; }
    QString cameraProfile() const;
    void setCameraProfile(const QString& name);

    // The Details pane's views while a slider moves with Alt held: the
    // luminance, the colour or the sharpening's edges instead of the photo
    // (one at a time; not stored). Each answers whether the view changed.
    bool setShowLumaOnly(bool on);
    bool setShowChromaOnly(bool on);
    bool setShowEdgesOnly(bool on);
    // VXEffectsDevelopSettings' kDetailView*.
    int32_t shownDetailView() const { return mDetailView; }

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
    // The lens corrections before the tone: the database's for the lens
    // the stack's photo names (when the stack corrects lenses), then the
    // raw item's manual distortion, vignette and defringe (its reach at the
    // render `scale`). `out` gets the input itself when nothing applies.
    VXResult correctLens(VXCoreImage* input, VXColorProfileRef profile, float scale,
                         VXCoreImageOwner* out) const;
    float rawValue(const char* key, float fallback = 0) const;
    void setRawValue(const char* key, float value);

    // Keeps the stack's as-shot light for the archive.
    void keepAsShotWhite();

    int32_t mAutoTone = 0;
    float mAutoToneFade = 1.0f;
    bool mAutoColor = false;
    bool mIsRaw = false;
    float mAsShotKelvin = 0, mAsShotTint = 0; // 0 Kelvin: none kept
    int32_t mDetailView = 0;

private:
    bool showDetailView(int32_t view, bool on);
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
    void updateCurves(VXBezierCurve* composite, VXBezierCurve* red, VXBezierCurve* green,
                      VXBezierCurve* blue);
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
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;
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

struct VXEffectsHomography;

// Lens correction of the develop group: one stack item, a colour-and-tone
// filter whose lens keys it uses ("RAWDecodeDistortionKey",
// "RAWDecodeVignetteKey", "RAWDecodeVignetteMidPointKey" -1 ... 1; the
// defringe keys are kept but do not render yet). It corrects the lens the
// stack's photo names (its EXIF), or the lens profile chosen with
// setLensData (a lens maker and model of the lens database); while it is in
// the stack the colour-tone bundle leaves the lens alone. Bundle keys:
// "LensCameraMake", "LensCameraModel", "LensMaker", "LensModel", the
// automatic profile's "AutoLens..." names and "AutoLensData" (focal length,
// f-number, crop factor).
class VXCoreStackBundleChildLensCorrection : public VXCoreStackBundle {
public:
    VXCoreStackBundleChildLensCorrection();
    VXCoreStackItem* lensStackItem() const { return stackItemAtIndex(0); }
    QString cameraMake() const { return mCameraMake; }
    QString cameraModel() const { return mCameraModel; }
    QString lensMaker() const { return mLensMaker; }
    QString lensModel() const { return mLensModel; }
    void setLensData(const QString& cameraMake, const QString& cameraModel, const QString& lensMaker,
                     const QString& lensModel);
    void saveAutoSettings(const QString& cameraMake, const QString& cameraModel, const QString& lensMaker,
                          const QString& lensModel, float focalLength, float fNumber, float cropFactor);
    bool hasManualSettings() const;

    VXResult createInfo(IVXCoreStackCreateArchiveDelegate* delegate, CFMutableDictionaryRef info) override;
    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    VXResult reset() override;
    bool operator==(const VXCoreStackBundle& other) const override;

protected:
    ~VXCoreStackBundleChildLensCorrection() override = default;
    VXResult renderStackItems(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                              VXCoreImage** outImage) override;
    void readOwnKeys(CFDictionaryRef info);

    QString mCameraMake, mCameraModel, mLensMaker, mLensModel;
    std::array<QString, 4> mAuto;
    std::array<float, 3> mAutoNumbers{};
};

// Geometry of the photo (the develop group's transform): stack items the
// perspective filter ("PerspectiveTransformVerticalAmount", "...Horizontal
// Amount" -1 ... 1: a positive vertical amount widens the top, a positive
// horizontal one the left side) and the rotation filter ("RotationAngle"
// -45 ... 45 degrees, positive clockwise as shown); the bundle's own scale
// (0 ... 100: 1x to 2x), aspect (x, y, each at least 1), shift and rise
// (-0.5 ... 0.5 of the width and height; rise moves the photo up) and
// keystone corners (at 100 %; the quadrilateral that becomes the whole
// rectangle). All of it makes one homography about the photo's centre,
// resampled once (bicubic) in the input's extent; uncovered pixels are transparent, black without
// transparency. Corners that do not make a convex quadrilateral mean no
// keystone. Bundle keys: "TransformScale", "TransformAspect" (two
// numbers), "TransformShiftRise" (two numbers), "KeystoneCorners" (eight
// numbers, top-left, top-right, bottom-right, bottom-left), "KeystoneDefined".
class VXCoreStackBundleTransform : public VXCoreStackBundle {
public:
    VXCoreStackBundleTransform();
    VXCoreStackItem* perspectiveStackItem() const { return stackItemAtIndex(0); }
    VXCoreStackItem* rotationStackItem() const { return stackItemAtIndex(1); }

    int32_t getScale() const { return mScale; }
    void setScale(int32_t scale);
    void resetScale() { setScale(0); }
    QPointF aspectScale() const { return QPointF(mAspectX, mAspectY); }
    void setAspectScale(float x, float y);
    QPointF shiftRiseAmount() const { return QPointF(mShift, mRise); }
    void setShiftRiseAmount(float shift, float rise);
    bool isKeystoneDefined() const { return mKeystone; }
    QPointF topLeft() const { return mCorners[0]; }
    QPointF topRight() const { return mCorners[1]; }
    QPointF bottomRight() const { return mCorners[2]; }
    QPointF bottomLeft() const { return mCorners[3]; }
    // Corners in the order top-left, top-right, bottom-right, bottom-left.
    void setKeystoneCorners(QPointF topLeft, QPointF topRight, QPointF bottomRight, QPointF bottomLeft);
    void resetKeystoneCorners();
    // Every setting neutral: the photo passes through.
    bool isNeutral() const;

    // The map from input to output coordinates for an input extent at
    // `scale` (lengths at 100 % times the scale); false when it cannot be
    // made (then nothing is transformed).
    bool homography(const VXRectF& extent, float scale, VXEffectsHomography* forward) const;
    // A point at 100 % through the transform and back (the stack's image
    // rectangle at 100 % as the extent).
    QPointF mapPoint(QPointF point) const;
    QPointF mapPointBackward(QPointF point) const;

    VXResult createInfo(IVXCoreStackCreateArchiveDelegate* delegate, CFMutableDictionaryRef info) override;
    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    VXResult reset() override;
    bool operator==(const VXCoreStackBundle& other) const override;

protected:
    ~VXCoreStackBundleTransform() override = default;
    VXResult renderStackItems(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                              VXCoreImage** outImage) override;
    void readOwnKeys(CFDictionaryRef info);
    VXRectF extentAt100() const;

    int32_t mScale = 0;
    float mAspectX = 1, mAspectY = 1;
    float mShift = 0, mRise = 0;
    bool mKeystone = false;
    std::array<QPointF, 4> mCorners{};
};

// The HDR look: one stack item, the HDR-look filter (an effects bundle).
class VXCoreStackBundleHDRLook : public VXCoreStackBundle {
public:
    VXCoreStackBundleHDRLook();
    VXCoreStackItem* hdrLookStackItem() const { return stackItemAtIndex(0); }

protected:
    ~VXCoreStackBundleHDRLook() override = default;
};

// AI noise reduction: one stack item, VXCoreFilterDenoiseAI, whose amounts
// ("LumaAmount", "ColorAmount", "DetailAmount", "SharpenAmount",
// "SharpenDetail" 0 ... 1, "SharpenThreshold" 0 ... 100) finish the
// analysis of the photo's own pixels (VXEffectsDenoise.h). The edit stack
// works it into the pixels its renders start from, ahead of every bundle
// (PCStackCtrlr::createRenderPixels); the analysis is made once per photo
// (PCStackCtrlr::configureDenoiseAI, or the first render that needs it) and
// a change of the amounts only blends again. Off until the user turns it on.
//
// Automatic luminance ("AutoLuma", archived with the bundle) makes the
// luminance amount the one the measured noise asks for. While adjustable
// (the details pane's adjust session, not archived) the amounts change
// freely and retouching is not shown.
class VXCoreStackBundleDenoiseAI : public VXCoreStackBundle {
public:
    // The product name of the method: the button's text and the name in
    // the undo history.
    static constexpr const char* kProductName = "Hushel AI";

    VXCoreStackBundleDenoiseAI();
    VXCoreStackItem* denoiseStackItem() const { return stackItemAtIndex(0); }
    bool isAdjustable() const { return mAdjustable && enabled(); }
    void setAdjustable(bool on) { mAdjustable = on; }
    float lumaAmount() const;
    void setLumaAmount(float amount);
    bool autoLuma() const { return mAutoLuma; }
    // On: the luminance amount becomes the one the analysis of the stack's
    // pixels asks for (when there is one).
    void setAutoLuma(bool on);
    // The amounts as the finish takes them.
    VXEffectsDenoiseSettings settings() const;
    // Text naming the settings that make the finished pixels.
    QString settingsKey() const;

    VXResult reset() override;

protected:
    ~VXCoreStackBundleDenoiseAI() override = default;
    // The bundle's item adds nothing where it stands: its work is in the
    // pixels the stack starts from.
    VXResult renderStackItems(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                              VXCoreImage** outImage) override;

private:
    bool mAutoLuma = true;
    bool mAdjustable = false;
};

// The analyses of the photos whose AI noise reduction is on, kept for the
// last two pixel images (by image identity): a stack copied for a save or
// an export finds the one its edit stack made. Any thread.
VXEffectsDenoiseAnalysisRef VXCoreStackDenoiseAnalysisFor(VXImageRef pixels);
void VXCoreStackDenoiseKeepAnalysis(VXImageRef pixels, VXEffectsDenoiseAnalysisRef analysis);

// The exposure (EV) automatic tone gives an image: its median luminance to
// middle grey, at most a thousandth of the pixels clipped; 0 for an image
// without light. `profile` (may be null) is the image's.
float VXCoreStackAutoToneExposure(VXImageRef image, VXColorProfileRef profile);
// The tone values automatic tone's matched mode gives an image: the
// exposure and tone sliders under which its luminance follows the
// preview's (a raw file's embedded picture) percentile by percentile, in a
// perceptual domain. False (values 0) for an image or preview without light.
struct VXCoreStackMatchedTone {
    float exposure = 0, contrast = 0, highlights = 0, shadows = 0, whites = 0, blacks = 0;
};
bool VXCoreStackMatchTone(VXImageRef image, VXColorProfileRef profile, VXImageRef preview,
                          VXColorProfileRef previewProfile, VXCoreStackMatchedTone* out);
