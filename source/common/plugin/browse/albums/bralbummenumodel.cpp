/*
 * Copies the albums handed over by a replaceable source into plain facts, grows a tree of menu
 * nodes from them and serves that tree through Qt's item-model calls. Only rebuild changes the
 * tree: it runs once from the constructor and again on request, and discards every node, so an
 * index taken before it must not be used after it. An index carries a raw Node pointer, which
 * nodeFor turns back into the node; the root has no index and stands behind the invalid one.
 */
#include "bralbummenumodel.h"

#include <QMap>

#include <algorithm>

#include "brutils.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXNaturalString.h"

namespace {

// Once the albums are released, rebuild works on these copies alone, and an album's position in
// the facts list serves as its number in byKey, byGuid, top, kids and the work queue.
struct AlbumFacts {
    VXExploreKey key;
    QString guid;
    QString name;
    QString parentGuid;
    bool inAlbum = false; // a member of another album
    QList<VXExploreKey> children;
};

} // namespace

BRAlbumMenuModel::BRAlbumMenuModel(QObject* parent)
    : BRAlbumMenuModel(
          [](std::vector<VXExploreAlbum*>* albums) { return BRUtils::getAllAlbumsSorted(albums); }, parent) {}

BRAlbumMenuModel::BRAlbumMenuModel(AlbumSource source, QObject* parent)
    : QAbstractItemModel(parent), mSource(std::move(source)) {
    rebuild();
}

BRAlbumMenuModel::~BRAlbumMenuModel() = default;

void BRAlbumMenuModel::rebuild() {
    beginResetModel();
    mRoot.children.clear();
    std::vector<VXExploreAlbum*> albums;
    const VXResult err = mSource ? mSource(&albums) : kVXErrNotFound;
    // The facts are read once, each under its album's lock; the albums go
    // back at once (the tree keeps names and keys only).
    QList<AlbumFacts> facts;
    QMap<VXExploreKey, int> byKey;
    QHash<QString, int> byGuid;
    // The loop runs even when the fetch failed, because an album that was handed over still
    // carries a reference to give back; the error only keeps it out of the facts.
    for (VXExploreAlbum* album : albums) {
        if (!album) continue;
        if (!err && album->type() == kVXExploreItemStaticAlbum && !album->deleted()) {
            AlbumFacts f;
            {
                VXExploreItemLocker lock(album);
                f.key = album->key();
                f.guid = album->guid();
                f.name = album->name();
                f.parentGuid = album->parentGuid();
                f.inAlbum = !album->albumMembership().isEmpty() || !f.parentGuid.isEmpty();
                f.children = album->getChildren();
            }
            // The first album with a key wins. A second one would shift nothing but would stand
            // twice in the menu.
            if (!byKey.contains(f.key)) {
                byKey.insert(f.key, facts.size());
                byGuid.insert(f.guid, facts.size());
                facts.append(f);
            }
        }
        album->Release();
    }
    // An album names its parent; the parent's own child list may not list
    // it (a copy read without its members).
    for (int i = 0; i < facts.size(); ++i) {
        // An unknown parent gives -1 and an album that names itself as parent is passed over, so
        // neither adds a child.
        const int p = byGuid.value(facts[i].parentGuid, -1);
        if (p >= 0 && p != i && !facts[p].children.contains(facts[i].key))
            facts[p].children.append(facts[i].key);
    }
    auto byName = [&facts](int a, int b) {
        return NaturalStringCompare(facts[a].name, facts[b].name, Qt::CaseInsensitive) < 0;
    };
    QList<int> top;
    for (int i = 0; i < facts.size(); ++i) {
        // In an album that is not one of the catalog's: shown at the top
        // level rather than nowhere.
        const bool parentKnown = byGuid.contains(facts[i].parentGuid) || facts[i].parentGuid.isEmpty();
        // An album with memberships but no parent GUID stays off the top level; it appears only
        // where another album's child list names it.
        if (!facts[i].inAlbum || (!facts[i].parentGuid.isEmpty() && !parentKnown)) top.append(i);
    }
    std::stable_sort(top.begin(), top.end(), byName);

    // Breadth first from the top level. An album's own sub-tree is shown
    // under every place it is reached, but never inside itself.
    struct Work {
        Node* node;
        int album;
    };
    QList<Work> queue;
    for (int i : top) {
        auto node = std::make_unique<Node>();
        node->key = facts[i].key;
        node->name = facts[i].name;
        node->parent = &mRoot;
        node->row = int(mRoot.children.size());
        // The queue keeps the raw pointer. Each node has its own heap allocation, so the pointer
        // holds while the children vector grows.
        queue.append({node.get(), i});
        mRoot.children.push_back(std::move(node));
    }
    for (int w = 0; w < queue.size(); ++w) {
        // Taken by value, since the appends below may move the queue's storage.
        const Work work = queue[w];
        QList<int> kids;
        for (const VXExploreKey& k : facts[work.album].children) {
            // Album keys carry the album's GUID as their text.
            const int c = byKey.value(k, byGuid.value(k.value(), -1));
            // Two keys can lead to the same album, one by key and one by GUID; it gets one row
            // under this parent.
            if (c >= 0 && !kids.contains(c)) kids.append(c);
        }
        std::stable_sort(kids.begin(), kids.end(), byName);
        for (int c : kids) {
            bool cycle = false;
            // Compares the candidate with the parent and everything above it. If A holds B and B
            // holds A, the branch A, B stops there, which also keeps the queue finite.
            for (Node* p = work.node; p && p != &mRoot && !cycle; p = p->parent)
                cycle = p->key == facts[c].key;
            if (cycle) continue;
            auto node = std::make_unique<Node>();
            node->key = facts[c].key;
            node->name = facts[c].name;
            node->parent = work.node;
            node->row = int(work.node->children.size());
            queue.append({node.get(), c});
            work.node->children.push_back(std::move(node));
        }
    }
    endResetModel();
}

// An invalid or foreign index means the root, so rowCount and index answer for the top level
// without a case of their own.
BRAlbumMenuModel::Node* BRAlbumMenuModel::nodeFor(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return const_cast<Node*>(&mRoot);
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex BRAlbumMenuModel::index(int row, int column, const QModelIndex& parent) const {
    // hasIndex checks row and column against rowCount and columnCount, which keeps the vector
    // access below in range.
    if (!hasIndex(row, column, parent)) return QModelIndex();
    Node* p = nodeFor(parent);
    return createIndex(row, column, p->children[size_t(row)].get());
}

QModelIndex BRAlbumMenuModel::parent(const QModelIndex& index) const {
    if (!index.isValid()) return QModelIndex();
    Node* p = nodeFor(index)->parent;
    if (!p || p == &mRoot) return QModelIndex();
    return createIndex(p->row, 0, p);
}

int BRAlbumMenuModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    return int(nodeFor(parent)->children.size());
}

int BRAlbumMenuModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant BRAlbumMenuModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return QVariant();
    return nodeFor(index)->name;
}

VXExploreKey BRAlbumMenuModel::keyForIndex(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return VXExploreKey();
    return nodeFor(index)->key;
}

// Searches level by level, so an album shown in several places is found at its shallowest one.
QModelIndex BRAlbumMenuModel::indexForKey(const VXExploreKey& key) const {
    QList<const Node*> queue{&mRoot};
    for (int i = 0; i < queue.size(); ++i) {
        for (const auto& child : queue[i]->children) {
            if (child->key == key) return createIndex(child->row, 0, child.get());
            queue.append(child.get());
        }
    }
    return QModelIndex();
}

#include "moc_bralbummenumodel.cpp"
