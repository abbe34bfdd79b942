// The colour-enhancer pane on a real edit stack: automatic colour from the
// toggle and from the "Auto" preset (one entry each way, the manual values
// back when it is switched off by hand, forgotten when the user moves
// them), the presets turning "Custom" once the values leave them, the grey
// point, and the bundle's own solving of a colour cast.

#include <QApplication>

#include <cmath>
#include <vector>

#include "panes_test_util.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/effects/VXEffectsCreative.h"
#include "vx/effects/VXEffectsDevelop.h"
#include "vx/effects/VXEffectsLinear.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilterDevelop.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpanecolorenhancer.h"

using namespace panestest;

namespace {

// Each test gets a fresh controller, undo stack, host and pane. SetUp builds them up to a bound
// pane, and TearDown takes the pane away before the controller. The tests work the pane's controls
// or the host's hub and then compare the places that must agree: the controls, the bundle and the
// undo stack.
struct ColorEnhancerPane : ::testing::Test {
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    FakeModuleCtrlr host;
    KMFUndoStack undo;
    VXCoreStackBundleColor* bundle = nullptr;
    PaneRef pane{new VXCoreStackPaneColorEnhancer()};

    void SetUp() override {
        VXImageOwner photo;
        ASSERT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 16, 12}, 16, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        // 16 x 12 pixels with three channels make 576 samples, all 30000, so the picture is an
        // even grey with no cast of its own.
        std::vector<uint16_t> px(size_t(16) * 12 * 3, 30000);
        VXImageWrite2(photo.get(), VXRect{0, 0, 16, 12}, 0, -1, px.data(), 0, 0);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        ASSERT_EQ(0, ctrlr->loadImage(&params));
        ASSERT_EQ(0, ctrlr->configure());
        VXCoreStackBundle* made = nullptr;
        ASSERT_EQ(0, ctrlr->insertBundle(PCModel::kGroupEffects, PCModel::kBundleColorEnhancer, -1, &made));
        // A bundle of another class, or none at all, gives null and is caught before it can go
        // into the bind info.
        bundle = dynamic_cast<VXCoreStackBundleColor*>(made);
        ASSERT_NE(nullptr, bundle);
        VXCoreStackPaneBindInfo info;
        info.bundle = bundle;
        info.stackCtrlr = ctrlr;
        info.undoStack = &undo;
        info.host = &host;
        ASSERT_EQ(0, pane->setup(info));
    }
    void TearDown() override {
        // The pane goes before the controller because it was bound with raw pointers to it and to
        // the bundle. gtest runs TearDown before the members' destructors, so leaving the pane to
        // its own destructor would be too late.
        pane = PaneRef{nullptr};
        ctrlr->Release();
    }
    VXCoreStackPaneColorEnhancer* enhancer() const {
        return static_cast<VXCoreStackPaneColorEnhancer*>(pane.get());
    }
    const VXCoreStackPaneColorEnhancer::Form& form() const { return enhancer()->enhancerForm(); }
    VXCoreStackItem* item() const { return bundle->colorStackItem(); }
    // Read from the stack item, not from the slider, whose scale differs: slider 120 is stored as
    // 1.2.
    float temp() const { return item()->paramFloat("ColorEnhancerTemp"); }
    float tint() const { return item()->paramFloat("ColorEnhancerTint"); }
};

void commitEnhancerSlider(TessolHSliderEditWidgetBase* slider, int value) {
    // The value is set with signals blocked and both signals are then sent by hand, so the pane
    // sees one live step and one final one, as at the end of a drag.
    slider->setValueAndBlockSignals(value);
    emit slider->valueChanging(value);
    emit slider->valueChanged(value);
}

} // namespace

TEST_F(ColorEnhancerPane, TheAutoPresetSwitchesAutomaticColourOnInTheSameEntry) {
    EXPECT_EQ(QStringLiteral("Auto Off"), form().btnAutoColor->text());
    // The preset constants double as rows of the combo box, so the list has to keep their order
    // for this line and for the checks of currentIndex() below.
    form().whiteBalanceComboBox->setCurrentIndex(kVXWBDaylight);
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(QStringLiteral("WB Daylight"), undo.text(0));
    form().whiteBalanceComboBox->setCurrentIndex(kVXWBAuto);
    // Two, not three: the preset and the automatic colour it switches on share an entry, so the
    // single undo below takes back both.
    ASSERT_EQ(2, undo.count());
    EXPECT_EQ(QStringLiteral("WB Auto"), undo.text(1));
    EXPECT_TRUE(bundle->autoAdjust());
    EXPECT_TRUE(form().btnAutoColor->isChecked());
    EXPECT_EQ(QStringLiteral("Auto On"), form().btnAutoColor->text());
    undo.undo();
    pane->updateFromBundle();
    EXPECT_FALSE(bundle->autoAdjust());
    EXPECT_EQ(kVXWBDaylight, form().whiteBalanceComboBox->currentIndex());
    // Switched off by hand: the preset from before "Auto" comes back.
    undo.redo();
    // The refresh shows the button checked again. The click has to start from there to switch
    // automatic colour off rather than on.
    pane->updateFromBundle();
    form().btnAutoColor->click();
    EXPECT_FALSE(bundle->autoAdjust());
    EXPECT_EQ(kVXWBDaylight, bundle->whiteBalance());
}

TEST_F(ColorEnhancerPane, TogglingGivesBackTheManualValuesAsTwoEntries) {
    form().whiteBalanceComboBox->setCurrentIndex(kVXWBTungsten);
    const float t = temp(), m = tint();
    EXPECT_LT(t, 0); // tungsten light: cooler
    const int before = undo.count();
    form().btnAutoColor->click();
    EXPECT_TRUE(bundle->autoAdjust());
    EXPECT_TRUE(enhancer()->holdsManualColor());
    // Something other than the user (a script, a style) moves them meanwhile.
    item()->setParamFloat("ColorEnhancerTemp", 2.0f);
    // The direct write of 2.0 went past the pane and made no entry. Switching off must put back
    // the values held since the first click, not what the item holds now.
    form().btnAutoColor->click();
    EXPECT_FALSE(bundle->autoAdjust());
    EXPECT_FLOAT_EQ(t, temp());
    EXPECT_FLOAT_EQ(m, tint());
    EXPECT_EQ(kVXWBTungsten, bundle->whiteBalance());
    EXPECT_EQ(before + 2, undo.count());
    EXPECT_EQ(QStringLiteral("Auto Off"), form().btnAutoColor->text());
}

TEST_F(ColorEnhancerPane, ACommittedChangeLeavesAutomaticColourAndThePreset) {
    form().btnAutoColor->click();
    ASSERT_TRUE(bundle->autoAdjust());
    commitEnhancerSlider(form().temperatureSlider, 120);
    EXPECT_FALSE(bundle->autoAdjust());
    EXPECT_FALSE(form().btnAutoColor->isChecked());
    EXPECT_EQ(QStringLiteral("Auto Off"), form().btnAutoColor->text());
    EXPECT_FALSE(enhancer()->holdsManualColor()); // nothing comes back later
    EXPECT_FLOAT_EQ(1.2f, temp());

    // A preset, then the tint moved away from it: "Custom".
    form().whiteBalanceComboBox->setCurrentIndex(kVXWBCloudy);
    EXPECT_EQ(kVXWBCloudy, bundle->whiteBalance());
    commitEnhancerSlider(form().saturationSlider, 30); // not the white balance: the preset stays
    EXPECT_EQ(kVXWBCloudy, bundle->whiteBalance());
    commitEnhancerSlider(form().tintSlider, 50);
    EXPECT_EQ(kVXWBCustom, bundle->whiteBalance());
    EXPECT_EQ(QStringLiteral("Custom"), form().whiteBalanceComboBox->currentText());
}

TEST_F(ColorEnhancerPane, AGreyPickIsOneEntryAndEndsTheSession) {
    form().grayDropperButton->click();
    ASSERT_TRUE(enhancer()->grayPointRunning());
    ASSERT_EQ(std::vector<int>{19}, host.tools.begun);
    // A bluish grey: warmer and a little towards magenta to make it grey.
    emit host.hub.dropperColorChanging(QColor(110, 120, 150));
    emit host.hub.dropperColorChanging(QColor(10, 200, 10)); // the same press: not a new pick
    EXPECT_EQ(0, undo.count());
    // Read after both colours of the press. The first one fixed the correction, and the green sent
    // again with the final signal must not change it either.
    const float live = temp();
    EXPECT_GT(live, 0);
    emit host.hub.dropperColorChanged(QColor(10, 200, 10));
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(QStringLiteral("WB Custom"), undo.text(0));
    EXPECT_FLOAT_EQ(live, temp());
    EXPECT_EQ(kVXWBCustom, bundle->whiteBalance());
    EXPECT_FALSE(form().grayDropperButton->isChecked());
    EXPECT_FALSE(enhancer()->grayPointRunning());
    // The picked colour, in the working colours the filter works in, is
    // grey with the new correction.
    const auto curve = VXEffectsToneCurve::forProfile(ctrlr->colorProfile());
    const float srgb[3] = {110 / 255.0f, 120 / 255.0f, 150 / 255.0f};
    float linear[3], gains[3];
    VXEffectsPaintColorLinear(srgb, *curve, linear);
    VXEffectsRelativeWhiteBalanceGains(temp(), tint(), curve->lumaWeights(), gains);
    // Dividing by the green channel leaves brightness out: equal channels give 1 for both red and
    // blue, with 0.01 allowed for error.
    EXPECT_NEAR(linear[0] * gains[0] / (linear[1] * gains[1]), 1.0, 0.01);
    EXPECT_NEAR(linear[2] * gains[2] / (linear[1] * gains[1]), 1.0, 0.01);
    undo.undo();
    EXPECT_FLOAT_EQ(0, temp());
}

TEST_F(ColorEnhancerPane, APickEndedWithoutItsFinalColourLeavesNothing) {
    form().grayDropperButton->click();
    emit host.hub.dropperColorChanging(QColor(150, 120, 110));
    EXPECT_NE(0, temp());
    // No dropperColorChanged has come by now, so the pane must treat the live value as a preview:
    // take it back, release the button and record nothing.
    emit host.hub.clearOneShotToolSession(); // Escape, another tool
    EXPECT_FALSE(form().grayDropperButton->isChecked());
    EXPECT_FLOAT_EQ(0, temp());
    EXPECT_EQ(0, undo.count());
}

TEST_F(ColorEnhancerPane, ARefreshEmitsNothingAndARebindWithoutBundleChangesNothing) {
    bundle->setWhiteBalance(kVXWBAuto);
    // The bundle was changed directly, so the refresh has to move both the button and the combo
    // box. If either move were taken for a user's choice, an entry would appear.
    pane->updateFromBundle();
    EXPECT_EQ(0, undo.count());
    EXPECT_TRUE(form().btnAutoColor->isChecked());
    EXPECT_EQ(kVXWBAuto, form().whiteBalanceComboBox->currentIndex());
    // This info names no bundle. Rebinding with it reports success but leaves the pane on its
    // former bundle.
    VXCoreStackPaneBindInfo none;
    EXPECT_EQ(0, pane->rebind(none));
    EXPECT_EQ(bundle, pane->bundle());
    EXPECT_EQ(0, undo.count());
}

TEST(ColorEnhancerBundle, AutomaticColourFindsTheCastAndTheSettingsKeepThePreset) {
    // A blue cast over a grey scene: warmer to take it out, the tint about
    // neutral; nothing to measure (clipped, black) finds nothing.
    std::vector<float> rgb;
    // Blue lies 0.20 above red in all 100 pixels, from (0.40, 0.45, 0.60) to (0.598, 0.648,
    // 0.798). No channel reaches 1, so none of them is clipped.
    for (int i = 0; i < 100; ++i)
        rgb.insert(rgb.end(), {0.40f + 0.002f * i, 0.45f + 0.002f * i, 0.60f + 0.002f * i});
    float t = 0, m = 0;
    ASSERT_TRUE(VXCoreStackBundleColor::solveAutoColor(rgb, &t, &m));
    EXPECT_GT(t, 1.0f);
    EXPECT_FALSE(VXCoreStackBundleColor::solveAutoColor({1, 1, 1, 0, 0, 0}, &t, &m));

    VXCoreStackBundleOwner made(new VXCoreStackBundleColor());
    auto* color = static_cast<VXCoreStackBundleColor*>(made.get());
    color->setWhiteBalance(kVXWBShade);
    EXPECT_GT(color->colorStackItem()->paramFloat("ColorEnhancerTemp"), 0);
    EXPECT_NE(nullptr, color->whiteBalanceSnapshot());
    CFRef<CFMutableDictionaryRef> info;
    // The dictionary records the Shade state. As Shot then clears it from the bundle, so the Shade
    // found after reloadInfo can come from the dictionary alone.
    ASSERT_EQ(0, color->createInfoUndo(info.out()));
    color->setWhiteBalance(kVXWBAsShot);
    EXPECT_FLOAT_EQ(0, color->colorStackItem()->paramFloat("ColorEnhancerTemp"));
    ASSERT_EQ(0, color->reloadInfo(info.get()));
    EXPECT_EQ(kVXWBShade, color->whiteBalance());
    EXPECT_TRUE(color->colorStackItem()->compareInfo(color->whiteBalanceSnapshot()));
    color->setWhiteBalance(kVXWBAuto);
    EXPECT_TRUE(color->autoAdjust());
    EXPECT_EQ(nullptr, color->whiteBalanceSnapshot());
    color->setAutoAdjust(false, true);
    // The bundle ends at As Shot here, not at the Shade it had before Auto. In the pane test
    // above, a click on the button brings Daylight back instead.
    EXPECT_EQ(kVXWBAsShot, color->whiteBalance());
    EXPECT_EQ(nullptr, color->autoSnapshot());
}
