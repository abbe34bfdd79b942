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
// The base knows no browse controller: it lives beside the preset store,
// below both the browse module and the import dialog. What a pane needs of
// its surroundings it gives through the virtual operations.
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

class QComboBox;
class QCompleter;
class QLineEdit;
class QWidget;
class VXExploreKeywordsModelAdapter;
class VXNDPresetWrapper;
class TessolComboBoxBase;
struct VXExploreMetadataProperties;

class BRMetaDataPaneBase {
public:
    BRMetaDataPaneBase();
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
    // The "Delete Preset..." action: the preset store's delete dialog, then
    // presetDeleted with the preset gone (none when cancelled) and a refill.
    virtual void deletePreset(TessolComboBoxBase* combo);
    // Hooks after a preset was saved new, updated or deleted.
    virtual void presetSaved(const std::string& identifier);
    virtual void presetUpdated(const std::string& identifier);
    virtual void presetDeleted(const std::string& identifier);
    // The window the preset dialogs open over.
    virtual QWidget* presetDialogParent() const;

    // The keyword a user typed, as it is added: blanks trimmed, trailing "<"
    // dropped (and blanks trimmed again), and a path of levels separated by
    // "|" kept as that path, condensed ("Trip | Italy" is "Trip|Italy", as
    // in the keywords text; empty levels drop out).
    static QString cleanKeywordEntry(const QString& text);
    // The warning for a GPS text no reader accepts, titled "Edit Metadata".
    static void showGpsFormatError(QWidget* parent);
    // Completion of an "Add Keyword" field over the shared catalog's known
    // keywords: matching anywhere in a keyword, ignoring case, in a list
    // popup. The completer belongs to the field; the model (none without a
    // catalog) is written to *model and belongs to the caller, who refreshes
    // it when the field gains focus and deletes it after the completer let go
    // of it (setModel(nullptr)). The field writes a chosen keyword into its
    // text after the completer's activated signal.
    static QCompleter* attachKeywordCompleter(QLineEdit* field, VXExploreKeywordsModelAdapter** model);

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
    // Set by the pane: runs the save dialog, stores the new preset and
    // writes its identifier (left empty when the user cancels).
    std::function<VXResult(std::string&)> mSaveNewPreset;
    // Set by the pane: the delete dialog over the offered presets (the
    // identifier chosen, empty when cancelled). Without it nothing is
    // deleted.
    std::function<QString(const std::vector<VXNDPresetWrapper*>& offered)> mChoosePresetToDelete;

private:
    std::vector<std::string> mPresetIds;
    mutable QMutex mPresetIdsMutex;
    std::string mCategoryId;
};
