// The Sky pane on a real edit stack: Fade Edge's slider and the mask's
// stored fade convert both ways as the table says; the edge sliders, the
// flip and the two resets are one entry each, and undo takes them back.

#include <QApplication>
#include <vector>

#include "panes_test_util.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilterSky.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolTransformButtons.h"
#include "vxcorestackpanesky.h"

using namespace panestest;

namespace {

struct SkyStack {
    StyleStore store;
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    KMFUndoStack undo;
    SkyStack() {
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 64, 40}, 16, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        std::vector<uint16_t> px(size_t(64) * 40 * 3);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x) {
                uint16_t* p = &px[(size_t(y) * 64 + x) * 3];
                const bool sky = y < 16;
                p[0] = uint16_t(sky ? 15000 + 600 * y : 12000 + 3000 * ((x * 7 + y * 5) % 4));
                p[1] = uint16_t(sky ? 26000 + 500 * y : 22000 + 3000 * ((x * 3 + y) % 5));
                p[2] = uint16_t(sky ? 56000 : 8000);
            }
        VXImageWrite2(photo.get(), VXRect{0, 0, 64, 40}, 0, -1, px.data(), 0, 0);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        EXPECT_EQ(0, ctrlr->configure());
    }
    ~SkyStack() { ctrlr->Release(); }
    VXCoreStackPaneBindInfo info(VXCoreStackBundle* bundle) {
        VXCoreStackPaneBindInfo i;
        i.bundle = bundle;
        i.stackCtrlr = ctrlr;
        i.undoStack = &undo;
        const VXCoreStackPaneBundleTraits traits =
            VXCoreStackPaneBundleTraitsFor(QString::fromLatin1(PCModel::kGroupSky), bundle->classID());
        i.categoryType = traits.categoryType;
        i.categoryName = traits.categoryName;
        i.pluginID = QStringLiteral("com.test.sky");
        return i;
    }
};

void skySlide(TessolHSliderEditWidgetBase* slider, std::initializer_list<int> steps) {
    for (int v : steps) {
        slider->setValueAndBlockSignals(v);
        emit slider->valueChanging(v);
    }
    emit slider->valueChanged(slider->value());
}

} // namespace

TEST(SkyPane, FadeEdgeSliderAndStoredFadeConvert) {
    struct Case {
        int slider, stored;
    };
    for (const Case& c : {Case{-100, -100}, Case{-50, 0}, Case{0, 100}, Case{100, 200}})
        EXPECT_EQ(VXCoreStackPaneSky::fadeFromSlider(c.slider), c.stored) << c.slider;
    // Back: halves round to even.
    for (const Case& c : {Case{0, 99}, Case{-2, 97}, Case{-100, -100}, Case{50, 150}, Case{0, 100}})
        EXPECT_EQ(VXCoreStackPaneSky::sliderFromFade(c.stored), c.slider) << c.stored;
}

TEST(SkyPane, EdgeFlipAndResetsAreOneEntryEach) {
    SkyStack stack;
    VXCoreStackBundle* bundle = nullptr;
    ASSERT_EQ(0, stack.ctrlr->insertBundle(PCModel::kGroupSky, PCModel::kBundleSky, -1, &bundle));
    ASSERT_TRUE(bundle);
    VXCoreStackItem* item = bundle->stackItemAtIndex(0);
    PaneRef pane{new VXCoreStackPaneSky()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle)));
    const auto& form = static_cast<VXCoreStackPaneSky*>(pane.get())->form();

    skySlide(form.fadeEdgeSlider, {-20, -50});
    ASSERT_EQ(1, stack.undo.count());
    ASSERT_TRUE(bundle->maskGroup());
    EXPECT_EQ(bundle->maskGroup()->edgeFade(), 0);
    skySlide(form.shiftEdgeSlider, {30});
    EXPECT_EQ(2, stack.undo.count());
    EXPECT_EQ(bundle->maskGroup()->edgeShift(), 30);
    EXPECT_EQ(bundle->maskGroup()->edgeFade(), 0);
    stack.undo.undo();
    EXPECT_EQ(bundle->maskGroup()->edgeShift(), 0);

    emit form.transformButtons->flipHorizontalClicked();
    emit form.transformButtons->flipHorizontalClicked();
    EXPECT_EQ(3, stack.undo.count());
    EXPECT_EQ(item->paramInt("SkyFlipHorizontal"), 0);
    stack.undo.undo();
    EXPECT_EQ(item->paramInt("SkyFlipHorizontal"), 1);

    item->setParamFloat("SkyHaze", 0.6f);
    item->setParamFloat("SkyLightingAmount", 0.9f);
    form.skyResetButton->click();
    EXPECT_EQ(item->paramFloat("SkyHaze"), 0.0f);
    EXPECT_EQ(item->paramFloat("SkyLightingAmount"), 0.9f);
    EXPECT_EQ(stack.undo.text(stack.undo.index() - 1), QStringLiteral("Reset Sky"));
    form.foregroundResetButton->click();
    EXPECT_EQ(item->paramFloat("SkyLightingAmount"), 0.5f);
    EXPECT_EQ(stack.undo.text(stack.undo.index() - 1), QStringLiteral("Reset Foreground"));
}
