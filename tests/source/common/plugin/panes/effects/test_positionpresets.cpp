// The position presets of the graduated effects on the photo filter's pane
// over a real edit stack: the list as filled, the refresh matching the
// bundle's placement (or showing "Custom"), a browse through the open list
// as one entry, a list closed without a choice leaving nothing, a
// placement moved by hand, and where each preset puts the filter's border.

#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "panes_test_util.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestackpanephotofilter.h"

using namespace panestest;
using Position = VXCoreStackPanePositionData::PositionData;

namespace {

struct PhotoFilterStack {
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    KMFUndoStack undo;
    VXCoreStackBundlePhotoFilter* bundle = nullptr;
    VXCoreStackPane* pane = nullptr;
    int32_t width, height;
    // A black 8-bit photo, or a flat 16-bit grey at `grey` levels.
    explicit PhotoFilterStack(int32_t w = 16, int32_t h = 12, uint16_t grey = 0) : width(w), height(h) {
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, w, h}, grey ? 16 : 8, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, photo.out()));
        if (grey) {
            const std::vector<uint16_t> flat(size_t(w) * h * 3, grey);
            EXPECT_EQ(0, VXImageWrite2(photo.get(), VXRect{0, 0, w, h}, 0, -1, flat.data(), 0, 0));
        }
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        EXPECT_EQ(0, ctrlr->loadImage(&params));
        EXPECT_EQ(0, ctrlr->configure());
        VXCoreStackBundle* made = nullptr;
        EXPECT_EQ(0, ctrlr->insertBundle(PCModel::kGroupEffects, PCModel::kBundlePhotoFilter, -1, &made));
        bundle = dynamic_cast<VXCoreStackBundlePhotoFilter*>(made);
    }
    ~PhotoFilterStack() {
        if (pane) pane->Release();
        ctrlr->Release();
    }
    VXCoreStackPanePhotoFilter* setUp() {
        if (pane) pane->Release();
        pane = new VXCoreStackPanePhotoFilter();
        VXCoreStackPaneBindInfo i;
        i.bundle = bundle;
        i.stackCtrlr = ctrlr;
        i.undoStack = &undo;
        EXPECT_EQ(0, pane->setup(i));
        return static_cast<VXCoreStackPanePhotoFilter*>(pane);
    }
    Position position() const {
        return Position{bundle->rotationPosition(), bundle->distancePosition(), bundle->transitionPosition()};
    }
    // The stack's full-size samples (16-bit photos).
    std::vector<uint16_t> render() const {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(0, ctrlr->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out));
        VXCoreImageOwner held(out);
        std::vector<uint16_t> px(size_t(width) * height * 3);
        if (out) VXImageRead2(out->vxImage(), VXRect{0, 0, width, height}, 0, -1, px.data(), 0, 0);
        return px;
    }
};

} // namespace

TEST(PositionPresets, TheFillListsTheTableInOrderWithoutASignal) {
    PhotoFilterStack stack;
    VXCoreStackPanePhotoFilter* pane = stack.setUp();
    TessolComboBox* combo = pane->form().positionCombo;
    QSignalSpy changed(combo, qOverload<int>(&QComboBox::currentIndexChanged));
    QSignalSpy highlighted(combo, qOverload<int>(&QComboBox::highlighted));
    pane->fillPositionComboBox();
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(highlighted.isEmpty());
    EXPECT_EQ(stack.undo.count(), 0);
    ASSERT_EQ(pane->presetNames(), [] {
        QStringList names;
        for (const VXPositionPreset& p : kPositionPresetTable)
            names << QString::fromLatin1(p.name);
        return names;
    }());
    ASSERT_EQ(combo->count(), 25);
    EXPECT_EQ(combo->currentText(), QStringLiteral("All"));
    EXPECT_EQ(combo->iconSize(), QSize(16, 16));
    EXPECT_EQ(combo->maxVisibleItems(), 25);
    EXPECT_EQ(QMetaType::type("VXCoreStackPanePositionData::PositionData"),
              VXCoreStackPanePositionData::positionDataTypeId());

    struct Row {
        const char* name;
        Position record;
    };
    const Row rows[] = {
        {"All", {-90, -1.0f, 0.0f}},
        {"Bottom Half Slow", {90, 0.0f, 0.15f}},
        {"Left Two Thirds Fast", {180, -0.35f, 0.05f}},
        {"Right Third Slow", {0, 0.35f, 0.15f}},
        {"Top Two Thirds Slow", {-90, -0.35f, 0.15f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const int i = combo->findText(QString::fromLatin1(r.name));
        ASSERT_GE(i, 0);
        EXPECT_TRUE(VXCoreStackPanePositionData::positionDataAt(combo, i) == r.record);
        EXPECT_EQ(pane->findPositionIndex(r.record), i);
        EXPECT_FALSE(combo->itemIcon(i).isNull());
    }
    const Position nan{90, std::numeric_limits<float>::quiet_NaN(), 0.05f};
    EXPECT_EQ(pane->findPositionIndex(nan), -1);

    // Entries without records read as zeros ("Right Half" is not zeros).
    pane->clearPositionData();
    EXPECT_EQ(pane->findPositionIndex(Position{}), 0);
    EXPECT_TRUE(VXCoreStackPanePositionData::positionDataAt(combo, 13) == Position{});
}

TEST(PositionPresets, TheRefreshShowsTheMatchingPresetOrOneCustomEntry) {
    struct Case {
        const char* what;
        Position stored;
        const char* shown;
    };
    const Case cases[] = {
        {"a preset", {90, 0.35f, 0.05f}, "Bottom Third Fast"},
        {"a hundredth off", {90, 0.35f, 0.06f}, "Custom"},
        {"another side", {180, 0.0f, 0.15f}, "Left Half Slow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhotoFilterStack stack;
        stack.bundle->updatePosition(c.stored.angle, c.stored.distance, c.stored.transition);
        VXCoreStackPanePhotoFilter* pane = stack.setUp();
        TessolComboBox* combo = pane->form().positionCombo;
        EXPECT_EQ(combo->currentText(), QString::fromLatin1(c.shown));
        pane->updateFromBundle(); // again: no second "Custom", the same entry
        EXPECT_EQ(combo->currentText(), QString::fromLatin1(c.shown));
        const bool custom = QLatin1String(c.shown) == QLatin1String("Custom");
        EXPECT_EQ(combo->count(), custom ? 26 : 25);
        EXPECT_EQ(stack.undo.count(), 0);
        EXPECT_TRUE(stack.position() == c.stored);
        if (custom) {
            EXPECT_EQ(combo->currentIndex(), 25); // always last, carrying the placement
            EXPECT_EQ(pane->findPositionIndex(c.stored), 25);
        }
    }

    // From "Custom" back to a preset: the preset shows, "Custom" goes.
    PhotoFilterStack stack;
    stack.bundle->updatePosition(90, 0.35f, 0.06f);
    VXCoreStackPanePhotoFilter* pane = stack.setUp();
    stack.bundle->updatePosition(-90, 0.0f, 0.05f);
    pane->updateFromBundle();
    EXPECT_EQ(pane->form().positionCombo->currentText(), QStringLiteral("Top Half Fast"));
    EXPECT_EQ(pane->form().positionCombo->findText(QStringLiteral("Custom")), -1);
}

TEST(PositionPresets, BrowsingTheListIsOneEntryAndClosingWithoutAChoiceNone) {
    PhotoFilterStack stack;
    stack.bundle->updatePosition(0, 0.0f, 0.05f); // "Right Half Fast"
    VXCoreStackPanePhotoFilter* pane = stack.setUp();
    TessolComboBox* combo = pane->form().positionCombo;
    const int bottomThird = combo->findText(QStringLiteral("Bottom Third Slow"));
    const int leftHalf = combo->findText(QStringLiteral("Left Half Fast"));

    // Highlights preview, closing without a choice puts the placement back.
    emit combo->highlighted(bottomThird);
    EXPECT_TRUE(stack.position() == (Position{90, 0.35f, 0.15f}));
    emit combo->hidingPopup();
    EXPECT_TRUE(stack.position() == (Position{0, 0.0f, 0.05f}));
    EXPECT_EQ(stack.undo.count(), 0);

    // Two highlights and the choice of the second: one entry.
    emit combo->highlighted(bottomThird);
    emit combo->highlighted(leftHalf);
    combo->setCurrentIndex(leftHalf);
    emit combo->hidingPopup();
    ASSERT_EQ(stack.undo.count(), 1);
    EXPECT_TRUE(stack.position() == (Position{180, 0.0f, 0.05f}));
    EXPECT_EQ(stack.undo.text(0), QStringLiteral("Position Left Half Fast"));
    EXPECT_EQ(pane->form().rotationSlider->value(), 180);
    stack.undo.undo();
    pane->updateFromBundle(); // as the edit module does after an undo
    EXPECT_TRUE(stack.position() == (Position{0, 0.0f, 0.05f}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Right Half Fast"));
}

TEST(PositionPresets, APlacementMovedByHandShowsCustomUntilTheNextRefresh) {
    PhotoFilterStack stack;
    VXCoreStackItem* item = stack.bundle->stackItemAtIndex(0);
    item->setParamInt("PhotoGradientType", 1);
    stack.bundle->updatePosition(90, 0.0f, 0.05f);
    VXCoreStackPanePhotoFilter* pane = stack.setUp();
    TessolComboBox* combo = pane->form().positionCombo;
    ASSERT_EQ(combo->currentText(), QStringLiteral("Bottom Half Fast"));
    // The rotation moved to the side of another preset: still "Custom".
    emit pane->form().rotationSlider->valueChanged(180);
    EXPECT_EQ(stack.bundle->rotationPosition(), 180);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Custom"));
    pane->updateFromBundle();
    EXPECT_EQ(combo->currentText(), QStringLiteral("Left Half Fast"));
    EXPECT_EQ(combo->findText(QStringLiteral("Custom")), -1);
}

// Each of the 24 placements chosen in the list puts the graduated filter's
// half strength on the border its name gives ("Bottom Third": a third of
// the height up from the bottom), within 1 % of the side; "All" covers the
// photo evenly.
TEST(PositionPresets, EachPresetPutsTheFiltersHalfStrengthOnTheBorderItNames) {
    PhotoFilterStack stack(300, 200, 30000);
    stack.bundle->stackItemWithClassID(QStringLiteral("VXCoreFilterPhoto"))
        ->setParamInt("PhotoGradientType", 1);
    stack.bundle->setEnabled(false);
    const std::vector<uint16_t> plain = stack.render();
    stack.bundle->setEnabled(true);
    VXCoreStackPanePhotoFilter* pane = stack.setUp();
    TessolComboBox* combo = pane->form().positionCombo;
    ASSERT_GE(combo->count(), 25); // a new filter's placement may show as "Custom", last
    ASSERT_EQ(combo->itemText(0), QStringLiteral("All"));
    const int entries = combo->currentIndex() == 0 ? 24 : 25; // choosing "All" is one when it is not shown
    combo->setCurrentIndex(0);
    const std::vector<uint16_t> all = stack.render();
    ASSERT_EQ(all.size(), plain.size());
    // The channel the filter's colour moves most, and its full move.
    int32_t channel = 0;
    for (int32_t c = 1; c < 3; ++c)
        if (std::abs(all[size_t(c)] - plain[size_t(c)]) >
            std::abs(all[size_t(channel)] - plain[size_t(channel)]))
            channel = c;
    auto move = [&](const std::vector<uint16_t>& px, int32_t x, int32_t y) {
        const size_t i = (size_t(y) * 300 + size_t(x)) * 3 + size_t(channel);
        return double(px[i]) - double(plain[i]);
    };
    const double full = move(all, 150, 100);
    ASSERT_GT(std::abs(full), 2000.0);
    for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {299, 0}, {0, 199}, {299, 199}})
        EXPECT_NEAR(move(all, x, y), full, 2.0) << x << " " << y;

    for (int i = 1; i < 25; ++i) {
        const std::string name = combo->itemText(i).toStdString();
        SCOPED_TRACE(name);
        combo->setCurrentIndex(i);
        const std::vector<uint16_t> px = stack.render();
        const bool vertical = name.rfind("Bottom", 0) == 0 || name.rfind("Top", 0) == 0;
        const bool fromEnd = name.rfind("Bottom", 0) == 0 || name.rfind("Right", 0) == 0;
        const int32_t side = vertical ? 200 : 300;
        const double expected = name.find("Two Thirds") != std::string::npos ? 2.0 / 3
                                : name.find("Third") != std::string::npos    ? 1.0 / 3
                                                                             : 0.5;
        // The strength along the middle line, from the named side inward.
        std::vector<double> cover(static_cast<size_t>(side));
        for (int32_t k = 0; k < side; ++k) {
            const int32_t at = fromEnd ? side - 1 - k : k;
            cover[size_t(k)] = vertical ? move(px, 150, at) / full : move(px, at, 100) / full;
        }
        EXPECT_GT(cover.front(), 0.95);
        EXPECT_LT(cover.back(), 0.05);
        double border = -1;
        for (int32_t k = 1; k < side && border < 0; ++k)
            if (cover[size_t(k - 1)] >= 0.5 && cover[size_t(k)] < 0.5)
                border = k - 0.5 + (cover[size_t(k - 1)] - 0.5) / (cover[size_t(k - 1)] - cover[size_t(k)]);
        ASSERT_GE(border, 0.0);
        EXPECT_NEAR(border / side, expected, 0.01);
    }
    EXPECT_EQ(stack.undo.count(), entries); // one each
}
