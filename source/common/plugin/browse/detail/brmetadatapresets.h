#pragma once
// The store of metadata presets (named sets of metadata values kept in the
// preset service's hidden "Metadata" category) and the functions every
// combo box listing them uses: fill, select, read the chosen preset, mark
// it modified. Saving a new preset (the save dialog names it and picks the
// metadata blocks it keeps), updating, deleting, loading a preset's values
// and telling whether shown metadata still matches a preset are here too.
//
// A preset's data is the UTF-8 text of an indented JSON object holding the
// metadata values it gives (see metadataToData). Fields a preset leaves
// empty are not part of it: applying it leaves them as they are, and they
// never make shown metadata differ from it.
//
// Users make an instance for one operation and let it go at once; it holds
// the preset service for that time.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"

class QComboBox;
class QWidget;
struct VXExploreMetadataBlocks;
struct VXExploreMetadataProperties;
class VXNDPresetWrapper;
class VXNDService;

class BRMetaDataPresets {
public:
    static constexpr int32_t kUsage = 3;
    static constexpr const char* kCategoryType = "metadata_template";
    static constexpr const char* kPluginID = "metadata.styles";
    static constexpr const char* kCategoryName = "Metadata";
    // The version of the stored form; data of a later version is not read.
    static constexpr int kDataVersion = 1;
    // The command rows of a presets combo box. They are matched by their
    // text when activated, so they are not translated.
    static constexpr const char* kUpdatePresetText = "Update Preset With Current Settings";
    static constexpr const char* kSaveNewPresetText = "Save New Preset...";
    static constexpr const char* kDeletePresetText = "Delete Preset...";

    // A list of presets, each holding one reference, released with the list.
    class PresetList {
    public:
        PresetList() = default;
        PresetList(const PresetList&) = delete;
        PresetList& operator=(const PresetList&) = delete;
        ~PresetList();
        std::vector<VXNDPresetWrapper*> items;
    };

    BRMetaDataPresets();
    virtual ~BRMetaDataPresets();
    BRMetaDataPresets(const BRMetaDataPresets&) = delete;
    BRMetaDataPresets& operator=(const BRMetaDataPresets&) = delete;

    // Appends every preset of the category and writes its identifier; 0 and
    // nothing when the category does not exist yet.
    VXResult listPresets(PresetList* presets, QString* categoryID);
    // The category's presets in name order, for the delete dialog.
    VXResult presetsIterator(PresetList* presets);
    // A copy of a stored preset (null when there is none); the caller
    // releases it.
    VXResult getPreset(const QByteArray& identifier, VXNDPresetWrapper** preset);
    // True when no preset of the category has exactly this name.
    bool isNameUnused(const QString& name);

    // Stores a new preset, making the category the first time; 1005 for an
    // empty name.
    VXResult createPreset(const QString& name, const VXExploreMetadataProperties& metadata,
                          QByteArray* identifier);
    // Removes a preset. Photos tagged with it keep its identifier.
    // Offers the presets, sorted, to choose (the style dialogs' delete
    // dialog, which lives above this library: it answers the identifier
    // chosen, empty when cancelled) and deletes the one chosen: its name and
    // identifier come back (both empty when the user cancels).
    using PresetChooser = std::function<QString(const std::vector<VXNDPresetWrapper*>& offered)>;
    VXResult chooseAndDeletePreset(const PresetChooser& choose, QString* name, std::string* identifier);
    VXResult deletePreset(const QByteArray& identifier);

    // The save dialog (a name no preset has, the blocks to keep), then the
    // new preset holding the chosen blocks of `metadata`. 0 with an empty
    // identifier when the user cancels; 1005 without metadata (asked before
    // the dialog shows).
    VXResult saveAsPreset(QWidget* parent, const VXExploreMetadataProperties* metadata,
                          QByteArray* identifier);
    // The save dialog filled with the preset's name and every block (its
    // own name is accepted), then the preset rewritten with the chosen
    // blocks of `metadata` and possibly a new name. `updated` tells whether
    // it was stored. 1005 for an empty identifier or no metadata, 1016 when
    // no preset has the identifier.
    VXResult updatePreset(QWidget* parent, const QByteArray& identifier,
                          const VXExploreMetadataProperties* metadata, bool* updated);

    // A preset's values with the template identifier set to the preset's.
    // 0 and nothing when no preset has the identifier; 1003 (logged, no
    // values) when its data cannot be read. The second form also gives the
    // preset's name.
    VXResult loadPresetMetadata(const QByteArray& identifier,
                                std::optional<VXExploreMetadataProperties>* metadata);
    VXResult loadPresetMetadata(const QByteArray& identifier,
                                std::optional<VXExploreMetadataProperties>* metadata, QString* name);
    // Whether `current` no longer matches the preset (metadataDiffers). A
    // preset that is missing or cannot be read never differs.
    bool presetDiffers(const QByteArray& identifier, const VXExploreMetadataProperties& current,
                       bool includeGpsAndComments);

    // The stored form of a preset's metadata: the descriptive fields that
    // are set (texts, keyword, creator lists, rating, label and like flag).
    // Values a record merged over several photos holds for fields on which
    // they disagree ("<Mixed>") are no values and are left out.
    static QByteArray metadataToData(const VXExploreMetadataProperties& metadata);
    // The metadata of a preset's data. 1003 (not logged: the caller knows
    // which preset it was) for data that is not a JSON object of that form,
    // of a later version, or holds a value of the wrong type or out of range
    // (a rating outside -1 ... 5, a like flag other than 0, 2 or 4).
    static VXResult metadataFromData(const QByteArray& data, VXExploreMetadataProperties* metadata);
    // Applies a preset's values to a photo's record as the preset's
    // application does: every field the preset gives replaces the photo's,
    // its keywords (flat and hierarchical) are added to the photo's own.
    static void mergeInto(const VXExploreMetadataProperties& preset, VXExploreMetadataProperties* photo);
    // Whether `current` no longer matches a preset's values. Only fields the
    // preset gives count: its keywords must all be among the photo's (an
    // empty list always matches), the description (trimmed), label, rating,
    // like flag, creators and the IPTC texts must be equal; the position
    // and the user comment only with includeGpsAndComments.
    static bool metadataDiffers(const VXExploreMetadataProperties& preset,
                                const VXExploreMetadataProperties& current, bool includeGpsAndComments);
    // A record holding only the selected blocks of `metadata`; 1005 without
    // metadata.
    static VXResult copyMetadataBlocks(const VXExploreMetadataProperties* metadata,
                                       const VXExploreMetadataBlocks& blocks,
                                       VXExploreMetadataProperties* copy);

    // By name, natural order ignoring case.
    static void sortPresets(PresetList* presets);
    static VXNDPresetWrapper* presetAt(const PresetList& presets, int index);

    // "None" (not selectable, no data), then the presets by name with their
    // identifiers as data; the row of `selected` becomes current (without
    // signals) and checked. With the commands, a separator and the three
    // preset commands follow. A store that cannot be read leaves "None".
    static void fillCombo(QComboBox* combo, bool withActions, const QByteArray& selected);
    // Selects the row of `identifier` (without signals); otherwise "None"
    // (one trailing "*" of the former row is removed).
    static void selectInCombo(QComboBox* combo, const QByteArray& identifier, bool withActions);
    // Adds or removes the trailing "*" of a preset row (never of "None").
    static void markModified(QComboBox* combo, int row, bool modified);
    // The identifier of the current row; empty for "None" or no row.
    static std::string currentPresetId(QComboBox* combo);

    // The names other callers use for the same operations.
    static void fillPresetCombo(QComboBox* combo, bool withActions, const QByteArray& selected) {
        fillCombo(combo, withActions, selected);
    }
    static void selectPresetInCombo(QComboBox* combo, const QByteArray& identifier, bool withActions) {
        selectInCombo(combo, identifier, withActions);
    }

private:
    VXNDService* mService = nullptr; // one reference
};
