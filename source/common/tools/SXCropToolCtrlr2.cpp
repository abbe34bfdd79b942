/*
 * Runs a crop session, in which a frame and a tilt angle are edited over the whole photo before
 * they are written to the stack's crop bundle. beginCrop loads the bundle's crop into the members,
 * the mouse, keys, presets and options bar change them, and commitCrop writes them back and pushes
 * one undo step. The members hold the frame in tool coordinates, turned about the filtered image's
 * centre; stackToTool and toolToStack convert. mPushesUndo tells whether the document keeps its
 * own crop until the commit or follows the frame at once.
 */
#include "SXCropToolCtrlr2.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

#include "SXCropOptionsBar.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCStackCmdBundleCrop.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/imaging/VXImagingTypes.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

constexpr double kDegreesPerRadian = 57.295776;
constexpr double kRadiansPerDegree = 0.017453292;

// One NaN or infinite side would spread through the later geometry, so rectangles are checked with
// this before they are stored.
bool finite(const VXRectF& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

QPointF centreOf(const VXRectF& r) {
    return QPointF(double(r.x) + r.width / 2.0, double(r.y) + r.height / 2.0);
}

// Keeps the size and moves the centre, which is all that changes between stack and tool
// coordinates.
VXRectF withCentre(const VXRectF& r, const QPointF& c) {
    return VXRectF{float(c.x() - r.width / 2.0), float(c.y() - r.height / 2.0), r.width, r.height};
}

// Turns p about c by degrees, as a rotation about the z axis does
// (x' = x cos - y sin, y' = x sin + y cos).
QPointF turned(const QPointF& p, const QPointF& c, double degrees) {
    const double a = degrees * M_PI / 180.0;
    const double dx = p.x() - c.x();
    const double dy = p.y() - c.y();
    return QPointF(c.x() + dx * std::cos(a) - dy * std::sin(a), c.y() + dx * std::sin(a) + dy * std::cos(a));
}

double length(const QPointF& p) {
    return std::sqrt(p.x() * p.x() + p.y() * p.y());
}

double dot(const QPointF& a, const QPointF& b) {
    return a.x() * b.x() + a.y() * b.y();
}

// The angle between two vectors in degrees, never more than 90 (the cosine
// is limited to 0 ... 1), signed by their cross product.
double signedAngle(const QPointF& from, const QPointF& to, double cross) {
    const double lf = length(from), lt = length(to);
    // A vector without length has no direction, as when the pointer sits on the centre; 0 then
    // means no turn.
    if (lf <= 0 || lt <= 0) return 0;
    // Both vectors are scaled to length 1, so their dot product is the cosine. The clamp also
    // keeps a rounding error above 1 from making acos return NaN. From (1, 0) to (0, 2) the cosine
    // is 0 and the result is 90 with the sign of the cross product.
    const double cosine = std::clamp(dot(from / lf, to / lt), 0.0, 1.0);
    return std::acos(cosine) * (cross > 0 ? 1.0 : -1.0) * kDegreesPerRadian;
}

// Keeps a tilt within 45 degrees either way: 50 becomes 45 and -60 becomes -45.
float limitAngle(float a) {
    return std::max(std::min(a, 45.0f), -45.0f);
}

// A code without a handle image, 0 among them, gives an empty path.
QString cursorFor(uint32_t code) {
    switch (code) {
    case kVXCropHandleTopLeft:
        return QStringLiteral(":/VXWidgets/Cursors/TransformTopLeft.png");
    case kVXCropHandleTop:
        return QStringLiteral(":/VXWidgets/Cursors/TransformTop.png");
    case kVXCropHandleTopRight:
        return QStringLiteral(":/VXWidgets/Cursors/TransformTopRight.png");
    case kVXCropHandleLeft:
        return QStringLiteral(":/VXWidgets/Cursors/TransformLeft.png");
    case kVXCropHandleRight:
        return QStringLiteral(":/VXWidgets/Cursors/TransformRight.png");
    case kVXCropHandleBottomLeft:
        return QStringLiteral(":/VXWidgets/Cursors/TransformBottomLeft.png");
    case kVXCropHandleBottom:
        return QStringLiteral(":/VXWidgets/Cursors/TransformBottom.png");
    case kVXCropHandleBottomRight:
        return QStringLiteral(":/VXWidgets/Cursors/TransformBottomRight.png");
    case kVXCropHandleDrag:
        return QStringLiteral(":/VXWidgets/Cursors/Pan_Cursor.png");
    case kVXCropHandleRotate:
        return QStringLiteral(":/VXWidgets/Cursors/TransformRotate.png");
    case kVXCropHandleLevel:
        return QStringLiteral(":/VXWidgets/Cursors/Level_Cursor.png");
    default:
        return QString();
    }
}

} // namespace

SXCropToolCtrlr2::SXCropToolCtrlr2() : mPresets(KMFCropPresets::getInstance()) {
    initDefaults();
}

SXCropToolCtrlr2::~SXCropToolCtrlr2() {
    // The command has not been pushed, so the tool still owns it and must delete it.
    dropPendingCrop();
    if (mPresets) mPresets->resetSelection();
    // Cleared before initDefaults so that the service is not called again; selectFreeformPreset
    // then just resets the tool's own members.
    mPresets = nullptr;
    initDefaults();
}

// Puts the tool back to its starting values. It runs in the constructor, at the start of Init and
// in the destructor, so it has to work without a presets service, a stack or an options bar.
void SXCropToolCtrlr2::initDefaults() {
    if (mPresets) mPresets->sessionEnded();
    mSessionMode = -1;
    mGrabCode = 0;
    mAnchorRect = kNoCropRect;
    mPressPoint = QPointF();
    mShiftLock = mAltRotate = false;
    mResolution = 300;
    mDocResolutionX = mDocResolutionY = 300;
    mDocDensityUnits = 1;
    setResolutionUnits(1);
    mDimensionUnits = 100;
    if (mOptionsBar) {
        // A bar owned by a layout can live longer than the tool. Its slots test the tool pointer,
        // so clearing it here keeps them from calling a deleted tool.
        mOptionsBar->setCropTool(nullptr);
        // A bar no one took into a layout is the tool's; a parent owns the
        // others.
        if (!mOptionsBar->parent()) SXRetireToolOptionsBar(mOptionsBar.data());
        mOptionsBar = nullptr;
    }
    mSliderDrag = false;
    mPresetCategory.clear();
    setResolutionUnits(mDocDensityUnits);
    mPresetIndex = 0;
    mFlipped = false;
    // mResolution is kept in the scale toPixels expects, whichever unit the document uses. With
    // resolution units of 2 a document value of 300 is stored as 762.
    mResolution = mResolutionUnits == 2 ? int32_t(mDocResolutionX * 2.54) : mDocResolutionX;
    selectFreeformPreset();
    mAngleOffset = 0;
}

// Signals of the old service are cut before the switch, so it can no longer refill the menu. The
// call at the end fills the menu from the new service at once; with a null service the menu stays
// as it is.
void SXCropToolCtrlr2::setPresetsService(KMFCropPresets* service) {
    if (mPresets) disconnect(mPresets, nullptr, this, nullptr);
    mPresets = service;
    if (mPresets) connect(mPresets, &KMFCropPresets::UpdatePresets, this, &SXCropToolCtrlr2::UpdatePresets);
    UpdatePresets();
}

SXCropOptionsBar* SXCropToolCtrlr2::cropOptionsBar() const {
    return mOptionsBar.data();
}

// The cast relies on Init, which gives the tool a layer of this class. Callers test the result for
// null.
VXCoreViewCropLayer* SXCropToolCtrlr2::cropLayer() const {
    return static_cast<VXCoreViewCropLayer*>(layer());
}

// A function set in mModifiers replaces the keyboard query, so a gesture can run with chosen
// modifiers.
Qt::KeyboardModifiers SXCropToolCtrlr2::modifiers() const {
    return mModifiers ? mModifiers() : QGuiApplication::queryKeyboardModifiers();
}

// ---- Tool base --------------------------------------------------------------------

VXCoreViewController* SXCropToolCtrlr2::viewController() const {
    if (KMFHost* host = GetHost())
        if (VXCoreViewController* c = host->mainViewController()) return c;
    // Without a host (tests, a tool manager of a bare view) the view
    // controller the tool was initialised with.
    return KMFToolCtrlrBase::viewController();
}

VXResult SXCropToolCtrlr2::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                VXCoreViewController* controller) {
    initDefaults();
    if (VXResult err = KMFToolCtrlrBase::Init(cursorChanger, host, controller)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    auto* crop = new VXCoreViewCropLayer;
    // The layer reports the part under the pointer through the delegate, which ends in
    // cropLayerHitChanged, and passes events through the two callbacks. They capture this, so they
    // must not run once the tool is gone.
    crop->setDelegate(this);
    crop->setViewController(viewController());
    crop->setMouseCB([this](QMouseEvent* e) { mouseEvent(e); });
    crop->setKeyCB([this](QKeyEvent* e) { keyEvent(e); });
    if (VXCoreViewController* c = viewController(); c && c->view()) crop->setFrame(SXToolLayerFrame(c));
    setLayer(crop, QStringLiteral("Crop Tool"));
    if (mPresets) {
        SXSettings* s = SXSettings::sharedInstance();
        mPresets->select(s->legacyCropCurrentPresetCategory(), s->legacyCropCurrentPresetName(),
                         float(s->legacyCropCurrentWidth()), float(s->legacyCropCurrentHeight()),
                         s->legacyCropCurrentDimensionUnits());
        // The unique connection keeps a second Init, or a service already connected by
        // setPresetsService, from filling the menu twice for one signal.
        connect(mPresets, &KMFCropPresets::UpdatePresets, this, &SXCropToolCtrlr2::UpdatePresets,
                Qt::UniqueConnection);
    }
    return kVXNoErr;
}

QObject* SXCropToolCtrlr2::UndoStack() const {
    return mUndoStack.data();
}

void SXCropToolCtrlr2::setUndoStack(KMFUndoStack* stack) {
    if (stack == mUndoStack) return;
    // Without this, steps on the former stack would go on restarting the session.
    if (mUndoStack) disconnect(mUndoStack, &QUndoStack::indexChanged, this, nullptr);
    mUndoStack = stack;
    // Every step done, undone or redone (a History click too) may change
    // the document's crop under an open session.
    if (stack) connect(stack, &QUndoStack::indexChanged, this, &SXCropToolCtrlr2::followDocumentCrop);
}

// Records the bundle and its state as the tool last knew them. followDocumentCrop compares against
// this record, so a crop change made by the tool itself has to end here; otherwise the next undo
// index change would look like an outside edit and restart the session.
void SXCropToolCtrlr2::noteDocumentCrop() {
    VXCoreStackBundleCrop* bundle = mStackCtrlr ? mStackCtrlr->cropBundle() : nullptr;
    mSeenBundle = bundle;
    mSeenCrop = bundle ? bundle->sessionState() : VXCoreStackBundleCrop::SessionState{};
}

void SXCropToolCtrlr2::followDocumentCrop() {
    // The session's own step, pushed as it ends, is what the tool wrote;
    // the resize module keeps its crop in step with its own commands.
    if (!inSession() || !mPushesUndo || mPushingCrop || !mStackCtrlr) return;
    VXCoreStackBundleCrop* bundle = mStackCtrlr->cropBundle();
    // The pointer is compared as well as the state, because a step can replace or remove the
    // bundle. Two null bundles count as unchanged.
    if (bundle == mSeenBundle && (!bundle || bundle->sessionState() == mSeenCrop)) {
        // Another kind of edit: the frame the user is drawing stays, over
        // the whole photo.
        if (bundle && !bundle->shownWhole()) {
            VXCoreStackCropState info = stackCropInfo();
            // The rectangle and angle in the bundle stay; only the flag is cleared, so that the
            // photo is shown uncropped under the frame again.
            info.enabled = false;
            setStackCropInfo(info);
        }
        return;
    }
    // The document's crop is the one truth: an undo, a redo or a reset that
    // changed it starts the session again from it (its frame, its step's
    // starting point), so that leaving the tool writes what the document
    // holds now rather than a frame from before the change.
    beginCrop(mSessionMode);
    if (VXCoreViewController* c = viewController()) c->setNeedsImage(nullptr);
}

// A session belongs to one document. Another controller ends it without writing, before the
// pointer changes; setting the same controller again leaves the open session alone.
void SXCropToolCtrlr2::setDocCtrlr(VXCoreStackDocCtrlr* controller) {
    if (controller != mDocCtrlr) clearSession();
    mDocCtrlr = controller;
}

// Forgets the session without touching the bundle. The layer is told too, because it has been
// given its own rectangle and angle and would go on showing them.
void SXCropToolCtrlr2::clearSession() {
    dropPendingCrop();
    mSessionMode = -1;
    mGrabCode = 0;
    mMouseDown = false;
    mCropRect = VXRectF{};
    mAnchorRect = kNoCropRect;
    mAngle = 0;
    mAngleOffset = 0;
    mTargetWidth = mTargetHeight = 0;
    mAspectWidth = mAspectHeight = 0;
    mFlipped = false;
    mStartOrientation = 1;
    mStartCrop = VXCoreStackCropState{};
    if (VXCoreViewCropLayer* l = cropLayer()) {
        l->setCropRect(mCropRect);
        l->setAngle(0);
    }
}

// The command belongs to the tool until pushPendingCrop hands it to the undo stack. Setting the
// pointer to null makes a repeated call harmless.
void SXCropToolCtrlr2::dropPendingCrop() {
    delete mPendingCrop;
    mPendingCrop = nullptr;
}

void SXCropToolCtrlr2::UpdateCursor() {
    if (KMFCursorChanger* c = cursorChanger()) c->SetArrowCursor();
}

// Shows the whole photo while the tool is in front, by clearing the enabled flag and leaving the
// bundle's rectangle and angle alone. OrderOut sets the flag again, so the two calls belong
// together.
void SXCropToolCtrlr2::OrderIn() {
    if (mStackCtrlr) {
        VXCoreStackCropState info = stackCropInfo();
        info.enabled = false;
        setStackCropInfo(info);
        if (mOptionsBar) mOptionsBar->enableDocumentRotation(!mRotatingDocument);
    }
    if (VXCoreViewCropLayer* l = cropLayer()) {
        l->setCropRect(mCropRect);
        l->setAngle(mAngle);
    }
    if (VXCoreViewController* c = viewController()) c->setNeedsImage(nullptr);
}

void SXCropToolCtrlr2::OrderOut() {
    if (mStackCtrlr) {
        VXCoreStackCropState info = stackCropInfo();
        info.enabled = true;
        setStackCropInfo(info);
    }
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
    if (mPresets && !mLegacySettings) mPresets->sessionEnded();
}

// ---- Stack crop state ------------------------------------------------------------

// The document frames its crop (a document of several layers frames its
// canvas); a stack of the tool's own frames its image.
bool SXCropToolCtrlr2::framesDocument() const {
    // (A document of one layer frames that layer's image: the stack's own.)
    return mDocCtrlr && mStackCtrlr && mDocCtrlr->cropsAsWhole() &&
           mDocCtrlr->cropStackCtrlr() == mStackCtrlr;
}

// The uncropped extent that limits the frame. It is empty without a stack, so code that divides by
// its sides has to test for 0.
VXRectF SXCropToolCtrlr2::origImageRect() const {
    if (framesDocument()) return mDocCtrlr->cropFrameRectAt100();
    return mStackCtrlr ? mStackCtrlr->origImageRectAt100() : VXRectF{};
}

// The extent as shown. Its centre is the pivot that stackToTool and toolToStack turn about.
VXRectF SXCropToolCtrlr2::filteredImageRect() const {
    if (framesDocument()) return mDocCtrlr->croppedFrameRectAt100();
    return mStackCtrlr ? mStackCtrlr->filteredImageRectAt100() : VXRectF{};
}

// Returns kNoCropRect for "no crop" both when the bundle is missing and when it holds an empty
// rectangle, so callers test for one value. setStackCropInfo does the reverse before it stores.
VXCoreStackCropState SXCropToolCtrlr2::stackCropInfo() const {
    VXCoreStackCropState info{};
    info.cropRect = kNoCropRect;
    VXCoreStackBundleCrop* bundle = mStackCtrlr ? mStackCtrlr->cropBundle() : nullptr;
    if (!bundle) return info;
    info = bundle->cropState();
    // The bundle keeps "no crop" as an empty rectangle.
    if (info.cropRect.width <= 0 || info.cropRect.height <= 0) info.cropRect = kNoCropRect;
    return info;
}

// Writes a crop state to the bundle, and has the stack make the bundle if there is none. A state
// equal to the stored one is not set again and sends no messages, so repeated calls start no new
// render.
VXResult SXCropToolCtrlr2::setStackCropInfo(const VXCoreStackCropState& state) {
    if (!mStackCtrlr) return kVXErrNullObject;
    VXCoreStackBundleCrop* bundle = mStackCtrlr->cropBundle();
    if (!bundle) {
        // The stack makes its crop bundle (and logs when it cannot).
        if (VXResult err = mStackCtrlr->makeCropBundle(&bundle)) return err;
    }
    if (!bundle) return kVXErrNullObject;
    VXCoreStackCropState stored = state;
    if (stored.cropRect == kNoCropRect) stored.cropRect = VXRectF{};
    if (!(bundle->cropState() == stored)) {
        bundle->setCropState(stored);
        // The edit module renders again on its stack's messages (the
        // resize module renders its crop itself); a document of several
        // layers crops them all.
        if (mPushesUndo) {
            mStackCtrlr->stackChanged(false);
            if (mDocCtrlr) mDocCtrlr->cropDidChange(mStackCtrlr);
        }
    }
    // Noted even when nothing was stored, so that followDocumentCrop compares with what the bundle
    // holds now.
    noteDocumentCrop();
    return kVXNoErr;
}

// Moves the frame's centre about the pivot by the negative angle; toolToStack turns it by the
// positive one, so they cancel as long as the pivot is the same. With a pivot of (100, 100) and an
// angle of 90, a centre of (150, 100) becomes (100, 50), and toolToStack brings it back.
VXRectF SXCropToolCtrlr2::stackToTool(const VXRectF& rect, float angle) const {
    return withCentre(rect, turned(centreOf(rect), centreOf(filteredImageRect()), -angle));
}

VXRectF SXCropToolCtrlr2::toolToStack(const VXRectF& rect, float angle) const {
    return withCentre(rect, turned(centreOf(rect), centreOf(filteredImageRect()), angle));
}

// ---- Geometry ---------------------------------------------------------------------

void SXCropToolCtrlr2::storeRect(const VXRectF& rect) {
    // Without a stack, or with a side that is not finite, the old frame stays. This check is
    // silent; setCropRect logs a bad rectangle before it gets here.
    if (!mStackCtrlr || !finite(rect)) return;
    mCropRect = rect;
    if (mOptionsBar) mOptionsBar->enableApplyReset(true);
    if (VXCoreViewCropLayer* l = cropLayer()) l->setCropRect(rect);
}

void SXCropToolCtrlr2::setCropRect(const VXRectF& rect) {
    if (!finite(rect)) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return;
    }
    storeRect(rect);
}

// The range is not enforced here: dragTo, releaseAt and applyAngle pass the angle through
// limitAngle before they call.
void SXCropToolCtrlr2::setAngle(float degrees) {
    if (!std::isfinite(degrees)) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return;
    }
    if (!mStackCtrlr) return;
    mAngle = degrees;
    if (mOptionsBar) mOptionsBar->enableApplyReset(true);
    if (VXCoreViewCropLayer* l = cropLayer()) l->setAngle(degrees);
}

// Converts from the current dimension unit to pixels. At a resolution of 300, a value of 2 under
// code 200 gives 600. Under code 400 the value is a percentage of base, so 50 of 4000 gives 2000.
// Other codes take the value as pixels already.
float SXCropToolCtrlr2::toPixels(float value, float base) const {
    switch (mDimensionUnits) {
    case 200:
        return value * float(mResolution);
    case 300:
        return value * float(mResolution) * 0.39370078f;
    case 350:
        return value * float(mResolution) * 0.03937008f;
    case 400:
        return value * base / 100.0f;
    default:
        return value;
    }
}

// The reverse of toPixels; callers must pass the matching base, since it decides the result under
// code 400.
float SXCropToolCtrlr2::toUnits(float value, float base) const {
    // A resolution or a base of 0 (an empty photo, a document without a
    // resolution) would give infinity: 0 is shown instead.
    switch (mDimensionUnits) {
    case 200:
        return mResolution != 0 ? value / float(mResolution) : 0.0f;
    case 300:
        return mResolution != 0 ? value / (float(mResolution) * 0.39370078f) : 0.0f;
    case 350:
        return mResolution != 0 ? value / (float(mResolution) * 0.03937008f) : 0.0f;
    case 400:
        return base != 0 ? value / base * 100.0f : 0.0f;
    default:
        // Crop mode 1 keeps fractions; the other modes cut them off, so 1024.7 is shown as 1024.
        return mCropMode == 1 ? value : std::trunc(value);
    }
}

// Returns the largest rectangle of the set aspect inside rect, sharing its centre. An aspect of 3
// by 2 in a square of 1000 gives a height of 666.7 placed at y 166.7. If an aspect value or a side
// is 0 there is nothing to fit and rect comes back unchanged.
VXRectF SXCropToolCtrlr2::fitAspectRect(const VXRectF& rect) const {
    const float aw = mAspectWidth, ah = mAspectHeight;
    if (aw == 0 || ah == 0 || rect.width == 0 || rect.height == 0) return rect;
    VXRectF r = rect;
    const float ratio = ah / aw;
    if (ratio > rect.height / rect.width) {
        r.width = rect.height / ratio;
        r.x = rect.x + (rect.width - r.width) / 2;
    } else {
        r.height = rect.width * ratio;
        r.y = rect.y + (rect.height - r.height) / 2;
    }
    return r;
}

// Keeps a frame inside the photo turned by angle. The frame stays upright and the photo's corners
// are turned about the frame's centre instead. Each half-diagonal of the frame is then tested
// against each photo edge, and the nearest crossing limits its length, so centre and proportions
// are kept. Strict takes the frame as it is or returns the fallback; otherwise the frame is
// shrunk, or grows up to the anchor's half-diagonal.
VXRectF SXCropToolCtrlr2::constrainCropRect(const VXRectF& rect, const VXRectF& anchor,
                                            const VXRectF& fallback, float angle, bool strict) {
    if (!mStackCtrlr) return rect;
    if (!finite(rect) || !std::isfinite(angle)) return fallback;
    const VXRectF I = origImageRect();
    // True for multiples of 90: 0 and -90 match, while 12 rounds down to 0 and goes on to the
    // tilted case. Here a frame that sticks out gives the fallback in both modes.
    if (double(angle) == std::floor(angle / 90.0) * 90.0) {
        // A hair over the edge is rounding (the frame turned about the
        // photo's centre and back), not a way out: it is taken in.
        constexpr float eps = 0.01f;
        // For a photo from 0 to 4000, a right edge at 4000.005 passes and is then trimmed to 4000,
        // while one at 4000.5 gives the fallback.
        const bool inside = rect.x >= I.x - eps && rect.y >= I.y - eps &&
                            rect.x + rect.width <= I.x + I.width + eps &&
                            rect.y + rect.height <= I.y + I.height + eps;
        return inside ? VXRectFIntersect(rect, I) : fallback;
    }
    const QPointF c = centreOf(rect);
    const QPointF corners[4] = {{rect.x, rect.y},
                                {double(rect.x) + rect.width, rect.y},
                                {double(rect.x) + rect.width, double(rect.y) + rect.height},
                                {rect.x, double(rect.y) + rect.height}};
    // Directions of length 1 from the centre to the corners, starting at the top left, so 0 and 2
    // lie on one diagonal. An empty rectangle leaves them at zero, and those are skipped below
    // because wn is then 0.
    QPointF d[4];
    for (int k = 0; k < 4; ++k) {
        const QPointF v = corners[k] - c;
        const double l = length(v);
        d[k] = l > 0 ? v / l : QPointF();
    }
    const QPointF image[4] = {{I.x, I.y},
                              {double(I.x) + I.width, I.y},
                              {double(I.x) + I.width, double(I.y) + I.height},
                              {I.x, double(I.y) + I.height}};
    QPointF P[4];
    for (int i = 0; i < 4; ++i)
        P[i] = turned(image[i], c, angle);
    // Strict: the rectangle as it is; fit: it may grow back to the anchor's
    // reach about the same centre.
    double limit = strict ? length(QPointF(rect.x, rect.y) - c) : length(QPointF(anchor.x, anchor.y) - c);
    // When fitting, an anchor of 400 by 300 sets the starting limit to 250, even for a smaller
    // rect. When strict, the limit is the rect's own half-diagonal.
    bool hit = false;
    for (int i = 0; i < 4 && !(strict && hit); ++i) {
        const QPointF v = c - P[i];
        const QPointF w = P[(i + 1) % 4] - P[i];
        // Solves for the point where diagonal k meets photo edge i. Here t is the distance from
        // the centre along the diagonal, and s is the place on the edge, 0 at its start and 1 at
        // its end. A wn of 0 means the two are parallel and never cross.
        const double D = v.x() * w.y() - v.y() * w.x();
        for (int k = 0; k < 4; ++k) {
            const QPointF n = D > 0 ? QPointF(-d[k].y(), d[k].x()) : QPointF(d[k].y(), -d[k].x());
            const double wn = dot(w, n);
            if (wn == 0) continue;
            const double t = D / wn;
            const double s = dot(v, n) / wn;
            // Only a crossing nearer than the present limit counts, so the limit falls to the
            // nearest one. A corner that lies exactly on an edge is no hit, and in strict mode one
            // hit is enough to refuse the frame.
            if (t >= 0 && t < limit && s >= 0 && s <= 1) {
                limit = t;
                hit = true;
                if (strict) break;
            }
        }
    }
    if (strict && hit) return fallback;
    // The result is built from the top left direction and the diagonal to the bottom right. A
    // limit of 250 with the direction (-0.8, -0.6) gives 400 by 300.
    const VXRectF result{float(c.x() + d[0].x() * limit), float(c.y() + d[0].y() * limit),
                         float((d[2].x() - d[0].x()) * limit), float((d[2].y() - d[0].y()) * limit)};
    // Written as negated comparisons so that NaN is caught as well as 0.
    if (!(result.width > 0) || !(result.height > 0)) return fallback;
    return result;
}

// ---- Crop interface ---------------------------------------------------------------

QWidget* SXCropToolCtrlr2::optionsBar() {
    // The bar is made on the first request and without a parent, so the tool has to retire it
    // unless a layout takes it over.
    if (!mOptionsBar) setOptionsBar(new SXCropOptionsBar(nullptr, this));
    return mOptionsBar.data();
}

void SXCropToolCtrlr2::setOptionsBar(QWidget* widget) {
    if (mOptionsBar && mOptionsBar.data() != widget) {
        // The old bar may still be on screen in its layout; without a tool its slots do nothing.
        mOptionsBar->setCropTool(nullptr);
        if (!mOptionsBar->parent()) SXRetireToolOptionsBar(mOptionsBar.data());
    }
    // A null widget, or one of another class, gives null here, and the tool then works without a
    // bar.
    mOptionsBar = qobject_cast<SXCropOptionsBar*>(widget);
    if (!mOptionsBar) return;
    mOptionsBar->setCropTool(this);
    mOptionsBar->enableApplyReset(false);
    UpdatePresets();
    // A tool that has no preset yet takes the freeform one, if the service has it, so the line
    // below has a preset to show.
    if (mPresets && mPresets->presetData(KMFCropPresets::kFreeform, 0) && mPresetCategory.isEmpty() &&
        mPresetIndex == 0)
        mPresetCategory = KMFCropPresets::kFreeform;
    mOptionsBar->setCurrentPresetFromData(presetData(mPresetCategory, mPresetIndex));
}

void SXCropToolCtrlr2::UpdatePresets() {
    if (!mOptionsBar || !mPresets) return;
    QMap<QString, QStringList> map;
    mPresets->presetMap(mCropToolMode, &map);
    mOptionsBar->fillPresetMenu(map, mCropToolMode);
}

bool SXCropToolCtrlr2::isCropped() {
    return !(mCropRect == filteredImageRect());
}

// Locking takes the frame's present sides as the target size, and unlocking clears the target. A
// caller that wants another target must set it after this call, as setTargetSide does.
void SXCropToolCtrlr2::setLocked(bool on) {
    mLocked = on;
    mTargetWidth = on ? mCropRect.width : 0;
    mTargetHeight = on ? mCropRect.height : 0;
}

void SXCropToolCtrlr2::setAspectRatio(float width, float height) {
    if (!std::isfinite(width) || !std::isfinite(height)) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return;
    }
    // A width or height of 0 removes the proportion, because fitAspectRect then returns the frame
    // unchanged.
    mAspectWidth = width;
    mAspectHeight = height;
    const VXRectF fitted = fitAspectRect(mCropRect);
    // The fitted frame is also the fallback, so it is stored even when no frame can be placed
    // inside the photo.
    storeRect(constrainCropRect(fitted, mAnchorRect, fitted, mAngle, false));
}

void SXCropToolCtrlr2::aspectRatio(int32_t* width, int32_t* height) const {
    if (!width || !height) VX_LOG_EVENT(kVXErrInternal);
    if (width) *width = int32_t(mAspectWidth);
    if (height) *height = int32_t(mAspectHeight);
}

void SXCropToolCtrlr2::setRotating(bool on) {
    if (VXCoreViewCropLayer* l = cropLayer()) l->setRotating(on);
}

bool SXCropToolCtrlr2::isRotating() const {
    return cropLayer() && cropLayer()->rotating();
}

void SXCropToolCtrlr2::setLevelMode(bool on) {
    if (VXCoreViewCropLayer* l = cropLayer()) l->setLevelMode(on);
}

bool SXCropToolCtrlr2::isLevelMode() const {
    return cropLayer() && cropLayer()->levelMode();
}

void SXCropToolCtrlr2::flipWidthHeight() {
    swapWidthHeight();
    // commitCrop saves this flag with the preset, and loadPreset uses it to swap the sides again
    // in a later session.
    mFlipped = !mFlipped;
    refreshOptionsBar();
    if (VXCoreViewController* c = viewController()) {
        c->zoomToFit(false);
        c->setNeedsDisplay(false);
    }
}

void SXCropToolCtrlr2::presetInfo(QString* category, int* index) const {
    if (category) *category = mPresetCategory;
    if (index) *index = mPresetIndex;
}

void SXCropToolCtrlr2::syncPresetFromService() {
    if (!mPresets || !mPresets->hasSelection()) return;
    QString category;
    int index = 0;
    mPresets->selection(&category, &index);
    // Compared first, so a preset already in use is not applied a second time.
    if (category != mPresetCategory || index != mPresetIndex) applyPreset(category, index);
}

// A target size wins over the frame: with a target of 1200 and a frame 3000 wide, 1200 is
// reported. A target of 0 means there is none.
float SXCropToolCtrlr2::width() const {
    return mTargetWidth > 0 ? mTargetWidth : mCropRect.width;
}

float SXCropToolCtrlr2::height() const {
    return mTargetHeight > 0 ? mTargetHeight : mCropRect.height;
}

void SXCropToolCtrlr2::setWidthFromBar(float value) {
    setSideFromBar(value, true);
}

void SXCropToolCtrlr2::setHeightFromBar(float value) {
    setSideFromBar(value, false);
}

// A side typed into the options bar makes the crop a custom size.
void SXCropToolCtrlr2::setSideFromBar(float value, bool horizontal) {
    if (!std::isfinite(value)) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return;
    }
    setTargetSide(value, horizontal);
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
    // Has to come before updateCustomPreset, which replaces this category and index by those of
    // the service's own entry. Crop mode 2 also makes refreshOptionsBar show the resolution.
    if (mCropToolMode) {
        mPresetCategory = KMFCropPresets::kCustom;
        mPresetIndex = 0;
        mCropMode = 2;
    }
    updateCustomPreset();
    refreshOptionsBar();
}

void SXCropToolCtrlr2::setWidth(float value) {
    setTargetSide(value, true);
}

void SXCropToolCtrlr2::setHeight(float value) {
    setTargetSide(value, false);
}

// Sets one side of the target size and fits the largest frame of the new proportion into the
// anchor. Say an unlocked frame and its anchor are both 3000 by 2000 pixels and the width is set
// to 1000: the target becomes 1000 by 2000, and the frame becomes 1000 by 2000, centred in the
// anchor.
void SXCropToolCtrlr2::setTargetSide(float value, bool horizontal) {
    // This must come first, because locking overwrites both target sides with those of the frame.
    if (!mLocked) setLocked(true);
    if (horizontal) {
        mTargetWidth = toPixels(value, mAnchorRect.width);
        if (mTargetHeight == 0) mTargetHeight = mAnchorRect.height;
    } else {
        mTargetHeight = toPixels(value, mAnchorRect.height);
        if (mTargetWidth == 0) mTargetWidth = mAnchorRect.width;
    }
    mAspectWidth = mTargetWidth;
    mAspectHeight = mTargetHeight;
    const VXRectF fitted = fitAspectRect(mAnchorRect);
    const VXRectF r = constrainCropRect(fitted, mAnchorRect, fitted, mAngle, false);
    // The aspect was lent to fitAspectRect for this one fit. A press sets it again from the frame
    // when a locked drag needs it.
    mAspectWidth = mAspectHeight = 0;
    storeRect(r);
}

// Exchanges the target sides: 600 by 400 becomes 400 by 600, with the aspect to match. For a side
// of 0 the aspect takes the photo's opposite side instead. With keepRect the frame is left alone
// and the aspect stays set, because loadPreset goes on to use it.
void SXCropToolCtrlr2::swapTargetSize(bool keepRect) {
    const VXRectF I = origImageRect();
    const float oldW = mTargetWidth, oldH = mTargetHeight;
    if (oldW != 0) mTargetHeight = oldW;
    if (oldH != 0) mTargetWidth = oldH;
    mAspectWidth = oldH != 0 ? oldH : I.height;
    mAspectHeight = oldW != 0 ? oldW : I.width;
    if (keepRect) return;
    const VXRectF fitted = fitAspectRect(I);
    const VXRectF r = constrainCropRect(fitted, mAnchorRect, fitted, mAngle, false);
    mAspectWidth = mAspectHeight = 0;
    storeRect(r);
}

void SXCropToolCtrlr2::setDimensionUnits(int32_t code) {
    mDimensionUnits = code;
    refreshOptionsBar();
}

// Scales the target with the resolution, so the size shown under code 200 stays the same. Going
// from 300 to 150 turns a target of 1200 by 900 into 600 by 450, and both are shown as 4 by 3.
void SXCropToolCtrlr2::setResolution(float value) {
    if (!std::isfinite(value)) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return;
    }
    const int32_t next = mResolutionUnits == 2 ? int32_t(value * 2.54f) : int32_t(value);
    // An old resolution of 0 gives no ratio to scale by: the target keeps
    // its pixels.
    if (mResolution != 0) {
        const double ratio = double(next) / double(mResolution);
        // Adding a half before the cut rounds a positive side to the nearest whole pixel.
        mTargetWidth = float(std::trunc(mTargetWidth * ratio + 0.5));
        mTargetHeight = float(std::trunc(mTargetHeight * ratio + 0.5));
    }
    mResolution = next;
    refreshOptionsBar();
}

// Replaces the offset in the angle and keeps the user's own tilt. An offset of 270 is stored as
// -90. An angle of 95 with an offset of 90 becomes 5 when the offset is set to 0, and the bar
// shows 5 before and after.
void SXCropToolCtrlr2::setAngleOffset(int32_t degrees) {
    int32_t next = degrees;
    if (next > 180) next -= 360;
    if (next <= -180) next += 360;
    const float a = mAngle - float(mAngleOffset) + float(next);
    mAngleOffset = next;
    const VXRectF r = constrainCropRect(mCropRect, mAnchorRect, mCropRect, a, false);
    setAngle(a);
    storeRect(r);
    refreshOptionsBar();
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
}

// Sends two signals, in this order, and writes nothing itself; the crop is written by commitCrop.
void SXCropToolCtrlr2::applyCrop() {
    emit aboutToApplyCropSignal();
    emit applyCropSignal();
}

namespace {

VXResult connectResult(bool ok) {
    return ok ? kVXNoErr : kVXErrNoWorker; // 1003: the connection could not be made
}

} // namespace

// A null receiver or slot is reported as a failure without calling connect. The signal is named as
// text, so the slot has to be given in the form the SLOT macro makes.
VXResult SXCropToolCtrlr2::connectApplyCrop(QObject* receiver, const char* slot) {
    return connectResult(receiver && slot && connect(this, SIGNAL(applyCropSignal()), receiver, slot));
}
VXResult SXCropToolCtrlr2::connectResetCrop(QObject* receiver, const char* slot) {
    return connectResult(receiver && slot && connect(this, SIGNAL(resetCropSignal()), receiver, slot));
}
VXResult SXCropToolCtrlr2::connectCropControllerChanged(QObject* receiver, const char* slot) {
    return connectResult(receiver && slot &&
                         connect(this, SIGNAL(cropControllerChangedSignal()), receiver, slot));
}
VXResult SXCropToolCtrlr2::connectAboutToApplyCrop(QObject* receiver, const char* slot) {
    return connectResult(receiver && slot && connect(this, SIGNAL(aboutToApplyCropSignal()), receiver, slot));
}
// A null receiver counts as done. Passed on to Qt it would match every receiver and cut
// connections that belong to others.
VXResult SXCropToolCtrlr2::disconnectApplyCrop(QObject* receiver, const char* slot) {
    return !receiver ? kVXNoErr : connectResult(disconnect(this, SIGNAL(applyCropSignal()), receiver, slot));
}
VXResult SXCropToolCtrlr2::disconnectResetCrop(QObject* receiver, const char* slot) {
    return !receiver ? kVXNoErr : connectResult(disconnect(this, SIGNAL(resetCropSignal()), receiver, slot));
}
VXResult SXCropToolCtrlr2::disconnectCropControllerChanged(QObject* receiver, const char* slot) {
    return !receiver ? kVXNoErr
                     : connectResult(disconnect(this, SIGNAL(cropControllerChangedSignal()), receiver, slot));
}
VXResult SXCropToolCtrlr2::disconnectAboutToApplyCrop(QObject* receiver, const char* slot) {
    return !receiver ? kVXNoErr
                     : connectResult(disconnect(this, SIGNAL(aboutToApplyCropSignal()), receiver, slot));
}

void SXCropToolCtrlr2::setCustomPresets(const QList<KMFCropToolData>& list) {
    if (mPresets) mPresets->setCustomPresets(list);
}

bool SXCropToolCtrlr2::isManageCustomSizesEntry(const QString& category, int index) {
    return mPresets && mPresets->isManageCustomSizesEntry(category, index);
}

KMFCropToolData* SXCropToolCtrlr2::presetData(const QString& category, int index) {
    return mPresets ? mPresets->presetData(category, index) : nullptr;
}

void SXCropToolCtrlr2::dimensionUnitNames(QStringList* list) const {
    if (list) *list = KMFCropPresets::GetDimensionUnitNames();
}

void SXCropToolCtrlr2::currentSizeInUnits(float* width, float* height, QString* unitName) {
    float w = 0, h = 0;
    const QString name = KMFCropPresets::GetDimensionUnitName(mDimensionUnits);
    // A unit code without a name gives 0 for both sides and an empty name.
    if (!name.isEmpty()) {
        const VXRectF O = origImageRect();
        // The parameters have the same names as the two methods and hide them, so this has to be
        // written out.
        w = toUnits(this->width(), O.width);
        h = toUnits(this->height(), O.height);
    }
    if (width) *width = w;
    if (height) *height = h;
    if (unitName) *unitName = name;
}

void SXCropToolCtrlr2::customPresets(QList<KMFCropToolData>* list) const {
    if (mPresets && list) mPresets->presetsInCategory(KMFCropPresets::kCustom, list);
}

// Copies the target size into the service's custom entry, so that the menu and the bar can show a
// typed size as a preset. It does nothing to the frame.
void SXCropToolCtrlr2::updateCustomPreset() {
    if (!mPresets) return;
    QString category;
    int index = 0;
    KMFCropToolData* data = mPresets->customPresetData(&category, &index);
    if (!mStackCtrlr) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    if (!data) return;
    QString name = KMFCropPresets::kCustom;
    if (mCropToolMode) {
        if (mPresetCategory == KMFCropPresets::kCustom) {
            mPresetCategory = category;
            mPresetIndex = index;
        } else {
            // Another preset stays the current one; the custom entry just takes over its category
            // as a name.
            name = mPresetCategory;
        }
    } else {
        if (category != mPresetCategory || index != mPresetIndex) {
            mPresetCategory = category;
            mPresetIndex = index;
        }
        // Outside the crop tool mode the custom entry always becomes the current preset, in the
        // mode where refreshOptionsBar hides the dimension units.
        mCropMode = 1;
    }
    const VXRectF O = origImageRect();
    if (O.width == 0 || O.height == 0) {
        VX_LOG_EVENT(kVXErrTestRequestMissing); // 1029: no photo size to measure against
        return;
    }
    // The sides are stored in the current unit together with its code, since loadPreset needs the
    // unit to turn them back into pixels.
    data->setCropMode(mCropMode);
    data->setName(name);
    data->setHorizontalValue(toUnits(mTargetWidth, O.width));
    data->setVerticalValue(toUnits(mTargetHeight, O.height));
    data->setDimensionUnits(mDimensionUnits);
    if (mOptionsBar) mOptionsBar->setCurrentPresetFromData(data);
}

VXResult SXCropToolCtrlr2::rotateDocument(int32_t direction) {
    mRotatingDocument = true;
    // The stack turns by the imaging layer's directions, not by the tool's
    // two codes (passed through, 2 would turn the photo upside down).
    const int32_t turn = direction == 2 ? kVXRotate90CW : kVXRotate90CCW;
    // Read before the turn, because turnFrame needs the old extent to find where the frame lay in
    // it.
    const VXRectF before = filteredImageRect();
    VXResult err = kVXErrNullObject;
    if (mDocCtrlr)
        err = mDocCtrlr->rotateDirection(turn, false, true);
    else if (mStackCtrlr)
        err = mStackCtrlr->rotateDirection(turn, false, true, nullptr);
    // Cleared on every path: a flag left set after a failed turn would keep
    // a later reset from turning the photo back.
    mRotatingDocument = false;
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
    // After a failed or cancelled turn the photo stands as before, so the frame must stay too.
    if (err == kVXNoErr) turnFrame(turn == kVXRotate90CW, before);
    noteDocumentCrop();
    return err;
}

void SXCropToolCtrlr2::turnFrame(bool clockwise, const VXRectF& before) {
    // The frame turns with the photo: the same part of it stays framed, its
    // sides swapped, its tilt against the photo kept.
    const VXRectF after = filteredImageRect();
    // Maps a rectangle through the quarter turn, relative to the extents before and after it. In
    // an extent of 400 by 300 turned clockwise, a frame of 100 by 50 at (10, 20) moves to (230,
    // 10) and becomes 50 by 100.
    const auto turn = [&](const VXRectF& r) {
        const float x = r.x - before.x, y = r.y - before.y;
        const float nx = clockwise ? before.height - (y + r.height) : y;
        const float ny = clockwise ? x : before.width - (x + r.width);
        return VXRectF{after.x + nx, after.y + ny, r.height, r.width};
    };
    if (!finite(mCropRect) || mCropRect.width <= 0 || mCropRect.height <= 0) return;
    const VXRectF anchor = turn(mAnchorRect);
    storeRect(turn(mCropRect));
    mAnchorRect = anchor;
    // The turn has swapped the frame's sides as a flip does, so the flag that is saved with the
    // preset changes with it.
    mFlipped = !mFlipped;
    refreshOptionsBar();
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
}

// ---- Sessions ---------------------------------------------------------------------

void SXCropToolCtrlr2::centreViewOnCrop() {
    VXCoreViewController* c = viewController();
    if (!c) return;
    c->setViewCenterRI(centreOf(mCropRect));
}

// A magnification of 0 stands for a view fitted to its window, as the use of calcFitMag in
// magnification shows. Such a view does not pan with the frame.
bool SXCropToolCtrlr2::viewFollowsCrop() const {
    VXCoreViewController* c = viewController();
    return c && c->magnification() != 0;
}

float SXCropToolCtrlr2::magnification() const {
    VXCoreViewController* c = viewController();
    if (!c) return 0;
    return c->magnification() == 0 ? c->calcFitMag() : float(c->magnification());
}

// Starts a session, or starts it again, from the crop the bundle holds. The order matters: first
// the undo step records the state before the session, then the frame is read, then the resolution,
// and the presets come last because they measure against the first two. Without a stack only the
// mode is stored.
void SXCropToolCtrlr2::beginCrop(int32_t mode) {
    // Asked before makeCropBundle can add a bundle, so that it tells a crop that was there before
    // from a bundle made just now.
    const bool hadBundle = mStackCtrlr && mStackCtrlr->cropBundle();
    mSessionMode = mode;
    if (!mStackCtrlr) return;
    if (mPushesUndo) {
        // The session's one "Crop" step starts from the bundle as it is now
        // (the resize module pushes commands of its own).
        VXCoreStackBundleCrop* bundle = nullptr;
        if (VXResult err = mStackCtrlr->makeCropBundle(&bundle); err && err != kVXErrCancelled)
            VX_LOG_EVENT(err);
        // When the session is started again, the step of the earlier start is dropped, so there is
        // one pending command at most.
        dropPendingCrop();
        if (bundle) {
            mPendingCrop = new PCStackCmdBundleCrop(mStackCtrlr, bundle);
            mPendingCrop->setDocCtrlr(mDocCtrlr);
            // The session's view of the whole photo is no part of the
            // bundle's recorded state: undo gives back a crop that shows.
            mPendingCrop->loadOrigStateFromBundle();
            mPendingCrop->setOrigOrientation(mPendingCrop->currentOrientation());
            // pushPendingCrop compares the final crop with this one to decide whether there is a
            // step to push.
            mStartCrop = committedCrop();
        }
    }
    VXCoreStackCropState info = stackCropInfo();
    mStartOrientation = mStackCtrlr->orientation();
    info.enabled = false;
    // The edit module's document keeps its own crop (none, or the last one
    // written) under the session's frame; the resize module's bundle shows
    // the frame's start.
    VXCoreStackCropState shown = info;
    // Without a crop the frame starts as the whole photo, straight.
    if (shown.cropRect == kNoCropRect) {
        shown.cropRect = origImageRect();
        shown.angle = 0;
    }
    setStackCropInfo(mPushesUndo ? info : shown);
    info = shown;
    // Converted after the state above is written, because the pivot is read from the filtered
    // image at this moment.
    const VXRectF rect = stackToTool(info.cropRect, info.angle);
    mAnchorRect = mCropRect = rect;
    mAngle = std::isfinite(info.angle) ? info.angle : 0.0f;
    if (VXCoreViewCropLayer* l = cropLayer()) {
        l->setCropRect(mCropRect);
        l->setAngle(mAngle);
    }
    if (mOptionsBar) mOptionsBar->enableApplyReset(true);
    if (VXCoreViewController* c = viewController()) {
        c->zoomToFit(false);
        centreViewOnCrop();
        c->setNeedsDisplay(false);
    }
    if (mDocCtrlr) {
        mDocResolutionX = int32_t(mDocCtrlr->docResolutionX());
        mDocResolutionY = int32_t(mDocCtrlr->docResolutionY());
        mDocDensityUnits = mDocCtrlr->docDensityUnits();
        setResolutionUnits(mDocDensityUnits);
        mResolution = mResolutionUnits == 2 ? int32_t(mDocCtrlr->docResolutionX() * 2.54f)
                                            : int32_t(mDocCtrlr->docResolutionX());
    }
    // A service that keeps its selection must not have it replaced by the saved preset.
    if (mPresets && !mPresets->keepsSelection()) {
        const VXRectF O = origImageRect();
        mPresets->setOriginalSize(O.width, O.height, 100);
        SXSettings* s = SXSettings::sharedInstance();
        QString category =
            mLegacySettings ? s->legacyCropCurrentPresetCategory() : s->cropCurrentPresetCategoryV2();
        QString name = mLegacySettings ? s->legacyCropCurrentPresetName() : s->cropCurrentPresetNameV2();
        float W = float(mLegacySettings ? s->legacyCropCurrentWidth() : s->cropCurrentWidthV2());
        float H = float(mLegacySettings ? s->legacyCropCurrentHeight() : s->cropCurrentHeightV2());
        // A saved size that is not finite counts as no size.
        if (!std::isfinite(W) || !std::isfinite(H)) W = H = 0;
        // The saved size follows the orientation of the current rectangle.
        if (H != 0 && mAnchorRect.height != 0) {
            // A square counts as wide and tall at once, so it never causes a swap. A saved size of
            // 4 by 6 over a frame of 3000 by 2000 becomes 6 by 4.
            const bool savedWide = W / H >= 1, anchorWide = mAnchorRect.width / mAnchorRect.height >= 1;
            const bool savedTall = W / H <= 1, anchorTall = mAnchorRect.width / mAnchorRect.height <= 1;
            if (!((savedWide && anchorWide) || (savedTall && anchorTall))) std::swap(W, H);
        }
        // A crop that was there before and is tilted, or differs from the shown image, need not
        // have the saved preset's shape, so it is taken as freeform.
        if (hadBundle && (!(info.cropRect == filteredImageRect()) || info.angle != 0)) {
            category = name = KMFCropPresets::kFreeform;
        }
        const bool freeform = name == KMFCropPresets::kFreeform;
        mCropMode = freeform ? 0 : 1;
        if (freeform || name == KMFCropPresets::kOriginalRatio) {
            W = mAnchorRect.width;
            H = mAnchorRect.height;
        }
        mPresets->select(category, name, W, H, 100);
        QString selected;
        int index = -1;
        // The saved preset may be gone, for example a deleted custom size; freeform is selected
        // instead, so the tool always ends up with a category and an index.
        if (mPresets->selection(&selected, &index)) {
            mPresetCategory = selected;
            mPresetIndex = index;
        } else {
            mPresets->select(KMFCropPresets::kFreeform, KMFCropPresets::kFreeform, 0, 0, 100);
            mPresetCategory = KMFCropPresets::kFreeform;
            mPresetIndex = 0;
        }
        mFlipped = false;
        if (mCropMode == 1) setLocked(true);
        setWidth(W);
        setHeight(H);
        // setWidth and setHeight lock the frame, so freeform has to be unlocked after them. That
        // also clears the target size they set.
        if (mCropMode != 1) setLocked(false);
    }
    // The edit module's bundle keeps the preset its crop was made with: the
    // next session shows that preset again over the same rectangle.
    if (mPushesUndo && hadBundle)
        if (VXCoreStackBundleCrop* bundle = mStackCtrlr->cropBundle()) {
            QString category;
            int32_t index = 0;
            bool flipped = false;
            bundle->presetInfo(&category, &index, &flipped);
            if (!category.isEmpty() && presetData(category, index))
                loadPreset(category, index, flipped, true);
        }
    refreshOptionsBar();
    noteDocumentCrop();
}

// Ends the session. The preset is saved first, then the frame is written to the bundle, and the
// undo step is pushed last, because it reads its final state from the bundle.
void SXCropToolCtrlr2::commitCrop() {
    const float Wu = toUnits(width(), mAnchorRect.width);
    const float Hu = toUnits(height(), mAnchorRect.height);
    // The preset part: a preset that is gone (a deleted custom size) is
    // logged and skipped, but the crop itself is still written.
    if (KMFCropToolData* data = presetData(mPresetCategory, mPresetIndex)) {
        // Freeform saves 0 by 0, since it has no size of its own; beginCrop takes the frame's
        // sides for it.
        const bool freeform = data->cropMode() == 0;
        SXSettings* s = SXSettings::sharedInstance();
        if (mLegacySettings) {
            s->setLegacyCropCurrentPresetCategory(mPresetCategory);
            s->setLegacyCropCurrentPresetName(data->name());
            s->setLegacyCropCurrentWidth(freeform ? 0.0 : double(Wu));
            s->setLegacyCropCurrentHeight(freeform ? 0.0 : double(Hu));
        } else {
            s->setCropCurrentPresetCategoryV2(mPresetCategory);
            s->setCropCurrentPresetNameV2(data->name());
            s->setCropCurrentWidthV2(freeform ? 0.0 : double(Wu));
            s->setCropCurrentHeightV2(freeform ? 0.0 : double(Hu));
        }
        const QString name = data->name(); // select may rebuild the lists
        if (mPresets) mPresets->select(mPresetCategory, name, Wu, Hu, 100);
    } else {
        VX_LOG_EVENT(kVXErrNotFound);
    }
    if (mOptionsBar) mOptionsBar->enableApplyReset(false);
    // Part of the session's step: undo brings the earlier preset back too.
    if (mPushesUndo && mStackCtrlr)
        if (VXCoreStackBundleCrop* bundle = mStackCtrlr->cropBundle())
            bundle->setPresetInfo(mPresetCategory, mPresetIndex, mFlipped);
    if (mStackCtrlr) {
        VXCoreStackCropState info = stackCropInfo();
        info.enabled = true;
        // The bundle holds stack coordinates, so this undoes the conversion made in beginCrop,
        // with the angle the user has set since.
        info.cropRect = toolToStack(mCropRect, mAngle);
        info.angle = mAngle;
        // The whole photo, straight, is no crop: the edit module's bundle
        // then stays as it was before a session that changed nothing.
        const VXRectF O = origImageRect();
        if (mPushesUndo && info.angle == 0 && std::fabs(info.cropRect.x - O.x) < 0.01f &&
            std::fabs(info.cropRect.y - O.y) < 0.01f && std::fabs(info.cropRect.width - O.width) < 0.01f &&
            std::fabs(info.cropRect.height - O.height) < 0.01f)
            info.cropRect = kNoCropRect;
        setStackCropInfo(info);
    }
    if (VXCoreViewController* c = viewController()) {
        c->zoomToFit(false);
        c->setNeedsImage(nullptr);
    }
    if (KMFHost* host = GetHost())
        if (VXCoreViewController* nav = host->navigatorViewController()) {
            nav->zoomToFit(false);
            nav->setNeedsImage(nullptr);
        }
    pushPendingCrop();
    // Cleared after the push. The signal that the push causes is kept away by mPushingCrop, not by
    // the end of the session.
    mSessionMode = -1;
    refreshOptionsBar();
}

// Brings the bundle's crop into one form, so that two states can be compared with ==.
VXCoreStackCropState SXCropToolCtrlr2::committedCrop() const {
    VXCoreStackCropState state = stackCropInfo();
    // "No crop" and the whole photo straight are the same crop.
    const VXRectF O = origImageRect();
    if (state.cropRect == kNoCropRect || (state.angle == 0 && state.cropRect == O))
        state.cropRect = VXRectF{};
    // A session clears this flag to show the whole photo. Setting it here keeps that from counting
    // as a change.
    state.enabled = true;
    return state;
}

// Hands the pending step to the undo stack, which then owns it, or deletes it. The member is
// cleared first, so the command never has two owners.
void SXCropToolCtrlr2::pushPendingCrop() {
    PCStackCmdBundleCrop* command = mPendingCrop;
    mPendingCrop = nullptr;
    if (!command) return;
    // The bundle and the document already show the session's result: the
    // step is pushed as applied, and only when something changed.
    command->loadStateFromBundle();
    command->setOrientation(command->currentOrientation());
    // The orientation is compared too, because a session that only turned the photo still needs
    // its step.
    const bool changed =
        command->origOrientation() != command->orientation() || !(committedCrop() == mStartCrop);
    if (!mPushesUndo || !mUndoStack || !changed) {
        delete command;
        return;
    }
    command->setApplied(true);
    // Pushing changes the stack's index, and that signal calls followDocumentCrop. The flag keeps
    // the tool from taking its own step for an outside edit and starting the session again.
    mPushingCrop = true;
    mUndoStack->push(command);
    mPushingCrop = false;
}

// Puts the frame back to the whole photo, straight and freeform, while the session stays open.
// skipOrientation leaves the quarter turns made since beginCrop, and fitView also fits the view
// again.
void SXCropToolCtrlr2::resetCropState(bool skipOrientation, bool fitView) {
    setResolutionUnits(mDocDensityUnits);
    mResolution = mResolutionUnits == 2 ? int32_t(mDocResolutionX * 2.54) : mDocResolutionX;
    if (mStackCtrlr) {
        // A reset that arrives while rotateDocument is at work must not turn the photo back, and
        // an orientation that has not changed needs no turn.
        if (IsEnabled() && !mRotatingDocument && !skipOrientation &&
            mStackCtrlr->orientation() != mStartOrientation) {
            VXResult err = mDocCtrlr ? mDocCtrlr->rotate(mStartOrientation, false, true)
                                     : mStackCtrlr->rotate(mStartOrientation, false, true, nullptr);
            if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
        }
        VXCoreStackCropState info = stackCropInfo();
        info.cropRect = origImageRect();
        info.angle = 0;
        // An edit session leaves the document's crop alone until commitCrop; the other kind shows
        // the reset at once.
        if (!mPushesUndo) setStackCropInfo(info);
        storeRect(info.cropRect);
        setAngle(0);
        mAnchorRect = mCropRect;
    }
    if (mPresets) {
        mPresets->resetSelection();
        mPresets->setOriginalSize(mAnchorRect.width, mAnchorRect.height, 100);
        if (mPresets->hasSelection())
            mPresets->select(KMFCropPresets::kFreeform, KMFCropPresets::kFreeform, mAnchorRect.width,
                             mAnchorRect.height, 100);
    }
    mPresetCategory = KMFCropPresets::kFreeform;
    mPresetIndex = 0;
    mFlipped = false;
    selectFreeformPreset();
    mAngleOffset = 0;
    if (mOptionsBar) mOptionsBar->enableApplyReset(true);
    if (fitView) {
        if (VXCoreViewController* c = viewController()) {
            c->zoomToFit(false);
            c->setNeedsImage(nullptr);
        }
    }
    refreshOptionsBar();
}

// Clears the lock, the aspect and the target, which leaves the frame free. If the service's
// freeform entry carries another name, that entry is applied like any other preset instead.
void SXCropToolCtrlr2::selectFreeformPreset() {
    if (mPresets) {
        mPresetCategory = KMFCropPresets::kFreeform;
        mPresetIndex = 0;
        KMFCropToolData* data = mPresets->presetData(KMFCropPresets::kFreeform, 0);
        if (data && data->name() != KMFCropPresets::kFreeform) {
            applyPreset(KMFCropPresets::kFreeform, 0);
            return;
        }
    }
    mAspectWidth = mAspectHeight = 0;
    setLocked(false);
    mTargetWidth = mTargetHeight = 0;
    mCropMode = 0;
}

// Shapes the frame to a preset. With keepRect the present frame stays if it already has the
// preset's proportions, as when beginCrop shows a saved crop again; otherwise a frame is fitted
// into the whole photo. A missing preset, or one with a negative or non-finite side, leaves the
// tool as it was.
void SXCropToolCtrlr2::loadPreset(const QString& category, int index, bool flipped, bool keepRect) {
    KMFCropToolData* data = presetData(category, index);
    if (!data) return;
    const int32_t units = data->dimensionUnits();
    float hv = data->horizontalValue(), vv = data->verticalValue();
    if (!std::isfinite(hv) || !std::isfinite(vv) || hv < 0 || vv < 0) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return;
    }
    // For a photo of 3000 by 4000, a preset of 6 by 4 is used as 4 by 6.
    const VXRectF I = origImageRect();
    // The long side follows the photo; a square photo keeps the preset's.
    if ((I.width > I.height && vv > hv) || (I.height > I.width && hv > vv)) std::swap(hv, vv);
    mCropMode = data->cropMode();
    // The unit is set before the sides are converted below, because toPixels reads it from the
    // member.
    if (mCropMode == 2 && hv > 0 && vv > 0 && units >= 100) setDimensionUnits(units);
    if (mCropMode == 0) {
        mTargetWidth = mTargetHeight = 0;
        flipped = false;
    } else {
        const float tw = toPixels(hv, I.width), th = toPixels(vv, I.height);
        // Sets the target size and the preset through the common path; the aspect below is then
        // taken from the targets it stored.
        setCropState(mAngle, keepRect ? mCropRect : I, mAnchorRect, tw, th, mDimensionUnits, mResolution,
                     mResolutionUnits, mLocked, mCropMode, category, index);
        mAspectWidth = mTargetWidth;
        mAspectHeight = mTargetHeight;
        VXRectF r;
        if (keepRect) {
            // Swaps the targets and the aspect but not the frame, so the comparison below is made
            // with the flipped shape.
            if (flipped) swapTargetSize(true);
            // Compares height over width. A frame of 3000 by 2000 matches an aspect of 6 by 4; a
            // difference above 0.001 means the frame has another shape and is fitted anew.
            const bool sameShape =
                mCropRect.width > 0 && mAspectWidth > 0 &&
                std::fabs(mCropRect.height / mCropRect.width - mAspectHeight / mAspectWidth) <= 0.001f;
            r = sameShape ? mCropRect : fitAspectRect(I);
        } else {
            r = fitAspectRect(I);
        }
        storeRect(constrainCropRect(r, mAnchorRect, r, mAngle, false));
    }
    mAspectWidth = mAspectHeight = 0;
    mLocked = mCropMode != 0;
    mPresetCategory = category;
    mPresetIndex = index;
    mFlipped = flipped;
    if (mOptionsBar) {
        mOptionsBar->enableApplyReset(true);
        mOptionsBar->setCurrentPresetFromData(data);
    }
    // The first call ran before the frame was fitted. This one passes the final values through
    // again, so that the custom entry, the view's centre and the bar agree with them.
    setCropState(mAngle, mCropRect, mAnchorRect, mTargetWidth, mTargetHeight, mDimensionUnits, mResolution,
                 mResolutionUnits, mLocked, mCropMode, mPresetCategory, mPresetIndex);
}

// Sets the whole state of the tool in one call. If a number is not finite it logs, returns false
// and changes nothing.
bool SXCropToolCtrlr2::setCropState(float angle, const VXRectF& rect, const VXRectF& anchor, float width,
                                    float height, int32_t dimensionUnits, int32_t resolution,
                                    int32_t resolutionUnits, bool locked, int32_t cropMode,
                                    const QString& presetCategory, int32_t presetIndex) {
    if (!std::isfinite(angle) || !finite(rect) || !finite(anchor) || !std::isfinite(width) ||
        !std::isfinite(height)) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return false;
    }
    // The frame is the tool's until it is written: the edit module's
    // document keeps its crop meanwhile (its undo steps record that one).
    if (mStackCtrlr && !mPushesUndo) {
        VXCoreStackCropState info = stackCropInfo();
        info.cropRect = origImageRect();
        info.angle = 0;
        setStackCropInfo(info);
    }
    mLocked = locked;
    mAnchorRect = anchor;
    mCropMode = cropMode;
    mPresetCategory = presetCategory;
    mPresetIndex = presetIndex;
    const float a = std::max(std::min(angle, 45.0f), -45.0f);
    storeRect(constrainCropRect(rect, anchor, rect, a, true));
    setAngle(a);
    // Resolution, units and target must be in place before updateCustomPreset and
    // refreshOptionsBar, which convert with them.
    mResolution = resolution;
    mResolutionUnits = resolutionUnits;
    mDimensionUnits = dimensionUnits;
    mTargetWidth = width;
    mTargetHeight = height;
    if (mCropToolMode) updateCustomPreset();
    centreViewOnCrop();
    refreshOptionsBar();
    return true;
}

// Shows the tool's state in the bar. Signals are blocked for the values, since each would
// otherwise come back as a user's edit and run the tool again. Without a bar, a presets service or
// a stack it does nothing and does not emit the signal either.
void SXCropToolCtrlr2::refreshOptionsBar() {
    if (!mOptionsBar || !mPresets || !mStackCtrlr) return;
    const VXRectF F = filteredImageRect();
    mOptionsBar->setCurrentPresetFromData(presetData(mPresetCategory, mPresetIndex));
    mOptionsBar->setWidthAndBlockSignals(toUnits(width(), F.width));
    mOptionsBar->setHeightAndBlockSignals(toUnits(height(), F.height));
    mOptionsBar->setLevelAndBlockSignals(isLevelMode());
    mOptionsBar->setUnitsFromCode(mDimensionUnits);
    mOptionsBar->setResolutionVisible(mCropMode == 2);
    mOptionsBar->setDimensionUnitsVisible(mCropMode != 1);
    // Undoes the factor of 2.54 applied on input, so a stored 762 is shown as 300 with resolution
    // units of 2.
    mOptionsBar->setResolutionAndBlockSignals(mResolutionUnits == 2 ? int(mResolution / 2.54) : mResolution);
    mOptionsBar->setResolutionUnitsFromCode(mResolutionUnits);
    mOptionsBar->enableWidthHeight(mCropMode != 0);
    mOptionsBar->enableFlipWidthHeight(mCropMode != 0);
    // The bar shows the tilt without the offset: an angle of 95 with an offset of 90 appears as 5.
    mOptionsBar->setAngleAndBlockSignals(mAngle - float(mAngleOffset));
    emit cropControllerChangedSignal();
}

// ---- Input ------------------------------------------------------------------------

void SXCropToolCtrlr2::setGrabCode(uint32_t code) {
    // The "none" code and 0 both mean that no part is held. Storing 0 for both lets dragTo test a
    // single value.
    mGrabCode = code == kVXCropHandleNone ? 0 : code;
    KMFCursorChanger* changer = cursorChanger();
    if (!changer) return;
    const QString path = cursorFor(mGrabCode);
    // The handle images put their hot spot at their top-left pixel.
    if (mGrabCode != 0)
        changer->SetCursorImage(path, 0, 0);
    else
        changer->SetCursorImage(path, -1, -1);
}

void SXCropToolCtrlr2::cropLayerHitChanged(VXCoreViewCropLayer*, uint32_t code) {
    setGrabCode(code ? code : kVXCropHandleNone);
}

// A press records the starting point and the frame, each move goes to dragTo as a step from the
// previous point, and the release goes to releaseAt. Points are converted to image coordinates
// first, so a step does not depend on the zoom.
void SXCropToolCtrlr2::mouseEvent(QMouseEvent* event) {
    VXCoreViewCropLayer* l = cropLayer();
    if (!event || !l || !viewController()) return;
    const QPointF p = l->localToImage(event->localPos());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The part under the pointer decides the gesture, also when no move
        // came before the press.
        l->updateHit(event->localPos());
        mMouseDown = true;
        mCurrentPoint = mPressPoint = p;
        // The frame at the press is the size that a rotation may grow back to after it had to
        // shrink.
        mAnchorRect = mCropRect;
        if (mGrabCode == kVXCropHandleRotate) setRotating(true);
        if (isLevelMode()) {
            l->setLevelStart(p);
            l->setLevelEnd(p);
        } else if (mLocked) {
            // A locked drag keeps the proportions the frame has at the press, whatever aspect was
            // used before.
            mAspectWidth = mAnchorRect.width;
            mAspectHeight = mAnchorRect.height;
        } else {
            mAspectWidth = mAspectHeight = 0;
        }
        break;
    case QEvent::MouseMove:
        if (!mMouseDown) {
            l->updateHit(event->localPos());
            break;
        }
        mCurrentPoint = p;
        dragTo(mCurrentPoint);
        // A pan moved the photo under a pointer that stood still: the next
        // step measures from where the pointer now is on the photo.
        if (viewFollowsCrop()) mPressPoint = mCurrentPoint = l->localToImage(event->localPos());
        break;
    case QEvent::MouseButtonRelease:
        if (!mMouseDown) break;
        mMouseDown = false;
        // The gesture ends at the last point that a press or move gave, not at the position of the
        // release event.
        releaseAt(mCurrentPoint);
        break;
    default:
        break;
    }
}

// Applies one step of a drag, from mPressPoint to p. It changes the sides for the held part,
// places the new centre, constrains the frame and stores it. In level mode only the end of the
// line moves, and releaseAt works out the angle.
void SXCropToolCtrlr2::dragTo(const QPointF& p) {
    VXCoreViewCropLayer* l = cropLayer();
    if (isLevelMode()) {
        if (l) l->setLevelEnd(p);
        if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
        return;
    }
    if (mGrabCode == 0) return;
    const VXRectF R = mCropRect;
    float x = R.x, y = R.y, w = R.width, h = R.height;
    float a = mAngle;
    // Zoomed in, the view pans to keep the crop centred after each step:
    // a side then grows by twice the pointer's way (half of it is taken
    // back by the pan) and the photo follows the pointer under the frame.
    // In a fitted view nothing pans, so the part held follows the pointer
    // itself: a side by the pointer's way, the frame moved with it. The
    // resize module's crop mode keeps its frame centred about the photo's
    // turning point and so always works the first way.
    const bool follows = mCropToolMode || viewFollowsCrop();
    // Moving the right handle by 10 widens the frame by 20 when the view follows, and by 10 when
    // it does not.
    const float k = follows ? 2.0f : 1.0f;
    float dx = float(p.x() - mPressPoint.x());
    float dy = float(p.y() - mPressPoint.y());
    if (!follows) {
        // The frame is drawn turned by the angle: the pointer's way in the
        // frame's own axes.
        const QPointF way = turned(QPointF(dx, dy), QPointF(0, 0), a);
        dx = float(way.x());
        dy = float(way.y());
    }
    const float aw = mAspectWidth, ah = mAspectHeight;
    const bool locked = mLocked && aw != 0 && ah != 0;
    const float cx = R.x + R.width / 2, cy = R.y + R.height / 2;
    const float kx = k * dx, ky = k * dy;
    switch (mGrabCode) {
    case kVXCropHandleTopLeft:
        // Moving the left side shifts x and takes the same amount off the width, so the right side
        // stays. With x 100 and width 400, a kx of 20 gives 120 and 380, and the right side is
        // still at 500.
        x += kx, w -= kx;
        if (locked) {
            // A locked corner follows the horizontal way alone and derives the height from the
            // aspect: a kx of 30 with an aspect of 3 by 2 changes the height by 20.
            const float q = kx * ah / aw;
            y += q, h -= q;
        } else {
            y += ky, h -= ky;
        }
        break;
    case kVXCropHandleTop:
        y += ky, h -= ky;
        // A locked side handle changes the other dimension too, and spreads it evenly about the
        // frame's centre line.
        if (locked) w = h * aw / ah, x = cx - w / 2;
        break;
    case kVXCropHandleTopRight:
        w += kx;
        if (locked) {
            // Here a wider frame is also a taller one, so the top moves up by q and the bottom
            // stays.
            const float q = kx * ah / aw;
            y -= q, h += q;
        } else {
            y += ky, h -= ky;
        }
        break;
    case kVXCropHandleLeft:
        x += kx, w -= kx;
        if (locked) h -= kx * ah / aw, y = cy - h / 2;
        break;
    case kVXCropHandleRight:
        w += kx;
        if (locked) h += kx * ah / aw, y = cy - h / 2;
        break;
    case kVXCropHandleBottomLeft:
        x += kx, w -= kx;
        if (locked)
            h -= kx * ah / aw;
        else
            h += ky;
        break;
    case kVXCropHandleBottom:
        h += ky;
        if (locked) w += ky * aw / ah, x = cx - w / 2;
        break;
    case kVXCropHandleBottomRight:
        w += kx;
        if (locked)
            h += kx * ah / aw;
        else
            h += ky;
        break;
    case kVXCropHandleDrag:
        // When the view follows, the photo is pulled under the frame, so the frame moves against
        // the pointer.
        if (follows)
            x -= dx, y -= dy;
        else
            x += dx, y += dy;
        break;
    case kVXCropHandleRotate: {
        const QPointF c(cx, cy);
        // The turn is the angle at the frame's centre between the last pointer position and this
        // one, so small steps add up to the whole rotation.
        const QPointF D = mPressPoint - c, E = p - c;
        a += float(signedAngle(D, E, E.y() * D.x() - E.x() * D.y()));
        break;
    }
    default:
        // Leaves before anything is stored, so an unknown code changes neither the frame nor the
        // angle.
        return;
    }
    a = limitAngle(a);
    // The new centre is placed again in the tool's frame, turned with the
    // photo.
    const QPointF o(cx, cy);
    const QPointF n(x + w / 2, y + h / 2);
    const QPointF d = n - o;
    const double r = length(d);
    // The way the centre has moved is turned by the negative angle, its length kept. At an angle
    // of 0 the new centre is n itself.
    const double phi = std::atan2(d.y(), d.x()) - double(a) * kRadiansPerDegree;
    const VXRectF moved{float(o.x() + r * std::cos(phi) - w / 2.0),
                        float(o.y() + r * std::sin(phi) - h / 2.0), w, h};
    // For a side, corner or pan handle the test is strict: a step that would leave the tilted
    // photo is refused and the frame stays at R. A rotation instead shrinks the frame to fit, or
    // lets it grow back towards the anchor.
    const VXRectF result = constrainCropRect(moved, mAnchorRect, R, a, mGrabCode != kVXCropHandleRotate);
    storeRect(result);
    setAngle(a);
    if (VXCoreViewController* c = viewController()) {
        // Follow the crop only while zoomed in: a fitted view shows it all.
        if (viewFollowsCrop()) c->setViewCenterRI(centreOf(result));
        c->setNeedsDisplay(false);
    }
    refreshOptionsBar();
    // The next step starts here even if this one was refused, so the way the pointer went outside
    // is not added up.
    mPressPoint = p;
}

// Ends a gesture. In level mode the line from the press point to p is made horizontal or vertical
// by changing the angle, and the mode is switched off again.
void SXCropToolCtrlr2::releaseAt(const QPointF& p) {
    const Qt::KeyboardModifiers mods = modifiers();
    // While Alt is held the rotating state stays on; keyRelease ends it.
    if (isRotating() && !(mods & Qt::AltModifier)) setRotating(false);
    if (isLevelMode()) {
        VXCoreViewCropLayer* l = cropLayer();
        if (l) l->setLevelEnd(p);
        QPointF v = p - mPressPoint;
        // The line is made to point right, so it does not matter from which end it was drawn.
        if (v.x() < 0) v = -v;
        const QPointF hx(1, 0);
        double u = signedAngle(hx, v, hx.x() * v.y() - hx.y() * v.x());
        // More than 30 degrees from the horizontal, the line is measured against the vertical
        // instead. A line of (100, 10) is 5.7 degrees off and lowers the angle by that much. A
        // line of (5, 100) is 87 degrees from the horizontal, so the vertical is used; it gives
        // -2.9 and raises the angle by 2.9.
        if (std::fabs(u) > 30) {
            QPointF vv = p - mPressPoint;
            if (vv.y() < 0) vv = -vv;
            const QPointF hy(0, 1);
            u = signedAngle(hy, vv, -vv.x());
        }
        const float a = limitAngle(mAngle - float(u));
        // Not strict, so a frame that no longer fits at the new angle is made smaller rather than
        // refused.
        const VXRectF r = constrainCropRect(mCropRect, mAnchorRect, mCropRect, a, false);
        setAngle(a);
        storeRect(r);
        if (l) {
            l->setLevelStart(QPointF());
            l->setLevelEnd(QPointF());
        }
        setLevelMode(false);
    }
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
    refreshOptionsBar();
    if (mGrabCode == kVXCropHandleDrag) setGrabCode(0);
}

void SXCropToolCtrlr2::keyEvent(QKeyEvent* event) {
    if (!event) return;
    if (event->type() == QEvent::KeyPress)
        keyPress(event);
    else if (event->type() == QEvent::KeyRelease)
        keyRelease(event);
}

// Moves the frame by whole steps. The present frame is the fallback of a strict test, so a tilted
// frame that would stick out stays where it is.
void SXCropToolCtrlr2::nudge(float dx, float dy) {
    VXRectF candidate = mCropRect;
    candidate.x += dx;
    candidate.y += dy;
    const VXRectF r = constrainCropRect(candidate, mAnchorRect, mCropRect, mAngle, true);
    storeRect(r);
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
    refreshOptionsBar();
}

// Escape cancels and Return or Enter applies. Arrows move the frame by 1, or by 10 with Shift, and
// with Alt the left and right arrows turn it by a degree. These keys return early; other keys, the
// modifiers among them, reach the rotate and lock handling at the end.
void SXCropToolCtrlr2::keyPress(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() | modifiers();
    const bool alt = mods & Qt::AltModifier;
    const float step = (mods & Qt::ShiftModifier) ? 10.0f : 1.0f;
    switch (event->key()) {
    case Qt::Key_Escape:
        cancelCrop();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        applyCrop();
        return;
    case Qt::Key_Left:
        if (alt)
            rotateBy(-1);
        else
            nudge(-step, 0);
        return;
    case Qt::Key_Right:
        if (alt)
            rotateBy(1);
        else
            nudge(step, 0);
        return;
    case Qt::Key_Up:
        nudge(0, -step);
        return;
    case Qt::Key_Down:
        nudge(0, step);
        return;
    default:
        break;
    }
    if (alt) {
        mAltRotate = true;
        setRotating(true);
    }
    // Key repeat, or another key pressed under Shift, comes here again. Without the mShiftLock
    // test the temporary lock would be saved as the user's own and would stay after Shift is
    // released.
    if ((mods & Qt::ShiftModifier) && !mShiftLock) {
        mSavedLock = mLocked;
        mShiftLock = true;
        setLocked(true);
        // setLocked sets the target size but not the aspect, and dragTo keeps proportions only
        // when the aspect is set. This makes Shift take effect in the middle of a drag.
        mAspectWidth = mCropRect.width;
        mAspectHeight = mCropRect.height;
    }
}

void SXCropToolCtrlr2::keyRelease(QKeyEvent* event) {
    // A key release reports the modifiers still held after it.
    Qt::KeyboardModifiers mods = event->modifiers();
    // The key that is going up is taken out of the set, so it does not count as held even if the
    // event still lists it.
    if (event->key() == Qt::Key_Shift) mods &= ~Qt::ShiftModifier;
    if (event->key() == Qt::Key_Alt) mods &= ~Qt::AltModifier;
    if (!(mods & Qt::ShiftModifier) && mShiftLock) {
        setLocked(mSavedLock);
        mShiftLock = false;
        mSavedLock = false;
    }
    if (mods & Qt::AltModifier) return;
    // An angle change from the bar is still running and needs the rotating state; angleChanged
    // switches it off.
    if (mGrabCode == kVXCropHandleRotate && mSliderDrag) return;
    if (mAltRotate) {
        setRotating(false);
        mAltRotate = false;
    }
}

void SXCropToolCtrlr2::rotateBy(float degrees) {
    setAngle(mAngle + degrees);
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
    refreshOptionsBar();
}

// Shared by angleChanging and angleChanged. The first call of a slider movement keeps the frame as
// the anchor. Later calls leave the anchor alone, so the frame shrinks as the tilt grows and gets
// its size back as the tilt falls; with a new anchor each time it could only become smaller.
void SXCropToolCtrlr2::applyAngle(double value) {
    if (!std::isfinite(value)) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return;
    }
    if (!mSliderDrag) {
        setRotating(true);
        mAnchorRect = mCropRect;
        mSliderDrag = true;
    }
    const float a = limitAngle(float(value));
    const VXRectF r = constrainCropRect(mCropRect, mAnchorRect, mCropRect, a, false);
    setAngle(a);
    storeRect(r);
    refreshOptionsBar();
}

void SXCropToolCtrlr2::angleChanging(double value) {
    applyAngle(value);
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
}

// An angle can arrive here without any angleChanging before it. applyAngle then starts the
// movement with a new anchor, and the lines below end it at once.
void SXCropToolCtrlr2::angleChanged(double value) {
    applyAngle(value);
    mSliderDrag = false;
    setRotating(false);
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
}

#include "moc_SXCropToolCtrlr2.cpp"
