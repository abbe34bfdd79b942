/*
 * Turns presses and drags on the photo into edits of one face's portrait filter. onMouse converts
 * view points to photo points and either collects a click in placePoint or keeps a drag going,
 * which dragFaceBox or dragPlacedPoint writes at the release. Those writes pass through change,
 * which wraps them in one undo command. The filters hold the truth: syncOverlay copies their
 * values to the layer before it paints or is hit-tested. A bundle and a part must both be set
 * before the mouse can edit anything.
 */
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
#include "vx/framework/VXCoreViewOverlayPortrait.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolPortraitHUD.h"
#include "sxsettings.h"

namespace {

constexpr char kFaceFilter[] = "VXCoreFilterPortraitEnhancer";

QString faceToolTr(const char* text) {
    return QCoreApplication::translate("SXFaceToolCtrlr2", text);
}

} // namespace

// The layer draws the placements as the filters hold them now (an undo
// changes them behind the tool's back).
class SXFaceToolCtrlr2::FaceOverlay : public VXCoreViewOverlayPortrait {
public:
    explicit FaceOverlay(const SXFaceToolCtrlr2* tool) : mTool(tool) {}
    void paintOverlay(QPainter& painter, const VXCoreViewController& controller) override {
        // Has to come before the base class draws, as that draws whatever was last set on the
        // layer.
        if (mTool) mTool->syncOverlay();
        VXCoreViewOverlayPortrait::paintOverlay(painter, controller);
    }

private:
    // Guarded, because the layer can outlive the tool once Init has handed it over; it then paints
    // without syncing.
    QPointer<const SXFaceToolCtrlr2> mTool;
};

// The layer exists from the start, so hit tests and drags work on a tool that has no view yet.
// mOverlay points at it both before and after Init passes on the ownership.
SXFaceToolCtrlr2::SXFaceToolCtrlr2() : mUnplacedOverlay(std::make_unique<FaceOverlay>(this)) {
    mOverlay = mUnplacedOverlay.get();
}

SXFaceToolCtrlr2::~SXFaceToolCtrlr2() {
    if (mBundle) mBundle->Release();
    // The guarded pointer is null if the panel was already destroyed elsewhere, and deleting null
    // does nothing.
    delete mHud.data();
}

VXResult SXFaceToolCtrlr2::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                VXCoreViewController* controller) {
    if (VXResult err = SXToolCtrlr2::Init(cursorChanger, host, controller)) return err;
    // Without a controller the tool keeps its unplaced layer and works without a panel.
    if (!controller) return kVXNoErr;
    // The first Init with a controller gives away the layer made by the constructor; a later one
    // finds that pointer empty and makes a new layer.
    VXCoreViewOverlayPortrait* layer = mUnplacedOverlay ? mUnplacedOverlay.release() : new FaceOverlay(this);
    mOverlay = layer;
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
            // sendEvent delivers before it returns and takes no ownership, so the event may live
            // on the stack.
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
    // Must be set before showHud, which otherwise only updates the panel's state and does not show
    // it.
    mActive = true;
    showHud();
    UpdateCursor();
}

// Leaves the part, the bundle and any waiting click as they are, so coming back in shows the panel
// for the same part; endFaceEdit is what drops them.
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
    // The crosshair stands for a press that would take nothing on the layer; over a part, the
    // cursor announces what would be taken.
    if (mHoverPart == VXCoreViewOverlayPortrait::kNone || mPart == kNone)
        cursorChanger()->SetCursor(QCursor(Qt::CrossCursor));
    else
        setCursorForPart(cursorChanger(), mHoverPart);
}

// Maps the layer's hit codes to cursors. Opposite corners of the box share one diagonal arrow,
// since both resize along the same diagonal, and opposite sides share a straight one. A code
// without a case of its own gets the plain arrow.
void SXFaceToolCtrlr2::setCursorForPart(KMFCursorChanger* changer, int part) {
    if (!changer) return;
    switch (part) {
    case 0:
    case 5:
    case 10:
    case VXCoreViewOverlayPortrait::kBoxTopLeft:
    case VXCoreViewOverlayPortrait::kBoxBottomRight:
        changer->SetArrows135Cursor();
        break;
    case VXCoreViewOverlayPortrait::kBoxTop:
    case VXCoreViewOverlayPortrait::kBoxBottom:
    case 6:
    case 7:
    case 11:
    case 12:
        changer->SetArrows90Cursor();
        break;
    case VXCoreViewOverlayPortrait::kBoxTopRight:
    case VXCoreViewOverlayPortrait::kBoxBottomLeft:
        changer->SetArrows45Cursor();
        break;
    case VXCoreViewOverlayPortrait::kBoxInside:
        changer->SetHandPointingCursor();
        break;
    case VXCoreViewOverlayPortrait::kRightEye:
        changer->SetRightEyeCursor();
        break;
    case VXCoreViewOverlayPortrait::kLeftEye:
        changer->SetLeftEyeCursor();
        break;
    case VXCoreViewOverlayPortrait::kLeftMouth:
        changer->SetLeftMouthCursor();
        break;
    case VXCoreViewOverlayPortrait::kRightMouth:
        changer->SetRightMouthCursor();
        break;
    case VXCoreViewOverlayPortrait::kBoxLeft:
    case VXCoreViewOverlayPortrait::kBoxRight:
    case 8:
    case 9:
    case 13:
    case 14:
    case 15:
    case 16:
        changer->SetArrows0Cursor();
        break;
    default:
        changer->SetArrowCursor();
        break;
    }
}

QString SXFaceToolCtrlr2::hudMessage() const {
    if (mPart == kNone) return QString();
    // Part values are cast straight to the panel's states, here and in showHud, so the two enums
    // have to keep matching numbers.
    return TessolPortraitHUD::messageFor(TessolPortraitHUD::State(mPart));
}

void SXFaceToolCtrlr2::setOverlayBundle(VXCoreStackBundle* bundle) {
    if (bundle == mBundle) return;
    // Retained before the old bundle is released, so that letting go of the old one cannot take
    // the new one with it.
    if (bundle) bundle->AddRef();
    if (mBundle) mBundle->Release();
    mBundle = bundle;
    // A waiting click belongs to the previous face and must not be paired with a click on this
    // one. The part is kept.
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
    // A single click left from the previous part would otherwise become half of the next pair, say
    // an eye centre used as a mouth corner.
    mPending.clear();
    mDragging = false;
    showHud();
    repaint();
}

void SXFaceToolCtrlr2::endFaceEdit() {
    mPending.clear();
    mDragging = false;
    mPointDrag = -1;
    // Reset before setOverlayBundle, whose repaint then already shows no part being edited.
    mPart = kNone;
    if (mHud) mHud->hide();
    setOverlayBundle(nullptr);
}

void SXFaceToolCtrlr2::showHud() {
    if (!mHud || mPart == kNone) return;
    // Done even while the tool is out, so the panel has the right state when OrderIn shows it.
    mHud->setState(TessolPortraitHUD::State(mPart));
    if (!mActive) return; // shown when the tool comes in
    SXSettings* settings = SXSettings::sharedInstance();
    mHud->showAt(settings ? settings->portraitHUDPosition() : QPoint());
}

// Pushes the current placements into the layer. It runs for each paint and each partAt, so an undo
// or a change made elsewhere shows up without any notification.
void SXFaceToolCtrlr2::syncOverlay() const {
    if (!mOverlay) return;
    // Without a bundle the layer is told that nothing is edited, even if a part is still selected.
    const auto editing = VXCoreViewOverlayPortrait::Editing(mBundle ? int(mPart) : int(kNone));
    if (mOverlay->editing() != editing) mOverlay->setEditing(editing);
    mOverlay->setFace(faceBox());
    auto point = [&](const char* key, const char* enabled, QPointF* at) {
        VXCoreStackItem* item = filter(key);
        const std::vector<float> v = item ? item->paramFloats(key) : std::vector<float>();
        // The size test also covers a missing item: its vector is empty, so the function returns
        // before item is dereferenced.
        if (v.size() < 2 || !item->paramBool(enabled)) return false;
        *at = QPointF(v[0], v[1]);
        return true;
    };
    QPointF left, right, mouthLeft, mouthRight;
    const bool leftOn = point("EyeEnhancerLeftCenter", "EyeEnhancerLeftEnabled", &left);
    const bool rightOn = point("EyeEnhancerRightCenter", "EyeEnhancerRightEnabled", &right);
    // The mouth counts only when both corners can be read, whereas each eye is shown on its own.
    const bool mouthOn = point("MouthEnhancerLeft", "MouthEnhancerMouthEnabled", &mouthLeft) &&
                         point("MouthEnhancerRight", "MouthEnhancerMouthEnabled", &mouthRight);
    mOverlay->setEyes(left, leftOn, right, rightOn);
    mOverlay->setMouth(mouthLeft, mouthRight, mouthOn);
    mOverlay->setPending(mPending);
}

int SXFaceToolCtrlr2::partAt(const QPointF& point, double reach) const {
    if (!mOverlay) return VXCoreViewOverlayPortrait::kNone;
    // The hit test works on the layer's copy, so that copy is refreshed first.
    syncOverlay();
    return mOverlay->hitTest(point, reach);
}

void SXFaceToolCtrlr2::repaint() {
    syncOverlay();
    if (VXCoreViewController* controller = viewController())
        if (VXCoreView* view = controller->view()) view->update();
}

// A portrait bundle may keep different keys in different items, so look up by the key about to be
// used. With no bundle the cast yields null and the last line returns null too; callers have to
// check.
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
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    // The null rectangle returned means that there is no box.
    if (box.size() < 4 || !(box[2] > 0) || !(box[3] > 0)) return QRectF();
    return QRectF(box[0], box[1], box[2], box[3]);
}

// Lists the left one before the right one and eyes before mouth, leaving out what is unset or
// switched off. An index therefore does not identify a point: with only the right eye placed, it
// is at index 0.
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

// Records the bundle before and after write runs, so undo has both states. Nothing is written
// without a bundle and a stack. write is called before this returns, which is why callers can
// capture their locals by reference.
void SXFaceToolCtrlr2::change(const QString& text, const std::function<void()>& write) {
    VXCoreStackCtrlr* stack = stackCtrlr();
    if (!mBundle || !stack) return;
    auto* cmd = new VXCoreStackCmdBundleChange(stack, VXCoreStackGroupFromBundle(mBundle), mBundle);
    cmd->loadOrigInfoFromBundle();
    write();
    cmd->loadInfoFromBundle();
    // write has already made the change by the time the command is pushed.
    cmd->setApplied(true);
    cmd->setLabelText(text);
    stack->stackChanged(false);
    if (mUndoStack)
        mUndoStack->push(cmd);
    else
        delete cmd; // the change stays made
    // Emitted for moved boxes and dragged points as well as for new placements.
    emit faceFeaturesAdded();
    repaint();
}

// The first click only waits in mPending and is drawn; the second completes the pair and writes
// both points as one step. Does nothing in the face part.
void SXFaceToolCtrlr2::placePoint(const QPointF& point) {
    if ((mPart != kEyes && mPart != kMouth) || !mBundle) return;
    mPending << point;
    repaint();
    if (mPending.size() < 2) return;
    // From the photo's point of view: the left one is further left.
    QPointF a = mPending[0], b = mPending[1];
    // Clicks at x 620 and then 410 are swapped, so 410 goes to the left keys; equal x values keep
    // the click order.
    if (b.x() < a.x()) std::swap(a, b);
    // Emptied before change runs, so its repaint and the listeners of faceFeaturesAdded find no
    // click still waiting.
    mPending.clear();
    if (mPart == kEyes) {
        change(faceToolTr("Add Eyes"), [&] {
            // Both centres and both switches are written to the item found for the left centre,
            // which relies on the bundle keeping the pair together in one item.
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
    // Any drag direction works: from (300, 200) to (100, 80) gives a box at (100, 80), 200 wide
    // and 120 high.
    const QRectF box = QRectF(from, to).normalized();
    if (box.width() < 4 || box.height() < 4) return; // a click, not a box
    // A new face (its group does not hold it yet) is added with its box.
    if (VXCoreStackGroup* group = VXCoreStackGroupFromBundle(mBundle);
        !group || group->indexOfNode(mBundle) < 0) {
        // No filter is written and no undo step is made here; the receiver of the signal gets the
        // box and adds the face.
        emit faceAdded(VXRectF{float(box.x()), float(box.y()), float(box.width()), float(box.height())});
        return;
    }
    change(faceToolTr("Face Box"), [&] {
        filter("PortraitEnhancerFaceBounds")
            ->setParamFloats("PortraitEnhancerFaceBounds",
                             {float(box.x()), float(box.y()), float(box.width()), float(box.height())});
    });
}

// Maps two view points 8 apart to the photo and measures their distance there, so the handles feel
// equally large at any zoom. Where one view point spans 4 photo pixels, the reach is 32. Falls
// back to 8 photo pixels without a view or a usable magnification.
double SXFaceToolCtrlr2::handleReach() const {
    constexpr double kPoints = 8;
    VXCoreViewController* controller = viewController();
    if (!controller || !controller->view() || !(controller->effectiveMag() > 0.0f)) return kPoints;
    auto ri = [controller](const QPointF& local) {
        return controller->worldToRI(controller->localToWorld(controller->pointToPix(local)));
    };
    const QPointF a = ri(QPointF(0, 0)), b = ri(QPointF(kPoints, 0));
    // The full distance, not just the x difference, so the result also holds if the mapping turns
    // the photo.
    const double reach = std::hypot(b.x() - a.x(), b.y() - a.y());
    return std::isfinite(reach) && reach > 0 ? reach : kPoints;
}

// Finds the part again from the press point, so it can be called without a mouse drag before it. A
// press beside the box draws a new one through placeFaceBox, and so does a drag when there is no
// layer to ask.
void SXFaceToolCtrlr2::dragFaceBox(const QPointF& from, const QPointF& to, double reach) {
    if (mPart != kFace || !filter("PortraitEnhancerFaceBounds")) return;
    const QRectF box = faceBox();
    const int part = mOverlay ? partAt(from, reach < 0 ? handleReach() : reach)
                              : int(VXCoreViewOverlayPortrait::kBoxBeside);
    if (part == VXCoreViewOverlayPortrait::kBoxBeside) {
        placeFaceBox(from, to);
        return;
    }
    const QRectF moved = VXCoreViewOverlayPortrait::movedBox(box, part, from, to);
    // An unchanged box must not leave an empty undo step, and one under 4 pixels on a side is
    // refused, as in placeFaceBox.
    if (moved == box || moved.width() < 4 || moved.height() < 4) return;
    change(faceToolTr("Face Box"), [&] {
        filter("PortraitEnhancerFaceBounds")
            ->setParamFloats("PortraitEnhancerFaceBounds", {float(moved.x()), float(moved.y()),
                                                            float(moved.width()), float(moved.height())});
    });
}

QRectF SXFaceToolCtrlr2::shownFaceBox() const {
    return mOverlay ? mOverlay->shownFace() : faceBox();
}

namespace {

// The keys of the current part's pair: left, right and the switch of each.
struct PointKeys {
    const char* point[2];
    // Both entries of the mouth name the same switch, as its corners are only turned on together.
    const char* enabled[2];
};

// Null for the face part and for none, which callers use as the test for a part made of two
// points. The tables are static, so the pointer stays valid.
const PointKeys* pointKeys(int part) {
    static const PointKeys eyes{{"EyeEnhancerLeftCenter", "EyeEnhancerRightCenter"},
                                {"EyeEnhancerLeftEnabled", "EyeEnhancerRightEnabled"}};
    static const PointKeys mouth{{"MouthEnhancerLeft", "MouthEnhancerRight"},
                                 {"MouthEnhancerMouthEnabled", "MouthEnhancerMouthEnabled"}};
    return part == SXFaceToolCtrlr2::kEyes ? &eyes : part == SXFaceToolCtrlr2::kMouth ? &mouth : nullptr;
}

// Needs a non-null item. On false, out is left untouched, so the caller's default value stays.
bool readPoint(VXCoreStackItem* item, const PointKeys& keys, int i, QPointF* out) {
    const std::vector<float> v = item->paramFloats(keys.point[i]);
    if (v.size() < 2 || !item->paramBool(keys.enabled[i])) return false;
    *out = QPointF(v[0], v[1]);
    return true;
}

} // namespace

// Translates the layer's part code into the 0 or 1 that indexes PointKeys.
int SXFaceToolCtrlr2::placedPointAt(const QPointF& p, double reach) const {
    if (!mOverlay || !pointKeys(mPart) || !mBundle) return -1;
    switch (partAt(p, reach)) {
    case VXCoreViewOverlayPortrait::kLeftEye:
    case VXCoreViewOverlayPortrait::kLeftMouth:
        return 0;
    case VXCoreViewOverlayPortrait::kRightEye:
    case VXCoreViewOverlayPortrait::kRightMouth:
        return 1;
    default:
        return -1;
    }
}

void SXFaceToolCtrlr2::dragPlacedPoint(const QPointF& from, const QPointF& to, double reach) {
    const PointKeys* keys = pointKeys(mPart);
    VXCoreStackItem* item = keys ? filter(keys->point[0]) : nullptr;
    if (!keys || !item) return;
    const int index = placedPointAt(from, reach < 0 ? handleReach() : reach);
    // No placed point under the press: the release point counts as a click, which may only start a
    // new pair.
    if (index < 0) {
        placePoint(to);
        return;
    }
    if (to == from) return;
    QPointF pair[2];
    bool has[2];
    for (int i = 0; i < 2; ++i)
        has[i] = readPoint(item, *keys, i, &pair[i]);
    // Moves by the drag's length instead of jumping to the pointer, so a point taken 3 pixels off
    // its centre keeps that offset.
    pair[index] += to - from;
    // Still from the photo's point of view: the left one further left.
    if (has[0] && has[1] && pair[1].x() < pair[0].x()) std::swap(pair[0], pair[1]);
    const bool eyes = mPart == kEyes;
    change(eyes ? faceToolTr("Add Eye") : faceToolTr("Add Mouth"), [&] {
        // Both are written because a swap changes both, but a point that was not placed is skipped
        // so that it gets no made-up position.
        for (int i = 0; i < 2; ++i)
            if (has[i] || i == index)
                item->setParamFloats(keys->point[i], {float(pair[i].x()), float(pair[i].y())});
    });
}

QVector<QPointF> SXFaceToolCtrlr2::shownPoints() const {
    QVector<QPointF> points;
    if (!mOverlay) return points;
    const bool eyes = mPart == kEyes || mPart == kFace, mouth = mPart == kMouth || mPart == kFace;
    for (const int part :
         {int(VXCoreViewOverlayPortrait::kLeftEye), int(VXCoreViewOverlayPortrait::kRightEye),
          int(VXCoreViewOverlayPortrait::kLeftMouth), int(VXCoreViewOverlayPortrait::kRightMouth)}) {
        // Relies on the layer's numbering: both eye codes must lie at or below kLeftEye and both
        // mouth codes above it.
        const bool eye = part <= VXCoreViewOverlayPortrait::kLeftEye;
        QPointF at;
        if ((eye ? eyes : mouth) && mOverlay->shownPointOf(part, &at)) points << at;
    }
    return points;
}

// Takes a view point to photo pixels. False outside the photo or without a usable view, and out
// then keeps its value, which onMouse builds on.
bool SXFaceToolCtrlr2::photoPoint(const QPointF& local, QPointF* out) const {
    VXCoreViewController* controller = viewController();
    if (!controller || !controller->view() || !(controller->effectiveMag() > 0.0f)) return false;
    if (!controller->pointInPhotoRect(local)) return false;
    *out = controller->worldToRI(controller->localToWorld(controller->pointToPix(local)));
    return true;
}

// A drag only previews on the layer while the button is down; the filter is written once, at the
// release, so a whole drag is one undo step.
void SXFaceToolCtrlr2::onMouse(QMouseEvent* event) {
    if (!event || mPart == kNone) return;
    QPointF at;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (event->button() != Qt::LeftButton || !photoPoint(event->localPos(), &at)) return;
        const int part = partAt(at, handleReach());
        // In the face part every press on the photo starts a drag, since one beside the box draws
        // a new box. In the eye and mouth parts a press on an empty spot places a point at once.
        if (mPart == kFace || part != VXCoreViewOverlayPortrait::kNone) {
            // A box part or a placed point taken: it follows the pointer.
            mDragging = true;
            mDragFrom = mDragTo = at;
            mDragPart = part;
            // Stays -1 if the part taken is not a placed point; outside the face part the release
            // then writes nothing.
            mPointDrag = mPart == kFace ? -1 : placedPointAt(at, handleReach());
            if (mOverlay) mOverlay->drag(at, at, part);
        } else {
            placePoint(at);
        }
        break;
    }
    case QEvent::MouseMove:
        // Moves beyond the photo are ignored, so the drag rests at its last point inside.
        if (!photoPoint(event->localPos(), &at)) break;
        if (mDragging) {
            // Gets the new position and the previous one, so mDragTo may only be updated
            // afterwards.
            if (mOverlay) mOverlay->drag(at, mDragTo, mDragPart);
            mDragTo = at;
            repaint();
        } else if (mOverlay) {
            // Hovering: the cursor tells what a press would take.
            mHoverPart = partAt(at, handleReach());
            UpdateCursor();
        }
        break;
    case QEvent::MouseButtonRelease:
        // Also the end of a press that placed a point, which has nothing left to do.
        if (!mDragging) return;
        mDragging = false;
        if (photoPoint(event->localPos(), &at)) mDragTo = at;
        // Ends the preview before the write, so that the repaint in change draws the stored
        // placement.
        if (mOverlay) mOverlay->endDrag();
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
