/*
 * Builds the second browse window with separate controllers for its grid, detail and compare
 * pages, and ties them to the browse controller, the main grid, the host's widgets, module
 * switches and screen changes. Construction order matters, because later steps use what earlier
 * ones made: window, breadcrumbs, display profile, grid, detail, compare, then the sliders. The
 * shared state is mViewMode (0 grid, 1 detail, 3 compare), which tells which page controller to
 * deactivate when the window is hidden or destroyed. Tear-down first cuts the signals, then
 * deletes the page controllers, and deletes the window they were built on last.
 */
#include "brsecondarywindowcontroller.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMetaType>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <vector>

#include "brbreadcrumbmgr.h"
#include "brcontroller.h"
#include "brcompareviewcontroller.h"
#include "brdetailviewcache.h"
#include "brdetailviewiterator.h"
#include "breditmetadatamsg.h"
#include "brgridcontroller.h"
#include "brgridview.h"
#include "brmodeladaptor.h"
#include "brsecondarycomparecontroller.h"
#include "brsecondarydetailcontroller.h"
#include "brsecondarygridcontroller.h"
#include "brsecondarywindow.h"
#include "brsecondarywindowplacement.h"
#include "brutils.h"
#include "brviewlocation.h"
#include "ibrviewstrategy.h"
#include "sxhostconfig.h"
#include "sxpluginmgr.h"
#include "sxplugin.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/browser/TessolBrowserCache.h"

namespace {
// The stored column count of the second grid, within the slider's range.
int storedGridColumns() {
    // Clamps the stored value, so 0 gives 2 columns and 35 gives 20. Without a settings object the
    // grid gets 7.
    SXSettings* settings = SXSettings::sharedInstance();
    const int stored = settings ? settings->secondaryDisplayGridViewZoom() : 7;
    return qBound(2, stored, 20);
}

} // namespace

// =====================================================================================
// Construction and tear-down
// =====================================================================================

BRSecondaryWindowController::BRSecondaryWindowController(BRController* browseController,
                                                         QAbstractButton* dualModeButton)
    : QObject(browseController), mBrowseController(browseController), mDualModeButton(dualModeButton) {
    // Without a browse controller, host and mainWindow stay null, and the three page builders
    // below return without building anything.
    KMFHost* host = browseController ? browseController->host() : nullptr;
    QWidget* mainWindow = host ? host->mainWindow() : nullptr;
    mWindow = new BRSecondaryWindow(mainWindow);
    mCoreViewController = new VXCoreViewController(this);
    mCoreViewController->setObjectName(QStringLiteral("SecondaryWindow"));
    mWindow->setController(this);
    if (mBrowseController) mBrowseController->addSecondaryWindowController(this);
    // Placement precedes reading the colour profile, because the profile belongs to the monitor
    // the window stands on.
    placeWindow();
    if (TessolBrowseOptionsBar* bar = mWindow->optionsBar()) bar->setCopyToCatalogButtonVisible(false);
    // Must precede the detail and compare controllers: they connect their titleChanged signals
    // only if mBreadcrumbMgr already exists.
    createBreadcrumbs();
    // The page builders below hand mDisplayProfile on, so it has to be filled first.
    SXUtils::getMonitorColorProfile(mWindow, &mDisplayProfile);
    // The grid comes before the compare page, which takes mGridController as its selection
    // controller.
    createGridController();
    createDetailController();
    createCompareController();
    connectZoomSliders();
    if (host) {
        if (QComboBox* combo = host->previewModeComboBox()) {
            // Mirrors the host's preview mode into this window. The combo box belongs to the host
            // and can outlive this object, so the connection is kept for the destructor to cut by
            // handle.
            mOtherConnections << connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                                         [this](int index) {
                                             if (mWindow) mWindow->setPreviewModeIndex(index);
                                         });
        }
    }
    // winId() makes Qt create the native window. Before that windowHandle() is null and there
    // would be no QWindow whose screenChanged could be connected.
    if (mWindow->winId()) {
        VXWidgetsSetHasBorderInFullScreen(mWindow, true);
        if (QWindow* handle = mWindow->windowHandle())
            connect(handle, &QWindow::screenChanged, this, &BRSecondaryWindowController::onScreenChanged);
        if (mainWindow) {
            // Copies the title once, because windowTitleChanged reports later changes only.
            mWindow->setWindowTitle(mainWindow->windowTitle());
            mOtherConnections << connect(mainWindow, &QWidget::windowTitleChanged, this,
                                         [this](const QString& title) {
                                             if (mWindow) mWindow->setWindowTitle(title);
                                         });
        }
    }
    if (SXPluginMgr* mgr = SXPluginMgr::instance()) {
        connect(mgr, &SXPluginMgr::pluginAboutToSwitch, this,
                &BRSecondaryWindowController::onPluginAboutToSwitch);
        connect(mgr, &SXPluginMgr::pluginSwitched, this, &BRSecondaryWindowController::onPluginSwitched);
    }
    // Lets this controller react when the main window moves to another kind of view.
    if (mBrowseController)
        connect(mBrowseController, &BRController::viewModeChanged, this,
                &BRSecondaryWindowController::onMainWindowViewModeChanged);
    connect(qApp, &QGuiApplication::screenAdded, this, &BRSecondaryWindowController::onScreenAdded);
    connect(qApp, &QGuiApplication::screenRemoved, this, &BRSecondaryWindowController::onScreenRemoved);
}

// Works in three stages: leave the active page, cut the connections from outside and inside, then
// delete. Deleting before the connections are cut could let a late signal reach a page that is
// half gone.
BRSecondaryWindowController::~BRSecondaryWindowController() {
    if (mBrowseController) mBrowseController->removeSecondaryWindowController(this);
    // Picks the page from mViewMode, so it has to run before the mode is set to -1. After that no
    // page counts as current.
    deactivateCurrentView();
    mViewMode = -1;
    // The grid slider's connection is not in mSliderConnections, so it is cut here by sender and
    // receiver.
    if (mWindow) disconnect(mWindow->gridZoomSlider(), nullptr, this, nullptr);
    // These lambdas hold plain pointers to the core view controller and to the sliders, so they
    // must be gone before those objects are deleted below.
    for (const QMetaObject::Connection& c : mSliderConnections)
        disconnect(c);
    for (const QMetaObject::Connection& c : mOtherConnections)
        disconnect(c);
    // The view lets go of the grid controller while that controller still exists.
    if (mWindow && mWindow->gridView()) mWindow->gridView()->detachController();
    if (mGridController) {
        disconnect(mGridController, nullptr, this, nullptr);
        // Done whatever the view mode was. The call at the top reaches the grid only when it was
        // the current page.
        mGridController->deactivate();
    }
    // The breadcrumb manager lives on with the browse controller: the page
    // titles must not reach it once the pages are gone.
    if (mDetailController) {
        disconnect(mDetailController, nullptr, this, nullptr);
        if (mBreadcrumbMgr) disconnect(mDetailController, nullptr, mBreadcrumbMgr, nullptr);
    }
    if (mCompareController) {
        disconnect(mCompareController, nullptr, this, nullptr);
        if (mBreadcrumbMgr) disconnect(mCompareController, nullptr, mBreadcrumbMgr, nullptr);
    }
    if (mWindow && mWindow->optionsBar()) disconnect(mWindow->optionsBar(), nullptr, this, nullptr);
    // The bar's arrow buttons are connected straight to the browse controller, so cutting the bar
    // from this object does not cover them.
    if (mWindow && mWindow->optionsBar() && mBrowseController)
        disconnect(mWindow->optionsBar(), nullptr, mBrowseController, nullptr);
    if (mWindow && mWindow->windowHandle()) disconnect(mWindow->windowHandle(), nullptr, this, nullptr);
    if (SXPluginMgr* mgr = SXPluginMgr::instance()) disconnect(mgr, nullptr, this, nullptr);
    if (mBrowseController) disconnect(mBrowseController, nullptr, this, nullptr);
    disconnect(this, &BRSecondaryWindowController::viewModeChanged, this,
               &BRSecondaryWindowController::onSecondaryWindowViewModeChanged);
    disconnect(qApp, nullptr, this, nullptr);
    // Everything is quiet: the page controllers go (the detail view's
    // iterator walks the grid, so the grid goes last), then the window.
    if (mWindow) mWindow->setController(nullptr);
    // Goes before the grid controller, which it was given as its selection controller.
    delete mCompareController;
    mCompareController = nullptr;
    delete mDetailController;
    mDetailController = nullptr;
    delete mGridController;
    mGridController = nullptr;
    if (mCoreViewController) {
        // The detail controller built on this object is already deleted. The view belongs to the
        // window, so it is detached here before the window goes.
        mCoreViewController->setView(nullptr);
        delete mCoreViewController;
        mCoreViewController = nullptr;
    }
    // The breadcrumb manager writes into the window's bar and asks this
    // controller for the shown photo: it goes with them rather than staying
    // behind with the browse controller, its Qt parent.
    delete mBreadcrumbMgr;
    mBreadcrumbMgr = nullptr;
    // Last of the objects, since the page controllers and the breadcrumb manager were built on its
    // widgets.
    delete mWindow;
    mWindow = nullptr;
    mSliderConnections.clear();
    mVisibilityCallback = nullptr;
}

// Tries the stored geometry first and accepts it only if the bytes restore and the resulting frame
// is reachable on a present screen. Otherwise the placement rule computes a top left corner from
// the screens and the main window's screen.
void BRSecondaryWindowController::placeWindow() {
    SXSettings* settings = SXSettings::sharedInstance();
    const QByteArray stored = settings ? settings->secondaryDisplayWindowGeometry() : QByteArray();
    const QList<QRect> screens = BRSecondaryWindow::availableScreens();
    // A stored place wins, unless its bytes do not restore or it lies on a
    // screen that is gone: then the screen rule places the window.
    if (!stored.isEmpty() && mWindow->restoreGeometry(stored) &&
        BRSecondaryPlacement::isReachable(screens, mWindow->frameGeometry()))
        return;
    // Only the position changes here. If the stored geometry was restored but is unreachable, the
    // window keeps the size it has by now, and that size goes into the rule through geometry().
    QWidget* main = mWindow->mainWindow();
    mWindow->move(BRSecondaryPlacement::placedTopLeft(screens, BRSecondaryWindow::screenIndexOf(main),
                                                      mWindow->geometry()));
}

// Creates the trail for the window's bar and gives it a callback that asks for the shown photo at
// the time it is needed, so no copy of the current key has to be kept up to date.
void BRSecondaryWindowController::createBreadcrumbs() {
    TessolBrowseOptionsBar* bar = mWindow->optionsBar();
    mBreadcrumbMgr = new BRBreadcrumbMgr(mBrowseController, bar);
    // The detail page's photo closes the trail: its name as a crumb, then
    // its zoom text. The other pages add nothing.
    mBreadcrumbMgr->setSourceCallback([this](VXExploreKey* key, QString* text) {
        // Returning false leaves key and text untouched, which tells the manager that the page has
        // nothing to add.
        if (!mWindow || !mWindow->isDetailViewShown() || !mDetailController) return false;
        // With no iterator the key is a default one, yet the callback still returns true and
        // supplies the zoom text.
        BRDetailViewIterator* it = mDetailController->iterator();
        *key = it ? it->currentKey() : VXExploreKey();
        *text = mDetailController->zoomTitle();
        return true;
    });
    if (!bar) return;
    // Crumb clicks are handled by this controller, while the arrows go directly to the browse
    // controller. The destructor therefore has to cut the bar from both receivers.
    connect(bar, &TessolBrowseOptionsBar::breadcrumbClicked, this,
            &BRSecondaryWindowController::onJumpToBreadcrumbSlot);
    if (mBrowseController) {
        connect(bar, &TessolBrowseOptionsBar::leftButtonClicked, mBrowseController,
                &BRController::onLeftArrowClicked);
        connect(bar, &TessolBrowseOptionsBar::rightButtonClicked, mBrowseController,
                &BRController::onRightArrowClicked);
    }
}

// The second grid shares the browse model with the main grid and, when there is a main grid, its
// cache too. It differs in its own column count, display profile and view.
void BRSecondaryWindowController::createGridController() {
    if (!mBrowseController) return;
    BRGridController* main = mBrowseController->gridController();
    BRModelAdaptor* model = mBrowseController->browserModel();
    mGridController = new BRSecondaryGridController(this, mBrowseController, main, storedGridColumns(),
                                                    mWindow->gridView(), model, nullptr);
    mGridController->setDisplayProfile(mDisplayProfile);
    mGridController->initController(true);
    if (main) mGridController->setBrowserCache(main->gridCache(), false);
    mGridController->readDebugOptions(VXConfig::sharedInstance());
    if (SXSettings* settings = SXSettings::sharedInstance())
        mGridController->setShowCellID(settings->browseShowKeys());
    // From here on the grid reports back to this controller: double clicks, finished loading,
    // changed key and column counts, and right clicks.
    connect(mGridController, &TessolBrowserController::doubleClickPreviewSignal, this,
            &BRSecondaryWindowController::onGridViewDoubleClick);
    connect(mGridController, &TessolBrowserController::itemsInitialized, this,
            &BRSecondaryWindowController::onGridViewItemsInitialzied);
    // Photos the main grid's updates drop from this grid, or bring in.
    connect(mGridController, &TessolBrowserController::keyCountChanged, this, [this] { updateStatusText(); });
    connect(mGridController, &TessolBrowserController::updateNumColsSignal, this,
            [this](int32_t columns) { onUpdateZoomSliderValues(columns, -1); });
    connect(mGridController, &TessolBrowserController::rightClickSignal, this,
            &BRSecondaryWindowController::showContextMenu);
    if (BRGridView* view = mWindow->gridView()) view->attachController(mBrowseController, mGridController);
    if (main) {
        // Linking comes before sharing: the scene goes to the grids linked at that moment, so in
        // the other order this one would miss it.
        main->addLinkedGridController(mGridController);
        // The second grid starts on what the main grid shows.
        main->shareSceneWithLinkedGrids(true);
    }
}

void BRSecondaryWindowController::createDetailController() {
    if (!mBrowseController) return;
    // The core view controller gets its view before the detail controller is built on top of it.
    mCoreViewController->setView(mWindow->detailView());
    mDetailController = new BRSecondaryDetailController(mBrowseController, mBrowseController->host(),
                                                        mCoreViewController, mWindow, this);
    mDetailController->readLoggingOption(VXConfig::sharedInstance(), QStringLiteral("secondary"));
    mDetailController->setDisplayProfileName(mDisplayProfile);
    mCoreViewController->setDynamicQuality(true);
    // Without a settings object the core view controller simply keeps its own values for these
    // three.
    if (SXSettings* settings = SXSettings::sharedInstance()) {
        mCoreViewController->setVideoCardStrength(settings->previewVidCardStrength());
        mCoreViewController->setFastPreview(settings->fastPreview());
        mCoreViewController->setBackgroundColor(settings->previewBackgroundColor());
    }
    // The way back from the view to the slider: a zoom made in the picture moves the slider.
    // connectZoomSliders handles the opposite direction.
    connect(mDetailController, &BRDetailViewController::zoomMagChanged, this,
            &BRSecondaryWindowController::setDetailZoomSliderValue);
    if (mBreadcrumbMgr)
        connect(mDetailController, &BRDetailViewController::titleChanged, mBreadcrumbMgr,
                &BRBreadcrumbMgr::appendDetailViewBreadcrumbText);
}

// Needs the grid controller to exist already, as it supplies the selection. Both the compare and
// the detail page pass their titles to the breadcrumb manager.
void BRSecondaryWindowController::createCompareController() {
    if (!mBrowseController) return;
    mCompareController = new BRSecondaryCompareController(mBrowseController, mWindow);
    mCompareController->readLoggingOption(VXConfig::sharedInstance());
    mCompareController->setSelectionController(mGridController);
    if (KMFHost* host = mBrowseController->host())
        mCompareController->setFilmstripController(host->filmstrip());
    mCompareController->setTitleText(mDisplayProfile);
    connect(mCompareController, &BRCompareController::zoomMagChanged, this,
            &BRSecondaryWindowController::setCompareZoomSliderValue);
    if (mBreadcrumbMgr)
        connect(mCompareController, &BRCompareController::titleChanged, mBreadcrumbMgr,
                &BRBreadcrumbMgr::appendCompareViewBreadcrumbText);
}

// Detail and compare sliders count in percent, while the zoom calls take a factor, so values are
// divided by 100: a slider at 150 asks for 1.5. A drag is bracketed by a begin and an end call,
// and a single step sets the zoom directly. The grid slider goes to its own slot instead.
void BRSecondaryWindowController::connectZoomSliders() {
    TessolSmallBigSliderWidget* grid = mWindow->gridZoomSlider();
    connect(grid, &TessolSmallBigSliderWidget::valueChanged, this,
            &BRSecondaryWindowController::onZoomSliderChanged);
    TessolSmallBigSliderWidget* detail = mWindow->detailZoomSlider();
    // Copied to a local so that the lambdas capture the pointer itself. They do not notice its
    // deletion, which is why the destructor disconnects them first.
    VXCoreViewController* view = mCoreViewController;
    mSliderConnections << connect(detail, &TessolSmallBigSliderWidget::sliderPressed, this,
                                  [view] { view->smoothZoomBegin(true); });
    mSliderConnections << connect(detail, &TessolSmallBigSliderWidget::sliderMoved, this,
                                  [view](int v) { view->smoothZoomChangedMag(float(v) / 100.0f); });
    // The final value is applied once more before the zoom ends, so the picture finishes at the
    // slider's resting place even if the last move was not reported.
    mSliderConnections << connect(detail, &TessolSmallBigSliderWidget::sliderReleased, this, [view, detail] {
        view->smoothZoomChangedMag(float(detail->value()) / 100.0f);
        view->smoothZoomEnd();
    });
    // The step arrives as a float and its fraction is dropped: 33.7 becomes 33 and asks for 0.33.
    mSliderConnections << connect(detail, &TessolSmallBigSliderWidget::didStep, this,
                                  [view](float s) { view->zoomToMag(float(int(s)) / 100.0f, true); });
    TessolSmallBigSliderWidget* compare = mWindow->compareZoomSlider();
    // Looks the view controller up at every call rather than storing it, so the lambdas follow
    // whichever one the compare controller has then. A null result makes the slider action do
    // nothing.
    auto cvc = [this]() -> BRCompareViewController* {
        return mCompareController ? mCompareController->compareViewController() : nullptr;
    };
    mSliderConnections << connect(compare, &TessolSmallBigSliderWidget::sliderPressed, this, [cvc] {
        if (BRCompareViewController* c = cvc()) c->zoomStart(1.0f);
    });
    mSliderConnections << connect(compare, &TessolSmallBigSliderWidget::sliderMoved, this, [cvc](int v) {
        if (BRCompareViewController* c = cvc()) c->scaleItems(float(v) / 100.0f);
    });
    // Same order as for the detail slider: apply the resting value, then close the zoom.
    mSliderConnections << connect(compare, &TessolSmallBigSliderWidget::sliderReleased, this, [cvc, compare] {
        if (BRCompareViewController* c = cvc()) {
            c->scaleItems(float(compare->value()) / 100.0f);
            c->zoomEnd();
        }
    });
    mSliderConnections << connect(compare, &TessolSmallBigSliderWidget::didStep, this, [cvc](float s) {
        if (BRCompareViewController* c = cvc()) c->setZoomMag(float(int(s)) / 100.0f, true);
    });
}

// =====================================================================================
// Showing and hiding
// =====================================================================================

bool BRSecondaryWindowController::windowActive() const {
    // Also true while show() is running, when the window is not visible yet but its page is
    // already being set up.
    return mWindow && (mWindow->isVisible() || mShowing);
}

void BRSecondaryWindowController::setDualModeButtonChecked(bool checked) {
    if (!mDualModeButton) return;
    // Signals are blocked because the button only has to reflect the window's state here.
    // Otherwise the change could be taken for a user click and start another show or hide.
    const QSignalBlocker block(mDualModeButton.data());
    mDualModeButton->setChecked(checked);
}

// Sets up the page before the window appears, then applies the stored window state, and finally
// reports visibility and updates the button.
void BRSecondaryWindowController::show() {
    if (!mWindow) return;
    // Makes windowActive() answer true during setViewMode and the show call, although isVisible()
    // is still false at first.
    mShowing = true;
    setViewMode(mViewMode);
    SXSettings* settings = SXSettings::sharedInstance();
    // Without settings the window opens maximised. The stored value passes through sanitizedState,
    // and if both bits are set in the result, maximised wins over full screen.
    const Qt::WindowStates state = BRSecondaryPlacement::sanitizedState(
        settings ? int(settings->secondaryDisplayWindowState()) : int(Qt::WindowMaximized));
    if (state & Qt::WindowMaximized)
        mWindow->showMaximized();
    else if (state & Qt::WindowFullScreen)
        mWindow->showFullScreen();
    else
        mWindow->showNormal();
    // From here on isVisible() alone carries windowActive().
    mShowing = false;
    if (mVisibilityCallback) mVisibilityCallback(true);
    setDualModeButtonChecked(true);
}

// Shared by hide() and the switch to the resize module. The page is deactivated first, while
// mViewMode still names it, and the geometry is stored on the way out.
void BRSecondaryWindowController::hideWindow() {
    deactivateCurrentView();
    if (mWindow) {
        mWindow->hide();
        mWindow->saveWindowGeometry();
    }
    if (mVisibilityCallback) mVisibilityCallback(false);
    setDualModeButtonChecked(false);
}

void BRSecondaryWindowController::hide() {
    hideWindow();
}

void BRSecondaryWindowController::setFullScreen(bool on) {
    if (!mWindow) return;
    if (on) {
        mWindow->showFullScreen();
        return;
    }
    // Leaving full screen goes back to maximised or normal. A stored state with only the
    // full-screen bit leads to showNormal, so the window does leave full screen.
    SXSettings* settings = SXSettings::sharedInstance();
    const Qt::WindowStates state = settings ? settings->secondaryDisplayWindowState() : Qt::WindowMaximized;
    if (state & Qt::WindowMaximized)
        mWindow->showMaximized();
    else
        mWindow->showNormal();
}

bool BRSecondaryWindowController::isFullScreen() const {
    // The visibility test is needed because a hidden widget keeps its window state and would still
    // report full screen.
    return mWindow && mWindow->isVisible() && mWindow->isFullScreen();
}

bool BRSecondaryWindowController::isVisible() const {
    return mWindow && mWindow->isVisible();
}

void BRSecondaryWindowController::setVisibilityCallback(std::function<void(bool)> callback) {
    mVisibilityCallback = std::move(callback);
}

// Catches up with the module that is already current, for which no switch signal will come, and
// then picks the first view.
void BRSecondaryWindowController::windowFirstShown() {
    SXPluginMgr* mgr = SXPluginMgr::instance();
    SXPlugin* current = mgr ? mgr->currentPlugin() : nullptr;
    onPluginSwitched(current);
    if (current && SXPluginMgr::isBrowsePlugin(current) && mBrowseController && mWindow) {
        // The two windows start on different kinds of view.
        const int mode = mBrowseController->isGridView() ? 1 : 0;
        mWindow->onViewModeChanged(TessolViewModeWidget::ViewMode(mode));
    } else {
        // Browse is not ready to decide yet, so the choice is left to the next switch to it, in
        // onPluginSwitched.
        mPickViewOnBrowse = true;
    }
    // Connected after the initial mode changes, so on the first run those do not reach the slot.
    // The unique flag keeps a repeated call from connecting it twice.
    connect(this, &BRSecondaryWindowController::viewModeChanged, this,
            &BRSecondaryWindowController::onSecondaryWindowViewModeChanged, Qt::UniqueConnection);
}

// =====================================================================================
// Module switches and screens
// =====================================================================================

void BRSecondaryWindowController::deactivateCurrentView() {
    // Touches the page named by mViewMode, and only if it is active. With -1, or a mode without a
    // page controller, nothing happens.
    if (mViewMode == 0 && mGridController && mGridController->isActive())
        mGridController->deactivate();
    else if (mViewMode == 1 && mDetailController && mDetailController->isActive())
        mDetailController->deactivate();
    else if (mViewMode == 3 && mCompareController && mCompareController->isActive())
        mCompareController->deactivate();
}

// Browse offers all three pages and restores a view, the process module is held to the grid, and
// the resize module hides the window. A null or different plugin changes nothing.
void BRSecondaryWindowController::onPluginSwitched(SXPlugin* plugin) {
    if (!plugin || !mWindow) return;
    if (SXPluginMgr::isBrowsePlugin(plugin)) {
        mWindow->setAvailableViewModes({0, 1, 3});
        // Back from another module: the view the window had. Without such a
        // switch the window keeps its view (rather than leaving none active).
        int mode = mViewModeBeforeSwitch >= 0 ? mViewModeBeforeSwitch : mViewMode;
        // Used up once: the postponed first choice overrides the remembered mode, again with the
        // opposite kind of view to the main window's.
        if (mPickViewOnBrowse && mBrowseController) {
            mPickViewOnBrowse = false;
            mode = mBrowseController->isGridView() ? 1 : 0;
        }
        // A mode still at -1 means no view was ever chosen, so nothing is selected.
        if (mode >= 0) mWindow->onViewModeChanged(TessolViewModeWidget::ViewMode(mode));
        mPluginInterface = plugin->pluginInterface();
    } else if (SXPluginMgr::isProcessPlugin(plugin)) {
        // Has to be saved before the window is put on the grid, or the grid would be remembered
        // instead of the user's view.
        mViewModeBeforeSwitch = mViewMode;
        mWindow->setAvailableViewModes({0});
        mWindow->onViewModeChanged(TessolViewModeWidget::kViewModeGrid);
        mPluginInterface = plugin->pluginInterface();
    } else if (SXPluginMgr::isResizePlugin(plugin)) {
        mViewModeBeforeSwitch = mViewMode;
        // Read before hideWindow(), after which the answer would be false every time.
        mWasVisibleBeforeSwitch = mWindow->isVisible();
        // Hidden for the resize module; the stored visibility stays.
        hideWindow();
        mPluginInterface = nullptr;
    }
}

void BRSecondaryWindowController::onPluginAboutToSwitch(SXPlugin* plugin) {
    // The flag comes from the resize case of onPluginSwitched, so a window that was already hidden
    // at that point is not brought up here.
    if (plugin && SXPluginMgr::isResizePlugin(plugin) && mWasVisibleBeforeSwitch) show();
}

bool BRSecondaryWindowController::isBrowseModuleCurrent() {
    SXPluginMgr* mgr = SXPluginMgr::instance();
    SXPlugin* current = mgr ? mgr->currentPlugin() : nullptr;
    // With no plugin manager or no current plugin, browse is assumed.
    return !current || SXPluginMgr::isBrowsePlugin(current);
}

void BRSecondaryWindowController::refreshDisplayProfile() {
    // Reads into a fresh string, so a lookup that writes nothing leaves the profile empty rather
    // than keeping the previous screen's.
    QString profile;
    SXUtils::getMonitorColorProfile(mWindow, &profile);
    mDisplayProfile = profile;
}

// Gives the new profile to all existing page controllers, but makes only the page on show redraw.
// The hidden ones just take over the setting.
void BRSecondaryWindowController::onScreenChanged(QScreen* screen) {
    if (!mWindow) return;
    refreshDisplayProfile();
    if (mGridController) {
        mGridController->setDisplayProfile(mDisplayProfile);
        mGridController->updateDisplayProfile();
        // The grid is refreshed when shown, while the detail and compare pages must also be active
        // before they reload.
        if (mWindow->isGridViewShown()) mGridController->updateGrid(true);
    }
    if (mDetailController) {
        mDetailController->setDisplayProfileName(mDisplayProfile);
        if (mWindow->isDetailViewShown() && mDetailController->isActive()) mDetailController->requestReload();
    }
    if (mCompareController) {
        mCompareController->setTitleText(mDisplayProfile);
        if (mWindow->isCompareViewShown() && mCompareController->isActive()) {
            const VXExploreKey key = mCompareController->currentKey();
            // An invalid key means there is no current photo to reload.
            if (key.isValid()) mCompareController->reloadItem(key);
        }
    }
    // The screen can be null, as when onScreenRemoved finds no window handle. The profile is
    // refreshed all the same, and only the log entry is left out.
    if (screen) {
        const QSize size = screen->size();
        VXLogWithParams(3, "ScreenChanged", 0,
                        "[%s] %s, displayProfile: %s, size: %dx%d, devicePixelRatio: %g, logical DPI: %g, "
                        "physical DPI: %g",
                        mWindow->metaObject()->className(), screen->name().toLocal8Bit().constData(),
                        mDisplayProfile.toLocal8Bit().constData(), size.width(), size.height(),
                        double(screen->devicePixelRatio()), double(screen->logicalDotsPerInch()),
                        double(screen->physicalDotsPerInch()));
    }
}

// A new screen does not move the window, so there is nothing to do.
void BRSecondaryWindowController::onScreenAdded(QScreen*) {}

void BRSecondaryWindowController::onScreenRemoved(QScreen*) {
    // The screen list changes once the removal is done: a window left on no
    // screen is placed again by the screen rule.
    QPointer<BRSecondaryWindow> window = mWindow;
    // A zero timer runs once control is back in the event loop. With this object as its context,
    // it is dropped if the controller is destroyed first.
    QTimer::singleShot(0, this, [this, window] {
        // Guards against the window having been deleted or replaced between the signal and the
        // timer.
        if (!window || window != mWindow) return;
        const QList<QRect> screens = BRSecondaryWindow::availableScreens();
        // With no screen left there is nowhere to place the window, and a window that is still
        // reachable stays where the user put it.
        if (screens.isEmpty() || BRSecondaryPlacement::isReachable(screens, window->frameGeometry())) return;
        window->move(BRSecondaryPlacement::placedTopLeft(
            screens, BRSecondaryWindow::screenIndexOf(window->mainWindow()), window->geometry()));
        // Called directly so that the pages get the new screen's profile without depending on the
        // move to emit screenChanged.
        onScreenChanged(window->windowHandle() ? window->windowHandle()->screen() : nullptr);
    });
}

#include "moc_brsecondarywindowcontroller.cpp"
