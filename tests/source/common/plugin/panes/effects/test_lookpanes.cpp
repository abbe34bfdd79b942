// The finishing-look panes on a real edit stack (vignette, sunshine, sun
// flare, weather): every
// slider is one entry that changes the picture, the vignette's type and
// highlights follow its rule, a centre drag on the photo is one entry that
// undo takes back, a session ended before the release leaves nothing, and
// Fit to Canvas stops the bundle's own fitting.

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QWidget>

#include <functional>
#include <vector>

#include "panes_test_util.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/widgets/TessolTransformButtons.h"
#include "vxcorestackpanefilmgrain.h"
#include "vxcorestackpanelensblur.h"
#include "vxcorestackpanereplacecolor.h"
#include "vxcorestackpanelensflare.h"
#include "vxcorestackpaneskinretouching.h"
#include "vxcorestackpanesky.h"
#include "vxcorestackpanenoisereduction.h"
#include "vxcorestackpanephotofilter.h"
#include "vxcorestackpanesharpening.h"
#include "vxcorestackpanesplittone.h"
#include "vxcorestackoptionswidget.h"
#include "vxcorestackpanestack.h"
#include "vxcorestackpanetoneenhancer.h"
#include "vxcorestackpanevintage.h"
#include "vxcorestackpanesunflare.h"
#include "vxcorestackpanesunshine.h"
#include "vxcorestackpanevignette.h"
#include "vxcorestackpanetextures.h"
#include "vxcorestackpaneweather.h"
#include "vxpanecf.h"

using namespace panestest;

namespace {

// A small photo with a gradient, so edges, centre and colour all show.
struct LookStack {
    // Members are built in this order and destroyed in reverse, after the destructor's body has
    // run. The style categories are therefore in place before the controller is created and still
    // there when it is released.
    StyleStore store; // the panes' style categories
    // This struct holds one reference to the controller and gives it back in the destructor. The
    // panes and bundles made through it are only valid while this struct lives.
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    KMFUndoStack undo;
    LookStack() {
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 32, 24}, 16, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        // One value for each channel of each pixel: 32 x 24 x 3 = 2304. The cast makes the
        // multiplication run in size_t.
        std::vector<uint16_t> px(size_t(32) * 24 * 3);
        // Here i walks over the values three at a time and p is the pixel's number, so p % 32 is
        // its column and p / 32 its row. The largest values are 20000 + 1200 * 31 = 57200, 18000 +
        // 1500 * 23 = 52500 and 30000 + 800 * 6 = 34800, which all fit 16 bits without wrapping.
        for (size_t i = 0; i < px.size(); i += 3) {
            const size_t p = i / 3;
            px[i] = uint16_t(20000 + 1200 * (p % 32));
            px[i + 1] = uint16_t(18000 + 1500 * (p / 32));
            // A period of 7 does not divide the width of 32, so each row starts 4 steps further on
            // in the pattern (32 % 7 = 4) and the blue does not line up in columns.
            px[i + 2] = uint16_t(30000 + 800 * (p % 7));
        }
        // The pixels are written before the image is handed to the controller, so the stack is
        // loaded with the finished gradient.
        VXImageWrite2(photo.get(), VXRect{0, 0, 32, 24}, 0, -1, px.data(), 0, 0);
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        // The base image is loaded first and the stack configured after it; bundles are inserted
        // only once this constructor is done. The checks do not stop the test, so a failure here
        // shows up again in the first render.
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        EXPECT_EQ(0, ctrlr->configure());
    }
    // The release happens in the body, while the undo stack and the photo still exist, since
    // members go only after it.
    ~LookStack() { ctrlr->Release(); }
    // Inserts a bundle of the given class into the effects group. If that fails the check is
    // recorded but the test goes on, and the caller gets null; a test that depends on the bundle
    // fails at its next step.
    VXCoreStackBundle* add(const char* classID) {
        VXCoreStackBundle* made = nullptr;
        EXPECT_EQ(0, ctrlr->insertBundle(PCModel::kGroupEffects, classID, -1, &made));
        return made;
    }
    // Collects what a pane needs to be bound to a bundle of this stack. Without a host the pane
    // runs as it would outside a module, so tests that need drags or assets must pass one.
    VXCoreStackPaneBindInfo info(VXCoreStackBundle* bundle, IVXModuleCtrlr* host = nullptr) {
        VXCoreStackPaneBindInfo i;
        i.bundle = bundle;
        i.stackCtrlr = ctrlr;
        i.undoStack = &undo;
        i.host = host;
        // The style category follows from the group and the bundle's class, so the pane looks up
        // the styles of its own effect. A null bundle gives an empty class ID instead of being
        // dereferenced.
        const VXCoreStackPaneBundleTraits traits = VXCoreStackPaneBundleTraitsFor(
            QString::fromLatin1(PCModel::kGroupEffects), bundle ? bundle->classID() : QString());
        i.categoryType = traits.categoryType;
        i.categoryName = traits.categoryName;
        i.pluginID = QStringLiteral("com.test.effects");
        return i;
    }
    // Renders the stack and returns the raw samples, so that two states can be compared value for
    // value. If no image is made the result is all zeros and the check above the read has already
    // failed.
    std::vector<uint16_t> render() const {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(0, ctrlr->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out));
        // The owner takes the image at once, so it is let go on both paths, with or without a
        // read.
        VXCoreImageOwner held(out);
        std::vector<uint16_t> px(size_t(32) * 24 * 3);
        if (out) VXImageRead2(out->vxImage(), VXRect{0, 0, 32, 24}, 0, -1, px.data(), 0, 0);
        return px;
    }
};

void lookSlide(TessolHSliderEditWidgetBase* slider, std::initializer_list<int> steps) {
    // Each step moves the slider silently and then sends the one signal a drag would send, so the
    // pane sees no extra change from the slider itself. The steps stand for moves with the button
    // held.
    for (int v : steps) {
        slider->setValueAndBlockSignals(v);
        emit slider->valueChanging(v);
    }
    // The release reports the value the slider holds, not the last step passed in; the two differ
    // if the slider limits its range. This signal is what closes the drag into one undo entry.
    emit slider->valueChanged(slider->value());
}

// The hub as the edit module hands it out.
class LookHub : public QObject {
    Q_OBJECT
signals:
    // Sent for each move of a drag, with the point as fractions of the photo, 0.25 being a quarter
    // of its width. The host hands the hub out as a plain QObject, so a pane can find these
    // signals only through their signatures; a changed name or argument type would break the
    // connection.
    void centerPointChanging(float x, float y);
    // Sent on release. The point it carries is not what gets stored: the panes keep the one from
    // the last move.
    void centerPointChanged(float x, float y);
    // Ends the running tool from outside, with no release to follow.
    void clearOneShotToolSession();
};

class LookHost : public FakeModuleCtrlr {
public:
    // The hub lives inside the host, so a host must outlive the panes connected to it, or be
    // declared before them in a fixture.
    LookHub lookHub;
    QObject* emitter() override { return &lookHub; }
};

// Two stock flare categories that share a name, and one of the user's.
class LookFlareAssets : public KMFAssetMgr {
protected:
    void loadCollection(KMFAssetKind kind, KMFAssetCollection* c) override {
        // Other kinds of assets stay empty, so a pane that asked for the wrong kind would show an
        // empty list.
        if (kind != KMFAssetKind::kSunFlares) return;
        c->addAsset(QStringLiteral("Flares"), QStringLiteral("Sun Flare 01"),
                    VXQtPath(QStringLiteral("/x/Flares/Sun Flare 01.png")), false);
        c->addAsset(QStringLiteral("Flares"), QStringLiteral("Sun Star 01"),
                    VXQtPath(QStringLiteral("/x/Flares/Sun Star 01.png")), false);
        c->addAsset(QStringLiteral("Bokeh"), QStringLiteral("Bokeh 01"),
                    VXQtPath(QStringLiteral("/x/Bokeh/Bokeh 01.png")), false);
        // This flare has the same name as one in "Flares" but is marked as the user's. Changing
        // between the two categories thus leaves the texture name alone while the category and the
        // user flag have to change.
        c->addAsset(QStringLiteral("Mine"), QStringLiteral("Sun Star 01"),
                    VXQtPath(QStringLiteral("/u/Mine/Sun Star 01.png")), true);
    }
};

class LookFlareHost : public LookHost {
public:
    LookFlareAssets assets;
    KMFAssetMgr* assetMgr() override { return &assets; }
};

} // namespace

// Each style button shows its style's picture from the style buttons'
// resources ("Big Softy" the strong one's), not the plain swatch; the
// "More" button its menu's picture, round in the panes that have it round.
TEST(LookPanes, TheStyleButtonsShowTheirStylesPictures) {
    struct Case {
        // A function and not a finished pane, so each pane is built in its own turn of the loop
        // and is gone before the next one is made.
        std::function<VXCoreStackPane*()> make;
        // The button's object name and the path of its picture below the style buttons' resources,
        // without the suffix.
        std::vector<std::pair<const char*, const char*>> buttons;
    };
    const Case cases[] = {
        {[] { return new VXCoreStackPaneVignette(); },
         {{"subtleButton", "Vignette/EnhanceSubtle"},
          {"strongButton", "Vignette/EnhanceStrong"},
          {"bigSoftyButton", "Vignette/EnhanceStrong"},
          {"edgesButton", "Vignette/EnhanceEdges"}}},
        {[] { return new VXCoreStackPaneToneEnhancer(); },
         {{"autoStyleButton", "ToneEnhancer/Auto"},
          {"contrastButton", "ToneEnhancer/Contrast"},
          {"clarityButton", "ToneEnhancer/Clarity"}}},
        {[] { return new VXCoreStackPaneVintage(); },
         {{"blueYellowButton", "Vintage/Blue-Yellow"},
          {"coolButton", "Vintage/Cool"},
          {"redYellowButton", "Vintage/Red-Yellow"},
          {"warmButton", "Vintage/Warm"}}},
        {[] { return new VXCoreStackPaneWeather(); },
         {{"fogButton", "Weather/Fog"}, {"rainButton", "Weather/Rain"}, {"snowButton", "Weather/Snow"}}},
        {[] { return new VXCoreStackPaneTextures(); },
         {{"normalButton", "Texturizer/Bokeh"},
          {"lighterButton", "Texturizer/Grunge"},
          {"darkerButton", "Texturizer/Leak"},
          {"darkerButton_2", "Texturizer/Postcard"}}},
        {[] { return new VXCoreStackPaneSunFlare(); },
         {{"bokehButton", "SunFlare/Bokeh"},
          {"sunFlareButton", "SunFlare/SunFlare"},
          {"sunStarButton", "SunFlare/SunStar"}}},
        {[] { return new VXCoreStackPaneSunshine(); },
         {{"naturalButton", "Sunshine/Natural"},
          {"strongButton", "Sunshine/Strong"},
          {"glowButton", "Sunshine/Glow"}}},
        {[] { return new VXCoreStackPaneLensBlur(); },
         {{"tiltShiftButton", "LensBlur/TiltShift"},
          {"sidesButton", "LensBlur/Sides"},
          {"roundButton", "LensBlur/Round"},
          {"moreButton", "More"}}},
        {[] { return new VXCoreStackPaneSharpening(); },
         {{"fixButton", "Sharpening/FixFocus"},
          {"ScreenButton", "Sharpening/Display"},
          {"printButton", "Sharpening/Print"},
          {"moreButton", "More"}}},
        {[] { return new VXCoreStackPaneFilmGrain(); }, {{"moreButton", "MoreRound"}}},
        {[] { return new VXCoreStackPaneReplaceColor(); },
         {{"eightyFiveButton", "ReplaceColor/YG"},
          {"NDGradButton", "ReplaceColor/YR"},
          {"warmCoolButton", "ReplaceColor/BP"},
          {"centerButton", "ReplaceColor/BB"},
          {"moreButton", "MoreRound"}}},
        {[] { return new VXCoreStackPaneLensFlare(); },
         {{"mInstantGoldButton", "LensFlare/InstantGold"},
          {"mUprightButton", "LensFlare/Upright"},
          {"mTopDownButton", "LensFlare/TopDown"}}},
        {[] { return new VXCoreStackPaneSkinRetouching(); },
         {{"subtleButton", "SkinRetouching/Subtle"},
          {"moderateButton", "SkinRetouching/Moderate"},
          {"strongButton", "SkinRetouching/Strong"}}},
        {[] { return new VXCoreStackPaneSky(); },
         {{"normalButton", "Sky/Night"},
          {"lighterButton", "Sky/Storm"},
          {"darkerButton", "Sky/Clouds"},
          {"darkerButton_2", "Sky/Sunset"}}},
        {[] { return new VXCoreStackPaneNoiseReduction(); },
         {{"subtleButton", "NoiseReduction/Subtle"},
          {"strongButton", "NoiseReduction/Strong"},
          {"blueSkyButton", "NoiseReduction/BlueSky"},
          {"shadowsButton", "NoiseReduction/Shadows"}}},
        {[] { return new VXCoreStackPanePhotoFilter(); },
         {{"eightyFiveButton", "PhotoFilter/PhotoFilter85"},
          {"NDGradButton", "PhotoFilter/PhotoFilterNDGrad"},
          {"warmCoolButton", "PhotoFilter/PhotoFilterWarmCool"},
          {"centerButton", "PhotoFilter/PhotoFilterCenterSpot"},
          {"moreButton", "MoreRound"}}},
        {[] { return new VXCoreStackPaneSplitTone(); },
         {{"coolButton", "SplitTone/Cool"},
          {"oatsButton", "SplitTone/Oats"},
          {"oceanButton", "SplitTone/Ocean"},
          {"tealButton", "SplitTone/Teal"},
          {"warmButton", "SplitTone/Warm"}}},
    };
    for (const Case& c : cases) {
        // No setup call follows: the pictures must already be on the buttons of a newly built
        // pane, before any bundle is bound.
        PaneRef pane{c.make()};
        for (const auto& [name, picture] : c.buttons) {
            SCOPED_TRACE(name);
            auto* button = pane->findChild<QAbstractButton*>(QString::fromLatin1(name));
            ASSERT_NE(nullptr, button);
            // Premultiplied: the pixmap keeps the soft edges of a
            // transparent picture so.
            const QImage want =
                QImage(QStringLiteral(":/VXWidgets/PresetButtons/%1.png").arg(QLatin1String(picture)))
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // Checked first because a missing resource gives a null image of no size. The icon
            // asked for at that size could then be null as well, and the comparison below would
            // pass with no picture at all.
            ASSERT_FALSE(want.isNull()) << picture;
            // The icon is asked for at the picture's own size, so no scaling blurs the comparison,
            // and brought to the same format, because images of different formats are compared as
            // different.
            const QImage shown = button->icon().pixmap(want.size()).toImage().convertToFormat(want.format());
            EXPECT_EQ(want, shown) << picture;
        }
    }
}

// Every slider of each pane is bound, one drag is one entry, and the
// picture changes.
TEST(LookPanes, EverySliderIsOneEntryThatChangesThePicture) {
    struct Case {
        const char* classID;
        std::function<VXCoreStackPane*()> make;
        std::vector<const char*> sliders;
    };
    const Case cases[] = {
        {PCModel::kBundleVignette,
         [] { return new VXCoreStackPaneVignette(); },
         {"brightnessSlider", "sizeSlider", "featherSlider", "roundnessSlider"}},
        {PCModel::kBundleSunshine,
         [] { return new VXCoreStackPaneSunshine(); },
         {"warmthSlider", "saturationSlider", "glowSlider", "amountSlider"}}, // no light without an amount
    };
    // Each pane gets a stack of its own, so its entries are counted from zero and no other effect
    // is in the picture.
    for (const Case& c : cases) {
        LookStack stack;
        VXCoreStackBundle* bundle = stack.add(c.classID);
        PaneRef pane{c.make()};
        ASSERT_EQ(0, pane->setup(stack.info(bundle))) << c.classID;
        int entries = 0;
        for (const char* name : c.sliders) {
            auto* s = pane->findChild<TessolHSliderEditWidgetBase*>(QString::fromLatin1(name));
            ASSERT_NE(nullptr, s) << name;
            // A slider that exists but is bound to no setting would move without writing anything;
            // this tells the two failures apart.
            ASSERT_NE(nullptr, pane->itemDescForWidget(s)) << c.classID << " " << name;
            const std::vector<uint16_t> before = stack.render();
            // Aims halfway from the current value to the maximum: from 0 with a maximum of 100 the
            // target is 50 and the steps are 25 and 50. The integer division gives no movement at
            // the maximum or one below it (99 + 1 / 2 is 99), and the next line then goes to the
            // minimum instead.
            const int to = s->value() + (s->maximum() - s->value()) / 2;
            const int target = to == s->value() ? s->minimum() : to;
            lookSlide(s, {(s->value() + target) / 2, target});
            // Two moves and a release have to give one entry, so the count grows by one for each
            // slider and not by one for each step.
            EXPECT_EQ(++entries, stack.undo.count()) << c.classID << " " << name;
            EXPECT_NE(before, stack.render()) << c.classID << " " << name;
            stack.undo.undo();
            EXPECT_EQ(before, stack.render()) << c.classID << " " << name;
            // The change is put back, so the next slider starts from an applied entry and the
            // running count carries on from it. The sliders of a pane therefore act on top of one
            // another.
            stack.undo.redo();
        }
    }
}

struct VignettePane : ::testing::Test {
    // The order of these members matters: the bundle is made from the stack, and the pane,
    // declared last, is destroyed first, while the stack and the hub it is connected to still
    // exist.
    LookStack stack;
    LookHost host;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleVignette);
    PaneRef pane{new VXCoreStackPaneVignette()};
    VXCoreStackPaneVignette* vignette() const { return static_cast<VXCoreStackPaneVignette*>(pane.get()); }
    const VXCoreStackPaneVignette::Form& form() const { return vignette()->form(); }
    // The vignette's settings sit in the bundle's first item. The tests read them here, past the
    // pane, to see what was really stored.
    VXCoreStackItem* item() const { return bundle->stackItemAtIndex(0); }
    std::vector<float> center() const { return item()->paramFloats("VignetteCenter"); }
    VXCoreStackBundleVignette* vignetteBundle() const {
        return dynamic_cast<VXCoreStackBundleVignette*>(bundle);
    }
    // A fatal failure in SetUp keeps the test's body from running, so the tests can rely on a
    // bound pane.
    void SetUp() override { ASSERT_EQ(0, pane->setup(stack.info(bundle, &host))); }
};

TEST_F(VignettePane, HighlightsAreOfferedOnlyForADarkeningPriorityVignette) {
    struct Case {
        // The row of the type list, not the stored value; row 3 is stored as 4, as the next test
        // shows.
        int typeIndex;
        int brightness; // the slider: -100 ... 100
        bool enabled;
    };
    // Two conditions must hold together: row 3 and a brightness below zero. -1, 0 and 1 test the
    // edge with the right type, and -80 with rows 0 to 2 shows that a dark vignette alone is not
    // enough.
    const Case cases[] = {{3, -1, true},   {3, 0, false},   {3, 1, false}, {0, -80, false},
                          {1, -80, false}, {2, -80, false}, {3, -80, true}};
    for (const Case& c : cases) {
        form().typeComboBox->setCurrentIndex(c.typeIndex);
        // The slide comes after the type is set, so the answer is first judged on a brightness
        // change. The refresh below must agree with it, as it works from the stored settings
        // alone.
        lookSlide(form().brightnessSlider, {c.brightness});
        EXPECT_EQ(c.enabled, form().highlightsSlider->isEnabled()) << c.typeIndex << " " << c.brightness;
        // A refresh (undo, a style) reaches the same answer from the bundle.
        pane->updateFromBundle();
        EXPECT_EQ(c.enabled, form().highlightsSlider->isEnabled()) << c.typeIndex << " " << c.brightness;
    }
    // The type change is judged with the brightness already stored.
    lookSlide(form().brightnessSlider, {-50});
    form().typeComboBox->setCurrentIndex(0);
    EXPECT_FALSE(form().highlightsSlider->isEnabled());
    form().typeComboBox->setCurrentIndex(3);
    EXPECT_TRUE(form().highlightsSlider->isEnabled());
}

TEST_F(VignettePane, TheTypeListStoresItsOwnValues) {
    // Row and stored value: the list's order is not that of the values. Row 1 stores 3 and row 2
    // stores 2, so counting rows from one would be wrong for row 1.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 3}, {2, 2}, {3, 4}};
    for (const auto& [index, value] : cases) {
        // A combo box sends no change when it is set to the row it already shows. Going to another
        // row first (row 1 for row 0, row 0 for the others) makes sure that the next line is a
        // real change.
        form().typeComboBox->setCurrentIndex(index == 0 ? 1 : 0);
        form().typeComboBox->setCurrentIndex(index);
        EXPECT_EQ(value, item()->paramInt("VignetteBlendMode")) << index;
    }
    // The way back: a value stored without the pane's doing has to select the row that carries it.
    item()->setParamInt("VignetteBlendMode", 2);
    pane->updateFromBundle();
    EXPECT_EQ(2, form().typeComboBox->currentIndex());
    EXPECT_EQ(QStringLiteral("Soft"), form().typeComboBox->currentText());
}

TEST_F(VignettePane, ACentreDragIsOneEntryThatUndoTakesBack) {
    const std::vector<uint16_t> before = stack.render();
    // Pressing the button starts the session and asks the host for the centring tool, exactly
    // once. The hub's points count only from here on.
    form().centerButton->click();
    ASSERT_TRUE(vignette()->centeringSessionActive());
    EXPECT_EQ(std::vector<int>{VXCoreStackPaneVignette::kCenteringTool}, host.tools.begun);
    for (float x : {0.45f, 0.35f, 0.25f, 0.2f})
        emit host.lookHub.centerPointChanging(x, x);
    EXPECT_EQ(0, stack.undo.count()); // nothing yet during the drag
    // The release turns the whole drag into a single entry. Four moves came before it, and the
    // last, at 0.2, is the centre that is kept.
    emit host.lookHub.centerPointChanged(0.2f, 0.2f);
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Center Changed"), stack.undo.text(0));
    EXPECT_EQ(std::vector<float>({0.2f, 0.2f}), center());
    EXPECT_NE(before, stack.render());
    EXPECT_FALSE(vignette()->centeringSessionActive());
    EXPECT_FALSE(form().centerButton->isChecked());
    EXPECT_EQ(1, host.tools.ended);
    // The undo must lead to the centre from before the first move, not to one of the points passed
    // on the way, and the picture must match the first render value for value.
    stack.undo.undo();
    EXPECT_EQ(std::vector<float>({0.5f, 0.5f}), center());
    EXPECT_EQ(before, stack.render());
    // A release that no move preceded: nothing set, the session ends.
    form().centerButton->click();
    emit host.lookHub.centerPointChanged(0.9f, 0.9f);
    EXPECT_EQ(std::vector<float>({0.5f, 0.5f}), center());
    // Index 0 means that no entry is applied: the bare release neither pushed one nor brought the
    // undone one back.
    EXPECT_EQ(0, stack.undo.index());
    EXPECT_FALSE(vignette()->centeringSessionActive());
    // Unchecking the button by hand ends it too.
    form().centerButton->click();
    form().centerButton->click();
    EXPECT_FALSE(vignette()->centeringSessionActive());
    // Three sessions were started: the drag, the release without a move and the one unchecked by
    // hand. Each has to give the tool back to the host once.
    EXPECT_EQ(3, host.tools.ended);
}

TEST_F(VignettePane, ASessionEndedBeforeTheReleaseRestoresTheCentre) {
    // Each way of ending runs on the same pane in turn, so each must leave it fit for the next
    // session: button unchecked, centre at its old place, nothing recorded.
    for (const std::function<void()>& endIt : std::vector<std::function<void()>>{
             [&] { emit host.lookHub.clearOneShotToolSession(); }, // Escape, another tool
             [&] { form().centerButton->click(); },                // unchecked by hand
             [&] { pane->rebind(stack.info(bundle, &host)); }}) {  // another bundle
        form().centerButton->click();
        // The two coordinates differ from each other and from the middle, so an exchange of x and
        // y would show.
        emit host.lookHub.centerPointChanging(0.1f, 0.9f);
        // The move is written to the bundle at once for the preview, though no entry exists yet.
        // That is why an early end has to put the old centre back by itself, without help from the
        // undo stack.
        EXPECT_EQ(std::vector<float>({0.1f, 0.9f}), center());
        endIt();
        EXPECT_EQ(std::vector<float>({0.5f, 0.5f}), center());
        EXPECT_EQ(0, stack.undo.count());
        EXPECT_FALSE(form().centerButton->isChecked());
        EXPECT_FALSE(vignette()->centeringSessionActive());
        // Later points of the hub reach nothing.
        emit host.lookHub.centerPointChanging(0.7f, 0.7f);
        emit host.lookHub.centerPointChanged(0.7f, 0.7f);
        EXPECT_EQ(std::vector<float>({0.5f, 0.5f}), center());
        EXPECT_EQ(0, stack.undo.count());
    }
}

TEST(VignettePaneLife, APaneDestroyedMidDragPushesNothingAndLetsTheHubGo) {
    LookStack stack;
    LookHost host;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleVignette);
    {
        // The inner block destroys the pane with its session still open, while the stack, the
        // bundle and the hub live on.
        PaneRef pane{new VXCoreStackPaneVignette()};
        ASSERT_EQ(0, pane->setup(stack.info(bundle, &host)));
        static_cast<VXCoreStackPaneVignette*>(pane.get())->form().centerButton->click();
        emit host.lookHub.centerPointChanging(0.3f, 0.3f);
    }
    // These points come after the pane is gone. A connection left behind would call into a
    // destroyed object, or record an entry for it.
    emit host.lookHub.centerPointChanging(0.6f, 0.6f);
    emit host.lookHub.centerPointChanged(0.6f, 0.6f);
    QApplication::processEvents(); // its queued refresh died with it
    EXPECT_EQ(0, stack.undo.count());
}

TEST_F(VignettePane, FitToCanvasByHandIsOneEntryAndEndsTheAutomaticFit) {
    // The test needs a bundle that still fits itself; otherwise the check for the fit being ended
    // would prove nothing.
    ASSERT_TRUE(vignetteBundle()->autoFitToCanvas());
    const bool was = form().cbFitToCanvas->isChecked();
    form().cbFitToCanvas->click();
    ASSERT_EQ(1, stack.undo.count());
    // A click by hand does two things: it stores the opposite value as an entry, and it stops the
    // bundle from choosing the value itself. The undo below is checked for the stored value only.
    EXPECT_EQ(!was, item()->paramBool("VignetteFitToCanvas"));
    EXPECT_FALSE(vignetteBundle()->autoFitToCanvas());
    stack.undo.undo();
    EXPECT_EQ(was, item()->paramBool("VignetteFitToCanvas"));
}

// While the bundle fits itself, the box is read again a moment after a
// refresh, so the bundle's own fitting shows; otherwise right after it.
TEST_F(VignettePane, TheBoxShowsTheBundlesOwnFittingAfterARefresh) {
    // The automatic fit is switched off and pending events are run first, so no delayed reading
    // from an earlier refresh can still reach the box.
    vignetteBundle()->setAutoFitToCanvas(false);
    pane->updateFromBundle();
    QApplication::processEvents();
    item()->setParamBool("VignetteFitToCanvas", true); // nobody refreshes: the box keeps its value
    QApplication::processEvents();
    EXPECT_FALSE(form().cbFitToCanvas->isChecked());
    vignetteBundle()->setAutoFitToCanvas(true);
    // The refresh itself reads the box once, so it shows the true value stored above straight
    // away. The change on the line after next comes later and can only be seen by the second,
    // delayed reading.
    pane->updateFromBundle();
    EXPECT_TRUE(form().cbFitToCanvas->isChecked());
    item()->setParamBool("VignetteFitToCanvas", false); // the bundle fitting itself after the refresh
    // Asks again and again while events run and goes on as soon as the box is unchecked; 5000 ms
    // is the longest wait, not a fixed delay.
    QTRY_COMPARE_WITH_TIMEOUT(form().cbFitToCanvas->isChecked(), false, 5000);
}

// The style buttons are the shipped styles of their names; "Big Softy"
// shows the strong one's picture.
TEST_F(VignettePane, TheStyleButtonsAreTheShippedStyles) {
    for (TessolToolButtonItem* b :
         {form().subtleButton, form().strongButton, form().bigSoftyButton, form().edgesButton}) {
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
        EXPECT_FALSE(b->isCheckable());
        // The button's text is the name the style is looked up by, so a changed caption would no
        // longer find it. The lookup hands over a reference, which is released below once the IDs
        // have been compared.
        VXNDPresetWrapper* style = pane->findStylePreset(b->text(), true);
        ASSERT_NE(nullptr, style) << b->text().toStdString();
        EXPECT_EQ(style->getUUID(), b->uuid());
        style->Release();
    }
    EXPECT_EQ(form().strongButton->icon().pixmap(20).toImage(),
              form().bigSoftyButton->icon().pixmap(20).toImage());
}

TEST(SunshinePane, BindsFourSlidersAndItsStylesAndFailsOnAMissingLabel) {
    LookStack stack;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleSunshine);
    PaneRef pane{new VXCoreStackPaneSunshine()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle)));
    // A reference into the pane, valid only as long as the pane lives.
    const auto& form = static_cast<VXCoreStackPaneSunshine*>(pane.get())->form();
    // Its own five, beside those of its masking and blending options.
    int options = 0;
    // Bound widgets inside the options area are counted here and taken off the pane's total, so
    // the check stays right when masking or blending gains a setting. A pane without such an area
    // counts none.
    if (QWidget* area = pane->optionsWidget())
        for (QWidget* w : area->findChildren<QWidget*>())
            if (pane->itemDescForWidget(w)) ++options;
    EXPECT_EQ(5, pane->itemDescCount() - options);
    // The order matters: each click applies its style over the previous one, and "Glow" comes
    // last, so its value is the one read after the loop.
    for (TessolToolButtonItem* b : {form.naturalButton, form.strongButton, form.glowButton}) {
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
        b->click();
        EXPECT_FALSE(b->isChecked()) << b->text().toStdString(); // never stays pressed
    }
    EXPECT_FLOAT_EQ(1.0f, bundle->stackItemAtIndex(0)->paramFloat("SunshineGlow")); // "Glow" applied

    PaneRef broken{new VXCoreStackPaneSunshine()};
    // Renamed before setup, because setup is what looks the label up by its object name. The
    // slider itself is still in place; the label alone is enough to make setup fail with 1016.
    static_cast<VXCoreStackPaneSunshine*>(broken.get())->form().glowSlider->label()->setObjectName("renamed");
    LogCapture log;
    EXPECT_EQ(1016, broken->setup(stack.info(stack.add(PCModel::kBundleSunshine))));
}

struct SunFlarePane : ::testing::Test {
    // As in the vignette's fixture, the pane is declared last and so goes first, before the hub
    // and the stock flares of its host.
    LookStack stack;
    LookFlareHost host;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleSunFlare);
    PaneRef pane{new VXCoreStackPaneSunFlare()};
    VXCoreStackPaneSunFlare* flare() const { return static_cast<VXCoreStackPaneSunFlare*>(pane.get()); }
    const VXCoreStackPaneSunFlare::Form& form() const { return flare()->form(); }
    VXCoreStackItem* item() const { return bundle->stackItemAtIndex(0); }
    // A sun flare bundle carries a sunshine item beside the flare. It is found by its class and
    // not by its position, while the flare is taken as the first item.
    VXCoreStackItem* sunshine() const {
        return bundle->stackItemWithClassID(QStringLiteral("VXCoreFilterSunshineDefaultNone"));
    }
    void SetUp() override {
        ASSERT_NE(nullptr, sunshine());
        // The names are stored before setup, so the pane opens on a known flare. "Sun Star 01" is
        // the second of its category, which lets the tests tell a flare that was kept from one
        // that was picked as the first.
        CFRef<CFStringRef> category = vxpanecf::string(QStringLiteral("Flares"));
        CFRef<CFStringRef> star = vxpanecf::string(QStringLiteral("Sun Star 01.png"));
        item()->setParamCFString("TexturizerCategoryName", category.get());
        item()->setParamCFString("TexturizerTextureName", star.get());
        ASSERT_EQ(0, pane->setup(stack.info(bundle, &host)));
    }
    // Writes an item's settings into a new dictionary. Two of them are compared by content, so a
    // test can show that an item was left alone without naming each setting.
    CFRef<CFMutableDictionaryRef> settingsOf(VXCoreStackItem* it) const {
        CFRef<CFMutableDictionaryRef> d = vxpanecf::newDict();
        it->createInfo(d.get());
        return d;
    }
};

TEST_F(SunFlarePane, ListsTheFlaresWithTheUsersAfterTheirHeading) {
    QStringList categories;
    for (int i = 0; i < form().categoryComboBox->count(); ++i)
        categories << form().categoryComboBox->itemText(i);
    // The heading is a row of the list like the others, so it has a position. Stock categories
    // must stand above it and the user's right below.
    const int heading = categories.indexOf(QStringLiteral("--- My Sun Flares ---"));
    ASSERT_GE(heading, 0) << categories.join(", ").toStdString();
    EXPECT_EQ(heading + 1, categories.indexOf(QStringLiteral("Mine")));
    EXPECT_LT(categories.indexOf(QStringLiteral("Flares")), heading);
    EXPECT_EQ(QStringLiteral("Flares"), form().categoryComboBox->currentText());
    EXPECT_EQ(QStringLiteral("Sun Star 01"), form().textureComboBox->currentText());
}

// A category that lists the shown flare keeps it, but takes the category
// and its user flag, so bundle and lists agree; one without it takes its
// first flare.
TEST_F(SunFlarePane, ACategoryChoiceAgreesWithTheLists) {
    struct Case {
        const char* category;
        const char* texture;
        bool user;
    };
    // The order is part of the test. From "Flares" with the star, "Mine" also lists a star, so the
    // name stays and the user flag turns on. "Bokeh" lists none, so its first flare is taken.
    // "Flares" does not list that one, so it ends on "Sun Flare 01" and not on the star it began
    // with.
    const Case cases[] = {{"Mine", "Sun Star 01.png", true},
                          {"Bokeh", "Bokeh 01.png", false},
                          {"Flares", "Sun Flare 01.png", false}};
    int entries = 0;
    for (const Case& c : cases) {
        // Rows are found by their data, which holds the stored category name, and not by the text
        // shown.
        const int at = form().categoryComboBox->findData(QString::fromLatin1(c.category));
        ASSERT_GE(at, 0) << c.category;
        form().categoryComboBox->setCurrentIndex(at);
        // Category, texture and user flag change together but make one entry, so one undo brings
        // back a matching set.
        EXPECT_EQ(++entries, stack.undo.count()) << c.category;
        EXPECT_EQ(QString::fromLatin1(c.category), item()->paramString("TexturizerCategoryName"));
        EXPECT_EQ(QString::fromLatin1(c.texture), item()->paramString("TexturizerTextureName")) << c.category;
        EXPECT_EQ(c.user, item()->paramBool("TexturizerUserTexture")) << c.category;
        // The list shows the name without ".png"; cutting four characters turns "Bokeh 01.png"
        // into "Bokeh 01".
        EXPECT_EQ(QString::fromLatin1(c.texture).chopped(4), form().textureComboBox->currentText());
    }
    // Takes back only the last choice, so the pane must be at the second case again, in both
    // lists.
    stack.undo.undo();
    pane->updateFromBundle();
    EXPECT_EQ(QStringLiteral("Bokeh"), form().categoryComboBox->currentText());
    EXPECT_EQ(QStringLiteral("Bokeh 01"), form().textureComboBox->currentText());
}

// Entries highlighted in an open list are a preview: closed without a
// choice, the list leaves the settings from before it opened and no entry.
TEST_F(SunFlarePane, AListClosedWithoutAChoiceRestoresTheSettings) {
    QComboBox* categories = form().categoryComboBox;
    const int bokeh = categories->findData(QStringLiteral("Bokeh"));
    ASSERT_GE(bokeh, 0);
    categories->showPopup();
    // The signal is sent by hand, as a mouse or key would cause it in the open list. The row is
    // not chosen by it: the current row stays where it was.
    emit categories->highlighted(bokeh);
    EXPECT_EQ(QStringLiteral("Bokeh 01.png"), item()->paramString("TexturizerTextureName")); // previewed
    categories->hidePopup();
    // Events are run before the checks, so work queued by the closing list is done by then.
    QApplication::processEvents();
    EXPECT_EQ(QStringLiteral("Flares"), item()->paramString("TexturizerCategoryName"));
    EXPECT_EQ(QStringLiteral("Sun Star 01.png"), item()->paramString("TexturizerTextureName"));
    EXPECT_EQ(QStringLiteral("Sun Star 01"), form().textureComboBox->currentText());
    EXPECT_EQ(0, stack.undo.count());
    // A choice after highlighting is kept, as one entry.
    categories->showPopup();
    emit categories->highlighted(bokeh);
    categories->hidePopup();
    // The choice arrives after the list has closed, so whatever closing puts back must not win
    // over it. The preview and the choice are the same flare and must still give one entry.
    categories->setCurrentIndex(bokeh);
    QApplication::processEvents();
    EXPECT_EQ(QStringLiteral("Bokeh 01.png"), item()->paramString("TexturizerTextureName"));
    EXPECT_EQ(1, stack.undo.count());
}

TEST(SunFlarePaneNew, ANewBundleShowsTheFirstFlareOfTheExtras) {
    LookStack stack;
    LookFlareHost host;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleSunFlare);
    PaneRef pane{new VXCoreStackPaneSunFlare()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle, &host)));
    const auto& form = static_cast<VXCoreStackPaneSunFlare*>(pane.get())->form();
    VXCoreStackItem* item = bundle->stackItemAtIndex(0);
    // Nothing was stored by the test here, unlike in the fixture, so bundle and lists have to
    // agree from setup alone. The names are compared with the rows' data, and getting there must
    // not leave an entry.
    EXPECT_FALSE(item->paramString("TexturizerTextureName").isEmpty());
    EXPECT_EQ(item->paramString("TexturizerCategoryName"), form.categoryComboBox->currentData().toString());
    EXPECT_EQ(item->paramString("TexturizerTextureName"), form.textureComboBox->currentData().toString());
    EXPECT_EQ(0, stack.undo.count());
}

TEST_F(SunFlarePane, ACentreDragIsOneEntryWithTheLastPoint) {
    form().centerButton->click();
    emit host.lookHub.centerPointChanging(0.3f, 0.3f);
    emit host.lookHub.centerPointChanging(0.8f, 0.25f);
    emit host.lookHub.centerPointChanged(0.9f, 0.9f); // the release: the last move placed it
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_EQ(std::vector<float>({0.8f, 0.25f}), item()->paramFloats("TexturizerCenter"));
    EXPECT_FALSE(form().centerButton->isChecked());
    EXPECT_FALSE(flare()->centeringSessionActive());
    // Ended by Escape before the release: the centre goes back, no entry.
    form().centerButton->click();
    // This drag starts from the centre set by the first one, so Escape has to lead back to 0.8 and
    // 0.25 and not to the default middle.
    emit host.lookHub.centerPointChanging(0.1f, 0.1f);
    emit host.lookHub.clearOneShotToolSession();
    EXPECT_EQ(std::vector<float>({0.8f, 0.25f}), item()->paramFloats("TexturizerCenter"));
    EXPECT_EQ(1, stack.undo.count());
}

// One point picked on the photo stores the centre in the frame the flare
// lies over: the photo's fractions with Fit to Canvas off, the canvas's with
// it on (here the photo, 32 x 24, at the middle of a 64 x 48 canvas).
TEST_F(SunFlarePane, OnePhotoPointStoresTheCentreOnTheCanvasWithFitToCanvas) {
    // The canvas begins 16 to the left of the photo and 12 above it, and is twice its size.
    stack.ctrlr->setCanvasRect(VXRectF{-16, -12, 64, 48});
    struct Case {
        bool fit;
        std::vector<float> centre;
    };
    // With the fit on, x is (0.25 * 32 + 16) / 64 = 0.375 and y is (0.5 * 24 + 12) / 48 = 0.5. The
    // middle of the photo is the middle of the canvas, so only x moves. These fractions are exact
    // in binary, so they can be compared without a tolerance.
    for (const Case& c : {Case{false, {0.25f, 0.5f}}, Case{true, {0.375f, 0.5f}}}) {
        SCOPED_TRACE(c.fit);
        // Set on the item without a refresh, so the pane has to read it from the bundle when the
        // point comes in.
        item()->setParamBool("TexturizerFitToCanvas", c.fit);
        form().centerButton->click();
        emit host.lookHub.centerPointChanging(0.25f, 0.5f);
        emit host.lookHub.centerPointChanged(0.25f, 0.5f);
        EXPECT_EQ(c.centre, item()->paramFloats("TexturizerCenter"));
    }
}

TEST_F(SunFlarePane, TurnsAndFlipsAreEntriesThatUndoAndRedoTakeBackAndForth) {
    for (int turn = 1; turn <= 4; ++turn) {
        form().transformButtons->rotateClockwiseButton()->click();
        // Four quarter turns give 1, 2, 3 and then 0 again.
        EXPECT_EQ(turn % 4, item()->paramInt("TexturizerRotation")) << turn; // never 4
    }
    // A converted rotation of -1 reads as three quarters: one more turn is 0.
    item()->setParamInt("TexturizerRotation", -1);
    form().transformButtons->rotateClockwiseButton()->click();
    EXPECT_EQ(0, item()->paramInt("TexturizerRotation"));
    item()->setParamInt("TexturizerRotation", 0);
    for (const char* key : {"TexturizerFlipHorizontal", "TexturizerFlipVertical"}) {
        const bool was = item()->paramBool(key);
        if (qstrcmp(key, "TexturizerFlipHorizontal") == 0)
            form().transformButtons->flipHorizontalButton()->click();
        else
            form().transformButtons->flipVerticalButton()->click();
        EXPECT_NE(was, item()->paramBool(key)) << key;
        stack.undo.undo();
        EXPECT_EQ(was, item()->paramBool(key)) << key;
        stack.undo.redo();
        EXPECT_NE(was, item()->paramBool(key)) << key;
    }
    // Four turns, the one from -1 and the two flips. Values set directly on the item are not
    // recorded, and an undo followed by a redo leaves the count as it was.
    EXPECT_EQ(7, stack.undo.count());
}

TEST_F(SunFlarePane, TheSunshineSlidersChangeOnlyTheSunshine) {
    // Taken once before the first slider and compared after each, so a change to the flare by an
    // earlier slider would still be noticed later.
    const CFRef<CFMutableDictionaryRef> flareBefore = settingsOf(item());
    EXPECT_FLOAT_EQ(0.0f, sunshine()->paramFloat("SunshineAmount")); // none until asked for
    int entries = 0;
    for (TessolHSliderEditWidgetBase* s : std::initializer_list<TessolHSliderEditWidgetBase*>{
             form().amountSlider, form().warmthSlider, form().saturation2Slider, form().fadeSlider}) {
        const CFRef<CFMutableDictionaryRef> sunBefore = settingsOf(sunshine());
        // Ends close to the maximum wherever the slider started, and stays inside the range at
        // both ends.
        lookSlide(s, {s->minimum() + 10, s->maximum() - 10});
        EXPECT_EQ(++entries, stack.undo.count()) << s->objectName().toStdString();
        EXPECT_FALSE(CFEqual(sunBefore.get(), settingsOf(sunshine()).get())) << s->objectName().toStdString();
        EXPECT_TRUE(CFEqual(flareBefore.get(), settingsOf(item()).get())) << s->objectName().toStdString();
    }
}

TEST_F(SunFlarePane, FitToCanvasByHandEndsTheAutomaticFit) {
    // The flare bundle is a kind of texturizer bundle, and the automatic fit is kept there, not in
    // the pane.
    auto* texturizer = dynamic_cast<VXCoreStackBundleTexturizer*>(bundle);
    ASSERT_NE(nullptr, texturizer);
    ASSERT_TRUE(texturizer->autoFitToCanvas());
    form().cbFitToCanvas->click();
    EXPECT_EQ(1, stack.undo.count());
    EXPECT_FALSE(texturizer->autoFitToCanvas());
}

// The stock weather pictures and a texture of another category.
class LookWeatherAssets : public KMFAssetMgr {
protected:
    void loadCollection(KMFAssetKind kind, KMFAssetCollection* c) override {
        if (kind != KMFAssetKind::kTextures) return;
        c->addAsset(QStringLiteral("Weather"), QStringLiteral("Weather Rain Left"),
                    VXQtPath(QStringLiteral("/x/Weather/Weather Rain Left.png")), false);
        c->addAsset(QStringLiteral("Weather"), QStringLiteral("Weather Snow"),
                    VXQtPath(QStringLiteral("/x/Weather/Weather Snow.png")), false);
        // A texture outside the "Weather" category; the pane must leave it out of its list.
        c->addAsset(QStringLiteral("Paper"), QStringLiteral("Paper Cream"),
                    VXQtPath(QStringLiteral("/x/Paper/Paper Cream.png")), false);
    }
};

class LookWeatherHost : public FakeModuleCtrlr {
public:
    LookWeatherAssets assets;
    KMFAssetMgr* assetMgr() override { return &assets; }
};

struct WeatherPane : ::testing::Test {
    LookStack stack;
    LookWeatherHost host;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleWeather);
    PaneRef pane{new VXCoreStackPaneWeather()};
    const VXCoreStackPaneWeather::Form& form() const {
        return static_cast<VXCoreStackPaneWeather*>(pane.get())->form();
    }
    VXCoreStackItem* item() const { return bundle->stackItemAtIndex(0); }
    // The fog's angle, distance and transition are read through this type. SetUp checks that the
    // cast works, so the tests can use it directly.
    VXCoreStackBundleWeather* weather() const { return dynamic_cast<VXCoreStackBundleWeather*>(bundle); }
    void SetUp() override {
        ASSERT_NE(nullptr, weather());
        ASSERT_EQ(0, pane->setup(stack.info(bundle, &host)));
    }
    // "Custom" is not a fixed row: it is there only while the fog matches none of the presets.
    bool hasCustom() const { return form().positionComboBox->findText(QStringLiteral("Custom")) >= 0; }
};

TEST_F(WeatherPane, ListsTheWeatherPicturesWithoutTheirPrefix) {
    QStringList texts;
    for (int i = 0; i < form().textureComboBox->count(); ++i)
        texts << form().textureComboBox->itemText(i);
    // "Weather Rain Left" loses the word that each picture of the category begins with, and "Paper
    // Cream" is missing because it belongs to another category.
    EXPECT_EQ(QStringList({"Rain Left", "Snow"}), texts);
    // The stored default names the picture without its suffix.
    EXPECT_EQ(QStringLiteral("Rain Left"), form().textureComboBox->currentText());
    // A name no picture carries selects nothing and is kept as it is.
    CFRef<CFStringRef> odd = vxpanecf::string(QStringLiteral("../../etc/passwd"));
    item()->setParamCFString("WeatherTextureName", odd.get());
    pane->updateFromBundle();
    // A current index of -1 is how a combo box says that nothing is selected. The count of 2 shows
    // that no row was added for the unknown name.
    EXPECT_EQ(-1, form().textureComboBox->currentIndex());
    EXPECT_EQ(2, form().textureComboBox->count());
    EXPECT_EQ(QStringLiteral("../../etc/passwd"), item()->paramString("WeatherTextureName"));
}

TEST_F(WeatherPane, TurnsAndFlipsAreEntriesThatUndoAndRedoTakeBackAndForth) {
    for (int turn = 1; turn <= 4; ++turn) {
        form().transformButtons->rotateClockwiseButton()->click();
        EXPECT_EQ(turn % 4, item()->paramInt("WeatherRotation")) << turn;
    }
    EXPECT_EQ(4, stack.undo.count());
    // The fourth turn went from 3 to 0, so taking it back must give 3 and not -1.
    stack.undo.undo();
    EXPECT_EQ(3, item()->paramInt("WeatherRotation"));
    stack.undo.redo();
    EXPECT_EQ(0, item()->paramInt("WeatherRotation"));
    const bool was = item()->paramBool("WeatherFlipHorizontal");
    form().transformButtons->flipHorizontalButton()->click();
    EXPECT_NE(was, item()->paramBool("WeatherFlipHorizontal"));
    form().transformButtons->flipHorizontalButton()->click();
    EXPECT_EQ(was, item()->paramBool("WeatherFlipHorizontal"));
    // Two flips cancel each other in the setting but are both recorded: four turns and two flips
    // make six.
    EXPECT_EQ(6, stack.undo.count());
}

TEST_F(WeatherPane, APresetPlacesTheFogInOneEntryAndAHandMoveShowsCustom) {
    const int at = form().positionComboBox->findText(QStringLiteral("Left Half Slow"));
    ASSERT_GE(at, 0);
    // The expected values come from the row's own data, so the test does not repeat the numbers of
    // the preset.
    const VXCoreStackPanePositionData::PositionData want =
        VXCoreStackPanePositionData::positionDataAt(form().positionComboBox, at);
    form().positionComboBox->setCurrentIndex(at);
    ASSERT_EQ(1, stack.undo.count());
    // One choice in the list writes all three fog values, and they share a single entry.
    EXPECT_EQ(want.angle, weather()->fogRotation());
    EXPECT_FLOAT_EQ(want.distance, weather()->fogDistance());
    EXPECT_FLOAT_EQ(want.transition, weather()->fogTransition());
    EXPECT_FALSE(hasCustom());
    // Both steps are worked out before the drag begins, so they lie 5 and 10 beyond the preset's
    // distance. The fog then matches no preset and the list has to say so.
    lookSlide(form().distanceSlider,
              {form().distanceSlider->value() + 5, form().distanceSlider->value() + 10});
    EXPECT_EQ(2, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Custom"), form().positionComboBox->currentText());
    stack.undo.undo();
    pane->updateFromBundle(); // as the edit module does after an undo
    EXPECT_EQ(QStringLiteral("Left Half Slow"), form().positionComboBox->currentText());
    EXPECT_FALSE(hasCustom());
}

// Browsing the fog positions previews each; the list closed without a
// choice puts the fog back as it was, with no entry.
TEST_F(WeatherPane, AFogListClosedWithoutAChoiceRestoresTheFog) {
    // The fog, and the text shown, as they were before the list opened. Three presets are
    // previewed in a row, so closing must go back to this state and not just to the preset before
    // the last.
    const int rotation = weather()->fogRotation();
    const float distance = weather()->fogDistance(), transition = weather()->fogTransition();
    const QString shown = form().positionComboBox->currentText();
    TessolComboBox* list = form().positionComboBox;
    list->showPopup();
    for (const char* name : {"Left Half Slow", "Bottom Third Fast", "Top Two Thirds Slow"}) {
        const int at = list->findText(QString::fromLatin1(name));
        ASSERT_GE(at, 0) << name;
        emit list->highlighted(at);
        const VXCoreStackPanePositionData::PositionData p =
            VXCoreStackPanePositionData::positionDataAt(list, at);
        EXPECT_EQ(p.angle, weather()->fogRotation()) << name;
        EXPECT_FLOAT_EQ(p.distance, weather()->fogDistance()) << name;
    }
    // No events are run after this: the old fog must be back as soon as the list is closed.
    list->hidePopup();
    EXPECT_EQ(rotation, weather()->fogRotation());
    EXPECT_FLOAT_EQ(distance, weather()->fogDistance());
    EXPECT_FLOAT_EQ(transition, weather()->fogTransition());
    EXPECT_EQ(shown, list->currentText());
    EXPECT_EQ(0, stack.undo.count());
}

// Textures whose Extras Manager answers: the page asked for is kept, and
// closing it may change the extras (the shown texture removed).
class LookTextureAssets : public KMFAssetMgr {
public:
    // -1 stands for no page asked for yet, so the test can tell that the manager was really
    // opened.
    int page = -1;
    bool change = false;
    bool removed = false;
    // Answers at once and sends its signal before returning, so after a click on Import the whole
    // visit is over. It sends one signal or the other, so the pane must uncheck Import on either
    // of them.
    void runAssetDialog(QWidget*, int request) override {
        page = request;
        if (!change) {
            emit assetsDlgClosed();
            return;
        }
        // Set before the signal, because a pane that loads the list again in answer to it must
        // already find the texture gone.
        removed = true;
        emit assetsChanged();
    }

protected:
    void loadCollection(KMFAssetKind kind, KMFAssetCollection* c) override {
        if (kind != KMFAssetKind::kTextures) return;
        // "Paper Cream" is the only texture of its category here, so without it "Grunge" is the
        // first category that has one.
        if (!removed)
            c->addAsset(QStringLiteral("Paper"), QStringLiteral("Paper Cream"),
                        VXQtPath(QStringLiteral("/x/Paper/Paper Cream.png")), false);
        c->addAsset(QStringLiteral("Grunge"), QStringLiteral("Grunge Scratches"),
                    VXQtPath(QStringLiteral("/x/Grunge/Grunge Scratches.png")), false);
    }
};

class LookTextureHost : public FakeModuleCtrlr {
public:
    LookTextureAssets assets;
    KMFAssetMgr* assetMgr() override { return &assets; }
};

TEST(TexturesPaneExtras, ImportAsksForTheTexturesPageAndChangedExtrasTakeTheFirstTexture) {
    LookStack stack;
    LookTextureHost host;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleTextures);
    VXCoreStackItem* item = bundle->stackItemAtIndex(0);
    CFRef<CFStringRef> paper = vxpanecf::string(QStringLiteral("Paper"));
    CFRef<CFStringRef> cream = vxpanecf::string(QStringLiteral("Paper Cream.png"));
    // Stored before setup, so the pane opens on the very texture that is removed later.
    item->setParamCFString("TexturizerCategoryName", paper.get());
    item->setParamCFString("TexturizerTextureName", cream.get());
    PaneRef pane{new VXCoreStackPaneTextures()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle, &host)));
    const auto& form = static_cast<VXCoreStackPaneTextures*>(pane.get())->form();
    // Closed without changes: only Import unchecks.
    form.btnImport->click();
    EXPECT_EQ(VXCoreStackPaneTextures::kTexturesPage, host.assets.page);
    EXPECT_FALSE(form.btnImport->isChecked());
    EXPECT_EQ(0, stack.undo.count());
    // The shown texture removed: the first category with a texture, one entry.
    host.assets.change = true;
    form.btnImport->click();
    EXPECT_FALSE(form.btnImport->isChecked());
    // The new category and the new name make one entry; a single undo brings the old texture's
    // name back even though the extras no longer list it.
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Grunge"), item->paramString("TexturizerCategoryName"));
    EXPECT_EQ(QStringLiteral("Grunge Scratches.png"), item->paramString("TexturizerTextureName"));
    EXPECT_EQ(QStringLiteral("Grunge Scratches"), form.textureComboBox->currentText());
    stack.undo.undo();
    EXPECT_EQ(QStringLiteral("Paper Cream.png"), item->paramString("TexturizerTextureName"));
}

// Changed extras reaching a pane whose module has no Extras Manager (a
// host without one, or no host at all): nothing changes and nothing is
// recorded.
TEST(TexturesPaneExtras, ChangedExtrasWithoutAManagerChangeNothing) {
    // Two ways to be without a manager, each with its own stack, so the second run starts with an
    // empty undo stack.
    for (const bool withHost : {true, false}) {
        SCOPED_TRACE(withHost ? "a host without a manager" : "no host");
        LookStack stack;
        FakeModuleCtrlr bare;
        VXCoreStackBundle* bundle = stack.add(PCModel::kBundleTextures);
        VXCoreStackItem* item = bundle->stackItemAtIndex(0);
        CFRef<CFStringRef> paper = vxpanecf::string(QStringLiteral("Paper"));
        CFRef<CFStringRef> cream = vxpanecf::string(QStringLiteral("Paper Cream.png"));
        item->setParamCFString("TexturizerCategoryName", paper.get());
        item->setParamCFString("TexturizerTextureName", cream.get());
        PaneRef pane{new VXCoreStackPaneTextures()};
        pane->setup(stack.info(bundle, withHost ? &bare : nullptr));
        auto* textures = static_cast<VXCoreStackPaneTextures*>(pane.get());
        {
            LogCapture log; // the missing manager told once, nothing read
            // Called directly, as no manager is there to send the signal.
            textures->textureAssetsChanged();
            EXPECT_EQ(1, log.count("1026")) << log.entries().size();
        }
        textures->textureAssetsDlgClosed();
        // With no list to read, the stored texture cannot be judged as missing, so it must stay
        // and not be replaced by a first one.
        EXPECT_EQ(0, stack.undo.count());
        EXPECT_EQ(QStringLiteral("Paper"), item->paramString("TexturizerCategoryName"));
        EXPECT_EQ(QStringLiteral("Paper Cream.png"), item->paramString("TexturizerTextureName"));
        EXPECT_FALSE(textures->form().btnImport->isChecked());
    }
}

// A new texture names the stock paper without its file's suffix (the
// filter finds it so): the list shows it chosen, and nothing is written.
TEST(TexturesPane, ANewTextureShowsItsStockPaperChosen) {
    LookStack stack;
    LookTextureHost host;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleTextures);
    VXCoreStackItem* item = bundle->stackItemAtIndex(0);
    // The test stands on this default: a name without ".png", while a chosen texture is stored
    // with it, as the tests above show.
    ASSERT_EQ(QStringLiteral("Paper Cream"), item->paramString("TexturizerTextureName"));
    PaneRef pane{new VXCoreStackPaneTextures()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle, &host)));
    const auto& form = static_cast<VXCoreStackPaneTextures*>(pane.get())->form();
    EXPECT_EQ(QStringLiteral("Paper"), form.categoryComboBox->currentText());
    EXPECT_EQ(QStringLiteral("Paper Cream"), form.textureComboBox->currentText());
    // The list has matched the name without its suffix, and setup must not write the longer form
    // back, which would change the settings of a bundle that was only looked at.
    EXPECT_EQ(QStringLiteral("Paper Cream"), item->paramString("TexturizerTextureName"));
    EXPECT_EQ(0, stack.undo.count());
}

// The five blend modes, each chosen from the list, write 0 to 4, one entry
// each; undo gives the previous mode back.
TEST(TexturesPane, TheModeListWritesItsFiveModes) {
    LookStack stack;
    LookTextureHost host;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleTextures);
    VXCoreStackItem* item = bundle->stackItemAtIndex(0);
    PaneRef pane{new VXCoreStackPaneTextures()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle, &host)));
    QComboBox* modes = static_cast<VXCoreStackPaneTextures*>(pane.get())->form().modeComboBox;
    ASSERT_EQ(5, modes->count());
    const int start = item->paramInt("TexturizerMode");
    // Visits each mode once and out of order, so a handler that merely counted up would fail.
    // Neighbours differ, so only the first can already be the current one.
    const int order[] = {4, 0, 3, 1, 2};
    int entries = 0;
    for (const int mode : order) {
        // Setting a combo box to its current row sends no signal and gives no entry, so that mode
        // is left out of the count as well.
        if (mode == modes->currentIndex()) continue;
        modes->setCurrentIndex(mode);
        ++entries;
        EXPECT_EQ(mode, item->paramInt("TexturizerMode"));
        ASSERT_EQ(entries, stack.undo.count());
    }
    stack.undo.undo();
    pane->updateFromBundle();
    // The last choice was 2, so one undo leads to the choice before it, order[3] = 1, in the
    // bundle and, after the refresh, in the list.
    EXPECT_EQ(order[3], item->paramInt("TexturizerMode"));
    EXPECT_EQ(order[3], modes->currentIndex());
    // Goes back through the remaining entries, three or four depending on whether the first mode
    // was skipped, to the mode the bundle began with.
    while (stack.undo.canUndo())
        stack.undo.undo();
    EXPECT_EQ(start, item->paramInt("TexturizerMode"));
}

#include "test_lookpanes.moc"
