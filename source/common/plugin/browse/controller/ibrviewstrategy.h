#pragma once
// What the browse module asks of the source it shows (a folder, an album, a
// smart album, search results, one of the top levels): which search fills
// the grid, which breadcrumbs the path bar shows, which commands are
// allowed, whether a catalog key belongs to this kind of source and how the
// grid follows catalog changes. One object per kind of source; the browse
// controller keeps one of each and asks the current one.
//
// The operations keep their slot order. Every one but strategyTypeForSearch
// and search has a default body here that a strategy keeps unless it
// answers otherwise. No virtual destructor: strategies are owned and
// deleted through their own base (BRViewStrategy).
//
// GUI thread only.

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class BRBreadcrumbMgr;
class BRViewLocation;
class VXExploreSearchNode;
struct VXExploreServiceChange;

// The kind of source a browse grid shows. 13 is not used; 14 (import
// volume) belongs to the import module and is not in the controller's map.
enum BRViewStrategyType : int32_t {
    kBRViewStrategyNone = 0,
    kBRViewStrategyAlbum = 1,
    kBRViewStrategyFolder = 2,
    kBRViewStrategySearch = 3,
    kBRViewStrategySmartAlbum = 4,
    kBRViewStrategyTopCatalogs = 5,
    kBRViewStrategyTopAlbums = 6,
    kBRViewStrategyTopDrives = 7,
    kBRViewStrategyCloudSource = 8,
    kBRViewStrategyTopNimbrel = 9,
    kBRViewStrategyNimbrelFolder = 10,
    kBRViewStrategyNimbrelAlbum = 11,
    kBRViewStrategyNimbrelClient = 12,
    kBRViewStrategyImportVolume = 14,
};

// Codes of opening a source beyond the system's list: no strategy or no
// location type fits the key (1001), no strategy is current (1002).
inline constexpr VXResult kBRErrNothingToOpen = 1001;
inline constexpr VXResult kBRErrNoCurrentStrategy = 1002;

// The search modes of IBRViewStrategy::search.
enum BRViewStrategySearchMode : int32_t {
    kBRSearchShowAgain = 1, // show the current results again
    kBRSearchNarrow = 2,    // narrow the current results with the filter
    kBRSearchAnew = 3,      // run the source's search anew
};

// The filter pane's states as strategyTypeForSearch reads them.
enum BRFilterMode : int32_t {
    kBRFilterOff = 1,
    kBRFilterSource = 2,
    kBRFilterCatalog = 3,
};

class IBRViewStrategy {
public:
    // The order in which strategies are asked for a key (lowest
    // first) and the kind of source.
    virtual int32_t matchOrder() { return 0; }
    virtual BRViewStrategyType type() { return kBRViewStrategyNone; }
    // The commands allowed while this source is shown.
    virtual bool canSetPreview() { return false; }
    virtual bool canCopy() { return true; }
    virtual bool canPaste() { return true; }
    virtual bool canShowSubfolderContents() { return true; }
    virtual bool reservedFlag() { return true; }
    virtual bool canExport() { return true; }
    virtual bool canPrint() { return true; }
    virtual bool canRevealInFolders() { return true; }
    virtual bool canShowInFileBrowser() { return true; }
    virtual bool canSendToApplication() { return true; }
    virtual bool canEditExternally() { return true; }
    virtual bool canAddSubfolder() { return true; }
    virtual bool canMakeCatalogedFolder() { return true; }
    virtual bool canAddToAlbum() { return true; }
    virtual bool canRemoveFromAlbum() { return true; }
    virtual bool canQuickExport() { return true; }
    virtual bool canDelete() { return true; }
    virtual bool canRename() { return true; }
    virtual bool wantsFolderPreviewDiscovery() { return true; }
    virtual bool allowsPreviewPreflight() { return true; }
    virtual bool canSetColorLabel() { return true; }
    // Whether a shown photo lies in the folder (a jump to it in the
    // detail view only returns to the grid).
    virtual bool showsFolder(const VXQtPath& folder) {
        (void)folder;
        return false;
    }
    // Which strategy must show the location for the filter pane's state
    // (BRFilterMode); true when the out type is not 0.
    virtual bool strategyTypeForSearch(VXExploreSearchNode* node, int32_t filterMode,
                                       BRViewStrategyType* type) = 0;
    // Whether this strategy shows the item of the key.
    virtual bool handlesKey(const VXExploreKey& key) {
        (void)key;
        return false;
    }
    // Loads the source the location names and fixes the location's
    // type; a result code.
    virtual VXResult open(BRViewLocation* location) {
        (void)location;
        return kVXNoErr;
    }
    // This strategy became current (previous: the type before) or
    // stops being current. deactivate may come twice in a row.
    virtual void activate(BRViewStrategyType previous) { (void)previous; }
    virtual void deactivate() {}
    // Rebuilds the path bar; false when nothing was built.
    virtual bool buildBreadcrumbs(BRBreadcrumbMgr* crumbs) {
        (void)crumbs;
        return false;
    }
    // Runs the source's search (BRViewStrategySearchMode).
    virtual void search(VXExploreSearchNode* filter, int32_t mode) = 0;
    // Every change message of the catalog, current or not.
    virtual void catalogChanged(const VXExploreServiceChange& change) { (void)change; }
    // The search that shows this source (a new reference for the
    // caller), or null.
    virtual VXExploreSearchNode* createSearchNode() { return nullptr; }
};

// A source that allows none of the commands on its files (copy and paste
// through rename): its strategy derives from BRNoFileCommands<its base>.
template <class Base> class BRNoFileCommands : public Base {
public:
    using Base::Base;
    bool canCopy() override { return false; }
    bool canPaste() override { return false; }
    bool canShowSubfolderContents() override { return false; }
    bool reservedFlag() override { return false; }
    bool canExport() override { return false; }
    bool canPrint() override { return false; }
    bool canRevealInFolders() override { return false; }
    bool canShowInFileBrowser() override { return false; }
    bool canSendToApplication() override { return false; }
    bool canEditExternally() override { return false; }
    bool canAddSubfolder() override { return false; }
    bool canMakeCatalogedFolder() override { return false; }
    bool canAddToAlbum() override { return false; }
    bool canRemoveFromAlbum() override { return false; }
    bool canQuickExport() override { return false; }
    bool canDelete() override { return false; }
    bool canRename() override { return false; }
};
