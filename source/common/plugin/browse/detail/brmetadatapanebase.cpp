/*
 * Runs the metadata-preset combo box and the keyword completer for a pane that supplies the
 * photos' record and applied preset through virtual calls. fillPresetsCombo builds the rows,
 * selectPreset marks the applied one, and presetActivated sends a picked row to applying,
 * updating, saving or deleting. Preset rows are told apart by the id in their item data, action
 * rows by their text, so both have to stay as the fill wrote them. An implementation of
 * applyPreset can use mergePreset to turn a preset into the edit for the photos. The id list is
 * shared under a mutex, while everything touching widgets belongs on the GUI thread.
 */
#include "brmetadatapanebase.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QStandardItemModel>

#include "brmetadatapresets.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreMetadataModel.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolFormControls.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// The base is no QObject, since the pane already inherits one through its widget base, so there is
// no tr() here. The context string is the key translations are looked up by; changing it loses
// them.
QString trPaneBase(const char* text) {
    return QCoreApplication::translate("BRMetaDataPaneBase", text);
}

QStandardItemModel* itemModel(QComboBox* combo) {
    return combo ? qobject_cast<QStandardItemModel*>(combo->model()) : nullptr;
}

// Changes one flag and keeps the others. It does nothing when the combo is null, its model is not
// a QStandardItemModel or the row is out of range, so a combo given another model would silently
// lose the enabling and disabling of its rows.
void setRowFlag(QComboBox* combo, int row, Qt::ItemFlag flag, bool on) {
    QStandardItemModel* model = itemModel(combo);
    QStandardItem* item = model ? model->item(row) : nullptr;
    if (!item) return;
    Qt::ItemFlags flags = item->flags();
    flags.setFlag(flag, on);
    item->setFlags(flags);
}

void setRowChecked(QComboBox* combo, int row, bool checked) {
    if (combo && row >= 0 && row < combo->count())
        combo->setItemData(row, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// Every descriptive text field a preset may give, in the order a merge
// copies them.
using TextField = QString VXExploreMetadataProperties::*;
// mergePreset walks this table, so a text field left out of it is not carried from a preset to the
// photos. Keywords, rating, flag and artists need rules of their own and are handled there one by
// one.
constexpr TextField kPresetTextFields[] = {
    &VXExploreMetadataProperties::description,
    &VXExploreMetadataProperties::label,
    &VXExploreMetadataProperties::gps,
    &VXExploreMetadataProperties::userComments,
    &VXExploreMetadataProperties::jobTitle,
    &VXExploreMetadataProperties::contactAddress,
    &VXExploreMetadataProperties::contactCity,
    &VXExploreMetadataProperties::contactState,
    &VXExploreMetadataProperties::contactPostalCode,
    &VXExploreMetadataProperties::contactCountry,
    &VXExploreMetadataProperties::contactPhone,
    &VXExploreMetadataProperties::contactEmail,
    &VXExploreMetadataProperties::contactWebsite,
    &VXExploreMetadataProperties::headline,
    &VXExploreMetadataProperties::subjectCode,
    &VXExploreMetadataProperties::descriptionWriter,
    &VXExploreMetadataProperties::intellectualGenre,
    &VXExploreMetadataProperties::sceneCode,
    &VXExploreMetadataProperties::sublocation,
    &VXExploreMetadataProperties::locationCity,
    &VXExploreMetadataProperties::locationState,
    &VXExploreMetadataProperties::locationCountry,
    &VXExploreMetadataProperties::title,
    &VXExploreMetadataProperties::jobIdentifier,
    &VXExploreMetadataProperties::instructions,
    &VXExploreMetadataProperties::creditLine,
    &VXExploreMetadataProperties::source,
    &VXExploreMetadataProperties::copyright,
    &VXExploreMetadataProperties::copyrightURL,
    &VXExploreMetadataProperties::usageTerms,
};

// The list with the additions appended, each once (ignoring case, as the
// catalog's keyword list does).
QStringList mergedKeywords(QStringList list, const QStringList& additions) {
    // A record merged over photos whose keywords differ holds the marker
    // instead of a list; it is no keyword.
    list.removeAll(QString::fromLatin1(VXExploreMetadataProperties::kMixed));
    // The check runs against the growing list, so repeats within the additions drop out too: "Sea"
    // with additions "sea", "Sky", "sky" gives "Sea", "Sky". The spelling already in the list
    // wins.
    for (const QString& keyword : additions)
        if (!keyword.isEmpty() && !list.contains(keyword, Qt::CaseInsensitive)) list.append(keyword);
    return list;
}

} // namespace

BRMetaDataPaneBase::BRMetaDataPaneBase() = default;

BRMetaDataPaneBase::~BRMetaDataPaneBase() = default;

// Hooks that do nothing unless a pane overrides them. Their timing differs: presetSaved comes
// after the new row was selected and presetUpdated after the refill, but presetDeleted comes
// before it.
void BRMetaDataPaneBase::presetSaved(const std::string&) {}
void BRMetaDataPaneBase::presetUpdated(const std::string&) {}
void BRMetaDataPaneBase::presetDeleted(const std::string&) {}

QWidget* BRMetaDataPaneBase::presetDialogParent() const {
    return nullptr;
}

// Strips outer spaces and trailing "<" signs, which would otherwise leave a hierarchy level with
// no name: "Paris < < " becomes "Paris <", then "Paris". Trimming again inside the loop is what
// uncovers the next "<" behind a space. Text made only of these characters reaches the condensing
// step empty.
QString BRMetaDataPaneBase::cleanKeywordEntry(const QString& text) {
    QString cleaned = text.trimmed();
    while (cleaned.endsWith(QLatin1Char('<'))) {
        cleaned.chop(1);
        cleaned = cleaned.trimmed();
    }
    return VXExploreHierarchicalKeywordsModel::condenseHierarchicalKeyword(cleaned);
}

// Returns a completer that is a child of the field and so dies with it. The model goes out through
// the second argument, and stays null when there is no catalog; the completer is still returned
// then, just with nothing to offer, so callers must test the model before using it.
QCompleter* BRMetaDataPaneBase::attachKeywordCompleter(QLineEdit* field,
                                                       VXExploreKeywordsModelAdapter** model) {
    if (!field || !model) return nullptr;
    *model = nullptr;
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
        VXExploreMetadataModel metadataModel(catalog);
        *model = metadataModel.makeAutocompleteModel();
    }
    auto* completer = new QCompleter(field);
    if (*model) completer->setModel(*model);
    // setWidget only tells the completer where to show its popup. Unlike QLineEdit::setCompleter
    // it does not wire up typing, so the caller has to set the prefix, call complete() and insert
    // the chosen text itself.
    completer->setWidget(field);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches anywhere in the entry: typing "ari" offers "Paris", which a prefix match would not.
    completer->setFilterMode(Qt::MatchContains);
    auto* popup = new TessolListView();
    popup->setTransparent(false);
    // The completer takes ownership of the popup, so it is not deleted here.
    completer->setPopup(popup);
    return completer;
}

void BRMetaDataPaneBase::showGpsFormatError(QWidget* parent) {
    TessolMessageBox box(parent);
    box.setWindowTitle(trPaneBase("Edit Metadata"));
    box.setText(
        trPaneBase("GPS field must be specified in degrees DMS (degrees\u00B0minute'seconds) format, DMS "
                   "(degrees\u00B0minute') format or DD (##.###, ##.###) format, or left blank."));
    box.setInformativeText(trPaneBase("e.g.\n\n"
                                      "48\u00B051'24.0\"N 2\u00B021'3.0\"E\n"
                                      "48\u00B051.400'N 2\u00B021.050'E\n"
                                      "48.85667, 2.35083"));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// Returns a copy made while the lock is held, so the caller can walk it while a refill replaces
// the list.
std::vector<std::string> BRMetaDataPaneBase::presetIds() const {
    QMutexLocker lock(&mPresetIdsMutex);
    return mPresetIds;
}

// Only rows that already have a check state are touched. The fill gives one to preset rows alone,
// so "None", the separator and the actions never grow a check box here.
void BRMetaDataPaneBase::uncheckPresets(QComboBox* combo) {
    if (!combo) return;
    for (int row = 0; row < combo->count(); ++row)
        if (combo->itemData(row, Qt::CheckStateRole).isValid()) setRowChecked(combo, row, false);
}

// Finds the action by its displayed text and stops at the first match; a text that is not in the
// combo changes nothing.
void BRMetaDataPaneBase::setComboActionEnabled(QComboBox* combo, const QString& text, bool enabled) {
    if (!combo) return;
    for (int row = 0; row < combo->count(); ++row) {
        if (combo->itemText(row) != text) continue;
        setRowFlag(combo, row, Qt::ItemIsEnabled, enabled);
        return;
    }
}

void BRMetaDataPaneBase::setUpdatePresetEnabled(QComboBox* combo, bool enabled) {
    setComboActionEnabled(combo, QString::fromLatin1(BRMetaDataPresets::kUpdatePresetText), enabled);
}

void BRMetaDataPaneBase::setSaveNewPresetEnabled(QComboBox* combo, bool enabled) {
    setComboActionEnabled(combo, QString::fromLatin1(BRMetaDataPresets::kSaveNewPresetText), enabled);
}

// Rebuilds the whole combo from the store and ends on the applied preset, or on "None" when that
// preset is not listed. Selecting the row here applies nothing to the photos.
void BRMetaDataPaneBase::fillPresetsCombo(TessolComboBoxBase* combo) {
    if (!combo) return;
    BRMetaDataPresets::PresetList list;
    {
        BRMetaDataPresets presets;
        QString category;
        // A store that cannot be read lists no presets (logged there).
        if (presets.listPresets(&list, &category) != kVXNoErr) {
            for (VXNDPresetWrapper* preset : list.items)
                if (preset) preset->Release();
            list.items.clear();
        }
        mCategoryId = category.toStdString();
    }
    BRMetaDataPresets::sortPresets(&list);

    // The photos' preset; while the controller has not read the photos
    // again after a preset was applied it names none, and the preset the
    // combo shows stays current.
    std::string applied = appliedPresetId();
    if (applied.empty()) applied = combo->currentData().toString().toStdString();
    // Clearing and adding rows moves the current index, which would reach the pane as if the user
    // had picked a preset. clear() also drops the item data, so the fallback id above must be read
    // before it.
    const QSignalBlocker block(combo);
    uncheckPresets(combo);
    combo->clear();
    combo->addItem(trPaneBase("None"));
    setRowFlag(combo, 0, Qt::ItemIsSelectable, false);
    std::vector<std::string> ids;
    int current = 0;
    for (VXNDPresetWrapper* preset : list.items) {
        if (!preset) continue;
        const QString id = preset->getUUID();
        ids.push_back(id.toStdString());
        combo->addItem(preset->name(), id);
        const int row = combo->count() - 1;
        setRowFlag(combo, row, Qt::ItemIsUserCheckable, true);
        // Even an unchecked state matters: it makes this a row that uncheckPresets will find
        // later.
        setRowChecked(combo, row, false);
        if (!applied.empty() && id.toStdString() == applied) current = row;
    }
    {
        // The ids are gathered aside and swapped in at once, so presetIds() sees the old list or
        // the new one, never a half-filled one, and the lock is held only briefly.
        QMutexLocker lock(&mPresetIdsMutex);
        mPresetIds.swap(ids);
    }
    combo->insertSeparator(combo->count());
    // The action texts go in untranslated because setComboActionEnabled and presetActivated
    // compare rows with these same constants.
    combo->addItem(QString::fromLatin1(BRMetaDataPresets::kUpdatePresetText));
    combo->addItem(QString::fromLatin1(BRMetaDataPresets::kSaveNewPresetText));
    combo->addItem(QString::fromLatin1(BRMetaDataPresets::kDeletePresetText));
    const bool any = !list.items.empty();
    // Counted from the end, as the number of presets varies. With two presets the rows are "None"
    // 0, presets 1 and 2, separator 3 and actions 4 to 6; the count is 7, so update is 4 and
    // delete is 6. Both need a preset to work on, while saving a new one stays available.
    setRowFlag(combo, combo->count() - 3, Qt::ItemIsEnabled, any);
    setRowFlag(combo, combo->count() - 1, Qt::ItemIsEnabled, any);
    combo->setCurrentIndexAndBlockSignals(current);
    if (current > 0) setRowChecked(combo, current, true);
}

// Shows the given preset as applied without applying it. It only searches rows already in the
// combo, so a preset added to the store needs fillPresetsCombo first; an id that is not found ends
// on "None".
void BRMetaDataPaneBase::selectPreset(TessolComboBoxBase* combo, const std::string& identifier,
                                      bool includeGpsAndComments) {
    if (!combo || combo->count() < 4) return;
    uncheckPresets(combo);
    const int updateRow = combo->count() - 3;
    if (identifier.empty()) {
        setRowFlag(combo, updateRow, Qt::ItemIsEnabled, false);
    } else {
        const QString id = QString::fromStdString(identifier);
        // Only preset rows carry data; the action rows never match.
        for (int row = 0; row < updateRow; ++row) {
            if (combo->itemData(row).toString() != id) continue;
            bool differs = false;
            // With no record to compare, the preset counts as unmodified.
            if (const std::optional<VXExploreMetadataProperties> shown = currentMetadata()) {
                BRMetaDataPresets presets;
                differs = presets.presetDiffers(id.toUtf8(), *shown, includeGpsAndComments);
            }
            BRMetaDataPresets::markModified(combo, row, differs);
            combo->setCurrentIndexAndBlockSignals(row);
            setRowChecked(combo, row, true);
            setRowFlag(combo, updateRow, Qt::ItemIsEnabled, true);
            return;
        }
        // The applied preset is not listed (deleted elsewhere): it can still
        // be written anew.
        setRowFlag(combo, updateRow, Qt::ItemIsEnabled, true);
    }
    // The modified mark is taken off the row being left, so this has to run before the index moves
    // to 0.
    if (combo->currentIndex() > 0) BRMetaDataPresets::markModified(combo, combo->currentIndex(), false);
    combo->setCurrentIndexAndBlockSignals(0);
}

// Handles a row the user picked. Rows with an id apply that preset, the others are matched by
// action text, and "None" or the separator match nothing and are ignored.
void BRMetaDataPaneBase::presetActivated(TessolComboBoxBase* combo, int row, bool includeGpsAndComments,
                                         bool refillAfterSave) {
    if (!combo || row < 0 || row >= combo->count()) return;
    const QString id = combo->itemData(row).toString();
    if (!id.isEmpty()) {
        std::optional<VXExploreMetadataProperties> preset;
        {
            BRMetaDataPresets presets;
            VX_LOG_EVENT(presets.loadPresetMetadata(id.toUtf8(), &preset));
        }
        if (!preset) {
            // The row the user picked is not what the photos carry.
            selectPreset(combo, appliedPresetId(), includeGpsAndComments);
            return;
        }
        // The photos' state is decided by applyPreset. When it fails, the applied id is asked for
        // again so that the combo goes back to what the photos really carry.
        const VXResult err = applyPreset(id.toStdString(), *preset);
        if (err == kVXNoErr) {
            setRowChecked(combo, row, true);
        } else {
            VX_LOG_EVENT(err);
            selectPreset(combo, appliedPresetId(), includeGpsAndComments);
        }
        return;
    }
    const QString text = combo->itemText(row);
    if (text == QLatin1String(BRMetaDataPresets::kUpdatePresetText)) {
        updatePreset(combo);
        selectPreset(combo, appliedPresetId(), includeGpsAndComments);
    } else if (text == QLatin1String(BRMetaDataPresets::kSaveNewPresetText)) {
        // An unset save callback leaves the id empty and so ends like a cancelled dialog.
        std::string newId;
        if (mSaveNewPreset) {
            const VXResult err = mSaveNewPreset(newId);
            if (err != kVXNoErr && err != kVXErrCancelled) {
                VX_LOG_EVENT(err);
                return;
            }
        }
        if (!newId.empty()) {
            // Without the refill the new row must already be in the combo, otherwise selectPreset
            // falls back to "None".
            if (refillAfterSave) fillPresetsCombo(combo);
            selectPreset(combo, newId, includeGpsAndComments);
            presetSaved(newId);
        } else {
            // Cancelled: back to what the photos carry.
            selectPreset(combo, appliedPresetId(), includeGpsAndComments);
        }
    } else if (text == QLatin1String(BRMetaDataPresets::kDeletePresetText)) {
        deletePreset(combo);
    }
}

// Builds in edit only what the preset gives, starting from a blank record. Without a current
// record it returns an error and edit is left blank, so callers must check the result.
// Hierarchical keywords take precedence: if the preset has them, its flat list is not merged.
VXResult BRMetaDataPaneBase::mergePreset(const VXExploreMetadataProperties& preset,
                                         VXExploreMetadataProperties* edit) {
    if (!edit) return VX_LOG_EVENT(kVXErrNullObject);
    *edit = VXExploreMetadataProperties();
    const std::optional<VXExploreMetadataProperties> shown = currentMetadata();
    if (!shown) return VX_LOG_EVENT(kVXErrNullObject);
    edit->metadataTemplateGUID = preset.metadataTemplateGUID;
    // Keywords are added to the photos' keywords, never replaced. The
    // merged record of several photos holds the keywords all of them
    // share; the edit's list is what each photo gets added to its own.
    if (!preset.hierarchicalKeywords.isEmpty())
        edit->setHierarchicalKeywords(
            mergedKeywords(shown->hierarchicalKeywords, preset.hierarchicalKeywords), false);
    else if (!preset.keywords.isEmpty())
        edit->setKeywords(mergedKeywords(shown->keywords, preset.keywords), false);
    for (TextField field : kPresetTextFields)
        if (!(preset.*field).isEmpty()) edit->*field = preset.*field;
    // A rating of 0 also counts as not given, so a preset can raise or lower a rating but not
    // remove it. The invalid value is set explicitly to mark the rating as absent.
    if (preset.rating != 0 && preset.rating != VXExploreMetadataProperties::kInvalidRating)
        edit->setRating(preset.rating);
    else
        edit->setRating(VXExploreMetadataProperties::kInvalidRating);
    if (preset.userFlag != kVXMetaDataUserFlagNotSet) edit->setUserFlag(preset.userFlag);
    if (!preset.artists.isEmpty()) edit->setArtists(preset.artists, false);
    return kVXNoErr;
}

// Overwrites the applied preset, not necessarily the row shown, with the pane's current record
// after the user confirms.
void BRMetaDataPaneBase::updatePreset(TessolComboBoxBase* combo) {
    const std::string applied = appliedPresetId();
    if (applied.empty()) return;
    const QByteArray id = QByteArray::fromStdString(applied);
    VXNDPresetWrapper* preset = nullptr;
    BRMetaDataPresets presets;
    if (presets.getPreset(id, &preset) != kVXNoErr || !preset) return;
    QWidget* parent = presetDialogParent();
    TessolMessageBox box(parent);
    box.setWindowTitle(trPaneBase("Update Preset"));
    box.setText(trPaneBase("Update Preset?"));
    // The name is filled in after translation, so every translation has to keep the %1.
    box.setInformativeText(
        trPaneBase("Would you like to update the %1 preset with the current settings?").arg(preset->name()));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    if (QAbstractButton* save = box.button(QMessageBox::Save)) save->setText(trPaneBase("Update"));
    if (box.exec() == QMessageBox::Save) {
        // Read after the dialog closes, so what is stored is the record as it stands on
        // confirmation. Success alone is not enough for the refill; the store must also report
        // that it updated the preset.
        if (const std::optional<VXExploreMetadataProperties> shown = currentMetadata()) {
            bool updated = false;
            if (VX_LOG_EVENT(presets.updatePreset(parent, id, &*shown, &updated)) == kVXNoErr && updated) {
                fillPresetsCombo(combo);
                presetUpdated(applied);
            }
        }
    }
    // Gives back the reference getPreset handed out. Each path past that call has to reach this
    // line, so an early return added above would leak the preset.
    preset->Release();
}

void BRMetaDataPaneBase::deletePreset(TessolComboBoxBase* combo) {
    QString name;
    std::string deleted;
    BRMetaDataPresets presets;
    if (!mChoosePresetToDelete) return;
    if (presets.chooseAndDeletePreset(mChoosePresetToDelete, &name, &deleted) != kVXNoErr) return;
    // The pane hears of the deletion before the refill, because the refill asks it for the applied
    // preset again. The refill also moves the combo off the delete row.
    if (!deleted.empty()) presetDeleted(deleted);
    fillPresetsCombo(combo);
}

void BRMetaDataPaneBase::setMetadataProperties(const VXExploreMetadataProperties& metadata, bool allFields) {
    showMetadata(metadata, allFields);
}
