#include "SXFaceToolCtrlr2.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/VXCoreStackPortrait.h"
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
        const QRectF box = mTool->shownFaceBox();
        if (box.isValid()) {
            const QRectF shown(local(box.topLeft()), local(box.bottomRight()));
            painter.setPen(QPen(QColor(255, 255, 255, 220), 1.5, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(shown);
            if (mTool->part() == SXFaceToolCtrlr2::kFace) {
                // The handles that adjust it: corners and the sides' middles.
                painter.setPen(QPen(Qt::black, 1));
                painter.setBrush(Qt::white);
                const QPointF c = shown.center();
                for (const QPointF& h :
                     {shown.topLeft(), QPointF(c.x(), shown.top()), shown.topRight(),
                      QPointF(shown.right(), c.y()), shown.bottomRight(), QPointF(c.x(), shown.bottom()),
                      shown.bottomLeft(), QPointF(shown.left(), c.y())})
                    painter.drawRect(QRectF(h - QPointF(3.5, 3.5), QSizeF(7, 7)));
            }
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
        for (const QPointF& p : mTool->shownPoints())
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
        layer->setFrame(SXToolLayerFrame(controller));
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
    mPointDrag = -1;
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

VXCoreStackItem* SXFaceToolCtrlr2::filter(const char* key) const {
    auto* face = dynamic_cast<VXCoreStackBundlePortrait*>(mBundle);
    if (face) return face->itemForKey(key);
    // A bundle of the portrait enhancer alone keeps every key in its item.
    return mBundle ? mBundle->stackItemWithClassID(QString::fromLatin1(kFaceFilter)) : nullptr;
}

QRectF SXFaceToolCtrlr2::faceBox() const {
    VXCoreStackItem* item = filter("PortraitEnhancerFaceBounds");
    const std::vector<float> box =
        item ? item->paramFloats("PortraitEnhancerFaceBounds") : std::vector<float>();
    if (box.size() < 4 || !(box[2] > 0) || !(box[3] > 0)) return QRectF();
    return QRectF(box[0], box[1], box[2], box[3]);
}

QVector<QPointF> SXFaceToolCtrlr2::placedPoints() const {
    QVector<QPointF> out;
    auto add = [&](const char* key, const char* enabled) {
        VXCoreStackItem* item = filter(key);
        const std::vector<float> v = item ? item->paramFloats(key) : std::vector<float>();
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

void SXFaceToolCtrlr2::change(const QString& text, const std::function<void()>& write) {
    VXCoreStackCtrlr* stack = stackCtrlr();
    if (!mBundle || !stack) return;
    auto* cmd = new VXCoreStackCmdBundleChange(stack, VXCoreStackGroupFromBundle(mBundle), mBundle);
    cmd->loadOrigInfoFromBundle();
    write();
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
    if ((mPart != kEyes && mPart != kMouth) || !mBundle) return;
    mPending << point;
    repaint();
    if (mPending.size() < 2) return;
    // From the photo's point of view: the left one is further left.
    QPointF a = mPending[0], b = mPending[1];
    if (b.x() < a.x()) std::swap(a, b);
    mPending.clear();
    if (mPart == kEyes) {
        change(faceToolTr("Add Eyes"), [&] {
            VXCoreStackItem* item = filter("EyeEnhancerLeftCenter");
            if (!item) return;
            item->setParamFloats("EyeEnhancerLeftCenter", {float(a.x()), float(a.y())});
            item->setParamFloats("EyeEnhancerRightCenter", {float(b.x()), float(b.y())});
            item->setParamBool("EyeEnhancerLeftEnabled", true);
            item->setParamBool("EyeEnhancerRightEnabled", true);
        });
    } else {
        change(faceToolTr("Add Mouth"), [&] {
            VXCoreStackItem* item = filter("MouthEnhancerLeft");
            if (!item) return;
            item->setParamFloats("MouthEnhancerLeft", {float(a.x()), float(a.y())});
            item->setParamFloats("MouthEnhancerRight", {float(b.x()), float(b.y())});
            item->setParamBool("MouthEnhancerMouthEnabled", true);
            // Teeth unticked on the panel: the mouth is closed.
            item->setParamBool("MouthEnhancerMouthClosed", mHud && !mHud->enhanceTeeth());
        });
    }
}

void SXFaceToolCtrlr2::placeFaceBox(const QPointF& from, const QPointF& to) {
    if (mPart != kFace || !filter("PortraitEnhancerFaceBounds")) return;
    const QRectF box = QRectF(from, to).normalized();
    if (box.width() < 4 || box.height() < 4) return; // a click, not a box
    change(faceToolTr("Face Box"), [&] {
        filter("PortraitEnhancerFaceBounds")
            ->setParamFloats("PortraitEnhancerFaceBounds",
                             {float(box.x()), float(box.y()), float(box.width()), float(box.height())});
    });
}

int SXFaceToolCtrlr2::faceBoxPart(const QRectF& box, const QPointF& p, double reach) {
    if (!box.isValid() || !std::isfinite(p.x()) || !std::isfinite(p.y())) return kBoxOutside;
    reach = std::max(0.0, reach);
    const bool across = p.x() >= box.left() - reach && p.x() <= box.right() + reach;
    const bool down = p.y() >= box.top() - reach && p.y() <= box.bottom() + reach;
    if (!across || !down) return kBoxOutside;
    const bool left = std::fabs(p.x() - box.left()) <= reach, right = std::fabs(p.x() - box.right()) <= reach;
    const bool top = std::fabs(p.y() - box.top()) <= reach, bottom = std::fabs(p.y() - box.bottom()) <= reach;
    if (top && left) return kBoxTopLeft;
    if (top && right) return kBoxTopRight;
    if (bottom && right) return kBoxBottomRight;
    if (bottom && left) return kBoxBottomLeft;
    if (top) return kBoxTop;
    if (bottom) return kBoxBottom;
    if (left) return kBoxLeft;
    if (right) return kBoxRight;
    return box.contains(p) ? kBoxInside : kBoxOutside;
}

QRectF SXFaceToolCtrlr2::movedFaceBox(const QRectF& box, int part, const QPointF& from, const QPointF& to) {
    const QPointF d = to - from;
    double l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
    switch (part) {
    case kBoxInside:
        return box.translated(d);
    case kBoxTopLeft:
        l += d.x(), t += d.y();
        break;
    case kBoxTop:
        t += d.y();
        break;
    case kBoxTopRight:
        r += d.x(), t += d.y();
        break;
    case kBoxRight:
        r += d.x();
        break;
    case kBoxBottomRight:
        r += d.x(), b += d.y();
        break;
    case kBoxBottom:
        b += d.y();
        break;
    case kBoxBottomLeft:
        l += d.x(), b += d.y();
        break;
    case kBoxLeft:
        l += d.x();
        break;
    default:
        return QRectF(from, to).normalized();
    }
    return QRectF(QPointF(l, t), QPointF(r, b)).normalized();
}

double SXFaceToolCtrlr2::handleReach() const {
    constexpr double kPoints = 8;
    VXCoreViewController* controller = viewController();
    if (!controller || !controller->view() || !(controller->effectiveMag() > 0.0f)) return kPoints;
    auto ri = [controller](const QPointF& local) {
        return controller->worldToRI(controller->localToWorld(controller->pointToPix(local)));
    };
    const QPointF a = ri(QPointF(0, 0)), b = ri(QPointF(kPoints, 0));
    const double reach = std::hypot(b.x() - a.x(), b.y() - a.y());
    return std::isfinite(reach) && reach > 0 ? reach : kPoints;
}

void SXFaceToolCtrlr2::dragFaceBox(const QPointF& from, const QPointF& to, double reach) {
    if (mPart != kFace || !filter("PortraitEnhancerFaceBounds")) return;
    const QRectF box = faceBox();
    const int part = faceBoxPart(box, from, reach < 0 ? handleReach() : reach);
    if (part == kBoxOutside) {
        placeFaceBox(from, to);
        return;
    }
    const QRectF moved = movedFaceBox(box, part, from, to);
    if (moved == box || moved.width() < 4 || moved.height() < 4) return;
    change(faceToolTr("Face Box"), [&] {
        filter("PortraitEnhancerFaceBounds")
            ->setParamFloats("PortraitEnhancerFaceBounds", {float(moved.x()), float(moved.y()),
                                                            float(moved.width()), float(moved.height())});
    });
}

QRectF SXFaceToolCtrlr2::shownFaceBox() const {
    const QRectF box = faceBox();
    if (!mDragging) return box;
    return movedFaceBox(box, mDragPart, mDragFrom, mDragTo);
}

namespace {

// The keys of the current part's pair: left, right and the switch of each.
struct PointKeys {
    const char* point[2];
    const char* enabled[2];
};

const PointKeys* pointKeys(int part) {
    static const PointKeys eyes{{"EyeEnhancerLeftCenter", "EyeEnhancerRightCenter"},
                                {"EyeEnhancerLeftEnabled", "EyeEnhancerRightEnabled"}};
    static const PointKeys mouth{{"MouthEnhancerLeft", "MouthEnhancerRight"},
                                 {"MouthEnhancerMouthEnabled", "MouthEnhancerMouthEnabled"}};
    return part == SXFaceToolCtrlr2::kEyes ? &eyes : part == SXFaceToolCtrlr2::kMouth ? &mouth : nullptr;
}

bool readPoint(VXCoreStackItem* item, const PointKeys& keys, int i, QPointF* out) {
    const std::vector<float> v = item->paramFloats(keys.point[i]);
    if (v.size() < 2 || !item->paramBool(keys.enabled[i])) return false;
    *out = QPointF(v[0], v[1]);
    return true;
}

} // namespace

int SXFaceToolCtrlr2::placedPointAt(const QPointF& p, double reach) const {
    const PointKeys* keys = pointKeys(mPart);
    VXCoreStackItem* item = keys ? filter(keys->point[0]) : nullptr;
    if (!keys || !item || !mPending.isEmpty()) return -1;
    int best = -1;
    double nearest = std::max(0.0, reach);
    for (int i = 0; i < 2; ++i) {
        QPointF at;
        if (!readPoint(item, *keys, i, &at)) continue;
        const double d = std::hypot(at.x() - p.x(), at.y() - p.y());
        if (d <= nearest) best = i, nearest = d;
    }
    return best;
}

void SXFaceToolCtrlr2::dragPlacedPoint(const QPointF& from, const QPointF& to, double reach) {
    const PointKeys* keys = pointKeys(mPart);
    VXCoreStackItem* item = keys ? filter(keys->point[0]) : nullptr;
    if (!keys || !item) return;
    const int index = placedPointAt(from, reach < 0 ? handleReach() : reach);
    if (index < 0) {
        placePoint(to);
        return;
    }
    if (to == from) return;
    QPointF pair[2];
    bool has[2];
    for (int i = 0; i < 2; ++i)
        has[i] = readPoint(item, *keys, i, &pair[i]);
    pair[index] += to - from;
    // Still from the photo's point of view: the left one further left.
    if (has[0] && has[1] && pair[1].x() < pair[0].x()) std::swap(pair[0], pair[1]);
    const bool eyes = mPart == kEyes;
    change(eyes ? faceToolTr("Add Eye") : faceToolTr("Add Mouth"), [&] {
        for (int i = 0; i < 2; ++i)
            if (has[i] || i == index)
                item->setParamFloats(keys->point[i], {float(pair[i].x()), float(pair[i].y())});
    });
}

QVector<QPointF> SXFaceToolCtrlr2::shownPoints() const {
    QVector<QPointF> points = placedPoints();
    const PointKeys* keys = pointKeys(mPart);
    VXCoreStackItem* item = keys ? filter(keys->point[0]) : nullptr;
    if (!mDragging || mPointDrag < 0 || !keys || !item) return points;
    QPointF at;
    if (!readPoint(item, *keys, mPointDrag, &at)) return points;
    for (QPointF& p : points)
        if (p == at) {
            p = at + (mDragTo - mDragFrom);
            break;
        }
    return points;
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
            mDragPart = faceBoxPart(faceBox(), at, handleReach());
        } else if ((mPointDrag = placedPointAt(at, handleReach())) >= 0) {
            // A placed point taken: it follows the pointer.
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
        if (mPart == kFace) {
            dragFaceBox(mDragFrom, mDragTo);
        } else if (mPointDrag >= 0) {
            dragPlacedPoint(mDragFrom, mDragTo);
            mPointDrag = -1;
        }
        repaint();
        break;
    default:
        break;
    }
}

#include "moc_SXFaceToolCtrlr2.cpp"
