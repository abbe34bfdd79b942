#include <QSet>

#include "brfolderspanemodel.h"
#include "brlocalviewstrategies.h"
#include "brviewlocation.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"

namespace {

// The origin text of the browse module's own file operations.
constexpr const char* kFileOpOrigin = "SXFileOp";

} // namespace

BRFolderViewStrategy::~BRFolderViewStrategy() {
    if (mFolder) mFolder->Release();
}

VXResult BRFolderViewStrategy::open(BRViewLocation* location) {
    if (!location || !location->key().isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mExploreService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    const VXExploreKey key = location->key();
    // The folder without its children: the grid's search lists them.
    VXRefOwner<VXExploreBaseItem> item;
    if (VXResult err = mExploreService->readCopy(key, kVXExploreReadWithoutChildren, item.out()))
        return VX_LOG_EVENT(err);
    if (!item || item->type() != kVXExploreItemFolder) return VX_LOG_EVENT(kVXErrNullObject);
    // Hidden folders and the system's runtime folders are no sources (the
    // folders pane never shows them).
    if (BRFoldersPaneModel::isDirectoryFiltered(item->path())) return VX_LOG_EVENT(kVXErrNullObject);
    if (mFolder) mFolder->Release();
    mFolder = static_cast<VXExploreFolder*>(item.release());
    location->setKey(key);
    location->setPath(mFolder->path());
    if (mController) {
        mController->setNimbrelView(mFolder->getNimbrel() == kVXExploreNimbrelPublished ||
                                    mFolder->isNimbrelRoot());
        VX_LOG_EVENT(mController->unwatchPaths());
    }
    QList<VXQtPath> paths;
    const bool recursive = mController && mController->showSubfolders();
    if (VXResult err = folderTreePaths(key, recursive, &paths)) return VX_LOG_EVENT(err);
    for (const VXQtPath& path : paths) {
        // A volume root is never watched whole.
        if (path.toString() == QLatin1String("/")) continue;
        if (mController) VX_LOG_EVENT(mController->watchPath(path));
    }
    return kVXNoErr;
}

VXResult BRFolderViewStrategy::folderTreePaths(const VXExploreKey& key, bool recursive,
                                               QList<VXQtPath>* paths) {
    if (!paths) return VX_LOG_EVENT(kVXErrNullObject);
    paths->clear();
    if (!mExploreService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    QList<VXExploreKey> queue{key};
    QSet<QString> seen;
    QList<VXQtPath> found;
    while (!queue.isEmpty()) {
        const VXExploreKey next = queue.takeFirst();
        // Paths alone: a folder's item would list all its photos.
        VXQtPath path;
        if (VXResult err = mExploreService->pathForKey(next, &path)) return VX_LOG_EVENT(err);
        if (path.isEmpty()) return VX_LOG_EVENT(kVXErrNullObject);
        // Paths of this platform compare exactly.
        if (!seen.contains(path.toString())) {
            seen.insert(path.toString());
            found.append(path);
        }
        if (!recursive) continue;
        QList<VXExploreKey> children;
        if (VXResult err = mExploreService->childFolders(next, &children)) return VX_LOG_EVENT(err);
        for (const VXExploreKey& child : children) {
            VXQtPath childPath;
            if (mExploreService->pathForKey(child, &childPath) == kVXNoErr &&
                !BRFoldersPaneModel::isDirectoryFiltered(childPath))
                queue.append(child);
        }
    }
    *paths = found;
    return kVXNoErr;
}

VXExploreSearchNode* BRFolderViewStrategy::createSearchNode() {
    VXExploreSearchNode* node = BRViewStrategy::createSearchNode();
    BRViewLocation* location = mController ? mController->viewLocation() : nullptr;
    if (location && location->key().isValid()) node->setParent(location->key());
    if (mController && mController->showSubfolders()) {
        node->setIncludeSubfolders(true);
        node->leftParams().setTypes({kVXExploreItemPhoto, kVXExploreItemVersion, kVXExploreItemVideo});
    } else {
        // The folder's own sub-folders are cells of the grid too (before
        // the photos): opened with a double click, and selected for the
        // commands that take folders (one HDR or panorama per folder).
        node->leftParams().setTypes(
            {kVXExploreItemFolder, kVXExploreItemPhoto, kVXExploreItemVersion, kVXExploreItemVideo});
    }
    return node;
}

void BRFolderViewStrategy::search(VXExploreSearchNode* filter, int32_t mode) {
    // A search asked for while this one runs (from the event loop it may
    // spin) is dropped.
    if (!mMutex.tryLock(0)) return;
    if (mController) {
        BRViewLocation* location = mController->viewLocation();
        mController->updateShowSubfoldersCheckbox(location ? location->key() : VXExploreKey());
        VXRefOwner<VXExploreSearchNode> base(createSearchNode());
        VXRefOwner<VXExploreSearchNode> applied(
            mode == kBRSearchNarrow && filter ? filter->deepCopy() : new VXExploreSearchNode());
        mController->gridSetSearchNodeAndRefresh(base.get(), applied.get());
        mController->locationChanged();
    }
    mMutex.unlock();
}

bool BRFolderViewStrategy::showsFolder(const VXQtPath& folder) {
    if (!mController || !mExploreService) return false;
    for (const VXExploreKey& key : mController->gridKeys()) {
        VXRefOwner<VXExploreBaseItem> item;
        if (VXResult err = mExploreService->readCopy(key, 64, item.out())) {
            VX_LOG_EVENT(err);
            return false;
        }
        if (item && item->path().pathOnly().toString() == folder.toString()) return true;
    }
    return false;
}

bool BRFolderViewStrategy::isShownFolder(const VXExploreServiceChange& change) {
    if (!mFolder) return false;
    if (change.key == mFolder->key() || (!change.guid.isEmpty() && change.guid == mFolder->guid()))
        return true;
    // A folder that holds an item of the grid (the shown tree's sub-folders
    // with sub-folder contents shown).
    if (!mController || !mExploreService) return false;
    for (const VXExploreKey& key : mController->gridKeys()) {
        VXRefOwner<VXExploreBaseItem> item;
        if (mExploreService->readCopy(key, 0, item.out()) != kVXNoErr) return false;
        if (item && item->parentGuid() == change.key.value()) return true;
    }
    return false;
}

bool BRFolderViewStrategy::isInShownTree(const VXExploreKey& parent) {
    if (!mFolder || !parent.isValid()) return false;
    if (parent == mFolder->key()) return true;
    if (!mController || !mController->showSubfolders() || !mExploreService) return false;
    VXQtPath path;
    if (mExploreService->pathForKey(parent, &path) != kVXNoErr) return false;
    QString root = mFolder->path().toString();
    if (!root.endsWith('/')) root += '/';
    return path.toString().startsWith(root);
}

void BRFolderViewStrategy::catalogChanged(const VXExploreServiceChange& change) {
    if (!mFolder || !mController) return;
    const int32_t itemType = change.kind;
    if (change.type == kVXExploreChangeUpdated && itemType == kVXExploreItemFolder && isShownFolder(change)) {
        // The flags word is compared whole.
        if (change.flags == kVXExploreFlagMemberAdded) {
            VX_LOG_EVENT(mController->addResultIfMatching(change.secondKey, true));
        } else if (change.flags == kVXExploreFlagContents) {
            // The browse module's own file operations update the grid
            // themselves.
            if (!(change.context == QLatin1String(kFileOpOrigin) && mController->isBrowseActive()))
                mController->scheduleRefreshGrid(500);
        } else {
            mController->setNimbrelView(mFolder->getNimbrel() == kVXExploreNimbrelPublished);
        }
    }
    // The catalog tells of a photo catalogued into a folder as an added
    // record naming its folder: it joins the grid when it matches.
    if (change.type == kVXExploreChangeAdded && BRIsPhotoLikeType(itemType) && isInShownTree(change.parent) &&
        !mController->gridContains(change.key))
        VX_LOG_EVENT(mController->addResultIfMatching(change.key, true));
    if ((change.type == kVXExploreChangeRemoved || change.type == kVXExploreChangeGone) &&
        BRIsPhotoLikeType(itemType) && mController->gridContains(change.key))
        mController->scheduleRefreshGrid(500);
    // The shown folder itself went from the disk: the opener shows the
    // folder that held it.
    if ((change.type == kVXExploreChangeGone || change.type == kVXExploreChangeRemoved) &&
        itemType == kVXExploreItemFolder && change.key == mFolder->key()) {
        const VXQtPath parent = mFolder->path().pathOnly();
        mController->currentFolderGone(parent);
        return;
    }
    if (itemType == kVXExploreItemFolder &&
        (change.key == mFolder->key() || change.guid == mFolder->guid())) {
        if (change.type == 103) mController->setNimbrelView(true);
        if (change.type == 104) mController->setNimbrelView(false);
    }
}

void BRFolderViewStrategy::deactivate() {
    if (mController) mController->setNimbrelView(false);
    if (mFolder) {
        if (mController) VX_LOG_EVENT(mController->unwatchPaths());
        mFolder->Release();
        mFolder = nullptr;
    }
}
