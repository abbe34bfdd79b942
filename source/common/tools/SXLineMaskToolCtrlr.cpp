/*
 * Draws, fills and edits line masks on the photo. The mouse handlers drive mState: clicks take an
 * outline from kIdle through kDrawing to kClosed, and a further click fills it as a mask, which is
 * then selected in kEditing. Changes to a selected mask run between beginEdit and commitEdit,
 * which turns them into one undo step. Shapes and hit tests use image pixels, and toDisplay
 * converts to view coordinates only for painting. mSelected and mHovered are counted references,
 * so they must be changed through selectLineMask and setHovered.
 */
#include "SXLineMaskToolCtrlr.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "PCUndoCmdLineMask.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackMaskLine.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

constexpr const char* kLineLogSource = "source/common/sxlinemasktoolctrlr";
// The reach of a corner or handle, in points of the view.
constexpr double kLineReach = 6.0;

// A cancelled operation is an ordinary outcome and leaves no log entry; other non-zero results do.
void lineLogUnlessCancelled(VXResult err, const char* what) {
    if (err && err != kVXErrCancelled) VXLogWithParams(kVXLogError, kLineLogSource, err, "%s failed", what);
}

QString lineTr(const char* text) {
    return QCoreApplication::translate("SXLineMaskToolCtrlr", text);
}

} // namespace

// Releases the two references directly, since selectLineMask would also emit controlsChanged from
// a tool that is being destroyed.
SXLineMaskToolCtrlr::~SXLineMaskToolCtrlr() {
    if (mSelected) mSelected->Release();
    if (mHovered) mHovered->Release();
}

VXResult SXLineMaskToolCtrlr::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                   VXCoreViewController* controller) {
    if (VXResult err = SXToolCtrlr2::Init(cursorChanger, host, controller)) {
        lineLogUnlessCancelled(err, "Init");
        return err;
    }
    // A repeated Init keeps the layer it already has, so the callbacks are not installed twice.
    if (controller && !lineLayer()) {
        auto* layer = new VXCoreViewOverlayPainted;
        layer->setViewController(controller);
        layer->setMouseCB([this](QMouseEvent* event) { onMouse(event); });
        layer->setKeyCB([this](QKeyEvent* event) { onKey(event); });
        layer->setPaintCB([this](QPainter& painter) { paint(painter); });
        if (VXCoreView* view = controller->view()) layer->setFrame(SXToolLayerFrame(controller));
        setLayer(layer, QStringLiteral("Edit Line Overlay"));
        SetVisible(false);
        SetEnabled(false);
    }
    return kVXNoErr;
}

VXCoreViewOverlayPainted* SXLineMaskToolCtrlr::lineLayer() const {
    return qobject_cast<VXCoreViewOverlayPainted*>(layer());
}

QObject* SXLineMaskToolCtrlr::UndoStack() const {
    return mUndoStack.data();
}

void SXLineMaskToolCtrlr::setUndoStack(KMFUndoStack* stack) {
    mUndoStack = stack;
}

void SXLineMaskToolCtrlr::setStackCtrlr(VXCoreStackCtrlr* controller) {
    // The selection, the hover and the outline belong to the old stack, so they are dropped before
    // the base class switches. Setting the same controller again leaves them alone.
    if (controller != stackCtrlr()) {
        selectLineMask(nullptr);
        setHovered(nullptr);
        mOutline.clear();
        mState = kIdle;
    }
    SXToolCtrlr2::setStackCtrlr(controller);
}

void SXLineMaskToolCtrlr::OrderIn() {
    SXToolCtrlr2::OrderIn();
    // Masks can have been replaced while the tool was out, so the selection is matched again
    // before the bar reads from it.
    refreshSelection();
    updateBar();
    UpdateCursor();
}

void SXLineMaskToolCtrlr::OrderOut() {
    // A drag cut short still ends as one step.
    if (mPressing && mState == kEditing && mSelected) {
        // This is the same ending that a release gives a drag: preview off, a final update, then
        // the commit. It must run before the selection is cleared below, because both calls need
        // mSelected.
        mSelected->shape().setPreview(false);
        if (VXCoreStackCtrlr* s = stackCtrlr()) s->updateMaskBundle(mSelected, true);
        commitEdit();
    }
    mPressing = false;
    SXToolCtrlr2::OrderOut();
    selectLineMask(nullptr);
    setHovered(nullptr);
    mOutline.clear();
    mState = kIdle;
    mGrabIndex = mPartIndex = -1;
    mGrabKind = 0;
    redraw(false);
}

void SXLineMaskToolCtrlr::SetVisible(bool on) {
    SXToolCtrlr2::SetVisible(on);
    redraw(false);
}

void SXLineMaskToolCtrlr::redraw(bool image) {
    // With image set, the picture itself is asked for again, as a changed mask needs; otherwise
    // only the display is refreshed, which is enough for an outline or a hover.
    VXCoreViewController* c = viewController();
    if (!c) return;
    if (image)
        c->setNeedsImage(nullptr);
    else
        c->setNeedsDisplay(false);
}

void SXLineMaskToolCtrlr::updateBar() {
    emit controlsChanged();
}

// ---- Coordinates -----------------------------------------------------------------------

QPointF SXLineMaskToolCtrlr::toImage(const QPointF& local) const {
    VXCoreViewOverlayPainted* l = lineLayer();
    // Without a layer there is no mapping, and the point passes through unchanged.
    return l ? l->localToWorld100(local) : local;
}

QPointF SXLineMaskToolCtrlr::toLocal(const QPointF& image) const {
    VXCoreViewOverlayPainted* l = lineLayer();
    return l ? l->world100ToLocal(image) : image;
}

void SXLineMaskToolCtrlr::setTolerance() {
    VXCoreViewOverlayPainted* l = lineLayer();
    const double mag = l ? l->magnification() : 0;
    // The reach is fixed on screen, so in image pixels it shrinks as the view magnifies: 6 points
    // are 12 pixels at magnification 0.5 and 3 at 2. A magnification of 0 falls back to 6 rather
    // than dividing by it.
    const double tolerance = mag > 0 ? kLineReach / mag : kLineReach;
    mOutline.setHitTolerance(tolerance);
    if (mSelected) mSelected->shape().setHitTolerance(tolerance);
    if (mHovered) mHovered->shape().setHitTolerance(tolerance);
    // Unselected masks need the same tolerance, because lineMaskAtPoint tests their borders too.
    if (VXCoreStackCtrlr* s = stackCtrlr())
        for (int32_t i = 0, n = s->lineMaskCount(); i < n; ++i)
            s->lineMaskAtIndex(i)->shape().setHitTolerance(tolerance);
}

VXLineMaskShape SXLineMaskToolCtrlr::toDisplay(const VXLineMaskShape& shape) const {
    VXLineMaskShape out;
    // Each element is taken by value, so the mask's own shape stays in image pixels. The curve
    // point is converted only where the element has one.
    for (VXLineMaskShape::Element e : shape.elements()) {
        e.point = toLocal(e.point);
        if (e.hasCurvePoint()) e.curve = toLocal(e.curve);
        out.addElement(e);
    }
    out.setClosed(shape.closed());
    return out;
}

// ---- Line masks of the target ----------------------------------------------------------

VXCoreStackMaskBundleLine* SXLineMaskToolCtrlr::lineMaskAtPoint(const QPointF& q) const {
    VXCoreStackCtrlr* s = stackCtrlr();
    if (!s) return nullptr;
    // The newest on top; a border counts as well as the inside.
    for (int32_t i = s->lineMaskCount() - 1; i >= 0; --i) {
        VXCoreStackMaskBundleLine* l = s->lineMaskAtIndex(i);
        if (l && (l->shape().pointInShape(q) || l->shape().pointOnBorder(q))) return l;
    }
    return nullptr;
}

void SXLineMaskToolCtrlr::selectLineMask(VXCoreStackMaskBundleLine* line) {
    if (line == mSelected) return;
    // The new reference is taken before the old one is released, so the new mask stays alive even
    // if the old one held its last other reference.
    if (line) line->AddRef();
    if (mSelected) mSelected->Release();
    mSelected = line;
    // The bar takes over the values of the selected mask. With nothing selected the last values
    // stay, and applyLineMask gives them to the next mask.
    if (line) {
        mOpacity = line->opacityPercent();
        mFeather = line->featherPercent();
        mPaintIn = line->paintMode();
    }
    updateBar();
}

void SXLineMaskToolCtrlr::setHovered(VXCoreStackMaskBundleLine* line) {
    if (line == mHovered) return;
    if (line) line->AddRef();
    if (mHovered) mHovered->Release();
    mHovered = line;
}

// After an undo or redo the mask's line masks are read again: a selected
// one is found by its id (gone: nothing is selected).
void SXLineMaskToolCtrlr::refreshSelection() {
    VXCoreStackCtrlr* s = stackCtrlr();
    if (mSelected) {
        // The lookup goes by id because an undo or redo can leave a different object for the same
        // mask; the pointer held here is then out of date, though still alive through its
        // reference.
        VXCoreStackMaskBundleLine* found = s ? s->maskBundleWithUniqueID(mSelected->uniqueID()) : nullptr;
        if (found != mSelected) {
            selectLineMask(found);
            if (!found && mState == kEditing) mState = kIdle;
        }
    }
    // A hovered mask that was replaced is simply forgotten; the next pointer move looks for it
    // again.
    if (mHovered && (!s || s->maskBundleWithUniqueID(mHovered->uniqueID()) != mHovered)) setHovered(nullptr);
}

bool SXLineMaskToolCtrlr::beginEdit() {
    VXCoreStackCtrlr* s = stackCtrlr();
    if (!s || !mSelected) return false;
    // An edit already open is joined, not restarted. That is how a run of slider changes and the
    // final value end up in one undo step.
    if (s->maskEditOpen()) return true;
    if (VXResult err = s->startMaskEdit()) {
        lineLogUnlessCancelled(err, "startMaskEdit");
        return false;
    }
    return true;
}

void SXLineMaskToolCtrlr::commitEdit(const VXLineMaskShape* outline) {
    VXCoreStackCtrlr* s = stackCtrlr();
    if (!s || !s->maskEditOpen()) return;
    VXCoreStackCmd* command = nullptr;
    // Ending the edit hands over a command that this method must push or delete. On an error there
    // is nothing to push, and the edit menu is not told of a change.
    if (VXResult err = s->endMaskEdit(&command)) {
        lineLogUnlessCancelled(err, "endMaskEdit");
        return;
    }
    if (!command) return; // nothing changed
    command->setValueTextLineMask();
    QUndoCommand* step = command;
    // Only a freshly filled outline comes with this argument. Its step is wrapped together with
    // the outline, so that the drawn path and not just the mask can be part of undoing it; the
    // text is copied to keep the menu wording.
    if (outline)
        if (auto* change = dynamic_cast<VXCoreStackCmdBundleChange*>(command)) {
            step = new PCUndoCmdLineMaskAddBundle(this, change, *outline, VXLineMaskShape());
            step->setText(command->text());
        }
    if (KMFUndoStack* undo = mUndoStack.data())
        undo->push(step);
    else
        delete step; // nothing can take it back: it stays done
    emit updateEditMenu();
}

// One finished change of the selected line mask: one step.
void SXLineMaskToolCtrlr::editSelected(const std::function<void(VXCoreStackMaskBundleLine*)>& change) {
    VXCoreStackCtrlr* s = stackCtrlr();
    // beginEdit comes last in the test, so no edit is opened when there is nothing to change.
    if (!s || !mSelected || !beginEdit()) return;
    change(mSelected);
    lineLogUnlessCancelled(s->updateMaskBundle(mSelected, true), "updateMaskBundle");
    commitEdit();
    redraw(true);
}

// Makes a mask from the closed outline with the bar's current settings, and leaves it selected in
// kEditing. On each error return mOutline and mState are untouched, so the user can click again.
VXResult SXLineMaskToolCtrlr::applyLineMask(bool invert) {
    VXCoreStackCtrlr* s = stackCtrlr();
    VXCoreStackBundle* target = s ? s->targetBundle() : nullptr;
    if (!target) {
        // Nothing to fill: the outline stays for when there is a target.
        VXLogWithParams(kVXLogError, kLineLogSource, kVXErrNullObject, "%s",
                        "no adjustment to fill a line mask into");
        return kVXErrNullObject;
    }
    if (VXResult err = s->startMaskEdit()) {
        lineLogUnlessCancelled(err, "startMaskEdit");
        return err;
    }
    auto* line = new VXCoreStackMaskBundleLine;
    line->setShape(mOutline);
    line->shape().setPreview(false);
    line->setInvert(invert);
    line->setPaintMode(mPaintIn);
    // Opacity is stored as a fraction and feather as a percentage: settings of 50 and 50 become
    // 0.5 and 50.
    line->setOpacity(float(mOpacity) / 100.0f);
    line->setFeather(float(mFeather));
    const VXResult err = s->addLineMask(line);
    if (err) {
        lineLogUnlessCancelled(err, "addLineMask");
        // The edit was opened above and must be closed even though nothing was added, or the next
        // beginEdit would join it. A command that comes back is deleted, not pushed.
        VXCoreStackCmd* nothing = nullptr;
        s->endMaskEdit(&nothing);
        delete nothing;
        line->Release();
        return err;
    }
    // The copy is for the undo step; mOutline itself is cleared right after the commit.
    const VXLineMaskShape filled = mOutline;
    commitEdit(&filled);
    mOutline.clear();
    mState = kEditing;
    // Selecting takes the tool's own reference, so the one from creation can be released below.
    selectLineMask(line);
    setHovered(nullptr);
    line->Release(); // the mask holds it
    redraw(true);
    return kVXNoErr;
}

void SXLineMaskToolCtrlr::restoreShape(const VXLineMaskShape& shape) {
    mOutline = shape;
    // The state follows from the shape: closed gives kClosed, open with points gives kDrawing, and
    // an empty shape gives kIdle.
    mState = mOutline.closed() ? kClosed : mOutline.hasPoints() ? kDrawing : kIdle;
    UpdateCursor();
    redraw(false);
}

// ---- The bar ---------------------------------------------------------------------------

void SXLineMaskToolCtrlr::setBrushMode(uint code) {
    // Every code other than kPaintOutCode counts as painting in.
    const bool paintIn = code != kPaintOutCode;
    mPaintIn = paintIn;
    // Choosing the mode the mask already has opens no edit. Without a selection the choice still
    // counts for the next mask.
    if (mSelected && mSelected->paintMode() != paintIn)
        editSelected([paintIn](VXCoreStackMaskBundleLine* l) { l->setPaintMode(paintIn); });
    UpdateCursor();
}

// Runs while the slider moves: it opens or joins an edit and leaves it open, with interim updates
// only. setOpacity must follow to commit. A value of 130 is cut to 100 and stored as 1.0.
void SXLineMaskToolCtrlr::setOpacityChanging(int percent) {
    mOpacity = std::clamp(percent, 0, 100);
    VXCoreStackCtrlr* s = stackCtrlr();
    if (!s || !mSelected || !beginEdit()) return;
    mSelected->setOpacity(float(mOpacity) / 100.0f);
    s->updateMaskBundle(mSelected, false);
    redraw(true);
}

void SXLineMaskToolCtrlr::setOpacity(int percent) {
    mOpacity = std::clamp(percent, 0, 100);
    const float value = float(mOpacity) / 100.0f;
    // If setOpacityChanging left an edit open, this joins and closes it, so the whole slider drag
    // becomes one step.
    editSelected([value](VXCoreStackMaskBundleLine* l) { l->setOpacity(value); });
}

void SXLineMaskToolCtrlr::setFeatherChanging(int percent) {
    // Works like setOpacityChanging, with setFeather as the closing call, but the percentage is
    // passed on undivided.
    mFeather = std::clamp(percent, 0, 100);
    VXCoreStackCtrlr* s = stackCtrlr();
    if (!s || !mSelected || !beginEdit()) return;
    mSelected->setFeather(float(mFeather));
    s->updateMaskBundle(mSelected, false);
    redraw(true);
}

void SXLineMaskToolCtrlr::setFeather(int percent) {
    mFeather = std::clamp(percent, 0, 100);
    const float value = float(mFeather);
    editSelected([value](VXCoreStackMaskBundleLine* l) { l->setFeather(value); });
}

void SXLineMaskToolCtrlr::deleteSelected() {
    VXCoreStackCtrlr* s = stackCtrlr();
    if (!s || !mSelected || !beginEdit()) return;
    VXCoreStackMaskBundleLine* line = mSelected;
    // Clearing the selection gives up the tool's reference, so a local one keeps the mask alive
    // until it has been removed. beginEdit had to come earlier, as it needs mSelected.
    line->AddRef();
    selectLineMask(nullptr);
    setHovered(nullptr);
    lineLogUnlessCancelled(s->removeMaskBundle(line), "removeMaskBundle");
    line->Release();
    commitEdit();
    mState = kIdle;
    redraw(true);
}

// ---- The pointer -----------------------------------------------------------------------

void SXLineMaskToolCtrlr::onMouse(QMouseEvent* event) {
    if (!event) return;
    // Both calls must come before any hit test: an undo can have replaced the masks, and a zoom
    // changes how many image pixels the reach covers.
    refreshSelection();
    setTolerance();
    const QPointF q = toImage(event->localPos());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::RightButton) {
            showContextMenu(event->localPos(), event->globalPos());
            return;
        }
        if (event->button() != Qt::LeftButton) return;
        // Shift is read from the event as well as in onKey, so a key change that never reached the
        // layer cannot leave mShift wrong for this click.
        mShift = event->modifiers() & Qt::ShiftModifier;
        pressed(q);
        break;
    case QEvent::MouseMove:
        moved(q);
        break;
    case QEvent::MouseButtonRelease:
        if (event->button() != Qt::LeftButton) return;
        mShift = event->modifiers() & Qt::ShiftModifier;
        released(q);
        break;
    default:
        break;
    }
}

void SXLineMaskToolCtrlr::pressed(const QPointF& q) {
    mPressing = true;
    mMoved = false;
    mLast = q;
    mGrabIndex = -1;
    mGrabKind = 0;
    // With Shift a segment's middle takes a new corner rather than a drag.
    auto grab = [&](const VXLineMaskShape& shape) {
        return shape.grabberIndexAtPoint(q, mGrabIndex, mGrabKind) &&
               !(mShift && mGrabKind == VXLineMaskShape::kFakeHandle);
    };
    if (mState == kDrawing || mState == kClosed) {
        if (grab(mOutline))
            mOutlineBeforeDrag = mOutline;
        else
            mGrabIndex = -1, mGrabKind = 0;
    } else if (mState == kEditing && mSelected) {
        // A grab on a mask holds only if an edit can be opened; otherwise the press counts as one
        // on no handle, and moves leave the mask alone.
        if (grab(mSelected->shape()) && beginEdit())
            mSelected->shape().setPreview(true);
        else
            mGrabIndex = -1, mGrabKind = 0;
    }
}

void SXLineMaskToolCtrlr::moved(const QPointF& q) {
    const QPointF from = mLast;
    mLast = q;
    if (mPressing && mGrabIndex >= 0) {
        // A move event at the unchanged position does not start a drag, so a click on a corner
        // remains a click for released.
        if (q != from) mMoved = true;
        if (!mMoved) return;
        VXLineMaskShape& shape = mState == kEditing && mSelected ? mSelected->shape() : mOutline;
        if (mGrabKind == VXLineMaskShape::kCorner) {
            shape.setPointAtIndex(mGrabIndex, q);
        } else if (mGrabKind == VXLineMaskShape::kCurveHandle) {
            shape.setCurvePointAtIndex(mGrabIndex, q);
        } else if (mGrabKind == VXLineMaskShape::kFakeHandle) {
            // Dragging a straight segment's handle curves it.
            shape.setOperationAtIndex(mGrabIndex, VXLineMaskShape::kCurve);
            shape.setCurvePointAtIndex(mGrabIndex, q);
            // From now on it is a real curve handle, so later moves only shift its point and do
            // not set the operation again.
            mGrabKind = VXLineMaskShape::kCurveHandle;
        }
        setHovered(nullptr);
        if (mState == kEditing && mSelected) {
            // Interim updates pass false during the drag; the release or OrderOut sends the final
            // one with true.
            if (VXCoreStackCtrlr* s = stackCtrlr()) s->updateMaskBundle(mSelected, false);
            redraw(true);
        } else {
            redraw(false);
        }
        UpdateCursor();
        return;
    }
    // A press that grabbed nothing keeps the state found at the press until the release decides
    // what the click means.
    if (mPressing) return;
    mGrabIndex = -1;
    mPartIndex = -1;
    mGrabKind = 0;
    // The hit tests go to the shape that can be changed now: the selected mask in kEditing, the
    // outline in kDrawing and kClosed, and none in kIdle.
    const VXLineMaskShape* shape = mState == kEditing ? (mSelected ? &mSelected->shape() : nullptr)
                                   : mState == kIdle  ? nullptr
                                                      : &mOutline;
    if (shape) {
        int32_t index = -1, kind = 0;
        if (shape->grabberIndexAtPoint(q, index, kind)) {
            mGrabIndex = index;
            mGrabKind = kind;
            mPartIndex = index;
        } else {
            // With no grabber under the pointer, the segment there is kept apart in mPartIndex,
            // for inserting a corner and for showing the handle on that segment.
            mPartIndex = shape->partIndexAtPoint(q);
        }
    }
    // While an outline is being drawn or waits to be filled, other masks are not highlighted.
    if (mState == kIdle || mState == kEditing) setHovered(lineMaskAtPoint(q));
    UpdateCursor();
    redraw(false);
}

void SXLineMaskToolCtrlr::released(const QPointF& q) {
    if (!mPressing) return;
    mPressing = false;
    const bool dragged = mGrabIndex >= 0 && mMoved;
    switch (mState) {
    case kIdle:
        // A click on the border of an existing mask selects it; anywhere else, its inside
        // included, it sets the first corner of a new outline.
        if (mHovered && mHovered->shape().pointOnBorder(q)) {
            selectLineMask(mHovered);
            mState = kEditing;
        } else {
            mOutline.moveTo(q);
            mState = kDrawing;
        }
        break;
    case kDrawing:
        if (dragged) break; // a corner or handle moved
        if (mGrabIndex == 0 && mGrabKind == VXLineMaskShape::kCorner) {
            // The start corner closes an outline that can have an inside.
            if (mOutline.count() >= 3) {
                mOutline.close();
                mState = kClosed;
            }
        } else if (mGrabKind != VXLineMaskShape::kCorner || mGrabIndex != mOutline.count() - 1) {
            mOutline.lineTo(q);
        }
        break;
    case kClosed:
        if (dragged || mGrabKind == VXLineMaskShape::kCorner) break;
        if (mPartIndex >= 0 && mShift) {
            mOutline.insertLineTo(mPartIndex, q);
        } else if (mShift && mOutline.partIndexAtPoint(q) >= 0) {
            mOutline.insertLineTo(mOutline.partIndexAtPoint(q), q);
        } else {
            // A click inside the outline fills the inside, and one outside makes an inverted mask.
            applyLineMask(!mOutline.pointInShape(q));
        }
        break;
    case kEditing:
        // A handle that was pressed but not moved also comes here, because pressed opened an edit
        // that has to be closed. If nothing changed, commitEdit gets no command and pushes no
        // step.
        if (mGrabIndex >= 0 && mGrabKind != 0 && mSelected) {
            mSelected->shape().setPreview(false);
            if (VXCoreStackCtrlr* s = stackCtrlr()) s->updateMaskBundle(mSelected, true);
            commitEdit();
        } else if (mSelected && mShift && mSelected->shape().partIndexAtPoint(q) >= 0) {
            const int32_t part = mSelected->shape().partIndexAtPoint(q);
            // The part and the point are captured by value, so the change does not depend on the
            // hover state.
            editSelected([part, q](VXCoreStackMaskBundleLine* l) { l->shape().insertLineTo(part, q); });
        } else if (VXCoreStackMaskBundleLine* other = lineMaskAtPoint(q);
                   other && other->shape().pointOnBorder(q)) {
            selectLineMask(other);
        } else if (!mShift) {
            selectLineMask(nullptr);
            mOutline.moveTo(q);
            mState = kDrawing;
        }
        break;
    }
    // The grab ends with the press; the next move fills these again from what lies under the
    // pointer.
    mGrabIndex = -1;
    mGrabKind = 0;
    mLast = q;
    UpdateCursor();
    redraw(mState == kEditing);
}

// ---- Keys and the menu -----------------------------------------------------------------

void SXLineMaskToolCtrlr::onKey(QKeyEvent* event) {
    if (!event) return;
    const bool press = event->type() == QEvent::KeyPress;
    switch (event->key()) {
    // Shift is followed on press and release so that the cursor changes at once, without a pointer
    // move. The other keys act on release.
    case Qt::Key_Shift:
        mShift = press;
        UpdateCursor();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (!press && mSelected) deleteSelected();
        // Accepted on press and release, even with nothing selected, so the key is not passed on
        // to a parent widget.
        event->accept();
        return;
    case Qt::Key_Escape:
        // Escape discards only an unfinished or unfilled outline; a selected mask stays as it is.
        if (!press && (mState == kDrawing || mState == kClosed)) {
            mOutline.clear();
            mState = kIdle;
            redraw(false);
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // This closes the outline as a click on its first corner would, with the same minimum of
        // three corners, and does not fill it yet.
        if (!press && mState == kDrawing && mOutline.count() >= 3) {
            mOutline.close();
            mState = kClosed;
            redraw(false);
        }
        return;
    default:
        return;
    }
}

std::vector<SXLineMaskToolCtrlr::Entry> SXLineMaskToolCtrlr::contextEntries(const QPointF& q) {
    // At most one entry about a point is added, depending on what lies at q, followed by the one
    // that deletes the mask. The texts in one list therefore differ, and the callers can find an
    // entry by its text.
    std::vector<Entry> entries;
    refreshSelection();
    setTolerance();
    if (!mSelected) return entries;
    int32_t index = -1, kind = 0;
    const VXLineMaskShape& shape = mSelected->shape();
    if (shape.grabberIndexAtPoint(q, index, kind) && kind == VXLineMaskShape::kCorner) {
        entries.emplace_back(lineTr("Delete Point"), [this, index] {
            editSelected([index](VXCoreStackMaskBundleLine* l) { l->shape().deletePoint(index); });
        });
    } else if (kind == VXLineMaskShape::kCurveHandle) {
        entries.emplace_back(lineTr("Delete Point"), [this, index] {
            editSelected([index](VXCoreStackMaskBundleLine* l) { l->shape().deleteCurvePoint(index); });
        });
    } else if (const int32_t part = shape.partIndexAtPoint(q); part >= 0) {
        entries.emplace_back(lineTr("Add Point"), [this, part, q] {
            editSelected([part, q](VXCoreStackMaskBundleLine* l) { l->shape().insertLineTo(part, q); });
        });
    }
    entries.emplace_back(lineTr("Delete Line Mask"), [this] { deleteSelected(); });
    return entries;
}

QStringList SXLineMaskToolCtrlr::contextMenuEntries(const QPointF& local) {
    QStringList texts;
    for (const Entry& e : contextEntries(toImage(local)))
        texts << e.first;
    return texts;
}

bool SXLineMaskToolCtrlr::triggerContextEntry(const QPointF& local, const QString& text) {
    // The entries are built afresh for this position, so a text that does not apply there finds
    // nothing and returns false.
    for (const Entry& e : contextEntries(toImage(local)))
        if (e.first == text) {
            e.second();
            return true;
        }
    return false;
}

void SXLineMaskToolCtrlr::showContextMenu(const QPointF& local, const QPointF& global) {
    std::vector<Entry> entries = contextEntries(toImage(local));
    if (entries.empty()) return;
    VXCoreViewController* c = viewController();
    QMenu menu(c ? c->view() : nullptr);
    for (const Entry& e : entries)
        menu.addAction(e.first)->setShortcut(QKeySequence());
    // exec() runs its own event loop until the menu closes and returns null when it is dismissed.
    // The entries hold their index and point by value, so they remain usable afterwards.
    QAction* chosen = menu.exec(global.toPoint());
    if (!chosen) return;
    for (const Entry& e : entries)
        if (e.first == chosen->text()) {
            e.second();
            break;
        }
}

// ---- Cursor and drawing ----------------------------------------------------------------

void SXLineMaskToolCtrlr::UpdateCursor() {
    KMFCursorChanger* c = cursorChanger();
    if (!c || !IsEnabled()) return;
    switch (mState) {
    case kDrawing:
        // With fewer than two corners there is no segment to bend, so the drawing cursor stays
        // even over a corner.
        if (mOutline.count() < 2 || mGrabIndex < 0)
            c->SetLineMaskCursor();
        else if (mGrabIndex == 0 && mGrabKind == VXLineMaskShape::kCorner)
            c->SetLineMaskClosePathCursor();
        else
            c->SetArrowCursor();
        return;
    case kClosed:
        // Off the outline a click would fill it, so the cursor shows whether that adds or removes,
        // following mPaintIn.
        if (mGrabIndex < 0 && mPartIndex < 0) {
            if (mPaintIn)
                c->SetLineMaskFillPathAddCursor();
            else
                c->SetLineMaskFillPathRemoveCursor();
        } else if (mShift && mPartIndex >= 0 && mGrabIndex < 0) {
            c->SetLineMaskAddPointCursor();
        } else {
            c->SetArrowCursor();
        }
        return;
    default:
        // kIdle and kEditing share this branch. A grabbed handle wins over a Shift insertion, and
        // both win over the border of a hovered mask.
        if (mSelected && mGrabIndex >= 0 && mGrabKind != 0) {
            c->SetArrowCursor();
            return;
        }
        if (mSelected && mShift && mPartIndex >= 0) {
            c->SetLineMaskAddPointCursor();
            return;
        }
        if (mHovered && mHovered->shape().pointOnBorder(mLast))
            c->SetArrowCursor();
        else
            c->SetLineMaskCursor();
        return;
    }
}

void SXLineMaskToolCtrlr::paint(QPainter& painter) {
    if (!IsVisible()) return;
    // A repaint can come straight after an undo, before any mouse event, so the masks are matched
    // here as well.
    refreshSelection();
    VXCoreFilterLineMaskOverlay overlay;
    auto drawShape = [&](const VXLineMaskShape& shape, bool grabbers, bool rubber, int32_t fake) {
        overlay.setShape(toDisplay(shape));
        overlay.setShowGrabber(grabbers);
        // The reach of 6 gives grabbers 10 wide, a little smaller than the area that reacts to the
        // pointer.
        overlay.setGrabberSize(2 * (kLineReach - 1));
        overlay.setLineWidth(1);
        overlay.setFakeHandleIndex(fake);
        overlay.setRubberBand(rubber, toLocal(mLast));
        overlay.draw(painter);
    };
    // The handle for bending shows on the hovered segment when no grabber is under the pointer, or
    // at a grabbed one of that kind; -1 shows none.
    const int32_t fake = mGrabIndex < 0 && mPartIndex >= 0 ? mPartIndex : (mGrabKind == 3 ? mGrabIndex : -1);
    switch (mState) {
    case kIdle:
        if (mHovered) drawShape(mHovered->shape(), false, false, -1);
        break;
    case kDrawing:
        // The rubber band runs to the last pointer position and is left out while a corner or
        // handle is being dragged.
        drawShape(mOutline, true, !(mPressing && mGrabIndex >= 0), fake);
        break;
    case kClosed:
        drawShape(mOutline, true, false, fake);
        break;
    case kEditing:
        if (mSelected) drawShape(mSelected->shape(), true, false, fake);
        // The hovered mask is drawn without grabbers, and not a second time if it is the selected
        // one.
        if (mHovered && mHovered != mSelected) drawShape(mHovered->shape(), false, false, -1);
        break;
    }
}
