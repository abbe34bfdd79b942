// The browse grid controller opening a large folder: a folder of N photos
// (hard links of a few real JPEGs under distinct names, so the disk holds
// only the few) is catalogued, then the grid controller under a small owner
// opens it in an offscreen (or Xvfb) grid view.
//
//   brgridctlbench [photos=10000] [runs=3] [shot.png]
//
// Prints, per run: open-to-first-paint (openContainer until the view has
// painted its first frame) and open-to-complete (until every visible cell
// answers an image), in milliseconds, and the live items against the
// visible cells. Each run uses a fresh preview service (cold memory, no disk
// cache).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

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
#include "vx/widgets/browser/TessolBrowserTheme.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "benchstats.h"

namespace {

// Builds one folder of linked JPEGs, catalogues it once, then times opening it several times and
// prints each run and the medians. Every run builds its own preview service, cache, model, view
// and controller, so only the catalog carries over from run to run. Two waits follow the opening,
// both driven by the event loop on this thread: one ends when an event filter sees a paint, the
// other when the model answers an image for each visible cell. One timer, started just before the
// opening, serves both figures.
class BenchOwner : public BRPlainGridOwner {
public:
    BRModelAdaptor* model = nullptr;
    BRGridController* grid = nullptr;
    BRGridController* gridController() override { return grid; }
    BRModelAdaptor* browserModel() override { return model; }
};

// Notes the first paint of the view's viewport.
class PaintWatcher : public QObject {
public:
    // Set once and not reset, so a watcher serves a single opening.
    bool painted = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        // The base class returns false, so the paint still reaches the viewport.
        return QObject::eventFilter(o, e);
    }
};

// processEvents with a time limit returns as soon as nothing is pending, so this loop polls for
// the whole of ms instead of sleeping.
void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Run {
    // -1 stands for a time not taken, as when openContainer fails.
    double firstPaintMs = -1;
    double completeMs = -1;
    int visible = 0;
    int live = 0;
};

Run runOnce(const VXExploreKey& folder, const QString& shot) {
    Run r;
    auto* svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    svc->resume();
    // Made outside the block below because model and grid both use it and must be gone before it
    // is released.
    auto* cache = new TessolBrowserCache(0, 2);
    {
        BRModelAdaptor model(VXExploreService::sharedInstance(), svc);
        model.setIsBrowser(true);
        model.setBrowserCache(cache);
        model.setThumbnailSize(QSize(256, 256));
        TessolGraphicsView view;
        view.setGridMode(1);
        view.resize(1100, 760);
        BenchOwner owner;
        // Owner and grid point at each other: the model goes in before the grid is constructed
        // with the owner, the grid pointer can only follow.
        owner.model = &model;
        BRGridController grid(&owner, 0, &view, &model, nullptr);
        owner.grid = &grid;
        grid.initController(false);
        // Only when initController left the grid without a cache. The qualified name calls the
        // base class version directly, passing by any override.
        if (!grid.gridCache()) grid.TessolBrowserController::setBrowserCache(cache);
        TessolBrowserTheme* theme = TessolBrowserTheme::createDefaultTheme();
        theme->setShowBottomLabel(kTessolLabelShowAlways);
        grid.setCellStyle(theme);
        theme->Release();
        grid.setCellSize(QSize(170, 170));
        view.show();
        // Lets the paints caused by show() happen before the watcher is installed; otherwise the
        // empty view could count as the first paint.
        pump(50);
        PaintWatcher watcher;
        view.viewport()->installEventFilter(&watcher);
        QElapsedTimer t;
        t.start();
        if (grid.openContainer(folder) != kVXNoErr) {
            std::fprintf(stderr, "openContainer failed\n");
            return r;
        }
        // Gives up after 60 s, and the elapsed time is then recorded all the same.
        while (!watcher.painted && t.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 2);
        r.firstPaintMs = double(t.elapsed());
        // The range is read afresh each round and includes both ends: 0 to 23 is 24 cells, all of
        // which need an image. An empty range counts 0 cells and does not end the wait.
        for (;;) {
            int32_t first = 0, last = -1;
            grid.visibleRange(&first, &last);
            int visible = 0, withImage = 0;
            for (int32_t i = first; i <= last; ++i) {
                ++visible;
                if (!model.imageForItem(grid.keyAt(i), grid.renderContext(), grid.imageSize(), false)
                         .isNull())
                    ++withImage;
            }
            r.visible = visible;
            if (visible > 0 && withImage == visible) break;
            // Counted from the opening, not from the first paint.
            if (t.elapsed() > 120000) break;
            pump(5);
        }
        r.completeMs = double(t.elapsed());
        r.live = grid.liveItemCount();
        if (!shot.isEmpty()) {
            // The model having the images does not mean they are painted yet, so the view gets
            // time before the grab.
            pump(100);
            view.grab().save(shot);
        }
        view.viewport()->removeEventFilter(&watcher);
        model.shutdown();
    }
    // The grid, view and model were destroyed at the end of the block, in reverse order of
    // declaration; the service the model was built on goes last.
    cache->clearQueue(true);
    cache->Release();
    svc->shutdown();
    svc->Release();
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // atoi yields 0 for text that is no number, so such an argument gives 1 photo, not the
    // default.
    const int photos = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QTemporaryDir dir;
    const QString root = dir.path() + "/Big";
    QDir().mkpath(root + "/src");
    constexpr int kSources = 8;
    QStringList sources;
    for (int i = 0; i < kSources; ++i) {
        const QString path = root + QString("/src/real_%1.jpg").arg(i);
        // Sources 1, 4 and 7 are portrait, the other five landscape, so the grid shows both
        // shapes.
        if (!benchphoto::writeJpeg(path, i % 3 == 1 ? 1000 : 1500, i % 3 == 1 ? 1500 : 1000)) return 1;
        sources.append(path);
    }
    // Beside src, not above it, so the sources stay out of the catalogued folder.
    QDir().mkpath(root + "/photos");
    if (!benchcatalog::linkPhotos(sources, root + "/photos", photos, 5)) return 1;
    VXExploreService* catalog = benchcatalog::openCatalog(dir.path() + "/store");
    if (!catalog) return 1;
    VXExploreKey folder;
    int added = 0;
    qint64 catalogueMs = 0;
    if (!benchcatalog::catalogFolder(catalog, root + "/photos", &folder, &added, &catalogueMs)) return 1;
    std::printf("catalogued %d photos in %lld ms\n", added, (long long)catalogueMs);
    std::vector<double> paint, complete;
    for (int i = 0; i < runs; ++i) {
        // Only the first run gets the picture's path, so later runs neither grab nor overwrite it.
        const Run r = runOnce(folder, i == 0 && argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
        std::printf("run %d: first paint %.0f ms, all %d visible cells complete %.0f ms, live items %d\n",
                    i + 1, r.firstPaintMs, r.visible, r.completeMs, r.live);
        paint.push_back(r.firstPaintMs);
        complete.push_back(r.completeMs);
    }
    std::printf("median over %d runs, %d photos: first paint %.0f ms, all visible cells %.0f ms\n", runs,
                photos, benchstats::median(paint), benchstats::median(complete));
    catalog->shutdown();
    return 0;
}
