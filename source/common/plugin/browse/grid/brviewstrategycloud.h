#pragma once
// The view strategies of the cloud-sync service: its top level (one folder
// per other computer that published items), a published folder, a
// published album and the items another computer published. They join the
// controller's set through BRViewStrategy::addStrategyMaker
// (registerNimbrelViewStrategies) and ask the shared VXNimbrel. When the
// service is missing the steps that would ask it are skipped: the top level
// shows what its root holds, the published folder and album open without
// reading their item.
//
// While one of them is current the main window's preview-mode box is
// disabled. GUI thread only, except where a member says otherwise.

#include <QList>
#include <QMutex>
#include <QString>

#include "brlocalviewstrategies.h"
#include "brviewstrategy.h"

class VXExploreFolder;

// Enters the four cloud-sync strategies into the factory's makers (once is
// enough; again does no harm).
void registerNimbrelViewStrategies();

// Change kinds of the cloud-sync service's records in the catalog.
enum BRNimbrelChangeKind : int32_t {
    kBRNimbrelChangeFolderCleared = 101, // a published folder's contents were dropped (reset)
    kBRNimbrelChangeClientPublished = 103,
    kBRNimbrelChangeClientUnpublished = 104,
    kBRNimbrelChangeRebuild = 105, // the published items changed as a whole
    kBRNimbrelChangeClientRemoved = 112,
};

// ---- The top level of the cloud-sync service (type 9)
class BRTopNimbrelViewStrategy : public BRTopLevelViewStrategy {
public:
    explicit BRTopNimbrelViewStrategy(IBRViewStrategyController* controller);
    ~BRTopNimbrelViewStrategy() override;

    int32_t matchOrder() override { return 90; }
    BRViewStrategyType type() override { return kBRViewStrategyTopNimbrel; }
    bool canSetColorLabel() override { return true; }
    bool wantsFolderPreviewDiscovery() override { return false; }
    bool allowsPreviewPreflight() override { return false; }
    VXResult open(BRViewLocation* location) override;
    void deactivate() override;
    bool buildBreadcrumbs(BRBreadcrumbMgr* crumbs) override;
    void catalogChanged(const VXExploreServiceChange& change) override;

    // Lists the other computers' published items under one folder each
    // (any thread; one rebuild at a time).
    VXResult rebuild();
    // The root's key of the process's top level: the parent of everything
    // the cloud-sync views show (empty before one was made).
    static VXExploreKey topKey();

protected:
    QString breadcrumbText() const override;

private:
    VXResult addToClientFolder(const VXExploreKey& key, const QString& clientGuid, const QString& clientName,
                               const QList<VXExploreKey>& published);
    QMutex mRebuildMutex;
};

// ---- The published items of this account shown as they are: a folder
// (type 10) or an album (type 11)
class BRNimbrelItemViewStrategy : public BRViewStrategy {
public:
    BRNimbrelItemViewStrategy(IBRViewStrategyController* controller, int32_t itemType);
    ~BRNimbrelItemViewStrategy() override;

    bool handlesKey(const VXExploreKey& key) override;
    VXResult open(BRViewLocation* location) override;
    void deactivate() override;
    void search(VXExploreSearchNode*, int32_t) override {}
    void catalogChanged(const VXExploreServiceChange& change) override;
    VXExploreBaseItem* item() const { return mItem; }

protected:
    bool isShownItem(const VXExploreServiceChange& change) const;
    void releaseItem();
    const int32_t mItemType;
    VXExploreBaseItem* mItem = nullptr; // one reference
};

class BRNimbrelFolderViewStrategy : public BRNimbrelItemViewStrategy {
public:
    explicit BRNimbrelFolderViewStrategy(IBRViewStrategyController* controller)
        : BRNimbrelItemViewStrategy(controller, kVXExploreItemFolder) {}

    int32_t matchOrder() override { return 40; }
    BRViewStrategyType type() override { return kBRViewStrategyNimbrelFolder; }
    bool canPaste() override { return false; }
    bool canShowSubfolderContents() override { return false; }
    bool reservedFlag() override { return false; }
    bool canRevealInFolders() override { return false; }
    bool canShowInFileBrowser() override { return false; }
    bool canAddSubfolder() override { return false; }
    bool canMakeCatalogedFolder() override { return false; }
    bool canAddToAlbum() override { return false; }
    bool canRemoveFromAlbum() override { return false; }
    bool canQuickExport() override { return false; }
    bool canDelete() override;
    bool canRename() override { return false; }
    bool wantsFolderPreviewDiscovery() override { return false; }
    bool buildBreadcrumbs(BRBreadcrumbMgr* crumbs) override;
    void catalogChanged(const VXExploreServiceChange& change) override;
};

class BRNimbrelAlbumViewStrategy : public BRNimbrelItemViewStrategy {
public:
    explicit BRNimbrelAlbumViewStrategy(IBRViewStrategyController* controller)
        : BRNimbrelItemViewStrategy(controller, kVXExploreItemStaticAlbum) {}

    int32_t matchOrder() override { return 35; }
    BRViewStrategyType type() override { return kBRViewStrategyNimbrelAlbum; }
    bool canPaste() override { return !selectionHasNimbrelObject(); }
    bool canShowSubfolderContents() override { return false; }
    bool reservedFlag() override { return false; }
    bool canRevealInFolders() override;
    bool canShowInFileBrowser() override { return !selectionHasNimbrelObject(); }
    bool canAddSubfolder() override { return false; }
    bool canMakeCatalogedFolder() override { return false; }
    bool canQuickExport() override { return !selectionHasNimbrelObject(); }
    bool canDelete() override;
    bool canRename() override { return !selectionHasNimbrelObject(); }
    bool wantsFolderPreviewDiscovery() override { return false; }
    bool buildBreadcrumbs(BRBreadcrumbMgr* crumbs) override;
    void catalogChanged(const VXExploreServiceChange& change) override;
};

// ---- The items another computer published (type 12)
class BRNimbrelClientViewStrategy : public BRNoFileCommands<BRViewStrategy> {
public:
    using BRNoFileCommands::BRNoFileCommands;
    ~BRNimbrelClientViewStrategy() override;

    int32_t matchOrder() override { return 25; }
    BRViewStrategyType type() override { return kBRViewStrategyNimbrelClient; }
    bool wantsFolderPreviewDiscovery() override { return false; }
    bool allowsPreviewPreflight() override { return false; }
    bool handlesKey(const VXExploreKey& key) override;
    VXResult open(BRViewLocation* location) override;
    void deactivate() override;
    bool buildBreadcrumbs(BRBreadcrumbMgr* crumbs) override;
    void search(VXExploreSearchNode*, int32_t) override {}
    void catalogChanged(const VXExploreServiceChange& change) override;
    VXExploreSearchNode* createSearchNode() override;
    VXExploreKey clientKey() const { return mClientKey; }
    VXExploreFolder* clientFolder() const { return mClientFolder; }

private:
    void releaseClientFolder();
    VXExploreKey mClientKey;
    VXExploreFolder* mClientFolder = nullptr; // one reference
};
