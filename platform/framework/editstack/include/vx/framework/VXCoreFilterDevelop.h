#pragma once
// The develop filters: tone, white balance and colour in linear light (the
// effects layer's develop chain, tiled over its workers). Each reads its
// keys (ranges in its description; stored values outside them, NaN or
// infinite are clamped at render) and passes its input through untouched
// when every key is neutral.
//
//   VXCoreFilterRAWDecodeStage2: the colour-tone bundle's first item: tone
//     ("ToneEnhancerExposure" -5 ... 5 EV; "ToneEnhancerContrast",
//     "...Hilites", "...Midtones", "...Shadows", "...Whites", "...Blacks",
//     "ToneEnhancerClarity", "RAWDecodeDehaze", "ColorEnhancerSaturation"
//     -1 ... 1), white balance ("RAWDecodeWhiteBalanceKey" the preset index
//     0 ... 8; "ColorEnhancerTemp", "ColorEnhancerTint" -4 ... 4 relative;
//     "RAWDecodeUseKelvinKey" with "RAWDecodeTempKelvinKey" kTempKelvinMin
//     ... kTempKelvinMax and "RAWDecodeTintKelvinKey" -150 ... 150; a
//     picked grey's gains in "RAWDecodeCustomWBGains").
//   VXCoreFilterColorEnhancer: vibrance, saturation, temperature and tint
//     as above; purity "ColorEnhancerHilites", "ColorEnhancerShadows"
//     0 ... 1; "ColorEnhancerProtectSkin".
//   VXCoreFilterToneEnhancer: exposure, contrast, highlights, shadows,
//     whites, blacks, clarity with the "ToneEnhancer" keys above;
//     "ToneEnhancerDetail" -1 ... 1 (sharpening up, smoothing down),
//     "ToneEnhancerNoise" (noise reduction above 0), "ToneEnhancerCompression"
//     0 ... 1 (highlights down and shadows up together); then the bundle's
//     four tone curves (setCurveTables) on the toned result.
//     Painting with a colour: "ColorEnhancerPaintOpacity" (on), with
//     "ColorEnhancerPaintMode" (0 solid, 1 replace colour) and
//     "ColorEnhancerPaintColor" (sRGB, 0 ... 1 each).
//   VXCoreFilterAdjustmentRaw and VXCoreFilterAdjustmentNew: the local
//     adjustments' one filter (two generations, the same keys):
//     "AdjustmentRawExposure" -5 ... 5 EV; -1 ... 1: "AdjustmentRawContrast",
//     "...Hilites", "...Midtones", "...Shadows", "...Whites", "...Blacks",
//     "...Structure" (clarity), "...Dehaze", "...Temp", "...Tint" (twice the
//     colour enhancer's relative units), "...Saturation", "...Vibrance",
//     "...Noise" (below 0 noise reduction, above 0 grain); painting with a
//     colour: "AdjustmentRawPaintOpacity" (on), "AdjustmentRawPaintMode"
//     (0 solid, 1 replace colour, 2 classic), "AdjustmentRawPaintColor".
//   VXCoreFilterHDRLook: "HDRLookCompression" 0 ... 1 (0.2); -1 ... 1:
//     "HDRLookDetail" (0.1), "HDRLookClarity" (0.3), "HDRLookHilights"
//     (0.3), "HDRLookShadows" (0.2), "HDRLookVibrance", "HDRLookGlow" (0.3),
//     "HDRLookGrunge" (0.2).

#include <QString>
#include <QStringList>

#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreStackBundleCurvesData.h"

struct VXEffectsDevelopSettings;

// White-balance presets of the colour-tone bundle, in the menu's order.
enum VXWhiteBalancePreset : int32_t {
    kVXWBAsShot = 0,
    kVXWBAuto = 1,
    kVXWBDaylight = 2,
    kVXWBCloudy = 3,
    kVXWBShade = 4,
    kVXWBTungsten = 5,
    kVXWBFluorescent = 6,
    kVXWBFlash = 7,
    kVXWBCustom = 8,
};

class VXCoreFilterDevelopBase : public VXCoreFilter {
public:
    explicit VXCoreFilterDevelopBase(const QString& className);
    // The settings the keys give (not yet clamped).
    virtual void readSettings(VXEffectsDevelopSettings* settings) const = 0;
    bool isNeutral() const;
    VXResult outputImage(VXCoreImage** outImage) override;

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
};

class VXCoreFilterRAWDecodeStage2 : public VXCoreFilterDevelopBase {
public:
    static constexpr float kTempKelvinMin = 2000.0f;
    static constexpr float kTempKelvinMax = 50000.0f;
    // The Kelvin the relative units are measured from (a non-raw photo is
    // taken to be balanced for daylight).
    static constexpr float kReferenceKelvin = 5500.0f;
    VXCoreFilterRAWDecodeStage2();
    void readSettings(VXEffectsDevelopSettings* settings) const override;
    // The Kelvin pair of each fixed preset (As Shot, Auto and Custom: 0).
    static float presetKelvin(int32_t preset);
    // Relative temperature and tint to Kelvin and back (mired steps about
    // the reference light; the relative tint adds to its tint).
    static void relativeToKelvin(float temperature, float tint, float* kelvin, float* kelvinTint,
                                 float referenceKelvin = kReferenceKelvin, float referenceTint = 0);
    static void kelvinToRelative(float kelvin, float kelvinTint, float* temperature, float* tint,
                                 float referenceKelvin = kReferenceKelvin, float referenceTint = 0);
    // The light the pixels are balanced for: a raw photo's as-shot light
    // (its decoder applied the camera's balance), else daylight at the
    // reference Kelvin. As Shot leaves the pixels alone; a preset or the
    // Kelvin sliders adapt from their light to this one.
    void setReferenceWhite(float kelvin, float tint);
    float referenceKelvin() const { return mReferenceKelvin; }
    float referenceTint() const { return mReferenceTint; }
    // The detail view shown instead of the photo (VXEffectsDevelopSettings'
    // kDetailView*; not a setting).
    void setDetailView(int32_t view) { mDetailView = view; }
    // An HDR merge's tone: the light its exposure raises above white is kept
    // under a shoulder (VXEffectsDevelopSettings::headroom, as many stops as
    // the exposure raises), not clipped before the HDR look compresses it.
    void setHDRMerge(bool on) { mHDRMerge = on; }

    // Camera profiles: how the photo's colours are rendered before the
    // sliders move them ("RAWDecodeCameraProfileKey", empty for the
    // standard rendering). Our own looks (genericCameraProfiles), the flat
    // "Varnel Linear Raw", and RGB profiles the user imported (input or
    // display class) into the custom folder, named by their file's base
    // name; a name that is none of these (or a profile that no longer
    // reads) renders as the standard one and is logged once.
    static constexpr const char* kLinearRawProfile = "Varnel Linear Raw";
    static QStringList genericCameraProfiles();
    // Profiles made for the photo's camera: none ship with this build.
    QStringList matchingCameraProfiles() const { return {}; }
    // The imported profiles made for one camera: those whose name holds the
    // camera's model as whole words (any letter case; the make is dropped
    // from the model first, "Canon EOS R5" is looked for as "EOS R5"), in
    // the custom folder's order. None without a model. `altId` is the
    // camera's other name ("Make Model", as the raw layer names it): the
    // profiles named for it come too, each once.
    static QStringList profileListForCamera(const QString& make, const QString& model,
                                            const QString& altId = QString());
    // The model of an alternate camera id ("Canon EOS 100D" gives "EOS
    // 100D"): the id without its first word when it has more than one.
    static QString altIdModel(const QString& altId);
    static QStringList customCameraProfiles();
    // The custom folder's profiles read again; answers the name under which
    // `fileName` (a file in the folder) is listed, empty when it is not.
    static QString loadCustomCameraProfiles(const QString& fileName);
    // The folder imported profiles are kept in: "Camera Profiles" in the
    // user's data folder ($XDG_DATA_HOME/Varnel); tests point it elsewhere.
    static QString customCameraProfilesFolder();
    static void setCustomCameraProfilesFolder(const QString& folder);
    // The file of a custom profile's name, only inside the folder (a name
    // with a separator, "..", or none such file: empty).
    static QString customCameraProfilePath(const QString& name);
    // Whether a name renders as something other than the standard profile.
    static bool isKnownCameraProfile(const QString& name);

private:
    void readCameraProfile(VXEffectsDevelopSettings* settings) const;
    float mReferenceKelvin = kReferenceKelvin;
    float mReferenceTint = 0;
    int32_t mDetailView = 0;
    bool mHDRMerge = false;
};

class VXCoreFilterColorEnhancer : public VXCoreFilterDevelopBase {
public:
    VXCoreFilterColorEnhancer();
    void readSettings(VXEffectsDevelopSettings* settings) const override;
};

class VXCoreFilterAdjustmentRaw : public VXCoreFilterDevelopBase {
public:
    VXCoreFilterAdjustmentRaw();
    void readSettings(VXEffectsDevelopSettings* settings) const override;

protected:
    explicit VXCoreFilterAdjustmentRaw(const QString& className);
};

class VXCoreFilterAdjustmentNew : public VXCoreFilterAdjustmentRaw {
public:
    VXCoreFilterAdjustmentNew();
};

class VXCoreFilterToneEnhancer : public VXCoreFilterDevelopBase {
public:
    VXCoreFilterToneEnhancer();
    void readSettings(VXEffectsDevelopSettings* settings) const override;
    // The curves' tables (null or all identity: no curves).
    void setCurveTables(VXCoreStackCurveTablesRef tables) { mCurves = std::move(tables); }
    VXResult outputImage(VXCoreImage** outImage) override;

private:
    VXCoreStackCurveTablesRef mCurves;
};

// AI noise reduction: the keys ("LumaAmount", "ColorAmount", "DetailAmount",
// "SharpenAmount", "SharpenDetail" 0 ... 1, "SharpenThreshold" 0 ... 100) of
// VXCoreStackBundleDenoiseAI. The stack works them into the pixels its
// renders start from (PCStackCtrlr::createRenderPixels), so where the
// filter stands it passes its input through.
class VXCoreFilterDenoiseAI : public VXCoreFilter {
public:
    VXCoreFilterDenoiseAI();
    VXResult outputImage(VXCoreImage** outImage) override;
};

class VXCoreFilterHDRLook : public VXCoreFilter {
public:
    VXCoreFilterHDRLook();
    VXResult outputImage(VXCoreImage** outImage) override;

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
};
