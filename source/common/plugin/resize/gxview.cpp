/*
 * Builds the resize panel, moves values between the resize model and the panes, and turns slider,
 * key, toolbar and tab events into calls on the host, the pan-and-zoom tool and the views.
 * Sub-views go in through addSubView before buildContainer, because createTabs makes a page only
 * for a registered one; attachController then gives each sub-view its page, and createSubViewPanes
 * fills it. activateView makes the signal connections that deactivateView takes down. Model values
 * reach the controls through refreshPanes and writeSizeFields, and come back through
 * commitPaneValues. stackModelDidChange keeps the panes in step with the stack, while
 * syncPreviewRegion matches the preview source to the visible region.
 */
#include "gxview.h"

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSlider>
#include <QTimer>
#include <QUndoView>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackBundleTiling.h"
#include "GXStackCtrlr.h"
#include "GXWarningDialogs.h"
#include "MXCustomDataSource.h"
#include "SXPanZoomToolCtrlr.h"
#include "SXToolManager.h"
#include "gxpanealgorithm.h"
#include "gxpanecontroller.h"
#include "gxpanedocumentsize.h"
#include "gxpanefilmgrain.h"
#include "gxpanegallerywrap.h"
#include "gxpanepixeldimensions.h"
#include "gxpanesharpening.h"
#include "gxpanetiling.h"
#include "gxsubview.h"
#include "pcemitter.h"
#include "pcpanandzoomoptionsbar.h"
#include "pctoolcontroller.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFToolManager.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/TessolTabbedWidget.h"
#include "vx/widgets/VXTheme.h"
#include "vxcorestackpane.h"
#include "vxcorestackpanectrlr.h"
#include "vxmodulectrlr.h"

namespace {

// A cancelled operation still returns its code to the caller but stays out of the log, as does
// success.
VXResult logged(VXResult err) {
    return err && err != kVXErrCancelled ? VX_LOG_EVENT(err) : err;
}

// The key given to addTab and selectTab and compared with the name in stackTabSelected. The
// visible title is translated separately, so this string must stay the same in every language.
const QString kResizeTab = QStringLiteral("Resize");

// GXSubView stores the same plugin id as its persona id, which is its key in mSubViews. The
// lookups in createTabs and setCurrentSubView depend on the two being equal.
QString resizeModuleId() {
    return VXQtStringFromCF(kVXKMFPluginIDGrowix);
}

// The array type admits four characters plus the terminator, so a literal of any other length does
// not compile.
constexpr uint32_t zoomCode(const char (&code)[5]) {
    return KMFToolCode(code);
}

// The slider's upper end: 400 %.
constexpr int kZoomSliderMaximum = 400;

// x in single precision, plus 0.5, truncated: the engine's rounding of
// preview coordinates.
int32_t roundSP(double x) {
    // The cast truncates toward zero, so halves round up for positive input but negative input is
    // not rounded to the nearest: 2.5 becomes 3.0 and gives 3, -2.7 becomes -2.2 and gives -2.
    // Both rectangles compared in syncPreviewRegion use this function; a different rounding on one
    // side would make them differ with nothing moved.
    return int32_t(float(x) + 0.5f);
}

// stackTabSelected selects tabs itself; a selection made inside it must not
// run it again.
std::atomic<int> gTabSelectionDepth{0};

} // namespace

// The name must equal the persona id of a sub-view added later; until then currentSubView returns
// null.
GXView::GXView(const QString& subViewName) : mCurrentSubViewName(subViewName) {}

GXView::~GXView() {
    // The dock's parent is the main window, so it would outlive this view if it were not deleted
    // here. Deleting null does nothing when no dock was made.
    delete mUndoDock.data();
    // Gives back the one reference that addSubView took for each entry.
    for (auto& [name, subView] : mSubViews)
        subView->Release();
    mSubViews.clear();
    mTabPages.clear();
}

// ---- Construction and wiring ------------------------------------------------

VXResult GXView::buildContainer(KMFHost* host) {
    if (!host) return VX_LOG_EVENT(kVXErrNoWorker);
    QWidget* panel = host->rightResizePage();
    auto* container = new QWidget(panel);
    container->setObjectName(QStringLiteral("GXViewContainer"));
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The leading dot limits the style to plain QWidget objects. Subclasses such as buttons and
    // edits inside the container do not match it and keep their own background.
    container->setStyleSheet(
        QStringLiteral(".QWidget { background-color: %1; }").arg(VXTheme::BACKGROUND_COLOR.name()));
    if (VXResult err = createTabs(container)) {
        delete container;
        return logged(err);
    }
    if (panel && panel->layout()) panel->layout()->addWidget(container);
    mContainer = container;
    return kVXNoErr;
}

// With no sub-view registered under the resize id, this still succeeds but leaves the tab widget
// without a page, and attachController later passes over sub-views that have none.
VXResult GXView::createTabs(QWidget* container) {
    if (!container) return VX_LOG_EVENT(kVXErrNullObject);
    mTabbedWidget = new TessolTabbedWidget(container);
    mTabbedWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (auto* layout = qobject_cast<QBoxLayout*>(container->layout())) layout->addWidget(mTabbedWidget, 100);
    auto it = mSubViews.find(resizeModuleId());
    if (it != mSubViews.end()) {
        OverallSettingsPanes page;
        setupOverallSettingsPanes(page, container, kResizeTab);
        // Pages are filed by the sub-view's tab index, 2 for GXSubView, and not by name;
        // attachController and panesColumn look them up by the same number.
        mTabPages[it->second->tabIndex()] = page;
        mTabbedWidget->addTab(kResizeTab, tr("Resize"), page.container, false);
    }
    return kVXNoErr;
}

// Registers a sub-view under its persona id and holds a reference of its own, so the caller's
// reference remains the caller's to release.
VXResult GXView::addSubView(GXSubView* subView) {
    if (!subView) return VX_LOG_EVENT(kVXErrNullObject);
    subView->AddRef();
    auto [it, added] = mSubViews.emplace(subView->personaId(), subView);
    // emplace leaves an existing entry untouched, so a replacement is done by hand. The new
    // reference was taken first: adding the same sub-view twice raises its count by one and lowers
    // it again, never reaching zero in between.
    if (!added) {
        it->second->Release();
        it->second = subView;
    }
    return kVXNoErr;
}

void GXView::setController(GXPaneController* panes, IVXModuleCtrlr* module) {
    if (!module) {
        detachController();
        return;
    }
    // attachController derives mPaneCtrlr from the module. A pane controller passed in explicitly
    // replaces it only after a successful attach, and mModel follows at the next refreshPanes.
    if (attachController(module, nullptr)) return;
    if (panes) mPaneCtrlr = panes;
}

// Caches what the controller offers, then attaches each sub-view that has a page. It has to run
// after buildContainer, which creates the pages.
VXResult GXView::attachController(IVXModuleCtrlr* controller, QObject* parent) {
    if (!controller) return VX_LOG_EVENT(kVXErrInternal);
    if (parent) setParent(parent);
    mController = controller;
    // A module that is not a GXPaneController leaves this null, and the model with it. The methods
    // that write or read pane values test for that and return early.
    mPaneCtrlr = dynamic_cast<GXPaneController*>(controller);
    mModel = mPaneCtrlr ? mPaneCtrlr->resizeModel() : nullptr;
    mToolCtrlr = dynamic_cast<PCToolController*>(controller->toolController());
    mEmitter = qobject_cast<PCEmitter*>(controller->emitter());
    mHost = controller->host();
    // The controller's own widget comes first; the host's main window stands in when there is
    // none.
    mMainWidget =
        controller->mainWidget() ? controller->mainWidget() : (mHost ? mHost->mainWindow() : nullptr);
    for (auto& [name, subView] : mSubViews) {
        auto page = mTabPages.find(subView->tabIndex());
        if (page == mTabPages.end()) continue;
        // The first failure ends the loop: sub-views handled before it stay attached, and the
        // members set above keep their values.
        if (VXResult err = subView->attach(page->second.addPanes, page->second.panes, controller))
            return logged(err);
        if (TessolPanes* column = page->second.panes) {
            // The filter lets eventFilter see the column being shown and hidden, which sets or
            // clears the target bundle. The unique connection keeps a second attach from handling
            // each pane selection twice.
            column->installEventFilter(this);
            connect(column, &TessolPanes::selectedPaneChanged, this, &GXView::onTargetPaneChanged,
                    Qt::UniqueConnection);
        }
    }
    return kVXNoErr;
}

// Drops the controller and what was fetched from it. Sub-views, tab pages and the main widget
// stay, so another controller can be attached to the same container.
void GXView::detachController() {
    // The dock displays the undo stack of the controller that is being let go, so it is removed
    // first.
    delete mUndoDock.data();
    mController = nullptr;
    mPaneCtrlr = nullptr;
    mModel = nullptr;
    mToolCtrlr = nullptr;
    // Without an emitter eventFilter returns at once, even where the filter is still installed.
    mEmitter = nullptr;
    mHost = nullptr;
}

// Prepares the host, the slider and the view for this module. The unique connections keep a
// repeated call from doubling the slots.
VXResult GXView::activateView() {
    if (mHost) {
        mHost->connectDisplayModeButton();
        mHost->installPreviewOffOverlay(nullptr, nullptr);
        mHost->setTabVisible(QStringLiteral("Browse"), false);
        mHost->setTabVisible(QStringLiteral("Catalog"), false);
        mHost->setTabVisible(QStringLiteral("Presets"), true);
        mHost->selectTab(QStringLiteral("Presets"));
    }
    if (mTabbedWidget)
        connect(mTabbedWidget, &TessolTabbedWidget::tabSelected, this, &GXView::stackTabSelected,
                Qt::UniqueConnection);
    VXCoreViewController* view = viewController();
    float fit = 0.0f;
    if (view) {
        // The setting is kept in percent while the view takes a factor: 50 becomes 0.5.
        // deactivateView multiplies by 100 when it stores the value.
        const float stored = SXSettings::sharedInstance()->lastPreviewZoomSetting() / 100.0f;
        view->setZoom(stored);
        fit = view->calcFitMag();
    }
    if (TessolSmallBigSliderWidget* slider = zoomSlider()) {
        // A new range can push the slider to another value, and that change must not reach
        // listeners as if the user had zoomed.
        const bool blocked = slider->blockSignals(true);
        // The lower end is the fit magnification in whole percent, cut and not rounded: a fit of
        // 0.336 gives 33.
        slider->setRange(int(fit * 100.0f), kZoomSliderMaximum);
        slider->setSingleStep(10);
        slider->slider()->setPageStep(25);
        slider->setInvertedAppearance(false);
        slider->setToolTip(tr("Set the preview magnification"));
        slider->blockSignals(blocked);
        mSliderConnection = connect(slider, &TessolSmallBigSliderWidget::valueChanged, this,
                                    &GXView::onZoomSliderValueChanged, Qt::UniqueConnection);
    }
    // Resizing this widget changes the fit magnification; eventFilter answers by updating the
    // slider.
    if (mMainWidget) mMainWidget->installEventFilter(this);
    if (view) {
        connect(view, &VXCoreViewController::keyPressEventSignal, this, &GXView::onKeyPressedEvent,
                Qt::UniqueConnection);
        connect(view, &VXCoreViewController::keyReleaseEventSignal, this, &GXView::onKeyReleaseEvent,
                Qt::UniqueConnection);
        connect(view, &VXCoreViewController::roiChangedRI, this, &GXView::onROIChangedRI,
                Qt::UniqueConnection);
        // A new magnification needs the output at that magnification: once
        // it is final (a wheel burst renders once, when the wheel rests).
        connect(view, &VXCoreViewController::zoomSettledSignal, this, &GXView::feedPreview,
                Qt::UniqueConnection);
    }
    // Compared in whole percent, the slider's unit, so the range is set again only when the lower
    // stop really moves. zoomSliderValueChanged relies on that stop being the fit value.
    if (TessolSmallBigSliderWidget* slider = zoomSlider())
        if (view && slider->minimum() != int(view->calcFitMag() * 100.0f))
            setSliderRange(int(view->calcFitMag() * 100.0f));
    // Single shot and restarted by each region change in onROIChangedRI, so it fires once the
    // region has been still for the whole interval.
    if (!mPanPauseTimer) {
        mPanPauseTimer = new QTimer(this);
        mPanPauseTimer->setSingleShot(true);
        mPanPauseTimer->setInterval(mPanPauseInterval);
        connect(mPanPauseTimer, &QTimer::timeout, this, &GXView::panningPausedSlot);
    }
    mActive = true;
    feedPreview();
    return kVXNoErr;
}

VXResult GXView::deactivateView() {
    VXCoreViewController* view = viewController();
    // Stored in percent, the counterpart of the division by 100 in activateView.
    if (view) SXSettings::sharedInstance()->setLastPreviewZoomSetting(float(view->magnification() * 100.0));
    if (mMainWidget) mMainWidget->removeEventFilter(this);
    if (mTabbedWidget)
        disconnect(mTabbedWidget, &TessolTabbedWidget::tabSelected, this, &GXView::stackTabSelected);
    if (mSliderConnection) disconnect(mSliderConnection);
    // Null for signal and slot removes all connections from the view to this object at once: keys,
    // region changes and settled zoom. A view signal connected to this object later is covered
    // too.
    if (view) disconnect(view, nullptr, this, nullptr);
    if (mHost) {
        mHost->disconnectDisplayModeButton();
        mHost->removePreviewOffOverlay();
    }
    // Stopping the timer drops a pending pause, so no refinement is requested after deactivation.
    // The pointer is cleared because onROIChangedRI and activateView test it.
    if (mPanPauseTimer) {
        mPanPauseTimer->stop();
        delete mPanPauseTimer;
        mPanPauseTimer = nullptr;
    }
    mActive = false;
    return kVXNoErr;
}

// Needs an attached controller: GXSubView answers kVXErrNoWorker when its controller is not a
// GXPaneController. The first error ends the loop.
VXResult GXView::createSubViewPanes() {
    for (auto& [name, subView] : mSubViews)
        if (VXResult err = subView->createOverallPane(true)) return logged(err);
    return kVXNoErr;
}

VXResult GXView::showSubViewPanes() {
    for (auto& [name, subView] : mSubViews)
        subView->activate();
    // Each showing of the panes also asks for the pan-and-zoom tool, whatever tool was chosen
    // before.
    if (mEmitter) emit mEmitter->selectPanAndZoomTool();
    return kVXNoErr;
}

void GXView::hideSubViewPanes() {
    for (auto& [name, subView] : mSubViews)
        subView->deactivate();
}

void GXView::clearSubViewPanes() {
    for (auto& [name, subView] : mSubViews)
        subView->clear();
}

// Stops at the first sub-view that fails, leaving those after it as they were.
VXResult GXView::rebuildSubViewPanes() {
    for (auto& [name, subView] : mSubViews)
        if (VXResult err = subView->rebuild(true)) return logged(err);
    return kVXNoErr;
}

// ---- Queries ------------------------------------------------------------------

GXSubView* GXView::currentSubView() const {
    auto it = mSubViews.find(mCurrentSubViewName);
    return it == mSubViews.end() ? nullptr : it->second;
}

// Returns 0 when no sub-view matches the current name; the resize sub-view's own id is 2, so the
// two cannot be confused.
int32_t GXView::currentSubViewId() const {
    GXSubView* subView = currentSubView();
    return subView ? subView->tabIndex() : 0;
}

// Searches the sub-views in map order and returns the first match, or null while the pane has not
// been made.
VXCoreStackPane* GXView::paneWithID(const QString& bundleClassID) {
    for (auto& [name, subView] : mSubViews)
        if (VXCoreStackPane* pane = subView->paneCtrlr()->paneWithClassID(bundleClassID)) return pane;
    return nullptr;
}

// This getter and the six after it turn both a missing pane and a pane of another type into null,
// so callers have one test to make.
GXPanePixelDimensions* GXView::pixelDimensionsPane() {
    return dynamic_cast<GXPanePixelDimensions*>(paneWithID(PCModel::kBundlePixelDimensions));
}
GXPaneDocumentSize* GXView::documentSizePane() {
    return dynamic_cast<GXPaneDocumentSize*>(paneWithID(PCModel::kBundleDocumentSize));
}
GXPaneAlgorithm* GXView::algorithmPane() {
    return dynamic_cast<GXPaneAlgorithm*>(paneWithID(PCModel::kBundleAlgorithm));
}
GXPaneSharpening* GXView::sharpeningPane() {
    return dynamic_cast<GXPaneSharpening*>(paneWithID(PCModel::kBundleSharpening));
}
GXPaneFilmGrain* GXView::filmGrainPane() {
    return dynamic_cast<GXPaneFilmGrain*>(paneWithID(PCModel::kBundleFilmGrain));
}
GXPaneTiling* GXView::tilingPane() {
    return dynamic_cast<GXPaneTiling*>(paneWithID(PCModel::kBundleTiling));
}
GXPaneGalleryWrap* GXView::galleryWrapPane() {
    return dynamic_cast<GXPaneGalleryWrap*>(paneWithID(PCModel::kBundleGalleryWrap));
}

// The search covers all sub-views and not just the current one, so stack changes reach panes whose
// tab is not selected.
GXSubView* GXView::subViewForGroup(const QString& groupId) const {
    for (auto& [name, subView] : mSubViews)
        if (subView->handlesGroup(groupId)) return subView;
    return nullptr;
}

VXResult GXView::setCurrentSubView(const QString& name) {
    if (!mSubViews.count(name)) return VX_LOG_EVENT(kVXErrNotFound);
    // The name is stored before the tab is selected: if the selection calls stackTabSelected, that
    // method finds the name already matching and does not select the tab again.
    mCurrentSubViewName = name;
    if (name == resizeModuleId() && mTabbedWidget) mTabbedWidget->selectTab(kResizeTab);
    return kVXNoErr;
}

// Without a main widget the error is logged and Qt's default arrow cursor is returned.
QCursor GXView::cursor() const {
    if (!mMainWidget) {
        VX_LOG_EVENT(kVXErrNoWorker);
        return QCursor();
    }
    return mMainWidget->cursor();
}

void GXView::setCursor(const QCursor& cursor) {
    if (!mMainWidget) {
        VX_LOG_EVENT(kVXErrNoWorker);
        return;
    }
    mMainWidget->setCursor(cursor);
}

void GXView::setSoloPaneEnabled(bool on) {
    for (auto& [name, subView] : mSubViews)
        subView->setSoloPaneEnabled(on);
}

void GXView::setRightPanelEnabled(bool on) {
    if (!mHost) return;
    if (QWidget* panel = mHost->rightResizePage()) panel->setEnabled(on);
}

void GXView::setContainerVisible(bool on) {
    if (mContainer) mContainer->setVisible(on);
}

// The id is a sub-view's tab index, 2 for the resize tab; an unknown id gives null.
TessolPanes* GXView::panesColumn(int32_t subViewId) const {
    auto it = mTabPages.find(subViewId);
    return it == mTabPages.end() ? nullptr : it->second.panes;
}

// Unit 2 is row 1, unit 3 is row 2 and any other unit is row 0. unitForThicknessRow turns row 0
// into unit 0, so units other than 0, 2 and 3 do not survive the round trip.
int GXView::thicknessRowForUnit(int unit) {
    return unit == 2 ? 1 : unit == 3 ? 2 : 0;
}

int GXView::unitForThicknessRow(int row) {
    return row == 1 ? 2 : row == 2 ? 3 : 0;
}

QString GXView::memoryReadoutText(double bytes, int32_t bytesPerPixel, int32_t percent) {
    // Whole bytes, rounded as the engine counts them.
    const double size = double(int64_t(float(bytes) + 0.5f));
    // More than four bytes for a pixel is taken as 16-bit channels: 4 reads as 8-bit, while 6 or 8
    // reads as 16-bit.
    const int depth = bytesPerPixel > 4 ? 16 : 8;
    // The tests run from the largest unit down, in steps of 1024. For example, 3145728 bytes with
    // 4 bytes per pixel at 50 percent falls past the first test and gives "3.00MB 8-bit (50%)".
    if (size >= 1073741824.0)
        return QString::asprintf("%.2fGB %d-bit (%d%%)", size / 1073741824.0, depth, percent);
    if (size >= 1048576.0) return QString::asprintf("%.2fMB %d-bit (%d%%)", size / 1048576.0, depth, percent);
    if (size >= 1024.0) return QString::asprintf("%.2fKB %d-bit (%d%%)", size / 1024.0, depth, percent);
    // Sizes that get here are below 1024, so the conversion to int cannot overflow.
    return QString::asprintf("%d bytes %d-bit (%d%%)", int(size), depth, percent);
}

// ---- Pane values ----------------------------------------------------------------

void GXView::refresh(bool updateSizes, bool syncPreview) {
    // With no pane controller nothing happens, and the preview is left alone even if syncPreview
    // is set.
    if (!mPaneCtrlr) return;
    refreshPanes(currentPanes(), updateSizes);
    if (syncPreview) {
        feedPreview();
        syncPreviewRegion();
    }
}

// Looks up each pane once, so the writing methods can share the result instead of searching again.
// Entries are null for panes that do not exist, and the users of the struct test each one.
GXViewPanes GXView::currentPanes() {
    GXViewPanes panes;
    panes.pixelDimensions = pixelDimensionsPane();
    panes.documentSize = documentSizePane();
    panes.algorithm = algorithmPane();
    panes.sharpening = sharpeningPane();
    panes.filmGrain = filmGrainPane();
    panes.tiling = tilingPane();
    panes.galleryWrap = galleryWrapPane();
    return panes;
}

// Writes the model's state into the controls. With updateSizes false the width and height fields
// and their units stay as they are, while resolution, tiling and the other values are still
// written.
void GXView::refreshPanes(const GXViewPanes& panes, bool updateSizes) {
    GXModel* m = mPaneCtrlr ? mPaneCtrlr->resizeModel() : nullptr;
    // The cached model is renewed here, and becomes null when the controller has none. The return
    // below comes before the first Publish, so the controller is never left waiting for the
    // closing one.
    mModel = m;
    if (!m) return;
    // The controller ignores pane messages while the fields are written;
    // the setters also block the controls' own signals.
    mPaneCtrlr->Publish(0, 0, 0.0);
    GXPaneDocumentSize* doc = panes.documentSize;
    if (updateSizes) {
        // Zero names no field as the edited one, so all four size fields are written.
        writeSizeFields(panes, 0);
        if (doc) {
            doc->setWidthUnitIndex(m->units());
            doc->setHeightUnitIndex(m->units());
        }
    }
    if (doc) {
        doc->setResolutionValue(m->resolution(m->docResUnits()));
        doc->setResolutionUnitIndex(m->docResUnits());
    }
    if (panes.algorithm) panes.algorithm->updateFromModel();
    MXCustomDataSource* source = m->dataSource();
    const bool wrapOn = source && source->galleryWrapPreview();
    if (GXPaneTiling* tiling = panes.tiling) {
        tiling->updateFromModel();
        const bool tilingOn = m->tilingEnabled();
        // The warning receives the old and new state of both options, which lets it tell a change
        // from a state that merely persists. Each remembered state is therefore overwritten only
        // after this call.
        GWPreviewWarning::showIfNeeded(wrapOn, mWrapWasOn, tilingOn, mTilingWasOn);
        mTilingWasOn = tilingOn;
    }
    // Set outside the tiling branch, so the wrap state is remembered even when there is no tiling
    // pane.
    mWrapWasOn = wrapOn;
    if (GXPaneGalleryWrap* wrap = panes.galleryWrap) {
        wrap->setAddToNewLayer(m->galleryWrapApplyToNewLayer);
        wrap->setOnOffState(wrapOn);
        wrap->setThicknessUnitIndex(thicknessRowForUnit(m->galleryWrapUnits));
        wrap->setWrapType(source ? source->galleryWrapMethod() : 4);
        const double thickness = m->galleryWrapThickness(m->galleryWrapUnits);
        // A thickness in pixels is cut to a whole number, so 12.7 shows as 12; in other units it
        // passes through single precision and keeps its fraction.
        wrap->setThickness(m->galleryWrapUnits == kGXTileUnitPixels ? double(int64_t(thickness))
                                                                    : double(float(thickness)));
        // The overlay opacity is a fraction and the control works in percent: 0.5 becomes 50, and
        // a missing source shows 0.
        wrap->setOpacity(source ? int(source->overlayOpacity() * 100.0f) : 0);
        wrap->setControlsEnabled(wrapOn);
    }
    // The tiling and gallery wrap panes were already filled above. Their bundles are read last, so
    // where both set the same control the bundle's value remains.
    VXCoreStackPane* fromBundles[] = {panes.sharpening, panes.filmGrain, panes.tiling, panes.galleryWrap};
    for (VXCoreStackPane* pane : fromBundles)
        if (pane) pane->updateFromBundle();
    // Ends the pause begun by the first Publish. A return added between the two would leave the
    // controller ignoring pane messages.
    mPaneCtrlr->Publish(0, 1, 0.0);
}

// Updates the same four panes as the end of refreshPanes, but sends no Publish pair and leaves
// sizes, resolution and algorithm untouched.
void GXView::updatePanesFromBundles() {
    VXCoreStackPane* panes[] = {sharpeningPane(), filmGrainPane(), tilingPane(), galleryWrapPane()};
    for (VXCoreStackPane* pane : panes)
        if (pane) pane->updateFromBundle();
}

void GXView::updateSizeFields(int32_t editedField) {
    writeSizeFields(currentPanes(), editedField);
}

// editedField names the field the user is typing in, which must not be overwritten: 1 and 2 are
// the document width and height, 3 and 4 the pixel width and height, 0 none. With 3, the document
// fields and the pixel height are rewritten and the pixel width is left alone.
void GXView::writeSizeFields(const GXViewPanes& panes, int32_t editedField) {
    GXModel* m = mPaneCtrlr ? mPaneCtrlr->resizeModel() : nullptr;
    if (!m) return;
    // A field of whole pixels shows whole pixels; other units their value.
    auto value = [m](bool width, int32_t unit) {
        const double v = width ? m->targetWidth(unit) : m->targetHeight(unit);
        return unit == kMXUnitPixels ? double(width ? m->targetPixelWidth() : m->targetPixelHeight()) : v;
    };
    if (GXPaneDocumentSize* doc = panes.documentSize) {
        if (editedField != 1) doc->setWidthValue(value(true, m->units()));
        if (editedField != 2) doc->setHeightValue(value(false, m->units()));
    }
    if (GXPanePixelDimensions* pixel = panes.pixelDimensions) {
        // These fields take integers, so a value in a unit other than pixels loses its fraction:
        // 66.7 shows as 66.
        if (editedField != 3) pixel->setPixelWidth(int(value(true, m->pixelUnits())));
        if (editedField != 4) pixel->setPixelHeight(int(value(false, m->pixelUnits())));
    }
    writeMemoryReadout(panes.pixelDimensions);
}

void GXView::updateMemoryReadout() {
    writeMemoryReadout(pixelDimensionsPane());
}

// The percentage in the text is the target width's alone; the height does not enter into it, even
// when the two are scaled differently.
void GXView::writeMemoryReadout(GXPanePixelDimensions* pixel) {
    GXModel* m = mPaneCtrlr ? mPaneCtrlr->resizeModel() : nullptr;
    if (!m || !pixel) return;
    pixel->setFileSizeText(
        memoryReadoutText(m->imageSizeBytes(), m->bytesPerPixel(), int32_t(m->targetWidth(kMXUnitPercent))));
}

// The reverse of refreshPanes for sizes and resolution: it reads the controls and writes the
// model. A missing pane leaves its part of the model unchanged.
void GXView::commitPaneValues() {
    GXModel* m = mPaneCtrlr ? mPaneCtrlr->resizeModel() : nullptr;
    if (!m) return;
    GXPaneDocumentSize* doc = documentSizePane();
    GXPanePixelDimensions* pixel = pixelDimensionsPane();
    if (doc) m->setUnits(doc->widthUnitIndex(), m->version());
    // The target size is taken from the pixel pane; the document pane contributes its unit and the
    // resolution but not its own width and height.
    if (pixel) {
        m->setTargetWidth(pixel->form().widthEdit->value(), m->pixelUnits());
        m->setTargetHeight(pixel->form().heightEdit->value(), m->pixelUnits());
    }
    if (doc) {
        // The unit goes in before the value, because the next line reads it back from the model to
        // say what the number means. In the other order the new number would be taken in the old
        // unit.
        m->setDocResUnits(doc->resolutionUnitIndex());
        m->setResolution(doc->resolutionValue(), m->docResUnits());
    }
}

void GXView::selectNode(VXCoreStackNode* node) {
    GXSubView* current = currentSubView();
    auto* bundle = dynamic_cast<VXCoreStackBundle*>(node);
    VXCoreStackGroup* group = bundle ? VXCoreStackGroupFromBundle(bundle) : nullptr;
    // A bundle is judged by the group that holds it, any other node by its own class. Null gives
    // an empty id.
    const QString groupId = group ? group->classID() : (node ? node->classID() : QString());
    if (current && bundle && current->handlesGroup(groupId)) {
        current->paneCtrlr()->selectPane(bundle);
    } else if (current && groupId == QLatin1String(PCModel::kGroupOverallSettings)) {
        // The overall settings have no pane to select among the stack panes, so the selection mark
        // is hidden instead.
        current->paneCtrlr()->setSelectionVisible(false);
    }
    if (!mEmitter) return;
    // The resize stack has no empty placeholder bundle: any node given has
    // settings the brush tools could mask.
    const bool brushes = node != nullptr;
    emit mEmitter->enableMaskBrushTool(brushes);
    emit mEmitter->enableChiselBrushTool(brushes);
    emit mEmitter->enableBlurBrushTool(brushes);
    emit mEmitter->enableMaskBugTool(brushes);
    emit mEmitter->enableRefineBrushTool(brushes);
    emit mEmitter->enableQuickMaskTool(brushes);
}

// Null without a controller, and also when the controller's stack is of another type.
GXStackCtrlr* GXView::stackCtrlr() const {
    return mController ? dynamic_cast<GXStackCtrlr*>(mController->stackCtrlr()) : nullptr;
}

// Brings the preview source's scale and the document size bundle's target rectangle in line with
// the model and the visible region. It does nothing unless view, model, stack and source are all
// present.
void GXView::syncPreviewRegion() {
    VXCoreViewController* view = viewController();
    GXModel* m = mPaneCtrlr ? mPaneCtrlr->resizeModel() : nullptr;
    GXStackCtrlr* stack = stackCtrlr();
    MXCustomDataSource* source = m ? m->dataSource() : nullptr;
    if (!view || !m || !stack || !source) return;
    // The visible region in target pixels (the view gives image fractions).
    const QRectF roi = view->viewRegionRI();
    // The fractions are scaled by the target size: a region starting at 0.25 of a 4000 pixel width
    // starts at pixel 1000.
    const double targetW = m->targetPixelWidth();
    const double targetH = m->targetPixelHeight();
    const QRect viewRect(roundSP(roi.left() * targetW), roundSP(roi.top() * targetH),
                         roundSP(roi.width() * targetW), roundSP(roi.height() * targetH));
    const MXScene scene = m->scene();
    const MXScene& copy = source->sourceScene();
    // Rounds the two edges and subtracts, so the right edge lands on its own rounded position.
    // Edges at 10.4 and 20.6 give 10 and 21, a width of 11, where rounding the width 10.2 would
    // give 10. The scales are read at each call, so a call after setScaleX sees the new ones.
    auto dataSourceRect = [&source]() {
        const MXScene& s = source->sourceScene();
        const int32_t left = roundSP(s.left * source->scaleX());
        const int32_t top = roundSP(s.top * source->scaleY());
        return QRect(left, top, roundSP((s.left + s.width) * source->scaleX()) - left,
                     roundSP((s.top + s.height) * source->scaleY()) - top);
    };
    // One mismatch in scale, scene or rectangle is enough to go on. The scales are compared with a
    // tolerance because the remembered ones are stored as float.
    const bool current = std::fabs(mLastPreviewScaleX - scene.scaleX) < 0.0001 &&
                         std::fabs(mLastPreviewScaleY - scene.scaleY) < 0.0001 && scene == copy &&
                         dataSourceRect() == viewRect;
    if (!current) {
        mLastPreviewScaleX = float(scene.scaleX);
        mLastPreviewScaleY = float(scene.scaleY);
        source->setScaleX(mLastPreviewScaleX);
        source->setScaleY(mLastPreviewScaleY);
        // Computed again because the scales have just changed; the rectangle used in the
        // comparison above may be out of date.
        const QRect rect = dataSourceRect();
        GXStackBundleDocumentSize* ds = stack->documentSizeBundle();
        const VXRectF& stored = ds ? ds->targetRect() : VXRectF();
        const QRect storedRect(int(stored.x), int(stored.y), int(stored.width), int(stored.height));
        // An unchanged rectangle is not written again, which spares the gallery wrap cache and a
        // queued invalidation.
        if (ds && storedRect != rect) {
            ds->setTargetRect(
                VXRectF{float(rect.x()), float(rect.y()), float(rect.width()), float(rect.height())});
            if (GXStackBundleGalleryWrap* wrap = stack->galleryWrapBundle()) wrap->clearCache();
            ds->requestInvalidateQueued();
        }
        // The magnification again, so the views redraw the new region. Only
        // then: setting it reports a region change, which would restart the
        // pan pause and queue another refinement on every refresh.
        const double mag = view->magnification();
        view->setZoom(mag);
        // The second view gets the same magnification, so both views stay at one scale.
        if (mHost)
            if (VXCoreViewController* second = mHost->secondViewController()) second->setZoom(mag);
    }
}

// ---- Stack changes ---------------------------------------------------------------

void GXView::stackModelDidChange(const VXCoreStackChangeMsg& msg) {
    GXStackCtrlr* stack = stackCtrlr();
    for (const VXCoreStackChangeMsg::Change& change : msg.changes()) {
        VXCoreStackGroup* group = stack ? stack->groupWithClassID(change.groupClassID) : nullptr;
        // Null when the group or the node cannot be found; for an insertion addPaneForBundle then
        // does nothing.
        VXCoreStackBundle* bundle = group ? group->nodeWithUniqueID(change.uniqueID) : nullptr;
        VXResult err = kVXNoErr;
        switch (change.kind) {
        // Removal works from the ids alone, since the group may no longer hold the bundle. The
        // pane is found by the id of the bundle it is still bound to.
        case VXCoreStackChangeMsg::kChangeRemoved:
            err = removePaneForNode(change.groupClassID, change.uniqueID);
            break;
        case VXCoreStackChangeMsg::kChangeInserted:
            err = addPaneForBundle(change.groupClassID, bundle, group ? group->indexOfNode(bundle) : -1);
            break;
        case VXCoreStackChangeMsg::kChangeSettings:
            err = refreshPaneForNode(change.groupClassID, bundle);
            break;
        default:
            break;
        }
        // The first error is logged and ends the work: later changes in the message are not
        // applied and no pane is selected.
        if (err) {
            logged(err);
            return;
        }
    }
    if (GXSubView* current = currentSubView())
        if (current->paneCtrlr()->autoSelect) current->paneCtrlr()->ensureSelectedPane();
}

// Changes in groups other than the resize group are none of this view's business and count as
// success, not as an error. The same holds for removePaneForNode and refreshPaneForNode.
VXResult GXView::addPaneForBundle(const QString& groupId, VXCoreStackBundle* bundle, int32_t index) {
    if (groupId != QLatin1String(PCModel::kGroupResize)) return kVXNoErr;
    GXSubView* subView = subViewForGroup(groupId);
    if (!subView || !bundle) return kVXNoErr;
    return subView->insertPane(bundle, index, true);
}

VXResult GXView::removePaneForNode(const QString& groupId, const QString& uniqueId) {
    if (groupId != QLatin1String(PCModel::kGroupResize)) return kVXNoErr;
    GXSubView* subView = subViewForGroup(groupId);
    if (!subView) return kVXNoErr;
    VXCoreStackPaneCtrlr* panes = subView->paneCtrlr();
    for (int32_t i = 0; i < panes->paneCount(); ++i) {
        VXCoreStackPane* pane = panes->paneAtIndex(i);
        // Panes may be unbound, as GXSubView's are when kept after a clear, so the bundle is
        // tested before its id is read. Returning at once also ends the loop before the removal
        // can upset the index.
        if (pane && pane->bundle() && pane->bundle()->uniqueID() == uniqueId)
            return subView->removePane(pane->bundle());
    }
    return kVXNoErr;
}

VXResult GXView::refreshPaneForNode(const QString& groupId, VXCoreStackBundle* bundle) {
    if (groupId != QLatin1String(PCModel::kGroupResize)) return kVXNoErr;
    if (GXSubView* subView = subViewForGroup(groupId)) subView->refreshPane(bundle);
    return kVXNoErr;
}

// Without a main view nothing happens, not even the navigator's update. keepRegion skips
// syncPreviewRegion, and with it the setting of the zoom that method may do.
void GXView::updatePreview(bool needsDisplay, bool keepRegion, bool navigator) {
    VXCoreViewController* view = viewController();
    if (!view) return;
    feedPreview();
    view->setNeedsImage();
    if (needsDisplay) view->setNeedsDisplay(false);
    if (!keepRegion) syncPreviewRegion();
    if (navigator && mHost)
        if (VXCoreViewController* nav = mHost->navigatorViewController()) nav->setNeedsImage();
}

// ---- Zoom ------------------------------------------------------------------------

VXCoreViewController* GXView::viewController() const {
    // The controller's own view takes precedence; the host's view is used when the controller has
    // none. After detachController the result is null.
    if (mController)
        if (VXCoreViewController* view = mController->coreViewController()) return view;
    return mHost ? mHost->viewController() : nullptr;
}

TessolSmallBigSliderWidget* GXView::zoomSlider() const {
    return mHost ? mHost->smoothZoomSlider() : nullptr;
}

bool GXView::panPauseTimerActive() const {
    return mPanPauseTimer && mPanPauseTimer->isActive();
}

// Moves the lower end to a new fit percentage and keeps the upper end at 400. Signals are blocked
// because a value pushed along by the new range would otherwise come back as a zoom command.
void GXView::setSliderRange(int minimum) {
    TessolSmallBigSliderWidget* slider = zoomSlider();
    if (!slider) return;
    const bool blocked = slider->blockSignals(true);
    slider->setRange(minimum, kZoomSliderMaximum);
    slider->blockSignals(blocked);
}

// Runs a zoom action on the pan-and-zoom tool, making that tool current for the duration and then
// restoring the one that was in use. Returns false, without calling the action, when the tool is
// missing or the current tool does not support zooming.
template <class Zoom> bool GXView::throughPanZoomTool(Zoom zoom) {
    SXToolManager* tools = mToolCtrlr ? mToolCtrlr->toolManager() : nullptr;
    if (!tools || !mToolCtrlr->panZoomTool()) {
        VX_LOG_EVENT(kVXErrNoWorker);
        return false;
    }
    // The crop tool keeps its own magnification.
    if (KMFToolCtrlrBase* tool = tools->CurrentTool(); tool && !tool->SupportsZoom()) {
        QApplication::beep();
        return false;
    }
    const int32_t previous = mToolCtrlr->currentTool();
    if (previous != PCToolController::kToolPanZoom)
        mToolCtrlr->selectTool(PCToolController::kToolPanZoom, true);
    zoom(mToolCtrlr->panZoomTool());
    // The action must not leave this function early, for instance by an exception, or the user's
    // tool would stay switched.
    if (previous != PCToolController::kToolPanZoom) mToolCtrlr->selectTool(previous, true);
    return true;
}

// A magnification of 0 asks for fit; zoomSliderValueChanged and setPreviewZoomSlot both pass it
// with that meaning. Other values are factors, so 1 is 100 percent.
void GXView::setMagnification(float magnification) {
    throughPanZoomTool([magnification](SXPanZoomToolCtrlr* tool) { tool->zoomToMag(magnification); });
}

void GXView::onZoomSliderValueChanged(int value) {
    zoomSliderValueChanged(value);
}

void GXView::zoomSliderValueChanged(int value) {
    TessolSmallBigSliderWidget* slider = zoomSlider();
    VXCoreViewController* view = viewController();
    if (!slider || !view) return;
    const int clamped = std::clamp(value, slider->minimum(), slider->maximum());
    {
        // Writing the clamped value back would emit valueChanged and enter this method again,
        // hence the block.
        const bool blocked = slider->blockSignals(true);
        slider->setValue(clamped);
        slider->blockSignals(blocked);
    }
    // Compared in whole percent. With a fit of 0.336 the stop is 33: a value of 33 asks for fit,
    // while 34 asks for the fixed factor 0.34.
    const int fit = int(view->calcFitMag() * 100.0f);
    if (fit != slider->minimum()) setSliderRange(fit);
    // The fit stop itself means "fit", which follows later window resizes.
    setMagnification(value == fit ? 0.0f : float(clamped) / 100.0f);
}

void GXView::updateZoomSlider(float magnification) {
    TessolSmallBigSliderWidget* slider = zoomSlider();
    VXCoreViewController* view = viewController();
    if (!slider || !view) return;
    // A negative argument means "whatever the view shows now"; callers that only know something
    // changed need not work out the magnification.
    const float mag = magnification >= 0.0f ? magnification : view->effectiveMag();
    // The range comes before the value, or the slider would clamp the new value to the old limits.
    setSliderRange(int(view->calcFitMag() * 100.0f));
    const bool blocked = slider->blockSignals(true);
    slider->setValue(int(mag * 100.0f));
    slider->blockSignals(blocked);
    if (mToolCtrlr) mToolCtrlr->updatePanAndZoomBar();
    if (mHost) mHost->updateWindowTitle();
}

void GXView::onROIChangedRI(const QRectF&) {
    // Starting a running timer restarts it, so continuous panning keeps putting off
    // panningPausedSlot.
    if (mPanPauseTimer) mPanPauseTimer->start();
    updateZoomSlider();
}

void GXView::panningPausedSlot() {
    // The controller refines the progressive preview for the settled
    // region, queued so a pause never recurses into a redraw.
    if (auto* controller = dynamic_cast<QObject*>(mController))
        QMetaObject::invokeMethod(controller, "dsImageNeedsUpdateQueued", Qt::QueuedConnection);
}

// ---- Toolbar and host commands --------------------------------------------------

QWidget* GXView::widget() {
    // This is the main widget and not the container made by buildContainer.
    return mMainWidget;
}

// Ends the host's edit session with the apply code; cancelSlot takes the same path and differs
// only in the code it passes.
void GXView::applySlot() {
    if (!mHost) {
        VX_LOG_EVENT(kVXErrNoWorker);
        return;
    }
    mHost->endEditSession(kKMFEditSessionApply);
}

void GXView::cancelSlot() {
    if (!mHost) {
        VX_LOG_EVENT(kVXErrNoWorker);
        return;
    }
    mHost->endEditSession(kKMFEditSessionCancel);
}

void GXView::zoomFitSlot() {
    setPreviewZoomSlot(zoomCode("zFit"));
}

void GXView::zoomActualSizeSlot() {
    setPreviewZoomSlot(zoomCode("zAct"));
}

void GXView::setPreviewZoomSlot(VXPreviewZoomStop stop) {
    // Zero means fit, so "zFit" needs no branch, and an unknown code also ends up as fit.
    float mag = 0.0f;
    if (stop == zoomCode("z100") || stop == zoomCode("zAct"))
        mag = 1.0f;
    else if (stop == zoomCode("z50p"))
        mag = 0.5f;
    else if (stop == zoomCode("z25p"))
        mag = 0.25f;
    setMagnification(mag);
}

void GXView::zoomInSlot() {
    throughPanZoomTool([](SXPanZoomToolCtrlr* tool) { tool->zoomIn(); });
}

void GXView::zoomOutSlot() {
    throughPanZoomTool([](SXPanZoomToolCtrlr* tool) { tool->zoomOut(); });
}

// Flips the host's preview state and nothing else. onPreviewButtonSlot goes the other way: it
// reads that state and carries it to the button and the mask display.
void GXView::onPreviewToggle() {
    if (!mHost) {
        VX_LOG_EVENT(kVXErrNoWorker);
        return;
    }
    mHost->setPreviewEnabled(!mHost->isPreviewEnabled());
}

void GXView::onPreviewButtonSlot() {
    if (!mHost) {
        VX_LOG_EVENT(kVXErrNoWorker);
        return;
    }
    setPreviewEnabled(mHost->isPreviewEnabled(), true);
}

// Updates the button and turns the mask display off whether enabled is true or false. The clipping
// and focus peaking states are read from the view and passed back, so they stay as they are.
void GXView::setPreviewEnabled(bool enabled, bool flag) {
    if (!mHost) {
        VX_LOG_EVENT(kVXErrNoWorker);
        return;
    }
    mHost->setPreviewButtonState(enabled, flag);
    // No mask overlay in the resize module's preview.
    if (VXCoreViewController* view = viewController())
        view->setMaskDisplayFlags(false, view->clippingDisplay(), view->focusPeakingDisplay());
}

void GXView::onTogglePreviewCompareMode() {
    if (!mHost) {
        VX_LOG_EVENT(kVXErrNoWorker);
        return;
    }
    // Comparison is refused with a beep while the crop tool is current, and the display mode is
    // left alone.
    if (mToolCtrlr && mToolCtrlr->currentTool() == PCToolController::kToolCrop) {
        QApplication::beep();
        return;
    }
    // A mode other than single, whichever it is, returns to single; single goes to the horizontal
    // split.
    const bool single = mHost->displayMode() == kVXPreviewDisplayModeSingle;
    mHost->setDisplayMode(single ? kVXPreviewDisplayModeSplitH : kVXPreviewDisplayModeSingle, true);
}

void GXView::setBackground(const QColor& color) {
    if (!mHost) {
        VX_LOG_EVENT(kVXErrNoWorker);
        return;
    }
    mHost->setPreviewBackgroundColor(color);
}

// Without a host the empty colour is never applied: setBackground meets the missing host itself
// and logs the error. The three slots that follow work the same way.
void GXView::onBlackBackgroundSlot() {
    if (mHost)
        setBackground(mHost->blackBackgroundColor());
    else
        setBackground(QColor());
}
void GXView::onDarkGrayBackgroundSlot() {
    if (mHost)
        setBackground(mHost->darkBackgroundColor());
    else
        setBackground(QColor());
}
void GXView::onLightGrayBackgroundSlot() {
    if (mHost)
        setBackground(mHost->grayBackgroundColor());
    else
        setBackground(QColor());
}
void GXView::onWhiteBackgroundSlot() {
    if (mHost)
        setBackground(mHost->whiteBackgroundColor());
    else
        setBackground(QColor());
}

// This slot and selectPortraitTab log kVXErrNotSupported and leave the current tab selected.
void GXView::selectLocalAdjustmentsTab() {
    VX_LOG_EVENT(kVXErrNotSupported);
}

void GXView::selectPortraitTab() {
    VX_LOG_EVENT(kVXErrNotSupported);
}

// The stored setting decides the new state. The host, the setting and the sub-views all receive
// the same value, so they agree afterwards.
void GXView::onToggleSoloModeSlot() {
    SXSettings* settings = SXSettings::sharedInstance();
    const bool on = !settings->soloMode();
    if (mHost) mHost->setSoloPaneEnabled(on);
    settings->setSoloMode(on);
    setSoloPaneEnabled(on);
}

void GXView::debugCreateUndoDockWidget() {
    auto* window = qobject_cast<QMainWindow*>(mMainWidget.data());
    KMFUndoStack* undo = mController ? mController->undoStack() : nullptr;
    if (!window || !undo) {
        VX_LOG_EVENT(kVXErrNoWorker);
        return;
    }
    // A dock from an earlier call is removed first, so there is one at most.
    delete mUndoDock.data();
    auto* dock = new QDockWidget(tr("Undo History"), window);
    // The undo view is a child of the dock and is destroyed with it.
    dock->setWidget(new QUndoView(undo, dock));
    window->addDockWidget(Qt::RightDockWidgetArea, dock);
    mUndoDock = dock;
}

// ---- Keys, target pane and events --------------------------------------------

void GXView::onKeyPressedEvent(QKeyEvent* event) {
    // Only a plain J counts, and the clipping mask stays on while it is held. Repeats are dropped,
    // since the mask is already on.
    if (!event || event->key() != Qt::Key_J || event->modifiers() != Qt::NoModifier || event->isAutoRepeat())
        return;
    if (mHost) mHost->enableClippingMask(true);
}

void GXView::onKeyReleaseEvent(QKeyEvent* event) {
    // Holding a key can produce repeated releases as well as presses; letting them through would
    // switch the mask off with the key still down.
    if (!event || event->key() != Qt::Key_J || event->modifiers() != Qt::NoModifier || event->isAutoRepeat())
        return;
    if (mHost) mHost->enableClippingMask(false);
}

// Finds the bundle behind a pane of the current column and makes it the controller's target. In
// all other cases the target is set to null, which also happens when the pane has no bundle.
void GXView::makeTargetFromPane(TessolPaneBase* pane, bool fromCurrentPanes) {
    if (!mController) return;
    GXSubView* current = currentSubView();
    VXCoreStackBundle* target = nullptr;
    if (fromCurrentPanes && pane && current) {
        VXCoreStackPaneCtrlr* panes = current->paneCtrlr();
        for (int32_t i = 0; i < panes->paneCount() && !target; ++i) {
            VXCoreStackPane* candidate = panes->paneAtIndex(i);
            // The column reports its own pane type, so a stack pane is matched either as that
            // object itself or as its direct child.
            if (candidate && (candidate == pane || candidate->parentWidget() == pane))
                target = candidate->bundle();
        }
    }
    mController->setTargetBundle(target);
}

void GXView::onTargetPaneChanged(TessolPaneBase* pane) {
    GXSubView* current = currentSubView();
    // sender() is valid only while a signal is being delivered, so this slot must stay connected
    // to the column and not be called directly. A column that is not the current sub-view's clears
    // the target.
    makeTargetFromPane(pane, current && sender() == current->panes());
}

// Only observes: it returns false on every path, so the watched widgets still receive their
// events.
bool GXView::eventFilter(QObject* watched, QEvent* event) {
    if (!mEmitter) return false;
    if (watched == mMainWidget) {
        // A new window size changes the fit magnification, which is the slider's lower end.
        if (event->type() == QEvent::Resize) updateZoomSlider();
        return false;
    }
    GXSubView* current = currentSubView();
    if (event->type() == QEvent::Show) {
        if (current && watched == current->panes()) {
            TessolPanes* column = current->panes();
            TessolPaneBase* pane = column->selectedPane();
            // With nothing selected the first pane stands in, so showing a column that has panes
            // gives a target where that pane has a bundle.
            if (!pane && column->paneCount() > 0) pane = column->paneAt(0);
            emit mEmitter->selectPanAndZoomTool();
            makeTargetFromPane(pane, true);
        } else {
            // Showing a watched widget other than the current column clears the target.
            makeTargetFromPane(nullptr, false);
        }
    } else if (event->type() == QEvent::Hide) {
        // A hidden column must not leave its bundle as the target.
        makeTargetFromPane(nullptr, false);
    }
    return false;
}

void GXView::stackTabSelected(const QString& name) {
    if (gTabSelectionDepth.load() > 0) return;
    // The counter is shared by all instances, and the decrement at the end must be reached: a
    // return between the two would make later tab selections be ignored.
    ++gTabSelectionDepth;
    if (name == kResizeTab && mCurrentSubViewName != resizeModuleId() && mTabbedWidget)
        mTabbedWidget->selectTab(name);
    if (GXSubView* current = currentSubView()) current->paneCtrlr()->ensureSelectedPane();
    --gTabSelectionDepth;
}

#include "moc_gxview.cpp"
