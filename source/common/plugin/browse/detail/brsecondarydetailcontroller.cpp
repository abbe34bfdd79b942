#include "brsecondarydetailcontroller.h"

#include "brcontroller.h"
#include "brdetailviewiterator.h"
#include "brmodeladaptor.h"
#include "brsecondarygridcontroller.h"
#include "brsecondarywindow.h"
#include "brsecondarywindowcontroller.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

namespace {
const char* const kSecondaryDetailSource = "source/common/plugin/brsecondarydetailcontroller.qt";

VXResult secondaryLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, kSecondaryDetailSource, line);
    return err;
}
} // namespace

BRSecondaryDetailController::BRSecondaryDetailController(BRController* browseController, KMFHost* host,
                                                         VXCoreViewController* viewController,
                                                         BRSecondaryWindow* window,
                                                         BRSecondaryWindowController* windowController)
    : BRDetailViewController(browseController, browseController, host), mBrowseController(browseController),
      mWindowController(windowController) {
    useOwnViewWidgets(viewController ? viewController->view() : (window ? window->detailView() : nullptr),
                      viewController, window ? window->detailRatingWidget() : nullptr,
                      window ? window->detailLikeDislikeWidget() : nullptr,
                      window ? window->detailColorButton() : nullptr);
    BRSecondaryGridController* grid = windowController ? windowController->gridController() : nullptr;
    mIterator = new BRDetailViewIterator(grid, browseController ? browseController->browserModel() : nullptr);
}

BRSecondaryDetailController::~BRSecondaryDetailController() {
    // The base's tear-down may still ask for the iterator: it goes after it
    // stopped everything that steps.
    if (isActive()) deactivate();
    delete mIterator;
    mIterator = nullptr;
}

VXResult BRSecondaryDetailController::showPhoto(const VXExploreKey& selected) {
    BRModelAdaptor* model = mBrowseController ? mBrowseController->browserModel() : nullptr;
    // A selected folder or album cell is no photo to show: the page goes on
    // as without a selection (a source of only those leaves it empty).
    const VXExploreKey key =
        selected.isValid() && model && model->isContainer(selected) ? VXExploreKey() : selected;
    if (isActive()) return secondaryLogged(load(key, false, false), __LINE__);
    if (mIterator && model && mIterator->currentKey().isValid() &&
        model->isContainer(mIterator->currentKey()))
        mIterator->next(nullptr, false);
    activate();
    if (mIterator && mIterator->currentKey() != currentKey()) {
        if (VXResult err = unload(false)) return secondaryLogged(err, __LINE__);
        activateViews();
    }
    if (key.isValid() && mIterator && !mIterator->currentKey().isValid()) {
        mIterator->onSelectionChanged();
        mIterator->setCurrentKey(key, false);
    }
    // Without a selected photo the page shows the iterator's, unless that is
    // a photo of a source the grids no longer show (the main window opened
    // another folder meanwhile): then it stays empty.
    BRSecondaryGridController* grid = mWindowController ? mWindowController->gridController() : nullptr;
    if (!key.isValid() && mIterator && grid && mIterator->currentKey().isValid() &&
        !grid->gridKeysContains(mIterator->currentKey()))
        mIterator->setCurrentKey(VXExploreKey(), false);
    const VXExploreKey photo = key.isValid() ? key : (mIterator ? mIterator->currentKey() : VXExploreKey());
    const VXResult err = load(photo, true, true);
    if (err == kVXNoErr)
        startPreflight();
    else
        secondaryLogged(err, __LINE__);
    return err;
}

#include "moc_brsecondarydetailcontroller.cpp"
