#include "vxcategoryandpresetmodelforcameras.h"

#include <QCoreApplication>
#include <QSet>

#include "vx/core/VXLog.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPerCameraDefaultSettingsForCamera.h"
#include "vx/widgets/TessolMenus.h"

namespace {

const char* const kDefaultCategoryName =
    QT_TRANSLATE_NOOP("VXCategoryAndPresetModelForCameras", "Varnel Default");

QStandardItem* presetItem(VXNDPresetWrapper* preset) {
    auto* item = new QStandardItem(preset->name());
    item->setEditable(false);
    item->setData(preset->getUUID(), VXCategoryAndPresetModelForCameras::kPresetUuidRole);
    item->setData(true, VXCategoryAndPresetModelForCameras::kIsPresetRole);
    return item;
}

// Presets a camera can start from: complete or merged photo settings the
// user sees; styles belong to one panel each.
bool usableForCameras(VXNDPresetWrapper* preset) {
    return preset && preset->isVisibleToUser() && preset->usage() != kVXNDUsageStyle;
}

} // namespace

VXCategoryAndPresetModelForCameras::VXCategoryAndPresetModelForCameras(QObject* parent)
    : QStandardItemModel(parent) {}

void VXCategoryAndPresetModelForCameras::fill() {
    clear();
    mDefaultCategoryUuid = QUuid::createUuid();
    auto* defaultItem = new QStandardItem(tr(kDefaultCategoryName));
    defaultItem->setEditable(false);
    defaultItem->setData(false, kIsPresetRole);
    defaultItem->setData(ndServiceUuidToQString(mDefaultCategoryUuid), kCategoryUuidRole);
    appendRow(defaultItem);

    VXNDService* nd = VXNDService::sharedInstanceAddRef();
    if (!nd) return;
    std::vector<VXNDCategoryOwner> categories;
    QSet<QString> listed;
    VXResult err = nd->categoriesCopy(&categories);
    for (const VXNDCategoryOwner& category : categories) {
        if (err) break;
        VXNDPresetCategory* c = category.get();
        if (!c->isVisibleToUser() || c->usage() == kVXNDUsageStyle) continue;
        std::vector<VXNDPresetOwner> presets;
        if ((err = nd->presetsByCategoryCopy(c->getUUID(), &presets))) break;
        auto* item = new QStandardItem(c->name());
        item->setEditable(false);
        item->setData(false, kIsPresetRole);
        item->setData(c->getUUID(), kCategoryUuidRole);
        for (const VXNDPresetOwner& preset : presets) {
            if (!usableForCameras(preset.get())) continue;
            item->appendRow(presetItem(preset.get()));
            listed.insert(preset.get()->getUUID());
        }
        // An empty category offers nothing to choose.
        if (item->rowCount() == 0)
            delete item;
        else
            appendRow(item);
    }
    if (!err) {
        std::vector<VXNDPresetOwner> presets;
        err = nd->searchPresets(VXNDSearchParams{}, &presets);
        for (const VXNDPresetOwner& preset : presets) {
            if (err) break;
            if (!usableForCameras(preset.get()) || listed.contains(preset.get()->getUUID())) continue;
            appendRow(presetItem(preset.get()));
        }
    }
    nd->Release();
    // The service logged its own failure; the menu keeps what it had read.
    (void)err;
}

bool VXCategoryAndPresetModelForCameras::isPreset(const QModelIndex& index) const {
    return index.isValid() && index.data(kIsPresetRole).toBool();
}

bool VXCategoryAndPresetModelForCameras::isCategory(const QModelIndex& index) const {
    return index.isValid() && !index.data(kIsPresetRole).toBool();
}

QUuid VXCategoryAndPresetModelForCameras::uuidOfIndex(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    const int role = isPreset(index) ? kPresetUuidRole : kCategoryUuidRole;
    return QStringToNdServiceUuid(index.data(role).toString());
}

VXCameraDefaultPresetsProxyModel::VXCameraDefaultPresetsProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent) {}

bool VXCameraDefaultPresetsProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QString defaultName =
        QCoreApplication::translate("VXCategoryAndPresetModelForCameras", kDefaultCategoryName);
    const bool leftDefault = !left.parent().isValid() && left.data().toString() == defaultName;
    const bool rightDefault = !right.parent().isValid() && right.data().toString() == defaultName;
    if (leftDefault != rightDefault) return leftDefault;
    return VXWidgetsCompareStrings(left.data().toString(), right.data().toString()) < 0;
}
