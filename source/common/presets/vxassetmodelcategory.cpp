/*
 * Loads the store's categories into the item tree and writes renames, drops, new categories and
 * deletions back. A full reload reads all categories in one query and builds the tree from that,
 * while loadChildren reads a single level for one row. Creation, deletion and moves go to the
 * store first and the rows follow; a rename changes the item first and is taken back on refusal.
 * An item's populated flag tells whether rowCount counts its children or asks the store, so it has
 * to change together with the rows. Store messages come in through the listener, which shares a
 * lock with the destructor.
 */
#include "vxassetmodelcategory.h"

#include <QFileIconProvider>

#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolIcons.h"

#include "vxassetstore.h"

namespace {

const char* const kNewCategoryName = "New Category";
// Lies below the usages that reload leaves out, so its usage keeps no new category out of a
// reload.
constexpr int32_t kUserUsage = 2;

// The iterator flags (include user-hidden, include not visible) of the
// walks that are not the model's own loading: a tree being deleted takes
// the categories the user hid; a name lookup sees the program's own too.
constexpr bool kDeleteUserHidden = true, kDeleteNotVisible = false;
constexpr bool kLookupUserHidden = false, kLookupNotVisible = true;

QString resizeModuleID() {
    return VXQtStringFromCF(kVXKMFPluginIDGrowix);
}

bool isFavoritesName(const QString& name) {
    return name == QLatin1String(VXNDPresetCategory::kFavoritesCategoryName);
}

} // namespace

// ---------------------------------------------------------------- listener

void VXAssetModelCategory::Listener::messageReceived(const VXNDServiceMsg& message) {
    // Held while the signals go out, so detach, and with it the model's destructor, waits for a
    // message in progress. The mutex is not recursive: a directly connected slot must not destroy
    // the model.
    std::lock_guard<std::mutex> lock(mLock);
    if (!mModel) return;
    for (const VXNDServiceRecord& record : message.records) {
        if (record.type == VXNDServiceRecord::kCategorySaved ||
            record.type == VXNDServiceRecord::kCategoryDeleted)
            emit mModel->categoryChanged(record.guid);
    }
}

// Once this returns, a late message finds no model and is dropped.
void VXAssetModelCategory::Listener::detach() {
    std::lock_guard<std::mutex> lock(mLock);
    mModel = nullptr;
}

// ---------------------------------------------------------------- model

VXAssetModelCategory::VXAssetModelCategory(QObject* parent) : VXAssetModel(parent) {
    QFileIconProvider provider;
    mFolderIcon = provider.icon(QFileIconProvider::Folder);
    mFavoritesIcon = VXWidgetsGenerateColorIcon(mFolderIcon, QColor(220, 40, 40));
    mHiddenIcon = VXWidgetsGenerateColorIcon(mFolderIcon, QColor(200, 200, 200));
    VXWidgetsGenerateIconSelectedPixmaps(mFolderIcon);
    VXWidgetsGenerateIconSelectedPixmaps(mFavoritesIcon);
    VXWidgetsGenerateIconSelectedPixmaps(mHiddenIcon);
    mListener = new Listener(this);
    if (service()) service()->addListener(mListener);
}

VXAssetModelCategory::~VXAssetModelCategory() {
    // Detached first, so that no message reaches a model being destroyed; then the service lets go
    // of the listener, and last the reference from its creation is released.
    mListener->detach();
    if (service()) service()->removeListener(mListener);
    mListener->Release();
}

void VXAssetModelCategory::setIteratorFlags(bool flags) {
    mIncludeUserHidden = flags;
    mIncludeNotVisible = flags;
}

void VXAssetModelCategory::addPluginIDs(const QStringList& ids) {
    for (const QString& id : ids)
        mPluginIDs.insert(id);
}

// With a filter, one shared identifier is enough: {A, B} accepts a category with [B, C] and
// refuses one with none. Without a filter every category passes except, when asked, one whose
// single identifier is the resize module; [resize, A] still passes.
bool VXAssetModelCategory::acceptedByPluginIDs(VXNDPresetCategory* category, bool leaveOutResizeOnly) const {
    const QStringList ids = category->pluginIDs();
    if (!mPluginIDs.isEmpty()) {
        for (const QString& id : ids)
            if (mPluginIDs.contains(id)) return true;
        return false;
    }
    return !(leaveOutResizeOnly && ids.size() == 1 && ids.first() == resizeModuleID());
}

bool VXAssetModelCategory::categoryMatchesPluginFilter(VXNDPresetCategory* category) const {
    return category && acceptedByPluginIDs(category, true);
}

bool VXAssetModelCategory::isValidCategoryName(const VXAssetItem* item, const QString& name) const {
    if (!item || !item->isCategory()) return false;
    // 255 characters pass and 256 do not. The name is taken as it is, while setData trims it
    // first.
    if (name.isEmpty() || name.size() > kMaxNameLength) return false;
    return !(item->isTopLevel() && isFavoritesName(name));
}

// Passing false marks every category that buildBelow walks as populated, so its rows come from the
// tree and not from another store query.
void VXAssetModelCategory::reload() {
    rebuild(
        [this](VXNDPresetCategory* category) {
            // Styles and the program's own stores (metadata presets, the
            // filter pane's searches) come from a usage of 3 on.
            return category->usage() < kVXNDUsageStyle && acceptedByPluginIDs(category, true);
        },
        false);
}

// The given filter replaces reload's usage and plug-in tests; only the two iterator flags still
// apply.
void VXAssetModelCategory::reloadWithFilter(const CategoryFilter& filter) {
    // A category whose sub-categories the filter all left out keeps its
    // expander: they are read again when it is expanded.
    rebuild(filter, true);
}

void VXAssetModelCategory::rebuild(const CategoryFilter& accept, bool populateOnlyWhenFound) {
    // One read of the store for the whole tree (a query per category and
    // another for its sub-categories made a reload of thousands slow).
    StoreTree tree;
    std::vector<VXNDCategoryOwner> all;
    // The store is read before the reset begins. A failure is logged and the model is still reset,
    // to an empty tree if nothing was read.
    const VXResult err = service() ? service()->categoriesCopy(&all) : kVXErrNullObject;
    if (err) VX_LOG_EVENT(err);
    for (VXNDCategoryOwner& owner : all) {
        VXNDPresetCategory* category = owner.get();
        if (!category) continue;
        const QString parent = category->parentUUID();
        // Noted before the flags are tested, so a category whose sub-categories are all hidden is
        // still walked by buildBelow, which settles its populated flag.
        tree.withChildren.insert(parent);
        if ((!mIncludeUserHidden && category->userHidden()) ||
            (!mIncludeNotVisible && !category->isVisibleToUser()))
            continue;
        tree.shownBelow[parent].push_back(std::move(owner));
    }
    beginResetModel();
    resetRoot();
    QSet<QString> visited;
    buildBelow(mRoot, tree, accept, populateOnlyWhenFound, visited);
    endResetModel();
}

void VXAssetModelCategory::buildBelow(VXAssetItem* item, const StoreTree& tree, const CategoryFilter& accept,
                                      bool populateOnlyWhenFound, QSet<QString>& visited) {
    // The root's empty identifier finds the categories stored without a parent.
    const auto found = tree.shownBelow.find(item->uuid());
    const bool any = found != tree.shownBelow.end() && !found->second.empty();
    if (any) {
        for (const VXNDCategoryOwner& owner : found->second) {
            VXNDPresetCategory* category = owner.get();
            // An empty filter accepts nothing.
            if (!accept || !accept(category)) continue;
            // A stored tree that loops (an older store could be given one)
            // is shown once and not walked again.
            const QString uuid = category->getUUID();
            if (visited.contains(uuid)) continue;
            visited.insert(uuid);
            // The item takes its own reference, so the tree of owners can go when rebuild ends.
            auto* child = new VXAssetItemCategory(category);
            item->insertChildren(item->categoryChildCount(), {child});
            if (tree.withChildren.contains(uuid))
                buildBelow(child, tree, accept, populateOnlyWhenFound, visited);
        }
    }
    if (!populateOnlyWhenFound || any || item == mRoot) item->setPopulated(true);
}

void VXAssetModelCategory::loadChildren(const QModelIndex& index) {
    VXAssetItem* item = itemForIndex(index);
    if (!item || !item->isCategory()) return;
    const int shown = rowCount(index);
    if (shown > 0) {
        // Removes what the views were told of: an unread category has no items but one placeholder
        // row, so qMax(0, 1) - 1 gives rows 0 to 0; with three items it gives 0 to 2.
        beginRemoveRows(index, 0, qMax(item->childCount(), shown) - 1);
        item->clearChildren();
        // Nothing below until the rows are read again (the placeholder row
        // is gone as well).
        item->setPopulated(true);
        endRemoveRows();
    }
    std::vector<VXNDCategoryOwner> categories;
    // After a failed read the branch stays empty; the removed rows are not put back.
    if (VXAssetStoreCategories(item->uuid(), mIncludeUserHidden, mIncludeNotVisible, &categories)) return;
    if (categories.empty()) return;
    QList<VXAssetItem*> accepted;
    for (const VXNDCategoryOwner& owner : categories) {
        if (!mPluginIDs.isEmpty() && !acceptedByPluginIDs(owner.get(), false)) continue;
        // A category never shows below itself or one of its own
        // sub-categories, whatever the store says.
        if (listedAtOrAbove(owner.get()->getUUID(), item)) continue;
        // Collected without a parent first, because beginInsertRows needs the number of new rows
        // before the tree changes.
        accepted.append(new VXAssetItemCategory(owner.get()));
    }
    const int first = item->categoryChildCount();
    if (!accepted.isEmpty()) {
        beginInsertRows(index, first, first + int(accepted.size()) - 1);
        item->insertChildren(first, accepted);
        item->setPopulated(true);
        endInsertRows();
    }
    item->setPopulated(true);
}

void VXAssetModelCategory::addTopLevelCategory(const QString& uuid) {
    // The iterator flags and the plug-in filter are not applied here; a caller that wants them
    // tests the category first.
    if (!service() || uuid.isEmpty()) return;
    VXNDCategoryOwner category;
    const VXResult err = service()->getCategoryByUUIDCopy(uuid, category.out());
    if (err) {
        VX_LOG_EVENT(err);
        return;
    }
    if (!category || !category.get()->parentUUID().isEmpty()) return;
    // Announced twice (saved, then saved again): one row.
    for (const VXAssetItem* child : mRoot->children())
        if (child->uuid() == uuid) return;
    const int row = mRoot->categoryChildCount();
    beginInsertRows(QModelIndex(), row, row);
    mRoot->insertChildren(row, {new VXAssetItemCategory(category.get())});
    mRoot->setPopulated(true);
    endInsertRows();
}

QModelIndex VXAssetModelCategory::indexForCategory(const QModelIndex& parent, const QString& uuid) const {
    VXAssetItem* item = itemForIndex(parent);
    // Looks at direct children only and loads nothing, so an unread category answers the invalid
    // index.
    if (!item || !item->isPopulated()) return {};
    for (VXAssetItem* child : item->children())
        if (child->uuid() == uuid) return indexForItem(child);
    return {};
}

QModelIndex VXAssetModelCategory::indexForTopLevelCategory(const QString& uuid) const {
    return indexForCategory(QModelIndex(), uuid);
}

// Works from the bottom up: sub-categories, then presets, then the category itself, so a failure
// part way leaves the remaining branch under an existing parent. What went before the failure
// stays deleted.
VXResult VXAssetModelCategory::deleteFromStore(VXNDPresetCategory* category, QSet<QString>& visited) {
    const QString uuid = category->getUUID();
    // A category met again in a looping tree counts as done, which ends the recursion.
    if (visited.contains(uuid)) return kVXNoErr;
    visited.insert(uuid);
    if (VXNDUtilities::hasCategories(uuid)) {
        std::vector<VXNDCategoryOwner> children;
        if (const VXResult err =
                VXAssetStoreCategories(uuid, kDeleteUserHidden, kDeleteNotVisible, &children))
            return err;
        for (const VXNDCategoryOwner& child : children)
            if (const VXResult err = deleteFromStore(child.get(), visited)) return err;
    }
    // Presets that also belong to another category besides the favourites survive this; only the
    // membership goes.
    if (VXNDUtilities::hasPresets(uuid)) {
        std::vector<VXNDPresetOwner> presets;
        if (const VXResult err = VXAssetStorePresets(uuid, &presets)) return err;
        for (const VXNDPresetOwner& preset : presets)
            if (const VXResult err = removePresetFromCategory(uuid, preset.get())) return err;
    }
    if (const VXResult err = service()->deleteCategory(category, QString())) return VX_LOG_EVENT(err);
    return kVXNoErr;
}

// Takes rows away from the deepest and last upwards, each with its own signals, so views and
// persistent indexes follow every step. The index found once stays good because only rows below
// the item change.
void VXAssetModelCategory::removeRowsBelow(VXAssetItem* item) {
    // An unread item has only its placeholder, which goes with the item's own row.
    if (!item->isPopulated()) return;
    const QModelIndex index = indexForItem(item);
    while (item->childCount() > 0) {
        VXAssetItem* child = item->child(item->childCount() - 1);
        removeRowsBelow(child);
        const int row = item->childCount() - 1;
        beginRemoveRows(index, row, row);
        item->removeChildren({child});
        endRemoveRows();
    }
}

bool VXAssetModelCategory::deleteCategory(const QModelIndex& index) {
    if (!index.isValid() || !service()) return false;
    auto* item = dynamic_cast<VXAssetItemCategory*>(itemForIndex(index));
    if (!item || !item->category()) return false;
    QSet<QString> visited;
    // Runs before any row goes, while the item still holds its reference to the category.
    if (deleteFromStore(item->category(), visited)) {
        // Part of the branch may be gone: show what the store still holds.
        if (item->isPopulated()) loadChildren(index);
        return false;
    }
    removeRowsBelow(item);
    // Parent, item and row are fetched now because removeChildren deletes the item.
    const QModelIndex parentIndex = index.parent();
    VXAssetItem* parentItem = item->parentItem();
    const int row = item->row();
    beginRemoveRows(parentIndex, row, row);
    parentItem->removeChildren({item});
    endRemoveRows();
    return true;
}

// Must agree with rowCount: where that reports a placeholder row, this has to answer true or a
// view draws no expander.
bool VXAssetModelCategory::hasChildren(const QModelIndex& parent) const {
    VXAssetItem* item = itemForIndex(parent);
    if (!item) return false;
    if (item == mRoot || item->isPopulated()) return item->hasChildren();
    return VXNDUtilities::hasCategories(item->uuid());
}

QVariant VXAssetModelCategory::data(const QModelIndex& index, int role) const {
    if (role != Qt::DecorationRole && role != kParentUUIDRole && role != kParentKeyRole)
        return VXAssetModel::data(index, role);
    VXAssetItem* item = index.isValid() ? itemForIndex(index) : nullptr;
    if (!item || !item->isCategory()) return {};
    switch (role) {
    case Qt::DecorationRole:
        // Tested first, so hidden favourites keep their own icon.
        if (item->isFavorites()) return mFavoritesIcon;
        return item->isUserHidden() ? mHiddenIcon : mFolderIcon;
    case kParentUUIDRole:
        return item->parentUUID();
    default:
        return QVariant::fromValue(keyForUUID(item->parentUUID()));
    }
}

bool VXAssetModelCategory::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !value.isValid()) return false;
    VXAssetItem* item = itemForIndex(index);
    if (!item) return false;
    const QString name = value.toString().trimmed();
    // Ends before the name tests, so confirming the favourites category's own name raises no
    // error.
    if (name == item->name()) return false;
    if (item->isCategory() && item->isTopLevel() && isFavoritesName(name)) {
        emit renameError(RenameErrorReservedName, index, name);
        return false;
    }
    if (!item->isCategory() || name.isEmpty() || name.size() > kMaxNameLength) {
        emit renameError(RenameErrorInvalidName, index, name);
        return false;
    }
    // The store is written inside this call, through onDataChanged. A refusal there restores the
    // old name but the answer is still true.
    applyRename(index, item, name);
    return true;
}

void VXAssetModelCategory::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                         const QVector<int>& roles) {
    auto* item = dynamic_cast<VXAssetItemCategory*>(editedItem(topLeft, bottomRight, roles));
    if (!item || !item->category()) return;
    if (const VXResult err = service()->saveCategory(item->category(), QString()))
        renameRefused(topLeft, item, err);
}

Qt::ItemFlags VXAssetModelCategory::flags(const QModelIndex& index) const {
    // The invalid index gets these flags too, which lets a category be dropped on the empty area
    // to reach the top level.
    return VXAssetModel::flags(index) | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

VXExploreKey VXAssetModelCategory::createCategory(const QModelIndex& parent, const QString& name) {
    if (!service()) return {};
    VXAssetItem* parentItem = itemForIndex(parent);
    if (!parentItem || !parentItem->isCategory()) {
        VX_LOG_EVENT(kVXErrNullObject);
        return {};
    }
    const QModelIndex parentIndex = indexForItem(parentItem);
    // Has to be asked before the save: for a parent without sub-categories rowCount gives 0 now,
    // but 1 once the new one is stored, a row that the views were never told of.
    const bool hadPlaceholder =
        parentItem != mRoot && !parentItem->isPopulated() && rowCount(parentIndex) > 0;
    VXNDCategoryOwner category(new VXNDPresetCategory());
    category.get()->setUsage(kUserUsage);
    category.get()->setName(name.isEmpty() ? QString::fromLatin1(kNewCategoryName) : name);
    category.get()->setType(QString::fromLatin1(VXNDPresetCategory::kUserCategoryType));
    category.get()->setVisibleToUser(true);
    category.get()->setParentUUID(parentItem->uuid());
    category.get()->setPluginIDs(pluginIDs());
    // A failure here leaves the rows as they were and answers an empty key.
    if (const VXResult err = service()->saveCategory(category.get(), QString())) {
        VX_LOG_EVENT(err);
        return {};
    }
    const VXExploreKey key = keyForUUID(category.get()->getUUID());
    mCreatingCategory = true;
    if (hadPlaceholder) {
        beginRemoveRows(parentIndex, 0, 0);
        // Set between the two signals, so that rowCount no longer counts the placeholder when the
        // removal ends.
        parentItem->setPopulated(true);
        endRemoveRows();
    }
    beginInsertRows(parentIndex, 0, 0);
    parentItem->insertChildren(0, {new VXAssetItemCategory(category.get())});
    parentItem->setPopulated(true);
    endInsertRows();
    mCreatingCategory = false;
    return key;
}

// Asks the store and not the rows, so categories that were never loaded are found as well, though
// not those the user hid. The match is exact and case-sensitive, among direct sub-categories, and
// the first one wins. The invalid index searches the top level.
VXExploreKey VXAssetModelCategory::findCategory(const QModelIndex& parent, const QString& name) {
    VXAssetItem* parentItem = itemForIndex(parent);
    if (!parentItem) return {};
    const QString uuid = parent.isValid() ? parentItem->uuid() : QString();
    if (!VXNDUtilities::hasCategories(uuid)) return {};
    std::vector<VXNDCategoryOwner> categories;
    if (VXAssetStoreCategories(uuid, kLookupUserHidden, kLookupNotVisible, &categories)) return {};
    for (const VXNDCategoryOwner& category : categories)
        if (category.get()->name() == name) return keyForUUID(category.get()->getUUID());
    return {};
}

// Compares identifiers, as the category read from the store need not be the object the tree holds.
bool VXAssetModelCategory::listedAtOrAbove(const QString& uuid, const VXAssetItem* item) const {
    for (const VXAssetItem* walk = item; walk && walk != mRoot; walk = walk->parentItem())
        if (walk->uuid() == uuid) return true;
    return false;
}

bool VXAssetModelCategory::isAncestorOrSelf(const VXAssetItem* candidate, const VXAssetItem* item) const {
    if (!candidate) return false;
    for (const VXAssetItem* walk = item; walk && walk != mRoot; walk = walk->parentItem())
        if (walk == candidate || walk->uuid() == candidate->uuid()) return true;
    return false;
}

bool VXAssetModelCategory::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                           const QModelIndex& parent) const {
    if (!data || !VXAssetModel::canDropMimeData(data, action, row, column, parent)) return false;
    const bool categories = data->hasFormat(QLatin1String(kCategoryMimeType));
    const bool presets = data->hasFormat(QLatin1String(kPresetMimeType));
    if (!categories && !presets) return false;
    VXAssetItem* target = itemForIndex(parent);
    // An index of another model names nothing here.
    if (!target || !target->isCategory()) return false;
    const QList<QPersistentModelIndex> dragged = draggedIndexes(data);
    if (dragged.isEmpty()) return false;
    if (categories) {
        for (const QPersistentModelIndex& index : dragged) {
            // An index whose row went away during the drag does not block the others.
            if (!index.isValid()) continue;
            // Categories move within this tree only.
            if (index.model() != this) return false;
            VXAssetItem* item = itemForIndex(index);
            if (!item || !item->isCategory()) return false;
            if (parent.isValid()) {
                // In A > B > C, dropping C on B changes nothing, and dropping C on C would make it
                // its own parent.
                if (item->parentUUID() == target->uuid() || item->uuid() == target->uuid() ||
                    QModelIndex(index).parent() == parent)
                    return false;
                // Onto one of its own sub-categories: the stored tree would
                // loop.
                if (isAncestorOrSelf(item, target)) return false;
            } else {
                // A sub-category may bear the favourites name, but at the top level it would
                // become a second favourites category.
                if (isFavoritesName(item->name())) return false;
                // Already at the top level: that is its own parent.
                if (item->isTopLevel()) return false;
            }
        }
        return true;
    }
    if (!parent.isValid()) return false;
    for (const QPersistentModelIndex& index : dragged) {
        VXAssetItem* item = assetItemOf(index);
        // Indexes without an item pass here and are skipped by dropPresets.
        if (item && !item->isPreset()) return false;
    }
    return true;
}

bool VXAssetModelCategory::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                        const QModelIndex& parent) {
    if (action == Qt::IgnoreAction) return true;
    if (!data || !canDropMimeData(data, action, row, column, parent)) return false;
    if (data->hasFormat(QLatin1String(kCategoryMimeType))) {
        if (action != Qt::MoveAction) return false;
        // Each move shifts rows, so the target has to follow them when several categories are
        // dropped.
        const QPersistentModelIndex target(parent);
        bool all = true;
        // The move is called before the running result is looked at, so one refusal does not keep
        // the rest from moving.
        for (const QPersistentModelIndex& source : draggedIndexes(data))
            all = moveCategory(source, target) && all;
        return all;
    }
    if (data->hasFormat(QLatin1String(kPresetMimeType)) &&
        (action == Qt::CopyAction || action == Qt::MoveAction)) {
        const bool dropped = dropPresets(draggedIndexes(data), action, parent);
        if (dropped && parent.isValid()) emit categorySelect(parent);
        return dropped;
    }
    return false;
}

bool VXAssetModelCategory::moveCategory(const QPersistentModelIndex& source, const QModelIndex& target) {
    if (!source.isValid() || source.model() != this) return false;
    auto* item = dynamic_cast<VXAssetItemCategory*>(itemForIndex(source));
    VXAssetItem* destination = itemForIndex(target);
    if (!item || !item->category() || !destination) return false;
    // Persistent, since the removal may shift the target: with the source at row 0 and the target
    // at row 2 of one parent, the target is at row 1 afterwards.
    const QPersistentModelIndex sourceParent(QModelIndex(source).parent());
    const QPersistentModelIndex targetIndex(target);
    VXNDPresetCategory* category = item->category();
    const QString previousParent = category->parentUUID();
    // The shared category object is changed in place, which is why the old parent is kept for a
    // refusal.
    category->setParentUUID(target.isValid() ? destination->uuid() : QString());
    if (const VXResult err = service()->saveCategory(category, QString())) {
        VX_LOG_EVENT(err);
        // The store keeps it where it was: so does the tree.
        category->setParentUUID(previousParent);
        return false;
    }
    // The category object moves to a new item; the old item lets it go.
    auto* moved = new VXAssetItemCategory(category);
    // The new item already holds a reference, so deleting the old one does not free the category.
    // It starts unread and lists its sub-categories only once they are loaded again.
    VXAssetItem* oldParent = item->parentItem();
    const int row = item->row();
    beginRemoveRows(sourceParent, row, row);
    oldParent->removeChildren({item});
    // Keeps rowCount on the remaining items; an unread parent would be counted by a store query.
    oldParent->setPopulated(true);
    endRemoveRows();
    VXAssetItem* dest = itemForIndex(targetIndex);
    if (dest && (dest->isPopulated() || dest == mRoot)) {
        beginInsertRows(targetIndex, 0, 0);
        dest->insertChildren(0, {moved});
        endInsertRows();
    } else {
        // Shown once the destination's children are read.
        delete moved;
    }
    return true;
}

// Writes to the store and adds or removes no rows. A preset that cannot be saved is logged and
// passed over while the others go on.
bool VXAssetModelCategory::dropPresets(const QList<QPersistentModelIndex>& presets, Qt::DropAction action,
                                       const QModelIndex& target) {
    VXAssetItem* destination = itemForIndex(target);
    if (!destination || presets.isEmpty() || !service()) return false;
    const QString targetUUID = destination->uuid();
    for (const QPersistentModelIndex& index : presets) {
        auto* item = dynamic_cast<VXAssetItemPreset*>(assetItemOf(index));
        if (!item || !item->preset()) continue;
        VXNDPresetWrapper* preset = item->preset();
        if (action == Qt::MoveAction) {
            // Only the membership the item is listed under is exchanged: a preset in A and C,
            // dragged from A to B, ends in C and B.
            const QStringList before = preset->categories();
            preset->removeCategoryMembership(item->parentUUID());
            preset->addCategoryMembership(targetUUID);
            if (const VXResult err = service()->savePreset(preset, true, QString())) {
                VX_LOG_EVENT(err);
                preset->setCategoryIDs(before);
                continue;
            }
            // Changed only after the save, so a refused preset still names its old category.
            item->setParentUUID(targetUUID);
        } else {
            VXNDPresetOwner copy(preset->deepCopy());
            if (!copy) {
                VX_LOG_EVENT(kVXErrNoMemory);
                continue;
            }
            // The copy belongs to the target alone: kept in the source as
            // well it would stand twice, under one name, in that list.
            copy.get()->setCategoryIDs({});
            copy.get()->addCategoryMembership(targetUUID);
            // A copy is a new preset: the store gives it an identifier.
            copy.get()->setUUID(QString());
            if (const VXResult err = service()->savePreset(copy.get(), false, QString())) VX_LOG_EVENT(err);
        }
    }
    return true;
}

#include "moc_vxassetmodelcategory.cpp"
