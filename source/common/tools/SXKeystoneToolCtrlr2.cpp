/*
 * Lets the user drag four corners over the photo and sends them out through keystoneApply. Init
 * builds a view layer, whose mouse callback is onMouse, and an Apply button placed beside the
 * view. A press picks a gripper, moves write the corner into the layer, and the release calls
 * updateButton. The layer holds the corners; mDefined only says that some have been placed and,
 * with the tool's visibility, decides whether the button shows.
 */
#include "SXKeystoneToolCtrlr2.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewCropLayer.h"
#include "vx/widgets/TessolControls.h"

namespace {

// Translates a crop handle code from the layer's hit test into a corner. An unknown code sets ok
// to false, and the top left returned then is only a filler, so callers must test ok first.
VXCoreViewKeystoneLayer::Corner cornerOfGripper(uint32_t code, bool* ok) {
    *ok = true;
    switch (code) {
    case kVXCropHandleTopLeft:
        return VXCoreViewKeystoneLayer::kTopLeft;
    case kVXCropHandleTopRight:
        return VXCoreViewKeystoneLayer::kTopRight;
    case kVXCropHandleBottomLeft:
        return VXCoreViewKeystoneLayer::kBottomLeft;
    case kVXCropHandleBottomRight:
        return VXCoreViewKeystoneLayer::kBottomRight;
    default:
        *ok = false;
        return VXCoreViewKeystoneLayer::kTopLeft;
    }
}

} // namespace

// The shortcuts are children of the button, so they go first: deleting the button would delete
// them too and leave dangling pointers in mShortcuts. Disconnecting beforehand keeps signals sent
// during the teardown from reaching a half-destroyed tool.
SXKeystoneToolCtrlr2::~SXKeystoneToolCtrlr2() {
    for (QShortcut* shortcut : mShortcuts) {
        disconnect(shortcut, nullptr, this, nullptr);
        delete shortcut;
    }
    mShortcuts.clear();
    if (mApply) {
        disconnect(mApply, nullptr, this, nullptr);
        mApply->setParent(nullptr);
        delete mApply;
        mApply = nullptr;
    }
}

VXResult SXKeystoneToolCtrlr2::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                    VXCoreViewController* controller) {
    if (VXResult err = SXToolCtrlr2::Init(cursorChanger, host, controller)) return err;
    if (!controller) return kVXNoErr;
    auto* layer = new VXCoreViewKeystoneLayer;
    layer->setViewController(controller);
    layer->setMouseCB([this](QMouseEvent* event) { onMouse(event); });
    layer->setKeyCB([](QKeyEvent*) {});
    VXCoreView* view = controller->view();
    if (view) layer->setFrame(SXToolLayerFrame(controller));
    setLayer(layer, QStringLiteral("Keystone Tool"));
    if (view && view->parentWidget()) {
        mApply = new TessolButton(QCoreApplication::translate("SXKeystoneToolCtrlr2", "Apply"),
                                  view->parentWidget());
        mApply->setObjectName(QStringLiteral("keystoneApplyButton"));
        connect(mApply, &QAbstractButton::clicked, this, &SXKeystoneToolCtrlr2::onApplyButtonClicked);
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            auto* shortcut = new QShortcut(QKeySequence(key), mApply);
            connect(shortcut, &QShortcut::activated, this, &SXKeystoneToolCtrlr2::onApplyButtonClicked);
            // Qt sends this signal instead of activated when another shortcut claims the same key.
            // It is logged and then handled like a plain activation, so the key still applies the
            // keystone.
            connect(shortcut, &QShortcut::activatedAmbiguously, this, [this, shortcut] {
                const QByteArray line =
                    QByteArray("SXKeystoneToolCtrlr2::Init(): \"Apply keystone\" shortcut (") +
                    shortcut->key().toString(QKeySequence::NativeText).toUtf8() +
                    ") was activated ambiguously";
                qDebug().noquote() << line;
                VXLogUTF8(line.constData());
                onApplyButtonClicked();
            });
            mShortcuts.append(shortcut);
        }
        mApply->hide();
    }
    SetVisible(false);
    SetEnabled(false);
    return kVXNoErr;
}

VXCoreViewKeystoneLayer* SXKeystoneToolCtrlr2::keystoneLayer() const {
    return qobject_cast<VXCoreViewKeystoneLayer*>(layer());
}

void SXKeystoneToolCtrlr2::updateBounds() {
    VXCoreViewKeystoneLayer* k = keystoneLayer();
    if (!k) return;
    VXRectF bounds{};
    if (VXCoreStackCtrlr* stack = stackCtrlr()) bounds = stack->filteredImageRectAt100();
    // The negated tests also catch NaN, which a plain <= 0 would let through. An empty rectangle
    // from the stack and a 6000 by 4000 photo give the bounds 0, 0, 6000, 4000.
    if (!(bounds.width > 0) || !(bounds.height > 0)) {
        // Without a stack, the photo the view shows.
        const QSize size = viewController() ? viewController()->imageSizeRI() : QSize();
        bounds = VXRectF{0, 0, float(size.width()), float(size.height())};
    }
    k->setImageBounds(bounds);
}

void SXKeystoneToolCtrlr2::redraw() {
    if (VXCoreViewController* c = viewController()) c->setNeedsDisplay(false);
}

void SXKeystoneToolCtrlr2::ResetState() {
    SXToolCtrlr2::ResetState();
    if (VXCoreViewKeystoneLayer* k = keystoneLayer()) {
        updateBounds();
        k->resetCorners();
    }
    mDefined = false;
    updateButton();
}

void SXKeystoneToolCtrlr2::setKeystonePoints(QPointF topLeft, QPointF topRight, QPointF bottomLeft,
                                             QPointF bottomRight) {
    VXCoreViewKeystoneLayer* k = keystoneLayer();
    if (!k) return;
    updateBounds();
    k->setCorners(topLeft, topRight, bottomLeft, bottomRight);
    // The layer judges the corners just stored, so this must follow setCorners.
    mDefined = k->isKeystoneDefined();
    // Corners that make no keystone (a photo without one) start unplaced.
    if (!mDefined) k->resetCorners();
    updateButton();
    redraw();
}

void SXKeystoneToolCtrlr2::OrderIn() {
    SXToolCtrlr2::OrderIn();
    if (QWidget* v = view()) v->installEventFilter(this);
}

void SXKeystoneToolCtrlr2::OrderOut() {
    SXToolCtrlr2::OrderOut();
    if (QWidget* v = view()) v->removeEventFilter(this);
}

void SXKeystoneToolCtrlr2::SetEnabled(bool on) {
    SXToolCtrlr2::SetEnabled(on);
    if (mApply) mApply->setEnabled(on);
}

void SXKeystoneToolCtrlr2::SetVisible(bool on) {
    SXToolCtrlr2::SetVisible(on);
    if (VXCoreViewKeystoneLayer* k = keystoneLayer()) {
        k->setActive(on);
        if (on) updateBounds();
    }
    updateButton();
    redraw();
}

bool SXKeystoneToolCtrlr2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        updateButton();
    return QObject::eventFilter(watched, event);
}

// The button is a sibling of the view, so it is placed by the view's geometry(). A view at (100,
// 50) of 800 by 600 has its centre at (499, 349); an 80 by 30 button, with its own centre at (39,
// 14), moves to (460, 335).
void SXKeystoneToolCtrlr2::updateButton() {
    if (!mApply) return;
    mApply->setVisible(mDefined && IsVisible());
    if (QWidget* v = view()) {
        // Centred over the view, in the view's parent's coordinates.
        mApply->adjustSize();
        mApply->move(v->geometry().center() - mApply->rect().center());
    }
    mApply->raise();
}

// Serves the button and both shortcuts, so it tests the button's state itself before sending
// anything. isHidden() tells of the button's own state and not of a hidden parent.
void SXKeystoneToolCtrlr2::onApplyButtonClicked() {
    VXCoreViewKeystoneLayer* k = keystoneLayer();
    // Only four real corners of a convex quadrilateral leave the tool.
    if (mApply && !mApply->isHidden() && mApply->isEnabled() && k && k->isKeystoneDefined())
        emit keystoneApply(k->corner(VXCoreViewKeystoneLayer::kTopLeft),
                           k->corner(VXCoreViewKeystoneLayer::kTopRight),
                           k->corner(VXCoreViewKeystoneLayer::kBottomLeft),
                           k->corner(VXCoreViewKeystoneLayer::kBottomRight));
    mDefined = false;
}

void SXKeystoneToolCtrlr2::onMouse(QMouseEvent* event) {
    VXCoreViewController* controller = viewController();
    VXCoreViewKeystoneLayer* k = keystoneLayer();
    if (!event) return;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (!controller || !controller->view() || !k || event->button() != Qt::LeftButton) return;
        updateBounds();
        // The hit test takes layer coordinates; 0 means no gripper was hit, and the moves that
        // follow are then ignored.
        mGripper = k->testGripperHit(event->localPos());
        mDragging = mGripper != 0;
        break;
    case QEvent::MouseMove: {
        if (!controller || !controller->view() || !k || !mDragging || !mGripper) return;
        bool ok = false;
        const VXCoreViewKeystoneLayer::Corner corner = cornerOfGripper(mGripper, &ok);
        if (!ok) return;
        const VXRectF b = k->imageBounds();
        QPointF p = k->localToWorld100(event->localPos());
        // A corner stops at the photo's edge.
        p.setX(std::clamp(p.x(), double(b.x), double(b.x + b.width)));
        p.setY(std::clamp(p.y(), double(b.y), double(b.y + b.height)));
        // The other corners need places before this one moves, or the layer would mix placed and
        // unset corners.
        k->fillUnsetCorners();
        k->setCorner(corner, p);
        // This says only that a corner was moved; whether the four make a convex shape is tested
        // when Apply runs.
        mDefined = true;
        redraw();
        break;
    }
    case QEvent::MouseButtonRelease:
        mDragging = false;
        mGripper = 0;
        if (controller && controller->view()) updateButton();
        break;
    default:
        break;
    }
}

#include "moc_SXKeystoneToolCtrlr2.cpp"
