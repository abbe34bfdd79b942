/*
 * Serves the folders pane's tree to Qt's views: an index carries a node pointer, and an invalid
 * index stands for the hidden root. Rows change chiefly through scan results, which the scan
 * thread queues and a timer applies, through catalog messages, and through volume events that
 * refresh the sources. Disk changes in watched folders become new scan requests and so join the
 * first route. Cataloguing progress sits in mutex-guarded tables that the type flags read.
 * activate() starts the thread and the listener and deactivate() stops them again.
 */
#include "brfolderspanemodel.h"

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <atomic>

#include "brfolderspanelog.h"
#include "brfolderspanemodelhiddenroot.h"
#include "brfolderspanemodelnode.h"
#include "brfolderspanescanthread.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/os/VXVolumes.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Set by the latest constructor and cleared by a destructor only while it still names the object
// being destroyed. It is null before the first model exists and after the current one is gone.
std::atomic<BRFoldersPaneModel*> gCurrentModel{nullptr};

// The drag format that carries catalog keys between the panes and grids.

bool under(const QString& path, const QString& folder) {
    return VXQtPathUtils::isPathInsideFolder(path, folder);
}

// Works on the cleaned text, so a trailing slash makes no difference: "/a/b/" gives "/a" and "/a"
// gives "/". The root itself, an empty path and a bare name without a slash have no parent and
// give an empty path, which callers must test for.
VXQtPath parentFolder(const VXQtPath& path) {
    const QString clean = QDir::cleanPath(path.toString());
    const int slash = clean.lastIndexOf('/');
    if (slash < 0 || clean == QLatin1String("/")) return VXQtPath();
    return VXQtPath(slash == 0 ? QStringLiteral("/") : clean.left(slash), true);
}

} // namespace

// Told by the catalog, on its mount-table thread, of volumes that come or go.
class BRFoldersPaneModelVolumeListener : public IVXExploreDataSourceOnlineListener {
public:
    // The timer is borrowed. It is a member of the model, and the model deletes this listener in
    // its destructor body, before its members are destroyed.
    explicit BRFoldersPaneModelVolumeListener(QTimer* timer) : mTimer(timer) {}
    void dataSourceOnline(const VXQtPath&) override { poke(); }
    void dataSourceOffline(const VXQtPath&) override { poke(); }

private:
    // A QTimer may only be started from the thread it lives in, so the call is queued to that
    // thread instead of being made here. Each call restarts the timer, which merges a burst of
    // volume events into one refresh.
    void poke() { QMetaObject::invokeMethod(mTimer, "start", Qt::QueuedConnection); }
    QTimer* mTimer;
};

void BRFoldersPaneModelObserver::dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                                           const VXExploreDSClientInfo& client) {
    // The pointer is null once the model's destructor has called clearModel(), and a late
    // notification is then dropped.
    if (mModel) mModel->dataSourceChangedCallback(results, client);
}

BRFoldersPaneModel* BRFoldersPaneModel::currentModel() {
    return gCurrentModel.load();
}

BRFoldersPaneModel::BRFoldersPaneModel(KMFHost* host, QObject* parent)
    : QAbstractItemModel(parent), mHost(host) {
    // Stored before the hidden root is built, so node code that asks for the current model during
    // construction already finds this one. A second model replaces the first as the current one.
    gCurrentModel.store(this);
    mHiddenRoot = new BRFoldersPaneModelHiddenRoot();
    mScanThread = new BRFoldersPaneScanThread(this);
    mScanThread->setClient(this);
    mObserver = new BRFoldersPaneModelObserver(this);
    // This timer repeats: once started by a finished scan it ticks each second until deactivate()
    // stops it, so results held back on one tick are picked up on a later one.
    mResultsTimer.setInterval(1000);
    mVolumesTimer.setInterval(1000);
    // Single shot and restarted by each event, so the refresh comes one second after the last of
    // them: events at 0, 0.4 and 0.9 seconds cause one refresh at about 1.9 seconds.
    mVolumesTimer.setSingleShot(true);
    // The sources are refreshed first because rootChanged(0) emits at once, and its receivers
    // should find the new top level in place.
    connect(&mVolumesTimer, &QTimer::timeout, this, [this] {
        refreshSources();
        rootChanged(0);
    });
    mVolumeListener = new BRFoldersPaneModelVolumeListener(&mVolumesTimer);
    connect(&mResultsTimer, &QTimer::timeout, this, &BRFoldersPaneModel::onProcessResultsTimer);
    // Kept as a callable so that the timer handler need not know the progress manager. Without a
    // manager it answers false, and scan results are then applied as they come.
    mProgressRunning = [] {
        TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
        return progress && progress->progressRunning();
    };
}

// The order matters. Listeners, watches and the scan thread go first, because they call back into
// the model or hold a pointer to it; the tree is deleted last, when nothing is left to ask for its
// nodes.
BRFoldersPaneModel::~BRFoldersPaneModel() {
    if (mActive) deactivate();
    stopWatchingAll();
    // The observer's link to the model is cut before the observer is deleted, so a callback that
    // still reaches it finds no model.
    mObserver->clearModel();
    delete mObserver;
    delete mVolumeListener;
    mScanThread->stop();
    delete mScanThread;
    mScanThread = nullptr;
    // Nodes ask for the current model while they go; it must not be this one
    // answering with a half-destroyed tree.
    BRFoldersPaneModelHiddenRoot* root = mHiddenRoot;
    mHiddenRoot = nullptr;
    BRFoldersPaneModel* self = this;
    // The exchange succeeds only if this object is still the current model. When a newer model has
    // been constructed meanwhile, its pointer stays in place.
    gCurrentModel.compare_exchange_strong(self, nullptr);
    delete root;
}

// --- Item model -------------------------------------------------------------

QModelIndex BRFoldersPaneModel::index(int row, int column, const QModelIndex& parent) const {
    BRFP_TRACE(2, QStringLiteral("BRFoldersPaneModel::index"));
    BRFoldersPaneModelNode* node = nodeFromIndex(parent);
    // The bounds are checked against childCount(), the children already loaded, and not against
    // countChildren(), which may start loading. Asking for an index therefore leaves the tree as
    // it is, and a row not loaded yet gives an invalid index.
    if (!node || row < 0 || row >= node->childCount() || column < 0 || column >= columnCount(parent))
        return QModelIndex();
    BRFoldersPaneModelNode* child = node->childAtIndex(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

// A view may still hold an index to a node that has been taken out, so the removed set is
// consulted before the node's own parent pointer is read. Children of the hidden root get an
// invalid parent, which is how Qt marks top-level rows.
QModelIndex BRFoldersPaneModel::parent(const QModelIndex& index) const {
    BRFP_TRACE(2, QStringLiteral("BRFoldersPaneModel::parent"));
    if (!index.isValid()) return QModelIndex();
    BRFoldersPaneModelNode* node = nodeFromIndex(index);
    if (!node || isRemovedNode(node)) return QModelIndex();
    BRFoldersPaneModelNode* p = node->parent();
    if (!p || p == mHiddenRoot || !p->parent()) return QModelIndex();
    // An index holds the row of the node it names, so the parent's row has to be searched for in
    // the grandparent's list. The cost grows with the number of siblings.
    const int row = p->parent()->children().indexOf(p);
    return row < 0 ? QModelIndex() : createIndex(row, 0, p);
}

// countChildren() can do more than count: for a followed folder it may bring in rows from the
// catalog. Code that merely walks the tree uses childCount() or children() instead. Only column 0
// has children, as Qt's tree views expect.
int BRFoldersPaneModel::rowCount(const QModelIndex& parent) const {
    BRFP_TRACE(3, QStringLiteral("BRFoldersPaneModel::rowCount"));
    if (parent.column() > 0) return 0;
    BRFoldersPaneModelNode* node = nodeFromIndex(parent);
    return node ? node->countChildren() : 0;
}

int BRFoldersPaneModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool BRFoldersPaneModel::hasChildren(const QModelIndex& parent) const {
    if (parent.column() > 0) return false;
    BRFoldersPaneModelNode* node = nodeFromIndex(parent);
    return node && node->hasChildren();
}

// The roles fall into three groups: texts and icon from the node, states that only local nodes
// have, and values computed from the index. For a node that is not local, the cataloguing and
// activity roles answer false instead of an empty variant, so a delegate can read them as plain
// booleans.
QVariant BRFoldersPaneModel::data(const QModelIndex& index, int role) const {
    BRFP_TRACE(2, QStringLiteral("BRFoldersPaneModel::data"));
    if (!index.isValid()) return QVariant();
    BRFoldersPaneModelNode* node = nodeFromIndex(index);
    BRFoldersPaneModelLocalNode* local = node ? node->asLocalNode() : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        return node ? QVariant(node->displayName()) : QVariant();
    case Qt::DecorationRole:
        return node ? QVariant(node->icon()) : QVariant();
    case Qt::ToolTipRole:
        return node ? QVariant(node->toolTip()) : QVariant();
    case kRoleNodeType:
        return QVariant(static_cast<uint>(nodeTypeFlags(index)));
    case kRoleCataloging:
        return QVariant(local ? local->isCataloging() : false);
    case kRoleActivity:
        return QVariant(local ? local->activityRunning() : false);
    case kRoleBadge:
        return QVariant(badgeState(index));
    case kRoleBadgeToolTip:
        return QVariant(QString());
    case kRoleBadgeClickable:
        return QVariant(badgeClickable(index));
    case kRoleBadgeValue:
        return QVariant(0);
    case kRoleDisplayColor:
        return QVariant(node ? node->displayColor() : QString());
    default:
        return QVariant();
    }
}

Qt::ItemFlags BRFoldersPaneModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    if (index.isValid() && index.model() != this) return f;
    // The invisible root takes drops and is nothing else: views rely on it.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    // The flags start generous and are then cut down by node type. A header loses selection, drops
    // and the enabled state; a drop target or a disabled node keeps its drops but can be neither
    // selected nor enabled.
    f |= Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    BRFoldersPaneModelNode* node = nodeFromIndex(index);
    if (!node) return f;
    if (index.isValid() && node->canDrag()) f |= Qt::ItemIsDragEnabled;
    if (node->type() == BRFoldersPaneModelNode::kTypeHeader) {
        f &= ~(Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled);
    } else if (node->type() == BRFoldersPaneModelNode::kTypeDropTarget || !node->isEnabled()) {
        f &= ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    return f;
}

QStringList BRFoldersPaneModel::mimeTypes() const {
    QStringList types = QAbstractItemModel::mimeTypes();
    types << QStringLiteral("text/uri-list") << QString::fromLatin1(TessolKeyMimeType::kTessolMimeTypeId);
    return types;
}

// Only the first index is dragged. The result is never null: without a local node that has a path,
// it is an empty QMimeData, and as Qt prescribes the caller owns it.
QMimeData* BRFoldersPaneModel::mimeData(const QModelIndexList& indexes) const {
    auto* data = new QMimeData();
    if (indexes.isEmpty()) return data;
    BRFoldersPaneModelNode* node = nodeFromIndex(indexes.first());
    BRFoldersPaneModelLocalNode* local = node ? node->asLocalNode() : nullptr;
    if (!local || local->path().isEmpty()) return data;
    data->setUrls({QUrl::fromLocalFile(local->path().toString())});
    // The key stays in its default state when there is no catalog or the folder has no catalog
    // key. The payload is written in either case, so the format is present for a folder that
    // exists only on disk, and the URL is what identifies it.
    VXExploreKey key;
    if (VXExploreService* catalog = VXExploreService::sharedInstance())
        if (!local->key().isEmpty()) catalog->keyForGuid(local->key(), &key);
    data->setData(QString::fromLatin1(TessolKeyMimeType::kTessolMimeTypeId),
                  TessolKeyMimeType::constructMimePayload({key}));
    return data;
}

// Works like index() for column 0, but leaves the range check to childAtIndex().
QModelIndex BRFoldersPaneModel::createNodeIndex(int row, const QModelIndex& parent) const {
    BRFoldersPaneModelNode* node = nodeFromIndex(parent);
    BRFoldersPaneModelNode* child = node ? node->childAtIndex(row) : nullptr;
    // A row without a child gives no index (never one without a node).
    return child ? createIndex(row, 0, child) : QModelIndex();
}

// --- Notifications ----------------------------------------------------------

bool BRFoldersPaneModel::beginInsertNode(BRFoldersPaneModelNode* parent, int first, int end) {
    BRFP_TRACE(2, QStringLiteral("BRFoldersPaneModel::beginInsertNode"));
    // True means that beginInsertRows() has been called and the caller owes the matching
    // endInsertRows(). On false nothing was announced. An invalid index is accepted for the hidden
    // root alone; for another node it means that the node is not attached to the tree.
    if (!parent || first < 0) return false;
    const QModelIndex index = indexFromNode(parent);
    if (!index.isValid() && parent != mHiddenRoot) return false;
    // The end is exclusive while Qt wants the last row inclusive: first 2 and end 5 announce rows
    // 2 to 4. A negative end stands for one row, so first 2 and end -1 announce row 2.
    const int last = end < 0 ? first : end - 1;
    beginInsertRows(index, first, last);
    return true;
}

// Called while the child is still in its parent's list, because its path is needed to drop
// progress entries and watches below it. The caller takes the node out afterwards and ends the
// removal with endRemoveRows().
void BRFoldersPaneModel::beginRemoveNode(BRFoldersPaneModelNode* parent, int row) {
    if (!parent) return;
    BRFoldersPaneModelNode* child = parent->childAtIndex(row);
    if (!child) return;
    if (BRFoldersPaneModelLocalNode* local = child->asLocalNode()) {
        takeProgressUnder(local->path());
        if (!local->path().isEmpty()) {
            // Every watch at or below the folder goes with its rows.
            const QList<VXQtPath> watched = mWatchedPaths.keys();
            // The loop runs over a copy of the keys, since removePathFromFileWatcher() takes
            // entries out of the table. A failing unwatch is logged and does not stop the removal
            // of the row.
            for (const VXQtPath& p : watched) {
                if (!under(p.toString(), local->path().toString())) continue;
                const int err = removePathFromFileWatcher(p);
                if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
            }
        }
        BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel::beginRemoveNode ") + local->path().toString());
    }
    const QModelIndex p = indexFromNode(parent);
    beginRemoveRows(p, row, row);
}

// Removed nodes are remembered by address, so that late requests and stale indexes can be
// recognised. The entry has to be forgotten again when the address may be reused, or a new node
// there would count as removed.
void BRFoldersPaneModel::recordRemovedNode(BRFoldersPaneModelNode* node) {
    if (node) mRemovedNodes.insert(node);
}

void BRFoldersPaneModel::forgetRemovedNode(BRFoldersPaneModelNode* node) {
    mRemovedNodes.erase(node);
}

// Only the address is compared and the node is not read, which is why callers ask this before they
// follow a pointer that may be stale.
bool BRFoldersPaneModel::isRemovedNode(const BRFoldersPaneModelNode* node) const {
    return mRemovedNodes.count(node) != 0;
}

void BRFoldersPaneModel::addPathToScan(BRFoldersPaneScanRequestContext* context) {
    // A request needs a path or a key, since one of them is what later finds the rows to update. A
    // request with neither is dropped without notice.
    if (!mScanThread || !context || (context->path.isEmpty() && context->keyText.isEmpty())) return;
    mScanThread->addPathToScan(context);
}

// The layout signals make views ask again for the children, and dataChanged repaints the row
// itself. The invisible root has no row, so it gets the layout signals alone.
void BRFoldersPaneModel::layoutChangedFor(const QModelIndex& index) {
    const QList<QPersistentModelIndex> list{QPersistentModelIndex(index)};
    emit layoutAboutToBeChanged(list);
    emit layoutChanged(list);
    if (index.isValid()) emit dataChanged(index, index, {});
}

// Selection, expansion and the current item are held by views as persistent indexes. Sorting moves
// nodes to other rows, so those indexes are rewritten between the two layout signals; without that
// they would point at the old rows.
void BRFoldersPaneModel::sortChildrenOf(BRFoldersPaneModelNode* node) {
    if (!node || node->childCount() < 2) return;
    const QModelIndex parentIndex = indexFromNode(node);
    const QList<QPersistentModelIndex> parents{QPersistentModelIndex(parentIndex)};
    emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes of the children follow their nodes.
    const QModelIndexList before = persistentIndexList();
    QList<BRFoldersPaneModelNode*> nodes;
    QModelIndexList moved;
    // Only indexes directly below the sorted node need a new row. Deeper ones keep theirs, because
    // a row is counted within its own parent.
    for (const QModelIndex& i : before) {
        if (i.isValid() && nodeFromIndex(i)->parent() == node) {
            moved << i;
            nodes << nodeFromIndex(i);
        }
    }
    node->sortChildren();
    // The new indexes are built in the order of the old ones, as changePersistentIndexList() pairs
    // them by position. If a child moved from row 4 to row 1, its old index with row 4 is matched
    // with a new one with row 1 and the same node.
    QModelIndexList after;
    for (int i = 0; i < moved.size(); ++i)
        after << createIndex(node->children().indexOf(nodes[i]), moved[i].column(), nodes[i]);
    changePersistentIndexList(moved, after);
    emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
}

// --- Lookups ---------------------------------------------------------------

BRFoldersPaneModelNode* BRFoldersPaneModel::nodeFromIndex(const QModelIndex& index) const {
    // This is the one place where an invalid index becomes the hidden root. Methods that must not
    // act on the root therefore test isValid() before they call it. During destruction the hidden
    // root is null, so the result may be null too.
    if (!index.isValid()) return mHiddenRoot;
    return static_cast<BRFoldersPaneModelNode*>(index.internalPointer());
}

// The hidden root has no parent and so gets an invalid index, the same answer as for a null or
// detached node. Callers that must tell these apart compare with mHiddenRoot, as beginInsertNode()
// does.
QModelIndex BRFoldersPaneModel::indexFromNode(const BRFoldersPaneModelNode* node) const {
    if (!node || !node->parent()) return QModelIndex();
    const int row = node->parent()->children().indexOf(const_cast<BRFoldersPaneModelNode*>(node));
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<BRFoldersPaneModelNode*>(node));
}

// Searches below one top-level row, following names through the children. The result is null when
// a component has no node, which may mean that the folder does not exist or that its parent's rows
// are not loaded.
BRFoldersPaneModelNode* BRFoldersPaneModel::nodeFromFullPath(const VXQtPath& path,
                                                             const QModelIndex& topLevel) const {
    if (path.isEmpty()) return nullptr;
    if (!topLevel.isValid()) {
        BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel::nodeFromFullPath.  Invalid model index"));
        return nullptr;
    }
    const QString base = QDir::cleanPath(filePath(topLevel).toString());
    const QString full = QDir::cleanPath(path.toString());
    // Whole components only: a sibling whose name merely starts like the
    // base ("/a/bc" against "/a/b") is not inside it.
    if (base.isEmpty() || !under(full, base)) return nullptr;
    // What follows the base is split into names: with base "/photos" and full path
    // "/photos/2020/May" the rest is "/2020/May" and the parts are "2020" and "May". With base "/"
    // the same split works, since empty parts are skipped. A path equal to the base leaves no
    // parts, and the top-level node itself is returned.
    const QStringList parts = full.mid(base.size()).split('/', Qt::SkipEmptyParts);
    BRFoldersPaneModelNode* node = nodeFromIndex(topLevel);
    for (const QString& part : parts) {
        if (!node) return nullptr;
        node = node->childWithName(part, 0);
    }
    return node;
}

// An empty key is refused, because nodes without a catalog entry may carry an empty key as well
// and the first of them would match.
BRFoldersPaneModelNode* BRFoldersPaneModel::nodeFromKey(const QString& key,
                                                        const QModelIndex& topLevel) const {
    if (!topLevel.isValid()) {
        BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel::nodeFromKey.  Invalid model index"));
        return nullptr;
    }
    if (key.isEmpty()) return nullptr;
    // Depth first without recursion; only loaded children are walked (a
    // count here would start loading every folder of the tree).
    std::vector<BRFoldersPaneModelNode*> stack{nodeFromIndex(topLevel)};
    while (!stack.empty()) {
        BRFoldersPaneModelNode* n = stack.back();
        stack.pop_back();
        if (!n) continue;
        if (n->key() == key) return n;
        // Children are compared before they are pushed, so a match is found one level early and
        // leaves do not reach the stack. Only children with loaded rows of their own are pushed.
        for (BRFoldersPaneModelNode* c : n->children()) {
            if (!c) continue;
            if (c->key() == key) return c;
            if (c->childCount() > 0) stack.push_back(c);
        }
    }
    return nullptr;
}

QModelIndex BRFoldersPaneModel::index(const VXQtPath& path, const QModelIndex& topLevel) const {
    BRFoldersPaneModelNode* node = nodeFromFullPath(path, topLevel);
    if (!node) {
        BRFP_TRACE(2, QStringLiteral("No index for : ") + path.toString());
        return QModelIndex();
    }
    return indexFromNode(node);
}

// One folder can show in several sections, for example as a favorite and inside a catalogued
// folder, so there may be one index for each top-level row. Rows that are not accessible are
// skipped, and a folder below them is not found.
QList<QModelIndex> BRFoldersPaneModel::indexesForPath(const VXQtPath& path) const {
    QList<QModelIndex> out;
    for (const QModelIndex& top : topLevelIndexes()) {
        BRFoldersPaneModelNode* t = nodeFromIndex(top);
        if (!top.isValid() || !t || !t->isAccessible()) continue;
        if (BRFoldersPaneModelNode* n = nodeFromFullPath(path, top)) out << indexFromNode(n);
    }
    return out;
}

QList<QModelIndex> BRFoldersPaneModel::indexesForKey(const QString& key) const {
    QList<QModelIndex> out;
    for (const QModelIndex& top : topLevelIndexes()) {
        BRFoldersPaneModelNode* t = nodeFromIndex(top);
        if (!top.isValid() || !t || !t->isAccessible()) continue;
        if (BRFoldersPaneModelNode* n = nodeFromKey(key, top)) out << indexFromNode(n);
    }
    return out;
}

// Returns the first top-level row that is the index itself or one of its ancestors. When the
// catalog is absent or shut down there are no top-level rows to test and the result is invalid.
QModelIndex BRFoldersPaneModel::topLevelIndexOf(const QModelIndex& index) const {
    for (const QModelIndex& top : topLevelIndexes())
        if (isSameOrAncestor(top, index)) return top;
    return QModelIndex();
}

// Includes equality: an index counts as its own ancestor. The internal id is the node pointer, so
// comparing ids compares nodes.
bool BRFoldersPaneModel::isSameOrAncestor(const QModelIndex& a, const QModelIndex& b) const {
    if (!a.isValid() || !b.isValid()) return false;
    if (a.internalId() == b.internalId()) return true;
    QModelIndex i = b;
    // Climbs from b until it meets a's node or runs out of parents. The final comparison also
    // takes in row and column, so an index whose row is out of date does not match.
    while (i.isValid() && i.internalId() != a.internalId())
        i = parent(i);
    return i.isValid() && i == a;
}

// Picks the copy of a folder that belongs to one section, for a caller that must stay in the
// section where the user is working. The section is decided by the type of the top-level row above
// the match, not by the matched row's own type.
QModelIndex BRFoldersPaneModel::indexForPath(const VXQtPath& path, int section) const {
    if (path.isEmpty() || section == kSectionNone) return QModelIndex();
    for (const QModelIndex& i : indexesForPath(path))
        if (sectionOfIndex(topLevelIndexOf(i)) == section) return i;
    return QModelIndex();
}

int BRFoldersPaneModel::sectionOfIndex(const QModelIndex& index) const {
    if (!index.isValid()) return kSectionNone;
    BRFoldersPaneModelNode* node = nodeFromIndex(index);
    return node ? sectionOfType(node->type()) : kSectionNone;
}

// Maps the numeric node types to sections. A type not listed, such as a header or a plain folder
// below a root, has no section; to learn the section of a deeper row, pass the type of its
// top-level row.
int BRFoldersPaneModel::sectionOfType(int type) {
    switch (type) {
    case 3:
        return kSectionCatalog;
    case 7:
        return kSectionCloud;
    case 6:
        return kSectionVolume;
    case 10:
        return kSectionNimbrelRoot;
    case 11:
        return kSectionNimbrelNode;
    case 5:
        return kSectionFavorite;
    default:
        return kSectionNone;
    }
}

// Maps back for the catalog, cloud and volume sections alone. Other sections give 0, so 0 has to
// be read as no type.
int BRFoldersPaneModel::typeOfSection(int section) {
    switch (section) {
    case kSectionCatalog:
        return 3;
    case kSectionCloud:
        return 7;
    case kSectionVolume:
        return 6;
    default:
        return 0;
    }
}

// The lookups by path, by key and by section start here. With the catalog missing or shutting down
// the list is empty, so they find nothing at that time even though the nodes still exist. Headers
// are left out because they hold no folders.
QList<QModelIndex> BRFoldersPaneModel::topLevelIndexes() const {
    QList<QModelIndex> out;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || catalog->isShutdown() || !mHiddenRoot) return out;
    for (BRFoldersPaneModelNode* c : mHiddenRoot->children())
        if (c && c->type() != BRFoldersPaneModelNode::kTypeHeader) out << indexFromNode(c);
    return out;
}

QList<VXQtPath> BRFoldersPaneModel::topLevelPaths() const {
    QList<VXQtPath> out;
    for (const QModelIndex& i : topLevelIndexes())
        out << filePath(i);
    return out;
}

QList<QModelIndex> BRFoldersPaneModel::allTopLevelIndexes() const {
    // This list comes straight from the hidden root and does not depend on the catalog being up,
    // unlike topLevelIndexes().
    return mHiddenRoot ? mHiddenRoot->topLevelIndexes() : QList<QModelIndex>();
}

QList<QModelIndex> BRFoldersPaneModel::topLevelIndexesOfType(int type) const {
    QList<QModelIndex> out;
    if (mHiddenRoot) mHiddenRoot->indexesWithoutPath(type, &out);
    return out;
}

QList<VXQtPath> BRFoldersPaneModel::topLevelPathsOfType(int type) const {
    QList<VXQtPath> out;
    if (mHiddenRoot) mHiddenRoot->sourcePaths(type, &out);
    return out;
}

QModelIndex BRFoldersPaneModel::catalogFolderIndex(const VXQtPath& path) const {
    return mHiddenRoot ? mHiddenRoot->indexOfSourcePath(3, path) : QModelIndex();
}

QModelIndex BRFoldersPaneModel::headerIndex(const QString& displayName) const {
    return mHiddenRoot ? mHiddenRoot->headerIndex(displayName) : QModelIndex();
}

// Tests the ancestors and not the path, so a row for the same folder in the volume section is not
// counted as being in the catalog section.
bool BRFoldersPaneModel::isInCatalogSection(const QModelIndex& index) const {
    if (!index.isValid()) return false;
    for (const QModelIndex& top : catalogFolderIndexes())
        if (isSameOrAncestor(top, index)) return true;
    return false;
}

// Both sides are cleaned before they are compared, so "/photos/" and "/photos/./" match a
// catalogued "/photos". Only the catalogued folders themselves match, not what lies inside them.
bool BRFoldersPaneModel::isCatalogFolderPath(const VXQtPath& path) const {
    if (path.isEmpty()) return false;
    const QString text = QDir::cleanPath(path.toString());
    for (const VXQtPath& p : catalogFolderPaths())
        if (QDir::cleanPath(p.toString()) == text) return true;
    return false;
}

bool BRFoldersPaneModel::isCatalogFolderKey(const VXExploreKey& key) const {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return false;
    // Each catalogued path is turned into a key by the catalog, so the cost grows with the number
    // of catalogued folders. A path whose key cannot be found is passed over.
    for (const VXQtPath& p : catalogFolderPaths()) {
        VXExploreKey k;
        if (catalog->keyFromPath(p, &k) == kVXNoErr && k == key) return true;
    }
    return false;
}

// Only local nodes have a path. Headers and other rows give an empty one, which callers take as
// nothing to do.
VXQtPath BRFoldersPaneModel::filePath(const QModelIndex& index) const {
    if (!index.isValid()) return VXQtPath();
    BRFoldersPaneModelNode* node = nodeFromIndex(index);
    BRFoldersPaneModelLocalNode* local = node ? node->asLocalNode() : nullptr;
    return local ? local->path() : VXQtPath();
}

QString BRFoldersPaneModel::keyText(const QModelIndex& index) const {
    BRFoldersPaneModelNode* node = index.isValid() ? nodeFromIndex(index) : nullptr;
    return node ? node->key() : QString();
}

QString BRFoldersPaneModel::displayColor(const QModelIndex& index) const {
    BRFoldersPaneModelNode* node = index.isValid() ? nodeFromIndex(index) : nullptr;
    return node ? node->displayColor() : QString();
}

bool BRFoldersPaneModel::isAccessible(const QModelIndex& index) const {
    return testNode(index, [](BRFoldersPaneModelNode* n) { return n->isAccessible(); });
}

// An invalid index is let through and asks the hidden root, unlike in most of the state queries
// here.
bool BRFoldersPaneModel::showsExpandArrow(const QModelIndex& index) const {
    BRFoldersPaneModelNode* node = nodeFromIndex(index);
    return node && node->showsExpandArrow();
}

bool BRFoldersPaneModel::hasChildNodes(const QModelIndex& index) const {
    BRFoldersPaneModelNode* node = nodeFromIndex(index);
    return node && node->childCount() > 0;
}

bool BRFoldersPaneModel::isExpanded(const QModelIndex& index) const {
    BRFoldersPaneModelNode* node = index.isValid() ? nodeFromIndex(index) : nullptr;
    return node && node->isExpanded();
}

bool BRFoldersPaneModel::setExpanded(const QModelIndex& index, bool expanded) {
    BRFoldersPaneModelNode* node = index.isValid() ? nodeFromIndex(index) : nullptr;
    if (!node) return false;
    node->setExpanded(expanded);
    return true;
}

bool BRFoldersPaneModel::badgeClicked(const QModelIndex& index, const QPoint&) {
    BRFoldersPaneModelNode* node = index.isValid() ? nodeFromIndex(index) : nullptr;
    return node && node->badgeClicked(QPoint(0, 0));
}

// Selecting a row is also what makes the model follow its folder. The node may refuse the
// selection, and then no watch is set.
bool BRFoldersPaneModel::nodeSelected(const QModelIndex& index) {
    BRFoldersPaneModelNode* node = index.isValid() ? nodeFromIndex(index) : nullptr;
    if (!node || !node->select(TessolMainWindow::activeWindow())) {
        BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel::nodeSelected() returning FALSE"));
        return false;
    }
    if (BRFoldersPaneModelLocalNode* local = node->asLocalNode()) {
        if (!local->path().isEmpty()) {
            BRFP_TRACE(1, QStringLiteral("nodeSelected: ") + local->path().toString());
            // The result is not looked at: a folder whose disk cannot be watched is still
            // selected, and scans keep its rows up to date.
            addPathToFileWatcher(local->path());
        }
    }
    return true;
}

// The order is needed. nodeSelected() puts the folder among the followed paths, the scan request
// then reads the disk in the background, and the count brings in the rows the catalog already
// knows.
bool BRFoldersPaneModel::onNodeExpanded(const QModelIndex& index) {
    const bool selected = nodeSelected(index);
    if (selected) {
        if (BRFoldersPaneModelNode* node = nodeFromIndex(index)) {
            node->requestFileSystemScan(false, true);
            // Followed now: the catalog's rows at once (the view counted the
            // row before it was followed).
            node->countChildren();
        }
    }
    return selected;
}

// The node type is in the low part and state flags are added to it, so a caller who wants the type
// alone has to mask the flags. For a node that is not local the plain type is returned.
uint32_t BRFoldersPaneModel::nodeTypeFlags(const QModelIndex& index) const {
    BRFoldersPaneModelNode* node = index.isValid() ? nodeFromIndex(index) : nullptr;
    BRFoldersPaneModelLocalNode* local = node ? node->asLocalNode() : nullptr;
    if (!local) return node ? static_cast<uint32_t>(node->type()) : 0;
    uint32_t t = static_cast<uint32_t>(node->type());
    // The missing tables are kept apart by section, so a folder that is both a catalogued folder
    // and a favorite can be marked as missing in one place and not in the other.
    if ((node->type() == BRFoldersPaneModelNode::kTypeCatalog &&
         mMissingCatalogPaths.contains(local->path())) ||
        (node->type() == BRFoldersPaneModelNode::kTypeFavorite &&
         mMissingFavoritePaths.contains(local->path())))
        t |= kFlagMissing;
    // The two flags exclude each other: a row in the catalog section reports either a cataloguing
    // run in its folder or plain membership of the section.
    if (isInCatalogSection(index)) {
        if (hasCatalogingUnder(local->path())) t |= kFlagCatalogingBelow;
        if (!(t & kFlagCatalogingBelow)) t |= kFlagCatalogSection;
    }
    return t;
}

// The first state that applies wins: the node's own badge, then cataloguing progress, then the
// activity animation, then the published marks. A published folder with detail that is being
// catalogued therefore shows its progress, and 4 appears once the run is over. With nothing to
// show a local node gives -1, and a node that is not local gives 0.
int BRFoldersPaneModel::badgeState(const QModelIndex& index) const {
    BRFoldersPaneModelNode* node = index.isValid() ? nodeFromIndex(index) : nullptr;
    BRFoldersPaneModelLocalNode* local = node ? node->asLocalNode() : nullptr;
    if (!local) return 0;
    const int own = local->badge();
    if (own != -1) return own;
    // A cataloguing run inside a catalogued folder shows how far it got.
    if (const int progress = local->progressBadge(); progress > 0) return progress;
    if (local->activityRunning()) return local->activityFrame();
    if (local->isPublished() && local->publishedDetail()) return 4;
    if (local->isPublished()) return 1;
    return -1;
}

// A catalogued folder's badge accepts clicks except during a cataloguing run. A volume's badge
// accepts them only in state 6, and the other types not at all.
bool BRFoldersPaneModel::badgeClickable(const QModelIndex& index) const {
    BRFoldersPaneModelNode* node = index.isValid() ? nodeFromIndex(index) : nullptr;
    BRFoldersPaneModelLocalNode* local = node ? node->asLocalNode() : nullptr;
    if (!local) return false;
    if (node->type() == BRFoldersPaneModelNode::kTypeCatalog) return !local->isCataloging();
    if (node->type() == BRFoldersPaneModelNode::kTypeVolume) return local->badge() == 6;
    return false;
}

bool BRFoldersPaneModel::isPublished(const QModelIndex& index) const {
    // An invalid index has no node of its own to read.
    if (!index.isValid() || index.model() != this) return false;
    BRFoldersPaneModelNode* node = nodeFromIndex(index);
    return node && node->asLocalNode() && node->isPublished();
}

void BRFoldersPaneModel::setPublished(const QModelIndex& index, bool published) {
    BRFoldersPaneModelNode* node = index.isValid() ? nodeFromIndex(index) : nullptr;
    if (!node || !node->asLocalNode()) return;
    node->setPublished(published);
    // An empty role list tells views that all roles may have changed, so the badge is read again
    // through badgeState().
    emit dataChanged(index, index, {});
}

void BRFoldersPaneModel::setPublishedDetail(const QModelIndex& index, bool detail) {
    BRFoldersPaneModelNode* node = index.isValid() ? nodeFromIndex(index) : nullptr;
    if (!node || !node->asLocalNode()) return;
    node->asLocalNode()->setPublishedDetail(detail);
    emit dataChanged(index, index, {});
}

void BRFoldersPaneModel::resetTopLevelLocalNodes() {
    if (!mHiddenRoot) return;
    // Goes over the direct children of the hidden root and no deeper. No change signal is sent, so
    // views see the reset when they next read the rows.
    for (BRFoldersPaneModelNode* c : mHiddenRoot->children())
        if (c && c->asLocalNode()) c->setPublished(false);
}

bool BRFoldersPaneModel::testNode(const QModelIndex& index,
                                  const std::function<bool(BRFoldersPaneModelNode*)>& predicate) const {
    // The permission queries below share these two checks, so an invalid index answers false and
    // the hidden root is not asked. A predicate can rely on getting a node that is not null.
    if (!index.isValid()) return false;
    BRFoldersPaneModelNode* node = nodeFromIndex(index);
    return node && predicate(node);
}

bool BRFoldersPaneModel::canCopy(const QModelIndex& i) const {
    return testNode(i, [](BRFoldersPaneModelNode* n) { return n->canCopy(); });
}
bool BRFoldersPaneModel::canDelete(const QModelIndex& i) const {
    return testNode(i, [](BRFoldersPaneModelNode* n) { return n->canDelete(); });
}
bool BRFoldersPaneModel::canRemove(const QModelIndex& i) const {
    return testNode(i, [](BRFoldersPaneModelNode* n) { return n->canRemove(); });
}
bool BRFoldersPaneModel::canRename(const QModelIndex& i) const {
    return testNode(i, [](BRFoldersPaneModelNode* n) { return n->canRename(); });
}
bool BRFoldersPaneModel::canAddChildren(const QModelIndex& i) const {
    return testNode(i, [](BRFoldersPaneModelNode* n) { return n->canAddChildren(); });
}
bool BRFoldersPaneModel::canMakeCatalog(const QModelIndex& i) const {
    return testNode(i, [](BRFoldersPaneModelNode* n) { return n->canMakeCatalog(); });
}
bool BRFoldersPaneModel::canDrag(const QModelIndex& i) const {
    return testNode(i, [](BRFoldersPaneModelNode* n) { return n->canDrag(); });
}
bool BRFoldersPaneModel::isSourceNode(const QModelIndex& i) const {
    return testNode(i, [](BRFoldersPaneModelNode* n) { return n->isSourceNode(); });
}
bool BRFoldersPaneModel::hasCatalogEntry(const QModelIndex& i) const {
    return testNode(i, [](BRFoldersPaneModelNode* n) { return n->hasCatalogEntry(); });
}

void BRFoldersPaneModel::startActivity(const QModelIndex& index) {
    BRFoldersPaneModelNode* node = index.isValid() ? nodeFromIndex(index) : nullptr;
    BRFoldersPaneModelLocalNode* local = node ? node->asLocalNode() : nullptr;
    if (!local) return;
    // An unpublished folder in a cataloguing run does not get the activity animation, as its
    // progress takes that place. The row is repainted whether or not the animation started.
    if (local->isPublished() || !local->isCataloging()) local->startActivity();
    emit dataChanged(index, index, {});
}

void BRFoldersPaneModel::advanceActivity(const QModelIndex& index) {
    BRFoldersPaneModelNode* node = index.isValid() ? nodeFromIndex(index) : nullptr;
    BRFoldersPaneModelLocalNode* local = node ? node->asLocalNode() : nullptr;
    if (!local) return;
    if (local->isPublished() || !local->isCataloging()) local->advanceActivity();
    emit dataChanged(index, index, {});
}

void BRFoldersPaneModel::stopActivity(const QModelIndex& index) {
    BRFoldersPaneModelNode* node = index.isValid() ? nodeFromIndex(index) : nullptr;
    BRFoldersPaneModelLocalNode* local = node ? node->asLocalNode() : nullptr;
    if (!local) return;
    if (local->isPublished()) local->stopActivity();
    emit dataChanged(index, index, {});
}

void BRFoldersPaneModel::stopAllActivity() {
    if (!mHiddenRoot) return;
    // Breadth first, starting at the hidden root. A child that is not a local node is skipped
    // together with what is below it, and no change signals are sent from here.
    QList<BRFoldersPaneModelNode*> queue{mHiddenRoot};
    while (!queue.isEmpty()) {
        BRFoldersPaneModelNode* n = queue.takeFirst();
        for (BRFoldersPaneModelNode* c : n->children()) {
            BRFoldersPaneModelLocalNode* l = c ? c->asLocalNode() : nullptr;
            if (!l) continue;
            l->stopActivity();
            if (l->childCount() > 0) queue << l;
        }
    }
}

void BRFoldersPaneModel::addCatalogPath(const VXQtPath& path) {
    // An empty path is ignored, since in the set it would stand for no folder. The same holds for
    // the other path sets of this class.
    if (!path.isEmpty()) mCatalogPaths.insert(path);
}
void BRFoldersPaneModel::removeCatalogPath(const VXQtPath& path) {
    if (!path.isEmpty()) mCatalogPaths.remove(path);
}
void BRFoldersPaneModel::addFavoritePath(const VXQtPath& path) {
    if (!path.isEmpty()) mFavoritePaths.insert(path);
}
void BRFoldersPaneModel::removeFavoritePath(const VXQtPath& path) {
    if (!path.isEmpty()) mFavoritePaths.remove(path);
}

// --- Cataloging tables -------------------------------------------------------

void BRFoldersPaneModel::setCatalogingEntry(const VXQtPath& path, const VXExploreKey& key) {
    // Inserting replaces an entry that is already there and puts its progress back to 0.
    // applyCatalogingRun() therefore asks hasCatalogingEntry() first, so that a running folder
    // keeps its value.
    QMutexLocker lock(&mTablesLock);
    mProgress.insert(path.toString(), ProgressEntry{key, path, 0.f});
}

void BRFoldersPaneModel::setCatalogingProgress(const VXQtPath& path, float value) {
    QMutexLocker lock(&mTablesLock);
    auto it = mProgress.find(path.toString());
    // An unknown path is left out and no entry is made for it, so a late progress value cannot
    // bring back a run that has been cleared.
    if (it != mProgress.end()) it->progress = value;
}

bool BRFoldersPaneModel::catalogingProgress(const VXQtPath& path, float* value) const {
    QMutexLocker lock(&mTablesLock);
    auto it = mProgress.constFind(path.toString());
    // Without an entry the value is written as 0. The return value tells that case from a run that
    // stands at 0, and the value pointer may be null.
    if (value) *value = it == mProgress.constEnd() ? 0.f : it->progress;
    return it != mProgress.constEnd();
}

bool BRFoldersPaneModel::hasCatalogingEntry(const VXQtPath& path) const {
    QMutexLocker lock(&mTablesLock);
    return mProgress.contains(path.toString());
}

bool BRFoldersPaneModel::isCatalogingKey(const VXExploreKey& key) const {
    QMutexLocker lock(&mTablesLock);
    // The table is keyed by path, so looking for a key means going through its entries.
    for (const ProgressEntry& e : mProgress)
        if (e.key == key) return true;
    return false;
}

bool BRFoldersPaneModel::hasCatalogingUnder(const VXQtPath& path) const {
    if (path.isEmpty()) return false;
    QMutexLocker lock(&mTablesLock);
    // Keys are compared as paths and not as text prefixes, so a run in "/a/bc" does not count for
    // "/a/b".
    for (auto it = mProgress.constBegin(); it != mProgress.constEnd(); ++it)
        if (under(it.key(), path.toString())) return true;
    return false;
}

// Removes the matching entries and returns their paths in one step under the lock. The caller can
// then send signals with the lock released.
QList<VXQtPath> BRFoldersPaneModel::takeProgressUnder(const VXQtPath& path) {
    QList<VXQtPath> taken;
    if (path.isEmpty()) return taken;
    QMutexLocker lock(&mTablesLock);
    // erase() already returns the next entry, so the iterator is advanced by hand only when
    // nothing was erased.
    for (auto it = mProgress.begin(); it != mProgress.end();) {
        if (under(it.key(), path.toString())) {
            taken << it->path;
            it = mProgress.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

void BRFoldersPaneModel::removeCatalogingEntry(const VXQtPath& path) {
    QMutexLocker lock(&mTablesLock);
    mProgress.remove(path.toString());
}

int BRFoldersPaneModel::catalogingEntryCount() const {
    QMutexLocker lock(&mTablesLock);
    return mProgress.size();
}

void BRFoldersPaneModel::addCatalogingRoot(const VXQtPath& path, const VXExploreKey& key) {
    QMutexLocker lock(&mTablesLock);
    // The roots have a table of their own, beside the progress entries, because a root stays
    // marked as long as some run inside it goes on.
    mCatalogingRoots.insert(path.toString(), RootEntry{key, path});
}

void BRFoldersPaneModel::removeCatalogingRoot(const VXQtPath& path) {
    QMutexLocker lock(&mTablesLock);
    mCatalogingRoots.remove(path.toString());
}

bool BRFoldersPaneModel::isCatalogingRoot(const VXQtPath& path) const {
    QMutexLocker lock(&mTablesLock);
    return mCatalogingRoots.contains(path.toString());
}

void BRFoldersPaneModel::notifyPathChanged(const VXQtPath& path) {
    // Only rows of catalogued folders show a run, so without such folders there is nothing to
    // repaint.
    if (path.isEmpty() || catalogFolderPaths().isEmpty() || !mHiddenRoot) return;
    QList<BRFoldersPaneModelNode*> nodes;
    for (BRFoldersPaneModelLocalNode* root : mHiddenRoot->sourcesContaining(3, path)) {
        if (root->path() == path)
            nodes << root;
        else if (BRFoldersPaneModelLocalNode* d = root->descendantForPath(path))
            nodes << d;
    }
    QList<QModelIndex> work;
    for (BRFoldersPaneModelNode* n : nodes) {
        // Ancestors are included because a row also shows that a run goes on below it. For
        // "/photos/2020/May" under the root "/photos" the rows of May, 2020 and photos are
        // collected, and a row reached twice is listed once.
        for (BRFoldersPaneModelNode* p = n; p && p != mHiddenRoot; p = p->parent()) {
            const QModelIndex i = indexFromNode(p);
            if (i.isValid() && !work.contains(i)) work << i;
        }
    }
    // The signals are sent after the collecting is done, so what a receiver does to the tree
    // cannot disturb the walk over the nodes.
    for (const QModelIndex& i : work) {
        BRFP_TRACE(1, QStringLiteral("dataChanged() : ") + filePath(i).toString());
        emit dataChanged(i, i, {});
    }
}

void BRFoldersPaneModel::clearCatalogingUnder(const VXQtPath& path) {
    // The entries are gone and the lock is released before the first signal. A receiver that reads
    // type flags comes back to hasCatalogingUnder(), which takes the same lock.
    for (const VXQtPath& p : takeProgressUnder(path))
        notifyPathChanged(p);
}

// Gives the name noted when the parent was last listed, which spares a catalog read for each new
// row. An empty text means that the name is not in the cache and has to be looked up elsewhere.
QString BRFoldersPaneModel::listedName(const QString& key) const {
    QMutexLocker lock(&mNamesLock);
    return mListedNames.value(key);
}

bool BRFoldersPaneModel::isDirectoryFiltered(const VXQtPath& path) {
    // The root "/" has no file name, so its full text is tested instead. It does not start with a
    // dot and passes on to the second check.
    const QString name = path.filename().isEmpty() ? path.toString() : path.filename();
    if (name.startsWith('.') || name == QLatin1String("lost+found")) return true;
    // The kernel's and the system's runtime folders hold no photos, and
    // reading them only costs (their entries come and go by the second).
    return VXVolumes::isPseudoFileSystem(QString(), QDir::cleanPath(path.toString()));
}

// False means that the children are unknown, and the caller must keep its rows. True with an empty
// list means that the folder has no child folders to show. The list holds catalog ids, not names;
// the names go to the cache that listedName() reads.
bool BRFoldersPaneModel::getChildFoldersForPathFromExploreService(const VXQtPath& path,
                                                                  std::vector<QString>* out) const {
    if (!out) return false;
    out->clear();
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) return false;
    // Gives back the catalog reference on each of the return paths below, early ones included.
    struct Release {
        VXExploreService* s;
        ~Release() { s->Release(); }
    } release{catalog};
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel::getChildFoldersForPathFromExploreService ") +
                      path.toString());
    VXExploreKey key;
    VXResult err = catalog->keyFromPath(VXQtPath(QDir::cleanPath(path.toString()), true), &key);
    if (err != kVXNoErr) {
        // Not being in the catalog is an ordinary answer for a folder that exists only on disk, so
        // it is not logged.
        if (err != kVXErrNotFound) VX_LOG_EVENT(err);
        return false;
    }
    VXExploreFolder* folder = nullptr;
    err = catalog->readFolderCopy(key, &folder);
    if (err != kVXNoErr || !folder) {
        VX_LOG_EVENT(err);
        return false;
    }
    // The folder's content is not used. Reading the copy proves that the record exists, and the
    // reference is dropped again at once.
    folder->Release();
    QList<VXExploreKey> children;
    err = catalog->childFolders(key, &children);
    if (err != kVXNoErr) {
        // Not an empty list: that would take every child row away.
        VX_LOG_EVENT(err);
        return false;
    }
    QStringList guids;
    err = catalog->guidsForKeys(children, &guids);
    if (err != kVXNoErr) {
        // One by one, so one vanished child does not hide its siblings.
        guids.clear();
        for (const VXExploreKey& k : children) {
            QString g;
            // A child without an id still gets an empty entry, which keeps the list in step with
            // the children. With three children and a failing second one the list is id, empty,
            // id, and the third id still meets the third name.
            if (catalog->guidForKey(k, &g) == kVXNoErr)
                guids << g;
            else
                guids << QString();
        }
    }
    out->reserve(children.size());
    // The names in one statement; a child without one is looked up alone.
    std::vector<VXExploreResultRow> rows(static_cast<size_t>(children.size()));
    for (int i = 0; i < children.size(); ++i)
        rows[static_cast<size_t>(i)].key = children[i];
    // If reading the names in one go fails, they are cleared, so that no partly filled row is
    // used. Each child is then looked up alone in the loop below.
    if (catalog->readRowValues(&rows, nullptr, true) != kVXNoErr)
        for (VXExploreResultRow& r : rows)
            r.name.clear();
    QHash<QString, QString> names;
    for (int i = 0; i < children.size(); ++i) {
        // A child without an id cannot be found again later, so it gets no row.
        if (i >= guids.size() || guids[i].isEmpty()) continue;
        QString name = rows[static_cast<size_t>(i)].name;
        if (name.isEmpty()) {
            VXQtPath childPath;
            if (catalog->pathForKey(children[i], &childPath) != kVXNoErr) continue;
            name = childPath.filename();
        }
        const QString parentText = QDir::cleanPath(path.toString());
        // The path is joined by hand so that a child of "/" becomes "/name" and not "//name". The
        // full path is needed because the check looks at where the folder is as well as at its
        // name.
        if (isDirectoryFiltered(
                VXQtPath((parentText == QLatin1String("/") ? QString() : parentText) + '/' + name)))
            continue;
        out->push_back(guids[i]);
        names.insert(guids[i], name);
    }
    {
        // The lock covers only the cache and is taken after the catalog calls, so readers of a
        // name do not wait for them.
        QMutexLocker lock(&mNamesLock);
        // Only the latest listings are kept: the cache serves the rows that
        // are about to be made from them.
        if (mListedNames.size() > 50000) mListedNames.clear();
        for (auto it = names.constBegin(); it != names.constEnd(); ++it)
            mListedNames.insert(it.key(), it.value());
    }
    BRFP_TRACE(
        1, QStringLiteral("BRFoldersPaneModel::getChildFoldersForPathFromExploreService found folders: %1")
               .arg(out->size()));
    return true;
}

// --- Synchronisation -----------------------------------------------------------

void BRFoldersPaneModel::activate() {
    // A second call does nothing, which keeps the connections and the catalog reference from being
    // taken twice.
    if (mActive) return;
    mActive = true;
    if (mHiddenRoot) mHiddenRoot->activate();
    mScanThread->start();
    // Queued, so the slot runs from the event loop of the model's thread, whichever thread emits
    // the signal.
    mScanConnection = connect(this, &BRFoldersPaneModel::newScanResultsAvailableSignal, this,
                              &BRFoldersPaneModel::newScanResultsAvailableSlot, Qt::QueuedConnection);
    mRemoveConnection = connect(this, &BRFoldersPaneModel::removeCatalogedFolderSignal, this,
                                &BRFoldersPaneModel::removeCatalogedFolderSlot);
    // The reference is kept until deactivate(), so the catalog that gets the listener is the same
    // one it is later removed from. The listener is added before the search for sources, or the
    // volumes found by it would go unnoticed.
    if ((mListeningCatalog = VXExploreService::sharedInstanceAddRef())) {
        mListeningCatalog->addDataSourceStateListener(mVolumeListener);
        mListeningCatalog->lookForNewSources(); // the volumes of now are the ones shown
    }
}

void BRFoldersPaneModel::deactivate() {
    // The listener is removed before the timers are stopped, since a volume event in between would
    // start one of them again. Watches are not touched here; the destructor drops them through
    // stopWatchingAll().
    if (mListeningCatalog) {
        mListeningCatalog->removeDataSourceStateListener(mVolumeListener);
        mListeningCatalog->Release();
        mListeningCatalog = nullptr;
    }
    mVolumesTimer.stop();
    mResultsTimer.stop();
    if (mHiddenRoot) mHiddenRoot->deactivate();
    mScanThread->stop();
    disconnect(mScanConnection);
    disconnect(mRemoveConnection);
    mActive = false;
}

int BRFoldersPaneModel::addPathToFileWatcher(const VXQtPath& path) {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel::addPathToFileWatcher: ") + path.toString());
    VXExploreService* catalog = VXExploreService::sharedInstance();
    IVXExploreWatcher* watcher = catalog ? catalog->dataSourceWatcher() : nullptr;
    // A folder is registered once. A repeated call reports success even if the first one could not
    // set a watch, because the entry itself means that the folder is followed.
    if (mWatchedPaths.contains(path)) return kVXNoErr;
    // Followed from now on (its rows read their children), also where the
    // disk cannot tell of its changes: the scans still do.
    if (!watcher) {
        mWatchedPaths.insert(path, false);
        return kVXErrBadArgument;
    }
    bool watching = false;
    const VXResult err = watcher->watchPath(VXQtPath(path.toString(), true), mObserver, 0, false,
                                            QString::fromLatin1(kWatcherClient), &watching);
    // The value tells whether the disk really reports changes, while the presence of the key means
    // followed. Both have to be recorded, also after an error.
    mWatchedPaths.insert(path, err == kVXNoErr && watching);
    return err;
}

int BRFoldersPaneModel::removePathFromFileWatcher(const VXQtPath& path) {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel::removePathFromFileWatcher: ") + path.toString());
    VXExploreService* catalog = VXExploreService::sharedInstance();
    IVXExploreWatcher* watcher = catalog ? catalog->dataSourceWatcher() : nullptr;
    if (!watcher) return kVXErrBadArgument;
    if (!mWatchedPaths.contains(path)) return kVXNoErr;
    // The entry goes before the watcher is asked, so the folder is no longer followed even when
    // the call fails.
    mWatchedPaths.remove(path);
    const VXResult err = watcher->unwatchPath(VXQtPath(path.toString(), true), mObserver);
    // A folder that went from disk took its watch along.
    return err == kVXErrNotFound ? kVXNoErr : err;
}

void BRFoldersPaneModel::stopWatchingPath(const QModelIndex& index) {
    const VXQtPath path = filePath(index);
    if (path.isEmpty()) return;
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel::stopWatchingPath ") + path.toString());
    removePathFromFileWatcher(path);
}

void BRFoldersPaneModel::stopWatchingAll() {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    IVXExploreWatcher* watcher = catalog ? catalog->dataSourceWatcher() : nullptr;
    if (watcher) {
        // The watcher is called directly here, since removePathFromFileWatcher() would change the
        // table during the walk over it.
        for (auto it = mWatchedPaths.constBegin(); it != mWatchedPaths.constEnd(); ++it) {
            const VXResult err = watcher->unwatchPath(VXQtPath(it.key().toString(), true), mObserver);
            if (err != kVXNoErr && err != kVXErrNotFound) VX_LOG_EVENT(err);
        }
    }
    // Forgotten too, or a later registration of the same folder would be
    // taken for one that is still in place.
    mWatchedPaths.clear();
}

void BRFoldersPaneModel::dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                                   const VXExploreDSClientInfo& client) {
    if (client.clientName != QLatin1String(kWatcherClient))
        BRFP_TRACE(
            1, QStringLiteral("BRFoldersPaneModel::dataSourceChangedCallback() received results from another "
                              "watcher."));
    // Changes are gathered by parent folder: ten new folders in "/photos" make one scan of
    // "/photos".
    QList<VXQtPath> rescan;
    for (const VXExploreDSPathResult& r : results) {
        const VXQtPath parent = parentFolder(r.path);
        // The comparison relies on the order of the change types: the attribute change and the
        // values below it do not alter which folders exist. A path without a parent has no folder
        // to read again.
        if (parent.isEmpty() || r.changeType <= kVXExploreDSChangeAttributes) continue;
        // A folder that went or was renamed is no longer on disk to tell
        // whether it was one; its parent is read again all the same.
        const bool gone =
            r.changeType == kVXExploreDSChangeRemoved || r.changeType == kVXExploreDSChangeRenamed;
        // Changes to files are dropped. A path that is gone cannot show what it was, so it is let
        // through when the change was a removal or a rename.
        if (!r.path.isFolder() && !(gone && !r.path.exists())) continue;
        BRFP_TRACE(
            1,
            QStringLiteral("BRFoldersPaneModel::dataSourceChangedCallback mChangeType:%1").arg(r.changeType));
        if (r.changeType == kVXExploreDSChangeRemoved) {
            if (hasCatalogingEntry(parent)) emit removeCatalogedFolderSignal(parent);
        } else if (r.changeType == kVXExploreDSChangeRenamed) {
            const VXQtPath second = parentFolder(r.secondPath);
            if (second.isEmpty()) continue;
            if (hasCatalogingEntry(second)) emit removeCatalogedFolderSignal(second);
        }
        if (!rescan.contains(parent)) rescan << parent;
    }
    for (const VXQtPath& p : rescan) {
        auto* context = new BRFoldersPaneScanRequestContext();
        context->path = p;
        addPathToScan(context);
        // Gives up the reference that came with the new request, whether or not addPathToScan()
        // accepted it.
        context->Release();
    }
}

void BRFoldersPaneModel::newScanResultsAvailable() {
    emit newScanResultsAvailableSignal();
}

void BRFoldersPaneModel::newScanResultsAvailableSlot() {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel::newScanResultsAvailableSlot"));
    // The results are not applied here. They wait in the scan thread for the next tick, which
    // takes those of several scans together.
    mResultsTimer.start();
}

void BRFoldersPaneModel::onProcessResultsTimer() {
    // Rows do not change under a modal progress; the results wait for the
    // first tick after it ended.
    if (mProgressRunning && mProgressRunning()) return;
    // A tick with nothing waiting ends in the first step of this call, so the repeating timer
    // costs little.
    processResults();
}

void BRFoldersPaneModel::processResults() {
    // Takes results until none is left, in the order in which the scan thread hands them out. Each
    // is released once its rows are updated, so moveScanResultsToUi() must not keep the pointer.
    while (BRFoldersPaneScanResult* r = mScanThread ? mScanThread->takeNextResult() : nullptr) {
        moveScanResultsToUi(r);
        r->Release();
    }
}

void BRFoldersPaneModel::moveScanResultsToUi(BRFoldersPaneScanResult* result) {
    if (!result || !result->request()) return;
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel::moveScanResultsToUi"));
    BRFoldersPaneScanRequestContext* request = result->request();
    QList<QModelIndex> targets;
    // The key is preferred when the request has one, and the path is used otherwise. Either can
    // match rows in several sections, and all of those are updated from the one result.
    if (!request->keyText.isEmpty())
        targets = indexesForKey(request->keyText);
    else if (!request->path.isEmpty())
        targets = indexesForPath(request->path);
    else
        return;
    // Each node is updated by pointer: an update of one may move the rows
    // of another, which would leave a stale index.
    QList<BRFoldersPaneModelNode*> nodes;
    for (const QModelIndex& i : targets)
        if (BRFoldersPaneModelNode* n = nodeFromIndex(i)) nodes << n;
    for (BRFoldersPaneModelNode* n : nodes)
        n->updateUIForNodeGuarded(result->keys);
    if (!targets.isEmpty()) emit layoutChanged();
    if (request->expandAfter && request->index.isValid()) {
        // The row may have moved or gone since the request was made.
        auto* node = static_cast<BRFoldersPaneModelNode*>(request->index.internalPointer());
        // The removed set is asked by address before indexFromNode() reads the node. The index is
        // then made anew, because the row stored in the request may be out of date.
        const QModelIndex now = isRemovedNode(node) ? QModelIndex() : indexFromNode(node);
        if (now.isValid()) emit onPseudoExpandNodeSignal(now);
    }
    // With no matching row the result is dropped. That happens when the folder's row was removed
    // while the scan was running.
    if (!targets.isEmpty())
        emit rowCountChangedSignal();
    else
        BRFP_TRACE(1, QStringLiteral("path not in model"));
}

void BRFoldersPaneModel::newExploreMessagesSlot(const QList<VXExploreServiceChange>& messages, int* started,
                                                int* ended) {
    BRFP_TRACE(1, QStringLiteral(">>>> BRFoldersPaneModel::newExploreMessagesSlot()"));
    if (started) *started = 0;
    if (ended) *ended = 0;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return;
    for (const VXExploreServiceChange& m : messages) {
        if (!m.key.isValid()) continue;
        // Nodes are looked up by the guid, and the key's own value stands in when the message
        // carries none.
        const QString keyText = m.guid.isEmpty() ? m.key.value() : m.guid;
        if (m.type == kVXExploreChangeRemoved || m.type == kVXExploreChangeGone) {
            // Every section that shows the item loses it. Nodes are taken one
            // lookup at a time: a removal shifts the rows of the others.
            for (;;) {
                // The lookup is repeated after each removal until no row has the key. A folder
                // shown in two sections takes two rounds, and a third finds nothing and ends the
                // loop.
                const QList<QModelIndex> found = indexesForKey(keyText);
                if (found.isEmpty()) break;
                BRFoldersPaneModelNode* node = nodeFromIndex(found.first());
                if (!node || !node->parent() || node->parent() == mHiddenRoot)
                    break; // roots leave by refreshSources
                node->parent()->removeChild(node);
            }
            continue;
        }
        const bool cataloging = m.type == kVXExploreChangeCatalogingStarted ||
                                m.type == kVXExploreChangeCatalogingProgress ||
                                m.type == kVXExploreChangeCatalogingEnded;
        // Only these change rows: the path of every other record (a folder
        // of thousands of new photos tells of each, and of each one's
        // metadata read) would be a catalog read on the GUI thread for a
        // trace line.
        if (!cataloging && m.type != kVXExploreChangeUpdated && !BRFoldersPaneLog::wants(1)) continue;
        VXQtPath path;
        // A record without a path, such as one that was deleted meanwhile, has no row that could
        // be found by it.
        if (catalog->pathFromKey(m.key, &path) != kVXNoErr || path.isEmpty()) continue;
        if (cataloging) {
            BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel Cataloging Progress : %1 Progress:%2")
                              .arg(path.toString())
                              .arg(m.progress));
            // The end message counts as 1.0 whatever value it carries, so a run that was broken
            // off at 0.3 is cleared like a finished one.
            applyCatalogingRun(path, m.key, m.type == kVXExploreChangeCatalogingEnded ? 1.0 : m.progress);
        } else if (m.type == kVXExploreChangeUpdated) {
            for (const QModelIndex& i : indexesForPath(path))
                if (BRFoldersPaneModelNode* n = nodeFromIndex(i)) n->refresh();
        } else {
            BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel Cataloging Progress : %1 %2 Progress:%3")
                              .arg(m.type)
                              .arg(path.toString())
                              .arg(static_cast<int>(m.progress)));
        }
    }
    BRFP_TRACE(1, QStringLiteral("<<<< BRFoldersPaneModel::newExploreMessagesSlot()"));
}

void BRFoldersPaneModel::applyCatalogingRun(const VXQtPath& folder, const VXExploreKey& key,
                                            double progress) {
    // The path is cleaned once here, so that the entries made at the start of a run and those
    // removed at its end have the same text as their key.
    const VXQtPath path(QDir::cleanPath(folder.toString()), true);
    // Only rows of the catalogued folders show a run: the roots holding the
    // folder and the folder's own row below them.
    QList<VXQtPath> roots;
    for (const VXQtPath& r : catalogFolderPaths())
        if (!r.isEmpty() && under(path.toString(), QDir::cleanPath(r.toString()))) roots << r;
    if (roots.isEmpty()) return;
    if (progress < 1.0) {
        // The value is limited to 0 to 1 and kept as a percentage: 0.42 becomes 42, and a negative
        // value becomes 0.
        const float percent = static_cast<float>(std::clamp(progress, 0.0, 1.0) * 100.0);
        // The folder and its roots get the same value, so a root shows the progress of the run
        // that reported last. With "/photos" catalogued and a run in "/photos/2020" at 0.4, both
        // entries hold 40.
        for (const VXQtPath& p : QList<VXQtPath>{path} + roots) {
            if (!hasCatalogingEntry(p)) setCatalogingEntry(p, key);
            setCatalogingProgress(p, percent);
        }
        for (const VXQtPath& r : std::as_const(roots))
            addCatalogingRoot(r, key);
    } else {
        // Ended, done or not: the folder's badge goes, and a root's with the
        // last run inside it.
        removeCatalogingEntry(path);
        for (const VXQtPath& r : std::as_const(roots)) {
            // A root keeps its entry while another run goes on inside it. If "/photos/2020" ends
            // while "/photos/2021" is still running, "/photos" stays marked until the second one
            // ends as well.
            if (hasCatalogingInside(r)) continue;
            removeCatalogingEntry(r);
            removeCatalogingRoot(r);
        }
    }
    // The rows are told after the tables are up to date, because a repaint reads them at once.
    notifyPathChanged(path);
    for (const VXQtPath& r : std::as_const(roots))
        notifyPathChanged(r);
}

bool BRFoldersPaneModel::hasCatalogingInside(const VXQtPath& path) const {
    const QString folder = QDir::cleanPath(path.toString());
    QMutexLocker lock(&mTablesLock);
    for (auto it = mProgress.constBegin(); it != mProgress.constEnd(); ++it) {
        const QString entry = QDir::cleanPath(it.key());
        // The folder's own entry is left out. A root has one during a run, and if it counted, the
        // root would keep itself marked for good.
        if (entry != folder && under(entry, folder)) return true;
    }
    return false;
}

void BRFoldersPaneModel::onRenamePathsBegin(const QList<VXPhotoLocation*>& locations) {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel::onRenamePathsBegin"));
    // The watch on the parent folder is taken off for the time of the rename, and
    // onRenamePathsEnd() sets one on the parent of the new path.
    for (VXPhotoLocation* l : locations)
        if (l) removePathFromFileWatcher(parentFolder(l->path()));
    emit renamePathsBeginSignal(locations);
}

void BRFoldersPaneModel::onRenamePathsEnd(const QList<VXQtPath>& oldPaths, const QList<VXQtPath>& newPaths) {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel::onRenamePathsEnd"));
    // Old and new paths are paired by position. If the lists differ in length, the surplus is
    // ignored.
    const int n = std::min(oldPaths.size(), newPaths.size());
    for (int i = 0; i < n; ++i) {
        const VXQtPath from(QDir::cleanPath(oldPaths[i].toString()), true);
        const VXQtPath to(QDir::cleanPath(newPaths[i].toString()), true);
        // Nodes are collected before they are changed, since sorting after a rename moves rows and
        // would leave the remaining indexes out of date.
        QList<BRFoldersPaneModelNode*> nodes;
        for (const QModelIndex& index : indexesForPath(from))
            if (BRFoldersPaneModelNode* node = nodeFromIndex(index)) nodes << node;
        for (BRFoldersPaneModelNode* node : nodes) {
            BRFoldersPaneModelLocalNode* local = node->asLocalNode();
            if (!local) continue;
            // A root keeps its own name (its lookup name); a folder takes
            // the new one.
            if (node->type() == BRFoldersPaneModelNode::kTypeLocal) local->setNameFromPath(to);
            local->renamePath(from, to);
            // Sorted after the node has its new name, as the order depends on it. Top-level rows
            // are not sorted here, because the hidden root arranges those.
            if (node->parent() && node->parent()->asLocalNode() && node->parent() != mHiddenRoot)
                sortChildrenOf(node->parent());
            const QModelIndex index = indexFromNode(node);
            if (index.isValid()) emit dataChanged(index, index, {});
        }
        // Watches inside the renamed folder follow it.
        const QList<VXQtPath> watched = mWatchedPaths.keys();
        // Runs over a copy of the keys, as the table is changed in the loop.
        for (const VXQtPath& w : watched) {
            if (!under(w.toString(), from.toString())) continue;
            removePathFromFileWatcher(w);
            // The part below the renamed folder is kept: with "/p/old" renamed to "/p/new", a
            // watch on "/p/old/x" moves to "/p/new" plus "/x".
            addPathToFileWatcher(VXQtPath(to.toString() + w.toString().mid(from.toString().size()), true));
        }
        addPathToFileWatcher(parentFolder(to));
    }
    emit renamePathsEndSignal(oldPaths, newPaths);
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

void BRFoldersPaneModel::refreshSources() {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModel::refreshSources"));
    if (!mHiddenRoot) return;
    mHiddenRoot->update();
    // Catalogued folders found now are added to the set. Entries of earlier ones stay until
    // removeCatalogPath() is called for them.
    for (const VXQtPath& p : catalogFolderPaths())
        if (!p.isEmpty()) mCatalogPaths.insert(p);
    // An invalid index in the list stands for the invisible root, so views lay out the top level
    // again.
    const QList<QPersistentModelIndex> list{QPersistentModelIndex(QModelIndex())};
    emit layoutAboutToBeChanged(list);
    emit layoutChanged(list);
    emit rowCountChangedSignal();
}

void BRFoldersPaneModel::rootChanged(int delayMs) {
    BRFP_TRACE(2, QStringLiteral("BRFoldersPaneModel::rootChanged"));
    // A delay of 0 emits inside this call and does not wait for the event loop, so receivers have
    // run when it returns. A longer delay is bound to the model and lapses if the model is
    // destroyed first.
    if (delayMs == 0) {
        emit rootChangedSignal();
        return;
    }
    QTimer::singleShot(delayMs, this, &BRFoldersPaneModel::rootChangedSlot);
}

void BRFoldersPaneModel::rootChangedSlot() {
    emit rootChangedSignal();
}

void BRFoldersPaneModel::removeCatalogedFolderSlot(VXQtPath path) {
    removeCatalogingEntry(path);
}

void BRFoldersPaneModel::fireResolvePath(BRFoldersPaneModelNode* node, QWidget* widget) {
    // One request is held at a time. A second call before the event loop runs replaces the first,
    // and the extra timer shot then finds no node and does nothing.
    mResolveNode = node;
    mResolveWidget = widget;
    QTimer::singleShot(0, this, &BRFoldersPaneModel::doResolvePath);
}

void BRFoldersPaneModel::doResolvePath() {
    BRFoldersPaneModelNode* node = mResolveNode;
    QWidget* widget = mResolveWidget;
    // Both fields are cleared before the node is called, so a new request made while the path is
    // being resolved is kept and not wiped afterwards.
    mResolveNode = nullptr;
    mResolveWidget = nullptr;
    // The node may have gone between the request and now.
    if (node && !isRemovedNode(node) && indexFromNode(node).isValid()) node->resolvePath(widget);
}

// --- Missing roots -------------------------------------------------------------

void BRFoldersPaneModel::addMissingCatalogPath(const VXQtPath& path) {
    // The missing tables only mark rows: nodeTypeFlags() reads them and adds its flag. No signal
    // is sent from here.
    if (!path.isEmpty()) mMissingCatalogPaths.insert(path);
}

void BRFoldersPaneModel::removeMissingCatalogPath(const VXQtPath& path) {
    if (!path.isEmpty()) mMissingCatalogPaths.remove(path);
}

void BRFoldersPaneModel::addMissingFavoritePath(const VXQtPath& path) {
    if (!path.isEmpty()) mMissingFavoritePaths.insert(path);
}

void BRFoldersPaneModel::removeMissingFavoritePath(const VXQtPath& path) {
    if (!path.isEmpty()) mMissingFavoritePaths.remove(path);
}

// The answer is reset first, so the caller finds a default one when no routine is installed. The
// pointer must not be null. The return value tells only whether a routine was there to ask; what
// came of it is in the answer.
VXResult BRFoldersPaneModel::runLocateRoutine(QWidget* parent, const VXQtPath& missing, const QString& title,
                                              const QString& displayName, bool favorite,
                                              LocateAnswer* answer) const {
    *answer = LocateAnswer();
    if (!mLocateRoutine) {
        // exchange() returns the old value, so the message is logged once in the life of the
        // process, even if two threads arrive together or several models ask.
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            VXLogWithParams(kVXLogError, "BRFoldersPaneModel", kVXErrNotSupported,
                            "Locating a missing folder is not available: no locate routine is installed.");
        return kVXErrNotSupported;
    }
    *answer = mLocateRoutine(parent, missing, title, displayName, favorite);
    return kVXNoErr;
}

#include "moc_brfolderspanemodel.cpp"
