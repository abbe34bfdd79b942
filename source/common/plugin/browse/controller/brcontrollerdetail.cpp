// The browse controller's side of the detail view: making it at start-up,
// opening and leaving it, stepping its iterator, and the few operations the
// view asks of its owner.
#include <QKeyEvent>
#include <QWidget>
#include <QScreen>
#include <QWindow>

#include <QCursor>
#include "brgridview.h"

#include "brcontroller.h"
#include "brcomparecontroller.h"
#include "brdetailviewcontroller.h"
#include "brdetailviewiterator.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brpreview.h"
#include "brfullscreenpreviewcontroller.h"
#include "brmapview.h"
#include "brmapviewcontroller.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFNavigatorCtrlr.h"
#include "vx/widgets/TessolViewModeWidget.h"

namespace {
// One line per failure, where it is found.
void logFailure(VXResult err, const char* what) {
    VXLogWithParams(kVXLogError, nullptr, err, "BRController: %s", what);
}
} // namespace

void BRController::startupDetailView() {
    if (!mDetailIterator) return; // no grid, nothing to walk
    mDetailView = std::make_unique<BRDetailViewController>(this, this, mHost);
    mDetailView->readLoggingOption(VXConfig::sharedInstance(), QStringLiteral("primary"));
    updateDetailViewDisplayProfile();
    // ctxmenu: a right click in the detail view opens the grid's context
    // menu at the pointer.
    connect(mDetailView.get(), &BRDetailViewController::rightClick, this, [this](QPoint) {
        const QPoint global = QCursor::pos();
        onGridAndDetailContextMenu(mGridView ? mGridView->mapFromGlobal(global) : global);
    });
    // A step of the iterator (an arrow key, the slide show) shows its photo
    // while the detail view is up. The slide show hears of the move first,
    // so that a manual slide change is armed before the new photo's first
    // image arrives.
    connect(mDetailIterator.get(), &BRDetailViewIterator::imageChanged, this,
            [this](const VXExploreKey& key) {
                BRFullscreenPreviewController::sharedInstance()->onDetailViewImageChanging(key);
                if (mDetailViewShown && mDetailView && key.isValid()) mDetailView->load(key, false, false);
            });
}

void BRController::startupCompareView() {
    // The compare view draws in the window's compare page, over the host's
    // filmstrip selection.
    mCompareController = std::make_unique<BRCompareController>(this);
    mCompareController->setFilmstripController(mHost ? mHost->filmstrip() : nullptr);
    mCompareController->readLoggingOption(VXConfig::sharedInstance());
    QString profile;
    QWidget* page = mHost ? mHost->compareView() : nullptr;
    if (page && SXUtils::getMonitorColorProfile(page, &profile) == kVXNoErr && !profile.isEmpty())
        mCompareController->setTitleText(profile);
}

void BRController::startupMapView() {
    // The map draws in the window's map panel when the host has one; the
    // controller is made either way (it also looks up place names).
    auto* panel = qobject_cast<BRMapView*>(mHost ? mHost->viewForViewIndex(kKMFViewMap) : nullptr);
    mMapController = std::make_unique<BRMapViewController>(panel, this);
    mMapController->readLogLevel(VXConfig::sharedInstance());
    if (panel) panel->setController(mMapController.get());
}

void BRController::releaseDetailView() {
    if (!mDetailView) return;
    BRFullscreenPreviewController* preview = BRFullscreenPreviewController::sharedInstance();
    if (preview->detailView() == mDetailView.get()) preview->setDetailView(nullptr);
    mDetailView.reset();
}

void BRController::updateDetailViewDisplayProfile() {
    if (!mDetailView) return;
    QString profile;
    QWidget* window = mHost ? mHost->viewForViewIndex(kKMFViewDetail) : nullptr;
    if (window && SXUtils::getMonitorColorProfile(window, &profile) == kVXNoErr && !profile.isEmpty())
        mDetailView->setDisplayProfileName(profile);
}

void BRController::openDetailView() {
    if (!mDetailView || !mDetailIterator || !mGridController) {
        notBuilt("openDetailView without a grid");
        return;
    }
    if (mGridController->gridKeysCount() == 0) return;
    if (mGridController->browserSelectionCount() == 0) {
        // Nothing selected: the grid's first item, unless it is a container
        // (which opens, it does not zoom).
        const VXExploreKey first = mGridController->keyAt(0);
        if (!first.isValid() || (mModel && mModel->isContainer(first))) return;
        selectKey(first);
    }
    const VXResult err = switchToDetailView();
    if (err && err != kVXErrCancelled) logFailure(err, "openDetailView");
    if (mHost && mDetailViewShown) mHost->setFilmstripVisible(mFilmstripLayoutMemory);
}

bool BRController::ensureDetailPhoto() {
    if (!mGridController) return false;
    // The selected keys the grid shows.
    for (const VXExploreKey& key : mGridController->selectionKeys())
        if (mCatalog && mCatalog->isPhotoAnalog(key) && mGridController->gridKeysContains(key)) return true;
    const VXExploreKey first = mPreview ? mPreview->firstPhotoKey() : VXExploreKey();
    if (!first.isValid()) {
        logFailure(kNothingToView, "ensureDetailPhoto: the grid shows no photo");
        return false;
    }
    selectKey(first);
    return true;
}

VXResult BRController::switchToDetailView() {
    if (!mDetailView || !mDetailIterator) return notBuilt("the detail view without a grid");
    const bool filmstrip = mHost && mHost->isFilmstripVisible();
    if (mCompareViewShown && mCompareController) mCompareController->deactivate();
    leaveMapView();
    if (mGridController) mGridController->stopReorderTimer();
    VXResult err = kVXNoErr;
    bool haveSelection = true;
    if (isGridView()) haveSelection = ensureDetailPhoto();
    if (mDetailViewShown && mDetailView->isActive()) {
        // Shown already: only the buttons follow the layout.
        if (TessolViewModeWidget* modes = mHost ? mHost->viewModeWidget() : nullptr)
            modes->setViewModeButtonChecked(filmstrip ? TessolViewModeWidget::kViewModeFilmstrip
                                                      : TessolViewModeWidget::kViewModeDetail,
                                            false);
    } else {
        setNavigatorBrowseHeader(false);
        if (mPreviewSvc) mPreviewSvc->setPriorityByClientID(mPreviewSvcClientID, 0);
        const bool wasShown = mDetailViewShown;
        mDetailViewShown = true;
        mCompareViewShown = mMapViewShown = false;
        if (mHost) mHost->setViewMode(kKMFViewDetail, true);
        // The photo goes to the screen in its monitor's profile: read it now
        // (the window may have moved since) and whenever the window changes
        // screens while it is open.
        updateDetailViewDisplayProfile();
        if (QWidget* view = mHost ? mHost->viewForViewIndex(kKMFViewDetail) : nullptr)
            if (QWindow* window = view->window() ? view->window()->windowHandle() : nullptr)
                connect(window, &QWindow::screenChanged, this, &BRController::updateDetailViewDisplayProfile,
                        Qt::UniqueConnection);
        mDetailView->attachDocumentToView();
        // The iterator starts at the grid's selection when it has no photo
        // of its own yet (or the detail view was not up).
        if (!wasShown || !mDetailIterator->hasCurrent()) syncDetailIterator();
        // A container is no photo to show: the walk moves on to the next item.
        if (haveSelection && mModel && mDetailIterator->hasCurrent() &&
            mModel->isContainer(mDetailIterator->currentKey()))
            mDetailIterator->next(nullptr, false);
        const VXExploreKey key = haveSelection ? mDetailIterator->currentKey() : VXExploreKey();
        if (key != mDetailView->currentKey()) {
            mDetailView->unload(false);
            mDetailView->activateViews();
        }
        err = mDetailView->load(key, true, true);
        if (err && err != kVXErrCancelled) logFailure(err, "switchToDetailView: load");
        if (key.isValid()) loadInfoNavigator(key);
        mDetailView->startPreflight();
        updateStatusText();
    }
    updateNavigationButtons();
    configureZoomSlider();
    updateToolButtons();
    if (mHost) mHost->showSubfolderOption(false);
    emit viewModeChanged(filmstrip ? kViewModeDetailFilmstrip : kViewModeDetail);
    return err;
}

void BRController::showDetailViewForKey(const VXExploreKey& key) {
    if (switchToDetailView() != kVXNoErr || !mDetailView) return;
    cancelPreviewRequests({});
    const VXResult err = mDetailView->load(key, false, false);
    if (err && err != kVXErrCancelled) logFailure(err, "showDetailViewForKey");
}

void BRController::showDetailViewForPath(const QString& path) {
    VXExploreKey key;
    if (!path.isEmpty() && mCatalog && mCatalog->keyFromPath(VXQtPath(path), &key) == kVXNoErr &&
        key.isValid())
        showDetailViewForKey(key);
}

void BRController::onDetailViewImageChanged(VXExploreKey key) {
    if (!mDetailViewShown || !key.isValid() || mOpeningPath || !mDetailIterator || !mDetailView) return;
    if (!mDetailIterator->setCurrentKey(key, false)) return;
    BRFullscreenPreviewController::sharedInstance()->onDetailViewImageChanging(key);
    mDetailView->load(key, false, false);
    if (mGridController) {
        mGridController->selectBrowseItem(key, true, 1);
    }
    if (mActive) locationChanged();
    updateStatusText();
    updateNavigationButtons();
    updateEditButtons();
    mPresetBrowserUpdateTimer.start();
    emit scheduleMetadataUpdate({key});
    if (KMFNavigatorCtrlr* navigator = mHost ? mHost->navigatorCtrlr() : nullptr) navigator->setEnabled(true);
}

void BRController::onDetailViewSelectionEmpty() {
    if (!mDetailViewShown || !mActive || !mDetailIterator || mDetailIterator->photoCount() > 0) return;
    BRFullscreenPreviewController::sharedInstance()->stopFullScreenPreviewBrowse();
    if (mHost && mHost->isSecondaryWindowVisible()) {
        if (mDetailView) mDetailView->load(VXExploreKey(), false, false);
        locationChanged();
        updateStatusText();
        return;
    }
    showGridView();
}

void BRController::onDetailSelectionChanged() {
    if (mDetailIterator) {
        mDetailIterator->reset(false);
        if (mGridController) mDetailIterator->setCurrentKey(mGridController->mostSelectedKey(), false);
    }
    if (mCompareViewShown && mCompareController) mCompareController->scheduleRefresh();
    updateForSelection();
}

void BRController::showPreviousDetailPhoto() {
    if (mHost && mHost->isFilmstripVisible() && mHost->filmstrip()) {
        QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        if (mGridController) mGridController->keyPressed(&left);
    } else if (mDetailIterator) {
        mDetailIterator->previous(nullptr, true);
    }
    ensureGridSelectedItemVisible();
}

void BRController::showNextDetailPhoto() {
    if (mHost && mHost->isFilmstripVisible() && mHost->filmstrip()) {
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        if (mGridController) mGridController->keyPressed(&right);
    } else if (mDetailIterator) {
        mDetailIterator->next(nullptr, true);
    }
    ensureGridSelectedItemVisible();
}

void BRController::leaveDetailView() {
    if (!mDetailViewShown) return;
    mDetailViewShown = false;
    if (mDetailView) mDetailView->leaveDetailView();
}

void BRController::detailViewPrevious() {
    showPreviousDetailPhoto();
    updateNavigationButtons();
    updateStatusText();
}

void BRController::detailViewNext() {
    showNextDetailPhoto();
    updateNavigationButtons();
    updateStatusText();
}

void BRController::selectionInfo(int32_t* selected, int32_t* photos) {
    SelectionSummary summary;
    selectionInfo(summary);
    if (selected) *selected = summary.selectedCount;
    if (photos) *photos = summary.photoCount;
}

VXResult BRController::syncDetailIterator() {
    if (!mDetailIterator) return kVXErrNotFound;
    // The rebuilt walk starts at the grid's current photo.
    mDetailIterator->reset(false);
    return kVXNoErr;
}

bool BRController::openDetailViewOnSelection() {
    openDetailView();
    return mDetailViewShown;
}

QString BRController::detailViewState() {
    if (!mDetailViewShown || !mDetailView || !mCatalog) return QString();
    VXQtPath path;
    mCatalog->pathFromKey(mDetailView->currentKey(), &path);
    return QStringLiteral("%1 %2 %3")
        .arg(path.filename())
        .arg(mDetailView->zoomState())
        .arg(mDetailView->loadedLevel());
}

bool BRController::saveDetailView(const QString& path) {
    QWidget* view = mHost ? mHost->viewForViewIndex(kKMFViewDetail) : nullptr;
    if (!mDetailViewShown || !view || !view->isVisible() || path.isEmpty()) return false;
    return view->grab().save(path, "PNG");
}

bool BRController::saveCompareView(const QString& path) {
    QWidget* view = mHost ? mHost->compareView() : nullptr;
    if (!mCompareViewShown || !view || !view->isVisible() || path.isEmpty()) return false;
    return view->grab().save(path, "PNG");
}

QString BRController::compareViewState() {
    if (!mCompareViewShown || !mCompareController || !mCatalog) return QString();
    QStringList items;
    for (const VXExploreKey& key : mCompareController->itemKeys()) {
        VXQtPath path;
        mCatalog->pathFromKey(key, &path);
        items << QStringLiteral("%1:%2").arg(path.filename()).arg(mCompareController->itemLoadState(key));
    }
    return items.join(QLatin1Char(' '));
}
