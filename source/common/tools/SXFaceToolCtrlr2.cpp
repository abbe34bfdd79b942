#include "SXFaceToolCtrlr2.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolPortraitHUD.h"
#include "sxsettings.h"

namespace {

constexpr char kFaceFilter[] = "VXCoreFilterPortraitEnhancer";

QString faceToolTr(const char* text) {
    return QCoreApplication::translate("SXFaceToolCtrlr2", text);
}

// The tool's layer: the face's box and points over the photo, and the
// presses that place them.
class FaceLayer : public VXCoreViewLayer {
public:
    explicit FaceLayer(SXFaceToolCtrlr2* tool) : mTool(tool) {}
    void paintOverlay(QPainter& painter, const VXCoreViewController& controller) override {
        if (!mTool || mTool->part() == SXFaceToolCtrlr2::kNone || !mTool->overlayBundle()) return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        auto local = [&](const QPointF& p) { return controller.riToLocal(p); };
        const QRectF box = mTool->faceBox();
        if (box.isValid()) {
            painter.setPen(QPen(QColor(255, 255, 255, 220), 1.5, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(local(box.topLeft()), local(box.bottomRight())));
        }
        auto mark = [&](const QPointF& p, const QColor& color) {
            const QPointF at = local(p);
            painter.setPen(QPen(Qt::black, 3));
            painter.drawEllipse(at, 6, 6);
            painter.setPen(QPen(color, 2));
            painter.drawEllipse(at, 6, 6);
            painter.drawLine(at - QPointF(9, 0), at + QPointF(9, 0));
            painter.drawLine(at - QPointF(0, 9), at + QPointF(0, 9));
        };
        for (const QPointF& p : mTool->placedPoints())
            mark(p, QColor(90, 200, 255));
        for (const QPointF& p : mTool->pendingPoints())
            mark(p, QColor(255, 210, 60));
        painter.restore();
    }

private:
    SXFaceToolCtrlr2* mTool;
};

} // namespace

SXFaceToolCtrlr2::~SXFaceToolCtrlr2() {
    if (mBundle) mBundle->Release();
    delete mHud.data();
}

VXResult SXFaceToolCtrlr2::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                VXCoreViewController* controller) {
    if (VXResult err = SXToolCtrlr2::Init(cursorChanger, host, controller)) return err;
    if (!controller) return kVXNoErr;
    auto* layer = new FaceLayer(this);
    layer->setMouseCB([this](QMouseEvent* event) { onMouse(event); });
    layer->setKeyCB([](QKeyEvent*) {});
    if (VXCoreView* view = controller->view()) {
        layer->setFrame(
            QRectF(QPointF(0, 0), controller->pointToPix(QPointF(view->width(), view->height()))));
        mHud = new TessolPortraitHUD(view);
        connect(mHud, &TessolPortraitHUD::moved, this, [](const QPoint& at) {
            if (SXSettings* settings = SXSettings::sharedInstance()) settings->setPortraitHUDPosition(at);
        });
        // Done ends the session as Escape does.
        connect(mHud, &TessolPortraitHUD::doneClicked, this, [view] {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &escape);
        });
    }
    setLayer(layer, QStringLiteral("Portrait Eye Tool"));
    SetVisible(false);
    SetEnabled(false);
    return kVXNoErr;
}

void SXFaceToolCtrlr2::OrderIn() {
    SXToolCtrlr2::OrderIn();
    mActive = true;
    showHud();
    UpdateCursor();
}

void SXFaceToolCtrlr2::OrderOut() {
    mActive = false;
    if (mHud) mHud->hide();
    SXToolCtrlr2::OrderOut();
}

void SXFaceToolCtrlr2::SetVisible(bool on) {
    SXToolCtrlr2::SetVisible(on);
    UpdateCursor();
    repaint();
}

void SXFaceToolCtrlr2::UpdateCursor() {
    if (!IsEnabled() || !IsVisible() || !cursorChanger()) return;
    cursorChanger()->SetCursor(QCursor(Qt::CrossCursor));
}

QString SXFaceToolCtrlr2::hudMessage() const {
    if (mPart == kNone) return QString();
    return TessolPortraitHUD::messageFor(TessolPortraitHUD::State(mPart));
}

void SXFaceToolCtrlr2::setOverlayBundle(VXCoreStackBundle* bundle) {
    if (bundle == mBundle) return;
    if (bundle) bundle->AddRef();
    if (mBundle) mBundle->Release();
    mBundle = bundle;
    mPending.clear();
    repaint();
}

void SXFaceToolCtrlr2::setOverlayFace() {
    setPart(kFace);
}

void SXFaceToolCtrlr2::setOverlayEyes() {
    setPart(kEyes);
}

void SXFaceToolCtrlr2::setOverlayMouth() {
    setPart(kMouth);
}

void SXFaceToolCtrlr2::setPart(Part part) {
    mPart = part;
    mPending.clear();
    mDragging = false;
    showHud();
    repaint();
}

void SXFaceToolCtrlr2::endFaceEdit() {
    mPending.clear();
    mDragging = false;
    mPart = kNone;
    if (mHud) mHud->hide();
    setOverlayBundle(nullptr);
}

void SXFaceToolCtrlr2::showHud() {
    if (!mHud || mPart == kNone) return;
    mHud->setState(TessolPortraitHUD::State(mPart));
    if (!mActive) return; // shown when the tool comes in
    SXSettings* settings = SXSettings::sharedInstance();
    mHud->showAt(settings ? settings->portraitHUDPosition() : QPoint());
}

void SXFaceToolCtrlr2::repaint() {
    if (VXCoreViewController* controller = viewController())
        if (VXCoreView* view = controller->view()) view->update();
}

VXCoreStackItem* SXFaceToolCtrlr2::filter() const {
    return mBundle ? mBundle->stackItemWithClassID(QString::fromLatin1(kFaceFilter)) : nullptr;
}

QRectF SXFaceToolCtrlr2::faceBox() const {
    if (mDragging) return QRectF(mDragFrom, mDragTo).normalized();
    VXCoreStackItem* item = filter();
    const std::vector<float> box =
        item ? item->paramFloats("PortraitEnhancerFaceBounds") : std::vector<float>();
    if (box.size() < 4 || !(box[2] > 0) || !(box[3] > 0)) return QRectF();
    return QRectF(box[0], box[1], box[2], box[3]);
}

QVector<QPointF> SXFaceToolCtrlr2::placedPoints() const {
    QVector<QPointF> out;
    VXCoreStackItem* item = filter();
    if (!item) return out;
    auto add = [&](const char* key, const char* enabled) {
        const std::vector<float> v = item->paramFloats(key);
        if (v.size() >= 2 && item->paramBool(enabled)) out << QPointF(v[0], v[1]);
    };
    if (mPart == kEyes || mPart == kFace) {
        add("EyeEnhancerLeftCenter", "EyeEnhancerLeftEnabled");
        add("EyeEnhancerRightCenter", "EyeEnhancerRightEnabled");
    }
    if (mPart == kMouth || mPart == kFace) {
        add("MouthEnhancerLeft", "MouthEnhancerMouthEnabled");
        add("MouthEnhancerRight", "MouthEnhancerMouthEnabled");
    }
    return out;
}

void SXFaceToolCtrlr2::change(const QString& text, const std::function<void(VXCoreStackItem*)>& write) {
    VXCoreStackItem* item = filter();
    VXCoreStackCtrlr* stack = stackCtrlr();
    if (!item || !stack) return;
    auto* cmd = new VXCoreStackCmdBundleChange(stack, VXCoreStackGroupFromBundle(mBundle), mBundle);
    cmd->loadOrigInfoFromBundle();
    write(item);
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    cmd->setLabelText(text);
    stack->stackChanged(false);
    if (mUndoStack)
        mUndoStack->push(cmd);
    else
        delete cmd; // the change stays made
    emit faceFeaturesAdded();
    repaint();
}

void SXFaceToolCtrlr2::placePoint(const QPointF& point) {
    if ((mPart != kEyes && mPart != kMouth) || !filter()) return;
    mPending << point;
    repaint();
    if (mPending.size() < 2) return;
    // From the photo's point of view: the left one is further left.
    QPointF a = mPending[0], b = mPending[1];
    if (b.x() < a.x()) std::swap(a, b);
    mPending.clear();
    if (mPart == kEyes) {
        change(faceToolTr("Add Eyes"), [&](VXCoreStackItem* item) {
            item->setParamFloats("EyeEnhancerLeftCenter", {float(a.x()), float(a.y())});
            item->setParamFloats("EyeEnhancerRightCenter", {float(b.x()), float(b.y())});
            item->setParamBool("EyeEnhancerLeftEnabled", true);
            item->setParamBool("EyeEnhancerRightEnabled", true);
        });
    } else {
        change(faceToolTr("Add Mouth"), [&](VXCoreStackItem* item) {
            item->setParamFloats("MouthEnhancerLeft", {float(a.x()), float(a.y())});
            item->setParamFloats("MouthEnhancerRight", {float(b.x()), float(b.y())});
            item->setParamBool("MouthEnhancerMouthEnabled", true);
            // Teeth unticked on the panel: the mouth is closed.
            item->setParamBool("MouthEnhancerMouthClosed", mHud && !mHud->enhanceTeeth());
        });
    }
}

void SXFaceToolCtrlr2::placeFaceBox(const QPointF& from, const QPointF& to) {
    if (mPart != kFace || !filter()) return;
    const QRectF box = QRectF(from, to).normalized();
    if (box.width() < 4 || box.height() < 4) return; // a click, not a box
    change(faceToolTr("Face Box"), [&](VXCoreStackItem* item) {
        item->setParamFloats("PortraitEnhancerFaceBounds",
                             {float(box.x()), float(box.y()), float(box.width()), float(box.height())});
    });
}

bool SXFaceToolCtrlr2::photoPoint(const QPointF& local, QPointF* out) const {
    VXCoreViewController* controller = viewController();
    if (!controller || !controller->view() || !(controller->effectiveMag() > 0.0f)) return false;
    if (!controller->pointInPhotoRect(local)) return false;
    *out = controller->worldToRI(controller->localToWorld(controller->pointToPix(local)));
    return true;
}

void SXFaceToolCtrlr2::onMouse(QMouseEvent* event) {
    if (!event || mPart == kNone) return;
    QPointF at;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() != Qt::LeftButton || !photoPoint(event->localPos(), &at)) return;
        if (mPart == kFace) {
            mDragging = true;
            mDragFrom = mDragTo = at;
        } else {
            placePoint(at);
        }
        break;
    case QEvent::MouseMove:
        if (mDragging && photoPoint(event->localPos(), &at)) {
            mDragTo = at;
            repaint();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (!mDragging) return;
        mDragging = false;
        if (photoPoint(event->localPos(), &at)) mDragTo = at;
        placeFaceBox(mDragFrom, mDragTo);
        break;
    default:
        break;
    }
}

#include "moc_SXFaceToolCtrlr2.cpp"
