// Asset lists and stepped slider values of the pane base: every asset kind
// refuses to work without an asset manager (1026, nothing changed), and
// degenerate step lists are refused with the slider unchanged.

#include <QComboBox>

#include "panes_test_util.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/widgets/TessolSliders.h"

using namespace panestest;

namespace {

// An asset manager whose collections hold one product category of two
// assets per kind.
class Assets : public KMFAssetMgr {
protected:
    // The kind argument is ignored, so borders, LUTs, skies, sun flares and textures all get the
    // same two assets in the same order. Warm Glow has to stay first: it is the asset a lost name
    // falls back to in kKinds. A second category here would change the category count that the
    // fallback test expects.
    void loadCollection(KMFAssetKind, KMFAssetCollection* collection) override {
        collection->addAsset(QStringLiteral("Classic"), QStringLiteral("Warm Glow"),
                             VXQtPath(QStringLiteral("/assets/Classic/warm_glow.png")), false);
        collection->addAsset(QStringLiteral("Classic"), QStringLiteral("Cold Night"),
                             VXQtPath(QStringLiteral("/assets/Classic/cold_night.png")), false);
    }
};

class AssetHost : public FakeModuleCtrlr {
public:
    // Null until a test sets it, which is how a host without an asset manager is made. The host
    // only borrows the pointer, so the manager has to outlive the panes that reach it through this
    // host.
    KMFAssetMgr* mgr = nullptr;
    KMFAssetMgr* assetMgr() override { return mgr; }
};

class PlainPane : public VXCoreStackPane {};

using Reload = VXResult (VXCoreStackPane::*)(QString&, QString&, bool&);
using LoadCategories = VXResult (VXCoreStackPane::*)(QComboBox*);
// One row of the table that lets a single loop put every asset kind through the same checks. The
// two member pointers name the pane functions of that kind, and kind is the key for asking the
// manager how many references are held.
struct Kind {
    const char* name;
    Reload reload;
    LoadCategories categories;
    KMFAssetKind kind;
    // Borders and LUTs come back with the display name, the other three kinds with the file name,
    // so the expected text differs by row although the asset is the same.
    const char* fallbackItem; // what a lost asset falls back to
};
const Kind kKinds[] = {
    {"borders", &VXCoreStackPane::reloadBorderAssets, &VXCoreStackPane::loadBorderCategoryCombo,
     KMFAssetKind::kBorders, "Warm Glow"},
    {"LUTs", &VXCoreStackPane::reloadLutAssets, &VXCoreStackPane::loadLutCategoryCombo, KMFAssetKind::kLuts,
     "Warm Glow"},
    {"skies", &VXCoreStackPane::reloadSkyAssets, &VXCoreStackPane::loadSkyCategoryCombo, KMFAssetKind::kSkies,
     "warm_glow.png"},
    {"sun flares", &VXCoreStackPane::reloadSunFlareAssets, &VXCoreStackPane::loadSunFlareCategoryCombo,
     KMFAssetKind::kSunFlares, "warm_glow.png"},
    {"textures", &VXCoreStackPane::reloadTextureAssets, &VXCoreStackPane::loadTextureCategoryCombo,
     KMFAssetKind::kTextures, "warm_glow.png"},
};

} // namespace

TEST(PaneAssets, EveryKindNeedsAnAssetManager) {
    ResizeStack stack;
    KMFUndoStack undo;
    AssetHost host; // answers no asset manager
    auto* pane = new PlainPane();
    PaneRef ref(pane);
    // Set-up has to succeed without an asset manager, so the 1026 below can only come from the
    // asset calls themselves.
    ASSERT_EQ(0, pane->setup(bindInfo(stack, stack.filmGrain(), &undo, &host)));
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        // Starting values that match nothing a collection could supply, so any write by a refused
        // call would show in the three checks after it.
        QString category = QStringLiteral("Mine"), item = QStringLiteral("x.png");
        bool user = true;
        // Made anew for each kind and before the call, so a message logged for an earlier kind
        // can't satisfy the check.
        LogCapture log;
        EXPECT_EQ(1026, (pane->*k.reload)(category, item, user));
        EXPECT_EQ(QStringLiteral("Mine"), category);
        EXPECT_EQ(QStringLiteral("x.png"), item);
        EXPECT_TRUE(user);
        EXPECT_FALSE(log.entries().empty());
        QComboBox combo;
        EXPECT_EQ(1026, (pane->*k.categories)(&combo));
        EXPECT_EQ(0, combo.count());
    }
}

TEST(PaneAssets, ALostAssetFallsBackToTheFirstOneAndCollectionsAreGivenBack) {
    ResizeStack stack;
    KMFUndoStack undo;
    Assets assets;
    AssetHost host;
    host.mgr = &assets;
    // The pane is made outside the block, but the PaneRef that releases it lives inside. The
    // closing brace therefore ends the pane while the manager still exists, and the loop after it
    // can count what was given back.
    auto* pane = new PlainPane();
    {
        PaneRef ref(pane);
        ASSERT_EQ(0, pane->setup(bindInfo(stack, stack.filmGrain(), &undo, &host)));
        for (const Kind& k : kKinds) {
            SCOPED_TRACE(k.name);
            // The second asset is asked for by its display name. A fallback would give the first
            // asset, so cold_night.png proves a real match.
            QString category = QStringLiteral("Classic"), item = QStringLiteral("Cold Night");
            bool user = false;
            ASSERT_EQ(0, (pane->*k.reload)(category, item, user));
            EXPECT_EQ(QStringLiteral("cold_night.png"), item) << "found: its file name";
            category = QStringLiteral("Gone");
            item = QStringLiteral("lost.png");
            // Starts as true so that the false expected below must have been written by the
            // fallback along with the new category and item.
            user = true;
            ASSERT_EQ(0, (pane->*k.reload)(category, item, user));
            EXPECT_EQ(QStringLiteral("Classic"), category);
            EXPECT_EQ(QString::fromLatin1(k.fallbackItem), item);
            EXPECT_FALSE(user);
            QComboBox combo;
            EXPECT_EQ(0, (pane->*k.categories)(&combo));
            EXPECT_EQ(1, combo.count());
            // Two reloads and one category load have run for this kind by now, and the count is
            // still one: repeated calls must not add references.
            EXPECT_EQ(1, assets.heldReferences(k.kind)) << "the pane holds one reference";
        }
    }
    for (const Kind& k : kKinds)
        EXPECT_EQ(0, assets.heldReferences(k.kind)) << k.name;
}

// Degenerate step lists would divide by zero: refused, slider unchanged.
TEST(PaneSteps, DegenerateStepListsAreRefused) {
    auto* pane = new PlainPane();
    PaneRef ref(pane);
    auto* real = new TessolSteppedHSliderDoubleEditWidget(pane);
    auto* whole = new TessolSteppedHSliderEditWidget(pane);
    // From 0 to 2 in steps of 0.1 is 20 steps, and with both ends counted that makes 21 values.
    // The step also sets the decimals shown, here one.
    ASSERT_EQ(0, pane->buildSteppedValues(real, 0.0f, 2.0f, 0.1));
    ASSERT_EQ(21, real->steppedValues().size());
    EXPECT_NEAR(0.1, real->steppedValues()[1], 1e-6);
    EXPECT_EQ(1, real->decimals());
    // Each gap between breakpoints is cut into two equal parts: 0 to 10 adds 5, and 10 to 100 adds
    // 55.
    ASSERT_EQ(0, pane->buildSteppedValuesFromBreakpoints(whole, {0, 10, 100}, 2));
    EXPECT_EQ((QList<int>{0, 5, 10, 55, 100}), whole->steppedValues());

    const QList<double> realBefore = real->steppedValues();
    const QList<int> wholeBefore = whole->steppedValues();
    struct {
        // In order: an empty range, a zero step, a negative step and a range whose ends are
        // swapped.
        float min, max;
        double step;
    } reals[] = {{1, 1, 0.1}, {0, 2, 0}, {0, 2, -0.5}, {2, 0, 0.1}};
    for (const auto& c : reals) {
        LogCapture log;
        EXPECT_EQ(1005, pane->buildSteppedValues(real, c.min, c.max, c.step))
            << c.min << " " << c.max << " " << c.step;
        EXPECT_EQ(realBefore, real->steppedValues());
    }
    // A single breakpoint encloses no gap to divide, and zero parts per gap leaves nothing to
    // divide by.
    EXPECT_EQ(1005, pane->buildSteppedValuesFromBreakpoints(whole, {10}, 4));
    EXPECT_EQ(1005, pane->buildSteppedValuesFromBreakpoints(whole, {0, 10}, 0));
    EXPECT_EQ(wholeBefore, whole->steppedValues());
    // The range and step are valid here, so the code differs from the 1005 above: the control's
    // class is what is refused.
    EXPECT_EQ(1016, pane->buildSteppedValues(whole, 0, 1, 0.1)) << "not a real-valued slider";
}
