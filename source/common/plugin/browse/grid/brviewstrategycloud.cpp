// The cloud-sync service's top level and the items of another computer,
// and the service as the cloud-sync views ask it.
#include "brviewstrategycloud.h"

#include <QMutexLocker>

#include "brbreadcrumbmgr.h"
#include "brviewlocation.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXNimbrelConfig.h"

namespace {

// This computer's client GUID as the service's configuration holds it.
QString configClientGuid() {
    // Without the service, or without its configuration, the result is an empty string, which
    // equals no filled GUID when catalogChanged() compares it with an item's computer.
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    VXNimbrelConfig* config = nimbrel ? nimbrel->config() : nullptr;
    return config ? config->getClientGuid() : QString();
}

// The top level's root key, set by the top level's strategy.
QMutex gTopKeyMutex;
// One key for the whole process: the top-level strategy constructed last holds it. Access goes
// through gTopKeyMutex, because topKey() gives the key to the other cloud-sync strategies.
VXExploreKey gTopKey;

} // namespace

// No strategy is built here. A maker runs when the factory calls it, and what it returns was made
// with new, so the caller takes it over.
void registerNimbrelViewStrategies() {
    BRViewStrategy::addStrategyMaker(kBRViewStrategyTopNimbrel, [](IBRViewStrategyController* c) {
        return new BRTopNimbrelViewStrategy(c);
    });
    BRViewStrategy::addStrategyMaker(kBRViewStrategyNimbrelFolder, [](IBRViewStrategyController* c) {
        return new BRNimbrelFolderViewStrategy(c);
    });
    BRViewStrategy::addStrategyMaker(kBRViewStrategyNimbrelAlbum, [](IBRViewStrategyController* c) {
        return new BRNimbrelAlbumViewStrategy(c);
    });
    BRViewStrategy::addStrategyMaker(kBRViewStrategyNimbrelClient, [](IBRViewStrategyController* c) {
        return new BRNimbrelClientViewStrategy(c);
    });
}

// =====================================================================================
// The top level
// =====================================================================================

BRTopNimbrelViewStrategy::BRTopNimbrelViewStrategy(IBRViewStrategyController* controller)
    : BRTopLevelViewStrategy(controller, VXNimbrel::displayName()) {
    QMutexLocker lock(&gTopKeyMutex);
    gTopKey = rootKey();
}

BRTopNimbrelViewStrategy::~BRTopNimbrelViewStrategy() {
    QMutexLocker lock(&gTopKeyMutex);
    // Another top-level strategy may have stored its own key since. Clearing without the
    // comparison would wipe that key, and the client view's handlesKey() refuses every key while
    // the top key is invalid.
    if (gTopKey == rootKey()) gTopKey = VXExploreKey();
}

VXExploreKey BRTopNimbrelViewStrategy::topKey() {
    QMutexLocker lock(&gTopKeyMutex);
    return gTopKey;
}

QString BRTopNimbrelViewStrategy::breadcrumbText() const {
    return VXNimbrel::displayName();
}

bool BRTopNimbrelViewStrategy::buildBreadcrumbs(BRBreadcrumbMgr* crumbs) {
    if (!crumbs) return false;
    crumbs->reset();
    crumbs->addBreadcrumb(false, rootKey(), VXNimbrel::displayName());
    return true;
}

// Walks the published keys, puts each item of another computer into that computer's folder through
// addToClientFolder(), then replaces the root's children with the folders met on the way. For
// example, items a and b of computer X, c of computer Y and d of this computer leave the root with
// X and Y.
VXResult BRTopNimbrelViewStrategy::rebuild() {
    // Held for the whole rebuild. QMutex is not recursive by default, so nothing called below may
    // come back into rebuild() on the same thread.
    QMutexLocker rebuilding(&mRebuildMutex);
    VXNimbrel* service = VXNimbrel::sharedInstance();
    // Nothing to ask counts as success: the root keeps the children it has and open() carries on.
    if (!service || !service->canListPublished() || !mRoot || !mExploreService) return kVXNoErr;
    QList<VXExploreKey> published;
    if (VXResult err = service->publishedKeys(&published)) {
        VX_LOG_EVENT(err);
        return err;
    }
    const QString thisClient = service->clientGUID();
    QList<VXExploreKey> clientFolders;
    for (const VXExploreKey& key : published) {
        VXRefOwner<VXExploreBaseItem> item;
        VXResult err = mExploreService->readCopy(key, 64, item.out());
        // The read can report no error and still give no item, so both are tested. One unreadable
        // item is skipped and the others are still listed.
        if (err != kVXNoErr || !item) {
            VX_LOG_EVENT(err);
            continue;
        }
        const QString clientGuid = item->getNimbrelClientGuid();
        VXNimbrelClientData record;
        // The error is logged but does not decide anything. Whether the service knows the computer
        // is judged by the GUID in the record.
        err = service->getClientData(clientGuid, false, &record);
        VX_LOG_EVENT(err);
        // Only items of computers the service knows, and not this one's.
        if (record.clientGuid.isEmpty() || clientGuid.isEmpty() || clientGuid == thisClient) continue;
        if (addToClientFolder(key, clientGuid, record.name, published) != kVXNoErr) continue;
        VXExploreKey folderKey;
        // Asked after addToClientFolder(), which may have just created the folder and written it
        // to the catalog. A computer with several items passes here once for each of them, hence
        // the test for a key already in the list.
        if (mExploreService->keyForGuid(clientGuid, &folderKey) == kVXNoErr &&
            !clientFolders.contains(folderKey))
            clientFolders.append(folderKey);
    }
    // Computers whose items are no longer published leave the list.
    return setRootChildren(clientFolders);
}

// Finds the computer's folder by using the client GUID as the folder's own GUID, or creates it,
// then adds the key, drops stale children and writes the folder back. The caller must have checked
// mRoot and mExploreService, which are used here without a test.
VXResult BRTopNimbrelViewStrategy::addToClientFolder(const VXExploreKey& key, const QString& clientGuid,
                                                     const QString& clientName,
                                                     const QList<VXExploreKey>& published) {
    VXRefOwner<VXExploreBaseItem> found;
    VXResult err = mExploreService->readCopy(clientGuid, 64, found.out());
    VX_LOG_EVENT(err);
    VXRefOwner<VXExploreFolder> folder;
    if (found && found->type() == kVXExploreItemFolder) {
        // Both owners point at the same object and each gives up one reference, so the second
        // owner needs a reference of its own.
        found->AddRef();
        folder.reset(static_cast<VXExploreFolder*>(found.get()));
        // The computer may have been renamed since.
        if (folder->isVirtual() && !clientName.isEmpty() && folder->name() != clientName)
            folder->setName(clientName);
    } else {
        folder.reset(
            static_cast<VXExploreFolder*>(VXExploreBaseItem::create(kVXExploreItemFolder, clientGuid)));
        if (!folder) return VX_LOG_EVENT(kVXErrNoMemory);
        // The virtual mark is what lets the branch above rename the folder later. A folder first
        // named by its GUID, because the name was not known, gets its proper name on a later
        // rebuild.
        folder->setVirtual(true);
        folder->setName(clientName.isEmpty() ? clientGuid : clientName);
        folder->setNimbrelClientGUID(clientGuid);
        // The client view's handlesKey() recognises a computer's folder by this parent GUID.
        folder->setParentGuid(mRoot->guid());
    }
    {
        // The lock covers reading, changing and storing the child list as one step, and is
        // released before the folder is written to the catalog.
        VXExploreItemLocker lock(folder.get());
        QList<VXExploreKey> children = folder->getChildren();
        if (!children.contains(key)) children.append(key);
        // What is no longer published leaves its computer's folder.
        QList<VXExploreKey> kept;
        // Order is kept. With children a and b, the new key c and a and c published, the folder
        // ends up with a and c.
        for (const VXExploreKey& child : children)
            if (published.contains(child)) kept.append(child);
        folder->setChildren(kept);
    }
    err = mExploreService->update(folder.get(), 0, QString());
    VX_LOG_EVENT(err);
    return err;
}

// The tree is rebuilt before the location or the controller is touched, so a failed rebuild
// returns with both unchanged. Without the service the view still opens on what the root holds.
VXResult BRTopNimbrelViewStrategy::open(BRViewLocation* location) {
    const bool exists = VXNimbrel::sharedInstance() != nullptr;
    if (exists) {
        if (VXResult err = rebuild()) {
            VX_LOG_EVENT(err);
            return err;
        }
    }
    if (location) location->setKeyAndType(location->key(), 8);
    if (mController) {
        if (exists) mController->setNimbrelView(true);
        mController->setPreviewModeEnabled(false);
    }
    return kVXNoErr;
}

// Takes back what open() set on the controller: the service's view is switched off and preview
// mode is allowed again.
void BRTopNimbrelViewStrategy::deactivate() {
    if (!mController) return;
    if (VXNimbrel::sharedInstance()) mController->setNimbrelView(false);
    mController->setPreviewModeEnabled(true);
}

void BRTopNimbrelViewStrategy::catalogChanged(const VXExploreServiceChange& change) {
    if (!mExploreService) return;
    switch (change.type) {
    case kBRNimbrelChangeRebuild:
    case kVXExploreChangeSyncClient: // a computer of the account changed (its name, its items)
        VX_LOG_EVENT(rebuild());
        break;
    case kBRNimbrelChangeClientRemoved: {
        // A computer left the account: its folder goes.
        if (change.guid.isEmpty()) break;
        VXRefOwner<VXExploreBaseItem> item;
        if (mExploreService->readCopy(change.guid, 64, item.out()) != kVXNoErr || !item) break;
        // The key has to be taken while the item is held, because both removal calls below need it
        // after the reference is gone.
        const VXExploreKey key = item->key();
        {
            // The inner scope ends the lock before the reference is dropped; the locker works on
            // the item itself.
            VXExploreItemLocker lock(item.get());
            item->setChildren({});
        }
        item.reset();
        removeRootChild(key);
        const VXResult err = mExploreService->removeItem(key, QStringLiteral("BRTopNimbrelViewStrategy"));
        // A folder that is already gone is the wanted result, so it is not logged as an error.
        if (err != kVXErrNotFound) VX_LOG_EVENT(err);
        break;
    }
    case kVXExploreChangeUpdated: {
        if (!(change.flags & kVXExploreFlagPublished) || !change.key.isValid() || change.guid.isEmpty())
            break;
        // Starts as true, and a failed query also leaves the case, so an item is added to the root
        // only when the catalog says it is not local.
        bool local = true;
        if (mExploreService->isLocal(change.guid, &local) != kVXNoErr || local) break;
        VX_LOG_EVENT(addRootChild(change.key));
        if (mController) mController->scheduleRefreshGrid(100);
        break;
    }
    case kBRNimbrelChangeClientPublished: {
        if (change.guid.isEmpty()) break;
        VXRefOwner<VXExploreBaseItem> item;
        VXResult err = mExploreService->readCopy(change.guid, 0, item.out());
        VX_LOG_EVENT(err);
        if (!item) break;
        const QString clientGuid = item->getNimbrelClientGuid();
        if (clientGuid.isEmpty() || clientGuid == configClientGuid()) break;
        // A computer not listed yet: the tree is built again.
        VXRefOwner<VXExploreBaseItem> folder;
        err = mExploreService->readCopy(clientGuid, 64, folder.out());
        VX_LOG_EVENT(err);
        if (!folder) VX_LOG_EVENT(rebuild());
        break;
    }
    default:
        break;
    }
}

// =====================================================================================
// The items of another computer
// =====================================================================================

BRNimbrelClientViewStrategy::~BRNimbrelClientViewStrategy() {
    releaseClientFolder();
}

// Called by open(), deactivate() and the destructor in any order. Setting the pointer to null
// keeps the one reference from being released twice.
void BRNimbrelClientViewStrategy::releaseClientFolder() {
    if (mClientFolder) mClientFolder->Release();
    mClientFolder = nullptr;
}

// A key belongs to this view when its item's parent is the top level's root. While no top-level
// strategy has set its key, no key is accepted.
bool BRNimbrelClientViewStrategy::handlesKey(const VXExploreKey& key) {
    if (!mExploreService || !key.isValid()) return false;
    const VXExploreKey top = BRTopNimbrelViewStrategy::topKey();
    if (!top.isValid()) return false;
    VXRefOwner<VXExploreBaseItem> item;
    const VXResult err = mExploreService->readCopy(key, kVXExploreReadWithoutChildren, item.out());
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return false;
    }
    return item && !item->parentGuid().isEmpty() && item->parentGuid() == top.value();
}

VXResult BRNimbrelClientViewStrategy::open(BRViewLocation* location) {
    if (!location || !mExploreService) return VX_LOG_EVENT(kVXErrNullObject);
    if (mController) {
        if (VXNimbrel::sharedInstance()) mController->setNimbrelView(true);
        mController->setPreviewModeEnabled(false);
    }
    location->setKeyAndType(location->key(), 10);
    mClientKey = location->key();
    // readFolderCopy() writes straight into mClientFolder, so the reference from an earlier open()
    // must be given up first or it would be lost.
    releaseClientFolder();
    const VXResult err = mExploreService->readFolderCopy(mClientKey, &mClientFolder);
    VX_LOG_EVENT(err);
    // A read that reports no error but gives no folder becomes an error, so success from open()
    // means mClientFolder is set.
    if (err == kVXNoErr && !mClientFolder) return VX_LOG_EVENT(kVXErrNullObject);
    return err;
}

void BRNimbrelClientViewStrategy::deactivate() {
    if (mController) {
        if (VXNimbrel::sharedInstance()) mController->setNimbrelView(false);
        mController->setPreviewModeEnabled(true);
    }
    // mClientKey stays as it was, so createSearchNode() still names the last opened computer after
    // this.
    releaseClientFolder();
}

bool BRNimbrelClientViewStrategy::buildBreadcrumbs(BRBreadcrumbMgr* crumbs) {
    if (!crumbs) return false;
    const VXExploreKey top = BRTopNimbrelViewStrategy::topKey();
    crumbs->reset();
    crumbs->addBreadcrumb(false, top, VXNimbrel::displayName());
    if (mClientFolder) crumbs->addBreadcrumb(false, top, mClientFolder->name());
    return true;
}

VXExploreSearchNode* BRNimbrelClientViewStrategy::createSearchNode() {
    VXExploreSearchNode* node = BRViewStrategy::createSearchNode();
    // The computer's published items: the children of its folder.
    node->setParent(mClientKey.isValid() ? mClientKey : BRTopNimbrelViewStrategy::topKey());
    node->leftParams().setTypes(
        {kVXExploreItemFolder, kVXExploreItemStaticAlbum, kVXExploreItemPhoto, kVXExploreItemVideo});
    return node;
}

void BRNimbrelClientViewStrategy::catalogChanged(const VXExploreServiceChange& change) {
    if (!mClientFolder || !mController || change.kind != kVXExploreItemFolder) return;
    if (change.type == kVXExploreChangeRemoved) {
        QList<VXExploreKey> children;
        {
            // The list is copied under the lock, and the comparison and the refresh run after it
            // is released.
            VXExploreItemLocker lock(mClientFolder);
            children = mClientFolder->getChildren();
        }
        if (children.contains(change.key)) mController->scheduleRefreshGrid(500);
    } else if (change.type == kBRNimbrelChangeClientPublished ||
               change.type == kBRNimbrelChangeClientUnpublished) {
        mController->scheduleRefreshGrid(500);
    }
}
