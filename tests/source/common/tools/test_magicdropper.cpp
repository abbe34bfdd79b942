// The magic dropper over a real edit stack of colour patches: which range a
// press picks in both range sets (also on a turned photo), greys refused,
// the anchor that follows each turn of the drag, and the release that always
// reports.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

#include "PCMagicDropperToolCtrlr.h"
#include "SXCursorChanger.h"
#include "SXToolManager.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imaging/VXImage.h"

namespace {

// Nine 10 x 10 patches in a row: red, orange, yellow, green, aqua, blue,
// purple, magenta, grey (16-bit codes of the working space, whose hues are
// classified in linear light, as the filter's ranges are).
constexpr int kPatch = 10, kPatches = 9;
const uint16_t kColours[kPatches][3] = {{60000, 4000, 4000},  {60000, 44000, 3000}, {58000, 58000, 5000},
                                        {5000, 55000, 6000},  {4000, 52000, 52000}, {5000, 6000, 60000},
                                        {38000, 4000, 60000}, {60000, 5000, 58000}, {30000, 30000, 30000}};

struct DropperRig {
    VXCoreView view;
    VXCoreViewController controller;
    PCStackCtrlr* stack = new PCStackCtrlr();
    PCMagicDropperToolCtrlr* tool = new PCMagicDropperToolCtrlr;
    SXCursorChanger changer;

    explicit DropperRig(int orientation = 1) {
        // Stored turned when the photo shows at orientation 6: the patches
        // then run down the stored pixels' columns, last first.
        const bool turned = orientation == 6;
        const int w = turned ? kPatch : kPatch * kPatches, h = turned ? kPatch * kPatches : kPatch;
        VXImageRef photo = nullptr;
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, &photo));
        std::vector<uint16_t> px(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Shown (sx, sy) of stored (x, y) at orientation 6: (h-1-y, x).
                const int shownX = turned ? h - 1 - y : x;
                for (int c = 0; c < 3; ++c)
                    px[(size_t(y) * w + x) * 3 + c] = kColours[shownX / kPatch][c];
            }
        VXImageWrite2(photo, VXRect{0, 0, w, h}, 0, -1, px.data(), 0, 0);
        VXCoreStackImageParams params;
        params.setBaseImage(photo);
        EXPECT_EQ(0, stack->loadImage(&params));
        EXPECT_EQ(0, stack->configure());
        VXImageRelease(photo);
        if (turned) {
            stack->setOrientation(orientation);
            stack->setRendersOrientation(true);
        }
        view.resize(200, 100);
        controller.setView(&view);
        EXPECT_EQ(0, tool->Init(&changer, nullptr, &controller));
        tool->setStackCtrlr(stack);
        tool->SetEnabled(true);
        tool->OrderIn();
    }
    ~DropperRig() {
        tool->setStackCtrlr(nullptr);
        tool->Release();
        stack->Release();
    }
    static QPointF patch(int i) { return QPointF(i * kPatch + 4.5, 4.5); }
};

} // namespace

TEST(MagicDropper, TheManagerMakesItUnderItsCode) {
    VXCoreView view;
    VXCoreViewController controller;
    controller.setView(&view);
    SXToolManager* manager = new SXToolManager;
    manager->Init(nullptr);
    manager->SetViewController(&controller);
    KMFToolCtrlrBase* tool = manager->ToolForName(kKMFPreviewerToolMagicDropper2);
    ASSERT_NE(tool, nullptr);
    EXPECT_NE(dynamic_cast<PCMagicDropperToolCtrlr*>(tool), nullptr);
    EXPECT_EQ(tool->objectName(), QStringLiteral("Magic Dropper Tool"));
    manager->Release();
}

TEST(MagicDropper, APressPicksThePatchsRangeInBothSets) {
    // Expected ranges of the patches: six (black and white), nine (colour
    // adjustment). Of the six, orange (just past 30 degrees) goes to
    // yellow and purple (between blue and magenta) to blue.
    const int six[kPatches - 1] = {0, 1, 1, 2, 3, 4, 4, 5};
    const int nine[kPatches - 1] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int orientation : {1, 6}) {
        DropperRig rig(orientation);
        for (int i = 0; i < kPatches - 1; ++i) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << " patch " << i);
            for (bool tune : {false, true}) {
                rig.tool->setTuneColors(tune);
                rig.tool->press(DropperRig::patch(i));
                EXPECT_EQ(rig.tool->component(), tune ? nine[i] : six[i]);
                EXPECT_TRUE(rig.tool->pressed());
                rig.tool->release();
            }
        }
    }
}

TEST(MagicDropper, AGreyPressIsRefusedAndNoDragFollowsButTheReleaseReports) {
    DropperRig rig;
    QSignalSpy refused(rig.tool, &PCMagicDropperToolCtrlr::dropperOutOfRangeSignal);
    QSignalSpy changing(rig.tool, &PCMagicDropperToolCtrlr::colorResponseChangingSignal);
    QSignalSpy changed(rig.tool, &PCMagicDropperToolCtrlr::colorResponseChangedSignal);
    rig.tool->setTuneColors(true);
    rig.tool->press(DropperRig::patch(0));
    ASSERT_EQ(rig.tool->component(), 0);
    rig.tool->release();
    for (bool tune : {false, true}) {
        rig.tool->setTuneColors(tune);
        rig.tool->press(DropperRig::patch(8));
        EXPECT_EQ(rig.tool->component(), -1);
        EXPECT_FALSE(rig.tool->pressed());
        rig.tool->move(DropperRig::patch(8) + QPointF(30, 0));
        rig.tool->release();
    }
    EXPECT_EQ(refused.count(), 2);
    EXPECT_EQ(changing.count(), 0);
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(2).at(0).toInt(), -1);
    // Off the photo nothing is decided: the range stays, nothing is refused.
    rig.tool->press(DropperRig::patch(1));
    rig.tool->release();
    const int before = rig.tool->component();
    rig.tool->press(QPointF(-50, -50));
    EXPECT_EQ(rig.tool->component(), before);
    EXPECT_EQ(refused.count(), 2);
}

TEST(MagicDropper, TheAnchorMovesAtEachTurnOfTheDrag) {
    DropperRig rig;
    QSignalSpy changing(rig.tool, &PCMagicDropperToolCtrlr::colorResponseChangingSignal);
    const QPointF start = DropperRig::patch(3);
    rig.tool->press(start);
    // x: right, right, left, left, right.
    const double xs[] = {start.x() + 2, start.x() + 6, start.x() + 3, start.x() - 1, start.x() + 4};
    const double anchors[] = {xs[0], xs[0], xs[2], xs[2], xs[4]};
    for (double x : xs)
        rig.tool->move(QPointF(x, start.y()));
    ASSERT_EQ(changing.count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(changing.at(i).at(0).toPointF().x(), xs[i]);
        EXPECT_EQ(changing.at(i).at(1).toInt(), 2);
        EXPECT_DOUBLE_EQ(changing.at(i).at(2).toPointF().x(), anchors[i]) << i;
    }
    // A plain move without the button reports nothing.
    rig.tool->release();
    rig.tool->move(start);
    EXPECT_EQ(changing.count(), 5);
}

TEST(MagicDropper, TheCursorIsTheCrossUntilPressed) {
    DropperRig rig;
    rig.tool->UpdateCursor();
    EXPECT_EQ(rig.changer.GetCursor().shape(), Qt::CrossCursor);
    rig.tool->press(DropperRig::patch(0));
    EXPECT_NE(rig.changer.GetCursor().shape(), Qt::CrossCursor);
    rig.tool->release();
    EXPECT_EQ(rig.changer.GetCursor().shape(), Qt::CrossCursor);
}
