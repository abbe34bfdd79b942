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
// Toners (CXPresetToner) and style curves (CXPresetCurves) are the entries
// of the filters' style lists. The older product's own lists are not
// shipped here, so a filter's current entry is always the one its file
// holds: a file's toner or style converts from its own values.
//
// One thread at a time; reference counted.

#include <algorithm>
#include <cstdint>
#include <memory>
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

// A control value as setValue takes it.
using VXVariant = std::variant<int32_t, float, bool, std::string, VXColor>;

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

    void copyValuesFrom(const EEPreset& other) override;
    bool supportsControl(const std::string& control) const;
    CFRef<CFDictionaryRef> presetData() const override;

private:
    VXColor mHighlight{1, 1, 1, 1};
    VXColor mShadow{0, 0, 0, 1};
};

// Four tone curves (composite, red, green, blue) of a style.
class CXPresetCurves : public EEPreset {
public:
    static constexpr const char* kKeys[4] = {"curveComposite", "curveRed", "curveGreen", "curveBlue"};
    CXPresetCurves();
    explicit CXPresetCurves(CFDictionaryRef dict);
    ~CXPresetCurves() override;
    VXBezierCurve* curve(int32_t index) const { return index >= 0 && index < 4 ? mCurves[index] : nullptr; }
    // Shares the other preset's curves (nothing for itself).
    void copyCurvesFrom(const CXPresetCurves& other);
    void copyValuesFrom(const EEPreset& other) override;
    CFRef<CFDictionaryRef> presetData() const override;

private:
    VXBezierCurve* mCurves[4] = {};
};

class CXFilterData : public EEFilterData {
public:
    enum Kind : int32_t { kInt, kFloat, kBool, kString, kCode, kColor };
    struct Key {
        const char* key;
        Kind kind;
        double number;    // default of numbers, codes, booleans
        const char* text; // default of strings
        VXColor color;    // default of colours
        bool look;        // compared by isEqual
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

protected:
    void resetDefaults() override;
    // Copies one key of the table from a file's settings (with its default).
    void loadKey(const Key& k, const VXPresetData& in);
    bool sameKey(const Key& k, const CXFilterData& other) const;

    std::string mDisplayName;
    std::string mVersionKey;
    std::vector<Key> mKeys;
};

// Filters of the older product without members of their own here: the
// settings load and the converter names them as not converted.
class CXFilterDataPlain : public CXFilterData {
public:
    CXFilterDataPlain(const char* typeKey, const char* displayName, const char* filterID);
};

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
CX_TABLE_MEMBER(CXFilterDataVignette)
#undef CX_TABLE_MEMBER

// Creates the filter data of a legacy type id (2 ... 26, 1000), constructed
// with the layer key "filterType"; none for any other id (7 and 8 among
// them). The caller releases it.
class CXFilterDataPresetFactory {
public:
    explicit CXFilterDataPresetFactory(int32_t typeID) : mTypeID(typeID) {}
    CXFilterData* newFilterData() const;

private:
    int32_t mTypeID;
};
