#pragma once
// The filter data of the older effects product's filters: one class per
// legacy filter, each keeping its controls under the product's own keys and
// in its own units, with its defaults, and reading both file generations
// where the product wrote two. The legacy preset converter creates them by
// legacy type id (CXFilterDataPresetFactory), loads each from one layer
// dictionary of a ".VXEffects" file and reads them through their getters.
//
// Each member describes its controls in one table (key, kind, default,
// whether the key defines the look): the constructor writes the defaults
// from it, loading copies every key from the file with its default,
// setValue and supportsControl answer from it and isEqual compares the
// look keys. Members add only what the table cannot say (level units,
// grain names, toners, older generations).
//
// Toners (CXPresetToner), style curves (CXPresetCurves) and gradient
// positions (CXPresetPhotoFilter) are the entries of the filters' style
// lists (EEFilterData::initPresets: the older product's list folder when it
// exists, else the application's shipped style presets). A file's stored
// entry selects the list entry of its name, which takes the stored values;
// a name the list lacks fills the custom slot, so the file's own values
// convert either way.
//
// One thread at a time; reference counted.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "vx/core/VXBezierCurve.h"
#include "vx/core/VXColor.h"
#include "vx/moduleframework/EEFilterData.h"

// Four-character codes (first character in the top byte).
constexpr uint32_t cxCode(const char (&c)[5]) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
           (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

class KMFAsset;
class KMFAssetCollection;
class QImage;

// The data folder of the older product's style lists (computed once a
// process and kept).
std::string legacyEffectsDataFolder();
// The application's texture extras with one reference for the caller (null
// without an asset manager), and its release.
KMFAssetCollection* acquireTextureCollection();
void releaseTextureCollection(KMFAssetCollection* collection);

// A toner: highlight and shadow colours, their amounts, the balance and the
// blend code it tones with.
class CXPresetToner : public EEPreset {
public:
    static constexpr const char* kVersionKey = "presetTonerVersion";
    CXPresetToner();
    // The toner of a toner dictionary (its name among its preset fields).
    explicit CXPresetToner(CFDictionaryRef dict);

    VXColor highlightColor() const { return mHighlight; }
    VXColor shadowColor() const { return mShadow; }
    void setHighlightColor(const VXColor& c) { mHighlight = c; }
    void setShadowColor(const VXColor& c) { mShadow = c; }
    int32_t highlightAmount() const { return data().intValue("highlightAmount", 100); }
    int32_t shadowAmount() const { return data().intValue("shadowAmount", 100); }
    int32_t balance() const { return data().intValue("balance", 50); }
    int32_t tonerBlendMode() const { return data().intValue("tonerBlendMode", int32_t(cxCode("norm"))); }
    void setHighlightAmount(int32_t v) { data().setInt("highlightAmount", v); }
    void setShadowAmount(int32_t v) { data().setInt("shadowAmount", v); }
    void setBalance(int32_t v) { data().setInt("balance", v); }
    void setTonerBlendMode(int32_t v) { data().setInt("tonerBlendMode", v); }

    VXResult initWithPresetData(CFDictionaryRef dict) override;
    void copyValuesFrom(const EEPreset& other) override;
    void assign(const EEPreset& other) override;
    bool supportsControl(const std::string& control) const override;
    CFRef<CFDictionaryRef> presetData() const override;

protected:
    bool applyValue(const std::string& control, const VXVariant& value) override;

private:
    void readValues(const VXPresetData& in);
    VXColor mHighlight{1, 1, 1, 1};
    VXColor mShadow{0, 0, 0, 1};
};

// A gradient position of the photo filter: "angle" (0), "distance" (0) and
// "transition" (50 when new; 0 when a read dictionary lacks it).
class CXPresetPhotoFilter : public EEPreset {
public:
    static constexpr const char* kVersionKey = "presetPhotoFilterVersion";
    CXPresetPhotoFilter();
    explicit CXPresetPhotoFilter(CFDictionaryRef dict);
    int32_t angle() const { return data().intValue("angle", 0); }
    int32_t distance() const { return data().intValue("distance", 0); }
    int32_t transition() const { return data().intValue("transition", 50); }
    void setAngle(int32_t v) { data().setInt("angle", v); }
    void setDistance(int32_t v) { data().setInt("distance", v); }
    void setTransition(int32_t v) { data().setInt("transition", v); }
    VXResult initWithPresetData(CFDictionaryRef dict) override;
    void copyValuesFrom(const EEPreset& other) override;
    void assign(const EEPreset& other) override;
    bool supportsControl(const std::string& control) const override;
    CFRef<CFDictionaryRef> presetData() const override;

protected:
    bool applyValue(const std::string& control, const VXVariant& value) override;
};

// Four tone curves (composite, red, green, blue) of a style.
class CXPresetCurves : public EEPreset {
public:
    static constexpr const char* kKeys[4] = {"curveComposite", "curveRed", "curveGreen", "curveBlue"};
    CXPresetCurves();
    explicit CXPresetCurves(CFDictionaryRef dict);
    ~CXPresetCurves() override;
    VXBezierCurve* curve(int32_t index) const { return index >= 0 && index < 4 ? mCurves[index] : nullptr; }
    // Assigns into the stored curve of that index (nothing outside 0 ... 3).
    void setCurve(int32_t index, const VXBezierCurve& curve);
    int32_t channel() const { return data().intValue("channel", 0); }
    void setChannel(int32_t c) { data().setInt("channel", c); }
    // Shares the other preset's curves (nothing for itself).
    void copyCurvesFrom(const CXPresetCurves& other);
    VXResult initWithPresetData(CFDictionaryRef dict) override;
    void copyValuesFrom(const EEPreset& other) override;
    void assign(const EEPreset& other) override;
    bool supportsControl(const std::string& control) const override;
    // "channel" and "curves" replay; any other control changes nothing and
    // still answers true. A "curves" value of an id outside 0 ... 3 answers
    // false and changes nothing.
    bool undo(const EEUndoCommand& command) override;
    bool redo(const EEUndoCommand& command) override;
    CFRef<CFDictionaryRef> presetData() const override;
    // 256-entry tables of the curves (see CXCurves).
    void masterCurveTables(float* out) const;
    void channelCurveTables(float* out) const;
    VXResult combinedCurveTables(float* out) const;

private:
    bool replay(const EEUndoCommand& command, const VXVariant& value);
    VXBezierCurve* mCurves[4] = {};
};

// Lookup tables of four style curves (composite, red, green, blue), each
// channel 256 floats, 0 ... 1: the composite three times, the colour
// curves, or both concatenated per channel (3 x 256 floats each).
namespace CXCurves {
void masterCurveTables(VXBezierCurve* const curves[4], float* out);
void channelCurveTables(VXBezierCurve* const curves[4], float* out);
VXResult combinedCurveTables(VXBezierCurve* const curves[4], float* out);
} // namespace CXCurves

class CXCurvesPresetFactory : public VXPresetFactory {
public:
    std::unique_ptr<VXPreset> createPreset() const override { return std::make_unique<CXPresetCurves>(); }
};
class EEPhotoFilterPresetFactory : public VXPresetFactory {
public:
    std::unique_ptr<VXPreset> createPreset() const override {
        return std::make_unique<CXPresetPhotoFilter>();
    }
};
class CXTonerPresetFactory : public VXPresetFactory {
public:
    std::unique_ptr<VXPreset> createPreset() const override { return std::make_unique<CXPresetToner>(); }
};

class CXFilterData : public EEFilterData {
public:
    enum Kind : int32_t { kInt, kFloat, kBool, kString, kCode, kColor };
    // What a key takes part in: isEqual, setValue, supportsControl; and
    // kNoDefault for a key construction does not write.
    enum Flag : uint8_t { kLook = 1, kSet = 2, kControl = 4, kNoDefault = 8, kAll = 7 };
    struct Key {
        const char* key;
        Kind kind;
        double number;    // default of numbers, codes, booleans
        const char* text; // default of strings
        VXColor color;    // default of colours
        uint8_t flags;
    };

    CXFilterData(const char* typeKey, const char* displayName, const char* filterID, const char* versionKey,
                 std::vector<Key> keys);

    // The settings dictionary (the preset's data; data() is the current
    // entry of the style list).
    VXPresetData& settings() { return VXPresetModule::data(); }
    const VXPresetData& settings() const { return VXPresetModule::data(); }

    // The layer's settings: the base's, the display name ("presetDisplayName",
    // else "presetName"), then every key of the table with its default.
    VXResult initWithPresetData(CFDictionaryRef data) override;
    // The settings with the member's version key at 8.
    CFRef<CFDictionaryRef> presetData() const override;
    void setPresetDisplayName(const std::string& name);
    std::string presetDisplayName() const { return settings().stringValue("presetDisplayName"); }

    // Stores one control of the table (a value of another kind is refused);
    // false for a control the member does not have.
    virtual bool setValue(const std::string& control, const VXVariant& value);
    virtual bool supportsControl(const std::string& control) const;
    // The same look: every look key, the current entries' names and the
    // blending options. Another class is never equal.
    virtual bool isEqual(const CXFilterData* other) const;
    bool isNotEqual(const CXFilterData* other) const { return !isEqual(other); }
    bool differs(const CXFilterData* other) const { return isNotEqual(other); }

    // Reads of the table's keys with their defaults.
    int32_t intKey(const char* key) const;
    float floatKey(const char* key) const;
    bool boolKey(const char* key) const;
    std::string stringKey(const char* key) const;
    VXColor colorKey(const char* key) const;
    const Key* keySpec(const char* key) const;

    // 64 levels of the older product are 100 %: levels -> percent (rounded,
    // cut to -100 ... 100) and back.
    static int32_t levelsToPercent(int32_t levels);
    static int32_t percentToLevels(int32_t percent);

    // The style list's folder: the legacy data folder, the list's name and
    // a separator.
    std::string styleListFolder() const;

protected:
    void resetDefaults() override;
    // Copies one key of the table from a file's settings (with its default).
    void loadKey(const Key& k, const VXPresetData& in);
    bool sameKey(const Key& k, const CXFilterData& other) const;
    // Loads the member's style list (".VXEffects" files of the list name).
    void loadStyleList(const char* listName, const VXPresetFactory& factory, std::unique_ptr<EEPreset> custom,
                       bool sorted = false);
    // The list entry at an index made current; false outside the list.
    bool selectPresetIndex(int32_t index);

    std::string mDisplayName;
    std::string mVersionKey;
    std::string mListName;
    // Controls the member takes beyond its table (its style, its colours).
    std::vector<std::string> mExtraControls;
    int32_t mVersion = 8;
    bool mCompareBlending = true;
    std::vector<Key> mKeys;

private:
    struct KeyDefaults;
    static const KeyDefaults* keyDefaultsOf(const char* filterID, const std::vector<Key>& keys);
    // The table's defaults as stored values (null: each is made anew).
    const KeyDefaults* mKeyDefaults = nullptr;
};

// Getters and setters named after a member's keys.
#define CX_INT(Getter, Set, key)                                                                             \
    int32_t Getter() const {                                                                                 \
        return intKey(key);                                                                                  \
    }                                                                                                        \
    void set##Set(int32_t v) {                                                                               \
        settings().setInt(key, v);                                                                           \
    }
#define CX_FLOAT(Getter, Set, key)                                                                           \
    float Getter() const {                                                                                   \
        return floatKey(key);                                                                                \
    }                                                                                                        \
    void set##Set(float v) {                                                                                 \
        settings().setFloat(key, v);                                                                         \
    }
#define CX_BOOL(Getter, Set, key)                                                                            \
    bool Getter() const {                                                                                    \
        return boolKey(key);                                                                                 \
    }                                                                                                        \
    void set##Set(bool v) {                                                                                  \
        settings().setBool(key, v);                                                                          \
    }
#define CX_COLOR(Getter, Set, key)                                                                           \
    VXColor Getter() const {                                                                                 \
        return colorKey(key);                                                                                \
    }                                                                                                        \
    void set##Set(const VXColor& v) {                                                                        \
        settings().setValue(key, v.presetData().get());                                                      \
    }

class CXFilterDataBlackWhite : public CXFilterData {
public:
    explicit CXFilterDataBlackWhite(const char* typeKey);
    VXResult initWithPresetData(CFDictionaryRef data) override;
    CFRef<CFDictionaryRef> presetData() const override;
    bool setValue(const std::string& control, const VXVariant& value) override;
    bool isEqual(const CXFilterData* other) const override;

    int32_t filter() const { return intKey("filter"); }
    int32_t brightness() const { return intKey("brightness"); }
    int32_t contrast() const { return intKey("contrast"); }
    bool autoContrast() const { return boolKey("autoContrast"); }
    int32_t highlights() const { return intKey("highlights"); }
    int32_t shadows() const { return intKey("shadows"); }
    int32_t detail() const { return intKey("detail"); }
    std::string grain() const { return stringKey("grain"); }
    int32_t grainStrength() const { return intKey("grainStrength"); }
    int32_t grainSize() const { return intKey("grainSize"); }
    int32_t conversionMode() const { return intKey("conversionMode"); }
    bool colorResponseAutoMix() const { return boolKey("colorResponseAutoMix"); }
    // Red, yellow, green, aqua, blue, magenta.
    int32_t colorResponse(int32_t index) const;
    // Percent (-100 ... 100) of the stored levels (64 levels are 100 %).
    int32_t whites() const;
    int32_t blacks() const;
    void setWhites(int32_t percent);
    void setBlacks(int32_t percent);
    // 0: no grain; i: the i-th name of the film list. An index past the
    // list leaves the grain as it is (logged).
    void setGrainIndex(int32_t index);
    const std::vector<std::string>& filmGrainNames() const { return mGrainNames; }
    void setFilmGrainNames(std::vector<std::string> names) { mGrainNames = std::move(names); }
    CXPresetToner* toner() const { return static_cast<CXPresetToner*>(data()); }

private:
    std::vector<std::string> mGrainNames;
};

class CXFilterDataAntique : public CXFilterData {
public:
    explicit CXFilterDataAntique(const char* typeKey);
    VXResult initWithPresetData(CFDictionaryRef data) override;
    CFRef<CFDictionaryRef> presetData() const override;
    CXPresetToner* toner() const { return static_cast<CXPresetToner*>(data()); }
};

class CXFilterDataCrossProcess : public CXFilterData {
public:
    explicit CXFilterDataCrossProcess(const char* typeKey);
    VXResult initWithPresetData(CFDictionaryRef data) override;
    CFRef<CFDictionaryRef> presetData() const override;
    CXPresetCurves* style() const { return static_cast<CXPresetCurves*>(data()); }
};

class CXFilterDataColorEnhancer : public CXFilterData {
public:
    explicit CXFilterDataColorEnhancer(const char* typeKey);
    VXResult initWithPresetData(CFDictionaryRef data) override;
    // The nine entries of an array key, padded with 0 (non-numbers read 0).
    std::vector<int32_t> values(const char* key) const;

private:
    VXPresetData mArrays;
};

class CXFilterDataClarity : public CXFilterData {
public:
    explicit CXFilterDataClarity(const char* typeKey);
    // Stored levels pass through their percent form (so beyond +-64 they
    // are cut to it).
    VXResult initWithPresetData(CFDictionaryRef data) override;
    bool isEqual(const CXFilterData* other) const override;
    // Percent (-100 ... 100); blacks are stored negated.
    int32_t whites() const { return levelsToPercent(intKey("whites")); }
    int32_t blacks() const { return levelsToPercent(-intKey("blacks")); }
    void setWhites(int32_t percent) { settings().setInt("whites", percentToLevels(percent)); }
    void setBlacks(int32_t percent) {
        settings().setInt("blacks", percentToLevels(-std::clamp(percent, -100, 100)));
    }
};

// Borders: older files (version below 2) name the border by its file name
// ("Edge 07.png"); its name is kept without the extension. The names are
// only ever looked up among the border extras.
class CXFilterDataBorders : public CXFilterData {
public:
    explicit CXFilterDataBorders(const char* typeKey);
    VXResult initWithPresetData(CFDictionaryRef data) override;
};

// Split tone: the first format (version below 8, or none) keeps its values
// in "duotoneData" ("strength" for both amounts, "midpoint" for the
// balance).
class CXFilterDataDuotone : public CXFilterData {
public:
    explicit CXFilterDataDuotone(const char* typeKey);
    VXResult initWithPresetData(CFDictionaryRef data) override;
};

// Table-only members.
#define CX_TABLE_MEMBER(Name)                                                                                \
    class Name : public CXFilterData {                                                                       \
    public:                                                                                                  \
        explicit Name(const char* typeKey);                                                                  \
    };
CX_TABLE_MEMBER(CXFilterDataBleachBypass)
CX_TABLE_MEMBER(CXFilterDataBlur)
CX_TABLE_MEMBER(CXFilterDataGlow)
CX_TABLE_MEMBER(CXFilterDataGrunge)
CX_TABLE_MEMBER(CXFilterDataHDRLook)
CX_TABLE_MEMBER(CXFilterDataLensBlur)
#undef CX_TABLE_MEMBER

// Vignette: a file older than version 8 without "style" has style 0, a
// current one style 1. The handle position is settable, not a control.
class CXFilterDataVignette : public CXFilterData {
public:
    explicit CXFilterDataVignette(const char* typeKey);
    VXResult initWithPresetData(CFDictionaryRef data) override;
    CX_INT(style, Style, "style")
    CX_INT(roundness, Roundness, "roundness")
    CX_INT(feather, Feather, "feather")
    CX_INT(mode, Mode, "mode")
    CX_FLOAT(brightness, Brightness, "brightness")
    CX_FLOAT(midPoint, MidPoint, "midPoint")
    CX_FLOAT(bugXPos, BugXPos, "bugXPos")
    CX_FLOAT(bugYPos, BugYPos, "bugYPos")
};

// Lens flare with its colour style (a curves preset of the list
// "LensFlareColorStylePresets"; read from "colorStyle", never written).
class CXFilterDataLensFlare : public CXFilterData {
public:
    explicit CXFilterDataLensFlare(const char* typeKey);
    VXResult initWithPresetData(CFDictionaryRef data) override;
    bool setValue(const std::string& control, const VXVariant& value) override;
    CX_INT(amount, Amount, "amount")
    CX_INT(style, Style, "style")
    CX_INT(angle, Angle, "angle")
    CX_INT(vibrance, Vibrance, "vibrance")
    CX_INT(shadowFade, ShadowFade, "shadowFade")
    CX_INT(blooming, Blooming, "blooming")
    CX_FLOAT(lightSourceXPos, LightSourceXPos, "lightSourceXPos")
    CX_FLOAT(lightSourceYPos, LightSourceYPos, "lightSourceYPos")
    CX_FLOAT(cameraXPos, CameraXPos, "cameraXPos")
    CX_FLOAT(cameraYPos, CameraYPos, "cameraYPos")
    CX_BOOL(showRings, ShowRings, "showRings")
    int32_t opacity() const { return intKey("opacity"); }
    int32_t scale() const { return intKey("scale"); }
    // Stored truncated.
    void setOpacity(float v) { settings().setInt("opacity", int32_t(v)); }
    void setScale(float v) { settings().setInt("scale", int32_t(v)); }
    CXPresetCurves* colorStyle() const { return dynamic_cast<CXPresetCurves*>(data()); }
    // Every value drawn with the C library's generator (one draw each); an
    // empty style list selects nothing.
    void randomize();
};

// The master opacity: its strength and blend mode are the blending
// options'; always enabled after a reset.
class CXFilterDataMasterOpacity : public CXFilterData {
public:
    explicit CXFilterDataMasterOpacity(const char* typeKey);
    void reset() override;
    bool setValue(const std::string& control, const VXVariant& value) override;
    bool supportsControl(const std::string&) const override { return false; }
    bool isEqual(const CXFilterData*) const override { return false; }
    uint32_t blendMode() const { return getBlendOptions().getBlendMode(); }
    void setBlendMode(uint32_t code);
    int32_t strength() const { return getBlendOptions().getStrength(); }
    void setStrength(int32_t v);
    // Blended as new and without mask points.
    bool isDefaultOpacity() const { return getBlendOptions().isDefault() && bugMaskCount() < 1; }

protected:
    void resetDefaults() override {}
};

class CXFilterDataNoiseReduction : public CXFilterData {
public:
    explicit CXFilterDataNoiseReduction(const char* typeKey);
    CX_INT(blendColorsKey, BlendColorsKey, "blendColorsKey")
    CX_INT(luminanceStrength, LuminanceStrength, "luminanceStrength")
    CX_INT(colorStrength, ColorStrength, "colorStrength")
    CX_INT(detailStrength, DetailStrength, "detailStrength")
    CX_INT(colorRangeKey, ColorRangeKey, "colorRangeKey")
    CX_COLOR(dropperColor, DropperColor, "dropperColor")
    // The strengths' and the colour range's declared limits.
    static constexpr int32_t kMinimum = 0, kMaximum = 100;
};

class CXFilterDataPortraitEnhancer : public CXFilterData {
public:
    explicit CXFilterDataPortraitEnhancer(const char* typeKey);
    CX_INT(blemish, Blemish, "blemish")
    CX_INT(smoothing, Smoothing, "smoothing")
    CX_INT(shine, Shine, "shine")
    CX_INT(skinColorRange, SkinColorRange, "skinColorRange")
    CX_COLOR(skinColor, SkinColor, "skinColor")
};

// Sharpening: the strength's default and range follow the method (type 2,
// the unsharp mask: 150 of 0 ... 500; else 50 of 0 ... 100).
class CXFilterDataSharpening : public CXFilterData {
public:
    explicit CXFilterDataSharpening(const char* typeKey);
    VXResult initWithPresetData(CFDictionaryRef data) override;
    bool isEqual(const CXFilterData* other) const override;
    CX_INT(type, Type, "type")
    int32_t strength() const { return settings().intValue("strength", defaultStrength()); }
    void setStrength(int32_t v) { settings().setInt("strength", v); }
    int32_t defaultStrength() const { return type() == 2 ? 150 : 50; }
    int32_t minimumStrength() const { return 0; }
    int32_t maximumStrength() const { return type() == 2 ? 500 : 100; }
    CX_INT(halo, Halo, "halo")
    CX_FLOAT(unsharpHalo, UnsharpHalo, "unsharpHalo")
    CX_INT(protectDarks, ProtectDarks, "protectDarks")
    CX_INT(protectLights, ProtectLights, "protectLights")
    CX_INT(protectSkin, ProtectSkin, "protectSkin")
    CX_INT(ethnicity, Ethnicity, "ethnicity")
    CX_INT(unsharpMaskProtection, UnsharpMaskProtection, "unsharpMaskProtection")
    CX_INT(progressiveProtection, ProgressiveProtection, "progressiveProtection")
    CX_INT(detail, Detail, "detail")
};

class CXFilterDataSunshine : public CXFilterData {
public:
    explicit CXFilterDataSunshine(const char* typeKey);
    CX_INT(amount, Amount, "amount")
    CX_INT(warmth, Warmth, "warmth")
    CX_INT(saturation, Saturation, "saturation")
    CX_INT(glow, Glow, "glow")
};

// Vintage with its style (a curves preset of "VintageStylePresets", kept
// under "vintageStyle").
class CXFilterDataVintage : public CXFilterData {
public:
    explicit CXFilterDataVintage(const char* typeKey);
    VXResult initWithPresetData(CFDictionaryRef data) override;
    CFRef<CFDictionaryRef> presetData() const override;
    bool setValue(const std::string& control, const VXVariant& value) override;
    CX_INT(vintageAmount, VintageAmount, "vintageAmount")
    CX_INT(vintageSaturation, VintageSaturation, "vintageSaturation")
    CX_INT(vintageFilmGrainAmount, VintageFilmGrainAmount, "vintageFilmGrainAmount")
    CX_INT(vintageFilmGrainSize, VintageFilmGrainSize, "vintageFilmGrainSize")
    CXPresetCurves* style() const { return dynamic_cast<CXPresetCurves*>(data()); }
};

// The photo filter: two colours, a gradient position from the list
// "PhotoFilterPresets" (with its custom slot), and the older format under
// "photoFilterData" whose angle and x/y position become a position.
class CXFilterDataPhotoFilter : public CXFilterData {
public:
    explicit CXFilterDataPhotoFilter(const char* typeKey);
    VXResult initWithPresetData(CFDictionaryRef data) override;
    CFRef<CFDictionaryRef> presetData() const override;
    bool setValue(const std::string& control, const VXVariant& value) override;
    bool isEqual(const CXFilterData* other) const override;
    bool undo(const EEUndoCommand& command) override;
    bool redo(const EEUndoCommand& command) override;
    // Takes the other's values and position (not its colours).
    void copyFrom(const CXFilterDataPhotoFilter& other);
    CX_INT(photoFilterType, PhotoFilterType, "photoFilterType")
    CX_INT(strength1, Strength1, "strength1")
    CX_INT(strength2, Strength2, "strength2")
    CX_INT(xPosition, XPosition, "xPosition")
    CX_INT(yPosition, YPosition, "yPosition")
    CX_INT(polarizer, Polarizer, "polarizer")
    CX_INT(baseSaturation, BaseSaturation, "baseSaturation")
    CX_INT(mode, Mode, "mode")
    CX_INT(radialDirection, RadialDirection, "radialDirection")
    CX_INT(radialTransition, RadialTransition, "radialTransition")
    CX_INT(radialSize, RadialSize, "radialSize")
    int32_t positionPreset() const { return settings().intValue("positionPreset", 0); }
    void setPositionPreset(int32_t v) { settings().setInt("positionPreset", v); }
    VXColor color1() const { return mColor1; }
    VXColor color2() const { return mColor2; }
    void setColor1(const VXColor& c) { mColor1 = c; }
    void setColor2(const VXColor& c) { mColor2 = c; }
    CXPresetPhotoFilter* position() const { return dynamic_cast<CXPresetPhotoFilter*>(data()); }
    // The distance of an older file's position along its angle (rounded
    // halves up, -100 ... 100).
    static int32_t projectedDistance(int32_t angle, int32_t x, int32_t y);

private:
    VXColor mColor1 = VXColor::fromRGBA8(0, 0, 0, 255);
    VXColor mColor2 = VXColor::fromRGBA8(0, 0, 0, 255);
};

// The tone enhancer: four curves (composite, red, green, blue), black and
// white points and levels kept in the older product's stored scale.
class CXFilterDataToneEnhancer : public CXFilterData {
public:
    explicit CXFilterDataToneEnhancer(const char* typeKey);
    VXResult initWithPresetData(CFDictionaryRef data) override;
    CFRef<CFDictionaryRef> presetData() const override;
    bool setValue(const std::string& control, const VXVariant& value) override;
    bool isEqual(const CXFilterData* other) const override;
    CX_INT(brightness, Brightness, "brightness")
    CX_INT(contrast, Contrast, "contrast")
    CX_INT(shadows, Shadows, "shadows")
    CX_INT(highlights, Highlights, "highlights")
    CX_INT(localContrast, LocalContrast, "localContrast")
    CX_INT(clarity, Clarity, "clarity")
    CX_INT(compression, Compression, "compression")
    CX_INT(channel, Channel, "channel")
    bool autoContrast() const { return boolKey("autoContrast"); }
    // Storing true clears both auto-contrast flags.
    void setAutoContrast(bool on);
    // Slider values -100 ... 100 of the stored levels, and their setters.
    int32_t blacks() const;
    int32_t whites() const;
    void setBlacks(int32_t slider);
    void setWhites(int32_t slider);
    // The curve of an id (0 ... 3), borrowed; null outside.
    VXBezierCurve* curve(int32_t index) const;
    // Assigns into the curve of the list slot; false outside 0 ... 3.
    bool setCurve(int32_t index, const VXBezierCurve& curve);
    VXBezierCurve* workingCurve() const { return mWorking; }
    void setWorkingCurve(const VXBezierCurve& c) { *mWorking = c; }
    const float* blackPoint() const { return mBlack; }
    const float* whitePoint() const { return mWhite; }
    bool autoContrastFlag1() const { return mFlag1; }
    bool autoContrastFlag2() const { return mFlag2; }
    void setAutoContrastFlag1(bool on) { mFlag1 = on; }
    void setAutoContrastFlag2(bool on) { mFlag2 = on; }
    void masterCurveTables(float* out) const;
    void channelCurveTables(float* out) const;

protected:
    ~CXFilterDataToneEnhancer() override;

private:
    VXBezierCurve* mCurves[4] = {};
    VXBezierCurve* mWorking = nullptr;
    float mBlack[4] = {0, 0, 0, 0};
    float mWhite[4] = {1, 1, 1, 1};
    bool mFlag1 = false, mFlag2 = false;
};

// The texturizer: a texture of the application's texture extras, chosen by
// category and file name (always repaired to an existing texture when the
// collection has one), its images cached under a mutex.
class CXFilterDataTexturizer : public CXFilterData {
public:
    explicit CXFilterDataTexturizer(const char* typeKey);
    VXResult initWithPresetData(CFDictionaryRef data) override;
    bool setValue(const std::string& control, const VXVariant& value) override;
    bool isEqual(const CXFilterData* other) const override;
    std::string textureCategory() const { return stringKey("textureCategory"); }
    std::string textureFile() const { return stringKey("textureFile"); }
    int32_t textureUser() const { return intKey("textureUser"); }
    CX_INT(mode, Mode, "mode")
    CX_INT(strength, Strength, "strength")
    CX_INT(scale, Scale, "scale")
    CX_INT(hue, Hue, "hue")
    CX_INT(saturation, Saturation, "saturation")
    CX_INT(lightness, Lightness, "lightness")
    CX_INT(rotation, Rotation, "rotation")
    CX_BOOL(flipHorizontal, FlipHorizontal, "flipHorizontal")
    CX_BOOL(flipVertical, FlipVertical, "flipVertical")

    void setTextureCategory(const std::string& name, bool user);
    void setTextureFile(const std::string& name);
    void validateTextureSelection();
    KMFAssetCollection* reloadTextureCollection();
    void releaseTextureImages();
    // Standard image up to level 2, small image above; cached until the
    // texture changes.
    void loadTextureImage(int32_t level);
    // The cached image of the level (a shared copy), or null.
    std::shared_ptr<const QImage> textureImage(int32_t level) const;
    int32_t textureCategoryIndex() const;
    int32_t textureItemIndex() const;
    KMFAssetCollection* textureCollection() const { return mCollection; }

protected:
    ~CXFilterDataTexturizer() override;

private:
    KMFAsset* selectedItemCopy() const;
    KMFAssetCollection* mCollection = nullptr;
    std::shared_ptr<const QImage> mStandard, mSmall;
    mutable std::recursive_mutex mMutex;
};

// Creates the filter data of a legacy type id (2 ... 26, 1000), constructed
// with the layer key "filterType"; none for any other id (7 and 8 among
// them). The caller releases it.
class CXFilterDataPresetFactory : public VXPresetFactory {
public:
    explicit CXFilterDataPresetFactory(int32_t typeID) : mTypeID(typeID) {}
    static CXFilterData* newFilterData(int32_t typeID);
    CXFilterData* newFilterData() const { return newFilterData(mTypeID); }
    // The new filter data as a preset (deleting it is its last release).
    std::unique_ptr<VXPreset> createPreset() const override;
    // The new filter data with one reference for the caller.
    CXFilterData* createFilterData() const { return newFilterData(mTypeID); }

private:
    int32_t mTypeID;
};
