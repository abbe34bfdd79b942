/*
 * Fits a preset grid to a fixed number of columns and looks up the stack item that holds a view's
 * blending options. The base controller does the grid work; relayout() steps in only to work out a
 * cell size that fills the viewport when a column mode is set. The stack helpers need nothing from
 * the grid and answer null when a link in their chain can't be resolved.
 */
#include "vx/widgets/browser/TessolPresetBrowserController.h"

#include <algorithm>

#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocDataProvider.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vx/widgets/browser/VXNDModelAdapter.h"

// The natural cell size is read once the base class is built and before any fitting, so it stays
// the reference for free layout and for the name line's height.
TessolPresetBrowserController::TessolPresetBrowserController(int32_t columnMode, TessolGraphicsView* view,
                                                             VXNDModelAdapter* adapter, bool rendersPreviews,
                                                             QObject* parent)
    : TessolBrowserController(view, adapter, 0, 0, parent), mAdapter(adapter),
      mRendersPreviews(rendersPreviews), mNaturalCellSize(cellSize()) {
    setColumnMode(columnMode);
}

void TessolPresetBrowserController::setColumnMode(int32_t mode) {
    // Modes 1 to 3 are column counts; anything else, such as 7 or -1, becomes 0, which brings back
    // the natural cell size.
    mColumnMode = (mode >= 1 && mode <= 3) ? mode : 0;
    if (!mColumnMode) setCellSize(mNaturalCellSize);
    setNumColumns(mColumnMode);
}

void TessolPresetBrowserController::relayout(bool resetScroll) {
    if (mColumnMode && !mFitting && view()) {
        // The cells of a fixed column count fill the width; the name line
        // below the picture keeps its height.
        const TessolBrowserLayout& grid = layout();
        // With a viewport of 320, margin 8, spacing 6 and 2 columns, 298 is left and each cell is
        // 149 wide. A natural size of 100 by 120 adds 20 for the name line, giving 149 by 169.
        const int32_t width =
            view()->viewport()->width() - 2 * grid.margin() - (mColumnMode - 1) * grid.spacing();
        const int32_t cell = std::max(kMinCellWidth, width / mColumnMode);
        const int32_t extra = std::max(0, mNaturalCellSize.height() - mNaturalCellSize.width());
        const QSize wanted(cell, cell + extra);
        if (wanted != cellSize()) {
            // setCellSize() comes back into relayout(); the flag sends that inner call straight to
            // the base layout instead of fitting again.
            mFitting = true;
            setCellSize(wanted); // lays the grid out itself
            mFitting = false;
            return;
        }
    }
    TessolBrowserController::relayout(resetScroll);
}

VXCoreStackCtrlr*
TessolPresetBrowserController::stackCtrlrFromViewController(VXCoreViewController* controller) {
    if (!controller) return nullptr;
    auto* provider = dynamic_cast<VXCoreStackDocDataProvider*>(controller->dataProvider());
    VXCoreStackDocCtrlr* doc = provider ? provider->ctrlr() : nullptr;
    return doc ? doc->targetStackCtrlr() : nullptr;
}

// Without create this only looks and may return null. With create, a bundle is made if there is
// none, and setting the master opacity to 1.0, full strength, is what brings the blending item
// into being before it is asked for again.
VXCoreStackItem* TessolPresetBrowserController::blendingOptionsItemFromStackCtrlr(VXCoreStackCtrlr* ctrlr,
                                                                                  bool create) {
    auto* stack = dynamic_cast<PCStackCtrlr*>(ctrlr);
    if (!stack) return nullptr;
    VXCoreStackBundleOverallSettings* bundle = stack->overallSettingsBundle();
    if (!bundle && create && stack->makeOverallSettingsBundle(&bundle)) return nullptr;
    if (!bundle) return nullptr;
    if (VXCoreStackItem* item = bundle->blendingOptionsStackItem()) return item;
    if (!create) return nullptr;
    bundle->setMasterOpacity(1.0f);
    return bundle->blendingOptionsStackItem();
}

#include "vx/widgets/browser/moc_TessolPresetBrowserController.cpp"
