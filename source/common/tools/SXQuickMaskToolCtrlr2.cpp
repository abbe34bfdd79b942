/*
 * Builds a mask for the target adjustment from rough keep and drop strokes. Strokes go into two
 * working bundles; apply joins them with those already applied, draws them as small bitmaps and
 * has a worker thread build mMask, which the overlay bundle shows as a tint. commit scales that
 * mask to the model's size, writes it into the adjustment and records one step on the module's
 * undo stack, while strokes, applies and resets are steps on the tool's own stack. OrderIn sets
 * the adjustment's old mask aside through mMaskChange, and OrderOut either commits or puts it
 * back. mBusy keeps strokes and buttons off while a worker runs.
 */
#include "SXQuickMaskToolCtrlr2.h"

#include "PCUndoCmdQuickMask.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabletEvent>
#include <QThread>
#include <QUndoCommand>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <tuple>

#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsQuickMask.h"
#include "vx/effects/VXEffectsRetouch.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewOverlayRoundBrush.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolQuickMaskHUD.h"
#include "vx/widgets/TessolToolOptionsBars.h"

namespace {

// A display colour in the stack's working space (what the working bundles
// mix in), alpha 1.
VXVec4F workingColor(const QColor& display) {
    const QColor w = VXQtImageUtils::workingColorFromDisplayColor(display);
    return VXVec4F{float(w.redF()), float(w.greenF()), float(w.blueF()), 1.0f};
}

// No stroke list counts as no strokes.
int32_t countOf(const VXCoreFilterBrushMask* strokes) {
    return strokes ? strokes->strokeCount() : 0;
}

} // namespace

SXQuickMaskToolCtrlr2::SXQuickMaskToolCtrlr2() {
    setObjectName(QStringLiteral("Quick Mask Tool"));
    mAltTogglesMode = true;
    mEraserTogglesMode = true;
}

SXQuickMaskToolCtrlr2::~SXQuickMaskToolCtrlr2() = default;

// ---- Settings ---------------------------------------------------------------------------

bool SXQuickMaskToolCtrlr2::refineEdge() const {
    SXSettings* s = SXSettings::sharedInstance();
    return s ? s->quickMaskRefineEdge() : true;
}
void SXQuickMaskToolCtrlr2::setRefineEdge(bool on) {
    if (SXSettings* s = SXSettings::sharedInstance()) s->setQuickMaskRefineEdge(on);
}
bool SXQuickMaskToolCtrlr2::showHUD() const {
    SXSettings* s = SXSettings::sharedInstance();
    // Without settings the HUD is shown, refining is on and the overlay is half opaque.
    return s ? s->quickMaskShowHUD() : true;
}
void SXQuickMaskToolCtrlr2::setShowHUD(bool on) {
    if (SXSettings* s = SXSettings::sharedInstance()) s->setQuickMaskShowHUD(on);
    refresh();
}
float SXQuickMaskToolCtrlr2::overlayOpacity() const {
    SXSettings* s = SXSettings::sharedInstance();
    return s ? float(std::clamp(s->quickMaskOverlayOpacity(), 0.0, 1.0)) : 0.5f;
}
// The finite test comes first because std::clamp lets NaN through; NaN and the infinities become
// 0.5. The view is asked for a new image only when the overlay has a mask to show in the new
// strength.
void SXQuickMaskToolCtrlr2::setOverlayOpacity(float opacity) {
    if (SXSettings* s = SXSettings::sharedInstance())
        s->setQuickMaskOverlayOpacity(std::isfinite(opacity) ? std::clamp(double(opacity), 0.0, 1.0) : 0.5);
    if (mOverlay.get()) {
        setQuickMaskOverlayColors(mOverlay.get(), mKeepColor, mDropColor, overlayOpacity());
        if (mOverlay.get()->hasMask()) changed();
    }
}

// ---- Enabled states ---------------------------------------------------------------------

SXQuickMaskToolCtrlr2::Strokes SXQuickMaskToolCtrlr2::strokes(bool keep) const {
    // These are the strokes not applied yet. The returned handle owns the list, so a pointer taken
    // with get() from a temporary holds only to the end of that expression.
    VXCoreStackBundleQuickMaskColor* bundle = keep ? mKeepBundle.get() : mDropBundle.get();
    return Strokes(bundle ? VXCoreStackCreateBrushStrokes(bundle) : nullptr);
}

int32_t SXQuickMaskToolCtrlr2::strokeCount(bool keep) const {
    return countOf(strokes(keep).get());
}

int32_t SXQuickMaskToolCtrlr2::appliedStrokeCount(bool keep) const {
    return countOf(appliedStrokes(keep).get());
}

// The first mask needs strokes on both sides; once there is a mask, one side is enough to correct
// it. Two keep strokes and no drop strokes can be applied with a mask but not without one.
bool SXQuickMaskToolCtrlr2::canApply() const {
    if (mBusy) return false;
    const bool keep = strokeCount(true) > 0, drop = strokeCount(false) > 0;
    return ((keep || drop) && hasMask()) || (keep && drop);
}
// Strokes not applied yet block Done, since commit writes only the built mask and would leave them
// out.
bool SXQuickMaskToolCtrlr2::canDone() const {
    if (mBusy || strokeCount(true) > 0 || strokeCount(false) > 0 || !hasMask()) return false;
    // The mask goes into the target adjustment's mask, the one set aside:
    // without one there is nowhere to write it (and Done would drop the
    // user's work).
    VXCoreStackCtrlr* stack = stackCtrlr();
    VXCoreStackBundle* bundle = stack ? stack->targetBundle() : nullptr;
    // The target must still be the bundle whose mask was set aside: after a change of target the
    // mask would land in another adjustment.
    return bundle && VXCoreStackGroupFromBundle(bundle) && mMaskChange && mMaskChange->bundle() == bundle;
}
bool SXQuickMaskToolCtrlr2::canReset() const {
    return !mBusy && (strokeCount(true) > 0 || strokeCount(false) > 0 || hasMask());
}

// For changes of the picture: it asks for a new image. refresh only updates the controls and
// repaints the view.
void SXQuickMaskToolCtrlr2::changed() {
    if (mChanged) mChanged();
    if (VXCoreViewController* c = viewController()) c->setNeedsImage(nullptr);
}

void SXQuickMaskToolCtrlr2::refresh() {
    if (auto* bar = dynamic_cast<TessolBrushModeSizeOptionsBar*>(optionsBar())) bar->updateControls();
    updateHUD();
    if (VXCoreViewController* c = viewController())
        if (VXCoreView* v = c->view()) v->update();
}

void SXQuickMaskToolCtrlr2::updateHUD() {
    if (!mHud) return;
    const bool shown = showHUD();
    {
        // Without the blocker, setting the box would fire dontShowToggled, and setShowHUD would
        // come back here through refresh.
        const QSignalBlocker blocker(mHud->dontShowCheckBox());
        mHud->dontShowCheckBox()->setChecked(!shown);
    }
    mHud->applyButton()->setEnabled(canApply());
    mHud->doneButton()->setEnabled(canDone());
    if (!mActive || !shown) {
        mHud->hide();
    } else if (!mHud->isVisible()) {
        // The stored position is used only as the HUD appears; a refresh while it is visible
        // leaves it where the user moved it.
        SXSettings* settings = SXSettings::sharedInstance();
        mHud->showAt(settings ? settings->quickMaskHUDPosition() : QPoint());
    }
}

void SXQuickMaskToolCtrlr2::updateOptionsBarMode() {
    refresh();
}

// ---- Activation -------------------------------------------------------------------------

void SXQuickMaskToolCtrlr2::OrderIn() {
    SXBrushToolCtrlr2::OrderIn();
    // Must be set before prepareMaskChange and refresh below: both do nothing for the mask or the
    // HUD while the tool is inactive.
    mActive = true;
    VXCoreViewController* controller = viewController();
    // The HUD is made at the first activation that has a view and kept for later ones, so its
    // signals are connected once.
    if (VXCoreView* view = controller ? controller->view() : nullptr; view && !mHud) {
        mHud = new TessolQuickMaskHUD(view);
        connect(mHud, &TessolHUDPanel::moved, this, [](const QPoint& at) {
            if (SXSettings* settings = SXSettings::sharedInstance()) settings->setQuickMaskHUDPosition(at);
        });
        connect(mHud, &TessolQuickMaskHUD::applyClicked, this, [this] { apply(); });
        connect(mHud, &TessolQuickMaskHUD::doneClicked, this, [this] { done(); });
        connect(mHud, &TessolQuickMaskHUD::dontShowToggled, this,
                [this](bool dontShow) { setShowHUD(!dontShow); });
    }
    if (controller) {
        // The old connection goes first, so that activating again does not leave two handlers on
        // the controller.
        disconnect(mLeaveConnection);
        mLeaveConnection = connect(controller, &VXCoreViewController::leaveEventSignal, this, [this] {
            auto* b = dynamic_cast<VXCoreViewOverlayRoundBrush*>(layer());
            if (!b || !b->pointerShown()) return;
            // The brush outline would otherwise stay at the last point after the pointer has left
            // the view.
            b->setPointer(QPointF(), false);
            if (VXCoreViewController* c = viewController())
                if (VXCoreView* v = c->view()) v->update();
        });
    }
    mAppliedKeep.reset();
    mAppliedDrop.reset();
    mMask.reset();
    mPixels.clear();
    // Sized again from the photo at the first stroke or apply (a photo of
    // the same size as the last activation's too).
    mMaskSize = QSize();
    mImageSize = QSizeF();
    // The module's stack gets the one step that commit writes. The tool's own stack, new at each
    // activation, holds the steps in between and is handed out through the callback.
    mModuleUndo = qobject_cast<KMFUndoStack*>(UndoStack());
    mLocalUndo = std::make_unique<KMFUndoStack>();
    if (mLocalUndoCallback) mLocalUndoCallback(mLocalUndo.get());
    // The working bundles come first, so the tint and the strokes have a place before the
    // adjustment's mask is set aside.
    makeWorkingBundles();
    prepareMaskChange();
    refresh();
}

// The order matters: a running stroke is ended, then commit writes the built mask while the mask,
// the applied strokes and mMaskChange still exist. Strokes that were not applied are dropped.
void SXQuickMaskToolCtrlr2::OrderOut() {
    disconnect(mLeaveConnection);
    if (mStroking) endQuickStroke();
    commit();
    // Nothing committed: the adjustment's mask as it was.
    restoreMask();
    // The receiver is told to let go of the tool's stack before the stack is destroyed.
    if (mLocalUndoCallback) mLocalUndoCallback(nullptr);
    mLocalUndo.reset();
    mAppliedKeep.reset();
    mAppliedDrop.reset();
    mMask.reset();
    mPixels.clear();
    removeWorkingBundles();
    mActive = false;
    if (mHud) {
        // Only a visible HUD has a position worth keeping; a hidden one would overwrite the stored
        // one.
        if (mHud->isVisible())
            if (SXSettings* settings = SXSettings::sharedInstance())
                settings->setQuickMaskHUDPosition(mHud->pos());
        mHud->hide();
    }
    SXBrushToolCtrlr2::OrderOut();
}

void SXQuickMaskToolCtrlr2::makeWorkingBundles() {
    // A set from an earlier call is taken out first, so the stack does not collect working groups.
    removeWorkingBundles();
    auto* stack = dynamic_cast<PCStackCtrlr*>(stackCtrlr());
    if (!stack) return;
    // Pure green and red of the display, as the working space has them.
    mKeepColor = workingColor(QColor(0, 255, 0));
    mDropColor = workingColor(QColor(255, 0, 0));
    VXCoreStackGroup* group = nullptr;
    if (VXResult err = stack->makeQuickMaskGroup(&group)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return;
    }
    // The bundles stay in local handles until all three are in the group. On a failure the group
    // is removed, the members stay empty, and beginQuickStroke then starts nothing because
    // activeBundle gives null.
    decltype(mKeepBundle) keep(new VXCoreStackBundleQuickMaskColor(QStringLiteral("Keep"), 100, mKeepColor));
    decltype(mDropBundle) drop(new VXCoreStackBundleQuickMaskColor(QStringLiteral("Drop"), 200, mDropColor));
    decltype(mOverlay) overlay(new VXCoreStackBundleQuickMaskOverlay());
    overlay.get()->setNodeValue(300);
    setQuickMaskOverlayColors(overlay.get(), mKeepColor, mDropColor, overlayOpacity());
    for (VXCoreStackBundle* bundle :
         {static_cast<VXCoreStackBundle*>(keep.get()), static_cast<VXCoreStackBundle*>(drop.get()),
          static_cast<VXCoreStackBundle*>(overlay.get())}) {
        // The ID comes from the stack that takes the bundle, before the bundle goes in.
        bundle->setUniqueID(stack->newNodeID());
        VXCoreStackMaskGroup* mask = nullptr;
        if (bundle->supportsMask())
            if (VXResult err = stack->makeMask(bundle, mask)) {
                VX_LOG_EVENT(err);
                (void)stack->removeGroup(group);
                return;
            }
        if (VXResult err = group->insertNodeAtIndex(bundle, -1)) {
            VX_LOG_EVENT(err);
            (void)stack->removeGroup(group);
            return;
        }
    }
    mKeepBundle = std::move(keep);
    mDropBundle = std::move(drop);
    mOverlay = std::move(overlay);
    // Retained, so removeWorkingBundles later works on the stack that holds the bundles even if
    // the tool has been given another one by then.
    mLayerStack.reset(VXCoreRetain(static_cast<VXCoreStackCtrlr*>(stack)));
    mOverlayMask.reset();
}

void SXQuickMaskToolCtrlr2::removeWorkingBundles() {
    // Read before the bundles go, as nothing can be counted afterwards. A new image is asked for
    // only if a tint or a stroke was visible.
    const bool shown = overlayShowsMask() || strokeCount(true) > 0 || strokeCount(false) > 0;
    if (auto* stack = dynamic_cast<PCStackCtrlr*>(mLayerStack.get())) {
        // The group is removed from the stack before the handles below release the bundles.
        if (VXCoreStackGroup* group = stack->quickMaskGroup())
            if (VXResult err = stack->removeGroup(group)) VX_LOG_EVENT(err);
        stack->invalidateAll();
    }
    mKeepBundle.reset();
    mDropBundle.reset();
    mOverlay.reset();
    mLayerStack.reset();
    mOverlayMask.reset();
    if (shown) changed();
}

// Passing null for the strokes empties the bundle. Without a bundle or a layer stack nothing
// happens; a cancelled call is not logged as an error.
void SXQuickMaskToolCtrlr2::setBundleStrokes(VXCoreStackBundleQuickMaskColor* bundle,
                                             VXCoreFilterBrushMask* strokes) {
    if (!bundle || !mLayerStack.get()) return;
    if (VXResult err = VXCoreStackSetBrushStrokes(mLayerStack.get(), bundle, strokes))
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
}

// ---- Strokes ----------------------------------------------------------------------------

bool SXQuickMaskToolCtrlr2::keepMode() const {
    return modeIndex() == 1; // paint in (Alt or the eraser end swap it while held)
}

VXCoreStackBundleQuickMaskColor* SXQuickMaskToolCtrlr2::activeBundle() const {
    // The mode picks the bundle when the stroke begins; a swap of the mode during the stroke does
    // not move it to the other side.
    return keepMode() ? mKeepBundle.get() : mDropBundle.get();
}

void SXQuickMaskToolCtrlr2::dabAt(const QPointF& image) {
    if (VXResult err = mQuickStroke.addElement(strokeElementAt(image)))
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
}

void SXQuickMaskToolCtrlr2::beginQuickStroke(const QPointF& local, Qt::KeyboardModifiers modifiers) {
    // No stroke starts while a mask is built.
    VXCoreStackBundleQuickMaskColor* bundle = activeBundle();
    // sizeUp fails without a stack or with an empty photo, and a stroke would have no place to go.
    if (mBusy || !bundle || !viewController() || !sizeUp()) return;
    // The step is made before the first dab, so it can note both bundles, the applied strokes and
    // the mask as they were.
    mPendingStroke = std::make_unique<PCUndoCmdQuickMask>(PCUndoCmdQuickMask::kStroke, this,
                                                          keepMode() ? tr("Keep Stroke") : tr("Drop Stroke"));
    mPendingStroke->setStrokesBefore(strokes(true).get(), strokes(false).get());
    mPendingStroke->setAppliedBefore(mAppliedKeep.get(), mAppliedDrop.get(), mMask);
    // Every stroke adds to the bundle it goes to.
    mQuickModifiers = modifiers;
    // The brush's own parameters are taken over, but mode, kind, amount and flow are fixed: a
    // stroke marks an area fully, and keep or drop is told by the bundle alone.
    VXCoreFilterBrushMaskParams params = strokeParams(modifiers);
    params.paintMode = 1;
    params.strokeKind = kVXBrushKindPaint;
    params.amount = 1.0;
    params.flow = 1.0;
    const QPointF at = localToImage(local);
    if (VXResult err = mLayerStack.get()->beginStroke(mQuickStroke, bundle, params, strokeElementAt(at))) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        // No stroke has begun, so the prepared step must not be left for the next one.
        mPendingStroke.reset();
        return;
    }
    mStroking = true;
    // beginStroke has just laid a dab at this point, so the distance since the last dab starts at
    // zero.
    mCarry = 0;
    mLast = at;
    mQuickStroke.flush();
    changed();
    refresh();
}

// Lays dabs at even distances along the way from the last point, a quarter of the radius apart but
// at least one pixel. A radius of 20 gives a step of 5: a move of 12 puts dabs at 5 and 10 and
// carries 2, so the next dab comes 3 into the next move.
void SXQuickMaskToolCtrlr2::extendQuickStroke(const QPointF& local) {
    if (!mStroking) return;
    const QPointF to = localToImage(local);
    const double step = std::max(1.0, imageRadius() * 0.25);
    const QPointF way = to - mLast;
    const double length = std::hypot(way.x(), way.y());
    if (length <= 0) return;
    double at = step - mCarry;
    for (; at <= length; at += step)
        dabAt(mLast + way * (at / length));
    // This also holds when no dab was laid: with a carry of 2 and a step of 5, a move of 2 ends
    // before the dab at 3 and leaves 2 - (3 - 5) = 4.
    mCarry = length - (at - step);
    mLast = to;
    mQuickStroke.flush();
    changed();
}

void SXQuickMaskToolCtrlr2::endQuickStroke() {
    if (!mStroking) return;
    // Cleared first, so a second call for the same stroke returns at once.
    mStroking = false;
    VXCoreStackBundle* bundle = mQuickStroke.bundle();
    // Holds the bundle past endStroke, because its stroke records are still cleared afterwards.
    VXCoreStackBundleOwner held(bundle ? VXCoreRetain(bundle) : nullptr);
    // A stroke wholly outside the photo changes no pixel and adds nothing.
    const bool touched = mQuickStroke.touched().width > 0;
    const VXResult err = mLayerStack.get() ? mLayerStack.get()->endStroke(mQuickStroke) : kVXErrNullObject;
    if (bundle) {
        // The tool's own step records the stroke, not the bundle's masks.
        bundle->setStrokeBefore(nullptr);
        bundle->setStrokeAfter(nullptr);
    }
    // Moved out whatever the result, so no step is left pending. After an error, or for a stroke
    // that touched nothing, it is simply deleted here.
    std::unique_ptr<PCUndoCmdQuickMask> step = std::move(mPendingStroke);
    if (err) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
    } else if (touched && step && mLocalUndo) {
        // Read after endStroke, so the lists hold the finished stroke.
        step->setStrokesAfter(strokes(true).get(), strokes(false).get());
        // Pushing a command runs its redo at once, but this stroke is already in its bundle.
        step->setSkipFirstRedo(true);
        // The stack owns the step from here on.
        mLocalUndo->push(step.release());
    } else if (touched && step) {
        // No stack to record it: the stroke is taken back.
        setStrokeState(step->keepStrokesBefore(), step->dropStrokesBefore(), mMask);
    }
    changed();
    refresh();
}

void SXQuickMaskToolCtrlr2::mousePress(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Alt is looked at before the stroke begins, since beginQuickStroke picks the bundle by the
    // mode that is then current.
    beginAltFromPress(event->modifiers());
    beginQuickStroke(event->localPos(), event->modifiers());
}
void SXQuickMaskToolCtrlr2::mouseMove(QMouseEvent* event) {
    extendQuickStroke(event->localPos());
}
void SXQuickMaskToolCtrlr2::mouseRelease(QMouseEvent* event) {
    if (mStroking) {
        // The last stretch up to the release point is laid before the stroke is closed.
        extendQuickStroke(event->localPos());
        endQuickStroke();
    }
    // Runs without a stroke too, so an Alt swap from a press that started nothing is also taken
    // back.
    endAltFromPress();
}
void SXQuickMaskToolCtrlr2::tabletPress(QTabletEvent* event) {
    SXBrushToolCtrlr2::tabletPress(event);
    // A stroke that is already running goes on; a second beginning would replace its pending step.
    if (!mStroking) beginQuickStroke(event->posF(), event->modifiers());
}
void SXQuickMaskToolCtrlr2::tabletMove(QTabletEvent* event) {
    extendQuickStroke(event->posF());
}
void SXQuickMaskToolCtrlr2::tabletRelease(QTabletEvent* event) {
    extendQuickStroke(event->posF());
    // The stroke is closed before the base class sees the release.
    endQuickStroke();
    SXBrushToolCtrlr2::tabletRelease(event);
}

void SXQuickMaskToolCtrlr2::setAppliedState(VXCoreFilterBrushMask* keep, VXCoreFilterBrushMask* drop,
                                            const Mask& mask) {
    // commit calls applyState directly instead: it has just written the mask, and preparing a new
    // change would set that mask aside again.
    applyState(keep, drop, mask);
    // After a commit the next mask is a step of its own.
    prepareMaskChange();
}

void SXQuickMaskToolCtrlr2::applyState(VXCoreFilterBrushMask* keep, VXCoreFilterBrushMask* drop,
                                       const Mask& mask) {
    // The new list is retained before the old one is released, so passing the list already held is
    // fine.
    mAppliedKeep.reset(keep ? VXCoreRetain(keep) : nullptr);
    mAppliedDrop.reset(drop ? VXCoreRetain(drop) : nullptr);
    mMask = mask;
    // The strokes now count as applied, so both working bundles are emptied; otherwise the next
    // apply would add them a second time.
    setBundleStrokes(mKeepBundle.get(), nullptr);
    setBundleStrokes(mDropBundle.get(), nullptr);
    loadOverlayMask();
    refresh();
    changed();
}

void SXQuickMaskToolCtrlr2::setStrokeState(VXCoreFilterBrushMask* keep, VXCoreFilterBrushMask* drop,
                                           const Mask& mask) {
    // Unlike applyState this leaves the applied strokes alone: only the strokes in the bundles and
    // the mask change.
    mMask = mask;
    setBundleStrokes(mKeepBundle.get(), keep);
    setBundleStrokes(mDropBundle.get(), drop);
    loadOverlayMask();
    refresh();
    changed();
}

// ---- The build --------------------------------------------------------------------------

bool SXQuickMaskToolCtrlr2::sizeUp() {
    VXCoreStackCtrlr* stack = stackCtrlr();
    if (!stack) return false;
    const VXRectF r = stack->origImageRectAt100();
    // Written as a negated comparison, so a NaN size is refused like an empty one.
    if (!(r.width > 0) || !(r.height > 0)) return false;
    const QSizeF size(r.width, r.height);
    // An empty mask size forces the calculation even for a photo of the same size; OrderIn relies
    // on this.
    if (size != mImageSize || mMaskSize.isEmpty()) {
        mImageSize = size;
        mScale = VXEffectsQuickMaskCalcScale(size.width(), size.height(), 0.5f);
        // Each side is rounded and kept to at least 2 pixels. At a scale of 0.1, a photo of 4000
        // by 3000 gives a mask of 400 by 300.
        mMaskSize = QSize(std::max(2, int(std::lround(size.width() * mScale))),
                          std::max(2, int(std::lround(size.height() * mScale))));
        // The cached photo pixels belong to the old mask size, so the next apply reads them again.
        mPixels.clear();
    }
    return true;
}

// Draws all dabs of the strokes into one bitmap of the mask's size, with 255 where a stroke is
// sure and 0 elsewhere. No strokes, or strokes wholly outside, give a bitmap of zeros.
std::vector<uint8_t> SXQuickMaskToolCtrlr2::rasterise(const VXCoreFilterBrushMask* strokes) const {
    std::vector<VXEffectsBrushDab> dabs;
    for (int32_t i = 0; strokes && i < strokes->strokeCount(); ++i) {
        const VXCoreFilterRadialGradientStroke* stroke = strokes->strokeAt(i);
        for (int32_t j = 0; stroke && j < stroke->elementCount(); ++j) {
            VXEffectsBrushDab d = stroke->dabAt(j);
            d.x *= mScale;
            d.y *= mScale;
            // The lower limit keeps thin strokes from vanishing at the small size: a radius of 3
            // at a scale of 0.1 would be 0.3 and becomes 0.75.
            d.radius = std::max(0.75, d.radius * mScale);
            dabs.push_back(d);
        }
    }
    std::vector<uint8_t> out(size_t(mMaskSize.width()) * size_t(mMaskSize.height()), 0);
    if (dabs.empty()) return out;
    // Coverage is worked out only for the rectangle the dabs touch; r.x and r.y move its rows back
    // to their place in the full bitmap.
    const VXEffectsRetouchRect r = VXEffectsRetouchBounds(dabs, mMaskSize.width(), mMaskSize.height());
    if (r.width <= 0 || r.height <= 0) return out;
    std::vector<float> coverage;
    VXEffectsRetouchCoverage(dabs, r, &coverage);
    for (int32_t y = 0; y < r.height; ++y)
        for (int32_t x = 0; x < r.width; ++x) {
            const float c = coverage[size_t(y) * size_t(r.width) + size_t(x)];
            // The strokes' cores are sure; their feathered rims are not.
            if (c >= 0.5f) out[size_t(r.y + y) * size_t(mMaskSize.width()) + size_t(r.x + x)] = 255;
        }
    return out;
}

// Runs the job on a thread of its own and returns only when it has ended, so a job may refer to
// the caller's local variables. Events other than user input are still handled meanwhile, so
// members can change during the call.
VXResult SXQuickMaskToolCtrlr2::runOnWorker(const std::function<VXResult()>& job) {
    std::atomic<VXResult> result{kVXErrInternal};
    QThread* worker = QThread::create([&] {
        // An exception that left the thread function would end the program; here it becomes an
        // error result.
        try {
            result = job();
        } catch (...) {
            result = kVXErrInternal;
        }
    });
    worker->setObjectName(QStringLiteral("SXQuickMaskToolCtrlr2"));
    QEventLoop loop;
    // The signal is queued to this thread. If the worker ends between the test below and exec, the
    // quit is still waiting and ends the loop.
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The view keeps painting while the worker runs; input stays with the
    // tool's busy flag.
    if (!worker->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // finished is sent shortly before the thread has really ended, and a running QThread must not
    // be deleted.
    worker->wait();
    delete worker;
    return result.load();
}

void SXQuickMaskToolCtrlr2::apply() {
    // canApply also keeps a second build from starting while one runs, and sizeUp gives the scale
    // and mask size used below.
    if (!canApply() || !sizeUp()) return;
    VXCoreStackCtrlr* stack = stackCtrlr();
    auto step =
        std::make_unique<PCUndoCmdQuickMask>(PCUndoCmdQuickMask::kComputedMask, this, tr("Apply Quick Mask"));
    const Strokes keepNow = strokes(true), dropNow = strokes(false);
    // The state before is noted now, ahead of the worker; the step reaches the undo stack only if
    // the build succeeds.
    step->setAppliedBefore(mAppliedKeep.get(), mAppliedDrop.get(), mMask);
    step->setStrokesBefore(keepNow.get(), dropNow.get());
    // The strokes in the mask so far, then the bundles' own.
    Strokes keepAll(new VXCoreFilterBrushMask()), dropAll(new VXCoreFilterBrushMask());
    // New lists are filled, applied strokes first, so an error on the way leaves the tool's own
    // lists untouched.
    for (auto [all, applied, now] : {std::tuple(keepAll.get(), mAppliedKeep.get(), keepNow.get()),
                                     std::tuple(dropAll.get(), mAppliedDrop.get(), dropNow.get())})
        for (const VXCoreFilterBrushMask* part : {applied, now})
            if (VXResult err = all->appendStrokes(part)) {
                mLastResult = err;
                if (err != kVXErrCancelled) VX_LOG_EVENT(err);
                return;
            }
    // The photo is read once for a mask size and kept for later applies and for refining the edge
    // in commit.
    if (mPixels.empty()) {
        VXCoreStackCreateImageParams params(mScale, QStringLiteral("createImageSourcePixels"));
        VXCoreImage* image = nullptr;
        if (VXResult err = stack->createNamedImage(QStringLiteral("original_image"), params, &image)) {
            mLastResult = err;
            return;
        }
        VXCoreImageOwner owner(image);
        VXImageOwner sized;
        // The created image need not match the rounded mask size to the pixel, so it is scaled to
        // exactly that size.
        if (VXResult err = VXImageCreateScaledImage2(image->vxImage(), mMaskSize.width(), mMaskSize.height(),
                                                     sized.out())) {
            mLastResult = VX_LOG_EVENT(err);
            return;
        }
        VXImageOwner deep;
        if (VXResult err = VXImageConvertToDepth(sized.get(), 16, deep.out())) {
            mLastResult = VX_LOG_EVENT(err);
            return;
        }
        const int32_t planes = VXImageGetNumPlanes(deep.get());
        std::vector<uint16_t> all(size_t(mMaskSize.width()) * size_t(mMaskSize.height()) * size_t(planes));
        VXImageRead2(deep.get(), VXImageGetBounds(deep.get()), 0, -1, all.data(), 0, 0);
        // Three colour samples a pixel (grey repeated).
        const int32_t colors = planes - VXImageGetTransparency(deep.get());
        mPixels.resize(size_t(mMaskSize.width()) * size_t(mMaskSize.height()) * 3);
        for (size_t i = 0; i < size_t(mMaskSize.width()) * size_t(mMaskSize.height()); ++i)
            for (int32_t c = 0; c < 3; ++c)
                mPixels[i * 3 + size_t(c)] = all[i * size_t(planes) + size_t(std::min(c, colors - 1))];
    }
    // The whole set of strokes is drawn again, not just the new ones, so earlier strokes still
    // count in the new mask.
    const std::vector<uint8_t> keep = rasterise(keepAll.get());
    const std::vector<uint8_t> drop = rasterise(dropAll.get());
    // The worker gets copies: events are handled while it runs, and a change to the members must
    // not reach the data it reads. The shared pointer keeps the previous mask alive.
    const Mask previous = mMask;
    const std::vector<uint16_t> pixels = mPixels;
    const QSize size = mMaskSize;
    auto mask = std::make_shared<std::vector<uint8_t>>();
    mBusy = true;
    // Called once the busy flag is set, so that the HUD's Apply and Done buttons turn off during
    // the build.
    refresh();
    const VXResult err = runOnWorker([&] {
        VXEffectsQuickMaskInput in;
        in.pixels = pixels.data();
        in.width = size.width();
        in.height = size.height();
        in.planes = 3;
        in.keep = &keep;
        in.drop = &drop;
        in.previous = previous.get();
        return VXEffectsQuickMaskBuild(in, mask.get());
    });
    mBusy = false;
    mLastResult = err;
    if (err) {
        // The strokes and the mask stay as they were.
        refresh();
        return;
    }
    step->setAppliedAfter(keepAll.get(), dropAll.get(), mask);
    // Its redo gives the tool the new mask and empties the bundles.
    if (mLocalUndo)
        mLocalUndo->push(step.release());
    else
        setAppliedState(keepAll.get(), dropAll.get(), mask);
}

void SXQuickMaskToolCtrlr2::reset() {
    if (!canReset()) return;
    auto step =
        std::make_unique<PCUndoCmdQuickMask>(PCUndoCmdQuickMask::kReset, this, tr("Reset Quick Mask"));
    // The mask, the applied strokes and the pending ones are all noted, as a reset drops all
    // three.
    step->setAppliedBefore(mAppliedKeep.get(), mAppliedDrop.get(), mMask);
    step->setStrokesBefore(strokes(true).get(), strokes(false).get());
    if (mLocalUndo)
        mLocalUndo->push(step.release());
    else
        setAppliedState(nullptr, nullptr, nullptr);
}

void SXQuickMaskToolCtrlr2::done() {
    if (!canDone()) return;
    // The mask is written before mFinish runs, so whatever that callback sets off finds the work
    // stored.
    commit();
    if (mFinish) mFinish();
}

// Returns true once the mask is in the adjustment. Each failure before that returns false with
// mMaskChange still in place, so restoreMask can bring back the mask from before.
bool SXQuickMaskToolCtrlr2::commit() {
    if (!hasMask() || mMaskSize.isEmpty() || !mMaskChange) return false;
    VXCoreStackCtrlr* stack = mMaskChange->stackCtrlr();
    VXCoreStackBundle* bundle = mMaskChange->bundle();
    // The target may have changed since the mask was set aside; the mask is then not written to
    // either bundle.
    if (!stack || !bundle || stack->targetBundle() != bundle || !VXCoreStackGroupFromBundle(bundle)) {
        VX_LOG_EVENT(kVXErrNullObject);
        return false;
    }
    const int32_t width = stack->modelWidth(), height = stack->modelHeight();
    if (width < 1 || height < 1) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return false;
    }
    // A copy, so mMask stays as built if a later step fails.
    std::vector<uint8_t> mask = *mMask;
    // Refining needs the photo pixels as its guide; without them the mask is written as built.
    const bool refine = refineEdge() && !mPixels.empty();
    if (refine) {
        // The edge follows the photo's own soft detail: a guided filter of
        // the mask with the photo's luminance as the guide.
        std::vector<float> guide(mask.size());
        // The weights add up to 1 and the samples go up to 65535, so the guide runs from 0 to 1:
        // white gives 1.0, pure red 0.2126.
        for (size_t i = 0; i < guide.size(); ++i)
            guide[i] =
                float((0.2126 * mPixels[i * 3] + 0.7152 * mPixels[i * 3 + 1] + 0.0722 * mPixels[i * 3 + 2]) /
                      65535.0);
        std::vector<uint8_t> refined;
        const int32_t radius = VXEffectsQuickMaskRefineRadius(mMaskSize.width(), mMaskSize.height());
        // The worker lets events through, so strokes and buttons are kept off here as in apply.
        mBusy = true;
        const VXResult err = runOnWorker([&] {
            return VXEffectsGuidedFilterMask(mask, guide, mMaskSize.width(), mMaskSize.height(), radius, 1e-3,
                                             &refined);
        });
        mBusy = false;
        mLastResult = err;
        if (err) return false; // nothing committed: leaving puts the mask before back
        mask = std::move(refined);
    }
    VXCoreStackMaskBitmap pixels;
    pixels.width = width;
    pixels.height = height;
    // The mask was built at the small size; the adjustment stores it at the model's full size.
    pixels.data = VXEffectsQuickMaskResize(mask, mMaskSize.width(), mMaskSize.height(), width, height);
    VXHandle<VXCoreStackMaskBundleColor*, VXCoreRelease<VXCoreStackMaskBundleColor>> built(
        new VXCoreStackMaskBundleColor());
    built.get()->setPixels(std::move(pixels));
    // The applied strokes and the refine choice go into the mask bundle along with its pixels.
    built.get()->setKeepBrushMask(mAppliedKeep.get());
    built.get()->setDropBrushMask(mAppliedDrop.get());
    built.get()->setRefineEdge(refine);
    // The step's settings before are the adjustment's as they stand now,
    // with the mask from before the activation.
    CFMutableDictionaryRef before = nullptr;
    // Taken before savePixels, which changes the bundle's settings; afterwards the state to undo
    // to could no longer be read.
    if (VXResult err = bundle->createInfoUndo(&before)) {
        mLastResult = VX_LOG_EVENT(err);
        return false;
    }
    const CFRef<CFMutableDictionaryRef> beforeOwner(before);
    if (VXResult err = built.get()->savePixels(stack, bundle)) {
        mLastResult = err;
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return false;
    }
    // Only now that the new mask is stored does the adjustment show its mask again.
    bundle->setMaskSetAside(false);
    // Moving the change out also tells restoreMask, which OrderOut calls next, that there is
    // nothing to put back.
    std::unique_ptr<VXCoreStackCmdBundleChange> step = std::move(mMaskChange);
    step->setOrigInfo(before);
    // Read after the save, so the step's settings after hold the new mask.
    step->loadInfoFromBundle();
    // The bundle already holds the change when the step is pushed, so the step is marked as
    // applied.
    step->setApplied(true);
    if (mModuleUndo) mModuleUndo->push(step.release());
    changed();
    // The tool's history ends with the mask written.
    if (mLocalUndo) mLocalUndo->clear();
    // With the mask and strokes cleared, hasMask is false and a second commit, such as the one in
    // OrderOut after Done, returns at once.
    applyState(nullptr, nullptr, nullptr);
    return true;
}

void SXQuickMaskToolCtrlr2::prepareMaskChange() {
    // One change is kept for the time until a commit. Loading the mask before a second time would
    // take its state while it is set aside.
    if (mMaskChange || !mActive) return;
    VXCoreStackCtrlr* stack = stackCtrlr();
    VXCoreStackBundle* bundle = stack ? stack->targetBundle() : nullptr;
    VXCoreStackGroup* group = bundle ? VXCoreStackGroupFromBundle(bundle) : nullptr;
    if (!group) {
        // No adjustment to mask: the tool builds masks, Done waits.
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    if (!bundle->supportsMask()) {
        VX_LOG_EVENT(kVXErrNotSupported);
        return;
    }
    // The change is made first and loads the adjustment's present mask; setting the mask aside
    // comes last.
    mMaskChange = std::make_unique<VXCoreStackCmdBundleChange>(stack, group, bundle);
    mMaskChange->setValueTextAIQuickMask();
    // The mask before (none when the adjustment had none).
    mMaskChange->loadOrigMaskFromBundle();
    // Aside while the tool is current, the adjustment showing as it would
    // without a mask under the tint; its settings (what a save of the
    // photo keeps meanwhile) hold the mask as it was.
    bundle->setMaskSetAside(true);
    changed();
}

void SXQuickMaskToolCtrlr2::restoreMask() {
    // Moved out, so the mask is put back once. After a successful commit it is empty and nothing
    // happens.
    const std::unique_ptr<VXCoreStackCmdBundleChange> change = std::move(mMaskChange);
    if (!change || !change->bundle()) return;
    change->bundle()->setMaskSetAside(false);
    changed();
}

// ---- Drawing ----------------------------------------------------------------------------

void SXQuickMaskToolCtrlr2::loadOverlayMask() {
    if (!mOverlay.get()) return;
    const Mask mask = mMask;
    // Compares the pointers, not the pixels: each build makes a new vector, so a new mask is told
    // from the one already loaded at no cost.
    if (mask == mOverlayMask) return;
    mOverlayMask = mask;
    // The write below reads width times height bytes from the vector, so a mask of another size
    // must not get that far; the overlay is emptied instead.
    if (!mask || mMaskSize.isEmpty() ||
        mask->size() != size_t(mMaskSize.width()) * size_t(mMaskSize.height())) {
        mOverlay.get()->loadMask(nullptr);
        return;
    }
    VXImageOwner image;
    VXResult err = VXImageCreateWithParams2(VXRect{0, 0, mMaskSize.width(), mMaskSize.height()}, 8, 1,
                                            kVXColorSpaceGray, 0, kVXImageInterleaved, image.out());
    // Each step runs only if the one before went well, and the first error is the one logged.
    if (!err) err = VXImageWrite2(image.get(), VXImageGetBounds(image.get()), 0, 0, mask->data(), 0, 0);
    if (!err) err = mOverlay.get()->loadMask(image.get());
    if (err) {
        VX_LOG_EVENT(err);
        // After a failure the overlay shows no tint, rather than one from an earlier mask.
        mOverlay.get()->loadMask(nullptr);
    }
}

#include "moc_SXQuickMaskToolCtrlr2.cpp"
