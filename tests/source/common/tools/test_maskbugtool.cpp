// The mask-bug tool over an offscreen view and a real edit stack: bugs
// placed by a click and by Add, dragged by their parts, at most six, each
// change one undo step; presets; the colour range under a bug.
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

#include "SXCursorChanger.h"
#include "SXMaskBugToolCtrlr2.h"
#include "StackTestSupport.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

using stacktest::kTestGrain;
using stacktest::makeImage;
using stacktest::makeStack;

constexpr int kBugPhotoW = 400, kBugPhotoH = 300;

// A 400 x 300 photo shown at 100 % in a 400 x 300 view (view points are
// image pixels): red on the left half, blue on the right; its grain bundle
// is the target.
struct BugToolRig {
    VXCoreView view;
    VXCoreViewController controller;
    SXCursorChanger changer{&view};
    VXCoreStackCtrlr* stack = nullptr;
    VXCoreStackBundle* bundle = nullptr;
    KMFUndoStack undo;
    SXMaskBugToolCtrlr2* tool = new SXMaskBugToolCtrlr2;

    BugToolRig() {
        view.resize(kBugPhotoW, kBugPhotoH);
        controller.setView(&view);
        QImage shown(kBugPhotoW, kBugPhotoH, QImage::Format_RGB32);
        shown.fill(QColor(90, 120, 150));
        controller.setImage(shown);
        VXImageRef pixels = makeImage(kBugPhotoW, kBugPhotoH, 3, 0, [](int32_t x, int32_t, int32_t p) {
            const bool red = x < kBugPhotoW / 2;
            return (red ? p == 0 : p == 2) ? 50000 : 2000;
        });
        stack = makeStack(pixels, {kTestGrain});
        VXImageRelease(pixels);
        bundle = stack->groupAtIndex(0)->bundleAtIndex(0);
        stack->setTargetBundle(bundle);
        EXPECT_EQ(kVXNoErr, tool->Init(&changer, nullptr, &controller));
        tool->setStackCtrlr(stack);
        tool->setUndoStack(&undo);
        tool->SetEnabled(true);
        tool->SetVisible(true);
        tool->OrderIn();
    }
    ~BugToolRig() {
        tool->OrderOut();
        tool->setStackCtrlr(nullptr);
        tool->Release();
        stack->Release();
    }
    void mouse(QEvent::Type type, QPointF p) {
        QMouseEvent e(type, p, p, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::MouseButtons()
                                                         : Qt::MouseButtons(Qt::LeftButton),
                      Qt::NoModifier);
        tool->layer()->mouseEvent(&e);
    }
    void drag(QPointF from, QPointF to) {
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, (from + to) / 2);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
    }
    void click(QPointF at) { drag(at, at); }
    VXPreviewBugModelRef bug(int i) const { return stack->bugModelAtIndex(i); }
    QPointF centre(int i) const { return VXPreviewBugModelGetBugCenterRI(bug(i)); }
    std::vector<uint16_t> render() {
        VXCoreStackCreateImageParams params(1.0f, "test");
        VXCoreImage* out = nullptr;
        EXPECT_EQ(kVXNoErr, stack->createImage(params, &out));
        VXCoreImageOwner owner(out);
        return out ? stacktest::samples(out->vxImage()) : std::vector<uint16_t>();
    }
};

bool near(QPointF a, QPointF b) {
    return std::fabs(a.x() - b.x()) < 1e-3 && std::fabs(a.y() - b.y()) < 1e-3;
}

} // namespace

TEST(MaskBugTool, AClickPlacesABugThatItsPartsReshapeEachAsOneStep) {
    BugToolRig rig;
    // The template starts as the top graduated preset.
    EXPECT_EQ(3, rig.tool->matchingPreset());
    rig.click({100, 150});
    ASSERT_EQ(1, rig.stack->bugCount());
    EXPECT_TRUE(near(QPointF(0.25, 0.5), rig.centre(0)));
    EXPECT_EQ(1, rig.undo.count());
    EXPECT_EQ(QStringLiteral("Mask Bug"), rig.undo.undoText());

    // The centre follows the pointer by its movement.
    rig.drag({100, 150}, {140, 120});
    EXPECT_TRUE(near(QPointF(0.35, 0.4), rig.centre(0)));
    EXPECT_EQ(2, rig.undo.count());

    // A click on the bug selects it and changes nothing: no step.
    rig.click({140, 120});
    EXPECT_EQ(2, rig.undo.count());

    // The top line of the band: its extent is the pointer's distance.
    auto* layer = rig.tool->bugLayer();
    const QPointF top = layer->handlePosition(rig.bug(0), kVXBugPartTop);
    rig.drag(top, QPointF(top.x(), 120 - 90));
    EXPECT_NEAR(90.0 / kBugPhotoH, VXPreviewBugModelGetVertTopExtentPercent(rig.bug(0)), 1e-3);
    // Turning it a quarter by its handle (to the band's right): down points
    // the band's "up" to the right.
    const QPointF turn = layer->handlePosition(rig.bug(0), kVXBugPartRotate);
    rig.drag(turn, QPointF(140, 220));
    EXPECT_NEAR(M_PI / 2, VXPreviewBugModelGetRotationAngle(rig.bug(0)), 1e-3);
    EXPECT_EQ(4, rig.undo.count());

    // Each step undoes to what came before; the first undo the whole bug.
    rig.undo.undo();
    EXPECT_NEAR(0, VXPreviewBugModelGetRotationAngle(rig.bug(0)), 1e-3);
    rig.undo.undo();
    rig.undo.undo();
    EXPECT_TRUE(near(QPointF(0.25, 0.5), rig.centre(0)));
    rig.undo.undo();
    EXPECT_EQ(0, rig.stack->bugCount());
}

TEST(MaskBugTool, ASeventhBugIsRefusedWithAWarningAndDeleteMakesRoom) {
    BugToolRig rig;
    QSignalSpy warned(rig.tool, &SXMaskBugToolCtrlr2::warnOfMaxMaskBugs);
    // Apart, so that none lands on the one placed before.
    for (int i = 0; i < 6; ++i)
        rig.click({30.0 + 65 * i, 40.0 + 40 * i});
    ASSERT_EQ(6, rig.stack->bugCount());
    EXPECT_EQ(0, warned.count());
    rig.click({200, 290});
    EXPECT_EQ(6, rig.stack->bugCount());
    EXPECT_EQ(6, rig.undo.count());
    rig.tool->addBug();
    EXPECT_EQ(2, warned.count());
    EXPECT_EQ(6, rig.stack->bugCount());

    // Delete the selected (the last placed), then Add puts one at the centre.
    rig.tool->deleteBug();
    EXPECT_EQ(5, rig.stack->bugCount());
    rig.tool->addBug();
    ASSERT_EQ(6, rig.stack->bugCount());
    EXPECT_TRUE(near(QPointF(0.5, 0.5), rig.centre(5)));
    EXPECT_EQ(8, rig.undo.count());
    // Reset takes every bug in one step.
    rig.tool->resetMask();
    EXPECT_EQ(0, rig.stack->bugCount());
    rig.undo.undo();
    EXPECT_EQ(6, rig.stack->bugCount());
}

TEST(MaskBugTool, BarGesturesArePresetsAndSingleSteps) {
    BugToolRig rig;
    rig.click({200, 150});
    const int before = rig.undo.count();
    // An opacity slider drag from 40 to 70 and its release: one step.
    for (int v : {40, 55, 70})
        rig.tool->setBugOpacityChanging(v);
    rig.tool->setBugOpacity(70);
    rig.tool->bugOpacityReleased();
    EXPECT_EQ(before + 1, rig.undo.count());
    EXPECT_EQ(70, rig.tool->opacity());
    EXPECT_EQ(0, rig.tool->matchingPreset());

    // A preset shapes the selected bug, which keeps its place and now shows
    // that preset; moving it keeps the match.
    rig.tool->setNewBugPreset(2);
    EXPECT_EQ(before + 2, rig.undo.count());
    EXPECT_EQ(2, rig.tool->matchingPreset());
    EXPECT_EQ(kVXBugShapeRadialInverted, rig.tool->shape());
    rig.drag({200, 150}, {180, 140});
    EXPECT_EQ(2, rig.tool->matchingPreset());
}

TEST(MaskBugTool, TheColourRangeKeepsOnlyTheColourUnderTheBug) {
    BugToolRig rig;
    // A wide ellipse over the whole photo, its centre on the red half.
    rig.tool->setBugShape(kVXBugShapeElliptical);
    VXPreviewBugModelRef t = rig.tool->templateBug();
    VXPreviewBugModelSetHorzRadiusPercent(t, 3.0f);
    VXPreviewBugModelSetVertExtentPercent(t, 3.0f);
    VXPreviewBugModelSetFeatherAmountPercent(t, 0.0f);
    rig.click({100, 150});
    const std::vector<uint16_t> both = rig.render();
    rig.tool->setColorRangeMaskEnabled(true);
    bool valid = false;
    int32_t rgb = 0;
    ASSERT_TRUE(rig.stack->maskColorRange(rig.bundle, &valid, &rgb, nullptr));
    EXPECT_TRUE(valid);
    EXPECT_GT((rgb >> 16) & 0xff, 180); // the red under the bug
    EXPECT_LT(rgb & 0xff, 40);
    const std::vector<uint16_t> red = rig.render();
    // The grain stays on the red half and leaves the blue half as it was.
    int blueChanged = 0, redChanged = 0;
    for (int y = 0; y < kBugPhotoH; ++y)
        for (int x = 0; x < kBugPhotoW; ++x) {
            const size_t i = (size_t(y) * kBugPhotoW + x) * 3;
            if (x >= kBugPhotoW / 2)
                blueChanged += red[i] != 2000 || red[i + 2] != 50000 ? 1 : 0;
            else
                redChanged += red[i] != 50000 || red[i + 2] != 2000 ? 1 : 0;
        }
    EXPECT_EQ(0, blueChanged);
    EXPECT_GT(redChanged, kBugPhotoW * kBugPhotoH / 4);
    // Without the colour range both halves had their grain.
    int blueBefore = 0;
    for (int y = 0; y < kBugPhotoH; ++y)
        for (int x = kBugPhotoW / 2; x < kBugPhotoW; ++x)
            blueBefore += both[(size_t(y) * kBugPhotoW + x) * 3 + 2] != 50000 ? 1 : 0;
    EXPECT_GT(blueBefore, kBugPhotoW * kBugPhotoH / 4);
    // Undo switches it off again.
    rig.undo.undo();
    ASSERT_TRUE(rig.stack->maskColorRange(rig.bundle, &valid, nullptr, nullptr));
    EXPECT_FALSE(valid);
}
