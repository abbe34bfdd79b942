/*
 * Builds a complete category tree out of the store by recursion: reload drops the old rows and
 * starts at the root inside one model reset, and loadBelow fills an item and then calls itself for
 * its sub-categories. One visited set is shared by the whole walk, so a category that can be
 * reached by two paths is listed at the first one only.
 */
#include "vxassetmodelcategoryandpreset.h"

#include <QFont>
#include <QSet>

#include "vx/widgets/TessolControls.h"

#include "vxassetstore.h"

namespace {
// The walk of a category-and-preset tree: every category below the parent,
// looked up as a name lookup is.
constexpr bool kTreeFlagA = false, kTreeFlagB = true;
} // namespace

VXAssetModelCategoryAndPreset::VXAssetModelCategoryAndPreset(QObject* parent) : VXAssetModel(parent) {}

void VXAssetModelCategoryAndPreset::reload() {
    beginResetModel();
    resetRoot();
    loadItem(mRoot);
    endResetModel();
}

void VXAssetModelCategoryAndPreset::loadItem(VXAssetItem* item) {
    if (!item) return;
    QSet<QString> visited;
    loadBelow(item, visited);
}

void VXAssetModelCategoryAndPreset::loadBelow(VXAssetItem* item, QSet<QString>& visited) {
    const QString uuid = item->uuid();
    if (!uuid.isEmpty()) {
        std::vector<VXNDPresetOwner> presets;
        // A nonzero result ends this branch only: the item stays unpopulated, and the caller's
        // loop goes on with the next sibling.
        if (VXAssetStorePresets(uuid, &presets)) return;
        for (const VXNDPresetOwner& preset : presets) {
            auto* child = new VXAssetItemPreset(preset.get());
            child->setParentUUID(uuid);
            child->setPopulated(true);
            item->appendChild(child);
        }
    }
    std::vector<VXNDCategoryOwner> categories;
    if (VXAssetStoreCategories(uuid, kTreeFlagA, kTreeFlagB, &categories)) return;
    for (const VXNDCategoryOwner& category : categories) {
        // Skipping the category here also leaves out everything below it, since the walk never
        // descends into it.
        if (!category.get()->pluginIDs().isEmpty()) continue;
        const QString childUUID = category.get()->getUUID();
        // A stored tree that loops is walked once.
        if (visited.contains(childUUID)) continue;
        visited.insert(childUUID);
        auto* child = new VXAssetItemCategory(category.get());
        item->appendChild(child);
        // An empty category needs no further reads, so it is marked populated at once; otherwise
        // the recursive call sets that mark when both of its reads succeed.
        if (VXNDUtilities::hasCategories(childUUID) || VXNDUtilities::hasPresets(childUUID))
            loadBelow(child, visited);
        else
            child->setPopulated(true);
    }
    item->setPopulated(true);
}

QVariant VXAssetModelCategoryAndPreset::data(const QModelIndex& index, int role) const {
    if (role != Qt::FontRole) return VXAssetModel::data(index, role);
    VXAssetItem* item = index.isValid() ? itemForIndex(index) : nullptr;
    if (!item) return {};
    if (item->isCategory()) {
        // The italic is set on a local copy, so presets keep an upright font.
        QFont font = TessolFont::fontPlus();
        font.setItalic(true);
        return font;
    }
    return TessolFont::mainFont();
}

bool VXAssetModelCategoryAndPreset::hasChildren(const QModelIndex& parent) const {
    VXAssetItem* item = itemForIndex(parent);
    return item && item->hasChildren();
}

#include "moc_vxassetmodelcategoryandpreset.cpp"
