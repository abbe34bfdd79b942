// The bound effect panes (glow, grunge, dynamic contrast) on a real edit
// stack: every control is bound to its filter's key, a finished change is
// one undo entry that changes the picture, the styles apply, and grunge
// offers its glow mode only while there is a glow.

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QFormLayout>

#include "vx/widgets/TessolPanes.h"

#include <vector>

#include "panes_test_util.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanedynamiccontrast.h"
#include "vxcorestackpaneempty.h"
#include "vxcorestackpanestack.h"
#include "vxcorestackpaneglow.h"
#include "vxcorestackpanegrunge.h"
#include "vxcorestackpanelensblur.h"
#include "vxcorestackpanesplittone.h"

using namespace panestest;

namespace {

// Locals are destroyed in reverse order, so declare a Stack before any pane bound to it: the pane
// then goes first, while the controller and its bundles still exist.
struct Stack {
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    Stack() {
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 32, 24}, 16, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        // Interleaved 16-bit RGB without padding: 32 * 24 * 3 = 2304 samples. render() reads back
        // the same layout, so two results can be compared as plain vectors.
        std::vector<uint16_t> px(size_t(32) * 24 * 3);
        // Multiplying by a large odd constant scatters neighbouring samples, giving tone and
        // local-contrast filters varied detail to work on. With a 64-bit size_t the first samples
        // are 0, 35761, 11522 and 47283. The modulo keeps each one below 60000, short of the
        // 16-bit limit.
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint16_t((i * 2654435761u) % 60000);
        VXImageWrite2(photo.get(), VXRect{0, 0, 32, 24}, 0, -1, px.data(), 0, 0);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        EXPECT_EQ(0, ctrlr->configure());
    }
    // The destructor body runs before the members are destroyed, so the controller's reference is
    // dropped while photo still holds the image.
    ~Stack() { ctrlr->Release(); }
    // EXPECT_EQ does not stop the test, so a failed insertion is reported and made comes back
    // null. Callers that go on to use the bundle depend on the insertion having worked.
    VXCoreStackBundle* add(const char* classID) {
        VXCoreStackBundle* made = nullptr;
        EXPECT_EQ(0, ctrlr->insertBundle(PCModel::kGroupEffects, classID, -1, &made));
        return made;
    }
    // If no image is made, the buffer stays all zeros. Two failed renders therefore compare equal
    // and also fail a check that the picture changed.
    std::vector<uint16_t> render() const {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(0, ctrlr->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out));
        VXCoreImageOwner held(out);
        std::vector<uint16_t> px(size_t(32) * 24 * 3);
        if (out) VXImageRead2(out->vxImage(), VXRect{0, 0, 32, 24}, 0, -1, px.data(), 0, 0);
        return px;
    }
};

// Plays a whole drag by hand: each value is set silently and then announced, so the pane hears
// exactly two valueChanging signals and one closing valueChanged. For a target of 50 it hears 25,
// 50 and then 50 as final. Emitting valueChanged last is what marks the change as finished.
void slide(TessolHSliderEditWidgetBase* slider, int to) {
    slider->setValueAndBlockSignals(to / 2);
    emit slider->valueChanging(to / 2);
    slider->setValueAndBlockSignals(to);
    emit slider->valueChanging(to);
    emit slider->valueChanged(to);
}

} // namespace

// Each pane binds every one of its sliders; a drag of each is one entry,
// and the picture changes.
TEST(BoundEffectPanes, EverySliderIsOneEntryThatChangesThePicture) {
    struct Case {
        const char* classID;
        // A factory instead of a ready pane, so each widget is created inside the loop, after the
        // stack it will be bound to.
        std::function<VXCoreStackPane*()> make;
        std::vector<const char*> sliders;
    };
    const Case cases[] = {
        {PCModel::kBundleGlow, [] { return new VXCoreStackPaneGlow(); }, {"amountSlider", "haloSlider"}},
        {PCModel::kBundleGrunge,
         [] { return new VXCoreStackPaneGrunge(); },
         {"amountSlider", "brightnessSlider", "saturationSlider", "detailSlider", "glowAmountSlider",
          "grainAmountSlider"}},
        {PCModel::kBundleDynamicContrast,
         [] { return new VXCoreStackPaneDynamicContrast(); },
         {"smallSlider", "mediumSlider", "largeSlider", "highlightsSlider", "shadowsSlider", "whitesSlider",
          "blacksSlider", "vibranceSlider"}},
        {PCModel::kBundleLensBlur,
         [] { return new VXCoreStackPaneLensBlur(); },
         {"amountSlider", "opticQualitySlider", "sidesSlider", "curvatureSlider", "bloomingSlider",
          "brightnessSlider", "contrastSlider", "noiseSlider"}},
        {PCModel::kBundleSplitTone,
         [] { return new VXCoreStackPaneSplitTone(); },
         {"hiliteAmountSlider", "balanceSlider", "shadowAmountSlider"}},
    };
    // A new stack and undo stack for each case let the entry count start at zero and keep one
    // filter's effect out of the next filter's renders.
    for (const Case& c : cases) {
        Stack stack;
        KMFUndoStack undo;
        VXCoreStackBundle* bundle = stack.add(c.classID);
        PaneRef pane{c.make()};
        VXCoreStackPaneBindInfo info;
        info.bundle = bundle;
        info.stackCtrlr = stack.ctrlr;
        info.undoStack = &undo;
        ASSERT_EQ(0, pane->setup(info)) << c.classID;
        int entries = 0;
        for (const char* name : c.sliders) {
            auto* s = pane->findChild<TessolHSliderEditWidgetBase*>(QString::fromLatin1(name));
            ASSERT_NE(nullptr, s) << name;
            ASSERT_NE(nullptr, pane->itemDescForWidget(s)) << c.classID << " " << name;
            // Taken again for every slider because earlier drags are not undone. The comparison
            // then shows what this slider alone did on top of them.
            const std::vector<uint16_t> before = stack.render();
            // Goes halfway from the current value to the maximum: 0 of 100 gives 50. At 100, or at
            // 99 where integer division rounds the step to 0, the target equals the current value,
            // so the slider goes to its minimum instead and still moves.
            const int to = s->value() + (s->maximum() - s->value()) / 2;
            slide(s, to == s->value() ? s->minimum() : to);
            // The undo stack is never cleared within a case, so the expected count grows by one
            // per slider: 1 after the first drag, 2 after the second.
            EXPECT_EQ(++entries, undo.count()) << c.classID << " " << name;
            EXPECT_NE(before, stack.render()) << c.classID << " " << name;
        }
    }
}

TEST(GlowPane, TheModeListShowsTheStoredModeAndAChoiceIsOneNamedEntry) {
    Stack stack;
    KMFUndoStack undo;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleGlow);
    // Written straight to the item before setup(), so the pane has to read a stored mode rather
    // than show its default. It also bypasses the undo stack, which is why one entry is expected
    // after the choice below.
    bundle->stackItemAtIndex(0)->setParamInt("GlowStyle", 5);
    PaneRef pane{new VXCoreStackPaneGlow()};
    VXCoreStackPaneBindInfo info;
    info.bundle = bundle;
    info.stackCtrlr = stack.ctrlr;
    info.undoStack = &undo;
    ASSERT_EQ(0, pane->setup(info));
    auto* glow = static_cast<VXCoreStackPaneGlow*>(pane.get());
    EXPECT_EQ(QStringLiteral("Overlay Strong"), glow->form().modeComboBox->currentText());
    glow->form().modeComboBox->setCurrentIndex(3);
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(QStringLiteral("Mode Screen"), undo.text(0));
    EXPECT_EQ(3, bundle->stackItemAtIndex(0)->paramInt("GlowStyle"));
}

TEST(GrungePane, TheGlowModeIsOfferedOnlyWhileThereIsAGlowEvenDuringTheDrag) {
    Stack stack;
    KMFUndoStack undo;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleGrunge);
    PaneRef pane{new VXCoreStackPaneGrunge()};
    VXCoreStackPaneBindInfo info;
    info.bundle = bundle;
    info.stackCtrlr = stack.ctrlr;
    info.undoStack = &undo;
    ASSERT_EQ(0, pane->setup(info));
    const auto& form = static_cast<VXCoreStackPaneGrunge*>(pane.get())->form();
    EXPECT_FALSE(form.glowModeComboBox->isEnabled());
    EXPECT_FALSE(form.glowModeLabel->isEnabled());
    // Only valueChanging is sent here and for the return to 0, so the mode list has to follow the
    // live slider value without waiting for a finished change.
    form.glowAmountSlider->setValueAndBlockSignals(30);
    emit form.glowAmountSlider->valueChanging(30);
    EXPECT_TRUE(form.glowModeComboBox->isEnabled()); // before the drag ends
    form.glowAmountSlider->setValueAndBlockSignals(0);
    emit form.glowAmountSlider->valueChanging(0);
    EXPECT_FALSE(form.glowModeComboBox->isEnabled());
    // The closing valueChanged makes the glow amount an undo entry of its own, beneath the one the
    // mode choice adds next.
    form.glowAmountSlider->setValueAndBlockSignals(40);
    emit form.glowAmountSlider->valueChanged(40);
    EXPECT_TRUE(form.glowModeComboBox->isEnabled());
    form.glowModeComboBox->setCurrentIndex(2);
    EXPECT_EQ(QStringLiteral("Mode Multiply"), undo.text(undo.count() - 1));
    // The first undo takes back the mode, the second the glow amount. With no glow left, the
    // refreshed pane must disable the list again and the stored style must be back at 0.
    undo.undo();
    undo.undo();
    pane->updateFromBundle();
    EXPECT_FALSE(form.glowModeComboBox->isEnabled());
    EXPECT_EQ(0, bundle->stackItemAtIndex(0)->paramInt("GrungeGlowStyle"));
}

// The third dynamic-contrast button applies the stock style "Soft".
TEST(DynamicContrastPane, TheThirdButtonAppliesSoft) {
    // Declared first so that it is in place before the pane looks up styles and outlives it.
    StyleStore store;
    Stack stack;
    KMFUndoStack undo;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleDynamicContrast);
    PaneRef pane{new VXCoreStackPaneDynamicContrast()};
    VXCoreStackPaneBindInfo info;
    info.bundle = bundle;
    info.stackCtrlr = stack.ctrlr;
    info.undoStack = &undo;
    const VXCoreStackPaneBundleTraits traits = VXCoreStackPaneBundleTraitsFor(
        QString::fromLatin1(PCModel::kGroupEffects), QString::fromLatin1(PCModel::kBundleDynamicContrast));
    // The style lookups below need to know which category and plugin they belong to; the tests
    // that bind only controls leave these fields unset.
    info.categoryType = traits.categoryType;
    info.categoryName = traits.categoryName;
    info.pluginID = QStringLiteral("com.test.effects");
    ASSERT_EQ(0, pane->setup(info));
    auto* button = static_cast<VXCoreStackPaneDynamicContrast*>(pane.get())->form().grungeButton;
    EXPECT_EQ(QStringLiteral("Soft"), button->text());
    EXPECT_TRUE(button->isEnabled());
    // The returned preset carries a reference the caller must give back, hence the Release() at
    // the end. Comparing UUIDs ties the button to this very preset, not just to one with the same
    // title.
    VXNDPresetWrapper* soft = pane->findStylePreset(QStringLiteral("Soft"), true);
    ASSERT_NE(nullptr, soft);
    EXPECT_EQ(soft->getUUID(), button->uuid());
    soft->Release();
}

// The placeholder filter's pane binds nothing, offers no blending, and its
// header can neither open nor close it, however often it is shown again.
TEST(EmptyPane, BindsNothingAndItsShowHideButtonStaysOff) {
    Stack stack;
    KMFUndoStack undo;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleEmpty);
    ASSERT_NE(nullptr, bundle);
    auto* empty = new VXCoreStackPaneEmpty();
    PaneRef pane{empty};
    VXCoreStackPaneBindInfo info;
    info.bundle = bundle;
    info.stackCtrlr = stack.ctrlr;
    info.undoStack = &undo;
    ASSERT_EQ(0, pane->setup(info));
    EXPECT_EQ(bundle, pane->bundle());
    EXPECT_FALSE(pane->supportsBlending());
    EXPECT_EQ(0, empty->formLayout()->rowCount());
    EXPECT_EQ(QStringLiteral("Empty"), pane->windowTitle());
    // A bundle with a blending item may still have descriptions for it, so zero is required only
    // when there is none.
    if (!VXCoreStackPaneBlendingItem(bundle)) EXPECT_EQ(0, pane->itemDescCount());

    TessolPanes column;
    auto* wrapper = new TessolPane();
    wrapper->setBody(pane.get());
    column.addPane(wrapper);
    column.show();
    for (int round = 0; round < 3; ++round) {
        pane->setShowHideButtonEnabled(true); // anything else turning it on
        // Hiding and showing again repeats the show handling, and processEvents() delivers what
        // that queued before the button is checked. The button was just forced on, so each round
        // proves it is turned off anew.
        wrapper->hide();
        wrapper->show();
        QApplication::processEvents();
        EXPECT_FALSE(pane->isShowHideButtonEnabled()) << round;
        EXPECT_FALSE(wrapper->expandButton()->isEnabled()) << round;
    }
    // Recorded rather than assumed, so the check holds whichever state the pane starts in. Both
    // ways of toggling are then tried: the button, whose click() does nothing while disabled, and
    // a mouse click 60 pixels to the right of its centre.
    const bool expanded = wrapper->isExpanded();
    wrapper->expandButton()->click();
    const QPoint onHeader = wrapper->expandButton()->geometry().center() + QPoint(60, 0);
    QTest::mouseClick(wrapper, Qt::LeftButton, Qt::NoModifier, onHeader);
    EXPECT_EQ(expanded, wrapper->isExpanded());
    EXPECT_EQ(0, undo.count());
    // A Qt parent deletes its children, and column is destroyed before the PaneRef. Detaching the
    // pane first leaves it with a single owner and avoids a double delete. Use no ASSERT between
    // setBody() and here, since an early return would skip this.
    wrapper->setBody(nullptr);
    pane->setParent(nullptr);
}
