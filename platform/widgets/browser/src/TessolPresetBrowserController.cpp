#include "vx/widgets/browser/TessolPresetBrowserController.h"

#include "vx/widgets/browser/VXNDModelAdapter.h"

TessolPresetBrowserController::TessolPresetBrowserController(int32_t columnMode, TessolGraphicsView* view,
                                                             VXNDModelAdapter* adapter, bool rendersPreviews,
                                                             QObject* parent)
    : TessolBrowserController(view, adapter, 0, 0, parent), mAdapter(adapter),
      mRendersPreviews(rendersPreviews) {
    setColumnMode(columnMode);
}

void TessolPresetBrowserController::setColumnMode(int32_t mode) {
    mColumnMode = (mode >= 1 && mode <= 3) ? mode : 0;
    setNumColumns(mColumnMode);
}
