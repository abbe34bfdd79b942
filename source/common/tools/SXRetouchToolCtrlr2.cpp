#include "SXRetouchToolCtrlr2.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTabletEvent>

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolDialogSeam.h"

// ---- Strokes -------------------------------------------------------------------------

void SXRetouchToolCtrlrBase2::tellUser(const QString& text, bool warning) {
    TessolDialogRequest request;
    request.kind = QStringLiteral("message");
    request.title = QCoreApplication::applicationName();
    request.text = text;
    request.buttons = QMessageBox::Ok;
    request.defaultButton = QMessageBox::Ok;
    if (TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing())
        TessolDialogSeam::answer(request);
    else if (warning)
        QMessageBox::warning(nullptr, request.title, request.text);
    else
        QMessageBox::information(nullptr, request.title, request.text);
}

SXRetouchToolCtrlrBase2::BusyCursor::BusyCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        mShown = true;
    }
}

SXRetouchToolCtrlrBase2::BusyCursor::~BusyCursor() {
    if (mShown) QGuiApplication::restoreOverrideCursor();
}

bool SXRetouchToolCtrlrBase2::layerMap(VXEffectsHomography* toLayer, QString* reason) const {
    VXCoreStackCtrlr* stack = stackCtrlr();
    VXCoreStackDocCtrlr* doc = docCtrlr();
    VXCoreStackLayer* layer = doc ? doc->targetLayer() : nullptr;
    if (!stack || !layer || layer->imageStackCtrlr() != stack) return false;
    return VXCoreStackRetouchMapFromRender(doc, layer, toLayer, reason) == kVXNoErr;
}

bool SXRetouchToolCtrlrBase2::layerPoint(const QPointF& local, QPointF* out) const {
    VXEffectsHomography toLayer;
    if (!layerMap(&toLayer, nullptr)) return false;
    const QPointF image = localToImage(local);
    double x = 0, y = 0;
    if (!toLayer.map(image.x(), image.y(), &x, &y)) return false;
    *out = QPointF(x, y);
    return true;
}

QPointF SXRetouchToolCtrlrBase2::layerToView(const QPointF& layerPixel) const {
    VXEffectsHomography toLayer, toRender;
    VXCoreViewController* c = viewController();
    if (!c || !layerMap(&toLayer, nullptr) || !toLayer.inverse(&toRender)) return QPointF();
    double x = 0, y = 0;
    if (!toRender.map(layerPixel.x(), layerPixel.y(), &x, &y)) return QPointF();
    return c->riToLocal(QPointF(x, y));
}

void SXRetouchToolCtrlrBase2::dabAt(const QPointF& layer) {
    VXEffectsBrushDab dab;
    dab.x = layer.x();
    dab.y = layer.y();
    dab.radius = imageRadius() * mLayerScale;
    dab.feather = std::clamp(feather(), 0, 100) / 100.0;
    dab.opacity = 1.0; // the stroke's opacity applies once, to the whole stroke
    mDabs.push_back(dab);
    // The brush layer records the way in the view's image pixels.
    if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->recordDab(layer + mShown);
}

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
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        toLayer.map(image.x(), image.y(), &x0, &y0);
        toLayer.map(image.x() + 1.0, image.y(), &x1, &y1);
        const double scale = std::hypot(x1 - x0, y1 - y0);
        mLayerScale = std::isfinite(scale) && scale > 1e-6 ? scale : 1.0;
    }
    mDabs.clear();
    mShown = localToImage(local) - at;
    mStrokeOpen = true;
    mCarry = 0;
    mLast = at;
    if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->clearStroke();
    dabAt(at);
    if (VXCoreViewController* c = viewController())
        if (VXCoreView* v = c->view()) v->update();
}

void SXRetouchToolCtrlrBase2::extendRetouch(const QPointF& local) {
    if (!mStrokeOpen) return;
    QPointF to;
    if (!layerPoint(local, &to)) return;
    const double step = std::max(1.0, imageRadius() * mLayerScale * 0.25);
    const QPointF way = to - mLast;
    const double length = std::hypot(way.x(), way.y());
    if (length <= 0) return;
    double at = step - mCarry;
    for (; at <= length; at += step)
        dabAt(mLast + way * (at / length));
    mCarry = length - (at - step);
    mLast = to;
    if (VXCoreViewController* c = viewController())
        if (VXCoreView* v = c->view()) v->update();
}

void SXRetouchToolCtrlrBase2::finishRetouch() {
    if (!mStrokeOpen) return;
    mStrokeOpen = false;
    if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->clearStroke();
    VXCoreStackCtrlr* stack = stackCtrlr();
    auto* undo = qobject_cast<KMFUndoStack*>(UndoStack());
    if (!stack || mDabs.empty()) return;
    VXCoreStackRetouchStroke stroke;
    stroke.kind = retouchKind();
    stroke.dabs = mDabs;
    stroke.opacity = std::clamp(double(opacity()), 0.0, 100.0) / 100.0;
    prepareStroke(stroke);
    if (commitStroke(stroke)) return;
    VXCoreStackCmdRetouch* cmd = nullptr;
    QString whyNot;
    VXResult err = kVXNoErr;
    {
        const BusyCursor busy;
        err = VXCoreStackApplyRetouch(stack, stroke, mChanged, &cmd, &whyNot);
    }
    if (err && !whyNot.isEmpty()) {
        VXLogWithParams(kVXLogInfo, "SXRetouchToolCtrlrBase2", err, "stroke refused: %s",
                        whyNot.toUtf8().constData());
        tellUser(whyNot, false);
    }
    if (err || !cmd) return; // nothing changed (logged there when it failed)
    strokeApplied(*cmd);
    pushStroke(cmd, undo);
}

void SXRetouchToolCtrlrBase2::pushStroke(VXCoreStackCmdRetouch* cmd, KMFUndoStack* undo) {
    if (undo)
        undo->push(cmd);
    else
        delete cmd; // kept without a step
}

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

void SXRetouchToolCtrlrBase2::tabletPress(QTabletEvent* event) {
    QMouseEvent press(QEvent::MouseButtonPress, event->posF(), Qt::LeftButton, Qt::LeftButton,
                      event->modifiers());
    mousePress(&press);
}

void SXRetouchToolCtrlrBase2::tabletMove(QTabletEvent* event) {
    extendRetouch(event->posF());
}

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

// ---- Clone ---------------------------------------------------------------------------

QString SXRetouchToolCtrlrClone2::missingAnchorText() {
    return QCoreApplication::translate(
        "SXRetouchToolCtrlrClone2",
        "The clone brush requires an anchor point. Please (Alt-click) to select an anchor point first.");
}

void SXRetouchToolCtrlrClone2::OrderIn() {
    SXRetouchToolCtrlrBase2::OrderIn();
    // A new activation: the anchor stays, the next stroke fixes the offset.
    mHasOffset = false;
}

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
        mOffset = mAnchor - at;
        mHasOffset = true;
    }
    return true;
}

void SXRetouchToolCtrlrClone2::prepareStroke(VXCoreStackRetouchStroke& stroke) {
    stroke.hasOffset = mHasOffset;
    stroke.offsetX = int32_t(std::lround(mOffset.x()));
    stroke.offsetY = int32_t(std::lround(mOffset.y()));
}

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
    if (mHasOffset) {
        source = layerPoint(local, &at) ? layerToView(at + mOffset) : QPointF();
    } else if (mHasAnchor) {
        source = layerToView(mAnchor);
    }
    b->setSourceMarker(source, mHasAnchor);
    if (VXCoreView* v = c->view()) v->update();
}

void SXRetouchToolCtrlrClone2::updateOverlay() {
    SXRetouchToolCtrlrBase2::updateOverlay();
}

#include "moc_SXRetouchToolCtrlr2.cpp"
