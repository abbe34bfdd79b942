// The browser engine's figures:
//   - frame time scrolling a 10,000-cell grid, step by step (a wheel) and by
//     pages, with an empty cache (cells fill while scrolling) and a warm one;
//     each frame is one scroll step and a synchronous repaint of the viewport;
//   - the cost of a cell's image lookup that the cache answers (the paint
//     path's controller -> model -> cache), in nanoseconds; run under
//     callgrind with --lookups N for instructions (the lookups alone are
//     instrumented);
//   - the BrowserItems and the cache's bytes the grid keeps.
// Usage: browserbench [--lookups N]  (run it under xvfb-run -a for X).

#include <QApplication>
#include <QScrollBar>

#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>
// Valgrind's client requests mark the look-ups for callgrind; without its
// headers (a machine without valgrind) the marks are left out.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "benchstats.h"
#include "browserfakes.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

// The resident size now, in bytes.
double residentBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

struct Percentiles {
    double p50, p95, p99, max;
};

Percentiles percentiles(std::vector<double> v) {
    using benchstats::percentile;
    return {percentile(v, 0.50), percentile(v, 0.95), percentile(v, 0.99), percentile(v, 1)};
}

// Frames of scrolling from the top to the bottom and back by `step` pixels.
std::vector<double> scrollFrames(TessolGraphicsView& view, int32_t step) {
    std::vector<double> frames;
    QScrollBar* bar = view.verticalScrollBar();
    auto frame = [&](int32_t value) {
        const double t0 = benchstats::now();
        bar->setValue(value);
        view.viewport()->repaint();
        QApplication::processEvents();
        frames.push_back((benchstats::now() - t0) * 1e3);
    };
    for (int32_t v = 0; v <= bar->maximum(); v += step)
        frame(v);
    for (int32_t v = bar->maximum(); v >= 0; v -= step)
        frame(v);
    return frames;
}

void print(const char* what, const std::vector<double>& frames) {
    const Percentiles p = percentiles(frames);
    std::printf("%-44s %6zu frames  p50 %6.2f  p95 %6.2f  p99 %6.2f  max %6.2f ms\n", what, frames.size(),
                p.p50, p.p95, p.p99, p.max);
}

} // namespace

int main(int argc, char** argv) {
    int64_t lookups = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--lookups")) lookups = std::atoll(argv[i + 1]);
    QApplication app(argc, argv);

    FakeBrowserModel model(10000);
    TessolBrowserCache* cache = new TessolBrowserCache(uint64_t(1) << 30, 0);
    model.setCache(cache);
    TessolGraphicsView view;
    view.setGridMode(1);
    view.resize(1280, 800);
    TessolBrowserController controller(&view, &model);
    controller.setBrowserCache(cache);
    controller.setCellSize(QSize(160, 160));
    view.show();
    QApplication::processEvents();
    controller.openContainer(VXExploreKey("root", 0, 1));
    QApplication::processEvents();

    if (lookups > 0) {
        // Fill the cache for the first screen, then only the lookups count.
        view.viewport()->repaint();
        cache->waitForIdle(60000);
        const VXExploreKey key = model.allKeys()[0];
        controller.imageForKey(key);
        CALLGRIND_START_INSTRUMENTATION;
        for (int64_t i = 0; i < lookups; ++i)
            controller.imageForKey(key);
        CALLGRIND_STOP_INSTRUMENTATION;
        std::printf("%lld lookups done\n", static_cast<long long>(lookups));
        cache->Release();
        return 0;
    }

    std::printf("grid: %d cells, %d columns, cell 160 x 160, view 1280 x 800, platform %s\n",
                controller.gridKeysCount(), controller.numColumns(),
                qPrintable(QApplication::platformName()));
    print("cold cache, 40 px steps (cells filling)", scrollFrames(view, 40));
    cache->waitForIdle(120000);
    QApplication::processEvents();
    // Warm: every cell resized once.
    for (const VXExploreKey& key : model.allKeys())
        if (!cache->contains(key, controller.imageSize(), controller.renderContext()))
            cache->queuePreviewForResize(key, model.sourceFor(key), controller.imageSize(), 0, QString(),
                                         controller.renderContext());
    cache->waitForIdle(300000);
    QApplication::processEvents();
    print("warm cache, 40 px steps", scrollFrames(view, 40));
    print("warm cache, page steps (800 px)", scrollFrames(view, 800));

    // The lookup that a painted cell makes, answered by the cache.
    const VXExploreKey key = model.allKeys()[5];
    const int n = 200000;
    const double t = benchstats::medianTime(5, [&] {
        for (int i = 0; i < n; ++i)
            controller.imageForKey(key);
    });
    std::printf("cell image lookup (cache hit): %.0f ns\n", t / n * 1e9);
    std::printf("items: %d made, %d bound for %d cells\n", controller.browserItemCount(),
                controller.liveItemCount(), controller.gridKeysCount());
    {
        // What the engine keeps per key: the grid's keys, their index and
        // scene items, for a 100,000-key container (the model's own keys
        // and the scene made for the open are not counted).
        FakeBrowserModel big(100000);
        TessolGraphicsView bigView;
        bigView.resize(1280, 800);
        TessolBrowserController bigController(&bigView, &big);
        TessolBrowserControllerScene* scene = nullptr;
        big.createScene(VXExploreKey("root", 0, 1), &scene);
        const double before = residentBytes();
        bigController.attachScene(scene, false);
        const double after = residentBytes();
        scene->Release();
        std::printf("engine memory: %.0f bytes a key (100,000 keys)\n", (after - before) / 100000);
    }
    std::printf("cache: %d images, %.1f MiB (%.0f bytes a cell), peak RSS %.0f MiB\n", cache->imageCount(),
                double(cache->byteCount()) / (1 << 20), double(cache->byteCount()) / cache->imageCount(),
                double(benchstats::peakKiB()) / 1024);
    cache->Release();
    return 0;
}
