/*
 * Keeps the folder tree's rows in step with the catalog: it merges lists of child keys into sorted
 * child lists and tells the model around row changes so the views can follow. Work usually starts
 * when a view counts the rows of a watched folder. The first such count loads child keys from the
 * catalog, updateUIForNode removes, updates and adds rows to match, and a throttled scan request
 * goes to the model. A parent owns the nodes in its child list, and their addresses are recorded
 * with the model before they are deleted. The busy and first-scan flags keep a nested count from
 * starting a second load. The current model may be null, in which case lists still change but
 * nothing is announced.
 */
#include "brfolderspanemodelnode.h"

#include <QApplication>
#include <QDateTime>
#include <QStyle>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>

#include "brfolderspanelog.h"
#include "brfolderspanemodel.h"
#include "brfolderspanescanthread.h"
#include "brfolderspaneutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/os/VXVolumes.h"

namespace {

// May be null, so callers test it before use.
BRFoldersPaneModel* model() {
    return BRFoldersPaneModel::currentModel();
}

// Asks the model's listed names first, which spares a catalog read for each key of a large folder.
// An empty result means the name is unknown, not that the folder is gone.
QString readName(const QString& key) {
    if (BRFoldersPaneModel* m = model()) {
        const QString listed = m->listedName(key);
        if (!listed.isEmpty()) return listed;
    }
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || key.isEmpty()) return QString();
    VXExploreBaseItem* item = nullptr;
    if (catalog->readCopy(key, 0, &item) != kVXNoErr || !item) return QString();
    const QString name = item->name();
    // The item is a counted copy that this function must release; the name was taken from it
    // beforehand.
    item->Release();
    return name;
}

} // namespace

// Sets the link to the parent only. The node becomes a row when addChild or addChildren puts it in
// the parent's list, and until then its creator must free it.
BRFoldersPaneModelNode::BRFoldersPaneModelNode(BRFoldersPaneModelNode* parent, const QString& name)
    : mParent(parent), mName(name), mIcon(folderIcon()) {
    // A node at the address of one removed earlier is a new, live node.
    if (BRFoldersPaneModel* m = model()) m->forgetRemovedNode(this);
    BRFP_TRACE(1, QStringLiteral(" BRFoldersPaneModelNode::ctor ") + name);
}

// Frees the subtree without announcing rows. A node that is shown must leave through
// removeChildAtIndex, which does announce it.
BRFoldersPaneModelNode::~BRFoldersPaneModelNode() {
    removeChildren();
}

// Built on the first call and shared by all later ones, so nodes do not load the image again.
QIcon BRFoldersPaneModelNode::folderIcon() {
    static const QIcon icon = [] {
        QIcon i(QStringLiteral(":/VXWidgets/Browse/BrowseSmallFolder.png"));
        // An icon made from a file name is not null even when the file cannot be loaded, so the
        // available sizes are tested instead.
        if (i.availableSizes().isEmpty()) i = QIcon::fromTheme(QStringLiteral("folder"));
        // The widget style exists only with a QApplication; under a plain QCoreApplication this
        // last fallback is skipped.
        if (i.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
            i = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        return i;
    }();
    return icon;
}

// Keys are compared only when both nodes have one. Two folders named "A" with different keys are
// thus different children, while an "A" without a key matches the first "A" in the list.
int BRFoldersPaneModelNode::indexOfChild(const BRFoldersPaneModelNode* node) const {
    BRFP_TRACE(3, QStringLiteral(" BRFoldersPaneModelNode::indexOfChild"));
    if (!node) return -1;
    for (int i = 0; i < mChildren.size(); ++i) {
        const BRFoldersPaneModelNode* c = mChildren[i];
        if (!c || c->mName != node->mName) continue;
        if (!c->mKey.isEmpty() && !node->mKey.isEmpty() && c->mKey != node->mKey) continue;
        return i;
    }
    return -1;
}

// A busy node reports no rows, so a view does not walk a list that is being changed. Local nodes
// override this and report the current size.
int BRFoldersPaneModelNode::countChildren() {
    return mBusy ? 0 : mChildren.size();
}

// Passes the state down the subtree and has the model refresh the children's rows; this node's own
// row is left to the caller. When the value is unchanged the descendants are not visited at all.
void BRFoldersPaneModelNode::setPublished(bool published) {
    if (published == mPublished) return;
    mPublished = published;
    for (BRFoldersPaneModelNode* c : mChildren) {
        c->setPublished(published);
        if (BRFoldersPaneModel* m = model()) {
            const QModelIndex i = m->indexFromNode(c);
            if (i.isValid()) m->layoutChangedFor(i);
        }
    }
}

// The new child is not yet in the list. Pass it to adoptChild or addChildren, which take
// ownership.
BRFoldersPaneModelNode* BRFoldersPaneModelNode::createChild(const QString& name, const QString& key) {
    auto* child = new BRFoldersPaneModelNode(this, name);
    child->mKey = key;
    return child;
}

// A refused request leaves the time stamp alone, so repeated asking does not push the next scan
// further away. With the last request at 50000 ms, one at 60000 is refused and one at 60001
// passes. An unthrottled request always passes and restarts the wait.
bool BRFoldersPaneModelNode::takeScanSlot(bool throttle) {
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    if (throttle && now - mLastScanRequest <= kScanThrottleMs) return false;
    mLastScanRequest = now;
    return true;
}

// Identifies the folder by key alone; the local node's override adds its path. The index is filled
// in only when the row is to be expanded after the scan.
void BRFoldersPaneModelNode::requestFileSystemScan(bool throttle, bool withIndex) {
    if (!takeScanSlot(throttle)) return;
    auto* context = new BRFoldersPaneScanRequestContext();
    context->keyText = mKey;
    context->kind = type();
    if (withIndex && model()) {
        context->index = model()->indexFromNode(this);
        context->expandAfter = true;
    }
    if (model()) model()->addPathToScan(context);
    // Gives up this function's own reference, also when there was no model to hand the request to.
    context->Release();
}

// Compares the displayed names, not the stored ones, so a folder shown under a translated name
// sorts where the user expects it.
bool BRFoldersPaneModelNode::lessByName(const BRFoldersPaneModelNode* a, const BRFoldersPaneModelNode* b) {
    if (!a || !b) return false;
    return NaturalStringCaseInsensitiveCompareLessThan(a->displayName(), b->displayName());
}

// Binary search, valid only while the list is sorted by lessByName. With "img2" and "img10"
// present, "img9" gets row 1. A name equal in order to existing ones goes before them, and a null
// child gets the end position.
int BRFoldersPaneModelNode::insertPosition(const BRFoldersPaneModelNode* child) const {
    if (!child) return mChildren.size();
    auto it = std::lower_bound(mChildren.begin(), mChildren.end(), child,
                               [](const BRFoldersPaneModelNode* entry, const BRFoldersPaneModelNode* c) {
                                   return entry && lessByName(entry, c);
                               });
    return static_cast<int>(it - mChildren.begin());
}

// Reorders the list without telling the model, so persistent indexes and views are the caller's
// concern. Children that compare equal keep their order.
void BRFoldersPaneModelNode::sortChildren() {
    std::stable_sort(mChildren.begin(), mChildren.end(), &lessByName);
}

int BRFoldersPaneModelNode::addChild(BRFoldersPaneModelNode* child, bool* inserted) {
    if (inserted) *inserted = false;
    BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModelNode::addChild parent: ") + mName +
                      QStringLiteral(" child: ") + (child ? child->mName : QString()) +
                      QStringLiteral(" ptr: ") + (child ? QStringLiteral("true") : QStringLiteral("false")));
    if (!child) return -1;
    if (indexOfChild(child) >= 0) {
        BRFP_TRACE(1, QStringLiteral("BRFoldersPaneModelNode::addChild() - node already exists"));
        return -1;
    }
    mBusy = true;
    child->mParent = this;
    const int row = insertPosition(child);
    BRFoldersPaneModel* m = model();
    // The model must hear of the row before the list changes and again afterwards, as Qt's item
    // models require. The end is announced only if the start was accepted.
    const bool announced = m && m->beginInsertNode(this, row, -1);
    mChildren.insert(row, child);
    if (announced) m->endInsertNode();
    mBusy = false;
    if (inserted) *inserted = true;
    return row;
}

// After this call the child pointer may be dangling, because a refused node is deleted. Continue
// with the returned row, which is -1 for a null child.
int BRFoldersPaneModelNode::adoptChild(BRFoldersPaneModelNode* child) {
    bool inserted = false;
    const int row = addChild(child, &inserted);
    if (child && !inserted) {
        // Looked up before the delete, since the search reads the refused child's name and key.
        const int existing = indexOfChild(child);
        delete child;
        return existing;
    }
    return row;
}

// Does nothing when the node already has children, and the passed nodes then stay with the caller.
// Null entries are dropped. Duplicates are not looked for here, unlike in addChild, so the list
// must be free of them.
void BRFoldersPaneModelNode::addChildren(const QList<BRFoldersPaneModelNode*>& nodes) {
    if (nodes.isEmpty() || !mChildren.isEmpty()) return;
    // Sorted once, then announced as one block of rows.
    QVector<BRFoldersPaneModelNode*> sorted;
    sorted.reserve(nodes.size());
    for (BRFoldersPaneModelNode* n : nodes) {
        if (!n) continue;
        n->mParent = this;
        sorted.append(n);
    }
    std::stable_sort(sorted.begin(), sorted.end(), &lessByName);
    mBusy = true;
    BRFoldersPaneModel* m = model();
    const bool announced = m && m->beginInsertNode(this, 0, sorted.size());
    mChildren = sorted;
    // Cleared before the end is announced, so that a base node counted in response reports its new
    // rows and not the 0 of a busy node.
    mBusy = false;
    if (announced) m->endInsertNode();
}

BRFoldersPaneModelNode* BRFoldersPaneModelNode::childAtIndex(int row) const {
    BRFP_TRACE(3, QStringLiteral(" BRFoldersPaneModelNode::childAtIndex"));
    if (row < 0 || row >= mChildren.size()) return nullptr;
    return mChildren[row];
}

BRFoldersPaneModelNode* BRFoldersPaneModelNode::childWithName(const QString& name, int type) const {
    BRFP_TRACE(2, QStringLiteral("BRFoldersPaneModelNode::childWithName"));
    const int row = indexOfChildWithName(name, type);
    return row < 0 ? nullptr : mChildren[row];
}

// Type 0 accepts any type. Otherwise the virtual type() decides, so a subclass's answer counts.
int BRFoldersPaneModelNode::indexOfChildWithName(const QString& name, int type) const {
    BRFP_TRACE(3, QStringLiteral("BRFoldersPaneModelNode::indexOfChildWithName"));
    for (int i = 0; i < mChildren.size(); ++i) {
        const BRFoldersPaneModelNode* c = mChildren[i];
        if (c && c->mName == name && (type == 0 || c->type() == type)) return i;
    }
    return -1;
}

// An empty key finds the first child that has no key yet.
int BRFoldersPaneModelNode::indexOfChildWithKey(const QString& key, int type) const {
    BRFP_TRACE(3, QStringLiteral("BRFoldersPaneModelNode::indexOfChildWithKey"));
    for (int i = 0; i < mChildren.size(); ++i) {
        const BRFoldersPaneModelNode* c = mChildren[i];
        if (c && c->mKey == key && (type == 0 || c->type() == type)) return i;
    }
    return -1;
}

void BRFoldersPaneModelNode::removeChild(BRFoldersPaneModelNode* node) {
    const int row = mChildren.indexOf(node);
    if (row >= 0) removeChildAtIndex(row);
}

// With a model, a child that has no valid index is left in place. Otherwise listeners get the
// index while the child still exists, and the row is then taken out between the begin and end
// announcements.
void BRFoldersPaneModelNode::removeChildAtIndex(int row) {
    BRFP_TRACE(1, QStringLiteral(" BRFoldersPaneModelNode::removeChildAtIndex"));
    if (row < 0 || row >= mChildren.size()) return;
    BRFoldersPaneModelNode* child = mChildren[row];
    BRFoldersPaneModel* m = model();
    if (m) {
        const QModelIndex index = m->indexFromNode(child);
        if (!index.isValid()) return;
        emit m->nodeAboutToBeDeletedSignal(index);
        m->beginRemoveNode(this, row);
    }
    // The descendants go without announcements of their own, because removing the parent row
    // covers them.
    child->removeChildren();
    mChildren.removeAt(row);
    // Recorded before the memory is freed, so the model can recognise a stale pointer. The
    // constructor withdraws the record if a new node gets the same address.
    if (m) m->recordRemovedNode(child);
    delete child;
    if (m) m->endRemoveNode();
}

// Deletes the subtree from the leaves up and announces no rows. Each child leaves the list before
// it is deleted, so the list never holds a freed pointer.
void BRFoldersPaneModelNode::removeChildren() {
    if (mChildren.isEmpty()) return;
    BRFP_TRACE(1, QStringLiteral(" BRFoldersPaneModelNode::removeChildren"));
    BRFoldersPaneModel* m = model();
    while (!mChildren.isEmpty()) {
        BRFoldersPaneModelNode* child = mChildren.takeLast();
        child->removeChildren();
        if (m) m->recordRemovedNode(child);
        delete child;
    }
}

QString BRFoldersPaneModelNode::nameForKey(const QString& key) {
    return readName(key);
}

// When no name can be read the old one stays. The row is neither moved nor announced here, even if
// the new name sorts elsewhere.
void BRFoldersPaneModelNode::updateChildName(const QString& key) {
    const int row = indexOfChildWithKey(key, 0);
    if (row < 0) return;
    const QString name = readName(key);
    if (!name.isEmpty()) mChildren[row]->mName = name;
}

// The merge saves this busy mark, drops it for its own row changes and puts it back; the mark is
// finally cleared here.
void BRFoldersPaneModelNode::updateUIForNodeGuarded(const QStringList& keys) {
    mBusy = true;
    updateUIForNode(keys);
    mBusy = false;
}

// Makes the children match the keys. With children A, B, C and keys B, C, D, the row of A is
// removed, B and C are updated in place and D is created. Keeping existing nodes preserves their
// subtrees and expanded state. An empty list removes every child, so a failed read must not be
// passed on as one.
void BRFoldersPaneModelNode::updateUIForNode(const QStringList& keys) {
    if (!isAccessible()) return;
    // Hash lookups keep a rescan of a folder with many children linear.
    QHash<QString, int> wanted;
    wanted.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i)
        wanted.insert(keys[i], i);
    if (keys.size() != mChildren.size())
        BRFP_TRACE(
            1,
            QStringLiteral("Previous Count : %1 Current Count: %2").arg(mChildren.size()).arg(keys.size()));
    QSet<QString> present;
    // Children whose key is gone leave; the others are brought up to date.
    const bool wasBusy = mBusy;
    mBusy = false; // removals announce themselves row by row
    // Goes from the last row up, so a removal does not shift rows still to be visited. If two
    // children share a key, the lower one in the list is kept and the other removed.
    for (int row = mChildren.size() - 1; row >= 0; --row) {
        BRFoldersPaneModelNode* c = mChildren[row];
        if (!c) continue;
        if (wanted.contains(c->mKey) && !present.contains(c->mKey)) {
            present.insert(c->mKey);
            c->update();
        } else {
            removeChildAtIndex(row);
        }
    }
    QList<BRFoldersPaneModelNode*> fresh;
    // A new row's published state is the catalog's; items are published
    // only where the sync servers can be reached, so only then is each
    // read (a folder of thousands opens without as many reads).
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    VXExploreService* catalog =
        nimbrel && nimbrel->isServiceAvailable() ? VXExploreService::sharedInstance() : nullptr;
    for (const QString& key : keys) {
        // Also skips a key repeated in the list, because new keys are entered in the same set.
        if (present.contains(key)) continue;
        present.insert(key);
        BRFoldersPaneModelNode* child = createChild(readName(key), key);
        VXExploreBaseItem* item = nullptr;
        if (catalog && catalog->readCopy(key, 64 | kVXExploreReadWithoutChildren, &item) == kVXNoErr &&
            item) {
            // Replaces the state a local child took over from its parent. It must come before
            // setPublishedDetail, which ignores the call on an unpublished node. If the read
            // fails, the child keeps the state it was created with.
            child->setPublished(item->getNimbrel() == kVXExploreNimbrelPublished);
            if (BRFoldersPaneModelLocalNode* local = child->asLocalNode())
                local->setPublishedDetail(child->isPublished() && nimbrel->isSyncPaused(key));
            item->Release();
        }
        fresh.append(child);
    }
    if (!fresh.isEmpty()) {
        // An empty node takes the new rows as one block; otherwise each is placed singly among the
        // sorted children.
        if (mChildren.isEmpty()) {
            addChildren(fresh);
        } else {
            for (BRFoldersPaneModelNode* n : fresh)
                adoptChild(n);
        }
    }
    // Adding children clears the flag, so the value found on entry is put back for a caller that
    // is still loading.
    mBusy = wasBusy;
}

// ---------------------------------------------------------------------------

BRFoldersPaneModelLocalNode::BRFoldersPaneModelLocalNode(BRFoldersPaneModelNode* parent, const QString& name)
    : BRFoldersPaneModelNode(parent, name) {
    BRFP_TRACE(1, QStringLiteral(" BRFoldersPaneModelLocalNode::ctor ") + name);
    if (!parent) return;
    // The path is built from the parent's path and the name. Below a parent that is not a local
    // node it stays empty until setPath is called.
    if (const BRFoldersPaneModelLocalNode* p = parent->asLocalNode()) {
        mSectionType = p->mSectionType;
        if (!p->mPath.isEmpty() && !name.isEmpty()) setPath(p->mPath.append(name, true));
    }
}

// Looks up the volume again for every new path and leaves it empty when none is found. The key is
// not changed and may still belong to the old path.
void BRFoldersPaneModelLocalNode::setPath(const VXQtPath& path) {
    mPath = path;
    VXVolumeInfo volume;
    mVolumePath =
        VXVolumes::volumeForPath(path.toString(), &volume) ? VXQtPath(volume.rootPath, true) : VXQtPath();
}

int BRFoldersPaneModelLocalNode::indexOfChild(const BRFoldersPaneModelNode* node) const {
    return BRFoldersPaneModelNode::indexOfChild(node);
}

// Counting can have side effects: for a watched folder the first count loads the children
// synchronously, and later ones ask for a scan. A busy node, one without a path or one not watched
// just reports its current rows.
int BRFoldersPaneModelLocalNode::countChildren() {
    BRFP_TRACE(3, QStringLiteral(">>>> BRFoldersPaneModelNode::countChildren ") + mPath.toString());
    if (mBusy || mPath.isEmpty()) return mChildren.size();
    // Only a folder the user opened (the model follows it) reads its
    // children: the tree counts the rows under every visible row while some
    // rows are hidden, and reading each (all of "/"'s folders once "/" is
    // open) had the catalog explore far beyond what the user opened.
    BRFoldersPaneModel* m = model();
    if (!m || !m->isWatched(mPath)) return mChildren.size();
    if (mFirstScanPending) {
        // Cleared first: loading announces rows, and a view that asks again
        // meanwhile must not start a second load.
        mFirstScanPending = false;
        mBusy = true;
        readChildrenFromCatalog();
        mBusy = false;
        // Throttled because views count rows very often. The load above showed what the catalog
        // knows, and the scan is requested whether or not it succeeded.
        requestFileSystemScan(true, false);
    } else {
        requestFileSystemScan(true, false);
    }
    return mChildren.size();
}

// The translated name is used only for the user's actual desktop or pictures folder. A folder
// named "Desktop" elsewhere keeps its own name.
QString BRFoldersPaneModelLocalNode::displayName() const {
    // The name is looked at first: sorting asks for every row's display name
    // many times, and the user's folders are looked up only for these two.
    if (mName == QLatin1String("Desktop") && !mPath.isEmpty() &&
        QDir::cleanPath(mPath.toString()) ==
            QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
        return QStandardPaths::displayName(QStandardPaths::DesktopLocation);
    if (mName == QLatin1String("Pictures") && !mPath.isEmpty() &&
        QDir::cleanPath(mPath.toString()) ==
            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        return QStandardPaths::displayName(QStandardPaths::PicturesLocation);
    return mName;
}

// While the folder is being cataloged the tip shows progress, so 42.5 gives "42.5% done";
// otherwise it shows the path.
QString BRFoldersPaneModelLocalNode::toolTip() const {
    float progress = 0.f;
    if (isCataloging() && model() && model()->catalogingProgress(mPath, &progress))
        return QCoreApplication::translate("QObject", "%1% done").arg(QString::number(progress, 'g'));
    return mPath.platformSpecificPath();
}

// The constructor has already derived the path and section type. The published state is taken from
// this folder until the catalog's own value is read.
BRFoldersPaneModelNode* BRFoldersPaneModelLocalNode::createChild(const QString& name, const QString& key) {
    auto* child = new BRFoldersPaneModelLocalNode(this, name);
    child->mKey = key;
    child->mPublished = mPublished;
    return child;
}

void BRFoldersPaneModelLocalNode::requestFileSystemScan(bool throttle, bool withIndex) {
    if (!takeScanSlot(throttle)) return;
    BRFP_TRACE(1, QStringLiteral(">>>> BRFoldersPaneModelNode::requestFileSystemScan ") + mPath.toString());
    auto* context = new BRFoldersPaneScanRequestContext();
    context->path = mPath;
    context->keyText = mKey;
    context->kind = type();
    if (withIndex && model()) {
        context->index = model()->indexFromNode(this);
        context->expandAfter = true;
    }
    if (model()) model()->addPathToScan(context);
    context->Release();
}

void BRFoldersPaneModelLocalNode::refresh() {
    readCatalogState();
}

// Finds the item by path and not by the stored key, so an outdated key is replaced. Fields are set
// directly: children are not touched and no row change is announced.
void BRFoldersPaneModelLocalNode::readCatalogState() {
    if (!hasCatalogEntry()) return;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || mPath.isEmpty()) return;
    VXExploreKey key;
    if (catalog->keyFromPath(VXQtPath(mPath.toString(), true), &key) != kVXNoErr) return;
    VXExploreBaseItem* item = nullptr;
    const VXResult err = catalog->readCopy(key, 0, &item);
    if (err || !item) {
        // The node keeps what it showed.
        if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        if (!err) VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
        return;
    }
    mDisplayColor = item->metadata().label;
    mKey = item->guid();
    mPublished = item->getNimbrel() == kVXExploreNimbrelPublished;
    // A published folder whose sync is paused shows its own badge.
    VXNimbrel* nimbrel = mPublished ? VXNimbrel::sharedInstance() : nullptr;
    // Depends on the published flag and key just read, so it has to follow both.
    mPublishedDetail = nimbrel && nimbrel->isSyncPaused(mKey);
    item->Release();
}

bool BRFoldersPaneModelLocalNode::readChildrenFromCatalog() {
    if (mPath.isEmpty() || !model()) return false;
    // The volume was not found when the path was set; it may have been mounted since.
    if (mVolumePath.isEmpty()) setPath(mPath);
    // Leaves before the catalog is asked, so an offline volume does not empty the folder's rows.
    if (!VXVolumes::isVolumeOnline(mPath.toString())) return false;
    std::vector<QString> keys;
    // A folder the catalog cannot list keeps its children.
    if (!model()->getChildFoldersForPathFromExploreService(mPath, &keys)) return false;
    QStringList list;
    list.reserve(static_cast<int>(keys.size()));
    for (QString& k : keys)
        list.append(std::move(k));
    updateUIForNode(list);
    return true;
}

// For "/home/u" and a data folder "/home/u/.cache/app", the rest is ".cache/app". Outside a
// sandbox it is cut to ".cache", and the GUID of "/home/u/.cache" is returned if that folder
// exists and is hidden. In a sandbox the whole rest is used and hidden status is not required.
QStringList BRFoldersPaneModelLocalNode::hiddenDataFolderKeys() const {
    QStringList keys;
    if (mPath.isEmpty()) return keys;
    QString mine = QDir::cleanPath(mPath.toString());
    // The closing slash makes the prefix test work on whole components, so "/home/u" does not
    // match "/home/user2". The root "/" already has it.
    if (!mine.endsWith('/')) mine += '/';
    const bool sandboxed = VXProcessGetSandboxed();
    for (const VXQtPath& data : BRFoldersPaneUtils::productDataFolders()) {
        const QString text = QDir::cleanPath(data.toString());
        if (!text.startsWith(mine) || text.size() <= mine.size()) continue;
        QString rest = text.mid(mine.size());
        if (!sandboxed) rest = rest.section('/', 0, 0);
        if (rest.isEmpty()) continue;
        // The child's real path: this folder's path with the rest.
        const QString child = mine + rest;
        if (!QDir(child).exists()) continue;
        if (!sandboxed && !QFileInfo(child).isHidden()) continue;
        QString guid;
        if (VXExploreService* catalog = VXExploreService::sharedInstance())
            catalog->guidFromPath(VXQtPath(child, true), &guid);
        // Several data folders can share the same first folder, which is then listed once.
        if (!guid.isEmpty() && !keys.contains(guid)) keys << guid;
    }
    return keys;
}

void BRFoldersPaneModelLocalNode::updateUIForNode(const QStringList& keys) {
    if (!isAccessible()) return;
    BRFP_TRACE(1, QStringLiteral(">>>> BRFoldersPaneModelNode::updateUIForNode(): ") + mPath.toString());
    QStringList wanted = keys;
    // A hidden folder the catalog listed as well does no harm, since the base merge ignores
    // repeated keys.
    wanted += hiddenDataFolderKeys();
    if (!mPath.isEmpty()) {
        // Each child is tested by its own path (this folder's path with the
        // child's name), not by its key.
        QString mine = QDir::cleanPath(mPath.toString());
        if (!mine.endsWith('/')) mine += '/';
        QStringList shown;
        shown.reserve(wanted.size());
        for (const QString& key : wanted) {
            const QString name = nameForKey(key);
            // A key without a readable name cannot be tested by path and is kept.
            if (name.isEmpty() || BRFoldersPaneUtils::isDisplayableFolder(mine + name)) shown << key;
        }
        wanted = std::move(shown);
    }
    BRFoldersPaneModelNode::updateUIForNode(wanted);
    BRFP_TRACE(1, QStringLiteral("<<<< BRFoldersPaneModelNode::updateUIForNode(): ") + mPath.toString());
}

// The section type is inherited from the parent, so folders below the catalog section qualify
// while the same folder shown in another section does not.
bool BRFoldersPaneModelLocalNode::isCataloging() const {
    return mSectionType == kTypeCatalog && model() && model()->hasCatalogingEntry(mPath);
}

// Unlike isCataloging it does not look at the section. The fraction is dropped, so 42.9 becomes
// 42.
int BRFoldersPaneModelLocalNode::catalogingBadge() const {
    float progress = 0.f;
    if (!model() || !model()->catalogingProgress(mPath, &progress)) return -1;
    return static_cast<int>(progress);
}

// Cleaning drops a trailing slash, so "/a/b/" gives "b". The root "/" has no last component and
// gives an empty name.
void BRFoldersPaneModelLocalNode::setNameFromPath(const VXQtPath& path) {
    if (!path.isEmpty()) mName = QDir::cleanPath(path.toString()).section('/', -1);
}

// Visits all descendants first, and each tests its own path, so this node need not lie under the
// old prefix itself. Moving "/a/b" to "/a/x" turns "/a/b/c" into "/a/x" plus "/c". Names are left
// alone; setNameFromPath changes those.
void BRFoldersPaneModelLocalNode::renamePathPrefix(const VXQtPath& oldPrefix, const VXQtPath& newPrefix) {
    for (BRFoldersPaneModelNode* c : mChildren)
        if (BRFoldersPaneModelLocalNode* l = c ? c->asLocalNode() : nullptr)
            l->renamePathPrefix(oldPrefix, newPrefix);
    const QString from = QDir::cleanPath(oldPrefix.toString());
    const QString mine = QDir::cleanPath(mPath.toString());
    if (mPath.isEmpty() || from.isEmpty() || !VXQtPathUtils::isPathInsideFolder(mine, from)) return;
    const VXQtPath moved(QDir::cleanPath(newPrefix.toString()) + mine.mid(from.size()), true);
    setPath(moved);
    QString guid;
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) catalog->guidFromPath(moved, &guid);
    // The old key is dropped even when the catalog has no GUID for the new path, because it
    // belongs to the old one. readCatalogState then sets it from the item if one is found.
    mKey = guid;
    readCatalogState();
}

// Goes down one level at a time through the first child that holds the target. It sees only
// children already loaded, loads none and never returns this node itself.
BRFoldersPaneModelLocalNode* BRFoldersPaneModelLocalNode::descendantForPath(const VXQtPath& path) {
    const QString target = QDir::cleanPath(path.toString());
    BRFoldersPaneModelLocalNode* node = this;
    while (node) {
        BRFoldersPaneModelLocalNode* next = nullptr;
        for (BRFoldersPaneModelNode* c : node->mChildren) {
            BRFoldersPaneModelLocalNode* l = c ? c->asLocalNode() : nullptr;
            if (!l || l->mPath.isEmpty()) continue;
            const QString p = QDir::cleanPath(l->mPath.toString());
            if (p == target) return l;
            if (VXQtPathUtils::isPathInsideFolder(target, p)) {
                next = l;
                break;
            }
        }
        node = next;
    }
    return nullptr;
}

// The same walk, but it ends at the last node reached and so never returns null. With "/home" and
// "/home/u" loaded, "/home/u/x/y" gives the node of "/home/u".
BRFoldersPaneModelLocalNode* BRFoldersPaneModelLocalNode::nodeForPath(const VXQtPath& path) {
    const QString target = QDir::cleanPath(path.toString());
    BRFoldersPaneModelLocalNode* node = this;
    for (;;) {
        BRFoldersPaneModelLocalNode* next = nullptr;
        for (BRFoldersPaneModelNode* c : node->mChildren) {
            BRFoldersPaneModelLocalNode* l = c ? c->asLocalNode() : nullptr;
            if (!l || l->mPath.isEmpty()) continue;
            const QString p = QDir::cleanPath(l->mPath.toString());
            if (p == target) return l;
            if (VXQtPathUtils::isPathInsideFolder(target, p)) {
                next = l;
                break;
            }
        }
        if (!next) return node;
        node = next;
    }
}

// Progress 50 gives 50 / 12.5 = 4 and so badge 19; 99 gives 7 and badge 22. The early return keeps
// 0 and 100 percent without a badge.
int BRFoldersPaneModelLocalNode::progressBadge() const {
    float progress = 0.f;
    if (!isCataloging() || !model() || !model()->catalogingProgress(mPath, &progress)) return 0;
    if (progress < 0.01f || progress >= 100.f) return 0;
    // Eight images, one per eighth of the way.
    return 15 + std::min(7, static_cast<int>(progress / 12.5f));
}

// Compares the path objects directly, while the two walks above compare cleaned text. Only direct
// children are searched.
int BRFoldersPaneModelLocalNode::indexOfChildWithPath(const VXQtPath& path, int type) const {
    BRFP_TRACE(3, QStringLiteral("BRFoldersPaneModelNode::indexOfChildWithName"));
    for (int i = 0; i < mChildren.size(); ++i) {
        const BRFoldersPaneModelNode* c = mChildren[i];
        const BRFoldersPaneModelLocalNode* l = c ? c->asLocalNode() : nullptr;
        if (l && l->mPath == path && (type == 0 || c->type() == type)) return i;
    }
    return -1;
}
