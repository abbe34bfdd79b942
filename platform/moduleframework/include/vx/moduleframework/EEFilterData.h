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
//   EEUndoCommand      one control change: its name, new and old value.
//   EEFilterData       the filter: its settings (the VXPreset's data), its
//                      type key ("filterType" names it in a layer), an
//                      enabled flag, its blending options, its mask points
//                      and its style list with the current entry.
//
// Style lists (initPresets): the presets of "<folder>/<list>/*<ext>", one
// property-list file each, in name order, followed by the list's custom
// slot (the default preset given). When that folder does not exist, the
// list is read from the application's shipped style presets, whose folder
// names are those of the shipped list (shippedListName). Each folder is
// parsed once per process; every filter gets presets of its own from it.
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
#include <variant>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXBezierCurve.h"
#include "vx/core/VXColor.h"
#include "vx/core/VXPreset.h"

// An extra named by its category and whether it is the user's.
struct KMFAssetDesc {
    std::string category;
    bool user = false;
    bool operator==(const KMFAssetDesc& o) const { return category == o.category && user == o.user; }
};

// A control value: integer, float, boolean, text, colour, curve (borrowed)
// or extra.
using VXVariant =
    std::variant<int32_t, float, bool, std::string, VXColor, const VXBezierCurve*, KMFAssetDesc>;

// One change of a control, as undo and redo replay it.
class EEUndoCommand {
public:
    EEUndoCommand(std::string control, VXVariant newValue, VXVariant oldValue)
        : mControl(std::move(control)), mNew(std::move(newValue)), mOld(std::move(oldValue)) {}
    const std::string& controlName() const { return mControl; }
    const VXVariant& newValue() const { return mNew; }
    const VXVariant& oldValue() const { return mOld; }
    // The integer of a value (0 for another kind).
    static int32_t intOf(const VXVariant& v);

private:
    std::string mControl;
    VXVariant mNew, mOld;
};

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
    void copyValues(const EEPreset& other) { copyValuesFrom(other); }
    // Takes the other entry whole: its preset fields and its values.
    virtual void assign(const EEPreset& other) { copyValuesFrom(other); }
    // Replays one control change (the old value for undo, the new one for
    // redo); false for a control the entry does not know.
    virtual bool undo(const EEUndoCommand& command) {
        return applyValue(command.controlName(), command.oldValue());
    }
    virtual bool redo(const EEUndoCommand& command) {
        return applyValue(command.controlName(), command.newValue());
    }
    virtual bool supportsControl(const std::string& control) const {
        (void)control;
        return false;
    }

protected:
    virtual bool applyValue(const std::string& control, const VXVariant& value) {
        (void)control;
        (void)value;
        return false;
    }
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
    // without one).
    EEPreset* data() const { return mCurrent; }
    // Makes a preset of the filter's own (outside the list) current.
    void setPresetData(std::unique_ptr<EEPreset> preset);
    // Makes an entry of the list current (nothing for null or an entry not
    // in the list).
    void setPresetData(EEPreset* listEntry);

    // Fills the style list (see above). `defaultPreset` becomes the custom
    // slot, the last entry; the first entry is current. 0, or 1016 when
    // neither the folder nor the shipped list exists (the list is then the
    // custom slot alone).
    virtual VXResult initPresets(const std::string& folder, const std::string& listName,
                                 const std::string& extension, const VXPresetFactory* factory,
                                 std::unique_ptr<EEPreset> defaultPreset, int32_t flags, bool sorted);
    int32_t presetCount() const { return int32_t(mPresets.size()); }
    // The entry at an index, or null outside the list.
    EEPreset* presetFromIndex(int32_t index) const;
    // The index of the first entry of that name, or -1.
    int32_t presetIndexFromName(const std::string& name) const;
    int32_t customPresetIndex() const { return mCustomIndex; }
    int32_t selectedPresetIndex() const { return mSelected; }
    void setSelectedPresetIndex(int32_t index) { mSelected = index; }
    // The stored preset made current: the list entry of its name takes its
    // values; without one the custom slot takes them (and its name), so a
    // style the list lacks converts from the file's own values. Without a
    // list the preset itself becomes current.
    void selectStoredPreset(std::unique_ptr<EEPreset> stored);

    // Replays a change on the current entry when it takes the control;
    // false otherwise.
    virtual bool undo(const EEUndoCommand& command);
    virtual bool redo(const EEUndoCommand& command);

    // The folder of the shipped style lists (the application's data); set
    // once at start-up, read by initPresets.
    static void setShippedPresetsFolder(const std::string& folder);
    static std::string shippedPresetsFolder();
    // The shipped list a legacy list name is read from ("" when none).
    static std::string shippedListName(const std::string& listName);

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
    std::unique_ptr<EEPreset> mOwnCurrent;
    EEPreset* mCurrent = nullptr;
    std::vector<std::unique_ptr<EEPreset>> mPresets;
    int32_t mSelected = -1;
    int32_t mCustomIndex = -1;
};
