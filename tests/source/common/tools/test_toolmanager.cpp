#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

#include "SXBrushToolCtrlr2.h"
#include "SXCenteringToolCtrlr2.h"
#include "SXCursorChanger.h"
#include "SXMoveToolCtrlr2.h"
#include "SXPanToolCtrlr2.h"
#include "SXPanZoomToolCtrlr.h"
#include "SXToolManager.h"
#include "sxsettings.h"
#include "qt_pump.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

namespace {

// A tool of a code whose class this build lacks (the eye dropper), so the
// removable-tool rules can be seen.
class FakeTool : public SXToolCtrlr2 {
public:
    static int alive;
    bool pans = true;
    FakeTool() { ++alive; }
    VXResult Init(KMFCursorChanger* c, KMFHost* h, VXCoreViewController* v) override {
        KMFToolCtrlrBase::Init(c, h, v);
        if (v) setLayer(new VXCoreViewLayer, QStringLiteral("Fake"));
        return kVXNoErr;
    }
    bool SupportsPan() const override { return pans; }
    void UpdateCursor() override {}
    int orderedIn = 0;
    void OrderIn() override { ++orderedIn; }

protected:
    ~FakeTool() override { --alive; }
};
int FakeTool::alive = 0;

constexpr KMFPreviewerToolName kEye = kKMFPreviewerToolEyeDropper2;

// An offscreen view of 200 x 100 points showing a 400 x 100 image: fitted at
// 0.5, drawn 200 x 50 in the middle (rows 25 to 75).
struct ViewFixture {
    VXCoreView view;
    VXCoreViewController controller;
    SXToolManager* manager = new SXToolManager;
    ViewFixture() {
        view.resize(200, 100);
        controller.setView(&view);
        QImage image(400, 100, QImage::Format_RGB32);
        image.fill(Qt::gray);
        controller.setImage(image);
        manager->Init(nullptr);
        manager->SetViewController(&controller);
    }
    ~ViewFixture() { manager->Release(); }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent event(type, at, view.mapToGlobal(at.toPoint()), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                          Qt::NoModifier);
        controller.dispatchViewEvent(&event);
    }
    void click(QPointF at) {
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
    }
    void key(QEvent::Type type, bool autoRepeat = false) {
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
        controller.dispatchViewEvent(&event);
    }
};

} // namespace

TEST(ToolManager, CodesToolsAndTheKeptSet) {
    ViewFixture f;
    SXToolManager& m = *f.manager;
    EXPECT_EQ(nullptr, m.ToolForName(kKMFPreviewerToolUnknown));
    EXPECT_EQ(nullptr, m.CurrentTool());
    EXPECT_FALSE(m.IsToolEnabled(KMFToolCode("PTch"))); // no such tool in this build
    EXPECT_EQ(0, m.toolCount());

    KMFToolCtrlrBase* zoom = m.ToolForName(kKMFPreviewerToolPanZoom);
    ASSERT_NE(nullptr, zoom);
    EXPECT_EQ(zoom, m.ToolForName(kKMFPreviewerToolPanZoom));
    EXPECT_EQ(QStringLiteral("Pan/Zoom Tool"), zoom->objectName());
    EXPECT_EQ(kKMFPreviewerToolPanZoom, zoom->Name());
    EXPECT_EQ(QStringLiteral("PanZoomTool"), f.controller.toolLayerName(zoom->layer()));

    auto* eye = new FakeTool;
    EXPECT_EQ(0, m.AddTool(eye, kEye));
    auto* second = new FakeTool;
    EXPECT_EQ(-1, m.AddTool(second, kEye)); // a code holds one tool
    second->Release();
    EXPECT_EQ(2, m.toolCount());
    EXPECT_EQ(-1, m.ReleaseTool(kKMFPreviewerToolPanZoom)); // kept
    EXPECT_EQ(0, m.ReleaseTool(kEye));
    EXPECT_EQ(-1, m.RemoveTool(kEye));
    eye->Release();
    EXPECT_EQ(0, FakeTool::alive);

    m.AddTool(eye = new FakeTool, kEye);
    eye->Release();
    m.RemoveAllToolsButPanZoom();
    EXPECT_EQ(1, m.toolCount());
    EXPECT_EQ(0, FakeTool::alive);
}

// Tools on the framework's pan, pan-zoom and crop bases and tools on the
// tool base alike are enabled and shown through their layer: nothing before
// Init made one, the layer's own state after, over the whole view.
TEST(ToolManager, EveryToolIsEnabledAndShownThroughItsLayerOnceItHasOne) {
    const struct {
        KMFPreviewerToolName code;
        const char* layerName;
    } cases[] = {
        {kKMFPreviewerToolPan2, "Pan Tool"},    {kKMFPreviewerToolPanZoom, "PanZoomTool"},
        {kKMFPreviewerToolCrop2, "Crop Tool"},  {kKMFPreviewerToolMove2, "Move Tool"},
        {kKMFPreviewerToolCentering2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(KMFToolManager::toolNameToString(c.code).toStdString());
        ViewFixture f;
        KMFToolCtrlrBase* tool = f.manager->CreateTool(c.code);
        ASSERT_NE(nullptr, tool);
        tool->SetEnabled(true);
        tool->SetVisible(true);
        EXPECT_EQ(nullptr, tool->layer());
        EXPECT_FALSE(tool->IsEnabled());
        EXPECT_FALSE(tool->IsVisible());

        ASSERT_EQ(kVXNoErr, f.manager->AddTool(tool, c.code));
        tool->Release(); // the manager keeps it
        VXCoreViewLayer* layer = tool->layer();
        ASSERT_NE(nullptr, layer);
        if (c.layerName) EXPECT_EQ(QString::fromLatin1(c.layerName), f.controller.toolLayerName(layer));
        EXPECT_EQ(QRectF(QPointF(0, 0), f.controller.pointToPix(QPointF(200, 100))), layer->frame());
        for (bool on : {true, false, true}) {
            tool->SetEnabled(on);
            EXPECT_EQ(on, layer->enabled());
            EXPECT_EQ(on, tool->IsEnabled());
            tool->SetVisible(!on);
            EXPECT_EQ(!on, layer->visible());
            EXPECT_EQ(!on, tool->IsVisible());
        }
    }
}

TEST(ToolManager, CurrentToolAndTheSpaceBarPan) {
    ViewFixture f;
    SXToolManager& m = *f.manager;
    auto* eye = new FakeTool;
    m.AddTool(eye, kEye);
    eye->Release();
    m.SetCurrentTool(kEye, false);
    EXPECT_EQ(1, eye->orderedIn);
    m.SetCurrentTool(kEye, false); // the current code again: nothing
    EXPECT_EQ(1, eye->orderedIn);

    // Space pans with the pan tool while held; a tool chosen meanwhile only
    // replaces the tool that comes back.
    f.key(QEvent::KeyPress);
    EXPECT_TRUE(m.spacePanning());
    EXPECT_EQ(kKMFPreviewerToolPan2, m.CurrentToolName());
    f.key(QEvent::KeyPress, true); // auto-repeat changes nothing
    m.SetCurrentTool(kKMFPreviewerToolPanZoom, false);
    EXPECT_EQ(kKMFPreviewerToolPan2, m.CurrentToolName());
    EXPECT_EQ(kKMFPreviewerToolPanZoom, m.savedToolName());
    f.key(QEvent::KeyRelease);
    EXPECT_FALSE(m.spacePanning());
    EXPECT_EQ(kKMFPreviewerToolPanZoom, m.CurrentToolName());

    // No pan while a button is held, nor over a tool that does not pan.
    m.SetCurrentTool(kEye, false);
    f.mouse(QEvent::MouseButtonPress, QPointF(50, 50));
    f.key(QEvent::KeyPress);
    EXPECT_FALSE(m.spacePanning());
    f.mouse(QEvent::MouseButtonRelease, QPointF(50, 50));
    eye->pans = false;
    f.key(QEvent::KeyPress);
    EXPECT_FALSE(m.spacePanning());
}

TEST(ToolManager, TheOtherNamesOfItsOperationsAnswerAsTheyDo) {
    ViewFixture f;
    SXToolManager& m = *f.manager;
    auto* eye = new FakeTool;
    m.AddTool(eye, kEye);
    eye->Release();
    EXPECT_EQ(eye, m.toolForCode(kEye));
    EXPECT_EQ(eye, m.toolWithCode(kEye));
    EXPECT_EQ(nullptr, m.toolForCode(kKMFPreviewerToolUnknown));

    m.selectTool(kEye, false);
    EXPECT_EQ(1, eye->orderedIn);
    EXPECT_EQ(eye, m.currentToolCtrlr());
    EXPECT_EQ(kEye, m.currentToolCode());
    EXPECT_EQ(kEye, m.currentTool()); // the code, as the main window reads it
    m.selectTool(kEye, false);        // the same tool again: nothing
    EXPECT_EQ(1, eye->orderedIn);
    m.selectTool(kEye, true); // forced: entered afresh
    EXPECT_EQ(2, eye->orderedIn);

    EXPECT_EQ(m.CurrentMag(), m.currentMagnification());
    EXPECT_FLOAT_EQ(0.5f, m.currentMagnification()); // the fixture's fit
    EXPECT_EQ(m.ZoomStopForMag(0.5f), m.zoomStopForMagnification(0.5f));
    EXPECT_EQ(static_cast<KMFCursorChanger*>(m.cursorChanger()), m.CursorChanger());

    // The preview widget's controller is the one whose input reaches the
    // manager; a widget that is no view, or none, detaches it.
    QWidget plain;
    EXPECT_EQ(kVXNoErr, m.setPreviewWidget(&plain));
    EXPECT_EQ(nullptr, m.viewController());
    f.key(QEvent::KeyPress);
    EXPECT_FALSE(m.spacePanning());
    EXPECT_EQ(kVXNoErr, m.setPreviewWidget(&f.view));
    EXPECT_EQ(&f.controller, m.viewController());
    f.key(QEvent::KeyPress);
    EXPECT_TRUE(m.spacePanning());
    f.key(QEvent::KeyRelease);
    EXPECT_EQ(kVXNoErr, m.setPreviewWidget(nullptr));
    EXPECT_EQ(nullptr, m.viewController());
    EXPECT_EQ(0.0f, m.currentMagnification());

    // Reset keeps the pan-zoom tool alone, no tool current.
    m.toolForCode(kKMFPreviewerToolPanZoom);
    m.resetTools();
    EXPECT_EQ(1, m.toolCount());
    EXPECT_EQ(kKMFPreviewerToolUnknown, m.currentTool());
    EXPECT_EQ(0, FakeTool::alive);
}

TEST(ToolManager, TheEndOfABusyWaitRestoresOnlyTheCursorItSet) {
    ViewFixture f;
    SXToolManager& m = *f.manager;
    // Another part of the program shows its own cursor.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m.BeginBusyWait(300);
    EXPECT_EQ(SXToolManager::kBusyPending, m.busyState());
    m.EndBusyWait();
    ASSERT_NE(nullptr, QApplication::overrideCursor());
    EXPECT_EQ(Qt::WaitCursor, QApplication::overrideCursor()->shape());
    m.BeginBusyWait(0);
    EXPECT_EQ(Qt::BusyCursor, QApplication::overrideCursor()->shape());
    m.EndBusyWait();
    EXPECT_EQ(Qt::WaitCursor, QApplication::overrideCursor()->shape());
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(nullptr, QApplication::overrideCursor());

    // A suspended wait whose delay passes shows the cursor on resuming.
    m.BeginBusyWait(5);
    m.SuspendBusyWait(true);
    EXPECT_EQ(SXToolManager::kBusySuspended, m.busyState());
    EXPECT_TRUE(scalora_test::pumpUntil([] { return QApplication::overrideCursor() != nullptr; }, 5000));
    m.SuspendBusyWait(false);
    EXPECT_EQ(SXToolManager::kBusyShown, m.busyState());
    m.EndBusyWait();
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

TEST(PanZoomTool, ZoomsAndPansAnOffscreenView) {
    ViewFixture f;
    SXToolManager& m = *f.manager;
    m.SetCurrentTool(kKMFPreviewerToolPanZoom, false);
    m.EnableTool(kKMFPreviewerToolPanZoom, true);
    auto* zoom = qobject_cast<SXPanZoomToolCtrlr*>(m.CurrentTool());
    ASSERT_NE(nullptr, zoom);
    EXPECT_FLOAT_EQ(0.5f, f.controller.calcFitMag());
    EXPECT_EQ(SXPanZoomToolCtrlr::kModeFit, zoom->mode());

    // Fit: a click beside the photo does nothing; on it, 100 % about the
    // clicked image point.
    f.click(QPointF(100, 10));
    EXPECT_EQ(0.0, f.controller.magnification());
    f.click(QPointF(150, 50)); // image point (300, 50)
    EXPECT_EQ(1.0, f.controller.magnification());
    EXPECT_EQ(SXPanZoomToolCtrlr::kModeAtLeast100, zoom->mode());
    EXPECT_NEAR(300.0, zoom->viewCenter().x(), 1e-6);
    EXPECT_NEAR(50.0, zoom->viewCenter().y(), 1e-6);

    // A drag pans by the pointer's movement and ends without zooming.
    f.mouse(QEvent::MouseButtonPress, QPointF(100, 50));
    f.mouse(QEvent::MouseMove, QPointF(140, 50));
    f.mouse(QEvent::MouseButtonRelease, QPointF(140, 50));
    EXPECT_EQ(1.0, f.controller.magnification());
    EXPECT_NEAR(260.0, zoom->viewCenter().x(), 1e-6);
    EXPECT_FALSE(f.controller.isPanning());

    // A movement shorter than the drag distance is a click: back to fit.
    f.mouse(QEvent::MouseButtonPress, QPointF(100, 50));
    f.mouse(QEvent::MouseMove, QPointF(101, 50));
    f.mouse(QEvent::MouseButtonRelease, QPointF(101, 50));
    EXPECT_EQ(0.0, f.controller.magnification());

    // The space bar toggles; held, it shows the other magnification until
    // it is released.
    f.key(QEvent::KeyPress);
    EXPECT_EQ(1.0, f.controller.magnification());
    f.key(QEvent::KeyPress, true);
    f.key(QEvent::KeyRelease);
    EXPECT_EQ(0.0, f.controller.magnification());

    // In fit a drag does not pan; the release still zooms to 100 %.
    f.mouse(QEvent::MouseButtonPress, QPointF(100, 50));
    f.mouse(QEvent::MouseMove, QPointF(150, 50));
    EXPECT_EQ(0.0, f.controller.magnification());
    f.mouse(QEvent::MouseButtonRelease, QPointF(150, 50));
    EXPECT_EQ(1.0, f.controller.magnification());

    // Double-click on the palette's button: fit again, then 100 %.
    zoom->toggleActualSize();
    EXPECT_FLOAT_EQ(0.5f, float(f.controller.magnification()));
    zoom->toggleActualSize();
    EXPECT_EQ(1.0, f.controller.magnification());
}

TEST(PanZoomTool, WheelZoomStaysWithinItsLimits) {
    ViewFixture f;
    SXSettings::sharedInstance()->setScrollingControls(1);
    SXToolManager& m = *f.manager;
    m.SetCurrentTool(kKMFPreviewerToolPanZoom, false);
    auto wheel = [&](int delta, int count) {
        for (int i = 0; i < count; ++i) {
            QWheelEvent event(QPointF(100, 50), f.view.mapToGlobal(QPoint(100, 50)), QPoint(),
                              QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            f.controller.dispatchViewEvent(&event);
        }
    };
    wheel(120, 100);
    EXPECT_FLOAT_EQ(4.0f, float(f.controller.magnification()));
    wheel(-120, 100);
    EXPECT_NEAR(0.02, f.controller.magnification(), 1e-6);
    SXSettings::sharedInstance()->setScrollingControls(0);
}

// With the wheel set to size the brush, a notch over a brush tool goes to
// that tool's own size signals (its palette sets the size), up to grow and
// down to shrink; over another tool the wheel does nothing.
TEST(ToolManager, TheWheelSizesTheCurrentBrushAndNothingElse) {
    ViewFixture f;
    SXToolManager& m = *f.manager;
    SXSettings::sharedInstance()->setScrollingControls(3);
    int managerSignals = 0;
    QObject::connect(&m, &SXToolManager::incrementBrushSizeSignal, [&] { ++managerSignals; });
    QObject::connect(&m, &SXToolManager::decrementBrushSizeSignal, [&] { ++managerSignals; });
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(100, 50), f.view.mapToGlobal(QPoint(100, 50)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        f.controller.dispatchViewEvent(&event);
    };
    m.SetCurrentTool(kKMFPreviewerToolMaskBrush2, false);
    auto* brush = dynamic_cast<SXBrushToolCtrlr2*>(m.CurrentTool());
    ASSERT_NE(nullptr, brush);
    int up = 0, down = 0;
    QObject::connect(brush, &SXBrushToolCtrlr2::incrementBrushSize, [&] { ++up; });
    QObject::connect(brush, &SXBrushToolCtrlr2::decrementBrushSize, [&] { ++down; });
    const double mag = f.controller.magnification();
    wheel(120);
    wheel(120);
    wheel(-120);
    EXPECT_EQ(2, up);
    EXPECT_EQ(1, down);
    EXPECT_EQ(mag, f.controller.magnification()) << "sizing the brush does not zoom";

    m.SetCurrentTool(kKMFPreviewerToolPanZoom, false);
    wheel(120);
    wheel(-120);
    EXPECT_EQ(2, up);
    EXPECT_EQ(1, down);
    EXPECT_EQ(0, managerSignals);
    EXPECT_EQ(mag, f.controller.magnification());
    SXSettings::sharedInstance()->setScrollingControls(0);
}

// A burst of wheel events zooms or pans with the pixels the view holds,
// drawn quickly; when the wheel rests the view says the magnification once
// and draws once in full. A drag pan with fast pan on does the same, and
// the space-bar pan ends with a request for a new image.
TEST(ToolManager, AWheelBurstDrawsQuicklyAndSettlesOnceWhenTheWheelRests) {
    ViewFixture f;
    SXToolManager& m = *f.manager;
    m.SetCurrentTool(kKMFPreviewerToolPanZoom, false);
    int settled = 0;
    float settledMag = -1.0f;
    QObject::connect(&f.controller, &VXCoreViewController::zoomSettledSignal, [&](float mag) {
        ++settled;
        settledMag = mag;
    });
    auto draw = [&] {
        QImage frame(200, 100, QImage::Format_RGB32);
        QPainter painter(&frame);
        f.view.paintContent(painter, frame.rect());
    };
    auto wheel = [&](QPoint delta, int count) {
        for (int i = 0; i < count; ++i) {
            QWheelEvent event(QPointF(100, 50), f.view.mapToGlobal(QPoint(100, 50)), QPoint(), delta,
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            f.controller.dispatchViewEvent(&event);
            draw();
        }
    };
    struct Case {
        const char* name;
        int mode;
        QPoint delta;
        bool zooms;
    };
    for (const Case& c : {Case{"zoom", 1, QPoint(0, 120), true}, Case{"pan", 2, QPoint(0, -120), false}}) {
        SCOPED_TRACE(c.name);
        SXSettings::sharedInstance()->setScrollingControls(c.mode);
        f.controller.zoomToMag(1.0f, false); // panning needs a zoomed view
        settled = 0;
        const int full = f.controller.fullDrawCount();
        const int quick = f.controller.quickDrawCount();
        const int images = f.controller.needsImageCount();
        wheel(c.delta, 12);
        EXPECT_TRUE(f.controller.isInteracting());
        EXPECT_EQ(0, settled);
        EXPECT_EQ(full, f.controller.fullDrawCount());
        EXPECT_EQ(quick + 12, f.controller.quickDrawCount());
        if (c.zooms) {
            EXPECT_NEAR(1.0 + 12 * 0.075, f.controller.magnification(), 1e-4);
            EXPECT_FALSE(m.CurrentTool()->IsVisible()); // the overlay hides for the burst
        } else {
            EXPECT_GT(f.controller.viewCenter().y(), 0.5); // the view moved down the image
        }
        ASSERT_TRUE(scalora_test::pumpUntil([&] { return !f.controller.isInteracting(); }, 3000));
        draw();
        EXPECT_EQ(full + 1, f.controller.fullDrawCount());
        EXPECT_EQ(c.zooms ? 1 : 0, settled);
        if (c.zooms) {
            EXPECT_NEAR(1.9f, settledMag, 1e-4);
            EXPECT_TRUE(m.CurrentTool()->IsVisible());
        } else {
            EXPECT_EQ(images + 1, f.controller.needsImageCount()); // one new image when it rests
        }
    }
    SXSettings::sharedInstance()->setScrollingControls(0);

    // A drag pan with fast pan draws quickly until the release.
    f.controller.setFastPan(true);
    f.controller.panStarted();
    EXPECT_TRUE(f.controller.isInteracting());
    f.controller.panBy(10, 0);
    f.controller.panFinished();
    EXPECT_FALSE(f.controller.isInteracting());
    f.controller.setFastPan(false);

    // Begins and ends pair up; an end too many does nothing.
    settled = 0;
    f.controller.beginInteraction();
    f.controller.beginInteraction();
    f.controller.zoomToMag(2.0f, false);
    f.controller.endInteraction();
    EXPECT_EQ(0, settled);
    f.controller.endInteraction();
    EXPECT_EQ(1, settled);
    f.controller.endInteraction();
    EXPECT_EQ(1, settled);
    EXPECT_FALSE(f.controller.isInteracting());
}

TEST(ToolManager, ToolsOutliveTheirViewController) {
    // A document's view controller may go before the document releases its
    // tool manager: the tools must not reach for it then.
    auto* controller = new VXCoreViewController;
    VXCoreView view;
    controller->setView(&view);
    auto* manager = new SXToolManager;
    manager->Init(nullptr);
    manager->SetViewController(controller);
    KMFToolCtrlrBase* zoom = manager->ToolForName(kKMFPreviewerToolPanZoom);
    ASSERT_NE(nullptr, zoom);
    EXPECT_EQ(controller, zoom->viewController());
    delete controller;
    EXPECT_EQ(nullptr, zoom->viewController());
    EXPECT_EQ(nullptr, manager->viewController());
    manager->SetCurrentTool(kKMFPreviewerToolPanZoom, false);
    manager->Release();
}

namespace {

QMouseEvent mouseAt(QEvent::Type type, QPointF at) {
    return QMouseEvent(type, at, at, Qt::LeftButton,
                       type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                       Qt::NoModifier);
}

} // namespace

TEST(MoveTool, DragsBecomeCanvasUnitsWhoseStepsAddUpToTheWholeDrag) {
    ViewFixture f; // 400 x 100 photo fitted at 0.5
    KMFToolCtrlrBase* made = f.manager->CreateTool(kKMFPreviewerToolMove2);
    auto* tool = dynamic_cast<SXMoveToolCtrlr2*>(made);
    ASSERT_NE(nullptr, tool);
    ASSERT_EQ(kVXNoErr, f.manager->AddTool(tool, kKMFPreviewerToolMove2));
    tool->Release(); // the manager keeps it
    EXPECT_FALSE(tool->IsVisible());
    EXPECT_FALSE(tool->IsEnabled());

    QList<QPointF> steps, ends;
    QObject::connect(tool, &SXMoveToolCtrlr2::movePositionChanging,
                     [&](float x, float y) { steps.append(QPointF(x, y)); });
    QObject::connect(tool, &SXMoveToolCtrlr2::movePositionChanged,
                     [&](float x, float y) { ends.append(QPointF(x, y)); });
    auto drag = [&](const QList<QPointF>& path) {
        steps.clear();
        ends.clear();
        for (int i = 0; i < path.size(); ++i) {
            const QEvent::Type type = i == 0                 ? QEvent::MouseButtonPress
                                      : i + 1 == path.size() ? QEvent::MouseButtonRelease
                                                             : QEvent::MouseMove;
            QMouseEvent event = mouseAt(type, path[i]);
            tool->onMouse(&event);
        }
    };

    // Without a document nothing is measured and nothing told.
    drag({{10, 10}, {60, 10}, {60, 10}});
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(ends.isEmpty());
    // A canvas of zero width measures nothing either (no division by zero).
    VXCoreStackDocCtrlr* document = new VXCoreStackDocCtrlr;
    document->setCanvasRectAt100(VXRectF{0, 0, 0, 100});
    tool->setDocCtrlr(document);
    drag({{10, 10}, {60, 10}, {60, 10}});
    EXPECT_TRUE(ends.isEmpty());

    // 400 x 100 canvas at 0.5: one view point is 2 pixels, so 1 unit across
    // (200 / 400) and 4 down (200 / 100) per view point.
    document->setCanvasRectAt100(VXRectF{0, 0, 400, 100});
    drag({{10, 10}, {10, 10}});
    EXPECT_TRUE(steps.isEmpty());
    ASSERT_EQ(1, ends.size());
    EXPECT_EQ(QPointF(0, 0), ends[0]);

    // A drag right and down gives negative values; slow steps below a unit
    // are told as 0 and their fractions carried.
    drag({{10, 10}, {10.4, 10.1}, {10.8, 10.2}, {11.3, 10.3}, {30.5, 12.05}, {30.7, 12.1}});
    ASSERT_EQ(4, steps.size());
    EXPECT_EQ(QPointF(0, 0), steps[0]);
    QPointF sum = ends.value(0);
    for (const QPointF& s : steps) {
        EXPECT_EQ(std::trunc(s.x()), s.x());
        EXPECT_EQ(std::trunc(s.y()), s.y());
        sum += s;
    }
    EXPECT_NEAR(-20.7, sum.x(), 1e-4); // (10 - 30.7) points x 1 unit
    EXPECT_NEAR(-8.4, sum.y(), 1e-4);  // (10 - 12.1) points x 4 units

    // Zoomed to 100 %, the same points move half as far.
    f.controller.zoomToMag(1.0f, false);
    drag({{10, 10}, {30, 10}});
    ASSERT_EQ(1, ends.size());
    EXPECT_NEAR(-10.0, ends[0].x(), 1e-4);
    tool->setDocCtrlr(nullptr);
    document->Release();
}

// The 400 x 100 photo fitted at 0.5 is drawn 200 x 50 in the middle of the
// 200 x 100 view (rows 25 to 75): points on it are fractions of the photo,
// a press beside it tells nothing, a drag beyond its edge stays on it.
TEST(CenteringTool, PressDragAndReleaseTellFractionsOfThePhoto) {
    ViewFixture f;
    KMFToolCtrlrBase* made = f.manager->CreateTool(kKMFPreviewerToolCentering2);
    auto* tool = dynamic_cast<SXCenteringToolCtrlr2*>(made);
    ASSERT_NE(nullptr, tool);
    ASSERT_EQ(kVXNoErr, f.manager->AddTool(tool, kKMFPreviewerToolCentering2));
    tool->Release();
    QList<QPointF> live, ends;
    QObject::connect(tool, &SXCenteringToolCtrlr2::centerPointChanging,
                     [&](float x, float y) { live.append(QPointF(x, y)); });
    QObject::connect(tool, &SXCenteringToolCtrlr2::centerPointChanged,
                     [&](float x, float y) { ends.append(QPointF(x, y)); });
    auto send = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event = mouseAt(type, at);
        tool->onMouse(&event);
    };
    send(QEvent::MouseButtonPress, QPointF(100, 10)); // above the photo
    send(QEvent::MouseMove, QPointF(100, 50));
    send(QEvent::MouseButtonRelease, QPointF(100, 50));
    EXPECT_TRUE(live.isEmpty());
    EXPECT_TRUE(ends.isEmpty());
    send(QEvent::MouseButtonPress, QPointF(50, 50));
    send(QEvent::MouseMove, QPointF(150, 37.5));
    send(QEvent::MouseMove, QPointF(250, 90)); // beyond the corner
    send(QEvent::MouseButtonRelease, QPointF(250, 90));
    ASSERT_EQ(3, live.size());
    EXPECT_NEAR(0.25, live[0].x(), 1e-6);
    EXPECT_NEAR(0.5, live[0].y(), 1e-6);
    EXPECT_NEAR(0.75, live[1].x(), 1e-6);
    EXPECT_NEAR(0.25, live[1].y(), 1e-6);
    EXPECT_EQ(QPointF(1, 1), live[2]);
    ASSERT_EQ(1, ends.size());
    EXPECT_EQ(QPointF(1, 1), ends[0]);
}
