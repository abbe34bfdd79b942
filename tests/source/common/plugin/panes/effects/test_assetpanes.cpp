// The asset panes (borders, LUTs) over a small asset manager: the category
// and asset lists follow the bundle, a category chosen writes category, user
// flag and asset together as one entry, changed assets keep the bundle's
// asset quietly or take the first one as one entry, and Import unchecks when
// the extras manager closes.

#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <vector>

#include "panes_test_util.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestackpaneborders.h"
#include "vxcorestackpanecolortable.h"
#include "vxpanecf.h"

using namespace panestest;

namespace {

// Two stock categories and one of the user's; `lose` drops "Cold" from the
// next reload.
class LutBorderAssets : public KMFAssetMgr {
public:
    bool lose = false;
    void changed() {
        reloadLiveCollections({KMFAssetKind::kBorders, KMFAssetKind::kLuts});
        emit assetsChanged();
    }

protected:
    void loadCollection(KMFAssetKind, KMFAssetCollection* c) override {
        c->addAsset(QStringLiteral("Stock"), QStringLiteral("Warm"),
                    VXQtPath(QStringLiteral("/x/Stock/warm.png")), false);
        if (!lose)
            c->addAsset(QStringLiteral("Stock"), QStringLiteral("Cold"),
                        VXQtPath(QStringLiteral("/x/Stock/cold.png")), false);
        c->addAsset(QStringLiteral("Film"), QStringLiteral("Grain"),
                    VXQtPath(QStringLiteral("/x/Film/grain.png")), false);
        c->addAsset(QStringLiteral("Mine"), QStringLiteral("Warm"),
                    VXQtPath(QStringLiteral("/y/Mine/my_warm.png")), true);
    }
};

// The module's hub with the composite dropper's signals: they carry QColor
// (a pane slot taking another colour type read garbage).
using CompositeDropperHub = FakeEmitter;

class LutBorderHost : public FakeModuleCtrlr {
public:
    LutBorderAssets assets;
    CompositeDropperHub dropperHub;
    KMFAssetMgr* assetMgr() override { return &assets; }
    QObject* emitter() override { return &dropperHub; }
};

struct AssetEditStack {
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    KMFUndoStack undo;
    LutBorderHost host;
    AssetEditStack() {
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 16, 12}, 8, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        EXPECT_EQ(0, ctrlr->configure());
    }
    ~AssetEditStack() { ctrlr->Release(); }
};

// The two panes as the cases see them.
struct AssetKind {
    const char* classID;
    std::function<VXCoreStackPane*()> make;
    const char* itemClass;
    const char* category;
    const char* name;
    const char* user;
    const char* itemCombo;
    const char* separator;
};
const AssetKind kAssetKinds[] = {
    {PCModel::kBundleBorders, [] { return new VXCoreStackPaneBorders(); }, "VXCoreFilterBorders",
     "BordersCategory", "BordersName", "BordersUser", "borderComboBox", "--- My Borders ---"},
    {PCModel::kBundleColorTable, [] { return new VXCoreStackPaneColorTable(); }, "VXCoreFilterColorTable",
     "ColorTableCategory", "ColorTableName", "ColorTableUser", "tableComboBox", "--- My LUTs ---"},
};

struct BoundAssetPane {
    AssetEditStack stack;
    VXCoreStackBundle* bundle = nullptr;
    VXCoreStackItem* item = nullptr;
    PaneRef pane{nullptr};
    QComboBox* categories = nullptr;
    QComboBox* items = nullptr;
    // `fresh`: the filter as the picker adds it, naming no asset.
    explicit BoundAssetPane(const AssetKind& k, bool fresh = false) {
        EXPECT_EQ(0, stack.ctrlr->insertBundle(PCModel::kGroupEffects, k.classID, -1, &bundle));
        item = bundle->stackItemWithClassID(QString::fromLatin1(k.itemClass));
        if (!fresh) {
            setString(k.category, "Stock");
            setString(k.name, "cold.png");
        }
        pane.pane = k.make();
        VXCoreStackPaneBindInfo info;
        info.bundle = bundle;
        info.stackCtrlr = stack.ctrlr;
        info.undoStack = &stack.undo;
        info.host = &stack.host;
        EXPECT_EQ(0, pane->setup(info));
        categories = pane->findChild<QComboBox*>(QStringLiteral("categoryComboBox"));
        items = pane->findChild<QComboBox*>(QString::fromLatin1(k.itemCombo));
    }
    void setString(const char* key, const char* value) {
        CFRef<CFStringRef> s = vxpanecf::string(QString::fromLatin1(value));
        item->setParamCFString(key, s.get());
    }
    void choose(const char* category) {
        const int index = categories->findText(QString::fromLatin1(category));
        ASSERT_GE(index, 0) << category;
        categories->setCurrentIndex(index);
        emit categories->activated(index);
    }
};

} // namespace

TEST(AssetPanes, TheListsFollowTheBundle) {
    for (const AssetKind& k : kAssetKinds) {
        SCOPED_TRACE(k.classID);
        BoundAssetPane b(k);
        ASSERT_TRUE(b.categories && b.items);
        QStringList texts;
        for (int i = 0; i < b.categories->count(); ++i)
            texts << b.categories->itemText(i);
        EXPECT_TRUE(texts.contains(QStringLiteral("Stock")) && texts.contains(QStringLiteral("Mine")));
        EXPECT_TRUE(texts.contains(QString::fromLatin1(k.separator)))
            << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(QStringLiteral("Stock"), b.categories->currentText());
        EXPECT_EQ(QStringLiteral("Cold"), b.items->currentText());
        // A name no entry carries (a document's) is kept, and no entry claims it.
        b.setString(k.name, "../../etc/passwd");
        b.pane->updateFromBundle();
        EXPECT_LT(b.items->findData(QStringLiteral("../../etc/passwd")), 0);
        EXPECT_EQ(QStringLiteral("../../etc/passwd"), b.item->paramString(k.name));
        EXPECT_EQ(0, b.stack.undo.count());
    }
}

// A filter just added lists the first category's assets at once, none
// chosen; the first pick writes the category with the asset as one entry.
TEST(AssetPanes, ANewFilterListsTheFirstCategoryAndThePickNamesBoth) {
    for (const AssetKind& k : kAssetKinds) {
        SCOPED_TRACE(k.classID);
        BoundAssetPane b(k, true);
        ASSERT_TRUE(b.categories && b.items);
        ASSERT_TRUE(b.item->paramString(k.category).isEmpty());
        EXPECT_EQ(QStringLiteral("Stock"), b.categories->currentText());
        ASSERT_EQ(2, b.items->count());
        EXPECT_EQ(-1, b.items->currentIndex());
        EXPECT_EQ(0, b.stack.undo.count());
        const int warm = b.items->findText(QStringLiteral("Warm"));
        ASSERT_GE(warm, 0);
        b.items->setCurrentIndex(warm);
        emit b.items->activated(warm);
        ASSERT_EQ(1, b.stack.undo.count());
        EXPECT_EQ(QStringLiteral("Stock"), b.item->paramString(k.category));
        EXPECT_EQ(QStringLiteral("warm.png"), b.item->paramString(k.name));
        EXPECT_FALSE(b.item->paramBool(k.user));
        b.stack.undo.undo();
        EXPECT_TRUE(b.item->paramString(k.category).isEmpty());
        EXPECT_TRUE(b.item->paramString(k.name).isEmpty());
        b.pane->updateFromBundle();
        EXPECT_EQ(-1, b.items->currentIndex());
        EXPECT_EQ(2, b.items->count());
    }
}

TEST(AssetPanes, ACategoryWritesCategoryFlagAndAssetAsOneEntry) {
    for (const AssetKind& k : kAssetKinds) {
        SCOPED_TRACE(k.classID);
        BoundAssetPane b(k);
        // "Cold" is not in "Film": its first asset.
        b.choose("Film");
        ASSERT_EQ(1, b.stack.undo.count());
        EXPECT_EQ(QStringLiteral("Film"), b.item->paramString(k.category));
        EXPECT_EQ(QStringLiteral("grain.png"), b.item->paramString(k.name));
        EXPECT_FALSE(b.item->paramBool(k.user));
        // Back to the stock "Warm", then the user's category that has a
        // "Warm" too: the category, its flag and that entry's file.
        b.choose("Stock");
        b.items->setCurrentIndex(b.items->findText(QStringLiteral("Warm")));
        emit b.items->activated(b.items->currentIndex());
        EXPECT_EQ(QStringLiteral("warm.png"), b.item->paramString(k.name));
        const int before = b.stack.undo.count();
        b.choose("Mine");
        EXPECT_EQ(before + 1, b.stack.undo.count());
        EXPECT_EQ(QStringLiteral("Mine"), b.item->paramString(k.category));
        EXPECT_TRUE(b.item->paramBool(k.user));
        EXPECT_EQ(QStringLiteral("my_warm.png"), b.item->paramString(k.name));
        EXPECT_EQ(QStringLiteral("Warm"), b.items->currentText());
        b.stack.undo.undo();
        EXPECT_EQ(QStringLiteral("Stock"), b.item->paramString(k.category));
        EXPECT_FALSE(b.item->paramBool(k.user));
        EXPECT_EQ(QStringLiteral("warm.png"), b.item->paramString(k.name));
    }
}

TEST(AssetPanes, ChangedAssetsKeepTheAssetQuietlyOrTakeTheFirstAsOneEntry) {
    for (const AssetKind& k : kAssetKinds) {
        SCOPED_TRACE(k.classID);
        BoundAssetPane b(k);
        b.stack.host.assets.changed();
        EXPECT_EQ(0, b.stack.undo.count());
        EXPECT_EQ(QStringLiteral("cold.png"), b.item->paramString(k.name));
        EXPECT_EQ(QStringLiteral("Cold"), b.items->currentText());
        b.stack.host.assets.lose = true;
        b.stack.host.assets.changed();
        ASSERT_EQ(1, b.stack.undo.count());
        EXPECT_EQ(QStringLiteral("Stock"), b.item->paramString(k.category));
        EXPECT_EQ(QStringLiteral("Warm"), b.item->paramString(k.name)); // the asset's display name
        EXPECT_EQ(QStringLiteral("Warm"), b.items->currentText()) << "the list shows the asset taken";
        // Named by its display name, the asset is kept by the next change.
        b.stack.host.assets.changed();
        EXPECT_EQ(1, b.stack.undo.count());
        EXPECT_EQ(QStringLiteral("Warm"), b.item->paramString(k.name));
        EXPECT_EQ(QStringLiteral("Warm"), b.items->currentText());
        b.stack.undo.undo();
        EXPECT_EQ(QStringLiteral("cold.png"), b.item->paramString(k.name));
    }
}

TEST(AssetPanes, ImportUnchecksWhenTheExtrasManagerCloses) {
    for (const AssetKind& k : kAssetKinds) {
        SCOPED_TRACE(k.classID);
        BoundAssetPane b(k);
        auto* import = b.pane->findChild<QAbstractButton*>(QStringLiteral("btnImport"));
        ASSERT_NE(nullptr, import);
        EXPECT_TRUE(import->isCheckable());
        LogCapture log; // the stand-in dialog says it is not built
        import->click();
        EXPECT_FALSE(import->isChecked());
        EXPECT_EQ(0, b.stack.undo.count());
        EXPECT_EQ(QStringLiteral("cold.png"), b.item->paramString(k.name));
    }
}

// The colorize colour picked on the photo with the composite dropper: the
// live colours and the pick are one entry and end the session; a session
// ended before its pick leaves the colour and records nothing.
TEST(AssetPanes, TheBordersDropperPicksTheColorizeColourAsOneEntry) {
    BoundAssetPane b(kAssetKinds[0]);
    auto* dropper = b.pane->findChild<QAbstractButton*>(QStringLiteral("colorDropper"));
    ASSERT_NE(nullptr, dropper);
    auto& hub = b.stack.host.dropperHub;
    // The dropper belongs to Colorize.
    auto* colorize = b.pane->findChild<QAbstractButton*>(QStringLiteral("cbColorize"));
    ASSERT_NE(nullptr, colorize);
    if (!colorize->isChecked()) colorize->click();
    ASSERT_TRUE(dropper->isEnabled());
    const int before = b.stack.undo.count();
    dropper->click();
    ASSERT_EQ(std::vector<int>{12}, b.stack.host.tools.begun);
    EXPECT_TRUE(dropper->isChecked());
    emit hub.compositeDropperColorChanging(QColor::fromRgbF(0.2, 0.3, 0.4));
    emit hub.compositeDropperColorChanged(QColor::fromRgbF(0.5, 0.25, 1.0));
    ASSERT_EQ(before + 1, b.stack.undo.count());
    const std::vector<float> picked = b.item->paramFloats("BordersColorizeColor");
    ASSERT_EQ(3u, picked.size());
    EXPECT_NEAR(0.5, picked[0], 1e-3);
    EXPECT_NEAR(1.0, picked[2], 1e-3);
    EXPECT_FALSE(dropper->isChecked());
    EXPECT_EQ(1, b.stack.host.tools.ended);

    dropper->click();
    emit hub.compositeDropperColorChanging(QColor::fromRgbF(0.9, 0.9, 0.1));
    emit hub.clearOneShotToolSession();
    emit hub.compositeDropperColorChanged(QColor::fromRgbF(0.9, 0.9, 0.1));
    EXPECT_EQ(before + 1, b.stack.undo.count());
    EXPECT_FALSE(dropper->isChecked());
    const std::vector<float> kept = b.item->paramFloats("BordersColorizeColor");
    ASSERT_EQ(3u, kept.size());
    EXPECT_NEAR(0.5, kept[0], 1e-3);
}

// Borders: four quarter turns bring the border back, one entry each; a grey
// colorize colour stays grey under the hue slider; a picker cancelled after
// moving gives back the colour from before, with no entry.
TEST(AssetPanes, BordersTurnsComeBackAndTheColorizeColourRowKeepsGreysAndCancels) {
    BoundAssetPane b(kAssetKinds[0]);
    auto* borders = static_cast<VXCoreStackPaneBorders*>(b.pane.get());
    const auto& f = borders->form();
    auto& undo = b.stack.undo;
    for (int turn = 1; turn <= 4; ++turn) {
        f.rotateButton->click();
        EXPECT_EQ(turn % 4, b.item->paramInt("BordersRotation")) << turn;
    }
    EXPECT_EQ(4, undo.count());
    undo.undo();
    EXPECT_EQ(3, b.item->paramInt("BordersRotation"));
    undo.redo();

    auto colour = [&] {
        const std::vector<float> c = b.item->paramFloats("BordersColorizeColor");
        return c.size() == 3 ? QColor::fromRgbF(c[0], c[1], c[2]) : QColor();
    };
    if (!f.cbColorize->isChecked()) f.cbColorize->click();
    const int entries = undo.count();
    emit f.colorButton->colorChanged(QColor(128, 128, 128));
    ASSERT_EQ(entries + 1, undo.count());
    f.hueColorSlider->setValueAndBlockSignals(200);
    emit f.hueColorSlider->valueChanging(200);
    emit f.hueColorSlider->valueChanged(200);
    EXPECT_EQ(QColor(128, 128, 128), colour()) << "a grey has no hue to turn";

    emit f.colorButton->colorChanged(QColor(200, 60, 30));
    const int before = undo.count();
    emit f.colorButton->colorChanging(QColor(10, 200, 240));
    EXPECT_EQ(QColor(10, 200, 240), colour()) << "the picker previews";
    emit f.colorButton->colorPickerCanceled();
    EXPECT_EQ(QColor(200, 60, 30), colour());
    EXPECT_EQ(before, undo.count());
}

// Fit to Canvas follows the bundle after a refresh: at once, and also
// while the bundle fits itself (whose fitting shows a moment later).
TEST(AssetPanes, BordersShowFitToCanvasAsTheBundleHoldsIt) {
    BoundAssetPane b(kAssetKinds[0]);
    auto* borders = static_cast<VXCoreStackPaneBorders*>(b.pane.get());
    auto* fitting = dynamic_cast<VXCoreStackBundleBorders*>(b.bundle);
    ASSERT_NE(nullptr, fitting);
    TessolCheckBox* box = borders->form().cbFitToCanvas;
    for (bool automatic : {false, true}) {
        SCOPED_TRACE(automatic);
        fitting->setAutoFitToCanvas(automatic);
        const bool shown = box->isChecked();
        b.item->setParamBool("BordersFitToCanvas", !shown);
        ASSERT_EQ(0, borders->updateFromBundle());
        QApplication::processEvents();
        for (int i = 0; automatic && i < 400 && box->isChecked() == shown; ++i)
            QTest::qWait(25); // the fitting shows once its timer ran
        EXPECT_EQ(!shown, box->isChecked());
    }
}
