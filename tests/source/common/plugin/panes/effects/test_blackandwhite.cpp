// The black-and-white pane on a real edit stack: the conversion switch and
// the collapsible sections, the toner list (previews, one entry per choice, a
// list closed without a choice leaves the toner alone), the toner colours,
// the film grain's "None", and the target-brightness drag on the photo.

#include <QApplication>

#include <vector>

#include "PCMagicDropperToolCtrlr.h"
#include "panes_test_util.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpaneeffectsblackandwhite.h"

using namespace panestest;

namespace {

// One-shot sessions as the palette runs them.
class BWTools : public IVXModuleToolCtrlr {
public:
    // Both pointers are borrowed and filled in by the fixture's SetUp. The end of a running
    // session goes through hub without a null check, so it has to be set before a session can end.
    FakeEmitter* hub = nullptr;
    KMFToolCtrlrBase* tool = nullptr;
    std::vector<int> begun;
    bool running = false;
    // A session still running is ended first, so the hub hears about its end before the new id is
    // recorded and running is set again.
    void beginOneShotToolSession(int id) override {
        if (running) endOneShotToolSession();
        begun.push_back(id);
        running = true;
    }
    // The flag drops before the signal goes out, so a slot that calls back into this method finds
    // no session and returns. A second call in a row emits nothing.
    void endOneShotToolSession() override {
        if (!running) return;
        running = false;
        emit hub->clearOneShotToolSession();
    }
    KMFToolCtrlrBase* magicDropperTool() const override { return tool; }
};

class BWHost : public FakeModuleCtrlr {
public:
    BWTools bwTools;
    // The pane reaches the sessions through the host it is bound to, so this override is what puts
    // the recording tools in its way.
    IVXModuleToolCtrlr* toolController() override { return &bwTools; }
};

struct BlackAndWhitePane : ::testing::Test {
    // The controller and the dropper are held as raw pointers and given back with Release() in
    // TearDown; no owner member does it for them.
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    // The tests emit this dropper's signals themselves instead of feeding it presses and moves, so
    // the ranges and points the pane receives are exactly the ones written in the test.
    PCMagicDropperToolCtrlr* dropper = new PCMagicDropperToolCtrlr;
    BWHost host;
    KMFUndoStack undo;
    VXImageOwner photo;
    VXCoreStackBundleEffectsBlackAndWhite* bundle = nullptr;
    // Declared last, so even without TearDown the pane would be destroyed before the host and the
    // undo stack it is bound to.
    PaneRef pane{new VXCoreStackPaneEffectsBlackAndWhite()};

    void SetUp() override {
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 16, 12}, 16, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        std::vector<uint16_t> px(size_t(16) * 12 * 3);
        // A fixed multiplicative pattern gives varied but repeatable samples. The remainder keeps
        // them below 60000, inside 16 bits: sample 0 is 0 and, as 2654435761 % 60000, sample 1 is
        // 35761.
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint16_t((i * 2654435761u) % 60000);
        VXImageWrite2(photo.get(), VXRect{0, 0, 16, 12}, 0, -1, px.data(), 0, 0);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        ASSERT_EQ(0, ctrlr->loadImage(&params));
        ASSERT_EQ(0, ctrlr->configure());
        VXCoreStackBundle* made = nullptr;
        ASSERT_EQ(
            0, ctrlr->insertBundle(PCModel::kGroupEffects, PCModel::kBundleEffectsBlackAndWhite, -1, &made));
        // insertBundle hands back the base type. The checked cast turns a bundle of another class
        // into null, which the next line stops on before a test can use it.
        bundle = dynamic_cast<VXCoreStackBundleEffectsBlackAndWhite*>(made);
        ASSERT_NE(nullptr, bundle);
        host.bwTools.hub = &host.hub;
        host.bwTools.tool = dropper;
        VXCoreStackPaneBindInfo info;
        info.bundle = bundle;
        info.stackCtrlr = ctrlr;
        info.undoStack = &undo;
        info.host = &host;
        ASSERT_EQ(0, pane->setup(info));
    }
    void TearDown() override {
        // The pane goes first because it was bound to the controller and, through the host, to the
        // dropper; both must still exist while it is taken down.
        pane = PaneRef{nullptr};
        dropper->Release();
        ctrlr->Release();
    }
    const VXCoreStackPaneEffectsBlackAndWhite::Form& form() const {
        // The unchecked cast holds because the fixture creates the pane as this very class and
        // never puts another one in its place.
        return static_cast<VXCoreStackPaneEffectsBlackAndWhite*>(pane.get())->form();
    }
    // Reads the toner from the stack item, not from the widgets, so comparisons with it test what
    // the bundle really stores.
    VXCoreStackPaneColorData::ColorData toner() const {
        return VXCoreStackPaneColorData::readColorData(bundle->blackAndWhiteStackItem(),
                                                       VXCoreStackPaneEffectsBlackAndWhite::tonerKeys());
    }
};

} // namespace

TEST_F(BlackAndWhitePane, TheConversionSwitchSwapsTheSectionAsOneEntry) {
    // isHidden() reports the widget's own hide state. isVisible() would also depend on the parents
    // being shown, and the fixture never shows the pane.
    EXPECT_FALSE(form().colorResponseWidget->isHidden());
    EXPECT_TRUE(form().channelMixerWidget->isHidden());
    form().colorResponseComboBox->setCurrentIndex(1);
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(QStringLiteral("Conversion Channel Mixer"), undo.text(0));
    EXPECT_TRUE(bundle->isChannelMixerEnabled());
    EXPECT_FALSE(bundle->isColorResponseEnabled());
    EXPECT_TRUE(form().colorResponseWidget->isHidden());
    EXPECT_FALSE(form().channelMixerWidget->isHidden());
    undo.undo();
    // The undo changes the bundle; the display is then refreshed explicitly, so the combo box and
    // sections below are checked against the restored settings.
    pane->updateFromBundle();
    EXPECT_TRUE(bundle->isColorResponseEnabled());
    EXPECT_EQ(0, form().colorResponseComboBox->currentIndex());
    EXPECT_FALSE(form().colorResponseWidget->isHidden());
}

TEST_F(BlackAndWhitePane, EachSectionFollowsItsHeaderAndNoFilmDisablesTheGrain) {
    const struct {
        TessolAdvancedWidget* header;
        QWidget* body;
    } sections[] = {{form().toneAdv, form().toneWidget},
                    {form().tonerAdv, form().tonerWidget},
                    {form().filmGrainAdv, form().filmGrainWidget}};
    for (const auto& s : sections) {
        EXPECT_TRUE(s.body->isHidden());
        s.header->setExpanded(true);
        EXPECT_FALSE(s.body->isHidden());
        s.header->setExpanded(false);
        EXPECT_TRUE(s.body->isHidden());
    }
    TessolComboBox* films = form().filmGrainComboBox;
    // The last step needs a second entry to leave "None" for, so a shorter list stops the test
    // here.
    ASSERT_GT(films->count(), 1);
    films->setCurrentIndex(films->findText(QStringLiteral("None")));
    EXPECT_FALSE(form().amountSlider->isEnabled());
    EXPECT_FALSE(form().sizeSlider->isEnabled());
    // Picks some entry other than "None" wherever that stands: with "None" at 0 it takes 1,
    // otherwise it takes 0.
    films->setCurrentIndex(films->findText(QStringLiteral("None")) == 0 ? 1 : 0);
    EXPECT_TRUE(form().amountSlider->isEnabled());
}

TEST_F(BlackAndWhitePane, TonerPreviewsAreUndoneUnlessChosenAndAChoiceIsOneEntry) {
    TessolComboBox* toners = form().tonerTypeComboBox;
    ASSERT_GE(toners->count(), 30);
    const VXCoreStackPaneColorData::ColorData before = toner();
    toners->showPopup();
    // Emitting highlighted() stands in for the pointer passing over the open list. Row i of the
    // list has to match element i of the preset table, and every preview must reach the stack
    // item.
    for (int i : {3, 7, 12}) {
        emit toners->highlighted(i);
        EXPECT_EQ(VXCoreStackPaneColorData::colorDataOf(kTonerColorPresets[i]), toner()) << i;
    }
    toners->hidePopup();
    EXPECT_EQ(before, toner());
    EXPECT_EQ(0, undo.count());

    // Highlighted, then chosen: one entry; its undo brings the first toner back.
    toners->showPopup();
    emit toners->highlighted(5);
    // The list closes before the choice arrives, with preset 5 previewed until then. The entry
    // must therefore start from the toner before the preview, which the undo below checks.
    toners->hidePopup();
    toners->setCurrentIndex(9);
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(VXCoreStackPaneColorData::colorDataOf(kTonerColorPresets[9]), toner());
    undo.undo();
    EXPECT_EQ(before, toner());

    // By keyboard, without any highlight: the preset is written.
    toners->setCurrentIndex(14);
    EXPECT_EQ(VXCoreStackPaneColorData::colorDataOf(kTonerColorPresets[14]), toner());
    // Still one entry: the new choice takes the place of the undone one for preset 9 instead of
    // adding to it.
    EXPECT_EQ(1, undo.count());
}

TEST_F(BlackAndWhitePane, SwappingTwiceGivesTheColoursBackAndAnAmountMakesTheListCustom) {
    form().tonerTypeComboBox->setCurrentIndex(9);
    const VXCoreStackPaneColorData::ColorData chosen = toner();
    form().swapColorsButton->click();
    EXPECT_EQ(chosen.highlightColor, toner().shadowColor);
    EXPECT_EQ(chosen.shadowColor, toner().highlightColor);
    form().swapColorsButton->click();
    // Compares the whole colour data, so two swaps may not disturb anything else in it either.
    EXPECT_EQ(chosen, toner());
    // One entry for the preset and one for each of the two swaps.
    EXPECT_EQ(3, undo.count());

    // Written straight to the item, past the slider and the undo stack. No preset has this amount,
    // so the refresh has to clear the selection to -1, where a combo box shows its placeholder
    // text.
    bundle->blackAndWhiteStackItem()->setParamFloat("BlackAndWhiteHiliteAmount", 0.123f);
    pane->updateFromBundle();
    EXPECT_EQ(-1, form().tonerTypeComboBox->currentIndex());
    EXPECT_EQ(QStringLiteral("Custom"), form().tonerTypeComboBox->placeholderText());
}

TEST_F(BlackAndWhitePane, ATargetDragRaisesThePressedColourAsOneEntry) {
    VXCoreStackItem* response = bundle->colorResponseStackItem();
    // The starting value is read, not assumed, so the rise and the undo are both measured against
    // whatever the bundle starts with.
    const float green = response->paramFloat("BlackAndWhiteColorResponseGreen");
    form().dropButton->click();
    ASSERT_EQ(std::vector<int>{13}, host.bwTools.begun);
    // A range the sliders do not show is ignored.
    emit dropper->colorResponseChangingSignal(QPointF(50, 0), 8, QPointF(0, 0));
    EXPECT_EQ(0, undo.count());
    // Ten reports on range 2, the green one here, each with a reference point 10 to the left of
    // the current one: first 10 against 0, last 100 against 90. They change the value but must not
    // record anything yet.
    for (int x = 10; x <= 100; x += 10)
        emit dropper->colorResponseChangingSignal(QPointF(x, 0), 2, QPointF(x - 10, 0));
    EXPECT_EQ(0, undo.count());
    // The end of the drag does three things at once: it records the single entry, unchecks the
    // button and ends the one-shot session.
    emit dropper->colorResponseChangedSignal(2);
    ASSERT_EQ(1, undo.count());
    EXPECT_GT(response->paramFloat("BlackAndWhiteColorResponseGreen"), green);
    EXPECT_FALSE(form().dropButton->isChecked());
    EXPECT_FALSE(host.bwTools.running); // the previous tool is back
    undo.undo();
    // One undo takes back all ten steps, so the entry has to hold the value from before the first
    // report.
    EXPECT_FLOAT_EQ(green, response->paramFloat("BlackAndWhiteColorResponseGreen"));

    // A press on a grey: nothing.
    form().dropButton->click();
    emit dropper->dropperOutOfRangeSignal();
    emit dropper->colorResponseChangedSignal(-1);
    // The count includes undone entries, so the 1 is the earlier drag; a press that hit no range
    // (-1) adds nothing but still releases the button.
    EXPECT_EQ(1, undo.count());
    EXPECT_FALSE(form().dropButton->isChecked());
}

namespace {
// Plays a slider drag and its release. The value is set silently first, so handlers of both
// signals already find it in the widget, and the changing report comes before the committing one.
void commitToneSlider(TessolHSliderEditWidgetBase* slider, int value) {
    slider->setValueAndBlockSignals(value);
    emit slider->valueChanging(value);
    emit slider->valueChanged(value);
}
} // namespace

TEST_F(BlackAndWhitePane, EachAutomaticSwitchRemembersItsValuesAndGivesThemBack) {
    // Colour response (six responses) and tone (seven tone values) are two
    // switches, each one entry on and one off, each giving back its own
    // values only.
    const struct {
        TessolButton* button;
        VXCoreStackItem* item;
        const char* key;
        // Member function pointers let one loop body ask for the switch under test and for the one
        // that must stay off.
        bool (VXCoreStackBundleEffectsBlackAndWhite::*on)() const;
        bool (VXCoreStackBundleEffectsBlackAndWhite::*other)() const;
    } cases[] = {
        {form().autoColorResponseButton, bundle->colorResponseStackItem(), "BlackAndWhiteColorResponseYellow",
         &VXCoreStackBundleEffectsBlackAndWhite::autoColorResponse,
         &VXCoreStackBundleEffectsBlackAndWhite::autoTone},
        {form().autoToneButton, bundle->blackAndWhiteStackItem(), "BlackAndWhiteDetail",
         &VXCoreStackBundleEffectsBlackAndWhite::autoTone,
         &VXCoreStackBundleEffectsBlackAndWhite::autoColorResponse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_FALSE(c.button->isHidden());
        // This is the value in place when the switch goes on, and so the one it must give back
        // later.
        c.item->setParamFloat(c.key, 0.25f);
        // Clears the entries of the previous case so that the count of 2 below means this case's
        // on and off.
        undo.reset();
        c.button->click();
        EXPECT_TRUE((bundle->*c.on)());
        EXPECT_FALSE((bundle->*c.other)());
        EXPECT_EQ(QStringLiteral("Auto On"), c.button->text());
        // Something else moves the value while it is on (a style, a script).
        c.item->setParamFloat(c.key, -0.5f);
        // Switching off must bring back 0.25, remembered at the first click, and not the -0.5
        // written in between.
        c.button->click();
        EXPECT_FALSE((bundle->*c.on)());
        EXPECT_EQ(QStringLiteral("Auto Off"), c.button->text());
        EXPECT_FLOAT_EQ(0.25f, c.item->paramFloat(c.key));
        EXPECT_EQ(2, undo.count());
        // The first undo reverts the switching off, the second the switching on. That leaves the
        // switch off, which the next case relies on when it checks the other switch.
        undo.undo();
        pane->updateFromBundle();
        EXPECT_TRUE((bundle->*c.on)());
        EXPECT_TRUE(c.button->isChecked());
        undo.undo();
        pane->updateFromBundle();
        EXPECT_FALSE((bundle->*c.on)());
    }
}

TEST_F(BlackAndWhitePane, LoadedWithAutomaticToneUncheckingKeepsTheValues) {
    VXCoreStackItem* tone = bundle->blackAndWhiteStackItem();
    tone->setParamFloat("BlackAndWhiteContrast", 0.4f);
    // Switched on through the bundle, not by a click, so the pane has had no click at which to
    // remember values. Unchecking then has nothing older to bring back and 0.4 stays.
    bundle->setAutoTone(true);
    pane->updateFromBundle();
    EXPECT_TRUE(form().autoToneButton->isChecked());
    form().autoToneButton->click();
    EXPECT_FALSE(bundle->autoTone());
    EXPECT_FLOAT_EQ(0.4f, tone->paramFloat("BlackAndWhiteContrast"));
}

TEST_F(BlackAndWhitePane, ACommittedChangeLeavingTheAutomaticValuesSwitchesThatSettingOff) {
    form().autoColorResponseButton->click();
    form().autoToneButton->click();
    ASSERT_TRUE(bundle->autoColorResponse() && bundle->autoTone());
    // The two clicks above have left entries of their own, so the later counts are taken relative
    // to this one.
    const int entries = undo.count();
    // A tone slider: tone leaves automatic, the colour response stays.
    commitToneSlider(form().toneSliders[1], 30);
    EXPECT_EQ(entries + 1, undo.count());
    EXPECT_FALSE(bundle->autoTone());
    EXPECT_FALSE(form().autoToneButton->isChecked());
    EXPECT_EQ(QStringLiteral("Auto Off"), form().autoToneButton->text());
    EXPECT_TRUE(bundle->autoColorResponse());
    // A drag on the photo is a change by hand too.
    form().dropButton->click();
    // The whole distance comes in a single report; the entry still waits for the changed signal
    // that follows.
    emit dropper->colorResponseChangingSignal(QPointF(5000, 0), 1, QPointF(0, 0));
    emit dropper->colorResponseChangedSignal(1);
    EXPECT_EQ(entries + 2, undo.count());
    EXPECT_FALSE(bundle->autoColorResponse());
    EXPECT_EQ(QStringLiteral("Auto Off"), form().autoColorResponseButton->text());
}

TEST(BlackAndWhiteBundle, OldSettingsWithOneAutomaticSwitchTurnBothOnAndNewOnesKeepThemApart) {
    VXCoreStackBundleOwner made(new VXCoreStackBundleEffectsBlackAndWhite());
    // A borrowed view of the bundle, valid as long as the owner above lives. No pane or stack is
    // involved in this test.
    auto* bw = static_cast<VXCoreStackBundleEffectsBlackAndWhite*>(made.get());
    bw->setAutoColorResponse(true);
    CFRef<CFMutableDictionaryRef> info;
    ASSERT_EQ(0, bw->createInfoUndo(info.out()));
    // Makes sure the key is there to remove; otherwise the removal would change nothing and the
    // dictionary would not stand for settings with a single switch.
    ASSERT_TRUE(CFDictionaryContainsKey(info.get(), CFSTR("AutoTone")));
    CFDictionaryRemoveValue(info.get(), CFSTR("AutoTone"));
    // Both switches go off before the reload, so finding them on afterwards can only come from the
    // dictionary.
    bw->setAutoAdjust(false, false);
    ASSERT_EQ(0, bw->reloadInfo(info.get()));
    EXPECT_TRUE(bw->autoColorResponse());
    EXPECT_TRUE(bw->autoTone());
    // Switching tone on through a reload also has to supply its snapshot; with tone off the
    // snapshot is null, as checked further down.
    EXPECT_NE(nullptr, bw->autoToneSnapshot());
    // Settings that name both keep them apart.
    bw->setAutoTone(false);
    ASSERT_EQ(0, bw->createInfoUndo(info.out()));
    // Flipped after the settings were taken, so the reload has to turn it on again by itself while
    // tone stays off.
    bw->setAutoColorResponse(false);
    ASSERT_EQ(0, bw->reloadInfo(info.get()));
    EXPECT_TRUE(bw->autoColorResponse());
    EXPECT_FALSE(bw->autoTone());
    EXPECT_EQ(nullptr, bw->autoToneSnapshot());
    // Right after the reload the snapshot equals the current responses. Moving red to 0.9 must
    // break the match, which shows that the comparison looks at the values.
    EXPECT_TRUE(bw->colorResponseStackItem()->compareInfo(bw->autoColorResponseSnapshot()));
    bw->colorResponseStackItem()->setParamFloat("BlackAndWhiteColorResponseRed", 0.9f);
    EXPECT_FALSE(bw->colorResponseStackItem()->compareInfo(bw->autoColorResponseSnapshot()));
}

// Each toner colour row: the hue slider turns only the hue as one entry, a
// grey stays grey, a picker cancelled after moving gives the colour back
// with no entry, and the hue label resets (held: shown only; double-click:
// one entry).
TEST_F(BlackAndWhitePane, EachTonerColourRowTurnsHuesKeepsGreysAndCancels) {
    struct Row {
        TessolColorPickerButton* button;
        TessolGradientHSliderEditWidget* hue;
        const char* key;
    };
    const Row rows[] = {{form().hiliteColorButton, form().hiliteHueSlider, "BlackAndWhiteHiliteColor"},
                        {form().shadowColorButton, form().shadowHueSlider, "BlackAndWhiteShadowColor"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        // Reads the stored colour of this row afresh at each call. Anything but three components
        // gives an invalid colour, which fails the comparisons instead of reading past the end.
        auto colour = [&] {
            const std::vector<float> c = bundle->blackAndWhiteStackItem()->paramFloats(row.key);
            return c.size() == 3 ? QColor::fromRgbF(c[0], c[1], c[2]) : QColor();
        };
        // The undo stack is shared by both rows, so counts are relative to where this row starts.
        const int entries = undo.count();
        emit row.button->colorChanged(QColor::fromHsv(30, 120, 200));
        ASSERT_EQ(entries + 1, undo.count());
        row.hue->setValueAndBlockSignals(100);
        emit row.hue->valueChanging(100);
        row.hue->setValueAndBlockSignals(200);
        emit row.hue->valueChanging(200);
        emit row.hue->valueChanged(200);
        EXPECT_EQ(entries + 2, undo.count());
        const QColor turned = colour().toHsv();
        // The tolerance of 1 allows for rounding, since the colour is stored as RGB and converted
        // back to HSV.
        EXPECT_NEAR(200, turned.hsvHue(), 1);
        EXPECT_NEAR(120, turned.hsvSaturation(), 1);
        EXPECT_NEAR(200, turned.value(), 1);

        // A grey has no saturation, so any hue gives the same RGB: turning to 300 must leave 128,
        // 128, 128.
        emit row.button->colorChanged(QColor(128, 128, 128));
        row.hue->setValueAndBlockSignals(300);
        emit row.hue->valueChanging(300);
        emit row.hue->valueChanged(300);
        EXPECT_EQ(QColor(128, 128, 128), colour());

        emit row.button->colorChanged(QColor(200, 60, 30));
        // Taken after the colour was committed, so the cancelled pick and the held label below
        // must both leave the count here.
        const int before = undo.count();
        // The moving picker already writes to the item, without an entry; cancelling then has to
        // restore 200, 60, 30 itself, as there is nothing to undo.
        emit row.button->colorChanging(QColor(10, 200, 240));
        EXPECT_EQ(QColor(10, 200, 240), colour());
        emit row.button->colorPickerCanceled();
        EXPECT_EQ(QColor(200, 60, 30), colour());
        EXPECT_EQ(before, undo.count());

        emit row.hue->label()->holdLabelPressed();
        EXPECT_NE(QColor(200, 60, 30), colour()) << "the default shows while held";
        emit row.hue->label()->holdLabelReleased();
        EXPECT_EQ(QColor(200, 60, 30), colour());
        EXPECT_EQ(before, undo.count());
        emit row.hue->label()->doubleClicked();
        EXPECT_EQ(before + 1, undo.count());
        EXPECT_NE(QColor(200, 60, 30), colour());
    }
}
