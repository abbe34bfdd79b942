/*
 * Moves, scales, turns and flips the target layer, from the pointer and keys in the view or from
 * calls by the options bar. A session keeps two transforms: mStart, the state that cancel returns
 * to, and mCurrent, the state being edited. Edits pass through setCurrent, which updates the
 * frame, the layer if asked, and the bar; apply turns the difference into one undo step and makes
 * mCurrent the new start. Undo and redo come back through resync, which reads both transforms from
 * the layer again. Positions are in canvas pixels, and canvasToView converts between those and
 * what a cropped document shows.
 */
#include "SXTransformToolCtrlr2.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "SXTransformOptionsBar2.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackLayerCmd.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewTransformLayer.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Brings an angle into the range above -180 up to and including 180, so one direction has one
// number: 270 gives -90, -270 gives 90 and -180 gives 180. fmod keeps the sign, hence the
// correction at both ends. An infinite or NaN angle becomes 0.
double foldDegrees(double degrees) {
    if (!std::isfinite(degrees)) return 0.0;
    double d = std::fmod(degrees, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

// Turns a vector clockwise on screen (y down) by `degrees`.
QPointF turned(const QPointF& v, double degrees) {
    // With y pointing down, the usual rotation formula turns clockwise: (1, 0) turned by 90 gives
    // (0, 1), which is downward on screen. A negative angle undoes the turn.
    const double r = degrees * kPi / 180.0, c = std::cos(r), s = std::sin(r);
    return {c * v.x() - s * v.y(), s * v.x() + c * v.y()};
}

} // namespace

SXTransformToolCtrlr2::SXTransformToolCtrlr2() = default;

SXTransformToolCtrlr2::~SXTransformToolCtrlr2() {
    // Gives back the reference that beginSession took.
    if (mLayer) mLayer->Release();
    // The tool owns its bar wherever it is shown.
    SXRetireToolOptionsBar(mBar.data());
}

VXResult SXTransformToolCtrlr2::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                     VXCoreViewController* controller) {
    if (VXResult err = SXToolCtrlr2::Init(cursorChanger, host, controller)) return err;
    // Without a controller the tool succeeds but has no layer, which is why updateFrame and
    // onMouse test transformLayer for null.
    if (!controller) return kVXNoErr;
    auto* layer = new VXCoreViewTransformLayer;
    layer->setMouseCB([this](QMouseEvent* event) { onMouse(event); });
    layer->setKeyCB([this](QKeyEvent* event) { onKey(event); });
    if (VXCoreView* view = controller->view()) layer->setFrame(SXToolLayerFrame(controller));
    setLayer(layer, QStringLiteral("Transform Tool"));
    SetVisible(false);
    SetEnabled(false);
    return kVXNoErr;
}

VXCoreViewTransformLayer* SXTransformToolCtrlr2::transformLayer() const {
    return qobject_cast<VXCoreViewTransformLayer*>(layer());
}

SXTransformOptionsBar2* SXTransformToolCtrlr2::transformBar() const {
    return mBar;
}

void SXTransformToolCtrlr2::setUndoStack(KMFUndoStack* stack) {
    // Drops the connection to the previous stack, so that its steps no longer move this tool's
    // frame.
    if (mUndoStack) disconnect(mUndoStack, nullptr, this, nullptr);
    mUndoStack = stack;
    // Another step undone or redone (a crop, a canvas size) can change the
    // layer's size under the frame: the frame and the bar's size follow it. The session's
    // start and current transform stay as they are.
    if (stack)
        connect(stack, &QUndoStack::indexChanged, this, [this] {
            // During a drag the next move draws the frame again anyway.
            if (mPressed) return;
            updateFrame();
            if (mBar) mBar->refresh();
        });
}

QWidget* SXTransformToolCtrlr2::optionsBarWidget() {
    if (!mBar) {
        mBar = new SXTransformOptionsBar2(this);
        setOptionsBar(mBar);
    }
    return mBar;
}

void SXTransformToolCtrlr2::OrderIn() {
    SXToolCtrlr2::OrderIn();
    beginSession();
    // Comes last because UpdateCursor does nothing until the tool is enabled and visible, and the
    // session should be in place by then.
    UpdateCursor();
}

void SXTransformToolCtrlr2::OrderOut() {
    // Leaving keeps what was done: one step for the session.
    apply();
    // The frame stays with the layer (hidden with it): the palette may
    // order the tool out and in around a menu without a new session.
    mPressed = false;
    SXToolCtrlr2::OrderOut();
}

void SXTransformToolCtrlr2::UpdateCursor() {
    if (!IsEnabled() || !IsVisible() || !cursorChanger()) return;
    Qt::CursorShape shape = Qt::CrossCursor;
    if (mPressed && mGrip == VXCoreViewTransformLayer::kInside)
        shape = Qt::ClosedHandCursor;
    else if (mGrip == VXCoreViewTransformLayer::kInside)
        shape = Qt::SizeAllCursor;
    else if (mGrip >= VXCoreViewTransformLayer::kTopLeft && mGrip <= VXCoreViewTransformLayer::kLeft)
        shape =
            (mGrip == VXCoreViewTransformLayer::kTop || mGrip == VXCoreViewTransformLayer::kBottom)
                ? Qt::SizeVerCursor
            : (mGrip == VXCoreViewTransformLayer::kLeft || mGrip == VXCoreViewTransformLayer::kRight)
                ? Qt::SizeHorCursor
            : (mGrip == VXCoreViewTransformLayer::kTopLeft || mGrip == VXCoreViewTransformLayer::kBottomRight)
                ? Qt::SizeFDiagCursor
                : Qt::SizeBDiagCursor;
    cursorChanger()->SetCursor(QCursor(shape));
}

void SXTransformToolCtrlr2::setDocCtrlr(VXCoreStackDocCtrlr* controller) {
    VXCoreStackLayer* next = controller ? controller->targetLayer() : nullptr;
    const bool moved = controller != docCtrlr() || next != mLayer;
    // A change of layer (or document) keeps what was done to the one left.
    if (moved && mLayer) apply();
    SXToolCtrlr2::setDocCtrlr(controller);
    if (moved) beginSession();
}

// Takes the document's target layer and makes its present transform both start and current, so
// nothing is pending afterwards. Earlier edits are not turned into a step here; setDocCtrlr and
// OrderOut call apply for that.
void SXTransformToolCtrlr2::beginSession() {
    VXCoreStackDocCtrlr* doc = docCtrlr();
    VXCoreStackLayer* target = doc ? doc->targetLayer() : nullptr;
    if (target != mLayer) {
        // mLayer owns one reference, so the new layer is retained before the old one is released.
        // The same layer again changes no count.
        if (target) target->AddRef();
        if (mLayer) mLayer->Release();
        mLayer = target;
    }
    mStart = mCurrent = mLayer ? mLayer->layerTransform() : VXLayerTransform();
    updateFrame();
    if (mBar) mBar->refresh();
}

QSizeF SXTransformToolCtrlr2::layerSize() const {
    VXCoreStackCtrlr* stack = mLayer ? mLayer->imageStackCtrlr() : nullptr;
    if (!stack) return {};
    // A document cropped as a whole places a transformed layer uncropped on
    // its canvas; a photo of one layer transforms it within its own crop.
    VXCoreStackDocCtrlr* doc = docCtrlr();
    const VXRectF r =
        doc && doc->cropsAsWhole() ? stack->origImageRectAt100() : stack->filteredImageRectAt100();
    return QSizeF(std::max(0.0f, r.width), std::max(0.0f, r.height));
}

// The centre of the frame on the canvas, which scale, rotation and flips do not move. A 400 by 300
// layer with its origin at (50, 20) and an offset of (10, 0) has its centre at (260, 170).
QPointF SXTransformToolCtrlr2::layerCentre(const VXLayerTransform& o) const {
    const QSizeF s = layerSize();
    // One layer is its own canvas: its origin does not move it.
    const bool single = docCtrlr() && docCtrlr()->layerCount() == 1 && mLayer && mLayer->wholeCanvas();
    const double ox = single || !mLayer ? 0.0 : mLayer->originX();
    const double oy = single || !mLayer ? 0.0 : mLayer->originY();
    return QPointF(ox + s.width() / 2.0 + o.dx, oy + s.height() / 2.0 + o.dy);
}

void SXTransformToolCtrlr2::updateFrame() {
    VXCoreViewTransformLayer* l = transformLayer();
    if (!l) return;
    const QSizeF s = layerSize();
    if (!mLayer || s.isEmpty()) {
        // An empty polygon means there is no frame; a press that finds it so calls updateFrame
        // again before the hit test.
        l->setFrameCorners({});
    } else {
        // The frame as shown, flips aside (they mirror inside it).
        VXLayerTransform frame = mCurrent;
        frame.flipH = frame.flipV = false;
        const QPointF c = layerCentre(frame);
        double corners[8];
        // Taking half the size and the offset off the centre leaves the layer's origin, with the
        // single-layer case of layerCentre already settled. For a centre of 260, a width of 400
        // and an offset of 10 that is 50.
        frame.corners(s.width(), s.height(), c.x() - s.width() / 2.0 - frame.dx,
                      c.y() - s.height() / 2.0 - frame.dy, corners);
        QPolygonF poly;
        const VXEffectsHomography toView = canvasToView();
        for (int i = 0; i < 4; ++i) {
            double x = corners[2 * i], y = corners[2 * i + 1];
            toView.map(corners[2 * i], corners[2 * i + 1], &x, &y);
            poly << QPointF(x, y);
        }
        l->setFrameCorners(poly);
    }
    if (VXCoreViewController* v = viewController())
        if (VXCoreView* view = v->view()) view->update();
}

void SXTransformToolCtrlr2::showCurrent() {
    if (!mLayer) return;
    // Writes to the layer, and asks for a new render, only on a real difference. A click without a
    // move therefore renders nothing.
    if (mLayer->layerTransform() != mCurrent) {
        mLayer->setLayerTransform(mCurrent);
        if (mChanged) mChanged();
    }
}

// The common path of the edits. An invalid transform, or no layer, leaves everything as it was.
// With show false only the frame and the bar follow and the layer keeps its last transform, which
// leaves it to a later showCurrent to catch up.
void SXTransformToolCtrlr2::setCurrent(const VXLayerTransform& o, bool show) {
    if (!o.isValid() || !mLayer) return;
    mCurrent = o;
    mCurrent.rotation = foldDegrees(mCurrent.rotation);
    updateFrame();
    if (show) showCurrent();
    if (mBar) mBar->refresh();
    emit transformChanged();
}

void SXTransformToolCtrlr2::setScalePercent(double percent) {
    if (!std::isfinite(percent)) return;
    const double s = std::clamp(percent, 1.0, 1000.0) / 100.0;
    // Starting from a copy of mCurrent keeps the position, angle and flips.
    VXLayerTransform o = mCurrent;
    o.scaleX = o.scaleY = s;
    setCurrent(o, true);
}

void SXTransformToolCtrlr2::setRotation(double degrees) {
    VXLayerTransform o = mCurrent;
    o.rotation = foldDegrees(degrees);
    setCurrent(o, true);
}

bool SXTransformToolCtrlr2::setSize(double width, double height) {
    const QSizeF s = layerSize();
    // Below a pixel the scale would be zero and the layer's map have no
    // inverse.
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1.0 || height < 1.0 || s.isEmpty())
        return false;
    VXLayerTransform o = mCurrent;
    // The two scales are independent: a 400 by 300 layer set to 200 by 300 gets 0.5 and 1.0. The
    // offset stays, so the size changes around the centre.
    o.scaleX = width / s.width();
    o.scaleY = height / s.height();
    setCurrent(o, true);
    return true;
}

void SXTransformToolCtrlr2::flipHorizontal() {
    VXLayerTransform o = mCurrent;
    o.flipH = !o.flipH;
    setCurrent(o, true);
}

void SXTransformToolCtrlr2::flipVertical() {
    VXLayerTransform o = mCurrent;
    o.flipV = !o.flipV;
    setCurrent(o, true);
}

void SXTransformToolCtrlr2::moveBy(double dx, double dy) {
    VXLayerTransform o = mCurrent;
    o.dx += dx;
    o.dy += dy;
    setCurrent(o, true);
}

// Scales and centres the layer so that it covers the canvas, keeping its angle and flips. The old
// scale and offset are replaced.
void SXTransformToolCtrlr2::fill() {
    VXCoreStackDocCtrlr* doc = docCtrlr();
    const QSizeF s = layerSize();
    if (!doc || s.isEmpty()) return;
    QSizeF canvas(doc->canvasRectAt100().width, doc->canvasRectAt100().height);
    // Matches layerCentre, which puts a single whole-canvas layer at origin zero: the canvas is
    // then the layer's own area.
    if (doc->layerCount() == 1 && mLayer->wholeCanvas()) canvas = s;
    if (canvas.isEmpty()) return;
    const double r = mCurrent.rotation * kPi / 180.0;
    const double c = std::abs(std::cos(r)), sn = std::abs(std::sin(r));
    // The smallest proportional scale whose turned frame holds the canvas.
    const double scale = std::max((canvas.width() * c + canvas.height() * sn) / s.width(),
                                  (canvas.width() * sn + canvas.height() * c) / s.height());
    VXLayerTransform o = mCurrent;
    o.scaleX = o.scaleY = scale;
    // The offset is cleared first so that layerCentre gives the centre at rest, and the way from
    // there to the canvas centre is the new offset. With rest at (250, 170) and a canvas of 1000
    // by 500 that is (250, 80).
    o.dx = o.dy = 0;
    const QPointF centreNow = layerCentre(o);
    o.dx = canvas.width() / 2.0 - centreNow.x();
    o.dy = canvas.height() / 2.0 - centreNow.y();
    setCurrent(o, true);
}

// Returns true when there was a change and the layer is still in the document, even without an
// undo stack. Otherwise it returns false; for a layer no longer in the document the transform
// stays and becomes the new start.
bool SXTransformToolCtrlr2::apply() {
    if (!hasPendingChange()) return false;
    showCurrent();
    VXCoreStackDocCtrlr* doc = docCtrlr();
    if (!doc || doc->indexOfLayer(mLayer) < 0) {
        mStart = mCurrent;
        return false;
    }
    // Undo and redo re-render and bring the frame and bar back in step.
    QPointer<SXTransformToolCtrlr2> self(this);
    std::function<void()> changed = mChanged;
    auto* cmd = new VXCoreStackUndoCmdLayerTransform(doc, mLayer, mStart, mCurrent, [self, changed] {
        if (changed) changed();
        if (self) self->resync();
    });
    // Set before the push, because push runs the command's redo at once and whatever that triggers
    // should find nothing pending. The command already has the old start.
    mStart = mCurrent;
    if (mUndoStack) {
        mUndoStack->push(cmd); // its redo sets what is already shown
    } else {
        VXLogWithParams(kVXLogInfo, "SXTransformToolCtrlr2", 0,
                        "no undo stack: the transform is kept without a step");
        delete cmd;
    }
    if (mBar) mBar->refresh();
    return true;
}

// Runs after undo or redo has written the layer. The layer is taken as right and both transforms
// follow it, so unapplied edits are dropped. During a drag it does nothing, or the frame would
// jump away from the pointer.
void SXTransformToolCtrlr2::resync() {
    if (!mLayer || mPressed) return;
    mStart = mCurrent = mLayer->layerTransform();
    updateFrame();
    if (mBar) mBar->refresh();
    emit transformChanged();
}

void SXTransformToolCtrlr2::cancel() {
    if (!mLayer) return;
    // mStart moves with each apply, so this goes back to the last applied state and not to where
    // the session began.
    mCurrent = mStart;
    showCurrent();
    updateFrame();
    if (mBar) mBar->refresh();
    emit transformChanged();
}

VXEffectsHomography SXTransformToolCtrlr2::canvasToView() const {
    VXCoreStackDocCtrlr* doc = docCtrlr();
    return doc && doc->cropsAsWhole() ? doc->canvasToCroppedOutput(1.0) : VXEffectsHomography();
}

QPointF SXTransformToolCtrlr2::localToImage(const QPointF& local) const {
    VXCoreViewController* c = viewController();
    if (!c) return local;
    const QPointF shown = c->worldToRI(c->localToWorld(c->pointToPix(local)));
    // Back on the canvas, where the layer's transform is measured.
    VXEffectsHomography back;
    // The shown point stands as the answer when the map has no inverse.
    double x = shown.x(), y = shown.y();
    if (canvasToView().inverse(&back)) back.map(shown.x(), shown.y(), &x, &y);
    return QPointF(x, y);
}

void SXTransformToolCtrlr2::onMouse(QMouseEvent* event) {
    if (!event) return;
    VXCoreViewController* controller = viewController();
    VXCoreViewTransformLayer* l = transformLayer();
    if (!controller || !l) return;
    const QPointF image = localToImage(event->localPos());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (event->button() != Qt::LeftButton || !mLayer) return;
        if (l->frameCorners().isEmpty()) updateFrame();
        mGrip = l->hitTest(*controller, event->localPos());
        // A press that hits no part of the frame turns the layer.
        if (mGrip == VXCoreViewTransformLayer::kNone) mGrip = VXCoreViewTransformLayer::kRotate;
        mPressed = true;
        // Each move is worked out from this point and this transform, not from the move before.
        // Rounding cannot build up, and pressing or letting go of Shift or Alt in mid-drag takes
        // effect as if held from the start.
        mPressImage = image;
        mPressOrientation = mCurrent;
        UpdateCursor();
        break;
    }
    case QEvent::MouseMove: {
        if (!mPressed) {
            const int hover = l->hitTest(*controller, event->localPos());
            // The cursor is set only when the pointer passes to another part of the frame.
            if (hover != mGrip) {
                mGrip = hover;
                UpdateCursor();
            }
            return;
        }
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        const bool alt = event->modifiers() & Qt::AltModifier;
        const VXLayerTransform& o0 = mPressOrientation;
        VXLayerTransform o = o0;
        const QPointF centre0 = layerCentre(o0);
        if (mGrip == VXCoreViewTransformLayer::kInside) {
            o.dx = o0.dx + (image.x() - mPressImage.x());
            o.dy = o0.dy + (image.y() - mPressImage.y());
        } else if (mGrip == VXCoreViewTransformLayer::kRotate) {
            const double a0 = std::atan2(mPressImage.y() - centre0.y(), mPressImage.x() - centre0.x());
            const double a1 = std::atan2(image.y() - centre0.y(), image.x() - centre0.x());
            // The angle the pointer has swept around the centre is added to the angle at the
            // press. Where atan2 jumps, from 179 to -179, the difference is -358, and foldDegrees
            // makes that the 2 degrees really turned.
            double degrees = o0.rotation + (a1 - a0) * 180.0 / kPi;
            // Shift snaps the resulting angle, not the sweep: 10 degrees at the press plus a sweep
            // of 30 gives 40, which becomes 45.
            if (shift) degrees = std::round(degrees / 15.0) * 15.0;
            o.rotation = foldDegrees(degrees);
        } else {
            const QSizeF s = layerSize();
            if (s.isEmpty()) return;
            // In the frame's own axes, centred on the frame.
            const QPointF u = turned(image - centre0, -o0.rotation);
            const double w0 = s.width() * o0.scaleX, h0 = s.height() * o0.scaleY;
            // The sign tells which side follows the pointer: -1 for left or top, 1 for right or
            // bottom. 0 leaves that axis at its size.
            int gx = 0, gy = 0;
            switch (mGrip) {
            case VXCoreViewTransformLayer::kTopLeft:
                gx = -1, gy = -1;
                break;
            case VXCoreViewTransformLayer::kTopRight:
                gx = 1, gy = -1;
                break;
            case VXCoreViewTransformLayer::kBottomRight:
                gx = 1, gy = 1;
                break;
            case VXCoreViewTransformLayer::kBottomLeft:
                gx = -1, gy = 1;
                break;
            case VXCoreViewTransformLayer::kTop:
                gy = -1;
                break;
            case VXCoreViewTransformLayer::kRight:
                gx = 1;
                break;
            case VXCoreViewTransformLayer::kBottom:
                gy = 1;
                break;
            case VXCoreViewTransformLayer::kLeft:
                gx = -1;
                break;
            default:
                return;
            }
            // The side that stays: the opposite one, or the centre with Alt.
            const double ax = alt ? 0.0 : -gx * w0 / 2.0, ay = alt ? 0.0 : -gy * h0 / 2.0;
            const double k = alt ? 2.0 : 1.0;
            // For the right side of a frame 200 wide, the left side stays at -100; a pointer at
            // 150 gives a width of 250. With Alt the centre stays and the width is twice 150, or
            // 300. Past the fixed side the width stops at one pixel instead of turning negative.
            double w1 = gx ? std::max(1.0, k * gx * (u.x() - ax)) : w0;
            double h1 = gy ? std::max(1.0, k * gy * (u.y() - ay)) : h0;
            if (shift && gx && gy) {
                // The axis that grew more sets the factor, so the proportions at the press are
                // kept: 200 by 100 pulled to 300 by 110 has ratios 1.5 and 1.1 and becomes 300 by
                // 150.
                const double f = std::max(w1 / w0, h1 / h0);
                w1 = w0 * f;
                h1 = h0 * f;
            }
            o.scaleX = w1 / s.width();
            o.scaleY = h1 / s.height();
            QPointF shift0(0, 0);
            // The centre has to move to keep the opposite side in place. In the example of 200 to
            // 250 it moves by -100 + 125 = 25, and the left side is still at 25 - 125 = -100.
            if (!alt) shift0 = QPointF(gx ? ax + gx * w1 / 2.0 : 0.0, gy ? ay + gy * h1 / 2.0 : 0.0);
            // The shift was found in the frame's own axes, so it is turned back by the angle
            // before it is added on the canvas.
            const QPointF centre1 = centre0 + turned(shift0, o0.rotation);
            o.dx = o0.dx + (centre1.x() - centre0.x());
            o.dy = o0.dy + (centre1.y() - centre0.y());
        }
        // The frame follows the pointer; the layer shows at the release.
        setCurrent(o, false);
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!mPressed) return;
        // Cleared before the layer is written and the cursor chosen, so that a resync is no longer
        // held off and the closed hand gives way.
        mPressed = false;
        VXLayerTransform o = mCurrent;
        // A move ends on whole pixels.
        o.dx = std::round(o.dx);
        o.dy = std::round(o.dy);
        setCurrent(o, true);
        // The frame may have moved under a resting pointer through the rounding, so the grip is
        // found afresh.
        mGrip = l->hitTest(*controller, event->localPos());
        UpdateCursor();
        break;
    }
    default:
        break;
    }
}

// The arrows move the layer by one canvas pixel, or by ten with Shift, and show it at once; the
// moves gather in the session until Enter applies or Escape cancels them.
void SXTransformToolCtrlr2::onKey(QKeyEvent* event) {
    if (!event || event->type() != QEvent::KeyPress) return;
    const double step = (event->modifiers() & Qt::ShiftModifier) ? 10.0 : 1.0;
    switch (event->key()) {
    case Qt::Key_Left:
        moveBy(-step, 0);
        break;
    case Qt::Key_Right:
        moveBy(step, 0);
        break;
    case Qt::Key_Up:
        moveBy(0, -step);
        break;
    case Qt::Key_Down:
        moveBy(0, step);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        apply();
        break;
    case Qt::Key_Escape:
        cancel();
        break;
    default:
        // Leaves before accept, so the event of any other key is passed back as it came.
        return;
    }
    event->accept();
}

#include "moc_SXTransformToolCtrlr2.cpp"
