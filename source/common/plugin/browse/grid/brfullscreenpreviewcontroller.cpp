/*
 * Moves the photo preview into a full-screen window and back, and plays a slide show on it with a
 * cross dissolve between photos. A timer tick either picks the next slide or takes the dissolve
 * one step on: it asks the view for a repaint, and the layer's callback then mixes the displayed
 * frame with the incoming photo. Images come in through onNewPreviewLoaded() and are matched by
 * key to the previous or the current slide. The transition state runs from idle to waiting to run,
 * running, waiting to clean up and back to idle. mMutex covers the state, mix and slides that
 * these paths share.
 */
#include "brfullscreenpreviewcontroller.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QTimer>

#include "SXImageDataProvider.h"
#include "brfullscreenpreview.h"
#include "sxsettings.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewLayer.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/framework/VXQtLog.h"

namespace {

// The controller's trace channel: silent (level 0) unless raised.
VXQtLog::LogParams& traceChannel() {
    // Built once, on the first call. C++ guards the initialisation of a local static against
    // concurrent first calls, which counts here because the overlay callback traces as well.
    static VXQtLog::LogParams channel = [] {
        VXQtLog::LogParams c;
        c.level = 0;
        c.name = QStringLiteral("BRFullscreenPreviewController");
        c.formatter = [](const VXQtLog::LogParams& p) { return p.name; };
        // A message passes when its level is positive and not above the channel's. At channel
        // level 0 a level 1 message fails 0 >= 1 and is dropped; at channel level 1 it is logged.
        c.levelFilter = [](int level, const VXQtLog::LogParams& p) { return level > 0 && p.level >= level; };
        return c;
    }();
    return channel;
}

// The caller builds the text before the filter is asked, so the arguments are evaluated even while
// the channel is silent and must be valid to read at that point.
void trace(const QString& text) {
    VXQtLog::LogParams& c = traceChannel();
    if (c.levelFilter(1, c)) VXQtLog::logAtLevel(1, c, text);
}

QString keyText(const VXExploreKey& key) {
    return key.isValid() ? key.value() : QStringLiteral("<none>");
}

// Where a widget stands in its parent's layout (-1 when it has none).
int layoutIndex(QWidget* widget) {
    QWidget* parent = widget ? widget->parentWidget() : nullptr;
    QLayout* layout = parent ? parent->layout() : nullptr;
    return layout ? layout->indexOf(widget) : -1;
}

// Puts a widget back into a parent and its layout, at its old place when
// the layout is a box layout.
void putBack(QWidget* widget, QWidget* parent, int index, const QRect& geometry) {
    if (!widget) return;
    // QWidget::setParent() hides the widget, so whoever calls this has to show it again where it
    // should be visible. With a null parent the widget becomes a window of its own.
    widget->setParent(parent);
    if (QLayout* layout = parent ? parent->layout() : nullptr) {
        auto* box = qobject_cast<QBoxLayout*>(layout);
        // The index dates from before the widget left. With three items and the widget at 1, two
        // remain, and inserting at 1 puts it between them again. An index equal to count()
        // appends; -1, or an index past the end because items went meanwhile, goes to addWidget().
        if (box && index >= 0 && index <= box->count())
            box->insertWidget(index, widget);
        else
            layout->addWidget(widget);
    }
    // This decides the place when the parent has no layout; a layout sets its own geometry the
    // next time it is activated.
    widget->setGeometry(geometry);
}

} // namespace

// =====================================================================================
// Construction
// =====================================================================================

BRFullscreenPreviewController* BRFullscreenPreviewController::sharedInstance() {
    // Created on the first call and held by a plain pointer, so the end of the program does not
    // run its destructor.
    static auto* instance = new BRFullscreenPreviewController();
    return instance;
}

BRFullscreenPreviewController::BRFullscreenPreviewController() {
    // The controller owns the layer and deletes it in its destructor; a view controller only holds
    // it between addToolLayer() and removeToolLayer(). That ownership is also why the callback
    // below may capture a bare this.
    mCrossDissolveLayer = new VXCoreViewLayer();
    mCrossDissolveLayer->setObjectName(QString::fromLatin1(kCrossDissolveLayerName));
    mCrossDissolveLayer->setUpdateOverlayImageCB(
        [this](const QImage& displayed) { updateOverlayImage(displayed); });
    mPositioningFilter = new VXCoreFilterAffineTransform();
    mPositioningFilter->setWrapMode(kVXCoreFilterWrapClampToBorder);
    // The background colour is read at the slide show's start; until then
    // the border is black.
    mPositioningFilter->setBorderColor(float(mBackgroundColor.redF()), float(mBackgroundColor.greenF()),
                                       float(mBackgroundColor.blueF()), 1.0f);
}

// The slide show ends first because its cleanup still uses the layer, and the window goes next so
// that it hands its widgets back. Only then are the layer, the filter reference and the slide
// images given up.
BRFullscreenPreviewController::~BRFullscreenPreviewController() {
    cleanupSlideshow();
    if (mWindow) stopFullScreenPreviewBrowse();
    delete mCrossDissolveLayer;
    VXCoreRelease(mPositioningFilter);
    for (BRFullscreenPreviewSlide* slide : {&mInitialSlide, &mCurrentSlide, &mPreviousSlide})
        setSlideImage(*slide, nullptr);
}

// Replaces the whole set of callbacks at once, so one left empty in the argument becomes unset
// here even if it was set before.
void BRFullscreenPreviewController::setNeighbours(const BRFullscreenPreviewNeighbours& neighbours) {
    mN = neighbours;
}

// An injected clock takes precedence over the system time. Slide timing, the wait limit and the
// step times all read this one, so they agree with each other.
int64_t BRFullscreenPreviewController::now() const {
    return mN.nowMs ? mN.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

VXCoreViewController* BRFullscreenPreviewController::detailViewController() const {
    return mDetailView ? mDetailView->coreViewController() : nullptr;
}

// Each slide holds its own reference to its image. Retaining the new image before releasing the
// old one matters when both are the same: releasing first could drop the last reference to the
// image about to be stored. Null empties the slide.
void BRFullscreenPreviewController::setSlideImage(BRFullscreenPreviewSlide& slide, VXCoreImage* image) {
    VXCoreRetain(image);
    VXCoreRelease(slide.image);
    slide.image = image;
}

// =====================================================================================
// Full-screen preview
// =====================================================================================

void BRFullscreenPreviewController::toggleFullScreenPreview() {
    if (mWindow)
        stopFullScreenPreviewBrowse();
    else
        startFullScreenPreview();
}

// Goes by mBrowseFlag as the last startFullScreenPreview() left it. Outside the browse module the
// answer is yes; inside it, either the host has handed photos over or the selection must hold a
// key.
bool BRFullscreenPreviewController::canShowFullScreenPreview() const {
    if (mBrowseFlag && !hasBrowse()) return false;
    if ((mN.hostHandedPhotosOver && mN.hostHandedPhotosOver()) || !mBrowseFlag) return true;
    return mN.selectionHasKey && mN.selectionHasKey();
}

// Ends what still runs, resets the fields, tests whether the preview may be shown, notes where the
// widgets stand and only then moves them. The refusals come before the first move, so a start that
// is turned down leaves the widgets in the main window.
void BRFullscreenPreviewController::startFullScreenPreview() {
    // A slide show that runs without the window ends here rather than
    // leave its timer moving the detail view with nobody to stop it.
    if (mRunning) {
        if (mDetailView) mDetailView->attachPanZoomTool();
        cleanupSlideshow();
    }
    mBrowseFlag = false;
    mRunning = false;
    mPaused = false;
    setSlideshowRunningTransitionEffectState(kIdle);
    // A window left from before gives its widgets back before it goes.
    if (mWindow) restoreWidgets();
    mPreviewWidget = nullptr;
    mPreviewParent = nullptr;
    mToolOptions = nullptr;
    mToolOptionsParent = nullptr;
    // Decided once for the whole session: stopFullScreenPreviewBrowse() and eventFilter() read the
    // stored flag, so they undo the path that was taken here even if the current module changes
    // meanwhile.
    mBrowseFlag = mN.isBrowseModuleCurrent && mN.isBrowseModuleCurrent();
    if ((mBrowseFlag && !hasBrowse()) || mWindow) return;
    const bool handedOver = mN.hostHandedPhotosOver && mN.hostHandedPhotosOver();
    if (mBrowseFlag && !handedOver && !(mN.selectionHasKey && mN.selectionHasKey())) return;

    QWidget* preview = mN.coreView ? mN.coreView() : nullptr;
    QWidget* central = mN.centralWidget ? mN.centralWidget() : nullptr;
    // Without a place to go back to, or a place to go, nothing moves.
    if (!preview || !preview->parentWidget() || !central) return;
    // The parent, geometry and layout index have to be read before the window takes the preview,
    // since restoreWidgets() can only put it back from these values.
    mPreviewWidget = preview;
    mPreviewParent = preview->parentWidget();
    mPreviewGeometry = preview->geometry();
    mPreviewLayoutIndex = layoutIndex(preview);
    // The tool-options area moves along only outside the browse module. In it mToolOptions stays
    // null, and restoreWidgets() skips that part.
    if (!mBrowseFlag) {
        if (QWidget* options = mN.previewTopMiddleArea ? mN.previewTopMiddleArea() : nullptr) {
            mToolOptions = options;
            mToolOptionsParent = options->parentWidget();
            mToolOptionsGeometry = options->geometry();
            mToolOptionsLayoutIndex = layoutIndex(options);
        }
    }
    // The callback is a toggle, so the current state is asked first; calling it in a window that
    // is already full screen would leave full screen instead. The stop path tests the opposite
    // state for the same reason.
    if (mN.isFullScreen && mN.toggleFullScreen && !mN.isFullScreen()) mN.toggleFullScreen();
    preview->hide();
    if (mBrowseFlag) mN.showDetailView();
    mWindow = new BRFullscreenPreview(central);
    mWindow->setToolbarVisible(false);
    mWindow->addContentsWidget(preview);
    if (!mBrowseFlag && mToolOptions) {
        mWindow->addToolbarWidget(mToolOptions);
        mWindow->setToolbarVisible(true);
        mToolOptions->show();
    }
    mWindow->show();
    preview->show();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // A filter on the application object sees events before the receiving objects do, so the
        // keys that end the preview work wherever the focus is. mFilterInstalled tells the stop
        // path that there is a filter to remove.
        app->installEventFilter(this);
        mFilterInstalled = true;
    }
}

// Needs a live mWindow, which both callers check first. It leaves mPreviewWidget and mToolOptions
// set, so clearing them stays with the caller.
void BRFullscreenPreviewController::restoreWidgets() {
    // Whatever happened on the way, the preview and the tool-options area
    // leave the window before it goes: deleting it would take them along.
    // A parent that went meanwhile is replaced by the central widget, so
    // the main window keeps its widgets.
    QWidget* fallback = mN.centralWidget ? mN.centralWidget() : nullptr;
    if (mToolOptions) {
        mWindow->removeToolbarWidget(mToolOptions);
        // With its old parent alive the area goes back to its old index. Without it the index
        // means nothing, so the area is appended to the central widget's layout and kept hidden.
        if (mToolOptionsParent) {
            putBack(mToolOptions, mToolOptionsParent, mToolOptionsLayoutIndex, mToolOptionsGeometry);
            if (mN.showToolOptionsNDEPage) mN.showToolOptionsNDEPage();
        } else {
            putBack(mToolOptions, fallback, -1, mToolOptionsGeometry);
            mToolOptions->hide();
        }
    }
    if (mPreviewWidget) {
        mWindow->removeContentsWidget(mPreviewWidget);
        putBack(mPreviewWidget, mPreviewParent ? mPreviewParent.data() : fallback,
                mPreviewParent ? mPreviewLayoutIndex : -1, mPreviewGeometry);
        // putBack() reparents the preview and thereby hides it, so it has to be shown again here.
        mPreviewWidget->show();
        mPreviewWidget->setGeometry(mPreviewGeometry);
        mPreviewWidget->updateGeometry();
    }
    // The window may be the receiver of the event that ends it.
    mWindow->hide();
    // The deletion waits for the event loop, but mWindow is cleared at once, so a new preview can
    // be started before the old window is really gone.
    mWindow->deleteLater();
    mWindow = nullptr;
}

void BRFullscreenPreviewController::stopFullScreenPreviewBrowse() {
    // Toggling full screen and moving widgets run callbacks and events that may lead back here.
    // mStopping turns such a nested call into a no-op, so the widgets are not restored twice.
    if (!mWindow || mStopping) return;
    mStopping = true;
    if (mBrowseFlag) {
        trace(QStringLiteral("BRFullscreenPreviewController::stopFullScreenPreviewBrowse()"));
        // Callers that have already cleaned up the slide show arrive with mRunning false and pass
        // this by, so the tool is not attached a second time.
        if (mRunning) {
            if (mDetailView) mDetailView->attachPanZoomTool();
            cleanupSlideshow();
        }
    }
    if (mFilterInstalled) {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
        mFilterInstalled = false;
    }
    if (mN.isFullScreen && mN.toggleFullScreen && mN.isFullScreen()) mN.toggleFullScreen();
    const bool heldPreview = mPreviewWidget != nullptr;
    restoreWidgets();
    mPreviewWidget = nullptr;
    if (mBrowseFlag) {
        if (heldPreview && mN.showDetailView) mN.showDetailView();
    } else {
        // Outside the browse module the host's view controller is deactivated, and only after the
        // widgets are back in place.
        if (VXCoreViewController* vc = mN.hostViewController ? mN.hostViewController() : nullptr)
            if (mN.deactivateViewController) mN.deactivateViewController(vc);
        mToolOptions = nullptr;
        mToolOptionsParent = nullptr;
    }
    mStopping = false;
}

bool BRFullscreenPreviewController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    // The cast holds because only KeyRelease and ShortcutOverride get this far, and Qt delivers
    // both as QKeyEvent.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (mBrowseFlag) {
        if (key == Qt::Key_Escape) {
            // Escape is used up: an accepted override keeps the window's own
            // Escape shortcut (leaving the detail view) from firing as well.
            if (type == QEvent::ShortcutOverride)
                event->accept();
            else
                event->ignore();
            // Stopping also removes this filter, so once the override has ended the preview, the
            // matching key release no longer comes through here.
            stopFullScreenPreviewBrowse();
            return true;
        }
        if (type == QEvent::ShortcutOverride && (key == Qt::Key_A || key == Qt::Key_D || key == Qt::Key_G ||
                                                 key == Qt::Key_I || key == Qt::Key_S || key == Qt::Key_Y)) {
            // The view's own shortcut still acts on the key.
            stopFullScreenPreviewBrowse();
            return false;
        }
        return QObject::eventFilter(watched, event);
    }
    // Outside the browse module the key closes the preview but is not used up: the event goes on
    // to its receiver. Y counts only as a shortcut override, Escape also on release.
    if ((type == QEvent::KeyRelease && key == Qt::Key_Escape) ||
        (type == QEvent::ShortcutOverride && (key == Qt::Key_Escape || key == Qt::Key_Y)))
        stopFullScreenPreviewBrowse();
    return QObject::eventFilter(watched, event);
}

// =====================================================================================
// Slide show
// =====================================================================================

void BRFullscreenPreviewController::toggleSlideshow() {
    if (!mRunning) {
        startSlideshow();
        return;
    }
    if (mDetailView) mDetailView->attachPanZoomTool();
    cleanupSlideshow();
    stopFullScreenPreviewBrowse();
}

// The order matters: cleanupSlideshow() sets mTransition to 0, so a running show is ended before
// the settings are read. The window is opened before mRunning becomes true, because
// startFullScreenPreview() ends a show it finds running and resets the flag.
void BRFullscreenPreviewController::startSlideshow() {
    if (mRunning) {
        if (mDetailView) mDetailView->attachPanZoomTool();
        cleanupSlideshow();
        stopFullScreenPreviewBrowse();
    }
    trace(QStringLiteral("BRFullscreenPreviewController::startSlideshow()"));
    SXSettings* settings = SXSettings::sharedInstance();
    // The callback wins over the settings, and black serves when neither is there. The transition
    // and the duration below are chosen in the same order, with 1 and 3 as their last resort.
    QColor background = mN.previewBackgroundColor ? mN.previewBackgroundColor()
                        : settings                ? settings->previewBackgroundColor()
                                                  : QColor(Qt::black);
    if (!background.isValid()) background = QColor(Qt::black);
    {
        std::unique_lock<std::recursive_mutex> lock(mMutex);
        mBackgroundColor = background;
        mTransition = mN.slideshowTransition ? mN.slideshowTransition()
                      : settings             ? settings->slideshowTransition()
                                             : 1;
    }
    if (!mWindow) startFullScreenPreview(); // the slide show runs with or without the window
    const int32_t seconds = mN.slideshowDurationInSeconds ? mN.slideshowDurationInSeconds()
                            : settings                    ? settings->slideshowDurationInSeconds()
                                                          : 3;
    // This one timer drives both the change of slides and the steps of the dissolve.
    // cleanupSlideshow() deletes it and clears the pointer, so each start makes a new one.
    mTimer = new QTimer(this);
    mTimer->setObjectName(QStringLiteral("QuickSlideshowTimer"));
    mTimer->setTimerType(Qt::PreciseTimer);
    mTimer->setInterval(kTimerIntervalMs);
    // -1 is tested before the clamp and selects manual advance. Other values become milliseconds:
    // 5 gives 5000, while 0 or -7 is raised to 1 and gives 1000.
    if (seconds == -1) {
        mSlideDuration = -1;
        connect(mTimer, &QTimer::timeout, this,
                &BRFullscreenPreviewController::nextSlideInSlideshowManualAdvance);
    } else {
        // A duration below one second would change slides before a dissolve
        // could end; it is held at one.
        mSlideDuration = std::max(1, seconds) * 1000;
        connect(mTimer, &QTimer::timeout, this,
                &BRFullscreenPreviewController::nextSlideInSlideshowAutoAdvance);
    }
    // Only the low 32 bits of the time are kept; the unsigned subtraction in
    // nextSlideInSlideshowAutoAdvance() makes up for the wrap.
    mSlideStart = int32_t(now());
    mTimer->start();
    setSlideshowRunningTransitionEffectState(kIdle);
    {
        std::unique_lock<std::recursive_mutex> lock(mMutex);
        mRunning = true;
    }
    // The pan and zoom tool is off while slides play. Each path that ends a running show therefore
    // calls attachPanZoomTool() before its cleanup.
    if (mDetailView) mDetailView->releasePanZoomTool();
}

// Can run when no slide show is on: the timer and layer parts are skipped, and the rest puts
// fields back to their idle values. It does not attach the pan and zoom tool; that is left to the
// caller.
void BRFullscreenPreviewController::cleanupSlideshow() {
    trace(QStringLiteral("BRFullscreenPreviewController::cleanupSlideshow()"));
    bool hadLayer = false;
    {
        std::unique_lock<std::recursive_mutex> lock(mMutex);
        mMix = 0;
        mWaitingSince = 0;
        setSlideshowRunningTransitionEffectState(kIdle);
        // With mTransition at 0, shouldDoTransitionEffectStep() and loadImageForSlideshow() both
        // answer false, so nothing takes up the dissolve again until the next start reads the
        // setting.
        mTransition = 0;
        VXCoreRelease(mIncomingImage);
        mIncomingImage = nullptr;
        mRunning = false;
        hadLayer = mLayerAttached;
    }
    if (mTimer) {
        if (mTimer->isActive()) mTimer->stop();
        disconnect(mTimer, nullptr, this, nullptr);
        delete mTimer;
        mTimer = nullptr;
    }
    if (hadLayer) {
        trace(QStringLiteral("BRFullscreenPreviewController::cleanupSlideshow() cleanup dissolve layer"));
        if (hasBrowse()) detachLayer(detailViewController());
    }
    {
        std::unique_lock<std::recursive_mutex> lock(mMutex);
        // Cleared only after the layer is detached, because a repaint that comes before then still
        // shows the last mix.
        mLastMix = QImage();
    }
    // A dry run may still hold the old frame on screen: the view shows its
    // current photo again.
    showCurrentImage();
    mSlideStart = 0;
    mPaused = false;
}

void BRFullscreenPreviewController::onSelectionEmptied() {
    // Nothing is left to play: the slide show ends even when it runs
    // without the window, and the full-screen preview closes.
    if (mRunning) {
        if (mDetailView) mDetailView->attachPanZoomTool();
        cleanupSlideshow();
    }
    stopFullScreenPreviewBrowse();
}

void BRFullscreenPreviewController::togglePause() {
    // A pause holds both the slide and a dissolve under way in automatic advance. mSlideStart is
    // not moved, so paused time counts: with 3000 ms per slide, a pause of 5000 ms begun at 1000
    // ms makes the elapsed time 6000 ms, and the next slide is due on the first tick after it.
    if (mRunning) mPaused = !mPaused;
}

// The layer is switched off and emptied even when there is no view controller to take it out of.
// Making it invisible also tells finishOverlayRemoval() that the work has been done.
void BRFullscreenPreviewController::detachLayer(VXCoreViewController* viewController) {
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    mCrossDissolveLayer->setEnabled(false);
    mCrossDissolveLayer->setVisible(false);
    mCrossDissolveLayer->setOverlayImage(QImage());
    if (viewController) viewController->removeToolLayer(mCrossDissolveLayer);
    mLayerAttached = false;
}

void BRFullscreenPreviewController::showCurrentImage() {
    VXCoreViewController* vc = detailViewController();
    // A view that holds no frame is already free to show its photo, so no load is requested.
    if (!vc || !vc->holdsFrame()) return;
    VXCoreViewUpdateInfo info;
    info.leading = false;
    vc->setNeedsImage(info);
}

void BRFullscreenPreviewController::nextSlideInSlideshowAutoAdvance() {
    if (!hasIterator() || !mDetailView || mPaused) return;
    // Unsigned arithmetic keeps the difference right when the 32-bit time wraps: from a start of
    // 0xFFFFFFF0 to a present 0x00000010 it gives 0x20, which is 32 ms.
    const uint32_t elapsed = uint32_t(int32_t(now())) - uint32_t(mSlideStart);
    // The comparison is strict: at 3000 ms per slide, 3000 elapsed is not yet enough and 3001 is.
    // If the next slide cannot start, mSlideStart stays as it is, so later ticks try again and
    // meanwhile go on to the dissolve step below.
    if (mSlideDuration >= 0 && elapsed > uint32_t(mSlideDuration)) {
        trace(QStringLiteral(
            ">>> BRFullscreenPreviewController::nextSlideInSlideshowAutoAdvance() time to show new slide"));
        if (canStartNextSlide()) {
            const VXExploreKey current = mN.currentKey ? mN.currentKey() : VXExploreKey();
            trace(QStringLiteral("current key ") + keyText(current));
            stopTransitionEffect();
            setTransitionEffectToWaitingToRun();
            std::unique_lock<std::recursive_mutex> lock(mMutex);
            // The outgoing photo becomes the previous slide. On the first advance no current slide
            // has been set, so it comes from the initial one. If the view shows a photo that
            // neither slide knows, only its key is kept, and onNewPreviewLoaded() may fill in the
            // image later.
            if (!mCurrentSlide.key.isValid() && mInitialSlide.key == current) {
                mPreviousSlide.key = mInitialSlide.key;
                setSlideImage(mPreviousSlide, mInitialSlide.image);
                mPreviousSlide.width = mInitialSlide.width;
                mPreviousSlide.height = mInitialSlide.height;
            } else if (mCurrentSlide.key == current) {
                mPreviousSlide.key = mCurrentSlide.key;
                setSlideImage(mPreviousSlide, mCurrentSlide.image);
                mPreviousSlide.width = mCurrentSlide.width;
                mPreviousSlide.height = mCurrentSlide.height;
            } else {
                mPreviousSlide.key = current;
                setSlideImage(mPreviousSlide, nullptr);
                mPreviousSlide.width = mPreviousSlide.height = 0;
            }
            mSlideStart = int32_t(now());
            // nextKey() runs foreign code, which may need the lock on another thread, so it is not
            // called with the lock held. The previous slide is complete by now, while the current
            // one keeps its old key until the lock is taken again.
            lock.unlock();
            const VXExploreKey next = mN.nextKey ? mN.nextKey() : VXExploreKey();
            lock.lock();
            mCurrentSlide.key = next;
            // The previous slide has its own reference, so emptying this one does not take the
            // outgoing image away. The empty image also keeps the dissolve waiting until the new
            // photo has loaded.
            setSlideImage(mCurrentSlide, nullptr);
            mCurrentSlide.width = mCurrentSlide.height = 0;
            trace(QStringLiteral("new current key ") + keyText(next));
            return;
        }
    }
    if (shouldDoTransitionEffectStep()) doTransitionEffectStep();
}

// Only takes the dissolve on. In this mode the change of slide comes from the detail view through
// onDetailViewImageChanging().
void BRFullscreenPreviewController::nextSlideInSlideshowManualAdvance() {
    if (hasIterator() && mDetailView && shouldDoTransitionEffectStep()) doTransitionEffectStep();
}

void BRFullscreenPreviewController::onDetailViewImageChanging(const VXExploreKey& key) {
    // Limited to manual advance, where mSlideDuration is -1. In automatic advance the timer has
    // set the new slide itself, and arming it again here would start its transition over.
    if (!mRunning || mSlideDuration != -1 || !key.isValid()) return;
    stopTransitionEffect();
    trace(QStringLiteral("BRFullscreenPreviewController::onDetailViewImageChanging() newKey : ") +
          keyText(key));
    {
        std::unique_lock<std::recursive_mutex> lock(mMutex);
        mCurrentSlide.key = key;
        setSlideImage(mCurrentSlide, nullptr);
        mCurrentSlide.width = mCurrentSlide.height = 0;
    }
    setTransitionEffectToWaitingToRun();
}

bool BRFullscreenPreviewController::canStartNextSlide() {
    if (!hasBrowse() || !mDetailView) return false;
    const int32_t state = mDetailView->loadState();
    if (state != 2 && state != 3) {
        trace(QStringLiteral("canStartNextSlide() can't start because previous fit size not loaded"));
        return false;
    }
    if (mDetailView->isBusy()) {
        trace(QStringLiteral("canStartNextSlide() can't start because dv is busy"));
        return false;
    }
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    // With a transition in use, the last one must be fully over, including the removal of its
    // layer, because the state returns to idle only after that.
    if (mTransition == 0 || mTransitionEffectState == kIdle) return true;
    trace(QStringLiteral("canStartNextSlide() can't start because still running last slide effect %1")
              .arg(mTransitionEffectState));
    return false;
}

// =====================================================================================
// Images from the detail view
// =====================================================================================

SXSlideshowImageDataProvider*
BRFullscreenPreviewController::makeSlideshowDataProvider(VXCoreViewDataProvider* source) {
    // Each call wraps the source in a new provider, which the caller receives as a plain pointer;
    // the controller keeps no hold on it.
    return source ? new SXSlideshowImageDataProvider(source) : nullptr;
}

void BRFullscreenPreviewController::onNewPreviewLoaded(const VXExploreKey& key, VXCoreImage* image,
                                                       const QSize& size) {
    if (!image) return;
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    trace(
        QStringLiteral("BRFullscreenPreviewController::onNewPreviewLoaded() %1 %2x%3 current %4 previous %5")
            .arg(keyText(key))
            .arg(size.width())
            .arg(size.height())
            .arg(keyText(mCurrentSlide.key), keyText(mPreviousSlide.key)));
    // Until a slide has been set, what loads is the photo the show will start from. It is kept as
    // the initial slide, ready to become the previous one at the first advance.
    if (!mRunning || !mCurrentSlide.key.isValid()) {
        trace(QStringLiteral("BRFullscreenPreviewController::onNewPreviewLoaded() setting current photo "));
        mInitialSlide.key = key;
        setSlideImage(mInitialSlide, image);
        mInitialSlide.width = size.width();
        mInitialSlide.height = size.height();
        VXCoreRetain(image);
        VXCoreRelease(mIncomingImage);
        mIncomingImage = image;
        return;
    }
    // The previous slide is offered the image first, and if it takes it the current one is left
    // alone. When both have the same key, an image the previous slide refuses as no larger still
    // reaches the current one.
    if (updateSlideData(mPreviousSlide, key, image, size)) return;
    if (updateSlideData(mCurrentSlide, key, image, size)) {
        trace(QStringLiteral("BRFullscreenPreviewController::onNewPreviewLoaded() updating current photo "));
        // mIncomingImage has its own reference beside the slide's. Since updateOverlayImage()
        // reads it at each step, a better image that arrives during a dissolve is used from the
        // next step on.
        VXCoreRetain(image);
        VXCoreRelease(mIncomingImage);
        mIncomingImage = image;
    }
}

bool BRFullscreenPreviewController::updateSlideData(BRFullscreenPreviewSlide& slide, const VXExploreKey& key,
                                                    VXCoreImage* image, const QSize& size) {
    if (!key.isValid()) return false;
    if (!(key == slide.key)) {
        trace(QStringLiteral("BRFullscreenPreviewController::updateSlideData - wrong key NOT UPDATING"));
        return false;
    }
    if (!slide.image) {
        trace(
            QStringLiteral("BRFullscreenPreviewController::updateSlideData - current image null - updating"));
    } else if (slide.width >= size.width() && slide.height >= size.height()) {
        trace(QStringLiteral(
            "BRFullscreenPreviewController::updateSlideData - new image is SMALLER - NOT UPDATING"));
        return false;
    } else {
        trace(QStringLiteral(
            "BRFullscreenPreviewController::updateSlideData - new image is better - updating"));
    }
    setSlideImage(slide, image);
    slide.width = size.width();
    slide.height = size.height();
    return true;
}

// True means that the transition claims this load, even when there was no view controller to ask;
// false leaves the load to the caller. The state is copied under the lock, and the view is called
// without it.
bool BRFullscreenPreviewController::loadImageForSlideshow() {
    bool result = false;
    int32_t state = kIdle;
    bool attached = false;
    {
        std::unique_lock<std::recursive_mutex> lock(mMutex);
        state = mTransitionEffectState;
        attached = mLayerAttached;
        if (!mRunning || mTransition == 0) return false;
    }
    // A layer that is still attached although no dissolve runs is a leftover. It is taken off
    // before anything else, and the load requested for that brings up the view's own image.
    if (attached && state != kRunning) {
        trace(QStringLiteral(
            "BRFullscreenPreviewController::loadImageForSlideshow() mCrossDissolveLayer needs cleaning up"));
        removeTransitionEffectOverlay();
        result = true;
    } else if (state == kWaitingToRun || state == kRunning || state == kWaitingToCleanUp) {
        trace(QStringLiteral(
            "BRFullscreenPreviewController::loadImageForSlideshow() mTransitionEffectState == running, "
            "waiting to run, or waiting to cleanup"));
        if (hasBrowse()) {
            if (VXCoreViewController* vc = detailViewController()) {
                trace(QStringLiteral("BRFullscreenPreviewController::loadImageForSlideshow() dry run load"));
                VXCoreViewUpdateInfo info;
                info.leading = false;
                info.dryRun = true;
                vc->setNeedsImage(info);
            }
        }
        result = true;
    }
    trace(QStringLiteral("BRFullscreenPreviewController::loadImageForSlideshow() returning ") +
          (result ? QStringLiteral(" true ") : QStringLiteral(" false ")));
    return result;
}

// Says no only in the browse module, while a dissolve waits or runs and the current slide already
// has an image to work with.
bool BRFullscreenPreviewController::canLoadPreview() {
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    return !(hasBrowse() && (mTransitionEffectState == kWaitingToRun || mTransitionEffectState == kRunning) &&
             mCurrentSlide.image);
}

// =====================================================================================
// The transition
// =====================================================================================

void BRFullscreenPreviewController::setSlideshowRunningTransitionEffectState(int32_t state) {
    // The mutex is recursive because callers such as stopTransitionEffect() already hold it when
    // they come here; a plain mutex would deadlock.
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    trace(QStringLiteral(
              "BRFullscreenPreviewController::setSlideshowRunningTransitionEffectState() oldState : %1 %2")
              .arg(mTransitionEffectState)
              .arg(state));
    mTransitionEffectState = state;
}

void BRFullscreenPreviewController::setTransitionEffectToWaitingToRun() {
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    if (mTransition == 0) return;
    trace(QStringLiteral("setTransitionEffectToWaitingToRun() current %1 previous %2")
              .arg(keyText(mCurrentSlide.key), keyText(mPreviousSlide.key)));
    mLastStep = 0;
    mWaitingSince = now();
    mWaitingForRepaint = false;
    // A layer still attached from a dissolve that was cut short keeps its clean-up state.
    // loadImageForSlideshow() then removes it, and finishOverlayRemoval() returns the state to
    // idle.
    if (mTransitionEffectState != kWaitingToCleanUp) setSlideshowRunningTransitionEffectState(kWaitingToRun);
    mMix = 0;
}

void BRFullscreenPreviewController::stopTransitionEffect() {
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    const int32_t old = mTransitionEffectState;
    int32_t next = old;
    if (old == 0 || old == kWaitingToRun)
        next = kIdle;
    else if (old == kRunning)
        next = mLayerAttached ? kWaitingToCleanUp : kIdle;
    if (next != old) setSlideshowRunningTransitionEffectState(next);
    mLastStep = 0;
    trace(QStringLiteral("BRFullscreenPreviewController::stopTransitionEffect() previous: %1 new  %2")
              .arg(old)
              .arg(next));
}

bool BRFullscreenPreviewController::shouldDoTransitionEffectStep() const {
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    return mTransition != 0 && !(mMix > 1.01f) && mCrossDissolveLayer &&
           (mTransitionEffectState == kWaitingToRun || mTransitionEffectState == kRunning);
}

bool BRFullscreenPreviewController::checkAndSetIfTransitionEffectIsReady() {
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    // Anything but waiting to run counts as ready, so during a running dissolve each step passes
    // here at once. The first step goes on only when the image is there, the view is not busy and
    // a view controller exists.
    if (mTransitionEffectState != kWaitingToRun) return true;
    bool ready = false;
    if (mCurrentSlide.image) {
        if (mDetailView && mDetailView->isBusy()) {
            trace(QStringLiteral(
                "BRFullscreenPreviewController::checkAndSetIfTransitionEffectIsReady() detail view is busy"));
        } else if (detailViewController()) {
            startTransitionEffect();
            ready = true;
        }
    } else {
        trace(QStringLiteral(
                  "BRFullscreenPreviewController::checkAndSetIfTransitionEffectIsReady() false. current "
                  "preview empty.  current: %1 previous: %2")
                  .arg(keyText(mCurrentSlide.key), keyText(mPreviousSlide.key)));
    }
    // The time counts from when the transition was armed, so slow loading and a busy view use up
    // the same allowance.
    if (!ready && now() - mWaitingSince > kWaitLimitMs) {
        trace(QStringLiteral(
                  "BRFullscreenPreviewController::checkAndSetIfTransitionEffectIsReady() waited too long. "
                  "canceling slide effect. waited : %1")
                  .arg(now() - mWaitingSince));
        stopTransitionEffect();
        // The photo shows without a dissolve: a dry run may hold the old
        // frame on screen.
        lock.unlock();
        showCurrentImage();
    }
    return ready;
}

// The caller has checked that the slide has an image and that a view controller exists; the latter
// is used below without a test. The state becomes running last, once the incoming image and the
// layer are in place.
void BRFullscreenPreviewController::startTransitionEffect() {
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    mEffectPhoto = mCurrentSlide.key;
    trace(QStringLiteral("BRFullscreenPreviewController::startTransitionEffect() for ") +
          keyText(mEffectPhoto));
    VXCoreRetain(mCurrentSlide.image);
    VXCoreRelease(mIncomingImage);
    mIncomingImage = mCurrentSlide.image;
    mCrossDissolveLayer->setVisible(true);
    mCrossDissolveLayer->setEnabled(true);
    detailViewController()->addToolLayer(mCrossDissolveLayer, QString::fromLatin1(kCrossDissolveLayerName));
    mLayerAttached = true;
    setSlideshowRunningTransitionEffectState(kRunning);
}

void BRFullscreenPreviewController::doTransitionEffectStep() {
    trace(QStringLiteral(">>> BRFullscreenPreviewController::doTransitionEffectStep()"));
    bool finished = false;
    {
        std::unique_lock<std::recursive_mutex> lock(mMutex);
        // Ten steps of 0.1f add up to about 1.0000001 in single precision, which is just above 1.
        // The tick after the tenth step therefore ends the dissolve here.
        finished = mMix > 1.0f;
    }
    if (finished) {
        trace(QStringLiteral(
            "BRFullscreenPreviewController::doTransitionEffectStep() - calling stopTransitionEffect() "
            "because effect is finished"));
        stopTransitionEffect();
        // The last mix is the new photo: the view shows it itself from now
        // on, and the next slide may start (it waits for the idle state).
        if (isLayerAttached()) removeTransitionEffectOverlay();
        return;
    }
    if (!shouldDoTransitionEffectStep()) {
        trace(QStringLiteral("BRFullscreenPreviewController::doTransitionEffectStep() - "
                             "shouldDoTransitionEffectStep() false"));
        return;
    }
    if (!checkAndSetIfTransitionEffectIsReady()) {
        trace(QStringLiteral("BRFullscreenPreviewController::doTransitionEffectStep() - "
                             "checkAndSetIfTransitionEffectIsReady() false"));
        return;
    }
    VXCoreViewController* vc = hasBrowse() ? detailViewController() : nullptr;
    if (!vc || !vc->view()) return;
    {
        std::unique_lock<std::recursive_mutex> lock(mMutex);
        // One step is allowed per repaint. Ticks that come faster than the view paints return
        // here, so a slow view makes the dissolve longer instead of skipping mixes.
        if (mWaitingForRepaint) {
            trace(QStringLiteral("doTransitionEffectStep() waiting for effect "));
            return;
        }
        trace(QStringLiteral(
                  "doTransitionEffectStep() time since last effect %1 step %2 current %3 previous %4")
                  .arg(mLastStep ? now() - mLastStep : 0)
                  .arg(double(mMix * 10))
                  .arg(keyText(mCurrentSlide.key), keyText(mPreviousSlide.key)));
        // Set before the repaint is requested, since updateOverlayImage() uses this flag to tell a
        // requested repaint from any other.
        mWaitingForRepaint = true;
        mLastStep = now();
    }
    vc->view()->update();
}

void BRFullscreenPreviewController::updateOverlayImage(const QImage& displayed) {
    VXCoreViewController* host = mN.hostViewController ? mN.hostViewController() : nullptr;
    if (!host) host = detailViewController();
    const QRect roi = host ? host->viewROI() : QRect();
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    // The extra reference keeps the image alive while the lock is released below, even if a better
    // one replaces mIncomingImage in the meantime.
    VXCoreImageOwner incoming(VXCoreRetain(mIncomingImage));
    if (mLayerAttached && !mWaitingForRepaint) {
        // A repaint the slide show did not ask for (an expose, a grab of the
        // window) shows the step reached; only a requested one moves on.
        if (!mLastMix.isNull()) mCrossDissolveLayer->setOverlayImage(mLastMix);
    } else if (mLayerAttached) {
        mMix += 0.1f;
        // The margin above 1 lets the tenth step, at about 1.0000001, still be drawn as the
        // complete new photo. Only an eleventh, at about 1.1, falls back to the last mix.
        if (mMix > 1.01f) {
            trace(QStringLiteral(
                      "mCrossDissolveLayer->setUpdateOverlayImageCB() no more steps to run.  using 'last "
                      "image' ") +
                  keyText(mEffectPhoto));
            stopTransitionEffect();
            if (!mLastMix.isNull()) mCrossDissolveLayer->setOverlayImage(mLastMix);
        } else if (mTransitionEffectState == kRunning && incoming.get() && !displayed.isNull()) {
            const float mix = mMix;
            trace(QStringLiteral("mCrossDissolveLayer->setUpdateOverlayImageCB() step %1")
                      .arg(double(mix * 10)));
            const QColor background = mBackgroundColor;
            // The pixels are made without the lock: the GUI thread may need
            // it meanwhile.
            lock.unlock();
            QImage overlay;
            VXImageOwner frame;
            if (VXQtImageUtils::createVXImageFromQImage(displayed, frame.out()) == kVXNoErr) {
                VXCoreImageOwner shown(VXCoreImage::imageFromVXImage(frame.get()));
                // The incoming photo goes where the view places its image.
                mPositioningFilter->setTransform(QTransform::fromTranslate(displayed.offset().x() - roi.x(),
                                                                           displayed.offset().y() - roi.y()));
                mPositioningFilter->setInputImage(incoming.get());
                VXCoreImage* placedRaw = nullptr;
                mPositioningFilter->outputImage(&placedRaw);
                VXCoreImageOwner placed(placedRaw);
                mPositioningFilter->setInputImage(nullptr);
                auto* mixFilter = new VXCoreFilterMix();
                VXCoreFilterOwner mixOwner(mixFilter);
                mixFilter->setWrapMode(kVXCoreFilterWrapClampToBorder);
                mixFilter->setBorderColor(float(background.redF()), float(background.greenF()),
                                          float(background.blueF()), 1.0f);
                mixFilter->setInputImage0(shown.get());
                mixFilter->setInputImage1(placed.get());
                mixFilter->setMixValue(mix);
                VXCoreImage* mixedRaw = nullptr;
                if (mixFilter->outputImage(&mixedRaw) == kVXNoErr && mixedRaw) {
                    VXCoreImageOwner mixed(mixedRaw);
                    overlay = VXQtImageUtils::createQImageFromVXImage(mixed.get()->vxImage());
                    const VXRect b = mixed.get()->bounds();
                    // The mix may not start at the origin, so its position goes along as the
                    // image's offset.
                    overlay.setOffset(QPoint(b.x, b.y));
                }
            }
            lock.lock();
            // If a conversion or the mix failed, the layer and mLastMix keep the step before. mMix
            // has moved on all the same, so a failed step does not hold up the dissolve.
            if (!overlay.isNull()) {
                mCrossDissolveLayer->setOverlayImage(overlay);
                mLastMix = overlay;
            }
        } else {
            trace(QStringLiteral(
                      "mCrossDissolveLayer->setUpdateOverlayImageCB() state is not running %1 using 'last "
                      "image' %2")
                      .arg(mTransitionEffectState)
                      .arg(keyText(mEffectPhoto)));
            if (!mLastMix.isNull()) mCrossDissolveLayer->setOverlayImage(mLastMix);
        }
    } else if (!mLastMix.isNull()) {
        trace(
            QStringLiteral(
                "mCrossDissolveLayer->setUpdateOverlayImageCB() effect is cleaning up.  using last image ") +
            keyText(mEffectPhoto));
        mCrossDissolveLayer->setOverlayImage(mLastMix);
    }
    // Allows the next tick to ask for another step, whichever branch was taken.
    mWaitingForRepaint = false;
}

void BRFullscreenPreviewController::removeTransitionEffectOverlay() {
    VXCoreViewController* vc = nullptr;
    {
        std::unique_lock<std::recursive_mutex> lock(mMutex);
        if (!mLayerAttached || !hasBrowse() || !(vc = detailViewController())) return;
        trace(QStringLiteral("BRFullscreenPreviewController::removeTransitionEffectOverlay()"));
        // Cleared before the load is requested: a second call then returns above, and repaints
        // fall to the branch that shows the last mix. The layer itself stays in the view until the
        // load ends, since taking it out now could uncover the old frame.
        mLayerAttached = false;
    }
    // The load may end after the view controller or this object is gone. The guarded pointers
    // become null then, so the callback neither calls into a deleted controller nor passes on a
    // dangling view controller.
    QPointer<VXCoreViewController> target(vc);
    QPointer<BRFullscreenPreviewController> self(this);
    auto finish = [self, target](const char* how) {
        if (self) self->finishOverlayRemoval(target.data(), how);
    };
    VXCoreViewUpdateInfo info;
    info.leading = false;
    info.completion = [finish] { finish("complete"); };
    // A dropped load has to finish the removal as well; otherwise the layer would stay and the
    // state would never return to idle, which canStartNextSlide() waits for.
    info.dropped = [finish] { finish("drop"); };
    vc->setNeedsImage(info);
}

void BRFullscreenPreviewController::finishOverlayRemoval(VXCoreViewController* target, const char* how) {
    // detachLayer() makes the layer invisible, so a late callback that follows cleanupSlideshow()
    // finds nothing left to remove.
    if (mCrossDissolveLayer->visible()) {
        trace(QStringLiteral(
                  "BRFullscreenPreviewController::removeTransitionEffectOverlayCB() %1 removing tool layer")
                  .arg(QLatin1String(how)));
        // A slide that attached the layer again meanwhile keeps it.
        if (!isLayerAttached()) detachLayer(target);
    }
    // A slide armed meanwhile keeps its transition.
    if (transitionState() == kWaitingToCleanUp) setSlideshowRunningTransitionEffectState(kIdle);
}

// =====================================================================================
// State
// =====================================================================================

int32_t BRFullscreenPreviewController::transitionState() const {
    // The accessors take the lock too, so they do not read a value while another thread is
    // changing it. The answer may be out of date as soon as it is returned, so steps that depend
    // on each other need the lock around all of them.
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    return mTransitionEffectState;
}
float BRFullscreenPreviewController::mixValue() const {
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    return mMix;
}
bool BRFullscreenPreviewController::isLayerAttached() const {
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    return mLayerAttached;
}
bool BRFullscreenPreviewController::isWaitingForRepaint() const {
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    return mWaitingForRepaint;
}
QImage BRFullscreenPreviewController::lastMix() const {
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    // QImage shares its pixels until one side writes, so the copy made under the lock is cheap and
    // later changes to the member do not show in it.
    return mLastMix;
}

#include "moc_brfullscreenpreviewcontroller.cpp"
