// The colour-adjustment pane with the real magic dropper over a stack of
// colour patches: choosing a range records nothing, a press-drag-release on
// the photo is one entry on the pressed range that undoes with the range
// selected before it, greys and Escape change nothing, values stop at the
// ends, and the rendered photo changes only where that colour is.

#include <QApplication>
#include <QTest>

#include <cmath>
#include <vector>

#include "PCMagicDropperToolCtrlr.h"
#include "panes_test_util.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpanecoloradjustment.h"

using namespace panestest;

namespace {

// Left half orange, right half grey; 40 x 20.
constexpr int kW = 40, kH = 20;

// One-shot sessions as the palette runs them: the end of a session tells
// the hub.
class DropperTools : public IVXModuleToolCtrlr {
public:
    FakeEmitter* hub = nullptr;
    KMFToolCtrlrBase* tool = nullptr;
    std::vector<int> begun;
    bool running = false;
    void beginOneShotToolSession(int id) override {
        if (running) endOneShotToolSession();
        begun.push_back(id);
        running = true;
    }
    void endOneShotToolSession() override {
        if (!running) return;
        running = false;
        emit hub->clearOneShotToolSession();
    }
    KMFToolCtrlrBase* magicDropperTool() const override { return tool; }
};

class DropperHost : public FakeModuleCtrlr {
public:
    DropperTools dropperTools;
    IVXModuleToolCtrlr* toolController() override { return &dropperTools; }
};

struct ColorAdjustmentPane : ::testing::Test {
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    PCMagicDropperToolCtrlr* dropper = new PCMagicDropperToolCtrlr;
    DropperHost host;
    KMFUndoStack undo;
    VXCoreStackBundle* bundle = nullptr;
    PaneRef pane{new VXCoreStackPaneColorAdjustment()};

    VXCoreStackPaneColorAdjustment* adjust() const {
        return static_cast<VXCoreStackPaneColorAdjustment*>(pane.get());
    }
    const VXCoreStackPaneColorAdjustment::Form& form() const { return adjust()->form(); }
    VXCoreStackItem* item() const {
        return bundle->stackItemWithClassID(QStringLiteral("VXCoreFilterColorEnhancer"));
    }
    float rangeValue(const char* key, int range) const {
        VXCoreStackItem* i = item();
        const int selected = i->paramInt("ColorEnhancerColorIndex");
        i->setParamInt("ColorEnhancerColorIndex", range);
        const float v = i->paramFloat(key);
        i->setParamInt("ColorEnhancerColorIndex", selected);
        return v;
    }

    void SetUp() override {
        VXImageOwner photo;
        ASSERT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, kW, kH}, 16, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        std::vector<uint16_t> px(size_t(kW) * kH * 3);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                static const uint16_t orange[3] = {60000, 44000, 3000}, grey[3] = {30000, 30000, 30000};
                const uint16_t* c = x < kW / 2 ? orange : grey;
                for (int k = 0; k < 3; ++k)
                    px[(size_t(y) * kW + x) * 3 + k] = c[k];
            }
        VXImageWrite2(photo.get(), VXRect{0, 0, kW, kH}, 0, -1, px.data(), 0, 0);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        ASSERT_EQ(0, ctrlr->loadImage(&params));
        ASSERT_EQ(0, ctrlr->configure());
        ASSERT_EQ(0,
                  ctrlr->insertBundle(PCModel::kGroupEffects, PCModel::kBundleColorAdjustment, -1, &bundle));
        ASSERT_EQ(0, dropper->Init(nullptr, nullptr, nullptr));
        dropper->setStackCtrlr(ctrlr);
        host.dropperTools.hub = &host.hub;
        host.dropperTools.tool = dropper;
        VXCoreStackPaneBindInfo info;
        info.bundle = bundle;
        info.stackCtrlr = ctrlr;
        info.undoStack = &undo;
        info.host = &host;
        ASSERT_EQ(0, pane->setup(info));
    }
    void TearDown() override {
        dropper->setStackCtrlr(nullptr);
        dropper->Release();
        ctrlr->Release();
    }
    std::vector<uint16_t> render() const {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(0, ctrlr->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out));
        VXCoreImageOwner held(out);
        std::vector<uint16_t> px(size_t(kW) * kH * 3);
        if (out) VXImageRead2(out->vxImage(), VXRect{0, 0, kW, kH}, 0, -1, px.data(), 0, 0);
        return px;
    }
    // Arms the tool with the combo at `choice` and drags from `from` by
    // the x offsets (image pixels at 100 %).
    void drag(int choice, QPointF from, std::initializer_list<double> xs) {
        form().comboHSB->setCurrentIndex(choice);
        form().btnDropper->click();
        ASSERT_TRUE(form().btnDropper->isChecked());
        ASSERT_TRUE(dropper->tuneColors());
        dropper->press(from);
        for (double dx : xs)
            dropper->move(from + QPointF(dx, 0));
        dropper->release();
    }
};

} // namespace

TEST_F(ColorAdjustmentPane, ChoosingARangeShowsItAndRecordsNothing) {
    form().colorButtons[5]->click();
    EXPECT_EQ(adjust()->selectedRange(), 5);
    EXPECT_EQ(undo.count(), 0);
    EXPECT_EQ(form().labelColorName->text(), QStringLiteral("Blue:"));
    EXPECT_TRUE(form().colorButtons[5]->isChecked());
    EXPECT_FALSE(form().colorButtons[0]->isChecked());
    // A range the buttons do not show (every colour) leaves the display.
    item()->setParamInt("ColorEnhancerColorIndex", 8);
    pane->updateFromBundle();
    EXPECT_EQ(form().labelColorName->text(), QStringLiteral("Blue:"));
}

TEST_F(ColorAdjustmentPane, ADragOnTheOrangeRaisesItsSaturationAsOneEntry) {
    const std::vector<uint16_t> before = render();
    form().colorButtons[5]->click(); // blue selected before the press
    drag(1, QPointF(5, 10), {10000, 30000, 60000});
    // Steps of 0.1, 0.3 and 0.6 from the anchor set at the first move right:
    // 0 + 0 + 0.2 + 0.5.
    EXPECT_NEAR(rangeValue("ColorEnhancerSat", 1), 0.7f, 1e-4);
    EXPECT_EQ(rangeValue("ColorEnhancerSat", 5), 0.0f);
    EXPECT_EQ(adjust()->selectedRange(), 1);
    EXPECT_TRUE(form().colorButtons[1]->isChecked());
    EXPECT_EQ(form().satSlider->value(), 70);
    ASSERT_EQ(undo.count(), 1);
    EXPECT_TRUE(undo.text(0).contains(QStringLiteral("Saturation"))) << undo.text(0).toStdString();
    EXPECT_FALSE(form().btnDropper->isChecked());
    EXPECT_FALSE(dropper->tuneColors());
    EXPECT_FALSE(host.dropperTools.running);
    ASSERT_EQ(host.dropperTools.begun, std::vector<int>{VXCoreStackPaneColorAdjustment::kMagicDropperTool});
    // The orange half changed, the grey half did not.
    const std::vector<uint16_t> after = render();
    bool orangeChanged = false, greyKept = true;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int k = 0; k < 3; ++k) {
                const size_t i = (size_t(y) * kW + x) * 3 + k;
                if (x < kW / 2)
                    orangeChanged = orangeChanged || after[i] != before[i];
                else
                    greyKept = greyKept && after[i] == before[i];
            }
    EXPECT_TRUE(orangeChanged);
    EXPECT_TRUE(greyKept);
    undo.undo();
    EXPECT_EQ(rangeValue("ColorEnhancerSat", 1), 0.0f);
    EXPECT_EQ(adjust()->selectedRange(), 5);
    EXPECT_EQ(render(), before);
}

TEST_F(ColorAdjustmentPane, ValuesStopAtTheEndsAndALeftDragLowers) {
    drag(2, QPointF(5, 10), {-90000, -180000, -270000});
    EXPECT_FLOAT_EQ(rangeValue("ColorEnhancerBrightness", 1), -1.0f);
    EXPECT_EQ(form().brightnessSlider->value(), -100);
    drag(0, QPointF(5, 10), {1, 150001});
    EXPECT_FLOAT_EQ(rangeValue("ColorEnhancerHue", 1), 1.0f);
    EXPECT_EQ(undo.count(), 2);
}

TEST_F(ColorAdjustmentPane, GreysAPressWithoutMovementAndEscapeChangeNothing) {
    const std::vector<uint16_t> before = render();
    drag(1, QPointF(30, 10), {20000, 40000}); // the grey half
    drag(1, QPointF(5, 10), {});              // no movement
    EXPECT_EQ(undo.count(), 0);
    EXPECT_EQ(adjust()->selectedRange(), 0);
    EXPECT_FALSE(form().btnDropper->isChecked());
    // Armed, then the session ends from outside (Escape).
    form().btnDropper->click();
    ASSERT_TRUE(adjust()->targetToolArmed());
    host.dropperTools.endOneShotToolSession();
    EXPECT_FALSE(form().btnDropper->isChecked());
    EXPECT_FALSE(adjust()->targetToolArmed());
    EXPECT_FALSE(dropper->tuneColors());
    EXPECT_EQ(undo.count(), 0);
    EXPECT_EQ(render(), before);
    // Unchecking the button ends the session too.
    form().btnDropper->click();
    form().btnDropper->click();
    EXPECT_FALSE(host.dropperTools.running);
    EXPECT_FALSE(adjust()->targetToolArmed());
}

// A pane that goes while armed, even mid-drag, ends its session, leaves the
// dropper with the six plain ranges and pushes nothing.
TEST_F(ColorAdjustmentPane, APaneGoingWhileArmedEndsItsSessionAndLeavesTheDropperPlain) {
    form().comboHSB->setCurrentIndex(1);
    form().btnDropper->click();
    ASSERT_TRUE(dropper->tuneColors());
    ASSERT_TRUE(host.dropperTools.running);
    dropper->press(QPointF(5, 10));
    dropper->move(QPointF(30000, 10));
    pane.pane->Release();
    pane.pane = nullptr;
    EXPECT_FALSE(host.dropperTools.running);
    EXPECT_FALSE(dropper->tuneColors());
    EXPECT_EQ(0, undo.count());
    // The dropper's later reports reach no pane.
    dropper->move(QPointF(40000, 10));
    dropper->release();
    EXPECT_EQ(0, undo.count());
}
