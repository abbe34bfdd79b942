// The crop tool on a 24-megapixel photo (6000 x 4000): entering the tool
// (a new tool's Init, beginCrop and OrderIn over the photo's stack) and one
// drag step on the right side (the pointer event and the view's redraw).
// Goal: a drag step within one 60 Hz frame (16.7 ms). And a session's
// commit: the edit module's (with its undo) against the resize module's.
//
// QT_QPA_PLATFORM=offscreen ./croptoolbench
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "SXCropToolCtrlr2.h"
#include "SXCursorChanger.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "StackTestSupport.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

struct Photo {
    VXCoreView view;
    VXCoreViewController controller;
    SXCursorChanger changer{&view};
    KMFCropPresets presets{QStringLiteral("/tmp/croptoolbench-presets.json")};
    VXCoreStackCtrlr* stack = nullptr;
    Photo() {
        view.resize(1600, 1000);
        controller.setView(&view);
        QImage shown(kWidth, kHeight, QImage::Format_RGB32);
        shown.fill(QColor(110, 120, 130));
        controller.setImage(shown);
        VXImageRef pixels = stacktest::makeImage(
            kWidth, kHeight, 3, 0, [](int32_t x, int32_t y, int32_t) { return (x ^ y) & 0xffff; });
        stack = stacktest::makeStack(pixels, {stacktest::kTestCrop});
        VXImageRelease(pixels);
    }
    ~Photo() { stack->Release(); }
    SXCropToolCtrlr2* enter() {
        auto* tool = new SXCropToolCtrlr2;
        tool->setPresetsService(&presets);
        tool->mLegacySettings = true;
        tool->mPushesUndo = false;
        tool->Init(&changer, nullptr, &controller);
        tool->setStackCtrlr(stack);
        tool->SetEnabled(true);
        tool->SetVisible(true);
        tool->beginCrop(1);
        tool->OrderIn();
        return tool;
    }
    void mouse(QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, at, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                             : Qt::MouseButtons(Qt::LeftButton),
                          Qt::NoModifier);
        controller.dispatchViewEvent(&event);
    }
};

Photo& photo() {
    static Photo shared;
    return shared;
}

void BM_EnterCropTool(benchmark::State& state) {
    Photo& p = photo();
    for (auto _ : state) {
        SXCropToolCtrlr2* tool = p.enter();
        benchmark::DoNotOptimize(tool->cropRect());
        state.PauseTiming();
        tool->Release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EnterCropTool)->Unit(benchmark::kMillisecond);

// One drag step: the pointer event, with the view's redraw when the
// argument is 1 (0: the tool's work alone).
void BM_DragStep(benchmark::State& state) {
    const bool paint = state.range(0) != 0;
    Photo& p = photo();
    SXCropToolCtrlr2* tool = p.enter();
    const VXRectF start{1000, 800, 4000, 2400};
    tool->setCropState(0, start, VXRectF{0, 0, kWidth, kHeight}, 0, 0, 100, 300, 1, false, 0,
                       KMFCropPresets::kFreeform, 0);
    QImage canvas(p.view.size(), QImage::Format_RGB32);
    {
        // Entering asked for a new image: the first redraw composes the
        // photo once, which is the entry's cost, not a step's.
        QPainter painter(&canvas);
        p.view.paintContent(painter, canvas.rect());
    }
    // The right side's handle in view points.
    const QPointF handle = tool->cropLayer()->imageToLocal(QPointF(start.x + start.width, 2000));
    p.mouse(QEvent::MouseMove, handle);
    p.mouse(QEvent::MouseButtonPress, handle);
    double dx = 0;
    for (auto _ : state) {
        // Back and forth, so the frame stays inside the photo.
        dx = dx > 0 ? -1 : 1;
        p.mouse(QEvent::MouseMove, handle + QPointF(dx, 0));
        if (paint) {
            QPainter painter(&canvas);
            p.view.paintContent(painter, canvas.rect());
        }
    }
    p.mouse(QEvent::MouseButtonRelease, handle);
    tool->Release();
}
BENCHMARK(BM_DragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The view's redraw alone (the photo without a tool layer over it).
void BM_ViewPaintOnly(benchmark::State& state) {
    Photo& p = photo();
    QImage canvas(p.view.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&canvas);
        p.view.paintContent(painter, canvas.rect());
    }
}
BENCHMARK(BM_ViewPaintOnly)->Unit(benchmark::kMillisecond);

// A crop session's commit: the resize module's (argument 0: the Legacy
// keys, no step of its own) against the edit module's (1: the "Crop" step
// pushed, then undone as a user's Edit > Undo does).
void BM_CommitCrop(benchmark::State& state) {
    const bool edit = state.range(0) != 0;
    Photo& p = photo();
    KMFUndoStack undo;
    SXCropToolCtrlr2* tool = p.enter();
    tool->mLegacySettings = !edit;
    tool->mPushesUndo = edit;
    tool->setUndoStack(edit ? &undo : nullptr);
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tool->beginCrop(1);
        const float inset = float(100 + (step++ % 50));
        tool->setCropState(1.5f, VXRectF{inset, inset, kWidth - 2 * inset, kHeight - 2 * inset},
                           VXRectF{0, 0, kWidth, kHeight}, 0, 0, 100, 300, 1, false, 0,
                           KMFCropPresets::kFreeform, 0);
        state.ResumeTiming();
        tool->commitCrop();
        if (edit) undo.undo();
    }
    tool->setUndoStack(nullptr);
    tool->Release();
}
BENCHMARK(BM_CommitCrop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
