// The photo-filter and textures panes on a real edit stack: they show what a
// bundle holds (also one made from a converted preset), the photo filter
// shows only the sections of its type, and the pane's own controls (the
// colours and their swap, the texture category, turns and flips) are one
// undo entry each that undo takes back.

#include <QApplication>

#include <cmath>
#include <vector>

#include "panes_test_util.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolTransformButtons.h"
#include "vxcorestackpanephotofilter.h"
#include "vxcorestackpanetextures.h"
#include "vxpanecf.h"

using namespace panestest;

namespace {

// Test bed shared by the tests below: a real stack controller with a small photo loaded and
// configured, plus an undo stack of its own. A test adds a bundle with add(), writes parameters on
// its item, then binds a pane with info(). The bind info points into this object, so declare the
// stack before the pane; locals are destroyed in reverse order and the pane then goes first.
struct EffectsStack {
    // Held as a raw pointer and given up through Release() in the destructor, not with delete.
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    KMFUndoStack undo;
    EffectsStack() {
        // EXPECT and not ASSERT here and below: a fatal gtest assertion returns from the function,
        // which a constructor does not allow.
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 16, 12}, 8, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        EXPECT_EQ(0, ctrlr->configure());
    }
    ~EffectsStack() { ctrlr->Release(); }
    // The insert goes straight to the controller and is not given the undo stack, so a test can
    // count entries from zero after it. ASSERT cannot be used in a function that returns a value,
    // so a failed insert is only recorded here and the test goes on.
    VXCoreStackBundle* add(const char* classID) {
        VXCoreStackBundle* made = nullptr;
        EXPECT_EQ(0, ctrlr->insertBundle(PCModel::kGroupEffects, classID, -1, &made));
        return made;
    }
    // Leaving out the host gives a pane without an asset manager, which the Textures pane must
    // cope with. The bundle, controller and undo stack are handed over as plain pointers.
    VXCoreStackPaneBindInfo info(VXCoreStackBundle* bundle, IVXModuleCtrlr* host = nullptr) {
        VXCoreStackPaneBindInfo i;
        i.bundle = bundle;
        i.stackCtrlr = ctrlr;
        i.undoStack = &undo;
        i.host = host;
        return i;
    }
};

// Brings a colour into the 0 to 1 floats the bundle stores: QColor(200, 40, 40) becomes about
// (0.784, 0.157, 0.157).
VXVec3F vec(const QColor& c) {
    return VXVec3F{float(c.redF()), float(c.greenF()), float(c.blueF())};
}

// The tolerance is smaller than one 8-bit step (1/255 is about 0.0039), so float rounding passes
// while colours one step apart in a channel still count as different.
bool same(const VXVec3F& a, const VXVec3F& b) {
    return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f && std::abs(a.z - b.z) < 1e-3f;
}

// Two product categories and one of the user's.
class TextureAssets : public KMFAssetMgr {
protected:
    // Gives the same entries whatever kind is asked for. The last argument is what the tests later
    // expect in TexturizerUserTexture. The lists show the second argument, while the bundle stores
    // the file name with its extension, such as "Paper Grey.jpg".
    void loadCollection(KMFAssetKind, KMFAssetCollection* c) override {
        c->addAsset(QStringLiteral("Paper"), QStringLiteral("Paper Cream"),
                    VXQtPath(QStringLiteral("/x/Paper/Paper Cream.jpg")), false);
        // This name appears again under "Mine", with the user flag set. The pair lets a test
        // change the category while the texture name stays.
        c->addAsset(QStringLiteral("Paper"), QStringLiteral("Paper Grey"),
                    VXQtPath(QStringLiteral("/x/Paper/Paper Grey.jpg")), false);
        c->addAsset(QStringLiteral("Grunge"), QStringLiteral("Grunge 01"),
                    VXQtPath(QStringLiteral("/x/Grunge/Grunge 01.jpg")), false);
        c->addAsset(QStringLiteral("Canvas"), QStringLiteral("Canvas 02"),
                    VXQtPath(QStringLiteral("/u/Canvas/Canvas 02.jpg")), true);
        // The user's own copy of a stock texture, under the same name.
        c->addAsset(QStringLiteral("Mine"), QStringLiteral("Paper Grey"),
                    VXQtPath(QStringLiteral("/u/Mine/Paper Grey.jpg")), true);
    }
};

// Host whose asset manager is the fixed list above. It owns that list, so it has to be declared
// before a pane bound to it and outlive it.
class AssetHost : public FakeModuleCtrlr {
public:
    TextureAssets assets;
    KMFAssetMgr* assetMgr() override { return &assets; }
};

} // namespace

// The parameters are written on the item before setup(), so what the widgets show can only have
// come from reading the bundle.
TEST(PhotoFilterPane, ShowsTheSectionsOfItsTypeAndTheStoredValues) {
    struct Case {
        int type;
        const char* text;
        bool color2, position, center;
        const char* colorLabel;
    };
    // The type is a stored value, not a row of the combo box: Center is stored as 4 but sits at
    // row 3, as the next test relies on.
    const Case cases[] = {
        {0, "Solid", false, false, false, "Color:"},
        {1, "Graduated", false, true, false, "Color:"},
        {2, "Bi-Color", true, true, false, "Color 1:"},
        {4, "Center", false, false, true, "Color:"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, as the same checks run once per type on a fresh
        // stack.
        SCOPED_TRACE(c.text);
        EffectsStack stack;
        VXCoreStackBundle* bundle = stack.add(PCModel::kBundlePhotoFilter);
        VXCoreStackItem* item = bundle->stackItemWithClassID(QStringLiteral("VXCoreFilterPhoto"));
        ASSERT_NE(nullptr, item);
        item->setParamInt("PhotoGradientType", c.type);
        item->setParamInt("PhotoRotationAngle", 45);
        item->setParamVXVec3F("PhotoColor1", VXVec3F{1.0f, 0.0f, 0.0f});
        PaneRef pane{new VXCoreStackPanePhotoFilter()};
        ASSERT_EQ(0, pane->setup(stack.info(bundle)));
        const auto& f = static_cast<VXCoreStackPanePhotoFilter*>(pane.get())->form();
        EXPECT_EQ(QString::fromLatin1(c.text), f.filterTypeComboBox->currentText());
        // isVisibleTo() tells whether the widget would show if the pane did. Plain isVisible() is
        // false for children of a pane that is not on screen, so it could not tell the sections
        // apart.
        EXPECT_EQ(c.color2, f.color2Widgets->isVisibleTo(pane.get()));
        EXPECT_EQ(c.position, f.positionWidget->isVisibleTo(pane.get()));
        EXPECT_EQ(c.center, f.centerPosWidget->isVisibleTo(pane.get()));
        // The swap button needs two colours, so it follows the second colour's flag.
        EXPECT_EQ(c.color2, f.swapColorsButton->isVisibleTo(pane.get()));
        EXPECT_EQ(QString::fromLatin1(c.colorLabel), f.color1Label->text());
        EXPECT_TRUE(f.saturationWidgets->isVisibleTo(pane.get()));
        // Checked for each type, also for Solid and Center, where the position section is hidden:
        // the stored angle must reach the slider all the same.
        EXPECT_EQ(45, f.rotationSlider->value());
        EXPECT_EQ(QColor(255, 0, 0), f.color1Button->color());
        // Pure red has hue 0.
        EXPECT_EQ(0, f.hue1Slider->value());
    }
}

// Runs one pane through a chain of edits on one undo stack, so each expected count builds on the
// steps before it.
TEST(PhotoFilterPane, TypeChoiceSwapAndHueAreOneEntryEach) {
    EffectsStack stack;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundlePhotoFilter);
    VXCoreStackItem* item = bundle->stackItemWithClassID(QStringLiteral("VXCoreFilterPhoto"));
    const VXVec3F first{1.0f, 0.0f, 0.0f}, second{0.0f, 0.0f, 1.0f};
    item->setParamVXVec3F("PhotoColor1", first);
    item->setParamVXVec3F("PhotoColor2", second);
    PaneRef pane{new VXCoreStackPanePhotoFilter()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle)));
    const auto& f = static_cast<VXCoreStackPanePhotoFilter*>(pane.get())->form();

    f.filterTypeComboBox->setCurrentIndex(2);
    // Exactly one also shows that setup() pushed nothing while it filled the widgets.
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_EQ(2, item->paramInt("PhotoGradientType"));
    EXPECT_TRUE(f.color2Widgets->isVisibleTo(pane.get()));
    // Row 3 must be stored as type 4; writing the row number itself would fail here.
    f.filterTypeComboBox->setCurrentIndex(3);
    EXPECT_EQ(4, item->paramInt("PhotoGradientType"));
    EXPECT_TRUE(f.centerPosWidget->isVisibleTo(pane.get()));
    EXPECT_FALSE(f.color2Widgets->isVisibleTo(pane.get()));

    f.swapColorsButton->click();
    // Two type choices and the swap make three. Both colours change in the swap, yet they share
    // one entry.
    ASSERT_EQ(3, stack.undo.count());
    EXPECT_TRUE(same(second, item->paramVXVec3F("PhotoColor1")));
    EXPECT_TRUE(same(first, item->paramVXVec3F("PhotoColor2")));
    EXPECT_EQ(QColor(0, 0, 255), f.color1Button->color());
    // The hue sliders follow their swapped colours: blue is hue 240, red is hue 0.
    EXPECT_EQ(240, f.hue1Slider->value());
    EXPECT_EQ(0, f.hue2Slider->value());

    // A hue drag turns only the first colour's hue, one entry at its end.
    emit f.hue1Slider->valueChanging(60);
    // Values during the drag may change the bundle but must not push; only the valueChanged that
    // ends the drag does, taking the count from 3 to 4.
    emit f.hue1Slider->valueChanging(120);
    emit f.hue1Slider->valueChanged(120);
    ASSERT_EQ(4, stack.undo.count());
    // The first colour was pure blue, with full saturation and value. Turning only its hue to 120
    // keeps both at 255 and gives pure green.
    EXPECT_TRUE(same(vec(QColor::fromHsv(120, 255, 255)), item->paramVXVec3F("PhotoColor1")));
    EXPECT_TRUE(same(first, item->paramVXVec3F("PhotoColor2")));

    // Takes back the hue drag, then the swap, which leaves the two type choices applied and the
    // colours red and blue as at the start.
    stack.undo.undo();
    stack.undo.undo();
    pane->updateFromBundle(); // as the edit module does after an undo
    EXPECT_TRUE(same(first, item->paramVXVec3F("PhotoColor1")));
    EXPECT_TRUE(same(second, item->paramVXVec3F("PhotoColor2")));
    EXPECT_EQ(QColor(255, 0, 0), f.color1Button->color());
}

// Follows the category list from the stored names, through a choice and its undo, to choices that
// depend on which texture was shown before.
TEST(TexturesPane, ListsTheExtrasAndACategoryChoiceTakesItsFirstTextureInOneEntry) {
    EffectsStack stack;
    AssetHost host;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleTextures);
    VXCoreStackItem* item = bundle->stackItemWithClassID(QStringLiteral("VXCoreFilterTexturizer"));
    ASSERT_NE(nullptr, item);
    CFRef<CFStringRef> paper = vxpanecf::string(QStringLiteral("Paper"));
    CFRef<CFStringRef> grey = vxpanecf::string(QStringLiteral("Paper Grey.jpg"));
    item->setParamCFString("TexturizerCategoryName", paper.get());
    item->setParamCFString("TexturizerTextureName", grey.get());
    item->setParamInt("TexturizerMode", 3);
    item->setParamBool("TexturizerTextureInvert", true);
    PaneRef pane{new VXCoreStackPaneTextures()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle, &host)));
    const auto& f = static_cast<VXCoreStackPaneTextures*>(pane.get())->form();
    EXPECT_EQ(QStringLiteral("Paper"), f.categoryComboBox->currentText());
    // The stored "Paper Grey.jpg" has to be matched to the entry shown without its extension.
    EXPECT_EQ(QStringLiteral("Paper Grey"), f.textureComboBox->currentText());
    // Only the textures of the chosen category are listed: Paper has two of the five.
    EXPECT_EQ(2, f.textureComboBox->count());
    EXPECT_EQ(QStringLiteral("Darker"), f.modeComboBox->currentText());
    EXPECT_TRUE(f.cbInvert->isChecked());

    // The user's category: its first texture and the user flag, one entry.
    const int canvas = f.categoryComboBox->findData(QStringLiteral("Canvas"));
    // findData() gives -1 when nothing matches, and setting that index would clear the selection
    // instead of choosing a category.
    ASSERT_GE(canvas, 0);
    f.categoryComboBox->setCurrentIndex(canvas);
    // Category, texture and user flag change together. Three separate entries would let one undo
    // leave a category paired with another category's texture.
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_EQ(QStringLiteral("Canvas"), item->paramString("TexturizerCategoryName"));
    EXPECT_EQ(QStringLiteral("Canvas 02.jpg"), item->paramString("TexturizerTextureName"));
    EXPECT_TRUE(item->paramBool("TexturizerUserTexture"));
    EXPECT_EQ(QStringLiteral("Canvas 02"), f.textureComboBox->currentText());
    // This single undo must bring back all three values, which the checks below read from the item
    // and the list.
    stack.undo.undo();
    pane->updateFromBundle(); // as the edit module does after an undo
    EXPECT_EQ(QStringLiteral("Paper Grey.jpg"), item->paramString("TexturizerTextureName"));
    EXPECT_FALSE(item->paramBool("TexturizerUserTexture"));
    EXPECT_EQ(QStringLiteral("Paper Grey"), f.textureComboBox->currentText());

    // A category that lists the shown texture's name keeps the texture but
    // takes the category and its user flag in one entry, so the bundle
    // renders what the lists show; one without it takes its first.
    struct Case {
        const char* category;
        const char* texture;
        bool user;
    };
    // The order matters, as each case starts from the one before. From Paper's "Paper Grey", Mine
    // has that name and keeps it with the flag set; Paper keeps it and clears the flag; Grunge
    // lacks it and takes "Grunge 01".
    const Case cases[] = {{"Mine", "Paper Grey.jpg", true},
                          {"Paper", "Paper Grey.jpg", false},
                          {"Grunge", "Grunge 01.jpg", false}};
    // The index is followed, not the count: after the undo above the index is 0 while the undone
    // entry is still counted. The next push replaces that entry, so the count would read 1 both
    // before and after it.
    int entries = stack.undo.index();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        const int at = f.categoryComboBox->findData(QString::fromLatin1(c.category));
        ASSERT_GE(at, 0);
        f.categoryComboBox->setCurrentIndex(at);
        ASSERT_EQ(++entries, stack.undo.index());
        EXPECT_EQ(QString::fromLatin1(c.category), item->paramString("TexturizerCategoryName"));
        EXPECT_EQ(QString::fromLatin1(c.texture), item->paramString("TexturizerTextureName"));
        EXPECT_EQ(c.user, item->paramBool("TexturizerUserTexture"));
        // Cuts off ".jpg", so "Grunge 01.jpg" is compared as "Grunge 01".
        EXPECT_EQ(QString::fromLatin1(c.texture).chopped(4), f.textureComboBox->currentText());
    }
}

// Two panes are bound to the same bundle here, one without a host and one with the asset list;
// neither may rewrite a texture name it cannot find.
TEST(TexturesPane, TurnsAndFlipsAreEntriesAndUnknownNamesSelectNothing) {
    EffectsStack stack;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleTextures);
    VXCoreStackItem* item = bundle->stackItemWithClassID(QStringLiteral("VXCoreFilterTexturizer"));
    CFRef<CFStringRef> gone = vxpanecf::string(QStringLiteral("Gone.jpg"));
    item->setParamCFString("TexturizerTextureName", gone.get());
    PaneRef pane{new VXCoreStackPaneTextures()}; // no extras at hand
    ASSERT_EQ(0, pane->setup(stack.info(bundle)));
    const auto& f = static_cast<VXCoreStackPaneTextures*>(pane.get())->form();
    EXPECT_EQ(-1, f.textureComboBox->currentIndex());
    // Showing no selection must not write an empty name back into the bundle.
    EXPECT_EQ(QStringLiteral("Gone.jpg"), item->paramString("TexturizerTextureName"));
    // With the extras at hand, a document's name that no texture carries
    // (a path, here) selects none of them and stays as it is.
    AssetHost host;
    CFRef<CFStringRef> paper = vxpanecf::string(QStringLiteral("Paper"));
    CFRef<CFStringRef> odd = vxpanecf::string(QStringLiteral("../../etc/passwd"));
    item->setParamCFString("TexturizerCategoryName", paper.get());
    item->setParamCFString("TexturizerTextureName", odd.get());
    PaneRef listed{new VXCoreStackPaneTextures()};
    ASSERT_EQ(0, listed->setup(stack.info(bundle, &host)));
    const auto& g = static_cast<VXCoreStackPaneTextures*>(listed.get())->form();
    EXPECT_EQ(QStringLiteral("Paper"), g.categoryComboBox->currentText());
    // The category is still found and its textures listed; only the texture selection stays empty.
    EXPECT_EQ(2, g.textureComboBox->count());
    EXPECT_EQ(-1, g.textureComboBox->currentIndex());
    EXPECT_EQ(QStringLiteral("../../etc/passwd"), item->paramString("TexturizerTextureName"));
    // Neither setup() has pushed an entry, so the count below starts at zero.
    EXPECT_EQ(0, stack.undo.count());
    // The rotation goes 1, 2, 3 and then wraps to 0, so the fourth turn stores 0 and not 4. Each
    // click is an entry of its own, the wrapping one included.
    for (int turn = 1; turn <= 4; ++turn) {
        f.transformButtons->rotateClockwiseButton()->click();
        EXPECT_EQ(turn % 4, item->paramInt("TexturizerRotation"));
    }
    // Read first, so that the check holds whichever way the flip is set by default.
    const bool flipped = item->paramBool("TexturizerFlipHorizontal");
    f.transformButtons->flipHorizontalButton()->click();
    EXPECT_NE(flipped, item->paramBool("TexturizerFlipHorizontal"));
    // Four turns and one flip.
    EXPECT_EQ(5, stack.undo.count());
    stack.undo.undo();
    EXPECT_EQ(flipped, item->paramBool("TexturizerFlipHorizontal"));
}

// The test plays the photo's part by emitting the host hub's signals. A click on the dropper opens
// a session; the hub then sends live colours, and either a final colour or the end of the session
// closes it.
TEST(TexturesPane, TheColorizeDropperPicksFromThePhotoDuringItsSessionOnly) {
    EffectsStack stack;
    AssetHost host;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleTextures);
    VXCoreStackItem* item = bundle->stackItemWithClassID(QStringLiteral("VXCoreFilterTexturizer"));
    ASSERT_NE(nullptr, item);
    // Set before setup(), because the dropper is enabled only while colorize is on.
    item->setParamBool("TexturizerTextureColorize", true);
    PaneRef pane{new VXCoreStackPaneTextures()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle, &host)));
    const auto& f = static_cast<VXCoreStackPaneTextures*>(pane.get())->form();
    ASSERT_TRUE(f.colorDropper->isEnabled());
    const VXVec3F before = item->paramVXVec3F("TexturizerColorizeColor");

    // Nothing reaches the pane before the dropper is armed.
    emit host.hub.dropperColorChanged(QColor(10, 200, 30));
    EXPECT_EQ(0, stack.undo.count());

    // Live colours, then the pick: one entry, the session over.
    f.colorDropper->click();
    // Comparing the whole list shows that the click began exactly one tool.
    ASSERT_EQ(std::vector<int>{11}, host.tools.begun);
    emit host.hub.dropperColorChanging(QColor(200, 40, 40));
    // A live colour is already in the bundle before anything is pushed.
    EXPECT_TRUE(same(vec(QColor(200, 40, 40)), item->paramVXVec3F("TexturizerColorizeColor")));
    emit host.hub.dropperColorChanging(QColor(210, 60, 40));
    // The pick differs from the last live colour, so the checks can tell that the final one is
    // stored.
    emit host.hub.dropperColorChanged(QColor(220, 80, 40));
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_TRUE(same(vec(QColor(220, 80, 40)), item->paramVXVec3F("TexturizerColorizeColor")));
    EXPECT_EQ(QColor(220, 80, 40), f.colorButton->color());
    EXPECT_FALSE(f.colorDropper->isChecked());
    // The pane has to end the tool itself once the colour is picked.
    EXPECT_EQ(1, host.tools.ended);
    stack.undo.undo();
    // Undo goes back to the colour from before the first live one, not to the last live (210, 60,
    // 40). The entry's old value therefore has to be the one from the start of the session.
    EXPECT_TRUE(same(before, item->paramVXVec3F("TexturizerColorizeColor")));
    // Applies the pick again, so the next entry is added on top of it and the count reaches 2.
    stack.undo.redo();

    // A single click on the photo: one entry of its own.
    f.colorDropper->click();
    // No live colour comes first this time, so the pick must work without one.
    emit host.hub.dropperColorChanged(QColor(30, 60, 250));
    EXPECT_EQ(2, stack.undo.count());
    EXPECT_TRUE(same(vec(QColor(30, 60, 250)), item->paramVXVec3F("TexturizerColorizeColor")));

    // Ended before its pick (Escape, another tool): the colour from before,
    // no entry, and later colours reach nothing.
    f.colorDropper->click();
    emit host.hub.dropperColorChanging(QColor(250, 250, 0));
    // Ends the session without a pick, after a live colour has already changed the bundle; the
    // pane must put back (30, 60, 250).
    emit host.hub.clearOneShotToolSession();
    // Sent after the end on purpose: a pane still listening would push a third entry.
    emit host.hub.dropperColorChanged(QColor(250, 250, 0));
    EXPECT_EQ(2, stack.undo.count());
    EXPECT_TRUE(same(vec(QColor(30, 60, 250)), item->paramVXVec3F("TexturizerColorizeColor")));
    EXPECT_FALSE(f.colorDropper->isChecked());

    // Colorize off rests the dropper with the rest of its section.
    f.cbColorize->click();
    EXPECT_FALSE(f.colorDropper->isEnabled());
}

// Covers the label's three signals: press and release are a passing look at the default, the
// double click is a real edit with its own entry.
TEST(TexturesPane, HueFillsLabelShowsTheDefaultWhileHeldAndResetsOnADoubleClick) {
    EffectsStack stack;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleTextures);
    VXCoreStackItem* item = bundle->stackItemWithClassID(QStringLiteral("VXCoreFilterTexturizer"));
    ASSERT_NE(nullptr, item);
    item->setParamBool("TexturizerTextureColorize", true);
    // Read before the next write replaces it, so the default is taken from the item and not
    // repeated here as a number.
    const VXVec3F standard = item->paramVXVec3F("TexturizerColorizeColor");
    item->setParamVXVec3F("TexturizerColorizeColor", vec(QColor(20, 40, 200)));
    PaneRef pane{new VXCoreStackPaneTextures()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle)));
    const auto& f = static_cast<VXCoreStackPaneTextures*>(pane.get())->form();
    TessolLabel* label = f.hueColorSlider->label();

    // While the label is held the default sits in the bundle itself; the release must write the
    // former colour back, with no entry for either step.
    emit label->holdLabelPressed();
    EXPECT_TRUE(same(standard, item->paramVXVec3F("TexturizerColorizeColor")));
    emit label->holdLabelReleased();
    EXPECT_TRUE(same(vec(QColor(20, 40, 200)), item->paramVXVec3F("TexturizerColorizeColor")));
    EXPECT_EQ(0, stack.undo.count());

    emit label->doubleClicked();
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_TRUE(same(standard, item->paramVXVec3F("TexturizerColorizeColor")));
    stack.undo.undo();
    EXPECT_TRUE(same(vec(QColor(20, 40, 200)), item->paramVXVec3F("TexturizerColorizeColor")));

    // A grey has no hue to turn: Hue Fill keeps it grey.
    item->setParamVXVec3F("TexturizerColorizeColor", vec(QColor(128, 128, 128)));
    // The grey was written behind the pane's back, so the pane has to read the bundle again before
    // the slider is used.
    pane->updateFromBundle();
    // Moves the slider silently, so the signal emitted next is the only one the pane receives, as
    // at the end of a drag.
    f.hueColorSlider->setValueAndBlockSignals(200);
    emit f.hueColorSlider->valueChanged(200);
    // With saturation 0 each hue gives the same colour, so hue 200 must leave (128, 128, 128) as
    // it is.
    EXPECT_TRUE(same(vec(QColor(128, 128, 128)), item->paramVXVec3F("TexturizerColorizeColor")));
}

// The colour picker's dialog: its live colours preview without an entry,
// its final colour is one entry, and a cancel after live colours puts the
// colour from before back and pushes nothing.
TEST(TexturesPane, TheColorizePickerPreviewsLiveCommitsOnceAndACancelRestores) {
    EffectsStack stack;
    VXCoreStackBundle* bundle = stack.add(PCModel::kBundleTextures);
    VXCoreStackItem* item = bundle->stackItemWithClassID(QStringLiteral("VXCoreFilterTexturizer"));
    ASSERT_NE(nullptr, item);
    item->setParamBool("TexturizerTextureColorize", true);
    PaneRef pane{new VXCoreStackPaneTextures()};
    ASSERT_EQ(0, pane->setup(stack.info(bundle)));
    const auto& f = static_cast<VXCoreStackPaneTextures*>(pane.get())->form();
    const VXVec3F before = item->paramVXVec3F("TexturizerColorizeColor");

    emit f.colorButton->colorChanging(QColor(200, 40, 40));
    EXPECT_TRUE(same(vec(QColor(200, 40, 40)), item->paramVXVec3F("TexturizerColorizeColor")));
    emit f.colorButton->colorChanging(QColor(40, 200, 40));
    // Two live colours have reached the bundle by now, and neither may push.
    EXPECT_EQ(0, stack.undo.count());
    emit f.colorButton->colorChanged(QColor(40, 40, 200));
    ASSERT_EQ(1, stack.undo.count());
    EXPECT_TRUE(same(vec(QColor(40, 40, 200)), item->paramVXVec3F("TexturizerColorizeColor")));
    stack.undo.undo();
    // Back to the colour from before the first live one, not the last preview (40, 200, 40).
    EXPECT_TRUE(same(before, item->paramVXVec3F("TexturizerColorizeColor")));
    // Leaves (40, 40, 200) applied as the starting colour for the cancelled run below.
    stack.undo.redo();

    emit f.colorButton->colorChanging(QColor(250, 250, 0));
    emit f.colorButton->colorChanging(QColor(250, 120, 0));
    // As the swatch cancels: its colour from before the dialog, then the cancel.
    emit f.colorButton->colorChanging(QColor(40, 40, 200));
    // The colour from before has just arrived as one more live colour, so the bundle already holds
    // it. The cancel must keep it and close the preview without pushing.
    emit f.colorButton->colorPickerCanceled();
    EXPECT_TRUE(same(vec(QColor(40, 40, 200)), item->paramVXVec3F("TexturizerColorizeColor")));
    EXPECT_EQ(QColor(40, 40, 200), f.colorButton->color());
    // Count and index are both checked: a push by the cancel would raise the count to 2, while
    // undoing the committed entry would drop the index to 0.
    EXPECT_EQ(1, stack.undo.count());
    EXPECT_EQ(1, stack.undo.index());

    // Colorize off rests the whole colour section.
    f.cbColorize->click();
    // The element type is spelled out because the widgets are of different classes, from which a
    // braced list cannot deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{f.colorButton, f.colorDropper, f.hueColorSlider,
                                                      f.amountColorSlider})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}
