/*
 * Carries one naming rule between memory, JSON and the preset store. fromJson and toJson do the
 * field work; fromData and toData wrap them for raw bytes, and saveStyle sends the same JSON to
 * the store. The style methods that take a category identifier turn it into a style kind and leave
 * the storing and the dialogs to SXExportStyles. A style's name and identifier travel beside the
 * JSON in mStyleName and mStyleUuid, never inside it.
 */
#include "sxrenamerules.h"

#include <QCoreApplication>

#include "sxexportjson.h"
#include "sxexportstyles.h"
#include "vx/core/VXLog.h"

using namespace SXExportJson;

// The style name and identifier stay empty, so saving the copy does not write over the style of
// the source. A field added to the class has to be added here, in fromJson and in toJson, or it is
// lost on the way.
SXRenameRules* SXRenameRules::copy() const {
    auto* rules = new SXRenameRules();
    rules->mEnabled = mEnabled;
    rules->mExpanded = mExpanded;
    rules->mPattern = mPattern;
    rules->mCapitalizeExtension = mCapitalizeExtension;
    rules->mSequenceStart = mSequenceStart;
    return rules;
}

// Being enabled or expanded and the style fields do not count: two rules that differ only in being
// switched on compare equal.
bool SXRenameRules::operator==(const SXRenameRules& other) const {
    return mPattern == other.mPattern && mCapitalizeExtension == other.mCapitalizeExtension &&
           mSequenceStart == other.mSequenceStart;
}

VXResult SXRenameRules::fromJson(const QJsonObject& json) {
    mEnabled = readBool(json, "enabled", false);
    mExpanded = readBool(json, "expanded", false);
    // The pattern is stored under "rename", not "pattern"; toJson must use the same key or saved
    // patterns are lost.
    mPattern = readString(json, "rename");
    mCapitalizeExtension = readBool(json, "capitalizeExtension", false);
    // A missing key gives 0, while a default-constructed object starts at 1.
    mSequenceStart = readInt(json, "sequenceStart", 0);
    return kVXNoErr;
}

QJsonObject SXRenameRules::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("enabled"), mEnabled);
    json.insert(QStringLiteral("expanded"), mExpanded);
    json.insert(QStringLiteral("capitalizeExtension"), mCapitalizeExtension);
    json.insert(QStringLiteral("rename"), mPattern);
    json.insert(QStringLiteral("sequenceStart"), mSequenceStart);
    return json;
}

VXResult SXRenameRules::fromData(CFDataRef data) {
    QJsonObject json;
    // On a parse failure the object keeps its former fields, because fromJson is not reached.
    if (VXResult err = parse(bytesOf(data), &json)) return err;
    return fromJson(json);
}

CFDataRef SXRenameRules::toData() const {
    return createData(toBytes(toJson()));
}

// ---------------------------------------------------------------- styles

namespace {

QString trRename(const char* text) {
    return QCoreApplication::translate("SXRenameRules", text);
}

// A style record read into new rules named after it.
} // namespace

VXResult SXRenameRules::styleCategory(const QString& categoryID, VXNDPresetCategory** category) {
    return SXExportStyles::styleCategory(SXExportStyleKinds::renameRules(categoryID), category);
}

VXResult SXRenameRules::loadStyles(const QString& categoryID,
                                   std::vector<SXExportOwner<SXRenameRules>>* styles) {
    return SXExportStyles::loadAll(SXExportStyleKinds::renameRules(categoryID), styles);
}

VXResult SXRenameRules::loadStyle(const QByteArray& styleID, SXRenameRules** rules) {
    return SXExportStyles::loadOne(styleID, rules);
}

bool SXRenameRules::styleNameExists(const QString& categoryID, const QString& name) {
    return SXExportStyles::styleNameExists(SXExportStyleKinds::renameRules(categoryID), name);
}

VXResult SXRenameRules::fillStyleMenu(const QString& categoryID, QComboBox* menu) {
    if (!menu) return VX_LOG_EVENT(kVXErrNullObject);
    std::vector<SXExportOwner<SXRenameRules>> styles;
    // When loading fails the menu is left untouched.
    if (VXResult err = loadStyles(categoryID, &styles)) return err;
    QList<QPair<QString, QByteArray>> entries;
    for (const auto& style : styles)
        entries.append({style.get()->mStyleName, style.get()->mStyleUuid});
    SXExportStyles::fillStyleMenu(SXExportStyleKinds::renameRules(categoryID), menu, entries, true);
    return kVXNoErr;
}

// mStyleUuid goes in by address, so the store can write back the identifier it gives a new style.
VXResult SXRenameRules::saveStyle(const QString& categoryID, SXRenameRules* rules) {
    if (!rules) return VX_LOG_EVENT(kVXErrBadArgument);
    const QByteArray data = toBytes(rules->toJson());
    return SXExportStyles::saveStyle(SXExportStyleKinds::renameRules(categoryID), rules->mStyleName,
                                     &rules->mStyleUuid, data, false);
}

VXResult SXRenameRules::saveNewStyle(const QString& categoryID, SXRenameRules* rules, QWidget* parent,
                                     bool* saved) {
    // Past this check, saved is true only after a successful save. A cancelled name dialog returns
    // kVXNoErr too, so callers have to read saved to tell the two apart.
    if (!saved) return VX_LOG_EVENT(kVXErrNullObject);
    *saved = false;
    if (!rules) return VX_LOG_EVENT(kVXErrBadArgument);
    QString name;
    bool accepted = false;
    SXExportStyles::askStyleName(SXExportStyleKinds::renameRules(categoryID), parent, trRename("Preset"),
                                 trRename("Save Preset"), QString(), &name, &accepted);
    if (!accepted) return kVXNoErr;
    // A new style: the store gives it its own identifier.
    rules->mStyleName = name;
    rules->mStyleUuid.clear();
    if (VXResult err = saveStyle(categoryID, rules)) return err;
    *saved = true;
    return kVXNoErr;
}

// Works like saveNewStyle, but offers the present name for editing and keeps mStyleUuid, so the
// save goes to the same style.
VXResult SXRenameRules::renameStyle(const QString& categoryID, SXRenameRules* rules, QWidget* parent,
                                    bool* saved) {
    if (!saved) return VX_LOG_EVENT(kVXErrNullObject);
    *saved = false;
    if (!rules) return VX_LOG_EVENT(kVXErrBadArgument);
    QString name;
    bool accepted = false;
    SXExportStyles::askStyleName(SXExportStyleKinds::renameRules(categoryID), parent, trRename("Style"),
                                 trRename("Rename Preset"), rules->mStyleName, &name, &accepted);
    if (!accepted) return kVXNoErr;
    rules->mStyleName = name;
    if (VXResult err = saveStyle(categoryID, rules)) return err;
    *saved = true;
    return kVXNoErr;
}

VXResult SXRenameRules::deleteStyleDialog(const QString& categoryID, QWidget* parent, bool* deleted,
                                          QByteArray* styleID) {
    return SXExportStyles::deleteStyleDialog(SXExportStyleKinds::renameRules(categoryID), parent, deleted,
                                             styleID);
}
