// Scrolling a very large folder: the browse grid controller (with its
// preview scheduling, cache hints and item updates) against the browser
// engine's plain controller over the same browse model, so the figures show
// what the grid controller adds to a frame.
//
// The folder holds N photos: hard links of 1,000 real JPEGs under distinct
// names. It is catalogued once; each grid then opens it in a 1100 x 760 view
// of 170-pixel cells and scrolls the same path at three speeds: a wheel step
// (40 px a frame), a page a frame, and ten pages a frame (a dragged scroll
// bar), turning back at either end. Each path runs once untimed (warm: the
// files, the catalog rows and the previews it shows are in memory) and then
// timed. A frame is one scroll step, a synchronous repaint and the events
// that arrived; frames are paced at 60 a second. A 5 ms heartbeat timer runs
// throughout; its longest gap is the longest the GUI thread stalled.
//
//   brgridscrollbench [photos=100000] [frames=400]
//
// Prints, per grid and speed: median and p95 frame time (ms) and the longest
// heartbeat gap (ms), the means of two runs of each grid; then the ratios
// grid controller / engine.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brplaingridowner.h"
#include "ibrcontroller.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

// The grid's owner: the folder's search, nothing else.
class ScrollOwner : public BRPlainGridOwner {
public:
    BRModelAdaptor* model = nullptr;
    BRGridController* grid = nullptr;
    BRGridController* gridController() override { return grid; }
    BRModelAdaptor* browserModel() override { return model; }
};

struct Figures {
    double median = 0, p95 = 0, stall = 0;
};

double at(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One pass of `frames` frames of `step` pixels; timed passes return the
// figures.
Figures scrollPass(TessolGraphicsView& view, int32_t step, int frames) {
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    pump(20);
    std::vector<double> times;
    double lastBeat = -1, longest = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (lastBeat >= 0) longest = std::max(longest, now - lastBeat);
        lastBeat = now;
    });
    beat.start(5);
    int32_t direction = 1;
    for (int f = 0; f < frames; ++f) {
        const double start = double(clock.nsecsElapsed()) / 1e6;
        int32_t next = bar->value() + direction * step;
        if (next >= bar->maximum() || next <= 0) {
            direction = -direction;
            next = std::clamp(next, 0, bar->maximum());
        }
        bar->setValue(next);
        view.viewport()->repaint();
        QApplication::processEvents();
        times.push_back(double(clock.nsecsElapsed()) / 1e6 - start);
        // 60 frames a second: the rest of the frame belongs to the event loop.
        while (double(clock.nsecsElapsed()) / 1e6 - start < 16.0)
            QApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    beat.stop();
    return {at(times, 0.5), at(times, 0.95), longest};
}

const struct Speed {
    const char* name;
    int32_t step;
} kSpeeds[] = {{"wheel (40 px)", 40}, {"page", 760}, {"10 pages", 7600}};

// Opens the folder in the grid, waits until the first screen is complete,
// then runs each speed warm and timed.
template <typename Grid>
std::vector<Figures> scrollGrid(Grid& grid, TessolGraphicsView& view, BRModelAdaptor& model, int frames) {
    std::vector<Figures> out;
    QElapsedTimer t;
    t.start();
    for (;;) {
        int32_t first = 0, last = -1;
        grid.visibleRange(&first, &last);
        int visible = 0, withImage = 0;
        for (int32_t i = first; i <= last; ++i) {
            ++visible;
            if (!model.imageForItem(grid.keyAt(i), grid.renderContext(), grid.imageSize(), false).isNull())
                ++withImage;
        }
        if ((visible > 0 && withImage == visible) || t.elapsed() > 60000) break;
        pump(5);
    }
    for (const Speed& s : kSpeeds) {
        scrollPass(view, s.step, frames); // warm
        pump(200);
        out.push_back(scrollPass(view, s.step, frames));
    }
    return out;
}

struct Setup {
    VXPreviewSvc* svc = nullptr;
    TessolBrowserCache* cache = nullptr;
    Setup() {
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        svc->resume();
        cache = new TessolBrowserCache(0, 2);
    }
    ~Setup() {
        cache->clearQueue(true);
        cache->Release();
        svc->shutdown();
        svc->Release();
    }
};

std::vector<Figures> runEngine(const VXExploreKey& folder, int frames) {
    Setup s;
    std::vector<Figures> out;
    BRModelAdaptor model(VXExploreService::sharedInstance(), s.svc);
    model.setIsBrowser(true);
    model.setBrowserCache(s.cache);
    model.setThumbnailSize(QSize(256, 256));
    {
        TessolGraphicsView view;
        view.setGridMode(1);
        view.resize(1100, 760);
        TessolBrowserController grid(&view, &model);
        grid.setBrowserCache(s.cache);
        grid.setCellSize(QSize(170, 170));
        view.show();
        pump(50);
        if (grid.openContainer(folder) != kVXNoErr) {
            std::fprintf(stderr, "the engine grid cannot open the folder\n");
            return out;
        }
        out = scrollGrid(grid, view, model, frames);
    }
    model.shutdown();
    return out;
}

std::vector<Figures> runController(const VXExploreKey& folder, int frames) {
    Setup s;
    std::vector<Figures> out;
    BRModelAdaptor model(VXExploreService::sharedInstance(), s.svc);
    model.setIsBrowser(true);
    model.setBrowserCache(s.cache);
    model.setThumbnailSize(QSize(256, 256));
    {
        TessolGraphicsView view;
        view.setGridMode(1);
        view.resize(1100, 760);
        ScrollOwner owner;
        owner.model = &model;
        BRGridController grid(&owner, 0, &view, &model, nullptr);
        owner.grid = &grid;
        grid.initController(false);
        if (!grid.gridCache()) grid.TessolBrowserController::setBrowserCache(s.cache);
        grid.setCellSize(QSize(170, 170));
        grid.activate();
        view.show();
        pump(50);
        if (grid.openContainer(folder) != kVXNoErr) {
            std::fprintf(stderr, "the grid controller cannot open the folder\n");
            return out;
        }
        out = scrollGrid(grid, view, model, frames);
        grid.deactivate();
        grid.shutdownController();
    }
    model.shutdown();
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int frames = argc > 2 ? std::max(10, atoi(argv[2])) : 400;
    QTemporaryDir dir;
    const QString root = dir.path() + "/Big";
    benchcatalog::CataloguedFolder made;
    if (!benchcatalog::makeCataloguedFolder(root, dir.path() + "/store", photos, 1000, 1200, 800, &made))
        return 1;
    VXExploreService* catalog = made.catalog;
    const VXExploreKey folder = made.folder;
    const int added = made.added;
    const int sources = made.sources;
    const qint64 catalogueMs = made.catalogueMs;
    std::printf("catalogued %d photos (%d real JPEGs) in %lld ms; %d frames a pass\n", added, sources,
                (long long)catalogueMs, frames);

    // Each grid runs twice in the order engine, controller, controller,
    // engine, so that a machine busy at one moment weighs on both alike; the
    // figures are the means of the two runs.
    std::vector<std::vector<Figures>> e, c;
    e.push_back(runEngine(folder, frames));
    c.push_back(runController(folder, frames));
    c.push_back(runController(folder, frames));
    e.push_back(runEngine(folder, frames));
    for (const auto& runs : {e, c})
        for (const auto& r : runs)
            if (r.size() != 3) return 1;
    auto mean = [](const std::vector<std::vector<Figures>>& runs, int i) {
        Figures f;
        for (const auto& r : runs) {
            f.median += r[i].median / double(runs.size());
            f.p95 += r[i].p95 / double(runs.size());
            f.stall += r[i].stall / double(runs.size());
        }
        return f;
    };
    std::printf("%-14s %-16s %8s %8s %14s   (runs: p95 / stall)\n", "speed", "grid", "median", "p95",
                "longest stall");
    for (int i = 0; i < 3; ++i) {
        const Figures engine = mean(e, i), controller = mean(c, i);
        std::printf("%-14s %-16s %8.2f %8.2f %14.1f   (%.1f / %.1f, %.1f / %.1f)\n", kSpeeds[i].name,
                    "engine", engine.median, engine.p95, engine.stall, e[0][i].p95, e[0][i].stall,
                    e[1][i].p95, e[1][i].stall);
        std::printf("%-14s %-16s %8.2f %8.2f %14.1f   (%.1f / %.1f, %.1f / %.1f)\n", "", "grid controller",
                    controller.median, controller.p95, controller.stall, c[0][i].p95, c[0][i].stall,
                    c[1][i].p95, c[1][i].stall);
        std::printf("%-14s ratio p95 %.2f, ratio longest stall %.2f\n", "", controller.p95 / engine.p95,
                    controller.stall / std::max(0.001, engine.stall));
    }
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
