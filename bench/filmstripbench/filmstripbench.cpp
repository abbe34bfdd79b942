// The application's filmstrip led by the browse grid over a large folder:
//
// 1. Scrolling: the strip (a 1400 x 130 view of 110-pixel cells) scrolls the
//    same path at two speeds, a wheel step (40 px a frame) and a page a
//    frame, turning back at either end; each path runs once untimed (warm)
//    and then timed. A frame is one scroll step, a synchronous repaint and
//    the events that arrived, paced at 60 a second.
// 2. The context menu: with `selected` photos selected in a strip that edits
//    the whole selection, the menu is built (the module's states, the
//    selection's photo, folder and Photoshop counts, the submenus) and
//    deleted, `menus` times.
//
//   filmstripbench [photos=5000] [frames=300] [selected=1000] [menus=30]
//
// Prints the median and p95 frame times (ms) per speed, and the median and
// p95 time to build the menu (ms).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "brfilmstripleader.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brplaingridowner.h"
#include "brviewlocation.h"
#include "sxfilmstrip.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolFilmstrip.h"
#include "vx/widgets/browser/TessolFilmstripController.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

// Supplies the grid's surroundings from plain fields. The model and the grid are filled in after
// construction, because the grid controller itself takes a pointer to its owner; both must be set
// before the grid is initialised. Neither is owned here; only the location is, through the one
// reference given back in the destructor.
class Owner : public BRPlainGridOwner {
public:
    BRModelAdaptor* model = nullptr;
    BRGridController* grid = nullptr;
    BRViewLocation* location = new BRViewLocation();
    ~Owner() override { location->Release(); }
    BRGridController* gridController() override { return grid; }
    BRModelAdaptor* browserModel() override { return model; }
    BRViewLocation* viewLocation() override { return location; }
};

// Reports the strip as visible and ignores requests to hide it or change the view mode, so nothing
// alters the set-up during a run.
class Host : public KMFHost {
public:
    bool isFilmstripVisible() const override { return true; }
    void setFilmstripVisible(bool) override {}
    void setViewMode(KMFViewIndex, bool) override {}
};

// Enables every item of the menu.
class Module : public KMFPluginInterface {
public:
    int pluginInfo(KMFPluginInfo&) override { return 0; }
    void menuItemEnabledState(QMap<VXNDMenuItemId, KMFMenuItemStatus*>& states) override {
        // The map holds pointers, so writing through each one changes the caller's own status
        // objects.
        for (KMFMenuItemStatus* s : states)
            s->enabled = true;
    }
};

// The vector is taken by value, so sorting leaves the caller's times in frame order. The rank is
// truncated and capped at the last element: for 300 frames, q 0.95 reads index 285 and q 0.5 reads
// index 150. No samples give 0.
double at(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// Keeps handling events until the time is up, even when none are pending, so work that arrives
// late within the span is still taken in.
void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Returns one time in milliseconds per frame. Each pass starts at position 0 moving forward, so
// two passes with the same step, frame count and scroll range visit the same positions.
std::vector<double> scrollPass(TessolGraphicsView& view, int32_t step, int frames) {
    QScrollBar* bar = view.horizontalScrollBar();
    bar->setValue(0);
    // Lets the events of the jump back to the start run out before the first frame is timed.
    pump(20);
    std::vector<double> times;
    QElapsedTimer clock;
    clock.start();
    int32_t direction = 1;
    for (int f = 0; f < frames; ++f) {
        const double start = double(clock.nsecsElapsed()) / 1e6;
        int32_t next = bar->value() + direction * step;
        // Turns round at either end and stops exactly on it: with a maximum of 5000, position 4990
        // and a step of 40, the target 5030 becomes 5000 and the next frame goes to 4960.
        if (next >= bar->maximum() || next <= 0) {
            direction = -direction;
            next = std::clamp(next, 0, bar->maximum());
        }
        bar->setValue(next);
        // repaint() paints before it returns, so the cost falls inside this frame; update() would
        // only queue a paint that could merge with others.
        view.viewport()->repaint();
        QApplication::processEvents();
        // The time is taken before the pacing wait, so the idle remainder of the frame is not
        // counted.
        times.push_back(double(clock.nsecsElapsed()) / 1e6 - start);
        // Fills the frame up to 16 ms while still handling events; work done here stays out of the
        // figures. A frame that already took longer gets no wait.
        while (double(clock.nsecsElapsed()) / 1e6 - start < 16.0)
            QApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return times;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Arguments are positional. atoi gives 0 for text that is not a number, which the lower bound
    // then raises to 1.
    const int photos = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const int frames = argc > 2 ? std::max(10, atoi(argv[2])) : 300;
    const int selected = argc > 3 ? std::max(1, atoi(argv[3])) : 1000;
    const int menus = argc > 4 ? std::max(1, atoi(argv[4])) : 30;
    QTemporaryDir dir;
    const QString root = dir.path() + "/Strip";
    benchcatalog::CataloguedFolder made;
    if (!benchcatalog::makeCataloguedFolder(root, dir.path() + "/store", photos, 500, 900, 600, &made))
        return 1;
    VXExploreService* catalog = made.catalog;
    const VXExploreKey folder = made.folder;
    const int added = made.added;
    const int sources = made.sources;
    const qint64 catalogueMs = made.catalogueMs;
    std::printf("catalogued %d photos (%d real JPEGs) in %lld ms\n", added, sources, (long long)catalogueMs);

    auto* svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    svc->resume();
    auto* cache = new TessolBrowserCache(0, 2);
    {
        // This inner scope destroys the model, views, grid and strip before the cache, preview
        // service and catalog below are shut down. Locals go in reverse order, so whatever takes a
        // pointer to another object is declared after it.
        BRModelAdaptor model(catalog, svc);
        model.setIsBrowser(true);
        model.setBrowserCache(cache);
        model.setThumbnailSize(QSize(256, 256));
        TessolGraphicsView gridView;
        gridView.setGridMode(1);
        gridView.resize(900, 600);
        Owner owner;
        owner.model = &model;
        owner.location->setKey(folder);
        BRFilmstripLeader::install();
        BRFilmstripLeader::setOpener([](const VXExploreKey&) { return kVXNoErr; });
        BRGridController grid(&owner, 0, &gridView, &model, nullptr);
        owner.grid = &grid;
        grid.initController(false);
        if (grid.openContainer(folder) != kVXNoErr) return 1;

        QWidget window;
        window.resize(1400, 140);
        TessolFilmstrip strip(&window);
        strip.initController([](TessolGraphicsView* v, TessolFilmstripModel* m, QObject* p) {
            return new TessolFilmstripController(v, m, true, p);
        });
        strip.controller()->setCellSize(QSize(110, 110));
        strip.widget()->resize(1400, 130);
        Host host;
        Module module;
        KMFUndoStack undo;
        SXFilmstrip filmstrip(&strip, &host);
        filmstrip.setBrowseControllerSource([&owner] { return &owner; });
        // The cast gives null if the grid's leader is of another type.
        filmstrip.setLeader(dynamic_cast<BRFilmstripLeader*>(grid.filmstripLeader()));
        filmstrip.setModuleContext(&module, &undo, nullptr);
        window.show();
        pump(200);
        std::printf("the strip shows %d photos\n", strip.controller()->itemCount());

        // The page step equals the strip's width in pixels, so each such frame shows a fresh
        // stretch of cells.
        const struct {
            const char* name;
            int32_t step;
        } speeds[] = {{"wheel (40 px)", 40}, {"page", 1400}};
        std::printf("%-14s %8s %8s\n", "speed", "median", "p95");
        for (const auto& s : speeds) {
            scrollPass(*strip.view(), s.step, frames); // warm
            pump(200);
            const std::vector<double> t = scrollPass(*strip.view(), s.step, frames);
            std::printf("%-14s %8.2f %8.2f\n", s.name, at(t, 0.5), at(t, 0.95));
        }

        // mid() returns fewer keys when the strip holds fewer than asked for, so the report prints
        // the selection's real count.
        const QList<VXExploreKey> keys = strip.controller()->keys().mid(0, selected);
        strip.controller()->selectBrowseItems(keys, true, 0);
        strip.controller()->selectBrowseItem(keys.first(), true, 1);
        std::vector<double> build;
        QElapsedTimer clock;
        for (int i = 0; i < menus; ++i) {
            clock.restart();
            QMenu* menu = filmstrip.createContextMenu();
            // The time is read before the delete, so only building the menu is measured. The
            // caller owns the menu and must delete it on each turn.
            build.push_back(double(clock.nsecsElapsed()) / 1e6);
            delete menu;
        }
        std::printf("context menu, %d selected: median %.2f ms, p95 %.2f ms (%d builds)\n",
                    int(strip.controller()->browserSelectionCount()), at(build, 0.5), at(build, 0.95), menus);
        // The strip lets go of the leader it got from the grid before that grid shuts down.
        filmstrip.setLeader(nullptr);
        grid.shutdownController();
        model.shutdown();
    }
    // Teardown goes from user to source: first the cache, then the preview service, and the
    // catalog last.
    cache->clearQueue(true);
    cache->Release();
    svc->shutdown();
    svc->Release();
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
