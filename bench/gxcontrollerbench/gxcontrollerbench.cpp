// The resize controller against the clock: a width typed into the pixel
// dimensions pane (message 51) until the first quick image of the new size,
// against the resize stack's own path to the same image (the model's width
// set directly, the document-size bundle told, the same request). The
// controller's share is its dispatch, the model checks it runs, the bundle
// update and one refresh of a view that reads the model back, as the real
// view's refresh does. Goal: at most 10 % above the stack's own time.
//
//   gxcontrollerbench [--quick]
//
// 24-megapixel 16-bit photo; the width alternates between two sizes so that
// every step is a real change; median of the runs.

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "benchstats.h"
#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackCtrlr.h"
#include "SXDoc.h"
#include "SXEmitter.h"
#include "bench_photo.h"
#include "gxcontroller.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

using benchstats::Clock;
using benchstats::ms;

// A view that does what the real refresh costs at least: the gate around
// reading the model's values.
class ReadingView : public IGXControllerView {
public:
    GXPaneController* panes = nullptr;
    double sink = 0;
    void setController(GXPaneController* p, IVXModuleCtrlr*) override { panes = p; }
    void refresh(bool, bool) override {
        panes->Publish(0, 0, 0);
        if (GXModel* m = panes->resizeModel())
            sink +=
                m->targetWidth(kMXUnitPixels) + m->targetHeight(kMXUnitPixels) + m->resolution(kMXResPerInch);
        panes->Publish(0, 1, 0);
    }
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

using benchstats::median;

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SXEmitter::registerMetaTypes();
    bool quick = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;

    const int w = 6000, h = 4000;
    KMFUndoStack undo;
    ReadingView view;
    GXController ctrl(&undo);
    SXDoc* doc = benchphoto::makeDoc(w, h, 16);
    VXImageRef layer = nullptr;
    doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, &layer);
    auto* stack = new GXStackCtrlr(doc, nullptr, QStringLiteral("GXResizeView"), &ctrl);
    VXCoreStackImageParams params;
    params.setBaseImage(layer);
    stack->loadImage(&params);
    stack->setInteractive(true);
    stack->configure();
    stack->ensureResizeGroup();
    stack->initModelFromDocument(QStringLiteral("/tmp"));
    ctrl.setStackCtrlr(doc, stack);
    ctrl.setView(&view);
    GXModel* model = stack->model();
    GXStackBundleDocumentSize* ds = stack->documentSizeBundle();

    // The first quick image at a fit-to-window magnification (a level about
    // 2000 pixels wide), which is what the user sees after typing.
    auto request = [&](double width) {
        VXCoreStackCreateImageParams p(float(2000.0 / width), QStringLiteral("view"));
        VXCoreImage* out = nullptr;
        stack->createImage(p, &out);
        if (out) out->Release();
    };
    const double widths[2] = {12000, 11000};
    const int runs = quick ? 5 : 21;
    std::vector<double> direct, viaController;
    // One warm-up of each path: the half-size copy is made once.
    model->setTargetWidth(widths[0], kMXUnitPixels);
    ds->updateFromModel();
    request(widths[0]);
    for (int i = 0; i < runs; ++i) {
        const double width = widths[(i + 1) % 2];
        auto t0 = Clock::now();
        model->setTargetWidth(width, kMXUnitPixels);
        ds->updateFromModel();
        request(width);
        direct.push_back(ms(t0, Clock::now()));
        ds->waitForJob();
        QCoreApplication::processEvents();

        const double next = widths[i % 2];
        t0 = Clock::now();
        ctrl.SendMessage(51, 0, next);
        request(next);
        viaController.push_back(ms(t0, Clock::now()));
        ds->waitForJob();
        QCoreApplication::processEvents();
    }
    const double a = median(direct), b = median(viaController);
    std::printf("\nWidth message to first quick image, 6000 x 4000 16-bit photo, widths 12000 / 11000,\n"
                "fit request (level about 2000 wide), median of %d:\n",
                runs);
    std::printf("| path | ms |\n|---|---|\n| stack's own (model, bundle, request) | %.2f |\n"
                "| controller (message 51, refresh, request) | %.2f |\n",
                a, b);
    std::printf("ratio %.3f (goal at most 1.10)\n", a > 0 ? b / a : 0.0);

    ctrl.setView(nullptr);
    ctrl.setStackCtrlr(nullptr, nullptr);
    stack->prepareToClose();
    QCoreApplication::processEvents();
    stack->Release();
    VXImageRelease(layer);
    doc->Release();
    return 0;
}
