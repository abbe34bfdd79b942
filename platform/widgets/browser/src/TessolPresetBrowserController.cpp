#include "vx/widgets/browser/TessolPresetBrowserController.h"

#include <algorithm>

#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vx/widgets/browser/VXNDModelAdapter.h"

TessolPresetBrowserController::TessolPresetBrowserController(int32_t columnMode, TessolGraphicsView* view,
                                                             VXNDModelAdapter* adapter, bool rendersPreviews,
                                                             QObject* parent)
    : TessolBrowserController(view, adapter, 0, 0, parent), mAdapter(adapter),
      mRendersPreviews(rendersPreviews), mNaturalCellSize(cellSize()) {
    setColumnMode(columnMode);
}

void TessolPresetBrowserController::setColumnMode(int32_t mode) {
    mColumnMode = (mode >= 1 && mode <= 3) ? mode : 0;
    if (!mColumnMode) setCellSize(mNaturalCellSize);
    setNumColumns(mColumnMode);
}

void TessolPresetBrowserController::relayout(bool resetScroll) {
    if (mColumnMode && !mFitting && view()) {
        // The cells of a fixed column count fill the width; the name line
        // below the picture keeps its height.
        const TessolBrowserLayout& grid = layout();
        const int32_t width =
            view()->viewport()->width() - 2 * grid.margin() - (mColumnMode - 1) * grid.spacing();
        const int32_t cell = std::max(kMinCellWidth, width / mColumnMode);
        const int32_t extra = std::max(0, mNaturalCellSize.height() - mNaturalCellSize.width());
        const QSize wanted(cell, cell + extra);
        if (wanted != cellSize()) {
            mFitting = true;
            setCellSize(wanted); // lays the grid out itself
            mFitting = false;
            return;
        }
    }
    TessolBrowserController::relayout(resetScroll);
}

#include "vx/widgets/browser/moc_TessolPresetBrowserController.cpp"
