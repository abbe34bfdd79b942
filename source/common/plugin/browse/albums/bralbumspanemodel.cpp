#include "bralbumspanemodel.h"

#include <QApplication>
#include <QHash>
#include <QStyle>
#include <QMimeData>
#include <QPainter>
#include <QQueue>

#include "bralbumspanemodelnode.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include "vx/widgets/VXTheme.h"

namespace {

VXResult albumsModelLogged(VXResult err, int line) {
    if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, "bralbumspanemodel.qt", line);
    return err;
}

QIcon themedIcon(const char* path) {
    const QImage image = VXWidgetsLoadImage(QString::fromLatin1(path));
    if (image.isNull()) {
        // Without the image: the desktop's picture-folder icon.
        QIcon fallback = QIcon::fromTheme(QStringLiteral("folder-pictures"));
        if (fallback.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
            fallback = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        return fallback;
    }
    QIcon icon;
    icon.addPixmap(VXWidgetsTintedPixmap(image, VXThemeColors::dimText()), QIcon::Normal);
    icon.addPixmap(VXWidgetsTintedPixmap(image, VXTheme::SELECTED_ACCENT_IMAGE_COLOR), QIcon::Selected);
    return icon;
}

bool isStaticAlbumItem(const VXExploreBaseItem* item) {
    return item && item->type() == kVXExploreItemStaticAlbum && !item->deleted();
}

} // namespace

BRAlbumsPaneModel::BRAlbumsPaneModel(QObject* parent) : QAbstractItemModel(parent) {
    mExploreService = VXExploreService::sharedInstanceAddRef();
    mAlbumIcon = themedIcon(":/VXWidgets/Browse/BrowseAlbum.png");
    mSmartAlbumIcon = themedIcon(":/VXWidgets/Browse/SmartAlbumFolder.png");
}

BRAlbumsPaneModel::~BRAlbumsPaneModel() {
    releaseTree();
    if (mExploreService) mExploreService->Release();
}

void BRAlbumsPaneModel::releaseTree() {
    QMap<QString, BRAlbumsPaneModelNode*> nodes;
    {
        QWriteLocker lock(&mLock);
        nodes.swap(mNodesByGuid);
    }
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
    if (!mRootNode || row < 0) return QModelIndex();
    BRAlbumsPaneModelNode* p = parent.isValid() ? nodeForIndex(parent) : mRootNode;
    BRAlbumsPaneModelNode* child = p ? p->childAt(row) : nullptr;
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex BRAlbumsPaneModel::parent(const QModelIndex& index) const {
    if (!index.isValid()) return QModelIndex();
    const BRAlbumsPaneModelNode* node = nodeForIndex(index);
    BRAlbumsPaneModelNode* p = node ? node->parent() : nullptr;
    if (!p || p == mRootNode) return QModelIndex();
    const int r = p->row();
    return r < 0 ? QModelIndex() : createIndex(r, 0, p);
}

int BRAlbumsPaneModel::rowCount(const QModelIndex& parent) const {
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
    beginInsertRows(indexForNode(parent), row, row);
}

void BRAlbumsPaneModel::nodeBeginRemove(BRAlbumsPaneModelNode* parent, int row) {
    beginRemoveRows(indexForNode(parent), row, row);
}

bool BRAlbumsPaneModel::nodeBeginMove(BRAlbumsPaneModelNode* parent, int from, int to) {
    const QModelIndex p = indexForNode(parent);
    return beginMoveRows(p, from, from, p, to);
}

// ---------------------------------------------------------------- nodes

BRAlbumsPaneModelNode* BRAlbumsPaneModel::createNode(BRAlbumsPaneModelNode* parent, VXExploreBaseItem* item) {
    if (!parent || !item) {
        albumsModelLogged(kVXErrBadArgument, __LINE__);
        return nullptr;
    }
    if (item->type() != kVXExploreItemStaticAlbum && item->type() != kVXExploreItemSmartAlbum) {
        albumsModelLogged(kVXErrBadArgument, __LINE__);
        return nullptr;
    }
    // Date albums are nodes of the smart-albums pane's tree; every other
    // album is an album node.
    auto* node = new BRAlbumsPaneModelAlbumNode(this, parent);
    node->setItem(item);
    if (item->type() == kVXExploreItemStaticAlbum && item->getNimbrel() == kVXExploreNimbrelPublished)
        node->setPublished(true);
    return node;
}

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

void BRAlbumsPaneModel::unregisterNode(BRAlbumsPaneModelNode* node) {
    if (!node) return;
    bool erased = false;
    {
        QWriteLocker lock(&mLock);
        auto it = mNodesByGuid.find(node->guid());
        if (it != mNodesByGuid.end() && it.value() == node) {
            mNodesByGuid.erase(it);
            erased = true;
        }
    }
    if (erased) node->Release();
}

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
        album->Release();
    }
    QList<QString> guids;
    {
        QReadLocker lock(&mLock);
        guids = mNodesByGuid.keys();
    }
    for (const QString& guid : guids) {
        if (guid.isEmpty() || !parentOf.contains(guid)) continue;
        VXRefOwner<BRAlbumsPaneModelNode> node(nodeForGuid(guid));
        if (!node || !node->parent()) continue;
        QString wanted = parentOf.value(guid);
        VXRefOwner<BRAlbumsPaneModelNode> target(nodeForGuid(wanted));
        if (!target) target.reset(nodeForGuid(QString())); // a parent this tree does not show
        if (!target || target.get() == node->parent()) continue;
        // Never under itself or its own sub-albums (a catalog mid-change).
        bool cycle = false;
        for (BRAlbumsPaneModelNode* p = target.get(); p; p = p->parent())
            cycle = cycle || p == node.get();
        if (cycle) continue;
        BRAlbumsPaneModelNode* n = node.get();
        n->AddRef();
        n->parent()->removeChild(n);
        target->addChild(n);
        n->Release();
    }
    return kVXNoErr;
}

// ---------------------------------------------------------------- changes

VXResult BRAlbumsPaneModel::addAlbum(const VXExploreKey& key) {
    if (!mPopulated) return kVXNoErr;
    if (hasNodeForKey(key)) return kVXNoErr;
    if (!mExploreService) return albumsModelLogged(kVXErrNotFound, __LINE__);
    VXRefOwner<VXExploreAlbum> album;
    if (VXResult err = mExploreService->readAlbumCopy(key, album.out()))
        return albumsModelLogged(err, __LINE__);
    if (!album) return albumsModelLogged(kVXErrNotFound, __LINE__);
    // Smart albums are the other pane's.
    if (!isStaticAlbumItem(album.get())) return kVXNoErr;
    QString parentGuid;
    {
        VXExploreItemLocker lock(album.get());
        parentGuid = album->parentGuid();
    }
    if (!mRootNode) {
        if (VXResult err = rebuildAlbums()) return err;
        return kVXNoErr; // the build read the album too
    }
    VXRefOwner<BRAlbumsPaneModelNode> parent(nodeForGuid(parentGuid));
    if (!parent) return albumsModelLogged(kVXErrNotFound, __LINE__);
    VXRefOwner<BRAlbumsPaneModelNode> node(createNode(parent.get(), album.get()));
    if (!node) return kVXErrBadArgument;
    registerNode(node.get());
    parent->addChild(node.get());
    return kVXNoErr;
}

VXResult BRAlbumsPaneModel::removeAlbum(const VXExploreKey& key) {
    VXRefOwner<BRAlbumsPaneModelNode> node(nodeForKey(key));
    if (!node || node.get() == mRootNode) return kVXNoErr;
    unregisterSubtree(node.get());
    if (BRAlbumsPaneModelNode* parent = node->parent()) parent->removeChild(node.get());
    return kVXNoErr;
}

VXResult BRAlbumsPaneModel::updateAlbum(const QString& guid, const VXExploreServiceChange& change) {
    if (!mPopulated) return kVXNoErr;
    VXRefOwner<BRAlbumsPaneModelNode> node(nodeForGuid(guid));
    if (!node || node.get() == mRootNode) {
        if (!(change.flags & kVXExploreFlagPublished)) return albumsModelLogged(kVXErrNotFound, __LINE__);
        VXExploreKey key;
        if (mExploreService) mExploreService->keyForGuid(guid, &key);
        if (VXResult err = addAlbum(key)) return err;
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
        node->setItem(album.get());
        if (BRAlbumsPaneModelNode* parent = node->parent()) {
            QString wanted;
            {
                VXExploreItemLocker lock(album.get());
                wanted = album->parentGuid();
            }
            VXRefOwner<BRAlbumsPaneModelNode> target(nodeForGuid(wanted));
            if (!target) target.reset(nodeForGuid(QString()));
            bool cycle = false;
            for (BRAlbumsPaneModelNode* p = target.get(); p; p = p->parent())
                cycle = cycle || p == node.get();
            if (target && target.get() != parent && !cycle) {
                parent->removeChild(node.get());
                target->addChild(node.get());
            } else {
                parent->resortChild(node.get());
            }
        }
    }
    if (IAlbumPublish* publish = node->publishInterface()) {
        if (change.flags & kVXExploreFlagPublished)
            publish->setPublished(true);
        else if (change.flags & kVXExploreFlagUnpublished)
            publish->setPublished(false);
    }
    const QModelIndex index = indexForNode(node.get());
    if (index.isValid()) emit dataChanged(index, index);
    return kVXNoErr;
}

VXResult BRAlbumsPaneModel::moveAlbum(const VXExploreKey& albumKey, const VXExploreKey& fromKey,
                                      const VXExploreKey& toKey) {
    VXRefOwner<BRAlbumsPaneModelNode> node(nodeForKey(albumKey));
    VXRefOwner<BRAlbumsPaneModelNode> from(fromKey.isValid() ? nodeForKey(fromKey) : nodeForGuid(QString()));
    VXRefOwner<BRAlbumsPaneModelNode> to(toKey.isValid() ? nodeForKey(toKey) : nodeForGuid(QString()));
    if (!node || !from || !to || node.get() == mRootNode || node->parent() != from.get())
        return albumsModelLogged(kVXErrNotFound, __LINE__);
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

int BRAlbumsPaneModel::nodeCount() const {
    QReadLocker lock(&mLock);
    return mNodesByGuid.size() - (mNodesByGuid.contains(QString()) ? 1 : 0);
}

BRAlbumsPaneModelNode* BRAlbumsPaneModel::nodeForIndex(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return mRootNode;
    return static_cast<BRAlbumsPaneModelNode*>(index.internalPointer());
}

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
    for (BRAlbumsPaneModelNode* node : mRootNode->children())
        if (IAlbumPublish* p = node->publishInterface()) p->setPublished(false);
}

#include "moc_bralbumspanemodel.cpp"
