/*
 * Lists the presets of one category as rows below the root and keeps those rows in step with the
 * store. Loading replaces all rows, while deleting changes the store first and the row after it. A
 * rename enters through setData, which checks the name, and onDataChanged saves the edited preset
 * and passes a failure on to renameRefused.
 */
#include "vxassetmodelpreset.h"

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolIcons.h"

#include "vxassetstore.h"

VXAssetModelPreset::VXAssetModelPreset(QObject* parent) : VXAssetModel(parent) {
    const QString path = QStringLiteral(":/VXWidgets/Files/VXPreset.png");
    mPresetIcon = VXWidgetsLoadIcon(path, path);
    VXWidgetsGenerateIconSelectedPixmaps(mPresetIcon);
}

void VXAssetModelPreset::loadPresets(const QString& categoryUUID) {
    // The removal is announced only when there are rows, because an empty list would give
    // beginRemoveRows a last row of -1.
    if (mRoot && rowCount(QModelIndex()) > 0) {
        beginRemoveRows(QModelIndex(), 0, rowCount(QModelIndex()) - 1);
        resetRoot();
        endRemoveRows();
    } else {
        resetRoot();
    }
    if (categoryUUID.isEmpty()) {
        mRoot->setPopulated(true);
        return;
    }
    std::vector<VXNDPresetOwner> presets;
    // The former rows are already gone by now, so a failed read leaves an empty list whose root is
    // not marked populated.
    if (VXAssetStorePresets(categoryUUID, &presets)) return;
    if (!presets.empty()) {
        QList<VXAssetItem*> items;
        items.reserve(int(presets.size()));
        for (const VXNDPresetOwner& preset : presets) {
            auto* item = new VXAssetItemPreset(preset.get());
            item->setParentUUID(categoryUUID);
            item->setPopulated(true);
            items.append(item);
        }
        // Three presets are announced as rows 0 to 2; an empty category skips this, as its last
        // row would be -1.
        beginInsertRows(QModelIndex(), 0, int(items.size()) - 1);
        mRoot->insertChildren(0, items);
        endInsertRows();
    }
    mRoot->setPopulated(true);
}

bool VXAssetModelPreset::deletePresets(const QModelIndexList& indexes) {
    QModelIndexList sorted;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.model() == this) sorted.append(index);
    // Rows go from the bottom up because each removal shifts the rows after it: with rows 1 and 3
    // chosen, removing 3 first leaves the index of row 1 correct.
    std::sort(sorted.begin(), sorted.end(), [](const QModelIndex& a, const QModelIndex& b) {
        if (a.row() != b.row()) return a.row() > b.row();
        if (a.column() != b.column()) return a.column() > b.column();
        return a.internalId() > b.internalId();
    });
    // An invalid index or one of another model makes the answer false from the start, yet the
    // remaining presets are still deleted.
    bool all = sorted.size() == indexes.size();
    for (const QModelIndex& index : sorted) {
        auto* item = dynamic_cast<VXAssetItemPreset*>(itemForIndex(index));
        if (!item || !item->preset()) {
            all = false;
            continue;
        }
        // The store first: a preset it refused stays listed.
        if (removePresetFromCategory(item->parentUUID(), item->preset())) {
            all = false;
            continue;
        }
        VXAssetItem* parentItem = item->parentItem();
        const int row = item->row();
        beginRemoveRows(index.parent(), row, row);
        parentItem->removeChildren({item});
        endRemoveRows();
    }
    return all;
}

// Compares with the loaded rows only and is case-sensitive, so "Sky" and "sky" do not clash. The
// item itself is passed over, as its own name is no duplicate.
bool VXAssetModelPreset::nameExists(const VXAssetItem* item, const QString& name) const {
    if (!item || !item->isPreset()) return false;
    for (const VXAssetItem* other : mRoot->children())
        if (other != item && other->name() == name) return true;
    return false;
}

// Does not trim: setData does that beforehand, so a name of blanks arrives here empty and is
// turned down.
bool VXAssetModelPreset::isValidPresetName(const VXAssetItem* item, const QString& name) const {
    return item && item->isPreset() && !name.isEmpty() && name.size() <= kMaxNameLength &&
           !VXQtPathUtils::holdsControlCharacter(name) && !nameExists(item, name);
}

QVariant VXAssetModelPreset::data(const QModelIndex& index, int role) const {
    if (role != Qt::DecorationRole) return VXAssetModel::data(index, role);
    VXAssetItem* item = index.isValid() ? itemForIndex(index) : nullptr;
    if (!item || !item->isPreset()) return {};
    return mPresetIcon;
}

bool VXAssetModelPreset::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !value.isValid()) return false;
    VXAssetItem* item = itemForIndex(index);
    if (!item) return false;
    const QString name = value.toString().trimmed();
    // An unchanged name ends the edit without an error signal; typing " Sky " for "Sky" counts as
    // unchanged after trimming.
    if (name == item->name()) return false;
    if (isValidPresetName(item, name)) {
        applyRename(index, item, name);
        return true;
    }
    // The duplicate is tested first, so a name that is both taken and otherwise invalid is
    // reported as existing.
    emit renameError(nameExists(item, name) ? RenameErrorNameExists : RenameErrorInvalidName, index, name);
    return false;
}

void VXAssetModelPreset::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                       const QVector<int>& roles) {
    // The cast gives null both for a change that editedItem does not answer with an item and for
    // an item that is no preset, so neither reaches the store.
    auto* item = dynamic_cast<VXAssetItemPreset*>(editedItem(topLeft, bottomRight, roles));
    if (!item || !item->preset()) return;
    if (const VXResult err = service()->savePreset(item->preset(), true, QString()))
        renameRefused(topLeft, item, err);
}

Qt::ItemFlags VXAssetModelPreset::flags(const QModelIndex& index) const {
    return VXAssetModel::flags(index) | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
}

bool VXAssetModelPreset::hasChildren(const QModelIndex& parent) const {
    VXAssetItem* item = itemForIndex(parent);
    return item && item->hasChildren();
}

#include "moc_vxassetmodelpreset.cpp"
