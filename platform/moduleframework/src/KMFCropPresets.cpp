/*
 * Holds the crop tool's presets by category: fixed ones built in code, and the user's own sizes
 * kept in a JSON file. The constructor builds the fixed categories, loads the user sizes and then
 * merges them into the Custom category, whose list ends with the manage entry followed by the
 * custom size entry. Edits to the user sizes go through setCustomPresets, which filters them,
 * rebuilds Custom, saves and then tells listeners. The selection is a category name and an index
 * into that category's list, so it is dropped when the user sizes are replaced under it.
 */
#include "vx/moduleframework/KMFCropPresets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPathUtils.h"

// These texts are lookup keys, for categories as well as for presets, and are compared
// untranslated. Translate them only for display, through GetPresetName; a translated text passed
// to category() or select() would not match in another language.
const QString KMFCropPresets::kFreeform = QStringLiteral("Freeform");
const QString KMFCropPresets::kRatio = QStringLiteral("Ratio");
const QString KMFCropPresets::kCustom = QStringLiteral("Custom");
const QString KMFCropPresets::kNone = QStringLiteral("None");
const QString KMFCropPresets::kManageCustomSizes = QStringLiteral("Manage Custom Sizes");
const QString KMFCropPresets::kOriginalRatio = QStringLiteral("Original Ratio");

namespace {

// The file's layout; a later layout adds an upgrade step for this one.
constexpr int kFileVersion = 1;

// Ties a unit code to its untranslated name. That name is also what the JSON carries, so rewording
// one makes sizes saved under the old word unreadable.
struct UnitName {
    int32_t code;
    const char* name;
};
// The order here is the order GetDimensionUnitNames returns. QT_TRANSLATE_NOOP only marks the text
// for translation; the lookup happens at each use.
constexpr UnitName kUnits[] = {
    {kKMFCropUnitPixels, QT_TRANSLATE_NOOP("KMFCropPresets", "pixels")},
    {kKMFCropUnitInches, QT_TRANSLATE_NOOP("KMFCropPresets", "inches")},
    {kKMFCropUnitCentimeters, QT_TRANSLATE_NOOP("KMFCropPresets", "cm")},
    {kKMFCropUnitMillimeters, QT_TRANSLATE_NOOP("KMFCropPresets", "mm")},
    {kKMFCropUnitPercent, QT_TRANSLATE_NOOP("KMFCropPresets", "percent")},
};

// A user size with one of these names could not be told from the entries rebuildCustom appends, as
// select() and isManageCustomSizesEntry go by name.
bool isReservedName(const QString& name) {
    return name == KMFCropPresets::kCustom || name == KMFCropPresets::kFreeform ||
           name == KMFCropPresets::kManageCustomSizes || name == KMFCropPresets::kNone;
}

// The one gate for user sizes, shared by reading a file, reading raw data and setCustomPresets. An
// empty unit name means the code is not in kUnits. The finite test is needed besides the range
// test, as infinity is greater than 0 too.
bool isUsableSize(const KMFCropToolData& data) {
    return !data.name().trimmed().isEmpty() && !isReservedName(data.name()) &&
           !KMFCropPresets::GetDimensionUnitName(data.dimensionUnits()).isEmpty() &&
           std::isfinite(data.horizontalValue()) && std::isfinite(data.verticalValue()) &&
           data.horizontalValue() > 0 && data.verticalValue() > 0;
}

} // namespace

// Reads one size as presetRawData writes it. The result is built in a local and assigned last, so
// on kVXErrBadMessage this object keeps its old values. The crop mode is not part of the data:
// what is read becomes a fixed size.
VXResult KMFCropToolData::initWithPresetRawData(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return kVXErrBadMessage;
    const QJsonObject row = doc.object();
    // A width or height that is missing or not a number becomes -1, which isUsableSize refuses.
    // The pixels are a placeholder until the unit name is resolved.
    KMFCropToolData data(row.value("name").toString(), kKMFCropModeFixedSize,
                         float(row.value("width").toDouble(-1)), float(row.value("height").toDouble(-1)),
                         kKMFCropUnitPixels);
    if (!data.setDimensionUnits(row.value("unit").toString()) || !isUsableSize(data)) return kVXErrBadMessage;
    *this = data;
    return kVXNoErr;
}

QByteArray KMFCropToolData::presetRawData() const {
    QJsonObject row;
    row.insert("name", mName);
    row.insert("width", double(mHorizontal));
    row.insert("height", double(mVertical));
    // A code outside kUnits writes no "unit" at all, and initWithPresetRawData then refuses the
    // data rather than assuming pixels.
    for (const UnitName& unit : kUnits)
        if (unit.code == mUnits) row.insert("unit", QString::fromLatin1(unit.name));
    return QJsonDocument(row).toJson(QJsonDocument::Compact);
}

// An unknown name returns false and leaves the units as they were, so the caller has to look at
// the result.
bool KMFCropToolData::setDimensionUnits(const QString& unitName) {
    const int32_t code = KMFCropPresets::dimensionUnitForName(unitName);
    if (code < 0) return false;
    mUnits = code;
    return true;
}

KMFCropPresets* KMFCropPresets::getInstance() {
    // Made and used on the GUI thread only; never deleted, as the crop tool
    // and the panes may reach it until the process ends.
    static KMFCropPresets* instance = new KMFCropPresets(VXQtPathUtils::getUserAppDataPath().toString() +
                                                         QStringLiteral("/CropPresets.json"));
    return instance;
}

// The order matters: buildFactory clears the categories and adds an empty Custom, load fills
// mUserSizes, and rebuildCustom needs both.
KMFCropPresets::KMFCropPresets(const QString& filePath, QObject* parent)
    : QObject(parent), mFilePath(filePath) {
    buildFactory();
    load();
    rebuildCustom();
}

KMFCropPresets::~KMFCropPresets() = default;

// For display only. A user's own name normally has no translation, and translate() then hands back
// the source text unchanged.
QString KMFCropPresets::GetPresetName(const QString& name) {
    if (name == kManageCustomSizes)
        return QCoreApplication::translate("KMFCropPresets", "Manage Custom Sizes...");
    return QCoreApplication::translate("KMFCropPresets", name.toUtf8().constData());
}

QString KMFCropPresets::GetDimensionUnitName(int32_t code) {
    for (const UnitName& unit : kUnits)
        if (unit.code == code) return QCoreApplication::translate("KMFCropPresets", unit.name);
    return QString();
}

QStringList KMFCropPresets::GetDimensionUnitNames() {
    QStringList names;
    for (const UnitName& unit : kUnits)
        names.append(QCoreApplication::translate("KMFCropPresets", unit.name));
    return names;
}

// Takes both the untranslated name, as stored in files, and the translated one, as
// GetDimensionUnitNames returns it. The match is exact: "inches" is found, "Inches" is not unless
// a translation reads so. -1 means unknown.
int32_t KMFCropPresets::dimensionUnitForName(const QString& unitName) {
    for (const UnitName& unit : kUnits) {
        if (unitName == QLatin1String(unit.name) ||
            unitName == QCoreApplication::translate("KMFCropPresets", unit.name))
            return unit.code;
    }
    return -1;
}

// Preset names are matched only within their category, so "5 x 7" under Ratio and "5 x 7 in" under
// Photo need not differ, but two presets of one category should. Width and height are in the unit
// given with them.
void KMFCropPresets::buildFactory() {
    auto ratio = [](const char* name, float w, float h) {
        return KMFCropToolData(QString::fromLatin1(name), kKMFCropModeRatio, w, h, kKMFCropUnitPixels);
    };
    auto size = [](const char* name, float w, float h, int32_t units) {
        return KMFCropToolData(QString::fromLatin1(name), kKMFCropModeFixedSize, w, h, units);
    };
    mCategories.clear();
    mCategories.append(
        {kFreeform, {KMFCropToolData(kFreeform, kKMFCropModeFreeform, 0, 0, kKMFCropUnitPixels)}});
    // "Original Ratio" starts as 0 by 0 and gets its values from setOriginalSize, which finds it
    // by name: the literal has to stay equal to kOriginalRatio.
    mCategories.append(
        {kRatio,
         {ratio("Original Ratio", 0, 0), ratio("1 x 1", 1, 1), ratio("2 x 3", 2, 3), ratio("3 x 4", 3, 4),
          ratio("4 x 5", 4, 5), ratio("5 x 7", 5, 7), ratio("16 x 9", 16, 9)}});
    mCategories.append(
        {QStringLiteral("Photo"),
         {size("4 x 6 in", 4, 6, kKMFCropUnitInches), size("5 x 7 in", 5, 7, kKMFCropUnitInches),
          size("8 x 10 in", 8, 10, kKMFCropUnitInches), size("11 x 14 in", 11, 14, kKMFCropUnitInches),
          size("16 x 20 in", 16, 20, kKMFCropUnitInches), size("20 x 30 in", 20, 30, kKMFCropUnitInches)}});
    mCategories.append({QStringLiteral("Paper"),
                        {size("Letter 8.5 x 11 in", 8.5f, 11, kKMFCropUnitInches),
                         size("Legal 8.5 x 14 in", 8.5f, 14, kKMFCropUnitInches),
                         size("Tabloid 11 x 17 in", 11, 17, kKMFCropUnitInches),
                         size("A5 148 x 210 mm", 148, 210, kKMFCropUnitMillimeters),
                         size("A4 210 x 297 mm", 210, 297, kKMFCropUnitMillimeters),
                         size("A3 297 x 420 mm", 297, 420, kKMFCropUnitMillimeters)}});
    mCategories.append({QStringLiteral("Screen"),
                        {size("HD 1280 x 720", 1280, 720, kKMFCropUnitPixels),
                         size("Full HD 1920 x 1080", 1920, 1080, kKMFCropUnitPixels),
                         size("4K UHD 3840 x 2160", 3840, 2160, kKMFCropUnitPixels)}});
    // Left empty for rebuildCustom to fill; without this entry it has no list to work on.
    mCategories.append({kCustom, {}});
}

// Lays out the Custom list as user sizes, manage entry, custom entry. With two user sizes the
// manage entry is at index 2 and the custom entry at 3. Other methods find the custom entry as the
// last one, so nothing may be appended after it.
void KMFCropPresets::rebuildCustom() {
    Category* custom = category(kCustom);
    VX_SOFT_ASSERT(custom != nullptr, return );
    // The custom entry keeps the size typed last across rebuilds.
    KMFCropToolData mirror(kCustom, kKMFCropModeFixedSize, 0, 0, kKMFCropUnitPixels);
    // Has to be read before the list is overwritten below. On the first call the list is empty and
    // the entry starts as 0 by 0 pixels.
    if (!custom->presets.isEmpty()) mirror = custom->presets.back();
    custom->presets = mUserSizes;
    custom->presets.append(
        KMFCropToolData(kManageCustomSizes, kKMFCropModeFreeform, 0, 0, kKMFCropUnitPixels));
    custom->presets.append(mirror);
}

KMFCropPresets::Category* KMFCropPresets::category(const QString& name) {
    for (Category& c : mCategories)
        if (c.name == name) return &c;
    return nullptr;
}

const KMFCropPresets::Category* KMFCropPresets::category(const QString& name) const {
    for (const Category& c : mCategories)
        if (c.name == name) return &c;
    return nullptr;
}

// Fills mUserSizes only; the Custom category shows the result after rebuildCustom. Every failure
// ends with an empty or shorter list and a log entry, never with an error to the caller.
void KMFCropPresets::load() {
    mUserSizes.clear();
    QByteArray bytes;
    const VXResult readErr = VXQtPathUtils::readSmallFile(mFilePath, &bytes, "KMFCropPresets");
    // No file simply means that no sizes were saved yet, so this is not logged.
    if (readErr == kVXErrFileNotFound) return;
    if (readErr) {
        VXLogWithParams(kVXLogError, "KMFCropPresets", kVXErrFileOpen, "Could not read %s",
                        mFilePath.toUtf8().constData());
        VX_LOG_EVENT(kVXErrFileOpen);
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // A document that failed to parse gives an empty object here, so root can be queried before
    // the error is tested. A missing version reads as 0 and is refused like any other version but
    // kFileVersion.
    const QJsonObject root = doc.object();
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !root.value("customSizes").isArray() ||
        root.value("version").toInt() != kFileVersion) {
        // Keep the file the user may still need before a save replaces it.
        const QString aside = mFilePath + QStringLiteral(".unreadable");
        // QFile::copy does not overwrite, so an earlier copy has to go first. Only the latest
        // unreadable file is kept.
        QFile::remove(aside);
        QFile::copy(mFilePath, aside);
        VXLogWithParams(kVXLogError, "KMFCropPresets", kVXErrFormatCorrupt,
                        "Custom sizes in %s cannot be read; kept as %s", mFilePath.toUtf8().constData(),
                        aside.toUtf8().constData());
        VX_LOG_EVENT(kVXErrFormatCorrupt);
        return;
    }
    int skipped = 0;
    // Rows are judged one by one, so a bad row costs only itself. A value that is not an object
    // turns into an empty row and falls out for its empty name.
    for (const QJsonValue& value : root.value("customSizes").toArray()) {
        const QJsonObject row = value.toObject();
        KMFCropToolData data(row.value("name").toString(), kKMFCropModeFixedSize,
                             float(row.value("width").toDouble(-1)), float(row.value("height").toDouble(-1)),
                             kKMFCropUnitPixels);
        // The result is kept because a failed lookup leaves the pixels from the constructor in
        // place, and isUsableSize would accept those.
        const bool unitKnown = data.setDimensionUnits(row.value("unit").toString());
        if (!unitKnown || !isUsableSize(data)) {
            ++skipped;
            continue;
        }
        mUserSizes.append(data);
    }
    if (skipped) {
        VXLogWithParams(kVXLogError, "KMFCropPresets", kVXErrFormatCorrupt, "%d custom sizes in %s left out",
                        skipped, mFilePath.toUtf8().constData());
    }
}

// Writes mUserSizes alone, so the manage entry and the custom entry never reach the file.
VXResult KMFCropPresets::save() const {
    QJsonArray rows;
    for (const KMFCropToolData& data : mUserSizes) {
        QJsonObject row;
        row.insert("name", data.name());
        row.insert("width", double(data.horizontalValue()));
        row.insert("height", double(data.verticalValue()));
        // Units by their untranslated name, so a change of language reads
        // the file the same.
        for (const UnitName& unit : kUnits)
            if (unit.code == data.dimensionUnits()) row.insert("unit", QString::fromLatin1(unit.name));
        rows.append(row);
    }
    QJsonObject root;
    root.insert("version", kFileVersion);
    root.insert("customSizes", rows);
    // QSaveFile does not create missing directories.
    QDir().mkpath(QFileInfo(mFilePath).absolutePath());
    // Writes go to a temporary file that replaces the real one only in commit(), so a failed write
    // leaves the previous sizes on disk.
    QSaveFile file(mFilePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit()) {
        VXLogWithParams(kVXLogError, "KMFCropPresets", kVXErrFileWrite, "Could not write %s",
                        mFilePath.toUtf8().constData());
        return VX_LOG_EVENT(kVXErrFileWrite);
    }
    return kVXNoErr;
}

// QMap sorts by key, so the categories come out in alphabetical order, not in the order of
// buildFactory. The names inside each keep their list order, so a position there is a valid index
// for presetData.
void KMFCropPresets::presetMap(bool resizeStyle, QMap<QString, QStringList>* map) const {
    if (!map) return;
    map->clear();
    for (const Category& c : mCategories) {
        if (!resizeStyle && c.name != kFreeform && c.name != kRatio) continue;
        QStringList names;
        for (const KMFCropToolData& data : c.presets)
            names.append(data.name());
        map->insert(c.name, names);
    }
}

// The pointer leads into the stored list, so writing through it changes the preset itself. Do not
// keep one to a Custom entry across setCustomPresets, which replaces that list.
KMFCropToolData* KMFCropPresets::presetData(const QString& categoryName, int index) {
    Category* c = category(categoryName);
    if (!c || index < 0 || index >= c->presets.size()) return nullptr;
    return &c->presets[index];
}

void KMFCropPresets::presetsInCategory(const QString& categoryName, QList<KMFCropToolData>* list) const {
    if (!list) return;
    const Category* c = category(categoryName);
    *list = c ? c->presets : QList<KMFCropToolData>();
}

// Gives the entry for a freely typed size, the last of Custom. With two user sizes the index is 3.
KMFCropToolData* KMFCropPresets::customPresetData(QString* categoryName, int* index) {
    Category* c = category(kCustom);
    if (!c || c->presets.isEmpty()) return nullptr;
    if (categoryName) *categoryName = kCustom;
    if (index) *index = c->presets.size() - 1;
    return &c->presets.back();
}

bool KMFCropPresets::isManageCustomSizesEntry(const QString& categoryName, int index) const {
    const Category* c = category(categoryName);
    return categoryName == kCustom && c && index >= 0 && index < c->presets.size() &&
           c->presets[index].name() == kManageCustomSizes;
}

QList<KMFCropToolData> KMFCropPresets::customPresets() const {
    return mUserSizes;
}

// Replaces all user sizes. Unusable ones are dropped without an error; the result tells only
// whether the file was written. When saving fails the new list still holds in memory and
// UpdatePresets is still emitted.
VXResult KMFCropPresets::setCustomPresets(const QList<KMFCropToolData>& list) {
    mUserSizes.clear();
    // Each entry is a copy, so its mode can be forced to a fixed size without touching the
    // caller's list.
    for (KMFCropToolData data : list) {
        data.setCropMode(kKMFCropModeFixedSize);
        if (isUsableSize(data)) mUserSizes.append(data);
    }
    // An index into the old list may now name another size.
    if (mHasSelection && mSelectedCategory == kCustom) resetSelection();
    // Before the signal, so that a listener asking for the presets gets the new Custom list.
    rebuildCustom();
    const VXResult err = save();
    emit UpdatePresets();
    return err;
}

// A size whose name is already in the list takes that entry's place and position; a new name goes
// to the end.
VXResult KMFCropPresets::AddToCustomList(const KMFCropToolData& data) {
    QList<KMFCropToolData> list = customPresets();
    bool replaced = false;
    for (KMFCropToolData& entry : list)
        if (entry.name() == data.name()) {
            entry = data;
            replaced = true;
        }
    if (!replaced) list.append(data);
    return setCustomPresets(list);
}

VXResult KMFCropPresets::RemoveFromCustomList(const QString& name) {
    QList<KMFCropToolData> list = customPresets();
    const int before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&name](const KMFCropToolData& entry) { return entry.name() == name; }),
               list.end());
    // An unknown name counts as done: nothing is saved, no signal goes out and the selection
    // stays.
    return list.size() == before ? kVXNoErr : setCustomPresets(list);
}

bool KMFCropPresets::selection(QString* categoryName, int* index) const {
    if (!mHasSelection) return false;
    if (categoryName) *categoryName = mSelectedCategory;
    if (index) *index = mSelectedIndex;
    return true;
}

// Unlike selection(), which returns the stored pair as it is, this looks the preset up and gives
// null when the index no longer fits. The outputs are written only on success.
KMFCropToolData* KMFCropPresets::currentPreset(QString* categoryName, int* index) {
    if (!mHasSelection) return nullptr;
    KMFCropToolData* data = presetData(mSelectedCategory, mSelectedIndex);
    if (!data) return nullptr;
    if (categoryName) *categoryName = mSelectedCategory;
    if (index) *index = mSelectedIndex;
    return data;
}

// Selects by name; an unknown category or name, or the manage entry, clears the selection instead.
// Width, height and units matter only for the custom entry: other presets keep their own values.
void KMFCropPresets::select(const QString& categoryName, const QString& name, float width, float height,
                            int32_t units) {
    Category* c = category(categoryName);
    int found = -1;
    if (c) {
        // The custom entry is the last one named "Custom"; a user size of
        // another name comes first.
        for (int i = c->presets.size() - 1; i >= 0 && found < 0; --i)
            if (c->presets[i].name() == name) found = i;
    }
    // When found is not negative c cannot be null, so c->name is reached only with a valid
    // category.
    if (found < 0 || (c->name == kCustom && name == kManageCustomSizes)) {
        resetSelection();
        return;
    }
    // The last entry is the custom one, and it takes over the size passed in. rebuildCustom later
    // carries that size along.
    if (c->name == kCustom && found == c->presets.size() - 1) {
        KMFCropToolData& mirror = c->presets[found];
        mirror.setCropMode(kKMFCropModeFixedSize);
        mirror.setHorizontalValue(width);
        mirror.setVerticalValue(height);
        mirror.setDimensionUnits(units);
    }
    mHasSelection = true;
    mSelectedCategory = c->name;
    mSelectedIndex = found;
}

void KMFCropPresets::resetSelection() {
    mHasSelection = false;
    mSelectedCategory.clear();
    mSelectedIndex = 0;
}

// Stores the given size as it is; 3000 by 2000 is kept as 3000 and 2000, not reduced to 3 and 2.
void KMFCropPresets::setOriginalSize(float width, float height, int32_t units) {
    Category* c = category(kRatio);
    if (!c) return;
    for (KMFCropToolData& data : c->presets) {
        if (data.name() != kOriginalRatio) continue;
        data.setHorizontalValue(width);
        data.setVerticalValue(height);
        data.setDimensionUnits(units);
    }
}

#include "vx/moduleframework/moc_KMFCropPresets.cpp"
