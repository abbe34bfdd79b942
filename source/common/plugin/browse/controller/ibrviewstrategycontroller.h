#pragma once
// What the view strategies and the preview opener use of the browse
// controller and its grid: a narrow interface that BRController implements
// and tests play with a controller of their own. The grid operations run on
// the grid the controller shows.
//
// Defaults answer nothing, false, empty or 1025 (not supported): never a
// success for work not done. GUI thread only.

#include <QList>
#include <QPoint>

#include <cstdint>

#include "ibrviewstrategy.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXQtPath.h"

// The grid is busy: a modal progress runs. The caller's request is kept and
// runs again when the progress ends.
constexpr VXResult kBRGridBusy = 1066;

class BRViewLocation;
class VXExploreSmartAlbum;
class KMFHost;
class VXExplorePhoto;

class IBRViewStrategyController {
public:
    virtual ~IBRViewStrategyController() = default;

    // ---- Where the module is and what it shows
    // The saved location (the controller's; never null for the browse
    // controller).
    virtual BRViewLocation* viewLocation() = 0;
    virtual KMFHost* host() { return nullptr; }
    // all: every selected item; otherwise only the supported photos.
    virtual QList<VXExploreKey> selectedKeys(bool all) = 0;
    // The grid is shown (no detail, compare or map view).
    virtual bool isGridView() = 0;
    virtual bool isDetailView() = 0;
    // The browse module is the active module.
    virtual bool isBrowseActive() = 0;

    // ---- The show-subfolders option
    // True when the option is on and the current source can show them.
    virtual bool showSubfolders() = 0;
    virtual void hideShowSubfoldersCheckbox() {}
    virtual void updateShowSubfoldersCheckbox(const VXExploreKey& key) { (void)key; }

    // ---- Sorting: the controller's sort, the host's sort box with it
    virtual VXExploreSortParams sortParams() = 0;
    virtual void setSortParams(const VXExploreSortParams& params) = 0;
    // Whether the sort box offers the user's own order and the grid keeps
    // it.
    virtual void enableCustomSort(bool on) { (void)on; }

    // ---- Folders watched for the grid (the preview watcher)
    virtual VXResult watchPath(const VXQtPath& path) = 0;
    virtual VXResult unwatchPaths() = 0;

    // ---- The grid's result
    // Adds a photo to the shown results; last: the last of a series (the
    // grid is laid out then).
    virtual VXResult addSearchResult(VXExplorePhoto* photo, bool last) = 0;
    // Adds the item of a key when it matches the shown search; refresh: lay
    // the grid out at once.
    virtual VXResult addResultIfMatching(const VXExploreKey& key, bool refresh) = 0;
    // The albums pane's answer; true without the pane.
    virtual bool isTopLevelAlbum(const VXExploreKey& key) {
        (void)key;
        return true;
    }
    virtual void locationChanged() = 0;
    // Asks for the path bar to be rebuilt (queued).
    virtual void rebuildBreadcrumbs() {}
    // The browse model's search node (a new reference for the caller), or
    // null.
    virtual VXExploreSearchNode* modelSearchNode() = 0;
    // Opens a search result as a smart-album view (the preview opener's
    // open).
    virtual VXResult openSearchResult(const VXExploreKey& key, bool keepSelection) = 0;
    // The shown folder went from the disk; parent is the folder that held
    // it (the preview opener's onCurrentPathInvalid).
    virtual void currentFolderGone(const VXQtPath& parent) { (void)parent; }
    // Tells the cloud-sync service whether the shown source is its content.
    virtual void setNimbrelView(bool on) { (void)on; }
    // ---- The cloud-sync views
    // The main window's preview-mode box (disabled while a cloud-sync view
    // shows).
    virtual void setPreviewModeEnabled(bool enabled) { (void)enabled; }
    // Records a usage-analytics event with the host.
    virtual void trackFeature(const QString& feature) { (void)feature; }
    // The browse module goes back to its default source (queued).
    virtual void selectDefaultSource() {}

    // ---- The grid
    // Runs the base search narrowed by the filter and shows it.
    virtual VXResult gridSearch(VXExploreSearchNode* base, VXExploreSearchNode* filter) = 0;
    // Narrows the shown result by the filter.
    virtual void gridShowSearch(VXExploreSearchNode* filter) = 0;
    // Shows the current result again.
    virtual void gridRebuildScene() = 0;
    // Makes base the search node and filter its applied filter, and
    // refreshes the grid soon.
    virtual void gridSetSearchNodeAndRefresh(VXExploreSearchNode* base, VXExploreSearchNode* filter) = 0;
    virtual QList<VXExploreKey> gridKeys() = 0;
    virtual bool gridContains(const VXExploreKey& key) = 0;
    // The "GroupRawPlusJpg" preference.
    virtual bool groupRawPlusJpg() { return false; }
    // Runs the shown search again after ms (calls before it runs collapse
    // into one).
    virtual void scheduleRefreshGrid(int32_t ms) = 0;
    // Drops the grid's items and lays it out again from the container.
    virtual void reinitGrid() = 0;

    // ---- The preview opener's part
    // The strategy for a key (0 when none handles it), the switch between
    // strategies and the current one.
    virtual BRViewStrategyType strategyTypeForKey(const VXExploreKey& key) = 0;
    virtual void setViewStrategyType(BRViewStrategyType type, bool force) = 0;
    virtual BRViewStrategyType currentViewStrategyType() = 0;
    virtual IBRViewStrategy* currentStrategy() = 0;
    // Brings a folder's entries in step with the disk (with its sub-folders
    // when they are shown); the scan's result code.
    virtual VXResult scanFolder(const VXQtPath& folder, bool withSubfolders) {
        (void)folder, (void)withSubfolders;
        return kVXErrNotSupported;
    }
    // Re-applies the controller's search node after a switch.
    virtual void reapplySearchNode() {}
    virtual bool isOpeningPhotoFolder() { return false; }
    // The grid opens the container (its search runs and fills it);
    // kBRGridBusy while a modal progress runs: the container is the grid's
    // then and its search runs when the progress ends.
    virtual VXResult gridOpenContainer(const VXExploreKey& key) = 0;
    virtual void gridSetContainerKey(const VXExploreKey& key) { (void)key; }
    // Drops the grid's preview hints; 1007 when cancelled.
    virtual VXResult gridRemovePreviewCacheHints() { return kVXNoErr; }
    virtual void gridClearSelection(bool notify) = 0;
    virtual void gridSelect(const VXExploreKey& key) = 0;
    virtual VXExploreKey gridMostSelectedKey() = 0;
    // The first key of the grid, in grid order, that is not a container.
    virtual VXExploreKey gridFirstPhotoKey() = 0;
    // The key of the item at a position of the grid's viewport (empty when
    // none).
    virtual VXExploreKey gridKeyAt(const QPoint& position) {
        (void)position;
        return VXExploreKey();
    }
    virtual VXResult performSearch() { return kVXErrNotSupported; }
    // Steps after a container opened: the pending keys, the presets'
    // target, the saved location, the arrows, the preflight.
    virtual void containerOpened() {}
    virtual void updatePluginButtons(bool enabled) { (void)enabled; }
    // Hands the grid's keys to the folder-preview discovery.
    virtual VXResult discoverFolderPreviews(const QList<VXExploreKey>& keys) {
        (void)keys;
        return kVXNoErr;
    }
    virtual void revealFolderInFoldersPane(const VXQtPath& folder) { (void)folder; }
    // The "No Date Pane Results" message (an empty catalog searched).
    virtual void showNoCatalogedFoldersMessage() {}
    // A smart album that lives outside the catalog (the date albums of the
    // "Dates" pane) by key, one reference for the caller; null for any
    // other key.
    virtual VXExploreSmartAlbum* virtualSmartAlbumCopy(const VXExploreKey& key) {
        (void)key;
        return nullptr;
    }
};
