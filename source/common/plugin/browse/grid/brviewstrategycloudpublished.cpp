// A folder or an album published to the cloud-sync service, shown as it
// is: the two share their steps; the folder's path bar runs up to its
// synced root, the album's up its album chain.
#include <QList>

#include "brbreadcrumbmgr.h"
#include "brviewlocation.h"
#include "brviewstrategycloud.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"

namespace {

// The usage events of opening a published folder or album.
constexpr const char* kVXAnalyticsVarnelSyncBrowseFolder = "VarnelSyncBrowseFolder";
constexpr const char* kVXAnalyticsVarnelSyncBrowseAlbum = "VarnelSyncBrowseAlbum";

// The crumbs of a chain of items, the top first; each is released.
void addChain(BRBreadcrumbMgr* crumbs, QList<VXExploreBaseItem*>* chain) {
    // Key and name are read before Release(), which may destroy the item.
    for (VXExploreBaseItem* item : *chain) {
        crumbs->addBreadcrumb(false, item->key(), item->name());
        item->Release();
    }
    // The pointers are no longer owned, so the caller's list is emptied rather than left holding
    // them.
    chain->clear();
}

} // namespace

BRNimbrelItemViewStrategy::BRNimbrelItemViewStrategy(IBRViewStrategyController* controller, int32_t itemType)
    : BRViewStrategy(controller), mItemType(itemType) {}

BRNimbrelItemViewStrategy::~BRNimbrelItemViewStrategy() {
    releaseItem();
}

void BRNimbrelItemViewStrategy::releaseItem() {
    if (mItem) mItem->Release();
    mItem = nullptr;
}

// The service's mark and the item type must both fit. For a published album the folder strategy
// answers false and the album strategy true, since they differ in mItemType. An item that cannot
// be read is not handled.
bool BRNimbrelItemViewStrategy::handlesKey(const VXExploreKey& key) {
    if (!mExploreService || !key.isValid()) return false;
    VXRefOwner<VXExploreBaseItem> item;
    const VXResult err = mExploreService->readCopy(key, kVXExploreReadWithoutChildren, item.out());
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return false;
    }
    return item && item->isNimbrelObject() && int32_t(item->type()) == mItemType;
}

// Checks the key, reads the item into mItem and switches the controller to the service's view.
// Success does not promise an item: without the service, or when neither lookup finds one, mItem
// stays null, which is why the other methods test it.
VXResult BRNimbrelItemViewStrategy::open(BRViewLocation* location) {
    if (!location || !location->key().isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    // Comes after the first argument check, so a missing or invalid key leaves the shown item
    // alone. It must come before the reads, which write a new reference straight into mItem.
    releaseItem();
    const VXExploreKey key = location->key();
    // A key of the service's origin, or the catalog key of one of its items
    // (the grid lists published items by their catalog keys).
    if (key.origin() != VXExploreKey::kOriginNimbrel && !handlesKey(key))
        return VX_LOG_EVENT(kVXErrBadArgument);
    if (VXNimbrel* service = VXNimbrel::sharedInstance()) {
        if (!mExploreService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
        VXResult err = mExploreService->readCopy(key, 64, &mItem);
        if (err != kVXNoErr) {
            VX_LOG_EVENT(err);
            return err;
        }
        // The read succeeded but found nothing under the key, so the global ID is tried, provided
        // the service recognises it as a client's GUID.
        if (!mItem) {
            // The service may know the item by a client's GUID.
            const QString guid = service->globalIDForKey(key);
            if (!guid.isEmpty() && service->isClientGuid(guid)) {
                err = mExploreService->readCopy(guid, 64, &mItem);
                if (err != kVXNoErr) {
                    VX_LOG_EVENT(err);
                    return err;
                }
            }
        }
        if (mController) {
            mController->trackFeature(QString::fromLatin1(mItemType == kVXExploreItemFolder
                                                              ? kVXAnalyticsVarnelSyncBrowseFolder
                                                              : kVXAnalyticsVarnelSyncBrowseAlbum));
            mController->setNimbrelView(true);
        }
    }
    // Outside the service block on purpose of pairing: deactivate() enables preview mode again
    // whether or not the service exists.
    if (mController) mController->setPreviewModeEnabled(false);
    return kVXNoErr;
}

void BRNimbrelItemViewStrategy::deactivate() {
    // The reference goes first, so it is released even when there is no controller.
    releaseItem();
    if (!mController) return;
    if (VXNimbrel::sharedInstance()) mController->setNimbrelView(false);
    mController->setPreviewModeEnabled(true);
}

// Matches by key, and for an album by GUID as well. A change with an invalid key but the shown
// item's GUID is therefore a match in the album view and none in the folder view.
bool BRNimbrelItemViewStrategy::isShownItem(const VXExploreServiceChange& change) const {
    if (!mItem) return false;
    if (change.key.isValid() && change.key.value() == mItem->key().value()) return true;
    return mItemType == kVXExploreItemStaticAlbum && !change.guid.isEmpty() && change.guid == mItem->guid();
}

void BRNimbrelItemViewStrategy::catalogChanged(const VXExploreServiceChange& change) {
    if (!mItem || !mController) return;
    if (change.type == kVXExploreChangeUpdated && isShownItem(change)) {
        // Only a change of members or contents redraws the grid; a change carrying just the name
        // flag does nothing here.
        if (change.flags & (kVXExploreFlagMemberAdded | kVXExploreFlagContents))
            mController->scheduleRefreshGrid(100);
    } else if (change.type == kVXExploreChangeRemoved && isShownItem(change)) {
        // The shown item is gone from the catalog, so the controller is told to choose its default
        // source.
        mController->selectDefaultSource();
    }
}

// =====================================================================================
// A published folder
// =====================================================================================

bool BRNimbrelFolderViewStrategy::canDelete() {
    // Versions only: what else a published folder holds belongs to the
    // service.
    if (!mController || !mExploreService) return false;
    const QList<VXExploreKey> chosen = mController->selectedKeys(false);
    // With nothing selected the loop below would run through and allow deleting, so the empty case
    // is refused first.
    if (chosen.isEmpty()) return false;
    for (const VXExploreKey& key : chosen) {
        int32_t type = 0;
        // A key whose type cannot be found counts against deleting. Two versions give true; a
        // version and a photo give false.
        if (mExploreService->typeFromKey(key, &type) != kVXNoErr || type != kVXExploreItemVersion)
            return false;
    }
    return true;
}

bool BRNimbrelFolderViewStrategy::buildBreadcrumbs(BRBreadcrumbMgr* crumbs) {
    if (!crumbs) return false;
    crumbs->reset();
    crumbs->addBreadcrumb(false, BRTopNimbrelViewStrategy::topKey(), VXNimbrel::displayName());
    if (!mItem || !mExploreService) return true;
    // From the folder up to the root of its synced tree, the top first.
    QList<VXExploreBaseItem*> chain;
    // addChain() releases every entry, and mItem must keep its own reference, so the chain gets an
    // extra one.
    mItem->AddRef();
    chain.prepend(mItem);
    // The depth limit also ends the climb if parent GUIDs ever form a loop. The pointer stays
    // valid because the chain holds a reference to each item until addChain() runs.
    for (VXExploreBaseItem* at = mItem; chain.size() < BRBreadcrumbMgr::kMaxDepth;) {
        // With C inside B inside A, and A the synced root, the chain becomes A, B, C and nothing
        // above A is read.
        if (at->getNimbrelRoot() || at->parentGuid().isEmpty()) break;
        VXExploreBaseItem* parent = nullptr;
        const VXResult err = mExploreService->readCopy(at->parentGuid(), 64, &parent);
        VX_LOG_EVENT(err);
        if (!parent) break;
        chain.prepend(parent);
        at = parent;
    }
    // The computer that published it, when the catalog lists it.
    VXExploreBaseItem* client = nullptr;
    if (!mItem->getNimbrelClientGuid().isEmpty())
        mExploreService->readCopy(mItem->getNimbrelClientGuid(), 64, &client);
    // The chain takes over the reference from the read, and addChain() releases it with the
    // others.
    if (client) chain.prepend(client);
    addChain(crumbs, &chain);
    return true;
}

void BRNimbrelFolderViewStrategy::catalogChanged(const VXExploreServiceChange& change) {
    if (!mItem) return;
    // The service was reset: what the folder listed is the service's no
    // longer.
    if (change.type == kBRNimbrelChangeFolderCleared) {
        {
            // The lock ends before update(), which writes the emptied child list to the catalog.
            VXExploreItemLocker lock(mItem);
            mItem->setChildren({});
        }
        const VXResult err =
            mExploreService ? mExploreService->update(mItem, 0, QStringLiteral("BRNimbrelFolderViewStrategy"))
                            : kVXErrCatalogUnavailable;
        VX_LOG_EVENT(err);
        return;
    }
    BRNimbrelItemViewStrategy::catalogChanged(change);
}

// =====================================================================================
// A published album
// =====================================================================================

bool BRNimbrelAlbumViewStrategy::canRevealInFolders() {
    if (!mController || !mExploreService) return false;
    // One item of the service in the selection is enough to refuse. Items that cannot be read are
    // passed over, and an empty selection gives true.
    for (const VXExploreKey& key : mController->selectedKeys(false)) {
        VXRefOwner<VXExploreBaseItem> item;
        if (mExploreService->readCopy(key, kVXExploreReadWithoutChildren, item.out()) != kVXNoErr || !item)
            continue;
        if (item->isNimbrelObject()) return false;
        // A version is where its photo is.
        if (item->type() == kVXExploreItemVersion) {
            // The cast relies on the type test just above. A version with no original, or one
            // whose original cannot be read, does not block the command.
            const QString original = static_cast<VXExploreVersion*>(item.get())->original();
            VXRefOwner<VXExploreBaseItem> photo;
            if (!original.isEmpty() &&
                mExploreService->readCopy(original, kVXExploreReadWithoutChildren, photo.out()) == kVXNoErr &&
                photo && photo->isNimbrelObject())
                return false;
        }
    }
    return true;
}

bool BRNimbrelAlbumViewStrategy::canDelete() {
    if (!mController || !mExploreService) return true;
    for (const VXExploreKey& key : mController->selectedKeys(false)) {
        VXRefOwner<VXExploreBaseItem> item;
        if (mExploreService->readCopy(key, kVXExploreReadWithoutChildren, item.out()) != kVXNoErr || !item)
            return true;
        // Refuses when it meets a photo that belongs to the service. Unlike the published folder's
        // canDelete(), an empty selection gives true here.
        if (item->type() == kVXExploreItemPhoto && item->isNimbrelObject()) return false;
    }
    return true;
}

bool BRNimbrelAlbumViewStrategy::buildBreadcrumbs(BRBreadcrumbMgr* crumbs) {
    if (!crumbs) return false;
    crumbs->reset();
    crumbs->addBreadcrumb(false, BRTopNimbrelViewStrategy::topKey(), VXNimbrel::displayName());
    if (!mItem || !mExploreService) return true;
    // The album and the albums that hold it, the outermost first.
    QList<VXExploreBaseItem*> chain;
    mItem->AddRef();
    chain.prepend(mItem);
    // Climbs until an album has no parent, with no stop at a synced root as in the folder view.
    // The depth limit ends the climb if parent GUIDs form a loop.
    for (VXExploreBaseItem* at = mItem; chain.size() < BRBreadcrumbMgr::kMaxDepth;) {
        if (at->parentGuid().isEmpty()) break;
        VXExploreBaseItem* parent = nullptr;
        const VXResult err = mExploreService->readCopy(at->parentGuid(), 64, &parent);
        VX_LOG_EVENT(err);
        if (!parent) break;
        chain.prepend(parent);
        at = parent;
    }
    addChain(crumbs, &chain);
    // In the detail view one more crumb follows the album's, for the photo most selected in the
    // grid.
    if (mController && mController->isDetailView())
        crumbs->appendSourceBreadcrumb(mController->gridMostSelectedKey());
    return true;
}

// Handles an update of the shown album itself, and leaves everything else to the base class, such
// as the removal that returns to the default source.
void BRNimbrelAlbumViewStrategy::catalogChanged(const VXExploreServiceChange& change) {
    if (!mItem || !mController) return;
    if (change.type == kVXExploreChangeUpdated && isShownItem(change)) {
        if (change.flags & (kVXExploreFlagMemberAdded | kVXExploreFlagContents))
            mController->scheduleRefreshGrid(100);
        if (change.flags & kVXExploreFlagName) mController->rebuildBreadcrumbs();
        // Its state now: the service's view follows whether it is still
        // published.
        VXRefOwner<VXExploreBaseItem> now;
        // mItem is the copy read by open(), so the published state is read afresh by GUID. If that
        // read fails, the view setting stays as it is.
        if (mExploreService &&
            mExploreService->readCopy(mItem->guid(), kVXExploreReadWithoutChildren, now.out()) == kVXNoErr &&
            now)
            mController->setNimbrelView(now->getNimbrel() == kVXExploreNimbrelPublished);
        return;
    }
    BRNimbrelItemViewStrategy::catalogChanged(change);
}
