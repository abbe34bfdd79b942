#pragma once
// The preset logic two metadata editors share: the browse module's metadata
// pane and the import dialog's add-metadata pane. Each shows a presets combo
// box above its fields; through it the user applies a stored metadata
// preset, saves the shown values as a new one, overwrites the applied one or
// deletes one. The combo box also shows which preset the shown photos carry
// and marks it with a trailing "*" while their metadata no longer matches.
//
// The base owns no widgets: every operation takes the combo box (a
// TessolComboBoxBase over its default QStandardItemModel). After a fill its
// rows are "None" (not selectable), the presets in natural name order (each
// checkable, its identifier as user data), a separator and the three action
// rows "Update Preset With Current Settings", "Save New Preset..." and
// "Delete Preset..." (the preset store's texts, matched as they are, so not
// translated), always the last three.
//
// GUI thread, except presetIds (any thread: the settings-service listener
// reads it).

#include <QMutex>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"

class BRController;
class QComboBox;
class TessolComboBoxBase;
struct VXExploreMetadataProperties;

class BRMetaDataPaneBase {
public:
    explicit BRMetaDataPaneBase(BRController* controller);
    virtual ~BRMetaDataPaneBase();
    BRMetaDataPaneBase(const BRMetaDataPaneBase&) = delete;
    BRMetaDataPaneBase& operator=(const BRMetaDataPaneBase&) = delete;

    // ---- What the pane supplies
    // Shows the record's non-empty values in the pane's fields.
    virtual void showMetadata(const VXExploreMetadataProperties& metadata, bool flag) = 0;
    // The identifier of the preset applied to what the pane shows (empty
    // when none).
    virtual std::string appliedPresetId() = 0;
    // The metadata the pane shows (none without photos).
    virtual std::optional<VXExploreMetadataProperties> currentMetadata() = 0;
    // Puts a record into the pane's fields: with allFields every field,
    // empty ones included, else only the record's non-empty values (the
    // rest keep theirs). The default shows it with showMetadata.
    virtual void setMetadataProperties(const VXExploreMetadataProperties& metadata, bool allFields);
    // Applies the preset (merged by mergePreset) to the pane's photos as one
    // undoable edit.
    virtual VXResult applyPreset(const std::string& identifier, VXExploreMetadataProperties& preset) = 0;
    // The "Delete Preset..." action (below).
    virtual void deletePreset(TessolComboBoxBase* combo);
    // Hooks after a preset was saved new or updated.
    virtual void presetSaved(const std::string& identifier);
    virtual void presetUpdated(const std::string& identifier);

    // ---- The combo box
    // Rebuilds it from the store and checks the applied preset; never adds
    // the modified mark.
    void fillPresetsCombo(TessolComboBoxBase* combo);
    // Makes the preset's row checked and current (with its "*" when the shown
    // metadata differs), or "None" when it is not listed.
    void selectPreset(TessolComboBoxBase* combo, const std::string& identifier, bool includeGpsAndComments);
    // The user picked a row: a preset is applied, an action row runs.
    void presetActivated(TessolComboBoxBase* combo, int row, bool includeGpsAndComments,
                         bool refillAfterSave);
    // The edit that applies a preset to the shown metadata: the preset's
    // identifier, its keywords added to the shown ones (never replacing
    // them), and every other field the preset gives; fields it leaves empty
    // stay empty in the edit, so the photos keep theirs. 1026 without shown
    // metadata.
    VXResult mergePreset(const VXExploreMetadataProperties& preset, VXExploreMetadataProperties* edit);
    // "Update Preset With Current Settings".
    void updatePreset(TessolComboBoxBase* combo);
    // The identifiers listed at the last fill, in combo order (any thread).
    std::vector<std::string> presetIds() const;
    // The metadata category's identifier as read at the last fill.
    std::string categoryId() const { return mCategoryId; }

    static void uncheckPresets(QComboBox* combo);
    // Enables the first row with this text; rows after it are not looked at.
    static void setComboActionEnabled(QComboBox* combo, const QString& text, bool enabled);
    static void setUpdatePresetEnabled(QComboBox* combo, bool enabled);
    static void setSaveNewPresetEnabled(QComboBox* combo, bool enabled);

protected:
    BRController* mController = nullptr; // not owned
    // Set by the pane: runs the save dialog, stores the new preset and
    // writes its identifier (left empty when the user cancels).
    std::function<VXResult(std::string&)> mSaveNewPreset;

private:
    std::vector<std::string> mPresetIds;
    mutable QMutex mPresetIdsMutex;
    std::string mCategoryId;
};
