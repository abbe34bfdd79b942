#pragma once
// Named styles of the export sub-presets (sharpening, watermarks, file-
// naming rules, folder rules): each style is one preset of a hidden category
// of the preset store whose data is the sub-preset's JSON. The four kinds
// differ only in the properties of SXExportStyleKind; the sub-preset classes
// reach this mechanism through their static style operations.
//
// Every operation takes the shared preset store for the call; without one
// it answers 1026. GUI thread for the menu and the dialogs; the others from
// any thread.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

#include "sxexportjson.h"
#include "sxexportref.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXNDService.h"

class QComboBox;
class QWidget;

struct SXExportStyleKind {
    QString categoryID;
    QString categoryName;
    QString type; // empty: a category found by its identifier only
    QString pluginID;
    QString sender; // who saves and deletes, for the store's listeners
    bool sortByName = false;
    bool setsFactory = false;
    // The menu starts with an empty, uncheckable item (the rules' "none").
    bool blankFirstItem = false;
};

// The four kinds.
namespace SXExportStyleKinds {
const SXExportStyleKind& sharpening();
const SXExportStyleKind& watermark();
// The rename rules' kinds by category identifier: "rename.rules.category",
// "folder.rules.category", or any other identifier (a category without a
// type).
SXExportStyleKind renameRules(const QString& categoryID);
} // namespace SXExportStyleKinds

// The four commands of a style menu, in menu order.
namespace SXExportStyleCommands {
QString update();
QString rename();
QString saveNew();
QString remove();
} // namespace SXExportStyleCommands

namespace SXExportStyles {
// The kind's category with a reference for the caller, created when
// missing.
VXResult styleCategory(const SXExportStyleKind& kind, VXNDPresetCategory** category);
// The style records of the kind (the store's order, by name when the kind
// sorts).
VXResult styleRecords(const SXExportStyleKind& kind, std::vector<VXNDPresetOwner>* records);
// One record by identifier: 1005 for an empty one, 0 and null when none.
VXResult styleRecord(const QByteArray& id, VXNDPresetWrapper** record);
bool styleNameExists(const SXExportStyleKind& kind, const QString& name);
// Writes a style record; a new style (empty id) gets the identifier the
// store assigns, written back into id.
VXResult saveStyle(const SXExportStyleKind& kind, const QString& name, QByteArray* id, const QByteArray& data,
                   bool factory);
// The save-style dialog with the kind's name check. accepted false on
// cancel.
void askStyleName(const SXExportStyleKind& kind, QWidget* parent, const QString& kindWord,
                  const QString& title, const QString& placeholder, QString* name, bool* accepted);
// The delete-style dialog over the kind's user styles, then the deletion.
VXResult deleteStyleDialog(const SXExportStyleKind& kind, QWidget* parent, bool* deleted, QByteArray* id);
// Rebuilds a style menu from (name, identifier) pairs.
void fillStyleMenu(const SXExportStyleKind& kind, QComboBox* menu,
                   const QList<QPair<QString, QByteArray>>& styles, bool withCommands);

// A sub-preset of class P (sharpening, watermarks, rename rules) read from a
// style record: its JSON, and the style's identifier and name. A record
// without data is 1026, data that is not JSON its parse code (both logged).
template <typename P> VXResult fromRecord(VXNDPresetWrapper* record, P** out) {
    if (record->data().isEmpty()) return VX_LOG_EVENT(kVXErrNullObject);
    QJsonObject json;
    if (VXResult err = SXExportJson::parse(record->data(), &json)) return VXLogEvent(err, __FILE__, __LINE__);
    SXExportOwner<P> params(new P());
    params.get()->fromJson(json);
    params.get()->mStyleUuid = record->getUUID().toUtf8();
    params.get()->mStyleName = record->name();
    *out = params.release();
    return kVXNoErr;
}

// Every style of the kind as sub-presets of class P, in the records' order.
template <typename P> VXResult loadAll(const SXExportStyleKind& kind, std::vector<SXExportOwner<P>>* styles) {
    if (!styles) return VX_LOG_EVENT(kVXErrNullObject);
    std::vector<VXNDPresetOwner> records;
    if (VXResult err = styleRecords(kind, &records)) return err;
    for (const VXNDPresetOwner& record : records) {
        P* params = nullptr;
        if (VXResult err = fromRecord(record.get(), &params)) return err;
        styles->emplace_back(params);
    }
    return kVXNoErr;
}

// One style by identifier as a sub-preset of class P; null when none.
template <typename P> VXResult loadOne(const QByteArray& styleID, P** out) {
    if (!out) return VX_LOG_EVENT(kVXErrNullObject);
    *out = nullptr;
    VXNDPresetOwner record;
    if (VXResult err = styleRecord(styleID, record.out())) return err;
    if (!record) return kVXNoErr;
    return fromRecord(record.get(), out);
}
} // namespace SXExportStyles
