// The resize controller's crop link against the clock, on a 24-megapixel
// 16-bit photo, with the controller activated over the real palette and
// crop tool in an offscreen view:
//   - entering the crop tool (the crop button to the tool ready);
//   - one drag step of a crop corner (goal: within one 60 Hz frame, 16.7 ms);
//   - the crop render that applies the crop (the pan-and-zoom tool chosen
//     with the crop changed) against a plain copy of the same rectangle by
//     the imaging layer (goal: at most 2x).
//
//   gxcontrollercropbench [--quick]

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "benchstats.h"
#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackCtrlr.h"
#include "SXCropToolCtrlr2.h"
#include "SXDoc.h"
#include "SXEmitter.h"
#include "bench_photo.h"
#include "gxcontroller.h"
#include "pctoolcontroller.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

using benchstats::Clock;
using benchstats::ms;

using benchstats::median;

// Answers each call with nothing, null or success, so the timings below contain no cost of
// redrawing a view or rebuilding panes.
class NullView : public IGXControllerView {
public:
    void setController(GXPaneController*, IVXModuleCtrlr*) override {}
    void refresh(bool, bool) override {}
    void updateSizeFields(int32_t) override {}
    void stackModelDidChange(const VXCoreStackChangeMsg&) override {}
    void updatePreview(bool, bool, bool) override {}
    void selectNode(VXCoreStackNode*) override {}
    VXCoreStackPane* paneWithID(const QString&) override { return nullptr; }
    VXResult rebuildPanes() override { return kVXNoErr; }
    VXResult buildContainer(KMFHost*) override { return kVXNoErr; }
    void setZoomCode(uint32_t) override {}
    void zoomToFit() override {}
    QWidget* dialogParent() override { return nullptr; }
};

// The preview: 1500 x 1000 points showing the 6000 x 4000 photo at 0.25.
class PreviewHost : public KMFHost {
public:
    // The view is declared before the controller that points to it. Members are destroyed in
    // reverse order, so the controller goes first and never outlives its view.
    VXCoreView view;
    VXCoreViewController controller;
    PreviewHost() {
        view.resize(1500, 1000);
        controller.setView(&view);
        QImage shown(1500, 1000, QImage::Format_RGB32);
        shown.fill(Qt::darkGray);
        controller.setImage(shown);
    }
    VXCoreViewController* viewController() override { return &controller; }
};

// Reports success without building a menu, which lets activation go through with no main window.
class Menus : public IGXMenuController {
public:
    VXResult setUp() override { return kVXNoErr; }
    VXResult installMenus() override { return kVXNoErr; }
    VXResult tearDown() override { return kVXNoErr; }
};

} // namespace

int main(int argc, char** argv) {
    // This has to run before QApplication is constructed, because Qt picks its platform plug-in
    // there. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SXEmitter::registerMetaTypes();
    bool quick = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    // Each run gives one sample for entering, rendering and copying but 20 for dragging: 9 runs
    // make 180 drag steps, --quick makes 60.
    const int runs = quick ? 3 : 9;

    const int w = 6000, h = 4000;
    KMFUndoStack undo;
    NullView view;
    PreviewHost host;
    Menus menus;
    // On the heap so that it can be deleted before the stack and the document are released. The
    // undo stack, view, host and menus it was given are locals and outlive it.
    auto* ctrl = new GXController(&undo);
    SXDoc* doc = benchphoto::makeDoc(w, h, 16);
    VXImageRef layerPixels = nullptr;
    doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, &layerPixels);
    auto* stack = new GXStackCtrlr(doc, &host, QStringLiteral("GXResizeView"), ctrl);
    VXCoreStackImageParams params;
    params.setBaseImage(layerPixels);
    stack->loadImage(&params);
    stack->setInteractive(false);
    stack->configure();
    stack->ensureResizeGroup();
    stack->initModelFromDocument(QStringLiteral("/tmp"));
    auto* docCtrlr = new VXCoreStackDocCtrlr;
    auto* layer = new VXCoreStackLayer;
    layer->setImageStackCtrlr(stack);
    docCtrlr->insertLayerAtIndex(layer, 0);
    docCtrlr->setTargetLayer(layer);
    layer->Release();
    ctrl->setView(&view);
    ctrl->setMenuController(&menus);
    if (ctrl->activate(&host, nullptr, doc, docCtrlr) != kVXNoErr) {
        std::printf("activation failed\n");
        return 1;
    }
    // The cast gives null both for a missing tool controller and for one of another type, so the
    // one check below covers both.
    auto* palette = dynamic_cast<PCToolController*>(ctrl->toolController());
    SXCropToolCtrlr2* tool = ctrl->cropToolCtrlr();
    if (!palette || !tool) {
        std::printf("no crop tool\n");
        return 1;
    }
    // Hands the event straight to the view controller instead of posting it, so no wait in the
    // event queue gets into the drag timing. A release reports no button as still held.
    auto mouse = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, host.view.mapToGlobal(at.toPoint()), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                             : Qt::MouseButtons(Qt::LeftButton),
                          Qt::NoModifier);
        host.controller.dispatchViewEvent(&event);
    };

    std::vector<double> enter, step, render, copy;
    for (int run = 0; run < runs; ++run) {
        auto t0 = Clock::now();
        palette->cropButton()->click();
        enter.push_back(ms(t0, Clock::now()));

        // A corner dragged inwards in small steps (view points).
        const VXRectF r = tool->cropRect();
        // A magnification of zero or less is no usable factor, so the fit magnification stands in
        // for it. Crop coordinates are photo pixels and become view points by this factor alone,
        // with no scroll offset: at 0.25 the 6000 x 4000 photo fills the 1500 x 1000 view exactly.
        const float mag = host.controller.magnification() > 0 ? float(host.controller.magnification())
                                                              : host.controller.calcFitMag();
        QPointF corner(r.x * mag, r.y * mag);
        mouse(QEvent::MouseMove, corner);
        mouse(QEvent::MouseButtonPress, corner);
        // Twenty moves of (4, 3) points end at (80, 60), which at 0.25 is 320 x 240 photo pixels.
        // The release below repeats that last position and so adds no movement; press and release
        // are not timed.
        for (int i = 1; i <= 20; ++i) {
            const QPointF at = corner + QPointF(4.0 * i, 3.0 * i);
            t0 = Clock::now();
            mouse(QEvent::MouseMove, at);
            step.push_back(ms(t0, Clock::now()));
        }
        mouse(QEvent::MouseButtonRelease, corner + QPointF(80, 60));
        // Read while the crop tool is still active, since the next click leaves it and applies the
        // crop.
        const VXRectF chosen = tool->cropRect();

        t0 = Clock::now();
        palette->zoomButton()->click(); // applies the crop: one render
        render.push_back(ms(t0, Clock::now()));

        // The same rectangle copied by the imaging layer.
        VXImageRef plain = nullptr;
        // The casts cut off fractions, so a width of 5679.6 is copied as 5679.
        const VXRect rect{int32_t(chosen.x), int32_t(chosen.y), int32_t(chosen.width),
                          int32_t(chosen.height)};
        t0 = Clock::now();
        VXImageCreateCrop(layerPixels, rect, &plain);
        copy.push_back(ms(t0, Clock::now()));
        if (plain) VXImageRelease(plain);

        // Without the undo each run would crop the previous result and the samples would cover
        // shrinking rectangles. Clearing afterwards keeps undone steps from piling up.
        undo.undo(); // back to the whole photo for the next run
        undo.clear();
    }
    // There is no warm-up run, so the median is what keeps a slow first pass from setting the
    // figure.
    const double r = median(render), c = median(copy);
    std::printf("\nCrop link, 6000 x 4000 16-bit photo, median of %d runs:\n", runs);
    std::printf("| step | ms |\n|---|---|\n");
    std::printf("| enter the crop tool | %.2f |\n", median(enter));
    std::printf("| one drag step of a corner | %.3f (goal at most 16.7) |\n", median(step));
    std::printf("| crop render (leave the tool with the crop changed) | %.2f |\n", r);
    std::printf("| plain copy of the same rectangle | %.2f |\n", c);
    std::printf("ratio %.2f (goal at most 2)\n", c > 0 ? r / c : 0.0);

    // The controller goes first, while the stack, document and view it works with still exist.
    // Events still queued are then delivered before the stack is released.
    ctrl->deactivate(false);
    delete ctrl;
    docCtrlr->Release();
    stack->prepareToClose();
    QCoreApplication::processEvents();
    stack->Release();
    VXImageRelease(layerPixels);
    doc->Release();
    return 0;
}
