// The palette under one product's host configuration (built once per
// product, SCALORA_PALETTE_PRODUCT naming it): every tool code has a
// stand-in maker; the groups the product's palette builds and skips, the
// buttons' first enabled states, the button slots the shortcut manager gets,
// and a shutdown that leaves no connection, tool or bar behind.

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "SXToolCtrlr2.h"
#include "SXToolManager.h"
#include "module_ctrlr_stub.h"
#include "pcemitter.h"
#include "pcoptionsbarlinemask.h"
#include "pcquickmaskoptionsbar.h"
#include "pctoolcontroller.h"
#include "sxhostconfig.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/widgets/TessolToolButton.h"

#ifndef SCALORA_PALETTE_PRODUCT
#error "SCALORA_PALETTE_PRODUCT names the product under test"
#endif

namespace {

using P = PCToolController;

// What one product's palette holds.
struct Product {
    const char* name;
    const char* config; // the host configuration text
    bool healing;       // the retouch list starts with the healing pair
};
constexpr Product kProducts[] = {
    {"suite", "<------,01,03,00,------>", true},  {"effects", "<------,03,03,00,------>", true},
    {"HDR", "<------,16,03,00,------>", true},    {"portrait", "<------,04,03,00,------>", true},
    {"noise", "<------,18,03,00,------>", false}, {"resize", "<------,07,03,00,------>", false},
};

const Product& productUnderTest() {
    for (const Product& p : kProducts)
        if (std::strcmp(p.name, SCALORA_PALETTE_PRODUCT) == 0) return p;
    std::abort();
}

// A tool that does nothing; its code is what the palette asks for.
class BareTool : public SXToolCtrlr2 {
public:
    void UpdateCursor() override {}
};

// Every code a group asks for, with the slot its tool lands in.
struct Code {
    KMFPreviewerToolName code;
    P::ToolSlot slot;
};
constexpr Code kGroupCodes[] = {
    {kKMFPreviewerToolMagicDropper2, P::kSlotMagicDropper},
    {kKMFPreviewerToolEyeDropper2, P::kSlotEyeDropper},
    {kKMFPreviewerToolCompositeEyeDropper2, P::kSlotCompositeDropper},
    {kKMFPreviewerToolCentering2, P::kSlotCentering},
    {kKMFPreviewerToolGrid, P::kSlotGrid},
    {kKMFPreviewerToolLevel2, P::kSlotLevel},
    {kKMFPreviewerToolKeystone2, P::kSlotKeystone},
    {kKMFPreviewerToolTransform2, P::kSlotTransform},
    {kKMFPreviewerToolQuickMask2, P::kSlotQuickMask},
    {kKMFPreviewerToolLineMask2, P::kSlotLineMask},
};

struct StandIns {
    std::vector<QPointer<QObject>> made;
    SXToolManager::ToolMaker previous[std::size(kGroupCodes)];
    StandIns() {
        for (std::size_t i = 0; i < std::size(kGroupCodes); ++i)
            previous[i] = SXToolManager::setToolMaker(kGroupCodes[i].code, [this] {
                auto* tool = new BareTool;
                made.emplace_back(tool);
                return static_cast<KMFToolCtrlrBase*>(tool);
            });
    }
    // The build's own makers come back for the tests after.
    ~StandIns() {
        for (std::size_t i = 0; i < std::size(kGroupCodes); ++i)
            SXToolManager::setToolMaker(kGroupCodes[i].code, std::move(previous[i]));
    }
};

class Module : public StubModuleCtrlr {
public:
    PCEmitter* hub = new PCEmitter;
    P* palette = new P;
    VXCoreView previewView;
    VXCoreViewController controller;
    Module() { controller.setView(&previewView); }
    ~Module() override {
        palette->Release();
        hub->Release();
    }
    QObject* emitter() override { return hub; }
    IVXModuleToolCtrlr* toolController() override { return palette; }
    VXCoreViewController* coreViewController() override { return &controller; }
    int32_t state() const override { return 1; }
};

} // namespace

TEST(ToolPaletteProduct, BuildsItsGroupsRegistersItsButtonsAndShutsDownClean) {
    const Product& product = productUnderTest();
    StandIns standIns;
    Module module;
    P& palette = *module.palette;
    VXShortcutManager* shortcuts = VXShortcutManager::instance();
    const int attachedBefore = shortcuts->attachedCount();
    palette.initialize(&module);
    ASSERT_TRUE(palette.toolsCreated());

    // Every group of this palette found its tool.
    for (const Code& c : kGroupCodes)
        EXPECT_NE(nullptr, palette.tool(c.slot)) << c.slot;
    ASSERT_NE(nullptr, palette.cropTool());
    ASSERT_NE(nullptr, palette.panZoomTool());

    // The buttons every product has, with their first enabled states; the
    // painting, retouch and text slots stay empty in the resize product.
    const struct {
        P::ButtonSlot slot;
        bool enabled;
    } buttons[] = {{P::kButtonCrop, true},
                   {P::kButtonZoom, true},
                   {P::kButtonTransform, true},
                   {P::kButtonQuickMask, false},
                   {P::kButtonLineMask, true}};
    QList<QObject*> built;
    for (const auto& b : buttons) {
        TessolToolButton* button = palette.button(b.slot);
        ASSERT_NE(nullptr, button) << b.slot;
        EXPECT_EQ(b.enabled, button->isEnabled()) << b.slot;
        built.append(button);
    }
    if (std::strcmp(product.name, "resize") == 0)
        for (int i = 0; i < P::kButtonCount; ++i)
            if (!built.contains(palette.button(P::ButtonSlot(i))))
                EXPECT_EQ(nullptr, palette.button(P::ButtonSlot(i))) << i;

    // The shortcut manager gets the 18 slots in their fixed order, empty
    // ones included.
    const QList<QObject*> handed = palette.buttonSlots();
    ASSERT_EQ(int(P::kButtonCount), handed.size());
    for (int i = 0; i < P::kButtonCount; ++i)
        EXPECT_EQ(palette.button(P::ButtonSlot(i)), handed[i]) << i;

    // The nine lists; the retouch list has the healing pair only where the
    // product heals.
    ASSERT_EQ(9u, palette.toolLists().size());
    const PCToolButtonPairs& retouch = palette.toolLists().at(QStringLiteral("Retouch"));
    EXPECT_EQ(product.healing ? 4 : 3, retouch.size());
    EXPECT_EQ(palette.button(P::kButtonCrop), palette.toolLists().at(QStringLiteral("Crop"))[0].first);
    EXPECT_EQ(palette.button(P::kButtonTransform),
              palette.toolLists().at(QStringLiteral("Transform"))[0].first);
    const PCToolButtonPairs& mask = palette.toolLists().at(QStringLiteral("Mask"));
    ASSERT_EQ(4, mask.size());
    EXPECT_EQ(palette.button(P::kButtonQuickMask), mask[2].first);
    EXPECT_EQ(palette.button(P::kButtonLineMask), mask[3].first);

    // Shutdown: no button, bar, tool, shortcut or emitter connection left.
    // The grid tool is left to the tool manager; every other tool goes.
    QPointer<QObject> grid = palette.gridTool();
    std::vector<QPointer<QObject>> gone;
    for (const QPointer<QObject>& tool : standIns.made)
        if (tool != grid) gone.push_back(tool);
    for (QObject* button : handed)
        gone.emplace_back(button);
    gone.emplace_back(palette.quickMaskBar());
    gone.emplace_back(palette.lineMaskBar());
    gone.emplace_back(palette.cropOptionsBar());
    ASSERT_GE(standIns.made.size(), std::size(kGroupCodes));
    palette.shutdown(true);
    EXPECT_FALSE(palette.toolsCreated());
    // The buttons go once the event being handled is over (a click of one
    // of them may be what shut the palette down).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (size_t i = 0; i < gone.size(); ++i)
        EXPECT_TRUE(gone[i].isNull()) << i;
    for (int i = 0; i < P::kSlotCount; ++i)
        EXPECT_EQ(nullptr, palette.tool(P::ToolSlot(i))) << i;
    for (int i = 0; i < P::kButtonCount; ++i)
        EXPECT_EQ(nullptr, palette.button(P::ButtonSlot(i))) << i;
    EXPECT_EQ(attachedBefore, shortcuts->attachedCount());
    EXPECT_FALSE(grid.isNull());
    EXPECT_FALSE(QObject::disconnect(module.hub, nullptr, &palette, nullptr));
    EXPECT_FALSE(QObject::disconnect(&palette, nullptr, module.hub, nullptr));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The product is chosen once, before any of its answers is asked.
    if (SXHostConfig::sharedInstance()->loadFromText(productUnderTest().config) != 0) return 2;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
