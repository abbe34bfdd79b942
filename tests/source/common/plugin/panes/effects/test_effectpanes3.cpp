// The lens-blur and split-tone panes on a real edit stack: the lens blur's
// placeholders give way to the filter's ranges and the bundle's values, its
// "Sides" style button and "Sides" slider are different controls; the split
// tone's colour gestures are one named entry each.

#include <QFocusEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <functional>
#include <vector>

#include "panes_test_util.h"
#include "vx/document/VXLayer.h"
#include "vx/core/VXBezierCurve.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/widgets/TessolBlendMode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpanelensblur.h"
#include "vxcorestackpanelensflare.h"
#include "vxcorestackoptionswidget.h"
#include "vxcorestackpanenoisereduction.h"
#include "vxcorestackpanereplacecolor.h"
#include "vxcorestackpanesharpening.h"
#include "vxcorestackpaneskinretouching.h"
#include "vxcorestackpanesplittone.h"
#include "vxcorestackpanestack.h"

using namespace panestest;

namespace {

VXCoreStackBundle* addEffect(PCStackCtrlr* ctrlr, const char* classID) {
    VXCoreStackBundle* made = nullptr;
    EXPECT_EQ(0, ctrlr->insertBundle(PCModel::kGroupEffects, classID, -1, &made));
    return made;
}

VXCoreStackPaneBindInfo bindInfo(PCStackCtrlr* ctrlr, KMFUndoStack* undo, VXCoreStackBundle* bundle,
                                 const char* classID) {
    VXCoreStackPaneBindInfo i;
    i.bundle = bundle;
    i.stackCtrlr = ctrlr;
    i.undoStack = undo;
    const VXCoreStackPaneBundleTraits traits = VXCoreStackPaneBundleTraitsFor(
        QString::fromLatin1(PCModel::kGroupEffects), QString::fromLatin1(classID));
    i.categoryType = traits.categoryType;
    i.categoryName = traits.categoryName;
    i.pluginID = QStringLiteral("com.test.effects");
    return i;
}

struct LooksStack {
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    KMFUndoStack undo;
    LooksStack() {
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 16, 12}, 8, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        EXPECT_EQ(0, ctrlr->configure());
    }
    ~LooksStack() { ctrlr->Release(); }
    VXCoreStackBundle* add(const char* classID) { return addEffect(ctrlr, classID); }
    VXCoreStackPaneBindInfo info(VXCoreStackBundle* bundle, const char* classID) {
        return bindInfo(ctrlr, &undo, bundle, classID);
    }
};

QColor shown(const VXVec3F& v) {
    return QColor::fromRgbF(v.x, v.y, v.z);
}

} // namespace

TEST(LensBlurPane, ShowsTheFiltersRangesAndTheSidesButtonIsNotTheSidesSlider) {
    StyleStore store;
    LooksStack stack;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleLensBlur);
    VXCoreStackItem* item = bundle->stackItemAtIndex(0);
    item->setParamInt("LensBlurRadius", 40);
    item->setParamInt("LensBlurSides", 4);
    item->setParamFloat("LensBlurBlooming", 3.0f);
    PaneRef pane{new VXCoreStackPaneLensBlur()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle, PCModel::kBundleLensBlur)));
    const auto& f = static_cast<VXCoreStackPaneLensBlur*>(pane.get())->form();
    struct Row {
        TessolHSliderEditWidgetBase* slider;
        int minimum, maximum, value;
    };
    const Row rows[] = {
        {f.amountSlider, 0, 100, 40},
        {f.sidesSlider, 3, 11, 4},
        {f.bloomingSlider, 0, 1000, 300},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.slider->objectName().toStdString());
        EXPECT_EQ(r.minimum, r.slider->minimum());
        EXPECT_EQ(r.maximum, r.slider->maximum());
        EXPECT_EQ(r.value, r.slider->value());
    }
    EXPECT_EQ(QStringLiteral("Aperture:"), f.apertureGroupLabel->text());

    // The slider writes the blade count only.
    emit f.sidesSlider->valueChanging(7);
    emit f.sidesSlider->valueChanged(7);
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_EQ(7, item->paramInt("LensBlurSides"));
    EXPECT_EQ(40, item->paramInt("LensBlurRadius"));

    // The button applies the whole factory style "Sides".
    EXPECT_EQ(QStringLiteral("Sides"), f.sidesButton->text());
    VXNDPresetWrapper* sides = pane->findStylePreset(QStringLiteral("Sides"), true);
    ASSERT_NE(nullptr, sides);
    EXPECT_EQ(sides->getUUID(), f.sidesButton->uuid());
    f.sidesButton->click();
    sides->Release();
    ASSERT_EQ(2, stack.undo.count());
    item = bundle->stackItemAtIndex(0);
    EXPECT_EQ(5, item->paramInt("LensBlurSides"));
    EXPECT_EQ(20, item->paramInt("LensBlurRadius"));
    EXPECT_EQ(5, f.sidesSlider->value());
}

namespace {

// An edit stack over a 16-bit photo whose pixels a test gives, rendered back
// at 100 %.
struct PixelStack {
    int width, height;
    std::vector<uint16_t> original;
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    KMFUndoStack undo;
    PixelStack(int w, int h, const std::function<uint16_t(int x, int y, int c)>& pixel)
        : width(w), height(h), original(size_t(w) * h * 3) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    original[(size_t(y) * w + x) * 3 + c] = pixel(x, y, c);
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        VXImageWrite2(photo.get(), VXRect{0, 0, w, h}, 0, -1, original.data(), 0, 0);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        EXPECT_EQ(0, ctrlr->configure());
    }
    ~PixelStack() { ctrlr->Release(); }
    std::vector<uint16_t> render() const {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(0, ctrlr->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out));
        VXCoreImageOwner held(out);
        std::vector<uint16_t> px(original.size());
        if (out) VXImageRead2(out->vxImage(), VXRect{0, 0, width, height}, 0, -1, px.data(), 0, 0);
        return px;
    }
    // How far a row of `px` is from the photo's (mean absolute difference).
    double rowChange(const std::vector<uint16_t>& px, int y) const {
        double sum = 0;
        const size_t row = size_t(y) * width * 3;
        for (size_t i = 0; i < size_t(width) * 3; ++i)
            sum += std::abs(int(px[row + i]) - int(original[row + i]));
        return sum / (width * 3);
    }
    VXCoreStackBundle* add(const char* classID) { return addEffect(ctrlr, classID); }
    VXCoreStackPaneBindInfo info(VXCoreStackBundle* bundle, const char* classID) {
        return bindInfo(ctrlr, &undo, bundle, classID);
    }
};

} // namespace

// The "Tilt Shift" style blurs the top and bottom of the photo and leaves a
// level band across the middle sharp; undo gives back the bundle as it was.
TEST(LensBlurPane, TiltShiftKeepsAMiddleBandSharpAndBlursTheSides) {
    StyleStore store;
    // Two-pixel stripes from top to bottom: any blur changes every row.
    PixelStack stack(48, 60, [](int x, int, int) { return uint16_t((x / 2) % 2 ? 60000 : 4000); });
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleLensBlur);
    PaneRef pane{new VXCoreStackPaneLensBlur()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle, PCModel::kBundleLensBlur)));
    const auto& f = static_cast<VXCoreStackPaneLensBlur*>(pane.get())->form();
    const std::vector<uint16_t> plain = stack.render();
    f.tiltShiftButton->click();
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_NE(nullptr, bundle->maskGroup());

    const std::vector<uint16_t> shifted = stack.render();
    for (int y : {27, 29, 30, 32}) {
        SCOPED_TRACE(y);
        EXPECT_LT(stack.rowChange(shifted, y), 1.0); // the band is the photo's own
    }
    for (int y : {0, 5, 54, 59}) {
        SCOPED_TRACE(y);
        EXPECT_GT(stack.rowChange(shifted, y), 10000.0); // the stripes are blurred away
    }
    // Between them the blur grows towards the edges.
    EXPECT_GT(stack.rowChange(shifted, 15), stack.rowChange(shifted, 21));
    EXPECT_GT(stack.rowChange(shifted, 44), stack.rowChange(shifted, 38));

    // A band the user changed is the user's: another style leaves it.
    CFMutableDictionaryRef changed = nullptr;
    ASSERT_EQ(0, bundle->maskGroup()->createInfo(&changed));
    CFRef<CFMutableDictionaryRef> held(changed);
    const double density = 60;
    CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberDoubleType, &density));
    CFDictionarySetValue(changed, CFSTR("MaskDensity"), number.get());
    ASSERT_EQ(0, bundle->maskGroup()->loadInfo(changed));
    f.sidesButton->click();
    EXPECT_NE(nullptr, bundle->maskGroup());
    stack.undo.undo();
    // A band as the style laid it goes with the style: "Round" blurs the
    // whole photo.
    f.tiltShiftButton->click();
    stack.render();
    f.roundButton->click();
    EXPECT_EQ(nullptr, bundle->maskGroup());
    EXPECT_GT(stack.rowChange(stack.render(), 30), 10000.0);

    for (int i = 0; i < 3; ++i)
        stack.undo.undo();
    EXPECT_EQ(nullptr, bundle->maskGroup());
    EXPECT_EQ(plain, stack.render());
}

// The tint's colour list: a new flare shows "Cool"; a highlighted look is
// previewed and goes when the list closes; a choice is one entry "Color
// <look>" that turns the tint on; curves of no look are left as they are.
TEST(LensFlarePane, TheTintColourIsALookFromTheListAndCurvesOfNoLookStay) {
    StyleStore store;
    PixelStack stack(24, 8, [](int x, int, int c) { return uint16_t(2000 + x * 2400 + c * 3000); });
    auto* bundle = dynamic_cast<VXCoreStackBundleLensFlare*>(stack.add(PCModel::kBundleLensFlare));
    ASSERT_NE(nullptr, bundle);
    // No flare drawn, so only the tint can change the picture.
    bundle->stackItemAtIndex(0)->setParamFloat("LensFlareIntensity", 0.0f);
    PaneRef pane{new VXCoreStackPaneLensFlare()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle, PCModel::kBundleLensFlare)));
    auto* flare = static_cast<VXCoreStackPaneLensFlare*>(pane.get());
    TessolComboBox* combo = flare->form().colorComboBox;
    ASSERT_EQ(10, combo->count());
    EXPECT_EQ(QStringLiteral("Cool"), combo->currentText());
    EXPECT_EQ(QStringLiteral("Color"), flare->form().colorLabel->text());
    EXPECT_EQ(0, stack.undo.count());
    EXPECT_FALSE(bundle->curvesAreIdentity());
    EXPECT_FALSE(bundle->tintStackItem()->enabled());
    const std::vector<uint16_t> untinted = stack.render();

    // A preview shows the look; closing the list unchosen takes it back.
    const int warm = combo->findText(QStringLiteral("Warm"));
    ASSERT_GE(warm, 0);
    emit combo->highlighted(warm);
    EXPECT_NE(untinted, stack.render());
    emit combo->hidingPopup();
    EXPECT_EQ(untinted, stack.render());
    EXPECT_FALSE(bundle->tintStackItem()->enabled());
    EXPECT_EQ(0, stack.undo.count());

    combo->setCurrentIndex(warm);
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Color Warm"), stack.undo.text(0));
    EXPECT_TRUE(bundle->tintStackItem()->enabled());
    const std::vector<uint16_t> tinted = stack.render();
    EXPECT_NE(untinted, tinted);

    // The look travels with the settings.
    CFMutableDictionaryRef made = nullptr;
    ASSERT_EQ(0, bundle->createInfoUndo(&made));
    CFRef<CFMutableDictionaryRef> settings(made);
    auto* copy = new VXCoreStackBundleLensFlare();
    ASSERT_EQ(0, copy->reloadInfo(settings.get()));
    EXPECT_TRUE(copy->curvesEqual(*bundle));
    copy->Release();

    stack.undo.undo();
    pane->updateFromBundle();
    EXPECT_EQ(QStringLiteral("Cool"), combo->currentText());
    EXPECT_EQ(untinted, stack.render());

    // Moving the tint's amount shows the tint too, in that one step.
    TessolHSliderEditWidget* amount = flare->form().colorAmountSlider;
    emit amount->valueChanging(80);
    emit amount->valueChanged(80);
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_TRUE(bundle->tintStackItem()->enabled());
    EXPECT_NE(untinted, stack.render());
    stack.undo.undo();
    EXPECT_FALSE(bundle->tintStackItem()->enabled());

    // Curves of no look (a document's own, a converted preset's) select
    // nothing and are kept, with no entry.
    auto* mine =
        new VXBezierCurve(2, VXCoreStackBundleCurvesData::kGridSize, VXCoreStackBundleCurvesData::kSlotCount);
    mine->setControlPoints({{0.0f, 209.0f}, {100.0f, 60.0f}, {209.0f, 0.0f}});
    bundle->setCurve(2, mine);
    mine->Release();
    pane->updateFromBundle();
    EXPECT_EQ(-1, combo->currentIndex());
    EXPECT_FALSE(bundle->curve(2)->isIdentity());
    bundle->resetCurves();
    bundle->tintStackItem()->setParamFloats("CrossProcessCurves", std::vector<float>(1024, 0.5f));
    pane->updateFromBundle();
    EXPECT_EQ(-1, combo->currentIndex());
    EXPECT_TRUE(bundle->curvesAreIdentity());
    EXPECT_EQ(1, stack.undo.count());
}

TEST(SplitTonePane, ColourGesturesAreOneNamedEntryEachAndTheHuesTravelWithASwap) {
    StyleStore store;
    LooksStack stack;
    auto* bundle = dynamic_cast<VXCoreStackBundleSplitTone*>(stack.add(PCModel::kBundleSplitTone));
    ASSERT_NE(nullptr, bundle);
    VXCoreStackItem* item = bundle->stackItemAtIndex(0);
    item->setParamVXVec3F("SplitToneHiliteColor", VXVec3F{1.0f, 0.0f, 0.0f});
    item->setParamVXVec3F("SplitToneShadowColor", VXVec3F{0.0f, 0.0f, 1.0f});
    PaneRef pane{new VXCoreStackPaneSplitTone()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle, PCModel::kBundleSplitTone)));
    const auto& f = static_cast<VXCoreStackPaneSplitTone*>(pane.get())->form();
    EXPECT_EQ(0, f.hiliteHueSlider->value());
    EXPECT_EQ(240, f.shadowHueSlider->value());

    // A picker session with live colours: one entry, the hue follows.
    emit f.hiliteColorButton->colorChanging(QColor(255, 128, 0));
    emit f.hiliteColorButton->colorChanging(QColor(255, 255, 0));
    emit f.hiliteColorButton->colorChanged(QColor(0, 255, 0));
    // A hue drag of the shadow colour: one entry, only the shadow's hue.
    emit f.shadowHueSlider->valueChanging(200);
    emit f.shadowHueSlider->valueChanged(180);
    f.swapColorsButton->click();
    ASSERT_EQ(3, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Highlight Color Changed"), stack.undo.text(0));
    EXPECT_EQ(QStringLiteral("Shadow Color Changed"), stack.undo.text(1));
    EXPECT_EQ(QStringLiteral("Swap Colors"), stack.undo.text(2));
    EXPECT_EQ(QColor(0, 255, 255), shown(item->paramVXVec3F("SplitToneHiliteColor")));
    EXPECT_EQ(QColor(0, 255, 0), shown(item->paramVXVec3F("SplitToneShadowColor")));
    EXPECT_EQ(180, f.hiliteHueSlider->value());
    EXPECT_EQ(120, f.shadowHueSlider->value());

    // A picker cancelled mid-session leaves the colour from before and no entry.
    emit f.shadowColorButton->colorChanging(QColor(10, 20, 30));
    emit f.shadowColorButton->colorPickerCanceled();
    EXPECT_EQ(3, stack.undo.count());
    EXPECT_EQ(QColor(0, 255, 0), shown(item->paramVXVec3F("SplitToneShadowColor")));

    // Double-clicking the highlight hue label resets only that colour.
    emit f.hiliteHueSlider->label()->doubleClicked();
    ASSERT_EQ(4, stack.undo.count());
    EXPECT_NE(QColor(0, 255, 255), shown(item->paramVXVec3F("SplitToneHiliteColor")));
    EXPECT_EQ(QColor(0, 255, 0), shown(item->paramVXVec3F("SplitToneShadowColor")));

    // Tab order: highlight hue, amount, balance, shadow hue, amount; then
    // the fields of the masking and blending options area.
    const QList<QWidget*> tabs = pane->tabFocusList();
    const QList<QWidget*> wanted = {f.hiliteHueSlider->lineEdit(), f.hiliteAmountSlider->lineEdit(),
                                    f.balanceSlider->lineEdit(), f.shadowHueSlider->lineEdit(),
                                    f.shadowAmountSlider->lineEdit()};
    EXPECT_EQ(wanted, tabs.mid(0, wanted.size()));
    for (QWidget* later : tabs.mid(wanted.size()))
        EXPECT_TRUE(pane->optionsWidget() && pane->optionsWidget()->isAncestorOf(later));
}

TEST(NoiseReductionPane, ApplyToAndTheDropperKeepCustomOnlyWhileItIsWanted) {
    StyleStore store;
    LooksStack stack;
    FakeModuleCtrlr host;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleNoiseReduction);
    VXCoreStackPaneBindInfo info = stack.info(bundle, PCModel::kBundleNoiseReduction);
    info.host = &host;
    PaneRef pane{new VXCoreStackPaneNoiseReduction()};
    ASSERT_EQ(0, pane->setup(info));
    auto* noise = static_cast<VXCoreStackPaneNoiseReduction*>(pane.get());
    const auto& f = noise->form();
    VXCoreStackItem* blend = bundle->stackItemAtIndex(1);
    ASSERT_NE(nullptr, blend);
    EXPECT_FALSE(f.rangeSlider->isEnabled()); // "All"
    EXPECT_FALSE(f.shadowsButton->isCheckable());
    EXPECT_TRUE(f.subtleButton->isCheckable());

    // Arming the dropper lists "Custom" without choosing it.
    f.dropButton->click();
    ASSERT_EQ(std::vector<int>{14}, host.tools.begun);
    EXPECT_EQ(13, f.applyToComboBox->findText(QStringLiteral("Custom")));
    EXPECT_EQ(0, f.applyToComboBox->currentIndex());

    // Live colours, then the pick: one entry, "Custom" current, range on.
    emit host.hub.dropperColorChanging(QColor(40, 80, 200));
    emit host.hub.dropperColorChanging(QColor(50, 90, 210));
    emit host.hub.dropperColorChanged(QColor(60, 100, 220));
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_EQ(13, blend->paramInt("BlendingOptionsApplyType"));
    EXPECT_EQ(QStringLiteral("Custom"), f.applyToComboBox->currentText());
    EXPECT_TRUE(f.rangeSlider->isEnabled());
    EXPECT_FALSE(f.dropButton->isChecked());
    EXPECT_EQ(1, host.tools.ended);

    // A session ended before its final colour leaves the colour from
    // before and no entry; the end reaches no connection afterwards.
    f.dropButton->click();
    emit host.hub.dropperColorChanging(QColor(200, 10, 10));
    emit host.hub.clearOneShotToolSession();
    emit host.hub.dropperColorChanged(QColor(200, 10, 10));
    EXPECT_EQ(1, stack.undo.count());
    const std::vector<float> kept = blend->paramFloats("BlendingOptionsApplyColor");
    ASSERT_EQ(3u, kept.size());
    EXPECT_NEAR(220.0 / 255.0, kept[2], 1e-3);

    // "Highlights" drops "Custom"; "All" greys the range out.
    f.applyToComboBox->setCurrentIndex(1);
    ASSERT_EQ(2, stack.undo.count());
    EXPECT_EQ(1, blend->paramInt("BlendingOptionsApplyType"));
    EXPECT_EQ(-1, f.applyToComboBox->findText(QStringLiteral("Custom")));
    EXPECT_TRUE(f.rangeSlider->isEnabled());
    f.applyToComboBox->setCurrentIndex(0);
    EXPECT_FALSE(f.rangeSlider->isEnabled());

    // Undo back to the picked colour: "Custom" current again, no entry
    // made by the refresh.
    stack.undo.undo();
    stack.undo.undo();
    pane->updateFromBundle();
    EXPECT_EQ(QStringLiteral("Custom"), f.applyToComboBox->currentText());
    EXPECT_EQ(1, stack.undo.index());
    EXPECT_EQ(3, stack.undo.count());

    // The "Shadows" style limits the reduction to the shadows.
    f.shadowsButton->click();
    EXPECT_EQ(3, bundle->stackItemAtIndex(1)->paramInt("BlendingOptionsApplyType"));
    EXPECT_EQ(QStringLiteral("Shadows"), f.applyToComboBox->currentText());
    EXPECT_EQ(-1, f.applyToComboBox->findText(QStringLiteral("Custom")));
}

TEST(NoiseReductionPane, AltDragsShowTheLuminanceOrEdgesViewUntilTheRelease) {
    StyleStore store;
    LooksStack stack;
    auto* bundle = dynamic_cast<VXCoreStackBundleNoiseReduction*>(stack.add(PCModel::kBundleNoiseReduction));
    ASSERT_NE(nullptr, bundle);
    PaneRef pane{new VXCoreStackPaneNoiseReduction()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle, PCModel::kBundleNoiseReduction)));
    const auto& f = static_cast<VXCoreStackPaneNoiseReduction*>(pane.get())->form();
    Qt::KeyboardModifiers held = Qt::NoModifier;
    VXCoreStackPaneNoiseReduction::setModifierSource([&held] { return held; });
    struct Case {
        TessolHSliderEditWidgetBase* slider;
        int view; // while Alt is held
    };
    const Case cases[] = {{f.luminanceSlider, 1}, {f.detailSlider, 2}, {f.colorSlider, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider->objectName().toStdString());
        held = Qt::AltModifier;
        emit c.slider->valueChanging(30);
        EXPECT_EQ(c.view, bundle->shownView());
        held = Qt::NoModifier; // let go of Alt mid-drag: the next step shows the photo
        emit c.slider->valueChanging(35);
        EXPECT_EQ(0, bundle->shownView());
        held = Qt::AltModifier;
        emit c.slider->valueChanging(40);
        emit c.slider->valueChanged(40);
        EXPECT_EQ(0, bundle->shownView()); // the release ends the view
    }
    VXCoreStackPaneNoiseReduction::setModifierSource({});
    // The view is no setting: the entries hold none.
    EXPECT_EQ(3, stack.undo.count());
    EXPECT_EQ(0, bundle->noiseStackItem()->paramInt("NoiseReductionView"));
}

TEST(ReplaceColorPane, ASampleKeepsTheReplacementsHueWithTheSamplesSaturationAndValue) {
    struct Case {
        QColor replacement, sample, wanted;
    };
    const Case cases[] = {
        {QColor::fromHsv(120, 200, 200), QColor::fromHsv(30, 100, 50), QColor::fromHsv(120, 100, 50)},
        {QColor(128, 128, 128), QColor::fromHsv(30, 100, 50), QColor::fromHsv(0, 0, 50)}, // grey stays grey
    };
    for (const Case& c : cases) {
        const QColor got = VXCoreStackPaneReplaceColor::replacementForSample(c.replacement, c.sample);
        EXPECT_EQ(c.wanted.hsvHue(), got.hsvHue());
        EXPECT_NEAR(c.wanted.hsvSaturationF(), got.hsvSaturationF(), 1e-3);
        EXPECT_NEAR(c.wanted.valueF(), got.valueF(), 1e-3);
    }

    StyleStore store;
    LooksStack stack;
    FakeModuleCtrlr host;
    auto* bundle = dynamic_cast<VXCoreStackBundleReplaceColor*>(stack.add(PCModel::kBundleReplaceColor));
    ASSERT_NE(nullptr, bundle);
    bundle->setDestColor(VXColor{0.0f, 0.0f, 1.0f, 1.0f}); // blue, hue 240
    VXCoreStackPaneBindInfo info = stack.info(bundle, PCModel::kBundleReplaceColor);
    info.host = &host;
    PaneRef pane{new VXCoreStackPaneReplaceColor()};
    ASSERT_EQ(0, pane->setup(info));
    const auto& f = static_cast<VXCoreStackPaneReplaceColor*>(pane.get())->form();
    EXPECT_EQ(240, f.hueSlider->value());

    // The dropper: live samples, then the final one; one entry, session over.
    f.sourceColorDropperBtn->click();
    ASSERT_EQ(std::vector<int>{kVXModuleToolColorDropper}, host.tools.begun);
    emit host.hub.dropperColorChanging(QColor(200, 20, 20));
    emit host.hub.dropperColorChanged(QColor(255, 128, 0));
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_FALSE(f.sourceColorDropperBtn->isChecked());
    EXPECT_EQ(QColor(255, 128, 0), f.sourceColorPickerBtn->color());
    EXPECT_EQ(240, f.hueSlider->value());
    EXPECT_EQ(100, f.satSlider->value());
    EXPECT_EQ(100, f.brightnessSlider->value());

    // A final sample with no live one is one entry; a session ended before
    // its final sample leaves the colours and no entry.
    f.sourceColorDropperBtn->click();
    emit host.hub.dropperColorChanged(QColor(0, 200, 0));
    EXPECT_EQ(2, stack.undo.count());
    f.sourceColorDropperBtn->click();
    emit host.hub.dropperColorChanging(QColor(9, 9, 9));
    emit host.hub.clearOneShotToolSession();
    EXPECT_EQ(2, stack.undo.count());
    EXPECT_EQ(QColor(0, 200, 0), f.sourceColorPickerBtn->color());

    // A value just below 1 shows 99; hue 359 gives 359/360.
    bundle->setDestColor(VXColor{0.995f, 0.0f, 0.0f, 1.0f});
    pane->updateFromBundle();
    EXPECT_EQ(99, f.brightnessSlider->value());
    f.hueSlider->setValueAndBlockSignals(359);
    EXPECT_NEAR(359.0 / 360.0,
                static_cast<VXCoreStackPaneReplaceColor*>(pane.get())->colorFromSliders().hueF(), 1e-3);

    // Double-clicking the saturation label takes only the default's
    // saturation, one entry; holding the hue label shows the default's hue
    // until released, no entry.
    bundle->setDestColor(VXColor{0.5f, 0.25f, 0.25f, 1.0f});
    pane->updateFromBundle();
    const QColor before = f.destColorPickerBtn->color();
    const int entries = stack.undo.count();
    emit f.satSlider->label()->doubleClicked();
    ASSERT_EQ(entries + 1, stack.undo.count());
    const QColor reset = f.destColorPickerBtn->color();
    EXPECT_EQ(before.hsvHue(), reset.hsvHue());
    EXPECT_NEAR(before.valueF(), reset.valueF(), 1e-2);
    EXPECT_NE(before.hsvSaturation(), reset.hsvSaturation());
    emit f.hueSlider->label()->holdLabelPressed();
    EXPECT_NE(reset.hsvHue(), f.destColorPickerBtn->color().hsvHue());
    emit f.hueSlider->label()->holdLabelReleased();
    EXPECT_EQ(reset, f.destColorPickerBtn->color());
    EXPECT_EQ(entries + 1, stack.undo.count());
}

namespace {

// The hub and tool controller as the edit module has them: beginning a
// one-shot session ends a running one, with the hub's notice.
class FlareHub : public QObject {
    Q_OBJECT
signals:
    void centerPointChanging(float x, float y);
    void centerPointChanged(float x, float y);
    void clearOneShotToolSession();
};

class FlareTools : public IVXModuleToolCtrlr {
public:
    FlareHub* hub = nullptr;
    bool running = false;
    std::vector<int> begun;
    void beginOneShotToolSession(int toolID) override {
        if (running) emit hub->clearOneShotToolSession();
        running = true;
        begun.push_back(toolID);
    }
    void endOneShotToolSession() override {
        if (!running) return;
        running = false;
        emit hub->clearOneShotToolSession();
    }
};

class FlareHost : public FakeModuleCtrlr {
public:
    FlareHub flareHub;
    FlareTools flareTools;
    FlareHost() { flareTools.hub = &flareHub; }
    QObject* emitter() override { return &flareHub; }
    IVXModuleToolCtrlr* toolController() override { return &flareTools; }
};

std::vector<float> flarePoint(VXCoreStackBundle* bundle, const char* key) {
    return bundle->stackItemAtIndex(0)->paramFloats(key);
}

} // namespace

TEST(LensFlarePane, TheTypeShowsItsRowsAndTheCentringSessionsAreOneEntryPerDrag) {
    StyleStore store;
    LooksStack stack;
    FlareHost host;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleLensFlare);
    VXCoreStackPaneBindInfo info = stack.info(bundle, PCModel::kBundleLensFlare);
    info.host = &host;
    PaneRef pane{new VXCoreStackPaneLensFlare()};
    ASSERT_EQ(0, pane->setup(info));
    const auto& f = static_cast<VXCoreStackPaneLensFlare*>(pane.get())->form();

    // Sun spot: rays shown; size, camera and rings hidden. A committed
    // "Lens Flare" turns that round.
    EXPECT_TRUE(f.sunSpotWidget->isVisibleTo(pane.get()));
    EXPECT_FALSE(f.lensFlareWidget->isVisibleTo(pane.get()));
    EXPECT_FALSE(f.cameraCenterButton->isVisibleTo(pane.get()));
    EXPECT_FALSE(f.cbShowRings->isVisibleTo(pane.get()));
    f.typeComboBox->setCurrentIndex(1);
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_FALSE(f.sunSpotWidget->isVisibleTo(pane.get()));
    EXPECT_TRUE(f.lensFlareWidget->isVisibleTo(pane.get()));
    EXPECT_TRUE(f.cameraCenterButton->isVisibleTo(pane.get()));
    EXPECT_TRUE(f.lightSrcCenterButton->isVisibleTo(pane.get()));

    // A light-source drag: one centre entry, the button unchecked.
    f.lightSrcCenterButton->click();
    ASSERT_EQ(std::vector<int>{VXCoreStackPaneLensFlare::kCenteringTool}, host.flareTools.begun);
    emit host.flareHub.centerPointChanging(0.2f, 0.3f);
    emit host.flareHub.centerPointChanging(0.8f, 0.1f);
    emit host.flareHub.centerPointChanged(0.5f, 0.5f); // the release: the last live point stands
    ASSERT_EQ(2, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Center Changed"), stack.undo.text(1));
    EXPECT_EQ((std::vector<float>{0.8f, 0.1f}), flarePoint(bundle, "LensFlareLightSource"));
    EXPECT_FALSE(f.lightSrcCenterButton->isChecked());
    EXPECT_FALSE(host.flareTools.running);

    // A click without a drag: nothing, the session over.
    f.cameraCenterButton->click();
    emit host.flareHub.centerPointChanged(0.9f, 0.9f);
    EXPECT_EQ(2, stack.undo.count());
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f}), flarePoint(bundle, "LensFlareCamera"));
    EXPECT_FALSE(f.cameraCenterButton->isChecked());

    // The camera button ends a light-source session mid-drag: its live
    // point is given up, only the camera session runs.
    f.lightSrcCenterButton->click();
    emit host.flareHub.centerPointChanging(0.1f, 0.9f);
    f.cameraCenterButton->click();
    EXPECT_FALSE(f.lightSrcCenterButton->isChecked());
    EXPECT_TRUE(f.cameraCenterButton->isChecked());
    EXPECT_EQ((std::vector<float>{0.8f, 0.1f}), flarePoint(bundle, "LensFlareLightSource"));
    emit host.flareHub.centerPointChanging(0.6f, 0.4f);
    emit host.flareHub.centerPointChanged(0.6f, 0.4f);
    ASSERT_EQ(3, stack.undo.count());
    EXPECT_EQ((std::vector<float>{0.8f, 0.1f}), flarePoint(bundle, "LensFlareLightSource"));
    EXPECT_EQ((std::vector<float>{0.6f, 0.4f}), flarePoint(bundle, "LensFlareCamera"));

    // Rays: a typed count is one entry; the label resets it as one.
    f.typeComboBox->setCurrentIndex(0);
    emit f.raysSlider->valueChanged(40);
    ASSERT_EQ(5, stack.undo.count());
    EXPECT_EQ(40, bundle->stackItemAtIndex(0)->paramInt("LensFlareRayCount"));
    emit f.raysSlider->labelDoubleClicked();
    ASSERT_EQ(6, stack.undo.count());
    EXPECT_EQ(12, bundle->stackItemAtIndex(0)->paramInt("LensFlareRayCount"));
    EXPECT_EQ(12, f.raysSlider->value());

    // The rays field follows the amount field.
    const QList<QWidget*> tabs = pane->tabFocusList();
    const int amount = tabs.indexOf(f.amountSlider->lineEdit());
    ASSERT_GE(amount, 0);
    ASSERT_LT(amount + 1, tabs.size());
    EXPECT_EQ(f.raysSlider->lineEdit(), tabs[amount + 1]);
}

TEST(SharpeningPaneOnTheEditStack, UnsharpMaskIsOneEntryShowsItsSlidersAndItsAmountInPerCent) {
    StyleStore store;
    LooksStack stack;
    auto* bundle = dynamic_cast<VXCoreStackBundleSharpening*>(stack.add(PCModel::kBundleSharpening));
    ASSERT_NE(nullptr, bundle);
    PaneRef pane{new VXCoreStackPaneSharpening()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle, PCModel::kBundleSharpening)));
    auto* sharpen = static_cast<VXCoreStackPaneSharpening*>(pane.get());
    const auto& f = sharpen->form();
    // Every control is the user's here (the resize module hides some).
    for (QWidget* w : std::initializer_list<QWidget*>{f.styleGroupWidget, f.pgDetailSlider,
                                                      f.pgThresholdSlider, f.skinSlider})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();

    // Chosen while hidden: the sections catch up when the pane shows.
    f.typeComboBox->setCurrentIndex(2);
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Type Unsharp Mask"), stack.undo.text(0));
    EXPECT_TRUE(bundle->unsharpMaskStackItem()->enabled());
    EXPECT_FALSE(bundle->highPassStackItem()->enabled());
    EXPECT_FALSE(bundle->progressiveStackItem()->enabled());
    pane->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.umWidget->isVisible());
    EXPECT_FALSE(f.hpWidget->isVisible());
    EXPECT_FALSE(f.pgWidget->isVisible());

    // The strength is stored in per cent and shown as it is stored.
    EXPECT_EQ(100, f.umAmountSlider->value());
    EXPECT_EQ(500, f.umAmountSlider->maximum());
    emit f.umAmountSlider->valueChanging(150);
    emit f.umAmountSlider->valueChanged(150);
    EXPECT_FLOAT_EQ(150.0f, bundle->unsharpMaskStackItem()->paramFloat("UnsharpMaskStrength"));
    EXPECT_EQ(2, stack.undo.count());
}

// On the edit stack the sharpening blends like the other effects: the
// options area's rows join the pane's table and its header gets the blend
// button; the opacity and the blend mode set there mix the sharpened photo
// over the photo as they define, one entry each.
TEST(SharpeningPaneOnTheEditStack, ItsBlendingRowsMixTheSharpenedPhotoOverThePhoto) {
    StyleStore store;
    // Stripes four pixels wide: sharpening steepens every edge.
    PixelStack stack(32, 6, [](int x, int, int) { return uint16_t((x / 4) % 2 ? 44000 : 20000); });
    auto* bundle = dynamic_cast<VXCoreStackBundleSharpening*>(stack.add(PCModel::kBundleSharpening));
    ASSERT_NE(nullptr, bundle);
    VXCoreStackItem* blending = bundle->blendingOptionsStackItem();
    ASSERT_NE(nullptr, blending);
    bundle->setProgressiveFilterEnabled(false);
    bundle->setUnsharpMaskFilterEnabled(true);
    bundle->unsharpMaskStackItem()->setParamFloat("UnsharpMaskStrength", 300);
    bundle->unsharpMaskStackItem()->setParamFloat("UnsharpMaskThreshold", 0);
    PaneRef pane{new VXCoreStackPaneSharpening()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle, PCModel::kBundleSharpening)));
    ASSERT_NE(nullptr, pane->optionsWidget());
    std::unique_ptr<QWidget> header(pane->createBlendHeaderWidget());
    EXPECT_NE(nullptr, pane->blendButton());
    // Its eleven sliders, then opacity, range, highlights, shadows and skin.
    EXPECT_EQ(16, pane->tabFocusList().size());

    const std::vector<uint16_t> sharp = stack.render();
    int changed = 0;
    for (size_t i = 0; i < sharp.size(); ++i)
        changed += sharp[i] != stack.original[i];
    ASSERT_GT(changed, 0);

    auto* opacity = pane->optionsWidget()->opacitySlider();
    emit opacity->valueChanging(50);
    emit opacity->valueChanged(50);
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_FLOAT_EQ(0.5f, blending->paramFloat("BlendingOptionsOpacity"));
    const std::vector<uint16_t> half = stack.render();

    emit opacity->valueChanged(100);
    TessolBlendModeComboBox* modes = pane->optionsWidget()->blendModeComboBox();
    ASSERT_TRUE(modes->setBlendMode(kVXBlendDarken)); // the user's pick, then its signal
    emit modes->blendModeChanged(kVXBlendDarken);
    ASSERT_EQ(3, stack.undo.count());
    EXPECT_EQ(kVXBlendDarken, blending->paramInt("BlendingOptionsBlendMode"));
    const std::vector<uint16_t> dark = stack.render();
    for (size_t i = 0; i < sharp.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(half[i], (sharp[i] + stack.original[i]) / 2.0, 1.0);
        EXPECT_NEAR(dark[i], std::min(sharp[i], stack.original[i]), 1.0);
    }

    stack.undo.undo();
    stack.undo.undo();
    stack.undo.undo();
    EXPECT_EQ(sharp, stack.render());
}

TEST(SkinRetouchingPane, TheSkinDropperIsOneEntryPerPickAndAnEarlyEndLeavesNothing) {
    StyleStore store;
    LooksStack stack;
    FakeModuleCtrlr host;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleSkinRetouching);
    VXCoreStackItem* item = bundle->stackItemAtIndex(0);
    item->setParamVXVec3F("PortraitEnhancerSkinColor", VXVec3F{0.5f, 0.25f, 1.0f});
    VXCoreStackPaneBindInfo info = stack.info(bundle, PCModel::kBundleSkinRetouching);
    info.host = &host;
    PaneRef pane{new VXCoreStackPaneSkinRetouching()};
    ASSERT_EQ(0, pane->setup(info));
    const auto& f = static_cast<VXCoreStackPaneSkinRetouching*>(pane.get())->form();
    EXPECT_EQ(QColor(128, 64, 255), f.skinColorButton->color());

    struct Gesture {
        std::vector<QColor> live;
        QColor final; // invalid: the session ends first
        int entries;
        QColor stored;
    };
    const Gesture gestures[] = {
        {{QColor(200, 150, 120), QColor(210, 160, 130)}, QColor(220, 170, 140), 1, QColor(220, 170, 140)},
        {{}, QColor(190, 120, 90), 2, QColor(190, 120, 90)}, // a final pick alone
        {{QColor(10, 10, 10)}, QColor(), 2, QColor(190, 120, 90)},
    };
    for (const Gesture& g : gestures) {
        f.skinColorDropperButton->click();
        EXPECT_TRUE(f.skinColorDropperButton->isChecked());
        for (const QColor& c : g.live)
            emit host.hub.dropperColorChanging(c);
        if (g.final.isValid())
            emit host.hub.dropperColorChanged(g.final);
        else
            emit host.hub.clearOneShotToolSession();
        EXPECT_EQ(g.entries, stack.undo.count());
        EXPECT_FALSE(f.skinColorDropperButton->isChecked());
        EXPECT_EQ(g.stored.rgb(), shown(item->paramVXVec3F("PortraitEnhancerSkinColor")).rgb());
        EXPECT_EQ(g.stored, f.skinColorButton->color());
    }
}

// The skin view: pressing the range slider's track or focusing its field
// shows the skin selection in grey (skin light, the rest black), the
// release and the focus out give the photo back; the view never reaches the
// settings or an entry. The styles and the evenness slider are the pane's.
TEST(SkinRetouchingPane, TheRangeShowsTheSkinWhileHeldAndTheStylesApply) {
    StyleStore store;
    // A skin-coloured left half beside a blue right half.
    PixelStack stack(24, 8, [](int x, int, int c) {
        static const uint16_t skin[3] = {192 * 257, 100 * 257, 57 * 257}, blue[3] = {9000, 20000, 52000};
        return x < 12 ? skin[c] : blue[c];
    });
    auto* bundle = dynamic_cast<VXCoreStackBundleSkinRetouching*>(stack.add(PCModel::kBundleSkinRetouching));
    ASSERT_NE(nullptr, bundle);
    VXCoreStackItem* item = bundle->stackItemAtIndex(0);
    // The skin colour as the photo holds it: the selection is the left half.
    const std::vector<uint16_t> photo = stack.render();
    item->setParamVXVec3F("PortraitEnhancerSkinColor",
                          VXVec3F{photo[0] / 65535.0f, photo[1] / 65535.0f, photo[2] / 65535.0f});
    PaneRef pane{new VXCoreStackPaneSkinRetouching()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle, PCModel::kBundleSkinRetouching)));
    const auto& f = static_cast<VXCoreStackPaneSkinRetouching*>(pane.get())->form();
    const std::vector<uint16_t> retouched = stack.render();

    auto grey = [&](const std::vector<uint16_t>& px, int x) {
        const size_t i = size_t(4 * 24 + x) * 3;
        EXPECT_EQ(px[i], px[i + 1]);
        EXPECT_EQ(px[i], px[i + 2]);
        return int(px[i]);
    };
    auto send = [](QObject* target, QEvent::Type type) {
        if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
            QFocusEvent event(type);
            QCoreApplication::sendEvent(target, &event);
        } else {
            QMouseEvent event(type, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &event);
        }
    };
    // The field focused: the view, with no entry and in no settings.
    send(f.skinColorRangeSlider->lineEdit(), QEvent::FocusIn);
    EXPECT_TRUE(bundle->showSkin());
    const std::vector<uint16_t> view = stack.render();
    EXPECT_GT(grey(view, 3), 60000);
    EXPECT_EQ(0, grey(view, 20));
    CFMutableDictionaryRef made = nullptr;
    ASSERT_EQ(0, bundle->createInfoUndo(&made));
    CFRef<CFMutableDictionaryRef> settings(made);
    auto* copy = new VXCoreStackBundleSkinRetouching();
    ASSERT_EQ(0, copy->reloadInfo(settings.get()));
    EXPECT_FALSE(copy->showSkin());
    EXPECT_FALSE(copy->stackItemAtIndex(0)->paramBool("PortraitEnhancerShowSkin"));
    copy->Release();
    send(f.skinColorRangeSlider->lineEdit(), QEvent::FocusOut);
    EXPECT_FALSE(bundle->showSkin());
    EXPECT_EQ(retouched, stack.render());
    EXPECT_EQ(0, stack.undo.count());

    // A press on the track (here at its left end) shows the view while the
    // range moves; the release is the range's one entry and ends the view,
    // undone too.
    send(f.skinColorRangeSlider->slider(), QEvent::MouseButtonPress);
    EXPECT_TRUE(bundle->showSkin());
    send(f.skinColorRangeSlider->slider(), QEvent::MouseButtonRelease);
    EXPECT_FALSE(bundle->showSkin());
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_LT(item->paramFloat("PortraitEnhancerSkinRange"), 0.1f);
    stack.undo.undo();
    EXPECT_FALSE(bundle->showSkin());
    EXPECT_EQ(retouched, stack.render());

    // Evenness is bound; each style button is one entry with its look.
    emit f.evennessSlider->valueChanging(40);
    emit f.evennessSlider->valueChanged(40);
    ASSERT_EQ(1, stack.undo.count()); // in place of the undone range
    EXPECT_FLOAT_EQ(0.4f, item->paramFloat("PortraitEnhancerEvenness"));
    float smoothing = -1;
    for (TessolToolButtonItem* b : {f.subtleButton, f.moderateButton, f.strongButton}) {
        SCOPED_TRACE(b->text().toStdString());
        const int entries = stack.undo.count();
        b->click();
        EXPECT_EQ(entries + 1, stack.undo.count());
        item = bundle->stackItemAtIndex(0);
        EXPECT_GT(item->paramFloat("PortraitEnhancerSmoothing"), smoothing); // each a stronger retouch
        smoothing = item->paramFloat("PortraitEnhancerSmoothing");
        EXPECT_EQ(smoothing * 100, float(f.smoothingSlider->value()));
    }
}

#include "test_effectpanes3.moc"
