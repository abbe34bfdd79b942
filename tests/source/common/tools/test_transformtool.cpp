// The transform tool over an offscreen view and a real two-layer document:
// drags on the frame and its grippers (Shift, Alt), keys, the bar's
// controls, Fill, one step per apply (none for no change, one for the layer
// left on a layer switch) and whole pixels after a move.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "SXCursorChanger.h"
#include "SXTransformOptionsBar2.h"
#include "SXTransformToolCtrlr2.h"
#include "StackTestSupport.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewTransformLayer.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"

namespace transformtest {

using stacktest::makeImage;

constexpr int kCanvasW = 400, kCanvasH = 300;

PCStackCtrlr* stackOf(int w, int h, uint16_t v) {
    VXImageOwner image(makeImage(w, h, 3, 0, [v](int32_t, int32_t, int32_t) { return v; }));
    auto* ctrlr = new PCStackCtrlr();
    VXCoreStackImageParams params;
    params.setBaseImage(image.get());
    ctrlr->loadImage(&params);
    ctrlr->configure();
    return ctrlr;
}

// A 400 x 300 canvas shown at 1.0 in a 400 x 300 view (view points are
// canvas pixels): a full background layer and a 200 x 100 layer at
// (100, 100), the target.
struct TransformRig {
    VXCoreView view;
    VXCoreViewController controller;
    SXCursorChanger changer{&view};
    PCStackDocCtrlrOwner doc{new PCStackDocCtrlr()};
    KMFUndoStack undo;
    SXTransformToolCtrlr2* tool = new SXTransformToolCtrlr2;
    int renders = 0;

    TransformRig() {
        view.resize(kCanvasW, kCanvasH);
        controller.setView(&view);
        QImage shown(kCanvasW, kCanvasH, QImage::Format_RGB32);
        shown.fill(Qt::gray);
        controller.setImage(shown);
        PCStackCtrlrOwner a(stackOf(kCanvasW, kCanvasH, 10000)), b(stackOf(200, 100, 50000));
        EXPECT_EQ(doc.get()->addLayer("back", a.get()), kVXNoErr);
        EXPECT_EQ(doc.get()->addLayer("top", b.get()), kVXNoErr);
        doc.get()->setCanvasRectAt100(VXRectF{0, 0, kCanvasW, kCanvasH});
        doc.get()->layerAtIndex(1)->setOrigin(100, 100);
        doc.get()->setTargetLayer(doc.get()->layerAtIndex(1));
        EXPECT_EQ(kVXNoErr, tool->Init(&changer, nullptr, &controller));
        tool->optionsBarWidget();
        tool->setUndoStack(&undo);
        tool->setChangedCallback([this] { ++renders; });
        tool->SetEnabled(true);
        tool->SetVisible(true);
        tool->setDocCtrlr(doc.get());
        tool->OrderIn();
    }
    ~TransformRig() {
        tool->setDocCtrlr(nullptr);
        tool->Release();
    }
    VXCoreStackLayer* top() const { return doc.get()->layerAtIndex(1); }
    void mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, at, at, at, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
        tool->onMouse(&e);
    }
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, from, mods);
        mouse(QEvent::MouseMove, (from + to) / 2, mods);
        mouse(QEvent::MouseMove, to, mods);
        mouse(QEvent::MouseButtonRelease, to, mods);
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, mods);
        tool->onKey(&e);
    }
    QPolygonF frame() const { return tool->transformLayer()->frameCorners(); }
};

} // namespace transformtest

using namespace transformtest;

// The frame's grippers and inside: a drag moves (whole pixels once
// released), a corner scales against the opposite one (with Shift in
// proportion, with Alt about the centre), an edge scales one side, outside
// turns (Shift in 15 degree steps).
TEST(TransformTool, DragsOnTheFrameMoveScaleAndTurnTheLayer) {
    {
        TransformRig r;
        EXPECT_EQ(r.frame(), QPolygonF({{100, 100}, {300, 100}, {300, 200}, {100, 200}}));
        r.drag({150, 150}, {170.4, 139.6});
        const VXLayerTransform& t = r.tool->current();
        EXPECT_EQ(t.dx, 20);
        EXPECT_EQ(t.dy, -10);
        EXPECT_EQ(r.top()->layerTransform(), t); // shown at the release
        EXPECT_EQ(r.undo.count(), 0);            // no step before Apply
    }
    struct Case {
        const char* name;
        QPointF from, to;
        Qt::KeyboardModifiers mods;
        std::array<QPointF, 4> frame;
    } cases[] = {
        {"corner",
         {300, 200},
         {400, 250},
         Qt::NoModifier,
         {{QPointF{100, 100}, QPointF{400, 100}, QPointF{400, 250}, QPointF{100, 250}}}},
        {"corner shift",
         {300, 200},
         {400, 210},
         Qt::ShiftModifier,
         {{QPointF{100, 100}, QPointF{400, 100}, QPointF{400, 250}, QPointF{100, 250}}}},
        {"corner alt",
         {300, 200},
         {350, 225},
         Qt::AltModifier,
         {{QPointF{50, 75}, QPointF{350, 75}, QPointF{350, 225}, QPointF{50, 225}}}},
        {"edge",
         {200, 100},
         {200, 50},
         Qt::NoModifier,
         {{QPointF{100, 50}, QPointF{300, 50}, QPointF{300, 200}, QPointF{100, 200}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransformRig r;
        r.drag(c.from, c.to, c.mods);
        const QPolygonF f = r.frame();
        ASSERT_EQ(f.size(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(f[i].x(), c.frame[i].x(), 0.51) << i;
            EXPECT_NEAR(f[i].y(), c.frame[i].y(), 0.51) << i;
        }
    }
    for (const bool shift : {false, true}) {
        TransformRig r;
        // From right of the centre (200, 150) to below it: a quarter turn
        // clockwise; 80 degrees snaps to 75 with Shift.
        const double a = 80 * M_PI / 180;
        const QPointF to =
            shift ? QPointF(200 + 150 * std::cos(a), 150 + 150 * std::sin(a)) : QPointF(200, 300);
        r.drag({350, 150}, to, shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_NEAR(r.tool->current().rotation, shift ? 75 : 90, 1e-6);
    }
}

// Apply pushes one step for all that was done; nothing changed pushes none;
// Escape goes back to the start; undo and redo bring the layer, frame and
// bar back in step.
TEST(TransformTool, ApplyIsOneStepAndCancelOrNoChangePushesNone) {
    TransformRig r;
    EXPECT_FALSE(r.tool->apply());
    r.key(Qt::Key_Right);
    r.key(Qt::Key_Down, Qt::ShiftModifier);
    r.tool->setRotation(30);
    r.tool->flipHorizontal();
    EXPECT_EQ(r.undo.count(), 0);
    r.key(Qt::Key_Return);
    ASSERT_EQ(r.undo.count(), 1);
    EXPECT_EQ(r.undo.text(0), QStringLiteral("Transform Layer"));
    VXLayerTransform done = r.top()->layerTransform();
    EXPECT_EQ(done.dx, 1);
    EXPECT_EQ(done.dy, 10);
    EXPECT_EQ(done.rotation, 30);
    EXPECT_TRUE(done.flipH);
    EXPECT_FALSE(r.tool->apply()); // nothing new
    r.undo.undo();
    EXPECT_TRUE(r.top()->layerTransform().isIdentity());
    EXPECT_TRUE(r.tool->current().isIdentity());
    EXPECT_EQ(r.tool->transformBar()->rotationSlider()->value(), 0);
    EXPECT_EQ(r.frame(), QPolygonF({{100, 100}, {300, 100}, {300, 200}, {100, 200}}));
    r.undo.redo();
    EXPECT_EQ(r.top()->layerTransform(), done);
    EXPECT_EQ(r.tool->transformBar()->rotationSlider()->value(), 30);

    r.tool->setScalePercent(50);
    r.key(Qt::Key_Escape);
    EXPECT_EQ(r.top()->layerTransform(), done);
    EXPECT_EQ(r.undo.count(), 1);
    EXPECT_GT(r.renders, 0);
}

// The document's crop undone and redone from the module's stack while the
// tool is current: the frame follows the layer where the crop shows it (the
// view is the cropped canvas), its size (the bar's) stays the layer's.
TEST(TransformTool, TheFrameFollowsTheLayerWhenAnotherStepCropsTheDocument) {
    TransformRig r;
    VXCoreStackDocCtrlr* doc = r.doc.get();
    VXCoreStackCtrlr* cropStack = doc->cropStackCtrlr();
    ASSERT_EQ(cropStack, doc->layerAtIndex(0)->imageStackCtrlr()) << "the layer on the canvas holds the crop";
    VXCoreStackBundleCrop* crop = nullptr;
    ASSERT_EQ(kVXNoErr, cropStack->makeCropBundle(&crop));
    ASSERT_NE(crop, nullptr);
    struct CropStep : QUndoCommand {
        VXCoreStackDocCtrlr* doc;
        VXCoreStackCtrlr* stack;
        VXCoreStackBundleCrop* bundle;
        VXCoreStackCropState before, after;
        void undo() override { set(before); }
        void redo() override { set(after); }
        void set(const VXCoreStackCropState& state) {
            bundle->setCropState(state);
            doc->cropDidChange(stack);
        }
    };
    auto* step = new CropStep;
    step->doc = doc;
    step->stack = cropStack;
    step->bundle = crop;
    step->before = crop->cropState();
    step->after = VXCoreStackCropState{true, 0, VXRectF{50, 50, 300, 200}};
    r.undo.push(step);
    r.undo.undo();
    r.undo.redo();
    EXPECT_EQ(r.frame(), QPolygonF({{50, 50}, {250, 50}, {250, 150}, {50, 150}}));
    EXPECT_EQ(r.tool->transformBar()->widthBox()->value(), 200);
    r.undo.undo();
    EXPECT_EQ(r.frame(), QPolygonF({{100, 100}, {300, 100}, {300, 200}, {100, 200}}));
    EXPECT_EQ(r.tool->transformBar()->widthBox()->value(), 200);
    // Nothing was moved: no transform step of the tool's own.
    EXPECT_FALSE(r.tool->apply());
    EXPECT_EQ(r.undo.count(), 1);
}

// The bar: scale and rotation sliders, width and height (below a pixel is
// refused), flips, Fill, Cancel and Apply.
TEST(TransformTool, TheBarsControlsActOnTheLayer) {
    TransformRig r;
    SXTransformOptionsBar2* bar = r.tool->transformBar();
    EXPECT_EQ(bar->scaleSlider()->labelText(), QStringLiteral("Scale"));
    EXPECT_EQ(bar->rotationSlider()->labelText(), QStringLiteral("Rotation"));
    EXPECT_EQ(bar->cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(bar->applyButton()->text(), QStringLiteral("Apply"));
    EXPECT_FALSE(bar->applyButton()->isEnabled());
    bar->scaleSlider()->setValue(150);
    EXPECT_DOUBLE_EQ(r.tool->current().scaleX, 1.5);
    EXPECT_EQ(bar->widthBox()->value(), 300);
    bar->rotationSlider()->setValue(-45);
    EXPECT_DOUBLE_EQ(r.tool->current().rotation, -45);
    bar->widthBox()->setValue(100);
    EXPECT_DOUBLE_EQ(r.tool->current().scaleX, 0.5);
    EXPECT_FALSE(r.tool->setSize(0, 50));
    EXPECT_FALSE(r.tool->setSize(0.5, 50));
    EXPECT_DOUBLE_EQ(r.tool->current().scaleX, 0.5);
    bar->flipVerticalButton()->click();
    EXPECT_TRUE(r.tool->current().flipV);
    bar->flipHorizontalButton()->click();
    EXPECT_TRUE(r.tool->current().flipH);
    EXPECT_TRUE(bar->applyButton()->isEnabled());
    bar->cancelButton()->click();
    EXPECT_TRUE(r.top()->layerTransform().isIdentity());

    // Fill: the turned layer covers every corner of the canvas.
    r.tool->setRotation(10);
    bar->fillButton()->click();
    const QPolygonF f = r.frame();
    for (const QPointF& corner :
         {QPointF(0, 0), QPointF(kCanvasW, 0), QPointF(kCanvasW, kCanvasH), QPointF(0, kCanvasH)}) {
        const QPointF inward = corner + (QPointF(kCanvasW / 2.0, kCanvasH / 2.0) - corner) * 1e-3;
        EXPECT_TRUE(f.containsPoint(inward, Qt::OddEvenFill)) << corner.x() << "," << corner.y();
    }
    bar->applyButton()->click();
    EXPECT_EQ(r.undo.count(), 1);
}

// A change of target layer keeps what was done to the layer left (one step)
// and starts over on the new one; leaving the tool applies too.
TEST(TransformTool, ALayerSwitchAppliesForTheLayerLeft) {
    TransformRig r;
    r.tool->moveBy(5, 0);
    r.doc.get()->setTargetLayer(r.doc.get()->layerAtIndex(0));
    r.tool->setDocCtrlr(r.doc.get());
    ASSERT_EQ(r.undo.count(), 1);
    EXPECT_EQ(r.top()->layerTransform().dx, 5);
    EXPECT_EQ(r.tool->currentLayer(), r.doc.get()->layerAtIndex(0));
    EXPECT_FALSE(r.tool->hasPendingChange());
    // The same document again changes nothing.
    r.tool->setDocCtrlr(r.doc.get());
    EXPECT_EQ(r.undo.count(), 1);
    r.tool->moveBy(0, 3);
    r.tool->OrderOut();
    EXPECT_EQ(r.undo.count(), 2);
    EXPECT_EQ(r.doc.get()->layerAtIndex(0)->layerTransform().dy, 3);
}

// The bar's quarter turns (270 shows as -90, a full turn is back to 0) and
// its sliders while dragged: the layer follows the handle before the
// release, and a whole drag with the turns is one step at Apply.
TEST(TransformTool, TheBarTurnsByQuartersAndItsSlidersActWhileDragged) {
    TransformRig r;
    SXTransformOptionsBar2* bar = r.tool->transformBar();
    ASSERT_NE(bar->rotateClockwiseButton(), nullptr);
    ASSERT_NE(bar->rotateCounterClockwiseButton(), nullptr);
    struct Turn {
        TessolButton* button;
        double rotation;
    };
    const Turn turns[] = {
        {bar->rotateClockwiseButton(), 90},         {bar->rotateClockwiseButton(), 180},
        {bar->rotateClockwiseButton(), -90},        {bar->rotateClockwiseButton(), 0},
        {bar->rotateCounterClockwiseButton(), -90}, {bar->rotateCounterClockwiseButton(), 180}};
    for (const Turn& t : turns) {
        t.button->click();
        EXPECT_DOUBLE_EQ(r.tool->current().rotation, t.rotation);
        EXPECT_EQ(bar->rotationSlider()->value(), int(t.rotation));
    }
    bar->rotateClockwiseButton()->click(); // -90
    // A quarter turn shows the layer's frame transposed about its centre.
    const QRectF turned = r.frame().boundingRect();
    EXPECT_NEAR(turned.width(), 100, 0.01);
    EXPECT_NEAR(turned.height(), 200, 0.01);
    EXPECT_NEAR(turned.center().x(), 200, 0.01);
    EXPECT_NEAR(turned.center().y(), 150, 0.01);
    EXPECT_EQ(r.undo.count(), 0);

    // The rotation slider dragged: the layer turns before the release.
    TessolHSliderBase* track = bar->rotationSlider()->slider();
    track->resize(362 + 20, 20); // a degree a pixel or so
    auto send = [&](QEvent::Type type, int x) {
        QMouseEvent e(type, QPointF(x, 10), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(track, &e);
    };
    const int rendersBefore = r.renders;
    send(QEvent::MouseButtonPress, track->width() / 2);
    send(QEvent::MouseMove, track->width() * 3 / 4);
    const double during = r.tool->current().rotation;
    EXPECT_GT(during, 45);
    EXPECT_LT(during, 135);
    EXPECT_DOUBLE_EQ(r.top()->layerTransform().rotation, during);
    EXPECT_GT(r.renders, rendersBefore);
    send(QEvent::MouseButtonRelease, track->width() * 3 / 4);
    EXPECT_DOUBLE_EQ(r.tool->current().rotation, during);

    // The scale slider too.
    TessolHSliderBase* scale = bar->scaleSlider()->slider();
    scale->resize(999 + 10, 20); // a percent a pixel
    const int at100 = 5 + 99;    // value 100 of 1 ... 1000 (the handle is 5 pixels in)
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at100, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(scale, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(at100 + 100, 10), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(scale, &move);
    EXPECT_NEAR(r.tool->current().scaleX, 2.0, 0.011);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at100 + 100, 10), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(scale, &release);

    EXPECT_EQ(r.undo.count(), 0);
    bar->applyButton()->click();
    ASSERT_EQ(r.undo.count(), 1);
    EXPECT_DOUBLE_EQ(r.top()->layerTransform().rotation, during);
    r.undo.undo();
    EXPECT_TRUE(r.top()->layerTransform().isIdentity());
}
