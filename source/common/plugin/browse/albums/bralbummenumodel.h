#pragma once
// The catalog's static albums as the tree a cascading menu needs: the top
// level holds the albums that sit in no other album, each album's rows are
// the albums it holds, every level in natural name order (case ignored).
// The browse controller owns one and rebuilds it each time it enables the
// "Add to Album" submenu; the model does not follow the catalog by itself.
//
// An album reached under two albums stands under both: each shown place is
// a node of its own, so index, parent and row agree for every one. Child
// keys that name no album, and albums reachable only through a cycle of
// memberships, are not shown. A failed fetch leaves the model empty.
//
// GUI thread only.

#include <QAbstractItemModel>
#include <QHash>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class VXExploreAlbum;

class BRAlbumMenuModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // Every album by name, one reference each for the caller (the shared
    // catalog's by default).
    using AlbumSource = std::function<VXResult(std::vector<VXExploreAlbum*>* albums)>;

    explicit BRAlbumMenuModel(QObject* parent = nullptr);
    BRAlbumMenuModel(AlbumSource source, QObject* parent);
    ~BRAlbumMenuModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The album's key at a valid index; an empty key otherwise.
    VXExploreKey keyForIndex(const QModelIndex& index) const;
    // The index of the album's first shown place (invalid when not shown).
    QModelIndex indexForKey(const VXExploreKey& key) const;

public slots:
    // Reads every album again and rebuilds the tree inside one reset.
    void rebuild();

private:
    struct Node {
        VXExploreKey key;
        QString name;
        Node* parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Node>> children;
    };
    Node* nodeFor(const QModelIndex& index) const;

    AlbumSource mSource;
    Node mRoot;
};
