// The browse menu bar with many photos selected: the browse controller over
// a catalogued folder, its grid in an offscreen window with every photo
// selected, each menu's refresh (what runs when it is about to open) timed
// on its own; then the menu bar put into the window's menu bar and taken
// out again, as every switch to another module and back does. The goal of
// a refresh is one 60 Hz frame (16.7 ms).
//
//   brmenusbench [photos=10000] [runs=20]
//
// Prints medians in milliseconds and the peak resident size.

#include <QApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

#include "benchcatalog.h"
#include "benchstats.h"
#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brmenucontroller.h"
#include "brmenuview.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

// Host whose menu calls act on a real QMenuBar, so menus the controller adds or removes change an
// actual bar. The bar and the grid are children of the window member and are deleted with it.
class BenchHost : public KMFHost {
public:
    BenchHost() {
        window.resize(1280, 800);
        auto* layout = new QHBoxLayout(&window);
        bar = new QMenuBar(&window);
        layout->setMenuBar(bar);
        grid = new TessolGraphicsView(&window);
        grid->setGridMode(1);
        layout->addWidget(grid);
    }
    QWidget* mainWindow() override { return &window; }
    QWidget* viewForViewIndex(KMFViewIndex) override { return nullptr; }
    QAction* addMenu(QMenu* menu) override { return bar->addMenu(menu); }
    // Takes only the menu's action out of the bar; the QMenu itself lives on and can be added
    // again.
    void removeMenu(QMenu* menu) override { bar->removeAction(menu->menuAction()); }
    bool isFilmstripVisible() const override { return false; }
    void setFilmstripVisible(bool) override {}
    void setViewMode(KMFViewIndex, bool) override {}

    QWidget window;
    QMenuBar* bar = nullptr;
    TessolGraphicsView* grid = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen when QApplication is constructed, so this comes first. A value
    // already set is kept, which allows a run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(2, atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 20;

    QTemporaryDir dir;
    benchcatalog::CataloguedFolder made;
    if (!benchcatalog::makeCataloguedFolder(dir.path(), dir.path() + "/store", photos, 8, 64, 48, &made)) {
        std::fprintf(stderr, "the catalogued folder cannot be made\n");
        return 1;
    }
    VXExploreService* catalog = made.catalog;
    if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");

    auto plugin = std::make_unique<BRPlugin>();
    BenchHost host;
    auto controller = std::make_unique<BRController>(&host);
    if (controller->startup(host.grid) != kVXNoErr || !controller->gridController()) return 1;
    controller->activate();
    BRGridController* grid = controller->gridController();
    if (grid->openContainer(made.folder) != kVXNoErr) return 1;
    VXExploreSearchNode* search = new VXExploreSearchNode();
    controller->browserModel()->setSearchNode(search);
    // The result is kept rather than tested at once, so the node is released on failure as well.
    const VXResult searched = grid->search(search, nullptr);
    search->Release();
    // The timings mean something only for the full number of photos, so a grid holding fewer or
    // more ends the run.
    if (searched != kVXNoErr || grid->gridKeysCount() != photos) {
        std::fprintf(stderr, "%d of %d photos in the grid\n", grid->gridKeysCount(), photos);
        return 1;
    }
    // Called by hand with the count just checked, before everything is selected; the window is
    // never shown in this program.
    controller->onGridViewItemsInitialzied(grid->gridKeysCount());
    controller->selectAll();
    // Lets events queued by the selection run now, so they do not fall into the first timed
    // refresh.
    QCoreApplication::processEvents();
    BRMenuController* menus = controller->menuController();
    BRMenuView* view = menus ? menus->menuView() : nullptr;
    if (!view) return 1;

    // Prints the selected count beside the photo count, so a selection that fell short shows in
    // the output.
    std::printf("photos %d selected %d (catalogued in %lld ms), %d runs\n", photos,
                controller->selectedCount(), static_cast<long long>(made.catalogueMs), runs);
    // The lambdas hold view by reference and call the refresh methods directly, so no menu is
    // opened and no popup is drawn in the timings.
    const struct {
        const char* name;
        std::function<void()> refresh;
    } refreshes[] = {
        {"File", [&] { view->updateFileMenu(); }},   {"Edit", [&] { view->updateEditMenu(); }},
        {"Album", [&] { view->updateAlbumMenu(); }}, {"Photo", [&] { view->updatePhotoMenu(); }},
        {"View", [&] { view->updateViewMenu(); }},   {"Window", [&] { view->updateWindowMenu(); }},
        {"Help", [&] { view->updateHelpMenu(); }},
    };
    for (const auto& r : refreshes) {
        // medianTime gives seconds: 0.0125 prints as 12.50 ms, while 0.0170 prints as 17.00 ms and
        // is marked as over one frame.
        const double t = benchstats::medianTime(runs, r.refresh);
        std::printf("refresh %-8s %8.2f ms%s\n", r.name, t * 1000,
                    t * 1000 > 16.7 ? "  (over one frame)" : "");
    }
    // Taking out comes before putting in, so each run leaves the menus installed, which is the
    // state the next run and the teardown start from.
    const double install = benchstats::medianTime(runs, [&] {
        menus->uninstallMenus();
        menus->installMenus();
    });
    std::printf("menu bar out and in   %8.3f ms\n", install * 1000);
    std::printf("peak resident         %8ld MiB\n", benchstats::peakKiB() / 1024);

    // Undoes the setup in reverse: deactivate answers activate, shutdown answers startup, then the
    // controller goes before the plugin, and the catalog closes last. The host was declared before
    // the controller, so its window and grid outlive it.
    controller->deactivate();
    controller->shutdown();
    controller.reset();
    plugin.reset();
    catalog->shutdown();
    return 0;
}
