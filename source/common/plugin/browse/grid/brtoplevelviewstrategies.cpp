/*
 * Lists the top levels of the browse module (catalogued folders, albums, drives, cloud services)
 * as children of a virtual root folder held in memory. A strategy's open collects the keys of its
 * sources, stores them under the root through setRootChildren and then points the view location at
 * the root's key. Between opens, the albums strategy follows catalog changes and the drives
 * strategy follows mounts, each adding or removing single children and scheduling a grid refresh.
 * Searches and breadcrumbs work from the same root, so its list has to be filled by open before
 * they mean anything. Errors come back as VXResult values.
 */
#include <QMetaObject>
#include <QPointer>

#include "brbreadcrumbmgr.h"
#include "brlocalviewstrategies.h"
#include "brviewlocation.h"
#include "sxsettings.h"
#include "sxsourcesmodel.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"

// =====================================================================================
// The common top level: a virtual root folder kept in the catalog's memory
// =====================================================================================

BRTopLevelViewStrategy::BRTopLevelViewStrategy(IBRViewStrategyController* controller, const QString& rootName)
    : BRNoFileCommands(controller) {
    // The reference obtained here is kept for the strategy's whole life and given back in the
    // destructor. The cast relies on asking for the folder kind.
    mRoot = static_cast<VXExploreFolder*>(VXExploreBaseItem::create(kVXExploreItemFolder));
    mRoot->setVirtual(true);
    mRoot->setName(rootName);
    // The root is only ever in memory; what the catalog answers of it is
    // rebuilt by open each time.
    if (mExploreService) mExploreService->update(mRoot, 0, QString());
}

// Runs before the base destructor gives back the catalog service, so the root goes while the
// service is still held.
BRTopLevelViewStrategy::~BRTopLevelViewStrategy() {
    if (mRoot) mRoot->Release();
}

// Without a root this is a default-constructed key.
VXExploreKey BRTopLevelViewStrategy::rootKey() const {
    return mRoot ? mRoot->key() : VXExploreKey();
}

// The list is returned by value, so callers may edit it or loop over it after the lock is gone
// while the root itself changes.
QList<VXExploreKey> BRTopLevelViewStrategy::rootChildren() {
    VXExploreItemLocker lock(mRoot);
    return mRoot->getChildren();
}

// Replaces the whole list in memory first and then tells the catalog. When the update fails the
// root already holds the new children, and the error is logged here, so callers pass it on without
// logging it again.
VXResult BRTopLevelViewStrategy::setRootChildren(const QList<VXExploreKey>& children) {
    if (!mExploreService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXExploreItemLocker lock(mRoot);
    mRoot->setChildren(children);
    return VX_LOG_EVENT(mExploreService->update(mRoot, 0, QString()));
}

// An invalid key counts as success and changes nothing. With A and B listed, adding C stores A, B,
// C, while adding B stores A, B once more without a duplicate.
VXResult BRTopLevelViewStrategy::addRootChild(const VXExploreKey& key) {
    if (!key.isValid()) return kVXNoErr;
    // Stored even when listed already: a drive's name may have come with it.
    QList<VXExploreKey> children = rootChildren();
    if (!children.contains(key)) children.append(key);
    return setRootChildren(children);
}

// The answer says only whether the key was listed. An unlisted key costs no catalog update, and a
// failed store is logged by setRootChildren but does not change the answer.
bool BRTopLevelViewStrategy::removeRootChild(const VXExploreKey& key) {
    QList<VXExploreKey> children = rootChildren();
    if (!children.removeAll(key)) return false;
    setRootChildren(children);
    return true;
}

bool BRTopLevelViewStrategy::buildBreadcrumbs(BRBreadcrumbMgr* crumbs) {
    if (!crumbs) return false;
    crumbs->setSingleBreadcrumb(breadcrumbText());
    return true;
}

// Starts from the base's node, which carries the RAW-plus-JPEG grouping, then narrows it to the
// root's children and to folders and albums. Both settings end up in the same left parameters.
VXExploreSearchNode* BRTopLevelViewStrategy::createSearchNode() {
    VXExploreSearchNode* node = BRViewStrategy::createSearchNode();
    node->setParent(rootKey());
    node->leftParams().setTypes({kVXExploreItemFolder, kVXExploreItemStaticAlbum, kVXExploreItemSmartAlbum});
    return node;
}

// =====================================================================================
// The catalogued folders
// =====================================================================================

BRTopCatalogsViewStrategy::BRTopCatalogsViewStrategy(IBRViewStrategyController* controller)
    : BRTopLevelViewStrategy(controller, tr("Favorites")) {}

VXResult BRTopCatalogsViewStrategy::open(BRViewLocation* location) {
    if (!mExploreService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    QList<VXExploreFolder*> roots;
    if (VXResult err = mExploreService->getRootCatalogedFolders(&roots)) return VX_LOG_EVENT(err);
    QList<VXExploreKey> children;
    for (VXExploreFolder* folder : roots) {
        // The key has to be read before the release, since the folder may not outlive it.
        children.append(folder->key());
        folder->Release();
    }
    if (VXResult err = setRootChildren(children)) return err;
    // The location is set last, so a failed open leaves it as it was.
    if (location) location->setKeyAndType(rootKey(), BRViewLocation::kAllCatalogedFolders);
    return kVXNoErr;
}

// Chooses between listing the folders, adjusting a search that has run and starting a new one.
// Whichever branch is taken, the controller hears of a changed location at the end.
void BRTopCatalogsViewStrategy::search(VXExploreSearchNode* filter, int32_t mode) {
    if (!mController) return;
    if (!filter || filter->isUserCriteriaEmpty()) {
        // No criteria: the grid lists the catalogued folders.
        mController->reinitGrid();
    } else if (mode != kBRSearchAnew && mSearchRun) {
        // Once a search has run, narrowing hands the filter to the grid without building a new
        // base. Other modes apart from a fresh search leave the grid's content alone here.
        if (mode == kBRSearchNarrow) mController->gridShowSearch(filter);
    } else {
        // Criteria search the photos inside the catalogued folders.
        VXRefOwner<VXExploreSearchNode> base(new VXExploreSearchNode());
        // These are the children stored by the last open, and subfolders are included because the
        // photos may lie at any depth below them.
        QList<VXExploreKey> roots = rootChildren();
        base->setParents(roots);
        base->setIncludeSubfolders(true);
        VX_LOG_EVENT(mController->gridSearch(base.get(), filter));
        mSearchRun = true;
    }
    mController->locationChanged();
}

// =====================================================================================
// The albums
// =====================================================================================

BRTopAlbumsViewStrategy::BRTopAlbumsViewStrategy(IBRViewStrategyController* controller)
    : BRTopLevelViewStrategy(controller, tr("Albums")) {}

namespace {

// A top-level album is nested in no other album and a member of none.
VXResult isTopLevelAlbumItem(VXExploreService* catalog, VXExploreAlbum* album, bool* topLevel) {
    *topLevel = false;
    VXExploreItemLocker lock(album);
    // A nested album is settled by its parent alone, which saves the membership query. The answer
    // was set to false beforehand, so a failed query also leaves it false.
    if (!album->parentGuid().isEmpty()) return kVXNoErr;
    QList<QPair<VXExploreKey, int32_t>> memberships;
    if (VXResult err = catalog->albumMembership(album->key(), &memberships)) return err;
    *topLevel = memberships.isEmpty();
    return kVXNoErr;
}

} // namespace

// Filters the catalog's albums down to the top-level ones. The root keeps its former children if
// any album cannot be judged, because the list is stored only after the loop has succeeded.
VXResult BRTopAlbumsViewStrategy::open(BRViewLocation* location) {
    if (!mExploreService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    QList<VXExploreAlbum*> albums;
    if (VXResult err = mExploreService->getAllAlbums(&albums)) return VX_LOG_EVENT(err);
    QList<VXExploreKey> children;
    VXResult result = kVXNoErr;
    for (VXExploreAlbum* album : albums) {
        bool topLevel = false;
        // After the first failure the remaining albums are no longer examined, but the loop goes
        // on so that each one is still released. The root's own key is left out so that it cannot
        // become its own child.
        if (result == kVXNoErr && album->key() != rootKey()) {
            result = isTopLevelAlbumItem(mExploreService, album, &topLevel);
            if (topLevel) children.append(album->key());
        }
        album->Release();
    }
    if (result != kVXNoErr) return VX_LOG_EVENT(result);
    if (VXResult err = setRootChildren(children)) return err;
    if (location) location->setKeyAndType(rootKey(), BRViewLocation::kAllAlbums);
    return kVXNoErr;
}

// Brings one album's place in the root list in line with the catalog, without a full open.
VXResult BRTopAlbumsViewStrategy::rereadMembership(const VXExploreKey& key) {
    if (!mExploreService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXRefOwner<VXExploreAlbum> album;
    if (VXResult err = mExploreService->readAlbumCopy(key, album.out())) return VX_LOG_EVENT(err);
    // Stays false when the read succeeds but yields no album, so a listed key without an album is
    // taken out below.
    bool topLevel = false;
    if (album)
        if (VXResult err = isTopLevelAlbumItem(mExploreService, album.get(), &topLevel))
            return VX_LOG_EVENT(err);
    // Only a mismatch leads to work: top-level but unlisted is added, listed but no longer
    // top-level is removed. In the two matching cases the grid is not refreshed.
    const bool listed = rootChildren().contains(key);
    if (topLevel && !listed) {
        if (VXResult err = addRootChild(key)) return err;
        if (mController) mController->scheduleRefreshGrid(100);
    } else if (!topLevel && listed) {
        removeRootChild(key);
        if (mController) mController->scheduleRefreshGrid(100);
    }
    return kVXNoErr;
}

// Keeps the list current between opens. Changes to other kinds of item and to the root itself are
// dropped first, then albums the controller does not count as top-level. Without a controller that
// last test is skipped.
void BRTopAlbumsViewStrategy::catalogChanged(const VXExploreServiceChange& change) {
    if (change.kind != kVXExploreItemStaticAlbum && change.kind != kVXExploreItemSmartAlbum) return;
    if (!change.key.isValid() || change.key == rootKey()) return;
    if (mController && !mController->isTopLevelAlbum(change.key)) return;
    switch (change.type) {
    case kVXExploreChangeAdded:
        rereadMembership(change.key);
        break;
    case kVXExploreChangeUpdated:
        // A move under another album (or back to the top) changes where it
        // belongs.
        if (change.flags & kVXExploreFlagLocation) rereadMembership(change.key);
        break;
    case kVXExploreChangeRemoved:
        // A refresh is scheduled only if the album was really listed.
        if (removeRootChild(change.key) && mController) mController->scheduleRefreshGrid(500);
        break;
    default:
        break;
    }
}

// =====================================================================================
// The drives
// =====================================================================================

// Hears the catalog's mount watch on its thread and hands each volume to the
// strategy on the GUI thread.
class BRTopDrivesViewStrategy::MountListener : public IVXExploreDataSourceOnlineListener {
public:
    // The guard belongs to the thread that constructs the listener, and the queued calls are
    // delivered on that thread.
    explicit MountListener(BRTopDrivesViewStrategy* strategy) : mStrategy(strategy), mGuard(new QObject()) {}
    // Deleting the guard also discards the calls still queued for it, so none reaches a strategy
    // that is gone.
    ~MountListener() override { delete mGuard; }
    void dataSourceOnline(const VXQtPath& root) override { post(root, true); }
    void dataSourceOffline(const VXQtPath& root) override { post(root, false); }

private:
    // May run on the catalog's thread, so it touches no strategy state and only queues the call.
    // The path is captured by value because the caller's reference need not last until delivery.
    void post(const VXQtPath& root, bool online) {
        QPointer<QObject> guard(mGuard);
        BRTopDrivesViewStrategy* strategy = mStrategy;
        QMetaObject::invokeMethod(
            mGuard,
            [guard, strategy, root, online] {
                if (!guard) return;
                if (online)
                    strategy->volumeOnline(root);
                else
                    strategy->volumeOffline(root);
            },
            Qt::QueuedConnection);
    }
    BRTopDrivesViewStrategy* mStrategy;
    QObject* mGuard;
};

BRTopDrivesViewStrategy::BRTopDrivesViewStrategy(IBRViewStrategyController* controller)
    : BRTopLevelViewStrategy(controller, tr("Drives")) {
    if (mExploreService) {
        // The listener is built before it is registered, and without a catalog there is none. The
        // catalog receives a plain pointer while the strategy keeps ownership, which is why the
        // destructor must unregister it.
        mMountListener = std::make_unique<MountListener>(this);
        mExploreService->addDataSourceStateListener(mMountListener.get());
    }
}

BRTopDrivesViewStrategy::~BRTopDrivesViewStrategy() {
    // Once removed the listener is not called again; what it queued goes
    // with its guard.
    if (mExploreService && mMountListener)
        mExploreService->removeDataSourceStateListener(mMountListener.get());
    // Must follow the removal above, otherwise the catalog could call a destroyed listener.
    mMountListener.reset();
}

// Gets the key of a drive's root folder and, if the drive has a display name, puts a folder copy
// bearing that name under the virtual root.
VXResult BRTopDrivesViewStrategy::driveFolder(const VXQtPath& root, const QString& name, VXExploreKey* key) {
    if (!mExploreService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    if (VXResult err = mExploreService->discoverFolder(VXQtPath(root.toString(), true), key))
        return VX_LOG_EVENT(err);
    if (!name.isEmpty()) {
        VXRefOwner<VXExploreFolder> folder;
        // The name is optional: if the copy cannot be read, the key is still returned with success
        // and the drive is listed without it.
        if (mExploreService->readFolderCopy(*key, folder.out()) == kVXNoErr && folder) {
            folder->setAlternateName(name);
            VXExploreItemLocker lock(mRoot);
            mRoot->addChild(folder.get());
        }
    }
    return kVXNoErr;
}

// Lists the drives that are online now. A missing catalog is reported by driveFolder, or by
// setRootChildren when there is no drive to look up.
VXResult BRTopDrivesViewStrategy::open(BRViewLocation* location) {
    SXSourcesModel::SourceList drives;
    SXSourcesModel::instance()->volumeSources(&drives);
    QList<VXExploreKey> children;
    VXResult result = kVXNoErr;
    {
        VXExploreItemLocker lock(mRoot);
        // Emptied before the loop because driveFolder adds named folders to the root as it goes,
        // and children of an earlier open would otherwise remain among them.
        mRoot->setChildren({});
    }
    for (SXSourcesModel::Source* source : drives) {
        auto* drive = static_cast<SXSourcesModel::VolumeSource*>(source);
        // Offline drives are not listed (a later mount adds them).
        if (!SXSourcesModel::instance()->isVolumeOnline(drive->path)) continue;
        VXExploreKey key;
        // Leaves the loop instead of returning, so that the sources are still deleted below.
        if ((result = driveFolder(drive->path, drive->displayName, &key)) != kVXNoErr) break;
        children.append(key);
    }
    SXSourcesModel::deleteSources(&drives);
    if (result != kVXNoErr) return result;
    if (VXResult err = setRootChildren(children)) return err;
    if (location) location->setKeyAndType(rootKey(), BRViewLocation::kDrives);
    return kVXNoErr;
}

// Adds a freshly mounted volume. The order matters: driveFolder places the named folder under the
// root first, and addRootChild then stores the list.
VXResult BRTopDrivesViewStrategy::volumeOnline(const VXQtPath& root) {
    // A volume the sources model does not list (a pseudo file system) is
    // not a drive.
    SXSourcesModel::SourceList drives;
    SXSourcesModel::instance()->volumeSources(&drives);
    QString name;
    bool isDrive = false;
    // The source's path may carry a trailing slash the mount path lacks: a mount at /media/card
    // matches a source at /media/card or /media/card/.
    for (SXSourcesModel::Source* source : drives)
        if (source->path.toString() == root.toString() ||
            source->path.toString() == root.toString() + QLatin1Char('/')) {
            isDrive = true;
            name = static_cast<SXSourcesModel::VolumeSource*>(source)->displayName;
        }
    SXSourcesModel::deleteSources(&drives);
    if (!isDrive) return kVXNoErr;
    VXExploreKey key;
    if (VXResult err = driveFolder(root, name, &key)) return err;
    if (VXResult err = addRootChild(key)) return err;
    if (mController) mController->scheduleRefreshGrid(500);
    return kVXNoErr;
}

void BRTopDrivesViewStrategy::volumeOffline(const VXQtPath& root) {
    if (!mExploreService) return;
    // The loop runs over a copy of the list, so removing a child inside it does not disturb the
    // iteration. A key whose path cannot be found is skipped and stays listed.
    for (const VXExploreKey& key : rootChildren()) {
        VXQtPath path;
        if (mExploreService->pathForKey(key, &path) != kVXNoErr) continue;
        QString a = path.toString(), b = root.toString();
        // Trailing slashes are cut from both sides, so /media/card/ and /media/card compare equal.
        // The size test keeps the file system root / from becoming empty.
        while (a.size() > 1 && a.endsWith('/'))
            a.chop(1);
        while (b.size() > 1 && b.endsWith('/'))
            b.chop(1);
        if (a == b) {
            removeRootChild(key);
            if (mController) mController->scheduleRefreshGrid(500);
        }
    }
}

// =====================================================================================
// The cloud-drive services' folders
// =====================================================================================

BRCloudSourceViewStrategy::BRCloudSourceViewStrategy(IBRViewStrategyController* controller)
    : BRTopLevelViewStrategy(controller, tr("Cloud Services")) {}

// Lists the cloud services' folders, leaving out those the user has hidden. The first folder that
// cannot be made known ends the loop and fails the open, after the sources have been deleted.
VXResult BRCloudSourceViewStrategy::open(BRViewLocation* location) {
    if (!mExploreService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    SXSettings* settings = SXSettings::sharedInstance();
    // Without settings nothing is hidden. The entries are compared with the sources' names, not
    // with their paths.
    const QStringList hidden = settings ? settings->sourcesToHide() : QStringList();
    SXSourcesModel::SourceList sources;
    SXSourcesModel::instance()->createCloudSources(&sources);
    {
        VXExploreItemLocker lock(mRoot);
        mRoot->setChildren({});
    }
    QList<VXExploreKey> children;
    VXResult result = kVXNoErr;
    for (SXSourcesModel::Source* source : sources) {
        if (source->path.isEmpty() || hidden.contains(source->name)) continue;
        // A service's folder the catalog has not met yet is made known the
        // way a drive's is, without cataloguing it.
        VXExploreKey key;
        result = mExploreService->discoverFolder(VXQtPath(source->path.toString(), true), &key);
        if (result != kVXNoErr) {
            VX_LOG_EVENT(result);
            break;
        }
        children.append(key);
    }
    SXSourcesModel::deleteSources(&sources);
    if (result != kVXNoErr) return result;
    if (VXResult err = setRootChildren(children)) return err;
    if (location) location->setKeyAndType(rootKey(), BRViewLocation::kCloudSource);
    return kVXNoErr;
}
