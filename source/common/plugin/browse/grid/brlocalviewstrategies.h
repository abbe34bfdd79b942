#pragma once
// The view strategies of the catalog of this computer: a folder, an album, a
// smart album, search results and the top levels of the catalogued
// folders, the albums and the drives. Each file brXxxviewstrategy.cpp holds
// one of them.
//
// GUI thread only, except where a member says otherwise.

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QReadWriteLock>
#include <QSet>
#include <QTimer>

#include <memory>
#include <set>

#include "brviewstrategy.h"
#include "vx/framework/VXExploreSearch.h"

// Whether the strategies list a catalog item of this type as a photo
// (photos, versions and videos).
inline bool BRIsPhotoLikeType(int32_t itemType) {
    return itemType == kVXExploreItemPhoto || itemType == kVXExploreItemVersion ||
           itemType == kVXExploreItemVideo;
}
#include "vx/framework/VXExploreServiceChange.h"

class VXExploreAlbum;
class VXExploreFolder;
class VXExploreSmartAlbum;

// ---- A folder on disk (type 2)
class BRFolderViewStrategy : public BRViewStrategy {
public:
    using BRViewStrategy::BRViewStrategy;
    ~BRFolderViewStrategy() override;

    int32_t matchOrder() override { return 100; }
    BRViewStrategyType type() override { return kBRViewStrategyFolder; }
    bool canSetPreview() override { return true; }
    bool showsFolder(const VXQtPath& folder) override;
    bool handlesKey(const VXExploreKey& key) override { return isItemOfType(key, kVXExploreItemFolder); }
    VXResult open(BRViewLocation* location) override;
    void deactivate() override;
    void search(VXExploreSearchNode* filter, int32_t mode) override;
    void catalogChanged(const VXExploreServiceChange& change) override;
    VXExploreSearchNode* createSearchNode() override;

    // The folders of the tree below a folder (with it), each once: the
    // whole tree when recursive, else the folder alone. The first failing
    // read ends the walk with its code and nothing in the list.
    VXResult folderTreePaths(const VXExploreKey& key, bool recursive, QList<VXQtPath>* paths);
    VXExploreFolder* folder() const { return mFolder; }

private:
    bool isShownFolder(const VXExploreServiceChange& change);
    bool isInShownTree(const VXExploreKey& parent);
    VXExploreFolder* mFolder = nullptr;
};

// ---- A static album (type 1)
class BRAlbumViewStrategy : public BRViewStrategy {
public:
    using BRViewStrategy::BRViewStrategy;
    ~BRAlbumViewStrategy() override;

    int32_t matchOrder() override { return 40; }
    BRViewStrategyType type() override { return kBRViewStrategyAlbum; }
    bool canSetPreview() override { return true; }
    bool canRevealInFolders() override;
    bool canAddSubfolder() override { return false; }
    bool canMakeCatalogedFolder() override { return false; }
    bool canSetColorLabel() override { return !selectionHasItemType(kVXExploreItemStaticAlbum); }
    bool handlesKey(const VXExploreKey& key) override { return isItemOfType(key, kVXExploreItemStaticAlbum); }
    VXResult open(BRViewLocation* location) override;
    void activate(BRViewStrategyType) override { mSearchRun = false; }
    void deactivate() override;
    void search(VXExploreSearchNode* filter, int32_t mode) override;
    void catalogChanged(const VXExploreServiceChange& change) override;
    VXExploreSearchNode* createSearchNode() override;

    // The folders that hold the album's members.
    std::set<VXExploreKey> memberFolders();

private:
    VXExploreAlbum* mAlbum = nullptr;
    bool mSearchRun = true;
};

// ---- A smart album (type 4)
class BRSmartAlbumViewStrategy : public BRViewStrategy {
public:
    // The sort types this strategy switches between (the catalog's).
    static constexpr int32_t kSortForMode2 = VXExploreSortParams::kSortDateCaptured;
    static constexpr int32_t kSortUserOrder = 8;
    static constexpr int32_t kSortReplacingUserOrder = VXExploreSortParams::kSortFileName;

    using BRViewStrategy::BRViewStrategy;
    ~BRSmartAlbumViewStrategy() override;

    int32_t matchOrder() override { return 30; }
    BRViewStrategyType type() override { return kBRViewStrategySmartAlbum; }
    bool canPaste() override { return false; }
    bool canAddSubfolder() override { return false; }
    bool canMakeCatalogedFolder() override { return false; }
    bool canDelete() override { return deleteOrRenameAllowed(); }
    bool canRename() override { return deleteOrRenameAllowed(); }
    bool canSetColorLabel() override { return !selectionHasItemType(kVXExploreItemSmartAlbum); }
    bool handlesKey(const VXExploreKey& key) override { return isItemOfType(key, kVXExploreItemSmartAlbum); }
    VXResult open(BRViewLocation* location) override;
    void activate(BRViewStrategyType) override { mSearchRun = false; }
    void deactivate() override;
    void search(VXExploreSearchNode* filter, int32_t mode) override;
    void catalogChanged(const VXExploreServiceChange& change) override;
    VXExploreSearchNode* createSearchNode() override;

    // The smart album's mode as the catalog keeps it: 2 for a smart album
    // whose photos are ordered by capture (its stored search names a
    // capture-date range), else 1; 0 without one.
    static int32_t smartAlbumMode(VXExploreSmartAlbum* album);
    bool sortSwitched() const { return mSortSwitched; }
    int32_t savedSortType() const { return mSavedSortType; }
    VXExploreSmartAlbum* smartAlbum() const { return mSmartAlbum; }

private:
    bool deleteOrRenameAllowed();
    void restoreSavedSort();
    void setSortType(int32_t type);
    std::set<VXExploreKey> shownPhotoFolders();

    VXExploreSmartAlbum* mSmartAlbum = nullptr;
    bool mSearchRun = true;
    int32_t mSavedSortType = 0;
    bool mSortSwitched = false;
};

// ---- Search results across the catalogued folders (type 3)
class BRSearchViewStrategy : public BRViewStrategy {
public:
    explicit BRSearchViewStrategy(IBRViewStrategyController* controller);
    ~BRSearchViewStrategy() override;

    int32_t matchOrder() override { return 10; }
    BRViewStrategyType type() override { return kBRViewStrategySearch; }
    VXResult open(BRViewLocation* location) override;
    void deactivate() override { mActive = false; }
    bool buildBreadcrumbs(BRBreadcrumbMgr* crumbs) override;
    void search(VXExploreSearchNode* filter, int32_t mode) override;
    void catalogChanged(const VXExploreServiceChange& change) override;

    // The timer's work: the photos queued since the last tick that match
    // the shown search join the results.
    void addPendingKeys();
    // The photos waiting (any thread).
    int32_t pendingCount();
    bool isActive() const { return mActive; }
    QTimer* addTimer() const { return mAddTimer.get(); }

private:
    bool mActive = false;
    QReadWriteLock mPendingLock;
    std::set<VXExploreKey> mPendingKeys;
    std::unique_ptr<QTimer> mAddTimer;
};

// ---- The top levels: catalogued folders (5), albums (6), drives (7)
//
// Each owns a virtual root item that lives in memory only; open fills its
// children.
class BRTopLevelViewStrategy : public BRNoFileCommands<BRViewStrategy> {
public:
    BRTopLevelViewStrategy(IBRViewStrategyController* controller, const QString& rootName);
    ~BRTopLevelViewStrategy() override;

    bool canSetColorLabel() override { return false; }
    bool handlesKey(const VXExploreKey& key) override { return key.isValid() && key == rootKey(); }
    bool buildBreadcrumbs(BRBreadcrumbMgr* crumbs) override;
    void search(VXExploreSearchNode*, int32_t) override {}
    // The root's children as a search: the grid lists them.
    VXExploreSearchNode* createSearchNode() override;

    VXExploreKey rootKey() const;
    // The root's children (under its lock).
    QList<VXExploreKey> rootChildren();

protected:
    // Replaces the root's children and registers it again.
    VXResult setRootChildren(const QList<VXExploreKey>& children);
    VXResult addRootChild(const VXExploreKey& key);
    bool removeRootChild(const VXExploreKey& key);
    virtual QString breadcrumbText() const = 0;
    VXExploreFolder* mRoot = nullptr;
};

class BRTopCatalogsViewStrategy : public BRTopLevelViewStrategy {
public:
    explicit BRTopCatalogsViewStrategy(IBRViewStrategyController* controller);
    int32_t matchOrder() override { return 20; }
    BRViewStrategyType type() override { return kBRViewStrategyTopCatalogs; }
    bool canCopy() override { return true; }
    bool canShowInFileBrowser() override { return true; }
    bool reservedFlag() override { return true; }
    bool canRevealInFolders() override { return true; }
    bool canAddToAlbum() override { return true; }
    bool canSetColorLabel() override { return true; }
    VXResult open(BRViewLocation* location) override;
    void activate(BRViewStrategyType) override { mSearchRun = false; }
    void search(VXExploreSearchNode* filter, int32_t mode) override;

protected:
    QString breadcrumbText() const override { return tr("Cataloged Folders"); }

private:
    bool mSearchRun = true;
};

class BRTopAlbumsViewStrategy : public BRTopLevelViewStrategy {
public:
    explicit BRTopAlbumsViewStrategy(IBRViewStrategyController* controller);
    int32_t matchOrder() override { return 25; }
    BRViewStrategyType type() override { return kBRViewStrategyTopAlbums; }
    VXResult open(BRViewLocation* location) override;
    void catalogChanged(const VXExploreServiceChange& change) override;

    // Reads the item's album memberships again: with none it joins the
    // list, with one it leaves it.
    VXResult rereadMembership(const VXExploreKey& key);

protected:
    QString breadcrumbText() const override { return tr("Albums"); }
};

// The cloud-drive services' folders on this computer (Dropbox, Google
// Drive, OneDrive, as the sources model finds them), listed like drives;
// a service the user hid or whose folder is not there is left out.
class BRCloudSourceViewStrategy : public BRTopLevelViewStrategy {
public:
    explicit BRCloudSourceViewStrategy(IBRViewStrategyController* controller);
    int32_t matchOrder() override { return 85; }
    BRViewStrategyType type() override { return kBRViewStrategyCloudSource; }
    bool canSetColorLabel() override { return true; }
    VXResult open(BRViewLocation* location) override;
    void search(VXExploreSearchNode*, int32_t) override {}

protected:
    QString breadcrumbText() const override { return tr("Cloud Services"); }
};

class BRTopDrivesViewStrategy : public BRTopLevelViewStrategy {
public:
    explicit BRTopDrivesViewStrategy(IBRViewStrategyController* controller);
    ~BRTopDrivesViewStrategy() override;
    int32_t matchOrder() override { return 21; }
    BRViewStrategyType type() override { return kBRViewStrategyTopDrives; }
    bool canSetColorLabel() override { return true; }
    VXResult open(BRViewLocation* location) override;

    // A volume came or went (the catalog's mount watch, on the GUI thread).
    VXResult volumeOnline(const VXQtPath& root);
    void volumeOffline(const VXQtPath& root);

protected:
    QString breadcrumbText() const override { return tr("Drives"); }

private:
    // The folder item of a drive, made when the catalog has none.
    VXResult driveFolder(const VXQtPath& root, const QString& name, VXExploreKey* key);
    class MountListener;
    std::unique_ptr<MountListener> mMountListener;
};
