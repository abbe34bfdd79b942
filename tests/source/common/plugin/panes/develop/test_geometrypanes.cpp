// The lens-correction and transform panes on a real edit stack of a small
// photo: the lens text and lists, picks as undo entries, the slider mappings
// of the transform's own values, typed and dragged values, label gestures,
// and the keystone, level and move sessions. Each finished change must be
// exactly one undo entry whose undo and redo give the settings from before
// and after; a session that does not finish leaves none.

#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <vector>

#include "panes_test_util.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/rawprocessing/VXLumoraLens.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpanelenscorrection.h"
#include "vxcorestackpanetransform.h"

using namespace panestest;

// The module's hub with the transform tools' signals.
class GeometryHub : public QObject {
    Q_OBJECT
signals:
    // The corners come as top left, top right, bottom left, bottom right, while
    // setKeystoneCorners() takes the bottom right before the bottom left. A handler has to swap
    // the last two.
    void keystoneApply(VXPointF topLeft, VXPointF topRight, VXPointF bottomLeft, VXPointF bottomRight);
    // The angle goes by non-const reference, so an emitter needs a float variable and cannot pass
    // a literal.
    void levelAngleChanged(float& angle);
    void movePositionChanging(float dx, float dy);
    void movePositionChanged(float dx, float dy);
    // Ends a running tool session without a result. The tests emit it in place of Escape or a
    // switch to another tool.
    void clearOneShotToolSession();
};

namespace {

// Hands the pane a hub the test can emit from. The hub is a member, so it lives exactly as long as
// the host.
class GeometryHost : public FakeModuleCtrlr {
public:
    GeometryHub geometryHub;
    QObject* emitter() override { return &geometryHub; }
};

// A stack controller with a 64 by 48 photo, the given lens data and both bundles under test. Setup
// steps are checked with EXPECT, because fatal assertions cannot be used in a constructor. A
// failed insert or a wrong bundle type therefore shows as a null lens or transform, which the
// fixtures assert on before they use it.
struct GeometryStack {
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    VXCoreStackBundleChildLensCorrection* lens = nullptr;
    VXCoreStackBundleTransform* transform = nullptr;
    explicit GeometryStack(const VXLumoraLensQuery& query) {
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 64, 48}, 16, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        ctrlr->setLensData(query);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        EXPECT_EQ(0, ctrlr->configure());
        VXCoreStackBundle* made = nullptr;
        EXPECT_EQ(0, ctrlr->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleLensCorrection, -1, &made));
        lens = dynamic_cast<VXCoreStackBundleChildLensCorrection*>(made);
        // Waiting switched off, as the edit module makes it.
        if (made) made->setEnabled(false);
        EXPECT_EQ(0, ctrlr->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleTransform, -1, &made));
        // `made` is reused from the lens insert. If it still pointed to that bundle, the cast to
        // another type would give null, not a wrong transform.
        transform = dynamic_cast<VXCoreStackBundleTransform*>(made);
        // Both bundles start switched off, so a test can see that the first change switches one on
        // and that undoing it switches it off again.
        if (made) made->setEnabled(false);
    }
    // The destructor body runs before the members are destroyed, so the controller is released
    // while the photo still exists.
    ~GeometryStack() { ctrlr->Release(); }
    VXCoreStackPaneBindInfo bind(VXCoreStackBundle* bundle, KMFUndoStack* undo, IVXModuleCtrlr* host) const {
        VXCoreStackPaneBindInfo info;
        info.bundle = bundle;
        info.stackCtrlr = ctrlr;
        info.undoStack = undo;
        info.host = host;
        return info;
    }
};

// A complete query, with the focal length inside the lens's 10-22 range. Tests that need poorer
// data copy it and blank one field.
VXLumoraLensQuery canonWide() {
    VXLumoraLensQuery q;
    q.cameraMaker = "Canon";
    q.cameraModel = "Canon EOS 650D";
    q.lensMaker = "Canon";
    q.lensModel = "Canon EF-S 10-22mm f/3.5-4.5 USM";
    q.data.focalLength = 10;
    q.data.fNumber = 8;
    return q;
}

// Lists the entries that were undone as well, since count() includes them until a new entry
// replaces them. Use index() to see where the stack stands.
QStringList entryTexts(const KMFUndoStack& undo) {
    QStringList texts;
    for (int i = 0; i < undo.count(); ++i)
        texts << undo.text(i);
    return texts;
}

// Plays a mouse drag: a live valueChanging for each step, then one valueChanged with the last
// value. {10, 30, 40} gives three live signals and a final 40, which the pane has to turn into a
// single undo entry.
void drag(TessolHSliderEditWidgetBase* slider, std::initializer_list<int> steps) {
    for (int v : steps) {
        // Signals are blocked so that the slider does not announce the value itself as well. The
        // value still has to be set, because the final signal reads it back from the slider.
        slider->setValueAndBlockSignals(v);
        emit slider->valueChanging(v);
    }
    emit slider->valueChanged(slider->value());
}

} // namespace

// ---- Lens correction --------------------------------------------------------

TEST(LensCorrectionPane, LensTextByMakerAndModel) {
    // The maker is put in front unless the model already starts with it, and that comparison is
    // case-sensitive.
    const struct {
        const char* maker;
        const char* model;
        const char* shown;
    } cases[] = {
        {"Canon", "Canon EF 50mm f/1.8", "Canon EF 50mm f/1.8"}, // the model starts with the maker
        {"Sigma", "17-70mm F2.8-4", "Sigma 17-70mm F2.8-4"},
        {"canon", "Canon EF 50mm f/1.8", "canon Canon EF 50mm f/1.8"}, // another case
        {"", "EF 50mm f/1.8", "EF 50mm f/1.8"},
        {"", "", "No Info"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VXCoreStackPaneLensCorrection::lensInfoText(c.maker, c.model), QString(c.shown)) << c.model;
    // "A 35mm" occurs both side by side and apart, so dropping equal neighbours without sorting
    // first would leave a duplicate.
    EXPECT_EQ(VXCoreStackPaneLensCorrection::sortedModels({"B 50mm", "A 35mm", "A 35mm", "C 85mm", "A 35mm"}),
              (QStringList{"A 35mm", "B 50mm", "C 85mm"}));
}

// The stack is not a member here, because each test builds it from its own lens query.
struct LensPane : ::testing::Test {
    KMFUndoStack undo;
    GeometryHost host;
    // A failed ASSERT returns from this helper alone. Callers wrap it in ASSERT_NO_FATAL_FAILURE
    // so that the test stops too.
    void setUpPane(GeometryStack& stack, VXCoreStackPaneLensCorrection* pane) {
        ASSERT_TRUE(stack.lens);
        ASSERT_EQ(pane->setup(stack.bind(stack.lens, &undo, &host)), kVXNoErr);
    }
};

TEST_F(LensPane, TheDetectedLensIsShownAndAMakerThenALensAreTwoEntries) {
    std::vector<std::string> makers;
    // A failing call is a test failure; a list that is read but empty just skips the test, as
    // there is nothing to match against.
    ASSERT_EQ(VXLumoraCreateLensMakersList(&makers), kVXNoErr);
    if (makers.empty()) GTEST_SKIP() << "no lens database on this machine";
    GeometryStack stack(canonWide());
    auto* pane = new VXCoreStackPaneLensCorrection();
    // Declared after the stack, so it is destroyed before the stack that the pane is bound to.
    PaneRef ref(pane);
    ASSERT_NO_FATAL_FAILURE(setUpPane(stack, pane));
    const auto& f = pane->form();
    EXPECT_EQ(f.lensInfoLineEdit->toolTip(), "Canon EF-S 10-22mm f/3.5-4.5 USM");
    EXPECT_TRUE(f.makeComboBox->isEnabled());
    EXPECT_TRUE(f.autoButton->isEnabled());
    // The item data is a lowercase key, unlike the name stored in the bundle: below, "sigma" finds
    // the item and lensMaker() then returns "Sigma".
    EXPECT_EQ(f.makeComboBox->currentData().toString(), "canon");
    EXPECT_EQ(f.lensComboBox->currentText(), "Canon EF-S 10-22mm f/3.5-4.5 USM");
    // Filling the lists with the detected lens must not pass for a user's pick, so there is no
    // entry and the bundle stays off.
    EXPECT_EQ(undo.count(), 0);
    EXPECT_FALSE(stack.lens->enabled());

    // Another maker, then one of its lenses: two entries, the first
    // without a model; the first change switches the bundle on.
    const int sigma = f.makeComboBox->findData("sigma");
    ASSERT_GE(sigma, 0);
    f.makeComboBox->setCurrentIndex(sigma);
    ASSERT_GT(f.lensComboBox->count(), 0);
    // The refilled lens list must have no selection. If it already stood at 0, the
    // setCurrentIndex(0) below would change nothing, Qt would send no signal and the second entry
    // would be missing.
    EXPECT_EQ(f.lensComboBox->currentIndex(), -1);
    f.lensComboBox->setCurrentIndex(0);
    const QString model = f.lensComboBox->itemText(0);
    EXPECT_EQ(entryTexts(undo), (QStringList{"Lens Sigma", "Lens Sigma " + model}));
    EXPECT_TRUE(stack.lens->enabled());
    EXPECT_EQ(stack.lens->lensMaker(), "Sigma");
    EXPECT_EQ(stack.lens->lensModel(), model);
    EXPECT_EQ(stack.lens->cameraModel(), QString());
    // The first undo takes back the lens but keeps the maker; the second also restores the empty
    // maker and the switched-off state from before the first pick.
    undo.undo();
    EXPECT_EQ(stack.lens->lensModel(), QString());
    undo.undo();
    EXPECT_EQ(stack.lens->lensMaker(), QString());
    EXPECT_FALSE(stack.lens->enabled());
    // The test undoes on the stack directly, so it has to ask the pane to read the bundle again.
    // With the bundle's maker empty, the lists fall back to the photo's lens.
    pane->updateFromBundle();
    // Back to the photo's own lens in the lists.
    EXPECT_EQ(f.makeComboBox->currentData().toString(), "canon");
}

// EXIF that names the lens without its maker (as many cameras write it):
// the lists show the database's match, and nothing is recorded.
TEST_F(LensPane, ALensNamedWithoutItsMakerIsShownAsTheDatabaseMatchesIt) {
    std::vector<std::string> makers;
    ASSERT_EQ(VXLumoraCreateLensMakersList(&makers), kVXNoErr);
    if (makers.empty()) GTEST_SKIP() << "no lens database on this machine";
    VXLumoraLensQuery noMaker = canonWide();
    noMaker.lensMaker.clear();
    GeometryStack stack(noMaker);
    auto* pane = new VXCoreStackPaneLensCorrection();
    PaneRef ref(pane);
    ASSERT_NO_FATAL_FAILURE(setUpPane(stack, pane));
    const auto& f = pane->form();
    EXPECT_EQ(f.makeComboBox->currentData().toString(), "canon");
    EXPECT_EQ(f.lensComboBox->currentText(), "Canon EF-S 10-22mm f/3.5-4.5 USM");
    EXPECT_EQ(undo.count(), 0);
    EXPECT_FALSE(stack.lens->enabled());
    // Auto goes back to the photo's lens: the lists keep showing it.
    f.autoButton->click();
    // Auto records an entry even though the lists already showed the photo's own lens.
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(f.makeComboBox->currentData().toString(), "canon");
    EXPECT_EQ(f.lensComboBox->currentText(), "Canon EF-S 10-22mm f/3.5-4.5 USM");
}

TEST_F(LensPane, WithoutUsableLensDataTheListsAndAutoAreOff) {
    VXLumoraLensQuery noFocal = canonWide();
    noFocal.data.focalLength = 0;
    const struct {
        VXLumoraLensQuery query;
        const char* text;
        const char* placeholder;
    } cases[] = {
        {noFocal, "Canon EF-S 10-22mm f/3.5-4.5 USM", "No Match"},
        {VXLumoraLensQuery{}, "No Info", ""},
    };
    // Both cases switch the controls off, but with different texts: without a focal length the
    // lens is still named and the list says "No Match", while an empty query has no lens to name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Stack, pane and reference are made anew in each turn, so nothing carries over from the
        // case before.
        GeometryStack stack(c.query);
        auto* pane = new VXCoreStackPaneLensCorrection();
        PaneRef ref(pane);
        ASSERT_NO_FATAL_FAILURE(setUpPane(stack, pane));
        const auto& f = pane->form();
        EXPECT_EQ(f.lensInfoLineEdit->toolTip(), QString(c.text));
        EXPECT_EQ(f.makeComboBox->placeholderText(), QString(c.placeholder));
        EXPECT_FALSE(f.makeComboBox->isEnabled());
        EXPECT_FALSE(f.lensComboBox->isEnabled());
        EXPECT_FALSE(f.autoButton->isEnabled());
    }
}

TEST_F(LensPane, AManualCorrectionIsOneEntryAndAStyleThatDiffersIsMarked) {
    GeometryStack stack(canonWide());
    auto* pane = new VXCoreStackPaneLensCorrection();
    PaneRef ref(pane);
    ASSERT_NO_FATAL_FAILURE(setUpPane(stack, pane));
    const auto& f = pane->form();
    // The slider position is a percentage of the stored amount: 40 becomes 0.4. The undo must go
    // back to 0, not to the live steps 10 or 30.
    drag(f.amountSlider, {10, 30, 40});
    ASSERT_EQ(undo.count(), 1);
    EXPECT_TRUE(stack.lens->enabled());
    EXPECT_FLOAT_EQ(stack.lens->lensStackItem()->paramFloat("RAWDecodeVignetteKey"), 0.4f);
    EXPECT_TRUE(stack.lens->hasManualSettings());
    undo.undo();
    EXPECT_FALSE(stack.lens->enabled());
    EXPECT_FLOAT_EQ(stack.lens->lensStackItem()->paramFloat("RAWDecodeVignetteKey"), 0.0f);

    EXPECT_EQ(f.styleMenuPopup->text(), "Default");
    // The last argument says whether the settings differ from the style; it adds the asterisk to
    // the name.
    pane->selectStyleButton("some-id", "Wide Angle", true);
    EXPECT_EQ(f.styleMenuPopup->text(), "Wide Angle*");
    pane->selectStyleButton("some-id", "Wide Angle", false);
    EXPECT_EQ(f.styleMenuPopup->text(), "Wide Angle");
}

// ---- Transform ----------------------------------------------------------------

TEST(TransformPane, SliderMappingsAndGridChoices) {
    using P = VXCoreStackPaneTransform;
    // Negative positions widen x and positive ones y, up to a factor of 2. The negative values
    // tested fit 1 + (1 - p) / 101: -100 gives 2 and -1 gives 1 + 2/101. Positions 0 and 1 both
    // give (1, 1), so the way back from (1, 1) has to choose one, and it is 0.
    EXPECT_EQ(P::aspectForPosition(-100), QPointF(2, 1));
    EXPECT_NEAR(P::aspectForPosition(-1).x(), 1 + 2.0 / 101, 1e-6);
    EXPECT_EQ(P::aspectForPosition(0), QPointF(1, 1));
    EXPECT_EQ(P::aspectForPosition(1), QPointF(1, 1));
    EXPECT_EQ(P::aspectForPosition(100), QPointF(1, 2));
    EXPECT_EQ(P::positionForAspect(QPointF(2, 1)), -100);
    EXPECT_EQ(P::positionForAspect(QPointF(1, 2)), 100);
    EXPECT_EQ(P::positionForAspect(QPointF(1, 1)), 0);
    // An amount is the position divided by 200: 100 gives 0.5, and 0.165 goes back to 33.
    EXPECT_FLOAT_EQ(P::amountForPosition(100), 0.5f);
    EXPECT_FLOAT_EQ(P::amountForPosition(-100), -0.5f);
    EXPECT_EQ(P::positionForAmount(0.165f), 33);
    EXPECT_EQ(P::indexForSpacing(0.05), 2);
    EXPECT_EQ(P::indexForSpacing(0.2), 0); // no such choice: "No Grid"
    EXPECT_EQ(P::spacingForIndex(4), -1);
}

// The member order matters. The pane must exist before `ref` and `f` are initialised from it, and
// the stack before `t`. Destruction runs backwards, so `ref` goes before the host, the undo stack
// and the bundles.
struct TransformPaneTest : ::testing::Test {
    GeometryStack stack{canonWide()};
    KMFUndoStack undo;
    GeometryHost host;
    VXCoreStackPaneTransform* pane = new VXCoreStackPaneTransform();
    PaneRef ref{pane};
    const VXCoreStackPaneTransform::Form& f = pane->form();
    VXCoreStackBundleTransform* t = stack.transform;
    LogCapture log;
    void SetUp() override {
        ASSERT_TRUE(t);
        ASSERT_EQ(pane->setup(stack.bind(t, &undo, &host)), kVXNoErr);
    }
};

TEST_F(TransformPaneTest, DraggedAndTypedValuesAreOneEntryThatRedoesToTheValue) {
    drag(f.scaleSlider, {10, 20, 30});
    ASSERT_EQ(entryTexts(undo), QStringList{"Transform Scale 30"});
    EXPECT_EQ(t->getScale(), 30);
    EXPECT_TRUE(t->enabled());
    // A typed value: no live steps, only the final one.
    f.aspectSlider->setValueAndBlockSignals(-100);
    // With no valueChanging beforehand, the pane has to find the old value for the undo without a
    // live step to take it from.
    emit f.aspectSlider->valueChanged(-100);
    ASSERT_EQ(undo.count(), 2);
    EXPECT_TRUE(undo.text(1).startsWith("Transform Aspect"));
    EXPECT_EQ(t->aspectScale(), QPointF(2, 1));
    undo.undo();
    EXPECT_EQ(t->aspectScale(), QPointF(1, 1));
    undo.redo();
    EXPECT_EQ(t->aspectScale(), QPointF(2, 1));
    undo.undo();
    undo.undo();
    EXPECT_EQ(t->getScale(), 0);
    EXPECT_FALSE(t->enabled());
    undo.redo();
    EXPECT_EQ(t->getScale(), 30);

    // The bound rotation slider: one entry, through the framework.
    const int before = undo.index();
    f.rotationSlider->setValue(5.0);
    EXPECT_EQ(undo.index(), before + 1);
    EXPECT_FLOAT_EQ(t->rotationStackItem()->paramFloat("RotationAngle"), 5.0f);
}

TEST_F(TransformPaneTest, LabelGesturesKeepTheOtherAmountAndAHoldLeavesNothing) {
    drag(f.shiftSlider, {20, 40});
    drag(f.riseSlider, {-30});
    EXPECT_EQ(entryTexts(undo), (QStringList{"Transform Shift 40", "Transform Rise -30"}));
    // Float literals are needed. The amounts are stored as floats, and QPointF compares closely
    // enough that a double 0.2 would not equal 0.2f.
    EXPECT_EQ(t->shiftRiseAmount(), QPointF(0.2f, -0.15f));
    // Shift and rise are stored as one pair, so resetting the shift has to write the old rise back
    // with it: -0.15, position -30.
    emit f.shiftSlider->labelDoubleClicked();
    EXPECT_EQ(undo.text(2), "Transform Shift 0");
    EXPECT_FLOAT_EQ(float(t->shiftRiseAmount().x()), 0.0f);
    EXPECT_FLOAT_EQ(float(t->shiftRiseAmount().y()), -0.15f);
    EXPECT_EQ(f.riseSlider->value(), -30);

    drag(f.scaleSlider, {50});
    const int entries = undo.count();
    // Holding the label shows the result without the setting; releasing it brings 50 back. Both
    // change the bundle, yet neither may add an entry.
    emit f.scaleSlider->label()->holdLabelPressed();
    EXPECT_EQ(t->getScale(), 0);
    emit f.scaleSlider->label()->holdLabelReleased();
    EXPECT_EQ(t->getScale(), 50);
    EXPECT_EQ(f.scaleSlider->value(), 50);
    EXPECT_EQ(undo.count(), entries);
}

TEST_F(TransformPaneTest, ResetKeepsTheSwitchAndWithoutAGridTheSlidersStillRefresh) {
    drag(f.scaleSlider, {40});
    ASSERT_TRUE(t->enabled());
    // Set on the bundle, past the pane, so the slider can learn of it only through
    // updateFromBundle(): 0.25 * 200 = 50.
    t->setShiftRiseAmount(0.25f, 0);
    // No grid tool in this module: -1 (logged once), the sliders shown all
    // the same.
    EXPECT_EQ(pane->updateFromBundle(), -1);
    EXPECT_EQ(f.shiftSlider->value(), 50);
    EXPECT_FALSE(f.gridOverlayComboBox->isEnabled());
    pane->onResetClicked();
    EXPECT_TRUE(t->enabled());
    EXPECT_TRUE(pane->isOnOffChecked());
    EXPECT_EQ(t->getScale(), 0);
    EXPECT_EQ(f.scaleSlider->value(), 0);
}

TEST_F(TransformPaneTest, KeystoneApplyIsOneEntryAndASessionWithoutApplyGivesTheCornersBack) {
    // All corners differ in both coordinates, so a mix-up of two of them would show in the checks.
    const QPointF tl(2, 2), tr(60, 4), br(62, 46), bl(1, 44);
    t->setKeystoneCorners(tl, tr, br, bl);
    ASSERT_TRUE(t->isKeystoneDefined());

    // Started and ended without Apply (Escape, another tool): no entry, the
    // corners come back.
    f.keystoneToolButton->setChecked(true);
    // Qt's setChecked() does not emit clicked(), so the handler is called by hand, with the button
    // already in the state a click would leave.
    pane->onKeystoneButtonClicked(true);
    EXPECT_EQ(host.tools.begun, std::vector<int>{30});
    // Starting a session clears the corners in the bundle, so the pane must keep the old ones for
    // a cancel and for the undo of an Apply.
    EXPECT_FALSE(t->isKeystoneDefined());
    emit host.geometryHub.clearOneShotToolSession();
    EXPECT_FALSE(f.keystoneToolButton->isChecked());
    EXPECT_TRUE(t->isKeystoneDefined());
    EXPECT_EQ(t->topRight(), tr);
    EXPECT_EQ(undo.count(), 0);

    // Started again and applied: one "Apply Keystone" whose undo gives the
    // corners from before the session.
    f.keystoneToolButton->setChecked(true);
    pane->onKeystoneButtonClicked(true);
    const QPointF ntl(4, 4), ntr(58, 2), nbl(3, 45), nbr(63, 47);
    // Sent in the signal's order, bottom left before bottom right. The separate checks of the two
    // below catch a handler that passes them on unswapped.
    emit host.geometryHub.keystoneApply(ntl, ntr, nbl, nbr);
    ASSERT_EQ(entryTexts(undo), QStringList{"Apply Keystone"});
    EXPECT_EQ(t->topLeft(), ntl);
    EXPECT_EQ(t->bottomLeft(), nbl);
    EXPECT_EQ(t->bottomRight(), nbr);
    EXPECT_FALSE(f.keystoneToolButton->isChecked());
    undo.undo();
    // The undo must give the corners from before the session, not the cleared state the session
    // itself began with.
    EXPECT_EQ(t->topRight(), tr);
    EXPECT_EQ(t->bottomLeft(), bl);
    // A later Apply, with the session over, is ignored.
    emit host.geometryHub.keystoneApply(ntl, ntr, nbl, nbr);
    EXPECT_EQ(undo.count(), 1);
    // The index is the telling check: a wrongly recorded entry would replace the undone one and
    // leave the count at 1, but move the index to 1.
    EXPECT_EQ(undo.index(), 0);
}

TEST_F(TransformPaneTest, LevelAndMoveSessions) {
    // A level angle: one entry through the rotation slider.
    f.levelToolButton->setChecked(true);
    pane->onLevelButtonClicked(true);
    float angle = 3.5f;
    emit host.geometryHub.levelAngleChanged(angle);
    EXPECT_EQ(undo.count(), 1);
    EXPECT_FLOAT_EQ(t->rotationStackItem()->paramFloat("RotationAngle"), 3.5f);
    EXPECT_FALSE(f.levelToolButton->isChecked());
    // After another tool ended the session, an angle is ignored.
    f.levelToolButton->setChecked(true);
    pane->onLevelButtonClicked(true);
    emit host.geometryHub.clearOneShotToolSession();
    // The angle is the same as before, so the count shows whether the signal was ignored, as it
    // must be with no session running.
    emit host.geometryHub.levelAngleChanged(angle);
    EXPECT_EQ(undo.count(), 1);

    // A move: the live steps and the final one are one entry, limited to
    // the sliders' ends.
    f.moveToolButton->setChecked(true);
    pane->onMoveButtonClicked(true);
    emit host.geometryHub.movePositionChanging(-50, 20);
    // Offsets count against the amounts. -150 becomes a shift of 150, limited to 100 and stored as
    // 0.5; 250 becomes a rise of -250, limited to -100 and stored as -0.5.
    emit host.geometryHub.movePositionChanged(-150, 250);
    EXPECT_EQ(entryTexts(undo).last(), "Transform Shift & Rise");
    EXPECT_EQ(undo.count(), 2);
    EXPECT_EQ(t->shiftRiseAmount(), QPointF(0.5f, -0.5f));
    EXPECT_FALSE(f.moveToolButton->isChecked());
    undo.undo();
    // Back to the amounts from before the session, not to those of the live step.
    EXPECT_EQ(t->shiftRiseAmount(), QPointF(0, 0));
    pane->updateFromBundle(); // as the module does after an undo

    // A move whose session ends before its final step records nothing.
    f.moveToolButton->setChecked(true);
    pane->onMoveButtonClicked(true);
    emit host.geometryHub.movePositionChanging(-20, 0);
    // The live step is already written to the bundle: -20 turns into position 20, and 20 / 200 is
    // 0.1. Ending the session therefore has to restore the old amounts.
    EXPECT_FLOAT_EQ(float(t->shiftRiseAmount().x()), 0.1f);
    emit host.geometryHub.clearOneShotToolSession();
    EXPECT_EQ(t->shiftRiseAmount(), QPointF(0, 0));
    // Index 1 means that the level entry is applied and the move still undone. The count would be
    // 2 even if a new entry had replaced the undone move.
    EXPECT_EQ(undo.index(), 1);
}

#include "test_geometrypanes.moc"
