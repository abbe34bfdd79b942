// The second window's views: the view mode and how it follows the main
// window's, the selection, breadcrumbs and item count, the zoom sliders and
// the refreshes the browse controller asks for.

#include <QComboBox>

#include "brbreadcrumbmgr.h"
#include "brcompareviewcontroller.h"
#include "brcontroller.h"
#include "brdetailviewcache.h"
#include "brdetailviewiterator.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brsecondarycomparecontroller.h"
#include "brsecondarydetailcontroller.h"
#include "brsecondarygridcontroller.h"
#include "brsecondarywindow.h"
#include "brsecondarywindowcontroller.h"
#include "brviewlocation.h"
#include "ibrviewstrategy.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"

namespace {
const char* const kSecondaryViewsSource = "source/common/plugin/brsecondarywindowcontroller.qt";
}

// A change of mode deactivates the old view while mViewMode still holds the old mode. Setting the
// same mode again skips that step but still runs the activation below. The values handled here are
// 0 for the grid, 1 for detail, 3 for compare and -1 for no view.
void BRSecondaryWindowController::setViewMode(int mode) {
    if (mode != mViewMode) deactivateCurrentView();
    mViewMode = mode;
    // A hidden window only records the mode: show() brings the view up.
    if (windowActive()) {
        SXSettings* settings = SXSettings::sharedInstance();
        if (mode == 1 && mDetailController) {
            // The photo comes from the second grid's selection, so without a grid controller an
            // empty key goes to showPhoto().
            const VXExploreKey key = mGridController ? mGridController->mostSelectedKey() : VXExploreKey();
            mDetailController->showPhoto(key);
            // The setting is a percentage and the setter takes a factor: a stored 150 becomes 1.5
            // here, and the setter turns it back into slider value 150 and stores it again.
            setDetailZoomSliderValue(settings ? settings->secondaryDisplayDetailViewZoom() / 100.0f : 0.0f);
        } else if (mode == 3 && mCompareController) {
            mCompareController->activate();
        } else if (mode == 0 && mGridController) {
            // The grid slider counts columns, not percent; 7 columns stand in when there are no
            // settings.
            mWindow->gridZoomSlider()->setValue(settings ? settings->secondaryDisplayGridViewZoom() : 7);
            mGridController->activate();
            if (BRGridController* main = mGridController->mainGridController())
                main->shareSceneWithLinkedGrids(true);
            // This runs after activate(), so the scroll to the selected item happens on a grid
            // that is already up.
            const VXExploreKey key = mGridController->mostSelectedKey();
            if (key.isValid()) mGridController->ensureItemVisible(key);
        }
    }
    // Hidden windows get this step too: the breadcrumbs and the signal follow the recorded mode
    // even when no view was activated. Mode -1 has no view to describe, so it sends nothing.
    if (mViewMode != -1) {
        updateBreadcrumbs();
        emit viewModeChanged(mViewMode);
    }
}

// Keeps the two windows on different kinds of view. If both would show the grid, this one goes to
// detail; if the main window leaves the grid while this one shows detail or compare, this one goes
// back to the grid. Other pairs already differ and stay as they are.
void BRSecondaryWindowController::onMainWindowViewModeChanged(int mode) {
    if (!mWindow) return;
    if (mode == 0 && mViewMode == 0)
        mWindow->onViewModeChanged(TessolViewModeWidget::kViewModeDetail);
    else if ((mode == 1 || mode == 2 || mode == 3) && (mViewMode == 1 || mViewMode == 3))
        mWindow->onViewModeChanged(TessolViewModeWidget::kViewModeGrid);
}

// The mirror of onMainWindowViewModeChanged(): here the second window changed and the main one
// gives way. It acts only while a browse plugin is current, so a mode change here leaves other
// modules alone.
void BRSecondaryWindowController::onSecondaryWindowViewModeChanged(int mode) {
    SXPluginMgr* mgr = SXPluginMgr::instance();
    SXPlugin* current = mgr ? mgr->currentPlugin() : nullptr;
    if (!current || !SXPluginMgr::isBrowsePlugin(current) || !mBrowseController) return;
    // The main view is tested before it is switched, which ends the exchange between the two
    // handlers. With the second window on the grid and the main one already on detail, nothing
    // more happens.
    if (mode == 0) {
        if (mBrowseController->isGridView()) mBrowseController->showDetailView();
    } else if (mode == 1 || mode == 3) {
        if (mBrowseController->isDetailView() || mBrowseController->isCompareView())
            mBrowseController->showGridView();
    }
}

void BRSecondaryWindowController::setPreviewMode(int mode) {
    // Both controllers get the mode whichever page is shown, so a later switch between detail and
    // compare finds them on the same preview mode.
    if (mDetailController) mDetailController->setPreviewMode(mode);
    if (mCompareController) mCompareController->setViewState(mode);
    const int index = BRSecondaryWindow::indexForPreviewMode(mode);
    KMFHost* host = mBrowseController ? mBrowseController->host() : nullptr;
    // The box works by index, not by mode, hence the conversion above. Comparing first means a
    // change that began in this box does not set it a second time.
    if (QComboBox* combo = host ? host->previewModeComboBox() : nullptr)
        if (combo->currentIndex() != index) combo->setCurrentIndex(index);
}

// =====================================================================================
// Selection
// =====================================================================================

void BRSecondaryWindowController::onSelectionChanged() {
    // Brings the shown page in line with the grid's selection. On the detail page the iterator is
    // updated first, then its current key, and only then is the photo loaded, because load() takes
    // the key from the iterator.
    if (!mWindow || !mGridController) return;
    const VXExploreKey key = mGridController->mostSelectedKey();
    if (mWindow->isDetailViewShown() && mDetailController) {
        BRDetailViewIterator* it = mDetailController->iterator();
        BRModelAdaptor* model = mBrowseController ? mBrowseController->browserModel() : nullptr;
        if (it) {
            it->onSelectionChanged();
            // A key counts as a photo only if it is valid, listed in the grid and not a container.
            // Selecting a folder therefore gives the iterator an empty key in place of the
            // previous photo. Without a model the container test is passed over.
            const bool photo = key.isValid() && mGridController->gridKeysContains(key) &&
                               !(model && model->isContainer(key));
            it->setCurrentKey(photo ? key : VXExploreKey(), false);
            // A hidden window loads nothing; the detail page loads on show.
            if (windowActive() && mDetailController->isActive()) {
                // A new selection can overtake a load, so a cancelled one is not logged as an
                // error.
                const VXResult err = mDetailController->load(it->currentKey(), false, false);
                if (err && err != kVXErrCancelled) VXLogEvent(err, kSecondaryViewsSource, __LINE__);
            }
        }
        updateBreadcrumbs();
    } else if (mWindow->isCompareViewShown() && mCompareController) {
        // An inactive compare view is not scheduled for a refresh, though its breadcrumbs are
        // still brought up to date.
        if (mCompareController->isActive()) mCompareController->scheduleRefresh();
        updateBreadcrumbs();
    }
    // Needed even after updateBreadcrumbs(), which returns before its own status update when there
    // is no location or strategy, and which is not called at all on the grid page.
    updateStatusText();
}

void BRSecondaryWindowController::onGridViewDoubleClick(VXExploreKey key) {
    if (!mBrowseController || !mWindow) return;
    BRModelAdaptor* model = mBrowseController->browserModel();
    if (model && model->isContainer(key)) {
        // The main view opens it; the second grid follows its new source.
        mBrowseController->doubleClickPreviewSlot(key);
    } else if (isBrowseModuleCurrent()) {
        // A photo opens in this window's own detail page, and only while the browse module is
        // current.
        mWindow->onViewModeChanged(TessolViewModeWidget::kViewModeDetail);
    }
}

void BRSecondaryWindowController::onGridViewItemsInitialzied(int count) {
    updateStatusText();
}

int BRSecondaryWindowController::numberOfItems() const {
    return mGridController ? mGridController->gridKeysCount() : 0;
}

void BRSecondaryWindowController::updateStatusText() {
    if (!mWindow || !mWindow->optionsBar()) return;
    // Both numbers come from the second grid: 3 selected out of 120 gives "3 Selected - 120
    // Total". Without a grid controller both are 0.
    const int selected = mGridController ? mGridController->browserSelectionCount() : 0;
    mWindow->optionsBar()->setNumberOfItemsText(
        tr("%1 Selected - %2 Total").arg(selected).arg(numberOfItems()));
}

void BRSecondaryWindowController::updateBreadcrumbs() {
    if (!mBrowseController || !mBreadcrumbMgr || !mWindow) return;
    BRViewLocation* location = mBrowseController->viewLocation();
    if (!location) return;
    IBRViewStrategy* strategy = mBrowseController->currentViewStrategy();
    if (!strategy) return;
    // The current strategy gets the first chance to fill the breadcrumbs. Only when it returns
    // false is the path built from the main view's location, with the source breadcrumb added at
    // the end.
    if (!strategy->buildBreadcrumbs(mBreadcrumbMgr)) {
        mBreadcrumbMgr->updateBreadcrumbs(mBrowseController->currentViewStrategyType(), location->key());
        // The source callback answers only on the detail page.
        mBreadcrumbMgr->appendSourceBreadcrumb();
    }
    updateStatusText();
}

// On the detail page a breadcrumb first leads back to the grid, and on the compare page the view
// stays. In both cases the main view jumps only if the key differs from its present location. On
// the grid page it jumps even for the current key.
void BRSecondaryWindowController::onJumpToBreadcrumbSlot(VXExploreKey key) {
    if (!mBrowseController || !mWindow) return;
    BRViewLocation* location = mBrowseController->viewLocation();
    // Read before the page switch below, so the comparison at the end uses the location that held
    // when the user clicked.
    const VXExploreKey current = location ? location->key() : VXExploreKey();
    if (mWindow->isDetailViewShown()) {
        mWindow->onViewModeChanged(TessolViewModeWidget::kViewModeGrid);
    } else if (!mWindow->isCompareViewShown()) {
        mBrowseController->jumpToDirSlot(key);
        return;
    }
    if (key != current) mBrowseController->jumpToDirSlot(key);
}

// =====================================================================================
// Zoom
// =====================================================================================

void BRSecondaryWindowController::onUpdateZoomSliderValues(int current, int maximum) {
    // The range matters only while the grid is the current mode. For both arguments -1 means "not
    // given": the maximum falls back to 20 and the current value to what the slider shows. A call
    // with -1 and 35 keeps the slider's value and caps the maximum at 20 columns.
    if (mViewMode != 0 || !mWindow) return;
    if (maximum == -1 || maximum > 20) maximum = 20;
    if (current == -1) current = mWindow->gridZoomSlider()->value();
    setGridZoomSliderRange(current, 2, maximum, tr(""));
}

void BRSecondaryWindowController::setGridZoomSliderRange(int value, int minimum, int maximum,
                                                         const QString& toolTip) {
    if (!mWindow) return;
    TessolSmallBigSliderWidget* slider = mWindow->gridZoomSlider();
    // Without the blocker, the new range or value could reach onZoomSliderChanged(), which would
    // store it as if the user had moved the slider.
    const QSignalBlocker block(slider);
    // The range goes in before the value, so that the value is held against the new limits and not
    // the old ones.
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    // For the usual widest range, 2 to 20, a page step is 16 columns.
    slider->setPageStep(maximum - minimum - 2);
    slider->setValue(value);
    // Fewer columns mean larger thumbnails, so the scale is turned round to put the low counts at
    // the "big" end.
    slider->setInvertedAppearance(true);
    if (!toolTip.isEmpty()) slider->setToolTip(toolTip);
}

void BRSecondaryWindowController::onZoomSliderChanged(int value) {
    // Only a signal from the grid slider gets through; a direct call has no sender and does
    // nothing. The stored column count is what setViewMode() restores when the grid comes up
    // again.
    if (!mWindow || sender() != mWindow->gridZoomSlider()) return;
    if (mGridController) mGridController->setNumColumns(value);
    if (SXSettings* settings = SXSettings::sharedInstance()) settings->setSecondaryDisplayGridViewZoom(value);
}

void BRSecondaryWindowController::updateDetailZoomRange() {
    if (!mCoreViewController || !mWindow) return;
    // The lower end is the magnification at which the photo fits, in percent: a fit of 0.25 gives
    // a range of 25 to 400. It depends on the photo and the view size, so it is worked out afresh
    // on each call.
    const int minimum = int(mCoreViewController->calcFitMag() * 100.0f);
    TessolSmallBigSliderWidget* slider = mWindow->detailZoomSlider();
    if (minimum != slider->minimum()) slider->setRange(minimum, 400);
}

void BRSecondaryWindowController::setDetailZoomSliderValue(float magnification) {
    if (!mWindow) return;
    // The range must follow the present photo before the value is set, or the slider would still
    // work with the previous photo's minimum.
    updateDetailZoomRange();
    mWindow->detailZoomSlider()->setValue(int(magnification * 100.0f));
    // The settings call gets the percentage before it is cut to a whole number: 0.625 puts the
    // slider at 62 but passes 62.5 on.
    if (SXSettings* settings = SXSettings::sharedInstance())
        settings->setSecondaryDisplayDetailViewZoom(magnification * 100.0f);
}

void BRSecondaryWindowController::updateCompareZoomRange() {
    BRCompareViewController* c = mCompareController ? mCompareController->compareViewController() : nullptr;
    if (!c || !mWindow) return;
    // The fit is capped at 1.0, so the minimum is at most 100. A small picture that fits at 1.5
    // still leaves 100 percent within reach.
    const int minimum = int(qMin(c->fitMagnification(), 1.0f) * 100.0f);
    TessolSmallBigSliderWidget* slider = mWindow->compareZoomSlider();
    if (minimum != slider->minimum()) slider->setRange(minimum, 400);
}

void BRSecondaryWindowController::setCompareZoomSliderValue(float magnification) {
    if (!mWindow) return;
    // As in the detail setter, the range is refreshed before the value and the settings are
    // written last.
    updateCompareZoomRange();
    mWindow->compareZoomSlider()->setValue(int(magnification * 100.0f));
    if (SXSettings* settings = SXSettings::sharedInstance())
        settings->setSecondaryDisplayCompareViewZoom(magnification * 100.0f);
}

// This and the three zoom methods below choose the controller by mViewMode, not by the page the
// window shows. In grid mode they do nothing, since the grid's zoom is its column count.
void BRSecondaryWindowController::zoomActualPixels() {
    if (mViewMode == 1 && mDetailController)
        mDetailController->zoomActualPixels();
    else if (mViewMode == 3 && mCompareController)
        mCompareController->zoomActualPixels(true);
}

void BRSecondaryWindowController::zoomFit() {
    if (mViewMode == 1 && mDetailController)
        mDetailController->zoomFit();
    else if (mViewMode == 3 && mCompareController)
        mCompareController->zoomFit(true);
}

void BRSecondaryWindowController::zoomInAtCenter() {
    if (mViewMode == 1 && mDetailController)
        mDetailController->zoomInAtCenter();
    else if (mViewMode == 3 && mCompareController)
        mCompareController->zoomInAtCenter(true);
}

void BRSecondaryWindowController::zoomOutAtCenter() {
    if (mViewMode == 1 && mDetailController)
        mDetailController->zoomOutAtCenter();
    else if (mViewMode == 3 && mCompareController)
        mCompareController->zoomOutAtCenter(true);
}

// =====================================================================================
// Refreshes the browse controller asks for
// =====================================================================================

void BRSecondaryWindowController::refreshCurrentItem() {
    // Only a controller that is active on the page shown is refreshed; on the grid page the call
    // has no effect.
    if (!mWindow) return;
    if (mWindow->isDetailViewShown() && mDetailController && mDetailController->isActive())
        mDetailController->refreshMetadata();
    else if (mWindow->isCompareViewShown() && mCompareController && mCompareController->isActive())
        mCompareController->refreshCurrentItem();
}

void BRSecondaryWindowController::reprocessPhotoPreview(const VXExploreKey& key) {
    if (!mWindow || !key.isValid()) return;
    if (mWindow->isDetailViewShown() && mDetailController) {
        // Only the photo selected in the grid is reloaded at once. Another key merely loses its
        // cached entry, so that its old preview is not used again.
        if (mGridController && key == mGridController->mostSelectedKey()) {
            const VXResult err = mDetailController->requestReload();
            if (err && err != kVXErrCancelled) VXLogEvent(err, kSecondaryViewsSource, __LINE__);
        } else {
            mDetailController->forgetCachedEntry(key);
        }
    } else if (mWindow->isCompareViewShown() && mCompareController) {
        // The compare page may show several photos, so here the whole selection is checked and not
        // just the most selected key.
        if (mGridController && mGridController->selectionKeys().contains(key))
            mCompareController->reloadItem(key);
        else
            mCompareController->uncacheKey(key);
    } else if (BRDetailViewCache* cache = BRDetailViewCache::sharedInstance()) {
        // Reached on the grid page, or when the shown page has no controller. Nothing needs
        // redrawing here, so only the shared cache gives up its entry for this key.
        cache->releaseDocController(key);
    }
}
