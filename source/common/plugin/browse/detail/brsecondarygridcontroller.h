#pragma once
// The second window's thumbnail grid. It never navigates by itself: it
// shows the main grid's result view in the main grid's order, shares the
// main grid's thumbnail cache, follows the selection the two grids share and
// announces its own selection changes as the main grid's. A double click on
// a folder goes to the window controller, which has the main view open it.
//
// GUI thread only.

#include "brgridcontrollerbase.h"

class BRGridController;
class BRGridView;
class BRModelAdaptor;
class BRSecondaryWindowController;
class BRSecondaryGridSelectionListener;
class IVXSharedSelection;

class BRSecondaryGridController : public BRGridControllerBase {
    Q_OBJECT
public:
    BRSecondaryGridController(BRSecondaryWindowController* windowController, IBRController* browseController,
                              BRGridController* mainGridController, int32_t numColumns, BRGridView* view,
                              BRModelAdaptor* model, QObject* parent = nullptr);
    // Leaves the shared selection (its listener goes with the grid).
    ~BRSecondaryGridController() override;

    BRGridController* mainGridController() const { return mMainGridController; }
    IVXSharedSelection* sharedSelectionObject() const { return mSharedSelection; }
    // Whether the grid listens to the shared selection.
    bool isListening() const;
    bool isActive() const { return mActive; }

    // Also stores the count as the second grid's zoom.
    void setNumColumns(int32_t columns) override;
    // The second grid opens nothing itself: 0.
    VXResult openContainer(const VXExploreKey& key) override;
    void activate() override;
    void deactivate() override;
    void updatePositions(bool resized) override;
    // The cells take the view's width in the chosen number of columns (the
    // second window's zoom is a column count, not a cell size).
    void relayout(bool resetScroll) override;

    // The main grid answers these.
    void updateCacheSize() override;
    VXExploreResultView* resultView() override;
    VXExploreKey viewKey() override;
    void applySort(const VXExploreSortParams& params, int32_t flags) override;
    bool photoHasGroupedJpg(const VXExploreKey& key) override;
    bool photoStackSettingsFlag(const VXExploreKey& key) override;
    QList<VXExploreKey> groupedJpgKeysForRawKeys(const QList<VXExploreKey>& keys) override;
    void shutdownController() override;

    // The shared selection changed (whoever changed it).
    void onSelectionChangeMessage();

private:
    BRSecondaryWindowController* mWindowController;
    BRGridController* mMainGridController;
    IVXSharedSelection* mSharedSelection = nullptr;
    BRSecondaryGridSelectionListener* mListener = nullptr;
    bool mActive = false;
};
