/*
 * Reads a preset and narrows down the photos it is to go to, and leaves the rest of the work to
 * the paste base class. The caller gets name and settings from readPreset, builds the command with
 * them and asks canApply before the push. canApply rewrites mGuids, the inherited target list, so
 * it has to come before the run.
 */
#include "brundocmdapplypreset.h"

#include <QHash>
#include <QSet>

#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolMessageBox.h"

BRUndoCmdApplyPreset::BRUndoCmdApplyPreset(const QString& presetName, const QByteArray& settings,
                                           const QStringList& guids, Completion completion)
    : PCUndoCmdPaste(settings, true, {}, guids, std::move(completion)) {
    setObjectName(QStringLiteral("BRUndoCmdApplyPreset"));
    // Set in the body because mTitle belongs to the base class and so cannot stand in this
    // initializer list.
    mTitle = tr("Updating settings");
    setText(tr("Apply Preset '%1'").arg(presetName));
}

VXResult BRUndoCmdApplyPreset::readPreset(const QString& presetId, QString* name, QByteArray* settings) {
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) return VX_LOG_EVENT(kVXErrNotFound);
    VXNDPresetWrapper* raw = nullptr;
    // A cancel is passed up without a log entry; other codes are logged on the way.
    if (VXResult err = service->getPresetCopy(presetId, &raw))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (!raw) return VX_LOG_EVENT(kVXErrNotFound);
    VXNDPresetOwner preset(raw);
    // The edit settings' presets name the edit module, or one of the
    // settings kinds this product keeps as edit settings, or nothing.
    const QStringList plugins = preset.get()->pluginIDs();
    // No module or a single empty name goes on as an edit preset; two or more names are refused,
    // even if one is the edit module's.
    if (plugins.size() > 1) return VX_LOG_EVENT(kVXErrUnreadable);
    if (!plugins.isEmpty() && !plugins.first().isEmpty()) {
        const QString plugin = plugins.first();
        SXHostConfig* config = SXHostConfig::sharedInstance();
        // Without a host config only the two fixed keys count as edit settings.
        const bool edit = plugin == VXQtStringFromCF(kVXKMFPluginIDProcess) ||
                          plugin == SXHostConfig::preferredSettingsKey() ||
                          (config && config->photoSettingPresetTypes().contains(plugin));
        if (!edit) return kVXErrUnreadable; // another module's preset
    }
    *settings = preset.get()->data();
    *name = preset.get()->name();
    // Both outputs are already written here, even when empty settings make the call fail, so go by
    // the result code.
    return settings->isEmpty() ? VX_LOG_EVENT(kVXErrUnreadable) : kVXNoErr;
}

bool BRUndoCmdApplyPreset::canApply(QWidget* parent) {
    // The photos as the catalog has them, read in a few statements; a photo
    // it cannot find is left out, and so is a layered photo of several layers.
    QSet<QString> flat;
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
        QHash<QString, VXExploreKey> keys;
        QList<VXExploreKey> list;
        QList<VXExploreBaseItem*> items;
        // A failed lookup or read is only logged; photos it did not deliver drop out below.
        if (VXResult err = catalog->keysForGuids(mGuids, &keys)) VX_LOG_EVENT(err);
        for (const QString& guid : mGuids)
            if (keys.contains(guid)) list << keys.value(guid);
        if (!list.isEmpty())
            if (VXResult err = catalog->readCopy(list, kVXExploreReadWithoutMetadata, &items))
                VX_LOG_EVENT(err);
        for (VXExploreBaseItem* item : items) {
            if (auto* photo = dynamic_cast<VXExplorePhoto*>(item))
                if (!photo->isMultiLayerVarnel()) flat.insert(photo->guid());
            // Released for items that were skipped too, since readCopy hands over a reference to
            // each.
            item->Release();
        }
    }
    QStringList kept;
    // Walking mGuids rather than the unordered set keeps the targets' order: A, B, C with B
    // layered gives A, C.
    for (const QString& guid : mGuids)
        if (flat.contains(guid)) kept << guid;
    if (kept.isEmpty()) {
        TessolMessageBox::warning(parent, tr("Apply Preset"),
                                  tr("Presets must be applied to layers in this photo type. Open the photo, "
                                     "select a layer, then add a preset."),
                                  QMessageBox::Ok);
        return false;
    }
    // Reached only with a photo left; a false answer leaves mGuids as it was.
    mGuids = kept;
    return true;
}

#include "moc_brundocmdapplypreset.cpp"
