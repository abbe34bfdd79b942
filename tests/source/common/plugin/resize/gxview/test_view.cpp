// The resize view: what refresh writes and does not echo, the memory
// read-out, the zoom slider through the pan-and-zoom tool, the pan pause
// before the progressive preview, the J key and the view's refusals.

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>

#include "SXPanZoomToolCtrlr.h"
#include "gxpanedocumentsize.h"
#include "gxpanepixeldimensions.h"
#include "gxview_stand.h"
#include "log_capture.h"
#include "qt_pump.h"
#include "sxsettings.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/widgets/TessolTabbedWidget.h"

using namespace gxviewtest;

TEST(GXViewReadout, UnitBoundariesDepthAndPercent) {
    struct Case {
        double bytes;
        int bytesPerPixel;
        int percent;
        const char* text;
    };
    const Case cases[] = {
        {1023, 3, 100, "1023 bytes 8-bit (100%)"},
        {1024, 3, 100, "1.00KB 8-bit (100%)"},
        {1048575, 3, 100, "1024.00KB 8-bit (100%)"},
        {1048576, 3, 100, "1.00MB 8-bit (100%)"},
        // Single precision: the largest count below 2^30 it holds, and one
        // that it rounds up to 2^30.
        {1073741760, 3, 100, "1024.00MB 8-bit (100%)"},
        {1073741823, 3, 100, "1.00GB 8-bit (100%)"},
        {1073741824.0, 3, 100, "1.00GB 8-bit (100%)"},
        {3.0 * 1073741824.0, 6, 400, "3.00GB 16-bit (400%)"},
        // 3000 x 2000 at 3 bytes per pixel, 150 % of the source.
        {18000000, 3, 150, "17.17MB 8-bit (150%)"},
        {1000, 4, 50, "1000 bytes 8-bit (50%)"},
        {1000, 8, 50, "1000 bytes 16-bit (50%)"},
        // Fractions of a byte round to the nearest whole byte.
        {1023.6, 3, 100, "1.00KB 8-bit (100%)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString::fromLatin1(c.text), GXView::memoryReadoutText(c.bytes, c.bytesPerPixel, c.percent))
            << std::fixed << c.bytes << " bytes at " << c.bytesPerPixel;
}

TEST(GXViewReadout, ThicknessUnitRows) {
    const int units[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 0}, {5, 0}, {-1, 0}};
    for (const auto& [unit, row] : units)
        EXPECT_EQ(row, GXView::thicknessRowForUnit(unit)) << unit;
    const int rows[][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 0}, {-1, 0}};
    for (const auto& [row, unit] : rows)
        EXPECT_EQ(unit, GXView::unitForThicknessRow(row)) << row;
}

// Every field shows the model after a refresh, the controller's gate is
// open again, and nothing the view wrote came back as a message.
TEST(GXViewRefresh, WritesEveryFieldWithoutEcho) {
    ViewStand s;
    GXModel* m = s.model();
    ASSERT_EQ(0, m->setResolution(240, m->docResUnits()));
    ASSERT_EQ(0, m->setTargetWidth(1500, kMXUnitPixels)); // 50 %, proportions kept
    m->setTilingEnabled(true);
    s.view->refresh(true, false);

    EXPECT_TRUE(s.ctrl.messages.empty()) << s.ctrl.messages.size() << " messages echoed";
    EXPECT_TRUE(s.ctrl.gateOpen);
    GXPanePixelDimensions* pixel = s.view->pixelDimensionsPane();
    GXPaneDocumentSize* doc = s.view->documentSizePane();
    ASSERT_NE(nullptr, pixel);
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(1500, pixel->pixelWidth());
    EXPECT_EQ(1000, pixel->pixelHeight());
    EXPECT_DOUBLE_EQ(m->targetWidth(m->units()), doc->widthValue());
    EXPECT_DOUBLE_EQ(m->targetHeight(m->units()), doc->heightValue());
    EXPECT_DOUBLE_EQ(240, doc->resolutionValue());
    EXPECT_EQ(m->units(), doc->widthUnitIndex());
    EXPECT_EQ(QStringLiteral("4.29MB 8-bit (50%)"), pixel->fileSizeText());

    // The user's next change is heard again.
    rpanes::typeInto(doc->form().widthEdit, QStringLiteral("12"));
    rpanes::finish(doc->form().widthEdit);
    EXPECT_FALSE(s.ctrl.messages.empty());
}

TEST(GXViewRefresh, SizeFieldsSkipTheOneBeingEdited) {
    ViewStand s;
    GXModel* m = s.model();
    GXPanePixelDimensions* pixel = s.view->pixelDimensionsPane();
    GXPaneDocumentSize* doc = s.view->documentSizePane();
    ASSERT_EQ(0, m->setTargetWidth(1500, kMXUnitPixels));
    pixel->setPixelHeight(777); // what the user is typing
    s.view->updateSizeFields(4);
    EXPECT_EQ(777, pixel->pixelHeight());
    EXPECT_EQ(1500, pixel->pixelWidth());
    EXPECT_DOUBLE_EQ(m->targetHeight(m->units()), doc->heightValue());
    EXPECT_EQ(GXView::memoryReadoutText(m->imageSizeBytes(), 3, 50), pixel->fileSizeText());
    EXPECT_TRUE(s.ctrl.messages.empty());
}

TEST(GXViewRefresh, NothingWithoutAControllerOrModel) {
    ViewStand s;
    const int width = s.view->pixelDimensionsPane()->pixelWidth();
    s.ctrl.model = nullptr;
    ASSERT_EQ(0, s.model()->setTargetWidth(1000, kMXUnitPixels));
    s.view->refresh(true, true);
    s.view->commitPaneValues();
    EXPECT_EQ(width, s.view->pixelDimensionsPane()->pixelWidth());
    EXPECT_TRUE(s.ctrl.gateOpen);
}

// The slider runs from the fit magnification to 400 %; a stored
// magnification below fit is clamped to it; the fit stop itself means fit.
TEST(GXViewZoom, SliderRangeAndFitRule) {
    SXSettings::sharedInstance()->setLastPreviewZoomSetting(10.0f); // below fit
    ViewStand s;
    TessolSmallBigSliderWidget* slider = s.host.slider;
    EXPECT_FLOAT_EQ(0.5f, s.preview().calcFitMag());
    EXPECT_EQ(50, slider->minimum());
    EXPECT_EQ(400, slider->maximum());

    struct Case {
        int value;
        int shown;
        double magnification;
    };
    const Case cases[] = {
        {200, 200, 2.0}, {50, 50, 0.0}, {100, 100, 1.0}, {20, 50, 0.5}, {900, 400, 4.0},
    };
    for (const Case& c : cases) {
        s.view->zoomSliderValueChanged(c.value);
        EXPECT_EQ(c.shown, slider->value()) << c.value;
        EXPECT_DOUBLE_EQ(c.magnification, s.preview().magnification()) << c.value;
    }
    // The user's slider goes through the same path.
    slider->slider()->setValue(150);
    EXPECT_DOUBLE_EQ(1.5, s.preview().magnification());
    // The pan-and-zoom tool was borrowed and given back.
    EXPECT_EQ(PCToolController::kToolPanZoom, s.palette->currentTool());
}

TEST(GXViewZoom, ZoomStopsAndSteps) {
    ViewStand s;
    struct Case {
        uint32_t stop;
        double magnification;
    };
    // An unknown stop fits.
    const Case cases[] = {{KMFToolCode("z100"), 1.0}, {KMFToolCode("z50p"), 0.5},
                          {KMFToolCode("zAct"), 1.0}, {KMFToolCode("z25p"), 0.25},
                          {KMFToolCode("zzzz"), 0.0}, {KMFToolCode("zFit"), 0.0}};
    for (const Case& c : cases) {
        s.view->setPreviewZoomSlot(c.stop);
        EXPECT_DOUBLE_EQ(c.magnification, s.preview().magnification()) << c.stop;
    }
    s.view->zoomActualSizeSlot();
    EXPECT_DOUBLE_EQ(1.0, s.preview().magnification());
    s.view->zoomInSlot();
    const double in = s.preview().magnification();
    EXPECT_GT(in, 1.0);
    s.view->zoomOutSlot();
    EXPECT_LT(s.preview().magnification(), in);
    s.view->zoomFitSlot();
    EXPECT_DOUBLE_EQ(0.0, s.preview().magnification());
}

// The tool the view made current zooms on a click and pans on a drag, and
// the slider follows the view's region.
TEST(GXViewZoom, PanZoomToolZoomsAndPansTheOffscreenView) {
    ViewStand s;
    ASSERT_EQ(PCToolController::kToolPanZoom, s.palette->currentTool());
    SXPanZoomToolCtrlr* tool = s.palette->panZoomTool();
    ASSERT_NE(nullptr, tool);
    VXCoreView* view = s.host.previewView;
    auto mouse = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, view->mapToGlobal(at.toPoint()), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                             : Qt::MouseButtons(Qt::LeftButton),
                          Qt::NoModifier);
        s.preview().dispatchViewEvent(&event);
    };
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    mouse(QEvent::MouseButtonPress, centre);
    mouse(QEvent::MouseButtonRelease, centre);
    EXPECT_DOUBLE_EQ(1.0, s.preview().magnification());
    EXPECT_EQ(100, s.host.slider->value());
    const double before = tool->viewCenter().x();
    mouse(QEvent::MouseButtonPress, centre);
    mouse(QEvent::MouseMove, centre + QPointF(40, 0));
    mouse(QEvent::MouseButtonRelease, centre + QPointF(40, 0));
    EXPECT_DOUBLE_EQ(1.0, s.preview().magnification());
    EXPECT_NEAR(before - 40.0, tool->viewCenter().x(), 1e-6);
}

// Region changes restart the pause; the progressive preview is asked for
// once, after the last change, and only from the event queue.
TEST(GXViewPanPause, ProgressivePreviewWaitsForThePause) {
    ViewStand s;
    EXPECT_EQ(1000, s.view->panPauseInterval());
    EXPECT_FALSE(s.view->panPauseTimerActive());
    for (int i = 0; i < 3; ++i) {
        s.preview().panBy(5, 0);
        emit s.preview().roiChangedRI(QRectF(0.1 * i, 0, 0.5, 0.5));
        EXPECT_TRUE(s.view->panPauseTimerActive());
        QApplication::processEvents();
        EXPECT_EQ(0, s.ctrl.progressiveRequests) << "request while panning";
    }
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return s.ctrl.progressiveRequests > 0; }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(1, s.ctrl.progressiveRequests);
    EXPECT_FALSE(s.view->panPauseTimerActive());
}

TEST(GXViewKeys, JHeldShowsClippingOnly) {
    ViewStand s;
    struct Case {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, false, {true}},
        {QEvent::KeyRelease, Qt::Key_J, Qt::NoModifier, false, {false}},
        {QEvent::KeyPress, Qt::Key_J, Qt::ShiftModifier, false, {}},
        {QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, true, {}},
        {QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, false, {}},
    };
    for (const Case& c : cases) {
        s.host.clipping.clear();
        QKeyEvent event(c.type, c.key, c.modifiers, QString(), c.autoRepeat);
        emit(c.type == QEvent::KeyPress ? s.preview().keyPressEventSignal(&event)
                                        : s.preview().keyReleaseEventSignal(&event));
        EXPECT_EQ(c.expected, s.host.clipping) << c.key << " " << int(c.modifiers) << " " << c.autoRepeat;
    }
}

TEST(GXViewWiring, RefusalsAreLoggedAndChangeNothing) {
    ViewStand s;
    scalora_test::LogCapture log;
    EXPECT_EQ(kVXErrInternal, s.view->attachController(nullptr, nullptr));
    EXPECT_EQ(kVXErrNullObject, s.view->addSubView(nullptr));
    EXPECT_EQ(kVXErrNotFound, s.view->setCurrentSubView(QStringLiteral("nope")));
    EXPECT_EQ(1, log.count("1005"));
    EXPECT_EQ(1, log.count("1026"));
    EXPECT_EQ(1, log.count("1016"));
    EXPECT_EQ(s.subView, s.view->currentSubView());
    EXPECT_EQ(GXSubView::kSubViewID, s.view->currentSubViewId());
    EXPECT_EQ(0, s.view->setCurrentSubView(resizeId()));
    EXPECT_TRUE(s.view->tabbedWidget()->isTabSelected(QStringLiteral("Resize")));
    // Activation arranged the host's left tabs.
    EXPECT_FALSE(s.host.tabsVisible.at(QStringLiteral("Browse")));
    EXPECT_FALSE(s.host.tabsVisible.at(QStringLiteral("Catalog")));
    EXPECT_EQ(QStringLiteral("Presets"), s.host.selectedTab);
}

TEST(GXViewWiring, SoloModeTogglesHostSettingsAndPanes) {
    ViewStand s;
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setSoloMode(false);
    s.view->onToggleSoloModeSlot();
    EXPECT_TRUE(settings->soloMode());
    EXPECT_TRUE(s.host.solo);
    s.view->onToggleSoloModeSlot();
    EXPECT_FALSE(settings->soloMode());
    EXPECT_FALSE(s.host.solo);
}

// Hiding the panes clears the target; showing them makes the first pane's
// bundle the target.
TEST(GXViewWiring, ShownPanesSetTheTarget) {
    ViewStand s;
    TessolPanes* column = s.view->panesColumn(GXSubView::kSubViewID);
    ASSERT_NE(nullptr, column);
    column->hide();
    EXPECT_EQ(nullptr, s.ctrl.target);
    const int calls = s.ctrl.targetCalls;
    column->show();
    EXPECT_GT(s.ctrl.targetCalls, calls);
    ASSERT_NE(nullptr, s.ctrl.target);
    EXPECT_EQ(QLatin1String(PCModel::kBundlePixelDimensions), s.ctrl.target->classID());
}
