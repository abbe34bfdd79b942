#pragma once
// The store of metadata presets (named sets of metadata values kept in the
// preset service's hidden "Metadata" category) and the functions every
// combo box listing them uses: fill, select, read the chosen preset, mark
// it modified. Creating a preset and deleting one are here too (the browse
// controller asks for the name); updating a preset and choosing the blocks
// a new one keeps come with the browse module's metadata pane.
//
// A preset's data is the UTF-8 text of an indented JSON object holding the
// metadata values it gives (see metadataToData).
//
// Users make an instance for one operation and let it go at once; it holds
// the preset service for that time.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"

class QComboBox;
class QWidget;
struct VXExploreMetadataProperties;
class VXNDPresetWrapper;
class VXNDService;

class BRMetaDataPresets {
public:
    static constexpr int32_t kUsage = 3;
    static constexpr const char* kCategoryType = "metadata_template";
    static constexpr const char* kPluginID = "metadata.styles";
    static constexpr const char* kCategoryName = "Metadata";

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
    VXResult deletePreset(const QByteArray& identifier);

    // The save dialog filled with the preset's name and every block (its
    // own name is accepted), then the preset rewritten with the chosen
    // blocks of `metadata` and possibly a new name. `updated` tells whether
    // it was stored. 1005 for an empty identifier or no metadata, 1016 when
    // no preset has the identifier.
    VXResult updatePreset(QWidget* parent, const QByteArray& identifier,
                          const VXExploreMetadataProperties* metadata, bool* updated);

    // A preset's values with the template identifier set to the preset's.
    // 0 and nothing when no preset has the identifier; 1003 (logged, no
    // values) when its data cannot be read.
    VXResult loadPresetMetadata(const QByteArray& identifier,
                                std::optional<VXExploreMetadataProperties>* metadata);
    // Whether `current` no longer matches the preset (metadataDiffers). A
    // preset that is missing or cannot be read never differs.
    bool presetDiffers(const QByteArray& identifier, const VXExploreMetadataProperties& current,
                       bool includeGpsAndComments);

    // The stored form of a preset's metadata: the descriptive fields that
    // are set (texts, keyword, creator lists, rating, label and like flag).
    static QByteArray metadataToData(const VXExploreMetadataProperties& metadata);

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
