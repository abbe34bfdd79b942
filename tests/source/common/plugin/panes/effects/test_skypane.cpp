// The Sky pane on a real edit stack: Fade Edge's slider and the mask's
// stored fade convert both ways as the table says; the edge sliders, the
// flip and the resets are one entry each (the header's reset both parts,
// the sky's with the mask's edge), and undo takes them back. Entries of the
// open sky list wait before they are previewed, a list closed without a
// pick leaves the bundle as it was, a pick is one entry; the lighting
// colour's controls follow the Lighting box; the four style buttons carry
// the stock skies.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <vector>

#include "panes_test_util.h"
#include "vxcorestackpanestack.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilterSky.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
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

// An asset manager holding one stock category of three skies; it records
// the dialog requests it gets.
class SkyAssets : public KMFAssetMgr {
public:
    std::vector<int> requests;
    void runAssetDialog(QWidget*, int request) override { requests.push_back(request); }

protected:
    void loadCollection(KMFAssetKind, KMFAssetCollection* collection) override {
        for (const char* name : {"Dawn", "Noon", "Dusk"})
            collection->addAsset(QStringLiteral("Daylight"), QString::fromLatin1(name),
                                 VXQtPath(QStringLiteral("/skies/Daylight/%1.png").arg(QLatin1String(name))),
                                 false);
    }
};

class SkyHost : public FakeModuleCtrlr {
public:
    SkyAssets assets;
    KMFAssetMgr* assetMgr() override { return &assets; }
};

// A sky bundle on the stack and its pane, set up (`host` may be null).
struct SkyPaneOnStack {
    SkyStack stack;
    VXCoreStackBundle* bundle = nullptr;
    VXCoreStackItem* item = nullptr;
    PaneRef pane{new VXCoreStackPaneSky()};
    explicit SkyPaneOnStack(IVXModuleCtrlr* host = nullptr) {
        EXPECT_EQ(0, stack.ctrlr->insertBundle(PCModel::kGroupSky, PCModel::kBundleSky, -1, &bundle));
        if (!bundle) return;
        item = bundle->stackItemAtIndex(0);
        VXCoreStackPaneBindInfo info = stack.info(bundle);
        info.host = host;
        EXPECT_EQ(0, pane->setup(info));
    }
    VXCoreStackPaneSky* sky() const { return static_cast<VXCoreStackPaneSky*>(pane.get()); }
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

// Import opens the Extras Manager on its skies (request 11); the pick is
// the manager's, so the click itself is no entry.
TEST(SkyPane, ImportAsksTheExtrasManagerForItsSkies) {
    SkyHost host;
    SkyPaneOnStack s(&host);
    ASSERT_TRUE(s.item);
    s.sky()->form().btnImport->click();
    EXPECT_EQ(std::vector<int>{11}, host.assets.requests);
    EXPECT_EQ(0, s.stack.undo.count());
}

TEST(SkyPane, EdgeFlipAndResetsAreOneEntryEach) {
    SkyPaneOnStack s;
    ASSERT_TRUE(s.item);
    SkyStack& stack = s.stack;
    VXCoreStackBundle* bundle = s.bundle;
    VXCoreStackItem* item = s.item;
    const auto& form = s.sky()->form();

    skySlide(form.fadeEdgeSlider, {-20, -50});
    ASSERT_EQ(1, stack.undo.count());
    ASSERT_TRUE(bundle->maskGroup());
    EXPECT_EQ(bundle->maskGroup()->edgeFade(), 0);
    EXPECT_EQ(QStringLiteral("Fade Edge -50"), stack.undo.text(0));
    skySlide(form.shiftEdgeSlider, {30});
    EXPECT_EQ(2, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Shift Edge 30"), stack.undo.text(1));
    EXPECT_EQ(bundle->maskGroup()->edgeShift(), 30);
    EXPECT_EQ(bundle->maskGroup()->edgeFade(), 0);
    stack.undo.undo();
    EXPECT_EQ(bundle->maskGroup()->edgeShift(), 0);

    emit form.transformButtons->flipHorizontalClicked();
    emit form.transformButtons->flipHorizontalClicked();
    EXPECT_EQ(3, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Flip Sky Horizontal"), stack.undo.text(2));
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

TEST(SkyPane, AnOpenListPreviewsAfterARestAndOnlyAPickIsAnEntry) {
    SkyHost host;
    SkyPaneOnStack s(&host);
    ASSERT_TRUE(s.item);
    SkyStack& stack = s.stack;
    VXCoreStackItem* item = s.item;
    VXCoreStackPaneSky* pane = s.sky();
    const auto& form = pane->form();
    QComboBox* skies = form.textureComboBox;
    ASSERT_GE(skies->count(), 3) << "the category's skies are listed";
    const QString before = item->paramString("SkyTextureName");
    const int dusk = skies->findText(QStringLiteral("Dusk"));
    ASSERT_GE(dusk, 0);
    const QString duskName = skies->itemData(dusk, Qt::UserRole).toString();
    ASSERT_NE(duskName, before);

    // Moving through the open list writes nothing until the pointer rests.
    skies->showPopup();
    ASSERT_TRUE(skies->view()->isVisible());
    emit skies->highlighted(dusk);
    EXPECT_TRUE(pane->previewWaiting());
    EXPECT_EQ(item->paramString("SkyTextureName"), before);
    pane->applyWaitingPreview();
    EXPECT_EQ(item->paramString("SkyTextureName"), duskName) << "previewed after the rest";
    EXPECT_EQ(0, stack.undo.count()) << "a preview is no entry";
    // Closed without a pick: the sky from before the list opened.
    skies->hidePopup();
    QApplication::processEvents();
    EXPECT_EQ(item->paramString("SkyTextureName"), before);
    EXPECT_EQ(0, stack.undo.count());

    // A pick: what the list closed on is one entry.
    skies->showPopup();
    emit skies->highlighted(dusk);
    skies->hidePopup();
    skies->setCurrentIndex(dusk);
    QApplication::processEvents();
    EXPECT_EQ(item->paramString("SkyTextureName"), duskName);
    EXPECT_EQ(1, stack.undo.count());
    stack.undo.undo();
    EXPECT_EQ(item->paramString("SkyTextureName"), before);
}

TEST(SkyPane, ResetsNameTheirPartsAndTheSkysTakesTheEdgeBack) {
    SkyPaneOnStack s;
    ASSERT_TRUE(s.item);
    SkyStack& stack = s.stack;
    VXCoreStackBundle* bundle = s.bundle;
    VXCoreStackItem* item = s.item;
    const auto& form = s.sky()->form();
    VXCoreStackPaneSky* pane = s.sky();

    skySlide(form.shiftEdgeSlider, {40});
    ASSERT_TRUE(bundle->maskGroup());
    ASSERT_EQ(bundle->maskGroup()->edgeShift(), 40);
    item->setParamFloat("SkyHaze", 0.6f);
    form.skyResetButton->click();
    EXPECT_EQ(stack.undo.text(stack.undo.index() - 1), QStringLiteral("Reset Sky"));
    EXPECT_EQ(bundle->maskGroup()->edgeShift(), 0) << "the edge goes back in the same step";
    EXPECT_EQ(bundle->maskGroup()->edgeFade(), 100);
    EXPECT_EQ(item->paramFloat("SkyHaze"), 0.0f);
    stack.undo.undo();
    EXPECT_EQ(bundle->maskGroup()->edgeShift(), 40);
    EXPECT_EQ(item->paramFloat("SkyHaze"), 0.6f);

    // Double-clicking the Shift Edge label takes the edge back as one entry.
    skySlide(form.shiftEdgeSlider, {-25});
    ASSERT_EQ(bundle->maskGroup()->edgeShift(), -25);
    const int beforeLabel = stack.undo.index();
    emit form.shiftEdgeSlider->label()->doubleClicked();
    EXPECT_EQ(bundle->maskGroup()->edgeShift(), 0);
    EXPECT_EQ(stack.undo.index(), beforeLabel + 1);
    EXPECT_EQ(form.shiftEdgeSlider->value(), 0);

    // Tab goes from Opacity to the two edge fields, then Scale.
    const QList<QWidget*> order = pane->tabFocusList();
    const int opacity = order.indexOf(form.opacitySlider->lineEdit());
    ASSERT_GE(opacity, 0);
    ASSERT_LT(opacity + 2, order.size());
    EXPECT_EQ(order[opacity + 1], form.fadeEdgeSlider->lineEdit());
    EXPECT_EQ(order[opacity + 2], form.shiftEdgeSlider->lineEdit());

    // The header's reset: both parts, one entry "Reset".
    item->setParamFloat("SkyLightingAmount", 0.9f);
    const int at = stack.undo.index();
    QMetaObject::invokeMethod(pane, "onResetClicked");
    EXPECT_EQ(stack.undo.index(), at + 1);
    EXPECT_EQ(stack.undo.text(stack.undo.index() - 1), QStringLiteral("Reset"));
    EXPECT_EQ(item->paramFloat("SkyHaze"), 0.0f);
    EXPECT_EQ(item->paramFloat("SkyLightingAmount"), 0.5f);
}

TEST(SkyPane, LightingColourFollowsTheLightingBoxAndStylesCarryTheStockSkies) {
    SkyPaneOnStack s;
    ASSERT_TRUE(s.item);
    SkyStack& stack = s.stack;
    VXCoreStackBundle* bundle = s.bundle;
    VXCoreStackItem* item = s.item;
    const auto& form = s.sky()->form();
    VXCoreStackPaneSky* pane = s.sky();

    ASSERT_TRUE(form.lightingColorPicker && form.lightingColorDropper);
    EXPECT_TRUE(form.lightingColorPicker->isEnabled());
    // A colour chosen: one entry, written as fractions.
    emit form.lightingColorPicker->colorChanging(QColor(200, 100, 50));
    emit form.lightingColorPicker->colorChanged(QColor(255, 128, 0));
    EXPECT_EQ(1, stack.undo.count());
    const VXVec3F c = item->paramVXVec3F("SkyLightingColor");
    EXPECT_NEAR(c.x, 1.0f, 1e-3f);
    EXPECT_NEAR(c.y, 128 / 255.0f, 1e-3f);
    EXPECT_NEAR(c.z, 0.0f, 1e-3f);
    // Picked on the photo with the composite dropper (the hub hands QColor):
    // the pick is one entry and ends the session.
    SkyHost host;
    VXCoreStackPaneBindInfo info = stack.info(bundle);
    info.host = &host;
    ASSERT_EQ(0, pane->rebind(info));
    form.lightingColorDropper->click();
    ASSERT_EQ(std::vector<int>{12}, host.tools.begun);
    emit host.hub.compositeDropperColorChanging(QColor(10, 20, 30));
    emit host.hub.compositeDropperColorChanged(QColor(51, 102, 204));
    EXPECT_EQ(2, stack.undo.count());
    const VXVec3F picked = item->paramVXVec3F("SkyLightingColor");
    EXPECT_NEAR(picked.x, 0.2f, 1e-3f);
    EXPECT_NEAR(picked.y, 0.4f, 1e-3f);
    EXPECT_NEAR(picked.z, 0.8f, 1e-3f);
    EXPECT_FALSE(form.lightingColorDropper->isChecked());
    form.cbLighting->click();
    EXPECT_FALSE(item->paramBool("SkyLightingEnable", true));
    EXPECT_FALSE(form.lightingColorPicker->isEnabled());
    EXPECT_FALSE(form.lightingColorDropper->isEnabled());

    // The style row: the four stock skies and the menu.
    QStringList names;
    for (auto* b : form.styleGroupWidget->findChildren<TessolToolButtonItem*>())
        names << b->text();
    for (const char* style : {"Night", "Storm", "Clouds", "Sunset", "More"})
        EXPECT_TRUE(names.contains(QLatin1String(style))) << style << " in " << names.join('|').toStdString();
    form.normalButton->click();
    EXPECT_EQ(item->paramString("SkyCategoryName"), QStringLiteral("Night"));
    EXPECT_EQ(item->paramString("SkyTextureName"), QStringLiteral("Night Stars.png"));
}
