/*
 * Shows one photo at a time in the browse detail view, moving from a quick picture to better
 * pixels. load tears the previous photo down, gives the new one a document with its tools, and
 * then shows a thumbnail, queues the cached preview or asks for a decode. The loader's callbacks
 * put results in the cache and queue commands, which dispatchCommands carries out on a timer.
 * activate and deactivate start and stop the loader, the command timer and the input connections.
 * The zoom state and the loaded level decide which kind of load a later refresh repeats.
 */
#include "brdetailviewcontroller.h"
#include "brutils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QGestureEvent>
#include <QLabel>
#include <QMutexLocker>

#include "brdetailviewcache.h"
#include "brdetailviewiterator.h"
#include "brdetailviewloadcmd.h"
#include "ibrcontroller.h"
#include "SXImageDataProvider.h"
#include "SXDoc.h"
#include "SXDocMgr.h"
#include "SXPanZoomToolCtrlr.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/moduleframework/KMFToolManager.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/browser/TessolTagWidgets.h"

namespace {

const char* const kDetailSource = "brdetailviewcontroller";

VXResult detailLogged(VXResult err, int line) {
    // Success and cancellation are not logged; the code is returned unchanged, so a call can be
    // logged and its result used in one expression.
    if (err && err != kVXErrCancelled) VXLogEvent(err, kDetailSource, line);
    return err;
}

// The platform's cloud sync: no such service runs here, so it is never
// active and nothing is paused.
class PlatformCloudSync : public IBRDetailViewCloudSync {
public:
    bool isActive() override {
        VXNimbrel* service = VXNimbrel::sharedInstance();
        return service && service->isInUse();
    }
    void setPaused(bool pauseWriting, bool pauseUploads) override {
        if (VXNimbrel* service = VXNimbrel::sharedInstance()) service->setPaused(pauseWriting, pauseUploads);
    }
};

PlatformCloudSync& platformCloudSync() {
    static PlatformCloudSync sync;
    return sync;
}

// The picture shown for a photo that cannot be shown: the widget library's
// resource when the build carries it, else one drawn like the grid's.

} // namespace

BRDetailViewController::BRDetailViewController(IBRController* browse, IBRDetailViewOwner* owner,
                                               KMFHost* host, VXPreviewSvc* previewSvc, QObject* parent)
    : QObject(parent), mHost(host), mBrowse(browse), mOwner(owner) {
    if (SXSettings* settings = SXSettings::sharedInstance()) mPreviewMode = settings->browsePreviewMode();
    // Both branches end with one reference owned here: a service passed in is referenced
    // explicitly, the shared one arrives with its reference taken. The destructor can then release
    // without knowing which it was.
    if (previewSvc) {
        previewSvc->AddRef();
        mPreviewSvc = previewSvc;
    } else {
        mPreviewSvc = VXPreviewSvc::sharedInstanceAddRef();
    }
    mCatalog = VXExploreService::sharedInstanceAddRef();
    mCache = BRDetailViewCache::sharedInstance();
    // sharedInstance hands out no reference of its own, so one is taken to match the Release in
    // the destructor.
    if (mCache) mCache->AddRef();

    mLoadCmd = new BRDetailViewLoadCmd();
    mLoadCmd->setBuilder(&BRDetailViewBuildStack);
    mLoader = new BRDetailViewLoader(mPreviewSvc);
    mLoader->setListener(this);
    // The loader gets a function and not a value, so a later setPreviewMode takes effect without
    // the loader being told.
    mLoader->setFastPreviewModeProvider([this] { return isFastPreviewMode(); });
    mPreflight = std::make_unique<BRDetailViewPreflightController>(this, mLoader);

    // Without a host, the view and the rating, like and colour widgets have to come from
    // useOwnViewWidgets.
    if (mHost) {
        mView = qobject_cast<VXCoreView*>(mHost->viewForViewIndex(kKMFViewDetail));
        mViewController = mHost->viewController();
        mNavController = mHost->navigatorViewController();
        mRatingWidget = mHost->ratingWidget();
        mLikeWidget = mHost->likeDislikeWidget();
        mColorButton = mHost->colorLabelButton();
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // These signals belong to an application subclass. Looking them up by name first avoids a
        // failed string-based connection, and its warning, under a plain application object.
        if (app->metaObject()->indexOfSignal("computerWillSleep()") >= 0)
            connect(app, SIGNAL(computerWillSleep()), this, SLOT(onComputerSleep()));
        if (app->metaObject()->indexOfSignal("computerDidWake()") >= 0)
            connect(app, SIGNAL(computerDidWake()), this, SLOT(onComputerWake()));
    }
    mReloadTimer.setObjectName(QStringLiteral("BRDetailViewController::mReloadTimer"));
    // Single shot and restarted by requestReload: a burst of requests, say at 0, 40 and 90 ms,
    // ends in one reload at 190 ms.
    mReloadTimer.setSingleShot(true);
    mReloadTimer.setInterval(100);
    connect(&mReloadTimer, &QTimer::timeout, this, &BRDetailViewController::onReload);
    mResizeViewportTimer.setObjectName(QStringLiteral("BRDetailViewController::mResizeViewportTimer"));
    mResizeViewportTimer.setSingleShot(true);
    // A window being dragged larger restarts this repeatedly, so new previews are asked for one
    // second after the last growth.
    mResizeViewportTimer.setInterval(1000);
    connect(&mResizeViewportTimer, &QTimer::timeout, this,
            &BRDetailViewController::onReloadPreviewsBecauseViewportChanged);
    mDocCtrlrReleaseTimer.setObjectName(QStringLiteral("BRDetailViewController::mDocCtrlrReleaseTimer"));
    // This timer and the command timer below repeat; their intervals are given when activate
    // starts them.
    connect(&mDocCtrlrReleaseTimer, &QTimer::timeout, this, &BRDetailViewController::releaseDocControllers);
    mCommandQueueTimer.setObjectName(QStringLiteral("BRDetailViewController::mCommandQueueTimer"));
    connect(&mCommandQueueTimer, &QTimer::timeout, this, &BRDetailViewController::dispatchCommands);

    mMessageLabel = new QLabel();
    mMessageLabel->setScaledContents(true);
    mMessageLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    mMessageLabel->setStyleSheet(QStringLiteral("font: 18pt;"));
    mMessageLabel->hide();
    mPlaceholder = BRUtils::createUnavailableImage();
    if (mView) mView->installEventFilter(this);
    // Started once the builder is set, so the thread never runs without it.
    mLoadCmd->start();
}

BRDetailViewController::~BRDetailViewController() {
    mDocCtrlrReleaseTimer.stop();
    if (QCoreApplication* app = QCoreApplication::instance()) disconnect(app, nullptr, this, nullptr);
    // Leaving the view still uses the loader, the cache and the host, so it comes before any of
    // them is given up.
    if (mActive) deactivate();
    unload(false);
    mMetadata.reset();
    // The preflight controller was given a pointer to the loader and has to go before it.
    mPreflight.reset();
    // With the listener gone first, a result arriving while the loader stops cannot call into an
    // object that is being destroyed.
    mLoader->setListener(nullptr);
    mLoader->stop();
    delete mLoader;
    delete mLoadCmd;
    // The services go after the loader and the load thread; the loader was built on the preview
    // service.
    if (mCache) mCache->Release();
    if (mPreviewSvc) mPreviewSvc->Release();
    if (mCatalog) mCatalog->Release();
    if (mPlaceholder) VXImageRelease(mPlaceholder);
    if (mDeviceProfile) VXColorProfileRelease(mDeviceProfile);
    if (!mMessageLayout) delete mMessageLabel; // the layout's widget owns it otherwise
    // Comes last, so stack controllers set aside during the steps above are released as well.
    releaseDocControllers();
}

void BRDetailViewController::setProgressMgr(TessolProgressMgr* progress) {
    mLoadCmd->setProgressMgr(progress);
}

void BRDetailViewController::setRequestDelay(int32_t ms) {
    mLoader->setRequestDelay(ms);
}

void BRDetailViewController::logTrace(const char* what, const QString& text) const {
    if (mLogLevel < 1) return;
    VXLogWithParams(kVXLogInfo, nullptr, 0, "BRDetailViewController(%s)::%s() %s", qPrintable(mViewName),
                    what, qPrintable(text));
}

void BRDetailViewController::readLoggingOption(const VXConfig* config, const QString& viewName) {
    mViewName = viewName;
    mLogLevel =
        config && config->valueInt(QStringLiteral("browse"), QStringLiteral("detail_view_logging"), 0) != 0
            ? 1
            : 0;
    mLoader->setName(viewName);
}

void BRDetailViewController::setDisplayProfileName(const QString& name) {
    // A name that could not be resolved is tried again on the next call even if it is unchanged,
    // since its profile may be readable by then. An empty name needs no profile and returns here.
    if (name == mDisplayProfileName && (mDeviceProfile || name.isEmpty())) return;
    const bool changed = name != mDisplayProfileName;
    mDisplayProfileName = name;
    if (mDeviceProfile) VXColorProfileRelease(mDeviceProfile);
    mDeviceProfile = nullptr;
    if (!name.isEmpty() &&
        VXColorProfileCreateDeviceNamed(name.toUtf8().constData(), &mDeviceProfile) != kVXNoErr) {
        mDeviceProfile = nullptr;
        // Because of those retries, the failure is logged once per name and not on each attempt.
        if (mUnresolvedDisplayProfile != name) {
            mUnresolvedDisplayProfile = name;
            VXLogWithParams(kVXLogError, kDetailSource, kVXErrColorProfile,
                            "BRDetailViewController::setDisplayProfileName() the display profile \"%s\" "
                            "cannot be read; photos are shown without conversion.",
                            qPrintable(name));
        }
    }
    // An unreadable profile is passed on as an empty name, so the loader is not asked to convert
    // to a display it cannot describe.
    mLoader->setDisplayProfileName(mDeviceProfile ? name : QString());
    if (!changed || !mActive || !mCurrentKey.isValid()) return;
    // The photo on screen was made for the other display: decode it again
    // for this one (a conversion from one display's profile to another's
    // would clip what the first cannot show); its picture stays until then.
    forgetCachedEntry(mCurrentKey);
    // The loaded level counts as well as the zoom: a photo shown fitted but already held at full
    // size is decoded at full size again, not reduced to a fit preview.
    if (mZoomState == kZoomActual || mLoadedLevel == kLevelFullSize)
        detailLogged(loadActualPixels(mCurrentKey), __LINE__);
    else
        detailLogged(loadFit(mCurrentKey, !isFastPreviewMode()), __LINE__);
}

// ---- Life cycle --------------------------------------------------------------

void BRDetailViewController::activate() {
    IBRDetailViewCloudSync* sync = mCloudSync ? mCloudSync : &platformCloudSync();
    if (sync->isActive()) {
        sync->setPaused(true, false);
        // Remembers that this view did the pausing; deactivate resumes the sync on that condition,
        // so a pause made elsewhere is left alone.
        mPausedCloudSync = true;
    }
    mLoader->start();
    // deactivate armed this timer. Coming back within its 15 seconds finds the cached documents
    // still there.
    if (mCache) mCache->cancelClearTimer();
    connectInputs();
    if (mView && mViewController) {
        mView->setController(mViewController);
        mView->setFocus();
    }
    mDocCtrlrReleaseTimer.start(mDocCtrlrReleaseInterval);
    mCommandQueueTimer.start(mCommandQueueInterval);
    mActive = true;
    mPhotoCount = 0;
    mPreflight->resetDirection();
    if (mHost) mHost->trackFeatureStart(QStringLiteral("kVXAnalyticsBrowseDetailViewSession"));
    // The size that later resizes are measured against; see onViewportResized.
    if (mView) mLastViewSize = mView->size();
    if (mViewController) mViewController->activate(false);
}

void BRDetailViewController::attachDocumentToView() {
    // Has to come first: selectDocumentTool enables the zoom tool according to mActive, which is
    // set in here.
    activate();
    if (!mDocument) return;
    // Back from a module that had the document: it shows in this view again.
    mDocument->setViewController(mViewController);
    reattachZoomTool();
    if (mZoomState == kZoomActual) selectDocumentTool(kKMFPreviewerToolPanZoom);
}

void BRDetailViewController::selectDocumentTool(uint32_t code) {
    KMFToolManager* tools = mDocument ? mDocument->toolManager() : nullptr;
    // A document gets its tool manager in load when there is a view; without one there is no tool
    // to choose.
    if (!tools) return;
    tools->SetCurrentTool(KMFPreviewerToolName(code), false);
    // The detail view's own state decides whether the zoom tool takes
    // input, not the pointer's place at the moment of the choice.
    if (mZoomTool) mZoomTool->SetEnabled(mActive && code == kKMFPreviewerToolPanZoom);
}

void BRDetailViewController::releaseDocument() {
    if (!mDocument) return;
    detachZoomTool();
    SXDoc* doc = mDocument;
    // The member is cleared before the closing starts, so whatever runs during it finds no current
    // document here.
    mDocument = nullptr;
    SXDocMgr* docs = SXDocMgr::instance();
    if (docs && docs->indexOfDoc(doc) >= 0) {
        // Adopted by the document manager: closed the way the user closes
        // a document, then the document that was the target is again.
        SXDoc* previous = docs->targetDocument();
        docs->setTargetDocument(doc, true);
        docs->closeCurrentDoc();
        // Closing may have removed the earlier target too, so it is restored if the manager still
        // lists it. A null one is restored as no target, and if it was this document there is
        // nothing to go back to.
        if (previous != doc && (!previous || docs->indexOfDoc(previous) >= 0))
            docs->setTargetDocument(previous, previous != nullptr);
    }
    // The view controller is kept for the next photo, so the outgoing document and its tools must
    // let go of it.
    if (KMFToolManager* tools = doc->toolManager()) tools->setViewController(nullptr);
    doc->setViewController(nullptr);
    // The creation reference from load is dropped on both paths, whether the manager had adopted
    // the document or not.
    doc->Release();
}

VXResult BRDetailViewController::activateViews() {
    if (mViewController) mViewController->activate(false);
    if (mNavController) mNavController->activate(false);
    return kVXNoErr;
}

void BRDetailViewController::connectInputs() {
    // Makes repeated calls harmless: two activations in a row would otherwise deliver every key
    // press twice.
    disconnectInputs();
    if (mViewController) {
        mInputConnections << connect(mViewController, &VXCoreViewController::keyPressEventSignal, this,
                                     &BRDetailViewController::onKeyPress);
        mInputConnections << connect(mViewController, &VXCoreViewController::keyReleaseEventSignal, this,
                                     &BRDetailViewController::onKeyRelease);
        // Queued, unlike the key and mouse connections, so the reaction to a pan or zoom runs from
        // the event loop and not inside the view controller's own change of region.
        mInputConnections << connect(
            mViewController, &VXCoreViewController::roiChangedRI, this,
            [this](const QRectF& r) {
                onROIChangedRI(VXRectF{float(r.x()), float(r.y()), float(r.width()), float(r.height())});
            },
            Qt::QueuedConnection);
        mInputConnections << connect(mViewController, &VXCoreViewController::mousePressEventSignal, this,
                                     &BRDetailViewController::onMousePress);
    }
    if (mRatingWidget)
        mInputConnections << connect(mRatingWidget, &TessolRatingWidget::ratingChanged, this,
                                     &BRDetailViewController::onRatingChanged);
    if (mLikeWidget)
        mInputConnections << connect(mLikeWidget, &TessolLikeDislikeWidget::likeDislikeStateChanged, this,
                                     &BRDetailViewController::onLikeDislikeStateChanged);
    if (mColorButton)
        mInputConnections << connect(mColorButton, &QAbstractButton::pressed, this,
                                     &BRDetailViewController::onColorButtonPressed);
}

void BRDetailViewController::disconnectInputs() {
    // Just the recorded connections are cut; the timers and the application's sleep and wake
    // signals stay connected while the view is inactive.
    for (const QMetaObject::Connection& c : std::as_const(mInputConnections))
        disconnect(c);
    mInputConnections.clear();
}

void BRDetailViewController::deactivate() {
    // Several paths lead here, such as leaveDetailView followed by a module switch. The second
    // call must not report the session twice or restart the cache's clear timer.
    if (!mActive) return;
    hideMessage();
    // Cleared before the rest, because dispatchCommands tests it ahead of each command and drops
    // the remainder of its batch once it is false.
    mActive = false;
    mLoader->stop();
    // The timer for deferred controller releases is left running, as controllers set aside earlier
    // still have to be freed while the view is inactive.
    mResizeViewportTimer.stop();
    mCommandQueueTimer.stop();
    {
        QMutexLocker lock(&mCommandMutex);
        // What is still queued refers to the session being left and must not run after the next
        // activate.
        mCommands.clear();
    }
    mReloadTimer.stop();
    detachZoomTool();
    disconnectInputs();
    if (mCache) mCache->startClearTimer();
    if (mHost) {
        mHost->trackFeatureStop(QStringLiteral("kVXAnalyticsBrowseDetailViewSession"));
        mHost->trackFeatureValue(QStringLiteral("kVXAnalyticsBrowseDetailViewPhotoCount"), int(mPhotoCount));
    }
    IBRDetailViewCloudSync* sync = mCloudSync ? mCloudSync : &platformCloudSync();
    if (mPausedCloudSync && sync->isActive()) {
        sync->setPaused(false, false);
        mPausedCloudSync = false;
    }
}

void BRDetailViewController::leaveDetailView() {
    // The picture is taken out of the views, but the document and the current key stay; unloading
    // them is a separate step.
    if (mViewController) mViewController->clearDataProvider();
    if (mNavController) mNavController->clearDataProvider();
    deactivate();
}

void BRDetailViewController::willSwitchModule(const KMFRunInfo& runInfo) {
    deactivate();
    const QString process = VXQtStringFromCF(kVXKMFPluginIDProcess);
    // Handing over keeps the current key and the zoom state too, and attachDocumentToView relies
    // on them when the user returns. A switch to any other module unloads the photo.
    if (runInfo.nextPluginID() == process && mDocument) {
        // The edit module takes the photo over: the document stays, without
        // this view's tool and view controller (the module brings its own).
        selectDocumentTool(kKMFPreviewerToolUnknown);
        detachZoomTool();
        mDocument->setViewController(nullptr);
        return;
    }
    unload(false);
}

VXResult BRDetailViewController::unload(bool resetView) {
    logTrace("unload", mCurrentKey.show());
    // The views let go of their data provider before the image provider, the document and the
    // stack controller are released, so they are not left drawing from something freed.
    if (mViewController) mViewController->setDataProvider(nullptr, resetView);
    if (mNavController) mNavController->setDataProvider(nullptr, resetView);
    releaseImageProvider();
    releaseDocument();
    releaseStackCtrlr();
    // With no valid key, previewReady still files a late result in the cache but no longer looks
    // for neighbours to prepare.
    mCurrentKey = VXExploreKey();
    // load must read the old zoom before it calls this, since the state is lost here.
    mZoomState = kZoomNone;
    mLoadedLevel = kLevelNone;
    mShowingPlainImage = true;
    mShownPreviewHasSettings = false;
    mShowingPlaceholder = false;
    mFullSizeLoaded = false;
    mDocBounds = VXSize{};
    mShownImage = VXSize{};
    mMetadata.reset();
    if (mPendingDoc) VXDocRelease(mPendingDoc);
    mPendingDoc = nullptr;
    return kVXNoErr;
}

void BRDetailViewController::releaseStackCtrlr() {
    if (mStackCtrlr) mStackCtrlr->Release();
    mStackCtrlr = nullptr;
}

void BRDetailViewController::releaseImageProvider() {
    if (mImageProvider) mImageProvider->Release();
    mImageProvider = nullptr;
}

void BRDetailViewController::releaseDocControllers() {
    // Runs from the repeating timer and once more from the destructor. The list is emptied under
    // the same lock, so no controller is released twice.
    QMutexLocker lock(&mDeferredReleaseMutex);
    for (VXCoreStackDocCtrlr* ctrlr : std::as_const(mDeferredRelease))
        if (ctrlr) ctrlr->Release();
    mDeferredRelease.clear();
}

void BRDetailViewController::showMessage(const QString& text) {
    // The view the photo is drawn in: the host's, else the one its view
    // controller draws into.
    QWidget* view = mView ? static_cast<QWidget*>(mView)
                          : (mViewController ? static_cast<QWidget*>(mViewController->view()) : nullptr);
    // The layout is made once, and not at all in a view that already has one. Setting it makes the
    // view the label's parent and owner, which is why the destructor checks mMessageLayout before
    // deleting the label.
    if (!mMessageLayout && view && !view->layout()) {
        mMessageLayout = new QHBoxLayout();
        mMessageLayout->addWidget(mMessageLabel, 0, Qt::AlignCenter);
        view->setLayout(mMessageLayout);
    }
    // Never as a window of its own in a corner of the screen.
    if (!mMessageLayout) return;
    mMessageLabel->setWordWrap(true);
    mMessageLabel->show();
    mMessageLabel->setText(text);
    mMessageLabel->update();
}

void BRDetailViewController::hideMessage() {
    mMessageLabel->hide();
}

VXResult BRDetailViewController::pathForKey(const VXExploreKey& key, VXQtPath* path) const {
    if (!mCatalog) return kVXErrNullObject;
    return mCatalog->pathForKey(key, path);
}

// ---- load ------------------------------------------------------------------------

VXResult BRDetailViewController::load(const VXExploreKey& key, bool force, bool resetView) {
    if (!key.isValid()) {
        // The hint is for the secondary window; otherwise an empty selection just clears the view.
        // unload is asked to reset the view here, whereas a change of photo passes false.
        if (mHost && mHost->isSecondaryWindowVisible())
            showMessage(QCoreApplication::translate("BRDetailViewController", "No Photo Selected"));
        return detailLogged(unload(true), __LINE__);
    }
    hideMessage();
    if (mCache) mCache->cancelClearTimer();
    // Counted ahead of the early return but on a change of key, so a forced reload of the same
    // photo does not raise the number reported by deactivate.
    if (key != mCurrentKey) ++mPhotoCount;
    if (key == mCurrentKey && !force) return kVXNoErr;

    VXQtPath path;
    // Looked up before anything is torn down: a photo without a path leaves the one on screen in
    // place.
    if (VXResult err = pathForKey(key, &path)) return detailLogged(err, __LINE__);
    logTrace("load",
             QStringLiteral("key %1 force %2 file %3").arg(key.show()).arg(force).arg(path.filename()));

    const int32_t oldZoom = mZoomState;
    // Needs both the old and the new key, so it has to run before unload clears the old one.
    mPreflight->updateDirection(mCurrentKey, key);
    if (VXResult err = unload(false)) return detailLogged(err, __LINE__);

    mCurrentKey = key;
    // The photo's document: its tool manager runs the view's tools (the
    // pan/zoom tool, the wheel, the space-bar pan) while it is shown.
    mDocument = new SXDoc();
    mDocument->setViewController(mViewController);
    if (mView) mDocument->createToolManager(mView);
    // During a slideshow the document gets no pan and zoom tool.
    if (!(mSlideshow && mSlideshow->isSlideshowRunning())) reattachZoomTool();

    if (VXResult err = readMetadata(key)) return detailLogged(err, __LINE__);

    VXResult first = kVXNoErr;
    // The steps below are independent, so a failure does not stop the later ones. Each error is
    // logged with its own line, the first one becomes the result, and a cancellation counts as
    // neither.
    auto keep = [&first](VXResult err, int line) {
        if (err && err != kVXErrCancelled) {
            VXLogEvent(err, kDetailSource, line);
            if (!first) first = err;
        }
    };
    bool fullSize = false;
    const bool cached = mCache && mCache->isFullSize(key, fullSize) && mCache->contains(key);
    if (cached) {
        if (fullSize) {
            // Set before the picture is actually shown. A viewport reload and a queued thumbnail
            // both test this level, so neither puts a smaller picture in the way of the cached
            // full-size one.
            mLoadedLevel = kLevelFullSize;
            queueCommand(BRDetailViewCommand::kLoadPreview, key, false, false);
        } else {
            logTrace("load", QStringLiteral(")::load() cached doc present"));
            bool shown = false;
            keep(loadThumbnail(key, true, resetView, &shown), __LINE__);
            if (!shown && isCurrent(key)) {
                // The embedded picture is a stopgap while the preview is on its way, so its
                // failure is logged but not returned.
                if (VXResult err = fetchAndShowExif(key, path, resetView)) detailLogged(err, __LINE__);
            }
            // A level above the rendered preview means something better is already up, and the
            // cached preview would be a step back.
            if (mLoadedLevel <= kLevelRendered)
                queueCommand(BRDetailViewCommand::kLoadPreview, key, false, false);
        }
        return first;
    }
    // The previous photo was viewed at 100 %, so this one opens the same way and the thumbnail and
    // fit stages are skipped.
    if (oldZoom == kZoomActual) {
        logTrace("load", QStringLiteral(")::load() need to load 100%."));
        keep(loadActualPixels(key), __LINE__);
        return first;
    }
    logTrace("load", QStringLiteral(")::load() need to load fit"));
    bool shown = false;
    keep(loadThumbnail(key, true, resetView, &shown), __LINE__);
    if (!shown && !mShowingPlaceholder) {
        if (VXResult err = fetchAndShowExif(key, path, resetView)) detailLogged(err, __LINE__);
    }
    if (mShowingPlaceholder) return first; // a listed bad file: nothing to decode
    const VXResult fit = loadFit(key, !isFastPreviewMode());
    keep(fit, __LINE__);
    // Neighbours are requested after the shown photo, and not at all if its own request failed.
    if (!fit) mPreflight->preflightInDirection();
    return first;
}

void BRDetailViewController::startPreflight() {
    mPreflight->preflightAround();
}

VXResult BRDetailViewController::requestReload() {
    // Starting a running timer restarts it, so the reload waits until the requests pause.
    mReloadTimer.start();
    return kVXNoErr;
}

void BRDetailViewController::forgetCachedEntry(const VXExploreKey& key) {
    if (mCache) mCache->remove(key);
    // The flag describes the entry just removed. onReload reads it to choose between a new
    // rendering and a rebuild from the cached document.
    if (key == mCurrentKey) mShownPreviewHasSettings = false;
}

void BRDetailViewController::setPreviewMode(int32_t mode) {
    const int32_t old = mPreviewMode;
    mPreviewMode = mode;
    // Mode 1 is the fast mode, so just the step from 1 to 2 makes the cached previews too poor.
    // Going from 2 to 1 stores the mode and keeps them.
    if (!(old == 1 && mode == 2)) return;
    // Entries marked not releasable survive this.
    if (mCache) mCache->reduce();
    if (mActive && mCurrentKey.isValid()) {
        // The photo on screen is asked for ahead of its neighbours.
        detailLogged(loadFit(mCurrentKey, true), __LINE__);
        startPreflight();
    }
}

void BRDetailViewController::refreshMetadata() {
    if (mCurrentKey.isValid()) detailLogged(readMetadata(mCurrentKey), __LINE__);
}

QSize BRDetailViewController::maxViewSize() const {
    const VXSize s = maxViewSizePixels();
    return QSize(s.width, s.height);
}

VXSize BRDetailViewController::maxViewSizePixels() const {
    // An empty size makes hasEnoughCachedPreviewFor accept any cached preview, as each is at least
    // 0 wide.
    if (!mViewController) return VXSize{};
    return VXSizeFToVXSize(mViewController->calcMaxViewSize());
}

bool BRDetailViewController::hasEnoughCachedPreviewFor(const VXExploreKey& key) const {
    if (!mCache) return false;
    VXDocRef doc = nullptr;
    bool settings = false;
    int32_t serial = 0, kind = 0;
    bool profile = false;
    VXCoreStackDocCtrlr* ctrlr = nullptr;
    mCache->lookupEntry(key, doc, settings, serial, ctrlr, kind, profile);
    // A stack controller suffices whatever the size of the preview beneath it.
    bool enough = ctrlr != nullptr;
    if (!enough && doc) {
        const VXSize view = maxViewSizePixels();
        // One side is enough, since a fitted photo touches the view on one side: for a 1600 x 1000
        // view, 1500 x 1000 passes and 1200 x 800 does not.
        if (VXImageRef preview = VXDocGetBestPreview(doc))
            enough = VXImageGetWidth(preview) >= view.width || VXImageGetHeight(preview) >= view.height;
    }
    // lookupEntry took both references for this call, so they are given back whichever way the
    // answer went.
    if (ctrlr) ctrlr->Release();
    if (doc) VXDocRelease(doc);
    return enough;
}

int32_t BRDetailViewController::cachedEntryType(const VXExploreKey& key) const {
    int32_t kind = 0;
    if (!mCache || !mCache->previewKind(key, kind)) return 0;
    // 0 means not cached and 1 cached but too small. Otherwise the kind is returned, raised to at
    // least 2: a big enough entry of kind 0 gives 2, while kind 5 gives 5, or 1 if its preview is
    // too small.
    return hasEnoughCachedPreviewFor(key) ? std::max(kind, 2) : 1;
}

bool BRDetailViewController::isFastPreviewMode() const {
    SXSettings* settings = SXSettings::sharedInstance();
    const bool visible = settings ? settings->browsePreviewModeVisible() : true;
    // A stored fast mode has no effect while the settings hide the choice. Without a settings
    // object the choice counts as visible.
    return visible && mPreviewMode == 1;
}

VXResult BRDetailViewController::photoSize(const VXExploreKey& key, QSize* outSize) const {
    if (!outSize) return kVXErrBadArgument;
    *outSize = QSize();
    VXExploreMetadataProperties properties;
    // The output already holds an invalid size here, so a caller that ignores the error does not
    // read an old value.
    if (VXResult err = copyMetadataProperties(key, &properties)) return err;
    *outSize = QSize(properties.width, properties.height);
    return kVXNoErr;
}

BRDetailViewIterator* BRDetailViewController::photoIterator() const {
    return mBrowse ? mBrowse->detailViewIterator() : nullptr;
}

void BRDetailViewController::useOwnViewWidgets(VXCoreView* view, VXCoreViewController* viewController,
                                               TessolRatingWidget* rating, TessolLikeDislikeWidget* like,
                                               TessolColorButton* colorButton) {
    // The filter is taken off before the pointer changes, as the old view could not be reached
    // afterwards. Signals of the new widgets are connected by the next activate.
    if (mView) mView->removeEventFilter(this);
    mView = view;
    mViewController = viewController;
    mNavController = nullptr;
    mRatingWidget = rating;
    mLikeWidget = like;
    mColorButton = colorButton;
    if (mView) mView->installEventFilter(this);
}

VXExploreKey BRDetailViewController::nextKeyAfter(const VXExploreKey& key) const {
    BRDetailViewIterator* it = photoIterator();
    if (!it) return VXExploreKey();
    // An invalid key means starting from the photo on screen.
    return it->nextKeyAfter(key.isValid() ? key : mCurrentKey);
}

VXExploreKey BRDetailViewController::previousKeyBefore(const VXExploreKey& key) const {
    BRDetailViewIterator* it = photoIterator();
    if (!it) return VXExploreKey();
    return it->previousKeyBefore(key.isValid() ? key : mCurrentKey);
}

QString BRDetailViewController::titleWithPhotoName() const {
    BRDetailViewIterator* it = photoIterator();
    if (!it || !mCatalog) return QString();
    // The name comes from the iterator's position and not from mCurrentKey, so the title follows
    // the selection.
    const VXExploreKey key = it->currentKey();
    if (!key.isValid()) return QString();
    VXQtPath path;
    if (mCatalog->pathForKey(key, &path)) return QString();
    return path.filename() + zoomTitle();
}

VXResult BRDetailViewController::cacheExternalPreview(const VXExploreKey& key, VXImageRef image,
                                                      VXColorProfileRef profile, bool settingsApplied,
                                                      int32_t serial, const VXSize& bounds) {
    if (!mCache || !image) return kVXNoErr;
    // Previews arrive for other photos too; taking those in would push out entries the views are
    // using.
    if (!mCache->contains(key) && key != mCurrentKey) return kVXNoErr;
    mCache->cancelClearTimer();
    // The sides are raised to at least 1, so empty bounds still give a 1 x 1 document to carry the
    // preview.
    VXDocRef doc = VXDocCreateWithParams({0, 0, std::max(1, bounds.width), std::max(1, bounds.height)},
                                         kVXImageModeRGB, 8, 3, 1, 72, 72);
    if (!doc) return detailLogged(kVXErrNoMemory, __LINE__);
    if (profile) VXDocSetColorProfile(doc, profile);
    VXDocSetThumbnail(doc, image);
    // Filed under the photo it shows: another photo's entry must never take
    // the shown photo's place.
    mCache->insert(key, doc, settingsApplied, kDownsizedComposite, serial, nullptr, false, false);
    // The cache took its own retain in insert, so the creation reference ends here.
    VXDocRelease(doc);
    return kVXNoErr;
}

void BRDetailViewController::onComputerSleep() {
    if (mViewController) mViewController->onComputerSleep();
    if (mNavController) mNavController->onComputerSleep();
}

void BRDetailViewController::onComputerWake() {
    if (mViewController) mViewController->onComputerWake();
    if (mNavController) mNavController->onComputerWake();
}

// ---- The command queue ----------------------------------------------------------

void BRDetailViewController::queueCommand(int32_t type, const VXExploreKey& key, bool thumbnail,
                                          bool ignoreCachedCtrlr) {
    QMutexLocker lock(&mCommandMutex);
    mCommands.append(BRDetailViewCommand{type, key, thumbnail, ignoreCachedCtrlr});
}

void BRDetailViewController::queueCommandFront(const BRDetailViewCommand& command) {
    QMutexLocker lock(&mCommandMutex);
    mCommands.prepend(command);
}

int32_t BRDetailViewController::queuedCommandCount() const {
    QMutexLocker lock(&mCommandMutex);
    return mCommands.size();
}

QList<BRDetailViewCommand> BRDetailViewController::queuedCommands() const {
    QMutexLocker lock(&mCommandMutex);
    return mCommands;
}

void BRDetailViewController::dispatchCommands() {
    // Read once per batch, so a slideshow effect holds back either all of its preview loads or
    // none.
    const bool mayLoad = !mSlideshow || mSlideshow->canLoadPreview();
    QList<BRDetailViewCommand> batch;
    {
        QMutexLocker lock(&mCommandMutex);
        // The batch is taken out and the mutex released because the handlers queue commands
        // themselves and would block on it. What they add waits for the next timer tick.
        batch.swap(mCommands);
    }
    QList<BRDetailViewCommand> held; // back to the front, in order
    for (int i = 0; i < batch.size(); ++i) {
        if (!mActive) break; // the rest of the batch is dropped
        const BRDetailViewCommand& command = batch.at(i);
        switch (command.type) {
        case BRDetailViewCommand::kShowUnavailable:
            showImageUnavailable();
            break;
        case BRDetailViewCommand::kLoadPreview:
            if (mayLoad) {
                const VXResult err = onLoadPreview(command.key, command.ignoreCachedCtrlr);
                // A busy previewer is tried again on the next tick, behind whatever was queued
                // meanwhile; looping here would block the GUI thread.
                if (err == kBusy)
                    queueCommand(command.type, command.key, command.thumbnail, command.ignoreCachedCtrlr);
            } else {
                VXLogWithParams(kVXLogInfo, nullptr, 0,
                                "BRDetailViewController::dispatchCommands() do not load previews. Slideshow "
                                "running effects");
                // Unlike a busy load, a held one keeps its place at the head of the queue.
                held.append(command);
            }
            break;
        case BRDetailViewCommand::kLoadThumbnail:
            // A better picture may have arrived since this was queued, and a thumbnail must not
            // replace it.
            if (isCurrent(command.key) && mLoadedLevel == kLevelThumbnail)
                detailLogged(loadThumbnail(command.key, command.thumbnail, false, nullptr), __LINE__);
            break;
        case BRDetailViewCommand::kPrepare:
            onPreparePreviewForGPU(command.key);
            break;
        default:
            break;
        }
    }
    // Prepending reverses the order, so the list is walked from its end: for A, B first B and then
    // A is put in front, giving A, B and then the newer commands.
    for (int i = held.size() - 1; i >= 0; --i)
        queueCommandFront(held.at(i));
}

VXResult BRDetailViewController::onLoadPreview(const VXExploreKey& key, bool ignoreCachedCtrlr) {
    logTrace("onLoadPreview", key.show());
    QElapsedTimer timer;
    timer.start();
    const VXResult err = loadCachedEntryIntoPreviewer(key, ignoreCachedCtrlr);
    // Busy is not logged, because dispatchCommands queues the command again and it could repeat at
    // every tick.
    if (err && err != kVXErrCancelled && err != kBusy) VXLogEvent(err, kDetailSource, __LINE__);
    logTrace("onLoadPreview", QStringLiteral("%1 %2 ms").arg(key.show()).arg(timer.elapsed()));
    return err;
}

// ---- Loader callbacks (GUI thread) ------------------------------------------------

void BRDetailViewController::previewError(const VXExploreKey& key) {
    // A failed neighbour is ignored here; the placeholder is meant for the photo on screen and is
    // shown by the next dispatch.
    if (isCurrent(key)) queueCommand(BRDetailViewCommand::kShowUnavailable, key, false, true);
}

void BRDetailViewController::previewUnsupported(const VXExploreKey& key) {
    if (isCurrent(key)) queueCommand(BRDetailViewCommand::kShowUnavailable, key, false, true);
}

void BRDetailViewController::thumbnailReady(const VXExploreKey& key, const BRDetailViewLoadedPreview& job) {
    // Filed before asking whether the photo is still shown: a result for one already left saves a
    // load when the user returns.
    cacheJob(job);
    if (isCurrent(key) && mLoadedLevel == kLevelThumbnail)
        queueCommand(BRDetailViewCommand::kLoadThumbnail, key, true, false);
}

void BRDetailViewController::previewReady(const VXExploreKey& key, const BRDetailViewLoadedPreview& job) {
    const bool cached = cacheJob(job);
    if (isCurrent(key)) {
        logTrace("previewReady", QStringLiteral(")::previewReady() Results are current, load the preview."));
        // The load command reads its picture from the cache, so without an entry there is nothing
        // for it to show.
        if (!cached) return;
        queueCommand(BRDetailViewCommand::kLoadPreview, key, false, false);
        return;
    }
    if (!mCurrentKey.isValid()) return;
    // A result for a photo no longer next to the shown one stays in the cache without further
    // work.
    if (key == nextKeyAfter(mCurrentKey) || key == previousKeyBefore(mCurrentKey)) {
        logTrace("previewReady",
                 QStringLiteral(")::previewReady() Results are future, prepare on background thread."));
        // Just raw photos are prepared in advance; other neighbours wait in the cache until they
        // are loaded.
        if (isRawPhoto(key)) queueCommand(BRDetailViewCommand::kPrepare, key, false, false);
    }
}

// ---- Reloads -----------------------------------------------------------------------

void BRDetailViewController::onReload() {
    if (TessolProgressMgr::sharedInstance()->progressRunning()) {
        // Puts the reload off by another 100 ms, as often as needed, until the running operation
        // has ended.
        mReloadTimer.start();
        return;
    }
    if (!mCurrentKey.isValid()) return;
    logTrace("onReload", QStringLiteral(")::onReload()"));
    // Settings already burned into the pixels cannot be changed afterwards, and without a stack
    // controller there is nothing to update, so both cases need a new rendering. Otherwise the
    // controller is rebuilt from the cached document, with the cached controller ignored because
    // it carries the old settings.
    if (mShownPreviewHasSettings || !mStackCtrlr) {
        if (mZoomState == kZoomActual)
            detailLogged(loadActualPixels(mCurrentKey), __LINE__);
        else
            detailLogged(loadFit(mCurrentKey, !isFastPreviewMode()), __LINE__);
        if (mCache) mCache->remove(mCurrentKey);
        mShownPreviewHasSettings = false;
    } else {
        queueCommand(BRDetailViewCommand::kLoadPreview, mCurrentKey, false, true);
    }
}

bool BRDetailViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mView && event->type() == QEvent::Resize) onViewportResized();
    // The resize is observed, not consumed, so the view still handles it.
    return QObject::eventFilter(watched, event);
}

void BRDetailViewController::onViewportResized() {
    if (!mActive || !mView) return;
    const QSize size = mView->size();
    // Growth on one side is enough, while shrinking needs no new pixels. From 1200 x 800, a change
    // to 1200 x 900 starts the timer and one to 1000 x 700 does not. The stored size stays at 1200
    // x 800 in the second case, so growing back to it asks for nothing either.
    if (size.width() > mLastViewSize.width() || size.height() > mLastViewSize.height())
        mResizeViewportTimer.start();
}

void BRDetailViewController::onReloadPreviewsBecauseViewportChanged() {
    if (!mActive) return;
    logTrace("onReloadPreviewsBecauseViewportChanged",
             QStringLiteral(")::onReloadPreviewsBecauseViewportChanged() need to reload."));
    // Full-size pixels serve a view of any size, so that level is not loaded again.
    if (mCurrentKey.isValid() && mLoadedLevel != kLevelFullSize)
        detailLogged(loadFit(mCurrentKey, !isFastPreviewMode()), __LINE__);
    // Becomes the new measure for growth even when nothing was loaded.
    if (mView) mLastViewSize = mView->size();
}

#include "moc_brdetailviewcontroller.cpp"
