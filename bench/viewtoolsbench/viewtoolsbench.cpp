// The tool manager of an image view over a 24-megapixel photo (6000 x 4000
// in a 1600 x 1000 view, offscreen):
// - a burst of 60 wheel events (zoom, as Preferences > Scrolling Controls
//   "Preview Zoom" sets it), each handled and drawn as the view draws during
//   the burst: the time per event, and the full redraws once the wheel
//   rests (the goal is exactly one);
// - SetCurrentTool between the crop tool and the pan-zoom tool (goal: under
//   2 ms a switch).
//
// QT_QPA_PLATFORM=offscreen viewtoolsbench [--runs N]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cstdio>
#include <vector>

#include "SXToolManager.h"
#include "benchstats.h"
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
            auto* row = reinterpret_cast<QRgb*>(shown.scanLine(y));
            for (int x = 0; x < kWidth; ++x)
                row[x] = qRgb(x * 255 / kWidth, y * 255 / kHeight, (x ^ y) & 0xff);
        }
        controller.setImage(shown);
        view.show();
        manager->Init(nullptr);
        manager->SetViewController(&controller);
    }
    ~Photo() { manager->Release(); }
    void draw() {
        QPainter painter(&frame);
        view.paintContent(painter, frame.rect());
    }
    void wheel(int delta) {
        const QPointF at(800, 500);
        QWheelEvent event(at, QPointF(view.mapToGlobal(at.toPoint())), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        controller.dispatchViewEvent(&event);
    }
};

// Runs the event loop for `ms`: the wheel's rest timer fires and the shown
// view paints what it was asked to (each paint a counted draw).
void settle(Photo& p, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchstats::argValue(argc, argv, "--runs", 5);
    SXSettings::sharedInstance()->setScrollingControls(1);

    Photo p;
    p.manager->SetCurrentTool(kKMFPreviewerToolPanZoom, false);
    p.draw();
    settle(p, 700);

    // The wheel burst: in, then out again, so each run starts at fit.
    std::vector<double> perEvent, perEventDrawn;
    std::vector<int> fullAfter;
    for (int run = 0; run < runs; ++run) {
        const int delta = run % 2 == 0 ? 120 : -120;
        auto start = benchstats::Clock::now();
        for (int i = 0; i < kBurst; ++i)
            p.wheel(delta);
        perEvent.push_back(benchstats::ms(start) / kBurst);
        // The same burst back, each event drawn as the view draws it then.
        start = benchstats::Clock::now();
        for (int i = 0; i < kBurst; ++i) {
            p.wheel(-delta);
            p.draw();
        }
        perEventDrawn.push_back(benchstats::ms(start) / kBurst);
        const int before = p.controller.fullDrawCount();
        settle(p, 900);
        fullAfter.push_back(p.controller.fullDrawCount() - before);
    }
    std::printf("wheel burst of %d events over %d x %d:\n", kBurst, kWidth, kHeight);
    std::printf("  handling per event      %.3f ms (median of %d)\n", benchstats::median(perEvent), runs);
    std::printf("  with the quick redraw   %.3f ms\n", benchstats::median(perEventDrawn));
    std::printf("  full redraws after it  ");
    for (int n : fullAfter)
        std::printf(" %d", n);
    std::printf(" (goal: 1 each)\n");

    // Tool switches between crop and pan-zoom.
    p.manager->ToolForName(kKMFPreviewerToolCrop2);
    std::vector<double> switches;
    for (int run = 0; run < runs; ++run) {
        constexpr int kSwitches = 200;
        const auto start = benchstats::Clock::now();
        for (int i = 0; i < kSwitches; ++i)
            p.manager->SetCurrentTool(i % 2 == 0 ? kKMFPreviewerToolCrop2 : kKMFPreviewerToolPanZoom, false);
        switches.push_back(benchstats::ms(start) / kSwitches);
    }
    std::printf("SetCurrentTool crop <-> pan-zoom  %.4f ms a switch (median of %d; goal under 2 ms)\n",
                benchstats::median(switches), runs);
    std::printf("peak memory %.0f MiB\n", benchstats::peakMiB());
    return 0;
}
