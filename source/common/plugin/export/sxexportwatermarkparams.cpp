/*
 * Holds a list of watermark entries, converts it to and from JSON, compares and copies it, and
 * stores it as a named style. The list class delegates the per-entry work to the entry class and
 * keeps its entries by reference count. Style operations pass the watermark kind to
 * SXExportStyles, with the list's JSON as the record's data and its style name and identifier as
 * the record's identity. Change flags are kept apart from the content: they are neither saved nor
 * compared nor copied. The one piece of shared state is the logo folder resolver, which has to be
 * installed before a logo path can be found.
 */
#include "sxexportwatermarkparams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QMutex>

#include "sxexportjson.h"
#include "sxexportstyles.h"
#include "vx/core/VXLog.h"
#include "vx/moduleframework/KMFAssetTree.h"

using namespace SXExportJson;

namespace {

// Guards gFolderResolver, which may be replaced on one thread while another looks up a logo path.
QMutex gFolderLock;
SXExportWatermarkEntry::LogoFolderResolver gFolderResolver;

QString trWatermark(const char* text) {
    return QCoreApplication::translate("SXExportWatermarkParams", text);
}

// The style operations below take their kind from here, so they all work on the same category.
const SXExportStyleKind& watermarkKind() {
    return SXExportStyleKinds::watermark();
}

} // namespace

// ---------------------------------------------------------------- entry

void SXExportWatermarkEntry::setLogoFolderResolver(LogoFolderResolver resolver) {
    // Passing an empty function removes the resolver, and logoPath then returns an empty path.
    QMutexLocker lock(&gFolderLock);
    gFolderResolver = std::move(resolver);
}

// A new field has to be added here by hand, and also to the comparison and both JSON methods if it
// belongs to the content. mChanged is left out on purpose of the contract: the copy starts
// unchanged.
SXExportWatermarkEntry* SXExportWatermarkEntry::copy() const {
    auto* entry = new SXExportWatermarkEntry();
    entry->mExpanded = mExpanded;
    entry->mType = mType;
    entry->mFile = mFile;
    entry->mFileFactory = mFileFactory;
    entry->mSize = mSize;
    entry->mInset = mInset;
    entry->mOpacity = mOpacity;
    entry->mRepeat = mRepeat;
    entry->mLocation = mLocation;
    entry->mText = mText;
    entry->mTextFont = mTextFont;
    entry->mTextFontColor = mTextFontColor;
    entry->mTextFontFillColor = mTextFontFillColor;
    entry->mTextFontFillEnabled = mTextFontFillEnabled;
    entry->mTextBold = mTextBold;
    entry->mTextItalic = mTextItalic;
    entry->mTextUnderline = mTextUnderline;
    entry->mTextAlign = mTextAlign;
    return entry;
}

// Compares only what matters for the entry's type, so leftovers of another type do not make two
// entries differ. mExpanded and mChanged are ignored.
bool SXExportWatermarkEntry::operator==(const SXExportWatermarkEntry& o) const {
    if (mType != o.mType || mSize != o.mSize || mInset != o.mInset || mOpacity != o.mOpacity ||
        mLocation != o.mLocation)
        return false;
    if (mType == kTypeLogo) return mRepeat == o.mRepeat && mFile == o.mFile && mFileFactory == o.mFileFactory;
    if (mType == kTypeText) {
        if (mText != o.mText || mTextFont != o.mTextFont || mTextFontColor != o.mTextFontColor ||
            mTextAlign != o.mTextAlign || mTextFontFillEnabled != o.mTextFontFillEnabled)
            return false;
        // The fill colour counts only while the fill is on. Two texts that differ in nothing but a
        // red and a blue fill are equal as long as both have the fill disabled.
        if (mTextFontFillEnabled && mTextFontFillColor != o.mTextFontFillColor) return false;
        return mTextBold == o.mTextBold && mTextItalic == o.mTextItalic && mTextUnderline == o.mTextUnderline;
    }
    // Reached for kTypeNone and for a type number outside the enum, which fromJson takes over as
    // it is. Such entries are equal once the common fields match.
    return true;
}

// Missing keys do not fall back to the member initializers: an entry read from an empty object has
// size, inset and opacity 0, while a newly constructed one has 10, 5 and 100. Only the location is
// 6 in both cases.
VXResult SXExportWatermarkEntry::fromJson(const QJsonObject& json) {
    mExpanded = readBool(json, "expanded", false);
    mType = readInt(json, "type", kTypeNone);
    mFile = readString(json, "file");
    mSize = readInt(json, "size", 0);
    mInset = readInt(json, "inset", 0);
    mOpacity = readInt(json, "opacity", 0);
    mRepeat = readBool(json, "repeat", false);
    mLocation = readInt(json, "location", 6);
    mFileFactory = readBool(json, "fileFactory", false);
    // For other types the text members keep the values they had before the call, which for a new
    // entry are the initializers.
    if (mType != kTypeText) return kVXNoErr;
    mText = readString(json, "text");
    mTextFont = readString(json, "textFont");
    mTextFontColor = readColor(json, "textFontColor");
    mTextFontFillColor = readColor(json, "textFontFillColor");
    mTextFontFillEnabled = readBool(json, "textFontFillEnabled", false);
    mTextAlign = readInt(json, "textAlign", 0);
    mTextBold = readBool(json, "textBold", false);
    mTextItalic = readBool(json, "textItalic", false);
    mTextUnderline = readBool(json, "textUnderline", false);
    return kVXNoErr;
}

QJsonObject SXExportWatermarkEntry::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("expanded"), mExpanded);
    json.insert(QStringLiteral("type"), mType);
    json.insert(QStringLiteral("file"), mFile);
    json.insert(QStringLiteral("size"), mSize);
    json.insert(QStringLiteral("inset"), mInset);
    json.insert(QStringLiteral("opacity"), mOpacity);
    json.insert(QStringLiteral("repeat"), mRepeat);
    json.insert(QStringLiteral("location"), mLocation);
    json.insert(QStringLiteral("fileFactory"), mFileFactory);
    // Text settings are written for text entries only. A logo entry that still carries a font
    // loses it on a round trip and comes back with the initial "Arial". The file name, in
    // contrast, is written for each type.
    if (mType != kTypeText) return json;
    json.insert(QStringLiteral("text"), mText);
    json.insert(QStringLiteral("textFont"), mTextFont);
    json.insert(QStringLiteral("textFontColor"), colorName(mTextFontColor));
    json.insert(QStringLiteral("textFontFillColor"), colorName(mTextFontFillColor));
    json.insert(QStringLiteral("textFontFillEnabled"), mTextFontFillEnabled);
    json.insert(QStringLiteral("textAlign"), mTextAlign);
    json.insert(QStringLiteral("textBold"), mTextBold);
    json.insert(QStringLiteral("textItalic"), mTextItalic);
    json.insert(QStringLiteral("textUnderline"), mTextUnderline);
    return json;
}

VXQtPath SXExportWatermarkEntry::logoPath() const {
    if (mFile.isEmpty()) return VXQtPath();
    // The name comes from a stored preset: a file name, or a category and a
    // file name, inside the folder; no preset can point outside it.
    LogoFolderResolver resolver;
    {
        // The resolver is copied under the lock and called after it is released. QMutex is not
        // recursive by default, so a resolver that called setLogoFolderResolver under the lock
        // would deadlock. A resolver replaced in the meantime may still be called once through the
        // copy.
        QMutexLocker lock(&gFolderLock);
        resolver = gFolderResolver;
    }
    // Calling an empty std::function throws, so this test has to come before the call.
    if (!resolver) return VXQtPath();
    const VXQtPath folder = resolver(mFileFactory);
    return KMFAssetNames::resolveStoredFile(folder, mFile);
}

// Combines the flags as bits: bold with underline gives 2 | 8 = 10, and no style gives 0.
int32_t SXExportWatermarkEntry::fontStyleFlags() const {
    return (mTextBold ? kBold : 0) | (mTextItalic ? kItalic : 0) | (mTextUnderline ? kUnderline : 0);
}

// ---------------------------------------------------------------- sub-preset

SXExportWatermarkParams* SXExportWatermarkParams::copy() const {
    // The copy has no style identifier, so saving it creates a new style instead of overwriting
    // the one it came from.
    auto* params = new SXExportWatermarkParams();
    params->mEnabled = mEnabled;
    params->mExpanded = mExpanded;
    // entry.copy() returns a reference that the new list takes over, so no extra retain is needed
    // here, unlike in addEntry.
    for (const auto& entry : mEntries)
        params->mEntries.emplace_back(entry.get()->copy());
    return params;
}

// Entries can be edited directly through their pointers without the list being told, so their
// flags are checked as well.
bool SXExportWatermarkParams::isChanged() const {
    if (mChanged) return true;
    for (const auto& entry : mEntries)
        if (entry.get()->mChanged) return true;
    return false;
}

void SXExportWatermarkParams::setChanged(bool changed) {
    mChanged = changed;
    // The entries' flags are cleared for true as well as for false. After setChanged(true) the
    // list's own flag alone reports the change.
    for (const auto& entry : mEntries)
        entry.get()->mChanged = false;
}

// The entry is shared, not copied: later edits through the caller's pointer show up in this list.
// The extra reference is the one the list's owner object releases. Like clearEntries and
// setEntries, this does not raise mChanged, so the caller has to.
void SXExportWatermarkParams::addEntry(SXExportWatermarkEntry* entry) {
    if (entry) mEntries.emplace_back(SXExportRetain(entry));
}

void SXExportWatermarkParams::clearEntries() {
    mEntries.clear();
}

void SXExportWatermarkParams::setEntries(const std::vector<SXExportWatermarkEntry*>& entries) {
    // Copies first: the given entries may be this sub-preset's own.
    std::vector<SXExportOwner<SXExportWatermarkEntry>> copies;
    for (SXExportWatermarkEntry* entry : entries)
        if (entry) copies.emplace_back(entry->copy());
    mEntries = std::move(copies);
}

// Order matters: two different entries in swapped positions make the lists unequal. The enabled
// and expanded flags and the style's name and identifier are not compared.
bool SXExportWatermarkParams::operator==(const SXExportWatermarkParams& other) const {
    // The equal size is what allows the loop to index both lists with one counter.
    if (mEntries.size() != other.mEntries.size()) return false;
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (*mEntries[i].get() != *other.mEntries[i].get()) return false;
    return true;
}

VXResult SXExportWatermarkParams::fromJson(const QJsonObject& json) {
    mEnabled = readBool(json, "enabled", false);
    mExpanded = readBool(json, "expanded", false);
    // A missing key, or a value that is not an array, gives an empty array and thus no entries,
    // not an error.
    const QJsonArray entries = json.value(QLatin1String("entries")).toArray();
    for (const QJsonValue& value : entries) {
        SXExportOwner<SXExportWatermarkEntry> entry(new SXExportWatermarkEntry());
        // An element that is not an object is read as an empty object and becomes an entry of type
        // kTypeNone. An entry that reports an error is logged and left out, and reading goes on
        // with the next one.
        if (VXResult err = entry.get()->fromJson(value.toObject())) {
            VXLogEvent(err, __FILE__, __LINE__);
            continue;
        }
        mEntries.push_back(std::move(entry));
    }
    return kVXNoErr;
}

QJsonObject SXExportWatermarkParams::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("enabled"), mEnabled);
    json.insert(QStringLiteral("expanded"), mExpanded);
    // An empty list writes no "entries" key at all, which fromJson reads as no entries.
    if (!mEntries.empty()) {
        QJsonArray entries;
        for (const auto& entry : mEntries)
            entries.append(entry.get()->toJson());
        json.insert(QStringLiteral("entries"), entries);
    }
    return json;
}

VXResult SXExportWatermarkParams::fromData(CFDataRef data) {
    QJsonObject json;
    // Parsing is finished before any member is touched, so unreadable data leaves the object as it
    // was.
    if (VXResult err = parse(bytesOf(data), &json)) return err;
    return fromJson(json);
}

CFDataRef SXExportWatermarkParams::toData() const {
    return createData(toBytes(toJson()));
}

VXResult SXExportWatermarkParams::styleCategory(VXNDPresetCategory** category) {
    return SXExportStyles::styleCategory(watermarkKind(), category);
}

// Loaded styles are appended to the caller's vector. The first record that cannot be read ends the
// loading with its error, and the styles read before it stay in the vector.
VXResult SXExportWatermarkParams::loadStyles(std::vector<SXExportOwner<SXExportWatermarkParams>>* styles) {
    return SXExportStyles::loadAll(watermarkKind(), styles);
}

// An empty identifier is an error, while an unknown one gives success with a null result, so the
// pointer has to be tested too.
VXResult SXExportWatermarkParams::loadStyle(const QByteArray& styleID, SXExportWatermarkParams** params) {
    return SXExportStyles::loadOne(styleID, params);
}

bool SXExportWatermarkParams::styleNameExists(const QString& name) {
    return SXExportStyles::styleNameExists(watermarkKind(), name);
}

VXResult SXExportWatermarkParams::fillStyleMenu(QComboBox* menu) {
    if (!menu) return VX_LOG_EVENT(kVXErrNullObject);
    std::vector<SXExportOwner<SXExportWatermarkParams>> styles;
    // Loading comes before the menu is rebuilt, so on an error the menu keeps its old items.
    if (VXResult err = loadStyles(&styles)) return err;
    QList<QPair<QString, QByteArray>> entries;
    for (const auto& style : styles)
        entries.append({style.get()->mStyleName, style.get()->mStyleUuid});
    SXExportStyles::fillStyleMenu(watermarkKind(), menu, entries, true);
    return kVXNoErr;
}

// The identifier is passed by address, so a new style's assigned identifier ends up in params and
// the next save writes the same record. mChanged is not reset here.
VXResult SXExportWatermarkParams::saveStyle(SXExportWatermarkParams* params) {
    if (!params) return VX_LOG_EVENT(kVXErrBadArgument);
    return SXExportStyles::saveStyle(watermarkKind(), params->mStyleName, &params->mStyleUuid,
                                     toBytes(params->toJson()), false);
}

VXResult SXExportWatermarkParams::saveNewStyle(SXExportWatermarkParams* params, QWidget* parent,
                                               bool* saved) {
    if (!saved) return VX_LOG_EVENT(kVXErrNullObject);
    *saved = false;
    if (!params) return VX_LOG_EVENT(kVXErrBadArgument);
    QString name;
    bool accepted = false;
    SXExportStyles::askStyleName(watermarkKind(), parent, trWatermark("Preset"), trWatermark("Save Preset"),
                                 QString(), &name, &accepted);
    // Cancelling is not an error. Only saved tells the caller whether a style was written.
    if (!accepted) return kVXNoErr;
    params->mStyleName = name;
    // Clearing the identifier makes the save create a record. If params came from style A and is
    // saved as B, the record of A stays as it is.
    params->mStyleUuid.clear();
    if (VXResult err = saveStyle(params)) return err;
    *saved = true;
    return kVXNoErr;
}

// The identifier is kept, so the same record is written again under the new name. The record gets
// the whole current JSON, which means that unsaved edits in params are stored along with the name.
VXResult SXExportWatermarkParams::renameStyle(SXExportWatermarkParams* params, QWidget* parent, bool* saved) {
    if (!saved) return VX_LOG_EVENT(kVXErrNullObject);
    *saved = false;
    if (!params) return VX_LOG_EVENT(kVXErrBadArgument);
    QString name;
    bool accepted = false;
    // The name check covers all styles of the kind, including this one, so its current name counts
    // as taken.
    SXExportStyles::askStyleName(watermarkKind(), parent, trWatermark("Style"), trWatermark("Rename Preset"),
                                 params->mStyleName, &name, &accepted);
    if (!accepted) return kVXNoErr;
    params->mStyleName = name;
    if (VXResult err = saveStyle(params)) return err;
    *saved = true;
    return kVXNoErr;
}

// Objects already loaded from the deleted style keep their name and identifier; styleID lets the
// caller find them.
VXResult SXExportWatermarkParams::deleteStyleDialog(QWidget* parent, bool* deleted, QByteArray* styleID) {
    return SXExportStyles::deleteStyleDialog(watermarkKind(), parent, deleted, styleID);
}
