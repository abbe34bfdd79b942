#pragma once
// Every catalogued folder of the catalog as a tree, read in one pass by
// reload (breadth first, inside one model reset) and not following the
// catalog afterwards: the catalog roots at the top, each folder's
// sub-folders below it in natural name order. The add-to-catalog dialog
// shows it and asks it to turn rows into paths and back. GUI thread.

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QMutex>

#include <memory>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class BRCatalogFolderTreeModel;
class VXExploreFolder;
class VXExploreService;

// One folder of the tree (the invisible root has none). Children are kept
// sorted by name in natural order.
class BRCatalogFolderTreeNode {
public:
    BRCatalogFolderTreeNode(BRCatalogFolderTreeModel* model, BRCatalogFolderTreeNode* parent);
    ~BRCatalogFolderTreeNode();
    BRCatalogFolderTreeNode(const BRCatalogFolderTreeNode&) = delete;
    BRCatalogFolderTreeNode& operator=(const BRCatalogFolderTreeNode&) = delete;

    void setFolder(VXExploreFolder* folder); // retained
    VXExploreFolder* folder() const { return mFolder; }
    BRCatalogFolderTreeNode* parent() const { return mParent; }
    // Inserts at its place in name order and announces the row.
    void addChild(const std::shared_ptr<BRCatalogFolderTreeNode>& child);
    void removeChild(BRCatalogFolderTreeNode* child);
    BRCatalogFolderTreeNode* child(int row) const;
    int childCount() const { return int(mChildren.size()); }
    int rowOfChild(const BRCatalogFolderTreeNode* node) const;
    int row() const;

    VXExploreKey key() const;
    QString name() const;
    VXQtPath path() const;
    bool isCatalogRoot() const;
    QVariant data(int role) const;
    Qt::ItemFlags flags() const;

private:
    VXExploreFolder* mFolder = nullptr;
    BRCatalogFolderTreeModel* mModel;
    BRCatalogFolderTreeNode* mParent;
    QIcon mIcon;
    QList<std::shared_ptr<BRCatalogFolderTreeNode>> mChildren;
};

class BRCatalogFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { kChildCountRole = Qt::UserRole + 14, kCatalogRootRole = Qt::UserRole + 15 };

    explicit BRCatalogFolderTreeModel(QObject* parent = nullptr);
    ~BRCatalogFolderTreeModel() override;

    // Rebuilds the tree; 0, or the catalog's code (the top level then holds
    // what was read before the failure; a sub-folder that cannot be read is
    // left out and its code answered). The reset always ends.
    VXResult reload();

    BRCatalogFolderTreeNode* nodeForIndex(const QModelIndex& index) const;
    VXQtPath pathForIndex(const QModelIndex& index) const;
    // The registered node of that path (the last in key order when a folder
    // stands twice); invalid when none.
    QModelIndex indexForPath(const VXQtPath& path) const;
    QModelIndex indexForNode(const BRCatalogFolderTreeNode* node) const;
    void registerNode(const std::shared_ptr<BRCatalogFolderTreeNode>& node);
    void unregisterNode(const BRCatalogFolderTreeNode* node);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    const QIcon& catalogIcon() const { return mCatalogIcon; }
    const QIcon& folderIcon() const { return mFolderIcon; }

private:
    friend class BRCatalogFolderTreeNode;
    VXResult loadTopLevel(QList<std::shared_ptr<BRCatalogFolderTreeNode>>* queue);

    VXExploreService* mCatalog = nullptr; // retained
    std::shared_ptr<BRCatalogFolderTreeNode> mRoot;
    QMap<VXExploreKey, std::shared_ptr<BRCatalogFolderTreeNode>> mRegistry;
    mutable QMutex mRegistryMutex;
    QIcon mCatalogIcon;
    QIcon mFolderIcon;
    bool mResetting = false;
};
