/*
 * Keeps named export styles as presets in categories of the shared preset store, and fills the
 * menu and runs the dialogs that work on them. An SXExportStyleKind carries what differs between
 * the kinds, and all operations but the lookup by identifier take one. Listing and saving go
 * through styleCategory first, so the category exists before records are read or written. The name
 * check and the delete dialog both build on styleRecords. Between calls only the constant kinds
 * and the command texts are kept; each store operation takes its own reference to the service.
 */
#include "sxexportstyles.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QStandardItemModel>

#include <algorithm>

#include "VXCoreStyleDialogs.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolMenus.h"

namespace {

// The context and the source text together form the lookup key, so changing either one loses the
// existing translation. Without a translation Qt returns the text itself.
QString trStyles(const char* text) {
    return QCoreApplication::translate("SXExportStyles", text);
}

// The last three arguments are plain bools in the order sort, factory, blank, so two swapped
// values still compile. The strings are read as Latin-1.
SXExportStyleKind makeKind(const char* id, const char* name, const char* type, const char* plugin,
                           const char* sender, bool sort, bool factory, bool blank) {
    SXExportStyleKind kind;
    kind.categoryID = QLatin1String(id);
    kind.categoryName = QLatin1String(name);
    kind.type = QLatin1String(type);
    kind.pluginID = QLatin1String(plugin);
    kind.sender = QLatin1String(sender);
    kind.sortByName = sort;
    kind.setsFactory = factory;
    kind.blankFirstItem = blank;
    return kind;
}

} // namespace

const SXExportStyleKind& SXExportStyleKinds::sharpening() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Concurrent first calls wait for the one initialization.
    static const SXExportStyleKind kind =
        makeKind("export.sharpen.category", "Export Sharpen", "export_sharpen", "export.sharpen",
                 "SXExportSharpeningParamsStyleFactory", true, true, false);
    return kind;
}

const SXExportStyleKind& SXExportStyleKinds::watermark() {
    static const SXExportStyleKind kind = makeKind("watermarks.category", "Watermarks", "watermark",
                                                   "watermark", "SXWatermarkStylesMgr", false, false, false);
    return kind;
}

// Returned by value because the identifier varies from call to call. "folder.rules.category" gives
// the type "folder_rules"; an identifier that matches neither test keeps the empty type. An empty
// identifier is accepted here but refused later by styleCategory.
SXExportStyleKind SXExportStyleKinds::renameRules(const QString& categoryID) {
    const char* type = "";
    if (categoryID == QLatin1String("rename.rules.category")) type = "rename_rules";
    if (categoryID == QLatin1String("folder.rules.category")) type = "folder_rules";
    SXExportStyleKind kind =
        makeKind("", "Rename Rules", type, "rename.rules", "SXRenameRulesStylesMgr", false, false, true);
    kind.categoryID = categoryID;
    return kind;
}

QString SXExportStyleCommands::update() {
    // Translated once, on the first call, and then reused. The translator has to be installed
    // before that, and a later language change does not reach this text.
    static const QString text = trStyles("Update Preset With Current Settings");
    return text;
}
QString SXExportStyleCommands::rename() {
    static const QString text = trStyles("Rename Preset...");
    return text;
}
QString SXExportStyleCommands::saveNew() {
    static const QString text = trStyles("Save New Preset...");
    return text;
}
QString SXExportStyleCommands::remove() {
    static const QString text = trStyles("Delete Preset...");
    return text;
}

// Looks the category up by its identifier and creates it on a miss. The output is null on each
// error path, and on success the caller owns the reference that found gives up through release().
VXResult SXExportStyles::styleCategory(const SXExportStyleKind& kind, VXNDPresetCategory** category) {
    if (!category) return VX_LOG_EVENT(kVXErrNullObject);
    *category = nullptr;
    if (kind.categoryID.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    VXRefOwner<VXNDService> ref(VXNDService::sharedInstanceAddRef());
    if (!ref) return VX_LOG_EVENT(kVXErrNullObject);
    VXNDCategoryOwner found;
    if (VXResult err = ref->getCategoryByUUIDCopy(kind.categoryID, found.out()))
        return VXLogEvent(err, __FILE__, __LINE__);
    // The kind's name, type and plugin are applied only to a new category. Changing them in the
    // kind does not update a category the store already holds.
    if (!found) {
        found.reset(new VXNDPresetCategory());
        found.get()->setUUID(kind.categoryID);
        found.get()->setName(kind.categoryName);
        found.get()->setType(kind.type);
        found.get()->setPluginIDs({kind.pluginID});
        found.get()->setUsage(kVXNDUsageStyle);
        found.get()->setVisibleToUser(false);
        // The new category is handed out only after the store has accepted it; on failure found
        // drops it.
        if (VXResult err = ref->saveCategory(found.get(), kind.sender))
            return VXLogEvent(err, __FILE__, __LINE__);
    }
    *category = found.release();
    return kVXNoErr;
}

// Asking for the list may create the category as a side effect. The vector is emptied before the
// first store call, so results of an earlier call never mix with the new ones.
VXResult SXExportStyles::styleRecords(const SXExportStyleKind& kind, std::vector<VXNDPresetOwner>* records) {
    if (!records) return VX_LOG_EVENT(kVXErrNullObject);
    records->clear();
    VXNDCategoryOwner category;
    if (VXResult err = styleCategory(kind, category.out())) return VXLogEvent(err, __FILE__, __LINE__);
    VXRefOwner<VXNDService> ref(VXNDService::sharedInstanceAddRef());
    if (!ref) return VX_LOG_EVENT(kVXErrNullObject);
    if (VXResult err = ref->presetsByCategoryCopy(category.get()->getUUID(), records))
        return VXLogEvent(err, __FILE__, __LINE__);
    // The stable sort leaves records whose names compare equal in the order the store gave them.
    // Kinds without the flag skip this and keep the store's order throughout.
    if (kind.sortByName)
        std::stable_sort(records->begin(), records->end(),
                         [](const VXNDPresetOwner& a, const VXNDPresetOwner& b) {
                             return VXWidgetsCompareStrings(a.get()->name(), b.get()->name()) < 0;
                         });
    return kVXNoErr;
}

VXResult SXExportStyles::styleRecord(const QByteArray& id, VXNDPresetWrapper** record) {
    if (!record) return VX_LOG_EVENT(kVXErrNullObject);
    *record = nullptr;
    if (id.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    VXRefOwner<VXNDService> ref(VXNDService::sharedInstanceAddRef());
    if (!ref) return VX_LOG_EVENT(kVXErrNullObject);
    // Not found is turned into success with a null record, so callers have to test the pointer as
    // well as the result, as loadOne does.
    const VXResult err = ref->getPresetCopy(QString::fromUtf8(id), record);
    // The store answers 1016 for an identifier it does not hold: no style.
    if (err == kVXErrNotFound) return kVXNoErr;
    return err ? VXLogEvent(err, __FILE__, __LINE__) : kVXNoErr;
}

// The comparison is exact and case-sensitive: with "Soft" stored, "soft" counts as free. If the
// records cannot be listed the answer is false, the same as for an unused name.
bool SXExportStyles::styleNameExists(const SXExportStyleKind& kind, const QString& name) {
    std::vector<VXNDPresetOwner> records;
    if (styleRecords(kind, &records)) return false;
    return std::any_of(records.begin(), records.end(),
                       [&](const VXNDPresetOwner& r) { return r.get()->name() == name; });
}

// The identifier is both input and output. A filled one addresses that style's record; an empty
// one makes a new style. It is written back only after the save succeeds, so a failed save leaves
// the caller's value as it was.
VXResult SXExportStyles::saveStyle(const SXExportStyleKind& kind, const QString& name, QByteArray* id,
                                   const QByteArray& data, bool factory) {
    if (!id) return VX_LOG_EVENT(kVXErrNullObject);
    VXNDCategoryOwner category;
    if (VXResult err = styleCategory(kind, category.out())) return VXLogEvent(err, __FILE__, __LINE__);
    VXRefOwner<VXNDService> ref(VXNDService::sharedInstanceAddRef());
    if (!ref) return VX_LOG_EVENT(kVXErrNullObject);
    VXNDPresetOwner record(new VXNDPresetWrapper(data, kVXNDUsageStyle));
    record.get()->setName(name);
    record.get()->setUUID(QString::fromUtf8(*id));
    record.get()->setPluginIDs({kind.pluginID});
    record.get()->addCategoryID(category.get()->getUUID());
    // The factory mark needs both the kind's permission and the caller's request. For the
    // watermark kind, factory = true still stores false.
    record.get()->setFactory(kind.setsFactory && factory);
    // A style whose record went away meanwhile is written again under its
    // identifier rather than refused.
    if (VXResult err = ref->savePreset(record.get(), false, kind.sender))
        return VXLogEvent(err, __FILE__, __LINE__);
    *id = record.get()->getUUID().toUtf8();
    return kVXNoErr;
}

// Name and accepted must not be null. On cancel name is left untouched, and an empty name counts
// as not accepted, so callers need to test only accepted.
void SXExportStyles::askStyleName(const SXExportStyleKind& kind, QWidget* parent, const QString& kindWord,
                                  const QString& title, const QString& placeholder, QString* name,
                                  bool* accepted) {
    *accepted = false;
    VXCoreSaveStyleDialog dialog(parent);
    dialog.setLabels(kindWord, title, placeholder);
    // The check answers true for a name that is still free. It captures the kind by value, so it
    // does not depend on the caller's object, and it lists the records anew for each candidate.
    dialog.setNameCheck([kind](const QString& candidate) { return !styleNameExists(kind, candidate); });
    if (!dialog.exec()) return;
    *name = dialog.styleName();
    *accepted = !name->isEmpty();
}

// Callers should go by deleted and not by id: id is filled as soon as a style is chosen, before
// the store is asked to delete it.
VXResult SXExportStyles::deleteStyleDialog(const SXExportStyleKind& kind, QWidget* parent, bool* deleted,
                                           QByteArray* id) {
    if (!deleted || !id) return VX_LOG_EVENT(kVXErrNullObject);
    *deleted = false;
    id->clear();
    std::vector<VXNDPresetOwner> records;
    // A listing error is logged but does not stop the dialog. It is returned only when the user
    // cancels or chooses nothing; otherwise the result of the deletion counts.
    const VXResult listed = styleRecords(kind, &records);
    if (listed) VXLogEvent(listed, __FILE__, __LINE__);
    // Factory styles are not the user's to delete.
    std::vector<VXNDPresetWrapper*> list;
    for (const VXNDPresetOwner& r : records)
        list.push_back(r.get());
    // The list holds plain pointers into records, which must therefore outlive the dialog.
    VXCoreDeleteStyleDialog dialog(parent, &list, trStyles("Preset"), true);
    if (!dialog.exec()) return listed;
    const QString chosen = dialog.selectedStyle();
    if (chosen.isEmpty()) return listed;
    *id = chosen.toUtf8();
    VXRefOwner<VXNDService> ref(VXNDService::sharedInstanceAddRef());
    if (!ref) return VX_LOG_EVENT(kVXErrNullObject);
    if (VXResult err = ref->deletePreset(chosen, false, kind.sender))
        return VXLogEvent(err, __FILE__, __LINE__);
    *deleted = true;
    return kVXNoErr;
}

// With a blank first item and two styles, the blank is row 0, the styles are rows 1 and 2, the
// separator is row 3 and the commands are rows 4 to 7. Clearing and refilling can change the
// current index, so connected slots may run during the rebuild.
void SXExportStyles::fillStyleMenu(const SXExportStyleKind& kind, QComboBox* menu,
                                   const QList<QPair<QString, QByteArray>>& styles, bool withCommands) {
    menu->clear();
    // The default model of a QComboBox is a QStandardItemModel. With another model the items are
    // still added, but without check and enabled states.
    auto* model = qobject_cast<QStandardItemModel*>(menu->model());
    if (kind.blankFirstItem) {
        menu->addItem(QString(), QVariant(QString()));
        if (model) model->item(0)->setCheckable(false);
    }
    for (const auto& style : styles) {
        // The style's identifier is the item's data, which lets a handler find the style without
        // relying on its name.
        menu->addItem(style.first, QVariant(QString::fromUtf8(style.second)));
        if (model) model->item(menu->count() - 1)->setCheckable(true);
    }
    if (!withCommands) return;
    menu->insertSeparator(menu->count());
    // Update, rename and delete need an existing style. With none, only the command for saving a
    // new one is enabled.
    const bool any = !styles.isEmpty();
    const QList<QPair<QString, bool>> commands = {{SXExportStyleCommands::update(), any},
                                                  {SXExportStyleCommands::rename(), any},
                                                  {SXExportStyleCommands::saveNew(), true},
                                                  {SXExportStyleCommands::remove(), any}};
    for (const auto& command : commands) {
        // Commands carry an empty string as data, just like the blank item, so a handler cannot
        // tell them apart by data alone.
        menu->addItem(command.first, QVariant(QString()));
        if (model) model->item(menu->count() - 1)->setEnabled(command.second);
    }
}
