#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QHBoxLayout>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "SXPanZoomToolCtrlr.h"
#include "SXToolManager.h"
#include "log_capture.h"
#include "pcemitter.h"
#include "pcpanandzoomoptionsbar.h"
#include "pcpersona.h"
#include "pcsubview.h"
#include "pctoolcontroller.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolToolButton.h"
#include "module_ctrlr_stub.h"
#include "vxmodulectrlr.h"

namespace {

// A module controller as the resize module's will be, over an offscreen
// view of 200 x 100 points showing a 400 x 200 photo (fit: 50 %).
class FakeModule : public StubModuleCtrlr {
public:
    // The emitter and the palette are reference counted: the module holds the reference it got
    // from new and gives it up with Release in its destructor, so a test must not delete them.
    PCEmitter* hub = new PCEmitter;
    PCToolController* palette = new PCToolController;
    VXCoreView previewView;
    // Declared after the view it shows, so it is destroyed before that view.
    VXCoreViewController controller;
    // Null until openDocument is called, which lets a test check the palette both without and with
    // a document.
    VXCoreStackDocCtrlr* document = nullptr;
    // Counts the palette's requests to wait for background jobs, so that a test can tell that a
    // tool switch waited.
    int waits = 0;

    // The view has its size before the photo arrives. Fit comes to 50 % in both directions: 200 /
    // 400 across and 100 / 200 down, so neither side decides alone.
    FakeModule() {
        previewView.resize(200, 100);
        controller.setView(&previewView);
        QImage photo(400, 200, QImage::Format_RGB32);
        photo.fill(Qt::darkGray);
        controller.setImage(photo);
    }
    // The palette goes before the emitter it was initialized with, and both go while the view and
    // its controller still exist, since members are destroyed after this body has run.
    ~FakeModule() override {
        palette->Release();
        hub->Release();
        if (document) document->Release();
    }
    // Meant to be called at most once per module, as the destructor releases a single document.
    void openDocument() { document = new VXCoreStackDocCtrlr; }

    QObject* emitter() override { return hub; }
    IVXModuleToolCtrlr* toolController() override { return palette; }
    VXCoreViewController* coreViewController() override { return &controller; }
    VXCoreStackDocCtrlr* docCtrlr() override { return document; }
    int32_t state() const override { return 1; }
    VXResult waitBackgroundJobs() override {
        ++waits;
        return kVXNoErr;
    }
};

} // namespace

// Checks what initialize builds, then that a click, an emitter signal and a direct selectTool call
// all end in the same switch of tool.
TEST(ToolPalette, BuildsTheResizeProductsGroupsAndSwitchesByButton) {
    FakeModule module;
    PCToolController& palette = *module.palette;
    // Set before initialize, because that call is the one that builds the tools.
    palette.setCropToolMode(true);
    palette.initialize(&module);
    ASSERT_TRUE(palette.toolsCreated());
    // The view and crop groups exist, each a button with its options bar;
    // the nine lists exist all the same.
    ASSERT_EQ(9u, palette.toolLists().size());
    const PCToolButtonPairs& view = palette.toolLists().at(QStringLiteral("View"));
    ASSERT_EQ(1, view.size());
    EXPECT_EQ(palette.zoomButton(), view[0].first);
    EXPECT_NE(nullptr, view[0].second);
    const PCToolButtonPairs& crop = palette.toolLists().at(QStringLiteral("Crop"));
    ASSERT_EQ(1, crop.size());
    EXPECT_NE(nullptr, crop[0].first);
    EXPECT_EQ(palette.cropOptionsBar(), crop[0].second);
    EXPECT_NE(nullptr, crop[0].second);
    ASSERT_NE(nullptr, palette.panZoomTool());

    // The spies are attached after initialize, so the counts below hold the signals of the click
    // alone.
    QSignalSpy before(&palette, &PCToolController::toolAboutToChangeSignal);
    QSignalSpy after(&palette, &PCToolController::toolChangedSignal);
    QSignalSpy panes(module.hub, &PCEmitter::enablePanes);
    palette.zoomButton()->click();
    ASSERT_EQ(1, before.count());
    EXPECT_EQ(PCToolController::kToolPanZoom, before[0][0].toInt());
    EXPECT_EQ(1, after.count());
    EXPECT_EQ(PCToolController::kToolPanZoom, palette.currentTool());
    EXPECT_EQ(kKMFPreviewerToolPanZoom, palette.toolManager()->CurrentToolName());
    ASSERT_EQ(1, panes.count());
    EXPECT_TRUE(panes[0][0].toBool());
    // The count started at 0 and was not reset, so building the tools asked for no wait and the
    // click asked for one.
    EXPECT_EQ(1, module.waits);

    // A menu or shortcut selecting the tool acts as a click.
    emit module.hub->selectPanAndZoomTool();
    EXPECT_EQ(2, after.count());

    // An index without a code selects no tool.
    EXPECT_EQ(kKMFPreviewerToolUnknown, palette.selectTool(22, false));
    EXPECT_EQ(kKMFPreviewerToolUnknown, palette.toolManager()->CurrentToolName());
    // Going to no tool still records the tool that was left, so there is one to go back to.
    EXPECT_EQ(PCToolController::kToolPanZoom, palette.previousTool());

    // A second initialize after the tools exist does nothing.
    TessolToolButton* button = palette.zoomButton();
    // The same button pointer afterwards shows that the tools were kept and not built again.
    palette.initialize(&module);
    EXPECT_EQ(button, palette.zoomButton());
}

// Simulates two program runs over one settings folder: the first assigns a key to the crop button,
// the second must find it again with new buttons.
TEST(ToolPalette, AUsersKeyForAToolButtonSelectsTheToolAlsoInTheNextRun) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    VXShortcutManager* shortcuts = VXShortcutManager::instance();
    ASSERT_EQ(kVXNoErr, shortcuts->initialize(nullptr, folder.path()));
    // The manager is shared by the whole process and may already hold commands, so later counts
    // are compared with this number and not with 0.
    const int attachedBefore = shortcuts->attachedCount();

    // One run: the buttons carry their tools' names, the editor lists them
    // under "Tools", and the key the user gives the crop tool is the crop
    // button's.
    auto run = [&](const std::function<void(FakeModule&, QWidget&)>& body) {
        FakeModule module;
        PCToolController& palette = *module.palette;
        palette.initialize(&module);
        // Declared after the module, so the window is destroyed first, while the palette still
        // exists.
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        for (TessolToolButton* button : {palette.cropButton(), palette.zoomButton()}) {
            ASSERT_NE(nullptr, button);
            row->addWidget(button);
        }
        window.show();
        window.activateWindow();
        // Qt delivers a shortcut only to an active window, so the key presses in the body would do
        // nothing without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        body(module, window);
        // A QWidget deletes its children when it is destroyed. The buttons are taken out of the
        // window before it goes, or the palette would be left with pointers to deleted buttons.
        for (TessolToolButton* button : {palette.cropButton(), palette.zoomButton()})
            button->setParent(nullptr); // the palette's own, as in the tool well
        palette.shutdown(true);
    };
    run([&](FakeModule& module, QWidget& window) {
        PCToolController& palette = *module.palette;
        EXPECT_EQ(QStringLiteral("Crop Tool"), palette.cropButton()->text());
        EXPECT_EQ(QStringLiteral("Zoom Tool"), palette.zoomButton()->text());
        // Every button the palette built (crop, zoom, transform, the mask brush and
        // the adjustment brush, the mask bug and the adjustable gradient, the line mask, the
        // four retouching brushes, the quick mask, the refine, chisel and blur brushes and
        // text here) is keyed by its text.
        int built = 0;
        // A slot may be null, so the buttons are counted one by one and the size of the list is
        // not used.
        for (QObject* button : palette.buttonSlots())
            built += button ? 1 : 0;
        EXPECT_EQ(17, built);
        EXPECT_EQ(attachedBefore + built, shortcuts->attachedCount());
        // Stays false both when the command is absent and when it is listed under another group.
        bool listed = false;
        for (const VXShortcutManager::Command& c : shortcuts->commands())
            if (c.key == QStringLiteral("text:Crop Tool")) listed = c.group == QStringLiteral("Tools");
        EXPECT_TRUE(listed);
        ASSERT_EQ(kVXNoErr,
                  shortcuts->setCommandKeys(QStringLiteral("text:Crop Tool"), QKeySequence("Shift+C")));
        EXPECT_EQ(QKeySequence("Shift+C"), palette.cropButton()->shortcut());
        // Starts from another tool, so that arriving at the crop tool can be credited to the key
        // press.
        palette.selectTool(PCToolController::kToolPanZoom, true);
        QTest::keyClick(&window, Qt::Key_C, Qt::ShiftModifier);
        // Retries while events are processed, so the switch need not have happened by the time
        // keyClick returns.
        QTRY_COMPARE(palette.currentTool(), int(PCToolController::kToolCrop));
    });
    // Back at the starting number: shutting the palette down detached all the buttons it had
    // attached.
    EXPECT_EQ(attachedBefore, shortcuts->attachedCount());

    // The next run reads the user's keys before the palette is made.
    ASSERT_EQ(kVXNoErr, shortcuts->initialize(nullptr, folder.path()));
    run([&](FakeModule& module, QWidget& window) {
        PCToolController& palette = *module.palette;
        // This run assigns no key, and its buttons are new, so the key can only come from what the
        // manager read from the folder.
        EXPECT_EQ(QKeySequence("Shift+C"), palette.cropButton()->shortcut());
        EXPECT_TRUE(palette.zoomButton()->shortcut().isEmpty());
        palette.selectTool(PCToolController::kToolPanZoom, true);
        QTest::keyClick(&window, Qt::Key_C, Qt::ShiftModifier);
        QTRY_COMPARE(palette.currentTool(), int(PCToolController::kToolCrop));
    });

    // Leave the process-wide manager as the other tests find it.
    shortcuts->resetAllKeys();
    QTemporaryDir empty;
    shortcuts->initialize(nullptr, empty.path());
}

// Follows zooms made with the tool, the palette and the button, and checks that the palette
// reports the magnification reached.
TEST(ToolPalette, HearsWhereTheZoomToolsZoomsEnded) {
    FakeModule module; // fit: 50 %
    PCToolController& palette = *module.palette;
    palette.initialize(&module);
    module.openDocument();
    SXPanZoomToolCtrlr* tool = palette.panZoomTool();
    ASSERT_NE(nullptr, tool);
    QSignalSpy reached(&palette, &PCToolController::didZoomToMagSignal);
    QSignalSpy zoomedIn(tool, &SXPanZoomToolCtrlr::didZoomInSignal);
    QSignalSpy zoomedOut(tool, &SXPanZoomToolCtrlr::didZoomOutSignal);
    // Gives -1 when nothing was reported, a value no real magnification can equal.
    auto lastReached = [&] { return reached.isEmpty() ? -1.0f : reached.last()[0].toFloat(); };

    // One stop in from fit, one out again; the magnification reached is
    // what the palette tells.
    palette.zoomIn();
    EXPECT_EQ(1, zoomedIn.count());
    // From 0.5 the next stop in is 0.667. The effective magnification is read because
    // magnification() gives 0.0 in fit, whatever scale the view really has.
    EXPECT_FLOAT_EQ(0.667f, module.controller.effectiveMag());
    // Searches all the reports and not just the last, so the test does not depend on how many a
    // single zoom sends or in what order.
    bool told = false;
    for (const QList<QVariant>& r : reached)
        told = told || std::fabs(r[0].toFloat() - 0.667f) < 1e-4f;
    EXPECT_TRUE(told);
    palette.zoomOut();
    EXPECT_EQ(1, zoomedOut.count());
    EXPECT_FLOAT_EQ(0.5f, module.controller.effectiveMag());

    // The zoom button's double click: actual pixels, then fit.
    reached.clear();
    QTest::mouseDClick(palette.zoomButton(), Qt::LeftButton);
    EXPECT_EQ(1.0, module.controller.magnification());
    EXPECT_FLOAT_EQ(1.0f, lastReached());
    // The view is now at 1.0, so a second double click takes it back to fit, 0.5.
    palette.zoomDoubleClicked();
    EXPECT_FLOAT_EQ(0.5f, lastReached());

    // A zoom to where the view already is still reports it, once.
    reached.clear();
    tool->zoomToMag(0.5f);
    tool->zoomToMag(0.5f);
    // The view is already at 0.5, so these are one report for each of the two calls and none for a
    // change.
    EXPECT_EQ(2, reached.count());
}

TEST(ToolPalette, RefusesAMissingModuleController) {
    scalora_test::LogCapture log;
    PCToolController* palette = new PCToolController;
    // Without a module controller nothing is built: no tools, no tool manager, and one log entry
    // with the code checked below.
    palette->initialize(nullptr);
    EXPECT_FALSE(palette->toolsCreated());
    EXPECT_EQ(nullptr, palette->toolManager());
    EXPECT_EQ(1, log.count("1005"));
    palette->Release();
}

TEST(ToolPalette, BrushParametersKeepTheirRanges) {
    FakeModule module;
    PCToolController& p = *module.palette;
    p.initialize(&module);
    // One row sets a value and reads one back, perhaps from another tool, so that the table can
    // also test which brushes share a setting.
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<int()> get;
        int expected;
    };
    // The rows run in order on one palette and build on each other. Setting size 60 on tool 3 is
    // read back from tool 34; then 70 on tool 16 leaves tool 1 at 60, so 1 shares with 3 and 16
    // does not. Percentages are clamped (103 gives 100, -5 gives 0), while an angle wraps: 270 -
    // 360 = -90. The defaults are read from tool 8, which no row writes.
    const Case cases[] = {
        {"feather above 100", [&] { p.setToolBrushFeather(16, 103); }, [&] { return p.toolBrushFeather(16); },
         100},
        {"opacity below 0", [&] { p.setToolBrushOpacity(16, -5); }, [&] { return p.toolBrushOpacity(16); },
         0},
        {"flow above 100", [&] { p.setToolBrushFlow(3, 140); }, [&] { return p.toolBrushFlow(3); }, 100},
        {"spacing below 0", [&] { p.setToolBrushSpacing(3, -1); }, [&] { return p.toolBrushSpacing(3); }, 0},
        {"angle above 180 wraps", [&] { p.setToolBrushAngle(3, 270); }, [&] { return p.toolBrushAngle(3); },
         -90},
        {"masking-brush size is shared", [&] { p.setToolBrushSize(3, 60); },
         [&] { return p.toolBrushSize(34); }, 60},
        {"other sizes are not", [&] { p.setToolBrushSize(16, 70); }, [&] { return p.toolBrushSize(1); }, 60},
        {"defaults", [] {},
         [&] { return p.toolBrushFeather(8) + p.toolBrushSpareA(8) + p.toolBrushSpareB(8); }, 25 + 125 + 50},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(c.expected, c.get()) << c.what;
    }
    // The angle shortcuts stop at 180; the opacity shortcuts set their step.
    p.selectTool(3, true);
    // The first step from 178 reaches 180 and the second stays there; the shortcut clamps where
    // the setter would wrap.
    p.setToolBrushAngle(3, 178);
    emit module.hub->brushAngleIncrement();
    EXPECT_EQ(180, p.toolBrushAngle(3));
    emit module.hub->brushAngleIncrement();
    EXPECT_EQ(180, p.toolBrushAngle(3));
    emit module.hub->brushOpacity30();
    // Tool 3 is selected but tool 1 is read: the opacity is shared between them, as the size is.
    EXPECT_EQ(30, p.toolBrushOpacity(1));
    // The mode is set first so that the toggle has a known start.
    p.setToolBrushMode(3, PCToolController::kModePaintIn);
    emit module.hub->toggleBrushMode();
    EXPECT_EQ(PCToolController::kModePaintOut, p.toolBrushMode(3));
}

// A session ends in one of two ways here, by Escape or by choosing another tool, and each sends
// clearOneShotToolSession once.
TEST(ToolPalette, AOneShotSessionEndsOnEscapeAndRestoresTheTool) {
    FakeModule module;
    PCToolController& p = *module.palette;
    p.initialize(&module);
    p.selectTool(PCToolController::kToolPanZoom, true);
    QSignalSpy cleared(module.hub, &PCEmitter::clearOneShotToolSession);
    p.beginOneShotTool(11);
    EXPECT_EQ(11, p.currentTool());
    EXPECT_TRUE(p.oneShotActive());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the preview view and not to the palette, as it would with the focus on the
    // photo. sendEvent returns after delivery, so the results can be checked at once.
    QApplication::sendEvent(&module.previewView, &escape);
    EXPECT_FALSE(p.oneShotActive());
    EXPECT_EQ(PCToolController::kToolPanZoom, p.currentTool());
    EXPECT_EQ(1, cleared.count());
    // Choosing another tool also ends a session.
    p.beginOneShotTool(12);
    p.selectTool(PCToolController::kToolPanZoom, true);
    EXPECT_FALSE(p.oneShotActive());
    EXPECT_EQ(2, cleared.count());
    // No session is running any more; the call is here to show that ending twice does no harm to
    // the test.
    p.endOneShotTool();
}

// The bar and the view follow each other. The bar must take on the view's magnification without
// announcing it as a user's change, or the two would feed each other.
TEST(PanAndZoomBar, FollowsTheViewWithItsSignalsBlocked) {
    FakeModule module;
    PCToolController& p = *module.palette;
    p.initialize(&module);
    PCPanAndZoomOptionsBar* bar = p.panAndZoomBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(PCPanAndZoomOptionsBar::kMinimumPercent, bar->zoomSliderWidget()->minimum());
    EXPECT_EQ(PCPanAndZoomOptionsBar::kMaximumPercent, bar->zoomSliderWidget()->maximum());

    // No document: the slider changes nothing.
    bar->onZoomValueChanged(200);
    // 0.0 is what magnification() reads in fit; had the slider acted, it would read 2.0.
    EXPECT_EQ(0.0, module.controller.magnification());

    module.openDocument();
    // Listens to the bar's own signal through all the steps below; a single count would mean that
    // an update from the view was echoed back.
    QSignalSpy echoes(bar, &PCPanAndZoomOptionsBar::zoomValueChanged);
    bar->refreshZoom(); // fit: 50 % and the fit stop
    EXPECT_EQ(50.0, bar->zoomValue());
    EXPECT_EQ(KMFToolCode("zFit"), bar->zoomStop());
    bar->onZoomValueChanged(200);
    // The slider works in percent and the view in factors: 200 / 100 = 2.0.
    EXPECT_EQ(2.0, module.controller.magnification());
    // The tool tells the bar of every magnification change.
    module.controller.zoomToMag(1.0f, false);
    EXPECT_EQ(100.0, bar->zoomValue());
    EXPECT_EQ(KMFToolCode("z100"), bar->zoomStop());
    // A fill stop from the view shows the stop of the magnification.
    emit module.hub->zoomStopChanged(KMFToolCode("zFil"));
    EXPECT_EQ(KMFToolCode("z100"), bar->zoomStop());
    EXPECT_EQ(0, echoes.count());
}

TEST(PanAndZoomBar, StopsZoomTheCoreViewOfAModuleWithoutAViewOfItsOwn) {
    FakeModule module; // no module view: the bar zooms the core view itself
    PCToolController& p = *module.palette;
    p.initialize(&module);
    module.openDocument();
    PCPanAndZoomOptionsBar* bar = p.panAndZoomBar();
    const struct {
        // Four letters and the terminating zero.
        char stop[5];
        double magnification; // 0: fit
        double shown;         // percent
    } cases[] = {{"z100", 1.0, 100.0}, {"z25p", 0.25, 25.0}, {"z50p", 0.5, 50.0},
                 {"zAct", 1.0, 100.0}, {"zFit", 0.0, 50.0},  {"zOth", 0.0, 50.0}};
    // The rows share one view, so each starts from the stop before it: zFit has to leave the 1.0
    // set by zAct. In fit the view stores 0.0 while the bar shows the real scale, 50.
    for (const auto& c : cases) {
        bar->onZoomStopChanged(KMFToolCode(c.stop));
        EXPECT_EQ(c.magnification, module.controller.magnification()) << c.stop;
        EXPECT_EQ(c.shown, bar->zoomValue()) << c.stop;
    }
}

namespace {

// Counts the calls by which a persona gives its tool groups back, one counter for each kind of
// group.
class RecordingHost : public KMFHost {
public:
    int buttonGroupsRemoved = 0;
    int toolGroupsRemoved = 0;
    void removeToolButtons(const KMFToolButtonList&) override { ++buttonGroupsRemoved; }
    QWidget* removeNestedToolButtons(const KMFToolButtonList&) override {
        ++toolGroupsRemoved;
        return nullptr;
    }
};

// Gives neutral answers to the persona's questions, so that the test exercises the lists kept by
// the base class.
class TestPersona : public PCPersona {
public:
    PCSubView* createSubView() override { return nullptr; }
    VXResult describePersonality(KMFPluginInfo*, KMFPluginPersonality*) override { return kVXNoErr; }
    QString displayName() const override { return QStringLiteral("Test"); }
    QString productId() const override { return QStringLiteral("test"); }
    VXResult resetSettings() override { return kVXNoErr; }
};

// A sub-view with a header pane, counting how often it is made.
class HeaderSubView : public PCSubView {
public:
    int made = 0;
    // Counts the times an existing header pane was given a document again in place of being made
    // anew.
    int rebound = 0;
    TessolPaneControlsWidget* makeOverallSettingsPane(VXCoreStackPaneCtrlr*) override {
        ++made;
        return new TessolPaneControlsWidget(QStringLiteral("Overall"));
    }
    void rebindOverallSettingsPane(VXCoreStackPaneCtrlr*) override { ++rebound; }
};

} // namespace

TEST(PersonaBase, RemoveToolsEmptiesBothListsThroughTheHost) {
    RecordingHost host;
    auto* persona = new TestPersona;
    persona->setHost(&host);
    // With both lists empty, removing succeeds and the host is not called.
    EXPECT_EQ(0, persona->removeTools()); // nothing added: nothing asked
    EXPECT_EQ(0, host.buttonGroupsRemoved + host.toolGroupsRemoved);
    persona->addToolButtons({});
    persona->addToolGroup({});
    persona->addToolGroup({});
    EXPECT_EQ(0, persona->removeTools());
    // The host is called once per group added, even for an empty group: one button group and two
    // tool groups.
    EXPECT_EQ(1, host.buttonGroupsRemoved);
    EXPECT_EQ(2, host.toolGroupsRemoved);
    // Both lists are empty after the removal, so a further call would not hand the same groups to
    // the host twice.
    EXPECT_EQ(0, persona->toolButtonGroupCount() + persona->toolGroupCount());
    persona->Release();
}

TEST(SubViewBase, MakesOneHeaderPaneAndRefusesMissingBundles) {
    scalora_test::LogCapture log;
    TessolPanes header, panes;
    auto* subView = new HeaderSubView;
    ASSERT_EQ(0, subView->attach(&header, &panes, nullptr));
    // The first call makes the pane and the second rebinds it, which is why made and rebound both
    // end at 1 and the header holds one pane.
    EXPECT_EQ(0, subView->createOverallPane(false));
    EXPECT_EQ(0, subView->createOverallPane(false));
    EXPECT_EQ(1, subView->made);
    EXPECT_EQ(1, subView->rebound);
    EXPECT_EQ(1, header.paneCount());
    EXPECT_EQ(kVXErrNullObject, subView->insertPane(nullptr, -1, true));
    EXPECT_EQ(kVXErrNullObject, subView->removePane(nullptr));
    EXPECT_EQ(kVXErrNullObject, subView->movePane(nullptr, 0));
    // Each of the three calls with a null bundle is refused with an error and logged once.
    EXPECT_EQ(3, log.count("1026"));
    subView->activate();
    EXPECT_TRUE(subView->isShown());
    subView->deactivate();
    EXPECT_FALSE(subView->isShown());
    subView->Release();

    // A sub-view without a header pane leaves its header column alone.
    TessolPanes untouched;
    // The base class itself, which makes no header pane: createOverallPane still returns 0, as
    // having none is not an error.
    auto* plain = new PCSubView;
    plain->attach(&untouched, &panes, nullptr);
    EXPECT_EQ(0, plain->createOverallPane(false));
    EXPECT_EQ(0, untouched.paneCount());
    EXPECT_FALSE(untouched.panesSelectable());
    plain->Release();
}
