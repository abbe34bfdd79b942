/*
 * Turns output sharpening settings into JSON and back, and keeps them as named styles through the
 * shared style store. toJson and fromJson define the stored form; fromData and toData wrap it in
 * bytes, and saveStyle writes those same bytes as a style's content. The style name and id are not
 * part of the JSON, so they travel beside it as separate arguments. The two dialogs that name a
 * style both end in saveStyle, while the other style calls pass straight to SXExportStyles.
 */
#include "sxexportsharpeningparams.h"

#include <QCoreApplication>

#include "sxexportjson.h"
#include "sxexportstyles.h"
#include "vx/core/VXLog.h"

using namespace SXExportJson;

namespace {

// The context string is part of the lookup key for translations, so changing it would make these
// texts fall back to the untranslated source.
QString trSharpening(const char* text) {
    return QCoreApplication::translate("SXExportSharpeningParams", text);
}

const SXExportStyleKind& sharpeningKind() {
    return SXExportStyleKinds::sharpening();
}

} // namespace

// Members are copied one by one, so a new setting must be added here as well as in fromJson and
// toJson, or the copy keeps its default.
SXExportSharpeningParams* SXExportSharpeningParams::copy() const {
    auto* params = new SXExportSharpeningParams();
    params->mEnabled = mEnabled;
    params->mExpanded = mExpanded;
    params->mManualPaneOpen = mManualPaneOpen;
    params->mAmount = mAmount;
    params->mRadius = mRadius;
    params->mThreshold = mThreshold;
    return params;
}

// The enabled and pane flags don't count: two objects with 100 / 1.0 / 4 are equal even if just
// one of them is enabled.
bool SXExportSharpeningParams::operator==(const SXExportSharpeningParams& other) const {
    return mAmount == other.mAmount && mRadius == other.mRadius && mThreshold == other.mThreshold;
}

// The fallbacks here differ from the member defaults: a new object holds 100 / 1.0 / 4, but
// reading an empty object into it gives 0 / 0 / 0. Style name, id and the changed flag stay as
// they were.
VXResult SXExportSharpeningParams::fromJson(const QJsonObject& json) {
    mEnabled = readBool(json, "enabled", false);
    mExpanded = readBool(json, "expanded", false);
    mManualPaneOpen = readBool(json, "manualPaneOpen", false);
    mAmount = readInt(json, "amount", 0);
    mRadius = readDouble(json, "radius", 0);
    mThreshold = readInt(json, "threshold", 0);
    return kVXNoErr;
}

QJsonObject SXExportSharpeningParams::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("enabled"), mEnabled);
    json.insert(QStringLiteral("expanded"), mExpanded);
    json.insert(QStringLiteral("manualPaneOpen"), mManualPaneOpen);
    json.insert(QStringLiteral("amount"), mAmount);
    json.insert(QStringLiteral("radius"), mRadius);
    json.insert(QStringLiteral("threshold"), mThreshold);
    return json;
}

VXResult SXExportSharpeningParams::fromData(CFDataRef data) {
    QJsonObject json;
    // Returning here leaves the current settings untouched when the bytes can't be parsed.
    if (VXResult err = parse(bytesOf(data), &json)) return err;
    return fromJson(json);
}

CFDataRef SXExportSharpeningParams::toData() const {
    return createData(toBytes(toJson()));
}

VXResult SXExportSharpeningParams::styleCategory(VXNDPresetCategory** category) {
    return SXExportStyles::styleCategory(sharpeningKind(), category);
}

VXResult SXExportSharpeningParams::loadStyles(std::vector<SXExportOwner<SXExportSharpeningParams>>* styles) {
    return SXExportStyles::loadAll(sharpeningKind(), styles);
}

VXResult SXExportSharpeningParams::loadStyle(const QByteArray& styleID, SXExportSharpeningParams** params) {
    return SXExportStyles::loadOne(styleID, params);
}

bool SXExportSharpeningParams::styleNameExists(const QString& name) {
    return SXExportStyles::styleNameExists(sharpeningKind(), name);
}

VXResult SXExportSharpeningParams::fillStyleMenu(QComboBox* menu, bool withCommands) {
    if (!menu) return VX_LOG_EVENT(kVXErrNullObject);
    std::vector<SXExportOwner<SXExportSharpeningParams>> styles;
    // The styles are loaded before the menu is handed on, so a failed load leaves the menu as it
    // was.
    if (VXResult err = loadStyles(&styles)) return err;
    QList<QPair<QString, QByteArray>> entries;
    for (const auto& style : styles)
        entries.append({style.get()->mStyleName, style.get()->mStyleUuid});
    SXExportStyles::fillStyleMenu(sharpeningKind(), menu, entries, withCommands);
    return kVXNoErr;
}

VXResult SXExportSharpeningParams::saveStyle(SXExportSharpeningParams* params, bool factory) {
    if (!params) return VX_LOG_EVENT(kVXErrBadArgument);
    return SXExportStyles::saveStyle(sharpeningKind(), params->mStyleName, &params->mStyleUuid,
                                     toBytes(params->toJson()), factory);
}

VXResult SXExportSharpeningParams::saveNewStyle(SXExportSharpeningParams* params, QWidget* parent,
                                                bool* saved, bool factory) {
    if (!saved) return VX_LOG_EVENT(kVXErrNullObject);
    *saved = false;
    if (!params) return VX_LOG_EVENT(kVXErrBadArgument);
    QString name;
    bool accepted = false;
    SXExportStyles::askStyleName(sharpeningKind(), parent, trSharpening("Preset"),
                                 trSharpening("Save Preset"), QString(), &name, &accepted);
    // Cancelling is no error: the result is kVXNoErr with *saved false, so a caller must look at
    // both.
    if (!accepted) return kVXNoErr;
    params->mStyleName = name;
    // Without this, params taken from an existing style would be saved under that style's id.
    params->mStyleUuid.clear();
    if (VXResult err = saveStyle(params, factory)) return err;
    *saved = true;
    return kVXNoErr;
}

VXResult SXExportSharpeningParams::renameStyle(SXExportSharpeningParams* params, QWidget* parent,
                                               bool* saved) {
    if (!saved) return VX_LOG_EVENT(kVXErrNullObject);
    *saved = false;
    if (!params) return VX_LOG_EVENT(kVXErrBadArgument);
    QString name;
    bool accepted = false;
    SXExportStyles::askStyleName(sharpeningKind(), parent, trSharpening("Style"),
                                 trSharpening("Rename Preset"), params->mStyleName, &name, &accepted);
    if (!accepted) return kVXNoErr;
    params->mStyleName = name;
    // The id is kept, unlike in saveNewStyle. The save writes all current settings along with the
    // new name, so unsaved edits in params are stored too.
    if (VXResult err = saveStyle(params, false)) return err;
    *saved = true;
    return kVXNoErr;
}

VXResult SXExportSharpeningParams::deleteStyleDialog(QWidget* parent, bool* deleted, QByteArray* styleID) {
    return SXExportStyles::deleteStyleDialog(sharpeningKind(), parent, deleted, styleID);
}
