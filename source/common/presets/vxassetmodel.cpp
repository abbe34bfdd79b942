/*
 * Maps Qt indexes onto the item tree: an index carries a pointer to its item, and the invalid
 * index stands for the root, which has no index of its own. An item that is not populated yet may
 * report a placeholder row, for which index() answers an invalid index. A rename runs through the
 * model's own dataChanged signal: applyRename changes the item and emits, a derived onDataChanged
 * picks the item up with editedItem and stores it, and renameRefused puts the old name back.
 */
#include "vxassetmodel.h"

#include <QDataStream>

#include "vx/core/VXLog.h"

VXAssetModel::VXAssetModelMimeData::VXAssetModelMimeData(const QModelIndexList& indexes) {
    for (const QModelIndex& index : indexes)
        mIndexes.append(QPersistentModelIndex(index));
}

VXAssetModel::VXAssetModel(QObject* parent)
    : IVXNDServiceQItemModel(parent), mRoot(new VXAssetItemCategory()),
      mService(VXNDService::sharedInstanceAddRef()) {
    qRegisterMetaType<VXAssetModel::RenameErrorType>("VXAssetModel::RenameErrorType");
    // The slot is virtual, so this one connection reaches the override of a derived model.
    connect(this, &QAbstractItemModel::dataChanged, this, &VXAssetModel::onDataChanged);
}

VXAssetModel::~VXAssetModel() {
    // The items release their store objects while the service is still held.
    delete mRoot;
    if (mService) mService->Release();
}

// Sends no model signals: the caller wraps it in a model reset, since every item pointer and index
// from before is void afterwards.
void VXAssetModel::resetRoot() {
    delete mRoot;
    mRoot = new VXAssetItemCategory();
}

void VXAssetModel::applyRename(const QModelIndex& index, VXAssetItem* item, const QString& name) {
    // Kept before the item changes, because the emit below can lead straight to renameRefused,
    // which needs it.
    mRenamedFrom = item->name();
    item->setName(name);
    emit dataChanged(index, index, {Qt::EditRole});
}

VXAssetItem* VXAssetModel::editedItem(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                      const QVector<int>& roles) const {
    // The role test separates edits from plain repaints such as the one renameRefused announces.
    if (!roles.contains(Qt::EditRole) || topLeft != bottomRight || !topLeft.isValid() || !mService)
        return nullptr;
    return itemForIndex(topLeft);
}

void VXAssetModel::renameRefused(const QModelIndex& index, VXAssetItem* item, VXResult err) {
    VX_LOG_EVENT(err);
    item->setName(mRenamedFrom);
    // The display role alone keeps editedItem from taking this for another edit and storing it
    // again.
    emit dataChanged(index, index, {Qt::DisplayRole});
}

VXAssetItem* VXAssetModel::itemForIndex(const QModelIndex& index) const {
    if (!index.isValid()) return mRoot;
    if (index.model() != this) return nullptr;
    return static_cast<VXAssetItem*>(index.internalPointer());
}

QModelIndex VXAssetModel::indexForItem(const VXAssetItem* item) const {
    if (!item || item == mRoot || !item->parentItem()) return {};
    const int row = item->row();
    if (row < 0) return {};
    return createIndex(row, 0, const_cast<VXAssetItem*>(item));
}

VXAssetItem* VXAssetModel::assetItemOf(const QModelIndex& index) {
    if (!index.isValid()) return nullptr;
    const auto* model = qobject_cast<const VXAssetModel*>(index.model());
    return model ? model->itemForIndex(index) : nullptr;
}

QList<QPersistentModelIndex> VXAssetModel::draggedIndexes(const QMimeData* data) {
    // The cast fails for a drag from another process, which arrives as plain data. The list may
    // hold indexes that have turned invalid since the drag began, so callers test each one.
    const auto* assetData = dynamic_cast<const VXAssetModelMimeData*>(data);
    if (!assetData) return {};
    return assetData->indexes();
}

VXExploreKey VXAssetModel::createCategory(const QModelIndex&, const QString&) {
    return {};
}

VXExploreKey VXAssetModel::findCategory(const QModelIndex&, const QString&) {
    return {};
}

void VXAssetModel::onDataChanged(const QModelIndex&, const QModelIndex&, const QVector<int>&) {}

QModelIndex VXAssetModel::index(int row, int column, const QModelIndex& parent) const {
    // hasIndex goes by rowCount, so the placeholder row passes it and is caught by the missing
    // child below.
    if (!hasIndex(row, column, parent)) return {};
    VXAssetItem* parentItem = itemForIndex(parent);
    VXAssetItem* item = parentItem ? parentItem->child(row) : nullptr;
    // A placeholder row (a category whose children are not loaded yet)
    // has no item behind it.
    if (!item) return {};
    return createIndex(row, column, item);
}

QModelIndex VXAssetModel::parent(const QModelIndex& index) const {
    VXAssetItem* item = index.isValid() ? itemForIndex(index) : nullptr;
    if (!item) return {};
    VXAssetItem* parentItem = item->parentItem();
    if (!parentItem || parentItem == mRoot) return {};
    return createIndex(parentItem->row(), 0, parentItem);
}

int VXAssetModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    VXAssetItem* item = itemForIndex(parent);
    if (!item) return 0;
    if (item == mRoot || item->isPopulated()) return item->childCount();
    // One placeholder row, so that views draw an expander.
    if (VXNDUtilities::hasCategories(item->uuid())) return qMax(1, item->childCount());
    return 0;
}

int VXAssetModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant VXAssetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    VXAssetItem* item = itemForIndex(index);
    if (!item) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item->name();
    case kUUIDRole:
        return item->uuid();
    case kKeyRole:
        return QVariant::fromValue(keyForUUID(item->uuid()));
    default:
        return {};
    }
}

Qt::DropActions VXAssetModel::supportedDropActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

QMimeData* VXAssetModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    VXAssetItem* first = itemForIndex(indexes.first());
    // The invalid index yields the root item, so the item test alone would let it through.
    if (!first || !indexes.first().isValid()) return nullptr;
    const QStringList types = mimeTypes();
    if (types.isEmpty()) return nullptr;
    auto* data = new VXAssetModelMimeData(indexes);
    QByteArray encoded;
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    encodeData(indexes, stream);
    data->setData(types.first(), encoded);
    // The first item alone decides the marker, whose empty body matters only by its presence; a
    // receiver still has to check the other items.
    if (first->isCategory())
        data->setData(QLatin1String(kCategoryMimeType), QByteArray());
    else if (first->isPreset())
        data->setData(QLatin1String(kPresetMimeType), QByteArray());
    return data;
}

VXResult VXAssetModel::removePresetFromCategory(const QString& categoryUUID, VXNDPresetWrapper* preset) {
    if (!preset || !mService) return VX_LOG_EVENT(kVXErrNullObject);
    // Taken before the change so that each failure below can put the object back in step with the
    // store.
    const QStringList before = preset->categories();
    preset->removeCategoryMembership(categoryUUID);
    const QStringList left = preset->categories();
    // With the favourites F: {A, F} less A leaves {F}, which is dropped too, and the preset is
    // deleted; {A, B, F} less A leaves two memberships and is saved without a look-up.
    if (left.size() == 1) {
        VXNDCategoryOwner last;
        const VXResult err = mService->getCategoryByUUIDCopy(left.first(), last.out());
        if (err) {
            preset->setCategoryIDs(before);
            return VX_LOG_EVENT(err);
        }
        // A preset left only among the favourites goes with its last real
        // category.
        if (last && last.get()->parentUUID().isEmpty() &&
            last.get()->name() == QLatin1String(VXNDPresetCategory::kFavoritesCategoryName))
            preset->removeCategoryMembership(left.first());
    }
    const VXResult err = preset->categories().isEmpty()
                             ? mService->deletePreset(preset->getUUID(), true, QString())
                             : mService->savePreset(preset, true, QString());
    if (err) {
        preset->setCategoryIDs(before);
        return VX_LOG_EVENT(err);
    }
    return kVXNoErr;
}

#include "moc_vxassetmodel.cpp"
