/*
 * Builds the preset list by putting one category that the store does not hold ahead of the loaded
 * ones, and gives the proxy the ordering that keeps that entry on top.
 */
#include "vxcategoryandpresetmodelforcameras.h"

#include <QUuid>

#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPerCameraDefaultSettingsForCamera.h"

const char* const VXCategoryAndPresetModelForCameras::kDefaultEntryName =
    QT_TRANSLATE_NOOP("VXCategoryAndPresetModelForCameras", "Varnel Default");

VXCategoryAndPresetModelForCameras::VXCategoryAndPresetModelForCameras(QObject* parent)
    : VXAssetModelCategoryAndPreset(parent) {}

void VXCategoryAndPresetModelForCameras::reload() {
    // The reset brackets both the emptying and the refilling of the tree, so a view drops its old
    // indexes and sees only the finished rows.
    beginResetModel();
    resetRoot();
    mDefaultEntryUUID = ndServiceUuidToQString(QUuid::createUuid());
    VXNDCategoryOwner entry(new VXNDPresetCategory());
    entry.get()->setUUID(mDefaultEntryUUID);
    entry.get()->setName(tr(kDefaultEntryName));
    auto* item = new VXAssetItemCategory(entry.get());
    item->setPopulated(true);
    mRoot->appendChild(item);
    // Runs after the append, which is what leaves the default entry as the root's first child.
    loadItem(mRoot);
    endResetModel();
}

VXCameraDefaultPresetsProxyModel::VXCameraDefaultPresetsProxyModel(QObject* parent)
    : TessolSortFilterProxyModel(parent) {}

bool VXCameraDefaultPresetsProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QLatin1String defaultName(VXCategoryAndPresetModelForCameras::kDefaultEntryName);
    // Only rows without a parent count, so a preset inside a category that bears the same name is
    // sorted like its neighbours.
    if (left.isValid() && !left.parent().isValid() && left.data().toString() == defaultName) return true;
    if (right.isValid() && !right.parent().isValid() && right.data().toString() == defaultName) return false;
    return TessolSortFilterProxyModel::lessThan(left, right);
}

#include "moc_vxcategoryandpresetmodelforcameras.cpp"
