/*
 * Turns pointer drags over a photo into retouch stroke bundles. A press maps the view point into
 * the target layer's pixels and opens a stroke, moves lay evenly spaced dabs along the way, and
 * the release packs the dabs into a stroke for prepareStroke and then commitStroke. From there
 * insertStrokeBundle renders the current pixels, makes the bundle, lets the kind's setUpStroke
 * fill it in or drop it, and only then inserts it and pushes the undo command. Begin, extend and
 * finish share the open flag, the dab list, the carry and the layer scale, so the last two do
 * nothing until a begin has succeeded. The clone brush also keeps its anchor and offset between
 * strokes.
 */
#include "SXRetouchToolCtrlr2.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTabletEvent>

#include <algorithm>
#include <cmath>

#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsRetouch.h"
#include "vx/framework/PCStackCmdBundleInsertRetouch.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackConfig.h"
#include "vx/framework/VXCoreStackHealing.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolDialogSeam.h"

// ---- Strokes -------------------------------------------------------------------------

void SXRetouchToolCtrlrBase2::tellUser(const QString& text, bool warning) {
    // The seam and the message boxes get the same title and text, so a responder sees what the
    // user would. With a single OK button there is no answer to hand back.
    TessolDialogRequest request;
    request.kind = QStringLiteral("message");
    // The product's name, as its windows show it.
    request.title = SXHostConfig::sharedInstance()->displayName();
    if (request.title.isEmpty()) request.title = QCoreApplication::applicationName();
    request.text = text;
    request.buttons = QMessageBox::Ok;
    request.defaultButton = QMessageBox::Ok;
    // When the seam takes the request no modal box is opened, so the call does not wait for a
    // click.
    if (TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing())
        TessolDialogSeam::answer(request);
    else if (warning)
        QMessageBox::warning(nullptr, request.title, request.text);
    else
        QMessageBox::information(nullptr, request.title, request.text);
}

// Without a QGuiApplication there is no cursor to change; mShown remembers whether one was set.
SXRetouchToolCtrlrBase2::BusyCursor::BusyCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        mShown = true;
    }
}

SXRetouchToolCtrlrBase2::BusyCursor::~BusyCursor() {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. An unmatched
    // restore would take away a cursor set by someone else.
    if (mShown) QGuiApplication::restoreOverrideCursor();
}

// Gives a map only when the document's target layer is drawn from the very stack this tool holds.
// That refusal leaves `reason` untouched, which beginRetouch takes as nothing to say to the user;
// only the framework's own refusal can fill it.
bool SXRetouchToolCtrlrBase2::layerMap(VXEffectsHomography* toLayer, QString* reason) const {
    VXCoreStackCtrlr* stack = stackCtrlr();
    VXCoreStackDocCtrlr* doc = docCtrlr();
    VXCoreStackLayer* layer = doc ? doc->targetLayer() : nullptr;
    if (!stack || !layer || layer->imageStackCtrlr() != stack) return false;
    return VXCoreStackRetouchMapFromRender(doc, layer, toLayer, reason) == kVXNoErr;
}

// Goes from view point to image pixel to layer pixel, asking for the map anew at each call. `out`
// is written only on success, so a caller must look at the answer before using the point.
bool SXRetouchToolCtrlrBase2::layerPoint(const QPointF& local, QPointF* out) const {
    VXEffectsHomography toLayer;
    if (!layerMap(&toLayer, nullptr)) return false;
    const QPointF image = localToImage(local);
    double x = 0, y = 0;
    if (!toLayer.map(image.x(), image.y(), &x, &y)) return false;
    *out = QPointF(x, y);
    return true;
}

// The way back from layerPoint: the map is inverted, then the image point is taken to the view.
// Each failure gives QPointF(), so the result alone does not tell whether the mapping worked.
QPointF SXRetouchToolCtrlrBase2::layerToView(const QPointF& layerPixel) const {
    VXEffectsHomography toLayer, toRender;
    VXCoreViewController* c = viewController();
    if (!c || !layerMap(&toLayer, nullptr) || !toLayer.inverse(&toRender)) return QPointF();
    double x = 0, y = 0;
    if (!toRender.map(layerPixel.x(), layerPixel.y(), &x, &y)) return QPointF();
    return c->riToLocal(QPointF(x, y));
}

// Adds one dab to the stroke's list and, for the copy kinds, to the coverage canvas, so both hold
// the same dabs in the same order.
void SXRetouchToolCtrlrBase2::dabAt(const QPointF& layer) {
    VXEffectsBrushDab dab;
    dab.x = layer.x();
    dab.y = layer.y();
    // The scale was fixed at the press and turns the brush's image pixels into layer pixels: a
    // radius of 20 at a scale of 0.5 gives 10.
    dab.radius = imageRadius() * mLayerScale;
    // Percent to fraction, held in range first: 35 gives 0.35 and 140 gives 1.0.
    dab.feather = std::clamp(feather(), 0, 100) / 100.0;
    dab.opacity = 1.0; // the stroke's opacity applies once, to the whole stroke
    mDabs.push_back(dab);
    if (mCoverage) mCoverage->addDab(dab);
    // The brush layer records the way in the view's image pixels.
    if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->recordDab(layer + mShown);
}

// Opens a stroke at a view point, or returns with the last stroke's state untouched when the point
// does not map. The scale, the canvas and the shift must be set before the first dab, since dabAt
// reads all three.
void SXRetouchToolCtrlrBase2::beginRetouch(const QPointF& local) {
    QPointF at;
    VXEffectsHomography toLayer;
    QString reason;
    if (!layerMap(&toLayer, &reason) || !layerPoint(local, &at)) {
        // Say why, in words, where the user is looking.
        if (!reason.isEmpty()) {
            VXLogWithParams(kVXLogInfo, "SXRetouchToolCtrlrBase2", kVXErrNotSupported, "stroke refused: %s",
                            reason.toUtf8().constData());
            tellUser(reason, false);
        }
        return;
    }
    {
        // Brush sizes in the layer's pixels: the render's scale there.
        const QPointF image = localToImage(local);
        // The scale is the length in layer pixels of one image pixel's step to the right at the
        // press. If (400, 300) maps to (200, 150) and (401, 300) to (200.5, 150), it is 0.5.
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        toLayer.map(image.x(), image.y(), &x0, &y0);
        toLayer.map(image.x() + 1.0, image.y(), &x1, &y1);
        const double scale = std::hypot(x1 - x0, y1 - y0);
        // A zero, tiny or non-finite scale would give dabs without a usable radius, so it falls
        // back to 1.
        mLayerScale = std::isfinite(scale) && scale > 1e-6 ? scale : 1.0;
    }
    // Until this point lastDabs still answers with the stroke before, because finishRetouch copies
    // the dabs and does not clear them.
    mDabs.clear();
    // A copy (clone, erase) mixes under the stroke's coverage, which the
    // stroke works out while it is painted; a heal solves its own.
    mCoverage = retouchKind() != kVXCoreStackRetouchHeal ? std::make_shared<VXEffectsRetouchCoverageCanvas>()
                                                         : nullptr;
    // The shift from layer to image pixels at the press, which dabAt adds to each dab it records
    // on the overlay. A press at image (120, 80) and layer (100, 50) gives (20, 30).
    mShown = localToImage(local) - at;
    mStrokeOpen = true;
    mCarry = 0;
    mLast = at;
    // The overlay is cleared before the first dab, which records itself there; the other way round
    // that dab would be lost from the overlay.
    if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->clearStroke();
    dabAt(at);
    if (VXCoreViewController* c = viewController())
        if (VXCoreView* v = c->view()) v->update();
}

// Lays dabs along the straight way from the last point to this one. A point that does not map
// leaves mLast where it was, so the next good point is joined to the last good one.
void SXRetouchToolCtrlrBase2::extendRetouch(const QPointF& local) {
    if (!mStrokeOpen) return;
    QPointF to;
    if (!layerPoint(local, &to)) return;
    // A quarter of the radius in layer pixels, but at least one pixel, which keeps the loop below
    // finite for a tiny brush. A radius of 40 at a scale of 0.5 gives a step of 5.
    const double step = std::max(1.0, imageRadius() * mLayerScale * 0.25);
    const QPointF way = to - mLast;
    const double length = std::hypot(way.x(), way.y());
    // A release on the last move's point ends here and keeps the carry as it was.
    if (length <= 0) return;
    // mCarry is the way already gone since the last dab, so the spacing runs on from one pointer
    // event to the next. With a step of 5 and a carry of 3, a move of 11 lays dabs at 2 and 7 and
    // leaves a carry of 4.
    double at = step - mCarry;
    for (; at <= length; at += step)
        dabAt(mLast + way * (at / length));
    mCarry = length - (at - step);
    mLast = to;
    if (VXCoreViewController* c = viewController())
        if (VXCoreView* v = c->view()) v->update();
}

// Closes the stroke before anything else, so it is over even when nothing gets committed. The
// release handlers extend first, because an extend after the flag drops is ignored.
void SXRetouchToolCtrlrBase2::finishRetouch() {
    if (!mStrokeOpen) return;
    mStrokeOpen = false;
    if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->clearStroke();
    if (!stackCtrlr() || mDabs.empty()) return;
    VXCoreStackRetouchStroke stroke;
    stroke.kind = retouchKind();
    stroke.dabs = mDabs;
    stroke.opacity = std::clamp(double(opacity()), 0.0, 100.0) / 100.0;
    // The kind adds its offset or search radius here; setUpStroke reads them from the stroke
    // during commitStroke.
    prepareStroke(stroke);
    // Handed over ahead of commitStroke, so the painted coverage is in place while the new bundle
    // is set up. A heal has no canvas to hand over.
    if (mCoverage) VXCoreStackHealKeepPaintedCoverage(std::move(mCoverage));
    mCoverage = nullptr;
    commitStroke(stroke);
}

// Null both without a stack and with a stack of another class; insertStrokeBundle then logs and
// drops the stroke.
PCStackCtrlr* SXRetouchToolCtrlrBase2::strokeStack() const {
    return dynamic_cast<PCStackCtrlr*>(stackCtrlr());
}

// The stack hears of the change before the owner's callback runs, since that callback renders the
// document again.
void SXRetouchToolCtrlrBase2::strokesChanged() {
    if (VXCoreStackCtrlr* stack = stackCtrlr()) stack->stackChanged(false);
    if (mChanged) mChanged();
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
}

// Compares the dabs' bounding rectangle with the photo, not the painted area itself. On a 600 x
// 400 photo, bounds of 600 x 400 from the corner count as covering it, 599 x 400 do not. When the
// answer is true the user has already been told, so the caller just drops the stroke.
bool SXRetouchToolCtrlrBase2::coversWholePhoto(const std::vector<VXEffectsBrushDab>& dabs,
                                               const VXRect& bounds) {
    const VXEffectsRetouchRect r = VXEffectsRetouchBounds(dabs, bounds.width, bounds.height);
    if (r.empty() || r.x > 0 || r.y > 0 || r.x + r.width < bounds.width || r.y + r.height < bounds.height)
        return false;
    const QString why = QCoreApplication::translate(
        "SXRetouchToolCtrlrBase2",
        "The stroke covers the whole photo, so there is nothing around it to heal it from. Make the brush "
        "smaller or zoom in, and stroke again.");
    VXLogWithParams(kVXLogInfo, "SXRetouchToolCtrlrBase2", kVXErrBadArgument, "stroke refused: %s",
                    why.toUtf8().constData());
    tellUser(why, false);
    return true;
}

// Every return before the insertion leaves the group without a new stroke, which is why the checks
// and the set-up come first.
VXCoreStackBundleHealingStroke*
SXRetouchToolCtrlrBase2::insertStrokeBundle(const char* groupID, const char* classID,
                                            const VXCoreStackRetouchStroke& stroke, const StrokeSetUp& setUp,
                                            const QString& text) {
    PCStackCtrlr* stack = strokeStack();
    if (!stack) {
        VX_LOG_EVENT(kVXErrNullObject);
        return nullptr;
    }
    // The pixels as the strokes before this one left them, and the photo's.
    VXImageOwner pixels;
    if (VXResult err = stack->createRenderPixels(pixels.out())) {
        VX_LOG_EVENT(err);
        return nullptr;
    }
    VXImageRef original = stack->chromaPixels() ? stack->chromaPixels() : stack->base100Image();
    const VXRect b = VXImageGetBounds(pixels.get());
    // A stroke wholly beside the photo makes nothing.
    if (VXEffectsRetouchBounds(stroke.dabs, b.width, b.height).empty()) return nullptr;
    VXCoreStackGroup* group = nullptr;
    // A cancelled call is an ordinary way to end, so it drops the stroke without a log entry; the
    // same goes for making the bundle below.
    if (VXResult err = stack->makeGroup(QString::fromLatin1(groupID), &group)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return nullptr;
    }
    VXCoreStackBundle* made = nullptr;
    const VXCoreStackBundleInfo* info = stack->bundleInfoWithClassID(group, QString::fromLatin1(classID));
    if (VXResult err = VXCoreStackCtrlr::createBundleInstance(info, made)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return nullptr;
    }
    // The owner takes the new bundle before its class is checked, so a bundle of the wrong class
    // is also held by it when the function returns.
    VXCoreStackBundleOwner owner(made);
    auto* bundle = dynamic_cast<VXCoreStackBundleHealingStroke*>(made);
    if (!bundle) {
        VX_LOG_EVENT(kVXErrInternal);
        return nullptr;
    }
    {
        // The stroke's settings written once (a long stroke's text takes a
        // while to write).
        VXCoreStackHealStrokeData d = bundle->strokeData();
        d.dabs = stroke.dabs;
        // The dabs are positions in pixels of this size, so the size is stored with them.
        d.imageSize = QSize(b.width, b.height);
        // The first dab's feather stands for the whole stroke. The finite check is needed because
        // std::clamp passes a NaN through.
        const double feather = stroke.dabs.empty() ? 0.0 : stroke.dabs.front().feather;
        d.feather = std::isfinite(feather) ? std::clamp(feather, 0.0, 1.0) : 0.0;
        d.order = std::max<int64_t>(0, stack->nextRetouchOrder());
        bundle->setStrokeData(d);
    }
    bundle->setOpacity(float(stroke.opacity));
    {
        // The wait cursor covers the set-up alone: it goes at the end of this block, also when the
        // stroke is dropped.
        const BusyCursor busy;
        if (!setUp(bundle, pixels.get(), original)) return nullptr;
    }
    if (VXResult err = group->insertNodeAtIndex(bundle, 0)) {
        VX_LOG_EVENT(err);
        return nullptr;
    }
    bundle->invalidate(2, 2);
    // The bundle is already in the group when the command is pushed, and a Qt undo stack runs redo
    // on push. The flag is set before that, so the command can tell this first redo from later
    // ones.
    auto* cmd = new PCStackCmdBundleInsertRetouch(stack, group, bundle, 0);
    if (!text.isEmpty()) cmd->setText(text);
    cmd->setFirstRedo(true);
    // The undo stack takes ownership of the command. Without one it is deleted here, and the
    // inserted bundle is still returned.
    if (auto* undo = qobject_cast<KMFUndoStack*>(UndoStack()))
        undo->push(cmd);
    else
        delete cmd;
    return bundle;
}

// Adds no settings of its own: the erase brush uses it as it stands, and the clone brush calls it
// after setting its offset. False drops a stroke that can change no pixel.
bool SXRetouchToolCtrlrBase2::setUpStroke(VXCoreStackBundleHealingStroke* bundle, VXImageRef pixels,
                                          VXImageRef original, const VXCoreStackRetouchStroke&) {
    // A copy that changes pixels keeps its tile for the render that takes
    // the stroke in.
    return VXCoreStackHealStrokeMayChange(pixels, original, bundle->strokeData());
}

// The heal class is the starting choice, which the other two kinds replace. True means that the
// stroke has been dealt with, not that a bundle exists; the document is told of a change only when
// one was inserted.
bool SXRetouchToolCtrlrBase2::commitStroke(const VXCoreStackRetouchStroke& stroke) {
    const char* classID = PCModel::kBundleRetouchBlemish;
    if (retouchKind() == kVXCoreStackRetouchClone) classID = PCModel::kBundleRetouchClone;
    if (retouchKind() == kVXCoreStackRetouchErase) classID = PCModel::kBundleRetouchErase;
    // Captures by reference, which holds because insertStrokeBundle runs it before returning.
    const StrokeSetUp setUp = [&](VXCoreStackBundleHealingStroke* bundle, VXImageRef pixels,
                                  VXImageRef original) {
        return setUpStroke(bundle, pixels, original, stroke);
    };
    if (insertStrokeBundle(PCModel::kGroupRetouch, classID, stroke, setUp, QString())) strokesChanged();
    return true;
}

// strokeMayBegin is asked only when the point maps. When it does not, beginRetouch is called all
// the same, since that is where the reason is found and shown.
void SXRetouchToolCtrlrBase2::mousePress(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    QPointF at;
    if (layerPoint(event->localPos(), &at) && !strokeMayBegin(at, event)) return;
    beginRetouch(event->localPos());
}

void SXRetouchToolCtrlrBase2::mouseMove(QMouseEvent* event) {
    extendRetouch(event->localPos());
}

void SXRetouchToolCtrlrBase2::mouseRelease(QMouseEvent* event) {
    if (!mStrokeOpen) return;
    extendRetouch(event->localPos());
    finishRetouch();
}

// The pen press becomes a left-button press with its modifiers kept, so Alt with the pen also
// picks a clone source through strokeMayBegin.
void SXRetouchToolCtrlrBase2::tabletPress(QTabletEvent* event) {
    QMouseEvent press(QEvent::MouseButtonPress, event->posF(), Qt::LeftButton, Qt::LeftButton,
                      event->modifiers());
    mousePress(&press);
}

void SXRetouchToolCtrlrBase2::tabletMove(QTabletEvent* event) {
    extendRetouch(event->posF());
}

// Needs no check for an open stroke, as both calls do nothing without one.
void SXRetouchToolCtrlrBase2::tabletRelease(QTabletEvent* event) {
    extendRetouch(event->posF());
    finishRetouch();
}

void SXRetouchToolCtrlrBase2::updateOverlay() {
    SXBrushToolCtrlr2::updateOverlay();
}

// ---- Blemish -------------------------------------------------------------------------

void SXRetouchToolCtrlrBlemish2::prepareStroke(VXCoreStackRetouchStroke& stroke) {
    // The brush size guides how far texture is looked for.
    stroke.searchRadius = int32_t(std::lround(imageRadius() * layerScale() * kSearchRadii));
}

bool SXRetouchToolCtrlrBlemish2::setUpStroke(VXCoreStackBundleHealingStroke* bundle, VXImageRef pixels,
                                             VXImageRef original, const VXCoreStackRetouchStroke& stroke) {
    auto* blemish = dynamic_cast<VXCoreStackBundleRetouchBlemish*>(bundle);
    PCStackCtrlr* stack = strokeStack();
    if (!blemish || !stack) return false;
    // prepareStroke worked the radius out from the brush: 12.5 layer pixels times kSearchRadii of
    // 4 gives 50.
    blemish->setTextureSize(stroke.searchRadius);
    // The source whose surroundings match the stroke's best, looked for once.
    // The heal itself is solved by the stack's heal worker: here it is only
    // told whether it may change anything.
    auto* find = new PCStackConfigOpRetouch();
    find->initSingle(bundle, stack->modelID(), pixels);
    find->setOriginal(original);
    find->setSourceOnly(true);
    VXCoreStackConfig config;
    config.addOp(find);
    const VXResult err = config.apply();
    // The op is released once apply is over and before the result is looked at, so failure and
    // success both pass through here.
    find->Release();
    if (err) {
        // Finding no source and being cancelled are ordinary outcomes and go unlogged.
        if (err != kVXErrNotFound && err != kVXErrCancelled) VX_LOG_EVENT(err);
        return false;
    }
    // A missing source alone does not drop the stroke; it must cover the whole photo too. The
    // source is asked about first because coversWholePhoto speaks to the user when it answers
    // true.
    if (!bundle->strokeData().hasSource() && coversWholePhoto(stroke.dabs, VXImageGetBounds(pixels)))
        return false;
    return VXCoreStackHealStrokeMayChange(pixels, original, bundle->strokeData());
}

// ---- Clone ---------------------------------------------------------------------------

QString SXRetouchToolCtrlrClone2::missingAnchorText() {
    return QCoreApplication::translate(
        "SXRetouchToolCtrlrClone2",
        "The clone brush requires an anchor point. Please (Alt-click) to select an anchor point first.");
}

void SXRetouchToolCtrlrClone2::OrderIn() {
    // The anchor and the offset stay from the last activation; only a new
    // Alt-click lets the offset go.
    SXRetouchToolCtrlrBase2::OrderIn();
}

// An Alt press paints nothing: it stores the source in layer pixels, forgets the old offset and
// refuses the stroke.
bool SXRetouchToolCtrlrClone2::strokeMayBegin(const QPointF& at, QMouseEvent* event) {
    if (event && (event->modifiers() & Qt::AltModifier)) {
        mAnchor = at;
        mHasAnchor = true;
        mHasOffset = false;
        showSource(event->localPos());
        return false;
    }
    if (!mHasAnchor) {
        tellUser(missingAnchorText(), true);
        return false;
    }
    if (!mHasOffset) {
        // Fixed by the first stroke after an Alt-click. With the anchor at (300, 200) and a stroke
        // starting at (340, 210) the offset is (-40, -10), and a later stroke at (500, 400) copies
        // from (460, 390).
        mOffset = mAnchor - at;
        mHasOffset = true;
    }
    return true;
}

void SXRetouchToolCtrlrClone2::prepareStroke(VXCoreStackRetouchStroke& stroke) {
    // Only the stroke gets the rounded offset. mOffset keeps its fraction, so rounding does not
    // build up from stroke to stroke.
    stroke.hasOffset = mHasOffset;
    stroke.offsetX = int32_t(std::lround(mOffset.x()));
    stroke.offsetY = int32_t(std::lround(mOffset.y()));
}

bool SXRetouchToolCtrlrClone2::setUpStroke(VXCoreStackBundleHealingStroke* bundle, VXImageRef pixels,
                                           VXImageRef original, const VXCoreStackRetouchStroke& stroke) {
    auto* clone = dynamic_cast<VXCoreStackBundleRetouchClone*>(bundle);
    // A zero offset would copy each pixel onto itself. The test sees the rounded values, so an
    // offset of (0.3, -0.4) is dropped as well.
    if (!clone || !stroke.hasOffset || (stroke.offsetX == 0 && stroke.offsetY == 0)) return false;
    clone->setOffset(QPointF(stroke.offsetX, stroke.offsetY));
    return SXRetouchToolCtrlrBase2::setUpStroke(bundle, pixels, original, stroke);
}

// The marker follows the pointer whether a stroke is open or not.
void SXRetouchToolCtrlrClone2::mouseMove(QMouseEvent* event) {
    SXRetouchToolCtrlrBase2::mouseMove(event);
    showSource(event->localPos());
}

void SXRetouchToolCtrlrClone2::showSource(const QPointF& local) {
    mPointer = local;
    VXCoreViewOverlayRoundBrush* b = roundBrush();
    VXCoreViewController* c = viewController();
    if (!b || !c) return;
    // Where the brush takes from: the anchor until the offset is fixed,
    // then the pointer moved by it.
    QPointF source;
    QPointF at;
    // The offset is in layer pixels, so the pointer goes into the layer, is shifted there and
    // comes back to the view. Shifting in view points would miss the source on a scaled or turned
    // layer.
    if (mHasOffset) {
        source = layerPoint(local, &at) ? layerToView(at + mOffset) : QPointF();
    } else if (mHasAnchor) {
        source = layerToView(mAnchor);
    }
    b->setSourceMarker(source, mHasAnchor);
    // With a source, what a stroke from it would paint shows in the brush.
    b->setClonePreviewOpacity(mHasAnchor ? float(std::clamp(double(opacity()), 0.0, 100.0) / 100.0) : 0.0f);
    if (VXCoreView* v = c->view()) v->update();
}

void SXRetouchToolCtrlrClone2::updateOverlay() {
    SXRetouchToolCtrlrBase2::updateOverlay();
}

#include "moc_SXRetouchToolCtrlr2.cpp"
