// The curve panes on a real edit stack: the cross-process and vintage look
// lists, the curves editor with its styles menu, and the tone enhancer's
// Auto button and curves. Previews reach the picture alone, every
// finished gesture is one undo entry, and a list or menu closed without a
// choice leaves the bundle and the picture as they were.

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include <functional>
#include <vector>

#include "panes_test_util.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackBundleCrossProcess.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolCurvesWidget.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanecrossprocess.h"
#include "vxcorestackpanecurves.h"
#include "vxcorestackpanestack.h"
#include "vxcorestackpanetoneenhancer.h"
#include "vxcorestackpanevintage.h"

using namespace panestest;

namespace {

// An edit stack over a small colourful photo, its effects group ready.
struct EditStack {
    // A raw reference that the destructor gives up. The tests and the structs below declare their
    // pane after the stack, so C++ destroys the pane first, while the controller it was bound to
    // still exists.
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    KMFUndoStack undo;
    EditStack() {
        // The checks are EXPECT because gtest's ASSERT macros cannot be used in a constructor. A
        // failure is reported, but the steps after it still run.
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 24, 16}, 16, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        std::vector<uint16_t> px(size_t(24) * 16 * 3);
        // The multiplication scatters the samples without a random source, so each run renders the
        // same picture. With a 64-bit size_t, sample 0 is 0, sample 1 is 35761 and sample 2 is
        // 11522. All stay below 60000 and so fit 16 bits.
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint16_t((i * 2654435761u) % 60000);
        VXImageWrite2(photo.get(), VXRect{0, 0, 24, 16}, 0, -1, px.data(), 0, 0);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        EXPECT_EQ(0, ctrlr->configure());
    }
    ~EditStack() { ctrlr->Release(); }
    VXCoreStackBundle* add(const char* classID) {
        VXCoreStackBundle* made = nullptr;
        EXPECT_EQ(0, ctrlr->insertBundle(PCModel::kGroupEffects, classID, -1, &made));
        return made;
    }
    // Renders the stack as it stands now, live previews included, and returns the pixels by value,
    // so a test can hold an earlier picture and compare the two exactly. With no image the result
    // is 24 * 16 * 3 = 1152 zeros.
    std::vector<uint16_t> render() const {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(0, ctrlr->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out));
        VXCoreImageOwner held(out);
        std::vector<uint16_t> px(size_t(24) * 16 * 3);
        if (out) VXImageRead2(out->vxImage(), VXRect{0, 0, 24, 16}, 0, -1, px.data(), 0, 0);
        return px;
    }
    VXCoreStackPaneBindInfo bind(VXCoreStackBundle* bundle, const char* classID) {
        VXCoreStackPaneBindInfo info;
        info.bundle = bundle;
        info.stackCtrlr = ctrlr;
        info.undoStack = &undo;
        // The category is looked up from the group and class ID, so bind() must be given the same
        // classID that add() made the bundle with.
        const VXCoreStackPaneBundleTraits traits = VXCoreStackPaneBundleTraitsFor(
            QString::fromLatin1(PCModel::kGroupEffects), QString::fromLatin1(classID));
        info.categoryType = traits.categoryType;
        info.categoryName = traits.categoryName;
        info.pluginID = QStringLiteral("com.test.effects");
        return info;
    }
};

using Curves = VXCoreStackPaneCurvesData::CurvesData;

bool sameCurves(const Curves& a, const Curves& b) {
    // Compares the four curves by value, not by pointer. A missing curve on either side makes the
    // result false, so two empty records do not count as the same.
    for (int t = 0; t < 4; ++t)
        if (!a.at(t) || !b.at(t) || !(*a.at(t) == *b.at(t))) return false;
    return true;
}

} // namespace

TEST(CrossProcessPane, AChoiceIsOneEntryAndARefreshSelectsTheBundlesLook) {
    StyleStore store;
    EditStack stack;
    auto* bundle = dynamic_cast<VXCoreStackBundleCrossProcess*>(stack.add(PCModel::kBundleCrossProcess));
    ASSERT_NE(nullptr, bundle);
    PaneRef pane{new VXCoreStackPaneCrossProcess()};
    ASSERT_EQ(0, pane->setup(stack.bind(bundle, PCModel::kBundleCrossProcess)));
    auto* cross = static_cast<VXCoreStackPaneCrossProcess*>(pane.get());
    TessolComboBox* combo = cross->form().colorComboBox;
    // A new bundle shows the look it renders: the first one, "Blue", its
    // curves copied in without an entry.
    EXPECT_EQ(QStringLiteral("Blue"), combo->currentText());
    EXPECT_FALSE(bundle->curvesAreIdentity());
    EXPECT_TRUE(sameCurves(VXCoreStackPaneCurvesData::curvesDataAt(combo, 0),
                           VXCoreStackPaneCurvesData::curvesDataOf(bundle)));
    // Taking the first look cannot be undone: the starting point for the undo checks below is
    // Blue, not four straight curves.
    EXPECT_EQ(0, stack.undo.count());
    const std::vector<uint16_t> before = stack.render();
    // Going to Green and back makes two ordinary choices. The equal picture shows that choosing
    // Blue gives the same result as the quiet start did.
    combo->setCurrentIndex(combo->findText(QStringLiteral("Green")));
    combo->setCurrentIndex(0);
    EXPECT_EQ(before, stack.render()) << "the shown Blue is the look rendered before";
    // Back to the start, so the next choice drops both undone entries and the count there is 1,
    // not 3.
    stack.undo.undo();
    stack.undo.undo();
    pane->updateFromBundle();
    ASSERT_EQ(QStringLiteral("Blue"), combo->currentText());

    const int strong = combo->findText(QStringLiteral("Blue Strong"));
    combo->setCurrentIndex(strong);
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Color Blue Strong"), stack.undo.text(0));
    EXPECT_TRUE(sameCurves(VXCoreStackPaneCurvesData::curvesDataAt(combo, strong),
                           VXCoreStackPaneCurvesData::curvesDataOf(bundle)));
    EXPECT_NE(before, stack.render());

    stack.undo.undo();
    pane->updateFromBundle();
    EXPECT_EQ(QStringLiteral("Blue"), combo->currentText());
    EXPECT_EQ(before, stack.render());

    // A bundle holding a look's curves shows it, without an entry.
    stack.undo.redo();
    pane->updateFromBundle();
    EXPECT_EQ(strong, combo->currentIndex());
    EXPECT_EQ(1, stack.undo.count());
}

TEST(CrossProcessPane, CurvesOfTheBundlesOwnSelectNothingAndStay) {
    StyleStore store;
    EditStack stack;
    auto* bundle = dynamic_cast<VXCoreStackBundleCrossProcess*>(stack.add(PCModel::kBundleCrossProcess));
    ASSERT_NE(nullptr, bundle);
    auto* own =
        new VXBezierCurve(2, VXCoreStackBundleCurvesData::kGridSize, VXCoreStackBundleCurvesData::kSlotCount);
    // With y down, these points fall from near the top left to near the bottom right, while a
    // straight curve rises from (0, 209) to (209, 0). None of the stock looks is expected to match
    // that.
    own->setControlPoints({{0, 20}, {100, 120}, {209, 190}});
    // Set before the pane is set up: setup gives the look "Blue" to a bundle with straight curves,
    // and this test needs one that already has a curve of its own.
    bundle->setCurve(2, own);
    PaneRef pane{new VXCoreStackPaneCrossProcess()};
    ASSERT_EQ(0, pane->setup(stack.bind(bundle, PCModel::kBundleCrossProcess)));
    EXPECT_EQ(-1,
              static_cast<VXCoreStackPaneCrossProcess*>(pane.get())->form().colorComboBox->currentIndex());
    EXPECT_TRUE(*bundle->curve(2) == *own);
    EXPECT_TRUE(bundle->curve(0)->isIdentity());
    EXPECT_EQ(0, stack.undo.count());
    // Gives up the reference that came with new. setCurve did not take it over; setLook below also
    // releases its curves after setting them.
    own->Release();
}

TEST(CrossProcessPane, APreviewChangesOnlyTheFilterAndGoesWhenTheListCloses) {
    StyleStore store;
    EditStack stack;
    auto* bundle = dynamic_cast<VXCoreStackBundleCrossProcess*>(stack.add(PCModel::kBundleCrossProcess));
    PaneRef pane{new VXCoreStackPaneCrossProcess()};
    ASSERT_EQ(0, pane->setup(stack.bind(bundle, PCModel::kBundleCrossProcess)));
    TessolComboBox* combo = static_cast<VXCoreStackPaneCrossProcess*>(pane.get())->form().colorComboBox;
    combo->setCurrentIndex(combo->findText(QStringLiteral("Green")));
    ASSERT_EQ(1, stack.undo.count());
    const std::vector<uint16_t> green = stack.render();
    const Curves stored = VXCoreStackPaneCurvesData::curvesDataOf(bundle);

    combo->showPopup();
    // The signal is sent by hand in place of a mouse over the row. The preview goes to the filter,
    // so the render changes while the bundle's curves and the combo box stay on Green.
    emit combo->highlighted(combo->findText(QStringLiteral("Yellow Strong")));
    EXPECT_NE(green, stack.render());
    EXPECT_TRUE(sameCurves(stored, VXCoreStackPaneCurvesData::curvesDataOf(bundle)));
    EXPECT_EQ(QStringLiteral("Green"), combo->currentText());
    combo->hidePopup();
    // Closed without a choice: the bundle's own look is back, nothing recorded.
    EXPECT_EQ(green, stack.render());
    EXPECT_EQ(1, stack.undo.count());
}

TEST(CrossProcessPane, AShippedStyleBringsItsLook) {
    StyleStore store;
    EditStack stack;
    auto* bundle = dynamic_cast<VXCoreStackBundleCrossProcess*>(stack.add(PCModel::kBundleCrossProcess));
    PaneRef pane{new VXCoreStackPaneCrossProcess()};
    ASSERT_EQ(0, pane->setup(stack.bind(bundle, PCModel::kBundleCrossProcess)));
    const auto& form = static_cast<VXCoreStackPaneCrossProcess*>(pane.get())->form();
    const std::vector<uint16_t> before = stack.render();
    // Previewing through the style row, then applying it.
    pane->onStyleChanging(form.yellowButton->uuid());
    const std::vector<uint16_t> previewed = stack.render();
    EXPECT_NE(before, previewed);
    pane->onStyleChanged(form.yellowButton->uuid());
    ASSERT_EQ(1, stack.undo.count());
    pane->updateFromBundle();
    EXPECT_EQ(QStringLiteral("Yellow"), form.colorComboBox->currentText());
    // The applied style must render the same pixels as its preview, so both calls have to lead to
    // the same filter values.
    EXPECT_EQ(previewed, stack.render());
}

TEST(CurvesPane, ADragReachesTheFilterAloneAndItsEndIsOneEntry) {
    StyleStore store;
    EditStack stack;
    // The curves pane edits the same bundle class as the tone enhancer. What differs is the class
    // ID it is inserted with.
    auto* bundle = dynamic_cast<VXCoreStackBundleToneEnhancer*>(stack.add(PCModel::kBundleCurves));
    ASSERT_NE(nullptr, bundle);
    PaneRef pane{new VXCoreStackPaneCurves()};
    ASSERT_EQ(0, pane->setup(stack.bind(bundle, PCModel::kBundleCurves)));
    const auto& form = static_cast<VXCoreStackPaneCurves*>(pane.get())->form();
    EXPECT_EQ(QStringLiteral("Default"), form.styleMenuPopup->text());
    TessolCurvesWidget* editor = form.curvesWidget;

    const std::vector<uint16_t> before = stack.render();
    VXBezierCurve* red = editor->curve(kVXBezierCurveRed);
    // The ends sit on the straight line from (0, 209) to (209, 0). At x 100 that line is at y 109,
    // so a middle point at 60 raises the curve by 49 units.
    red->setControlPoints({{0, 209}, {100, 60}, {209, 0}});
    // The editor's own curve was changed in place and is passed along as a drag would pass it.
    // Curve 1 of the bundle is the red one and must stay straight until curveChanged.
    emit editor->curveChanging(kVXBezierCurveRed, red);
    const std::vector<uint16_t> dragged = stack.render();
    EXPECT_NE(before, dragged);
    EXPECT_EQ(0, stack.undo.count());
    EXPECT_TRUE(bundle->curve(1)->isIdentity());

    emit editor->curveChanged(kVXBezierCurveRed, red);
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_TRUE(*bundle->curve(1) == *red);
    EXPECT_NE(red, bundle->curve(1)); // the set keeps its own copy
    // The commit puts into the bundle what the filter already showed, so the picture does not jump
    // when the drag ends.
    EXPECT_EQ(dragged, stack.render());
    stack.undo.undo();
    EXPECT_TRUE(bundle->curve(1)->isIdentity());
    // The picture is right before the refresh, so undo itself reaches the filter. The
    // updateFromBundle below is there for the editor.
    EXPECT_EQ(before, stack.render());
    pane->updateFromBundle();
    EXPECT_TRUE(editor->curve(kVXBezierCurveRed)->isIdentity());
}

TEST(CurvesPane, AChannelSwitchIsOneEntry) {
    StyleStore store;
    EditStack stack;
    auto* bundle = dynamic_cast<VXCoreStackBundleToneEnhancer*>(stack.add(PCModel::kBundleCurves));
    PaneRef pane{new VXCoreStackPaneCurves()};
    ASSERT_EQ(0, pane->setup(stack.bind(bundle, PCModel::kBundleCurves)));
    TessolCurvesWidget* editor = static_cast<VXCoreStackPaneCurves*>(pane.get())->form().curvesWidget;
    editor->channelComboBox()->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, which Qt keeps for the user's own choices, so the
    // test sends it.
    emit editor->channelComboBox()->activated(3);
    ASSERT_EQ(1, stack.undo.count());
    // The channel shown is kept in the bundle as well. That is why undo can bring it back and the
    // refresh returns the editor to the composite curve.
    EXPECT_EQ(3, bundle->curveType);
    stack.undo.undo();
    pane->updateFromBundle();
    EXPECT_EQ(0, bundle->curveType);
    EXPECT_EQ(kVXBezierCurveComposite, editor->curveType());
}

// The editor's own gestures: a press adds a point, a drag moves it live, the
// release ends the edit once; a double-click takes an inner point away.
TEST(CurvesWidget, PressDragReleaseAndDoubleClickEditTheShownCurve) {
    TessolCurvesWidget editor;
    // The widget needs its size, and its pending events handled, before pointToWidget can give
    // places that the mouse events below will hit.
    editor.resize(editor.sizeHint());
    editor.show();
    QApplication::processEvents();
    QSignalSpy changing(&editor, &TessolCurvesWidget::curveChanging);
    QSignalSpy changed(&editor, &TessolCurvesWidget::curveChanged);
    editor.setCurveType(kVXBezierCurveGreen);
    // (105, 104) lies on the straight line, as 209 - 105 = 104, so the press adds a point without
    // bending the curve. The drag to y 60 then lifts it to (209 - 60) / 209 = 0.71 at about x 0.5,
    // above the 0.65 checked below.
    const QPoint at = editor.pointToWidget(105, 104).toPoint();
    const QPoint to = editor.pointToWidget(105, 60).toPoint();
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editor, &press);
    // A Qt move event names no button as its cause, but lists the left one as held, which is what
    // marks it as a drag.
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editor, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&editor, &release);
    EXPECT_GE(changing.count(), 1);
    ASSERT_EQ(1, changed.count());
    EXPECT_EQ(kVXBezierCurveGreen, changed.at(0).at(0).value<VXBezierCurveType>());
    const VXBezierCurve* green = editor.curve(kVXBezierCurveGreen);
    ASSERT_EQ(3u, green->controlPoints().size());
    EXPECT_GT(green->evaluate(0.5), 0.65); // raised
    EXPECT_TRUE(editor.curve(kVXBezierCurveComposite)->isIdentity());

    // The double-click is sent where the release left the point. With that point gone, the two
    // ends give the straight curve again.
    QMouseEvent twice(QEvent::MouseButtonDblClick, to, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editor, &twice);
    EXPECT_EQ(2, changed.count());
    EXPECT_TRUE(green->isIdentity());
}

TEST(CurvesPane, TheMenuStepsOverDisabledEntriesAndAClosedPreviewLeavesNothing) {
    StyleStore store;
    EditStack stack;
    auto* bundle = dynamic_cast<VXCoreStackBundleToneEnhancer*>(stack.add(PCModel::kBundleCurves));
    PaneRef pane{new VXCoreStackPaneCurves()};
    ASSERT_EQ(0, pane->setup(stack.bind(bundle, PCModel::kBundleCurves)));
    auto* curves = static_cast<VXCoreStackPaneCurves*>(pane.get());
    TessolMenu* menu = curves->menu();
    // Entries: a, (disabled b), separator, c.
    menu->clear();
    QAction* a = menu->addAction(QStringLiteral("a"));
    QAction* b = menu->addAction(QStringLiteral("b"));
    b->setEnabled(false);
    menu->addSeparator();
    QAction* c = menu->addAction(QStringLiteral("c"));
    // The search can start from a disabled entry, and it passes over the separator as well as over
    // b.
    EXPECT_EQ(c, curves->findNextEnabledAction(b));
    EXPECT_EQ(a, curves->findNextEnabledAction(c)); // wraps
    EXPECT_EQ(a, curves->findPrevEnabledAction(b));
    EXPECT_EQ(c, curves->findPrevEnabledAction(a)); // wraps
    // With no entry to start from, the search begins at the first one.
    EXPECT_EQ(a, curves->findNextEnabledAction(nullptr));

    // The real menu: "Default" hovered while the curve is raised, then closed.
    VXBezierCurve* raised = curves->form().curvesWidget->curve(kVXBezierCurveComposite);
    raised->setControlPoints({{0, 209}, {100, 60}, {209, 0}});
    emit curves->form().curvesWidget->curveChanged(kVXBezierCurveComposite, raised);
    ASSERT_EQ(1, stack.undo.count());
    const std::vector<uint16_t> edited = stack.render();
    // Opening goes through the pane's own handler, which puts the real entries back after the
    // clear above. The "Default" action is looked up after each opening rather than kept from the
    // last one.
    auto openMenu = [&] {
        curves->onAboutToShowStylesMenu();
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("Default")) return action;
        // The cast gives both returns the type QAction*, which the deduction of the lambda's
        // return type needs.
        return static_cast<QAction*>(nullptr);
    };
    QAction* defaultStyle = openMenu();
    ASSERT_NE(nullptr, defaultStyle);
    curves->onHoveredStylesMenu(defaultStyle);
    EXPECT_NE(edited, stack.render());
    // Closing with nothing triggered has to take the hover's preview out of the filter again. The
    // bundle was not touched by it, so no entry is due.
    curves->onAboutToHideStylesMenu();
    EXPECT_EQ(edited, stack.render());
    EXPECT_EQ(1, stack.undo.count());
    EXPECT_FALSE(bundle->curve(0)->isIdentity());

    // Chosen: one entry, the curves straight again.
    defaultStyle = openMenu();
    ASSERT_NE(nullptr, defaultStyle);
    curves->onTriggeredStylesMenu(defaultStyle);
    EXPECT_EQ(2, stack.undo.count());
    EXPECT_TRUE(bundle->curve(0)->isIdentity());
    EXPECT_EQ(QStringLiteral("Default"), curves->form().styleMenuPopup->text());
    // Edited after: the style's name with a mark.
    raised->setControlPoints({{0, 209}, {100, 60}, {209, 0}});
    emit curves->form().curvesWidget->curveChanged(kVXBezierCurveComposite, raised);
    EXPECT_EQ(QStringLiteral("Default*"), curves->form().styleMenuPopup->text());
}

// --- Tone enhancer ---------------------------------------------------------

namespace {

void slide(TessolHSliderEditWidgetBase* slider, int value) {
    // Moves an int slider silently, then sends one live and one final signal. Exposure works in
    // doubles and is driven by lines of its own below.
    slider->setValueAndBlockSignals(value);
    emit slider->valueChanging(value);
    emit slider->valueChanged(value);
}

// The pane is created and bound once the bundle exists, because bind() needs it. It is the last
// member, so it is destroyed before the stack and the style store.
struct TonePane {
    StyleStore store;
    EditStack stack;
    VXCoreStackBundleToneEnhancer* bundle = nullptr;
    PaneRef pane{nullptr};
    TonePane() {
        bundle = dynamic_cast<VXCoreStackBundleToneEnhancer*>(stack.add(PCModel::kBundleToneEnhancer));
        pane.pane = new VXCoreStackPaneToneEnhancer();
        EXPECT_EQ(0, pane->setup(stack.bind(bundle, PCModel::kBundleToneEnhancer)));
    }
    const VXCoreStackPaneToneEnhancer::Form& form() const {
        return static_cast<VXCoreStackPaneToneEnhancer*>(pane.get())->form();
    }
};

} // namespace

TEST(ToneEnhancerPane, ExposureStepsOverTheFiltersRange) {
    TonePane t;
    ASSERT_NE(nullptr, t.bundle);
    const QList<double> steps = t.form().exposureSlider->steppedValues();
    // From -5 to 5 in steps of 0.05 there are 10 / 0.05 = 200 steps and so 201 values. Two
    // decimals are enough to show each of them.
    ASSERT_EQ(201, steps.size()); // -5 ... 5 EV
    EXPECT_DOUBLE_EQ(-5.0, steps.front());
    EXPECT_DOUBLE_EQ(5.0, steps.back());
    EXPECT_NEAR(0.05, steps[1] - steps[0], 1e-6);
    EXPECT_EQ(2, t.form().exposureSlider->decimals());
}

TEST(ToneEnhancerPane, AutoIsOneEntryAndOnlyTheToneSlidersSwitchItOff) {
    TonePane t;
    const auto& form = t.form();
    EXPECT_EQ(QStringLiteral("Auto Off"), form.autoButton->text());
    const std::vector<uint16_t> before = t.stack.render();
    form.autoButton->click();
    ASSERT_EQ(1, t.stack.undo.count());
    EXPECT_TRUE(t.stack.undo.text(0).startsWith(QStringLiteral("Auto Tone")));
    EXPECT_TRUE(t.bundle->autoAdjust());
    EXPECT_TRUE(form.autoButton->isChecked());
    EXPECT_EQ(QStringLiteral("Auto On"), form.autoButton->text());
    EXPECT_NE(before, t.stack.render());
    t.stack.undo.undo();
    t.pane->updateFromBundle();
    EXPECT_FALSE(t.bundle->autoAdjust());
    EXPECT_EQ(QStringLiteral("Auto Off"), form.autoButton->text());
    EXPECT_EQ(before, t.stack.render());
    t.stack.undo.redo();
    t.pane->updateFromBundle();
    ASSERT_TRUE(t.bundle->autoAdjust());

    // Clarity leaves Auto on; contrast switches it off within its own entry.
    slide(form.claritySlider, 40);
    EXPECT_EQ(2, t.stack.undo.count());
    EXPECT_TRUE(t.bundle->autoAdjust());
    // The entries are now Auto, clarity and contrast. A separate one for leaving Auto would make
    // four, and a single undo would then stop half-way between the two states.
    slide(form.contrastSlider, 30);
    EXPECT_EQ(3, t.stack.undo.count());
    EXPECT_FALSE(t.bundle->autoAdjust());
    EXPECT_FALSE(form.autoButton->isChecked());
    EXPECT_EQ(QStringLiteral("Auto Off"), form.autoButton->text());
    // Undo brings Auto back with the old contrast; redo leaves it off again.
    t.stack.undo.undo();
    EXPECT_TRUE(t.bundle->autoAdjust());
    // The redo also prepares the next step: Auto has to be off for the click below to switch it
    // on.
    t.stack.undo.redo();
    EXPECT_FALSE(t.bundle->autoAdjust());

    // Exposure switches it off too.
    form.autoButton->click();
    ASSERT_TRUE(t.bundle->autoAdjust());
    // The signals below are named through this class to get the ones that carry a double. They are
    // sent in the same order as in slide().
    TessolSteppedHSliderDoubleEditWidgetBase* exposure = form.exposureSlider;
    exposure->setValueAndBlockSignals(0.5);
    emit exposure->TessolSteppedHSliderDoubleEditWidgetBase::valueChanging(0.5);
    emit exposure->TessolSteppedHSliderDoubleEditWidgetBase::valueChanged(0.5);
    EXPECT_EQ(5, t.stack.undo.count());
    EXPECT_FALSE(t.bundle->autoAdjust());
    EXPECT_NEAR(0.5, t.bundle->toneStackItem()->paramFloat("ToneEnhancerExposure"), 1e-6);
}

TEST(ToneEnhancerPane, CurvesPreviewLiveCommitOnReleaseAndStartFolded) {
    TonePane t;
    const auto& form = t.form();
    t.pane->show();
    QApplication::processEvents();
    EXPECT_FALSE(form.curvesAdvancedWidget->isExpanded());
    // isHidden() asks whether the widget itself was hidden, not whether it can be seen, so this
    // check is about the fold alone.
    EXPECT_TRUE(form.curvesWidget->isHidden());
    form.curvesAdvancedWidget->setExpanded(true);
    EXPECT_FALSE(form.curvesWidget->isHidden());

    const std::vector<uint16_t> before = t.stack.render();
    VXBezierCurve* red = form.curvesWidget->curve(kVXBezierCurveRed);
    red->setControlPoints({{0, 209}, {100, 60}, {209, 0}});
    emit form.curvesWidget->curveChanging(kVXBezierCurveRed, red);
    const std::vector<uint16_t> dragged = t.stack.render();
    EXPECT_NE(before, dragged);
    EXPECT_EQ(0, t.stack.undo.count());
    EXPECT_TRUE(t.bundle->curve(1)->isIdentity());
    emit form.curvesWidget->curveChanged(kVXBezierCurveRed, red);
    ASSERT_EQ(1, t.stack.undo.count());
    EXPECT_TRUE(*t.bundle->curve(1) == *red);
    EXPECT_EQ(dragged, t.stack.render());

    // Choosing a channel is an entry of its own.
    form.curvesWidget->channelComboBox()->setCurrentIndex(2);
    emit form.curvesWidget->channelComboBox()->activated(2);
    ASSERT_EQ(2, t.stack.undo.count());
    EXPECT_EQ(2, t.bundle->curveType);
    t.stack.undo.undo();
    t.stack.undo.undo();
    t.pane->updateFromBundle();
    EXPECT_EQ(0, t.bundle->curveType);
    EXPECT_TRUE(t.bundle->curve(1)->isIdentity());
    EXPECT_EQ(before, t.stack.render());
}

// --- Vintage ---------------------------------------------------------------

namespace {

struct VintagePane {
    StyleStore store;
    EditStack stack;
    VXCoreStackBundleVintage* bundle = nullptr;
    PaneRef pane{nullptr};
    // The function runs between insertion and setup. Setup gives Cool to a bundle whose curves are
    // straight, so a test that wants other curves in place has to put them there by then.
    explicit VintagePane(const std::function<void(VXCoreStackBundleVintage*)>& before = {}) {
        bundle = dynamic_cast<VXCoreStackBundleVintage*>(stack.add(PCModel::kBundleVintage));
        // An empty std::function would throw when called, and a failed insertion leaves no bundle
        // to pass, so both are tested.
        if (bundle && before) before(bundle);
        pane.pane = new VXCoreStackPaneVintage();
        EXPECT_EQ(0, pane->setup(stack.bind(bundle, PCModel::kBundleVintage)));
    }
    TessolComboBox* combo() const {
        return static_cast<VXCoreStackPaneVintage*>(pane.get())->form().colorComboBox;
    }
};

// The preset's curves, owned by the caller.
void setLook(VXCoreStackBundleCurvesData* set, const char* key) {
    const Curves look =
        VXCoreStackPaneCurvesData::loadPreset(QStringLiteral("CurvesStylePresets"), QString::fromLatin1(key));
    for (int t = 0; t < 4; ++t) {
        // The set gets the curve first and the loader's reference is given up after it. The other
        // way round, the curve could be freed before the set has it.
        set->setCurve(t, look.at(t));
        look.at(t)->Release();
    }
}

} // namespace

TEST(VintagePane, ListsTheTenLooksAndANewBundleTakesCoolWithoutAnEntry) {
    VintagePane v;
    ASSERT_NE(nullptr, v.bundle);
    TessolComboBox* combo = v.combo();
    const QStringList looks = {"Cool",  "Earth",   "Iris",      "Lavender", "Oatmeal",
                               "Ocean", "Slurpee", "Split Pea", "Teal",     "Warm"};
    ASSERT_EQ(looks.size(), combo->count());
    for (int i = 0; i < combo->count(); ++i)
        EXPECT_EQ(looks[i], combo->itemText(i));
    EXPECT_EQ(0, combo->currentIndex());
    EXPECT_EQ(0, v.stack.undo.count());
    EXPECT_FALSE(v.bundle->curvesAreIdentity());
    EXPECT_TRUE(sameCurves(VXCoreStackPaneCurvesData::curvesDataAt(combo, 0),
                           VXCoreStackPaneCurvesData::curvesDataOf(v.bundle)));
    // Copies, never the list's own curves.
    for (int t = 0; t < 4; ++t)
        EXPECT_NE(VXCoreStackPaneCurvesData::curvesDataAt(combo, 0).at(t), v.bundle->curve(t));
}

TEST(VintagePane, AChoiceIsOneEntryAndUndoRestores) {
    VintagePane v;
    TessolComboBox* combo = v.combo();
    const std::vector<uint16_t> cool = v.stack.render();
    const int teal = combo->findText(QStringLiteral("Teal"));
    combo->setCurrentIndex(teal);
    ASSERT_EQ(1, v.stack.undo.count());
    EXPECT_EQ(QStringLiteral("Color Teal"), v.stack.undo.text(0));
    EXPECT_TRUE(sameCurves(VXCoreStackPaneCurvesData::curvesDataAt(combo, teal),
                           VXCoreStackPaneCurvesData::curvesDataOf(v.bundle)));
    EXPECT_NE(cool, v.stack.render());
    v.stack.undo.undo();
    v.pane->updateFromBundle();
    EXPECT_EQ(0, combo->currentIndex());
    EXPECT_EQ(cool, v.stack.render());
    // Undo leaves its entry on the stack for a redo, and the refresh added none, so the count is
    // still 1.
    EXPECT_EQ(1, v.stack.undo.count());
}

TEST(VintagePane, ARefreshShowsTheBundlesLookAndKeepsCurvesOfItsOwn) {
    VintagePane ocean([](VXCoreStackBundleVintage* b) { setLook(b, "Ocean"); });
    EXPECT_EQ(QStringLiteral("Ocean"), ocean.combo()->currentText());

    // Curves that match no look select nothing and stay as they are.
    VXBezierCurve* own = nullptr;
    // The pointer is captured by reference so that the test can compare and release the curve made
    // in here. It stays null if this function did not run, hence the ASSERT below.
    VintagePane converted([&own](VXCoreStackBundleVintage* b) {
        own = new VXBezierCurve(1, VXCoreStackBundleCurvesData::kGridSize,
                                VXCoreStackBundleCurvesData::kSlotCount);
        own->setControlPoints({{0, 30}, {120, 100}, {209, 180}});
        b->setCurve(1, own);
    });
    EXPECT_EQ(-1, converted.combo()->currentIndex());
    ASSERT_NE(nullptr, own);
    EXPECT_TRUE(*converted.bundle->curve(1) == *own);
    EXPECT_TRUE(converted.bundle->curve(0)->isIdentity());
    EXPECT_EQ(0, converted.stack.undo.count());
    own->Release();
}

TEST(VintagePane, HoveringPreviewsEachLookAndClosingUnchosenRestores) {
    VintagePane v;
    TessolComboBox* combo = v.combo();
    const std::vector<uint16_t> cool = v.stack.render();
    const Curves stored = VXCoreStackPaneCurvesData::curvesDataOf(v.bundle);
    combo->showPopup();
    emit combo->highlighted(combo->findText(QStringLiteral("Warm")));
    const std::vector<uint16_t> warm = v.stack.render();
    EXPECT_NE(cool, warm);
    // The second hover comes while the list is still open, and its preview must replace Warm's.
    emit combo->highlighted(combo->findText(QStringLiteral("Lavender")));
    EXPECT_NE(warm, v.stack.render());
    EXPECT_TRUE(sameCurves(stored, VXCoreStackPaneCurvesData::curvesDataOf(v.bundle)));
    combo->hidePopup();
    EXPECT_EQ(cool, v.stack.render());
    EXPECT_EQ(0, v.stack.undo.count());
    EXPECT_EQ(QStringLiteral("Cool"), combo->currentText());
}

TEST(VintagePane, AShippedStyleBringsItsLook) {
    VintagePane v;
    const auto& form = static_cast<VXCoreStackPaneVintage*>(v.pane.get())->form();
    const std::vector<uint16_t> before = v.stack.render();
    v.pane->onStyleChanging(form.warmButton->uuid());
    const std::vector<uint16_t> previewed = v.stack.render();
    EXPECT_NE(before, previewed);
    v.pane->onStyleChanged(form.warmButton->uuid());
    ASSERT_EQ(1, v.stack.undo.count());
    EXPECT_EQ(previewed, v.stack.render());
    v.pane->updateFromBundle();
    EXPECT_EQ(QStringLiteral("Warm"), form.colorComboBox->currentText());
    // A style carries more than a look: the grain amount came in with the curves, so applying one
    // has to cover the filter's parameters too.
    EXPECT_GT(v.bundle->vintageStackItem()->paramFloat("VintageGrainAmount"), 0.0f);
}

// A user style saved from a raised curve, then deleted from the menu while
// it is the checked one: the curves go back to the defaults and the menu
// button reads "Default"; deleting another style keeps the curves.
TEST(CurvesPane, DeletingTheCheckedStyleResetsAndShowsDefault) {
    StyleStore store;
    EditStack stack;
    auto* bundle = dynamic_cast<VXCoreStackBundleToneEnhancer*>(stack.add(PCModel::kBundleCurves));
    PaneRef pane{new VXCoreStackPaneCurves()};
    ASSERT_EQ(0, pane->setup(stack.bind(bundle, PCModel::kBundleCurves)));
    auto* curves = static_cast<VXCoreStackPaneCurves*>(pane.get());
    VXBezierCurve* raised = curves->form().curvesWidget->curve(kVXBezierCurveComposite);
    // Runs one menu command as a user would: open the menu, trigger the entry, answer its dialog.
    // The answer is the style's name, typed in for a save and picked from the choices for a
    // deletion.
    auto command = [&](const char* data, const QString& answer) {
        // The first attempt is answered and any repeat is refused, so a name that is turned down
        // is not offered over and over. A deletion has to return the value of the choice, not its
        // text: the name's place in choiceTexts picks the entry in choices, and an unknown name
        // gives an empty value.
        TessolDialogSeam::setValueResponder([answer](const TessolValueDialogRequest& r, QVariant* v) {
            if (r.attempt > 0) return false;
            *v = r.kind == QLatin1String("style-delete")
                     ? QVariant(r.choices.value(r.choiceTexts.indexOf(answer)))
                     : QVariant(answer);
            return true;
        });
        curves->onAboutToShowStylesMenu();
        // The handler is given an action of the test's own that carries just the command as its
        // data.
        QAction action;
        action.setData(QString::fromLatin1(data));
        curves->onTriggeredStylesMenu(&action);
        // The responder is set through a static call and would stay in place after this command,
        // so it is cleared for later dialogs.
        TessolDialogSeam::setValueResponder({});
    };
    raised->setControlPoints({{0, 209}, {100, 60}, {209, 0}});
    emit curves->form().curvesWidget->curveChanged(kVXBezierCurveComposite, raised);
    command(kVXStyleMenuSaveCommand, QStringLiteral("Other"));
    // Saving makes the new style the checked one. After two saves that is "Lifted", which leaves
    // "Other" as the style that can be deleted without a reset.
    command(kVXStyleMenuSaveCommand, QStringLiteral("Lifted"));
    ASSERT_EQ(QStringLiteral("Lifted"), curves->form().styleMenuPopup->text());
    ASSERT_FALSE(bundle->curve(0)->isIdentity());

    command(kVXStyleMenuDeleteCommand, QStringLiteral("Other"));
    EXPECT_FALSE(bundle->curve(0)->isIdentity()) << "another style went";
    EXPECT_EQ(QStringLiteral("Lifted"), curves->form().styleMenuPopup->text());

    command(kVXStyleMenuDeleteCommand, QStringLiteral("Lifted"));
    EXPECT_TRUE(bundle->curve(0)->isIdentity());
    EXPECT_EQ(QStringLiteral("Default"), curves->form().styleMenuPopup->text());
    // Both deletions must have reached the stored styles, so no user style is left. Factory names
    // come in the other map and are not checked.
    QMap<QString, QString> user, factory;
    curves->collectStyleNames(user, factory);
    EXPECT_TRUE(user.isEmpty());
}
