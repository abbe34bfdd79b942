// The transform tool over a 3840 x 2160 view showing a 24-megapixel canvas
// (6000 x 4000, the target a 4000 x 3000 layer on it): one drag step of a
// corner gripper and one of a turn (the pointer event, and with argument 1
// the view's redraw). Goal: a drag step within one 60 Hz frame (16.7 ms).
//
// QT_QPA_PLATFORM=offscreen ./transformtoolbench
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "SXCursorChanger.h"
#include "SXTransformToolCtrlr2.h"
#include "StackTestSupport.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewTransformLayer.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

constexpr int kCanvasW = 6000, kCanvasH = 4000, kLayerW = 4000, kLayerH = 3000;
constexpr int kViewW = 3840, kViewH = 2160;

PCStackCtrlr* stackOf(int w, int h) {
    VXImageOwner image(stacktest::makeImage(w, h, 3, 0, [](int32_t x, int32_t y, int32_t p) {
        return uint16_t((x * 7 + y * 13 + p * 4000) & 0xffff);
    }));
    auto* ctrlr = new PCStackCtrlr();
    VXCoreStackImageParams params;
    params.setBaseImage(image.get());
    ctrlr->loadImage(&params);
    ctrlr->configure();
    return ctrlr;
}

struct Document {
    VXCoreView view;
    VXCoreViewController controller;
    SXCursorChanger changer{&view};
    PCStackDocCtrlrOwner doc{new PCStackDocCtrlr()};
    KMFUndoStack undo;
    Document() {
        view.resize(kViewW, kViewH);
        controller.setView(&view);
        // The composite as the view shows it, fitted into the view.
        QImage shown(kCanvasW * kViewH / kCanvasH, kViewH, QImage::Format_RGB32);
        shown.fill(QColor(110, 120, 130));
        controller.setImage(shown, QSize(kCanvasW, kCanvasH));
        PCStackCtrlrOwner back(stackOf(kCanvasW, kCanvasH)), top(stackOf(kLayerW, kLayerH));
        doc.get()->addLayer("back", back.get());
        doc.get()->addLayer("top", top.get());
        doc.get()->setCanvasRectAt100(VXRectF{0, 0, kCanvasW, kCanvasH});
        doc.get()->layerAtIndex(1)->setOrigin(1000, 500);
        doc.get()->setTargetLayer(doc.get()->layerAtIndex(1));
    }
    SXTransformToolCtrlr2* enter() {
        auto* tool = new SXTransformToolCtrlr2;
        tool->Init(&changer, nullptr, &controller);
        tool->optionsBarWidget();
        tool->setUndoStack(&undo);
        tool->SetEnabled(true);
        tool->SetVisible(true);
        tool->setDocCtrlr(doc.get());
        tool->OrderIn();
        return tool;
    }
};

Document& document() {
    static Document shared;
    return shared;
}

void mouse(SXTransformToolCtrlr2* tool, QEvent::Type type, QPointF at) {
    QMouseEvent e(type, at, at, at, Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    tool->onMouse(&e);
}

// A drag step from `from` (a corner gripper, or outside the frame to turn),
// back and forth a few points.
void dragStep(benchmark::State& state, bool corner) {
    const bool paint = state.range(0) != 0;
    Document& d = document();
    SXTransformToolCtrlr2* tool = d.enter();
    QImage canvas(d.view.size(), QImage::Format_RGB32);
    {
        QPainter painter(&canvas);
        d.view.paintContent(painter, canvas.rect());
    }
    const QPolygonF frame = tool->transformLayer()->frameCorners();
    const QPointF from = corner ? frame.value(2) : frame.value(2) + QPointF(40, 40);
    mouse(tool, QEvent::MouseMove, from);
    mouse(tool, QEvent::MouseButtonPress, from);
    // The drag takes hold: the frame follows the pointer.
    mouse(tool, QEvent::MouseMove, from + QPointF(6, 6));
    if (tool->transformLayer()->frameCorners() == frame) state.SkipWithError("the drag did not take hold");
    double dx = 0;
    for (auto _ : state) {
        dx = dx > 0 ? -3 : 3;
        mouse(tool, QEvent::MouseMove, from + QPointF(dx, dx));
        if (paint) {
            QPainter painter(&canvas);
            d.view.paintContent(painter, canvas.rect());
        }
    }
    mouse(tool, QEvent::MouseButtonRelease, from);
    d.undo.clear();
    tool->setDocCtrlr(nullptr);
    tool->Release();
}

void BM_ScaleDragStep(benchmark::State& state) {
    dragStep(state, true);
}
BENCHMARK(BM_ScaleDragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TurnDragStep(benchmark::State& state) {
    dragStep(state, false);
}
BENCHMARK(BM_TurnDragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The view's redraw alone, without the tool.
void BM_ViewPaintOnly(benchmark::State& state) {
    Document& d = document();
    QImage canvas(d.view.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&canvas);
        d.view.paintContent(painter, canvas.rect());
    }
}
BENCHMARK(BM_ViewPaintOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
