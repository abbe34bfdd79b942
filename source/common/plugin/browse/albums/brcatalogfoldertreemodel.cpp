/*
 * Mirrors the catalog's folders as a tree for Qt views, held in shared nodes under a hidden root.
 * A reload opens a model reset, reads the top folders, then walks a queue breadth first to add the
 * sub-folders, each parent keeping its children sorted by name. Model indexes carry raw node
 * pointers, so those from before a reload must not be used after it. A registry guarded by a mutex
 * holds the nodes as well and serves the search by path.
 */
#include "brcatalogfoldertreemodel.h"

#include <QMutexLocker>
#include <QSet>

#include <algorithm>

#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtUtils.h"
#include "brfolderspanemodelnode.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/VXTheme.h"

namespace {

// Cancellation is an expected outcome and stays out of the log, though callers still get its code.
void logTreeFailure(VXResult err) {
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

bool catalogFolderNameLess(const std::shared_ptr<BRCatalogFolderTreeNode>& a,
                           const std::shared_ptr<BRCatalogFolderTreeNode>& b) {
    return NaturalStringCaseInsensitiveCompareLessThan(a->name(), b->name());
}

} // namespace

// ---------------------------------------------------------------- nodes

BRCatalogFolderTreeNode::BRCatalogFolderTreeNode(BRCatalogFolderTreeModel* model,
                                                 BRCatalogFolderTreeNode* parent)
    : mModel(model), mParent(parent) {}

// Gives back the reference that setFolder took.
BRCatalogFolderTreeNode::~BRCatalogFolderTreeNode() {
    if (mFolder) mFolder->Release();
}

void BRCatalogFolderTreeNode::setFolder(VXExploreFolder* folder) {
    // The new folder is retained before the old one is released; if both are the same object, the
    // reverse order could destroy it in between.
    if (folder) folder->AddRef();
    if (mFolder) mFolder->Release();
    mFolder = folder;
    if (mFolder && mModel) mIcon = mFolder->catalog() ? mModel->catalogIcon() : mModel->folderIcon();
}

// The new order is worked out on a copy, because Qt must hear the row before the children change.
// With "Alps" and "Crete" present, "Bali" lands at row 1, and that row is announced before the
// list is swapped. The sort is stable, so a child whose name compares equal goes after those
// already there.
void BRCatalogFolderTreeNode::addChild(const std::shared_ptr<BRCatalogFolderTreeNode>& child) {
    if (!child) return;
    QList<std::shared_ptr<BRCatalogFolderTreeNode>> sorted = mChildren;
    sorted.append(child);
    std::stable_sort(sorted.begin(), sorted.end(), catalogFolderNameLess);
    const int row = int(sorted.indexOf(child));
    // Rows added while the model resets are part of the reset.
    const bool announce = mModel && !mModel->mResetting;
    if (announce) mModel->beginInsertRows(mModel->indexForNode(this), row, row);
    mChildren = sorted;
    if (announce) mModel->endInsertRows();
}

// A node that is not a child gives row -1: nothing is announced and nothing is erased. The
// registry is left alone, so unregisterNode is a separate call.
void BRCatalogFolderTreeNode::removeChild(BRCatalogFolderTreeNode* child) {
    const int row = rowOfChild(child);
    const bool announce = mModel && !mModel->mResetting && row >= 0;
    if (announce) mModel->beginRemoveRows(mModel->indexForNode(this), row, row);
    mChildren.erase(std::remove_if(mChildren.begin(), mChildren.end(),
                                   [child](const auto& c) { return c.get() == child; }),
                    mChildren.end());
    if (announce) mModel->endRemoveRows();
}

BRCatalogFolderTreeNode* BRCatalogFolderTreeNode::child(int row) const {
    return row >= 0 && row < mChildren.size() ? mChildren[row].get() : nullptr;
}

int BRCatalogFolderTreeNode::rowOfChild(const BRCatalogFolderTreeNode* node) const {
    for (int i = 0; i < mChildren.size(); ++i)
        if (mChildren[i].get() == node) return i;
    return -1;
}

// The root has no parent and gives -1; other nodes are found by a linear search among their
// siblings.
int BRCatalogFolderTreeNode::row() const {
    return mParent ? mParent->rowOfChild(this) : -1;
}

VXExploreKey BRCatalogFolderTreeNode::key() const {
    return mFolder ? mFolder->key() : VXExploreKey();
}

QString BRCatalogFolderTreeNode::name() const {
    return mFolder ? mFolder->name() : QString();
}

VXQtPath BRCatalogFolderTreeNode::path() const {
    return mFolder ? mFolder->path() : VXQtPath();
}

bool BRCatalogFolderTreeNode::isCatalogRoot() const {
    return mFolder && mFolder->catalog();
}

QVariant BRCatalogFolderTreeNode::data(int role) const {
    switch (role) {
    case Qt::DisplayRole:
        return name();
    case Qt::DecorationRole:
        return mIcon;
    case Qt::ToolTipRole:
        return mFolder ? QVariant(name()) : QVariant();
    case BRCatalogFolderTreeModel::kChildCountRole:
        return childCount();
    case BRCatalogFolderTreeModel::kCatalogRootRole:
        return isCatalogRoot();
    default:
        return QVariant();
    }
}

// Rows can be selected but neither dragged nor dropped on; a node without a folder, such as the
// root, has no flags at all.
Qt::ItemFlags BRCatalogFolderTreeNode::flags() const {
    return mFolder ? (Qt::ItemIsSelectable | Qt::ItemIsEnabled) : Qt::NoItemFlags;
}

// ---------------------------------------------------------------- model

BRCatalogFolderTreeModel::BRCatalogFolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent), mCatalog(VXExploreService::sharedInstanceAddRef()) {
    // The folders pane's folder icon (the widget library's, else the
    // desktop's); a catalogued root is drawn in the accent colour.
    mFolderIcon = BRFoldersPaneModelNode::folderIcon();
    mCatalogIcon = VXWidgetsGenerateColorIcon(mFolderIcon, VXThemeColors::accent());
}

BRCatalogFolderTreeModel::~BRCatalogFolderTreeModel() {
    {
        QMutexLocker lock(&mRegistryMutex);
        // The registry and the root both hold nodes, so both are let go before the catalog
        // reference; the nodes release their folders while the catalog is still held.
        mRegistry.clear();
    }
    mRoot.reset();
    if (mCatalog) mCatalog->Release();
}

// Adds the root folders under mRoot and queues them for reload to expand. After a failed read no
// more nodes are added, but those already added stay, and the error is returned.
VXResult BRCatalogFolderTreeModel::loadTopLevel(QList<std::shared_ptr<BRCatalogFolderTreeNode>>* queue) {
    if (!mCatalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    QList<VXExploreFolder*> roots;
    const VXResult err = mCatalog->getRootCatalogedFolders(&roots);
    logTreeFailure(err);
    VXResult result = err;
    for (VXExploreFolder* listed : roots) {
        // Read again: the folder as it stands now, with its children.
        VXRefOwner<VXExploreFolder> folder;
        if (result == kVXNoErr) {
            result = mCatalog->readFolderCopy(listed->key(), folder.out());
            logTreeFailure(result);
        }
        // Each listed folder comes with a reference to give back, so the loop runs to its end even
        // after a failure. Its key is read above, before this release.
        listed->Release();
        if (result != kVXNoErr || !folder || folder->isVirtual()) continue;
        auto node = std::make_shared<BRCatalogFolderTreeNode>(this, mRoot.get());
        node->setFolder(folder.get());
        mRoot->addChild(node);
        registerNode(node);
        queue->append(node);
    }
    return result;
}

// Begin and end of the reset must pair on every path, and mResetting is true between them so that
// addChild sends no row signals inside the reset. A result other than success can still leave a
// partly filled tree.
VXResult BRCatalogFolderTreeModel::reload() {
    beginResetModel();
    mResetting = true;
    if (mRoot) {
        QMutexLocker lock(&mRegistryMutex);
        // Cleared before the root is replaced; otherwise the registry would keep the old nodes
        // alive and indexForPath could find them.
        mRegistry.clear();
    }
    mRoot = std::make_shared<BRCatalogFolderTreeNode>(this, nullptr);
    registerNode(mRoot);
    QList<std::shared_ptr<BRCatalogFolderTreeNode>> queue;
    VXResult result = loadTopLevel(&queue);
    if (result != kVXNoErr) {
        mResetting = false;
        endResetModel();
        return result;
    }
    // Keeps the walk finite if folders refer back to each other. Say root R lists C and C lists R:
    // C is queued, then R once more under C, but the second C is added without being queued, and
    // the walk ends. Top folders are not entered in the set.
    QSet<QString> queued; // sub-folder keys expanded this reload
    for (int next = 0; next < queue.size(); ++next) {
        // Copied rather than referenced, since appending to the queue below may move its elements.
        const std::shared_ptr<BRCatalogFolderTreeNode> current = queue[next];
        QList<VXExploreKey> children;
        {
            // The lock covers just the copying of the key list, so it is not held during the
            // catalog reads that follow.
            VXExploreItemLocker lock(current->folder());
            children = current->folder()->getChildren();
        }
        for (const VXExploreKey& childKey : children) {
            // Tested by key alone, which spares a read for children that are not folders.
            if (!mCatalog->isKeyFolderType(childKey)) continue;
            VXRefOwner<VXExploreBaseItem> item;
            const VXResult err = mCatalog->readCopy(childKey, 0, item.out());
            if (err != kVXNoErr) {
                logTreeFailure(err);
                // One unreadable child is skipped and its siblings still load; the last such error
                // is what reload returns.
                result = err;
                continue;
            }
            auto* folder = dynamic_cast<VXExploreFolder*>(item.get());
            if (!folder) continue;
            auto node = std::make_shared<BRCatalogFolderTreeNode>(this, current.get());
            node->setFolder(folder);
            registerNode(node);
            current->addChild(node);
            if (!queued.contains(childKey.value())) queue.append(node);
            queued.insert(childKey.value());
        }
    }
    mResetting = false;
    endResetModel();
    return result;
}

// An invalid index stands for the hidden root, as Qt uses it for the top level. The result is null
// before the first reload.
BRCatalogFolderTreeNode* BRCatalogFolderTreeModel::nodeForIndex(const QModelIndex& index) const {
    if (index.isValid()) return static_cast<BRCatalogFolderTreeNode*>(index.internalPointer());
    return mRoot.get();
}

VXQtPath BRCatalogFolderTreeModel::pathForIndex(const QModelIndex& index) const {
    if (!index.isValid()) return VXQtPath();
    const BRCatalogFolderTreeNode* node = nodeForIndex(index);
    return node ? node->path() : VXQtPath();
}

// The registry is keyed by catalog key, so a path needs a full scan; if several nodes match, the
// last one visited wins. indexForNode takes no lock, so it can be called while this one is held.
// The root has no folder and is passed over.
QModelIndex BRCatalogFolderTreeModel::indexForPath(const VXQtPath& path) const {
    QMutexLocker lock(&mRegistryMutex);
    QModelIndex found;
    for (const auto& node : mRegistry)
        if (node->folder() && node->path() == path) found = indexForNode(node.get());
    return found;
}

QModelIndex BRCatalogFolderTreeModel::indexForNode(const BRCatalogFolderTreeNode* node) const {
    // A node without a parent is the root, which views know only as the invalid index.
    if (!node || !node->parent()) return QModelIndex();
    return createIndex(node->row(), 0, const_cast<BRCatalogFolderTreeNode*>(node));
}

void BRCatalogFolderTreeModel::registerNode(const std::shared_ptr<BRCatalogFolderTreeNode>& node) {
    if (!node) return;
    QMutexLocker lock(&mRegistryMutex);
    mRegistry.insert(node->key(), node);
}

void BRCatalogFolderTreeModel::unregisterNode(const BRCatalogFolderTreeNode* node) {
    if (!node) return;
    QMutexLocker lock(&mRegistryMutex);
    // Removal goes by the node's current key, so call this before setFolder gives the node another
    // folder.
    mRegistry.remove(node->key());
}

QModelIndex BRCatalogFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const BRCatalogFolderTreeNode* node = nodeForIndex(parent);
    if (!node || column != 0) return QModelIndex();
    // A row out of range gives a null child and so an invalid index.
    BRCatalogFolderTreeNode* child = node->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex BRCatalogFolderTreeModel::parent(const QModelIndex& index) const {
    if (!index.isValid()) return QModelIndex();
    const BRCatalogFolderTreeNode* node = nodeForIndex(index);
    BRCatalogFolderTreeNode* up = node ? node->parent() : nullptr;
    // Top folders report no parent, which keeps the root hidden from views. For a folder two
    // levels down, the index returned holds its parent's row among that parent's siblings.
    if (!up || up == mRoot.get()) return QModelIndex();
    return createIndex(up->row(), 0, up);
}

int BRCatalogFolderTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children, by Qt's convention for trees; hasChildren follows the same rule
    // so that the two agree.
    if (parent.column() > 0) return 0;
    const BRCatalogFolderTreeNode* node = nodeForIndex(parent);
    return node ? node->childCount() : 0;
}

int BRCatalogFolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool BRCatalogFolderTreeModel::hasChildren(const QModelIndex& parent) const {
    if (parent.column() > 0) return false;
    const BRCatalogFolderTreeNode* node = nodeForIndex(parent);
    return node && node->childCount() > 0;
}

QVariant BRCatalogFolderTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    const BRCatalogFolderTreeNode* node = nodeForIndex(index);
    return node ? node->data(role) : QVariant();
}

Qt::ItemFlags BRCatalogFolderTreeModel::flags(const QModelIndex& index) const {
    // The empty area of the view takes part in drops even though the rows do not.
    if (!index.isValid()) return QAbstractItemModel::flags(index) | Qt::ItemIsDropEnabled;
    const BRCatalogFolderTreeNode* node = nodeForIndex(index);
    return node ? node->flags() : Qt::NoItemFlags;
}

QVariant BRCatalogFolderTreeModel::headerData(int, Qt::Orientation, int) const {
    return QVariant();
}

// Refuses insertion through the generic Qt interface; rows come from addChild, which needs a node
// to place.
bool BRCatalogFolderTreeModel::insertRows(int, int, const QModelIndex&) {
    return false;
}

#include "moc_brcatalogfoldertreemodel.cpp"
