// The palette with tools registered by their makers (stand-ins for the tool
// classes this build lacks): the groups they bring, the brush parameters
// kept in step with tools, bars and settings, and the option bars.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SXToolCtrlr2.h"
#include "SXToolManager.h"
#include "log_capture.h"
#include "ivxmoduleview.h"
#include "module_ctrlr_stub.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/moduleframework/KMFHost.h"
#include "vxassettreeview.h"
#include "pccleanupbrushoptionsbars.h"
#include "pcemitter.h"
#include "vxcorestackpaneemitter.h"
#include "vx/widgets/TessolToolButton.h"
#include "pcmaskbugoptionsbar.h"
#include "pcmaskingbrushoptionsbar.h"
#include "pcoptionsbarlinemask.h"
#include "pcoptionsbarretouch.h"
#include "pcpanandzoomoptionsbar.h"
#include "pcquickmaskoptionsbar.h"
#include "pctexttooloptionsbar.h"
#include "pctoolcalls.h"
#include "pctoolcontroller.h"
#include "sxhostconfig.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

// A tool of any kind: it records every call by name and answers what the
// palette and the bars ask of it.
class StandInTool : public SXToolCtrlr2 {
    Q_OBJECT
public:
    std::map<QString, QVariant> last; // the last value of each setter
    std::map<QString, int> calls;
    int maximumSize = 500;
    int bugs = 0;
    uint mode = KMFToolCode("pOUT");
    bool selection = false;

    void UpdateCursor() override {}
    void record(const char* name, const QVariant& value = QVariant()) {
        last[QLatin1String(name)] = value;
        ++calls[QLatin1String(name)];
    }
    int count(const char* name) const {
        auto found = calls.find(QLatin1String(name));
        return found == calls.end() ? 0 : found->second;
    }
    QVariant value(const char* name) const {
        auto found = last.find(QLatin1String(name));
        return found == last.end() ? QVariant() : found->second;
    }

public slots:
    void setModuleCtrlr(IVXModuleCtrlr* module) { record("setModuleCtrlr", module != nullptr); }
    void setBrushSize(int size) { record("setBrushSize", std::min(size, maximumSize)); }
    int brushSize() { return value("setBrushSize").toInt(); }
    void setBrushFeather(int v) { record("setBrushFeather", v); }
    void setBrushOpacity(float v) { record("setBrushOpacity", v); }
    void setBrushFlow(int v) { record("setBrushFlow", v); }
    void setBrushAngle(int v) { record("setBrushAngle", v); }
    void setPressureControlsSize(bool on) { record("setPressureControlsSize", on); }
    void setBrushMode(uint m) {
        mode = m;
        record("setBrushMode", m);
    }
    uint brushMode() { return mode; }
    void setMode(uint m) { record("setMode", m); }
    void setSize(int v) { record("setSize", v); }
    void setAmount(int v) { record("setAmount", v); }
    void setOpacity(int v) { record("setOpacity", v); }
    void setOpacityChanging(int v) { record("setOpacityChanging", v); }
    void setFeather(int v) { record("setFeather", v); }
    void setFeatherChanging(int v) { record("setFeatherChanging", v); }
    bool hasSelection() { return selection; }
    int bugCount() { return bugs; }
    void setNewBugPreset(int v) { record("setNewBugPreset", v); }
    void setOverlaySelected(bool on) { record("setOverlaySelected", on); }
    void setOverlayOpacity(float v) { record("setOverlayOpacity", v); }

signals:
    void colorSelected(VXColor color);
    void colorSelectedChanging(VXColor color);
};

constexpr KMFPreviewerToolName kStandInCodes[] = {kKMFPreviewerToolQuickMask2, kKMFPreviewerToolLineMask2,
                                                  kKMFPreviewerToolEyeDropper2, kKMFPreviewerToolLevel2};

// Makers for the stand-ins while a test runs; the build's own makers after.
struct StandInMakers {
    StandInMakers() {
        for (std::size_t i = 0; i < std::size(kStandInCodes); ++i)
            previous[i] = SXToolManager::setToolMaker(
                kStandInCodes[i], [] { return static_cast<KMFToolCtrlrBase*>(new StandInTool); });
    }
    ~StandInMakers() {
        for (std::size_t i = 0; i < std::size(kStandInCodes); ++i)
            SXToolManager::setToolMaker(kStandInCodes[i], std::move(previous[i]));
    }
    SXToolManager::ToolMaker previous[std::size(kStandInCodes)];
};

// The palette with the group builders a painting group uses.
class TestPalette : public PCToolController {
public:
    using PCToolController::obtainTool;
};

// A module controller with its own settings file, an emitter and a view.
class ToolModule : public StubModuleCtrlr {
public:
    QTemporaryDir dir;
    KMFSettings* store;
    PCEmitter* hub = new PCEmitter;
    TestPalette* palette = new TestPalette;
    VXCoreView previewView;
    VXCoreViewController controller;
    int inverts = 0;

    explicit ToolModule(const QString& settingsFile = QString())
        : store(new KMFSettings(settingsFile.isEmpty() ? dir.filePath("module.ini") : settingsFile,
                                QSettings::IniFormat)) {
        previewView.resize(200, 100);
        controller.setView(&previewView);
    }
    ~ToolModule() override {
        palette->Release();
        hub->Release();
        delete store;
    }
    QObject* emitter() override { return hub; }
    IVXModuleToolCtrlr* toolController() override { return palette; }
    KMFSettings* settings() override { return store; }
    VXCoreViewController* coreViewController() override { return &controller; }
    int32_t state() const override { return 1; }
    void invertMask() override { ++inverts; }

    StandInTool* tool(PCToolController::ToolSlot slot) {
        return dynamic_cast<StandInTool*>(palette->tool(slot));
    }
};

} // namespace

TEST(ToolPaletteTools, RegisteredToolsBringTheirGroupsAndShutdownTakesThemBack) {
    StandInMakers makers;
    // A required tool missing from the build: the magic dropper, whose
    // maker comes back after.
    struct WithoutMagicDropper {
        SXToolManager::ToolMaker previous =
            SXToolManager::setToolMaker(kKMFPreviewerToolMagicDropper2, nullptr);
        ~WithoutMagicDropper() {
            SXToolManager::setToolMaker(kKMFPreviewerToolMagicDropper2, std::move(previous));
        }
    } withoutMagicDropper;
    scalora_test::LogCapture log;
    ToolModule module;
    module.store->setValue("QuickMaskWacomSize", true);
    module.store->setValue("MaskingBrushWacomSize", false);
    module.store->setValue("LineMaskToolOpacity", 70);
    PCToolController& palette = *module.palette;
    palette.initialize(&module);
    ASSERT_TRUE(palette.toolsCreated());

    // The quick mask and line mask come with their buttons and bars; the
    // quick-mask button starts disabled until a mask exists.
    ASSERT_NE(nullptr, palette.quickMaskTool());
    ASSERT_NE(nullptr, palette.button(PCToolController::kButtonQuickMask));
    EXPECT_FALSE(palette.button(PCToolController::kButtonQuickMask)->isEnabled());
    ASSERT_NE(nullptr, palette.button(PCToolController::kButtonLineMask));
    EXPECT_TRUE(palette.button(PCToolController::kButtonLineMask)->isEnabled());
    const PCToolButtonPairs& mask = palette.toolLists().at(QStringLiteral("Mask"));
    ASSERT_EQ(4, mask.size());
    // The mask brush paints with the masking-brush bar.
    ASSERT_NE(nullptr, palette.button(PCToolController::kButtonMaskingBrush));
    EXPECT_EQ(palette.button(PCToolController::kButtonMaskingBrush), mask[0].first);
    EXPECT_NE(nullptr, mask[0].second);
    // The brush starts in the mode its bar shows, the bar with the brush's
    // smart-brush threshold and transition.
    ASSERT_NE(nullptr, palette.maskingBrushBar());
    EXPECT_EQ(palette.maskingBrushBar()->brushModeWidget()->brushMode(),
              PCToolCall::get<uint>(palette.maskBrushTool(), "brushMode()", 0));
    EXPECT_EQ(PCToolCall::get<int>(palette.maskBrushTool(), "smartBrushThreshold()", -1),
              palette.maskingBrushBar()->bruskoThresholdWidget()->value());
    EXPECT_EQ(palette.button(PCToolController::kButtonQuickMask), mask[2].first);
    EXPECT_EQ(static_cast<QWidget*>(palette.quickMaskBar()), mask[2].second);
    EXPECT_EQ(static_cast<QWidget*>(palette.lineMaskBar()), mask[3].second);
    // The blur bar offers its three modes, the chisel bar two.
    const PCToolButtonPairs& refine = palette.toolLists().at(QStringLiteral("Refine"));
    ASSERT_EQ(3, refine.size());
    auto* chiselBar = qobject_cast<PCChiselBrushOptionsBar*>(refine[1].second);
    auto* blurBar = qobject_cast<PCBlurBrushOptionsBar*>(refine[2].second);
    ASSERT_NE(nullptr, chiselBar);
    ASSERT_NE(nullptr, blurBar);
    EXPECT_EQ(2, chiselBar->modeWidget()->count());
    EXPECT_EQ(3, blurBar->modeWidget()->count());
    // The eye dropper forwards its colours to the emitter.
    ASSERT_NE(nullptr, palette.eyeDropperTool());
    QList<QColor> colours;
    QObject::connect(module.hub, &PCEmitter::dropperColorChanged, [&](VXColor c) { colours.append(c); });
    emit module.tool(PCToolController::kSlotEyeDropper)->colorSelected(QColor(Qt::red));
    EXPECT_EQ(QList<QColor>{QColor(Qt::red)}, colours);
    // The panes connect by text spelling the type QColor; the hub's signals
    // answer to that spelling too.
    QAction picked;
    int picks = 0;
    QObject::connect(&picked, &QAction::triggered, [&] { ++picks; });
    EXPECT_TRUE(QObject::connect(module.hub, SIGNAL(dropperColorChanging(QColor)), &picked, SLOT(trigger())));
    emit module.tool(PCToolController::kSlotEyeDropper)->colorSelectedChanging(QColor(Qt::blue));
    EXPECT_EQ(1, picks);
    // The panes' range droppers hear the hub as the panes' emitter: the
    // colours arrive through its member pointers.
    auto* paneHub = qobject_cast<VXCoreStackPaneEmitter*>(static_cast<QObject*>(module.hub));
    ASSERT_NE(nullptr, paneHub);
    QList<QColor> heard;
    QObject::connect(paneHub, &VXCoreStackPaneEmitter::dropperColorChanging,
                     [&](QColor c) { heard.append(c); });
    QObject::connect(paneHub, &VXCoreStackPaneEmitter::dropperColorChanged,
                     [&](QColor c) { heard.append(c); });
    emit module.tool(PCToolController::kSlotEyeDropper)->colorSelectedChanging(QColor(10, 20, 30));
    emit module.tool(PCToolController::kSlotEyeDropper)->colorSelected(QColor(40, 50, 60));
    EXPECT_EQ((QList<QColor>{QColor(10, 20, 30), QColor(40, 50, 60)}), heard);

    // Each tool keeps its own pressure key: the quick mask's saved switch
    // survives the start (it was reset from the masking brush's before).
    EXPECT_TRUE(palette.toolPressureSize(PCToolController::kToolQuickMask));
    EXPECT_TRUE(module.tool(PCToolController::kSlotQuickMask)->value("setPressureControlsSize").toBool());
    EXPECT_EQ(70, palette.toolBrushOpacity(PCToolController::kToolLineMask));
    EXPECT_EQ(70, module.tool(PCToolController::kSlotLineMask)->value("setOpacity").toInt());

    // The 18 button slots go to the shortcut manager, empty ones included.
    const QList<QObject*> buttons = palette.buttonSlots();
    ASSERT_EQ(int(PCToolController::kButtonCount), buttons.size());
    EXPECT_EQ(nullptr, buttons[PCToolController::kButtonPortrait]);
    // The Local group's brush and gradient share the mask tools.
    ASSERT_NE(nullptr, buttons[PCToolController::kButtonAdjustmentBrush]);
    EXPECT_NE(nullptr, buttons[PCToolController::kButtonAdjustableGradient]);
    EXPECT_EQ(palette.zoomButton(), buttons[PCToolController::kButtonZoom]);

    // Groups whose tools are missing are logged, the required ones as 1002.
    EXPECT_GE(log.count("(1002) createTools() the CXmd tool is not available"), 1);

    // Shutdown leaves no button, bar, tool or emitter connection behind.
    QPointer<QWidget> quickBar = reinterpret_cast<QWidget*>(palette.quickMaskBar());
    QPointer<TessolToolButton> lineButton = palette.button(PCToolController::kButtonLineMask);
    palette.shutdown(true);
    EXPECT_FALSE(palette.toolsCreated());
    // Hidden at once, gone once the event being handled is over.
    ASSERT_TRUE(lineButton);
    EXPECT_TRUE(lineButton->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(quickBar.isNull());
    EXPECT_TRUE(lineButton.isNull());
    EXPECT_EQ(nullptr, palette.quickMaskTool());
    EXPECT_EQ(nullptr, palette.lineMaskTool());
    for (int i = 0; i < PCToolController::kButtonCount; ++i)
        EXPECT_EQ(nullptr, palette.button(PCToolController::ButtonSlot(i))) << i;
    EXPECT_FALSE(QObject::disconnect(module.hub, nullptr, &palette, nullptr));
}

// A click whose handler removes its own button's group (the tools shut down
// from inside it, as a module switch does): the button lives to the end of
// its click, hidden and out of the palette, and goes after.
TEST(ToolPaletteTools, AButtonWhoseClickRemovesItsOwnGroupOutlivesItsClick) {
    StandInMakers makers;
    ToolModule module;
    PCToolController& palette = *module.palette;
    palette.initialize(&module);
    QPointer<TessolToolButton> button = palette.button(PCToolController::kButtonLineMask);
    ASSERT_TRUE(button);
    button->setEnabled(true);
    button->show();
    bool aliveAfterRemoving = false;
    QObject::connect(button, &QAbstractButton::clicked, [&] {
        palette.shutdown(true);
        aliveAfterRemoving = !button.isNull();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(aliveAfterRemoving) << "deleted inside its own click";
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(palette.button(PCToolController::kButtonLineMask), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(button.isNull()) << "gone once its event is over";
}

// Each tool option bar of the suite's edit module: a button of the bar
// whose click shuts the tools down (a module switch, a photo closed)
// lives to the end of its click, hidden at once, and the bar goes once the
// event is over, even after the module, its emitter and its palette are
// gone (a bar of sliders only is shut down from elsewhere). The bars were
// deleted at once, inside their own button's click; deleted later, the
// text bar's destructor wrote into the module's freed emitter.
TEST(ToolPaletteTools, ABarButtonWhoseClickShutsTheToolsOutlivesItsClickAndTheModule) {
    // The suite, whose edit module has every tool.
    ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText("<------,01,03,00,------>"), 0);
    const struct {
        const char* what;
        std::function<QWidget*(PCToolController&)> bar;
    } bars[] = {
        {"text", [](PCToolController& p) { return static_cast<QWidget*>(p.mTextBar); }},
        {"masking brush", [](PCToolController& p) { return static_cast<QWidget*>(p.mMaskingBrushBar); }},
        {"mask bug", [](PCToolController& p) { return static_cast<QWidget*>(p.mMaskBugBar); }},
        {"quick mask", [](PCToolController& p) { return static_cast<QWidget*>(p.quickMaskBar()); }},
        {"line mask", [](PCToolController& p) { return static_cast<QWidget*>(p.lineMaskBar()); }},
        {"refine", [](PCToolController& p) { return static_cast<QWidget*>(p.mRefineBar); }},
        {"chisel", [](PCToolController& p) { return static_cast<QWidget*>(p.mChiselBar); }},
        {"blur", [](PCToolController& p) { return static_cast<QWidget*>(p.mBlurBar); }},
        {"retouch", [](PCToolController& p) { return static_cast<QWidget*>(p.mRetouchBar); }},
        {"clone stamp", [](PCToolController& p) { return static_cast<QWidget*>(p.mCloneStampBar); }},
        {"erase", [](PCToolController& p) { return static_cast<QWidget*>(p.mEraskoBar); }},
        {"healing", [](PCToolController& p) { return static_cast<QWidget*>(p.mHealingBar); }},
        {"crop", [](PCToolController& p) { return static_cast<QWidget*>(p.cropOptionsBar()); }},
        {"pan and zoom", [](PCToolController& p) { return static_cast<QWidget*>(p.panAndZoomBar()); }},
    };
    for (const auto& b : bars) {
        SCOPED_TRACE(b.what);
        StandInMakers makers;
        auto module = std::make_unique<ToolModule>();
        PCToolController& palette = *module->palette;
        palette.initialize(module.get());
        QPointer<QWidget> bar = b.bar(palette);
        ASSERT_TRUE(bar) << "the suite's palette has this bar";
        bar->show();
        // A shown button without a drop-down menu (a press opens that), its
        // own work left out: its click shuts the tools down.
        QAbstractButton* button = nullptr;
        for (QAbstractButton* candidate : bar->findChildren<QAbstractButton*>()) {
            auto* tool = qobject_cast<QToolButton*>(candidate);
            if (candidate->isVisible() && candidate->isEnabled() && !(tool && tool->menu())) {
                button = candidate;
                break;
            }
        }
        if (button) {
            QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
            QPointer<QAbstractButton> clicked = button;
            bool barAliveAfterShutdown = false;
            QObject::connect(button, &QAbstractButton::clicked, [&] {
                palette.shutdown(true);
                barAliveAfterShutdown = !bar.isNull() && !clicked.isNull();
            });
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
            EXPECT_TRUE(barAliveAfterShutdown) << "deleted inside its own button's click";
        } else {
            // A bar of sliders only: shut down from elsewhere.
            palette.shutdown(true);
        }
        ASSERT_TRUE(bar);
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(b.bar(palette), nullptr) << "the palette let go of it";
        // The module, its emitter and its palette go first; the bar after.
        module.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(bar.isNull()) << "gone once its event is over";
    }
}

TEST(ToolPaletteTools, BrushParametersReachToolBarAndSettingsOnce) {
    StandInMakers makers;
    ToolModule module;
    TestPalette& palette = *module.palette;
    palette.initialize(&module);
    StandInTool* quick = module.tool(PCToolController::kSlotQuickMask);
    StandInTool* line = module.tool(PCToolController::kSlotLineMask);
    ASSERT_TRUE(quick && line);
    PCQuickMaskOptionsBar* quickBar = palette.quickMaskBar();
    PCOptionsBarLineMask* lineBar = palette.lineMaskBar();
    QSignalSpy quickEchoes(quickBar, &TessolBrushModeSizeOptionsBar::brushSizeChanged);
    QSignalSpy lineEchoes(lineBar->opacityWidget(), &TessolHSliderEditWidgetBase::valueChanged);

    struct Case {
        const char* what;
        std::function<void()> set;
        int stored;
        std::function<int()> tool;
        std::function<int()> bar;
        const char* key;
    };
    const Case cases[] = {
        {"quick-mask size", [&] { palette.setToolBrushSize(5, 300); }, 300,
         [&] { return quick->value("setBrushSize").toInt(); },
         [&] { return quickBar->brushSizeWidget()->value(); }, "QuickMaskBrushSize"},
        {"a size above the tool's maximum stores the maximum", [&] { palette.setToolBrushSize(5, 900); }, 500,
         [&] { return quick->value("setBrushSize").toInt(); },
         [&] { return quickBar->brushSizeWidget()->value(); }, "QuickMaskBrushSize"},
        {"line-mask opacity clamped", [&] { palette.setToolBrushOpacity(15, 130); }, 100,
         [&] { return line->value("setOpacity").toInt(); }, [&] { return lineBar->opacityWidget()->value(); },
         "LineMaskToolOpacity"},
        {"line-mask feather clamped", [&] { palette.setToolBrushFeather(15, -5); }, 0,
         [&] { return line->value("setFeather").toInt(); }, [&] { return lineBar->featherWidget()->value(); },
         "LineMaskToolFeather"},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(c.stored, c.tool()) << c.what;
        EXPECT_EQ(c.stored, c.bar()) << c.what;
        EXPECT_EQ(c.stored, module.store->value(c.key).toInt()) << c.what;
    }
    // The bars were written with their signals blocked: nothing echoed.
    EXPECT_EQ(0, quickEchoes.count());
    EXPECT_EQ(0, lineEchoes.count());

    // The size shortcuts step through the slider's table for the current
    // tool, and the quick-mask bar follows while it is ordered in.
    palette.selectTool(PCToolController::kToolQuickMask, true);
    palette.setToolBrushSize(5, 100);
    quickBar->orderIn();
    emit module.hub->brushSizeLarger();
    EXPECT_EQ(TessolBrushSizeHSliderEditWidgetBase::nextBrushSizeIncremented(100), palette.toolBrushSize(5));
    EXPECT_EQ(palette.toolBrushSize(5), quickBar->brushSizeWidget()->value());
    EXPECT_EQ(palette.toolBrushSize(5), module.store->value("QuickMaskBrushSize").toInt());
    emit module.hub->brushSizeSmaller();
    EXPECT_EQ(100, palette.toolBrushSize(5));

    // Mode toggles: the quick mask's own mode flips and the emitter says so.
    QSignalSpy modeChanged(module.hub, qOverload<>(&PCEmitter::brushModeChanged));
    emit module.hub->toggleBrushMode();
    EXPECT_EQ(KMFToolCode("ptIN"), quick->mode);
    EXPECT_EQ(1, modeChanged.count());

    // Disabling the current tool's group falls back to pan and zoom.
    emit module.hub->enableQuickMaskTool(false);
    EXPECT_FALSE(palette.button(PCToolController::kButtonQuickMask)->isEnabled());
    EXPECT_EQ(PCToolController::kToolPanZoom, palette.currentTool());
}

TEST(ToolPaletteTools, ABrushSizeSetByShortcutComesBackAtTheNextStart) {
    StandInMakers makers;
    QTemporaryDir dir;
    const QString file = dir.filePath("module.ini");
    {
        ToolModule module(file);
        module.palette->initialize(&module);
        module.palette->selectTool(PCToolController::kToolQuickMask, true);
        emit module.hub->brushSizeLarger(); // 200 -> the next step
        module.store->sync();
    }
    ToolModule again(file);
    again.palette->initialize(&again);
    const int expected = TessolBrushSizeHSliderEditWidgetBase::nextBrushSizeIncremented(200);
    EXPECT_EQ(expected, again.palette->toolBrushSize(PCToolController::kToolQuickMask));
    EXPECT_EQ(expected, again.tool(PCToolController::kSlotQuickMask)->value("setBrushSize").toInt());
    EXPECT_EQ(expected, again.palette->quickMaskBar()->brushSizeWidget()->value());
}

// The masking brush paints with what its bar shows from the first stroke:
// a fresh profile's feather 25 and size 150, or what was stored. The tool
// kept its own feather 0 (a hard edge under a bar that said 25) and never
// read the stored values back.
TEST(ToolPaletteTools, TheMaskingBrushStartsWithTheValuesItsBarShows) {
    struct Case {
        const char* what;
        std::map<QString, int> stored;
        int size, feather, opacity, flow;
    };
    const Case cases[] = {
        {"a fresh profile", {}, 150, 25, 100, 100},
        {"stored values",
         {{"MaskingBrushSize", 320},
          {"MaskingBrushFeather", 60},
          {"MaskingBrushOpacity", 45},
          {"MaskingBrushFlow", 70}},
         320,
         60,
         45,
         70},
    };
    // The suite, whose edit module has the mask tools.
    ASSERT_EQ(SXHostConfig::sharedInstance()->loadFromText("<------,01,03,00,------>"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInMakers makers;
        SXToolManager::ToolMaker previous = SXToolManager::setToolMaker(
            kKMFPreviewerToolMaskBrush2, [] { return static_cast<KMFToolCtrlrBase*>(new StandInTool); });
        ToolModule module;
        for (const auto& [key, value] : c.stored)
            module.store->setValue(key, value);
        module.palette->initialize(&module);
        StandInTool* brush = module.tool(PCToolController::kSlotMaskBrush);
        ASSERT_NE(nullptr, brush);
        EXPECT_EQ(c.size, brush->value("setBrushSize").toInt());
        EXPECT_EQ(c.feather, brush->value("setBrushFeather").toInt());
        EXPECT_EQ(float(c.opacity), brush->value("setBrushOpacity").toFloat());
        EXPECT_EQ(c.flow, brush->value("setBrushFlow").toInt());
        EXPECT_EQ(c.size, module.palette->toolBrushSize(PCToolController::kToolMaskingBrush));
        EXPECT_EQ(c.feather, module.palette->toolBrushFeather(PCToolController::kToolMaskingBrush));
        EXPECT_EQ(c.flow, module.palette->toolBrushFlow(PCToolController::kToolMaskingBrush));
        SXToolManager::setToolMaker(kKMFPreviewerToolMaskBrush2, std::move(previous));
    }
}

TEST(ToolPaletteTools, AnglesFoldIntoTheHalfTurnBothWays) {
    ToolModule module;
    PCToolController& p = *module.palette;
    p.initialize(&module);
    const struct {
        int in;
        int out;
    } cases[] = {{270, -90},  {-270, 90},   {-190, 170}, {190, -170},
                 {540, -180}, {-180, -180}, {180, 180},  {45, 45}};
    for (const auto& c : cases) {
        p.setToolBrushAngle(3, c.in);
        EXPECT_EQ(c.out, p.toolBrushAngle(3)) << c.in;
        EXPECT_EQ(c.out, p.toolBrushAngle(34)) << c.in; // the shared masking-brush indices
    }
}

TEST(ToolPaletteBars, CleanupBarsMapModesAndIgnoreSignalsForAnotherTool) {
    ToolModule module;
    module.palette->initialize(&module);
    StandInTool* blurTool = new StandInTool;
    StandInTool* chiselTool = new StandInTool;
    {
        PCBlurBrushOptionsBar blur(blurTool, &module);
        PCChiselBrushOptionsBar chisel(chiselTool, &module);
        blur.addNormalBrushMode();
        EXPECT_EQ(3, blur.modeWidget()->count());
        EXPECT_EQ(2, chisel.modeWidget()->count());
        EXPECT_EQ(5, chisel.amountWidget()->minimum());

        module.palette->selectTool(PCToolController::kToolChisel, true);
        blur.onModeComboChanged(1);
        EXPECT_EQ(0, blurTool->count("setMode")); // the blur brush is not current
        chisel.onModeComboChanged(7);             // beyond the map
        EXPECT_EQ(KMFToolCode("pOUT"), chiselTool->value("setMode").toUInt());
        chisel.onBrushSizeSliderChanged(33);
        EXPECT_EQ(33, chiselTool->value("setSize").toInt());

        const struct {
            PCCleanupBrushOptionsBar* bar;
            uint32_t mode;
            int index;
        } shows[] = {{&blur, KMFToolCode("eras"), 2},
                     {&blur, KMFToolCode("ptIN"), 1},
                     {&chisel, KMFToolCode("eras"), 0},
                     {&chisel, KMFToolCode("ptIN"), 1}};
        for (const auto& s : shows) {
            s.bar->updateMode(s.mode);
            EXPECT_EQ(s.index, s.bar->modeWidget()->currentIndex());
        }
    }
    blurTool->Release();
    chiselTool->Release();
}

TEST(ToolPaletteBars, MaskBugButtonsFollowTheBugCountAndPresetsTravelAsValues) {
    ToolModule module;
    StandInTool* tool = new StandInTool;
    {
        PCMaskBugOptionsBar bar(&module);
        bar.setToolCtrlr(tool);
        const struct {
            int bugs;
            bool add;
            bool remove;
        } counts[] = {{0, true, false}, {3, true, true}, {6, false, true}};
        for (const auto& c : counts) {
            tool->bugs = c.bugs;
            bar.refreshBugButtons();
            EXPECT_EQ(c.add, bar.addButton()->isEnabled()) << c.bugs;
            EXPECT_EQ(c.remove, bar.deleteButton()->isEnabled()) << c.bugs;
        }
        bar.setPresetUserData(3, QVariant(5)); // the value, not the index, travels
        bar.onBugPresetChanged(3);
        EXPECT_EQ(5, tool->value("setNewBugPreset").toInt());
        bar.setBugPresetAndBlockSignals(2);
        bar.selectBugPresetByValue(9);
        EXPECT_EQ(2, bar.bugPreset());
        bar.selectBugPresetByValue(5);
        EXPECT_EQ(3, bar.bugPreset());
        bar.setBugShape(0);
        EXPECT_EQ(TessolBrushModeCode("bsNO"), bar.bugShape());
    }
    tool->Release();
}

TEST(ToolPaletteBars, LineMaskStoresOpacityOnlyWhenTheDragEnds) {
    StandInMakers makers;
    ToolModule module;
    module.palette->initialize(&module);
    PCOptionsBarLineMask* bar = module.palette->lineMaskBar();
    StandInTool* tool = module.tool(PCToolController::kSlotLineMask);
    ASSERT_TRUE(bar && tool);
    module.palette->setToolBrushOpacity(15, 100);
    bar->orderIn();
    emit bar->opacityWidget()->valueChanging(40);
    EXPECT_EQ(40, tool->value("setOpacityChanging").toInt());
    EXPECT_EQ(100, module.palette->toolBrushOpacity(15));
    emit bar->opacityWidget()->valueChanged(45);
    EXPECT_EQ(45, module.palette->toolBrushOpacity(15));
    EXPECT_EQ(45, module.store->value("LineMaskToolOpacity").toInt());
    // Without a selected line mask, delete is off.
    bar->updateControls();
    EXPECT_FALSE(bar->deleteButton()->isEnabled());
    // After orderOut the emitter's mode changes no longer reach the combo.
    bar->orderOut();
    tool->mode = KMFToolCode("ptIN");
    emit module.hub->brushModeChanged();
    EXPECT_EQ(KMFToolCode("pOUT"), bar->modeWidget()->brushMode());
    bar->orderIn();
    EXPECT_EQ(KMFToolCode("ptIN"), bar->modeWidget()->brushMode());
}

TEST(ToolPaletteBars, QuickMaskBarWithoutAToolShowsItsEmptyState) {
    // The build's quick mask tool taken out for the test, given back after.
    struct WithoutQuickMask {
        SXToolManager::ToolMaker previous = SXToolManager::setToolMaker(kKMFPreviewerToolQuickMask2, nullptr);
        ~WithoutQuickMask() { SXToolManager::setToolMaker(kKMFPreviewerToolQuickMask2, std::move(previous)); }
    } withoutQuickMask;
    ToolModule module;
    module.palette->initialize(&module);
    PCQuickMaskOptionsBar bar(&module);
    bar.updateControls();
    EXPECT_FALSE(bar.resetButton()->isEnabled());
    EXPECT_FALSE(bar.applyButton()->isEnabled());
    EXPECT_FALSE(bar.doneButton()->isEnabled());
    EXPECT_TRUE(bar.showHUDCheckbox()->isChecked());
    EXPECT_TRUE(bar.refineEdgeCheckbox()->isChecked());
    EXPECT_EQ(100, bar.overlayOpacitySlider()->value());
    // No pressure switch is written at construction.
    EXPECT_FALSE(module.store->contains("QuickMaskWacomSize"));
    EXPECT_FALSE(module.store->contains("MaskingBrushWacomSize"));
}

TEST(ToolPaletteBars, HealingOverlayShortcutLivesOnlyWhileOrderedIn) {
    ToolModule module;
    module.palette->initialize(&module);
    StandInTool* tool = new StandInTool;
    {
        PCOptionsBarRetouchHeal bar(&module);
        bar.setToolCtrlr(tool);
        EXPECT_EQ(nullptr, bar.overlayShortcut());
        bar.orderIn();
        QShortcut* shortcut = bar.overlayShortcut();
        ASSERT_NE(nullptr, shortcut);
        emit shortcut->activated();
        EXPECT_TRUE(tool->value("setOverlaySelected").toBool());
        emit shortcut->activated();
        EXPECT_FALSE(tool->value("setOverlaySelected").toBool());
        EXPECT_EQ(2, tool->count("setOverlaySelected"));
        bar.orderOut();
        EXPECT_EQ(nullptr, bar.overlayShortcut());
    }
    tool->Release();
}

TEST(ToolPaletteBars, RetouchBarsShowOnlyTheirOwnToolsSizes) {
    ToolModule module;
    module.palette->initialize(&module);
    PCOptionsBarRetouch retouch(&module);
    PCOptionsBarRetouch clone(&module);
    clone.setToolIndex(25);
    PCOptionsBarErasko erasko(&module);
    module.palette->mRetouchBar = &retouch;
    module.palette->mCloneStampBar = &clone;
    retouch.brushSizeWidget()->setValueAndBlockSignals(50);
    module.palette->selectTool(25, true);
    module.palette->setToolBrushSize(25, 75);
    EXPECT_EQ(75, clone.brushSizeWidget()->value());
    EXPECT_EQ(50, retouch.brushSizeWidget()->value());
    module.palette->mRetouchBar = nullptr;
    module.palette->mCloneStampBar = nullptr;
    erasko.show();
    EXPECT_TRUE(erasko.brushOpacityWidget()->isHidden());
    EXPECT_TRUE(erasko.brushFeatherWidget()->isHidden());
}

namespace {

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson();
}

} // namespace

TEST(ToolPaletteBars, BrushStylesAreAppliedComparedAndRefusedWhenMalformed) {
    scalora_test::LogCapture log;
    ToolModule module;
    PCToolController& p = *module.palette;
    p.initialize(&module);
    PCMaskingBrushOptionsBar bar(&module);
    p.mMaskingBrushBar = &bar;
    p.selectTool(PCToolController::kToolMaskingBrush, true);
    p.setToolBrushSize(3, 150);
    p.setToolBrushOpacity(3, 100);

    // A style with only a size changes only the size.
    ASSERT_EQ(kVXNoErr, bar.applyBrushStyle(json({{"size", 250}})));
    EXPECT_EQ(250, p.toolBrushSize(3));
    EXPECT_EQ(100, p.toolBrushOpacity(3));
    EXPECT_EQ(250, bar.brushSizeWidget()->value());

    // Saved and compared: equal until a value moves.
    QByteArray saved;
    ASSERT_EQ(kVXNoErr, bar.currentSettingsData(&saved));
    EXPECT_TRUE(bar.matchesSettings(saved));
    p.setToolBrushOpacity(3, 60);
    EXPECT_FALSE(bar.matchesSettings(saved));
    bar.setStyleState(QString(), QStringLiteral("Soft"), true);
    EXPECT_EQ(QStringLiteral("Soft*"), bar.styleMenuPopup()->text());
    bar.setStyleState(QString(), QStringLiteral("Soft"), false);
    EXPECT_EQ(QStringLiteral("Soft"), bar.styleMenuPopup()->text());

    // Outside input: wrong types and malformed text change nothing; values
    // go through the clamps; a tip is never looked up as a path.
    const struct {
        const char* what;
        QByteArray data;
        int size;
        int opacity;
    } cases[] = {
        {"not json", QByteArray("{size: 9"), 250, 60},
        {"an array", QByteArray("[1,2]"), 250, 60},
        {"strings for numbers", json({{"size", "9"}, {"opacity", true}}), 250, 60},
        {"opacity clamped", json({{"opacity", 400}}), 250, 100},
    };
    for (const auto& c : cases) {
        bar.applyBrushStyle(c.data);
        EXPECT_EQ(c.size, p.toolBrushSize(3)) << c.what;
        EXPECT_EQ(c.opacity, p.toolBrushOpacity(3)) << c.what;
    }
    EXPECT_TRUE(bar.matchesSettings(QByteArray("not json"))); // unreadable counts as not modified
    bar.applyBrushStyle(json({{"brush_category", "../../.."}, {"brush_name", "passwd.png"}, {"feather", 7}}));
    EXPECT_TRUE(p.toolCustomBrushCategory(3).isEmpty()); // back to the round brush
    EXPECT_TRUE(p.toolCustomBrushName(3).isEmpty());
    EXPECT_EQ(7, p.toolBrushFeather(3)); // the style's feather after the tip's
    p.mMaskingBrushBar = nullptr;
}

namespace {

// An asset manager whose brush collection is one folder of tips.
class BrushAssets : public KMFAssetMgr {
public:
    VXQtPath folder;
    void loadCollection(KMFAssetKind kind, KMFAssetCollection* collection) override {
        if (kind == KMFAssetKind::kBrushShapes) collection->loadFolder(folder, false, {"png"});
    }
    void changed() { emit assetsChanged(); }
};

class AssetModule : public ToolModule {
public:
    BrushAssets* assets = nullptr;
    KMFAssetMgr* assetMgr() override { return assets; }
};

} // namespace

TEST(ToolPaletteBars, CustomTipsArePickedFromTheAssetTreeView) {
    QTemporaryDir tips;
    ASSERT_TRUE(QDir(tips.path()).mkpath("Grunge"));
    for (const char* name : {"Grunge/Spatter.png", "Grunge/Stone.png"}) {
        QImage tip(32, 16, QImage::Format_Grayscale8);
        tip.fill(200);
        ASSERT_TRUE(tip.save(tips.filePath(name)));
    }
    BrushAssets assets;
    assets.folder = VXQtPath(tips.path());
    AssetModule module;
    module.assets = &assets;
    PCToolController& p = *module.palette;
    p.initialize(&module);
    PCMaskingBrushOptionsBar bar(&module);
    p.mMaskingBrushBar = &bar;
    p.selectTool(PCToolController::kToolMaskingBrush, true);

    // The drop-down holds the picker; its first row is the round brush,
    // then the category with its tips in one row of icons.
    VXAssetTreeView* view = bar.customBrushView();
    ASSERT_NE(nullptr, view);
    ASSERT_NE(nullptr, bar.customBrushMenu());
    EXPECT_EQ(bar.customBrushMenu(), bar.customBrushToolButton()->menu());
    QAbstractItemModel* model = view->model();
    ASSERT_EQ(2, model->rowCount());
    EXPECT_EQ(QStringLiteral("circle"), model->index(0, 0).data().toString());
    EXPECT_EQ(model->index(0, 0), view->currentIndex());
    const QModelIndex grunge = model->index(1, 0);
    EXPECT_EQ(QStringLiteral("Grunge"), grunge.data().toString());
    ASSERT_EQ(1, model->rowCount(grunge));
    const QModelIndex stone = model->index(0, 1, grunge);
    EXPECT_EQ(QStringLiteral("Stone"), stone.data().toString());
    EXPECT_EQ(QStringLiteral("Stone.png"), stone.data(Qt::UserRole + 1).toString());
    EXPECT_FALSE(qvariant_cast<QIcon>(stone.data(Qt::DecorationRole)).isNull());

    // Choosing a tip gives the current tool its category and file, feather
    // 0; the round brush gives feather 25 back.
    view->setCurrentIndex(stone);
    EXPECT_EQ(QStringLiteral("Grunge"), p.toolCustomBrushCategory(3));
    EXPECT_EQ(QStringLiteral("Stone.png"), p.toolCustomBrushName(3));
    EXPECT_FALSE(p.toolCustomBrushIsUser(3));
    EXPECT_EQ(0, p.toolBrushFeather(3));
    EXPECT_EQ(QStringLiteral("Stone"), bar.customBrushToolButton()->toolTip());
    view->setCurrentIndex(model->index(0, 0));
    EXPECT_TRUE(p.toolCustomBrushCategory(3).isEmpty());
    EXPECT_EQ(25, p.toolBrushFeather(3));

    // A stored style finds its tip among the collection's items by category
    // and name; the picker's choice is cleared.
    ASSERT_EQ(kVXNoErr,
              bar.applyBrushStyle(json({{"brush_category", "Grunge"}, {"brush_name", "Spatter.png"}})));
    EXPECT_EQ(QStringLiteral("Spatter.png"), p.toolCustomBrushName(3));
    EXPECT_FALSE(view->currentIndex().isValid());

    // New assets rebuild the picker.
    QImage tip(8, 8, QImage::Format_Grayscale8);
    tip.fill(90);
    ASSERT_TRUE(tip.save(tips.filePath("Grunge/Wood.png")));
    assets.changed(); // the collection was given back, so it is read again
    ASSERT_NE(nullptr, bar.customBrushView());
    const QModelIndex again = bar.customBrushView()->model()->index(1, 0);
    EXPECT_EQ(QStringLiteral("Wood"), bar.customBrushView()->model()->index(0, 2, again).data().toString());
    p.mMaskingBrushBar = nullptr;
}

#include "test_palette_tools.moc"

// Every option bar once, offscreen; with SCALORA_SCREENSHOT_DIR set each is
// saved there as a PNG.
TEST(ToolPaletteBars, EveryBarShowsItsControls) {
    ToolModule module;
    module.palette->initialize(&module);
    StandInTool* tool = new StandInTool;
    {
        PCMaskingBrushOptionsBar masking(&module);
        PCMaskBugOptionsBar bug(&module);
        PCBlurBrushOptionsBar blur(tool, &module);
        PCChiselBrushOptionsBar chisel(tool, &module);
        PCOptionsBarRetouch retouch(&module);
        PCOptionsBarErasko erasko(&module);
        PCOptionsBarRetouchHeal heal(&module);
        PCOptionsBarLineMask line(&module);
        PCQuickMaskOptionsBar quick(&module);
        PCRefineBrushOptionsBar refine(&module);
        PCTextToolOptionsBar text(&module);
        const QList<QPair<QWidget*, const char*>> bars = {
            {&masking, "masking-brush"}, {&bug, "mask-bug"},  {&blur, "blur"},    {&chisel, "chisel"},
            {&retouch, "retouch"},       {&erasko, "erasko"}, {&heal, "healing"}, {&line, "line-mask"},
            {&quick, "quick-mask"},      {&refine, "refine"}, {&text, "text"}};
        const QString dir = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR");
        for (const auto& bar : bars) {
            bar.first->resize(std::max(bar.first->sizeHint().width(), 600), 36);
            bar.first->show();
            QApplication::processEvents();
            EXPECT_GT(bar.first->findChildren<QWidget*>().size(), 1) << bar.second;
            if (!dir.isEmpty())
                bar.first->grab().save(dir + QStringLiteral("/bar-%1.png").arg(QLatin1String(bar.second)));
            bar.first->hide();
        }
    }
    tool->Release();
}

namespace {

// The host's preview state and view toggles, recorded.
class ToggleHost : public KMFHost {
public:
    bool preview = false;
    bool softProof = true;
    bool maskOverlay = true;
    VXPreviewDisplayMode mode = kVXPreviewDisplayModeSideBySideH;
    std::map<QString, bool> buttons;
    bool isPreviewEnabled() override { return preview; }
    bool isSoftProofEnabled() override { return softProof; }
    void setSoftProofEnabled(bool on) override { softProof = on; }
    bool isMaskOverlayVisible() override { return maskOverlay; }
    void setMaskOverlayVisible(bool on) override { maskOverlay = on; }
    VXPreviewDisplayMode displayMode() override { return mode; }
    bool setDisplayMode(VXPreviewDisplayMode m, bool) override {
        mode = m;
        return true;
    }
    void setPreviewButtonEnabled(bool on) override { buttons["preview"] = on; }
    void setSoftProofButtonEnabled(bool on) override { buttons["softproof"] = on; }
    void setDisplayModeButtonEnabled(bool on) override { buttons["display"] = on; }
    void setMaskModeButtonEnabled(bool on) override { buttons["mask"] = on; }
    std::vector<uint32_t> checkedTools; // the well's checkToolButton calls
    void checkToolButton(uint32_t code) override { checkedTools.push_back(code); }
};

// A module view that records what the palette asks of it.
class RecordingView : public IVXModuleView {
public:
    QList<QPair<bool, bool>> previewCalls;
    QWidget* widget() override { return nullptr; }
    void zoomFitSlot() override {}
    void setPreviewZoomSlot(VXPreviewZoomStop) override {}
    void applySlot() override {}
    void cancelSlot() override {}
    void zoomInSlot() override {}
    void zoomOutSlot() override {}
    void zoomActualSizeSlot() override {}
    void onPreviewToggle() override {}
    void onTogglePreviewCompareMode() override {}
    void onTogglePreviewMapMode() override {}
    void onBlackBackgroundSlot() override {}
    void onDarkGrayBackgroundSlot() override {}
    void onLightGrayBackgroundSlot() override {}
    void onWhiteBackgroundSlot() override {}
    void debugCreateUndoDockWidget() override {}
    void selectLocalAdjustmentsTab() override {}
    void selectPortraitTab() override {}
    void setPreviewEnabled(bool on, bool flag) override { previewCalls.append({on, flag}); }
    void onDocLoaded() override {}
};

class EditModule : public ToolModule {
public:
    ToggleHost hostStandIn;
    RecordingView* moduleView = new RecordingView;
    ~EditModule() override { moduleView->Release(); }
    KMFHost* host() override { return &hostStandIn; }
    QObject* view() override { return moduleView; }
};

} // namespace

// Entering and leaving crop in the edit module: the panes and the view
// toggles go off and come back, the preview is forced on and then restored
// as it was, and soft proof, mask preview and the display mode are reset.
TEST(ToolPaletteTools, CropInTheEditModuleTurnsThePreviewOnAndLeavingRestoresIt) {
    EditModule module;
    PCToolController& p = *module.palette;
    p.initialize(&module);
    ASSERT_NE(nullptr, p.cropTool());
    QSignalSpy panes(module.hub, &PCEmitter::enablePanes);

    const struct {
        const char* step;
        int32_t index;
        bool force;
        bool panesOn;
        QList<QPair<bool, bool>> preview; // the view's setPreviewEnabled calls so far
    } steps[] = {
        {"to crop with the preview off", PCToolController::kToolCrop, false, false, {{true, true}}},
        // The same index without force switches nothing, but the toggles
        // and the panes are enabled again.
        {"crop again, not forced", PCToolController::kToolCrop, false, true, {{true, true}}},
        {"back to pan and zoom", PCToolController::kToolPanZoom, false, true, {{true, true}, {false, true}}},
        {"an index without a code", 22, false, true, {{true, true}, {false, true}}},
    };
    for (const auto& s : steps) {
        p.selectTool(s.index, s.force);
        ASSERT_FALSE(panes.isEmpty()) << s.step;
        EXPECT_EQ(s.panesOn, panes.takeLast()[0].toBool()) << s.step;
        for (const char* button : {"preview", "softproof", "display", "mask"})
            EXPECT_EQ(s.panesOn, module.hostStandIn.buttons[QLatin1String(button)])
                << s.step << " " << button;
        EXPECT_EQ(s.preview, module.moduleView->previewCalls) << s.step;
    }
    EXPECT_FALSE(module.hostStandIn.softProof);
    EXPECT_FALSE(module.hostStandIn.maskOverlay);
    EXPECT_EQ(kVXPreviewDisplayModeSingle, module.hostStandIn.mode);
}

// A tool's bar belongs to its photo: with the Line Mask current, a photo
// opened (or the tool finished before a save) makes pan and zoom current
// and has the well check its button, which shows its bar. The palette
// only checked the button, so the Line Mask bar stayed above the next
// photos with pan and zoom current.
TEST(ToolPaletteTools, ANewPhotoShowsPanAndZoomsBarWhateverToolWasCurrent) {
    StandInMakers makers;
    for (const char* road : {"a photo opened", "the tool finished"}) {
        SCOPED_TRACE(road);
        EditModule module;
        PCToolController& p = *module.palette;
        p.initialize(&module);
        ASSERT_NE(nullptr, module.tool(PCToolController::kSlotLineMask));
        p.selectTool(PCToolController::kToolLineMask, true);
        ASSERT_EQ(PCToolController::kToolLineMask, p.currentTool());
        module.hostStandIn.checkedTools.clear();
        if (std::string(road) == "a photo opened")
            p.activateTools();
        else
            p.finishCurrentTool();
        EXPECT_EQ(PCToolController::kToolPanZoom, p.currentTool());
        ASSERT_FALSE(module.hostStandIn.checkedTools.empty());
        EXPECT_EQ(uint32_t(kKMFPreviewerToolPanZoom), module.hostStandIn.checkedTools.back());
    }
}
