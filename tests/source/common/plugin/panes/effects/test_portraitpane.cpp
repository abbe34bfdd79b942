// The Portrait pane on a face retouch of the portrait group, with the real
// face tool behind a stand-in tool controller: sections switched and reset
// as single entries, the eye and mouth tools placing points as one entry
// each (ordered left to right), the session's end, and a section switched
// on with nothing placed starting its tool.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalSpy>

#include "SXFaceToolCtrlr2.h"
#include "panes_test_util.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpaneportrait.h"

using namespace panestest;

namespace {

class FaceTools : public FakeToolCtrlr {
public:
    SXFaceToolCtrlr2* face = new SXFaceToolCtrlr2();
    ~FaceTools() override { face->Release(); }
    KMFToolCtrlrBase* faceTool() const override { return face; }
};

class FaceModule : public FakeModuleCtrlr {
public:
    FaceTools faces;
    IVXModuleToolCtrlr* toolController() override { return &faces; }
};

struct FaceStack {
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    KMFUndoStack undo;
    VXCoreStackBundle* bundle = nullptr;
    explicit FaceStack(bool features) {
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 200, 200}, 8, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        EXPECT_EQ(0, ctrlr->configure());
        PCStackCtrlr::FacePlace place;
        place.x = 40, place.y = 30, place.width = 100, place.height = 120;
        place.leftEye[0] = 70, place.leftEye[1] = 75, place.rightEye[0] = 110, place.rightEye[1] = 75;
        place.mouthLeft[0] = 75, place.mouthLeft[1] = 125, place.mouthRight[0] = 105,
        place.mouthRight[1] = 125;
        place.hasFeatures = features;
        const float skin[3] = {0.8f, 0.6f, 0.5f};
        EXPECT_EQ(0, ctrlr->addFaceRetouch(place, skin, &bundle));
    }
    ~FaceStack() { ctrlr->Release(); }
    // The face's item that keeps `key`.
    VXCoreStackItem* item(const char* key) const {
        return static_cast<VXCoreStackBundlePortrait*>(bundle)->itemForKey(key);
    }
    VXCoreStackPaneBindInfo info(IVXModuleCtrlr* host) {
        VXCoreStackPaneBindInfo i;
        i.bundle = bundle;
        i.stackCtrlr = ctrlr;
        i.undoStack = &undo;
        i.host = host;
        i.pluginID = QStringLiteral("com.test.portrait");
        i.categoryType = QStringLiteral("portrait");
        i.categoryName = QStringLiteral("Portrait");
        return i;
    }
};

struct Bound {
    FaceModule host;
    PaneRef pane;
    const VXCoreStackPanePortrait::Form* form = nullptr;
    Bound(FaceStack& stack) : pane(new VXCoreStackPanePortrait()) {
        host.faces.face->setStackCtrlr(stack.ctrlr);
        host.faces.face->setUndoStack(&stack.undo);
        // The palette relays the tool's placements through the hub.
        QObject::connect(host.faces.face, &SXFaceToolCtrlr2::faceFeaturesAdded, &host.hub,
                         &FakeEmitter::faceFeaturesAdded);
        EXPECT_EQ(0, pane->setup(stack.info(&host)));
        form = &static_cast<VXCoreStackPanePortrait*>(pane.get())->form();
    }
};

std::vector<float> point(float x, float y) {
    return {x, y};
}

} // namespace

// Each section's box is one entry and switches its sliders; a reset puts
// the section's settings back as one entry ("Reset Eyes"), and nothing when
// they are at their defaults already; undo gives the values back.
TEST(PortraitPane, SectionsSwitchAndResetAsOneEntryEach) {
    StyleStore store;
    FaceStack stack(true);
    Bound b(stack);
    const auto& f = *b.form;
    EXPECT_TRUE(f.skinCheckBox->isChecked());
    EXPECT_TRUE(f.blemishesSlider->isEnabled());
    f.skinCheckBox->click();
    EXPECT_FALSE(stack.item("PortraitEnhancerEnabled")->paramBool("PortraitEnhancerEnabled", true));
    EXPECT_FALSE(f.blemishesSlider->isEnabled());
    EXPECT_TRUE(f.skinCheckBox->isEnabled()) << "the section's box stays usable";
    EXPECT_EQ(1, stack.undo.count());
    stack.undo.undo();
    b.pane->updateFromBundle(); // what the pane controller does on the announce
    EXPECT_TRUE(stack.item("PortraitEnhancerEnabled")->paramBool("PortraitEnhancerEnabled", false));
    EXPECT_TRUE(f.skinCheckBox->isChecked());
    EXPECT_TRUE(f.blemishesSlider->isEnabled());

    stack.undo.clear();
    const int before = stack.undo.count();
    f.eyesResetButton->click();
    EXPECT_EQ(before, stack.undo.count()) << "at their defaults already";
    stack.item("EyeEnhancerWhitening")->setParamFloat("EyeEnhancerWhitening", 0.6f);
    stack.item("EyeEnhancerBrightness")->setParamFloat("EyeEnhancerBrightness", 0.3f);
    f.eyesResetButton->click();
    ASSERT_EQ(before + 1, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Reset Eyes"), stack.undo.text(stack.undo.count() - 1));
    EXPECT_FLOAT_EQ(0.0f, stack.item("EyeEnhancerWhitening")->paramFloat("EyeEnhancerWhitening", -1));
    EXPECT_FLOAT_EQ(0.0f, stack.item("EyeEnhancerBrightness")->paramFloat("EyeEnhancerBrightness", -1));
    stack.undo.undo();
    EXPECT_FLOAT_EQ(0.6f, stack.item("EyeEnhancerWhitening")->paramFloat("EyeEnhancerWhitening"));

    // The mouth's box off disables its sliders only.
    f.mouthCheckBox->click();
    EXPECT_FALSE(f.vibranceSlider->isEnabled());
    EXPECT_TRUE(f.eyeWhiteningSlider->isEnabled());
}

// The eye tool: one session of tool 33 holding this face; two clicks are
// one entry "Add Eyes" with the left eye the one further left, whatever
// the order of the clicks; a single click waits; the mouth likewise; the
// session's end unchecks both buttons, drops an unfinished placement and
// leaves the tool without a face.
TEST(PortraitPane, EyeAndMouthToolsPlaceOrderedPointsAsOneEntryEach) {
    StyleStore store;
    FaceStack stack(true);
    Bound b(stack);
    const auto& f = *b.form;
    SXFaceToolCtrlr2* tool = b.host.faces.face;
    QSignalSpy added(&b.host.hub, &FakeEmitter::faceFeaturesAdded);

    f.eyeToolButton->click();
    EXPECT_EQ(std::vector<int>{33}, b.host.faces.begun);
    EXPECT_TRUE(f.eyeToolButton->isChecked());
    EXPECT_EQ(SXFaceToolCtrlr2::kEyes, tool->part());
    EXPECT_EQ(stack.bundle, tool->overlayBundle());
    EXPECT_EQ(QStringLiteral("Click on the center of each eye"), tool->hudMessage());
    const int before = stack.undo.count();
    tool->placePoint(QPointF(120, 80));
    EXPECT_EQ(before, stack.undo.count()) << "one eye waits for the other";
    EXPECT_EQ(1, tool->pendingPoints().size());
    tool->placePoint(QPointF(60, 78));
    ASSERT_EQ(before + 1, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Add Eyes"), stack.undo.text(stack.undo.count() - 1));
    EXPECT_EQ(point(60, 78), stack.item("EyeEnhancerLeftCenter")->paramFloats("EyeEnhancerLeftCenter"));
    EXPECT_EQ(point(120, 80), stack.item("EyeEnhancerRightCenter")->paramFloats("EyeEnhancerRightCenter"));
    EXPECT_EQ(1, added.count());

    // The mouth tool ends the eye session first.
    f.mouthToolButton->click();
    EXPECT_FALSE(f.eyeToolButton->isChecked());
    EXPECT_TRUE(f.mouthToolButton->isChecked());
    EXPECT_EQ(SXFaceToolCtrlr2::kMouth, tool->part());
    EXPECT_EQ(QStringLiteral("Click on the corners of the mouth"), tool->hudMessage());
    tool->placePoint(QPointF(80, 130));
    tool->placePoint(QPointF(110, 128));
    EXPECT_EQ(QStringLiteral("Add Mouth"), stack.undo.text(stack.undo.count() - 1));
    EXPECT_EQ(point(80, 130), stack.item("MouthEnhancerLeft")->paramFloats("MouthEnhancerLeft"));
    EXPECT_EQ(point(110, 128), stack.item("MouthEnhancerRight")->paramFloats("MouthEnhancerRight"));
    tool->placePoint(QPointF(90, 131)); // unfinished

    emit b.host.hub.clearOneShotToolSession();
    EXPECT_FALSE(f.eyeToolButton->isChecked());
    EXPECT_FALSE(f.mouthToolButton->isChecked());
    EXPECT_EQ(SXFaceToolCtrlr2::kNone, tool->part());
    EXPECT_EQ(nullptr, tool->overlayBundle());
    EXPECT_TRUE(tool->pendingPoints().isEmpty());
    // No longer listening: a later report does not reach the pane, and a
    // click with no face changes nothing.
    const int count = stack.undo.count();
    tool->placePoint(QPointF(10, 10));
    tool->placePoint(QPointF(20, 10));
    EXPECT_EQ(count, stack.undo.count());

    stack.undo.undo();
    stack.undo.undo();
    EXPECT_EQ(point(70, 75), stack.item("EyeEnhancerLeftCenter")->paramFloats("EyeEnhancerLeftCenter"))
        << "the found eye back";
}

// The Face section's button starts the face tool on the face box, which a
// drag adjusts by what the press takes of it (corners, sides, inside) or
// draws anew outside it; each change one "Face Box" entry, a drag that
// changes nothing or shrinks the box to nothing none.
TEST(PortraitPane, TheFaceBoxIsAdjustedByItsHandlesAsOneEntryEach) {
    StyleStore store;
    FaceStack stack(true);
    Bound b(stack);
    SXFaceToolCtrlr2* tool = b.host.faces.face;
    // The Face section's button starts the tool on the face box.
    b.form->faceToolButton->click();
    EXPECT_TRUE(b.form->faceToolButton->isChecked());
    EXPECT_EQ(stack.bundle, tool->overlayBundle());
    ASSERT_EQ(SXFaceToolCtrlr2::kFace, tool->part());
    EXPECT_EQ(QStringLiteral("Please adjust the face box, so only the face is in the box"),
              tool->hudMessage());
    const QRectF found(40, 30, 100, 120);
    ASSERT_EQ(found, tool->faceBox());
    const struct {
        const char* what;
        QPointF from, to;
        int part;
        QRectF box; // from the box found
    } cases[] = {
        {"inside", {90, 90}, {100, 95}, VXCoreViewOverlayPortrait::kBoxInside, {50, 35, 100, 120}},
        {"bottom right",
         {138, 152},
         {158, 172},
         VXCoreViewOverlayPortrait::kBoxBottomRight,
         {40, 30, 120, 140}},
        {"left side", {43, 90}, {33, 90}, VXCoreViewOverlayPortrait::kBoxLeft, {30, 30, 110, 120}},
        {"top side", {90, 27}, {90, 47}, VXCoreViewOverlayPortrait::kBoxTop, {40, 50, 100, 100}},
        {"top left past the far corner",
         {40, 30},
         {160, 170},
         VXCoreViewOverlayPortrait::kBoxTopLeft,
         {140, 150, 20, 20}},
        {"outside", {10, 10}, {30, 25}, VXCoreViewOverlayPortrait::kBoxBeside, {10, 10, 20, 15}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.part, tool->partAt(c.from, 8)) << c.what;
        const int before = stack.undo.index();
        tool->dragFaceBox(c.from, c.to, 8);
        ASSERT_EQ(before + 1, stack.undo.index()) << c.what;
        EXPECT_EQ(QStringLiteral("Face Box"), stack.undo.undoText());
        EXPECT_EQ(c.box, tool->faceBox()) << c.what;
        stack.undo.undo();
        EXPECT_EQ(found, tool->faceBox()) << c.what;
    }
    // A click inside and a side dragged onto the other change nothing
    // (undone entries do not count).
    const int before = stack.undo.index();
    tool->dragFaceBox({90, 90}, {90, 90}, 8);
    tool->dragFaceBox({140, 90}, {41, 90}, 8);
    EXPECT_EQ(before, stack.undo.index());
    EXPECT_EQ(found, tool->faceBox());
    // The eye button takes over; the session's end lets go of the face.
    b.form->eyeToolButton->click();
    EXPECT_FALSE(b.form->faceToolButton->isChecked());
    EXPECT_EQ(SXFaceToolCtrlr2::kEyes, tool->part());
    emit b.host.hub.clearOneShotToolSession();
    EXPECT_EQ(SXFaceToolCtrlr2::kNone, tool->part());
}

namespace {

// The cursor resource a changer was last asked for ("arrow" and "cross"
// for the plain ones).
class CursorRecorder : public KMFCursorChanger {
public:
    void SetCursor(const QCursor&) override { last = QStringLiteral("cursor"); }
    void SetCursorImage(const QString& resource, int, int) override {
        last = resource.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
    }
    QCursor GetCursor() const override { return QCursor(); }
    void SetBlankCursor() override { last = QStringLiteral("blank"); }
    void SetArrowCursor() override { last = QStringLiteral("arrow"); }
    void SetCrossCursor() override { last = QStringLiteral("cross"); }
    QString last;
};

} // namespace

// Hovering over a part of the face tool's layer shows what a press takes:
// the cursor of each part code, the plain arrow for none.
TEST(PortraitPane, EachPartOfTheFaceLayerHasItsCursor) {
    const QString k135 = "Arrows135", k90 = "Arrows90", k45 = "Arrows45", k0 = "Arrows0";
    const QString expected[] = {
        k135,
        k90,
        k90,
        k0,
        k0, // 0 ... 4 (1 ... 4 the box's sides)
        k135,
        k90,
        k90,
        k0,
        k0, // 5 ... 9
        k135,
        k90,
        k90,
        k0,
        k0, // 10 ... 14
        k0,
        k0, // 15, 16
        "RightEye",
        "LeftEye", // 17, 18
        "LeftMouth",
        "RightMouth", // 19, 20
        k135,
        k45,
        k135,
        k45, // 21 ... 24 the box's corners
        "HandPointing",
        "arrow", // 25 inside, 26 beside
    };
    CursorRecorder changer;
    for (int part = 0; part < 27; ++part) {
        changer.last.clear();
        SXFaceToolCtrlr2::setCursorForPart(&changer, part);
        EXPECT_EQ(expected[part], changer.last) << part;
    }
    for (const int part : {-1, 27, 100}) {
        SXFaceToolCtrlr2::setCursorForPart(&changer, part);
        EXPECT_EQ(QStringLiteral("arrow"), changer.last) << part;
    }
    // What the tool's hit test answers on the pane's face.
    StyleStore store;
    FaceStack stack(true);
    Bound b(stack);
    SXFaceToolCtrlr2* tool = b.host.faces.face;
    b.form->eyeToolButton->click();
    EXPECT_EQ(VXCoreViewOverlayPortrait::kLeftEye, tool->partAt({72, 77}, 8));
    EXPECT_EQ(VXCoreViewOverlayPortrait::kRightEye, tool->partAt({108, 75}, 8));
    b.form->faceToolButton->click();
    EXPECT_EQ(VXCoreViewOverlayPortrait::kBoxBottomRight, tool->partAt({140, 150}, 8));
    emit b.host.hub.clearOneShotToolSession();
    EXPECT_EQ(VXCoreViewOverlayPortrait::kNone, tool->partAt({140, 150}, 8));
}

// Placed eyes and mouth corners dragged to correct them: the point moves
// by the drag, the pair stays left to right, one entry each ("Add Eye",
// "Add Mouth"); a press beside them places a new pair's first point; an
// eye switched off is not taken.
TEST(PortraitPane, PlacedEyesAndMouthCornersAreDraggedAsOneEntryEach) {
    StyleStore store;
    FaceStack stack(true);
    Bound b(stack);
    SXFaceToolCtrlr2* tool = b.host.faces.face;
    b.form->eyeToolButton->click();
    ASSERT_EQ(SXFaceToolCtrlr2::kEyes, tool->part());
    EXPECT_EQ(0, tool->placedPointAt({72, 77}, 8));
    EXPECT_EQ(1, tool->placedPointAt({108, 75}, 8));
    EXPECT_EQ(-1, tool->placedPointAt({90, 75}, 8));

    int at = stack.undo.index();
    tool->dragPlacedPoint({72, 77}, {67, 80}, 8);
    ASSERT_EQ(at + 1, stack.undo.index());
    EXPECT_EQ(QStringLiteral("Add Eye"), stack.undo.undoText());
    EXPECT_EQ(point(65, 78), stack.item("EyeEnhancerLeftCenter")->paramFloats("EyeEnhancerLeftCenter"));
    EXPECT_EQ(point(110, 75), stack.item("EyeEnhancerRightCenter")->paramFloats("EyeEnhancerRightCenter"));
    // The right eye dragged past the left: they trade names.
    tool->dragPlacedPoint({110, 75}, {50, 76}, 8);
    EXPECT_EQ(point(50, 76), stack.item("EyeEnhancerLeftCenter")->paramFloats("EyeEnhancerLeftCenter"));
    EXPECT_EQ(point(65, 78), stack.item("EyeEnhancerRightCenter")->paramFloats("EyeEnhancerRightCenter"));
    EXPECT_EQ(at + 2, stack.undo.index());
    stack.undo.undo();
    stack.undo.undo();
    EXPECT_EQ(point(70, 75), stack.item("EyeEnhancerLeftCenter")->paramFloats("EyeEnhancerLeftCenter"));
    // A click on a placed point without moving changes nothing.
    at = stack.undo.index();
    tool->dragPlacedPoint({70, 75}, {70, 75}, 8);
    EXPECT_EQ(at, stack.undo.index());

    // Without the left eye only the right is taken.
    stack.item("EyeEnhancerLeftEnabled")->setParamBool("EyeEnhancerLeftEnabled", false);
    EXPECT_EQ(-1, tool->placedPointAt({70, 75}, 8));
    tool->dragPlacedPoint({110, 75}, {112, 70}, 8);
    EXPECT_EQ(point(112, 70), stack.item("EyeEnhancerRightCenter")->paramFloats("EyeEnhancerRightCenter"));
    EXPECT_EQ(point(70, 75), stack.item("EyeEnhancerLeftCenter")->paramFloats("EyeEnhancerLeftCenter"));
    // A press beside every placed point is a click placing a new pair.
    at = stack.undo.index();
    tool->dragPlacedPoint({20, 20}, {20, 20}, 8);
    EXPECT_EQ(at, stack.undo.index());
    EXPECT_EQ(1, tool->pendingPoints().size());
    EXPECT_EQ(-1, tool->placedPointAt({112, 70}, 8)) << "a pair waits for its second click";

    b.form->mouthToolButton->click();
    ASSERT_EQ(SXFaceToolCtrlr2::kMouth, tool->part());
    tool->dragPlacedPoint({105, 125}, {108, 128}, 8);
    EXPECT_EQ(QStringLiteral("Add Mouth"), stack.undo.undoText());
    EXPECT_EQ(point(108, 128), stack.item("MouthEnhancerRight")->paramFloats("MouthEnhancerRight"));
    EXPECT_EQ(point(75, 125), stack.item("MouthEnhancerLeft")->paramFloats("MouthEnhancerLeft"));
}

// A face whose eyes and mouth were never placed: switching the eyes on
// starts the eye tool at once; with them placed it only switches.
TEST(PortraitPane, SwitchingOnAnUnplacedSectionStartsItsTool) {
    StyleStore store;
    for (bool placed : {false, true}) {
        SCOPED_TRACE(placed ? "placed" : "not placed");
        FaceStack stack(placed);
        stack.item("EyeEnhancerEnabled")->setParamBool("EyeEnhancerEnabled", false);
        stack.item("MouthEnhancerEnabled")->setParamBool("MouthEnhancerEnabled", false);
        Bound b(stack);
        const auto& f = *b.form;
        f.eyesCheckBox->click();
        EXPECT_TRUE(stack.item("EyeEnhancerEnabled")->paramBool("EyeEnhancerEnabled"));
        EXPECT_EQ(!placed, f.eyeToolButton->isChecked());
        EXPECT_EQ(placed ? 0u : 1u, b.host.faces.begun.size());
        emit b.host.hub.clearOneShotToolSession();
        f.mouthCheckBox->click();
        EXPECT_EQ(!placed, f.mouthToolButton->isChecked());
        if (!placed) EXPECT_EQ(SXFaceToolCtrlr2::kMouth, b.host.faces.face->part());
        emit b.host.hub.clearOneShotToolSession();
    }
}

// The skin's details follow the expander and the method; the face section
// follows its box and the eyes placed (the eye-size labels run crosswise to
// their keys); a mouth placed closed disables the teeth; a face slider's
// drag and the face's reset are one entry each.
TEST(PortraitPane, DetailsFaceAndMouthFollowTheFilter) {
    StyleStore store;
    FaceStack stack(true);
    Bound b(stack);
    const auto& f = *b.form;
    auto shown = [](QWidget* w) { return !w->isHidden(); };
    EXPECT_TRUE(shown(f.amountSlider));
    EXPECT_FALSE(shown(f.methodComboBox));
    EXPECT_FALSE(shown(f.blemishesSlider));
    f.detailsAdvancedWidget->setExpanded(true);
    const struct {
        int method;
        bool smoothing, evenness, range, radiusLo, radiusHi, texture;
    } rows[] = {{0, true, true, true, false, false, false}, {1, false, false, false, true, true, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.method);
        const int before = stack.undo.count();
        f.methodComboBox->setCurrentIndex(r.method);
        if (r.method == 1) {
            ASSERT_EQ(before + 1, stack.undo.count()) << "the choice is one entry";
            EXPECT_EQ(QStringLiteral("Method Frequency Separation"), stack.undo.text(stack.undo.count() - 1));
        }
        EXPECT_EQ(r.method, stack.item("PortraitEnhancerMethod")->paramInt("PortraitEnhancerMethod", -1));
        EXPECT_TRUE(shown(f.methodComboBox) && shown(f.blemishesSlider) && shown(f.shineSlider));
        EXPECT_EQ(r.smoothing, shown(f.smoothingSlider));
        EXPECT_EQ(r.evenness, shown(f.evennessSlider));
        EXPECT_EQ(r.range, shown(f.skinColorRangeSlider));
        EXPECT_EQ(r.radiusLo, shown(f.radiusLoSlider));
        EXPECT_EQ(r.radiusHi, shown(f.radiusHiSlider));
        EXPECT_EQ(r.texture, shown(f.textureSlider));
    }
    f.detailsAdvancedWidget->setExpanded(false);
    EXPECT_FALSE(shown(f.textureSlider) || shown(f.methodComboBox));
    EXPECT_TRUE(shown(f.amountSlider));

    // Only the right eye placed: only its size slider, which reads "Left
    // Eye Size", is enabled.
    stack.item("EyeEnhancerLeftEnabled")->setParamBool("EyeEnhancerLeftEnabled", false);
    b.pane->updateFromBundle();
    EXPECT_EQ(QStringLiteral("Left Eye Size"), f.rightEyeSizeSlider->labelText());
    EXPECT_TRUE(f.rightEyeSizeSlider->isEnabled());
    EXPECT_FALSE(f.leftEyeSizeSlider->isEnabled());
    EXPECT_TRUE(f.fillLightSlider->isEnabled());
    f.faceCheckBox->click();
    EXPECT_FALSE(stack.item("FaceEnhancerEnabled")->paramBool("FaceEnhancerEnabled", true));
    EXPECT_FALSE(f.fillLightSlider->isEnabled() || f.slimFaceSlider->isEnabled() ||
                 f.rightEyeSizeSlider->isEnabled() || f.faceResetButton->isEnabled());
    EXPECT_TRUE(f.faceCheckBox->isEnabled());
    f.faceCheckBox->click();

    // A slim-face drag is one entry; the face's reset another, and none
    // once at the defaults.
    int before = stack.undo.count();
    f.slimFaceSlider->setValueAndBlockSignals(20);
    emit f.slimFaceSlider->valueChanging(20);
    f.slimFaceSlider->setValueAndBlockSignals(40);
    emit f.slimFaceSlider->valueChanging(40);
    emit f.slimFaceSlider->valueChanged(40);
    EXPECT_EQ(before + 1, stack.undo.count());
    EXPECT_GT(stack.item("FaceEnhancerSlimFace")->paramFloat("FaceEnhancerSlimFace"), 0.3f);
    f.faceResetButton->click();
    EXPECT_EQ(before + 2, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Reset Face"), stack.undo.text(stack.undo.count() - 1));
    EXPECT_FLOAT_EQ(0.0f, stack.item("FaceEnhancerSlimFace")->paramFloat("FaceEnhancerSlimFace", -1));
    f.faceResetButton->click();
    EXPECT_EQ(before + 2, stack.undo.count());

    // The mouth placed closed: no teeth to whiten, the lips still.
    EXPECT_TRUE(f.mouthWhiteningSlider->isEnabled());
    stack.item("MouthEnhancerMouthClosed")->setParamBool("MouthEnhancerMouthClosed", true);
    b.pane->updateFromBundle();
    EXPECT_FALSE(f.mouthWhiteningSlider->isEnabled());
    EXPECT_TRUE(f.vibranceSlider->isEnabled());

    // The mouth's panel has no Done: its button clicked off ends the
    // session as Escape does.
    f.mouthToolButton->click();
    EXPECT_EQ(SXFaceToolCtrlr2::kMouth, b.host.faces.face->part());
    f.mouthToolButton->click();
    EXPECT_FALSE(f.mouthToolButton->isChecked());
    EXPECT_EQ(1, b.host.faces.ended);
    EXPECT_EQ(SXFaceToolCtrlr2::kNone, b.host.faces.face->part());
}

// The face's styles: the default style shows once, as "Default"; "Auto"
// puts the face in it as one entry and again as none; a style from the
// menu is one entry and keeps the face's places, skin colour and mask; a
// slider change leaves the automatic style; the pane's reset is one entry
// "Reset" back to the default style.
TEST(PortraitPane, StylesKeepTheFaceAndAutoIsTheDefault) {
    StyleStore store;
    FaceStack stack(true);
    Bound b(stack);
    const auto& f = *b.form;
    auto* pane = static_cast<VXCoreStackPanePortrait*>(b.pane.get());
    ASSERT_FALSE(pane->defaultStyleID().isEmpty());
    pane->onAboutToShowStylesMenu();
    QStringList texts;
    for (QAction* a : pane->menu()->actions())
        if (!a->isSeparator()) texts << a->text().remove(QLatin1Char('&'));
    EXPECT_EQ(1, texts.count(QStringLiteral("Default"))) << texts.join(", ").toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Natural")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Soft")) && texts.contains(QStringLiteral("Glamour")));
    pane->onAboutToHideStylesMenu();

    const std::vector<float> box =
        stack.item("PortraitEnhancerFaceBounds")->paramFloats("PortraitEnhancerFaceBounds");
    const std::vector<float> eye = stack.item("EyeEnhancerLeftCenter")->paramFloats("EyeEnhancerLeftCenter");
    const VXVec3F skin = stack.item("PortraitEnhancerSkinColor")->paramVXVec3F("PortraitEnhancerSkinColor");
    ASSERT_TRUE(stack.bundle->maskGroup());
    auto faceKept = [&] {
        EXPECT_EQ(box, stack.item("PortraitEnhancerFaceBounds")->paramFloats("PortraitEnhancerFaceBounds"));
        EXPECT_EQ(eye, stack.item("EyeEnhancerLeftCenter")->paramFloats("EyeEnhancerLeftCenter"));
        EXPECT_TRUE(stack.item("EyeEnhancerLeftEnabled")->paramBool("EyeEnhancerLeftEnabled"));
        EXPECT_FLOAT_EQ(skin.x,
                        stack.item("PortraitEnhancerSkinColor")->paramVXVec3F("PortraitEnhancerSkinColor").x);
        EXPECT_TRUE(stack.bundle->maskGroup()) << "the face's mask stays";
    };

    EXPECT_FALSE(f.btnAutoStyle->isChecked());
    EXPECT_EQ(QStringLiteral("Auto Off"), f.btnAutoStyle->text());
    int before = stack.undo.count();
    f.btnAutoStyle->click();
    ASSERT_EQ(before + 1, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Auto"), stack.undo.text(stack.undo.count() - 1));
    EXPECT_EQ(pane->defaultStyleID(), stack.bundle->presetStyleID());
    EXPECT_TRUE(f.btnAutoStyle->isChecked());
    EXPECT_EQ(QStringLiteral("Auto On"), f.btnAutoStyle->text());
    EXPECT_EQ(QStringLiteral("Default"), f.styleMenuPopup->text());
    faceKept();
    f.btnAutoStyle->click();
    EXPECT_EQ(before + 1, stack.undo.count()) << "already in the default style";
    EXPECT_TRUE(f.btnAutoStyle->isChecked());

    pane->onAboutToShowStylesMenu();
    QAction* glamour = nullptr;
    for (QAction* a : pane->menu()->actions())
        if (a->text().remove(QLatin1Char('&')) == QLatin1String("Glamour")) glamour = a;
    ASSERT_TRUE(glamour);
    pane->onTriggeredStylesMenu(glamour);
    pane->onAboutToHideStylesMenu();
    ASSERT_EQ(before + 2, stack.undo.count());
    EXPECT_EQ(1, stack.item("PortraitEnhancerMethod")->paramInt("PortraitEnhancerMethod", 0));
    EXPECT_GT(stack.item("FaceEnhancerSlimFace")->paramFloat("FaceEnhancerSlimFace"), 0.0f);
    EXPECT_EQ(QStringLiteral("Glamour"), f.styleMenuPopup->text());
    EXPECT_FALSE(f.btnAutoStyle->isChecked());
    faceKept();
    stack.undo.undo();
    b.pane->updateFromBundle();
    EXPECT_EQ(0, stack.item("PortraitEnhancerMethod")->paramInt("PortraitEnhancerMethod", -1));
    EXPECT_TRUE(f.btnAutoStyle->isChecked());

    // A finished slider move leaves the automatic style.
    f.slimFaceSlider->setValueAndBlockSignals(30);
    emit f.slimFaceSlider->valueChanging(30);
    emit f.slimFaceSlider->valueChanged(30);
    EXPECT_FALSE(f.btnAutoStyle->isChecked());
    EXPECT_EQ(QStringLiteral("Default*"), f.styleMenuPopup->text());
    before = stack.undo.count();
    pane->onResetClicked();
    ASSERT_EQ(before + 1, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Reset"), stack.undo.text(stack.undo.count() - 1));
    EXPECT_FLOAT_EQ(0.0f, stack.item("FaceEnhancerSlimFace")->paramFloat("FaceEnhancerSlimFace", -1));
    EXPECT_TRUE(f.btnAutoStyle->isChecked());
    faceKept();
}

// The eyes' and the mouth's further controls: each slider a drag of one
// entry on its key, red-eye removal one entry on its switch; the section's
// box off disables them all; the section's reset puts every one back as
// one entry.
TEST(PortraitPane, FurtherEyeAndMouthControlsAreBoundAndReset) {
    StyleStore store;
    FaceStack stack(true);
    Bound b(stack);
    const auto& f = *b.form;
    const struct {
        TessolHSliderEditWidget* slider;
        const char* key;
        const char* label;
    } rows[] = {{f.detailSlider, "EyeEnhancerDetail", "Detail"},
                {f.darkCirclesSlider, "EyeEnhancerDarkCircles", "Dark Circles"},
                {f.browEnhanceSlider, "EyeEnhancerBrowEnhance", "Brow Enhance"},
                {f.brightnessSlider, "MouthEnhancerBrightness", "Lip Brightness"},
                {f.hueSlider, "MouthEnhancerHue", "Lip Hue"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(QString::fromLatin1(r.label), r.slider->labelText());
        EXPECT_TRUE(r.slider->isEnabled());
        const int before = stack.undo.count();
        r.slider->setValueAndBlockSignals(20);
        emit r.slider->valueChanging(20);
        r.slider->setValueAndBlockSignals(40);
        emit r.slider->valueChanging(40);
        emit r.slider->valueChanged(40);
        EXPECT_EQ(before + 1, stack.undo.count());
        EXPECT_GT(stack.item(r.key)->paramFloat(r.key), 0.3f);
    }
    int before = stack.undo.count();
    f.redEyeRemovalCheckBox->click();
    EXPECT_EQ(before + 1, stack.undo.count());
    EXPECT_TRUE(stack.item("EyeEnhancerRedEyeRemoval")->paramBool("EyeEnhancerRedEyeRemoval"));

    f.eyesCheckBox->click();
    for (QWidget* w : std::initializer_list<QWidget*>{f.detailSlider, f.darkCirclesSlider,
                                                      f.browEnhanceSlider, f.redEyeRemovalCheckBox})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(f.hueSlider->isEnabled());
    f.eyesCheckBox->click();
    f.mouthCheckBox->click();
    EXPECT_FALSE(f.brightnessSlider->isEnabled() || f.hueSlider->isEnabled());
    f.mouthCheckBox->click();

    before = stack.undo.count();
    f.eyesResetButton->click();
    f.mouthResetButton->click();
    ASSERT_EQ(before + 2, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Reset Eyes"), stack.undo.text(before));
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(0.0f, stack.item(r.key)->paramFloat(r.key, -1)) << r.key;
    EXPECT_FALSE(stack.item("EyeEnhancerRedEyeRemoval")->paramBool("EyeEnhancerRedEyeRemoval"));
    stack.undo.undo();
    stack.undo.undo();
    EXPECT_TRUE(stack.item("EyeEnhancerRedEyeRemoval")->paramBool("EyeEnhancerRedEyeRemoval"));
    EXPECT_GT(stack.item("MouthEnhancerHue")->paramFloat("MouthEnhancerHue"), 0.3f);
}

// The skin's range field focused shows the face's skin selection on the
// preview until the focus leaves; the view is no setting and no entry.
TEST(PortraitPane, TheFocusedRangeFieldShowsTheSkinWithoutAnEntry) {
    StyleStore store;
    FaceStack stack(true);
    Bound bound(stack);
    auto* face = static_cast<VXCoreStackBundlePortrait*>(stack.bundle);
    const int entries = stack.undo.count();
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    QCoreApplication::sendEvent(bound.form->skinColorRangeSlider->lineEdit(), &in);
    EXPECT_TRUE(face->showSkin());
    CFMutableDictionaryRef made = nullptr;
    ASSERT_EQ(0, face->createInfoUndo(&made));
    CFRef<CFMutableDictionaryRef> settings(made);
    auto* copy = new VXCoreStackBundlePortrait();
    ASSERT_EQ(0, copy->reloadInfo(settings.get()));
    EXPECT_FALSE(copy->showSkin());
    copy->Release();
    QCoreApplication::sendEvent(bound.form->skinColorRangeSlider->lineEdit(), &out);
    EXPECT_FALSE(face->showSkin());
    EXPECT_EQ(entries, stack.undo.count());
}

// The faces' default style follows the style store: a plug-in's portrait
// category's default once the store is read, the shipped default's
// identifier before it and for plug-ins without such a category; without a
// store nothing is read and the map stays as it was.
TEST(PortraitStyles, TheDefaultStyleMapFollowsTheStore) {
    StyleStore store;
    const QString plugin = QStringLiteral("com.test.portrait-map"), other = QStringLiteral("com.test.other");
    auto shipped = [](const QString& p) {
        return VXNDService::defaultStyleID(QStringLiteral("portrait"), p, QStringLiteral("Natural"));
    };
    ASSERT_EQ(0, VXCoreStackBundlePortrait::loadDefaultStyleMap());
    EXPECT_EQ(shipped(plugin), VXCoreStackBundlePortrait::defaultStyleUUID(plugin));

    VXNDCategoryOwner category(new VXNDPresetCategory());
    category.get()->setUsage(kVXNDUsageStyle);
    category.get()->setType(QStringLiteral("portrait"));
    category.get()->setName(QStringLiteral("Portrait"));
    category.get()->setPluginIDs({plugin});
    category.get()->setDefaultPreset(QStringLiteral("the-users-default"));
    ASSERT_EQ(0, store.service->saveCategory(category.get(), QStringLiteral("test")));
    ASSERT_EQ(0, VXCoreStackBundlePortrait::loadDefaultStyleMap());
    EXPECT_EQ(QStringLiteral("the-users-default"), VXCoreStackBundlePortrait::defaultStyleUUID(plugin));
    EXPECT_EQ(shipped(other), VXCoreStackBundlePortrait::defaultStyleUUID(other));

    VXNDService::setSharedInstance(nullptr);
    {
        LogCapture log;
        EXPECT_EQ(kVXErrNullObject, VXCoreStackBundlePortrait::loadDefaultStyleMap());
    }
    EXPECT_EQ(QStringLiteral("the-users-default"), VXCoreStackBundlePortrait::defaultStyleUUID(plugin));
    VXNDService::setSharedInstance(store.service);
    // Later tests start from the store's own defaults.
    ASSERT_EQ(0, store.service->deleteCategory(category.get(), QStringLiteral("test")));
    ASSERT_EQ(0, VXCoreStackBundlePortrait::loadDefaultStyleMap());
    EXPECT_EQ(shipped(plugin), VXCoreStackBundlePortrait::defaultStyleUUID(plugin));
}

// The eye and mouth tool buttons show their pictures only; their names
// stay for the tooltips' and tests' sake.
TEST(PortraitPane, TheEyeAndMouthToolsShowTheirPictures) {
    PaneRef pane{new VXCoreStackPanePortrait()};
    const auto& f = static_cast<VXCoreStackPanePortrait*>(pane.get())->form();
    for (TessolToolButton* b : {f.eyeToolButton, f.mouthToolButton}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(Qt::ToolButtonIconOnly, b->toolButtonStyle());
        EXPECT_TRUE(b->isCheckable());
    }
    EXPECT_EQ(QStringLiteral("Eye"), f.eyeToolButton->text());
}
