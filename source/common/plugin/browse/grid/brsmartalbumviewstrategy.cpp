/*
 * Shows a smart album in the browse grid: holds the album, supplies its stored search, and keeps
 * the shown photos in step with catalog changes. open() takes a reference on the album, adjusts
 * the sort type, announces the new location and then has the folders of the shown photos watched.
 * search() runs the album's result once before it applies filters, and catalogChanged() refreshes
 * the grid or offers it single photos. deactivate() undoes the watching, the album reference and
 * the sort changes. The sort type remembered in mSavedSortType counts only while mSortSwitched is
 * set.
 */
#include "brlocalviewstrategies.h"
#include "brviewlocation.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"

namespace {} // namespace

// Only the album reference is dropped here; the watched paths and the sort are put back by
// deactivate().
BRSmartAlbumViewStrategy::~BRSmartAlbumViewStrategy() {
    if (mSmartAlbum) mSmartAlbum->Release();
}

// 0 without an album or a stored search, 2 when a node on the chain has a capture date bound, 1
// otherwise. One bound is enough: a chain of three nodes where only the last has an end date gives
// 2.
int32_t BRSmartAlbumViewStrategy::smartAlbumMode(VXExploreSmartAlbum* album) {
    if (!album) return 0;
    VXRefOwner<VXExploreSearchNode> node(album->searchNode());
    if (!node) return 0;
    for (const VXExploreSearchNode* n = node.get(); n; n = n->rightNode()) {
        const VXExploreSearchParams& p = n->getLeftParams();
        if (p.captureDateStart.isValid() || p.captureDateEnd.isValid()) return 2;
    }
    return 1;
}

bool BRSmartAlbumViewStrategy::deleteOrRenameAllowed() {
    if (!mController || !mExploreService) return false;
    if (smartAlbumMode(mSmartAlbum) == 2) return !selectionHasItemType(kVXExploreItemSmartAlbum);
    return true;
}

// The set keeps one entry per folder, however many photos share it. A failed read ends the walk
// and the folders found so far are still returned; an item without a usable parent is merely
// skipped.
std::set<VXExploreKey> BRSmartAlbumViewStrategy::shownPhotoFolders() {
    std::set<VXExploreKey> folders;
    if (!mController || !mExploreService) return folders;
    for (const VXExploreKey& key : mController->gridKeys()) {
        VXRefOwner<VXExploreBaseItem> item;
        if (VXResult err = mExploreService->readCopy(key, 0, item.out())) {
            VX_LOG_EVENT(err);
            break;
        }
        if (!item || !BRIsPhotoLikeType(item->type()) || item->parentGuid().isEmpty()) continue;
        VXExploreKey parent;
        if (mExploreService->keyForGuid(item->parentGuid(), &parent) == kVXNoErr && parent.isValid())
            folders.insert(parent);
    }
    return folders;
}

// Changes a copy of the current parameters, so everything but the type stays as it was.
void BRSmartAlbumViewStrategy::setSortType(int32_t type) {
    if (!mController) return;
    VXExploreSortParams params = mController->sortParams();
    params.setSortType(type);
    mController->setSortParams(params);
}

// Does nothing unless open() switched the sort, and clears the flag so that the saved type is put
// back once.
void BRSmartAlbumViewStrategy::restoreSavedSort() {
    if (!mSortSwitched) return;
    mSortSwitched = false;
    setSortType(mSavedSortType);
}

VXResult BRSmartAlbumViewStrategy::open(BRViewLocation* location) {
    // The old album goes before the checks, so after a refused open mSmartAlbum is null and
    // catalogChanged() ignores what it is told.
    if (mSmartAlbum) {
        mSmartAlbum->Release();
        mSmartAlbum = nullptr;
    }
    if (!location || !location->key().isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mExploreService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    // A date album is kept by the pane that shows it, never in the catalog.
    VXRefOwner<VXExploreSmartAlbum> album(mController ? mController->virtualSmartAlbumCopy(location->key())
                                                      : nullptr);
    if (!album) {
        if (VXResult err = mExploreService->readSmartAlbumCopy(location->key(), album.out()))
            return VX_LOG_EVENT(err);
    }
    // A smart album that is gone, or whose stored search cannot be read,
    // would show the whole catalog: refused, the grid keeps what it shows.
    if (!album) return VX_LOG_EVENT(kVXErrNotFound);
    {
        VXRefOwner<VXExploreSearchNode> stored(album->searchNode());
        if (!stored) return VX_LOG_EVENT(kVXErrNotFound);
    }
    // The reference moves from the local owner to the member, which must release it by hand.
    mSmartAlbum = album.release();
    if (mController) {
        mController->enableCustomSort(false);
        if (smartAlbumMode(mSmartAlbum) == 2) {
            // Taken once: a second smart album of the kind keeps the sort
            // remembered from before the first.
            if (!mSortSwitched) {
                mSortSwitched = true;
                mSavedSortType = mController->sortParams().sortType();
                setSortType(kSortForMode2);
            }
        } else {
            // The saved type comes back first because it may itself be the user order, which the
            // next line then replaces.
            restoreSavedSort();
            if (mController->sortParams().sortType() == kSortUserOrder) setSortType(kSortReplacingUserOrder);
        }
        mController->locationChanged();
        // The folders come from the grid's keys, so this follows locationChanged(). An error here
        // returns with the album already set.
        for (const VXExploreKey& folderKey : shownPhotoFolders()) {
            VXRefOwner<VXExploreFolder> folder;
            if (VXResult err = mExploreService->readFolderCopy(folderKey, folder.out()))
                return VX_LOG_EVENT(err);
            if (!folder) continue;
            if (VXResult err = mController->watchPath(folder->path())) return VX_LOG_EVENT(err);
        }
    }
    return kVXNoErr;
}

// The caller gets a node of its own and can change it without touching the album's search.
VXExploreSearchNode* BRSmartAlbumViewStrategy::createSearchNode() {
    if (mSmartAlbum) {
        if (VXExploreSearchNode* stored = mSmartAlbum->searchNode()) {
            VXExploreSearchNode* copy = stored->deepCopy();
            stored->Release();
            return copy;
        }
    }
    return BRViewStrategy::createSearchNode();
}

void BRSmartAlbumViewStrategy::search(VXExploreSearchNode* filter, int32_t mode) {
    if (!mController) return;
    BRViewLocation* location = mController->viewLocation();
    if (!mSearchRun && mSmartAlbum && location) {
        // Set before the call, so a search() made from within it would not open the result again.
        mSearchRun = true;
        VX_LOG_EVENT(mController->openSearchResult(mSmartAlbum->key(), false));
    }
    // No filter becomes an empty node. The copy keeps setCatalog() from changing the caller's
    // filter.
    VXRefOwner<VXExploreSearchNode> applied(filter ? filter->deepCopy() : new VXExploreSearchNode());
    applied->setCatalog(true);
    if (mode != kBRSearchAnew) {
        mController->gridShowSearch(applied.get());
    } else {
        VXRefOwner<VXExploreSearchNode> empty(new VXExploreSearchNode());
        VX_LOG_EVENT(mController->gridSearch(applied.get(), empty.get()));
    }
    mSearchRun = true;
    mController->locationChanged();
}

void BRSmartAlbumViewStrategy::catalogChanged(const VXExploreServiceChange& change) {
    if (!mSmartAlbum || !mController) return;
    if (change.kind == kVXExploreItemSmartAlbum && change.type == kVXExploreChangeUpdated &&
        (change.guid == mSmartAlbum->guid() || change.key == mSmartAlbum->key())) {
        // The stored search changed: the shown photos follow the new one.
        if (!mSmartAlbum->isVirtual() && mExploreService) {
            // Read into a separate owner first: if the read fails, the album held so far stays in
            // use.
            VXRefOwner<VXExploreSmartAlbum> fresh;
            if (mExploreService->readSmartAlbumCopy(mSmartAlbum->key(), fresh.out()) == kVXNoErr && fresh) {
                mSmartAlbum->Release();
                mSmartAlbum = fresh.release();
            }
        }
        mController->scheduleRefreshGrid(100);
        return;
    }
    if (change.type == kVXExploreChangeRemoved && BRIsPhotoLikeType(change.kind) &&
        mController->gridContains(change.key))
        mController->scheduleRefreshGrid(1000);
    // A photo catalogued meanwhile, or one whose data changed (a rating, a
    // label, keywords), joins when it matches; a shown photo that no longer
    // matches leaves through the grid's own test of its changed data.
    if ((change.type == kVXExploreChangeAdded ||
         (change.type == kVXExploreChangeUpdated && (change.flags & kVXExploreFlagMetadata))) &&
        BRIsPhotoLikeType(change.kind) && !mController->gridContains(change.key))
        VX_LOG_EVENT(mController->addResultIfMatching(change.key, true));
}

void BRSmartAlbumViewStrategy::deactivate() {
    if (mController) VX_LOG_EVENT(mController->unwatchPaths());
    if (mSmartAlbum) {
        mSmartAlbum->Release();
        mSmartAlbum = nullptr;
    }
    if (mController) mController->enableCustomSort(true);
    // Depends on the flag alone, so the sort returns even when no album is held.
    restoreSavedSort();
}
