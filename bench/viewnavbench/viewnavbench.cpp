// Navigating a 24-megapixel photo (6000 x 4000) in a 1600 x 1000 view.
//
// BM_WheelBurst: 60 wheel notches of zoom, each handled by the tool manager
// and drawn as the view draws during a burst, then the burst's end (the
// wheel rests) with its one full draw. Counters: the time per event and the
// draws of each kind (goal: 60 quick, exactly 1 full). BM_WheelBurstSmoothed
// draws every event in full as a view without bursts would, for comparison.
// BM_SwitchCropAndPanZoom: SetCurrentTool from crop to pan-zoom and back
// (goal: under 2 ms for the pair).
//
// QT_QPA_PLATFORM=offscreen ./viewnavbench
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include "SXToolManager.h"
#include "sxsettings.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kBurst = 60;

struct Photo {
    VXCoreView view;
    VXCoreViewController controller;
    SXToolManager* manager = new SXToolManager;
    QImage frame{1600, 1000, QImage::Format_RGB32};
    Photo() {
        view.resize(1600, 1000);
        controller.setView(&view);
        QImage shown(kWidth, kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
            for (int x = 0; x < kWidth; ++x)
                line[x] = qRgb((x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255);
        }
        controller.setImage(shown);
        manager->Init(nullptr);
        manager->SetViewController(&controller);
        manager->SetCurrentTool(kKMFPreviewerToolPanZoom, false);
        SXSettings::sharedInstance()->setScrollingControls(1);
    }
    ~Photo() { manager->Release(); }
    void draw() {
        QPainter painter(&frame);
        view.paintContent(painter, frame.rect());
    }
    void wheel(int delta) {
        QWheelEvent event(QPointF(800, 500), QPointF(800, 500), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        controller.dispatchViewEvent(&event);
    }
};

Photo& photo() {
    static Photo shared;
    return shared;
}

void burst(benchmark::State& state, bool smoothed) {
    Photo& p = photo();
    double eventSeconds = 0.0;
    int64_t events = 0;
    int full = 0;
    int quick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.controller.zoomToMag(0.0f, false);
        const int fullBefore = p.controller.fullDrawCount();
        const int quickBefore = p.controller.quickDrawCount();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kBurst; ++i) {
            p.wheel(i < kBurst / 2 ? 120 : -60);
            if (smoothed) p.manager->onScrollWheelZoomDone();
            p.draw();
        }
        eventSeconds += timer.nsecsElapsed() / 1e9;
        events += kBurst;
        // The wheel rests: the burst's end and its full draw.
        p.manager->onScrollWheelZoomDone();
        p.draw();
        full = p.controller.fullDrawCount() - fullBefore;
        quick = p.controller.quickDrawCount() - quickBefore;
    }
    state.counters["ms_per_event"] = 1000.0 * eventSeconds / double(std::max<int64_t>(1, events));
    state.counters["full_draws"] = full;
    state.counters["quick_draws"] = quick;
}

void BM_WheelBurst(benchmark::State& state) {
    burst(state, false);
}
BENCHMARK(BM_WheelBurst)->Unit(benchmark::kMillisecond);

void BM_WheelBurstSmoothed(benchmark::State& state) {
    burst(state, true);
}
BENCHMARK(BM_WheelBurstSmoothed)->Unit(benchmark::kMillisecond);

void BM_SwitchCropAndPanZoom(benchmark::State& state) {
    Photo& p = photo();
    p.manager->SetCurrentTool(kKMFPreviewerToolCrop2, false);
    p.manager->SetCurrentTool(kKMFPreviewerToolPanZoom, false);
    for (auto _ : state) {
        p.manager->SetCurrentTool(kKMFPreviewerToolCrop2, false);
        p.manager->SetCurrentTool(kKMFPreviewerToolPanZoom, false);
    }
}
BENCHMARK(BM_SwitchCropAndPanZoom)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("VX_CORE_VIEW_RASTER", "1");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
