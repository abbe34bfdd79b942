// The retouching brushes over an offscreen view and a one-layer document:
// the clone brush's Alt-picked source, its warning without one, one offset
// shared by the strokes of an activation, and one undo step per stroke;
// the source shown under the brush.
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include "SXCursorChanger.h"
#include "SXRetouchToolCtrlr2.h"
#include "StackTestSupport.h"
#include "sxhostconfig.h"
#include "vx/framework/PCStackCmdBundleInsertRetouch.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewOverlayRoundBrush.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace retouchtest {

constexpr int kViewW = 200, kViewH = 150;

uint16_t texture(int32_t x, int32_t y, int32_t p) {
    return uint16_t(1000 + 250 * x + 90 * y + 4000 * p);
}

struct RetouchRig {
    VXCoreView view;
    VXCoreViewController controller;
    SXCursorChanger changer{&view};
    PCStackDocCtrlrOwner doc{new PCStackDocCtrlr()};
    PCStackCtrlr* stack = nullptr;
    KMFUndoStack undo;
    SXRetouchToolCtrlrClone2* tool = new SXRetouchToolCtrlrClone2;
    int renders = 0;

    RetouchRig() {
        view.resize(kViewW, kViewH);
        controller.setView(&view);
        QImage shown(kViewW, kViewH, QImage::Format_RGB32);
        shown.fill(Qt::gray);
        controller.setImage(shown);
        VXImageOwner image(stacktest::makeImage(kViewW, kViewH, 3, 0, texture));
        PCStackCtrlrOwner made(new PCStackCtrlr());
        VXCoreStackImageParams params;
        params.setBaseImage(image.get());
        made.get()->loadImage(&params);
        made.get()->configure();
        stack = made.get();
        EXPECT_EQ(doc.get()->addLayer("only", stack), kVXNoErr);
        doc.get()->setCanvasRectAt100(VXRectF{0, 0, kViewW, kViewH});
        doc.get()->setTargetLayer(doc.get()->layerAtIndex(0));
        EXPECT_EQ(kVXNoErr, tool->Init(&changer, nullptr, &controller));
        tool->setDocCtrlr(doc.get());
        tool->setStackCtrlr(stack);
        tool->setUndoStack(&undo);
        tool->setChangedCallback([this] { ++renders; });
        tool->setSize(20);
        tool->setFeather(0);
        tool->SetEnabled(true);
        tool->SetVisible(true);
        tool->OrderIn();
    }
    ~RetouchRig() {
        tool->setDocCtrlr(nullptr);
        tool->setStackCtrlr(nullptr);
        tool->Release();
    }
    void stroke(QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent press(QEvent::MouseButtonPress, from, from, from, Qt::LeftButton, Qt::LeftButton, mods);
        tool->layer()->mouseEvent(&press);
        QMouseEvent move(QEvent::MouseMove, to, to, to, Qt::NoButton, Qt::LeftButton, mods);
        tool->layer()->mouseEvent(&move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, to, to, Qt::LeftButton, Qt::NoButton, mods);
        tool->layer()->mouseEvent(&release);
    }
    // The pixels every render starts from, the strokes worked in.
    uint16_t at(int x, int y, int p = 0) const {
        VXImageOwner pixels;
        EXPECT_EQ(stack->createRenderPixels(pixels.out()), kVXNoErr);
        return stacktest::sampleAt(pixels.get(), x, y, p);
    }
    int strokes() const { return stack->retouchGroup() ? stack->retouchGroup()->bundleCount() : 0; }
};

} // namespace retouchtest

using namespace retouchtest;

TEST(RetouchTools, ACloneWithoutASourceWarnsAndTheStrokesOfAnActivationShareOneOffset) {
    QStringList asked, titles;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        asked << r.text;
        titles << r.title;
        return int(QMessageBox::Ok);
    });
    {
        RetouchRig r;
        // No source yet: a warning, nothing painted, no step.
        r.stroke({100, 75}, {110, 75});
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0], SXRetouchToolCtrlrClone2::missingAnchorText());
        // Titled with the product's name, as its windows are.
        EXPECT_FALSE(SXHostConfig::sharedInstance()->displayName().isEmpty());
        EXPECT_EQ(titles[0], SXHostConfig::sharedInstance()->displayName());
        EXPECT_EQ(r.undo.count(), 0);
        EXPECT_FALSE(r.tool->hasAnchor());

        // Alt-click picks (0, 0), a real pixel: the anchor is set, no offset
        // yet, and nothing painted.
        r.stroke({0.5, 0.5}, {0.5, 0.5}, Qt::AltModifier);
        EXPECT_TRUE(r.tool->hasAnchor());
        EXPECT_FALSE(r.tool->hasOffset());
        EXPECT_EQ(r.undo.count(), 0);
        EXPECT_TRUE(r.tool->roundBrush()->sourceMarkerShown());

        // The first stroke fixes the offset (anchor minus its start); the
        // next stroke copies from the same offset, each one step.
        r.stroke({60.5, 40.5}, {62.5, 40.5});
        EXPECT_TRUE(r.tool->hasOffset());
        EXPECT_EQ(r.tool->offset(), QPointF(-60, -40));
        EXPECT_EQ(r.at(61, 40), texture(1, 0, 0));
        r.stroke({150.5, 100.5}, {150.5, 100.5});
        EXPECT_EQ(r.at(150, 100), texture(90, 60, 0));
        ASSERT_EQ(r.undo.count(), 2);
        EXPECT_EQ(r.undo.text(0), QStringLiteral("Clone Stroke"));
        EXPECT_GE(r.renders, 2);
        // Kept as settings: two clone bundles, the photo's pixels untouched.
        EXPECT_EQ(r.strokes(), 2);
        EXPECT_EQ(stacktest::sampleAt(r.stack->chromaPixels(), 150, 100, 0), texture(150, 100, 0));
        // Each step is the stroke's bundle going in: its first redo (the
        // push) left the stroke as the brush made it, once.
        auto* step = dynamic_cast<const PCStackCmdBundleInsertRetouch*>(r.undo.command(1));
        ASSERT_NE(step, nullptr);
        EXPECT_FALSE(step->firstRedo());
        r.undo.undo();
        EXPECT_EQ(r.strokes(), 1);
        EXPECT_EQ(r.at(150, 100), texture(150, 100, 0));
        EXPECT_EQ(r.at(61, 40), texture(1, 0, 0));
        // Redo puts it back; undo and redo again give the same pixels.
        r.undo.redo();
        EXPECT_EQ(r.strokes(), 2);
        EXPECT_EQ(r.at(150, 100), texture(90, 60, 0));
        r.undo.undo();
        r.undo.redo();
        EXPECT_EQ(r.strokes(), 2);
        EXPECT_EQ(r.at(150, 100), texture(90, 60, 0));
        r.undo.undo();
        EXPECT_EQ(r.strokes(), 1);
        // A new activation keeps the source and its offset.
        r.tool->OrderOut();
        r.tool->OrderIn();
        EXPECT_TRUE(r.tool->hasAnchor());
        EXPECT_TRUE(r.tool->hasOffset());
        EXPECT_EQ(r.tool->offset(), QPointF(-60, -40));
    }
    TessolDialogSeam::setResponder({});
}

// A new Alt-click in the same activation picks a new source and lets go of
// the offset the strokes before it shared: the next stroke fixes a new one
// from its own start, and the strokes after it keep that one, also after
// the tool is left and taken again. The strokes before keep theirs.
TEST(RetouchTools, ANewAltClickTakesANewSourceAndTheNextStrokeANewOffset) {
    RetouchRig r;
    auto offsetOf = [&](int i) { // stroke i, oldest first
        auto* clone = dynamic_cast<VXCoreStackBundleRetouchClone*>(
            r.stack->retouchGroup()->bundleAtIndex(r.strokes() - 1 - i));
        return clone ? clone->offset() : QPointF(1e9, 1e9);
    };
    r.stroke({10.5, 10.5}, {10.5, 10.5}, Qt::AltModifier);
    r.stroke({60.5, 40.5}, {62.5, 40.5});
    ASSERT_EQ(r.strokes(), 1);
    EXPECT_EQ(r.tool->offset(), QPointF(-50, -30));
    EXPECT_EQ(r.at(61, 40), texture(11, 10, 0));

    r.stroke({150.5, 20.5}, {150.5, 20.5}, Qt::AltModifier);
    EXPECT_EQ(r.strokes(), 1) << "an Alt-click paints nothing";
    EXPECT_EQ(r.tool->anchor(), QPointF(150.5, 20.5));
    EXPECT_FALSE(r.tool->hasOffset()) << "the old offset is let go";
    EXPECT_TRUE(r.tool->roundBrush()->sourceMarkerShown());
    r.stroke({100.5, 100.5}, {102.5, 100.5});
    ASSERT_EQ(r.strokes(), 2);
    EXPECT_EQ(r.tool->offset(), QPointF(50, -80));
    EXPECT_EQ(offsetOf(1), QPointF(50, -80));
    EXPECT_EQ(r.at(101, 100), texture(151, 20, 0)) << "copied from the new source";
    EXPECT_EQ(offsetOf(0), QPointF(-50, -30)) << "the first stroke keeps its own";
    EXPECT_EQ(r.at(61, 40), texture(11, 10, 0));

    r.stroke({30.5, 120.5}, {31.5, 120.5});
    ASSERT_EQ(r.strokes(), 3);
    EXPECT_EQ(offsetOf(2), QPointF(50, -80));
    EXPECT_EQ(r.at(31, 120), texture(81, 40, 0));
    r.tool->OrderOut();
    r.tool->OrderIn();
    r.stroke({20.5, 130.5}, {20.5, 130.5});
    ASSERT_EQ(r.strokes(), 4);
    EXPECT_EQ(offsetOf(3), QPointF(50, -80));
    EXPECT_EQ(r.undo.count(), 4);
}

// After an Alt-click the brush shows, at the pointer, the photo as the view
// shows it at the source, at the brush's opacity: what a stroke there would
// paint. Without a source nothing is shown in the brush.
TEST(RetouchTools, TheCloneBrushShowsItsSourceUnderThePointer) {
    RetouchRig r;
    // The shown photo: dark on the left, light on the right.
    QImage shown(kViewW, kViewH, QImage::Format_RGB32);
    for (int y = 0; y < kViewH; ++y)
        for (int x = 0; x < kViewW; ++x)
            shown.setPixel(x, y, x < kViewW / 2 ? qRgb(20, 20, 20) : qRgb(240, 240, 240));
    r.controller.setImage(shown);
    VXCoreViewOverlayRoundBrush* brush = r.tool->roundBrush();
    ASSERT_NE(brush, nullptr);
    auto paintedAt = [&](QPointF pointer) {
        QMouseEvent move(QEvent::MouseMove, pointer, pointer, pointer, Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        r.tool->layer()->mouseEvent(&move);
        QImage canvas(kViewW, kViewH, QImage::Format_RGB32);
        canvas.fill(qRgb(20, 20, 20));
        QPainter painter(&canvas);
        brush->paintOverlay(painter, r.controller);
        painter.end();
        return qGray(canvas.pixel(pointer.toPoint()));
    };
    EXPECT_EQ(brush->clonePreviewOpacity(), 0.0f);
    EXPECT_LT(paintedAt({50.5, 75.5}), 60) << "no source, nothing in the brush";
    r.stroke({150.5, 75.5}, {150.5, 75.5}, Qt::AltModifier);
    ASSERT_TRUE(r.tool->hasAnchor());
    EXPECT_FLOAT_EQ(brush->clonePreviewOpacity(), 1.0f);
    EXPECT_GT(paintedAt({50.5, 75.5}), 200) << "the light source shows over the dark side";
    r.tool->setOpacity(50);
    EXPECT_NEAR(paintedAt({50.5, 75.5}), 130, 20) << "at the brush's opacity";
}
