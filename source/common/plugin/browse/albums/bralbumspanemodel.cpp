/*
 * Serves a reference-counted tree of album nodes to a view, either the catalog's static albums or
 * a Date album of years, months and days followed by the smart albums. Nodes are found by GUID,
 * date nodes also by a packed day key, in two maps guarded by mLock that hold references of their
 * own. Changes look a node up and then adjust maps and tree. For dates, createDateRoot comes
 * first, then buildDateTree, which starts a background discovery; createDateAlbums makes the
 * items, buildDateAlbumNodes their nodes, and updateDateAlbums adds days queued later.
 */
#include "bralbumspanemodel.h"

#include <QApplication>
#include <QHash>
#include <QStyle>
#include <QMimeData>
#include <QPainter>
#include <QQueue>
#include <QUuid>

#include <vector>

#include "bralbumspanemodelnode.h"
#include "brdatealbumcmd.h"
#include "brutils.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include "vx/widgets/VXTheme.h"

namespace {

// Hands the code back unchanged, so a return statement can wrap it. Cancelling is an ordinary
// outcome and is not logged.
VXResult albumsModelLogged(VXResult err, int line) {
    if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, "bralbumspanemodel.qt", line);
    return err;
}

// Builds one icon with two tints of the same image, so the view picks the dim or the accent
// version by selection state.
QIcon themedIcon(const char* path) {
    const QImage image = VXWidgetsLoadImage(QString::fromLatin1(path));
    if (image.isNull()) {
        // Without the image: the desktop's picture-folder icon.
        QIcon fallback = QIcon::fromTheme(QStringLiteral("folder-pictures"));
        // QApplication::style needs a widgets application. Under a plain core application the icon
        // simply stays null.
        if (fallback.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
            fallback = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        return fallback;
    }
    QIcon icon;
    icon.addPixmap(VXWidgetsTintedPixmap(image, VXThemeColors::dimText()), QIcon::Normal);
    icon.addPixmap(VXWidgetsTintedPixmap(image, VXTheme::SELECTED_ACCENT_IMAGE_COLOR), QIcon::Selected);
    return icon;
}

// Accepts null, so callers can test an item they have not checked.
bool isStaticAlbumItem(const VXExploreBaseItem* item) {
    return item && item->type() == kVXExploreItemStaticAlbum && !item->deleted();
}

} // namespace

// Builds no tree: mRootNode stays null until rebuildAlbums or buildDateTree runs. The service
// reference taken here is given back in the destructor.
BRAlbumsPaneModel::BRAlbumsPaneModel(QObject* parent) : QAbstractItemModel(parent) {
    mExploreService = VXExploreService::sharedInstanceAddRef();
    mAlbumIcon = themedIcon(":/VXWidgets/Browse/BrowseAlbum.png");
    mSmartAlbumIcon = themedIcon(":/VXWidgets/Browse/SmartAlbumFolder.png");
}

BRAlbumsPaneModel::~BRAlbumsPaneModel() {
    // A discovery still running reads this model: it stops first.
    waitForDateDiscovery();
    releaseTree();
    // Clearing the date items still calls the service, so the service is released last.
    clearDateItems();
    if (mDateRootItem) mDateRootItem->Release();
    if (mDateSearch) mDateSearch->Release();
    if (mExploreService) mExploreService->Release();
}

// Gives up the whole tree. Indexes hold raw node pointers, so outside the destructor it must run
// inside a model reset, as both builders do.
void BRAlbumsPaneModel::releaseTree() {
    QMap<QString, BRAlbumsPaneModelNode*> nodes;
    QMap<int32_t, BRAlbumsPaneModelDateAlbumNode*> dateNodes;
    {
        // The maps are emptied under the lock but their references are dropped after it, so no
        // node is destroyed while the lock is held.
        QWriteLocker lock(&mLock);
        nodes.swap(mNodesByGuid);
        dateNodes.swap(mDateNodesByKey);
    }
    for (BRAlbumsPaneModelDateAlbumNode* node : dateNodes)
        node->Release();
    if (mRootNode) {
        mRootNode->detachChildren();
        mRootNode->Release();
        mRootNode = nullptr;
    }
    for (BRAlbumsPaneModelNode* node : nodes)
        node->Release();
}

// ---------------------------------------------------------------- the item model

QModelIndex BRAlbumsPaneModel::index(int row, int column, const QModelIndex& parent) const {
    // Before the first build there is no root, and every index is invalid.
    if (!mRootNode || row < 0) return QModelIndex();
    BRAlbumsPaneModelNode* p = parent.isValid() ? nodeForIndex(parent) : mRootNode;
    BRAlbumsPaneModelNode* child = p ? p->childAt(row) : nullptr;
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex BRAlbumsPaneModel::parent(const QModelIndex& index) const {
    if (!index.isValid()) return QModelIndex();
    const BRAlbumsPaneModelNode* node = nodeForIndex(index);
    BRAlbumsPaneModelNode* p = node ? node->parent() : nullptr;
    // The root has no index of its own, so a top-level node answers with an invalid parent.
    if (!p || p == mRootNode) return QModelIndex();
    const int r = p->row();
    return r < 0 ? QModelIndex() : createIndex(r, 0, p);
}

int BRAlbumsPaneModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0 || !mRootNode) return 0;
    const BRAlbumsPaneModelNode* node = parent.isValid() ? nodeForIndex(parent) : mRootNode;
    return node ? node->childCount() : 0;
}

int BRAlbumsPaneModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool BRAlbumsPaneModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant BRAlbumsPaneModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    const BRAlbumsPaneModelNode* node = nodeForIndex(index);
    return node ? node->data(role) : QVariant();
}

QVariant BRAlbumsPaneModel::headerData(int, Qt::Orientation, int) const {
    return QVariant();
}

Qt::ItemFlags BRAlbumsPaneModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the view's empty area; with drops enabled there, an album can
    // be dropped onto the top level.
    if (!index.isValid()) return QAbstractItemModel::flags(index) | Qt::ItemIsDropEnabled;
    const BRAlbumsPaneModelNode* node = nodeForIndex(index);
    return node ? node->flags() : Qt::NoItemFlags;
}

QStringList BRAlbumsPaneModel::mimeTypes() const {
    return {QString::fromLatin1(TessolKeyMimeType::kTessolMimeTypeId)};
}

QMimeData* BRAlbumsPaneModel::mimeData(const QModelIndexList& indexes) const {
    auto* data = new QMimeData();
    if (indexes.isEmpty()) return data;
    // Only the first index travels, so a drag carries one album's key even if several indexes are
    // passed in.
    const BRAlbumsPaneModelNode* node = nodeForIndex(indexes.first());
    const VXExploreKey key = node ? node->key() : VXExploreKey();
    data->setData(QString::fromLatin1(TessolKeyMimeType::kTessolMimeTypeId),
                  TessolKeyMimeType::constructMimePayload({key}));
    return data;
}

Qt::DropActions BRAlbumsPaneModel::supportedDropActions() const {
    return Qt::MoveAction;
}

// ---------------------------------------------------------------- row signals for the nodes

void BRAlbumsPaneModel::nodeBeginInsert(BRAlbumsPaneModelNode* parent, int row) {
    // For the root, indexForNode gives an invalid index, which Qt takes as the top level. The
    // parent must already sit in the tree, and the caller must follow with endInsertRows.
    beginInsertRows(indexForNode(parent), row, row);
}

void BRAlbumsPaneModel::nodeBeginRemove(BRAlbumsPaneModelNode* parent, int row) {
    beginRemoveRows(indexForNode(parent), row, row);
}

bool BRAlbumsPaneModel::nodeBeginMove(BRAlbumsPaneModelNode* parent, int from, int to) {
    const QModelIndex p = indexForNode(parent);
    // The target row is counted as Qt does, before the move: to put row 1 after row 3, pass 4. Qt
    // refuses a move to the same place, for instance row 1 to row 1 or 2, and after false
    // endMoveRows must not be called.
    return beginMoveRows(p, from, from, p, to);
}

// ---------------------------------------------------------------- nodes

BRAlbumsPaneModelNode* BRAlbumsPaneModel::createNode(BRAlbumsPaneModelNode* parent, VXExploreBaseItem* item) {
    // Makes a node without attaching or registering it. The caller gets one reference and, once
    // the parent and the maps hold the node, releases it.
    if (!parent || !item) {
        albumsModelLogged(kVXErrBadArgument, __LINE__);
        return nullptr;
    }
    if (item->type() != kVXExploreItemStaticAlbum && item->type() != kVXExploreItemSmartAlbum) {
        albumsModelLogged(kVXErrBadArgument, __LINE__);
        return nullptr;
    }
    // Date albums are smart albums too, so they have to be told apart before the general case.
    if (isDateAlbumItem(item)) return createDateNode(parent, item);
    // Every other album is an album node; smart albums show their icon and
    // are never published.
    auto* node = new BRAlbumsPaneModelAlbumNode(this, parent);
    node->setItem(item);
    if (item->type() == kVXExploreItemStaticAlbum && item->getNimbrel() == kVXExploreNimbrelPublished)
        node->setPublished(true);
    return node;
}

// The level follows from the parent's node type: directly under the root it is 1, then 2 for a
// year, 3 for a month and 4 for a day, the same numbers createDateAlbum takes.
BRAlbumsPaneModelNode* BRAlbumsPaneModel::createDateNode(BRAlbumsPaneModelNode* parent,
                                                         VXExploreBaseItem* item) {
    if (!parent || !item) {
        albumsModelLogged(kVXErrBadArgument, __LINE__);
        return nullptr;
    }
    // Date is level 1; each level below it one more.
    auto* above = dynamic_cast<BRAlbumsPaneModelDateAlbumNode*>(parent);
    const int32_t level = above ? above->level() + 1 : 1;
    auto* node = new BRAlbumsPaneModelDateAlbumNode(this, parent, level);
    node->setItem(item);
    return node;
}

// Enters a date node under its day key, beside its entry by GUID. Other nodes are ignored. The map
// takes its own reference.
void BRAlbumsPaneModel::registerDateNode(BRAlbumsPaneModelNode* node) {
    auto* date = dynamic_cast<BRAlbumsPaneModelDateAlbumNode*>(node);
    if (!date) return;
    date->AddRef();
    BRAlbumsPaneModelDateAlbumNode* replaced = nullptr;
    {
        QWriteLocker lock(&mLock);
        replaced = mDateNodesByKey.value(date->dateKey(), nullptr);
        mDateNodesByKey.insert(date->dateKey(), date);
    }
    // Released outside the lock. When the same node is registered twice this drops the extra
    // reference taken above, so the count stays right.
    if (replaced) replaced->Release();
}

// The GUID is read here, so the node must have its item by now. The root goes in under the empty
// GUID, which is how nodeForGuid(QString()) finds the top level.
void BRAlbumsPaneModel::registerNode(BRAlbumsPaneModelNode* node) {
    if (!node) return;
    const QString guid = node->guid();
    node->AddRef();
    BRAlbumsPaneModelNode* replaced = nullptr;
    {
        QWriteLocker lock(&mLock);
        replaced = mNodesByGuid.value(guid, nullptr);
        mNodesByGuid.insert(guid, node);
    }
    if (replaced) replaced->Release();
}

// Takes the node out of both maps and drops their references. The caller must keep it alive by
// other means, because it is still read after the first Release.
void BRAlbumsPaneModel::unregisterNode(BRAlbumsPaneModelNode* node) {
    if (!node) return;
    bool erased = false;
    {
        QWriteLocker lock(&mLock);
        auto it = mNodesByGuid.find(node->guid());
        // Another node may have taken over this GUID. Then the entry and its reference belong to
        // that one and stay.
        if (it != mNodesByGuid.end() && it.value() == node) {
            mNodesByGuid.erase(it);
            erased = true;
        }
    }
    if (erased) node->Release();
    if (auto* date = dynamic_cast<BRAlbumsPaneModelDateAlbumNode*>(node)) {
        bool dropped = false;
        {
            QWriteLocker lock(&mLock);
            auto it = mDateNodesByKey.find(date->dateKey());
            if (it != mDateNodesByKey.end() && it.value() == date) {
                mDateNodesByKey.erase(it);
                dropped = true;
            }
        }
        if (dropped) date->Release();
    }
}

// Children go first, while their parent still holds them. Nothing is detached here; removeAlbum
// does that afterwards for the top node alone.
void BRAlbumsPaneModel::unregisterSubtree(BRAlbumsPaneModelNode* node) {
    if (!node) return;
    for (BRAlbumsPaneModelNode* child : node->children())
        unregisterSubtree(child);
    unregisterNode(node);
}

// ---------------------------------------------------------------- building

VXResult BRAlbumsPaneModel::rebuildAlbums() {
    beginResetModel();
    releaseTree();
    mRootNode = new BRAlbumsPaneModelAlbumNode(this, nullptr);
    registerNode(mRootNode);
    // A failure is kept until the reset has ended, since a reset left open would block the views.
    // The tree then has its root, and mPopulated keeps its earlier value.
    const VXResult err = loadAlbums();
    endResetModel();
    if (err) return err;
    mPopulated = true;
    return kVXNoErr;
}

VXResult BRAlbumsPaneModel::loadAlbums() {
    if (!mExploreService) return albumsModelLogged(kVXErrNotFound, __LINE__);
    QList<VXExploreAlbum*> albums;
    if (VXResult err = mExploreService->getAllAlbums(&albums)) return albumsModelLogged(err, __LINE__);
    QHash<QString, VXExploreAlbum*> byGuid;
    QHash<QString, QList<VXExploreAlbum*>> byParent;
    // The hashes borrow their album pointers from the list, which is released only at the end. An
    // album that is deleted or not static gets no entry and so no node.
    for (VXExploreAlbum* album : albums)
        if (isStaticAlbumItem(album)) byGuid.insert(album->guid(), album);
    for (VXExploreAlbum* album : byGuid) {
        QString parent;
        {
            VXExploreItemLocker lock(album);
            parent = album->parentGuid();
        }
        // An album whose parent is not a static album shows at the top
        // level rather than nowhere.
        byParent[byGuid.contains(parent) ? parent : QString()].append(album);
    }
    // Breadth first from the top level; nodes are built without row signals
    // (the model is inside its reset) and each album once.
    QQueue<BRAlbumsPaneModelNode*> work;
    // The root's GUID is empty, so its lookup in byParent picks up the top-level albums. Two
    // albums that name each other as parent are never reached from here and get no node.
    work.enqueue(mRootNode);
    QSet<QString> seen;
    while (!work.isEmpty()) {
        BRAlbumsPaneModelNode* parent = work.dequeue();
        const QList<VXExploreAlbum*> children = byParent.value(parent->guid());
        QList<BRAlbumsPaneModelNode*> nodes;
        for (VXExploreAlbum* album : children) {
            if (seen.contains(album->guid())) continue;
            seen.insert(album->guid());
            if (BRAlbumsPaneModelNode* node = createNode(parent, album)) nodes.append(node);
        }
        // Sorted before attaching, because the loop below appends in list order.
        parent->sortChildren(nodes);
        for (BRAlbumsPaneModelNode* node : nodes) {
            parent->appendBuiltChild(node);
            registerNode(node);
            work.enqueue(node);
            node->Release(); // the parent and the map hold it
        }
    }
    for (VXExploreAlbum* album : albums)
        album->Release();
    return kVXNoErr;
}

// Brings the places of existing nodes in line with the catalog's parent GUIDs. It neither adds nor
// removes albums; without a tree it does a full build instead.
VXResult BRAlbumsPaneModel::syncStaticAlbumTree() {
    if (!mExploreService) return albumsModelLogged(kVXErrNotFound, __LINE__);
    if (!mRootNode) return rebuildAlbums();
    QList<VXExploreAlbum*> albums;
    if (VXResult err = mExploreService->getAllAlbums(&albums)) return albumsModelLogged(err, __LINE__);
    QHash<QString, QString> parentOf;
    for (VXExploreAlbum* album : albums) {
        if (isStaticAlbumItem(album)) {
            VXExploreItemLocker lock(album);
            parentOf.insert(album->guid(), album->parentGuid());
        }
        // Only GUID strings are kept from here on, so each album can go back at once.
        album->Release();
    }
    QList<QString> guids;
    {
        QReadLocker lock(&mLock);
        // Works on a copy of the GUIDs, so the lock is free while nodes are looked up and moved
        // below.
        guids = mNodesByGuid.keys();
    }
    for (const QString& guid : guids) {
        // The empty GUID is the root. An album the catalog no longer lists as static keeps its
        // place.
        if (guid.isEmpty() || !parentOf.contains(guid)) continue;
        VXRefOwner<BRAlbumsPaneModelNode> node(nodeForGuid(guid));
        if (!node || !node->parent()) continue;
        QString wanted = parentOf.value(guid);
        VXRefOwner<BRAlbumsPaneModelNode> target(nodeForGuid(wanted));
        if (!target) target.reset(nodeForGuid(QString())); // a parent this tree does not show
        if (!target || target.get() == node->parent()) continue;
        // Never under itself or its own sub-albums (a catalog mid-change).
        bool cycle = false;
        // Walks from the target up to the root. Finding the node on that way means the move would
        // cut the branch off as a ring: with B under A, A cannot go under B.
        for (BRAlbumsPaneModelNode* p = target.get(); p; p = p->parent())
            cycle = cycle || p == node.get();
        if (cycle) continue;
        BRAlbumsPaneModelNode* n = node.get();
        n->AddRef();
        // Only the place changes. The node and its sub-albums stay registered, so lookups by key
        // keep working during the move.
        n->parent()->removeChild(n);
        target->addChild(n);
        n->Release();
    }
    return kVXNoErr;
}

// ---------------------------------------------------------------- changes

VXResult BRAlbumsPaneModel::addAlbum(const VXExploreKey& key) {
    // Before the first build there is nothing to extend; that build reads the album itself. An
    // album that already has a node is a success too, so a repeated notice adds no second row.
    if (!mPopulated) return kVXNoErr;
    if (hasNodeForKey(key)) return kVXNoErr;
    if (!mExploreService) return albumsModelLogged(kVXErrNotFound, __LINE__);
    VXRefOwner<VXExploreAlbum> album;
    if (VXResult err = mExploreService->readAlbumCopy(key, album.out()))
        return albumsModelLogged(err, __LINE__);
    if (!album) return albumsModelLogged(kVXErrNotFound, __LINE__);
    // Static albums are the albums pane's, smart albums (never date
    // albums, which come from the discovery) the smart-albums pane's.
    const bool smartPane = mDateRootItem != nullptr;
    // One class serves both panes, and the presence of the Date item tells which one this is. An
    // album of the other pane is no error, just not shown here.
    if (smartPane ? (album->type() != kVXExploreItemSmartAlbum || isDateAlbumItem(album.get()))
                  : !isStaticAlbumItem(album.get()))
        return kVXNoErr;
    QString parentGuid;
    {
        VXExploreItemLocker lock(album.get());
        parentGuid = album->parentGuid();
    }
    if (!mRootNode) {
        if (VXResult err = rebuildAlbums()) return err;
        return kVXNoErr; // the build read the album too
    }
    // An empty parent GUID finds the root. Unlike the full build, a parent without a node is
    // reported and does not fall back to the top level.
    VXRefOwner<BRAlbumsPaneModelNode> parent(nodeForGuid(parentGuid));
    if (!parent) return albumsModelLogged(kVXErrNotFound, __LINE__);
    VXRefOwner<BRAlbumsPaneModelNode> node(createNode(parent.get(), album.get()));
    if (!node) return kVXErrBadArgument;
    // Registered before it is attached, so whatever the new row sets off can already find the node
    // by its key.
    registerNode(node.get());
    parent->addChild(node.get());
    return kVXNoErr;
}

// An unknown key or the root itself counts as success with nothing to do.
VXResult BRAlbumsPaneModel::removeAlbum(const VXExploreKey& key) {
    VXRefOwner<BRAlbumsPaneModelNode> node(nodeForKey(key));
    if (!node || node.get() == mRootNode) return kVXNoErr;
    // The maps hold references to every descendant, so the whole branch leaves them; otherwise
    // lookups would still find albums that are no longer shown. The owner above keeps the node
    // alive until its parent lets go.
    unregisterSubtree(node.get());
    if (BRAlbumsPaneModelNode* parent = node->parent()) parent->removeChild(node.get());
    return kVXNoErr;
}

// Applies one change notice to a node. An album without a node is an error unless the change says
// it was published; then it is added first.
VXResult BRAlbumsPaneModel::updateAlbum(const QString& guid, const VXExploreServiceChange& change) {
    if (!mPopulated) return kVXNoErr;
    VXRefOwner<BRAlbumsPaneModelNode> node(nodeForGuid(guid));
    if (!node || node.get() == mRootNode) {
        if (!(change.flags & kVXExploreFlagPublished)) return albumsModelLogged(kVXErrNotFound, __LINE__);
        VXExploreKey key;
        if (mExploreService) mExploreService->keyForGuid(guid, &key);
        if (VXResult err = addAlbum(key)) return err;
        // addAlbum also succeeds when the album belongs to the other pane, so success alone does
        // not prove there is a node.
        node.reset(nodeForGuid(guid));
        if (!node) return albumsModelLogged(kVXErrNotFound, __LINE__);
    }
    // The node's copy of the album is read again: a new name, parent or
    // publish state shows at once.
    const uint32_t reread = kVXExploreFlagName | kVXExploreFlagLocation | kVXExploreFlagNimbrel |
                            kVXExploreFlagPublished | kVXExploreFlagUnpublished;
    if ((change.flags & reread) && mExploreService) {
        VXRefOwner<VXExploreAlbum> album;
        const VXResult err = mExploreService->readAlbumCopy(node->key(), album.out());
        if (err) return albumsModelLogged(err, __LINE__);
        if (!album) return albumsModelLogged(kVXErrNotFound, __LINE__);
        // From here the node shows the fresh copy, so a changed name is in place before the
        // sorting below.
        node->setItem(album.get());
        if (BRAlbumsPaneModelNode* parent = node->parent()) {
            QString wanted;
            {
                VXExploreItemLocker lock(album.get());
                wanted = album->parentGuid();
            }
            VXRefOwner<BRAlbumsPaneModelNode> target(nodeForGuid(wanted));
            // A parent this tree does not show means the top level, as in the full build.
            if (!target) target.reset(nodeForGuid(QString()));
            bool cycle = false;
            for (BRAlbumsPaneModelNode* p = target.get(); p; p = p->parent())
                cycle = cycle || p == node.get();
            if (target && target.get() != parent && !cycle) {
                parent->removeChild(node.get());
                target->addChild(node.get());
            } else {
                // Same parent, or a move that would form a ring: the node stays where it is, but
                // its name may have changed and with it its row.
                parent->resortChild(node.get());
            }
        }
    }
    if (IAlbumPublish* publish = node->publishInterface()) {
        // If both flags are set, published wins.
        if (change.flags & kVXExploreFlagPublished)
            publish->setPublished(true);
        else if (change.flags & kVXExploreFlagUnpublished)
            publish->setPublished(false);
    }
    // Worked out only now, because the steps above may have given the node another row or parent.
    const QModelIndex index = indexForNode(node.get());
    if (index.isValid()) emit dataChanged(index, index);
    return kVXNoErr;
}

// An invalid from or to key stands for the top level. The node must sit under the given source, so
// a notice that no longer matches the tree is refused.
VXResult BRAlbumsPaneModel::moveAlbum(const VXExploreKey& albumKey, const VXExploreKey& fromKey,
                                      const VXExploreKey& toKey) {
    VXRefOwner<BRAlbumsPaneModelNode> node(nodeForKey(albumKey));
    VXRefOwner<BRAlbumsPaneModelNode> from(fromKey.isValid() ? nodeForKey(fromKey) : nodeForGuid(QString()));
    VXRefOwner<BRAlbumsPaneModelNode> to(toKey.isValid() ? nodeForKey(toKey) : nodeForGuid(QString()));
    if (!node || !from || !to || node.get() == mRootNode || node->parent() != from.get())
        return albumsModelLogged(kVXErrNotFound, __LINE__);
    // Starts at the target itself, so moving an album into itself is refused along with moving it
    // into one of its sub-albums.
    for (BRAlbumsPaneModelNode* p = to.get(); p; p = p->parent())
        if (p == node.get()) return albumsModelLogged(kVXErrBadArgument, __LINE__);
    if (from.get() == to.get()) return kVXNoErr;
    from->removeChild(node.get());
    to->addChild(node.get());
    return kVXNoErr;
}

// ---------------------------------------------------------------- lookups

BRAlbumsPaneModelNode* BRAlbumsPaneModel::nodeForKey(const VXExploreKey& key) const {
    // Album keys carry the album's GUID as their text.
    if (!key.isValid()) return nullptr;
    return nodeForGuid(key.value());
}

// The reference is taken while the lock is held; otherwise another thread could drop the last one
// between lookup and use. The caller must release it, usually through a VXRefOwner.
BRAlbumsPaneModelNode* BRAlbumsPaneModel::nodeForGuid(const QString& guid) const {
    QReadLocker lock(&mLock);
    BRAlbumsPaneModelNode* node = mNodesByGuid.value(guid, nullptr);
    if (node) node->AddRef();
    return node;
}

bool BRAlbumsPaneModel::hasNodeForKey(const VXExploreKey& key) const {
    if (!key.isValid()) return false;
    QReadLocker lock(&mLock);
    return mNodesByGuid.contains(key.value());
}

// The root's own entry is not an album: five albums make six entries, and the answer is 5.
int BRAlbumsPaneModel::nodeCount() const {
    QReadLocker lock(&mLock);
    return mNodesByGuid.size() - (mNodesByGuid.contains(QString()) ? 1 : 0);
}

// Gives a borrowed pointer, unlike nodeForGuid. An invalid or foreign index means the root, which
// is null before the first build.
BRAlbumsPaneModelNode* BRAlbumsPaneModel::nodeForIndex(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return mRootNode;
    return static_cast<BRAlbumsPaneModelNode*>(index.internalPointer());
}

// The item comes with a reference the caller must release.
VXExploreBaseItem* BRAlbumsPaneModel::itemForIndex(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    const BRAlbumsPaneModelNode* node = nodeForIndex(index);
    VXExploreBaseItem* item = node ? node->item() : nullptr;
    if (item) item->AddRef();
    return item;
}

QModelIndex BRAlbumsPaneModel::indexForAlbumKey(const VXExploreKey& key) const {
    VXRefOwner<BRAlbumsPaneModelNode> node(nodeForKey(key));
    return indexForNode(node.get());
}

// The root and a detached node have no parent, and both get the invalid index.
QModelIndex BRAlbumsPaneModel::indexForNode(const BRAlbumsPaneModelNode* node) const {
    if (!node || !node->parent()) return QModelIndex();
    const int r = node->row();
    return r < 0 ? QModelIndex() : createIndex(r, 0, const_cast<BRAlbumsPaneModelNode*>(node));
}

QString BRAlbumsPaneModel::guidForIndex(const QModelIndex& index) const {
    if (!index.isValid()) return QString();
    const BRAlbumsPaneModelNode* node = nodeForIndex(index);
    return node ? node->guid() : QString();
}

bool BRAlbumsPaneModel::isTopLevelAlbum(const VXExploreKey& key) const {
    VXRefOwner<BRAlbumsPaneModelNode> node(nodeForKey(key));
    return node && node.get() != mRootNode && node->parent() == mRootNode;
}

void BRAlbumsPaneModel::allNodeIndexes(QList<QModelIndex>& list) {
    list.clear();
    QList<BRAlbumsPaneModelNode*> nodes;
    {
        QReadLocker lock(&mLock);
        // The map is sorted by GUID, so the indexes come in that order and not in row order. The
        // root drops out below because it has no index.
        nodes = mNodesByGuid.values();
    }
    for (BRAlbumsPaneModelNode* node : nodes) {
        IAlbumPublish* publish = node->publishInterface();
        if (!publish || !publish->isStaticAlbum()) continue;
        const QModelIndex index = indexForNode(node);
        if (index.isValid()) list.append(index);
    }
}

// ---------------------------------------------------------------- publish state

void BRAlbumsPaneModel::refreshIndex(const QModelIndex& index) {
    if (!index.isValid()) return;
    // Each call moves the animation of a published album one step. The row is repainted either
    // way.
    if (IAlbumPublish* p = nodeForIndex(index)->publishInterface())
        if (p->isPublished()) p->advanceAnimation();
    emit dataChanged(index, index);
}

void BRAlbumsPaneModel::startPublishAnimation(const QModelIndex& index) {
    if (!index.isValid()) return;
    if (IAlbumPublish* p = nodeForIndex(index)->publishInterface())
        if (p->isPublished()) p->startAnimation();
    emit dataChanged(index, index);
}

void BRAlbumsPaneModel::stopPublishAnimation(const QModelIndex& index) {
    if (!index.isValid()) return;
    if (IAlbumPublish* p = nodeForIndex(index)->publishInterface())
        if (p->isPublished()) p->stopAnimation();
    emit dataChanged(index, index);
}

void BRAlbumsPaneModel::setSyncing(const QModelIndex& index, bool on) {
    if (!index.isValid()) return;
    IAlbumPublish* p = nodeForIndex(index)->publishInterface();
    // An album that is not published is left alone, with no repaint.
    if (!p || !p->isPublished()) return;
    p->setSyncing(on);
    if (on)
        p->startAnimation();
    else
        p->stopAnimation();
    emit dataChanged(index, index);
}

void BRAlbumsPaneModel::clearPublishStates() {
    if (!mRootNode) return;
    // Visits the direct children of the root only; nodes further down keep their state.
    for (BRAlbumsPaneModelNode* node : mRootNode->children())
        if (IAlbumPublish* p = node->publishInterface()) p->setPublished(false);
}

// ---------------------------------------------------------------- date albums

namespace {

// A search of catalogued photos and versions (the discovery's template and
// the Date album's own search).
VXExploreSmartAlbum* newDateSearchAlbum(const QString& guid) {
    // The caller owns the returned reference.
    auto* album =
        static_cast<VXExploreSmartAlbum*>(VXExploreBaseItem::create(kVXExploreItemSmartAlbum, guid));
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    // No date range is set, so the search takes in catalogued photos and versions of every date;
    // newDateSmartAlbum narrows its own search to one period.
    node->leftParams().setTypes({kVXExploreItemPhoto, kVXExploreItemVersion});
    node->leftParams().setCatalog(true);
    node->leftParams().setPersistSearch(false);
    album->setSearchNode(node.get());
    return album;
}

} // namespace

// Saves the album with the service and keeps it in mDateItems under its GUID. The map takes its
// own reference and the caller keeps theirs. If saving fails, the map is unchanged.
VXResult BRAlbumsPaneModel::storeDateItem(VXExploreSmartAlbum* album) {
    if (!album) return kVXErrNullObject;
    // The catalog keeps a copy in memory, so that whatever looks an album up
    // by its key (the breadcrumbs' album chain, the info panel) finds it.
    if (mExploreService)
        if (VXResult err = mExploreService->saveSmartAlbum(album)) return albumsModelLogged(err, __LINE__);
    album->AddRef();
    VXExploreSmartAlbum* replaced = nullptr;
    {
        // A mutex apart from mLock guards the items, because the discovery stores albums while the
        // model is in use.
        QMutexLocker lock(&mDateItemsMutex);
        replaced = mDateItems.value(album->guid(), nullptr);
        mDateItems.insert(album->guid(), album);
    }
    if (replaced) replaced->Release();
    return kVXNoErr;
}

// Takes the items out of the map and the service. The Date item goes with them, so a caller that
// goes on using it has to store it again.
void BRAlbumsPaneModel::clearDateItems() {
    QMap<QString, VXExploreSmartAlbum*> items;
    {
        QMutexLocker lock(&mDateItemsMutex);
        items.swap(mDateItems);
    }
    for (VXExploreSmartAlbum* album : items) {
        if (mExploreService) mExploreService->removeItem(album->key(), QStringLiteral("dateAlbums"));
        album->Release();
    }
}

VXExploreSmartAlbum* BRAlbumsPaneModel::dateAlbumItem(const QString& guid) const {
    QMutexLocker lock(&mDateItemsMutex);
    VXExploreSmartAlbum* album = mDateItems.value(guid, nullptr);
    if (album) album->AddRef();
    return album;
}

// Leaves out the Date item when it is stored: one year, two months and three days with Date make
// seven entries, and the answer is 6.
int BRAlbumsPaneModel::dateAlbumCount() const {
    QMutexLocker lock(&mDateItemsMutex);
    return mDateItems.size() - (mDateRootItem && mDateItems.contains(mDateRootItem->guid()) ? 1 : 0);
}

int BRAlbumsPaneModel::pendingDateCount() const {
    QMutexLocker lock(&mPendingDatesMutex);
    return mPendingDates.size();
}

QString BRAlbumsPaneModel::dateRootGuid() const {
    return mDateRootItem ? mDateRootItem->guid() : QString();
}

// Borrowed, with no reference for the caller; createDateRoot replaces the item, so the pointer
// should not be kept across it.
VXExploreBaseItem* BRAlbumsPaneModel::dateRootItem() const {
    return mDateRootItem;
}

// Kind 2 is the mark that createDateRoot and createDateAlbum put on their albums.
bool BRAlbumsPaneModel::isDateAlbumItem(VXExploreBaseItem* item) const {
    if (!item || item->type() != kVXExploreItemSmartAlbum) return false;
    return static_cast<VXExploreSmartAlbum*>(item)->kind() == 2;
}

VXResult BRAlbumsPaneModel::createDateRoot() {
    // A running discovery still uses the items replaced below, so it has to end first.
    waitForDateDiscovery();
    clearDateItems();
    if (mDateRootItem) mDateRootItem->Release();
    if (mDateSearch) mDateSearch->Release();
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The search template has no GUID and is never stored; only the Date item goes to the service
    // and into the map.
    mDateSearch = newDateSearchAlbum(QString());
    mDateRootItem = newDateSearchAlbum(guid);
    mDateRootItem->setName(tr("Date"));
    mDateRootItem->setKind(2);
    mDateRootItem->setVirtual(true);
    return storeDateItem(mDateRootItem);
}

// Expects createDateRoot to have run. Without a Date item the tree holds only the smart albums,
// and starting the discovery returns not found.
VXResult BRAlbumsPaneModel::buildDateTree() {
    waitForDateDiscovery();
    beginResetModel();
    releaseTree();
    mRootNode = new BRAlbumsPaneModelAlbumNode(this, nullptr);
    registerNode(mRootNode);
    if (mDateRootItem) {
        // The albums of an earlier build go: the discovery makes them anew.
        {
            VXExploreItemLocker lock(mDateRootItem);
            // createDateAlbum appends to this list, so keys left from an earlier build would name
            // albums that no longer exist.
            mDateRootItem->setChildren({});
        }
        clearDateItems();
        // clearDateItems has just dropped the Date item as well, so it goes back in before the
        // discovery hangs years under it.
        storeDateItem(mDateRootItem);
        if (BRAlbumsPaneModelNode* node = createDateNode(mRootNode, mDateRootItem)) {
            mRootNode->appendBuiltChild(node);
            registerNode(node);
            registerDateNode(node);
            node->Release();
        }
    }
    // The catalog's own smart albums follow the Date album, by name.
    QList<VXExploreSmartAlbum*> smart;
    // If this read fails, the Date album is still shown and the build goes on.
    if (mExploreService && mExploreService->getSmartAlbumsCopy(&smart) == kVXNoErr) {
        for (VXExploreSmartAlbum* album : smart) {
            if (BRAlbumsPaneModelNode* node = createNode(mRootNode, album)) {
                mRootNode->appendBuiltChild(node);
                registerNode(node);
                node->Release();
            }
            album->Release();
        }
    }
    mPopulated = true;
    endResetModel();
    // Started after the reset has closed, so date albums found later arrive in a finished tree.
    return albumsModelLogged(startDateAlbumDiscovery(), __LINE__);
}

VXResult BRAlbumsPaneModel::startDateAlbumDiscovery() {
    if (!mDateRootItem) return albumsModelLogged(kVXErrNotFound, __LINE__);
    // One discovery at a time: an earlier one is stopped before its pointer is replaced.
    waitForDateDiscovery();
    auto* command = new BRDateAlbumCmd(this);
    mDateCmd = command;
    return albumsModelLogged(command->launch(true), __LINE__);
}

bool BRAlbumsPaneModel::isDateDiscoveryRunning() const {
    return mDateCmd && mDateCmd->isRunning();
}

// Asks the discovery to stop and blocks the calling thread until it has. createDateAlbums looks
// for the request before each date.
void BRAlbumsPaneModel::waitForDateDiscovery() {
    if (!mDateCmd) return;
    BRDateAlbumCmd* command = mDateCmd.data();
    if (command->isRunning()) {
        command->requestInterruption();
        command->wait();
    }
}

// Makes the year, month and day items for a set of packed keys; no nodes are made here. A key is
// year * 65536 + month * 256 + day, so 15 March 2024 is 132645647, its month 132645632 and its
// year 132644864.
VXResult BRAlbumsPaneModel::createDateAlbums(const std::set<int32_t>& dateKeys) {
    QMap<int32_t, VXExploreSmartAlbum*> years, months, days;
    VXResult err = kVXNoErr;
    for (int32_t k : dateKeys) {
        // Anything up to 65535 has year 0 and gets no album.
        if (k <= 65535) continue; // no year
        if (QThread::currentThread()->isInterruptionRequested()) {
            err = kVXErrCancelled;
            break;
        }
        const int32_t y = k / 65536, m = (k / 256) % 256, d = k % 256;
        const int32_t yearKey = y * 65536, monthKey = yearKey + m * 256;
        // Makes one album and puts it into the given map, which then owns the reference from
        // createDateAlbum. On failure it sets err and returns null, which ends the outer loop.
        auto make = [&](VXExploreBaseItem* parent, int32_t level, QMap<int32_t, VXExploreSmartAlbum*>& into,
                        int32_t key) -> VXExploreSmartAlbum* {
            VXExploreSmartAlbum* album = nullptr;
            err = createDateAlbum(parent, y, m, d, level, &album);
            if (!err && !album) err = albumsModelLogged(kVXErrNoMemory, __LINE__);
            if (err) {
                albumsModelLogged(err, __LINE__);
                return nullptr;
            }
            into.insert(key, album);
            return album;
        };
        VXExploreSmartAlbum* year = years.value(yearKey, nullptr);
        // Years and months are made on first need: 15 and 16 March 2024 give one year, one month
        // and two days.
        if (!year && !(year = make(mDateRootItem, 2, years, yearKey))) break;
        VXExploreSmartAlbum* month = months.value(monthKey, nullptr);
        if (!month && !(month = make(year, 3, months, monthKey))) break;
        if (!days.contains(k) && !make(month, 4, days, k)) break;
    }
    // Drops this function's references only; the albums live on in mDateItems.
    for (auto* map : {&years, &months, &days})
        for (VXExploreSmartAlbum* album : std::as_const(*map))
            album->Release();
    // Sent after a failure or a cancel as well, so a receiver must not take it as proof that all
    // dates were made.
    emit dateAlbumsDiscoveryDoneSignal();
    return err;
}

// In English, 15 March 2024 gives "2024" at level 2, "March" at level 3 and "Friday March 15" at
// level 4. Other levels give an empty name.
QString BRAlbumsPaneModel::dateAlbumName(int32_t year, int32_t month, int32_t day, int32_t level) {
    const char* format = level == 2 ? "yyyy" : level == 3 ? "MMMM" : level == 4 ? "dddd MMMM d" : nullptr;
    if (!format) return QString();
    // Parts the level does not use are set to 1, so a year or month alone still forms a valid
    // date.
    return QDate(year, level >= 3 ? month : 1, level == 4 ? day : 1).toString(QString::fromLatin1(format));
}

VXExploreSmartAlbum* BRAlbumsPaneModel::newDateSmartAlbum(int32_t year, int32_t month, int32_t day,
                                                          int32_t level) {
    // Sets upper limits for month and day; negative ones are turned away by createDateAlbum before
    // it calls this.
    if (year < 0 || month > 12 || day > 31) {
        albumsModelLogged(kVXErrBadArgument, __LINE__);
        return nullptr;
    }
    // First and last day of the period. Both stay invalid for an unknown level or an impossible
    // date such as 30 February, and the search then gets empty date limits.
    QDate first, last;
    if (level == 2) {
        first = QDate(year, 1, 1);
        last = QDate(year, 12, 31);
    } else if (level == 3) {
        first = QDate(year, month, 1);
        // The length comes from the calendar, so February 2024 ends on the 29th and February 2023
        // on the 28th.
        last = first.isValid() ? QDate(year, month, first.daysInMonth()) : QDate();
    } else if (level == 4) {
        first = last = QDate(year, month, day);
    }
    auto* album = static_cast<VXExploreSmartAlbum*>(VXExploreBaseItem::create(kVXExploreItemSmartAlbum));
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    VXExploreSearchParams& p = node->leftParams();
    p.setDateRangeType(5);
    // Local days: a photo belongs to the day its own clock showed.
    p.setCaptureDate(first.isValid() ? first.startOfDay(Qt::LocalTime) : QDateTime(),
                     last.isValid() ? last.endOfDay(Qt::LocalTime) : QDateTime());
    p.setTypes({kVXExploreItemPhoto, kVXExploreItemVersion, kVXExploreItemSmartAlbum});
    p.setCatalog(true);
    p.setPersistSearch(false);
    album->setSearchNode(node.get());
    return album;
}

// Makes one date album, stores it and hangs it under its parent item. On success the caller gets a
// reference of its own besides the one in mDateItems; on failure the out pointer is null.
VXResult BRAlbumsPaneModel::createDateAlbum(VXExploreBaseItem* parentItem, int32_t year, int32_t month,
                                            int32_t day, int32_t level, VXExploreSmartAlbum** out) {
    if (!out) return albumsModelLogged(kVXErrNullObject, __LINE__);
    *out = nullptr;
    const QString name = dateAlbumName(year, month, day, level);
    if (!parentItem || year < 0 || month < 0 || day < 0)
        return albumsModelLogged(kVXErrBadArgument, __LINE__);
    VXExploreSmartAlbum* album = newDateSmartAlbum(year, month, day, level);
    if (!album) return albumsModelLogged(kVXErrNoMemory, __LINE__);
    album->setName(name);
    album->setVirtual(true);
    album->setKind(2);
    // The parent is recorded both as parent GUID and as membership, so the album can be traced
    // upwards either way.
    album->setParentGuid(parentItem->guid());
    album->addAlbumMembership(parentItem->key(), parentItem->guid());
    // Stored before the parent lists it, so a key found among the parent's children can already be
    // looked up with dateAlbumItem.
    if (VXResult err = storeDateItem(album)) {
        album->Release();
        return err;
    }
    {
        // Last among its parent's children.
        VXExploreItemLocker lock(parentItem);
        // Read, extended and written back under one lock, so another thread sees the list either
        // without the new key or with it.
        QList<VXExploreKey> children = parentItem->getChildren();
        children.append(album->key());
        parentItem->setChildren(children);
    }
    // The parent's new child reaches the catalog's copy too.
    if (mExploreService && isDateAlbumItem(parentItem) &&
        static_cast<VXExploreSmartAlbum*>(parentItem)->isVirtual())
        if (VXResult err = mExploreService->update(parentItem, 0, QString())) {
            album->Release();
            return albumsModelLogged(err, __LINE__);
        }
    *out = album;
    return kVXNoErr;
}

// Gives nodes to the items that createDateAlbums made, following the child keys down from Date. It
// needs the Date node that buildDateTree put in place.
VXResult BRAlbumsPaneModel::buildDateAlbumNodes() {
    VXResult err = kVXNoErr;
    VXRefOwner<BRAlbumsPaneModelNode> dateNode(mDateRootItem ? nodeForGuid(mDateRootItem->guid()) : nullptr);
    if (!dateNode) {
        err = albumsModelLogged(kVXErrNotFound, __LINE__);
    } else {
        // Breadth first from Date; each album once.
        QQueue<BRAlbumsPaneModelNode*> work;
        work.enqueue(dateNode.get());
        QSet<QString> seen;
        while (!work.isEmpty()) {
            BRAlbumsPaneModelNode* parent = work.dequeue();
            QList<VXExploreKey> keys;
            if (VXExploreBaseItem* item = parent->item()) {
                // The keys are copied under the item's lock, which is free again before any node
                // is added.
                VXExploreItemLocker lock(item);
                keys = item->getChildren();
            }
            for (const VXExploreKey& key : keys) {
                // An album that already has a node is skipped and not queued, so its children are
                // not visited from here.
                if (seen.contains(key.value()) || hasNodeForKey(key)) continue;
                seen.insert(key.value());
                VXRefOwner<VXExploreSmartAlbum> album(dateAlbumItem(key.value()));
                if (!album) {
                    // A key without an item is remembered as the result, but its siblings are
                    // still built.
                    err = albumsModelLogged(kVXErrNotFound, __LINE__);
                    continue;
                }
                VXRefOwner<BRAlbumsPaneModelNode> node(createNode(parent, album.get()));
                if (!node) continue;
                registerNode(node.get());
                registerDateNode(node.get());
                parent->addChild(node.get());
                // The queue keeps a plain pointer. That holds after the owner goes out of scope,
                // because the parent and both maps have references by now.
                work.enqueue(node.get());
            }
        }
    }
    mPopulated = true;
    return err;
}

// Looks up by packed key: 0 for Date, year * 65536 for a year, plus month * 256 for a month, plus
// the day for a day. The caller must release the node.
BRAlbumsPaneModelDateAlbumNode* BRAlbumsPaneModel::nodeForDate(int32_t dateKey) const {
    QReadLocker lock(&mLock);
    BRAlbumsPaneModelDateAlbumNode* node = mDateNodesByKey.value(dateKey, nullptr);
    if (node) node->AddRef();
    return node;
}

namespace {

// The local day of a moment. A discovery asks this for every photo; the
// zone's offset is looked up once per quarter hour of the moments met (zones
// change their offsets on quarter hours) instead of once per photo.
QDate localDayOf(const QDateTime& moment) {
    if (!moment.isValid()) return QDate();
    if (moment.timeSpec() == Qt::LocalTime) return moment.date();
    // One cache per thread, so the lookup needs no lock.
    thread_local QHash<qint64, int> offsets;
    const qint64 secs = moment.toSecsSinceEpoch();
    // Rounds down before 1970 too: -1 second belongs to quarter -1, where plain division would
    // give 0 and so the wrong quarter hour.
    const qint64 quarter = secs >= 0 ? secs / 900 : (secs - 899) / 900;
    auto it = offsets.constFind(quarter);
    if (it == offsets.constEnd()) {
        // Keeps the cache from growing without limit; cleared offsets are looked up again when
        // needed.
        if (offsets.size() > 100000) offsets.clear();
        it = offsets.insert(quarter,
                            QDateTime::fromSecsSinceEpoch(quarter * 900, Qt::LocalTime).offsetFromUtc());
    }
    // The offset is added first and the sum read as UTC, which gives the local date: 23:30 UTC
    // with an offset of 3600 becomes 00:30 on the next day.
    return QDateTime::fromSecsSinceEpoch(secs + it.value(), Qt::UTC).date();
}

} // namespace

QDate BRAlbumsPaneModel::localCaptureDay(const QDateTime& taken) {
    return localDayOf(taken);
}

// Gives the local day a photo was taken. An item that is not a photo and a photo without a date
// have codes of their own and are not logged. The date is reset first, so it is never stale after
// a failure.
VXResult BRAlbumsPaneModel::captureDateOf(VXExploreBaseItem* item, QDate* date) const {
    if (date) *date = QDate();
    if (!item) return albumsModelLogged(kVXErrBadArgument, __LINE__);
    if (!mExploreService || !mExploreService->isPhotoAnalog(item->key())) return kErrNotPhoto;
    QDateTime taken;
    {
        // Only the copy needs the item's lock; the conversion to a local day runs after it.
        VXExploreItemLocker lock(item);
        if (!item->hasMetadata() || item->metadata().captureDateEmpty()) return kErrNoCaptureDate;
        taken = item->metadata().captureDate;
    }
    const QDate day = localCaptureDay(taken);
    if (!day.isValid()) return kErrNoCaptureDate;
    if (date) *date = day;
    return kVXNoErr;
}

// The key is 0 on failure, which is also the key of the Date node, so callers have to check the
// result code.
VXResult BRAlbumsPaneModel::dateKeyOf(VXExploreBaseItem* item, int32_t* key) const {
    if (key) *key = 0;
    if (!item) return kVXErrBadArgument;
    QDate day;
    if (VXResult err = captureDateOf(item, &day)) return err;
    if (key) *key = dateKey(day);
    return kVXNoErr;
}

bool BRAlbumsPaneModel::isInWatchedFolder(VXExploreBaseItem* item, QHash<QString, bool>* known) const {
    // As the discovery's search counts it: the photo's folder lies in a
    // cataloged folder (a folder only browsed adds no day).
    if (!item || !mExploreService) return false;
    QString parent;
    {
        VXExploreItemLocker lock(item);
        parent = item->parentGuid();
    }
    // A photo without a parent folder cannot lie in a cataloged one.
    if (parent.isEmpty()) return false;
    if (known)
        if (const auto it = known->constFind(parent); it != known->constEnd()) return *it;
    VXExploreBaseItem* folder = nullptr;
    bool kept = false;
    if (mExploreService->readCopy(parent, kVXExploreReadWithoutChildren | kVXExploreReadWithoutMetadata,
                                  &folder) == kVXNoErr &&
        folder) {
        bool inside = false;
        // The folder must be a real one, not deleted, and the path check must both succeed and say
        // yes; a failed check counts as no.
        kept = folder->type() == kVXExploreItemFolder && !folder->deleted() &&
               mExploreService->isInsideCatalogedFolder(static_cast<VXExploreFolder*>(folder)->path(),
                                                        &inside) == kVXNoErr &&
               inside;
        folder->Release();
    }
    // A no is remembered like a yes, failed reads included, so photos of the same folder cost one
    // read per batch.
    if (known) known->insert(parent, kept);
    return kept;
}

bool BRAlbumsPaneModel::queueCaptureDate(const VXExploreKey& key) {
    return queueCaptureDates({key});
}

// Queues the capture days of these photos that have no album yet. True means at least one new day
// is waiting for updateDateAlbums; false covers failures as well as days already known.
bool BRAlbumsPaneModel::queueCaptureDates(const QList<VXExploreKey>& keys) {
    if (!mExploreService) return false;
    QList<VXExploreKey> valid;
    for (const VXExploreKey& key : keys)
        if (key.isValid()) valid << key;
    if (valid.isEmpty()) return false;
    // Read together: a group of photos catalogued at once (an import's)
    // costs a few statements, not two reads a photo while the catalog is
    // busy adding the next group; their folders are read once each.
    QList<VXExploreBaseItem*> items;
    if (mExploreService->readCopy(valid, 0, &items) != kVXNoErr) return false;
    // The owners release the items on every way out of the function.
    std::vector<VXRefOwner<VXExploreBaseItem>> owned;
    for (VXExploreBaseItem* item : items)
        owned.emplace_back(item);
    QHash<QString, bool> folders;
    bool queued = false;
    for (VXExploreBaseItem* item : items) {
        if (!mExploreService->isPhotoAnalog(item->key()) || !isInWatchedFolder(item, &folders)) continue;
        int32_t k = 0;
        if (dateKeyOf(item, &k) != kVXNoErr) continue;
        // The day is already shown. This lookup takes mLock and finishes before the queue's mutex
        // is taken, so the two are not held together here.
        if (VXRefOwner<BRAlbumsPaneModelDateAlbumNode> node{nodeForDate(k)}) continue;
        QMutexLocker lock(&mPendingDatesMutex);
        // Photos of the same day share one entry: 300 pictures from one afternoon queue a single
        // key.
        if (mPendingDates.contains(k)) continue;
        mPendingDates.append(k);
        queued = true;
    }
    return queued;
}

// Works off the queued days one by one, adding whichever of year, month and day is missing. It
// needs the Date node, which is found under key 0.
void BRAlbumsPaneModel::updateDateAlbums() {
    VXRefOwner<BRAlbumsPaneModelDateAlbumNode> dateNode(nodeForDate(0));
    if (!mDateRootItem || !dateNode) {
        albumsModelLogged(kVXErrNotFound, __LINE__);
        return;
    }
    for (;;) {
        int32_t k = 0;
        {
            QMutexLocker lock(&mPendingDatesMutex);
            if (mPendingDates.isEmpty()) return;
            // Only looked at, not removed. The key leaves the queue after its albums exist, so an
            // early return keeps it for the next call.
            k = mPendingDates.first();
        }
        bool done = false;
        // The discovery may have made this day since it was queued; then only the queue entry has
        // to go.
        if (VXRefOwner<BRAlbumsPaneModelDateAlbumNode> existing{nodeForDate(k)}) done = true;
        const int32_t y = k / 65536, m = (k / 256) % 256, d = k % 256;
        // Makes the album under the parent node and its node; false on a
        // failure, which leaves this key and the rest queued.
        auto add = [&](BRAlbumsPaneModelNode* parentNode, int32_t level) -> BRAlbumsPaneModelNode* {
            VXExploreSmartAlbum* album = nullptr;
            VXResult err = createDateAlbum(parentNode->item(), y, m, d, level, &album);
            if (!err && !album) err = kVXErrNoMemory;
            if (err) {
                albumsModelLogged(err, __LINE__);
                return nullptr;
            }
            // Drops the reference from createDateAlbum at the end of the lambda; mDateItems still
            // holds the album.
            VXRefOwner<VXExploreSmartAlbum> owned(album);
            BRAlbumsPaneModelNode* node = createNode(parentNode, album);
            if (!node) return nullptr;
            registerNode(node);
            registerDateNode(node);
            parentNode->addChild(node);
            node->Release(); // the parent and the maps hold it
            return node;
        };
        // A key without a year makes no album and just leaves the queue below.
        if (!done && k > 65535) {
            // For 132645647 this looks for the year at 132644864, then the month at 132645632, and
            // makes only what is missing. The new parts are added from the top down because each
            // needs its parent's node.
            VXRefOwner<BRAlbumsPaneModelDateAlbumNode> yearNode(nodeForDate(y * 65536));
            BRAlbumsPaneModelNode* year = yearNode.get();
            if (!year && !(year = add(dateNode.get(), 2))) return;
            VXRefOwner<BRAlbumsPaneModelDateAlbumNode> monthNode(nodeForDate(y * 65536 + m * 256));
            BRAlbumsPaneModelNode* month = monthNode.get();
            if (!month && !(month = add(year, 3))) return;
            if (!add(month, 4)) return;
        }
        QMutexLocker lock(&mPendingDatesMutex);
        // The mutex was free during the work and the queue may have changed, so the key is removed
        // by value and not by position.
        mPendingDates.removeOne(k);
    }
}

#include "moc_bralbumspanemodel.cpp"
