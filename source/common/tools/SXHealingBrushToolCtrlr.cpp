/*
 * Turns presses, drags and painted strokes into bundles of the photo's healing group, and changes
 * them through undo commands. The group is the one store: strokes() builds a new list from it at
 * each call, and hit tests, painting and edits use indexes into such a list, so an index holds
 * only until the group changes. The selection is kept as a bundle pointer, mTarget, which
 * selectedIndex() looks up in the group before it is used. A press on a stroke starts a drag that
 * only the release commits; other presses go to the base class. Edits end in strokesChanged(),
 * which tells listeners.
 */
#include "SXHealingBrushToolCtrlr.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsRetouch.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackConfig.h"
#include "vx/framework/VXCoreImageBuilder.h"
#include "vx/framework/VXCoreStackHealing.h"
#include "vx/framework/VXCoreFilterLineMaskOverlay.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewOverlayRoundBrush.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

QString healText(const char* text) {
    return QCoreApplication::translate("SXHealingBrushToolCtrlr", text);
}

const QString kHealModeKey = QStringLiteral("HealingBrushMode");

} // namespace

VXResult SXHealingBrushToolCtrlr::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                       VXCoreViewController* controller) {
    if (VXResult err = SXRetouchToolCtrlrBase2::Init(cursorChanger, host, controller)) return err;
    // The layer needs the brush overlay that the base Init sets up, and is made once: a second
    // Init finds mStrokeLayer set and adds no other.
    if (VXCoreViewOverlayRoundBrush* brush = roundBrush(); brush && !mStrokeLayer) {
        mStrokeLayer = new VXCoreViewOverlayPainted;
        mStrokeLayer->setViewController(controller);
        mStrokeLayer->setRenderID(QStringLiteral("Edit Stroke Overlay"));
        // The callback keeps a bare pointer to this controller, so the layer must not paint after
        // the controller is gone.
        mStrokeLayer->setPaintCB([this](QPainter& painter) { paint(painter); });
        brush->addSublayer(mStrokeLayer);
    }
    return kVXNoErr;
}

void SXHealingBrushToolCtrlr::setStackCtrlr(VXCoreStackCtrlr* controller) {
    // Another photo: its own strokes, none selected.
    if (controller != stackCtrlr()) mTarget = nullptr;
    // Comes after the comparison above, which needs stackCtrlr() to still return the previous
    // photo's controller.
    SXRetouchToolCtrlrBase2::setStackCtrlr(controller);
}

void SXHealingBrushToolCtrlr::OrderIn() {
    SXRetouchToolCtrlrBase2::OrderIn();
    emit targetStrokeBundleDidChange();
}

void SXHealingBrushToolCtrlr::OrderOut() {
    // Drops a drag that was not released. The bundle has not been touched by it, so there is
    // nothing to restore, and a later release moves no stroke.
    mDrag = Hit{};
    SXRetouchToolCtrlrBase2::OrderOut();
}

// Even with selectedOnly set, paint() also draws the stroke under the pointer, so the others can
// still be found.
void SXHealingBrushToolCtrlr::setOverlaySelected(bool selectedOnly) {
    mSelectedOnly = selectedOnly;
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
}

PCStackCtrlr* SXHealingBrushToolCtrlr::healStack() const {
    // Gives null when there is no stack or it is of another kind; healingBrushGroup() passes that
    // on as a null group and strokes() as an empty list.
    return dynamic_cast<PCStackCtrlr*>(stackCtrlr());
}

VXCoreStackGroup* SXHealingBrushToolCtrlr::healingBrushGroup() const {
    PCStackCtrlr* stack = healStack();
    return stack ? stack->healingBrushGroup() : nullptr;
}

std::vector<SXHealStroke> SXHealingBrushToolCtrlr::strokes() const {
    std::vector<SXHealStroke> list;
    VXCoreStackGroup* group = healingBrushGroup();
    if (!group) return list;
    // The group keeps the newest first.
    for (int32_t i = group->bundleCount() - 1; i >= 0; --i) {
        auto* bundle = dynamic_cast<VXCoreStackBundleHealingStroke*>(group->bundleAtIndex(i));
        // Bundles of another type are left out, so an index into this list need not match a
        // position in the group even after reversing it.
        if (!bundle) continue;
        const VXCoreStackHealStrokeData data = bundle->strokeData();
        SXHealStroke s;
        // Counts from 1, so the id is always the list index plus one.
        s.id = int32_t(list.size()) + 1;
        s.bundle = bundle;
        // The dabs are stored without the stroke's offset; moving their border by destOffset puts
        // it where the healed pixels are.
        s.border = VXCoreHierarchicalBorder(VXCoreStackHealDabs(data)).translated(data.destOffset);
        s.opacity = data.opacity;
        s.mode = data.healMode;
        // The source is held relative to the destination: a destination offset of (10, 4) and a
        // source offset of (50, -6) give dx 40 and dy -10. Equal offsets give (0, 0), which means
        // no source.
        s.dx = int32_t(std::lround(data.sourceOffset.x() - data.destOffset.x()));
        s.dy = int32_t(std::lround(data.sourceOffset.y() - data.destOffset.y()));
        list.push_back(std::move(s));
    }
    return list;
}

// Only compares the pointer and does not follow it, so a bundle that has left the group, for
// instance by an undo, simply gives -1. Check this before using mTarget.
int32_t SXHealingBrushToolCtrlr::selectedIndex() const {
    if (!mTarget) return -1;
    const std::vector<SXHealStroke> list = strokes();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].bundle == mTarget) return int32_t(i);
    return -1;
}

// An index outside the list, such as the -1 of a missed hit, clears the selection. The signal is
// sent only when the selection really changes.
void SXHealingBrushToolCtrlr::selectStroke(int32_t index) {
    const std::vector<SXHealStroke> list = strokes();
    VXCoreStackBundleHealingStroke* target =
        index >= 0 && index < int32_t(list.size()) ? list[size_t(index)].bundle : nullptr;
    if (target == mTarget) return;
    mTarget = target;
    emit targetStrokeBundleDidChange();
}

void SXHealingBrushToolCtrlr::setModuleSettings(KMFSettings* settings) {
    mSettings = settings;
}

void SXHealingBrushToolCtrlr::setHealMode(int mode) {
    // The member is kept up to date as well, because healMode() falls back to it when there is no
    // settings store.
    mMode = mode == 1 ? 1 : 0;
    if (mSettings) mSettings->setValue(kHealModeKey, mMode);
}

int SXHealingBrushToolCtrlr::healMode() const {
    if (!mSettings) return mMode;
    // The stored value is narrowed again on reading, so a missing or unexpected one counts as heal
    // mode.
    return mSettings->value(kHealModeKey, 0).toInt() == 1 ? 1 : 0;
}

QString SXHealingBrushToolCtrlr::strokeUndoText(int32_t healMode, bool change) {
    const QString name = healMode == 1 ? healText("Healing Stamp") : healText("Healing Stroke");
    if (change) return healText("%1 Change").arg(name);
    // A name that is a stroke already is not doubled ("Healing Stroke").
    const QString stroke = healText("%1 Stroke").arg(QString()).trimmed();
    // With the English texts, mode 0 gives "Healing Stroke" and mode 1 "Healing Stamp Stroke". The
    // word to look for is taken from the translated pattern with an empty name, so the test also
    // works in other languages that put the word last.
    return name.endsWith(stroke) ? name : healText("%1 Stroke").arg(name);
}

// In percent: a selected stroke of opacity 0.4 gives 40. With none selected it is the brush's own
// opacity, which setHealOpacity() stores in percent too.
float SXHealingBrushToolCtrlr::healOpacity() const {
    const int32_t i = selectedIndex();
    return i >= 0 ? float(strokes()[size_t(i)].opacity * 100) : opacity();
}

SXHealingBrushToolCtrlr::Hit SXHealingBrushToolCtrlr::hitTestStrokes(const std::vector<SXHealStroke>& s,
                                                                     const QPointF& p) {
    // From the end of the list, as the newest stroke is last. A newer stroke's source therefore
    // wins over an older stroke's destination.
    for (int32_t i = int32_t(s.size()) - 1; i >= 0; --i) {
        const SXHealStroke& stroke = s[size_t(i)];
        if (stroke.border.isInteriorPointWS(p)) return Hit{i, kDestination};
        // The point is moved back instead of the border forward: with dx 40, a point at x 140 is
        // tested at x 100 against the destination's border.
        if (stroke.hasSource() && stroke.border.isInteriorPointWS(p - QPointF(stroke.dx, stroke.dy)))
            return Hit{i, kSource};
    }
    return Hit{};
}

QPointF SXHealingBrushToolCtrlr::handlePoint(int32_t index, int32_t part) const {
    const std::vector<SXHealStroke> list = strokes();
    // The (0, 0) returned here looks like a real view point, so hitTestHandles() skips strokes
    // with an empty border before asking.
    if (index < 0 || index >= int32_t(list.size()) || list[size_t(index)].border.isEmpty()) return {};
    const SXHealStroke& s = list[size_t(index)];
    // On the outline, left of the first dab, where it hides nothing healed.
    QPointF p = s.border.representativePointWS();
    if (part == kSource) p += QPointF(s.dx, s.dy);
    return layerToView(p);
}

SXHealingBrushToolCtrlr::Hit SXHealingBrushToolCtrlr::hitTestHandles(const QPointF& viewPoint) const {
    const std::vector<SXHealStroke> list = strokes();
    // Measured in view pixels, so the handles are equally easy to hit at any zoom. With a side of
    // 16 the reach is 8 each way, edges included: (107, 92) hits a handle centred on (100, 100).
    auto within = [&](const QPointF& centre) {
        return std::fabs(viewPoint.x() - centre.x()) <= kHandleSide / 2 &&
               std::fabs(viewPoint.y() - centre.y()) <= kHandleSide / 2;
    };
    for (int32_t i = int32_t(list.size()) - 1; i >= 0; --i) {
        if (list[size_t(i)].border.isEmpty()) continue;
        if (list[size_t(i)].hasSource() && within(handlePoint(i, kSource))) return Hit{i, kSource};
        if (within(handlePoint(i, kDestination))) return Hit{i, kDestination};
    }
    return Hit{};
}

// The signal is sent even if the same stroke stays selected, because its opacity or feather may be
// what changed.
void SXHealingBrushToolCtrlr::strokesChanged() {
    SXRetouchToolCtrlrBase2::strokesChanged();
    emit targetStrokeBundleDidChange();
}

bool SXHealingBrushToolCtrlr::commitStroke(const VXCoreStackRetouchStroke& stroke) {
    const StrokeSetUp setUp = [&](VXCoreStackBundleHealingStroke* bundle, VXImageRef pixels, VXImageRef) {
        bundle->setHealMode(healMode());
        // The source whose surroundings match the stroke's best, on the
        // pixels as the strokes before it left them.
        auto* find = new PCStackConfigOpRetouch();
        find->initSingle(bundle, healStack()->modelID(), pixels);
        // The search reaches further for a larger brush: a radius of 20 at layer scale 0.5 counts
        // as 10, which is multiplied by kSearchRadii and rounded to whole pixels.
        find->setSearchRadius(
            int32_t(std::lround(imageRadius() * layerScale() * SXRetouchToolCtrlrBlemish2::kSearchRadii)));
        // The render heals the stroke; only its source is wanted here.
        find->setSourceOnly(true);
        VXCoreStackConfig config;
        config.addOp(find);
        // Gives up the reference held here; the config keeps the operation for apply() below.
        find->Release();
        if (VXResult err = config.apply()) {
            // Finding no source and being cancelled are ordinary outcomes and are not logged, but
            // like any other error they make the set-up return false.
            if (err != kVXErrNotFound && err != kVXErrCancelled) VX_LOG_EVENT(err);
            return false;
        }
        // No patch clear of the stroke: filled from its edge, unless the
        // stroke covers the photo and there is no edge to fill from.
        return bundle->strokeData().hasSource() || !coversWholePhoto(stroke.dabs, VXImageGetBounds(pixels));
    };
    if (VXCoreStackBundleHealingStroke* bundle =
            insertStrokeBundle(PCModel::kGroupHealingBrush, PCModel::kBundleHealingStroke, stroke, setUp,
                               strokeUndoText(healMode(), false))) {
        // Selected before strokesChanged() sends its signal, so listeners that ask for the
        // selection already get the new stroke.
        mTarget = bundle;
        strokesChanged();
    }
    return true;
}

VXResult
SXHealingBrushToolCtrlr::changeStroke(VXCoreStackBundleHealingStroke* bundle,
                                      const std::function<void(VXCoreStackBundleHealingStroke*)>& change,
                                      const QString& text) {
    PCStackCtrlr* stack = healStack();
    VXCoreStackGroup* group = healingBrushGroup();
    // Checked before the command is made, so a failure leaves neither a changed bundle nor a
    // command to free.
    if (!stack || !group || !bundle) return VX_LOG_EVENT(kVXErrBadArgument);
    auto* cmd = new VXCoreStackCmdBundleChange(stack, group, bundle);
    // The order matters: the old values are read here, before change() runs, and the new ones
    // after it. Undo and redo rely on the two sets being different.
    cmd->loadOrigInfoFromBundle();
    change(bundle);
    bundle->invalidate(2, 2);
    cmd->loadInfoFromBundle();
    cmd->setText(text);
    // The change has already been made on the bundle, so the command is marked as applied and the
    // push need not make it again.
    cmd->setApplied(true);
    // The undo stack takes over the command. Without a stack the change stays but cannot be
    // undone, and the command is freed here.
    if (auto* undo = qobject_cast<KMFUndoStack*>(UndoStack()))
        undo->push(cmd);
    else
        delete cmd;
    strokesChanged();
    return kVXNoErr;
}

VXResult SXHealingBrushToolCtrlr::moveStroke(int32_t index, const QPointF& destination,
                                             const QPointF& source) {
    const std::vector<SXHealStroke> list = strokes();
    if (index < 0 || index >= int32_t(list.size())) return VX_LOG_EVENT(kVXErrBadArgument);
    // Offsets become whole pixels first. A click without a drag, or a move such as (0.4, -0.3),
    // rounds to zero and returns below without an undo step.
    const int32_t ddx = int32_t(std::lround(destination.x())), ddy = int32_t(std::lround(destination.y()));
    const int32_t sdx = int32_t(std::lround(source.x())), sdy = int32_t(std::lround(source.y()));
    if (ddx == 0 && ddy == 0 && sdx == 0 && sdy == 0) return kVXNoErr;
    VXCoreStackBundleHealingStroke* bundle = list[size_t(index)].bundle;
    // A copy: the bundle keeps its place until both ends have passed the check against the photo.
    VXCoreStackHealStrokeData data = bundle->strokeData();
    // A stroke filled from its edge has its source where it is: it moves too.
    const bool withSource = !data.hasSource();
    data.destOffset += QPointF(ddx, ddy);
    // With no source and both offsets at (10, 4), a move by (5, 0) takes both to (15, 4), so dx
    // stays 0 and the stroke still counts as having no source. Moving the destination alone would
    // have given it one.
    data.sourceOffset += QPointF(sdx, sdy) + (withSource ? QPointF(ddx, ddy) : QPointF());
    // Both ends stay on the photo (the heal's pixels have its size: no
    // need to wait for a heal that runs).
    VXCoreStackCtrlr* stack = stackCtrlr();
    VXImageRef pixels = !stack                  ? nullptr
                        : stack->chromaPixels() ? stack->chromaPixels()
                                                : stack->base100Image();
    if (!pixels) return VX_LOG_EVENT(kVXErrNullObject);
    const VXRect b = VXImageGetBounds(pixels);
    for (const QPointF& offset : {data.destOffset, data.sourceOffset}) {
        // Copied anew for each end, because the loop shifts the dabs in place and the second end
        // must start from the unshifted ones.
        std::vector<VXEffectsBrushDab> dabs = data.dabs;
        for (VXEffectsBrushDab& d : dabs) {
            d.x += offset.x();
            d.y += offset.y();
            // Each dab's whole circle must fit, touching the edge allowed: a radius of 10 passes
            // at x 10 and fails at x 9. One dab outside refuses the whole move.
            if (d.x - d.radius < 0 || d.y - d.radius < 0 || d.x + d.radius > b.width ||
                d.y + d.radius > b.height)
                return kVXErrNotSupported;
        }
    }
    return changeStroke(
        bundle,
        [&](VXCoreStackBundleHealingStroke* s) {
            s->setDestOffset100(data.destOffset);
            s->setSourceOffset100(data.sourceOffset);
        },
        strokeUndoText(bundle->healMode(), true));
}

VXResult SXHealingBrushToolCtrlr::deleteStroke(int32_t index) {
    const std::vector<SXHealStroke> list = strokes();
    PCStackCtrlr* stack = healStack();
    VXCoreStackGroup* group = healingBrushGroup();
    if (index < 0 || index >= int32_t(list.size()) || !stack || !group)
        return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackBundleHealingStroke* bundle = list[size_t(index)].bundle;
    // Cleared before the signal goes out, so that the tool does not hold on to a stroke that is
    // being deleted.
    if (mTarget == bundle) mTarget = nullptr;
    // Unlike changeStroke(), nothing is done to the group beforehand; running the command is what
    // deletes the stroke.
    auto* cmd = new VXCoreStackCmdBundleDelete(stack, group, bundle);
    cmd->setText(healText("Delete Healing Brush Stroke"));
    if (auto* undo = qobject_cast<KMFUndoStack*>(UndoStack())) {
        undo->push(cmd); // the push takes the stroke out
    } else {
        // With no undo stack to run the command, it is run by hand and then freed; the deletion
        // cannot be undone.
        cmd->redo();
        delete cmd;
    }
    strokesChanged();
    return kVXNoErr;
}

void SXHealingBrushToolCtrlr::deleteHeal() {
    const int32_t i = selectedIndex();
    if (i >= 0) deleteStroke(i);
}

void SXHealingBrushToolCtrlr::setHealOpacityChanging(int percent) {
    if (selectedIndex() < 0) return;
    // Only the first call of a drag stores the value, since later ones would read back a preview.
    // A stroke at 0.8 dragged through 60 and 40 percent keeps 0.8 here.
    if (!mOpacityBeforeDrag) mOpacityBeforeDrag = mTarget->opacity();
    mTarget->setOpacity(float(std::clamp(percent, 0, 100)) / 100.0f);
    // The preview writes straight to the bundle with no command, so the bundle has to be marked as
    // changed here; changeStroke() does this for committed steps.
    mTarget->invalidate(2, 2);
    strokesChanged();
}

void SXHealingBrushToolCtrlr::setHealFeatherChanging(int percent) {
    if (selectedIndex() < 0) return;
    // Kept apart from the opacity's value, so that each slider restores only its own setting.
    if (!mFeatherBeforeDrag) mFeatherBeforeDrag = mTarget->feather();
    mTarget->setFeather(std::clamp(percent, 0, 100) / 100.0);
    mTarget->invalidate(2, 2);
    strokesChanged();
}

void SXHealingBrushToolCtrlr::setHealOpacity(int percent) {
    const int32_t i = selectedIndex();
    const float value = float(std::clamp(percent, 0, 100)) / 100.0f;
    // The brush takes the value whether or not a stroke is selected, in percent, while the bundles
    // hold 0 to 1.
    setOpacity(float(std::clamp(percent, 0, 100)));
    // The drag's preview goes: the step starts from the value before it.
    if (i >= 0 && mOpacityBeforeDrag) mTarget->setOpacity(*mOpacityBeforeDrag);
    // Cleared even when no stroke is selected any more; otherwise the next drag would take this
    // old value for its own start.
    mOpacityBeforeDrag.reset();
    // Compared after the restore: a slider let go where it started makes no undo step. The restore
    // also has to come before changeStroke(), which records the bundle's current value as the one
    // to go back to.
    if (i < 0 || mTarget->opacity() == value) return;
    changeStroke(
        mTarget, [&](VXCoreStackBundleHealingStroke* s) { s->setOpacity(value); },
        strokeUndoText(mTarget->healMode(), true));
}

void SXHealingBrushToolCtrlr::setHealFeather(int percent) {
    const int32_t value = std::clamp(percent, 0, 100);
    setFeather(value);
    // As for the opacity, the preview is taken back first so that the undo step begins at the
    // value before the drag.
    if (selectedIndex() >= 0 && mFeatherBeforeDrag) mTarget->setFeather(*mFeatherBeforeDrag);
    mFeatherBeforeDrag.reset();
    // Feather is a double, so it is compared with a small tolerance; neighbouring percent values
    // are 0.01 apart and are never taken as equal.
    if (selectedIndex() < 0 || std::fabs(mTarget->feather() - value / 100.0) < 1e-9) return;
    changeStroke(
        mTarget, [&](VXCoreStackBundleHealingStroke* s) { s->setFeather(value / 100.0); },
        strokeUndoText(mTarget->healMode(), true));
}

// ---- The pointer -----------------------------------------------------------------------

void SXHealingBrushToolCtrlr::mousePress(QMouseEvent* event) {
    QPointF at;
    if (event->button() == Qt::LeftButton && layerPoint(event->localPos(), &at)) {
        // The strokes' areas are tested first, in layer pixels, and the handles only if none is
        // hit, in view pixels: a handle's square reaches beyond its outline and can be larger than
        // a small stroke.
        Hit hit = hitTest(at);
        if (hit.index < 0) hit = hitTestHandles(event->localPos());
        if (hit.index >= 0) {
            // An end of a stroke: selected, and dragged from here.
            selectStroke(hit.index);
            mDrag = hit;
            // Both points start equal, so a release without a move gives a zero offset, which
            // moveStroke() ignores.
            mDragStart = mDragNow = at;
            if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
            // The base class does not see this press, so no new stroke begins; the drag's moves
            // and its release are kept from it as well.
            return;
        }
        // A press beside all strokes drops the selection and then goes on to the base class as a
        // normal brush press.
        selectStroke(-1);
    }
    SXRetouchToolCtrlrBase2::mousePress(event);
}

void SXHealingBrushToolCtrlr::mouseMove(QMouseEvent* event) {
    if (mDrag.index >= 0) {
        QPointF at;
        // If the pointer has no layer point, the last one found stays in use. Only mDragNow
        // changes during the drag; paint() shows the offset and the bundle is left alone.
        if (layerPoint(event->localPos(), &at)) mDragNow = at;
        if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
        return;
    }
    // The stroke under the pointer shows its handles.
    if (!(event->buttons() & Qt::LeftButton)) {
        QPointF at;
        // Same order of tests as in mousePress(), so the stroke that lights up is the one a click
        // would take.
        Hit hit = layerPoint(event->localPos(), &at) ? hitTest(at) : Hit{};
        if (hit.index < 0) hit = hitTestHandles(event->localPos());
        // Redraws only when another stroke, or none, comes under the pointer, not at each move.
        if (hit.index != mHover) {
            mHover = hit.index;
            if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
        }
    }
    SXRetouchToolCtrlrBase2::mouseMove(event);
}

void SXHealingBrushToolCtrlr::mouseRelease(QMouseEvent* event) {
    if (mDrag.index >= 0) {
        // Releasing another button neither ends the drag nor reaches the base class.
        if (event->button() != Qt::LeftButton) return;
        QPointF at;
        if (layerPoint(event->localPos(), &at)) mDragNow = at;
        // The drag is copied and cleared before the move, since moveStroke() sends signals and
        // changes the stroke: a paint with mDrag still set would add the offset to a stroke
        // already moved.
        const Hit drag = mDrag;
        mDrag = Hit{};
        const QPointF by = mDragNow - mDragStart;
        if (drag.part == kDestination)
            moveStroke(drag.index, by, QPointF());
        else
            moveStroke(drag.index, QPointF(), by);
        // Needed even if the move was refused or rounded to nothing, so that the outline returns
        // from its dragged place.
        if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
        return;
    }
    SXRetouchToolCtrlrBase2::mouseRelease(event);
}

void SXHealingBrushToolCtrlr::keyRelease(QKeyEvent* event) {
    // Used up only when a stroke is selected; otherwise the key goes on to the base class.
    if (event && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        selectedIndex() >= 0) {
        deleteHeal();
        return;
    }
    if (event && event->key() == Qt::Key_Escape) {
        // Escape clears the selection and is still passed on, so the base class can react to it as
        // well.
        selectStroke(-1);
        if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
    }
    SXRetouchToolCtrlrBase2::keyRelease(event);
}

// ---- Drawing ---------------------------------------------------------------------------

void SXHealingBrushToolCtrlr::paint(QPainter& painter) {
    if (!IsVisible()) return;
    VXCoreImageBuilder builder(painter);
    const int32_t selected = selectedIndex();
    // The view shows the layer scaled and moved: a stroke's outline is its
    // border's, each point taken to the view.
    const QPointF origin = layerToView(QPointF(0, 0));
    // Two mapped points give the whole transform, which holds for scaling and moving but not for
    // rotation. If (0, 0) maps to (30, 20) and (1, 1) to (32, 22), the unit is (2, 2) and layer
    // point (10, 5) lands on (50, 30).
    const QPointF unit = layerToView(QPointF(1, 1)) - origin;
    const QTransform toView(unit.x(), 0, 0, unit.y(), origin.x(), origin.y());
    const std::vector<SXHealStroke> strokes = this->strokes();
    for (int32_t i = 0; i < int32_t(strokes.size()); ++i) {
        if (mSelectedOnly && i != selected && i != mHover) continue;
        const SXHealStroke& s = strokes[size_t(i)];
        if (s.border.isEmpty()) continue;
        // Both are offsets from the border's stored place: dest stays zero unless the destination
        // is being dragged.
        QPointF dest, src(s.dx, s.dy);
        if (mDrag.index == i) {
            const QPointF by = mDragNow - mDragStart;
            if (mDrag.part == kDestination) {
                dest = by;
                src -= by;
            } else {
                src += by;
            }
            // While the destination is dragged, this cancels the subtraction above and the source
            // stays put: dx 40 and a drag by 5 give 35, then 40 again. While the source is dragged
            // dest is zero, and src becomes 45.
            src += dest;
        }
        const QList<QPolygonF> outline = s.border.borderVecInWorld();
        // The left transform applies first, so the offset is added in layer pixels and then scaled
        // with the view. The other way round it would count as view pixels.
        const QTransform atDest = QTransform::fromTranslate(dest.x(), dest.y()) * toView;
        const QTransform atSource = QTransform::fromTranslate(src.x(), src.y()) * toView;
        const bool on = i == selected;
        const QColor colour = on ? QColor(Qt::white) : QColor(255, 255, 255, 150);
        // The handles: the selected stroke's red destination square (not
        // while it is dragged) and green source square, each with a black
        // core; the hovered stroke's red and green squares; every other
        // stroke's grey destination square; the outlines go over them.
        const QPointF r = s.border.representativePointWS();
        // The mapped points are the squares' centres; the sides are given in view pixels, so
        // handles keep their size when zooming.
        const QPointF t = layerToView(r + dest), f = layerToView(r + src);
        auto square = [&](const QPointF& c, double side, const QColor& fill) {
            builder.fillRect(QRectF(c - QPointF(side / 2, side / 2), QSizeF(side, side)), fill);
        };
        const double e = kHandleSide, core = kHandleSide / 2;
        if (on) {
            if (mDrag.index < 0) {
                square(t, e, Qt::red);
                square(t, core, Qt::black);
            }
            if (s.hasSource()) {
                square(f, e, Qt::green);
                square(f, core, Qt::black);
            }
        } else if (i == mHover) {
            square(t, e, Qt::red);
            if (s.hasSource()) square(f, e, Qt::green);
        } else {
            square(t, e, QColor(128, 128, 128));
        }
        // A dark rim under each outline; a stroke filled from its edge
        // shows its destination alone, the source dashed.
        const QColor rim(0, 0, 0, 150);
        // For each part the wider dark lines go first and the lighter ones over them. For the
        // selected stroke, 3 under 1.5 leaves a rim of 0.75 on either side.
        for (const QPolygonF& part : outline) {
            builder.setPointSet(part, rim, on ? 3 : 2, atDest);
            if (s.hasSource()) builder.setPointSet(part, rim, on ? 3 : 2, atSource);
            builder.setPointSet(part, colour, on ? 1.5 : 1, atDest);
            if (s.hasSource()) builder.setPointSet(part, colour, on ? 1.5 : 1, atSource, true, Qt::DashLine);
        }
        // The arrow from the source to the destination.
        if (on && s.hasSource()) {
            // The middle of the bounding box, which for a curved stroke may lie outside the stroke
            // itself.
            const QPointF middle = s.border.boundsWS().center();
            const QPointF a = atSource.map(middle), b = atDest.map(middle);
            // The ends are already in view pixels, hence the empty transform; toView would scale
            // them a second time.
            builder.setPointSet(QPolygonF(QVector<QPointF>{a, b}), colour, 1, QTransform(), false);
            const double ang = std::atan2(b.y() - a.y(), b.x() - a.x());
            // The head is two lines of 8 view pixels running back from the destination, 0.5
            // radians to either side of the shaft. For an arrow pointing right they end about 7 to
            // the left of the tip and 3.8 above and below it.
            for (double side : {-0.5, 0.5})
                builder.setPointSet(QPolygonF(QVector<QPointF>{
                                        b, b - QPointF(std::cos(ang + side), std::sin(ang + side)) * 8}),
                                    colour, 1, QTransform(), false);
        }
    }
}
