// The crop tool on a 24-megapixel photo (6000 x 4000): entering the tool
// (a new tool's Init, beginCrop and OrderIn over the photo's stack) and one
// drag step on the right side (the pointer event and the view's redraw).
// Goal: a drag step within one 60 Hz frame (16.7 ms).
//
// QT_QPA_PLATFORM=offscreen ./croptoolbench
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "SXCropToolCtrlr2.h"
#include "SXCursorChanger.h"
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
        VXImageRef pixels = stacktest::makeImage(kWidth, kHeight, 3, 0,
                                                 [](int32_t x, int32_t y, int32_t) { return (x ^ y) & 0xffff; });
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
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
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

void BM_DragStep(benchmark::State& state) {
    Photo& p = photo();
    SXCropToolCtrlr2* tool = p.enter();
    const VXRectF start{1000, 800, 4000, 2400};
    tool->setCropState(0, start, VXRectF{0, 0, kWidth, kHeight}, 0, 0, 100, 300, 1, false, 0,
                       KMFCropPresets::kFreeform, 0);
    QImage canvas(p.view.size(), QImage::Format_RGB32);
    // The right side's handle in view points.
    const QPointF handle = tool->cropLayer()->imageToLocal(QPointF(start.x + start.width, 2000));
    p.mouse(QEvent::MouseMove, handle);
    p.mouse(QEvent::MouseButtonPress, handle);
    double dx = 0;
    for (auto _ : state) {
        // Back and forth, so the frame stays inside the photo.
        dx = dx > 0 ? -1 : 1;
        p.mouse(QEvent::MouseMove, handle + QPointF(dx, 0));
        QPainter painter(&canvas);
        p.view.paintContent(painter, canvas.rect());
    }
    p.mouse(QEvent::MouseButtonRelease, handle);
    tool->Release();
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
