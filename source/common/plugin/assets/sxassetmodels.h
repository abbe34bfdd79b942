#pragma once
// The item models of the extras tabs. SXAssetModel is the category tree of
// a tab: under an invisible root, one node per kind (made by the caller from
// the kind's KMFAssetPath), under each its categories. SXAssetItemModel is
// the flat list of the extras in one category. Both show the module
// framework's asset trees as they are and keep no copy of names or files.
// GUI thread only.

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <QList>

class KMFAssetBase;
class KMFAssetCategory;
class KMFAssetItem;

class SXAssetModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit SXAssetModel(QObject* parent = nullptr);
    ~SXAssetModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Rows are added through addCategory only.
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // Rows out of range are refused (false, nothing changed).
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // The invisible root; kind nodes are added to it with addChild.
    KMFAssetCategory* root() const { return mRoot; }
    // Adds a category node under the kind node of that name (nothing is
    // made on disk) and answers its index; invalid when there is no such
    // kind node.
    QModelIndex addCategory(const QString& kindName, const QString& categoryName);
    // The named category under the named kind node; invalid when absent.
    QModelIndex categoryIndex(const QString& kindName, const QString& categoryName) const;
    // An index of column 0 for the parent node's child at the row.
    QModelIndex childIndex(int row, const QModelIndex& parent) const;
    bool isKindNode(const KMFAssetBase* node) const;
    KMFAssetBase* kindNodeOf(KMFAssetBase* node) const;
    // The node an index stands for (the root for the invalid index).
    KMFAssetBase* nodeOf(const QModelIndex& index) const;

    // The platform's folder icon, showing the same picture when selected.
    static QIcon folderIcon();

private:
    KMFAssetCategory* mRoot;
};

class SXAssetItemModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit SXAssetItemModel(QObject* parent = nullptr);
    ~SXAssetItemModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Keeps one reference to the category, giving back the old one. Null
    // is refused.
    void setCategory(KMFAssetCategory* category);
    KMFAssetCategory* category() const { return mCategory; }
    // Reads the category's items from disk.
    void loadItems();
    // The category's child at the row, or null.
    KMFAssetBase* itemAt(int row) const;
    // Removes the given items from the category; items it does not hold
    // are skipped. Announced as a reset of the model.
    void removeItems(const QList<KMFAssetBase*>& items);

private:
    KMFAssetCategory* mCategory;
};
