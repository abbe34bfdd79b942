/*
 * Presents the module framework's asset nodes to Qt views, as a tree of kinds with their
 * categories and as a flat list of one category's children. Tree indexes carry a plain node
 * pointer, which nodeOf turns back, so an index is good only while its node lives. With a view
 * attached, nodes must be added or removed between the matching begin and end calls, or the view
 * keeps stale rows. In the list model setCategory only swaps the category; loadItems then reads
 * its items. Each model holds one reference to its top node and gives it back when destroyed.
 */
#include "sxassetmodels.h"

#include <QFileIconProvider>
#include <QIcon>

#include "vx/moduleframework/KMFAssetTree.h"

namespace {

// The standard support type of colour tables: their items show no picture.
constexpr int32_t kLutStandardType = 20;

} // namespace

// --- SXAssetModel ------------------------------------------------------------

SXAssetModel::SXAssetModel(QObject* parent)
    : QAbstractItemModel(parent),
      mRoot(new KMFAssetCategory(KMFAssetPath(), QStringLiteral("Root"), kKMFAssetTypeRoot)) {}

SXAssetModel::~SXAssetModel() {
    mRoot->Release();
}

// The cast is right only for indexes of this model, which are made from KMFAssetBase pointers; an
// index of another model must not be passed in.
KMFAssetBase* SXAssetModel::nodeOf(const QModelIndex& index) const {
    if (!index.isValid()) return mRoot;
    return static_cast<KMFAssetBase*>(index.internalPointer());
}

QModelIndex SXAssetModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent)) return QModelIndex();
    KMFAssetBase* child = nodeOf(parent)->childAtIndex(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex SXAssetModel::parent(const QModelIndex& index) const {
    if (!index.isValid()) return QModelIndex();
    KMFAssetBase* up = nodeOf(index)->parent();
    // Kinds are the top rows, so their parent is the invalid index; an index for the root itself
    // would add a level to the tree.
    if (!up || up == mRoot) return QModelIndex();
    KMFAssetBase* grand = up->parent();
    // The index has to carry the parent's row among its own siblings, not the row of the node
    // asked about.
    const int row = grand ? grand->indexOfChild(up) : -1;
    return row < 0 ? QModelIndex() : createIndex(row, 0, up);
}

int SXAssetModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    return nodeOf(parent)->numChildren();
}

int SXAssetModel::columnCount(const QModelIndex&) const {
    return 1;
}

QIcon SXAssetModel::folderIcon() {
    const QIcon folder = QFileIconProvider().icon(QFileIconProvider::Folder);
    QIcon icon = folder;
    // A selected category shows the same folder as an unselected one.
    for (const QSize& size : folder.availableSizes(QIcon::Normal, QIcon::Off))
        icon.addPixmap(folder.pixmap(size, QIcon::Normal, QIcon::Off), QIcon::Selected, QIcon::Off);
    return icon;
}

QVariant SXAssetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return nodeOf(index)->displayName();
    case Qt::DecorationRole:
        return folderIcon();
    default:
        return QVariant();
    }
}

Qt::ItemFlags SXAssetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant SXAssetModel::headerData(int, Qt::Orientation, int) const {
    return QVariant();
}

bool SXAssetModel::insertRows(int, int, const QModelIndex&) {
    return false;
}

bool SXAssetModel::removeRows(int row, int count, const QModelIndex& parent) {
    KMFAssetBase* node = nodeOf(parent);
    // The whole range is checked before anything is announced, so a refusal leaves no
    // beginRemoveRows without its end.
    if (parent.column() > 0 || count <= 0 || row < 0 || row + count > node->numChildren()) return false;
    beginRemoveRows(parent, row, row + count - 1);
    // Each removal moves the next child up into the same place: row 2 with count 3 announces rows
    // 2 to 4 and removes at row 2 three times.
    for (int i = 0; i < count; ++i)
        node->removeChildAtIndex(row);
    endRemoveRows();
    return true;
}

QModelIndex SXAssetModel::addCategory(const QString& kindName, const QString& categoryName) {
    const int kindRow = mRoot->indexOfChildWithName(kindName);
    KMFAssetBase* kind = mRoot->childAtIndex(kindRow);
    if (!kind) return QModelIndex();
    KMFAssetPath path = kind->assetPath();
    path.setCategory(categoryName);
    auto* category = new KMFAssetCategory(path, categoryName);
    const QModelIndex kindIndex = createIndex(kindRow, 0, kind);
    // The new node goes last whatever its name: under a kind with three categories it is announced
    // and added as row 3. A category of the same name is not looked for; categoryIndex does that.
    const int row = kind->numChildren();
    beginInsertRows(kindIndex, row, row);
    kind->addChild(category);
    endInsertRows();
    // Gives back the reference held since new; from here on the tree keeps the node.
    category->Release();
    return createIndex(row, 0, kind->childAtIndex(row));
}

QModelIndex SXAssetModel::categoryIndex(const QString& kindName, const QString& categoryName) const {
    KMFAssetBase* kind = mRoot->childWithName(kindName);
    if (!kind) return QModelIndex();
    const int row = kind->indexOfChildWithName(categoryName);
    KMFAssetBase* category = kind->childAtIndex(row);
    return category ? createIndex(row, 0, category) : QModelIndex();
}

// Does no range check, unlike index(): the row must be below the parent's number of children.
QModelIndex SXAssetModel::childIndex(int row, const QModelIndex& parent) const {
    return createIndex(row, 0, nodeOf(parent)->childAtIndex(row));
}

bool SXAssetModel::isKindNode(const KMFAssetBase* node) const {
    return node && node->parent() == mRoot;
}

KMFAssetBase* SXAssetModel::kindNodeOf(KMFAssetBase* node) const {
    if (!node) return nullptr;
    return isKindNode(node) ? node : node->parent();
}

// --- SXAssetItemModel --------------------------------------------------------

SXAssetItemModel::SXAssetItemModel(QObject* parent)
    : QAbstractListModel(parent), mCategory(new KMFAssetCategory) {}

SXAssetItemModel::~SXAssetItemModel() {
    mCategory->Release();
}

// mCategory is never null, as the model starts with an empty category and setCategory refuses
// null, so a list not yet filled just has no rows.
int SXAssetItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : mCategory->numChildren();
}

QVariant SXAssetItemModel::data(const QModelIndex& index, int role) const {
    KMFAssetBase* child = index.isValid() ? mCategory->childAtIndex(index.row()) : nullptr;
    if (!child) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return child->displayName();
    case Qt::DecorationRole: {
        if (child->assetPath().standardType() == kLutStandardType) return QIcon();
        auto* item = dynamic_cast<KMFAssetItem*>(child);
        return item ? item->icon() : QIcon();
    }
    default:
        return QVariant();
    }
}

void SXAssetItemModel::setCategory(KMFAssetCategory* category) {
    // Setting the category already shown does not even reset the model; loadItems is the way to
    // read it again.
    if (!category || category == mCategory) return;
    beginResetModel();
    // Taken before the old reference is given back, so the new category stays alive even if the
    // old one was what kept it.
    category->AddRef();
    mCategory->Release();
    mCategory = category;
    endResetModel();
}

// The reset makes attached views drop their selection and current row, so callers that need these
// must note them first.
void SXAssetItemModel::loadItems() {
    beginResetModel();
    mCategory->loadItems();
    endResetModel();
}

KMFAssetBase* SXAssetItemModel::itemAt(int row) const {
    return mCategory->childAtIndex(row);
}

void SXAssetItemModel::removeItems(const QList<KMFAssetBase*>& items) {
    // Announced as a reset: a view attached to the model never holds rows
    // that are gone.
    beginResetModel();
    for (KMFAssetBase* item : items) {
        // Looked up afresh for each item, because every removal shifts the rows behind it.
        const int row = mCategory->indexOfChild(item);
        if (row >= 0) mCategory->removeChildAtIndex(row);
    }
    endResetModel();
}

#include "moc_sxassetmodels.cpp"
