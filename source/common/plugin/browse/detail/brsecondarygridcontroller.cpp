#include "brsecondarygridcontroller.h"

#include <algorithm>

#include "brgridcontroller.h"
#include "brgridview.h"
#include "brmodeladaptor.h"
#include "brsecondarywindowcontroller.h"
#include "sxsettings.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vx/widgets/browser/TessolSharedSelection.h"

// The grid's part that listens to the shared selection. The selection keeps
// a reference while it is registered; the grid cuts the link when it goes,
// so a message that is still on its way reaches no deleted grid.
class BRSecondaryGridSelectionListener : public IVXSelectionChangeListener {
public:
    explicit BRSecondaryGridSelectionListener(BRSecondaryGridController* grid) : mGrid(grid) {}
    void messageReceived(const VXSelectionChangeMsg&) override {
        if (mGrid) mGrid->onSelectionChangeMessage();
    }
    void detachGrid() { mGrid = nullptr; }

private:
    BRSecondaryGridController* mGrid;
};

BRSecondaryGridController::BRSecondaryGridController(BRSecondaryWindowController* windowController,
                                                     IBRController* browseController,
                                                     BRGridController* mainGridController, int32_t numColumns,
                                                     BRGridView* view, BRModelAdaptor* model, QObject* parent)
    : BRGridControllerBase(browseController, 0, view, model, parent), mWindowController(windowController),
      mMainGridController(mainGridController) {
    mListener = new BRSecondaryGridSelectionListener(this);
    // A double click reports the key instead of opening it here.
    setPreviewMode(true);
    if (numColumns > 0) TessolBrowserController::setNumColumns(numColumns);
    // Whoever listens to the main grid's selection hears this grid's too.
    if (mMainGridController)
        connect(this, &TessolBrowserController::browseItemSelectionChanged, mMainGridController,
                &TessolBrowserController::browseItemSelectionChanged);
}

BRSecondaryGridController::~BRSecondaryGridController() {
    if (mSharedSelection) mSharedSelection->removeListener(mListener);
    mSharedSelection = nullptr;
    mListener->detachGrid();
    mListener->Release();
    mListener = nullptr;
    if (mMainGridController) mMainGridController->removeLinkedController(this);
    setSharedSelection(nullptr);
    shutdownController();
}

bool BRSecondaryGridController::isListening() const {
    return mSharedSelection != nullptr;
}

void BRSecondaryGridController::setNumColumns(int32_t columns) {
    BRGridControllerBase::setNumColumns(columns);
    if (SXSettings* settings = SXSettings::sharedInstance())
        settings->setSecondaryDisplayGridViewZoom(columns);
}

VXResult BRSecondaryGridController::openContainer(const VXExploreKey& key) {
    (void)key;
    return kVXNoErr;
}

void BRSecondaryGridController::activate() {
    BRGridControllerBase::activate();
    mActive = true;
    if (!mSharedSelection) {
        if (IVXSharedSelection* shared = selectionObject()) {
            mSharedSelection = shared;
            shared->addListener(mListener);
        }
    }
}

void BRSecondaryGridController::deactivate() {
    BRGridControllerBase::deactivate();
    mActive = false;
}

void BRSecondaryGridController::updatePositions(bool resized) {
    // The cache is the main grid's: the base's purge marks and cache hints
    // for the keys leaving and entering this view go to the one cache both
    // grids draw from.
    BRGridControllerBase::updatePositions(resized);
}

void BRSecondaryGridController::relayout(bool resetScroll) {
    TessolGraphicsView* v = view();
    const int32_t columns = numColumns();
    if (v && v->viewport() && columns > 0) {
        // The layout's own margin and spacing (8 pixels each).
        constexpr int32_t kMargin = 8, kSpacing = 8;
        const int32_t room = v->viewport()->width() - 2 * kMargin - (columns - 1) * kSpacing;
        const QSize cell = cellSize();
        if (room > 0 && cell.width() > 0) {
            const int32_t width = std::max(16, room / columns);
            const int32_t height = std::max(16, int32_t(int64_t(cell.height()) * width / cell.width()));
            if (width != cell.width()) setCellSize(QSize(width, height));
        }
    }
    BRGridControllerBase::relayout(resetScroll);
}

void BRSecondaryGridController::onSelectionChangeMessage() {
    if (mWindowController) mWindowController->onSelectionChanged();
    updateViewportItems();
}

void BRSecondaryGridController::updateCacheSize() {
    if (mMainGridController) mMainGridController->updateCacheSize();
}

VXExploreResultView* BRSecondaryGridController::resultView() {
    return mMainGridController ? mMainGridController->resultView() : nullptr;
}

VXExploreKey BRSecondaryGridController::viewKey() {
    return mMainGridController ? mMainGridController->viewKey() : VXExploreKey();
}

void BRSecondaryGridController::applySort(const VXExploreSortParams& params, int32_t flags) {
    if (mMainGridController) mMainGridController->applySort(params, flags);
}

bool BRSecondaryGridController::photoHasGroupedJpg(const VXExploreKey& key) {
    return mMainGridController && mMainGridController->photoHasGroupedJpg(key);
}

bool BRSecondaryGridController::photoStackSettingsFlag(const VXExploreKey& key) {
    return mMainGridController && mMainGridController->photoStackSettingsFlag(key);
}

QList<VXExploreKey> BRSecondaryGridController::groupedJpgKeysForRawKeys(const QList<VXExploreKey>& keys) {
    return mMainGridController ? mMainGridController->groupedJpgKeysForRawKeys(keys) : QList<VXExploreKey>();
}

void BRSecondaryGridController::shutdownController() {
    // Letting go of the cache also takes it from the model the grids share:
    // the main grid's cache goes back to the model.
    setBrowserCache(nullptr, false);
    if (BRModelAdaptor* model = browseModel())
        if (mMainGridController && mMainGridController->gridCache())
            model->setBrowserCache(mMainGridController->gridCache());
}

#include "moc_brsecondarygridcontroller.cpp"
