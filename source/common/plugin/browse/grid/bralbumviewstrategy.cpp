/*
 * Drives the grid while it shows a static album. open takes a counted copy of the album and has
 * the controller watch the folders its members lie in; search then either starts a new grid search
 * or filters the one already run, as mSearchRun records. catalogChanged compares catalog messages
 * with the held album and updates what they touch. After deactivate mAlbum is null, and catalog
 * messages are ignored until an open succeeds.
 */
#include <QFileInfo>

#include "brlocalviewstrategies.h"
#include "brviewlocation.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"

BRAlbumViewStrategy::~BRAlbumViewStrategy() {
    if (mAlbum) mAlbum->Release();
}

bool BRAlbumViewStrategy::canRevealInFolders() {
    return mController && mController->isGridView();
}

// Resolves members to their parent folders through the parent's guid and collects the keys in a
// set, so 200 photos from two folders give two keys. Members without a parent guid, and parents
// that are not folders, are left out. Errors end in a shorter or empty set; the caller is not
// told.
std::set<VXExploreKey> BRAlbumViewStrategy::memberFolders() {
    std::set<VXExploreKey> folders;
    BRViewLocation* location = mController ? mController->viewLocation() : nullptr;
    if (!mExploreService || !location || !location->key().isValid()) return folders;
    QList<VXExploreKey> members;
    const VXResult err = mExploreService->albumItems(location->key(), &members);
    if (err == kVXErrCancelled || err == kVXErrNotSupported) return folders;
    if (err != kVXNoErr) {
        VX_LOG_EVENT(err);
        return folders;
    }
    for (const VXExploreKey& member : members) {
        VXRefOwner<VXExploreBaseItem> item;
        if (VXResult readErr = mExploreService->readCopy(member, 0, item.out())) {
            VX_LOG_EVENT(readErr);
            break;
        }
        if (!item || item->parentGuid().isEmpty()) continue;
        VXExploreKey parent;
        if (mExploreService->keyForGuid(item->parentGuid(), &parent) == kVXNoErr && parent.isValid() &&
            parent.itemType() == kVXExploreItemFolder)
            folders.insert(parent);
    }
    return folders;
}

VXResult BRAlbumViewStrategy::open(BRViewLocation* location) {
    if (!location || !location->key().isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mExploreService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    const VXExploreKey key = location->key();
    // The location gets its album key before the album is read, so it keeps the key even when the
    // read below fails.
    location->setAlbumKey(key);
    VXRefOwner<VXExploreAlbum> album;
    if (VXResult err = mExploreService->readAlbumCopy(key, album.out())) return VX_LOG_EVENT(err);
    if (!album || album->type() != kVXExploreItemStaticAlbum) return VX_LOG_EVENT(kVXErrNotFound);
    // The old copy goes only once the new one has been read and checked; a failed read leaves the
    // earlier album in place. release() hands the owner's reference to mAlbum, to be given back in
    // deactivate, the destructor or the next open.
    if (mAlbum) mAlbum->Release();
    mAlbum = album.release();
    // The folders that hold the members are watched while the album shows
    // (those of cloud-sync objects and of offline volumes are not).
    VXResult result = kVXNoErr;
    if (mController) {
        for (const VXExploreKey& folderKey : memberFolders()) {
            VXRefOwner<VXExploreFolder> folder;
            if (VXResult err = mExploreService->readFolderCopy(folderKey, folder.out())) {
                result = VX_LOG_EVENT(err);
                break;
            }
            if (!folder || folder->isNimbrelObject() || folder->path().isEmpty()) continue;
            if (!QFileInfo::exists(folder->path().toString())) continue;
            // A failed watch ends the loop but does not undo the opening: mAlbum stays set, the
            // Nimbrel view is still updated and the error is returned.
            if (VXResult err = mController->watchPath(folder->path())) {
                result = VX_LOG_EVENT(err);
                break;
            }
        }
        mController->setNimbrelView(mAlbum->getNimbrel() == kVXExploreNimbrelPublished ||
                                    mAlbum->isNimbrelRoot());
    }
    return result;
}

VXExploreSearchNode* BRAlbumViewStrategy::createSearchNode() {
    VXExploreSearchNode* node = BRViewStrategy::createSearchNode();
    BRViewLocation* location = mController ? mController->viewLocation() : nullptr;
    if (location && location->key().isValid()) node->setAlbum(location->key());
    if (mController && mController->showSubfolders()) {
        node->setIncludeSubAlbums(true);
        node->leftParams().setTypes({kVXExploreItemPhoto, kVXExploreItemVersion, kVXExploreItemVideo});
    }
    return node;
}

void BRAlbumViewStrategy::search(VXExploreSearchNode* filter, int32_t mode) {
    if (!mController) return;
    if (mode == kBRSearchShowAgain) {
        mController->gridRebuildScene();
        mSearchRun = false;
    } else if (mode == kBRSearchAnew || !mSearchRun) {
        // The first search runs in full whatever filter mode was asked for, since there is no
        // result yet to filter. An album named by the filter replaces the location's own in the
        // base node.
        VXRefOwner<VXExploreSearchNode> base(createSearchNode());
        if (filter && filter->album().isValid()) base->setAlbum(filter->album());
        VX_LOG_EVENT(mController->gridSearch(base.get(), filter));
        mSearchRun = true;
    } else {
        mController->gridShowSearch(filter);
        mSearchRun = true;
    }
    mController->locationChanged();
}

void BRAlbumViewStrategy::catalogChanged(const VXExploreServiceChange& change) {
    if (!mAlbum || !mController) return;
    if (change.kind != kVXExploreItemStaticAlbum) return;
    // The album is matched by key or by guid. An empty guid is not compared, so a message without
    // one cannot match an album without one.
    if (!(change.key == mAlbum->key() || (!change.guid.isEmpty() && change.guid == mAlbum->guid()))) return;
    if (change.type == kVXExploreChangeUpdated || change.type == kVXExploreChangeAlbumContents) {
        // Bit tests: several flags may come together.
        if (change.flags & kVXExploreFlagMemberAdded) {
            // An added member is offered to the grid alone; the delayed refresh of the whole grid
            // is for content changes without this flag.
            VX_LOG_EVENT(mController->addResultIfMatching(change.secondKey, true));
        } else if (change.flags & kVXExploreFlagContents) {
            mController->scheduleRefreshGrid(500);
        }
        if (change.flags & kVXExploreFlagName) mController->rebuildBreadcrumbs();
        if (change.flags & kVXExploreFlagPublished) mController->setNimbrelView(true);
    } else if (change.type == kVXExploreChangeRemoved) {
        // The shown album went: the grid keeps nothing of it.
        mController->scheduleRefreshGrid(500);
    } else if (change.type == 103) {
        mController->setNimbrelView(true);
    } else if (change.type == 104) {
        mController->setNimbrelView(false);
    }
}

void BRAlbumViewStrategy::deactivate() {
    if (mController) {
        VX_LOG_EVENT(mController->unwatchPaths());
        mController->setNimbrelView(false);
    }
    if (mAlbum) {
        mAlbum->Release();
        mAlbum = nullptr;
    }
}
