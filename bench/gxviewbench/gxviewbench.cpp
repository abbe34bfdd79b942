// The resize view against the clock:
//   - a refresh of the seven resize panes (every field written with the
//     controller's messages off and the controls' signals blocked, the
//     read-out, the algorithm, tiling and gallery-wrap panes reloaded, the
//     effect panes re-reading their bundles). Goal: within one 60 Hz frame
//     (16.7 ms).
//   - a pan pause to the first refined tile: from the pan-pause timer's
//     slot, through the controller's queued progressive update and the
//     preview's redraw request, to the first tile the progressive job
//     refines for the settled region.
//
//   gxviewbench [--quick]
//
// The real controller, view, sub-view and panes over an interactive resize
// stack of a 24-megapixel 16-bit generated photo resized x2; medians.

#include <QApplication>
#include <QDir>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "benchstats.h"
#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackCtrlr.h"
#include "SXDoc.h"
#include "SXEmitter.h"
#include "bench_photo.h"
#include "gxcontroller.h"
#include "gxsubview.h"
#include "gxview.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

using benchstats::Clock;
using benchstats::ms;

using benchstats::median;

// The frame's part: a preview, and the right-hand page the container goes
// into.
class BenchHost : public KMFHost {
public:
    QWidget window;
    QWidget* rightPage = new QWidget(&window);
    VXCoreView* preview = new VXCoreView(&window);
    VXCoreViewController controller;
    BenchHost() {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(preview, 1);
        new QVBoxLayout(rightPage);
        layout->addWidget(rightPage);
        controller.setView(preview);
    }
    QWidget* mainWindow() override { return &window; }
    VXCoreViewController* viewController() override { return &controller; }
    VXCoreViewController* secondViewController() override { return nullptr; }
    VXCoreViewController* navigatorViewController() override { return nullptr; }
    QWidget* rightResizePage() override { return rightPage; }
    void updateWindowTitle() override {}
    int connectDisplayModeButton() override { return 0; }
    bool disconnectDisplayModeButton() override { return true; }
    void installPreviewButton(QObject*, const char*) override {}
    bool removePreviewButton() override { return true; }
};

// The view, with the preview's redraw requests timed. The first request
// after a pause is the preview asking for the settled region (here: the
// stack's image at the fit magnification, which starts the progressive
// job); the next one comes from the job's first refined tile.
class TimedView : public GXView {
public:
    using GXView::GXView;
    std::vector<Clock::time_point> redraws;
    std::function<void()> draw;
    void updatePreview(bool needsDisplay, bool keepRegion, bool navigator) override {
        redraws.push_back(Clock::now());
        GXView::updatePreview(needsDisplay, keepRegion, navigator);
        if (redraws.size() == 1 && draw) draw();
    }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SXEmitter::registerMetaTypes();
    bool quick = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;

    // The effect panes keep their styles in the preset service.
    const QString styles =
        QDir::tempPath() + "/gxviewbench-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(styles + "/NDService", true));
    auto* service = new VXNDService();
    service->open(params);
    params->Release();
    VXNDService::setSharedInstance(service);

    const int w = 6000, h = 4000;
    BenchHost host;
    KMFUndoStack undo;
    GXController ctrl(&undo);
    ctrl.initialize(&host, nullptr, nullptr, 1);
    SXDoc* doc = benchphoto::makeDoc(w, h, 16);
    VXImageRef layer = nullptr;
    doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, &layer);
    auto* stack = new GXStackCtrlr(doc, nullptr, QStringLiteral("GXResizeView"), &ctrl);
    VXCoreStackImageParams imageParams;
    imageParams.setBaseImage(layer);
    stack->loadImage(&imageParams);
    stack->setInteractive(true);
    stack->configure();
    stack->ensureResizeGroup();
    stack->initModelFromDocument(QDir::tempPath());
    ctrl.setStackCtrlr(doc, stack);
    GXModel* model = stack->model();
    model->setTargetWidth(2.0 * w, kMXUnitPixels);
    stack->documentSizeBundle()->updateFromModel();

    auto* view = new TimedView(VXQtStringFromCF(kVXKMFPluginIDGrowix));
    auto* subView = new GXSubView;
    view->addSubView(subView);
    subView->Release();
    view->buildContainer(&host);
    ctrl.setView(view);
    view->activateView();
    view->createSubViewPanes();
    view->showSubViewPanes();
    host.window.resize(1200, 900);
    host.window.show();
    QCoreApplication::processEvents();

    // Refresh of the seven panes.
    int panes = 0;
    for (const char* id :
         {"PCBundlePixelDimensions", "PCBundleDocumentSize", "PCBundleAlgorithm", "PCBundleSharpening",
          "PCBundleFilmGrain", "PCBundleTiling", "PCBundleGalleryWrap"})
        if (view->paneWithID(QString::fromLatin1(id))) ++panes;
    if (panes != 7) std::printf("only %d of the seven panes were made\n", panes);
    const int refreshes = quick ? 50 : 400;
    // The width alternates so every refresh writes new values; the second
    // figure includes the event loop's layout and repaint of the panes.
    std::vector<double> times, painted;
    for (int i = 0; i < refreshes; ++i) {
        model->setTargetWidth(i % 2 ? 2.0 * w : 1.5 * w, kMXUnitPixels);
        auto t0 = Clock::now();
        view->refresh(true, false);
        times.push_back(ms(t0, Clock::now()));
        t0 = Clock::now();
        QCoreApplication::processEvents();
        painted.push_back(times.back() + ms(t0, Clock::now()));
    }
    std::printf("\nRefresh of the seven resize panes (6000 x 4000 16-bit photo), %d runs:\n", refreshes);
    std::printf("| | median ms | max ms |\n|---|---|---|\n| refresh | %.3f | %.3f |\n"
                "| refresh and repaint | %.3f | %.3f |\n(goal: within one 60 Hz frame, %.1f ms)\n",
                median(times), *std::max_element(times.begin(), times.end()), median(painted),
                *std::max_element(painted.begin(), painted.end()), 1000.0 / 60.0);
    model->setTargetWidth(2.0 * w, kMXUnitPixels);
    stack->documentSizeBundle()->updateFromModel();

    // Pan pause to the first refined tile.
    const float fit = 2000.0f / float(2 * w);
    view->draw = [&] {
        VXCoreStackCreateImageParams p(fit, QStringLiteral("view"));
        VXCoreImage* out = nullptr;
        stack->createImage(p, &out);
        if (out) out->Release();
    };
    GXStackBundleDocumentSize* ds = stack->documentSizeBundle();
    std::vector<double> toRequest, toTile;
    const int pauses = quick ? 3 : 9;
    for (int i = 0; i < pauses; ++i) {
        ds->waitForJob();
        ds->invalidateAll();
        QCoreApplication::processEvents();
        view->redraws.clear();
        const auto t0 = Clock::now();
        view->panningPausedSlot(); // what the timer calls when the user stops
        while (view->redraws.size() < 2 && ms(t0, Clock::now()) < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (view->redraws.size() < 2) {
            std::printf("no refined tile within a minute\n");
            break;
        }
        toRequest.push_back(ms(t0, view->redraws[0]));
        toTile.push_back(ms(t0, view->redraws[1]));
    }
    std::printf("\nPan pause to the first refined tile (fit level about 2000 wide), median of %d:\n",
                int(toTile.size()));
    std::printf("| step | ms |\n|---|---|\n| pause to the preview's request | %.2f |\n"
                "| pause to the first refined tile | %.1f |\n",
                median(toRequest), median(toTile));

    ds->waitForJob();
    view->hideSubViewPanes();
    view->clearSubViewPanes();
    view->deactivateView();
    ctrl.setView(nullptr);
    ctrl.setStackCtrlr(nullptr, nullptr);
    stack->prepareToClose();
    QCoreApplication::processEvents();
    stack->Release();
    view->Release();
    VXImageRelease(layer);
    doc->Release();
    VXNDService::setSharedInstance(nullptr);
    service->shutdown();
    service->Release();
    QDir(styles).removeRecursively();
    return 0;
}
