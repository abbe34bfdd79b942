/*
 * Stores metadata presets through the shared VXNDService and shows them in combo boxes. A preset
 * is a JSON text of the filled-in metadata fields, filed under one category that is made when the
 * first preset is saved. The combo functions are tied together by the row layout that fillCombo
 * builds: "None" at row 0, then the sorted presets with their identifiers as item data, then
 * optional action rows. Selecting, marking and reading the current preset rely on that order.
 */
#include "brmetadatapresets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/widgets/TessolControls.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("BRMetaDataPresets", text);
}

// Selects a row without telling listeners, so a change made by the program is not taken for a
// choice of the user. The earlier blocking state is put back rather than cleared, which keeps a
// caller's own block in force.
void setCurrentSilently(QComboBox* combo, int row) {
    if (auto* tessol = qobject_cast<TessolComboBoxBase*>(combo)) {
        tessol->setCurrentIndexAndBlockSignals(row);
        return;
    }
    const bool blocked = combo->blockSignals(true);
    combo->setCurrentIndex(row);
    combo->blockSignals(blocked);
}

void setChecked(QComboBox* combo, int row, bool checked) {
    combo->setItemData(row, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// Works for a QStandardItemModel, which a QComboBox has by default; with another model the call
// does nothing.
void setRowEnabled(QComboBox* combo, int row, bool enabled) {
    if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
        if (QStandardItem* item = model->item(row)) item->setEnabled(enabled);
}

} // namespace

// The list owns one reference to each item, so a pointer taken from it must not be used after the
// list is gone without a reference of its own.
BRMetaDataPresets::PresetList::~PresetList() {
    for (VXNDPresetWrapper* p : items)
        if (p) p->Release();
}

// The service reference taken here is given back in the destructor. It may be null, which is why
// the methods that use it test it first.
BRMetaDataPresets::BRMetaDataPresets() : mService(VXNDService::sharedInstanceAddRef()) {}

BRMetaDataPresets::~BRMetaDataPresets() {
    if (mService) mService->Release();
}

// Appends to the list and does not clear it. A cancelled call is passed on without a log entry, as
// it is no failure.
VXResult BRMetaDataPresets::listPresets(PresetList* presets, QString* categoryID) {
    if (!presets) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    VXNDCategoryOwner category;
    if (VXResult err = mService->getCategoryCopy(kUsage, QString::fromLatin1(kCategoryType),
                                                 QString::fromLatin1(kPluginID), category.out()))
        return err == kVXErrCancelled ? err : VXLogEvent(err, __FILE__, __LINE__);
    // No category means that no preset was saved yet: success, with the list and categoryID left
    // as they were.
    if (!category) return kVXNoErr;
    if (categoryID) *categoryID = category.get()->getUUID();
    std::vector<VXNDPresetOwner> found;
    if (VXResult err = mService->presetsByCategoryCopy(category.get()->getUUID(), &found))
        return err == kVXErrCancelled ? err : VXLogEvent(err, __FILE__, __LINE__);
    // release() hands the reference from the owner object to the list, whose destructor drops it.
    for (VXNDPresetOwner& p : found)
        presets->items.push_back(p.release());
    return kVXNoErr;
}

VXResult BRMetaDataPresets::getPreset(const QByteArray& identifier, VXNDPresetWrapper** preset) {
    if (!preset) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    *preset = nullptr;
    if (identifier.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const VXResult err = mService->getPresetCopy(QString::fromUtf8(identifier), preset);
    // An unknown identifier is no error: the result is success with a null preset, so callers must
    // test the pointer as well as the result.
    if (err == kVXErrNotFound) return kVXNoErr;
    return err && err != kVXErrCancelled ? VXLogEvent(err, __FILE__, __LINE__) : err;
}

// The comparison is exact and case-sensitive: "Travel" and "travel" count as different names.
bool BRMetaDataPresets::isNameUnused(const QString& name) {
    PresetList list;
    listPresets(&list, nullptr);
    for (VXNDPresetWrapper* p : list.items)
        if (p->name() == name) return false;
    return true;
}

// Does not look for an existing preset of the same name; isNameUnused is the separate check for
// that. The identifier is written only after the preset is saved.
VXResult BRMetaDataPresets::createPreset(const QString& name, const VXExploreMetadataProperties& metadata,
                                         QByteArray* identifier) {
    if (name.trimmed().isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    VXNDCategoryOwner category;
    if (VXResult err = mService->getCategoryCopy(kUsage, QString::fromLatin1(kCategoryType),
                                                 QString::fromLatin1(kPluginID), category.out()))
        return err == kVXErrCancelled ? err : VXLogEvent(err, __FILE__, __LINE__);
    // First use: the category is made hidden from the user and saved before the preset, because
    // the preset refers to it by its UUID.
    if (!category) {
        category.reset(new VXNDPresetCategory());
        category.get()->setUsage(kUsage);
        category.get()->setType(QString::fromLatin1(kCategoryType));
        category.get()->setPluginIDs({QString::fromLatin1(kPluginID)});
        category.get()->setName(QString::fromLatin1(kCategoryName));
        category.get()->setVisibleToUser(false);
        if (VXResult err = mService->saveCategory(category.get(), QString()))
            return VXLogEvent(err, __FILE__, __LINE__);
    }
    VXNDPresetOwner preset(new VXNDPresetWrapper(metadataToData(metadata), kUsage));
    preset.get()->setName(name.trimmed());
    preset.get()->setFactory(false);
    preset.get()->setVisibleToUser(true);
    preset.get()->setPluginIDs({QString::fromLatin1(kPluginID)});
    preset.get()->addCategoryID(category.get()->getUUID());
    if (VXResult err = mService->savePreset(preset.get(), false, QStringLiteral("BRMetaDataPresets")))
        return VXLogEvent(err, __FILE__, __LINE__);
    if (identifier) *identifier = preset.get()->getUUID().toUtf8();
    return kVXNoErr;
}

VXResult BRMetaDataPresets::deletePreset(const QByteArray& identifier) {
    if (identifier.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // Unlike in getPreset, a "not found" answer from the service is logged and returned as an
    // error.
    const VXResult err = mService->deletePreset(QString::fromUtf8(identifier), true, QString());
    return err && err != kVXErrCancelled ? VXLogEvent(err, __FILE__, __LINE__) : err;
}

// Only fields that hold something are written, so a missing key means empty text, an empty list or
// zero. Metadata with just the title "Sunset" and a rating of 3 gives an object of two keys. A new
// text field needs only a row in the table; its key must be plain ASCII because it is read as
// Latin-1.
QByteArray BRMetaDataPresets::metadataToData(const VXExploreMetadataProperties& m) {
    using M = VXExploreMetadataProperties;
    // Keys as the export reads them back; the location's city and country
    // are "city" and "country".
    static const std::pair<const char*, QString M::*> kTexts[] = {
        {"description", &M::description},
        {"title", &M::title},
        {"headline", &M::headline},
        {"copyright", &M::copyright},
        {"copyrightURL", &M::copyrightURL},
        {"usageTerms", &M::usageTerms},
        {"creditLine", &M::creditLine},
        {"source", &M::source},
        {"city", &M::locationCity},
        {"country", &M::locationCountry},
        {"locationState", &M::locationState},
        {"locationISOCountryCode", &M::locationISOCountryCode},
        {"sublocation", &M::sublocation},
        {"userComments", &M::userComments},
        {"gps", &M::gps},
        {"label", &M::label},
        {"jobTitle", &M::jobTitle},
        {"contactAddress", &M::contactAddress},
        {"contactCity", &M::contactCity},
        {"contactState", &M::contactState},
        {"contactPostalCode", &M::contactPostalCode},
        {"contactCountry", &M::contactCountry},
        {"contactPhone", &M::contactPhone},
        {"contactEmail", &M::contactEmail},
        {"contactWebsite", &M::contactWebsite},
        {"subjectCode", &M::subjectCode},
        {"descriptionWriter", &M::descriptionWriter},
        {"intellectualGenre", &M::intellectualGenre},
        {"sceneCode", &M::sceneCode},
        {"jobIdentifier", &M::jobIdentifier},
        {"instructions", &M::instructions},
    };
    QJsonObject json;
    for (const auto& [key, member] : kTexts)
        if (!(m.*member).isEmpty()) json.insert(QLatin1String(key), m.*member);
    if (!m.keywords.isEmpty())
        json.insert(QStringLiteral("keywords"), QJsonArray::fromStringList(m.keywords));
    if (!m.hierarchicalKeywords.isEmpty())
        json.insert(QStringLiteral("hierarchicalKeywords"),
                    QJsonArray::fromStringList(m.hierarchicalKeywords));
    if (!m.artists.isEmpty()) json.insert(QStringLiteral("artists"), QJsonArray::fromStringList(m.artists));
    if (m.rating != 0) json.insert(QStringLiteral("rating"), m.rating);
    if (m.userFlag != 0) json.insert(QStringLiteral("userFlag"), m.userFlag);
    return QJsonDocument(json).toJson(QJsonDocument::Indented);
}

// Both names are read without a null test, so the list must hold no null item here, though its
// destructor would accept one. The order of presets with equal names is not fixed.
void BRMetaDataPresets::sortPresets(PresetList* presets) {
    std::sort(presets->items.begin(), presets->items.end(), [](VXNDPresetWrapper* a, VXNDPresetWrapper* b) {
        return NaturalStringCaseInsensitiveCompareLessThan(a->name(), b->name());
    });
}

VXNDPresetWrapper* BRMetaDataPresets::presetAt(const PresetList& presets, int index) {
    // The negative test comes first, as -1 cast to size_t would be a huge number. The pointer is
    // borrowed from the list. The index counts presets, not combo rows: preset 0 of the sorted
    // list sits at row 1, below "None".
    return index >= 0 && size_t(index) < presets.items.size() ? presets.items[size_t(index)] : nullptr;
}

void BRMetaDataPresets::fillCombo(QComboBox* combo, bool withActions, const QByteArray& selected) {
    PresetList list;
    {
        // The store, and with it the service reference, is needed only for the listing; the list
        // keeps its own references to the presets.
        BRMetaDataPresets store;
        store.listPresets(&list, nullptr);
    }
    sortPresets(&list);
    // Clearing the combo and adding the first row change the current index, so signals stay off
    // until all rows are in.
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    combo->addItem(tr("None"));
    // The user cannot pick "None", but the code can still make it current.
    setRowEnabled(combo, 0, false);
    int current = -1;
    for (VXNDPresetWrapper* p : list.items) {
        const QByteArray id = p->getUUID().toUtf8();
        combo->addItem(p->name(), id);
        setChecked(combo, combo->count() - 1, false);
        if (!selected.isEmpty() && id == selected) current = combo->count() - 1;
    }
    if (withActions) {
        combo->insertSeparator(combo->count());
        combo->addItem(tr("Update Preset With Current Settings"));
        // Updating and deleting need a preset to act on; saving a new one stays enabled even with
        // an empty list.
        setRowEnabled(combo, combo->count() - 1, !list.items.empty());
        combo->addItem(tr("Save New Preset..."));
        combo->addItem(tr("Delete Preset..."));
        setRowEnabled(combo, combo->count() - 1, !list.items.empty());
    }
    combo->blockSignals(blocked);
    if (current >= 0) {
        setCurrentSilently(combo, current);
        setChecked(combo, current, true);
    } else {
        // Reached when no identifier was given or it matches no preset, for example one deleted
        // since.
        setCurrentSilently(combo, 0);
    }
}

// withActions must be the value given to fillCombo, because the update row is found by counting
// from the end. With two presets the rows are 0 to 6, and 7 - 3 = 4 is the update row, after the
// separator at 3. An unknown identifier selects "None" and leaves that row's state alone.
void BRMetaDataPresets::selectInCombo(QComboBox* combo, const QByteArray& identifier, bool withActions) {
    if (!identifier.isEmpty()) {
        const int row = combo->findData(identifier);
        if (row >= 0) {
            setCurrentSilently(combo, row);
            setChecked(combo, row, true);
            if (withActions && combo->count() >= 3) setRowEnabled(combo, combo->count() - 3, true);
            return;
        }
    } else if (withActions && combo->count() >= 3) {
        setRowEnabled(combo, combo->count() - 3, false);
    }
    // The preset being left loses its "modified" star; "None" at row 0 and an empty selection of
    // -1 have none to lose.
    if (combo->currentIndex() > 0) {
        QString text = combo->itemText(combo->currentIndex());
        if (text.endsWith(QLatin1Char('*'))) {
            text.chop(1);
            combo->setItemText(combo->currentIndex(), text);
        }
    }
    setCurrentSilently(combo, 0);
}

// "None" and rows out of range are ignored. The star is added only when it is absent, so repeated
// calls do not pile up stars.
void BRMetaDataPresets::markModified(QComboBox* combo, int row, bool modified) {
    if (row <= 0 || row >= combo->count()) return;
    QString text = combo->itemText(row);
    if (modified && !text.endsWith(QLatin1Char('*')))
        text += QLatin1Char('*');
    else if (!modified && text.endsWith(QLatin1Char('*')))
        text.chop(1);
    combo->setItemText(row, text);
}

// "None" and the action rows carry no item data, so an empty string means that no preset is
// current.
std::string BRMetaDataPresets::currentPresetId(QComboBox* combo) {
    if (!combo || combo->currentIndex() < 0) return std::string();
    return combo->currentData().toByteArray().toStdString();
}
