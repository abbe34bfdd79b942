// The resize panes against a 60 Hz frame (16.7 ms):
//  - one full refresh of the five panes from the resize model, as the view
//    writes it after every change (messages off, accessors, messages on);
//  - one finished edit from the field's signal to refreshed panes, with a
//    receiver that applies the width and refreshes on the closing message
//    at once (the controller's work on the model is included, the preview
//    render is not).
// Runs with the offscreen platform in a temporary HOME.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "vx/moduleframework/KMFUndoStack.h"

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackBundleTiling.h"
#include "MXCustomDataSource.h"
#include "gxpanealgorithm.h"
#include "gxpanecontroller.h"
#include "gxpanedocumentsize.h"
#include "gxpanegallerywrap.h"
#include "gxpanepixeldimensions.h"
#include "gxpanetiling.h"
#include "panebench_stack.h"
#include "module_ctrlr_stub.h"
#include "vxmodulectrlr.h"
#include "vx/widgets/TessolControls.h"

namespace {

// Times two paths over one set of five resize panes shown in a real window: rewriting the panes
// from the model, and a width edit travelling through signal, host and model back to the panes.
// Column owns the window, stack, undo stack and panes; Receiver is the host the panes report to,
// and it holds pointers back to Column and its model. An edit ends in Column::refresh(), which
// shuts the receiver's gate while it writes, so messages sent meanwhile are dropped. Both
// benchmarks build their Column before the timed loop, so set-up is not counted.
struct Column;

// The controller's part of a finished width: set it, refresh on the close.
class Receiver : public StubModuleCtrlr, public GXPaneController {
public:
    Column* column = nullptr;
    GXModel* model = nullptr;
    // Open from the start; only message 0 changes it. It is a plain flag, not a count, so the
    // first opening message ends the silence however often it was shut.
    bool gate = true;
    int32_t SendMessage(int32_t message, int64_t integer, double real) override;
    GXModel* resizeModel() override { return model; }
    bool chooseTilingFolder(const QString&) override { return false; }
    GXPanePixelDimensions* pixelDimensionsPane() override { return nullptr; }
    GXPaneCropTool* cropTool() override { return nullptr; }
    bool isCropToolActive() override { return false; }
};

struct Column {
    // Members are destroyed in reverse order, so the window outlives the receiver, undo stack and
    // stack controller. The destructor body runs before any of them goes, so the panes are
    // released while all still exist.
    QWidget window;
    panebench::ResizeStack stack;
    KMFUndoStack undo;
    Receiver receiver;
    GXPanePixelDimensions* pixel = new GXPanePixelDimensions();
    GXPaneDocumentSize* doc = new GXPaneDocumentSize();
    GXPaneAlgorithm* algorithm = new GXPaneAlgorithm();
    GXPaneTiling* tiling = new GXPaneTiling();
    GXPaneGalleryWrap* wrap = new GXPaneGalleryWrap();

    Column() {
        GXModel* m = stack.ctrlr->model();
        m->initialize(stack.ctrlr->documentSizeBundle()->dataSource(), 6000, 4000, 300, 3, kGXMaxDimension,
                      QDir::tempPath());
        m->setTilingEnabled(true);
        // Both pointers are set before the panes are bound, since the receiver uses them without a
        // null check.
        receiver.model = m;
        receiver.column = this;
        // The panes share one stack controller, undo stack and host; only the bundle differs, and
        // the first three share the document size bundle.
        auto bind = [this](VXCoreStackPane* pane, VXCoreStackBundle* bundle) {
            VXCoreStackPaneBindInfo info;
            info.bundle = bundle;
            info.stackCtrlr = stack.ctrlr;
            info.undoStack = &undo;
            info.host = &receiver;
            pane->setup(info);
        };
        VXCoreStackBundle* ds = stack.ctrlr->documentSizeBundle();
        bind(pixel, ds);
        bind(doc, ds);
        bind(algorithm, ds);
        bind(tiling, stack.ctrlr->tilingBundle());
        bind(wrap, stack.ctrlr->galleryWrapBundle());
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* pane :
             {static_cast<QWidget*>(pixel), static_cast<QWidget*>(doc), static_cast<QWidget*>(algorithm),
              static_cast<QWidget*>(tiling), static_cast<QWidget*>(wrap)})
            layout->addWidget(pane);
        window.resize(280, 1000);
        window.show();
        // Handles the events pending after show() here, so they do not fall into the first timed
        // pass.
        QApplication::processEvents();
    }
    ~Column() {
        for (VXCoreStackPane* pane :
             {static_cast<VXCoreStackPane*>(pixel), static_cast<VXCoreStackPane*>(doc),
              static_cast<VXCoreStackPane*>(algorithm), static_cast<VXCoreStackPane*>(tiling),
              static_cast<VXCoreStackPane*>(wrap)}) {
            // The layout made each pane a child of the window, which would delete it with its
            // other children. Detaching it first leaves Release() to give up the pane.
            pane->setParent(nullptr);
            pane->Release();
        }
    }

    void refresh() {
        receiver.Publish(0, 0, 0);
        GXModel* m = receiver.model;
        MXCustomDataSource* source = m->dataSource();
        pixel->setPixelWidth(int(m->targetWidth(m->pixelUnits())));
        pixel->setPixelHeight(int(m->targetHeight(m->pixelUnits())));
        // A megabyte is 1048576 bytes here: 72,000,000 bytes reads 68.66MB.
        pixel->setFileSizeText(QString::asprintf("%.2fMB 8-bit (%d%%)", m->imageSizeBytes() / 1048576.0,
                                                 int(m->targetWidth(kMXUnitPercent))));
        // Values are read in the same unit as the index set below, so number and unit agree.
        doc->setWidthValue(m->targetWidth(m->units()));
        doc->setHeightValue(m->targetHeight(m->units()));
        doc->setWidthUnitIndex(m->units());
        doc->setHeightUnitIndex(m->units());
        doc->setResolutionValue(m->resolution(m->docResUnits()));
        doc->setResolutionUnitIndex(m->docResUnits());
        algorithm->updateFromModel();
        tiling->updateFromModel();
        wrap->setAddToNewLayer(m->galleryWrapApplyToNewLayer);
        wrap->setOnOffState(source->galleryWrapPreview());
        wrap->setThicknessUnitIndex(GXPaneGalleryWrap::indexForThicknessUnit(m->galleryWrapUnits));
        wrap->setWrapType(source->galleryWrapMethod());
        wrap->setThickness(m->galleryWrapThickness(m->galleryWrapUnits));
        // The model side holds a fraction and the pane takes a whole percentage: 0.5 becomes 50.
        wrap->setOpacity(int(source->overlayOpacity() * 100));
        wrap->setControlsEnabled(source->galleryWrapPreview());
        receiver.Publish(0, 1, 0);
    }
};

int32_t Receiver::SendMessage(int32_t message, int64_t integer, double real) {
    // Handled ahead of the gate test; otherwise a shut gate could never be opened again.
    if (message == 0) {
        gate = integer != 0;
        return 0;
    }
    if (!gate) return 0;
    if (message == 1) return model->setTargetWidth(real, model->units());
    // Runs inside the sender's call, so the panes are up to date when the send returns. It cannot
    // nest through here, because refresh() shuts the gate first.
    if (message == 36) column->refresh();
    return 0;
}

void BM_RefreshFivePanes(benchmark::State& state) {
    Column column;
    for (auto _ : state)
        column.refresh();
}
BENCHMARK(BM_RefreshFivePanes)->Unit(benchmark::kMicrosecond);

void BM_FinishedWidthToRefreshedPanes(benchmark::State& state) {
    Column column;
    TessolDoubleLineEdit* width = column.doc->form().widthEdit;
    double value = 10;
    for (auto _ : state) {
        // Alternates 12, 10, 12 and so on, so each pass brings a width different from the last.
        value = value == 10 ? 12 : 10;
        emit width->valueChanged(value);
    }
    // Emitting the signal only calls what is connected to it, so the pane shows the last value
    // only if the model took it and a refresh wrote it back.
    if (column.doc->widthValue() != value) state.SkipWithError("the panes were not refreshed");
}
BENCHMARK(BM_FinishedWidthToRefreshedPanes)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Declared before the application, so the folder is removed only after the application is
    // gone.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    // Must precede QApplication, which picks its platform plugin on construction. A platform
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes Qt's own options out of argv before the benchmark library parses the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
