// The line-mask tool over an offscreen view and a real edit stack: outlines
// drawn, closed and filled inside or outside, line masks selected and
// reshaped by their corners and curve handles, Shift-insert, the context
// menu, Delete and Escape, each finished change of the mask one step; the
// render covers only what the outline says.
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "SXCursorChanger.h"
#include "SXLineMaskToolCtrlr.h"
#include "PCUndoCmdLineMask.h"
#include "StackTestSupport.h"
#include "vx/framework/VXCoreStackMaskLine.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

using stacktest::kTestGrain;
using stacktest::makeImage;
using stacktest::makeStack;

constexpr int kLineW = 400, kLineH = 300;
constexpr uint16_t kFlat = 30000;

// A flat 400 x 300 photo shown at 100 % in a 400 x 300 view (view points
// are image pixels); its grain bundle is the target.
struct LineToolRig {
    VXCoreView view;
    VXCoreViewController controller;
    SXCursorChanger changer{&view};
    VXCoreStackCtrlr* stack = nullptr;
    VXCoreStackBundle* bundle = nullptr;
    KMFUndoStack undo;
    SXLineMaskToolCtrlr* tool = new SXLineMaskToolCtrlr;

    explicit LineToolRig(bool target = true) {
        view.resize(kLineW, kLineH);
        controller.setView(&view);
        QImage shown(kLineW, kLineH, QImage::Format_RGB32);
        shown.fill(QColor(120, 120, 120));
        controller.setImage(shown);
        VXImageRef pixels = makeImage(kLineW, kLineH, 3, 0, [](int32_t, int32_t, int32_t) { return kFlat; });
        stack = makeStack(pixels, {kTestGrain});
        VXImageRelease(pixels);
        bundle = stack->groupAtIndex(0)->bundleAtIndex(0);
        if (target) stack->setTargetBundle(bundle);
        EXPECT_EQ(kVXNoErr, tool->Init(&changer, nullptr, &controller));
        tool->setStackCtrlr(stack);
        tool->setUndoStack(&undo);
        tool->SetEnabled(true);
        tool->SetVisible(true);
        tool->OrderIn();
    }
    ~LineToolRig() {
        tool->OrderOut();
        tool->setStackCtrlr(nullptr);
        tool->Release();
        stack->Release();
    }
    void mouse(QEvent::Type type, QPointF p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(
            type, p, p, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton), mods);
        tool->layer()->mouseEvent(&e);
    }
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        mouse(QEvent::MouseMove, from, mods);
        mouse(QEvent::MouseButtonPress, from, mods);
        if (from != to) {
            mouse(QEvent::MouseMove, (from + to) / 2, mods);
            mouse(QEvent::MouseMove, to, mods);
        }
        mouse(QEvent::MouseButtonRelease, to, mods);
        mouse(QEvent::MouseMove, to, mods);
    }
    void click(QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) { drag(at, at, mods); }
    void key(int k, QEvent::Type type = QEvent::KeyRelease) {
        QKeyEvent e(type, k, Qt::NoModifier);
        tool->layer()->keyEvent(&e);
    }
    // The square 100 ... 200 across and down, closed.
    void drawSquare() {
        for (QPointF p : {QPointF(100, 100), QPointF(200, 100), QPointF(200, 200), QPointF(100, 200)})
            click(p);
        click({100, 100});
    }
    VXCoreStackMaskBundleLine* line(int i) const { return stack->lineMaskAtIndex(i); }
    std::vector<uint16_t> render() {
        VXCoreStackCreateImageParams params(1.0f, "test");
        VXCoreImage* out = nullptr;
        EXPECT_EQ(kVXNoErr, stack->createImage(params, &out));
        VXCoreImageOwner owner(out);
        return out ? stacktest::samples(out->vxImage()) : std::vector<uint16_t>();
    }
    // Pixels whose samples differ from the flat photo, inside and outside
    // the square (2 pixels off its edge each way).
    std::pair<int, int> changedInsideOutside() {
        const std::vector<uint16_t> px = render();
        int in = 0, out = 0;
        for (int y = 0; y < kLineH; ++y)
            for (int x = 0; x < kLineW; ++x) {
                const size_t i = (size_t(y) * kLineW + x) * 3;
                const bool changed = px[i] != kFlat || px[i + 1] != kFlat || px[i + 2] != kFlat;
                const bool inside = x >= 102 && x < 198 && y >= 102 && y < 198;
                const bool outside = x < 98 || x >= 202 || y < 98 || y >= 202;
                if (inside && changed) ++in;
                if (outside && changed) ++out;
            }
        return {in, out};
    }
};

} // namespace

TEST(LineMaskTool, AnOutlineDrawnAndClosedFillsItsInsideOrOutsideAsOneStep) {
    struct Case {
        QPointF fillAt;
        uint mode;
        bool invert;
        bool coveredInside, coveredOutside;
    };
    const Case cases[] = {
        {{150, 150}, SXLineMaskToolCtrlr::kPaintInCode, false, true, false},
        {{300, 250}, SXLineMaskToolCtrlr::kPaintInCode, true, false, true},
        // Paint out takes the square away from a mask that covered all.
        {{150, 150}, SXLineMaskToolCtrlr::kPaintOutCode, false, false, true},
    };
    for (const Case& c : cases) {
        LineToolRig rig;
        rig.tool->setBrushMode(c.mode);
        // Without a mask the grain covers the whole photo.
        const std::vector<uint16_t> unmasked = rig.render();
        rig.drawSquare();
        EXPECT_EQ(SXLineMaskToolCtrlr::kClosed, rig.tool->state());
        EXPECT_EQ(4, rig.tool->outline().count());
        // Drawing the outline changes no mask: no step yet.
        EXPECT_EQ(0, rig.undo.count());
        rig.click(c.fillAt);
        ASSERT_EQ(1, rig.stack->lineMaskCount());
        EXPECT_EQ(c.invert, rig.line(0)->invert());
        EXPECT_EQ(SXLineMaskToolCtrlr::kEditing, rig.tool->state());
        EXPECT_EQ(rig.line(0), rig.tool->selectedLineMask());
        EXPECT_FALSE(rig.tool->outline().hasPoints());
        EXPECT_EQ(1, rig.undo.count());
        EXPECT_EQ(QStringLiteral("Line Mask"), rig.undo.undoText());
        const auto [in, out] = rig.changedInsideOutside();
        EXPECT_EQ(c.coveredInside, in > 96 * 96 / 2) << in;
        EXPECT_EQ(c.coveredOutside, out > 1000) << out;
        if (!c.coveredInside) EXPECT_EQ(0, in);
        if (!c.coveredOutside) EXPECT_EQ(0, out);
        const std::vector<uint16_t> masked = rig.render();
        EXPECT_NE(dynamic_cast<const PCUndoCmdLineMaskAddBundle*>(rig.undo.command(0)), nullptr);
        // The undo takes the whole line mask away and the selection with it,
        // and gives the closed outline back to be filled again.
        rig.undo.undo();
        EXPECT_EQ(0, rig.stack->lineMaskCount());
        rig.mouse(QEvent::MouseMove, {10, 10});
        EXPECT_EQ(nullptr, rig.tool->selectedLineMask());
        EXPECT_EQ(unmasked, rig.render());
        EXPECT_EQ(SXLineMaskToolCtrlr::kClosed, rig.tool->state());
        EXPECT_EQ(4, rig.tool->outline().count());
        // Redo: the line mask again, the outline gone.
        rig.undo.redo();
        EXPECT_EQ(1, rig.stack->lineMaskCount());
        EXPECT_FALSE(rig.tool->outline().hasPoints());
        EXPECT_EQ(SXLineMaskToolCtrlr::kIdle, rig.tool->state());
        EXPECT_EQ(masked, rig.render());
        EXPECT_EQ(1, rig.undo.count());
    }
}

TEST(LineMaskTool, TheStartCornerClosesOnlyAnOutlineWithAnInsideAndEscapeDropsADrawing) {
    LineToolRig rig;
    rig.click({100, 100});
    rig.click({200, 100});
    // Two corners: a click on the start adds nothing and does not close.
    rig.click({100, 100});
    EXPECT_EQ(SXLineMaskToolCtrlr::kDrawing, rig.tool->state());
    EXPECT_EQ(2, rig.tool->outline().count());
    rig.click({150, 200});
    rig.key(Qt::Key_Return);
    EXPECT_EQ(SXLineMaskToolCtrlr::kClosed, rig.tool->state());
    rig.key(Qt::Key_Escape);
    EXPECT_EQ(SXLineMaskToolCtrlr::kIdle, rig.tool->state());
    EXPECT_FALSE(rig.tool->outline().hasPoints());
    // A corner dragged while drawing moves and adds nothing.
    rig.click({100, 100});
    rig.click({200, 100});
    rig.drag({200, 100}, {220, 90});
    EXPECT_EQ(2, rig.tool->outline().count());
    EXPECT_EQ(QPointF(220, 90), rig.tool->outline().points()[1]);
    EXPECT_EQ(0, rig.undo.count());
    EXPECT_EQ(0, rig.stack->lineMaskCount());
}

TEST(LineMaskTool, ASelectedLineMaskIsReshapedOneStepAChangeAndStaysSelectedThroughUndo) {
    LineToolRig rig;
    rig.drawSquare();
    rig.click({150, 150});
    ASSERT_EQ(1, rig.undo.count());
    VXCoreStackMaskBundleLine* line = rig.line(0);

    // A corner dragged: one step.
    rig.drag({200, 200}, {250, 240});
    EXPECT_EQ(QPointF(250, 240), line->shape().points()[2]);
    EXPECT_EQ(2, rig.undo.count());
    // A straight segment's middle dragged: the segment curves through it.
    rig.drag({150, 100}, {150, 60});
    EXPECT_EQ(VXLineMaskShape::kCurve, line->shape().operationAtIndex(1));
    EXPECT_TRUE(line->shape().pointOnBorder({150, 60}));
    EXPECT_EQ(3, rig.undo.count());
    // Shift-click on a segment inserts a corner there.
    rig.click({100, 150}, Qt::ShiftModifier);
    EXPECT_EQ(5, line->shape().count());
    EXPECT_EQ(4, rig.undo.count());

    // Undo gives back an equal line mask: the same object, still selected.
    rig.undo.undo();
    rig.mouse(QEvent::MouseMove, {10, 10});
    ASSERT_EQ(1, rig.stack->lineMaskCount());
    EXPECT_EQ(line, rig.line(0));
    EXPECT_EQ(line, rig.tool->selectedLineMask());
    EXPECT_EQ(4, line->shape().count());
    rig.undo.undo();
    rig.undo.undo();
    EXPECT_EQ(QPointF(200, 200), rig.line(0)->shape().points()[2]);
    EXPECT_EQ(VXLineMaskShape::kLine, rig.line(0)->shape().operationAtIndex(1));

    // A click away from every line mask leaves it and starts an outline.
    rig.click({320, 60});
    EXPECT_EQ(nullptr, rig.tool->selectedLineMask());
    EXPECT_EQ(SXLineMaskToolCtrlr::kDrawing, rig.tool->state());
    rig.key(Qt::Key_Escape);
    // A click on its border selects it again.
    rig.click({150, 100});
    EXPECT_EQ(rig.line(0), rig.tool->selectedLineMask());
}

TEST(LineMaskTool, TheContextMenuAndDeleteEditTheSelectedLineMask) {
    LineToolRig rig;
    rig.drawSquare();
    rig.click({150, 150});
    const int steps = rig.undo.count();
    struct Case {
        QPointF at;
        QStringList entries;
    };
    const Case cases[] = {
        {{200, 200}, {QStringLiteral("Delete Point"), QStringLiteral("Delete Line Mask")}},
        {{125, 100}, {QStringLiteral("Add Point"), QStringLiteral("Delete Line Mask")}},
        {{150, 150}, {QStringLiteral("Delete Line Mask")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.entries, rig.tool->contextMenuEntries(c.at)) << c.at.x() << "," << c.at.y();
    EXPECT_FALSE(rig.tool->triggerContextEntry({150, 150}, QStringLiteral("Add Point")));
    ASSERT_TRUE(rig.tool->triggerContextEntry({200, 200}, QStringLiteral("Delete Point")));
    EXPECT_EQ(3, rig.line(0)->shape().count());
    ASSERT_TRUE(rig.tool->triggerContextEntry({125, 100}, QStringLiteral("Add Point")));
    EXPECT_EQ(4, rig.line(0)->shape().count());
    EXPECT_EQ(steps + 2, rig.undo.count());

    // Delete takes the whole line mask away, one step; undo brings it back.
    rig.key(Qt::Key_Delete);
    EXPECT_EQ(0, rig.stack->lineMaskCount());
    EXPECT_EQ(steps + 3, rig.undo.count());
    rig.undo.undo();
    EXPECT_EQ(1, rig.stack->lineMaskCount());
    // Nothing selected: no menu, Delete does nothing.
    rig.mouse(QEvent::MouseMove, {10, 10});
    EXPECT_TRUE(rig.tool->contextMenuEntries({150, 150}).isEmpty());
}

TEST(LineMaskTool, OpacityAndFeatherGesturesAreOneStepEach) {
    LineToolRig rig;
    rig.drawSquare();
    rig.click({150, 150});
    const int steps = rig.undo.count();
    for (int v : {90, 70, 50})
        rig.tool->setOpacityChanging(v);
    rig.tool->setOpacity(50);
    // The palette repeats the final value: no second step.
    rig.tool->setOpacity(50);
    EXPECT_EQ(50, rig.line(0)->opacityPercent());
    EXPECT_EQ(steps + 1, rig.undo.count());
    for (int v : {10, 30})
        rig.tool->setFeatherChanging(v);
    rig.tool->setFeather(30);
    EXPECT_EQ(30, rig.line(0)->featherPercent());
    EXPECT_EQ(steps + 2, rig.undo.count());
    rig.undo.undo();
    rig.undo.undo();
    EXPECT_EQ(100, rig.line(0)->opacityPercent());
    EXPECT_EQ(0, rig.line(0)->featherPercent());
}

TEST(LineMaskTool, WithoutATargetTheOutlineStaysClosed) {
    LineToolRig rig(false);
    rig.drawSquare();
    EXPECT_EQ(kVXErrNullObject, rig.tool->applyLineMask(false));
    rig.click({150, 150});
    EXPECT_EQ(SXLineMaskToolCtrlr::kClosed, rig.tool->state());
    EXPECT_EQ(4, rig.tool->outline().count());
    EXPECT_EQ(0, rig.undo.count());
}
