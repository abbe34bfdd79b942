/*
 * Stores photo metadata as named presets in the shared VXNDService and shows them in a combo box.
 * Saving cuts the metadata down to the blocks picked in a dialog, turns it into JSON and files it
 * under one category, which the first save creates. Reading goes back through getPreset and
 * metadataFromData, and the result can be merged into a photo or compared with one; in both, a
 * field the preset leaves unset does not count. Wrappers are reference counted, so each one
 * fetched has to be released once. The combo helpers depend on the row order that fillCombo
 * builds, so it has to run first.
 */
#include "brmetadatapresets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>

#include <algorithm>
#include <utility>

#include "brsavemetadatapresetdialog.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreMetadataBlocks.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/widgets/TessolControls.h"

namespace {

QString trPresets(const char* text) {
    return QCoreApplication::translate("BRMetaDataPresets", text);
}

// Selects a row without telling listeners, so that a change made by code is not taken for a choice
// by the user. A TessolComboBoxBase has its own call for this; any other combo has its signals
// blocked around the change.
void setCurrentSilently(QComboBox* combo, int row) {
    if (auto* tessol = qobject_cast<TessolComboBoxBase*>(combo)) {
        tessol->setCurrentIndexAndBlockSignals(row);
        return;
    }
    // The earlier state is put back rather than plain false, so a caller that had already blocked
    // the signals keeps them blocked.
    const bool blocked = combo->blockSignals(true);
    combo->setCurrentIndex(row);
    combo->blockSignals(blocked);
}

void setChecked(QComboBox* combo, int row, bool checked) {
    combo->setItemData(row, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// Works only on a QStandardItemModel, which is what a QComboBox has by default; with another
// model, or a row that does not exist, nothing happens.
void setRowEnabled(QComboBox* combo, int row, bool enabled) {
    if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
        if (QStandardItem* item = model->item(row)) item->setEnabled(enabled);
}

} // namespace

// The list owns one reference to each entry and gives it back here, so a pointer taken from items
// is good only as long as the list lives, unless its taker adds a reference.
BRMetaDataPresets::PresetList::~PresetList() {
    for (VXNDPresetWrapper* p : items)
        if (p) p->Release();
}

BRMetaDataPresets::BRMetaDataPresets() : mService(VXNDService::sharedInstanceAddRef()) {}

BRMetaDataPresets::~BRMetaDataPresets() {
    if (mService) mService->Release();
}

// Appends the presets of this plug-in's category to the list in the order the service gives them;
// sorting is left to the callers. A cancelled call is passed on without a log entry, unlike other
// errors.
VXResult BRMetaDataPresets::listPresets(PresetList* presets, QString* categoryID) {
    if (!presets) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    VXNDCategoryOwner category;
    if (VXResult err = mService->getCategoryCopy(kUsage, QString::fromLatin1(kCategoryType),
                                                 QString::fromLatin1(kPluginID), category.out()))
        return err == kVXErrCancelled ? err : VXLogEvent(err, __FILE__, __LINE__);
    // No category means that nothing has been saved yet. That is an empty list and not an error,
    // and categoryID stays as the caller set it.
    if (!category) return kVXNoErr;
    if (categoryID) *categoryID = category.get()->getUUID();
    std::vector<VXNDPresetOwner> found;
    if (VXResult err = mService->presetsByCategoryCopy(category.get()->getUUID(), &found))
        return err == kVXErrCancelled ? err : VXLogEvent(err, __FILE__, __LINE__);
    // release() hands the reference from the owner to the list, whose destructor gives it back.
    // Without it both would release the same preset.
    for (VXNDPresetOwner& p : found)
        presets->items.push_back(p.release());
    return kVXNoErr;
}

// On success the caller owns the returned reference. A preset that does not exist is reported as
// kVXNoErr with a null *preset, so callers have to test both the result and the pointer.
VXResult BRMetaDataPresets::getPreset(const QByteArray& identifier, VXNDPresetWrapper** preset) {
    if (!preset) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    *preset = nullptr;
    if (identifier.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const VXResult err = mService->getPresetCopy(QString::fromUtf8(identifier), preset);
    if (err == kVXErrNotFound) return kVXNoErr;
    return err && err != kVXErrCancelled ? VXLogEvent(err, __FILE__, __LINE__) : err;
}

// Compares names exactly, so "Travel" and "travel" count as two names. The list is fetched anew on
// each call, so presets saved in the meantime are seen.
bool BRMetaDataPresets::isNameUnused(const QString& name) {
    PresetList list;
    listPresets(&list, nullptr);
    for (VXNDPresetWrapper* p : list.items)
        if (p->name() == name) return false;
    return true;
}

// Saves under the trimmed name: " Travel " is checked and stored as "Travel". The identifier is
// written only once the preset is saved.
VXResult BRMetaDataPresets::createPreset(const QString& name, const VXExploreMetadataProperties& metadata,
                                         QByteArray* identifier) {
    if (name.trimmed().isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // Names are unique within the category whoever asks (the save dialog
    // already refuses a used one).
    if (!isNameUnused(name.trimmed())) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXNDCategoryOwner category;
    if (VXResult err = mService->getCategoryCopy(kUsage, QString::fromLatin1(kCategoryType),
                                                 QString::fromLatin1(kPluginID), category.out()))
        return err == kVXErrCancelled ? err : VXLogEvent(err, __FILE__, __LINE__);
    // First save for this plug-in: the category is made with the same usage, type and plug-in ID
    // that the lookups ask for, since otherwise later calls would not find it. It is saved before
    // the preset that refers to it, and a failure here ends the call with no preset written.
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
    // This link is what makes listPresets find the preset, as it asks the service by the
    // category's UUID.
    preset.get()->addCategoryID(category.get()->getUUID());
    if (VXResult err = mService->savePreset(preset.get(), false, QStringLiteral("BRMetaDataPresets")))
        return VXLogEvent(err, __FILE__, __LINE__);
    if (identifier) *identifier = preset.get()->getUUID().toUtf8();
    return kVXNoErr;
}

// Unlike getPreset, this passes kVXErrNotFound on as a logged error. Only a cancelled call comes
// back unlogged.
VXResult BRMetaDataPresets::deletePreset(const QByteArray& identifier) {
    if (identifier.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mService) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const VXResult err = mService->deletePreset(QString::fromUtf8(identifier), true, QString());
    return err && err != kVXErrCancelled ? VXLogEvent(err, __FILE__, __LINE__) : err;
}

namespace {

using M = VXExploreMetadataProperties;

// The text fields of the stored form with their keys. Keys never change
// once written (the export reads presets too); the location's city and
// country are "city" and "country".
const std::pair<const char*, QString M::*> kTextKeys[] = {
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

// The list fields of the stored form. Writing, reading and the clean-up after reading all walk
// this table, while mergeInto treats artists apart from the two keyword lists.
const std::pair<const char*, QStringList M::*> kListKeys[] = {
    {"keywords", &M::keywords},
    {"hierarchicalKeywords", &M::hierarchicalKeywords},
    {"artists", &M::artists},
};

// The IPTC texts a preset is compared on, in the order they are tested.
QString M::*const kComparedTexts[] = {
    &M::jobTitle,          &M::contactAddress,  &M::contactCity,  &M::contactState,
    &M::contactPostalCode, &M::contactCountry,  &M::contactPhone, &M::contactEmail,
    &M::contactWebsite,    &M::headline,        &M::subjectCode,  &M::descriptionWriter,
    &M::intellectualGenre, &M::sceneCode,       &M::sublocation,  &M::locationCity,
    &M::locationState,     &M::locationCountry, &M::title,        &M::jobIdentifier,
    &M::instructions,      &M::creditLine,      &M::source,       &M::copyright,
    &M::copyrightURL,      &M::usageTerms,
};

// A text counts only if it is neither empty nor the kMixed marker, which stands for photos that
// disagree. Writing, reading and merging all rely on this test, so the marker is never stored or
// copied to a photo as if it were text.
bool isValue(const QString& text) {
    return !text.isEmpty() && text != QLatin1String(M::kMixed);
}

// The same test for rating and flag: 0 means not set, and the two marker numbers are no values
// either. A preset can therefore set a rating of 3 but cannot reset one to 0.
bool isNumberValue(int32_t n) {
    return n != 0 && n != M::kMixedNumber && n != M::kInvalidRating;
}

// Keeps order and duplicates and drops only the entries that are no values: "A", "", "B", "A"
// gives "A", "B", "A".
QStringList valuesOf(const QStringList& list) {
    QStringList out;
    for (const QString& entry : list)
        if (isValue(entry)) out << entry;
    return out;
}

// The three readers share one rule: a key that is absent or null succeeds and leaves *out alone,
// so the field keeps its default, while a value of the wrong type fails and with it the whole
// read.
bool readText(const QJsonValue& v, QString* out) {
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isString()) return false;
    *out = v.toString();
    return true;
}

// One entry that is not a string fails the list, by which time *out may hold the entries before
// it. metadataFromData reads into a local object, so such a partial list never reaches its caller.
bool readList(const QJsonValue& v, QStringList* out) {
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isArray()) return false;
    out->clear();
    for (const QJsonValue& entry : v.toArray()) {
        if (!entry.isString()) return false;
        *out << entry.toString();
    }
    return true;
}

// JSON numbers arrive as doubles, so only whole ones are taken: 3.0 gives 3, but 3.5 converts to
// 3, which no longer equals 3.5, and is refused. The limit of 1e9 either way fits in an int32_t.
bool readInteger(const QJsonValue& v, int32_t* out) {
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    // The range first: converting a number outside it (or NaN) is undefined.
    if (!(d >= -1e9 && d <= 1e9) || d != double(int32_t(d))) return false;
    *out = int32_t(d);
    return true;
}

// Whether a photo holds a keyword: in its flat list, among its keyword
// paths, or as a level of one of them (a file's "Dogs" beside its path
// "Animals|Dogs").
bool holdsKeyword(const M& photo, const QString& keyword) {
    return photo.keywords.contains(keyword) || photo.hierarchicalKeywords.contains(keyword) ||
           VXExploreHierarchicalKeywordsModel::keywordInHierarchicalList(keyword, photo.hierarchicalKeywords);
}

} // namespace

VXResult BRMetaDataPresets::presetsIterator(PresetList* presets) {
    const VXResult err = listPresets(presets, nullptr);
    if (!err) sortPresets(presets);
    return err;
}

// Only fields that hold a value are written, so a missing key means "not set". Metadata with no
// values at all still gives a valid object that holds just the version.
QByteArray BRMetaDataPresets::metadataToData(const VXExploreMetadataProperties& m) {
    QJsonObject json;
    json.insert(QStringLiteral("version"), kDataVersion);
    for (const auto& [key, member] : kTextKeys)
        if (isValue(m.*member)) json.insert(QLatin1String(key), m.*member);
    for (const auto& [key, member] : kListKeys) {
        const QStringList values = valuesOf(m.*member);
        if (!values.isEmpty()) json.insert(QLatin1String(key), QJsonArray::fromStringList(values));
    }
    if (isNumberValue(m.rating)) json.insert(QStringLiteral("rating"), m.rating);
    if (isNumberValue(m.userFlag)) json.insert(QStringLiteral("userFlag"), m.userFlag);
    return QJsonDocument(json).toJson(QJsonDocument::Indented);
}

// Takes all or nothing: *metadata is assigned only after every check has passed, so on an error it
// keeps what it held. Unreadable data is returned without a log entry, which leaves the choice to
// the caller: loadPresetMetadata logs it, presetDiffers does not.
VXResult BRMetaDataPresets::metadataFromData(const QByteArray& data, VXExploreMetadataProperties* metadata) {
    if (!metadata) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return kVXErrUnreadable;
    const QJsonObject json = doc.object();
    // Data without a version is read as the current one. A version below 1 or newer than
    // kDataVersion is refused rather than read in part.
    int32_t version = kDataVersion;
    if (!readInteger(json.value(QStringLiteral("version")), &version) || version < 1 ||
        version > kDataVersion)
        return kVXErrUnreadable;
    M m;
    for (const auto& [key, member] : kTextKeys)
        if (!readText(json.value(QLatin1String(key)), &(m.*member))) return kVXErrUnreadable;
    for (const auto& [key, member] : kListKeys)
        if (!readList(json.value(QLatin1String(key)), &(m.*member))) return kVXErrUnreadable;
    // The checks run on the value after reading, so they cover the default too when the key is
    // missing. Ratings from -1 to 5 pass; 6 makes the data unreadable.
    if (!readInteger(json.value(QStringLiteral("rating")), &m.rating) || m.rating < -1 || m.rating > 5)
        return kVXErrUnreadable;
    if (!readInteger(json.value(QStringLiteral("userFlag")), &m.userFlag) ||
        (m.userFlag != kVXMetaDataUserFlagNotSet && m.userFlag != kVXMetaDataUserFlagDisliked &&
         m.userFlag != kVXMetaDataUserFlagLiked))
        return kVXErrUnreadable;
    // A marker of disagreeing photos is no value (older data may hold one).
    for (const auto& [key, member] : kTextKeys)
        if (!isValue(m.*member)) (m.*member).clear();
    for (const auto& [key, member] : kListKeys)
        m.*member = valuesOf(m.*member);
    *metadata = std::move(m);
    return kVXNoErr;
}

// Applies a preset to one photo. Texts, artists, rating and flag replace the photo's own where the
// preset has a value, while keywords are added to those already there.
void BRMetaDataPresets::mergeInto(const VXExploreMetadataProperties& preset,
                                  VXExploreMetadataProperties* photo) {
    if (!photo) return;
    for (const auto& [key, member] : kTextKeys)
        if (isValue(preset.*member)) photo->*member = preset.*member;
    const QStringList artists = valuesOf(preset.artists);
    if (!artists.isEmpty()) photo->artists = artists;
    // The contains test runs against the growing list, so a keyword repeated in the preset is
    // added once. A photo with "Cat", "Dog" and a preset with "Dog", "Bird" end up as "Cat",
    // "Dog", "Bird".
    for (QStringList M::*list : {&M::keywords, &M::hierarchicalKeywords})
        for (const QString& keyword : valuesOf(preset.*list))
            if (!(photo->*list).contains(keyword)) (photo->*list).append(keyword);
    if (isNumberValue(preset.rating)) photo->rating = preset.rating;
    if (isNumberValue(preset.userFlag)) photo->userFlag = preset.userFlag;
}

// Tells whether the current metadata lacks something the preset sets. Fields that are empty or 0
// in the preset are skipped, so an empty preset differs from nothing. A kMixed text in current
// does differ, as it equals no preset text that metadataFromData lets through.
bool BRMetaDataPresets::metadataDiffers(const VXExploreMetadataProperties& preset,
                                        const VXExploreMetadataProperties& current,
                                        bool includeGpsAndComments) {
    // Applying a preset adds its keywords to the photos' own, so the photos
    // match while they hold every one of them, whatever else they hold.
    for (const QString& keyword : preset.keywords)
        if (!holdsKeyword(current, keyword)) return true;
    // Paths have to match in full. A flat preset keyword "Dogs" is met by a photo's path
    // "Animals|Dogs", but a preset path "Animals|Dogs" is not met by a photo's flat "Dogs".
    for (const QString& keyword : preset.hierarchicalKeywords)
        if (!current.hierarchicalKeywords.contains(keyword)) return true;
    // White space at either end of the description is ignored; the other texts are compared
    // exactly.
    if (!preset.description.isEmpty() && preset.description.trimmed() != current.description.trimmed())
        return true;
    if (!preset.label.isEmpty() && preset.label != current.label) return true;
    if (preset.rating != 0 && preset.rating != current.rating) return true;
    if (preset.userFlag != 0 && preset.userFlag != current.userFlag) return true;
    if (includeGpsAndComments) {
        if (!preset.userComments.isEmpty() && preset.userComments != current.userComments) return true;
        if (!preset.gps.isEmpty() && preset.gps != current.gps) return true;
    }
    // Artists are compared as a whole list, order included, because applying a preset replaces the
    // list instead of adding to it.
    if (!preset.artists.isEmpty() && preset.artists != current.artists) return true;
    for (QString M::*member : kComparedTexts)
        if (!(preset.*member).isEmpty() && preset.*member != current.*member) return true;
    return false;
}

VXResult BRMetaDataPresets::copyMetadataBlocks(const VXExploreMetadataProperties* metadata,
                                               const VXExploreMetadataBlocks& blocks,
                                               VXExploreMetadataProperties* copy) {
    if (!metadata || !copy) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    *copy = VXExploreMetadataCopyBlocks(*metadata, blocks);
    return kVXNoErr;
}

VXResult BRMetaDataPresets::loadPresetMetadata(const QByteArray& identifier,
                                               std::optional<VXExploreMetadataProperties>* metadata) {
    return loadPresetMetadata(identifier, metadata, nullptr);
}

// An unknown identifier gives kVXNoErr with *metadata empty, so callers have to check the optional
// as well as the result. Both outputs are cleared first and filled only after the data has been
// read, so an error leaves no values from an earlier call.
VXResult BRMetaDataPresets::loadPresetMetadata(const QByteArray& identifier,
                                               std::optional<VXExploreMetadataProperties>* metadata,
                                               QString* name) {
    if (!metadata) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    metadata->reset();
    if (name) name->clear();
    VXNDPresetOwner preset;
    if (VXResult err = getPreset(identifier, preset.out())) return err;
    if (!preset) return kVXNoErr;
    VXExploreMetadataProperties m;
    if (VXResult err = metadataFromData(preset.get()->data(), &m)) return VXLogEvent(err, __FILE__, __LINE__);
    // The GUID is not part of the stored JSON. It is set from the preset's UUID here, so the
    // loaded values carry the identity of the preset they came from.
    m.setMetadataTemplateGUID(preset.get()->getUUID().toStdString());
    if (name) *name = preset.get()->name();
    *metadata = std::move(m);
    return kVXNoErr;
}

// A preset that is missing or cannot be fetched counts as not different, so false does not prove
// that the preset exists.
bool BRMetaDataPresets::presetDiffers(const QByteArray& identifier,
                                      const VXExploreMetadataProperties& current,
                                      bool includeGpsAndComments) {
    VXNDPresetOwner preset;
    if (getPreset(identifier, preset.out()) || !preset) return false;
    VXExploreMetadataProperties values;
    // Data that cannot be read gives no values to differ from.
    if (metadataFromData(preset.get()->data(), &values)) return false;
    return metadataDiffers(values, current, includeGpsAndComments);
}

// Cancelling the dialog returns kVXNoErr with the identifier empty, and that empty identifier is
// how a caller tells it from a saved preset. createPreset checks the name again after the dialog
// has closed.
VXResult BRMetaDataPresets::saveAsPreset(QWidget* parent, const VXExploreMetadataProperties* metadata,
                                         QByteArray* identifier) {
    if (identifier) identifier->clear();
    // Asked before the dialog: the user is not asked for a name that could
    // not be used.
    if (!metadata) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    BRSaveMetaDataPresetDialog dialog(parent);
    dialog.setNameValidator([this](const QString& name) { return isNameUnused(name); });
    if (!dialog.run()) return kVXNoErr;
    QString name;
    VXExploreMetadataBlocks blocks;
    dialog.values(&name, &blocks);
    VXExploreMetadataProperties copy;
    if (VXResult err = copyMetadataBlocks(metadata, blocks, &copy)) return err;
    return createPreset(name, copy, identifier);
}

// Replaces the content of an existing preset, and its name if the user changes it, while the same
// wrapper is saved again. *updated becomes true only after the save, so kVXNoErr with false means
// the dialog was cancelled. Blocks left out in the dialog are dropped from the preset, not kept
// from its old data.
VXResult BRMetaDataPresets::updatePreset(QWidget* parent, const QByteArray& identifier,
                                         const VXExploreMetadataProperties* metadata, bool* updated) {
    if (updated) *updated = false;
    if (identifier.isEmpty() || !metadata) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXNDPresetOwner preset;
    if (VXResult err = getPreset(identifier, preset.out())) return err;
    if (!preset) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    const QString ownName = preset.get()->name();
    BRSaveMetaDataPresetDialog dialog(parent);
    dialog.setValues(ownName, VXExploreMetadataBlocks::all());
    // The preset's own name is already in the list, so isNameUnused alone would refuse to save
    // under an unchanged name.
    dialog.setNameValidator(
        [this, ownName](const QString& name) { return name == ownName || isNameUnused(name); });
    if (!dialog.run()) return kVXNoErr;
    QString name;
    VXExploreMetadataBlocks blocks;
    dialog.values(&name, &blocks);
    VXExploreMetadataProperties copy;
    if (VXResult err = copyMetadataBlocks(metadata, blocks, &copy)) return err;
    preset.get()->setName(name);
    preset.get()->setData(metadataToData(copy));
    // mService needs no test here, because getPreset has already failed if it is null.
    const VXResult err = mService->savePreset(preset.get(), true, QString());
    if (err) return err == kVXErrCancelled ? err : VXLogEvent(err, __FILE__, __LINE__);
    if (updated) *updated = true;
    return kVXNoErr;
}

// Sorts by name, ignoring case and in natural order, so "Set 2" comes before "Set 10". std::sort
// is not stable, so names that compare equal may come in either order.
void BRMetaDataPresets::sortPresets(PresetList* presets) {
    std::sort(presets->items.begin(), presets->items.end(), [](VXNDPresetWrapper* a, VXNDPresetWrapper* b) {
        return NaturalStringCaseInsensitiveCompareLessThan(a->name(), b->name());
    });
}

// Returns a borrowed pointer that the list still owns, or null for a negative index or one past
// the end. The sign is tested first because a negative int would turn into a huge size_t.
VXNDPresetWrapper* BRMetaDataPresets::presetAt(const PresetList& presets, int index) {
    return index >= 0 && size_t(index) < presets.items.size() ? presets.items[size_t(index)] : nullptr;
}

// Rebuilds the rows as "None", the sorted presets and, with actions, a separator, update, save and
// delete. With two presets that is None at 0, presets at 1 and 2, the separator at 3 and the
// actions at 4, 5 and 6. selectInCombo counts back from the end to find the update row, so a
// change in this order has to be made there too.
void BRMetaDataPresets::fillCombo(QComboBox* combo, bool withActions, const QByteArray& selected) {
    PresetList list;
    {
        BRMetaDataPresets store;
        store.listPresets(&list, nullptr);
    }
    sortPresets(&list);
    // Clearing the combo and adding the first row both change the current index, which would
    // otherwise reach listeners while the list is half built.
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    combo->addItem(trPresets("None"));
    // The user cannot pick this row, but code can still make it current, which is how the combo
    // shows that no preset is selected.
    setRowEnabled(combo, 0, false);
    int current = -1;
    for (VXNDPresetWrapper* p : list.items) {
        // The identifier is stored as a QByteArray, the type that selectInCombo searches with and
        // currentPresetId reads back. "None", the separator and the action rows carry no data.
        const QByteArray id = p->getUUID().toUtf8();
        combo->addItem(p->name(), id);
        setChecked(combo, combo->count() - 1, false);
        if (!selected.isEmpty() && id == selected) current = combo->count() - 1;
    }
    if (withActions) {
        combo->insertSeparator(combo->count());
        combo->addItem(QString::fromLatin1(kUpdatePresetText));
        // Update and delete need a preset to work on, so they are disabled while there is none;
        // saving a new one is possible at any time.
        setRowEnabled(combo, combo->count() - 1, !list.items.empty());
        combo->addItem(QString::fromLatin1(kSaveNewPresetText));
        combo->addItem(QString::fromLatin1(kDeletePresetText));
        setRowEnabled(combo, combo->count() - 1, !list.items.empty());
    }
    combo->blockSignals(blocked);
    if (current >= 0) {
        setCurrentSilently(combo, current);
        setChecked(combo, current, true);
    } else {
        setCurrentSilently(combo, 0);
    }
}

// Moves the selection in a combo that is already filled. An identifier that is empty or has no row
// selects "None".
void BRMetaDataPresets::selectInCombo(QComboBox* combo, const QByteArray& identifier, bool withActions) {
    if (!identifier.isEmpty()) {
        const int row = combo->findData(identifier);
        if (row >= 0) {
            setCurrentSilently(combo, row);
            setChecked(combo, row, true);
            // The update row is third from the end: of 7 rows it is row 4, before save at 5 and
            // delete at 6. It is enabled when a preset is selected and disabled when the
            // identifier is empty.
            if (withActions && combo->count() >= 3) setRowEnabled(combo, combo->count() - 3, true);
            return;
        }
    } else if (withActions && combo->count() >= 3) {
        setRowEnabled(combo, combo->count() - 3, false);
    }
    // The row being left may still carry the star from markModified. It is taken off before "None"
    // is selected, since after that currentIndex no longer points to that row.
    if (combo->currentIndex() > 0) {
        QString text = combo->itemText(combo->currentIndex());
        if (text.endsWith(QLatin1Char('*'))) {
            text.chop(1);
            combo->setItemText(combo->currentIndex(), text);
        }
    }
    setCurrentSilently(combo, 0);
}

// Shows unsaved changes as a star after the row's text. Calling it twice with the same value
// changes nothing more, so "Travel*" never becomes "Travel**". Row 0, "None", is left alone.
void BRMetaDataPresets::markModified(QComboBox* combo, int row, bool modified) {
    if (row <= 0 || row >= combo->count()) return;
    QString text = combo->itemText(row);
    if (modified && !text.endsWith(QLatin1Char('*')))
        text += QLatin1Char('*');
    else if (!modified && text.endsWith(QLatin1Char('*')))
        text.chop(1);
    combo->setItemText(row, text);
}

// Rows without data give an empty string, so an empty result means that the current row is no
// preset.
std::string BRMetaDataPresets::currentPresetId(QComboBox* combo) {
    if (!combo || combo->currentIndex() < 0) return std::string();
    return combo->currentData().toByteArray().toStdString();
}

// Lets the callback pick a preset by UUID and deletes it. An empty answer means cancelled and
// returns kVXNoErr with both outputs empty.
VXResult BRMetaDataPresets::chooseAndDeletePreset(const PresetChooser& choose, QString* name,
                                                  std::string* identifier) {
    if (name) name->clear();
    if (identifier) identifier->clear();
    if (!choose) return VX_LOG_EVENT(kVXErrNullObject);
    PresetList list;
    if (VXResult err = VX_LOG_EVENT(listPresets(&list, nullptr))) return err;
    sortPresets(&list);
    const std::vector<VXNDPresetWrapper*>& offered = list.items;
    // The callback gets borrowed pointers that are released when this method returns, so it must
    // neither keep nor release them.
    const QString chosen = choose(offered);
    if (chosen.isEmpty()) return kVXNoErr;
    for (VXNDPresetWrapper* preset : offered)
        if (preset->getUUID() == chosen && name) *name = preset->name();
    if (VXResult err = VX_LOG_EVENT(deletePreset(chosen.toUtf8()))) return err;
    // Set only after the deletion has succeeded, whereas the name is filled in before it. A caller
    // should therefore go by the identifier to learn whether a preset was deleted.
    if (identifier) *identifier = chosen.toStdString();
    return kVXNoErr;
}
