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
} // namespace SXExportStyles
