// The options area of a pane whose bundle carries blending options: the
// blending dropper and Reset, every masking control, label gestures, the
// "Color Range" box and the mask commands, each with exactly the undo
// entries it should leave.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "panes_test_util.h"
#include "vx/widgets/TessolBlendMode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackoptionswidget.h"
#include "vxcorestackpanefilmgrain.h"
#include "vxcorestackpanestack.h"

using namespace panestest;

namespace {

// Each test gets its own stack, undo stack, fake host and pane. Tests click widgets or emit the
// signals of w; the pane turns these into writes on the film grain bundle and entries in undo, and
// the tests read the bundle back through blending() and mask(). ref is declared after stack, undo
// and host, so it is destroyed before them, while everything the pane was bound to still exists.
struct Options : ::testing::Test {
    ResizeStack stack;
    KMFUndoStack undo;
    FakeModuleCtrlr host;
    VXCoreStackPaneFilmGrain* pane = new VXCoreStackPaneFilmGrain();
    PaneRef ref{pane};
    VXCoreStackOptionsWidget* w = nullptr;
    QWidget* left = nullptr;
    QWidget* right = nullptr;

    void SetUp() override {
        stack.filmGrain()->setEnabled(true); // a switched-off bundle's pane is disabled
        // The blending options have to be on the bundle before setup(). A pane set up on a bundle
        // without them has no options widget, and the check on w below would stop the test.
        ASSERT_EQ(0, VXCoreStackPaneAddBlendingOptions(stack.filmGrain()));
        ASSERT_EQ(0, pane->setup(bindInfo(stack, stack.filmGrain(), &undo, &host)));
        w = pane->optionsWidget();
        ASSERT_TRUE(w);
        // Both header widgets are made without a parent here, so the fixture owns them and
        // TearDown deletes them.
        left = pane->createMaskHeaderWidget();
        right = pane->createBlendHeaderWidget();
        pane->resize(260, 800);
        // QWidget::isVisible() is true only when every ancestor is shown too, so without this the
        // visibility checks in the tests would fail for any row.
        pane->show();
        QApplication::processEvents();
    }
    // If an assertion in SetUp fails, the test body is skipped but TearDown still runs. left and
    // right start as null, so deleting them is harmless in that case.
    void TearDown() override {
        delete left;
        delete right;
    }
    // Looks the item up on each call, so a check after an undo or a reset reads what the bundle
    // holds at that moment.
    VXCoreStackItem* blending() const { return VXCoreStackPaneBlendingItem(stack.filmGrain()); }
    // Returns a snapshot by value. A copy taken before a drag keeps the old numbers, which lets a
    // test compare the whole mask before and after.
    VXCoreStackPaneMaskValues mask() const {
        return VXCoreStackPaneMaskValues::read(stack.filmGrain()->maskGroup());
    }
};

// Compares field by field and exactly. A field added to the mask values has to be added here as
// well, or the whole-mask undo check would not notice that it changed.
bool sameMask(const VXCoreStackPaneMaskValues& a, const VXCoreStackPaneMaskValues& b) {
    return a.density == b.density && a.feather == b.feather && a.levelsLow == b.levelsLow &&
           a.levelsMiddle == b.levelsMiddle && a.levelsHigh == b.levelsHigh && a.windowLow == b.windowLow &&
           a.windowHigh == b.windowHigh && a.colorRangeTolerance == b.colorRangeTolerance &&
           a.colorRangeColor == b.colorRangeColor && a.colorRangeColorValid == b.colorRangeColorValid;
}

} // namespace

TEST_F(Options, BothSectionsStartHiddenAndTheHeaderButtonsOpenThem) {
    EXPECT_FALSE(w->blendingSection()->isVisible());
    EXPECT_FALSE(w->maskingSection()->isVisible());
    // The opacity row sits outside the collapsible blending section, so it shows while that
    // section is closed.
    EXPECT_TRUE(w->opacitySlider()->isVisible());
    ASSERT_TRUE(pane->maskButton() && pane->blendButton());
    pane->blendButton()->click();
    EXPECT_TRUE(w->blendingSection()->isVisible());
    EXPECT_FALSE(w->maskingSection()->isVisible());
    // The sections exclude each other: opening masking while blending is open unchecks the blend
    // button and closes its section.
    pane->maskButton()->click();
    EXPECT_FALSE(pane->blendButton()->isChecked());
    EXPECT_FALSE(w->blendingSection()->isVisible());
    EXPECT_TRUE(w->maskingSection()->isVisible());
    EXPECT_EQ(stack.filmGrain(), host.target);
    EXPECT_TRUE(stack.filmGrain()->maskGroup()) << "checking the mask button prepares the mask";
    // A second click on the checked button closes its own section, so both can be closed at once.
    pane->maskButton()->click();
    EXPECT_FALSE(w->maskingSection()->isVisible());
}

TEST(OptionsAbsent, ABundleWithoutBlendingOptionsHasNoOptionsArea) {
    ResizeStack stack;
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPaneFilmGrain();
    PaneRef ref(pane);
    // setup() still returns 0 here: a bundle without blending options is a normal case, not an
    // error. The accessors then return null, and callers have to test for that.
    ASSERT_EQ(0, pane->setup(bindInfo(stack, stack.filmGrain(), &undo)));
    EXPECT_EQ(nullptr, pane->optionsWidget());
    std::unique_ptr<QWidget> left(pane->createMaskHeaderWidget());
    std::unique_ptr<QWidget> right(pane->createBlendHeaderWidget());
    EXPECT_EQ(nullptr, left);
    EXPECT_EQ(nullptr, pane->blendButton());
    EXPECT_EQ(nullptr, pane->maskButton());
    EXPECT_EQ(4, pane->itemDescCount()) << "the pane's three controls and its style row, no blending rows";
}

// A pane that offers no opacity shows no opacity row and binds none; the
// blend button, the blend mode and the other blending rows stay.
TEST(OptionsWithoutOpacity, OnlyAPaneOfferingOpacityShowsAndBindsItsRow) {
    // Overrides this one answer and nothing else, so any difference between the two passes of the
    // loop comes from supportsOpacity().
    struct NoOpacityPane : VXCoreStackPaneFilmGrain {
        bool supportsOpacity() const override { return false; }
    };
    for (bool opacity : {true, false}) {
        SCOPED_TRACE(opacity);
        ResizeStack stack;
        KMFUndoStack undo;
        stack.filmGrain()->setEnabled(true);
        ASSERT_EQ(0, VXCoreStackPaneAddBlendingOptions(stack.filmGrain()));
        VXCoreStackPane* pane = opacity ? new VXCoreStackPaneFilmGrain() : new NoOpacityPane();
        PaneRef ref(pane);
        EXPECT_EQ(opacity, pane->supportsOpacity());
        ASSERT_EQ(0, pane->setup(bindInfo(stack, stack.filmGrain(), &undo)));
        VXCoreStackOptionsWidget* w = pane->optionsWidget();
        ASSERT_TRUE(w);
        std::unique_ptr<QWidget> right(pane->createBlendHeaderWidget());
        EXPECT_NE(nullptr, pane->blendButton());
        // The pane is not shown in this test, so isVisible() would be false in both passes.
        // isVisibleTo(pane) asks whether the row would appear if the pane were shown.
        EXPECT_EQ(opacity, w->opacitySlider()->isVisibleTo(pane));
        EXPECT_EQ(opacity, pane->itemDescForWidget(w->opacitySlider()) != nullptr);
        EXPECT_NE(nullptr, pane->itemDescForWidget(w->blendModeComboBox()));
        // The opacity binding is the single difference. The film grain pane has 4 descriptions
        // without blending options, so the options add 7 here, or 6 when opacity is not offered.
        EXPECT_EQ(opacity ? 11 : 10, pane->itemDescCount());
    }
}

// The blending dropper: sampled colours preview without an entry, the
// picked colour leaves one; "Custom" shows and the range slider opens.
TEST_F(Options, TheBlendingDropperLeavesOneEntry) {
    w->blendingRangeDropperButton()->click();
    // One click begins exactly one tool session. The list would hold a second entry if the pane
    // began another.
    ASSERT_EQ(std::vector<int>{11}, host.tools.begun);
    // Each preview is written to the bundle at once, which already switches the apply type to the
    // custom colour, yet the undo stack stays empty until the final colour arrives.
    emit host.hub.dropperColorChanging(QColor(200, 10, 10));
    emit host.hub.dropperColorChanging(QColor(10, 200, 10));
    EXPECT_EQ(kBlendingOptionsApplyTypeCustomColor, blending()->paramInt("BlendingOptionsApplyType"));
    EXPECT_EQ(0, undo.count());
    emit host.hub.dropperColorChanged(QColor(10, 10, 200));
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(1, host.tools.ended);
    EXPECT_EQ(QStringLiteral("Custom"), w->applyToComboBox()->currentText());
    EXPECT_TRUE(w->rangeSlider()->isEnabled());
    // Colour parts are stored as fractions with blue in z: 200 of 255 is about 0.784. The last
    // preview had a blue of 10, about 0.039, so this also shows that the final colour replaced it.
    const VXVec3F picked = blending()->paramVXVec3F("BlendingOptionsApplyColor");
    EXPECT_NEAR(200 / 255.0, picked.z, 1e-3);
    // The entry reaches back to the state before the first preview. Had it started from the last
    // preview, z would be about 0.039 rather than 0 and the type would still be custom.
    undo.undo();
    EXPECT_EQ(0, blending()->paramInt("BlendingOptionsApplyType"));
    EXPECT_NEAR(0.0, blending()->paramVXVec3F("BlendingOptionsApplyColor").z, 1e-6);
    // The undo is checked on the bundle first; the widgets are then refreshed from it before their
    // state is read.
    pane->updateFromBundle();
    EXPECT_EQ(QStringLiteral("All"), w->applyToComboBox()->currentText());
    EXPECT_FALSE(w->rangeSlider()->isEnabled()) << "\"All\" closes the range";
    // "Custom" is listed only while a custom colour applies. findText() gives -1 once the refresh
    // has taken the entry out again.
    EXPECT_EQ(-1, w->applyToComboBox()->findText(QStringLiteral("Custom")));

    // The tool controller ends the session: the button unchecks and later
    // colours are ignored.
    emit host.hub.clearOneShotToolSession();
    EXPECT_FALSE(w->blendingRangeDropperButton()->isChecked());
    emit host.hub.dropperColorChanging(QColor(1, 2, 3));
    emit host.hub.dropperColorChanged(QColor(1, 2, 3));
    EXPECT_EQ(0, blending()->paramInt("BlendingOptionsApplyType"));
    // The undone pick is still counted, hence 1 and not 0.
    EXPECT_EQ(1, undo.count());
}

TEST_F(Options, BlendingResetLeavesOneEntryAndUndoBringsEverythingBack) {
    // The slider works in percent and the bundle in fractions, so 40 is stored as 0.4. Setting the
    // value from code also counts as a finished edit and leaves an entry.
    w->opacitySlider()->setValue(40);
    // The index of the chosen row is stored as the apply type, so the order of the rows in the box
    // is part of the data format.
    w->applyToComboBox()->setCurrentIndex(3);
    ASSERT_EQ(2, undo.count());
    EXPECT_FLOAT_EQ(0.4f, blending()->paramFloat("BlendingOptionsOpacity"));
    EXPECT_EQ(3, blending()->paramInt("BlendingOptionsApplyType"));
    w->blendingResetButton()->click();
    ASSERT_EQ(3, undo.count());
    // Entries are numbered from 0: the opacity is 0, the apply type 1 and the reset 2.
    EXPECT_EQ(QStringLiteral("Reset Blending Options"), undo.text(2));
    EXPECT_FLOAT_EQ(1.0f, blending()->paramFloat("BlendingOptionsOpacity"));
    EXPECT_EQ(0, blending()->paramInt("BlendingOptionsApplyType"));
    // Reset updates the slider itself; no updateFromBundle() is called in between.
    EXPECT_EQ(100, w->opacitySlider()->value());
    // One step brings back both values that the reset changed, so they were recorded together.
    undo.undo();
    EXPECT_FLOAT_EQ(0.4f, blending()->paramFloat("BlendingOptionsOpacity"));
    EXPECT_EQ(3, blending()->paramInt("BlendingOptionsApplyType"));
}

// Every masking control: a drag leaves one entry and undo restores the
// whole mask; a final value alone leaves an entry only for the handles.
TEST_F(Options, EachMaskingControlLeavesOneEntryPerDrag) {
    using W = VXCoreStackOptionsWidget;
    // One row per control: its live signal, its final signal, the mask field they write, that
    // field's default, and whether the control is a handle of a range. The signals are emitted on
    // the options widget directly, so the sliders themselves take no part.
    struct Case {
        const char* name;
        void (W::*changing)(int);
        void (W::*changed)(int);
        int32_t VXCoreStackPaneMaskValues::*field;
        int32_t defaultValue;
        bool handle;
    } cases[] = {
        {"density", &W::maskingDensitySliderChangingSignal, &W::maskingDensitySliderChangedSignal,
         &VXCoreStackPaneMaskValues::density, 100, false},
        {"feather", &W::maskingFeatherSliderChangingSignal, &W::maskingFeatherSliderChangedSignal,
         &VXCoreStackPaneMaskValues::feather, 0, false},
        {"levels", &W::maskingLevelsSliderChangingSignal, &W::maskingLevelsSliderChangedSignal,
         &VXCoreStackPaneMaskValues::levelsMiddle, 50, false},
        {"levels low", &W::maskingLevelsLowerValueChangingSignal, &W::maskingLevelsLowerValueChangedSignal,
         &VXCoreStackPaneMaskValues::levelsLow, 0, true},
        {"levels high", &W::maskingLevelsUpperValueChangingSignal, &W::maskingLevelsUpperValueChangedSignal,
         &VXCoreStackPaneMaskValues::levelsHigh, 100, true},
        {"window low", &W::maskingWindowLowerValueChangingSignal, &W::maskingWindowLowerValueChangedSignal,
         &VXCoreStackPaneMaskValues::windowLow, 0, true},
        {"window high", &W::maskingWindowUpperValueChangingSignal, &W::maskingWindowUpperValueChangedSignal,
         &VXCoreStackPaneMaskValues::windowHigh, 100, true},
        {"colour range", &W::maskingColorRangeSliderChangingSignal, &W::maskingColorRangeSliderChangedSignal,
         &VXCoreStackPaneMaskValues::colorRangeTolerance, 40, false},
    };
    // The rows share one mask, and each leaves its control at 15, so order matters. "levels low"
    // expects 20 live although "levels" has just left the middle value at 15: the lower handle is
    // stored as given and not held below the middle.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VXCoreStackPaneMaskValues start = mask();
        const int before = undo.count();
        // A drag in small: two live values, then a final one. For density the field goes from 100
        // to 30, 20 and 10, with one entry pushed at the end.
        emit(w->*c.changing)(30);
        emit(w->*c.changing)(20);
        EXPECT_EQ(20, mask().*c.field) << "live";
        EXPECT_EQ(before, undo.count());
        emit(w->*c.changed)(10);
        EXPECT_EQ(10, mask().*c.field);
        ASSERT_EQ(before + 1, undo.count());
        undo.undo();
        // The undo goes back to the value before the first live signal, 100 for density, and not
        // to 20, the last live one.
        EXPECT_EQ(c.defaultValue, mask().*c.field);
        EXPECT_TRUE(sameMask(start, mask())) << "undo restores the whole mask";
        // The redo leaves no undone entry behind, so the count taken next can be compared
        // directly.
        undo.redo();
        EXPECT_EQ(10, mask().*c.field);

        // A final value without a drag.
        const int now = undo.count();
        // The value 15 is written for each control, but with no live value before it only the four
        // range handles push an entry. For the others an entry needs a drag that was started by a
        // changing signal.
        emit(w->*c.changed)(15);
        EXPECT_EQ(15, mask().*c.field);
        EXPECT_EQ(now + (c.handle ? 1 : 0), undo.count());
    }
    // The fake host also records setTargetBundle, so an empty list means that these edits did not
    // even change the target.
    EXPECT_TRUE(host.calls.isEmpty()) << "no mask command ran";
}

TEST_F(Options, TheWidgetForwardsARealDragOfTheDensitySlider) {
    // The section has to be open and laid out before the track has a real size, on which the pixel
    // positions used below depend.
    pane->maskButton()->click();
    QApplication::processEvents();
    TessolHSliderEditWidget* density = w->densitySlider();
    TessolHSliderBase* track = density->slider();
    const int y = track->height() / 2;
    // The press lands where the handle already is, at the default of 100, so the moves that follow
    // are what change the value.
    QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, QPoint(track->xForPosition(100), y));
    for (int p : {80, 60, 40, 30}) {
        // The event reports the left button as held, which marks the move as part of a drag.
        // sendEvent() delivers it before returning, so no event loop has to run between the steps.
        QMouseEvent move(QEvent::MouseMove, QPointF(track->xForPosition(p), y), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(track, &move);
    }
    QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier, QPoint(track->xForPosition(30), y));
    EXPECT_EQ(30, mask().density);
    // The press, four moves and the release arrive at the pane as one drag, so a single undo
    // returns from 30 to 100.
    ASSERT_EQ(1, undo.count());
    undo.undo();
    EXPECT_EQ(100, mask().density);
}

TEST_F(Options, LabelDoubleClicksResetWithOneEntry) {
    using W = VXCoreStackOptionsWidget;
    // Final values without a drag, used to move the five fields off their defaults. The handles
    // leave entries of their own, which is why the count is taken after them.
    emit w->maskingLevelsLowerValueChangedSignal(20);
    emit w->maskingLevelsSliderChangedSignal(60);
    emit w->maskingLevelsUpperValueChangedSignal(90);
    emit w->maskingWindowLowerValueChangedSignal(10);
    emit w->maskingWindowUpperValueChangedSignal(70);
    const int before = undo.count();
    // One double click resets low, middle and high together and leaves one entry for the three.
    emit w->maskingLevelsLabelDoubleClickedSignal();
    EXPECT_EQ(0, mask().levelsLow);
    EXPECT_EQ(50, mask().levelsMiddle);
    EXPECT_EQ(100, mask().levelsHigh);
    EXPECT_EQ(before + 1, undo.count());
    emit w->maskingWindowLabelDoubleClickedSignal();
    EXPECT_EQ(0, mask().windowLow);
    EXPECT_EQ(100, mask().windowHigh);
    EXPECT_EQ(before + 2, undo.count());
    // Takes back the window reset alone: its two values return to 10 and 70 in one step, while the
    // levels reset stays the last entry in effect.
    undo.undo();
    EXPECT_EQ(10, mask().windowLow);
    EXPECT_EQ(70, mask().windowHigh);
    (void)&W::maskingDensityLabelDoubleClickedSignal;
}

TEST_F(Options, HoldingAMaskLabelShowsTheDefaultOnlyWhileHeld) {
    emit w->maskingColorRangeSliderChangingSignal(70);
    emit w->maskingColorRangeSliderChangedSignal(75);
    const int before = undo.count();
    // While the label is held, the default of 40 is written to the mask itself as well as shown on
    // the slider, so the picture can follow it.
    emit w->maskingOptionsColorRangeLabelHoldPressedSignal();
    EXPECT_EQ(40, mask().colorRangeTolerance);
    EXPECT_EQ(40, w->colorRangeSlider()->value());
    // Releasing puts back 75, the value from before the press. Neither the press nor the release
    // adds an entry, so the hold leaves no trace in the undo history.
    emit w->maskingOptionsColorRangeLabelHoldReleasedSignal();
    EXPECT_EQ(75, mask().colorRangeTolerance);
    EXPECT_EQ(before, undo.count());
}

TEST_F(Options, TheColorRangeBoxLeavesOneEntryAndTheRefreshFollowsIt) {
    w->colorRangeCheckBox()->click();
    EXPECT_TRUE(mask().colorRangeColorValid);
    ASSERT_EQ(1, undo.count());
    // The picker, the slider and the dropper are enabled from the valid flag of the colour range,
    // so they follow the bundle after an undo as well as after a click.
    pane->updateFromBundle();
    EXPECT_TRUE(w->colorRangePicker()->isEnabled());
    EXPECT_TRUE(w->colorRangeSlider()->isEnabled());
    EXPECT_TRUE(w->maskingRangeDropperButton()->isEnabled());
    undo.undo();
    EXPECT_FALSE(mask().colorRangeColorValid);
    pane->updateFromBundle();
    EXPECT_FALSE(w->colorRangeCheckBox()->isChecked());
    EXPECT_FALSE(w->colorRangePicker()->isEnabled());
    EXPECT_FALSE(w->colorRangeSlider()->isEnabled());
    // The tolerance starts at 1 and not at 0, and disabling the slider does not change that.
    EXPECT_EQ(1, w->colorRangeSlider()->minimum());
}

TEST_F(Options, TheMaskingDropperPicksTheRangeColour) {
    // This dropper begins the same tool as the blending one and hears the same hub signals. The
    // button that began the session decides where the colour goes, here into the mask.
    w->maskingRangeDropperButton()->click();
    ASSERT_EQ(std::vector<int>{11}, host.tools.begun);
    emit host.hub.dropperColorChanging(QColor(20, 30, 40));
    EXPECT_EQ(0, undo.count());
    emit host.hub.dropperColorChanged(QColor(50, 60, 70));
    EXPECT_EQ(1, undo.count());
    EXPECT_EQ(QColor(50, 60, 70), mask().colorRangeColor);
    // The picker shows the new colour without a call to updateFromBundle().
    EXPECT_EQ(QColor(50, 60, 70), w->colorRangePicker()->color());
    EXPECT_EQ(1, host.tools.ended);
}

// The six mask commands go to the module (here one that does nothing); the
// pane changes nothing itself and Paste stays disabled.
TEST_F(Options, MaskCommandsReachTheModuleAndChangeNothingInThePane) {
    pane->maskButton()->click();
    // Opening the section already makes calls to the host, such as setting the target. They are
    // dropped so that the list below holds just the commands.
    host.calls.clear();
    CFMutableDictionaryRef before = nullptr;
    stack.filmGrain()->createInfoUndo(&before);
    // Keeps the first snapshot until the end of the test, where it is compared with the second.
    CFRef<CFMutableDictionaryRef> held(before);
    EXPECT_FALSE(w->maskButton(kVXMaskButtonPaste)->isEnabled()) << "nothing to paste";
    const int kinds[] = {kVXMaskButtonInvert, kVXMaskButtonLumen, kVXMaskButtonReset, kVXMaskButtonView,
                         kVXMaskButtonCopy};
    for (int k : kinds)
        w->maskButton(k)->click();
    // A module that holds a copied mask enables Paste after the copy.
    host.pasteAllowed = true;
    // The availability of Paste is asked for again after a copy. The copy in the loop ran with
    // pasting not allowed, so the button was still disabled until this one.
    w->maskButton(kVXMaskButtonCopy)->click();
    // The button keeps its state until it is updated, so Paste can still be clicked after this.
    // click() does nothing on a disabled button, and "pasteMask" would then be missing from the
    // list.
    host.pasteAllowed = false;
    w->maskButton(kVXMaskButtonPaste)->click();
    // Each command is preceded by setTargetBundle, because the module works on its current target.
    // Seven clicks give fourteen calls, with the copy appearing twice.
    EXPECT_EQ((QStringList{"setTargetBundle", "invertMask", "setTargetBundle", "createLuminosityMask",
                           "setTargetBundle", "resetAllMasks", "setTargetBundle", "toggleShowMask",
                           "setTargetBundle", "copyMask", "setTargetBundle", "copyMask", "setTargetBundle",
                           "pasteMask"}),
              host.calls);
    EXPECT_EQ(stack.filmGrain(), host.target);
    EXPECT_EQ(0, undo.count());
    CFMutableDictionaryRef after = nullptr;
    stack.filmGrain()->createInfoUndo(&after);
    CFRef<CFMutableDictionaryRef> held2(after);
    // CFEqual compares the contents of the two dictionaries, so any changed parameter in the
    // bundle would show here.
    EXPECT_TRUE(CFEqual(before, after));
    // Only this update picks up that pasting is no longer allowed.
    pane->updatePasteMaskEnabled();
    EXPECT_FALSE(w->maskButton(kVXMaskButtonPaste)->isEnabled());
    // The context menu acts on this pane's filter: it is made the target
    // before the menu is asked for.
    host.target = nullptr;
    pane->onMaskingContextMenu(QPoint(10, 10));
    EXPECT_EQ(QStringLiteral("menuControllerAction"), host.calls.back());
    ASSERT_GE(host.calls.size(), 2);
    EXPECT_EQ(QStringLiteral("setTargetBundle"), host.calls[host.calls.size() - 2]);
    EXPECT_EQ(stack.filmGrain(), host.target);
}

// The masking section fits a narrow side panel: its buttons narrow with it
// rather than widening the section past the panel (which hid the value
// fields and the third column of buttons), and a range's field shows both
// its values whole.
TEST_F(Options, TheMaskingSectionFitsANarrowPanelWithItsValuesWhole) {
    pane->maskButton()->click();
    QApplication::processEvents();
    ASSERT_TRUE(w->maskingSection()->isVisible());
    // The fixture makes the pane 260 wide. The minimum width is what a layout refuses to go below,
    // so it has to stay under that with some room left.
    EXPECT_LE(w->minimumSizeHint().width(), 240);
    auto* window = w->findChild<TessolGradientHSliderEditWidget*>("maskingOptionsWindowSlider");
    ASSERT_TRUE(window);
    auto* field = window->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "0 - 100");
    // The text needs its own width plus 8 pixels of room in the field; with less, one of the two
    // values could be cut off.
    EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(field->text()) + 8);
    for (const char* name :
         {"maskingOptionsInvertButton", "maskingOptionsCopyButton", "maskingOptionsPasteButton"}) {
        auto* button = w->findChild<QPushButton*>(name);
        ASSERT_TRUE(button) << name;
        EXPECT_LE(button->geometry().right(), w->width()) << name;
        // A button may narrow with the panel, but not below the width of its own label.
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << name;
    }
}
