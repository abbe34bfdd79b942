// The effect panes on a real edit stack of a small colourful photo: the
// channel mixer, the colour balance, the bleach bypass, the antique pane
// with its stock toning list and the blur pane with its centre session. Every finished
// gesture must be exactly one undo entry that gives the settings from
// before back; choosing what a pane shows, a held label and a cancelled
// picker none; and the picture must really change.

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTest>

#include <cmath>
#include <vector>

#include "panes_test_util.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "VXCurvePresets.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vxcorestackpaneantique.h"
#include "vxcorestackpanebleachbypass.h"
#include "vxcorestackpaneblur.h"
#include "vxcorestackpanechannelmixer.h"
#include "vxcorestackpanecolorbalance.h"
#include "vxcorestackpanecurvesdata.h"
#include "vxcorestackpanepositiondata.h"
#include "vxpanecf.h"
#include "vxcorestackpanestack.h"
#include "vxcorestackoptionswidget.h"

using namespace panestest;

namespace {

// Builds a one-photo edit stack with its own controller. The destructor body releases the
// controller before the photo member is destroyed. The listener captures this object's address, so
// an EffectStack has to stay where it was constructed and must not be copied.
struct EffectStack {
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    int notices = 0;
    // The order matters: the image is loaded and configured first and the listener added last, so
    // that messages from building the stack are not in the count. Adding a bundle or editing it
    // later may still raise it, which is why tests read the count just before the step they check.
    EffectStack() {
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 32, 24}, 16, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        std::vector<uint16_t> px(size_t(32) * 24 * 3);
        // Each step of three is one pixel, with column p % 32 and row p / 32. Pixel 33 is column
        // 1, row 1 and gets red 2000, green 2600 and blue 30000 + 800 * 5 = 34000. The largest
        // values are 62000, 59800 and 34800, so nothing wraps in 16 bits, and the three channels
        // differ enough for mixing and tinting to show.
        for (size_t i = 0; i < px.size(); i += 3) {
            const size_t p = i / 3;
            px[i] = uint16_t(2000 * (p % 32));
            px[i + 1] = uint16_t(2600 * (p / 32));
            px[i + 2] = uint16_t(30000 + 800 * (p % 7));
        }
        VXImageWrite2(photo.get(), VXRect{0, 0, 32, 24}, 0, -1, px.data(), 0, 0);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        EXPECT_EQ(0, ctrlr->configure());
        ctrlr->addListener([this](const VXCoreStackChangeMsg&) { ++notices; });
    }
    ~EffectStack() { ctrlr->Release(); }
    // Gives null when the insertion fails, since EXPECT_EQ only records the failure and goes on.
    // The tests here never release the returned bundle.
    VXCoreStackBundle* add(const char* classID) {
        VXCoreStackBundle* made = nullptr;
        EXPECT_EQ(0, ctrlr->insertBundle(PCModel::kGroupEffects, classID, -1, &made));
        return made;
    }
    VXCoreStackPaneBindInfo bind(VXCoreStackBundle* bundle, KMFUndoStack* undo) const {
        VXCoreStackPaneBindInfo info;
        info.bundle = bundle;
        info.stackCtrlr = ctrlr;
        info.undoStack = undo;
        return info;
    }
    // Renders the whole stack at scale 1 and reads it back as 16-bit samples, so that two pictures
    // can be compared with == for exact equality. A failed render records a failure and leaves the
    // buffer all zero.
    std::vector<uint16_t> render() const {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(0, ctrlr->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out));
        // The holder takes over the reference that createImage handed out, so it is let go on
        // return, after the pixels have been read.
        VXCoreImageOwner held(out);
        std::vector<uint16_t> px(size_t(32) * 24 * 3);
        if (out) VXImageRead2(out->vxImage(), VXRect{0, 0, 32, 24}, 0, -1, px.data(), 0, 0);
        return px;
    }
};

// Plays a whole drag: every step moves the slider silently and then announces it as a live value,
// and one final valueChanged ends the gesture. Because the signals are blocked while the value is
// set, the pane hears each step exactly once. The steps must hold at least one value for there to
// be a live phase.
void slide(TessolHSliderEditWidgetBase* slider, std::initializer_list<int> steps) {
    for (int v : steps) {
        slider->setValueAndBlockSignals(v);
        emit slider->valueChanging(v);
    }
    // The value is read back from the slider, so a step beyond its range would finish with the
    // limited value and not with the one asked for.
    emit slider->valueChanged(slider->value());
}

// Oldest entry first. Undone entries that still wait for redo are listed too, because count()
// includes them.
QStringList undoTexts(const KMFUndoStack& undo) {
    QStringList texts;
    for (int i = 0; i < undo.count(); ++i)
        texts << undo.text(i);
    return texts;
}

// An empty vector means that the bundle has no item of that class. Callers that index the result
// directly depend on the item being there with its full parameter.
std::vector<float> floatsOf(VXCoreStackBundle* bundle, const char* cls, const char* key) {
    VXCoreStackItem* item = bundle->stackItemWithClassID(QString::fromLatin1(cls));
    return item ? item->paramFloats(key) : std::vector<float>();
}

} // namespace

// The member order carries the set-up: the bundle needs the stack, and since members are destroyed
// in reverse, the pane goes before the undo stack and the controller it was bound to.
struct ChannelMixerPane : ::testing::Test {
    EffectStack stack;
    KMFUndoStack undo;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleChannelMixer);
    PaneRef pane{new VXCoreStackPaneChannelMixer()};
    VXCoreStackPaneChannelMixer* mixer() const {
        return static_cast<VXCoreStackPaneChannelMixer*>(pane.get());
    }
    const VXCoreStackPaneChannelMixer::Form& form() const { return mixer()->form(); }
    // Twelve floats, one row of four per output channel: the red, green and blue sources, then the
    // constant. The index is row * 4 + column and 1.0 stands for 100 on the slider, so green's own
    // source is 1 * 4 + 1 = 5.
    std::vector<float> matrix() const {
        return floatsOf(bundle, "VXCoreFilterChannelMixer", "ChannelMixerMatrix");
    }
    // A fatal failure here makes the test framework skip the test body, so the tests may take a
    // bound pane for granted.
    void SetUp() override { ASSERT_EQ(0, pane->setup(stack.bind(bundle, &undo))); }
};

TEST_F(ChannelMixerPane, ChoosingTheChannelShowsItsRowAndRecordsNothing) {
    const std::vector<uint16_t> before = stack.render();
    // Read after the pane is bound, so that only messages caused by the click itself could make a
    // difference.
    const int notices = stack.notices;
    form().greenChannelButton->click();
    EXPECT_EQ(1, mixer()->channel());
    EXPECT_EQ(0, undo.count());
    EXPECT_EQ(notices, stack.notices);
    // The second row of the untouched matrix is 0, 1, 0, 0, which the sliders show as red 0 and
    // green 100.
    EXPECT_EQ(0, form().redSlider->value());
    EXPECT_EQ(100, form().greenSlider->value());
    EXPECT_EQ(before, stack.render());
}

TEST_F(ChannelMixerPane, ADragIsOneEntryThatChangesThePictureAndUndoes) {
    const std::vector<uint16_t> before = stack.render();
    form().blueChannelButton->click();
    slide(form().redSlider, {10, 40, 80, 120});
    ASSERT_EQ(1, undo.count());
    // The entry is named after the output channel, the source and the final value; the steps 10,
    // 40 and 80 leave no trace in it.
    EXPECT_EQ(QStringLiteral("Blue Channel Red 120"), undo.text(0));
    // The blue row starts at 2 * 4 = 8 and the red source is its first column, so 120 is stored as
    // 1.2. Had row and column been exchanged, the value would have landed at index 2, which the
    // next check covers.
    EXPECT_FLOAT_EQ(1.2f, matrix()[8]);
    EXPECT_FLOAT_EQ(0.0f, matrix()[0 * 4 + 2]); // the red row untouched
    EXPECT_NE(before, stack.render());
    undo.undo();
    // One undo goes back to 0, the value before the drag, and not to 0.8 from the last live step
    // before the end.
    EXPECT_FLOAT_EQ(0.0f, matrix()[8]);
    EXPECT_EQ(before, stack.render());
}

TEST_F(ChannelMixerPane, TheSlidersStopAtTwoHundredPerCent) {
    for (auto* s : {form().redSlider, form().greenSlider, form().blueSlider, form().constantSlider}) {
        EXPECT_EQ(-200, s->minimum());
        EXPECT_EQ(200, s->maximum());
    }
    // A value from a document beyond the ends shows at the end.
    bundle->stackItemAtIndex(0)->setParamFloats("ChannelMixerMatrix", {5, 0, 0, -7, 0, 1, 0, 0, 0, 0, 1, 0});
    // The parameter was written straight to the item, so the pane has to be told to read it again.
    // It still shows the red row, where 5 would be 500 and -7 would be -700; the sliders stop at
    // 200 and -200.
    pane->updateFromBundle();
    EXPECT_EQ(200, form().redSlider->value());
    EXPECT_EQ(-200, form().constantSlider->value());
}

TEST_F(ChannelMixerPane, LabelsResetToTheChannelsOwnSourceAndAHoldOnlyShowsIt) {
    form().greenChannelButton->click();
    slide(form().greenSlider, {50});
    slide(form().redSlider, {30});
    slide(form().constantSlider, {20});
    // Three drags on three sliders do not merge, even though they edit the same matrix parameter.
    ASSERT_EQ(3, undo.count());
    // A hold shows the default and gives the value back.
    emit form().greenSlider->label()->holdLabelPressed();
    EXPECT_EQ(100, form().greenSlider->value());
    // During the hold the default is in the bundle itself and not just on the slider, so the
    // picture can show it as well. The release therefore has to write 0.5 back.
    EXPECT_FLOAT_EQ(1.0f, matrix()[5]);
    emit form().greenSlider->label()->holdLabelReleased();
    EXPECT_EQ(50, form().greenSlider->value());
    EXPECT_FLOAT_EQ(0.5f, matrix()[5]);
    EXPECT_EQ(3, undo.count());
    // Double-clicks: own source 100, another source 0, the constant 0.
    emit form().greenSlider->label()->doubleClicked();
    emit form().redSlider->label()->doubleClicked();
    emit form().constantSlider->label()->doubleClicked();
    EXPECT_EQ(6, undo.count());
    // The default depends on the row: in the green row the green source goes to 1 while red and
    // the constant go to 0, which gives the identity matrix again.
    EXPECT_EQ(std::vector<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}), matrix());
    undo.undo();
    // Only the last reset, that of the constant, is taken back: index 1 * 4 + 3 = 7 holds 20 / 100
    // again.
    EXPECT_FLOAT_EQ(0.2f, matrix()[7]);
}

// Binding the mixer pane to a bundle without a mixer filter succeeds. From then on a drag, a
// double-click, a hold with its release and a channel choice must each cope with the absent item,
// adding no entry and sending no change message.
TEST(ChannelMixerPaneWithoutMixer, EveryControlDoesNothing) {
    EffectStack stack;
    KMFUndoStack undo;
    VXCoreStackBundle* other = stack.add(PCModel::kBundleBleachBypass);
    PaneRef pane{new VXCoreStackPaneChannelMixer()};
    ASSERT_EQ(0, pane->setup(stack.bind(other, &undo)));
    auto* mixer = static_cast<VXCoreStackPaneChannelMixer*>(pane.get());
    const int notices = stack.notices;
    slide(mixer->form().redSlider, {50});
    emit mixer->form().redSlider->label()->doubleClicked();
    emit mixer->form().redSlider->label()->holdLabelPressed();
    emit mixer->form().redSlider->label()->holdLabelReleased();
    mixer->setChannel(2);
    EXPECT_EQ(0, undo.count());
    EXPECT_EQ(notices, stack.notices);
}

// The pane is bound to prepared settings with different values in the highlights and the shadows,
// so that showing the wrong range cannot pass unnoticed.
struct ColorBalancePane : ::testing::Test {
    EffectStack stack;
    KMFUndoStack undo;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleColorBalance);
    PaneRef pane{new VXCoreStackPaneColorBalance()};
    VXCoreStackPaneColorBalance* balance() const {
        return static_cast<VXCoreStackPaneColorBalance*>(pane.get());
    }
    const VXCoreStackPaneColorBalance::Form& form() const { return balance()->form(); }
    // Nine floats, three per range in the order highlights, midtones, shadows, each triple being
    // hue, amount and brightness. Hue is a fraction of the full circle; the other two are
    // hundredths of the slider value.
    std::vector<float> settings() const {
        return floatsOf(bundle, "VXCoreFilterColorBalance", "ColorBalanceSettings");
    }
    // The values go straight into the item before the pane is bound, so they leave no undo entry,
    // and setup has to pick up both the numbers and the stored range.
    void SetUp() override {
        bundle->stackItemAtIndex(0)->setParamFloats("ColorBalanceSettings",
                                                    {0.5f, 0.4f, 0.1f, 0, 0, 0, 0.25f, 0.6f, -0.2f});
        // The range the pane showed last is kept with the filter.
        bundle->stackItemAtIndex(0)->setParamInt("ColorBalanceRange", VXCoreStackPaneColorBalance::kShadows);
        ASSERT_EQ(0, pane->setup(stack.bind(bundle, &undo)));
    }
};

TEST_F(ColorBalancePane, ChoosingARangeShowsItsValuesAndSwatchWithoutAnEntry) {
    EXPECT_EQ(VXCoreStackPaneColorBalance::kShadows, balance()->range());
    // The shadows triple is 0.25, 0.6, -0.2: the hue shows as 0.25 * 360 = 90 degrees, the amount
    // as 60 and the brightness as -20.
    EXPECT_EQ(90, form().hueSlider->value());
    EXPECT_EQ(60, form().amountSlider->value());
    EXPECT_EQ(-20, form().brightnessSlider->value());
    form().highlightsButton->click();
    EXPECT_EQ(180, form().hueSlider->value());
    EXPECT_EQ(40, form().amountSlider->value());
    EXPECT_EQ(10, form().brightnessSlider->value());
    // The swatch is worked out from hue and amount alone; the brightness of 0.1 does not enter
    // into it.
    EXPECT_EQ(VXCoreStackPaneColorBalance::swatchColor(0.5f, 0.4f), form().swatchButton->color());
    EXPECT_TRUE(form().highlightsButton->isChecked());
    EXPECT_FALSE(form().shadowsButton->isChecked());
    EXPECT_EQ(0, undo.count());
}

TEST_F(ColorBalancePane, AmountDoubleClickIsOneEntryAndRepaintsTheSwatch) {
    const std::vector<uint16_t> before = stack.render();
    emit form().amountSlider->label()->doubleClicked();
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(0, form().amountSlider->value());
    // The shadows start at 2 * 3 = 6, so their amount is at index 7.
    EXPECT_FLOAT_EQ(0.0f, settings()[7]);
    // The hue of 0.25 is kept when the amount goes to 0; only the second argument of the swatch
    // colour changes.
    EXPECT_EQ(VXCoreStackPaneColorBalance::swatchColor(0.25f, 0.0f), form().swatchButton->color());
    EXPECT_NE(before, stack.render());
    undo.undo();
    EXPECT_FLOAT_EQ(0.6f, settings()[7]);
}

TEST_F(ColorBalancePane, ADragTintsTheRangeAsOneEntryAndTheSwatchOnlyDisplays) {
    form().midtonesButton->click();
    slide(form().hueSlider, {10, 200, 240});
    slide(form().amountSlider, {30, 70});
    // Two sliders give two entries, each with the range's name and its final value.
    EXPECT_EQ((QStringList{QStringLiteral("Midtones Hue 240"), QStringLiteral("Midtones Amount 70")}),
              undoTexts(undo));
    // The midtones start at index 3 with their hue, and 240 degrees is stored as 240 / 360, about
    // 0.667. The comparison has a tolerance because that fraction has no exact float.
    EXPECT_NEAR(240.0f / 360.0f, settings()[3], 1e-5);
    EXPECT_FALSE(form().swatchButton->isEnabled());
}

struct BleachBypassPane : ::testing::Test {
    EffectStack stack;
    KMFUndoStack undo;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleBleachBypass);
    PaneRef pane{new VXCoreStackPaneBleachBypass()};
    VXCoreStackPaneBleachBypass* bleach() const {
        return static_cast<VXCoreStackPaneBleachBypass*>(pane.get());
    }
    const VXCoreStackPaneBleachBypass::Form& form() const { return bleach()->form(); }
    VXCoreStackItem* item() const { return bundle->stackItemAtIndex(0); }
    // The tint is stored as three components from 0 to 1. Turning it into a QColor lets the tests
    // compare it directly with the colours they send through the button.
    QColor tint() const {
        const VXVec3F v = item()->paramVXVec3F("BleachBypassTintColor");
        return QColor::fromRgbF(v.x, v.y, v.z);
    }
    // The tint amount is set above zero before binding, so that a change of tint can show in the
    // render and the preparation itself is not an undo entry.
    void SetUp() override {
        item()->setParamFloat("BleachBypassTintAmount", 0.6f);
        ASSERT_EQ(0, pane->setup(stack.bind(bundle, &undo)));
    }
};

TEST_F(BleachBypassPane, APickerSessionIsOneTintEntryAndACancelLeavesTheTintFromBefore) {
    const QColor before = tint();
    emit form().tintColorButton->colorChanging(QColor(200, 40, 40));
    emit form().tintColorButton->colorChanging(QColor(40, 200, 40));
    // A live colour is already in the bundle while the picker is open, which is what makes
    // restoring it after a cancel necessary.
    EXPECT_EQ(QColor(40, 200, 40), tint());
    emit form().tintColorButton->colorChanged(QColor(40, 40, 200));
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(QStringLiteral("Tint Color"), undo.text(0));
    EXPECT_EQ(QColor(40, 40, 200), tint());
    undo.undo();
    // The undo skips both live colours and returns the tint from before the first of them.
    EXPECT_EQ(before, tint());
    // Brings the blue tint back, so that the cancelled session below starts from a colour other
    // than the default and a reset to the default could not pass for a restore.
    undo.redo();
    // Cancelled after moving: the tint from before the dialog, no entry.
    emit form().tintColorButton->colorChanging(QColor(250, 250, 0));
    emit form().tintColorButton->colorPickerCanceled();
    EXPECT_EQ(QColor(40, 40, 200), tint());
    EXPECT_EQ(QColor(40, 40, 200), form().tintColorButton->color());
    EXPECT_EQ(1, undo.count());
    // A final colour with no live one before it.
    emit form().tintColorButton->colorChanged(QColor(10, 120, 90));
    // The pane must take the tint from before out of the bundle at this point, because no live
    // colour has opened a gesture that would have noted it.
    EXPECT_EQ(2, undo.count());
    EXPECT_EQ(QColor(10, 120, 90), tint());
}

TEST_F(BleachBypassPane, TheHueSliderTurnsOnlyTheHueAndAGreyStaysGrey) {
    // This counts as the first entry, which is why the hue drag below ends at 2. Hue 30 with
    // saturation 120 and value 200 is a real colour whose hue can be turned.
    emit form().tintColorButton->colorChanged(QColor::fromHsv(30, 120, 200));
    const std::vector<uint16_t> before = stack.render();
    slide(form().hueSlider, {100, 200});
    EXPECT_EQ(2, undo.count());
    EXPECT_EQ(QStringLiteral("Tint Color"), undo.text(1));
    // The tint is stored as red, green and blue, so the hue has to be worked back out; the
    // tolerance of 1 absorbs the rounding on the way there and back.
    const QColor turned = tint().toHsv();
    EXPECT_NEAR(200, turned.hsvHue(), 1);
    EXPECT_NEAR(120, turned.hsvSaturation(), 1);
    EXPECT_NEAR(200, turned.value(), 1);
    EXPECT_NE(before, stack.render());
    emit form().tintColorButton->colorChanged(QColor(128, 128, 128));
    slide(form().hueSlider, {300});
    EXPECT_EQ(QColor(128, 128, 128), tint());
    // A grey has saturation 0, so every hue gives the same colour. Setting the grey is the third
    // entry, and the drag that changes nothing must not become a fourth.
    EXPECT_EQ(3, undo.count());
}

TEST_F(BleachBypassPane, HueLabelHoldShowsTheStartingTintAndADoubleClickSetsIt) {
    // Taken from a new bundle, so this is the default tint that the hold shows and the
    // double-click sets.
    const QColor start = tint();
    emit form().tintColorButton->colorChanged(QColor(20, 90, 200));
    emit form().hueSlider->label()->holdLabelPressed();
    EXPECT_EQ(start, tint());
    emit form().hueSlider->label()->holdLabelReleased();
    EXPECT_EQ(QColor(20, 90, 200), tint());
    // The single entry is the picker's colour; pressing and releasing the label adds none.
    EXPECT_EQ(1, undo.count());
    emit form().hueSlider->label()->doubleClicked();
    EXPECT_EQ(2, undo.count());
    EXPECT_EQ(start, tint());
}

TEST_F(BleachBypassPane, BoundSlidersAreOneEntryEachAndTabReachesTheHue) {
    slide(form().saturationSlider, {-20, -60});
    ASSERT_EQ(1, undo.count());
    // The slider shows hundredths: -60 is stored as -0.6.
    EXPECT_NEAR(-0.6f, item()->paramFloat("BleachBypassSaturation"), 1e-5);
    const QList<QWidget*> order = pane->tabFocusList();
    const int sat = order.indexOf(form().saturationSlider->lineEdit());
    // indexOf gives -1 for an absent widget, and then sat + 1 would quietly point at the first
    // one. This check and the next keep at() within the list.
    ASSERT_GE(sat, 0);
    ASSERT_LT(sat + 1, order.size());
    EXPECT_EQ(form().hueSlider->lineEdit(), order.at(sat + 1));
}

// A gesture still open when the pane goes is dropped, never pushed.
TEST(EffectPanes, AnOpenGestureIsDroppedWithThePane) {
    // The stack and the undo stack live in the outer scope, so they outlive the pane and the entry
    // count can be read once it is gone.
    EffectStack stack;
    KMFUndoStack undo;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleChannelMixer);
    {
        PaneRef pane{new VXCoreStackPaneChannelMixer()};
        ASSERT_EQ(0, pane->setup(stack.bind(bundle, &undo)));
        auto* mixer = static_cast<VXCoreStackPaneChannelMixer*>(pane.get());
        // The slide helper is not used here because it ends with valueChanged. A lone
        // valueChanging leaves the gesture open when the inner scope destroys the pane.
        mixer->form().redSlider->setValueAndBlockSignals(40);
        emit mixer->form().redSlider->valueChanging(40);
    }
    EXPECT_EQ(0, undo.count());
}

struct AntiquePane : ::testing::Test {
    EffectStack stack;
    KMFUndoStack undo;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleAntique);
    PaneRef pane{new VXCoreStackPaneAntique()};
    VXCoreStackPaneAntique* antique() const { return static_cast<VXCoreStackPaneAntique*>(pane.get()); }
    QComboBox* list() const { return antique()->form().colorComboBox; }
    // Reads the toning from the bundle's item by the pane's keys and not from the list, so a test
    // can tell what is stored from what is selected.
    VXCoreStackPaneColorData::ColorData toning() const {
        return VXCoreStackPaneColorData::readColorData(bundle->stackItemAtIndex(0),
                                                       VXCoreStackPaneAntique::kToningKeys);
    }
    void SetUp() override { ASSERT_EQ(0, pane->setup(stack.bind(bundle, &undo))); }
};

TEST_F(AntiquePane, TheListHoldsTheStockTonesAndAToneOfNoEntrySelectsNoneAndStays) {
    ASSERT_EQ(13, list()->count());
    EXPECT_EQ(QStringLiteral("Athens"), list()->itemText(0));
    EXPECT_EQ(QStringLiteral("Yalta"), list()->itemText(12));
    EXPECT_FALSE(list()->itemIcon(0).isNull());
    // A new bundle's warm toning is none of the stock ones: nothing is
    // selected and nothing written.
    const auto before = toning();
    // An index of -1 is Qt's way of saying that no item is current. The refresh that follows must
    // neither pick the nearest tone nor write one to the bundle.
    EXPECT_EQ(-1, list()->currentIndex());
    pane->updateFromBundle();
    EXPECT_EQ(before, toning());
    EXPECT_EQ(0, undo.count());
}

TEST_F(AntiquePane, HoverPreviewsAChoiceIsOneEntryAndAListClosedUnchosenRestores) {
    const auto before = toning();
    const std::vector<uint16_t> rendered = stack.render();
    const int paris = list()->findText(QStringLiteral("Paris"));
    // Emitting highlighted by hand stands for the pointer resting on an entry of the open list;
    // the current index does not change.
    emit list()->highlighted(paris);
    EXPECT_EQ(antique()->colorDataForName(QStringLiteral("Paris")), toning());
    EXPECT_NE(rendered, stack.render());
    EXPECT_EQ(0, undo.count());
    // Closing without a choice has to take the preview back in the bundle as well as in the
    // picture. The cast is needed because list() gives a plain QComboBox, which has no hidingPopup
    // signal.
    emit static_cast<TessolComboBoxBase*>(list())->hidingPopup();
    EXPECT_EQ(before, toning());
    EXPECT_EQ(rendered, stack.render());
    // Hover over two, choose "Kiev": one entry, its undo gives the toning
    // from before the list opened.
    emit list()->highlighted(paris);
    const int kiev = list()->findText(QStringLiteral("Kiev"));
    emit list()->highlighted(kiev);
    // The choice arrives before the list closes. The hidingPopup that follows must then see the
    // gesture as finished, or it would restore the old toning over the chosen one.
    list()->setCurrentIndex(kiev);
    emit static_cast<TessolComboBoxBase*>(list())->hidingPopup();
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(QStringLiteral("Color Kiev"), undo.text(0));
    const auto k = toning();
    EXPECT_FLOAT_EQ(0.8f, k.balance);
    EXPECT_FLOAT_EQ(0.6f, k.highlightAmount);
    EXPECT_EQ(QColor(209, 223, 231), k.highlightColor);
    EXPECT_FLOAT_EQ(0.6f, k.shadowAmount);
    EXPECT_EQ(QColor(55, 42, 55), k.shadowColor);
    undo.undo();
    // Both hovered tones are skipped: the entry holds the toning from before the first highlight,
    // not the Paris preview.
    EXPECT_EQ(before, toning());
    pane->updateFromBundle();
    // The restored toning matches no stock entry, so after a refresh the list goes back to no
    // selection. The redo below selects the entry again by comparing values.
    EXPECT_EQ(-1, list()->currentIndex());
    undo.redo();
    pane->updateFromBundle();
    EXPECT_EQ(kiev, list()->currentIndex());
}

// Both stock tables: every entry has a record and a swatch, names with
// spaces and "&" find theirs, and a name of no entry gives the default
// record; the lookups stay safe once the list's records are cleared.
TEST(ColorPresets, EveryEntryLoadsAndTheLookupsStaySafe) {
    // A minimal user of the shared colour list code: it supplies a combo box, a resource folder
    // and a table, and the base class does the filling and the lookups. The const_cast is there
    // because the const accessor has to return a writable pointer to a member.
    struct Toner : VXCoreStackPaneColorData {
        QComboBox combo;
        QComboBox* colorComboBox() const override { return const_cast<QComboBox*>(&combo); }
        QString presetFolder() const override { return QString::fromLatin1(kTonerColorPresetFolder); }
        const VXColorPreset* presetTable(int* count) const override {
            *count = 30;
            return kTonerColorPresets;
        }
    } toner;
    // Fills the combo box and the records side by side, so an item's index is also the index of
    // its record.
    toner.fillColorComboBox();
    ASSERT_EQ(30, toner.combo.count());
    EXPECT_EQ(QStringLiteral("None"), toner.combo.itemText(0));
    EXPECT_EQ(QStringLiteral("Sepia 3"), toner.combo.itemText(29));
    for (int i = 0; i < 30; ++i) {
        EXPECT_FALSE(toner.combo.itemIcon(i).isNull()) << i;
        // Looking up by position and by the shown text must lead to the same record, so item order
        // and record order cannot drift apart.
        EXPECT_EQ(toner.colorDataAt(i), toner.colorDataForName(toner.combo.itemText(i))) << i;
    }
    const auto gold = toner.colorDataForName(QStringLiteral("Gold & Iron Blue"));
    EXPECT_FLOAT_EQ(0.35f, gold.highlightAmount);
    EXPECT_EQ(QColor(57, 56, 54), gold.shadowColor);
    // The search runs the other way here, from a record's values to its position.
    EXPECT_EQ(17, toner.findColorIndex(gold));
    EXPECT_EQ(VXCoreStackPaneColorData::ColorData(), toner.colorDataForName(QStringLiteral("Nowhere")));
    toner.clearColorData();
    EXPECT_EQ(-1, toner.findColorIndex(gold));
    // Index 3 was valid until the records were cleared and 99 is beyond the thirty entries; both
    // give the default record instead of reading outside the list.
    EXPECT_EQ(VXCoreStackPaneColorData::ColorData(), toner.colorDataAt(3));
    EXPECT_EQ(VXCoreStackPaneColorData::ColorData(), toner.colorDataAt(99));
}

// A list's records come from the entries' preset files: an entry whose file
// is missing still gets an item, with the default record and a drawn swatch.
TEST(ColorPresets, AnEntryWithoutItsPresetFileGetsTheDefaultRecord) {
    // The table has to be static: a member function of a local struct may use the enclosing
    // function's static variables but not its automatic ones.
    static const VXColorPreset table[2] = {kAntiqueColorPresets[10],
                                           {"Nowhere", 10, 20, {1, 2, 3}, 30, {4, 5, 6}}};
    struct List : VXCoreStackPaneColorData {
        QComboBox combo;
        QComboBox* colorComboBox() const override { return const_cast<QComboBox*>(&combo); }
        const VXColorPreset* presetTable(int* count) const override {
            *count = 2;
            return table;
        }
    } list;
    list.fillColorComboBox();
    ASSERT_EQ(2, list.combo.count());
    EXPECT_EQ(QStringLiteral("Paris"), list.combo.itemText(0));
    EXPECT_EQ(VXCoreStackPaneColorData::colorDataOf(kAntiqueColorPresets[10]), list.colorDataAt(0));
    EXPECT_EQ(QStringLiteral("Nowhere"), list.combo.itemText(1));
    // The default record, and not the 10, 20 and 30 from the table row, shows that the values come
    // from the file and that the table does not step in for it.
    EXPECT_EQ(VXCoreStackPaneColorData::ColorData(), list.colorDataAt(1));
    EXPECT_FALSE(list.combo.itemIcon(1).isNull());
    VXCoreStackPaneColorData::ColorData read;
    // Set to a value of its own, so that the comparison after the failed load proves the record
    // was reset and not just left alone.
    read.balance = 0.1f;
    EXPECT_FALSE(VXCoreStackPaneColorData::loadPresetRecord(QString::fromLatin1(kAntiqueColorPresetFolder),
                                                            QStringLiteral("Nowhere"), &read));
    EXPECT_EQ(VXCoreStackPaneColorData::ColorData(), read);
    // "Gold & Iron Blue" reads under its name, "&" kept.
    EXPECT_TRUE(VXCoreStackPaneColorData::loadPresetRecord(QString::fromLatin1(kTonerColorPresetFolder),
                                                           QStringLiteral("Gold & Iron Blue"), &read));
    EXPECT_EQ(QColor(57, 56, 54), read.shadowColor);
}

namespace {

// A preset file of the program's resources as a dictionary (null when
// missing or unreadable).
CFRef<CFPropertyListRef> presetFile(const QString& folder, const QString& name) {
    // Paths beginning with ":/" find only resources that are registered, so this has to run before
    // the first file is opened.
    VXEffectPresetResourcesInit();
    QFile file(QStringLiteral(":/%1/%2.VXEffects").arg(folder, name));
    if (!file.open(QIODevice::ReadOnly)) return CFRef<CFPropertyListRef>();
    const QByteArray bytes = file.readAll();
    // Both objects come from Create functions, so each holder takes over the one reference and
    // releases it on every way out.
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size())));
    CFRef<CFPropertyListRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr));
    // The null test comes first because the type of a null reference cannot be asked for. A list
    // or a string at the top level is treated like an unreadable file.
    if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) return CFRef<CFPropertyListRef>();
    return plist;
}
// Gives null both for a missing value and for one of another type. The result is borrowed: whoever
// holds the outer object has to keep it alive while the dictionary is in use.
CFDictionaryRef asDict(CFTypeRef value) {
    return value && CFGetTypeID(value) == CFDictionaryGetTypeID() ? CFDictionaryRef(value) : nullptr;
}
int intOf(CFDictionaryRef dict, const char* key) {
    // A missing or non-numeric value becomes -9999, a number the tables do not use, so a
    // comparison with a real value fails. The sort order check also uses it to mean that the key
    // is absent.
    return int(vxpanecf::toDouble(vxpanecf::get(dict, key), -9999));
}
QColor colourOf(CFDictionaryRef dict, const char* key) {
    CFDictionaryRef c = asDict(vxpanecf::get(dict, key));
    // Anything but an opaque colour of version 1 gives an invalid QColor, which compares unequal
    // to the table's valid colours and so fails the test at that entry.
    return c && intOf(c, "alpha") == 255 && intOf(c, "qColorVersion") == 1
               ? QColor(intOf(c, "red"), intOf(c, "green"), intOf(c, "blue"))
               : QColor();
}
// Gives a null image when there is no such picture. It does not register the resources itself; the
// callers here have read a preset through presetFile before.
QImage swatchOf(const QString& folder, const QString& name) {
    return QImage(QStringLiteral(":/%1/%2.png").arg(folder, name));
}

} // namespace

// All five stock tables: every entry has its preset file and its 14 x 12
// swatch under its name (spaces and "&" kept), and the file holds the
// table's values.
TEST(PresetResources, EveryEntryOfTheFiveTablesHasItsFileAndSwatchWithTheTablesValues) {
    const struct {
        const char* folder;
        const VXColorPreset* table;
        int count;
    } colourTables[] = {{kAntiqueColorPresetFolder, kAntiqueColorPresets, 13},
                        {kTonerColorPresetFolder, kTonerColorPresets, 30}};
    for (const auto& t : colourTables)
        for (int i = 0; i < t.count; ++i) {
            const VXColorPreset& p = t.table[i];
            const QString name = QString::fromUtf8(p.name);
            SCOPED_TRACE(name.toStdString());
            // The named holder keeps the plist alive through the loop body; d and everything read
            // from it are borrowed from it.
            const CFRef<CFPropertyListRef> file = presetFile(QString::fromLatin1(t.folder), name);
            CFDictionaryRef d = asDict(file.get());
            ASSERT_TRUE(d);
            EXPECT_EQ(name, vxpanecf::toQString(vxpanecf::get(d, "presetName")));
            EXPECT_EQ(8, intOf(d, "presetTonerVersion"));
            EXPECT_EQ(p.balance, intOf(d, "balance"));
            EXPECT_EQ(p.highlightAmount, intOf(d, "highlightAmount"));
            EXPECT_EQ(p.shadowAmount, intOf(d, "shadowAmount"));
            const QColor hi(p.highlightColor[0], p.highlightColor[1], p.highlightColor[2]);
            const QColor lo(p.shadowColor[0], p.shadowColor[1], p.shadowColor[2]);
            EXPECT_EQ(hi, colourOf(d, "highlightColor"));
            EXPECT_EQ(lo, colourOf(d, "shadowColor"));
            // Only "None" carries a sort order, -1. For the other entries the expected -9999 means
            // that the file must not have the key at all.
            EXPECT_EQ(name == QLatin1String("None") ? -1 : -9999, intOf(d, "sortOrder"));
            const QImage swatch = swatchOf(QString::fromLatin1(t.folder), name);
            // A fatal check, because the pixel reads below need an image of this size. With 12
            // rows, row 3 lies in the upper half, which shows the highlight colour, and row 8 in
            // the lower half with the shadow colour.
            ASSERT_EQ(QSize(14, 12), swatch.size());
            EXPECT_EQ(hi.rgb(), swatch.pixel(6, 3));
            EXPECT_EQ(lo.rgb(), swatch.pixel(6, 8));
        }
    for (const VXPositionPreset& p : kPositionPresets) {
        const QString name = QString::fromUtf8(p.name);
        SCOPED_TRACE(name.toStdString());
        const CFRef<CFPropertyListRef> file = presetFile(QString::fromLatin1(kPositionPresetFolder), name);
        CFDictionaryRef d = asDict(file.get());
        ASSERT_TRUE(d);
        EXPECT_EQ(name, vxpanecf::toQString(vxpanecf::get(d, "presetName")));
        EXPECT_EQ(8, intOf(d, "presetPhotoFilterVersion"));
        EXPECT_EQ(p.angle, intOf(d, "angle"));
        EXPECT_EQ(p.distance, intOf(d, "distance"));
        EXPECT_EQ(p.transition, intOf(d, "transition"));
        // Position presets have no colours to compare, so only the size of the picture is checked;
        // a missing one would have an empty size and fail.
        EXPECT_EQ(QSize(14, 12), swatchOf(QString::fromLatin1(kPositionPresetFolder), name).size());
    }
    const struct {
        const char* folder;
        const QMap<QString, QString>& table;
    } curveTables[] = {{kDefaultCurvePresetFolder, VXDefaultCurvePresets()},
                       {kCrossProcessCurvePresetFolder, VXCrossProcessCurvePresets()}};
    for (const auto& t : curveTables) {
        EXPECT_EQ(QString::fromLatin1(t.folder) == QLatin1String(kDefaultCurvePresetFolder) ? 10 : 6,
                  t.table.size());
        for (const QString& name : t.table.keys()) {
            SCOPED_TRACE(name.toStdString());
            const CFRef<CFPropertyListRef> file = presetFile(QString::fromLatin1(t.folder), name);
            CFDictionaryRef d = asDict(file.get());
            ASSERT_TRUE(d);
            EXPECT_EQ(name, vxpanecf::toQString(vxpanecf::get(d, "presetName")));
            EXPECT_EQ(8, intOf(d, "presetCurvesVersion"));
            const char* keys[] = {"curveComposite", "curveRed", "curveGreen", "curveBlue"};
            // The position in the key list is also the id the file must carry: composite 0, red 1,
            // green 2, blue 3.
            for (int id = 0; id < 4; ++id) {
                CFDictionaryRef curve = asDict(vxpanecf::get(d, keys[id]));
                ASSERT_TRUE(curve) << keys[id];
                EXPECT_EQ(id, intOf(curve, "id"));
                EXPECT_EQ(11, intOf(curve, "controlPointCount"));
                CFTypeRef points = vxpanecf::get(curve, "controlPoints");
                ASSERT_TRUE(points && CFGetTypeID(points) == CFArrayGetTypeID());
                ASSERT_EQ(11, CFArrayGetCount(CFArrayRef(points)));
                // A point sits in the slot of its x; the ends are used.
                int used = 0;
                for (CFIndex slot = 0; slot < 11; ++slot) {
                    CFDictionaryRef pt = asDict(CFArrayGetValueAtIndex(CFArrayRef(points), slot));
                    ASSERT_TRUE(pt);
                    // A missing coordinate reads as -2, while an unused slot holds -1 for both. A
                    // missing y is therefore caught in either branch: it is neither -1 nor within
                    // 0 to 1.
                    const double x = vxpanecf::toDouble(vxpanecf::get(pt, "controlPointX"), -2);
                    const double y = vxpanecf::toDouble(vxpanecf::get(pt, "controlPointY"), -2);
                    if (x < 0) {
                        EXPECT_EQ(-1.0, y);
                        continue;
                    }
                    ++used;
                    // There is one slot for each tenth of the x axis: a point at x = 0.3 must be
                    // in slot 3, and the ends 0 and 1 belong in slots 0 and 10.
                    EXPECT_EQ(slot, std::lround(x * 10)) << keys[id];
                    EXPECT_TRUE(y >= 0 && y <= 1);
                }
                // A curve needs at least two points to run between; a file with only unused slots
                // would pass every check inside the loop.
                EXPECT_GE(used, 2);
            }
            EXPECT_EQ(QSize(14, 12), swatchOf(QString::fromLatin1(t.folder), name).size());
            // What the list shows is the file's look.
            const VXCoreStackPaneCurvesData::CurvesData look =
                VXCoreStackPaneCurvesData::loadPreset(QString::fromLatin1(t.folder), name);
            // Not a fatal check, so that the release below is reached even when a curve is
            // missing; that is also why each pointer is tested there.
            EXPECT_TRUE(look.complete());
            // loadPreset hands over a reference to each curve, and the struct does not give them
            // back by itself, so the loop has to.
            for (VXBezierCurve* c : {look.composite, look.red, look.green, look.blue})
                if (c) c->Release();
        }
    }
    // A missing resource names nothing.
    EXPECT_FALSE(presetFile(QString::fromLatin1(kAntiqueColorPresetFolder), QStringLiteral("Nowhere")));
    EXPECT_TRUE(swatchOf(QString::fromLatin1(kAntiqueColorPresetFolder), QStringLiteral("Nowhere")).isNull());
}

// The hub as the edit module hands it out: the centering tool's points and
// the end of a one-shot session.
class CenterHub : public QObject {
    Q_OBJECT
signals:
    // The tests emit these signals by hand: changing for each move of a drag, changed for the
    // release of the button. As the class is defined in a .cpp file, the .moc include further down
    // supplies the signal bodies.
    void centerPointChanging(float x, float y);
    void centerPointChanged(float x, float y);
    void clearOneShotToolSession();
};

// Hands the pane the hub as its emitter, while the base class notes in tools which tools were
// begun and ended. The hub is a plain member, so the host has to outlive any pane that is
// connected to it.
class CenterHost : public FakeModuleCtrlr {
public:
    CenterHub centerHub;
    QObject* emitter() override { return &centerHub; }
};

// The host is declared before the pane and so destroyed after it; the hub's signals still exist
// while the pane is being taken down.
struct BlurPane : ::testing::Test {
    EffectStack stack;
    KMFUndoStack undo;
    CenterHost host;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleBlur);
    PaneRef pane{new VXCoreStackPaneBlur()};
    VXCoreStackPaneBlur* blur() const { return static_cast<VXCoreStackPaneBlur*>(pane.get()); }
    const VXCoreStackPaneBlur::Form& form() const { return blur()->form(); }
    VXCoreStackBundleBlur* blurBundle() const { return dynamic_cast<VXCoreStackBundleBlur*>(bundle); }
    std::vector<float> center() const {
        return floatsOf(bundle, "VXCoreFilterRadialBlur", "RadialBlurCenter");
    }
    // The host must be in the bind info before setup, since this is the only place where the pane
    // is given one.
    void SetUp() override {
        auto info = stack.bind(bundle, &undo);
        info.host = &host;
        ASSERT_EQ(0, pane->setup(info));
    }
    // Asks isHidden and not isVisible, because the pane is never put on screen here and isVisible
    // is false for each child of a window that is not shown.
    bool shown(QWidget* w) const { return !w->isHidden(); }
};

TEST_F(BlurPane, NoFilterOnIsTypeZeroAndATypeChoiceIsOneNamedEntry) {
    // Switches off the one filter that is on in the new bundle. With none on, the pane falls back
    // to type 0 and shows the Gaussian controls.
    blurBundle()->setGaussianBlurFilterEnabled(false);
    pane->updateFromBundle();
    EXPECT_EQ(0, blur()->blurType());
    EXPECT_EQ(0, form().typeComboBox->currentIndex());
    EXPECT_TRUE(shown(form().gbWidget));
    EXPECT_FALSE(shown(form().mbWidget));
    EXPECT_FALSE(shown(form().rbCenteringWidget));
    const std::vector<uint16_t> before = stack.render();
    form().typeComboBox->setCurrentIndex(1);
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(QStringLiteral("Type Motion"), undo.text(0));
    // Choosing a type switches one filter on and the others off together, within the single entry
    // checked above.
    EXPECT_TRUE(blurBundle()->isMotionBlurFilterEnabled());
    EXPECT_FALSE(blurBundle()->isGaussianBlurFilterEnabled());
    EXPECT_TRUE(shown(form().mbWidget));
    EXPECT_FALSE(shown(form().gbWidget));
    slide(form().mbDistanceSlider, {20, 60});
    EXPECT_EQ(2, undo.count());
    // The earlier render had no filter on, so this compares it with the motion blur at its new
    // distance of 60.
    EXPECT_NE(before, stack.render());
    form().typeComboBox->setCurrentIndex(2);
    EXPECT_TRUE(shown(form().rbCenteringWidget));
    undo.undo();
    pane->updateFromBundle(); // what the module does after every undo
    // Only the choice of the third type is undone, so the list is back at 1, the motion blur, and
    // the centering controls are hidden again.
    EXPECT_EQ(1, form().typeComboBox->currentIndex());
    EXPECT_FALSE(shown(form().rbCenteringWidget));
}

TEST_F(BlurPane, ACentreDragIsOneEntryAndAClickWithoutADragEndsTheSession) {
    // Choosing the radial blur is itself an undo entry. That is why the counts in this test are
    // one higher than the number of centre changes.
    form().typeComboBox->setCurrentIndex(2);
    form().rbCenterButton->click();
    ASSERT_TRUE(blur()->centeringSessionActive());
    // Comparing the whole list shows that the tool was begun exactly once by the click.
    EXPECT_EQ(std::vector<int>{VXCoreStackPaneBlur::kCenteringTool}, host.tools.begun);
    const std::vector<uint16_t> before = stack.render();
    emit host.centerHub.centerPointChanging(0.3f, 0.4f);
    emit host.centerHub.centerPointChanging(0.1f, 0.2f);
    emit host.centerHub.centerPointChanged(0.1f, 0.2f);
    ASSERT_EQ(2, undo.count());
    EXPECT_EQ(QStringLiteral("Center Changed"), undo.text(1));
    // The final point equals the last live one, so the entry has to come from the difference to
    // the centre before the drag, 0.5, 0.5, and not from the last step.
    EXPECT_EQ(std::vector<float>({0.1f, 0.2f}), center());
    EXPECT_NE(before, stack.render());
    // The tool is a one-shot: the finished drag ends the session and lets the button go without
    // another click.
    EXPECT_FALSE(blur()->centeringSessionActive());
    EXPECT_FALSE(form().rbCenterButton->isChecked());
    undo.undo();
    EXPECT_EQ(std::vector<float>({0.5f, 0.5f}), center());
    // A click without a drag: nothing moves, the session ends.
    form().rbCenterButton->click();
    // A changed signal without a changing one before it is a plain click. Its position, 0.9, 0.9,
    // must be ignored.
    emit host.centerHub.centerPointChanged(0.9f, 0.9f);
    EXPECT_EQ(std::vector<float>({0.5f, 0.5f}), center());
    EXPECT_EQ(1, undo.index()); // no new entry: the undone one still waits for redo
    // The count alone would not tell: a push would first drop the undone entry and then add its
    // own, again giving 2, but the index would move from 1 to 2.
    EXPECT_EQ(2, undo.count());
    EXPECT_FALSE(blur()->centeringSessionActive());
}

TEST_F(BlurPane, ASessionEndedMidDragOrUncheckedLeavesNothingConnected) {
    form().typeComboBox->setCurrentIndex(2);
    form().rbCenterButton->click();
    emit host.centerHub.centerPointChanging(0.2f, 0.8f);
    // Escape or another tool: the palette ends the session.
    emit host.centerHub.clearOneShotToolSession();
    // The live centre of 0.2, 0.8 was already in the bundle, so ending the session has to write
    // the old one back. The one entry left is the choice of the blur type.
    EXPECT_EQ(std::vector<float>({0.5f, 0.5f}), center());
    EXPECT_EQ(1, undo.count());
    EXPECT_FALSE(form().rbCenterButton->isChecked());
    // The hub goes on sending while other tools are used; after the session these signals must no
    // longer reach the pane.
    emit host.centerHub.centerPointChanging(0.7f, 0.7f);
    emit host.centerHub.centerPointChanged(0.7f, 0.7f);
    EXPECT_EQ(std::vector<float>({0.5f, 0.5f}), center());
    // Unchecking the button ends it too.
    form().rbCenterButton->click();
    ASSERT_TRUE(blur()->centeringSessionActive());
    // A second click on the checked button ends the session from the pane's side, so the pane also
    // has to tell the host to end the tool, which the count below confirms.
    form().rbCenterButton->click();
    EXPECT_FALSE(blur()->centeringSessionActive());
    EXPECT_GE(host.tools.ended, 1);
    emit host.centerHub.centerPointChanging(0.7f, 0.7f);
    EXPECT_EQ(std::vector<float>({0.5f, 0.5f}), center());
    EXPECT_EQ(1, undo.count());
}

#include "test_effectpanes1.moc"

// An effect without a pane of its own gets the plain pane: its options area
// must show the bundle's blending values and change them (a converted Noise
// Reduction layer at full strength once showed Opacity 0 there).
TEST(PlainEffectPane, TheOptionsAreaShowsAndChangesTheBlending) {
    // Uses the base pane class directly, so what is tested is the options area that setup fills in
    // without any effect controls of its own.
    EffectStack stack;
    KMFUndoStack undo;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleNoiseReduction);
    ASSERT_TRUE(bundle);
    VXCoreStackItem* blending = VXCoreStackPaneBlendingItem(bundle);
    ASSERT_TRUE(blending);
    // Written before setup and different from both 0 and full strength, so that neither an
    // unfilled slider nor a default could pass for the right value.
    blending->setParamFloat("BlendingOptionsOpacity", 0.6f);
    PaneRef pane{new VXCoreStackPane()};
    ASSERT_EQ(0, pane->setup(stack.bind(bundle, &undo))); // the pane controller refreshes nothing after this
    VXCoreStackOptionsWidget* options = pane->optionsWidget();
    ASSERT_TRUE(options);
    auto* opacity = static_cast<TessolHSliderEditWidgetBase*>(options->opacitySlider());
    EXPECT_EQ(60, opacity->value());

    // The last step, 25, is stored as 0.25, and the three steps together make one entry whose undo
    // returns to 0.6.
    slide(opacity, {50, 35, 25});
    ASSERT_EQ(1, undo.count());
    EXPECT_FLOAT_EQ(0.25f, blending->paramFloat("BlendingOptionsOpacity"));
    undo.undo();
    EXPECT_FLOAT_EQ(0.6f, blending->paramFloat("BlendingOptionsOpacity"));
    // Undo changes only the bundle; the slider follows once the pane reads it again.
    ASSERT_EQ(0, pane->updateFromBundle()); // what the pane controller does on a stack change
    EXPECT_EQ(60, opacity->value());
}

// The chosen output channel and tonal range must be told from the others on
// screen (the buttons' own style once hid the checked state).
TEST(EffectPanes, TheChosenChannelAndRangeShowAsChosen) {
    EffectStack stack;
    KMFUndoStack undo;
    PaneRef mixerPane{new VXCoreStackPaneChannelMixer()};
    // Both panes share one edit stack and one undo stack, each with a bundle of its own. Only the
    // look of the buttons matters here.
    ASSERT_EQ(0, mixerPane->setup(stack.bind(stack.add(PCModel::kBundleChannelMixer), &undo)));
    PaneRef balancePane{new VXCoreStackPaneColorBalance()};
    ASSERT_EQ(0, balancePane->setup(stack.bind(stack.add(PCModel::kBundleColorBalance), &undo)));
    // These references point into the panes, which stay alive to the end of the test.
    const auto& mixer = static_cast<VXCoreStackPaneChannelMixer*>(mixerPane.get())->form();
    const auto& balance = static_cast<VXCoreStackPaneColorBalance*>(balancePane.get())->form();
    const struct {
        QAbstractButton* chosen;
        QAbstractButton* other;
    } rows[] = {{mixer.greenChannelButton, mixer.redChannelButton},
                {balance.highlightsButton, balance.midtonesButton}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.chosen->objectName().toStdString());
        // Neither chosen button is the one its pane starts with or the one beside it in the row,
        // so the click has to move the checked state.
        row.chosen->click();
        ASSERT_TRUE(row.chosen->isChecked());
        ASSERT_FALSE(row.other->isChecked());
        // grab() draws the widget into a pixmap even when it is not on screen, so the style's real
        // drawing is compared and not just the checked flag.
        const QImage chosen = row.chosen->grab().toImage(), other = row.other->grab().toImage();
        // The point lies at half the width and three pixels below the top edge. The same point is
        // read in both pictures, so the buttons need to be of similar size.
        const QPoint inside(chosen.width() / 2, 3);
        EXPECT_NE(chosen.pixel(inside), other.pixel(inside));
    }
}
