// The browse controller's side of the detail view: making it at start-up,
// opening and leaving it, stepping its iterator, and the few operations the
// view asks of its owner.
#include <QWidget>
#include <QScreen>
#include <QWindow>

#include "brcontroller.h"
#include "brcomparecontroller.h"
#include "brdetailviewcontroller.h"
#include "brdetailviewiterator.h"
#include "brfullscreenpreviewcontroller.h"
#include "brmapview.h"
#include "brmapviewcontroller.h"
#include "sxutils.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFHost.h"

void BRController::startupDetailView() {
    if (!mDetailIterator) return; // no grid, nothing to walk
    mDetailView = std::make_unique<BRDetailViewController>(this, this, mHost);
    mDetailView->readLoggingOption(VXConfig::sharedInstance(), QStringLiteral("primary"));
    updateDetailViewDisplayProfile();
    connect(mDetailView.get(), &BRDetailViewController::rightClick, this, [](QPoint) {
        // The detail view's context menu is the browse menus' (not built).
        notBuilt("detail view: context menu");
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

void BRController::showMapView() {
    if (!mMapController) {
        notBuilt("showMapView without a map controller");
        return;
    }
    if (mMapViewShown) return;
    leaveDetailView();
    if (mCompareViewShown && mCompareController) mCompareController->deactivate();
    mMapViewShown = true;
    mDetailViewShown = mCompareViewShown = false;
    if (mHost) mHost->setViewMode(kKMFViewMap, true);
    mMapController->activate();
    updateStatusText();
}

void BRController::leaveMapView() {
    if (!mMapViewShown) return;
    mMapViewShown = false;
    if (mMapController) mMapController->deactivate();
}

bool BRController::openCompareView() {
    if (!mCompareController || !mCompareController->prepareCompareSelection()) return false;
    leaveDetailView();
    leaveMapView();
    mCompareViewShown = true;
    mDetailViewShown = mMapViewShown = false;
    if (mHost) mHost->setViewMode(kKMFViewCompare, true);
    mCompareController->activate();
    return true;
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
    if (!mDetailView || !mDetailIterator) {
        notBuilt("openDetailView without a grid");
        return;
    }
    const bool wasShown = mDetailViewShown;
    leaveMapView();
    if (mCompareViewShown && mCompareController) mCompareController->deactivate();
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
    // The iterator starts at the grid's selection when it has no photo of
    // its own yet (or the detail view was not up).
    if (!wasShown || !mDetailIterator->hasCurrent()) syncDetailIterator();
    const VXExploreKey key = mDetailIterator->currentKey();
    if (key != mDetailView->currentKey()) {
        mDetailView->unload(false);
        mDetailView->activateViews();
    }
    mDetailView->load(key, true, true);
    mDetailView->startPreflight();
    updateStatusText();
}

void BRController::leaveDetailView() {
    if (!mDetailViewShown) return;
    mDetailViewShown = false;
    if (mDetailView) mDetailView->leaveDetailView();
}

void BRController::detailViewPrevious() {
    if (mDetailIterator) mDetailIterator->previous(nullptr, true);
    updateStatusText();
}

void BRController::detailViewNext() {
    if (mDetailIterator) mDetailIterator->next(nullptr, true);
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

bool BRController::switchToViewMode(int mode) {
    switch (mode) {
    case kViewModeGrid:
        showGridView();
        return true;
    case kViewModeDetail:
    case kViewModeDetailFilmstrip:
        openDetailView();
        if (mDetailViewShown && mHost) mHost->setFilmstripVisible(mode == kViewModeDetailFilmstrip);
        return mDetailViewShown;
    case kViewModeCompare:
        return openCompareView();
    case kViewModeMap:
        showMapView();
        return mMapViewShown;
    default:
        return false;
    }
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
