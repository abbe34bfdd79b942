#pragma once
// The albums tree as a one-column item model: the catalog's static albums,
// each album that sits in no other album at the top level and its
// sub-albums below it, in natural name order. The albums pane fills it
// (rebuildAlbums) and keeps it in step with the catalog's change messages
// through the change operations; the model never listens to the catalog on
// its own and never writes album data.
//
// The tree and every model signal belong to the GUI thread. Two lookups
// (nodeForKey, nodeForGuid) take the read lock over the guid map and may be
// called from any thread; they hand out nodes with a reference added.
//
// Date and smart albums are shown by another pane over the same classes:
// createNode answers 1005 for them until that pane's build exists.

#include <QAbstractItemModel>
#include <QIcon>
#include <QMap>
#include <QReadWriteLock>
#include <QSet>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXExploreServiceChange.h"

class BRAlbumsPaneModelNode;
class VXExploreBaseItem;
class VXExploreService;
class QMimeData;

class BRAlbumsPaneModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit BRAlbumsPaneModel(QObject* parent = nullptr);
    ~BRAlbumsPaneModel() override;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    bool insertRows(int, int, const QModelIndex&) override { return false; }

    // --- Building (each replaces the whole tree inside a model reset)
    // Reads every static album of the catalog into nodes. A failed read
    // leaves the empty root and answers the code.
    VXResult rebuildAlbums();
    VXResult reload() { return rebuildAlbums(); }
    // Brings parent-child relations in line with the catalog without a
    // reset (albums new to the catalog are addAlbum's work).
    VXResult syncStaticAlbumTree();
    VXResult mergeStaticAlbumTree() { return syncStaticAlbumTree(); }
    bool isPopulated() const { return mPopulated; }

    // --- Changes (GUI thread)
    // Reads the album and inserts it under its parent album; 0 and nothing
    // done when a node holds it already or before the first build.
    VXResult addAlbum(const VXExploreKey& key);
    // Takes the album's node and the nodes below it out; always 0.
    VXResult removeAlbum(const VXExploreKey& key);
    // Applies a catalog change of an album (name, publish state,
    // membership, parent); 1016 when no node holds it (unless it was just
    // published, which reads and shows it).
    VXResult updateAlbum(const QString& guid, const VXExploreServiceChange& change);
    // Re-parents a node; 1016 (nothing moved) when a node is missing. An
    // empty toKey is the top level.
    VXResult moveAlbum(const VXExploreKey& albumKey, const VXExploreKey& fromKey, const VXExploreKey& toKey);
    void endUpdate() {}

    // --- Lookups
    BRAlbumsPaneModelNode* nodeForKey(const VXExploreKey& key) const; // reference added
    BRAlbumsPaneModelNode* nodeForGuid(const QString& guid) const;    // reference added
    bool hasNodeForKey(const VXExploreKey& key) const;
    bool containsKey(const VXExploreKey& key) const { return hasNodeForKey(key); }
    BRAlbumsPaneModelNode* nodeForIndex(const QModelIndex& index) const; // no reference
    VXExploreBaseItem* itemForIndex(const QModelIndex& index) const;     // reference added
    QModelIndex indexForAlbumKey(const VXExploreKey& key) const;
    QModelIndex indexForNode(const BRAlbumsPaneModelNode* node) const;
    QString guidForIndex(const QModelIndex& index) const;
    bool isTopLevelAlbum(const VXExploreKey& key) const;
    void allNodeIndexes(QList<QModelIndex>& list);
    BRAlbumsPaneModelNode* rootNode() const { return mRootNode; }
    int nodeCount() const;

    // --- Publish state of a row
    void refreshIndex(const QModelIndex& index);
    void startPublishAnimation(const QModelIndex& index);
    void stopPublishAnimation(const QModelIndex& index);
    void setSyncing(const QModelIndex& index, bool on);
    void clearPublishStates();

    QIcon albumIcon() const { return mAlbumIcon; }
    QIcon smartAlbumIcon() const { return mSmartAlbumIcon; }

    // A node for an album item under a parent (not added, not registered;
    // one reference for the caller); null with 1005 logged for anything
    // this pane does not show.
    BRAlbumsPaneModelNode* createNode(BRAlbumsPaneModelNode* parent, VXExploreBaseItem* item);

private:
    friend class BRAlbumsPaneModelNode;
    void registerNode(BRAlbumsPaneModelNode* node);
    void unregisterNode(BRAlbumsPaneModelNode* node);
    void unregisterSubtree(BRAlbumsPaneModelNode* node);
    void releaseTree();
    VXResult loadAlbums();
    // Row signals for the nodes.
    void nodeBeginInsert(BRAlbumsPaneModelNode* parent, int row);
    void nodeEndInsert() { endInsertRows(); }
    void nodeBeginRemove(BRAlbumsPaneModelNode* parent, int row);
    void nodeEndRemove() { endRemoveRows(); }
    bool nodeBeginMove(BRAlbumsPaneModelNode* parent, int from, int to);
    void nodeEndMove() { endMoveRows(); }

    BRAlbumsPaneModelNode* mRootNode = nullptr;
    VXExploreService* mExploreService = nullptr;
    QIcon mAlbumIcon;
    QIcon mSmartAlbumIcon;
    mutable QReadWriteLock mLock;
    QMap<QString, BRAlbumsPaneModelNode*> mNodesByGuid; // one reference per node
    bool mPopulated = false;
};
