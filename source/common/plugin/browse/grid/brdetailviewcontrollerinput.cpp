// The detail view's input: zoom, keys, swipes, gestures, right clicks, the
// overlays held on a key, the photo's rating, like and colour label, and
// the view after a rotation.

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSwipeGesture>

#include "brdetailviewcache.h"
#include "brdetailviewcontroller.h"
#include "brstackturn.h"
#include "brutils.h"
#include "ibrcontroller.h"
#include "SXImageDataProvider.h"
#include "SXDoc.h"
#include "SXDocMgr.h"
#include "SXPanZoomToolCtrlr.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocDataProvider.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFToolManager.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/browser/TessolTagWidgets.h"

namespace {

// Turns user input into calls on the owner, the browse controller, the host and the shared view.
// Zoom runs in a loop: a request goes to mZoomTool, and its signal comes back to onZoomChanged,
// which updates the title and may start loading the full-size image. The zoom commands do nothing
// until connectZoomTool, usually reached through reattachZoomTool, has supplied a tool;
// detachZoomTool takes it away again. Rating, like and label edits ask mBrowse first, and its
// answer decides what the widgets show. A rotation turns the document or stack controller at hand,
// then redraws through refreshView.
const char* const kDetailInputSource = "brdetailviewcontrollerinput";

// Hands the error back unchanged, so a caller can log and return in one statement. Cancellation is
// passed on without a log entry, since it is not a failure.
VXResult detailInputLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, kDetailInputSource, line);
    return err;
}

} // namespace

// ---- Zoom -----------------------------------------------------------------------

void BRDetailViewController::zoomInAtCenter() {
    if (mZoomTool) mZoomTool->zoomIn();
}

void BRDetailViewController::zoomOutAtCenter() {
    if (mZoomTool) mZoomTool->zoomOut();
}

// Magnification 0 stands for fit, not for an empty scale; onZoomChanged and zoomTitle read the
// value the same way.
void BRDetailViewController::zoomFit() {
    if (mZoomTool) mZoomTool->zoomToMag(0.0f);
}

void BRDetailViewController::zoomActualPixels() {
    if (mZoomTool) mZoomTool->zoomToMag(1.0f);
}

void BRDetailViewController::zoomMag(float mag) {
    if (mZoomTool) mZoomTool->zoomToMag(mag);
}

void BRDetailViewController::connectZoomTool(SXPanZoomToolCtrlr* tool) {
    if (!tool) return;
    // Reconnecting the tool already held skips the reference counting, so repeated calls leave its
    // count alone. For a new tool the reference is taken before the old one is dropped, and the
    // old tool is disabled and disconnected while mZoomTool still points to it.
    if (tool != mZoomTool) {
        tool->AddRef();
        if (mZoomTool) {
            disconnectZoomTool();
            mZoomTool->Release();
        }
        mZoomTool = tool;
    }
    // Dropping the earlier connection first keeps a second call with the same tool from delivering
    // each zoom change twice.
    disconnect(mZoomConnection);
    mZoomConnection = connect(mZoomTool, &SXPanZoomToolCtrlr::didZoomToMagSignal, this,
                              &BRDetailViewController::onZoomChanged);
    setPanZoomMode();
    mZoomTool->SetEnabled(mActive);
}

// The mode is derived from mZoomState when this runs; connectZoomTool calls it on each connection,
// so a tool picks up the state current at that moment.
void BRDetailViewController::setPanZoomMode() {
    if (!mZoomTool) return;
    mZoomTool->setMode(mZoomState == kZoomQuick || mZoomState == kZoomActual ? 2 : 0);
}

void BRDetailViewController::disconnectZoomTool() {
    if (!mZoomTool) return;
    mZoomTool->SetEnabled(false);
    disconnect(mZoomConnection);
}

void BRDetailViewController::detachZoomTool() {
    // The shared view serves other views and modules meanwhile: the
    // document's tool manager stops taking its input (wheel, space bar).
    if (mDocument)
        if (KMFToolManager* tools = mDocument->toolManager()) tools->setViewController(nullptr);
    if (!mZoomTool) return;
    // Must come before the pointer is cleared, because disconnectZoomTool returns early without a
    // tool. The bridge is a separate connection that disconnectZoomTool leaves in place, so it is
    // cut here.
    disconnectZoomTool();
    disconnect(mZoomBridge);
    mZoomTool->Release();
    mZoomTool = nullptr;
}

// Gives the shared view back to the document's tool manager and makes sure a zoom tool is
// connected. A tool that is still held is simply reconnected; otherwise one is taken from the
// manager or created. Without a document or view controller nothing changes.
void BRDetailViewController::reattachZoomTool() {
    if (!mDocument || !mViewController) return;
    KMFToolManager* tools = mDocument->toolManager();
    if (tools) tools->setViewController(mViewController);
    if (mZoomTool) {
        connectZoomTool(mZoomTool);
        return;
    }
    // The document's own pan/zoom tool; a tool of our own when the document
    // has no tool manager.
    SXPanZoomToolCtrlr* tool =
        tools ? qobject_cast<SXPanZoomToolCtrlr*>(tools->ToolForName(kKMFPreviewerToolPanZoom)) : nullptr;
    bool own = false;
    if (!tool) {
        tool = new SXPanZoomToolCtrlr();
        // While own stays false the tool came from the manager, so tools is known to be non-null
        // in the test further down.
        own = true;
        if (VXResult err = tool->Init(nullptr, mHost, mViewController)) {
            detailInputLogged(err, __LINE__);
            tool->Release();
            return;
        }
    }
    // The current tool of the document's view, so the manager keeps it
    // when the pointer comes and goes.
    if (!own && tools->CurrentToolName() != kKMFPreviewerToolPanZoom)
        tools->SetCurrentTool(kKMFPreviewerToolPanZoom, false);
    // The view's own zoom changes (the tool's clicks, the wheel) reach us
    // through the view controller as well.
    disconnect(mZoomBridge);
    // Re-emits the view's change as the tool's own signal, which connectZoomTool ties to
    // onZoomChanged, so both sources end in one handler. Passing the tool as context makes Qt drop
    // the connection when the tool is destroyed, so the captured pointer is not used after that.
    mZoomBridge = connect(mViewController, &VXCoreViewController::zoomMagChangedSignal, tool,
                          [tool](float mag) { emit tool->didZoomToMagSignal(mag); });
    connectZoomTool(tool);
    if (own) tool->Release(); // connectZoomTool holds it
}

void BRDetailViewController::onZoomChanged(float mag) {
    logTrace("onZoomChanged", QStringLiteral("%1 state %2").arg(mag).arg(mZoomState));
    // Reaching fit resets the state. At 1.0 or above the full-size pixels are requested, unless
    // they are loaded or no photo is current: 0.5 only emits the two signals, 1.0 also calls
    // loadActualPixels.
    if (mag == 0.0f) {
        mZoomState = kZoomFit;
    } else if (mag >= 1.0f && !mFullSizeLoaded && mCurrentKey.isValid()) {
        logTrace("onZoomChanged", mViewName);
        detailInputLogged(loadActualPixels(mCurrentKey), __LINE__);
    }
    emit zoomMagChanged(mag);
    emit titleChanged(zoomTitle());
}

void BRDetailViewController::onROIChangedRI(VXRectF) {
    if (!mActive || !mViewController) return;
    onZoomChanged(float(mViewController->magnification()));
}

QString BRDetailViewController::zoomTitle() const {
    const bool known = mDocBounds.width > 0 && mDocBounds.height > 0;
    // The title stays empty until a percentage would mean something: either the full-size image is
    // loaded, or a zoom state is set, the document's size is known and no plain image is showing.
    if (!(mFullSizeLoaded || (mZoomState != kZoomNone && !mShowingPlainImage && known)) || !mViewController)
        return QString();
    float m = float(mViewController->magnification());
    // At fit the view reports 0, so the real scale is calculated. A fit scale of 0.333 gives
    // "@33%" with untranslated text, where 0 would have read "@0%".
    if (m == 0.0f) m = mViewController->calcFitMag();
    return QCoreApplication::translate("BRDetailViewController", "@") +
           QString::number(double(m) * 100.0, 'f', 0) +
           QCoreApplication::translate("BRDetailViewController", "%");
}

// ---- Keys, swipes, gestures, clicks -----------------------------------------------

void BRDetailViewController::onKeyPress(QKeyEvent* event) {
    if (!event) return;
    // The modifiers are compared for equality below, so a keypad bit would make the match fail.
    // Ctrl+J matches neither branch and does nothing.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Space:
        if (mSlideshow && mSlideshow->isSlideshowRunning()) mSlideshow->togglePause();
        break;
    case Qt::Key_J:
        if (event->isAutoRepeat()) break;
        if (mods == Qt::NoModifier)
            enableClippingMask(true);
        else if (mods == Qt::ShiftModifier)
            enableFocusPeakingMask(true);
        break;
    case Qt::Key_Left:
        logTrace("onKeyPress", QStringLiteral(")::onKeyPress(left)"));
        // The direction is set before the owner is asked to move, so it already holds when the
        // next photo is handled.
        mPreflight->setDirectionBackward();
        if (mOwner) mOwner->detailViewPrevious();
        break;
    case Qt::Key_Right:
        logTrace("onKeyPress", QStringLiteral(")::onKeyPress(right)"));
        mPreflight->setDirectionForward();
        if (mOwner) mOwner->detailViewNext();
        break;
    case Qt::Key_Up:
        // Asks for the modifiers held right now instead of those stored in the event. Up without
        // Control does nothing here.
        if ((QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) && mBrowse) mBrowse->goBack();
        break;
    default:
        break;
    }
}

void BRDetailViewController::onKeyRelease(QKeyEvent* event) {
    // A held key can produce repeated release events; ignoring them keeps the overlay from
    // flickering off before the key is really let go.
    if (!event || event->key() != Qt::Key_J || event->isAutoRepeat()) return;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier)
        enableClippingMask(false);
    else if (mods == Qt::ShiftModifier)
        enableFocusPeakingMask(false);
}

void BRDetailViewController::onSwipe(QPoint delta) {
    if (!mOwner) return;
    if (delta.x() > 0)
        mOwner->detailViewPrevious();
    else if (delta.x() < 0)
        mOwner->detailViewNext();
}

void BRDetailViewController::onGesture(QGestureEvent* event) {
    if (!event || !mViewController || !mOwner) return;
    auto* swipe = static_cast<QSwipeGesture*>(event->gesture(Qt::SwipeGesture));
    // Acting only on the started state moves one photo per swipe, not one per update. A
    // magnification other than 0 means the view is zoomed in or out from fit, and the swipe is
    // then left alone.
    if (!swipe || swipe->state() != Qt::GestureStarted || mViewController->magnification() != 0.0) return;
    if (swipe->horizontalDirection() == QSwipeGesture::Left)
        mOwner->detailViewPrevious();
    else if (swipe->horizontalDirection() == QSwipeGesture::Right)
        mOwner->detailViewNext();
}

void BRDetailViewController::onMousePress(QMouseEvent* event) {
    if (event && event->button() == Qt::RightButton) emit rightClick(event->pos());
}

// ---- Overlays ----------------------------------------------------------------------

namespace {

// Makes `doc` the document manager's target for the length of a host call
// (the main window applies overlays to its target document), quietly.
class TargetForCall {
public:
    // The previous target is read before it is replaced, since the destructor has to put it back.
    // Without a document manager both ends do nothing.
    explicit TargetForCall(SXDoc* doc) : mDocs(SXDocMgr::instance()) {
        if (!mDocs) return;
        mPrevious = mDocs->targetDocument();
        mDocs->setTargetDocument(doc, false);
    }
    ~TargetForCall() {
        if (mDocs) mDocs->setTargetDocument(mPrevious, false);
    }

private:
    SXDocMgr* mDocs = nullptr;
    SXDoc* mPrevious = nullptr;
};

} // namespace

void BRDetailViewController::enableClippingMask(bool on) {
    if (!mDocument) return;
    if (mHost) {
        // The enclosing braces matter: the old target is restored as soon as the host call
        // returns, before the view is updated below.
        TargetForCall target(mDocument);
        mHost->enableClippingMask(on);
    }
    // The view shows it whatever the host does with its own views.
    if (mViewController)
        mViewController->setMaskDisplayFlags(mViewController->maskOverlay(), on,
                                             mViewController->focusPeakingDisplay());
}

void BRDetailViewController::enableFocusPeakingMask(bool on) {
    if (!mDocument) return;
    if (mHost) {
        TargetForCall target(mDocument);
        mHost->enableFocusPeakingMask(on);
    }
    // The three display flags are set together, so the other two are read back from the view and
    // passed on unchanged.
    if (mViewController)
        mViewController->setMaskDisplayFlags(mViewController->maskOverlay(),
                                             mViewController->clippingDisplay(), on);
}

// ---- Rating, like, label -------------------------------------------------------------

BrowserItemUserFlag BRDetailViewController::likeStateForUserFlag(int32_t userFlag) {
    // Values outside the table, such as 1 or 3, fall back to no flag.
    static const QHash<int32_t, BrowserItemUserFlag> map = {
        {0, kBrowserItemUserFlagNone}, {2, kBrowserItemUserFlagDisliked}, {4, kBrowserItemUserFlagLiked}};
    return map.value(userFlag, kBrowserItemUserFlagNone);
}

void BRDetailViewController::setLikeDislikeState(int32_t userFlag) {
    if (mLikeWidget) mLikeWidget->setState(likeStateForUserFlag(userFlag));
}

// A missing browse controller counts as a refusal. If the metadata says 3 and a click on 5 is
// refused, the widget goes back to 3; without metadata it goes to 0.
void BRDetailViewController::onRatingChanged(int rating) {
    const bool accepted = mBrowse && mBrowse->setRating(mCurrentKey, rating);
    if (!accepted) {
        // The widget shows only what the catalog holds.
        if (mRatingWidget) mRatingWidget->setRating(mMetadata ? mMetadata->rating : 0);
        return;
    }
    if (mCurrentKey.isValid()) detailInputLogged(readMetadata(mCurrentKey), __LINE__);
}

void BRDetailViewController::onLikeDislikeStateChanged(BrowserItemUserFlag state) {
    const bool accepted = mBrowse && mBrowse->setLikeState(mCurrentKey, int32_t(state));
    if (!accepted) {
        setLikeDislikeState(mMetadata ? mMetadata->userFlag : 0);
        return;
    }
    if (mCurrentKey.isValid()) detailInputLogged(readMetadata(mCurrentKey), __LINE__);
}

void BRDetailViewController::onColorButtonPressed() {
    QMenu menu(QCoreApplication::translate("BRDetailViewController", "Color"));
    // The slot is named by string, so renaming onColorChanged would fail at run time, not at
    // compile time. exec blocks until the menu closes, which keeps this local menu alive while it
    // is in use.
    BRUtils::addColorLabelMenu(&menu, this, SLOT(onColorChanged()), nullptr, true, true);
    menu.exec(QCursor::pos());
}

void BRDetailViewController::onColorChanged() {
    // sender() is set only during a signal's delivery, so a direct call finds no action and
    // returns.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action) return;
    chooseColorLabel(action->property("label").toString());
}

void BRDetailViewController::chooseColorLabel(const QString& label) {
    if (!mBrowse || !mBrowse->setColorLabel(mCurrentKey, label)) return; // the button stays as it was
    setColorLabelButton(label);
    if (mCurrentKey.isValid()) detailInputLogged(readMetadata(mCurrentKey), __LINE__);
}

void BRDetailViewController::setColorLabelButton(const QString& label) {
    BRUtils::showLabelOnColorButton(mColorButton, label);
}

// ---- Rotation ------------------------------------------------------------------------

namespace {

// Turns the document's preview pixels (a new image; the old one may still
// be drawn by a controller built over it) and records the orientation.
VXResult turnDocument(VXDocRef doc, int32_t oldOrientation, int32_t newOrientation) {
    // The orientation is recorded before the early return below, so a document without a preview
    // still gets it.
    if (VXMetaDataRef metaData = VXDocGetMetaData(doc)) VXMetaDataSetOrientation(metaData, newOrientation);
    const int32_t direction = VXMetaDataCalcRotateDirection(oldOrientation, newOrientation);
    VXImageRef preview = VXDocGetBestPreview(doc);
    if (direction == kVXRotateNone || !preview) return kVXNoErr;
    VXImageOwner turned;
    if (VXResult err = VXImageCreateRotatedImage(preview, direction, turned.out())) return err;
    // Tells which slot the preview came from, so the turned image replaces that one and leaves the
    // other alone.
    const bool thumbnail = VXDocGetThumbnail(doc) == preview;
    if (thumbnail)
        VXDocSetThumbnail(doc, turned.get());
    else
        VXDocSetCompositeImage(doc, turned.get());
    return kVXNoErr;
}

} // namespace

VXResult BRDetailViewController::rotate(const VXExploreKey& key, int32_t oldOrientation,
                                        int32_t newOrientation) {
    // For a photo that is not on screen, dropping its cached entry is enough; nothing visible
    // needs turning.
    if (!mActive || !isCurrent(key)) {
        forgetCachedEntry(key);
        return kVXNoErr;
    }
    if (VXResult err = readMetadata(key)) return detailInputLogged(err, __LINE__);
    // The catalog's size may still be the old orientation's: the view's
    // rectangle follows the turn.
    const int32_t direction = VXMetaDataCalcRotateDirection(oldOrientation, newOrientation);
    const bool quarter = direction == kVXTranspose || direction == kVXRotate90CW ||
                         direction == kVXTransverse || direction == kVXRotate90CCW;
    // Works on a copy: 6000 by 4000 becomes 4000 by 6000 for a quarter turn, while a half turn
    // keeps the size. mDocBounds takes the result only after the stack controller has turned.
    VXSize turnedBounds = mDocBounds;
    if (quarter) std::swap(turnedBounds.width, turnedBounds.height);

    VXDocRef doc = nullptr;
    bool settingsApplied = false, profileMatched = false;
    int32_t serial = 0, type = 0;
    VXCoreStackDocCtrlr* cached = nullptr;
    if (mCache) mCache->lookupEntry(key, doc, settingsApplied, serial, cached, type, profileMatched);
    // Releases whatever the lookup handed over, on every return path. The members are references,
    // so a document assigned to doc after this point, such as the retained pending one, is
    // released too.
    struct Hold {
        VXDocRef& doc;
        VXCoreStackDocCtrlr*& ctrlr;
        ~Hold() {
            if (ctrlr) ctrlr->Release();
            if (doc) VXDocRelease(doc);
        }
    } hold{doc, cached};

    if (!doc && !cached && mPendingDoc) doc = VXDocRetain(mPendingDoc); // the result not yet shown
    if (doc) {
        if (VXResult err = turnDocument(doc, oldOrientation, newOrientation))
            return detailInputLogged(err, __LINE__);
        if (!cached) {
            // Turned on screen now, and shown again from the turned pixels
            // by the next tick (a render over them when one is due).
            queueCommand(BRDetailViewCommand::kLoadPreview, key, false, true);
            if (mImageProvider && !mStackCtrlr) {
                const QSizeF size(turnedBounds.width, turnedBounds.height);
                if (VXResult err = mImageProvider->rotate(oldOrientation, newOrientation, size))
                    return detailInputLogged(err, __LINE__);
                return detailInputLogged(refreshView(), __LINE__);
            }
            // No image provider and no controller means nothing is on screen to turn; the queued
            // preview load will show the result.
            if (!mStackCtrlr) return kVXNoErr;
        }
    }
    // The cached controller wins over the one on screen. They may be the same object, and the
    // view's rectangle is changed only in that case.
    VXCoreStackDocCtrlr* ctrlr = cached ? cached : mStackCtrlr;
    if (ctrlr) {
        if (VXResult err = BRTurnStackController(ctrlr, oldOrientation, newOrientation))
            return detailInputLogged(err, __LINE__);
        if (ctrlr == mStackCtrlr && mViewController) {
            // The cast is not checked at run time; the pointer is used only once the view confirms
            // it shows this stack controller.
            if (auto* provider =
                    static_cast<VXCoreStackDocDataProvider*>(mViewController->imageDataProvider()))
                if (mViewController->stackDocCtrlr() == ctrlr)
                    provider->setImageRect(
                        VXRectF{0, 0, float(turnedBounds.width), float(turnedBounds.height)});
        }
        if (turnedBounds.width > 0) mDocBounds = turnedBounds;
        mShownImage = mDocBounds;
        return detailInputLogged(refreshView(), __LINE__);
    }
    // Reached only when neither a document nor a controller was found, so just the displayed image
    // can be turned.
    if (mImageProvider) {
        const QSizeF size(turnedBounds.width, turnedBounds.height);
        if (VXResult err = mImageProvider->rotate(oldOrientation, newOrientation, size))
            return detailInputLogged(err, __LINE__);
        return detailInputLogged(refreshView(), __LINE__);
    }
    return kVXNoErr;
}

// Refreshes the main view first, because the navigator then takes its region from it. Reapplying
// the current magnification keeps the user's zoom, while the navigator goes back to fit.
VXResult BRDetailViewController::refreshView() {
    if (mViewController) {
        mViewController->refreshSourceImage();
        mViewController->zoomToMag(float(mViewController->magnification()), false);
    }
    if (mNavController) {
        mNavController->refreshSourceImage();
        mNavController->zoomToMag(0.0f, false);
        mNavController->setNeedsImage();
        if (mViewController) mNavController->onROIChangedRI(mViewController->viewRegionRI());
        mNavController->setNeedsDisplay(true);
    }
    return kVXNoErr;
}
