#pragma once
// The settings model of one filter of the older effects product, as its
// preset files (".VXEffects") store each layer: a dictionary of the filter's
// controls in the product's own units, the layer's blending options and its
// mask points. The legacy preset converter derives one class per filter and
// reads them through typed getters.
//
//   EEBlendingOptions  the layer's blending: a four-character blend code, a
//                      strength (percent), the colours it applies to (-1:
//                      a custom colour), that colour, and how much of the
//                      highlights, shadows and skin tones it leaves alone.
//   EEPreset           an entry of a filter's style or toner list.
//   EEFilterData       the filter: its settings (the VXPreset's data), its
//                      type key ("filterType" names it in a layer), an
//                      enabled flag, its blending options, its mask points
//                      and the current entry of its style list.
//
// A layer dictionary keeps the blending options under "blendingOptions" (a
// dictionary with the field names below) and the mask points under
// "bugMasks" (an array of dictionaries). Values of the wrong kind read as
// their defaults; nothing here fails on a malformed layer.
//
// One thread at a time; reference counted (CBaseCore).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXColor.h"
#include "vx/core/VXPreset.h"

class EEBlendingOptions {
public:
    static constexpr const char* kKey = "blendingOptions";

    uint32_t getBlendMode() const { return mBlendMode; }
    int32_t getStrength() const { return mStrength; }
    int32_t getBlendColors() const { return mBlendColors; }
    VXColor getCustomBlendColor() const { return mCustomColor; }
    int32_t getProtectHighlights() const { return mProtectHighlights; }
    int32_t getProtectShadows() const { return mProtectShadows; }
    int32_t getProtectFleshColors() const { return mProtectFlesh; }
    void setBlendMode(uint32_t code) { mBlendMode = code; }
    void setStrength(int32_t v) { mStrength = v; }
    void setBlendColors(int32_t v) { mBlendColors = v; }
    void setCustomBlendColor(const VXColor& c) { mCustomColor = c; }
    void setProtectHighlights(int32_t v) { mProtectHighlights = v; }
    void setProtectShadows(int32_t v) { mProtectShadows = v; }
    void setProtectFleshColors(int32_t v) { mProtectFlesh = v; }

    bool operator==(const EEBlendingOptions& o) const;
    bool operator!=(const EEBlendingOptions& o) const { return !(*this == o); }
    // Normal, full strength, all colours, nothing protected.
    bool isDefault() const { return *this == EEBlendingOptions(); }

    // Reads the fields of a "blendingOptions" dictionary ("blendMode",
    // "strength", "blendColors", "customBlendColor", "protectHighlights",
    // "protectShadows", "protectFleshColors"); missing ones keep their
    // defaults. Null reads as the defaults.
    static EEBlendingOptions fromPresetData(CFDictionaryRef dict);
    CFRef<CFDictionaryRef> presetData() const;

private:
    uint32_t mBlendMode = 0x6E6F726D; // 'norm'
    int32_t mStrength = 100;
    int32_t mBlendColors = 0;
    VXColor mCustomColor;
    int32_t mProtectHighlights = 0;
    int32_t mProtectShadows = 0;
    int32_t mProtectFlesh = 0;
};

// An entry of a style list: a preset that can take another entry's values.
class EEPreset : public VXPreset {
public:
    // Takes the values of another entry of the same kind (nothing for
    // itself or another kind).
    virtual void copyValuesFrom(const EEPreset& other) { (void)other; }
};

class EEFilterData : public CBaseCore, public VXPreset {
public:
    static constexpr const char* kBugMasksKey = "bugMasks";
    static constexpr const char* kEnabledKey = "enabled";

    // `typeKey` is the layer key that names the filter ("filterType").
    explicit EEFilterData(const char* typeKey);

    // Takes the settings of a layer dictionary: the VXPreset's data starts
    // from a copy of it; the blending options, the mask points and the
    // enabled flag are read out of it. 1005 (logged) for a value that is not
    // a dictionary.
    VXResult initWithPresetData(CFDictionaryRef data) override;
    // The settings with the blending options and mask points written back.
    CFRef<CFDictionaryRef> presetData() const override;
    // Every setting back to the filter's defaults (the members' constructors
    // write them again through resetDefaults).
    virtual void reset();

    const std::string& typeKey() const { return mTypeKey; }
    const std::string& filterDataID() const { return mFilterDataID; }
    void setFilterDataID(const std::string& id) { mFilterDataID = id; }
    bool isEnabled() const { return mEnabled; }
    void setEnabled(bool on) { mEnabled = on; }

    const EEBlendingOptions& getBlendOptions() const { return mBlend; }
    void setBlendOptions(const EEBlendingOptions& options) { mBlend = options; }

    // The layer's mask points, each a dictionary as the file holds it.
    int32_t bugMaskCount() const { return int32_t(mBugMasks.size()); }
    CFDictionaryRef bugMaskAt(int32_t index) const;

    // The current entry of the filter's style list (null for filters
    // without one). The filter keeps it.
    EEPreset* data() const { return mCurrent.get(); }
    void setPresetData(std::unique_ptr<EEPreset> preset) { mCurrent = std::move(preset); }

protected:
    ~EEFilterData() override;
    // Writes the member's defaults into the settings (reset and the
    // members' constructors call it).
    virtual void resetDefaults() {}

private:
    std::string mTypeKey;
    std::string mFilterDataID;
    bool mEnabled = true;
    EEBlendingOptions mBlend;
    std::vector<CFRef<CFDictionaryRef>> mBugMasks;
    std::unique_ptr<EEPreset> mCurrent;
};
