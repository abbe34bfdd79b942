// The browse controller's view modes (grid, compare, map; the detail view's
// own steps are in brcontrollerdetail.cpp), the photo arrows, double-click
// by item type, the mask toggles, the one slider that sets thumbnail
// columns in the grid and magnification in detail and compare, pinches and
// the slide show.

#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QWindow>
#include <QScreen>

#include <algorithm>

#include "brcomparecontroller.h"
#include "brcompareviewcontroller.h"
#include "brcompareviewsmoothzoomlayer.h"
#include "brcontroller.h"
#include "brdetailviewcontroller.h"
#include "brdetailviewiterator.h"
#include "brfullscreenpreviewcontroller.h"
#include "brgridcontroller.h"
#include "brmapviewcontroller.h"
#include "brmodeladaptor.h"
#include "brpreview.h"
#include "brthumbviewoptionsdlg.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFNavigatorCtrlr.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/TessolViewModeWidget.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"

namespace {

// One line per failure, where it is found.
void logFailure(VXResult err, const char* what) {
    // The text goes in as an argument of a fixed format, so a percent sign in it is not read as a
    // placeholder.
    VXLogWithParams(kVXLogError, nullptr, err, "BRController: %s", what);
}
constexpr int32_t kMinColumns = 2;
constexpr int32_t kMaxColumns = 20;
// The top of the zoom slider. fitPercent holds the fit to the same limit, so a range from fit to
// this value is never upside down.
constexpr int32_t kMaxZoomPercent = 400;

// Both the slider widget and its inner slider forward valueChanged: a
// change made here must not come back as a user's.
class SliderQuiet {
public:
    // QSignalBlocker accepts a null pointer, so a missing slider needs no test here. The block
    // lasts until the end of the scope and then restores the earlier state, which lets these
    // objects nest.
    explicit SliderQuiet(TessolSmallBigSliderWidget* slider)
        : mOuter(slider), mInner(slider ? slider->slider() : nullptr) {}

private:
    QSignalBlocker mOuter;
    QSignalBlocker mInner;
};

// A fit magnification as the slider's minimum (percent), within the range
// the slider can show; an empty view (fit 0) counts as 1 %.
int32_t fitPercent(float fit) {
    // The fraction is cut off, not rounded: 0.256 gives 25, 0 gives 1 and 5.0 gives 400. Setting a
    // range and testing for fit must both use this function, or a value at the minimum would not
    // compare equal to the fit.
    return std::clamp(int32_t(fit * 100.0f), 1, kMaxZoomPercent);
}

} // namespace

// ---- Start-up ---------------------------------------------------------------------

void BRController::startupViewModes() {
    if (mHost) {
        // Both sliders report to the same slot. It does not ask which one sent the value;
        // applyZoomSliderValue picks the slider that belongs to the current view.
        if (TessolSmallBigSliderWidget* size = mHost->gridSizeSlider())
            connect(size, &TessolSmallBigSliderWidget::valueChanged, this,
                    &BRController::onZoomSliderValueChanged);
        if (TessolSmallBigSliderWidget* zoom = mHost->smoothZoomSlider())
            connect(zoom, &TessolSmallBigSliderWidget::valueChanged, this,
                    &BRController::onZoomSliderValueChanged);
    }
    // The way back from the view to the slider. updateZoomSlider moves the slider with its signals
    // blocked, so a zoom made in the view is not sent to the view a second time.
    if (mDetailView)
        connect(mDetailView.get(), &BRDetailViewController::zoomMagChanged, this,
                &BRController::updateZoomSlider);
    if (mCompareController)
        connect(mCompareController.get(), &BRCompareController::zoomMagChanged, this,
                &BRController::updateZoomSlider);
    // The detail view without photos left goes back to the grid.
    if (mDetailIterator)
        connect(mDetailIterator.get(), &BRDetailViewIterator::emptySelection, this,
                &BRController::onDetailViewSelectionEmpty);
}

// ---- Switching --------------------------------------------------------------------

int32_t BRController::currentViewMode() const {
    // The order decides if more than one flag is set: map before compare before detail. No flag at
    // all means the grid. Whether detail counts as the filmstrip mode is read from the host at
    // each call and is not stored with the flags.
    if (mMapViewShown) return kViewModeMap;
    if (mCompareViewShown) return kViewModeCompare;
    if (mDetailViewShown)
        return mHost && mHost->isFilmstripVisible() ? kViewModeDetailFilmstrip : kViewModeDetail;
    return kViewModeGrid;
}

void BRController::setNavigatorBrowseHeader(bool on) {
    if (KMFNavigatorCtrlr* navigator = mHost ? mHost->navigatorCtrlr() : nullptr) navigator->setInfoOnly(on);
}

void BRController::showGridView() {
    if (mHost) mHost->showSubfolderOption(false);
    leaveDetailView();
    // This has to run before the flags are cleared below: leaveMapView returns at once when
    // mMapViewShown is false, and the map controller would then stay active.
    leaveMapView();
    if (mCompareController) mCompareController->deactivate();
    mDetailViewShown = mCompareViewShown = mMapViewShown = false;
    // Going to the grid ends a detail view that was opened from compare, so a later detail view
    // does not return to that comparison.
    forgetRememberedView();
    // Read before the host changes its mode, so it records the layout that is being left.
    mFilmstripLayoutMemory = mHost && mHost->isFilmstripVisible();
    if (mHost) mHost->setViewMode(kKMFViewGrid, true);
    setNavigatorBrowseHeader(true);
    locationChanged();
    // The item count takes the grid's form again ("N Selected - N Total"):
    // the detail and compare views left theirs on the bar.
    updateStatusText();
    if (mViewLocation) saveViewLocation(mViewLocation, true);
    // The slider is set up only after the flags and the host's mode have changed, because its
    // branch depends on the view that is current now.
    configureZoomSlider();
    updateToolButtons();
    if (mViewLocation && mGridController) {
        const VXExploreKey key = mGridController->mostSelectedKey();
        if (key.isValid()) loadInfoNavigator(key);
    }
    // The grid shows the box again where the location offers it.
    if (mViewLocation) updateShowSubfoldersCheckbox(mViewLocation->key());
    ensureGridSelectedItemVisible();
    // The preview the detail view drew is no longer the window's to keep.
    detachHostViewProviders();
    // The counterpart of stopReorderTimer in showCompareView.
    if (mGridController) mGridController->startReorderTimer();
    updateNavigationButtons();
    // Sent last, when the flags, slider and buttons already describe the grid, so a receiver that
    // asks for them gets the new state.
    emit viewModeChanged(kViewModeGrid);
}

VXResult BRController::showCompareView() {
    // The selection is tested before anything is touched. A refusal therefore leaves the current
    // view, its flags and its controllers as they were, and callers can go on from there.
    if (!mCompareController || !mCompareController->prepareCompareSelection()) {
        logFailure(kNothingToView, "showCompareView: the selection cannot be compared");
        return kNothingToView;
    }
    leaveDetailView();
    if (mGridController) mGridController->stopReorderTimer();
    setNavigatorBrowseHeader(true);
    // When compare is already shown, the switch and the activation are skipped; only the slider,
    // buttons and navigator are brought up to date, and the signal is sent again.
    if (!mCompareViewShown) {
        // Must come before mMapViewShown is cleared three lines down, since leaveMapView does
        // nothing without that flag.
        leaveMapView();
        if (mPreviewSvc) mPreviewSvc->setPriorityByClientID(mPreviewSvcClientID, 0);
        mCompareViewShown = true;
        mDetailViewShown = mMapViewShown = false;
        if (mHost) mHost->setViewMode(kKMFViewCompare, true);
        mCompareController->activate();
        locationChanged();
        updateStatusText();
        if (mViewLocation) saveViewLocation(mViewLocation, true);
    }
    configureZoomSlider();
    updateToolButtons();
    if (mHost) mHost->showSubfolderOption(false);
    updateNavigationButtons();
    emit viewModeChanged(kViewModeCompare);
    return kVXNoErr;
}

bool BRController::openCompareView() {
    return showCompareView() == kVXNoErr;
}

void BRController::showMapView() {
    leaveDetailView();
    // Tests the flag while it still tells which view is being left; the next lines clear it.
    if (mCompareViewShown && mCompareController) mCompareController->deactivate();
    const bool wasShown = mMapViewShown;
    mDetailViewShown = mCompareViewShown = false;
    mMapViewShown = true;
    if (mHost) mHost->setViewMode(kKMFViewMap, true);
    setNavigatorBrowseHeader(true);
    if (mHost) mHost->showSubfolderOption(false);
    // Only a real change of view activates the map controller. Asking for the map while it is
    // shown refreshes the host, status and buttons but does not activate it twice for the one
    // deactivate in leaveMapView.
    if (mMapController && !wasShown) mMapController->activate();
    updateStatusText();
    updateNavigationButtons();
    emit viewModeChanged(kViewModeMap);
}

void BRController::leaveMapView() {
    // Makes the call harmless from any view, so showGridView and showCompareView need not test for
    // the map themselves.
    if (!mMapViewShown) return;
    // Cleared before the controller is deactivated, so anything that runs during the deactivation
    // no longer sees the map as the current view.
    mMapViewShown = false;
    if (mMapController) mMapController->deactivate();
}

bool BRController::switchToViewMode(int mode) {
    switch (mode) {
    case kViewModeGrid:
        showGridView();
        return true;
    case kViewModeDetail:
    case kViewModeDetailFilmstrip:
        // The button chooses the layout: the host lays it out before the
        // switch, so the mode emitted is the one asked for.
        mFilmstripLayoutMemory = mode == kViewModeDetailFilmstrip;
        if (mHost) mHost->setFilmstripVisible(mFilmstripLayoutMemory);
        // From the grid the detail view is opened; from compare, map or detail itself it is
        // switched to. Neither result is read: the flag afterwards tells whether the switch took
        // place.
        if (isGridView())
            openDetailView();
        else
            switchToDetailView();
        return mDetailViewShown;
    case kViewModeCompare:
        return showCompareView() == kVXNoErr;
    case kViewModeMap:
        showMapView();
        return mMapViewShown;
    default:
        logFailure(kVXErrBadArgument, "switchToViewMode: no such view mode");
        return false;
    }
}

void BRController::enterDetailFromCompare(int32_t index) {
    // Only index 1 leads from compare to detail. Any other index, or a call while compare is not
    // shown, changes nothing.
    if (index != 1 || !mCompareViewShown) return;
    // Stored before the switch, so that leaving the detail view can lead back to compare through
    // returnToRememberedView.
    mRememberedView = kViewModeCompare;
    switchToDetailView();
}

bool BRController::returnToRememberedView() {
    // A negative value means that nothing is remembered. A false answer from this method leaves
    // the next step to the caller.
    if (mRememberedView < 0) return false;
    if (mRememberedView != kViewModeCompare) {
        logFailure(kVXErrInternal, "returnToRememberedView: an unexpected remembered view");
        mRememberedView = -1;
        return false;
    }
    if (!mDetailViewShown) return false;
    // Forgotten before compare is tried, so the memory serves once: if compare refuses the
    // selection, the next attempt does not run into the same refusal.
    mRememberedView = -1;
    // Compare may refuse the selection now (photos went meanwhile): the
    // caller then goes on to the grid.
    return showCompareView() == kVXNoErr;
}

// ---- Arrows and buttons ------------------------------------------------------------

void BRController::updateNavigationButtons() {
    const int32_t selected = mGridController ? mGridController->browserSelectionCount() : 0;
    const int32_t total = mGridController ? mGridController->gridKeysCount() : 0;
    // The arrows need a selection. In the grid they are also off when everything is selected: 10
    // of 10 turns them off, 3 of 10 keeps them available. The other views do not have this second
    // condition.
    const bool enabled = (!isGridView() || selected != total) && selected != 0;
    bool left = false, right = false;
    if (enabled) {
        if (mDetailViewShown && mDetailIterator) {
            left = mDetailIterator->hasPrevious();
            right = mDetailIterator->hasNext();
        } else if (mMapViewShown) {
            left = right = true;
        } else if (mGridController) {
            // The grid moves from its most selected item.
            const int32_t at = mGridController->getGridItemPosition(mGridController->mostSelectedKey());
            // With 10 items, position 0 allows only right, position 9 only left and position 5
            // both. A negative position turns both off.
            left = at > 0;
            right = at >= 0 && at < total - 1;
        }
    }
    if (TessolBrowseOptionsBar* bar = browseOptionsBar()) bar->setNavigationButtonsEnabled(left, right);
    // The view mode buttons are turned on whatever the selection is; the enabled value worked out
    // above is for the arrows alone.
    setViewModeButtonsEnabled(true);
}

bool BRController::leftArrowEnabled() const {
    // The options bar holds the only copy of the arrow state, as updateNavigationButtons last set
    // it. Without a bar the answer is false.
    TessolBrowseOptionsBar* bar = browseOptionsBar();
    return bar && bar->isLeftButtonEnabled();
}

bool BRController::rightArrowEnabled() const {
    TessolBrowseOptionsBar* bar = browseOptionsBar();
    return bar && bar->isRightButtonEnabled();
}

void BRController::setViewModeButtonsEnabled(bool on) {
    TessolViewModeWidget* modes = mHost ? mHost->viewModeWidget() : nullptr;
    if (!modes) return;
    // Detail, filmstrip and compare are the modes handled here; the state of the remaining buttons
    // is left alone.
    modes->setViewModeButtonEnabled(TessolViewModeWidget::kViewModeDetail, on);
    modes->setViewModeButtonEnabled(TessolViewModeWidget::kViewModeFilmstrip, on);
    modes->setViewModeButtonEnabled(TessolViewModeWidget::kViewModeCompare, on);
}

void BRController::stepGrid(int key) {
    // The arrow buttons hand the grid controller a made-up key event, so a click takes the same
    // path as the key. The event lives on the stack and is valid only during this call.
    QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, QString(), false, 1);
    if (mDetailViewShown && mDetailIterator) {
        // Any key other than left steps forward. The detail view's iterator does the step; the
        // grid, arrows and status text are then brought into line here, because keyPressed is not
        // used on this path.
        if (key == Qt::Key_Left)
            mDetailIterator->previous(nullptr, true);
        else
            mDetailIterator->next(nullptr, true);
        ensureGridSelectedItemVisible();
        updateNavigationButtons();
        updateStatusText();
        return;
    }
    if (mGridController) mGridController->keyPressed(&event);
}

void BRController::onLeftArrowClicked() {
    stepGrid(Qt::Key_Left);
}

void BRController::onRightArrowClicked() {
    stepGrid(Qt::Key_Right);
}

QString BRController::windowTitle() const {
    // Detail gives the photo's name and compare its zoom text. Grid and map have no title of their
    // own and answer an empty string.
    if (mDetailViewShown && mDetailView) return mDetailView->titleWithPhotoName();
    if (mCompareViewShown && mCompareController) return mCompareController->zoomText();
    return QString();
}

void BRController::loadInfoNavigator(VXExploreKey key) {
    // Only a photo or a video is remembered as the navigator's key. The navigator itself is still
    // given the key as it came, so a folder is loaded there while mNavigatorKey stays invalid.
    mNavigatorKey =
        key.isValid() && mCatalog && (mCatalog->isPhotoAnalog(key) || mCatalog->isVideoAnalog(key))
            ? key
            : VXExploreKey();
    // One item replaces an earlier selection. If the old list stayed, the navigator's state would
    // name both one item and several.
    mNavigatorSelection.clear();
    if (KMFNavigatorCtrlr* navigator = mHost ? mHost->navigatorCtrlr() : nullptr) {
        navigator->setEnabled(true);
        navigator->loadInfo(key);
    }
}

void BRController::loadInfoNavigator(const QList<VXExploreKey>& keys) {
    // The photos and videos of the selection; folders have no facts to
    // show.
    QList<VXExploreKey> shown;
    for (const VXExploreKey& key : keys)
        if (key.isValid() && mCatalog && (mCatalog->isPhotoAnalog(key) || mCatalog->isVideoAnalog(key)))
            shown << key;
    if (shown.size() < 2) {
        // Fewer than two photos or videos are shown as a single item. Three folders and one photo
        // show the photo, folders alone show the first key given, and an empty list passes an
        // invalid key, because value() returns a default when the index is out of range.
        loadInfoNavigator(shown.value(0, keys.value(0)));
        return;
    }
    // The grid's current photo stands for the selection where one key is
    // asked for (a change of its metadata shows the selection again).
    mNavigatorKey = mGridController && shown.contains(mGridController->mostSelectedKey())
                        ? mGridController->mostSelectedKey()
                        : shown.first();
    // Filled only here and only with two or more items, so an empty list means that mNavigatorKey
    // stands alone.
    mNavigatorSelection = shown;
    if (KMFNavigatorCtrlr* navigator = mHost ? mHost->navigatorCtrlr() : nullptr) {
        navigator->setEnabled(true);
        navigator->loadSelectionInfo(shown);
    }
}

// ---- Double-click ------------------------------------------------------------------

void BRController::onGridViewDoubleClick(VXExploreKey key) {
    // sender() names the object whose signal is being handled, so a double-click signal from
    // anything but the main grid ends here.
    if (sender() != mGridController.get()) return;
    doubleClickPreviewSlot(key);
}

void BRController::doubleClickPreviewSlot(VXExploreKey key) {
    if (!key.isValid()) return;
    switch (key.itemType()) {
    case kVXExploreItemFolder:
    case kVXExploreItemStaticAlbum:
    case kVXExploreItemSmartAlbum: {
        // Containers open in the grid through navigation (its strategies; a
        // folder is scanned first, a smart album leaves a user order).
        onGridContainerActivated(key);
        return;
    }
    case kVXExploreItemPhoto:
    case kVXExploreItemVersion: {
        // In any other view a double-click on a photo is the way back to the grid, whatever the
        // zoom or edit setting says.
        if (!isGridView()) {
            showGridView();
            return;
        }
        // Zoom (the detail view) or edit (the develop module), as the user
        // chose: asked once, changed later in the preferences. Only the
        // suite has the develop module; the other products always zoom.
        SXHostConfig* config = SXHostConfig::sharedInstance();
        SXSettings* settings = SXSettings::sharedInstance();
        const bool canEdit = config && config->isSuiteProduct();
        // The question blocks until it is answered, and the next line reads the setting it may
        // have written, so it has to come first. Closing it without a choice lets the setting as
        // it stands decide this time.
        if (canEdit && settings && !settings->didShowDoubleClickDlg()) askDoubleClickChoice();
        const bool zoom = !canEdit || !settings || settings->doubleClickZoom();
        // The steps below work on the selection, so it must be exactly the clicked photo: with
        // five photos selected, a double-click on one of them reduces the selection to that one. A
        // photo that is already selected alone is not selected again.
        if (mGridController &&
            (!mGridController->isSelected(key) || mGridController->selectionKeys().size() > 1))
            selectKey(key);
        if (!zoom) {
            // An error is logged here because a double-click has no caller to hand it to. A
            // cancelled edit is the user's own choice and is not logged.
            const VXResult err = openSelectionInDevelop();
            if (err && err != kVXErrCancelled) logFailure(err, "double-click: editing the photo");
            return;
        }
        openDetailView();
        return;
    }
    case kVXExploreItemVideo: {
        VXQtPath path;
        // Three cases share this message: no catalog, a key the catalog cannot resolve, and an
        // empty path. The test for a file that has since disappeared comes below and logs the
        // path.
        if (!mCatalog || mCatalog->pathFromKey(key, &path) != kVXNoErr || path.toString().isEmpty()) {
            logFailure(kVXErrNotFound, "double-click: the video has no file");
            return;
        }
        // An absolute path: a file named "-x.mov" reaches the player as a
        // file, never as an option.
        const QFileInfo file(path.toString());
        if (!file.exists()) {
            VXLogWithParams(kVXLogError, nullptr, kVXErrNotFound, "BRController: the video %s is gone",
                            qPrintable(file.absoluteFilePath()));
            return;
        }
        const VXResult err = neighbours().openVideo(file.absoluteFilePath());
        if (err && err != kVXErrCancelled) logFailure(err, "double-click: playing the video");
        return;
    }
    default:
        return;
    }
}

void BRController::askDoubleClickChoice() {
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return;
    // Without a host, the application's dialog parent is used.
    TessolMessageBox box(mHost ? mHost->mainWindow() : TessolApplication::dialogParent());
    box.setIcon(QMessageBox::Information);
    box.setText(tr("Edit or Zoom in?"));
    box.setInformativeText(
        tr("Double-clicking in Browse can either Zoom-in using Detail View or it can Edit "
           "the photo.  Which would you prefer? (This can be changed later in Preferences)"));
    QPushButton* zoom = box.addButton(tr("Zoom-In"), QMessageBox::AcceptRole);
    QPushButton* edit = box.addButton(tr("Edit"), QMessageBox::ActionRole);
    box.setDefaultButton(zoom);
    box.exec();
    // Closed without a choice: asked again the next time.
    if (box.clickedButton() != zoom && box.clickedButton() != edit) return;
    // Both settings are written together and only after a real choice. The second one keeps the
    // question from coming back, so it must not be set when the box was merely closed.
    settings->setDoubleClickZoom(box.clickedButton() == zoom);
    settings->setDidShowDoubleClickDlg(true);
}

// ---- Masks -------------------------------------------------------------------------

void BRController::onToggleEnableClippingMask() {
    if (!mHost) return;
    // The host's flag is the one that counts. It is read once and its opposite is given to detail,
    // compare and the host, shown or not, so the mask stays the same when the view changes.
    const bool on = !mHost->clippingEnabled();
    if (mDetailView) mDetailView->enableClippingMask(on);
    if (mCompareController) mCompareController->enableClippingMask(on);
    mHost->enableClippingMask(on);
}

void BRController::onToggleEnableFocusPeakingMask() {
    if (!mHost) return;
    // This works like the clipping mask but on a flag of its own; neither toggle touches the other
    // mask.
    const bool on = !mHost->focusPeakingEnabled();
    if (mDetailView) mDetailView->enableFocusPeakingMask(on);
    if (mCompareController) mCompareController->enableFocusPeakingMask(on);
    mHost->enableFocusPeakingMask(on);
}

// ---- Zoom commands -----------------------------------------------------------------

void BRController::zoomInAtCenter() {
    // This and the next three commands act on the view that is shown and do nothing in the grid or
    // the map. The slider is not moved here: it follows through the zoomMagChanged connections
    // made in startupViewModes.
    if (mDetailViewShown && mDetailView)
        mDetailView->zoomInAtCenter();
    else if (mCompareViewShown && mCompareController)
        mCompareController->zoomInAtCenter(true);
}

void BRController::zoomOutAtCenter() {
    if (mDetailViewShown && mDetailView)
        mDetailView->zoomOutAtCenter();
    else if (mCompareViewShown && mCompareController)
        mCompareController->zoomOutAtCenter(true);
}

void BRController::zoomFit() {
    if (mDetailViewShown && mDetailView)
        mDetailView->zoomFit();
    else if (mCompareViewShown && mCompareController)
        mCompareController->zoomFit(true);
}

void BRController::zoomActualPixels() {
    if (mDetailViewShown && mDetailView)
        mDetailView->zoomActualPixels();
    else if (mCompareViewShown && mCompareController)
        mCompareController->zoomActualPixels(true);
}

// ---- The slider --------------------------------------------------------------------

TessolSmallBigSliderWidget* BRController::sizeSlider() {
    if (!mHost) return nullptr;
    // Two slider widgets share one role: detail and compare use the magnification slider, the grid
    // uses the column slider. The map also falls into the second case, so callers that must not
    // act there test for it themselves.
    return mDetailViewShown || mCompareViewShown ? mHost->smoothZoomSlider() : mHost->gridSizeSlider();
}

void BRController::setupSizeSlider(int32_t value, int32_t minimum, int32_t maximum, const QString& toolTip) {
    TessolSmallBigSliderWidget* slider = mHost ? mHost->gridSizeSlider() : nullptr;
    if (!slider) return;
    SliderQuiet quiet(slider);
    // The range is set before the value, so the new value is not judged against the old limits.
    // The minimum must not exceed the maximum, or the clamp below is undefined.
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    // For columns 2 to 20 a page step is 16. A short range such as 2 to 3 would give -1 and is
    // raised to 1.
    if (QSlider* inner = slider->slider()) inner->setPageStep(std::max(1, maximum - minimum - 2));
    slider->setValue(std::clamp(value, minimum, maximum));
    // Fewer columns mean larger thumbnails, so the scale runs backwards here, unlike the
    // magnification slider.
    slider->setInvertedAppearance(true);
    if (!toolTip.isEmpty()) slider->setToolTip(toolTip);
}

void BRController::configureZoomSlider() {
    SXSettings* settings = SXSettings::sharedInstance();
    if (isGridView()) {
        // Without settings the grid gets 7 columns. The signals are blocked during the set-up, so
        // this places the slider but does not itself tell the grid to change its columns.
        setupSizeSlider(settings ? settings->lastBrowseGridSetting() : 7, kMinColumns, kMaxColumns,
                        tr("Change the size of the thumbnails"));
        // Each visit of the detail view starts fitted.
        if (settings) settings->setLastPreviewZoomSetting(0.0f);
        if (mDetailView && mDetailView->viewController())
            mDetailView->viewController()->zoomToMag(0.0f, false);
        return;
    }
    // The map has no magnification of its own, and sizeSlider would hand back the grid's slider
    // here.
    if (mMapViewShown) return;
    TessolSmallBigSliderWidget* slider = sizeSlider();
    if (!slider) return;
    if (mCompareViewShown && mCompareController) {
        const int32_t fit = fitPercent(mCompareController->compareViewController()->fitMagnification());
        {
            SliderQuiet quiet(slider);
            slider->setRange(fit, kMaxZoomPercent);
            slider->setSingleStep(10);
            if (QSlider* inner = slider->slider()) inner->setPageStep(20);
            slider->setInvertedAppearance(false);
            slider->setToolTip(tr("Set the compare magnification"));
        }
        // Compare starts at fit: a fit of 0.256 becomes the minimum 25, and 0.25 puts the slider
        // on that minimum. The inner scope has ended by then; updateZoomSlider blocks the signals
        // for itself.
        updateZoomSlider(float(fit) / 100.0f);
        return;
    }
    if (mDetailViewShown && mDetailView) {
        VXCoreViewController* view = mDetailView->viewController();
        // Held in percent and read first, because updateZoomSlider below writes the same setting.
        // A stored 150 gives magnification 1.5; 0 gives the fitted view.
        const float stored = settings ? settings->lastPreviewZoomSetting() : 0.0f;
        {
            SliderQuiet quiet(slider);
            slider->setRange(fitPercent(view ? view->calcFitMag() : 0.0f), kMaxZoomPercent);
            slider->setSingleStep(10);
            if (QSlider* inner = slider->slider()) inner->setPageStep(25);
            slider->setInvertedAppearance(false);
            slider->setToolTip(tr("Set the preview magnification"));
        }
        updateZoomSlider(stored / 100.0f);
        if (view) view->zoomToMag(stored / 100.0f, false);
    }
}

// Clicks and steps on either slider arrive here. While the magnification slider is dragged they
// are ignored, or every move would ask for a full zoom on top of the smooth one.
void BRController::onZoomSliderValueChanged(int value) {
    // A drag of the zoom slider is followed by its moves; the release
    // applies the value it ends on.
    if (mSmoothZoomDrag && !isGridView()) return;
    applyZoomSliderValue(value);
}

void BRController::applyZoomSliderValue(int32_t value) {
    TessolSmallBigSliderWidget* slider = sizeSlider();
    if (!slider) return;
    // Callers may pass any number: it is brought into the slider's current range, and the slider
    // is then moved to what was really applied.
    const int32_t v = std::clamp(value, slider->minimum(), slider->maximum());
    {
        SliderQuiet quiet(slider);
        slider->setValue(v);
    }
    SXSettings* settings = SXSettings::sharedInstance();
    if (isGridView()) {
        // The column count is stored as well as applied, which is where configureZoomSlider finds
        // it on the next visit to the grid.
        if (settings) settings->setLastBrowseGridSetting(v);
        if (mGridController) mGridController->setNumColumns(v);
        return;
    }
    if (mCompareViewShown && mCompareController) {
        const int32_t fit = fitPercent(mCompareController->compareViewController()->fitMagnification());
        // The fit changes with the size of the view, so the range set at the last switch may be
        // out of date. It is renewed before the zoom, with the signals blocked so that the
        // correction is not taken for a new value.
        if (fit != slider->minimum()) {
            SliderQuiet quiet(slider);
            slider->setRange(fit, kMaxZoomPercent);
        }
        // With a fit of 25, the value 25 is sent as 0 so that the photos stay fitted, and 150 is
        // sent as 1.5.
        mCompareController->zoomMag(v == fit ? 0.0f : float(v) / 100.0f, false);
        return;
    }
    if (mDetailViewShown && mDetailView) {
        VXCoreViewController* view = mDetailView->viewController();
        const int32_t fit = fitPercent(view ? view->calcFitMag() : 0.0f);
        if (fit != slider->minimum()) {
            SliderQuiet quiet(slider);
            slider->setRange(fit, kMaxZoomPercent);
        }
        // The slider's minimum is "fit", which follows the window's size.
        const int32_t stored = v <= fit ? 0 : v;
        // With a fit of 33, the value 33 is stored as 0 and 120 as 120. Storing 33 itself would
        // pin the photo to a size that no longer fits after the window changes.
        if (settings) settings->setLastPreviewZoomSetting(float(stored));
        // When the detail view has a zoom tool, the zoom goes through the detail controller;
        // otherwise it goes to the core view directly.
        if (mDetailView->zoomTool())
            mDetailView->zoomMag(float(stored) / 100.0f);
        else if (view)
            view->zoomToMag(float(stored) / 100.0f, false);
    }
}

void BRController::updateZoomSlider(float magnification) {
    if (isGridView() || mMapViewShown) return;
    TessolSmallBigSliderWidget* slider = sizeSlider();
    if (!slider) return;
    int32_t fit = 0;
    if (mCompareViewShown && mCompareController)
        fit = fitPercent(mCompareController->compareViewController()->fitMagnification());
    else if (mDetailViewShown && mDetailView && mDetailView->viewController())
        fit = fitPercent(mDetailView->viewController()->calcFitMag());
    else
        return;
    SliderQuiet quiet(slider);
    if (fit != slider->minimum()) slider->setRange(fit, kMaxZoomPercent);
    // The fraction is cut off: 1.5 becomes 150. A fitted view may report 0, which lies below the
    // minimum of at least 1, so the slider has to hold it to its range.
    slider->setValue(int32_t(magnification * 100.0f));
    // Only the detail view's zoom is remembered. The setting is the one configureZoomSlider
    // restores for detail, so a zoom made in compare must not overwrite it.
    if (mDetailViewShown)
        if (SXSettings* settings = SXSettings::sharedInstance())
            settings->setLastPreviewZoomSetting(magnification * 100.0f);
}

void BRController::onUpdateZoomSliderValues(int value, int maximum) {
    if (!isGridView()) return;
    // A maximum of -1 stands for no limit given and becomes 20, as does anything larger.
    if (maximum == -1 || maximum > kMaxColumns) maximum = kMaxColumns;
    // A value of -1 keeps the slider where it is; only the range changes.
    if (value == -1) {
        TessolSmallBigSliderWidget* slider = mHost ? mHost->gridSizeSlider() : nullptr;
        value = slider ? slider->value() : kMinColumns;
    }
    // The new maximum also limits the value: value 9 with maximum 6 gives the range 2 to 6 and
    // places the slider on 6. A maximum below 2 is raised to 2, which keeps the range valid for
    // the clamp. The empty text leaves the tool tip as it was.
    setupSizeSlider(value, kMinColumns, std::max(maximum, kMinColumns), QString());
}

bool BRController::canEnlargeThumbnails() {
    // The question goes to the slider of the current view, so in detail and compare the answer is
    // about the magnification, not the thumbnails. The same holds for canShrinkThumbnails.
    TessolSmallBigSliderWidget* slider = sizeSlider();
    return slider && slider->canStepUp();
}

bool BRController::canShrinkThumbnails() {
    TessolSmallBigSliderWidget* slider = sizeSlider();
    return slider && slider->canStepDown();
}

// ---- Smooth zoom and pinches ---------------------------------------------------------

void BRController::onSmoothZoomSliderPressed() {
    if (isGridView() || mMapViewShown) return;
    // From here until the release, onZoomSliderValueChanged ignores the value changes that come
    // with the drag.
    mSmoothZoomDrag = true;
    // The views follow the drag with the pixels they hold and render once,
    // at the release: the detail view through its own smooth zoom, the
    // compare view through each compared photo's zoom layer.
    if (mDetailViewShown && mDetailView && mDetailView->viewController())
        mDetailView->viewController()->smoothZoomBegin(true);
    else if (mCompareViewShown && mCompareController)
        mCompareController->compareViewController()->zoomStart(0.0f);
}

void BRController::onSmoothZoomSliderMoved(int value) {
    // Slider values are percentages and the views take fractions, so 150 is sent as 1.5. In
    // compare, a move without a press before it has no started zoom layers to work on and goes
    // through the normal zoom instead.
    if (mDetailViewShown && mDetailView && mDetailView->viewController())
        mDetailView->viewController()->smoothZoomChangedMag(float(value) / 100.0f);
    else if (mCompareViewShown && mCompareController && mSmoothZoomDrag)
        mCompareController->compareViewController()->setSliderZoom(float(value) / 100.0f);
    else if (mCompareViewShown && mCompareController)
        mCompareController->zoomMag(float(value) / 100.0f, false);
}

void BRController::onSmoothZoomSliderReleased() {
    // The flag is copied because the rest of the method needs it, and cleared at once so that
    // later slider changes are followed again.
    const bool dragging = mSmoothZoomDrag;
    mSmoothZoomDrag = false;
    TessolSmallBigSliderWidget* slider = isGridView() || mMapViewShown ? nullptr : sizeSlider();
    // The view's drag ends whatever became of the slider meanwhile.
    if (dragging && mDetailView && mDetailView->viewController()) {
        VXCoreViewController* view = mDetailView->viewController();
        // The last value is passed on only while detail is still shown, but smoothZoomEnd runs in
        // either case, so a drag interrupted by a change of view does not leave the smooth zoom
        // open.
        if (slider && mDetailViewShown) view->smoothZoomChangedMag(float(slider->value()) / 100.0f);
        view->smoothZoomEnd();
    }
    if (dragging && mCompareViewShown && mCompareController) {
        // Each layer takes the value the slider ends on, rendered once.
        BRCompareViewController* compare = mCompareController->compareViewController();
        if (slider) compare->setSliderZoom(float(slider->value()) / 100.0f);
        // Must be read before zoomEnd, which finishes the zoom these layers are in.
        const bool zoomed = !compare->zoomingLayers().isEmpty();
        compare->zoomEnd();
        // The layers already carry the final value, so applying it again would render them a
        // second time. With no layer zooming, the value still has to be applied below.
        if (zoomed) return;
    }
    // The value lands as a step does: fit at the minimum, the setting kept.
    if (slider) applyZoomSliderValue(slider->value());
}

bool BRController::pressZoomSlider() {
    TessolSmallBigSliderWidget* zoom = mHost ? mHost->smoothZoomSlider() : nullptr;
    QSlider* inner = zoom ? zoom->slider() : nullptr;
    if (!inner) return false;
    // QSlider emits sliderPressed for this, so the call reaches onSmoothZoomSliderPressed through
    // the connections of connectSmoothZoomSlider. False means only that there is no slider.
    inner->setSliderDown(true);
    return true;
}

bool BRController::moveZoomSlider(int value) {
    TessolSmallBigSliderWidget* zoom = mHost ? mHost->smoothZoomSlider() : nullptr;
    QSlider* inner = zoom ? zoom->slider() : nullptr;
    if (!inner) return false;
    // A dragged slider reports the move and its new value, as a hand does.
    inner->setSliderPosition(value);
    return true;
}

bool BRController::releaseZoomSlider() {
    TessolSmallBigSliderWidget* zoom = mHost ? mHost->smoothZoomSlider() : nullptr;
    QSlider* inner = zoom ? zoom->slider() : nullptr;
    if (!inner) return false;
    // Emits sliderReleased, which ends the drag and applies the final value. A press without this
    // call leaves mSmoothZoomDrag set.
    inner->setSliderDown(false);
    return true;
}

QString BRController::compareViewZoomState() {
    if (!mCompareViewShown || !mCompareController) return QString();
    BRCompareViewController* compare = mCompareController->compareViewController();
    // The text starts with the render count and adds one entry for each layer, with a z for a
    // layer in the middle of a smooth zoom: "renders 3 150%z 100%". A drag can be checked by the
    // count staying the same until the release.
    QStringList parts{QStringLiteral("renders %1").arg(compare->renderCount())};
    for (int32_t i = 0; i < compare->layerCount(); ++i) {
        BRCompareViewSmoothZoomLayer* sublayer = compare->smoothZoomLayer(i, false);
        const bool zooming = sublayer && sublayer->isZooming();
        // During a smooth zoom the layer on top knows the size on screen; otherwise the compare
        // view's own magnification is the current one.
        const float shown = zooming ? sublayer->currentMagnification() : compare->layerMagnification(i);
        parts << QStringLiteral("%1%%2")
                     .arg(qRound(shown * 100.0f))
                     .arg(zooming ? QStringLiteral("z") : QString());
    }
    return parts.join(QLatin1Char(' '));
}

void BRController::onSmoothZoomSliderDidStep(int value) {
    if (mDetailViewShown && mDetailView && mDetailView->viewController())
        mDetailView->viewController()->zoomToMag(float(value) / 100.0f, true);
    else if (mCompareViewShown && mCompareController)
        mCompareController->zoomMag(float(value) / 100.0f, true);
}

void BRController::onPinchZoomBegin() {
    if (!mDetailViewShown || !mDetailView || !mDetailView->viewController()) return;
    // Kept so that the end of the pinch can tell whether the photo was fitted when it began.
    mPinchStartMag = float(mDetailView->viewController()->magnification());
    mPinchLastScale = mPinchPeakScale = 0.0f;
}

void BRController::onPinchZoomScale(float scale) {
    if (!mDetailViewShown) return;
    mPinchLastScale = scale;
    // The largest scale of the whole gesture is kept beside the last one, so that a pinch that
    // opened first and then closed can be told apart from a plain pinch in.
    mPinchPeakScale = std::max(mPinchPeakScale, scale);
}

void BRController::onPinchZoomEnd() {
    // A pinch in while the photo fits goes back to the grid. A pinch that
    // never reported a scale is no pinch in.
    const bool pinchedIn = mPinchLastScale > 0.0f && mPinchLastScale < 1.0f && mPinchPeakScale <= 1.0f;
    // The photo has to be fitted at the beginning and at the end, so a pinch that only brings a
    // zoomed photo back to fit stays in the detail view. Outside a pinch the start value is -1, so
    // an end without a beginning does not qualify.
    const bool fitted = mPinchStartMag == 0.0f && mDetailView && mDetailView->viewController() &&
                        mDetailView->viewController()->magnification() == 0.0;
    const bool toGrid = mDetailViewShown && pinchedIn && fitted;
    // The result is already worked out, so the state can be reset before showGridView runs and the
    // next gesture starts fresh.
    mPinchLastScale = mPinchPeakScale = 0.0f;
    mPinchStartMag = -1.0f;
    if (toGrid) showGridView();
}

// ---- Thumbnail options and the slide show -------------------------------------------

void BRController::showThumbViewOptions() {
    TessolBrowserTheme* theme = nullptr;
    BRThumbViewOptionsDlg::showOptions(this, mHost ? mHost->mainWindow() : nullptr, &theme);
    // No theme means that there is no new cell style to apply.
    if (!theme) return;
    if (mGridController) mGridController->setCellStyle(theme);
    if (KMFFilmstrip* filmstrip = mHost ? mHost->filmstrip() : nullptr) filmstrip->setCellStyle(theme);
    // The reference handed out by showOptions is given back last, after the grid and the filmstrip
    // have both been given the theme.
    theme->Release();
}

void BRController::startStopSlideshow() {
    // A running show gives the detail view its zoom tool back first.
    BRFullscreenPreviewController::sharedInstance()->toggleSlideshow();
}

void BRController::setSlideshowSlideDuration(int seconds) {
    // A slide shorter than a second would turn the show's timer into a busy
    // loop.
    if (SXSettings* settings = SXSettings::sharedInstance())
        settings->setSlideshowDurationInSeconds(std::max(1, seconds));
}

void BRController::setSlideshowTransition(int transition) {
    if (SXSettings* settings = SXSettings::sharedInstance()) settings->setSlideshowTransition(transition);
}

bool BRController::slideshowAvailable() const {
    // The show runs in the detail view of the main grid.
    return mDetailView && BRFullscreenPreviewController::sharedInstance()->detailView() == mDetailView.get();
}

bool BRController::canStartSlideshow() {
    SelectionSummary summary;
    selectionInfo(summary);
    // One photo makes no show, so at least two must be selected. The availability test comes first
    // and fails while the shared preview controller is tied to a different detail view.
    return slideshowAvailable() && summary.selectedCount > 1;
}

// ---- Smooth zoom wiring, the host's views and screens -----------------------------------

void BRController::connectSmoothZoomSlider() {
    TessolSmallBigSliderWidget* zoom = mHost ? mHost->smoothZoomSlider() : nullptr;
    QSlider* inner = zoom ? zoom->slider() : nullptr;
    if (!inner) return;
    // The inner slider's own signals are used because they separate press, move and release; the
    // plain value change is wired in startupViewModes. Call this once per slider: Qt would add a
    // second set of connections and each drag would be handled twice.
    connect(inner, &QSlider::sliderPressed, this, &BRController::onSmoothZoomSliderPressed);
    connect(inner, &QSlider::sliderMoved, this, &BRController::onSmoothZoomSliderMoved);
    connect(inner, &QSlider::sliderReleased, this, &BRController::onSmoothZoomSliderReleased);
}

void BRController::detachHostViewProviders() {
    if (!mHost) return;
    for (VXCoreViewController* view : {mHost->viewController(), mHost->navigatorViewController()})
        if (view) view->setDataProvider(nullptr, true);
}

void BRController::connectScreenChanges() {
    // The flag keeps a repeated call from connecting the signal twice.
    if (mScreenConnected || !mHost) return;
    QWidget* window = mHost->mainWindow();
    QWindow* handle = window ? window->windowHandle() : nullptr;
    // A widget has no window handle until its native window exists. The flag stays unset in that
    // case, so a later call can still make the connection.
    if (!handle) return;
    connect(handle, &QWindow::screenChanged, this, &BRController::onMainWindowScreenChanged);
    mScreenConnected = true;
}

void BRController::onMainWindowScreenChanged(QScreen* screen) {
    QWidget* window = mHost ? mHost->mainWindow() : nullptr;
    QString profile;
    // If the profile cannot be read, an empty name keeps the filmstrip, detail and compare views
    // on the profile they have.
    if (window && SXUtils::getMonitorColorProfile(window, &profile) != kVXNoErr) profile.clear();
    // Everything that draws photos converts to the new monitor's profile;
    // thumbnails made for the old one are dropped.
    if (!profile.isEmpty()) {
        // The host needs no test of its own here: a profile is only read with a main window, and
        // that comes from the host.
        if (KMFFilmstrip* filmstrip = mHost->filmstrip()) filmstrip->setDisplayProfile(profile);
        if (mDetailView) mDetailView->setDisplayProfileName(profile);
        if (mCompareController && mCompareController->compareViewController())
            mCompareController->compareViewController()->setDisplayProfile(profile);
    }
    // Done even when no profile was read above. The cache is cleared after the grid's profile has
    // been updated, so thumbnails made from then on use the new one.
    if (mGridController) {
        mGridController->updateDisplayProfile();
        if (TessolBrowserCache* cache = mGridController->gridBrowserCache()) cache->clear();
    }
    // Only the log entry follows. Qt can report a change to no screen at all, and the updates
    // above must still run in that case.
    if (!screen || !window) return;
    const QSize size = screen->size();
    VXLogWithParams(3, "ScreenChanged", kVXNoErr,
                    "[%s] %s, displayProfile: %s, size: %dx%d, devicePixelRatio: %g, logical DPI: %g, "
                    "physical DPI: %g",
                    window->metaObject()->className(), qUtf8Printable(screen->name()),
                    qUtf8Printable(profile), size.width(), size.height(), screen->devicePixelRatio(),
                    screen->logicalDotsPerInch(), screen->physicalDotsPerInch());
}
